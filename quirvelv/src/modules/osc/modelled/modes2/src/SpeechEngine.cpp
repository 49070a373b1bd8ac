/*
 * Renders speech-like sound in blocks at 48 kHz in three ways: a pulse train through five formant
 * filters, three sines restarted at every glottal wrap, and a ten-stage lattice driven by
 * linear-prediction frames. SpeechEngine::Render chooses by param1, crossfading the methods over
 * its lowest third and playing phonemes, then words, above that. LpcController decides which frame
 * sounds, hands it to LpcSynth::SetFrames, then clocks LpcSynth::Sample at a lower rate and
 * resamples the result. Phases and filter states carry over between blocks, so Init comes before
 * the first Render.
 */
#include "oscmodes2/SpeechEngine.h"

#include <algorithm>
#include <cmath>

#include "oscmodes2/SharedRandom.h"

namespace Korvane::modeled {

namespace {

constexpr float kPi = 3.14159265f;
// 50 ms at 48 kHz: how long a click holds the lowered formant voice or the consonant.
constexpr std::int32_t kClickSamples = 2400;

inline float Clamp01(float v) noexcept
{
    // The inverted test sends NaN to 0 as well; callers turn the result into a table index.
    if (!(v > 0.0f))
        return 0.0f;
    return v > 1.0f ? 1.0f : v;
}

inline float Lerp(float a, float b, float x) noexcept { return a + (b - a) * x; }

// x^2 (3 - 2x)
inline float SmoothStep(float x) noexcept { return x * x * (3.0f - 2.0f * x); }

}  // namespace

// ---------------------------------------------------------------------------
// Formant-filter synthesiser

void FormantFilterSynth::Init() noexcept
{
    *this = FormantFilterSynth{};
    colour.Set(0.0524f, 2.0f);
    colour.h = 0.9029f;
}

// Finds one formant's pitch and level by bilinear interpolation. The factor 3.999 keeps both cell
// indices at 3 or less, so i + 1 and k + 1 stay inside the five entries: vowel 1 gives i = 3 and u
// = 0.999.
void FormantFilterSynth::Formant(int f, float vowel, float registerPos, float& pitch, float& amp) noexcept
{
    const float x = 3.999f * Clamp01(vowel);
    const float z = 3.999f * Clamp01(registerPos);
    const int i = static_cast<int>(x);
    const int k = static_cast<int>(z);
    const float u = x - static_cast<float>(i);
    const float q = z - static_cast<float>(k);
    const auto& a0 = kFormantVowels[i][k][f];
    const auto& a1 = kFormantVowels[i][k + 1][f];
    const auto& b0 = kFormantVowels[i + 1][k][f];
    const auto& b1 = kFormantVowels[i + 1][k + 1][f];
    pitch = Lerp(Lerp(a0[0], a1[0], q), Lerp(b0[0], b1[0], q), u);
    amp = Lerp(Lerp(a0[1], a1[1], q), Lerp(b0[1], b1[1], q), u);
}

void FormantFilterSynth::Render(bool click, float f, float vowel, float registerPos, float* out,
                                std::size_t size) noexcept
{
    if (click)
        clickCountdown = kClickSamples;
    // The click is counted in whole blocks: with 32 samples each, 2400 reaches 0 in the 75th
    // block, so 74 blocks sound an octave lower.
    clickCountdown -= static_cast<std::int32_t>(size);
    const bool low = clickCountdown > 0;
    if (clickCountdown < 0)
        clickCountdown = 0;
    if (low)
        f *= 0.5f;

    float amp[5];
    for (int j = 0; j < 5; ++j) {
        float pitch;
        Formant(j, vowel, registerPos, pitch, amp[j]);
        pitch = std::min(pitch, 160.0f);
        // Table pitch is in semitones with 33 at 55 Hz, so 69 means 440 Hz, or x = 0.00917 cycles
        // per sample.
        float x = (55.0f / 48000.0f) * std::exp2((pitch - 33.0f) / 12.0f);
        if (low && j == 0)
            x *= 0.5f;
        // The cubic stands in for tan(pi x): at x = 0.1 it gives 0.3257 against 0.3249. The
        // table's highest pitch, 110, is about 4.7 kHz, so x stays below 0.1.
        formant[j].Set(kPi * x + 11.583945f * x * x * x, 0.05f);
        amp[j] *= 1.0f / 256.0f;
    }

    // Also catches NaN. The floor keeps the later division by f finite, and the ceiling allows at
    // most one wrap per sample.
    if (!(f >= 0.000001f))
        f = 0.000001f;
    if (f > 0.25f)
        f = 0.25f;
    frequency = f;
    for (std::size_t n = 0; n < size; ++n) {
        phase += f;
        thisSample = nextSample;
        nextSample = 0.0f;
        if (phase >= 1.0f) {
            phase -= 1.0f;
            // t is the part of a sample elapsed since the wrap. Two squared terms spread the
            // sawtooth's drop over this sample and the next, which is why the output runs one
            // sample late. With f = 0.1 and phase 0.05 after the wrap, t = 0.5: 0.125 comes off
            // this sample and 0.125 is added to the next.
            const float t = phase / f;
            thisSample -= 0.5f * t * t;
            const float r = 1.0f - t;
            nextSample += 0.5f * r * r;
        }
        nextSample += phase;
        const float raw = thisSample;
        // The negated difference turns the sawtooth into a pulse at each wrap and a constant -f in
        // between; the smoothing then rounds the pulse before it reaches the filters.
        const float d = previousRaw - raw;
        previousRaw = raw;
        smooth += 0.25f * (d - smooth);
        const float e = colour.BandPass(4.0f * smooth) * 4.0f;
        float y = 0.0f;
        for (int j = 0; j < 5; ++j)
            y += formant[j].BandPass(e) * amp[j];
        out[n] = y;
    }
}

// ---------------------------------------------------------------------------
// Three-sine synthesiser

void ThreeSineSynth::Init() noexcept { *this = ThreeSineSynth{}; }

void ThreeSineSynth::Render(bool click, float f, float vowel, float shift, float* out, std::size_t size) noexcept
{
    if (!(f > 0.0f))
        f = 0.0f;
    if (f > 0.0625f)
        f = 0.0625f;
    vowel = Clamp01(vowel);
    if (click) {
        // Pitch, vowel and shift together pick one of eight consonant rows. For f = 0.01, vowel
        // 0.5 and shift 0.5 the sum 32.24 is cut to 32, and 32 % 8 = 0 selects row 9.
        consonant = static_cast<std::int32_t>(24.0f * f + 8.0f * vowel + 56.0f * shift) % 8;
        consonantCountdown = kClickSamples;
    }
    consonantCountdown -= static_cast<std::int32_t>(size);
    const std::uint8_t* ra;
    const std::uint8_t* rb;
    float u = 0.0f;
    if (consonantCountdown > 0) {
        ra = rb = kThreeSinePhonemes[9 + consonant];
    } else {
        consonantCountdown = 0;
        // 7.9999 keeps i at 7 or less, so row i + 1 is at most 8 and the vowel scan stays clear of
        // the consonant rows.
        const float p = 7.9999f * vowel;
        const int i = static_cast<int>(p);
        u = p - static_cast<float>(i);
        ra = kThreeSinePhonemes[i];
        rb = kThreeSinePhonemes[i + 1];
    }
    // Turns a table frequency into a 32-bit phase step. At 48 kHz one table unit is worth 8 Hz at
    // shift 0 and 28 Hz at shift 1, so 60 becomes 480 Hz or 1680 Hz.
    const float scale = 715827.9f + 1789569.8f * shift;
    float amp[3];
    for (int j = 0; j < 3; ++j) {
        formantIncrement[j] = static_cast<std::uint32_t>(Lerp(ra[2 * j], rb[2 * j], u) * scale);
        amp[j] = Lerp(kThreeSineAmplitudes[ra[2 * j + 1] & 15], kThreeSineAmplitudes[rb[2 * j + 1] & 15], u);
    }

    const float* sine = SineTable1024();
    const float from = frequency;
    // Pitch glides from the previous block's value and arrives at f on the last sample. The size
    // test avoids dividing by zero on an empty block.
    const float step = (f - from) / static_cast<float>(size > 0 ? size : 1);
    for (std::size_t n = 0; n < size; ++n) {
        const float fr = from + step * static_cast<float>(n + 1);
        glottalPhase += fr;
        if (glottalPhase >= 1.0f) {
            glottalPhase -= 1.0f;
            // The sines restart as if the wrap had fallen between samples, so the restart does not
            // jitter with the sample grid.
            const float t = fr > 0.0f ? glottalPhase / fr : 0.0f;
            for (int j = 0; j < 3; ++j)
                formantPhase[j] = static_cast<std::uint32_t>(static_cast<float>(formantIncrement[j]) * t);
        } else {
            for (int j = 0; j < 3; ++j)
                formantPhase[j] += formantIncrement[j];
        }
        // The phases overflow at 2^32 by design, and their top ten bits index the 1024 table
        // entries.
        const float s = amp[0] * sine[formantPhase[0] >> 22] + amp[1] * sine[formantPhase[1] >> 22] +
                        amp[2] * sine[formantPhase[2] >> 22];
        // The level falls from 1 towards 0 over each glottal period, which hides the jump when the
        // sines restart.
        out[n] = s * (1.0f - glottalPhase);
    }
    frequency = f;
}

// ---------------------------------------------------------------------------
// Linear-prediction synthesiser

void LpcSynth::Init() noexcept { *this = LpcSynth{}; }

// Sets the synth to a mix of two frames, with x = 0 giving a. Period 0 marks an unvoiced frame
// without a pitch of its own, so the current frequency stands in for it. Each frame's energy goes
// either to noise or to voice, so mixing an unvoiced with a voiced frame crossfades the two
// sources.
void LpcSynth::SetFrames(const SpeechFrame& a, const SpeechFrame& b, float x) noexcept
{
    const float ta = a.period != 0 ? 1.0f / static_cast<float>(a.period) : frequency;
    const float tb = b.period != 0 ? 1.0f / static_cast<float>(b.period) : frequency;
    frequency = Lerp(ta, tb, x);
    const float ea = static_cast<float>(a.energy) * (1.0f / 256.0f);
    const float eb = static_cast<float>(b.energy) * (1.0f / 256.0f);
    noiseAmp = Lerp(a.period == 0 ? ea : 0.0f, b.period == 0 ? eb : 0.0f, x);
    voicedAmp = Lerp(a.period != 0 ? ea : 0.0f, b.period != 0 ? eb : 0.0f, x);
    k[0] = Lerp(static_cast<float>(a.k1), static_cast<float>(b.k1), x) * (1.0f / 32768.0f);
    k[1] = Lerp(static_cast<float>(a.k2), static_cast<float>(b.k2), x) * (1.0f / 32768.0f);
    for (int j = 0; j < 8; ++j)
        k[2 + j] = Lerp(static_cast<float>(a.k[j]), static_cast<float>(b.k[j]), x) * (1.0f / 128.0f);
}

float LpcSynth::Sample(float prosody, float pitchShift, std::uint32_t& random) noexcept
{
    // Prosody scales the distance from 0.0125, a period of 80 samples: 0 gives a flat pitch, 1
    // follows the frames.
    float f = ((frequency - 0.0125f) * prosody + 0.0125f) * pitchShift;
    if (!(f > 0.0f))
        f = 0.0f;
    if (f > 0.5f)
        f = 0.5f;

    float voiced = pendingVoiced;
    pendingVoiced = 0.0f;
    phase += f;
    if (phase >= 1.0f) {
        phase -= 1.0f;
        const float t = f > 0.0f ? phase / f : 0.0f;
        const std::int32_t offset = static_cast<std::int32_t>(32.0f * t);
        // A new pulse can cut off one still sounding. Its jump to zero is smoothed over this
        // sample and the next; 1/256 is half the 1/128 scale used when the pulse is played.
        if (pulsePosition < kGlottalPulseLength) {
            const std::int32_t at = std::max(0, pulsePosition - offset);
            const float l = static_cast<float>(kGlottalPulse[at]) * (1.0f / 256.0f) * voicedAmp;
            voiced -= l * t * t;
            pendingVoiced += l * (1.0f - t) * (1.0f - t);
        }
        // The pulse table is read 32 entries per sample, so starting at 32 t places the pulse
        // between samples.
        pulsePosition = offset;
    }
    random = SpeechRandom::Next(random);
    const float sign = static_cast<std::int16_t>(random >> 16) > 0 ? 1.0f : -1.0f;
    if (pulsePosition < kGlottalPulseLength) {
        pendingVoiced += static_cast<float>(kGlottalPulse[pulsePosition]) * (1.0f / 128.0f) * voicedAmp;
        pulsePosition += 32;
    }
    const float e = (sign * noiseAmp + voiced) * 1.5f;

    // Lattice: forward pass from K10 down to K1, then the backward states.
    float fwd[10];
    float x = e;
    for (int j = 9; j >= 0; --j) {
        x -= k[j] * b[j];
        fwd[j] = x;
    }
    const float y = std::clamp(x, -2.0f, 2.0f);
    // Runs downwards because each state needs the old value of the one below it. b[0] takes the
    // clamped output, so the limit also applies to what feeds back.
    for (int j = 9; j >= 1; --j)
        b[j] = b[j - 1] + k[j - 1] * fwd[j - 1];
    b[0] = y;
    return y;
}

// ---------------------------------------------------------------------------
// Linear-prediction controller

void LpcController::Init(const SpeechWordStore* wordStore) noexcept
{
    *this = LpcController{};
    synth.Init();
    store = wordStore;
}

// Points at the bank's frames without copying them, so the store must outlive the controller.
// Playback indices belong to the old frames and are dropped.
void LpcController::LoadBank(int bank) noexcept
{
    const SpeechWordStore* s = SpeechBank(bank);
    if (s == nullptr)
        return;  // no such bank: keep the frames held so far
    store = s;
    loadedBank = bank;
    frames = s->frames;
    frameCount = s->frameCount;
    wordCount = s->wordCount;
    wordStarts = s->wordStart;
    playback = -1;
    last = -1;
    remaining = 0;
}

void LpcController::Render(bool freeRunning, bool trigger, int bank, float f, float prosody, float speed,
                           float address, float shift, float gainTarget, float* out, std::size_t size) noexcept
{
    // shift moves the model clock by up to 18 semitones either way; at 0.5 the ratio is 1 and rate
    // is 1/6, or 8 kHz. Pitch is divided by the same ratio: at prosody 0, 0.0125 x 480 f / rho per
    // clock times rho / 6 clocks per sample gives f, so shift changes the voice colour but not the
    // note.
    const float rho = SemitoneRatio(36.0f * (shift - 0.5f));
    const float rate = rho / 6.0f;
    const float pitchShift = 480.0f * f / rho;
    float v = 0.0f;
    if (shift < 0.4f)
        v = -45.0f * (shift - 0.4f);
    else if (shift > 0.6f)
        v = -45.0f * (shift - 0.6f);
    const float stretch = SemitoneRatio(v - 24.0f * speed);
    address = Clamp01(address);

    const SpeechFrame* table;
    int count;
    int scan;
    if (bank < 0) {
        table = kLpcPhonemes;
        count = kLpcPhonemeCount;
        scan = kLpcVowelCount;
    } else {
        if (loadedBank != bank && bank < kSpeechBankCount)
            LoadBank(bank);
        table = frames;
        count = frames != nullptr ? frameCount : 0;
        scan = count;
    }

    if (trigger) {
        if (bank < 0) {
            // A trigger plays a single phoneme from rows 5 to 14, since r is 0 to 9.
            const int r = static_cast<int>(8.0f * address + 24.0f * shift + 56.0f * f) % 10;
            playback = 5 + r;
            last = 6 + r;
        } else if (wordCount > 0 && wordStarts != nullptr) {
            // The min covers address 1. Word j ends just before wordStarts[j + 1], and an empty
            // word cancels playback.
            const int j = std::min(static_cast<int>(address * static_cast<float>(wordCount)), wordCount - 1);
            playback = wordStarts[j];
            last = wordStarts[j + 1];
            if (playback >= last)
                playback = last = -1;
        }
        remaining = 0;
    }
    // A playback index from the other frame set is not followed.
    if (playback >= count)
        playback = last = -1;

    // With nothing playing, address scans the frames, but only once the last triggered frame has
    // run out. Subtracting 1.0001 leaves a next frame to mix with: five frames at address 1 give
    // position 3.9999, so frames 3 and 4.
    if (playback < 0 && remaining == 0) {
        if (scan >= 2) {
            const float pos = address * (static_cast<float>(scan) - 1.0001f);
            const int i = std::min(static_cast<int>(pos), scan - 2);
            synth.SetFrames(table[i], table[i + 1], pos - static_cast<float>(i));
        } else if (scan == 1) {
            synth.SetFrames(table[0], table[0], 0.0f);
        }
    } else if (remaining == 0) {
        synth.SetFrames(table[playback], table[playback], 0.0f);
        // At stretch 1 a frame lasts 1200 samples, 25 ms, rounded up to whole blocks: 38 blocks of
        // 32.
        remaining = static_cast<std::int32_t>(1200.0f * stretch);
        ++playback;
        if (playback >= last) {
            // Phonemes and free-running words return to the address scan; otherwise the word's
            // last frame repeats until another trigger or bank change.
            if (bank < 0 || freeRunning)
                playback = last = -1;
            else
                playback = last - 1;
        }
    }
    remaining = std::max<std::int32_t>(0, remaining - static_cast<std::int32_t>(size));

    std::uint32_t random = SpeechRandom::Load();
    const float g0 = gain;
    const float gStep = (gainTarget - g0) / static_cast<float>(size > 0 ? size : 1);
    for (std::size_t n = 0; n < size; ++n) {
        clockPhase += rate;
        thisSample = nextSample;
        nextSample = 0.0f;
        // For shift from 0 to 1, rate is at most about 0.47, so no output sample needs two model
        // samples. The step from held to s is smoothed over two output samples.
        if (clockPhase >= 1.0f) {
            clockPhase -= 1.0f;
            const float t = clockPhase / rate;
            const float s = synth.Sample(prosody, pitchShift, random);
            const float d = s - held;
            thisSample += 0.5f * d * t * t;
            const float r = 1.0f - t;
            nextSample -= 0.5f * d * r * r;
            held = s;
        }
        nextSample += held;
        out[n] = thisSample * (g0 + gStep * static_cast<float>(n + 1));
    }
    SpeechRandom::Store(random);
    gain = gainTarget;
}

// ---------------------------------------------------------------------------
// Engine

void SpeechEngine::Init(WorkBufferAllocator* allocator) noexcept
{
    scratch = allocator != nullptr ? allocator->AllocateArray<float>(32) : nullptr;
    scratch2 = allocator != nullptr ? allocator->AllocateArray<float>(32) : nullptr;
    formantFilter.Init();
    threeSine.Init();
    controller.Init(nullptr);
    wordRange = 0;
    prosody = 0.0f;
    speed = 0.0f;
}

// Adds hysteresis so that a control near a border does not flicker. From range 1, c = 1.7 gives
// 1.95 and stays, while 1.8 gives 2.05 and moves to 2; from there c must drop below 1.25 to return
// to 1.
int SpeechEngine::SelectWordRange(float c, int remembered) noexcept
{
    const float v = c > static_cast<float>(remembered) ? c + 0.25f : c + 0.75f;
    if (!(v > 0.0f))
        return 0;
    return std::min(static_cast<int>(v), kWordRangeCount);
}

// range must be at least 1, because the lower bound is read at range - 1. An a of 1 or more, or
// NaN, becomes 0.99 to stay inside the range.
float SpeechEngine::WordAddress(int range, float a) noexcept
{
    if (!(a < 1.0f))
        a = 0.99f;
    if (!(a > 0.0f))
        a = 0.0f;
    const float lo = static_cast<float>(kWordRangeBounds[range - 1]);
    const float hi = static_cast<float>(kWordRangeBounds[range]);
    // A thousandth of a word above the exact position: single-precision
    // rounding of (lo / 92) x 92 would otherwise land just below lo and pick
    // the last word of the previous range.
    return (lo + (hi - lo) * a + 0.001f) / static_cast<float>(kWordBankWords);
}

void SpeechEngine::Render(const ModeledEngineInputs& in, float* out, float*, std::size_t size,
                          std::uint8_t* enveloped) noexcept
{
    // scratch holds 32 floats, so a longer request is cut and the rest of out is left untouched.
    if (size > 32)
        size = 32;
    if (scratch == nullptr) {
        std::fill(out, out + size, 0.0f);
        if (enveloped != nullptr)
            *enveloped = 0;
        return;
    }
    const bool edge = (in.trigger & 1) != 0;
    const bool freeRunning = (in.trigger & 2) != 0;
    const float f0 = EngineNoteFrequency(in.note);
    const float group = 6.0f * in.param1;
    std::uint8_t env = 0;

    // b is the share of the three-sine voice: 0 at group 0, 1 at group 1 and 0 again at group 2.
    // The partner voice is swapped at group 1, where it is inaudible.
    if (!(group > 2.0f)) {
        float b;
        if (!(group > 1.0f)) {
            formantFilter.Render(edge, f0, in.param3, in.param2, out, size);
            b = Clamp01(group);
        } else {
            controller.Render(freeRunning, edge, -1, f0, prosody, speed, in.param3, in.param2, 1.0f, out, size);
            b = 2.0f - group;
        }
        threeSine.Render(edge, f0, in.param3, in.param2, scratch, size);
        // Applying the curve twice widens the zones where one voice dominates: b = 0.25 gives w of
        // about 0.066.
        const float w = SmoothStep(SmoothStep(b));
        for (std::size_t n = 0; n < size; ++n)
            out[n] += (scratch[n] - out[n]) * w;
    } else {
        const float c = 1.375f * (group - 2.0f);
        wordRange = SelectWordRange(c, wordRange);
        if (wordRange == 0) {
            controller.Render(freeRunning, edge, -1, f0, prosody, speed, in.param3, in.param2, 1.0f, out, size);
        } else {
            // Reports that in.accent has already been applied as the gain; the phoneme calls use a
            // fixed gain of 1.
            env = 1;
            controller.Render(freeRunning, edge, 0, f0, prosody, speed, WordAddress(wordRange, in.param3), in.param2,
                              in.accent, out, size);
        }
    }
    if (enveloped != nullptr)
        *enveloped = env;
}

}  // namespace Korvane::modeled
