// Folds a stream of note records in which several keys may be held into a
// monophonic stream: the current note is the key pressed last among those
// still held; only changes of it pass (note on, note change, note off).
// Also arbitrates between keyboard and sequencer notes.
#pragma once

#include <cstdint>
#include <string_view>

#include "staff/Facets.h"
#include "staff/Records.h"

class Poly2Mono : public Korvane::staff::facets::ModuleBase<Poly2Mono, note_trig_t, 1> {
public:
    static constexpr std::string_view kName = "Poly2Mono";
    static constexpr int kKeys = 128;

    Poly2Mono() noexcept { Reset(); }

    void Handle(note_trig_t* p) override;
    // Forgets every held key; the stamp counter keeps its value.
    void Reset() noexcept;

    std::uint8_t enabled = 0;
    std::uint8_t priority = 0;  // last note, the only priority
    std::uint16_t stamps[kKeys] = {};  // 0 = key not held
    std::uint8_t velocities[kKeys] = {};
    std::uint16_t counter = 1;
    std::uint8_t current = kNoNote;
    std::uint8_t owner = 0;  // flags of the event that last took over the stream

private:
    void Select() noexcept;
};
