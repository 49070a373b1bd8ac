// Common frame of oscillator 2's processing modes (and of oscillator 1's
// audio input): the block handed in is scaled by the constant input gain,
// rendered, then scaled by the constant output gain. Also the small numeric
// helpers the processors share.
#pragma once

#include <cmath>
#include <cstdint>

#include "modsources/ValueSmoothers.h"
#include "osccommon/OscMode.h"

namespace Korvane::fw_dsp {

// pi / 96000: the bilinear frequency factor at the voice rate.
inline constexpr float kPiOverVoiceRate = 3.2724925e-5f;

// Largest magnitude a processor accepts from the block it is handed. Audio
// blocks stay within a few units; anything beyond this (or not a number)
// comes from a fault upstream and would otherwise overflow the filters'
// arithmetic or poison their states for good. Not-a-number reads as 0.
inline constexpr float kProcessorInputLimit = 1.0e6f;

inline float SanitizeProcessorInput(float x) noexcept
{
    if (x >= -kProcessorInputLimit && x <= kProcessorInputLimit)
        return x;
    if (x > kProcessorInputLimit)
        return kProcessorInputLimit;
    if (x < -kProcessorInputLimit)
        return -kProcessorInputLimit;
    return 0.0f;  // not a number
}

// Clamp that sends not-a-number to the lower bound.
inline float ClampOrLow(float x, float lo, float hi) noexcept
{
    if (!(x > lo))
        return lo;
    return x < hi ? x : hi;
}

inline float ClampUnit(float x) noexcept
{
    return x < -1.0f ? -1.0f : (x > 1.0f ? 1.0f : x);
}

// Rational soft saturation u (u^2 + 27) / (9 u^2 + 27): slope 1 at 0,
// 1 at u = 3, tends to u / 9 beyond.
inline float SoftSaturate(float u) noexcept
{
    const float u2 = u * u;
    return u * (u2 + 27.0f) / (9.0f * u2 + 27.0f);
}

template <class S>
inline bool IsSettled(const S& s) noexcept
{
    return s.current == s.target;
}

// Frame of the processors: Process = input gain, Render, output gain.
template <int Block, int Rate, int N>
class ProcessorModule : public FilterModule<Block, Rate, N> {
    using Frame = FilterModule<Block, Rate, N>;

public:
    ProcessorModule() = default;
    ProcessorModule(const MappedParam* descriptors, float outGain, float inGain = 1.0f) noexcept
        : Frame(descriptors, outGain)
    {
        this->inputGain = inGain;
    }

    void Process(const float* in, float* out) noexcept override
    {
        float x[Block];
        ScaleInput(in, this->inputGain, x);
        this->Render(x, out);
        ApplyOutputGain(out);
    }

protected:
    // x = in x gain, limited to what the processors accept; a missing input
    // block reads as silence.
    static void ScaleInput(const float* in, float gain, float* x) noexcept
    {
        if (in == nullptr) {
            for (int i = 0; i < Block; ++i)
                x[i] = 0.0f;
            return;
        }
        for (int i = 0; i < Block; ++i)
            x[i] = SanitizeProcessorInput(in[i]) * gain;
    }
    void ApplyOutputGain(float* out) const noexcept
    {
        const float g = this->outputGain;
        for (int i = 0; i < Block; ++i)
            out[i] = out[i] * g;
    }
};

}  // namespace Korvane::fw_dsp
