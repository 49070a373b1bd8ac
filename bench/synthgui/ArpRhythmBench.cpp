// One frame of the arpeggiator rhythm view of 300 x 300 with four enabled
// arpeggiators on their rails: each arpeggiator's position moves on (the
// parameter notifications of the message thread), a flash fades (the 30 ms
// timer's tick) and the view is painted into an image, as its repaint
// would. At 50 frames a second a frame may take 20 ms; the widget's own
// work is the figure. The on-screen variant shows the view in a desktop
// window (xvfb-run) for QV_BENCH_SECONDS (5 by default) at 50 frames a
// second and reports the widget's own work per frame (position updates and
// its paint) beside the whole process's CPU time.
#include <benchmark/benchmark.h>

#include "XlibSetup.h"

#include <atomic>
#include <chrono>
#include <cstdlib>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "basictools/XmlTools.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "plugincommon/synth/controller/gui/ArpRhythmVisualizer.h"
#include "testsupport/ProcessCpu.h"

namespace {

using namespace Korvane::JuceKorvaneLib;
using namespace Korvane::JuceKorvaneLib::DeclarativeUI;
using Korvane::PluginCommon::ArpRhythmVisualizer;

// Holds the state behind one parameter, shared by the benchmark and the view. The fixture writes a
// value here and calls UpdateViewFromModel; the view then reads it back through the Controller for
// that id, so a frame's data takes the route value, notification, controller, view.
struct Param
{
    std::string name;
    // The names of a discrete parameter's values; an empty list makes the parameter continuous.
    std::vector<std::string> items;
    float value = 0.0f;
    // The contents of a data parameter, used when `data` is set.
    std::string bytes;
    bool data = false;
};

// Adapts a Param to the interface the view reads. It refers to the Param and copies nothing, so a
// value changed by Advance is seen at the next GetValue.
class Controller : public IParameterController
{
public:
    Controller(int id, Param& p) : mId(id), mP(p) {}
    float GetValue() const override { return mP.value; }
    bool IsDiscrete() const override { return !mP.items.empty(); }
    int GetNbValues() const override { return static_cast<int>(mP.items.size()); }
    float GetDefaultValue() const override { return 0.0f; }
    const std::string& GetName() const override { return mP.name; }
    std::string GetValueText() const override { return {}; }
    const std::vector<std::string>& GetItemList() const override { return mP.items; }
    void SetValueFromGui(float value, bool) override { mP.value = value; }
    bool IsData() const override { return mP.data; }
    // 17 is the size of the pattern the fixture sets up: one byte for the step count and 16 for
    // the steps.
    int32_t GetDataSize() const override { return mP.data ? 17 : 0; }
    DataView GetData() const override
    {
        // The view points into the Param's own string, so it holds only until the bytes are
        // assigned again.
        return {reinterpret_cast<const uint8_t*>(mP.bytes.data()), static_cast<int32_t>(mP.bytes.size())};
    }
    void SetDataFromGui(DataView data, bool) override
    {
        // Copies the bytes, so the caller's buffer need not outlive the call.
        mP.bytes.assign(reinterpret_cast<const char*>(data.data), static_cast<std::size_t>(data.size));
    }
    int32_t GetParamId() const override { return mId; }

private:
    int mId;
    Param& mP;
};

class Generator : public IParameterControllerGenerator
{
public:
    // Answers a new controller on each call and keeps no pointer to it. An id the fixture did not
    // add gives null.
    IParameterController* CreateParameterController(int id, SmartComponent*, IViewControlled*) override
    {
        auto it = params.find(id);
        return it == params.end() ? nullptr : new Controller(id, it->second);
    }
    void RebindParameterController(IParameterController*, int) override {}
    // Controllers refer to the elements directly. A std::map leaves its elements in place when
    // others are inserted, so those references stay valid.
    std::map<int, Param> params;
};

// The view with its parameters: a pattern of 16 steps, four enabled
// arpeggiators on rails of 260, 200, 140 and 80 pixels.
template <class View>
struct Fixture
{
    // The parameters are all registered before the view is built, as the view gets its list and
    // generator in the constructor. The attributes and the first values follow.
    Fixture()
    {
        // Appends the title and the id together, so that names[i] and ids[i] belong to the same
        // parameter.
        auto add = [&](int id, const std::string& title, Param p) {
            generator.params[id] = std::move(p);
            list.names.push_back(title);
            list.ids.push_back(id);
        };
        // Byte 0 holds the step count, byte 1 + i the step i. The loop sets steps 0, 3, 6, 9, 12
        // and 15, so the last byte written is 16, the end of the 17.
        Param pattern{"Pattern", {}, 0.0f, std::string(17, '\0'), true};
        pattern.bytes[0] = 16;
        for (int i = 0; i < 16; i += 3)
            pattern.bytes[1 + static_cast<std::size_t>(i)] = 1;
        add(1, "pattern", pattern);
        Param length{"Length", {}, 1.0f, {}, false};
        for (int i = 1; i <= 16; ++i)
            length.items.push_back(std::to_string(i));
        add(2, "length", length);
        // The tens of an id tell the kind, the units the arpeggiator: k = 2 gives the ids 12, 22
        // and 32, with titles ending in "-3".
        for (int k = 0; k < 4; ++k) {
            const std::string n = std::to_string(k + 1);
            add(10 + k, "current-step-" + n, Param{"Step" + n, {}, 0.0f, {}, false});
            add(20 + k, "enable-arp-" + n, Param{"Enable" + n, {"Off", "On"}, 1.0f, {}, false});
            add(30 + k, "solo-arp-" + n, Param{"Solo" + n, {"Off", "On"}, 0.0f, {}, false});
        }
        list.generator = &generator;
        view = std::make_unique<View>("arp", &generator, list);
        view->setSize(300, 300);
        SShared shared;
        Korvane::XmlDocument attributes(R"(<arp circle-sizes="260,200,140,80" step-size="18"/>)", false, "arp");
        view->ReadAttributes(attributes.mRoot, shared);
        // Brings the pattern, the length and the four enable switches into the view. The current
        // steps, 10 to 13, follow with each Advance.
        for (int id : {1, 2, 20, 21, 22, 23})
            view->UpdateViewFromModel(id);
    }
    // One frame's new positions, as the engine's notifications bring them.
    void Advance()
    {
        // A position stays within 0 to just under 1. One subtraction is enough, since every speed
        // is far below 1: the fourth starts at 0.3, reaches about 1.008 after 68 frames and goes
        // on from about 0.008.
        for (int k = 0; k < 4; ++k) {
            position[k] += speed[k];
            if (position[k] >= 1.0f)
                position[k] -= 1.0f;
            // The value must be stored before the update, because the view reads it from there.
            generator.params[10 + k].value = position[k];
            view->UpdateViewFromModel(10 + k);
        }
    }
    // Declared before the view, so it is destroyed after it, along with the parameters the
    // controllers refer to.
    Generator generator;
    ParamList list;
    std::unique_ptr<View> view;
    float position[4] = {0.0f, 0.1f, 0.2f, 0.3f};
    // One turn takes 48, 64, 80 and 96 frames, so the four positions keep shifting against each
    // other instead of repeating one picture.
    const float speed[4] = {1.0f / 48.0f, 1.0f / 64.0f, 1.0f / 80.0f, 1.0f / 96.0f};
};

void BM_ArpRhythmFrameFourArpeggiators(benchmark::State& state)
{
    Fixture<ArpRhythmVisualizer> f;
    juce::Image image(juce::Image::ARGB, 300, 300, true);
    for (auto _ : state) {
        f.Advance();
        // Called by hand: no message loop runs between these frames, so the timer would not fire
        // by itself.
        f.view->timerCallback();
        juce::Graphics g(image);
        f.view->paintEntireComponent(g, false);
        benchmark::DoNotOptimize(image.getPixelAt(150, 20));
    }
    state.counters["frame_ms"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Times its own paint.
class TimedView : public ArpRhythmVisualizer
{
public:
    using ArpRhythmVisualizer::ArpRhythmVisualizer;
    // Times only the widget's own drawing; the window's work around it stays outside the two clock
    // readings.
    void paint(juce::Graphics& g) override
    {
        const auto t0 = std::chrono::steady_clock::now();
        ArpRhythmVisualizer::paint(g);
        nanoseconds += static_cast<uint64_t>(
            std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - t0).count());
        ++paints;
    }
    // Both totals only grow, so a reader takes the difference between two moments.
    uint64_t nanoseconds = 0;
    uint64_t paints = 0;
};

void BM_ArpRhythmOnScreenAt50Fps(benchmark::State& state)
{
    // Ends the benchmark before a window is created if there is no display to show it on.
    if (!displaybench::kXReady || std::getenv("DISPLAY") == nullptr) {
        state.SkipWithError("needs an X display (xvfb-run)");
        return;
    }
    const char* text = std::getenv("QV_BENCH_SECONDS");
    // atof gives 0 for text that is no number, so such a text, zero or a negative value all lead
    // to 5 seconds.
    const double seconds = text != nullptr && std::atof(text) > 0 ? std::atof(text) : 5.0;
    for (auto _ : state) {
        Fixture<TimedView> f;
        f.view->addToDesktop(0);
        f.view->setVisible(true);
        auto* mm = juce::MessageManager::getInstance();
        // About 200 ms of message handling for the window to appear and paint first. The starting
        // figures are read afterwards, so this is not counted.
        for (int i = 0; i < 10; ++i)
            mm->runDispatchLoopUntil(20);
        const uint64_t paints0 = f.view->paints;
        const uint64_t paintNs0 = f.view->nanoseconds;
        uint64_t updateNs = 0;
        uint64_t frames = 0;
        const double cpu0 = Korvane::TestSupport::ProcessCpuSeconds();
        const double wall0 = juce::Time::getMillisecondCounterHiRes();
        while (juce::Time::getMillisecondCounterHiRes() - wall0 < seconds * 1000.0) {
            const auto t0 = std::chrono::steady_clock::now();
            f.Advance();
            updateNs += static_cast<uint64_t>(
                std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - t0).count());
            ++frames;
            // Paints and timer ticks run in here, as messages. The paint is therefore not part of
            // updateNs, and TimedView adds it up separately.
            mm->runDispatchLoopUntil(20);
        }
        const double wall = (juce::Time::getMillisecondCounterHiRes() - wall0) / 1000.0;
        const double cpu = Korvane::TestSupport::ProcessCpuSeconds() - cpu0;
        const double paints = static_cast<double>(f.view->paints - paints0);
        // Nanoseconds of updates and paints together. With 3,000,000 ns over 250 frames, the
        // figure below is 12 microseconds per frame.
        const double own = static_cast<double>(updateNs + (f.view->nanoseconds - paintNs0));
        state.counters["own_us_per_frame"] = frames > 0 ? own / static_cast<double>(frames) / 1000.0 : 0.0;
        state.counters["paint_us_per_paint"] =
            paints > 0 ? static_cast<double>(f.view->nanoseconds - paintNs0) / paints / 1000.0 : 0.0;
        // Can differ from the frame rate, since the system may merge several repaint requests into
        // one paint.
        state.counters["paints_per_s"] = paints / wall;
        // Processor time of the whole process over elapsed time: 0.5 s in 5 s gives 0.1 of a core.
        state.counters["cpu_share_of_core"] = cpu / wall;
        f.view->removeFromDesktop();
    }
}

}  // namespace

BENCHMARK(BM_ArpRhythmFrameFourArpeggiators)->Unit(benchmark::kMillisecond);
// A single pass, since the loop inside already lasts the chosen number of seconds.
BENCHMARK(BM_ArpRhythmOnScreenAt50Fps)->Iterations(1)->Unit(benchmark::kSecond);
