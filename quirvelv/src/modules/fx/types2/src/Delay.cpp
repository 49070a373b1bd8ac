/*
 * Computes a stereo delay in blocks of 16 samples, with filters inside the feedback loop, a free
 * or tempo-synced time and an optional ping-pong path. ProcessParams turns changed parameters into
 * smoother targets and filter coefficients; Process then reads both lines, filters the echoes,
 * writes input and feedback back, and mixes. A count of silent samples lets Process skip this work
 * once the lines and filters hold only zeros. The type layer writes raw values first, lets the
 * base method apply them, and then clears the old echoes.
 */
#include "fx_types2/Delay.h"

#include <bit>
#include <cstdint>

#include "fx_types2/FlushDenormals.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "fx_types2/Types2Rows.h"
#include "oscslot/Interpolate4.h"

namespace Korvane::fw_dsp {

using DL = Delay<16, 48000, 14, 1000>;

// Fractions of a whole note in rising order, with triplet and dotted values between the plain
// ones. A whole note lasts 240000 / tempo ms, so 1/4 at 120 BPM is 2000 x 0.25 = 500 ms.
const float DL::kDivisionFractions[16] = {1.0f / 48, 1.0f / 32, 1.0f / 24, 3.0f / 64, 1.0f / 16, 1.0f / 12,
                                          3.0f / 32, 1.0f / 8,  1.0f / 6,  3.0f / 16, 1.0f / 4,  1.0f / 3,
                                          3.0f / 8,  1.0f / 2,  2.0f / 3,  3.0f / 4};

DL::Delay(const MappedParam* parameterRows, quirvel_fx::IAllocator& lineArena) : FXModule(parameterRows)
{
    // The lines have separate capacities because the spread can make the right delay longer than
    // the left.
    left.Bind(quirvel_fx::ArenaArray<float>(lineArena, kLeftCapacity), kLeftCapacity);
    right.Bind(quirvel_fx::ArenaArray<float>(lineArena, kRightCapacity), kRightCapacity);
}

float DL::SyncedTimeMs(float tempoBpm, int div) noexcept
{
    if (div < 0)
        div = 0;
    if (div > 15)
        div = 15;
    // The tempo row spans 30..240; anything else (or NaN) falls back to the
    // slowest tempo so the division never divides by zero.
    if (!(tempoBpm >= 1.0f))
        tempoBpm = 30.0f;
    float ms = (240000.0f / tempoBpm) * kDivisionFractions[div];
    // Halving keeps the echo on a related note value instead of cutting it to an arbitrary time.
    // At 30 BPM, 3/4 of a note is 6000 ms and becomes 3000, 1500, then 750; exactly 1000 ms is
    // left alone.
    while (ms > 1000.01044f)
        ms *= 0.5f;
    return ms;
}

float DL::ClampedSamples(float ms, float offsetSamples) noexcept
{
    // 48 samples make a millisecond, so 500 ms with no offset gives 24000. The negated comparison
    // below sends NaN to the minimum.
    const float t = ms * 48.0f + offsetSamples;
    if (!(t > kMinSamples))
        return kMinSamples;
    if (t > kMaxSamples)
        return kMaxSamples;
    return t;
}

void DL::ProcessParams()
{
    bool timeChanged = false;
    // Sync comes first because it may flag the free time or the division, which are tested further
    // down. That recomputes the time now in use even if its own parameter did not move.
    if (Changed(kSync)) {
        const bool on = SwitchOn(kSync);
        if (on != sync) {
            sync = on;
            changed[on ? kDivision : kFreeTime] = 1;
        }
        timeChanged = true;
    }
    if (Changed(kFreeTime)) {
        freeMs = Mapped(kFreeTime);
        timeChanged = true;
    }
    if (Changed(kTempo)) {
        tempo = Mapped(kTempo);
        // Without sync the tempo is only stored. The synced time catches up later, because
        // switching sync on flags the division.
        if (sync)
            changed[kDivision] = 1;
    }
    if (Changed(kDivision)) {
        const int d = Choice(kDivision, 16, 0);
        division = d > 15 ? 15 : d;
        syncedMs = SyncedTimeMs(tempo, division);
        timeChanged = true;
    }
    if (Changed(kFeedback)) {
        feedback = Mapped(kFeedback);
        feedbackSmoother.SetTarget(feedback);
    }
    if (Changed(kDryWet)) {
        // Doubled to drive a crossfade with dry = 2 - m and wet = m, both clamped to 0..1. A
        // mapped 0.5 gives m = 1 with both at full level; 0.75 gives m = 1.5, so dry is 0.5 and
        // wet stays 1.
        mix = 2.0f * Mapped(kDryWet);
        mixSmoother.SetTarget(mix);
    }
    if (Changed(kLowCut))
        highPass.c = biquad_design::DelayHighPass(Mapped(kLowCut));
    if (Changed(kHighCut))
        lowPass.c = biquad_design::DelayLowPass(Mapped(kHighCut));
    if (Changed(kPingPong))
        pingPong = SwitchOn(kPingPong);
    if (Changed(kSpread))
        spread = Mapped(kSpread);
    if (Changed(kWidth))
        width = Mapped(kWidth);
    if (Changed(kTimeOffset)) {
        timeOffset = Mapped(kTimeOffset);
        timeChanged = true;
    }
    // Done once at the end, so the target reflects all time settings changed in this call.
    if (timeChanged)
        timeSmoother.SetTarget(CurrentTargetSamples());
}

void DL::Reset()
{
    silentRun = kRightCapacity;  // cleared lines read zero
    left.Clear();
    right.Clear();
    highPass.Clear();
    lowPass.Clear();
    // Snaps to the current settings; otherwise the first echoes after a reset would glide in
    // pitch.
    timeSmoother.Reset(CurrentTargetSamples());
    feedbackSmoother.Reset(feedback);
    mixSmoother.Reset(mix);
}

namespace {
// Four-point interpolation at distance i with fraction t.
inline float Interpolate(const FXDelayLine& line, std::int32_t i, float t) noexcept
{
    // The result lies between distances i and i + 1, with one more point on either side to shape
    // the curve. A delay of 100.25 reads distances 99 to 102 with t = 0.25.
    return Interpolate4(line.Read(i - 1), line.Read(i), line.Read(i + 1), line.Read(i + 2), t);
}

}  // namespace

void DL::Process(float* const* inputs, float* const* outputs)
{
    const ScopedFlushDenormals flushDenormals;
    const float* inL = inputs[0];
    const float* inR = inputs[1];
    float* outL = outputs[0];
    float* outR = outputs[1];

    // Silent input here is +0 only: the output's dry part is then +0 and
    // the sum is +0 whatever the sign of the wet zero.
#if defined(__SSE2__)
    __m128i anyBits = _mm_setzero_si128();
    // Collects the bits of all 32 input samples; one set bit is enough to count as sound. A
    // negative zero has its sign bit set and so takes the full path.
    for (int n = 0; n < 16; n += 4)
        anyBits = _mm_or_si128(anyBits, _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(inL + n)),
                                                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(inR + n))));
    const bool silentInput = _mm_movemask_epi8(_mm_cmpeq_epi32(anyBits, _mm_setzero_si128())) == 0xFFFF;
#else
    bool silentInput = true;
    for (int n = 0; n < 16; ++n)
        silentInput = silentInput && std::bit_cast<std::uint32_t>(inL[n]) == 0u &&
                      std::bit_cast<std::uint32_t>(inR[n]) == 0u;
#endif
    // Once that many zeros have gone in, no cell at any read distance can hold an older echo, and
    // the filters are known to be at rest.
    if (skipSilence && silentInput && silentRun >= kRightCapacity) {
        // Independent smoothers: the ones nobody reads here take the
        // block's ticks at once.
        timeSmoother.Skip(16);
        feedbackSmoother.Skip(16);
#if defined(__SSE2__)
        if (mixSmoother.Still()) {
            // Each tick of a still smoother gives its value and leaves it as
            // it is: the same products and sums, four samples at a time.
            const float m = mixSmoother.current;
            const float dry = std::clamp(2.0f - m, 0.0f, 1.0f);
            const float wet = std::clamp(m, 0.0f, 1.0f);
            const __m128 vdry = _mm_set1_ps(dry);
            const __m128 wetPart = _mm_set1_ps(wet * 0.0f);
            for (int n = 0; n < 16; n += 4) {
                _mm_storeu_ps(outL + n, _mm_add_ps(_mm_mul_ps(vdry, _mm_loadu_ps(inL + n)), wetPart));
                _mm_storeu_ps(outR + n, _mm_add_ps(_mm_mul_ps(vdry, _mm_loadu_ps(inR + n)), wetPart));
            }
            // The lines still advance by a full block, so their positions match those the full
            // loop would reach.
            left.WriteZeros(16);
            right.WriteZeros(16);
            return;
        }
#endif
        // While the mix is moving it must be ticked sample by sample, so the gains are worked out
        // inside the loop.
        for (int n = 0; n < 16; ++n) {
            const float m = mixSmoother.Next();
            const float dry = std::clamp(2.0f - m, 0.0f, 1.0f);
            const float wet = std::clamp(m, 0.0f, 1.0f);
            const float wetL = 0.0f;
            const float wetR = 0.0f;
            outL[n] = dry * inL[n] + wet * wetL;
            outR[n] = dry * inR[n] + wet * wetR;
        }
        left.WriteZeros(16);
        right.WriteZeros(16);
        return;
    }

    for (int n = 0; n < 16; ++n) {
        const float d = timeSmoother.Next();
        const std::int32_t i = static_cast<std::int32_t>(d);
        const float r = d - static_cast<float>(i);
        const float fb = feedbackSmoother.Next();
        // Ping-pong uses equal delays so the echoes alternate evenly. Otherwise the spread
        // lengthens the right side: 0.04 turns 24000 samples into about 24960.
        const float d2 = pingPong ? d : (1.0f + spread) * d;
        const std::int32_t i2 = static_cast<std::int32_t>(d2);
        const float r2 = d2 - static_cast<float>(i2);

        float echoL;
        float echoR;
        // A moving time is interpolated, as whole-sample jumps would be heard as clicks. Once it
        // settles, the fraction is dropped and a single cell is read.
        if (!timeSmoother.Settled()) {
            echoL = Interpolate(left, i, r);
            echoR = Interpolate(right, i2, r2);
        } else {
            echoL = left.Read(i);
            echoR = right.Read(i2);
        }
        // The filtered echo is both heard and fed back, so the repeats pass the filters again and
        // lose more bass and treble each time. The filters keep separate states for channels 0 and
        // 1.
        const float eL = lowPass.Run(0, highPass.Run(0, echoL));
        const float eR = lowPass.Run(1, highPass.Run(1, echoR));

        const float xL = inL[n];
        const float xR = inR[n];
        float wetL;
        float wetR;
        if (!pingPong) {
            left.Write(eL * fb + xL);
            right.Write(eR * fb + xR);
            wetL = eL;
            wetR = eR;
        } else {
            // The mono input enters only the left line, whose echo passes to the right at full
            // level; the feedback applies on the way back. Filters aside, a click sounds left at d
            // and right at 2d with gain 1, then left at 3d and right at 4d with gain fb.
            right.Write(eL);
            left.Write((xL + xR) * 0.5f + eR * fb);
            // Blends towards the mean of both echoes. Width 1 keeps them apart, width 0 makes them
            // equal, and 0.75 gives the left output 0.875 eL + 0.125 eR.
            const float c = (eL + eR) * (1.0f - width) * 0.5f;
            wetL = width * eL + c;
            wetR = width * eR + c;
        }
        const float m = mixSmoother.Next();
        const float dry = std::clamp(2.0f - m, 0.0f, 1.0f);
        const float wet = std::clamp(m, 0.0f, 1.0f);
        outL[n] = dry * xL + wet * wetL;
        outR[n] = dry * xR + wet * wetR;
    }

    // Count the samples over which only zeros went into the lines (each
    // takes one value a sample) with the filters at rest.
    bool silentBlock = silentInput;
    // A filter can still ring after its input stops, and that tail would feed new sound into the
    // lines, so its history must be zero too.
    for (const StereoBiquad* f : {&highPass, &lowPass})
        for (const BiquadState& st : f->s)
            silentBlock = silentBlock && st.x1 == 0.0f && st.x2 == 0.0f && st.y1 == 0.0f && st.y2 == 0.0f;
    // Checks the block's 16 new values in both lines; earlier blocks have vouched for the older
    // cells.
    for (std::int32_t d = 1; silentBlock && d <= 16; ++d)
        silentBlock = left.Read(d) == 0.0f && right.Read(d) == 0.0f;
    // Any sound restarts the count, and the count stops at the threshold so that it cannot
    // overflow.
    if (!silentBlock)
        silentRun = 0;
    else if (silentRun < kRightCapacity)
        silentRun += 16;
}

}  // namespace Korvane::fw_dsp

namespace Korvane::quirvel_fx {

using QD = QuirvDelay<16, 48000>;

// Columns are sync, ping-pong, spread, width, low cut and high cut. Rows come in pairs, free time
// first and synced second. Spread is set only in rows without ping-pong and width only in rows
// with it, matching where Process uses them.
const QD::TypeRow QD::kTypes[12] = {
    {false, false, 0.0f, 0.0f, 20.0f, 20000.0f},   {true, false, 0.0f, 0.0f, 20.0f, 20000.0f},
    {false, false, 0.04f, 0.0f, 125.0f, 15000.0f}, {true, false, 0.04f, 0.0f, 125.0f, 15000.0f},
    {false, true, 0.0f, 0.75f, 250.0f, 12000.0f},  {true, true, 0.0f, 0.75f, 250.0f, 12000.0f},
    {false, false, 0.0f, 0.0f, 250.0f, 8000.0f},   {true, false, 0.0f, 0.0f, 250.0f, 8000.0f},
    {false, false, 0.04f, 0.0f, 400.0f, 1800.0f},  {true, false, 0.04f, 0.0f, 400.0f, 1800.0f},
    {false, true, 0.0f, 0.75f, 400.0f, 1800.0f},   {true, true, 0.0f, 0.75f, 400.0f, 1800.0f},
};

QD::QuirvDelay(IAllocator& lineArena) : QuirvFX(rows::kDelay, lineArena) {}
QD::QuirvDelay(const fw_dsp::MappedParam* parameterRows, IAllocator& lineArena) : QuirvFX(parameterRows, lineArena) {}

void QD::ApplyFixedSettings()
{
    // Only stores and flags the raw value; the next ProcessParams turns it into a delay time.
    values[kTimeOffset] = rows::RawFromPlain(this->rows[kTimeOffset], 0.0f);
    changed[kTimeOffset] = 1;
}

void QD::Init()
{
    // The base set-up runs first so that it cannot replace the fixed offset.
    QuirvFX::Init();
    ApplyFixedSettings();
}

void QD::ProcessParams()
{
    using Dsp = fw_dsp::Delay<16, 48000, 14, 1000>;
    const bool typeChanged = Changed(kType);
    if (typeChanged) {
        int index = Choice(kType, 12, 5);
        if (index > 11)
            index = 11;
        const TypeRow& row = kTypes[index];
        // Switches take the two ends of the raw range. syncMarker is updated here too, because the
        // time macro below must follow the new type's sync setting in the same call.
        values[kSync] = row.sync ? 65535 : 0;
        syncMarker = row.sync;
        values[kPingPong] = row.pingPong ? 65535 : 0;
        values[kSpread] = rows::RawFromPlain(this->rows[kSpread], row.spread);
        values[kWidth] = rows::RawFromPlain(this->rows[kWidth], row.width);
        values[kLowCut] = rows::RawFromPlain(this->rows[kLowCut], row.lowCut);
        values[kHighCut] = rows::RawFromPlain(this->rows[kHighCut], row.highCut);
        for (int p : {int(kSync), int(kPingPong), int(kSpread), int(kWidth), int(kLowCut), int(kHighCut)})
            changed[p] = 1;
    }
    if (Changed(kTimeMacro)) {
        // The macro's raw value goes to both time parameters, but only the one in use is flagged.
        // The other is picked up when a sync change flags it in the base method.
        values[kFreeTime] = values[kTimeMacro];
        values[kDivision] = values[kTimeMacro];
        changed[syncMarker ? kDivision : kFreeTime] = 1;
    }
    Dsp::ProcessParams();
    // Runs after the base method so the smoothers jump to the new type's targets. The silence
    // count is left as it was; if it is too low for the cleared lines, Process just runs the full
    // loop longer.
    if (typeChanged) {
        left.Clear();
        right.Clear();
        highPass.Clear();
        lowPass.Clear();
        timeSmoother.Reset(timeSmoother.target);
        feedbackSmoother.Reset(feedbackSmoother.target);
        mixSmoother.Reset(mixSmoother.target);
    }
    // Flags are dropped only after both layers have read them, so a change is applied once.
    ClearChanged();
}

}  // namespace Korvane::quirvel_fx
