/*
 * Shows search suggestions below a search bar as rows of clickable items, one row per filter
 * category, and lets the keyboard move through them. ShowResults drops the previous items, asks
 * SearchSuggestions for names per category, places as many as fit, then stacks the zones that got
 * items and opens the dialog. The items sit in one flat list, mItems, whose index is what
 * selection, colouring and the search bar's ApplySearchResult work with. Arrow keys change the
 * selection, while Return and other keys are passed on to the search bar.
 * UpdateAfterChildrenLoading must have succeeded before ShowResults does anything.
 */
#include "jucekorvanelib/widgets/presetbrowser/SearchResultDialog.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <set>
#include <stdexcept>

#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/Preset/IPresetManager.h"
#include "jucekorvanelib/Preset/PresetBrowserController.h"
#include "jucekorvanelib/PresetBrowser/DatabaseBrowserController.h"
#include "jucekorvanelib/SoundStore/SoundStoreController.h"
#include "jucekorvanelib/Utils/XMLUtils.h"
#include "jucekorvanelib/graphics/AColour.h"
#include "jucekorvanelib/widgets/presetbrowser/PresetsResultList.h"
#include "jucekorvanelib/widgets/presetbrowser/SmartSearchBarPresetBrowser.h"

namespace Korvane::JuceKorvaneLib {

namespace {

constexpr const char* kNoDialogController = "The preset Browser Controller hasn't been created yet";

// The position in this array and in kZoneNames is the slot number that GetResultSlot returns, so
// both arrays must keep the same order as the slots.
constexpr std::array<const char*, SearchSuggestions::kResultSlotCount> kResultNames = {
    "Instrument Filter Result", "Type Filter Result",      "Subtype Filter Result",  "Style Filter Result",
    "Banks Filter Result",      "SoundStore Filter Result", "Designer Filter Result", "Artist Filter Result"};
constexpr std::array<const char*, SearchSuggestions::kResultSlotCount> kZoneNames = {
    "Instrument Filter Zone", "Type Filter Zone",      "Subtype Filter Zone",  "Style Filter Zone",
    "Banks Filter Zone",      "SoundStore Filter Zone", "Designer Filter Zone", "Artist Filter Zone"};

// Five sevenths of the distance to white remains.
juce::Colour Lightened(juce::Colour c)
{
    // Works on one channel: 0 becomes 73, 100 becomes 144 and 255 stays 255. Alpha is passed
    // through unchanged.
    auto toward = [](uint8_t v) {
        return static_cast<uint8_t>(std::lround(255.0 - (255.0 - v) * 0.71428573));
    };
    return juce::Colour(toward(c.getRed()), toward(c.getGreen()), toward(c.getBlue()), c.getAlpha());
}

}  // namespace

// ------------------------------------------------------------ the dialog

SearchResultDialog::SearchResultDialog(const std::string& name, DatabaseBrowserController* controller,
                                       SoundStoreController* store, const Colours& colours, int resultWidth)
    : SmartComponent(name), mController(controller), mStore(store), mColours(colours), mResultWidth(resultWidth)
{
    setAlwaysOnTop(true);
    setVisible(false);
    // Focus changes anywhere in the application arrive in globalFocusChanged, which is how the
    // dialog notices that the user has moved elsewhere.
    juce::Desktop::getInstance().addFocusChangeListener(this);
}

SearchResultDialog::~SearchResultDialog()
{
    // The desktop keeps a plain pointer to the listener, so it has to be taken out before the
    // object goes away.
    juce::Desktop::getInstance().removeFocusChangeListener(this);
}

// Builds the dialog from its XML node. Colours and width may come from the node or its style. It
// throws if there is no preset manager or no browser controller, but accepts a browser without a
// database: the controller is then null and ShowResults merely closes the dialog.
DeclarativeUI::SmartComponent* SearchResultDialog::Create(const XmlNode* node, const std::string& name,
                                                          DeclarativeUI::SShared& shared)
{
    IPresetManager* manager = shared.mPresetManager;
    PresetBrowserController* browser = manager != nullptr ? manager->FindPresetBrowserController() : nullptr;
    if (browser == nullptr)
        throw std::runtime_error(kNoDialogController);
    DatabaseBrowserController* controller = PresetsResultList::FindDatabaseController(browser);
    const XmlNode* style = shared.GetStyle(node);
    Colours colours;
    colours.itemBackground = AColour::GetColourAttribute("item-bg-color", node, style, {}, shared);
    colours.itemText = AColour::GetColourAttribute("item-text-color", node, style, {}, shared);
    colours.itemTextActive = AColour::GetColourAttribute("item-text-color-active", node, style, {}, shared);
    // 0, the default, means that no width was given; ShowResults then uses the width its caller
    // passes.
    const int width = GetIntAttributeWithMax("search-result-width", node, style, 0, INT_MAX);
    // The cast gives null when the browser controller is not a sound store controller, so mStore
    // may be null.
    return new SearchResultDialog(name, controller, dynamic_cast<SoundStoreController*>(browser), colours, width);
}

// Looks up the container and the zone of each slot once and keeps the pointers. A missing one
// throws, so the other methods can use mResults and mZones without null checks once mLoaded is
// set.
void SearchResultDialog::UpdateAfterChildrenLoading()
{
    SmartComponent::UpdateAfterChildrenLoading();
    for (size_t slot = 0; slot < mResults.size(); ++slot) {
        mResults[slot] = GetChild(kResultNames[slot], true);
        if (mResults[slot] == nullptr)
            throw std::runtime_error("SearchResultDialog not all mandatory Results component have been found.");
        mZones[slot] = GetChild(kZoneNames[slot], true);
        if (mZones[slot] == nullptr)
            throw std::runtime_error("SearchResultDialog not all mandatory Zones component have been found.");
        // The container itself lets mouse clicks through, but the suggestions inside it still
        // receive them.
        mResults[slot]->setInterceptsMouseClicks(false, true);
        mResults[slot]->SetDrawableColour(kNoColour);
        mZones[slot]->setVisible(false);
    }
    // Every category maps to a row, or to none.
    for (int64_t category = 0; category <= 8; ++category)
        if (const int slot = SearchSuggestions::GetResultSlot(category); slot < 0 || slot >= SearchSuggestions::kNoSlot)
            throw std::runtime_error("SearchResultDialog: given filter category (" + std::to_string(category) +
                                     ") does not match any result category");
    // Set last, so that ShowResults does nothing until every container and zone has been found.
    mLoaded = true;
}

void SearchResultDialog::InitAfterAllGUILoaded()
{
    SmartComponent::InitAfterAllGUILoaded();
    Close();
}

SearchResultComponent::Colours SearchResultDialog::ItemColours() const
{
    // The dialog's text colour (its look-and-feel's label text without one),
    // its background as the second colour, and the text colour lightened as
    // the background a selected suggestion shows.
    SearchResultComponent::Colours colours;
    colours.text = GetTextDrawable().GetTextColour();
    if (colours.text.isTransparent())
        colours.text = findColour(juce::Label::textColourId);
    colours.second = GetBackground().GetColour();
    colours.own = Lightened(colours.text);
    return colours;
}

int SearchResultDialog::SlotOf(const SearchResultComponent& item)
{
    return SearchSuggestions::GetResultSlot(static_cast<int64_t>(item.GetFilter().category));
}

// Rebuilds all suggestions for the text; nothing is reused from the previous search. The height is
// left alone here and follows in LayOutZones from the number of rows that got items.
void SearchResultDialog::ShowResults(const std::string& text, int x, int y, int width)
{
    if (!mLoaded)
        return;
    if (mController == nullptr) {
        Close();
        return;
    }
    // The containers own the items, so mItems holds dangling pointers after this loop. The list
    // and the selection are reset at once, before the bounds change below or a Close can look up a
    // selected item.
    for (DeclarativeUI::SmartComponent* container : mResults)
        container->DeleteAllChildren();
    mItems.clear();
    mSelectedIndex = -1;
    mHasSelection = false;

    const float scale = GetScaleFactor();
    // The configured width is in unscaled units: 400 at a scale of 1.5 gives 600. The caller's
    // width is taken as it is.
    const int shownWidth = mResultWidth != 0 ? static_cast<int>(std::lround(mResultWidth * scale)) : width;
    setBounds(x, y, shownWidth, getHeight());

    // The rows' next free x, per slot.
    std::array<int, SearchSuggestions::kResultSlotCount> nextX{};
    std::array<int, SearchSuggestions::kResultSlotCount> placed{};
    const int spacing = static_cast<int>(std::lround(kItemSpacing * scale));
    const SearchResultComponent::Colours colours = ItemColours();
    int created = 0;
    for (int64_t category : SearchSuggestions::kQueriedCategories) {
        const int slot = SearchSuggestions::GetResultSlot(category);
        DeclarativeUI::SmartComponent* container = mResults[static_cast<size_t>(slot)];
        for (const std::string& name : SearchSuggestions::FindSuggestions(*mController, category, text)) {
            // The callback copies the pointer, so a search bar set later reaches only the items
            // made by a later search.
            SmartSearchBarPresetBrowser* bar = mSearchBar;
            auto item = std::make_unique<SearchResultComponent>(
                static_cast<FilterCategory>(category), name, created++, mController, mStore,
                [bar](int index) {
                    if (bar != nullptr)
                        bar->ApplySearchResult(index);
                });
            item->SetItemColours(colours);
            // Characters, not the bytes of their UTF-8 form.
            const int characters = juce::String::fromUTF8(name.c_str()).length();
            // The width is estimated from the character count rather than measured with the font.
            const int itemWidth =
                static_cast<int>(std::lround((kWidthPerCharacter * characters + kItemExtraWidth) * scale));
            // With a container 300 wide, a spacing of 5 and items 100 wide, the first two start at
            // 0 and 105. A third would start at 210 and end at 310, so it is dropped. The loop
            // goes on, because a shorter name, say 80 wide, still fits at 210. Dropped items are
            // freed by their unique_ptr and do not move nextX.
            const int left = nextX[static_cast<size_t>(slot)];
            // The first suggestion of a row always takes its place; a later
            // one only while it ends left of the row's right edge.
            if (placed[static_cast<size_t>(slot)] > 0 && left + itemWidth >= container->getWidth())
                continue;
            const int height = std::min(static_cast<int>(std::lround(kItemHeight * scale)), container->getHeight());
            // From here the raw pointer is used; the container takes the item over below and
            // deletes it at the next search.
            SearchResultComponent* shown = item.release();
            // The number given at construction also counts dropped suggestions. This replaces it
            // with the item's position in mItems, the index that GetItem and Select expect.
            shown->SetIndex(static_cast<int>(mItems.size()));
            shown->SetItemCornerSize(kItemCornerSize * scale);
            shown->GetTextDrawable().SetFont(juce::Font(kItemFontHeight * scale));
            // A selected item holds the keyboard focus, so its keys are routed back to the dialog;
            // otherwise the arrows would stop working after the first selection.
            shown->SetKeyHandler([this](const juce::KeyPress& key) { return keyPressed(key); });
            shown->setWantsKeyboardFocus(true);
            const bool store = slot == SearchSuggestions::kStoreSlot;
            shown->SetAccessibilityTexts((store ? std::string("Search in sound store")
                                                : "Filter by " + SearchSuggestions::GetCategoryWord(category)) +
                                             " : " + name + ". Press Enter to add this filter",
                                         {}, {}, false);
            container->AddSmartChild(shown);
            container->addAndMakeVisible(shown);
            // Centres the item vertically: a height of 24 in a container of 30 gives a y of 3.
            const juce::Rectangle<int> bounds(left, (container->getHeight() - height) / 2, itemWidth, height);
            container->PlaceChild(shown, bounds.getX(), bounds.getY(), bounds.getWidth(), bounds.getHeight());
            shown->setBounds(bounds);
            nextX[static_cast<size_t>(slot)] = left + itemWidth + spacing;
            ++placed[static_cast<size_t>(slot)];
            // Items are appended category by category, so those of one row are neighbours. The row
            // navigation relies on this order.
            mItems.push_back(shown);
        }
    }
    // The zones are laid out before mOpen is set, since UpdateChildrenBounds closes a dialog that
    // is already open.
    LayOutZones();
    if (mVisibleZones > 0) {
        UpdateResultColours();
        setVisible(true);
        toFront(false);
        mOpen = true;
    } else {
        Close();
    }
}

// Shows the zones whose container has children and stacks them without gaps. With a zone height of
// 30 and items in slots 0, 2 and 5, those zones go to y 0, 30 and 60 and the dialog becomes 90
// high.
void SearchResultDialog::LayOutZones()
{
    // The zones keep the height of the first one as the layout gave it.
    if (mZoneHeight <= 0)
        mZoneHeight = mZones[0]->getHeight();
    std::vector<DeclarativeUI::SmartComponent*> shown;
    for (size_t slot = 0; slot < mZones.size(); ++slot) {
        const bool visible = mResults[slot]->getNumChildComponents() > 0;
        mZones[slot]->setVisible(visible);
        if (visible)
            shown.push_back(mZones[slot]);
    }
    mVisibleZones = static_cast<int>(shown.size());
    setSize(getWidth(), mZoneHeight * mVisibleZones);
    // Only zones directly inside the dialog are moved, because the y values are in the dialog's
    // own coordinates. Their x and width stay as they were.
    for (size_t i = 0; i < shown.size(); ++i)
        if (shown[i]->getParentComponent() == this) {
            const juce::Rectangle<int> bounds(shown[i]->getX(), mZoneHeight * static_cast<int>(i),
                                              shown[i]->getWidth(), mZoneHeight);
            PlaceChild(shown[i], bounds.getX(), bounds.getY(), bounds.getWidth(), bounds.getHeight());
            shown[i]->setBounds(bounds);
        }
}

// Item sizes, positions and fonts are computed only in ShowResults, so a new layout closes the
// suggestions instead of leaving them at their old measures.
void SearchResultDialog::UpdateChildrenBounds()
{
    if (mOpen)
        Close();
    SmartComponent::UpdateChildrenBounds();
}

// Hides the dialog but keeps the items and the selection; they last until ClearSelection or the
// next ShowResults.
void SearchResultDialog::Close()
{
    if (SearchResultComponent* selected = GetSelectedItem())
        selected->SetItemTextColour(ItemColours().text);
    setVisible(false);
    mOpen = false;
}

// Gives null for a negative index or one past the end, so callers may pass an index without
// checking it first.
SearchResultComponent* SearchResultDialog::GetItem(int64_t index) const
{
    return index >= 0 && index < static_cast<int64_t>(mItems.size()) ? mItems[static_cast<size_t>(index)] : nullptr;
}

SearchResultComponent* SearchResultDialog::GetSelectedItem() const
{
    return mHasSelection ? GetItem(mSelectedIndex) : nullptr;
}

// Recolours every item from the selection and the controller's active filters. An item counts as
// active only when both category and value match, so the same word in another category stays
// plain.
void SearchResultDialog::UpdateResultColours()
{
    std::set<std::pair<int64_t, std::string>> active;
    if (mController != nullptr)
        for (const ActiveFilter& f : mController->GetActiveFilterList().GetEntries())
            active.emplace(static_cast<int64_t>(f.category), f.value);
    for (size_t i = 0; i < mItems.size(); ++i) {
        SearchResultComponent* item = mItems[i];
        // The selected suggestion shows its own background and keeps its
        // text colour.
        if (mHasSelection && static_cast<int64_t>(i) == mSelectedIndex) {
            item->SetItemBackground(item->GetOwnBackground());
            continue;
        }
        item->SetItemBackground(mColours.itemBackground);
        const bool isActive =
            active.count({static_cast<int64_t>(item->GetFilter().category), item->GetFilter().value}) > 0;
        item->SetItemTextColour(isActive ? mColours.itemTextActive : mColours.itemText);
    }
}

// An index outside the list leaves nothing selected.
void SearchResultDialog::Select(int64_t index)
{
    mSelectedIndex = index;
    mHasSelection = GetItem(index) != nullptr;
    if (SearchResultComponent* item = GetSelectedItem())
        if (item->isShowing())
            item->grabKeyboardFocus();
    UpdateResultColours();
}

void SearchResultDialog::ClearSelection()
{
    mHasSelection = false;
    mSelectedIndex = -1;
    UpdateResultColours();
}

// Moves to the next item whose right edge lies inside the dialog, skipping those that are cut off.
// As mItems runs through all rows, the step after a row's last item leads into the next row.
// Without a further candidate the current item is selected again.
void SearchResultDialog::SelectNextResult()
{
    if (GetSelectedItem() == nullptr)
        return;
    const juce::Rectangle<int> inside = getLocalBounds();
    for (int64_t i = mSelectedIndex + 1; i < static_cast<int64_t>(mItems.size()); ++i) {
        SearchResultComponent* item = mItems[static_cast<size_t>(i)];
        // Item bounds are relative to their container, so they are converted to the dialog's
        // coordinates before the edges are compared.
        if (getLocalArea(item->getParentComponent(), item->getBounds()).getRight() <= inside.getRight()) {
            Select(i);
            return;
        }
    }
    Select(mSelectedIndex);
}

void SearchResultDialog::SelectPreviousResult()
{
    if (GetSelectedItem() == nullptr)
        return;
    const juce::Rectangle<int> inside = getLocalBounds();
    for (int64_t i = mSelectedIndex - 1; i >= 0; --i) {
        SearchResultComponent* item = mItems[static_cast<size_t>(i)];
        if (getLocalArea(item->getParentComponent(), item->getBounds()).getRight() <= inside.getRight()) {
            Select(i);
            return;
        }
    }
    Select(mSelectedIndex);
}

// Goes to the first item of the next row that has items, or to the very first item if none is
// selected. With items in slots 0, 0, 2, 2, 2, index 1 leads to index 2; from there no lower row
// is left, so the last item, index 4, is selected.
void SearchResultDialog::SelectNextCategoryRow()
{
    if (mItems.empty())
        return;
    SearchResultComponent* selected = GetSelectedItem();
    if (selected == nullptr) {
        Select(0);
        return;
    }
    const int slot = SlotOf(*selected);
    if (slot == SearchSuggestions::kResultSlotCount - 1)
        return;
    for (int64_t i = mSelectedIndex + 1; i < static_cast<int64_t>(mItems.size()); ++i)
        if (SlotOf(*mItems[static_cast<size_t>(i)]) > slot) {
            Select(i);
            return;
        }
    Select(static_cast<int64_t>(mItems.size()) - 1);
}

// Goes to the first item of the row above. From the top row, or with nothing selected, the focus
// returns to the search bar's editor.
void SearchResultDialog::SelectPreviousCategoryRow()
{
    SearchResultComponent* selected = GetSelectedItem();
    auto focusBar = [this] {
        if (mSearchBar != nullptr)
            mSearchBar->FocusEditor(false);
    };
    if (selected == nullptr) {
        focusBar();
        return;
    }
    const int slot = SlotOf(*selected);
    if (slot == SlotOf(*mItems.front())) {
        ClearSelection();
        focusBar();
        return;
    }
    // The first item of the previous shown row.
    int previous = -1;
    // Finds the nearest lower slot first, then that slot's first item. With slots 0, 0, 2, 2, 5
    // and index 4 selected, the backward search stops at index 3 with slot 2, and the forward
    // search selects index 2.
    for (int64_t i = mSelectedIndex - 1; i >= 0; --i)
        if (SlotOf(*mItems[static_cast<size_t>(i)]) < slot) {
            previous = SlotOf(*mItems[static_cast<size_t>(i)]);
            break;
        }
    for (size_t i = 0; i < mItems.size(); ++i)
        if (SlotOf(*mItems[i]) == previous) {
            Select(static_cast<int64_t>(i));
            return;
        }
    UpdateResultColours();
}

// Serves both the dialog and its items, which forward their keys here. Tab stays with the base
// class. Plain arrows navigate while the dialog is open; with a modifier held, or while it is
// closed, they go to the search bar like other keys, so typing can continue while a suggestion has
// the focus.
bool SearchResultDialog::keyPressed(const juce::KeyPress& key)
{
    const int code = key.getKeyCode();
    if (code == juce::KeyPress::tabKey)
        return SmartComponent::keyPressed(key);
    if (mOpen && !key.getModifiers().isAnyModifierKeyDown()) {
        if (code == juce::KeyPress::rightKey) {
            SelectNextResult();
            return true;
        }
        if (code == juce::KeyPress::leftKey) {
            SelectPreviousResult();
            return true;
        }
        if (code == juce::KeyPress::downKey) {
            SelectNextCategoryRow();
            return true;
        }
        if (code == juce::KeyPress::upKey) {
            SelectPreviousCategoryRow();
            return true;
        }
    }
    if (code == juce::KeyPress::returnKey && mSearchBar != nullptr && GetSelectedItem() != nullptr)
        return mSearchBar->ApplySearchResult(mSelectedIndex);
    return mSearchBar != nullptr && mSearchBar->keyPressed(key);
}

// Closes the suggestions once the focus lands outside both the dialog and the search bar. A null
// component, meaning that nothing has the focus, leaves them open.
void SearchResultDialog::globalFocusChanged(juce::Component* focused)
{
    if (!mOpen || focused == nullptr || focused == this || isParentOf(focused))
        return;
    // The search bar and its editor keep the suggestions open.
    if (mSearchBar != nullptr && (focused == mSearchBar || mSearchBar->isParentOf(focused)))
        return;
    // Cleared before closing, so the items return to their unselected colours and Close finds no
    // selected item to recolour.
    ClearSelection();
    Close();
}

}  // namespace Korvane::JuceKorvaneLib
