// The engine library's processor: the IProcessor_V9 implementation over a
// root module (the product engine), owned by value. It translates processor
// indices to engine parameter ids, the host's process record to the engine's
// ProcessContext, MIDI packets to the engine's queue and back, and hands the
// engine's feedback and data packets to the host. It also carries the
// tool-tip exchange: two interface-level parameters after the engine's own.
//
// No exception leaves an interface call: each one is caught, logged and
// answered as a refusal (or, for Process, as a silent block).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "adapter/ProcessContext.h"
#include "basictools/Log.h"
#include "framework/Module.h"
#include "interface/IProcessor.h"

namespace Korvane::Processor {

// Called when an interface call caught an exception. The engine's log is
// silent unless configured, and costs nothing then.
inline void ReportCaughtException(const char* where, const std::exception* e) noexcept
{
    // The function is noexcept, so an exception thrown while the message is put together would end
    // the process. The inner catch drops it; losing a log line is the lesser harm. A null e stands
    // for something thrown that is not a std::exception.
    try {
        KLOG("audio_engine", kLogError, where, ": ", e != nullptr ? e->what() : "unknown exception");
    } catch (...) {
    }
}

// Aligned to 16 bytes at least, and to the engine's own alignment where that
// is stricter (an alignment below the members' own is ill-formed).
template <class Engine, int Variant>
class alignas(16) alignas(Engine) DsplibProcessor final : public IProcessor_V9 {
public:
    // Engine parameters are the processor indices 0 .. kEngineParams - 1;
    // the two tool-tip parameters follow.
    static constexpr std::uint32_t kEngineParams = Engine::kNumParams;
    // With an engine of 100 parameters the update index is 100, the text index 101 and the count
    // 102. The range checks below rely on these two lying directly behind the engine's own.
    static constexpr std::uint32_t kToolTipUpdate = kEngineParams;
    static constexpr std::uint32_t kToolTipText = kEngineParams + 1;
    static constexpr std::uint32_t kParameterCount = kEngineParams + 2;
    static constexpr std::uint32_t kToolTipSize = 256;
    static constexpr std::uint32_t kNameCapacity = 256;
    // MakeInfo copies both limits into the info object and ClampRate reads them back from there,
    // so the info object is what decides at run time.
    static constexpr float kMinSampleRate = 44100.0f;
    static constexpr float kMaxSampleRate = 384000.0f;

    DsplibProcessor() : IProcessor_V9(MakeInfo())
    {
        for (auto& p : midiOutputPackets)
            p = KorvaneMIDIPacket{0, 0, 0, 0, 0, 0};
        const auto* info = static_cast<Info_V6*>(mInfo);
        // Queues and packet storage are sized together and only here: bus j owns the 256 packets
        // from j * 256 on. WriteMidiOutput hands out pointers into this storage, so resizing it
        // later would leave the host with dangling ones.
        if (info->mMidiOutputBusNumber > 0) {
            const auto buses = static_cast<std::size_t>(info->mMidiOutputBusNumber);
            busMidiOutputs.resize(buses);
            busMidiOutputPackets.resize(buses * EngineMidiQueueSize());
        }
    }
    ~DsplibProcessor() override = default;

    // Allocates a processor with the class's alignment; null when that fails.
    static IProcessor* Create() noexcept
    {
        // The nothrow form covers only the allocation. The engine's constructor and the vector
        // allocations can still throw, which is what the handlers are for.
        try {
            return new (std::nothrow) DsplibProcessor();
        } catch (const std::exception& e) {
            ReportCaughtException("CreateProcessor", &e);
        } catch (...) {
            ReportCaughtException("CreateProcessor", nullptr);
        }
        return nullptr;
    }

    // The older entry points all refuse; audio runs through Process alone.
    bool ProcessLegacy(KorvaneProcessData*) override { return false; }
    bool ProcessV2(KorvaneProcessData*) override { return false; }
    bool ProcessV3(KorvaneProcessData*) override { return false; }
    bool ProcessV4(KorvaneProcessData*) override { return false; }
    bool ProcessV6(KorvaneProcessData*) override { return false; }

    bool SetupProcessing(const ProcessSetup* setup) override
    {
        if (setup == nullptr)
            return false;
        try {
            const float rate = ClampRate(setup->sampleRate);
            // The block follows from the clamped rate alone and not from anything else in the
            // setup record, so a host that asks GetPreferredBlockSize for the same rate gets the
            // same number.
            const std::uint32_t block = GetPreferredBlockSize(rate);
            // Initialises the children at their own rate and block, then the
            // root itself, with a hard reset everywhere.
            engine.Init(rate, block);
            // Raised after Init and lowered only once Process has run the engine, so the first
            // block that is really rendered sees the reset.
            engine.wasReset = true;
            engine.wasHardReset = true;
            engine.additionalChanged = true;
            preparedBlock = block;
            // Set last: if the first Init throws, this stays false and Process keeps answering
            // with silence instead of running a half-initialised engine.
            prepared = true;
            return true;
        } catch (const std::exception& e) {
            Fail("SetupProcessing", &e);
        } catch (...) {
            Fail("SetupProcessing", nullptr);
        }
        return false;
    }

    bool Terminate() override
    {
        try {
            engine.Shutdown();
        } catch (const std::exception& e) {
            Fail("Terminate", &e);
        } catch (...) {
            Fail("Terminate", nullptr);
        }
        return true;
    }

    bool GetParameter(std::uint32_t index, float* value) override
    {
        if (value == nullptr)
            return false;
        if (index == kToolTipUpdate)
            return true;
        if (index >= kEngineParams)
            return false;
        try {
            const float v = engine.GetParameterNormalized(index);
            *value = v;
            // -1 and NaN count as "no value" from the engine. The number has been stored by then,
            // so a caller must go by the return value and not by what it finds in *value.
            return !(v == -1.0f || std::isnan(v));
        } catch (const std::exception& e) {
            ReportCaughtException("GetParameter", &e);
        } catch (...) {
            ReportCaughtException("GetParameter", nullptr);
        }
        return false;
    }

    // Engine values are clamped to 0..1 and a NaN is dropped, so that no
    // selector inside the engine can be driven outside its table.
    bool SetParameter(std::uint32_t index, float value) override
    {
        try {
            if (index < kEngineParams) {
                // Tested before clamping because both comparisons below are false for a NaN, which
                // would pass through unchanged. Ordinary values are pulled in: 1.3 becomes 1 and
                // -0.2 becomes 0.
                if (std::isnan(value))
                    return false;
                const float v = value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
                return engine.SetParameterNormalized(index, v);
            }
            if (index == kToolTipUpdate) {
                // The value is the index of the parameter whose tool tip is asked for.
                if (std::isnan(value) || value < static_cast<float>(kParameterCount)) {
                    // Converting a negative or NaN float to an unsigned integer is undefined, so
                    // both turn into index 0. Fractions are cut: 7.9 asks for parameter 7. A value
                    // at or above kParameterCount never gets here; it is accepted and ignored.
                    const bool known = !std::isnan(value) && value >= 0.0f;
                    const std::uint32_t id = known ? static_cast<std::uint32_t>(value) : 0u;
                    engine.GetToolTipText(id, true, toolTipText);
                    // Raised only after the text call has returned, so a call that throws
                    // announces no packet. GetOutputDataPackets lowers it again.
                    toolTipPending = true;
                }
                return true;
            }
        } catch (const std::exception& e) {
            ReportCaughtException("SetParameter", &e);
        } catch (...) {
            ReportCaughtException("SetParameter", nullptr);
        }
        return false;
    }

    bool GetParameterData(std::uint32_t index, void* destination, std::uint32_t* size) override
    {
        if (index >= kEngineParams)
            return index == kToolTipText;
        if (size == nullptr)
            return false;
        try {
            const auto view = engine.GetParameterData(index);
            const auto n = static_cast<std::uint32_t>(view.size);
            // *size is the capacity on entry and the needed size on return. A host can therefore
            // ask first with a null destination and call again with enough room: 1024 offered for
            // 4096 bytes gives false and *size = 4096. Nothing is copied in part.
            if (n == 0 || *size < n || destination == nullptr || view.data == nullptr) {
                *size = n;
                return false;
            }
            *size = n;
            std::memcpy(destination, view.data, n);
            return true;
        } catch (const std::exception& e) {
            ReportCaughtException("GetParameterData", &e);
        } catch (...) {
            ReportCaughtException("GetParameterData", nullptr);
        }
        return false;
    }

    bool SetParameterData(std::uint32_t index, const void* data, std::uint32_t* size) override
    {
        if (index >= kEngineParams)
            return index == kToolTipText;
        if (data == nullptr || size == nullptr)
            return false;
        try {
            return engine.SetParameterData(index, data, size);
        } catch (const std::exception& e) {
            ReportCaughtException("SetParameterData", &e);
        } catch (...) {
            ReportCaughtException("SetParameterData", nullptr);
        }
        return false;
    }

    bool GetParameterDescription(std::uint32_t index, ParameterDescription* description) override
    {
        if (description == nullptr || index >= kParameterCount)
            return false;
        if (index == kToolTipUpdate) {
            std::memcpy(description->name, "ToolTipUpdate", 13);
            return true;
        }
        if (index == kToolTipText) {
            std::memcpy(description->name, "ToolTipText", 11);
            description->valueKind = ParameterDescription::kDataValue;
            description->dataSize = kToolTipSize;
            return true;
        }
        try {
            // Emptied first, so the caller finds an empty string and not an old name if the engine
            // writes none. The writer works directly in the caller's buffer, which must hold
            // kNameCapacity = 256 characters.
            description->name[0] = 0;
            dsp::ParamNameWriter writer;
            writer.capacity = kNameCapacity;
            writer.buffer = description->name;
            writer.length = 0;
            writer.required = 1;
            engine.GetParameterName(index, writer);
            // No characters written means the engine has no name for this index; that is refused
            // without a log entry.
            if (writer.length == 0)
                return false;
            if (writer.required <= kNameCapacity) {
                const auto view = engine.GetParameterData(index);
                if (view.size != 0) {
                    // Only parameters that hold data get a kind and a size here. For the others
                    // both fields stay as the caller passed them.
                    description->valueKind = ParameterDescription::kDataValue;
                    description->dataSize = view.size;
                }
                return true;
            }
            // Reached only when the name needs more than 256 characters. The parameter is refused,
            // and the host's log gets the needed length with at most the first 255 characters of
            // the name, enough to find the parameter.
            if (mHandler != nullptr) {
                std::string text = "Param name too long: (" + std::to_string(writer.required) + " chars instead of " +
                                   "256" + ") : ";
                text.append(description->name, writer.length < 255 ? writer.length : 255);
                mHandler->Log(text.c_str(), IProcessorHandler::kLogError);
            }
        } catch (const std::exception& e) {
            Fail("GetParameterDescription", &e);
        } catch (...) {
            Fail("GetParameterDescription", nullptr);
        }
        return false;
    }

    bool GetParameterInfo(std::uint32_t index, std::uint32_t* id, ParameterDescription* description) override
    {
        if (index >= kParameterCount)
            return false;
        // Index and id are the same number. The id is stored before the description is looked at,
        // so it is written even when the description is then refused.
        if (id != nullptr)
            *id = index;
        return GetParameterDescription(index, description);
    }

    std::uint32_t GetParameterCount() override { return kParameterCount; }

    // Each event keeps its frame within the block, so that the host-rate
    // resampler hands it to the internal block it falls in; events beyond
    // the queue's 256 are dropped without telling the host.
    bool PushMidiEvent(const KorvaneMIDIPacket* packet) override
    {
        // A negative offset is moved to frame 0, the start of the block. A null packet is ignored,
        // and the answer is true in either case.
        if (packet != nullptr)
            midiInput.PushShort(packet->status, packet->data1, packet->data2, std::max(packet->sampleOffset, 0));
        return true;
    }

    bool BeginBlock() override
    {
        // Has to run before the events of a block are pushed, since it discards what is queued.
        // Process does not empty the queues itself, so without this call the previous block's
        // events would be handed to the engine again. Resetting the count is enough because
        // entries beyond it are not read.
        midiInput.count = 0;
        midiOutput.count = 0;
        for (auto& q : busMidiOutputs)
            q.count = 0;
        return true;
    }

    bool GetOutputParameterPackets(ParameterPacket** packets, std::int32_t* count) override
    {
        if (packets == nullptr || count == nullptr)
            return false;
        return engine.TakeOutputParameterPackets(packets, count);
    }

    bool GetOutputDataPackets(DataPacket** packets, std::int32_t* count) override
    {
        if (packets == nullptr || count == nullptr)
            return false;
        // A waiting tool tip goes out alone and before the engine's packets, which are not fetched
        // in this call and need another one. Two requests made before the host collects give one
        // packet with the later text, as both use the same buffer.
        if (toolTipPending) {
            // The packet points at the member buffer and holds no copy, so its text is good only
            // until the next tool-tip request overwrites it.
            toolTipPacket = DataPacket{static_cast<std::int32_t>(kToolTipText), kToolTipSize, toolTipText};
            toolTipPending = false;
            *packets = &toolTipPacket;
            *count = 1;
            return true;
        }
        return engine.TakeOutputDataPackets(packets, count);
    }

    // MIDI output travels in the process record.
    bool GetMidiOutputPackets(KorvaneMIDIPacket**, std::int32_t*) override { return false; }

    // The engine's own delay. The interface's latency adds it to the block
    // the host re-buffers by, so that the host is told the whole delay.
    std::uint32_t GetExtraLatency() override
    {
        try {
            return engine.GetLatency();
        } catch (const std::exception& e) {
            ReportCaughtException("GetExtraLatency", &e);
        } catch (...) {
            ReportCaughtException("GetExtraLatency", nullptr);
        }
        return 0;
    }

    // About one millisecond, in a multiple of four frames.
    std::uint32_t GetPreferredBlockSize(float sampleRate) override
    {
        constexpr float k = 11.0f / 44100.0f;
        const float rate = ClampRate(sampleRate);
        const float product = rate * k;
        // At 48000 Hz the product is 11.97, rounded to 12, which gives 48 frames; at 44100 Hz it
        // is 11 and 44 frames. Rounding before multiplying is what keeps the result a multiple of
        // four.
        const auto n = static_cast<std::uint32_t>(std::roundf(product));
        const std::uint32_t block = n * 4u;
        // At the lowest rate of 44100 Hz the block is already 44, so this floor matters only if
        // the info object allows far lower rates.
        return block < 4u ? 4u : block;
    }

    bool Process(KorvaneProcessData* data) override
    {
        if (data == nullptr)
            return false;
        const std::uint32_t frames = data->audio.numFrames;
        // Cleared before anything can leave early, so an unprepared processor, a refused block and
        // frames the engine does not reach all come out as silence.
        ZeroOutputs(*data, frames);
        if (!prepared)
            return true;
        try {
            dsp::ProcessContext context = MakeContext(*data);
            // ProcessParams stands first, so parameter changes are taken in even when the channel
            // counts then rule out rendering. More channels than the engine was built for would
            // take it past its own limits; such a block stays silent.
            if (engine.ProcessParams(context) && context.numInputs <= engine.maxInputs &&
                context.numOutputs <= engine.maxOutputs) {
                engine.Process(context);
                // Lowered only after the engine has rendered. If the block was skipped or Process
                // threw, the flags stay up and the next block still sees the reset and the changed
                // parameters.
                engine.wasReset = false;
                engine.wasHardReset = false;
                engine.SetParametersChanged(false);
            }
            WriteMidiOutput(*data);
        } catch (const std::exception& e) {
            ReportCaughtException("Process", &e);
            // The engine may have written part of the block before it threw, so the outputs are
            // cleared a second time. The call still answers true: to the host this is a silent
            // block.
            ZeroOutputs(*data, frames);
        } catch (...) {
            ReportCaughtException("Process", nullptr);
            ZeroOutputs(*data, frames);
        }
        return true;
    }

    Info_V6* GetInfoObjectV6() override { return static_cast<Info_V6*>(mInfo); }

    // --- fields, in this order ---
    Engine engine;
    dsp::EngineMidiQueue midiInput;
    dsp::EngineMidiQueue midiOutput;
    std::vector<dsp::EngineMidiQueue> busMidiOutputs;
    KorvaneMIDIPacket midiOutputPackets[dsp::EngineMidiQueue::kCapacity];
    // One flat array for all buses, 256 packets each; entry j * 256 belongs to queue j of
    // busMidiOutputs.
    std::vector<KorvaneMIDIPacket> busMidiOutputPackets;
    DataPacket toolTipPacket{-1, 0, nullptr};
    char toolTipText[kToolTipSize] = {};
    bool toolTipPending = false;
    bool prepared = false;
    // The longest run of frames the engine is given at once. It is 0 until SetupProcessing
    // succeeds.
    std::uint32_t preparedBlock = 0;

private:
    static constexpr std::size_t EngineMidiQueueSize() noexcept { return dsp::EngineMidiQueue::kCapacity; }

    // Static because it runs as the argument of the base constructor, before any member of this
    // class exists.
    static Info_V6* MakeInfo()
    {
        auto* info = new Info_V6();
        info->mParameterNumber = 0;
        info->mVersion = 9;
        info->mMinSampleRate = kMinSampleRate;
        info->mMaxSampleRate = kMaxSampleRate;
        return info;
    }

    float ClampRate(float rate) const noexcept
    {
        const auto* info = static_cast<const Info_V6*>(mInfo);
        const float lo = info->mMinSampleRate;
        const float hi = info->mMaxSampleRate;
        // Without this test a NaN would pass both comparisons and reach the engine as its rate.
        // Everything else is limited: 22050 becomes 44100, and infinity becomes 384000.
        if (std::isnan(rate))
            return hi;
        return rate < lo ? lo : (rate > hi ? hi : rate);
    }

    void Fail(const char* where, const std::exception* e) noexcept
    {
        ReportCaughtException(where, e);
        if (mHandler == nullptr)
            return;
        // Building the text allocates memory and may throw, which must not escape a noexcept
        // function. The engine's log has been written by then, so only the host's message is lost.
        try {
            std::string text = std::string(where) + ": " + (e != nullptr ? e->what() : "unknown exception");
            mHandler->Log(text.c_str(), IProcessorHandler::kLogError);
        } catch (...) {
        }
    }

    static void ZeroChannels(float** channels, std::uint32_t count, std::uint32_t frames) noexcept
    {
        if (channels == nullptr)
            return;
        for (std::uint32_t c = 0; c < count; ++c) {
            // A host may leave single channels null inside a valid array; these are skipped.
            if (channels[c] != nullptr)
                std::memset(channels[c], 0, sizeof(float) * frames);
        }
    }

    static void ZeroOutputs(KorvaneProcessData& data, std::uint32_t frames) noexcept
    {
        ZeroChannels(data.audio.outputs, data.audio.numOutputs, frames);
        ZeroChannels(data.auxOutput.channels, data.auxOutput.count, frames);
    }

    // A channel array the host leaves null counts as no channels.
    dsp::ProcessContext MakeContext(const KorvaneProcessData& data) noexcept
    {
        dsp::ProcessContext c;
        // The channel arrays are passed on by pointer, so the engine writes straight into the
        // host's buffers and nothing is copied back afterwards.
        c.inputs = data.audio.inputs;
        c.auxInputs = data.auxInput.channels;
        c.outputs = data.audio.outputs;
        c.auxOutputs = data.auxOutput.channels;
        c.midiIn = &midiInput;
        c.midiOut = &midiOutput;
        c.numInputs = data.audio.inputs != nullptr ? data.audio.numInputs : 0;
        c.numAuxInputs = data.auxInput.channels != nullptr ? data.auxInput.count : 0;
        c.numOutputs = data.audio.outputs != nullptr ? data.audio.numOutputs : 0;
        c.numAuxOutputs = data.auxOutput.channels != nullptr ? data.auxOutput.count : 0;
        // The engine's buffers hold one prepared block; frames beyond it stay silent.
        c.numFrames = data.audio.numFrames < preparedBlock ? data.audio.numFrames : preparedBlock;
        c.tempo = data.transportV3.transport.tempo;
        c.songPosition = data.transportV3.songPosition;
        c.playing = data.transportV3.transport.playing;
        // Only the exact value 1 counts as offline; any other value the host gives becomes 0.
        c.offline = data.transportV3.transport.offline == 1 ? 1u : 0u;
        c.syncOffset = data.sync.offset;
        c.syncPosition = data.sync.position;
        return c;
    }

    static std::uint32_t ConvertQueue(const dsp::EngineMidiQueue& queue, KorvaneMIDIPacket* out) noexcept
    {
        std::uint32_t written = 0;
        // The count is a public field, so it is limited here before it is used as an index; a
        // larger one would read past the queue's 256 entries.
        const std::uint32_t n = queue.count < dsp::EngineMidiQueue::kCapacity ? queue.count
                                                                               : dsp::EngineMidiQueue::kCapacity;
        for (std::uint32_t i = 0; i < n && written < dsp::EngineMidiQueue::kCapacity; ++i) {
            const dsp::EngineMidiEvent& e = queue.events[i];
            if (e.kind != dsp::EngineMidiEvent::kShortMessage)
                continue;
            // Packets are packed without gaps: when the second of three events is of another kind,
            // the first and third land in slots 0 and 1. The engine's frame offset is not carried
            // over; the fourth field is 0 for each packet.
            out[written++] = KorvaneMIDIPacket{e.message[0], e.message[1], e.message[2], 0, 3, 0};
        }
        return written;
    }

    void WriteMidiOutput(KorvaneProcessData& data) noexcept
    {
        // The host receives pointers into this object's storage, which the next call overwrites,
        // so it has to read the packets before then.
        data.midiOutput.count = ConvertQueue(midiOutput, midiOutputPackets);
        data.midiOutput.events = midiOutputPackets;
        // Never past the buses this processor owns, whatever count the host gives.
        if (data.midiOutputBuses.buses == nullptr)
            return;
        // The smaller count wins: a host offering 4 groups to a processor with 2 buses gets the
        // first 2 filled and the other 2 left as they were. With no buses the loop does not run.
        const std::size_t buses = data.midiOutputBuses.count < busMidiOutputs.size() ? data.midiOutputBuses.count
                                                                                      : busMidiOutputs.size();
        for (std::size_t j = 0; j < buses; ++j) {
            ProcessMidiOutput* group = data.midiOutputBuses.buses[j];
            if (group == nullptr)
                continue;
            // Bus 2, for example, starts at packet 512. Conversion writes at most 256 packets, so
            // one bus cannot run into the next one's range.
            KorvaneMIDIPacket* packets = busMidiOutputPackets.data() + j * EngineMidiQueueSize();
            group->count = ConvertQueue(busMidiOutputs[j], packets);
            group->events = packets;
        }
    }
};

}  // namespace Korvane::Processor
