// The whole plug-in at 48 kHz in 64-frame blocks, loaded from a bundle and
// driven through its raw VST3 interfaces: six held voices of the initial
// patch while 50 automatable parameters move every block. "realtime_factor"
// is audio time over processing time; "core_percent" the processing time
// over the audio time, in percent of one core.
#pragma once

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "RunningPlugin.h"
#include "testhost/RawVst3.h"

namespace pluginbench {

inline constexpr double kRate = 48000.0;
inline constexpr int kFrames = 64;
inline constexpr int kVoices = 6;
inline constexpr int kAutomated = 50;

// The first automatable parameters the controller lists (program changes
// and MIDI controller helpers left out).
inline std::vector<Steinberg::Vst::ParamID> AutomatedParameters(Steinberg::Vst::IEditController* controller)
{
    std::vector<Steinberg::Vst::ParamID> ids;
    if (controller == nullptr)
        return ids;
    const Steinberg::int32 count = controller->getParameterCount();
    for (Steinberg::int32 i = 0; i < count && static_cast<int>(ids.size()) < kAutomated; ++i) {
        Steinberg::Vst::ParameterInfo info{};
        if (controller->getParameterInfo(i, info) != Steinberg::kResultOk)
            continue;
        if ((info.flags & Steinberg::Vst::ParameterInfo::kCanAutomate) == 0 ||
            (info.flags & Steinberg::Vst::ParameterInfo::kIsProgramChange) != 0)
            continue;
        const std::string title = testhost::ToAscii(info.title);
        if (title.find("CC") != std::string::npos || title.find("Volume") != std::string::npos)
            continue;
        ids.push_back(info.id);
    }
    return ids;
}

// Writes a value to each of `ids`, each one's own and different from the
// one the previous `round` wrote.
inline void WriteHostValues(Steinberg::Vst::IEditController* controller,
                            const std::vector<Steinberg::Vst::ParamID>& ids, long round)
{
    for (size_t k = 0; k < ids.size(); ++k)
        controller->setParamNormalized(ids[k], std::fmod(0.37 * static_cast<double>(k + round) + 0.1, 1.0));
}

// Every parameter a host writes, program changes left out.
inline std::vector<Steinberg::Vst::ParamID> HostWrittenParameters(Steinberg::Vst::IEditController* controller)
{
    std::vector<Steinberg::Vst::ParamID> ids;
    for (Steinberg::int32 i = 0; i < controller->getParameterCount(); ++i) {
        Steinberg::Vst::ParameterInfo info{};
        if (controller->getParameterInfo(i, info) == Steinberg::kResultOk &&
            (info.flags & Steinberg::Vst::ParameterInfo::kIsProgramChange) == 0)
            ids.push_back(info.id);
    }
    return ids;
}

inline void RunAutomated(benchmark::State& state, const char* bundleDir, const char* stubEngine)
{
    RunningPlugin plugin(state, bundleDir, stubEngine, kRate, kFrames);
    if (!plugin.Ok())
        return;
    testhost::RawInstance& instance = plugin.Instance();

    const auto ids = AutomatedParameters(instance.controller);
    testhost::EventList chord;
    for (int v = 0; v < kVoices; ++v)
        chord.NoteOn(v * 8, 48 + 4 * v, 0.8f);
    instance.Process(kFrames, &chord);
    for (int i = 0; i < 64; ++i)
        instance.Process(kFrames);

    // One point per parameter per block, a slow triangle per parameter.
    long block = 0;
    double seconds = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        testhost::ParameterChanges changes;
        for (size_t k = 0; k < ids.size(); ++k) {
            const double phase = std::fmod(static_cast<double>(block + 37 * static_cast<long>(k)) / 750.0, 2.0);
            changes.Add(ids[k], static_cast<int>(k % kFrames), phase < 1.0 ? phase : 2.0 - phase);
        }
        ++block;
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        instance.Process(kFrames, nullptr, &changes);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        benchmark::ClobberMemory();
    }
    const double audio = static_cast<double>(state.iterations()) * kFrames / kRate;
    state.counters["realtime_factor"] = seconds > 0.0 ? audio / seconds : 0.0;
    state.counters["core_percent"] = audio > 0.0 ? 100.0 * seconds / audio : 0.0;
    state.counters["automated"] = static_cast<double>(ids.size());
}

}  // namespace pluginbench
