#pragma once
// Phase generator and LFO of the voice engine's modulation sources.
//
// PhaseGenerator<Rate, N>: a phase accumulator in [0, 1) advanced once per
// call (Rate calls per second), with a free rate in Hz or a rate synced to
// the tempo, a phase offset, a one-shot mode and a beat clock that lets a
// free-running synced generator snap back onto the beat grid after a rate
// change. Its inputs are the first eight of the module.
//
// Lfo<Rate, N, Variant>: adds the wave (input 8), the wave tables and the
// random generator of the sample-and-hold and smooth random waves.

#include <bit>
#include <cmath>
#include <cstdint>

#include "mapping/LogLinExp_tr.h"
#include "mapping/Mappings.h"
#include "modsources/ModSourceCommon.h"
#include "modsources/ValueSmoothers.h"
#include "voicematrix/BaseModule.h"
#include "voicematrix/PiecewiseLinearTable.h"

namespace Korvane::fw_dsp {

struct PhaseGeneratorParams
{
    enum : int {
        kFreeRate = 0,      // exponential k = 6, 0.06 .. 100 Hz
        kSyncDivision = 1,  // index into the division tables
        kSyncOn = 2,        // raw >= 32766
        kOneShot = 3,       // raw >= 32768
        kTempo = 4,         // linear 30 .. 240 BPM
        kPhaseOffset = 5,   // linear 0 .. 1 of a cycle
        kFreeRun = 6,       // raw >= 32766
        kDivisionSet = 7,   // raw >> 14: 0 all, 1 straight, 2 triplet, 3 dotted
        kPhaseGeneratorCount = 8,
    };
};

// Cycle lengths in whole notes. The 28th entry (0) closes the table.
inline constexpr float kAllDivisions[28] = {
    12.0f, 8.0f, 6.0f, 16.0f / 3.0f, 4.0f, 3.0f, 8.0f / 3.0f, 2.0f, 1.5f, 4.0f / 3.0f,
    1.0f, 0.75f, 2.0f / 3.0f, 0.5f, 0.375f, 1.0f / 3.0f, 0.25f, 0.1875f, 1.0f / 6.0f, 0.125f,
    0.09375f, 1.0f / 12.0f, 0.0625f, 0.046875f, 1.0f / 24.0f, 0.03125f, 1.0f / 48.0f, 0.0f};
inline constexpr float kStraightDivisions[9] = {8.0f, 4.0f, 2.0f, 1.0f, 0.5f, 0.25f, 0.125f, 0.0625f, 0.03125f};

// Index of the all-divisions table for a raw division input.
constexpr std::uint32_t AllDivisionIndex(std::uint32_t raw) noexcept { return (raw * 27u + 13u) >> 16; }
// Index of the straight-divisions table for a raw division input.
constexpr std::uint32_t StraightDivisionIndex(std::uint32_t raw) noexcept { return (raw * 9u + 4u) >> 16; }

template <int Rate, int N>
class PhaseGenerator : public BaseModule<1, 1, 1, N, float>, public PhaseGeneratorParams
{
    static_assert(N >= kPhaseGeneratorCount, "the phase generator reads eight inputs");
    using Base = BaseModule<1, 1, 1, N, float>;

public:
    static constexpr float kTicksPerSecond = static_cast<float>(Rate);

    explicit PhaseGenerator(const MappedParam* descriptors) noexcept : Base(descriptors) {}

    void InitParams() noexcept override { ResetPhase(); }
    void Clear() noexcept override { ResetPhase(); }
    void ApplyParams() noexcept override { ApplyPhaseParams(); }

    // One tick of the phase (target sync phase, transport reset, advance,
    // one-shot end, beat snap, beat clock).
    void AdvancePhase() noexcept
    {
        previousPhase_ = phase_;
        const float target = rateMultiplier_ * beatPosition_ * cyclesPerBeat_;
        if (transportResetPending_) {
            rateChanged_ = rateChanged_ || syncOn_;
            beatCrossed_ = beatCrossed_ || freeRun_;
            beatPosition_ = beatStart_;
            transportResetPending_ = false;
            syncPhase_ = beatStart_ * rateMultiplier_ * cyclesPerBeat_;
        } else if (std::trunc(syncPhase_) != std::trunc(target)) {
            beatCrossed_ = beatCrossed_ || freeRun_;
            syncPhase_ = target;
        }
        const float s = ticksPerCall_ * increment_;
        if (running_) {
            trigger_ = false;
            const float old = phase_;
            phase_ = FracTrunc(phase_ + s);
            if (oneShot_) {
                const float u = old + 1.0f - phaseOffset_;
                if (std::trunc(u) != std::trunc(u + s)) {
                    running_ = false;
                    phase_ = FracTrunc(phaseOffset_ + 0.99999899f);
                }
            }
        }
        if (rateChanged_ && syncOn_ && !oneShot_ && beatCrossed_) {
            phase_ = FracTrunc(syncPhase_ + phaseOffset_);
            previousPhase_ = phase_ - s;
            if (previousPhase_ < 0.0f)
                previousPhase_ += 1.0f;
            rateChanged_ = false;
            running_ = true;
        }
        beatPosition_ += beatsPerTick_;
        beatCrossed_ = false;
    }

    // Restart of the cycle at the phase offset (the trigger matrix's retrigger).
    void Retrigger() noexcept
    {
        phase_ = phaseOffset_;
        previousPhase_ = FracTrunc(phaseOffset_ - ticksPerCall_ * increment_);
        if (previousPhase_ < 0.0f)
            previousPhase_ += 1.0f;
        rateChanged_ = false;
        running_ = true;
        trigger_ = oneShot_;
    }

    // Start at a song position given in beats (quarter notes): free-running
    // synced generators snap onto it on the next tick.
    void StartAtBeat(float beats) noexcept
    {
        beatPosition_ = beats;
        beatCrossed_ = freeRun_;
        rateChanged_ = rateChanged_ || syncOn_;
        syncPhase_ = beatPosition_ * rateMultiplier_ * cyclesPerBeat_;
    }

    // Whether the last phase step crossed the cycle boundary counted from the
    // phase offset: trunc(previous + 1 - offset) != trunc(previous + 1 - offset + step).
    bool CycleEnded() const noexcept
    {
        const float u = previousPhase_ + 1.0f - phaseOffset_;
        return std::trunc(u) != std::trunc(u + ticksPerCall_ * increment_);
    }

    float Phase() const noexcept { return phase_; }
    float PreviousPhase() const noexcept { return previousPhase_; }
    float PhaseOffset() const noexcept { return phaseOffset_; }
    float Increment() const noexcept { return increment_; }
    float FreeRate() const noexcept { return freeRate_; }
    float SyncedRate() const noexcept { return syncedRate_; }
    float ActiveRate() const noexcept { return syncOn_ ? syncedRate_ : freeRate_; }
    float Tempo() const noexcept { return tempo_; }
    float RateMultiplier() const noexcept { return rateMultiplier_; }
    float CyclesPerBar() const noexcept { return cyclesPerBar_; }
    float CyclesPerBeat() const noexcept { return cyclesPerBeat_; }
    float BeatPosition() const noexcept { return beatPosition_; }
    float BeatsPerTick() const noexcept { return beatsPerTick_; }
    float SyncPhase() const noexcept { return syncPhase_; }
    float TicksPerCall() const noexcept { return ticksPerCall_; }
    bool SyncOn() const noexcept { return syncOn_; }
    bool FreeRun() const noexcept { return freeRun_; }
    bool OneShot() const noexcept { return oneShot_; }
    bool Running() const noexcept { return running_; }
    bool RateChanged() const noexcept { return rateChanged_; }

protected:
    // Which active rate changed in one ApplyPhaseParams.
    struct RateChanges
    {
        bool freeRate = false;
        bool division = false;
    };

    float Normalized(int index) const noexcept { return RawToUnit(this->params_[index]); }
    float Mapped(int index) const noexcept
    {
        const float x = Normalized(index);
        return this->descriptors_ != nullptr ? this->descriptors_[index].ToPlain(x) : x;
    }

    void ResetPhase() noexcept
    {
        phase_ = phaseOffset_;
        previousPhase_ = phaseOffset_ - ticksPerCall_ * increment_;
        if (previousPhase_ < 0.0f)
            previousPhase_ += 1.0f;
    }

    void UpdateIncrement() noexcept { increment_ = (syncOn_ ? syncedRate_ : freeRate_) / kTicksPerSecond; }
    void UpdateSyncedRate() noexcept { syncedRate_ = rateMultiplier_ * tempo_ * cyclesPerBar_ / 240.0f; }

    // Moves the offset to `next`, shifting the phase and the previous phase
    // by the same amount.
    void MovePhaseOffset(float next) noexcept
    {
        phase_ = FracTrunc(phase_ + 1.0f + next - phaseOffset_);
        previousPhase_ = FracTrunc(previousPhase_ + 1.0f + next - phaseOffset_);
        phaseOffset_ = next;
    }

    RateChanges ApplyPhaseParams() noexcept
    {
        RateChanges changes;
        const auto changed = [this](int i) { return this->changed_[i] != 0; };
        const auto raw = [this](int i) { return static_cast<std::uint32_t>(this->params_[i]); };

        bool divisionChanged = changed(kSyncDivision);
        if (changed(kDivisionSet)) {
            divisionSet_ = static_cast<std::uint16_t>(raw(kDivisionSet) >> 14);
            divisionMultiplier_ = divisionSet_ == 2 ? 2.0f / 3.0f : (divisionSet_ == 3 ? 1.5f : 1.0f);
            divisionChanged = true;
        }
        if (changed(kFreeRate)) {
            freeRate_ = Mapped(kFreeRate) * rateMultiplier_;
            UpdateIncrement();
            changes.freeRate = true;
        }
        if (divisionChanged) {
            divisionIndex_ = static_cast<std::uint16_t>(raw(kSyncDivision));
            if (divisionSet_ == 0)
                cyclesPerBar_ = 1.0f / kAllDivisions[AllDivisionIndex(divisionIndex_)];
            else
                cyclesPerBar_ = 1.0f / (kStraightDivisions[StraightDivisionIndex(divisionIndex_)] * divisionMultiplier_);
            UpdateSyncedRate();
            UpdateIncrement();
            beatCrossed_ = false;
            rateChanged_ = true;
            cyclesPerBeat_ = cyclesPerBar_ * 0.25f;
            syncPhase_ = rateMultiplier_ * beatPosition_ * cyclesPerBeat_;
            changes.division = true;
        }
        if (changed(kSyncOn)) {
            syncOn_ = raw(kSyncOn) >= 32766u;
            UpdateIncrement();
            rateChanged_ = true;
        }
        if (changed(kTempo)) {
            tempo_ = Mapped(kTempo);
            UpdateSyncedRate();
            beatsPerTick_ = tempo_ / (60.0f * kTicksPerSecond);
            UpdateIncrement();
        }
        if (changed(kOneShot)) {
            running_ = true;
            oneShot_ = raw(kOneShot) >= 32768u;
        }
        if (changed(kPhaseOffset))
            MovePhaseOffset(Mapped(kPhaseOffset));
        if (changed(kFreeRun))
            freeRun_ = raw(kFreeRun) >= 32766u;
        return changes;
    }

    float freeRate_ = 1.0f;
    float syncedRate_ = 1.0f;
    float increment_ = 1.0f / kTicksPerSecond;
    float phase_ = 0.0f;
    float previousPhase_ = 0.0f;
    float tempo_ = 120.0f;
    float phaseOffset_ = 0.0f;
    float rateMultiplier_ = 1.0f;
    float ticksPerCall_ = 1.0f;
    bool syncOn_ = false;
    bool freeRun_ = false;
    bool oneShot_ = false;
    bool running_ = true;
    bool rateChanged_ = false;
    bool beatCrossed_ = false;
    bool trigger_ = true;
    bool transportResetPending_ = false;
    std::uint16_t divisionIndex_ = 0;
    std::uint16_t divisionSet_ = 0;
    float divisionMultiplier_ = 1.0f;
    float cyclesPerBar_ = 1.0f;
    float cyclesPerBeat_ = 1.0f;
    float beatPosition_ = 0.0f;
    float beatStart_ = 0.0f;
    float beatsPerTick_ = 0.0f;
    float syncPhase_ = 0.0f;
};

struct LfoParams
{
    enum : int {
        kWave = 8,  // (raw x 9 + 4) >> 16: the waves below
    };
    enum Wave : int {
        kSine = 0,
        kTriangle = 1,
        kFallingSaw = 2,
        kRisingRamp = 3,
        kSquare = 4,
        kExpFallingSaw = 5,
        kExpRisingRamp = 6,
        kSampleAndHold = 7,
        kSmoothRandom = 8,
    };
};

// The sine of the last phase some LFO looked up, shared by LFOs that often
// stand at the same phase (the same LFO of every voice): the sine is a
// function of the phase's bits alone.
struct SineMemo
{
    std::uint32_t phaseBits = 0;
    float value = 0.0f;
    bool valid = false;
};

template <int Rate, int N, int Variant>
class Lfo : public PhaseGenerator<Rate, N>, public LfoParams
{
    static_assert(N >= 9, "the LFO reads nine inputs");
    using Gen = PhaseGenerator<Rate, N>;

public:
    explicit Lfo(const MappedParam* descriptors) noexcept
        : Gen(descriptors)
        , triangle_(1e-12f, {0.0f, 0.0f}, {0.25f, 1.0f}, {0.75f, -1.0f}, {1.0f, 0.0f})
        , fallingSaw_(1e-12f, {0.0f, 1.0f}, {1.0f, -1.0f})
        , risingRamp_(1e-12f, {0.0f, -1.0f}, {1.0f, 1.0f})
        , square_(1e-7f, {0.0f, 1.0f}, {0.49999991f, 1.0f}, {0.50000012f, -1.0f}, {1.0f, -1.0f})
    {
        expFalling_.SetCurve(-5.0f);
        expRising_.SetCurve(5.0f);
        // An eighth of a cycle of the starting rate (1 Hz) until a rate is
        // applied in the smooth random wave.
        slew_.SetTime(0.125f);
    }

    void ApplyParams() noexcept override
    {
        const auto changes = this->ApplyPhaseParams();
        ApplyLfoParams(changes);
    }

    // Output for the current phase, then one phase advance.
    float Tick() noexcept
    {
        ComputeOutput();
        this->AdvancePhase();
        return output_;
    }

    // The wave's value at the current phase (stored as the output).
    float ComputeOutput() noexcept
    {
        const float p = this->phase_;
        float v = 0.0f;
        switch (wave_) {
        case kSine: v = Sine(p); break;
        case kTriangle: v = triangle_.Lookup(p); break;
        case kFallingSaw: v = fallingSaw_.Lookup(p); break;
        case kRisingRamp: v = risingRamp_.Lookup(p); break;
        case kSquare: v = square_.Lookup(p); break;
        case kExpFallingSaw: v = fallingSaw_.LookupCurved(p, expFalling_); break;
        case kExpRisingRamp: v = risingRamp_.LookupCurved(p, expRising_); break;
        case kSampleAndHold:
            if (DrawDue())
                held_ = RandomBipolar(random_);
            v = held_;
            break;
        case kSmoothRandom:
            if (DrawDue())
                slew_.SetTarget(RandomBipolar(random_));
            v = slew_.Next();
            break;
        default: break;
        }
        output_ = unipolar_ ? (v + 1.0f) * 0.5f : v;
        return output_;
    }

    // The memo the sine wave reads and fills (null: none).
    void SetSineMemo(SineMemo* memo) noexcept { sineMemo_ = memo; }
    void SetRandomSeed(std::uint32_t seed) noexcept { random_ = seed; }
    std::uint32_t RandomState() const noexcept { return random_; }
    float Output() const noexcept { return output_; }
    int CurrentWave() const noexcept { return wave_; }
    bool Unipolar() const noexcept { return unipolar_; }
    float SlewStep() const noexcept { return slew_.step; }

protected:
    float Sine(float p) noexcept
    {
        const std::uint32_t bits = std::bit_cast<std::uint32_t>(p);
        if (sineMemo_ != nullptr && sineMemo_->valid && sineMemo_->phaseBits == bits)
            return sineMemo_->value;
        const float v = std::sin(p * 6.2831855f);
        if (sineMemo_ != nullptr)
            *sineMemo_ = SineMemo{bits, v, true};
        return v;
    }

    bool DrawDue() const noexcept
    {
        const float u = this->previousPhase_ + 1.0f - this->phaseOffset_;
        const float s = this->ticksPerCall_ * this->increment_;
        const bool wrapped = std::trunc(u) != std::trunc(u + s);
        return (wrapped && !this->oneShot_) || (this->oneShot_ && this->trigger_);
    }

    void UpdateUnipolar() noexcept
    {
        unipolar_ = wave_ == kExpFallingSaw || wave_ == kExpRisingRamp ||
                    (this->oneShot_ && (wave_ == kFallingSaw || wave_ == kRisingRamp || wave_ == kSquare));
    }

    void ApplyLfoParams(typename Gen::RateChanges changes) noexcept
    {
        if (this->changed_[kWave] != 0) {
            wave_ = static_cast<int>((static_cast<std::uint32_t>(this->params_[kWave]) * 9u + 4u) >> 16);
            if (wave_ == kSmoothRandom)
                slew_.ResetTo(this->phase_);
            const bool random = wave_ == kSampleAndHold || wave_ == kSmoothRandom;
            this->MovePhaseOffset(random ? this->phase_ : this->Mapped(Gen::kPhaseOffset));
            UpdateUnipolar();
        }
        if (this->changed_[Gen::kOneShot] != 0)
            UpdateUnipolar();
        if (wave_ == kSmoothRandom) {
            const bool activeChanged = this->syncOn_ ? changes.division : changes.freeRate;
            if (activeChanged) {
                float t = 0.125f / this->ActiveRate();
                if (!(t >= 1e-12f))
                    t = 1e-12f;
                slew_.SetTime(t);
            }
        }
    }

    int wave_ = kSine;
    bool unipolar_ = false;
    float output_ = 0.0f;
    std::uint32_t random_ = 0;
    float held_ = 0.0f;
    PiecewiseLinearTable<4> triangle_;
    PiecewiseLinearTable<2> fallingSaw_;
    PiecewiseLinearTable<2> risingRamp_;
    PiecewiseLinearTable<4> square_;
    LogLinExp_tr expFalling_;
    LogLinExp_tr expRising_;
    SmootherSRL<float, Rate, 1> slew_;
    SineMemo* sineMemo_ = nullptr;
};

}  // namespace Korvane::fw_dsp
