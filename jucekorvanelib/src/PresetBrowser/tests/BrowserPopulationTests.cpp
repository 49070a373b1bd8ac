// The browser controller follows the population of the preset database: the
// end of its own background scan, and the end of another process's scan that
// it waited for, refresh the filter lists and the result list on the message
// thread. Preset files are written by the preset writer in a temporary
// presets folder; the other process is a forked child on the same file.
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "BrowserTestSupport.h"
#include "jucekorvanelib/Preset/BasicPresetManager.h"
#include "jucekorvanelib/Preset/PresetBrowserController.h"
#include "jucekorvanelib/PresetBrowser/PresetDatabaseIndex.h"
#include "jucekorvanelib/PresetBrowser/PresetDatabaseScanner.h"
#include "testsupport/WaitFor.h"

namespace {

namespace fs = std::filesystem;
using namespace Korvane::JuceKorvaneLib;
using BrowserTest::RecordingBrowser;
using PresetTest::TempDir;

// Records the result rows and whether any came off the message thread.
struct ThreadCheckingBrowser : RecordingBrowser
{
    void ShowResults(const std::vector<PresetListEntry>& entries) override
    {
        if (!juce::MessageManager::existsAndIsCurrentThread())
            offMessageThread = true;
        RecordingBrowser::ShowResults(entries);
    }
    bool offMessageThread = false;
};

// Counts the database-updated notifications and handles them as the base
// manager does.
struct PopulationNotifiedManager : BasicPresetManager
{
    void NotifyDatabaseUpdated() override
    {
        ++notified;
        BasicPresetManager::NotifyDatabaseUpdated();
    }
    int notified = 0;
};

class BrowserPopulationTest : public ::testing::Test
{
protected:
    // Preset files only: the database holds no row of them yet.
    void WritePresets(const std::vector<std::pair<std::string, std::string>>& namesAndTypes)
    {
        for (const auto& [name, type] : namesAndTypes) {
            PresetData data;
            data.mId.mName = name;
            data.mId.mPack = "Bank";
            data.mId.mInstrumentId = 66;
            data.mId.mInstrumentVersion = "1.0.0";
            data.mId.mSoundDesigner = "Designer";
            data.mId.mType = type;
            data.mId.mSubtype = "Deep";
            data.mId.mProductIds = {66};
            data.mParameters["Cutoff"] = 0.5f;
            ASSERT_TRUE(PresetData::WritePresetFile(GetPresetFilePath(data.mId, dir / "Quirvel V", false), data));
        }
    }
    fs::path DatabaseFile() const { return dir / "db.db3"; }

    TempDir dir;
};

TEST_F(BrowserPopulationTest, TheEndOfTheOwnBackgroundScanRefreshesTheListsOnTheMessageThread)
{
    std::vector<std::pair<std::string, std::string>> presets;
    for (int i = 0; i < 40; ++i)
        presets.emplace_back("Preset " + std::to_string(i), i % 2 == 0 ? "Bass" : "Pad");
    WritePresets(presets);

    juce::ScopedJuceInitialiser_GUI gui;
    // The controller's own ticks never fall due: only the end of the scan
    // can refresh the lists.
    DeclarativeUI::ActionClock::SetSource([] { return int64_t{0}; });
    {
        PresetDatabaseIndex index(DatabaseFile(), {"Quirvel V"});
        ThreadCheckingBrowser browser;
        DatabaseBrowserController& controller = index.GetBrowser();
        controller.SetBrowserView(&browser);
        index.Initialize(true);
        EXPECT_TRUE(Korvane::TestSupport::WaitFor(
            [&] {
                juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
                return browser.rows.size() == presets.size() && !controller.IsPopulating();
            },
            std::chrono::milliseconds(60000)))
            << browser.rows.size();
        EXPECT_FALSE(index.GetScanner().IsScanning());
        EXPECT_FALSE(browser.offMessageThread);
        EXPECT_EQ(controller.GetTypesController().GetItems(), (std::vector<std::string>{"Bass", "Pad"}));
        EXPECT_EQ(controller.GetResultList().size(), presets.size());
        controller.SetBrowserView(nullptr);
    }
    DeclarativeUI::ActionClock::Reset();
}

// The end of the instance's own background scan reaches the preset manager
// that owns the browser; its notification reads the lists again, unless a
// population is still under way.
TEST_F(BrowserPopulationTest, TheEndOfTheScanIsToldToThePresetManagerWhoseNotificationReadsTheLists)
{
    juce::ScopedJuceInitialiser_GUI gui;
    DeclarativeUI::ActionClock::SetSource([] { return int64_t{0}; });
    {
        uint64_t now = 1800000000;
        PopulationNotifiedManager manager;
        auto owner = std::make_unique<PresetBrowserController>("", &manager);
        auto made = std::make_unique<PresetDatabaseIndex>(DatabaseFile(), std::vector<std::string>{"Quirvel V"},
                                                          [&now] { return now; });
        PresetDatabaseIndex& index = *made;
        DatabaseBrowserController& controller = index.GetBrowser();
        index.AttachPresetManager(&manager);
        owner->SetPresetIndex(std::move(made));
        // The manager starts the browser (synchronously here, over no preset).
        manager.SetPresetBrowserController(std::move(owner));
        EXPECT_EQ(manager.notified, 0);
        WritePresets({{"Lead One", "Lead"}, {"Pad One", "Pad"}});
        now += 60;
        index.Initialize(true);
        EXPECT_TRUE(Korvane::TestSupport::WaitFor(
            [&] {
                juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
                return manager.notified == 1 && !controller.IsPopulating();
            },
            std::chrono::milliseconds(60000)))
            << manager.notified;
        EXPECT_EQ(controller.GetTypesController().GetItems(), (std::vector<std::string>{"Lead", "Pad"}));
        EXPECT_EQ(controller.GetResultList().size(), 2u);

        const int32_t rebuilds = controller.GetItemListRebuildCount();
        controller.SetPopulating(true);
        manager.NotifyDatabaseUpdated();
        EXPECT_EQ(controller.GetItemListRebuildCount(), rebuilds);
        controller.SetPopulating(false);
        manager.NotifyDatabaseUpdated();
        EXPECT_EQ(controller.GetItemListRebuildCount(), rebuilds + 1);
    }
    DeclarativeUI::ActionClock::Reset();
}

// A scan that ended before its posted tick ran is taken up when the browser
// is first shown; later openings and the late tick take it up no more.
// Closing the browser forgets it and its lists.
TEST_F(BrowserPopulationTest, TheBrowsersFirstShowingTakesUpAScanThatEndedUnseen)
{
    WritePresets({{"Lead One", "Lead"}, {"Pad One", "Pad"}});
    juce::ScopedJuceInitialiser_GUI gui;
    DeclarativeUI::ActionClock::SetSource([] { return int64_t{0}; });
    {
        PresetDatabaseIndex index(DatabaseFile(), {"Quirvel V"});
        DatabaseBrowserController& controller = index.GetBrowser();
        int finished = 0;
        controller.SetPopulationFinishedCallback([&finished] { ++finished; });
        RecordingBrowser browser;
        controller.SetBrowserView(&browser);
        index.Initialize(true);
        // The scan ends; the message loop never turns, so its tick waits.
        index.GetScanner().WaitForScan();
        ASSERT_TRUE(controller.IsPopulating());
        controller.SetBrowserShown(true);
        EXPECT_EQ(finished, 1);
        EXPECT_FALSE(controller.IsPopulating());
        EXPECT_EQ(controller.GetTypesController().GetItems(), (std::vector<std::string>{"Lead", "Pad"}));

        controller.SetBrowserShown(false);
        EXPECT_EQ(controller.GetBrowserView(), nullptr);
        EXPECT_TRUE(controller.GetTypesController().GetComponents().empty());
        const int32_t rebuilds = controller.GetItemListRebuildCount();
        controller.SetBrowserShown(true);
        EXPECT_EQ(controller.GetItemListRebuildCount(), rebuilds);
        // The scan's tick was posted first: once a later call has run, so has it.
        bool drained = false;
        juce::MessageManager::callAsync([&drained] { drained = true; });
        EXPECT_TRUE(Korvane::TestSupport::WaitFor([&] {
            juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
            return drained;
        }));
        EXPECT_EQ(finished, 1);
        controller.SetBrowserShown(false);
    }
    DeclarativeUI::ActionClock::Reset();
}

TEST_F(BrowserPopulationTest, AnInstanceWaitsForAnotherProcessesScanAndRefreshesWhenItEnds)
{
    constexpr uint64_t kNow = 1800000000;
    WritePresets({{"Lead One", "Lead"}, {"Pad One", "Pad"}, {"Rock 'n' Roll", "Bass"}});
    {
        // Creates the file, so that both processes open an existing one.
        PresetBrowserModel model(DatabaseFile().string(), {"Quirvel V"});
    }
    int started[2];
    int go[2];
    ASSERT_EQ(::pipe(started), 0);
    ASSERT_EQ(::pipe(go), 0);
    // The other process: it took "DBUpdate" five seconds ago and scans once
    // it is told to.
    const pid_t child = ::fork();
    if (child == 0) {
        int code = 90;
        try {
            PresetBrowserModel model(DatabaseFile().string(), {"Quirvel V"});
            std::string value = "1";
            uint64_t stamp = 0;
            code = model.ExchangeUpdateStatus(value, stamp, kNow - 5) == Database::kOk ? 0 : 91;
            char byte = 's';
            if (::write(started[1], &byte, 1) != 1 || ::read(go[0], &byte, 1) != 1)
                code = 92;
            PresetDatabaseScanner scanner(model);
            scanner.PopulateDatabase();
        } catch (...) {
            code = 93;
        }
        ::_exit(code);
    }
    char byte = 0;
    ASSERT_EQ(::read(started[0], &byte, 1), 1);

    juce::ScopedJuceInitialiser_GUI gui;
    {
        // The browser controller over its index, started as the preset
        // manager starts it; its timer 0 is polled here rather than waited for.
        PresetBrowserController owner("", nullptr);
        auto made = std::make_unique<PresetDatabaseIndex>(DatabaseFile(), std::vector<std::string>{"Quirvel V"},
                                                          [] { return kNow; });
        PresetDatabaseIndex& index = *made;
        owner.SetPresetIndex(std::move(made));
        ThreadCheckingBrowser browser;
        DatabaseBrowserController& controller = index.GetBrowser();
        controller.SetBrowserView(&browser);
        const auto tick = [&owner] { owner.timerCallback(PresetBrowserController::kDatabaseTimer); };
        const auto period = [&owner] { return owner.getTimerInterval(PresetBrowserController::kDatabaseTimer); };
        EXPECT_EQ(period(), PresetBrowserController::kTimerPeriodMs);
        owner.Initialize(true);
        // While the other process scans, this instance counts as scanning and
        // its polls leave the empty lists alone. Its first look comes after
        // half a second, every later one after the long period.
        EXPECT_TRUE(index.GetScanner().IsScanning());
        EXPECT_TRUE(index.GetScanner().IsWaitingForOtherInstance());
        EXPECT_EQ(period(), PresetBrowserController::kWaitTickMs);
        // Another timer of the controller is not the database's.
        owner.timerCallback(PresetBrowserController::kDatabaseTimer + 1);
        EXPECT_EQ(period(), PresetBrowserController::kWaitTickMs);
        tick();
        EXPECT_TRUE(index.GetScanner().IsScanning());
        EXPECT_TRUE(controller.IsPopulating());
        EXPECT_TRUE(controller.GetResultList().empty());
        EXPECT_EQ(period(), PresetBrowserController::kTimerPeriodMs);

        ASSERT_EQ(::write(go[1], "g", 1), 1);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);

        tick();
        EXPECT_FALSE(index.GetScanner().IsScanning());
        EXPECT_FALSE(index.GetScanner().IsWaitingForOtherInstance());
        EXPECT_FALSE(controller.IsPopulating());
        EXPECT_EQ(period(), PresetBrowserController::kTimerPeriodMs);
        EXPECT_EQ(controller.GetTypesController().GetItems(), (std::vector<std::string>{"Bass", "Lead", "Pad"}));
        EXPECT_EQ(BrowserTest::Fixture::Names(controller),
                  (std::vector<std::string>{"Lead One", "Pad One", "Rock 'n' Roll"}));
        EXPECT_FALSE(browser.offMessageThread);
        controller.SetBrowserView(nullptr);
    }
    for (int fd : {started[0], started[1], go[0], go[1]})
        ::close(fd);
}

}  // namespace
