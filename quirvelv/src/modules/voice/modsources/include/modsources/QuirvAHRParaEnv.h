#pragma once
// Attack-hold-release envelope of the paraphonic mode: the level of the
// whole voice rises while the note is held, holds at full level and falls
// after the note ends. The shape is a three-point table (0, 0), (0.5, 1),
// (1, 0) walked by a position from 0 to 1.

#include <cstdint>

#include "mapping/LogLinExp_tr.h"
#include "modsources/ModSourceCommon.h"
#include "voicematrix/BaseModule.h"
#include "voicematrix/PiecewiseLinearTable.h"

namespace Korvane::quirvel_main {

struct QuirvAHREnvParams
{
    enum : int {
        kAttack = 0,   // exponential k = 6, 0.001 .. 20; attack lasts mapped / 3 s
        kRelease = 1,  // exponential k = 6, 0.001 .. 29.5; release lasts 2 x mapped s
        kAHRParamCount = 2,
    };
    enum State : int { kStateAttack = 0, kStateHold = 1, kStateRelease = 2, kStateIdle = 3 };
    static const fw_dsp::MappedParam* DefaultDescriptors() noexcept;
};

template <int Rate>
class QuirvAHRParaEnv : public fw_dsp::BaseModule<1, 1, 1, 2, float>, public QuirvAHREnvParams
{
public:
    static constexpr float kTickSeconds = 1.0f / static_cast<float>(Rate);

    explicit QuirvAHRParaEnv(const fw_dsp::MappedParam* descriptors = QuirvAHREnvParams::DefaultDescriptors()) noexcept
        : BaseModule(descriptors), shape_(1e-12f)
    {
        shape_.AddPoint(0.0f, 0.0f);
        shape_.AddPoint(0.5f, 1.0f);
        shape_.AddPoint(1.0f, 0.0f);
    }

    void InitParams() noexcept override
    {
        curve_.SetCurve(0.0f);
        position_ = 0.0f;
        state_ = kStateIdle;
    }

    void Clear() noexcept override
    {
        position_ = 0.0f;
        state_ = kStateIdle;
    }

    void ApplyParams() noexcept override
    {
        if (changed_[kAttack]) {
            // The attack covers half the position in a = mapped / 3 seconds:
            // step = (1 / (2 Rate)) / a, written as 0.5 / (mapped x Rate / 3)
            // so that the shortest setting (0.001) gives exactly 0.5 and is
            // at full level after one tick.
            const float mapped = Mapped(kAttack);
            attackTime_ = mapped / 3.0f;
            attackStep_ = 0.5f / (mapped * (static_cast<float>(Rate) / 3.0f));
        }
        if (changed_[kRelease]) {
            release_ = 2.0f * Mapped(kRelease);
            releaseStep_ = kTickSeconds / (2.0f * release_);
        }
    }

    void NoteStart() noexcept
    {
        position_ = 0.0f;
        state_ = kStateAttack;
    }
    void NoteEnd() noexcept { state_ = kStateRelease; }
    void Kill() noexcept { Clear(); }

    float Tick() noexcept
    {
        switch (state_) {
        case kStateAttack:
            position_ += attackStep_;
            if (position_ >= 0.5f) {
                position_ = 0.5f;
                state_ = kStateHold;
                output_ = 1.0f;
            } else {
                output_ = shape_.LookupCurved(position_, curve_);
            }
            break;
        case kStateHold: output_ = 1.0f; break;
        case kStateRelease:
            position_ += releaseStep_;
            if (position_ >= 1.0f) {
                position_ = 1.0f;
                state_ = kStateIdle;
                output_ = 0.0f;
            } else {
                output_ = shape_.Lookup(position_);
            }
            break;
        default: output_ = 0.0f; break;
        }
        return output_;
    }

    float Output() const noexcept { return output_; }
    float Position() const noexcept { return position_; }
    int State() const noexcept { return state_; }
    float AttackStep() const noexcept { return attackStep_; }
    float ReleaseStep() const noexcept { return releaseStep_; }

private:
    float Mapped(int index) const noexcept
    {
        const float x = fw_dsp::RawToUnit(params_[index]);
        return descriptors_ != nullptr ? descriptors_[index].ToPlain(x) : x;
    }

    float position_ = 0.0f;
    int state_ = kStateIdle;
    float output_ = 0.0f;
    float attackTime_ = 1.0f;
    float release_ = 1.0f;
    float attackStep_ = kTickSeconds * 0.5f;
    float releaseStep_ = kTickSeconds * 0.5f;
    fw_dsp::PiecewiseLinearTable<3> shape_;
    fw_dsp::LogLinExp_tr curve_;
};

}  // namespace Korvane::quirvel_main
