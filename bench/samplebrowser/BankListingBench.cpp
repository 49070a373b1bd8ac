// A bank folder of 2,000 sample files (and a few files of other kinds):
// the time to list its accepted files, sorted, as a sample list's rebuild
// does, one level of the folder explorer over the same folder, and the
// sample list's whole rebuild (listing, one row component per file, layout).
// The rebuild needs the toolkit: run under xvfb-run.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "jucekorvanelib/SampleBrowser/SampleBankFiles.h"
#include "jucekorvanelib/SampleBrowser/SampleBrowserList.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace {

namespace fs = std::filesystem;
namespace files = Korvane::JuceKorvaneLib::SampleBankFiles;

constexpr int kSamples = 2000;

class Bank
{
public:
    Bank()
    {
        mFolder = fs::temp_directory_path() / ("qv-bench-bank-" + std::to_string(::getpid()));
        fs::remove_all(mFolder);
        fs::create_directories(mFolder / "Sub");
        // Names in no order, in both cases, so the sort has work to do.
        for (int i = 0; i < kSamples; ++i)
        {
            const int n = (i * 7919) % kSamples;
            std::ofstream(mFolder / ((n % 2 ? "Kick " : "snare ") + std::to_string(n) + (n % 3 ? ".wav" : ".WAV")))
                << "RIFF";
        }
        for (int i = 0; i < 20; ++i)
            std::ofstream(mFolder / ("notes " + std::to_string(i) + ".txt")) << "x";
    }
    ~Bank()
    {
        std::error_code ec;
        fs::remove_all(mFolder, ec);
    }
    std::string Folder() const { return mFolder.string(); }

private:
    fs::path mFolder;
};

void BM_ListBankOf2000Samples(benchmark::State& state)
{
    Bank bank;
    const auto extensions = files::ParseWildcard("*.wav");
    std::size_t listed = 0;
    for (auto _ : state)
    {
        listed = files::ListSamples(bank.Folder(), extensions).size();
        benchmark::DoNotOptimize(listed);
    }
    state.counters["samples"] = static_cast<double>(listed);
}
BENCHMARK(BM_ListBankOf2000Samples)->Unit(benchmark::kMillisecond);

void BM_ListExplorerLevelOf2000Samples(benchmark::State& state)
{
    Bank bank;
    const auto extensions = files::ParseWildcard("*.wav");
    std::size_t listed = 0;
    for (auto _ : state)
    {
        listed = files::ListFolderLevel(bank.Folder(), extensions).size();
        benchmark::DoNotOptimize(listed);
    }
    state.counters["rows"] = static_cast<double>(listed);
}
BENCHMARK(BM_ListExplorerLevelOf2000Samples)->Unit(benchmark::kMillisecond);

void BM_SampleListRebuildOf2000Samples(benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI toolkit;
    Bank bank;
    Korvane::JuceKorvaneLib::SampleList list("bench_SampleList");
    list.setSize(300, 600);
    std::size_t rows = 0;
    for (auto _ : state)
    {
        list.SetFolder(bank.Folder(), true, true, true);
        rows = list.GetItems().size();
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_SampleListRebuildOf2000Samples)->Unit(benchmark::kMillisecond);

} // namespace
