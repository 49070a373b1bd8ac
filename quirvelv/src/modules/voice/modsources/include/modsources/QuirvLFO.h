#pragma once
// The voice LFO: the engine's nine waves plus the user shape drawn by the
// step shaper, whose cycle can be stretched over the shaper's length.

#include <cstdint>

#include "modsources/PhaseGenerator.h"
#include "modsources/StepShaper.h"

namespace Korvane::quirvel_main {

struct QuirvLFOParams
{
    enum : int {
        kUnused = 9,           // carried, never read
        kShaperLength = 10,    // ((raw x 16 + 7) >> 16) + 1 steps
        kShaperRateMode = 11,  // raw < 32766 divides the rate by the length
        kLfoParamCount = 12,
    };
    // Wave number of the user shape at this level.
    static constexpr int kUserShapeWave = 9;

    // Descriptors: free rate exponential k = 6 over 0.06 .. 100 Hz, tempo
    // linear 30 .. 240 (default 28085, 120 BPM), shaper length linear
    // 1 .. 16, everything else linear 0 .. 1.
    static const fw_dsp::MappedParam* DefaultDescriptors() noexcept;
};

template <int Rate>
class QuirvLFO : public fw_dsp::Lfo<Rate, 12, 0>, public QuirvLFOParams
{
    using LfoBase = fw_dsp::Lfo<Rate, 12, 0>;

public:
    explicit QuirvLFO(const fw_dsp::MappedParam* descriptors = QuirvLFOParams::DefaultDescriptors()) noexcept
        : LfoBase(descriptors)
    {
    }

    // Phase reset; the LFO runs free until the engine routes its retrigger mode.
    void InitParams() noexcept override
    {
        LfoBase::InitParams();
        this->SetParam(LfoBase::kFreeRun, 65532);
    }

    void ApplyParams() noexcept override
    {
        ApplyUserShapeParams();
        LfoBase::ApplyParams();
    }
    // Whether ApplyParams has anything to do. Every step of it (the user
    // shape, the phase generator's rates, sync, tempo, offset and modes, the
    // wave and the smooth random's time) acts on a flagged input or on a
    // rate change that only a flagged input makes: with no flag raised it
    // changes nothing.
    bool NeedsApply() const noexcept { return this->AnyParamChanged(); }

    // One tick: with the user shape the phase advances first and the output
    // is the shaper's value at the new phase; otherwise the wave's output for
    // the current phase, then the advance.
    float Tick() noexcept
    {
        if (userShape_) {
            this->AdvancePhase();
            this->output_ = shaper_ != nullptr ? shaper_->Lookup(this->phase_) : 0.0f;
            return this->output_;
        }
        return LfoBase::Tick();
    }

    // The shaper whose shape this LFO plays as its user shape (shared by the
    // LFOs of the same number in every voice).
    void SetShaper(fw_dsp::StepShaper* shaper) noexcept { shaper_ = shaper; }

    bool UserShape() const noexcept { return userShape_; }
    bool DivideByLength() const noexcept { return divideByLength_; }
    int ShaperLength() const noexcept { return length_; }

private:
    void MarkActiveRateChanged() noexcept
    {
        this->SetParamChanged(this->syncOn_ ? LfoBase::kSyncDivision : LfoBase::kFreeRate, true);
    }

    void UpdateRateMultiplier() noexcept
    {
        this->rateMultiplier_ = divideByLength_ ? 1.0f / static_cast<float>(length_) : 1.0f;
    }

    void ApplyUserShapeParams() noexcept
    {
        if (this->changed_[LfoBase::kWave] != 0) {
            const std::uint32_t w = (static_cast<std::uint32_t>(this->params_[LfoBase::kWave]) * 10u + 4u) >> 16;
            if (w == kUserShapeWave) {
                userShape_ = true;
                UpdateRateMultiplier();
                this->params_[LfoBase::kWave] = 8191;
            } else {
                userShape_ = false;
                this->rateMultiplier_ = 1.0f;
                this->params_[LfoBase::kWave] = static_cast<std::uint16_t>((w * 65535u + 4u) >> 3);
            }
            MarkActiveRateChanged();
        }
        if (this->changed_[kShaperLength] != 0) {
            const std::uint32_t r = this->params_[kShaperLength];
            length_ = static_cast<std::uint8_t>(((r * 16u + 7u) >> 16) + 1u);
            if (userShape_) {
                UpdateRateMultiplier();
                MarkActiveRateChanged();
            }
        }
        if (this->changed_[kShaperRateMode] != 0) {
            divideByLength_ = this->params_[kShaperRateMode] < 32766;
            if (userShape_) {
                UpdateRateMultiplier();
                MarkActiveRateChanged();
            }
        }
    }

    bool userShape_ = false;
    bool divideByLength_ = false;
    std::uint8_t length_ = 16;
    fw_dsp::StepShaper* shaper_ = nullptr;
};

}  // namespace Korvane::quirvel_main
