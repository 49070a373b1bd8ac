// The product engine: the root of the engine's module tree, driven by the
// processor adapter. It adds the product's parameters (oscilloscope
// frequencies, sample and wavetable paths, master volume, instance state),
// routes the host controllers into the engine, runs the engine and its two
// output meters, reports the engine's own parameter changes and display data
// to the host, and applies the master volume.
#pragma once

#include <cstdint>

#include "framework/DigitalPPM.h"
#include "framework/Module.h"
#include "product/SynthProcessor.h"

#include "engine/QuirvelResampled.h"
#include "engine/UpSampledQRVEngine.h"
#include "params/ParamEnums.h"
#include "params/ParamIds.h"
#include "resampling/ModuleResampler.h"

namespace Korvane::Processor {

using QuirvelCore = QuirvelResampled;
using QuirvelResampler = dsp::ModuleResampler<QuirvelCore>;

using QuirvelFrame = SynthProcessor<512, 512, 0, QuirvelResampler, dsp::DigitalPPMN<1>, dsp::DigitalPPMN<1>>;

class Quirvel : public QuirvelFrame {
public:
    // Positions of the product parameters after the host parameters.
    static constexpr std::uint32_t kProductFirst = QuirvelFrame::kNumParams;
    static constexpr std::uint32_t kOscopeFreqOsc1 = kProductFirst + 0;
    static constexpr std::uint32_t kOscopeFreqOsc2 = kProductFirst + 1;
    static constexpr std::uint32_t kOsc1WavetablePath = kProductFirst + 2;
    static constexpr std::uint32_t kOsc1SamplePath = kProductFirst + 3;
    static constexpr std::uint32_t kMasterVolume = kProductFirst + 4;
    static constexpr std::uint32_t kInstanceState = kProductFirst + 5;
    static constexpr std::uint32_t kNumParams = kProductFirst + 6;

    // Engine ids the product talks to directly.
    static constexpr std::uint32_t kModWheelId =
        ParamIds::kCtrlFirst + static_cast<std::uint32_t>(eCtrlParams::Mod_Wheel);
    static constexpr std::uint32_t kPitchWheelId =
        ParamIds::kCtrlFirst + static_cast<std::uint32_t>(eCtrlParams::Pitch_Wheel);
    static constexpr std::uint32_t kFeedbackDataId = ParamIds::kFeedbackData;
    static constexpr std::uint32_t kFeedbackDataSize = UpSampledQRVEngine::kFeedbackDataBytes;

    Quirvel();
    ~Quirvel() override = default;

    // The delay from a note's event to its sound, in host samples (set by
    // Prepare).
    std::uint32_t GetLatency() override;

    void DoPrepare(float sampleRate, std::uint32_t blockSize) override;
    void OnReset(bool hard) override {}
    bool DoProcess(dsp::ProcessContext& context) override;
    bool DoProcessParamsImpl(dsp::ProcessContext& context) override;
    void OnPresetLoading(bool loading) override;
    bool SetParameterData(std::uint32_t id, const void* data, std::uint32_t* size) override;
    ParameterDataView GetParameterData(std::uint32_t id) override;

    QuirvelCore& GetCore() noexcept { return GetResampler().GetChildModule(); }
    // The MIDI output selector last written from "Instance State AudioEngine".
    std::uint8_t LastMidiOutputSelector() const noexcept { return midiOutputSelector; }

    // --- fields, in this order ---
    dsp::AlignedFloatBuffer sideChainBuffers;
    float* sideChainPointers[2] = {};
    float* engineInputs[2] = {};
    float* engineOutputs[4] = {};
    float* meterInputs[2] = {};
    float oscopeFreq1 = 0.0f;
    float oscopeFreq2 = 0.0f;
    float hostSampleRate = 0.0f;
    std::uint32_t noteLatency = 0;

private:
    void ApplyMasterVolume(dsp::ProcessContext& context, std::uint32_t frames) noexcept;
    void RunMeters(dsp::ProcessContext& context, std::uint32_t frames) noexcept;
    void ApplySustainPedal(float value) noexcept;

    std::uint8_t midiOutputSelector = 1;
};

// What the product engine reaches inside the engine at the internal rate.
namespace engine_link {
void DeliverAftertouch(QuirvelCore& core, float value);
// The pedal: releases held slots when it goes up, marks sounding ones when
// it goes down, then tells the sequencer {32, p}.
void ApplySustain(QuirvelCore& core, std::int16_t p, bool down);
void SetMidiOutputSelector(QuirvelCore& core, std::uint8_t selector);
void SetPresetLoading(QuirvelCore& core, bool loading);
// Oscilloscope frequencies, display data, note-mode level and the engine's own parameter changes, after
// the engine has run a block.
void AfterEngineRun(Quirvel& product, QuirvelCore& core);
ParameterDataView FeedbackData(QuirvelCore& core);
void SetWavetablePath(QuirvelCore& core, const void* data, std::uint32_t size);
void SetSamplePath(QuirvelCore& core, const void* data, std::uint32_t size);
}  // namespace engine_link

}  // namespace Korvane::Processor
