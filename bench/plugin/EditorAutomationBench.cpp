// Closing the editor after a burst of host automation. The plug-in, from
// its bundle in a JUCE host window (a private Xvfb when there is no
// display), has its editor open while a thread of the host (not the
// plug-in's message thread, as a host's automation or test thread) writes 50
// parameters once per block for ten seconds of audio at 48 kHz in blocks of
// 512: 937 blocks, 46,850 writes, given as fast as the host can give them.
// Counted: closing the editor right after the last write (the host's call
// that deletes the plug-in's view), the time a host's UI thread is held.
//   BM_CloseEditorAfterAutomation/0/1   the stub bundle's plain editor
//   BM_CloseEditorAfterAutomation/1/1   the real bundle's product editor
//   BM_CloseEditorAfterAutomation/<bundle>/0   the same editors closed
//                          without the burst: the floor of the above
// And a host state restored with the editor open, right after the host
// wrote every parameter (as a test host that moves them all before it
// restores the state it took): the host's call, which returns before the
// message thread has applied the state; and, until the state is in place,
// the call followed by a getState, which the plug-in answers once the
// message thread has applied what came before it.
//   BM_SetStateWithEditorOpen/0 and /1        the same two bundles
//   BM_SetStateUntilAppliedWithEditorOpen/0 and /1
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "PluginAutomation.h"
#include "testhost/EditorWindow.h"
#include "testhost/JuceHost.h"
#include "testhost/RawVst3.h"
#include "testhost/TestEnv.h"
#include "testsupport/VirtualDisplay.h"

namespace {

constexpr int kBlocks = static_cast<int>(10.0 * 48000.0 / 512.0);

Korvane::TestSupport::VirtualDisplay& Display()
{
    static Korvane::TestSupport::VirtualDisplay display;
    return display;
}

// The plug-in's component as JUCE's VST3 hosting holds it.
struct ComponentOf : juce::ExtensionsVisitor {
    void visitVST3Client(const VST3Client& client) override
    {
        component = static_cast<Steinberg::Vst::IComponent*>(client.getIComponentPtr());
    }
    Steinberg::Vst::IComponent* component = nullptr;
};

Steinberg::Vst::IEditController* EditControllerOf(juce::AudioPluginInstance& instance)
{
    ComponentOf visitor;
    instance.getExtensions(visitor);
    Steinberg::Vst::IComponent* component = visitor.component;
    Steinberg::Vst::IEditController* controller = nullptr;
    if (component == nullptr ||
        component->queryInterface(Steinberg::Vst::IEditController::iid, reinterpret_cast<void**>(&controller)) !=
            Steinberg::kResultOk)
        return nullptr;
    return controller;
}

// An instance of the stub (argument 0) or the real (1) bundle at 48 kHz in
// 512-frame blocks, on a display; null, the benchmark skipped, without one.
std::unique_ptr<juce::AudioPluginInstance> OpenInstance(benchmark::State& state, testhost::JuceHost& host)
{
    if (!Display().Ensure()) {
        state.SkipWithError("no X display and no Xvfb");
        return nullptr;
    }
    testhost::UseTempProgramData();
    const std::string bundle =
        testhost::FindBundle(state.range(0) == 0 ? QV_BENCH_STUB_BUNDLE_DIR : QV_BENCH_BUNDLE_DIR);
    std::string error;
    auto instance = host.Create(bundle, 48000.0, 512, error);
    if (instance == nullptr)
        state.SkipWithError(error.c_str());
    return instance;
}

void BM_CloseEditorAfterAutomation(benchmark::State& state)
{
    testhost::JuceHost host;
    auto instance = OpenInstance(state, host);
    if (instance == nullptr)
        return;
    Steinberg::Vst::IEditController* controller = EditControllerOf(*instance);
    const auto ids = pluginbench::AutomatedParameters(controller);
    if (controller == nullptr || ids.empty()) {
        state.SkipWithError("no edit controller or no automatable parameter");
        return;
    }
    long round = 0;
    for (auto _ : state) {
        auto window = std::make_unique<testhost::EditorWindow>(*instance);
        if (!window->IsOpen()) {
            state.SkipWithError("the plug-in gave no editor");
            break;
        }
        testhost::PumpMessages(100);
        // Each round moves every parameter along a triangle of its own, so
        // that every write is a change.
        const int blocks = state.range(1) != 0 ? kBlocks : 0;
        std::thread automation([&] {
            for (int block = 0; block < blocks; ++block)
                for (size_t k = 0; k < ids.size(); ++k) {
                    const double phase =
                        std::fmod(static_cast<double>(block + 37 * static_cast<long>(k) + round * kBlocks) / 300.0, 2.0);
                    controller->setParamNormalized(ids[k], phase < 1.0 ? phase : 2.0 - phase);
                }
        });
        automation.join();
        const auto start = std::chrono::steady_clock::now();
        window.reset();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        ++round;
        // What the plug-in still had to do is over before the next round.
        testhost::PumpMessages(100);
    }
    state.counters["writes"] =
        static_cast<double>(state.range(1) != 0 ? kBlocks : 0) * static_cast<double>(ids.size());
    controller->release();
    instance.reset();
    testhost::PumpMessages(50);
}

void RunSetStateWithEditorOpen(benchmark::State& state, bool untilApplied)
{
    testhost::JuceHost host;
    auto instance = OpenInstance(state, host);
    if (instance == nullptr)
        return;
    ComponentOf visitor;
    instance->getExtensions(visitor);
    Steinberg::Vst::IEditController* controller = EditControllerOf(*instance);
    if (visitor.component == nullptr || controller == nullptr) {
        state.SkipWithError("no component or edit controller");
        return;
    }
    const std::vector<Steinberg::Vst::ParamID> ids = pluginbench::HostWrittenParameters(controller);
    testhost::MemoryStream saved;
    if (visitor.component->getState(&saved) != Steinberg::kResultOk) {
        state.SkipWithError("getState failed");
        return;
    }
    testhost::EditorWindow window(*instance);
    if (!window.IsOpen()) {
        state.SkipWithError("the plug-in gave no editor");
        return;
    }
    testhost::PumpMessages(200);
    long round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        pluginbench::WriteHostValues(controller, ids, round);
        ++round;
        testhost::MemoryStream stream(saved.data);
        state.ResumeTiming();
        if (visitor.component->setState(&stream) != Steinberg::kResultOk) {
            state.SkipWithError("setState failed");
            break;
        }
        if (untilApplied) {
            testhost::MemoryStream written;
            visitor.component->getState(&written);
        }
        state.PauseTiming();
        testhost::PumpMessages(0);
        state.ResumeTiming();
    }
    state.counters["written_params"] = static_cast<double>(ids.size());
    controller->release();
}

void BM_SetStateWithEditorOpen(benchmark::State& state)
{
    RunSetStateWithEditorOpen(state, false);
}

void BM_SetStateUntilAppliedWithEditorOpen(benchmark::State& state)
{
    RunSetStateWithEditorOpen(state, true);
}

BENCHMARK(BM_SetStateWithEditorOpen)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SetStateUntilAppliedWithEditorOpen)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_CloseEditorAfterAutomation)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace
