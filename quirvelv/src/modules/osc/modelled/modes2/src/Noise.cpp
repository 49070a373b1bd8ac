/*
 * Generates percussive noise and metallic tones at 96 kHz. Rate-reduced noise and a set of square
 * waves are crossfaded, filtered, chopped by a gate with random timing and finally mixed with a
 * wavetable tone. SetParam1 moves the source, filters and gate together through three zones, while
 * the other setters handle rates and tone. Render reads these controls once per block, and its
 * counters and filter states continue into the next block until Trigger resets them.
 */
#include "oscmodes2/Noise.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "dsptables/MorphWaveTables.h"
#include "oscmodes2/SharedRandom.h"

namespace Korvane::fw_dsp {

namespace {

// These are flips per second with the pitch control at 0. The slopes add four times the base at
// 32767, so the whole set rises fivefold and keeps its ratios.
constexpr int kSquareBase[NoiseCore::kSquares] = {613, 1105, 910, 1562, 2392, 1614};
constexpr float kSquareSlope[NoiseCore::kSquares] = {0.07483138f, 0.13489181f, 0.111087374f,
                                                     0.19067964f, 0.2920011f,  0.1970275f};

// (b x k) >> 15 with an arithmetic shift.
constexpr std::int32_t MulQ15(std::int32_t b, std::int32_t k) noexcept
{
    return static_cast<std::int32_t>((static_cast<std::int64_t>(b) * k) >> 15);
}

constexpr std::int32_t Shift15(std::int64_t v) noexcept { return static_cast<std::int32_t>(v >> 15); }

}  // namespace

// Code 0 is 10.5 Hz and code 32767 is 11 octaves higher, about 21504 Hz.
double NoiseCore::CodeFrequency(int code) noexcept
{
    return 10.5 * std::exp2(static_cast<double>(code) * 0.0003357036);
}

std::int32_t NoiseCore::HoldLength(int u) noexcept
{
    const double v = static_cast<double>(u);
    // The hold runs from 1200 samples at u = 0 down to 4 at u = 32767. The lower bound of 1 keeps
    // the countdown in Render valid.
    return std::max<std::int32_t>(1, static_cast<std::int32_t>(96000.0 / (80.0 + v * v * v * 5.662123e-10)));
}

std::int32_t NoiseCore::GatePeriod(int c, int x, int r) noexcept
{
    const double cc = static_cast<double>(c);
    const double c3 = cc * cc * cc;
    // This is the product of a rate term and a jitter term, multiplied out. With x = 0 the random
    // value has no effect, and c = 32767 gives a denominator near 1000, a period of about 96
    // samples.
    const double den = 1.0 + c3 * 2.8395886e-11 +
                       static_cast<double>(r) * static_cast<double>(x) * (c3 * 2.6447344e-20 + 9.313794e-10);
    // A denominator that is not above 1 (or a period below one sample) would
    // leave both gate states without length.
    if (!(den > 1.0))
        return 96000;
    return std::max<std::int32_t>(1, static_cast<std::int32_t>(96000.0 / den));
}

void NoiseCore::HighPassCoefficients(int code, std::int32_t& pole, std::int32_t& gain) noexcept
{
    // Bilinear one-pole design in Q14. The low-pass shares the same pole and differs in its gain,
    // t / (1 + t).
    const double t = std::tan(std::numbers::pi * CodeFrequency(code) / 96000.0);
    pole = static_cast<std::int32_t>((1.0 - t) / (1.0 + t) * 16384.0);
    gain = static_cast<std::int32_t>(1.0 / (1.0 + t) * 16384.0);
}

void NoiseCore::LowPassCoefficients(int code, std::int32_t& pole, std::int32_t& gain) noexcept
{
    const double t = std::tan(std::numbers::pi * CodeFrequency(code) / 96000.0);
    pole = static_cast<std::int32_t>((1.0 - t) / (1.0 + t) * 16384.0);
    gain = static_cast<std::int32_t>(t / (1.0 + t) * 16384.0);
}

void NoiseCore::UpdateFilters() noexcept
{
    HighPassCoefficients(c.highPassCode, hpPole, hpGain);
    LowPassCoefficients(c.lowPassCode, lpPole, lpGain);
}

void NoiseCore::ClearControls() noexcept
{
    c = Controls{};
    UpdateFilters();
}

// The zones split the range into thirds and meet without audible steps: sourceMix is 0 at the
// first border and passes from 16381 to 16384 at the second. Zone one is gated noise, zone two
// fades to the six squares, and zone three fades on to two of them while the low-pass closes and
// the high-pass rises.
void NoiseCore::SetParam1(std::uint16_t raw) noexcept
{
    const std::int32_t b = raw >> 1;
    const std::int64_t b64 = b;
    if (raw <= 21845) {
        c.lowPassCode = 32767;
        c.sourceMix = 0;
        c.gateRateCode = static_cast<std::int16_t>(MulQ15(b, 15234) + 27689);
        c.gateJitter = static_cast<std::int16_t>(MulQ15(b, -23592) + 7864);
        c.gateDuty = static_cast<std::int16_t>(MulQ15(b, 74019) + 8094);
        c.highPassCode = static_cast<std::int16_t>(MulQ15(b, -60948) + 29163);
    } else if (raw <= 43689) {
        c.lowPassCode = 32767;
        c.sourceMix = static_cast<std::int16_t>(Shift15(49152 * b64 - 536887296));
        c.gateRateCode = 32767;
        c.gateJitter = 0;
        c.gateDuty = static_cast<std::int16_t>(Shift15(214800795 - 19665 * b64) + 32767);
        c.highPassCode = 8847;
    } else {
        c.lowPassCode = static_cast<std::int16_t>(Shift15(644209050 - 29490 * b64) + 32767);
        c.sourceMix = static_cast<std::int16_t>(Shift15(49152 * b64 - 1073725440) + 16384);
        c.gateRateCode = 32767;
        c.gateJitter = 0;
        c.gateDuty = static_cast<std::int16_t>(Shift15(19659 * b64 - 429450855) + 26214);
        c.highPassCode = static_cast<std::int16_t>(Shift15(56031 * b64 - 1223997195) + 8847);
    }
    // The coefficients are cached, so they have to be recomputed whenever either filter code
    // changes.
    UpdateFilters();
}

void NoiseCore::SetParam2(std::uint16_t raw) noexcept
{
    c.noiseRate = static_cast<std::int16_t>(raw >> 1);
    c.squarePitch = static_cast<std::int16_t>(raw >> 1);
}

void NoiseCore::SetParam3(std::uint16_t raw) noexcept
{
    c.toneShape = static_cast<std::int16_t>(raw >> 1);
    // The cap holds the tone to about 70% of the mix, so some noise remains at the top of the
    // range.
    c.toneAmount = static_cast<std::int16_t>(std::min<std::int32_t>(raw >> 1, 22796));
}

void NoiseCore::Trigger(bool on) noexcept
{
    if (!on)
        return;
    // A count of 1 makes the first sample draw fresh noise. The zero gate count with state 0 makes
    // the next Render flip straight to open. The tone phase is left running.
    holdCountdown = 1;
    held = 0;
    std::fill(std::begin(squareCountdown), std::end(squareCountdown), 0);
    squareBits = 0;
    previousInput = 0;
    highPass = 0;
    previousHighPass = 0;
    lowPass = 0;
    gateCountdown = 0;
    gateState = 0;
}

void NoiseCore::Render(std::int16_t* out) noexcept
{
    NoiseRandom::Scope random;

    // Noise hold length and square periods for this block.
    const std::int32_t hold = HoldLength(c.noiseRate);
    std::int32_t period[kSquares];
    // Periods are in Q14 samples: 96000 x 16384 divided by the flip rate. The shortest is about 8
    // samples, so one flip per sample is enough below.
    for (int k = 0; k < kSquares; ++k)
        period[k] = static_cast<std::int32_t>(1572864000.0f /
                                              (kSquareSlope[k] * static_cast<float>(c.squarePitch) +
                                               static_cast<float>(kSquareBase[k])));

    // Gate period and open / closed times, one random draw per block.
    gatePeriod = GatePeriod(c.gateRateCode, c.gateJitter, random.Draw());
    // A duty of 8094 with a period of 96 gives 23 samples open and 73 closed.
    const std::int32_t open = std::clamp<std::int32_t>(
        static_cast<std::int32_t>(static_cast<float>(c.gateDuty) / 32767.0f * static_cast<float>(gatePeriod)), 0,
        gatePeriod);
    const std::int32_t closed = gatePeriod - open;
    auto advanceGate = [&]() noexcept {
        // At most two flips: one of the two states has a length of 1 or more.
        for (int n = 0; n < 2 && gateCountdown <= 0; ++n) {
            gateState ^= 1;
            // Adding instead of assigning keeps a zero-length state from using up time: with open
            // = 0 the second flip moves on to closed in the same call.
            gateCountdown += gateState != 0 ? open : closed;
        }
        if (gateCountdown <= 0)
            gateCountdown = 1;
    };
    if (gateCountdown <= 0)
        advanceGate();

    const std::int16_t* t1 = TriMorphTables;
    // The second table switches where toneMix reaches 0, at the centre of the range, so the change
    // is not heard. Moving away to either side brings in more of the table for that side.
    const std::int16_t* t2 = TriMorphTables + (c.toneShape <= 16383 ? 1 : 2) * kTriMorphStride;
    const std::int32_t toneMix = std::abs(static_cast<std::int32_t>(c.toneShape) - 16384);
    float f = frequency;
    if (!(f > 0.0f))
        f = 0.0f;
    if (f > 48000.0f)
        f = 48000.0f;
    // The phase covers one cycle in 32 bits and wraps by unsigned overflow. The 48000 Hz cap gives
    // an increment of 2^31, which still fits.
    const std::uint32_t increment = static_cast<std::uint32_t>(static_cast<double>(f) * 4294967296.0 / 96000.0);
    const std::int32_t h = c.sourceMix;
    const std::int32_t tone = c.toneAmount;

    for (int i = 0; i < kBlock; ++i) {
        // 1. Rate-reduced noise.
        if (holdCountdown <= 1) {
            held = static_cast<std::int16_t>((static_cast<std::int32_t>(random.Draw()) * 12) >> 4);
            holdCountdown = hold;
        } else {
            --holdCountdown;
        }
        const std::int32_t n = held;

        // 2. Squares.
        for (int k = 0; k < kSquares; ++k) {
            const std::int32_t before = squareCountdown[k];
            // Takes one sample, 16384 in Q14, off the count. The overshoot stays in the count when
            // the period is added, so the average pitch is accurate to a fraction of a sample.
            squareCountdown[k] = before - 16384;
            if (before <= 16384) {
                squareCountdown[k] += period[k];
                squareBits ^= 1 << k;
            }
        }
        // Three squares high gives 0, and none or six give -21000 or 21000. The two-square source
        // below weights its bits 1 and 2, which yields four even levels from -31800 to 31800.
        const std::int32_t m6 = static_cast<std::int32_t>(__builtin_popcount(static_cast<unsigned>(squareBits))) * 7000 - 21000;
        const std::int32_t m2 = (squareBits & 3) * 21200 - 31800;

        // 3. Source crossfade.
        std::int32_t x;
        if (h < 16384)
            x = n + (((m6 - n) * h) >> 14);
        else
            x = m6 + (((m2 - m6) * (h - 16384)) >> 14);

        // 4. High-pass then low-pass.
        const std::int64_t y64 = ((static_cast<std::int64_t>(hpPole) * highPass) >> 14) +
                                 ((static_cast<std::int64_t>(x - previousInput) * hpGain) >> 14);
        const std::int32_t y = static_cast<std::int32_t>(std::clamp<std::int64_t>(y64, -(1 << 20), 1 << 20));
        previousInput = x;
        // highPass still holds the previous output here, as the low-pass needs the sum of two
        // successive inputs; it is updated afterwards.
        const std::int64_t z64 = ((static_cast<std::int64_t>(lpPole) * lowPass) >> 14) +
                                 ((static_cast<std::int64_t>(lpGain) * (y + highPass)) >> 14);
        const std::int32_t z = static_cast<std::int32_t>(std::clamp<std::int64_t>(z64, -16384, 16383));
        previousHighPass = highPass;
        highPass = y;
        lowPass = z;

        // 5. Gate.
        const std::int32_t gated = z * gateState;
        --gateCountdown;
        if (gateCountdown <= 0)
            advanceGate();

        // 6. Tone.
        const std::uint32_t idx = tonePhase >> 22;
        const std::int32_t fr = static_cast<std::int32_t>((tonePhase >> 6) & 0xFFFF);
        const std::int32_t a1 = t1[idx] + (((t1[idx + 1] - t1[idx]) * fr) >> 16);
        const std::int32_t a2 = t2[idx] + (((t2[idx + 1] - t2[idx]) * fr) >> 16);
        const std::int32_t toneValue = a1 + ((a2 * toneMix) >> 14);
        tonePhase += increment;

        // 7. Mix.
        const std::int32_t nn = (gated * 6) >> 4;
        // Crossfades from the noise, scaled to 6/16, towards the tone: tone = 16384 lands halfway
        // between them.
        const std::int32_t o = nn + ((tone * (toneValue - nn)) >> 15);
        out[i] = static_cast<std::int16_t>(std::clamp(o, -32768, 32767));
    }
}

}  // namespace Korvane::fw_dsp
