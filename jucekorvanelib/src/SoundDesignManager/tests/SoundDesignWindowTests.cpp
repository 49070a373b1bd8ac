// The "Sound Design Manager" window on the desktop: its layout numbers, a
// validation run through the toolbar with the status bar's progress and
// CANCEL, the groups of the Validation tab and the validator-only mode.
// Screenshots go to the build tree's artefacts.
#include <atomic>

#include <gtest/gtest.h>

#include "SoundDesignTestSupport.h"
#include "jucekorvanelib/DeclarativeUI/ActionClock.h"
#include "jucekorvanelib/DeclarativeUI/SimulatedMouseEvent.h"
#include "jucekorvanelib/SoundDesignManager/SoundDesignerWindow.h"
#include "jucekorvanelib/graphics/ALookAndFeel.h"
#include "testsupport/Artefacts.h"
#include "testsupport/NativeWindows.h"

namespace {

using namespace SoundDesignTest;
using namespace Korvane::JuceKorvaneLib::SoundDesignManager;
using Korvane::JuceKorvaneLib::ALookAndFeel;
namespace DUI = Korvane::JuceKorvaneLib::DeclarativeUI;

// A controller that holds the run at its second preset until CANCEL.
struct HeldController : SoundDesignerModeController
{
    using SoundDesignerModeController::SoundDesignerModeController;
    void ValidatePresetExtra(PresetIssueList&, PresetIssueList&, PresetData&) override
    {
        // Counts from 1, so holdAt = 0 holds nothing. At the chosen preset the task spins here
        // until CANCEL sets the stop state; a test that uses the hold has to cancel, or the task
        // does not end.
        if (++checked == holdAt)
            while (mTaskState.load() != kTaskStopRequested)
                std::this_thread::yield();
    }
    // Atomic because the test polls it from the message loop while the task is counting.
    std::atomic<int> checked{0};
    int holdAt = 0;
};

// The window as the opener builds it, with a held controller and one
// further tab.
struct TestWindow : SoundDesignerWindow
{
    using SoundDesignerWindow::SoundDesignerWindow;
    // Copies holdAt into the new controller, so the value must be on the window before this runs.
    // OpenWindow sets it before Initialise for that reason.
    std::unique_ptr<SoundDesignerModeController> CreateController() override
    {
        auto controller = std::make_unique<HeldController>(mPresetManager, 66);
        controller->holdAt = holdAt;
        // A plain pointer beside the owning one that is handed to the window. It can be used only
        // as long as the window keeps its controller.
        held = controller.get();
        return controller;
    }
    std::vector<TabMaker> GetExtraTabs() override
    {
        // An empty component is enough, since the tests look only at the tab's name and at what
        // changes when it is chosen.
        return {{"Utilities", [](SoundDesignerModeController&, int, int) { return std::make_unique<juce::Component>(); }}};
    }
    int holdAt = 0;
    HeldController* held = nullptr;
};

struct DrivenClock
{
    // The source refers to this object. The tests declare the clock before the window, so it is
    // destroyed after everything that might still ask for the time.
    DrivenClock() { DUI::ActionClock::SetSource([this] { return now.load(); }); }
    // Takes the source away again, so that later tests do not read the time through a destroyed
    // object.
    ~DrivenClock() { DUI::ActionClock::Reset(); }
    void Tick(BottomInfoBar& bar)
    {
        // Milliseconds to nanoseconds: a tick of 10 ms would add 10,000,000. The 64-bit factor
        // keeps the product from being computed as an int.
        now += int64_t{BottomInfoBar::kTickMs} * 1000000;
        // Calls the bar's timer function directly, so the bar is brought up to date at this very
        // point and not whenever a real timer fires.
        bar.timerCallback();
    }
    std::atomic<int64_t> now{1000000000};
};

std::unique_ptr<TestWindow> OpenWindow(PresetLibrary& library, int holdAt = 0)
{
    auto window = std::make_unique<TestWindow>(1920, 1080);
    // The manager and holdAt must be set before Initialise, because CreateController reads both.
    // The library has to outlive the returned window, so the tests declare it first.
    window->mPresetManager = &library.Manager();
    window->mNotAlwaysOnTop = true;
    window->holdAt = holdAt;
    window->Initialise();
    // For the 1920 x 1080 area this gives a window of 720 x 945 at 600, 68.
    window->setBounds(SoundDesignerWindowBounds(1920, 1080));
    window->setVisible(true);
    return window;
}

// Lets the message loop deliver the clicks posted so far (a button's
// triggerClick posts its click), however long a loaded machine takes.
void Deliver()
{
    // The assertion leaves this helper only; the calling test continues and fails at its own
    // expectations.
    ASSERT_TRUE(PresetLibrary::DeliverPosted()) << "the posted clicks did not run within a minute";
}

void ChoosePack(ToolbarSoundDesigner& toolbar, const std::string& name)
{
    ComboBoxSoundDesigner& box = toolbar.GetPackSelector();
    // The selector starts out empty, so it is filled before the name is looked for. A name that is
    // not in the list selects nothing.
    box.RefillItems();
    // The synchronous notification runs the selector's handler before the call returns. On the
    // Validation tab a run has therefore already been started when this helper ends.
    for (int i = 0; i < box.getNumItems(); ++i)
        if (box.getItemText(i).toStdString() == name)
            box.setSelectedItemIndex(i, juce::sendNotificationSync);
}

TEST(SoundDesignWindow, LayoutNumbers)
{
    // The window takes three eighths of the width and seven eighths of the height, centred. For
    // 1920 x 1080 that is 720 x 945 with 600 to the left and 67.5, rounded to 68, above; for a
    // width of 1366 the 512.25 becomes 512.
    const std::vector<std::pair<juce::Point<int>, juce::Rectangle<int>>> bounds = {
        {{1920, 1080}, {600, 68, 720, 945}},
        {{2560, 1440}, {800, 90, 960, 1260}},
        {{1366, 768}, {427, 48, 512, 672}},
    };
    for (const auto& [area, expected] : bounds)
        EXPECT_EQ(SoundDesignerWindowBounds(area.x, area.y), expected) << area.toString();

    PresetLibrary library;
    auto window = OpenWindow(library);
    ContentWindow& content = window->GetContent();
    // The three parts fill the height without a gap: 28 for the toolbar, 835 for the tabs and 37
    // for the bar make 900.
    content.setSize(720, 900);
    EXPECT_EQ(window->GetToolbar().getBounds(), juce::Rectangle<int>(0, 0, 720, 28));
    EXPECT_EQ(window->GetBottomInfoBar().getBounds(), juce::Rectangle<int>(0, 863, 720, 37));
    EXPECT_EQ(window->GetTab().getBounds(), juce::Rectangle<int>(0, 28, 720, 835));
    // The strip of tabs takes 40 of the 720, which leaves 680 x 835 for the page itself. The
    // fixture of the tab tests further down uses that size.
    EXPECT_EQ(window->GetTab().getTabBarDepth(), 40);
    EXPECT_EQ(window->GetTab().getOrientation(), juce::TabbedButtonBar::TabsAtLeft);
    EXPECT_EQ(window->getName(), "Sound Design Manager");
    EXPECT_EQ(window->GetBottomInfoBar().GetLabel().getText(), "Please select a Pack and press Validate");
    // The pack selector and the Validate button share the toolbar's width in equal halves of 360.
    EXPECT_EQ(window->GetToolbar().GetPackSelector().getBounds(), juce::Rectangle<int>(0, 0, 360, 28));
    EXPECT_EQ(window->GetToolbar().GetValidateButton().getBounds(), juce::Rectangle<int>(360, 0, 360, 28));
    // The bank selector is drawn like the plug-in's combo boxes, the bar's
    // label and button with the tools' own look.
    ComboBoxSoundDesigner& selector = window->GetToolbar().GetPackSelector();
    // Compares addresses: the selector must use the one shared look and feel, not merely one of
    // the same class.
    EXPECT_EQ(&selector.getLookAndFeel(), &ALookAndFeel::GetInstance());
    EXPECT_NE(dynamic_cast<SDLookAndFeel*>(&window->GetBottomInfoBar().GetLabel().getLookAndFeel()), nullptr);
    EXPECT_NE(dynamic_cast<SDLookAndFeel*>(&window->GetBottomInfoBar().GetCancelButton().getLookAndFeel()), nullptr);
    // Opening the list, however it is opened, fills it first.
    ASSERT_EQ(selector.getNumItems(), 0);
    selector.showPopup();
    EXPECT_EQ(selector.getItemText(selector.getNumItems() - 1), "From Selection");
    // Closed again before the picture is taken and the window goes away, so that no open menu
    // outlives the test.
    selector.hidePopup();
    Korvane::TestSupport::PaintAndSave(content, "widgets/sounddesign-window-empty.png");
}

TEST(SoundDesignWindow, TabsOfTheModes)
{
    struct Case
    {
        bool soundDesign;
        bool validator;
        std::vector<std::string> tabs;
    };
    // The further tab appears only in sound design mode without validator mode. When both are on,
    // the validator mode decides.
    const std::vector<Case> cases = {
        {true, false, {"Validation", "Utilities"}},
        {false, true, {"Validation"}},
        {true, true, {"Validation"}},
    };
    for (const Case& c : cases)
    {
        PresetLibrary library;
        // The modes are set before the window is opened, since the tabs are made while it is being
        // built.
        library.Manager().soundDesign = c.soundDesign;
        library.Manager().validator = c.validator;
        auto window = OpenWindow(library);
        EXPECT_EQ(window->GetTab().getTabNames(), juce::StringArray([&] {
                      juce::StringArray names;
                      for (const auto& name : c.tabs)
                          names.add(name);
                      return names;
                  }()));
        // True for the first case alone; the others have no second tab to switch to.
        if (c.tabs.size() > 1)
        {
            window->GetTab().setCurrentTabIndex(1);
            // The controller has to learn of the tab change, because its tab number decides
            // whether choosing a pack starts a validation.
            EXPECT_EQ(window->GetController().mCurrentTab, 1);
            EXPECT_FALSE(window->GetToolbar().GetValidateButton().isVisible());
            // On another tab a chosen pack is selected but not validated.
            ChoosePack(window->GetToolbar(), "Full Result List");
            EXPECT_EQ(window->GetController().mSelectedPack, "Full Result List");
            // The selection was handled synchronously, so a run would already show here as a state
            // other than idle.
            EXPECT_EQ(window->GetController().mTaskState.load(), kTaskIdle);
            window->GetTab().setCurrentTabIndex(0);
            EXPECT_EQ(window->GetController().mCurrentTab, 0);
            EXPECT_TRUE(window->GetToolbar().GetValidateButton().isVisible());
            EXPECT_EQ(window->GetToolbar().GetValidateButton().getButtonText(), "Validate/Refresh");
        }
    }
}

TEST(SoundDesignWindow, PackSelectorListsPacksThenTheResultList)
{
    PresetLibrary library;
    auto window = OpenWindow(library);
    ComboBoxSoundDesigner& box = window->GetToolbar().GetPackSelector();
    box.RefillItems();
    // Without a preset in the database the two fixed entries remain. Ids start at 1 because a JUCE
    // combo box uses 0 for "nothing selected".
    ASSERT_EQ(box.getNumItems(), 2);
    EXPECT_EQ(box.getItemText(0), "Full Result List");
    EXPECT_EQ(box.getItemId(0), 1);
    EXPECT_EQ(box.getItemId(1), 2);
    // "Beta" is added before "Alpha" so that the expected order proves the sorting and not the
    // order of adding.
    library.Add({.name = "Warm Lead", .pack = "Beta"});
    library.Add({.name = "Cold Lead", .pack = "Alpha"});
    box.RefillItems();
    std::vector<std::string> items;
    for (int i = 0; i < box.getNumItems(); ++i)
        items.push_back(box.getItemText(i).toStdString() + "=" + std::to_string(box.getItemId(i)));
    // Ids are given anew at each refill: "Full Result List" was 1 above and is 3 now. An id kept
    // from before a refill may mean another entry, so packs have to be told apart by their text.
    EXPECT_EQ(items, (std::vector<std::string>{"Alpha=1", "Beta=2", "Full Result List=3", "From Selection=4"}));
    EXPECT_EQ(box.getTextWhenNothingSelected(), "Select Bank");
}

TEST(SoundDesignWindow, ValidationThroughTheToolbarWithProgressAndCancel)
{
    PresetLibrary library;
    for (const char* name : {"Lead One", "Lead Two", "Lead Three", "Lead Four"})
        library.Add({.name = name});
    DrivenClock clock;
    // Four presets with a hold at the second give the test a run that stands still while the bar
    // is looked at.
    auto window = OpenWindow(library, 2);
    BottomInfoBar& bar = window->GetBottomInfoBar();
    window->GetContent().setSize(720, 900);
    ChoosePack(window->GetToolbar(), "My Pack");
    // Read straight after the choice, with no message loop in between: choosing a pack starts the
    // run at once.
    ASSERT_EQ(window->GetController().mTaskState.load(), kTaskRunning);
    // From here on the task is held inside the hook, so the numbers and the screenshot below do
    // not depend on the speed of the machine.
    ASSERT_TRUE(PresetLibrary::PumpUntil([&] { return window->held->checked.load() == 2; }));
    clock.Tick(bar);
    EXPECT_EQ(bar.GetLabel().getText(), "Validating Pack My Pack");
    EXPECT_TRUE(bar.GetCancelButton().isVisible());
    // 0.1875 * 0.75 * 720 is 101.25, so the bar is expected to be 101 wide.
    EXPECT_EQ(bar.GetProgressWidth(), static_cast<int>(std::lround(0.1875 * 0.75 * 720)));
    Korvane::TestSupport::PaintAndSave(window->GetContent(), "widgets/sounddesign-window-running.png");
    // A second run is refused while this one holds.
    window->GetToolbar().GetValidateButton().triggerClick();
    Deliver();
    EXPECT_EQ(window->GetController().GetMessage().second, "A task is running. Wait or cancel it");
    // The posted click is delivered by the pumping on the next line. It sets the stop state, which
    // ends the loop in the held hook and lets the task finish.
    bar.GetCancelButton().triggerClick();
    ASSERT_TRUE(PresetLibrary::PumpUntil([&] { return window->GetController().mTaskState.load() == kTaskFinished; }));
    // This tick is what reports the end: the bar sees the finished state, shows the final text and
    // brings the controller back to idle.
    clock.Tick(bar);
    EXPECT_EQ(window->GetController().mTaskState.load(), kTaskIdle);
    EXPECT_EQ(bar.GetLabel().getText(), "Validation cancelled");
    // The hook was not called for a third preset, so the run ended before the rest of the pack.
    EXPECT_EQ(window->held->checked.load(), 2);
}

TEST(SoundDesignWindow, GroupsOfTheValidationTab)
{
    struct Case
    {
        bool soundDesign;
        bool fixes;
        const char* screenshot;
    };
    // Exactly one of the two modes is on in each pass. The same issues are listed in both, but
    // fixes are offered in sound design mode only.
    for (const Case& c : {Case{true, true, "widgets/sounddesign-validation.png"},
                          Case{false, false, "widgets/sounddesign-validation-validator-only.png"}})
    {
        PresetLibrary library;
        library.Manager().soundDesign = c.soundDesign;
        library.Manager().validator = !c.soundDesign;
        library.Add({.name = "Warm Lead"});
        // The lower-case name gives the one error group that the test follows to its fix. The
        // preset without a comment and the mod wheel check provide the warnings.
        library.Add({.name = "soft pad"});
        library.Add({.name = "Dark Keys", .comment = ""});
        DrivenClock clock;
        auto window = OpenWindow(library);
        window->GetContent().setSize(720, 900);
        // Set before the pack is chosen, because the choice starts the run that reads the flag.
        window->GetController().mCheckModWheel = true;
        ChoosePack(window->GetToolbar(), "My Pack");
        ASSERT_TRUE(
            PresetLibrary::PumpUntil([&] { return window->GetController().mTaskState.load() == kTaskFinished; }));
        // Reports the end of the run, upon which the tab builds its groups. Before this tick there
        // is nothing to look at.
        clock.Tick(window->GetBottomInfoBar());
        TabPresetValidator& tab = window->GetTab().GetValidationTab();
        const auto& errors = tab.GetErrors().GetGroups();
        const auto& warnings = tab.GetWarnings().GetGroups();
        ASSERT_FALSE(errors.empty());
        ASSERT_FALSE(warnings.empty());
        // Groups in ascending code order, stacked.
        int y = 0;
        for (size_t i = 0; i < warnings.size(); ++i)
        {
            // Each group begins where the one before it ends, so the heights are added up on the
            // way: after groups of 50 and 50 the third is expected at 100.
            EXPECT_EQ(warnings[i]->getY(), y);
            y += warnings[i]->getHeight();
            if (i > 0)
            {
                // Strictly ascending, which also means that no code has two groups.
                EXPECT_LT(warnings[i - 1]->GetCode(), warnings[i]->GetCode());
            }
        }
        GroupPresetToValidate* capital = nullptr;
        for (const auto& group : errors)
            if (group->GetCode() == kIssueNameWordCapital)
                capital = group.get();
        ASSERT_NE(capital, nullptr);
        // The title ends with the number of issues in brackets and a blank.
        EXPECT_EQ(capital->GetTitle().getText(), "[Preset] All word should start with a capital letter (1) ");
        EXPECT_EQ(capital->getHeight(), 50);
        EXPECT_EQ(capital->IsFixOffered(), c.fixes);
        EXPECT_EQ(capital->GetFixAll().isVisible(), c.fixes);
        for (const auto& group : warnings)
            if (group->GetCode() == kIssueModWheel)
            {
                // A missing mod wheel assignment has no automatic fix, so none is offered even in
                // sound design mode.
                EXPECT_FALSE(group->IsFixOffered());
            }
        // A narrow tab (below half of the 1,920 wide user area) stacks the two
        // sections; a wide one puts them side by side.
        const int top = tab.getHeight() - TabPresetValidator::kBottomStrip;
        const int w = tab.getWidth();
        // A threshold one below the tab's width is enough to count as wide. The layout is then
        // asked for directly, since the size of the tab has not changed.
        tab.SetWideThreshold(w - 1);
        tab.resized();
        EXPECT_EQ(tab.GetErrorsFrame().getBounds(), juce::Rectangle<int>(0, 0, w / 2, top));
        EXPECT_EQ(tab.GetWarningsFrame().getBounds(), juce::Rectangle<int>(w / 2, 0, w / 2, top));
        // 960 is half of the 1,920 wide user area and more than this tab has, so the sections are
        // stacked again.
        tab.SetWideThreshold(960);
        tab.resized();
        EXPECT_EQ(tab.GetErrorsFrame().getBounds(), juce::Rectangle<int>(0, 0, tab.getWidth(), top / 2));
        // The lower section starts 20 above the middle and is as high as the upper one. With a top
        // of 741, half is 370, so it reaches from 350 to 720.
        EXPECT_EQ(tab.GetWarningsFrame().getBounds(), juce::Rectangle<int>(0, top / 2 - 20, tab.getWidth(), top / 2));
        EXPECT_EQ(tab.GetChecksFrame().getBounds(), juce::Rectangle<int>(0, top, tab.getWidth(), 50));
        EXPECT_EQ(tab.GetExportButton().getBounds(), juce::Rectangle<int>(0, tab.getHeight() - 40, tab.getWidth(), 40));
        // The assignment check toggles write their flags.
        tab.GetCheck(0).triggerClick();
        Deliver();
        // The run read its flags earlier, so this click changes the controller's setting but not
        // the groups on show.
        EXPECT_TRUE(window->GetController().mCheckMacros);
        Korvane::TestSupport::PaintAndSave(window->GetContent(), c.screenshot);
        // The rest presses a fix button, which the validator-only pass does not offer.
        if (!c.fixes)
            continue;
        // Fix on the line: the file is renamed, the tab rebuilt without it.
        capital->GetList().updateContent();
        // The list makes components only for rows it shows, which is why its content is updated
        // first and the result is checked for null.
        auto* line = dynamic_cast<LinePresetToValidate*>(capital->GetList().getComponentForRowNumber(0));
        ASSERT_NE(line, nullptr);
        ASSERT_NE(line->GetFixButton(), nullptr);
        // Delivering this click rebuilds the tab. Neither the line nor the group found above may
        // be used after it, so the groups are fetched afresh below.
        line->GetFixButton()->triggerClick();
        Deliver();
        EXPECT_EQ(window->GetController().GetMessage(), std::make_pair(1, std::string("Fixed Soft Pad")));
        EXPECT_TRUE(fs::exists(library.FileOf({.name = "Soft Pad"})));
        // The only issue of this code has been fixed, so the whole group goes; an empty one is not
        // kept.
        for (const auto& group : tab.GetErrors().GetGroups())
            EXPECT_NE(group->GetCode(), kIssueNameWordCapital);
    }
}

TEST(SoundDesignWindow, DoubleClickWithoutBrowserIsAStatusNotAnEscape)
{
    PresetLibrary library(false);
    auto window = OpenWindow(library);
    TabPresetValidator& tab = window->GetTab().GetValidationTab();
    // The path need not exist: without a browser the request ends in a status message before the
    // file could matter.
    EXPECT_NO_THROW(tab.OpenPreset("/nowhere.qvp"));
    EXPECT_EQ(window->GetController().GetMessage(), std::make_pair(0, std::string(kNoBrowserControllerText)));
    // The pack list of the selector reports the same.
    EXPECT_NO_THROW(window->GetToolbar().GetPackSelector().RefillItems());
    // No packs can be listed without a browser, but the two fixed entries are still there.
    EXPECT_EQ(window->GetToolbar().GetPackSelector().getNumItems(), 2);
}

TEST(SoundDesignWindow, OpenerFollowsTheModes)
{
    PresetLibrary library;
    SoundDesignWindowOpener opener;
    library.Manager().soundDesign = false;
    library.Manager().validator = false;
    // With both modes off there is nothing to open, and the answer is null.
    EXPECT_EQ(opener.Open(library.Manager(), true), nullptr);
    library.Manager().soundDesign = true;
    SoundDesignerWindow* first = opener.Open(library.Manager(), true);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->getName(), "Sound Design Manager");
    // Opening again gives the opener a new window to hold. The pointer to the first is not used
    // after this point, as the opener no longer keeps that one.
    SoundDesignerWindow* second = opener.Open(library.Manager(), true);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(opener.GetWindow(), second);
    second->closeButtonPressed();
    // The window is not gone when closeButtonPressed returns; the opener lets go of it from the
    // message loop. The result is left unread here because the next line checks the same
    // condition.
    PresetLibrary::PumpUntil([&] { return opener.GetWindow() == nullptr; });
    EXPECT_EQ(opener.GetWindow(), nullptr);
}

using Korvane::TestSupport::NextNativeWindowNumber;

// The opened window gets one native window, always on top or not: none is
// made, shown and thrown away while it opens.
TEST(SoundDesignWindow, TheOpenedWindowIsMadeOnce)
{
    PresetLibrary library;
    library.Manager().validator = true;
    for (const bool notAlwaysOnTop : {false, true})
    {
        SCOPED_TRACE(notAlwaysOnTop ? "not always on top" : "always on top");
        // A new opener for each pass, so that both start without a window.
        SoundDesignWindowOpener opener;
        // Takes a number just before the window is made. A second one is taken just after, so the
        // window's own number must lie exactly between them.
        const juce::uint32 before = NextNativeWindowNumber();
        SoundDesignerWindow* window = opener.Open(library.Manager(), notAlwaysOnTop);
        ASSERT_NE(window, nullptr);
        ASSERT_NE(window->getPeer(), nullptr);
        const juce::uint32 made = window->getPeer()->getUniqueID();
        const juce::uint32 after = NextNativeWindowNumber();
        ASSERT_NE(before, 0u);
        // Both distances must be one step of the numbering. If before is 10, one window gives 11
        // and after is 12; a window thrown away in between would give 12 and 13, and 2 is not 1.
        // The text then names the quotient, 2.
        EXPECT_EQ(made - before, after - made) << "native windows made while it opened: "
                                               << (made - before) / (after - made);
        EXPECT_TRUE(window->isVisible());
        EXPECT_TRUE(window->isUsingNativeTitleBar());
        EXPECT_EQ(window->isAlwaysOnTop(), !notAlwaysOnTop);
    }
}

}  // namespace

namespace {

// The tab over issue lists that the test fills.
struct ValidationTabFixture
{
    ValidationTabFixture()
    {
        // Narrow: half of a 2,000 wide user area is more than the tab.
        tab.SetWideThreshold(1000);
        // With 680 against a threshold of 1000 the tab counts as narrow, so the stacked layout is
        // the one tested.
        tab.setSize(680, 835);
    }
    void AddIssues(PresetIssueList& list, int code, int count)
    {
        for (int i = 0; i < count; ++i)
        {
            // The reference is filled in before the next issue is added, because a growing list
            // may move its elements.
            PresetIssue& issue = list.AddPlainIssue(code, "Issue " + std::to_string(i));
            issue.mPreset.mId.mName = "Preset " + std::to_string(i);
            issue.mPreset.mId.mPack = "My Pack";
        }
    }
    GroupPresetToValidate& Group(PresetValidatorContainer& container, int code)
    {
        for (const auto& group : container.GetGroups())
            if (group->GetCode() == code)
                return *group;
        // A reference cannot stand for "not found", so a missing group ends the test with an
        // exception that names the code.
        throw std::runtime_error("no group " + std::to_string(code));
    }
    // The order of the members matters: the controller needs the library, and the bar and the tab
    // need the controller. They are destroyed in reverse.
    PresetLibrary library;
    SoundDesignerModeController controller{&library.Manager(), 66};
    BottomInfoBar bar{controller, &controller.mProgress, &controller.mTaskState};
    TabPresetValidator tab{controller, 680, 835};
};

TEST(SoundDesignValidationTab, GroupSizesCollapseSelectionAndHelp)
{
    ValidationTabFixture f;
    f.AddIssues(f.controller.mErrors, kIssueStyles, 1);
    f.AddIssues(f.controller.mErrors, kIssueGuideline, 30);
    f.AddIssues(f.controller.mWarnings, kIssueModWheel, 2);
    // Stands in for the end of a run: the tab builds its groups from the lists filled above,
    // without any validation.
    f.controller.NotifyTaskEnded();
    GroupPresetToValidate& styles = f.Group(f.tab.GetErrors(), kIssueStyles);
    GroupPresetToValidate& guidelines = f.Group(f.tab.GetErrors(), kIssueGuideline);
    GroupPresetToValidate& wheel = f.Group(f.tab.GetWarnings(), kIssueModWheel);
    // A group with one issue gets the height of 50, while the one with 30 is limited by the height
    // of the tab.
    EXPECT_EQ(styles.getHeight(), 50);
    EXPECT_EQ(styles.GetTitle().getText(), "Invalid Styles (1) ");
    // A quarter of the tab's height plus 5: 835 / 4 is 208 as an integer, which makes 213.
    EXPECT_EQ(guidelines.getHeight(), 5 + 835 / 4);
    EXPECT_TRUE(styles.IsFixOffered());
    EXPECT_FALSE(guidelines.IsFixOffered());
    // The tab's 680 less 30.
    EXPECT_EQ(styles.getWidth(), 650);
    EXPECT_EQ(guidelines.getY(), 50);

    // Collapsing and expanding.
    const int expanded = guidelines.getHeight();
    guidelines.GetToggle().triggerClick();
    Deliver();
    // A collapsed group is 20 high and its list is hidden; expanding must bring back the very
    // height it had before.
    EXPECT_EQ(guidelines.getHeight(), 20);
    EXPECT_FALSE(guidelines.GetList().isVisible());
    guidelines.GetToggle().triggerClick();
    Deliver();
    EXPECT_EQ(guidelines.getHeight(), expanded);
    EXPECT_TRUE(guidelines.GetList().isVisible());
    // Collapsed and expanded once more, so that the height below comes from the toggle and not
    // from the first layout.
    styles.GetToggle().triggerClick();
    Deliver();
    styles.GetToggle().triggerClick();
    Deliver();
    // One row does not fit below the 50 high group less 30: the group keeps
    // its height, and its layout gives the list its row and the outline.
    EXPECT_EQ(styles.getHeight(), 50);
    EXPECT_EQ(styles.GetList().getHeight(), 27);

    // A selection in one group clears every other group's.
    wheel.GetList().selectRow(1);
    guidelines.GetList().selectRow(3);
    // The two groups lie in different sections, one among the warnings and one among the errors,
    // so the clearing reaches across both.
    EXPECT_EQ(wheel.GetList().getNumSelectedRows(), 0);
    EXPECT_EQ(guidelines.GetList().getSelectedRow(), 3);

    // The help of "Fix All" while the pointer is over it.
    f.bar.SetStatus(1, "Done");
    // The handler belongs to the group and learns from the event's component that the pointer is
    // over "Fix All", so the event has to name that button.
    styles.mouseEnter(Korvane::JuceKorvaneLib::MakeSimulatedMouseEvent({.eventComponent = &styles.GetFixAll()}));
    EXPECT_EQ(f.bar.GetLabel().getText(), "[HELP] Remove characteristics not authorized.");
    EXPECT_TRUE(f.bar.IsHelpShown());
    styles.mouseExit(Korvane::JuceKorvaneLib::MakeSimulatedMouseEvent({.eventComponent = &styles.GetFixAll()}));
    // The help covers the status only for a time: the text set before it comes back when the
    // pointer leaves.
    EXPECT_EQ(f.bar.GetLabel().getText(), "Done");

    // A notification of another tab leaves the groups as they are.
    f.controller.mErrors.Clear();
    // Any tab but the Validation tab will do; the notification must then be ignored.
    f.controller.mCurrentTab = 1;
    f.controller.NotifyTaskEnded();
    // The controller's error list is empty by now, so two groups can only be the ones from before.
    // On tab 0 the same notification would have emptied the section.
    EXPECT_EQ(f.tab.GetErrors().GetGroups().size(), 2u);
}

TEST(SoundDesignValidationTab, OnlyErrorsFillTheWholeArea)
{
    ValidationTabFixture f;
    f.AddIssues(f.controller.mErrors, kIssueNameWordCapital, 2);
    f.controller.NotifyTaskEnded();
    EXPECT_TRUE(f.tab.GetErrorsFrame().isVisible());
    // A section without issues is hidden, and the other one takes its room even though the tab is
    // narrow.
    EXPECT_FALSE(f.tab.GetWarningsFrame().isVisible());
    // The full width and the height above the strip at the bottom: 835 less 94 is 741.
    EXPECT_EQ(f.tab.GetErrorsFrame().getBounds(), juce::Rectangle<int>(0, 0, 680, 835 - 94));
    // Inside the frame the viewport starts 15 in from the left and the top. It keeps the remaining
    // width of 665 and has a height of 741 - 30 = 711.
    EXPECT_EQ(f.tab.GetErrorsViewport().getBounds(), juce::Rectangle<int>(15, 15, 665, 835 - 94 - 30));
    // Six equal columns between margins of 8: 664 / 6 is 110 as an integer. The last check then
    // starts at 8 + 5 * 110 = 558.
    const int a = (680 - 16) / 6;
    EXPECT_EQ(f.tab.GetCheck(5).getBounds(), juce::Rectangle<int>(8 + 5 * a, 18, a, 24));
    // Both lists empty: the cleared tab keeps its layout.
    f.controller.mErrors.Clear();
    // A notification with both lists empty must clear the groups without failing over having no
    // section to lay out.
    f.controller.NotifyTaskEnded();
    EXPECT_TRUE(f.tab.GetErrors().GetGroups().empty());
}

}  // namespace
