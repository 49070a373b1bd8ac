// When the instrument sounds. The latency the host is told is the delay of a
// note at every rate and host block size, and a new rate has the host read it
// again. Offline renders start their notes at the same sample whatever the
// host ran before them, and give the same samples in any host block size.
#include <dlfcn.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

#include "PluginTestSupport.h"
#include "testhost/HostEdits.h"

namespace {

// The analog filter seeds its noise from the wall clock when it is made.
// While this is set the wall clock of the process stands still (the
// program's clock_gettime comes before the C library's for the plug-in too),
// so that two renders can be compared sample by sample; the monotonic clock
// is left alone.
bool g_fixedWallClock = false;

}  // namespace

extern "C" int clock_gettime(clockid_t id, struct timespec* ts)
{
    using Function = int (*)(clockid_t, struct timespec*);
    static const Function next = reinterpret_cast<Function>(dlsym(RTLD_NEXT, "clock_gettime"));
    if (g_fixedWallClock && id == CLOCK_REALTIME) {
        ts->tv_sec = 1700000000;
        ts->tv_nsec = 123456000;
        return 0;
    }
    return next != nullptr ? next(id, ts) : -1;
}

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;
using testhost::Channels;

// Where a note's sound starts: the first sample from `from` on that reaches a
// tenth of the note's peak over the 50 ms after `from`; -1 when it is silent.
int Onset(const Channels& out, int from, double rate)
{
    const auto begin = static_cast<std::size_t>(from);
    const std::size_t end = std::min(out[0].size(), begin + static_cast<std::size_t>(rate * 0.05));
    float peak = 0.0f;
    for (const auto& channel : out)
        for (std::size_t i = begin; i < end; ++i)
            peak = std::max(peak, std::fabs(channel[i]));
    if (peak == 0.0f)
        return -1;
    for (std::size_t i = begin; i < end; ++i)
        for (const auto& channel : out)
            if (std::fabs(channel[i]) >= 0.1f * peak)
                return static_cast<int>(i - begin);
    return -1;
}

// The first sample from `from` on that is not silent, counted from `from`;
// -1 when all are.
int FirstSound(const Channels& out, int from)
{
    for (std::size_t i = static_cast<std::size_t>(from); i < out[0].size(); ++i)
        for (const auto& channel : out)
            if (channel[i] != 0.0f)
                return static_cast<int>(i) - from;
    return -1;
}

class Timing : public ::testing::Test {
protected:
    void SetUp() override
    {
        testhost::UseTempProgramData();
        module = std::make_unique<testhost::RawModule>(plugintests::RealBundle());
        ASSERT_TRUE(module->Loaded()) << module->Error();
    }
    void TearDown() override { g_fixedWallClock = false; }

    std::unique_ptr<testhost::RawInstance> Start(double rate, int block)
    {
        auto instance = std::make_unique<testhost::RawInstance>(*module, plugintests::InstrumentCid());
        EXPECT_TRUE(instance->Start());
        EXPECT_EQ(instance->SetupProcessing(rate, block), kResultOk);
        EXPECT_EQ(instance->SetActive(true), kResultOk);
        EXPECT_EQ(instance->SetProcessing(true), kResultOk);
        return instance;
    }

    std::unique_ptr<testhost::RawModule> module;
};

// The engine works in blocks of about a millisecond (the engine block), cut
// into internal blocks of 16 samples at 48 kHz, and a note acts at the start
// of the internal block it falls in. A note at the start of an engine block
// starts where the reported latency says; one later in the block (30 frames
// in, or at its last frame) starts sooner by its distance from the start of
// its internal block, not by its distance from the engine block's start. Within a few
// samples: at 44.1 kHz the engine's internal blocks drift against the
// host's, by up to one internal block.
TEST_F(Timing, NoteStartsAtTheReportedLatency)
{
    const struct {
        double rate;
        int engineBlock;
        int hostBlock;
        int tolerance;
    } cases[] = {
        {44100.0, 44, 32, 8},  {44100.0, 44, 256, 8},  {44100.0, 44, 1024, 8},
        {48000.0, 48, 32, 3},  {48000.0, 48, 256, 3},  {48000.0, 48, 1024, 3},
        {96000.0, 96, 32, 3},  {96000.0, 96, 256, 3},  {96000.0, 96, 1024, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.rate << " Hz, host blocks of " << c.hostBlock);
        const int grid = 64 * c.engineBlock;  // settled, and the start of an engine block
        for (int inBlock : {0, 30, c.engineBlock - 1}) {
            auto instance = Start(c.rate, c.hostBlock);
            const int latency = static_cast<int>(instance->processor->getLatencySamples());
            const int note = grid + inBlock;
            const Channels out = instance->Render(note + static_cast<int>(c.rate * 0.1), {c.hostBlock}, {},
                                                  {{note, true, 60, 0.9f}});
            const double internalBlock = 16.0 * c.rate / 48000.0;
            const double early = inBlock - std::floor(inBlock / internalBlock) * internalBlock;
            EXPECT_NEAR(Onset(out, note, c.rate), latency - early, c.tolerance)
                << "note " << inBlock << " frames into its block";
        }
    }
}

// A host's latency check: a fresh instance at each rate and host block size
// gets a note at the start of a host block, a quarter of a second in, and
// its sound starts within 16 samples of the latency it reports, wherever
// the note falls in the engine's own blocks.
TEST_F(Timing, NoteAtAHostBlockStartsWithinSixteenSamplesOfTheReportedLatency)
{
    constexpr int kTolerance = 16;
    std::printf("rate    block  reported  measured  gap\n");
    for (const double rate : {44100.0, 48000.0, 96000.0}) {
        for (const int block : {32, 64, 256, 512, 1024}) {
            SCOPED_TRACE(::testing::Message() << rate << " Hz, host blocks of " << block);
            auto instance = Start(rate, block);
            const int latency = static_cast<int>(instance->processor->getLatencySamples());
            const int note = (static_cast<int>(rate * 0.25) + block - 1) / block * block;
            const Channels out =
                instance->Render(note + static_cast<int>(rate * 0.1), {block}, {}, {{note, true, 60, 0.9f}});
            const int onset = Onset(out, note, rate);
            std::printf("%6.0f %6d %9d %9d %4d\n", rate, block, latency, onset, onset - latency);
            EXPECT_NEAR(onset, latency, kTolerance) << "the note sounds " << onset << " samples after it, "
                                                    << latency << " reported";
        }
    }
}

TEST_F(Timing, NewSampleRateHasTheHostReadTheLatencyAgain)
{
    testhost::HostEdits host;
    auto instance = Start(48000.0, 256);
    ASSERT_EQ(instance->controller->setComponentHandler(&host), kResultOk);
    const uint32 at48 = instance->processor->getLatencySamples();
    // The first set-up's own report comes from the plug-in's message thread
    // too, and on a busy machine it may reach the handler set just now: the
    // rate change is counted from what came before it.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const int before = host.Restarts(kLatencyChanged);
    EXPECT_LE(before, 1);
    EXPECT_EQ(instance->SetProcessing(false), kResultOk);
    EXPECT_EQ(instance->SetActive(false), kResultOk);
    EXPECT_EQ(instance->SetupProcessing(96000.0, 256), kResultOk);
    EXPECT_EQ(instance->SetActive(true), kResultOk);
    // The plug-in asks from its message thread, after the set-up returned.
    for (int i = 0; i < 2000 && host.Restarts(kLatencyChanged) == before; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(host.Restarts(kLatencyChanged), before + 1);
    const uint32 at96 = instance->processor->getLatencySamples();
    EXPECT_GT(at96, at48);
    instance->controller->setComponentHandler(nullptr);
}

// A host that exports turns its blocks offline after as many live blocks as
// ran until the export began (Ardour does so without a new set-up): the
// render's notes start at the same sample of the render whatever ran before
// it and whatever the host block size. Renders with the same past give the
// same samples (after another past the free-running oscillators stand
// elsewhere, so only the start of each note is compared).
TEST_F(Timing, OfflineRendersStartTheirNotesAtTheSameSample)
{
    g_fixedWallClock = true;
    const struct {
        int hostBlock;
        int liveBlocks;
    } renders[] = {{1024, 0}, {100, 0}, {1024, 1}, {1000, 2}, {100, 5}, {37, 3}};
    const int notes[] = {4000, 14001, 24017};
    const int total = 34000;
    for (double rate : {44100.0, 48000.0}) {
        SCOPED_TRACE(rate);
        std::vector<testhost::NoteEvent> events;
        for (int frame : notes) {
            events.push_back({frame, true, 60, 0.9f});
            events.push_back({frame + 2000, false, 60, 0.0f});
        }
        std::vector<int> firstOnsets;
        Channels first;
        for (const auto& r : renders) {
            SCOPED_TRACE(::testing::Message() << "host blocks of " << r.hostBlock << " after " << r.liveBlocks
                                              << " live blocks");
            auto instance = Start(rate, 1024);
            for (int b = 0; b < r.liveBlocks; ++b)
                ASSERT_EQ(instance->Process(r.hostBlock), kResultOk);
            instance->processMode = kOffline;
            const Channels out = instance->Render(total, {r.hostBlock}, {}, events);
            std::vector<int> onsets;
            for (int frame : notes) {
                onsets.push_back(FirstSound(out, frame));
                EXPECT_GT(onsets.back(), 0) << "not silent before the note at " << frame;
            }
            if (firstOnsets.empty()) {
                firstOnsets = onsets;
                first = out;
                continue;
            }
            EXPECT_EQ(onsets, firstOnsets);
            if (r.liveBlocks == 0) {
                EXPECT_TRUE(out == first) << "renders with the same past differ";
            }
        }
    }
}

}  // namespace
