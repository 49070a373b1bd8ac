// The preset toolbars built from fixture GUI descriptions by the real
// builder, over a preset manager whose browser controller reads a real preset
// database in a temporary folder. Menus are answered by an installed menu
// runner; the deferred load's timer is fired by hand.
#include <algorithm>
#include <fstream>
#include <regex>
#include <set>
#include <stdexcept>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <boost/any.hpp>
#include <gtest/gtest.h>

#include "BrowserTestSupport.h"
#include "BuilderTestSupport.h"
#include "jucekorvanelib/DeclarativeUI/BaseView.h"
#include "jucekorvanelib/DeclarativeUI/MenuRunner.h"
#include "jucekorvanelib/Json/RecordFileHost.h"
#include "jucekorvanelib/Json/TagFile.h"
#include "jucekorvanelib/Preset/PresetBrowser.h"
#include "jucekorvanelib/Preset/PresetBrowserController.h"
#include "jucekorvanelib/PresetBrowser/PresetDatabaseIndex.h"
#include "jucekorvanelib/Preset/PresetExchange.h"
#include "jucekorvanelib/Preset/ProductTable.h"
#include "jucekorvanelib/UserPresets/BrowserPlaylists.h"
#include "jucekorvanelib/UserPresets/PlaylistController.h"
#include "jucekorvanelib/UserPresets/TagsModel.h"
#include "jucekorvanelib/dialogs/MessagePopup.h"
#include "jucekorvanelib/widgets/files/FileChooser.h"
#include "jucekorvanelib/widgets/buttons/Button.h"
#include "jucekorvanelib/widgets/presetbrowser/PresetsResultList.h"
#include "jucekorvanelib/widgets/presetsave/PresetSavePopup.h"
#include "jucekorvanelib/widgets/text/TextBox.h"
#include "jucekorvanelib/TutoEditor/TutoEditorWindow.h"
#include "jucekorvanelib/widgets/presettoolbar/SimpleBrowserToolbarPreset.h"
#include "testsupport/Artefacts.h"

namespace BuilderTest::PresetToolbar {
namespace {

namespace fs = std::filesystem;
using namespace Korvane::JuceKorvaneLib;
using BrowserTest::Spec;

// Stands in for the product's preset manager. An override either records its call in a vector or
// counter, or answers from a flag that a test sets beforehand; nothing is loaded into an engine or
// saved to disk by these overrides.
struct ToolbarManager : BasicPresetManager
{
    void RequestPresetLoad(const PresetLoadRequest& request) override { loads.push_back(request); }
    bool SavePreset(const PresetData& preset, int32_t slot, bool) override
    {
        // The id is recorded before the outcome is known, so a save that is made to fail still
        // adds an entry to `saved`. Tests of a failing save therefore look at the "SaveDone"
        // signal and not at this vector.
        saved.push_back(preset.mId);
        (void)slot;
        return saveSucceeds;
    }
    bool IsSoundDesignMode() override { return soundDesign; }
    bool IsSoundDesignModeFilePresent() override { return modeFile; }
    void SetSoundDesignMode(int32_t mode) override { soundDesign = mode != 0; }
    bool modeFile = false;
    // The sysex converter: one preset per call, named after the bank.
    bool CanConvertSysex() override { return sysex; }
    void ImportSysexBank(const std::string& path, std::vector<PresetData>& presets, const std::string& bank) override
    {
        // Path and bank go into one string, such as ".../MyBank/dump.syx -> MyBank", so that a
        // single comparison checks both the file handed to the converter and the bank name derived
        // from its folder.
        sysexCalls.push_back(path + " -> " + bank);
        PresetData preset;
        preset.mId.mName = "01 Dump";
        preset.mId.mPack = bank + "_Sysex";
        presets.push_back(preset);
    }
    using BasicPresetManager::AddUsageEvent;
    void AddUsageEvent(const std::string& category, const std::string& event, int32_t) override
    {
        events.push_back(category + "/" + event);
    }
    void AddUsageEvent(const std::string& category, const std::string& event, const nlohmann::json& value,
                       int32_t) override
    {
        // dump() writes the value as JSON, so a string keeps its quotes: exporting bank B is
        // recorded as Preset/Export Bank/"B", with the quotes as part of the text.
        events.push_back(category + "/" + event + "/" + value.dump());
    }
    // What gathering the files of an exported preset throws (0: nothing).
    void CollectPresetFilesForExport(PresetData&, std::vector<FileToExport>&, bool) override
    {
        // 1 throws a std::exception whose text can be shown to the user, 2 throws a plain int that
        // carries no text. Together they cover a handler for standard exceptions and one for
        // anything else.
        if (exportThrows == 1)
            throw std::runtime_error("the disk is full");
        if (exportThrows == 2)
            throw 42;
    }
    // The host hooks of the browser: its events and its watcher.
    bool NotifyBrowserEvent() override
    {
        // The call is counted whatever the answer is. The same hook reports a step through the
        // presets and is asked when the information menu is built, so tests compare with a count
        // taken just before.
        ++browserEvents;
        return browserEventAnswer;
    }
    bool browserEventAnswer = false;
    struct Watcher : IBrowserObserver
    {
        void OnBrowserNotified(bool value) override { notices.push_back(value); }
        std::vector<bool> notices;
    };
    // The observer is a member, so the pointer stays good for as long as the manager itself lives.
    IBrowserObserver* GetBrowserObserver() override { return &watcher; }
    int browserEvents = 0;
    Watcher watcher;
    std::vector<PresetLoadRequest> loads;
    std::vector<PresetDataId> saved;
    std::vector<std::string> sysexCalls;
    void OpenNks2Viewer() override { ++nks2Openings; }
    std::vector<std::string> events;
    int nks2Openings = 0;
    bool saveSucceeds = true;
    bool soundDesign = false;
    bool sysex = false;
    int exportThrows = 0;
};

// Every file dialog of the toolbar, answered at once with the set paths.
struct DialogAnswer
{
    struct Asked
    {
        FileChooserRequest request;
        int flags = 0;
    };
    struct Chooser : IFileChooser
    {
        Chooser(DialogAnswer& owner, FileChooserRequest request) : owner(owner), request(std::move(request)) {}
        // The callback runs inside Launch, so the whole import or export is finished when the
        // toolbar's method returns, and a test can check the result without running a message
        // loop.
        void Launch(int flags, std::function<void(const std::vector<std::string>&)> done) override
        {
            // The request is copied out because the chooser may be destroyed as soon as the dialog
            // is over, while the test reads `asked` later.
            owner.asked.push_back({request, flags});
            done(owner.paths);
        }
        DialogAnswer& owner;
        FileChooserRequest request;
    };
    std::vector<Asked> asked;
    // Left empty, this plays a cancelled dialog: the callback gets an empty list of paths.
    std::vector<std::string> paths;
    // The factory's lambda holds `this`, so a DialogAnswer must stay where it was created. The
    // scoped object keeps the replacement installed for the lifetime of the DialogAnswer.
    ScopedFileChooserFactory factory{
        [this](const FileChooserRequest& r) { return std::make_unique<Chooser>(*this, r); }};
};

// One entry of a shown menu, with the path of sub-menu names leading to it.
struct MenuEntry
{
    std::string text;
    int id = 0;
    bool enabled = true;
    bool ticked = false;
    bool separator = false;
};

// Walks the menu depth first, writing an item before the content of its sub-menu. Names are joined
// with " > ", so bank A of the export menu comes out as "Export > Export Bank > A", and a
// separator in a sub-menu as "Export > ---". Tests can then look up an entry at any depth by one
// string.
void Flatten(const juce::PopupMenu& menu, const std::string& prefix, std::vector<MenuEntry>& out)
{
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();) {
        const juce::PopupMenu::Item& item = it.getItem();
        if (item.isSeparator) {
            // Separators get id 0, the same value as a menu closed without a choice, so choosing
            // one by accident acts like a dismissal.
            out.push_back({prefix + "---", 0, false, false, true});
            continue;
        }
        const std::string text = prefix + item.text.toStdString();
        out.push_back({text, item.itemID, item.isEnabled, item.isTicked, false});
        if (item.subMenu != nullptr)
            Flatten(*item.subMenu, text + " > ", out);
    }
}

// Records every menu shown and answers the item of the given text (0: none).
struct MenuAnswer
{
    // One element per menu shown, in order of showing, each holding the flattened entries as they
    // were when the menu opened. Later changes to filters or tags do not alter a recorded menu.
    std::vector<std::vector<MenuEntry>> shown;
    std::string choose;
    // Replaces the menu runner while this object lives. The menu is recorded first, then the entry
    // whose full path equals `choose` supplies the id; the first match wins. An empty or unknown
    // text returns 0, which is how a dismissed menu answers. The lambda holds `this`, so the
    // object must not be moved.
    DeclarativeUI::ScopedMenuRunner runner{[this](const juce::PopupMenu& menu, const juce::PopupMenu::Options&) {
        std::vector<MenuEntry> entries;
        Flatten(menu, "", entries);
        shown.push_back(entries);
        for (const MenuEntry& e : entries)
            if (!choose.empty() && e.text == choose)
                return e.id;
        return 0;
    }};
    const MenuEntry* Find(const std::string& text) const
    {
        // Looks in the latest menu. At least one menu must have been shown, as back() on an empty
        // vector is undefined; tests assert the size of `shown` first where that is in doubt.
        for (const MenuEntry& e : shown.back())
            if (e.text == text)
                return &e;
        return nullptr;
    }
    // Keeps the entries without " > " in their path, top-level separators included, so an expected
    // list can check both the grouping and the order of the entries.
    std::vector<std::string> TopLevel() const
    {
        std::vector<std::string> texts;
        for (const MenuEntry& e : shown.back())
            if (e.text.find(" > ") == std::string::npos)
                texts.push_back(e.text);
        return texts;
    }
};

// Writes one button element. Without `toggle` the button is monostable; the heart and the settings
// button leave that attribute out since their toggle state is read and set. This function's name
// hides the library's class Button within this namespace, so the class has to be written with its
// full name here.
std::string Button(const std::string& title, int x, int w, const std::string& text, bool toggle = false)
{
    return "<button title=\"" + title + "\" x=\"" + std::to_string(x) + "\" y=\"4\" w=\"" + std::to_string(w) +
           "\" h=\"24\" text=\"" + text + "\" bg-color=\"ff30303a\" text-color=\"ffe0e0e8\"" +
           (toggle ? "" : " monostable=\"1\"") + "/>";
}

// Builds the toolbar element with its child buttons. `attributes` goes into the element's own tag,
// which is how option tests reach the parser. Leaving out `favourite` gives a toolbar that the
// builder refuses, while `extras` adds the library button and the banner, which a toolbar can do
// without.
std::string ToolbarXml(const std::string& element, const std::string& attributes, bool favourite = true,
                       bool extras = false)
{
    std::string xml = "<" + element + " title=\"Toolbar\" x=\"0\" y=\"0\" w=\"600\" h=\"32\" bg-color=\"ff18181c\" " +
                      attributes + ">";
    xml += Button("Toolbar_Preset_Previous", 8, 28, "<") + Button("Toolbar_Preset_Preset", 40, 220, "") +
           Button("Toolbar_Preset_Next", 264, 28, ">");
    if (favourite)
        xml += Button("Toolbar_Preset_Favorite", 300, 28, "L", true);
    xml += Button("Toolbar_Settings_Button", 340, 80, "Settings", true);
    if (extras)
        xml += Button("Toolbar_Preset_Lib", 430, 60, "Lib") +
               "<smartcomponent title=\"Toolbar_banner\" x=\"500\" y=\"4\" w=\"90\" h=\"24\"/>";
    return xml + "</" + element + ">";
}

std::string SavePopupXml()
{
    const auto box = [](const std::string& title, int y) {
        return "<textbox title=\"PresetSavePopup " + title + "\" x=\"120\" y=\"" + std::to_string(y) +
               "\" w=\"260\" h=\"26\" editable=\"1\"/>";
    };
    const auto selector = [](const std::string& title, int y) {
        // The item type follows from the title: "Save Pack Selector" contains "Pack" and lists
        // packs, "Save Type Selector" does not and lists types.
        return "<browsercombobox title=\"PresetSavePopup " + title + "\" x=\"120\" y=\"" + std::to_string(y) +
               "\" w=\"260\" h=\"26\" item-type=\"" + (title.find("Pack") != std::string::npos ? "Packs" : "Types") +
           "\"><textbox title=\"" + title + " text\" x=\"0\" y=\"0\" w=\"260\" h=\"26\" "
               "editable=\"1\"/></browsercombobox>";
    };
    return "<preset-save-popup title=\"PresetSavePopup\" x=\"50\" y=\"40\" w=\"400\" h=\"330\" hide=\"1\">"
           "<smartcomponent title=\"PresetSavePopup Toolbar_Save Title\" x=\"10\" y=\"5\" w=\"380\" h=\"30\"/>" +
           box("Save Preset Name Editor", 45) + box("Save Author Name Editor", 80) +
           box("Save Artist Name Editor", 115) + selector("Save Pack Selector", 150) +
           selector("Save Type Selector", 185) + box("Save Comment Name Editor", 220) +
           "<ibutton title=\"PresetSavePopup Save Buttons Cancel\" x=\"120\" y=\"280\" w=\"120\" h=\"30\"/>"
           "<ibutton title=\"PresetSavePopup Save Buttons Ok\" x=\"260\" y=\"280\" w=\"120\" h=\"30\"/>"
           "</preset-save-popup>";
}

// A hidden message popup with three buttons whose titles count from 1. SetupButton counts from 0,
// so the "Ok" set up as 0 is the button that ClickPopupButton(1) presses, and "Cancel" set up as 1
// is pressed with 2.
std::string MessagePopupXml()
{
    return "<message-popup title=\"MessagePopup\" x=\"100\" y=\"100\" w=\"300\" h=\"200\" hide=\"1\">"
           "<smartcomponent title=\"MessagePopup Title\" x=\"10\" y=\"5\" w=\"280\" h=\"30\"/>"
           "<smartcomponent title=\"MessagePopup Message\" x=\"10\" y=\"50\" w=\"280\" h=\"50\"/>"
           "<ibutton title=\"MessagePopup Buttons 1\" x=\"20\" y=\"150\" w=\"80\" h=\"30\"/>"
           "<ibutton title=\"MessagePopup Buttons 2\" x=\"110\" y=\"150\" w=\"80\" h=\"30\"/>"
           "<ibutton title=\"MessagePopup Buttons 3\" x=\"200\" y=\"150\" w=\"80\" h=\"30\"/></message-popup>";
}

// Wraps a toolbar in a complete description. Both popups come with it as siblings of the toolbar
// and start hidden, so a test can take a visible popup as the effect of what it did. Constants and
// predefined styles passed in `styles` are placed ahead of the components.
std::string Gui(const std::string& toolbar, const std::string& styles = "")
{
    return "<rootnode>" + styles + "<components><smartcomponent title=\"editor\" w=\"600\" h=\"420\" "
           "bg-color=\"ff101010\">" + toolbar + SavePopupXml() + MessagePopupXml() +
           "</smartcomponent></components></rootnode>";
}

// Joins a real database of four presets, a browser controller and a builder around the recording
// manager. `database` is a plain pointer into the index, which the controller owns; it is good
// until the manager gets another controller.
class PresetToolbarTest : public BuilderFixture
{
protected:
    void SetUp() override
    {
        BuilderFixture::SetUp();
        db = std::make_unique<BrowserTest::Fixture>();
        // The order of these calls fixes the indexes used later: paths[0] is Alpha, [1] Bravo, [2]
        // Charlie, [3] Delta. Delta is the one factory preset, and bank B holds both a user and a
        // factory preset, which tells user banks and user exports apart.
        paths.push_back(db->Add({.name = "Alpha", .pack = "A", .type = "Bass"}));
        paths.push_back(db->Add({.name = "Bravo", .pack = "A", .type = "Keys"}));
        paths.push_back(db->Add({.name = "Charlie", .pack = "B", .type = "Bass"}));
        paths.push_back(db->Add({.name = "Delta", .pack = "B", .factory = true, .type = "Keys"}));
        auto controller = std::make_unique<PresetBrowserController>("", &manager);
        auto index = std::make_unique<PresetDatabaseIndex>(db->DatabasePath(), std::vector<std::string>{"Quirvel V"});
        index->GetModel().AddInstruments({66});
        index->AttachPresetManager(&manager);
        // The scanner and the browser are taken from the index before it is moved away. Moving the
        // unique_ptr leaves the index at its address, so this reference and `database` keep
        // working after the controller has taken it.
        PresetDatabaseScanner& scanner = index->GetScanner();
        database = &index->GetBrowser();
        // Filters and list are filled here by hand, so the model already holds the four entries
        // when a toolbar is built over it.
        database->InitFilters();
        database->UpdateSmartFilledControllers(true);
        database->UpdatePresetList(true, false);
        controller->SetPresetIndex(std::move(index));
        // Handing the controller over starts the browser and its start-up
        // scan on a worker; it ends first: it rewrites the tag rows, and
        // would else do so behind a test's back (on a busy machine, in the
        // middle of a menu).
        manager.SetPresetBrowserController(std::move(controller));
        scanner.WaitForScan();
        NewBuilder();
        builder->GetShared().mPresetManager = &manager;
    }
    void TearDown() override
    {
        // The builder goes first, while the database and the manager it refers to still exist. The
        // manager is a member and lives until the fixture object itself is destroyed.
        builder.reset();
        db.reset();
        BuilderFixture::TearDown();
    }
    template <class T = BrowserToolbarPreset>
    T* BuildToolbar(const std::string& element = "browser_toolbar_preset", const std::string& attributes = "")
    {
        // A function that returns a value cannot use the ASSERT macros, so a failed build is
        // reported with ADD_FAILURE and a null pointer. Callers assert on the pointer to end their
        // test there.
        if (!Build(Gui(ToolbarXml(element, attributes)))) {
            ADD_FAILURE() << Error();
            return nullptr;
        }
        auto* toolbar = dynamic_cast<T*>(Comp("Toolbar"));
        EXPECT_NE(toolbar, nullptr);
        return toolbar;
    }
    void MakeCurrent(const std::string& name, bool factory, const std::string& pack)
    {
        // Writes straight into the manager's current preset; no load happens and nobody is
        // notified. The type is "Bass" for any name, and fields not listed here, such as the
        // favourite or playlist marks, keep the value an earlier step gave them, so tests that
        // need other values set them afterwards.
        PresetData& current = manager.GetCurrentPreset();
        current.mId.mName = name;
        current.mId.mPack = pack;
        current.mId.mIsFactory = factory;
        current.mId.mInstrumentId = 66;
        current.mId.mType = "Bass";
    }
    std::vector<std::string> LoadedPaths() const
    {
        // Paths are compared in their generic form, so a mix of slashes and backslashes does not
        // make equal files look different.
        std::vector<std::string> out;
        for (const PresetLoadRequest& r : manager.loads)
            out.push_back(fs::path(r.path).generic_string());
        return out;
    }

    template <class Sig, class F>
    boost::signals2::connection Listen(DeclarativeUI::SmartComponent& c, const char* name, F f)
    {
        // Signals are stored as boost::any holding a pointer to the signal, so Sig has to be
        // exactly the signature it was declared with; any other makes any_cast throw. The name is
        // checked first so that a misspelt signal is named in the failure.
        DeclarativeUI::SignalSlotEntry entry;
        EXPECT_TRUE(c.GetSignal(name, entry)) << name;
        return boost::any_cast<boost::signals2::signal<Sig>*>(entry.mValue)->connect(f);
    }

    ToolbarManager manager;
    std::unique_ptr<BrowserTest::Fixture> db;
    std::vector<std::string> paths;
    DatabaseBrowserController* database = nullptr;
};

// A burst of steps shows every name at once but loads only the last preset,
// once, when the toolbar's load timer fires.
TEST_F(PresetToolbarTest, ABurstOfNextStepsLoadsOnlyTheLastPresetOnce)
{
    BrowserToolbarPreset* toolbar = BuildToolbar();
    ASSERT_NE(toolbar, nullptr);
    ASSERT_EQ(database->GetModel().GetEntries().size(), 4u);
    // Copies the names before the first step, so the expectations do not depend on what stepping
    // does to the model. With nothing selected, three steps forward visit entries 0, 1 and 2.
    const std::vector<std::string> names = {database->GetModel().GetEntries()[0].identity.mName,
                                            database->GetModel().GetEntries()[1].identity.mName,
                                            database->GetModel().GetEntries()[2].identity.mName};
    for (const std::string& name : names) {
        toolbar->onSmartComponentClicked(toolbar->GetNextButton());
        EXPECT_EQ(toolbar->GetPresetButton()->GetText(), name);
        EXPECT_TRUE(toolbar->isTimerRunning(BrowserToolbarPreset::kLoadTimer));
        // 10 is the delay of a toolbar without a preset-load-delay attribute.
        EXPECT_EQ(toolbar->getTimerInterval(BrowserToolbarPreset::kLoadTimer), 10);
    }
    EXPECT_TRUE(manager.loads.empty());
    // Other timers do nothing.
    toolbar->timerCallback(1);
    EXPECT_TRUE(manager.loads.empty());
    // No message loop runs in this test, so the timer cannot fire by itself. Calling the callback
    // stands for the delay having passed, and makes the result independent of the machine's speed.
    toolbar->timerCallback(BrowserToolbarPreset::kLoadTimer);
    ASSERT_EQ(manager.loads.size(), 1u);
    EXPECT_EQ(fs::path(manager.loads[0].path).generic_string(),
              fs::path(database->GetModel().GetEntries()[2].path).generic_string());
    EXPECT_EQ(manager.loads[0].slot, 0);
    // The callback also has to stop the timer, or the same preset would be loaded again at the
    // next interval.
    EXPECT_FALSE(toolbar->isTimerRunning(BrowserToolbarPreset::kLoadTimer));
}

// A preset made current elsewhere (a pick in another browser) reaches the
// toolbar through the preset browser controller: its name at once, its file
// loaded once when the load timer fires.
TEST_F(PresetToolbarTest, ACurrentPresetShownFromTheControllerIsLoadedAfterTheDelay)
{
    BrowserToolbarPreset* toolbar = BuildToolbar();
    ASSERT_NE(toolbar, nullptr);
    PresetBrowserController* browser = manager.FindPresetBrowserController();
    ASSERT_EQ(browser->GetPresetToolbar(), toolbar);
    const auto& entry = database->GetModel().GetEntries()[1];
    // Identity and path come from the model's second entry, so the name on the button and the file
    // loaded later can be checked against one source.
    browser->SetCurrentPreset(entry.identity, entry.path, -1, -1);
    EXPECT_TRUE(browser->ShowCurrentPresetInToolbar());
    EXPECT_EQ(toolbar->GetPresetButton()->GetText(), entry.identity.mName);
    EXPECT_TRUE(toolbar->isTimerRunning(BrowserToolbarPreset::kLoadTimer));
    // Showing the preset must not load it yet: up to here just the name changed and the timer was
    // started.
    EXPECT_TRUE(manager.loads.empty());
    toolbar->timerCallback(BrowserToolbarPreset::kLoadTimer);
    EXPECT_EQ(LoadedPaths(), std::vector<std::string>{fs::path(entry.path).generic_string()});
    EXPECT_FALSE(toolbar->isTimerRunning(BrowserToolbarPreset::kLoadTimer));
}

// Stepping wraps at both ends of the result list; no step while the save
// popup is open.
TEST_F(PresetToolbarTest, StepsWrapAndWaitForTheSavePopup)
{
    BrowserToolbarPreset* toolbar = BuildToolbar();
    ASSERT_NE(toolbar, nullptr);
    const auto& entries = database->GetModel().GetEntries();
    toolbar->LoadPreviousPreset();  // nothing selected: the first entry
    toolbar->LoadPreviousPreset();  // wraps to the last
    EXPECT_EQ(toolbar->GetPresetButton()->GetText(), entries.back().identity.mName);
    toolbar->LoadNextPreset();  // wraps to the first
    EXPECT_EQ(toolbar->GetPresetButton()->GetText(), entries.front().identity.mName);

    Comp("PresetSavePopup")->setVisible(true);
    // Both places that a step would change are checked with the popup open: the model's current
    // path and the text on the button.
    const std::string before = database->GetModel().GetCurrentPath();
    toolbar->Invoke<void(int)>("LoadPreviousOrNextPreset", 1);
    EXPECT_EQ(database->GetModel().GetCurrentPath(), before);
    EXPECT_EQ(toolbar->GetPresetButton()->GetText(), entries.front().identity.mName);
}

// The browser controller tells whether one of the toolbar's overlays (its
// popup container, its save popup) is up; without a toolbar none is.
TEST_F(PresetToolbarTest, TheControllerSeesTheToolbarsOverlays)
{
    EXPECT_FALSE(database->IsToolbarOverlayShown());
    const std::string container =
        "<toplevel title=\"PresetToolbarPopup Container\" x=\"0\" y=\"0\" w=\"200\" h=\"100\" hide=\"1\"/>";
    // The GUI is put together by hand since the popup container has to be added beside the
    // toolbar, which BuildToolbar does not offer.
    ASSERT_TRUE(Build(Gui(ToolbarXml("browser_toolbar_preset", "") + container))) << Error();
    ASSERT_NE(Comp("Toolbar"), nullptr);
    EXPECT_FALSE(database->IsToolbarOverlayShown());
    // The overlays are shown one after the other, each hidden again before the next, so either one
    // alone has to be enough for the answer to turn true.
    for (const char* overlay : {"PresetSavePopup", "PresetToolbarPopup Container"}) {
        Comp(overlay)->setVisible(true);
        EXPECT_TRUE(database->IsToolbarOverlayShown()) << overlay;
        Comp(overlay)->setVisible(false);
        EXPECT_FALSE(database->IsToolbarOverlayShown()) << overlay;
    }
    builder.reset();
    EXPECT_FALSE(database->IsToolbarOverlayShown());
}

// Each step is a browser event for the manager's host hook (none while the
// save popup is open); refreshing the heart tells the browser's watcher.
TEST_F(PresetToolbarTest, StepsAndTheHeartReachTheManagersBrowserHooks)
{
    BrowserToolbarPreset* toolbar = BuildToolbar();
    ASSERT_NE(toolbar, nullptr);
    // Building the toolbar may already have counted events, so the checks use the difference from
    // here on.
    const int before = manager.browserEvents;
    toolbar->LoadNextPreset();
    toolbar->Invoke<void(int)>("LoadPreviousOrNextPreset", 0);
    // One event for the direct call and one for the method called by its registered name: both
    // ways of stepping report.
    EXPECT_EQ(manager.browserEvents, before + 2);
    Comp("PresetSavePopup")->setVisible(true);
    toolbar->LoadNextPreset();
    EXPECT_EQ(manager.browserEvents, before + 2);
    Comp("PresetSavePopup")->setVisible(false);

    MakeCurrent("Alpha", false, "A");
    manager.watcher.notices.clear();
    toolbar->OnPresetManagerChanged();
    // MakeCurrent does not touch the favourite mark, so the watcher gets one notice, and its value
    // is false. The list was cleared just before to drop notices from the build.
    EXPECT_EQ(manager.watcher.notices, std::vector<bool>{false});
}

// The background folder of a preset is its type and a number derived from its name, so the choice
// looks varied but stays the same for the same preset. The number is the 64-bit hash of the name
// modulo the type's folder count, plus 1.
TEST_F(PresetToolbarTest, BackgroundFoldersFollowTheNameHash)
{
    // Reference values of the 64-bit FNV-1a hash.
    EXPECT_EQ(BrowserToolbarPreset::Fnv1a64(""), 0xcbf29ce484222325ull);
    EXPECT_EQ(BrowserToolbarPreset::Fnv1a64("a"), 0xaf63dc4c8601ec8cull);
    EXPECT_EQ(BrowserToolbarPreset::Fnv1a64("foobar"), 0x85944171f73967e8ull);

    // Derives from the toolbar to fill the folder counts directly, so the test needs no folders on
    // disk.
    struct Counted : BrowserToolbarPreset
    {
        using BrowserToolbarPreset::BrowserToolbarPreset;
        void SetCount(const std::string& type, int n) { mBackgroundCounts[type] = n; }
    };
    Counted toolbar("t", &manager, false, 0, 0);
    toolbar.SetCount("Bass", 3);
    // A count of zero has to be handled before the modulo, which would otherwise divide by zero;
    // the result is an empty folder name, as for a type without a count.
    toolbar.SetCount("Pad", 0);
    const std::string sep(1, static_cast<char>(fs::path::preferred_separator));
    struct Case
    {
        std::string type, name, expected;
    };
    // Worked through for three folders: the hash of "foobar" divides by 3 without remainder and
    // gives folder 1, that of "a" leaves 1 and gives folder 2. "Lead" has no count at all.
    const Case cases[] = {
        {"Bass", "foobar", "Bass" + sep + std::to_string(0x85944171f73967e8ull % 3 + 1) + sep},
        {"Bass", "a", "Bass" + sep + std::to_string(0xaf63dc4c8601ec8cull % 3 + 1) + sep},
        {"Pad", "a", ""},
        {"Lead", "a", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type + "/" + c.name);
        PresetDataId id;
        id.mType = c.type;
        id.mName = c.name;
        EXPECT_EQ(toolbar.GetBackgroundSubfolder(id), c.expected);
        EXPECT_EQ(toolbar.GetBackgroundSubfolder(id), c.expected);  // the same at every call
    }
}

// Checks the cut from both sides: what is shown fits the button, and one character more would not.
// The cut comes before the dots, and the modified mark stays at the very end, as in "A very
// lo...*".
TEST_F(PresetToolbarTest, ALongNameIsCutBeforeTheModifiedMark)
{
    BrowserToolbarPreset* toolbar = BuildToolbar();
    ASSERT_NE(toolbar, nullptr);
    Korvane::JuceKorvaneLib::Button& button = *toolbar->GetPresetButton();
    // Widths are measured with the font the button really draws with; another font would move the
    // place of the cut and the expectations with it.
    const juce::Font font = button.GetCurrentDrawable().GetTextDrawable().GetFont();
    const auto width = [&font](const std::string& s) {
        // Rounded up, so a text that needs a fraction of a pixel more than the button has counts
        // as too wide.
        return static_cast<int>(std::ceil(font.getStringWidthFloat(juce::String(s))));
    };
    struct Case
    {
        std::string name;
        bool modified;
    };
    const Case cases[] = {{"Short", false}, {"Short", true},
                          {"A very long preset name that cannot fit the toolbar button at all", true},
                          {"A very long preset name that cannot fit the toolbar button at all", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + (c.modified ? " *" : ""));
        manager.SetModified(c.modified);
        const std::string shown = toolbar->FitNameToWidth(button, c.name);
        const std::string mark = c.modified ? "*" : "";
        // The name alone decides whether it is cut. If it fits, it is expected whole, with the
        // mark simply added behind it.
        if (width(c.name) <= button.getWidth()) {
            EXPECT_EQ(shown, c.name + mark);
            continue;
        }
        // Makes sure that dots and mark can be taken off the end; with a shorter text the unsigned
        // subtraction below would wrap round.
        ASSERT_GE(shown.size(), 3 + mark.size());
        EXPECT_EQ(shown.substr(shown.size() - 3 - mark.size()), "..." + mark);
        EXPECT_LE(width(shown), button.getWidth());
        const std::string prefix = shown.substr(0, shown.size() - 3 - mark.size());
        // rfind with position 0 matches at the start or not at all, so this says that the part
        // kept is the beginning of the name.
        EXPECT_EQ(c.name.rfind(prefix, 0), 0u);
        // One character more would not fit.
        EXPECT_GT(width(c.name.substr(0, prefix.size() + 1) + "..." + mark), button.getWidth());
        if (c.modified) {
            // FitNameToWidth just returns the text, so it is set on the button by hand to have it
            // in the picture.
            button.SetText(shown);
            Korvane::TestSupport::PaintAndSave(*toolbar, "widgets/presettoolbar-long-name.png");
        }
    }
    manager.SetModified(false);
}

// The settings menu: which entries there are and which are enabled.
TEST_F(PresetToolbarTest, SettingsMenuEntriesFollowTheRules)
{
    struct Case
    {
        const char* label;
        std::string attributes;
        bool factory;
        bool soundDesign;
        std::vector<std::string> topLevel;
        bool saveEnabled;
    };
    const std::vector<std::string> full = {"Save Preset", "Save Preset As...", "Save as Opening Preset", "Import...",
                                           "Export", "---", "Resize Window", "---", "Tutorials", "Help", "About",
                                           "---"};
    // Three things vary: the factory mark closes "Save Preset", sound design opens it again under
    // the name "Save (SD)" and adds its window entry, and enable-save="0" takes away the whole
    // group of saving, import and export with its separator. In that last row saveEnabled is not
    // looked at, as there is no entry to find.
    const Case cases[] = {
        {"user preset", "", false, false, full, true},
        {"factory preset", "", true, false, full, false},
        {"factory preset, sound design", "", true, true,
         {"Save (SD)", "Save Preset As...", "Save as Opening Preset", "Import...", "Export", "---", "Resize Window",
          "---", "Tutorials", "Help", "About", "---", "Open Sound Design Window "},
         true},
        {"no save", "enable-save=\"0\"", false, false, {"Resize Window", "---", "Tutorials", "Help", "About", "---"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Options are read while the element is built, so each case needs a GUI of its own. The
        // new builder comes with a new shared state, hence the manager is set again.
        NewBuilder();
        builder->GetShared().mPresetManager = &manager;
        BrowserToolbarPreset* toolbar = BuildToolbar("browser_toolbar_preset", c.attributes);
        ASSERT_NE(toolbar, nullptr);
        MakeCurrent("Alpha", c.factory, "A");
        manager.soundDesign = c.soundDesign;
        MenuAnswer answer;
        toolbar->Invoke<void()>("OpenSettingsMenu");
        // The menu has to be shown exactly once before Find and TopLevel may look at it.
        ASSERT_EQ(answer.shown.size(), 1u);
        EXPECT_EQ(answer.TopLevel(), c.topLevel);
        if (const MenuEntry* save = answer.Find(c.soundDesign ? "Save (SD)" : "Save Preset")) {
            EXPECT_EQ(save->enabled, c.saveEnabled);
        }
        if (const MenuEntry* saveAs = answer.Find("Save Preset As...")) {
            EXPECT_TRUE(saveAs->enabled);
        }
        // The bank entries: user banks, all of them in sound design.
        if (c.attributes.empty()) {
            std::vector<std::string> banks;
            for (const MenuEntry& e : answer.shown.back())
                if (e.text.rfind("Export > Export Bank > ", 0) == 0)
                    banks.push_back(e.text.substr(std::string("Export > Export Bank > ").size()));
            // The same two banks are expected for the user and the sound design cases. B is there
            // without sound design as well, because of the user preset Charlie beside the factory
            // preset Delta.
            EXPECT_EQ(banks, (std::vector<std::string>{"A", "B"}));
        }
        EXPECT_NE(answer.Find("Resize Window > Zoom Out"), nullptr);
        manager.soundDesign = false;
    }
}

// The bank menus list the banks of this instrument's presets in
// case-insensitive order: the simple toolbar's "Banks" (all banks) and the
// settings menu's "Export Bank" (user banks); another product's bank in the
// same database is not offered.
TEST_F(PresetToolbarTest, BankMenusListThisInstrumentsBanksInCaseInsensitiveOrder)
{
    // Comparing bytes would put "alpha" behind "B", as capital letters come first, so the expected
    // A, alpha, B shows that case is ignored. "Foreign" belongs to instrument 13, while the index
    // was set up for instrument 66.
    db->Add({.name = "Echo", .pack = "alpha"});
    db->Add({.name = "Foxtrot", .pack = "Foreign", .instrument = 13});
    // Strips the path from the entries below a sub-menu. The sub-menu's own entry has no " > "
    // behind its name and so does not match the prefix.
    const auto banksUnder = [](const MenuAnswer& answer, const std::string& prefix) {
        std::vector<std::string> banks;
        for (const MenuEntry& e : answer.shown.back())
            if (e.text.rfind(prefix, 0) == 0)
                banks.push_back(e.text.substr(prefix.size()));
        return banks;
    };
    auto* simple = BuildToolbar<SimpleBrowserToolbarPreset>("simple_browser_toolbar_preset");
    ASSERT_NE(simple, nullptr);
    MenuAnswer answer;
    // No choice is set, so the menu answers 0 and the filters stay as they were before the second
    // menu is opened.
    simple->onSmartComponentClicked(simple->GetPresetButton());
    ASSERT_FALSE(answer.shown.empty());
    EXPECT_EQ(banksUnder(answer, "Banks > "), (std::vector<std::string>{"A", "alpha", "B"}));
    simple->Invoke<void()>("OpenSettingsMenu");
    EXPECT_EQ(banksUnder(answer, "Export > Export Bank > "), (std::vector<std::string>{"A", "alpha", "B"}));
}

// The debug entries follow the mode files the builder finds: "NKS2 Viewer "
// asks the preset manager for its viewer, "Open Debug Window " comes after.
TEST_F(PresetToolbarTest, DebugEntriesFollowTheModeFiles)
{
    // Answers from a set instead of looking for mode files, so a test can switch modes between two
    // menus without touching the disk.
    struct ModesBuilder : TestBuilder
    {
        using TestBuilder::TestBuilder;
        bool IsModeEnabled(const std::string& mode) const override { return modes.count(mode) != 0; }
        std::set<std::string> modes;
    };
    BrowserToolbarPreset* toolbar = BuildToolbar();
    ASSERT_NE(toolbar, nullptr);
    MakeCurrent("Alpha", false, "A");
    // Declared before the builder that is given its address, so it is destroyed after it.
    DeclarativeUI::SmartComponent modesRoot("modes root");
    ModesBuilder modes(&macros, &modesRoot, 0);
    BrowserToolbarPreset::Options options = toolbar->GetOptions();
    // Only the builder in the options is exchanged; the toolbar and its buttons still come from
    // the fixture's builder.
    options.uiBuilder = &modes;
    toolbar->SetOptions(options);
    struct Case
    {
        std::set<std::string> modes;
        std::vector<std::string> debugEntries;
    };
    const Case cases[] = {
        {{}, {}},
        {{"nks2"}, {"NKS2 Viewer "}},
        {{"nks2", "debug"}, {"NKS2 Viewer ", "Open Debug Window "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.debugEntries.size());
        modes.modes = c.modes;
        MenuAnswer answer;
        toolbar->Invoke<void()>("OpenSettingsMenu");
        ASSERT_EQ(answer.shown.size(), 1u);
        std::vector<std::string> top = answer.TopLevel();
        const auto about = std::find(top.begin(), top.end(), "About");
        ASSERT_NE(about, top.end());
        // "About", its separator, then the debug entries.
        EXPECT_EQ(std::vector<std::string>(about + std::min<std::ptrdiff_t>(2, top.end() - about), top.end()),
                  c.debugEntries);
    }
    MenuAnswer answer;
    // The blank at the end belongs to the entry's text, and the menu answer compares whole texts.
    answer.choose = "NKS2 Viewer ";
    modes.modes = {"nks2"};
    toolbar->Invoke<void()>("OpenSettingsMenu");
    EXPECT_EQ(manager.nks2Openings, 1);
    // The options hold a plain pointer to the local builder, which ends with this test while the
    // toolbar lives on, so the fixture's builder is put back.
    options.uiBuilder = builder.get();
    toolbar->SetOptions(options);
}

// The tutorial editor offers the migration of the tutorials' zones only in
// debug mode.
TEST_F(PresetToolbarTest, TheTutorialEditorMigratesOnlyInDebugMode)
{
    class ModesBuilder : public UIBuilder
    {
    public:
        using UIBuilder::UIBuilder;
        bool IsModeEnabled(const std::string& mode) const override { return modes.count(mode) != 0; }
        std::set<std::string> modes;
    };
    BrowserToolbarPreset* toolbar = BuildToolbar();
    ASSERT_NE(toolbar, nullptr);
    DeclarativeUI::SmartComponent modesRoot("modes root");
    ModesBuilder modes(&macros, &modesRoot, 0);
    BrowserToolbarPreset::Options options = toolbar->GetOptions();
    options.uiBuilder = &modes;
    toolbar->SetOptions(options);
    for (const bool debug : {false, true}) {
        SCOPED_TRACE(debug);
        modes.modes = debug ? std::set<std::string>{"debug"} : std::set<std::string>{};
        // The mode is looked up when the window is opened, so each round has to close its window
        // and open a new one to see the other mode.
        toolbar->OpenTutorialEditorWindow();
        ASSERT_NE(toolbar->GetTutorialEditorWindow(), nullptr);
        EXPECT_EQ(toolbar->GetTutorialEditorWindow()->GetController().IsMigration(), debug);
        toolbar->GetTutorialEditorWindow()->closeButtonPressed();
        // The window does not go away within closeButtonPressed, so messages are dispatched until
        // the toolbar's pointer is null. The limit of 2000 rounds of 5 ms ends a hanging test
        // after about ten seconds.
        for (int i = 0; i < 2000 && toolbar->GetTutorialEditorWindow() != nullptr; ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
        ASSERT_EQ(toolbar->GetTutorialEditorWindow(), nullptr) << "the window was not closed";
    }
    options.uiBuilder = builder.get();
    toolbar->SetOptions(options);
}

// In sound design mode the settings menu opens the sound design manager's
// window, which the toolbar keeps; a second choice replaces it.
TEST_F(PresetToolbarTest, TheSoundDesignEntryOpensTheManagersWindow)
{
    NewBuilder();
    builder->GetShared().mPresetManager = &manager;
    BrowserToolbarPreset* toolbar = BuildToolbar("browser_toolbar_preset", "");
    ASSERT_NE(toolbar, nullptr);
    MakeCurrent("Alpha", false, "A");
    // Counts windows by title among all top-level windows of the process, so a window left over
    // from the first opening would be seen as a second one.
    const auto windows = [] {
        std::vector<std::string> titles;
        for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
            titles.push_back(juce::TopLevelWindow::getTopLevelWindow(i)->getName().toStdString());
        return std::count(titles.begin(), titles.end(), "Sound Design Manager");
    };
    EXPECT_EQ(windows(), 0);
    manager.soundDesign = true;
    // After the second opening the count is still 1: the earlier window has to be gone by the time
    // the menu call returns.
    for (int opening = 0; opening < 2; ++opening) {
        MenuAnswer answer;
        answer.choose = "Open Sound Design Window ";
        toolbar->Invoke<void()>("OpenSettingsMenu");
        EXPECT_EQ(windows(), 1) << "opening " << opening;
    }
    manager.soundDesign = false;

    // A derived toolbar makes the window itself, over the main display's
    // free area.
    struct OwnWindow : BrowserToolbarPreset
    {
        using BrowserToolbarPreset::BrowserToolbarPreset;
        // Records the size asked for and returns null, which the toolbar has to accept as no
        // window. This lets the size be checked without a window on the screen.
        SoundDesignManager::SoundDesignerWindow* CreateSoundDesignWindow(int width, int height) override
        {
            asked.emplace_back(width, height);
            return nullptr;
        }
        std::vector<std::pair<int, int>> asked;
    };
    OwnWindow own("own", &manager, false, 0, 0);
    own.OpenSoundDesignWindow();
    const juce::Displays::Display* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    // A machine without a screen has no primary display; the toolbar must then not ask for a
    // window at all, as there is no area to take the size from.
    if (display != nullptr) {
        const std::vector<std::pair<int, int>> expected{{display->userArea.getWidth(), display->userArea.getHeight()}};
        EXPECT_EQ(own.asked, expected);
    } else {
        EXPECT_TRUE(own.asked.empty()) << "no main display, no window";
    }
}

// "Sound Designer Mode " switches the mode and has the editor's GUI built
// again, so that what the GUI reads of the mode follows it.
TEST_F(PresetToolbarTest, TheSoundDesignerModeEntrySwitchesTheModeAndRebuildsTheGui)
{
    // Counts rebuilds and reports success without building anything, so the toolbar under test
    // stays alive through both rounds.
    struct CountingView : DeclarativeUI::BaseView
    {
        using BaseView::BaseView;
        bool Rebuild() override { return ++rebuilds, true; }
        int rebuilds = 0;
    };
    BrowserToolbarPreset* toolbar = BuildToolbar();
    ASSERT_NE(toolbar, nullptr);
    MakeCurrent("Alpha", false, "A");
    CountingView view(builder.get(), nullptr, true);
    builder->SetEditorView(&view);
    // The mode entry depends on the manager finding its mode file. In the settings menu test,
    // where the flag stays false, the expected lists have no such entry.
    manager.modeFile = true;
    for (const bool expected : {true, false}) {
        SCOPED_TRACE(expected);
        MenuAnswer answer;
        answer.choose = "Sound Designer Mode ";
        const int before = view.rebuilds;
        toolbar->Invoke<void()>("OpenSettingsMenu");
        EXPECT_EQ(manager.soundDesign, expected);
        // Right after the choice the rebuild is just scheduled. It runs later from the message
        // loop, because building at once would destroy the toolbar whose menu code is still
        // running.
        EXPECT_TRUE(view.IsRebuildPending());
        const auto deadline = juce::Time::getMillisecondCounter() + 5000;
        // Dispatches messages until the view was rebuilt or five seconds have passed; the count
        // checked below then tells a late rebuild from a missing or a double one.
        while (view.rebuilds == before && juce::Time::getMillisecondCounter() < deadline)
            juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
        EXPECT_EQ(view.rebuilds, before + 1);
    }
    // The view is a local object and the builder outlives it, so both of the builder's pointers to
    // it are cleared before the test ends.
    builder->SetEditorView(nullptr);
    builder->SetBaseView(nullptr);
    manager.modeFile = false;
}

// A click on the settings button opens the menu only while its toggle is on;
// "Tutorials" emits its signal.
// The preset information menu: "Add To Playlist" adds the current preset to
// the playlist chosen; none for a playlist preset; no "Delete Preset" while
// the edited preset is locked (a multi preset without a file yet).
// "Discover Similar Presets" is offered only where the manager's browser hook
// says the host acts on it; choosing it asks for similar presets.
TEST_F(PresetToolbarTest, TheInformationMenuOffersSimilarPresetsOnlyWhenTheHostActsOnThem)
{
    BrowserToolbarPreset* toolbar = BuildToolbar();
    ASSERT_NE(toolbar, nullptr);
    MakeCurrent("Alpha", false, "A");
    int asked = 0;
    auto connection = Listen<void()>(*toolbar, "DiscoverSimilarPresets", [&asked] { ++asked; });
    for (const bool hostActs : {false, true}) {
        SCOPED_TRACE(hostActs);
        manager.browserEventAnswer = hostActs;
        const int before = manager.browserEvents;
        MenuAnswer answer;
        answer.choose = "Discover Similar Presets";
        toolbar->ShowPresetInfoMenu();
        // Opening the menu asks the hook once, whatever its answer, and that answer decides on the
        // entry.
        EXPECT_EQ(manager.browserEvents, before + 1);
        ASSERT_EQ(answer.shown.size(), 1u);
        const std::vector<std::string> top = answer.TopLevel();
        // The entry's place is checked too: it follows "Delete Preset" directly. The sizes are
        // asserted first so that the indexes exist.
        ASSERT_GE(top.size(), 3u);
        EXPECT_EQ(top[2], "Delete Preset");
        const bool offered = std::find(top.begin(), top.end(), "Discover Similar Presets") != top.end();
        EXPECT_EQ(offered, hostActs);
        if (hostActs) {
            ASSERT_GE(top.size(), 4u);
            EXPECT_EQ(top[3], "Discover Similar Presets");
        }
    }
    // Both rounds try to choose the entry. In the first it is not in the menu, so the answer is 0
    // and no signal comes; the single signal stems from the second round.
    EXPECT_EQ(asked, 1);
}

// Uses a real playlist controller: first a choice that adds the preset to "Gig", then the entry
// that asks for a new playlist, and at last two rows in which either the playlists or the deletion
// are missing from the menu.
TEST_F(PresetToolbarTest, TheInformationMenuAddsToPlaylistsAndHonoursTheEditLock)
{
    BrowserToolbarPreset* toolbar = BuildToolbar();
    ASSERT_NE(toolbar, nullptr);
    std::shared_ptr<PlaylistController> playlists =
        MakeBrowserPlaylistController(*manager.FindPresetBrowserController(), &manager, db->dir.Path() / "Resources");
    ASSERT_NE(playlists, nullptr);
    manager.FindPresetBrowserController()->SetPlaylistController(playlists);
    std::string name = "Gig";
    std::string error;
    ASSERT_TRUE(playlists->CreatePlaylist(name, error, false, {})) << error;
    int newPlaylist = 0;
    auto connection = Listen<void()>(*toolbar, "CreateNewPlaylist", [&newPlaylist] { ++newPlaylist; });

    MakeCurrent("Alpha", false, "A");
    {
        // The tags of the database (the built-in ones once the scan has
        // synchronised them) come before the playlists.
        std::vector<std::string> expected{"Save Preset", "Save Preset As...", "Delete Preset", "---"};
        // The expected menu is put together from the tags the database holds, so the test does not
        // depend on how many built-in tags there are. The second separator is expected just when
        // there are tags for it to close off.
        const std::vector<PresetTag> tags = database->GetModel().GetTags(false);
        for (const PresetTag& tag : tags)
            expected.push_back(tag.displayName);
        if (!tags.empty())
            expected.push_back("---");
        expected.push_back("Add To Playlist");
        MenuAnswer answer;
        answer.choose = "Add To Playlist > Gig";
        toolbar->ShowPresetInfoMenu();
        ASSERT_EQ(answer.shown.size(), 1u);
        EXPECT_EQ(answer.TopLevel(), expected);
        ASSERT_NE(answer.Find("Add To Playlist > + New Playlist"), nullptr);
    }
    // GetItems lists the current playlist, so "Gig" has to be made current before its content can
    // be read. Songs are skipped, as only the preset added by the menu is of interest.
    playlists->SetCurrentPlaylist("Gig");
    std::vector<std::string> inPlaylist;
    for (const PlaylistItem& item : playlists->GetItems())
        if (!item.isSong)
            inPlaylist.push_back(item.preset.name);
    EXPECT_EQ(inPlaylist, std::vector<std::string>{"Alpha"});
    {
        MenuAnswer answer;
        answer.choose = "Add To Playlist > + New Playlist";
        toolbar->ShowPresetInfoMenu();
    }
    // The entry sends a signal and creates nothing itself; naming the playlist is left to whoever
    // listens.
    EXPECT_EQ(newPlaylist, 1);

    struct Case
    {
        const char* what;
        int32_t playlistPreset;
        bool locked;
        bool deleteOffered;
        bool playlistsOffered;
    };
    // The two marks act independently: the playlist mark takes away "Add To Playlist" but keeps
    // the deletion, the lock does the opposite.
    for (const Case c : {Case{"playlist preset", 1, false, true, false}, Case{"edit lock", 0, true, false, true}}) {
        SCOPED_TRACE(c.what);
        MakeCurrent("Alpha", false, "A");
        manager.GetCurrentPreset().mId.mPlaylistPreset = c.playlistPreset;
        manager.GetCurrentPreset().mId.mTransientFlag1 = c.locked;
        MenuAnswer answer;
        toolbar->ShowPresetInfoMenu();
        EXPECT_EQ(answer.Find("Delete Preset") != nullptr, c.deleteOffered);
        EXPECT_EQ(answer.Find("Add To Playlist") != nullptr, c.playlistsOffered);
    }
    // The playlist controller works below the database fixture's folder, so it is taken from the
    // browser controller before TearDown destroys that fixture.
    manager.FindPresetBrowserController()->SetPlaylistController(nullptr);
}

// The preset information menu's tag entries: every tag of the database in
// its order, ticked when any preset the menu acts on (the current one, or
// the selected result rows) carries it; a choice adds or removes the tag on
// all of them; a tag without its file is refused with the error popup.
TEST_F(PresetToolbarTest, TheInformationMenuTagsTheCurrentOrSelectedPresets)
{
    // A browser view reduced to its selection. It lets the test decide which result rows are
    // selected without building a browser.
    struct Selection : IPresetBrowserView
    {
        int32_t GetSelectedRowCount() const override { return static_cast<int32_t>(rows.size()); }
        std::vector<int32_t> GetSelectedRows() const override { return rows; }
        std::vector<int32_t> rows;
    };
    BrowserToolbarPreset* toolbar = BuildToolbar();
    ASSERT_NE(toolbar, nullptr);
    TagsModel& tags = TagsModel::Of(*database);
    // Alpha starts with Red, Bravo with Orange and Charlie with Yellow. Charlie is never selected
    // below; its tag gives the menu an entry that neither of the two other presets carries at
    // first.
    tags.AddTagToPresets({paths[0]}, "Red");
    tags.AddTagToPresets({paths[1]}, "Orange");
    tags.AddTagToPresets({paths[2]}, "Yellow");
    // A tag row that no tag file stands for.
    database->GetModel().InsertTag("Teal", "Teal", 9, true, "not-a-colour");
    const auto tagsOf = [this](const std::vector<std::string>& files) {
        return database->GetModel().GetTagsOfPresets(files);
    };
    // Rows are found by name, as the order of the result list is not what is checked here. An
    // unknown name is reported and gives -1.
    const auto rowOf = [this](const std::string& name) {
        const auto& entries = database->GetModel().GetEntries();
        for (size_t i = 0; i < entries.size(); ++i)
            if (entries[i].identity.mName == name)
                return static_cast<int32_t>(i);
        ADD_FAILURE() << name;
        return -1;
    };
    Selection selection;
    MakeCurrent("Alpha", false, "A");

    struct Case
    {
        const char* what;
        std::vector<std::string> selected;  // result rows; at most one: the current preset
        std::string choose;
        std::set<std::string> ticked;       // among Red, Orange and Yellow
        std::set<std::string> alphaAfter;
        std::set<std::string> bravoAfter;
    };
    // Each case starts from the tags the one before left behind. Choosing Yellow gives Alpha Red
    // and Yellow; choosing Red, which it carries, removes it. With both rows selected Orange is
    // ticked because Bravo has it, and choosing it takes it from both, leaving Bravo without tags.
    // Red is then carried by neither, so it is added to both.
    const Case cases[] = {
        {"current preset, untagged entry", {}, "Yellow", {"Red"}, {"Red", "Yellow"}, {"Orange"}},
        {"one selected row acts on the current preset", {"Bravo"}, "Red", {"Red", "Yellow"}, {"Yellow"},
         {"Orange"}},
        {"two rows, a tag either carries", {"Alpha", "Bravo"}, "Orange", {"Yellow", "Orange"}, {"Yellow"}, {}},
        {"two rows, a tag neither carries", {"Bravo", "Alpha"}, "Red", {"Yellow"}, {"Red", "Yellow"}, {"Red"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        selection.rows.clear();
        for (const std::string& name : c.selected)
            selection.rows.push_back(rowOf(name));
        // No view at all and a view with one selected row have to act alike: both leave the
        // current preset as the target. That is why the second case selects Bravo but changes
        // Alpha.
        database->SetBrowserView(c.selected.empty() ? nullptr : &selection);
        MenuAnswer answer;
        answer.choose = c.choose;
        toolbar->ShowPresetInfoMenu();
        ASSERT_EQ(answer.shown.size(), 1u);
        std::vector<std::string> tagTexts;
        std::set<std::string> ticked;
        // Looks at the four tags of this test and passes over other tags the database may hold.
        for (const MenuEntry& e : answer.shown.back())
            for (const char* tag : {"Red", "Orange", "Yellow", "Teal"})
                if (e.text == tag) {
                    tagTexts.push_back(e.text);
                    EXPECT_TRUE(e.enabled) << tag;
                    if (e.ticked)
                        ticked.insert(e.text);
                }
        // Database order; the tag with a broken colour is offered without its icon.
        EXPECT_EQ(tagTexts, (std::vector<std::string>{"Red", "Orange", "Yellow", "Teal"}));
        EXPECT_EQ(ticked, c.ticked);
        EXPECT_EQ(tagsOf({paths[0]}), c.alphaAfter);
        EXPECT_EQ(tagsOf({paths[1]}), c.bravoAfter);
    }
    // The selection is a local object, so the controller's pointer to it is cleared before the
    // steps that go on without a view.
    database->SetBrowserView(nullptr);

    // The tag without a file: nothing changes, the error popup says why.
    auto* message = dynamic_cast<MessagePopup*>(Comp("MessagePopup"));
    ASSERT_NE(message, nullptr);
    EXPECT_FALSE(message->isVisible());
    {
        MenuAnswer answer;
        answer.choose = "Teal";
        // The refusal has to be handled inside the menu call and end in the popup; no exception
        // may reach the caller.
        EXPECT_NO_THROW(toolbar->ShowPresetInfoMenu());
    }
    EXPECT_TRUE(message->isVisible());
    EXPECT_EQ(message->GetPopupMessage().rfind("Tag Teal not defined.", 0), 0u) << message->GetPopupMessage();
    // Alpha still has the tags of the last case, so the refused choice left no trace of Teal in
    // the database.
    EXPECT_EQ(tagsOf({paths[0]}), (std::set<std::string>{"Red", "Yellow"}));

    // A playlist preset has no tag entries.
    manager.GetCurrentPreset().mId.mPlaylistPreset = 1;
    MenuAnswer answer;
    toolbar->ShowPresetInfoMenu();
    EXPECT_EQ(answer.Find("Red"), nullptr);
    EXPECT_EQ(answer.Find("Teal"), nullptr);
}

// A click reaches the toolbar after the button has changed its state, so the state tells opening
// from closing. With the toggle off nothing is shown; with it on the menu runs, "Tutorials" sends
// its signal, and the toggle is off again when the menu is done.
TEST_F(PresetToolbarTest, SettingsButtonOpensTheMenuWhenToggledOn)
{
    BrowserToolbarPreset* toolbar = BuildToolbar();
    ASSERT_NE(toolbar, nullptr);
    int tutorials = 0;
    // The scoped connection ends with the test, so the lambda cannot be called once the counter it
    // refers to is gone.
    const boost::signals2::scoped_connection connection_TutoClicked(Listen<void()>(*toolbar, "TutoClicked", [&tutorials] { ++tutorials; }));
    MenuAnswer answer;
    answer.choose = "Tutorials";
    toolbar->GetSettingsButton()->SetToggleState(false);
    toolbar->onSmartComponentClicked(toolbar->GetSettingsButton());
    EXPECT_TRUE(answer.shown.empty());
    toolbar->GetSettingsButton()->SetToggleState(true);
    toolbar->onSmartComponentClicked(toolbar->GetSettingsButton());
    EXPECT_EQ(answer.shown.size(), 1u);
    EXPECT_EQ(tutorials, 1);
    EXPECT_FALSE(toolbar->GetSettingsButton()->GetToggleState());
}

// Saving: a factory preset goes to the save popup, a user preset is written
// with the current time and "SaveDone" follows.
TEST_F(PresetToolbarTest, SaveOverwritesUserPresetsAndAsksForFactoryOnes)
{
    BrowserToolbarPreset* toolbar = BuildToolbar();
    ASSERT_NE(toolbar, nullptr);
    int done = 0;
    const boost::signals2::scoped_connection connection_SaveDone(Listen<void()>(*toolbar, "SaveDone", [&done] { ++done; }));
    auto* popup = dynamic_cast<PresetSavePopup*>(Comp("PresetSavePopup"));
    ASSERT_NE(popup, nullptr);

    MakeCurrent("Delta", true, "B");
    toolbar->Invoke<void()>("Save");
    EXPECT_TRUE(manager.saved.empty());
    EXPECT_TRUE(popup->isVisible());
    // Compared as the listener base class, since with several bases the address of that part may
    // differ from the toolbar's own.
    EXPECT_EQ(popup->GetListener(), static_cast<SavePopupListener*>(toolbar));
    popup->Hide();

    MakeCurrent("Alpha", false, "A");
    // Taken in whole seconds, the unit of mLastSaveTime, and before the save. The check is "not
    // earlier than", so a second that passes in between does no harm.
    const auto before = static_cast<uint64_t>(juce::Time::currentTimeMillis() / 1000);
    toolbar->Invoke<void()>("Save");
    ASSERT_EQ(manager.saved.size(), 1u);
    EXPECT_EQ(manager.saved[0].mName, "Alpha");
    EXPECT_GE(manager.saved[0].mLastSaveTime, before);
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(popup->isVisible());

    // The browser's save action (the console's "save") is the toolbar's;
    // its save as (Shift with the editor's save keys) opens the popup for
    // the whole preset, even for a preset that could be saved in place.
    database->TriggerToolbarSave(0);
    ASSERT_EQ(manager.saved.size(), 2u);
    EXPECT_EQ(done, 2);
    database->TriggerToolbarSave(1);
    EXPECT_EQ(manager.saved.size(), 2u);
    EXPECT_TRUE(popup->isVisible());
    ASSERT_NE(popup->GetNameEditor(), nullptr);
    // The popup starts from the current preset's name.
    EXPECT_EQ(popup->GetNameEditor()->GetText(), "Alpha");
    popup->Hide();
    // A preset played from a playlist is saved by the keyboard as by the
    // toolbar: its copy in place.
    manager.GetCurrentPreset().mId.mPlaylistPreset = 1;
    database->TriggerToolbarSave(0);
    ASSERT_EQ(manager.saved.size(), 3u);
    EXPECT_EQ(manager.saved[2].mPlaylistPreset, 1);
    EXPECT_EQ(done, 3);
    manager.GetCurrentPreset().mId.mPlaylistPreset = 0;

    // The attempt is still recorded by the manager, but SavePreset returns false, so the
    // "SaveDone" count stays at three.
    manager.saveSucceeds = false;
    toolbar->Invoke<void()>("Save");
    EXPECT_EQ(done, 3);
}

// Status 0 means that loading goes ahead: a signal and no message. 1 is a file that was not found,
// 2 a preset the running version cannot open, and any other status shows the text already in the
// popup.
TEST_F(PresetToolbarTest, LoadResultsShowTheirMessage)
{
    BrowserToolbarPreset* toolbar = BuildToolbar();
    ASSERT_NE(toolbar, nullptr);
    auto* message = dynamic_cast<MessagePopup*>(Comp("MessagePopup"));
    ASSERT_NE(message, nullptr);
    // The asynchronous loader reaches the toolbar through the controller.
    ASSERT_EQ(manager.FindPresetBrowserController()->GetPresetToolbar(), static_cast<IPresetLoadResultView*>(toolbar));
    int started = 0;
    const boost::signals2::scoped_connection connection_StartLoadPreset(Listen<void()>(*toolbar, "StartLoadPreset", [&started] { ++started; }));
    manager.FindPresetBrowserController()->GetPresetToolbar()->ShowPresetLoadResult(0);
    EXPECT_EQ(started, 1);
    EXPECT_FALSE(message->isVisible());
    toolbar->ShowLoadResult(1);
    EXPECT_TRUE(message->isVisible());
    EXPECT_EQ(message->GetPopupMessage(), "The preset can't be found.");
    Korvane::TestSupport::PaintAndSave(*Comp("editor"), "widgets/presettoolbar-load-error.png");
    message->Hide();
    toolbar->setVisible(false);
    // A hidden toolbar keeps quiet. The same status is then repeated with the toolbar visible,
    // which shows that it was the visibility that held the message back.
    toolbar->ShowLoadResult(2);
    EXPECT_FALSE(message->isVisible());
    toolbar->setVisible(true);
    toolbar->ShowLoadResult(2);
    EXPECT_TRUE(message->isVisible());
    EXPECT_EQ(message->GetPopupMessage(),
              "This preset can't be opened in this version of Quirvel V.\nPlease update to the latest version.");
    // Another status shows the message the popup holds, in the error look.
    message->Hide();
    // The type is set to Info first, so that the Error type and title found below can only come
    // from ShowLoadResult.
    message->Reset(IMessagePopup::Info);
    message->SetMessageText("Held message");
    toolbar->ShowLoadResult(7);
    EXPECT_TRUE(message->isVisible());
    EXPECT_EQ(message->GetPopupMessage(), "Held message");
    EXPECT_EQ(message->GetType(), IMessagePopup::Error);
    EXPECT_EQ(message->GetPopupTitle(), "Error");
}

// A preset liked or unliked from the browser (its list's heart, the
// keyboard) while it is the loaded one shows in the toolbar's heart; a
// toolbar that went away is no longer told.
TEST_F(PresetToolbarTest, TheHeartFollowsTheLoadedPresetLikedFromTheBrowser)
{
    BrowserToolbarPreset* toolbar = BuildToolbar();
    ASSERT_NE(toolbar, nullptr);
    ASSERT_NE(toolbar->GetFavoriteButton(), nullptr);
    MakeCurrent("Alpha", false, "A");
    // True, false and true again cover switching the heart on, off and back on, so a button that
    // just stayed in one state would be noticed.
    for (const bool liked : {true, false, true}) {
        database->SetFavoriteOfPreset(liked);
        EXPECT_EQ(manager.GetCurrentPreset().mId.mIsFavorite, liked);
        EXPECT_EQ(toolbar->GetFavoriteButton()->GetToggleState(), liked);
    }
    NewBuilder();
    // Deletes the toolbar along with the other components, so the local pointer must not be used
    // any more. The call below still has to change the preset without reaching for the deleted
    // toolbar.
    root->deleteAllChildren();
    database->SetFavoriteOfPreset(false);
    EXPECT_FALSE(manager.GetCurrentPreset().mId.mIsFavorite);
}

// The browser controller refreshes the toolbar after each load it hears
// of: the loaded preset's name and heart show even when the preset manager
// told the toolbar nothing. A toolbar that went away is not asked.
TEST_F(PresetToolbarTest, AfterALoadTheBrowserControllerRefreshesTheToolbar)
{
    BrowserToolbarPreset* toolbar = BuildToolbar();
    ASSERT_NE(toolbar, nullptr);
    for (const bool liked : {true, false}) {
        // MakeCurrent notifies nobody, so the new name and heart can reach the toolbar only
        // through the NotifyPresetLoaded call below. The two rounds differ in name and in heart.
        MakeCurrent(liked ? "Charlie" : "Bravo", false, liked ? "B" : "A");
        manager.GetCurrentPreset().mId.mIsFavorite = liked;
        database->NotifyPresetLoaded(false);
        EXPECT_EQ(toolbar->GetPresetButton()->GetText(), manager.GetCurrentPreset().mId.mName);
        EXPECT_EQ(toolbar->GetFavoriteButton()->GetToggleState(), liked);
    }
    NewBuilder();
    root->deleteAllChildren();
    MakeCurrent("Alpha", false, "A");
    // There is nothing left to check by value: the call just has to return without touching the
    // deleted toolbar.
    database->NotifyPresetLoaded(false);
}

// A browser beside the toolbar, as on the product's page: its lists, the
// result list's header and the result list.
std::string BrowserXml()
{
    // Colours, fonts and row measures shared by the result list and its header, so both are given
    // the same set of attributes.
    const std::string look =
        "title-color=\"0xFFFFD060\" header-color=\"0xFF909090\" bar-color=\"0xFF3070C0\" "
        "font=\"&lt;Sans-Serif&gt;\" fontsize-title=\"14\" fontsize=\"12\" scrollbar-width=\"6\" "
        "row-height=\"20\" padding-x=\"0.01\" bg-hover-color=\"0xFF303840\" bg-active-color=\"0xFF2A5080\" "
        "text-hover-color=\"0xFFFFFFFF\" text-active-color=\"0xFFFFFFFF\" text-color-grey=\"0xFF9A9A9A\" "
        "bg-color=\"0xFF101418\" text-color=\"0xFFE8E8E8\"";
    return "<presetbrowser title=\"Browser\" x=\"0\" y=\"40\" w=\"600\" h=\"300\">"
           "<smartsearchbar title=\"searchbar\" x=\"0\" y=\"0\" w=\"300\" h=\"30\" editable=\"1\"/>"
           "<activefilterscomponent title=\"Active Filters\" x=\"0\" y=\"35\" w=\"600\" h=\"20\" item-h=\"20\" "
           "last-element=\"1\" last-element-name=\"Clear all\"/>"
           "<smartfilledcomponent title=\"List Packs Filter\" x=\"0\" y=\"60\" w=\"600\" h=\"20\" item-h=\"20\"/>"
           "<smartfilledcomponent title=\"List Types Filter\" x=\"0\" y=\"90\" w=\"600\" h=\"20\" item-h=\"20\"/>"
           "<presetbrowserresultlistheader title=\"PRL Header\" x=\"0\" y=\"120\" w=\"600\" h=\"30\" " + look + ">"
           "<button title=\"PRL Header Favorites Button\" x=\"10\" y=\"0\" w=\"20\" h=\"20\"/>"
           "<button title=\"PRL Header Featured Button\" x=\"300\" y=\"0\" w=\"20\" h=\"20\"/>"
           "</presetbrowserresultlistheader>"
           "<presetbrowserresultlist title=\"PRL Body\" x=\"0\" y=\"150\" w=\"600\" h=\"20\" " + look + "/>"
           "</presetbrowser>";
}

// Ctrl with a digit on the toolbar is the browser's tag shortcut: the n-th
// menu tag is toggled on the presets selected in the result list; a digit
// past the last tag, or Alt with it, changes nothing.
TEST_F(PresetToolbarTest, CtrlDigitsOnTheToolbarTagTheBrowsersSelection)
{
    {
        // Writes the built-in tags into the model ahead of the build, so that there are tags for
        // the digits to stand for.
        ModelRecordFileHost host(database->GetModel());
        SyncBuiltInTagFiles(host);
    }
    ASSERT_TRUE(Build(Gui(BrowserXml() + ToolbarXml("browser_toolbar_preset", "")))) << Error();
    auto* toolbar = dynamic_cast<BrowserToolbarPreset*>(Comp("Toolbar"));
    auto* browser = dynamic_cast<PresetBrowser*>(Comp("Browser"));
    ASSERT_NE(toolbar, nullptr);
    ASSERT_NE(browser, nullptr);
    PresetBrowserResultList& list = *browser->GetResultList();
    PresetBrowserModel& model = database->GetModel();
    const std::vector<PresetTag> tags = model.GetTags(true);
    // The key presses need at least two tags for the digits 1 and 2, and at most eight so that 9
    // lies past the last one.
    ASSERT_GE(tags.size(), 2u);
    ASSERT_LT(tags.size(), 9u);
    int bravo = -1;
    // Finds the list's row for Bravo by the text of its first column, as the row number depends on
    // the sorting.
    for (int row = 0; row < list.GetNumRows(); ++row)
        if (list.GetRows()[static_cast<size_t>(row)].texts[0] == "Bravo")
            bravo = row;
    ASSERT_GE(bravo, 0);
    list.SetSelection(std::vector<int>{bravo});
    std::set<std::string> held;
    std::vector<std::string> files;
    // The list itself tells which file stands behind the row; the tags are then read from the
    // model by that path, independently of what the list displays.
    list.GetSelectionInfo({bravo}, held, files);
    ASSERT_EQ(files.size(), 1u);
    const auto tagsOfBravo = [&] {
        const std::vector<std::string> t = model.GetTagsOfPreset(files[0]);
        return std::set<std::string>(t.begin(), t.end());
    };
    const int ctrl = juce::ModifierKeys::ctrlModifier;
    // The presses build on each other: 2 adds the second tag, 1 adds the first, 2 again removes
    // the second. Digit 9 and Ctrl with Alt must leave the first tag as the only one.
    const struct
    {
        int key;
        int mods;
        std::set<std::string> after;
    } presses[] = {
        {'2', ctrl, {tags[1].name}},
        {'1', ctrl, {tags[0].name, tags[1].name}},
        {'2', ctrl, {tags[0].name}},
        {'9', ctrl, {tags[0].name}},
        {'2', ctrl | juce::ModifierKeys::altModifier, {tags[0].name}},
    };
    for (const auto& p : presses) {
        SCOPED_TRACE(std::string(1, static_cast<char>(p.key)) + " mods " + std::to_string(p.mods));
        // The key goes straight to the toolbar, so keyboard focus plays no part.
        toolbar->keyPressed(juce::KeyPress(p.key, juce::ModifierKeys(p.mods), 0));
        EXPECT_EQ(tagsOfBravo(), p.after);
    }
}

// The heart button is required: without it the build fails with an error that speaks of a
// mandatory button. The library button and the banner may be there or not. The second half deletes
// the toolbar and checks that neither controller still refers to it.
TEST_F(PresetToolbarTest, MandatoryButtonsAndTheToolbarsLife)
{
    struct Case
    {
        bool favourite;
        bool extras;
        bool builds;
    };
    for (const Case& c : {Case{true, false, true}, Case{true, true, true}, Case{false, true, false}}) {
        SCOPED_TRACE(std::to_string(c.favourite) + std::to_string(c.extras));
        NewBuilder();
        builder->GetShared().mPresetManager = &manager;
        EXPECT_EQ(Build(Gui(ToolbarXml("browser_toolbar_preset", "", c.favourite, c.extras))), c.builds) << Error();
        if (!c.builds) {
            EXPECT_NE(Error().find("Missing at least one mandatory button"), std::string::npos) << Error();
        }
    }
    // The controller forgets a toolbar that went away.
    NewBuilder();
    root->deleteAllChildren();
    EXPECT_EQ(manager.FindPresetBrowserController()->GetPresetToolbar(), nullptr);
    EXPECT_EQ(database->GetToolbarComponent(), nullptr);
    MakeCurrent("Alpha", false, "A");
    // With no toolbar left the save request has nobody to carry it out, so nothing is written
    // although a user preset is current.
    database->TriggerToolbarSave(0);
    EXPECT_TRUE(manager.saved.empty());
}

// The toolbar's preset menu forgets the presets it listed when the manager
// is reset.
TEST_F(PresetToolbarTest, TheMenusPresetListGoesWithAManagerReset)
{
    BrowserToolbarPreset* toolbar = BuildToolbar();
    ASSERT_NE(toolbar, nullptr);
    PresetPopupMenu& popup = toolbar->GetPresetPopupMenu();
    PresetMenu menu;
    PresetDataId alpha;
    alpha.mName = "Alpha";
    alpha.mPack = "A";
    // Fills the popup's own list of items along with the menu. This list is what must not outlive
    // the reset, as it would name presets of the old state.
    popup.AddPresetItems({alpha}, menu);
    ASSERT_FALSE(popup.GetItems().empty());
    manager.HandlePresetManagerMessage(IPresetManager::kMessageManagerChanged);
    EXPECT_TRUE(popup.GetItems().empty());
}

// Reads each option back from a built toolbar. The rows cover the defaults, values on the element
// itself, values from a predefined style and a computed delay; two values outside the range have
// to make the build fail.
TEST_F(PresetToolbarTest, ElementAttributesGiveTheOptions)
{
    // The style sets all four attributes to values other than the defaults, so the "style" row
    // shows which ones are taken over: the save switch and the delay are, the inline deletion and
    // the image path are not.
    const std::string style =
        "<constants><double name=\"LOAD_DELAY\" value=\"40\"/></constants>"
        "<predefined-styles><predefined-style title=\"tb\" inline-delete=\"1\" enable-save=\"0\" preset-load-delay=\"25\" "
        "instruments-img-path=\"/from/style\"/>"
        "</predefined-styles>";
    struct Case
    {
        const char* label;
        std::string attributes;
        bool inlineDelete, enableSave, updateFilters;
        int delay;
        std::vector<std::string> types;
        bool preserveOrder;
        // nullopt stands for an attribute that was not given, which an empty string could not
        // express.
        std::optional<std::string> images;
    };
    // The empty part in "Bass,,Lead" is dropped and leaves two types. In the last row LOAD_DELAY
    // is 40, so the delay is 40 * 2 + 5 = 85.
    const Case cases[] = {
        {"defaults", "", false, true, true, 10, {}, true, std::nullopt},
        {"own", "inline-delete=\"true\" update-filters-after-import=\"0\" preset-load-delay=\"250\" "
                "popup-show-subtype-for-types=\"Bass,,Lead\" popup-preserve-type-order=\"0\" "
                "instruments-img-path=\"/instruments\"",
         true, true, false, 250, {"Bass", "Lead"}, false, "/instruments"},
        // "inline-delete" and "instruments-img-path" are read from the
        // element itself only.
        {"style", "predefined-style=\"tb\"", false, false, true, 25, {}, true, std::nullopt},
        // The delay is a number like any other: an expression over the
        // description's numeric constants.
        {"expression", "preset-load-delay=\"LOAD_DELAY * 2 + 5\"", false, true, true, 85, {}, true, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        NewBuilder();
        builder->GetShared().mPresetManager = &manager;
        ASSERT_TRUE(Build(Gui(ToolbarXml("browser_toolbar_preset", c.attributes), style))) << Error();
        auto* toolbar = dynamic_cast<BrowserToolbarPreset*>(Comp("Toolbar"));
        ASSERT_NE(toolbar, nullptr);
        const BrowserToolbarPreset::Options& o = toolbar->GetOptions();
        EXPECT_EQ(o.inlineDelete, c.inlineDelete);
        EXPECT_EQ(o.enableSave, c.enableSave);
        EXPECT_EQ(o.updateFiltersAfterImport, c.updateFilters);
        EXPECT_EQ(o.presetLoadDelay, c.delay);
        EXPECT_EQ(o.popupSubtypeTypes, c.types);
        EXPECT_EQ(o.popupPreserveTypeOrder, c.preserveOrder);
        EXPECT_EQ(o.instrumentsImagePath, c.images);
        EXPECT_FALSE(o.popupShowSubtype);
        EXPECT_EQ(o.uiBuilder, builder.get());
    }
    // 2147483648 is one more than a signed 32-bit integer can hold, and -1 lies below zero; the
    // two are refused with different messages.
    const struct
    {
        const char* delay;
        const char* error;
    } refused[] = {
        {"2147483648", "attribute preset-load-delay out of range"},
        {"-1", "Value -1 of attribute preset-load-delay is out of range"},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.delay);
        NewBuilder();
        builder->GetShared().mPresetManager = &manager;
        EXPECT_FALSE(Build(Gui(ToolbarXml("browser_toolbar_preset", std::string("preset-load-delay=\"") + r.delay + "\""))));
        EXPECT_NE(Error().find(r.error), std::string::npos) << Error();
    }
}

// The simple toolbar's menu: "ALL" 1, the banks, then the types.
TEST_F(PresetToolbarTest, SimpleToolbarFiltersByBankOrType)
{
    // Banks A and B, types Bass and Keys.
    auto* toolbar = BuildToolbar<SimpleBrowserToolbarPreset>("simple_browser_toolbar_preset", "inline-delete=\"1\"");
    ASSERT_NE(toolbar, nullptr);
    MenuAnswer answer;
    struct Step
    {
        std::string choose;
        std::vector<std::string> packs, types;
        int mode;
    };
    // The steps run one after the other on the same toolbar, so each also shows that the filter of
    // the step before is cleared. "Delete current" has to leave the "Keys" filter of the fourth
    // step as it is.
    const Step steps[] = {
        {"Types > Bass", {}, {"Bass"}, SimpleBrowserToolbarPreset::kType},
        {"Banks > B", {"B"}, {}, SimpleBrowserToolbarPreset::kBank},
        {"ALL", {}, {}, SimpleBrowserToolbarPreset::kAll},
        {"Types > Keys", {}, {"Keys"}, SimpleBrowserToolbarPreset::kType},
        // "Delete current" starts the deletion and leaves the filters as they are.
        {"Delete current", {}, {"Keys"}, SimpleBrowserToolbarPreset::kType},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.choose);
        answer.choose = s.choose;
        toolbar->onSmartComponentClicked(toolbar->GetPresetButton());
        EXPECT_EQ(database->GetPacksController().GetSelectedItems(), s.packs);
        EXPECT_EQ(database->GetTypesController().GetSelectedItems(), s.types);
        EXPECT_EQ(toolbar->GetFilterMode(), s.mode);
    }
    ASSERT_EQ(answer.shown.size(), 5u);
    const std::vector<MenuEntry>& first = answer.shown[0];
    const auto id = [&first](const std::string& text) {
        for (const MenuEntry& e : first)
            if (e.text == text)
                return e.id;
        return 0;
    };
    // With two banks the types begin at 2 + 2 = 4. The ids are read from the first menu, and they
    // do not depend on the filter in force.
    EXPECT_EQ(id("ALL"), 1);
    EXPECT_EQ(id("Banks > A"), 2);
    EXPECT_EQ(id("Banks > B"), 3);
    EXPECT_EQ(id("Types > Bass"), 4);
    EXPECT_EQ(id("Types > Keys"), 5);
    EXPECT_LT(id("Delete current"), 0);
    // The second menu ticks the type chosen in the first; the fourth "ALL".
    const auto ticked = [](const std::vector<MenuEntry>& menu) {
        std::vector<std::string> out;
        for (const MenuEntry& e : menu)
            if (e.ticked)
                out.push_back(e.text);
        return out;
    };
    // A menu is built before its answer is applied, so its ticks show the choice made in the menu
    // before it. The first one has no earlier choice and ticks "ALL".
    EXPECT_EQ(ticked(answer.shown[0]), std::vector<std::string>{"ALL"});
    EXPECT_EQ(ticked(answer.shown[1]), std::vector<std::string>{"Types > Bass"});
    EXPECT_EQ(ticked(answer.shown[2]), std::vector<std::string>{"Banks > B"});
    EXPECT_EQ(ticked(answer.shown[3]), std::vector<std::string>{"ALL"});
}

// Goes through the three ends a deletion can have: refused for a factory preset, cancelled in the
// question, and carried out. Both the file on disk and the number of entries in the result list
// are checked.
TEST_F(PresetToolbarTest, SimpleToolbarDeletesOnlyWhatItMay)
{
    auto* toolbar = BuildToolbar<SimpleBrowserToolbarPreset>("simple_browser_toolbar_preset", "inline-delete=\"1\"");
    ASSERT_NE(toolbar, nullptr);
    auto* message = dynamic_cast<MessagePopup*>(Comp("MessagePopup"));
    ASSERT_NE(message, nullptr);
    const std::size_t count = database->GetModel().GetEntries().size();

    MakeCurrent("Delta", true, "B");
    toolbar->StartDeletion();
    EXPECT_TRUE(message->isVisible());
    EXPECT_EQ(message->GetPopupMessage(), "You are not allowed to delete the selected preset");
    // The refusal has just an "Ok", the popup's first button. Pressing it must close the message
    // without deleting Delta's file.
    message->ClickPopupButton(1);
    EXPECT_TRUE(fs::exists(fs::path(paths[3])));

    MakeCurrent("Bravo", false, "A");
    // Bravo is stored with the type "Keys", while MakeCurrent writes "Bass"; the identity is made
    // to agree with the database row before the preset is looked up.
    manager.GetCurrentPreset().mId.mType = "Keys";
    toolbar->StartDeletion();
    EXPECT_EQ(message->GetPopupMessage(), "Are you sure you want to delete preset Bravo?");
    message->ClickPopupButton(2);  // Cancel
    EXPECT_TRUE(fs::exists(fs::path(paths[1])));
    EXPECT_EQ(database->GetModel().GetEntries().size(), count);

    toolbar->StartDeletion();
    message->ClickPopupButton(1);  // Ok
    EXPECT_FALSE(fs::exists(fs::path(paths[1])));
    // The list is one entry shorter without a refresh by the test, so the Ok button's action has
    // updated it.
    EXPECT_EQ(database->GetModel().GetEntries().size(), count - 1);
}


// ------------------------------------------------------------------ import and export

class ToolbarExchangeTest : public PresetToolbarTest
{
protected:
    void SetUp() override
    {
        PresetToolbarTest::SetUp();
        // The save root is the database's own folder, so imported presets land below it, as in
        // "Quirvel V/User/<bank>/<name>". This path member hides the base fixture's `root`, the
        // component whose children other tests delete.
        root = fs::path(db->DatabasePath()).parent_path();
        manager.SetSaveRoot(root);
        // Bank pictures go to a temporary folder, so an import in a test cannot touch installed
        // ones.
        database->SetPacksImagesFolder(images.Path());
        MakeCurrent("Alpha", false, "A");
        toolbar = BuildToolbar();
        popup = dynamic_cast<MessagePopup*>(Comp("MessagePopup"));
    }
    // An exchange archive of presets of that pack (bank image "pack.png" of
    // `picture` when not empty).
    std::string Archive(const std::string& file, const std::vector<std::string>& names, const std::string& pack,
                        int32_t instrument = 66, const std::string& picture = {})
    {
        // Needed only until Export returns: the picture is packed into the archive and the
        // temporary folder goes at the end of this function.
        PresetTest::TempDir pictures;
        if (!picture.empty())
            std::ofstream(pictures / (pack + ".png"), std::ios::binary) << picture;
        std::vector<PresetData> presets;
        for (const std::string& name : names) {
            PresetData p;
            p.mId.mName = name;
            p.mId.mPack = pack;
            p.mId.mInstrumentId = instrument;
            // Instrument and product id are set alike, so one argument makes an archive for the
            // current instrument 66 or for a foreign one.
            p.mId.mProductIds = {instrument};
            p.mId.mType = "Keys";
            presets.push_back(p);
        }
        const fs::path path = outside / file;
        // Archives are written outside the save root, so they do not show up in UserFiles.
        EXPECT_TRUE(Export(path, presets, {}, pictures.Path()).mSuccess) << file;
        return path.string();
    }
    std::string Touch(const fs::path& path, const std::string& content = "not a preset")
    {
        // Creates missing parent folders first, which lets tests put a file into a folder whose
        // name is itself what is checked.
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << content;
        return path.string();
    }
    std::vector<std::string> UserFiles() const
    {
        // Lists the files below the save root except the database. The test by prefix also leaves
        // out side files such as a journal, which may come and go during a test. Sorting is needed
        // to compare two lists, as a directory is read in no fixed order.
        std::vector<std::string> files;
        for (const auto& e : fs::recursive_directory_iterator(root))
            if (e.is_regular_file() && e.path().filename() != "db.db3" &&
                e.path().filename().string().rfind("db.db3", 0) != 0)
                files.push_back(fs::relative(e.path(), root).generic_string());
        std::sort(files.begin(), files.end());
        return files;
    }
    std::string Read(const fs::path& path) const
    {
        std::ifstream is(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(is), {});
    }
    // The preset rows of the database, of one bank or of all.
    int64_t Rows(const std::string& pack = {}) const
    {
        // Stays at -1 if the query gives no row, which cannot be mistaken for an empty bank. The
        // join leaves out presets whose bank row is missing.
        int64_t count = -1;
        std::string sql = "SELECT COUNT(*) FROM Preset_Id pi INNER JOIN Packs p ON p.key_id = pi.pack";
        std::vector<Database::Value> values;
        if (!pack.empty()) {
            sql += " WHERE p.name = ?";
            values.push_back(Database::Value{pack});
        }
        database->GetModel().Run(sql, values, [&count](const Database::Row& row) {
            count = row.GetInt(0);
            return true;
        });
        return count;
    }
    bool Shows(const std::string& message) const
    {
        // Message and visibility are checked together, because a hidden popup keeps its last text.
        return popup != nullptr && popup->isVisible() && popup->GetPopupMessage() == message;
    }

    fs::path root;
    PresetTest::TempDir outside, images;
    // A member of the fixture, so no file dialog opens in any test of this group. With `paths`
    // untouched every dialog counts as cancelled.
    DialogAnswer dialogs;
    BrowserToolbarPreset* toolbar = nullptr;
    MessagePopup* popup = nullptr;
};

// Runs both kinds of export through the dialog and reads the archives back. The dialog's title,
// filter, start folder, proposed name and flags are checked as well as the usage event, and at the
// end a cancelled dialog.
TEST_F(ToolbarExchangeTest, ExportsProposeNamesAndTitlesAndWriteTheArchive)
{
    ASSERT_NE(toolbar, nullptr);
    ASSERT_NE(popup, nullptr);
    // juce::Time counts months from 0, so month 0 is January and the stamp reads 20240131.
    EXPECT_EQ(BrowserToolbarPreset::ExportTimeStamp(juce::Time(2024, 0, 31, 14, 5)), "20240131_14h05");
    // The proposed name holds the time of the export, so only its form can be checked: eight
    // digits, then hours and minutes around an "h".
    const std::string stamp = "_[0-9]{8}_[0-9]{2}h[0-9]{2}$";
    struct Case
    {
        std::string what;
        std::string wildcard;
        std::string filters, title, name, event;
        std::vector<std::string> exported;
        std::string extension;  // given to a chosen name without one
    };
    // Without a preset extension the filter is "*" and the chosen name stays as it is; with
    // "qvpreset" the filter is "*.qvpreset" and the extension is added. Bank B exports Charlie
    // alone, since Delta is a factory preset and sound design is off.
    const Case cases[] = {
        {"preset", "", "*", "Export Preset Factory\\Core\\Warm Pad", "^Quirvel_Preset_Warm Pad" + stamp,
         "Preset/Export/", {"Warm Pad"}, ""},
        {"bank", "qvpreset", "*.qvpreset", "Export Bank Factory\\B", "^Quirvel V_Bank_B" + stamp,
         "Preset/Export Bank/\"B\"", {"Charlie"}, ".qvpreset"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dialogs.asked.clear();
        manager.events.clear();
        MakeCurrent("Warm Pad", true, "Core");
        database->SetImportExtensions(c.wildcard, "");
        const std::string chosen = (outside / ("out_" + c.what)).string();
        const std::string target = chosen + c.extension;
        dialogs.paths = {chosen};
        // The start folder of the dialog comes from the folder used last, so it is set to one the
        // test knows.
        toolbar->LastChooserFolder() = outside.Path().string();
        if (c.what == "preset")
            toolbar->ExportPreset();
        else
            toolbar->ExportBank("B");
        ASSERT_EQ(dialogs.asked.size(), 1u);
        const DialogAnswer::Asked& asked = dialogs.asked[0];
        EXPECT_EQ(asked.request.title, c.title);
        EXPECT_EQ(asked.request.filters, c.filters);
        EXPECT_EQ(fs::path(asked.request.start).parent_path(), outside.Path());
        EXPECT_TRUE(std::regex_search(fs::path(asked.request.start).filename().string(), std::regex(c.name)))
            << asked.request.start;
        // Save mode and the warning before overwriting have to be asked for together, since the
        // proposed name may already exist.
        EXPECT_NE(asked.flags & juce::FileBrowserComponent::saveMode, 0);
        EXPECT_NE(asked.flags & juce::FileBrowserComponent::warnAboutOverwriting, 0);
        ASSERT_EQ(manager.events.size(), 1u);
        EXPECT_EQ(manager.events[0].rfind(c.event, 0), 0u) << manager.events[0];
        // The archive holds the presets and reads back.
        std::vector<PresetData> back;
        std::vector<PresetDataId> failed;
        // Reading the archive back under the expected name checks the extension and the content in
        // one step.
        ASSERT_TRUE(Import(target, back, failed, {}, {}, images.Path()));
        std::vector<std::string> names;
        for (const PresetData& p : back)
            names.push_back(p.mId.mName);
        EXPECT_EQ(names, c.exported);
        EXPECT_FALSE(popup->isVisible());
    }
    // Cancelled: the folder stays and the waiting popup goes.
    dialogs.paths.clear();
    toolbar->LastChooserFolder() = "/nowhere";
    // With an empty answer the remembered folder must not change, even though it does not exist.
    toolbar->ExportBank("A");
    EXPECT_EQ(toolbar->LastChooserFolder(), "/nowhere");
    EXPECT_FALSE(popup->isVisible());
}

// Whatever fails during an export, the waiting popup gives way to the error.
TEST_F(ToolbarExchangeTest, AFailingExportReplacesTheWaitingPopupWithItsError)
{
    ASSERT_NE(toolbar, nullptr);
    ASSERT_NE(popup, nullptr);
    struct Case
    {
        std::string what;
        int throws;
        std::string bank;  // empty: the current preset
        std::string message;
    };
    // A standard exception shows its own text; anything else shows a fixed sentence that differs
    // between preset and bank. The last row throws nothing itself: a bank name without presets is
    // what makes the export fail.
    const Case cases[] = {
        {"std::exception", 1, "", "the disk is full"},
        {"other exception", 2, "", "An error occured while exporting the preset(s)."},
        {"other exception, bank", 2, "A", "An error occured while exporting the bank."},
        {"empty bank", 0, "Nothing", "Cannot export an empty preset list"},
    };
    dialogs.paths = {(outside / "failed.qvx").string()};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        manager.exportThrows = c.throws;
        // Hidden before each case, so that a visible popup belongs to this export.
        popup->Hide();
        if (c.bank.empty())
            toolbar->ExportPreset();
        else
            toolbar->ExportBank(c.bank);
        EXPECT_TRUE(popup->isVisible());
        EXPECT_EQ(popup->GetPopupTitle(), "Error");
        EXPECT_EQ(popup->GetPopupMessage(), c.message);
        // A failed export must not leave a partly written archive under the chosen name.
        EXPECT_FALSE(fs::exists(outside / "failed.qvx"));
    }
    manager.exportThrows = 0;
    // Without a browser controller nothing is asked and nothing stays waiting.
    toolbar->LastChooserFolder().clear();
    dialogs.asked.clear();
    popup->Hide();
    // Cleared together with the controller, which owns the browser it points to; from here on it
    // would be left dangling.
    database = nullptr;
    manager.SetPresetBrowserController(nullptr);
    EXPECT_NO_THROW(toolbar->ExportPreset());
    EXPECT_TRUE(dialogs.asked.empty());
    EXPECT_TRUE(Shows(BrowserToolbarPreset::kNoController));
    EXPECT_EQ(popup->GetPopupTitle(), "Error");
    popup->Hide();
    EXPECT_NO_THROW(toolbar->ChooseFilesToImport("*.qvpreset"));
    EXPECT_TRUE(Shows(BrowserToolbarPreset::kNoController));
}

// The open dialog: its filters, several files only in sound designer mode,
// one success message for all of them, and the result list refreshed.
TEST_F(ToolbarExchangeTest, SeveralFilesImportWithOneSuccessMessage)
{
    ASSERT_NE(toolbar, nullptr);
    ASSERT_NE(popup, nullptr);
    manager.soundDesign = true;
    manager.sysex = true;
    // A plain preset file, as the editor saves them, imports as well.
    PresetData plain;
    // Written as a single preset file and not as an archive, with the product ids filled in so
    // that it counts as one of instrument 66.
    plain.mId.mName = "Plain";
    plain.mId.mPack = "Loose";
    plain.mId.mInstrumentId = 66;
    plain.mId.mProductIds = {66};
    ASSERT_TRUE(PresetData::WritePresetFile(outside / "Plain.qvpreset", plain));
    dialogs.paths = {Archive("one.qvx", {"One"}, "Three"), Archive("two.qvx", {"Two", "Too"}, "Three2"),
                     (outside / "Plain.qvpreset").string()};
    int successes = 0;
    const boost::signals2::scoped_connection listening(
        Listen<void()>(*toolbar, "ImportSuccessful", [&successes] { ++successes; }));
    bool done = false;
    // The callback has to run once the import is over. As the dialog answers at once, that is
    // before this call returns.
    toolbar->ChooseFilesToImport("*.qvpreset;*.qvx", [&done] { done = true; });
    EXPECT_TRUE(done);
    ASSERT_EQ(dialogs.asked.size(), 1u);
    EXPECT_EQ(dialogs.asked[0].request.title, "Import");
    // The converter's pattern follows behind two semicolons. Further below, without a converter,
    // the filter ends in a single one.
    EXPECT_EQ(dialogs.asked[0].request.filters, "*.qvpreset;*.qvx;;*.syx");
    EXPECT_NE(dialogs.asked[0].flags & juce::FileBrowserComponent::canSelectMultipleItems, 0);
    EXPECT_TRUE(Shows("Presets imported successfully."));
    EXPECT_EQ(toolbar->LastChooserFolder(), outside.Path().string());
    // The presets are files and rows of the database (factory ones in sound
    // designer mode).
    for (const auto& [pack, name] : std::vector<std::pair<std::string, std::string>>{
             {"Three", "One"}, {"Three2", "Two"}, {"Three2", "Too"}, {"Loose", "Plain"}}) {
        SCOPED_TRACE(pack + "/" + name);
        // Sound design mode puts the presets under "Factory"; the test of a single import finds
        // its preset under "User".
        EXPECT_TRUE(fs::exists(root / "Quirvel V" / "Factory" / pack / name));
        // "Three2" came from an archive with two presets, the other banks have one each.
        EXPECT_EQ(Rows(pack), pack == "Three2" ? 2 : 1);
    }
    // Ok of the success message tells the editor.
    popup->ClickPopupButton(1);
    // The signal is tied to the Ok button and not to the import itself: three files end in one
    // message and so in one signal.
    EXPECT_EQ(successes, 1);
    EXPECT_FALSE(popup->isVisible());

    // Out of sound designer mode: one file, and no sysex without a converter.
    manager.soundDesign = false;
    manager.sysex = false;
    dialogs.asked.clear();
    dialogs.paths.clear();
    toolbar->ChooseFilesToImport("*.qvpreset");
    ASSERT_EQ(dialogs.asked.size(), 1u);
    EXPECT_EQ(dialogs.asked[0].request.filters, "*.qvpreset;");
    EXPECT_EQ(dialogs.asked[0].flags & juce::FileBrowserComponent::canSelectMultipleItems, 0);
    EXPECT_FALSE(popup->isVisible());  // cancelled
    // Without patterns (preset files without extension) any file may be chosen.
    toolbar->ChooseFilesToImport(" ");
    ASSERT_EQ(dialogs.asked.size(), 2u);
    // A blank pattern must not give an empty filter, which would match nothing, so it becomes "*".
    EXPECT_EQ(dialogs.asked[1].request.filters, "*;");
}

// The extension decides which importer gets a file. It is compared without regard to case and as a
// whole, so "dump.SYX" is converted while "dump.syx2" is an unknown file.
TEST_F(ToolbarExchangeTest, ImportDispatchesOnTheExtension)
{
    ASSERT_NE(toolbar, nullptr);
    ASSERT_NE(popup, nullptr);
    database->SetImportExtensions("qvpreset", "qvbackup");
    const fs::path bank = outside / "MyBank";
    struct Case
    {
        std::string file;
        bool imported;
        std::string message;  // empty: no message
        std::size_t sysexCalls;
    };
    const std::string syx2 = (bank / "dump.syx2").string();
    // A missing dump fails before the converter is called. The backup file is recognised despite
    // its capitals, returns false and shows no message of its own.
    const Case cases[] = {
        {"dump.SYX", true, "", 1},
        {"dump.syx", true, "", 1},
        {"dump.syx2", false, "An error occured while importing " + syx2, 0},
        {"missing.syx", false, "The Sysex file could not be converted.", 0},
        {"save.QVBACKUP", false, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        manager.sysexCalls.clear();
        popup->Hide();
        const fs::path file = bank / c.file;
        if (c.file != "missing.syx")
            Touch(file);
        EXPECT_EQ(toolbar->Import(file.string()), c.imported);
        ASSERT_EQ(manager.sysexCalls.size(), c.sysexCalls);
        if (c.sysexCalls != 0) {
            // The bank is named after the folder that holds the dump, here "MyBank".
            EXPECT_EQ(manager.sysexCalls[0], file.string() + " -> MyBank");
        }
        if (c.message.empty())
            EXPECT_FALSE(popup->isVisible());
        else
            EXPECT_TRUE(Shows(c.message));
    }
}

// A playlist file offered by the dialog comes back as a playlist with its
// presets and the one success message; a file that is no playlist shows its
// error and adds nothing.
TEST_F(ToolbarExchangeTest, PlaylistFilesImportThroughTheDialog)
{
    ASSERT_NE(toolbar, nullptr);
    ASSERT_NE(popup, nullptr);
    std::shared_ptr<PlaylistController> playlists =
        MakeBrowserPlaylistController(*manager.FindPresetBrowserController(), &manager, db->dir.Path() / "Resources");
    ASSERT_NE(playlists, nullptr);
    manager.FindPresetBrowserController()->SetPlaylistController(playlists);
    std::string name = "Gig";
    std::string song = "Opener";
    std::string error;
    ASSERT_TRUE(playlists->CreatePlaylist(name, error, false, {})) << error;
    ASSERT_TRUE(playlists->AddSong("Gig", song, error, false)) << error;
    // Alpha and Charlie go into the song "Opener", so the file holds a playlist, a song and two
    // presets.
    playlists->AddPresetFilesToSong({{paths[0], -1}, {paths[2], -1}}, "Gig", "Opener");
    const fs::path exported = outside / "Gig.kplst";
    ASSERT_TRUE(playlists->Export("Gig", exported.string(), "Gig"));
    // The playlist is deleted after the export, so whatever is found later must have come from the
    // file.
    ASSERT_TRUE(playlists->DeletePlaylist("Gig"));
    ASSERT_TRUE(playlists->GetPlaylistNames().empty());
    const std::string broken = Touch(outside / "Broken.kplst", "not an archive");

    int successes = 0;
    const boost::signals2::scoped_connection listening(
        Listen<void()>(*toolbar, "ImportSuccessful", [&successes] { ++successes; }));
    struct Case
    {
        std::string file;
        std::string message;
        std::vector<std::string> playlists;
        // Counted over the whole test: the second row still expects 1, as the Ok of an error sends
        // no signal.
        int successes;  // after Ok of the message
    };
    const Case cases[] = {
        {exported.string(), "Presets imported successfully.", {"Gig"}, 1},
        {broken, "An error occured while importing " + broken, {"Gig"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        popup->Hide();
        dialogs.asked.clear();
        dialogs.paths = {c.file};
        bool done = false;
        toolbar->ChooseFilesToImport("*.qvpreset", [&done] { done = true; });
        EXPECT_TRUE(done);
        ASSERT_EQ(dialogs.asked.size(), 1u);
        // The playlist pattern comes first and is there because a playlist controller is set.
        EXPECT_EQ(dialogs.asked[0].request.filters, "*" + playlists->GetPlaylistFileExtension() + ";*.qvpreset;");
        EXPECT_TRUE(Shows(c.message)) << popup->GetPopupMessage();
        EXPECT_EQ(playlists->GetPlaylistNames(), c.playlists);
        popup->ClickPopupButton(1);
        EXPECT_EQ(successes, c.successes);
    }
    playlists->SetCurrentPlaylist("Gig");
    std::vector<std::string> items;
    for (const PlaylistItem& item : playlists->GetItems())
        items.push_back(item.isSong ? "[" + item.song.name + "]" : item.preset.name);
    // A song stands before its presets in the list, and the presets keep the order in which they
    // were added.
    EXPECT_EQ(items, (std::vector<std::string>{"[Opener]", "Alpha", "Charlie"}));
    manager.FindPresetBrowserController()->SetPlaylistController(nullptr);
}

// Names become folders and files: hostile ones are refused with nothing
// written, from sysex folders and from archives alike.
TEST_F(ToolbarExchangeTest, HostileNamesAreRefusedWithNothingWritten)
{
    ASSERT_NE(toolbar, nullptr);
    ASSERT_NE(popup, nullptr);
    // Files and rows are recorded up front and compared at the end, which covers all the refused
    // imports at once.
    const std::vector<std::string> before = UserFiles();
    fs::create_directories(outside / "sub");
    // The dump's folder would become the bank name: here a step to the parent folder, a reserved
    // device name, a name with a path separator in it and one that ends in a blank.
    const std::vector<fs::path> dumps = {outside / "sub" / ".." / "dump.syx", outside / "nul" / "dump.syx",
                                         outside / "a\\b" / "dump.syx", outside / "Trailing " / "dump.syx"};
    for (const fs::path& dump : dumps) {
        SCOPED_TRACE(dump.string());
        // "sub/.." leads back to the outer folder, so the file is created there directly and the
        // path with the dots is still the one given to Import.
        if (dump.parent_path().filename() != "..")
            Touch(dump);
        else
            Touch(outside / "dump.syx");
        popup->Hide();
        EXPECT_FALSE(toolbar->Import(dump.string()));
        EXPECT_TRUE(popup->isVisible());
        EXPECT_EQ(popup->GetPopupMessage().rfind("The Sysex file could not be converted.\n", 0), 0u)
            << popup->GetPopupMessage();
    }
    EXPECT_TRUE(manager.sysexCalls.empty());

    const int64_t rows = Rows();
    // The same kinds of name inside an archive, in the bank or in the preset's name. "Fine" marks
    // the half that is acceptable, so each pair is refused for one reason.
    for (const auto& [pack, name] : std::vector<std::pair<std::string, std::string>>{
             {"nul", "Fine"}, {"Fine", "NUL"}, {"Fine", "Dot."}, {"..", "Fine"}, {"a/b", "Fine"}, {"Fine", "a\\b"}}) {
        SCOPED_TRACE(pack + "/" + name);
        popup->Hide();
        // The same file name is used again for each pair, so Export replaces the archive of the
        // round before.
        const std::string archive = Archive("hostile.qvx", {name}, pack);
        EXPECT_FALSE(toolbar->Import(archive));
        EXPECT_TRUE(popup->isVisible());
        EXPECT_EQ(popup->GetPopupTitle(), "Error");
    }
    EXPECT_EQ(UserFiles(), before);
    EXPECT_EQ(Rows(), rows);
    EXPECT_TRUE(manager.loads.empty());
}

// One imported preset is loaded when it is of the current instrument; one
// of another instrument is kept but reported.
TEST_F(ToolbarExchangeTest, OnePresetIsLoadedOnlyForTheCurrentInstrument)
{
    ASSERT_NE(toolbar, nullptr);
    ASSERT_NE(popup, nullptr);
    const std::string own = Archive("own.qvx", {"Mine"}, "Single");
    EXPECT_TRUE(toolbar->Import(own));
    ASSERT_EQ(manager.loads.size(), 1u);
    const fs::path loaded(manager.loads[0].path);
    // Sound design is off, so the preset goes under "User". The file is named after the preset and
    // has no extension.
    EXPECT_EQ(loaded, root / "Quirvel V" / "User" / "Single" / "Mine");
    EXPECT_TRUE(fs::exists(loaded));
    // The bank filter shows the imported bank.
    EXPECT_EQ(database->GetPacksController().GetSelectedItems(), std::vector<std::string>{"Single"});

    manager.loads.clear();
    const std::string other = Archive("other.qvx", {"Theirs"}, "Elsewhere", 20);
    // False here does not mean that nothing was written: the preset is stored below the folder of
    // its own product, and just not loaded.
    EXPECT_FALSE(toolbar->Import(other));
    EXPECT_TRUE(manager.loads.empty());
    EXPECT_TRUE(Shows("An error occured while importing " + other));
    EXPECT_TRUE(fs::exists(root / GetProductDisplayName(20, true) / "User" / "Elsewhere" / "Theirs"));
}

// The bank picture of an archive replaces the bank's only once it is
// completely in place; a failure keeps the old one.
TEST_F(ToolbarExchangeTest, ABankPictureIsReplacedOnlyWhenComplete)
{
    ASSERT_NE(toolbar, nullptr);
    const fs::path picture = images / "Pictured.png";
    std::ofstream(picture, std::ios::binary) << "old picture";
    // The rename over the picture cannot happen: the name beside it is taken.
    fs::create_directories(images / "Pictured.png.new" / "busy");
    // The preset counts as imported although its bank's picture could not be replaced.
    EXPECT_TRUE(toolbar->Import(Archive("p1.qvx", {"First"}, "Pictured", 66, "new picture")));
    EXPECT_EQ(Read(picture), "old picture");
    fs::remove_all(images / "Pictured.png.new");

    EXPECT_TRUE(toolbar->Import(Archive("p2.qvx", {"Second"}, "Pictured", 66, "new picture")));
    EXPECT_EQ(Read(picture), "new picture");
    // After a successful import the intermediate file must be gone; the rename has used it up.
    EXPECT_FALSE(fs::exists(images / "Pictured.png.new"));
    // An archive without a picture leaves the bank's as it is.
    EXPECT_TRUE(toolbar->Import(Archive("p3.qvx", {"Third"}, "Pictured")));
    EXPECT_EQ(Read(picture), "new picture");
}

}  // namespace
}  // namespace BuilderTest::PresetToolbar
