#include "wrapperlib/Midi/Controllers/SysexBrowserTree.h"

#include "wrapperlib/Midi/Controllers/MidiControllerBrowser.h"
#include "wrapperlib/Midi/Controllers/SysexUIBuilder.h"
#include "wrapperlib/Midi/OutputHWManager.h"

namespace Korvane::WrapperLib {

SysexBrowserTree::SysexBrowserTree(OutputHWManager& manager, BaseController* controller,
                                   const std::string& controllerName)
    : mManager(manager), mRoot(std::make_unique<SysexComponent>(controllerName)),
      mShared(std::make_unique<SysexShared>(&manager, controller, mRoot.get()))
{
}

SysexBrowserTree::~SysexBrowserTree()
{
    // the components before the context whose actions they may reach
    mRoot.reset();
    mShared.reset();
}

bool SysexBrowserTree::Dispatch(const SysexEvent& event)
{
    MidiControllerBrowser* browser = mManager.GetSysexBrowser();
    return browser != nullptr && browser->DispatchEvent(event);
}

bool SysexBrowserTree::CanShowPreset() const
{
    MidiControllerBrowser* browser = mManager.GetSysexBrowser();
    return browser != nullptr && browser->CanShowPreset();
}

void SysexBrowserTree::PresetShown(bool returnToBrowsing)
{
    if (MidiControllerBrowser* browser = mManager.GetSysexBrowser())
        browser->NotifyPresetShown(returnToBrowsing);
}

void SysexBrowserTree::SetControlledSlot(int32_t slot)
{
    if (MidiControllerBrowser* browser = mManager.GetSysexBrowser())
        browser->SetControlledSlot(slot);
}

void SysexBrowserTree::HotswappedSlotChanged(int32_t part)
{
    if (MidiControllerBrowser* browser = mManager.GetSysexBrowser())
        browser->NotifyHotswappedSlot(part);
}

void SysexBrowserTree::AddOrReplacePart(const std::string& text)
{
    if (MidiControllerBrowser* browser = mManager.GetSysexBrowser())
        browser->StartAddOrReplacePart(text);
}

void SysexBrowserTree::GoToBrowsingPresets()
{
    if (MidiControllerBrowser* browser = mManager.GetSysexBrowser())
        browser->GoToBrowsingPresets();
}

void SysexBrowserTree::GoToAddingOrReplacingPart()
{
    if (MidiControllerBrowser* browser = mManager.GetSysexBrowser())
        browser->GoToAddingOrReplacingPart();
}

void SysexBrowserTree::ClearScreens(bool force)
{
    if (MidiControllerBrowser* browser = mManager.GetSysexBrowser())
        browser->ClearScreens(force);
}

void SysexBrowserTree::LikeChanged(bool liked)
{
    if (MidiControllerBrowser* browser = mManager.GetSysexBrowser())
        browser->NotifyLikeChanged(liked);
}

void SysexBrowserTree::LikedModeChanged(int32_t flag)
{
    if (MidiControllerBrowser* browser = mManager.GetSysexBrowser())
        browser->NotifyLikedModeChanged(flag);
}

void SysexBrowserTree::RefreshFilters()
{
    if (MidiControllerBrowser* browser = mManager.GetSysexBrowser())
        browser->NotifyRefreshFilters();
}

void SysexBrowserTree::PresetModified()
{
    if (MidiControllerBrowser* browser = mManager.GetSysexBrowser())
        browser->presetModified();
}

void SysexBrowserTree::BrowseEntryShown(const BrowseEntry& entry)
{
    if (MidiControllerBrowser* browser = mManager.GetSysexBrowser())
        browser->browseEntry(entry);
}

void SysexBrowserTree::Redraw()
{
    if (MidiControllerBrowser* browser = mManager.GetSysexBrowser())
        browser->Display(true);
}

SysexTreeBuilder SysexBrowserTree::MakeBuilder(BaseController* controller, SysexShared::ParamResolver resolver,
                                               ISysexParamAccess* params)
{
    return [controller, resolver, params](OutputHWManager& manager, const std::string& name,
                                  const std::string& path) -> std::unique_ptr<SysexTree> {
        auto tree = std::make_unique<SysexBrowserTree>(manager, controller, name);
        tree->GetShared().paramResolver = resolver;
        tree->GetShared().params = params;
        if (!SysexUIBuilder::BuildSysexBrowserFromFile(tree->GetShared(), path))
            return nullptr;
        return tree;
    };
}

} // namespace Korvane::WrapperLib
