// The preset browser controller over its database file: what its
// construction opens, what its start makes and when its timer 0 first polls.
// Real preset files in temporary presets folders.
#include <ctime>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include "PresetTestSupport.h"
#include "jucekorvanelib/Preset/BasicPresetManager.h"
#include "jucekorvanelib/Preset/PresetBrowserController.h"
#include "jucekorvanelib/Preset/PresetData.h"
#include "jucekorvanelib/PresetBrowser/DatabaseBrowserController.h"
#include "jucekorvanelib/PresetBrowser/PresetBrowserModel.h"
#include "jucekorvanelib/PresetBrowser/PresetDatabaseIndex.h"
#include "jucekorvanelib/PresetBrowser/PresetDatabaseScanner.h"
#include "jucekorvanelib/UserPresets/PlaylistAccess.h"

namespace {

namespace fs = std::filesystem;
using namespace Korvane::JuceKorvaneLib;
using PresetTest::TempDir;

struct Playlists : IPlaylistAccess
{
    std::string GetPlaylistFileExtension() const override { return ".kplst"; }
    bool ImportPlaylist(const fs::path&) override { return false; }
};

class BrowserControllerTest : public ::testing::Test
{
protected:
    std::string DatabasePath() const { return (dir / "db.db3").string(); }
    // A user preset of this product; an empty designer stays empty in the file.
    fs::path Write(const std::string& name, const std::string& designer = "Designer")
    {
        PresetData data;
        data.mId.mName = name;
        data.mId.mPack = "Bank";
        data.mId.mInstrumentId = 66;
        data.mId.mInstrumentVersion = "1.0.0";
        data.mId.mSoundDesigner = designer;
        data.mId.mType = "Bass";
        data.mId.mSubtype = "Deep";
        data.mId.mProductIds = {66};
        data.mParameters["Cutoff"] = 0.25f;
        const fs::path path = GetPresetFilePath(data.mId, dir / "Quirvel V", false);
        EXPECT_TRUE(PresetData::WritePresetFile(path, data)) << path;
        return path;
    }
    // The database index and a counted playlist controller.
    PresetDatabaseMakers Makers()
    {
        PresetDatabaseMakers makers;
        makers.index = [](const std::string& path, const std::vector<std::string>& instruments) {
            return MakePresetDatabaseIndex(path, instruments);
        };
        makers.playlists = [this](PresetBrowserController&) {
            ++playlistsMade;
            return std::make_shared<Playlists>();
        };
        return makers;
    }
    static PresetDatabaseIndex& IndexOf(PresetBrowserController& controller)
    {
        auto* index = dynamic_cast<PresetDatabaseIndex*>(controller.GetPresetIndex());
        if (index == nullptr)
            throw std::runtime_error("no preset database index");
        return *index;
    }
    static int Period(const PresetBrowserController& controller)
    {
        return controller.getTimerInterval(PresetBrowserController::kDatabaseTimer);
    }

    juce::ScopedJuceInitialiser_GUI gui;
    TempDir dir;
    int playlistsMade = 0;
};

// The controller opens the database of its path for the instruments named,
// keeps the path without its extension as its preset location, and polls
// every five seconds; its start replaces the playlist controller with the
// one it makes and polls soon while a scan runs or is waited for.
TEST_F(BrowserControllerTest, ItsStartMakesThePlaylistsAndTimesTheFirstPollByThePopulation)
{
    struct Case
    {
        const char* name;
        bool asynchronous;
        bool anotherScans;  // "DBUpdate" taken by another instance seconds ago
        int firstPoll;
        size_t presetsAtOnce;
    };
    const Case cases[] = {
        {"a scan of its own in the background", true, false, PresetBrowserController::kScanTickMs, 0},
        {"a scan of its own before the start returns", false, false, PresetBrowserController::kTimerPeriodMs, 1},
        {"the scan of another instance", true, true, PresetBrowserController::kWaitTickMs, 0},
    };
    Write("Lead");
    for (const Case& c : cases) {
        fs::remove(dir / "db.db3");
        if (c.anotherScans) {
            PresetBrowserModel other(DatabasePath(), {"Quirvel V"});
            other.SetStatus("DBUpdate", "1", static_cast<uint64_t>(std::time(nullptr)) - 5);
        }
        playlistsMade = 0;
        BasicPresetManager manager;
        PresetBrowserController controller(DatabasePath(), &manager, {"Quirvel V"}, Makers());
        PresetDatabaseIndex& index = IndexOf(controller);
        EXPECT_TRUE(index.GetModel().IsOpen()) << c.name;
        EXPECT_EQ(index.GetModel().GetDatabasePath(), DatabasePath()) << c.name;
        EXPECT_EQ(index.GetModel().GetProductKeys(), std::vector<std::string>{"66"}) << c.name;
        EXPECT_EQ(controller.GetDatabasePath(), DatabasePath()) << c.name;
        EXPECT_EQ(controller.GetPresetLocation(), dir / "db") << c.name;
        EXPECT_EQ(Period(controller), PresetBrowserController::kTimerPeriodMs) << c.name;

        auto earlier = std::make_shared<Playlists>();
        controller.SetPlaylistController(earlier);
        controller.Initialize(c.asynchronous);
        EXPECT_EQ(playlistsMade, 1) << c.name;
        EXPECT_NE(controller.GetPlaylistController(), nullptr) << c.name;
        EXPECT_NE(controller.GetPlaylistController(), earlier.get()) << c.name;
        EXPECT_EQ(Period(controller), c.firstPoll) << c.name;
        EXPECT_EQ(controller.GetDatabaseSize(), c.presetsAtOnce) << c.name;
        index.GetScanner().WaitForScan();
    }

    // Without a database path there is no index to open.
    PresetBrowserController memory("", nullptr, {}, Makers());
    EXPECT_EQ(memory.GetPresetIndex(), nullptr);
}

}  // namespace
