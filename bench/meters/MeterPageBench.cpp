// A page of 1200 x 800 with two oscilloscopes (a remanence and an OpenGL
// oscilloscope), four meters (two soft meters, an image-strip meter on its
// plain bar, the circular bands) and a two-stream tracer, fed at 48 kHz by a
// producer thread that writes the engine's feedback streams block by block
// as the audio thread does, drawn at 50 frames a second for QV_BENCH_SECONDS
// (10 by default). Reported per frame: the widgets' own work, timed inside
// the program as the CPU time of the calling thread: their timer ticks (the
// pulls of the rings, the reduction to display values, the geometry), the
// parameter updates of the meters and their RenderOpenGL calls; beside it the
// whole process's CPU time and share of one core (llvmpipe rasterises on
// the CPU). Reported per tick: the allocations made inside the ticks, which
// must be 0 once running. Needs an X display (xvfb-run); skipped when no
// OpenGL context comes up.
#include <benchmark/benchmark.h>

#include "benchsupport/BenchTiming.h"
#include "testsupport/AllocationCounter.h"
#include "XlibSetup.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <time.h>
#include <vector>

#include "jucekorvanelib/DeclarativeUI/BaseView.h"
#include "jucekorvanelib/DeclarativeUI/ViewComp.h"
#include "jucekorvanelib/widgets/meters/CircularBandsViewer.h"
#include "jucekorvanelib/widgets/meters/IVuMeter.h"
#include "jucekorvanelib/widgets/meters/VuMeter.h"
#include "jucekorvanelib/widgets/scopes/Oscilloscopes.h"
#include "jucekorvanelib/widgets/scopes/StreamFeedbackTracer.h"
#include "testsupport/ProcessCpu.h"
#include "wrapperlib/KorvaneProcessor/ProcessDataManager.h"


namespace {

using namespace Korvane::JuceKorvaneLib;
using namespace Korvane::JuceKorvaneLib::DeclarativeUI;
using Korvane::WrapperLib::FeedbackStream;

// Atomic because render calls may come from another thread than the one that reads the totals.
struct Stats
{
    std::atomic<uint64_t> ns{0};
    std::atomic<uint64_t> count{0};
    std::atomic<uint64_t> allocations{0};
};
// Sums over all measured widgets; the totals per widget type are kept in Measured.
Stats gTicks, gRenders;

// The calling thread's CPU time in nanoseconds: what the widget itself
// costs, without the time the thread waits while llvmpipe's threads have
// the cores.
uint64_t ThreadNs()
{
    // Two readings can only be subtracted when both come from the same thread. Timed and the
    // callers below keep to this by taking both within one scope.
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<uint64_t>(t.tv_sec) * 1000000000ull + static_cast<uint64_t>(t.tv_nsec);
}

// Adds the CPU time of its scope to the given totals, and the allocations too when counting is
// set. The counter is a running total, so only the difference between start and end is used.
struct Timed
{
    explicit Timed(Stats& s, bool count) : stats(s), counting(count), t0(ThreadNs())
    {
        if (counting)
        {
            before = Korvane::TestSupport::CountedAllocations();
            Korvane::TestSupport::CountAllocationsOnThisThread(true);
        }
    }
    ~Timed()
    {
        // The time is read first, which keeps the allocation bookkeeping below out of it.
        stats.ns += ThreadNs() - t0;
        ++stats.count;
        if (counting)
        {
            Korvane::TestSupport::CountAllocationsOnThisThread(false);
            stats.allocations += static_cast<uint64_t>(Korvane::TestSupport::CountedAllocations() - before);
        }
    }
    Stats& stats;
    bool counting;
    long before = 0;
    uint64_t t0;
};

// Wraps a widget type to time its ticks and renders while leaving its behaviour to the base class.
// The static members exist once per W, so the two soft meters share one set of totals.
template <class W>
class Measured : public W
{
public:
    using W::W;
    void RenderOpenGLContent() override
    {
        // Rendering is timed only; allocations are counted for ticks alone.
        Timed t(gRenders, false);
        W::RenderOpenGLContent();
    }

protected:
    void OnTick() override
    {
        const long before = Korvane::TestSupport::CountedAllocations();
        const uint64_t t0 = ThreadNs();
        {
            // The inner scope ends before the widget's own figures are read, so they include this
            // tick's allocations. Its time goes to gTicks even while counting is off, whereas the
            // own totals below grow only while it is on.
            Timed t(gTicks, counting);
            W::OnTick();
        }
        if (counting)
        {
            ownAllocations += static_cast<uint64_t>(Korvane::TestSupport::CountedAllocations() - before);
            ownNs += ThreadNs() - t0;
            ++ownTicks;
        }
    }

public:
    static inline bool counting = false;
    // These totals are never reset, which fits a benchmark registered with a single iteration.
    static inline std::atomic<uint64_t> ownAllocations{0};
    static inline std::atomic<uint64_t> ownTicks{0};
    static inline std::atomic<uint64_t> ownNs{0};
};

template <class W>
double MicrosecondsPerTick()
{
    const double ticks = static_cast<double>(Measured<W>::ownTicks.load());
    // Nanoseconds per tick, then microseconds: 3,000,000 ns over 1,500 ticks give 2. Without a
    // tick the result is 0 instead of a division by zero.
    return ticks > 0 ? static_cast<double>(Measured<W>::ownNs.load()) / ticks / 1000.0 : 0.0;
}

template <class W>
double AllocationsPerTick()
{
    const double ticks = static_cast<double>(Measured<W>::ownTicks.load());
    return ticks > 0 ? static_cast<double>(Measured<W>::ownAllocations.load()) / ticks : 0.0;
}

// The parameters of the page: stream parameters holding the streams'
// addresses, frequencies as data, levels as values.
struct Param
{
    float value = 0.0f;
    std::string data;
    bool stream = false;
    // A size above 0 is what makes the controller report a data parameter; the levels leave it at
    // 0 and use value.
    int32_t dataSize = 0;
    std::string name = "param";
    std::vector<std::string> items;
};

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
    const std::vector<std::string>& GetItemList() const override { return mParam.items; }
    bool IsData() const override { return mParam.dataSize > 0; }
    bool IsStreamParam() const override { return mParam.stream; }
    int32_t GetDataSize() const override { return mParam.dataSize; }
    DataView GetData() const override
    {
        // The view points into the parameter's string without copying it, so it holds only until
        // that string is assigned again or destroyed.
        return {reinterpret_cast<const uint8_t*>(mParam.data.data()), static_cast<int32_t>(mParam.data.size())};
    }
    // The page's values come from SendLevels alone, so a change from a widget is dropped.
    void SetValueFromGui(float, bool) override {}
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
        // Ids are not checked and must be below 16; the page uses 0 to 13. The vector must not be
        // resized once a controller exists, because the controllers keep references to its
        // elements.
        return new Controller(id, params[static_cast<std::size_t>(id)]);
    }
    void RebindParameterController(IParameterController*, int) override {}
    std::vector<Param> params = std::vector<Param>(16);
};

class Lookup : public IFeedbackStreamLookup
{
public:
    IFeedbackStreamReader* FindFeedbackStream(DataView bytes) override
    {
        // The address is compared with the streams held here and never turned into a pointer, so
        // bytes that match none of them give nullptr.
        const uint64_t address = StreamAddressOf(bytes);
        for (auto& s : streams)
            if (address != 0 && reinterpret_cast<uintptr_t>(&s) == address)
                return &s;
        return nullptr;
    }
    bool IsLiveFeedbackStream(const IFeedbackStreamReader* stream) const override
    {
        for (const auto& s : streams)
            if (&s == stream)
                return true;
        return false;
    }
    // An array keeps the streams at fixed addresses, which matters because parameters 0 to 3 carry
    // these addresses as bytes.
    std::array<FeedbackStream, 4> streams;
};

std::string AddressBytes(const void* p)
{
    // Widened to 64 bits so that there are 8 bytes to copy whatever the pointer size. The length
    // is passed explicitly, because an address may contain zero bytes that would end a C string
    // early.
    const uint64_t address = reinterpret_cast<uintptr_t>(p);
    return std::string(reinterpret_cast<const char*>(&address), 8);
}

struct Page
{
    // The streams and parameter data are filled before any widget is created, so that a widget
    // which reads them while being built finds them ready.
    Page()
    {
        for (auto& s : lookup.streams)
            s.SetSampleRate(48000.0f);
        for (int i = 0; i < 4; ++i)
        {
            auto& p = generator.params[static_cast<std::size_t>(i)];
            p.dataSize = 8;
            p.stream = true;
            p.data = AddressBytes(&lookup.streams[static_cast<std::size_t>(i)]);
        }
        // The frequencies (one note of 220 Hz) and the remanence frequency.
        for (int i : {4, 5})
        {
            auto& p = generator.params[static_cast<std::size_t>(i)];
            p.dataSize = 16;
            // Four floats of 4 bytes make the 16 bytes declared as the data size; the three zeros
            // leave a single note.
            std::vector<float> f{220.0f, 0.0f, 0.0f, 0.0f};
            p.data.assign(reinterpret_cast<const char*>(f.data()), 16);
        }
        comp = std::make_unique<ViewComp>("VIEW");
        comp->setSize(1200, 800);
        comp->SetBackgroundColour(juce::Colour(0xff181818));

        ParamList tracerList;
        tracerList.names = {"AudioStream0", "AudioStream1"};
        tracerList.ids = {0, 1};
        tracer = Add(new Measured<StreamFeedbackTracer>("tracer", &generator,
                                                        tracerList.WithParamNames({"AudioStream0", "AudioStream1"}), 2,
                                                        0, &lookup),
                     {20, 20, 760, 300});
        ParamList remList;
        remList.names = FreePhaseOscilloscopeBase::RoleNames();
        // Parameter 5 is the frequency and 2 the stream, matched to the role names by position.
        // The oscilloscope below is given its stream, 3, first and its frequency, 4, second.
        remList.ids = {5, 2};
        remanence = Add(new Measured<RemanenceOscilloscope>("remanence", &generator, remList, &lookup), {20, 340, 560, 300});
        oscilloscope = Add(new Measured<OpenGLOscilloscope>("oscilloscope", &generator, std::vector<int>{3, 4}, &lookup),
                           {600, 340, 580, 300});
        oscilloscope->SetOpenGLRendered(true);
        for (int i = 0; i < 2; ++i)
        {
            // The soft meters follow levels 8 and 9 and the plain bar level 10. The circular bands
            // take 8 to 13 and so share three levels with the meters.
            auto* m = Add(new Measured<SoftVuMeter>("soft" + std::to_string(i), &generator, 8 + i), {800 + 60 * i, 20, 40, 300});
            m->GetForeground().SetColour(juce::Colour(0xff20c020));
            meters.push_back(m);
        }
        auto* vu = Add(new Measured<VuMeter>("vu", &generator, 10), {920, 20, 40, 300});
        vu->GetForeground().SetColour(juce::Colour(0xff2080ff));
        vuMeter = vu;
        ParamList bands;
        bands.names = {"Band0", "Band1", "Band2", "Band3", "Band4", "Band5"};
        bands.ids = {8, 9, 10, 11, 12, 13};
        // Added without the Measured wrapper, so its ticks and renders stay out of the totals; its
        // level updates are timed with the others in the main loop.
        circular = Add(new CircularBandsViewer("bands", &generator,
                                               bands.WithParamNames({"Band0", "Band1", "Band2", "Band3", "Band4", "Band5"}),
                                               6, juce::Colour(0xffff4040)),
                       {980, 20, 200, 200});
        view = std::make_unique<BaseView>(nullptr, comp.get(), true);
        view->setBounds(0, 0, 1200, 800);
        view->addToDesktop(0);
        view->setVisible(true);
        comp->AttachToBaseView(view.get());
        // The page is built in code, so these loading steps are called by hand, once all widgets
        // are placed and the view is attached.
        for (SmartComponent* c : widgets)
        {
            c->UpdateChildrenBounds();
            c->UpdateAfterChildrenLoading();
        }
        for (auto* m : meters)
            m->StartTicking(40);
        vu->StartTicking(40);
    }
    template <class T>
    T* Add(T* widget, juce::Rectangle<int> bounds)
    {
        // The widget has to be a child of the component before it can attach to its parent's
        // render context. The list keeps plain pointers and deletes nothing.
        widget->setBounds(bounds);
        comp->addAndMakeVisible(widget);
        comp->AddSmartChild(widget);
        widget->AttachToParentRenderContext();
        widgets.push_back(widget);
        return widget;
    }
    ~Page()
    {
        // The view goes first because it was given a raw pointer to the component. The generator
        // and the streams are destroyed only after this body, so they outlive the widgets that use
        // them.
        view.reset();
        comp.reset();
    }
    // The engine's feedback parameters: new levels once a frame.
    void SendLevels(double t)
    {
        for (int i = 8; i < 14; ++i)
        {
            // Levels stay between 0.05 and 0.95 with a period of about 2.1 seconds, and
            // neighbouring ids are shifted by one radian. At t = 0, level 8 is about 0.945.
            generator.params[static_cast<std::size_t>(i)].value =
                static_cast<float>(0.5 + 0.45 * std::sin(t * 3.0 + static_cast<double>(i)));
            // Each of the six ids goes to every widget but the three scopes, whether or not the
            // widget uses it, which makes up to 24 calls a frame.
            for (SmartComponent* c : widgets)
                if (auto* v = dynamic_cast<IViewControlled*>(c); v != nullptr && c != tracer && c != remanence &&
                                                                 c != oscilloscope)
                    v->UpdateViewFromModel(i);
        }
    }

    Generator generator;
    Lookup lookup;
    std::unique_ptr<ViewComp> comp;
    std::unique_ptr<BaseView> view;
    std::vector<SmartComponent*> widgets;
    StreamFeedbackTracer* tracer = nullptr;
    RemanenceOscilloscope* remanence = nullptr;
    Oscilloscope* oscilloscope = nullptr;
    std::vector<SoftVuMeter*> meters;
    VuMeter* vuMeter = nullptr;
    CircularBandsViewer* circular = nullptr;
};

double BenchSeconds()
{
    return Korvane::BenchSupport::BenchSeconds(10.0);
}

// The switch is a static member of each instantiation, so every measured type has to be set here.
// A type left out would report 0 allocations and 0 time per tick.
void SetCounting(bool on)
{
    Measured<StreamFeedbackTracer>::counting = on;
    Measured<RemanenceOscilloscope>::counting = on;
    Measured<OpenGLOscilloscope>::counting = on;
    Measured<SoftVuMeter>::counting = on;
    Measured<VuMeter>::counting = on;
}

void BM_StreamDisplayPage(benchmark::State& state)
{
    static juce::ScopedJuceInitialiser_GUI gui;
    if (!displaybench::kXReady || std::getenv("DISPLAY") == nullptr)
    {
        state.SkipWithError("needs an X display (xvfb-run)");
        return;
    }
    for (auto _ : state)
    {
        Page page;
        std::atomic<bool> run{true};
        // The audio thread: 480 samples every 10 ms into each stream.
        std::thread producer([&] {
            std::vector<float> block(480);
            // The phase carries over from block to block: 480 samples hold 2.2 periods of 220 Hz,
            // so a restart at 0 would put a jump into the wave every 10 ms.
            double phase = 0.0;
            auto next = std::chrono::steady_clock::now();
            while (run)
            {
                for (float& v : block)
                {
                    v = static_cast<float>(0.6 * std::sin(phase) + 0.2 * std::sin(3.0 * phase));
                    phase += 2.0 * juce::MathConstants<double>::pi * 220.0 / 48000.0;
                }
                for (auto& s : page.lookup.streams)
                    s.GetBuffer()->Write(block.data(), block.size());
                next += std::chrono::milliseconds(10);
                // Sleeping until an absolute time keeps the average rate at 48 kHz, since a late
                // block shortens the next wait instead of delaying all later ones.
                std::this_thread::sleep_until(next);
            }
        });
        auto* mm = juce::MessageManager::getInstance();
        const double start = juce::Time::getMillisecondCounterHiRes();
        // Start-up: the context, the first frames, the buffers sized.
        for (int i = 0; i < 50; ++i)
        {
            page.SendLevels((juce::Time::getMillisecondCounterHiRes() - start) / 1000.0);
            mm->runDispatchLoopUntil(20);
        }
        // Checks the context, the finished frames and at least one measured render, so that a page
        // that draws nothing is not reported as a cheap one.
        if (page.comp->GetOpenGLContext() == nullptr || page.comp->GetRenderedFrameCount() == 0 ||
            gRenders.count.load() == 0)
        {
            // The thread must be stopped and joined before returning. It writes into the page's
            // streams, and destroying a joinable std::thread ends the program.
            run = false;
            producer.join();
            state.SkipWithError("no OpenGL context");
            return;
        }
        // The global totals already hold the start-up second, so the results are differences
        // between two snapshots of time, count and allocations.
        const auto snapshot = [](Stats& s) { return std::array<uint64_t, 3>{s.ns.load(), s.count.load(), s.allocations.load()}; };
        const auto ticks0 = snapshot(gTicks), renders0 = snapshot(gRenders);
        uint64_t levelNs = 0;
        SetCounting(true);
        const uint64_t frames0 = page.comp->GetRenderedFrameCount();
        const double cpu0 = Korvane::TestSupport::ProcessCpuSeconds();
        const double wall0 = juce::Time::getMillisecondCounterHiRes();
        const double seconds = BenchSeconds();
        while (juce::Time::getMillisecondCounterHiRes() - wall0 < seconds * 1000.0)
        {
            const uint64_t t0 = ThreadNs();
            page.SendLevels((juce::Time::getMillisecondCounterHiRes() - start) / 1000.0);
            // Covers the level updates only. The ticks run in the dispatch loop below and are
            // timed by Measured, so no work is counted twice.
            levelNs += ThreadNs() - t0;
            mm->runDispatchLoopUntil(1000 / ViewComp::kFrameRate);
        }
        SetCounting(false);
        const double wall = (juce::Time::getMillisecondCounterHiRes() - wall0) / 1000.0;
        const double cpu = Korvane::TestSupport::ProcessCpuSeconds() - cpu0;
        const double frames = static_cast<double>(page.comp->GetRenderedFrameCount() - frames0);
        // The producer ends while the page, and with it the streams, still exists.
        run = false;
        producer.join();
        const auto ticks1 = snapshot(gTicks), renders1 = snapshot(gRenders);
        const double tickNs = static_cast<double>(ticks1[0] - ticks0[0]);
        const double tickCount = static_cast<double>(ticks1[1] - ticks0[1]);
        const double renderNs = static_cast<double>(renders1[0] - renders0[0]);
        // Without a rendered frame the divisor is 1, and the figures per frame become plain
        // totals.
        const double f = frames > 0 ? frames : 1.0;
        // The three timed parts together: 100,000,000 ns over 500 frames are 200 microseconds per
        // frame.
        state.counters["own_us_per_frame"] = (tickNs + renderNs + static_cast<double>(levelNs)) / f / 1000.0;
        state.counters["ticks_us_per_frame"] = tickNs / f / 1000.0;
        state.counters["render_us_per_frame"] = renderNs / f / 1000.0;
        state.counters["levels_us_per_frame"] = static_cast<double>(levelNs) / f / 1000.0;
        state.counters["ticks_per_frame"] = tickCount / f;
        state.counters["allocs_per_tick"] = tickCount > 0 ? static_cast<double>(ticks1[2] - ticks0[2]) / tickCount : 0.0;
        state.counters["allocs_per_tick_tracer"] = AllocationsPerTick<StreamFeedbackTracer>();
        state.counters["allocs_per_tick_remanence"] = AllocationsPerTick<RemanenceOscilloscope>();
        state.counters["allocs_per_tick_oscilloscope"] = AllocationsPerTick<OpenGLOscilloscope>();
        state.counters["allocs_per_tick_softmeter"] = AllocationsPerTick<SoftVuMeter>();
        state.counters["allocs_per_tick_vumeter"] = AllocationsPerTick<VuMeter>();
        state.counters["tick_us_tracer"] = MicrosecondsPerTick<StreamFeedbackTracer>();
        state.counters["tick_us_remanence"] = MicrosecondsPerTick<RemanenceOscilloscope>();
        state.counters["tick_us_oscilloscope"] = MicrosecondsPerTick<OpenGLOscilloscope>();
        state.counters["tick_us_softmeter"] = MicrosecondsPerTick<SoftVuMeter>();
        state.counters["tick_us_vumeter"] = MicrosecondsPerTick<VuMeter>();
        // Process time is in seconds, hence the factor. It also includes the producer thread and
        // the dispatch loop, which the widgets' own figures leave out.
        state.counters["cpu_us_per_frame"] = cpu / f * 1e6;
        state.counters["cpu_share_of_core"] = cpu / wall;
        state.counters["frames_per_s"] = frames / wall;
    }
}

// One iteration already lasts the whole measuring time, so the count is fixed to keep the library
// from repeating it.
BENCHMARK(BM_StreamDisplayPage)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
