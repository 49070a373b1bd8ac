// An OpenGL-rendered panel of 600 x 400 with 48 labelled, bordered children
// over a view component of 1200 x 800, asked for a frame every 20 ms while
// nothing in it changes. Reported per frame: the time of the panel's own
// OpenGL pass (nothing to repaint into its frame buffer, one textured quad)
// and the process CPU time; with the share of one core and the frame rate.
// The run lasts QV_BENCH_SECONDS (5 by default). Needs an X display
// (xvfb-run); skipped when no OpenGL context comes up.
#include <benchmark/benchmark.h>

#include "benchsupport/BenchTiming.h"
#include "XlibSetup.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include "jucekorvanelib/DeclarativeUI/BaseView.h"
#include "jucekorvanelib/DeclarativeUI/ViewComp.h"
#include "jucekorvanelib/widgets/panels/OpenGLRenderedSmartComponent.h"
#include "testsupport/ProcessCpu.h"

using namespace Korvane::JuceKorvaneLib;
using namespace Korvane::JuceKorvaneLib::DeclarativeUI;

namespace {

using Korvane::BenchSupport::BenchSeconds;

// Times its own OpenGL pass (render thread).
class TimedPanel : public OpenGLRenderedSmartComponent
{
public:
    TimedPanel() : OpenGLRenderedSmartComponent("panel") {}
    void RenderOpenGL(juce::Point<int> offset) override
    {
        const auto t0 = std::chrono::steady_clock::now();
        OpenGLRenderedSmartComponent::RenderOpenGL(offset);
        const auto t1 = std::chrono::steady_clock::now();
        nanoseconds.fetch_add(static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(t1 - t0).count()));
        passes.fetch_add(1);
    }
    std::atomic<uint64_t> nanoseconds{0};
    std::atomic<uint64_t> passes{0};
};

struct Editor
{
    Editor()
    {
        comp = std::make_unique<ViewComp>("VIEW");
        comp->setSize(1200, 800);
        comp->SetBackgroundColour(juce::Colour(0xff181818));
        panel = new TimedPanel();
        panel->setBounds(300, 200, 600, 400);
        panel->SetBackgroundColour(juce::Colour(0xff27272d));
        comp->addAndMakeVisible(panel);
        comp->AddSmartChild(panel);
        for (int i = 0; i < 48; ++i)
        {
            auto* child = new SmartComponent("c" + std::to_string(i));
            child->setBounds(10 + (i % 8) * 73, 10 + (i / 8) * 64, 66, 56);
            child->SetBackgroundColour(juce::Colour(0xff404060));
            child->SetBorderEnabled(true);
            child->SetBorderColour(juce::Colours::white);
            child->SetText("Osc " + std::to_string(i + 1));
            panel->addAndMakeVisible(child);
            panel->AddSmartChild(child);
        }
        panel->AttachToParentRenderContext();
        view = std::make_unique<BaseView>(nullptr, comp.get(), true);
        view->setBounds(0, 0, 1200, 800);
        view->addToDesktop(0);
        view->setVisible(true);
        comp->AttachToBaseView(view.get());
    }
    ~Editor()
    {
        view.reset();
        comp.reset();
    }
    std::unique_ptr<ViewComp> comp;
    std::unique_ptr<BaseView> view;
    TimedPanel* panel = nullptr;
};

void BM_RestingOpenGLPanel(benchmark::State& state)
{
    static juce::ScopedJuceInitialiser_GUI gui;
    if (!displaybench::kXReady || std::getenv("DISPLAY") == nullptr)
    {
        state.SkipWithError("needs an X display (xvfb-run)");
        return;
    }
    for (auto _ : state)
    {
        Editor editor;
        auto* mm = juce::MessageManager::getInstance();
        // Start-up: the context, the first frames, the panel's frame buffer
        // painted once all over.
        for (int i = 0; i < 50; ++i)
        {
            editor.panel->TriggerOpenGLRepaint();
            mm->runDispatchLoopUntil(20);
        }
        if (editor.comp->GetOpenGLContext() == nullptr || editor.comp->GetRenderedFrameCount() == 0 ||
            editor.panel->GetCachedTexture() == nullptr || editor.panel->passes.load() == 0)
        {
            state.SkipWithError("no OpenGL context");
            return;
        }
        const uint64_t frames0 = editor.comp->GetRenderedFrameCount();
        const uint64_t passes0 = editor.panel->passes.load();
        const uint64_t ns0 = editor.panel->nanoseconds.load();
        const double cpu0 = Korvane::TestSupport::ProcessCpuSeconds();
        const double wall0 = juce::Time::getMillisecondCounterHiRes();
        const double seconds = BenchSeconds();
        while (juce::Time::getMillisecondCounterHiRes() - wall0 < seconds * 1000.0)
        {
            editor.panel->TriggerOpenGLRepaint();
            mm->runDispatchLoopUntil(1000 / ViewComp::kFrameRate);
        }
        const double wall = (juce::Time::getMillisecondCounterHiRes() - wall0) / 1000.0;
        const double cpu = Korvane::TestSupport::ProcessCpuSeconds() - cpu0;
        const double frames = static_cast<double>(editor.comp->GetRenderedFrameCount() - frames0);
        const double passes = static_cast<double>(editor.panel->passes.load() - passes0);
        const double ns = static_cast<double>(editor.panel->nanoseconds.load() - ns0);
        state.counters["panel_pass_us_per_frame"] = passes > 0 ? ns / passes / 1000.0 : 0.0;
        state.counters["cpu_us_per_frame"] = frames > 0 ? cpu / frames * 1e6 : 0.0;
        state.counters["cpu_share_of_core"] = cpu / wall;
        state.counters["frames_per_s"] = frames / wall;
    }
}

BENCHMARK(BM_RestingOpenGLPanel)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
