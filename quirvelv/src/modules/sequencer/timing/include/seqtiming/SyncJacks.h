// The analog clock jacks of the sequencer. SyncJackIn queues the time stamps
// of pulses that arrive on a clock input and hands them to the sync handler
// as clock pulses (cable 2); SyncJackOut drives the clock, run and stop lines
// of a clock output from the sync handler's events. Both reach the lines only
// through Korvane::Quirvel::IPin; this system binds DummyPin only, so the
// logic runs without hardware.
#pragma once

#include <atomic>
#include <cstdint>
#include <string_view>

#include "seqcore/SeqTypes.h"
#include "staff/Facets.h"
#include "staff/Records.h"

// The sequencer clock, in 100 ns units.
using SeqClockCallback = Korvane::Quirvel::ClockFn;

class SyncJackIn : public Korvane::staff::facets::ModuleBase<SyncJackIn, sync_trig_data_t> {
public:
    static constexpr std::string_view kName = "SyncJackIn";
    static constexpr std::uint32_t kRingSize = 73;

    SyncJackIn() = default;
    SyncJackIn(SeqClockCallback clk, Korvane::Quirvel::IPin** inputPins) noexcept : clock(clk), pins(inputPins) {}

    // The producer side: appends a pulse time stamp (clock units). False when
    // the ring is full (the pulse is dropped; the ring never overwrites the
    // oldest entry).
    bool PushPulse(std::uint32_t time) noexcept;

    // Per block on the audio thread: sends every queued time stamp, oldest
    // first, as a clock pulse from the clock jack (type 7, source 3).
    void DrainPulses();

    bool Empty() const noexcept
    {
        return pulseRead.load(std::memory_order_relaxed) == pulseWrite.load(std::memory_order_acquire);
    }

    SeqClockCallback clock{};
    Korvane::Quirvel::IPin** pins = nullptr;  // two input pins, not read here
    sync_trig_data_t pulse{};
    std::atomic<std::uint32_t> pulseWrite{0};
    std::atomic<std::uint32_t> pulseRead{0};
    std::uint32_t pulseTimes[kRingSize] = {};
};

class SyncJackOut : public Korvane::staff::facets::ModuleBase<SyncJackOut, sync_trig_data_t> {
public:
    static constexpr std::string_view kName = "SyncJackOut";

    enum : int { kClockPin = 0, kRunPin = 1, kStopPin = 2 };

    static constexpr std::uint32_t kMinEdgeSpacing = 1'000;  // 0.1 ms between clock-line changes
    static constexpr std::uint32_t kAutoReleaseAfter = 1'500;  // 0.15 ms pulse with auto release
    static constexpr std::uint32_t kStopHold = 5'000;  // stop line lowered 0.5 ms after a start

    SyncJackOut() = default;
    SyncJackOut(SeqClockCallback clk, Korvane::Quirvel::IPin** outputPins) noexcept : clock(clk), pins(outputPins) {}

    // Drives the lines from events whose flags bit 2 is set.
    void Handle(sync_trig_data_t* event) override;

    // One change of the clock line, never closer than 0.1 ms to the previous
    // one; a change that cannot be made now is owed (unless forced).
    void Pulse(bool force);

    // Per block: pays one owed change, ends an auto-released pulse, and
    // lowers the stop line 0.5 ms after the last start.
    void Service();

    SeqClockCallback clock{};
    Korvane::Quirvel::IPin** pins = nullptr;  // three output pins: clock, run, stop
    std::uint16_t pendingRise = 0;
    std::uint16_t pendingFall = 0;
    std::uint32_t lastToggle = 0;
    std::uint32_t lastStart = 0;
    std::uint8_t expectHigh = 0;
    std::uint8_t probed = 0;
    std::uint8_t autoRelease = 0;  // 1: the clock line drops by itself after a rise

private:
    std::uint32_t Now() const { return clock ? clock() : 0u; }
    Korvane::Quirvel::IPin* Pin(int i) const noexcept { return pins != nullptr ? pins[i] : nullptr; }
    bool IsHigh(int i) const;
    void Raise(int i) const;
    void Lower(int i) const;
};
