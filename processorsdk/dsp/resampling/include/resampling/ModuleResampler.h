#pragma once
// Runs a single child at a fixed internal sample rate and block size while
// the parent runs at the host's rate and block size. The child's audio
// inputs are converted to the internal rate (libresample), cut into internal
// blocks, the child runs once per internal block, and its audio outputs are
// converted back and delivered one host block per call; whatever does not
// fit waits for the next call. MIDI events and transport data are carried
// into the internal blocks.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "adapter/ProcessContext.h"
#include "framework/ModuleContainer.h"
#include "resampling/HostRateConverter.h"

namespace Korvane::dsp {

template <class T>
class ModuleResampler : public ModuleContainer<T>
{
    using Base = ModuleContainer<T>;

public:
    static constexpr uint32_t kMaxInputs = HostRateConverter::kMaxInputs;
    static constexpr uint32_t kMaxOutputs = HostRateConverter::kMaxOutputs;

    // Defaults: 48 kHz in 16-sample blocks, two audio inputs without marker,
    // four audio outputs.
    explicit ModuleResampler(std::string_view moduleName = {}, float internalRate = 48000.0f,
                             uint32_t internalBlock = 16,
                             const std::array<uint32_t, kMaxInputs>& inputKinds = {2, 2},
                             const std::array<uint32_t, kMaxInputs>& inputMarkers = {0, 0},
                             const std::array<uint32_t, kMaxOutputs>& outputKinds = {2, 2, 2, 2})
        : Base(moduleName, kMaxInputs, kMaxOutputs)
        , converter(internalRate, internalBlock, inputKinds, inputMarkers, outputKinds)
    {
    }

    T& GetChildModule() noexcept { return this->template GetChild<0>(); }

    ProcessingSetup GetProcessingSetup(float, uint32_t) override
    {
        return ProcessingSetup{converter.internalBlock, converter.internalRate};
    }

    void Prepare(float sampleRate, uint32_t blockSize) override { converter.Prepare(sampleRate, blockSize); }

    void DoReset(bool) override
    {
        converter.Reset();
        carry = false;
        carried.count = 0;
    }

    bool ProcessParams(ProcessContext&) override { return true; }

    uint32_t GetLatency() override { return converter.GetLatency(); }
    // How late the host hears what the child writes at the start of an
    // internal block, in host samples.
    uint32_t GetOutputLatency() const noexcept { return converter.GetOutputLatency(); }

    // Handles numFrames host frames: a shorter block than the prepared one
    // reads and writes only numFrames frames of the host's channels, and a
    // longer one is worked through in prepared-size pieces.
    bool Process(ProcessContext& context) override
    {
        const uint32_t block = converter.hostBlock;
        if (block == 0)
            return true;
        const uint32_t total = context.numFrames;
        uint32_t offset = 0;
        while (offset < total) {
            const uint32_t n = std::min(total - offset, block);
            ProcessPiece(context, offset, n);
            offset += n;
            // Events went into this piece (or the carried queue); never twice.
            if (offset < total && context.midiIn != nullptr)
                context.midiIn->count = 0;
        }
        return true;
    }

    HostRateConverter converter;

private:
    void ProcessPiece(ProcessContext& host, uint32_t offset, uint32_t n)
    {
        HostRateConverter& c = converter;
        const uint32_t ib = c.internalBlock;
        const bool audioIn = c.audioInputCount > 0;

        // 1. Internal samples wanted when no audio input drives the loop.
        uint32_t need = 0;
        if (c.queueFill < n)
            need = c.SamplesNeeded(n - c.queueFill);

        // Host channels of this piece; missing ones are null.
        std::array<float*, kMaxInputs> hostIn{};
        std::array<float*, kMaxOutputs> hostOut{};
        for (uint32_t j = 0; j < kMaxInputs; ++j)
            if (host.inputs != nullptr && j < host.numInputs && host.inputs[j] != nullptr)
                hostIn[j] = host.inputs[j] + offset;
        for (uint32_t k = 0; k < kMaxOutputs; ++k)
            if (host.outputs != nullptr && k < host.numOutputs && host.outputs[k] != nullptr)
                hostOut[k] = host.outputs[k] + offset;
        // An audio output the host does not take is still written by the
        // child; the converter leaves it unconverted where it can take it up
        // again as if it had converted it all along.
        for (uint32_t k = 0; k < kMaxOutputs; ++k)
            c.SetOutputRead(k, hostOut[k] != nullptr);

        // 2. The internal context.
        ProcessContext inner = host;
        inner.inputs = innerIn.data();
        inner.outputs = innerOut.data();
        inner.numInputs = kMaxInputs;
        inner.numOutputs = kMaxOutputs;
        inner.numFrames = ib;
        int64_t syncBlock = -1;
        uint32_t syncInternal = 0;
        if (host.syncOffset != 0 && host.syncOffset >= offset && host.syncOffset < offset + n) {
            const float f = static_cast<float>(host.syncOffset - offset);
            syncInternal = static_cast<uint32_t>(std::roundf(f * c.inputRatio));
            syncBlock = syncInternal / ib;
        }

        // 3. MIDI carried from calls that ran no internal block goes first.
        bool usingCarried = false;
        uint32_t earlier = 0;  // carried events that came with an earlier call
        if (carry && host.midiIn != nullptr) {
            earlier = carried.count;
            const EngineMidiQueue& q = *host.midiIn;
            for (uint32_t i = 0; i < q.count && i < EngineMidiQueue::kCapacity; ++i) {
                if (carried.count >= EngineMidiQueue::kCapacity)
                    break;
                EngineMidiEvent& e = carried.events[carried.count++];
                e = EngineMidiEvent{};
                e.kind = EngineMidiEvent::kShortMessage;
                e.sampleOffset = q.events[i].sampleOffset;
                std::memcpy(e.message, q.events[i].message, 4);
            }
            inner.midiIn = &carried;
            usingCarried = true;
        }

        // 4. Inputs to the internal rate.
        c.ConvertInputs(hostIn.data(), n);
        // 5.
        carry = true;

        // 6. One child run per whole internal block.
        uint32_t u = 0;
        int64_t blockIndex = 0;
        const float qps = host.tempo * 0.016666668f;
        auto more = [&](uint32_t used) {
            if (used + ib > c.outputBufferCapacity)
                return false;
            return audioIn ? c.inputFill >= used + ib : used < need;
        };
        uint32_t blocks = 0;
        while (more(blocks * ib))
            ++blocks;
        // Each event goes to the internal block its host frame falls in (the
        // last one for frames past it), so that a note starts where it was
        // played and not at the start of the call; events carried from an
        // earlier call go to the first block.
        const EngineMidiQueue* events = usingCarried ? &carried : host.midiIn;
        const uint32_t eventCount = events != nullptr ? std::min(events->count, EngineMidiQueue::kCapacity) : 0;
        auto blockOf = [&](uint32_t i) -> uint32_t {
            if (i < earlier || blocks == 0)
                return 0;
            const int32_t frame = events->events[i].sampleOffset - static_cast<int32_t>(offset);
            if (frame <= 0)
                return 0;
            const auto b = static_cast<uint32_t>(static_cast<float>(frame) * c.inputRatio) / ib;
            return std::min(b, blocks - 1);
        };
        while (more(u)) {
            for (uint32_t j = 0; j < kMaxInputs; ++j) {
                if (u == 0) {
                    innerIn[j] = hostIn[j] != nullptr && c.inputKinds[j] != HostRateConverter::kUnused ? c.InputData(j)
                                                                                                      : nullptr;
                } else if (c.inputKinds[j] == HostRateConverter::kAudio && hostIn[j] != nullptr) {
                    innerIn[j] = c.InputData(j) + u;
                    if (c.inputMarkers[j] == 1)
                        c.WriteMarker(j, u, hostIn[j]);
                }
            }
            for (uint32_t k = 0; k < kMaxOutputs; ++k) {
                const bool audio = c.outputKinds[k] == HostRateConverter::kAudio;
                if (u == 0) {
                    innerOut[k] = (hostOut[k] != nullptr && c.outputKinds[k] != HostRateConverter::kUnused) || audio
                                      ? c.OutputData(k)
                                      : nullptr;
                } else if (audio) {
                    innerOut[k] = c.OutputData(k) + u;
                }
            }
            if (blockIndex == syncBlock) {
                inner.syncOffset = syncInternal % ib;
                inner.syncPosition = host.syncPosition;
            } else {
                inner.syncOffset = 0;
            }

            if (events != nullptr) {
                blockEvents.count = 0;
                for (uint32_t i = 0; i < eventCount; ++i)
                    if (blockOf(i) == static_cast<uint32_t>(blockIndex))
                        blockEvents.events[blockEvents.count++] = events->events[i];
                inner.midiIn = &blockEvents;
            }

            RunModule(this->GetChildModule(), inner);

            if (inner.playing) {
                if (blockIndex == syncBlock && more(u + ib))
                    inner.songPosition = static_cast<float>(ib - inner.syncOffset) * c.invInternalRate * qps
                                         + host.syncPosition;
                else
                    inner.songPosition += static_cast<float>(ib) * c.invInternalRate * qps;
            }
            if (host.midiIn != nullptr)
                carry = false;
            u += ib;
            ++blockIndex;
        }

        // 7. No block ran: keep the host's events for the next call. Once a
        // block ran, every event has been handed on.
        if (u == 0 && host.midiIn != nullptr && !usingCarried) {
            carried.count = std::min(host.midiIn->count, EngineMidiQueue::kCapacity);
            std::copy(host.midiIn->events, host.midiIn->events + carried.count, carried.events);
        }
        if (u > 0 && events != nullptr) {
            if (usingCarried)
                carried.count = 0;
            else
                host.midiIn->count = 0;
        }

        // 8.-11.
        if (audioIn)
            c.ConsumeInputs(u);
        c.ConvertOutputs(u);
        c.DeliverOutputs(hostOut.data(), n);
    }

    std::array<float*, kMaxInputs> innerIn{};
    std::array<float*, kMaxOutputs> innerOut{};
    EngineMidiQueue carried;
    EngineMidiQueue blockEvents;  // the events of the internal block being run
    bool carry = false;
};

} // namespace Korvane::dsp
