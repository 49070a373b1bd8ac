/*
 * Splits stereo audio into up to three bands, compresses each one upward and downward, and sums
 * them with a smoothed output gain. MultiBandComp owns three CompressorUpDown instances, feeds
 * them shared parameters and one per-sample amount buffer, and can let a level follower scale that
 * amount. Per block, ProcessParams must come before Process, since it sets the coefficients, ramp
 * and smoother targets that Process uses up. The follower works the other way: Process measures it
 * and the following ProcessParams applies it. The preset wrapper writes raw values into the outer
 * and inner parameter sets, then runs the same core.
 */
#include "fx_types2/MultiBandComp.h"

#include "fx_types2/FlushDenormals.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "mapping/FastExp.h"
#include "fx_types2/MultiDist.h"  // FastDb, DbToGain
#include "fx_types2/Types2Rows.h"

namespace Korvane::fw_dsp {

namespace {
constexpr float kMaxGainDb = 240.0f;
// One-pole coefficient 1 - exp(-T/t) with T fixed at 1/9600 s; 0.001 s gives about 0.099. The
// floor on t prevents division by zero and also replaces NaN.
inline float FollowerCoefficient(float seconds) noexcept
{
    const float t = seconds > 1e-6f ? seconds : 1e-6f;
    return 1.0f - FastExp(-(1.0f / 9600.0f) / t);
}
}  // namespace

// ---------------------------------------------------------------- compressor

using CU = CompressorUpDown<16, 48000, 15>;

// Clamping t to 0.1..5000 keeps the coefficient between about 0.00004 and 0.85, so a follower
// neither freezes nor overshoots. NaN fails the first test and becomes 0.1.
float CU::TimeCoefficient(float t) noexcept
{
    if (!(t >= 0.1f))
        t = 0.1f;
    if (t > 5000.0f)
        t = 5000.0f;
    return 1.0f - FastExp(-0.19270496f / t);
}

// Maps changed parameters and leaves the flags set; the owner clears them afterwards. The order of
// the tests matters, because a time change passes down through flags: time scale marks both
// factors, and each factor marks its detector time. One time scale change therefore refreshes four
// coefficients.
void CU::ProcessParams()
{
    const bool gainInChanged = Changed(kDetectorGain) || Changed(kBandGain) || Changed(kAmount);
    const bool gainOutChanged = Changed(kOutputGain) || Changed(kAmount);
    if (Changed(kDetectorGain))
        p0 = Mapped(kDetectorGain);
    if (Changed(kBandGain))
        p1 = Mapped(kBandGain);
    if (Changed(kOutputGain))
        p2 = Mapped(kOutputGain);
    if (Changed(kTimeScale)) {
        timeScale = Mapped(kTimeScale);
        changed[kAttackFactor] = 1;
        changed[kReleaseFactor] = 1;
    }
    if (Changed(kAttackFactor)) {
        attackFactor = Mapped(kAttackFactor);
        // The gain smoother uses a tenth of the scaled factor, while the detector uses its own
        // time multiplied by the same two values.
        gainAttack = TimeCoefficient(0.1f * timeScale * attackFactor);
        changed[kDetectorAttack] = 1;
    }
    if (Changed(kReleaseFactor)) {
        releaseFactor = Mapped(kReleaseFactor);
        gainRelease = TimeCoefficient(0.1f * timeScale * releaseFactor);
        changed[kDetectorRelease] = 1;
    }
    if (Changed(kDetectorAttack)) {
        detAttackTime = Mapped(kDetectorAttack);
        detAttack = TimeCoefficient(detAttackTime * timeScale * attackFactor);
    }
    if (Changed(kDetectorRelease)) {
        detReleaseTime = Mapped(kDetectorRelease);
        detRelease = TimeCoefficient(detReleaseTime * timeScale * releaseFactor);
    }
    if (Changed(kLowerThreshold))
        lowerThreshold = Mapped(kLowerThreshold);
    if (Changed(kUpperThreshold))
        upperThreshold = Mapped(kUpperThreshold);
    if (Changed(kLowerRatio)) {
        lowerRatio = Mapped(kLowerRatio);
        // Stored as a slope, so 4.17 becomes about 0.24. Above 100 the ratio counts as infinite
        // and the slope is 0, which is how preset values of 101 act as limiting.
        invLowerRatio = lowerRatio > 100.0f ? 0.0f : 1.0f / (lowerRatio > 1e-3f ? lowerRatio : 1e-3f);
    }
    if (Changed(kUpperRatio)) {
        upperRatio = Mapped(kUpperRatio);
        invUpperRatio = upperRatio > 100.0f ? 0.0f : 1.0f / (upperRatio > 1e-3f ? upperRatio : 1e-3f);
    }
    if (Changed(kKnee)) {
        const float kk = Mapped(kKnee);
        knee = kk > 0.0f ? kk : 0.0f;
    }
    if (Changed(kAmount))
        amount = Normalized(kAmount);
    if (Changed(kUpwardEnable))
        upward = SwitchOn(kUpwardEnable);
    // Amount scales the decibels, not the linear gain, so amount 0 means 0 dB and half amount
    // turns 5.2 dB into 2.6 dB. This must follow the update of amount above.
    if (gainInChanged)
        inGainSmoother.SetTarget(DbToGain((p0 + p1) * amount));
    if (gainOutChanged)
        outGainSmoother.SetTarget(DbToGain(p2 * amount));
}

// Jumps the gains to their targets and zeroes the detectors and gain state. The targets come from
// ProcessParams, so run that first when parameters have changed.
void CU::Reset()
{
    inGainSmoother.Reset(inGainSmoother.target);
    outGainSmoother.Reset(outGainSmoother.target);
    for (int c = 0; c < 2; ++c)
        power[c] = sidePower[c] = gateValue[c] = gainDb[c] = 0.0f;
}

// Expects four inputs: channels 0 and 1 are the audio to compress, 2 and 3 the sidechain that
// drives the gate. Audio may be processed in place, as x is read before its output is written.
void CU::Process(float* const* inputs, float* const* outputs)
{
    const bool softKnee = knee > 0.0f;
    const float halfKnee = knee * 0.5f;
    const float kneeFactor = softKnee ? 0.5f / knee : 0.0f;
    for (int n = 0; n < 16; ++n) {
        // Without a buffer the full amount applies.
        const float m = amountBuffer != nullptr ? amountBuffer[n] : 1.0f;
        const float gIn = inGainSmoother.Next();
        const float gOut = outGainSmoother.Next();
        // Blends each slope towards 1 as the amount falls. A slope of 1 means no gain change, so
        // this is also how upward processing is switched off.
        const float rl = upward ? m * invLowerRatio + (1.0f - m) : 1.0f;
        const float ru = m * invUpperRatio + (1.0f - m);
        // Lowest level the detector may report, which bounds the upward gain. With slope 0.24 and
        // threshold -40.8 the floor is about -77.4 dB, so the raise stops near 27.8 dB. At slope 1
        // the sum falls below -100 and is clamped.
        float floorDb = (c2 * rl + c1) * rl + c0 + lowerThreshold;
        if (floorDb < -100.0f)
            floorDb = -100.0f;
        for (int c = 0; c < 2; ++c) {
            const float x = inputs[c][n];
            const float xs = x * gIn;
            const float p = xs * xs;
            power[c] += (p - power[c]) * (p > power[c] ? detAttack : detRelease);
            // The small offset keeps the logarithm finite on silence.
            float level = FastDb(std::sqrt(power[c]) + 1e-10f);
            if (level < floorDb)
                level = floorDb;

            const float s = inputs[2 + c][n] * gIn;
            sidePower[c] += (s * s - sidePower[c]) * 0.020617843f;
            // The gate opens while the sidechain is no more than 20 dB under the floor. The next
            // line closes it about three times faster than it opens.
            const float gateTarget = FastDb(std::sqrt(sidePower[c]) + 1e-10f) >= floorDb - 20.0f ? 1.0f : 0.0f;
            gateValue[c] += (gateTarget - gateValue[c]) * (gateTarget <= gateValue[c] ? 0.019086003f : 0.0064029098f);

            float raise = 0.0f;
            const float d = level - lowerThreshold;
            // Below the lower threshold d is negative, so a slope under 1 gives a positive gain in
            // dB and a slope over 1 a negative one.
            if (!softKnee) {
                if (d < 0.0f)
                    raise = (rl - 1.0f) * d;
            } else if (std::fabs(2.0f * d) > knee) {
                if (2.0f * d < -knee)
                    raise = (rl - 1.0f) * d;
            } else {
                // Parabola across the knee that meets both straight parts. With knee 6, d = 3
                // gives 0 and d = -3 gives 36 / 12 = 3 times (1 - rl), the same as the line.
                const float q = d - halfKnee;
                raise = q * q * kneeFactor * (1.0f - rl);
            }

            float lower = 0.0f;
            const float u = level - upperThreshold;
            if (!softKnee) {
                if (u > 0.0f)
                    lower = (ru - 1.0f) * u;
            } else if (std::fabs(2.0f * u) > knee) {
                if (2.0f * u > knee)
                    lower = (ru - 1.0f) * u;
            } else {
                const float q = u + halfKnee;
                lower = q * q * kneeFactor * (ru - 1.0f);
            }

            // Gating applies to upward compression, so near-silent input is not lifted. With a
            // ratio of 1 or less the part below the threshold is left ungated.
            if (lowerRatio > 1.0f)
                raise *= gateValue[c];
            // Expander settings (ratios below 1) can ask for any gain; beyond
            // +-240 dB the fast exponential would leave the float range.
            float t = raise + lower;
            t = t > kMaxGainDb ? kMaxGainDb : (t < -kMaxGainDb ? -kMaxGainDb : t);
            // Attack is used when the gain moves further from 0 dB in either direction, release
            // when it comes back.
            gainDb[c] += (t - gainDb[c]) * (std::fabs(t) > std::fabs(gainDb[c]) ? gainAttack : gainRelease);
            // Decaying states settle on exact zero rather than crawling
            // through subnormal values.
            if (std::fabs(gainDb[c]) < 1e-20f)
                gainDb[c] = 0.0f;
            if (power[c] < 1e-30f)
                power[c] = 0.0f;
            if (sidePower[c] < 1e-30f)
                sidePower[c] = 0.0f;
            // Uses the raw x, not xs: the input gain steers detection and never reaches the output
            // directly.
            outputs[c][n] = DbToGain(gainDb[c]) * gOut * x;
        }
    }
}

// ------------------------------------------------------- multiband compressor

using MB = MultiBandComp<16, 48000, 16>;

// Takes the band and amount buffers from engineArena, which must outlive this object. The three
// compressors share a single amount buffer, so one ramp drives them together. Null compressorRows
// selects the built-in table.
MB::MultiBandComp(const MappedParam* parameterRows, quirvel_fx::IAllocator& engineArena,
                  const MappedParam* compressorRows)
    : FXModule(parameterRows)
{
    const MappedParam* cr = compressorRows != nullptr ? compressorRows : quirvel_fx::rows::kCompressorUpDown;
    for (int b = 0; b < 3; ++b)
        for (int c = 0; c < 2; ++c)
            band[b][c] = quirvel_fx::ArenaArray<float>(engineArena, 16);
    amountBuf = quirvel_fx::ArenaArray<float>(engineArena, 16);
    for (auto& k : comp) {
        k.rows = cr;
        k.amountBuffer = amountBuf;
        k.c0 = -25.2f;
        k.c1 = -29.1f;
        k.c2 = -76.2f;
    }
}

// Loads the inner compressors' defaults and flags them as changed, so the next ProcessParams maps
// the full set.
void MB::Init()
{
    for (auto& k : comp) {
        k.LoadRowDefaults();
        k.SetAllChanged(true);
    }
}

void MB::Reset()
{
    effectiveAmount = amountValue * (follow ? std::clamp(followE, 0.0f, 1.0f) : 1.0f);
    // Start and target are made equal, so the next block holds a constant amount instead of
    // ramping from an old one.
    rampCurrent = rampTarget = effectiveAmount;
    rampRunning = false;
    outSmoother.Reset(DbToGain(effectiveAmount * outputLevelDb));
    followE = followEPrevious = followEnv = 0.0f;
    for (int i = 0; i < 2; ++i) {
        lowLP[i].Clear();
        lowHP[i].Clear();
        highLP[i].Clear();
        highHP[i].Clear();
    }
    for (auto& k : comp)
        k.Compressor::Reset();
}

// Updates the band layout, crossovers and follower settings, then forwards shared values to the
// compressors and runs their ProcessParams last. It does not clear this object's own flags, so the
// calling wrapper has to.
void MB::ProcessParams()
{
    if (Changed(kLowSplit)) {
        const bool on = SwitchOn(kLowSplit);
        // Filters and the band compressor stand still while a split is off. Their stale state is
        // cleared when it turns on, otherwise old audio would ring into the band.
        if (on && !xoverLowOn)
            for (int i = 0; i < 2; ++i) {
                lowLP[i].Clear();
                lowHP[i].Clear();
            }
        if (on && !lowSplit)
            comp[kLow].Compressor::Reset();
        xoverLowOn = on;
        lowSplit = on;
    }
    if (Changed(kHighSplit)) {
        const bool on = SwitchOn(kHighSplit);
        if (on && !xoverHighOn)
            for (int i = 0; i < 2; ++i) {
                highLP[i].Clear();
                highHP[i].Clear();
            }
        if (on && !highSplit)
            comp[kHigh].Compressor::Reset();
        xoverHighOn = on;
        highSplit = on;
    }
    if (Changed(kLowCrossover)) {
        const float f = Mapped(kLowCrossover);
        // Both stages get the same second-order Butterworth design, which in series makes a
        // fourth-order Linkwitz-Riley split whose halves add up to a flat magnitude.
        lowLP[0].c = lowLP[1].c = biquad_design::CrossoverLowPass(f);
        lowHP[0].c = lowHP[1].c = biquad_design::CrossoverHighPass(f);
    }
    if (Changed(kHighCrossover)) {
        const float f = Mapped(kHighCrossover);
        highLP[0].c = highLP[1].c = biquad_design::CrossoverLowPass(f);
        highHP[0].c = highHP[1].c = biquad_design::CrossoverHighPass(f);
    }
    const bool outputChanged = Changed(kOutputLevel);
    if (outputChanged)
        outputLevelDb = Mapped(kOutputLevel);
    // Copies the raw value, so each compressor maps it through its own parameter row.
    auto copyToAll = [this](int from, int to) {
        for (auto& k : comp) {
            k.values[to] = values[from];
            k.changed[to] = 1;
        }
    };
    if (Changed(kTimeScale))
        copyToAll(kTimeScale, Compressor::kTimeScale);
    if (Changed(kKnee))
        copyToAll(kKnee, Compressor::kKnee);
    if (Changed(kUpwardEnable))
        copyToAll(kUpwardEnable, Compressor::kUpwardEnable);
    const bool amountChanged = Changed(kAmount);
    if (amountChanged)
        amountValue = Normalized(kAmount);
    const bool followChanged = Changed(kFollowMode);
    if (followChanged) {
        const bool on = SwitchOn(kFollowMode);
        if (on && !follow)
            followEnv = followE = followEPrevious = 0.0f;
        follow = on;
    }
    if (Changed(kFollowerAttack))
        followAttack = FollowerCoefficient(Mapped(kFollowerAttack));
    if (Changed(kFollowerRelease))
        followRelease = FollowerCoefficient(Mapped(kFollowerRelease));
    if (Changed(kFollowerSensitivity))
        followSensitivity = DbToGain(Mapped(kFollowerSensitivity));

    // With the follower on, the amount is also refreshed when the last Process call moved followE,
    // so the follower takes effect one block later.
    const bool amountApplies = amountChanged || followChanged || (follow && followE != followEPrevious);
    if (amountApplies) {
        effectiveAmount = amountValue * (follow ? followE : 1.0f);
        // Converts back to a raw parameter, for example 0.5 to 32766, and clamps before the cast,
        // since an out-of-range float to integer conversion is undefined.
        float raw = std::trunc(effectiveAmount * 65532.0f);
        raw = raw < 0.0f ? 0.0f : (raw > 65535.0f ? 65535.0f : raw);
        for (auto& k : comp) {
            k.values[Compressor::kAmount] = static_cast<std::uint16_t>(raw);
            k.changed[Compressor::kAmount] = 1;
        }
        if (effectiveAmount != rampTarget) {
            rampTarget = effectiveAmount;
            // Spreads the change over one block of 16 samples: going from 0 to 0.8 moves 0.05 per
            // sample.
            rampStep = (rampTarget - rampCurrent) * (1.0f / 16.0f);
            rampRunning = true;
        }
    }
    if (amountApplies || outputChanged)
        outSmoother.SetTarget(DbToGain(effectiveAmount * outputLevelDb));

    // Must come after the copies above. Clearing the flags here keeps the same change from being
    // applied again in the next block.
    for (auto& k : comp) {
        k.Compressor::ProcessParams();
        k.ClearChanged();
    }
}

// Works on one block of 16 samples per channel. The inputs serve as sidechain until the last
// compressor has run, so the outputs are written only in the final step.
void MB::Process(float* const* inputs, float* const* outputs)
{
    const ScopedFlushDenormals flushDenormals;
    const float* inL = inputs[0];
    const float* inR = inputs[1];

    // 1. amount ramp
    if (rampRunning) {
        for (int j = 0; j < 16; ++j)
            amountBuf[j] = rampCurrent + rampStep * static_cast<float>(j + 1);
        // Overwrites the last step with the exact target, so rounding in the ramp does not build
        // up from block to block.
        amountBuf[15] = rampTarget;
        rampRunning = false;
    } else {
        for (int j = 0; j < 16; ++j)
            amountBuf[j] = rampTarget;
    }
    rampCurrent = amountBuf[15];

    // 2. level follower
    if (follow) {
        // Remembered before the update, so ProcessParams can tell whether this block moved the
        // follower.
        followEPrevious = followE;
        for (int n = 0; n < 16; ++n) {
            // Mean absolute level of both channels, so L = 0.2 and R = -0.4 count as 0.3 before
            // sensitivity. The test below caps it at 1 and also turns NaN into 1.
            float level = (std::fabs(inL[n]) + std::fabs(inR[n])) * 0.5f * followSensitivity;
            if (!(level < 1.0f))
                level = 1.0f;
            followEnv += (level < followEnv ? followRelease : followAttack) * (level - followEnv);
            if (followEnv < 1e-6f)
                followEnv = 0.0f;
            followE = followEnv * followScale;
        }
        followE = std::clamp(followE, 0.0f, 1.0f);
    }

    // 3. crossover
    for (int c = 0; c < 2; ++c) {
        const float* in = inputs[c];
        for (int n = 0; n < 16; ++n) {
            const float x = in[n];
            float low = 0.0f;
            float high = 0.0f;
            float r = x;
            if (xoverLowOn) {
                // Each side passes through two cascaded stages. What remains above the low
                // crossover becomes the input of the mid band.
                low = lowLP[1].Run(c, lowLP[0].Run(c, x));
                r = lowHP[1].Run(c, lowHP[0].Run(c, x));
            }
            float mid = r;
            if (xoverHighOn) {
                // The high band is taken from the unsplit x, while mid is the low-pass of r. With
                // both splits off, mid carries the whole signal.
                high = highHP[1].Run(c, highHP[0].Run(c, x));
                mid = highLP[1].Run(c, highLP[0].Run(c, r));
            }
            band[kLow][c][n] = low;
            band[kMid][c][n] = mid;
            band[kHigh][c][n] = high;
        }
    }

    // 4. band compressors (sidechain: the unsplit input)
    for (int b = 0; b < 3; ++b) {
        // A band that is switched off already holds zeros from the crossover step, so skipping it
        // saves work without changing the sum.
        if ((b == kLow && !lowSplit) || (b == kHigh && !highSplit))
            continue;
        // The band buffers are both input and output, so compression happens in place.
        float* const in[4] = {band[b][0], band[b][1], inputs[0], inputs[1]};
        float* const out[2] = {band[b][0], band[b][1]};
        comp[b].Compressor::Process(in, out);
    }

    // 5. sum and output gain
    float* outL = outputs[0];
    float* outR = outputs[1];
    for (int n = 0; n < 16; ++n) {
        // One smoother step per sample, shared by left and right to keep the stereo balance.
        const float g = outSmoother.Next();
        outL[n] = (band[kLow][0][n] + band[kMid][0][n] + band[kHigh][0][n]) * g;
        outR[n] = (band[kLow][1][n] + band[kMid][1][n] + band[kHigh][1][n]) * g;
    }
}

}  // namespace Korvane::fw_dsp

namespace Korvane::quirvel_fx {

using QB = QuirvMultiBandComp<16, 48000>;

// One row per preset; knee is a raw parameter value, while crossovers, levels, thresholds and
// ratios are plain units. A ratio of 1.0 leaves the level alone, and the ratios below 1 in the
// last row expand instead of compressing.
const QB::PresetRow QB::kPresets[5] = {
    {true, true, true, 88.3f, 2500.0f, 65535, 44.0f, 0.0f, 1.0f, 1.0f,
     {{-40.8f, -33.8f, 4.17f, 66.9f, 5.2f, 10.3f}, {-41.8f, -30.2f, 4.17f, 66.9f, 5.2f, 5.7f},
      {-40.8f, -35.5f, 4.17f, 101.0f, 5.2f, 10.3f}}},
    {true, true, false, 300.0f, 2500.0f, 65535, 44.0f, 0.0f, 1.0f, 1.0f,
     {{-36.1f, -30.4f, 56.0f, 80.0f, 4.03f, 12.8f}, {-60.0f, -6.0f, 1.0f, 1.0f, 0.0f, 0.0f},
      {-60.0f, -20.0f, 1.0f, 1.0f, 0.0f, 0.0f}}},
    {true, false, true, 150.0f, 600.0f, 65535, 44.0f, 0.0f, 0.65f, 0.76f,
     {{-60.0f, -6.0f, 1.0f, 1.0f, 0.0f, 0.0f}, {-60.0f, -6.0f, 1.0f, 1.0f, 0.0f, 0.0f},
      {-29.5f, -25.2f, 6.56f, 63.3f, 3.26f, 3.26f}}},
    {true, true, true, 170.0f, 3000.0f, 65535, 44.0f, -2.5f, 1.0f, 1.0f,
     {{-25.1f, -23.3f, 44.7f, 1.88f, 5.38f, 0.0f}, {-23.9f, -21.6f, 101.0f, 17.7f, 9.02f, 1.92f},
      {-34.4f, -21.5f, 93.4f, 19.8f, 5.38f, 1.73f}}},
    {false, true, true, 100.0f, 2800.0f, 45768, 0.0f, 0.0f, 1.0f, 1.0f,
     {{-28.5f, -17.8f, 0.26f, 0.51f, 9.0f, 3.0f}, {-32.6f, -22.7f, 0.27f, 0.78f, 9.0f, 3.0f},
      {-41.0f, -19.4f, 0.38f, 0.26f, 9.0f, 3.0f}}},
};

QB::QuirvMultiBandComp(IAllocator& engineArena) : QuirvFX(rows::kMultiBandComp, engineArena) {}

// Sets what the presets and macros leave untouched: detector times for the three bands and unit
// time factors for low and mid. The high band's factors are missing here because each preset row
// supplies them.
void QB::ApplyFixedSettings()
{
    using C = fw_dsp::CompressorUpDown<16, 48000, 15>;
    auto set = [this](int p, std::uint16_t v) {
        values[p] = v;
        changed[p] = 1;
    };
    auto setComp = [](C& k, int p, float plain) {
        k.values[p] = rows::RawFromPlain(k.rows[p], plain);
        k.changed[p] = 1;
    };
    set(kUpwardEnable, 65535);
    // The tilt macro moves the low and high bands, so mid stays put as the pivot.
    setComp(comp[kMid], C::kBandGain, 0.0f);
    static constexpr float kAttack[3] = {50.0f, 22.0f, 14.0f};
    static constexpr float kRelease[3] = {280.0f, 280.0f, 130.0f};
    for (int b = 0; b < 3; ++b) {
        setComp(comp[b], C::kDetectorAttack, kAttack[b]);
        setComp(comp[b], C::kDetectorRelease, kRelease[b]);
    }
    for (int b : {int(kLow), int(kMid)}) {
        setComp(comp[b], C::kAttackFactor, 1.0f);
        setComp(comp[b], C::kReleaseFactor, 1.0f);
    }
    set(kFollowerAttack, rows::RawFromPlain(this->rows[kFollowerAttack], 0.001f));
}

void QB::Init()
{
    // The base Init runs first, so the fixed values are written last.
    QuirvFX::Init();
    ApplyFixedSettings();
}

// Expands the preset and the macros into raw values, lets the core map them, and clears the flags
// last. Macros come after the preset, so a macro that changes in the same call is applied too.
void QB::ProcessParams()
{
    using C = fw_dsp::CompressorUpDown<16, 48000, 15>;
    using Dsp = fw_dsp::MultiBandComp<16, 48000, 16>;
    const bool presetChanged = Changed(kPreset);
    if (presetChanged) {
        int index = Choice(kPreset, 5, 2);
        if (index > 4)
            index = 4;
        const PresetRow& row = kPresets[index];
        auto set = [this](int p, std::uint16_t v) {
            values[p] = v;
            changed[p] = 1;
        };
        auto setPlain = [this, &set](int p, float plain) { set(p, rows::RawFromPlain(this->rows[p], plain)); };
        auto setComp = [](C& k, int p, float plain) {
            // Converts with the inner compressor's own rows, unlike setPlain, which uses the outer
            // ones.
            k.values[p] = rows::RawFromPlain(k.rows[p], plain);
            k.changed[p] = 1;
        };
        set(kFollowMode, row.follow ? 65535 : 0);
        set(kLowSplit, row.lowSplit ? 65535 : 0);
        set(kHighSplit, row.highSplit ? 65535 : 0);
        setPlain(kLowCrossover, row.lowCrossover);
        setPlain(kHighCrossover, row.highCrossover);
        set(kKnee, row.knee);
        setPlain(kFollowerSensitivity, row.sensitivity);
        setPlain(kOutputLevel, row.outputLevel);
        setComp(comp[kHigh], C::kAttackFactor, row.highAttackFactor);
        setComp(comp[kHigh], C::kReleaseFactor, row.highReleaseFactor);
        for (int b = 0; b < 3; ++b) {
            const BandRow& br = row.bands[b];
            setComp(comp[b], C::kLowerThreshold, br.lowerThreshold);
            setComp(comp[b], C::kUpperThreshold, br.upperThreshold);
            setComp(comp[b], C::kLowerRatio, br.lowerRatio);
            setComp(comp[b], C::kUpperRatio, br.upperRatio);
            setComp(comp[b], C::kDetectorGain, br.detectorGain);
            setComp(comp[b], C::kOutputGain, br.outputGain);
        }
    }
    if (Changed(kTiltMacro)) {
        const std::uint16_t v = values[kTiltMacro];
        comp[kLow].values[C::kBandGain] = v;
        // Mirrors the control for the high band: raw 40000 gives low 40000 and high 25535, so
        // raising one end lowers the other.
        comp[kHigh].values[C::kBandGain] = static_cast<std::uint16_t>(65535 - v);
        comp[kLow].changed[C::kBandGain] = 1;
        comp[kHigh].changed[C::kBandGain] = 1;
    }
    if (Changed(kTimeMacro)) {
        // One control drives both times with the same raw value, and each parameter's own row
        // turns it into a time.
        values[kTimeScale] = values[kTimeMacro];
        values[kFollowerRelease] = values[kTimeMacro];
        changed[kTimeScale] = 1;
        changed[kFollowerRelease] = 1;
    }
    Dsp::ProcessParams();
    // Comes after the core call, so the smoothers jump to the preset's fresh targets and no
    // detector or filter state carries over.
    if (presetChanged)
        Dsp::Reset();
    ClearChanged();
}

}  // namespace Korvane::quirvel_fx
