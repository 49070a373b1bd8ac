// The preset browser built by the real builder from a small layout over a
// real database: the result list and its header (counts, liking, drags,
// screen-reader texts, the delete confirmation), the search, the filter
// lists bound by name, the liked page and the load of a clicked row.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <boost/any.hpp>
#include <gtest/gtest.h>

#include "BrowserTestSupport.h"
#include "BuilderTestSupport.h"
#include "jucekorvanelib/DeclarativeUI/MenuRunner.h"
#include "jucekorvanelib/Json/RecordFileHost.h"
#include "jucekorvanelib/Json/TagFile.h"
#include "jucekorvanelib/UserPresets/TagsModel.h"
#include "jucekorvanelib/DeclarativeUI/SimulatedMouseEvent.h"
#include "jucekorvanelib/Preset/PresetBrowser.h"
#include "jucekorvanelib/Preset/PresetBrowserController.h"
#include "jucekorvanelib/PresetBrowser/PresetDatabaseIndex.h"
#include "jucekorvanelib/SoundStore/SoundStoreController.h"
#include "jucekorvanelib/UserPresets/PlaylistAccess.h"
#include "jucekorvanelib/dialogs/MessagePopup.h"
#include "jucekorvanelib/dialogs/TextInputPopup.h"
#include "basictools/Resources.h"
#include "jucekorvanelib/graphics/AFont.h"
#include "jucekorvanelib/widgets/presetbrowser/EditableButton.h"
#include "jucekorvanelib/widgets/presettoolbar/ProductLinks.h"
#include "jucekorvanelib/widgets/presetbrowser/SmartFilledComponent.h"
#include "jucekorvanelib/widgets/text/SmartSearchBar.h"
#include "testsupport/Artefacts.h"

namespace BuilderTest {
namespace {

using namespace Korvane::JuceKorvaneLib;

const std::string kListLook =
    "title-color=\"0xFFFFD060\" header-color=\"0xFF909090\" bar-color=\"0xFF3070C0\" font=\"&lt;Sans-Serif&gt;\" "
    "fontsize-title=\"14\" fontsize=\"12\" scrollbar-width=\"6\" row-height=\"20\" padding-x=\"0.01\" "
    "bg-hover-color=\"0xFF303840\" bg-active-color=\"0xFF2A5080\" text-hover-color=\"0xFFFFFFFF\" "
    "text-active-color=\"0xFFFFFFFF\" text-color-grey=\"0xFF9A9A9A\" bg-color=\"0xFF101418\" "
    "text-color=\"0xFFE8E8E8\"";

std::string Layout(bool packs = true, const std::string& extra = "")
{
    return "<rootnode><components x=\"0\" y=\"0\" w=\"800\" h=\"600\">"
           "<message-popup title=\"MessagePopup\" x=\"0\" y=\"0\" w=\"300\" h=\"150\">"
           "<smartcomponent title=\"MessagePopup Title\" x=\"0\" y=\"0\" w=\"300\" h=\"20\"/>"
           "<smartcomponent title=\"MessagePopup Message\" x=\"0\" y=\"20\" w=\"300\" h=\"60\"/>"
           "<ibutton title=\"MessagePopup Buttons 1\" x=\"20\" y=\"110\" w=\"80\" h=\"30\"/>"
           "<ibutton title=\"MessagePopup Buttons 2\" x=\"110\" y=\"110\" w=\"80\" h=\"30\"/>"
           "</message-popup>"
           "<text-input-popup title=\"TextInputPopup\" x=\"0\" y=\"0\" w=\"300\" h=\"160\">"
           "<smartcomponent title=\"TextInputPopup Title\" x=\"10\" y=\"5\" w=\"280\" h=\"30\"/>"
           "<smartcomponent title=\"TextInputPopup Message\" x=\"10\" y=\"40\" w=\"280\" h=\"30\"/>"
           "<textbox title=\"TextInputPopup Text Entry\" x=\"10\" y=\"80\" w=\"280\" h=\"30\" editable=\"1\"/>"
           "<ibutton title=\"TextInputPopup Buttons 1\" x=\"20\" y=\"120\" w=\"80\" h=\"30\"/>"
           "<ibutton title=\"TextInputPopup Buttons 2\" x=\"110\" y=\"120\" w=\"80\" h=\"30\"/>"
           "</text-input-popup>"
           "<presetbrowser title=\"Browser\" x=\"0\" y=\"0\" w=\"800\" h=\"600\">"
           "<smartsearchbar title=\"searchbar\" x=\"0\" y=\"0\" w=\"300\" h=\"30\" editable=\"1\"/>"
           "<activefilterscomponent title=\"Active Filters\" x=\"0\" y=\"35\" w=\"800\" h=\"20\" item-h=\"20\" "
           "last-element=\"1\" last-element-name=\"Clear all\"/>" +
           std::string(packs ? "<smartfilledcomponent title=\"List Packs Filter\" x=\"0\" y=\"60\" w=\"800\" h=\"20\" "
                               "item-h=\"20\"/>"
                             : "<smartcomponent title=\"List Packs Filter\" x=\"0\" y=\"60\" w=\"10\" h=\"10\"/>") +
           "<smartfilledcomponent title=\"List Types Filter\" x=\"0\" y=\"90\" w=\"800\" h=\"20\" item-h=\"20\"/>"
           "<presetbrowserresultlistheader title=\"PRL Header\" x=\"0\" y=\"120\" w=\"800\" h=\"30\" " +
           kListLook +
           ">"
           "<button title=\"PRL Header Favorites Button\" x=\"10\" y=\"0\" w=\"20\" h=\"20\"/>"
           "<button title=\"PRL Header Featured Button\" x=\"300\" y=\"0\" w=\"20\" h=\"20\"/>"
           "</presetbrowserresultlistheader>"
           "<presetbrowserresultlist title=\"PRL Body\" x=\"0\" y=\"150\" w=\"800\" h=\"20\" " +
           kListLook +
           "/>"
           "<button title=\"Liked Sounds Button\" x=\"700\" y=\"0\" w=\"80\" h=\"20\"/>" +
           extra + "</presetbrowser></components></rootnode>";
}

struct LoadRecorder : BasicPresetManager
{
    void RequestPresetLoad(const PresetLoadRequest& request) override { loads.push_back(request); }
    bool NotifyBrowserEvent() override
    {
        ++browserEvents;
        return false;
    }
    using BasicPresetManager::AddUsageEvent;
    void AddUsageEvent(const std::string& category, const std::string& event, const nlohmann::json& content,
                       int32_t) override
    {
        const std::string path = content.is_object() ? content.value("path", std::string()) : content.dump();
        usage.push_back(category + "/" + event + "/" + path.substr(path.find_last_of('/') + 1));
    }
    std::vector<PresetLoadRequest> loads;
    int browserEvents = 0;
    std::vector<std::string> usage;  // category/event/the preset path's last name
};

struct ListRecorder : PresetsResultList::IListener
{
    void LikedChanged(const std::unordered_map<int, SBrowserRow>& rows) override
    {
        std::vector<int> indices;
        for (const auto& [i, row] : rows)
            indices.push_back(i * 2 + (row.liked ? 1 : 0));
        std::sort(indices.begin(), indices.end());
        liked.push_back(indices);
    }
    std::vector<std::vector<int>> liked;
};

class BrowserWidgetTest : public BuilderFixture
{
protected:
    void SetUp() override
    {
        BuilderFixture::SetUp();
        db.Add({.name = "Deep Sub", .pack = "Factory", .type = "Bass", .designer = "Ann"});
        db.Add({.name = "Rhodes", .pack = "Keys Bank", .type = "Keys", .designer = "Bob", .favorite = true});
        db.Add({.name = "Choir", .pack = "Keys Bank", .type = "Pad", .designer = "Bob"});
        std::unique_ptr<PresetBrowserController> controller =
            withStore ? std::make_unique<SoundStoreController>((db.dir.Path() / "packs.db3").string(), &manager)
                      : std::make_unique<PresetBrowserController>("", &manager);
        auto index = std::make_unique<PresetDatabaseIndex>(db.DatabasePath(), std::vector<std::string>{"Quirvel V"});
        index->GetModel().AddInstruments({66});
        index->AttachPresetManager(&manager);
        database = &index->GetBrowser();
        database->InitFilters();
        database->UpdateSmartFilledControllers(true);
        browserController = controller.get();
        PresetDatabaseScanner& startScan = index->GetScanner();
        controller->SetPresetIndex(std::move(index));
        // Handing the controller over starts the browser and its start-up
        // scan on a worker; it ends first (it rewrites the tag rows, and
        // would else do so behind a test's back on a busy machine).
        manager.SetPresetBrowserController(std::move(controller));
        startScan.WaitForScan();
        builder->GetShared().mPresetManager = &manager;
    }
    bool BuildBrowser(bool packs = true, const std::string& extra = "")
    {
        if (!Build(Layout(packs, extra)))
            return false;
        browser = dynamic_cast<PresetBrowser*>(Comp("Browser"));
        EXPECT_NE(browser, nullptr);
        return browser != nullptr;
    }
    std::vector<std::string> RowNames() const
    {
        std::vector<std::string> names;
        for (const SBrowserRow& r : browser->GetResultList()->GetRows())
            names.push_back(r.texts[0]);
        return names;
    }
    juce::MouseEvent ClickAt(juce::Component& c, int x, int y, int mods = juce::ModifierKeys::leftButtonModifier)
    {
        SimulatedMouseParams p;
        p.x = static_cast<float>(x);
        p.y = static_cast<float>(y);
        p.eventComponent = &c;
        p.mouseDownX = p.x;
        p.mouseDownY = p.y;
        p.modifiers = mods;
        return MakeSimulatedMouseEvent(p);
    }
    void ClickRow(int row, int x, int mods = juce::ModifierKeys::leftButtonModifier)
    {
        PresetBrowserResultList& list = *browser->GetResultList();
        const int y = list.RowTop(row) + list.GetRowHeight() / 2;
        // Far from the last click: never a double click.
        db.nowNs += 2'000'000'000;
        const juce::MouseEvent e = ClickAt(list, x, y, mods);
        list.mouseDown(e);
        list.mouseUp(e);
    }
    template <class Sig, class F>
    boost::signals2::connection Listen(SmartComponent& c, const char* name, F f)
    {
        SignalSlotEntry entry;
        EXPECT_TRUE(c.GetSignal(name, entry)) << name;
        return boost::any_cast<boost::signals2::signal<Sig>*>(entry.mValue)->connect(f);
    }
    void TearDown() override
    {
        BuilderFixture::TearDown();
        manager.SetPresetBrowserController(nullptr);
    }

    BrowserTest::Fixture db;
    LoadRecorder manager;
    // The browser controller is the sound store's.
    bool withStore = false;
    PresetBrowserController* browserController = nullptr;
    DatabaseBrowserController* database = nullptr;
    PresetBrowser* browser = nullptr;
};

TEST_F(BrowserWidgetTest, TheBrowserBindsItsListsAndShowsTheQuerysRows)
{
    ASSERT_TRUE(BuildBrowser()) << Error();
    EXPECT_TRUE(database->IsBrowserShown());
    EXPECT_EQ(database->GetBrowserComponent(), browser);
    auto* types = dynamic_cast<SmartFilledComponent*>(Comp("List Types Filter"));
    ASSERT_NE(types, nullptr);
    EXPECT_EQ(types->GetController(), &database->GetTypesController());
    // Bound showing the selection only, then opened as its category is.
    EXPECT_FALSE(types->IsShowingSelectedOnly());
    EXPECT_EQ(types->GetVisibleNames(), (std::set<std::string>{"Bass", "Keys", "Pad"}));
    EXPECT_EQ(RowNames(), BrowserTest::Fixture::Names(*database));
    EXPECT_EQ(RowNames().size(), 3u);
    EXPECT_EQ(browser->GetResultHeader()->GetCountText(), "3 presets");
    // The third column shows the designer; the type column the type.
    EXPECT_EQ(browser->GetResultList()->GetRows().front().texts[2], "Bob");

    // A typed search, once the bar's delay has passed.
    SmartSearchBar* bar = browser->GetSearchBar();
    ASSERT_NE(bar, nullptr);
    boost::signals2::scoped_connection wire = Listen<void()>(*bar, "SearchChanged", [this] {
        browser->Invoke<void()>("UpdateSearchBar");
    });
    bar->SetText("rho");
    bar->NotifyTextChanged();
    db.nowNs += 500'000'000;
    bar->GetTimer(SmartSearchBar::kRefreshTimer).timerCallback();
    EXPECT_EQ(RowNames(), (std::vector<std::string>{"Rhodes"}));
    EXPECT_EQ(RowNames(), BrowserTest::Fixture::Names(*database));

    // A type filter, with the search emptied.
    bar->SetText("");
    browser->Invoke<void()>("UpdateSearchBar");
    EditableButton* pad = types->FindItem("Pad");
    ASSERT_NE(pad, nullptr);
    juce::Component& padComponent = *pad;
    padComponent.mouseDown(ClickAt(*pad, 2, 2));
    padComponent.mouseUp(ClickAt(*pad, 2, 2));
    EXPECT_EQ(RowNames(), (std::vector<std::string>{"Choir"}));
    auto* active = dynamic_cast<SimpleFilledComponent*>(Comp("Active Filters"));
    ASSERT_NE(active, nullptr);
    EXPECT_EQ(active->GetItemButton(0)->GetText(), "Pad");

    // A click on a row loads its preset.
    ClickRow(0, 400);
    ASSERT_EQ(manager.loads.size(), 1u);
    EXPECT_NE(std::filesystem::path(manager.loads[0].path).string().find("Choir"), std::string::npos);
    Korvane::TestSupport::PaintAndSave(*browser, "widgets/preset_browser.png");
}

// Missing content is told in the GUI's message popup, as an error with a
// way to reinstall.
TEST_F(BrowserWidgetTest, MissingFilesAreToldInTheMessagePopup)
{
    ASSERT_TRUE(BuildBrowser()) << Error();
    auto* popup = dynamic_cast<MessagePopup*>(Comp("MessagePopup"));
    ASSERT_NE(popup, nullptr);
    browser->ShowMissingFilesMessage();
    EXPECT_TRUE(popup->isVisible());
    EXPECT_EQ(popup->GetType(), IMessagePopup::Error);
    EXPECT_EQ(popup->GetPopupMessage(), "Some files are missing\nSoftware can be used but you might miss some content.");
    EXPECT_EQ(popup->GetPopupButtonText(1), "Reinstall");
    EXPECT_EQ(popup->GetPopupButtonText(2), "Ok");
}

TEST_F(BrowserWidgetTest, TheLikedPageIsTheViewModeTheHostKeeps)
{
    ASSERT_TRUE(BuildBrowser()) << Error();
    ASSERT_TRUE(browser->Invoke<void()>("SetLikedMode"));
    EXPECT_EQ(browserController->GetViewMode(), 1);
    EXPECT_EQ(RowNames(), (std::vector<std::string>{"Rhodes"}));
    ASSERT_TRUE(browser->Invoke<void()>("SetHomeMode"));
    EXPECT_EQ(browserController->GetViewMode(), 0);
    EXPECT_EQ(RowNames().size(), 3u);

    // A restored view mode opens the browser on the liked presets.
    browserController->SetViewMode(1, true);
    NewBuilder();
    builder->GetShared().mPresetManager = &manager;
    ASSERT_TRUE(BuildBrowser()) << Error();
    EXPECT_EQ(RowNames(), (std::vector<std::string>{"Rhodes"}));
    ASSERT_NE(browser->GetLikedButton(), nullptr);
    EXPECT_TRUE(browser->GetLikedButton()->GetToggleState()) << "the restored liked page's button is not pressed";
}

// The liked page's button shows pressed while the list is on the liked
// presets, whichever road chose them; a click on the pressed button leaves
// it pressed.
TEST_F(BrowserWidgetTest, TheLikedButtonIsPressedExactlyWhileTheLikedPresetsAreListed)
{
    ASSERT_TRUE(BuildBrowser()) << Error();
    Button* liked = browser->GetLikedButton();
    ASSERT_NE(liked, nullptr);
    EXPECT_FALSE(liked->GetToggleState());
    struct Step
    {
        const char* road;
        std::function<void()> act;
        bool pressed;
    };
    const Step steps[] = {
        {"the SetLikedMode slot", [&] { browser->Invoke<void()>("SetLikedMode"); }, true},
        {"the SetHomeMode slot", [&] { browser->Invoke<void()>("SetHomeMode"); }, false},
        {"the browser's list mode (the editor's shortcut)", [&] { browser->SetListMode(PresetBrowser::kLikedPresets, true); }, true},
        {"the controller's tag section (the tags list)", [&] { database->SetBrowseSection(2, false); }, false},
        {"the controller's liked section (a keyboard)", [&] { database->SetBrowseSection(1, true); }, true},
        {"a click on the pressed button", [&] {
             // The button toggles itself off, then its click asks for the
             // liked presets (the GUI description's connection).
             const juce::Point<int> centre = liked->getLocalBounds().getCentre();
             liked->mouseDown(ClickAt(*liked, centre.x, centre.y));
             liked->mouseUp(ClickAt(*liked, centre.x, centre.y));
             ASSERT_FALSE(liked->GetToggleState());
             browser->Invoke<void()>("SetLikedMode");
         }, true},
        {"the user presets", [&] { browser->SetUserFilter(true); }, false},
    };
    for (const Step& step : steps) {
        step.act();
        EXPECT_EQ(liked->GetToggleState(), step.pressed) << step.road;
        EXPECT_EQ(database->GetModel().GetQueryState().listMode == 1, step.pressed) << step.road;
    }
}

// The list shows the preset manager's current preset selected, and the
// model takes it as its current one; not a playlist's preset, nor a state
// the host restored once it was changed, nor a preset of another bank than
// those the bank filter holds.
TEST_F(BrowserWidgetTest, TheCurrentPresetsRowFollowsPlaylistsRestoredStatesAndTheBankFilter)
{
    ASSERT_TRUE(BuildBrowser()) << Error();
    const std::vector<std::string> names = RowNames();
    const auto rhodes = static_cast<int>(std::find(names.begin(), names.end(), "Rhodes") - names.begin());
    ASSERT_LT(rhodes, 3);
    struct Case
    {
        const char* what;
        int32_t playlist;
        bool restored;
        bool modified;
        std::vector<std::string> banks;
        bool shown;
    };
    const Case cases[] = {
        {"plain", 0, false, false, {}, true},
        {"playlist preset", 3, false, false, {}, false},
        {"restored, modified", 0, true, true, {}, false},
        {"restored, unchanged", 0, true, false, {}, true},
        {"changed, not restored", 0, false, true, {}, true},
        {"its bank filtered", 0, false, false, {"Keys Bank"}, true},
        {"another bank filtered", 0, false, false, {"Factory"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PresetBrowserModel& model = database->GetModel();
        model.ResetCurrentPreset();
        database->GetPacksController().SetSelectedItems(c.banks, false);
        const PresetListEntry entry = model.GetEntries()[static_cast<size_t>(rhodes)];
        PresetData current;
        current.mId = entry.identity;
        current.mId.mPlaylistPreset = c.playlist;
        current.mId.mExtraFlag = c.restored;
        manager.SetCurrentPreset(current, std::filesystem::path(entry.path).wstring(), 0);
        manager.SetModified(c.modified);
        browser->UpdateResultListToCurrentPreset();
        EXPECT_EQ(browser->GetResultList()->GetSelection(),
                  c.shown ? std::vector<int>{rhodes} : std::vector<int>{});
        EXPECT_EQ(model.GetCurrentIndex(), c.shown ? rhodes : -1);
        EXPECT_EQ(model.GetCurrentPreset().mName, c.shown ? "Rhodes" : "");
    }
    manager.SetModified(false);
}

// The rows: the third column's product choice names the instrument, and a
// multi preset of two parts is marked.
TEST_F(BrowserWidgetTest, RowsCarryTheProductNameAndTheMultiMark)
{
    ASSERT_TRUE(BuildBrowser()) << Error();
    auto& entries = database->GetModel().GetEntries();
    ASSERT_EQ(entries.size(), 3u);
    PresetDataId& multi = entries[0].identity;
    multi.mMode = PresetDataId::eMode_Multi;
    multi.mInstrumentId = 60;
    multi.mInstrumentPart1 = 66;
    multi.mInstrumentPart2 = 66;
    // One part only: not a multi of two parts.
    entries[1].identity.mMode = PresetDataId::eMode_Multi;
    entries[1].identity.mInstrumentId = 60;
    entries[1].identity.mInstrumentPart1 = 66;
    browser->GetResultHeader()->GetColumns()[2].choice = 2;
    std::vector<SBrowserRow> rows;
    browser->FillResultRows(rows);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(std::vector<bool>({rows[0].multi, rows[1].multi, rows[2].multi}),
              std::vector<bool>({true, false, false}));
    EXPECT_EQ(rows[2].texts[2], database->GetInstrumentName(entries[2].identity));
    EXPECT_EQ(rows[2].texts[2], "Quirvel V");
}

// A sort by a column ends featured-first (its toggle goes off) and the random
// order; featured-first turned on clears the header's sort column.
TEST_F(BrowserWidgetTest, SortingEndsFeaturedFirstAndTheRandomOrder)
{
    ASSERT_TRUE(BuildBrowser()) << Error();
    PresetsResultListHeader& header = *browser->GetResultHeader();
    ASSERT_NE(header.GetFeaturedButton(), nullptr);
    header.SetSortColumn(1);
    header.GetFeaturedButton()->SetToggleState(true);
    header.NotifyFeaturedToggled(true, true);
    EXPECT_EQ(header.GetSortColumn(), 0);
    ASSERT_TRUE(browser->Invoke<void(int)>("SetRandomPresetMode", 1));
    ASSERT_TRUE(database->IsRandomOrder());
    auto& state = database->GetModel().GetQueryState();
    ASSERT_TRUE(state.featuredFirst);

    browser->OnSortChanged(1, 0, false);
    EXPECT_FALSE(state.featuredFirst);
    EXPECT_FALSE(header.GetFeaturedButton()->GetToggleState());
    EXPECT_FALSE(database->IsRandomOrder());
    EXPECT_EQ(state.sortColumn, 2);
    float featured = -1.0f;
    ASSERT_TRUE(manager.GetPreference("Pref_presetbrowserresultlist_featured", featured));
    EXPECT_EQ(featured, 0.0f);
}

// A bank chosen by name (the toolbar's way into the browser) filters the
// list by it and gives the list its status line.
TEST_F(BrowserWidgetTest, ABankChosenByNameFiltersTheListAndSetsItsStatus)
{
    ASSERT_TRUE(BuildBrowser()) << Error();
    std::vector<std::string> banks;
    boost::signals2::scoped_connection wire =
        Listen<void(const std::string&)>(*browser, "SetBankName", [&](const std::string& b) { banks.push_back(b); });
    IPresetBrowserView* view = database->GetBrowserView();
    ASSERT_EQ(view, static_cast<IPresetBrowserView*>(browser));
    view->SelectPack("Keys Bank", true);
    EXPECT_EQ(database->GetPacksController().GetSelectedItems(), std::vector<std::string>{"Keys Bank"});
    EXPECT_EQ(RowNames().size(), 2u);
    EXPECT_EQ(banks, std::vector<std::string>{"Keys Bank"});
    EXPECT_EQ(browser->GetResultList()->GetStatusText(), "Keys Bank presets, 2 presets found");
}

// A controller keyboard browses through the tree of the browser's
// categories: the keyboard's options and display reach it through the
// browser controller, a category jump presses the browser's filter button of
// that category and shows the category on the keyboard, and the keyboard's
// characteristics are the genres.
TEST_F(BrowserWidgetTest, KeyboardBrowsingPressesTheBrowsersButtonsAndShowsOnTheKeyboard)
{
    const std::string buttons = "<button title=\"Types Filter Button\" x=\"0\" y=\"500\" w=\"60\" h=\"20\"/>"
                                "<button title=\"Characteristics Filter Button\" x=\"70\" y=\"500\" w=\"60\" h=\"20\"/>"
                                "<button title=\"Packs Filter Button\" x=\"140\" y=\"500\" w=\"60\" h=\"20\"/>";
    ASSERT_TRUE(BuildBrowser(true, buttons)) << Error();
    std::vector<BrowseDisplay> shown;
    KeyboardBrowseHooks hooks;
    hooks.show = [&](const BrowseDisplay& d) { shown.push_back(d); };
    browserController->SetKeyboardBrowseHooks(hooks);
    browserController->SetControllerOptions({true, false, true, false, false, false, true});
    EXPECT_TRUE(database->GetKeyboardOptions().presetsInTree);
    EXPECT_TRUE(database->GetKeyboardOptions().backItem);
    EXPECT_TRUE(database->GetKeyboardOptions().browserFlag);
    EXPECT_FALSE(database->GetKeyboardOptions().loadOnPress);

    // The browser keeps its panels closed; the keyboard's tree has the
    // categories all the same.
    std::vector<std::string> top;
    for (const auto& child : database->GetBrowseRoot().children)
        top.push_back(child->name);
    EXPECT_EQ(top, (std::vector<std::string>{"Types", "My Favorites", "Characteristics", "Sound Banks"}));

    struct Jump
    {
        int32_t category;
        const char* button;
        const char* title;
    };
    for (const Jump j : {Jump{SearchFilters::kTypes, "Types Filter Button", "Types"},
                         Jump{SearchFilters::kSoundBanks, "Packs Filter Button", "Sound Banks"},
                         Jump{SearchFilters::kCharacteristics, "Characteristics Filter Button", "Characteristics"}}) {
        SCOPED_TRACE(j.title);
        auto* button = dynamic_cast<Button*>(Comp(j.button));
        ASSERT_NE(button, nullptr);
        ASSERT_FALSE(button->GetToggleState());
        shown.clear();
        database->SetCurrentFilterCategory(j.category);
        EXPECT_TRUE(button->GetToggleState());
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown.back().title, j.title);
    }
    EXPECT_EQ(database->GetCharacteristicsController().activeGroup, "Genres");

    // A new editor: the old buttons are let go, the new ones pressed.
    NewBuilder();
    builder->GetShared().mPresetManager = &manager;
    ASSERT_TRUE(BuildBrowser(true, buttons)) << Error();
    database->SetCurrentFilterCategory(SearchFilters::kTypes);
    EXPECT_TRUE(dynamic_cast<Button*>(Comp("Types Filter Button"))->GetToggleState());
}

// Clearing all filters empties the type filter, shows every preset again
// and tells the screen reader so.
TEST_F(BrowserWidgetTest, ClearingAllFiltersShowsEveryPresetAndIsAnnounced)
{
    ASSERT_TRUE(BuildBrowser()) << Error();
    std::vector<std::string> said;
    database->SetAnnouncer([&said](const std::string& text) { said.push_back(text); });
    auto* types = dynamic_cast<SmartFilledComponent*>(Comp("List Types Filter"));
    ASSERT_NE(types, nullptr);
    EditableButton* pad = types->FindItem("Pad");
    ASSERT_NE(pad, nullptr);
    juce::Component& padComponent = *pad;
    padComponent.mouseDown(ClickAt(*pad, 2, 2));
    padComponent.mouseUp(ClickAt(*pad, 2, 2));
    ASSERT_EQ(RowNames(), (std::vector<std::string>{"Choir"}));
    said.clear();

    ASSERT_TRUE(browser->Invoke<void()>("ClearAllFilters"));
    EXPECT_EQ(RowNames().size(), 3u);
    EXPECT_EQ(said, (std::vector<std::string>{"Clear all filters"}));
}

// A playlist open in a view on screen: the browser's playlist mode.
struct OpenPlaylist : IPlaylistAccess
{
    std::string GetPlaylistFileExtension() const override { return ".kplst"; }
    bool ImportPlaylist(const std::filesystem::path&) override { return false; }
    bool IsPlaylistOpen() const override { return open; }
    void ClosePlaylist() override
    {
        open = false;
        calls.push_back("close");
    }
    void ClearCurrentItem() override { calls.push_back("no current item"); }
    bool LoadNextPreset() override { return calls.push_back("next item"), true; }
    bool LoadPreviousPreset() override { return calls.push_back("previous item"), true; }
    bool open = true;
    std::vector<std::string> calls;
};

// A press on the keyboard's root brings the browser's library page up while
// the browser is off screen, and only then.
TEST_F(BrowserWidgetTest, TheKeyboardsRootBringsUpTheLibraryPageOfABrowserOffScreen)
{
    ASSERT_TRUE(BuildBrowser()) << Error();
    std::vector<std::string> pages;
    boost::signals2::scoped_connection library =
        Listen<void()>(*browser, "OpenGuiPageLibrary", [&] { pages.push_back("library"); });
    boost::signals2::scoped_connection explore =
        Listen<void()>(*browser, "OpenGuiPageExplore", [&] { pages.push_back("explore"); });
    ASSERT_FALSE(browser->isShowing());
    database->StartBrowsing();
    database->Press(0, true);
    EXPECT_EQ(pages, (std::vector<std::string>{"library", "explore"}));
    database->StopBrowsing(false);

    root->addToDesktop(0);
    root->setVisible(true);
    ASSERT_TRUE(browser->isShowing());
    pages.clear();
    database->StartBrowsing();
    database->Press(0, true);
    EXPECT_TRUE(pages.empty());
    database->StopBrowsing(false);
    root->removeFromDesktop();
}

// The controller's MIDI notices reach the GUI through the attached browser:
// the controller's name and then whether the link button shows, the MIDI
// focus state, and a flash of the MIDI indicator for MIDI input. The
// keyboard's liked filter opens the liked page, or the explore page when off.
TEST_F(BrowserWidgetTest, TheControllersMidiNoticesAndTheKeyboardsLikedFilterReachTheBrowser)
{
    ASSERT_TRUE(BuildBrowser()) << Error();
    EXPECT_EQ(browserController->GetBrowserComponent(), browser);
    std::vector<std::string> heard;
    boost::signals2::scoped_connection name = Listen<void(const std::string&)>(
        *browser, "ChangeMidiController", [&](const std::string& n) { heard.push_back("controller " + n); });
    boost::signals2::scoped_connection link = Listen<void(int)>(
        *browser, "ShowLinkMidiControllerBtn", [&](int v) { heard.push_back("link " + std::to_string(v)); });
    boost::signals2::scoped_connection focus = Listen<void(int)>(
        *browser, "ChangeMidiFocusBtnState", [&](int v) { heard.push_back("focus " + std::to_string(v)); });
    boost::signals2::scoped_connection flash =
        Listen<void()>(*browser, "FlashMidiLed", [&] { heard.push_back("flash"); });
    boost::signals2::scoped_connection liked =
        Listen<void()>(*browser, "OpenGuiPageLiked", [&] { heard.push_back("liked page"); });
    boost::signals2::scoped_connection explore =
        Listen<void()>(*browser, "OpenGuiPageExplore", [&] { heard.push_back("explore page"); });

    // Told before it is stored: a slot reading the controller meanwhile
    // still finds the previous name.
    std::string storedWhenTold;
    boost::signals2::scoped_connection before = Listen<void(const std::string&)>(
        *browser, "ChangeMidiController", [&](const std::string&) { storedWhenTold = browserController->GetMidiControllerName(); });
    browserController->SetMidiControllerName("KeyLab");
    // A keyboard whose seventh option is set offers the link button.
    browserController->SetControllerOptions({false, false, false, false, false, false, true});
    browserController->SetMidiControllerName("Tastrel");
    browserController->SetMidiFocusState(1);
    browserController->FlashMidiLed();
    browser->SetLikedFilter(true);
    browser->skipSearchFocus = true;
    browser->SetLikedFilter(false);
    EXPECT_EQ(heard, (std::vector<std::string>{"controller KeyLab", "link 0", "controller Tastrel", "link 1",
                                               "focus 1", "flash", "liked page", "explore page"}));
    EXPECT_EQ(storedWhenTold, "KeyLab");
    EXPECT_EQ(browserController->GetMidiControllerName(), "Tastrel");
    EXPECT_EQ(browserController->GetMidiFocusState(), 1);
    EXPECT_EQ(browserController->GetMidiActivityCount(), 1);
    // The page change keeps the search bar's focus where it is only while
    // the home page shows; this layout has none.
    EXPECT_FALSE(browser->skipSearchFocus);

    // A new editor's browser starts from the controller's state.
    heard.clear();
    browser->InitAfterAllGUILoaded();
    EXPECT_EQ(heard, (std::vector<std::string>{"controller Tastrel", "link 1", "focus 1"}));
}

// The browser's visible state refreshed: the browser records whether its
// home page is on screen (the search bar then keeps its focus) and tells
// it by opening the explore page.
TEST_F(BrowserWidgetTest, TheBrowsersVisibleStateIsRecordedAndToldByTheExplorePage)
{
    ASSERT_TRUE(BuildBrowser(true, "<button title=\"Home Page Button\" x=\"0\" y=\"500\" w=\"60\" h=\"20\"/>"
                                   "<smartcomponent title=\"Home Panel\" x=\"0\" y=\"520\" w=\"60\" h=\"20\"/>"))
        << Error();
    auto* home = dynamic_cast<Button*>(Comp("Home Page Button"));
    ASSERT_NE(home, nullptr);
    int explore = 0;
    boost::signals2::scoped_connection wire = Listen<void()>(*browser, "OpenGuiPageExplore", [&] { ++explore; });
    struct Case
    {
        const char* what;
        bool onScreen;
        bool homePage;
        bool visible;
    };
    for (const Case c : {Case{"off screen", false, true, false}, Case{"on the home page", true, true, true},
                         Case{"on another page", true, false, false}}) {
        SCOPED_TRACE(c.what);
        if (c.onScreen) {
            root->addToDesktop(0);
            root->setVisible(true);
        }
        home->SetToggleState(c.homePage);
        browser->skipSearchFocus = !c.visible;
        explore = 0;
        browser->RefreshVisibleState();
        EXPECT_EQ(browser->skipSearchFocus, c.visible);
        EXPECT_EQ(explore, 1);
        if (c.onScreen)
            root->removeFromDesktop();
    }
}

// The sound store's pack page is open only where the browser's controller
// is the store's, it has a store page, and that page shows a pack; the
// preset manager's browser hook hears of each question.
TEST_F(BrowserWidgetTest, TheStorePackPageIsClosedWithoutTheStore)
{
    ASSERT_TRUE(BuildBrowser()) << Error();
    const int events = manager.browserEvents;
    EXPECT_TRUE(browser->IsStorePackPageClosed());
    EXPECT_EQ(manager.browserEvents, events + 1);
}

// A chosen tag titles the tags page ("Liked" as "Liked Presets") and the
// preset manager's browser hook hears of each change.
TEST_F(BrowserWidgetTest, AChosenTagTitlesTheTagsPageAndTellsTheBrowserHook)
{
    ASSERT_TRUE(BuildBrowser(true, "<label title=\"Browse Panel Title Current Tag\" x=\"0\" y=\"200\" "
                                   "w=\"200\" h=\"20\"/>"))
        << Error();
    SmartComponent* title = Comp("Browse Panel Title Current Tag");
    ASSERT_NE(title, nullptr);
    const std::pair<const char*, const char*> cases[] = {{"Warm", "Warm"}, {"Liked", "Liked Presets"}};
    for (const auto& [tag, shown] : cases) {
        const int events = manager.browserEvents;
        ASSERT_TRUE(browser->Invoke<void(const std::string&)>("SetCurrentTag", std::string(tag)));
        EXPECT_EQ(title->GetText(), shown);
        EXPECT_EQ(manager.browserEvents, events + 1) << tag;
    }
}

class BrowserWidgetStoreTest : public BrowserWidgetTest
{
protected:
    BrowserWidgetStoreTest() { withStore = true; }
};

// The active filters' chips reach the sound store exactly when the manager's
// browser controller is the store's.
TEST_F(BrowserWidgetStoreTest, TheActiveFiltersReachTheStoreOnlyWhenTheBrowserControllerIsIt)
{
    ASSERT_TRUE(BuildBrowser()) << Error();
    EXPECT_TRUE(manager.IsSoundStoreCreated());
    EXPECT_EQ(database->GetActiveFilterList().GetStore(), dynamic_cast<SoundStoreController*>(browserController));
    EXPECT_NE(database->GetActiveFilterList().GetStore(), nullptr);
}

TEST_F(BrowserWidgetTest, TheActiveFiltersHaveNoStoreWithoutTheSoundStore)
{
    ASSERT_TRUE(BuildBrowser()) << Error();
    EXPECT_FALSE(manager.IsSoundStoreCreated());
    EXPECT_EQ(database->GetActiveFilterList().GetStore(), nullptr);
}

TEST_F(BrowserWidgetStoreTest, TheStorePackPageIsOpenWhileTheStorePageShowsAPack)
{
    ASSERT_TRUE(BuildBrowser()) << Error();
    auto* store = dynamic_cast<SoundStoreController*>(browserController);
    ASSERT_NE(store, nullptr);
    struct PackView : ISoundStoreView
    {
        bool IsPackPanelShown() const override { return shown; }
        bool shown = false;
    } view;
    EXPECT_TRUE(browser->IsStorePackPageClosed());
    store->SetSoundStore(&view);
    EXPECT_TRUE(browser->IsStorePackPageClosed());
    view.shown = true;
    EXPECT_FALSE(browser->IsStorePackPageClosed());
    store->SetSoundStore(nullptr);
    EXPECT_TRUE(browser->IsStorePackPageClosed());
}

// What the result list and the filters are asked for ends the playlist
// mode: the playlist closes, and the explore page opens where the result
// list is chosen from; a preset chosen in the list leaves the playlist
// without a current item.
TEST_F(BrowserWidgetTest, TheResultListsArrowsStepAnOpenPlaylistAndOtherwiseMoveItsSelection)
{
    ASSERT_TRUE(BuildBrowser()) << Error();
    auto playlist = std::make_shared<OpenPlaylist>();
    browserController->SetPlaylistController(playlist);
    PresetBrowserResultList& list = *browser->GetResultList();
    list.SetSelection(std::vector<int>{0});
    EXPECT_TRUE(list.keyPressed(juce::KeyPress(juce::KeyPress::downKey)));
    EXPECT_TRUE(list.keyPressed(juce::KeyPress(juce::KeyPress::upKey)));
    EXPECT_EQ(playlist->calls, (std::vector<std::string>{"next item", "previous item"}));
    EXPECT_EQ(list.GetSelection(), (std::vector<int>{0}));
    // Without a playlist the list's own keys move the selection (and load
    // the row, which leaves the playlist without a current item).
    playlist->open = false;
    playlist->calls.clear();
    list.keyPressed(juce::KeyPress(juce::KeyPress::downKey));
    EXPECT_EQ(std::count(playlist->calls.begin(), playlist->calls.end(), "next item"), 0);
    EXPECT_EQ(list.GetSelection(), (std::vector<int>{1}));
}

// A category button of the keyboard empties the search and puts the result
// list's first column back on its first option, then tells whoever holds
// the browser that a category selection starts; one that ends a playlist
// brings the library's page up in its place.
TEST_F(BrowserWidgetTest, AKeyboardCategoryAnnouncesItselfAndLeavesAPlaylistForTheLibrary)
{
    ASSERT_TRUE(BuildBrowser()) << Error();
    ASSERT_NE(browser->GetResultHeader(), nullptr);
    auto& columns = browser->GetResultHeader()->GetColumns();
    ASSERT_FALSE(columns.empty());
    for (const bool inPlaylist : {false, true}) {
        SCOPED_TRACE(inPlaylist);
        auto playlist = std::make_shared<OpenPlaylist>();
        playlist->open = inPlaylist;
        browserController->SetPlaylistController(playlist);
        columns[0].choice = 1;
        columns[0].title = "Chosen before";
        const std::string firstTitle = columns[0].choices.empty() ? "Chosen before" : columns[0].choices.front();
        browser->GetSearchBar()->SetText("pad");
        std::vector<std::string> events;
        boost::signals2::scoped_connection started = browser->CategorySelectionStarted().connect([&] {
            const bool reset = columns[0].choice == 0 && columns[0].title == firstTitle &&
                               browser->GetSearchBar()->GetText().empty();
            events.push_back(reset ? "started" : "started before the resets");
        });
        boost::signals2::scoped_connection library =
            Listen<void()>(*browser, "OpenGuiPageLibrary", [&] { events.push_back("library"); });
        boost::signals2::scoped_connection explore =
            Listen<void()>(*browser, "OpenGuiPageExplore", [&] { events.push_back("explore"); });
        EXPECT_TRUE(database->SelectHardwareCategory(0, 4));
        const std::vector<std::string> expected =
            inPlaylist ? std::vector<std::string>{"started", "library", "explore"} : std::vector<std::string>{"started"};
        EXPECT_EQ(events, expected);
        EXPECT_FALSE(playlist->open);
    }
}

TEST_F(BrowserWidgetTest, TheResultListTakesTheBrowserOutOfItsPlaylistMode)
{
    ASSERT_TRUE(BuildBrowser()) << Error();
    auto playlist = std::make_shared<OpenPlaylist>();
    browserController->SetPlaylistController(playlist);
    int explore = 0;
    boost::signals2::scoped_connection wire = Listen<void()>(*browser, "OpenGuiPageExplore", [&] { ++explore; });
    ASSERT_TRUE(database->IsPlaylistActive());

    ASSERT_TRUE(browser->Invoke<void()>("SwitchToFilterModePreset"));
    EXPECT_FALSE(database->IsPlaylistActive());
    EXPECT_EQ(playlist->calls, (std::vector<std::string>{"close"}));
    EXPECT_EQ(explore, 1);
    EXPECT_TRUE(manager.loads.empty());

    playlist->open = true;
    playlist->calls.clear();
    ASSERT_TRUE(browser->Invoke<void()>("ClearAllFilters"));
    EXPECT_EQ(playlist->calls, (std::vector<std::string>{"close"}));
    EXPECT_EQ(explore, 1);  // no page change

    playlist->open = true;
    playlist->calls.clear();
    ASSERT_TRUE((browser->Invoke<void(const std::string&, int)>("SetSelectedPreset", std::string(), 1)));
    // The load leaves no item current, before its request and again after it.
    EXPECT_EQ(playlist->calls, (std::vector<std::string>{"close", "no current item", "no current item"}));
    EXPECT_EQ(explore, 2);
    ASSERT_EQ(manager.loads.size(), 1u);
    EXPECT_EQ(std::filesystem::path(manager.loads[0].path).filename().string(), RowNames()[1]);

    // Outside the playlist mode the playlist stays as it is; the load still
    // leaves it without a current item.
    playlist->calls.clear();
    ASSERT_TRUE(browser->Invoke<void()>("SelectFirstPreset"));
    EXPECT_EQ(playlist->calls, (std::vector<std::string>{"no current item", "no current item"}));
    ASSERT_EQ(manager.loads.size(), 2u);
    EXPECT_EQ(std::filesystem::path(manager.loads[1].path).filename().string(), RowNames()[0]);
}

TEST_F(BrowserWidgetTest, ALayoutWithoutThePacksListFailsTheBuild)
{
    EXPECT_FALSE(BuildBrowser(false));
    EXPECT_NE(Error().find("SmartFilledComponent named \"List Packs Filter\" or \"Grid Packs Filter\" not found"),
              std::string::npos)
        << Error();
}

TEST_F(BrowserWidgetTest, CountsTextsAndTheDeleteConfirmation)
{
    ASSERT_TRUE(BuildBrowser()) << Error();
    PresetBrowserResultList& list = *browser->GetResultList();
    std::string counted;
    boost::signals2::scoped_connection c =
        Listen<void(const std::string&)>(list, "NbPresetsChanged", [&](const std::string& t) { counted = t; });
    const std::pair<int, const char*> counts[] = {{0, "0 preset"}, {1, "1 preset"}, {2, "2 presets"}};
    for (const auto& [n, text] : counts) {
        list.SetRows(std::vector<SBrowserRow>(static_cast<size_t>(n)));
        EXPECT_EQ(counted, text);
        browser->GetResultHeader()->SetResultCounts(0, n);
        EXPECT_EQ(browser->GetResultHeader()->GetCountText(), text);
    }

    // Screen-reader titles with and without a search text.
    std::vector<SBrowserRow> twelve(12);
    for (size_t i = 0; i < twelve.size(); ++i)
        twelve[i].texts[0] = "P" + std::to_string(i);
    list.SetRows(twelve);
    list.SetSelection(std::vector<int>{});
    list.UpdateScreenReaderTexts("Pad", true);
    EXPECT_EQ(list.getTitle().toStdString(), "Pad presets, 12 presets found");
    list.UpdateScreenReaderTexts("", true);
    EXPECT_EQ(list.getTitle().toStdString(), "12 presets found");

    auto* popup = dynamic_cast<MessagePopup*>(Comp("MessagePopup"));
    ASSERT_NE(popup, nullptr);
    struct Case
    {
        size_t n;
        const char* title;
        const char* message;
    };
    const Case cases[] = {{1, "Delete Preset", "Are you sure you want to delete 1 preset?"},
                          {3, "Delete Presets", "Are you sure you want to delete 3 presets?"}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.n);
        ASSERT_TRUE(list.ShowDeleteConfirmation(k.n));
        EXPECT_EQ(popup->mTitle->GetText(), k.title);
        EXPECT_EQ(popup->mMessage->GetText(), k.message);
    }
}

// The browser hands its controller the list's selection in list order, and
// the list's delete question, answered Ok, removes exactly those presets'
// files and rows.
TEST_F(BrowserWidgetTest, TheSelectedRowsReachTheControllerAndOkDeletesThem)
{
    ASSERT_TRUE(BuildBrowser()) << Error();
    PresetBrowserResultList& list = *browser->GetResultList();
    ASSERT_EQ(list.GetNumRows(), 3);
    ASSERT_NE(database->GetBrowserView(), nullptr);
    list.SetSelection(std::vector<int>{2, 0});
    EXPECT_EQ(database->GetBrowserView()->GetSelectedRows(), (std::vector<int32_t>{0, 2}));

    const std::vector<std::string> names = RowNames();
    std::vector<std::string> doomed;
    for (int row : {0, 2})
        doomed.push_back(database->GetModel().GetEntries()[static_cast<size_t>(row)].path);
    for (const std::string& path : doomed)
        ASSERT_TRUE(std::filesystem::exists(path)) << path;
    auto* popup = dynamic_cast<MessagePopup*>(Comp("MessagePopup"));
    ASSERT_NE(popup, nullptr);
    ASSERT_TRUE(list.ShowDeleteConfirmation(2));
    popup->ClickPopupButton(1);
    for (const std::string& path : doomed)
        EXPECT_FALSE(std::filesystem::exists(path)) << path;
    EXPECT_EQ(RowNames(), (std::vector<std::string>{names[1]}));
}

// A like set elsewhere (the toolbar's heart, the keyboard) shows on its row,
// and a keyboard step shows the row it reached selected before it loads.
TEST_F(BrowserWidgetTest, ALikeMadeElsewhereAndAKeyboardStepShowInTheList)
{
    ASSERT_TRUE(BuildBrowser()) << Error();
    PresetBrowserResultList& list = *browser->GetResultList();
    ASSERT_EQ(list.GetNumRows(), 3);
    const bool before = list.GetRows()[1].liked;
    const std::string key = std::to_string(database->GetModel().GetEntries()[1].key);
    ASSERT_TRUE(database->SetFavorite(key, !before, false, -1, true));
    EXPECT_EQ(list.GetRows()[1].liked, !before);
    EXPECT_EQ(list.GetRows()[0].liked, database->GetModel().GetEntries()[0].identity.mIsFavorite);

    list.SetSelection(std::vector<int>{});
    database->StepPreset({1, 0.0f});
    const int32_t stepped = database->GetModel().GetPendingIndex();
    ASSERT_GE(stepped, 0);
    EXPECT_EQ(list.GetSelection(), (std::vector<int>{stepped}));
}

TEST_F(BrowserWidgetTest, LikingFromTheHeartZoneAndCtrlL)
{
    ASSERT_TRUE(BuildBrowser()) << Error();
    PresetBrowserResultList& list = *browser->GetResultList();
    ListRecorder recorder;
    list.AddPresetListener(&recorder);
    const int heart = list.GetLikeZoneCentre();
    ASSERT_EQ(list.GetNumRows(), 3);
    const std::vector<std::string> before = RowNames();
    const int rhodes = static_cast<int>(std::find(before.begin(), before.end(), "Rhodes") - before.begin());

    // Inside a selection of two: both change, the selection stays.
    list.SetSelection(std::vector<int>{0, 1});
    const bool first = list.GetRows()[0].liked;
    ClickRow(0, heart);
    ASSERT_EQ(recorder.liked.size(), 1u);
    EXPECT_EQ(recorder.liked.back(), (std::vector<int>{0 + (first ? 0 : 1), 2 + (first ? 0 : 1)}));
    EXPECT_EQ(list.GetSelection(), (std::vector<int>{0, 1}));

    // Outside the selection only the clicked row, the selection unchanged.
    ClickRow(2, heart);
    EXPECT_EQ(recorder.liked.back().size(), 1u);
    EXPECT_EQ(recorder.liked.back().front() / 2, 2);
    EXPECT_EQ(list.GetSelection(), (std::vector<int>{0, 1}));

    // Ctrl+L: the opposite of the first selected row's flag, for all.
    list.SetSelection(std::vector<int>{rhodes, rhodes == 0 ? 1 : 0});
    const bool rhodesLiked = list.GetRows()[static_cast<size_t>(rhodes)].liked;
    EXPECT_TRUE(list.keyPressed(juce::KeyPress('L', juce::ModifierKeys::ctrlModifier, 0)));
    for (int r : list.GetSelection())
        EXPECT_EQ(list.GetRows()[static_cast<size_t>(r)].liked, !rhodesLiked) << r;
    // The database keeps them.
    for (const PresetListEntry& e : database->GetModel().GetEntries())
        if (e.identity.mName == "Rhodes") {
            EXPECT_EQ(e.identity.mIsFavorite, !rhodesLiked);
        }
    // With nothing selected Ctrl+L goes to the list's own keys.
    list.SetSelection(std::vector<int>{});
    const size_t heard = recorder.liked.size();
    list.keyPressed(juce::KeyPress('L', juce::ModifierKeys::ctrlModifier, 0));
    EXPECT_EQ(recorder.liked.size(), heard);
    list.RemovePresetListener(&recorder);
}

// A screen reader hears the selected preset by its name, ", liked" added
// for a liked one, whether a click or a shift-click selected it; a drag
// start leaves the name as it is.
TEST_F(BrowserWidgetTest, TheSelectedPresetIsReadByNameAndLikedState)
{
    ASSERT_TRUE(BuildBrowser()) << Error();
    PresetBrowserResultList& list = *browser->GetResultList();
    const std::vector<std::string> names = RowNames();
    const struct
    {
        const char* name;
        int mods;
        const char* title;
    } cases[] = {
        {"Rhodes", juce::ModifierKeys::leftButtonModifier, "Rhodes, liked"},
        {"Choir", juce::ModifierKeys::leftButtonModifier, "Choir"},
        {"Rhodes", juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier, "Rhodes, liked"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        const int row = static_cast<int>(std::find(names.begin(), names.end(), c.name) - names.begin());
        ASSERT_LT(row, list.GetNumRows());
        ClickRow(row, 400, c.mods);
        ASSERT_FALSE(list.GetSelection().empty());
        ASSERT_EQ(list.GetSelection().back(), row);
        EXPECT_EQ(list.getTitle().toStdString(), c.title);
    }
}

// A double click in the heart zone is two clicks on the heart: the flag
// changes twice and comes back, and the row is not taken as a double click
// (no load). On the name a double click is the list's double click.
TEST_F(BrowserWidgetTest, ADoubleClickOnAHeartLikesTwiceAndIsNoDoubleClickOfTheRow)
{
    ASSERT_TRUE(BuildBrowser()) << Error();
    PresetBrowserResultList& list = *browser->GetResultList();
    ASSERT_EQ(list.GetNumRows(), 3);
    ListRecorder recorder;
    list.AddPresetListener(&recorder);
    int doubleClicks = 0;
    boost::signals2::scoped_connection heard =
        Listen<void()>(list, "ListDoubleClicked", [&doubleClicks] { ++doubleClicks; });
    const auto doubleClickRow = [&](int row, int x) {
        ClickRow(row, x);
        const juce::MouseEvent e = ClickAt(list, x, list.RowTop(row) + list.GetRowHeight() / 2,
                                           juce::ModifierKeys::leftButtonModifier);
        list.mouseDown(e);
        list.mouseUp(e);
    };
    const bool before = list.GetRows()[2].liked;
    doubleClickRow(2, list.GetLikeZoneCentre());
    ASSERT_EQ(recorder.liked.size(), 2u);
    EXPECT_EQ(recorder.liked[0], (std::vector<int>{2 * 2 + (before ? 0 : 1)}));
    EXPECT_EQ(recorder.liked[1], (std::vector<int>{2 * 2 + (before ? 1 : 0)}));
    EXPECT_EQ(list.GetRows()[2].liked, before);
    EXPECT_EQ(doubleClicks, 0);

    doubleClickRow(2, list.getWidth() / 2);
    EXPECT_EQ(doubleClicks, 1);
    EXPECT_EQ(recorder.liked.size(), 2u);
    list.RemovePresetListener(&recorder);
}

// A heart clicked in the result list is kept in the preset's own file (a
// factory preset's edit file), so a rebuilt database keeps it; the current
// preset's heart and the toolbar follow; a file that cannot be read leaves
// everything, the row's heart too, as it was.
TEST_F(BrowserWidgetTest, AHeartClickedInTheListIsKeptInThePresetsFile)
{
    const std::string factoryPath = db.Add({.name = "Organ", .pack = "Factory", .factory = true, .type = "Keys"});
    ASSERT_TRUE(BuildBrowser()) << Error();
    PresetBrowserResultList& list = *browser->GetResultList();
    PresetBrowserModel& model = database->GetModel();
    std::vector<bool> toolbar;
    database->SetFavoriteButtonUpdater([&](bool liked) { toolbar.push_back(liked); });
    const auto rowOf = [&](const std::string& name) {
        const auto& entries = model.GetEntries();
        for (size_t i = 0; i < entries.size(); ++i)
            if (entries[i].identity.mName == name)
                return static_cast<int>(i);
        return -1;
    };
    const auto readFile = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string organFile = readFile(factoryPath);

    struct Case
    {
        const char* name;
        const char* preset;
        bool current;   // the row is the loaded preset's
        bool fileGone;  // the preset's file was removed behind the list's back
    };
    const Case cases[] = {
        {"a user preset that is loaded", "Deep Sub", true, false},
        {"a factory preset", "Organ", false, false},
        {"a preset whose file is gone", "Choir", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int row = rowOf(c.preset);
        ASSERT_GE(row, 0);
        const PresetListEntry entry = model.GetEntries()[static_cast<size_t>(row)];
        ASSERT_FALSE(entry.identity.mIsFavorite);
        if (c.current)
            model.SetCurrentPreset(entry.identity, entry.path, row);
        else
            model.SetCurrentPreset({}, {}, -1);
        manager.SetCurrentPresetFavourite(false);
        if (c.fileGone) {
            ASSERT_TRUE(std::filesystem::remove(entry.path));
        }
        manager.usage.clear();
        toolbar.clear();

        list.SetSelection(std::vector<int>{});
        ClickRow(row, list.GetLikeZoneCentre());

        const bool stored = !c.fileGone;
        EXPECT_EQ(list.GetRows()[static_cast<size_t>(row)].liked, stored);
        EXPECT_EQ(manager.usage, stored ? std::vector<std::string>{std::string("Preset/Liked/") + c.preset}
                                        : std::vector<std::string>{});
        EXPECT_EQ(manager.GetCurrentPreset().mId.mIsFavorite, stored && c.current);
        EXPECT_EQ(toolbar, stored && c.current ? std::vector<bool>{true} : std::vector<bool>{});
        if (stored) {
            PresetDataId kept;
            if (entry.identity.mIsFactory) {
                // The shipped file stays as it was; the like is in its edit file.
                EXPECT_EQ(readFile(entry.path), organFile);
                ASSERT_TRUE(ReadFactoryEditInfo(entry.path, kept));
            } else {
                PresetData data;
                ASSERT_TRUE(PresetData::ReadPresetFile(entry.path, data, 0));
                kept = data.mId;
            }
            EXPECT_TRUE(kept.mIsFavorite);
        }
        // The database row agrees: a new query shows the same heart.
        database->UpdatePresetList(true, true);
        row = rowOf(c.preset);
        ASSERT_GE(row, 0);
        EXPECT_EQ(model.GetEntries()[static_cast<size_t>(row)].identity.mIsFavorite, stored);
        EXPECT_EQ(list.GetRows()[static_cast<size_t>(row)].liked, stored);
    }
    database->SetFavoriteButtonUpdater(nullptr);
}

// The third column's choices sort by designer, bank and instrument, and a
// choice the header does not offer sorts by nothing; a choice made without
// refresh shows the kept entries without a new query.
TEST_F(BrowserWidgetTest, TheThirdColumnsChoiceGivesItsSortCode)
{
    ASSERT_TRUE(BuildBrowser()) << Error();
    auto& state = database->GetModel().GetQueryState();
    const std::pair<int64_t, int32_t> codes[] = {{0, 3}, {1, 5}, {2, 4}, {3, 0}, {-1, 0}};
    for (const auto& [choice, code] : codes) {
        SCOPED_TRACE(choice);
        state.sortColumn = 1;
        browser->OnSortChanged(2, choice, false);
        EXPECT_EQ(state.sortColumn, code);
        state.sortColumn = 3;
        browser->OnColumnChoiceSelected(2, choice, true);
        EXPECT_EQ(state.sortColumn, code);
    }
    state.sortColumn = 1;
    browser->OnColumnChoiceSelected(2, 0, true);
    ASSERT_EQ(browser->GetResultList()->GetNumRows(), 3);
    db.Add({.name = "Added Behind", .pack = "Keys Bank", .type = "Keys"});
    browser->OnColumnChoiceSelected(2, 1, false);
    EXPECT_EQ(browser->GetResultList()->GetNumRows(), 3);
    browser->OnColumnChoiceSelected(2, 1, true);
    EXPECT_EQ(browser->GetResultList()->GetNumRows(), 4);
}

}  // namespace
}  // namespace BuilderTest

namespace BuilderTest {
namespace {

// The list's drag start as its base hands it the dragged rows.
struct DragList : PresetBrowserResultList
{
    using PresetBrowserResultList::PresetBrowserResultList;
    void Drag(std::vector<int> rows)
    {
        mDraggedRows = std::move(rows);
        StartRowDrag(nullptr, juce::Image(), {});
    }
};

TEST_F(BrowserWidgetTest, DragsTellHowManyPresetsTheyCarry)
{
    DragList list("drag", ResultList::Attributes(), &manager, 2);
    std::vector<SBrowserRow> rows(4);
    for (size_t i = 0; i < 3; ++i)
        rows[i].texts[0] = "P" + std::to_string(i);
    list.SetRows(rows);
    std::vector<std::string> heard;
    boost::signals2::scoped_connection one =
        Listen<void()>(list, "StartDraggingPreset", [&] { heard.push_back("preset"); });
    boost::signals2::scoped_connection many = Listen<void(int)>(
        list, "StartDraggingPresetList", [&](int n) { heard.push_back("list " + std::to_string(n)); });
    struct Case
    {
        std::vector<int> rows;
        std::vector<std::string> heard;
    };
    const Case cases[] = {
        {{1}, {"list 1", "preset"}},
        {{0, 1, 2}, {"list 3"}},
        // A row without a name starts no drag.
        {{3, 0}, {}},
    };
    for (const Case& c : cases) {
        heard.clear();
        list.Drag(c.rows);
        EXPECT_EQ(heard, c.heard);
    }
    EXPECT_EQ(list.GetDragDescription(), "ROW_PRESET_DRAG");
}

}  // namespace
}  // namespace BuilderTest


namespace BuilderTest {
namespace {

// A preset manager whose product information is given.
struct InfoManager : BasicPresetManager
{
    nlohmann::json GetProductInformation(int32_t productId) const override
    {
        return productId == 66 ? info : nlohmann::json();
    }
    nlohmann::json info;
};

TEST(ProductLinksTest, TheAddressComesFromTheProductsInformation)
{
    struct Case
    {
        const char* name;
        nlohmann::json info;
        const char* key;
        const char* url;  // empty: none
    };
    const Case cases[] = {
        {"no record", nlohmann::json(), "FAQUrl", ""},
        {"not an object", nlohmann::json::array({"https://a"}), "FAQUrl", ""},
        {"no such key", nlohmann::json{{"ResourcesUrl", "https://example.com/manual"}}, "FAQUrl", ""},
        {"empty value", nlohmann::json{{"FAQUrl", ""}}, "FAQUrl", ""},
        {"case matters", nlohmann::json{{"faqurl", "https://example.com/faq"}}, "FAQUrl", ""},
        {"found", nlohmann::json{{"FAQUrl", "https://example.com/faq"}}, "FAQUrl", "https://example.com/faq"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InfoManager manager;
        manager.info = c.info;
        const std::optional<juce::URL> url = GetUrlFromResources(manager, 66, c.key);
        EXPECT_EQ(url.has_value(), *c.url != '\0');
        if (url) {
            EXPECT_EQ(url->toString(true).toStdString(), c.url);
        }
    }
}

// What the user chooses in the result list's header is kept among the
// preferences: the third column's choice and the two ordering toggles.
TEST_F(BrowserWidgetTest, HeaderChoicesAreKeptAmongThePreferences)
{
    ASSERT_TRUE(BuildBrowser()) << Error();
    browser->OnColumnChoiceSelected(2, 1, true);
    browser->FavoritesToggled(true, true);
    browser->FeaturedToggled(true, true);
    browser->FeaturedToggled(false, true);
    const std::pair<const char*, float> expected[] = {
        {"Pref_presetbrowserresultlist_column2_type", 1.0f},
        {"Pref_presetbrowserresultlist_favorites", 1.0f},
        {"Pref_presetbrowserresultlist_featured", 0.0f},
    };
    for (const auto& [name, value] : expected) {
        float stored = -1.0f;
        ASSERT_TRUE(manager.GetPreference(name, stored)) << name;
        EXPECT_EQ(stored, value) << name;
    }
    // Another column than the third stores nothing.
    browser->OnColumnChoiceSelected(1, 2, true);
    float column = -1.0f;
    ASSERT_TRUE(manager.GetPreference("Pref_presetbrowserresultlist_column2_type", column));
    EXPECT_EQ(column, 1.0f);

    // The next browser shows the kept choice: the bank in the third column.
    NewBuilder();
    builder->GetShared().mPresetManager = &manager;
    ASSERT_TRUE(BuildBrowser()) << Error();
    const auto& third = browser->GetResultHeader()->GetColumns()[2];
    EXPECT_EQ(third.choice, 1);
    EXPECT_EQ(third.title, third.choices[1]);
    ASSERT_FALSE(browser->GetResultList()->GetRows().empty());
    EXPECT_NE(browser->GetResultList()->GetRows().front().texts[2], "Bob");
    // And the kept toggles: liked first on, featured first off.
    EXPECT_TRUE(browser->GetResultHeader()->GetFavoritesButton()->GetToggleState());
    EXPECT_FALSE(browser->GetResultHeader()->GetFeaturedButton()->GetToggleState());
    EXPECT_TRUE(database->GetModel().GetQueryState().favoritesFirst);
    EXPECT_FALSE(database->GetModel().GetQueryState().featuredFirst);
}

// Without kept choices the featured presets come first and the liked ones
// do not.
TEST_F(BrowserWidgetTest, AFirstBrowserListsTheFeaturedPresetsFirst)
{
    float stored = -1.0f;
    ASSERT_FALSE(manager.GetPreference("Pref_presetbrowserresultlist_featured", stored));
    ASSERT_TRUE(BuildBrowser()) << Error();
    EXPECT_TRUE(browser->GetResultHeader()->GetFeaturedButton()->GetToggleState());
    EXPECT_TRUE(database->GetModel().GetQueryState().featuredFirst);
    EXPECT_FALSE(browser->GetResultHeader()->GetFavoritesButton()->GetToggleState());
    EXPECT_FALSE(database->GetModel().GetQueryState().favoritesFirst);
}

// The controller's text (with the keyboard's browser flag) and value reach
// the browser and are kept for the next one; its event reaches listeners.
TEST_F(BrowserWidgetTest, TheControllersTextAndValueReachTheBrowserAndTheNextOne)
{
    ASSERT_TRUE(BuildBrowser()) << Error();
    browserController->SetControllerOptions({false, false, false, false, false, false, true});
    int events = 0;
    browser->BrowserEvent().connect([&] { ++events; });
    database->SetBrowserText("Bass > Sub");
    database->SetBrowserValue(7);
    EXPECT_EQ(browser->GetTextValue(), "Bass > Sub");
    EXPECT_TRUE(browser->GetFlagValue());
    EXPECT_EQ(browser->GetValueHolder(), 7);
    EXPECT_EQ(events, 0);
    database->FireBrowserEvent();
    EXPECT_EQ(events, 1);

    // No browser: the text and value are kept all the same.
    NewBuilder();
    database->SetBrowserText("Keys");
    database->SetBrowserValue(-2);
    builder->GetShared().mPresetManager = &manager;
    ASSERT_TRUE(BuildBrowser()) << Error();
    EXPECT_EQ(browser->GetTextValue(), "Keys");
    EXPECT_TRUE(browser->GetFlagValue());
    EXPECT_EQ(browser->GetValueHolder(), -2);
    EXPECT_EQ(database->GetBrowserText(), "Keys");
    EXPECT_EQ(database->GetBrowserValue(), -2);
}

// A simulated click reaches an enabled button as the mouse's would (its
// release signal, which the GUI description connects) and leaves a disabled
// one alone.
TEST_F(BrowserWidgetTest, ASimulatedClickPressesOnlyAnEnabledButton)
{
    ASSERT_TRUE(BuildBrowser()) << Error();
    Button* liked = browser->GetLikedButton();
    ASSERT_NE(liked, nullptr);
    int releases = 0;
    const boost::signals2::scoped_connection c = Listen<void()>(*liked, "MouseUpVoid", [&] { ++releases; });
    struct Case
    {
        const char* what;
        bool enabled;
        int releases;
    };
    const Case cases[] = {{"disabled", false, 0}, {"enabled", true, 1}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        releases = 0;
        liked->setEnabled(k.enabled);
        database->SimulateButtonClick(liked);
        EXPECT_EQ(releases, k.releases);
    }
    database->SimulateButtonClick(nullptr);
}

struct HeaderRecorder : PresetsResultListHeader::IListener
{
    void OnColumnChoiceSelected(int column, int64_t choice, bool byUser) override
    {
        heard.push_back(std::to_string(column) + "," + std::to_string(choice) + "," + (byUser ? "1" : "0"));
    }
    std::vector<std::string> heard;
};

TEST_F(BrowserWidgetTest, ResettingTheColumnsTellsTheListenersEvenWithoutAThirdColumn)
{
    for (bool twoColumns : {false, true}) {
        SCOPED_TRACE(twoColumns);
        PresetsResultListHeader header("H", ResultList::Attributes(), twoColumns);
        HeaderRecorder recorder;
        header.AddHeaderListener(&recorder);
        EXPECT_EQ(header.GetColumns().size(), twoColumns ? 2u : 3u);
        header.ResetColumns(1);
        EXPECT_EQ(recorder.heard, (std::vector<std::string>{"2,1,0"}));
        if (!twoColumns) {
            EXPECT_EQ(header.GetColumns()[2].title, "BANK");
        }
        header.ResetColumns(-1);
        EXPECT_EQ(recorder.heard.size(), 1u);
        header.SetResultCounts(0, 12);
        EXPECT_EQ(header.GetCountText(), "12 presets");
        header.RemoveHeaderListener(&recorder);
    }
}

// Every column of the header and of the list lies inside the content width,
// also where the column widths add up to more than the whole: the header's
// right-aligned TYPE title then shows whole at the content's right edge.
TEST_F(BrowserWidgetTest, TheHeaderAndListColumnsFitTheirWidth)
{
    ResultList::Attributes look;
    look.paddingX = 0.02f;
    const auto inside = [](const auto& columns, int width, float paddingX) {
        const int p = static_cast<int>(static_cast<float>(width) * paddingX);
        std::string outside;
        for (std::size_t k = 0; k < columns.size(); ++k)
            if (columns[k].x < p || columns[k].x + columns[k].width > width - p ||
                columns[k].textX + columns[k].textWidth > width - p || columns[k].textWidth <= 0)
                outside += " " + std::to_string(k);
        return outside;
    };
    for (bool twoColumns : {true, false}) {
        SCOPED_TRACE(twoColumns);
        PresetsResultListHeader header("H", look, twoColumns);
        header.setSize(408, 26);
        header.UpdateChildrenBounds();
        EXPECT_EQ(inside(header.GetColumns(), 408, look.paddingX), "") << "columns reaching past the header";
        if (twoColumns) {
            // Its widths add up to more than the whole: TYPE ends at the edge.
            const ResultListHeader::Column& type = header.GetColumns().back();
            EXPECT_EQ(type.x + type.width, 408 - static_cast<int>(408 * look.paddingX));
        }
    }
    // The list's own columns of its two-column mode.
    std::vector<ResultList::Column> list(2);
    list[0].widthRatio = 0.64f;
    list[0].textInsetRatio = 0.11f;
    list[1].widthRatio = 0.5f;
    list[1].textInsetRatio = 0.04f;
    LayOutResultColumns(list, 408, look.paddingX);
    EXPECT_EQ(inside(list, 408, look.paddingX), "") << "columns reaching past the list";
    EXPECT_EQ(list[1].x, list[0].x + list[0].width);
}

}  // namespace
}  // namespace BuilderTest

namespace BuilderTest {
namespace {

TEST_F(BrowserWidgetTest, ArrowsAndTabLeaveTheActiveFiltersForTheSearchBar)
{
    ASSERT_TRUE(BuildBrowser()) << Error();
    root->addToDesktop(0);
    root->setVisible(true);
    database->GetTypesController().ToggleItem("Keys", false, true);
    database->GetPacksController().ToggleItem("Keys Bank", false, true);
    auto* row = dynamic_cast<SimpleFilledComponent*>(Comp("Active Filters"));
    ASSERT_NE(row, nullptr);
    ASSERT_EQ(row->GetItemCount(), 3u);
    SmartSearchBar* bar = browser->GetSearchBar();
    ASSERT_NE(bar, nullptr);
    bar->SetText("ke");

    struct Case
    {
        const char* name;
        size_t item;
        juce::KeyPress key;
        bool handled;
        bool toSearchBar;
        int selected;  // characters selected in the bar
    };
    const Case cases[] = {
        {"left on the first", 0, juce::KeyPress(juce::KeyPress::leftKey), true, true, 2},
        {"tab", 1, juce::KeyPress(juce::KeyPress::tabKey), true, true, 0},
        {"shift+left on the first", 0, juce::KeyPress(juce::KeyPress::leftKey, juce::ModifierKeys::shiftModifier, 0),
         false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditableButton* item = row->GetItemButton(c.item);
        item->setWantsKeyboardFocus(true);
        item->grabKeyboardFocus();
        if (!item->hasKeyboardFocus(false))
            GTEST_SKIP() << "this display gives no window the keyboard focus (run under xvfb-run)";
        EXPECT_EQ(row->keyPressed(c.key), c.handled);
        juce::TextEditor& editor = bar->GetEditor();
        juce::Component* focused = juce::Component::getCurrentlyFocusedComponent();
        EXPECT_EQ(editor.hasKeyboardFocus(true), c.toSearchBar)
            << (focused != nullptr ? focused->getName() : juce::String("none")) << " showing " << bar->isShowing()
            << " editor visible " << editor.isVisible();
        if (c.toSearchBar) {
            EXPECT_EQ(editor.getHighlightedRegion().getLength(), c.selected);
        }
    }
    root->removeFromDesktop();
}

}  // namespace
}  // namespace BuilderTest


namespace BuilderTest {
namespace {

TEST_F(BrowserWidgetTest, TheContextMenuOffersDeletionAndThePlaylists)
{
    database->GetModel().AddPlaylist("Live Set", 66, 0);
    ASSERT_TRUE(BuildBrowser()) << Error();
    PresetBrowserResultList& list = *browser->GetResultList();
    int created = 0;
    boost::signals2::scoped_connection c = Listen<void()>(list, "CreateNewPlaylist", [&] { ++created; });
    struct Case
    {
        const char* choice;
        int created;
    };
    const Case cases[] = {{"+ New Playlist", 1}, {"Delete Preset", 1}, {"", 1}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.choice);
        std::vector<std::string> texts;
        DeclarativeUI::ScopedMenuRunner runner([&](const juce::PopupMenu& menu, const juce::PopupMenu::Options&) {
            int id = 0;
            for (juce::PopupMenu::MenuItemIterator it(menu, true); it.next();) {
                const juce::PopupMenu::Item& item = it.getItem();
                if (item.isSeparator)
                    continue;
                texts.push_back(item.text.toStdString() + (item.isEnabled ? "" : " (off)"));
                if (item.text.toStdString() == k.choice)
                    id = item.itemID;
            }
            return id;
        });
        const int y = list.RowTop(1) + list.GetRowHeight() / 2;
        list.ShowContextMenu(ClickAt(list, 400, y, juce::ModifierKeys::rightButtonModifier));
        EXPECT_EQ(texts, (std::vector<std::string>{"Delete Preset", "Tags... (off)", "Add To Playlist", "Live Set",
                                                   "+ New Playlist", "Copy To Bank", "Factory", "Keys Bank",
                                                   "+ New Bank"}));
        // The right-clicked row alone is the selection.
        EXPECT_EQ(list.GetSelection(), (std::vector<int>{1}));
        EXPECT_EQ(created, k.created);
    }
    auto* popup = dynamic_cast<MessagePopup*>(Comp("MessagePopup"));
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->mTitle->GetText(), "Delete Preset");
}

// The context menu's tags: the menu tags after the heading, ticked when a
// working preset carries one; choosing one tags or untags the presets
// through the tags model, as Ctrl and the tag's digit do; Delete with the
// liked presets shown (no tag) is refused with the Error popup.
TEST_F(BrowserWidgetTest, TheContextMenusTagsTagAndUntagTheRows)
{
    {
        ModelRecordFileHost host(database->GetModel());
        SyncBuiltInTagFiles(host);
    }
    ASSERT_TRUE(BuildBrowser()) << Error();
    std::vector<std::string> said;
    database->SetAnnouncer([&said](const std::string& text) { said.push_back(text); });
    PresetBrowserResultList& list = *browser->GetResultList();
    const int y = list.RowTop(1) + list.GetRowHeight() / 2;
    const std::string rowName = RowNames()[1];
    std::vector<std::pair<std::string, bool>> tagItems;
    auto choose = [&](const std::string& choice) {
        tagItems.clear();
        DeclarativeUI::ScopedMenuRunner runner([&](const juce::PopupMenu& menu, const juce::PopupMenu::Options&) {
            int id = 0;
            bool inTags = false;
            for (juce::PopupMenu::MenuItemIterator it(menu, false); it.next();) {
                const juce::PopupMenu::Item& item = it.getItem();
                if (item.text == "Tags...") {
                    inTags = true;
                    continue;
                }
                if (inTags && item.itemID >= 2 && item.itemID < 1000) {
                    tagItems.emplace_back(item.text.toStdString(), item.isTicked);
                    EXPECT_NE(item.image, nullptr) << item.text;
                }
                if (item.text.toStdString() == choice)
                    id = item.itemID;
            }
            return id;
        });
        list.ShowContextMenu(ClickAt(list, 400, y, juce::ModifierKeys::rightButtonModifier));
    };
    PresetBrowserModel& model = database->GetModel();
    choose("Orange");
    EXPECT_EQ(tagItems, (std::vector<std::pair<std::string, bool>>{{"Red", false}, {"Orange", false},
                                                                     {"Yellow", false}}));
    ASSERT_EQ(list.GetSelection(), (std::vector<int>{1}));
    std::set<std::string> held;
    std::vector<std::string> paths;
    list.GetSelectionInfo({1}, held, paths);
    ASSERT_EQ(paths.size(), 1u);
    EXPECT_EQ(held, (std::set<std::string>{"Orange"}));
    ASSERT_FALSE(said.empty());
    EXPECT_EQ(said.back(), "Preset " + std::filesystem::path(paths[0]).filename().string() + " added to tag Orange");
    // Shown ticked; chosen again it goes.
    choose("Orange");
    EXPECT_EQ(tagItems[1], (std::pair<std::string, bool>{"Orange", true}));
    EXPECT_TRUE(model.GetTagsOfPreset(paths[0]).empty());
    EXPECT_NE(said.back().find("removed from tag Orange"), std::string::npos) << said.back();

    // Ctrl+3 is the third menu tag; Ctrl+4 names none and is consumed.
    EXPECT_TRUE(list.keyPressed(juce::KeyPress('3', juce::ModifierKeys::ctrlModifier, 0)));
    EXPECT_EQ(model.GetTagsOfPreset(paths[0]), (std::vector<std::string>{"Yellow"}));
    EXPECT_TRUE(list.keyPressed(juce::KeyPress('4', juce::ModifierKeys::ctrlModifier, 0)));
    EXPECT_EQ(model.GetTagsOfPreset(paths[0]), (std::vector<std::string>{"Yellow"}));

    // Delete with the liked presets shown: no tag of that name.
    TagsModel::Of(*database).mSelectedTag = TagsModel::kLiked;
    EXPECT_NO_THROW(EXPECT_TRUE(list.keyPressed(juce::KeyPress(juce::KeyPress::deleteKey))));
    auto* popup = dynamic_cast<MessagePopup*>(Comp("MessagePopup"));
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->mTitle->GetText(), "Error");
    EXPECT_EQ(model.GetTagsOfPreset(paths[0]), (std::vector<std::string>{"Yellow"}));
    // With a tag shown, Delete takes it off the selection.
    TagsModel::Of(*database).mSelectedTag = "Yellow";
    EXPECT_TRUE(list.keyPressed(juce::KeyPress(juce::KeyPress::deleteKey)));
    EXPECT_TRUE(model.GetTagsOfPreset(paths[0]).empty());

    // Focused without a selection, the list names the tag it shows.
    list.SetSelection(std::vector<int>{});
    // With a tag shown and nothing selected, Delete is still taken and tags nothing.
    TagsModel::Of(*database).mSelectedTag = "Yellow";
    EXPECT_TRUE(list.keyPressed(juce::KeyPress(juce::KeyPress::deleteKey)));
    EXPECT_TRUE(model.GetTagsOfPreset(paths[0]).empty());
    list.focusGained(juce::Component::focusChangedDirectly);
    const std::string shown = TagsModel::Of(*database).GetSelectedTagDisplayName();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(list.getTitle().toStdString(),
              shown + " presets, " + std::to_string(list.GetNumRows()) + " presets found");
    (void)rowName;
}

// "Copy To Bank" of the context menu copies the right-clicked presets into
// the user bank chosen, or into a new bank whose name the text-input popup
// asks and checks: a refused name keeps the popup open with the reason.
TEST_F(BrowserWidgetTest, CopyToBankCopiesTheRightClickedPresetIntoAUserBankOrANewOne)
{
    ASSERT_TRUE(BuildBrowser()) << Error();
    PresetBrowserResultList& list = *browser->GetResultList();
    const std::vector<std::string> names = RowNames();
    const auto found = std::find(names.begin(), names.end(), "Deep Sub");
    ASSERT_NE(found, names.end());
    const int row = static_cast<int>(found - names.begin());
    auto* popup = dynamic_cast<TextInputPopup*>(Comp("TextInputPopup"));
    ASSERT_NE(popup, nullptr);
    ASSERT_NE(popup->GetTextEntry(), nullptr);
    namespace fs = std::filesystem;
    const fs::path user = db.dir.Path() / "Quirvel V" / "User";

    // Right-clicks the row and runs the item of the "Copy To Bank" sub-menu
    // named `choice` as the toolkit does once the menu closed.
    const auto copyTo = [&](const std::string& choice) {
        std::function<void()> action;
        std::vector<std::string> items;
        DeclarativeUI::ScopedMenuRunner runner([&](const juce::PopupMenu& menu, const juce::PopupMenu::Options&) {
            for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
                if (it.getItem().text == "Copy To Bank" && it.getItem().subMenu != nullptr)
                    for (juce::PopupMenu::MenuItemIterator sub(*it.getItem().subMenu); sub.next();) {
                        items.push_back(sub.getItem().text.toStdString());
                        if (sub.getItem().text.toStdString() == choice)
                            action = sub.getItem().action;
                    }
            return 0;
        });
        const int y = list.RowTop(row) + list.GetRowHeight() / 2;
        list.ShowContextMenu(ClickAt(list, 400, y, juce::ModifierKeys::rightButtonModifier));
        EXPECT_TRUE(action) << "no item " << choice << " among " << ::testing::PrintToString(items);
        if (action)
            action();
    };

    copyTo("Keys Bank");
    EXPECT_TRUE(fs::exists(user / "Keys Bank" / "Deep Sub"));

    // The message line shows the bank glyph of the icon font; a refusal's
    // words come in the line's own font.
    ASSERT_NE(popup->mMessage, nullptr);
    // An icon font of the resources (a stand-in typeface).
    PresetTest::TempDir resources;
    fs::create_directories(resources.Path() / "fonts");
    fs::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", resources.Path() / "fonts" / "Korvane.ttf");
    Korvane::Resources::GetInstance().AddNewResourcesPath(resources.Path().string());
    AFont::Destroy();
    struct FontsForgotten
    {
        ~FontsForgotten() { AFont::Destroy(); }
    } fontsForgotten;
    const auto lineTypeface = [&popup] {
        return popup->mMessage->GetTextDrawable().GetBaseFont().getTypefaceName().toStdString();
    };
    const std::string textTypeface = lineTypeface();
    const std::string iconTypeface = AFont::GetInstance().GetFont("Korvane.ttf").getTypefaceName().toStdString();
    ASSERT_NE(iconTypeface, textTypeface);
    copyTo("+ New Bank");
    ASSERT_TRUE(popup->isVisible());
    EXPECT_EQ(popup->mTitle->GetText(), "New bank");
    EXPECT_EQ(popup->GetTextEntry()->GetText(), "New bank");
    EXPECT_EQ(popup->mMessage->GetText(), "\xEE\xA8\x92");
    EXPECT_EQ(lineTypeface(), iconTypeface);
    struct Refused
    {
        const char* name;
    };
    for (const Refused& r : {Refused{".."}, Refused{"nul"}, Refused{" lead"}}) {
        SCOPED_TRACE(r.name);
        popup->GetTextEntry()->SetTextBoxText(r.name);
        popup->GetTextEntry()->textEditorReturnKeyPressed(popup->GetTextEntry()->GetEditor());
        EXPECT_TRUE(popup->isVisible());
        EXPECT_EQ(popup->mTitle->GetText(), "Cannot create bank");
        EXPECT_EQ(popup->GetType(), IMessagePopup::Error);
        EXPECT_FALSE(popup->mMessage->GetText().empty());
        EXPECT_EQ(lineTypeface(), textTypeface);
        EXPECT_FALSE(fs::exists(user / r.name / "Deep Sub"));
    }
    popup->GetTextEntry()->SetTextBoxText("Fresh");
    popup->GetTextEntry()->textEditorReturnKeyPressed(popup->GetTextEntry()->GetEditor());
    EXPECT_FALSE(popup->isVisible());
    EXPECT_TRUE(fs::exists(user / "Fresh" / "Deep Sub"));
    // The new bank is offered at the next right click.
    copyTo("Fresh");
}

}  // namespace
}  // namespace BuilderTest
