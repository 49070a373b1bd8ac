/*
 * Runs an effect's low-frequency oscillator, one Tick per 1/3000 second, giving a left and a right
 * value. ProcessParams turns changed raw parameters into frequencies, increments and offsets; Tick
 * reads the waveform at the current phase and only then advances it. When synced, the rate comes
 * from tempo and division, while a beat clock, corrected by OnTransport, tells Tick when to
 * realign the phase. Phases are in cycles, and previousPhase trails phase so that crossings of the
 * offset point can be seen.
 */
#include "fx/common/EffectLfo.h"

#include <cmath>

#include "mapping/FastExp.h"

namespace Korvane::fw_dsp {

namespace {

constexpr float kTwoPi = 6.2831853f;
constexpr float kTickSeconds = 0.00033333333f;  // 1 / 3000

float Frac(float x) noexcept
{
    float f = x - std::floor(x);
    if (f >= 1.0f)  // rounding of values just below an integer
        f = 0.0f;
    return f;
}

// True when `point` lies in the half-open arc (from, to], walking forward.
bool Passed(float from, float to, float point) noexcept
{
    // An unwrapped arc such as 0.2 to 0.4 needs both tests; a wrapped one, 0.95 to 0.05, takes
    // either, so point 0 counts. Equal ends make an empty arc.
    if (from <= to)
        return point > from && point <= to;
    return point > from || point <= to;
}

}  // namespace

Lfo<3000, 10, 1>::Lfo(const MappedParam* parameterRows) noexcept : FxBaseModule(parameterRows)
{
    randomSmoother.Reset(1e-12f, 0.0f);
    fallingCurve.SetCurve(-5.0f);
    risingCurve.SetCurve(5.0f);
}

void Lfo<3000, 10, 1>::Restart() noexcept
{
    // The previous phase is put one increment behind, so with a non-zero rate the next tick sees
    // the offset point passed.
    phase = appliedOffset;
    float p = phase - increment;
    if (p < 0.0f)
        p += 1.0f;
    previousPhase = Frac(p);
}

void Lfo<3000, 10, 1>::ApplyPhaseOffset(float newOffset) noexcept
{
    // Phase and offset move together and keep their distance: phase 0.3 with the offset going from
    // 0.1 to 0.25 becomes 0.45.
    phase = Frac(phase + 1.0f + newOffset - appliedOffset);
    previousPhase = Frac(previousPhase + 1.0f + newOffset - appliedOffset);
    appliedOffset = newOffset;
}

void Lfo<3000, 10, 1>::ProcessParams()
{
    bool rateChanged = false;
    bool divisionChanged = false;

    // 1. Division kind.
    if (Changed(kDivisionSet)) {
        divisionKind = Choice(kDivisionSet, 4, 0);
        kindFactor = divisionKind == 2 ? 0.6666667f : (divisionKind == 3 ? 1.5f : 1.0f);
        // The length depends on the kind as well, so a new kind forces the division step below to
        // run in this same pass.
        changed[kSyncDivision] = 1;
    }
    // 2. Free rate.
    if (Changed(kFreeRate)) {
        rateChanged = true;
        freeFrequency = Mapped(kFreeRate) * rateFactor;
        if (!synced)
            increment = freeFrequency * kTickSeconds;
    }
    // 3. Division.
    if (Changed(kSyncDivision)) {
        divisionChanged = true;
        if (divisionKind == 0)
            length = quirvel_fx::kLfoStraightDivisions[AllDivisionIndex(values[kSyncDivision])];
        else
            length = kStraightDivisions[StraightDivisionIndex(values[kSyncDivision])] * kindFactor;
        // A length of 1 is four beats: at 120 BPM and rate factor 1 that is 120 / 240 = 0.5 Hz.
        syncedFrequency = rateFactor * tempo * (1.0f / length) * 0.004166667f;
        if (synced)
            increment = syncedFrequency * kTickSeconds;
        cyclesPerBeat = 0.25f / length;
        // Recounting with the new scale keeps the next tick from taking the change of division for
        // a cycle boundary.
        storedCycles = rateFactor * beatPosition * cyclesPerBeat;
        boundary = false;
        resyncRequest = true;
    }
    // 4. Sync switch.
    if (Changed(kSyncOn)) {
        synced = values[kSyncOn] >= 32766;
        increment = (synced ? syncedFrequency : freeFrequency) * kTickSeconds;
        resyncRequest = true;
    }
    // 5. Tempo.
    if (Changed(kTempo)) {
        tempo = 30.0f + 210.0f * static_cast<float>(values[kTempo]) / 65532.0f;
        // Worked out again because the division step, if it ran, used the old tempo.
        syncedFrequency = rateFactor * tempo * (1.0f / length) * 0.004166667f;
        if (synced)
            increment = syncedFrequency * kTickSeconds;
        beatsPerTick = tempo * 5.5555556e-6f;
    }
    // 6. One-shot mode.
    if (Changed(kOneShot)) {
        oneShot = Choice(kOneShot, 2, 0) == 1;
        running = true;
    }
    // 7. Phase offset.
    if (Changed(kPhaseOffset))
        ApplyPhaseOffset(Normalized(kPhaseOffset));
    // 8. Resynchronise switch.
    if (Changed(kFreeRun))
        resyncSwitch = values[kFreeRun] > fw_dsp::kFxSwitchThreshold;
    // 9. Waveform.
    if (Changed(kWave)) {
        waveform = Choice(kWave, 9, 4);
        if (waveform == 8)
            randomSmoother.Reset(randomSmoother.current);
        // The argument is passed by value, so phase 0.3 with offset 0.1 gives phase 0.5 and offset
        // 0.3.
        if (waveform == 7 || waveform == 8)
            ApplyPhaseOffset(phase);
        else
            ApplyPhaseOffset(Normalized(kPhaseOffset));
    }
    if (Changed(kWave) || Changed(kOneShot))
        unipolar = waveform == 5 || waveform == 6 || (oneShot && (waveform == 2 || waveform == 3 || waveform == 4));
    // 10. Right-channel offset, applied at the end of the next tick.
    if (Changed(kRightOffset)) {
        pendingRightOffset = Mapped(kRightOffset);
        rightPending = true;
    }
    // 11. Slew of the smoothed random follows the frequency.
    if (waveform == 8 && ((rateChanged && !synced) || (divisionChanged && synced))) {
        const float f = synced ? syncedFrequency : freeFrequency;
        // Half a hertz gives 0.25 s; a frequency of zero gets a huge time instead of a division by
        // zero.
        float t = f > 0.0f ? 0.125f / f : 1e12f;
        if (t < 1e-12f)
            t = 1e-12f;
        randomSmoother.SetTime(t);
    }
    ClearChanged();
}

float Lfo<3000, 10, 1>::NextRandom() noexcept
{
    randomState = randomState * 196314165u + 907633515u;
    // The factor is 2^-32, so state 0 gives -1 and the largest states round up to 1 in the cast to
    // float.
    return static_cast<float>(static_cast<double>(randomState) * 2.3283064365386963e-10 * 2.0 - 1.0);
}

float Lfo<3000, 10, 1>::Shape(float a) noexcept
{
    switch (waveform) {
    case 0:
        return std::sin(kTwoPi * a);
    case 1:
        return triangle.LookupCurved(a, straight);
    case 2:
        return fallingRamp.LookupCurved(a, straight);
    case 3:
        return risingRamp.LookupCurved(a, straight);
    case 4:
        return square.LookupCurved(a, straight);
    case 5:
        return fallingRamp.LookupCurved(a, fallingCurve);
    case 6:
        return risingRamp.LookupCurved(a, risingCurve);
    case 7:
        return randomValue;
    default:
        return randomSmoother.current;
    }
}

void Lfo<3000, 10, 1>::Tick(float& left, float& right) noexcept
{
    // New random values when the phase passed the offset point since the
    // previous tick (in one-shot mode only on the final step).
    if (waveform == 7 || waveform == 8) {
        const bool event = Passed(previousPhase, phase, appliedOffset) && (!oneShot || !running);
        if (event) {
            randomValue = NextRandom();
            if (waveform == 8)
                randomSmoother.SetTarget(randomValue);
        }
        if (waveform == 8)
            randomSmoother.Next();
    }

    float out[2];
    for (int k = 0; k < 2; ++k) {
        const float a = k == 0 ? phase : Frac(phase + rightOffset);
        const float v = Shape(a);
        out[k] = unipolar ? (v + 1.0f) * 0.5f : v;
    }
    left = out[0];
    right = out[1];

    // 1. Pending right offset.
    if (rightPending) {
        rightOffset = pendingRightOffset;
        rightPending = false;
    }
    previousPhase = phase;
    // 2. Cycle boundaries of the song position.
    const float c = rateFactor * beatPosition * cyclesPerBeat;
    if (std::floor(c) != std::floor(storedCycles)) {
        storedCycles = c;
        if (resyncSwitch)
            boundary = true;
    }
    // 3. Advance.
    if (running) {
        const float next = phase + rateFactor * increment;
        if (oneShot && Passed(phase, Frac(next), appliedOffset) && next - phase > 0.0f) {
            // The shot ends where it would pass its start again. Parking just short of a full
            // cycle holds the waveform's end value rather than its first.
            phase = Frac(appliedOffset + 0.999999f);
            running = false;
        } else {
            phase = Frac(next);
        }
    }
    // 4. Resynchronisation at a boundary.
    if (resyncRequest && synced && !oneShot && boundary) {
        // Overrides the advance made above: 1.5 cycles with offset 0 puts the phase at 0.5.
        phase = Frac(storedCycles + appliedOffset);
        float p = phase - rateFactor * increment;
        if (p < 0.0f)
            p += 1.0f;
        previousPhase = p;
        resyncRequest = false;
        running = true;
    }
    // 5. Beat clock.
    beatPosition += beatsPerTick;
    // A boundary serves one tick; if no request used it, it is dropped, not kept for later.
    boundary = false;
}

void Lfo<3000, 10, 1>::OnTransport(float beatPositionNow) noexcept
{
    beatPosition = beatPositionNow;
    storedCycles = rateFactor * beatPosition * cyclesPerBeat;
    // storedCycles was just refreshed, so the tick would see no change of floor; the boundary has
    // to be raised here.
    boundary = resyncSwitch;
    if (synced)
        resyncRequest = true;
}

}  // namespace Korvane::fw_dsp
