// First read of the product's full description (its entries, the reserved
// parameters and the 2,080 MIDI controller helpers), and the cost of a second
// instance's load of the same file, which only looks its status up.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <unistd.h>

#include "wrapperlib/KorvaneProcessor/Description/DescriptionLoading.h"
#include "wrapperlib/KorvaneProcessor/Description/ProcessorDescriptors.h"

namespace {

using namespace Korvane::WrapperLib;
namespace fs = std::filesystem;

constexpr int32_t kInstrument = 60;

// A private copy of the resources: every first read needs a path this process
// has not read yet.
fs::path CopyResources(int n)
{
    const fs::path source(QV_BENCH_RESOURCES_FOLDER);
    const fs::path target =
        fs::temp_directory_path() / ("qv_description_bench_" + std::to_string(::getpid()) + "_" + std::to_string(n));
    fs::remove_all(target);
    fs::create_directories(target);
    fs::copy_file(source / "Quirvel V.xml", target / "Quirvel V.xml");
    fs::copy(source / "description", target / "description");
    return target;
}

void ResetStores()
{
    CSingleton<InstrumentParamDescArray>::Destroy();
    CSingleton<ProcessorDescriptors>::Destroy();
}

void BM_FirstRead(benchmark::State& state)
{
    int n = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        ResetStores();
        const fs::path folder = CopyResources(n++);
        const std::string path = (folder / "Quirvel V.xml").string();
        ContentLoader loader(kInstrument, true);
        state.ResumeTiming();

        const DescriptionLoadResult result = LoadInstrumentDescription(loader, path);

        state.PauseTiming();
        if (!result.Ok())
            state.SkipWithError("the description did not read");
        fs::remove_all(folder);
        state.ResumeTiming();
    }
    ResetStores();
}
BENCHMARK(BM_FirstRead)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_SecondInstanceLoad(benchmark::State& state)
{
    ResetStores();
    const fs::path folder = CopyResources(-1);
    const std::string path = (folder / "Quirvel V.xml").string();
    ContentLoader first(kInstrument, true);
    if (!LoadInstrumentDescription(first, path).Ok())
        state.SkipWithError("the description did not read");
    for (auto _ : state)
    {
        ContentLoader second(kInstrument, true);
        benchmark::DoNotOptimize(LoadInstrumentDescription(second, path));
    }
    fs::remove_all(folder);
    ResetStores();
}
BENCHMARK(BM_SecondInstanceLoad)->Unit(benchmark::kMicrosecond);

} // namespace
