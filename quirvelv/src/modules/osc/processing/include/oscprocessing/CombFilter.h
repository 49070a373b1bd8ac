// Comb filter: a tuned feedback comb (resonator) whose tuning follows the
// played note. Its loop holds a damping lowpass, a fixed first-order allpass
// and a 3 Hz DC-blocking highpass; the delay length is corrected by the phase
// delays of the loop filters so the resonance stays in tune, and glides
// linearly on retuning. The delay line is the slot's work buffer.
#pragma once

#include <cmath>
#include <cstdint>

#include "oscprocessing/ProcessorFrame.h"

namespace Korvane::fw_dsp {

// DC blocker of the comb loop, a trapezoidal one-pole highpass at the voice
// rate: hp = (v - s) x CombDCBlockerScale; s += 2 x CombDCBlockerG x hp.
// CombDCBlockerG = pi / 32000 (= pi x 3 / 96000): the integrator gain of a
// one-pole with its corner near 3 Hz at the voice rate.
inline constexpr float CombDCBlockerG = 9.8174773e-05f;
inline constexpr float CombDCBlockerScale = 1.0f / (1.0f + CombDCBlockerG);

struct CombFilterParams {};

template <int B, int R>
class CombFilter : public ProcessorModule<B, R, 5>, public CombFilterParams {
    using Frame = ProcessorModule<B, R, 5>;

public:
    static constexpr float kRateF = 96000.0f;
    // The played frequency over 130.8128 Hz (note 48).
    static constexpr float kPitchRatioFactor = 0.007644512f;
    static constexpr float kOmegaFactor = 6.544985e-5f;  // 2 pi / 96000
    static constexpr float kAllpassFrequency = 20000.0f;
    static constexpr float kLineGain = 1.01f;
    static constexpr float kGlideTime = 0.03f;
    static constexpr int kVariantParam = 3;
    static constexpr int kDispersionParam = 4;

    explicit CombFilter(const MappedParam* d) noexcept
        : Frame(d, quirvel_main::OscModeGain(quirvel_main::OscModeId::CombFilter))
    {
        if (d != nullptr) {
            lowest = d[0].range->min;
            highest = d[0].range->max;
        }
        maxDelay = static_cast<int>(kRateF / lowest) + 5;
        smoother.range = kRateF / lowest - kRateF / highest;
        smoother.SetTime(kGlideTime);
        delayLimit = maxDelay;
    }

    void Init() noexcept override
    {
        this->params_[kVariantParam] = 0;
        this->params_[kDispersionParam] = 0;
        this->SetParamChanged(kVariantParam, true);
        this->SetParamChanged(kDispersionParam, true);
    }
    void SelectTables() noexcept { Init(); }

    void SetPitch(float hz, float note) noexcept override
    {
        this->frequency = hz;
        const float r = hz * kPitchRatioFactor;
        ratio = std::isfinite(r) ? r : 0.0f;
    }

    void SetBuffer(void* buffer, std::uint32_t bytes) noexcept override
    {
        line = static_cast<float*>(buffer);
        length = buffer != nullptr ? static_cast<int>(bytes / 4u) : 0;
        // A shorter buffer than the slot's 16 KiB shortens the longest delay
        // rather than reading outside it.
        delayLimit = maxDelay < length ? maxDelay : length;
        if (delayLimit < 1)
            delayLimit = 1;
        if (writeIndex >= length)
            writeIndex = 0;
        if (filled > length)
            filled = length;
    }

    void Reset() noexcept override
    {
        RestartLoop();
        smoother.ResetTo(baseDelay + correction);
    }

    void ProcessParams() noexcept override
    {
        bool tuningDue = false, compensationDue = false, allpassDue = false, correctionDue = false;
        const bool variantChanged = this->IsParamChanged(kVariantParam);
        if (ratio != lastRatio) {
            lastRatio = ratio;
            tuningDue = true;
        }
        if (variantChanged) {
            RestartLoop();
            smoother.ResetTo(baseDelay + correction);
            compensationDue = allpassDue = correctionDue = true;
        }
        if (this->IsParamChanged(0)) {
            f0 = this->Control(0);
            tuningDue = true;
        }
        if (this->IsParamChanged(1)) {
            fb = this->Control(1);
            compensationDue = true;
        }
        if (this->IsParamChanged(2)) {
            fd = this->Control(2);
            g2 = std::tan(fd * kPiOverVoiceRate);
            invOnePlusG2 = 1.0f / (1.0f + g2);
            G = g2 * invOnePlusG2;
            correctionDue = true;
        }
        if (tuningDue) {
            tuned = ClampOrLow(f0 * ratio, lowest, highest);
            baseDelay = kRateF / tuned;
            allpassDue = correctionDue = true;
        }
        if (compensationDue)
            compensation = ((1.0263376f - 1.2355663f * fb) * fb - 0.43062046f) * fb + 0.7924731f;
        if (allpassDue) {
            const float t = std::tan(kAllpassFrequency * kPiOverVoiceRate);
            allpass = (t - 1.0f) / (t + 1.0f);
        }
        if (correctionDue) {
            const float w = tuned * kOmegaFactor;
            const float A = (1.0f - g2) / (1.0f + g2);
            const float a = allpass;
            const float sw = std::sin(w);
            const float cw = std::cos(w);
            const float u = std::atan((A + 1.0f) * sw / ((1.0f - A) + (1.0f - A) * cw));
            const float v = std::atan((1.0f - a) * sw / (a * cw + cw + a + 1.0f));
            correction = -u / w - 2.0f * v / w;
        }
        if (tuningDue || correctionDue || variantChanged)
            smoother.SetTarget(baseDelay + correction);
    }

    void Render(const float* in, float* out) noexcept override
    {
        const float dmax = static_cast<float>(delayLimit);
        for (int i = 0; i < B; ++i) {
            const float x = in[i];
            const int D = static_cast<int>(ClampOrLow(smoother.Next(), 1.0f, dmax));
            float d = 0.0f;
            if (line != nullptr) {
                int p = writeIndex - D;
                if (p >= length)
                    p -= length;
                if (p < 0)
                    p += length;
                if (p < filled)
                    d = line[p];
            }
            const float y = allpass * d + allpassIn - allpass * allpassOut;
            allpassIn = d;
            allpassOut = y;
            const float e = (fb * y + x - s) * G;
            const float l = s + e;
            s = l + e;
            const float h = (l - q) * CombDCBlockerScale;
            q = q + 2.0f * CombDCBlockerG * h;
            if (line != nullptr) {
                line[writeIndex] = ClampUnit(kLineGain * h);
                if (filled == writeIndex)
                    ++filled;
                if (++writeIndex >= length)
                    writeIndex = 0;
            }
            out[i] = h * compensation;
        }
    }

    // Forgets the line (without clearing it) and the loop filters.
    void RestartLoop() noexcept
    {
        writeIndex = 0;
        filled = 0;
        s = q = 0.0f;
        allpassIn = allpassOut = 0.0f;
    }

    float CurrentDelay() const noexcept { return smoother.current; }
    float TargetDelay() const noexcept { return smoother.target; }

    // Tuning range (from the first descriptor's range) and longest delay.
    float lowest = 24.0f;
    float highest = 2000.0f;
    int maxDelay = 4005;
    int delayLimit = 4005;
    // Pitch.
    float ratio = 0.0f;
    float lastRatio = 0.0f;
    // Controls and derived values.
    float f0 = 0.0f;
    float tuned = 24.0f;
    float baseDelay = 4000.0f;
    float correction = 0.0f;
    float fb = 0.0f;
    float compensation = 0.7924731f;
    float fd = 0.0f;
    float g2 = 0.0f;
    float invOnePlusG2 = 1.0f;
    float G = 0.0f;
    float allpass = 0.0f;
    // Loop state.
    float allpassIn = 0.0f;
    float allpassOut = 0.0f;
    float s = 0.0f;
    float q = 0.0f;
    SmootherSRL<float, 96000, 1> smoother;
    // Delay line.
    float* line = nullptr;
    int length = 0;
    int writeIndex = 0;
    int filled = 0;
};

}  // namespace Korvane::fw_dsp
