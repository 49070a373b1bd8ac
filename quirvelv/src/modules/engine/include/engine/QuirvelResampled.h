// The whole instrument at the internal rate: 48 kHz in blocks of 16 samples.
// Runs, in this order, the sequencer and arpeggiator, the voice engine (up-
// sampled) and the effects; owns the control and settings parameters, the
// note path, the global model shared by the three, the type parameter
// memory, the routing of notes (sequencer first, note path second) and of
// clock events, and the engine's MIDI note output.
#pragma once

#include <array>
#include <cstdint>

#include "adapter/ProcessContext.h"
#include "engine/QRVEngine.h"
#include "framework/ModuleContainer.h"
#include "fx/section/QuirvelFX.h"
#include "models/IModel.h"
#include "notepath/QRV_NotePathFrame.h"
#include "oscslot/TypeParamMemory.h"
#include "params/ParamEnums.h"
#include "params/ParamIds.h"
#include "params/ParameterTables.h"
#include "seqcore/QRVSequencer.h"
#include "staff/Facets.h"
#include "enginerecords/Cable.h"

namespace Korvane::Processor {

class QuirvelResampled : public dsp::ModuleContainer<Quirvel::QRVSequencer, QRVEngine, QuirvelFX>,
                         public CtrlParams_dsp_module<ParamIds::kCtrlFirst>,
                         public SettingsParams_dsp_module<ParamIds::kSettingsFirst>,
                         public staff::app::model::IModel<eCtrlParams, short>,
                         public staff::app::model::IModel<eSettingsParams, short> {
public:
    using Container = dsp::ModuleContainer<Quirvel::QRVSequencer, QRVEngine, QuirvelFX>;

    static constexpr std::uint32_t kEngineFirst = ParamIds::kVoiceEngineBase;
    static constexpr std::uint32_t kEffectsFirst = ParamIds::kEffectsBase;
    static constexpr std::uint32_t kCtrlFirst = ParamIds::kCtrlFirst;
    static constexpr std::uint32_t kCtrlCount = ParamIds::kCtrlCount;
    static constexpr std::uint32_t kSettingsFirst = ParamIds::kSettingsFirst;
    static constexpr std::uint32_t kSettingsCount = ParamIds::kSettingsCount;
    static constexpr std::uint32_t kNumParams = ParamIds::kInternalRateCount;
    static_assert(Container::kNumChildParams == kCtrlFirst, "children own ids 0..2442");
    static_assert(Container::kChildStarts[1] == kEngineFirst && Container::kChildStarts[2] == kEffectsFirst,
                  "child id ranges");

    static constexpr int kGlobalWords = UpSampledQRVEngine::kGlobalWords;
    static constexpr std::uint32_t kScratchBuffers = 8;
    static constexpr std::uint32_t kMidiCapacity = dsp::EngineMidiQueue::kCapacity;

    QuirvelResampled();
    ~QuirvelResampled() override;

    void Prepare(float sampleRate, std::uint32_t blockSize) override;
    void DoReset(bool) override {}
    bool ProcessParams(dsp::ProcessContext& context) override;
    bool Process(dsp::ProcessContext& context) override;

    // Control model: index i addresses id kCtrlFirst + i (i at or above
    // kCtrlCount reads 0).
    void Set(eCtrlParams index, short value) override;
    short Get(eCtrlParams index) override;
    // Settings model: index i addresses id kSettingsFirst + i (i at or above
    // kSettingsCount reads 0).
    void Set(eSettingsParams index, short value) override;
    short Get(eSettingsParams index) override;

    // Plain value of any id of this container; 0 from kNumParams on.
    float GetPlainValue(std::uint32_t id);

    // The engine's mode, the sequencer's play mode: 0 stopped, 1 running,
    // 3 started from the keyboard; entering 3 cleans the stored sequence for
    // its length (rests emptied, nothing kept past the length). Other values
    // are refused.
    void SetMode(std::uint8_t mode);
    std::uint8_t Mode() const noexcept { return mode_; }
    static void ModeThunk(void* self, std::uint8_t mode) { static_cast<QuirvelResampled*>(self)->SetMode(mode); }

    static std::uint32_t CtrlIndexOf(std::uint32_t id) noexcept;      // kCtrlCount outside the control ids
    static std::uint32_t SettingsIndexOf(std::uint32_t id) noexcept;  // kSettingsCount outside the settings ids

    // The note path's voice callback.
    void OnVoiceNote(const quirvel_main::VoiceNoteRecord& record, std::int8_t voice);
    static void VoiceNoteThunk(void* self, const quirvel_main::VoiceNoteRecord& record, std::int8_t voice)
    {
        static_cast<QuirvelResampled*>(self)->OnVoiceNote(record, voice);
    }
    // The note path's host note stream: queued for the MIDI output (at most
    // 256 events; further ones are dropped).
    void OnHostNote(std::uint8_t status, std::uint8_t note, std::uint8_t velocity);
    static void HostNoteThunk(void* self, std::uint8_t status, std::uint8_t note, std::uint8_t velocity)
    {
        static_cast<QuirvelResampled*>(self)->OnHostNote(status, note, velocity);
    }

    Quirvel::QRVSequencer& Sequencer() noexcept { return GetChild<0>(); }
    QRVEngine& Engine() noexcept { return GetChild<1>(); }
    UpSampledQRVEngine& Voices() noexcept { return GetChild<1>().Voices(); }
    QuirvelFX& Effects() noexcept { return GetChild<2>(); }
    Quirvel::QRV_NotePath& NotePath() noexcept { return notePath; }

    // --- state the product engine reads or writes ---
    // Copied whole every block: on cache lines the copy runs at full width.
    alignas(64) std::array<std::int16_t, kGlobalWords> globalModel{};
    alignas(64) std::array<std::int16_t, kGlobalWords> globalModelPrevious{};
    Quirvel::QRV_NotePath notePath;
    Quirvel::TypeParamMemory typeMemory;
    dsp::EngineMidiQueue midiOutList;            // the engine's own note events of the block
    staff::facets::Cable<note_trig_t, 1> seqNoteCable;
    Quirvel::Cable<Quirvel::aft_data_t, 1> aftertouchCable;
    std::uint8_t midiOutputSelector = 1;         // 1: own notes, 0: MIDI input passed through

private:
    void ForwardControl(std::uint32_t c);
    void DrainClockEvents();
    void RetriggerOnFirstNote(std::uint32_t started, std::uint32_t released);
    std::int16_t CtrlWord(std::uint32_t c);
    std::int16_t SettingsWord(std::uint32_t s);

    dsp::AlignedFloatBuffer scratch_;
    float* scratchPointers_[kScratchBuffers] = {};
    std::uint32_t scratchStride_ = 0;
    bool prepared_ = false;
    std::uint8_t mode_ = 0;
    float* engineInputs_[2] = {};
    float* engineOutputs_[9] = {};
    float* fxInputs_[8] = {};
    float* fxOutputs_[2] = {};
};

}  // namespace Korvane::Processor
