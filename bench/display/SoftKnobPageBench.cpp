// A page of 100 knobs (gradient value arcs, ring and centre shadows, centre
// discs) at 1200 x 800 in a window with software painting; every 20 ms ten
// knobs change value. Reported: process CPU time over wall time as a share
// of one core, frames per second, and the area one value change repaints
// (pixels, against the knob's 120 x 80).
// Runs for QV_BENCH_SECONDS (5 by default). Needs an X display (xvfb-run).
#include <benchmark/benchmark.h>

#include "XlibSetup.h"

#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "testsupport/ProcessCpu.h"
#include "jucekorvanelib/widgets/sliders/Sliders.h"
#include "jucekorvanelib/widgets/sliders/views/SoftKnob.h"

using namespace Korvane::JuceKorvaneLib;

namespace {

struct Value
{
    float v = 0.0f;
};

class Controller : public IParameterController
{
public:
    Controller(int id, Value& value) : mId(id), mValue(value) {}
    float GetValue() const override { return mValue.v; }
    bool IsDiscrete() const override { return false; }
    int GetNbValues() const override { return 0; }
    float GetDefaultValue() const override { return 0.0f; }
    const std::string& GetName() const override { return mName; }
    std::string GetValueText() const override { return {}; }
    const std::vector<std::string>& GetItemList() const override { return mItems; }
    void SetValueFromGui(float v, bool) override { mValue.v = v; }
    int32_t GetParamId() const override { return mId; }

private:
    int mId;
    Value& mValue;
    std::string mName = "p";
    std::vector<std::string> mItems;
};

class Generator : public IParameterControllerGenerator
{
public:
    IParameterController* CreateParameterController(int id, SmartComponent*, IViewControlled*) override
    {
        return new Controller(id, values[id]);
    }
    void RebindParameterController(IParameterController*, int) override {}
    std::map<int, Value> values;
};

// The page under the knobs; it adds up the areas it is asked to repaint
// (after its children, where the clip is the whole repainted area).
class Page : public juce::Component
{
public:
    void paint(juce::Graphics& g) override { g.fillAll(juce::Colour(0xFF202020)); }
    void paintOverChildren(juce::Graphics& g) override
    {
        const juce::Rectangle<int> clip = g.getClipBounds();
        paintedPixels += static_cast<double>(clip.getWidth()) * clip.getHeight();
    }
    double paintedPixels = 0.0;
};

int Seconds()
{
    const char* s = std::getenv("QV_BENCH_SECONDS");
    return s != nullptr ? std::max(1, std::atoi(s)) : 5;
}

void BM_SoftKnobPage(benchmark::State& state)
{
    if (!displaybench::kXReady || std::getenv("DISPLAY") == nullptr) {
        state.SkipWithError("needs an X display (xvfb-run)");
        return;
    }
    juce::ScopedJuceInitialiser_GUI gui;
    auto* mm = juce::MessageManager::getInstance();
    Generator generator;
    Page page;
    page.setSize(1200, 800);
    std::vector<std::unique_ptr<ISlider>> knobs;
    GradientInfo gradient;
    gradient.type = GradientInfo::Angular;
    gradient.x0 = 0.5f;
    gradient.y0 = 0.5f;
    gradient.x1 = 0.5f;
    gradient.y1 = 0.0f;
    gradient.colours = {{0.0f, 0xFF3080FF}, {1.0f, 0xFFFF4060}};
    for (int i = 0; i < 100; ++i) {
        generator.values[i].v = static_cast<float>(i % 10) / 10.0f;
        std::unique_ptr<ISlider> slider(CreateSliderFromNames("softknob", "", "k" + std::to_string(i), ISliderAttribute(),
                                                              &generator, {i}));
        auto* knob = static_cast<SoftKnob*>(slider.get());
        knob->GetBackground().SetColour(juce::Colour(0xFF404040));
        knob->GetForeground().SetColour(juce::Colour(0xFF3080FF));
        knob->GetForeground().SetGradientOn(true);
        knob->mRingGradient = gradient;
        knob->mCenterColour = juce::Colour(0xFF606060);
        knob->mCenterHoverColour = knob->mCenterColour;
        knob->mCenterSizeAttr = knob->mHoverCenterSize = 0.5f;
        const bool shadows = state.range(0) != 0;
        knob->mCenterShadow = shadows;
        knob->mRingDropShadow.radius = shadows ? 4.0f : 0.0f;
        knob->mRingDropShadow.offsetY = 2;
        knob->mRingDropShadowPosition = SoftKnob::kShadowForeground;  // under the value arc only
        knob->mMaxAngleColour = juce::Colours::white;
        knob->setBounds((i % 10) * 120, (i / 10) * 80, 120, 80);
        page.addAndMakeVisible(knob);
        knobs.push_back(std::move(slider));
    }
    page.addToDesktop(0);
    page.setVisible(true);
    mm->runDispatchLoopUntil(500);

    const int seconds = Seconds();
    const int changesPerFrame = static_cast<int>(state.range(1));
    for (auto _ : state) {
        const double cpu0 = Korvane::TestSupport::ProcessCpuSeconds();
        const double t0 = juce::Time::getMillisecondCounterHiRes();
        int frame = 0;
        while (juce::Time::getMillisecondCounterHiRes() - t0 < seconds * 1000.0) {
            for (int k = 0; k < changesPerFrame; ++k) {
                const int i = (frame * 10 + k * 7) % 100;
                Value& v = generator.values[i];
                v.v = std::fmod(v.v + 0.013f, 1.0f);
                knobs[static_cast<std::size_t>(i)]->UpdateViewFromModel(i);
            }
            ++frame;
            mm->runDispatchLoopUntil(20);
        }
        const double wall = (juce::Time::getMillisecondCounterHiRes() - t0) / 1000.0;
        const double cpu = Korvane::TestSupport::ProcessCpuSeconds() - cpu0;
        state.counters["cpu_share_of_core"] = cpu / wall;
        state.counters["frames_per_s"] = frame / wall;
    }
    // The area one value change repaints, on average over ten knobs changed
    // one at a time.
    mm->runDispatchLoopUntil(200);
    double painted = 0.0;
    for (int i = 5; i < 100; i += 10) {
        page.paintedPixels = 0.0;
        Value& v = generator.values[i];
        v.v = std::fmod(v.v + 0.013f, 1.0f);
        knobs[static_cast<std::size_t>(i)]->UpdateViewFromModel(i);
        mm->runDispatchLoopUntil(100);
        painted += page.paintedPixels;
    }
    state.counters["repaint_px_one_change"] = painted / 10.0;
    state.counters["knob_px"] = 120.0 * 80.0;
    page.removeFromDesktop();
}

}  // namespace

// Arguments: 1 with the ring and centre shadows, 0 without; the knobs changed
// per frame (0: the still page, the cost of the message loop and timers).
BENCHMARK(BM_SoftKnobPage)
    ->Args({1, 10})
    ->Args({0, 10})
    ->Args({1, 0})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
