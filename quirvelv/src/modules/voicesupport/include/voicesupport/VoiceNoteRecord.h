// The note record of one of the twelve voice slots of the note path, shared
// by the note path, the voice engine and the product engine.
#pragma once

#include <cstdint>

namespace Korvane::quirvel_main {

struct VoiceNoteRecord {
    std::uint8_t gate = 0;         // 1 sounding, 2 held after its note off, 0 free
    std::uint8_t note = 60;
    std::uint8_t flags = 0;        // bit 2: held slot, bit 0x10: held by the sustain pedal
    std::uint8_t velocity = 100;
    std::uint16_t word16 = 16000;  // cleared when a held slot is released
    std::uint8_t byteA = 0;
    std::uint8_t byteB = 0;        // set to 2 when a held slot is released
    std::uint8_t fresh = 0;        // set when the slot was (re)assigned in this block
    std::uint32_t word32 = 0;
    std::uint16_t word16b = 0;
    std::uint8_t note2 = 60;       // second note number

    // The release of a held slot: the note fields the note path resets
    // before it reports the slot to its voice callback.
    void ClearForRelease() noexcept
    {
        gate = 0;
        word16 = 0;
        byteB = 2;
        fresh = 0;
        word32 = 0;
        word16b = 0;
    }
};

static_assert(sizeof(VoiceNoteRecord) == 20, "VoiceNoteRecord layout");

}  // namespace Korvane::quirvel_main
