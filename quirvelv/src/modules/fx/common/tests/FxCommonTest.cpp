/*
 * Tests the shared parts of the effects: the silence check, the macro wrapper and slot interface,
 * the placeholder effect, the smoothers and the LFO. The wrapper tests put a recording DSP inside
 * real wrappers and look at what arrived in its public fields. The LFO tests write raw values and
 * changed flags, run ProcessParams and then tick, sometimes setting phase or increment directly to
 * skip the parameter path. Expected numbers are worked out by hand from the rates, 48000 per
 * second for samples and 3000 for blocks.
 */
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "fx/common/DummyFX.h"
#include "fx/common/EffectLfo.h"
#include "fx/common/FXSmoothers.h"
#include "fx/common/IQuirvFXModule.h"
#include "fx/common/MacroModule.h"
#include "fx/common/ZeroBlock.h"
#include "mapping/ShippedMappings.h"

namespace {

using namespace Korvane;

// The silent-input test of the effects: signed zeros are silence; any other
// value anywhere in the block, in the vector part or in the tail, is not.
TEST(ZeroBlock, EverySampleOfTheBlockCounts)
{
    // With SSE2, 16 samples use the vector loop alone, 18 leave a tail of two and 3 are tail only.
    for (const int n : {16, 18, 3}) {
        std::vector<float> x(static_cast<std::size_t>(n), 0.0f);
        EXPECT_TRUE(quirvel_fx::AllEqualZero(x.data(), n)) << n;
        // Zeros of both signs now alternate, so the block must pass by value and not by bit
        // pattern.
        for (int k = 0; k < n; k += 2)
            x[static_cast<std::size_t>(k)] = -0.0f;
        EXPECT_TRUE(quirvel_fx::AllEqualZero(x.data(), n)) << n;
        // The first two values are subnormal, so the test needs a processor mode that does not
        // treat subnormals as zero. NaN must count as sound because it compares unequal to zero.
        const float sounding[] = {1e-38f, std::numeric_limits<float>::denorm_min(), -0.5f,
                                  std::numeric_limits<float>::quiet_NaN()};
        for (const float v : sounding) {
            for (int k = 0; k < n; ++k) {
                // A fresh copy for each position leaves exactly one sample that is not zero, so a
                // position the check skips shows up by its index.
                std::vector<float> y = x;
                y[static_cast<std::size_t>(k)] = v;
                EXPECT_FALSE(quirvel_fx::AllEqualZero(y.data(), n)) << "n " << n << ", value " << v << " at " << k;
            }
        }
    }
}
using fw_dsp::MappedParam;
using quirvel_fx::EffectLfo;

// ---------------------------------------------------------------------------
// Macro wrapper and slot interface

// Records what reached it; scales by its parameter 0's fraction.
class RecordDSP : public fw_dsp::FXModule<16, 48000, 17> {
public:
    explicit RecordDSP(const MappedParam* rows) : FXModule(rows) {}
    void Init() override { ++inits; }
    void Reset() override { ++resets; }
    void ProcessParams() override { ++paramPasses; }
    void Process(float* const* in, float* const* out) override
    {
        // The factors are fixed and differ between the channels, so swapped channels would change
        // the expected results.
        for (int k = 0; k < 16; ++k) {
            out[0][k] = in[0][k] * 2.0f;
            out[1][k] = in[1][k] * 3.0f;
        }
        // The pointer is kept, not the samples, so a test can compare addresses; it is good only
        // while the caller's buffer lives.
        aux = in[2];
    }
    int inits = 0;
    int resets = 0;
    int paramPasses = 0;
    const float* aux = nullptr;
};

// Counts the calls of the fixed-settings hook, which QuirvFX makes from Activate after the DSP's
// Init.
class QuirvRecord : public quirvel_fx::QuirvFX<RecordDSP> {
public:
    using QuirvFX::QuirvFX;
    int fixedSettings = 0;

protected:
    void ApplyFixedSettings() override { ++fixedSettings; }
};

// One default row per parameter of RecordDSP; the highest macro target below is 16, the last
// index. The tests rely on these rows loading the value 0.
MappedParam RecordRows[17];

// Same map as the flanger: 0->0, 1->4, 2->2, 3->16, 4->13.
using FlangerLike = quirvel_fx::MacroQuirvFXModule<16, QuirvRecord, fw_dsp::MacroParam<0, 0>, fw_dsp::MacroParam<1, 4>,
                                                   fw_dsp::MacroParam<2, 2>, fw_dsp::MacroParam<3, 16>,
                                                   fw_dsp::MacroParam<4, 13>>;
using ThreeMacros = quirvel_fx::MacroQuirvFXModule<16, QuirvRecord, fw_dsp::MacroParam<0, 4>,
                                                   fw_dsp::MacroParam<1, 1>, fw_dsp::MacroParam<2, 7>>;

struct MacroWrapperCase {
    int macro;
    std::uint16_t value;
    int target;
};

TEST(MacroWrapper, ChangedMacrosReachTheirTargetsUnscaled)
{
    // One case per macro of FlangerLike. 0xFFFF lies above the usual full scale of 65532 and must
    // arrive unclamped, since the copy works on raw values.
    const MacroWrapperCase cases[] = {{0, 1234, 0}, {1, 40000, 4}, {2, 0xFFFF, 2}, {3, 65532, 16}, {4, 28086, 13}};
    for (const auto& c : cases) {
        FlangerLike fx(RecordRows);
        fx.Init();
        fx.ProcessParams();  // defaults copied, flags cleared
        // Value and flag are separate calls, and both are needed: the copy looks only at macros
        // whose flag is set. The pass above cleared the flags that Init had raised, so only this
        // macro is copied now.
        fx.SetParam(c.macro, c.value);
        fx.SetParamChanged(c.macro, true);
        fx.ProcessParams();
        EXPECT_EQ(fx.inner.values[c.target], c.value) << c.macro;
        // Cleared by the inner effect's parameter pass.
        EXPECT_EQ(fx.inner.changed[c.target], 0) << c.macro;
        // The wrapper clears its own flags right after copying, so the same value is not copied
        // again in the next pass.
        EXPECT_EQ(fx.changed[c.macro], 0);
        // Parameter 1 of the inner effect is not a target of macro 1.
        if (c.macro == 1) {
            EXPECT_EQ(fx.inner.values[1], 0);
        }
    }
}

TEST(MacroWrapper, UnchangedMacrosAreNotCopied)
{
    FlangerLike fx(RecordRows);
    fx.Init();
    fx.ProcessParams();
    fx.SetParam(1, 500);  // no changed flag
    fx.ProcessParams();
    // Still the default copied by the first pass: 500 sits in the wrapper's macro 1 and waits for
    // a flag.
    EXPECT_EQ(fx.inner.values[4], 0);
}

// A slot drives its effect only through the interface, a second base of the
// effect: every call must reach the effect with its own arguments. (GCC's
// constant-propagation cloning at -O3 mixed the arguments of such calls up:
// the first write below was lost.)
TEST(SlotInterface, WritesThroughTheInterfaceKeepTheirArguments)
{
    QuirvRecord fx(RecordRows);
    // The reference points at the second base inside the object, so each call must find its way
    // back to the whole effect.
    quirvel_fx::IQuirvFXModule& m = fx;
    m.Init();
    m.SetParam(0, 65535);
    m.SetParam(1, 65535);
    // Init raised every flag, so clearing number 1 while setting number 0 shows whether an index
    // or a flag went to the wrong call.
    m.SetParamChanged(1, false);
    m.SetParamChanged(0, true);
    EXPECT_EQ(fx.values[0], 65535);
    EXPECT_EQ(fx.values[1], 65535);
    EXPECT_EQ(fx.changed[0], 1);
    EXPECT_EQ(fx.changed[1], 0);
    // The second round uses the opposite values, so results left over from the first round cannot
    // satisfy the checks.
    m.SetParam(0, 0);
    m.SetParamChanged(1, true);
    EXPECT_EQ(fx.values[0], 0);
    EXPECT_EQ(fx.values[1], 65535);
    EXPECT_EQ(fx.changed[1], 1);
}

TEST(MacroWrapper, InterfaceOperationsReachTheInnerEffect)
{
    FlangerLike fx(RecordRows);
    fx.Init();
    EXPECT_EQ(fx.inner.inits, 1);
    // A value other than the default is needed here, or the check after Activate would pass
    // without any reload.
    fx.SetParam(4, 999);
    fx.Activate();
    EXPECT_EQ(fx.values[4], 0) << "activation restores the macro defaults";
    EXPECT_EQ(fx.inner.inits, 2);
    // Init does not call the hook, so the count of one belongs to Activate alone.
    EXPECT_EQ(fx.inner.fixedSettings, 1);
    fx.Reset();
    EXPECT_EQ(fx.inner.resets, 1);
    EXPECT_TRUE(fx.HasFourthMacro());
    ThreeMacros peak(RecordRows);
    // The inner effect answers true, but a wrapper with three macros has no fourth one to pass on.
    EXPECT_FALSE(peak.HasFourthMacro());
    EXPECT_FALSE(fx.IsInUse());
    // This is the wrapper's own field. The inner effect has a separate one, which the wrapper's
    // IsInUse does not read.
    fx.inUse = 1;
    EXPECT_TRUE(fx.IsInUse());
    // Out-of-range indexes are ignored.
    fx.SetParam(9, 1);
    fx.SetParamChanged(-1, true);
}

TEST(MacroWrapper, ProcessAppliesInputAndOutputGainsAndPassesTheAuxiliary)
{
    FlangerLike fx(RecordRows);
    fx.Init();
    // Both gains belong to the inner effect; the wrapper only forwards Process and applies no gain
    // itself.
    fx.inner.inputGain = 0.5f;
    fx.inner.outputGain = 10.0f;
    float inL[16], inR[16], bus[16] = {}, aux[16] = {}, outL[16], outR[16], ret[16] = {};
    for (int k = 0; k < 16; ++k) {
        inL[k] = 1.0f;
        inR[k] = -1.0f;
    }
    // The order follows FXInputChannel, with the auxiliary input at index 4. QuirvFX hands it to
    // the DSP as the third pointer, which is where RecordDSP picks it up.
    float* const in[5] = {inL, inR, bus, bus, aux};
    float* const out[4] = {outL, outR, ret, ret};
    fx.Process(in, out);
    EXPECT_FLOAT_EQ(inL[0], 0.5f) << "input scaled in place";
    // Left gives 1 * 0.5 * 2 * 10 = 10 and right -1 * 0.5 * 3 * 10 = -15.
    EXPECT_FLOAT_EQ(outL[3], 0.5f * 2.0f * 10.0f);
    EXPECT_FLOAT_EQ(outR[3], -0.5f * 3.0f * 10.0f);
    EXPECT_EQ(fx.inner.aux, aux);
}

TEST(Placeholder, NeverInUseAndWritesNothing)
{
    quirvel_fx::QuirvDummyFX<16, 48000> dummy;
    // Set on purpose: the placeholder must report itself as not in use even when the field says
    // otherwise.
    dummy.inUse = 1;
    EXPECT_FALSE(dummy.IsInUse());
    EXPECT_FALSE(dummy.HasFourthMacro());
    float in[16] = {1.0f}, out[16] = {7.0f};
    float* const ins[5] = {in, in, in, in, in};
    float* const outs[4] = {out, out, out, out};
    dummy.Process(ins, outs);
    EXPECT_EQ(out[0], 7.0f);

    // Init loads the rows' defaults and raises every changed flag, which
    // the next parameter pass clears.
    for (int i = 0; i < 3; ++i)
        dummy.SetParam(i, 40000);
    // The values of 40000 written just before make the reload visible, because Init has to bring
    // them back to 0.
    dummy.Init();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(dummy.values[i], 0) << i;
        EXPECT_TRUE(dummy.Changed(i)) << i;
    }
    dummy.ProcessParams();
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(dummy.Changed(i)) << i;
}

// ---------------------------------------------------------------------------
// Smoothers

TEST(EffectSmoothers, LowPassCoefficientsAndSnap)
{
    // The coefficient is 1 - e^(-5 / (time * 48000)): 0.015 s is 720 samples, and 1 - e^(-5/720) =
    // 0.0069204.
    const struct {
        float time;
        float coefficient;
    } cases[] = {{0.015f, 0.0069204f}, {0.010f, 0.0103626f}};
    for (const auto& c : cases) {
        quirvel_fx::SmootherLPF<float, 48000, 1> s(c.time, 0.0f);
        EXPECT_NEAR(s.coefficient, c.coefficient, 1e-6f);
        s.SetTarget(1.0f);
        int n = 0;
        float previous = 0.0f;
        // The limit ends the loop if the glide never snaps onto its target; the exact comparison
        // below then fails instead of the test hanging.
        while (!s.Settled() && n < 100000) {
            const float v = s.Next();
            // Each step must rise or stay level and must not overshoot the target.
            ASSERT_GE(v, previous);
            ASSERT_LE(v, 1.0f);
            previous = v;
            ++n;
        }
        EXPECT_EQ(s.current, 1.0f);
        // ~99.3% within the time constant.
        quirvel_fx::SmootherLPF<float, 48000, 1> t(c.time, 0.0f);
        t.SetTarget(1.0f);
        float v = 0.0f;
        for (int k = 0; k < static_cast<int>(c.time * 48000.0f); ++k)
            v = t.Next();
        // After the full time, 1 - e^-5 = 0.99326 of the step is covered.
        EXPECT_NEAR(v, 0.993f, 0.002f);
    }
}

TEST(EffectSmoothers, SlewLimiterStepsAndLands)
{
    quirvel_fx::SmootherSRL<float, 3000, 1> s(0.125f, 1.0f, 0.0f);
    // Crossing a range of 1 in 0.125 s takes 375 ticks at 3000 per second, hence a step of 1/375.
    EXPECT_NEAR(s.step, 0.0026666667f, 1e-9f);
    s.SetTarget(0.01f);
    EXPECT_NEAR(s.Next(), 0.0026666667f, 1e-9f);
    s.Next();
    s.Next();
    // Three steps reach 0.008 and a fourth full one would give 0.01067, so the limiter has to stop
    // exactly on the target.
    EXPECT_EQ(s.Next(), 0.01f);
    EXPECT_TRUE(s.Settled());
}

TEST(EffectSmoothers, BlockRampReachesTargetOnSixteenthStep)
{
    quirvel_fx::InterpSmoother16 s;
    s.ResetTo(0.0f);
    s.SetTarget(1.6f);
    for (int k = 1; k < 16; ++k)
        EXPECT_NEAR(s.Next(), 0.1f * k, 1e-5f);
    // The steps before may carry rounding errors, but the last must be the target itself, so this
    // comparison is exact.
    EXPECT_EQ(s.Next(), 1.6f);
}

// ---------------------------------------------------------------------------
// Effect LFO

fw_dsp::ParamRange kRateRange = fw_dsp::MakeParamRange(0.1f, 10.0f);
// The LFO computes 30 to 240 BPM from the raw value with its own formula, so changing this range
// would not change its tempo.
fw_dsp::ParamRange kTempoRange = fw_dsp::MakeParamRange(30.0f, 240.0f);
MappedParam LfoRows[10] = {
    MappedParam(&fw_dsp::shipped::kExpMapping_6, &kRateRange, 0),
    MappedParam(),
    MappedParam(),
    MappedParam(),
    MappedParam(&fw_dsp::shipped::kLinear, &kTempoRange, 0),
    MappedParam(),
    MappedParam(),
    MappedParam(),
    MappedParam(),
    MappedParam(),
};

// Waveform choice w of 0..8 as a raw value: (v*9 + 4) >> 16 = w.
std::uint16_t WaveValue(int w)
{
    // For w = 4 this gives 29128, and (29128 * 9 + 4) >> 16 is 4 again. The largest, 58255 for w =
    // 8, still fits in 16 bits.
    return static_cast<std::uint16_t>((w * 65536 + 4) / 9 + 1);
}

struct LfoSetup {
    explicit LfoSetup(int waveform) : lfo(LfoRows)
    {
        lfo.LoadDefaultsAllChanged();
        // Written after the defaults, which would otherwise replace it, and before ProcessParams,
        // which picks the waveform up.
        lfo.values[EffectLfo::kWave] = WaveValue(waveform);
        lfo.ProcessParams();
        lfo.Init();
    }
    EffectLfo lfo;
};

TEST(EffectLfo, WaveformValuesAtPhases)
{
    // The two cases around 0.5 pin down where the square flips. Waveforms 5 and 6 are unipolar, so
    // number 6 starts at 0 and not at -1.
    const struct {
        int waveform;
        float phase;
        float expected;
    } cases[] = {
        {0, 0.25f, 1.0f},  {1, 0.25f, 1.0f},  {1, 0.75f, -1.0f}, {1, 0.5f, 0.0f},      {2, 0.0f, 1.0f},
        {2, 0.75f, -0.5f}, {3, 0.75f, 0.5f},  {4, 0.25f, 1.0f},  {4, 0.4999999f, 1.0f}, {4, 0.5000002f, -1.0f},
        {5, 0.0f, 1.0f},   {6, 0.0f, 0.0f},   {6, 1.0f - 1e-6f, 1.0f},
    };
    for (const auto& c : cases) {
        LfoSetup s(c.waveform);
        // Tick reads the waveform before it advances, so the first output belongs to exactly this
        // phase.
        s.lfo.phase = c.phase;
        float l = 0.0f, r = 0.0f;
        s.lfo.Tick(l, r);
        EXPECT_NEAR(l, c.expected, 1e-3f) << c.waveform << " @ " << c.phase;
    }
}

TEST(EffectLfo, CurvedRampsAreUnipolar)
{
    for (int w : {5, 6}) {
        LfoSetup s(w);
        EXPECT_TRUE(s.lfo.unipolar);
        // Set directly, without a rate parameter; 500 ticks of 0.013 run through 6.5 cycles.
        s.lfo.increment = 0.013f;
        for (int t = 0; t < 500; ++t) {
            float l = 0.0f, r = 0.0f;
            s.lfo.Tick(l, r);
            ASSERT_GE(l, 0.0f);
            ASSERT_LE(l, 1.0f);
        }
    }
}

TEST(EffectLfo, RightOffsetLeadsByAQuarterCycle)
{
    LfoSetup s(0);
    s.lfo.values[EffectLfo::kRightOffset] = 16383;  // 0.25 on a unit row
    s.lfo.changed[EffectLfo::kRightOffset] = 1;
    s.lfo.ProcessParams();
    float l = 0.0f, r = 0.0f;
    s.lfo.Tick(l, r);  // the offset is applied at the end of this tick
    // The first tick also advanced the phase, so it is put back: left then reads sin(0) and right
    // the sine a quarter cycle on, which is 1.
    s.lfo.phase = 0.0f;
    s.lfo.Tick(l, r);
    EXPECT_NEAR(l, 0.0f, 1e-4f);
    EXPECT_NEAR(r, 1.0f, 1e-3f);
}

TEST(EffectLfo, SyncedRateFollowsTempoAndDivision)
{
    const struct {
        std::uint16_t tempo;  // raw
        int division;         // straight division index
        float hz;
    } cases[] = {
        {28086, 10, 0.5f},  // 120 BPM, 1 bar
        {28086, 13, 1.0f},  // 120 BPM, 1/2 bar
        {65532, 10, 1.0f},  // 240 BPM, 1 bar
    };
    for (const auto& c : cases) {
        LfoSetup s(0);
        s.lfo.values[EffectLfo::kSyncOn] = 65532;
        s.lfo.values[EffectLfo::kTempo] = c.tempo;
        // Built like WaveValue, with 27 choices: index 10 gives 24274, and (24274 * 27 + 13) >> 16
        // is 10.
        s.lfo.values[EffectLfo::kSyncDivision] = static_cast<std::uint16_t>((c.division * 65536 + 13) / 27 + 1);
        s.lfo.changed[EffectLfo::kSyncOn] = s.lfo.changed[EffectLfo::kTempo] = s.lfo.changed[EffectLfo::kSyncDivision] = 1;
        s.lfo.ProcessParams();
        EXPECT_TRUE(s.lfo.synced);
        // The increment is in cycles per tick, so 3000 times it is the rate in hertz. Raw 28086 is
        // a little over 120 BPM, which the relative tolerance allows for.
        EXPECT_NEAR(s.lfo.increment * 3000.0f, c.hz, c.hz * 2e-3f) << c.division;
    }
}

TEST(EffectLfo, FreeRateAdvancesThePhase)
{
    LfoSetup s(0);
    s.lfo.values[EffectLfo::kFreeRate] = 65532;  // 10 Hz
    s.lfo.changed[EffectLfo::kFreeRate] = 1;
    s.lfo.ProcessParams();
    EXPECT_NEAR(s.lfo.increment, 10.0f / 3000.0f, 1e-5f);
    float l = 0.0f, r = 0.0f;
    for (int t = 0; t < 150; ++t)  // half a cycle
        s.lfo.Tick(l, r);
    // 150 ticks of 10/3000 cycle each add up to 0.5.
    EXPECT_NEAR(s.lfo.phase, 0.5f, 1e-3f);
}

TEST(EffectLfo, TransportRealignsASyncedLfoAtTheNextBoundary)
{
    LfoSetup s(0);
    s.lfo.values[EffectLfo::kSyncOn] = 65532;
    // This switch lets Tick and OnTransport raise a boundary; with it off, the request would stay
    // pending and the phase would not be realigned.
    s.lfo.values[EffectLfo::kFreeRun] = 65532;
    s.lfo.values[EffectLfo::kTempo] = 28086;
    s.lfo.values[EffectLfo::kSyncDivision] = static_cast<std::uint16_t>((10 * 65536 + 13) / 27 + 1);  // 1 bar
    for (int i : {EffectLfo::kSyncOn, EffectLfo::kFreeRun, EffectLfo::kTempo, EffectLfo::kSyncDivision})
        s.lfo.changed[i] = 1;
    s.lfo.ProcessParams();
    float l = 0.0f, r = 0.0f;
    // Moves the phase to about 0.013, away from the expected 0.5, without reaching a cycle
    // boundary that would use up the request.
    for (int t = 0; t < 77; ++t)
        s.lfo.Tick(l, r);
    s.lfo.OnTransport(6.0f);  // 6 beats = 1.5 bars: cycle count 1.5
    s.lfo.Tick(l, r);
    // The phase is realigned after the tick's own advance, so it reads 0.5 with no extra increment
    // on top.
    EXPECT_NEAR(s.lfo.phase, 0.5f, 1e-3f);
    EXPECT_FALSE(s.lfo.resyncRequest);
}

TEST(EffectLfo, SampleAndHoldChangesOncePerCycle)
{
    LfoSetup s(7);
    s.lfo.increment = 0.1f;
    float l = 0.0f, r = 0.0f;
    int changes = 0;
    float last = 0.0f;
    for (int t = 0; t < 100; ++t) {  // ten cycles
        s.lfo.Tick(l, r);
        if (l != last)
            ++changes;
        last = l;
        ASSERT_GE(l, -1.0f);
        ASSERT_LE(l, 1.0f);
    }
    // Ten cycles should give ten new values. Adding 0.1 repeatedly is inexact in float and can
    // move a crossing to the next tick, so one more or less is accepted.
    EXPECT_GE(changes, 9);
    EXPECT_LE(changes, 11);
}

}  // namespace

// The effects' smoothers treat a time of zero, below zero or NaN as an
// immediate jump, whether it comes through SetTime or is written directly.
TEST(FxSmootherTimes, ZeroNegativeAndNaNTimesJump)
{
    using Korvane::quirvel_fx::SmootherLPF;
    using Korvane::quirvel_fx::SmootherSRL;
    const float times[] = {0.0f, -0.05f, -1.0e9f, std::nanf("")};
    for (float time : times) {
        SmootherLPF<float, 48000, 1> lpf(0.01f, 0.0f);
        lpf.SetTime(time);
        lpf.SetTarget(1.0f);
        EXPECT_EQ(lpf.Next(), 1.0f) << time;
        // The second way in: the field is written directly, and UpdateCoefficients must treat the
        // time just as SetTime does.
        lpf.time = time;
        lpf.UpdateCoefficients();
        // The opposite sign makes a value left from the first jump fail the check.
        lpf.SetTarget(-1.0f);
        EXPECT_EQ(lpf.Next(), -1.0f) << time;

        SmootherSRL<float, 48000, 1> srl(0.125f, 1.0f, 0.0f);
        srl.SetTime(time);
        srl.SetTarget(1.0f);
        EXPECT_EQ(srl.Next(), 1.0f) << time;
        srl.time = time;
        srl.UpdateCoefficients();
        // From 1 to -1 is twice the range of 1, so a step of one whole range would fall short; the
        // limiter has to jump.
        srl.SetTarget(-1.0f);
        EXPECT_EQ(srl.Next(), -1.0f) << time;
    }
}
