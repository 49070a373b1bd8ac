// The mapping state of a slot built from an instrument's descriptors, the
// queries on it, and the propagation of macro and control moves to their
// targets, through a real controller.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "wrapperlib/Macros/tests/MappingTestSupport.h"
#include "wrapperlib/Params/ParameterDescriptors.h"
#include "wrapperlib/Params/tests/LogCapture.h"
#include "jucekorvanelib/Midi/ISamplesManager.h"
#include "jucekorvanelib/Preset/PresetData.h"
#include "basictools/CException.h"

namespace Korvane::WrapperLib {
namespace {

using Testing::InstrumentBuilder;
using Testing::LogCapture;
using Testing::MappingTestController;

// Checks the mapping manager's slot state, its lookups and its value propagation against a real
// controller. The Propagation tests share one registered instrument: each starts a manager on it,
// moves a parameter through the controller or calls the manager directly, then reads back the
// target and the mapping's companion values. Several of them also write the manager's slot state
// by hand to reach a case. The Scans tests register instruments of their own and run the scanning
// steps one at a time, the scan for sources before InitializeSlot. The remaining tests cover name
// matching, stored presets and formulas on plain inputs.
constexpr std::size_t kPoints = 4;

// The instrument of the propagation tests: three plain targets, one macro
// with two mappings (with amount, base, total, minimum, maximum and a
// 4-point envelope each), one hardware control and "Macro Edited".
struct Instrument
{
    int32_t id = Testing::NextInstrumentId();
    uint32_t cutoff, resonance, toggle, macro, hw, edited;
    uint32_t map0, map1, hwMap;
    uint32_t firstCompanion[2];

    // Registration order matters here: the accessors below compute companion ids by offset from
    // the first one, so a parameter inserted among the companions, or a changed order in the
    // builder, silently shifts what they return.
    Instrument()
    {
        InstrumentBuilder b(id);
        cutoff = b.Vst(InstrumentBuilder::Float("Cutoff", 0.5f));
        resonance = b.Vst(InstrumentBuilder::Float("Resonance", 0.0f));
        toggle = b.Vst(b.Discrete("Toggle", 2));
        macro = b.Vst(InstrumentBuilder::Source("__Macro1", "Macro1_Mapped1", 2));
        hw = b.Vst(InstrumentBuilder::Source("HWCtrl0", "__HW_Mapped__0", 1));
        edited = b.Vst(b.Discrete("Macro Edited", 1));
        map0 = b.Internal(InstrumentBuilder::MappingParam("Macro1_Mapped1", "__Macro1"));
        map1 = b.Internal(InstrumentBuilder::MappingParam("Macro1_Mapped2", "__Macro1"));
        for (int32_t j = 0; j < 2; ++j)
        {
            // Has to be read before MappingCompanions adds anything: the current count of internal
            // parameters is the index the next one gets, and that next one is the mapping's
            // amount. The bit marks the index as an internal id.
            firstCompanion[j] = static_cast<uint32_t>(b.Set().GetInternalParamCount()) | kInternalParamBit;
            b.MappingCompanions("__Macro1", j, kPoints);
        }
        hwMap = b.Internal(InstrumentBuilder::MappingParam("__HW_Mapped__0", "HWCtrl0"));
        // The float default is replaced by empty data because this parameter holds a record of
        // varying length. DefaultDestinationConditions writes serialized samples into it.
        ParamDescriptor d = InstrumentBuilder::Float("Sample");
        d.mDefaultValue.SetData(nullptr, 0);
        d.mFlags |= IsAudioSampleObject | VariableSize;
        sample = b.Internal(d);
    }
    // This initialiser runs before the constructor body, so the id assigned there is the one that
    // stays.
    uint32_t sample = 0;
    // Companions of mapping j, in the builder's order.
    int32_t Amount(int j) const { return static_cast<int32_t>(firstCompanion[j]); }
    int32_t Base(int j) const { return Amount(j) + 1; }
    int32_t Total(int j) const { return Amount(j) + 2; }
    int32_t Min(int j) const { return Amount(j) + 3; }
    int32_t Max(int j) const { return Amount(j) + 4; }
    int32_t Points(int j) const { return Amount(j) + 5; }
    // One mapping takes fourteen consecutive ids: amount, base, total, minimum, maximum, point
    // count, four x and four y. Y(j, 3) is therefore Amount(j) + 5 + 1 + 4 + 3, that is Amount(j)
    // + 13.
    int32_t X(int j, int k) const { return Points(j) + 1 + k; }
    int32_t Y(int j, int k) const { return Points(j) + 1 + static_cast<int>(kPoints) + k; }
};

// Built on first use and kept until the program ends, so the descriptors are registered once and
// all Propagation tests work with the same ids.
const Instrument& TheInstrument()
{
    static const Instrument instrument;
    return instrument;
}

// Gives each test a new controller and a manager started on the shared instrument in slot 0. Moves
// made with Set reach the manager through the controller, while direct calls on mgr enter the
// propagation at a chosen point.
class Propagation : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Written before the manager starts, so that the __HW_Mapped__ family is declared by the
        // time slot 0 is built.
        resources.WriteMapping(R"(<rootnode><param name="__HW_Mapped__" dest_slot="current">
            <dest name="Cutoff"/></param></rootnode>)");
        mgr = &Testing::StartMappings(*controller, in.id);
    }
    void TearDown() override { mgr->Terminate(); }

    float Value(int32_t id) { return controller->GetFloatParamValue(static_cast<uint32_t>(id)); }
    // The source number says who moves the value and decides whether a host gesture is opened.
    // Sources 2 and 8 open none (see HostGestureOnlyForHostAndUserSources), which suits
    // preparation steps; 0 plays the host.
    void Set(int32_t id, float v, int32_t source = 2)
    {
        ParamValue value(v);
        controller->SetParamValue(source, static_cast<uint32_t>(id), value);
    }
    MappingFamily& Macros() { return mgr->mSlotMappings[0].mFamilies.at("Macro1_Mapped"); }
    // j picks both the mapping parameter that stores the target and the position in the family,
    // and the two have to agree: map0 belongs to position 0 and map1 to position 1.
    void MapMacro(int j, uint32_t target)
    {
        mgr->SetMappingTarget(static_cast<int32_t>(j == 0 ? in.map0 : in.map1), 0, static_cast<int32_t>(target),
                              Macros(), static_cast<uint32_t>(j));
    }

    const Instrument& in = TheInstrument();
    Testing::TempResources resources;
    // The false makes the pointer adopt the reference the new object already holds instead of
    // adding one, so the controller is released with the fixture.
    Steinberg::IPtr<MappingTestController> controller{new MappingTestController, false};
    // Set by SetUp and not deleted here; it is usable only between SetUp and the Terminate in
    // TearDown.
    ParamMappingMgr* mgr = nullptr;
};

TEST_F(Propagation, SlotStateFromDescriptors)
{
    const SlotMappings& s = mgr->mSlotMappings[0];
    EXPECT_EQ(s.mInstrumentId, in.id);
    EXPECT_EQ(s.mMacroParamIds, (std::vector<int32_t>{static_cast<int32_t>(in.macro)}));
    // The instrument has a macro but no parameter for its name, so the entry is kept and filled
    // with -1. The list stays parallel to mMacroParamIds.
    EXPECT_EQ(s.mMacroNameParamIds, (std::vector<int32_t>{-1}));
    const MappingFamily& f = s.mFamilies.at("Macro1_Mapped");
    // The family's lists are parallel, one position per mapping. Both positions name the same
    // macro because it drives two mappings.
    EXPECT_EQ(f.mSourceParamIds, (std::vector<int32_t>(2, static_cast<int32_t>(in.macro))));
    EXPECT_EQ(f.mAmountParamIds, (std::vector<int32_t>{in.Amount(0), in.Amount(1)}));
    EXPECT_EQ(f.mMaxValueParamIds, (std::vector<int32_t>{in.Max(0), in.Max(1)}));
    EXPECT_EQ(f.mEnvelopePointCount, kPoints);
    ASSERT_EQ(f.mEnvelopes.size(), 2u);
    EXPECT_EQ(f.mEnvelopes[1].mPointCountParamId, in.Points(1));
    // Checks the far end of the second mapping's companions: a slip in the order or number of
    // points would show up in this last id.
    EXPECT_EQ(f.mEnvelopes[1].mPointYParamIds[3], in.Y(1, 3));
    EXPECT_EQ(f.mTargetParamIds, (std::vector<int32_t>{-1, -1}));
    // macro mapping parameters are followed; hardware mappings are not
    EXPECT_EQ(s.mMappingParamIndex.count(static_cast<int32_t>(in.map1)), 1u);
    EXPECT_EQ(s.mMappingParamIndex.count(static_cast<int32_t>(in.hwMap)), 0u);
    // 3 is the kind of a family without a mapping page of its own; MappingPages shows
    // GetCurrentMappingPage rejecting it.
    EXPECT_EQ(s.mFamilies.at("__HW_Mapped__").mKind, 3);
    EXPECT_EQ(s.mMappableParams.at(static_cast<int32_t>(in.hw)).mTargetSlot, -1);
    // a second Initialize does nothing
    EXPECT_TRUE(mgr->Initialize(nullptr, in.id));
    EXPECT_EQ(mgr->mMappedParamNames.size(), 2u);
}

TEST_F(Propagation, MacroMovesItsTargets)
{
    const struct
    {
        float amount;
        float macroValue;
        float base;
        float total;
        float maximum;
    } cases[] = {
        {1.0f, 1.0f, 0.8f, 1.0f, 1.8f},  // clamped total, unclamped maximum
        {1.0f, 0.25f, 0.5f, 0.75f, 1.5f},
        {0.5f, 1.0f, 0.4f, 0.4f, 0.4f},  // no effect
        {0.0f, 0.25f, 0.5f, 0.25f, -0.5f}, // subtracts
        {0.0f, 1.0f, 0.3f, 0.0f, -0.7f},
    };
    // Consecutive cases alternate the macro between 1 and 0.25, so each write is a real change of
    // its value.
    for (const auto& c : cases)
    {
        MapMacro(0, in.cutoff);
        Set(in.Amount(0), c.amount, 8);
        // Set before the macro moves, because the total is worked out from this base. Otherwise
        // the base of the previous case would enter the sum.
        mgr->SetBaseValue(static_cast<int32_t>(in.cutoff), c.base);
        Set(static_cast<int32_t>(in.macro), c.macroValue, 0); // the host moves the macro
        EXPECT_FLOAT_EQ(Value(static_cast<int32_t>(in.cutoff)), c.total) << c.amount << " " << c.macroValue;
        EXPECT_FLOAT_EQ(Value(in.Total(0)), c.total);
        EXPECT_FLOAT_EQ(Value(in.Base(0)), c.base);
        EXPECT_FLOAT_EQ(Value(in.Min(0)), c.base);
        EXPECT_FLOAT_EQ(Value(in.Max(0)), c.maximum);
    }
    // the second mapping of the macro moves its own target
    MapMacro(1, in.resonance);
    Set(in.Amount(1), 1.0f, 8);
    Set(static_cast<int32_t>(in.macro), 0.5f, 0);
    EXPECT_FLOAT_EQ(Value(static_cast<int32_t>(in.resonance)), 0.5f);
}

TEST_F(Propagation, HostMovesTheMacroBackAndForth)
{
    MapMacro(0, in.cutoff);
    Set(in.Amount(0), 1.0f, 8);
    mgr->SetBaseValue(static_cast<int32_t>(in.cutoff), 0.0f);
    for (float v : {0.25f, 1.0f, 0.0f, 0.7f})
    {
        ASSERT_EQ(controller->setParamNormalized(in.macro, v), Steinberg::kResultOk);
        EXPECT_FLOAT_EQ(static_cast<float>(controller->getParamNormalized(in.macro)), v);
        EXPECT_FLOAT_EQ(Value(static_cast<int32_t>(in.cutoff)), v);
        // -1 means that no gesture is open. One left open would leave the host believing the user
        // still holds the control.
        EXPECT_EQ(controller->GetOpenHostGesture(), -1);
    }
}

TEST_F(Propagation, EnvelopeShapesTheSource)
{
    // x points 0, 1/3, 2/3, 1; y points 0, 1, 0, 1 (a zig-zag).
    const float ys[kPoints] = {0.0f, 1.0f, 0.0f, 1.0f};
    // Only the y points are written; the x points keep the even spacing that the builder gave
    // them.
    for (int k = 0; k < static_cast<int>(kPoints); ++k)
        Set(in.Y(0, k), ys[k], 8);
    MapMacro(0, in.cutoff);
    Set(in.Amount(0), 1.0f, 8);
    const struct
    {
        float pointCount;
        float source;
        float total; // base 0
    } cases[] = {
        {0.0f, 0.5f, 0.5f},        // no active segment: the source passes through
        {0.25f, 1.0f / 6.0f, 0.5f}, // one segment active: rising 0 -> 1
        {0.25f, 0.8f, 0.8f},       // beyond the active segment: pass through
        {0.5f, 0.8f, 0.8f},
        {1.0f, 0.25f, 0.75f},      // second segment, falling 1 -> 0
        {1.0f, 5.0f / 6.0f, 0.5f}, // third segment, rising 0 -> 1
        {1.0f, 1.0f, 1.0f},        // the last segment's end point
    };
    for (const auto& c : cases)
    {
        // The point count is normalized over four steps, so 0.25 activates one segment, up to x =
        // 1/3, and 0.5 activates two, up to 2/3. A source of 0.8 lies beyond both and comes
        // through unchanged.
        Set(in.Points(0), c.pointCount, 8);
        mgr->SetBaseValue(static_cast<int32_t>(in.cutoff), 0.0f);
        // Passes the source straight to the manager, without the test writing the macro parameter.
        // With one segment active, 1/6 lies halfway between x = 0 and 1/3, so the envelope gives
        // 0.5, which base 0 and amount 1 pass on as the total.
        mgr->OnMacroValueChanged(static_cast<int32_t>(in.macro), c.source);
        EXPECT_NEAR(Value(static_cast<int32_t>(in.cutoff)), c.total, 1e-5f) << c.pointCount << " " << c.source;
    }
}

// A two-state target must not receive interpolated values, so the envelope acts as steps. The
// source 0.5 lies between x = 1/3 and 2/3, whose y values are 0.9 and 0.4. The left one, 0.9, is
// used, where interpolation would give 0.65.
TEST_F(Propagation, SwitchTargetHoldsTheLeftPoint)
{
    const float ys[kPoints] = {0.2f, 0.9f, 0.4f, 1.0f};
    for (int k = 0; k < static_cast<int>(kPoints); ++k)
        Set(in.Y(0, k), ys[k], 8);
    Set(in.Points(0), 1.0f, 8);
    MapMacro(0, in.toggle);
    Set(in.Amount(0), 1.0f, 8);
    mgr->SetBaseValue(static_cast<int32_t>(in.toggle), 0.0f);
    mgr->OnMacroValueChanged(static_cast<int32_t>(in.macro), 0.5f);
    EXPECT_FLOAT_EQ(Value(static_cast<int32_t>(in.toggle)), 0.9f);
    // a range edit on a switch forces its minimum to 0 and maximum to 1
    Set(in.Max(0), 0.3f, 8);
    mgr->OnMappingRangeChanged(2, in.Max(0));
    EXPECT_FLOAT_EQ(Value(in.Min(0)), 0.0f);
    EXPECT_FLOAT_EQ(Value(in.Amount(0)), 1.0f);
}

TEST_F(Propagation, MirrorOpensAndClosesOneGesture)
{
    // The hardware control drives the macro, which drives the cutoff; the
    // macro is a followed target, as a slot load makes it.
    mgr->ListenToParam(static_cast<int32_t>(in.macro));
    mgr->SetMappingTarget(static_cast<int32_t>(in.hwMap), 0, static_cast<int32_t>(in.macro),
                          mgr->mSlotMappings[0].mFamilies.at("__HW_Mapped__"), 0u);
    MapMacro(0, in.cutoff);
    Set(in.Amount(0), 1.0f, 8);
    mgr->SetBaseValue(static_cast<int32_t>(in.cutoff), 0.1f);
    // Drops whatever the preparation recorded, so that the comparison below sees only the gestures
    // of the mirror call.
    controller->gestures.clear();
    mgr->OnMirrorValueChanged(11, static_cast<int32_t>(in.hw), 0.6f);
    const std::string m = std::to_string(in.macro);
    // One begin and one end, both on the macro. The cutoff moves further down the chain and gets
    // no gesture of its own, so a chained move does not nest gestures.
    EXPECT_EQ(controller->gestures, (std::vector<std::string>{"begin 11 " + m, "end 11 " + m}));
    EXPECT_EQ(controller->GetOpenHostGesture(), -1);
    EXPECT_FLOAT_EQ(Value(static_cast<int32_t>(in.macro)), 0.6f);
    // The chain adds up as hardware 0.6, macro 0.6, then cutoff 0.1 + 0.6 = 0.7. The later move to
    // 0.2 gives 0.3 from the same base.
    EXPECT_FLOAT_EQ(Value(static_cast<int32_t>(in.cutoff)), 0.7f);
    // source 5 (MIDI) opens no gesture
    controller->gestures.clear();
    mgr->OnMirrorValueChanged(5, static_cast<int32_t>(in.hw), 0.2f);
    EXPECT_TRUE(controller->gestures.empty());
    EXPECT_FLOAT_EQ(Value(static_cast<int32_t>(in.cutoff)), 0.3f);
}

// Maps the hardware control to itself, the shortest possible cycle. Propagation has to end, report
// the cycle once and leave no gesture open on its way out.
TEST_F(Propagation, MirrorDrivingItselfStops)
{
    LogCapture log;
    mgr->SetMappingTarget(static_cast<int32_t>(in.hwMap), 0, static_cast<int32_t>(in.hw),
                          mgr->mSlotMappings[0].mFamilies.at("__HW_Mapped__"), 0u);
    mgr->OnMirrorValueChanged(11, static_cast<int32_t>(in.hw), 0.5f);
    EXPECT_EQ(log.Count("mappings form a cycle"), 1);
    EXPECT_EQ(controller->GetOpenHostGesture(), -1);
}

// A hardware control moving its target applies the instrument's linked-value
// rules of that target: the first linked parameter takes its value when its
// condition holds (or it has none), and only then the second one, on the same
// terms.
TEST_F(Propagation, AMovedTargetAppliesItsLinkedValueRules)
{
    mgr->SetMappingTarget(static_cast<int32_t>(in.hwMap), 0, static_cast<int32_t>(in.cutoff),
                          mgr->mSlotMappings[0].mFamilies.at("__HW_Mapped__"), 0u);
    // Builds a rule that sets Resonance to 0.75 and then Toggle to 1 when the named trigger moves.
    // A condition value of -1 stands for no condition.
    auto rule = [](const char* trigger, float ifValue, float ifValue2) {
        ParamLink link;
        link.mName = trigger;
        link.mLinkedParam = "Resonance";
        link.mLinkedValue = 0.75f;
        link.mLinkedIfValue = ifValue;
        link.mLinkedParam2 = "Toggle";
        link.mLinkedValue2 = 1.0f;
        link.mLinkedIfValue2 = ifValue2;
        return link;
    };
    // Both linked parameters start each case at 0, so conditions of 0.0 let the values through and
    // 0.3 or 0.5 do not. In the third case the second link has no condition but still does not
    // apply, because the first one failed. In the last case the trigger is Resonance, which is not
    // the parameter the control moved, so the rule is ignored.
    const struct
    {
        ParamLink link;
        float resonance;
        float toggle;
    } cases[] = {
        {rule("Cutoff", -1.0f, -1.0f), 0.75f, 1.0f},
        {rule("Cutoff", 0.0f, 0.0f), 0.75f, 1.0f},
        {rule("Cutoff", 0.3f, -1.0f), 0.0f, 0.0f},
        {rule("Cutoff", -1.0f, 0.5f), 0.75f, 0.0f},
        {rule("Resonance", -1.0f, -1.0f), 0.0f, 0.0f},
    };
    std::vector<ParamLink>& links = mgr->mInstrumentMappingData[static_cast<std::size_t>(in.id)].mLinks;
    for (const auto& c : cases)
    {
        // An earlier case leaves 0.75 and 1 behind. Without this reset the conditions would be
        // tested against those values, and a rule that did nothing could look applied.
        Set(static_cast<int32_t>(in.resonance), 0.0f, 8);
        Set(static_cast<int32_t>(in.toggle), 0.0f, 8);
        links = {c.link};
        mgr->OnMirrorValueChanged(2, static_cast<int32_t>(in.hw), 0.4f);
        EXPECT_FLOAT_EQ(Value(static_cast<int32_t>(in.cutoff)), 0.4f);
        EXPECT_FLOAT_EQ(Value(static_cast<int32_t>(in.resonance)), c.resonance)
            << c.link.mName << " " << c.link.mLinkedIfValue << " " << c.link.mLinkedIfValue2;
        EXPECT_FLOAT_EQ(Value(static_cast<int32_t>(in.toggle)), c.toggle)
            << c.link.mName << " " << c.link.mLinkedIfValue << " " << c.link.mLinkedIfValue2;
    }
    // links refers to the manager's own data for this instrument, so the rule is taken out again
    // once the cases are done.
    links.clear();
}

TEST_F(Propagation, HostGestureOnlyForHostAndUserSources)
{
    const std::string c = std::to_string(in.cutoff);
    const struct
    {
        int32_t source;
        bool gesture;
    } cases[] = {{0, true}, {11, true}, {13, true}, {2, false}, {8, false}, {10, false}};
    // A gesture shows up as two entries, a begin and an end, so a count of 1 would reveal one that
    // is not closed.
    for (const auto& k : cases)
    {
        controller->gestures.clear();
        mgr->PropagateBaseValue(k.source, static_cast<int32_t>(in.cutoff), 0.25f);
        EXPECT_EQ(controller->gestures.size(), k.gesture ? 2u : 0u) << k.source;
    }
}

// Writing the total of a mapped target moves its base so that base plus contribution gives the new
// total. The macro contributes 0.5, so a total of 0.3 needs a base of 0.3 - 0.5 = -0.2. The base
// is not clamped to 0..1, as that would lose the offset.
TEST_F(Propagation, TotalFromOutsideSetsTheBase)
{
    MapMacro(0, in.cutoff);
    Set(in.Amount(0), 1.0f, 8);
    Set(static_cast<int32_t>(in.macro), 0.5f, 8);
    mgr->SetTotalValue(2, static_cast<int32_t>(in.cutoff), 0.3f);
    // The 9.0 is the value for a parameter without a stored base. Getting -0.2 back shows that an
    // entry existed and was updated.
    EXPECT_FLOAT_EQ(mgr->GetOrAddBaseValue(static_cast<int32_t>(in.cutoff), 9.0f), -0.2f);
    EXPECT_FLOAT_EQ(Value(in.Base(0)), -0.2f);
    EXPECT_FLOAT_EQ(Value(in.Min(0)), -0.2f);
}

// Values that are not finite are replaced by defaults before they enter the sum, since a NaN would
// otherwise spread to the total and the companions. Both the amount and the point count are
// damaged, so each of them has to be caught.
TEST_F(Propagation, NonFiniteMappingValuesNeverReachTheTarget)
{
    LogCapture log;
    MapMacro(0, in.cutoff);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // A damaged state: amount and an envelope point are not finite.
    for (float bad : {nan, inf, -inf})
    {
        Set(in.Amount(0), bad, 8);
        Set(in.Points(0), bad, 8);
        mgr->SetBaseValue(static_cast<int32_t>(in.cutoff), 0.4f);
        Set(static_cast<int32_t>(in.macro), 0.9f, 0);
        // amount default 0.5: no contribution
        EXPECT_FLOAT_EQ(Value(static_cast<int32_t>(in.cutoff)), 0.4f) << bad;
        EXPECT_TRUE(std::isfinite(Value(in.Max(0))));
    }
    EXPECT_TRUE(log.Contains("holds a value that is not finite"));
    // a base value written from a damaged state falls back to its default (0)
    Set(in.Amount(0), 1.0f, 8);
    Set(in.Points(0), 0.0f, 8);
    Set(static_cast<int32_t>(in.macro), 0.5f, 8);
    // The macro stands at 0.5 with amount 1. Once the base falls back to 0 the total is 0 + 0.5,
    // and the base parameter itself is overwritten with 0, so the NaN does not stay stored.
    Set(in.Base(0), nan, 2);
    EXPECT_FLOAT_EQ(Value(static_cast<int32_t>(in.cutoff)), 0.5f);
    EXPECT_FLOAT_EQ(Value(in.Base(0)), 0.0f);
}

TEST_F(Propagation, MappingParameterChangesFollowTheTarget)
{
    // Writing the mapping parameter directly (a preset value) updates the
    // family's resolved target through the listener.
    const int32_t target = static_cast<int32_t>(in.resonance);
    // A mapping parameter holds its target as the raw bytes of an int32_t id, not as a float, so
    // it is written with SetData and exactly that size.
    ParamValue data;
    data.SetData(&target, sizeof target);
    controller->SetParamValue(2, in.map1, data);
    EXPECT_EQ(Macros().mTargetParamIds[1], target);
    int32_t found = -1;
    EXPECT_TRUE(mgr->FindMappingTarget(static_cast<int32_t>(in.macro), found, 1));
    EXPECT_EQ(found, target);
    // The argument is the macro's position, not a mapping's. A target on the second mapping alone
    // is enough for macro 0 to count as mapped, and position 1 has no macro in this instrument.
    EXPECT_TRUE(mgr->IsMacroMapped(0));
    EXPECT_FALSE(mgr->IsMacroMapped(1));
    // A reset empties the slot's live state and stops following its mapping
    // parameters; the stored target stays for the next load.
    mgr->ResetSlot(0, false);
    EXPECT_TRUE(mgr->mSlotMappings[0].mFamilies.empty());
    EXPECT_EQ(mgr->GetNotifier(in.map1), nullptr);
    // The fallback -2 differs from -1, the value of an unmapped entry, so a missing record could
    // not be mistaken for a stored one.
    EXPECT_EQ(mgr->GetAssignedTarget(static_cast<int32_t>(in.map1), -2), target);
}

TEST_F(Propagation, DefaultDestinationConditions)
{
    // The conditions read the controller's values and the item lists of the
    // descriptors of its slots.
    const InstrumentParamDescProxy proxy(3);
    // These two values decide the cases below: Toggle at 1 meets a discrete value of 1 but not 0,
    // and Resonance meets the value 0.5.
    Set(static_cast<int32_t>(in.toggle), 1.0f, 8);
    Set(static_cast<int32_t>(in.resonance), 0.5f, 8);
    auto dest = [](std::vector<DestCondition> conditions) {
        DefaultParam d;
        d.mName = "Own";
        d.mConditions = std::move(conditions);
        return d;
    };
    DestCondition always;
    always.mIf = "1";
    always.mParam = "Always";
    DestCondition missing;
    missing.mIf = "Nope";
    missing.mParam = "Missing";
    DestCondition discrete;
    discrete.mIf = "Toggle";
    discrete.mDiscreteValue = 1.0f;
    discrete.mParam = "Discrete";
    DestCondition failing = discrete;
    failing.mDiscreteValue = 0.0f;
    failing.mParam = "Failing";
    DestCondition orElse = failing;
    orElse.mElseParam = "Else";
    // Its first half holds, as Resonance is 0.5, but the second half names a parameter that does
    // not exist. The expected result is still its destination: an unknown second parameter is left
    // out of the test and does not fail it.
    DestCondition andMissing;
    andMissing.mIf = "Resonance";
    andMissing.mValue = 0.5f;
    andMissing.mAndIf = "Nope";
    andMissing.mAndValue = 1.0f;
    andMissing.mParam = "AndSkipped";
    DestCondition loaded;
    loaded.mIf = "Sample";
    loaded.mSampleActive = true;
    loaded.mParam = "Loaded";
    // Conditions are tried in order and the first that yields a destination wins. One that fails
    // without an alternative passes on to the next, whereas one whose first parameter is unknown
    // ends the search: {missing, always} gives the parameter's own name although the second
    // condition would hold.
    const struct
    {
        std::vector<DestCondition> conditions;
        const char* expected;
    } cases[] = {
        {{always, discrete}, "Always"}, {{missing, always}, "Own"},     {{discrete}, "Discrete"},
        {{failing}, "Own"},             {{failing, orElse}, "Else"},    {{andMissing}, "AndSkipped"},
    };
    LogCapture log;
    for (const auto& c : cases)
        EXPECT_EQ(mgr->ResolveDefaultParam(dest(c.conditions), in.id, 0, *controller, proxy).first, c.expected)
            << c.expected;
    EXPECT_TRUE(log.Contains("ParamMappingMgr: Can't find parameter 'Nope' in slot 0"));

    // A sample parameter counts as active when its record names a sample.
    using JuceKorvaneLib::ISamplesManager;
    // The record is stored as serialized text, so both samples give the parameter some content.
    // Only the path inside tells a loaded sample from an empty one, which is why the default
    // record yields the parameter's own name.
    ISamplesManager::AudioSample named;
    named.SetPath("Kits/Kick.wav");
    const struct
    {
        ISamplesManager::AudioSample record;
        const char* expected;
    } samples[] = {{named, "Loaded"}, {ISamplesManager::AudioSample{}, "Own"}};
    for (const auto& c : samples)
    {
        const std::string text = ISamplesManager::SerializeAudioSample(c.record);
        ParamValue value;
        value.SetData(text.data(), static_cast<uint32_t>(text.size()));
        controller->SetParamValue(8, in.sample, value);
        EXPECT_EQ(mgr->ResolveDefaultParam(dest({loaded}), in.id, 0, *controller, proxy).first, c.expected) << text;
    }
}

// ---- queries on hand-built state ---------------------------------------------------

TEST_F(Propagation, DrivingMappingsAreCappedAt36)
{
    LogCapture log;
    SlotMappings& s = mgr->mSlotMappings[1];
    MappingFamily& f = s.mFamilies["__Mapped__"];
    f.mTargetParamIds.assign(40, 7);
    f.mSourceParamIds.assign(40, 11);
    f.mAmountParamIds.assign(40, 12);
    DrivingMappingList list;
    mgr->GetDrivingMappings(7, list);
    EXPECT_EQ(list.mCount, 36u);
    EXPECT_EQ(log.Count("ParamMappingMgr - Trying to add a mapping in a full container"), 4);

    // a family per slot: slot 0's entry first; a page-per-slot family only
    // while its source's slot is selected
    f.mTargetParamIds.assign(1, 7);
    // Here only the second mapping points to the target, so the entry found must carry the amount
    // id of position 1. This shows that the position in the target list also selects the source
    // and the amount.
    MappingFamily& main = mgr->mSlotMappings[0].mFamilies["Macro1_Mapped"];
    main.mTargetParamIds.assign(2, -1);
    main.mTargetParamIds[1] = 7;
    // This family counts only while the selected slot equals its source's target slot, which is
    // set to 2 here. Selecting slot 0 leaves two entries; selecting slot 2 gives three.
    MappingFamily& paged = mgr->mSlotMappings[0].mFamilies["Paged"];
    paged.mKind = BySlot;
    paged.mTargetParamIds = {7};
    paged.mSourceParamIds = {static_cast<int32_t>(in.hw)};
    mgr->mSlotMappings[0].mMappableParams[static_cast<int32_t>(in.hw)].mTargetSlot = 2;
    for (uint32_t selected : {0u, 2u})
    {
        mgr->mSelectedSlot = selected;
        DrivingMappingList l;
        mgr->GetDrivingMappings(7, l);
        ASSERT_EQ(l.mCount, selected == 2 ? 3u : 2u);
        EXPECT_EQ(l.mEntries[0].mSourceId, static_cast<int32_t>(in.macro));
        EXPECT_EQ(l.mEntries[0].mAmountParamId, in.Amount(1));
        // Slot 1's family comes last, whether or not the paged one is included.
        EXPECT_EQ(l.mEntries[l.mCount - 1].mSourceId, 11);
    }
    mgr->mSelectedSlot = 0;
}

// The index counts only the positions that belong to the source. The macro sits at positions 3 and
// 7, so its occurrence number 1 is position 7, mapping parameter 107.
TEST_F(Propagation, FindMappingTakesTheNthPositionOfTheSource)
{
    MappingFamily& f = Macros();
    const MappingFamily saved = f;
    const int32_t m = static_cast<int32_t>(in.macro);
    f.mMappingParamIds = {100, 101, 102, 103, 104, 105, 106, 107};
    f.mSourceParamIds = {-1, -1, -1, m, -1, -1, -1, m};
    int32_t p = -1;
    DrivingMapping entry;
    ASSERT_TRUE(mgr->FindMapping(m, 1, p, entry));
    EXPECT_EQ(p, 107);
    EXPECT_EQ(entry.mAmountParamId, -1); // beyond the family's amounts
    EXPECT_FALSE(mgr->FindMapping(m, 2, p, entry)); // nb_mapping is 2
    // The lookup works in the current slot. Slot 3 is not one the manager can serve, so the call
    // reports no mapping.
    mgr->mCurrentSlot = 3;
    EXPECT_FALSE(mgr->FindMapping(m, 0, p, entry));
    mgr->mCurrentSlot = 0;
    f = saved;
}

// The kind of a family decides what its page number means: a single page is 0, a page per
// instrument is numbered by the instrument id in the current slot, and a page per slot by the slot
// itself. Any other kind throws.
TEST_F(Propagation, MappingPages)
{
    mgr->mSlotMappings[1].mInstrumentId = 7;
    mgr->mCurrentSlot = 1;
    EXPECT_EQ(mgr->GetCurrentMappingPage(Single), 0u);
    EXPECT_EQ(mgr->GetCurrentMappingPage(ByInstrument), 7u);
    EXPECT_EQ(mgr->GetCurrentMappingPage(BySlot), 1u);
    EXPECT_THROW(mgr->GetCurrentMappingPage(3), std::out_of_range);
    mgr->mCurrentSlot = 0;
}

// A source names its first mapping parameter and how many follow. From Macro1_Mapped4 with three
// mappings it covers 4, 5 and 6, so 3 and 7 fall outside. The family part has to be equal too, and
// a source aimed at slot 2 does not match a name in slot 0.
TEST(MappingNames, MatchesMappingParamName)
{
    Steinberg::IPtr<MappingTestController> controller{new MappingTestController, false};
    ParamMappingMgr mgr(controller.get(), nullptr, nullptr);
    MappableParamInfo info;
    info.mMappingParam = "Macro1_Mapped4";
    info.mNbMapping = 3;
    const struct
    {
        const char* name;
        uint64_t nb;
        int32_t targetSlot;
        bool match;
    } cases[] = {
        {"Macro1_Mapped4", 3, -1, true}, {"Macro1_Mapped6", 3, -1, true}, {"Macro1_Mapped7", 3, -1, false},
        {"Macro1_Mapped3", 3, -1, false}, {"Macro2_Mapped5", 3, -1, false}, {"Macro1_Mapped5", 1, -1, false},
        {"Macro1_Mapped4", 1, -1, true}, {"Macro1_Mapped5", 3, 2, false},
    };
    for (const auto& c : cases)
    {
        info.mNbMapping = c.nb;
        info.mTargetSlot = c.targetSlot;
        EXPECT_EQ(mgr.MatchesMappingParamName(info, c.name, 0), c.match) << c.name << " " << c.nb;
    }
    EXPECT_EQ(MappingFamilyName("Macro3_Mapped12"), "Macro3_Mapped");
    // Trailing digits are removed to get the family, but a name made only of digits is kept whole,
    // since nothing would be left of it.
    EXPECT_EQ(MappingFamilyName("1234"), "1234");
    EXPECT_EQ(MappingFamilyName("__HW_Mapped__19"), "__HW_Mapped__");
}

TEST(MappingPresets, StoredAssignments)
{
    // Packs an id the way presets store it, as the four raw bytes of an int32_t.
    auto target = [](int32_t t) { return std::string(reinterpret_cast<const char*>(&t), 4); };
    JuceKorvaneLib::PresetData empty;
    JuceKorvaneLib::PresetData macroValue;
    // A macro value other than 0 counts as an assignment even without a mapped target. The name
    // has no slot prefix, so it belongs to slot 0 and the query for slot 1 does not find it.
    macroValue.mParameters["__Macro3"] = 0.01f;
    JuceKorvaneLib::PresetData zeros;
    for (int i = 1; i <= 4; ++i)
        zeros.mParameters["__Macro" + std::to_string(i)] = 0.0f;
    zeros.mDataParameters["Macro2_Mapped7"] = target(-1);
    // Not zero, yet the preset must still count as having no assignments: only macros 1 to 4 are
    // looked at.
    zeros.mParameters["__Macro5"] = 1.0f;
    JuceKorvaneLib::PresetData part;
    // Macro mapping 32 and hardware mapping 19 are still within the numbers searched, while 20 in
    // the next preset is not. The prefix places both in slot 1, so the query for slot 0 stays
    // false.
    part.mDataParameters["_Slot1_Macro4_Mapped32"] = target(12);
    part.mDataParameters["_Slot1___HW_Mapped__19"] = target(5);
    JuceKorvaneLib::PresetData beyond;
    beyond.mDataParameters["_Slot1___HW_Mapped__20"] = target(5);
    beyond.mDataParameters["_Slot1___HW_Mapped__3"] = std::string("\x05\x00", 2); // too short: no target

    EXPECT_FALSE(ParamMappingMgr::PresetHasMacroAssignments(empty, 0));
    EXPECT_TRUE(ParamMappingMgr::PresetHasMacroAssignments(macroValue, 0));
    EXPECT_FALSE(ParamMappingMgr::PresetHasMacroAssignments(macroValue, 1));
    EXPECT_FALSE(ParamMappingMgr::PresetHasMacroAssignments(zeros, 0));
    EXPECT_TRUE(ParamMappingMgr::PresetHasMacroAssignments(part, 1));
    EXPECT_FALSE(ParamMappingMgr::PresetHasHardwareAssignments(part, 0));
    EXPECT_TRUE(ParamMappingMgr::PresetHasHardwareAssignments(part, 1));
    EXPECT_FALSE(ParamMappingMgr::PresetHasHardwareAssignments(beyond, 1));
}

// An empty formula returns the given value unchanged. One that cannot be parsed, or that uses an
// unknown name, returns -1, so callers have to treat -1 as a failure. The expected results are
// exact in binary, which allows EXPECT_EQ on floats.
TEST(MappingFormula, EvaluateFormula)
{
    LogCapture log;
    EXPECT_EQ(ParamMappingMgr::EvaluateFormula("", 0.7f, {}), 0.7f);
    EXPECT_EQ(ParamMappingMgr::EvaluateFormula("0.25", 0.7f, {}), 0.25f);
    EXPECT_EQ(ParamMappingMgr::EvaluateFormula("_CUR_ * 2", 0.7f, {{"_CUR_", 0.25}}), 0.5f);
    EXPECT_EQ(ParamMappingMgr::EvaluateFormula("1 +", 0.7f, {{"_CUR_", 0.25}}), -1.0f);
    EXPECT_EQ(ParamMappingMgr::EvaluateFormula("x", 0.7f, {}), -1.0f);
    EXPECT_TRUE(log.Contains("Invalid formula 1 +"));
}

// ---- scans on their own instruments ------------------------------------------------

class Scans : public ::testing::Test
{
protected:
    Steinberg::IPtr<MappingTestController> controller{new MappingTestController, false};
    // Declared after the controller because it takes its pointer, and so destroyed before it. It
    // is not started, so the tests fill its lists themselves.
    ParamMappingMgr mgr{controller.get(), nullptr, nullptr};
    LogCapture log;
};

// The macros found are checked against the number Macro Edited announces, then the name parameters
// against the macros. Having no name parameters at all is accepted. Three names for four macros is
// an error, but the three are still assigned and the last position gets -1.
TEST_F(Scans, MacroCounts)
{
    const struct
    {
        int macros;
        int names;
        uint64_t expected;
        bool result;
        std::vector<int32_t> nameIds; // -2: the next name parameter
        const char* error;
    } cases[] = {
        {0, 0, 0, true, {}, nullptr},
        {0, 0, 4, false, {}, "The parameter Macro Edited has 4 macros, but there are actually 0"},
        {4, 0, 4, true, {-1, -1, -1, -1}, nullptr},
        {4, 3, 4, false, {-2, -2, -2, -1}, "There is 4 macro parameters, but there is 3 parameters"},
    };
    for (const auto& c : cases)
    {
        // A new id per case, so the macros registered for an earlier case are not counted again.
        const int32_t id = Testing::NextInstrumentId();
        InstrumentBuilder b(id);
        for (int k = 0; k < c.macros; ++k)
            b.Vst(InstrumentBuilder::Source("M" + std::to_string(k), "Macro" + std::to_string(k + 1) + "_Mapped1", 8));
        std::vector<int32_t> nameIds;
        for (int k = 0; k < c.names; ++k)
        {
            ParamDescriptor d = InstrumentBuilder::MappingParam("Name" + std::to_string(k), "");
            d.mMappingFlags = IsMacroNameParam;
            nameIds.push_back(static_cast<int32_t>(b.Internal(d)));
        }
        log.lines.clear();
        SlotMappings s;
        EXPECT_EQ(mgr.InitMacroParams(s, 0, id, c.expected), c.result) << c.macros << "/" << c.names;
        std::vector<int32_t> expectedIds;
        std::size_t next = 0;
        // Name ids exist only once the case is registered, so the table marks them with -2 and
        // they are filled in here in order of registration.
        for (int32_t e : c.nameIds)
            expectedIds.push_back(e == -2 ? nameIds[next++] : e);
        EXPECT_EQ(s.mMacroNameParamIds, expectedIds);
        EXPECT_EQ(s.mMacroNames.size(), static_cast<std::size_t>(c.macros));
        if (c.error != nullptr)
            EXPECT_TRUE(log.Contains(c.error)) << log.All();
        else
            EXPECT_TRUE(log.lines.empty()) << log.All();
    }
}

TEST_F(Scans, MappableParametersAndSlotFamilies)
{
    const int32_t id = Testing::NextInstrumentId();
    InstrumentBuilder b(id);
    // Three mappings starting at Fam12, aimed at slot 2. The first number is not 0 or 1, so the
    // scan has to work from the declared one.
    const uint32_t ctrl = b.Vst(InstrumentBuilder::Source("Ctrl", "Fam12", 3, 2));
    b.Vst(InstrumentBuilder::Source("Digits", "1234", 1));
    // Its family is missing from the list of mapped parameters, so the scan logs that and leaves
    // the source out. Two of the three sources remain.
    b.Vst(InstrumentBuilder::Source("Lost", "Unknown7", 1));
    // three mapping parameters, two amounts, two envelopes of 4 points
    for (int k = 12; k < 15; ++k)
        b.Internal(InstrumentBuilder::MappingParam("Fam" + std::to_string(k), "Ctrl"));
    for (int j = 0; j < 2; ++j)
    {
        b.Internal(InstrumentBuilder::Companion(InstrumentBuilder::Float("A" + std::to_string(j)),
                                                IsMappingAmountParam, "Ctrl", j));
        b.Internal(InstrumentBuilder::Companion(b.Discrete("P" + std::to_string(j), 4), IsMappingAmountEnvParam,
                                                "Ctrl", j));
        for (int k = 0; k < 8; ++k)
            b.Internal(InstrumentBuilder::Companion(InstrumentBuilder::Float("E" + std::to_string(j * 8 + k)),
                                                    IsMappingAmountEnvParam, "Ctrl", j));
    }
    for (int k = 0; k < 8; ++k)
        b.Internal(InstrumentBuilder::MappingParam("__Mapped__" + std::to_string(k), "Digits"));

    MappedParamDesc fam;
    fam.mName = "Fam";
    fam.mDestSlot = -1;
    MappedParamDesc digits;
    // An all-digit name is its own family, so this entry is what the Digits source is matched to.
    digits.mName = "1234";
    digits.mMappingType = BySlot;
    mgr.mMappedParamNames = {fam, digits, [] {
                                 MappedParamDesc m;
                                 m.mName = "__Mapped__";
                                 return m;
                             }()};
    SlotMappings s;
    mgr.InitMappableParameters(s, 0, id, mgr.mMappedParamNames);
    ASSERT_EQ(s.mMappableParams.size(), 2u);
    EXPECT_EQ(s.mMappableParams.at(static_cast<int32_t>(ctrl)).mDescIndex, 0u);
    EXPECT_EQ(s.mMappableParams.at(static_cast<int32_t>(ctrl)).mTargetSlot, 2);
    EXPECT_TRUE(log.Contains("Couldn't find parameter Unknown in the list of mapped parameters"));
    // For slot 1 the same source is stored under its id shifted by kSlotIdStride, and its target
    // slot comes out as 1 where slot 0 gave 2.
    mgr.InitMappableParameters(s, 1, id, mgr.mMappedParamNames);
    EXPECT_EQ(s.mMappableParams.at(static_cast<int32_t>(ctrl + kSlotIdStride)).mTargetSlot, 1);

    // The family of the slot: padded to its three mapping parameters.
    controller->LoadTestInstrument(id);
    mgr.mNextSlotMappings[0].mMappableParams.clear();
    mgr.InitMappableParameters(mgr.mNextSlotMappings[0], 0, id, mgr.mMappedParamNames);
    // A source aimed at slot 2 matches no mapping name in slot 0, so the restriction is lifted
    // before InitializeSlot. The three Fam parameters could not find their source otherwise.
    mgr.mNextSlotMappings[0].mMappableParams.at(static_cast<int32_t>(ctrl)).mTargetSlot = -1;
    ASSERT_TRUE(mgr.InitializeSlot(0, id));
    const SlotMappings& r = mgr.mNextSlotMappings[0];
    const MappingFamily& f = r.mFamilies.at("Fam");
    EXPECT_EQ(f.mAmountParamIds.size(), 3u);
    EXPECT_EQ(f.mAmountParamIds[2], -1);
    EXPECT_EQ(f.mTargetParamIds, (std::vector<int32_t>{-1, -1, -1}));
    ASSERT_EQ(f.mEnvelopes.size(), 3u);
    EXPECT_TRUE(f.mEnvelopes[0].IsComplete());
    // Nine companions make a complete envelope: the point count, four x values and four y values.
    EXPECT_EQ(f.mEnvelopes[1].mCollectedParamCount, 9u);
    // The third mapping has no envelope, so padding adds an empty one whose ids are -1. All lists
    // of the family can then be indexed by the same position.
    EXPECT_EQ(f.mEnvelopes[2].mPointCountParamId, -1);
    EXPECT_EQ(f.mBaseValueParamIds.size(), 3u);
    EXPECT_EQ(f.mSourceParamIds, (std::vector<int32_t>(3, static_cast<int32_t>(ctrl))));
    // Only the three Fam parameters are indexed for following. The eight of __Mapped__ are in
    // their family but not in this index.
    EXPECT_EQ(r.mMappingParamIndex.size(), 3u);
    const MappingFamily& plain = r.mFamilies.at("__Mapped__");
    EXPECT_EQ(plain.mMappingParamIds.size(), 8u);
    EXPECT_EQ(plain.mKind, 3);
    mgr.Terminate();
}

TEST_F(Scans, SlotInitialisationEdges)
{
    // amounts and envelopes that do not pair up
    const int32_t id = Testing::NextInstrumentId();
    InstrumentBuilder b(id);
    b.Vst(InstrumentBuilder::Source("Ctrl", "Fam1", 2));
    b.Internal(InstrumentBuilder::MappingParam("Fam1", "Ctrl"));
    // Two amounts against a single envelope parameter: the scan cannot tell which amount the
    // envelope belongs to, so it throws and does not pad.
    for (int j = 0; j < 2; ++j)
        b.Internal(InstrumentBuilder::Companion(InstrumentBuilder::Float("A" + std::to_string(j)),
                                                IsMappingAmountParam, "Ctrl", j));
    b.Internal(InstrumentBuilder::Companion(b.Discrete("P", 1), IsMappingAmountEnvParam, "Ctrl", 0));
    MappedParamDesc fam;
    fam.mName = "Fam";
    mgr.mMappedParamNames = {fam};
    controller->LoadTestInstrument(id);
    mgr.InitMappableParameters(mgr.mNextSlotMappings[0], 0, id, mgr.mMappedParamNames);
    // Checks the start of the message as well as the type, since the unknown family below raises
    // the same exception type. If nothing is thrown the lambda returns false.
    EXPECT_TRUE([&] {
        try
        {
            mgr.InitializeSlot(0, id);
        }
        catch (const CException& e)
        {
            return std::string(e.what()).rfind("Inconsistency between macro amount and envelopes size", 0) == 0;
        }
        return false;
    }());
    // unknown family name
    const int32_t other = Testing::NextInstrumentId();
    InstrumentBuilder b2(other);
    // Its family Stray is not in mMappedParamNames, which holds only Fam. For a mapping parameter
    // this is an error, while a source with an unknown family is merely logged and left out.
    b2.Internal(InstrumentBuilder::MappingParam("Stray3", "Ctrl"));
    EXPECT_THROW(mgr.InitializeSlot(0, other), CException);
    // slot 2 without instrument, slot above 2
    EXPECT_TRUE(mgr.InitializeSlot(2, 0));
    EXPECT_EQ(mgr.mNextSlotMappings[2].mInstrumentId, 0);
    EXPECT_FALSE(mgr.InitializeSlot(3, id));
}

} // namespace
} // namespace Korvane::WrapperLib
