// The oscillator views' costs:
// - the wavetable 3D view of 600 x 400 over a table of 64 frames: one change
//   (the 256 layers interpolated again and painted into the image), as CPU
//   time of the calling thread;
// - a wavetable frame view of 600 x 200 in an editor window, its "wt-pos"
//   moved every frame at 50 fps (morphing, so each frame is a new curve):
//   the CPU time of its OpenGL passes and of the message-thread parameter
//   updates per frame, timed here, with the whole process's share of one
//   core beside it (llvmpipe's rasteriser included).
// The window part lasts QV_BENCH_SECONDS (5 by default) and needs an X
// display (xvfb-run); it is skipped when no OpenGL context comes up.
#include <benchmark/benchmark.h>

#include "benchsupport/BenchTiming.h"
#include "XlibSetup.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "jucekorvanelib/DeclarativeUI/BaseView.h"
#include "jucekorvanelib/DeclarativeUI/ViewComp.h"
#include "jucekorvanelib/widgets/samples/MultiSampleMemory.h"
#include "plugincommon/synth/controller/gui/WT3DVisualizer.h"
#include "plugincommon/synth/controller/gui/WTFrameVisualizer.h"
#include "testsupport/ProcessCpu.h"

using namespace Korvane::JuceKorvaneLib;
using namespace Korvane::JuceKorvaneLib::DeclarativeUI;
using Korvane::PluginCommon::WT3DVisualizer;
using Korvane::PluginCommon::WTFrameVisualizer;

namespace {

using Korvane::BenchSupport::ThreadCpuNs;
using Korvane::BenchSupport::BenchSeconds;

struct Param
{
    float value = 0.0f;
    // Above 0, it makes the controller report itself as a data parameter.
    int32_t dataSize = 0;
    std::string name = "param";
    std::vector<std::string> items;
};

class Controller : public IParameterController
{
public:
    // Keeps a reference into the generator's map. Elements of a std::map do not move, so it stays
    // valid while further ids are added.
    Controller(int id, Param& p) : mId(id), mParam(p) {}
    float GetValue() const override { return mParam.value; }
    bool IsDiscrete() const override { return false; }
    int GetNbValues() const override { return 0; }
    float GetDefaultValue() const override { return 0.0f; }
    const std::string& GetName() const override { return mParam.name; }
    std::string GetValueText() const override { return {}; }
    const std::vector<std::string>& GetItemList() const override { return mParam.items; }
    bool IsData() const override { return mParam.dataSize > 0; }
    int32_t GetDataSize() const override { return mParam.dataSize; }
    void SetValueFromGui(float value, bool) override { mParam.value = value; }
    int32_t GetParamId() const override { return mId; }

private:
    int mId;
    Param& mParam;
};

class Generator : public IParameterControllerGenerator
{
public:
    IParameterController* CreateParameterController(int id, SmartComponent*, IViewControlled*) override
    {
        // The first request for an id creates its parameter with default values.
        return new Controller(id, params[id]);
    }
    // Does nothing: a controller keeps the id it was created with.
    void RebindParameterController(IParameterController*, int) override {}
    std::map<int, Param> params;
};

// A memory whose one slot holds a wavetable of `frames` frames made here
// (each a sine cycle with a growing share of its third harmonic).
class WavetableMemory : public MultiSampleMemory
{
public:
    WavetableMemory(Generator& generator, uint64_t frames)
        : MultiSampleMemory("mem", &generator, {100}, {100}, 1, kDefaultMaxDurationMs, nullptr)
    {
        // Fills the slot directly in the constructor, so no file is read and no loading has to be
        // waited for.
        SampleSlotData& data = mSlots[0].data;
        data.channels = 1;
        data.sampleRate = static_cast<float>(frames);
        // 2048 samples per frame, one after the other: 64 frames make 131072 samples, and frame f
        // starts at f * 2048.
        data.frames = frames * 2048;
        data.left.resize(frames * 2048);
        for (uint64_t f = 0; f < frames; ++f)
            for (uint64_t k = 0; k < 2048; ++k) {
                const double phase = 6.283185307179586 * static_cast<double>(k) / 2048.0;
                // Frame 0 is a pure sine, frame 32 of 64 has a share of 0.5, and the last one
                // stops just short of 1 at 63/64.
                const double share = static_cast<double>(f) / static_cast<double>(frames);
                // The sum is not normalised and goes past 1: in frame 32, sample 256 (an eighth of
                // the cycle) is 0.707 + 0.354 = 1.061.
                data.left[f * 2048 + k] = static_cast<float>(std::sin(phase) + share * std::sin(3.0 * phase));
            }
    }
};

// Builds a view's parameter list, in which names and ids match by position. It also names each
// parameter in the generator, creating it if needed. The list points to the generator, which has
// to outlive it.
ParamList Params(Generator& generator, const std::vector<std::pair<std::string, int>>& named)
{
    ParamList list;
    for (const auto& [name, id] : named) {
        list.names.push_back(name);
        list.ids.push_back(id);
        generator.params[id].name = name;
    }
    list.generator = &generator;
    return list;
}

void BM_WT3DImagePerChange(benchmark::State& state)
{
    Generator generator;
    // Parameter 100 is the one the memory is built on, so it is made a data parameter before the
    // memory exists.
    generator.params[100].dataSize = 512;
    WavetableMemory memory(generator, 64);
    WT3DVisualizer view("wt3d", &generator, Params(generator, {{"frame-index", 1}, {"frame-index-mod", 2}}), &memory,
                        0);
    // Size and initial update come before the loop, so the timing covers only repeated changes.
    view.setSize(600, 400);
    view.UpdateAfterChildrenLoading();
    double ns = 0.0;
    int changes = 0;
    for (auto _ : state) {
        const double t0 = ThreadCpuNs();
        // Layers first, then the image that is painted from them; both fall between the two clock
        // readings.
        view.RebuildLayers();
        view.RenderLayerImage();
        ns += ThreadCpuNs() - t0;
        ++changes;
    }
    // Nanoseconds to milliseconds: 3,000,000 ns over one change gives 3.
    state.counters["ms_per_change"] = changes > 0 ? ns / changes / 1e6 : 0.0;
}
// Runs for at least two seconds, to average over many changes.
BENCHMARK(BM_WT3DImagePerChange)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Times its own OpenGL passes (thread CPU time of the render thread).
class TimedFrameView : public WTFrameVisualizer
{
public:
    using WTFrameVisualizer::WTFrameVisualizer;
    void RenderOpenGL(juce::Point<int> offset) override
    {
        // The clock is that of the calling thread, so both readings have to be taken here, around
        // the base class's drawing.
        const double t0 = ThreadCpuNs();
        WTFrameVisualizer::RenderOpenGL(offset);
        nanoseconds.fetch_add(static_cast<uint64_t>(ThreadCpuNs() - t0));
        passes.fetch_add(1);
    }
    // Atomic because the render thread adds to them while the benchmark's thread reads them.
    std::atomic<uint64_t> nanoseconds{0};
    std::atomic<uint64_t> passes{0};
};

void BM_WTFramePositionMovedEveryFrame(benchmark::State& state)
{
    // Checked before any component or window is created.
    if (!displaybench::kXReady || std::getenv("DISPLAY") == nullptr) {
        state.SkipWithError("needs an X display (xvfb-run)");
        return;
    }
    Generator generator;
    generator.params[100].dataSize = 512;
    generator.params[3].value = 1.0f;  // morph on
    for (auto _ : state) {
        // Declared ahead of the component and the window, so it is destroyed after both, also on
        // the early return below.
        WavetableMemory memory(generator, 64);
        auto comp = std::make_unique<ViewComp>("VIEW");
        comp->setSize(600, 200);
        comp->SetBackgroundColour(juce::Colour(0xff181818));
        auto* frame = new TimedFrameView("frame", &generator,
                                         Params(generator, {{"wt-pos", 1}, {"wt-pos-cont", 2}, {"morph", 3}}),
                                         &memory, 0);
        frame->GetCurveColour().SetColour(juce::Colour(0xff20c0ffu));
        frame->GetFillColour().SetColour(juce::Colour(0x6020c0ffu));
        frame->setBounds(0, 0, 600, 200);
        comp->addAndMakeVisible(frame);
        comp->AddSmartChild(frame);
        frame->AttachToParentRenderContext();
        auto view = std::make_unique<BaseView>(nullptr, comp.get(), true);
        view->setBounds(0, 0, 600, 200);
        view->addToDesktop(0);
        view->setVisible(true);
        comp->AttachToBaseView(view.get());
        frame->UpdateChildrenBounds();
        frame->UpdateAfterChildrenLoading();
        // Passes on the morph value, which was set before the view existed.
        frame->UpdateViewFromModel(3);
        auto* mm = juce::MessageManager::getInstance();
        // About one second of warm-up, 50 rounds of 20 ms. This thread is the one that handles
        // messages, so window and context can only come up while the dispatch loop runs.
        for (int i = 0; i < 50; ++i) {
            frame->TriggerOpenGLRepaint();
            mm->runDispatchLoopUntil(20);
        }
        // A context alone is not enough: the component must have rendered a frame and this view
        // must have drawn in it, or the figures below would describe nothing.
        if (comp->GetOpenGLContext() == nullptr || comp->GetRenderedFrameCount() == 0 || frame->passes.load() == 0) {
            state.SkipWithError("no OpenGL context");
            return;
        }
        // Baselines taken after the warm-up; subtracting them later keeps its frames and passes
        // out of the results.
        const uint64_t frames0 = comp->GetRenderedFrameCount();
        const uint64_t ns0 = frame->nanoseconds.load();
        const uint64_t passes0 = frame->passes.load();
        double messageNs = 0.0;
        int updates = 0;
        const double cpu0 = Korvane::TestSupport::ProcessCpuSeconds();
        const double wall0 = juce::Time::getMillisecondCounterHiRes();
        const double seconds = BenchSeconds();
        // A step of 0.004 takes 250 updates from one end to the other.
        float position = 0.0f, step = 0.004f;
        while (juce::Time::getMillisecondCounterHiRes() - wall0 < seconds * 1000.0) {
            position += step;
            // Turns round at the ends. From 0.998 the position goes to 1.002, the step becomes
            // -0.004, and adding it twice gives 0.994, so the view never gets a value outside
            // 0..1.
            if (position > 1.0f || position < 0.0f) {
                step = -step;
                position += 2.0f * step;
            }
            const double t0 = ThreadCpuNs();
            // The value has to be in place before the view is told that parameter 1 changed.
            generator.params[1].value = position;
            frame->UpdateViewFromModel(1);
            messageNs += ThreadCpuNs() - t0;
            ++updates;
            // Lets the window work for one frame period, outside the message time but inside the
            // wall and process time.
            mm->runDispatchLoopUntil(1000 / ViewComp::kFrameRate);
        }
        const double wall = (juce::Time::getMillisecondCounterHiRes() - wall0) / 1000.0;
        const double cpu = Korvane::TestSupport::ProcessCpuSeconds() - cpu0;
        const double frames = static_cast<double>(comp->GetRenderedFrameCount() - frames0);
        const double passes = static_cast<double>(frame->passes.load() - passes0);
        const double renderNs = static_cast<double>(frame->nanoseconds.load() - ns0);
        // Averaged over this view's own passes, not over the component's frames, which are counted
        // separately.
        state.counters["render_us_per_frame"] = passes > 0 ? renderNs / passes / 1000.0 : 0.0;
        state.counters["message_us_per_frame"] = updates > 0 ? messageNs / updates / 1000.0 : 0.0;
        // Adds two averages from different threads: one render pass plus one parameter update.
        state.counters["own_us_per_frame"] = (passes > 0 ? renderNs / passes / 1000.0 : 0.0) +
                                             (updates > 0 ? messageNs / updates / 1000.0 : 0.0);
        // CPU seconds per second of wall time: 0.5 s used in 5 s gives 0.1. All threads count, so
        // several busy ones can push it above 1.
        state.counters["process_cpu_share_of_core"] = cpu / wall;
        state.counters["frames_per_s"] = frames / wall;
        // The window holds a raw pointer to the component, so it has to go first.
        view.reset();
        comp.reset();
    }
}
// Fixed at one iteration, because each one already lasts the warm-up plus the full measuring time.
BENCHMARK(BM_WTFramePositionMovedEveryFrame)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
