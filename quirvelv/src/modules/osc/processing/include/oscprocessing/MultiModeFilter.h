// Multimode filter: a trapezoidal state-variable filter (lowpass, highpass,
// bandpass or notch; one, two or three cascaded stages) with softly
// saturating integrators, or a one-pole lowpass / highpass. Fourteen filters
// selected by Param3; Param1 is the cutoff, Param2 the resonance.
#pragma once

#include <cmath>
#include <cstdint>

#include "oscprocessing/ProcessorFrame.h"

namespace Korvane::fw_dsp {

struct MultiModeFilterParams {};

template <int B, int R>
class MultiModeFilter : public ProcessorModule<B, R, 3>, public MultiModeFilterParams {
    using Frame = ProcessorModule<B, R, 3>;

public:
    enum Response : int { kLowpass = 0, kHighpass = 1, kBandpass = 2, kNotch = 3 };
    static constexpr int kSelectionCount = 14;
    static constexpr int kMaxStages = 3;
    static constexpr int kOnePoleLowpass = 12;
    static constexpr int kOnePoleHighpass = 13;

    // Canonical raw value stored for each selection index (selection order:
    // lowpass 3, 2, 1 stages, one-pole lowpass, one-pole highpass, highpass
    // 1..3, bandpass 1..3, notch 1..3).
    static constexpr std::uint16_t kCanonicalRaw[kSelectionCount] = {
        10082, 5041, 0, 60494, 65535, 15123, 20165, 25206, 30247, 35288, 40329, 45370, 50412, 55453};

    // Selection index of a raw value: ((v >> 1) x 14 + 6) >> 15, 0..13.
    static constexpr int SelectionOf(std::uint16_t v) noexcept
    {
        return static_cast<int>(((static_cast<std::uint32_t>(v) >> 1) * 14u + 6u) >> 15);
    }
    // Internal filter index of a (canonical) raw value: (14 v + 6) >> 16.
    static constexpr int FilterIndexOf(std::uint16_t v) noexcept
    {
        return static_cast<int>((14u * static_cast<std::uint32_t>(v) + 6u) >> 16);
    }

    explicit MultiModeFilter(const MappedParam* d) noexcept
        : Frame(d, quirvel_main::OscModeGain(quirvel_main::OscModeId::MultiModeFilter))
    {
    }

    void Reset() noexcept override { ClearStates(); }

    void ProcessParams() noexcept override
    {
        if (this->IsParamChanged(2)) {
            const int b = SelectionOf(this->params_[2]);
            if (b != lastSelection) {
                lastSelection = b;
                this->params_[2] = kCanonicalRaw[b];
            } else {
                this->SetParamChanged(2, false);
            }
        }
        // Limits far outside the mapped ranges (20..20000 Hz, 0.5..15) keep a
        // bad descriptor from reaching tan(pi/2) or a division by zero.
        if (this->IsParamChanged(0))
            fc = ClampOrLow(this->Control(0), 1.0f, 40000.0f);
        if (this->IsParamChanged(1)) {
            q = ClampOrLow(this->Control(1), 0.01f, 1000.0f);
            k = 1.0f / q;
        }
        if (this->IsParamChanged(2)) {
            filterIndex = FilterIndexOf(this->params_[2]);
            if (filterIndex >= kOnePoleLowpass) {
                stateVariable = false;
            } else {
                stateVariable = true;
                response = filterIndex / 3;
                stages = filterIndex % 3 + 1;
            }
            ClearStates();
        }
        if (this->IsParamChanged(0) || this->IsParamChanged(1) || this->IsParamChanged(2))
            ComputeCoefficients();
    }

    void Render(const float* in, float* out) noexcept override
    {
        const bool scaled = stages != 3;
        for (int i = 0; i < B; ++i) {
            float x = scaled ? in[i] * 0.5f : in[i];
            if (!stateVariable) {
                const float y = b0 * x + s;
                s = b1 * x - p * y;
                x = y;
            } else {
                for (int j = 0; j < stages; ++j) {
                    const float d = x - ic2[j];
                    const float band = a1 * ic1[j] + a2 * d;
                    const float low = ic2[j] + a2 * ic1[j] + a3 * d;
                    ic1[j] = ClampUnit(SoftSaturate(2.0f * band - ic1[j]));
                    ic2[j] = ClampUnit(SoftSaturate(2.0f * low - ic2[j]));
                    x = m0 * x + m1 * band + m2 * low;
                }
            }
            out[i] = scaled ? x * 2.0f : x;
        }
    }

    void ClearStates() noexcept
    {
        for (int j = 0; j < kMaxStages; ++j)
            ic1[j] = ic2[j] = 0.0f;
        s = 0.0f;
    }

    void ComputeCoefficients() noexcept
    {
        if (stateVariable) {
            const float g = std::tan(fc * kPiOverVoiceRate);
            a1 = 1.0f / ((k + g) * g + 1.0f);
            a2 = a1 * g;
            a3 = a2 * g;
            switch (response) {
            case kLowpass: m0 = 0.0f; m1 = 0.0f; m2 = 1.0f; break;
            case kHighpass: m0 = 1.0f; m1 = -k; m2 = -1.0f; break;
            case kBandpass: m0 = 0.0f; m1 = 1.0f; m2 = 0.0f; break;
            default: m0 = 1.0f; m1 = -k; m2 = 0.0f; break;
            }
        } else if (filterIndex == kOnePoleLowpass) {
            const float w = 3.1415927f * fc;
            const float c = w / (w * std::tan(w * 1.0416667e-5f));
            b0 = b1 = 1.0f / (c + 1.0f);
            p = (1.0f - c) / (c + 1.0f);
        } else {
            const float c = 30557.748f / fc;
            b0 = c / (c + 1.0f);
            b1 = -c / (c + 1.0f);
            p = (1.0f - c) / (c + 1.0f);
        }
    }

    // Controls.
    float fc = 0.0f;
    float q = 0.0f;
    float k = 0.0f;
    // Selection.
    int filterIndex = 12;
    bool stateVariable = true;
    int response = kLowpass;
    int stages = 1;
    int lastSelection = kSelectionCount;
    // State-variable coefficients and output mix.
    float a1 = 0.0f, a2 = 0.0f, a3 = 0.0f;
    float m0 = 0.0f, m1 = 0.0f, m2 = 0.0f;
    float ic1[kMaxStages] = {};
    float ic2[kMaxStages] = {};
    // One-pole coefficients and state.
    float b0 = 0.0f, b1 = 0.0f, p = 0.0f;
    float s = 0.0f;
};

}  // namespace Korvane::fw_dsp
