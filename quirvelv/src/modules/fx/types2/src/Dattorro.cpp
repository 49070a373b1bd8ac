/*
 * Computes a stereo tank reverb in blocks of 16 samples. The input is summed to mono, filtered,
 * predelayed and diffused, then fed into two tank halves that feed each other; signed taps on the
 * tank lines form the wet signal. ProcessParams sets smoother targets and filter coefficients,
 * Reset snaps the smoothers and clears the lines, and Process runs the sample loop. A count of
 * silent samples lets Process take a short path once the tank holds only zeros. A type change
 * loads a row of raw parameters and then runs ProcessParams, Reset and Init in that order.
 */
#include "fx_types2/Dattorro.h"

#include "fx_types2/FlushDenormals.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <cmath>
#include <numbers>

#include "fx/common/ZeroBlock.h"
#include "fx_types2/Types2Rows.h"

namespace Korvane::fw_dsp {

namespace {
constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;
constexpr float kWetScale = 0.26801017f;

// Output taps at size 1: line and distance; a negative sign subtracts.
struct Tap {
    int line;
    std::int32_t distance;
    float sign;
};
using D = Dattorro<16, 48000, 9>;
constexpr Tap kLeftTaps[7] = {{D::kA, 429, 1.0f},   {D::kA, 4796, 1.0f},  {D::kL2, 3085, -1.0f}, {D::kB, 3219, 1.0f},
                              {D::kC, 3209, -1.0f}, {D::kR2, 301, -1.0f}, {D::kD, 1719, -1.0f}};
constexpr Tap kRightTaps[7] = {{D::kC, 569, 1.0f},   {D::kC, 5849, 1.0f},  {D::kR2, 1980, -1.0f}, {D::kD, 4311, 1.0f},
                               {D::kA, 3404, -1.0f}, {D::kL2, 540, -1.0f}, {D::kB, 195, -1.0f}};
}  // namespace

// After the first entry, capacities are about 1.5 times the lengths at size 1, which covers the
// largest size in kTypes; two entries get some 960 cells more. For example, 229 x 1.5 = 343.5,
// held in 344 cells. Raising the size range or a length needs larger capacities here.
const std::uint32_t D::kCapacity[D::kLineCount] = {9601, 344,   985,  917,   670,  3156, 10202,
                                                   6425, 7652, 2585, 10774, 4355, 8999};
const std::int32_t D::kLengthAtSize1[D::kLineCount] = {0,    229,  656,  611,  446,  1464, 6801,
                                                       4283, 5101, 1083, 7182, 2903, 5999};

std::uint32_t D::ArenaBytes() noexcept
{
    std::uint32_t total = 0;
    // Rounds each line up to a multiple of 16 bytes: 9601 floats take 38404 bytes and count as
    // 38416, while 344 floats take 1376 and stay as they are.
    for (std::uint32_t c : kCapacity)
        total += (c * 4u + 15u) & ~15u;
    return total;
}

D::Dattorro(const MappedParam* parameterRows, quirvel_fx::IAllocator& lineArena) : FXModule(parameterRows)
{
    for (int i = 0; i < kLineCount; ++i)
        lines[i].Bind(quirvel_fx::ArenaArray<float>(lineArena, kCapacity[i]), kCapacity[i]);
    UpdateLengths();
    silentRun = kLongestLine;  // fresh lines read zero
}

void D::UpdateLengths() noexcept
{
    // Starts at 1 because the first entry has no base length. Products are truncated, so 229 at
    // size 1.5 becomes 343. The taps below scale by the same size and so keep their relative
    // places in the lines.
    for (int i = 1; i < kLineCount; ++i)
        length[i] = static_cast<std::int32_t>(size * static_cast<float>(kLengthAtSize1[i]));
    for (int t = 0; t < kTapsPerSide; ++t) {
        tapLeft[t] = static_cast<std::int32_t>(size * static_cast<float>(kLeftTaps[t].distance));
        tapRight[t] = static_cast<std::int32_t>(size * static_cast<float>(kRightTaps[t].distance));
    }
}

void D::UpdateHighPass() noexcept
{
    // The floor of 1 Hz keeps the division below finite, and a NaN also ends up at 1 because the
    // comparison fails.
    const float f = lowCut > 1.0f ? lowCut : 1.0f;
    const float c = 48000.0f / (std::numbers::pi_v<float> * f);
    const float g = 1.0f / (1.0f + c);
    hpB0 = g * c;
    // Equal and opposite to hpB0, so a constant input is cancelled completely, while the gain at
    // half the sample rate is 1.
    hpB1 = -g * c;
    hpA1 = (1.0f - c) * g;
}

void D::UpdateLowPass() noexcept
{
    float f = highCut > 1.0f ? highCut : 1.0f;
    // tan() has its pole at 24000 Hz and turns negative beyond it, so the cutoff stops just short
    // of that.
    if (f > 23900.0f)
        f = 23900.0f;
    // At 12000 Hz the tangent is 1, so K = 1, both feedforward coefficients are 0.5 and lpA1 is 0:
    // the filter averages two neighbouring samples. The gain at DC is 1 for any cutoff.
    const float K = 1.0f / std::tan(std::numbers::pi_v<float> * f / 48000.0f);
    const float g = 1.0f / (1.0f + K);
    lpB0 = g;
    lpB1 = g;
    lpA1 = (1.0f - K) * g;
}

void D::Init()
{
    // The two oscillators run at 1 Hz and 0.98 Hz, so their phase difference drifts slowly and the
    // two halves are not modulated in step.
    phiInc1 = kTwoPi * (1.0f / 48000.0f);
    phiInc2 = kTwoPi * (0.98f / 48000.0f);
    UpdateLengths();
    UpdateHighPass();
    UpdateLowPass();
}

void D::Reset()
{
    phi1 = 0.0f;
    phi2 = 1.0f;
    hpS = lpS = 0.0f;
    zL = zR = 0.0f;
    for (auto& l : lines)
        l.Clear();
    mixSmoother.Reset(mixSmoother.target);
    predelaySmoother.Reset(static_cast<float>(predelaySamples));
    decaySmoother.Reset(decaySmoother.target);
    sizeSmoother.Reset(sizeSmoother.target);
    dampSmoother.Reset(dampSmoother.target);
    // Process recomputes the lengths only while the size smoother is moving, so after the snap
    // they must be brought up to date here.
    size = sizeSmoother.current;
    UpdateLengths();
    silentRun = kLongestLine;  // cleared lines read zero
}

void D::ProcessParams()
{
    if (Changed(kDecay))
        decaySmoother.SetTarget(Mapped(kDecay));
    if (Changed(kDamping))
        dampSmoother.SetTarget(Mapped(kDamping));
    if (Changed(kDryWet))
        mixSmoother.SetTarget(Normalized(kDryWet));
    if (Changed(kLowCut)) {
        lowCut = Mapped(kLowCut);
        UpdateHighPass();
    }
    if (Changed(kPredelay)) {
        float samples = Mapped(kPredelay) * 48000.0f;
        // Written as a negated comparison so that NaN becomes 0. With the upper limit below, the
        // conversion to 16 bits stays in range; 0.05 s gives 2400 samples.
        if (!(samples > 0.0f))
            samples = 0.0f;
        if (samples > 65535.0f)
            samples = 65535.0f;
        predelaySamples = static_cast<std::uint16_t>(samples);
        predelaySmoother.SetTarget(static_cast<float>(predelaySamples));
    }
    if (Changed(kModDepth))
        depth = Mapped(kModDepth);
    if (Changed(kSize))
        sizeSmoother.SetTarget(Mapped(kSize));
    if (Changed(kHighCut)) {
        highCut = Mapped(kHighCut);
        UpdateLowPass();
    }
}

// Allpass with gain 0.7 whose delay is the line's length plus m samples. It reads before it
// writes, and the value written includes the feedback from the delayed output.
float D::ModulatedAllpass(Line line, float x, float m) noexcept
{
    FXDelayLine& l = lines[line];
    const std::int32_t len = length[line];
    // A modulation that would reach past the newest cell, or a NaN, passes x through and leaves
    // the line unwritten. The silence count depends on knowing when this cannot happen.
    if (!(-m < static_cast<float>(len)))
        return x;
    // floor() keeps the fraction within 0..1 for negative m too: m = -2.25 gives j = -3 and r =
    // 0.75, so the read lies three quarters of the way from len - 3 to len - 2, which is len -
    // 2.25.
    const float jf = std::floor(m);
    const std::int32_t j = static_cast<std::int32_t>(jf);
    const float r = m - jf;
    const std::int32_t dist = j + len;
    const float cq = l.Cell(l.IndexAt(dist));
    const float cq1 = l.Cell(l.IndexAt(dist + 1));
    const float u = (cq1 - cq) * r + cq;
    const float v = x + 0.7f * u;
    l.Write(v);
    return u - 0.7f * v;
}

bool D::ModulatedLinesAlwaysWrite() const noexcept
{
    // |sin| <= 1, so |m| <= |depth| (a rounded product never exceeds it);
    // the lengths stay as they are while the size is settled.
    const float d = std::fabs(depth);
    // The phases must be finite because the sine of an infinity is NaN, which would make
    // ModulatedAllpass skip its write.
    return sizeSmoother.Settled() && d < static_cast<float>(length[kML]) && d < static_cast<float>(length[kMR]) &&
           std::isfinite(phi1) && std::isfinite(phi2);
}

bool D::TapsReadOlderCells() const noexcept
{
    auto older = [this](const Tap& tap, std::int32_t distance) {
        // The last sample of a block reads at distance - 16, so 17 is the smallest distance that
        // still finds a cell written before the block. The shortest tap, 195, falls below that
        // only at sizes under about 0.088.
        return distance >= 17 && distance < static_cast<std::int32_t>(lines[tap.line].Capacity());
    };
    for (int k = 0; k < kTapsPerSide; ++k)
        if (!older(kLeftTaps[k], tapLeft[k]) || !older(kRightTaps[k], tapRight[k]))
            return false;
    return true;
}

// Valid only while the lengths hold for the whole block and TapsReadOlderCells is true; Process
// checks both before calling.
void D::SumTapsAhead(float* yL, float* yR) const noexcept
{
    // Each tap line takes one value a sample before the taps are read, so
    // at sample n a tap at distance d reads what Read(d - 1 - n) reads now.
    // The sums take their terms in the order of the sample loop.
    float cells[16];
    for (int n = 0; n < 16; ++n)
        yL[n] = yR[n] = 0.0f;
    for (int k = 0; k < kTapsPerSide; ++k) {
        lines[kLeftTaps[k].line].ReadRun(tapLeft[k] - 1, 16, cells);
        for (int n = 0; n < 16; ++n)
            yL[n] += kLeftTaps[k].sign * cells[n];
        lines[kRightTaps[k].line].ReadRun(tapRight[k] - 1, 16, cells);
        for (int n = 0; n < 16; ++n)
            yR[n] += kRightTaps[k].sign * cells[n];
    }
}

void D::ProcessSilent(const float* inL, const float* inR, float* outL, float* outR) noexcept
{
    // The full loop on a silent tank with silent input stores only zeros and
    // reads only zeros: both sides' tap sums are +0, and a signed zero in a
    // cell can only ever meet other zeros before a sum with a non-zero value.
    // The smoothers are independent of each other: the ones nobody reads
    // take their sixteen ticks at once.
    decaySmoother.Skip(16);
    predelaySmoother.Skip(16);
    dampSmoother.Skip(16);
    // The increments are added one by one, as in the full loop, because a single addition of 16
    // increments could round differently and shift the later modulation.
    for (int n = 0; n < 16; ++n) {
        phi1 += phiInc1;
        phi2 += phiInc2;
    }
    const float yL = 0.0f;
    const float yR = 0.0f;
    if (mixSmoother.Still()) {
        const float mix = mixSmoother.current;
#if defined(__SSE2__)
        // The same products and sums, four samples at a time.
        const __m128 dry = _mm_set1_ps(1.0f - mix);
        const __m128 wetL = _mm_set1_ps(mix * kWetScale * yL);
        const __m128 wetR = _mm_set1_ps(mix * kWetScale * yR);
        for (int n = 0; n < 16; n += 4) {
            _mm_storeu_ps(outL + n, _mm_add_ps(_mm_mul_ps(dry, _mm_loadu_ps(inL + n)), wetL));
            _mm_storeu_ps(outR + n, _mm_add_ps(_mm_mul_ps(dry, _mm_loadu_ps(inR + n)), wetR));
        }
#else
        for (int n = 0; n < 16; ++n) {
            outL[n] = (1.0f - mix) * inL[n] + mix * kWetScale * yL;
            outR[n] = (1.0f - mix) * inR[n] + mix * kWetScale * yR;
        }
#endif
    } else {
        for (int n = 0; n < 16; ++n) {
            const float mix = mixSmoother.Next();
            outL[n] = (1.0f - mix) * inL[n] + mix * kWetScale * yL;
            outR[n] = (1.0f - mix) * inR[n] + mix * kWetScale * yR;
        }
    }
    // Moves the lines on by the same 16 values as the full loop, so the write positions are right
    // when sound returns.
    for (FXDelayLine& l : lines)
        l.WriteZeros(16);
}

void D::Process(float* const* inputs, float* const* outputs)
{
    const ScopedFlushDenormals flushDenormals;
    const float* inL = inputs[0];
    const float* inR = inputs[1];
    float* outL = outputs[0];
    float* outR = outputs[1];

    // Wrapping once a block keeps the phases small, where a float still resolves the tiny
    // increments. fmod keeps the sign of its argument, hence the correction for negative values.
    phi1 = std::fmod(phi1, kTwoPi);
    if (phi1 < 0.0f)
        phi1 += kTwoPi;
    phi2 = std::fmod(phi2, kTwoPi);
    if (phi2 < 0.0f)
        phi2 += kTwoPi;

    const bool silentInput = quirvel_fx::AllEqualZero(inL, 16) && quirvel_fx::AllEqualZero(inR, 16);
    const bool steadyLines = ModulatedLinesAlwaysWrite();
    // All four conditions are needed: input would have to enter the tank, a moving size changes
    // the lengths, and a short run may leave sound in older cells.
    if (skipSilence && silentInput && steadyLines && silentRun >= kLongestLine) {
        ProcessSilent(inL, inR, outL, outR);
        return;
    }

    // While the size is settled the lengths hold for the whole block.
    float tapSumL[16];
    float tapSumR[16];
    const bool taps = tapsAhead && sizeSmoother.Settled() && TapsReadOlderCells();
    if (taps)
        SumTapsAhead(tapSumL, tapSumR);

    for (int n = 0; n < 16; ++n) {
        const float decay = decaySmoother.Next();
        phi1 += phiInc1;
        phi2 += phiInc2;
        const float m1 = std::sin(phi1) * depth;
        const float m2 = std::sin(phi2) * depth;
        // Must come before any line is read in this sample, since the lengths and taps below
        // follow the size.
        if (!sizeSmoother.Settled()) {
            size = sizeSmoother.Next();
            UpdateLengths();
        }

        const float dryL = inL[n];
        const float dryR = inR[n];
        float x = (dryL + dryR) * 0.5f;
        // high-cut low-pass, then low-cut high-pass
        float y = lpB0 * x + lpS;
        // The single state carries the part of the next output that depends on this sample, so it
        // needs both the new y and the old x and is updated before x is replaced.
        lpS = lpB1 * x - lpA1 * y;
        x = y;
        y = hpB0 * x + hpS;
        hpS = hpB1 * x - hpA1 * y;
        x = y;

        const float p = predelaySmoother.Next();
        float xd = x;
        // A zero predelay takes the current sample directly, because the line receives it only
        // afterwards. The line is written even then, so a later increase finds real history.
        if (p > 0.0f)
            xd = lines[kPre].Read(static_cast<std::int32_t>(p));
        lines[kPre].Write(x);

        // Four allpasses in series smear the input into a dense burst before it enters both
        // halves.
        float s = lines[kD1].Allpass(xd, 0.75f, length[kD1]);
        s = lines[kD2].Allpass(s, 0.75f, length[kD2]);
        s = lines[kD3].Allpass(s, 0.625f, length[kD3]);
        s = lines[kD4].Allpass(s, 0.625f, length[kD4]);

        // left half
        float a = lines[kD].Read(length[kD] - 1) * decay + s;
        a = ModulatedAllpass(kML, a, m1);
        // Reads before the write below, as the filtered output of this line goes on to feed the
        // other half.
        float t = lines[kA].Read(length[kA]);
        lines[kA].Write(a);
        // Ticks once a sample and serves both halves. At 0 the line's output passes unchanged;
        // values nearer 1 hold more of the previous state and remove more treble.
        const float damp = dampSmoother.Next();
        zL = (1.0f - damp) * t + damp * zL;
        // The right half reads kB after this write, while the left half has read kD before its
        // write. Swapping the halves would therefore change both cross-feed delays by one sample.
        lines[kB].Write(lines[kL2].Allpass(zL, 0.5f, length[kL2]));

        // right half
        float b = lines[kB].Read(length[kB] - 1) * decay + s;
        b = ModulatedAllpass(kMR, b, m2);
        t = lines[kC].Read(length[kC]);
        lines[kC].Write(b);
        zR = (1.0f - damp) * t + damp * zR;
        // Closes the loop: the next sample's left half picks up kD, scaled by the decay.
        lines[kD].Write(lines[kR2].Allpass(zR, 0.5f, length[kR2]));

        float yL = 0.0f;
        float yR = 0.0f;
        if (taps) {
            yL = tapSumL[n];
            yR = tapSumR[n];
        } else {
            for (int k = 0; k < kTapsPerSide; ++k) {
                yL += kLeftTaps[k].sign * lines[kLeftTaps[k].line].Read(tapLeft[k]);
                yR += kRightTaps[k].sign * lines[kRightTaps[k].line].Read(tapRight[k]);
            }
        }
        const float mix = mixSmoother.Next();
        outL[n] = (1.0f - mix) * dryL + mix * kWetScale * yL;
        outR[n] = (1.0f - mix) * dryR + mix * kWetScale * yR;
    }

    // Count the samples over which only zeros went into the tank: every line
    // takes one value a sample when the modulated lines always write, so
    // after the longest line's length of them every cell holds zero.
    bool silentBlock = silentInput && steadyLines && hpS == 0.0f && lpS == 0.0f && zL == 0.0f && zR == 0.0f;
    // Looks at the 16 newest values in each line; older ones were checked in earlier blocks. One
    // non-zero value restarts the count.
    for (int i = 0; silentBlock && i < kLineCount; ++i)
        for (std::int32_t d = 1; silentBlock && d <= 16; ++d)
            silentBlock = lines[i].Read(d) == 0.0f;
    // The count stops growing once it reaches the threshold, so it cannot overflow during long
    // silence. Covering 10774 cells, the largest capacity, takes 674 silent blocks.
    if (!silentBlock)
        silentRun = 0;
    else if (silentRun < kLongestLine)
        silentRun += 16;
}

}  // namespace Korvane::fw_dsp

namespace Korvane::quirvel_fx {

using R = QuirvReverb<16, 48000>;

// Columns are predelay in seconds, size, low cut, high cut and modulation depth in samples. Even
// the shortest non-zero base length, 229, is 45 samples at size 0.2, above the largest depth of
// 38.4, so these rows let the modulated lines write on each sample.
const R::TypeRow R::kTypes[6] = {
    {0.02f, 1.0f, 200.0f, 10000.0f, 38.4f},  {0.075f, 1.5f, 100.0f, 3000.0f, 38.4f},
    {0.02f, 1.2f, 200.0f, 8000.0f, 21.6f},   {0.05f, 0.2f, 100.0f, 10000.0f, 21.6f},
    {0.006f, 0.3f, 1500.0f, 10000.0f, 21.6f}, {0.006f, 0.3f, 30.0f, 8000.0f, 21.6f},
};

R::QuirvReverb(IAllocator& lineArena) : QuirvFX(rows::kReverb, lineArena) {}
R::QuirvReverb(const fw_dsp::MappedParam* parameterRows, IAllocator& lineArena) : QuirvFX(parameterRows, lineArena) {}

void R::ProcessParams()
{
    using Dsp = fw_dsp::Dattorro<16, 48000, 9>;
    if (Changed(kType)) {
        int index = Choice(kType, 6, 2);
        if (index > 5)
            index = 5;
        const TypeRow& row = kTypes[index];
        // Stores the plain value in raw form and flags it, so the base ProcessParams treats it
        // like a host change. A type change thus overrides edits to these five parameters made in
        // the same block.
        auto put = [this](int p, float plain) {
            values[p] = rows::RawFromPlain(this->rows[p], plain);
            changed[p] = 1;
        };
        put(kPredelay, row.predelaySeconds);
        put(kSize, row.size);
        put(kLowCut, row.lowCut);
        put(kHighCut, row.highCut);
        put(kModDepth, row.depth);
        // The order matters: ProcessParams sets the new targets and Reset then jumps to them on
        // empty lines. Resetting first would leave the size and predelay gliding from the old
        // type.
        Dsp::ProcessParams();
        Dsp::Reset();
        Dsp::Init();
    } else {
        Dsp::ProcessParams();
    }
    ClearChanged();
}

}  // namespace Korvane::quirvel_fx
