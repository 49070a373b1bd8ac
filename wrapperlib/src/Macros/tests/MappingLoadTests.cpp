// Loading a slot's mappings (stored targets and default destinations) and the
// batch computation of the engine's start values, through a real controller.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "wrapperlib/Macros/tests/MappingTestSupport.h"
#include "wrapperlib/Params/IParamListener.h"
#include "wrapperlib/Params/ParamValue.h"

namespace Korvane::WrapperLib {
namespace {

using Testing::InstrumentBuilder;
using Testing::MappingTestController;

constexpr std::size_t kLoadPoints = 4;

// Three plain targets, one macro with three mappings (each with amount, base,
// total, minimum, maximum and a 4-point envelope), one hardware control.
struct LoadInstrument
{
    int32_t id = Testing::NextInstrumentId();
    uint32_t cutoff, resonance, drive, macro, hw;
    uint32_t map[3];
    uint32_t hwMap;
    uint32_t firstCompanion[3];

    LoadInstrument()
    {
        InstrumentBuilder b(id);
        cutoff = b.Vst(InstrumentBuilder::Float("Cutoff", 0.5f));
        resonance = b.Vst(InstrumentBuilder::Float("Resonance", 0.0f));
        drive = b.Vst(InstrumentBuilder::Float("Drive", 0.9f));
        macro = b.Vst(InstrumentBuilder::Source("__Macro1", "Macro1_Mapped1", 3));
        hw = b.Vst(InstrumentBuilder::Source("HWCtrl0", "__HW_Mapped__0", 1));
        b.Vst(b.Discrete("Macro Edited", 1));
        for (int j = 0; j < 3; ++j)
            map[j] = b.Internal(InstrumentBuilder::MappingParam("Macro1_Mapped" + std::to_string(j + 1), "__Macro1"));
        for (int j = 0; j < 3; ++j)
        {
            firstCompanion[j] = static_cast<uint32_t>(b.Set().GetInternalParamCount()) | kInternalParamBit;
            b.MappingCompanions("__Macro1", j, kLoadPoints);
        }
        hwMap = b.Internal(InstrumentBuilder::MappingParam("__HW_Mapped__0", "HWCtrl0"));
    }
    int32_t Amount(int j) const { return static_cast<int32_t>(firstCompanion[j]); }
    int32_t Points(int j) const { return Amount(j) + 5; }
    int32_t X(int j, int k) const { return Points(j) + 1 + k; }
    int32_t Y(int j, int k) const { return Points(j) + 1 + static_cast<int>(kLoadPoints) + k; }
};

const LoadInstrument& TheLoadInstrument()
{
    static const LoadInstrument instrument;
    return instrument;
}

// Macro 1 drives "Resonance" in three steps, then "Cutoff" from 0.2 to just
// above its present value; its third mapping has no destination. The
// hardware control drives "Drive".
constexpr const char* kMapping = R"(<rootnode>
  <param name="__HW_Mapped__" dest_slot="current"><dest name="Drive"/></param>
  <defaultmappingmacro name="">
    <macro name="Bright">
      <dest name="Resonance" env_step1="0" env_step2="0.5" env_step3="1"/>
      <dest name="Cutoff" min="0.2" max="_CUR_ + 0.1"/>
    </macro>
  </defaultmappingmacro>
</rootnode>)";

class SlotLoad : public ::testing::Test
{
protected:
    void SetUp() override
    {
        resources.WriteMapping(kMapping);
        mgr = &Testing::StartMappings(*controller, in.id);
    }
    void TearDown() override { mgr->Terminate(); }

    float Value(int32_t id) { return controller->GetFloatParamValue(static_cast<uint32_t>(id)); }
    float Value(uint32_t id) { return Value(static_cast<int32_t>(id)); }
    void Set(uint32_t id, float v, int32_t source = 2)
    {
        ParamValue value(v);
        controller->SetParamValue(source, id, value);
    }
    int32_t Stored(uint32_t mappingParam) { return mgr->GetAssignedTarget(static_cast<int32_t>(mappingParam), -2); }
    void Store(uint32_t mappingParam, int32_t target)
    {
        ParamValue data;
        data.SetData(&target, sizeof target);
        controller->SetParamValue(2, mappingParam, data);
    }
    void LoadDefaults() { mgr->LoadCurrentSlot(4, true, true, false, 0, std::nullopt); }

    const LoadInstrument& in = TheLoadInstrument();
    Testing::TempResources resources;
    Steinberg::IPtr<MappingTestController> controller{new MappingTestController, false};
    ParamMappingMgr* mgr = nullptr;
};

TEST_F(SlotLoad, SelectSlotAppliesTheDefaultDestinationsOnceReady)
{
    mgr->SelectSlot(0, {});
    EXPECT_EQ(Stored(in.map[0]), -1) << "not ready: nothing loaded";

    mgr->mReady = true;
    int loadedSlots = 0;
    mgr->SelectSlot(0, [&] { ++loadedSlots; });
    EXPECT_EQ(loadedSlots, 1);
    EXPECT_FALSE(mgr->mSelectSlotInProgress);
    const int32_t res = static_cast<int32_t>(in.resonance);
    const int32_t cut = static_cast<int32_t>(in.cutoff);
    EXPECT_EQ(Stored(in.map[0]), res);
    EXPECT_EQ(Stored(in.map[1]), cut);
    EXPECT_EQ(Stored(in.map[2]), -1) << "a mapping without destination is cleared";
    EXPECT_EQ(Stored(in.hwMap), static_cast<int32_t>(in.drive));
    EXPECT_EQ(mgr->mSlotMappings[0].mFamilies.at("Macro1_Mapped").mTargetParamIds, (std::vector<int32_t>{res, cut, -1}));
    EXPECT_EQ(mgr->mSlotMappings[0].mListenedParamIds.count(cut), 1u);

    // Steps 0, 0.5 and 1 spread over the macro's course, three of four
    // points active; the straight line of the continuous destination.
    const float third = 1.0f / 3.0f;
    const float xs[] = {0.0f, third, 2 * third, 1.0f};
    const float ys[] = {0.0f, 0.5f, 1.0f, 1.0f};
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_NEAR(Value(in.X(0, k)), xs[k], 1e-6) << k;
        EXPECT_FLOAT_EQ(Value(in.Y(0, k)), ys[k]) << k;
    }
    EXPECT_FLOAT_EQ(Value(in.Points(0)), 0.75f);
    EXPECT_FLOAT_EQ(Value(in.Points(1)), 0.25f);
    EXPECT_FLOAT_EQ(Value(in.X(1, 1)), 1.0f);
    EXPECT_FLOAT_EQ(Value(in.Y(1, 1)), 1.0f);
    // The amounts come from the ranges: resonance 0..1, cutoff 0.2..0.6.
    EXPECT_FLOAT_EQ(Value(in.Amount(0)), 1.0f);
    EXPECT_FLOAT_EQ(Value(in.Amount(1)), 0.7f);
    // The loaded targets keep their values; the control shows its target's.
    EXPECT_FLOAT_EQ(Value(in.cutoff), 0.5f);
    EXPECT_FLOAT_EQ(Value(in.resonance), 0.0f);
    EXPECT_FLOAT_EQ(Value(in.hw), 0.9f);

    // Moving the macro now moves both targets.
    struct Move
    {
        float macro, resonance, cutoff;
    };
    for (const Move m : {Move{1.0f, 1.0f, 0.9f}, Move{0.5f, 0.75f, 0.7f}, Move{0.2f, 0.3f, 0.58f}, Move{0.0f, 0.0f, 0.5f}})
    {
        Set(in.macro, m.macro, 0);
        EXPECT_NEAR(Value(in.resonance), m.resonance, 1e-5) << m.macro;
        EXPECT_NEAR(Value(in.cutoff), m.cutoff, 1e-5) << m.macro;
    }
    Set(in.hw, 0.3f, 11);
    EXPECT_FLOAT_EQ(Value(in.drive), 0.3f);
}

// A macro that the description gives no destination goes back to rest (0)
// with the load; one already at rest is not written again, so nothing that
// follows the macro hears of a change.
TEST_F(SlotLoad, AMacroWithoutDestinationIsResetOnlyWhenNotAtRest)
{
    mgr->Terminate();
    resources.WriteMapping(R"(<rootnode><defaultmappingmacro name=""><macro name="Bright"/></defaultmappingmacro>
      </rootnode>)");
    mgr = &Testing::StartMappings(*controller, in.id);
    struct Heard : IParamListener
    {
        void ParamChangedNotification(uint32_t, const ParamValue& value, int32_t) override
        {
            values.push_back(value.IsFloat() ? value.GetFloat() : -1.0f);
        }
        std::vector<float> values;
    } heard;
    controller->RegisterController(static_cast<int32_t>(in.macro), &heard);
    for (const float before : {0.4f, 0.0f})
    {
        Set(in.macro, before);
        heard.values.clear();
        LoadDefaults();
        EXPECT_EQ(Stored(in.map[0]), -1) << before;
        EXPECT_FLOAT_EQ(Value(in.macro), 0.0f) << before;
        EXPECT_EQ(heard.values, before == 0.0f ? std::vector<float>{} : std::vector<float>{0.0f}) << before;
    }
    controller->UnregisterController(static_cast<int32_t>(in.macro), &heard);
}

// After a load of the default destinations the macro's place, and the value
// of the hardware control's target, are in the controller's table of values
// per slot, which the takeover of a controller
// assigned to the macro starts from; loading the same again changes nothing.
TEST_F(SlotLoad, TheMacroPlaceOfADefaultLoadIsInTheSlotTable)
{
    controller->UsePlainBrowser();
    controller->UseProcessData();
    mgr->SetPresetManager(controller->GetPresetManager());
    controller->GetPresetManager()->GetCurrentPreset().mId.mInstrumentId = in.id;
    // A place the load must replace.
    controller->StoreSlotValue(in.macro, 0.123f);
    controller->StoreSlotValue(in.hw, 0.123f);
    ASSERT_FLOAT_EQ(controller->GetStoredSlotValue(in.macro), 0.123f);
    LoadDefaults();
    const float placed = Value(in.macro);
    EXPECT_NE(placed, 0.123f);
    EXPECT_FLOAT_EQ(controller->GetStoredSlotValue(in.macro), placed);
    // The hardware control's takeover starts from its new target's value.
    EXPECT_FLOAT_EQ(controller->GetStoredSlotValue(in.hw), Value(in.drive));
    const std::vector<int32_t> targets = mgr->mSlotMappings[0].mFamilies.at("Macro1_Mapped").mTargetParamIds;
    EXPECT_EQ(targets, (std::vector<int32_t>{static_cast<int32_t>(in.resonance), static_cast<int32_t>(in.cutoff), -1}));

    LoadDefaults();
    EXPECT_FLOAT_EQ(Value(in.macro), placed);
    EXPECT_FLOAT_EQ(controller->GetStoredSlotValue(in.macro), placed);
    EXPECT_EQ(mgr->mSlotMappings[0].mFamilies.at("Macro1_Mapped").mTargetParamIds, targets);
    EXPECT_FLOAT_EQ(Value(in.cutoff), 0.5f);
    EXPECT_FLOAT_EQ(Value(in.resonance), 0.0f);
}

// Selected after a load, a slot whose preset holds its macro mappings
// cleared keeps them cleared, and the macro stays where the preset put it; a
// preset without them, or with one assigned, takes the default destinations.
TEST_F(SlotLoad, SelectSlotKeepsTheMacroMappingsAPresetHolds)
{
    controller->UsePlainBrowser();
    mgr->SetPresetManager(controller->GetPresetManager());
    mgr->mReady = true;
    JuceKorvaneLib::PresetData& preset = controller->GetPresetManager()->GetCurrentPreset();
    preset.mId.mInstrumentId = in.id;
    const int32_t drive = static_cast<int32_t>(in.drive);
    const int32_t res = static_cast<int32_t>(in.resonance);
    const int32_t cut = static_cast<int32_t>(in.cutoff);
    struct Case
    {
        const char* what;
        std::optional<int32_t> held; // the first mapping's target in the preset; the others cleared
        std::vector<int32_t> targets;
    };
    for (const Case& c : {Case{"holds none", std::nullopt, {res, cut, -1}}, Case{"holds them cleared", -1, {-1, -1, -1}},
                          Case{"holds one assigned", drive, {res, cut, -1}}})
    {
        preset.mDataParameters.clear();
        // The live values as the preset's load leaves them.
        for (int j = 0; j < 3; ++j)
        {
            const int32_t t = j == 0 && c.held ? *c.held : -1;
            Store(in.map[j], t);
            if (c.held)
                preset.mDataParameters["Macro1_Mapped" + std::to_string(j + 1)] =
                    std::string(reinterpret_cast<const char*>(&t), sizeof t);
        }
        Set(in.macro, 0.25f);
        mgr->SelectSlot(0, {});
        EXPECT_EQ(mgr->mSlotMappings[0].mFamilies.at("Macro1_Mapped").mTargetParamIds, c.targets) << c.what;
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(Stored(in.map[j]), c.targets[static_cast<size_t>(j)]) << c.what << ", mapping " << j;
        if (c.held && *c.held == -1) {
            EXPECT_FLOAT_EQ(Value(in.macro), 0.25f) << c.what;
        }
    }
}

// A slot selected again after a host state: the mappings the state restored
// are taken as they stand (a preset without mapping data would otherwise take
// the default destinations), the manager follows their targets, and no value
// the state gave is written over.
TEST_F(SlotLoad, ASlotSelectedWithTheRestoredValuesKeptWritesNoValue)
{
    controller->UsePlainBrowser();
    mgr->SetPresetManager(controller->GetPresetManager());
    mgr->mReady = true;
    controller->GetPresetManager()->GetCurrentPreset().mId.mInstrumentId = in.id;
    const int32_t drive = static_cast<int32_t>(in.drive);
    const int32_t cut = static_cast<int32_t>(in.cutoff);
    Store(in.map[0], drive);
    Store(in.map[1], -1);
    Store(in.map[2], -1);
    Store(in.hwMap, cut);
    // Values that a load of the defaults, or a control following its
    // target, would move.
    for (const auto& [id, v] : std::vector<std::pair<int32_t, float>>{{static_cast<int32_t>(in.macro), 0.25f},
                                                                     {in.Amount(0), 0.3f},
                                                                     {in.Points(0), 0.5f},
                                                                     {in.X(0, 1), 0.4f},
                                                                     {in.Y(0, 1), 0.6f}})
        Set(static_cast<uint32_t>(id), v);
    // The control away from its target, as a takeover leaves it.
    Set(in.hw, 0.1f, 1);
    std::vector<std::pair<int32_t, float>> restored;
    for (const int32_t id : {static_cast<int32_t>(in.hw), static_cast<int32_t>(in.macro), in.Amount(0), in.Points(0),
                             in.X(0, 1), in.Y(0, 1), static_cast<int32_t>(in.cutoff), static_cast<int32_t>(in.drive)})
        restored.emplace_back(id, Value(id));
    ASSERT_NE(Value(in.hw), Value(in.cutoff));
    const uint32_t selections = mgr->mSlotSelections.load();

    mgr->mKeepRestoredValues = true;
    mgr->SelectSlot(0, {});
    mgr->mKeepRestoredValues = false;

    EXPECT_EQ(mgr->mSlotSelections.load(), selections + 1);
    EXPECT_EQ(mgr->mSlotMappings[0].mFamilies.at("Macro1_Mapped").mTargetParamIds, (std::vector<int32_t>{drive, -1, -1}));
    EXPECT_EQ(mgr->mSlotMappings[0].mFamilies.at("__HW_Mapped__").mTargetParamIds, (std::vector<int32_t>{cut}));
    EXPECT_EQ(mgr->mSlotMappings[0].mListenedParamIds.count(drive), 1u);
    EXPECT_EQ(mgr->mSlotMappings[0].mListenedParamIds.count(cut), 1u);
    for (const uint32_t m : in.map)
        EXPECT_NE(Stored(m), static_cast<int32_t>(in.resonance)) << "no default destination";
    for (const auto& [id, v] : restored)
        EXPECT_FLOAT_EQ(Value(id), v) << id;

    // Without the mark the same selection applies the defaults and moves the
    // control to its target's value.
    mgr->SelectSlot(0, {});
    EXPECT_EQ(Stored(in.map[0]), static_cast<int32_t>(in.resonance));
    EXPECT_FLOAT_EQ(Value(in.hw), Value(in.drive));
}

TEST_F(SlotLoad, StoredTargetsWithoutDefaults)
{
    struct Case
    {
        int32_t stored;
        int32_t loaded; // the target afterwards, also in the mapping parameter
    };
    const int32_t drive = static_cast<int32_t>(in.drive);
    for (const Case c : {Case{drive, drive}, Case{-1, -1}, Case{3000000, -1},
                         Case{static_cast<int32_t>(3000000u | kInternalParamBit), -1},
                         Case{2999999, -1} /* names no parameter */})
    {
        Store(in.map[2], c.stored);
        mgr->LoadCurrentSlot(2, false, false, false, 0, std::nullopt);
        EXPECT_EQ(mgr->mSlotMappings[0].mFamilies.at("Macro1_Mapped").mTargetParamIds[2], c.loaded) << c.stored;
        EXPECT_EQ(Stored(in.map[2]), c.loaded) << c.stored;
        EXPECT_EQ(Stored(in.map[0]), -1) << "no default applied";
    }
    EXPECT_EQ(mgr->mSlotMappings[0].mListenedParamIds.count(drive), 1u);
    // the macro family alone, by its block index: the defaults come back
    mgr->LoadCurrentSlot(2, false, false, false, 0, 0u);
    EXPECT_EQ(Stored(in.map[0]), static_cast<int32_t>(in.resonance));
}

// The controller's mapping services: the reload of one macro of a slot gives
// it its default destinations again; the state query is the manager's.
TEST_F(SlotLoad, TheControllersMacroReloadIsTheManagersLoadOfThatMacro)
{
    IBaseController& services = *controller;
    const int32_t drive = static_cast<int32_t>(in.drive);
    Store(in.map[0], drive);
    mgr->LoadCurrentSlot(2, false, false, false, 0, std::nullopt);
    services.ReloadSlotMacro(0, 1u);  // no macro of that index: nothing moves
    EXPECT_EQ(Stored(in.map[0]), drive);
    services.ReloadSlotMacro(0, 0u);
    EXPECT_EQ(Stored(in.map[0]), static_cast<int32_t>(in.resonance));
    EXPECT_EQ(Stored(in.map[1]), static_cast<int32_t>(in.cutoff));
    EXPECT_EQ(mgr->mSlotMappings[0].mFamilies.at("Macro1_Mapped").mTargetParamIds[0],
              static_cast<int32_t>(in.resonance));
    for (const bool changed : {true, false})
    {
        mgr->mHasUnsavedMacroChange = changed;
        EXPECT_EQ(services.HasUnsavedMacroChange(), changed);
    }
}

TEST_F(SlotLoad, EngineValuesOfAMacroAndAControl)
{
    LoadDefaults();
    std::vector<float> vst(6, 0.0f); // the host parameters of slot 0
    EngineValueArrays arrays;
    arrays.mVst[0] = &vst;

    struct Case
    {
        float macro;
        float resonance, cutoff;
    };
    for (const Case c : {Case{0.0f, 0.0f, 0.5f}, Case{0.5f, 0.75f, 0.7f}, Case{1.0f, 1.0f, 0.9f}})
    {
        vst[in.macro] = c.macro;
        EngineValueList results;
        EngineValueList baseCopy;
        mgr->CopyBaseValues(baseCopy);
        EngineDrivingCache driving;
        EngineTargetCache targets;
        mgr->CollectEngineValues(static_cast<int32_t>(in.macro), ParamValue(c.macro), &arrays, results, baseCopy,
                                 driving, targets);
        ASSERT_EQ(results.size(), 2u) << c.macro;
        EXPECT_EQ(results[0].first, static_cast<int32_t>(in.resonance));
        EXPECT_NEAR(results[0].second, c.resonance, 1e-5) << c.macro;
        EXPECT_EQ(results[1].first, static_cast<int32_t>(in.cutoff));
        EXPECT_NEAR(results[1].second, c.cutoff, 1e-5) << c.macro;
        EXPECT_EQ(targets.at(static_cast<int32_t>(in.macro)).mCount, 2u);
        EXPECT_EQ(driving.size(), 2u);
        // the parameters themselves are not touched
        EXPECT_FLOAT_EQ(Value(in.resonance), 0.0f);
    }

    // A control mirrors its value into its target, and the target's base
    // follows it.
    EngineValueList results;
    EngineValueList baseCopy;
    EngineDrivingCache driving;
    EngineTargetCache targets;
    mgr->CollectEngineValues(static_cast<int32_t>(in.hw), ParamValue(0.3f), nullptr, results, baseCopy, driving,
                             targets);
    const int32_t drive = static_cast<int32_t>(in.drive);
    EXPECT_EQ(results, (EngineValueList{{drive, 0.3f}, {static_cast<int32_t>(in.hw), 0.3f}}));
    EXPECT_EQ(baseCopy, (EngineValueList{{drive, 0.3f}}));
}

// A registered controller's change of a part's parameter is pushed to the
// engine only when the parameter drives no mapping target; other sources,
// and the main slot, always push.
TEST_F(SlotLoad, ARegisteredControllerOnAPartPushesOnlyAParameterThatDrivesNoTarget)
{
    LoadDefaults();
    struct Case
    {
        int32_t source;
        uint32_t slot;
        uint32_t id;
        bool push;
    };
    const Case cases[] = {
        {kFirstAvailable, 1, in.macro, false},      // drives resonance and cutoff
        {kMidiRPN, 2, in.hw, false},                // drives drive
        {kFirstAvailable, 1, in.cutoff, true},      // a target, driving nothing
        {kHardwareNotification, 1, in.macro, true}, // not a registered controller
        {kFirstAvailable, 0, in.macro, true},       // the main slot
    };
    for (const Case& c : cases)
        EXPECT_EQ(controller->DrivesNoMappingTarget(c.source, c.slot, c.id), c.push)
            << c.source << " " << c.slot << " " << c.id;
}

// The audio thread computes the engine's values over the caches that the
// message thread publishes, with the message thread's own computation: the
// same values and base values, also for a macro moved to a value that its
// parameter does not hold yet.
TEST_F(SlotLoad, EngineValuesOverThePublishedCaches)
{
    LoadDefaults();
    mgr->PublishEngineMappings();
    const EngineMappings& published = mgr->AcquireEngineMappings();
    EngineValueReader read;
    read.mContext = controller.get();
    read.mRead = [](const void* c, int32_t id) {
        return static_cast<MappingTestController*>(const_cast<void*>(c))->GetFloatParamValue(static_cast<uint32_t>(id));
    };
    const auto macro = static_cast<int32_t>(in.macro);
    ASSERT_FLOAT_EQ(Value(in.macro), 0.0f);
    for (const float v : {0.0f, 0.5f, 1.0f})
    {
        EngineValueList results;
        EngineValueList baseCopy;
        mgr->CopyBaseValues(baseCopy);
        EngineDrivingCache driving;
        EngineTargetCache targets;
        mgr->CollectEngineValues(macro, ParamValue(v), nullptr, results, baseCopy, driving, targets);
        ASSERT_EQ(results.size(), 2u) << v;

        EngineValueList audioResults;
        EngineValueList audioBase;
        audioResults.reserve(8);
        audioBase.reserve(8);
        ParamMappingMgr::CopyBaseValues(published, audioBase);
        EXPECT_TRUE(ParamMappingMgr::CollectEngineValues(macro, ParamValue(v), read, audioResults, audioBase, published));
        EXPECT_EQ(audioResults, results) << v;
        EXPECT_EQ(audioBase, baseCopy) << v;
    }
}

TEST_F(SlotLoad, EngineBaseValueSources)
{
    LoadDefaults();
    const int32_t cutoff = static_cast<int32_t>(in.cutoff);
    DrivingMappingList list;
    mgr->GetDrivingMappings(cutoff, list);
    ASSERT_EQ(list.mCount, 1u);
    struct Case
    {
        int32_t source;
        EngineValueList baseCopy;
        float base;
        EngineValueList after;
    };
    const int32_t macro = static_cast<int32_t>(in.macro);
    const float minimum = Value(list.mEntries[0].mMinValueParamId);
    const std::vector<Case> cases = {
        {macro, {{cutoff, 0.4f}}, 0.4f, {{cutoff, 0.4f}}},          // the copy wins
        {macro, {}, minimum, {{cutoff, minimum}}},                   // else the mapping's minimum
        {static_cast<int32_t>(in.hw), {}, 0.5f, {{cutoff, 0.5f}}},  // not a source of it: present value
    };
    for (const Case& c : cases)
    {
        EngineValueList copy = c.baseCopy;
        EXPECT_FLOAT_EQ(mgr->GetEngineBaseValue(c.source, ParamValue(0.9f), cutoff, list, copy), c.base);
        EXPECT_EQ(copy, c.after);
    }
}

TEST(EngineTargets, CapacityIs108)
{
    EngineTargetList list;
    for (int32_t k = 0; k < 108; ++k)
        list.Add(k);
    EXPECT_THROW(list.Add(108), std::length_error);
    EXPECT_EQ(list.mCount, 108u);
}

} // namespace
} // namespace Korvane::WrapperLib
