// Playlists over a real library in a temporary folder: the import of an
// exchange file of 200 presets in 10 songs (unpacking, checks, the move into
// the playlists folder and the registration of every copy), and the step of
// LoadNextPreset up to the browser controller's load request, and the
// rebuild of the playlist editor's rows for a playlist of 500 rows.
#include <benchmark/benchmark.h>

#include <juce_events/juce_events.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <unistd.h>

#include "jucekorvanelib/Json/RecordFileHost.h"
#include "jucekorvanelib/Preset/PresetData.h"
#include "jucekorvanelib/PresetBrowser/IPresetBrowserController.h"
#include "jucekorvanelib/PresetBrowser/PresetBrowserModel.h"
#include "jucekorvanelib/UserPresets/PlaylistController.h"
#include "jucekorvanelib/widgets/userpresets/PlaylistComponent.h"

using namespace Korvane::JuceKorvaneLib;
namespace fs = std::filesystem;

namespace {

// Answers every load at once; counts them.
class Browser : public IPresetBrowserController
{
public:
    // Counts calls of LoadPresetFromPath only; LoadPreset refuses and leaves it alone.
    int loads = 0;
    std::vector<PresetDataId> GetResultList() const override { return {}; }
    int32_t GetCurrentIndex() const override { return -1; }
    PresetDataId GetCurrentPresetId() const override { return {}; }
    // The same instrument as the id 66 that Library::Fill gives its presets.
    std::vector<std::string> GetInstrumentKeys() const override { return {"66"}; }
    IPlaylistAccess* GetPlaylistController() override { return nullptr; }
    bool LoadPreset(int32_t) override { return false; }
    // The comma operator raises the count and then yields true, so each request succeeds without a
    // preset being read.
    bool LoadPresetFromPath(int32_t, int32_t, const std::string&, int32_t) override { return ++loads, true; }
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
};

// A playlist controller with its database and files under one temporary folder. The folder's name
// depends on the process id alone, so two of these alive at once in a process would share it, and
// the second would empty it under the first. Members are initialised in the order of their
// declaration: root must come first, because the model's path is built from it, and browser, model
// and files must precede the controller that uses them.
struct Library
{
    Library()
        : root(fs::temp_directory_path() / ("qv-bench-playlists-" + std::to_string(::getpid()))),
          model((Prepare(root) / "db.db3").string(), {"Quirvel V"}), files(model), controller(model, nullptr, &browser)
    {
        // Posted calls run inside the post itself, so none of them waits for a message loop that
        // this benchmark may not have.
        controller.SetPoster([](std::function<void()> call) { call(); });
    }
    ~Library() { fs::remove_all(root); }
    // Returns its argument so that the folder can be emptied and created within the initialiser of
    // the model, before the database path is handed over. Removing first clears what an earlier
    // process with the same id may have left.
    static const fs::path& Prepare(const fs::path& root)
    {
        fs::remove_all(root);
        fs::create_directories(root);
        return root;
    }
    // A playlist of `songs` songs of `perSong` presets each.
    void Fill(const std::string& name, int songs, int perSong)
    {
        std::string used = name;
        std::string error;
        controller.CreatePlaylist(used, error, false, {});
        PlaylistFile file(name, "Quirvel V", files, true, false);
        for (int s = 0; s < songs; ++s)
        {
            // The reference is used only until the next AddSong and fetched anew for each song, so
            // it does not matter whether adding a song moves the earlier ones.
            JsonData::Song& song = file.AddSong("Song " + std::to_string(s), -1);
            for (int p = 0; p < perSong; ++p)
            {
                PresetData data;
                // Both indices go into the name because the presets of all songs share the folder
                // Bank. With the preset index alone, the second song would overwrite the files of
                // the first; with both, 10 songs of 20 give 200 files, from "Preset 0-0" to
                // "Preset 9-19".
                data.mId.mName = "Preset " + std::to_string(s) + "-" + std::to_string(p);
                data.mId.mPack = "Bank";
                data.mId.mInstrumentId = 66;
                data.mId.mType = "Keys";
                data.mId.mSubtype = "Piano";
                data.mParameters["Cutoff"] = 0.5f;
                const fs::path path = root / "Quirvel V" / "User" / "Bank" / data.mId.mName;
                // The preset is written to disk, registered in the model and then added to the
                // song, all under the same path.
                PresetData::WritePresetFile(path, data);
                model.WritePreset(data.mId, path.generic_string(), 1000);
                file.AddPresetToSong(path.generic_string(), song, -1);
            }
        }
        // Saved once, after all songs are filled, so the setup does not rewrite the playlist for
        // every preset.
        file.Save(true);
    }
    fs::path root;
    Browser browser;
    PresetBrowserModel model;
    ModelRecordFileHost files;
    PlaylistController controller;
};

void ImportExchangeFile(benchmark::State& state)
{
    Library library;
    library.Fill("Set", 10, 20);
    const fs::path file = library.root / "Set.kplst";
    library.controller.Export("Set", file.string(), "Set");
    for (auto _ : state)
    {
        // Only the import is timed. The export above runs once, and each round reads the same
        // exchange file.
        if (!library.controller.Import(file))
        {
            state.SkipWithError("the import failed");
            break;
        }
        state.PauseTiming();
        // Rereads the playlists and deletes all but the source "Set", whatever name the import
        // chose. Otherwise each round would work on a library larger than the one before.
        library.controller.ReadPlaylists();
        for (const PlaylistEntry& entry : library.controller.GetPlaylists())
            if (entry.name != "Set")
                library.controller.DeletePlaylist(entry.name);
        state.ResumeTiming();
    }
    // Written by hand from the 10 songs of 20 presets above; it has to change along with the
    // arguments of Fill.
    state.counters["presets"] = 200;
}
BENCHMARK(ImportExchangeFile)->Unit(benchmark::kMillisecond)->Iterations(5);

void LoadNextPreset(benchmark::State& state)
{
    Library library;
    library.Fill("Live", 10, 20);
    library.controller.SetCurrentPlaylist("Live");
    for (auto _ : state)
    {
        // The library picks the number of rounds, which can far exceed the 200 presets. When the
        // step returns false, LoadItem is called with the timer stopped, so its cost stays out of
        // the figure; the step that returned false is still timed.
        if (!library.controller.LoadNextPreset())
        {
            state.PauseTiming();
            library.controller.LoadItem(-1, false);
            state.ResumeTiming();
        }
    }
    // A plain total and not a rate. When the function is run again with more rounds, a new Library
    // starts the count from zero.
    state.counters["loads"] = library.browser.loads;
}
BENCHMARK(LoadNextPreset)->Unit(benchmark::kMicrosecond);

// The playlist editor's rebuild (rows made, styled, laid out) for 20 songs
// of 24 presets: 500 rows.
void RebuildPlaylistEditor(benchmark::State& state)
{
    // Declared first so that it is destroyed last: JUCE has to be up for as long as the editor
    // exists.
    juce::ScopedJuceInitialiser_GUI toolkit;
    Library library;
    library.Fill("Big", 20, 24);
    library.controller.SetCurrentPlaylist("Big");
    PlaylistComponent editor("Editor", &library.controller);
    editor.setBounds(0, 0, 600, 10);
    // One row for each song and one for each preset: 20 + 20 * 24 = 500.
    if (library.controller.GetItems().size() != 500)
        state.SkipWithError("the playlist has not 500 rows");
    for (auto _ : state)
        editor.RebuildItems();
    // Taken from the editor itself, so it shows the rows really built, where the check above
    // counts the controller's items.
    state.counters["rows"] = static_cast<double>(editor.GetRowCount());
}
BENCHMARK(RebuildPlaylistEditor)->Unit(benchmark::kMillisecond);

}  // namespace
