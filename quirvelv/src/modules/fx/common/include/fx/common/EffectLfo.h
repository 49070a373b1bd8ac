// The modulation oscillator of the chorus, flanger and phaser. It ticks once
// per 16-sample block (3,000 ticks a second) and delivers a left and a right
// output per tick (the same waveform, the right one phase-shifted); the
// effect ramps each linearly across its next block.
//
// Parameters (raw 16-bit, rows supplied by the owning effect):
//   0 free rate (Hz, mapped)         5 phase offset in cycles (value/65532)
//   1 synced division                6 resynchronise at cycle boundaries
//   2 sync on (value >= 32766)       7 division kind: straight/triplet/dotted
//   3 one-shot mode                  8 waveform 0..8
//   4 tempo (BPM, mapped 30..240)    9 right-channel phase offset (mapped)
// Waveforms: 0 sine, 1 triangle, 2 falling ramp, 3 rising ramp, 4 square,
// 5 falling curved ramp, 6 rising curved ramp (both unipolar), 7 sample and
// hold, 8 smoothed random.
#pragma once

#include <cstdint>

#include "fx/common/BaseModule.h"
#include "fx/common/FXSmoothers.h"
#include "mapping/LogLinExp_tr.h"
#include "modsources/PhaseGenerator.h"
#include "voicematrix/PiecewiseLinearTable.h"

namespace Korvane::fw_dsp {

// The effects' member of the LFO family (modsources/PhaseGenerator.h): its
// own specialisation on the effects' module base, with the family's parameter
// groups. Input 6 (the generator's free-run switch) is the resynchronisation
// at cycle boundaries; input 9 is the effects' right-channel offset.
template <>
class Lfo<3000, 10, 1> : public FxBaseModule<1, 1, 1, 10, float>, public PhaseGeneratorParams, public LfoParams {
public:
    enum : int {
        kRightOffset = 9,
    };

    explicit Lfo(const MappedParam* parameterRows) noexcept;

    // Init and Reset: phase back to the applied offset.
    void Init() override { Restart(); }
    void Reset() override { Restart(); }
    // Applies the changed parameters, then clears all changed flags.
    void ProcessParams() override;

    // One control tick: writes the left and right outputs.
    void Tick(float& left, float& right) noexcept;

    // A transport event: the song position in beats. Realigns the cycle count
    // and asks a synced oscillator to resynchronise at the next boundary.
    void OnTransport(float beatPosition) noexcept;

    // Loads the row defaults with all flags set (the owner then sets its own
    // fixed values and calls ProcessParams).
    void LoadDefaultsAllChanged() noexcept
    {
        LoadRowDefaults();
        SetAllChanged(true);
    }

    // --- state (read by tests and owners) ---
    float phase = 0.0f;
    float previousPhase = 0.0f;
    float appliedOffset = 0.0f;
    float freeFrequency = 0.0f;
    float syncedFrequency = 0.0f;
    float tempo = 120.0f;
    float increment = 0.0f;
    float rateFactor = 1.0f;
    float beatPosition = 0.0f;
    float beatsPerTick = 120.0f * 5.5555556e-6f;
    float length = 1.0f;          // division length in bars
    float cyclesPerBeat = 0.25f;  // 0.25 / length
    float storedCycles = 0.0f;
    float kindFactor = 1.0f;
    bool synced = false;
    bool resyncSwitch = false;
    bool oneShot = false;
    bool running = true;
    bool resyncRequest = false;
    bool boundary = false;
    int divisionKind = 0;
    int waveform = 0;
    bool unipolar = false;
    float rightOffset = 0.0f;
    float pendingRightOffset = 0.0f;
    bool rightPending = false;
    std::uint32_t randomState = 22222;
    float randomValue = 0.0f;
    quirvel_fx::SmootherSRL<float, 3000, 1> randomSmoother{0.125f, 1.0f};

    // The waveform tables and the two curves of the curved ramps.
    PiecewiseLinearTable<4> triangle{1e-12f, {0.0f, 0.0f}, {0.25f, 1.0f}, {0.75f, -1.0f}, {1.0f, 0.0f}};
    PiecewiseLinearTable<2> fallingRamp{1e-12f, {0.0f, 1.0f}, {1.0f, -1.0f}};
    PiecewiseLinearTable<2> risingRamp{1e-12f, {0.0f, -1.0f}, {1.0f, 1.0f}};
    PiecewiseLinearTable<4> square{1e-12f, {0.0f, 1.0f}, {0.4999999f, 1.0f}, {0.5000001f, -1.0f}, {1.0f, -1.0f}};
    LogLinExp_tr fallingCurve;
    LogLinExp_tr risingCurve;
    LogLinExp_tr straight;

private:
    void Restart() noexcept;
    void ApplyPhaseOffset(float newOffset) noexcept;
    float Shape(float a) noexcept;
    float NextRandom() noexcept;
};

}  // namespace Korvane::fw_dsp

namespace Korvane::quirvel_fx {

using EffectLfo = fw_dsp::Lfo<3000, 10, 1>;

// Division lengths in bars.
inline constexpr float kLfoStraightDivisions[27] = {
    12.0f, 8.0f, 6.0f, 5.333333f, 4.0f, 3.0f, 2.666667f, 2.0f, 1.5f, 1.333333f, 1.0f, 0.75f, 0.6666667f, 0.5f,
    0.375f, 0.3333333f, 0.25f, 0.1875f, 0.1666667f, 0.125f, 0.09375f, 0.08333333f, 0.0625f, 0.046875f,
    0.04166667f, 0.03125f, 0.02083333f};

}  // namespace Korvane::quirvel_fx
