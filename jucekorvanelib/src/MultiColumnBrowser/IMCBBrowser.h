#pragma once
// The multi-column browser: a tree of MCBTreeNode shown as lists standing
// side by side, one list per depth (list 0 the root's children, list k the
// children of the entry selected or pre-selected in list k-1). Subclasses
// build the tree (CreateDataTree) and own the data operations; the base reads
// its options, takes its list, item and separator templates out of its
// declared children, creates and trims lists on demand, keeps the selection
// and the pre-selection, handles keys and clicks, scrolls the strip of lists
// with an eased animation, publishes a selected leaf through its bound
// parameters and its text signals, and removes a node after a confirmation.
// A dispatcher that groups several browsers hears them through Listener.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <boost/signals2/signal.hpp>
#include <juce_events/juce_events.h>

#include "jucekorvanelib/DeclarativeUI/ISmartComponentListener.h"
#include "jucekorvanelib/DeclarativeUI/IViewControlledWithParamList.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"
#include "jucekorvanelib/MultiColumnBrowser/MCBDataFiles.h"
#include "jucekorvanelib/MultiColumnBrowser/MCBTreeNode.h"

namespace Korvane::JuceKorvaneLib {

class IMCBBrowserItem;
class MCBBrowserListContainer;
class MCBSeparator;
class ZoomableComponent;
class MessagePopup;

class IMCBBrowser : public DeclarativeUI::SmartComponent,
                    public DeclarativeUI::ISmartComponentListener,
                    public DeclarativeUI::IViewControlledWithParamList,
                    public juce::Timer
{
public:
    // What a browser tells the dispatcher that groups it.
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void OnBrowserSignal(IMCBBrowser* browser, const std::string& signal, const std::string& text) = 0;
        virtual void OnBrowserClicked(IMCBBrowser* browser) = 0;
        virtual void OnBrowserCloseRequest(IMCBBrowser* browser) = 0;
    };

    // One list row as a list asks for it.
    struct ItemInfo
    {
        bool readOnly = true;
        bool leaf = true;
        bool deleteAllowed = true;
        std::string displayName;
    };

    // The options read from the description.
    struct Options
    {
        std::string defaultItem;
        bool useBrowsingRotation = false;
        bool preSelection = true;
        bool closeOnClick = true;
        bool closeOnDoubleClick = true;
        bool closeOnReturn = true;
        bool closeOnEscape = true;
        bool usesFactoryUserPath = true;
        bool defaultIsFactory = true;
        bool notifyParamChange = true;
        std::string randomRestrictionFile;
        std::string mergeSimilarNodeDelimiter;
        std::string reorderFile;
        std::string regroupAndRenameFile;
        std::string reorderUnlistedContent;
        std::string unlistedContentCategory;
        bool selectOnClick = true;
        std::string dummyItem;
        std::string zoomableComponent;
        std::string listContainer;
        std::string listTemplate;
        std::string itemTemplate;
        std::string separatorTemplate;
        uint64_t animationDurationMs = 250;
        std::string easing = "InQuad";
        std::string leafIconText;
        std::string leafIconTextActive;
        std::string nodeIconText;
        std::string nodeIconTextActive;
    };

    // The text signals a browser emits and a dispatcher passes on.
    static const std::vector<std::string>& ItemSignalNames();
    // The parameter names a browser expects, in their order.
    static const std::vector<std::string>& ExpectedParamNames();

    // The parameters bound by attributes named like the expected names.
    static DeclarativeUI::ParamList ReadParamList(const XmlNode* node, const std::string& name,
                                                  DeclarativeUI::SShared& shared);

    // A browser without a description (default options, no parameters).
    explicit IMCBBrowser(const std::string& name);
    // The same, known to its dispatcher by another name than its component's.
    IMCBBrowser(const std::string& name, const std::string& browserName);
    // From its element: options read; "unlisted-content-category" is
    // required when "reorder-unlisted-content" is set.
    IMCBBrowser(const XmlNode* node, const std::string& name, DeclarativeUI::SShared& shared,
                const DeclarativeUI::ParamList& params);
    ~IMCBBrowser() override;

    // ---- what subclasses define ----
    virtual ItemInfo GetItemInfo(uint64_t listIndex, uint64_t itemIndex);
    virtual void RequestRemoveNode(MCBTreeNode* node);
    virtual bool DeleteNodeData(MCBTreeNode* node);
    virtual void SelectNode(MCBTreeNode* node, bool browse, bool byNavigation);
    virtual void SaveToSelectedNode() {}
    virtual void OnDataTreeBuilt() {}
    virtual MCBTreeNode* GetInitialNode() { return nullptr; }
    virtual void CreateDataTree() {}

    // Visible, data reloaded, marked open, keyboard focus taken.
    virtual void OpenComponent();
    // Open mark cleared; a dispatcher decides the visibility, else hidden.
    virtual void CloseComponent();
    void Show() override { OpenComponent(); }
    void Hide() override { CloseComponent(); }
    bool IsOpen() const { return mOpen; }

    // ---- the operations behind the slots ----
    virtual void Previous();
    virtual void Next();
    virtual void NavigateToPrevious();
    virtual void NavigateToNext();
    virtual void Validate();
    virtual void Back();
    virtual void SelectRandom();
    virtual void RefreshData();
    virtual void SetItemsBGActiveColor(const std::string& colour);

    // ---- the selection model ----
    bool Navigate(int step, bool browse, bool wrap, bool descend);
    bool GoToParent(bool browse);
    bool GoToFirstChild(bool browse);
    void ConfirmSelection();
    void ShowNode(MCBTreeNode* node, bool browse);
    void OnItemClicked(uint64_t listIndex, int64_t itemIndex);
    void OnItemDoubleClicked(bool closeAllowed);
    bool RemoveNode(MCBTreeNode* node);
    MCBTreeNode* FindNode(uint64_t listIndex, uint64_t itemIndex) const;

    // ---- lists ----
    MCBBrowserListContainer* GetOrCreateList(uint64_t index);
    void TrimLists(uint64_t count);
    void FlushRemovedLists();
    void ScrollToList(uint64_t index);
    void RebuildListsFromSelection();
    const std::vector<MCBBrowserListContainer*>& GetLists() const { return mLists; }
    std::size_t GetQueuedListCount() const { return mRemovalQueue.size(); }
    int64_t GetLastListIndex() const { return mLastListIndex; }
    void SetLastListIndex(int64_t index) { mLastListIndex = index; }

    bool keyPressed(const juce::KeyPress& key) override;
    void mouseEnter(const juce::MouseEvent& e) override;
    void UpdateAfterChildrenLoading() override;
    void InitAfterAllGUILoaded() override;
    void UpdateViewFromModel(int paramId) override;
    void timerCallback() override;

    // Its own connections, then the dispatcher; an unknown name is logged.
    void EmitBrowserSignal(const std::string& name, const std::string& text);
    // Its own connections of that name, then the dispatcher, which judges
    // the name itself.
    void EmitTextSignal(const std::string& name, const std::string& text);
    using DeclarativeUI::ISmartComponentListener::onSmartComponentClicked;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;

    bool RegisterSlotImpl(const std::string& name) override;
    bool RegisterSignalImpl(const std::string& name) override;

    // The name of its listener part, the component's name unless given.
    const std::string& GetBrowserName() const { return GetListenerName(); }
    MCBTreeNode* GetRoot() const { return mRoot.get(); }
    void SetRoot(std::unique_ptr<MCBTreeNode> root) { mRoot = std::move(root); }
    // The node behind one of this browser's rows, or null.
    virtual const MCBTreeNode* GetTreeNode(const IMCBBrowserItem& item) const;
    MCBTreeNode* GetSelectedNode() const { return mSelected; }
    MCBTreeNode* GetPreSelectedNode() const { return mPreSelected; }
    const Options& GetOptions() const { return mOptions; }
    Options& GetOptions() { return mOptions; }
    bool IsLegacy() const { return mLegacy; }
    void SetKeyboardEnabled(bool on) { mKeyboard = on; }
    bool IsKeyboardEnabled() const { return mKeyboard; }
    const std::string& GetLeafIconText() const { return mOptions.leafIconText; }
    const std::string& GetLeafIconTextActive() const { return mOptions.leafIconTextActive; }
    const std::string& GetNodeIconText() const { return mOptions.nodeIconText; }
    const std::string& GetNodeIconTextActive() const { return mOptions.nodeIconTextActive; }
    // A node filter run over the tree after it is prepared: false drops a node.
    void SetNodeFilter(std::function<bool(const MCBTreeNode&)> filter) { mNodeFilter = std::move(filter); }
    // The folder the data files are read from (the resources folder unless set).
    void SetDataFolder(const std::string& folder) { mDataFolder = folder; }
    MessagePopup* GetMessagePopup() const { return mMessagePopup; }
    void SetMessagePopup(MessagePopup* popup) { mMessagePopup = popup; }
    ZoomableComponent* GetZoomable() const { return mZoomable; }

    Listener* mDispatcher = nullptr;

protected:
    DeclarativeUI::SShared* GetShared() const { return mShared; }
    void RebuildDataTree();
    void ApplyInitialNode();
    // Emits a text signal to its connections only (the dispatcher is not told).
    void EmitConnectedSignal(const std::string& name, const std::string& text);
    void SetSelectedNodes(MCBTreeNode* selected, MCBTreeNode* preSelected)
    {
        mSelected = selected;
        mPreSelected = preSelected;
    }

private:
    void ReadOptions(const XmlNode* node);
    void PruneTree(MCBTreeNode& node);
    MCBTreeNode* Current() const { return mOptions.preSelection ? mPreSelected : mSelected; }
    void WriteParam(std::size_t index, const std::string& text);
    std::unique_ptr<IMCBBrowserItem> MakeListItem(const IMCBBrowserItem& declared) const;
    void SetContentOffset(int x);
    void KeepDeclared(DeclarativeUI::SmartComponent* child);
    int GetContentOffset() const;

    DeclarativeUI::SShared* mShared = nullptr;
    Options mOptions;
    std::unique_ptr<MCBBrowserListContainer> mListTemplate;
    std::unique_ptr<IMCBBrowserItem> mItemTemplate;
    std::unique_ptr<MCBSeparator> mSeparatorTemplate;
    // The declared dedicated items and separators, taken out of the children.
    std::vector<std::unique_ptr<DeclarativeUI::SmartComponent>> mDeclaredTemplates;
    ZoomableComponent* mZoomable = nullptr;
    DeclarativeUI::SmartComponent* mListContainer = nullptr;
    std::vector<MCBBrowserListContainer*> mLists;
    // The lists this browser made; their owner is the list container while
    // they are its children.
    std::vector<MCBBrowserListContainer*> mCreatedLists;
    int64_t mLastListIndex = -1;
    std::vector<MCBBrowserListContainer*> mRemovalQueue;
    std::unique_ptr<MCBTreeNode> mRoot;
    MCBTreeNode* mSelected = nullptr;
    MCBTreeNode* mPreSelected = nullptr;
    std::map<std::string, std::unique_ptr<boost::signals2::signal<void(const std::string&)>>> mTextSignals;
    MessagePopup* mMessagePopup = nullptr;
    bool mAnimating = false;
    int64_t mAnimationStartNs = 0;
    int64_t mAnimationEndNs = 0;
    int mStartOffset = 0;
    int mTargetOffset = 0;
    int32_t mEasingType = 0;
    std::function<bool(const MCBTreeNode&)> mNodeFilter;
    bool mLegacy = false;
    bool mKeyboard = true;
    bool mOpen = false;
    std::string mDataFolder;
};

}  // namespace Korvane::JuceKorvaneLib
