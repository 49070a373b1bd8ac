// The browser's search field with its drop-down of suggestions, built by the
// real builder from a small layout over a real database: the rows and their
// placement, the arrow walk, Escape, applying a suggestion and the texts a
// screen reader gets.
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BrowserTestSupport.h"
#include "BuilderTestSupport.h"
#include "jucekorvanelib/DeclarativeUI/SimulatedMouseEvent.h"
#include "jucekorvanelib/Preset/PresetBrowser.h"
#include "jucekorvanelib/Preset/PresetBrowserController.h"
#include "jucekorvanelib/PresetBrowser/PresetDatabaseIndex.h"
#include "jucekorvanelib/widgets/presetbrowser/SearchResultDialog.h"
#include "jucekorvanelib/widgets/presetbrowser/SmartSearchBarPresetBrowser.h"
#include "testsupport/Artefacts.h"

namespace BuilderTest {
namespace {

using namespace Korvane::JuceKorvaneLib;

const std::string kSearchListLook =
    "title-color=\"0xFFFFD060\" header-color=\"0xFF909090\" bar-color=\"0xFF3070C0\" font=\"&lt;Sans-Serif&gt;\" "
    "fontsize-title=\"14\" fontsize=\"12\" scrollbar-width=\"6\" row-height=\"20\" padding-x=\"0.01\" "
    "bg-hover-color=\"0xFF303840\" bg-active-color=\"0xFF2A5080\" text-hover-color=\"0xFFFFFFFF\" "
    "text-active-color=\"0xFFFFFFFF\" text-color-grey=\"0xFF9A9A9A\" bg-color=\"0xFF101418\" "
    "text-color=\"0xFFE8E8E8\"";

// The zones of the drop-down, each 50 high; the banks row is 150 wide.
std::string SearchZones()
{
    const char* names[] = {"Instrument", "Type", "Subtype", "Style", "Banks", "SoundStore", "Designer", "Artist"};
    std::string text;
    for (const char* n : names) {
        const std::string w = std::string(n) == "Banks" ? "150" : "800";
        text += "<smartcomponent title=\"" + std::string(n) + " Filter Zone\" x=\"0\" y=\"0\" w=\"800\" h=\"50\">"
                "<smartcomponent title=\"" + n + " Filter Result\" x=\"0\" y=\"2\" w=\"" + w + "\" h=\"46\"/>"
                "</smartcomponent>";
    }
    return text;
}

// `dialogLook`: more attributes of the drop-down.
std::string SearchLayout(const std::string& dialogLook = {})
{
    return "<rootnode><components x=\"0\" y=\"0\" w=\"800\" h=\"600\" bg-color=\"0xFF202428\">"
           "<message-popup title=\"MessagePopup\" x=\"0\" y=\"0\" w=\"300\" h=\"150\">"
           "<smartcomponent title=\"MessagePopup Title\" x=\"0\" y=\"0\" w=\"300\" h=\"20\"/>"
           "<smartcomponent title=\"MessagePopup Message\" x=\"0\" y=\"20\" w=\"300\" h=\"60\"/>"
           "</message-popup>"
           "<presetbrowser title=\"Browser\" x=\"0\" y=\"0\" w=\"800\" h=\"600\">"
           "<smartsearchbarpresetbrowser title=\"searchbar\" x=\"0\" y=\"0\" w=\"800\" h=\"30\" editable=\"1\"/>"
           "<activefilterscomponent title=\"Active Filters\" x=\"0\" y=\"35\" w=\"800\" h=\"20\" item-h=\"20\"/>"
           "<smartfilledcomponent title=\"List Packs Filter\" x=\"0\" y=\"60\" w=\"800\" h=\"20\" item-h=\"20\"/>"
           "<smartfilledcomponent title=\"List Types Filter\" x=\"0\" y=\"90\" w=\"800\" h=\"20\" item-h=\"20\"/>"
           "<presetbrowserresultlistheader title=\"PRL Header\" x=\"0\" y=\"120\" w=\"800\" h=\"30\" " + kSearchListLook +
           ">"
           "<button title=\"PRL Header Favorites Button\" x=\"10\" y=\"0\" w=\"20\" h=\"20\"/>"
           "<button title=\"PRL Header Featured Button\" x=\"300\" y=\"0\" w=\"20\" h=\"20\"/>"
           "</presetbrowserresultlistheader>"
           "<presetbrowserresultlist title=\"PRL Body\" x=\"0\" y=\"150\" w=\"800\" h=\"200\" " + kSearchListLook + "/>"
           "</presetbrowser>"
           "<search-result-dialog title=\"SearchResultDialog\" x=\"0\" y=\"30\" w=\"800\" h=\"400\" "
           "bg-color=\"0xFF303840\" item-bg-color=\"0xFF3A4450\" item-text-color=\"0xFFE0E0E0\" "
           "item-text-color-active=\"0xFFFFC040\" " + dialogLook + ">" +
           SearchZones() + "</search-result-dialog></components></rootnode>";
}

class SearchBarTest : public BuilderFixture
{
protected:
    void SetUp() override
    {
        BuilderFixture::SetUp();
        int n = 0;
        for (const char* type : {"Pad", "Warm Pad", "Pad Lead", "Dark Pad", "Lead"})
            for (const char* pack : {"Pad Bank", "Pads Two", "Padlands", "Keys"})
                db.Add({.name = "P" + std::to_string(n++), .pack = pack, .type = type,
                        .subtype = std::string(type) + " Pad", .styles = {"Pad Style " + std::string(pack)}});
        auto controller = std::make_unique<PresetBrowserController>("", &manager);
        auto index = std::make_unique<PresetDatabaseIndex>(db.DatabasePath(), std::vector<std::string>{"Quirvel V"});
        index->GetModel().AddInstruments({66});
        index->AttachPresetManager(&manager);
        database = &index->GetBrowser();
        database->InitFilters();
        database->UpdateSmartFilledControllers(true);
        Database& sql = *index->GetModel().GetDatabase();
        for (auto [id, name] : std::vector<std::pair<int64_t, std::string>>{{100, "Pad Voyage"}, {101, "Pad Planet"},
                                                                            {102, "Padworks"}})
            sql.Execute("INSERT INTO Purchasable_Packs (product_id, instrument_id, name, baseline, description) "
                        "VALUES (?, 66, ?, '', '')",
                        {id, name});
        for (auto [id, name] : std::vector<std::pair<int64_t, std::string>>{{1, "Pad One"}, {2, "Pad Two"},
                                                                            {3, "Pad Six"}})
            sql.Execute("INSERT INTO Purchasable_Packs_Presets (key_id, product_id, name) VALUES (?, 100, ?)",
                        {id, name});
        PresetDatabaseScanner& startScan = index->GetScanner();
        controller->SetPresetIndex(std::move(index));
        // Handing the controller over starts the browser and its start-up
        // scan on a worker; it ends first (it rewrites the tag rows, and
        // would else do so behind a test's back on a busy machine).
        manager.SetPresetBrowserController(std::move(controller));
        startScan.WaitForScan();
        builder->GetShared().mPresetManager = &manager;
    }
    void TearDown() override
    {
        if (root != nullptr && root->isOnDesktop())
            root->removeFromDesktop();
        BuilderFixture::TearDown();
        manager.SetPresetBrowserController(nullptr);
    }
    bool BuildBar(const std::string& dialogLook = {})
    {
        if (!Build(SearchLayout(dialogLook)))
            return false;
        bar = dynamic_cast<SmartSearchBarPresetBrowser*>(Comp("searchbar"));
        dialog = dynamic_cast<SearchResultDialog*>(Comp("SearchResultDialog"));
        EXPECT_NE(bar, nullptr);
        EXPECT_NE(dialog, nullptr);
        return bar != nullptr && dialog != nullptr;
    }
    // Types the text and lets the bar's delay pass.
    void Type(const std::string& text)
    {
        bar->SetText(text);
        bar->NotifyTextChanged();
        db.nowNs += 500'000'000;
        bar->GetTimer(SmartSearchBar::kRefreshTimer).timerCallback();
    }
    std::map<int, std::vector<std::string>> ShownBySlot() const
    {
        std::map<int, std::vector<std::string>> slots;
        for (SearchResultComponent* item : dialog->GetItems())
            slots[SearchSuggestions::GetResultSlot(static_cast<int64_t>(item->GetFilter().category))].push_back(item->GetValue());
        return slots;
    }
    static juce::KeyPress Key(int code, juce::ModifierKeys mods = {}) { return juce::KeyPress(code, mods, 0); }
    // As the window does: the editor's key listener (the bar) first, then
    // the focused component and its parents.
    bool Dispatch(const juce::KeyPress& key)
    {
        juce::Component* focused = juce::Component::getCurrentlyFocusedComponent();
        if (focused == &bar->GetEditor() && bar->keyPressed(key, focused))
            return true;
        for (juce::Component* c = focused; c != nullptr; c = c->getParentComponent())
            if (c->keyPressed(key))
                return true;
        return false;
    }
    bool ShowOnDesktop()
    {
        root->addToDesktop(0);
        root->setVisible(true);
        bar->mEditing = true;
        bar->GrabFocusAndSelectAll();
        return bar->GetEditor().hasKeyboardFocus(true);
    }

    BrowserTest::Fixture db;
    BasicPresetManager manager;
    DatabaseBrowserController* database = nullptr;
    SmartSearchBarPresetBrowser* bar = nullptr;
    SearchResultDialog* dialog = nullptr;
};

TEST_F(SearchBarTest, PadFillsEachRowWithinItsLimitAndTheRowsWidth)
{
    ASSERT_TRUE(BuildBar()) << Error();
    EXPECT_EQ(dialog->GetSearchBar(), bar);
    EXPECT_FALSE(dialog->IsOpen());
    // Built hidden, whatever its layout says.
    EXPECT_FALSE(dialog->isVisible());
    Type("pad");
    ASSERT_TRUE(dialog->IsOpen());
    const auto slots = ShownBySlot();
    // Types 3 of 4; subtypes 2; styles: the limit gives 3, the third would
    // end past the row's right edge; banks: the first always takes its
    // place, the second does not fit the 150 wide row; store: 2 packs and
    // 2 presets in one row.
    const std::map<int, size_t> expected = {{1, 3}, {2, 2}, {3, 2}, {4, 1}, {5, 4}};
    ASSERT_EQ(slots.size(), expected.size());
    for (const auto& [slot, count] : expected)
        EXPECT_EQ(slots.at(slot).size(), count) << "slot " << slot;
    EXPECT_EQ(dialog->GetVisibleZoneCount(), 5);
    EXPECT_EQ(dialog->getHeight(), 5 * 50);
    EXPECT_FALSE(dialog->GetZone(0)->isVisible());
    EXPECT_TRUE(dialog->GetZone(5)->isVisible());
    // Placed below the bar, as wide as it.
    EXPECT_EQ(dialog->getPosition(), juce::Point<int>(0, 30));
    EXPECT_EQ(dialog->getWidth(), 800);
    for (size_t i = 0; i < dialog->GetItems().size(); ++i)
        EXPECT_EQ(dialog->GetItems()[i]->GetIndex(), static_cast<int32_t>(i));
    SearchResultComponent* store = dialog->GetItems()[8];
    // Equal ranks in name order.
    EXPECT_EQ(store->GetValue(), "Pad Planet");
    EXPECT_EQ(store->getTitle().toStdString(), "Search in sound store : Pad Planet. Press Enter to add this filter");
    EXPECT_EQ(dialog->GetItems()[0]->getTitle().toStdString().rfind("Filter by type : ", 0), 0u);
    EXPECT_EQ(dialog->GetItems()[0]->GetComponentName(), "Type " + dialog->GetItems()[0]->GetValue() + " Filter Result");
    root->setVisible(true);
    Korvane::TestSupport::PaintAndSave(*root, "widgets/search_suggestions.png");

    // Nothing fits: closed; an empty text closes too.
    Type("zzz");
    EXPECT_FALSE(dialog->IsOpen());
    Type("pad");
    EXPECT_TRUE(dialog->IsOpen());
    Type("");
    EXPECT_FALSE(dialog->IsOpen());
}

// A suggestion is as wide as its characters ask, whatever their UTF-8
// length: an accented store pack is measured like a plain one.
TEST_F(SearchBarTest, ASuggestionsWidthCountsItsCharacters)
{
    ASSERT_TRUE(BuildBar()) << Error();
    database->GetModel().GetDatabase()->Execute(
        "INSERT INTO Purchasable_Packs (product_id, instrument_id, name, baseline, description) "
        "VALUES (103, 66, ?, '', '')",
        {std::string("Pad \xC3\x89lan")});
    Type("lan");
    ASSERT_TRUE(dialog->IsOpen());
    const SearchResultComponent* plain = nullptr;
    const SearchResultComponent* accented = nullptr;
    for (const SearchResultComponent* item : dialog->GetItems()) {
        if (item->GetValue() == "Pad Planet")
            plain = item;
        if (item->GetValue() == "Pad \xC3\x89lan")
            accented = item;
    }
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(accented, nullptr);
    // 16 a character and 30 more, at the GUI's scale: 10 and 8 characters.
    const double scale = plain->getWidth() / (16.0 * 10 + 30);
    EXPECT_EQ(accented->getWidth(), static_cast<int>(std::lround((16.0 * 8 + 30) * scale)));
}

TEST_F(SearchBarTest, ArrowsWalkTheRowsAndEscapeClosesThenLeavesTheEdit)
{
    ASSERT_TRUE(BuildBar()) << Error();
    if (!ShowOnDesktop())
        GTEST_SKIP() << "this display gives no window the keyboard focus (run under xvfb-run)";
    Type("pad");
    ASSERT_TRUE(dialog->IsOpen());
    const auto& items = dialog->GetItems();
    // Index of the first item of each row: types 0, subtypes 3, styles 5,
    // banks 7, store 8.
    struct Step
    {
        int key;
        int64_t selected;  // -1: none
        bool barFocused;
    } steps[] = {
        {juce::KeyPress::downKey, 0, false},  {juce::KeyPress::rightKey, 1, false},
        {juce::KeyPress::downKey, 3, false},  {juce::KeyPress::leftKey, 2, false},
        {juce::KeyPress::downKey, 3, false},  {juce::KeyPress::downKey, 5, false},
        {juce::KeyPress::downKey, 7, false},  {juce::KeyPress::downKey, 8, false},
        {juce::KeyPress::rightKey, 9, false}, {juce::KeyPress::upKey, 7, false},
        {juce::KeyPress::upKey, 5, false},    {juce::KeyPress::upKey, 3, false},
        {juce::KeyPress::upKey, 0, false},    {juce::KeyPress::upKey, -1, true},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(std::to_string(s.key) + " to " + std::to_string(s.selected));
        juce::Component* focused = juce::Component::getCurrentlyFocusedComponent();
        ASSERT_NE(focused, nullptr);
        EXPECT_TRUE(Dispatch(Key(s.key)));
        EXPECT_EQ(dialog->GetSelectedItem(),
                  s.selected < 0 ? nullptr : items[static_cast<size_t>(s.selected)]);
        if (s.selected >= 0) {
            EXPECT_EQ(juce::Component::getCurrentlyFocusedComponent(), items[static_cast<size_t>(s.selected)]);
        }
        EXPECT_EQ(bar->GetEditor().hasKeyboardFocus(true), s.barFocused);
        EXPECT_TRUE(dialog->IsOpen());
    }
    // The selected item is drawn apart from the others.
    ASSERT_TRUE(Dispatch(Key(juce::KeyPress::downKey)));
    EXPECT_NE(items[0]->GetItemBackground(), items[1]->GetItemBackground());

    // Escape with the suggestions open: closed, the text kept and
    // selected, still editing; a second Escape leaves the edit.
    EXPECT_TRUE(Dispatch(Key(juce::KeyPress::escapeKey)));
    EXPECT_FALSE(dialog->IsOpen());
    EXPECT_EQ(bar->GetText(), "pad");
    EXPECT_EQ(bar->GetEditor().getHighlightedText(), "pad");
    EXPECT_TRUE(bar->GetEditor().hasKeyboardFocus(true));
    EXPECT_FALSE(bar->keyPressed(Key(juce::KeyPress::escapeKey), &bar->GetEditor()));
    // The editor posts its Escape to itself.
    Dispatch(Key(juce::KeyPress::escapeKey));
    juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
    EXPECT_FALSE(bar->mEditing);
    EXPECT_EQ(bar->GetText(), "pad");
}

// The bar itself focused (as keyboard navigation leaves it) closes the
// suggestions; Return on it starts the edit again and, as its editor takes
// the focus, brings back the suggestions of the text it holds.
TEST_F(SearchBarTest, ReturnOnTheBarBringsBackTheSuggestionsOfItsText)
{
    ASSERT_TRUE(BuildBar()) << Error();
    if (!ShowOnDesktop())
        GTEST_SKIP() << "this display gives no window the keyboard focus (run under xvfb-run)";
    Type("pad");
    ASSERT_TRUE(dialog->IsOpen());
    bar->setWantsKeyboardFocus(true);
    const auto focusTheBar = [this] {
        bar->mEditing = false;
        bar->grabKeyboardFocus();
    };
    focusTheBar();
    ASSERT_TRUE(bar->hasKeyboardFocus(false));
    EXPECT_FALSE(dialog->IsOpen());
    EXPECT_TRUE(Dispatch(Key(juce::KeyPress::returnKey)));
    EXPECT_TRUE(bar->GetEditor().hasKeyboardFocus(true));
    EXPECT_TRUE(dialog->IsOpen());
    EXPECT_FALSE(dialog->GetItems().empty());
    EXPECT_EQ(bar->GetText(), "pad");

    // With an empty text there is nothing to bring back.
    focusTheBar();
    ASSERT_TRUE(bar->hasKeyboardFocus(false));
    bar->SetText({});
    EXPECT_TRUE(Dispatch(Key(juce::KeyPress::returnKey)));
    EXPECT_TRUE(bar->GetEditor().hasKeyboardFocus(true));
    EXPECT_FALSE(dialog->IsOpen());
}

// A click elsewhere on the desktop ends the edit and closes the
// suggestions; a click on the bar itself leaves both as they are.
TEST_F(SearchBarTest, AClickOutsideTheBarClosesTheSuggestions)
{
    ASSERT_TRUE(BuildBar()) << Error();
    if (!ShowOnDesktop())
        GTEST_SKIP() << "this display gives no window the keyboard focus (run under xvfb-run)";
    Type("pad");
    ASSERT_TRUE(dialog->IsOpen());
    const auto clickAt = [this](juce::Point<int> screen) {
        Korvane::JuceKorvaneLib::SimulatedMouseParams at;
        at.x = at.mouseDownX = static_cast<float>(screen.x);
        at.y = at.mouseDownY = static_cast<float>(screen.y);
        bar->HandleDesktopMouseUp(Korvane::JuceKorvaneLib::MakeSimulatedMouseEvent(at));
    };
    clickAt(bar->getScreenBounds().getCentre());
    EXPECT_TRUE(dialog->IsOpen());
    clickAt(bar->getScreenBounds().getBottomRight() + juce::Point<int>(40, 40));
    EXPECT_FALSE(dialog->IsOpen());
    EXPECT_EQ(bar->GetText(), "pad");
}

TEST_F(SearchBarTest, ReturnOnASuggestionAddsItsFilterAndEmptiesTheField)
{
    ASSERT_TRUE(BuildBar()) << Error();
    std::vector<int> validated;
    SignalSlotEntry entry;
    ASSERT_TRUE(bar->GetSignal("FilterValidated", entry));
    boost::signals2::scoped_connection c =
        boost::any_cast<boost::signals2::signal<void(int)>*>(entry.mValue)->connect([&](int v) {
            validated.push_back(v);
        });
    Type("pad");
    ASSERT_TRUE(dialog->IsOpen());
    // Banks row: its only item.
    const int64_t bank = 7;
    ASSERT_EQ(SearchSuggestions::GetResultSlot(static_cast<int64_t>(dialog->GetItems()[bank]->GetFilter().category)), 4);
    const std::string name = dialog->GetItems()[bank]->GetValue();
    EXPECT_FALSE(bar->ApplySearchResult(-1));
    EXPECT_FALSE(bar->ApplySearchResult(static_cast<int64_t>(dialog->GetItems().size())));
    EXPECT_TRUE(validated.empty());
    ASSERT_TRUE(bar->ApplySearchResult(bank));
    EXPECT_EQ(validated, (std::vector<int>{1, 0}));
    EXPECT_FALSE(dialog->IsOpen());
    EXPECT_EQ(bar->GetText(), "");
    const auto& entries = database->GetActiveFilterList().GetEntries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries.front().category, FilterCategory::Bank);
    EXPECT_EQ(entries.front().value, name);

    // Offered again, the bank in force is drawn in the active colour.
    Type("pad");
    ASSERT_TRUE(dialog->IsOpen());
    for (SearchResultComponent* item : dialog->GetItems())
        EXPECT_EQ(item->GetItemTextColour() == juce::Colour(0xFFFFC040),
                  item->GetValue() == name && SearchSuggestions::GetResultSlot(static_cast<int64_t>(item->GetFilter().category)) == 4)
            << item->GetValue();
}

// Every suggestion is made with the drop-down's colours: its text colour (the
// look-and-feel's label text without one), its background, and the text
// colour lightened, which the selected suggestion shows behind its text
// while its text keeps its colour; a white text colour gives it none.
// Closed, the selected suggestion's text takes the drop-down's text colour.
TEST_F(SearchBarTest, TheSelectedSuggestionShowsTheDropDownsLightenedTextColour)
{
    const struct
    {
        const char* look;
        uint32_t text;     // 0: the look-and-feel's label text
        uint32_t selected; // the selected suggestion's background
    } cases[] = {
        {"text-color=\"0xFF405060\"", 0xFF405060, 0xFF77828D},
        {"text-color=\"0x80405060\"", 0x80405060, 0x8077828D},
        {"text-color=\"0xFFFFFFFF\"", 0xFFFFFFFF, 0x00000000},
        {"", 0, 0},
    };
    bool first = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.look);
        if (!first) {
            NewBuilder();
            builder->GetShared().mPresetManager = &manager;
        }
        first = false;
        ASSERT_TRUE(BuildBar(c.look)) << Error();
        const juce::Colour text = c.text != 0 ? juce::Colour(c.text) : dialog->findColour(juce::Label::textColourId);
        Type("pad");
        ASSERT_TRUE(dialog->IsOpen());
        const auto& items = dialog->GetItems();
        ASSERT_GE(items.size(), 2u);
        for (SearchResultComponent* item : items) {
            EXPECT_EQ(item->GetItemColours().text, text) << item->GetValue();
            EXPECT_EQ(item->GetItemColours().second, juce::Colour(0xFF303840)) << item->GetValue();
        }
        dialog->SelectNextCategoryRow();
        ASSERT_EQ(dialog->GetSelectedItem(), items[0]);
        if (c.text != 0) {
            EXPECT_EQ(items[0]->GetItemBackground(), juce::Colour(c.selected));
        } else {
            const uint32_t argb = text.getARGB();
            const auto toward = [](uint32_t v) {
                return static_cast<uint32_t>(std::lround(255.0 - (255.0 - v) * 0.71428573));
            };
            const uint32_t lightened = (argb & 0xFF000000u) | toward((argb >> 16) & 0xFFu) << 16 |
                                       toward((argb >> 8) & 0xFFu) << 8 | toward(argb & 0xFFu);
            EXPECT_EQ(items[0]->GetItemBackground(),
                      (lightened & 0xFFFFFFu) == 0xFFFFFFu ? juce::Colour() : juce::Colour(lightened));
        }
        EXPECT_EQ(items[0]->GetItemTextColour(), juce::Colour(0xFFE0E0E0)) << "the selection changed the text colour";
        EXPECT_EQ(items[1]->GetItemBackground(), juce::Colour(0xFF3A4450));
        EXPECT_EQ(items[1]->GetItemTextColour(), juce::Colour(0xFFE0E0E0));
        Korvane::TestSupport::PaintAndSave(*dialog, std::string("screens/search_suggestions_selected_") +
                                               (c.text != 0 ? juce::String::toHexString(static_cast<int>(c.text))
                                                                  .toStdString()
                                                            : std::string("lookandfeel")) +
                                               ".png");
        dialog->Close();
        EXPECT_EQ(items[0]->GetItemTextColour(), text);
    }
}

TEST_F(SearchBarTest, ScreenReaderTextsNameTheActiveFilters)
{
    ASSERT_TRUE(BuildBar()) << Error();
    const std::string typeIn = " Type in to search presets then press Enter to apply filter, use arrow keys to select "
                               "filters or tab to exit the editor. ";
    bar->UpdateEditorTitle();
    EXPECT_EQ(bar->GetEditor().getTitle().toStdString(), "Search editor, Currently  no active filters." + typeIn);
    ActiveFilterList& list = database->GetActiveFilterList();
    list.Add(ActiveFilter(FilterCategory::Type, "Pad", database, nullptr));
    list.Add(ActiveFilter(FilterCategory::Bank, "Keys", database, nullptr));
    bar->UpdateEditorTitle();
    EXPECT_EQ(bar->GetEditor().getTitle().toStdString(),
              "Search editor, Currently 2 Active filters : Keys, Pad, " + typeIn);
    bar->SetText("warm");
    bar->UpdateEditorTitle();
    EXPECT_EQ(bar->GetEditor().getTitle().toStdString(),
              "Search editor, Currently 2 Active filters : Keys, Pad,  Press Enter to filter by current name : warm, "
              "type in to change it, use arrow keys to select filters or tab to exit the editor. ");
}

TEST_F(SearchBarTest, TheElementsBuildTheirWidgetsAndNeedTheController)
{
    ASSERT_TRUE(BuildBar()) << Error();
    for (const char* name : {"smartsearchbarpresetbrowser", "search-result-dialog"})
        for (const std::string& standIn : builder->StandInElementNames())
            EXPECT_NE(standIn, name);
    // Without a browser controller neither element is built.
    for (const char* element : {"smartsearchbarpresetbrowser", "search-result-dialog"}) {
        NewBuilder();
        BasicPresetManager bare;
        builder->GetShared().mPresetManager = &bare;
        EXPECT_FALSE(Build("<rootnode><components x=\"0\" y=\"0\" w=\"100\" h=\"100\"><" + std::string(element) +
                           " title=\"x\" x=\"0\" y=\"0\" w=\"10\" h=\"10\"/></components></rootnode>"))
            << element;
        EXPECT_NE(Error().find("The preset Browser Controller hasn't been created yet"), std::string::npos)
            << Error();
    }
}

}  // namespace
}  // namespace BuilderTest
