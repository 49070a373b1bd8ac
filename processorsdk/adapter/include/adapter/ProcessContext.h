// The engine's per-block record handed down the module tree, and the
// engine's MIDI event record with its fixed queue. The processor adapter
// fills a ProcessContext from the host's process record for every block;
// parents that run a child on other channels or at another rate pass a
// modified copy.
#pragma once

#include <cstdint>

namespace Korvane::dsp {

// One engine MIDI event. Only short (three-byte) messages are carried.
struct EngineMidiEvent {
    static constexpr std::int32_t kShortMessage = 1;

    std::int32_t kind = 0;           // kShortMessage; entries of any other kind are skipped
    std::int32_t sampleOffset = 0;   // frame within the block
    std::uint8_t message[16] = {};   // status, data 1, data 2, then zeros
};

// A fixed queue of 256 events; only the first `count` entries are meaningful.
struct EngineMidiQueue {
    static constexpr std::uint32_t kCapacity = 256;

    std::uint32_t count = 0;
    EngineMidiEvent events[kCapacity];

    // Appends a short message at the given frame; false (and nothing stored)
    // when the queue is full.
    bool PushShort(std::uint8_t status, std::uint8_t data1, std::uint8_t data2, std::int32_t offset = 0) noexcept
    {
        if (count >= kCapacity)
            return false;
        EngineMidiEvent& e = events[count++];
        e.kind = EngineMidiEvent::kShortMessage;
        e.sampleOffset = offset;
        for (auto& b : e.message)
            b = 0;
        e.message[0] = status;
        e.message[1] = data1;
        e.message[2] = data2;
        return true;
    }
    void Clear() noexcept { count = 0; }
};

struct ProcessContext {
    float** inputs = nullptr;
    float** auxInputs = nullptr;
    float** outputs = nullptr;
    float** auxOutputs = nullptr;
    EngineMidiQueue* midiIn = nullptr;
    EngineMidiQueue* midiOut = nullptr;
    std::uint32_t numInputs = 0;
    std::uint32_t numAuxInputs = 0;
    std::uint32_t numOutputs = 0;
    std::uint32_t numAuxOutputs = 0;
    std::uint32_t numFrames = 0;
    float tempo = 120.0f;            // beats per minute
    float songPosition = 0.0f;       // quarter notes at the block start
    std::uint8_t playing = 0;
    std::uint32_t offline = 0;       // 1 when the host renders offline
    std::uint32_t syncOffset = 0;    // frame at which syncPosition applies
    float syncPosition = 0.0f;       // quarter notes from syncOffset on
};

}  // namespace Korvane::dsp
