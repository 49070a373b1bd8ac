// A slot's values reaching its engine: what a newly bound engine gets, the
// groups a state or a preset sends, the load-optimised values left out where
// the engine holds them already, and the "PresetLoading" frame.
#include <gtest/gtest.h>

#include <map>

#include "FakeEngine.h"
#include "HostFakes.h"
#include "wrapperlib/KorvaneProcessor/ProcessorsManager.h"

namespace Korvane::WrapperLib {
namespace {

using namespace Testing;

constexpr int32_t kInstrument = 67;
// Host parameters in list order; engine parameter k carries the same name.
enum : uint32_t { kBoth, kPresetOnly, kStateOnly, kUnsaved, kOptimised, kIgnored, kPresetLoading, kCount };

void EnsureInstrument()
{
    auto& store = InstrumentParamDescArray::Get();
    if (store.HasInstrumentParamDesc(kInstrument))
        return;
    InstrumentParamDesc& set = store.CreateInstrumentParamDesc(kInstrument);
    auto add = [&](const char* name, uint32_t flags) {
        Testing::AddNamedVstParam(set, name, ProcessorBinding::Processor, flags);
    };
    add("Both", SavedInState | SavedInPreset);
    add("PresetOnly", SavedInPreset);
    add("StateOnly", SavedInState);
    add("Unsaved", 0);
    add("Optimised", SavedInState | SavedInPreset | OptimizeLoad);
    add("Ignored", SavedInState | SavedInPreset | IgnoreOnLoad);
    add("PresetLoading", SavedInState);
}

class SlotInitialisationTest : public ::testing::Test
{
protected:
    SlotInitialisationTest() : factory(Config())
    {
        EnsureInstrument();
        ProcessorSlot slot;
        slot.mHandler = std::make_unique<ProcessorHandler>("Fake", kInstrument, &factory);
        slot.mHandler->Initialize(false);
        slot.mProcessorId = 0;
        manager.Current().push_back(std::move(slot));
    }
    static FakeEngine::Config Config()
    {
        FakeEngine::Config c;
        c.names = {"Both", "PresetOnly", "StateOnly", "Unsaved", "Optimised", "Ignored", "PresetLoading"};
        return c;
    }
    // Parameter k holds 0.1 * (k + 1); every one changed since the last load
    // but the load-optimised one, unless told.
    ProcessorsManager::ValueLookup Values(bool optimisedChanged = false) const
    {
        return [optimisedChanged](uint32_t id) -> std::optional<ProcessorsManager::CurrentValue> {
            if (id >= kCount)
                return std::nullopt;
            return ProcessorsManager::CurrentValue{ParamValue(0.1f * static_cast<float>(id + 1)),
                                                   id != kOptimised || optimisedChanged};
        };
    }
    bool Init(bool presetGroups, bool optimisedChanged = false)
    {
        return manager.InitSlotProcessor(manager.Current()[0], 0, kInstrument, presetGroups, Values(optimisedChanged));
    }
    // The engine indexes set, in order, and forgets them.
    std::vector<int32_t> TakeSent()
    {
        std::vector<int32_t> ids;
        for (const auto& p : factory.last->PendingParameters())
            ids.push_back(p.id);
        factory.last->ClearPending();
        return ids;
    }

    FakeFactory factory;
    ProcessorsManager manager;
};

// Once bound, an engine is handed one silent block of its own block size,
// offline, at the manager's rate and 120 BPM, through its oldest process call.
TEST_F(SlotInitialisationTest, ABoundEngineIsWarmedUpWithOneSilentBlock)
{
    FakeEngine::Config c = Config();
    c.inputs = 2;
    c.outputs = 2;
    c.feedback = 1;
    c.blockSize = 48;
    FakeFactory own(c);
    ProcessorSlot entry;
    entry.mHandler = std::make_unique<ProcessorHandler>("Fake", kInstrument, &own);
    entry.mHandler->Initialize(false);
    manager.Current()[0] = std::move(entry);
    manager.SetUpProcessing(48000.0f, std::nullopt);
    own.last->legacyBlocks.clear();
    ASSERT_TRUE(Init(false));
    ASSERT_EQ(own.last->legacyBlocks.size(), 1u);
    const FakeLegacyBlock& b = own.last->legacyBlocks[0];
    EXPECT_EQ(b.offline, 1u);
    EXPECT_EQ(b.sampleRate, 48000.0f);
    EXPECT_EQ(b.tempo, 120.0f);
    EXPECT_EQ(b.frames, 48u);
    EXPECT_EQ(b.inputs, 2u);
    EXPECT_EQ(b.outputs, 2u);
    EXPECT_EQ(b.feedback, 1u);
    EXPECT_EQ(b.midi, 0u);
    EXPECT_EQ(b.parameters, 0u);
    EXPECT_TRUE(b.silent);
    // Each initialisation warms the engine up again.
    ASSERT_TRUE(Init(true));
    EXPECT_EQ(own.last->legacyBlocks.size(), 2u);
}

TEST_F(SlotInitialisationTest, ANewlyBoundEngineGetsEveryValueFramedByPresetLoading)
{
    ASSERT_TRUE(Init(false));
    const auto& sent = factory.last->PendingParameters();
    ASSERT_FALSE(sent.empty());
    // 1 before everything, 0 after: the frame itself is never bound.
    EXPECT_EQ(sent.front().id, static_cast<int32_t>(kPresetLoading));
    EXPECT_FLOAT_EQ(sent.front().value, 1.0f);
    EXPECT_EQ(sent.back().id, static_cast<int32_t>(kPresetLoading));
    EXPECT_FLOAT_EQ(sent.back().value, 0.0f);
    std::map<int32_t, float> last;
    for (size_t i = 1; i + 1 < sent.size(); ++i)
        last[sent[i].id] = sent[i].value;
    for (uint32_t k : {kBoth, kPresetOnly, kStateOnly, kUnsaved, kOptimised})
    {
        ASSERT_EQ(last.count(static_cast<int32_t>(k)), 1u) << k;
        EXPECT_FLOAT_EQ(last[static_cast<int32_t>(k)], 0.1f * static_cast<float>(k + 1)) << k;
    }
    // Bound, but its value is left to the engine.
    EXPECT_EQ(last.count(kIgnored), 0u);
    EXPECT_EQ(InstrumentParamDescArray::Get().GetInstrumentParamDesc(kInstrument).GetDescriptor(kIgnored).mProcessorParamIndex,
              static_cast<int32_t>(kIgnored));
    EXPECT_EQ(InstrumentParamDescArray::Get().GetInstrumentParamDesc(kInstrument).GetDescriptor(kPresetLoading).mProcessorBinding,
              ProcessorBinding::NotTransmitted);
}

// The running engine, bound already: a state sends the state's values, a
// preset the preset's; an unchanged load-optimised value is left out unless
// a smooth transition is under way.
TEST_F(SlotInitialisationTest, TheRunningEngineGetsTheChosenGroups)
{
    ASSERT_TRUE(Init(false));
    TakeSent();
    struct Case
    {
        bool presetGroups;
        uint32_t transitionKind;
        bool optimisedChanged;
        std::vector<int32_t> expected;  // between the frame's 1 and 0
    };
    const std::vector<Case> cases{
        {false, 0, false, {kBoth, kStateOnly}},
        {true, 0, false, {kBoth, kPresetOnly}},
        {true, 0, true, {kBoth, kPresetOnly, kOptimised}},
        {true, 1, false, {kBoth, kPresetOnly, kOptimised}},
    };
    for (const Case& c : cases)
    {
        manager.SetTransitionKind(c.transitionKind);
        EXPECT_TRUE(Init(c.presetGroups, c.optimisedChanged));
        std::vector<int32_t> expected{kPresetLoading};
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        expected.push_back(kPresetLoading);
        EXPECT_EQ(TakeSent(), expected) << c.presetGroups << " " << c.transitionKind << " " << c.optimisedChanged;
    }
}

// An engine bound in an earlier use that comes in holds the values of that
// use: it gets every value again before the preset's.
TEST_F(SlotInitialisationTest, AnEngineBackFromAnEarlierUseGetsEveryValueFirst)
{
    ASSERT_TRUE(Init(false));
    TakeSent();
    manager.Incoming().resize(1);
    std::swap(manager.Incoming()[0], manager.Current()[0]);
    ASSERT_TRUE(manager.InitSlotProcessor(manager.Incoming()[0], 0, kInstrument, true, Values()));
    const std::vector<int32_t> expected{kPresetLoading, kBoth, kPresetOnly, kStateOnly, kUnsaved, kOptimised,
                                        kBoth,          kPresetOnly, kPresetLoading};
    EXPECT_EQ(TakeSent(), expected);
}

// The limited values (a poly limiter's) go after all the slot's values, also
// for a parameter the groups leave out; one of another slot or without an
// engine parameter is skipped.
TEST_F(SlotInitialisationTest, LimitedValuesGoAfterTheOthers)
{
    ASSERT_TRUE(Init(false));
    TakeSent();
    const ProcessorsManager::LimitedValues limited{
        {kOptimised, 0.25f}, {kBoth, 0.5f}, {MakeSlotParamId(1, kUnsaved), 0.75f}, {kCount + 3, 1.0f}};
    ASSERT_TRUE(manager.InitSlotProcessor(manager.Current()[0], 0, kInstrument, true, Values(), {}, limited));
    const auto& sent = factory.last->PendingParameters();
    std::vector<std::pair<int32_t, float>> got;
    for (const auto& p : sent)
        got.emplace_back(p.id, p.value);
    const std::vector<std::pair<int32_t, float>> expected{
        {kPresetLoading, 1.0f}, {kBoth, 0.1f},  {kPresetOnly, 0.2f}, {kOptimised, 0.25f},
        {kBoth, 0.5f},          {kPresetLoading, 0.0f}};
    EXPECT_EQ(got, expected);
}

TEST_F(SlotInitialisationTest, TheNotificationComesBeforeTheCollectionBeforeTheSendsAndAfter)
{
    struct Probe
    {
        FakeFactory* factory;
        std::vector<size_t> sentAtCall;
    } probe{&factory, {}};
    ProcessorsManager::Notification n;
    n.context = &probe;
    n.function = [](void* context) {
        auto* p = static_cast<Probe*>(context);
        p->sentAtCall.push_back(p->factory->last->PendingParameters().size());
    };
    n.enabled = true;
    ASSERT_TRUE(Init(false));
    TakeSent();
    ASSERT_TRUE(manager.InitSlotProcessor(manager.Current()[0], 0, kInstrument, false, Values(), n));
    // After the frame's 1; nothing sent between the first two; both values after the third.
    EXPECT_EQ(probe.sentAtCall, (std::vector<size_t>{1, 1, 3}));
    n.enabled = false;
    probe.sentAtCall.clear();
    ASSERT_TRUE(manager.InitSlotProcessor(manager.Current()[0], 0, kInstrument, false, Values(), n));
    EXPECT_TRUE(probe.sentAtCall.empty());
}

} // namespace
} // namespace Korvane::WrapperLib
