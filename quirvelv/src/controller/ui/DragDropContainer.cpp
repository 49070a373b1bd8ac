#include "ui/DragDropContainer.h"

#include <filesystem>

#include "basictools/Log.h"
#include "basictools/Resources.h"
#include "hwstorage/StandardPaths.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/MultiColumnBrowser/IMCBBrowser.h"
#include "jucekorvanelib/MultiColumnBrowser/MCBBrowserItem.h"

namespace Korvane::Quirvel {

namespace fs = std::filesystem;

using JuceKorvaneLib::IMCBBrowser;
using JuceKorvaneLib::MCBBrowserItem;
using JuceKorvaneLib::DeclarativeUI::SmartComponent;
using JuceKorvaneLib::DeclarativeUI::SShared;

DragDropContainer::DragDropContainer(const std::string& title, std::string browserName, SShared* shared)
    : SmartComponent(title), mBrowserName(std::move(browserName)), mShared(shared)
{
}

DragDropContainer::~DragDropContainer()
{
    if (mListening)
        juce::Desktop::getInstance().removeGlobalMouseListener(this);
}

DragDropContainer* DragDropContainer::Create(const XmlNode* node, const std::string& title, SShared& shared)
{
    std::string browser = shared.GetRequiredAttribute("mcb", node, shared.GetStyle(node), title);
    return new DragDropContainer(title, std::move(browser), &shared);
}

juce::var DragDropContainer::MakeDndSourceDescription(const Hardware::LocalPath& path)
{
    juce::Array<juce::var> description;
    description.add(juce::var(kSourceTag));
    description.add(juce::var(juce::String(path.ToString())));
    return juce::var(description);
}

void DragDropContainer::InitAfterAllGUILoaded()
{
    mBrowser = nullptr;
    if (mShared == nullptr)
        return;
    const auto found = mShared->mComponents.find(mBrowserName);
    if (found != mShared->mComponents.end())
        mBrowser = dynamic_cast<IMCBBrowser*>(found->second);
}

void DragDropContainer::SetSelected(bool selected)
{
    // Told as any selection, but kept to the container: the lists it holds
    // (so that a drag's image and its drop zones lie inside it) keep their
    // own selection, and their items are not all shown selected.
    ForEachListener([&](JuceKorvaneLib::DeclarativeUI::ISmartComponentListener* l) {
        l->onSmartComponentSelected(this, selected);
    });
    Fire<void(int)>("IsSelected", selected ? 1 : 0);
    if (selected == mListening)
        return;
    mListening = selected;
    if (!selected) {
        juce::Desktop::getInstance().removeGlobalMouseListener(this);
        return;
    }
    juce::Desktop::getInstance().addGlobalMouseListener(this);
    // The browser's lists are its page's: they are filled once the page that
    // the tab brings up is on screen, after the tab's change has been handled,
    // and show the folder as it is then.
    if (mBrowser != nullptr)
        juce::MessageManager::callAsync([browser = juce::Component::SafePointer<IMCBBrowser>(mBrowser)] {
            if (browser != nullptr && browser->isShowing())
                browser->RefreshData();
        });
}

void DragDropContainer::mouseDrag(const juce::MouseEvent& e)
{
    SmartComponent::mouseDrag(e);
    if (!mListening || mBrowser == nullptr || isDragAndDropActive())
        return;
    const std::optional<std::string> samples = Resources::GetInstance().FindSamplesFolder(Hardware::kSamplesProductName);
    if (!samples) {
        CLog::Log("internal", kLogError, "Failed to retrieve samples folder path, cannot drag n drop");
        return;
    }
    auto* item = dynamic_cast<MCBBrowserItem*>(e.originalComponent);
    // An item of another browser (another container's) is not this one's.
    auto* browser = dynamic_cast<juce::Component*>(mBrowser);
    if (item == nullptr || (browser != nullptr && !browser->isParentOf(item)))
        return;
    const JuceKorvaneLib::MCBTreeNode* node = mBrowser->GetTreeNode(*item);
    if (node == nullptr) {
        CLog::Log("internal", kLogError, "No tree node associated with comp, skipping drag & drop");
        return;
    }
    const std::string path = node->GetPath();
    if (mTransferRequested)
        (*mTransferRequested)(path);
    const fs::path relative = fs::path(path).lexically_relative(fs::path(*samples));
    // Only a file inside the samples folder names an item of the mirror.
    const bool inside = !relative.empty() && *relative.begin() != "..";
    const Hardware::LocalPath local(relative);
    if (inside && local.GetKind().has_value()) {
        startDragging(MakeDndSourceDescription(local), item, juce::ScaledImage(), false);
        return;
    }
    CLog::Log("internal", kLogError, "Path is non-standard, skipping drag & drop: ", local.ToString());
}

void DragDropContainer::dragOperationEnded(const juce::DragAndDropTarget::SourceDetails&)
{
    if (mResetTransfer)
        (*mResetTransfer)();
}

bool DragDropContainer::RegisterSignalImpl(const std::string& name)
{
    if (name == "TransferRequested") {
        if (!mTransferRequested) {
            mTransferRequested = std::make_unique<boost::signals2::signal<void(const std::string&)>>();
            RegisterSignal(name, mTransferRequested.get());
        }
        return true;
    }
    if (name == "ResetTransfer") {
        if (!mResetTransfer) {
            mResetTransfer = std::make_unique<boost::signals2::signal<void()>>();
            RegisterSignal(name, mResetTransfer.get());
        }
        return true;
    }
    return SmartComponent::RegisterSignalImpl(name);
}

bool DragDropContainer::RegisterSlotImpl(const std::string& name)
{
    if (name == "SetSelected") {
        RegisterSlot<void(int)>(name, [this](int selected) { SetSelected(selected >= 1); });
        return true;
    }
    return SmartComponent::RegisterSlotImpl(name);
}

}  // namespace Korvane::Quirvel
