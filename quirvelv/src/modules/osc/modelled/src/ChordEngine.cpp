/*
 * Renders a four-note chord over five oscillator voices. Each block smooths two parameters, picks
 * a chord row, lets AssignVoices spread its notes over the voices, and mixes a divide-down and a
 * wavetable oscillator per voice. The frequency ratios live in memory taken from the allocator, so
 * Init must run before Render. Both oscillators add to the output buffer, which Render clears
 * first, and ramp frequency and gain from the targets of their previous call.
 */
#include "oscmodelled/ChordEngine.h"

#include <algorithm>
#include <cmath>

namespace Korvane::modeled {

// Semitone offsets above the played note. The first entry of row 0 must stay 0: Render takes its
// ratio of 1 as the sign that the ratio table is filled, and would otherwise rebuild it in each
// block.
const float kChords[kChordCount][kChordNotes] = {
    {0.0f, 0.01f, 11.99f, 12.0f}, {0.0f, 7.01f, 7.0f, 12.0f}, {0.0f, 5.0f, 7.0f, 12.0f},
    {0.0f, 3.0f, 7.0f, 12.0f},    {0.0f, 3.0f, 7.0f, 10.0f},  {0.0f, 3.0f, 10.0f, 14.0f},
    {0.0f, 3.0f, 10.0f, 17.0f},   {0.0f, 2.0f, 9.0f, 16.0f},  {0.0f, 4.0f, 11.0f, 14.0f},
    {0.0f, 4.0f, 7.0f, 11.0f},    {0.0f, 4.0f, 7.0f, 12.0f},
};

// Layer gains: even columns are sawtooths and odd ones squares, in pairs at one, two and four
// times the note frequency.
const float kChordRegistrations[8][6] = {
    {0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f},       {1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
    {0.5f, 0.0f, 0.5f, 0.0f, 0.0f, 0.0f},       {0.33f, 0.0f, 0.33f, 0.0f, 0.33f, 0.0f},
    {0.33f, 0.0f, 0.0f, 0.33f, 0.0f, 0.33f},    {0.5f, 0.0f, 0.0f, 0.0f, 0.0f, 0.5f},
    {0.0f, 0.5f, 0.0f, 0.0f, 0.0f, 0.5f},       {0.0f, 0.1f, 0.1f, 0.0f, 0.2f, 0.6f},
};

void DivideDownOscillator::Render(float f, const float* registration, float gain, float* out,
                                  std::size_t size) noexcept
{
    // The negated comparison rejects NaN as well as zero and negative values; the oscillator state
    // then stays as it was.
    if (!(f > 0.0f))
        return;
    // Phase runs from 0 to 8 per cycle, so 8f is its step. Each halving lowers the oscillator by
    // an octave and moves the layers up two places, which keeps their pitch: f = 0.1 gives 0.8,
    // then 0.4 with shift 2. A step of at most 0.5 crosses no more than one segment edge per
    // sample.
    float x = 8.0f * f;
    int shift = 0;
    while (x > 0.5f && shift <= 7) {
        x *= 0.5f;
        shift += 2;
    }
    if (shift > 7)
        return;

    float a[7];
    for (int i = 0; i < 7; ++i)
        a[i] = i < shift ? 0.0f : registration[i - shift];

    // A square is twice a sawtooth minus the sawtooth an octave higher. That is why a[1] enters
    // with 2 here and with -1 in t4; a[3] and a[5] work the same way.
    const float t8 = (a[0] + 2.0f * a[1]) * gain;
    const float t4 = (a[2] - a[1] + 2.0f * a[3]) * gain;
    const float t2 = (a[4] - a[3] + 2.0f * a[5]) * gain;
    const float t1 = (a[6] - a[5]) * gain;

    const float n = static_cast<float>(size);
    const float dx = (x - frequency) / n;
    const float d8 = (t8 - gain8) / n;
    const float d4 = (t4 - gain4) / n;
    const float d2 = (t2 - gain2) / n;
    const float d1 = (t1 - gain1) / n;
    float inc = frequency;
    float g8 = gain8, g4 = gain4, g2 = gain2, g1 = gain1;

    for (std::size_t i = 0; i < size; ++i) {
        inc += dx;
        g8 += d8;
        g4 += d4;
        g2 += d2;
        g1 += d1;
        float thisSample = nextSample;
        nextSample = 0.0f;
        phase += inc;
        int seg = static_cast<int>(phase);
        if (seg != segment) {
            // Height of the fall at this edge: at 8 all four sawtooths drop, at 4 all but the
            // slowest, at 2 and 6 the two fastest, at odd edges only the fastest.
            float jump;
            if (seg >= 8) {
                phase -= 8.0f;
                seg = 0;
                jump = -(g8 + g4);
            } else {
                jump = (seg % 4 != 0) ? 0.0f : -g4;
            }
            if (seg % 2 == 0)
                jump -= g2;
            jump -= g1;
            // t is the part of a sample elapsed since the edge. The quadratic corrections to the
            // samples on either side soften the step and reduce aliasing, at the price of one
            // sample of delay.
            const float t = ClampNanLow((phase - static_cast<float>(seg)) / inc, 0.0f, 1.0f);
            thisSample += jump * t * t * 0.5f;
            nextSample -= jump * (1.0f - t) * (1.0f - t) * 0.5f;
            segment = seg;
        }
        nextSample += (phase - 4.0f) * g8 * 0.125f + (phase - static_cast<float>(seg & 4) - 2.0f) * g4 * 0.25f +
                      (phase - static_cast<float>(seg & 6) - 1.0f) * g2 * 0.5f +
                      (phase - static_cast<float>(seg & 7) - 0.5f) * g1;
        out[i] += 2.0f * thisSample;
    }
    frequency = x;
    gain8 = t8;
    gain4 = t4;
    gain2 = t2;
    gain1 = t1;
}

void ChordWavetableOscillator::Render(float f, float amplitudeTarget, float wavePosition, float* out,
                                      std::size_t size) noexcept
{
    if (!(f > 0.0f))
        return;
    f = std::min(f, 0.25f);
    // The loop outputs differences between successive table values, which grow with f; dividing by
    // f evens the level out.
    const float ampTarget = (1.0f - 2.0f * f) * amplitudeTarget * (0.95f - f) / (131072.0f * f);
    const float waveTarget = ClampNanLow(13.9999f * wavePosition, 0.0f, 14.0f);

    const float n = static_cast<float>(size);
    const float df = (f - frequency) / n;
    const float da = (ampTarget - amplitude) / n;
    const float dw = (waveTarget - wave) / n;
    float freq = frequency, amp = amplitude, wv = wave;
    const float e = std::min(256.0f * f, 1.0f);

    for (std::size_t i = 0; i < size; ++i) {
        freq += df;
        amp += da;
        wv += dw;
        phase += freq;
        if (phase >= 1.0f)
            phase -= 1.0f;
        const float pos = 256.0f * phase;
        // Entry pi + 1 is read as well, so a wave needs 257 entries. Likewise k stops at the
        // second-last wave because wave k + 1 is read.
        const int pi = std::min(static_cast<int>(pos), 255);
        const float s = pos - static_cast<float>(pi);
        const int k = std::min(static_cast<int>(wv), kChordWaveCount - 2);
        const float z = wv - static_cast<float>(k);
        const std::int16_t* wa = kChordWaves + k * kChordWaveStride;
        const std::int16_t* wb = wa + kChordWaveStride;
        const float va = static_cast<float>(wa[pi]) + (static_cast<float>(wa[pi + 1]) - static_cast<float>(wa[pi])) * s;
        const float vb = static_cast<float>(wb[pi]) + (static_cast<float>(wb[pi + 1]) - static_cast<float>(wb[pi])) * s;
        const float value = va + (vb - va) * z;

        // From f = 1/256 upward e is 1 and this is the plain difference; lower notes are smoothed
        // more.
        differentiator += e * ((value - previousValue) - differentiator);
        previousValue = value;
        lowpass += 0.5f * e * (differentiator - lowpass);
        out[i] += amp * lowpass;
    }
    frequency = f;
    amplitude = ampTarget;
    wave = waveTarget;
}

void ChordEngine::Init(WorkBufferAllocator* allocator) noexcept
{
    for (int i = 0; i < kChordVoices; ++i) {
        divideDown[i].Init();
        wavetable[i].Init();
    }
    smoothedParam3 = 0.0f;
    smoothedParam2 = 0.0f;
    ratios = allocator != nullptr ? allocator->AllocateArray<float>(kChordCount * kChordNotes) : nullptr;
}

void ChordEngine::Reset() noexcept
{
    if (ratios == nullptr)
        return;
    // Only the ratios are written, so a call from Render in the middle of a note leaves phases and
    // smoothers alone.
    for (int c = 0; c < kChordCount; ++c)
        for (int i = 0; i < kChordNotes; ++i)
            ratios[c * kChordNotes + i] = SemitoneRatio(kChords[c][i]);
}

int ChordEngine::ChordIndex(float param1) noexcept
{
    // Rounds to the nearest row: param1 = 0.5 gives 5.505 and row 5, while 1.0 gives 10.51,
    // limited to 10.
    const float x = ClampNanLow(10.01f * param1 + 0.5f, 0.0f, 10.0f);
    return std::min(static_cast<int>(x), kChordCount - 1);
}

void ChordEngine::AssignVoices(int chord, float inversion, float* ratio, float* amplitude) const noexcept
{
    // Each step moves one note up an octave. Inversion 0.275 gives x = 5.5, k = 5 and u = 0.5:
    // note 1 is split, with 0.125 on voice 0 and 0.125 an octave higher on voice 4, while notes 2,
    // 3 and 0 hold voices 1, 2 and 3 at 0.25.
    const float x = ClampNanLow(20.0f * inversion, 0.0f, 20.0f);
    const int k = std::min(static_cast<int>(x), 20);
    const float u = x - static_cast<float>(k);
    const int rotations = k / 4;
    const int rotated = k % 4;
    for (int i = 0; i < kChordNotes; ++i) {
        // Integer division: note i gains an octave when k reaches i + 1, i + 5 and so on, from a
        // factor of 0.25 at k = 0 to 8 at k = 20.
        const float transpose = 0.25f * static_cast<float>(1 << ((3 + k - i) / 4));
        const int target = (i - rotations + 5) % 5;
        const int previous = (target + 4) % 5;
        const float r = ratios[chord * kChordNotes + i] * transpose;
        if (i == rotated) {
            // By the end of the step voice target has faded to zero, so it can take the next
            // note's upper copy without an audible jump in pitch.
            ratio[target] = r;
            ratio[previous] = 2.0f * r;
            amplitude[previous] = 0.25f * u;
            amplitude[target] = 0.25f * (1.0f - u);
        } else if (i < rotated) {
            ratio[previous] = r;
            amplitude[previous] = 0.25f;
        } else {
            ratio[target] = r;
            amplitude[target] = 0.25f;
        }
    }
}

void ChordEngine::Render(const ModeledEngineInputs& in, float* out, float*, std::size_t size, std::uint8_t*) noexcept
{
    if (ratios == nullptr)
        return;  // no scratch memory: silence
    // The table lives in the slot's work buffer, which a voice reset clears
    // after resetting the engine; the root of chord 0 (ratio 1) shows it.
    if (ratios[0] != 1.0f)
        Reset();

    smoothedParam3 += 0.1f * (in.param3 - smoothedParam3);
    smoothedParam2 += 0.1f * (in.param2 - smoothedParam2);
    const float m = smoothedParam3;

    // Registration: rows i and i + 1 mixed; the seventh layer stays silent.
    const float r = std::max(1.0f - 2.15f * m, 0.0f) * 6.999f;
    const int row = std::min(static_cast<int>(r), 6);
    const float ru = r - static_cast<float>(row);
    float registration[7];
    for (int i = 0; i < 6; ++i)
        registration[i] = kChordRegistrations[row][i] + (kChordRegistrations[row + 1][i] - kChordRegistrations[row][i]) * ru;
    registration[6] = 0.0f;

    float ratio[kChordVoices] = {};
    float amplitude[kChordVoices] = {};
    AssignVoices(ChordIndex(in.param1), smoothedParam2, ratio, amplitude);

    std::fill(out, out + size, 0.0f);
    const float f0 = EngineNoteFrequency(in.note);
    const float wavePosition = std::max(2.15f * (m - 0.535f), 0.0f);
    for (int v = 0; v < kChordVoices; ++v) {
        const float w = ClampNanLow(50.0f * (m - kChordCrossfadePoints[v]), 0.0f, 1.0f);
        const float fn = 0.998f * f0 * ratio[v];
        // The divide-down part is full up to fn = 3/32 and gone from 1/8 upward, whatever the
        // crossfade w says.
        const float d = (1.0f - w) * ClampNanLow(4.0f - 32.0f * fn, 0.0f, 1.0f);
        if (w != 0.0f)
            wavetable[v].Render(1.004f * fn, w * amplitude[v], wavePosition, out, size);
        if (d != 0.0f)
            divideDown[v].Render(fn, registration, d * amplitude[v], out, size);
    }
}

}  // namespace Korvane::modeled
