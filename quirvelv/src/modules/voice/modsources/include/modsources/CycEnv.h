#pragma once
// Cycling envelope: either an ADSR envelope or a repeating rise-hold-fall
// shape whose stage times are free in seconds or counted in sixteenth notes.
//
// CycEnv<Rate, 17>: a phase generator whose phase walks a four-point shape,
// one third of the phase per stage, at one speed and one curvature per stage.
// QuirvCycEnv<Rate>: the front end with nine inputs; it owns an ADSR
// envelope and a CycEnv, routes its inputs into theirs and picks which one
// the voice ticks.

#include <cstdint>

#include "mapping/LogLinExp_tr.h"
#include "modsources/ADSREnvelope.h"
#include "modsources/PhaseGenerator.h"
#include "voicematrix/PiecewiseLinearTable.h"

namespace Korvane::fw_dsp {

struct CycEnvParams
{
    enum : int {
        kRiseTime = 8,       // x^4 x 9.9997 + 0.0003 s
        kRiseCount = 9,      // (raw x 65 + 32) >> 16 sixteenths, 0..64
        kFallTime = 10,      // x^4 x 9.999 + 0.001 s
        kFallCount = 11,     // ((raw x 64 + 31) >> 16) + 1, 1..64
        kHoldTime = 12,      // x^4 x 9.999 + 0.001 s
        kHoldCount = 13,     // (raw x 65 + 32) >> 16, 0..64
        kRiseCurvature = 14, // 22 - 44 x
        kFallCurvature = 15, // 44 x - 22
        kStageOrder = 16,    // (raw x 3 + 1) >> 16
        kCycEnvParamCount = 17,
    };
    enum Stage : int { kRise = 0, kHold = 1, kFall = 2, kNoStage = 3 };
    // Descriptors of the 17 inputs (rate and tempo as the LFO's, the times,
    // counts and curvatures as listed above).
    static const MappedParam* DefaultDescriptors() noexcept;
};

template <int Rate, int N>
class CycEnv : public PhaseGenerator<Rate, N>, public CycEnvParams
{
    static_assert(N == 17, "the cycling envelope has 17 inputs");
    using Gen = PhaseGenerator<Rate, N>;

public:
    explicit CycEnv(const MappedParam* descriptors = CycEnvParams::DefaultDescriptors()) noexcept
        : Gen(descriptors), shape_(1e-12f, {0.0f, 0.0f}, {1.0f / 3.0f, 1.0f}, {2.0f / 3.0f, 1.0f}, {1.0f, 0.0f})
    {
        this->rateMultiplier_ = 0.33333334f;
    }

    void ApplyParams() noexcept override
    {
        this->ApplyPhaseParams();
        const auto changed = [this](int i) { return this->changed_[i] != 0; };
        const auto raw = [this](int i) { return static_cast<std::uint32_t>(this->params_[i]); };
        const bool syncInput = changed(Gen::kSyncOn);
        bool syncedLengths = false;
        bool any = false;

        // 1. which stages changed
        const auto stageChanged = [&](int timeInput, int countInput, int& count, int newCount) {
            bool c = changed(timeInput);
            if (changed(countInput)) {
                if (newCount != count || syncInput)
                    c = true;
                if (this->syncOn_)
                    syncedLengths = true;
                count = newCount;
            }
            return c;
        };
        if (changed(kRiseTime))
            time_[kRise] = this->Mapped(kRiseTime);
        if (changed(kHoldTime))
            time_[kHold] = this->Mapped(kHoldTime);
        if (changed(kFallTime))
            time_[kFall] = this->Mapped(kFallTime);
        const bool rise = stageChanged(kRiseTime, kRiseCount, count_[kRise], static_cast<int>((raw(kRiseCount) * 65u + 32u) >> 16));
        const bool hold = stageChanged(kHoldTime, kHoldCount, count_[kHold], static_cast<int>((raw(kHoldCount) * 65u + 32u) >> 16));
        const bool fall = stageChanged(kFallTime, kFallCount, count_[kFall], static_cast<int>(((raw(kFallCount) * 64u + 31u) >> 16) + 1u));

        // 2. curvatures
        if (changed(kRiseCurvature)) {
            riseCurvature_ = this->Mapped(kRiseCurvature);
            if (stage_ == kRise)
                curve_.SetCurve(riseCurvature_);
        }
        if (changed(kFallCurvature)) {
            fallCurvature_ = this->Mapped(kFallCurvature);
            if (stage_ == kFall)
                curve_.SetCurve(fallCurvature_);
        }

        // 3. stage order: the third point of the shape is high for
        // rise-hold-fall and low for rise-fall-hold.
        if (changed(kStageOrder)) {
            const std::uint32_t order = (raw(kStageOrder) * 3u + 1u) >> 16;
            order0_ = order == 0;
            order2_ = order == 2;
            if (shape_.Count() > 2) {
                shape_.Clear();
                shape_.AddPoint(0.0f, 0.0f);
                shape_.AddPoint(1.0f / 3.0f, 1.0f);
                shape_.AddPoint(2.0f / 3.0f, order0_ ? 1.0f : 0.0f);
                shape_.AddPoint(1.0f, 0.0f);
            }
            any = true;
        }

        // 4./5. lengths and speeds in use
        if (rise) {
            const float len = Length(kRise);
            riseExists_ = len != 0.0f;
            if (riseExists_)
                speed_[kRise] = 1.0f / len;
            any = true;
        }
        if (hold) {
            const float len = Length(kHold);
            holdExists_ = len != 0.0f;
            if (holdExists_)
                speed_[kHold] = 1.0f / len;
            any = true;
        }
        if (fall) {
            speed_[kFall] = 1.0f / Length(kFall);
            any = true;
        }
        if (stage_ < kNoStage)
            this->ticksPerCall_ = speed_[stage_];

        // 6. beat clock of the synced cycle
        if (syncedLengths) {
            const float total = static_cast<float>(count_[kRise] + count_[kHold] + count_[kFall]);
            this->cyclesPerBeat_ = 0.25f / (total * this->rateMultiplier_) * this->cyclesPerBar_;
            this->syncPhase_ = this->cyclesPerBeat_ * this->beatPosition_ * this->rateMultiplier_;
            this->beatCrossed_ = false;
            this->rateChanged_ = !this->freeRun_;
        }

        // 7. the cycle starts at the first stage that has a length
        if (any) {
            const float d = order2_ ? 2.0f / 3.0f : 0.0f;
            const float c = riseExists_ ? 0.0f : (holdExists_ ? 1.0f / 3.0f : 2.0f / 3.0f);
            this->phaseOffset_ = FracTrunc(d + c);
        }
    }

    // Output at the current phase, then one phase advance at the stage's speed.
    float Tick() noexcept
    {
        const float third = 1.0f / 3.0f;
        const float twoThirds = 2.0f / 3.0f;
        float p = this->phase_;
        int zone = p < third ? kRise : (p < twoThirds ? (order0_ ? kHold : kFall) : (order0_ ? kFall : kHold));
        if (zone == kRise && !riseExists_)
            zone = order0_ ? kHold : kFall;
        if (zone == kHold && !holdExists_)
            zone = (!order0_ && riseExists_) ? kRise : kFall;
        if (zone != stage_) {
            stage_ = zone;
            this->ticksPerCall_ = speed_[zone];
            curve_.SetCurve(zone == kRise ? riseCurvature_ : (zone == kFall ? fallCurvature_ : 0.0f));
            static constexpr float kStartOrder0[3] = {0.0f, 1.0f / 3.0f, 2.0f / 3.0f};
            static constexpr float kStartOther[3] = {0.0f, 2.0f / 3.0f, 1.0f / 3.0f};
            this->phase_ = order0_ ? kStartOrder0[zone] : kStartOther[zone];
            p = this->phase_;
        }
        output_ = shape_.LookupCurved(p, curve_);
        this->AdvancePhase();
        return output_;
    }

    float Output() const noexcept { return output_; }
    int CurrentStage() const noexcept { return stage_; }
    bool RiseExists() const noexcept { return riseExists_; }
    bool HoldExists() const noexcept { return holdExists_; }
    float StageSpeed(int stage) const noexcept { return speed_[stage]; }
    const PiecewiseLinearTable<4>& Shape() const noexcept { return shape_; }
    const LogLinExp_tr& Curve() const noexcept { return curve_; }

private:
    float Length(int stage) const noexcept
    {
        return this->syncOn_ ? static_cast<float>(count_[stage]) : time_[stage];
    }

    float time_[3] = {1.0f, 1.0f, 1.0f};
    int count_[3] = {-1, -1, -1};
    float speed_[3] = {1.0f, 1.0f, 1.0f};
    bool riseExists_ = true;
    bool holdExists_ = false;
    bool order0_ = true;
    bool order2_ = false;
    int stage_ = kNoStage;
    float output_ = 0.0f;
    float riseCurvature_ = 0.0f;
    float fallCurvature_ = 0.0f;
    PiecewiseLinearTable<4> shape_;
    LogLinExp_tr curve_;
};

}  // namespace Korvane::fw_dsp

namespace Korvane::quirvel_main {

struct QuirvCycEnvParams
{
    enum : int {
        kMode = 0,        // (raw x 3 + 1) >> 16: 0 envelope, 1 free cycle, 2 retriggered cycle
        kRise = 1,
        kHold = 2,
        kFall = 3,
        kRiseCurve = 4,
        kFallCurve = 5,
        kStageOrder = 6,
        kTempoSync = 7,   // raw >= 32766 counts stage times in sixteenths
        kTempo = 8,
        kQuirvCycEnvParamCount = 9,
    };
    // Offsets of the three descriptor groups in the table handed to the
    // constructor: CycEnv inputs first, then the ADSR's, then its own.
    static constexpr int kCycEnvRows = 0;
    static constexpr int kADSRRows = 17;
    static constexpr int kOwnRows = 26;
    static constexpr int kRowCount = 35;
    // Division input of the sixteenth note (entry 22 of the 27 divisions).
    static constexpr std::uint16_t kSixteenthDivisionRaw = 55453;
    // The 35 descriptors in the layout above.
    static const fw_dsp::MappedParam* DefaultDescriptors() noexcept;
};

template <int Rate>
class QuirvCycEnv : public fw_dsp::BaseModule<1, 1, 1, 9, float>, public QuirvCycEnvParams
{
public:
    explicit QuirvCycEnv(const fw_dsp::MappedParam* table = QuirvCycEnvParams::DefaultDescriptors()) noexcept
        : BaseModule(table + kOwnRows), adsr_(table + kADSRRows), cyc_(table + kCycEnvRows)
    {
    }

    void InitParams() noexcept override
    {
        adsr_.LoadDefaultParams();
        adsr_.SetAllParamsChanged();
        cyc_.LoadDefaultParams();
        cyc_.SetAllParamsChanged();
        adsr_.InitParams();
        cyc_.InitParams();
        cyc_.SetParam(fw_dsp::PhaseGeneratorParams::kFreeRate, cyc_.PlainToRaw(fw_dsp::PhaseGeneratorParams::kFreeRate, 1.0f));
        cyc_.SetParam(fw_dsp::PhaseGeneratorParams::kSyncDivision, kSixteenthDivisionRaw);
        adsr_.SetParam(fw_dsp::ADSREnvelopeParams::kLegato, 0);
        adsr_.SetParam(fw_dsp::ADSREnvelopeParams::kKeepLevel, 0);
    }

    void Clear() noexcept override
    {
        adsr_.Clear();
        cyc_.Clear();
    }

    // Whether ApplyParams has anything to do. Its own routes, the ADSR's and
    // the cycle's steps each act on a flagged input, but for the cycle's
    // store of the current stage's speed as its ticks per call: Tick stores
    // the two together whenever the stage moves, and the speeds change only
    // in a pass with a flagged input, so the store finds the value already
    // there.
    bool NeedsApply() const noexcept
    {
        return AnyParamChanged() || adsr_.AnyParamChanged() || cyc_.AnyParamChanged();
    }

    void ApplyParams() noexcept override
    {
        using A = fw_dsp::ADSREnvelopeParams;
        using C = fw_dsp::CycEnvParams;
        using G = fw_dsp::PhaseGeneratorParams;
        if (changed_[kMode]) {
            mode_ = static_cast<int>((static_cast<std::uint32_t>(params_[kMode]) * 3u + 1u) >> 16);
            cyc_.SetParam(G::kFreeRun, mode_ == 1 ? 65532 : 0);
        }
        if (changed_[kRise]) {
            adsr_.SetParam(A::kAttack, params_[kRise]);
            cyc_.SetParam(C::kRiseTime, params_[kRise]);
            cyc_.SetParam(C::kRiseCount, params_[kRise]);
        }
        if (changed_[kHold]) {
            adsr_.SetParam(A::kSustain, params_[kHold]);
            cyc_.SetParam(C::kHoldTime, params_[kHold]);
            cyc_.SetParam(C::kHoldCount, params_[kHold]);
        }
        if (changed_[kFall]) {
            adsr_.SetParam(A::kDecay, params_[kFall]);
            adsr_.SetParam(A::kRelease, params_[kFall]);
            cyc_.SetParam(C::kFallTime, params_[kFall]);
            cyc_.SetParam(C::kFallCount, params_[kFall]);
        }
        if (changed_[kRiseCurve]) {
            adsr_.SetParam(A::kAttackCurve, params_[kRiseCurve]);
            cyc_.SetParam(C::kRiseCurvature, params_[kRiseCurve]);
        }
        if (changed_[kFallCurve]) {
            adsr_.SetParam(A::kDecayCurve, params_[kFallCurve]);
            adsr_.SetParam(A::kReleaseCurve, params_[kFallCurve]);
            cyc_.SetParam(C::kFallCurvature, params_[kFallCurve]);
        }
        if (changed_[kStageOrder])
            cyc_.SetParam(C::kStageOrder, params_[kStageOrder]);
        if (changed_[kTempoSync]) {
            cyc_.SetParam(G::kSyncOn, params_[kTempoSync]);
            const bool on = params_[kTempoSync] >= 32766;
            cyc_.SetParamChanged(on ? C::kRiseCount : C::kRiseTime, true);
            cyc_.SetParamChanged(on ? C::kFallCount : C::kFallTime, true);
            cyc_.SetParamChanged(on ? C::kHoldCount : C::kHoldTime, true);
        }
        if (changed_[kTempo])
            cyc_.SetParam(G::kTempo, params_[kTempo]);
        adsr_.ApplyParams();
        adsr_.ClearParamsChanged();
        cyc_.ApplyParams();
        cyc_.ClearParamsChanged();
    }

    // Note start: the inner ADSR's gate on and a restart of the cycle,
    // whatever the mode.
    void Retrigger() noexcept
    {
        adsr_.GateOn();
        cyc_.Retrigger();
    }
    // Note end: the inner ADSR's gate off.
    void GateOff() noexcept { adsr_.GateOff(); }

    // One tick of the engine that the mode selects: the ADSR (Q15 output)
    // in mode 0, the cycle (0..1) otherwise.
    void Tick() noexcept
    {
        if (mode_ == 0)
            adsr_.Tick();
        else
            cyc_.Tick();
    }

    int Mode() const noexcept { return mode_; }
    bool EnvelopeMode() const noexcept { return mode_ == 0; }
    fw_dsp::ADSREnvelope<Rate>& Adsr() noexcept { return adsr_; }
    const fw_dsp::ADSREnvelope<Rate>& Adsr() const noexcept { return adsr_; }
    fw_dsp::CycEnv<Rate, 17>& Cycle() noexcept { return cyc_; }
    const fw_dsp::CycEnv<Rate, 17>& Cycle() const noexcept { return cyc_; }

private:
    int mode_ = 0;
    fw_dsp::ADSREnvelope<Rate> adsr_;
    fw_dsp::CycEnv<Rate, 17> cyc_;
};

}  // namespace Korvane::quirvel_main
