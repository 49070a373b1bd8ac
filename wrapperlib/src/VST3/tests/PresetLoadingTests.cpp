// The pieces of preset loading that need no host: the loader's queue, the
// versioned value conversions, data blocks of the wrong size, the rules of
// parameter re-notification, the slot fades and swaps of the audio thread and
// the choice of the init preset.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "wrapperlib/KorvaneProcessor/EngineTransitions.h"
#include "wrapperlib/VST3/InitPresetLookup.h"
#include "wrapperlib/VST3/PresetParamWrapper.h"
#include "wrapperlib/VST3/PresetRequestRing.h"
#include "wrapperlib/VST3/SlotRenotification.h"
#include "basictools/Log.h"
#include "basictools/Resources.h"

namespace Korvane::WrapperLib {
namespace {

using JuceKorvaneLib::PresetData;
using JuceKorvaneLib::PresetLoadRequest;
namespace fs = std::filesystem;

class LogLines : public CLog::Output
{
public:
    LogLines()
    {
        CLog& log = CLog::GetInstance();
        log.SetLogInRelease(true);
        log.SetLogOutputColors(false);
        for (const char* channel : {"preset", "init"})
            log.SetCategoryLevel(channel, kLogDebug);
        log.SetOutput(this);
    }
    ~LogLines() override { CLog::GetInstance().SetOutput(nullptr); }
    void OnNewLine(const std::string& line) override { lines.push_back(line); }
    bool Contains(const std::string& text) const
    {
        for (const auto& l : lines)
            if (l.find(text) != std::string::npos)
                return true;
        return false;
    }
    std::vector<std::string> lines;
};

PresetLoadRequest Request(int32_t slot, const wchar_t* path)
{
    PresetLoadRequest r;
    r.slot = slot;
    r.path = path;
    return r;
}

// ------------------------------------------------------------ queue

TEST(PresetRequestRing, TenPendingAtMost)
{
    PresetRequestRing ring;
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE(ring.Push(Request(1, L"p")));
    EXPECT_FALSE(ring.Push(Request(0, L"eleventh")));
    const auto batch = ring.TakeBatch();
    EXPECT_TRUE(ring.IsEmpty());
    EXPECT_FALSE(batch[0].has_value());
    ASSERT_TRUE(batch[1].has_value());
    EXPECT_FALSE(batch[2].has_value());
    EXPECT_TRUE(ring.Push(Request(0, L"again"))); // room again, across the wrap
}

TEST(PresetRequestRing, SupersedeRules)
{
    struct Case
    {
        const char* what;
        std::vector<PresetLoadRequest> requests;
        std::array<const wchar_t*, 3> expected; // null: no request for the slot
    };
    const Case cases[] = {
        {"part 1, whole, part 2", {Request(1, L"a"), Request(0, L"w"), Request(2, L"b")}, {L"w", nullptr, L"b"}},
        {"whole supersedes everything before", {Request(1, L"a"), Request(2, L"b"), Request(0, L"w")},
         {L"w", nullptr, nullptr}},
        {"newest per part", {Request(1, L"a"), Request(1, L"a2"), Request(2, L"b")}, {nullptr, L"a2", L"b"}},
        {"newest whole", {Request(0, L"w1"), Request(0, L"w2")}, {L"w2", nullptr, nullptr}},
        {"slot above 2 dropped", {Request(3, L"x"), Request(1, L"a")}, {nullptr, L"a", nullptr}},
    };
    for (const Case& c : cases)
    {
        PresetRequestRing ring;
        for (const auto& r : c.requests)
            ASSERT_TRUE(ring.Push(r));
        EXPECT_EQ(ring.PeekOldest()->path, c.requests.front().path) << c.what;
        const auto batch = ring.TakeBatch();
        for (size_t s = 0; s < 3; ++s)
        {
            if (c.expected[s] == nullptr)
                EXPECT_FALSE(batch[s].has_value()) << c.what << " slot " << s;
            else
            {
                ASSERT_TRUE(batch[s].has_value()) << c.what << " slot " << s;
                EXPECT_EQ(batch[s]->path, c.expected[s]) << c.what;
            }
        }
    }
}

// ------------------------------------------------------------ versions

struct VersionedFixture : ::testing::Test
{
    ItemList oldItems{{"A", "B", "C"}, {}, true};
    ItemList newItems{{"A", "X", "B", "C"}, {}, true};
    ParamDescriptor list;
    ParamDescriptor knob;
    PresetData preset;
    LogLines log;

    void SetUp() override
    {
        list.mName = "Wave";
        list.mIsDiscrete = true;
        list.mItemList = &newItems;
        list.mDefaultValue = ParamValue(1.0f / 3.0f);
        list.mVersionedInfos = {{{1, 0, 0}, &oldItems, MakeDefaultMapping()}, {{2, 0, 0}, &newItems, MakeDefaultMapping()}};
        knob.mName = "Time";
        knob.mVersionedInfos = {{{1, 0, 0}, nullptr, MappingTools::MappingHolder(0.0f, 100.0f, 1, 1.0f)},
                                {{2, 0, 0}, nullptr, MappingTools::MappingHolder(0.0f, 200.0f, 1, 1.0f)}};
        preset.mId.mName = "Old";
        preset.mId.mInstrumentId = 66;
    }
};

TEST_F(VersionedFixture, ListValuesFollowTheirItem)
{
    struct Case
    {
        const char* version;
        float stored;
        float expected;
    };
    const Case cases[] = {
        {"1.2.0", 0.5f, 2.0f / 3.0f},  // B in the old list, position 2 of 4 now
        {"1.2.0", 0.0f, 0.0f},         // A stays A
        {"1.2.0", 1.0f, 1.0f},         // C: the last item, index clamped
        {"2.1.0", 1.0f / 3.0f, 1.0f / 3.0f}, // saved with the new list: X stays X
    };
    for (const Case& c : cases)
    {
        preset.mId.mInstrumentVersion = c.version;
        preset.mParameters["Wave"] = c.stored;
        ConvertVersionedParam(preset, list, "Wave", 0);
        EXPECT_NEAR(preset.mParameters["Wave"], c.expected, 1e-6) << c.version << " " << c.stored;
    }
}

TEST_F(VersionedFixture, LostItemTakesTheDefault)
{
    ItemList shrunk{{"A", "C"}, {}, true};
    list.mVersionedInfos[1].mItemList = &shrunk;
    preset.mId.mInstrumentVersion = "1.0.0";
    preset.mParameters["Wave"] = 0.5f; // B, gone from the newest list
    ConvertVersionedParam(preset, list, "Wave", 0);
    EXPECT_FLOAT_EQ(preset.mParameters["Wave"], 1.0f / 3.0f);
    EXPECT_TRUE(log.Contains("This preset [Old] Had value [B] for parameter [Wave] which does not exist anymore."));
}

TEST_F(VersionedFixture, ContinuousValuesKeepTheirPlainValue)
{
    struct Case
    {
        const char* version;
        float stored;
        float expected;
        bool logged;
    };
    const Case cases[] = {
        {"1.5.0", 0.5f, 0.25f, false}, // 50 of 100 is 50 of 200
        {"2.0.0", 0.5f, 0.5f, false},  // saved with the newest mapping
        {"0.9.0", 0.5f, 0.5f, true},   // older than every entry: unchanged, logged
    };
    for (const Case& c : cases)
    {
        log.lines.clear();
        preset.mId.mInstrumentVersion = c.version;
        preset.mParameters["Time"] = c.stored;
        ConvertVersionedParam(preset, knob, "Time", 0);
        EXPECT_NEAR(preset.mParameters["Time"], c.expected, 1e-6) << c.version;
        EXPECT_EQ(log.Contains("was saved with version '0.9.0', which is not found in versionned descriptor for param Time"),
                  c.logged)
            << c.version;
    }
    // A parameter the preset does not hold is left alone.
    preset.mParameters.erase("Time");
    ConvertVersionedParam(preset, knob, "Time", 0);
    EXPECT_EQ(preset.mParameters.count("Time"), 0u);
}

TEST(PresetParamWrapper, DataBlocksAreFittedToTheirSize)
{
    ParamDescriptor d;
    d.mName = "Table";
    d.mDefaultValue.SetData("ABCDEFGH", 8);
    PresetData p;
    p.mId.mName = "N";
    p.mId.mPack = "P";
    struct Case
    {
        std::string stored;
        uint32_t flags;
        std::string expected;
        const char* log;
    };
    const Case cases[] = {
        {"0123456789", 0, "01234567", "Data size too big for parameter Table in preset: N, in bank: P, expected:8, received: 10"},
        {"012345", 0, std::string("012345\0\0", 8), "Unexpected data size for parameter Table"},
        {"", 0, std::string(8, '\0'), nullptr},
        {"0123456789", PresetParamWrapper::kAnySize, "0123456789", nullptr},
        {"01234567", 0, "01234567", nullptr},
    };
    for (const Case& c : cases)
    {
        LogLines log;
        d.mFlags = c.flags;
        const ParamValue v = PresetParamWrapper::FitDataValue(c.stored, d, "Table", p);
        ASSERT_TRUE(v.IsData());
        EXPECT_EQ(std::string(static_cast<const char*>(v.GetDataPointer()), v.GetSize()), c.expected) << c.stored;
        if (c.log != nullptr)
            EXPECT_TRUE(log.Contains(c.log)) << c.stored;
        else
            EXPECT_FALSE(log.Contains("data size")) << c.stored;
    }
}

// ------------------------------------------------------------ re-notification

TEST(SlotRenotification, WhoTakesPart)
{
    using SlotRenotification::Facts;
    struct Case
    {
        const char* what;
        Facts facts;
        int32_t source;
        bool internal;
        bool vst;
    };
    const uint32_t preset = SavedInPreset;
    const uint32_t state = SavedInState;
    const Case cases[] = {
        {"preset parameter, source 4", {preset, false, true, false}, 4, true, true},
        {"state-only, source 4, applying a state", {state, false, true, true}, 4, true, false},
        {"state-only, source 4, not applying", {state, false, true, false}, 4, false, false},
        {"ignored on load", {preset | IgnoreOnLoad, true, true, false}, 2, false, false},
        {"optimised without pending, source 2", {preset | OptimizeLoad, false, true, false}, 2, false, true},
        {"optimised without pending, source 1", {preset | OptimizeLoad, false, true, false}, 1, false, false},
        {"optimised with pending, source 4", {preset | OptimizeLoad, true, true, false}, 4, true, true},
        {"unsaved, source 2", {0, false, true, false}, 2, true, true},
        {"unsaved, source 4", {0, false, true, false}, 4, false, false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(SlotRenotification::InternalTakesPart(c.facts, c.source), c.internal) << c.what;
        EXPECT_EQ(SlotRenotification::VstTakesPart(c.facts, c.source), c.vst) << c.what;
    }
}

// ------------------------------------------------------------ fades and swaps

struct FakeEngines
{
    int standbyActive = 0, activeRetired = 0, activations = 0;
    bool installLockFree = true;
    void ExchangeStandbyActive(uint32_t) { ++standbyActive; }
    void ExchangeActiveRetired(uint32_t) { ++activeRetired; }
    bool TryTakeInstallLock(uint32_t, bool& own)
    {
        own = false;
        return installLockFree;
    }
    void ReleaseInstallLock(uint32_t) {}
    std::vector<uint32_t> pending;
    void MarkParamsPending(uint32_t slot) { pending.push_back(slot); }
    bool standby = false; // the standby entry holds an engine
    bool HasStandbyEngine(uint32_t) const { return standby; }
    std::vector<bool> notices;
    void NotifyActivation(bool active)
    {
        ++activations;
        notices.push_back(active);
    }
    std::vector<uint32_t> installed;
    void SlotInstalled(uint32_t slot) { installed.push_back(slot); }
};

// Blocks until the slot is silent; the number of samples it took.
int32_t FadeLength(float rate, int32_t block, bool slow)
{
    SlotInfo info;
    SlotInfo* slots[1] = {&info};
    SlotTransitionState state;
    state.mFastFadeStep = EngineTransitions::FastFadeStep(rate);
    state.mSlowFadeStep = EngineTransitions::SlowFadeStep(rate);
    FakeEngines engines;
    info.mFadeState = EngineTransitions::kFadeRequested;
    int32_t samples = 0;
    for (int i = 0; i < 100000 && info.mFadeState.load() != EngineTransitions::kFadedOut; ++i)
    {
        EngineTransitions::AdvanceFadeRequests(slots, 1, state, engines);
        if (slow)
            state.mFadeMode[0] = 2;
        EngineTransitions::AdvanceFades(slots, 1, state, block, engines);
        samples += block;
    }
    EXPECT_EQ(state.mGain[0], 0.0f);
    return samples;
}

TEST(EngineTransitions, FadeLengthsAt48kHz)
{
    EXPECT_EQ(FadeLength(48000.0f, 512, false), 512); // a 240-sample fade ends in the first block
    EXPECT_EQ(FadeLength(48000.0f, 240, false), 240);
    EXPECT_EQ(FadeLength(48000.0f, 64, false), 256);  // four blocks
    EXPECT_EQ(FadeLength(48000.0f, 1000, true), 96000); // the slow fade: 2 s
}

TEST(EngineTransitions, SwapRequestArmsAndCompletes)
{
    SlotInfo info;
    SlotInfo* slots[1] = {&info};
    SlotTransitionState state;
    state.mFastFadeStep = EngineTransitions::FastFadeStep(48000.0f);
    FakeEngines engines;

    // Setting 0: requests stay requested; the message thread does the work.
    info.mNextInstrumentId = 66;
    info.mSwapState = EngineTransitions::kSwapRequested;
    EngineTransitions::StartRequestedSwaps(slots, 1, state, 0, engines);
    EXPECT_EQ(info.mSwapState.load(), EngineTransitions::kSwapRequested);
    EXPECT_EQ(state.mTransitionKind, 0u);
    EXPECT_TRUE(engines.installed.empty());

    EngineTransitions::StartRequestedSwaps(slots, 1, state, 1, engines);
    EXPECT_EQ(info.mSwapState.load(), EngineTransitions::kSwapping);
    EXPECT_EQ(state.mSlotState[0], 1);
    EXPECT_EQ(state.mInstalled[0], 1);
    EXPECT_EQ(engines.activeRetired, 1);
    EXPECT_EQ(engines.standbyActive, 1);
    EXPECT_EQ(info.mCurrentInstrumentId, 66);
    EXPECT_EQ(engines.installed, (std::vector<uint32_t>{0}));
    EXPECT_EQ(engines.pending, (std::vector<uint32_t>{0})) << "left alone until set up";

    // The mixer fades the old engine; at gain 0 the swap is done.
    state.mFadeMode[0] = 1;
    state.mGain[0] = 1.0f;
    info.mFadeState = EngineTransitions::kFading;
    EngineTransitions::AdvanceFades(slots, 1, state, 512, engines);
    EXPECT_EQ(info.mSwapState.load(), EngineTransitions::kSwapDone);
    EXPECT_EQ(state.mSlotState[0], 0);
    EXPECT_EQ(state.mTransitionDone, 1);
    // The running engine hears it is active, the retired one that it is not.
    EXPECT_EQ(engines.notices, (std::vector<bool>{true, false}));

    EngineTransitions::Deactivate(slots, 1, state);
    EXPECT_EQ(info.mFadeState.load(), EngineTransitions::kPlaying);
    EXPECT_EQ(info.mSwapState.load(), EngineTransitions::kSwapDone);
}

// While the message thread retires an engine (it holds the install lock),
// a swap only puts the prepared engine in place: nothing was retired, so the
// slot-installed hook stays quiet.
TEST(EngineTransitions, SwapWithTheInstallLockHeldRetiresNothing)
{
    SlotInfo info;
    SlotInfo* slots[1] = {&info};
    SlotTransitionState state;
    FakeEngines engines;
    engines.installLockFree = false;
    info.mCurrentInstrumentId = 5;
    info.mNextInstrumentId = 66;
    info.mSwapState = EngineTransitions::kSwapRequested;
    EngineTransitions::StartRequestedSwaps(slots, 1, state, 1, engines);
    EXPECT_EQ(engines.activeRetired, 0);
    EXPECT_EQ(engines.standbyActive, 1);
    EXPECT_EQ(state.mInstalled[0], 0);
    EXPECT_TRUE(engines.installed.empty());
    EXPECT_TRUE(engines.pending.empty());
    EXPECT_EQ(info.mCurrentInstrumentId, 66);
    EXPECT_EQ(info.mPreviousInstrumentId, 0);
}

// A fade request while a swap is in its first stage takes the swap back when
// the standby entry holds the engine to go back to: that engine plays on and
// the request needs no fade. With nothing to go back to the slot keeps its
// engine, and the request waits for the end of the transition.
TEST(EngineTransitions, AFadeRequestInAFirstStageTakesTheSwapBackWhenItCan)
{
    struct Case
    {
        const char* what;
        bool standby;
        int32_t armed;
        int exchanges;
        int32_t fadeAfter;
        int32_t phaseAfter;
    };
    const Case cases[] = {
        {"first stage, engine to go back to", true, 1, 1, EngineTransitions::kPlaying, 0},
        {"first stage, standby empty", false, 1, 0, EngineTransitions::kFadeRequested, 1},
        {"crossfading", true, 2, 0, EngineTransitions::kFadeRequested, 1},
    };
    for (const Case& c : cases)
    {
        SlotInfo info;
        SlotInfo* slots[1] = {&info};
        SlotTransitionState state;
        state.mTransitionKind = 1;
        state.mSlotState[0] = c.armed;
        FakeEngines engines;
        engines.standby = c.standby;
        info.mSwapState = EngineTransitions::kSwapping;
        info.mFadeState = EngineTransitions::kFadeRequested;
        EngineTransitions::AdvanceFadeRequests(slots, 1, state, engines);
        EXPECT_EQ(engines.standbyActive, c.exchanges) << c.what;
        EXPECT_EQ(engines.activeRetired, 0) << c.what;
        EXPECT_EQ(info.mFadeState.load(), c.fadeAfter) << c.what;
        EXPECT_EQ(state.mFadeMode[0], c.phaseAfter) << c.what;
        EXPECT_EQ(state.mSlotState[0], c.armed) << c.what;
        EXPECT_EQ(info.mSwapState.load(), EngineTransitions::kSwapping) << c.what;
    }
}

// A swap request starts the engines swapping (the controller reads that
// from the answer) and clears the fade restart marker. A request while a
// crossfade runs hurries that crossfade: the slot fades out fast, and the
// request waits for the end of that fade.
TEST(EngineTransitions, ARequestStartsTheSwapOrHurriesARunningCrossfade)
{
    SlotInfo info;
    SlotInfo* slots[1] = {&info};
    SlotTransitionState state;
    FakeEngines engines;
    EXPECT_FALSE(EngineTransitions::StartRequestedSwaps(slots, 1, state, 1, engines)) << "nothing requested";

    info.mNextInstrumentId = 66;
    info.mSwapState = EngineTransitions::kSwapRequested;
    state.mTrigger = 1;
    EXPECT_TRUE(EngineTransitions::StartRequestedSwaps(slots, 1, state, 1, engines));
    EXPECT_EQ(state.mTrigger, 0);
    EXPECT_EQ(info.mSwapState.load(), EngineTransitions::kSwapping);

    struct Case
    {
        int32_t phase;
        int32_t fadeAfter;
        int32_t phaseAfter;
    };
    for (const Case& c : {Case{0, EngineTransitions::kFading, 1}, Case{2, EngineTransitions::kFading, 1},
                          Case{1, EngineTransitions::kPlaying, 1}})
    {
        SCOPED_TRACE(c.phase);
        state.mSlotState[0] = 2;
        state.mFadeMode[0] = c.phase;
        state.mGain[0] = 0.5f;
        state.mTrigger = 1;
        info.mFadeState = EngineTransitions::kPlaying;
        info.mSwapState = EngineTransitions::kSwapRequested;
        const int exchanges = engines.standbyActive + engines.activeRetired;
        EXPECT_TRUE(EngineTransitions::StartRequestedSwaps(slots, 1, state, 1, engines));
        EXPECT_EQ(info.mFadeState.load(), c.fadeAfter);
        EXPECT_EQ(state.mFadeMode[0], c.phaseAfter);
        EXPECT_EQ(state.mGain[0], c.phase == 0 ? 1.0f : 0.5f);
        EXPECT_EQ(state.mTrigger, 0);
        EXPECT_EQ(info.mSwapState.load(), EngineTransitions::kSwapRequested) << "waits for the fade's end";
        EXPECT_EQ(engines.standbyActive + engines.activeRetired, exchanges);
    }
}

// A load on the fade road may ask for silence while a transition plays the
// old engine beside the installed one: the old sound fades out quickly, which
// ends the transition, and the request then fades the installed engine, which
// stays in place; the slot stays silent until the loader lets it play.
TEST(EngineTransitions, AFadeRequestDuringATransitionEndsItThenFadesTheSlot)
{
    SlotInfo info;
    SlotInfo* slots[1] = {&info};
    SlotTransitionState state;
    state.mFastFadeStep = EngineTransitions::FastFadeStep(48000.0f);
    FakeEngines engines;
    info.mNextInstrumentId = 66;
    info.mSwapState = EngineTransitions::kSwapRequested;
    EngineTransitions::StartRequestedSwaps(slots, 1, state, 2, engines);
    ASSERT_EQ(state.mSlotState[0], 1);
    const int exchanges = engines.standbyActive + engines.activeRetired;

    info.mFadeState = EngineTransitions::kFadeRequested;
    EngineTransitions::AdvanceFadeRequests(slots, 1, state, engines);
    EXPECT_EQ(info.mFadeState.load(), EngineTransitions::kFadeRequested) << "taken once one engine plays";
    EXPECT_EQ(state.mFadeMode[0], 1) << "the old sound fades fast";
    EXPECT_EQ(state.mGain[0], 1.0f);
    EngineTransitions::AdvanceFades(slots, 1, state, 512, engines);
    EXPECT_EQ(state.mSlotState[0], 0);
    EXPECT_EQ(info.mSwapState.load(), EngineTransitions::kSwapDone);
    EXPECT_EQ(state.mTransitionDone, 1);
    EXPECT_EQ(state.mFadeMode[0], 0);
    EXPECT_EQ(state.mGain[0], 1.0f);

    EngineTransitions::AdvanceFadeRequests(slots, 1, state, engines);
    EXPECT_EQ(info.mFadeState.load(), EngineTransitions::kFading);
    EXPECT_EQ(state.mFadeMode[0], 1);
    EngineTransitions::AdvanceFades(slots, 1, state, 512, engines);
    EXPECT_EQ(info.mFadeState.load(), EngineTransitions::kFadedOut);
    EXPECT_EQ(info.mCurrentInstrumentId, 66);
    // Silent until the loader is done.
    EngineTransitions::AdvanceFadeRequests(slots, 1, state, engines);
    EXPECT_EQ(state.mFadeMode[0], 1);
    EXPECT_EQ(state.mGain[0], 0.0f);
    info.mFadeState = EngineTransitions::kPlaying;
    EngineTransitions::AdvanceFadeRequests(slots, 1, state, engines);
    EXPECT_EQ(state.mFadeMode[0], 0);
    EXPECT_EQ(engines.standbyActive + engines.activeRetired, exchanges) << "no engine changes role";
}

// What the message thread writes while a block runs (between the steps
// before and after the mixer) is what the next block sees: a slot let play
// again plays, and the end of a fade marks only a running swap done.
TEST(EngineTransitions, StatesWrittenDuringABlockAreKept)
{
    struct Case
    {
        const char* what;
        uint32_t mode;      // transition mode
        float gain;         // of the fade when the block starts
        int32_t fadeWrite;  // fade state the message thread writes, or -1
        int32_t swapBefore; // swap state as the block starts
        int32_t fadeAfter;
        int32_t swapAfter;
        int32_t phaseNext;  // the fade phase of the next block
    };
    const Case cases[] = {
        {"faded out, let play", 0, 0.0f, EngineTransitions::kPlaying, EngineTransitions::kSwapIdle,
         EngineTransitions::kPlaying, EngineTransitions::kSwapIdle, 0},
        {"fading, let play", 0, 0.5f, EngineTransitions::kPlaying, EngineTransitions::kSwapIdle,
         EngineTransitions::kPlaying, EngineTransitions::kSwapIdle, 0},
        {"faded out with transitions, let play", 1, 0.0f, EngineTransitions::kPlaying, EngineTransitions::kSwapIdle,
         EngineTransitions::kPlaying, EngineTransitions::kSwapIdle, 0},
        {"fade ends, no swap", 1, 0.5f, -1, EngineTransitions::kSwapIdle, EngineTransitions::kFadedOut,
         EngineTransitions::kSwapIdle, 1},
        {"fade ends, swap requested", 1, 0.5f, -1, EngineTransitions::kSwapRequested, EngineTransitions::kFadedOut,
         EngineTransitions::kSwapRequested, 1},
    };
    for (const Case& c : cases)
    {
        SlotInfo info;
        SlotInfo* slots[1] = {&info};
        SlotTransitionState state;
        state.mFastFadeStep = EngineTransitions::FastFadeStep(48000.0f);
        state.mTransitionKind = c.mode;
        FakeEngines engines;
        info.mSwapState = c.swapBefore;
        info.mFadeState = c.gain > 0.0f ? EngineTransitions::kFading : EngineTransitions::kFadedOut;
        state.mFadeMode[0] = 1;
        state.mGain[0] = c.gain;
        EngineTransitions::AdvanceFadeRequests(slots, 1, state, engines);
        if (c.fadeWrite >= 0)
            info.mFadeState = c.fadeWrite; // while the mixer runs
        EngineTransitions::AdvanceFades(slots, 1, state, 512, engines);
        EXPECT_EQ(info.mFadeState.load(), c.fadeAfter) << c.what;
        EXPECT_EQ(info.mSwapState.load(), c.swapAfter) << c.what;
        EngineTransitions::AdvanceFadeRequests(slots, 1, state, engines);
        EXPECT_EQ(state.mFadeMode[0], c.phaseNext) << c.what;
    }
}

// ------------------------------------------------------------ init preset

class InitPresetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        root = fs::temp_directory_path() / ("qv_init_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::create_directories(root / "res");
        Resources::GetInstance().SetResourcesFolder((root / "res").string() + "/");
    }
    void TearDown() override
    {
        Resources::GetInstance().SetResourcesFolder("");
        fs::remove_all(root);
    }
    void Write(const fs::path& path, const std::string& text)
    {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }
    fs::path root;
};

TEST_F(InitPresetTest, FeaturedChoice)
{
    const std::string presets = (root / "presets").string();
    Write(root / "presets" / "Quirvel V" / "presets.featured.xml",
          "<featured>"
          "<item path=\"Other/Factory/Pads/One\"/>"
          "<item path=\"Quirvel V\\Factory\\Keys\\Piano\"/>"
          "<item path=\"Quirvel V/Factory/Pads/Warm\"/>"
          "</featured>");
    struct Case
    {
        const char* bank;
        const char* expected;
    };
    const Case cases[] = {
        {"", "Quirvel V/Factory/Keys/Piano"}, // the product's first item
        {"Pads", "Quirvel V/Factory/Pads/Warm"},
        {"Leads", ""}, // no item, no bank folder
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindInitPresetPath("Quirvel V", presets, "presets.featured.xml", c.bank), c.expected) << c.bank;

    // Without a featured item the bank folder's first visible file is used.
    Write(root / "presets" / "Quirvel V" / "Factory" / "Leads" / ".hidden", "x");
    Write(root / "presets" / "Quirvel V" / "Factory" / "Leads" / "Z", "x");
    EXPECT_EQ(FindInitPresetPath("Quirvel V", presets, "presets.featured.xml", "Leads"), "Quirvel V/Factory/Leads/Z");

    // The user's default preset wins over everything.
    Write(root / "res" / "tmp" / "defaultpreset.pref", "x");
    EXPECT_EQ(FindInitPresetPath("Quirvel V", presets, "presets.featured.xml", "Pads"),
              (root / "res" / "tmp" / "defaultpreset.pref").string());
    EXPECT_EQ(FindInitPresetPath("", presets, "presets.featured.xml", ""), "");
}

TEST_F(InitPresetTest, RelativePathsResolveAgainstThePresetsRootOnly)
{
    PresetData p;
    p.mId.mName = "Init";
    p.mId.mPack = "Factory";
    p.mId.mInstrumentId = 66;
    const fs::path root2 = root / "presets";
    ASSERT_TRUE(PresetData::WritePresetFile(root2 / "Quirvel V" / "Factory" / "Factory" / "Init", p));
    // The same relative path below the working folder must not be opened.
    const fs::path cwd = fs::current_path();
    fs::create_directories(root / "cwd" / "Quirvel V" / "Factory" / "Factory");
    p.mId.mName = "Decoy";
    ASSERT_TRUE(PresetData::WritePresetFile(root / "cwd" / "Quirvel V" / "Factory" / "Factory" / "Init", p));
    fs::current_path(root / "cwd");
    PresetData target;
    const bool ok = LoadInitPreset("Quirvel V/Factory/Factory/Init", root2.string(), target);
    fs::current_path(cwd);
    ASSERT_TRUE(ok);
    EXPECT_EQ(target.mId.mName, "Init");

    LogLines log;
    CLog::GetInstance().SetCategoryLevel("init", kLogDebug);
    target = PresetData();
    EXPECT_FALSE(LoadInitPreset("", root2.string(), target));
    EXPECT_TRUE(log.Contains("Load default preset failed - init preset path empty"));
    // An installed product always finds its init preset: not finding one is
    // an error.
    EXPECT_TRUE(log.Contains("| error   | Load default preset failed - init preset path empty"));
    EXPECT_FALSE(LoadInitPreset("missing", root2.string(), target));
    EXPECT_TRUE(log.Contains("Load preset failed [File not found] "));
}

} // namespace
} // namespace Korvane::WrapperLib
