// The sample views' costs:
// - a 60 s stereo file at 48 kHz read into a sample memory (its path
//   parameter notified) and reduced to 1,000 columns by 1 or 8 views: the
//   time of the read and of the reductions, on the calling thread alone, and
//   the number of times the file was opened (1 whatever the number of views);
// - a filled viewer of 1,000 x 200 showing that minute in an editor window,
//   its zoom window moved every frame at 50 fps: the CPU time of its OpenGL
//   passes (the reduction included) and of the message-thread zoom changes
//   per frame, timed here, with the whole process's share of one core beside
//   it (llvmpipe's rasteriser included).
// The window part lasts QV_BENCH_SECONDS (5 by default) and needs an X
// display (xvfb-run); it is skipped when no OpenGL context comes up.
#include <benchmark/benchmark.h>

#include "benchsupport/BenchTiming.h"
#include "XlibSetup.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "jucekorvanelib/DeclarativeUI/BaseView.h"
#include "jucekorvanelib/DeclarativeUI/ViewComp.h"
#include "jucekorvanelib/widgets/samples/ISampleViewer.h"
#include "jucekorvanelib/widgets/samples/MultiSampleMemory.h"
#include "sndfile_wrapper/SndfileWrapper.h"
#include "testsupport/ProcessCpu.h"

using namespace Korvane::JuceKorvaneLib;
using namespace Korvane::JuceKorvaneLib::DeclarativeUI;

namespace {

using Korvane::BenchSupport::ThreadCpuNs;
using Korvane::BenchSupport::BenchSeconds;

// A minute of stereo at 48 kHz, written once for the run.
const std::string& MinuteFile()
{
    static const std::string path = [] {
        const std::string p = (std::filesystem::temp_directory_path() / "qv_samples_bench_minute.wav").string();
        Korvane::SndfileWrapper file;
        SF_INFO format{};
        format.samplerate = 48000;
        format.channels = 2;
        format.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
        const std::wstring wide(p.begin(), p.end());
        if (!file.open(wide.c_str(), SFM_WRITE, &format))
            return std::string();
        std::vector<float> block(2 * 4800);
        for (int b = 0; b < 600; ++b) {
            for (int i = 0; i < 4800; ++i) {
                const double t = (b * 4800 + i) / 48000.0;
                const auto v = static_cast<float>(std::sin(t * 2.0 * 3.14159265 * 220.0) * std::exp(-t * 0.05));
                block[2 * i] = v;
                block[2 * i + 1] = -0.5f * v;
            }
            file.writef_float(block.data(), 4800);
        }
        file.close();
        return p;
    }();
    return path;
}

// The path parameter of the memory.
class PathController : public IParameterController
{
public:
    explicit PathController(int id) : mId(id) {}
    float GetValue() const override { return 0.0f; }
    bool IsDiscrete() const override { return false; }
    int GetNbValues() const override { return 0; }
    float GetDefaultValue() const override { return 0.0f; }
    const std::string& GetName() const override { return mName; }
    std::string GetValueText() const override { return {}; }
    const std::vector<std::string>& GetItemList() const override { return mItems; }
    bool IsData() const override { return true; }
    int32_t GetDataSize() const override { return 512; }
    void SetValueFromGui(float, bool) override {}
    int32_t GetParamId() const override { return mId; }
    DataView GetData() const override
    {
        const std::string& p = MinuteFile();
        return {reinterpret_cast<const uint8_t*>(p.data()), static_cast<int32_t>(p.size())};
    }

private:
    int mId;
    std::string mName = "path";
    std::vector<std::string> mItems;
};

class Generator : public IParameterControllerGenerator
{
public:
    IParameterController* CreateParameterController(int id, SmartComponent*, IViewControlled*) override
    {
        return new PathController(id);
    }
    void RebindParameterController(IParameterController*, int) override {}
};

// Counts the files it opens.
class CountingMemory : public MultiSampleMemory
{
public:
    using MultiSampleMemory::MultiSampleMemory;
    int opened = 0;

protected:
    bool OpenSoundFile(const std::wstring& path, Korvane::SndfileWrapper& file) override
    {
        ++opened;
        return MultiSampleMemory::OpenSoundFile(path, file);
    }
};

void BM_MinuteReadAndReducedTo1000Columns(benchmark::State& state)
{
    if (MinuteFile().empty()) {
        state.SkipWithError("the sound file could not be written");
        return;
    }
    Generator generator;
    const auto views = static_cast<std::size_t>(state.range(0));
    double readNs = 0.0, reduceNs = 0.0;
    int opened = 0, runs = 0;
    for (auto _ : state) {
        CountingMemory memory("mem", &generator, {1}, {1}, 1, MultiSampleMemory::kDefaultMaxDurationMs, nullptr);
        std::vector<std::unique_ptr<SampleViewer>> viewers;
        for (std::size_t i = 0; i < views; ++i) {
            viewers.push_back(std::make_unique<SampleViewer>("v", &memory, 0));
            viewers.back()->setBounds(0, 0, 1000, 200);
            viewers.back()->UpdateChildrenBounds();
        }
        const double t0 = ThreadCpuNs();
        memory.UpdateViewFromModel(1);
        const double t1 = ThreadCpuNs();
        for (auto& v : viewers)
            v->ComputeColumns();
        const double t2 = ThreadCpuNs();
        readNs += t1 - t0;
        reduceNs += t2 - t1;
        opened += memory.opened;
        ++runs;
        benchmark::DoNotOptimize(viewers.front()->GetColumns(1).data());
        if (memory.GetSample(0) == nullptr || memory.GetSample(0)->frames != 60u * 48000u) {
            state.SkipWithError("the minute was not read");
            return;
        }
    }
    state.counters["read_ms"] = readNs / runs / 1e6;
    state.counters["reduce_ms"] = reduceNs / runs / 1e6;
    state.counters["total_ms"] = (readNs + reduceNs) / runs / 1e6;
    state.counters["file_opens_per_run"] = static_cast<double>(opened) / runs;
}
BENCHMARK(BM_MinuteReadAndReducedTo1000Columns)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond);

// Times its own OpenGL passes (thread CPU time of the render thread).
class TimedViewer : public SampleViewer
{
public:
    using SampleViewer::SampleViewer;
    void RenderOpenGL(juce::Point<int> offset) override
    {
        const double t0 = ThreadCpuNs();
        SampleViewer::RenderOpenGL(offset);
        nanoseconds.fetch_add(static_cast<uint64_t>(ThreadCpuNs() - t0));
        passes.fetch_add(1);
    }
    std::atomic<uint64_t> nanoseconds{0};
    std::atomic<uint64_t> passes{0};
};

void BM_FilledViewerZoomedEveryFrame(benchmark::State& state)
{
    if (!displaybench::kXReady || std::getenv("DISPLAY") == nullptr) {
        state.SkipWithError("needs an X display (xvfb-run)");
        return;
    }
    Generator generator;
    for (auto _ : state) {
        MultiSampleMemory memory("mem", &generator, {1}, {1}, 1, MultiSampleMemory::kDefaultMaxDurationMs, nullptr);
        memory.UpdateViewFromModel(1);
        auto comp = std::make_unique<ViewComp>("VIEW");
        comp->setSize(1000, 200);
        comp->SetBackgroundColour(juce::Colour(0xff181818));
        auto* viewer = new TimedViewer("viewer", &memory, 0);
        viewer->GetCurveColour().SetColour(juce::Colour(0xff20c0ffu));
        viewer->setBounds(0, 0, 1000, 200);
        comp->addAndMakeVisible(viewer);
        comp->AddSmartChild(viewer);
        viewer->AttachToParentRenderContext();
        auto view = std::make_unique<BaseView>(nullptr, comp.get(), true);
        view->setBounds(0, 0, 1000, 200);
        view->addToDesktop(0);
        view->setVisible(true);
        comp->AttachToBaseView(view.get());
        viewer->UpdateChildrenBounds();
        viewer->UpdateAfterChildrenLoading();
        auto* mm = juce::MessageManager::getInstance();
        for (int i = 0; i < 50; ++i) {
            viewer->TriggerOpenGLRepaint();
            mm->runDispatchLoopUntil(20);
        }
        if (comp->GetOpenGLContext() == nullptr || comp->GetRenderedFrameCount() == 0 || viewer->passes.load() == 0) {
            state.SkipWithError("no OpenGL context");
            return;
        }
        const uint64_t frames0 = comp->GetRenderedFrameCount();
        const uint64_t ns0 = viewer->nanoseconds.load();
        const uint64_t passes0 = viewer->passes.load();
        double messageNs = 0.0;
        int updates = 0;
        const double cpu0 = Korvane::TestSupport::ProcessCpuSeconds();
        const double wall0 = juce::Time::getMillisecondCounterHiRes();
        const double seconds = BenchSeconds();
        // From the whole minute down to a second and back: the visible
        // samples change every frame, so the view reduces every frame.
        double width = 1.0, step = 0.985;
        while (juce::Time::getMillisecondCounterHiRes() - wall0 < seconds * 1000.0) {
            width *= step;
            if (width < 1.0 / 60.0 || width > 1.0)
                step = 1.0 / step;
            const double t0 = ThreadCpuNs();
            viewer->SetZoom(width, (1.0 - width) * 0.5);
            viewer->TriggerOpenGLRepaint();
            messageNs += ThreadCpuNs() - t0;
            ++updates;
            mm->runDispatchLoopUntil(1000 / ViewComp::kFrameRate);
        }
        const double wall = (juce::Time::getMillisecondCounterHiRes() - wall0) / 1000.0;
        const double cpu = Korvane::TestSupport::ProcessCpuSeconds() - cpu0;
        const double frames = static_cast<double>(comp->GetRenderedFrameCount() - frames0);
        const double passes = static_cast<double>(viewer->passes.load() - passes0);
        const double renderNs = static_cast<double>(viewer->nanoseconds.load() - ns0);
        state.counters["render_us_per_frame"] = passes > 0 ? renderNs / passes / 1000.0 : 0.0;
        state.counters["message_us_per_frame"] = updates > 0 ? messageNs / updates / 1000.0 : 0.0;
        state.counters["own_us_per_frame"] = (passes > 0 ? renderNs / passes / 1000.0 : 0.0) +
                                             (updates > 0 ? messageNs / updates / 1000.0 : 0.0);
        state.counters["process_cpu_share_of_core"] = cpu / wall;
        state.counters["frames_per_s"] = frames / wall;
        view.reset();
        comp.reset();
    }
}
BENCHMARK(BM_FilledViewerZoomedEveryFrame)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
