// A page of 100 legacy knobs ("knob" elements) drawn from 64-frame film
// strips (64 x 64 pixel frames written as PNG files for the run) at
// 1200 x 800 in a window with software painting; every 20 ms ten knobs
// change value. Reported: process CPU time over wall time as a share of one
// core, frames per second, and the area one value change repaints.
// Runs for QV_BENCH_SECONDS (5 by default). Needs an X display (xvfb-run).
#include <benchmark/benchmark.h>

#include "XlibSetup.h"

#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "jucekorvanelib/widgets/knobs/Slider.h"
#include "testsupport/ProcessCpu.h"

using namespace Korvane::JuceKorvaneLib;
using namespace Korvane::JuceKorvaneLib::DeclarativeUI;

namespace {

constexpr int kFrames = 64;
constexpr int kFrameSize = 64;

// Each knob's value sits in the generator's map, whose entries keep their address when others are
// added. The reference in a controller therefore stays valid while the remaining knobs are
// created.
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
    // Only stores the value and tells no view; the benchmark calls UpdateViewFromModel itself
    // after each change.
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
        // Indexing the map creates a missing entry with value 0. The generator keeps no pointer to
        // the new controller.
        return new Controller(id, values[id]);
    }
    void RebindParameterController(IParameterController*, int) override {}
    std::map<int, Value> values;
};

// The page under the knobs; it adds up the areas it is asked to repaint.
class Page : public juce::Component
{
public:
    void paint(juce::Graphics& g) override { g.fillAll(juce::Colour(0xFF202020)); }
    void paintOverChildren(juce::Graphics& g) override
    {
        // This runs after the page and its knobs are painted, so the clip covers what this pass
        // redraws. It is a bounding box: two distant areas painted in one pass count with the
        // space between them.
        const juce::Rectangle<int> clip = g.getClipBounds();
        paintedPixels += static_cast<double>(clip.getWidth()) * clip.getHeight();
    }
    double paintedPixels = 0.0;
};

// The strip "dial.png" and its frames "dial1.png" .. "dial64.png": a dark
// disc with a pointer at the frame's angle.
juce::File WriteStrip(const juce::File& folder)
{
    // Takes a frame from 0 to 63. The inner scope ends the Graphics before the image is encoded,
    // so that the drawing is complete by then.
    const auto write = [&](const juce::String& name, int frame) {
        juce::Image image(juce::Image::ARGB, kFrameSize, kFrameSize, true);
        {
            juce::Graphics g(image);
            g.setColour(juce::Colour(0xFF3A3A40));
            g.fillEllipse(4.0f, 4.0f, kFrameSize - 8.0f, kFrameSize - 8.0f);
            // The angle runs from -2.6 to 2.6 radians with 0 pointing up. Frame 0 puts the
            // pointer's tip near (19.6, 52.6), at the lower left; frame 63 mirrors it at the lower
            // right.
            const float a = -2.6f + 5.2f * static_cast<float>(frame) / static_cast<float>(kFrames - 1);
            const float c = kFrameSize * 0.5f;
            g.setColour(juce::Colour(0xFFFF8030));
            g.drawLine(c, c, c + std::sin(a) * (c - 8.0f), c - std::cos(a) * (c - 8.0f), 3.0f);
        }
        juce::FileOutputStream out(folder.getChildFile(name));
        juce::PNGImageFormat().writeImageToStream(image, out);
    };
    // Has the same picture as "dial1.png", because the numbered files start at 1 and their frames
    // at 0.
    write("dial.png", 0);
    for (int i = 1; i <= kFrames; ++i)
        write("dial" + juce::String(i) + ".png", i - 1);
    return folder.getChildFile("dial.png");
}

int Seconds()
{
    const char* s = std::getenv("QV_BENCH_SECONDS");
    // Text that is not a number reads as 0 and is raised to 1, so the measuring loop has a
    // positive length.
    return s != nullptr ? std::max(1, std::atoi(s)) : 5;
}

void BM_LegacyKnobPage(benchmark::State& state)
{
    if (!displaybench::kXReady || std::getenv("DISPLAY") == nullptr) {
        state.SkipWithError("needs an X display (xvfb-run)");
        return;
    }
    juce::ScopedJuceInitialiser_GUI gui;
    auto* mm = juce::MessageManager::getInstance();
    juce::TemporaryFile folderFile;
    const juce::File folder = folderFile.getFile();
    folder.createDirectory();
    const std::string strip = WriteStrip(folder).getFullPathName().toStdString();
    Generator generator;
    Page page;
    page.setSize(1200, 800);
    // Declared after the generator and the page, so that an early return destroys the knobs before
    // the two objects they depend on.
    std::vector<std::unique_ptr<Slider>> knobs;
    SSliderAttribute attributes;
    attributes.image = strip;
    attributes.imageCount = kFrames;
    for (int i = 0; i < 100; ++i) {
        generator.values[i].v = static_cast<float>(i % 10) / 10.0f;
        auto knob = std::make_unique<Slider>("k" + std::to_string(i), attributes, &generator, i);
        if (!knob->ReloadImage("image", strip)) {
            state.SkipWithError("the strip could not be loaded");
            return;
        }
        // Ten columns of 120 and ten rows of 80 pixels, with the knob centred in its cell. Knob 37
        // is in column 7, row 3, and lands at (868, 248).
        knob->setBounds((i % 10) * 120 + 28, (i / 10) * 80 + 8, kFrameSize, kFrameSize);
        knob->UpdateViewFromModel(i);
        page.addAndMakeVisible(knob.get());
        knobs.push_back(std::move(knob));
    }
    page.addToDesktop(0);
    page.setVisible(true);
    // Lets the window appear and the first full paint pass before any time is taken.
    mm->runDispatchLoopUntil(500);

    const int seconds = Seconds();
    const int changesPerFrame = static_cast<int>(state.range(0));
    for (auto _ : state) {
        const double cpu0 = Korvane::TestSupport::ProcessCpuSeconds();
        const double t0 = juce::Time::getMillisecondCounterHiRes();
        int frame = 0;
        while (juce::Time::getMillisecondCounterHiRes() - t0 < seconds * 1000.0) {
            for (int k = 0; k < changesPerFrame; ++k) {
                // Frame 0 changes knobs 0, 7, 14 to 63, frame 1 knobs 10, 17 to 73. With ten
                // changes the indices of one frame are all different, since multiples of 7 below
                // 70 do not meet modulo 100.
                const int i = (frame * 10 + k * 7) % 100;
                Value& v = generator.values[i];
                // Wraps to stay below 1: 0.99 becomes 0.003. The step is a little smaller than the
                // 1/63 between two strip frames.
                v.v = std::fmod(v.v + 0.013f, 1.0f);
                knobs[static_cast<std::size_t>(i)]->UpdateViewFromModel(i);
            }
            // Counts passes of this loop, not paints, so frames_per_s stays near or below 50 and
            // is also reported for the still page.
            ++frame;
            mm->runDispatchLoopUntil(20);
        }
        const double wall = (juce::Time::getMillisecondCounterHiRes() - t0) / 1000.0;
        const double cpu = Korvane::TestSupport::ProcessCpuSeconds() - cpu0;
        state.counters["cpu_share_of_core"] = cpu / wall;
        state.counters["frames_per_s"] = frame / wall;
    }
    // Repaints left over from the timed loop must be done by now, or they would be added to the
    // first single change below.
    mm->runDispatchLoopUntil(200);
    double painted = 0.0;
    // Visits the ten knobs 5, 15 to 95, hence the division by 10 below. The step of 0.05 spans
    // about three strip frames, so the picture has to change.
    for (int i = 5; i < 100; i += 10) {
        page.paintedPixels = 0.0;
        Value& v = generator.values[i];
        v.v = std::fmod(v.v + 0.05f, 1.0f);
        knobs[static_cast<std::size_t>(i)]->UpdateViewFromModel(i);
        mm->runDispatchLoopUntil(100);
        painted += page.paintedPixels;
    }
    state.counters["repaint_px_one_change"] = painted / 10.0;
    // The area of one knob, 4096 pixels, to compare with the repainted area above.
    state.counters["knob_px"] = static_cast<double>(kFrameSize * kFrameSize);
    page.removeFromDesktop();
    knobs.clear();
    folder.deleteRecursively();
}

}  // namespace

// Argument: the knobs changed per frame (0: the still page).
BENCHMARK(BM_LegacyKnobPage)->Arg(10)->Arg(0)->Iterations(1)->Unit(benchmark::kSecond);
