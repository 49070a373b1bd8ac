// Stand-in for the effects module, the last child of the engine at the
// internal rate. It carries the effects' complete parameter list (the 31
// rows of the effect table, then FX_Envelope_1..7 and FX_Panning_1..7, 45 in
// all) and the fields and operations the engine frame uses: the parameter
// conversion into the global model, the voice-modulation input, the
// tempo-synced units, the retrigger state, the level fields and the
// self-changed bit set. Its audio output is silence.
#pragma once

#include <cstdint>
#include <string_view>

#include "adapter/ProcessContext.h"
#include "framework/Module.h"
#include "mapping/Mappings.h"
#include "oscslot/TypeParamMemory.h"
#include "params/ParameterTables.h"
#include "standins/VoiceEngineOutput.h"
#include "voicesupport/ChangedBitSet.h"

namespace Korvane::Processor {

class QuirvelFX : public dsp::UnitModule, public FXParams_dsp_module<0> {
public:
    static constexpr std::uint32_t kNumParams = 45;
    static constexpr std::uint32_t kTableRows = 31;
    static constexpr std::uint32_t kEnvelopeFirst = 31;
    static constexpr std::uint32_t kPanningFirst = 38;
    static constexpr int kSlots = 3;
    static constexpr int kTempoUnits = 7;
    static constexpr int kRetrigValues = 6;

    explicit QuirvelFX(std::string_view moduleName = {});
    ~QuirvelFX() override = default;

    void Prepare(float, std::uint32_t) override {}
    void DoReset(bool) override {}
    bool ProcessParams(dsp::ProcessContext&) override { return true; }
    // Writes silence to its outputs.
    bool Process(dsp::ProcessContext& context) override;

    void SetSharedModels(std::int16_t* globalModel, std::int16_t* globalModelPrevious,
                         Quirvel::TypeParamMemory* typeMemory) noexcept
    {
        globalModel_ = globalModel;
        globalModelPrevious_ = globalModelPrevious;
        typeMemory_ = typeMemory;
    }

    // Writes effect parameters 0..30 as halved 16-bit words into global
    // model words 0..30 and hands each changed one to the type memory.
    void ConvertParameters() noexcept;

    // Takes the voice engine's output record for this block.
    void ApplyVoiceModulation(const quirvel_main::VoiceEngineOutput& record) noexcept { voiceState = record; }

    // --- fields the callers touch ---
    struct TempoUnit {
        std::uint16_t param4 = 0;  // tempo position (tempo / 100 - 30) / 210 * 65535
        std::uint8_t changed = 0;
    };
    struct SlotRate {
        float rateScale = 0.0f;
        float factor0 = 1.0f;
        float factor1 = 1.0f;
        float increment = 0.0f;
        std::uint8_t dirty = 0;
    };
    struct Interpolator {
        float value = 0.0f;
        std::int32_t countdown = 0;
    };
    struct RetriggerSlot {
        fw_dsp::MappedParam retrigSwitch;
        fw_dsp::MappedParam retrigCount;
        float valuesA[kRetrigValues] = {};
        float valuesB[kRetrigValues] = {};
        float startValues[2 * kRetrigValues] = {};
        Interpolator interpolators[2 * kRetrigValues];
    };

    TempoUnit tempoUnits[kTempoUnits];
    std::uint32_t tempo = 12000;  // hundredths of a beat per minute
    SlotRate slotRates[kSlots];
    RetriggerSlot retrigger[kSlots];
    std::uint32_t heldNotes = 0;
    quirvel_main::ChangedBitSet<kNumParams> selfChanged;
    std::uint8_t monoFlag = 0;
    std::uint8_t boostFlag = 0;
    float levelFactor = 1.0f;
    quirvel_main::VoiceEngineOutput voiceState;

private:
    std::int16_t* globalModel_ = nullptr;
    std::int16_t* globalModelPrevious_ = nullptr;
    Quirvel::TypeParamMemory* typeMemory_ = nullptr;
};

}  // namespace Korvane::Processor
