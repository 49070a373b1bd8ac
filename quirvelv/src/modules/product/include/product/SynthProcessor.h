// The synth processor frame: the root container of a product engine (its
// children are the host-rate resampler that carries the whole engine and two
// one-channel output meters; its additional parameters are the host-facing
// controls), plus what every product engine of this kind shares: output gain
// with its glide, a two-channel output meter, the packets that go back to the
// host, the preset-loading state and the hooks a product implements.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "adapter/ProcessContext.h"
#include "framework/DigitalPPM.h"
#include "framework/Module.h"
#include "framework/ModuleContainer.h"
#include "framework/ModuleParam.h"
#include "framework/Smoothers.h"
#include "tools/OutputPacketManager.h"

namespace Korvane::Processor {

// Constructor arguments of the root's resampler child; a resampler type
// specialises this to pass its internal rate and block.
template <class Resampler>
struct RootResamplerArgs {
    // An empty tuple hands the resampler child no constructor arguments, which is what a type
    // without a specialisation gets.
    static auto Make() { return std::tuple<>(); }
};

// Size and address of a data parameter's block.
struct ParameterDataView {
    // The size counts bytes, as in the sizeof(float) views the product returns. The default pair
    // of 0 and null stands for an id without data, and the view only borrows the address.
    std::uint64_t size = 0;
    const void* data = nullptr;
};

namespace details {

// Positions of the root's additional parameters, relative to the first one.
struct HostParam {
    static constexpr std::uint32_t kPitchBend = 0;
    static constexpr std::uint32_t kModWheel = 1;
    static constexpr std::uint32_t kSustain = 2;
    static constexpr std::uint32_t kAllNotesOff = 3;
    static constexpr std::uint32_t kAfterTouch = 4;
    static constexpr std::uint32_t kPanic = 5;
    static constexpr std::uint32_t kPresetLoading = 6;
    static constexpr std::uint32_t kGuiVisible = 7;
    static constexpr std::uint32_t kMasterVolume = 8;
    static constexpr std::uint32_t kMpeEnabled = 9;
    static constexpr std::uint32_t kMpePitchRange = 10;
    static constexpr std::uint32_t kMpeSlideMode = 11;
    static constexpr std::uint32_t kMpeGlobalBrightness = 12;
    static constexpr std::uint32_t kMtsHasMaster = 13;
    static constexpr std::uint32_t kMtsRetuningMode = 14;
    static constexpr std::uint32_t kVuLevelLeft = 15;
    static constexpr std::uint32_t kVuLevelRight = 16;
    // The three per-channel groups follow the fixed parameters without a gap: 17 + 16 = 33, 33 +
    // 16 = 49 and 49 + 16 = 65. Adding a fixed parameter therefore moves each of the first
    // positions below and the total.
    static constexpr std::uint32_t kFixedCount = 17;
    static constexpr std::uint32_t kMpeChannels = 16;
    static constexpr std::uint32_t kMpePitchBendFirst = 17;
    static constexpr std::uint32_t kMpeAftertouchFirst = 33;
    static constexpr std::uint32_t kMpeBrightnessFirst = 49;
    static constexpr std::uint32_t kCount = 65;
};

// The root container: resampler, left meter, right meter, then the host
// parameters. 0 inputs, 2 outputs; the root's own name is empty.
template <std::uint32_t FeedbackPackets, std::uint32_t DataPackets, std::uint32_t Reserved, class Resampler,
          class MeterL, class MeterR>
class ConstructionHelper : public dsp::ModuleContainer<Resampler, MeterL, MeterR> {
public:
    using Container = dsp::ModuleContainer<Resampler, MeterL, MeterR>;
    // Child parameters take the lowest ids, so every host parameter id shifts when a child gains
    // or loses a parameter.
    static constexpr std::uint32_t kFirstHostId = Container::kNumChildParams;
    static constexpr std::uint32_t kNumParams = Container::kNumChildParams + HostParam::kCount;

    // Parameters are addressed by position, so the order of appending has to match HostParam: the
    // fixed ones, then all pitch bends, all aftertouches and all brightnesses. Pitch bend of
    // channel 3, for example, must land at position 17 + 3 = 20. One loop over the channels adding
    // all three kinds would interleave them and break this.
    ConstructionHelper()
        : Container(dsp::kChildArgs, std::string_view{}, 0u, 2u, FixedParameters(),
                    RootResamplerArgs<Resampler>::Make(), std::make_tuple(std::string_view{"MasterVuL"}),
                    std::make_tuple(std::string_view{"MasterVuR"}))
    {
        using dsp::ModuleParam;
        for (std::uint32_t n = 0; n < HostParam::kMpeChannels; ++n) {
            this->AddParameter(ModuleParam("MPE_PitchBend_" + std::to_string(n), 1u, -1.0f, 1.0f, 1.0f));
            // The id exists only once the parameter has been appended, so the value is set after
            // AddParameter.
            this->SetParameterValue(HostId(HostParam::kMpePitchBendFirst + n), 0.0f);
        }
        for (std::uint32_t n = 0; n < HostParam::kMpeChannels; ++n)
            this->AddParameter(ModuleParam("MPE_Aftertouch_" + std::to_string(n)));
        for (std::uint32_t n = 0; n < HostParam::kMpeChannels; ++n)
            this->AddParameter(ModuleParam("MPE_Brightness_" + std::to_string(n)));
        this->SetParameterValue(HostId(HostParam::kMasterVolume), 0.0f);
    }

    // Turns a position k into a full parameter id. HostParamAt and IsHostParamChanged take the
    // bare position instead, so passing them an id would address the wrong entry.
    static constexpr std::uint32_t HostId(std::uint32_t k) noexcept { return kFirstHostId + k; }

    Resampler& GetResampler() noexcept { return this->template GetChild<0>(); }
    MeterL& GetMeterLeft() noexcept { return this->template GetChild<1>(); }
    MeterR& GetMeterRight() noexcept { return this->template GetChild<2>(); }

    // Additional parameter k (0 = the first host parameter).
    dsp::ModuleParam& HostParamAt(std::uint32_t k) noexcept { return this->additionalParams[k]; }
    bool IsHostParamChanged(std::uint32_t k) const noexcept { return this->IsAdditionalChanged(k); }

private:
    // Static because it runs while the base container's arguments are still being built, before
    // any member exists. The sequence must equal the HostParam positions; kFixedCount only
    // reserves space here and does not check the number of entries.
    static std::vector<dsp::ModuleParam> FixedParameters()
    {
        using dsp::ModuleParam;
        std::vector<ModuleParam> p;
        p.reserve(HostParam::kFixedCount);
        p.emplace_back("VST3_PitchBend", 1u, -1.0f, 1.0f, 1.0f);
        p.emplace_back("VST3_CtrlModWheel");
        p.emplace_back("VST3_CtrlSustainOnOff");
        p.emplace_back("VST3_CtrlAllNotesOff");
        p.emplace_back("VST3_AfterTouch");
        p.emplace_back("Panic", 2u, 0.0f, 1.0f);
        p.emplace_back("PresetLoading", 2u, 0.0f, 1.0f);
        p.emplace_back("GUI Visible");
        p.emplace_back("Synth_Master_Volume", 4u, -60.0f, 0.0f, -3.0f);
        p.emplace_back("MPE_Enabled", 2u, 0.0f, 1.0f);
        p.emplace_back("MPE_PitchRange", 1u, 2.0f, 96.0f, 1.0f);
        p.emplace_back("MPE_SlideMode", 3u, 0.0f, 1.0f);
        p.emplace_back("MPE_GlobalBrightness");
        p.emplace_back("MTS_HasMaster", 2u, 0.0f, 1.0f);
        p.emplace_back("MTS_Retuning_Mode", 2u, 0.0f, 1.0f);
        p.emplace_back("VU_LevelLeft");
        p.emplace_back("VU_LevelRight");
        return p;
    }
};

}  // namespace details

// Linear gain from decibels, in single precision.
inline float DecibelsToGain(float dB) noexcept
{
    // dB * 0.05 is dB / 20: 0 dB gives 1, -20 dB gives 0.1 and -60 dB gives 0.001, so the bottom
    // of the master volume range is very quiet but not zero.
    return std::pow(10.0f, dB * 0.05f);
}

// Wraps a product's rendering. The public overrides do the shared work and call the pure virtual
// hooks at fixed points. Prepare has to come before Process, since it sizes the gain buffer and
// the spare channels that the audio path uses.
template <std::uint32_t FeedbackPackets, std::uint32_t DataPackets, std::uint32_t Reserved, class Resampler,
          class MeterL, class MeterR>
class SynthProcessor
    : public details::ConstructionHelper<FeedbackPackets, DataPackets, Reserved, Resampler, MeterL, MeterR> {
public:
    using Helper = details::ConstructionHelper<FeedbackPackets, DataPackets, Reserved, Resampler, MeterL, MeterR>;
    using HostParam = details::HostParam;

    // Channels kept for blocks whose host gives fewer channels than the
    // engine works on: channel 0 stays silent and is read in place of a
    // missing input; channels 1 to 4 take the output of missing channels.
    static constexpr std::uint32_t kSilentChannel = 0;
    static constexpr std::uint32_t kSinkChannels = 4;

    SynthProcessor() : outputGain(0.005), outputMeter("DigitalPPM")
    {
        outputGain.snapThreshold = 1e-12;
        // Starts from zero gain; DoReset later jumps to the gain of the master volume parameter.
        outputGain.ResetTo(0.0f);
    }
    ~SynthProcessor() override = default;

    // Panic and preset loading act at once, inside this call, and not with the next block. Every
    // id reports true, whatever the base class returned.
    bool SetParameterNormalized(std::uint32_t id, float value) override
    {
        // The base stores the value first, because the preset branch reads it back from the
        // parameter.
        Helper::SetParameterNormalized(id, value);
        if (id == Helper::HostId(HostParam::kPanic)) {
            // Only the upper half triggers, so setting the parameter back to 0 afterwards has no
            // further effect.
            if (value >= 0.5f) {
                this->Reset(true);
                OnPanic();
            }
        } else if (id == Helper::HostId(HostParam::kPresetLoading)) {
            presetLoading = this->HostParamAt(HostParam::kPresetLoading).GetNormalizedValue() >= 0.5f;
            // Ending a load makes a soft reset and marks a preset as present. The previous state
            // is not compared, so writing 0 when no load was running does the same.
            if (!presetLoading) {
                this->Reset(false);
                presetLoaded = true;
            }
            // The hook runs for both directions, after the flag is updated and, at the end of a
            // load, after the reset.
            OnPresetLoading(presetLoading);
        }
        return true;
    }

    std::uint32_t GetLatency() override { return 0; }

    // Sizes everything that depends on rate or block length, then hands over to the product, whose
    // DoPrepare can rely on the shared buffers being in place.
    void Prepare(float sampleRate, std::uint32_t blockSize) override
    {
        outputGain.ticksPerUpdate = 1;
        outputGain.sampleRate = sampleRate;
        // The coefficients depend on the sample rate and the tick length, so both are assigned
        // before this call.
        outputGain.UpdateCoefficients();
        const std::uint32_t rounded = dsp::RoundUpToMultipleOf4(blockSize);
        gainBuffer.assign(rounded, 0.0f);
        // The rounded length is the limit used later: a block size of 30 gives 32 frames here,
        // while DoPrepare still receives 30.
        preparedFrames = rounded;
        float* pointers[1 + kSinkChannels] = {};
        dsp::AllocateChannelBuffers(blockSize, missingChannels, pointers);
        for (std::uint32_t c = 0; c <= kSinkChannels; ++c)
            missingChannelPointers[c] = pointers[c];
        outputMeter.Prepare(sampleRate, blockSize);
        // The meter is a plain member and not one of the container's three children, so its
        // preparation, reset and state flags are handled by hand here and in DoReset.
        outputMeter.DoReset(true);
        outputMeter.wasReset = true;
        outputMeter.wasHardReset = true;
        outputMeter.anyParamChanged = true;
        DoPrepare(sampleRate, blockSize);
    }

    void DoReset(bool hard) override
    {
        // Jumps straight to the parameter's gain, so no glide is heard after a reset.
        // ProcessParams sets only a target and lets the gain travel there.
        outputGain.ResetTo(DecibelsToGain(this->HostParamAt(HostParam::kMasterVolume).GetPlainValue()));
        outputMeter.DoReset(hard);
        outputMeter.wasReset = true;
        if (hard) {
            outputMeter.wasHardReset = true;
            outputMeter.anyParamChanged = true;
        }
        OnReset(hard);
    }

    bool ProcessParams(dsp::ProcessContext& context) override
    {
        if (this->IsHostParamChanged(HostParam::kGuiVisible))
            guiVisible = this->HostParamAt(HostParam::kGuiVisible).GetNormalizedValue() >= 0.5f;
        // Just the target moves here; ApplyOutputGain advances the current gain frame by frame.
        if (this->IsHostParamChanged(HostParam::kMasterVolume))
            outputGain.SetTarget(DecibelsToGain(this->HostParamAt(HostParam::kMasterVolume).GetPlainValue()));
        return DoProcessParamsImpl(context);
    }

    // The order matters: the product renders, the gain is applied in place, and the meter then
    // reads the same buffers, so it shows the level after the gain.
    bool Process(dsp::ProcessContext& context) override
    {
        const bool result = DoProcess(context);
        float* main[2] = {};
        const std::uint32_t channels = MainOutputs(context, main);
        const std::uint32_t frames = FramesToTouch(context);
        ApplyOutputGain(main, channels, frames);

        // Metering is skipped offline, during a load, before the first completed load and while
        // the editor is hidden. The two level parameters then keep their last values.
        if (context.offline == 0 && !presetLoading && presetLoaded && guiVisible) {
            // A channel the host does not give is metered as silence, so the two-channel meter has
            // both inputs even for a mono block.
            const float* meterIn[2] = {main[0] != nullptr ? main[0] : SilentChannel(),
                                       main[1] != nullptr ? main[1] : SilentChannel()};
            // Works on a copy, so removing the outputs and replacing the inputs does not alter the
            // caller's context.
            dsp::ProcessContext meterContext = context;
            meterContext.inputs = const_cast<float**>(meterIn);
            meterContext.numInputs = 2;
            meterContext.numFrames = frames;
            meterContext.outputs = nullptr;
            meterContext.numOutputs = 0;
            dsp::RunModule(outputMeter, meterContext);
            this->HostParamAt(HostParam::kVuLevelLeft).SetNormalizedValue(outputMeter.GetParameterNormalized(0));
            this->HostParamAt(HostParam::kVuLevelRight).SetNormalizedValue(outputMeter.GetParameterNormalized(1));
        }
        return result;
    }

    // --- hooks ---
    virtual void DoPrepare(float sampleRate, std::uint32_t blockSize) = 0;
    virtual void OnReset(bool hard) = 0;
    // Runs before the output gain and the meter; its result becomes the result of Process.
    virtual bool DoProcess(dsp::ProcessContext& context) = 0;
    virtual bool DoProcessParamsImpl(dsp::ProcessContext& context) = 0;
    virtual void OnPanic() {}
    virtual void OnPresetLoading(bool loading) {}
    virtual bool SetParameterData(std::uint32_t id, const void* data, std::uint32_t* size) { return false; }
    // The default writes an empty string, so with valid set the text buffer needs room for at
    // least one character.
    virtual void GetToolTipText(std::uint32_t id, bool valid, char* text)
    {
        if (valid)
            text[0] = 0;
    }
    virtual std::uint32_t ReservedHook() { return 0; }
    virtual ParameterDataView GetParameterData(std::uint32_t id) { return {}; }

    // Reports a parameter value to the host; refused while a preset loads.
    bool PushParameterPacket(std::uint32_t id, float value) noexcept
    {
        // Callers can treat false as "try again": the engine link clears a parameter's changed bit
        // only after a true result, so changes made during a load are reported later.
        if (presetLoading)
            return false;
        return packets.PushParameterPacket(id, value);
    }

    bool TakeOutputParameterPackets(ParameterPacket** list, std::int32_t* count) noexcept
    {
        return packets.TakeParameterPackets(list, count);
    }
    bool TakeOutputDataPackets(DataPacket** list, std::int32_t* count) noexcept
    {
        return packets.TakeDataPackets(list, count);
    }

    // Frames of this block that the frame's own buffers can hold.
    std::uint32_t FramesToTouch(const dsp::ProcessContext& context) const noexcept
    {
        // Prepared for 32 frames, a block of 40 yields 32 and a block of 16 yields 16. Before
        // Prepare the result is 0, which makes ApplyOutputGain return at once.
        return context.numFrames < preparedFrames ? context.numFrames : preparedFrames;
    }
    // The first two main outputs, null where the host gives none; returns
    // how many exist.
    static std::uint32_t MainOutputs(const dsp::ProcessContext& context, float* (&main)[2]) noexcept
    {
        // Both entries are cleared first so that callers can test the pointers. That test is
        // needed even for counted channels, because the host's own array may hold a null entry.
        main[0] = main[1] = nullptr;
        if (context.outputs == nullptr)
            return 0;
        const std::uint32_t n = context.numOutputs < 2 ? context.numOutputs : 2;
        for (std::uint32_t c = 0; c < n; ++c)
            main[c] = context.outputs[c];
        return n;
    }
    const float* SilentChannel() const noexcept { return missingChannelPointers[kSilentChannel]; }
    // i runs from 0 to kSinkChannels - 1 and is not checked. The pointer is null until Prepare has
    // run.
    float* SinkChannel(std::uint32_t i) noexcept { return missingChannelPointers[1 + i]; }

    // --- fields, in this order ---
    bool presetLoaded = false;
    // While set, parameter packets are refused and the output meter stands still.
    bool presetLoading = false;
    bool guiVisible = false;
    OutputPacketManager packets;
    // Holds linear gain, not decibels; conversion happens before a value is handed over.
    dsp::SmootherLPF outputGain;
    // One gain value per frame, as long as preparedFrames, filled only while the gain glides.
    dsp::AlignedFloatBuffer gainBuffer;
    dsp::DigitalPPMN<2> outputMeter;

private:
    void ApplyOutputGain(float* (&main)[2], std::uint32_t channels, std::uint32_t frames) noexcept
    {
        if (frames == 0)
            return;
        // Current equals target (an unordered comparison counts as equal).
        const bool atRest = !(outputGain.current < outputGain.target || outputGain.current > outputGain.target);
        if (atRest) {
            const float g = static_cast<float>(outputGain.current);
            // Unity needs no work, and a NaN gain leaves the audio as it is instead of spreading
            // into every sample.
            if (g == 1.0f || std::isnan(g))
                return;
            for (std::uint32_t c = 0; c < 2; ++c) {
                float* out = main[c];
                if (out == nullptr)
                    continue;
                // Zero is assigned and not multiplied, because 0 times an infinite or NaN sample
                // would be NaN.
                if (g == 0.0f) {
                    for (std::uint32_t i = 0; i < frames; ++i)
                        out[i] = 0.0f;
                } else {
                    for (std::uint32_t i = 0; i < frames; ++i)
                        out[i] *= g;
                }
            }
            return;
        }
        // Gliding: one gain value per frame. Whole groups of four through
        // the block routine, the rest one tick at a time (same sequence).
        const std::uint32_t whole = frames & ~3u;
        if (whole > 0)
            outputGain.ProcessBlock(gainBuffer.data(), whole);
        for (std::uint32_t i = whole; i < frames; ++i)
            gainBuffer[i] = outputGain.Next();
        // The curve is computed once, before the channels, so left and right get identical gains
        // and the smoother advances once per frame.
        for (std::uint32_t c = 0; c < 2; ++c) {
            float* out = main[c];
            if (out == nullptr)
                continue;
            for (std::uint32_t i = 0; i < frames; ++i)
                out[i] *= gainBuffer[i];
        }
    }

    std::uint32_t preparedFrames = 0;
    dsp::AlignedFloatBuffer missingChannels;
    // Points into missingChannels, which owns the memory: entry 0 is the silent channel, entries 1
    // to 4 are the sinks. Prepare sets the pointers anew, so do not keep copies across it.
    float* missingChannelPointers[1 + kSinkChannels] = {};
};

}  // namespace Korvane::Processor
