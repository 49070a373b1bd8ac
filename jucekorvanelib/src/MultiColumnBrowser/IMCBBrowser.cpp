#include "jucekorvanelib/MultiColumnBrowser/IMCBBrowser.h"

#include <algorithm>

#include "jucekorvanelib/MultiColumnBrowser/MCBBrowserItem.h"

namespace Korvane::JuceKorvaneLib {

using DeclarativeUI::SmartComponent;

MCBTreeNode::MCBTreeNode(std::string text, const MCBTreeNode* parent) : mText(std::move(text)), mParent(parent) {}

MCBTreeNode::~MCBTreeNode() = default;

MCBTreeNode* MCBTreeNode::AddChild(const std::string& text)
{
    mChildren.push_back(std::make_unique<MCBTreeNode>(text, this));
    return mChildren.back().get();
}

std::string MCBTreeNode::GetPath(int flag) const
{
    return mParent != nullptr ? mParent->GetPath(flag) + mText : mText;
}

const std::vector<std::string>& IMCBBrowser::ItemSignalNames()
{
    static const std::vector<std::string> names{"ItemNameChanged", "ParentItemNameChanged",
                                                "FirstColumnItemNameChanged", "ItemPathChanged"};
    return names;
}

const MCBTreeNode* IMCBBrowser::GetTreeNode(const MCBBrowserItem& item) const
{
    if (mRoot == nullptr || item.GetColumn() != 0 || item.GetIndex() < 0)
        return nullptr;
    const auto& children = mRoot->GetChildren();
    const auto index = static_cast<std::size_t>(item.GetIndex());
    return index < children.size() ? children[index].get() : nullptr;
}

IMCBBrowser::IMCBBrowser(const std::string& name) : IMCBBrowser(name, name) {}

IMCBBrowser::IMCBBrowser(const std::string& name, const std::string& browserName)
    : SmartComponent(name), ISmartComponentListener(browserName)
{
    // Its own clicks reach it as a listener.
    SmartComponent::AddListener(this, this);
}

IMCBBrowser::~IMCBBrowser()
{
    SmartComponent::RemoveListener(this, this);
}

void IMCBBrowser::OpenComponent()
{
    setVisible(true);
    RefreshData();
    mOpen = true;
}

void IMCBBrowser::CloseComponent()
{
    mOpen = false;
    if (mDispatcher != nullptr)
        mDispatcher->OnBrowserHideRequested(this);
    else
        setVisible(false);
}

bool IMCBBrowser::keyPressed(const juce::KeyPress&)
{
    return false;
}

void IMCBBrowser::EmitTextSignal(const std::string& name, const std::string& text)
{
    if (const auto it = mTextSignals.find(name); it != mTextSignals.end())
        (*it->second)(text);
    if (mDispatcher != nullptr)
        mDispatcher->OnBrowserSignal(this, name, text);
}

void IMCBBrowser::onSmartComponentClicked(SmartComponent*, const juce::MouseEvent&)
{
    if (mDispatcher != nullptr)
        mDispatcher->OnBrowserActivated(this);
}

bool IMCBBrowser::RegisterSignalImpl(const std::string& name)
{
    const std::vector<std::string>& names = ItemSignalNames();
    if (std::find(names.begin(), names.end(), name) == names.end())
        return SmartComponent::RegisterSignalImpl(name);
    auto& signal = mTextSignals[name];
    signal = std::make_unique<boost::signals2::signal<void(const std::string&)>>();
    RegisterSignal(name, signal.get());
    return true;
}

bool IMCBBrowser::RegisterSlotImpl(const std::string& name)
{
    auto none = [&](void (IMCBBrowser::*operation)()) {
        RegisterSlot<void()>(name, [this, operation] { (this->*operation)(); });
        return true;
    };
    if (name == "CloseBrowser")
        return none(&IMCBBrowser::CloseComponent);
    if (name == "OpenBrowser")
        return none(&IMCBBrowser::OpenComponent);
    if (name == "Previous")
        return none(&IMCBBrowser::Previous);
    if (name == "Next")
        return none(&IMCBBrowser::Next);
    if (name == "NavigateToPrevious")
        return none(&IMCBBrowser::NavigateToPrevious);
    if (name == "NavigateToNext")
        return none(&IMCBBrowser::NavigateToNext);
    if (name == "Validate")
        return none(&IMCBBrowser::Validate);
    if (name == "Back")
        return none(&IMCBBrowser::Back);
    if (name == "SelectRandom")
        return none(&IMCBBrowser::SelectRandom);
    if (name == "RefreshData")
        return none(&IMCBBrowser::RefreshData);
    if (name == "ToggleVisibleBrowser") {
        RegisterSlot<void()>(name, [this] { isVisible() ? CloseComponent() : OpenComponent(); });
        return true;
    }
    if (name == "SetItemsBGActiveColor") {
        RegisterSlot<void(const std::string&)>(name, [this](const std::string& c) { SetItemsBGActiveColor(c); });
        return true;
    }
    return SmartComponent::RegisterSlotImpl(name);
}

}  // namespace Korvane::JuceKorvaneLib
