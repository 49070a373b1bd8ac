// Surgeon filter: steep cascades of second-order Butterworth sections in
// transposed direct form II. Lowpass and highpass use 10 sections
// (120 dB/octave); the bandpass runs 6 lowpass then 6 highpass sections, the
// notch 6 lowpass and 6 highpass sections in parallel, with edges a width in
// octaves either side of the centre. The centre glides (60 ms).
#pragma once

#include <cmath>
#include <cstdint>

#include "oscprocessing/ProcessorFrame.h"
#include "oscslot/OscKernels.h"

namespace Korvane::fw_dsp {

struct SurgeonFilterParams {};

template <int B, int R>
class SurgeonFilter : public ProcessorModule<B, R, 4>, public SurgeonFilterParams {
    using Frame = ProcessorModule<B, R, 4>;

public:
    enum Response : int { kLowpass = 0, kBandpass = 1, kHighpass = 2, kNotch = 3 };
    static constexpr int kLongChain = 10;
    static constexpr int kShortChain = 6;
    static constexpr float kMinEdge = 20.0f;
    static constexpr float kMaxEdge = 20000.0f;
    static constexpr float kSqrt2 = 1.4142135f;

    // Rows of the section state (z1, z2 per chain).
    enum StateRow : int { kLowZ1 = 0, kLowZ2, kHighZ1, kHighZ2, kBandZ1, kBandZ2 };

    // Response of a raw Param3 value: v >> 14.
    static constexpr int ResponseOf(std::uint16_t v) noexcept { return static_cast<int>(v >> 14); }

    explicit SurgeonFilter(const MappedParam* d) noexcept
        : Frame(d, quirvel_main::OscModeGain(quirvel_main::OscModeId::SurgeonFilter))
    {
        smoother.SetTime(0.06f);
        smoother.ResetTo(20.0f);
        SetResponseFlags(kLowpass);
    }

    void Reset() noexcept override
    {
        smoother.ResetTo(smoother.target);
        state.Clear();
        // The jump may skip the rest of a glide: recompute on the next pass
        // so the sections do not keep an intermediate cutoff.
        coefficientsDue = true;
    }

    void ProcessParams() noexcept override
    {
        if (this->IsParamChanged(0)) {
            f = this->Control(0);
            smoother.SetTarget(f);
        }
        if (this->IsParamChanged(2)) {
            const int d = ResponseOf(this->params_[2]);
            if (d != response) {
                SetResponseFlags(d);
                state.Clear();
            }
        }
        if (this->IsParamChanged(1) || this->IsParamChanged(2)) {
            width = Width();
            widthUp = std::exp2(width);
            widthDown = std::exp2(-width);
            coefficientsDue = true;
        }
        if (IsSettled(smoother) && !coefficientsDue)
            return;
        coefficientsDue = false;
        const float c = smoother.Next();
        switch (response) {
        // The single edge follows the centre as is; the wide limits only keep
        // a bad descriptor away from tan(pi/2).
        case kLowpass: lowEdge = ClampOrLow(c, 1.0f, 40000.0f); break;
        case kHighpass: highEdge = ClampOrLow(c, 1.0f, 40000.0f); break;
        case kNotch:
            lowEdge = ClampOrLow(c * widthDown, kMinEdge, kMaxEdge);
            highEdge = ClampOrLow(c * widthUp, kMinEdge, kMaxEdge);
            break;
        default:
            lowEdge = ClampOrLow(c * widthUp, kMinEdge, kMaxEdge);
            highEdge = ClampOrLow(c * widthDown, kMinEdge, kMaxEdge);
            break;
        }
        if (lowOn) {
            const float t = std::tan(lowEdge * kPiOverVoiceRate);
            const float e = t * t;
            const float n = 1.0f / (1.0f + kSqrt2 * t + e);
            low.b0 = n * e;
            low.b1 = 2.0f * n * e;
            low.a1 = 2.0f * (e - 1.0f) * n;
            low.a2 = (1.0f - kSqrt2 * t + e) * n;
        }
        if (highOn || response == kBandpass) {
            const float t = std::tan(highEdge * kPiOverVoiceRate);
            const float e = t * t;
            const float n = 1.0f / (1.0f + kSqrt2 * t + e);
            high.b0 = n;
            high.b1 = -2.0f * n;
            high.a1 = 2.0f * (e - 1.0f) * n;
            high.a2 = (1.0f - kSqrt2 * t + e) * n;
        }
    }

    void Render(const float* in, float* out) noexcept override
    {
        float* const lz1 = state.state[kLowZ1];
        float* const lz2 = state.state[kLowZ2];
        float* const hz1 = state.state[kHighZ1];
        float* const hz2 = state.state[kHighZ2];
        float* const bz1 = state.state[kBandZ1];
        float* const bz2 = state.state[kBandZ2];
        const int chain = longChains ? kLongChain : kShortChain;
        for (int i = 0; i < B; ++i) {
            const float x = in[i];
            float l6 = 0.0f, l = 0.0f, h6 = 0.0f, h = 0.0f;
            if (lowOn) {
                l = x;
                for (int j = 0; j < chain; ++j) {
                    l = Section(low, l, lz1[j], lz2[j]);
                    if (j == kShortChain - 1)
                        l6 = l;
                }
            }
            if (highOn) {
                h = x;
                for (int j = 0; j < chain; ++j) {
                    h = Section(high, h, hz1[j], hz2[j]);
                    if (j == kShortChain - 1)
                        h6 = h;
                }
            }
            float y;
            switch (response) {
            case kLowpass: y = l; break;
            case kHighpass: y = h; break;
            case kNotch: y = l6 + h6; break;
            default: {
                float b = l6;
                for (int j = 0; j < kShortChain; ++j)
                    b = Section(high, b, bz1[j], bz2[j]);
                y = b;
                break;
            }
            }
            out[i] = y;
        }
    }

    struct Coefficients {
        float b0 = 0.0f;  // also b2
        float b1 = 0.0f;
        float a1 = 0.0f;
        float a2 = 0.0f;
    };

    static float Section(const Coefficients& k, float u, float& z1, float& z2) noexcept
    {
        const float y = k.b0 * u + z1;
        z1 = k.b1 * u - k.a1 * y + z2;
        z2 = k.b0 * u - k.a2 * y;
        return y;
    }

    void SetResponseFlags(int d) noexcept
    {
        response = d;
        lowOn = d == kLowpass || d == kBandpass || d == kNotch;
        highOn = d == kHighpass || d == kNotch;
        bandpass = d == kBandpass;
        longChains = d == kLowpass || d == kHighpass;
    }

    // Width in octaves from Param2 through its own range (0.1..1), or in
    // bandpass response through the range of the fourth descriptor (1.4..4).
    float Width() const noexcept
    {
        if (this->descriptors_ == nullptr)
            return this->Fraction(1);
        const int row = response == kBandpass ? 3 : 1;
        return RawToControl(this->descriptors_[row], this->params_[1]);
    }

    float f = 20.0f;
    SmootherLPF<float, 96000, 32> smoother;
    int response = kLowpass;
    bool lowOn = true;
    bool highOn = false;
    bool bandpass = false;
    bool longChains = true;
    float width = 0.0f;
    float widthUp = 1.0f;
    float widthDown = 1.0f;
    float lowEdge = 20.0f;
    float highEdge = 20.0f;
    bool coefficientsDue = false;
    Coefficients low;
    Coefficients high;
    SurgeonFilterState state;
};

}  // namespace Korvane::fw_dsp
