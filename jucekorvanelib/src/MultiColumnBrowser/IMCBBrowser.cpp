/*
 * Drives a browser that shows a tree as side-by-side columns, where each list holds the children
 * of the node chosen in the list before it. RebuildDataTree creates and filters the tree,
 * ApplyInitialNode picks the start, and clicks, keys and slots then end in SelectNode, which fills
 * lists, emits signals and writes parameters. mSelected is the committed node and mPreSelected the
 * browsed one; both point into the tree and must be cleared before its nodes go. Columns no longer
 * needed wait in mRemovalQueue until FlushRemovedLists. UpdateAfterChildrenLoading has to run
 * first, since it supplies the templates from which lists are made.
 */
#include "jucekorvanelib/MultiColumnBrowser/IMCBBrowser.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "basictools/CException.h"
#include "basictools/Log.h"
#include "basictools/Resources.h"
#include "jucekorvanelib/DeclarativeUI/ActionClock.h"
#include "jucekorvanelib/MultiColumnBrowser/IMCBBrowserItem.h"
#include "jucekorvanelib/MultiColumnBrowser/MCBBrowserListContainer.h"
#include "jucekorvanelib/MultiColumnBrowser/MCBKeys.h"
#include "jucekorvanelib/MultiColumnBrowser/MCBSeparator.h"
#include "jucekorvanelib/Utils/XMLUtils.h"
#include "jucekorvanelib/actions/Easing.h"
#include "jucekorvanelib/graphics/AColour.h"
#include "jucekorvanelib/dialogs/MessagePopup.h"
#include "jucekorvanelib/widgets/layout/ZoomableComponent.h"

namespace Korvane::JuceKorvaneLib {

using DeclarativeUI::ParamList;
using DeclarativeUI::SmartComponent;
using DeclarativeUI::SShared;

namespace {

constexpr const char* kSource = "jucekorvanelib/src/MultiColumnBrowser/IMCBBrowser";
// At 20 ms a scroll of 200 ms is drawn in about ten steps.
constexpr int kAnimationTickMs = 20;

// The generator of a browser that binds no parameter: it is never asked
// for a controller (every id is -1).
class NoParameters : public DeclarativeUI::IParameterControllerGenerator
{
public:
    DeclarativeUI::IParameterController* CreateParameterController(int, SmartComponent*,
                                                                   DeclarativeUI::IViewControlled*) override
    {
        return nullptr;
    }
    void RebindParameterController(DeclarativeUI::IParameterController*, int) override {}
};

DeclarativeUI::IParameterControllerGenerator* GeneratorOr(DeclarativeUI::IParameterControllerGenerator* generator)
{
    static NoParameters none;
    return generator != nullptr ? generator : &none;
}

ParamList Expected(const ParamList& params)
{
    return params.WithParamNames(IMCBBrowser::ExpectedParamNames());
}

// Every list among the descendants, depth first in child order.
void CollectLists(const SmartComponent& component, std::vector<MCBBrowserListContainer*>& out)
{
    for (std::size_t i = 0; i < component.GetChildCount(); ++i) {
        SmartComponent* child = component.GetChildAt(i);
        if (child == nullptr)
            continue;
        if (auto* list = dynamic_cast<MCBBrowserListContainer*>(child))
            out.push_back(list);
        // The search goes on below a list that was just added, so a list nested in another one
        // follows it directly in the result.
        CollectLists(*child, out);
    }
}

// The walk starts at the parent, so a node does not count as its own ancestor, and a null node
// gives false. RemoveNode relies on this: a selection below the removed node is dropped, while the
// removed node itself is handled by moving the selection.
bool IsAncestorOf(const MCBTreeNode* ancestor, const MCBTreeNode* node)
{
    for (const MCBTreeNode* n = node != nullptr ? node->GetParent() : nullptr; n != nullptr; n = n->GetParent())
        if (n == ancestor)
            return true;
    return false;
}

}  // namespace

// These are the names that EmitBrowserSignal accepts and for which RegisterSignalImpl makes a text
// signal. A name added to one of those places without being listed here would be logged as an
// error or passed to the base class.
const std::vector<std::string>& IMCBBrowser::ItemSignalNames()
{
    static const std::vector<std::string> names{"ItemNameChanged", "ParentItemNameChanged",
                                                "FirstColumnItemNameChanged", "ItemPathChanged"};
    return names;
}

const std::vector<std::string>& IMCBBrowser::ExpectedParamNames()
{
    static const std::vector<std::string> names(kBrowserParamNames.begin(), kBrowserParamNames.end());
    return names;
}

// Names and ids are appended together and so stay parallel. Attributes that are absent from both
// the node and its style are skipped, which means the result can be shorter than the expected
// list; the constructor completes it through Expected.
ParamList IMCBBrowser::ReadParamList(const XmlNode* node, const std::string& name, SShared& shared)
{
    ParamList params;
    params.generator = shared.mControllerGenerator;
    const XmlNode* style = shared.GetStyle(node);
    for (const std::string& expected : ExpectedParamNames()) {
        const XmlAttribute* a = FindAttribute(expected, node, style);
        if (a == nullptr)
            continue;
        // Constants are replaced before the id is looked up, so the attribute may hold a
        // placeholder instead of the parameter's name.
        const std::string paramName = shared.ResolveText(std::string(a->value(), a->value_size()), shared.mStringConstants);
        params.names.push_back(expected);
        params.ids.push_back(shared.GetParamIdFromName(paramName, name));
    }
    return params;
}

IMCBBrowser::IMCBBrowser(const std::string& name) : IMCBBrowser(name, name) {}

// This path has no shared builder data, so no options are read, and the members that use mShared
// later test it for null.
IMCBBrowser::IMCBBrowser(const std::string& name, const std::string& browserName)
    : SmartComponent(name),
      ISmartComponentListener(browserName),
      IViewControlledWithParamList(GeneratorOr(nullptr), this, Expected(ParamList{}))
{
    // Its own clicks reach it as a listener.
    SmartComponent::AddListener(this, this);
}

// mShared is set in the initialiser list because ReadOptions dereferences it without a test.
IMCBBrowser::IMCBBrowser(const XmlNode* node, const std::string& name, SShared& shared, const ParamList& params)
    : SmartComponent(name),
      ISmartComponentListener(name),
      IViewControlledWithParamList(GeneratorOr(shared.mControllerGenerator), this, Expected(params)),
      mShared(&shared)
{
    SmartComponent::AddListener(this, this);
    ReadOptions(node);
}

IMCBBrowser::~IMCBBrowser()
{
    // The timer goes first, so that timerCallback cannot scroll or remove lists while the browser
    // is being taken down.
    stopTimer();
    SmartComponent::RemoveListener(this, this);
    mSelected = nullptr;
    mPreSelected = nullptr;
    // The lists waiting for removal are still children of the list
    // container, which destroys them with the browser's children.
    mRemovalQueue.clear();
}

void IMCBBrowser::ReadOptions(const XmlNode* node)
{
    SShared& shared = *mShared;
    const XmlNode* style = shared.GetStyle(node);
    // The option's present value is passed as the default, so an attribute that is missing keeps
    // what the Options structure started with.
    const auto flag = [&](const char* name, bool& out) {
        out = GetBoolAttribute(name, node, style, out, shared.mNumericConstants);
    };
    // With resolved true, constants in the text are replaced; otherwise the attribute is taken
    // literally. A missing attribute leaves the option as it was.
    const auto text = [&](const char* name, std::string& out, bool resolved) {
        const XmlAttribute* a = FindAttribute(name, node, style);
        if (a == nullptr)
            return;
        const std::string value(a->value(), a->value_size());
        out = resolved ? shared.ResolveText(value, shared.mStringConstants) : value;
    };
    Options& o = mOptions;
    text("default-item", o.defaultItem, false);
    flag("use-browsing-rotation", o.useBrowsingRotation);
    flag("pre-selection", o.preSelection);
    flag("close-on-click", o.closeOnClick);
    flag("close-on-double-click", o.closeOnDoubleClick);
    flag("close-on-return", o.closeOnReturn);
    flag("close-on-escape", o.closeOnEscape);
    flag("uses-factory-user-path", o.usesFactoryUserPath);
    flag("default-is-factory", o.defaultIsFactory);
    flag("notify-param-change", o.notifyParamChange);
    text("random-restriction-file", o.randomRestrictionFile, false);
    text("merge-similar-node-delimiter", o.mergeSimilarNodeDelimiter, false);
    text("reorder-file", o.reorderFile, true);
    text("regroup-and-rename-file", o.regroupAndRenameFile, false);
    text("reorder-unlisted-content", o.reorderUnlistedContent, false);
    // The category is demanded just when a file for unlisted content was named; without that file
    // the attribute may be left out.
    if (!o.reorderUnlistedContent.empty())
        o.unlistedContentCategory =
            shared.GetRequiredAttribute("unlisted-content-category", node, style, GetComponentName());
    flag("select-on-click", o.selectOnClick);
    text("dummy-item", o.dummyItem, false);
    text("zoomable-component", o.zoomableComponent, true);
    text("list-container", o.listContainer, true);
    text("list-template", o.listTemplate, true);
    text("item-template", o.itemTemplate, true);
    text("separator-template", o.separatorTemplate, true);
    o.animationDurationMs = GetAttributeValue<uint64_t>("animation-duration-ms", node, style, o.animationDurationMs,
                                                        shared.mNumericConstants, UINT64_MAX);
    text("easing", o.easing, true);
    text("leaf-icon-text", o.leafIconText, true);
    text("leaf-icon-text-active", o.leafIconTextActive, true);
    text("node-icon-text", o.nodeIconText, true);
    text("node-icon-text-active", o.nodeIconTextActive, true);
    // The easing name is turned into its type once, after the attribute was read, so that timer
    // ticks need no string comparison.
    mEasingType = GetEasingTypeFromString(o.easing);
}

// ------------------------------------------------------------------ building

std::unique_ptr<IMCBBrowserItem> IMCBBrowser::MakeListItem(const IMCBBrowserItem& declared) const
{
    // The bounds are set before the copy and again after it, so the row ends with the declared
    // size whatever CopyFromTemplate does to it. The declared item itself stays unchanged and can
    // serve several lists.
    std::unique_ptr<IMCBBrowserItem> item = declared.Clone("Template_Item");
    item->SetReadOnly(false);
    item->setBounds(declared.getBounds());
    item->CopyFromTemplate(declared, -1, {0.0, 0.0});
    item->setBounds(declared.getBounds());
    return item;
}

// The order matters: templates are detached first so that the list template is not collected as a
// column, then the lists are numbered, then the tree is built and the start node applied. Item
// templates and separators are handed out last, to the lists that remain.
void IMCBBrowser::UpdateAfterChildrenLoading()
{
    if (!mOptions.zoomableComponent.empty())
        mZoomable = GetRequiredChildAs<ZoomableComponent>(mOptions.zoomableComponent, true);
    if (!mOptions.listContainer.empty())
        mListContainer = GetChild(mOptions.listContainer, true);

    // The template leaves the component tree and the caller becomes its owner. A name that was
    // given but not found is an error, unlike an option left empty, which skips the template
    // altogether.
    const auto take = [this](const std::string& name, const char* what) {
        std::unique_ptr<SmartComponent> detached = DetachChildByName(name, true);
        if (detached == nullptr)
            throw CException(std::string("The declared ") + what + " template " + name + " could not be found !",
                             kSource, __LINE__);
        return detached;
    };
    if (!mOptions.itemTemplate.empty()) {
        std::unique_ptr<SmartComponent> item = take(mOptions.itemTemplate, "item");
        // The type is tested while the unique_ptr still owns the component, so a throw destroys it
        // properly; the static_cast after release is covered by this test. The list and separator
        // templates follow the same pattern.
        if (dynamic_cast<IMCBBrowserItem*>(item.get()) == nullptr)
            throw CException("The declared item template " + mOptions.itemTemplate + " could not be found !", kSource,
                             __LINE__);
        mItemTemplate.reset(static_cast<IMCBBrowserItem*>(item.release()));
    }
    if (!mOptions.listTemplate.empty()) {
        std::unique_ptr<SmartComponent> list = take(mOptions.listTemplate, "list");
        if (dynamic_cast<MCBBrowserListContainer*>(list.get()) == nullptr)
            throw CException("The declared list template " + mOptions.listTemplate + " could not be found !",
                             kSource, __LINE__);
        mListTemplate.reset(static_cast<MCBBrowserListContainer*>(list.release()));
    }
    if (!mOptions.separatorTemplate.empty()) {
        std::unique_ptr<SmartComponent> separator = take(mOptions.separatorTemplate, "separator");
        if (dynamic_cast<MCBSeparator*>(separator.get()) == nullptr)
            throw CException("The declared separator template " + mOptions.separatorTemplate +
                                 " could not be found !",
                             kSource, __LINE__);
        mSeparatorTemplate.reset(static_cast<MCBSeparator*>(separator.release()));
    }

    mLists.clear();
    CollectLists(*this, mLists);
    // A list's index equals the tree depth of the nodes it shows, which is what FindNode and
    // GetOrCreateList count on.
    for (std::size_t i = 0; i < mLists.size(); ++i) {
        mLists[i]->SetBrowser(this);
        mLists[i]->SetListIndex(static_cast<int64_t>(i));
    }
    // Becomes -1 when there is no list at all; GoToParent and Navigate test for that before using
    // it as an index.
    mLastListIndex = static_cast<int64_t>(mLists.size()) - 1;

    RebuildDataTree();
    ApplyInitialNode();

    // Dedicated item templates: declared items that are direct children.
    std::vector<SmartComponent*> declaredItems;
    std::vector<SmartComponent*> declaredSeparators;
    // The children are gathered before any is handled, because KeepDeclared takes them out of the
    // child table and would shift the indices of this loop.
    for (std::size_t i = 0; i < GetChildCount(); ++i) {
        SmartComponent* child = GetChildAt(i);
        if (dynamic_cast<IMCBBrowserItem*>(child) != nullptr)
            declaredItems.push_back(child);
        else if (dynamic_cast<MCBSeparator*>(child) != nullptr)
            declaredSeparators.push_back(child);
    }
    for (SmartComponent* child : declaredItems) {
        const auto& declared = static_cast<IMCBBrowserItem&>(*child);
        for (const std::string& listName : declared.GetListNames())
            for (MCBBrowserListContainer* list : mLists)
                if (list->GetName() == listName)
                    list->SetItemTemplate(MakeListItem(declared));
        KeepDeclared(child);
    }
    // A dedicated template given above wins; the remaining lists each get their own copy of the
    // default one. A list with neither cannot make rows, so loading stops here with an exception.
    for (MCBBrowserListContainer* list : mLists) {
        if (list->GetItemTemplate() != nullptr)
            continue;
        if (mItemTemplate == nullptr)
            throw CException("List " + list->GetName() +
                                 " has no dedicated item template, and there is no default item template in browser",
                             kSource, __LINE__);
        list->SetItemTemplate(MakeListItem(*mItemTemplate));
    }
    for (SmartComponent* child : declaredSeparators) {
        const auto& declared = static_cast<MCBSeparator&>(*child);
        for (const std::string& listName : declared.GetListNames()) {
            for (MCBBrowserListContainer* list : mLists)
                if (list->GetName() == listName)
                    list->TakeSeparatorFrom(declared);
            // The lists made from the template take its separators.
            if (mListTemplate != nullptr && mListTemplate->GetName() == listName)
                mListTemplate->TakeSeparatorFrom(declared);
        }
        KeepDeclared(child);
    }
    for (MCBBrowserListContainer* list : mLists)
        if (list->GetItemTemplate() == nullptr)
            throw CException("smartcomponent " + GetName() + " has no specified IMCBBrowserItem defined.", kSource,
                             __LINE__);
}

void IMCBBrowser::KeepDeclared(SmartComponent* child)
{
    // Out of the child components, but alive: the builder's table of named
    // components still knows it.
    removeChildComponent(child);
    // RemoveChild gives the pointer up without deleting it, and mDeclaredTemplates takes it over.
    // Storing it while the child table still held it would leave two owners.
    RemoveChild(child);
    mDeclaredTemplates.emplace_back(child);
}

void IMCBBrowser::InitAfterAllGUILoaded()
{
    if (mShared == nullptr)
        return;
    mMessagePopup = mShared->GetRequiredComponentAs<MessagePopup>("MessagePopup", GetName(), "IMCBBrowser");
    // The browser already listens to itself since construction; skipping it when it is the root
    // avoids registering it a second time.
    if (mShared->mRootComponent != nullptr && mShared->mRootComponent != this)
        mShared->mRootComponent->AddListener(this);
}

// Runs for the first load and for each refresh. Without a root the lists are left as they are and
// OnDataTreeBuilt is not called.
void IMCBBrowser::RebuildDataTree()
{
    CreateDataTree();
    if (mRoot == nullptr) {
        CLog::Log("gui", kLogWarning, "Root node for : ", GetName(), " doesn't exists. Browser left empty.");
        return;
    }
    MCBTreePreparation preparation;
    // The browser's own data folder is used first, then the shared resources folder if it is set,
    // then the global one.
    preparation.folder = !mDataFolder.empty()                          ? mDataFolder
                         : mShared != nullptr && !mShared->mResourcesFolder.empty() ? mShared->mResourcesFolder
                                                                                   : Resources::GetInstance().GetResourcesFolder();
    preparation.dummyItem = mOptions.dummyItem;
    preparation.mergeDelimiter = mOptions.mergeSimilarNodeDelimiter;
    preparation.reorderFile = mOptions.reorderFile;
    preparation.unlistedContentFile = mOptions.reorderUnlistedContent;
    preparation.unlistedContentCategory = mOptions.unlistedContentCategory;
    preparation.regroupFile = mOptions.regroupAndRenameFile;
    preparation.legacy = mLegacy;
    PrepareTree(*mRoot, preparation);
    // Filtering follows the preparation, so the filter judges nodes after merging, reordering and
    // regrouping.
    if (mNodeFilter)
        PruneTree(*mRoot);
    OnDataTreeBuilt();
}

// Children are pruned before their parent is judged, so a filter that looks at a folder's content
// sees what is left of it.
void IMCBBrowser::PruneTree(MCBTreeNode& node)
{
    for (uint64_t i = 0; i < node.GetChildCount();) {
        MCBTreeNode* child = node.GetChildren()[static_cast<std::size_t>(i)].get();
        if (child == nullptr) {
            ++i;
            continue;
        }
        PruneTree(*child);
        // After a removal the next child slides into position i, so the index stays; with children
        // A, B, C and B removed at 1, C is examined at 1 next. A rejected child without an index
        // cannot be removed and is stepped over, as otherwise the loop would not end.
        if (!mNodeFilter(*child) && child->GetIndex())
            node.RemoveChildAt(*child->GetIndex());
        else
            ++i;
    }
}

void IMCBBrowser::ApplyInitialNode()
{
    mSelected = nullptr;
    MCBTreeNode* initial = GetInitialNode();
    mSelected = initial;
    if (mOptions.preSelection)
        mPreSelected = initial;
    // A leaf needs the columns down to its own, a folder one more for its children: at depth 1
    // that is two lists for a leaf and three for a folder.
    if (initial != nullptr)
        TrimLists(static_cast<uint64_t>(initial->GetDepth() + (initial->IsLeaf() ? 1 : 2)));
}

// Both pointers are cleared before the tree, since Clear takes away the nodes they refer to. The
// selection then restarts from the initial node instead of returning to the old place.
void IMCBBrowser::RefreshData()
{
    mSelected = nullptr;
    mPreSelected = nullptr;
    if (mRoot != nullptr)
        mRoot->Clear();
    RebuildDataTree();
    ApplyInitialNode();
    // With nothing to select no later step would replace the trimmed columns, so they are removed
    // at once.
    if (mSelected == nullptr) {
        FlushRemovedLists();
        return;
    }
    mLastListIndex = mSelected->GetDepth();
    RebuildListsFromSelection();
}

// ------------------------------------------------------------------ lists

MCBBrowserListContainer* IMCBBrowser::GetOrCreateList(uint64_t index)
{
    if (index < mLists.size())
        return mLists[static_cast<std::size_t>(index)];
    if (mListTemplate == nullptr)
        throw CException("New list for index " + std::to_string(index) +
                             " requested, but there is no list template (see attribute \"list-template\")",
                         kSource, __LINE__);
    if (mItemTemplate == nullptr)
        throw CException("New list for index " + std::to_string(index) +
                             " requested, but there is no item template (see attribute \"item-template\")",
                         kSource, __LINE__);
    // Columns trimmed earlier are removed first, so that they do not stay in the container beside
    // the new ones at the same place.
    if (mListContainer != nullptr)
        FlushRemovedLists();
    // Missing columns are made in order up to the requested one: with two lists and index 3, lists
    // 2 and 3 are both created, keeping position and depth equal.
    for (uint64_t n = mLists.size(); n <= index; ++n) {
        std::unique_ptr<MCBBrowserListContainer> list = mListTemplate->Clone("List #" + std::to_string(n));
        std::unique_ptr<IMCBBrowserItem> item = mItemTemplate->Clone("tmp");
        item->setBounds(mItemTemplate->getBounds());
        item->CopyFromTemplate(*mItemTemplate, -1, {0.0, 0.0});
        item->setBounds(mItemTemplate->getBounds());
        item->UpdateAfterChildrenLoading();
        list->SetItemTemplate(std::move(item));
        // Separators are copied from the list template, which is why UpdateAfterChildrenLoading
        // also gives declared separators to that template.
        if (const MCBSeparator* row = mListTemplate->GetRowSeparatorTemplate())
            list->TakeSeparatorFrom(*row);
        if (const MCBSeparator* column = mListTemplate->GetColumnSeparatorTemplate())
            list->TakeSeparatorFrom(*column);
        list->SetBrowser(this);
        list->SetListIndex(static_cast<int64_t>(n));
        list->UpdateAfterChildrenLoading();
        list->SetItemCount(0);
        MCBBrowserListContainer* raw = list.get();
        // Placed by the browser, side by side, whatever its holder's size.
        raw->SetScaleMode(0);
        // Columns stand side by side in steps of the template's width; at 200 pixels list 2 starts
        // at 400.
        raw->setTopLeftPosition(static_cast<int>(n) * mListTemplate->getWidth(), mListTemplate->getY());
        mLists.push_back(raw);
        if (mListContainer != nullptr) {
            // The container grows until the new list fits and is not made narrower here.
            if (mListContainer->getWidth() < raw->getRight())
                mListContainer->setSize(raw->getRight(), mListContainer->getHeight());
            // Ownership passes to the container with release; mLists and mCreatedLists hold plain
            // pointers. Being in mCreatedLists is what later allows FlushRemovedLists to delete
            // the list.
            mListContainer->AddSmartChild(list.release());
            mListContainer->addAndMakeVisible(raw);
            mCreatedLists.push_back(raw);
            mListContainer->UpdateAfterChildrenLoading();
            if (mZoomable != nullptr)
                mZoomable->AdaptToChildren();
        } else {
            // Without a container the browser itself holds the list.
            AddSmartChild(list.release());
            addAndMakeVisible(raw);
            mCreatedLists.push_back(raw);
        }
    }
    return mLists[static_cast<std::size_t>(index)];
}

// Keeps the first count columns and queues the others instead of deleting them, so they stay on
// screen while the view scrolls. The search before queuing prevents duplicates, which would make
// FlushRemovedLists handle a deleted list again.
void IMCBBrowser::TrimLists(uint64_t count)
{
    for (std::size_t i = static_cast<std::size_t>(std::min<uint64_t>(count, mLists.size())); i < mLists.size(); ++i)
        if (std::find(mRemovalQueue.begin(), mRemovalQueue.end(), mLists[i]) == mRemovalQueue.end())
            mRemovalQueue.push_back(mLists[i]);
    // With four lists and a count of 2, lists 2 and 3 are queued, mLists shrinks to two and count
    // becomes 1, so the view scrolls to the last column kept. Without a list template no column
    // could be made again, so mLists keeps its full length.
    if (count < mLists.size() && mListTemplate != nullptr) {
        mLists.resize(static_cast<std::size_t>(count));
        if (count > 0)
            --count;
    }
    ScrollToList(count);
}

// Called when a scroll animation ends, before a new list is made in a container, and when a
// refresh selects nothing. It deletes just those queued lists that this browser created and that
// mLists no longer holds.
void IMCBBrowser::FlushRemovedLists()
{
    SmartComponent* holder = mListContainer != nullptr ? mListContainer : this;
    for (MCBBrowserListContainer* list : mRemovalQueue) {
        const bool inUse = std::find(mLists.begin(), mLists.end(), list) != mLists.end();
        const auto created = std::find(mCreatedLists.begin(), mCreatedLists.end(), list);
        if (inUse || created == mCreatedLists.end()) {
            // A declared list, or one still in use: it stays, emptied.
            if (!inUse)
                list->Hide();
            continue;
        }
        // Every pointer to the list has to be gone before the delete: mLists was checked above,
        // mCreatedLists is cleared here, then the display child and the holder's own table.
        mCreatedLists.erase(created);
        holder->removeChildComponent(list);
        // Out of the holder's table, then released here, once.
        holder->RemoveChild(list);
        delete list;
        holder->repaint();
    }
    mRemovalQueue.clear();
}

int IMCBBrowser::GetContentOffset() const
{
    if (mZoomable == nullptr || mZoomable->GetAttached() == nullptr)
        return 0;
    return mZoomable->GetViewport().getViewPositionX();
}

void IMCBBrowser::SetContentOffset(int x)
{
    if (mZoomable == nullptr)
        return;
    KorvaneViewport& viewport = mZoomable->GetViewport();
    viewport.setViewPosition(std::max(0, x), viewport.getViewPositionY());
}

void IMCBBrowser::ScrollToList(uint64_t index)
{
    // TrimLists may pass a count equal to the number of lists; that means the last column.
    if (index == mLists.size() && index > 0)
        index = mLists.size() - 1;
    if (mZoomable == nullptr || index >= mLists.size() || mLists[static_cast<std::size_t>(index)] == nullptr)
        return;
    const MCBBrowserListContainer* list = mLists[static_cast<std::size_t>(index)];
    const int width = mZoomable->getWidth();
    // Aligns the column's right edge with the view, but not so far that its left edge is cut off.
    // With a view of 600 and columns of 250, column 2 spans 500 to 750 and gives 150.
    int target = std::min(list->getRight() - width, list->getX());
    // A filled next column is brought into view as well: if it ends at 1000, the target becomes
    // 400 instead of 150, still limited by the left edge of the chosen column.
    if (index + 1 < mLists.size()) {
        const MCBBrowserListContainer* next = mLists[static_cast<std::size_t>(index + 1)];
        if (next != nullptr && next->isVisible() && next->GetItemCount() > 0)
            target = std::min(next->getRight() - width, list->getX());
    }
    // For the first columns the difference is negative, such as 250 - 600, and the view stays at
    // 0.
    target = std::max(0, target);
    if (mOptions.animationDurationMs == 0) {
        SetContentOffset(target);
        return;
    }
    // During a running animation just the target changes; start offset and end time stay, so
    // repeated calls do not prolong the movement.
    mTargetOffset = target;
    if (!mAnimating) {
        mAnimationStartNs = DeclarativeUI::ActionClock::NowNs();
        mAnimationEndNs = mAnimationStartNs + static_cast<int64_t>(mOptions.animationDurationMs) * 1'000'000;
        mStartOffset = GetContentOffset();
        mAnimating = true;
        startTimer(kAnimationTickMs);
    }
}

void IMCBBrowser::timerCallback()
{
    const int64_t now = DeclarativeUI::ActionClock::NowNs();
    // The final step sets the target itself and does not depend on the easing curve ending exactly
    // at 1. The trimmed columns are out of the way by then and can be removed.
    if (now > mAnimationEndNs) {
        mAnimating = false;
        SetContentOffset(mTargetOffset);
        stopTimer();
        if (mListContainer != nullptr)
            FlushRemovedLists();
        return;
    }
    if (now < mAnimationStartNs)
        return;
    const double elapsedMs = static_cast<double>(now - mAnimationStartNs) / 1e6;
    // The duration cannot be 0 here, because ScrollToList jumps directly in that case and starts
    // no timer.
    const float fraction = static_cast<float>(elapsedMs / static_cast<double>(mOptions.animationDurationMs));
    const float eased = ComputeEasing(fraction, mEasingType);
    // From 100 to 300 with an eased fraction of 0.25 the offset is 150.
    const double offset = mStartOffset + static_cast<double>(eased) * (mTargetOffset - mStartOffset);
    SetContentOffset(static_cast<int>(std::floor(offset)));
}

// ------------------------------------------------------------------ nodes and rows

MCBTreeNode* IMCBBrowser::FindNode(uint64_t listIndex, uint64_t itemIndex) const
{
    if (mRoot == nullptr)
        return nullptr;
    // Walks down from the root, following the chosen row of each column until the wanted list is
    // reached; node is then the parent of that list's rows.
    MCBTreeNode* node = mRoot.get();
    for (const MCBBrowserListContainer* list : mLists) {
        if (list == nullptr)
            return nullptr;
        if (list->GetListIndex() == listIndex)
            return node->IsLeaf() ? nullptr : node->GetChildAt(itemIndex);
        // With pre-selection the columns follow the browsed row, otherwise the selected one. A
        // negative index means nothing is chosen there, so deeper columns have no node.
        const int64_t index = mOptions.preSelection ? list->GetCurrentIndex() : list->GetSelectedIndex();
        if (node->IsLeaf() || index < 0)
            return nullptr;
        node = node->GetChildAt(static_cast<uint64_t>(index));
        if (node == nullptr)
            return nullptr;
    }
    return nullptr;
}

// When the row has no node, for instance after a refresh, the default ItemInfo is returned instead
// of an error.
IMCBBrowser::ItemInfo IMCBBrowser::GetItemInfo(uint64_t listIndex, uint64_t itemIndex)
{
    ItemInfo info;
    if (const MCBTreeNode* node = FindNode(listIndex, itemIndex)) {
        info.readOnly = node->IsReadOnly();
        info.leaf = node->IsLeaf();
        info.displayName = node->GetDisplayName();
    }
    return info;
}

const MCBTreeNode* IMCBBrowser::GetTreeNode(const IMCBBrowserItem& item) const
{
    // A negative index must stop here, since the casts below would turn it into a huge unsigned
    // number.
    if (item.GetIndex() < 0)
        return nullptr;
    if (item.GetList() != nullptr)
        return FindNode(item.GetList()->GetListIndex(), static_cast<uint64_t>(item.GetIndex()));
    // A row without a list: the first column lists the root's children.
    if (mRoot == nullptr || item.GetColumn() != 0)
        return nullptr;
    return mRoot->GetChildAt(static_cast<uint64_t>(item.GetIndex()));
}

void IMCBBrowser::RebuildListsFromSelection()
{
    // Nothing is filled while the browser is off screen; OpenComponent refreshes again once it has
    // made the browser visible.
    if (!isShowing())
        return;
    if (mRoot == nullptr || mSelected == nullptr) {
        TrimLists(0);
        for (MCBBrowserListContainer* list : mLists)
            list->RepaintItems();
        return;
    }
    // The path holds one row number per column. For 2, 0, 5 the first list shows the root's
    // children with row 2 chosen, the second that node's children with row 0, and the third takes
    // row 5.
    const std::vector<uint64_t> path = mSelected->GetIndexPath();
    MCBTreeNode* node = mRoot.get();
    for (std::size_t i = 0; i < path.size(); ++i) {
        MCBTreeNode* child = node != nullptr && !node->IsLeaf() ? node->GetChildAt(path[i]) : nullptr;
        MCBBrowserListContainer* list = GetOrCreateList(i);
        // When the path breaks off, node becomes null and the remaining lists are created but not
        // filled.
        if (child == nullptr) {
            node = nullptr;
            continue;
        }
        // The row count comes before the selection, so the row to select exists by then.
        list->SetItemCount(node->GetChildCount());
        list->SelectIndex(static_cast<int64_t>(path[i]), true);
        list->ScrollToCurrent(true, false);
        list->repaint();
        list->SetCurrentIndex(static_cast<int64_t>(path[i]));
        node = child;
    }
    for (MCBBrowserListContainer* list : mLists)
        list->RepaintItems();
}

// Shows a node in its column and its children in the next, without signals or parameter writes;
// SelectNode adds those. The root has no row, so it is ignored.
void IMCBBrowser::ShowNode(MCBTreeNode* node, bool browse)
{
    if (node == nullptr || !node->GetIndex() || node->GetDepth() < 0)
        return;
    const uint64_t depth = static_cast<uint64_t>(node->GetDepth());
    const int64_t index = static_cast<int64_t>(*node->GetIndex());
    MCBBrowserListContainer* list = GetOrCreateList(depth);
    // In pre-selection mode the browsed node moves even when browse is false, and mSelected stays.
    // SelectNode commits it afterwards.
    if (mOptions.preSelection || browse) {
        mPreSelected = node;
        list->EnsureItemsAround(static_cast<uint64_t>(index));
        list->SetCurrentIndex(index);
    } else {
        mSelected = node;
        list->SelectIndex(index, true);
        list->RepaintItems();
    }
    const std::vector<uint64_t> selectedPath = mSelected != nullptr ? mSelected->GetIndexPath() : std::vector<uint64_t>{};
    const std::vector<uint64_t> nodePath = node->GetIndexPath();
    // Compares the two paths over their common length, so a folder above the selected node counts
    // as the same branch.
    bool sameBranch = true;
    for (std::size_t i = 0; i < std::min(selectedPath.size(), nodePath.size()); ++i)
        sameBranch = sameBranch && selectedPath[i] == nodePath[i];
    if (!node->IsLeaf() && node->GetChildAt(0) != nullptr) {
        MCBBrowserListContainer* next = GetOrCreateList(depth + 1);
        next->SetItemCount(node->GetChildCount());
        next->SelectIndex(-1, true);
        next->RepaintItems();
        // Browsing back to an ancestor marks the selected row again: with the selection at 1, 4
        // and node 1 shown, row 4 is marked in the next column.
        if (sameBranch && selectedPath.size() > depth + 1 && nodePath.size() > depth
            && selectedPath[depth] == nodePath[depth])
            next->SelectIndex(static_cast<int64_t>(selectedPath[depth + 1]), true);
    }
    if (MCBTreeNode* current = Current())
        mLastListIndex = current->GetDepth();
    // A leaf ends the columns at its own, and a folder that is empty or starts with a leaf keeps
    // one more. If its first child is a folder, deeper columns are left for the caller to trim.
    if (node->IsLeaf())
        TrimLists(depth + 1);
    else if (node->GetChildAt(0) == nullptr || node->GetChildAt(0)->IsLeaf())
        TrimLists(depth + 2);
}

// Writes text to the parameter at the given position of the browser's parameter order. An unbound
// position has id -1 and is skipped.
void IMCBBrowser::WriteParam(std::size_t index, const std::string& text)
{
    const int id = GetOrderedId(index);
    if (id == -1)
        return;
    DeclarativeUI::IParameterController* controller = GetParameterController(id);
    if (controller == nullptr)
        return;
    if (controller->IsData()) {
        // Shorter text is filled with zero bytes up to the parameter's size: three letters in a
        // parameter of eight bytes get five zeros. Longer text is passed on in full.
        std::string bytes = text;
        if (const int32_t size = controller->GetDataSize(); size > 0 && bytes.size() < static_cast<std::size_t>(size))
            bytes.resize(static_cast<std::size_t>(size), '\0');
        controller->SetDataFromGui({reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int32_t>(bytes.size())},
                                   true);
        return;
    }
    const std::vector<std::string>& items = controller->GetItemList();
    const auto it = std::find(items.begin(), items.end(), text);
    // The matching item becomes a value from 0 to 1, so the third of five items gives 2 / 4 = 0.5.
    // A list with one item is left out, as the divisor would be 0, and text that matches no item
    // writes nothing.
    if (it != items.end() && items.size() > 1)
        controller->SetValueFromGui(static_cast<float>(it - items.begin()) / static_cast<float>(items.size() - 1), true);
}

// With browse true the node is just previewed; with false it becomes the selection. Both fill the
// columns through ShowNode and can write parameters, but the text signals belong to the committed
// case.
void IMCBBrowser::SelectNode(MCBTreeNode* node, bool browse, bool)
{
    if (node == nullptr)
        return;
    const uint64_t depth = node->GetDepth() < 0 ? 0 : static_cast<uint64_t>(node->GetDepth());
    if (node->GetDepth() >= 0)
        GetOrCreateList(depth);
    ShowNode(node, browse);
    const std::string path = node->GetPath(false);
    const std::string name = node->GetDisplayName();
    // One column more is kept for a folder with children; an empty folder is treated like a leaf.
    TrimLists(depth + (node->IsLeaf() || !node->HasChildren() ? 1 : 2));
    if (browse) {
        if (node->GetIndex()) {
            mPreSelected = node;
            if (depth < mLists.size())
                if (MCBBrowserListContainer* list = mLists[static_cast<std::size_t>(depth)])
                    if (IMCBBrowserItem* item = list->GetItem(*node->GetIndex())) {
                        // Places the browsed row at the top of its column. The row component may
                        // not exist, hence the test around this block.
                        list->GetViewport().setViewPosition(0, item->getY());
                        list->SetCurrentIndex(static_cast<int64_t>(*node->GetIndex()));
                        item->OnBrowsed();
                    }
        }
    } else if (node->GetIndex()) {
        // Needed in pre-selection mode, where ShowNode has moved mPreSelected alone.
        mSelected = node;
        if (depth < mLists.size())
            if (MCBBrowserListContainer* list = mLists[static_cast<std::size_t>(depth)])
                list->SelectIndex(static_cast<int64_t>(*node->GetIndex()), true);
        // Choosing a folder emits nothing; listeners hear of leaves.
        if (node->IsLeaf()) {
            if (node->GetParent() != nullptr) {
                EmitBrowserSignal("ParentItemNameChanged", node->GetParent()->GetDisplayName());
                EmitBrowserSignal("FirstColumnItemNameChanged", node->GetTopAncestor()->GetDisplayName());
            }
            EmitBrowserSignal("ItemNameChanged", name);
            EmitBrowserSignal("ItemPathChanged", path);
        }
    }
    if (mOptions.notifyParamChange && node->IsLeaf()) {
        const bool dummy = node->IsDummy();
        // Positions 0 and 2 receive the path and name of a committed leaf, 1 and 3 those of a
        // browsed one. A dummy leaf writes empty text, though its signals above still carry its
        // real name and path.
        WriteParam(browse ? 1 : 0, dummy ? std::string() : path);
        if (mOptions.notifyParamChange)
            WriteParam(browse ? 3 : 2, dummy ? std::string() : name);
    }
    // For a node below the first column the rows of all its ancestors are marked again. A node of
    // the first column has no ancestor column and skips this.
    if (!browse && node->GetParent() != nullptr && node->GetParent()->GetParent() != nullptr && mSelected != nullptr) {
        const std::vector<uint64_t> selectedPath = mSelected->GetIndexPath();
        for (std::size_t i = 0; i < selectedPath.size() && i < mLists.size(); ++i)
            if (mLists[i] != nullptr)
                mLists[i]->SelectIndex(static_cast<int64_t>(selectedPath[i]), false);
    }
    for (MCBBrowserListContainer* list : mLists)
        if (list != nullptr)
            list->RepaintItems();
}

// Moves to a neighbouring node and updates every affected column. The sign of step gives the
// direction and its size is ignored. False means nothing moved, which keyPressed passes on as an
// unhandled key.
bool IMCBBrowser::Navigate(int step, bool browse, bool wrap, bool descend)
{
    MCBTreeNode* current = browse ? mPreSelected : mSelected;
    if (current == nullptr)
        return false;
    MCBTreeNode* target =
        StepNode(current, 1, step > 0 ? 1 : -1, mOptions.useBrowsingRotation || wrap, descend);
    if (target == nullptr || target == current || target->GetParent() == nullptr)
        return false;
    const std::vector<uint64_t> oldPath = current->GetIndexPath();
    const std::vector<uint64_t> newPath = target->GetIndexPath();
    // Columns are refilled when the parent changes: from 1, 3 to 2, 0 they are, from 1, 3 to 1, 4
    // they are not.
    bool rebuild = oldPath.size() != newPath.size();
    for (std::size_t i = 0; !rebuild && i + 1 < newPath.size(); ++i)
        rebuild = oldPath[i] != newPath[i];
    if (rebuild) {
        MCBTreeNode* node = mRoot.get();
        std::size_t walked = 0;
        for (std::size_t i = 0; i < newPath.size() && node != nullptr; ++i, ++walked) {
            MCBTreeNode* child = node->GetChildAt(newPath[i]);
            if (child == nullptr)
                break;
            MCBBrowserListContainer* list = GetOrCreateList(i);
            list->SetItemCount(node->GetChildCount());
            ShowNode(child, false);
            list->ScrollToCurrent(false, false);
            list->RepaintItems();
            // If the committed selection has the same parent, its row is marked again after
            // ShowNode has moved the current row.
            if (mSelected != nullptr && child->GetParent() == mSelected->GetParent() && mSelected->GetIndex())
                list->SelectIndex(static_cast<int64_t>(*mSelected->GetIndex()), !browse);
            node = child;
        }
        TrimLists(walked);
    }
    mLastListIndex = static_cast<int64_t>(newPath.size()) - 1;
    SelectNode(target, browse, true);
    if (mLastListIndex >= 0 && static_cast<std::size_t>(mLastListIndex) < mLists.size() && !newPath.empty()
        && !oldPath.empty()) {
        const std::size_t at = static_cast<std::size_t>(mLastListIndex);
        // A smaller row number than before in the same column means upward movement, which
        // ScrollToCurrent is told about.
        const bool upwards = at < oldPath.size() && newPath[at] < oldPath[at];
        mLists[at]->ScrollToCurrent(false, upwards);
    }
    // For a folder the chain of first children is laid out too. A target at depth 0 whose first
    // child is a folder starting with a leaf fills lists 1 and 2, and three columns are kept.
    if (!target->IsLeaf() && target->HasChildren()) {
        int64_t lastDepth = target->GetDepth();
        for (MCBTreeNode* n = target->GetChildAt(0); n != nullptr; n = n->GetChildAt(0)) {
            MCBBrowserListContainer* list = GetOrCreateList(static_cast<uint64_t>(n->GetDepth()));
            list->SetItemCount(n->GetParent()->GetChildCount());
            if (mSelected != nullptr && n->GetParent() == mSelected->GetParent() && mSelected->GetIndex())
                list->SelectIndex(static_cast<int64_t>(*mSelected->GetIndex()), !browse);
            lastDepth = n->GetDepth();
            if (n->IsLeaf() || !n->HasChildren())
                break;
        }
        TrimLists(static_cast<uint64_t>(lastDepth + 1));
    } else {
        TrimLists(static_cast<uint64_t>(mLastListIndex + 1));
    }
    return true;
}

// Moves one column to the left. A node in the first column is refused because its parent is the
// root, which has no row.
bool IMCBBrowser::GoToParent(bool browse)
{
    MCBTreeNode* node = browse ? mPreSelected : mSelected;
    if (node == nullptr || node->GetParent() == nullptr || node->GetParent()->GetParent() == nullptr
        || mLastListIndex <= 0 || !node->GetIndex())
        return false;
    const std::size_t last = static_cast<std::size_t>(mLastListIndex);
    if (last >= mLists.size() || mLists[last] == nullptr || mLists[last - 1] == nullptr)
        return false;
    // The row being left is drawn in its normal state again, if its component exists.
    if (IMCBBrowserItem* item = mLists[last]->GetItem(*node->GetIndex()))
        item->SetState(*mLists[last]->GetItemTemplate(), IMCBBrowserItem::kNormal);
    // Keyboard focus is refused by the old column before the parent's column claims it. The grab
    // further down is skipped off screen, since JUCE expects a focused component to be showing.
    mLists[last]->setWantsKeyboardFocus(false);
    SelectNode(node->GetParent(), browse, false);
    mLastListIndex = node->GetParent()->GetDepth();
    if (mLastListIndex >= 0 && static_cast<std::size_t>(mLastListIndex) < mLists.size()) {
        MCBBrowserListContainer* list = mLists[static_cast<std::size_t>(mLastListIndex)];
        list->setWantsKeyboardFocus(true);
        if (!list->hasKeyboardFocus(false) && list->isShowing())
            list->grabKeyboardFocus();
    }
    return true;
}

bool IMCBBrowser::GoToFirstChild(bool browse)
{
    MCBTreeNode* node = browse ? mPreSelected : mSelected;
    if (node == nullptr || node->IsLeaf() || node->GetDepth() < 0)
        return false;
    const uint64_t depth = static_cast<uint64_t>(node->GetDepth());
    if (depth + 1 > mLists.size() || depth >= mLists.size())
        return false;
    if (static_cast<uint64_t>(mLastListIndex + 1) > mLists.size() && mListTemplate == nullptr)
        return false;
    mLists[static_cast<std::size_t>(depth)]->setWantsKeyboardFocus(false);
    MCBTreeNode* child = node->GetChildAt(0);
    if (child == nullptr)
        return false;
    // The child is browsed or committed first; SelectNode creates its column when needed, so the
    // list fetched below exists already.
    SelectNode(child, browse, false);
    mLastListIndex = child->GetDepth();
    MCBBrowserListContainer* list = GetOrCreateList(static_cast<uint64_t>(mLastListIndex));
    list->setWantsKeyboardFocus(true);
    if (!list->hasKeyboardFocus(false) && list->isShowing())
        list->grabKeyboardFocus();
    list->ScrollToCurrent(true, false);
    return true;
}

// Commits the current leaf; folders are ignored. With pre-selection the browsed leaf becomes the
// selection. Without it the selected leaf goes through SelectNode again, which repeats its signals
// and parameter writes.
void IMCBBrowser::ConfirmSelection()
{
    if (mOptions.preSelection) {
        if (mPreSelected != nullptr && mPreSelected->IsLeaf()) {
            mSelected = mPreSelected;
            SelectNode(mSelected, false, false);
        }
    } else if (mSelected != nullptr && mSelected->IsLeaf()) {
        SelectNode(mSelected, false, false);
    }
}

// The selection is committed before closing. With pre-selection a double click on a folder leaves
// the browser open; without it, the option alone decides. The caller can forbid closing through
// closeAllowed.
void IMCBBrowser::OnItemDoubleClicked(bool closeAllowed)
{
    ConfirmSelection();
    if (closeAllowed && mOptions.closeOnDoubleClick
        && ((mPreSelected != nullptr && mPreSelected->IsLeaf()) || !mOptions.preSelection))
        CloseComponent();
}

// On a folder this enters the next column, on a leaf it commits. With nothing browsed
// GoToFirstChild returns false and nothing happens.
void IMCBBrowser::Validate()
{
    if (mPreSelected == nullptr || !mPreSelected->IsLeaf())
        GoToFirstChild(true);
    else
        ConfirmSelection();
}

void IMCBBrowser::OnItemClicked(uint64_t listIndex, int64_t itemIndex)
{
    if (Current() == nullptr)
        return;
    if (listIndex >= mLists.size() || itemIndex < 0 || mRoot == nullptr)
        return;
    const std::vector<uint64_t> path = Current() != nullptr ? Current()->GetIndexPath() : std::vector<uint64_t>{};
    MCBTreeNode* node = mRoot.get();
    // Finds the parent of the clicked column along the current path: for column 2 and path 1, 4
    // that is child 4 of child 1. Columns beyond the path use row 0, matching the first children
    // that Navigate lays out.
    for (uint64_t i = 0; i < listIndex && node != nullptr; ++i) {
        if (node->IsLeaf())
            return;
        node = node->GetChildAt(i < path.size() ? path[static_cast<std::size_t>(i)] : 0);
    }
    if (node == nullptr || node->IsLeaf())
        return;
    // The row may have gone since the click was posted.
    MCBTreeNode* clicked = node->GetChildAt(static_cast<uint64_t>(itemIndex));
    if (clicked == nullptr)
        return;
    // A leaf that closes or selects on click is committed immediately, even in pre-selection mode.
    // Otherwise the click just browses there.
    const bool leafSelect = (mOptions.closeOnClick || mOptions.selectOnClick) && clicked->IsLeaf();
    SelectNode(clicked, !leafSelect && mOptions.preSelection, false);
    if (mOptions.selectOnClick)
        ConfirmSelection();
    if (mOptions.closeOnClick && Current() != nullptr && Current()->IsLeaf())
        CloseComponent();
}

void IMCBBrowser::SelectRandom()
{
    if (Current() == nullptr || mRoot == nullptr)
        return;
    std::vector<MCBTreeNode*> candidates;
    if (!mOptions.randomRestrictionFile.empty())
        candidates = GetRandomCandidates(DataFilePath(mDataFolder.empty() && mShared != nullptr ? mShared->mResourcesFolder
                                                                                                 : mDataFolder,
                                                      mOptions.randomRestrictionFile),
                                         *mRoot, mSelected);
    // Without a restriction file, or when it yields no candidate, the whole tree takes part.
    if (candidates.empty())
        candidates = {mRoot.get()};
    const std::vector<MCBTreeNode*> leaves = CollectLeaves(candidates);
    if (leaves.empty())
        return;
    // The empty case returned above, so the remainder is never taken by zero.
    MCBTreeNode* pick = leaves[static_cast<std::size_t>(std::rand()) % leaves.size()];
    // ShowNode moves the browsed or the selected node depending on the mode, and ConfirmSelection
    // then reads the same one, so the pick is committed in both.
    ShowNode(pick, false);
    ConfirmSelection();
}

void IMCBBrowser::RequestRemoveNode(MCBTreeNode* node)
{
    if (node == nullptr)
        return;
    if (mMessagePopup == nullptr) {
        CLog::Log("gui", kLogWarning, "Browser ", GetName(), " has no MessagePopup to confirm a removal");
        return;
    }
    mMessagePopup->Reset(IMessagePopup::Delete);
    mMessagePopup->SetPopupMessage("Are you sure you want to remove this file ?");
    const std::vector<uint64_t> path = node->GetIndexPath();
    // SafePointer turns null when the browser is destroyed, so an answer that arrives later does
    // nothing.
    juce::Component::SafePointer<IMCBBrowser> safe(this);
    // The node is found again by its place when the answer comes: the tree
    // may have been rebuilt in between.
    mMessagePopup->SetPopupButton(1, "Ok", [safe, path] {
        IMCBBrowser* browser = safe.getComponent();
        if (browser == nullptr || browser->mRoot == nullptr)
            return true;
        MCBTreeNode* n = browser->mRoot.get();
        for (uint64_t p : path)
            if (n != nullptr)
                n = n->GetChildAt(p);
        // A vanished node, or an empty path that leads to the root, counts as done and removes
        // nothing.
        return n == nullptr || n == browser->mRoot.get() ? true : browser->RemoveNode(n);
    });
    mMessagePopup->SetPopupButton(2, "Cancel", [] { return true; });
    mMessagePopup->Show();
}

// This version deletes nothing and answers false, so RemoveNode stops before changing the tree.
bool IMCBBrowser::DeleteNodeData(MCBTreeNode*)
{
    return false;
}

bool IMCBBrowser::RemoveNode(MCBTreeNode* node)
{
    if (node == nullptr)
        return false;
    // A selection inside the removed branch would dangle once the branch is cleared, so it is
    // dropped first.
    if (IsAncestorOf(node, mSelected))
        mSelected = nullptr;
    if (IsAncestorOf(node, mPreSelected))
        mPreSelected = nullptr;
    if (!DeleteNodeData(node))
        return false;
    // The selection leaves the node while it is still in the tree and has neighbours. With several
    // rows in its column it goes to the next, wrapping at the end; otherwise one step back. If it
    // could not move, it is cleared.
    if (node == mSelected) {
        const uint64_t depth = node->GetDepth() < 0 ? 0 : static_cast<uint64_t>(node->GetDepth());
        const bool several = depth < mLists.size() && mLists[static_cast<std::size_t>(depth)] != nullptr
                             && mLists[static_cast<std::size_t>(depth)]->GetItemCount() > 1;
        if (several)
            Navigate(+1, false, true, false);
        else
            Navigate(-1, false, false, false);
        if (node == mSelected)
            mSelected = nullptr;
    }
    if (node == mPreSelected)
        mPreSelected = nullptr;
    const std::vector<uint64_t> path = node->GetIndexPath();
    MCBTreeNode* found = mRoot.get();
    for (uint64_t p : path)
        if (found != nullptr)
            found = found->GetChildAt(p);
    if (found != nullptr && found != mRoot.get() && found->GetParent() != nullptr && found->GetIndex()) {
        found->Clear();
        found->GetParent()->RemoveChildAt(*found->GetIndex());
    }
    // Browsing restarts from what is now selected, and the columns are refilled because the rows
    // after the removed one have moved up.
    mPreSelected = mSelected;
    RebuildListsFromSelection();
    return true;
}

// ------------------------------------------------------------------ events, slots, signals

void IMCBBrowser::EmitBrowserSignal(const std::string& name, const std::string& text)
{
    const std::vector<std::string>& names = ItemSignalNames();
    if (std::find(names.begin(), names.end(), name) == names.end()) {
        CLog::Log("gui", kLogError, "Signal not found for browser ", GetName(), " : ", name);
        return;
    }
    // A text signal exists only after RegisterSignalImpl made it, so the lookup may find none. The
    // dispatcher is told in either case.
    if (const auto it = mTextSignals.find(name); it != mTextSignals.end())
        (*it->second)(text);
    if (mDispatcher != nullptr)
        mDispatcher->OnBrowserSignal(this, name, text);
}

// Sends any name without checking it against the list, unlike EmitBrowserSignal.
void IMCBBrowser::EmitTextSignal(const std::string& name, const std::string& text)
{
    if (const auto it = mTextSignals.find(name); it != mTextSignals.end())
        (*it->second)(text);
    if (mDispatcher != nullptr)
        mDispatcher->OnBrowserSignal(this, name, text);
}

// Reaches the connected slots but not the dispatcher.
void IMCBBrowser::EmitConnectedSignal(const std::string& name, const std::string& text)
{
    if (const auto it = mTextSignals.find(name); it != mTextSignals.end())
        (*it->second)(text);
}

// Visibility comes before the refresh, because RebuildListsFromSelection returns early for a
// browser that is not showing.
void IMCBBrowser::OpenComponent()
{
    setVisible(true);
    RefreshData();
    mOpen = true;
    if (!hasKeyboardFocus(true) && isShowing()) {
        setWantsKeyboardFocus(true);
        grabKeyboardFocus();
    }
}

// With a dispatcher the browser asks to be closed and stays visible until that side hides it;
// without one it hides itself.
void IMCBBrowser::CloseComponent()
{
    mOpen = false;
    setWantsKeyboardFocus(false);
    if (mDispatcher != nullptr)
        mDispatcher->OnBrowserCloseRequest(this);
    else
        setVisible(false);
}

void IMCBBrowser::mouseEnter(const juce::MouseEvent&)
{
    // The argument true counts focus held by a child, so moving the mouse in does not take focus
    // from a focused column.
    if (!hasKeyboardFocus(true) && isShowing())
        grabKeyboardFocus();
}

// Returning false lets JUCE offer the key to the parent component. That happens for unknown keys,
// for escape when it may not close, and for arrows that find nowhere to go.
bool IMCBBrowser::keyPressed(const juce::KeyPress& key)
{
    if (!mKeyboard)
        return false;
    const bool browse = mOptions.preSelection;
    if (key == juce::KeyPress::returnKey) {
        ConfirmSelection();
        if (mOptions.closeOnReturn)
            CloseComponent();
        return true;
    }
    if (key == juce::KeyPress::escapeKey) {
        if (!mOptions.closeOnEscape)
            return false;
        CloseComponent();
        return true;
    }
    if (key == juce::KeyPress::leftKey)
        return GoToParent(browse);
    if (key == juce::KeyPress::rightKey)
        return GoToFirstChild(browse);
    if (key == juce::KeyPress::upKey)
        return Navigate(-1, browse, false, false);
    if (key == juce::KeyPress::downKey)
        return Navigate(+1, browse, false, false);
    return false;
}

void IMCBBrowser::onSmartComponentClicked(SmartComponent*, const juce::MouseEvent&)
{
    if (isShowing())
        grabKeyboardFocus();
    if (mDispatcher != nullptr)
        mDispatcher->OnBrowserClicked(this);
}

// Reacts to the parameter at position 4 alone. A value above 0.5 turns the legacy mode on, and the
// tree is rebuilt because RebuildDataTree passes that flag to the preparation.
void IMCBBrowser::UpdateViewFromModel(int paramId)
{
    const int legacy = GetOrderedId(4);
    if (legacy == -1 || paramId != legacy || mRoot == nullptr)
        return;
    DeclarativeUI::IParameterController* controller = GetParameterController(legacy);
    mLegacy = controller != nullptr && controller->GetValue() > 0.5f;
    RefreshData();
}

// Browses just when the browser is showing in pre-selection mode and clicks do not select. When it
// is hidden the step commits at once, since nobody could confirm it. NavigateToPrevious follows
// the mode alone and does not descend.
void IMCBBrowser::Previous()
{
    Navigate(-1, mOptions.preSelection && isShowing() && !mOptions.selectOnClick, false, true);
}

void IMCBBrowser::Next()
{
    Navigate(+1, mOptions.preSelection && isShowing() && !mOptions.selectOnClick, false, true);
}

void IMCBBrowser::NavigateToPrevious()
{
    Navigate(-1, mOptions.preSelection, false, false);
}

void IMCBBrowser::NavigateToNext()
{
    Navigate(+1, mOptions.preSelection, false, false);
}

void IMCBBrowser::Back()
{
    if (MCBTreeNode* current = Current(); current != nullptr && current->GetParent() != nullptr)
        GoToParent(mOptions.preSelection);
}

// The templates are coloured along with the existing lists, so columns created later look the
// same. Text that is not a colour leaves the item template unchanged.
void IMCBBrowser::SetItemsBGActiveColor(const std::string& colour)
{
    if (mListTemplate != nullptr)
        mListTemplate->ApplyItemsActiveColor(colour);
    if (mItemTemplate != nullptr)
        if (const std::optional<juce::Colour> c = AColour::StringToColour(colour))
            mItemTemplate->SetActiveBackground(c->getARGB());
    for (MCBBrowserListContainer* list : mLists)
        if (list != nullptr) {
            list->ApplyItemsActiveColor(colour);
            list->repaint();
        }
}

bool IMCBBrowser::RegisterSignalImpl(const std::string& name)
{
    const std::vector<std::string>& names = ItemSignalNames();
    if (std::find(names.begin(), names.end(), name) == names.end())
        return SmartComponent::RegisterSignalImpl(name);
    // The signal is made on first registration and reused afterwards, so earlier connections
    // survive a second one. The map owns it and RegisterSignal gets a plain pointer.
    auto& signal = mTextSignals[name];
    if (signal == nullptr)
        signal = std::make_unique<boost::signals2::signal<void(const std::string&)>>();
    RegisterSignal(name, signal.get());
    return true;
}

bool IMCBBrowser::RegisterSlotImpl(const std::string& name)
{
    auto none = [&](void (IMCBBrowser::*operation)()) {
        // The slot copies this and the member pointer, so it stays valid after the local helper is
        // gone.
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
        // The choice depends on actual visibility, not on mOpen.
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
