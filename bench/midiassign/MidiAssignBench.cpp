// One incoming controller value among 1,000 assignments: found, taken over
// (scale, the costliest mode) and turned into the parameter's value, as the
// audio thread does it and as the controller does it.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "jucekorvanelib/Midi/MidiConfigManager.h"
#include "wrapperlib/Midi/MidiAssignmentTable.h"

namespace {

using Korvane::JuceKorvaneLib::MidiAssignmentConfig;
using Korvane::JuceKorvaneLib::MidiConfigManager;
using Korvane::JuceKorvaneLib::TakeoverState;
using Korvane::WrapperLib::MidiAssignmentTable;
using Korvane::WrapperLib::MidiRpnSnapshot;

// Large enough to fill the table well, while the highest NRPN number used below, 999 * 13 = 12987,
// still fits in 14 bits.
constexpr int kAssignments = 1000;

// The pair of the n-th assignment, spread over the channels.
std::pair<int32_t, int32_t> Pair(int n)
{
    // Remainder and quotient of the same divisor, so two different n never give the same pair and
    // no assignment overwrites another.
    return {n % MidiAssignmentConfig::kNbControllersPerChannel, n / MidiAssignmentConfig::kNbControllersPerChannel};
}

void AudioThreadLookupAndTakeover(benchmark::State& state)
{
    MidiAssignmentTable table;
    for (int n = 0; n < kAssignments; ++n)
    {
        const auto [cc, ch] = Pair(n);
        // Mode 2 is also what ControllerLookupAndTakeover sets, so both benchmarks run the same
        // takeover.
        table.Store(cc, ch, {1000 + n, 0, 127, 2, false});
    }
    // Lives outside the timed loop: each takeover continues from the state the previous one left.
    std::array<TakeoverState, MidiAssignmentTable::kSize> takeover{};
    const auto [cc, ch] = Pair(kAssignments / 2);
    float param = 0.5f;
    float incoming = 0.0f;
    for (auto _ : state)
    {
        MidiAssignmentTable::Entry e;
        // The entry is read only when the lookup succeeds.
        if (table.Find(cc, ch, e))
        {
            // Maps 0..1 linearly onto the assignment's range: 0 gives the minimum, 1 the maximum.
            const float target = e.Minimum() + (e.Maximum() - e.Minimum()) * incoming;
            // One state per pair in a flat array with a stride of 130 per channel: controller 5 on
            // channel 2 uses element 265.
            MidiConfigManager::ApplyTakeover(takeover[static_cast<std::size_t>(cc + ch * 130)], e.takeoverMode,
                                             target, param);
        }
        // Climbs in steps of 1/127 and restarts at 0. The test is >= because the rounded sum need
        // not hit 1 exactly.
        incoming = incoming >= 1.0f ? 0.0f : incoming + 1.0f / 127.0f;
        benchmark::DoNotOptimize(param);
    }
}
BENCHMARK(AudioThreadLookupAndTakeover);

void AudioThreadNrpnLookup(benchmark::State& state)
{
    MidiAssignmentTable table;
    std::vector<MidiRpnSnapshot::Entry> entries;
    for (int n = 0; n < kAssignments; ++n)
        entries.push_back({static_cast<uint32_t>(n * 13), true, 1000 + n, 0.0f, 1.0f});
    // The table takes ownership of the finished snapshot; entries has been moved from and is not
    // used again.
    table.PublishRpn(std::make_unique<const MidiRpnSnapshot>(std::move(entries)));
    // Entry 500 has the number 6500, so the calls below ask for 6500 % 16384 = 6500 and 6500 /
    // 16384 = 0.
    const int32_t number = (kAssignments / 2) * 13;
    for (auto _ : state)
    {
        MidiRpnSnapshot::Entry e;
        benchmark::DoNotOptimize(table.FindRpn(true, number % 16384, number / 16384, e));
        benchmark::DoNotOptimize(e);
    }
}
BENCHMARK(AudioThreadNrpnLookup);

// The controller's road: the manager's lookup with the fallback rules and
// its takeover table 0.
void ControllerLookupAndTakeover(benchmark::State& state)
{
    MidiConfigManager manager;
    MidiAssignmentConfig config;
    config.SetName("Bench", false);
    for (int n = 0; n < kAssignments; ++n)
    {
        const auto [cc, ch] = Pair(n);
        config.AssignCC(cc, ch, 1000 + n, false, false);
        // Set after AssignCC, on the pair that call has just assigned.
        config.SetTakeoverMode(cc, ch, 2);
    }
    manager.AddOrReplaceConfig({"Bench", false}, config, false);
    // The lookup below names no configuration, so the one just added has to be made current first,
    // under the same key.
    manager.SetCurrentMidiConfigName({"Bench", false});
    const auto [cc, ch] = Pair(kAssignments / 2);
    float param = 0.5f;
    float incoming = 0.0f;
    for (auto _ : state)
    {
        // Unlike the audio thread's path, the takeover state is not held here: the manager keeps
        // it and is told which table to use.
        const auto a = manager.GetMidiAssignment(cc, ch, true);
        if (a.assigned)
            manager.ApplyTakeoverMode(0, cc, ch, a.takeover, a.min + (a.max - a.min) * incoming, param);
        incoming = incoming >= 1.0f ? 0.0f : incoming + 1.0f / 127.0f;
        benchmark::DoNotOptimize(param);
    }
}
BENCHMARK(ControllerLookupAndTakeover);

} // namespace
