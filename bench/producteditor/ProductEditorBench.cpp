// Opening the product's editor from the real bundle in a host window: the
// whole GUI description built (every page, its templates, styles and skin)
// and its window shown; closing it is not counted. Then each page shown by a
// click on its tab, and its frames at 50 per second, at rest, with one of
// its knobs moved by the host every frame, and with six notes held and the
// arpeggiator playing them (the audio of each frame rendered on this thread,
// its CPU time counted apart): the CPU time of the process's threads per
// frame, the rasteriser's threads ("llvmpipe-*") apart, beside the floor of
// those figures (a window of the host's own alone, and beside an instance
// whose editor is not open). And a click on a page's tab until the window's
// pixels show that page, with the screens at rest or moving.
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "XTestClient.h"

#include "testhost/EditorWindow.h"
#include "testhost/JuceHost.h"
#include "testhost/TestEnv.h"
#include "testsupport/VirtualDisplay.h"

namespace {

namespace fs = std::filesystem;

Korvane::TestSupport::VirtualDisplay& Display()
{
    static Korvane::TestSupport::VirtualDisplay display;
    return display;
}

// The folder of the bundle the benchmarks open: the build's, or the one that
// QV_BENCH_BUNDLE_DIR names (a copy of another build's bundle, to compare).
std::string BundleFolder()
{
    const char* other = std::getenv("QV_BENCH_BUNDLE_DIR");
    return other != nullptr && *other != '\0' ? std::string(other) : std::string(QV_BENCH_BUNDLE_DIR);
}

// A copy of the real bundle whose default skin file holds `skin`'s colours
// (the bundle itself for the default skin).
std::string BundleIn(const std::string& skin)
{
    const std::string bundle = testhost::FindBundle(BundleFolder());
    if (skin == "qv-37" || bundle.empty())
        return bundle;
    const std::string copy = testhost::CopyBundle(bundle, testhost::MakeTempFolder(("editorbench-" + skin).c_str()));
    const fs::path skins = fs::path(copy) / "Contents" / "Resources" / "gui_xml" / "skins";
    fs::copy_file(skins / (skin + ".xml"), skins / "qv-37.xml", fs::copy_options::overwrite_existing);
    return copy;
}

// The X client, the host and the real bundle's instance of a benchmark that
// clicks with the X server's pointer, on the display (a private Xvfb when
// there is none); null, with the reason given to the benchmark, when there
// is no display, the server has no test extension or the plug-in does not
// start. The instance goes first, then the host, then the client.
struct ClickingHost {
    testhost::XClient x;
    testhost::JuceHost host;
    std::unique_ptr<juce::AudioPluginInstance> instance;
};
std::unique_ptr<ClickingHost> StartClickingHost(benchmark::State& state)
{
    if (!Display().Ensure()) {
        state.SkipWithError("no X display and no Xvfb");
        return nullptr;
    }
    auto started = std::make_unique<ClickingHost>();
    if (!started->x.Valid()) {
        state.SkipWithError("no X test extension");
        return nullptr;
    }
    testhost::UseTempProgramData();
    std::string error;
    started->instance = started->host.Create(testhost::FindBundle(BundleFolder()), 48000.0, 256, error);
    if (started->instance == nullptr) {
        state.SkipWithError(error.c_str());
        return nullptr;
    }
    return started;
}

void OpenAndClose(benchmark::State& state, const std::string& skin)
{
    if (!Display().Ensure()) {
        state.SkipWithError("no X display and no Xvfb");
        return;
    }
    testhost::UseTempProgramData();
    const std::string bundle = BundleIn(skin);
    testhost::JuceHost host;
    std::string error;
    auto instance = host.Create(bundle, 48000.0, 256, error);
    if (instance == nullptr) {
        state.SkipWithError(error.c_str());
        return;
    }
    // The first opening loads the fonts and the shaders: not counted.
    { testhost::EditorWindow warm(*instance); testhost::PumpMessages(200); }
    for (auto _ : state) {
        auto window = std::make_unique<testhost::EditorWindow>(*instance);
        if (!window->IsOpen()) {
            state.SkipWithError("the plug-in gave no editor");
            break;
        }
        testhost::PumpMessages(0);
        state.PauseTiming();
        window.reset();
        testhost::PumpMessages(50);
        state.ResumeTiming();
    }
    instance.reset();
    testhost::PumpMessages(50);
}

// CPU time, in nanoseconds, of the process's threads: the rasteriser's
// ("llvmpipe-*") and all the others.
struct ThreadTimes {
    double own = 0.0;
    double rasteriser = 0.0;
};
ThreadTimes ReadThreadTimes()
{
    ThreadTimes t;
    for (const auto& task : fs::directory_iterator("/proc/self/task")) {
        std::string comm;
        std::getline(std::ifstream(task.path() / "comm"), comm);
        double ns = 0.0;
        std::ifstream(task.path() / "schedstat") >> ns;
        (comm.rfind("llvmpipe", 0) == 0 ? t.rasteriser : t.own) += ns;
    }
    return t;
}
double CpuNs(clockid_t clock)
{
    timespec ts{};
    clock_gettime(clock, &ts);
    return static_cast<double>(ts.tv_sec) * 1e9 + static_cast<double>(ts.tv_nsec);
}
double ProcessCpuNs() { return CpuNs(CLOCK_PROCESS_CPUTIME_ID); }

// Frames of 20 ms of the host's message loop, each after `work` (which gives
// the CPU time, in nanoseconds, of its own that is not to be counted, the
// audio it rendered): the counters of the process's CPU time per frame, its
// own threads' and the rasteriser's apart, and its share of one core. Gives
// the time not counted per frame, in milliseconds.
template <class Work>
double TimeFrames(benchmark::State& state, Work&& work)
{
    const ThreadTimes before = ReadThreadTimes();
    const double cpuBefore = ProcessCpuNs();
    double apart = 0.0;
    int64_t frames = 0;
    for (auto _ : state) {
        apart += work(frames);
        testhost::PumpMessages(20);
        ++frames;
    }
    const ThreadTimes after = ReadThreadTimes();
    const double cpu = ProcessCpuNs() - cpuBefore - apart;
    const double n = static_cast<double>(std::max<int64_t>(frames, 1));
    state.counters["own_ms_per_frame"] = (after.own - before.own - apart) / n / 1e6;
    state.counters["llvmpipe_ms_per_frame"] = (after.rasteriser - before.rasteriser) / n / 1e6;
    state.counters["process_core_share"] = cpu / (n * 20e6);
    return apart / n / 1e6;
}

// What the editor's pages at rest cost at least, timed as they are: with
// argument 0 a window of the host's own as large as the editor, with
// nothing in it, and no plug-in; with 1 the same beside an instance of the
// real bundle whose editor is not open (the plug-in's threads besides its
// editor's).
void BM_HostFloor(benchmark::State& state)
{
    if (!Display().Ensure()) {
        state.SkipWithError("no X display and no Xvfb");
        return;
    }
    testhost::UseTempProgramData();
    testhost::JuceHost host;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    if (state.range(0) != 0) {
        std::string error;
        instance = host.Create(testhost::FindBundle(BundleFolder()), 48000.0, 256, error);
        if (instance == nullptr) {
            state.SkipWithError(error.c_str());
            return;
        }
    }
    {
        juce::Component window;
        window.setOpaque(true);
        window.setSize(1500, 750);
        window.addToDesktop(juce::ComponentPeer::windowAppearsOnTaskbar | juce::ComponentPeer::windowHasTitleBar);
        window.setVisible(true);
        testhost::PumpMessages(1500);
        TimeFrames(state, [](int64_t) { return 0.0; });
    }
    instance.reset();
    testhost::PumpMessages(50);
}

// The pages in the order of their tabs, and a knob of each the host moves.
constexpr const char* kPageKnobs[] = {"Osc1 Volume", "Vcf Resonance", "LFO1 Rate", "Seq Swing", "FX1 Param1",
                                      "Gen UnisonSpread"};

// A tab's middle in an editor `width` wide (the GUI file's places at 1200).
juce::Point<int> TabAt(int page, int width) { return {(8 + page * 132 + 64) * width / 1200, 85 * width / 1200}; }
// The pages' area at 1200 wide.
const juce::Rectangle<int> kPageArea{0, 102, 1200, 478};

enum class Frames { kAtRest, kMovingKnob, kArpeggiatorPlaying };

void PageFrames(benchmark::State& state, Frames what)
{
    const bool moving = what == Frames::kMovingKnob;
    const bool playing = what == Frames::kArpeggiatorPlaying;
    const int page = static_cast<int>(state.range(0));
    const auto started = StartClickingHost(state);
    if (started == nullptr)
        return;
    testhost::XClient& x = started->x;
    std::unique_ptr<juce::AudioPluginInstance>& instance = started->instance;
    juce::AudioProcessorParameter* knob = nullptr;
    juce::AudioProcessorParameter* seqMode = nullptr;
    for (auto* p : instance->getParameters()) {
        if (p->getName(100) == kPageKnobs[page])
            knob = p;
        if (p->getName(100) == "Seq Mode")
            seqMode = p;
    }
    if (playing && seqMode == nullptr) {
        state.SkipWithError("no sequencer mode");
        return;
    }
    {
        testhost::EditorWindow window(*instance);
        if (!window.IsOpen() || knob == nullptr) {
            state.SkipWithError("no editor or no knob");
            return;
        }
        testhost::PumpMessages(500);
        const int w = window.GetEditor()->getWidth();
        const juce::Point<int> tab = TabAt(page, w);
        x.MoveTo(x.ToScreen(window.GetWindow(), tab.x, tab.y));
        x.Button(true);
        testhost::PumpMessages(60);
        x.Button(false);
        x.WakeWindowsAt(window.GetWindow(), tab);
        testhost::PumpMessages(1000);
        x.MoveTo(x.ToScreen(window.GetWindow(), w - 4, 4));
        testhost::PumpMessages(300);
        if (playing) {
            // The arpeggiator on, over a chord of six notes held from here on.
            seqMode->setValueNotifyingHost(1.5f / 4.0f);
            std::vector<testhost::NoteEvent> chord;
            for (int pitch : {48, 52, 55, 60, 64, 67})
                chord.push_back({0, true, pitch, 0.8f});
            testhost::RenderJuce(*instance, 960, 240, chord);
            testhost::PumpMessages(300);
        }

        const double audio = TimeFrames(state, [&](int64_t frame) {
            if (moving)
                knob->setValueNotifyingHost(static_cast<float>(frame % 50) / 49.0f);
            if (!playing)
                return 0.0;
            // One frame's audio, 20 ms at 48 kHz.
            const double start = CpuNs(CLOCK_THREAD_CPUTIME_ID);
            testhost::RenderJuce(*instance, 960, 240);
            return CpuNs(CLOCK_THREAD_CPUTIME_ID) - start;
        });
        if (playing)
            state.counters["audio_ms_per_frame"] = audio;
        state.counters["editor_width"] = w;
    }
    instance.reset();
    testhost::PumpMessages(50);
}

// How many of the sampled pixels (XClient::SampledPixels) are the same in both.
int SamePixels(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b)
{
    int same = 0;
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        same += a[i] == b[i] ? 1 : 0;
    return same;
}

// A click on a page's tab until the window shows it: from the press of the
// pointer's button to the first read of the window's pixels (every fourth of
// every fourth row of a part of the page area) that looks more like that
// page than like the page it left (each page's look taken once, shown a
// second before). The window is read about every 5 ms, with the host's
// waiting messages dispatched between two reads (reads without a pause keep
// the X server busy, and the plug-in's frames wait for it). The pages alternate
// with the first (with the second for the first page). With argument 1, the
// host moves the knob of kPageKnobs on both pages every 20 ms meanwhile
// (their screens move).
void BM_TabClickToPaint(benchmark::State& state)
{
    const int page = static_cast<int>(state.range(0));
    const int other = page == 0 ? 1 : 0;
    const bool moving = state.range(1) != 0;
    const auto started = StartClickingHost(state);
    if (started == nullptr)
        return;
    testhost::XClient& x = started->x;
    std::unique_ptr<juce::AudioPluginInstance>& instance = started->instance;
    std::vector<juce::AudioProcessorParameter*> knobs;
    for (auto* p : instance->getParameters())
        if (p->getName(100) == kPageKnobs[page] || p->getName(100) == kPageKnobs[other])
            knobs.push_back(p);
    {
        testhost::EditorWindow window(*instance);
        if (!window.IsOpen()) {
            state.SkipWithError("no editor");
            return;
        }
        juce::Component& top = window.GetWindow();
        testhost::PumpMessages(500);
        const int w = window.GetEditor()->getWidth();
        // The left half of the page area's upper half, where every page
        // shows its own controls: a read of the window's pixels there takes
        // a few milliseconds (the whole window, tens).
        const juce::Rectangle<int> area{kPageArea.getX() * w / 1200, kPageArea.getY() * w / 1200,
                                        kPageArea.getWidth() * w / 2400, kPageArea.getHeight() * w / 2400};
        int64_t tick = 0;
        // Pumps the host's messages for `ms`, moving the knobs every 20 ms.
        const auto pump = [&](int ms) {
            for (int done = 0; done < ms; done += 20) {
                if (moving)
                    for (auto* knob : knobs)
                        knob->setValueNotifyingHost(static_cast<float>(tick % 50) / 49.0f);
                ++tick;
                testhost::PumpMessages(20);
            }
        };
        const auto click = [&](int target) {
            const juce::Point<int> tab = TabAt(target, w);
            x.MoveTo(x.ToScreen(top, tab.x, tab.y));
            x.Button(true);
            x.Button(false);
            x.WakeWindowsAt(top, tab);
        };
        const auto shot = [&] { return x.SampledPixels(top, area, 4); };
        click(page);
        pump(1500);
        const std::vector<uint32_t> shown = shot();
        click(other);
        pump(1500);
        const std::vector<uint32_t> left = shot();
        if (shown.empty() || left.size() != shown.size() ||
            SamePixels(shown, left) > static_cast<int>(left.size()) * 9 / 10) {
            state.SkipWithError("the two pages look alike or the window could not be read");
            return;
        }
        double worst = 0.0;
        for (auto _ : state) {
            const auto start = std::chrono::steady_clock::now();
            click(page);
            const auto deadline = start + std::chrono::seconds(10);
            bool seen = false;
            auto moved = start;
            while (!seen && std::chrono::steady_clock::now() < deadline) {
                if (moving && std::chrono::steady_clock::now() - moved >= std::chrono::milliseconds(20)) {
                    moved = std::chrono::steady_clock::now();
                    for (auto* knob : knobs)
                        knob->setValueNotifyingHost(static_cast<float>(tick % 50) / 49.0f);
                    ++tick;
                }
                testhost::DispatchWaitingMessages();
                std::this_thread::sleep_for(std::chrono::milliseconds(4));
                const std::vector<uint32_t> now = shot();
                seen = !now.empty() && SamePixels(now, shown) > SamePixels(now, left);
            }
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            if (!seen) {
                state.SkipWithError("the page was not shown within 10 s of its tab's click");
                break;
            }
            state.SetIterationTime(seconds);
            worst = std::max(worst, seconds);
            // Back to the other page, not counted.
            pump(300);
            click(other);
            pump(700);
        }
        state.counters["worst_ms"] = worst * 1e3;
    }
    instance.reset();
    testhost::PumpMessages(50);
}

void BM_OpenProductEditor(benchmark::State& state) { OpenAndClose(state, "qv-37"); }
void BM_OpenInAnotherSkin(benchmark::State& state) { OpenAndClose(state, "Light"); }

BENCHMARK(BM_OpenProductEditor)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_OpenInAnotherSkin)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_PageAtRest(benchmark::State& state) { PageFrames(state, Frames::kAtRest); }
void BM_PageWithAMovingKnob(benchmark::State& state) { PageFrames(state, Frames::kMovingKnob); }
void BM_PageWithTheArpeggiatorPlaying(benchmark::State& state) { PageFrames(state, Frames::kArpeggiatorPlaying); }
BENCHMARK(BM_HostFloor)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->Iterations(100);
BENCHMARK(BM_PageAtRest)->DenseRange(0, 5)->Unit(benchmark::kMillisecond)->Iterations(100);
BENCHMARK(BM_PageWithAMovingKnob)->DenseRange(0, 5)->Unit(benchmark::kMillisecond)->Iterations(100);
BENCHMARK(BM_PageWithTheArpeggiatorPlaying)->DenseRange(0, 5)->Unit(benchmark::kMillisecond)->Iterations(100);
BENCHMARK(BM_TabClickToPaint)
    ->ArgsProduct({{0, 1, 2, 3, 4, 5}, {0, 1}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

}  // namespace
