// The effect section: the last child of the engine at the internal rate.
// Seven mono sources with a level and a pan each and one auxiliary mono input
// come in; one stereo pair goes out, through three effect slots in series
// (each holding one of thirteen effect types, as an insert or a send) and the
// master stage with its look-ahead limiter.
//
// Parameters: the 31 rows of the effect table (local ids 0..30), then
// "FX_Envelope_1".."FX_Envelope_7" (31..37) and "FX_Panning_1".."FX_Panning_7"
// (38..44), engine ids 2398..2442.
//
// Per block the container calls, in this order: ConvertParameters (control
// side: model values, change records, slot types and knobs), then
// ApplyVoiceModulation (the record carrying the 31 effect model words), then
// ProcessParams/Process through RunModule.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "adapter/ProcessContext.h"
#include "framework/Module.h"
#include "fx/section/FXPool.h"
#include "mapping/Mappings.h"
#include "models/IModel.h"
#include "oscslot/TypeParamMemory.h"
#include "params/ParamEnums.h"
#include "params/ParameterTables.h"
#include "enginerecords/VoiceEngineOutput.h"
#include "voicesupport/ChangedBitSet.h"

namespace Korvane::Processor {

class QuirvelFX : public dsp::UnitModule,
                  public FXParams_dsp_module<0>,
                  public staff::app::model::IModel<eFXParams, short> {
public:
    static constexpr std::uint32_t kNumParams = 45;
    static constexpr std::uint32_t kTableRows = 31;
    static constexpr std::uint32_t kEnvelopeFirst = 31;
    static constexpr std::uint32_t kPanningFirst = 38;
    static constexpr int kSlots = 3;
    static constexpr int kTempoUnits = 7;
    static constexpr int kRetrigValues = 6;

    explicit QuirvelFX(std::string_view moduleName = {});
    // Builds the effect instances with `builder` instead of the linked effect
    // libraries.
    QuirvelFX(std::string_view moduleName, quirvel_fx::FXBuilder builder);
    ~QuirvelFX() override;

    // The limiter's look-ahead, in samples at 48 kHz. The section reports no
    // latency of its own; the product adds this delay to the one it reports.
    static constexpr std::uint32_t kLookAheadSamples = quirvel_fx::Master<16, 48000>::kLookAhead;
    std::uint32_t GetLatency() override { return 0; }
    void Prepare(float sampleRate, std::uint32_t blockSize) override;
    void DoReset(bool hard) override;
    bool ProcessParams(dsp::ProcessContext&) override { return true; }
    bool Process(dsp::ProcessContext& context) override;

    // Model face: index 0..44 (a larger one throws std::out_of_range);
    // stores value / 32767 as the normalized value.
    void Set(eFXParams index, short value) override;
    short Get(eFXParams) override { return 0; }

    void SetSharedModels(std::int16_t* globalModel, std::int16_t* globalModelPrevious,
                         Quirvel::TypeParamMemory* typeMemory) noexcept
    {
        globalModel_ = globalModel;
        globalModelPrevious_ = globalModelPrevious;
        changeContext_ = typeMemory;
        changeReceiver_ = typeMemory == nullptr ? nullptr : &ForwardToTypeMemory;
        typeMemory_ = typeMemory;
    }

    // Control side of a block: writes the 31 model values (into the global
    // model words 0..30 when one is shared), hands each changed one to the
    // change receiver, then applies slot types, routing, knobs and the
    // master settings.
    void ConvertParameters() noexcept;
    void UpdateModel() noexcept { ConvertParameters(); }

    // Takes the voice engine's output record and applies its 31 effect words.
    void ApplyVoiceModulation(const quirvel_main::VoiceEngineOutput& record) noexcept;
    // Applies 31 model words: clamp(word, 0, 16383) x 4 into the slots, the
    // bus and the master.
    void ApplyModel(const std::int16_t* words) noexcept;

    // A transport event's song position (24ths of a beat): realigns the LFOs
    // of the phasers and flangers.
    void OnTransportPosition(std::int32_t songPosition24) noexcept;

    // The 31 model values of the last ConvertParameters.
    const std::int16_t* ModelValues() const noexcept { return modelValues_; }
    quirvel_fx::FXPool<16, 48000>& Pool() noexcept { return *pool_; }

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

    // Tempo units: 0..2 the phasers, 3..5 the flangers, 6 the delay. A unit
    // marked changed is passed to its effect's tempo macro in the next block.
    TempoUnit tempoUnits[kTempoUnits];
    std::uint32_t tempo = 12000;  // hundredths of a beat per minute
    SlotRate slotRates[kSlots];
    RetriggerSlot retrigger[kSlots];
    std::uint32_t heldNotes = 0;
    quirvel_main::ChangedBitSet<kNumParams> selfChanged;
    quirvel_main::ChangedBitSet<kNumParams> modelChanged;  // set by the model face
    std::uint8_t monoFlag = 0;  // written by the product engine: master mono sum
    std::uint8_t boostFlag = 0;
    float levelFactor = 1.0f;
    quirvel_main::VoiceEngineOutput voiceState;

private:
    using ChangeReceiver = void (*)(void* context, std::uint16_t index, std::int16_t value);
    static void ForwardToTypeMemory(void* context, std::uint16_t index, std::int16_t value) noexcept
    {
        static_cast<Quirvel::TypeParamMemory*>(context)->EffectInput(index, value);
    }
    void BuildParameters();
    void ForwardTempoUnits() noexcept;
    // Whether any of the 31 row records was written since the last
    // conversion took its values: one comparison of their shared write
    // counter. Records that no longer count into it are given it again and
    // count as written.
    bool AnyRowWritten() noexcept;
    // Whether a hard reset or any of the 31 rows' changed flags is up.
    bool AnyRowFlagged() const noexcept;
    // Each row in turn: its model value (worked out again unless kept), its
    // global word and, when flagged, the change receiver.
    void ConvertRows(bool valuesKept, bool everyRow) noexcept;

    std::unique_ptr<quirvel_fx::FXPool<16, 48000>> pool_;
    bool prepared_ = false;
    std::int16_t modelValues_[kTableRows] = {};
    std::int16_t* globalModel_ = nullptr;
    std::int16_t* globalModelPrevious_ = nullptr;
    void* changeContext_ = nullptr;
    ChangeReceiver changeReceiver_ = nullptr;
    // The type memory while a preset loads takes every value, changed or not
    // (see ConvertParameters).
    const Quirvel::TypeParamMemory* typeMemory_ = nullptr;
    std::uint8_t appliedMono_ = 0xFF;
    std::uint32_t rowWrites_ = 0;
    std::uint32_t rowWritesTaken_ = 0;
    bool rowsKept_ = false;
};

}  // namespace Korvane::Processor
