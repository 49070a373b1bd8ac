#pragma once
// Turns the note events of the twelve voice layers into gates and retriggers
// of the modulation sources and into the pitch inputs of a new note; also
// retriggers sources from each other (an LFO at the cycle end of the other
// LFO or of the cycling envelope) and from the transport start and synth
// events. Runs first in every voice block.

#include <cstdint>

#include "voicematrix/BaseModule.h"
#include "voicematrix/PitchEngine.h"
#include "voicematrix/VoiceLink.h"
#include "voicematrix/VoiceTrig.h"

namespace Korvane::quirvel_main {

struct TriggerMatrixParams
{
    enum : int {
        kLfo1Retrig = 0,    // raw >> 13, 0..7
        kLfo2Retrig = 1,    // raw >> 13, 0..7
        kCycEnvSource = 2,  // (raw x 5 + 2) >> 16, 0..4
        kCycEnvMode = 3,    // (raw x 3 + 1) >> 16, 0..2
        kCount = 4,
    };
};

// What the parameter distribution and the modulation matrix read of the
// trigger matrix.
struct TriggerLayerBytes
{
    std::uint8_t lastLayer[6] = {};          // layer of each voice's latest note
    std::uint8_t legatoStartLayer[6] = {};   // layer of its latest note started alone
    std::uint8_t latestSlot = 0;             // slot of the latest note
    std::uint8_t legatoStartSlot = 0;        // slot of the latest note started alone
    // Per voice and layer: the note's time scale in Q14, aux / 4 + 16384.
    std::int16_t aux[6][2] = {{16384, 16384}, {16384, 16384}, {16384, 16384},
                              {16384, 16384}, {16384, 16384}, {16384, 16384}};
};

template <int Voices, int Block, int Rate, int Oscs>
class TriggerMatrix;

template <>
class TriggerMatrix<6, 32, 96000, 2> : public fw_dsp::BaseModule<0, 0, 0, 4, float>, public TriggerMatrixParams
{
public:
    using Engine = PitchEngine<6, 32, 96000, 2>;

    TriggerMatrix() noexcept;
    explicit TriggerMatrix(const fw_dsp::MappedParam* descriptors) noexcept;

    void SetNoteSlots(const voice_trig_t* slots) noexcept { slots_ = slots; }
    void SetPitchEngine(Engine* engine) noexcept { pitch_ = engine; }
    void SetVoices(IVoiceLink* const voices[6]) noexcept;
    void SetVoice(int v, IVoiceLink* voice) noexcept { voices_[v] = voice; }

    // Retriggers all four LFOs of every voice; resets the spread memory.
    void InitParams() noexcept override;
    void Clear() noexcept override;
    void ApplyParams() noexcept override;
    // Once per voice block, before the parameter distribution.
    void Process() noexcept;

    // Transport events of the block (set by the engine frame, cleared at the
    // end of Process).
    void SetTransportStart() noexcept { transportStart_ = true; }
    void SetSynthEvent() noexcept { synthEvent_ = true; }

    const TriggerLayerBytes& LayerBytes() const noexcept { return bytes_; }
    int HeldNotes() const noexcept { return held_; }
    std::uint16_t HeldMask() const noexcept { return heldMask_; }
    int LfoMode(int lfo) const noexcept { return lfoMode_[lfo]; }
    int CycEnvSource() const noexcept { return cycSource_; }
    int CycEnvMode() const noexcept { return cycMode_; }
    bool LfoGlobal(int lfo) const noexcept { return lfoGlobal_[lfo]; }
    bool CycEnvGlobal() const noexcept { return cycGlobal_; }
    bool CycEnvLegatoSource() const noexcept { return cycLegato_; }
    const voice_trig_t& OwnSlot(int s) const noexcept { return ownSlots_[s]; }

private:
    void NoteStart(int v, int l, int s, const voice_trig_t& t, bool paraphonic) noexcept;
    void NoteEnd(int v, int l, int s, const voice_trig_t& t, bool paraphonic, bool kill) noexcept;
    void CounterStep() noexcept;
    void SourceRetriggers(int v, int l) noexcept;
    void GlobalRetriggers() noexcept;
    bool OtherLayerFree(int v, int l) const noexcept;

    const voice_trig_t* slots_ = nullptr;
    voice_trig_t ownSlots_[12];
    Engine* pitch_ = nullptr;
    IVoiceLink* voices_[6] = {};
    TriggerLayerBytes bytes_;
    std::uint8_t spread_[6][2] = {};
    std::uint16_t heldMask_ = 0;
    std::uint8_t held_ = 0;
    int lfoMode_[2] = {};
    int cycSource_ = 0;
    int cycMode_ = 0;
    bool lfoGlobal_[2] = {true, true};
    bool cycGlobal_ = false;
    bool cycLegato_ = false;
    bool transportStart_ = false;
    bool synthEvent_ = false;
};

} // namespace Korvane::quirvel_main
