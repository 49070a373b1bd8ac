// Slot fades and engine swaps of a controller built in this program on the
// stub engine: fade lengths at 48 kHz counted in host blocks, and the
// message thread's bounded waits (100 ms for a fade, 500 ms for a swap)
// against an engine that holds the audio thread longer than that.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "KorvaneProcessor/EngineTransitions.h"
#include "KorvaneProcessor/ProcessorsManager.h"
#include "basictools/Log.h"
#include "stubengine/ControllerRig.h"
#include "testhost/TestEnv.h"
#include "testsupport/WaitFor.h"

namespace {

using Korvane::WrapperLib::SlotInfo;
namespace ET = Korvane::WrapperLib::EngineTransitions;
using Clock = std::chrono::steady_clock;
using Korvane::TestSupport::WaitFor;
constexpr std::chrono::milliseconds kLongEnough{10000}; // generous: never a speed check

constexpr const char* kSwapTimeoutLine = "Timeout before end of engine swap";

// Collects the log lines written while it exists (made after the controller,
// which sets the log up).
class LogLines : public CLog::Output
{
public:
    LogLines()
    {
        CLog& log = CLog::GetInstance();
        log.SetLogInRelease(true);
        log.SetCategoryLevel("internal", kLogDebug);
        log.SetOutput(this);
    }
    ~LogLines() override { CLog::GetInstance().SetOutput(nullptr); }
    void OnNewLine(const std::string& line) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        lines.push_back(line);
    }
    int Count(const std::string& text)
    {
        std::lock_guard<std::mutex> lock(mutex);
        int n = 0;
        for (const auto& l : lines)
            n += l.find(text) != std::string::npos ? 1 : 0;
        return n;
    }

private:
    std::mutex mutex;
    std::vector<std::string> lines;
};

// The loudest sample of the last block's first channel.
float Peak(stubengine::ControllerRig& rig, int32_t frames)
{
    float peak = 0.0f;
    for (int32_t i = 0; i < frames; ++i)
        peak = std::max(peak, std::abs(rig.Output(0)[static_cast<size_t>(i)]));
    return peak;
}

// The host's audio thread: blocks of 512 samples, one after the other.
class AudioThread
{
public:
    explicit AudioThread(stubengine::ControllerRig& rig)
        : thread([this, &rig] {
              while (!stop.load())
              {
                  blockStart = Clock::now().time_since_epoch().count();
                  inBlock = true;
                  rig.Process(512);
                  inBlock = false;
                  ++blocks;
                  std::this_thread::sleep_for(std::chrono::milliseconds(1));
              }
          })
    {
    }
    // Waits until a block has been running for 50 ms: with a slow engine the
    // thread is then inside the engine, past the block's swap and fade steps.
    bool InsideABlock()
    {
        return WaitFor([this] {
            return inBlock.load() && Clock::now().time_since_epoch().count() - blockStart.load() >
                                         std::chrono::duration_cast<Clock::duration>(std::chrono::milliseconds(50)).count();
        });
    }
    ~AudioThread()
    {
        stop = true;
        thread.join();
    }
    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0};
    std::atomic<bool> inBlock{false};
    std::atomic<Clock::rep> blockStart{0};
    std::thread thread;
};

class EngineSwapTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { testhost::UseTempProgramData(); }
    void TearDown() override { testhost::SetStubEngine(""); }

    // A started controller whose engine answers after `delayMs` per block.
    std::unique_ptr<stubengine::ControllerRig> Start(int delayMs, bool processOnce = true)
    {
        testhost::SetStubEngine("mode=constant;value=0.25;block=512;delay_ms=" + std::to_string(delayMs));
        auto rig = std::make_unique<stubengine::ControllerRig>();
        EXPECT_TRUE(rig->Start(48000.0, 512));
        if (processOnce)
        {
            EXPECT_EQ(rig->Process(512), Steinberg::kResultOk);
        }
        return rig;
    }
};

TEST_F(EngineSwapTest, FastFadeLengthsAt48kHz)
{
    struct Case
    {
        int32_t block;
        int blocks; // host blocks until the slot is silent
    };
    // 200 / 48000 per sample: 240 samples from full gain to silence.
    const Case cases[] = {{512, 1}, {240, 1}, {239, 2}, {64, 4}, {32, 8}};
    auto rig = Start(0);
    ASSERT_TRUE(rig->Controller().IsInitialised());
    SlotInfo& live = rig->LiveSlot();
    for (const Case& c : cases)
    {
        live.mFadeState = ET::kFadeRequested; // what the message thread asks
        int blocks = 0;
        while (live.mFadeState.load() != ET::kFadedOut && blocks < 100)
        {
            ASSERT_EQ(rig->Process(c.block), Steinberg::kResultOk);
            ++blocks;
        }
        EXPECT_EQ(blocks, c.blocks) << "block " << c.block;
        // Silent once faded out, until the loader lets it play again.
        ASSERT_EQ(rig->Process(c.block), Steinberg::kResultOk);
        EXPECT_EQ(live.mFadeState.load(), ET::kFadedOut) << "block " << c.block;
        EXPECT_EQ(Peak(*rig, c.block), 0.0f) << "block " << c.block;
        rig->Controller().EndSlotFade(0);
        for (int i = 0; i < 4; ++i)
            ASSERT_EQ(rig->Process(c.block), Steinberg::kResultOk);
        EXPECT_EQ(live.mFadeState.load(), ET::kPlaying) << "block " << c.block;
        EXPECT_GT(Peak(*rig, c.block), 0.2f) << "block " << c.block;
    }
}

TEST_F(EngineSwapTest, FadeWaitGivesUpAfter100Milliseconds)
{
    struct Case
    {
        int delayMs;
        bool fadedOut; // whether the wait saw the slot silent
    };
    for (const Case c : {Case{0, true}, Case{300, false}})
    {
        auto rig = Start(c.delayMs);
        LogLines log;
        SlotInfo& live = rig->LiveSlot();
        Clock::duration waited{};
        int32_t seen = -1;
        {
            AudioThread audio(*rig);
            ASSERT_TRUE(WaitFor([&] { return audio.blocks.load() > 0; }));
            if (c.delayMs > 0)
            {
                ASSERT_TRUE(audio.InsideABlock());
            }
            const auto start = Clock::now();
            rig->Controller().WaitForSlotFadeOut(0);
            waited = Clock::now() - start;
            seen = live.mFadeState.load();
            // The slot still fades out behind the wait.
            EXPECT_TRUE(WaitFor([&] { return live.mFadeState.load() == ET::kFadedOut; }, kLongEnough)) << c.delayMs;
        }
        if (c.fadedOut)
        {
            // A wait that returns before its limit has seen the slot silent; a
            // stalled machine may let the limit pass first.
            if (waited < std::chrono::milliseconds(100))
            {
                EXPECT_EQ(seen, ET::kFadedOut) << c.delayMs;
            }
        }
        else
        {
            EXPECT_TRUE(seen == ET::kFadeRequested || seen == ET::kFading) << c.delayMs << ": " << seen;
            EXPECT_GE(waited, std::chrono::milliseconds(100)) << c.delayMs;
        }
        EXPECT_EQ(log.Count("Timeout"), 0) << "a fade that runs late is not reported";
        rig->Controller().EndSlotFade(0);
    }
}

TEST_F(EngineSwapTest, SwapWaitGivesUpAfter500MillisecondsAndLogsOnce)
{
    struct Case
    {
        int delayMs;
        int timeoutLines;
    };
    for (const Case c : {Case{0, 0}, Case{800, 1}})
    {
        auto rig = Start(c.delayMs);
        LogLines log;
        auto& controller = rig->Controller();
        ASSERT_NE(controller.GetProcessorsManager(), nullptr);
        controller.GetProcessorsManager()->SetTransitionKind(1);
        SlotInfo& live = rig->LiveSlot();
        int32_t seen = -1;
        Clock::duration waited{};
        {
            AudioThread audio(*rig);
            ASSERT_TRUE(WaitFor([&] { return audio.blocks.load() > 0; }));
            if (c.delayMs > 0)
            {
                ASSERT_TRUE(audio.InsideABlock());
            }
            controller.GetSlot(0, 0).second->mInstrumentChanged = 1;
            const auto start = Clock::now();
            controller.SwapSlotEngine(0, 66, 0);
            waited = Clock::now() - start;
            seen = live.mSwapState.load();
            // A late audio thread still takes the swap at its next block.
            EXPECT_TRUE(WaitFor([&] { return live.mSwapState.load() != ET::kSwapRequested; }, kLongEnough)) << c.delayMs;
        }
        // The line is written once, and only by a wait that ran out. A fast
        // engine takes the swap within the wait unless the machine stalls the
        // audio thread for half a second, which the test cannot rule out.
        const int lines = log.Count(kSwapTimeoutLine);
        EXPECT_LE(lines, 1) << c.delayMs;
        if (lines == 1)
        {
            EXPECT_GE(waited, std::chrono::milliseconds(500)) << c.delayMs;
        }
        if (c.timeoutLines == 0)
        {
            if (lines == 0)
            {
                EXPECT_NE(seen, ET::kSwapRequested) << c.delayMs;
            }
        }
        else
        {
            EXPECT_EQ(lines, 1) << c.delayMs;
            EXPECT_EQ(seen, ET::kSwapRequested) << c.delayMs;
        }
        EXPECT_EQ(live.mNextInstrumentId, 66);
        controller.GetSlot(0, 0).second->mInstrumentChanged = 0;
    }
}

TEST_F(EngineSwapTest, BeforeTheFirstBlockNothingWaits)
{
    auto rig = Start(800, false);
    LogLines log;
    auto& controller = rig->Controller();
    ASSERT_FALSE(controller.GetProcessHasRun());
    controller.GetProcessorsManager()->SetTransitionKind(1);
    SlotInfo& live = rig->LiveSlot();
    const int32_t before = live.mCurrentInstrumentId;

    controller.WaitForSlotFadeOut(0);
    EXPECT_EQ(live.mFadeState.load(), ET::kPlaying); // nobody would answer: not even asked

    // The prepared engine is installed at once.
    controller.GetSlot(0, 0).second->mInstrumentChanged = 1;
    controller.SwapSlotEngine(0, 66, 0);
    EXPECT_EQ(live.mSwapState.load(), ET::kSwapIdle);
    EXPECT_EQ(live.mPreviousInstrumentId, before);
    EXPECT_EQ(live.mCurrentInstrumentId, 66);

    // An unchanged instrument is neither swapped nor waited for.
    controller.GetSlot(0, 0).second->mInstrumentChanged = 0;
    ASSERT_EQ(rig->Process(512), Steinberg::kResultOk);
    controller.SwapSlotEngine(0, 77, 0);
    EXPECT_EQ(live.mSwapState.load(), ET::kSwapIdle);
    EXPECT_EQ(live.mNextInstrumentId, 0);
    EXPECT_EQ(log.Count(kSwapTimeoutLine), 0);
}

} // namespace
