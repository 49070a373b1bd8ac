/*
 * Synthesises a plucked string in blocks of 32 samples. An exciter running at 48 kHz mixes
 * comb-filtered noise with one pulse at the start of the note, doubles the result to 96 kHz and
 * feeds it to a string loop whose delay sets the pitch. Both delay lines live in a buffer supplied
 * through SetBuffer; without it the output is silence. Trigger arms a countdown during which
 * Render puts out zeros while it resets the state and clears the lines piece by piece. The setters
 * store controls that later blocks read, except the pulse's width and height, which are fixed when
 * the note starts.
 */
#include "oscmodes2/KarplusStrong.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "dsptables/OnePoleNoteTables.h"
#include "oscmodes2/SharedRandom.h"

namespace Korvane::fw_dsp {

namespace {

// Wrapping by mask works for negative positions too, but needs kRing to be a power of two.
constexpr int kMask = KarplusStrongCore::kRing - 1;
constexpr std::int64_t kQ31Max = 2147483647;
// Note number of the lowest playable frequency.
const float kLowestFrequencyNote =
    static_cast<float>(69.0 + 12.0 * std::log2(static_cast<double>(KarplusStrongCore::kLowestFrequency) / 440.0));

// The range is half that of a 16-bit sample, which leaves headroom where two such values are
// summed.
inline std::int32_t Clamp16(std::int64_t v) noexcept
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, -16384, 16383));
}

inline std::int16_t Saturate16(std::int64_t v) noexcept
{
    return static_cast<std::int16_t>(std::clamp<std::int64_t>(v, -32768, 32767));
}

// Pole and gain (Q30) of the one-pole note low-pass at fractional note n
// (0..136), linearly interpolated between neighbouring notes.
inline void LoopFilter(int rate, float n, std::int32_t& pole, std::int32_t& gain) noexcept
{
    // Written as a negated test so that a NaN note also becomes 0 instead of reaching the integer
    // cast.
    if (!(n > 0.0f))
        n = 0.0f;
    if (n > static_cast<float>(kOnePoleMaxNote))
        n = static_cast<float>(kOnePoleMaxNote);
    const int i = static_cast<int>(n);
    const float f = n - static_cast<float>(i);
    const std::int32_t* t = OnePoleNoteTables[rate];
    // Note 60.25 gives i = 60 and f = 0.25, a quarter of the way to entry 61. At the top note f is
    // 0, but t[i + 1] is still read, so that entry has to exist.
    pole = t[i] + static_cast<std::int32_t>(static_cast<float>(t[i + 1] - t[i]) * f);
    gain = t[kOnePoleGainOffset + i] +
           static_cast<std::int32_t>(static_cast<float>(t[kOnePoleGainOffset + i + 1] - t[kOnePoleGainOffset + i]) * f);
}

// Linearly interpolated read of a ring at a Q14 position.
inline std::int32_t ReadQ14(const std::int16_t* line, std::int64_t q14) noexcept
{
    // The shift rounds down for negative positions as well, so the fraction stays in 0..16383 and
    // the read remains continuous across the ring's start.
    const std::int64_t i = q14 >> 14;
    const std::int32_t frac = static_cast<std::int32_t>(q14 & 16383);
    const std::int32_t a = line[i & kMask];
    const std::int32_t b = line[(i + 1) & kMask];
    return a + (((b - a) * frac) >> 14);
}

}  // namespace

void KarplusStrongCore::SetBuffer(void* buffer, std::uint32_t bytes) noexcept
{
    // A missing or short buffer leaves both pointers null, which Render tests before it touches
    // the lines.
    if (buffer == nullptr || bytes < kBufferBytes) {
        exLine = nullptr;
        stLine = nullptr;
        return;
    }
    exLine = static_cast<std::int16_t*>(buffer);
    stLine = exLine + kRing;
}

void KarplusStrongCore::ClearControls() noexcept
{
    std::fill(std::begin(controls), std::end(controls), std::int16_t{0});
    std::fill(std::begin(previousControls), std::end(previousControls), std::int16_t{0});
}

// Raw 0 gives kX = 6553 and kV = 32767; raw 65535 gives 32766 and 9831. Turning up therefore opens
// the noise filter and moves the mix from the pulse towards the noise.
void KarplusStrongCore::SetParam1(std::uint16_t raw) noexcept
{
    const std::int32_t p = raw >> 1;
    controls[kX] = static_cast<std::int16_t>(6553 + ((p * 26214) >> 15));
    controls[kV] = static_cast<std::int16_t>(32767 - ((p * 22937) >> 15));
}

// StartNote reads kA and kW, so a change here is heard from the next note on and leaves a sounding
// one alone.
void KarplusStrongCore::SetParam2(std::uint16_t raw) noexcept
{
    const std::int32_t q = ((raw / 2) * 11469) >> 15;
    controls[kA] = static_cast<std::int16_t>(13106 + q);
    controls[kW] = static_cast<std::int16_t>(8191 + q);
}

void KarplusStrongCore::SetParam3(std::uint16_t raw) noexcept
{
    const std::int32_t p = raw >> 1;
    // Spans 13106 to 32766, which RenderString turns into a loop gain from about 0.91 to just
    // under 1.
    controls[kK] = static_cast<std::int16_t>(13106 + ((p * 19661) >> 15));
    controls[kY] = static_cast<std::int16_t>(8191 + ((p * 3) >> 2));
}

void KarplusStrongCore::SetPitch(float hz, float midiNote) noexcept
{
    if (!(midiNote >= kLowestNote)) {  // also a note that is not a number
        midiNote = kLowestNote;
        hz = kLowestNoteHz;
    }
    // The string's delay line holds 4,096 samples at 96 kHz: a lower
    // frequency would need a longer delay than the ring can give.
    if (!(hz >= kLowestFrequency)) {
        hz = kLowestFrequency;
        midiNote = kLowestFrequencyNote;
    }
    if (hz > 24000.0f)
        hz = 24000.0f;
    frequency = hz;
    note = midiNote;
}

// Note off mutes the exciter's noise but leaves the string loop running, so the note rings out.
// Note on defers the reset to Render, which spreads the clearing over several blocks.
void KarplusStrongCore::Trigger(bool on) noexcept
{
    if (on) {
        countdown = kTriggerBlocks;
        mute = false;
    } else {
        mute = true;
    }
}

void KarplusStrongCore::StartNote() noexcept
{
    stSmoothed = 0;
    stFilter = 0;
    stLastOut = 0;
    stWritePos = 0;
    // The pulse keeps this period for the whole note, while the comb and string delays follow
    // later calls to SetPitch.
    const float d = 48000.0f / frequency;
    exPeriod = d;
    exPeriodLen = static_cast<std::int32_t>(std::ceil(d));
    exInvPeriod = 1.0f / d;
    exBurstWidth = std::exp2(3.0f * static_cast<float>(controls[kW]) / 16384.0f);
    exBurstAmp = std::exp2(static_cast<float>(controls[kA]) / 4096.0f) * 32768.0f;
    // Counts up without wrapping, because RenderExciter also uses it as the time since the start
    // of the note.
    exWritePos = 0;
    exLastRead = 0;
    exLastFilter = 0;
}

void KarplusStrongCore::Render(std::int16_t* out) noexcept
{
    if (countdown >= 1) {
        const std::int32_t c = countdown--;
        if (c == kTriggerBlocks) {
            StartNote();
        } else if (exLine != nullptr) {
            // The chunks are cleared from the top down: c = 2 clears 256..511 and c = 1 clears
            // 0..255, after which the next block sounds.
            const int chunk = (c - 1) * 256;
            std::memset(exLine + chunk, 0, 256 * sizeof(std::int16_t));
            std::memset(stLine + chunk, 0, 256 * sizeof(std::int16_t));
        }
        std::fill(out, out + 32, std::int16_t{0});
        return;
    }
    if (exLine == nullptr) {
        std::fill(out, out + 32, std::int16_t{0});
        return;
    }
    std::int16_t excitation[32];
    RenderExciter(excitation);
    RenderString(excitation, out);
    // Stored after rendering, so the next block's delay glide starts where this one was heading.
    previousFrequency = frequency;
}

void KarplusStrongCore::RenderExciter(std::int16_t* out32) noexcept
{
    // The delay is in Q14 samples: 480 Hz gives 1638400, which is 100 samples.
    const std::int64_t delay = static_cast<std::int64_t>(786432000.0f / frequency + 0.5f);  // 48000 x 16384
    LoopFilter(kOnePoleRate48k, note + 96.0f * static_cast<float>(controls[kX]) / 32768.0f, a1, b1);

    const std::int64_t vFrom = static_cast<std::int64_t>(previousControls[kV]) << 16;
    const std::int64_t vTo = static_cast<std::int64_t>(controls[kV]) << 16;

    NoiseRandom::Scope random;
    std::int32_t s[16];
    for (int k = 0; k < 16; ++k) {
        // Ramps the mix in Q31 from the previous block's kV and lands exactly on the new value at
        // k = 15, which avoids a step between blocks.
        const std::int64_t v = vFrom + ((vTo - vFrom) * (k + 1)) / 16;
        const std::int32_t pos = exWritePos + k;
        const std::int32_t r = ReadQ14(exLine, (static_cast<std::int64_t>(pos) << 14) - delay);
        const std::int32_t noise = random.Draw();
        // Noise enters at 1/32 and the value one period back returns at 31675/32768, about 0.967.
        // This comb gives the noise its pitch, and the gain below 1 keeps it from building up
        // without limit.
        exLine[pos & kMask] = Saturate16((noise >> 5) + ((static_cast<std::int64_t>(r) * 31675) >> 15));
        const std::int64_t h = ((static_cast<std::int64_t>(exLastRead + r) * b1) >> 30) +
                               ((static_cast<std::int64_t>(a1) * exLastFilter) >> 30);
        exLastRead = r;
        exLastFilter = static_cast<std::int32_t>(std::clamp<std::int64_t>(h, INT32_MIN / 2, INT32_MAX / 2));
        // Shifting a Q31 weight by 30 leaves a gain of two, so the noise is scaled by 2(1 - v) and
        // the pulse below by 2v. Mute acts on the noise term alone.
        std::int64_t sample = mute ? 0 : ((kQ31Max - v) * exLastFilter) >> 30;

        if (pos < exPeriodLen) {
            // The sinc peaks where z is 0, at pos = period / (2 x width): a period of 100 and a
            // width of 4 put it at 12.5. The sine window brings the pulse to zero at both ends of
            // the period, and the clamp drops the negative lobes.
            const double u = 2.0 * std::numbers::pi * static_cast<double>(pos) / static_cast<double>(exPeriod);
            const double z = u * static_cast<double>(exBurstWidth) - std::numbers::pi;
            const double sinc = z == 0.0 ? 1.0 : std::sin(z) / z;
            const double w = std::min(2.0 * std::sin(0.5 * u), 1.0);
            const double b = std::clamp(w * sinc * static_cast<double>(exBurstAmp), 0.0, 32767.0);
            sample += (v * static_cast<std::int64_t>(b)) >> 30;
        }
        s[k] = Clamp16(sample);
    }
    exWritePos += 16;
    // The position only tells whether the first period is still running;
    // keep it bounded without changing its place in the ring.
    if (exWritePos >= (1 << 30))
        exWritePos -= (1 << 29);

    // Doubles the rate by putting the midpoint before each new sample: after 0, a value of 100
    // yields 50 and 100. The last value is carried over so that blocks join smoothly.
    std::int32_t p = exLastOut;
    for (int k = 0; k < 16; ++k) {
        out32[2 * k] = static_cast<std::int16_t>((p + s[k]) >> 1);
        out32[2 * k + 1] = static_cast<std::int16_t>(s[k]);
        p = s[k];
    }
    exLastOut = p;
    std::copy(std::begin(controls), std::end(controls), std::begin(previousControls));
}

void KarplusStrongCore::RenderString(const std::int16_t* x, std::int16_t* out32) noexcept
{
    const std::int64_t dOld = static_cast<std::int64_t>(1572864000.0 / previousFrequency + 0.5);  // 96000 x 16384
    const std::int64_t dNew = static_cast<std::int64_t>(1572864000.0 / frequency + 0.5);
    LoopFilter(kOnePoleRate96k, note + 120.0f * static_cast<float>(controls[kY]) / 32768.0f, a2, b2);
    // The loop gain is 1 - k²/4 in Q30. At kK = 32766 it is 1073741823, one step below unity, so
    // the loop still loses energy.
    const double k = 1.0 - static_cast<double>(controls[kK]) / 32768.0;
    const std::int64_t feedback = static_cast<std::int64_t>(1073741824.0 * (0.75 + 0.25 * (1.0 - k * k)));

    std::int32_t w = stWritePos;
    std::int32_t sPrev = stSmoothed;
    std::int64_t g = stFilter;
    std::int64_t yPrev = stLastOut;
    for (int j = 0; j < 32; ++j) {
        const std::int64_t in = x[j] / 2 + ((feedback * g + (1 << 29)) >> 30);
        stLine[w & kMask] = static_cast<std::int16_t>(Clamp16(in));
        // Advanced before the read, so the delay is measured from the next write position.
        w = (w + 1) & kMask;
        // Slides from the old delay to the new one across the block, so a pitch change bends the
        // string instead of jumping.
        const std::int64_t delay = dOld - ((dOld - dNew) * j) / 32;
        const std::int32_t read = ReadQ14(stLine, (static_cast<std::int64_t>(w) << 14) - delay);
        const std::int32_t s = (sPrev + 15 * read + 8) >> 4;
        // Low-passed signal that goes back into the line on the next pass. The output below
        // branches off before this filter and is not fed back.
        g = ((static_cast<std::int64_t>(sPrev + s) * b2) >> 30) + ((g * a2) >> 30);
        // A DC blocker with a pole of about 0.995.
        const std::int64_t y = s - sPrev + ((yPrev * 1068373114) >> 30);
        yPrev = Clamp16(y);
        out32[j] = static_cast<std::int16_t>(yPrev);
        sPrev = s;
    }
    stWritePos = w;
    stSmoothed = sPrev;
    stFilter = static_cast<std::int32_t>(g);
    stLastOut = static_cast<std::int32_t>(yPrev);
}

}  // namespace Korvane::fw_dsp
