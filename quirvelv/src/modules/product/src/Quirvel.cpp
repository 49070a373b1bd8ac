#include "product/Quirvel.h"

#include <cmath>
#include <cstring>

#include "basictools/Log.h"
#include "mapping/Saturate.h"
#include "params/ParameterTables.h"

namespace Korvane::Processor {

namespace {

constexpr std::uint32_t kInstanceStateIndex = Quirvel::kInstanceState - QuirvelFrame::kFirstHostId;

const char* InstanceStateName(long state) noexcept
{
    switch (state) {
    case 0:
        return "Unsynced";
    case 1:
        return "Synced";
    case 2:
        return "No HW";
    default:
        return "Unknown";
    }
}

}  // namespace

Quirvel::Quirvel()
{
    for (const auto& row : ProductTable())
        AddParameter(row);
}

std::uint32_t Quirvel::GetLatency()
{
    return noteLatency;
}

void Quirvel::DoPrepare(float sampleRate, std::uint32_t blockSize)
{
    GetResampler().Init(sampleRate, blockSize);
    dsp::AllocateChannelBuffers(blockSize, sideChainBuffers, sideChainPointers);
    hostSampleRate = sampleRate;

    // From a note's event to its sound. At the internal rate: a key sounds
    // from the internal block after the one that carries it, then goes
    // through the voice engine's up- and down-sampling and the master
    // limiter's look-ahead. Back at the host rate: the resampler's way out.
    QuirvelCore& core = GetCore();
    const dsp::HostRateConverter& converter = GetResampler().converter;
    const std::uint32_t internal = converter.internalBlock + core.Engine().GetLatency() + QuirvelFX::kLookAheadSamples;
    const float hostSamples = static_cast<float>(internal) * sampleRate / converter.internalRate;
    noteLatency = static_cast<std::uint32_t>(std::lround(hostSamples)) + GetResampler().GetOutputLatency();
}

bool Quirvel::DoProcessParamsImpl(dsp::ProcessContext&)
{
    using HP = details::HostParam;
    if (IsHostParamChanged(HP::kPresetLoading)) {
        OnPresetLoading(HostParamAt(HP::kPresetLoading).GetNormalizedValue() > 0.5f);
        // A preset change always releases the sustain pedal and tells the host.
        SetParameterNormalized(HostId(HP::kSustain), 0.0f);
        PushParameterPacket(HostId(HP::kSustain), 0.0f);
    }
    if (IsHostParamChanged(HP::kModWheel))
        GetResampler().SetParameterNormalized(kModWheelId, HostParamAt(HP::kModWheel).GetNormalizedValue());
    if (IsHostParamChanged(HP::kPitchBend))
        GetResampler().SetParameterNormalized(kPitchWheelId, HostParamAt(HP::kPitchBend).GetNormalizedValue());
    if (IsHostParamChanged(HP::kAfterTouch))
        engine_link::DeliverAftertouch(GetCore(), HostParamAt(HP::kAfterTouch).GetNormalizedValue());
    if (IsHostParamChanged(HP::kSustain))
        ApplySustainPedal(HostParamAt(HP::kSustain).GetNormalizedValue());
    if (IsHostParamChanged(kInstanceStateIndex)) {
        const float v = HostParamAt(kInstanceStateIndex).GetNormalizedValue();
        const long state = std::isnan(v) ? -1 : std::lround(2.0f * v);
        KLOG_LOC("sequencer", kLogWarning, "Instance state changed: ", InstanceStateName(state));
        // While synchronised with the hardware the engine passes its MIDI
        // input through; otherwise it sends its own notes.
        midiOutputSelector = state != 1 ? 1 : 0;
        engine_link::SetMidiOutputSelector(GetCore(), midiOutputSelector);
    }
    return true;
}

void Quirvel::ApplySustainPedal(float value) noexcept
{
    const std::int16_t p = fw_dsp::SaturateToInt16(value * 32767.0f);
    engine_link::ApplySustain(GetCore(), p, p >= 0x4000);
}

void Quirvel::OnPresetLoading(bool loading)
{
    engine_link::SetPresetLoading(GetCore(), loading);
}

bool Quirvel::DoProcess(dsp::ProcessContext& context)
{
    const std::uint32_t frames = FramesToTouch(context);
    float* main[2] = {};
    MainOutputs(context, main);
    // Missing main channels are replaced by scratch channels, so the engine
    // always has its two main outputs and the host gets silence in what exists.
    engineOutputs[0] = main[0] != nullptr ? main[0] : SinkChannel(0);
    engineOutputs[1] = main[1] != nullptr ? main[1] : SinkChannel(1);
    float* aux[2] = {};
    if (context.auxOutputs != nullptr) {
        for (std::uint32_t c = 0; c < 2 && c < context.numAuxOutputs; ++c)
            aux[c] = context.auxOutputs[c];
    }
    // A display output the host does not take is still made but not
    // converted to the host's rate where that can be taken up again exactly.
    engineOutputs[2] = aux[0];
    engineOutputs[3] = aux[1];

    const bool sideChain = context.numAuxInputs >= 2 && context.auxInputs != nullptr &&
                           context.auxInputs[0] != nullptr && context.auxInputs[1] != nullptr;
    engineInputs[0] = sideChain ? context.auxInputs[0] : sideChainPointers[0];
    engineInputs[1] = sideChain ? context.auxInputs[1] : sideChainPointers[1];

    dsp::ProcessContext engineContext = context;
    engineContext.inputs = engineInputs;
    engineContext.numInputs = 2;
    engineContext.outputs = engineOutputs;
    engineContext.numOutputs = 4;
    engineContext.numFrames = frames;
    dsp::RunModule(GetResampler(), engineContext);

    engine_link::AfterEngineRun(*this, GetCore());

    ApplyMasterVolume(context, frames);
    RunMeters(context, frames);
    return true;
}

void Quirvel::ApplyMasterVolume(dsp::ProcessContext& context, std::uint32_t frames) noexcept
{
    const float g = DecibelsToGain(additionalParams[kMasterVolume - kNumChildParams].GetPlainValue());
    float* main[2] = {};
    MainOutputs(context, main);
    for (float* out : main) {
        if (out == nullptr)
            continue;
        for (std::uint32_t i = 0; i < frames; ++i)
            out[i] *= g;
    }
}

void Quirvel::RunMeters(dsp::ProcessContext& context, std::uint32_t frames) noexcept
{
    float* main[2] = {};
    MainOutputs(context, main);
    float* silent = const_cast<float*>(SilentChannel());
    meterInputs[0] = main[0] != nullptr ? main[0] : silent;
    meterInputs[1] = main[1] != nullptr ? main[1] : silent;

    dsp::ProcessContext meterContext = context;
    meterContext.numInputs = 1;
    meterContext.outputs = nullptr;
    meterContext.numOutputs = 0;
    meterContext.numFrames = frames;
    meterContext.inputs = &meterInputs[0];
    dsp::RunModule(GetMeterLeft(), meterContext);
    meterContext.inputs = &meterInputs[1];
    dsp::RunModule(GetMeterRight(), meterContext);
}

bool Quirvel::SetParameterData(std::uint32_t id, const void* data, std::uint32_t* size)
{
    if (id == kOscopeFreqOsc1 || id == kOscopeFreqOsc2) {
        // A float parameter: never read past a shorter buffer.
        if (data == nullptr || size == nullptr || *size < sizeof(float))
            return false;
        std::memcpy(id == kOscopeFreqOsc1 ? &oscopeFreq1 : &oscopeFreq2, data, sizeof(float));
        return true;
    }
    if (id == kOsc1WavetablePath || id == kOsc1SamplePath) {
        if (data != nullptr && size != nullptr && *size > 0 && *static_cast<const char*>(data) != 0) {
            if (id == kOsc1WavetablePath)
                engine_link::SetWavetablePath(GetCore(), data, *size);
            else
                engine_link::SetSamplePath(GetCore(), data, *size);
        }
        return true;
    }
    return id == kFeedbackDataId;
}

ParameterDataView Quirvel::GetParameterData(std::uint32_t id)
{
    if (id == kFeedbackDataId)
        return engine_link::FeedbackData(GetCore());
    if (id == kOscopeFreqOsc1)
        return {sizeof(float), &oscopeFreq1};
    if (id == kOscopeFreqOsc2)
        return {sizeof(float), &oscopeFreq2};
    return {};
}

}  // namespace Korvane::Processor
