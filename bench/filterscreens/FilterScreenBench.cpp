// The filter screens' costs:
// - one evaluation of the drive screen's response for a screen 400 px wide
//   (800 frequencies) with the cutoff at 1 kHz, so ten harmonic images;
// - six screens of 400 x 200 (drive, state-variable, surgical, cluster,
//   reverb, phaser) in an editor window, their cutoff moved every frame at
//   50 fps: the CPU time of the screens' OpenGL passes and of the
//   message-thread updates per frame, timed here, with the whole process's
//   share of one core beside it (llvmpipe's rasteriser included); then as
//   many frames at rest, where "evaluations_at_rest" counts the responses
//   evaluated again (0 expected).
// The window part lasts QV_BENCH_SECONDS (5 by default) and needs an X
// display (xvfb-run); it is skipped when no OpenGL context comes up.
#include <benchmark/benchmark.h>

#include "benchsupport/BenchTiming.h"
#include "XlibSetup.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <type_traits>

#include "basictools/math/mapping/MappingTools.h"
#include "basictools/XmlTools.h"
#include "jucekorvanelib/DeclarativeUI/BaseView.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/DeclarativeUI/ViewComp.h"
#include "jucekorvanelib/widgets/filterscreens/FilterScreens.h"
#include "testsupport/ProcessCpu.h"

using namespace Korvane::JuceKorvaneLib;
using namespace Korvane::JuceKorvaneLib::DeclarativeUI;
namespace FSM = Korvane::JuceKorvaneLib::FilterScreenMath;

namespace {

using Korvane::BenchSupport::ThreadCpuNs;
using Korvane::BenchSupport::BenchSeconds;

// The toolkit for the whole run, never shut down: its shutdown at exit would
// run after other statics are gone.
void EnsureToolkit()
{
    // The function-local static makes the first call start JUCE and turns later calls into no-ops,
    // so each benchmark that creates components can call this at its start, whichever of them is
    // selected to run.
    static juce::ScopedJuceInitialiser_GUI* gui = new juce::ScopedJuceInitialiser_GUI();
    (void)gui;
}

// Times the response function alone: no component, parameter or window is involved, so this one
// runs without EnsureToolkit.
void BM_DriveResponse400px(benchmark::State& state)
{
    const auto scale = Korvane::MappingTools::FrequencyScale::FromRange(20.0, 20000.0);
    const FSM::Values freqs = FSM::GridFrequencies(scale, 400);
    FSM::Values out(freqs.size());
    for (auto _ : state) {
        // The clear sits inside the timed loop, so each evaluation starts from the same zeroed
        // buffer and the figure includes filling it.
        std::fill(out.begin(), out.end(), 0.0f);
        FSM::Rage(freqs, out, 1000.0f, 0.7f, 0.8f);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["points"] = static_cast<double>(freqs.size());
}
BENCHMARK(BM_DriveResponse400px)->Unit(benchmark::kMicrosecond);

// The model side of one parameter. Generator owns it and the controllers refer to it, so a value
// written here is what the next GetValue of those controllers returns.
struct Param
{
    float value = 0.5f;
    // Null unless a benchmark sets it. Only parameter 0, the cutoff, gets one here; GetMapping
    // returns null for the others.
    std::unique_ptr<Korvane::MappingTools::MappingHolder> mapping;
    std::string name = "p";
};

// A view onto one Param, with no value of its own. Nothing is announced when the Param changes,
// which is why the benchmarks call UpdateViewFromModel themselves after writing a value.
class Controller : public IParameterController
{
public:
    Controller(int id, Param& p) : mId(id), mParam(p) {}
    float GetValue() const override { return mParam.value; }
    bool IsDiscrete() const override { return false; }
    int GetNbValues() const override { return 0; }
    float GetDefaultValue() const override { return 0.0f; }
    const std::string& GetName() const override { return mParam.name; }
    std::string GetValueText() const override { return {}; }
    const std::vector<std::string>& GetItemList() const override { return mItems; }
    void SetValueFromGui(float value, bool) override { mParam.value = value; }
    int32_t GetParamId() const override { return mId; }
    const Korvane::MappingTools::MappingHolder* GetMapping() const override { return mParam.mapping.get(); }

private:
    int mId;
    // Refers into Generator::params, so the Generator has to outlive its controllers.
    Param& mParam;
    std::vector<std::string> mItems;
};

class Generator : public IParameterControllerGenerator
{
public:
    IParameterController* CreateParameterController(int id, SmartComponent*, IViewControlled*) override
    {
        // params[id] inserts a default Param for an id not seen before. "p4", "p5" and "p6" come
        // into being this way and stay at 0.5 for the whole run.
        return new Controller(id, params[id]);
    }
    void RebindParameterController(IParameterController*, int) override {}
    // Has to be a container that leaves its elements in place: controllers keep references to them
    // while further ids are still being inserted. A std::map does; a growing std::vector would
    // leave those references dangling.
    std::map<int, Param> params;
};

// Times its own OpenGL passes (thread CPU time of the render thread).
template <class Screen>
class Timed : public Screen
{
public:
    using Screen::Screen;
    void RenderOpenGL(juce::Point<int> offset) override
    {
        const double t0 = ThreadCpuNs();
        Screen::RenderOpenGL(offset);
        // Atomic because the render thread adds while the message thread reads the totals through
        // Sum.
        nanoseconds.fetch_add(static_cast<uint64_t>(ThreadCpuNs() - t0));
        passes.fetch_add(1);
    }
    std::atomic<uint64_t> nanoseconds{0};
    // Read only to find out whether any screen has been drawn at all; the per-frame figures divide
    // by the component's frame count instead.
    std::atomic<uint64_t> passes{0};
};

// A 1200 x 400 window with the six screens in two rows of three, all fed by one Generator. The
// constructor fills in the parameters, then builds the screens, then opens the window; the
// benchmark afterwards writes to generator.params and reads the summed counters.
struct Editor
{
    // The lambda turns a parameter name into its id by dropping the first letter: "p4" gives "4"
    // and so 4. A name without digits after the first letter would make std::stoi throw.
    explicit Editor(bool glow)
        : glowText(glow ? "1" : "0"), shared([](const std::string& name) -> std::pair<int32_t, bool> { return {std::stoi(name.substr(1)), true}; })
    {
        shared.mControllerGenerator = &generator;
        // Every screen names "p0" as its cutoff, so this single entry drives all six, and one
        // write to params[0].value moves them together.
        generator.params[0].mapping = std::make_unique<Korvane::MappingTools::MappingHolder>(20.0f, 20000.0f, 4, 6.0f);
        generator.params[2].value = 0.7f;
        comp = std::make_unique<ViewComp>("VIEW");
        comp->setSize(1200, 400);
        comp->SetBackgroundColour(juce::Colour(0xff181818));
        Add<RageFilterScreen>(0, "<multiple_params param=\"p4\" title=\"Drive\"/>");
        Add<SvfMorphFilterScreen>(1, "<multiple_params param=\"p5\" title=\"Mode\"/>");
        Add<SurgeonFilterScreen>(2, "");
        Add<ClusterFilterScreen>(3, "");
        Add<ReverbFilterScreen>(4, "<multiple_params param=\"p6\" title=\"Damping\"/>");
        Add<PhaserFilterScreen>(5, "");
        // The view receives a plain pointer to comp, so comp is created first. The window is on
        // the desktop and visible before comp is attached to it.
        view = std::make_unique<BaseView>(nullptr, comp.get(), true);
        view->setBounds(0, 0, 1200, 400);
        view->addToDesktop(0);
        view->setVisible(true);
        comp->AttachToBaseView(view.get());
    }
    ~Editor()
    {
        // The view goes before the component it points to. Both go before generator, shared and
        // docs, which as members are destroyed only after this body has run.
        view.reset();
        comp.reset();
    }
    // Builds one screen from XML and places it in the window. `own` is the extra parameter element
    // of that kind of screen, empty for those that use only cutoff and resonance.
    template <class Screen>
    void Add(int slot, const std::string& own)
    {
        const std::string xml = "<screen title=\"s\" draw-glow=\"" + glowText + "\"><multiple_params param=\"p0\" title=\"Cutoff\"/>"
                                "<multiple_params param=\"p2\" title=\"Resonance\"/>" + own + "</screen>";
        docs.push_back(Korvane::ParseXmlString(xml, false));
        // Creating the Timed version leaves the screen's behaviour alone and adds the counters.
        // The concrete type is known only inside this template, so the counters' addresses are
        // stored below, next to the plain IFilterScreen pointer.
        auto* s = IFilterScreen::CreateScreen<Timed<Screen>>(docs.back()->mRoot, "s" + std::to_string(slot), shared);
        s->GetForeground().SetColour(juce::Colour(0xffff4020));
        s->GetBackground().SetColour(juce::Colour(0xff404040));
        // Slot 4, for example, gives 4 % 3 = 1 and 4 / 3 = 1, so x = 400 and y = 200: the middle
        // of the lower row.
        s->setBounds((slot % 3) * 400, (slot / 3) * 200, 400, 200);
        comp->addAndMakeVisible(s);
        comp->AddSmartChild(s);
        s->AttachToParentRenderContext();
        s->UpdateChildrenBounds();
        s->UpdateAfterChildrenLoading();
        screens.push_back(s);
        nanoseconds.push_back(&s->nanoseconds);
        passes.push_back(&s->passes);
    }
    // Adds up one counter over all screens. The totals only ever grow, so a phase is measured as
    // the difference between two calls.
    uint64_t Sum(const std::vector<std::atomic<uint64_t>*>& v) const
    {
        uint64_t n = 0;
        for (auto* a : v)
            n += a->load();
        return n;
    }
    uint64_t Evaluations() const
    {
        uint64_t n = 0;
        for (auto* s : screens)
            n += s->GetEvaluationCount();
        return n;
    }
    std::string glowText;
    Generator generator;
    SShared shared;
    std::vector<std::unique_ptr<Korvane::XmlDocument>> docs;
    std::unique_ptr<ViewComp> comp;
    std::unique_ptr<BaseView> view;
    std::vector<IFilterScreen*> screens;
    std::vector<std::atomic<uint64_t>*> nanoseconds;
    std::vector<std::atomic<uint64_t>*> passes;
};

// The six screens' own work for one frame without a window: the cutoff
// change on the message thread and the rebuild (evaluation, curve, glow
// strip and fill outline) that the OpenGL pass runs before it draws.
void BM_SixFilterScreensUpdateAndRebuild(benchmark::State& state)
{
    EnsureToolkit();
    Generator generator;
    SShared shared([](const std::string& name) -> std::pair<int32_t, bool> { return {std::stoi(name.substr(1)), true}; });
    shared.mControllerGenerator = &generator;
    generator.params[0].mapping = std::make_unique<Korvane::MappingTools::MappingHolder>(20.0f, 20000.0f, 4, 6.0f);
    generator.params[2].value = 0.7f;
    std::vector<std::unique_ptr<Korvane::XmlDocument>> docs;
    std::vector<std::unique_ptr<IFilterScreen>> screens;
    // The null pointer passed as `tag` is never dereferenced; only its type matters, telling the
    // generic lambda which screen class to create.
    auto add = [&](auto* tag, const std::string& own) {
        using Screen = std::remove_pointer_t<decltype(tag)>;
        const std::string xml = "<screen title=\"s\" draw-glow=\"1\"><multiple_params param=\"p0\" title=\"Cutoff\"/>"
                                "<multiple_params param=\"p2\" title=\"Resonance\"/>" + own + "</screen>";
        docs.push_back(Korvane::ParseXmlString(xml, false));
        // The plain screen class, without Timed, since the benchmark loop does the timing here.
        // `screens` is declared after docs, shared and generator and is therefore destroyed before
        // them.
        screens.emplace_back(IFilterScreen::CreateScreen<Screen>(docs.back()->mRoot, "s", shared));
        screens.back()->setBounds(0, 0, 400, 200);
        screens.back()->UpdateChildrenBounds();
        screens.back()->UpdateAfterChildrenLoading();
    };
    add(static_cast<RageFilterScreen*>(nullptr), "<multiple_params param=\"p4\" title=\"Drive\"/>");
    add(static_cast<SvfMorphFilterScreen*>(nullptr), "<multiple_params param=\"p5\" title=\"Mode\"/>");
    add(static_cast<SurgeonFilterScreen*>(nullptr), "");
    add(static_cast<ClusterFilterScreen*>(nullptr), "");
    add(static_cast<ReverbFilterScreen*>(nullptr), "<multiple_params param=\"p6\" title=\"Damping\"/>");
    add(static_cast<PhaserFilterScreen*>(nullptr), "");
    float v = 0.2f;
    for (auto _ : state) {
        // Sweeps from 0.2 to just past 0.8 in about 120 steps, then jumps back. Each iteration has
        // a different cutoff from the one before, so no frame finds the geometry unchanged.
        v = v > 0.8f ? 0.2f : v + 0.005f;
        generator.params[0].value = v;
        for (auto& s : screens) {
            s->UpdateViewFromModel(0);
            s->PrepareFrame();
        }
    }
}
BENCHMARK(BM_SixFilterScreensUpdateAndRebuild)->Unit(benchmark::kMicrosecond);

// Runs in three phases: about a second of repaints for the context to come up, the timed phase
// with the cutoff moving, and a phase at rest. Its results are the counters; the benchmark's own
// time also covers building the window and warming up.
void BM_SixFilterScreensCutoffMoving(benchmark::State& state)
{
    EnsureToolkit();
    if (!displaybench::kXReady || std::getenv("DISPLAY") == nullptr) {
        state.SkipWithError("needs an X display (xvfb-run)");
        return;
    }
    for (auto _ : state) {
        Editor editor(state.range(0) != 0);
        auto* mm = juce::MessageManager::getInstance();
        for (int i = 0; i < 50; ++i) {
            for (auto* s : editor.screens)
                s->TriggerOpenGLRepaint();
            mm->runDispatchLoopUntil(20);
        }
        // A rendered frame alone is not enough: the pass count also has to show that the screens
        // themselves were drawn, or the render figures would be zeros.
        if (editor.comp->GetOpenGLContext() == nullptr || editor.comp->GetRenderedFrameCount() == 0 ||
            editor.Sum(editor.passes) == 0) {
            state.SkipWithError("no OpenGL context");
            return;
        }
        const double seconds = BenchSeconds();
        // Moving: the cutoff changes before every frame.
        const uint64_t frames0 = editor.comp->GetRenderedFrameCount();
        // Starting values, subtracted later so that the warm-up's passes and evaluations stay out
        // of the figures.
        const uint64_t ns0 = editor.Sum(editor.nanoseconds);
        const uint64_t evaluations0 = editor.Evaluations();
        double messageNs = 0.0;
        const double cpu0 = Korvane::TestSupport::ProcessCpuSeconds();
        const double wall0 = juce::Time::getMillisecondCounterHiRes();
        float v = 0.2f;
        int updates = 0;
        while (juce::Time::getMillisecondCounterHiRes() - wall0 < seconds * 1000.0) {
            v = v > 0.8f ? 0.2f : v + 0.005f;
            const double t0 = ThreadCpuNs();
            editor.generator.params[0].value = v;
            for (auto* s : editor.screens)
                s->UpdateViewFromModel(0);
            // Stops before the dispatch loop below, so only the value change and the six view
            // updates are counted, not event handling or waiting.
            messageNs += ThreadCpuNs() - t0;
            ++updates;
            mm->runDispatchLoopUntil(1000 / ViewComp::kFrameRate);
        }
        const double wall = (juce::Time::getMillisecondCounterHiRes() - wall0) / 1000.0;
        const double cpu = Korvane::TestSupport::ProcessCpuSeconds() - cpu0;
        // Frames drawn and updates made can differ, as the render thread keeps its own pace.
        // Render time is therefore divided by frames and message time by updates.
        const double frames = static_cast<double>(editor.comp->GetRenderedFrameCount() - frames0);
        const double renderNs = static_cast<double>(editor.Sum(editor.nanoseconds) - ns0);
        // Nanoseconds to microseconds: 6,000,000 ns over 250 frames are 24,000 ns, so 24 us, for
        // all six screens together.
        state.counters["render_us_per_frame"] = frames > 0 ? renderNs / frames / 1000.0 : 0.0;
        state.counters["message_us_per_frame"] = updates > 0 ? messageNs / updates / 1000.0 : 0.0;
        state.counters["own_us_per_frame"] =
            (frames > 0 ? renderNs / frames / 1000.0 : 0.0) + (updates > 0 ? messageNs / updates / 1000.0 : 0.0);
        // Summed over the screens: one evaluation by each of them in every frame would read as 6.
        state.counters["evaluations_per_frame"] =
            frames > 0 ? static_cast<double>(editor.Evaluations() - evaluations0) / frames : 0.0;
        // CPU seconds of all threads over elapsed seconds: 0.25 is a quarter of one core, and
        // several busy threads can take it above 1.
        state.counters["process_cpu_share_of_core"] = cpu / wall;
        state.counters["frames_per_s"] = frames / wall;
        // At rest: frames asked for, nothing changed.
        for (int i = 0; i < 5; ++i)
            mm->runDispatchLoopUntil(20);
        // Read after the 100 ms of dispatching above, which give frames still due from the last
        // cutoff change time to finish before counting starts.
        const uint64_t restEvaluations0 = editor.Evaluations();
        const double restWall0 = juce::Time::getMillisecondCounterHiRes();
        while (juce::Time::getMillisecondCounterHiRes() - restWall0 < 1000.0) {
            // With no parameter changing, the frames have to be requested here. This phase lasts
            // one second, whatever BenchSeconds returns.
            for (auto* s : editor.screens)
                s->TriggerOpenGLRepaint();
            mm->runDispatchLoopUntil(1000 / ViewComp::kFrameRate);
        }
        // A total for the whole phase, not a figure per frame, so even a single evaluation shows.
        state.counters["evaluations_at_rest"] = static_cast<double>(editor.Evaluations() - restEvaluations0);
    }
}
// Argument 1: with the glow ("draw-glow"), 0: without (the default).
BENCHMARK(BM_SixFilterScreensCutoffMoving)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
