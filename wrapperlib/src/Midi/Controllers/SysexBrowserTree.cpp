/*
 * Passes the output manager's notifications on to the browser registered with that manager. The
 * browser is looked up anew on each call and not stored here, because it registers and removes
 * itself in its own constructor and destructor; with none registered, a notification is dropped
 * and a query answers false. The tree itself owns the root component and the build context, and
 * MakeBuilder supplies the function that creates and fills both from a description file.
 */
#include "wrapperlib/Midi/Controllers/SysexBrowserTree.h"

#include "wrapperlib/Midi/Controllers/MidiControllerBrowser.h"
#include "wrapperlib/Midi/Controllers/SysexUIBuilder.h"
#include "wrapperlib/Midi/OutputHWManager.h"

namespace Korvane::WrapperLib {

// The context takes a raw pointer to the root, so mSysexComponent must stay declared before
// mSysexShared: members are initialised in the order of their declaration.
SysexBrowserTree::SysexBrowserTree(OutputHWManager& manager, IMappingController* controller,
                                   const std::string& controllerName)
    : mManager(manager), mSysexComponent(std::make_unique<SysexComponent>(controllerName)),
      mSysexShared(std::make_unique<SysexShared>(&manager, controller, mSysexComponent.get()))
{
}

// Default destruction would run in reverse order of declaration and free the context first, hence
// the explicit resets.
SysexBrowserTree::~SysexBrowserTree()
{
    // the components before the context whose actions they may reach
    mSysexComponent.reset();
    mSysexShared.reset();
}

// Drops whatever f returns, which is why Dispatch and CanShowPreset do their own lookup.
template <class F>
void SysexBrowserTree::WithBrowser(F&& f) const
{
    if (MidiControllerBrowser* browser = mManager.GetSysexBrowser())
        f(*browser);
}

// False means either that there is no browser or that DispatchEvent returned false.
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
    WithBrowser([&](MidiControllerBrowser& b) { b.NotifyPresetShown(returnToBrowsing); });
}

void SysexBrowserTree::SetControlledSlot(int32_t slot)
{
    WithBrowser([&](MidiControllerBrowser& b) { b.SetControlledSlot(slot); });
}

void SysexBrowserTree::HotswappedSlotChanged(int32_t part)
{
    WithBrowser([&](MidiControllerBrowser& b) { b.NotifyHotswappedSlot(part); });
}

void SysexBrowserTree::AddOrReplacePart(const std::string& text)
{
    WithBrowser([&](MidiControllerBrowser& b) { b.StartAddOrReplacePart(text); });
}

void SysexBrowserTree::GoToBrowsingPresets()
{
    WithBrowser([&](MidiControllerBrowser& b) { b.GoToBrowsingPresets(); });
}

void SysexBrowserTree::GoToAddingOrReplacingPart()
{
    WithBrowser([&](MidiControllerBrowser& b) { b.GoToAddingOrReplacingPart(); });
}

void SysexBrowserTree::ClearScreens(bool force)
{
    WithBrowser([&](MidiControllerBrowser& b) { b.ClearScreens(force); });
}

void SysexBrowserTree::LikeChanged(bool liked)
{
    WithBrowser([&](MidiControllerBrowser& b) { b.NotifyLikeChanged(liked); });
}

void SysexBrowserTree::LikedModeChanged(int32_t flag)
{
    WithBrowser([&](MidiControllerBrowser& b) { b.NotifyLikedModeChanged(flag); });
}

void SysexBrowserTree::RefreshFilters()
{
    WithBrowser([&](MidiControllerBrowser& b) { b.NotifyRefreshFilters(); });
}

// Fires the browser's signal and nothing more; a redraw is up to the listeners.
void SysexBrowserTree::PresetModified()
{
    WithBrowser([&](MidiControllerBrowser& b) { b.presetModified(); });
}

void SysexBrowserTree::BrowseEntryShown(const BrowseEntry& entry)
{
    WithBrowser([&](MidiControllerBrowser& b) { b.browseEntry(entry); });
}

// Draws at once, even during a state change, unlike PresetShown.
void SysexBrowserTree::Redraw()
{
    WithBrowser([&](MidiControllerBrowser& b) { b.Display(true); });
}

// The returned function holds its own copy of the resolver and can be called repeatedly, but it
// keeps only the controller's pointer, so the controller must outlive it.
SysexTreeBuilder SysexBrowserTree::MakeBuilder(IMappingController* controller, SysexShared::ParamResolver resolver)
{
    return [controller, resolver](OutputHWManager& manager, const std::string& name,
                                  const std::string& path) -> std::unique_ptr<SysexTree> {
        auto tree = std::make_unique<SysexBrowserTree>(manager, controller, name);
        tree->GetShared().paramResolver = resolver;
        // The resolver is set by now, so the build starts with a complete context. On failure the
        // half-built tree is destroyed on return, and a browser it owns unregisters itself.
        if (!SysexUIBuilder::BuildSysexBrowserFromFile(tree->GetShared(), path))
            return nullptr;
        return tree;
    };
}

} // namespace Korvane::WrapperLib
