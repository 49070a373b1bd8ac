// Grain engine of the granular oscillator types: schedules, windows, renders
// and mixes N grains read from the installed 16-bit sample, once per block.
// The granular types write the inputs and supply the new-grain hook.
//
// Every read stays inside the sample: interpolation at the last sample uses
// the last sample itself, start positions are folded back into the sample,
// and a grain stops at the sample's end. Zero density, rate, length factor or
// duration never divide: a zero divisor leaves the value it would compute
// unchanged (or starts no grain).
#pragma once

#include <cmath>
#include <cstdint>

namespace Korvane::fw_dsp {

struct Grain {
    enum : std::uint8_t { kIdle = 0, kPlaying = 1, kReleasing = 2 };

    float start = 0.0f;
    float inverseLength = 0.0f;
    float end = 0.0f;
    std::uint32_t readPosition = 0;
    float readFraction = 0.0f;
    float readIncrement = 0.0f;
    float amplitude = 0.0f;
    float windowIncrement = 0.0f;
    float windowPhase = 0.0f;
    float lengthRatio = 0.0f;
    float pitchFactor = 0.0f;
    std::uint8_t state = kIdle;
    std::uint32_t spawnNumber = 0;
    float lastWindowGain = 0.0f;
    bool hold = false;
};

template <int Block, int Rate, int SampleRate, int N>
class GranularBase {
    static_assert(N == 3 || N == 4, "three or four grains");
    static_assert(Block == 32, "the grain ramps cover one 32-sample block");

public:
    static constexpr std::uint8_t kNoGrain = 255;

    GranularBase() noexcept
    {
        for (int i = 0; i < N; ++i)
            grains[i] = &grainStore[i];
    }
    virtual ~GranularBase() = default;

    // Runs right before each grain start; the granular type may set inputs.
    virtual void NewGrain() noexcept {}

    void SetSampleData(const std::int16_t* data, std::uint32_t count) noexcept
    {
        sampleData = data;
        sampleCount = data != nullptr ? count : 0u;
    }

    void PickGrain() noexcept;
    float WindowGain(const Grain& g) const noexcept;
    // Adds all grains into the 32-sample block `out`.
    void RenderGrains(float* out) noexcept;

    // Inputs.
    const std::int16_t* sampleData = nullptr;
    std::uint32_t sampleCount = 0;
    float pitch = 0.0f;          // Q
    float density = 0.0f;        // T
    float spawnAccumulator = 0.0f;  // F
    float rate = 1.0f;           // R
    std::uint8_t windowShape = 0;
    float windowSkew = 0.0f;     // I
    std::uint32_t position = 0;  // P
    float duration = 0.0f;       // D, milliseconds
    float positionOffset = 0.0f;  // O, samples
    float offsetStep = 0.0f;
    bool holdOnRetrigger = false;
    bool fixedDuration = false;
    float spread = 0.0f;         // J
    float pitchFactor = 1.0f;    // K
    float lengthFactor = 1.0f;   // Z
    float lengthOffset = 0.0f;   // Lz
    float amplitude = 1.0f;      // A
    Grain* grains[N] = {};
    float previousPitch = 0.0f;
    float previousDensity = 0.0f;
    std::uint32_t spawnCount = 0;
    bool retrigger = false;
    bool allBusy = false;
    std::uint8_t pickedGrain = kNoGrain;

    Grain grainStore[N];

private:
    std::uint32_t StartPosition() const noexcept;
    void StartGrain() noexcept;
    float SampleAt(std::uint32_t pos, float fraction) const noexcept
    {
        const float a = static_cast<float>(sampleData[pos]);
        const float b = pos + 1u < sampleCount ? static_cast<float>(sampleData[pos + 1u]) : a;
        return a + (b - a) * fraction;
    }
};

template <int Block, int Rate, int SampleRate, int N>
void GranularBase<Block, Rate, SampleRate, N>::PickGrain() noexcept
{
    if (!(static_cast<float>(sampleCount) > positionOffset)) {
        pickedGrain = kNoGrain;
        return;
    }
    allBusy = true;
    for (int i = 0; i < N; ++i) {
        if (grains[i]->state == Grain::kIdle) {
            pickedGrain = static_cast<std::uint8_t>(i);
            allBusy = false;
        }
    }
    if (allBusy) {
        int oldest = 0;
        for (int i = 1; i < N; ++i)
            if (grains[i]->spawnNumber < grains[oldest]->spawnNumber)
                oldest = i;
        pickedGrain = static_cast<std::uint8_t>(oldest);
    }
}

template <int Block, int Rate, int SampleRate, int N>
float GranularBase<Block, Rate, SampleRate, N>::WindowGain(const Grain& g) const noexcept
{
    const float x = (g.hold && g.windowPhase < 0.5f) ? 0.5f : g.windowPhase;
    const float I = windowSkew;
    switch (windowShape) {
    case 0:
        return std::sin(3.14159265f * x);
    case 1:
        if (x <= I)
            return x / (I + 0.00001f);
        if (x > 0.1f)
            return (1.0f - x) * 1.1111112f;
        return 1.0f;
    case 2:
        if (x <= I)
            return x / I;
        return (x - 1.0f) / (I - 1.0f);
    case 3:
        if (x <= 0.5f)
            return (2.0f * x - x * x) * 1.3333334f;
        return (1.0f - x * x) * 1.3333334f;
    case 4: {
        if (x < I)
            return x / I;
        const float y = 1.0f - x;
        if (y >= I)
            return 1.0f;
        return y / I;
    }
    case 5: {
        const float L = g.end - g.start;
        const float y = L * x;
        if (y <= 0.68f)
            return y * 1.4705882f;
        const float r = (y - 0.68f) / (L - 0.68f);
        const float b = std::fmin(1.0f - 0.68f / (L - 0.68f), std::fmax(I, 0.0f));
        if (r < b)
            return 1.0f;
        return (1.0f - r) / (1.0f - b);
    }
    default:
        return 0.0f;
    }
}

template <int Block, int Rate, int SampleRate, int N>
std::uint32_t GranularBase<Block, Rate, SampleRate, N>::StartPosition() const noexcept
{
    const std::int64_t last = static_cast<std::int64_t>(sampleCount) - 1;
    const float raw = static_cast<float>(position) + positionOffset + static_cast<float>(last) * spread;
    std::int64_t p = std::isfinite(raw) ? static_cast<std::int64_t>(raw) : 0;
    if (p < 0)
        p = -p;
    if (last <= 0)
        return 0;
    // Mirror at the end of the sample; an offset far beyond it keeps folding
    // (a triangle over the sample) instead of leaving it.
    p %= 2 * last;
    if (p > last)
        p = 2 * last - p;
    return static_cast<std::uint32_t>(p);
}

template <int Block, int Rate, int SampleRate, int N>
void GranularBase<Block, Rate, SampleRate, N>::StartGrain() noexcept
{
    NewGrain();
    const std::uint32_t startPos = StartPosition();
    const float g = pitch * 0.33333334f * pitchFactor;
    float G;
    float H;
    if (fixedDuration) {
        H = duration * 96.000008f;
        G = 1.0f;
    } else {
        if (!(density != 0.0f))
            return;  // no density: no grain length
        G = 96.000008f / density * g * lengthFactor;
        H = duration * rate * (G + lengthOffset);
    }
    const float ratioDivisor = (lengthOffset + 1.0f) * G;
    if (!(H > 0.0f) || !std::isfinite(H) || ratioDivisor == 0.0f)
        return;  // a grain of no length would divide by zero
    spawnCount += 1;
    Grain& grain = *grains[pickedGrain];
    grain.start = static_cast<float>(startPos);
    grain.end = grain.start + H;
    grain.inverseLength = 1.0f / H;
    grain.readPosition = startPos;
    grain.readFraction = 0.0f;
    grain.readIncrement = g;
    // The grains share the output: half each with three, a third each with four.
    grain.amplitude = amplitude * (N == 3 ? 0.5f : 0.33333334f);
    grain.windowIncrement = (fixedDuration ? 0.32f : g) / H;
    grain.windowPhase = 0.0f;
    grain.lengthRatio = g / ratioDivisor;
    grain.state = Grain::kPlaying;
    grain.spawnNumber = spawnCount;
    grain.lastWindowGain = 0.0f;
    grain.hold = retrigger && holdOnRetrigger;
    grain.pitchFactor = pitchFactor;
}

template <int Block, int Rate, int SampleRate, int N>
void GranularBase<Block, Rate, SampleRate, N>::RenderGrains(float* out) noexcept
{
    if (sampleData == nullptr || sampleCount == 0 || grains[0] == nullptr)
        return;
    const std::uint32_t last = sampleCount - 1u;
    const float lastF = static_cast<float>(last);

    if (static_cast<float>(position) + positionOffset < lastF)
        positionOffset = positionOffset + offsetStep;

    const float spawnDivisor = rate * static_cast<float>(Rate) * lengthFactor;
    if (spawnDivisor != 0.0f)
        spawnAccumulator = spawnAccumulator + previousDensity * static_cast<float>(SampleRate) / spawnDivisor;

    if (retrigger) {
        // Only sounding grains fade out; idle records hold stale positions.
        for (int i = 0; i < N; ++i)
            if (grains[i]->state != Grain::kIdle)
                grains[i]->state = Grain::kReleasing;
    } else if (spawnAccumulator > 1.0f) {
        PickGrain();
        if (pickedGrain == kNoGrain && grains[0]->state == Grain::kPlaying)
            grains[0]->state = Grain::kReleasing;
    }

    if (!fixedDuration) {
        const float windowDivisor = duration * rate;
        for (int i = 0; i < N; ++i) {
            Grain& g = *grains[i];
            if (g.state == Grain::kIdle)
                continue;
            g.readIncrement = previousPitch * 0.33333334f * g.pitchFactor;
            if (windowDivisor != 0.0f)
                g.windowIncrement = g.lengthRatio / windowDivisor;
        }
    }

    for (int i = 0; i < N; ++i) {
        Grain& g = *grains[i];
        if (g.state == Grain::kIdle)
            continue;
        float W = WindowGain(g);
        const std::uint32_t toEnd = last - g.readPosition;
        if (toEnd < 1600u)
            W = W * static_cast<float>(toEnd) * 0.000625f;
        W = std::fmax(W, 0.0f);  // also turns a 0/0 of a degenerate skew into silence

        const float ahead = static_cast<float>(g.readPosition) + g.readFraction + 32.0f * g.readIncrement;
        const float windowAhead = g.windowPhase + 32.0f * g.windowIncrement;
        const bool readPast = !(ahead < 4294967296.0f) || (ahead >= 0.0f && static_cast<std::uint32_t>(ahead) > last);
        // Truncated and taken as unsigned: 2 and above, or -1 and below.
        const bool windowPast = !(windowAhead > -1.0f && windowAhead < 2.0f);
        if (readPast || windowPast)
            g.state = Grain::kReleasing;

        float local[32];
        std::uint32_t pos = g.readPosition;
        float fraction = g.readFraction;
        int k = 0;
        for (; k < 32; ++k) {
            const float gain = (W - g.lastWindowGain) * static_cast<float>(k) * 0.03125f + g.lastWindowGain;
            local[k] = gain * SampleAt(pos, fraction) * g.amplitude;
            fraction += g.readIncrement;
            const float whole = std::trunc(fraction);
            fraction -= whole;
            const std::int64_t next = static_cast<std::int64_t>(pos) + static_cast<std::int64_t>(whole);
            g.windowPhase += g.windowIncrement;
            if (next < 0 || next > static_cast<std::int64_t>(last) || g.windowPhase > 1.0f) {
                // Stop at the sample's end; the position stays on the last
                // sample that was read.
                local[k] = 0.0f;
                for (int r = k + 1; r < 32; ++r)
                    local[r] = 0.0f;
                if (next > static_cast<std::int64_t>(last))
                    pos = last;
                break;
            }
            pos = static_cast<std::uint32_t>(next);
        }
        g.readPosition = pos;
        g.readFraction = fraction;

        if (g.state == Grain::kReleasing) {
            for (int r = 0; r < 32; ++r)
                out[r] += local[r] * static_cast<float>(31 - r) * 0.00000095370342f;
        } else {
            for (int r = 0; r < 32; ++r)
                out[r] += local[r] * 0.000030518509f;
        }
        g.lastWindowGain = W;
    }

    const bool canStart = spawnAccumulator > 1.0f && pickedGrain != kNoGrain &&
                          static_cast<float>(position) + positionOffset < lastF;
    if (retrigger) {
        positionOffset = 0.0f;
        PickGrain();
    }
    if ((retrigger || canStart) && pickedGrain != kNoGrain) {
        StartGrain();
        spawnAccumulator = retrigger ? 0.0f : spawnAccumulator - 1.0f;
    }

    for (int i = 0; i < N; ++i) {
        Grain& g = *grains[i];
        if (g.state == Grain::kReleasing || g.windowPhase > 1.0f) {
            g.state = Grain::kIdle;
            g.lastWindowGain = 0.0f;
        }
    }
    previousPitch = pitch;
    previousDensity = density;
    retrigger = false;
}

}  // namespace Korvane::fw_dsp
