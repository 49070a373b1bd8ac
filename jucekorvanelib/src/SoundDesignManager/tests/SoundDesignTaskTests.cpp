// The controller's selection, its task thread and the status bar that
// reports a finished task, on the action clock.
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <stdexcept>

#include <gtest/gtest.h>

#include "SoundDesignTestSupport.h"
#include "jucekorvanelib/DeclarativeUI/ActionClock.h"
#include "jucekorvanelib/SoundDesignManager/BottomInfoBar.h"
#include "jucekorvanelib/SoundDesignManager/SoundDesignerModeController.h"

namespace {

using namespace SoundDesignTest;
using namespace Korvane::JuceKorvaneLib::SoundDesignManager;
namespace DUI = Korvane::JuceKorvaneLib::DeclarativeUI;

// Counts the calls the controller makes to its observers. The counters are plain ints, so the
// tests read them on the thread that calls LoadPack and ReportTaskEnded, not from inside a task.
struct CountingObserver : ObserverSoundDesigner
{
    void OnPackSelected() override { ++packs; }
    void OnTaskEnded(const int& tab) override
    {
        // Counted before the throw, so an observer that fails still shows that it was called and
        // for which tab.
        ++ended;
        lastTab = tab;
        if (throwOnEnd)
            throw std::runtime_error(kNoBrowserControllerText);
    }
    int packs = 0;
    int ended = 0;
    // Starts at -1 so that a report for tab 0 can be told from no report.
    int lastTab = -1;
    bool throwOnEnd = false;
};

// A gate a task waits at until the test opens it.
struct Gate
{
    void Open()
    {
        const std::lock_guard<std::mutex> lock(mutex);
        open = true;
        cv.notify_all();
    }
    void Wait()
    {
        std::unique_lock<std::mutex> lock(mutex);
        // The predicate covers spurious wake-ups and an Open that came before the Wait: the flag
        // is never set back, so a late waiter passes straight through.
        cv.wait(lock, [this] { return open; });
    }
    std::mutex mutex;
    std::condition_variable cv;
    bool open = false;
};

// The action clock that the status bar's timer reads, moved by the test.
struct DrivenClock
{
    // The source captures this and reads the atomic counter at each call, so a clock change is
    // seen without setting the source again.
    DrivenClock() { DUI::ActionClock::SetSource([this] { return now.load(); }); }
    // Drops the lambda before the counter it reads is gone. Declare the clock ahead of the bar, so
    // that the bar is destroyed while the source is still valid.
    ~DrivenClock() { DUI::ActionClock::Reset(); }
    // Moves the clock by one period and delivers the bar's tick.
    void Tick(BottomInfoBar& bar)
    {
        // Milliseconds become nanoseconds: with a period of 3 ms each tick adds 3,000,000. The
        // braces widen the constant to 64 bits before the product, and the clock moves first so
        // that the callback sees the new time.
        now += int64_t{BottomInfoBar::kTickMs} * 1000000;
        bar.timerCallback();
    }
    std::atomic<int64_t> now{1000000000};
};

// Pumps the message loop while it polls and gives false after the time limit of PumpUntil. It
// looks for exactly this state, which suits kTaskFinished because that state holds until
// ReportTaskEnded.
bool WaitForState(SoundDesignerModeController& c, int state)
{
    return PresetLibrary::PumpUntil([&] { return c.mTaskState.load() == state; });
}

TEST(SoundDesignSelection, LoadPackCases)
{
    PresetLibrary library;
    library.Add({.name = "One", .pack = "Alpha"});
    library.Add({.name = "Two", .pack = "Alpha"});
    library.Add({.name = "Three", .pack = "Beta"});
    library.ShowAll();
    // Holds row indices of the list filled by ShowAll, so one of the three rows is selected and
    // "From Selection" must yield one preset.
    library.ResultList().selected = {1};
    struct Case
    {
        std::string name;
        bool found;
        int status;
        std::string message;
        std::string selected;
        bool resultList;
        bool selection;
        size_t count;
    };
    // The two special names switch flags instead of naming a pack: "From Selection" sets both
    // flags and leaves "Full Result List" as the selected pack. A pack without presets is still
    // selected, although LoadPack returns false and the status is 0.
    const std::vector<Case> cases = {
        {"Alpha", true, 1, "Selected Pack Alpha", "Alpha", false, false, 2},
        {"Empty", false, 0, "No Preset in bank Empty", "Empty", false, false, 0},
        {"Full Result List", true, 1, "Selected Pack Full Result List", "Full Result List", true, false, 3},
        {"From Selection", true, 1, "Selected Pack From Selection", "Full Result List", true, true, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new controller for each case keeps the flags set by one special name from leaking into
        // the next case.
        SoundDesignerModeController controller(&library.Manager(), 66);
        CountingObserver observer;
        controller.AddObserver(&observer);
        EXPECT_EQ(controller.LoadPack(c.name), c.found);
        EXPECT_EQ(controller.GetMessage(), std::make_pair(c.status, c.message));
        EXPECT_EQ(controller.mSelectedPack, c.selected);
        EXPECT_EQ(controller.mUseResultList, c.resultList);
        EXPECT_EQ(controller.mUseSelection, c.selection);
        EXPECT_EQ(controller.GetPresetsToProcess().size(), c.count);
        // Observers hear of the selection once, also when the pack holds no presets.
        EXPECT_EQ(observer.packs, 1);
    }
}

TEST(SoundDesignSelection, SelectionTakesTheSelectedRowsInListOrder)
{
    PresetLibrary library;
    for (const char* name : {"Alpha One", "Alpha Two", "Alpha Three"})
        library.Add({.name = name, .pack = "Alpha"});
    library.ShowAll();
    // The order is read back from the browser, so the test does not depend on how the list sorts
    // these names.
    const std::vector<std::string> shown = library.ResultNames();
    ASSERT_EQ(shown.size(), 3u);
    // The rows are given backwards on purpose: {2, 0} must yield the third shown name and then the
    // first, so the ids follow the order of this vector.
    library.ResultList().selected = {2, 0};
    SoundDesignerModeController controller(&library.Manager(), 66);
    controller.LoadPack("From Selection");
    std::vector<std::string> names;
    for (const auto& id : controller.GetPresetsToProcess())
        names.push_back(id.mName);
    EXPECT_EQ(names, (std::vector<std::string>{shown[2], shown[0]}));

    // Without the browser's list the selection cannot be read.
    library.Browser().SetBrowserView(nullptr);
    EXPECT_TRUE(controller.GetPresetsToProcess().empty());
    EXPECT_EQ(controller.GetMessage(), std::make_pair(0, std::string("Unable to get presets from the result list selection")));
}

TEST(SoundDesignSelection, PackNamesAreSortedByByteValue)
{
    PresetLibrary library;
    for (const char* pack : {"beta", "Zed", "Alpha", "Zed"})
        library.Add({.name = std::string("P ") + pack + std::to_string(library.ResultNames().size()), .pack = pack});
    SoundDesignerModeController controller(&library.Manager(), 66);
    // Upper case sorts before lower case by byte: 'Z' is 0x5A and 'b' is 0x62, so "Zed" precedes
    // "beta". The pack used by two presets is listed once.
    EXPECT_EQ(controller.GetPackNames(), (std::vector<std::string>{"Alpha", "Zed", "beta"}));
}

TEST(SoundDesignSelection, NoBrowserControllerIsAnErrorOfEveryQuery)
{
    PresetLibrary library(false);
    SoundDesignerModeController controller(&library.Manager(), 66);
    EXPECT_THROW(controller.GetPackNames(), std::runtime_error);
    // Set directly because LoadPack itself throws without a browser controller, as the last step
    // of this test shows.
    controller.mSelectedPack = "Alpha";
    // A try block rather than EXPECT_THROW, since the text is compared too: Guarded later hands
    // the same text to the user as the message of status 0.
    try
    {
        controller.GetPresetsToProcess();
        FAIL() << "no error";
    }
    catch (const std::runtime_error& error)
    {
        EXPECT_STREQ(error.what(), kNoBrowserControllerText);
    }
    // Through the handler border the error becomes the status line.
    EXPECT_FALSE(controller.Guarded([&] { controller.LoadPack("Alpha"); }));
    EXPECT_EQ(controller.GetMessage(), std::make_pair(0, std::string(kNoBrowserControllerText)));
}

// The folder chosen once is where the next sound-design window exports.
TEST(SoundDesignSelection, ExportFolderIsKeptAmongThePreferences)
{
    PresetLibrary library;
    const std::string chosen = library.Root().parent_path().string() + "/Exports";
    {
        // The inner scope destroys the first controller before the second one exists, so the
        // folder can reach the second one only through the preference kept by the shared manager.
        SoundDesignerModeController first(&library.Manager(), 66);
        first.SetExportFolder(chosen);
        EXPECT_EQ(first.mExportFolder, chosen);
    }
    std::string stored;
    ASSERT_TRUE(library.Manager().GetTextPreference("SoundDesign_export_folder_path", stored));
    EXPECT_EQ(stored, chosen);
    SoundDesignerModeController second(&library.Manager(), 66);
    EXPECT_EQ(second.mExportFolder, chosen);
}

TEST(SoundDesignSelection, ExportFolderDefaultsToTheDesktop)
{
    PresetLibrary library;
    // Copies the value into a string, because the pointer from getenv may become invalid at the
    // next setenv or unsetenv. An unset variable becomes nullopt, which differs from one set to an
    // empty text.
    const auto saved = [](const char* name) {
        const char* value = std::getenv(name);
        return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
    };
    const std::optional<std::string> desk = saved("XDG_DESKTOP_DIR");
    const std::optional<std::string> home = saved("HOME");
    const std::string root = library.Root().parent_path().string();
    struct Case
    {
        std::optional<std::string> desktopVariable;
        std::string expected;
    };
    // An absolute XDG_DESKTOP_DIR is taken as it is. When it is unset or relative, the folder is
    // "Desktop" below HOME, so "relative/desk" gives root + "/Desktop".
    const std::vector<Case> cases = {
        {root + "/Desk", root + "/Desk"},
        {std::nullopt, root + "/Desktop"},
        {std::string("relative/desk"), root + "/Desktop"},
    };
    setenv("HOME", root.c_str(), 1);
    // The checks in this loop are EXPECT and not ASSERT: a return from here would skip the
    // restoring below and leave the changed environment to later tests. The controller is built
    // after the variables are set because it picks its folder on construction.
    for (const Case& c : cases)
    {
        if (c.desktopVariable)
            setenv("XDG_DESKTOP_DIR", c.desktopVariable->c_str(), 1);
        else
            unsetenv("XDG_DESKTOP_DIR");
        SoundDesignerModeController controller(&library.Manager(), 66);
        EXPECT_EQ(controller.mExportFolder, c.expected);
    }
    // A variable that was unset before is removed again, not set to an empty text.
    const auto restore = [](const char* name, const std::optional<std::string>& value) {
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    };
    restore("XDG_DESKTOP_DIR", desk);
    restore("HOME", home);
}

TEST(SoundDesignTasks, OneTaskAtATime)
{
    PresetLibrary library;
    SoundDesignerModeController controller(&library.Manager(), 66);
    CountingObserver observer;
    controller.AddObserver(&observer);
    controller.mCurrentTab = 0;
    Gate gate;
    // Each task adds a different amount, so the sum tells which ones ran: 1 + 10 = 11 at the end.
    // The refused second task would make it 111 and the dropped third one 1011.
    std::atomic<int> runs{0};
    // The gate keeps this task alive until the test opens it, so the running state and the refusal
    // of the second task do not depend on timing.
    controller.RunTask([&] {
        ++runs;
        gate.Wait();
    });
    EXPECT_EQ(controller.mTaskState.load(), kTaskRunning);
    controller.RunTask([&] { runs += 100; });
    EXPECT_EQ(controller.GetMessage(), std::make_pair(2, std::string("A task is running. Wait or cancel it")));
    gate.Open();
    ASSERT_TRUE(WaitForState(controller, kTaskFinished));
    // Ended but not reported: a new task is dropped without a word.
    controller.SetMessage(1, "kept");
    controller.RunTask([&] { runs += 1000; });
    EXPECT_EQ(controller.GetMessage(), std::make_pair(1, std::string("kept")));
    EXPECT_EQ(controller.mTaskState.load(), kTaskFinished);
    controller.ReportTaskEnded();
    // The second report finds the state idle and must do nothing, hence a single OnTaskEnded
    // below.
    controller.ReportTaskEnded();
    EXPECT_EQ(observer.ended, 1);
    EXPECT_EQ(controller.mTaskState.load(), kTaskIdle);
    // Idle again: the next task runs (the previous thread joined first).
    controller.RunTask([&] { runs += 10; });
    ASSERT_TRUE(WaitForState(controller, kTaskFinished));
    EXPECT_EQ(runs.load(), 11);
}

TEST(SoundDesignTasks, AnEscapingErrorEndsTheRunWithAnErrorStatus)
{
    struct Case
    {
        const char* what;
        std::function<void(SoundDesignerModeController&)> task;
        std::string message;
    };
    // Built without a browser, which is what makes ValidatePack throw on the task thread in the
    // second case.
    PresetLibrary library(false);
    const std::vector<Case> cases = {
        {"throwing task", [](SoundDesignerModeController&) { throw std::runtime_error("Broken task"); }, "Broken task"},
        {"validation without browser", [](SoundDesignerModeController& c) { c.ValidatePack(); },
         kNoBrowserControllerText},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SoundDesignerModeController controller(&library.Manager(), 66);
        controller.mSelectedPack = "Alpha";
        controller.RunTask([&] { c.task(controller); });
        // The error is turned into status 0 on the task thread, and the run still passes through
        // kTaskFinished. A failed task is therefore reported like any other and leaves the
        // controller idle and ready for the next one.
        ASSERT_TRUE(WaitForState(controller, kTaskFinished));
        EXPECT_EQ(controller.GetMessage(), std::make_pair(0, c.message));
        controller.ReportTaskEnded();
        EXPECT_EQ(controller.mTaskState.load(), kTaskIdle);
    }
}

TEST(SoundDesignTasks, AnObserverErrorStaysInTheReport)
{
    PresetLibrary library;
    SoundDesignerModeController controller(&library.Manager(), 66);
    CountingObserver failing;
    failing.throwOnEnd = true;
    CountingObserver next;
    // The failing observer is registered first, so the count of the next one proves that the
    // report goes on after the throw. The error text ends up as the message, and the state still
    // returns to idle.
    controller.AddObserver(&failing);
    controller.AddObserver(&next);
    controller.RunTask([] {});
    ASSERT_TRUE(WaitForState(controller, kTaskFinished));
    EXPECT_NO_THROW(controller.ReportTaskEnded());
    EXPECT_EQ(next.ended, 1);
    EXPECT_EQ(controller.GetMessage(), std::make_pair(0, std::string(kNoBrowserControllerText)));
    EXPECT_EQ(controller.mTaskState.load(), kTaskIdle);
}

TEST(SoundDesignTasks, DestructorStopsAndJoinsTheRunningTask)
{
    PresetLibrary library;
    auto ended = std::make_shared<std::atomic<bool>>(false);
    auto started = std::make_shared<Gate>();
    {
        SoundDesignerModeController controller(&library.Manager(), 66);
        controller.RunTask([&controller, ended, started] {
            started->Open();
            // Stopping is cooperative: the task watches the state itself. If the destructor joined
            // without first requesting the stop, this loop would never end and the test would
            // hang.
            while (controller.mTaskState.load() != kTaskStopRequested)
                std::this_thread::yield();
            ended->store(true);
        });
        // Makes sure the destructor meets a task that has begun, not one whose thread is still
        // starting.
        started->Wait();
    }
    // The flag is set by the task's last step, so finding it true right after the scope shows that
    // the destructor waited for the thread.
    EXPECT_TRUE(ended->load());
}

TEST(SoundDesignTasks, DestructorReleasesATaskWaitingForTheMessageLock)
{
    // The task wants the message-manager lock while the message thread,
    // which never runs its loop here, destroys the controller.
    PresetLibrary library;
    auto started = std::make_shared<Gate>();
    // Three outcomes are told apart: 1 for saved, 0 for refused, and -1 when SavePreset never
    // returned a value. The last is expected, because the save is left by an exception and the
    // store is skipped.
    auto saved = std::make_shared<std::atomic<int>>(-1);
    {
        SoundDesignerModeController controller(&library.Manager(), 66);
        controller.RunTask([&controller, started, saved] {
            started->Open();
            PresetData preset;
            preset.mId.mName = "Held";
            preset.mId.mPack = "My Pack";
            preset.mId.mInstrumentId = 66;
            saved->store(controller.SavePreset(preset) ? 1 : 0);
        });
        // Blocks without pumping messages, so the message thread does not give the task its lock
        // before the destructor starts.
        started->Wait();
    }
    // The save gave up: the task ended with the error status, nothing saved.
    EXPECT_EQ(saved->load(), -1);
    EXPECT_FALSE(fs::exists(library.FileOf({.name = "Held"})));
}

TEST(SoundDesignTasks, BatchSaveLeavesTheResultListAloneAndTheNextSaveRefreshes)
{
    PresetLibrary library;
    library.Add({.name = "Warm Lead"});
    library.ShowAll();
    SoundDesignerModeController controller(&library.Manager(), 66);
    // Taken after ShowAll, as the base for telling whether a later save showed the list again.
    const int shown = library.ResultList().shown;
    PresetData preset;
    preset.mId.mName = "Batch Saved";
    preset.mId.mPack = "My Pack";
    preset.mId.mInstrumentId = 66;
    ASSERT_TRUE(controller.SavePreset(preset));
    EXPECT_TRUE(fs::exists(library.FileOf({.name = "Batch Saved"})));
    // Saved and in the database, but the result list was not refreshed.
    EXPECT_EQ(library.ResultList().shown, shown);
    EXPECT_FALSE(library.Manager().IsImporting());
    // The flag held for that one save: an ordinary save refreshes the list.
    preset.mId.mName = "User Saved";
    ASSERT_TRUE(library.Manager().SavePresetFileAndUpdatePresetList(preset, 0, true, 1).ok);
    EXPECT_GT(library.ResultList().shown, shown);
    auto names = library.ResultNames();
    // Sorted so that the comparison does not rest on the list's own order. The batch-saved preset
    // turns up here too, since the refresh after the ordinary save picks up what was already in
    // the database.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Batch Saved", "User Saved", "Warm Lead"}));
}

TEST(SoundDesignStatusBar, CancelThenReportOnTheDrivenClock)
{
    PresetLibrary library;
    DrivenClock clock;
    SoundDesignerModeController controller(&library.Manager(), 66);
    BottomInfoBar bar(controller, &controller.mProgress, &controller.mTaskState);
    EXPECT_EQ(controller.mBottomInfoBar, &bar);
    bar.setSize(400, 30);
    CountingObserver observer;
    controller.AddObserver(&observer);
    controller.mCurrentTab = 2;
    // The task posts a message, waits for the stop and posts its closing message. That last text
    // is the one the label must show after the report.
    controller.RunTask([&controller] {
        controller.SetMessage(2, "Working");
        while (controller.mTaskState.load() != kTaskStopRequested)
            std::this_thread::yield();
        controller.SetMessage(2, "Validation cancelled");
    });
    EXPECT_TRUE(bar.IsTicking());
    EXPECT_EQ(bar.GetTickPeriodMs(), 3);
    EXPECT_TRUE(bar.GetCancelButton().isVisible());
    // With the bar 400 wide, the visible cancel button takes 100 and leaves 300 for the label.
    // Once the button is hidden the label gets the full 400.
    EXPECT_EQ(bar.GetLabel().getWidth(), 300);
    bar.GetCancelButton().triggerClick();
    // triggerClick only posts the click, so the message loop has to run before the stop request
    // reaches the task.
    ASSERT_TRUE(PresetLibrary::PumpUntil([&] { return controller.mTaskState.load() == kTaskFinished; }));
    // One tick is enough: the bar sees the finished state, has the end reported with the current
    // tab, 2, and the controller goes idle.
    clock.Tick(bar);
    EXPECT_EQ(observer.ended, 1);
    EXPECT_EQ(observer.lastTab, 2);
    EXPECT_EQ(controller.mTaskState.load(), kTaskIdle);
    EXPECT_EQ(bar.GetLabel().getText().toStdString(), "Validation cancelled");
    // CANCEL after the end leaves the finished state to be reported.
    controller.RunTask([] {});
    ASSERT_TRUE(WaitForState(controller, kTaskFinished));
    bar.GetCancelButton().triggerClick();
    PresetLibrary::PumpUntil([] { return true; });
    EXPECT_EQ(controller.mTaskState.load(), kTaskFinished);
    clock.Tick(bar);
    EXPECT_EQ(observer.ended, 2);
    // Idle ticks fade the flash and stop the timer.
    int ticks = 0;
    // The cap turns a timer that never stops into a failed check instead of an endless loop. At 3
    // ms a tick, about 100 ticks make a fade of some 300 ms on the driven clock.
    while (bar.IsTicking() && ticks < 1000)
    {
        clock.Tick(bar);
        ++ticks;
    }
    EXPECT_FALSE(bar.IsTicking());
    EXPECT_NEAR(ticks, 100, 1);
    EXPECT_FALSE(bar.GetCancelButton().isVisible());
    EXPECT_EQ(bar.GetLabel().getWidth(), 400);
    EXPECT_EQ(bar.GetFillColour(), juce::Colour(0xff000000));
}

TEST(SoundDesignStatusBar, StatusColoursProgressAndHelp)
{
    PresetLibrary library;
    SoundDesignerModeController controller(&library.Manager(), 66);
    BottomInfoBar bar(controller, &controller.mProgress, &controller.mTaskState);
    bar.setSize(400, 30);
    const std::vector<std::pair<int, juce::uint32>> colours = {
        {0, 0xffff0000}, {1, 0xff008000}, {2, 0xffff8c00}, {3, 0xff0000ff}, {4, 0xffdaa520}};
    for (const auto& [status, argb] : colours)
    {
        bar.SetStatus(status, "S" + std::to_string(status));
        EXPECT_EQ(bar.GetStatusColour(), juce::Colour(argb)) << status;
        EXPECT_EQ(bar.GetLabel().getText().toStdString(), "S" + std::to_string(status));
    }
    // Statuses run from 0 to 4. One outside that range changes neither text nor colour, so those
    // of status 4 stay.
    bar.SetStatus(5, "ignored");
    EXPECT_EQ(bar.GetLabel().getText().toStdString(), "S4");
    EXPECT_EQ(bar.GetStatusColour(), juce::Colour(0xffdaa520));
    // The width is the progress times 300, with the progress held between 0 and 1: 0.5 gives 150,
    // 1.7 gives 300 and -0.2 gives 0.
    const std::vector<std::pair<double, int>> widths = {{0.0, 0}, {0.5, 150}, {1.0, 300}, {1.7, 300}, {-0.2, 0}};
    for (const auto& [progress, width] : widths)
    {
        controller.mProgress = progress;
        EXPECT_EQ(bar.GetProgressWidth(), width) << progress;
    }
    bar.SetStatus(1, "Done");
    // Help covers the status without replacing it: HideHelp must bring back both the text "Done"
    // and its colour, so the bar has to remember them while the help is shown.
    bar.ShowHelp("[HELP] Fix it");
    EXPECT_TRUE(bar.IsHelpShown());
    EXPECT_EQ(bar.GetLabel().getText().toStdString(), "[HELP] Fix it");
    bar.HideHelp();
    EXPECT_EQ(bar.GetLabel().getText().toStdString(), "Done");
    EXPECT_EQ(bar.GetStatusColour(), juce::Colour(0xff008000));
    // A fresh message flashes in its own colour.
    EXPECT_EQ(bar.GetFillColour(), juce::Colour(0xff008000));
}

}  // namespace
