/*
 * Decides which clock source drives the sequencer and turns transport, pulse and tap events into
 * timer settings, song position and tempo. Handle filters an event by source, applies it and
 * forwards it with the current tempo. Time-base wraps move the tick timer on one tick at a time,
 * while external pulses hold that count back or complete it. Handle only stores pulse and tap
 * times; PerBlockCheck later turns them into a tempo and pauses playback when the pulses stop.
 * Both sides share the pulse window and the source state, so a source change goes through
 * ResetClockInput.
 */
#include "seqtiming/SyncHandler.h"

using Korvane::Quirvel::Sequencer::ClampTempo;
using Korvane::Quirvel::Sequencer::kMaxTempo;
using Korvane::Quirvel::Sequencer::kMinTempo;
using Korvane::Quirvel::Sequencer::ManualTimer;
using Korvane::Quirvel::Sequencer::TempoPeriod;

namespace {

constexpr std::uint32_t kNoPulseYet = 0xFFFFFFFFu;

// A per-pulse estimate kept inside the tempo range, so a burst of pulses
// far too close together can neither overflow the running sum nor drag the
// average out of range.
constexpr std::uint32_t ClampEstimate(std::uint64_t g) noexcept
{
    return g < kMinTempo ? kMinTempo : (g > kMaxTempo ? kMaxTempo : static_cast<std::uint32_t>(g));
}

// The types that Handle refuses from the internal source while another source is selected and
// sends no pulses. kSyncStartAtPosition is not among them.
bool NeedsPulses(std::uint8_t type) noexcept
{
    return type == kSyncStart || type == kSyncContinue || type == kSyncContinue2 || type == kSyncStart2 ||
           type == kSyncStartWhileRunning;
}

}  // namespace

// Equal indices mean nothing is left to read. The old times stay in the banks, so callers also set
// windowFilling to keep them out of the next measurement.
void SyncHandler::ResetPulseWindow() noexcept
{
    writeBank = 0;
    readBank = 0;
    writeIndex = 0;
    readIndex = 0;
}

// The sum is seeded with the last estimate because the first pulse of a fresh window has no
// predecessor to measure against: with exponent 2 the seed and three measured estimates make up
// the four values that are averaged.
void SyncHandler::ResetClockInput(std::uint8_t profile, std::uint8_t source) noexcept
{
    const Profile& p = kProfiles[profile & 3u];
    estimateSum = tempoEstimate;
    ResetPulseWindow();
    windowFilling = 1;
    pulsesPerHalfNote = p.pulsesPerHalfNote;
    exponent = p.exponent;
    ticksPerPulse = p.ticksPerPulse;
    syncSource = source;
}

void SyncHandler::ResetToStart() noexcept
{
    ResetClockInput(kDefaultProfile, kSourceInternal);
    outputSpacing = kDefaultOutputSpacing;
    countIn = 0;
}

// Choices 0 to 3 fix the source. Choice 4 begins on the internal clock and sets externalOnly,
// which lets Handle switch to another source when its events arrive and fall back to the internal
// one afterwards.
void SyncHandler::SelectSource(std::uint8_t o) noexcept
{
    if (o > 4)
        o = 4;
    const std::uint8_t source = o == 4 ? kSourceInternal : o;
    externalOnly = o == 4 ? 1 : 0;
    ResetClockInput(source == kSourceClockJack ? clockInType : kDefaultProfile, source);
}

void SyncHandler::SetClockInType(std::uint8_t t) noexcept
{
    clockInType = t > 3 ? 3 : t;
    // A jack already in use must take over the new pulse spacing at once.
    if (syncSource == kSourceClockJack)
        ResetClockInput(clockInType, kSourceClockJack);
}

void SyncHandler::SetTempo(std::uint32_t tempoHundredths)
{
    const std::uint32_t t = ClampTempo(tempoHundredths);
    const std::uint16_t p = TempoPeriod(t);
    if (timeBase != nullptr) {
        timeBase->SetPeriod(p);
        // Keeps the count below a shortened period: a count of 9,000 when the tempo goes to 240.00
        // (period 5,207) becomes 3,793. The clamped tempo keeps p above zero.
        timeBase->SetCount(static_cast<std::uint16_t>(timeBase->GetCount() % p));
    }
    tempo = static_cast<std::uint16_t>(t);
}

// Sets the song back to zero without touching the timers; callers set count and compare values
// themselves. The offsets of 1 make a later continue match one tick after its position unless a
// pause stores others.
void SyncHandler::RestartCounting() noexcept
{
    position = 0;
    pulsePosition = 0;
    ticksAdvanced = 0;
    skipFirstA = 1;
    skipFirstB = 0;
    lastPulseTime = kNoPulseYet;
    pulsesArrive = 0;
    resumeOffsetA = 1;
    resumeOffsetB = 1;
    estimateSum = tempoEstimate;
    windowFilling = 1;
    ResetPulseWindow();
}

void SyncHandler::Handle(sync_trig_data_t* r)
{
    if (r->type == kSyncStartRequest) {
        startRequest = 1;
        return;
    }

    // The keyboard starts, and stops only what it started.
    if (r->source == kSourceKeyboard) {
        if (r->type == kSyncStart) {
            keyboardStart = 1;
        } else if (r->type == kSyncStop && keyboardStart == 1) {
            keyboardStart = 0;
        } else {
            return;
        }
    }

    // While an external clock runs, local transport only marks its wish.
    if (syncSource != kSourceInternal && pulsesArrive == 1 &&
        (r->source == kSourceInternal || r->source == kSourceKeyboard)) {
        // The type is rewritten in the caller's event. A start while running is then handled like
        // a continue at the pulse position; a stop while running has no case below, so it is only
        // forwarded and running stays 1.
        if (r->type == kSyncStart && running == 1)
            r->type = kSyncStartWhileRunning;
        else if (r->type == kSyncStop)
            r->type = kSyncStopWhileRunning;
    }

    if (r->source != kSourceKeyboard) {
        // With externalOnly set, the event's source takes over when the internal clock is current,
        // when it is an external source with a lower number than the current one, or when no
        // pulses arrive.
        if (externalOnly == 1 && r->source != syncSource) {
            if (syncSource == kSourceInternal || (r->source != kSourceInternal && r->source < syncSource) ||
                pulsesArrive == 0) {
                const std::uint8_t s = r->source == kSourceUseInternal ? kSourceInternal : r->source;
                ResetClockInput(s == kSourceClockJack ? clockInType : kDefaultProfile, s);
            }
        }
        // After any switch, an event from a source other than the selected one is dropped, except
        // internal events while an external source is selected.
        if (r->source != syncSource) {
            if (!(r->source == kSourceInternal && syncSource != kSourceInternal))
                return;
            if (NeedsPulses(r->type) && pulsesArrive == 0)
                return;
        }
    }

    switch (r->type) {
    case kSyncStop:
        // Channel A stays enabled, so OnClockChannel can go on sending clocks while the transport
        // is stopped.
        if (tickTimer != nullptr)
            tickTimer->DisableChannel(kChannelB);
        r->position = 0;
        r->flags = TransportFlags();
        running = 0;
        startRequest = 0;
        if (externalOnly == 1 && r->source != kSourceKeyboard)
            ResetClockInput(kDefaultProfile, kSourceInternal);
        break;

    case kSyncStart:
    case kSyncStartAtPosition:
    case kSyncStart2: {
        if (tickTimer != nullptr) {
            tickTimer->DisableChannel(kChannelA);
            tickTimer->DisableChannel(kChannelB);
        }
        // Goes out ahead of the start itself, which is forwarded only at the end of Handle, so
        // receivers see the run line drop first.
        sync_trig_data_t runOff{};
        runOff.type = kSyncRunLineOff;
        runOff.flags = kSyncToJack;
        runOff.source = r->source;
        Forward(&runOff);

        RestartCounting();
        if (timeBase != nullptr)
            timeBase->SetCount(0);
        if (tickTimer != nullptr) {
            tickTimer->SetCount(0);
            tickTimer->SetCompare(kChannelA, 1);
            tickTimer->SetCompare(kChannelB, 1);
        }
        r->position = 0;
        r->flags = TransportFlags();
        running = 1;
        if (tickTimer != nullptr) {
            tickTimer->EnableChannel(kChannelA);
            tickTimer->EnableChannel(kChannelB);
        }
        // Reset also clears the fraction carried between audio blocks. With an external clock in
        // charge that fraction is kept.
        if ((syncSource == kSourceInternal || keyboardStart == 1) && timeBase != nullptr)
            timeBase->Reset();
        startRequest = 0;

        // A song position unit is 120 ticks, and the position is set one tick short so that the
        // next tick lands on it: 4 gives 479, just before tick 480.
        if (r->type == kSyncStartAtPosition && r->songPos != 0) {
            pulsePosition = static_cast<std::uint32_t>(r->songPos) * 120u - 1u;
            r->position = pulsePosition;
            position = pulsePosition;
            if (tickTimer != nullptr)
                tickTimer->SetCount(static_cast<std::uint16_t>(position));
        }
        break;
    }

    case kSyncContinue:
    case kSyncContinue2:
    case kSyncStartWhileRunning: {
        if (timeBase != nullptr)
            timeBase->SetCount(0);
        // In effect true when an external source is selected, or when the event is not internal
        // and pulses arrive. The song then goes on from the position counted in pulses, otherwise
        // from where it was paused.
        const bool external = (syncSource != kSourceInternal && (pulsesArrive == 1 || syncSource == kSourceUseInternal)) ||
                              (r->source != kSourceInternal && pulsesArrive == 1) || syncSource != kSourceInternal;
        if (external) {
            position = pulsePosition;
            if (r->type == kSyncContinue)
                r->type = kSyncContinue2;
        } else {
            position = pausedPosition;
            r->type = kSyncContinue;
        }
        estimateSum = tempoEstimate;
        ResetPulseWindow();
        windowFilling = 1;
        running = 1;
        r->position = position;
        r->flags = TransportFlags();
        if (tickTimer != nullptr) {
            // The timer holds only the low 16 bits (position 70,000 gives count 4,464). The
            // compare values keep the distances saved at the pause, so the clock and step grids
            // resume in phase.
            tickTimer->SetCount(static_cast<std::uint16_t>(position));
            const std::uint16_t count = tickTimer->GetCount();
            tickTimer->SetCompare(kChannelA, static_cast<std::uint16_t>(count + resumeOffsetA));
            tickTimer->SetCompare(kChannelB, static_cast<std::uint16_t>(count + resumeOffsetB));
            tickTimer->EnableChannel(kChannelA);
            tickTimer->EnableChannel(kChannelB);
        }
        if ((syncSource == kSourceInternal || keyboardStart == 1) && timeBase != nullptr)
            timeBase->Reset();
        break;
    }

    case kSyncPause:
        r->position = position;
        r->flags = TransportFlags();
        if (tickTimer != nullptr) {
            tickTimer->DisableChannel(kChannelB);
            // Distances instead of absolute values are saved because a continue may set a
            // different count; the 16-bit casts keep them right when a compare value lies past the
            // wrap.
            const std::uint16_t count = tickTimer->GetCount();
            resumeOffsetA = static_cast<std::uint16_t>(tickTimer->GetCompare(kChannelA) - count);
            resumeOffsetB = static_cast<std::uint16_t>(tickTimer->GetCompare(kChannelB) - count);
        }
        running = 0;
        pausedPosition = position;
        pulsesArrive = 0;
        if (externalOnly == 1 && r->source != kSourceKeyboard)
            ResetClockInput(kDefaultProfile, kSourceInternal);
        break;

    case kSyncClock: {
        lastPulseTime = r->time;
        pulsesArrive = 1;
        // The two banks take turns, each holding 2^exponent pulses, so the same index in the other
        // bank is the pulse exactly one window earlier.
        pulseWindow[writeBank & 1u][writeIndex % kMaxWindow] = r->time;
        if (++writeIndex >= (1u << exponent)) {
            writeIndex = 0;
            writeBank ^= 1u;
        }
        // The first pulse after a restart opens an interval and has none to complete. Later ones
        // fill up what the time base did not reach: with 20 ticks per pulse and 18 advanced, two
        // are added.
        if (skipFirstA == 1) {
            skipFirstA = 0;
        } else if (skipFirstB == 1) {
            skipFirstB = 0;
        } else if (timeBase != nullptr) {
            // Complete the ticks of this pulse interval, one time-base
            // notification (one tick) each.
            const std::uint32_t owed = ticksPerPulse > ticksAdvanced ? ticksPerPulse - ticksAdvanced : 0u;
            for (std::uint32_t i = 0; i < owed; ++i)
                timeBase->NotifyCount();
        }
        // The next interval is counted from this pulse, so tempo errors do not build up from one
        // pulse to the next.
        pulsePosition += ticksPerPulse;
        ticksAdvanced = 0;
        if (timeBase != nullptr) {
            timeBase->SetCount(0);
            timeBase->Restart();
        }
        break;
    }

    case kSyncTempoTap:
        if (syncSource == kSourceInternal) {
            // Adding tapLength - 1 gives the slot before without going below zero. A tap closer
            // than kTapMinGap to the last stored one is ignored.
            const std::uint32_t previous = tapTimes[(tapWriteIndex + tapLength - 1u) % tapLength];
            if (r->time - previous >= kTapMinGap) {
                tapTimes[tapWriteIndex] = r->time;
                tapWriteIndex = static_cast<std::uint8_t>((tapWriteIndex + 1u) % tapLength);
            }
        }
        break;

    case kSyncCountIn:
        // Does not set running; OnClockChannel counts the pulses down and issues the real start at
        // zero.
        RestartCounting();
        countIn = kCountInPulses;
        if (tickTimer != nullptr) {
            tickTimer->SetCount(0);
            tickTimer->SetCompare(kChannelA, 1);
            tickTimer->SetCompare(kChannelB, 1);
        }
        break;

    default:
        break;
    }

    r->tempo = tempo;
    Forward(r);
}

void SyncHandler::SendOwn()
{
    Forward(&own);
}

void SyncHandler::OnClockChannel(std::uint16_t c)
{
    // Must come before the count-in below: a start issued there sets channel A to 1 itself, and
    // setting it here afterwards would overwrite that.
    if (tickTimer != nullptr)
        tickTimer->SetCompare(kChannelA, static_cast<std::uint16_t>(c + kTicksPerClock));

    own = sync_trig_data_t{};
    own.type = kSyncClock;
    own.flags = (running == 1 && clockSend == 1) ? (kSyncToSynth | kSyncToMidi) : kSyncToSynth;
    own.position = position;
    own.tempo = tempo;
    own.beat = static_cast<std::uint8_t>((position / kTicksPerClock) % 24u);

    // The start is forwarded before this clock, but own was filled earlier and still carries the
    // old position and flags. The beat check further down already uses the position the start has
    // reset.
    if (countIn > 0) {
        --countIn;
        if (countIn == 0) {
            sync_trig_data_t start{};
            start.type = kSyncStart;
            start.source = kSourceInternal;
            Handle(&start);
        }
    }

    SendOwn();

    if ((running == 1 || countIn > 0) && (position / kTicksPerClock) % 24u == 0) {
        own = sync_trig_data_t{};
        own.type = kSyncBeat;
        own.flags = kSyncToSynth;
        // Sent only on multiples of 24 clocks, so the number runs 0, 24, 48, 72 and starts over.
        own.beat = static_cast<std::uint8_t>((position / kTicksPerClock) % 96u);
        SendOwn();
    }
}

// Extends the 16-bit timer count to 32 bits; a count below the low half means a wrap, so position
// 65,534 and count 0 give 65,536. ticksAdvanced stops at its maximum because a wrapped value would
// make Handle add ticks that have already run.
void SyncHandler::CarryPosition(std::uint16_t c) noexcept
{
    if (c < (position & 0xFFFFu))
        position += 0x10000u;
    position = (position & 0xFFFF0000u) + c;
    if (ticksAdvanced != 0xFFFF)
        ++ticksAdvanced;
}

void SyncHandler::OnTimeBaseWrap(ManualTimer& tick)
{
    // With pulses arriving, the time base may not run past the current pulse interval; the song
    // waits for the next pulse, which resets ticksAdvanced. Callbacks run inside Advance and
    // therefore still see the position from before this tick.
    if (syncSource != kSourceInternal && pulsesArrive == 1 && ticksAdvanced >= ticksPerPulse)
        return;
    tick.Advance(1);
    CarryPosition(tick.GetCount());
}

void SyncHandler::PerBlockCheck()
{
    const std::uint32_t now = Now();

    const std::uint32_t timeout = syncSource == kSourceClockJack ? kProfiles[clockInType & 3u].timeout : kDefaultTimeout;
    // The unsigned difference stays right when the 32-bit clock wraps. Clearing pulsesArrive also
    // keeps the timeout from firing again on the next block.
    if (pulsesArrive == 1 && now - lastPulseTime > timeout) {
        pulsesArrive = 0;
        estimateSum = tempoEstimate;
        ResetPulseWindow();
        windowFilling = 1;
        if (externalOnly == 1)
            ResetClockInput(kDefaultProfile, kSourceInternal);
        if (running == 1) {
            sync_trig_data_t pause{};
            pause.type = kSyncPause;
            // Read after the possible switch to the internal clock, so the pause matches the
            // current source and passes Handle's filter.
            pause.source = syncSource;
            Handle(&pause);
        }
        if (timeBase != nullptr) {
            timeBase->SetCount(0);
            timeBase->Restart();
        }
    }

    EstimateExternalTempo();
    EstimateTapTempo();
}

// Times are in 100 ns units, and d is the length of a half note: 10,000,000 units give 120,000,000
// / 10,000 = 12,000, or 120.00 beats per minute. The test for d below 1000 prevents a division by
// zero.
void SyncHandler::EstimateExternalTempo()
{
    const std::uint32_t window = 1u << exponent;
    // Without a new pulse, readIndex may still be 0 from an earlier block; this flag keeps the
    // tempo from being set again then.
    bool measured = false;
    while (readIndex != writeIndex && syncSource != kSourceInternal && pulsesArrive == 1) {
        std::uint32_t k = readIndex % kMaxWindow;
        const std::uint32_t b = readBank & 1u;
        // While the window fills, only neighbouring pulses can be compared, since the other bank
        // does not yet hold the preceding window.
        if (windowFilling == 1) {
            if (k == window - 1)
                windowFilling = 0;
            if (k > 0) {
                const std::uint64_t d =
                    static_cast<std::uint64_t>(pulseWindow[b][k] - pulseWindow[b][k - 1]) * pulsesPerHalfNote;
                const std::uint32_t g = d < 1000 ? kStartTempo : ClampEstimate(120'000'000ull / (d / 1000));
                estimateSum += g;
                pulseEstimates[k] = g;
                tempoEstimate = g;
            }
        } else {
            // Over the whole window: this pulse against the one 2^e pulses before.
            const std::uint64_t d =
                static_cast<std::uint64_t>(pulseWindow[b][k] - pulseWindow[b ^ 1u][k]) * pulsesPerHalfNote;
            const std::uint32_t g =
                d < 1000 ? kStartTempo : ClampEstimate((120'000'000ull << exponent) / (d / 1000));
            // Swaps one slot of the running sum instead of adding up the window again; the
            // unsigned arithmetic also works when g is the smaller one.
            estimateSum += g - pulseEstimates[k];
            pulseEstimates[k] = g;
            tempoEstimate = estimateSum >> exponent;
        }
        measured = true;
        if (++k >= window) {
            k = 0;
            readBank = writeBank;
        }
        readIndex = static_cast<std::uint8_t>(k);
    }
    // A new tempo once per full window; an external tempo stays inside the
    // range the tap path uses.
    if (measured && readIndex == 0 && windowFilling == 0)
        SetTempo(ClampTempo(tempoEstimate + 5));
}

// Works through the unread taps, one quarter note apart: 5,000,000 units give 60,000,000 / 5,000 =
// 12,000. It writes to the same estimates as the external path, and the source check keeps the two
// from running side by side.
void SyncHandler::EstimateTapTempo()
{
    if (syncSource != kSourceInternal)
        return;
    while (tapReadIndex != tapWriteIndex) {
        const std::uint32_t i = tapReadIndex % tapLength;
        const std::uint32_t before = i == 0 ? tapLength - 1u : i - 1u;
        const std::uint32_t d = tapTimes[i] - tapTimes[before];
        // The late tap becomes slot 0 and counts as read, so the next tap is measured against it.
        if (d >= kTapRestartGap) {
            // Too long since the last tap: measure afresh from this one.
            tapTimes[0] = tapTimes[i];
            tapReadIndex = 1;
            tapWriteIndex = 1;
            break;
        }
        const std::uint32_t q = d / 1000;
        pulseEstimates[i] = q == 0 ? kStartTempo : 60'000'000u / q;
        // The tempo changes only when the last slot has been read, so a few stray taps have no
        // effect. The sum is 64 bits wide because tap estimates are not clamped before averaging.
        if (i == tapLength - 1u) {
            std::uint64_t sum = 0;
            for (std::uint32_t j = 0; j < tapLength; ++j)
                sum += pulseEstimates[j];
            tempoEstimate = static_cast<std::uint32_t>(sum / tapLength);
        }
        tapReadIndex = static_cast<std::uint8_t>((i + 1u) % tapLength);
        if (tapReadIndex == 0)
            SetTempo(ClampTempo(tempoEstimate + 5));
    }
}
