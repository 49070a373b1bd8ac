/*
 * Each Render call turns the stored controls and pitch into 16 samples at 48 kHz, runs them
 * through the ensemble in place, then doubles them to 32 samples by linear interpolation.
 * ProcessParams, SetPitch, SetPhase and Trigger only store values, which Render picks up at block
 * rate. A trigger spans three blocks: one fades the old sound out, the next is silent while the
 * state restarts, and the third fades in. Amplitudes, gain and ensemble depth carry over between
 * blocks as a value and its difference from the block before.
 */
#include "oscmodes2/Harmo.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "dsptables/MorphWaveTables.h"
#include "oscslot/OscModule.h"

namespace Korvane::fw_dsp {

// Entry 8 is 0 in every row because interpolation at distance 7 also reads the entry after it.
const std::int16_t HarmoCore::kProfileTable[kProfiles][9] = {
    {16384, 3276, 0, 0, 0, 0, 0, 0, 0},
    {16384, 8192, 3276, 0, 0, 0, 0, 0, 0},
    {16384, 3276, 8192, 3276, 0, 0, 0, 0, 0},
    {16384, 3276, 3276, 8192, 3276, 0, 0, 0, 0},
    {16384, 3276, 3276, 3276, 8192, 3276, 0, 0, 0},
    {16384, 3276, 3276, 3276, 3276, 8192, 3276, 0, 0},
    {16384, 3276, 3276, 3276, 3276, 3276, 8192, 3276, 0},
    {16384, 8192, 3276, 3276, 3276, 3276, 3276, 8192, 0},
};

namespace {

// Gain of each profile: 3 x 2^28 / sqrt(mean square of the sum of its first
// eight amplitudes as harmonics 1..8 over 256 points).
std::array<std::int32_t, HarmoCore::kProfiles> BuildProfileGains() noexcept
{
    // Profile 0 has a mean square of (16384^2 + 3276^2) / 2, root about 11815, so its gain is
    // about 68162, or 2.08 in Q15. Gains above 1 are why they are kept in 32 bits.
    std::array<std::int32_t, HarmoCore::kProfiles> g{};
    for (int p = 0; p < HarmoCore::kProfiles; ++p) {
        double m = 0.0;
        for (int i = 0; i < 256; ++i) {
            double s = 0.0;
            for (int h = 1; h <= 8; ++h)
                s += HarmoCore::kProfileTable[p][h - 1] * std::sin(0.024543693 * i * h);
            m += s * s;
        }
        m /= 256.0;
        g[static_cast<std::size_t>(p)] = static_cast<std::int32_t>(805306368.0 / std::sqrt(m));
    }
    return g;
}

// Built while the module loads.
const std::array<std::int32_t, HarmoCore::kProfiles> gProfileGains = BuildProfileGains();

inline std::int16_t ToQ15(float v) noexcept
{
    const float x = 32767.0f * v;
    // Written as a negated comparison so that NaN also gives 0.
    if (!(x > 0.0f))
        return 0;
    if (x >= 32767.0f)
        return 32767;  // the fraction of a full-scale raw value exceeds 1
    return static_cast<std::int16_t>(x);
}

// Parabolic sine of a 32-bit phase, +-32768.
inline std::int32_t ParabolicWave(std::uint32_t phi) noexcept
{
    // g runs from -16384 to 16383 within each half cycle, so sq falls from 32768 to 0 and rises
    // again. The first half cycle is the negative one: phase 0 gives 0 and a quarter cycle gives
    // -32768.
    const std::int32_t g = static_cast<std::int32_t>((phi >> 16) & 0x7FFF) - 16384;
    const std::int32_t sq = (g * g) / 8192;
    return (phi & 0x80000000u) == 0 ? sq - 32768 : 32767 - sq;
}

// Zero is handled apart because __builtin_clz is undefined for it.
inline int BitLength(std::uint32_t v) noexcept { return v == 0 ? 0 : 32 - __builtin_clz(v); }

}  // namespace

const std::int32_t* HarmoCore::ProfileGains() noexcept { return gProfileGains.data(); }

HarmoCore::HarmoCore() noexcept
{
    centreSmoother.SetTime(0.01f);
    depthSmoother.SetTime(0.05f);
}

void HarmoCore::SetUp(void* buffer, std::uint32_t bytes) noexcept
{
    // Without a large enough buffer the line stays null and Render skips the ensemble, leaving the
    // partials dry.
    line = (buffer != nullptr && bytes >= kBufferBytes) ? static_cast<std::int16_t*>(buffer) : nullptr;
    position = 16384;
    shape = 16384;
    centre = 16384;
    depthControl = 16384;
    // C and D were just overwritten: recompute them from the smoothers at the
    // next parameter pass even when the smoothers already sit on their
    // targets (else a dry setting would keep half the ensemble depth).
    forceUpdate = true;
}

void HarmoCore::Reset() noexcept
{
    // Jumping to the targets leaves current equal to target, which ProcessParams would take as
    // nothing to do; forceUpdate makes it recompute both controls once.
    centreSmoother.ResetTo(centreSmoother.target);
    depthSmoother.ResetTo(depthSmoother.target);
    forceUpdate = true;
}

void HarmoCore::ProcessParams(bool c1, std::uint16_t p1, bool c2, std::uint16_t p2, bool c3,
                              std::uint16_t p3) noexcept
{
    if (c1)
        centreSmoother.SetTarget(RawFraction(p1));
    if (c3)
        depthSmoother.SetTarget(RawFraction(p3));
    if (c2) {
        const std::int32_t b = p2 >> 1;
        // Over the full range of param2, position rises from 3276 to 32766 while shape falls from
        // 16383 to 0.
        position = static_cast<std::int16_t>(3276 + ((b * 29491) >> 15));
        shape = static_cast<std::int16_t>(16383 + ((b * -16383) >> 15));
    }
    if (forceUpdate || centreSmoother.current != centreSmoother.target)
        centre = ToQ15(centreSmoother.Next());
    if (forceUpdate || depthSmoother.current != depthSmoother.target)
        depthControl = ToQ15(depthSmoother.Next());
    forceUpdate = false;
}

void HarmoCore::SetPhase(float phaseCycles) noexcept
{
    double p = static_cast<double>(phaseCycles);
    if (!std::isfinite(p))
        p = 0.0;
    // Wraps to one cycle, so -0.25 becomes 0.75. A tiny negative value can round up to exactly
    // 1.0, hence the cap below. The result takes effect only at the next restart.
    p -= std::floor(p);
    restartPhase = static_cast<std::uint32_t>(std::min(p * 4294967296.0, 4294967295.0));
}

void HarmoCore::Trigger(bool on) noexcept
{
    // Releases are ignored; a rising gate only requests the fade-out that leads to the restart.
    if (on)
        fadeOut = true;
}

void HarmoCore::ComputeAmplitudes() noexcept
{
    // Position spans the seven gaps between the eight profiles: 16384 gives q = 114688, so i = 3
    // and u = 16384, halfway between profiles 3 and 4. Capping i at 6 keeps i + 1 inside the
    // table.
    const std::int32_t q = 7 * static_cast<std::int32_t>(position);
    const int i = std::min(q >> 15, kProfiles - 2);
    const std::int32_t u = q - (i << 15) > 32767 ? 32767 : q - (i << 15);
    const std::int32_t z = 7 * static_cast<std::int32_t>(centre);
    const std::int16_t* pa = kProfileTable[i];
    const std::int16_t* pb = kProfileTable[i + 1];
    for (int k = 0; k < kPartials; ++k) {
        // Distance from partial k to the centre in Q15 partial steps. With centre 16384, z is 3.5
        // steps, so partials 3 and 4 are each half a step away; with profiles 3 and 4 both get
        // 9830, midway between 16384 and 3276.
        const std::int32_t d = std::abs((k << 15) - z);
        std::int32_t a = 0;
        if (d < (8 << 15)) {
            const int fd = d >> 15;
            const std::int32_t fr = d & 0x7FFF;
            const std::int32_t ai = pa[fd] + (((pa[fd + 1] - pa[fd]) * fr) >> 15);
            const std::int32_t bi = pb[fd] + (((pb[fd + 1] - pb[fd]) * fr) >> 15);
            a = ai + (((bi - ai) * u) >> 15);
        }
        // Stored as previous minus new, so the difference must be taken before the amplitude is
        // overwritten.
        amplitudeDelta[k] = static_cast<std::int16_t>(amplitude[k] - a);
        amplitude[k] = static_cast<std::int16_t>(a);
    }
    const std::int32_t* gains = ProfileGains();
    const std::int32_t g =
        gains[i] + static_cast<std::int32_t>((static_cast<std::int64_t>(gains[i + 1] - gains[i]) * u) >> 15);
    gainDelta = gain - g;
    gain = g;
}

void HarmoCore::RenderPartials(std::int16_t* s) noexcept
{
    const std::int32_t c = balance;
    const std::int32_t cs = 32767 - c;
    for (int j = 0; j < kHalf; ++j) {
        const std::int32_t w = 15 - j;
        std::int64_t sum = 0;
        for (int k = 0; k < sounding; ++k) {
            // The product wraps modulo 2^32, which is a whole number of cycles, so all partials
            // stay locked to the one phase.
            const std::uint32_t ph = static_cast<std::uint32_t>(2 * k + 1) * phase;
            const int lv = level[k];
            const std::int16_t(*pairs)[2] = MipWaveTables[0] + MipLevelStart[lv];
            // Level lv has 1024 >> lv steps per cycle: the top 10 - lv bits pick the pair and the
            // next 15 bits are the fraction. The read at idx + 1 can reach one pair past the last
            // index.
            const std::uint32_t idx = ph >> (22 + lv);
            const std::int32_t fr = static_cast<std::int32_t>((ph >> (7 + lv)) & 0x7FFF);
            // The shift by 16 halves the blend of the two waves; the shift by 14 after
            // interpolation restores the scale.
            const std::int32_t v0 = (c * pairs[idx][0] + cs * pairs[idx][1]) >> 16;
            const std::int32_t v1 = (c * pairs[idx + 1][0] + cs * pairs[idx + 1][1]) >> 16;
            const std::int32_t v = (v0 * (32768 - fr) + v1 * fr) >> 14;
            const std::int32_t amp = amplitude[k] + ((w * amplitudeDelta[k]) >> 3);
            sum += (static_cast<std::int64_t>(amp) * v) >> 15;
        }
        const std::int64_t g = static_cast<std::int64_t>(gain) + ((static_cast<std::int64_t>(w) * gainDelta) >> 3);
        const std::int64_t y = (sum * g) >> 15;
        s[j] = static_cast<std::int16_t>(std::clamp<std::int64_t>(y, -16384, 16383));
        phase += increment;
    }
}

void HarmoCore::RenderEnsemble(std::int16_t* s) noexcept
{
    constexpr std::int32_t kMask = kDelay - 1;
    std::uint32_t phi = static_cast<std::uint32_t>(modPhase);
    for (int j = 0; j < kHalf; ++j) {
        const std::int32_t x = s[j];
        line[writeIndex] = static_cast<std::int16_t>((x * inputGain) >> 15);
        if (valid < kDelay)
            ++valid;
        const std::int32_t h = depth + ((15 - j) * depthDelta) / 16;
        // Advances the modulation by 13421 / 2^32 cycles per sample, about 0.15 Hz at 48 kHz.
        phi += 13421u;
        std::int32_t taps = 0;
        for (int t = 0; t < 2; ++t) {
            const std::int32_t l = ParabolicWave(phi + (t == 0 ? 0u : 0x40000000u));
            // Each voice reads around 1024 samples back and swings at most 512 either way at full
            // depth, so the delay stays within 512 to 1536 samples of the 2048-sample line. The
            // voices are a quarter cycle apart.
            const std::int64_t pos = (static_cast<std::int64_t>(writeIndex - 1024) << 16) +
                                     (static_cast<std::int64_t>(l) * h) / 32;
            const std::int64_t i0 = pos >> 16;
            const std::int32_t fr = static_cast<std::int32_t>(pos & 0xFFFF);
            // Samples further back than the line has been written read 0.
            const std::int64_t back0 = writeIndex - i0;
            const std::int32_t a = back0 < valid ? line[i0 & kMask] : 0;
            const std::int32_t b = back0 - 1 < valid ? line[(i0 + 1) & kMask] : 0;
            taps += a + static_cast<std::int32_t>((static_cast<std::int64_t>(b - a) * fr) >> 16);
        }
        // Depth also sets the mix: 0 leaves the input dry, and full depth gives about half the
        // input plus half the sum of both taps.
        const std::int64_t y = x + ((static_cast<std::int64_t>(taps - x) * h) >> 16);
        s[j] = static_cast<std::int16_t>(std::clamp<std::int64_t>(y, -32768, 32767));
        writeIndex = (writeIndex + 1) & kMask;
    }
    modPhase = static_cast<std::int32_t>(phi);
}

void HarmoCore::Render(std::int16_t* out) noexcept
{
    if (restartCountdown != 0) {
        restartCountdown = 0;
        std::fill(out, out + 32, std::int16_t{0});
        std::fill(std::begin(amplitude), std::end(amplitude), std::int16_t{0});
        std::fill(std::begin(amplitudeDelta), std::end(amplitudeDelta), std::int16_t{0});
        gain = 0;
        gainDelta = 0;
        writeIndex = 0;
        modPhase = 0;
        depthDelta = 0;
        depth = 0;
        inputGain = 0;
        // Marks the whole line as unwritten, so old samples read as 0 without clearing the buffer.
        valid = 0;
        phase = restartPhase;
        sounding = kPartials;
        // Takes the step up from zero amplitude in this silent block, so the next one starts at
        // its level and the fade-in alone shapes the onset.
        ComputeAmplitudes();
        fadeIn = true;
        lastOutput = 0;
        return;
    }

    // Oscillator set-up. A frequency that is not positive and finite is
    // silent, like one above the highest partial limit.
    const float f = frequency;
    if (f > 0.0f && f <= 10800.0f) {
        increment = static_cast<std::uint32_t>(f * 89478.484f);
        // The highest odd partial stays below 21600 Hz, under half the 48 kHz rate: at 2000 Hz
        // five partials sound, up to 9 x 2000 = 18000 Hz.
        sounding = std::min(static_cast<std::int32_t>(10800.0f / f), kPartials);
        // The factor is 1024 / 48000, giving table steps per sample at level 0. At 440 Hz that is
        // 9, bit length 4, so level 4 with 64 steps is read at about 0.59 steps per sample.
        for (int k = 0; k < kPartials; ++k)
            level[k] = std::min(BitLength(static_cast<std::uint32_t>(f * static_cast<float>(2 * k + 1) * 0.021333333f)),
                                kMipLevels - 1);
    } else {
        increment = 0;
        sounding = 0;
    }
    balance = static_cast<std::int16_t>(32767 - 2 * shape);

    depthDelta = static_cast<std::int16_t>(depth - depthControl);
    depth = depthControl;
    // Input to the line rises from 0 after a restart and reaches full level after 683 blocks,
    // about 0.23 s.
    inputGain = static_cast<std::int16_t>(std::min<std::int32_t>(inputGain + 48, 32767));

    ComputeAmplitudes();

    std::int16_t s[kHalf];
    RenderPartials(s);
    if (line != nullptr)
        RenderEnsemble(s);

    std::int32_t p = lastOutput;
    for (int j = 0; j < kHalf; ++j) {
        // The first output of each pair is the midpoint between the previous and current sample;
        // lastOutput carries the previous one across blocks.
        std::int32_t a = (p + s[j]) >> 1;
        std::int32_t b = s[j];
        if (fadeIn) {
            a = (a * j) >> 4;
            b = (b * j) >> 4;
        }
        if (fadeOut) {
            a = (a * (16 - j)) >> 4;
            b = (b * (16 - j)) >> 4;
        }
        out[2 * j] = static_cast<std::int16_t>(a);
        out[2 * j + 1] = static_cast<std::int16_t>(b);
        p = s[j];
    }
    lastOutput = static_cast<std::int16_t>(p);
    fadeIn = false;
    if (fadeOut) {
        fadeOut = false;
        // Makes the next call the silent restart block, once the fade has brought the output down
        // to 1/16.
        restartCountdown = 1;
    }
}

}  // namespace Korvane::fw_dsp
