#pragma once
// The trigger record of one voice layer, written by the voice allocator and
// read by the voice engine (trigger kind, note, velocity, aftertouch, spread,
// aux). Twelve records: slot s = 6 x layer + voice.

#include <cstdint>

struct voice_trig_t
{
    std::uint8_t state = 0;          // 0 free, 1 held, 2 sustained by the pedal
    std::uint8_t note = 60;          // MIDI note 0..127
    std::uint8_t flags = 0;          // 0x01 keyboard, 0x02 sequencer, 0x04 chord, 0x08 unison, 0x10 sustain
    std::uint8_t velocity = 100;     // 0..127
    std::int16_t aftertouch = 16000; // 0..32767
    std::uint8_t kind = 0;           // trigger kind, see VoiceTriggerKind
    std::int8_t spread = 0;          // unison spread index, 0 or +-1..+-6
    std::uint32_t age = 0;
    std::int16_t aux = 0;
    std::uint8_t aftertouchKey = 60; // 128 = none
};

namespace Korvane::quirvel_main {

// What the last change of a layer in the current block was.
enum VoiceTriggerKind : std::uint8_t {
    kTrigNone = 0,
    kTrigAttack = 1,
    kTrigRelease = 2,
    kTrigLegato = 3,
    kTrigRetrigger = 4,
    kTrigKill = 5,
    kTrigAftertouch = 6,
};

} // namespace Korvane::quirvel_main
