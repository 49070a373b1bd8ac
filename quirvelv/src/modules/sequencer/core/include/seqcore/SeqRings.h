// Fixed single-thread rings of the sequencer module: one writer and one
// reader on the audio thread. A ring of N slots holds N - 1 items; a push
// onto a full ring drops the new item.
#pragma once

#include <cstdint>

namespace Korvane::Quirvel {

template <class T, std::uint32_t N>
struct SeqRing {
    static constexpr std::uint32_t kSlots = N;

    std::uint32_t readIndex = 0;
    std::uint32_t writeIndex = 0;
    T records[N] = {};

    bool Empty() const noexcept { return readIndex == writeIndex; }
    std::uint32_t Size() const noexcept { return (writeIndex + N - readIndex) % N; }
    // False (item dropped) when full.
    bool Push(const T& item) noexcept
    {
        const std::uint32_t next = (writeIndex + 1) % N;
        if (next == readIndex)
            return false;
        records[writeIndex] = item;
        writeIndex = next;
        return true;
    }
    // False when empty.
    bool Pop(T& item) noexcept
    {
        if (readIndex == writeIndex)
            return false;
        item = records[readIndex];
        readIndex = (readIndex + 1) % N;
        return true;
    }
    void Clear() noexcept { readIndex = writeIndex = 0; }
};

// One record of the module's synth-sync ring, as the engine frame reads it:
// the clock and transport events for the voice engine and the effects.
struct ClockEvent {
    std::uint32_t period = 0;  // song position in clock pulses (24 per quarter note)
    std::uint32_t tempo = 0;   // hundredths of a beat per minute
    std::uint16_t ratio = 0;   // song position in sixteenths
    std::uint8_t kind = 0;     // event type: 1 start, 3 start at a position, 7 clock, 13 synth event ...
    std::uint8_t flags = 0;    // bit 0: for the synth engine
    std::uint32_t position = 0;
};

// The synth-sync ring (129 slots, 128 events), with the field names the
// engine frame uses.
struct ClockRing {
    static constexpr std::uint32_t kCapacity = 129;

    std::uint32_t readIndex = 0;
    std::uint32_t writeIndex = 0;
    std::uint32_t capacity = kCapacity;
    ClockEvent records[kCapacity] = {};

    bool Empty() const noexcept { return readIndex == writeIndex; }
    bool Push(const ClockEvent& event) noexcept
    {
        const std::uint32_t next = (writeIndex + 1) % kCapacity;
        if (next == readIndex)
            return false;
        records[writeIndex] = event;
        writeIndex = next;
        return true;
    }
    bool Pop(ClockEvent& event) noexcept
    {
        if (readIndex == writeIndex)
            return false;
        event = records[readIndex];
        readIndex = (readIndex + 1) % kCapacity;
        return true;
    }
};

}  // namespace Korvane::Quirvel
