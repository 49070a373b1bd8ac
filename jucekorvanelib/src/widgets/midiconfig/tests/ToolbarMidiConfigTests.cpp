// The toolbar's MIDI configuration menu over a manager with real files in a
// temporary folder: which items are enabled, ticked and marked default for
// factory, user, modified and default configurations, choosing from the
// menu, and a configuration saved from one toolbar's menu offered by the menu
// of another instance reading the same files.
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "WidgetTestSupport.h"
#include "jucekorvanelib/DeclarativeUI/MenuRunner.h"
#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"
#include "jucekorvanelib/Midi/BasicMidiAssignmentManager.h"
#include "jucekorvanelib/widgets/midiconfig/KorvaneToolbarMidiConfig.h"

namespace {

namespace fs = std::filesystem;
using namespace Korvane::JuceKorvaneLib;
using Item = KorvaneToolbarMidiConfig::MenuItem;

// Each test starts from its own files and one loaded manager, `first`, with the factory
// configuration "Generic" current. Toolbars are locals of the test body that hold a pointer to a
// manager, so they are gone before the fixture's `first` is destroyed.
class ToolbarMidiConfigTest : public WidgetTest::ToolkitTest
{
protected:
    void SetUp() override
    {
        ToolkitTest::SetUp();
        // The test's name is part of the path, so no two tests of this fixture share files;
        // clearing the folder first drops whatever an aborted run left behind.
        folder = fs::path(::testing::TempDir()) /
                 ("toolbar_midiconfig_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(folder);
        fs::create_directories(folder / "resources");
        fs::create_directories(folder / "tmp");
        paths.factoryPreferences = (folder / "resources" / "plugin.prefmidi.xml").string();
        paths.userPreferences = (folder / "tmp" / "plugin.prefmidi.xml").string();
        paths.userControllers = (folder / "tmp" / "controllers.prefmidi.xml").string();
        // The "shared" folder is not created here, so a manager loads with no file at this path.
        paths.sharedControllers = (folder / "shared" / "controllers" / "Quirvel V.xml").string();
        // The stream is a temporary: it is flushed and closed at the end of this statement, before
        // `Start` loads the file.
        std::ofstream(paths.factoryPreferences)
            << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rootnode>"
               "<midiconfig name=\"Generic\"><assignment controller=\"1\" paramid=\"3\" channel=\"0\"/></midiconfig>"
               "<midiconfig name=\"Tastrel\"/></rootnode>\n";
        Start(first);
    }
    void TearDown() override { fs::remove_all(folder); }

    // Puts a manager on the test's files. Calling it for a second manager gives two that have only
    // the files in common. The `ASSERT` leaves this helper alone, not the calling test.
    void Start(BasicMidiAssignmentManager& m)
    {
        m.SetPaths(paths);
        ASSERT_TRUE(m.LoadPreferences(true));
        // The flag is true for a factory configuration and false for a user one, as in {"Mine",
        // false} further down.
        m.SetCurrentMidiConfigName({"Generic", true});
    }
    // Keyed by the text as shown, so a "(default)" mark or a trailing space is part of the key. Of
    // two items with equal text the later one stays.
    static std::map<std::string, Item> ByText(const std::vector<Item>& items)
    {
        std::map<std::string, Item> out;
        for (const Item& i : items)
            out[i.text] = i;
        return out;
    }
    // The id of the menu item with that text in the menu as shown; 0: none.
    static int IdOf(const juce::PopupMenu& menu, const std::string& text)
    {
        // The iterator is not asked to search recursively, so items inside submenus are not found.
        for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
            if (it.getItem().text.toStdString() == text)
                return it.getItem().itemID;
        // JUCE also reports 0 for a menu closed without a choice, so a missing item acts as no
        // choice and the expectations after the menu fail.
        return 0;
    }

    fs::path folder;
    MidiConfigPaths paths;
    BasicMidiAssignmentManager first;
};

TEST_F(ToolbarMidiConfigTest, MenuRulesFollowTheCurrentConfiguration)
{
    KorvaneToolbarMidiConfig toolbar("toolbar", &first, "xml");
    struct Expect
    {
        // The cases below fill these by position: {true, false, true, true, false, true} means
        // that Save and Reset are disabled and the rest enabled.
        bool saveAs, save, remove, setDefault, reset, exportConfig;
    };
    const auto check = [&](const char* what, const Expect& e) {
        SCOPED_TRACE(what);
        // Built anew on each call, so every check sees the manager's present state. `at` throws on
        // a missing text, which fails the test too.
        auto items = ByText(toolbar.BuildMenuItems());
        EXPECT_TRUE(items.at("Save Current Config As... ").enabled == e.saveAs);
        EXPECT_EQ(items.at("Save Current Config").enabled, e.save);
        EXPECT_EQ(items.at("Delete Current Config").enabled, e.remove);
        EXPECT_EQ(items.at("Set User Config As Default").enabled, e.setDefault);
        EXPECT_EQ(items.at("Reset Factory Default Config").enabled, e.reset);
        EXPECT_EQ(items.at("Export Current Config").enabled, e.exportConfig);
        EXPECT_TRUE(items.at("Import Config").enabled);
    };
    // The factory configurations are stored ones: the current one can be exported.
    check("factory current, no user configuration", {true, false, false, false, false, true});
    // A factory configuration shown: the controller's family default,
    // "Generic" and "Empty"; the current one ticked, the family default
    // marked (no user default for the controller).
    {
        const auto items = ByText(toolbar.BuildMenuItems());
        // Two facts in one lookup: the text proves the default mark, the tick proves that it is
        // current.
        EXPECT_TRUE(items.at("Generic (default)").ticked);
        EXPECT_FALSE(items.at("Empty").ticked);
        // "Tastrel" is in the factory file, yet being stored is not enough to be listed.
        EXPECT_EQ(items.count("Tastrel"), 0u);
        EXPECT_EQ(items.count("User"), 0u);
    }

    // Saving also makes the new configuration the current one, which all later steps rely on.
    ASSERT_TRUE(toolbar.SaveCurrentConfigAs("Mine"));
    EXPECT_EQ(toolbar.GetNameLabelText(), "Mine");
    check("user current, unmodified", {true, false, true, true, false, true});
    first.MarkCurrentConfigModified(false);
    EXPECT_EQ(toolbar.GetNameLabelText(), "Mine*");
    check("user current, modified", {true, true, true, true, false, true});

    toolbar.HandleMenuChoice(KorvaneToolbarMidiConfig::kSetUserDefault);
    // Save stays enabled: making the configuration the default neither stores its changes nor
    // clears the modified state. Only the set and reset items swap.
    check("user current and default", {true, true, true, false, true, true});
    {
        const auto items = ByText(toolbar.BuildMenuItems());
        EXPECT_TRUE(items.at("Mine (default)").ticked);
        EXPECT_FALSE(items.at("Generic").ticked);  // no longer the marked default
    }
    toolbar.HandleMenuChoice(KorvaneToolbarMidiConfig::kResetFactoryDefault);
    check("default reset", {true, true, true, true, false, true});

    // A user name not stored (a configuration renamed in memory only).
    first.SetCurrentMidiConfigName({"Nowhere", false});
    const auto items = ByText(toolbar.BuildMenuItems());
    // A user name alone does not enable these two; the configuration must also be stored.
    EXPECT_FALSE(items.at("Delete Current Config").enabled);
    EXPECT_FALSE(items.at("Set User Config As Default").enabled);
}

TEST_F(ToolbarMidiConfigTest, NothingToExportWithoutAnyConfiguration)
{
    // Never passed to `Start`, so it has no paths and has loaded nothing, unlike the fixture's
    // `first`.
    BasicMidiAssignmentManager empty;
    ASSERT_EQ(empty.GetConfigCount(), 0u);
    KorvaneToolbarMidiConfig toolbar("toolbar", &empty, "xml");
    const auto items = ByText(toolbar.BuildMenuItems());
    EXPECT_FALSE(items.at("Export Current Config").enabled);
    EXPECT_FALSE(items.at("Delete Current Config").enabled);
    EXPECT_TRUE(items.at("Import Config").enabled);
}

TEST_F(ToolbarMidiConfigTest, AClickFromAnUnknownComponentIsAFailedCondition)
{
    KorvaneToolbarMidiConfig toolbar("toolbar", &first, "xml");
    Korvane::JuceKorvaneLib::DeclarativeUI::SmartComponent stranger("stranger");
    // Both a foreign component and a null pointer must end in the same logged condition. The cast
    // gives the two list entries one type, without which the list's type could not be deduced.
    for (Korvane::JuceKorvaneLib::DeclarativeUI::SmartComponent* clicked :
         {&stranger, static_cast<Korvane::JuceKorvaneLib::DeclarativeUI::SmartComponent*>(nullptr)})
    {
        // A new capture for each click, so the count of 1 covers that click alone.
        WidgetTest::LogCapture log({"gui"});
        toolbar.onSmartComponentClicked(clicked);
        ASSERT_EQ(log.lines.size(), 1u);
        // The expected text stops at the colon after the file name, so the line number may change
        // with edits to the widget.
        EXPECT_NE(log.lines[0].find("Condition failed  => No widgets contains the event\nin file : "
                                    "KorvaneToolbarMidiConfig.cpp:"),
                  std::string::npos)
            << log.lines[0];
    }
}

TEST_F(ToolbarMidiConfigTest, AConfigSavedFromTheMenuIsOfferedByASecondInstance)
{
    KorvaneToolbarMidiConfig toolbar("toolbar", &first, "xml");
    // The answer comes back within the call, with a name other than the proposed one, so the check
    // for "Lead setup" shows that the answer is what counts.
    toolbar.SetNameRequest([](const std::string& proposed, std::function<void(std::string)> answer) {
        EXPECT_EQ(proposed, "Generic");
        answer("Lead setup");
    });
    {
        // While the runner is in scope its function stands in for the user: it gets the menu and
        // returns the id of the chosen item.
        DeclarativeUI::ScopedMenuRunner runner(
            [](const juce::PopupMenu& menu, const juce::PopupMenu::Options&) {
                return IdOf(menu, "Save Current Config As... ");
            });
        toolbar.OpenMenu();
    }
    EXPECT_EQ(first.GetCurrentMidiConfigName(), "Lead setup");
    EXPECT_FALSE(first.GetMidiConfig(false).factory);

    // Another instance reads the same preference files.
    BasicMidiAssignmentManager second;
    // This leaves "Generic" current in `second`, so "Lead setup" can become current there only
    // through the menu choice.
    Start(second);
    KorvaneToolbarMidiConfig other("toolbar", &second, "xml");
    // Kept outside the runner to tell an item that was not offered (0) from one that was chosen
    // without effect.
    int offered = 0;
    {
        DeclarativeUI::ScopedMenuRunner runner(
            [&](const juce::PopupMenu& menu, const juce::PopupMenu::Options&) {
                offered = IdOf(menu, "Lead setup");
                return offered;
            });
        other.OpenMenu();
    }
    EXPECT_NE(offered, 0);
    EXPECT_EQ(second.GetCurrentMidiConfigName(), "Lead setup");
    EXPECT_FALSE(second.GetMidiConfig(false).factory);
    // Its assignments came along: the mod wheel of "Generic".
    EXPECT_TRUE(second.GetMidiAssignment(1, 0, false).assigned);

    // Choosing a factory configuration from the menu selects it.
    {
        DeclarativeUI::ScopedMenuRunner runner(
            [](const juce::PopupMenu& menu, const juce::PopupMenu::Options&) { return IdOf(menu, "Empty"); });
        other.OpenMenu();
    }
    EXPECT_EQ(second.GetCurrentMidiConfigName(), "Empty");
    EXPECT_TRUE(second.GetMidiConfig(false).factory);
}

TEST_F(ToolbarMidiConfigTest, ExportWritesTheFileNameAsTheConfigName)
{
    KorvaneToolbarMidiConfig toolbar("toolbar", &first, "xml");
    ASSERT_TRUE(toolbar.SaveCurrentConfigAs("My Setup"));
    const std::string target = (folder / "out" / "Bass.xml").string();
    fs::create_directories(folder / "out");
    // The target already exists, so the export has to replace its content; "old" is no XML that
    // the import below could read.
    std::ofstream(target) << "old";
    std::string suggested;
    toolbar.SetFileRequest([&](bool forSaving, const std::string& s) {
        EXPECT_TRUE(forSaving);
        suggested = s;
        return target;
    });
    toolbar.HandleMenuChoice(KorvaneToolbarMidiConfig::kExport);
    EXPECT_EQ(fs::path(suggested).filename().string(), "My Setup.xml");
    std::string name;
    // This manager has loaded nothing, so the name "Bass" can come only from the exported file,
    // not from "My Setup".
    BasicMidiAssignmentManager reader;
    ASSERT_TRUE(reader.ImportMIDIConfigFromFile(target, name));
    EXPECT_EQ(name, "Bass");
}

TEST_F(ToolbarMidiConfigTest, DeletingAndReplacingUnsavedChangesAskFirst)
{
    KorvaneToolbarMidiConfig toolbar("toolbar", &first, "xml");
    ASSERT_TRUE(toolbar.SaveCurrentConfigAs("Mine"));
    // The prefix test finds "Generic" with or without its default mark. The id is used again after
    // "Mine" is deleted and saved anew, so those steps must leave it unchanged.
    const int generic = [&] {
        for (const Item& i : toolbar.BuildMenuItems())
            if (i.text.rfind("Generic", 0) == 0)
                return i.id;
        return 0;
    }();
    ASSERT_NE(generic, 0);

    // Without a way to ask, nothing is deleted or replaced.
    toolbar.HandleMenuChoice(KorvaneToolbarMidiConfig::kDelete);
    EXPECT_TRUE(first.ConfigExists({"Mine", false}));

    struct Question
    {
        std::string title, text;
        std::vector<std::string> buttons;
    };
    std::vector<Question> asked;
    // Captured by reference below, so each step sets the button before it triggers the question.
    int answer = -1;
    toolbar.SetQuestionRequest([&](const std::string& title, const std::string& text,
                                   const std::vector<std::string>& buttons, std::function<void(int)> reply) {
        asked.push_back({title, text, buttons});
        reply(answer);
    });

    struct Case
    {
        const char* what;
        int button;
        bool kept;
    };
    // The button is an index into the question's list, -1 for none. "Ok" comes last because it
    // deletes "Mine", which the other cases need to be present.
    const Case deletions[] = {{"closed", -1, true}, {"Cancel", 1, true}, {"Ok", 0, false}};
    for (const Case& c : deletions)
    {
        SCOPED_TRACE(c.what);
        answer = c.button;
        toolbar.HandleMenuChoice(KorvaneToolbarMidiConfig::kDelete);
        ASSERT_FALSE(asked.empty());
        EXPECT_EQ(asked.back().title, "Delete Current Config");
        EXPECT_EQ(asked.back().text, "Are you sure you want to delete this config?");
        EXPECT_EQ(asked.back().buttons, (std::vector<std::string>{"Ok", "Cancel"}));
        EXPECT_EQ(first.ConfigExists({"Mine", false}), c.kept);
    }
    // The files no longer hold it: a fresh instance does not offer it.
    {
        BasicMidiAssignmentManager fresh;
        Start(fresh);
        EXPECT_FALSE(fresh.ConfigExists({"Mine", false}));
    }

    // A modified working copy: choosing another configuration asks; Cancel
    // keeps it, Discard replaces it later on the message thread.
    ASSERT_TRUE(toolbar.SaveCurrentConfigAs("Mine"));
    first.MarkCurrentConfigModified(false);
    asked.clear();
    // The indexes belong to each question: 0 is "Cancel" here but "Ok" when deleting.
    answer = 0;  // Cancel
    toolbar.HandleMenuChoice(generic);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text, "Unsaved changes on the current MIDI config will be lost. Would you like to save your "
                             "current MIDI config?");
    EXPECT_EQ(asked[0].buttons, (std::vector<std::string>{"Cancel", "Discard", "Save As"}));
    EXPECT_EQ(first.GetCurrentMidiConfigName(), "Mine");
    answer = 1;  // Discard
    toolbar.HandleMenuChoice(generic);
    EXPECT_EQ(first.GetCurrentMidiConfigName(), "Mine");  // not at once
    // Runs the message loop until the replacement has happened; without it the name would still be
    // "Mine".
    ASSERT_TRUE(WidgetTest::PumpUntil([&] { return first.GetCurrentMidiConfigName() == "Generic"; }));
    EXPECT_TRUE(first.GetMidiConfig(false).factory);
}

}  // namespace
