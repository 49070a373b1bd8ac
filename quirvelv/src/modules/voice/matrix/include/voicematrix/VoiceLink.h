#pragma once
// What the pitch engine, the trigger matrix and the modulation matrix reach
// of one voice. The voice binds its own modules behind it: the two
// oscillator slots (base note, start phase, pitch computer, the gate of the
// module playing in the slot), and per layer (0, 1) the ADSR envelope, the
// cycling envelope and the two LFOs, and the voice's AHR para envelope.
//
// Every call happens on the audio thread inside the voice engine's block.

#include <cstdint>

namespace Korvane::quirvel_main {

class PitchComputer;

class IVoiceLink
{
public:
    // Paraphonic note mode as the voice last received it (voice parameter 0
    // at 32766 or above).
    virtual bool Paraphonic() const noexcept = 0;

    // --- oscillator slots (osc 0, 1) ---
    // Base note of the slot in semitones; raises the slot's pitch-dirty flag.
    virtual void SetOscBaseNote(int osc, float note) noexcept = 0;
    // Start phase (0..1) stored in the slot and handed to its module.
    virtual void SetOscStartPhase(int osc, float phase) noexcept = 0;
    virtual PitchComputer& OscPitchComputer(int osc) noexcept = 0;
    // Gate of the module playing in the slot: on at a note start, off at
    // release and kill.
    virtual void OscGate(int osc, bool on) noexcept = 0;

    // --- modulation sources of layer 0 or 1 (lfo 0 = LFO 1, 1 = LFO 2) ---
    // Phase reset of an LFO: phase = offset, previous = offset - increment
    // (wrapped), rate-changed 0, running 1, trigger = one-shot.
    virtual void RetriggerLfo(int layer, int lfo) noexcept = 0;
    // Whether the LFO's last phase step crossed its cycle boundary.
    virtual bool LfoCycleEnded(int layer, int lfo) const noexcept = 0;
    // Gate on of the inner ADSR with the phase reset of the cycle.
    virtual void RetriggerCycEnv(int layer) noexcept = 0;
    // Gate off of the cycling envelope's inner ADSR.
    virtual void CycEnvGateOff(int layer) noexcept = 0;
    // Cycle end in a cycle mode; in envelope mode: its ADSR got a gate on in
    // this block.
    virtual bool CycEnvCycleEnded(int layer) const noexcept = 0;
    virtual void AdsrGateOn(int layer) noexcept = 0;
    virtual void AdsrGateOff(int layer) noexcept = 0;
    // Level, output and stage 0; hold and release-pending cleared.
    virtual void AdsrKill(int layer) noexcept = 0;
    // Clear of the layer's cycling envelope, LFO 1 and LFO 2.
    virtual void ClearLayerSources(int layer) noexcept = 0;

    // --- AHR para envelope ---
    virtual void AhrStart() noexcept = 0;   // position 0, attack
    virtual void AhrRelease() noexcept = 0; // state release
    virtual void AhrClear() noexcept = 0;

protected:
    ~IVoiceLink() = default;
};

// Cycle end of a phase step: trunc(previous + 1 - offset) differs from
// trunc(previous + 1 - offset + step).
inline bool CrossedCycleEnd(float previous, float offset, float step) noexcept
{
    const float u = previous + 1.0f - offset;
    return static_cast<int>(u) != static_cast<int>(u + step);
}

} // namespace Korvane::quirvel_main
