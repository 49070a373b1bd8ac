// Processors mixer: block limit, load report, engine-listener refresh period,
// fades and the whole block road; for a multi, the parts' road into the main
// processor and the worker of the second part.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "FakeEngine.h"
#include "HostFakes.h"
#include "wrapperlib/KorvaneProcessor/AudioThreadReport.h"
#include "wrapperlib/KorvaneProcessor/ProcessDataManager.h"
#include "wrapperlib/KorvaneProcessor/ProcessorsManager.h"
#include "wrapperlib/KorvaneProcessor/ProcessorsMixer.h"
#include "wrapperlib/Params/tests/LogCapture.h"
#include "basictools/PerfLogger.h"
#include "jucekorvanelib/debug/tests/NullPerformanceManager.h"
#include "platform/ThreadNames.h"

#include <mutex>

namespace Korvane::WrapperLib {
namespace {

using namespace Testing;

class ProcessorsMixerTest : public ::testing::Test
{
protected:
    ProcessorsMixerTest() : factory(Config()), pdm(false), mixer(manager, pdm)
    {
        InstallSlotZero(manager, factory);
        pdm.Bind(&manager);
        mixer.SetActive(true);
    }
    static FakeEngine::Config Config()
    {
        FakeEngine::Config c;
        c.names = EngineNames();
        c.inputs = 0;
        c.blockSize = 32;
        c.minRate = 22050.0f;
        return c;
    }
    size_t LoadPackets()
    {
        size_t n = 0;
        ProcessDataManager::OutputPacket p;
        while (pdm.GetQueues(0).mParamOutputQueue.Pop(p))
            n += p.id == 77 ? 1 : 0;
        return n;
    }

    FakeFactory factory;
    ProcessorsManager manager;
    ProcessDataManager pdm;
    ProcessorsMixer mixer;
    SlotTransitionState state;
};

TEST_F(ProcessorsMixerTest, BlocksLongerThan4096FramesAreRefused)
{
    mixer.SetSampleRate(48000.0f, std::nullopt);
    const size_t blocksBefore = factory.last->blocks.size();
    HostBlock longBlock(4097);
    std::vector<float> left(4097, 0.25f), right(4097, 0.25f);
    longBlock.channels = {left.data(), right.data()};
    EXPECT_FALSE(mixer.Process(longBlock.data, state));
    EXPECT_EQ(AudioThreadReport::Instance().Take(AudioThreadReport::kBlockTooLong), 1u);
    EXPECT_FLOAT_EQ(left[0], 0.25f);  // untouched
    EXPECT_EQ(factory.last->blocks.size(), blocksBefore);

    HostBlock block(4096);
    EXPECT_TRUE(mixer.Process(block.data, state));
    EXPECT_GT(factory.last->blocks.size(), blocksBefore);
}

// The message thread's line names the refused block's frame count.
TEST_F(ProcessorsMixerTest, ARefusedLongBlockIsReportedWithItsFrameCount)
{
    AudioThreadReport::Instance().Flush();
    LogCapture log;
    HostBlock longBlock(4097);
    std::vector<float> left(4097, 0.0f), right(4097, 0.0f);
    longBlock.channels = {left.data(), right.data()};
    EXPECT_FALSE(mixer.Process(longBlock.data, state));
    AudioThreadReport::Instance().Flush();
    EXPECT_EQ(log.Count("ProcessorsMixer : the requested buffer period is too high : 4097"), 1) << log.All();
}

// Each set-up starts the engine's blocks afresh, also a repeated one at
// the same rate and block size.
TEST_F(ProcessorsMixerTest, ASampleRateSetUpResetsTheRebufferizers)
{
    mixer.SetSampleRate(48000.0f, std::nullopt);
    HostBlock block(40);  // engine blocks of 32: the rebufferizer keeps a part
    ASSERT_TRUE(mixer.Process(block.data, state));
    const Rebufferizer& r = manager.GetCurrentHandler(0)->GetRebufferizer();
    ASSERT_NE(r.GetFill(), 0u);
    mixer.SetSampleRate(48000.0f, std::nullopt);
    EXPECT_EQ(r.GetFill(), 0u);
}

// One measure per block reaches the statistics sink while it collects; a
// refused one is counted for the message thread's report.
TEST_F(ProcessorsMixerTest, EachBlockFeedsTheStatisticsSinkWhileItCollects)
{
    struct Sink : JuceKorvaneLib::Performance::Testing::NullPerformanceManager
    {
        bool collecting = true;
        bool accept = true;
        std::vector<JuceKorvaneLib::Performance::AudioMeasure> measures;
        bool IsCollecting() override { return collecting; }
        bool PushAudioMeasure(const JuceKorvaneLib::Performance::AudioMeasure& m) override
        {
            measures.push_back(m);
            return accept;
        }
    } sink;
    mixer.SetSampleRate(48000.0f, std::nullopt);
    mixer.SetStatisticsSink(&sink);
    HostBlock block(256);
    ASSERT_TRUE(mixer.Process(block.data, state));
    ASSERT_EQ(sink.measures.size(), 1u);
    const auto& m = sink.measures[0];
    EXPECT_EQ(m.sampleCount, 256u);
    EXPECT_EQ(m.sampleRate, 48000.0f);
    EXPECT_GE(m.totalMs, 0.0f);
    EXPECT_GE(m.mainSlotUsPerSample, 0.0f);
    EXPECT_EQ(m.slotAUsPerSample, 0.0f);
    EXPECT_EQ(m.slotBUsPerSample, 0.0f);
    EXPECT_EQ(m.fourthSlotUsPerSample, 0.0f);

    sink.collecting = false;
    ASSERT_TRUE(mixer.Process(block.data, state));
    EXPECT_EQ(sink.measures.size(), 1u);

    sink.collecting = true;
    sink.accept = false;
    AudioThreadReport::Instance().Take(AudioThreadReport::kStatisticsQueueFull);
    ASSERT_TRUE(mixer.Process(block.data, state));
    ASSERT_TRUE(mixer.Process(block.data, state));
    EXPECT_EQ(AudioThreadReport::Instance().Take(AudioThreadReport::kStatisticsQueueFull), 2u);
    mixer.SetStatisticsSink(nullptr);
}

TEST_F(ProcessorsMixerTest, LoadArithmetic)
{
    EXPECT_NEAR(ProcessorsMixer::BlockLoad(5333333, 48000.0f, 512), 0.5f, 1e-6f);
    EXPECT_NEAR(ProcessorsMixer::SmoothLoad(0.0f, 0.5f, 0.0f), 0.05f, 1e-7f);
    EXPECT_NEAR(ProcessorsMixer::SmoothLoad(0.05f, 0.1f, 0.3f), 0.075f, 1e-7f);  // the worker's load is larger
    EXPECT_FLOAT_EQ(ProcessorsMixer::BlockLoad(1000, 48000.0f, 0), 0.0f);
}

TEST_F(ProcessorsMixerTest, LoadIsReportedEveryHalfSecondOfAudio)
{
    mixer.SetSampleRate(44100.0f, std::nullopt);
    mixer.SetLoadParamId(77);
    HostBlock block(512);
    for (int i = 0; i < 43; ++i)
        ASSERT_TRUE(mixer.Process(block.data, state));
    EXPECT_EQ(LoadPackets(), 0u);
    ASSERT_TRUE(mixer.Process(block.data, state));
    EXPECT_EQ(LoadPackets(), 1u);
    for (int i = 0; i < 43; ++i)
        ASSERT_TRUE(mixer.Process(block.data, state));
    EXPECT_EQ(LoadPackets(), 0u);
    ASSERT_TRUE(mixer.Process(block.data, state));
    EXPECT_EQ(LoadPackets(), 1u);
}

TEST_F(ProcessorsMixerTest, EngineListenersAreRefreshedEvery30Milliseconds)
{
    EXPECT_EQ(mixer.GetServicePeriod(), 1320);
    EngineListenerLists& lists = manager.GetEngineListeners();
    lists.Rebuild(0, 0, 66, *manager.GetCurrentHandler(0));
    ASSERT_EQ(lists.GetCount(0), 1u);
    struct Case
    {
        float rate;
        int32_t period;
    };
    for (const Case c : {Case{44100.0f, 1323}, Case{48000.0f, 1440}})
    {
        mixer.SetSampleRate(c.rate, std::nullopt);
        EXPECT_EQ(mixer.GetServicePeriod(), c.period);
        lists.Publish({});
        HostBlock host(100);
        // The values are read with the block that makes the count exceed the period.
        int first = 0;
        for (int block = 1; block <= 30 && first == 0; ++block)
        {
            ASSERT_TRUE(mixer.Process(host.data, state));
            if (lists.HasChanges())
                first = block;
        }
        EXPECT_EQ(first, c.period / 100 + 1) << c.rate;
    }
    // The engine's value reaches the publication.
    std::vector<std::pair<uint32_t, float>> published;
    lists.Publish([&](uint32_t id, const ParamValue& v) { published.emplace_back(id, v.GetFloat()); });
    ASSERT_EQ(published.size(), 1u);
    EXPECT_EQ(published[0].first, kDisplay);
    EXPECT_FLOAT_EQ(published[0].second, 0.5f);  // the fake engine's initial value
    EXPECT_FALSE(lists.HasChanges());
}

TEST_F(ProcessorsMixerTest, OnlyNamedListenersPastEngineIndexZeroAreReadBack)
{
    constexpr int32_t kListenerInstrument = 93;
    InstrumentParamDesc& set = InstrumentParamDescArray::Get().CreateInstrumentParamDesc(kListenerInstrument);
    struct Row
    {
        const char* name;
        const char* engineName;
        int32_t engine;
    };
    const Row rows[] = {
        {"AtZero", "Cutoff", 0},   // engine index 0: left out
        {"Nameless", "", 1},       // no engine name: left out
        {"Unbound", "Reso", -1},   // not bound: left out
        {"Shown", "Display", 4},   // read back
    };
    for (uint32_t k = 0; k < std::size(rows); ++k)
    {
        ParamDescriptor d;
        d.mName = rows[k].name;
        d.mProcessorParamName = rows[k].engineName;
        d.mEngineListener = true;
        d.mProcessorId = 0;
        set.AddDescriptor(InstrumentParamDesc::List::Vst, d, k);
        if (rows[k].engine >= 0)
            set.SetDescriptorProcessorBinding(k, std::nullopt, rows[k].engine);
    }
    EngineListenerLists lists;
    lists.Rebuild(0, 0, kListenerInstrument, *manager.GetCurrentHandler(0));
    ASSERT_EQ(lists.GetCount(0), 1u);
    ASSERT_TRUE(lists.Read(0, manager.GetCurrentHandler(0), true));
    std::vector<uint32_t> published;
    lists.Publish([&](uint32_t id, const ParamValue&) { published.push_back(id); });
    EXPECT_EQ(published, std::vector<uint32_t>{3u});
}

// A rebuilt entry holds its parameter's own value until the engine answers,
// so an engine that cannot be read publishes the parameter's value, not 0.
TEST_F(ProcessorsMixerTest, RebuiltListenersStartAtTheirParametersValues)
{
    constexpr int32_t kListenerInstrument = 94;
    InstrumentParamDesc& set = InstrumentParamDescArray::Get().CreateInstrumentParamDesc(kListenerInstrument);
    ParamDescriptor shown;
    shown.mName = "Shown";
    shown.mProcessorParamName = "Display";
    shown.mEngineListener = true;
    shown.mProcessorId = 0;
    set.AddDescriptor(InstrumentParamDesc::List::Vst, shown, 0);
    set.SetDescriptorProcessorBinding(0, std::nullopt, 4);
    ParamDescriptor unread = shown;
    unread.mName = "Unread";
    unread.mProcessorParamName = "Gone";
    set.AddDescriptor(InstrumentParamDesc::List::Vst, unread, 1);
    set.SetDescriptorProcessorBinding(1, std::nullopt, 400);  // the engine has no such index
    ParamDescriptor defaulted = shown;
    defaulted.mName = "Defaulted";
    defaulted.mProcessorParamName = "Other";
    defaulted.mDefaultValue = ParamValue(0.125f);
    set.AddDescriptor(InstrumentParamDesc::List::Vst, defaulted, 2);
    set.SetDescriptorProcessorBinding(2, std::nullopt, 401);

    EngineListenerLists lists;
    lists.Rebuild(0, 0, kListenerInstrument, *manager.GetCurrentHandler(0), [](uint32_t id) -> std::optional<ParamValue> {
        if (id == 2)
            return std::nullopt;  // no object: the descriptor's default
        return ParamValue(id == 0 ? 0.75f : 0.25f);
    });
    std::map<uint32_t, float> before;
    lists.ForEachPublished(0, true, [&](const EngineListenerEntry& e) { before[e.id] = e.value; });
    EXPECT_EQ(before, (std::map<uint32_t, float>{{0u, 0.75f}, {1u, 0.25f}, {2u, 0.125f}}));

    ASSERT_TRUE(lists.Read(0, manager.GetCurrentHandler(0), true));
    std::map<uint32_t, float> published;
    lists.Publish([&](uint32_t id, const ParamValue& v) { published[id] = v.GetFloat(); });
    EXPECT_EQ(published, (std::map<uint32_t, float>{{0u, 0.5f}, {1u, 0.25f}, {2u, 0.125f}}));
}

TEST_F(ProcessorsMixerTest, FadesScaleTheOutputAndGainZeroSilences)
{
    mixer.SetSampleRate(48000.0f, std::nullopt);
    factory.last->blocks.clear();
    // The fake engine copies its inputs; this instrument has none, so feed
    // the fade a known signal through the engine's own silence: check that
    // a zero gain gives exact zeros and no fade leaves the engine's output.
    HostBlock block(256);
    std::fill(block.left.begin(), block.left.end(), 0.7f);
    state.mFadeMode[0] = 1;
    state.mGain[0] = 0.0f;
    ASSERT_TRUE(mixer.Process(block.data, state));
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(block.left[static_cast<size_t>(i)], 0.0f) << i;
}

TEST_F(ProcessorsMixerTest, HostAutomationAndNotesReachTheEngine)
{
    mixer.SetSampleRate(48000.0f, 64u);
    HostBlock block(64);
    Changes changes;
    changes.Add(kCutoff, 10, 0.9);
    Events events;
    events.NoteOn(3, 60, 1.0f);
    block.data.inputParameterChanges = &changes;
    block.data.inputEvents = &events;
    ASSERT_TRUE(mixer.Process(block.data, state));
    bool sawCutoff = false, sawNote = false;
    for (const FakeBlock& b : factory.last->blocks)
    {
        for (const ParameterPacket& p : b.parameters)
            sawCutoff |= p.id == 0 && p.value == 0.9f;
        for (const KorvaneMIDIPacket& m : b.midi)
            sawNote |= m.status == 0x90 && m.data1 == 60;
    }
    EXPECT_TRUE(sawCutoff);
    EXPECT_TRUE(sawNote);
    EXPECT_TRUE(pdm.IsProcessing());
}

TEST_F(ProcessorsMixerTest, AHeldSlotIsSkipped)
{
    mixer.SetSampleRate(48000.0f, std::nullopt);
    manager.LockSlot(true, 0);
    HostBlock block(64);
    EXPECT_FALSE(mixer.Process(block.data, state));
    manager.LockSlot(false, 0);
    EXPECT_TRUE(mixer.Process(block.data, state));
}

TEST_F(ProcessorsMixerTest, AnEngineLoadingInTheBackgroundHoldsTheSwapOnlyWithTheWaitSetting)
{
    mixer.SetSampleRate(48000.0f, std::nullopt);
    struct Row
    {
        bool wait;
        bool engineLoading;
        // The slot's transition: 1 the engine loads (it takes parameters
        // only), 2 it plays beside the outgoing one.
        int32_t slotState;
        bool ready;
        bool loading;
    };
    const Row rows[] = {
        {true, true, 1, false, true},
        {true, true, 2, false, true},
        {false, true, 2, true, true},
        {true, false, 2, true, false},
        // Outside a transition the engine's load is seen, but nothing waits.
        {true, true, 0, true, true},
        {true, false, 0, true, false},
    };
    HostBlock block(64);
    for (const Row& r : rows)
    {
        SCOPED_TRACE(::testing::Message() << "wait " << r.wait << " loading " << r.engineLoading << " state "
                                          << r.slotState);
        factory.last->asyncLoading = r.engineLoading;
        state.mWaitForAsyncLoad = r.wait;
        state.mSlotState[0] = r.slotState;
        state.mTransitionKind = 1;
        // The new engine plays while the transition waits, once both run
        // (this slot has no outgoing engine to play before).
        EXPECT_EQ(mixer.Process(block.data, state), r.slotState != 1);
        EXPECT_EQ(state.mReady[0], r.ready);
        EXPECT_EQ(state.mLoading[0], r.loading);
        EXPECT_EQ(mixer.AllSlotsReady(state), r.ready);
        // Without a transition nothing is held back.
        state.mTransitionKind = 0;
        EXPECT_TRUE(mixer.AllSlotsReady(state));
    }
    // The load ends: the next block finds the swap ready.
    factory.last->asyncLoading = false;
    state.mWaitForAsyncLoad = true;
    state.mSlotState[0] = 2;
    state.mTransitionKind = 1;
    ASSERT_TRUE(mixer.Process(block.data, state));
    EXPECT_TRUE(mixer.AllSlotsReady(state));
}

TEST_F(ProcessorsMixerTest, AnIdleEngineLoadingInTheBackgroundGetsOneTurnPerBlock)
{
    mixer.SetSampleRate(48000.0f, std::nullopt);
    HostBlock block(64);
    state.mTransitionKind = 1;
    state.mSlotState[0] = 1;  // the incoming engine takes parameters only
    struct Row
    {
        bool loading;
        int calls;
    };
    for (const Row r : {Row{true, 3}, Row{false, 0}})
    {
        factory.last->asyncLoading = r.loading;
        factory.last->backgroundLoadCalls = 0;
        for (int i = 0; i < 3; ++i)
            mixer.Process(block.data, state);
        EXPECT_EQ(factory.last->backgroundLoadCalls, r.calls) << "loading " << r.loading;
    }
}

// During a transition the slot's outgoing engine plays beside the current
// one: which of the two a key's events reach, and what the block leaves in
// the transition record.
TEST_F(ProcessorsMixerTest, KeysDuringATransitionReachTheEngineTheyBelongTo)
{
    FakeEngine* current = factory.last;
    {
        ProcessorSlot old;
        old.mHandler = std::make_unique<ProcessorHandler>("Fake", 66, &factory);
        old.mHandler->Initialize(false);
        old.mProcessorId = 0;
        manager.Outgoing().resize(1);
        manager.Outgoing()[0] = std::move(old);
    }
    FakeEngine* outgoing = factory.last;
    ASSERT_NE(outgoing, current);
    mixer.SetSampleRate(48000.0f, std::nullopt);
    struct Row
    {
        const char* what;
        uint32_t kind;     // 1 switch at the first note, 2 play both
        int32_t slotState; // 1 the new engine loads, 2 both run
        bool noteOn;       // the key's event: its note-on, else its note-off
        bool heldByOld;    // the outgoing engine holds the key
        bool newLoading;   // the new engine loads in the background (wait setting on)
        // Expected, after the key's block and one more block:
        bool oldGetsIt;
        bool newGetsIt;
        int32_t slotStateAfter;
        int32_t fadeModeAfter; // of the outgoing engine: 0 none, 1 fast, 2 slow
    };
    const Row rows[] = {
        {"play both: the first note is held back for the new engine, both then run", 2, 1, true, true, false, false,
         true, 2, 0},
        {"switch at the first note: the old engine fades fast, the note waits", 1, 1, true, true, false, false, false,
         1, 1},
        {"switch at the first note while the new engine loads: the old one plays it", 1, 1, true, false, true, true,
         false, 1, 0},
        {"a key released before the first note ends in the old engine", 2, 1, false, true, false, true, false, 1, 0},
        {"both run: the old engine ends its key and, holding none, fades slowly", 2, 2, false, true, false, true, true,
         2, 2},
    };
    for (const Row& r : rows)
    {
        SCOPED_TRACE(r.what);
        state = SlotTransitionState{};
        state.mTransitionKind = r.kind;
        state.mSlotState[0] = r.slotState;
        state.mWaitForAsyncLoad = true;
        current->asyncLoading = r.newLoading;
        if (r.heldByOld)
        {
            state.mHeldNotes.set(60);
            state.mHeldNoteCount = 1;
        }
        current->blocks.clear();
        outgoing->blocks.clear();
        HostBlock block(64);
        Events events;
        if (r.noteOn)
            events.NoteOn(0, 64, 1.0f);
        else
            events.NoteOff(0, 60);
        block.data.inputEvents = &events;
        mixer.Process(block.data, state);
        block.data.inputEvents = nullptr;
        mixer.Process(block.data, state);
        const int pitch = r.noteOn ? 64 : 60;
        auto gets = [pitch](const FakeEngine& e) {
            for (const FakeBlock& b : e.blocks)
                for (const KorvaneMIDIPacket& m : b.midi)
                    if ((m.data1 & 0x7F) == pitch)
                        return true;
            return false;
        };
        EXPECT_EQ(gets(*outgoing), r.oldGetsIt);
        EXPECT_EQ(gets(*current), r.newGetsIt);
        EXPECT_EQ(state.mSlotState[0], r.slotStateAfter);
        EXPECT_EQ(state.mFadeMode[0], r.fadeModeAfter);
        if (!r.noteOn)
        {
            EXPECT_EQ(state.mHeldNoteCount, 0) << "the old engine holds the key no more";
        }
        // Whatever is held back reaches the engine after the transition.
        state = SlotTransitionState{};
        current->asyncLoading = false;
        mixer.Process(block.data, state);
    }
}

// The end of a background load is timed on the audio thread but never
// logged there: its duration is handed over once, for the message thread.
TEST_F(ProcessorsMixerTest, TheEndOfABackgroundLoadIsHandedOverOnceAndNotLoggedByTheAudioThread)
{
    mixer.SetSampleRate(48000.0f, std::nullopt);
    LogCapture log;
    CLog::GetInstance().SetCategoryLevel("timing", kLogDebug);
    HostBlock block(64);
    state.mWaitForAsyncLoad = true;
    state.mSlotState[0] = 2;
    state.mTransitionKind = 1;
    factory.last->asyncLoading = true;
    ASSERT_TRUE(mixer.Process(block.data, state));
    EXPECT_FALSE(mixer.TakeFinishedAsyncLoad().has_value()) << "a load still running has no duration";
    factory.last->asyncLoading = false;
    ASSERT_TRUE(mixer.Process(block.data, state));
    ASSERT_TRUE(mixer.Process(block.data, state));
    EXPECT_EQ(log.Count("async load duration"), 0) << log.All();
    const auto ms = mixer.TakeFinishedAsyncLoad();
    ASSERT_TRUE(ms.has_value());
    EXPECT_GE(ms->ms, 0);
    EXPECT_STREQ(ms->name.data(), "Fake");
    EXPECT_FALSE(mixer.TakeFinishedAsyncLoad().has_value()) << "handed over once";
}

// The message thread writes the end of a background load under the handler's
// name and records it with the handler's performance manager.
TEST_F(ProcessorsMixerTest, TheEndOfABackgroundLoadIsReportedWithTheHandlersPerformanceManager)
{
    struct Sink : JuceKorvaneLib::Performance::Testing::NullPerformanceManager
    {
        std::vector<std::pair<std::string, std::string>> named;
        void SetNamedValue(const std::string& name, const std::string& unit, float) override
        {
            named.emplace_back(name, unit);
        }
    } sink;
    FakeFactory timed(Config());
    ProcessorSlot& slot = manager.Current()[0];
    slot.mHandler = std::make_unique<ProcessorHandler>("Timed engine", 66, &timed, &sink);
    ASSERT_TRUE(slot.mHandler->Initialize(false));
    mixer.SetSampleRate(48000.0f, std::nullopt);
    LogCapture log;
    CLog::GetInstance().SetCategoryLevel("timing", kLogDebug);
    HostBlock block(64);
    timed.last->asyncLoading = true;
    ASSERT_TRUE(mixer.Process(block.data, state));
    timed.last->asyncLoading = false;
    ASSERT_TRUE(mixer.Process(block.data, state));
    EXPECT_TRUE(sink.named.empty()) << "nothing is recorded on the audio thread";
    mixer.ReportFinishedAsyncLoads();
    EXPECT_EQ(log.Count("Timed engine: async load duration: "), 1) << log.All();
    ASSERT_EQ(sink.named.size(), 1u);
    EXPECT_EQ(sink.named[0].first, "Timed engine: async load duration");
    EXPECT_EQ(sink.named[0].second, "ms");
    mixer.ReportFinishedAsyncLoads();
    EXPECT_EQ(sink.named.size(), 1u) << "reported once";
}

TEST_F(ProcessorsMixerTest, ASlotHeldByTheControllerIsNotReady)
{
    mixer.SetSampleRate(48000.0f, std::nullopt);
    state.mTransitionKind = 1;
    manager.LockSlot(true, 0);
    HostBlock block(64);
    EXPECT_FALSE(mixer.Process(block.data, state));
    EXPECT_FALSE(state.mReady[0]);
    EXPECT_FALSE(mixer.AllSlotsReady(state));
    manager.LockSlot(false, 0);
    EXPECT_TRUE(mixer.Process(block.data, state));
    EXPECT_TRUE(mixer.AllSlotsReady(state));
}

// A block that does not reach the engine (too long for the mixer) leaves the
// transition waiting instead of reusing the previous block's answer.
TEST_F(ProcessorsMixerTest, ABlockThatRunsNoEngineIsNotReady)
{
    mixer.SetSampleRate(48000.0f, std::nullopt);
    state.mTransitionKind = 1;
    HostBlock block(64);
    ASSERT_TRUE(mixer.Process(block.data, state));
    ASSERT_TRUE(mixer.AllSlotsReady(state));
    block.data.numSamples = ProcessorsMixer::kMaxFrames + 1;
    EXPECT_FALSE(mixer.Process(block.data, state));
    EXPECT_FALSE(mixer.AllSlotsReady(state));
}

// The performance logger switched on (before the mixer's measures exist).
struct PerfLoggerOn
{
    PerfLoggerOn() { ::setenv("PERF_LOGGER", "1", 1); }
    ~PerfLoggerOn() { ::unsetenv("PERF_LOGGER"); }
};

class ProcessorsMixerPerfTest : public PerfLoggerOn, public ProcessorsMixerTest
{
protected:
    // Values of a column in both halves of the measures (the report thread
    // flips them at its start).
    uint32_t Count(size_t column)
    {
        const PerfMeasures& perf = mixer.GetPerfMeasures();
        uint32_t n = 0;
        for (int b = 0; b < 2; ++b)
        {
            const PerfMeasures::Stats& e = perf.GetStats(b, column);
            n += perf.Columns()[column].budget > 0 ? e.count2 : e.count1;
        }
        return n;
    }
};

// Every block is measured: the whole block and the slot's processor against
// the block's duration, and the time from one block's start to the next.
TEST_F(ProcessorsMixerPerfTest, EachBlockIsMeasuredAgainstTheBlockDuration)
{
    mixer.SetSampleRate(48000.0f, std::nullopt);
    HostBlock block(256);
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(mixer.Process(block.data, state));
    const PerfMeasures& perf = mixer.GetPerfMeasures();
    ASSERT_TRUE(perf.IsEnabled());
    const std::vector<std::string> names = {"process", "slot0", "slot1", "slot2", "slot0'", "slot1'", "slot2'",
                                            "audio wait", "callback", "slot1 wait", "slot2 wait", "slot1 sleep",
                                            "slot2 sleep"};
    ASSERT_EQ(perf.Columns().size(), names.size());
    for (size_t c = 0; c < names.size(); ++c)
    {
        EXPECT_EQ(perf.Columns()[c].name, names[c]);
        // 256 frames at 48 kHz last 5333.33 us, taken in whole microseconds.
        EXPECT_EQ(perf.Columns()[c].budget, c < 8 ? 5333000 : 0) << names[c];
    }
    EXPECT_EQ(Count(ProcessorsMixer::kPerfProcess), 5u);
    EXPECT_EQ(Count(ProcessorsMixer::kPerfSlot0), 5u);
    EXPECT_EQ(Count(ProcessorsMixer::kPerfSlot0 + 1), 0u);
    EXPECT_EQ(Count(ProcessorsMixer::kPerfOutgoingSlot0), 0u);
    // From the second block on.
    EXPECT_EQ(Count(ProcessorsMixer::kPerfCallback), 4u);

    // A new block size gives the columns a new budget.
    HostBlock shorter(100);
    ASSERT_TRUE(mixer.Process(shorter.data, state));
    EXPECT_EQ(perf.Columns()[ProcessorsMixer::kPerfProcess].budget, 2083000);
    EXPECT_EQ(perf.Columns()[ProcessorsMixer::kPerfSlot0].budget, 2083000);

    // A stopped mixer ends the span between blocks: the next block starts a
    // new one.
    mixer.SetActive(false);
    const uint32_t callbacks = Count(ProcessorsMixer::kPerfCallback);
    mixer.SetActive(true);
    ASSERT_TRUE(mixer.Process(block.data, state));
    EXPECT_EQ(Count(ProcessorsMixer::kPerfCallback), callbacks);
    EXPECT_EQ(perf.Columns()[ProcessorsMixer::kPerfProcess].budget, 5333000);
}

TEST_F(ProcessorsMixerTest, AOneSlotInstrumentStartsNoWorkerAndItsLoggerIsNamedForTheRate)
{
    EXPECT_EQ(mixer.GetPerfMeasures().GetName(), "process");
    mixer.SetSampleRate(48000.0f, std::nullopt);
    EXPECT_EQ(mixer.GetPerfMeasures().GetName(), "process@48000");
    mixer.SetSampleRate(44100.0f, std::nullopt);
    EXPECT_EQ(mixer.GetPerfMeasures().GetName(), "process@44100");
    EXPECT_FALSE(mixer.IsWorkerRunning());
    HostBlock block(64);
    state.mMultiCore = true;
    EXPECT_TRUE(mixer.Process(block.data, state));
    EXPECT_FALSE(mixer.IsWorkerRunning());
}

// An engine with MIDI output buses is handed them in every block, and what it
// writes there reaches the block's record when the block is torn down.
TEST(ProcessorsMixerMidiBuses, AnEngineWithMidiOutputBusesGetsThemInEveryBlock)
{
    struct BusWatch : ProcessDataManager
    {
        BusWatch() : ProcessDataManager(false) {}
        uint32_t lastCount = 0;
        std::array<int, 2> notes{};  // per bus, the note-ons of the bus's own pitch
        void OnTearDownMidiOutput(uint32_t, ProcessDataWithBuffers& record, Vst::ProcessData&) override
        {
            lastCount = record.midiOutputBuses.count;
            for (uint32_t b = 0; b < record.midiOutputBuses.count && b < notes.size(); ++b)
            {
                const Processor::ProcessMidiOutput& bus = *record.midiOutputBuses.buses[b];
                for (uint32_t e = 0; e < bus.count; ++e)
                    notes[b] += bus.events[e].status == 0x90 && bus.events[e].data1 == 40 + b ? 1 : 0;
            }
        }
    };
    for (const std::optional<uint32_t> fixed : {std::optional<uint32_t>{}, std::optional<uint32_t>{64u}})
    {
        SCOPED_TRACE(fixed ? "fixed host blocks" : "free host blocks");
        FakeEngine::Config c;
        c.names = EngineNames();
        c.inputs = 0;
        c.blockSize = 32;
        c.midiOutputBuses = 2;
        FakeFactory factory(c);
        ProcessorsManager manager;
        BusWatch pdm;
        ProcessorsMixer mixer(manager, pdm);
        InstallSlotZero(manager, factory);
        pdm.Bind(&manager);
        mixer.SetActive(true);
        mixer.SetSampleRate(48000.0f, fixed);
        SlotTransitionState state;
        Events out;
        for (int i = 0; i < 4; ++i)
        {
            HostBlock block(64);
            block.data.outputEvents = &out;
            ASSERT_TRUE(mixer.Process(block.data, state));
        }
        ASSERT_FALSE(factory.last->blocks.empty());
        for (const FakeBlock& b : factory.last->blocks)
            EXPECT_EQ(b.midiBuses, 2u);
        EXPECT_EQ(pdm.lastCount, 2u);
        // Two engine blocks per host block, one note-on per bus each; the
        // free road gives them one engine block later.
        EXPECT_GE(pdm.notes[0], 7);
        EXPECT_EQ(pdm.notes[0], pdm.notes[1]);
        mixer.SetActive(false);
    }
}

TEST(ProcessorsMixerNoSlot, AnInstrumentWithoutProcessorSlotsIsNeverReady)
{
    ProcessorsManager manager;
    ProcessDataManager pdm(false);
    pdm.Bind(&manager);
    ProcessorsMixer mixer(manager, pdm);
    AudioThreadReport::Instance().Take(AudioThreadReport::kInvalidProcessorSlot);
    SlotTransitionState state;
    state.mTransitionKind = 1;
    EXPECT_FALSE(mixer.AllSlotsReady(state));
    EXPECT_EQ(AudioThreadReport::Instance().Take(AudioThreadReport::kInvalidProcessorSlot), 1u);
    state.mTransitionKind = 0;
    EXPECT_TRUE(mixer.AllSlotsReady(state));
}

// A multi: slot 0's engine takes the two parts as its four inputs. Each part
// engine plays a level of its own, so that what reaches slot 0 tells which
// engine ran and where its output went.
class ProcessorsMixerPartsTest : public ::testing::Test
{
protected:
    static constexpr float kPartA = 0.25f, kPartB = 0.5f, kOldPartA = 0.125f, kOldPartB = 0.0625f;

    ProcessorsMixerPartsTest()
        : mainFactory(Config(4, std::nullopt)), oldMainFactory(Config(4, std::nullopt)),
          partAFactory(Config(0, kPartA)), partBFactory(Config(0, kPartB)), oldPartAFactory(Config(0, kOldPartA)),
          oldPartBFactory(Config(0, kOldPartB)), pdm(false), mixer(manager, pdm)
    {
        InstallSlotZero(manager, mainFactory);
        Add(manager.Current(), partAFactory);
        Add(manager.Current(), partBFactory);
        Add(manager.Outgoing(), oldMainFactory);
        Add(manager.Outgoing(), oldPartAFactory);
        Add(manager.Outgoing(), oldPartBFactory);
        pdm.Bind(&manager);
        mixer.SetSampleRate(48000.0f, std::nullopt);
    }
    ~ProcessorsMixerPartsTest() override { mixer.SetActive(false); }
    static FakeEngine::Config Config(int32_t inputs, std::optional<float> level)
    {
        FakeEngine::Config c;
        c.names = EngineNames();
        c.inputs = inputs;
        c.blockSize = 32;
        c.minRate = 22050.0f;
        c.level = level;
        return c;
    }
    static void Add(std::vector<ProcessorSlot>& list, FakeFactory& factory)
    {
        ProcessorSlot slot;
        slot.mHandler = std::make_unique<ProcessorHandler>("Fake", 66, &factory);
        slot.mHandler->Initialize(false);
        slot.mProcessorId = 0;
        list.push_back(std::move(slot));
    }
    // Runs a few blocks (the engines' own block size lags the host's) and
    // gives the first sample of each input of the engine's last block.
    std::vector<float> InputsOf(FakeEngine& engine)
    {
        engine.blocks.clear();
        for (int i = 0; i < 3; ++i)
        {
            HostBlock block(64);
            mixer.Process(block.data, state);
            lastLeft = block.left[63];
        }
        return engine.blocks.empty() ? std::vector<float>{} : engine.blocks.back().inputHeads;
    }

    FakeFactory mainFactory, oldMainFactory, partAFactory, partBFactory, oldPartAFactory, oldPartBFactory;
    ProcessorsManager manager;
    ProcessDataManager pdm;
    ProcessorsMixer mixer;
    SlotTransitionState state;
    float lastLeft = -1.0f;
};

TEST_F(ProcessorsMixerPartsTest, ThePartsReachTheMainEngineAsItsInputPairs)
{
    mixer.SetActive(true);
    // (Their set-up ran each engine once.)
    for (FakeFactory* f : {&oldMainFactory, &oldPartAFactory, &oldPartBFactory})
        f->last->blocks.clear();
    EXPECT_EQ(InputsOf(*mainFactory.last), (std::vector<float>{kPartA, kPartA, kPartB, kPartB}));
    // The main engine copies its first pair to the host.
    EXPECT_FLOAT_EQ(lastLeft, kPartA);
    EXPECT_FLOAT_EQ(mixer.GetPartBuffer(0, 1)[10], kPartA);
    EXPECT_FLOAT_EQ(mixer.GetPartBuffer(1, 0)[10], kPartB);
    // Outside a transition no outgoing engine runs.
    EXPECT_TRUE(oldMainFactory.last->blocks.empty());
    EXPECT_TRUE(oldPartAFactory.last->blocks.empty());
    EXPECT_TRUE(oldPartBFactory.last->blocks.empty());
}

// Which engines run and what each of slot 0's engines takes as its inputs,
// by the slots' transition states.
TEST_F(ProcessorsMixerPartsTest, DuringATransitionEachMainEngineTakesItsPartsInputs)
{
    mixer.SetActive(true);
    const float sumA = kOldPartA + kPartA, sumB = kPartB + kOldPartB;
    struct Row
    {
        const char* what;
        uint32_t kind;
        std::array<int32_t, 3> states;
        std::vector<float> main;     // first samples of slot 0's current engine's inputs
        std::vector<float> oldMain;  // of its outgoing engine (empty: not run)
        bool partBRuns;
        bool partARuns;
    };
    const Row rows[] = {
        {"no transition kind: part 1's pair summed, the pairs kept in place", 0, {0, 2, 0},
         {sumA, sumA, kPartA, kPartA}, {}, false, true},
        {"part 1 crossfades: its two engines summed, silence beside", 1, {0, 2, 0}, {sumA, sumA, 0, 0}, {}, false,
         true},
        {"part 2 crossfades: silence, then its two engines summed", 1, {0, 0, 2}, {0, 0, sumB, sumB}, {}, true, false},
        {"slot 0 crossfades: each main engine takes one part", 1, {2, 0, 0}, {kPartA, kPartA, 0, 0},
         {0, 0, kPartB, kPartB}, true, true},
        {"slot 0 and part 1 crossfade: the new part to the new engine", 1, {2, 2, 0}, {kPartA, kPartA, 0, 0},
         {kOldPartA, kOldPartA, 0, 0}, false, true},
        {"slot 0 and part 2 crossfade", 1, {2, 0, 2}, {0, 0, kPartB, kPartB}, {0, 0, kOldPartB, kOldPartB}, true,
         false},
    };
    for (const Row& r : rows)
    {
        SCOPED_TRACE(r.what);
        state = SlotTransitionState{};
        state.mTransitionKind = r.kind;
        state.mSlotState = r.states;
        partAFactory.last->blocks.clear();
        partBFactory.last->blocks.clear();
        oldMainFactory.last->blocks.clear();
        EXPECT_EQ(InputsOf(*mainFactory.last), r.main);
        EXPECT_EQ(oldMainFactory.last->blocks.empty() ? std::vector<float>{} : oldMainFactory.last->blocks.back().inputHeads,
                  r.oldMain);
        EXPECT_EQ(!partAFactory.last->blocks.empty(), r.partARuns);
        EXPECT_EQ(!partBFactory.last->blocks.empty(), r.partBRuns);
    }
}

TEST_F(ProcessorsMixerPartsTest, WithoutATransitionAPartFollowsItsFadeAndGainZeroSilencesIt)
{
    mixer.SetActive(true);
    state.mFadeMode[1] = 1;
    state.mGain[1] = 0.0f;
    EXPECT_EQ(InputsOf(*mainFactory.last), (std::vector<float>{0, 0, kPartB, kPartB}));
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(mixer.GetPartBuffer(0, 0)[i], 0.0f) << i;
}

// A block without audio still hands each slot's engine the values queued
// for it; a slot the controller holds is skipped for that block and gets
// its values with a later one.
TEST_F(ProcessorsMixerPartsTest, ABlockWithoutAudioFeedsEveryReadySlotAndSkipsAHeldOne)
{
    const ParamDescriptor& cutoff = InstrumentParamDescArray::Get().GetInstrumentParamDesc(66).GetDescriptor(kCutoff);
    pdm.SetControllerSlotCount(3);
    for (uint32_t slot : {1u, 2u})
        pdm.SetSlotInstrumentId(slot, 66);
    pdm.MarkProcessing();
    FakeEngine* engines[] = {mainFactory.last, partAFactory.last, partBFactory.last};
    for (FakeEngine* e : engines)
        e->ClearPending();
    const float values[] = {0.125f, 0.25f, 0.75f};
    for (uint32_t slot = 0; slot < 3; ++slot)
        ASSERT_TRUE(pdm.PushValue(MakeSlotParamId(slot, kCutoff), ParamValue(values[slot]), cutoff)) << slot;
    const auto received = [](FakeEngine* e) {
        std::vector<float> got;
        for (const ParameterPacket& p : e->PendingParameters())
            if (p.id == 0)
                got.push_back(p.value);
        return got;
    };

    manager.LockSlot(true, 2);
    mixer.FlushParameterChanges(nullptr);
    EXPECT_EQ(received(engines[0]), std::vector<float>{values[0]});
    EXPECT_EQ(received(engines[1]), std::vector<float>{values[1]});
    EXPECT_TRUE(received(engines[2]).empty());
    EXPECT_TRUE(pdm.GetQueues(0).mParamInputQueue.Empty());

    manager.LockSlot(false, 2);
    mixer.FlushParameterChanges(nullptr);
    EXPECT_EQ(received(engines[2]), std::vector<float>{values[2]});
    EXPECT_EQ(received(engines[1]), std::vector<float>{values[1]});
}

// With parallel parts the second part runs on its own thread, named for it,
// while the audio thread waits: the block's result is the same.
TEST_F(ProcessorsMixerPartsTest, TheSecondPartRunsOnItsWorkerWithParallelParts)
{
    std::mutex lock;
    std::vector<std::string> threads;
    FakeEngine::Config c = Config(0, kPartB);
    c.onProcess = [&] {
        std::lock_guard<std::mutex> hold(lock);
        threads.push_back(Platform::GetCurrentThreadName());
    };
    FakeFactory namedB(c);
    {
        ProcessorSlot slot;
        slot.mHandler = std::make_unique<ProcessorHandler>("Fake", 66, &namedB);
        slot.mHandler->Initialize(false);
        manager.Current()[2] = std::move(slot);
    }
    mixer.SetSampleRate(48000.0f, std::nullopt);
    EXPECT_FALSE(mixer.IsWorkerRunning());
    mixer.SetActive(true);
    EXPECT_TRUE(mixer.IsWorkerRunning());
    const std::string audioThread = Platform::GetCurrentThreadName();

    state.mMultiCore = false;
    EXPECT_EQ(InputsOf(*mainFactory.last), (std::vector<float>{kPartA, kPartA, kPartB, kPartB}));
    {
        std::lock_guard<std::mutex> hold(lock);
        ASSERT_FALSE(threads.empty());
        EXPECT_EQ(threads.back(), audioThread);
        threads.clear();
    }
    state.mMultiCore = true;
    EXPECT_EQ(InputsOf(*mainFactory.last), (std::vector<float>{kPartA, kPartA, kPartB, kPartB}));
    {
        std::lock_guard<std::mutex> hold(lock);
        ASSERT_FALSE(threads.empty());
        for (const std::string& name : threads)
            EXPECT_EQ(name, "Slot B");
    }
    mixer.SetActive(false);
    EXPECT_FALSE(mixer.IsWorkerRunning());
    // Started again with the next activation.
    mixer.SetActive(true);
    EXPECT_TRUE(mixer.IsWorkerRunning());
    EXPECT_EQ(InputsOf(*mainFactory.last), (std::vector<float>{kPartA, kPartA, kPartB, kPartB}));
}

} // namespace
} // namespace Korvane::WrapperLib
