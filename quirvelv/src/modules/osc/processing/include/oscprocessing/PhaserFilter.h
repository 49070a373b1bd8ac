// Static phaser: 2 to 12 identical first-order allpass sections with feedback
// from the chain's output, mixed with the input. The notches sit where the
// chain turns the phase by an odd multiple of 180 degrees; they follow
// Param1 only (no sweep). Frequency and feedback glide (10 ms).
#pragma once

#include <cstdint>

#include "oscprocessing/ProcessorFrame.h"

namespace Korvane::fw_dsp {

struct PhaserFilterParams {};

template <int B, int R>
class PhaserFilter : public ProcessorModule<B, R, 3>, public PhaserFilterParams {
    using Frame = ProcessorModule<B, R, 3>;

public:
    static constexpr int kMaxSections = 12;

    // Section count of a raw Param3 value: ((6 v + 2) >> 16) x 2 + 2.
    static constexpr int SectionsOf(std::uint16_t v) noexcept
    {
        return static_cast<int>((6u * static_cast<std::uint32_t>(v) + 2u) >> 16) * 2 + 2;
    }
    // Output compensation for a feedback amount.
    static float Compensation(float fbs) noexcept
    {
        return (1.066956f - 1.024071f * fbs) / ((0.012631053f * fbs - 0.85717595f) * fbs + 1.0f) * 0.5f;
    }

    explicit PhaserFilter(const MappedParam* d) noexcept
        : Frame(d, quirvel_main::OscModeGain(quirvel_main::OscModeId::PhaserFilter))
    {
        frequencySmoother.SetTime(0.01f);
        feedbackSmoother.SetTime(0.01f);
        frequencySmoother.ResetTo(20.0f);
        feedbackSmoother.ResetTo(0.0f);
    }

    void Reset() noexcept override
    {
        ClearSections();
        frequencySmoother.ResetTo(frequencySmoother.target);
        feedbackSmoother.ResetTo(feedbackSmoother.target);
        firstPass = true;
    }

    void ProcessParams() noexcept override
    {
        // The limits lie far outside the mapped 20..20000 Hz; they only keep a
        // bad descriptor from a zero or negative coefficient denominator.
        if (this->IsParamChanged(0))
            frequencySmoother.SetTarget(ClampOrLow(this->Control(0), 0.0f, 1.0e6f));
        if (this->IsParamChanged(1))
            feedbackSmoother.SetTarget(this->Control(1));
        if (this->IsParamChanged(2)) {
            const int n = SectionsOf(this->params_[2]);
            if (n != sections) {
                sections = n;
                ClearSections();
            }
        }
        if (!IsSettled(frequencySmoother) || firstPass) {
            const float w = 6.2831855f * frequencySmoother.Next();
            a = (192000.0f - w) / (192000.0f + w);
        }
        if (!IsSettled(feedbackSmoother) || firstPass) {
            fbs = feedbackSmoother.Next();
            c = Compensation(fbs);
        }
        firstPass = false;
    }

    void Render(const float* in, float* out) noexcept override
    {
        const int n = sections;
        for (int i = 0; i < B; ++i) {
            const float b = in[i] + fbs * previous[n - 1];
            current[0] = previousInput - a * b + a * previous[0];
            previousInput = b;
            for (int j = 1; j < n; ++j) {
                current[j] = previous[j - 1] - a * current[j - 1] + a * previous[j];
                previous[j - 1] = current[j - 1];
            }
            previous[n - 1] = current[n - 1];
            out[i] = (b + current[n - 1]) * c;
        }
    }

    void ClearSections() noexcept
    {
        previousInput = 0.0f;
        for (int j = 0; j < kMaxSections; ++j)
            previous[j] = current[j] = 0.0f;
    }

    SmootherLPF<float, 96000, 32> frequencySmoother;
    SmootherLPF<float, 96000, 32> feedbackSmoother;
    float a = 0.0f;
    float fbs = 0.0f;
    float c = 0.0f;
    int sections = 2;
    float previousInput = 0.0f;
    float previous[kMaxSections] = {};
    float current[kMaxSections] = {};
    // Raised at construction too, so a phaser used before any reset derives
    // its coefficient and compensation on the first pass.
    bool firstPass = true;
};

}  // namespace Korvane::fw_dsp
