/*
 * Builds the toolbar's two-level preset tree from the preset browser controller and turns a picked
 * entry into the current preset. CreateDataTree copies the controller's presets and results into
 * mPresets and mFilterResults, and the entries point into those vectors, so a vector may change
 * only once its entries are gone or about to be replaced. GetInitialNode chooses where the
 * selection starts, and SelectNode brings the controller's filters in line with the category of a
 * pick. Both record that category in mLastCategory, by which SelectNode tells whether the next
 * pick changes category.
 */
#include "jucekorvanelib/MultiColumnBrowser/MCBToolbarBrowser.h"

#include <algorithm>
#include <stdexcept>

#include "jucekorvanelib/MultiColumnBrowser/MCBBrowserListContainer.h"
#include "jucekorvanelib/Preset/IPresetManager.h"
#include "jucekorvanelib/Preset/PresetBrowserController.h"
#include "jucekorvanelib/Preset/PresetTaxonomy.h"
#include "jucekorvanelib/Preset/ProductTable.h"
#include "jucekorvanelib/Utils/XMLUtils.h"

namespace Korvane::JuceKorvaneLib {

using DeclarativeUI::ParamList;
using DeclarativeUI::SShared;

namespace {

// Takes the place of instrument id 0 in mInstrumentId; TypeTable keeps it out of the effect check.
constexpr int32_t kAnyInstrument = 111;

// Null for a category node as well as for a null node, which is how SelectNode tells presets from
// categories.
const MCBPresetTreeNode* AsPreset(const MCBTreeNode* node)
{
    return dynamic_cast<const MCBPresetTreeNode*>(node);
}

bool Contains(const std::vector<std::string>& list, const std::string& text)
{
    return std::find(list.begin(), list.end(), text) != list.end();
}

}  // namespace

MCBToolbarBrowser* MCBToolbarBrowser::Create(const XmlNode* node, const std::string& name, SShared& shared)
{
    return new MCBToolbarBrowser(node, name, shared, ReadParamList(node, name, shared), shared.mPresetManager);
}

MCBToolbarBrowser::MCBToolbarBrowser(const XmlNode* node, const std::string& name, SShared& shared,
                                     const ParamList& params, IPresetManager* presetManager)
    : IMCBBrowser(node, name, shared, params), mPresetManager(presetManager)
{
    if (const XmlAttribute* a = FindAttribute("show-subtypes-for-types", node, shared.GetStyle(node))) {
        const std::string text =
            shared.ResolveText(std::string(a->value(), a->value_size()), shared.mStringConstants);
        // Empty names between two ";" stay; a final ";" adds nothing.
        std::size_t start = 0;
        // Without a further ";" find gives npos, which min turns into the text's size; start then
        // passes the end and the loop stops.
        while (start < text.size()) {
            const std::size_t end = std::min(text.find(';', start), text.size());
            mShowSubtypesForTypes.push_back(text.substr(start, end - start));
            start = end + 1;
        }
    }
}

MCBToolbarBrowser::~MCBToolbarBrowser()
{
    // The entries point into mPresets: the tree goes first.
    SetSelectedNodes(nullptr, nullptr);
    SetRoot(nullptr);
}

// Looks the controller up on every call, so no stale pointer is kept. Callers get a valid
// reference or an exception, and need no null check of their own.
PresetBrowserController& MCBToolbarBrowser::Controller() const
{
    PresetBrowserController* controller =
        mPresetManager != nullptr ? mPresetManager->FindPresetBrowserController() : nullptr;
    if (controller == nullptr)
        throw std::runtime_error("The preset Browser Controller hasn't been created yet");
    return *controller;
}

const TaxonomyMap& MCBToolbarBrowser::TypeTable() const
{
    // Effects have a taxonomy of their own.
    return mInstrumentId >= 0 && mInstrumentId != kAnyInstrument && IsEffectProduct(static_cast<uint32_t>(mInstrumentId))
               ? GetEffectTypeTable()
               : GetInstrumentTypeTable();
}

// Modes 1 and 2 count as filtering even when IsFiltered says no. The answer can change after a
// call that resets the controller, so SelectNode asks again after its reset.
bool MCBToolbarBrowser::IsFiltering() const
{
    const PresetBrowserController& c = Controller();
    return c.IsFiltered() || c.GetBrowserMode() == 1 || c.GetBrowserMode() == 2;
}

void MCBToolbarBrowser::DetermineInstrument()
{
    int32_t id = 0;
    if (mPresetManager != nullptr) {
        const PresetData& current = mPresetManager->GetCurrentPreset();
        id = current.mId.mInstrumentId;
        // A multi lists the presets of the part being edited.
        const int32_t part = Controller().GetSelectedPart();
        // Parts count from 1, so part 2 reads mChildren[1]. Part 0, or one past the children,
        // keeps the id of the multi itself.
        if ((id == 1 || id == 50 || id == 60) && part >= 1 && static_cast<std::size_t>(part) <= current.mChildren.size())
            id = current.mChildren[static_cast<std::size_t>(part - 1)].mInstrumentId;
    }
    // The mode follows the id found above, the part's where one was taken. Id 0 becomes
    // kAnyInstrument and gets mode 2.
    mInstrumentId = id == 0 ? kAnyInstrument : id;
    mPresetMode = id == 26 || id == 105 ? 1 : 2;
}

// Each entry stores the address of its element in presets, so the vector must outlive the entries
// and must not reallocate meanwhile. Callers pass the members mPresets and mFilterResults, not
// temporaries.
MCBTreeNode* MCBToolbarBrowser::AddPresetEntries(MCBTreeNode& category, const std::vector<PresetDataId>& presets)
{
    for (const PresetDataId& preset : presets) {
        auto entry = std::make_unique<MCBPresetTreeNode>(preset);
        entry->SetDepth(1);
        category.AddChild(std::move(entry));
    }
    return &category;
}

void MCBToolbarBrowser::CreateDataTree()
{
    PresetBrowserController& c = Controller();
    // The selection and the old entries go before mPresets and mFilterResults are overwritten
    // below, since they refer to the old elements.
    SetSelectedNodes(nullptr, nullptr);
    if (GetRoot() != nullptr)
        GetRoot()->Clear();
    auto root = std::make_unique<MCBTreeNode>("", false);
    // With the root at -1, AddChild puts categories at depth 0 and presets at 1. GetInitialNode
    // relies on depth 0 to recognise a category.
    root->SetDepth(-1);
    // Sets mPresetMode and mInstrumentId, which the queries below pass on, so it has to run first.
    DetermineInstrument();
    mPresets = c.GetPresets(mPresetMode, mInstrumentId);
    mFilterResults = c.GetResultList();

    AddPresetEntries(*root->AddChild(mFixedCategoryNames[0]), mPresets);
    // While filtering, "Filter" sits at position 1, where GetInitialNode looks for it. Otherwise
    // that position belongs to the first type category, if there is one.
    if (IsFiltering())
        AddPresetEntries(*root->AddChild(mFixedCategoryNames[1]), mFilterResults);

    std::vector<std::string> types = c.GetAvailableTypes(mPresetMode, "", 2, mInstrumentId);
    const TaxonomyMap& table = TypeTable();
    std::vector<std::string> names;
    // Configured types give way to their subtypes, which lead the list. With types A, B, C, where
    // B is configured and has subtypes x and y, names becomes x, y, A, C.
    for (const std::string& configured : mShowSubtypesForTypes) {
        const auto present = std::find(types.begin(), types.end(), configured);
        if (present == types.end())
            continue;
        types.erase(present);
        if (const auto row = table.find(configured); row != table.end())
            names.insert(names.end(), row->second.begin(), row->second.end());
    }
    names.insert(names.end(), types.begin(), types.end());

    std::vector<std::pair<std::string, std::unique_ptr<MCBTreeNode>>> categories;
    // A name that turns up twice yields one category, at its first place. A vector is used instead
    // of a map to keep that order.
    for (const std::string& name : names)
        if (std::none_of(categories.begin(), categories.end(), [&name](const auto& c) { return c.first == name; }))
            categories.emplace_back(name, std::make_unique<MCBTreeNode>(name, false));
    const auto find = [&categories](const std::string& name) -> MCBTreeNode* {
        for (auto& [n, node] : categories)
            if (n == name)
                return node.get();
        return nullptr;
    };
    for (const PresetDataId& preset : mPresets) {
        // The type is tried before the subtype, so a preset lands in at most one of these
        // categories. One that matches neither still appears under "All".
        MCBTreeNode* category = find(preset.mType);
        if (category == nullptr)
            category = find(preset.mSubtype);
        if (category == nullptr)
            continue;
        auto entry = std::make_unique<MCBPresetTreeNode>(preset);
        entry->SetDepth(1);
        category->AddChild(std::move(entry));
    }
    // Categories that received no preset are destroyed with the vector and never reach the first
    // column.
    for (auto& [name, node] : categories)
        if (node->HasChildren())
            root->AddChild(std::move(node));
    SetRoot(std::move(root));
}

MCBTreeNode* MCBToolbarBrowser::GetInitialNode()
{
    PresetBrowserController& c = Controller();
    MCBTreeNode* root = GetRoot();
    if (root == nullptr)
        return nullptr;
    const bool filtering = IsFiltering();
    const std::vector<std::string> types = c.GetTypeSelection();
    const bool oneType = types.size() == 1;
    const bool filterOrSearch = c.HasFilterOrSearch();
    const PresetDataId current = mPresetManager != nullptr ? mPresetManager->GetCurrentPreset().mId : PresetDataId{};
    MCBTreeNode* category = nullptr;
    int kind = 0;
    // Kind 1 is a single selected type without filter or search, 2 is no filtering and not exactly
    // one type, 3 is filtering. What remains for 4 is one type with a filter or search while
    // IsFiltering is false; there the current preset's own type or subtype picks the category.
    if (oneType && !filterOrSearch) {
        kind = 1;
        category = root->GetChildByName(types.front());
    } else if (!filtering && !oneType) {
        kind = 2;
        category = root->GetChildAt(0);
    } else if (filtering) {
        kind = 3;
        category = root->GetChildCount() >= 2 ? root->GetChildAt(1) : nullptr;
    } else {
        kind = 4;
        category = root->FindFirstIf([&current](const MCBTreeNode& n) {
            return n.GetDepth() == 0 && (n.GetName() == current.mType || n.GetName() == current.mSubtype);
        });
    }
    if (category != nullptr)
        if (MCBTreeNode* entry = category->GetChildByName(current.mName)) {
            // Remembering the category here keeps the next pick from the same category from
            // counting as a change in SelectNode.
            mLastCategory = std::string(category->GetName());
            if (mDispatcher != nullptr)
                mDispatcher->OnBrowserClicked(this);
            return entry;
        }
    // The current preset is not in the category, so the category itself is selected. mLastCategory
    // stays as it was.
    if (kind != 2 && category != nullptr) {
        IMCBBrowser::SelectNode(category, false, false);
        return category;
    }
    if (kind != 2)
        return nullptr;
    // For kind 2 any preset will do: the first leaf of the tree, or null when there are no
    // presets.
    MCBTreeNode* leaf = root->FirstLeaf();
    if (leaf != nullptr && leaf->GetParent() != nullptr)
        mLastCategory = std::string(leaf->GetParent()->GetName());
    return leaf;
}

void MCBToolbarBrowser::SelectNode(MCBTreeNode* node, bool browse, bool byNavigation)
{
    if (node == nullptr)
        return;
    // Categories and mere browsing stop after the base class's selection; only a real pick of a
    // preset goes on to change the controller.
    IMCBBrowser::SelectNode(node, browse, byNavigation);
    const MCBPresetTreeNode* entry = AsPreset(node);
    if (entry == nullptr || browse || entry->GetPreset() == nullptr)
        return;
    PresetBrowserController& c = Controller();
    // The identity, path and category name are copied up front. The steps below can refill
    // mFilterResults and destroy "Filter" entries, so neither entry nor node is used after this.
    const PresetDataId picked = *entry->GetPreset();
    const std::string path = c.GetPresetFilePath(picked, true).string();
    const std::string category = node->GetParent() != nullptr ? std::string(node->GetParent()->GetName()) : "";

    const std::vector<PresetDataId>& results = c.GetResultList();
    // Results are compared by file path. A pick that is already among the results leaves the
    // filters alone and only clears mLastCategory.
    const bool inResults = c.GetBrowserMode() != 0
                           && std::any_of(results.begin(), results.end(), [&c, &path](const PresetDataId& r) {
                                  return c.GetPresetFilePath(r, true).string() == path;
                              });
    if (inResults) {
        mLastCategory.clear();
    } else {
        // A pick from "Filter" never counts as a change, so it does not reset the filtering that
        // produced it.
        const bool changed = category != mLastCategory && category != mFixedCategoryNames[1];
        if (changed && (category == mFixedCategoryNames[0] || c.GetBrowserMode() == 1 || c.GetBrowserMode() == 2
                        || c.HasFilterOrSearch())) {
            (void)c.ResetBrowsingState(true);
            c.ClearFilters(1);
            c.SelectResultByPath(path);
        }
        bool filtering = IsFiltering();
        bool refill = false;
        bool setFilters = false;
        if (category == mFixedCategoryNames[0]) {
            const MCBTreeNode* pre = GetPreSelectedNode();
            const std::vector<uint64_t> prePath = pre != nullptr ? pre->GetIndexPath() : std::vector<uint64_t>{};
            // Asks whether the pre-selected node lay beyond the fixed categories. Without
            // filtering only "All" at 0 is fixed, so a front index of 1 triggers the refill; with
            // "Filter" at 1 it takes 2 or more.
            refill = !prePath.empty() && prePath.front() > (filtering ? 1u : 0u);
            setFilters = refill && !filtering;
        } else {
            refill = true;
            // The controller already selects exactly this type. Treating that as filtering keeps
            // setFilters false, so the same selection is not applied again.
            if (!c.HasFilterOrSearch() && c.GetTypeSelection() == std::vector<std::string>{category})
                filtering = true;
            setFilters = !filtering;
        }
        if (setFilters) {
            std::string wanted;
            if (!mShowSubtypesForTypes.empty()) {
                const std::vector<std::string> types = c.GetAvailableTypes(mPresetMode, "", 2, mInstrumentId);
                const TaxonomyMap& table = TypeTable();
                // Finds out whether the category is a subtype, with the same test as in
                // CreateDataTree: the configured type must be available and its table row must
                // hold the name. If so the subtype selection is set, otherwise the type selection;
                // "All" sets neither.
                for (const std::string& configured : mShowSubtypesForTypes) {
                    if (!Contains(types, configured))
                        continue;
                    const auto row = table.find(configured);
                    if (row != table.end() && Contains(row->second, category)) {
                        wanted = category;
                        break;
                    }
                }
            }
            if (!wanted.empty())
                c.SetSubtypeSelection({wanted});
            else if (category != mFixedCategoryNames[0])
                c.SetTypeSelection({category});
            c.RefreshActiveFilters();
            c.UpdatePresetList(true, true);
        } else if (IPresetBrowserAttachedView* view = c.GetAttachedView();
                   view != nullptr && view->WantsBrowserNotification()) {
            c.NotifyAttachedView(true);
        }
        MCBTreeNode* root = GetRoot();
        if (changed && root != nullptr && root->GetChildCount() >= 2) {
            MCBTreeNode* filter = root->GetChildAt(1);
            // The name is checked because position 1 holds a type category when the tree was built
            // without filtering.
            if (filter != nullptr && filter->GetDisplayName() == mFixedCategoryNames[1]) {
                filter->Clear();
                if (c.GetBrowserMode() != 0 || refill) {
                    mFilterResults = c.GetResultList();
                    AddPresetEntries(*filter, mFilterResults);
                } else {
                    // Nothing may keep pointing into the category that goes.
                    MCBTreeNode* selected = GetSelectedNode();
                    MCBTreeNode* preSelected = GetPreSelectedNode();
                    SetSelectedNodes(selected != nullptr && selected->GetParent() == filter ? nullptr : selected,
                                     preSelected != nullptr && preSelected->GetParent() == filter ? nullptr
                                                                                                   : preSelected);
                    root->RemoveChildAt(1);
                    // Removing "Filter" moves the later categories up by one, so the lists are
                    // rebuilt to match.
                    RebuildListsFromSelection();
                }
            }
        }
        mLastCategory = category;
    }
    // Without a file path there is nothing to make current, so the current preset is cleared. A
    // preset with a path but instrument id 0 leaves it unchanged.
    if (path.empty())
        c.ClearCurrentPreset();
    else if (picked.mInstrumentId != 0)
        c.SetCurrentPreset(picked, path, -1, -1);
    // The preset toolbar shows the pick and loads it after its delay.
    c.ShowCurrentPresetInToolbar();
    // The index path is read only now, since positions may have moved: after "Filter" goes, a
    // category at 3 is at 2. Element i selects the row in list i, as far as both reach.
    if (const MCBTreeNode* pre = GetPreSelectedNode()) {
        const std::vector<uint64_t> prePath = pre->GetIndexPath();
        for (std::size_t i = 0; i < prePath.size() && i < GetLists().size(); ++i)
            GetLists()[i]->SelectIndex(static_cast<int64_t>(prePath[i]), false);
    }
}

}  // namespace Korvane::JuceKorvaneLib
