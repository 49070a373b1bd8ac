// Biquad sections of the effects: coefficients plus direct-form-I state for
// two channels, and the coefficient designs the effects use.
#pragma once

namespace Korvane::fw_dsp {

struct BiquadCoefs {
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
};

struct BiquadState {
    float x1 = 0.0f, x2 = 0.0f, y1 = 0.0f, y2 = 0.0f;

    void Clear() noexcept { x1 = x2 = y1 = y2 = 0.0f; }

    // y = b0 x + b1 x1 + b2 x2 - a1 y1 - a2 y2
    float Run(const BiquadCoefs& c, float x) noexcept
    {
        const float y = c.b0 * x + c.b1 * x1 + c.b2 * x2 - c.a1 * y1 - c.a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
};

// One biquad section with state for the left and the right channel.
struct StereoBiquad {
    BiquadCoefs c;
    BiquadState s[2];

    void Clear() noexcept
    {
        s[0].Clear();
        s[1].Clear();
    }
    float Run(int channel, float x) noexcept { return s[channel].Run(c, x); }
};

namespace biquad_design {

// Butterworth-Q (0.70710754) high-pass and low-pass of the delay's echo path.
BiquadCoefs DelayHighPass(float freq) noexcept;
BiquadCoefs DelayLowPass(float freq) noexcept;

// Peak and shelves of the equalisers; gain in dB, A = 10^(gain/40).
BiquadCoefs Peak(float freq, float q, float gainDb) noexcept;
BiquadCoefs LowShelf(float freq, float q, float gainDb) noexcept;
BiquadCoefs HighShelf(float freq, float q, float gainDb) noexcept;

// Fourth-order Linkwitz-Riley halves (each used as two identical sections).
BiquadCoefs CrossoverLowPass(float freq) noexcept;
BiquadCoefs CrossoverHighPass(float freq) noexcept;

}  // namespace biquad_design

}  // namespace Korvane::fw_dsp
