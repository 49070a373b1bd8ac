// The transport and clock centre of the sequencer graph. Every transport
// event and every clock pulse of an external clock passes through Handle: it
// decides which sync source is in charge, keeps the song position and the
// running state, programs the time base and the tick timer, follows an
// external clock by forcing the tick count forward at each pulse and by
// estimating its tempo, and makes the pulses of the internal clock. Every
// accepted event goes on, with the current tempo, through cable 3.
//
// Time stamps are in the sequencer clock unit (100 ns). The tempo estimates
// are kept in hundredths of a beat per minute, the unit the tempo setter
// takes; the time-outs and tap limits are scaled to that clock unit.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "seqtiming/SyncJacks.h"
#include "seqtiming/Timers.h"
#include "staff/Facets.h"
#include "staff/Records.h"

// Event codes of sync_trig_data_t.
enum SyncEvent : std::uint8_t {
    kSyncStop = 0,
    kSyncStart = 1,
    kSyncContinue = 2,
    kSyncStartAtPosition = 3,
    kSyncContinue2 = 4,
    kSyncPause = 5,
    kSyncStart2 = 6,
    kSyncClock = 7,
    kSyncBeat = 8,
    kSyncTempoTap = 9,
    kSyncStartRequest = 10,
    kSyncCountIn = 11,
    kSyncRunLineOff = 12,
    kSyncSynthEvent = 13,
    kSyncStartWhileRunning = 14,
    kSyncStopWhileRunning = 15,
};

// Sources of sync_trig_data_t (2 is the MIDI clock input).
inline constexpr std::uint8_t kSourceInternal = 0;
inline constexpr std::uint8_t kSourceHost = 1;
inline constexpr std::uint8_t kSourceMidiClock = 2;
inline constexpr std::uint8_t kSourceClockJack = 3;
inline constexpr std::uint8_t kSourceUseInternal = 4;  // a request to use the internal clock
inline constexpr std::uint8_t kSourceKeyboard = 5;

// Flag bits of sync_trig_data_t.
inline constexpr std::uint8_t kSyncToSynth = 0x01;
inline constexpr std::uint8_t kSyncToMidi = 0x02;
inline constexpr std::uint8_t kSyncToJack = 0x04;

class SyncHandler : public Korvane::staff::facets::ModuleBase<SyncHandler, sync_trig_data_t> {
public:
    static constexpr std::string_view kName = "SyncHandler";

    static constexpr std::uint8_t kChannelA = 0;  // clock pulses
    static constexpr std::uint8_t kChannelB = 1;
    static constexpr std::uint32_t kTicksPerClock = 20;  // 24 pulses per quarter note
    static constexpr std::uint32_t kCountInPulses = 96;  // one bar of 4/4
    static constexpr std::uint32_t kStartTempo = 12'000;  // 120.00 beats per minute
    static constexpr std::uint8_t kDefaultProfile = 2;
    static constexpr std::uint16_t kDefaultOutputSpacing = 60;

    // A clock-input profile.
    struct Profile {
        std::uint8_t pulsesPerHalfNote;
        std::uint8_t exponent;        // averaging window of 2^exponent pulses
        std::uint8_t ticksPerPulse;
        std::uint32_t timeout;        // clock units without a pulse before the clock counts as gone
    };
    // Time-outs of 1.2 s, 2.2 s, 0.4 s and 0.2 s.
    static constexpr Profile kProfiles[4] = {
        {8, 2, 120, 12'000'000},
        {4, 1, 240, 22'000'000},
        {48, 5, 20, 4'000'000},
        {96, 5, 10, 2'000'000},
    };
    static constexpr std::uint32_t kDefaultTimeout = 4'000'000;  // 0.4 s
    static constexpr std::uint32_t kTapMinGap = 16'000;         // taps closer than 1.6 ms are ignored
    static constexpr std::uint32_t kTapRestartGap = 20'001'000;  // a gap of about 2 s restarts the taps
    static constexpr std::uint8_t kTapWindow = 3;
    static constexpr std::uint32_t kMaxWindow = 32;

    SyncHandler() = default;
    SyncHandler(SeqClockCallback clk, Korvane::Quirvel::Sequencer::ITimer* timeBaseTimer,
                Korvane::Quirvel::Sequencer::ITimer* tickTimerIn) noexcept
        : clock(clk), timeBase(timeBaseTimer), tickTimer(tickTimerIn)
    {
    }

    // Applies an event and, unless it was rejected, sends it on with the
    // current tempo (cable 3).
    void Handle(sync_trig_data_t* event) override;

    // Sets the tempo in hundredths of a beat per minute, limited to
    // 3,000..24,000: the time-base period becomes one tick at that tempo and
    // the time-base count is wrapped into it.
    void SetTempo(std::uint32_t tempoHundredths);

    // Once per block: the time-out of an external clock, the tempo estimate
    // of its pulses, and the tap tempo.
    void PerBlockCheck();

    // Callback of channel A of the tick timer, count c: the internal clock
    // pulse every 20 ticks, the count-in and the beat pulses.
    void OnClockChannel(std::uint16_t c);

    // The time base's wrap (one sequencer tick): advances the tick timer by
    // one, then follows its count in the 32-bit position. While an external
    // clock is in charge and the ticks of the current pulse interval are all
    // done, the tick waits for the next pulse, so the sequence never runs
    // ahead of the external clock.
    void OnTimeBaseWrap(Korvane::Quirvel::Sequencer::ManualTimer& tickTimerToAdvance);

    // Follows the tick timer's count c in the 32-bit position (adds 65,536
    // when the count wrapped) and counts the tick in the current pulse
    // interval.
    void CarryPosition(std::uint16_t c) noexcept;

    // Puts the clock input back to profile p with the given sync source.
    void ResetClockInput(std::uint8_t profile, std::uint8_t source = kSourceInternal) noexcept;
    // The start values of the clock input: profile 2, internal source,
    // output spacing 60, no count-in.
    void ResetToStart() noexcept;
    // Selects the sync source from the clock-source setting o (0..4): 4 is
    // "internal unless an external source takes over" (external-only).
    void SelectSource(std::uint8_t o) noexcept;
    // Selects the clock-input profile t (0..3) used by the clock jack.
    void SetClockInType(std::uint8_t t) noexcept;

    // A callback for the tick timer's channel A that calls OnClockChannel.
    Korvane::Quirvel::Sequencer::TimerCallback ClockChannelCallback() noexcept
    {
        return Korvane::Quirvel::Sequencer::TimerCallback::Member<SyncHandler, &SyncHandler::OnClockChannel>(this);
    }

    bool ExternalInCharge() const noexcept { return syncSource != kSourceInternal; }
    std::uint32_t Now() const { return clock ? clock() : 0u; }

    // Inputs.
    SeqClockCallback clock{};
    Korvane::Quirvel::Sequencer::ITimer* timeBase = nullptr;
    Korvane::Quirvel::Sequencer::ITimer* tickTimer = nullptr;

    sync_trig_data_t own{};  // the events it makes itself

    // External tempo estimation (hundredths of a beat per minute).
    std::uint32_t tempoEstimate = kStartTempo;
    std::array<std::uint32_t, kMaxWindow> pulseEstimates = FilledEstimates();
    std::uint32_t estimateSum = 0;
    std::uint32_t pulseWindow[2][kMaxWindow] = {};
    std::uint8_t writeBank = 0;
    std::uint8_t readBank = 0;
    std::uint8_t writeIndex = 0;
    std::uint8_t readIndex = 0;
    std::uint8_t windowFilling = 1;

    // Tap tempo.
    std::uint32_t tapTimes[4] = {};
    std::uint8_t tapLength = kTapWindow;
    std::uint8_t tapWriteIndex = 0;
    std::uint8_t tapReadIndex = 0;

    // The current profile.
    std::uint8_t pulsesPerHalfNote = kProfiles[kDefaultProfile].pulsesPerHalfNote;
    std::uint8_t exponent = kProfiles[kDefaultProfile].exponent;
    std::uint8_t ticksPerPulse = kProfiles[kDefaultProfile].ticksPerPulse;

    std::uint8_t syncSource = kSourceInternal;
    std::uint8_t clockInType = 0;   // the profile of the clock jack
    std::uint8_t clockOutType = 0;  // the output type of the clock jack ("Clock_Out_Type")
    std::uint8_t externalOnly = 0;  // internal unless an external source takes over
    std::uint8_t transportSend = 0;  // transport events go out as MIDI
    std::uint8_t clockSend = 0;      // clock pulses go out as MIDI
    std::uint16_t outputSpacing = kDefaultOutputSpacing;  // ticks between clock-jack output edges

    std::uint32_t position = 0;        // song position in ticks
    std::uint32_t pulsePosition = 0;   // ticks counted by external pulses
    std::uint32_t pausedPosition = 0;
    std::uint16_t ticksAdvanced = 0;   // ticks done in the current pulse interval
    std::uint8_t skipFirstA = 0;
    std::uint8_t skipFirstB = 0;
    std::uint32_t lastPulseTime = 0;
    std::uint8_t pulsesArrive = 0;
    std::uint16_t resumeOffsetA = 0;
    std::uint16_t resumeOffsetB = 0;
    std::uint8_t running = 0;
    std::uint8_t keyboardStart = 0;  // the transport was started from the keyboard
    std::uint8_t startRequest = 0;
    std::uint16_t tempo = 0;         // hundredths of a beat per minute
    std::uint32_t countIn = 0;       // count-in pulses left

private:
    static constexpr std::array<std::uint32_t, kMaxWindow> FilledEstimates() noexcept
    {
        std::array<std::uint32_t, kMaxWindow> a{};
        for (auto& v : a)
            v = kStartTempo;
        return a;
    }
    std::uint8_t TransportFlags() const noexcept { return transportSend ? 7 : 5; }
    void ResetPulseWindow() noexcept;
    // Restarts counting from a start or a count-in.
    void RestartCounting() noexcept;
    void SendOwn();
    void EstimateExternalTempo();
    void EstimateTapTempo();
};
