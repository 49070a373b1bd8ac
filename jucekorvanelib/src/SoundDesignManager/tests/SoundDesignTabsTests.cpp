// The "Utilities" and "Export" tabs of the sound-design window on the
// desktop: their layout, their controls and one run of each through the
// window. Screenshots go to the build tree's artefacts.
#include <gtest/gtest.h>

#include "SoundDesignTestSupport.h"
#include "jucekorvanelib/Preset/PresetTaxonomy.h"
#include "jucekorvanelib/Preset/ProductTable.h"
#include "jucekorvanelib/SoundDesignManager/SoundDesignerWindow.h"
#include "jucekorvanelib/SoundDesignManager/TabExport.h"
#include "jucekorvanelib/SoundDesignManager/TabUtils.h"
#include "testsupport/Artefacts.h"

namespace {

using namespace SoundDesignTest;
using namespace Korvane::JuceKorvaneLib::SoundDesignManager;

// Opens the window over the given library at a fixed screen size. The window keeps a pointer to
// the library's manager, so the library has to live longer than the window; the tests declare it
// first for this reason.
std::unique_ptr<SoundDesignerWindow> OpenTabsWindow(PresetLibrary& library)
{
    auto window = std::make_unique<SoundDesignerWindow>(1920, 1080);
    window->mPresetManager = &library.Manager();
    window->mNotAlwaysOnTop = true;
    window->Initialise();
    window->setBounds(SoundDesignerWindowBounds(1920, 1080));
    window->addToDesktop();
    window->setVisible(true);
    // The content gets its own size after the window has been placed, so layout and screenshots
    // don't depend on what the window bounds gave it.
    window->GetContent().setSize(720, 900);
    return window;
}

// Brings the named tab to the front and returns its content as the wanted type. An unknown name
// gives index -1 and fails the expectation, and a content of another type makes the reference cast
// throw std::bad_cast, which gtest reports as a failure of the test.
template <typename T>
T& TabOf(SoundDesignerWindow& window, const juce::String& name)
{
    Tab& tab = window.GetTab();
    const int index = tab.getTabNames().indexOf(name);
    EXPECT_GE(index, 0) << name;
    tab.setCurrentTabIndex(index);
    return dynamic_cast<T&>(*tab.getTabContentComponent(index));
}

// Clicks as the user does and lets the message loop deliver the click (a
// triggerClick posts it), however long a loaded machine takes.
void Click(juce::Button& button)
{
    button.triggerClick();
    // ASSERT leaves this helper but not the test that called it. After a click that didn't arrive
    // the test goes on and fails at its next check.
    ASSERT_TRUE(PresetLibrary::DeliverPosted()) << "the click on " << button.getButtonText() << " did not run within a minute";
}

// Waits for the controller's task and reports it as the bottom bar does.
bool WaitForTask(SoundDesignerModeController& controller)
{
    // Waits for any state other than running, so it returns at once when no task was started. The
    // message loop is pumped meanwhile, which lets posted messages through.
    const bool ended =
        PresetLibrary::PumpUntil([&] { return controller.mTaskState.load() != kTaskRunning; });
    // Runs on a timeout as well. It has to come before the caller reads the message or starts the
    // next task, because here no bottom bar timer is relied on to report the end.
    controller.ReportTaskEnded();
    return ended;
}

TEST(SoundDesignTabs, WindowHasTheUtilitiesAndExportTabs)
{
    PresetLibrary library;
    auto window = OpenTabsWindow(library);
    // The order is part of the check, as the content is fetched by index below and the
    // controller's current tab is an index too.
    EXPECT_EQ(window->GetTab().getTabNames(), juce::StringArray("Validation", "Utilities", "Export"));
    EXPECT_NE(dynamic_cast<TabUtils*>(window->GetTab().getTabContentComponent(1)), nullptr);
    EXPECT_NE(dynamic_cast<TabExport*>(window->GetTab().getTabContentComponent(2)), nullptr);
}

// Lays the tab out without a window at 1200 by 800. The buttons then stand on a grid of cells 200
// wide and 50 high: "Export Comments" at x 600, y 50 is column 3 of row 1, both counted from 0.
TEST(SoundDesignTabs, ExportTabLayout)
{
    PresetLibrary library;
    SoundDesignerModeController controller(&library.Manager(), 66);
    TabExport tab(controller);
    tab.setSize(1200, 800);
    const std::vector<std::pair<std::string, juce::Rectangle<int>>> places = {
        {"Export to .CSV", {400, 50, 200, 50}},
        {"Export Comments", {600, 50, 200, 50}},
        {"Export Artists", {800, 50, 200, 50}},
        {"Spell Issues", {1000, 50, 200, 50}},
        {"Import As Default", {0, 150, 200, 50}},
        {"Import As Factory", {200, 150, 200, 50}},
        {"Import Comments", {600, 150, 200, 50}},
        {"Export all params\nto .CSV", {0, 250, 200, 50}},
        {"Export diff between\npresets to .CSV", {200, 250, 200, 50}},
        {"Select Folder", {600, 0, 600, 25}},
    };
    for (const auto& [caption, bounds] : places)
    {
        EXPECT_EQ(tab.GetButton(caption).getBounds(), bounds) << caption;
        EXPECT_TRUE(tab.GetButton(caption).isVisible()) << caption;
        EXPECT_EQ(tab.GetButton(caption).findColour(juce::TextButton::buttonColourId), juce::Colour(0xff47464d));
    }
    // These two buttons exist and can be fetched by caption, but they are not shown for this
    // instrument and pack state.
    EXPECT_FALSE(tab.GetButton("Export to Yaml").isVisible());
    EXPECT_FALSE(tab.GetButton("Export to InApp").isVisible());
    EXPECT_EQ(tab.GetActionsLabel().getBounds(), juce::Rectangle<int>(0, 213, 600, 25));
    EXPECT_EQ(tab.GetActionsLabel().getText(), "Actions on presets selected in the result list:");
    EXPECT_EQ(tab.GetFolderLabel().getText().toStdString(), "Export Folder: " + controller.mExportFolder);
    // Column 2 of row 3 stays empty.
    for (const auto& button : tab.GetButtons())
        EXPECT_FALSE(button->getBounds().intersects(juce::Rectangle<int>(400, 150, 200, 50))) << button->getButtonText();
}

// Presses the export tab's buttons with the file chooser and the menu replaced by callbacks, so
// nothing opens on screen. The requests are recorded in order, and the tests of idle state and
// message show what the tab did with the answer.
TEST(SoundDesignTabs, ExportTabChoosers)
{
    PresetLibrary library;
    SoundDesignerModeController controller(&library.Manager(), 66);
    TabExport tab(controller);
    tab.setSize(1200, 800);
    std::vector<ChooserRequest> asked;
    std::string answer;
    // Both callbacks capture by reference, so changing `answer` later changes what the next
    // chooser returns. An empty answer stands for a cancelled chooser, and a menu result of 0 is
    // what JUCE gives when the menu is dismissed.
    tab.mChoose = [&](const ChooserRequest& request) {
        asked.push_back(request);
        return answer;
    };
    int menuAnswer = 0;
    int menuItems = 0;
    tab.mShowMenu = [&](juce::PopupMenu& menu, juce::Component&) {
        menuItems = menu.getNumItems();
        return menuAnswer;
    };

    // No bank chosen: no file chooser.
    tab.buttonClicked(&tab.GetButton("Import As Factory"));
    EXPECT_EQ(menuItems, static_cast<int>(GetFactoryBankNames(66).size()));
    EXPECT_TRUE(asked.empty());

    // A cancelled chooser starts nothing.
    tab.buttonClicked(&tab.GetButton("Import Comments"));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].title, std::string("Choose the comments file..."));
    EXPECT_EQ(controller.mTaskState.load(), kTaskIdle);

    // The parameter export proposes its file in the export folder.
    tab.buttonClicked(&tab.GetButton("Export all params\nto .CSV"));
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[1].title, std::string("Export params to..."));
    EXPECT_EQ(asked[1].kind, ChooserRequest::kSaveFile);
    EXPECT_EQ(asked[1].pattern, std::string("*.csv"));
    EXPECT_EQ(asked[1].start.getFullPathName().toStdString(),
              (fs::path(controller.mExportFolder) / "presets.csv").string());

    PresetTest::TempDir folder;
    // From here on the chooser answers with a folder. It is passed to the controller as the new
    // export folder, and both labels must follow it at once.
    answer = folder.Path().string();
    tab.buttonClicked(&tab.GetButton("Select Folder"));
    EXPECT_EQ(asked.back().kind, ChooserRequest::kFolder);
    EXPECT_EQ(controller.GetMessage(), std::make_pair(1, "New path : " + answer));
    EXPECT_EQ(tab.GetPathLabel().getText().toStdString(), "Export path: " + answer);
    EXPECT_EQ(tab.GetFolderLabel().getText().toStdString(), "Export Folder: " + answer);
    // The answer is still set, so this time the export does start. No pack has been loaded and the
    // result list is empty, which ends the task with the message about two presets. The proposed
    // file already lies in the newly chosen folder.
    tab.buttonClicked(&tab.GetButton("Export diff between\npresets to .CSV"));
    EXPECT_EQ(asked.back().start.getFullPathName().toStdString(), (folder.Path() / "presets_diff.csv").string());
    ASSERT_TRUE(WaitForTask(controller));
    EXPECT_EQ(controller.GetMessage(),
              std::make_pair(0, std::string("Need to select at least 2 presets in the result list.")));
}

// Goes the whole way from a posted click to the file on disk. The folder is set and the pack
// loaded before the click, as the export takes both from the controller.
TEST(SoundDesignTabs, ExportTabRunThroughTheWindow)
{
    PresetLibrary library;
    library.Add({.name = "Warm Lead"});
    library.Add({.name = "Deep Bass", .type = "Bass", .subtype = "Sub Bass"});
    PresetTest::TempDir out;
    auto window = OpenTabsWindow(library);
    SoundDesignerModeController& controller = window->GetController();
    controller.SetExportFolder(out.Path().string());
    controller.LoadPack("My Pack");
    TabExport& tab = TabOf<TabExport>(*window, "Export");
    Click(tab.GetButton("Export to .CSV"));
    ASSERT_TRUE(WaitForTask(controller));
    EXPECT_EQ(controller.GetMessage(), std::make_pair(1, std::string("Successfully exported to CSV")));
    // The rows are in order of name, not of adding: Deep Bass was added second. An empty artist
    // leaves two separators side by side, and each row ends with one.
    EXPECT_EQ(ReadText(out / "My Pack.csv"),
              "Preset;Designer;Bank;Instrument;Type;Subtype;Artist;Comment;\n"
              "Deep Bass;Ada Marlowe;My Pack;Quirvel;Bass;Sub Bass;;A warm lead with a slow filter sweep.\n"
              "Warm Lead;Ada Marlowe;My Pack;Quirvel;Lead;Solo Lead;;A warm lead with a slow filter sweep.\n");
    // Calls the bar's timer by hand so that it takes up the controller's result before the picture
    // is painted.
    window->GetBottomInfoBar().timerCallback();
    Korvane::TestSupport::PaintAndSave(window->GetContent(), "widgets/sounddesign-export-tab.png");
}

TEST(SoundDesignTabs, UtilitiesTabLayoutAndControls)
{
    PresetLibrary library;
    library.Add({.name = "Warm Lead", .designer = "Korvane"});
    library.Add({.name = "Deep Bass", .designer = "Ann"});
    SoundDesignerModeController controller(&library.Manager(), 66);
    TabUtils tab(controller);
    // The numbers are parts of the width: 200 is a fifth of 1000, 100 a tenth and 250 a quarter.
    // Buttons in a row step by 50, so reset button 4 is at 250 + 4 * 50 = 450. Macro names step by
    // 150 with 2 pixels free on either side: number 3 starts at 252 + 3 * 150 = 702 and is 146
    // wide.
    tab.setSize(1000, 640);  // c 200, f 100, d 20, A 250
    EXPECT_EQ(tab.GetAffixEditor().getBounds(), juce::Rectangle<int>(200, 0, 300, 20));
    EXPECT_EQ(tab.GetPositionBox().getBounds(), juce::Rectangle<int>(500, 0, 200, 20));
    EXPECT_EQ(tab.GetAddRemoveBox().getBounds(), juce::Rectangle<int>(700, 0, 200, 20));
    EXPECT_EQ(tab.GetAffixButton().getBounds(), juce::Rectangle<int>(900, 0, 100, 20));
    EXPECT_EQ(tab.GetNameCaseButton().getBounds(), juce::Rectangle<int>(500, 40, 100, 20));
    EXPECT_EQ(tab.GetInstrumentBox().getBounds(), juce::Rectangle<int>(500, 80, 400, 20));
    EXPECT_EQ(tab.GetInstrumentButton().getBounds(), juce::Rectangle<int>(900, 80, 100, 20));
    EXPECT_EQ(tab.GetResetButton(0).getBounds(), juce::Rectangle<int>(250, 160, 50, 20));
    EXPECT_EQ(tab.GetResetButton(4).getBounds(), juce::Rectangle<int>(450, 160, 50, 20));
    EXPECT_EQ(tab.GetRenameButton(2).getBounds(), juce::Rectangle<int>(350, 200, 50, 20));
    EXPECT_EQ(tab.GetReformatButton().getBounds(), juce::Rectangle<int>(550, 200, 150, 20));
    EXPECT_EQ(tab.GetMacroName(0).getBounds(), juce::Rectangle<int>(252, 230, 146, 20));
    EXPECT_EQ(tab.GetMacroName(3).getBounds(), juce::Rectangle<int>(702, 230, 146, 20));
    EXPECT_EQ(tab.GetCheckButton().getBounds(), juce::Rectangle<int>(0, 310, 100, 20));
    EXPECT_EQ(tab.GetParameterEditor().getBounds(), juce::Rectangle<int>(100, 310, 200, 20));
    EXPECT_EQ(tab.GetOperatorBox().getBounds(), juce::Rectangle<int>(300, 310, 200, 20));
    EXPECT_EQ(tab.GetValueEditor().getBounds(), juce::Rectangle<int>(500, 310, 200, 20));
    EXPECT_EQ(tab.GetGetSetButton().getBounds(), juce::Rectangle<int>(700, 310, 100, 20));
    EXPECT_EQ(tab.GetResetResultListButton().getBounds(), juce::Rectangle<int>(800, 310, 100, 20));
    EXPECT_EQ(tab.GetDesignerBox().getBounds(), juce::Rectangle<int>(200, 430, 300, 20));
    EXPECT_EQ(tab.GetBaseFxEditor().getBounds(), juce::Rectangle<int>(200, 470, 300, 20));
    EXPECT_EQ(tab.GetDuplicateFxButton().getBounds(), juce::Rectangle<int>(500, 470, 200, 20));
    EXPECT_EQ(tab.GetConvertToMultiButton().getBounds(), juce::Rectangle<int>(500, 510, 200, 20));

    // This instrument is no effect: no variation row.
    EXPECT_FALSE(tab.HasVariationRow());
    EXPECT_EQ(tab.GetMacroName(1).getText(), "Timbre");
    // "ALL" stands first and the designers follow by name, Ann before Korvane, although Korvane's
    // preset was added first.
    std::vector<std::string> designers;
    for (int i = 0; i < tab.GetDesignerBox().getNumItems(); ++i)
        designers.push_back(tab.GetDesignerBox().getItemText(i).toStdString());
    EXPECT_EQ(designers, (std::vector<std::string>{"ALL", "Ann", "Korvane"}));
    EXPECT_EQ(tab.GetInstrumentBox().getTextWhenNothingSelected(), "Instrument");
    // The item id is the instrument's id plus one, so 67 selects instrument 66. JUCE reserves item
    // id 0 for no selection, so an instrument's id can't be used as it is.
    EXPECT_EQ(tab.GetInstrumentBox().getItemText(tab.GetInstrumentBox().indexOfItemId(67)).toStdString(),
              GetProductTableName(66));

    // The operator decides the button and the value's characters.
    struct Case
    {
        int id;
        std::string button;
        std::string typed;
        std::string kept;
    };
    // For GET the editor takes digits and the point, up to ten characters: "a0.5b" becomes "0.5"
    // and "0.123456789012" is cut to "0.12345678". For SET it takes any text, since a value to be
    // set need not be a number.
    const std::vector<Case> cases = {
        {8, "SET", "abc0.5", "abc0.5"},
        {4, "GET", "a0.5b", "0.5"},
        {7, "SET", "text", "text"},
        {1, "GET", "0.123456789012", "0.12345678"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.id);
        // The synchronous notification runs the tab's handler before this call returns, so the
        // button's caption and the editor's filter are already switched in the next lines.
        tab.GetOperatorBox().setSelectedId(c.id, juce::sendNotificationSync);
        EXPECT_EQ(tab.GetGetSetButton().getButtonText().toStdString(), c.button);
        tab.GetValueEditor().clear();
        // Inserting at the caret passes through the editor's input filter as typing does. The
        // editor is cleared first, so text of the previous case doesn't use up the allowed length.
        tab.GetValueEditor().insertTextAtCaret(c.typed);
        EXPECT_EQ(tab.GetValueEditor().getText().toStdString(), c.kept);
    }

    // Values that GET refuses.
    for (const std::string value : {"", "0.5.5"})
    {
        tab.GetOperatorBox().setSelectedId(6, juce::sendNotificationSync);
        // setText goes past the input filter and, with false, sends no change message, so the
        // value reaches the button as it stands. "0.5.5" consists of allowed characters and has to
        // be refused by parsing.
        tab.GetValueEditor().setText(value, false);
        tab.buttonClicked(&tab.GetGetSetButton());
        EXPECT_EQ(controller.GetMessage(), std::make_pair(0, std::string("Wrong value"))) << value;
        // The refusal comes before a task is started, so the controller stays idle and no wait is
        // needed.
        EXPECT_EQ(controller.mTaskState.load(), kTaskIdle);
    }
    EXPECT_EQ(ComparisonCodeOf("!="), 5);
    EXPECT_EQ(ComparisonCodeOf("<="), 1);
    // A single "=" is not among the operators and gives -1. In the same spirit ParseWholeFloat
    // accepts a text only when all of it is a number: "0.5x" gives nothing, not 0.5.
    EXPECT_EQ(ComparisonCodeOf("="), -1);
    EXPECT_EQ(ParseWholeFloat("0.5"), std::optional<float>(0.5f));
    EXPECT_EQ(ParseWholeFloat("0.5x"), std::nullopt);
}

// Runs the tab's actions one after another on the same two presets. The steps depend on each
// other: the name change has to be done before the effect copy, which looks its base preset up by
// the new name.
TEST(SoundDesignTabs, UtilitiesTabRunThroughTheWindow)
{
    PresetLibrary library;
    library.Add({.name = "WARM LEAD"});
    library.Add({.name = "DEEP BASS"});
    auto window = OpenTabsWindow(library);
    SoundDesignerModeController& controller = window->GetController();
    controller.LoadPack("My Pack");
    TabUtils& tab = TabOf<TabUtils>(*window, "Utilities");
    EXPECT_EQ(controller.mCurrentTab, 1);

    // The macro reset runs on the message thread and leaves the controller
    // ready: the name-case task that follows starts.
    Click(tab.GetResetButton(0));
    EXPECT_EQ(controller.GetMessage(), std::make_pair(1, std::string("Reset Macros Done")));
    EXPECT_EQ(controller.mTaskState.load(), kTaskIdle);
    Click(tab.GetNameCaseButton());
    ASSERT_TRUE(WaitForTask(controller));
    EXPECT_EQ(controller.GetMessage(), std::make_pair(1, std::string("Conversion Done")));
    std::vector<std::string> names;
    // The ids to process must already carry the new names, or the following actions would work on
    // presets that are gone. The names are sorted because the order of the list is not what is
    // tested.
    for (const PresetDataId& id : controller.GetPresetsToProcess())
        names.push_back(id.mName);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Deep Bass", "Warm Lead"}));

    // The effect settings of the typed base preset.
    tab.GetBaseFxEditor().setText("Warm Lead", false);
    Click(tab.GetDuplicateFxButton());
    ASSERT_TRUE(WaitForTask(controller));
    EXPECT_EQ(controller.GetMessage(), std::make_pair(1, std::string("Duplicate FX from Warm Lead: OK")));

    Click(tab.GetCheckButton());
    EXPECT_EQ(controller.GetMessage(), std::make_pair(1, std::string("All presets shared the same instrument")));
    // Then the host format.
    Click(tab.GetConvertToMultiButton());
    ASSERT_TRUE(WaitForTask(controller));
    EXPECT_EQ(controller.GetMessage(), std::make_pair(1, std::string("Conversion Done")));
    std::vector<std::pair<std::string, int32_t>> converted;
    // The search covers any instrument, because the conversion moves the presets from 66 to the
    // host's 60 and a search limited to 66 would miss them. That there are exactly two results
    // shows that the old entries didn't stay beside the new ones.
    for (const PresetDataId& id : library.Browser().GetPresetsByTypesAndPacks(
             2, "My Pack", 2, "", DatabaseBrowserController::kAnyInstrument, "", {}, false))
        converted.emplace_back(id.mName, id.mInstrumentId);
    std::sort(converted.begin(), converted.end());
    EXPECT_EQ(converted, (std::vector<std::pair<std::string, int32_t>>{{"Deep Bass", 60}, {"Warm Lead", 60}}));
    window->GetBottomInfoBar().timerCallback();
    Korvane::TestSupport::PaintAndSave(window->GetContent(), "widgets/sounddesign-utilities-tab.png");
}

}  // namespace
