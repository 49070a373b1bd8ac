// The MIDI side of the sequencer's transport: SyncMidiIn is the pass-through
// port through which external MIDI clock and transport records reach the
// sync handler (cable 1); SyncMidiOut turns the sync handler's events into
// MIDI real-time messages for the host.
#pragma once

#include <cstdint>
#include <string_view>

#include "seqcore/SeqTypes.h"
#include "staff/Facets.h"
#include "staff/Records.h"

// MIDI real-time and system-common status bytes sent by SyncMidiOut.
inline constexpr std::uint8_t kMidiSongPosition = 0xF2;
inline constexpr std::uint8_t kMidiClock = 0xF8;
inline constexpr std::uint8_t kMidiStart = 0xFA;
inline constexpr std::uint8_t kMidiContinue = 0xFB;
inline constexpr std::uint8_t kMidiStop = 0xFC;


class SyncMidiIn : public Korvane::staff::facets::ModuleBase<SyncMidiIn, sync_trig_data_t> {
public:
    static constexpr std::string_view kName = "SyncMidiIn";

    // The sequencer clock (100 ns units), the time base of the records a MIDI
    // clock source would stamp; the graph hands it over with the others.
    Korvane::Quirvel::ClockFn clock;
};

class SyncMidiOut : public Korvane::staff::facets::ModuleBase<SyncMidiOut, sync_trig_data_t> {
public:
    static constexpr std::string_view kName = "SyncMidiOut";

    SyncMidiOut() = default;
    explicit SyncMidiOut(Korvane::Quirvel::MidiOutFn out) noexcept : midiOut(out) {}

    // Only events whose flags bit 1 (send as MIDI) is set: stop and pause
    // give Stop, the starts Start, the continues Continue, a start at a song
    // position a Song Position Pointer (both data bytes masked to 7 bits), a
    // clock pulse a Timing Clock. Other types send nothing.
    void Handle(sync_trig_data_t* event) override;

    // Queues a three-byte MIDI message (status, data 1, data 2) for the host.
    Korvane::Quirvel::MidiOutFn midiOut{};
};
