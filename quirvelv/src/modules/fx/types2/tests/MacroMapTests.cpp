/*
 * Checks how the effect wrappers pass their outer macro knobs on to the inner effect. A knob goes
 * in through SetParam and SetParamChanged, the wrapper's ProcessParams carries it over, and the
 * result is read from the `values` array of `inner`. The other tests cover which types
 * BuildFxTypes2 can build and what Activate does to the tempo.
 */
#include <gtest/gtest.h>

#include "TestHelpers.h"
#include "fx_types2/FxTypes2.h"

using namespace fxtest;
namespace qfx = Korvane::quirvel_fx;

namespace {
// The inner effect's parameter values behind a built wrapper.
const std::uint16_t* InnerValues(int type, qfx::IQuirvFXModule* m)
{
    // The static_cast is not checked at run time, so `type` must be the one the module was built
    // with. An unlisted type gives nullptr, which the caller indexes without a test, so its table
    // may only hold these six types.
    switch (type) {
    case qfx::kFxReverb: return static_cast<qfx::ReverbFX*>(m)->inner.values;
    case qfx::kFxDelay: return static_cast<qfx::DelayFX*>(m)->inner.values;
    case qfx::kFxDistortion: return static_cast<qfx::MultiDistFX*>(m)->inner.values;
    case qfx::kFx3BandEQ: return static_cast<qfx::Bus3BandEQFX*>(m)->inner.values;
    case qfx::kFxPeakEQ: return static_cast<qfx::DravelEQFX*>(m)->inner.values;
    case qfx::kFxMultibandComp: return static_cast<qfx::MultiBandCompFX*>(m)->inner.values;
    default: return nullptr;
    }
}
}  // namespace

TEST(MacroMaps, EachKnobReachesItsInternalParameter)
{
    // `target` is an index into the inner effect's `values` and often differs from the knob
    // number: knob 0 of the delay lands in entry 12.
    struct Case {
        int type;
        int macro;
        int target;
    };
    const Case cases[] = {
        {qfx::kFxReverb, 0, 0},        {qfx::kFxReverb, 1, 1},         {qfx::kFxReverb, 2, 2},
        {qfx::kFxReverb, 3, 8},        {qfx::kFxDelay, 0, 12},         {qfx::kFxDelay, 1, 4},
        {qfx::kFxDelay, 2, 5},         {qfx::kFxDelay, 3, 13},         {qfx::kFxDelay, 4, 2},
        {qfx::kFxDistortion, 0, 0},    {qfx::kFxDistortion, 1, 1},     {qfx::kFxDistortion, 2, 2},
        {qfx::kFxDistortion, 3, 8},    {qfx::kFx3BandEQ, 0, 0},        {qfx::kFx3BandEQ, 1, 1},
        {qfx::kFx3BandEQ, 2, 2},       {qfx::kFx3BandEQ, 3, 9},        {qfx::kFxPeakEQ, 0, 4},
        {qfx::kFxPeakEQ, 1, 1},        {qfx::kFxPeakEQ, 2, 7},         {qfx::kFxMultibandComp, 0, 13},
        {qfx::kFxMultibandComp, 1, 14}, {qfx::kFxMultibandComp, 2, 8}, {qfx::kFxMultibandComp, 3, 15},
    };
    for (const Case& c : cases) {
        Arenas a;
        qfx::FXBuildResult built = qfx::BuildFxTypes2({c.type, 0, a.arenas});
        // This has to be an ASSERT, because the lines below dereference the module.
        ASSERT_NE(built.module, nullptr) << c.type;
        built.module->Init();
        // The defaults are processed before the knob is touched, so the value found at the target
        // afterwards can be put down to the knob.
        built.module->ProcessParams();
        const std::uint16_t v = 0xFFFF;  // send mode passes full scale unchanged
        built.module->SetParam(c.macro, v);
        built.module->SetParamChanged(c.macro, true);
        built.module->ProcessParams();
        EXPECT_EQ(InnerValues(c.type, built.module.get())[c.target], v) << c.type << " macro " << c.macro;
    }
}

TEST(MacroMaps, FourthKnobAndBuiltTypes)
{
    struct Case {
        int type;
        bool built;
        bool fourth;
    };
    const Case cases[] = {
        {qfx::kFxReverb, true, true},      {qfx::kFxDelay, true, true},         {qfx::kFxDistortion, true, true},
        {qfx::kFx3BandEQ, true, true},     {qfx::kFxPeakEQ, true, false},       {qfx::kFxMultibandComp, true, true},
        {qfx::kFxChorus, false, false},    {qfx::kFxBitCrusher, false, false},  {qfx::kFxVocoderSelf, false, false},
    };
    // One set of arenas serves every case, and each module is destroyed at the end of its loop
    // pass, before the next one is built.
    Arenas a;
    for (const Case& c : cases) {
        qfx::FXBuildResult built = qfx::BuildFxTypes2({c.type, 1, a.arenas});
        EXPECT_EQ(built.module != nullptr, c.built) << c.type;
        // Types that are not built come back as a null module, and the remaining checks would
        // dereference it.
        if (built.module) {
            EXPECT_EQ(built.module->HasFourthMacro(), c.fourth) << c.type;
            EXPECT_FALSE(built.module->IsInUse());
        }
    }
}

TEST(MacroMaps, ActivateRestoresMacroDefaultsAndTempo)
{
    Arenas a;
    qfx::DelayFX fx(a.single);
    fx.Init();
    // Raw 28086 corresponds to a tempo of 120 and raw 0 to 30, as the two tempo checks show.
    fx.SetParam(qfx::kTempoMacro, 28086);
    fx.SetParamChanged(qfx::kTempoMacro, true);
    fx.ProcessParams();
    EXPECT_NEAR(fx.inner.tempo, 120.0f, 0.01f);
    // Activate must both write the default 0 and raise the flag; without the flag the next
    // ProcessParams could miss the change and the inner tempo could stay at 120.
    fx.Activate();
    EXPECT_EQ(fx.values[qfx::kTempoMacro], 0);
    EXPECT_EQ(fx.changed[qfx::kTempoMacro], 1);
    fx.ProcessParams();
    EXPECT_NEAR(fx.inner.tempo, 30.0f, 0.01f);
}
