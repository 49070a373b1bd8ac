// The browse tree of controller keyboards: the encoder turns through the
// categories the browser shows, presses into them and arrives at the result
// list, which it then steps through. Choosing an item applies it as a
// filter, so the browser window shows the same selection.
#include <algorithm>
#include <string>

#include "basictools/Log.h"
#include "jucekorvanelib/PresetBrowser/DatabaseBrowserController.h"
#include "jucekorvanelib/Preset/PresetBrowserController.h"
#include "jucekorvanelib/UserPresets/PlaylistAccess.h"

namespace Korvane::JuceKorvaneLib {

namespace {

constexpr const char* kControllersLog = "controllers";
// Press compares the current node's name with this text to tell the root from every other node, so
// the text must stay the one BuildBrowseTree gives the root.
constexpr const char* kRootName = "Root";

// The hardware category buttons 1 to 8 choose one type.
constexpr const char* kHardwareTypes[] = {"Rezir", "Electric Rezir", "Organ", "Pad",
                                          "Bass",  "Lead",           "Sequence", "Keys"};

}  // namespace

// ---- Visitable ----

Visitable* Visitable::Add(std::string childName, int32_t childKind, SmartFilledController* childController,
                          IBrowseButton* childWidget)
{
    // A child that gets a controller takes its items from it; one without lists its own children.
    // Nodes are held by unique_ptr, so the returned pointer stays valid when the vector of
    // children grows, and ends only when the child is erased.
    auto child = std::make_unique<Visitable>();
    child->name = std::move(childName);
    child->kind = childKind;
    child->controller = childController;
    child->itemsFromController = childController != nullptr;
    child->widget = childWidget;
    child->parent = this;
    children.push_back(std::move(child));
    return children.back().get();
}

// A fed node counts just the items its controller shows at present, while its selection is an
// index from GetNextShownIndex into the controller's items. The count therefore tells how many
// items can be reached and is no upper bound for such a selection.
int32_t Visitable::CountItems() const
{
    if (IsFed())
        return static_cast<int32_t>(controller->GetShownIndices().size());
    return static_cast<int32_t>(children.size());
}

std::string Visitable::ItemText(int32_t index) const
{
    if (IsFed())
        return controller->GetItemName(index);
    // Without a selection the index is -1, which gives the empty text here; GetDisplay and Enter
    // pass the selection on unchecked and rely on this.
    if (index < 0 || index >= static_cast<int32_t>(children.size()))
        return {};
    return children[static_cast<size_t>(index)]->name;
}

// ---- building ----

namespace {

// A disabled category (this instrument's instruments filter) is not in the
// tree. Whether its panel is open in the browser window does not matter:
// the keyboard browses the categories with the window closed.
bool Shown(const SmartFilledController& controller)
{
    return controller.isEnabled;
}

}  // namespace

// Rebuilds the whole tree from the enabled categories, the tags and the playlists. The order of
// the Add calls is the order in which the encoder meets the categories.
void DatabaseBrowserController::BuildBrowseTree()
{
    // The position points into the nodes destroyed below, so it is dropped first; the next turn or
    // GoBack then starts afresh.
    mBrowseCurrent = nullptr;
    mBrowseRoot.name = kRootName;
    mBrowseRoot.kind = SearchFilters::kPresets;
    // Favourites are kept as a node and refilled.
    std::unique_ptr<Visitable> favorites;
    // Moving the node out leaves a null entry behind in the vector, which is why the clear follows
    // before anything else reads the children.
    for (auto& child : mBrowseRoot.children)
        if (child->kind == SearchFilters::kFavorites && child->name == "My Favorites")
            favorites = std::move(child);
    mBrowseRoot.children.clear();
    mBrowseRoot.children.reserve(4);
    mBrowseRoot.selection = -1;

    if (Shown(mVariations)) {
        Visitable* node = mBrowseRoot.Add("Instruments", SearchFilters::kInstruments, &mVariations,
                                          mBrowseButtons.instruments);
        // A fed node has one unnamed child that serves for all of its items. Enter renames it to
        // the chosen item, and that name becomes the title shown over the results.
        node->Add({}, SearchFilters::kPresets, nullptr, nullptr);
    }
    if (Shown(mTypes)) {
        Visitable* types = mBrowseRoot.Add("Types", SearchFilters::kTypes, &mTypes, mBrowseButtons.types);
        // The subtypes level is itself the single child of Types, so choosing a type leads to its
        // subtypes, and choosing a subtype leads to the results.
        Visitable* subtypes = types->Add({}, SearchFilters::kSubtypes, &mSubtypes, mBrowseButtons.types);
        subtypes->autoDescend = 2;
        subtypes->Add({}, SearchFilters::kPresets, nullptr, nullptr);
    }
    if (!favorites) {
        favorites = std::make_unique<Visitable>();
        favorites->name = "My Favorites";
        favorites->kind = SearchFilters::kFavorites;
    }
    // This node does not come from Add, so its parent link is set by hand; without it GoBack could
    // not climb out of the favourites.
    favorites->parent = &mBrowseRoot;
    favorites->children.clear();
    favorites->selection = -1;
    favorites->Add("Liked Sounds", SearchFilters::kLiked, nullptr, mBrowseButtons.liked);
    for (const PresetTag& tag : mModel.GetTags(true))
        favorites->Add(tag.displayName, SearchFilters::kTagList, nullptr, nullptr);
    mBrowseRoot.children.push_back(std::move(favorites));
    if (IPlaylistAccess* playlists = GetPlaylistController()) {
        const std::vector<std::string> names = playlists->GetPlaylistNames();
        // With no playlists the category is left out altogether. RebuildPlaylistEntries depends on
        // this when it compares the node's presence with the names.
        if (!names.empty()) {
            Visitable* node = mBrowseRoot.Add("My Playlists", SearchFilters::kPlaylists, nullptr, nullptr);
            for (const std::string& name : names)
                node->Add(name, SearchFilters::kPlaylist, nullptr, nullptr);
        }
    }
    if (Shown(mCharacteristics)) {
        Visitable* node = mBrowseRoot.Add("Characteristics", SearchFilters::kCharacteristics, &mCharacteristics,
                                          mBrowseButtons.styles);
        node->autoDescend = 2;
        node->Add({}, SearchFilters::kPresets, nullptr, nullptr);
    }
    if (Shown(mPacks)) {
        Visitable* node = mBrowseRoot.Add("Sound Banks", SearchFilters::kSoundBanks, &mPacks, mBrowseButtons.banks);
        node->Add({}, SearchFilters::kPresets, nullptr, nullptr);
    }
}

void DatabaseBrowserController::NotifyPlaylistClicked()
{
    if (mManager != nullptr)
        mManager->OnPlaylistClicked();
}

// Brings the playlist entries up to date in place where it can, so that a position elsewhere in
// the tree survives. Only when the category has to appear or disappear is the whole tree built
// again, which also drops the position.
void DatabaseBrowserController::RebuildPlaylistEntries()
{
    IPlaylistAccess* playlists = GetPlaylistController();
    const std::vector<std::string> names =
        playlists != nullptr ? playlists->GetPlaylistNames() : std::vector<std::string>{};
    Visitable* node = nullptr;
    for (const auto& child : mBrowseRoot.children)
        if (child->kind == SearchFilters::kPlaylists)
            node = child.get();
    // True when node and names disagree: names but no node (true != false), or a node but no names
    // left (false != true). When both are missing the two sides are equal, and the next check
    // returns.
    if ((node == nullptr) != names.empty()) {
        BuildBrowseTree();
        return;
    }
    if (node == nullptr)
        return;
    // A browse position inside the old entries goes back to the node.
    for (const Visitable* at = mBrowseCurrent; at != nullptr; at = at->parent)
        if (at->parent == node)
            mBrowseCurrent = node;
    // This destroys the old entries, so the walk above must already have moved the position off
    // them.
    node->children.clear();
    node->selection = -1;
    for (const std::string& name : names)
        node->Add(name, SearchFilters::kPlaylist, nullptr, nullptr);
}

// Moves the position up to Types and nothing else: no filter is reset and no highlight redrawn, so
// a caller that needs either must do it afterwards.
void DatabaseBrowserController::LeaveSubtypesNode()
{
    if (mBrowseCurrent != nullptr && mBrowseCurrent->kind == SearchFilters::kSubtypes)
        mBrowseCurrent = mBrowseCurrent->parent;
}

// ---- the keyboard's display ----

void DatabaseBrowserController::SendLikedStateToKeyboard(bool shown)
{
    // The keyboard hooks are optional. One that is not set turns the call into nothing, so the
    // browser works the same without a keyboard attached.
    if (mKeyboardHooks.likedShown)
        mKeyboardHooks.likedShown(shown);
}

void DatabaseBrowserController::SendPartToKeyboard(int32_t part)
{
    if (mKeyboardHooks.showPart)
        mKeyboardHooks.showPart(part);
}

void DatabaseBrowserController::UpdateKeyboardPartLeds()
{
    if (mKeyboardHooks.updatePartLeds)
        mKeyboardHooks.updatePartLeds();
}

void DatabaseBrowserController::RefreshKeyboard()
{
    if (mKeyboardHooks.refresh)
        mKeyboardHooks.refresh();
}

void DatabaseBrowserController::SendPresetToKeyboard(const PresetDataId& preset)
{
    if (mKeyboardHooks.showPreset)
        mKeyboardHooks.showPreset(preset);
}

void DatabaseBrowserController::SendDisplayToKeyboard(const BrowseDisplay& display)
{
    if (mKeyboardHooks.show)
        mKeyboardHooks.show(display);
}

void DatabaseBrowserController::Announce(const std::string& text) const
{
    if (mAnnouncer)
        mAnnouncer(text);
}

BrowseDisplay DatabaseBrowserController::PlaylistDisplay() const
{
    // The song is the title and the item the value; without playlists both stay as a new display
    // has them.
    BrowseDisplay display;
    if (const IPlaylistAccess* playlists = FindPlaylists()) {
        const auto [song, item] = playlists->GetCurrentSongAndItemNames();
        display.value = item;
        display.title = song;
    }
    return display;
}

bool DatabaseBrowserController::IsPlaylistActive() const
{
    const IPlaylistAccess* playlists = FindPlaylists();
    return playlists != nullptr && playlists->IsPlaylistOpen();
}

void DatabaseBrowserController::LeavePlaylistMode()
{
    if (IPlaylistAccess* playlists = FindPlaylists())
        playlists->ClosePlaylist();
}

PresetDataId DatabaseBrowserController::SwitchToFilterMode(bool closePanels)
{
    if (IsPlaylistActive())
        LeavePlaylistMode();
    // The pending choice is dropped before StepPreset runs, so the zero step does not start from
    // an entry picked while browsing.
    mModel.SetPendingIndex(-1);
    StepPreset({0, 0.0f});
    if (mManager != nullptr)
        mManager->SetReservedParam11(1.0f);
    if (closePanels && mBrowser != nullptr) {
        mBrowser->ClosePanels();
        mBrowser->ShowExplorePage();
    }
    return GetCurrentPresetId();
}

// Cases are tried in order: an open playlist wins over the tree, then no position gives a blank
// display, then the Back entry, then a preset of the result list, and last the text of the
// selected item.
BrowseDisplay DatabaseBrowserController::GetDisplay() const
{
    BrowseDisplay display;
    if (IsPlaylistActive())
        return PlaylistDisplay();
    if (mBrowseCurrent == nullptr)
        return display;
    // The heading replaces the node's name only on the node SetCurrentFilterCategory tied it to;
    // the same tree reached by turning shows plain names.
    display.title = !mFilterHeading.empty() && mBrowseCurrent == mFilterHeadingNode ? mFilterHeading
                                                                                     : mBrowseCurrent->name;
    if (mBrowseCurrent->backSelected) {
        display.value = "Back";
        return display;
    }
    // A node without children stands for the result list. When the keyboard does not step through
    // presets in the tree, the code falls through to ItemText, which is empty for such a node.
    if (mBrowseCurrent->children.empty() && mKeyboardOptions.presetsInTree) {
        const auto& entries = mModel.GetEntries();
        const int32_t index = GetSelectedPresetIndex();
        if (index >= 0 && index < static_cast<int32_t>(entries.size())) {
            const PresetListEntry& entry = entries[static_cast<size_t>(index)];
            display.value = entry.identity.mName;
            if (entry.identity.mIsFavorite && mKeyboardHooks.likedMark)
                display.detail = mKeyboardHooks.likedMark();
            // Index and path must both match. After a new filter the same index can hold another
            // preset, so the index alone could mark the wrong one as current.
            display.isCurrent = index == mModel.GetCurrentIndex() && entry.path == mModel.GetCurrentPath();
        }
        return display;
    }
    display.value = mBrowseCurrent->ItemText(mBrowseCurrent->selection);
    return display;
}

bool DatabaseBrowserController::IsSelectedPresetLiked() const
{
    const auto& entries = mModel.GetEntries();
    const int32_t index = GetSelectedPresetIndex();
    return index >= 0 && index < static_cast<int32_t>(entries.size()) &&
           entries[static_cast<size_t>(index)].identity.mIsFavorite;
}

// ---- moving through the tree ----

void DatabaseBrowserController::PressWidget(Visitable* node)
{
    // A widget that is already on gets no second press, so callers may repeat the call for the
    // same node.
    if (node == nullptr || node->widget == nullptr || node->widget->IsOn())
        return;
    node->widget->Press();
}

// Brings tag list, playlist list, category controller and buttons in line with the current node's
// selection. It works on the current node alone, so whoever leaves a node and wants its highlight
// gone must set its selection to -1 and call this before moving the position.
void DatabaseBrowserController::RefreshHighlight()
{
    // The tag list hears of every refresh first: it highlights the tag node
    // selected here (one without a widget of its own), and drops any tag it
    // highlighted before when something else, or nothing, is selected.
    if (mHighlightTagInList) {
        // The empty tag stands for no tag and is sent as well, since that is how the list learns
        // to drop its earlier highlight.
        std::string tag;
        if (mBrowseCurrent != nullptr && !mBrowseCurrent->IsFed() && mBrowseCurrent->selection >= 0 &&
            mBrowseCurrent->selection < static_cast<int32_t>(mBrowseCurrent->children.size())) {
            const Visitable& selected = *mBrowseCurrent->children[static_cast<size_t>(mBrowseCurrent->selection)];
            if (selected.kind == SearchFilters::kTagList && selected.widget == nullptr)
                tag = mModel.GetTagNameFromDisplayName(selected.name);
        }
        mHighlightTagInList(tag);
    }
    // The playlist highlight is cleared ahead of the null check, so it also goes out when there is
    // no position; the controllers and buttons further down are not touched in that case.
    IPlaylistAccess* playlists = FindPlaylists();
    if (playlists != nullptr)
        playlists->ClearPlaylistHighlight();
    if (mBrowseCurrent == nullptr)
        return;
    Visitable& node = *mBrowseCurrent;
    if (node.controller != nullptr)
        node.controller->SetHighlightedIndex(node.selection, mStepRemainder);
    // The single child of a fed node stands for every item, so its button lights as soon as any
    // item is selected.
    if (node.IsFed()) {
        if (!node.children.empty() && node.children.front()->widget != nullptr)
            node.children.front()->widget->SetOn(node.selection >= 0);
        return;
    }
    // Each child's button is set, on or off, so moving from one item to the next puts the old
    // light out. A selection of -1 switches them all off.
    for (size_t i = 0; i < node.children.size(); ++i)
        if (IBrowseButton* widget = node.children[i]->widget)
            widget->SetOn(static_cast<int32_t>(i) == node.selection);
    if (node.selection < 0 || node.selection >= static_cast<int32_t>(node.children.size()))
        return;
    const Visitable& selected = *node.children[static_cast<size_t>(node.selection)];
    // A playlist is highlighted in the list of playlists.
    if (node.kind == SearchFilters::kPlaylists && playlists != nullptr)
        playlists->HighlightPlaylist(selected.name);
}

// Climbs one level and restores the state that belongs there. With resetSection the list mode, the
// preset selection and the filters are reset first; without it they stay for the first round.
// Starting with no position ends at the root.
void DatabaseBrowserController::GoBack(bool resetSection)
{
    for (;;) {
        if (resetSection) {
            mModel.GetQueryState().listMode = 0;
            if (!mModel.GetCurrentPath().empty())
                SelectPresetByPath(mModel.GetCurrentPath());
            ResetFilters(true);
        }
        mStepRemainder = 0.0f;
        if (mBrowseCurrent != nullptr) {
            mBrowseCurrent = mBrowseCurrent->parent;
            PressWidget(mBrowseCurrent);
        }
        RefreshHighlight();
        if (mBrowseCurrent == nullptr || mBrowseCurrent == &mBrowseRoot) {
            mBrowseCurrent = &mBrowseRoot;
            // The refresh with -1 puts out the lights of all root categories. The first category
            // is then selected without a refresh, so a display can name it while no button is lit.
            mBrowseRoot.selection = -1;
            RefreshHighlight();
            mBrowseRoot.selection = 0;
            // Without a manager, or when the hook says this is no keyboard model, the root is not
            // a place to stay and the first category is entered at once. With a manager and no
            // hook set, the position remains at the root.
            if (mManager == nullptr || (mKeyboardHooks.isKeyboardModel && !mKeyboardHooks.isKeyboardModel()))
                Enter(3, true);
            return;
        }
        // When the level above has its own controller, its choice must be applied again. From the
        // results under a subtype, the position goes to the subtypes, then on to Types, and Enter
        // applies the type and comes back down to its subtypes. Code 3 keeps Enter from descending
        // further, which would undo the way up.
        if (mBrowseCurrent->parent != nullptr && mBrowseCurrent->parent->controller != nullptr) {
            mBrowseCurrent = mBrowseCurrent->parent;
            Enter(3, true);
        } else {
            OnBrowseCode(3);
        }
        // The count may also be zero, since Enter passes through an empty level too when
        // autoDescend is 2. Stopping on such a level would leave nothing to turn through, so the
        // loop climbs again, now with a reset even if the caller asked for none.
        if (mBrowseCurrent->autoDescend == 0 || mBrowseCurrent->CountItems() > 1)
            return;
        // A level with a single item is skipped upwards.
        resetSection = true;
    }
}

void DatabaseBrowserController::MoveSelection(int32_t delta, int32_t code, bool flag)
{
    // The first turn without a position only finds a starting place, whatever its delta: Types is
    // entered if it is in the tree, else GoBack leads to the root.
    if (mBrowseCurrent == nullptr) {
        mBrowseCurrent = &mBrowseRoot;
        const auto& children = mBrowseRoot.children;
        const auto types = std::find_if(children.begin(), children.end(),
                                        [](const auto& child) { return child->kind == SearchFilters::kTypes; });
        if (types != children.end()) {
            mBrowseRoot.selection = static_cast<int32_t>(types - children.begin());
            Enter(code, true);
        } else {
            GoBack(true);
        }
        return;
    }
    Visitable& node = *mBrowseCurrent;
    if (node.children.empty()) {
        if (mKeyboardOptions.presetsInTree) {
            StepPreset({delta, 0.0f});
        } else {
            // Without presets in the tree, a turn on the results leads out again. From the results
            // of a subtype the first GoBack lands on the subtypes and the second on Types, so the
            // turn skips both levels.
            GoBack(true);
            if (mBrowseCurrent != nullptr && mBrowseCurrent->kind == SearchFilters::kSubtypes)
                GoBack(true);
        }
        return;
    }
    const int32_t n = node.CountItems();
    int32_t target = node.selection;
    // The controller decides which index comes next, so hidden items are stepped over and the
    // arithmetic of the other two branches does not apply.
    if (node.IsFed())
        target = node.controller->GetNextShownIndex(node.selection, delta, false);
    else if (n > 0 && node.controller != nullptr && node.controller->wrapNavigation)
        target = ((n + node.selection + delta) % n + n) % n;
    else if (n > 0)
        target = std::clamp(node.selection + delta, 0, n - 1);
    // A turn to the left that cannot move, or that starts with nothing selected, means leaving the
    // level. What follows depends on the options: a Back entry, staying put, or climbing. With
    // presets in the tree the selection is simply kept within the list.
    if (delta < 0 && (target == node.selection || node.selection == -1)) {
        const bool subtypes = node.kind == SearchFilters::kSubtypes;
        if (mKeyboardOptions.backItem && subtypes) {
            // Back is no item of the list but a flag with the selection at -1. A further left turn
            // comes here again through the -1 test, and a right turn clears the flag and goes on
            // from -1 to the items.
            node.backSelected = true;
            node.selection = -1;
            return;
        }
        if (mKeyboardOptions.stayInSubtypes && subtypes)
            return;
        if (!mKeyboardOptions.presetsInTree) {
            // From the top of Types the position is dropped instead of going to the root, so the
            // next turn enters Types anew.
            if (node.kind == SearchFilters::kTypes)
                mBrowseCurrent = nullptr;
            else
                GoBack(true);
            return;
        }
    }
    node.backSelected = false;
    node.selection = target;
    PressWidget(&node);
    RefreshHighlight();
}

// Applies the selected item and moves to its child. Code 3 marks a re-entry from GoBack and rules
// out automatic descent; code 0 skips the final OnBrowseCode. A flag of false moves on without
// setting the item as a filter.
void DatabaseBrowserController::Enter(int32_t code, bool flag)
{
    if (mBrowseCurrent == nullptr)
        return;
    if (mBrowseCurrent->backSelected) {
        mBrowseCurrent->backSelected = false;
        GoBack(true);
        return;
    }
    mStepRemainder = 0.0f;
    Visitable& node = *mBrowseCurrent;
    // The text is read before ApplySelection changes the filters, because the child's name, the
    // type choice and the playlist to open all have to refer to the item chosen before that.
    const std::string text = node.ItemText(node.selection);
    ApplySelection(flag);
    if (mKeyboardOptions.subtypeSetsType && node.kind == SearchFilters::kSubtypes && !node.children.empty() &&
        node.children.front()->kind == SearchFilters::kPresets) {
        // The subtype's text goes to the types controller here, and the position stays on the
        // subtypes instead of moving to the results.
        mTypes.SetSelectedItems({text}, true);
        if (!mKeyboardOptions.presetsInTree) {
            mKeyboardBrowsing = false;
            if (mBrowser != nullptr)
                mBrowser->CloseBrowsingState();
            if (mKeyboardHooks.browsingEnded)
                mKeyboardHooks.browsingEnded();
        }
        return;
    }
    if (node.children.empty())
        return;
    Visitable* child = nullptr;
    // A fed node goes to its one child whatever the selection, even with no items, which the
    // automatic descent through empty levels needs. A plain node needs a valid selection;
    // otherwise child stays null and nothing moves.
    if (node.IsFed()) {
        child = node.children.front().get();
        child->name = text;
    } else if (node.selection >= 0 && node.selection < static_cast<int32_t>(node.children.size())) {
        child = node.children[static_cast<size_t>(node.selection)].get();
    }
    if (child == nullptr)
        return;
    mBrowseCurrent = child;
    // A child without children is the end of the way: the zero step settles the selection in the
    // result list, and the browsing state closes.
    if (child->children.empty()) {
        StepPreset({0, 0.0f});
        if (mBrowser != nullptr)
            mBrowser->CloseBrowsingState();
        if (mKeyboardHooks.browsingEnded)
            mKeyboardHooks.browsingEnded();
        // A playlist chosen in the tree opens.
        if (child->kind == SearchFilters::kPlaylist)
            if (IPlaylistAccess* playlists = GetPlaylistController())
                playlists->OpenPlaylist(text);
    } else {
        if (child->resetSelectionOnEntry)
            child->selection = child->IsFed() ? child->controller->GetNextShownIndex(-1, 1, true) : 0;
        RefreshHighlight();
        if (code == 3) {
            OnBrowseCode(3);
        } else {
            // With autoDescend 1 a level holding exactly one item is passed and that item becomes
            // the filter. With 2 a level of one item or none is passed without filtering. Each
            // inner Enter does its own descent, so several such levels can be crossed in one
            // press.
            if (child->IsFed() && child->autoDescend != 0) {
                const int32_t items = child->CountItems();
                if (items == 1 && child->autoDescend == 1)
                    Enter(1, true);
                else if (items <= 1 && child->autoDescend == 2)
                    Enter(1, false);
            }
            if (code != 0)
                OnBrowseCode(code);
        }
    }
}

// Carries out the selected item without moving the position. On the result list that means loading
// the preset; elsewhere it sets the filter if flag is true, then presses the child's button or
// opens the liked or tag section.
void DatabaseBrowserController::ApplySelection(bool flag)
{
    if (mBrowseCurrent == nullptr)
        return;
    Visitable& node = *mBrowseCurrent;
    if (node.children.empty()) {
        if (mKeyboardOptions.presetsInTree)
            LoadSelected();
        return;
    }
    // From the root, the browser's library page comes up when it is not on
    // screen.
    if (&node == &mBrowseRoot && mBrowser != nullptr && !mBrowser->IsBrowserShowing())
        mBrowser->FireShowEvents();
    if (flag)
        ApplyFilterSelection();
    if (node.IsFed() || node.selection < 0 || node.selection >= static_cast<int32_t>(node.children.size()))
        return;
    Visitable& child = *node.children[static_cast<size_t>(node.selection)];
    // A button takes precedence: the liked entry sets its section directly only when it was built
    // without one.
    if (child.widget != nullptr) {
        PressWidget(&child);
    } else if (child.kind == SearchFilters::kLiked) {
        SetBrowseSection(1, true);
    } else if (child.kind == SearchFilters::kTagList) {
        const std::string tag = mModel.GetTagNameFromDisplayName(child.name);
        SetCurrentTag(tag);
        if (mShowTagList)
            mShowTagList(tag);
        SetBrowseSection(2, true);
    }
}

void DatabaseBrowserController::ApplyFilterSelection()
{
    if (mBrowseCurrent == nullptr || mBrowseCurrent->controller == nullptr)
        return;
    SmartFilledController& controller = *mBrowseCurrent->controller;
    const std::string text = mBrowseCurrent->ItemText(mBrowseCurrent->selection);
    // The all item counts only if it leads the controller's list. Choosing it, or having no text,
    // leaves the filters in force as they are and just refreshes their display; any other item
    // replaces them.
    const bool allItem = controller.GetItems().size() > 0 && controller.GetItems().front() == SmartFilledController::kAllItem &&
                         text == SmartFilledController::kAllItem;
    if (!allItem && !text.empty()) {
        ResetFilters(false);
        controller.SetSelectedItems({text}, true);
    }
    RefreshActiveFilters();
}

// Moves from the results to those of the neighbouring item in one go: clear this node's highlight,
// climb, step, enter again. At the top of Types the step can leave no position, and Enter then
// does nothing.
void DatabaseBrowserController::StepParentSelection(int32_t delta)
{
    if (mBrowseCurrent == nullptr || mBrowseCurrent->parent == nullptr)
        return;
    mBrowseCurrent->selection = -1;
    RefreshHighlight();
    mBrowseCurrent = mBrowseCurrent->parent;
    if (mBrowseCurrent->parent != nullptr && mBrowseCurrent->parent->controller != nullptr)
        ApplyFilterSelection();
    MoveSelection(delta, 0, true);
    Enter(2, true);
}

// ---- the keyboard's operations ----

void DatabaseBrowserController::SetCurrentFilterCategory(int32_t category)
{
    mKeyboardBrowsing = false;
    // Climbs without resetting, so list mode and filters are kept unless a skipped level forces a
    // reset. If the category is not in the tree, the position stays where this call left it.
    GoBack(false);
    // The keyboard's characteristics button browses the genres.
    if (category == SearchFilters::kCharacteristics)
        mCharacteristics.activeGroup = "Genres";
    for (auto& child : mBrowseRoot.children)
        if (child->kind == category) {
            mBrowseCurrent = child.get();
            // A heading names the category it was given for, and no node
            // reached another way.
            mFilterHeadingNode = mFilterHeading.empty() ? nullptr : child.get();
            mBrowseCurrent->selection = 0;
            RefreshHighlight();
            PressWidget(mBrowseCurrent);
            const BrowseDisplay display = GetDisplay();
            Announce("Browsing " + display.title + ", " + display.value);
            SendDisplayToKeyboard(display);
            return;
        }
    KLOG(kControllersLog, kLogError, __FILE__, " ", __LINE__, " [", __func__, "] ",
         ": Subvisitable not found - ", category);
}

BrowseDisplay DatabaseBrowserController::Turn(int32_t steps, float fraction, bool flag)
{
    // Fractions add up until they pass 0.55, then count as one step with 1 taken off. Two turns of
    // 0.3 make 0.6, so one step is taken and -0.4 remains; the next step forward needs another
    // 0.95, which stops jitter around the threshold. One call adds at most one step this way.
    mStepRemainder += fraction;
    if (mStepRemainder >= 0.55f) {
        mStepRemainder -= 1.0f;
        ++steps;
    } else if (mStepRemainder <= -0.55f) {
        mStepRemainder += 1.0f;
        --steps;
    }
    if (IsPlaylistActive()) {
        IPlaylistAccess* playlists = GetPlaylistController();
        if (playlists == nullptr || steps == 0)
            return PlaylistDisplay();
        // One song, or a leaf: the items; else the songs.
        if (playlists->GetSongCount() <= 1 || mBrowseCurrent == nullptr || mBrowseCurrent->children.empty())
            playlists->StepItem(steps < 1 ? -1 : 1);
        else
            playlists->StepSong(steps > 0 ? 1 : -1);
        const BrowseDisplay display = PlaylistDisplay();
        Announce(display.title);
        return display;
    }
    // Runs for zero steps too, so that on a node with a controller the highlight follows the new
    // remainder.
    MoveSelection(steps, 1, flag);
    if (steps != 0)
        OnKeyboardTurn();
    const BrowseDisplay display = GetDisplay();
    Announce(display.value);
    return display;
}

BrowseDisplay DatabaseBrowserController::Press(int32_t code, bool flag)
{
    (void)code;
    if (IsPlaylistActive()) {
        if (IPlaylistAccess* playlists = GetPlaylistController())
            playlists->LoadCurrentItem();
        return PlaylistDisplay();
    }
    Enter(1, flag);
    // The display is taken before the load below, so the caller sees the level just entered.
    BrowseDisplay display = GetDisplay();
    if (mKeyboardOptions.loadOnPress && mBrowseCurrent != nullptr && mBrowseCurrent->name != kRootName &&
        !mModel.GetEntries().empty()) {
        // The pending index counts in the list as filtered by Enter, so 0 is the first match of
        // the item just chosen.
        mModel.SetPendingIndex(0);
        LoadSelected();
    }
    return display;
}

void DatabaseBrowserController::StartBrowsing()
{
    mStepRemainder = 0.0f;
    const bool playlist = IsPlaylistActive();
    IPlaylistAccess* playlists = GetPlaylistController();
    // With a playlist open, the first call only makes sure it has a current item and sets the
    // browsing mark. A second call finds the mark set and leaves the playlist, provided
    // CanLeavePlaylistMode agrees.
    if (!playlist || (mKeyboardBrowsing && CanLeavePlaylistMode())) {
        if (playlists != nullptr)
            playlists->ClearPlaylistHighlight();
        if (playlist)
            LeavePlaylistMode();
    } else if (!mKeyboardBrowsing && playlists != nullptr) {
        playlists->EnsureCurrentItem();
    }
    mKeyboardBrowsing = true;
    GoBack(true);
    const BrowseDisplay display = GetDisplay();
    Announce("Browsing " + display.title + ", " + display.value);
    SendDisplayToKeyboard(display);
    // The browsing parameter tells the host that the keyboard browses.
    if (mManager != nullptr)
        mManager->SetReservedParam11(0.0f);
}

PresetDataId DatabaseBrowserController::StopBrowsing(bool notifyBrowser)
{
    mKeyboardBrowsing = false;
    mStepRemainder = 0.0f;
    if (mBrowseCurrent != nullptr) {
        // The highlight has to be cleared while the position still exists, as RefreshHighlight
        // returns early on a null position and would leave the buttons lit.
        mBrowseCurrent->selection = -1;
        RefreshHighlight();
        mBrowseCurrent = nullptr;
    }
    const PresetDataId selected = StepPreset({0, 0.0f});
    // The opposite of the 0 that StartBrowsing sends: 1 means the keyboard is not browsing.
    if (mManager != nullptr)
        mManager->SetReservedParam11(1.0f);
    if (!IsPlaylistMode())
        SendPresetToKeyboard(selected);
    if (notifyBrowser && mBrowser != nullptr) {
        mBrowser->CloseBrowsingState();
        if (!mBrowser->IsLikedOrPlaylistButtonOn()) {
            mBrowser->UpdateKeyboardFlag(mKeyboardBrowsing);
            mBrowser->FireBrowserEvent();
        }
        mBrowser->Refresh();
    }
    return selected;
}

void DatabaseBrowserController::ResetBrowsing()
{
    GoBack(true);
    SendDisplayToKeyboard(GetDisplay());
}

// False tells the caller that the position was already at the root and nothing was changed or
// sent.
bool DatabaseBrowserController::FilterLevelUp()
{
    if (mBrowseCurrent == &mBrowseRoot)
        return false;
    // Without a position the filters start again from their top.
    GoBack(true);
    SendDisplayToKeyboard(GetDisplay());
    return true;
}

bool DatabaseBrowserController::SelectHardwareCategory(int32_t current, int32_t requested)
{
    // Pressing the lit button again switches it off: current 3 and requested 3 give 0, which sets
    // no filter. Current 3 and requested 5 give 5, and entry 4 of the table is "Bass".
    const int32_t category = requested == current ? 0 : requested;
    if (mBrowser != nullptr) {
        mBrowser->ClearSearchAndActiveFilters();
        mBrowser->ResetFirstResultColumn();
        mBrowser->FireCategorySelectionStarted();
    }
    if (IsPlaylistActive()) {
        LeavePlaylistMode();
        // The playlist's page gives way to the library's.
        if (mBrowser != nullptr)
            mBrowser->FireShowEvents();
    }
    // The old filters go first, so the new type or "Multi" is the only one in force. A category
    // outside 1 to 9 leaves the list unfiltered.
    ResetFilters(false);
    if (category >= 1 && category <= 8)
        mTypes.SetSelectedItems({kHardwareTypes[category - 1]}, true);
    else if (category == 9)
        mVariations.SetSelectedItems({"Multi"}, true);
    // The announcement reads the choice back from the controllers, so nothing is said when neither
    // holds exactly one item.
    if (mTypes.GetSelectedCount() == 1)
        Announce("Select " + mTypes.GetSelectedItems().front());
    else if (mVariations.GetSelectedCount() == 1)
        Announce("Select " + mVariations.GetSelectedItems().front());
    UpdatePresetList(true, false);
    RefreshActiveFilters();
    if (mBrowser != nullptr)
        mBrowser->Refresh();
    // The category parameter follows the lit button.
    if (mManager != nullptr)
        mManager->SetReservedParam12FromIndex(static_cast<float>(category));
    // The first matching preset is loaded.
    mStepRemainder = 0.0f;
    // This has to come after UpdatePresetList, since index 0 must refer to the newly filtered
    // list; LoadSelected then takes what the zero step has settled on.
    mModel.SetPendingIndex(0);
    StepPreset({0, 0.0f});
    LoadSelected();
    return true;
}

}  // namespace Korvane::JuceKorvaneLib
