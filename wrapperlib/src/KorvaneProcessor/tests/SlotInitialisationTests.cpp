// A slot's values reaching its engine: what a newly bound engine gets, the
// groups a state or a preset sends, the load-optimised values left out where
// the engine holds them already, the "PresetLoading" frame, the slot and the
// owner the values come from, and the voice limiter's values last.
#include <gtest/gtest.h>

#include <map>

#include "FakeActionController.h"
#include "FakeEngine.h"
#include "HostFakes.h"
#include "SlotOwnerFakes.h"
#include "wrapperlib/KorvaneProcessor/ProcessorsManager.h"
#include "wrapperlib/actions/PolyLimiter.h"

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

int32_t Instrument()
{
    EnsureInstrument();
    return kInstrument;
}

class SlotInitialisationTest : public ::testing::Test
{
protected:
    SlotInitialisationTest() : factory(Config())
    {
        // Parameter k of the slot holds 0.1 * (k + 1); every one changed
        // since the last load but the load-optimised one, unless told.
        for (uint32_t k = 0; k < kCount; ++k)
            values.slot.Set(k, ParamValue(0.1f * static_cast<float>(k + 1)), k != kOptimised);
        manager.Init(&owner);
        // The controller resolves the slot's reserved parameters when the
        // slot gets its instrument.
        owner.ResolveReservedIds(0, kInstrument, 0);
        ProcessorSlot slot;
        slot.mHandler = std::make_unique<ProcessorHandler>("Fake", kInstrument, &factory);
        slot.mHandler->Initialize(false);
        slot.mProcessorId = 0;
        manager.Current()[0] = std::move(slot);
    }
    static FakeEngine::Config Config()
    {
        FakeEngine::Config c;
        c.names = {"Both", "PresetOnly", "StateOnly", "Unsaved", "Optimised", "Ignored", "PresetLoading"};
        return c;
    }
    bool Init(bool presetGroups, bool optimisedChanged = false)
    {
        values.slot.Param(kOptimised).SetChanged(optimisedChanged);
        return manager.InitSlotProcessor(manager.Current()[0], presetGroups, values.Handle());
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
    TestOwner owner;
    TestSlotSet values{Instrument(), 0, 0};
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

// The frame goes to the slot's "PresetLoading" as the owner resolved it for
// the set the calling thread works on: a preset loader's worker fills set 1
// and frames with that set's parameter; a set whose instrument is not
// resolved there gets no frame, whatever the instrument's names.
TEST_F(SlotInitialisationTest, TheFrameIsTheOwnersReservedParameterOfTheCallingThreadsSet)
{
    ASSERT_TRUE(Init(false));
    TakeSent();
    struct Case
    {
        const char* what;
        int32_t currentSet;
        bool liveSetResolved;
        bool loadingSetResolved;
        bool framed;
    };
    const Case cases[] = {
        {"the live set, resolved", 0, true, false, true},
        {"the live set, only the loading set resolved", 0, false, true, false},
        {"the loader's worker, the loading set resolved", 1, false, true, true},
        {"the loader's worker, only the live set resolved", 1, true, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        owner.currentSet = c.currentSet;
        owner.ResolveReservedIds(0, c.liveSetResolved ? kInstrument : 0, 0);
        owner.ResolveReservedIds(1, c.loadingSetResolved ? kInstrument : 0, 0);
        ASSERT_TRUE(Init(true));
        const std::vector<int32_t> values{kBoth, kPresetOnly};
        std::vector<int32_t> expected;
        if (c.framed)
            expected.push_back(kPresetLoading);
        expected.insert(expected.end(), values.begin(), values.end());
        if (c.framed)
            expected.push_back(kPresetLoading);
        const auto& sent = factory.last->PendingParameters();
        if (c.framed && sent.size() == expected.size())
        {
            EXPECT_FLOAT_EQ(sent.front().value, 1.0f);
            EXPECT_FLOAT_EQ(sent.back().value, 0.0f);
        }
        EXPECT_EQ(TakeSent(), expected);
    }

    // Without an owner there are no reserved parameters: no frame.
    ProcessorsManager bare;
    bare.Current().resize(1);
    FakeFactory own(Config());
    ProcessorSlot entry;
    entry.mHandler = std::make_unique<ProcessorHandler>("Fake", kInstrument, &own);
    entry.mHandler->Initialize(false);
    entry.mProcessorId = 0;
    bare.Current()[0] = std::move(entry);
    ASSERT_TRUE(bare.InitSlotProcessor(bare.Current()[0], true, values.Handle()));
    for (const auto& p : own.last->PendingParameters())
        EXPECT_NE(p.id, static_cast<int32_t>(kPresetLoading));
}

// An engine bound in an earlier use that comes in holds the values of that
// use: it gets every value again before the preset's.
TEST_F(SlotInitialisationTest, AnEngineBackFromAnEarlierUseGetsEveryValueFirst)
{
    ASSERT_TRUE(Init(false));
    TakeSent();
    std::swap(manager.Incoming()[0], manager.Current()[0]);
    ASSERT_TRUE(manager.InitSlotProcessor(manager.Incoming()[0], true, values.Handle()));
    const std::vector<int32_t> expected{kPresetLoading, kBoth, kPresetOnly, kStateOnly, kUnsaved, kOptimised,
                                        kBoth,          kPresetOnly, kPresetLoading};
    EXPECT_EQ(TakeSent(), expected);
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
    ASSERT_TRUE(manager.InitSlotProcessor(manager.Current()[0], false, values.Handle(), n));
    // After the frame's 1; nothing sent between the first two; both values after the third.
    EXPECT_EQ(probe.sentAtCall, (std::vector<size_t>{1, 1, 3}));
    n.enabled = false;
    probe.sentAtCall.clear();
    ASSERT_TRUE(manager.InitSlotProcessor(manager.Current()[0], false, values.Handle(), n));
    EXPECT_TRUE(probe.sentAtCall.empty());
}

// An instrument whose slot exists in two sets: an internal value and an
// internal data parameter, a host value, and a host parameter the engine
// itself changes. Engine parameter k carries the name of engine index k.
constexpr int32_t kSetsInstrument = 68;
constexpr uint32_t kSetVoices = kInternalParamBit | 0;
constexpr uint32_t kSetTable = kInternalParamBit | 1;
constexpr uint32_t kSetLevel = 0;
constexpr uint32_t kSetMeter = 1;
enum : int32_t { kLevelEngine, kMeterEngine, kVoicesEngine, kTableEngine };
constexpr uint32_t kTableSize = 8;

ParamValue Table(uint8_t first)
{
    std::vector<uint8_t> bytes(kTableSize);
    for (uint32_t k = 0; k < kTableSize; ++k)
        bytes[k] = static_cast<uint8_t>(first + k);
    ParamValue v;
    v.SetData(bytes.data(), bytes.size());
    return v;
}

std::vector<uint8_t> Bytes(const ParamValue& v)
{
    const auto* p = static_cast<const uint8_t*>(v.GetDataPointer());
    return std::vector<uint8_t>(p, p + v.GetSize());
}

void EnsureSetsInstrument()
{
    auto& store = InstrumentParamDescArray::Get();
    if (store.HasInstrumentParamDesc(kSetsInstrument))
        return;
    InstrumentParamDesc& set = store.CreateInstrumentParamDesc(kSetsInstrument);
    auto add = [&](uint32_t local, const char* name, const ParamValue& defaultValue, uint32_t flags,
                   bool listener = false) {
        ParamDescriptor d;
        d.mName = name;
        d.mProcessorParamName = name;
        d.mProcessorId = 0;
        d.mProcessorBinding = ProcessorBinding::Processor;
        d.mFlags = flags;
        d.mDefaultValue = defaultValue;
        d.mEngineListener = listener;
        set.AddDescriptor(IsInternalParamId(local) ? InstrumentParamDesc::List::Internal : InstrumentParamDesc::List::Vst,
                          d, local);
    };
    add(kSetVoices, "Voices", ParamValue(0.25f), SavedInPreset);
    add(kSetTable, "Table", Table(100), SavedInPreset);
    add(kSetLevel, "Level", ParamValue(0.05f), SavedInState | SavedInPreset);
    add(kSetMeter, "Meter", ParamValue(0.15f), SavedInState, true);
}

FakeEngine::Config SetsConfig()
{
    FakeEngine::Config c;
    c.names = {"Level", "Meter", "Voices", "Table"};
    c.dataSizes = {0, 0, 0, kTableSize};
    c.acceptsData = true;
    return c;
}

void InstallEngine(ProcessorsManager& manager, FakeFactory& factory)
{
    ProcessorSlot slot;
    slot.mHandler = std::make_unique<ProcessorHandler>("Fake", kSetsInstrument, &factory);
    slot.mHandler->Initialize(false);
    slot.mProcessorId = 0;
    manager.Current()[0] = std::move(slot);
}

std::vector<std::pair<int32_t, float>> SentValues(const FakeEngine& engine)
{
    std::vector<std::pair<int32_t, float>> sent;
    for (const auto& p : engine.PendingParameters())
        sent.emplace_back(p.id, p.value);
    return sent;
}

// The values come from the slot the handle names: a preset's from its
// objects, and a newly bound engine's from the owner, asked with that handle
// (the descriptors' defaults when the manager has no owner). Until the
// engine answers, the engine-listener entries hold the objects' values.
TEST(SlotHandleValues, TheHandlesSlotAndTheOwnerGiveTheValues)
{
    EnsureSetsInstrument();
    for (const bool withOwner : {true, false})
    {
        SCOPED_TRACE(withOwner ? "with an owner" : "without an owner");
        // The slot's two sets hold values of their own; the handle names set 1.
        TestSlotSet sets[2] = {{kSetsInstrument, 0, 0}, {kSetsInstrument, 0, 1}};
        for (int s = 0; s < 2; ++s)
        {
            const float base = 0.3f + 0.4f * static_cast<float>(s);
            sets[s].slot.Set(kSetLevel, ParamValue(base));
            sets[s].slot.Set(kSetMeter, ParamValue(base + 0.1f));
            sets[s].slot.Set(kSetVoices, ParamValue(base + 0.2f));
            sets[s].slot.Set(kSetTable, Table(static_cast<uint8_t>(10 * (s + 1))));
        }
        TestSlotSet& loaded = sets[1];
        TestOwner owner;
        owner.current = &loaded.slot;
        FakeFactory factory(SetsConfig());
        ProcessorsManager manager;
        if (withOwner)
            manager.Init(&owner);
        else
            manager.Current().resize(1);
        InstallEngine(manager, factory);

        ASSERT_TRUE(manager.InitSlotProcessor(manager.Current()[0], true, loaded.Handle()));

        auto value = [&](uint32_t local) { return loaded.slot.Param(local).GetValue().GetFloat(); };
        auto bound = [&](uint32_t local) {
            const BaseParameter& p = loaded.slot.Param(local);
            return withOwner ? p.GetValue() : InstrumentParamDescArray::Get()
                                                  .GetInstrumentParamDesc(kSetsInstrument)
                                                  .GetDescriptor(local)
                                                  .mDefaultValue;
        };
        // Binding sends every value, internal ones first; the preset's values follow.
        const std::vector<std::pair<int32_t, float>> expected{
            {kVoicesEngine, bound(kSetVoices).GetFloat()}, {kLevelEngine, bound(kSetLevel).GetFloat()},
            {kMeterEngine, bound(kSetMeter).GetFloat()},   {kVoicesEngine, value(kSetVoices)},
            {kLevelEngine, value(kSetLevel)}};
        EXPECT_EQ(SentValues(*factory.last), expected);
        const std::vector<std::pair<uint32_t, std::vector<uint8_t>>> data{
            {kTableEngine, Bytes(bound(kSetTable))}, {kTableEngine, Bytes(loaded.slot.Param(kSetTable).GetValue())}};
        EXPECT_EQ(factory.last->dataSet, data);

        // The owner was handed the handle whole, for each value it gave.
        EXPECT_EQ(owner.asked.size(), withOwner ? 3u : 0u);
        for (const SlotHandle& h : owner.asked)
        {
            EXPECT_EQ(h.mSlot, &loaded.slot);
            EXPECT_EQ(h.mSlotInfo, &loaded.info);
            EXPECT_EQ(h.mSetIndex, 1);
        }

        std::vector<std::pair<uint32_t, float>> listed;
        manager.GetEngineListeners().ForEachPublished(0, true, [&](const EngineListenerEntry& e) {
            listed.emplace_back(e.id, e.value);
        });
        EXPECT_EQ(listed, (std::vector<std::pair<uint32_t, float>>{{kSetMeter, value(kSetMeter)}}));
    }
}

// The owner's voice limiter of the slot has the last word: its effective
// values follow the slot's own, each to the engine parameter of its id; one
// whose id the instrument does not have is left out.
TEST(SlotHandleValues, TheOwnersVoiceLimiterValuesGoLast)
{
    EnsureSetsInstrument();
    constexpr uint32_t kGhost = 7;  // no parameter of the instrument
    // The limiter's view of the parameters: 8 voices asked, with a unison of
    // 2 switched on, within at most 4 voices.
    FakeActionController parameters;
    parameters.AddDiscrete(kSetVoices, "Voices", {"1", "2", "4", "8"}, 1.0f);
    parameters.AddDiscrete(kSetLevel, "Level", {"2", "4"}, 0.0f);
    parameters.AddFloat(kGhost, "Ghost", 1.0f);
    PolyLimiterSettings settings;
    settings.polyParam = "Voices";
    settings.unisonParam = "Level";
    settings.unisonOnParam = "Ghost";
    settings.maxVoices = 4;
    PolyLimiter limiter(0, {{66, {settings, settings}}}, &parameters, "");
    limiter.SetInstrument(66, false);
    const std::vector<std::pair<uint32_t, float>> effective = limiter.GetEffectiveValues();
    ASSERT_EQ(effective.size(), 3u);
    ASSERT_EQ(effective[0].first, kSetVoices);
    ASSERT_EQ(effective[1].first, kSetLevel);
    ASSERT_EQ(effective[2].first, kGhost);

    TestSlotSet values(kSetsInstrument, 0, 0);
    values.slot.Set(kSetVoices, ParamValue(0.9f));
    values.slot.Set(kSetLevel, ParamValue(0.6f));
    ASSERT_NE(effective[0].second, 0.9f);
    ASSERT_NE(effective[1].second, 0.6f);
    TestOwner owner;
    owner.current = &values.slot;
    owner.limiters[0] = &limiter;
    FakeFactory factory(SetsConfig());
    ProcessorsManager manager;
    manager.Init(&owner);
    InstallEngine(manager, factory);
    ASSERT_TRUE(manager.InitSlotProcessor(manager.Current()[0], true, values.Handle()));
    factory.last->ClearPending();

    // The running engine: the preset's values, then the limiter's.
    ASSERT_TRUE(manager.InitSlotProcessor(manager.Current()[0], true, values.Handle()));
    const std::vector<std::pair<int32_t, float>> expected{{kVoicesEngine, 0.9f},
                                                          {kLevelEngine, 0.6f},
                                                          {kVoicesEngine, effective[0].second},
                                                          {kLevelEngine, effective[1].second}};
    EXPECT_EQ(SentValues(*factory.last), expected);

    // A slot without a limiter ends on its own values.
    owner.limiters.clear();
    factory.last->ClearPending();
    ASSERT_TRUE(manager.InitSlotProcessor(manager.Current()[0], true, values.Handle()));
    EXPECT_EQ(SentValues(*factory.last),
              (std::vector<std::pair<int32_t, float>>{{kVoicesEngine, 0.9f}, {kLevelEngine, 0.6f}}));
}

// An instrument whose engine changes two parameters itself: one kept in the
// state (read back always) and one only its editor shows. Engine index 0 is
// never read back, so it holds a plain value.
constexpr int32_t kListenersInstrument = 71;
enum : uint32_t { kListenersGain, kListenersKept, kListenersShown };

void EnsureListenersInstrument()
{
    auto& store = InstrumentParamDescArray::Get();
    if (store.HasInstrumentParamDesc(kListenersInstrument))
        return;
    InstrumentParamDesc& set = store.CreateInstrumentParamDesc(kListenersInstrument);
    auto add = [&](const char* name, uint32_t flags, bool listener) {
        ParamDescriptor d;
        d.mName = name;
        d.mProcessorParamName = name;
        d.mProcessorId = 0;
        d.mProcessorBinding = ProcessorBinding::Processor;
        d.mFlags = flags;
        d.mDefaultValue = ParamValue(0.0f);
        d.mEngineListener = listener;
        set.AddDescriptor(InstrumentParamDesc::List::Vst, d, static_cast<uint32_t>(set.GetVstParamCount()));
    };
    add("Gain", SavedInState, false);
    add("Kept", SavedInState, true);
    add("Shown", 0, true);
}

// The audio thread reads the values only an editor shows while the owner
// reports that slot's editor shown; the values kept in the state always.
TEST(EngineListenerReading, TheValuesOnlyAnEditorShowsAreReadWhileTheOwnerShowsTheSlotsEditor)
{
    EnsureListenersInstrument();
    struct Case
    {
        const char* what;
        bool withOwner;
        bool slot0Shown;
        bool slot1Shown;
        bool shownRead;
    };
    const Case cases[] = {
        {"the slot's editor shows", true, true, false, true},
        {"another slot's editor shows", true, false, true, false},
        {"no editor shows", true, false, false, false},
        {"no owner", false, false, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TestSlotSet values(kListenersInstrument, 0, 0);
        values.slot.Set(kListenersKept, ParamValue(0.1f));
        values.slot.Set(kListenersShown, ParamValue(0.2f));
        TestOwner owner;
        owner.current = &values.slot;
        owner.guiVisible[0] = c.slot0Shown;
        owner.guiVisible[1] = c.slot1Shown;
        FakeEngine::Config config;
        config.names = {"Gain", "Kept", "Shown"};
        FakeFactory factory(config);
        ProcessorsManager manager;
        if (c.withOwner)
            manager.Init(&owner);
        else
            manager.Current().resize(1);
        ProcessorSlot slot;
        slot.mHandler = std::make_unique<ProcessorHandler>("Fake", kListenersInstrument, &factory);
        slot.mHandler->Initialize(false);
        slot.mProcessorId = 0;
        manager.Current()[0] = std::move(slot);
        ASSERT_TRUE(manager.InitSlotProcessor(manager.Current()[0], false, values.Handle()));

        // The engine moves both on its own.
        factory.last->SetParameter(kListenersKept, 0.7f);
        factory.last->SetParameter(kListenersShown, 0.8f);
        ASSERT_TRUE(manager.ReadEngineListenerValues(0));
        EngineListenerLists& lists = manager.GetEngineListeners();
        ASSERT_TRUE(lists.Exchange());
        std::map<uint32_t, float> published;
        lists.ForEachPublished(0, true, [&](const EngineListenerEntry& e) { published[e.id] = e.value; });
        const std::map<uint32_t, float> expected{{kListenersKept, 0.7f},
                                                 {kListenersShown, c.shownRead ? 0.8f : 0.2f}};
        EXPECT_EQ(published, expected);
    }
}

} // namespace
} // namespace Korvane::WrapperLib
