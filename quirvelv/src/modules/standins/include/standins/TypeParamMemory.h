// Stand-in for the per-type parameter memory of the oscillators and effects.
// It only keeps the last value handed in for each synth and effect index;
// remembering values per oscillator or effect type and recalling them on a
// type change is left to the real module.
#pragma once

#include <cstdint>

namespace Korvane::Quirvel {

struct TypeParamMemory {
    static constexpr int kSynthIndices = 224;
    static constexpr int kEffectIndices = 45;

    std::uint8_t presetLoadingFlag = 0;  // set by the product engine while a preset loads
    std::uint8_t busy = 0;               // a recall is running
    std::uint8_t suppressRecall = 0;     // blocks recalls until the voice engine clears it
    std::int16_t lastSynth[kSynthIndices] = {};
    std::int16_t lastEffect[kEffectIndices] = {};

    // Restores the defaults.
    void Init() noexcept;
    // {eSynthParams index, value}; indexes outside the table are ignored.
    void SynthInput(std::uint16_t index, std::int16_t value) noexcept;
    // {effect parameter index, value}; indexes outside the table are ignored.
    void EffectInput(std::uint16_t index, std::int16_t value) noexcept;
};

}  // namespace Korvane::Quirvel
