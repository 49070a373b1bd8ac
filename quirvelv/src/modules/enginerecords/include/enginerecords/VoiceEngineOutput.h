// The record the voice engine writes each block for its container and the
// effects: one state per voice, the special modulation values shown in the
// editor's feedback columns, and the modulation words for the effects.
#pragma once

#include <cstdint>

namespace Korvane::quirvel_main {

struct VoiceStateRecord {
    float cutoff = 0.0f;      // filter cutoff control, normalized
    float resonance = 0.0f;   // filter resonance control, normalized
    float gainTarget = 0.0f;  // output gain the voice asks for
    float level = 0.0f;       // envelope level; 0 means the voice is silent
    std::int16_t panning = 0;
};

struct VoiceEngineOutput {
    static constexpr int kVoices = 6;
    static constexpr int kSpecialValues = 9;
    static constexpr int kEffectWords = 31;

    VoiceStateRecord voices[kVoices] = {};
    std::int16_t specialValues[kSpecialValues] = {};  // feedback columns 0x2002..0x2016
    std::int16_t effectWords[kEffectWords] = {};      // modulation of the 31 effect parameters
};

}  // namespace Korvane::quirvel_main
