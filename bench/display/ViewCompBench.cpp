// A view component with a synthetic editor (about 300 components, 30 of them
// with images, 10 OpenGL widgets drawing 512-point polylines) at 1200 x 800 in
// a window, run for a number of seconds (QV_BENCH_SECONDS, 10 by default) at
// 50 frames per second. Reported: process CPU time over wall time, as a share
// of one core, idle and with a tenth of the page repainted every frame, with
// and without OpenGL, and with OpenGL but no OpenGL widgets; and the floor of
// an empty OpenGL context asked for 50 frames per second, with and without
// multisampling. Needs an X display (xvfb-run).
#include <benchmark/benchmark.h>

#include "benchsupport/BenchTiming.h"
#include "XlibSetup.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include "jucekorvanelib/DeclarativeUI/BaseView.h"
#include "jucekorvanelib/DeclarativeUI/ViewComp.h"
#include "testsupport/ProcessCpu.h"

using namespace Korvane::JuceKorvaneLib;
using namespace Korvane::JuceKorvaneLib::DeclarativeUI;

namespace {

// Draws a 512-point polyline through OpenGL in its viewport.
class PolylineWidget : public SmartComponent
{
public:
    explicit PolylineWidget(int index) : SmartComponent("gl" + std::to_string(index)), mPhase(index * 0.3f)
    {
        SetOpenGLRendered(true);
        mPoints.resize(512 * 2);
    }
    void RenderOpenGLContent() override
    {
        using namespace juce::gl;
        RootRenderContext* ctx = GetRenderContext();
        const float t = ctx != nullptr ? ctx->mTime : 0.0f;
        for (int i = 0; i < 512; ++i)
        {
            mPoints[static_cast<std::size_t>(2 * i)] = -1.0f + 2.0f * static_cast<float>(i) / 511.0f;
            mPoints[static_cast<std::size_t>(2 * i + 1)] = 0.8f * std::sin(static_cast<float>(i) * 0.05f + t * 4.0f + mPhase);
        }
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glColor4f(0.2f, 0.9f, 0.4f, 1.0f);
        glEnableClientState(GL_VERTEX_ARRAY);
        glVertexPointer(2, GL_FLOAT, 0, mPoints.data());
        glDrawArrays(GL_LINE_STRIP, 0, 512);
        glDisableClientState(GL_VERTEX_ARRAY);
    }

private:
    float mPhase;
    std::vector<float> mPoints;
};

struct Editor
{
    Editor(bool openGL, int openGLWidgets)
    {
        comp = std::make_unique<ViewComp>("VIEW");
        comp->setSize(1200, 800);
        juce::Image image(juce::Image::ARGB, 64, 64, true);
        {
            juce::Graphics g(image);
            g.setGradientFill(juce::ColourGradient(juce::Colours::orange, 0, 0, juce::Colours::purple, 64, 64, false));
            g.fillAll();
        }
        // 20 panels of 14 widgets each, 30 widgets with a prerendered image.
        int count = 0, images = 0;
        for (int p = 0; p < 20; ++p)
        {
            auto* panel = new SmartComponent("panel" + std::to_string(p));
            panel->setBounds((p % 5) * 240, (p / 5) * 200, 240, 200);
            panel->SetBackgroundColour(juce::Colour(0xff202020).brighter(0.05f * static_cast<float>(p % 4)));
            comp->addAndMakeVisible(panel);
            comp->AddSmartChild(panel);
            ++count;
            for (int w = 0; w < 14; ++w)
            {
                auto* widget = new SmartComponent("w" + std::to_string(p) + "_" + std::to_string(w));
                widget->setBounds(8 + (w % 4) * 56, 8 + (w / 4) * 46, 50, 40);
                widget->SetBackgroundColour(juce::Colour(0xff404060));
                widget->SetBorderEnabled(true);
                widget->SetBorderColour(juce::Colours::white);
                widget->SetText("K" + std::to_string(w));
                if (images < 30 && w == 0)
                {
                    widget->SetPrerenderedImage(image);
                    ++images;
                }
                panel->addAndMakeVisible(widget);
                panel->AddSmartChild(widget);
                ++count;
            }
        }
        for (int i = images; i < 30; ++i)
            static_cast<SmartComponent*>(comp->GetChildAt(static_cast<std::size_t>(i % 20))->GetChildAt(1))
                ->SetPrerenderedImage(image);
        for (int i = 0; i < openGLWidgets; ++i)
        {
            auto* gl = new PolylineWidget(i);
            gl->setBounds(10 + (i % 5) * 236, 620 + (i / 5) * 90, 220, 80);
            comp->addAndMakeVisible(gl);
            comp->AddSmartChild(gl);
            gl->AttachToParentRenderContext();
            ++count;
        }
        componentCount = count;
        view = std::make_unique<BaseView>(nullptr, comp.get(), true);
        view->setBounds(0, 0, 1200, 800);
        view->addToDesktop(0);
        view->setVisible(true);
        comp->AttachToBaseView(view.get());
        if (!openGL)
            comp->ReleaseOpenGLContext();
    }
    ~Editor()
    {
        view.reset();
        comp.reset();
    }
    std::unique_ptr<ViewComp> comp;
    std::unique_ptr<BaseView> view;
    int componentCount = 0;
};

double BenchSeconds()
{
    return Korvane::BenchSupport::BenchSeconds(10.0);
}

bool HasDisplay(benchmark::State& state)
{
    static juce::ScopedJuceInitialiser_GUI gui;
    if (displaybench::kXReady && std::getenv("DISPLAY") != nullptr)
        return true;
    state.SkipWithError("needs an X display (xvfb-run)");
    return false;
}

// After a second of start-up (context, version check, first frames), runs the
// message loop for the bench time, calling `step` every 20 ms, and reports
// the CPU share of one core and the frames rendered per second.
void Measure(benchmark::State& state, const std::function<uint64_t()>& frames, const std::function<void()>& step)
{
    auto* mm = juce::MessageManager::getInstance();
    mm->runDispatchLoopUntil(1000);
    const uint64_t framesBefore = frames();
    const double cpu0 = Korvane::TestSupport::ProcessCpuSeconds();
    const double wall0 = juce::Time::getMillisecondCounterHiRes();
    const double seconds = BenchSeconds();
    while (juce::Time::getMillisecondCounterHiRes() - wall0 < seconds * 1000.0)
    {
        step();
        mm->runDispatchLoopUntil(20);
    }
    const double wall = (juce::Time::getMillisecondCounterHiRes() - wall0) / 1000.0;
    const double cpu = Korvane::TestSupport::ProcessCpuSeconds() - cpu0;
    state.counters["cpu_share_of_core"] = cpu / wall;
    state.counters["frames_per_s"] = static_cast<double>(frames() - framesBefore) / wall;
}

// Runs the editor for the bench time; with `repaintShare`, that share of the
// page is repainted every 20 ms (in a band moving over the page).
void RunEditor(benchmark::State& state, bool openGL, double repaintShare, int openGLWidgets = 10)
{
    if (!HasDisplay(state))
        return;
    for (auto _ : state)
    {
        Editor editor(openGL, openGLWidgets);
        int band = 0;
        Measure(
            state, [&] { return editor.comp->GetRenderedFrameCount(); },
            [&] {
                if (repaintShare > 0)
                {
                    const int h = static_cast<int>(800 * repaintShare);
                    editor.comp->repaint(0, (band * h) % 800, 1200, h);
                    ++band;
                }
            });
        state.counters["components"] = editor.componentCount;
        state.counters["opengl"] = editor.comp->GetOpenGLContext() != nullptr ? 1 : 0;
    }
}

// The floor that the toolkit and the OpenGL driver set: a plain component of
// the editor's size with an OpenGL context of the editor's settings (the
// multisampling level given), asked for a frame every 20 ms, whose renderer
// draws nothing.
struct EmptyRenderer : juce::OpenGLRenderer
{
    void newOpenGLContextCreated() override {}
    void renderOpenGL() override { frames.fetch_add(1); }
    void openGLContextClosing() override {}
    std::atomic<uint64_t> frames{0};
};

struct FrameTrigger : juce::Timer
{
    explicit FrameTrigger(juce::OpenGLContext& c) : context(c) {}
    void timerCallback() override { context.triggerRepaint(); }
    juce::OpenGLContext& context;
};

void RunEmptyContext(benchmark::State& state, int multisampling)
{
    if (!HasDisplay(state))
        return;
    for (auto _ : state)
    {
        juce::Component window;
        window.setBounds(0, 0, 1200, 800);
        window.setOpaque(true);
        window.addToDesktop(0);
        window.setVisible(true);
        EmptyRenderer renderer;
        juce::OpenGLContext context;
        context.setRenderer(&renderer);
        juce::OpenGLPixelFormat format(8, 8, 16, 1);
        format.multisamplingLevel = multisampling;
        context.setPixelFormat(format);
        context.setMultisamplingEnabled(multisampling > 0);
        context.setComponentPaintingEnabled(true);
        context.setContinuousRepainting(false);
        context.attachTo(window);
        FrameTrigger trigger(context);
        trigger.startTimer(1000 / ViewComp::kFrameRate);
        Measure(state, [&] { return renderer.frames.load(); }, [] {});
        trigger.stopTimer();
        context.detach();
    }
}

void BM_IdleEmptyContext(benchmark::State& s) { RunEmptyContext(s, 4); }
void BM_IdleEmptyContextNoMultisampling(benchmark::State& s) { RunEmptyContext(s, 0); }

void BM_IdleOpenGL(benchmark::State& s) { RunEditor(s, true, 0.0); }
void BM_TenthRepaintedOpenGL(benchmark::State& s) { RunEditor(s, true, 0.1); }
// The same editor without OpenGL widgets: nothing changes by itself between frames.
void BM_IdleOpenGLNoOpenGLWidgets(benchmark::State& s) { RunEditor(s, true, 0.0, 0); }
void BM_TenthRepaintedOpenGLNoOpenGLWidgets(benchmark::State& s) { RunEditor(s, true, 0.1, 0); }
void BM_IdleSoftware(benchmark::State& s) { RunEditor(s, false, 0.0); }
void BM_TenthRepaintedSoftware(benchmark::State& s) { RunEditor(s, false, 0.1); }

BENCHMARK(BM_IdleEmptyContext)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_IdleEmptyContextNoMultisampling)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_IdleOpenGL)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_TenthRepaintedOpenGL)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_IdleOpenGLNoOpenGLWidgets)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_TenthRepaintedOpenGLNoOpenGLWidgets)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_IdleSoftware)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_TenthRepaintedSoftware)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
