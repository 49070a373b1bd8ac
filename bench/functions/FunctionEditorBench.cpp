// A function editor of 900 x 300 holding 72 points, in a view component of
// 1000 x 400 on the desktop, its playback marker moved by the feedback
// parameters every 20 ms (50 fps) as the engine would. Reported per frame:
// the CPU time of the editor's OpenGL pass (RenderOpenGL, on the render
// thread) and of its message-thread updates (the feedback parameters'
// notifications and what they publish), both timed inside the program, the
// process CPU time beside them, the frame rate, and how many times the curve
// was sampled: none while only the marker moves, once per model change in
// the run where a point is dragged every tenth frame. The run lasts
// QV_BENCH_SECONDS (5 by default). Needs an X display (xvfb-run); skipped
// when no OpenGL context comes up.
#include <benchmark/benchmark.h>

#include "benchsupport/BenchTiming.h"
#include "XlibSetup.h"

#include <atomic>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <time.h>

#include "jucekorvanelib/DeclarativeUI/BaseView.h"
#include "jucekorvanelib/DeclarativeUI/ViewComp.h"
#include "jucekorvanelib/widgets/functions/ParamDataFunctionEditor.h"
#include "basictools/Resources.h"
#include "testsupport/ProcessCpu.h"

using namespace Korvane::JuceKorvaneLib;
using namespace Korvane::JuceKorvaneLib::DeclarativeUI;

namespace {

using Korvane::BenchSupport::BenchSeconds;

// CPU time of the calling thread: the figures count our own work, not the
// time the thread waits for a core while llvmpipe's rasteriser runs.
uint64_t ThreadCpuNs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<uint64_t>(t.tv_sec) * 1000000000ull + static_cast<uint64_t>(t.tv_nsec);
}

enum : int
{
    kPhase = 1,
    kSegment = 2,
    kData = 3
};

// The three parameters the editor is bound to: two values and the record.
struct Parameters : IParameterControllerGenerator
{
    struct Controller : IParameterController
    {
        Controller(Parameters& p, int id) : params(p), paramId(id) {}
        float GetValue() const override { return params.values[paramId]; }
        bool IsDiscrete() const override { return paramId == kSegment; }
        int GetNbValues() const override { return paramId == kSegment ? 73 : 0; }
        float GetDefaultValue() const override { return 0.0f; }
        const std::string& GetName() const override { return name; }
        std::string GetValueText() const override { return {}; }
        const std::vector<std::string>& GetItemList() const override { return items; }
        bool IsData() const override { return paramId == kData; }
        int32_t GetDataSize() const override { return static_cast<int32_t>(FunctionData::kRecordSize); }
        DataView GetData() const override
        {
            return {params.record.data(), static_cast<int32_t>(params.record.size())};
        }
        void SetValueFromGui(float v, bool) override { params.values[paramId] = v; }
        void SetDataFromGui(DataView d, bool) override
        {
            params.record.assign(d.data, d.data + d.size);
            ++params.recordWrites;
        }
        int32_t GetParamId() const override { return paramId; }
        Parameters& params;
        int paramId;
        std::string name = "p";
        std::vector<std::string> items;
    };
    IParameterController* CreateParameterController(int id, SmartComponent*, IViewControlled*) override
    {
        return new Controller(*this, id);
    }
    void RebindParameterController(IParameterController*, int) override {}
    std::map<int, float> values;
    std::vector<uint8_t> record;
    int recordWrites = 0;
};

// Times its own OpenGL pass (render thread).
class TimedEditor : public ParamDataFunctionEditor
{
public:
    using ParamDataFunctionEditor::ParamDataFunctionEditor;
    void RenderOpenGL(juce::Point<int> offset) override
    {
        const uint64_t t0 = ThreadCpuNs();
        ParamDataFunctionEditor::RenderOpenGL(offset);
        nanoseconds.fetch_add(ThreadCpuNs() - t0);
        passes.fetch_add(1);
    }
    std::atomic<uint64_t> nanoseconds{0};
    std::atomic<uint64_t> passes{0};
};

struct Editor
{
    Editor()
    {
        Korvane::Resources::GetInstance().AddNewResourcesPath(QV_GRAPHICS_RESOURCES);
        FunctionData d;
        d.count = 72;
        for (uint32_t i = 0; i < 72; ++i)
            d.points[i] = {static_cast<float>(i) / 72.0f, (i % 2) ? 0.85f : 0.15f, (i % 3) ? 0.5f : 0.3f};
        params.record = d.Encode();
        comp = std::make_unique<ViewComp>("VIEW");
        comp->setSize(1000, 400);
        comp->SetBackgroundColour(juce::Colour(0xff181818));
        ParamList list;
        list.generator = &params;
        list.names = {"function-data", "feedback-phase", "feedback-next-segment-index"};
        list.ids = {kData, kPhase, kSegment};
        FunctionEditorAttributes a;
        a.pointsLimit = 72;
        a.pointSize = 16;
        a.segmentHandleSize = 12;
        a.feedbackType = FunctionEditorAttributes::kSmoothScanner;
        editor = new TimedEditor("fe", list, a, nullptr, nullptr);
        editor->setBounds(50, 50, 900, 300);
        comp->addAndMakeVisible(editor);
        comp->AddSmartChild(editor);
        editor->AttachToParentRenderContext();
        editor->UpdateAfterChildrenLoading();
        editor->UpdateChildrenBounds();
        editor->UpdateViewFromModel(kData);
        view = std::make_unique<BaseView>(nullptr, comp.get(), true);
        view->setBounds(0, 0, 1000, 400);
        view->addToDesktop(0);
        view->setVisible(true);
        comp->AttachToBaseView(view.get());
    }
    ~Editor()
    {
        view.reset();
        comp.reset();
    }
    Parameters params;
    std::unique_ptr<ViewComp> comp;
    std::unique_ptr<BaseView> view;
    TimedEditor* editor = nullptr;
};

// dragEvery: a point is moved every that many frames (0: never).
void RunMarker(benchmark::State& state, int dragEvery)
{
    static juce::ScopedJuceInitialiser_GUI gui;
    if (!displaybench::kXReady || std::getenv("DISPLAY") == nullptr) {
        state.SkipWithError("needs an X display (xvfb-run)");
        return;
    }
    for (auto _ : state) {
        Editor e;
        auto* mm = juce::MessageManager::getInstance();
        for (int i = 0; i < 50; ++i)
            mm->runDispatchLoopUntil(20);
        if (e.comp->GetOpenGLContext() == nullptr || e.editor->passes.load() == 0) {
            state.SkipWithError("no OpenGL context");
            return;
        }
        const uint64_t frames0 = e.comp->GetRenderedFrameCount();
        const uint64_t passes0 = e.editor->passes.load();
        const uint64_t ns0 = e.editor->nanoseconds.load();
        const uint64_t builds0 = e.editor->GetPolylineBuildCount();
        const uint64_t published0 = e.editor->GetUpdateNanoseconds();
        uint64_t triggerNs = 0;
        const double cpu0 = Korvane::TestSupport::ProcessCpuSeconds();
        const double wall0 = juce::Time::getMillisecondCounterHiRes();
        const double seconds = BenchSeconds();
        uint64_t updateNs = 0, updates = 0, modelChanges = 0;
        float phase = 0.0f;
        int segment = 1;
        while (juce::Time::getMillisecondCounterHiRes() - wall0 < seconds * 1000.0) {
            const uint64_t t0 = ThreadCpuNs();
            phase += 0.25f;
            if (phase >= 1.0f) {
                phase -= 1.0f;
                segment = segment % 72 + 1;
                e.params.values[kSegment] = (static_cast<float>(segment) + 0.5f) / 73.0f;
                e.editor->UpdateViewFromModel(kSegment);
            }
            e.params.values[kPhase] = phase;
            e.editor->UpdateViewFromModel(kPhase);
            if (dragEvery > 0 && updates % static_cast<uint64_t>(dragEvery) == 0) {
                FunctionPoint& p = e.editor->GetPoints()[10];
                e.editor->GetPoints().MovePoint(p.point.get(), p.x, p.y + ((updates / dragEvery) % 2 ? 5.0f : -5.0f),
                                                true);
                e.editor->OnFunctionChanged();
                e.editor->MarkPolylineDirty();
                ++modelChanges;
            }
            const uint64_t t1 = ThreadCpuNs();
            updateNs += t1 - t0;
            ++updates;
            // what asking the render thread for a frame costs on its own
            // (part of each update above)
            e.editor->TriggerOpenGLRepaint();
            triggerNs += ThreadCpuNs() - t1;
            mm->runDispatchLoopUntil(1000 / ViewComp::kFrameRate);
        }
        const double wall = (juce::Time::getMillisecondCounterHiRes() - wall0) / 1000.0;
        const double cpu = Korvane::TestSupport::ProcessCpuSeconds() - cpu0;
        const double frames = static_cast<double>(e.comp->GetRenderedFrameCount() - frames0);
        const double passes = static_cast<double>(e.editor->passes.load() - passes0);
        const double ns = static_cast<double>(e.editor->nanoseconds.load() - ns0);
        // the deferred publishing (sampling, uploads to the shared state)
        // runs from the message loop; it is counted by the editor itself
        const double published = static_cast<double>(e.editor->GetUpdateNanoseconds() - published0);
        state.counters["render_us_per_frame"] = passes > 0 ? ns / passes / 1000.0 : 0.0;
        state.counters["update_us_per_frame"] = updates > 0 ? static_cast<double>(updateNs) / updates / 1000.0 : 0.0;
        state.counters["publish_us_per_frame"] = frames > 0 ? published / frames / 1000.0 : 0.0;
        state.counters["frame_request_us"] = updates > 0 ? static_cast<double>(triggerNs) / updates / 1000.0 : 0.0;
        state.counters["curve_samplings"] = static_cast<double>(e.editor->GetPolylineBuildCount() - builds0);
        state.counters["model_changes"] = static_cast<double>(modelChanges);
        state.counters["vertices"] = static_cast<double>(e.editor->GetPublishedPolyline().size() / 2);
        state.counters["cpu_us_per_frame"] = frames > 0 ? cpu / frames * 1e6 : 0.0;
        state.counters["cpu_share_of_core"] = cpu / wall;
        state.counters["frames_per_s"] = frames / wall;
    }
}

void BM_FunctionEditorMarker(benchmark::State& state) { RunMarker(state, 0); }
void BM_FunctionEditorMarkerAndDrag(benchmark::State& state) { RunMarker(state, 10); }

BENCHMARK(BM_FunctionEditorMarker)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_FunctionEditorMarkerAndDrag)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
