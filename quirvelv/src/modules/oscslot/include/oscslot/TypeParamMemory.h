// Per-type parameter memory of the two oscillator slots and the three effect
// slots. The type-dependent parameters ("Osc1_Param1" .. "Osc1_Param3",
// "FX1_Param1" .. "FX1_Opt3", ...) mean something different for every type;
// this record keeps their last values separately per type, and a type change
// writes the new type's values back through the parameter models, so each
// type comes back with its own settings.
//
// Owned by the 48 kHz container; fed by the effect pass and the voice
// engine's parameter pass; audio thread only.
#pragma once

#include <cstdint>

#include "models/IModel.h"
#include "params/ParamEnums.h"

namespace Korvane::quirvel_main {

class TypeParamMemory {
public:
    using SynthModel = staff::app::model::IModel<Processor::eSynthParams, short>;
    using FxModel = staff::app::model::IModel<Processor::eFXParams, short>;

    static constexpr int kOsc1Types = 24;
    static constexpr int kOsc2Types = 30;
    static constexpr int kFxSlots = 3;
    static constexpr int kFxTypes = 13;
    static constexpr int kFxValues = 6;

    // {parameter code, 16-bit value} as the parameter passes hand them in.
    struct Input {
        std::uint16_t code;
        std::int16_t value;
    };

    // Everything zero (the container's clear before the first LoadDefaults);
    // the models are set separately.
    TypeParamMemory() noexcept = default;

    // Models the recalled values are written through; null disables writing.
    void SetModels(SynthModel* synth, FxModel* fx) noexcept
    {
        synthModel = synth;
        fxModel = fx;
    }

    // Writes every start value; leaves oscillator-2 types 21..29, effect
    // types 11 and 12, `suspended` and `reporting` as they are.
    void LoadDefaults() noexcept;

    // A changed synth parameter (codes of the synth table).
    void HandleSynthParam(Input in) noexcept;
    // A changed effect parameter among the first 31 (codes of the effect table).
    void HandleFxParam(Input in) noexcept;

    // The frame's current spelling of the same three operations.
    void Init() noexcept { LoadDefaults(); }
    void SynthInput(std::uint16_t code, std::int16_t value) noexcept { HandleSynthParam({code, value}); }
    void EffectInput(std::uint16_t code, std::int16_t value) noexcept { HandleFxParam({code, value}); }

    std::int16_t osc1Memory[kOsc1Types][3] = {};
    std::int16_t osc1Type = 0;
    std::int16_t osc2Memory[kOsc2Types][3] = {};
    std::int16_t osc2Type = 0;
    std::int16_t fxMemory[kFxSlots][kFxTypes][kFxValues] = {};
    std::int16_t fxType[kFxSlots] = {};
    std::int16_t osc2VolumeMemory[2] = {};
    std::int16_t osc2Class = 0;
    // While set, a type change switches the current type but recalls nothing
    // (a preset is loading); the voice engine clears it after its next pass.
    bool suspended = false;
    // Set while recalled values are written back: the writes come back as
    // inputs and must be ignored.
    bool reporting = false;
    SynthModel* synthModel = nullptr;
    FxModel* fxModel = nullptr;
};

}  // namespace Korvane::quirvel_main

namespace Korvane::Quirvel {
// The 48 kHz container names the record in its own namespace.
using TypeParamMemory = quirvel_main::TypeParamMemory;
}  // namespace Korvane::Quirvel
