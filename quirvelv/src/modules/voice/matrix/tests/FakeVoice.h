/*
 * Implements the voice interface without any sound, so that a test can drive an engine and then
 * look at what it asked for. Gate, retrigger and clear calls become text entries in one ordered
 * list, while base notes and start phases go into plain arrays. The answers the engine asks back,
 * such as cycle ends and paraphonic mode, are public fields the test sets beforehand.
 */
#pragma once
// A voice stand-in that records what the pitch engine, the trigger matrix
// and the modulation matrix do to it.

#include <string>
#include <vector>

#include "voicematrix/PitchComputer.h"
#include "voicematrix/VoiceLink.h"

namespace Korvane::quirvel_main::test {

class FakeVoice : public IVoiceLink
{
public:
    bool Paraphonic() const noexcept override { return paraphonic; }
    void SetOscBaseNote(int osc, float note) noexcept override
    {
        baseNote[osc] = note;
        ++baseNoteWrites[osc];
    }
    void SetOscStartPhase(int osc, float phase) noexcept override { startPhase[osc] = phase; }
    PitchComputer& OscPitchComputer(int osc) noexcept override { return computer[osc]; }
    void OscGate(int osc, bool on) noexcept override { Log(on ? "gate+" : "gate-", osc); }
    void RetriggerLfo(int layer, int lfo) noexcept override { Log(lfo == 0 ? "lfo1" : "lfo2", layer); }
    bool LfoCycleEnded(int layer, int lfo) const noexcept override { return lfoEnd[layer][lfo]; }
    void RetriggerCycEnv(int layer) noexcept override { Log("cyc", layer); }
    void CycEnvGateOff(int layer) noexcept override { Log("cyc-", layer); }
    bool CycEnvCycleEnded(int layer) const noexcept override { return cycEnd[layer]; }
    void AdsrGateOn(int layer) noexcept override { Log("adsr+", layer); }
    void AdsrGateOff(int layer) noexcept override { Log("adsr-", layer); }
    void AdsrKill(int layer) noexcept override { Log("adsrkill", layer); }
    void ClearLayerSources(int layer) noexcept override { Log("clear", layer); }
    void AhrStart() noexcept override { Log("ahr+", 0); }
    void AhrRelease() noexcept override { Log("ahr-", 0); }
    void AhrClear() noexcept override { Log("ahrclear", 0); }

    // Matches whole entries, number included: "adsr+:1" counts gate-ons of layer 1 only, and
    // "adsr+" alone matches nothing.
    int Count(const std::string& what) const
    {
        int n = 0;
        for (const auto& e : events)
            n += e == what ? 1 : 0;
        return n;
    }

    bool paraphonic = false;
    float baseNote[2] = {0.0f, 0.0f};
    int baseNoteWrites[2] = {0, 0};
    // Starts at -1 so that a phase set to 0 can be told from one that was not set.
    float startPhase[2] = {-1.0f, -1.0f};
    PitchComputer computer[2];
    bool lfoEnd[2][2] = {};
    bool cycEnd[2] = {};
    std::vector<std::string> events;  // "what:layer"

private:
    // The number is the oscillator for gate entries, the layer for most others and a fixed 0 for
    // the AHR ones.
    void Log(const char* what, int n) { events.push_back(std::string(what) + ":" + std::to_string(n)); }
};

} // namespace Korvane::quirvel_main::test
