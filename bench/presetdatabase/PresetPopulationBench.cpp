// Population of the preset database from 5,000 preset files written by the
// preset writer (five packs, user and factory, with types, subtypes and
// characteristics): the first population into a new database file, and a
// rescan of the same folder with nothing changed.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include <unistd.h>

#include "jucekorvanelib/Preset/PresetData.h"
#include "jucekorvanelib/PresetBrowser/PresetBrowserModel.h"
#include "jucekorvanelib/PresetBrowser/PresetDatabaseScanner.h"

using namespace Korvane::JuceKorvaneLib;
namespace fs = std::filesystem;

namespace {

constexpr int kPresetCount = 5000;

// The files are written once per process, on the first call, because the static local runs its
// initialiser only then. Both benchmarks call this before their timing loops, so writing the files
// is not measured.
const fs::path& PresetsFolder()
{
    static const fs::path folder = [] {
        const fs::path root = fs::temp_directory_path() / ("qv-bench-presets-" + std::to_string(::getpid()));
        fs::remove_all(root);
        for (int i = 0; i < kPresetCount; ++i) {
            PresetData data;
            data.mId.mName = "Preset " + std::to_string(i);
            // The remainders spread the labels independently of the name: i = 13 gives Pack 3, a
            // user preset, Designer 6, Type 4 and Subtype 1. As 5 is odd, each pack holds 500
            // factory and 500 user presets.
            data.mId.mPack = "Pack " + std::to_string(i % 5);
            data.mId.mIsFactory = i % 2 == 0;
            data.mId.mInstrumentId = 66;
            data.mId.mInstrumentVersion = "1.0.0";
            data.mId.mVariationIndex = 0;
            data.mId.mSoundDesigner = "Designer " + std::to_string(i % 7);
            data.mId.mType = "Type " + std::to_string(i % 9);
            data.mId.mSubtype = "Subtype " + std::to_string(i % 4);
            data.mId.mProductIds = {66};
            data.mId.mCharacteristics = {{"Timbre", {"Warm", "Bright"}}, {"Mood", {"Calm"}}};
            data.mParameters["Cutoff"] = 0.5f;
            // The path is derived from mId, so the identity has to be complete by this point.
            PresetData::WritePresetFile(GetPresetFilePath(data.mId, root / "Quirvel V", data.mId.mIsFactory), data);
        }
        return root;
    }();
    return folder;
}

void FirstPopulation(benchmark::State& state)
{
    const fs::path folder = PresetsFolder();
    for (auto _ : state) {
        state.PauseTiming();
        // SQLite may keep -wal and -shm files beside the database; all three go, so that no
        // earlier state survives. Removing an absent file is no error.
        for (const char* suffix : {"", "-wal", "-shm"})
            fs::remove(folder / (std::string("db.db3") + suffix));
        state.ResumeTiming();
        // Opening the database is timed too, as is closing it when model leaves scope at the end
        // of the iteration, before the next removal.
        PresetBrowserModel model((folder / "db.db3").string(), {"Quirvel V"});
        PresetDatabaseScanner scanner(model);
        scanner.PopulateDatabase();
    }
}
BENCHMARK(FirstPopulation)->Unit(benchmark::kMillisecond)->Iterations(3);

void RescanWithNothingChanged(benchmark::State& state)
{
    const fs::path folder = PresetsFolder();
    for (const char* suffix : {"", "-wal", "-shm"})
        fs::remove(folder / (std::string("db.db3") + suffix));
    PresetBrowserModel model((folder / "db.db3").string(), {"Quirvel V"});
    PresetDatabaseScanner scanner(model);
    // This untimed pass fills the database, so the loop below meets only presets it has already
    // scanned.
    scanner.PopulateDatabase();
    for (auto _ : state)
        scanner.PopulateDatabase();
}
BENCHMARK(RescanWithNothingChanged)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
