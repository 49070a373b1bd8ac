// Slot fades and engine swaps of a controller built in this program on the
// stub engine: fade lengths at 48 kHz counted in host blocks, the message
// thread's bounded waits (100 ms for a fade, 500 ms for a swap) against an
// engine that holds the audio thread longer than that, preset loads on both
// roads (fade the slot, or swap in a prepared engine) up to the new sound,
// the editor's part GUIs, which this one-slot instrument cannot build, the
// silenced part channels of a per-part keyboard on both roads, and the end of
// the engine's deliveries when the host's thread ends the controller.
#include <gtest/gtest.h>

#include <functional>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <juce_events/juce_events.h>

#include "wrapperlib/KorvaneProcessor/EngineTransitions.h"
#include "wrapperlib/KorvaneProcessor/ProcessDataManager.h"
#include "wrapperlib/Macros/MacroContentPanel.h"
#include "wrapperlib/Midi/OutputMidiManager.h"
#include "../../../../wrapperlib/src/Midi/tests/CapturingMidiPort.h"
#include "wrapperlib/Macros/ParamMappingMgr.h"
#include "wrapperlib/Macros/ParamSelector.h"
#include "wrapperlib/KorvaneProcessor/ProcessorsManager.h"
#include "jucekorvanelib/Preset/PresetData.h"
#include "jucekorvanelib/Preset/PresetLoader.h"
#include "wrapperlib/Params/ParameterDescriptors.h"
#include "jucekorvanelib/Preset/ProductTable.h"
#include "wrapperlib/VST3/ControllerConsoleHost.h"
#include "wrapperlib/VST3/PresetManager.h"
#include "wrapperlib/VST3/VuvivUIBuilder.h"
#include "wrapperlib/VST3/VuvivViewComp.h"
#include "basictools/Log.h"
#include "basictools/XmlTools.h"
#include "stubengine/ControllerRig.h"
#include "stubengine/RigTestSupport.h"
#include "testhost/RawVst3.h"
#include "testhost/TestEnv.h"
#include "testsupport/WaitFor.h"

namespace {

using Korvane::WrapperLib::SlotInfo;
namespace ET = Korvane::WrapperLib::EngineTransitions;
using Clock = std::chrono::steady_clock;
using Korvane::TestSupport::WaitFor;
constexpr std::chrono::milliseconds kLongEnough{10000}; // generous: never a speed check

constexpr const char* kSwapTimeoutLine = "Timeout before end of engine swap";

using stubengine::LogLines;
using stubengine::OnMessageThread;

// The loudest sample of the last block's first channel.
float Peak(stubengine::ControllerRig& rig, int32_t frames)
{
    float peak = 0.0f;
    for (int32_t i = 0; i < frames; ++i)
        peak = std::max(peak, std::abs(rig.Output(0)[static_cast<size_t>(i)]));
    return peak;
}

// The level of the last block's first channel: its RMS, and the largest
// step from one sample to the next in it.
struct BlockLevel
{
    float rms = 0.0f;
    float step = 0.0f;
};

BlockLevel Level(stubengine::ControllerRig& rig, int32_t frames)
{
    BlockLevel level;
    double sum = 0.0;
    for (int32_t i = 0; i < frames; ++i)
    {
        const float x = rig.Output(0)[static_cast<size_t>(i)];
        sum += static_cast<double>(x) * x;
        if (i > 0)
            level.step = std::max(level.step, std::abs(x - rig.Output(0)[static_cast<size_t>(i - 1)]));
    }
    level.rms = frames > 0 ? static_cast<float>(std::sqrt(sum / frames)) : 0.0f;
    return level;
}

// The host's audio thread: blocks of 512 samples, one after the other. With
// `holdNote` its first block presses a key that it never releases, and every
// block from that one on that comes out silent is counted. `Press` and
// `Release` play a key in the next block; every block's level is kept.
class AudioThread
{
public:
    explicit AudioThread(stubengine::ControllerRig& rig, bool holdNote = false)
        : thread([this, &rig, holdNote] {
              bool first = true;
              while (!stop.load())
              {
                  blockStart = Clock::now().time_since_epoch().count();
                  inBlock = true;
                  testhost::EventList events;
                  bool any = holdNote && first;
                  if (any)
                      events.NoteOn(0, 60, 0.8f);
                  {
                      std::lock_guard<std::mutex> lock(mutex);
                      for (const auto& [on, pitch] : keys)
                      {
                          if (on)
                              events.NoteOn(0, pitch, 0.8f);
                          else
                              events.NoteOff(0, pitch);
                      }
                      any = any || !keys.empty();
                      keys.clear();
                  }
                  rig.Process(512, any ? &events : nullptr);
                  const float peak = Peak(rig, 512);
                  {
                      std::lock_guard<std::mutex> lock(mutex);
                      levels.push_back(Level(rig, 512));
                  }
                  lastPeak = peak;
                  if (holdNote && peak == 0.0f)
                      ++silentBlocks;
                  first = false;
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
    // Plays a key in the next block; the index of that block.
    size_t Press(int pitch) { return Key(true, pitch); }
    size_t Release(int pitch) { return Key(false, pitch); }
    // The levels of the blocks from `from` on.
    std::vector<BlockLevel> Levels(size_t from = 0)
    {
        std::lock_guard<std::mutex> lock(mutex);
        return from < levels.size() ? std::vector<BlockLevel>(levels.begin() + static_cast<std::ptrdiff_t>(from),
                                                              levels.end())
                                    : std::vector<BlockLevel>{};
    }
    size_t BlockCount()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return levels.size();
    }
    // Waits until the level of a block has been `rms` for `count` blocks in a row.
    bool Settles(float rms, int count = 4)
    {
        return WaitFor(
            [&] {
                const auto all = Levels();
                if (all.size() < static_cast<size_t>(count))
                    return false;
                for (size_t i = all.size() - static_cast<size_t>(count); i < all.size(); ++i)
                    if (std::abs(all[i].rms - rms) > 1e-4f)
                        return false;
                return true;
            },
            std::chrono::milliseconds(10000));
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
    std::atomic<float> lastPeak{-1.0f};
    std::atomic<int> silentBlocks{0};

private:
    size_t Key(bool on, int pitch)
    {
        std::lock_guard<std::mutex> lock(mutex);
        keys.emplace_back(on, pitch);
        return levels.size();
    }
    std::mutex mutex;
    std::vector<std::pair<bool, int>> keys;
    std::vector<BlockLevel> levels;

public:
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
            controller.GetSlot(0, 0).second->mChanged = 1;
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
        controller.GetSlot(0, 0).second->mChanged = 0;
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
    controller.GetSlot(0, 0).second->mChanged = 1;
    controller.SwapSlotEngine(0, 66, 0);
    EXPECT_EQ(live.mSwapState.load(), ET::kSwapIdle);
    EXPECT_EQ(live.mPreviousInstrumentId, before);
    EXPECT_EQ(live.mCurrentInstrumentId, 66);
    // ... and the engine it replaced is retired at once, not left behind.
    EXPECT_EQ(controller.GetProcessorsManager()->Outgoing()[0].mHandler, nullptr);
    // A first block leaves the new engine alone until the load holds the
    // slot to set it up.
    EXPECT_FALSE(controller.GetProcessorsManager()->TryLockSlotForAudio(0));
    controller.LockSlotProcessing(true, 0);
    controller.LockSlotProcessing(false, 0);
    ASSERT_TRUE(controller.GetProcessorsManager()->TryLockSlotForAudio(0));
    controller.GetProcessorsManager()->UnlockSlotForAudio(0);

    // An unchanged instrument is neither swapped nor waited for.
    controller.GetSlot(0, 0).second->mChanged = 0;
    ASSERT_EQ(rig->Process(512), Steinberg::kResultOk);
    controller.SwapSlotEngine(0, 77, 0);
    EXPECT_EQ(live.mSwapState.load(), ET::kSwapIdle);
    EXPECT_EQ(live.mNextInstrumentId, 0);
    EXPECT_EQ(log.Count(kSwapTimeoutLine), 0);
}

// An engine installed while the load waits for it is left alone until the
// load holds the slot to set it up; one installed after the load gave up
// waiting finds no such hold to come, and plays at once.
TEST_F(EngineSwapTest, AnInstalledEngineWaitsForTheLoadsHoldOnlyWhileTheLoadWaits)
{
    for (const bool late : {false, true})
    {
        SCOPED_TRACE(late ? "late" : "awaited");
        auto rig = Start(0);
        auto& controller = rig->Controller();
        auto* engines = controller.GetProcessorsManager();
        ASSERT_NE(engines, nullptr);
        engines->SetTransitionKind(1);
        SlotInfo& live = rig->LiveSlot();
        ASSERT_TRUE(controller.PrepareSlotEngine(0, 0).has_value());
        const auto* prepared = engines->Incoming()[0].mHandler.get();
        controller.GetSlot(0, 0).second->mChanged = 1;
        if (late)
        {
            controller.SwapSlotEngine(0, 66, 0); // no block comes: the wait runs out
            ASSERT_EQ(live.mSwapState.load(), ET::kSwapRequested);
            ASSERT_EQ(rig->Process(512), Steinberg::kResultOk);
        }
        else
        {
            std::thread audio([&] {
                if (WaitFor([&] { return live.mSwapState.load() == ET::kSwapRequested; }))
                    rig->Process(512);
            });
            controller.SwapSlotEngine(0, 66, 0);
            audio.join();
        }
        controller.GetSlot(0, 0).second->mChanged = 0;
        ASSERT_EQ(engines->GetCurrentHandler(0), prepared);
        if (!late)
        {
            const bool free = engines->TryLockSlotForAudio(0);
            if (free)
                engines->UnlockSlotForAudio(0);
            EXPECT_FALSE(free) << "left alone until the load holds the slot";
            controller.LockSlotProcessing(true, 0);
            controller.LockSlotProcessing(false, 0);
        }
        ASSERT_TRUE(engines->TryLockSlotForAudio(0));
        engines->UnlockSlotForAudio(0);
        ASSERT_EQ(rig->Process(512), Steinberg::kResultOk);
        EXPECT_NEAR(Peak(*rig, 512), 0.25f, 1e-6f) << "the new engine plays";
    }
}

// The message thread retires an engine holding only the slot's outgoing
// entry: blocks meanwhile run the slot's engine, and a swap that starts
// meanwhile installs the prepared engine without touching that entry. The
// prepared engine computed its first block when it was prepared, so the
// block that installs it carries its sound.
TEST_F(EngineSwapTest, BlocksPlayWhileTheOutgoingEntryIsHeld)
{
    auto rig = Start(0);
    auto& controller = rig->Controller();
    auto* engines = controller.GetProcessorsManager();
    ASSERT_NE(engines, nullptr);
    engines->SetTransitionKind(1);
    SlotInfo& live = rig->LiveSlot();
    ASSERT_TRUE(controller.PrepareSlotEngine(0, 0).has_value());
    const auto* prepared = engines->Incoming()[0].mHandler.get();
    const auto* running = engines->GetCurrentHandler(0);
    ASSERT_NE(prepared, nullptr);

    engines->LockOutgoing(true, 0); // as the retirement of an engine holds it
    ASSERT_EQ(rig->Process(512), Steinberg::kResultOk);
    EXPECT_GT(Peak(*rig, 512), 0.2f);
    // What SwapSlotEngine asks. The running engine cannot enter the held
    // outgoing entry to play on beside the prepared one: the prepared one
    // plays from this block on, the running one waits in the standby entry.
    live.mNextInstrumentId = 66;
    live.mSwapState = ET::kSwapRequested;
    ASSERT_EQ(rig->Process(512), Steinberg::kResultOk);
    EXPECT_EQ(engines->GetCurrentHandler(0), prepared);
    EXPECT_NEAR(Peak(*rig, 512), 0.25f, 1e-6f);
    EXPECT_EQ(rig->Output(0)[0], Peak(*rig, 512)) << "from the block's first sample";
    EXPECT_EQ(engines->Outgoing()[0].mHandler, nullptr);
    EXPECT_EQ(engines->Incoming()[0].mHandler.get(), running);
    engines->LockOutgoing(false, 0);

    EXPECT_EQ(live.mSwapState.load(), ET::kSwapDone);
    controller.FinishEngineSwaps();
    EXPECT_EQ(live.mSwapState.load(), ET::kSwapIdle);
    controller.ReleaseSlotEngine(0);
    EXPECT_EQ(engines->Incoming()[0].mHandler, nullptr);
    ASSERT_EQ(rig->Process(512), Steinberg::kResultOk);
    EXPECT_NEAR(Peak(*rig, 512), 0.25f, 1e-6f);
}

// ------------------------------------------------------------ preset loads

using Korvane::JuceKorvaneLib::PresetData;
using Korvane::JuceKorvaneLib::PresetLoadRequest;
using Korvane::WrapperLib::PresetManager;

// The stub engine's output is 0.5 times the engine value of "Osc1_Volume".
constexpr const char* kLevelEngine = "mode=constant;value=0.5;block=512;level_param=Osc1_Volume";

using stubengine::IsLoaded;

// A copy of the current preset under `name` with `volume` for "Osc1_Volume".
std::wstring WriteVolumePreset(const PresetData& base, const std::filesystem::path& folder, const std::string& name,
                               float volume)
{
    PresetData preset = base;
    preset.mId.mName = name;
    preset.mId.mPack = "Tests";
    preset.mParameters["Osc1_Volume"] = volume;
    const std::filesystem::path path = folder / name;
    return PresetData::WritePresetFile(path, preset) ? path.wstring() : std::wstring();
}

// An asynchronous load, as the preset browser asks for one.
void RequestLoad(PresetManager& manager, const std::wstring& path)
{
    PresetLoadRequest request;
    request.path = path;
    request.slot = 0;
    request.readOption = 1;
    request.setIndex = 1;
    manager.RequestPresetLoad(request);
}

// On the swap road the old sound plays until the next note: a key pressed
// and released brings the new one.
void PlayAKey(AudioThread& audio)
{
    audio.Press(100);
    audio.Release(100);
}

class PresetLoadRoadTest : public EngineSwapTest
{
protected:
    // A started controller (a plain one without `controller`) on the stub
    // engine; with `transitionKind` above 0 it loads on the swap road with
    // that engine-swap setting.
    // `extra` adds settings of the stub engine.
    std::unique_ptr<stubengine::ControllerRig> StartLevelEngine(int delayMs, uint32_t transitionKind,
                                                                Korvane::WrapperLib::BaseController* controller,
                                                                const std::string& extra = "")
    {
        testhost::SetStubEngine(std::string(kLevelEngine) + ";delay_ms=" + std::to_string(delayMs) + extra);
        auto rig = controller != nullptr ? std::make_unique<stubengine::ControllerRig>(controller)
                                         : std::make_unique<stubengine::ControllerRig>();
        EXPECT_TRUE(rig->Start(48000.0, 512));
        EXPECT_EQ(rig->Process(512), Steinberg::kResultOk);
        if (transitionKind != 0)
        {
            rig->Controller().ConfigureEngineCache(1, 2, 2);
            rig->Controller().GetProcessorsManager()->SetTransitionKind(transitionKind);
        }
        return rig;
    }
    std::unique_ptr<stubengine::ControllerRig> StartLevelEngine(int delayMs, bool swapRoad)
    {
        return StartLevelEngine(delayMs, swapRoad ? 1u : 0u, nullptr);
    }
    // Two copies of the current preset, "<name> old" with Osc1_Volume 0.8
    // and "<name> new" with 0.2, in a folder of their own.
    std::array<std::wstring, 2> WriteOldAndNew(stubengine::ControllerRig& rig, const std::filesystem::path& folder,
                                               const std::string& name)
    {
        const PresetData base = rig.Controller().GetCurrentPresetData();
        return {WriteVolumePreset(base, folder, name + " old", 0.8f), WriteVolumePreset(base, folder, name + " new", 0.2f)};
    }
    // Loads `path` on the fade road, then turns the smooth preset changes of
    // `kind` on, as an engine cache of the instrument's actions does.
    static void LoadThenTurnSmoothChangesOn(stubengine::ControllerRig& rig, const std::wstring& path, uint32_t kind)
    {
        PresetManager& manager = *rig.Controller().GetPresetManager();
        RequestLoad(manager, path);
        ASSERT_TRUE(WaitFor([&] { return IsLoaded(manager, path); }, kLongEnough));
        rig.Controller().ConfigureEngineCache(1, 2, 2);
        rig.Controller().GetProcessorsManager()->SetTransitionKind(kind);
        ASSERT_TRUE(manager.IsSwapRoad());
    }
};

TEST_F(PresetLoadRoadTest, BothRoadsEndWithTheNewSound)
{
    struct Case
    {
        bool swapRoad;
    };
    for (const Case c : {Case{false}, Case{true}})
    {
        auto rig = StartLevelEngine(0, c.swapRoad);
        auto& controller = rig->Controller();
        PresetManager* manager = controller.GetPresetManager();
        ASSERT_NE(manager, nullptr);
        EXPECT_EQ(manager->IsSwapRoad(), c.swapRoad);
        const auto folder = testhost::MakeTempFolder("presetroad");
        const PresetData base = controller.GetCurrentPresetData();
        ASSERT_EQ(base.mParameters.count("Osc1_Volume"), 1u);
        const std::wstring paths[2] = {WriteVolumePreset(base, folder, "Road A", 0.8f),
                                       WriteVolumePreset(base, folder, "Road B", 0.2f)};
        ASSERT_FALSE(paths[0].empty());
        ASSERT_FALSE(paths[1].empty());
        const float levels[2] = {0.4f, 0.1f};
        SlotInfo& live = rig->LiveSlot();
        AudioThread audio(*rig);
        ASSERT_TRUE(WaitFor([&] { return audio.lastPeak.load() > 0.0f; }));
        for (int k = 0; k < 2; ++k)
        {
            auto* engines = controller.GetProcessorsManager();
            const auto* before = engines->GetCurrentHandler(0);
            RequestLoad(*manager, paths[k]);
            ASSERT_TRUE(WaitFor([&] { return IsLoaded(*manager, paths[k]); }, kLongEnough))
                << "swap road " << c.swapRoad << " load " << k;
            if (c.swapRoad)
                PlayAKey(audio);
            EXPECT_TRUE(WaitFor([&] { return std::abs(audio.lastPeak.load() - levels[k]) < 1e-4f; }, kLongEnough))
                << "swap road " << c.swapRoad << " load " << k << ": " << audio.lastPeak.load();
            // The swap road plays the preset on another engine; the old one is
            // retired once the audio thread is done with it.
            EXPECT_EQ(engines->GetCurrentHandler(0) != before, c.swapRoad) << "load " << k;
            EXPECT_TRUE(WaitFor([&] { return live.mSwapState.load() == ET::kSwapIdle; }, kLongEnough)) << k;
            EXPECT_EQ(live.mFadeState.load(), ET::kPlaying) << "swap road " << c.swapRoad << " load " << k;
            EXPECT_NEAR(controller.GetCurrentPresetData().mParameters["Osc1_Volume"], k == 0 ? 0.8f : 0.2f, 1e-6);
        }
    }
}

// The output MIDI manager of a system with one output device, "Parts Keys
// MIDI", whose port keeps what it is sent.
class PartsKeysOutput : public Korvane::WrapperLib::OutputMidiManager
{
public:
    using Port = Korvane::WrapperLib::Testing::CapturingMidiPort;
    struct Factory : Korvane::WrapperLib::IMidiOutputPortFactory
    {
        explicit Factory(Port*& opened) : opened(opened) {}
        std::unique_ptr<Korvane::WrapperLib::IMidiOutputPort> OpenPortByIdentifier(const std::string&) override
        {
            return nullptr;
        }
        std::unique_ptr<Korvane::WrapperLib::IMidiOutputPort> OpenPort(int index) override
        {
            if (index != 0)
                return nullptr;
            auto port = std::make_unique<Port>();
            opened = port.get();
            return port;
        }
        std::string GetPortBusyMessage(const std::string&) override { return {}; }
        Port*& opened;
    };
    explicit PartsKeysOutput(Port*& opened) : OutputMidiManager(nullptr, std::make_unique<Factory>(opened)) {}
    std::vector<std::string> GetAvailableOutputDevices() const override { return {"Parts Keys MIDI"}; }
};

// A keyboard that plays the parts on channels of their own, while the
// hardware is linked, hears the main slot set up again on either road of a
// preset load: "all notes off" on channels 0 and 1.
TEST_F(PresetLoadRoadTest, APerPartKeyboardHasItsPartChannelsSilencedOnBothRoads)
{
    const std::filesystem::path folder = testhost::MakeTempFolder("perpartroads");
    const std::filesystem::path file = folder / "controllers.prefmidi.xml";
    std::ofstream(file) << "<rootnode><defaultcontroller name=\"Parts Keys\"/>"
                           "<controller name=\"Parts Keys\" midiforward=\"parts\">"
                           "<device outputname=\"Parts Keys MIDI\" inputname=\"Parts Keys MIDI\"/>"
                           "</controller></rootnode>";
    const std::vector<std::vector<uint8_t>> silenced = {{0xB0, 0x7B, 0x00}, {0xB1, 0x7B, 0x00}};
    for (const bool swapRoad : {false, true})
    {
        SCOPED_TRACE(swapRoad ? "swap road" : "fade road");
        auto rig = StartLevelEngine(0, swapRoad);
        auto& controller = rig->Controller();
        PresetManager* manager = controller.GetPresetManager();
        ASSERT_NE(manager, nullptr);
        ASSERT_EQ(manager->IsSwapRoad(), swapRoad);
        PartsKeysOutput::Port* port = nullptr;
        OnMessageThread([&] {
            auto output = std::make_unique<PartsKeysOutput>(port);
            EXPECT_TRUE(output->LoadMIDIControllers(file.string(), [](const std::string&) { return -1; }));
            controller.SetOutputMidiManager(std::move(output));
        });
        ASSERT_NE(port, nullptr) << "the keyboard's port opened";
        controller.SetMidiOutputHardwareLinked(true);

        const std::wstring path = WriteVolumePreset(controller.GetCurrentPresetData(), folder,
                                                    swapRoad ? "Parts Swap" : "Parts Fade", 0.6f);
        ASSERT_FALSE(path.empty());
        AudioThread audio(*rig);
        ASSERT_TRUE(WaitFor([&] { return audio.lastPeak.load() > 0.0f; }));
        EXPECT_TRUE(port->Messages().empty());
        RequestLoad(*manager, path);
        ASSERT_TRUE(WaitFor([&] { return IsLoaded(*manager, path); }, kLongEnough));
        EXPECT_TRUE(WaitFor([&] { return port->Messages() == silenced; }, kLongEnough))
            << port->Messages().size() << " messages";
    }
}

TEST_F(PresetLoadRoadTest, LateSwapLogsTheTimeoutOnceAndStillBringsTheNewSound)
{
    auto rig = StartLevelEngine(800, true);
    auto& controller = rig->Controller();
    PresetManager* manager = controller.GetPresetManager();
    ASSERT_NE(manager, nullptr);
    const auto folder = testhost::MakeTempFolder("presetroad-late");
    const std::wstring path = WriteVolumePreset(controller.GetCurrentPresetData(), folder, "Late", 0.6f);
    ASSERT_FALSE(path.empty());
    LogLines log;
    AudioThread audio(*rig);
    ASSERT_TRUE(audio.InsideABlock());
    RequestLoad(*manager, path);
    ASSERT_TRUE(WaitFor([&] { return IsLoaded(*manager, path); }, kLongEnough));
    // The wait for the audio thread ran out while it sat in the engine; the
    // load went on, and the audio thread installs the new engine late.
    PlayAKey(audio);
    EXPECT_TRUE(WaitFor([&] { return std::abs(audio.lastPeak.load() - 0.3f) < 1e-4f; }, kLongEnough))
        << audio.lastPeak.load();
    EXPECT_TRUE(WaitFor([&] { return rig->LiveSlot().mSwapState.load() == ET::kSwapIdle; }, kLongEnough));
    EXPECT_EQ(log.Count(kSwapTimeoutLine), 1);
}

// ------------------------------------------------------------ part GUIs

template <class Sig, class Slot>
void Connect(Korvane::WrapperLib::SmartComponent& component, const char* name, Slot slot)
{
    Korvane::JuceKorvaneLib::DeclarativeUI::SignalSlotEntry entry;
    ASSERT_TRUE(component.GetSignal(name, entry)) << name;
    boost::any_cast<boost::signals2::signal<Sig>*>(entry.mValue)->connect(slot);
}

TEST_F(PresetLoadRoadTest, PartGuisAreRefusedWithTheirSignals)
{
    auto rig = StartLevelEngine(0, false);
    auto& controller = rig->Controller();
    PresetManager* manager = controller.GetPresetManager();
    ASSERT_NE(manager, nullptr);
    std::vector<std::string> events;
    // The build of a part follows its splash as a delayed step, run here at once.
    controller.SetDelayedCallRunner([](int, std::function<void()> step) { step(); });
    OnMessageThread([&] {
        controller.CreateViewComponent();
        auto* view = dynamic_cast<Korvane::WrapperLib::VuvivViewComp*>(controller.GetViewComponent());
        ASSERT_NE(view, nullptr);
        Connect<void(int)>(*view, "CurrentSlotEdited", [&](int part) { events.push_back("edited " + std::to_string(part)); });
        Connect<void()>(*view, "SlotLoaded", [&] { events.push_back("loaded"); });
        Connect<void()>(*view, "CurrentGuiBuildInvalid", [&] { events.push_back("invalid"); });
        Connect<void(const std::string&)>(*view, "CurrentGuiVariation",
                                          [&](const std::string& image) { events.push_back("splash " + image); });
    });
    struct Case
    {
        const char* what;
        int32_t part;
        std::vector<int32_t> children; // instruments of the current preset's parts
        std::vector<std::string> expected;
    };
    const std::string splash = "splash images/instrument_splash/" +
                               Korvane::JuceKorvaneLib::GetProductDisplayName(66, true) + ".jpg";
    const Case cases[] = {
        {"no such part", 1, {}, {}},
        {"part 0", 0, {66}, {}},
        {"part 4", 4, {66, 66, 66, 66}, {}},
        {"part without instrument", 2, {66, 0}, {}},
        {"part 2", 2, {66, 66}, {"edited 2", splash, "loaded", "splash ", "invalid"}},
    };
    for (const Case& c : cases)
    {
        events.clear();
        OnMessageThread([&] {
            auto& preset = manager->GetCurrentPreset();
            preset.mChildren.clear();
            for (const int32_t id : c.children)
            {
                Korvane::JuceKorvaneLib::PresetDataId child;
                child.mInstrumentId = id;
                preset.mChildren.push_back(child);
            }
            controller.LoadPartGUI(c.part);
        });
        EXPECT_EQ(events, c.expected) << c.what;
    }
}

TEST_F(PresetLoadRoadTest, LoadDuringAPendingSwapEndsWithTheNewestSound)
{
    auto rig = StartLevelEngine(300, true);
    auto& controller = rig->Controller();
    PresetManager* manager = controller.GetPresetManager();
    ASSERT_NE(manager, nullptr);
    const auto folder = testhost::MakeTempFolder("presetroad-pending");
    const PresetData base = controller.GetCurrentPresetData();
    const std::wstring first = WriteVolumePreset(base, folder, "First", 0.6f);
    const std::wstring second = WriteVolumePreset(base, folder, "Second", 0.2f);
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    AudioThread audio(*rig);
    ASSERT_TRUE(audio.InsideABlock());
    RequestLoad(*manager, first);
    ASSERT_TRUE(WaitFor([&] { return IsLoaded(*manager, first); }, kLongEnough));
    // The first swap is still waiting for the slow audio thread.
    RequestLoad(*manager, second);
    ASSERT_TRUE(WaitFor([&] { return IsLoaded(*manager, second); }, kLongEnough));
    PlayAKey(audio);
    EXPECT_TRUE(WaitFor([&] { return rig->LiveSlot().mSwapState.load() == ET::kSwapIdle; }, kLongEnough));
    // Blocks played after everything settled carry the second preset.
    const int settled = audio.blocks.load();
    EXPECT_TRUE(WaitFor([&] { return audio.blocks.load() > settled + 1; }, kLongEnough));
    EXPECT_NEAR(audio.lastPeak.load(), 0.1f, 1e-4f);
}

// A key held through preset loads. On the swap road every block sounds: the
// old engine's up to the next key, the new one's from the block after, while
// the message thread retires the old engine beside the running one. On the fade
// road the slot is silent only while it is faded out, and every load ends
// with its sound. The engine takes a few milliseconds per block, so that
// most of the message thread's steps fall while a block runs.
TEST_F(PresetLoadRoadTest, AHeldNoteSoundsThroughEveryEngineSwap)
{
    struct Case
    {
        uint32_t kind; // the engine-swap setting; 0 loads on the fade road
    };
    for (const Case c : {Case{1}, Case{0}})
    {
        auto rig = StartLevelEngine(3, c.kind, nullptr);
        auto& controller = rig->Controller();
        PresetManager* manager = controller.GetPresetManager();
        ASSERT_NE(manager, nullptr);
        ASSERT_EQ(manager->IsSwapRoad(), c.kind != 0);
        const auto folder = testhost::MakeTempFolder("presetroad-held-note");
        const PresetData base = controller.GetCurrentPresetData();
        const std::wstring paths[2] = {WriteVolumePreset(base, folder, "Held A", 0.8f),
                                       WriteVolumePreset(base, folder, "Held B", 0.2f)};
        ASSERT_FALSE(paths[0].empty());
        ASSERT_FALSE(paths[1].empty());
        const float levels[2] = {0.4f, 0.1f};
        SlotInfo& live = rig->LiveSlot();
        auto* engines = controller.GetProcessorsManager();
        int swaps = 0;
        int silent = 0;
        {
            AudioThread audio(*rig, true);
            ASSERT_TRUE(WaitFor([&] { return audio.blocks.load() > 0; }));
            for (int k = 0; k < 6; ++k)
            {
                const std::wstring& path = paths[k % 2];
                // Read while no swap is under way: the audio thread leaves the
                // engines in their roles.
                const auto* before = engines->GetCurrentHandler(0);
                RequestLoad(*manager, path);
                ASSERT_TRUE(WaitFor([&] { return IsLoaded(*manager, path); }, kLongEnough))
                    << "kind " << c.kind << " load " << k;
                if (c.kind != 0)
                    PlayAKey(audio);
                ASSERT_TRUE(WaitFor([&] { return live.mSwapState.load() == ET::kSwapIdle; }, kLongEnough))
                    << "kind " << c.kind << " load " << k;
                EXPECT_TRUE(
                    WaitFor([&] { return std::abs(audio.lastPeak.load() - levels[k % 2]) < 1e-4f; }, kLongEnough))
                    << "kind " << c.kind << " load " << k << ": " << audio.lastPeak.load();
                swaps += engines->GetCurrentHandler(0) != before ? 1 : 0;
            }
            const int played = audio.blocks.load();
            EXPECT_TRUE(WaitFor([&] { return audio.blocks.load() > played + 2; }, kLongEnough));
            silent = audio.silentBlocks.load();
        }
        EXPECT_EQ(swaps, c.kind != 0 ? 6 : 0) << "kind " << c.kind;
        if (c.kind != 0)
        {
            EXPECT_EQ(silent, 0) << "kind " << c.kind;
        }
    }
}

// With the engine cache's wait setting, an engine still loading in the
// background holds its transition back: the old sound plays on and takes the
// notes played meanwhile. Once the load is over, the next note switches to
// the new preset.
TEST_F(PresetLoadRoadTest, ABackgroundLoadHoldsTheSwitchUntilItEnds)
{
    const auto folder = testhost::MakeTempFolder("presetroad-background-load");
    const std::filesystem::path loading = std::filesystem::path(folder) / "background-load";
    auto rig = StartLevelEngine(0, 0, nullptr, ";mode=notes;async_load_while=" + loading.string());
    auto& controller = rig->Controller();
    auto* engines = controller.GetProcessorsManager();
    PresetManager* manager = controller.GetPresetManager();
    ASSERT_NE(manager, nullptr);
    const auto presets = WriteOldAndNew(*rig, folder, "Background");
    const std::wstring& oldPreset = presets[0];
    const std::wstring& newPreset = presets[1];
    ASSERT_FALSE(oldPreset.empty());
    ASSERT_FALSE(newPreset.empty());
    SlotInfo& live = rig->LiveSlot();
    AudioThread audio(*rig);
    LoadThenTurnSmoothChangesOn(*rig, oldPreset, 1);
    ASSERT_FALSE(HasFatalFailure());
    engines->SetWaitForAsyncLoad(true);
    {
        std::ofstream flag(loading);
        flag << "1";
    }
    RequestLoad(*manager, newPreset);
    ASSERT_TRUE(WaitFor([&] { return IsLoaded(*manager, newPreset); }, kLongEnough));
    ASSERT_TRUE(WaitFor([&] { return live.mSwapState.load() == ET::kSwapping; }, kLongEnough));
    // A key played while the new engine loads sounds in the old preset.
    audio.Press(60);
    ASSERT_TRUE(audio.Settles(0.4f)) << audio.lastPeak.load();
    EXPECT_EQ(live.mSwapState.load(), ET::kSwapping);
    audio.Release(60);
    ASSERT_TRUE(audio.Settles(0.0f));
    std::filesystem::remove(loading);
    audio.Press(62);
    ASSERT_TRUE(audio.Settles(0.1f)) << audio.lastPeak.load();
    EXPECT_TRUE(WaitFor([&] { return live.mSwapState.load() == ET::kSwapIdle; }, kLongEnough))
        << live.mSwapState.load();
    EXPECT_EQ(engines->Outgoing()[0].mHandler, nullptr);
}

// The console's loading state counts an engine that still loads in the
// background, once a block has seen it, with no preset load under way.
TEST_F(PresetLoadRoadTest, TheConsoleReportsABackgroundLoadOfTheEngine)
{
    const auto folder = testhost::MakeTempFolder("presetroad-console-loading");
    const std::filesystem::path loading = std::filesystem::path(folder) / "background-load";
    auto rig = StartLevelEngine(0, 0, nullptr, ";mode=notes;async_load_while=" + loading.string());
    auto& controller = rig->Controller();
    PresetManager* manager = controller.GetPresetManager();
    ASSERT_NE(manager, nullptr);
    Korvane::WrapperLib::ControllerConsoleHost console(controller);
    EXPECT_FALSE(console.IsLoadingPreset());
    {
        std::ofstream flag(loading);
        flag << "1";
    }
    // Not before a block has asked the engine.
    EXPECT_FALSE(console.IsLoadingPreset());
    ASSERT_EQ(rig->Process(512), Steinberg::kResultOk);
    EXPECT_FALSE(manager->IsPresetLoading());
    EXPECT_TRUE(manager->AreSlotsLoadingSamples());
    EXPECT_TRUE(console.IsLoadingPreset());
    ASSERT_EQ(rig->Process(512), Steinberg::kResultOk);
    EXPECT_TRUE(console.IsLoadingPreset());
    std::filesystem::remove(loading);
    ASSERT_EQ(rig->Process(512), Steinberg::kResultOk);
    EXPECT_FALSE(manager->AreSlotsLoadingSamples());
    EXPECT_FALSE(console.IsLoadingPreset());
}

// A controller that notes what the audio thread would find of the main slot
// when it hears that a preset was loaded into a slot.
class SlotLoadedProbe : public Korvane::WrapperLib::BaseController
{
public:
    void OnPresetSlotLoaded(uint32_t slot, int32_t setIndex) override
    {
        ++calls;
        loadedSlot = slot;
        loadedSet = setIndex;
        auto* engines = GetProcessorsManager();
        heldForAudio = engines != nullptr && !engines->TryLockSlotForAudio(0);
        if (engines != nullptr && !heldForAudio)
            engines->UnlockSlotForAudio(0);
        // A block run meanwhile returns at once: a held slot is skipped,
        // never waited for.
        blockRan = process && process();
    }
    std::function<bool()> process;
    int calls = 0;
    uint32_t loadedSlot = 99;
    int32_t loadedSet = -1;
    bool heldForAudio = false;
    bool blockRan = false;
};

// While a loaded preset's slot set becomes the live one and its engine takes
// the values, the slot is held against the audio thread; the load lets it
// go again before it ends.
TEST_F(PresetLoadRoadTest, TheSlotIsHeldFromTheSetChangeToTheEndOfTheLoad)
{
    auto* probe = new SlotLoadedProbe();
    auto rig = StartLevelEngine(0, 0u, probe);
    auto* engines = probe->GetProcessorsManager();
    ASSERT_NE(engines, nullptr);
    probe->process = [&rig] { return rig->Process(512) == Steinberg::kResultOk; };
    PresetManager* manager = probe->GetPresetManager();
    ASSERT_NE(manager, nullptr);
    const auto folder = testhost::MakeTempFolder("presetroad-held-slot");
    const auto presets = WriteOldAndNew(*rig, folder, "Held");
    ASSERT_FALSE(presets[1].empty());
    RequestLoad(*manager, presets[1]);
    ASSERT_TRUE(WaitFor([&] { return IsLoaded(*manager, presets[1]); }, kLongEnough));
    EXPECT_EQ(probe->calls, 1);
    EXPECT_EQ(probe->loadedSlot, 0u);
    EXPECT_EQ(probe->loadedSet, 1);
    EXPECT_TRUE(probe->heldForAudio);
    EXPECT_TRUE(probe->blockRan);
    ASSERT_TRUE(engines->TryLockSlotForAudio(0));
    engines->UnlockSlotForAudio(0);
    // The slot plays the new preset afterwards.
    EXPECT_TRUE(WaitFor(
        [&] { return rig->Process(512) == Steinberg::kResultOk && std::abs(Peak(*rig, 512) - 0.1f) < 1e-4f; },
        kLongEnough))
        << Peak(*rig, 512);
}

TEST_F(PresetLoadRoadTest, BuilderNamesParametersOfItsSlotAndMakesTheMacroComponents)
{
    auto rig = StartLevelEngine(0, false);
    auto& controller = rig->Controller();
    const int32_t instrument = controller.GetSlotInstrumentId(0);
    const auto local =
        Korvane::WrapperLib::InstrumentParamDescArray::Get().GetParamIdFromName(instrument, "Osc1_Volume");
    ASSERT_TRUE(local.has_value());
    OnMessageThread([&] {
        controller.CreateViewComponent();
        Korvane::WrapperLib::VuvivUIBuilder main(controller, controller.GetViewComponent(), 0);
        EXPECT_EQ(main.GetParamIdFromName("Osc1_Volume"), local);
        EXPECT_FALSE(main.GetParamIdFromName("No such parameter").has_value());
        // A slot without an instrument has no parameters to name.
        Korvane::WrapperLib::VuvivUIBuilder part(controller, controller.GetViewComponent(), 2);
        EXPECT_FALSE(part.GetParamIdFromName("Osc1_Volume").has_value());

        // The macro elements become the real macro widgets over the
        // controller's mapping manager; other names are not the builder's.
        Korvane::XmlDocument selectorNode("<param-selector param=\"Osc1_Volume\"/>", false, "test");
        std::unique_ptr<Korvane::JuceKorvaneLib::DeclarativeUI::SmartComponent> selector(
            main.CreateCustomComponent(selectorNode.mRoot, "param-selector", "Selector"));
        EXPECT_NE(dynamic_cast<Korvane::WrapperLib::ParamSelector*>(selector.get()), nullptr);
        Korvane::XmlDocument panelNode("<macro-content-panel/>", false, "test");
        std::unique_ptr<Korvane::JuceKorvaneLib::DeclarativeUI::SmartComponent> panel(
            main.CreateCustomComponent(panelNode.mRoot, "macro-content-panel", "Panel"));
        EXPECT_NE(dynamic_cast<Korvane::WrapperLib::MacroContentPanel*>(panel.get()), nullptr);
        Korvane::XmlDocument buttonNode("<button/>", false, "test");
        EXPECT_EQ(main.CreateCustomComponent(buttonNode.mRoot, "button", "Button"), nullptr);
    });
}

// ------------------------------------------------------------ held notes

// A controller whose transition record the test can read once its audio
// thread has stopped.
class TransitionProbe : public Korvane::WrapperLib::BaseController
{
public:
    const Korvane::WrapperLib::SlotTransitionState& Transition() const { return mSlotTransitionState; }
};

// The notes held on the main slot when a preset swaps in its engine: a
// transition of mode 2 (set, or chosen by the automatic setting for a single
// instrument) keeps them for the outgoing sound; mode 1 keeps none.
TEST_F(PresetLoadRoadTest, ModeTwoSwapKeepsTheNotesHeldAsItStarts)
{
    struct Case
    {
        uint32_t kind;
        std::vector<int> pressed;
        std::vector<int> released;
        std::vector<int> kept;
    };
    const Case cases[] = {
        {2, {60, 64}, {}, {60, 64}},
        {2, {60, 64, 67}, {64}, {60, 67}},
        {3, {48}, {}, {48}},
        {2, {60}, {60}, {}},
        {1, {60, 64}, {}, {}},
    };
    for (const Case& c : cases)
    {
        auto* probe = new TransitionProbe();
        auto rig = StartLevelEngine(0, c.kind, probe);
        auto& controller = rig->Controller();
        PresetManager* manager = controller.GetPresetManager();
        ASSERT_NE(manager, nullptr);
        const auto folder = testhost::MakeTempFolder("presetroad-held");
        const std::wstring path = WriteVolumePreset(controller.GetCurrentPresetData(), folder, "Held", 0.6f);
        ASSERT_FALSE(path.empty());
        testhost::EventList presses;
        for (const int note : c.pressed)
            presses.NoteOn(0, note, 0.8f);
        ASSERT_EQ(rig->Process(512, &presses), Steinberg::kResultOk);
        testhost::EventList releases;
        for (const int note : c.released)
            releases.NoteOff(0, note);
        ASSERT_EQ(rig->Process(512, &releases), Steinberg::kResultOk);
        {
            AudioThread audio(*rig);
            RequestLoad(*manager, path);
            ASSERT_TRUE(WaitFor([&] { return IsLoaded(*manager, path); }, kLongEnough)) << "kind " << c.kind;
            // The transition waits for the next note.
            ASSERT_TRUE(WaitFor([&] { return rig->LiveSlot().mSwapState.load() == ET::kSwapping; }, kLongEnough));
        }
        const auto& record = probe->Transition();
        EXPECT_EQ(record.mTransitionKind, c.kind == 1 ? 1u : 2u) << "kind " << c.kind;
        std::vector<int> kept;
        for (int note = 0; note < 128; ++note)
            if (record.mHeldNotes.test(static_cast<size_t>(note)))
                kept.push_back(note);
        EXPECT_EQ(kept, c.kept) << "kind " << c.kind;
        EXPECT_EQ(record.mHeldNoteCount, static_cast<int32_t>(c.kept.size())) << "kind " << c.kind;
    }
}

// A preset change while a key is held, on an engine that sounds while a key
// is down. The old sound plays on without a gap: with "play_both" until its
// key is released, beside the new preset's notes played meanwhile; with
// "switch_at_first_note" until the next note-on, which the new preset plays
// after a short fade of the old sound. The transition then ends and the old
// engine is retired.
TEST_F(PresetLoadRoadTest, ASmoothPresetChangeKeepsTheOldSoundOfTheHeldKey)
{
    struct Case
    {
        uint32_t kind; // 1 "switch_at_first_note", 2 "play_both"
        // The level while the old key and the new one are both down, and
        // after the old key's release (the new key still down).
        float both, afterRelease;
    };
    constexpr float kOld = 0.4f; // Osc1_Volume 0.8
    constexpr float kNew = 0.1f; // Osc1_Volume 0.2
    for (const Case& c : {Case{2, kOld + kNew, kNew}, Case{1, kNew, 0.0f}})
    {
        SCOPED_TRACE("kind " + std::to_string(c.kind));
        auto rig = StartLevelEngine(0, 0, nullptr, ";mode=notes");
        auto& controller = rig->Controller();
        PresetManager* manager = controller.GetPresetManager();
        ASSERT_NE(manager, nullptr);
        const auto presets = WriteOldAndNew(*rig, testhost::MakeTempFolder("presetroad-smooth"), "Held");
        const std::wstring& oldPreset = presets[0];
        const std::wstring& newPreset = presets[1];
        ASSERT_FALSE(oldPreset.empty());
        ASSERT_FALSE(newPreset.empty());
        SlotInfo& live = rig->LiveSlot();
        auto* engines = controller.GetProcessorsManager();
        AudioThread audio(*rig);
        LoadThenTurnSmoothChangesOn(*rig, oldPreset, c.kind);
        if (HasFatalFailure())
            return;

        audio.Press(60);
        ASSERT_TRUE(audio.Settles(kOld)) << audio.lastPeak.load();
        const size_t beforeLoad = audio.BlockCount();
        const auto* oldEngine = engines->GetCurrentHandler(0);
        RequestLoad(*manager, newPreset);
        ASSERT_TRUE(WaitFor([&] { return IsLoaded(*manager, newPreset); }, kLongEnough));
        ASSERT_TRUE(WaitFor([&] { return live.mSwapState.load() == ET::kSwapping; }, kLongEnough));
        // The new engine is current; the old one plays from the outgoing entry.
        EXPECT_NE(engines->GetCurrentHandler(0), oldEngine);
        EXPECT_EQ(engines->Outgoing()[0].mHandler.get(), oldEngine);
        const size_t loaded = audio.BlockCount();
        ASSERT_TRUE(WaitFor([&] { return audio.BlockCount() > loaded + 8; }, kLongEnough));
        // Every block from before the load on carries the held key's old
        // sound at its full level: no gap, no fade, no new sound yet.
        for (const BlockLevel& b : audio.Levels(beforeLoad))
            ASSERT_NEAR(b.rms, kOld, 1e-4f);
        EXPECT_EQ(live.mSwapState.load(), ET::kSwapping) << "waits for a note";

        const size_t pressed = audio.Press(64);
        ASSERT_TRUE(audio.Settles(c.both));
        const auto afterPress = audio.Levels(pressed);
        for (const BlockLevel& b : afterPress)
        {
            if (c.kind == 2)
            {
                // Both sound: never below the old sound alone.
                EXPECT_GE(b.rms, kOld - 1e-4f);
            }
            else if (b.rms < kOld - 1e-4f && b.rms > kNew + 1e-4f)
            {
                // The old sound's fade, a ramp without a click: no step
                // larger than the fade's per-sample decrease.
                EXPECT_LE(b.step, kOld * 200.0f / 48000.0f * 1.01f);
            }
        }
        if (c.kind == 1)
        {
            // The switch is over: the old engine is retired.
            EXPECT_TRUE(WaitFor([&] { return live.mSwapState.load() == ET::kSwapIdle; }, kLongEnough));
            EXPECT_EQ(engines->Outgoing()[0].mHandler, nullptr);
            audio.Release(64);
            ASSERT_TRUE(audio.Settles(0.0f));
            continue;
        }
        EXPECT_EQ(live.mSwapState.load(), ET::kSwapping) << "the old key still sounds";
        audio.Release(60);
        // The old sound ends with its key; the new key sounds on; the old
        // engine, silent, fades out and is retired.
        ASSERT_TRUE(audio.Settles(c.afterRelease));
        EXPECT_TRUE(WaitFor([&] { return live.mSwapState.load() == ET::kSwapIdle; }, kLongEnough));
        EXPECT_EQ(engines->Outgoing()[0].mHandler, nullptr);
        EXPECT_TRUE(audio.Settles(c.afterRelease));
        audio.Release(64);
        ASSERT_TRUE(audio.Settles(0.0f));
    }
}

// A controller that notes, when the first value of a preset goes into the
// loading set, what the load has left of the main slot's engines.
class LoadStartProbe : public Korvane::WrapperLib::BaseController
{
public:
    using BaseController::GetSlot;
    std::pair<Korvane::WrapperLib::ISlot*, SlotInfo*> GetSlot(uint32_t slot, uint32_t set) override
    {
        PresetManager* manager = GetPresetManager();
        if (set == 1 && manager != nullptr && manager->IsControllerFlagB() && watch.exchange(false))
        {
            auto* engines = GetProcessorsManager();
            const SlotInfo& live = *BaseController::GetSlot(0, 0).second;
            standbyEngine = engines->Incoming()[0].mHandler != nullptr;
            outgoingEngine = engines->Outgoing()[0].mHandler != nullptr;
            swapState = live.mSwapState.load();
            fadeState = live.mFadeState.load();
            seen = true;
        }
        return BaseController::GetSlot(slot, set);
    }
    std::atomic<bool> watch{false};
    std::atomic<bool> seen{false};
    std::atomic<bool> standbyEngine{true};
    std::atomic<bool> outgoingEngine{true};
    std::atomic<int32_t> swapState{-1};
    std::atomic<int32_t> fadeState{-1};
};

// With smooth preset changes a load puts the previous change behind it
// before its values go in: a standby engine left over is released; a
// "play_both" transition still playing the previous preset's held key fades
// that old sound out, and its engine is retired. The slot's own engine plays
// on: the key held on it sounds through the whole load.
TEST_F(PresetLoadRoadTest, ALoadEndsThePreviousChangeBeforeItsValuesGoIn)
{
    struct Case
    {
        const char* what;
        bool standbyLeftOver;
        bool transitionPlays;
    };
    constexpr float kOld = 0.4f; // Osc1_Volume 0.8
    constexpr float kNew = 0.1f; // Osc1_Volume 0.2
    for (const Case& c : {Case{"a standby engine left over", true, false}, Case{"a transition still plays", false, true}})
    {
        SCOPED_TRACE(c.what);
        auto* probe = new LoadStartProbe();
        auto rig = StartLevelEngine(0, 0, probe, ";mode=notes");
        PresetManager* manager = probe->GetPresetManager();
        ASSERT_NE(manager, nullptr);
        const auto folder = testhost::MakeTempFolder("presetroad-load-start");
        const auto presets = WriteOldAndNew(*rig, folder, "Start");
        const std::wstring third = WriteVolumePreset(probe->GetCurrentPresetData(), folder, "Start third", 0.6f);
        ASSERT_FALSE(presets[0].empty());
        ASSERT_FALSE(presets[1].empty());
        ASSERT_FALSE(third.empty());
        SlotInfo& live = rig->LiveSlot();
        auto* engines = probe->GetProcessorsManager();
        AudioThread audio(*rig);
        LoadThenTurnSmoothChangesOn(*rig, presets[0], 2);
        if (HasFatalFailure())
            return;
        audio.Press(60);
        ASSERT_TRUE(audio.Settles(kOld)) << audio.lastPeak.load();
        // The level of the key held on the slot's engine when the load starts.
        float held = kOld;
        std::wstring next = presets[1];
        if (c.transitionPlays)
        {
            RequestLoad(*manager, presets[1]);
            ASSERT_TRUE(WaitFor([&] { return IsLoaded(*manager, presets[1]); }, kLongEnough));
            ASSERT_TRUE(WaitFor([&] { return live.mSwapState.load() == ET::kSwapping; }, kLongEnough));
            // A key played now sounds on the new engine, beside the old sound
            // of key 60.
            audio.Press(64);
            ASSERT_TRUE(audio.Settles(kOld + kNew)) << audio.lastPeak.load();
            ASSERT_NE(engines->Outgoing()[0].mHandler, nullptr);
            held = kNew;
            next = third;
        }
        if (c.standbyLeftOver)
        {
            OnMessageThread([&] { EXPECT_TRUE(probe->PrepareSlotEngine(0, 0).has_value()); });
            probe->GetSlot(0, 0).second->mChanged = 0;
            ASSERT_NE(engines->Incoming()[0].mHandler, nullptr);
        }
        const size_t beforeLoad = audio.BlockCount();
        probe->watch = true;
        RequestLoad(*manager, next);
        ASSERT_TRUE(WaitFor([&] { return IsLoaded(*manager, next); }, kLongEnough));
        ASSERT_TRUE(probe->seen.load());
        EXPECT_FALSE(probe->standbyEngine.load()) << "released";
        EXPECT_FALSE(probe->outgoingEngine.load()) << "retired";
        EXPECT_EQ(probe->swapState.load(), ET::kSwapIdle);
        EXPECT_EQ(probe->fadeState.load(), ET::kPlaying);
        const size_t loaded = audio.BlockCount();
        ASSERT_TRUE(WaitFor([&] { return audio.BlockCount() > loaded + 8; }, kLongEnough));
        // Only the old sound of the previous change fades, in a ramp without
        // a click; the held key of the slot's engine never drops.
        for (const BlockLevel& b : audio.Levels(beforeLoad))
        {
            ASSERT_GE(b.rms, held - 1e-4f);
            EXPECT_LE(b.step, kOld * 200.0f / 48000.0f * 1.01f);
        }
        EXPECT_TRUE(audio.Settles(held)) << audio.lastPeak.load();
    }
}

// ------------------------------------------------------------ teardown

// A data manager that runs the test's check as its deliveries are stopped.
class WatchedDataManager : public Korvane::WrapperLib::ProcessDataManager
{
public:
    void StopDeliveries() override
    {
        if (onStop)
            onStop();
        ProcessDataManager::StopDeliveries();
    }
    std::function<void()> onStop;
};

// A controller on a watched data manager that tells whether the mapping
// manager still follows its "macro edited" control.
class TeardownProbe : public Korvane::WrapperLib::BaseController
{
public:
    std::unique_ptr<Korvane::WrapperLib::ProcessDataManager> CreateProcessDataManager() override
    {
        auto manager = std::make_unique<WatchedDataManager>();
        watched = manager.get();
        return manager;
    }
    bool MappingsListen() const
    {
        const auto id = GetReservedSlotParamId(Korvane::WrapperLib::MappingReserved::kMacroEdited, 0);
        if (!id)
            return false;
        const auto listeners = mNotifier.GetListeners(*id);
        const Korvane::WrapperLib::IParamListener* mappings = &mParamMappingMgr;
        return std::find(listeners.begin(), listeners.end(), mappings) != listeners.end();
    }
    WatchedDataManager* watched = nullptr;
};

// The controller sets its data manager up with itself once processing is
// initialised; a manager given no controller stays as it was.
TEST_F(PresetLoadRoadTest, TheDataManagerIsSetUpWithItsControllerOnly)
{
    auto* probe = new TeardownProbe();
    auto rig = StartLevelEngine(0, 0u, probe);
    ASSERT_NE(probe->watched, nullptr);
    EXPECT_TRUE(probe->watched->IsSetUp());
    EXPECT_EQ(probe->watched->GetController(), probe);
    Korvane::WrapperLib::ProcessDataManager alone(false);
    alone.SetUp(nullptr, nullptr);
    EXPECT_FALSE(alone.IsSetUp());
    EXPECT_EQ(alone.GetController(), nullptr);
}

// The host's thread ends the controller while the module's message thread
// runs the data manager's timer, whose ticks hand the engine's values to the
// parameters' listeners: the timer is stopped where no tick can be under way
// (under the message manager's lock) while the listeners are all still there.
TEST_F(PresetLoadRoadTest, TerminateStopsTheEngineDeliveriesBeforeTheListenersGo)
{
    auto* probe = new TeardownProbe();
    auto rig = StartLevelEngine(0, 0u, probe);
    ASSERT_NE(probe->watched, nullptr);
    ASSERT_TRUE(probe->MappingsListen());
    int stops = 0;
    bool listening = false;
    bool noTickUnderWay = false;
    probe->watched->onStop = [&] {
        ++stops;
        listening = probe->MappingsListen();
        auto* mm = juce::MessageManager::getInstanceWithoutCreating();
        noTickUnderWay = mm != nullptr && !mm->isThisTheMessageThread() && mm->currentThreadHasLockedMessageManager();
    };
    rig.reset(); // terminate on this thread, then release
    EXPECT_EQ(stops, 1);
    EXPECT_TRUE(listening);
    EXPECT_TRUE(noTickUnderWay);
}

} // namespace
