/*
 * Gives the playlist tests a real PlaylistController together with doubles for the browser, the
 * preset manager and the controller keyboard. The controller calls the doubles, which note the
 * calls of interest in public fields and answer from other public fields that a test sets
 * beforehand. The records are not cleared between steps, so a test compares with an earlier count
 * or expects the sum. ControllerTest ties the parts together over the library of its base fixture
 * and builds playlists through the controller's own calls.
 */
#pragma once
// A playlist controller over a real library in a temporary folder, with a
// browser controller double that records the preset loads it is asked for.
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "LibraryFixture.h"
#include "PresetTestSupport.h"
#include "jucekorvanelib/Preset/BasicPresetManager.h"
#include "jucekorvanelib/PresetBrowser/IOutputHWManager.h"
#include "jucekorvanelib/PresetBrowser/IPresetBrowserController.h"
#include "jucekorvanelib/UserPresets/PlaylistController.h"

namespace PlaylistTest {

using namespace JsonTest;

// Records preset loads, folder scans and rebuilds of the playlist entries. The other calls do
// nothing and give an empty, false or null answer, so code that depends on a real search result
// needs more than this double.
class RecordingBrowser : public IPresetBrowserController
{
public:
    // One text per load, in the form "kind slot path flags".
    std::vector<std::string> loads;
    // What LoadPresetFromPath reports back; set it to false to play a failed load.
    bool answer = true;
    // Runs inside the load, after it is recorded and before it returns, so a test can act while
    // the controller is still waiting for the answer. May be left unset.
    std::function<void()> duringLoad;

    // The browser's playlist entries rebuilt after a refresh of the list.
    int32_t playlistRebuilds = 0;
    void RebuildPlaylistEntries() override { ++playlistRebuilds; }

    std::vector<PresetDataId> GetResultList() const override { return {}; }
    int32_t GetCurrentIndex() const override { return -1; }
    PresetDataId GetCurrentPresetId() const override { return {}; }
    // The key is the same number, as text, that the killed-import test passes to GetPlaylistKey.
    std::vector<std::string> GetInstrumentKeys() const override { return {"66"}; }
    IPlaylistAccess* GetPlaylistController() override { return nullptr; }
    bool LoadPreset(int32_t) override { return false; }
    // A call with (1, 0, "/x/a.qvp", 2) is recorded as "1 0 /x/a.qvp 2".
    bool LoadPresetFromPath(int32_t kind, int32_t slot, const std::string& path, int32_t flags) override
    {
        loads.push_back(std::to_string(kind) + " " + std::to_string(slot) + " " + path + " " + std::to_string(flags));
        if (duringLoad)
            duringLoad();
        return answer;
    }
    bool PresetExists(const std::string&) override { return false; }
    bool BankExists(const std::string&) override { return false; }
    std::vector<PresetCandidate> FindPresetsByName(const std::string&, const std::string&, int32_t) override { return {}; }
    std::vector<std::string> CompletePresetNames(const std::string&, const std::string&, int32_t) override { return {}; }
    std::vector<std::string> CompleteBankNames(const std::string&, const std::string&, int32_t) override { return {}; }
    std::vector<std::string> CompleteInstrumentNames(const std::string&, const std::string&,
                                                     const std::string&) override
    {
        return {};
    }
    std::vector<PresetDataId> GetPresetsByTypesAndPacks(int32_t, const std::string&, int32_t, const std::string&,
                                                        int32_t, const std::string&, const std::vector<std::string>&,
                                                        bool) const override
    {
        return {};
    }
    bool DeleteUserBank(const std::string&) override { return false; }
    void TriggerToolbarSave(int32_t) override {}
    // The folders it was asked to scan; a scan throws this text when set.
    std::vector<std::string> scans;
    // Stays in force until it is emptied again, so later scans fail too.
    std::string scanFailure;
    // The folder is noted before the throw, so failed scans count as well. An import succeeds with
    // the false returned here; it is the exception that makes it fail. The paths and stamps are
    // left untouched.
    bool ProcessPresetsFiles(const std::filesystem::path& folder, PathsAndStamps&, const std::string&, bool) override
    {
        scans.push_back(folder.generic_string());
        if (!scanFailure.empty())
            throw std::runtime_error(scanFailure);
        return false;
    }
};

// The preset manager as the playlists report to it: usage events, playlist
// positions, whether it keeps the current item over a load, and its
// controller keyboard.
class RecordingManager : public BasicPresetManager
{
public:
    // One text per event, in the form "category action value".
    std::vector<std::string> events;
    std::vector<double> positions;
    using BasicPresetManager::AddUsageEvent;
    // The using line above keeps the base class's other overloads visible, which this override
    // would otherwise hide. The value has to be a JSON string, as get throws on any other type;
    // the number is not recorded.
    void AddUsageEvent(const std::string& category, const std::string& action, const nlohmann::json& value,
                       int32_t) override
    {
        events.push_back(category + " " + action + " " + value.get<std::string>());
    }
    void SetPlaylistPosition(double position) override { positions.push_back(position); }
    // The answer to KeepsPlaylistItemOnLoad, true unless a test changes it.
    bool keepsItem = true;
    bool KeepsPlaylistItemOnLoad() override { return keepsItem; }
    IOutputHWManager* GetOutputHWManager() override { return keyboard; }
    // Null until a test sets it, so by default there is no keyboard. It is not owned: the keyboard
    // has to outlive its use by the controller.
    IOutputHWManager* keyboard = nullptr;
};

// A controller keyboard of a model given by the two model tests.
class ModelKeyboard : public IOutputHWManager, public IKeyboardModelTests
{
public:
    // Two separate switches, both off at first, so a keyboard that is neither model can be played
    // too. The other overrides draw nothing and answer false or empty.
    bool modelA = false, modelB = false;
    bool IsModelA() const override { return modelA; }
    bool IsModelB() const override { return modelB; }
    void ShowPreset(const PresetData&, bool, bool) override {}
    void RefreshPresetDisplay(bool) override {}
    void ShowBrowseEntry(const BrowseDisplay&) override {}
    void ShowSplitPoint(int32_t, bool) override {}
    bool ShowLiked(bool, const std::string&) override { return false; }
    void RefreshPartRanges() override {}
    void ShowPartOctave(int32_t) override {}
    void ShowPartMidiChannel(int32_t) override {}
    void ShowRemovePart2() override {}
    void ValidatePreset(bool) override {}
    void BrowseFilter(int32_t, float, bool) override {}
    void ValidateFilter(bool) override {}
    void OnPartSelectionChanged() override {}
    void SelectPart(int32_t, bool) override {}
    void SetBrowsingMode(bool) override {}
    std::string GetLikedMarker() const override { return {}; }
    bool ShowAddOrReplacePart(int32_t) override { return false; }
    void OnPartSelectedFromHardware() override {}
    void ResetBrowsing() override {}
    void SetBrowserPartFlag(int32_t) override {}
    bool IsTSE3Controller() const override { return false; }
    bool IsPocklet3Controller() const override { return false; }
    bool IsTS3Controller() const override { return false; }
    bool ControllerSkipsBrowsedPreset() const override { return false; }
    void RefreshBrowsingDisplay(bool) override {}
    void RepaintBrowser() override {}
};

// Wires the controller to the model of the base fixture and to the two recording doubles. The base
// is built first, so Library() and host are ready when the members are.
class ControllerTest : public LibraryTest
{
protected:
    ControllerTest()
        : presetsRoot(Library()), controller(std::make_unique<PlaylistController>(host.GetModel(), &manager, &browser))
    {
        // The menu notifications run at once.
        controller->SetPoster([](std::function<void()> call) { call(); });
    }

    // Just the path: the folder may not exist yet, and a test that lists the library around a
    // refused import creates it first.
    fs::path PlaylistsFolder() const { return fs::path(Library()) / "Quirvel V" / "Playlists"; }

    // A playlist with songs of the given items ("A:a1,a2;B:" ...) built
    // through the controller, made current.
    void MakePlaylist(const std::string& name, const std::vector<std::pair<std::string, std::vector<std::string>>>& songs)
    {
        // A failed ASSERT leaves this helper but not the test that called it, so the test goes on
        // with a playlist that is missing or incomplete.
        std::string error;
        // A copy is handed over, so the calls below go on using the name as the caller gave it.
        // The song names are treated the same way.
        std::string used = name;
        ASSERT_TRUE(controller->CreatePlaylist(used, error, false, {})) << error;
        controller->SetCurrentPlaylist(name);
        for (const auto& [song, presets] : songs)
        {
            std::string songName = song;
            ASSERT_TRUE(controller->AddSong(name, songName, error, false)) << error;
            // Items are given without extension: "a" becomes a preset file a.qvp in the library,
            // and Rows takes the extension off again.
            std::vector<std::pair<std::string, int32_t>> entries;
            for (const std::string& preset : presets)
                entries.push_back({AddPreset(preset + ".qvp"), -1});
            // A song with no presets is simply left empty, as {"Empty", {}} in the export test
            // needs.
            if (!entries.empty())
                controller->AddPresetFilesToSong(entries, name, song);
        }
        controller->SetCurrentPlaylist(name);
    }

    // The rows as text: "[A]" for a song row, the preset name (no extension) else.
    std::vector<std::string> Rows() const
    {
        std::vector<std::string> out;
        // stem() drops the last extension, so a.qvp shows as "a" while a legacy preset named Pad
        // stays "Pad". Songs and presets keep the order of GetItems, for example "[S]", "a", "b",
        // "[Empty]".
        for (const PlaylistItem& item : controller->GetItems())
            out.push_back(item.isSong ? "[" + item.song.name + "]" : fs::path(item.preset.name).stem().string());
        return out;
    }

    // The legacy importer copies presets below the process's presets root.
    PresetTest::ScopedPresetsRoot presetsRoot;
    RecordingBrowser browser;
    RecordingManager manager;
    // Declared last, so it is built after the browser and manager whose addresses it takes and
    // destroyed before them.
    std::unique_ptr<PlaylistController> controller;
};

}  // namespace PlaylistTest
