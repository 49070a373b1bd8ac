// Costs of preset files: the identity scan of 1,000 preset files (the
// browser's folder scan) and the full read of one instrument preset with its
// clean-up. Targets: a scan under 0.5 s, a full read under 5 ms.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "jucekorvanelib/Preset/PresetData.h"

namespace {

using namespace Korvane::JuceKorvaneLib;
namespace fs = std::filesystem;

constexpr int kPresetCount = 1000;
constexpr int kParameterCount = 2700;

// Presets differ by name alone, so every file costs about the same to read. The values repeat
// every 97 parameters and stay below 1.
PresetData MakePreset(int index)
{
    PresetData p;
    p.mId.mName = "Preset " + std::to_string(index);
    p.mId.mPack = "Bank";
    p.mId.mInstrumentId = 66;
    p.mId.mInstrumentVersion = "1.0.0";
    p.mId.mVariationIndex = 0;
    p.mId.mLegacyType = "Lead";
    p.mId.mTags = {"Dark", "Warm", "Analog"};
    p.mId.mComment = "A preset used to measure the cost of reading preset files.";
    for (int i = 0; i < kParameterCount; ++i)
        p.mParameters["Parameter_" + std::to_string(i)] = static_cast<float>(i % 97) / 97.f;
    // The running number keeps the 40 keys distinct while the macro number cycles through 1 to 4:
    // i = 5 gives "Macro2_Mapped6".
    for (int i = 0; i < 40; ++i)
        p.mDataParameters["Macro" + std::to_string(i % 4 + 1) + "_Mapped" + std::to_string(i + 1)] =
            std::string("\x01\x00\x00\x00", 4);
    // The explicit length of 4 above matters: the data holds zero bytes, and a string built from
    // the literal alone would end after its first byte.
    return p;
}

// Owns the preset files on disk: they are written on construction and deleted with the object. The
// process id in the folder name keeps two runs apart, and a leftover folder of that name is
// emptied first.
class PresetFolder
{
public:
    PresetFolder()
    {
        mRoot = fs::temp_directory_path() / ("qv_presets_bench_" + std::to_string(::getpid()));
        fs::remove_all(mRoot);
        for (int i = 0; i < kPresetCount; ++i)
        {
            PresetData p = MakePreset(i);
            const fs::path path = GetPresetFilePath(p.mId, mRoot, false);
            // Throwing here prevents a benchmark from running over a partial set of files.
            if (!PresetData::WritePresetFile(path, p))
                throw std::runtime_error("could not write the bench presets");
            mFiles.push_back(path);
        }
    }
    ~PresetFolder() { fs::remove_all(mRoot); }
    const std::vector<fs::path>& Files() const { return mFiles; }

private:
    fs::path mRoot;
    std::vector<fs::path> mFiles;
};

// The folder is made on the first call and shared by both benchmarks, so the 1,000 files are
// written once. Both call this before their timed loop, which keeps the writing out of the
// figures; the files go at program exit.
PresetFolder& Folder()
{
    static PresetFolder folder;
    return folder;
}

void BM_IdentityScanOf1000Presets(benchmark::State& state)
{
    const auto& files = Folder().Files();
    for (auto _ : state)
    {
        size_t read = 0;
        for (const fs::path& path : files)
        {
            PresetDataId id;
            // Counts successes, so that one unreadable file makes the total differ from the number
            // of files and reports an error in place of a time that skipped work.
            read += PresetData::ReadPresetId(path, id, kReadCheckFileSystem | kReadNormalize) ? 1 : 0;
        }
        if (read != files.size())
            state.SkipWithError("a preset could not be read");
        benchmark::DoNotOptimize(read);
    }
    state.counters["files"] = static_cast<double>(files.size());
}
BENCHMARK(BM_IdentityScanOf1000Presets)->Unit(benchmark::kMillisecond);

void BM_FullReadWithCleanUp(benchmark::State& state)
{
    const fs::path& path = Folder().Files().front();
    for (auto _ : state)
    {
        // A fresh object for each pass, so nothing read earlier is reused; building and destroying
        // it is part of the measured cost.
        PresetData data;
        if (!PresetData::ReadPresetFile(path, data, kReadCheckFileSystem | kReadNormalize))
            state.SkipWithError("the preset could not be read");
        benchmark::DoNotOptimize(data);
    }
    state.counters["parameters"] = kParameterCount;
}
BENCHMARK(BM_FullReadWithCleanUp)->Unit(benchmark::kMillisecond);

} // namespace
