#pragma once
// The multi-column browser as the browser dispatcher sees it: a component
// with a data tree of item paths, the browser's slots (open, close,
// navigation, validation, refresh), its named text signals, and a
// back-pointer to a dispatcher that hears those signals, its clicks and its
// requests to be hidden. The columns, rows and item templates of the real
// browsers derive from it.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <boost/signals2/signal.hpp>

#include "jucekorvanelib/DeclarativeUI/ISmartComponentListener.h"
#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"

namespace Korvane::JuceKorvaneLib {

// A node of a browser's data tree.
class MCBTreeNode
{
public:
    explicit MCBTreeNode(std::string text, const MCBTreeNode* parent = nullptr);
    virtual ~MCBTreeNode();
    MCBTreeNode(const MCBTreeNode&) = delete;
    MCBTreeNode& operator=(const MCBTreeNode&) = delete;

    MCBTreeNode* AddChild(const std::string& text);
    const std::vector<std::unique_ptr<MCBTreeNode>>& GetChildren() const { return mChildren; }
    const std::string& GetText() const { return mText; }
    // With flag 0: the parent's path followed by the node's own text.
    virtual std::string GetPath(int flag = 0) const;

private:
    std::string mText;
    const MCBTreeNode* mParent;
    std::vector<std::unique_ptr<MCBTreeNode>> mChildren;
};

class MCBBrowserItem;

class IMCBBrowser : public DeclarativeUI::SmartComponent, public DeclarativeUI::ISmartComponentListener
{
public:
    // What a browser tells the dispatcher that groups it.
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void OnBrowserSignal(IMCBBrowser* browser, const std::string& signal, const std::string& text) = 0;
        virtual void OnBrowserActivated(IMCBBrowser* browser) = 0;
        virtual void OnBrowserHideRequested(IMCBBrowser* browser) = 0;
    };

    // The text signals a dispatcher passes on.
    static const std::vector<std::string>& ItemSignalNames();

    explicit IMCBBrowser(const std::string& name);
    // A browser known to its dispatcher by another name than its component's.
    IMCBBrowser(const std::string& name, const std::string& browserName);
    ~IMCBBrowser() override;

    // Visible, data reloaded, marked open.
    virtual void OpenComponent();
    // Open mark cleared; a dispatcher decides the visibility, else hidden.
    virtual void CloseComponent();
    void Show() override { OpenComponent(); }
    void Hide() override { CloseComponent(); }
    bool IsOpen() const { return mOpen; }

    // The browser's operations behind its slots.
    virtual void Previous() {}
    virtual void Next() {}
    virtual void NavigateToPrevious() {}
    virtual void NavigateToNext() {}
    virtual void Validate() {}
    virtual void Back() {}
    virtual void SelectRandom() {}
    virtual void RefreshData() {}
    virtual void SetItemsBGActiveColor(const std::string& colour) { (void)colour; }

    // Key handling is off until a browser has columns to move in.
    bool keyPressed(const juce::KeyPress& key) override;

    // Its own connections, then the dispatcher.
    void EmitTextSignal(const std::string& name, const std::string& text);
    using DeclarativeUI::ISmartComponentListener::onSmartComponentClicked;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;

    bool RegisterSlotImpl(const std::string& name) override;
    bool RegisterSignalImpl(const std::string& name) override;

    // The name of its listener part, the component's name unless given.
    const std::string& GetBrowserName() const { return GetListenerName(); }
    MCBTreeNode* GetRoot() const { return mRoot.get(); }
    // The node behind one of this browser's items, found by the item's column
    // and index; null when there is none. In the base the first column lists
    // the root's children.
    virtual const MCBTreeNode* GetTreeNode(const MCBBrowserItem& item) const;
    void SetRoot(std::unique_ptr<MCBTreeNode> root) { mRoot = std::move(root); }

    Listener* mDispatcher = nullptr;

private:
    std::unique_ptr<MCBTreeNode> mRoot;
    std::map<std::string, std::unique_ptr<boost::signals2::signal<void(const std::string&)>>> mTextSignals;
    bool mOpen = false;
};

}  // namespace Korvane::JuceKorvaneLib
