// The engine library as the plug-in drives it, at 48 kHz in host blocks of
// 256 frames over the preferred engine block: 30 s of the reference patch
// (basic-wave saws on both oscillators, the "37" filter at moderate
// resonance, chorus, delay and reverb) per variant: six held notes, one
// note, no note, six notes with the effect slots disabled.
// "realtime_factor" is audio time over processing time, "core_percent" the
// processing time in percent of one core.
//
// Nobody reads the display outputs (a host without an open editor).
//
// "--library=PATH" (or QV_ENGINE_LIBRARY) measures another build of the
// library with the same program.
#include <chrono>
#include <string>

#include <benchmark/benchmark.h>

#include "EngineSpeedRig.h"

namespace {

using namespace enginespeed;

constexpr double kSeconds = 30.0;

void BM_Engine(benchmark::State& state, const std::string& variant)
{
    const std::vector<Case> cases = SpeedCases();
    const Case* c = FindCase(cases, variant);
    double seconds = 0.0;
    double audio = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        Player player(*c, 48000.0f, false);
        if (!player.Ok()) {
            state.SkipWithError(("cannot play with " + std::string(LibraryPath())).c_str());
            return;
        }
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        player.Play(kSeconds);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        audio += kSeconds;
        benchmark::ClobberMemory();
    }
    state.counters["realtime_factor"] = seconds > 0.0 ? audio / seconds : 0.0;
    state.counters["core_percent"] = audio > 0.0 ? 100.0 * seconds / audio : 0.0;
}

}  // namespace

int main(int argc, char** argv)
{
    TakeLibraryArgument(argc, argv);
    for (const Case& c : SpeedCases())
        benchmark::RegisterBenchmark(("BM_Engine/" + c.name).c_str(), BM_Engine, c.name)
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
