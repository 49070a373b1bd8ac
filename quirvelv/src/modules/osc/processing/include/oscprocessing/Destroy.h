// Destroy: a sine wavefolder with DC blocker, a pitch-following
// sample-and-hold decimator and a bit crusher with dead zone. The same kernel,
// with its own descriptors and a clean soft-clipping gain path, is oscillator
// 1's audio input; AudioIn is the voice engine's gain stage for that input.
#pragma once

#include <cmath>
#include <cstdint>

#include "dsptables/BasicWaveTables.h"
#include "oscprocessing/ProcessorFrame.h"

namespace Korvane::fw_dsp {

struct DestroyParams {};

// Position of the fold in the 512-entry sine table, brought into (0, 512]
// from above and [0, 512) from below: what repeatedly subtracting or adding
// 512 gives, computed in bounded time for any input. Not-a-number and
// infinities give 0.
inline float WrapFoldPosition(float p) noexcept
{
    if (p > 512.0f) {
        if (!(p < 3.0e38f))
            return 0.0f;
        p -= 512.0f;
        if (p > 512.0f) {
            p = std::fmod(p, 512.0f);
            if (p == 0.0f)
                p = 512.0f;
        }
        return p;
    }
    if (p < 0.0f) {
        if (!(p > -3.0e38f))
            return 0.0f;
        p += 512.0f;
        if (p < 0.0f) {
            p = std::fmod(p, 512.0f);
            if (p < 0.0f)
                p += 512.0f;
        }
        return p;
    }
    return p == p ? p : 0.0f;
}

template <int B, int R>
class Destroy : public ProcessorModule<B, R, 3>, public DestroyParams {
    using Frame = ProcessorModule<B, R, 3>;

public:
    static constexpr float kDestroyInputGain = 2.0f;
    static constexpr float kNoteRatioBase = 24000.0f;  // hold 24000/f samples: sampling at 4 f
    static constexpr float kDcGain = 3.0507594e-05f;
    static constexpr float kDcPole = 0.99934572f;
    // Limits of the played frequency the hold period is derived from; the
    // notes 0..127 lie well inside.
    static constexpr float kMinFrequency = 1.0f;
    static constexpr float kMaxFrequency = 48000.0f;

    explicit Destroy(const MappedParam* d) noexcept
        : Destroy(d, quirvel_main::OscModeGain(quirvel_main::OscModeId::Destroy), kDestroyInputGain)
    {
    }
    Destroy(const MappedParam* d, float outGain, float inGain) noexcept : Frame(d, outGain, inGain)
    {
        driveSmoother.SetTime(0.025f);
    }

    void SetPitch(float hz, float note) noexcept override
    {
        this->frequency = hz;
        noteRatio = kNoteRatioBase / ClampOrLow(hz, kMinFrequency, kMaxFrequency);
        UpdateHoldPeriod();
    }

    void Reset() noexcept override
    {
        driveSmoother.ResetTo(driveSmoother.target);
        firstPass = true;
    }

    void ProcessParams() noexcept override
    {
        if (this->IsParamChanged(0))
            driveSmoother.SetTarget(this->Control(0));
        if (this->IsParamChanged(1)) {
            amount = this->Control(1);
            UpdateHoldPeriod();
        }
        if (this->IsParamChanged(2)) {
            bits = this->Control(2);
            deadZone = bits > 8.0f ? std::exp2(-bits) : 0.00390625f;
            const float D = std::exp2(bits);
            halfScale = D * 0.5f;
            step = 2.0f / D;
            offset = 1.0f / D;
            const float n = this->Fraction(2);
            crushMix = (n < 0.1f ? n : 0.1f) * 10.0f;
        }
        if (!IsSettled(driveSmoother) || firstPass) {
            const float c = driveSmoother.Next();
            if (c > 1.0f) {
                foldGain = c;
                wet = 1.0f;
            } else {
                foldGain = 1.0f;
                wet = c;
            }
        }
        firstPass = false;
    }

    void Render(const float* in, float* out) noexcept override
    {
        for (int i = 0; i < B; ++i) {
            const float x = in[i];
            // Fold: about 0.8 sin(pi x fold gain x x), read from the table with
            // 16-bit integer interpolation.
            const float p = WrapFoldPosition(x * foldGain * 256.0f + 1024.0f);
            const int k = static_cast<int>(p);
            const std::int16_t s0 = SineTable[k & 511];
            const std::int16_t s1 = SineTable[(k + 1) & 511];
            const std::int16_t diff = static_cast<std::int16_t>(s1 - s0);
            const std::int32_t inc = static_cast<std::int32_t>(static_cast<float>(diff) * (p - static_cast<float>(k)));
            const float g = static_cast<float>(static_cast<std::int16_t>(s0 + inc));
            // DC blocker (also scales the table's 16-bit range to 1.0).
            const float h = kDcGain * g + dcState;
            dcState = kDcPole * h - kDcGain * g;
            float m = (h - x) * wet + x;
            // Sample and hold.
            holdCounter += 1.0f;
            if (holdCounter > holdPeriod) {
                holdCounter -= holdPeriod;
                if (holdCounter > holdPeriod)
                    holdCounter = WrapHoldCounter(holdCounter);
                held = m;
            } else {
                m = held;
            }
            // Crusher with dead zone.
            float t;
            if (m > -deadZone && m < deadZone)
                t = 0.0f;
            else if (m > 0.0f)
                t = std::trunc(m * halfScale) * step + offset;
            else
                t = std::trunc(m * halfScale) * step - offset;
            out[i] = (t - m) * crushMix + m;
        }
    }

    void UpdateHoldPeriod() noexcept
    {
        const float period = (noteRatio - 1.0f) * amount + 1.0f;
        holdPeriod = period > 1.0f ? period : 1.0f;
    }

    // The counter after subtracting the period until it no longer exceeds it.
    float WrapHoldCounter(float c) const noexcept
    {
        float r = std::fmod(c, holdPeriod);
        return r == 0.0f ? holdPeriod : r;
    }

    // Drive.
    SmootherLPF<float, 96000, 32> driveSmoother;
    float foldGain = 0.0f;
    float wet = 0.0f;
    // Decimation.
    float amount = 0.0f;
    float noteRatio = 1.0f;
    float holdPeriod = 1.0f;
    float holdCounter = 0.0f;
    float held = 0.0f;
    // Crusher.
    float bits = 16.0f;
    float deadZone = 0.0f;
    float halfScale = 32768.0f;
    float step = 3.0517578e-05f;
    float offset = 1.5258789e-05f;
    float crushMix = 0.0f;
    // DC blocker.
    float dcState = 0.0f;
    // Raised at construction too, so the drive applies at once on the first
    // pass of a mode that was never reset.
    bool firstPass = true;
};

// Kernel of oscillator 1's audio input: below the middle of Param1 a clean
// gain (3.98 down to 0.25) into a soft clipper; from the middle up the
// Destroy chain with a small input gain (0.01 to 0.079).
template <int B, int R>
class DestroyAudioIn : public Destroy<B, R> {
    using Base = Destroy<B, R>;

public:
    explicit DestroyAudioIn(const MappedParam* d) noexcept
        : Base(d, quirvel_main::OscModeGain(quirvel_main::OscModeId::AudioIn), 1.0f)
    {
    }

    // Raw value of slot parameter `index`; Param1 also chooses the path.
    void SetSlotParam(int index, std::uint16_t value) noexcept
    {
        if (index < 0 || index >= Base::kParamCount)
            return;
        this->params_[index] = value;
        if (index == 0) {
            const float n = RawFraction(value);
            if (n >= 0.5f) {
                cleanGain = std::pow(10.0f, (n - 0.5f) * 1.8000001f - 2.0f);
                cleanPath = false;
            } else {
                cleanGain = std::pow(10.0f, 0.6f - 2.4f * n);
                cleanPath = true;
            }
        }
    }

    void Process(const float* in, float* out) noexcept override
    {
        float x[B];
        if (cleanPath) {
            this->ScaleInput(in, cleanGain, x);
            for (int i = 0; i < B; ++i)
                out[i] = ClampUnit(SoftSaturate(x[i]));
            return;
        }
        this->ScaleInput(in, cleanGain * this->inputGain, x);
        this->Render(x, out);
        this->ApplyOutputGain(out);
    }

    bool cleanPath = true;
    float cleanGain = 1.0f;
};

}  // namespace Korvane::fw_dsp

namespace Korvane::quirvel_main {

struct AudioInParams {};

// The voice engine's gain stage of the external audio input: a gain of
// -12..+12 dB and a boost switch (+3 dB on, +1 dB off). The engine multiplies
// the input block by TotalGain() before the voices receive it.
template <int Block>
class AudioIn : public fw_dsp::BaseModule<1, 1, Block, 2, float>, public AudioInParams {
    using Base = fw_dsp::BaseModule<1, 1, Block, 2, float>;

public:
    static constexpr float kBoostOn = 1.4125376f;   // +3 dB
    static constexpr float kBoostOff = 1.1220185f;  // +1 dB

    AudioIn() = default;
    explicit AudioIn(const fw_dsp::MappedParam* descriptors) noexcept : Base(descriptors) {}

    void ApplyParams() noexcept override { ProcessParams(); }

    // Parameter pass: acts on the flagged values, then clears the flags.
    void ProcessParams() noexcept
    {
        if (this->IsParamChanged(0)) {
            const float dB = this->descriptors_ != nullptr
                                 ? fw_dsp::RawToControl(this->descriptors_[0], this->params_[0])
                                 : fw_dsp::RawFraction(this->params_[0]);
            linearGain = std::pow(10.0f, dB * 0.05f);
            totalGain = linearGain * boost;
        }
        if (this->IsParamChanged(1)) {
            boost = this->params_[1] != 0 ? kBoostOn : kBoostOff;
            totalGain = boost * linearGain;
        }
        this->ClearParamsChanged();
    }

    float TotalGain() const noexcept { return totalGain; }

    // block x total gain, in place.
    void Apply(float* block) const noexcept
    {
        for (int i = 0; i < Block; ++i)
            block[i] = block[i] * totalGain;
    }

    float linearGain = 1.0f;
    float boost = 1.0f;
    float totalGain = 1.0f;
};

}  // namespace Korvane::quirvel_main
