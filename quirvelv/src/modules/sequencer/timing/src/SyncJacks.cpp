/*
 * Takes clock pulses in from a jack and puts transport and clock events out on jack pins.
 * PushPulse stores time stamps in a ring that DrainPulses empties into Forward; the atomic indexes
 * allow one caller on each side, on separate threads. On the way out, Handle turns events into pin
 * levels, and Pulse changes the clock pin once per clock event, no closer together than
 * kMinEdgeSpacing. Changes that come too early are counted as owed, so Service has to be called
 * repeatedly to pay them and to end the stop and clock levels.
 */
#include "seqtiming/SyncJacks.h"

bool SyncJackIn::PushPulse(std::uint32_t time) noexcept
{
    const std::uint32_t w = pulseWrite.load(std::memory_order_relaxed);
    const std::uint32_t next = (w + 1) % kRingSize;
    // One slot stays empty so that a full ring differs from an empty one: it holds kRingSize - 1
    // pulses, and a further one is refused instead of overwriting the oldest.
    if (next == pulseRead.load(std::memory_order_acquire))
        return false;
    pulseTimes[w] = time;
    pulseWrite.store(next, std::memory_order_release);
    return true;
}

void SyncJackIn::DrainPulses()
{
    if (Empty())
        return;
    pulse = sync_trig_data_t{};
    pulse.type = 7;   // clock pulse
    pulse.source = 3; // clock jack
    for (;;) {
        const std::uint32_t r = pulseRead.load(std::memory_order_relaxed);
        if (r == pulseWrite.load(std::memory_order_acquire))
            break;
        pulse.time = pulseTimes[r];
        pulseRead.store((r + 1) % kRingSize, std::memory_order_release);
        Forward(&pulse);
    }
}

bool SyncJackOut::IsHigh(int i) const
{
    Korvane::Quirvel::IPin* p = Pin(i);
    return p != nullptr && p->IsHigh();
}

void SyncJackOut::Raise(int i) const
{
    if (Korvane::Quirvel::IPin* p = Pin(i))
        p->Raise();
}

void SyncJackOut::Lower(int i) const
{
    if (Korvane::Quirvel::IPin* p = Pin(i))
        p->Lower();
}

void SyncJackOut::Handle(sync_trig_data_t* event)
{
    if ((event->flags & 0x04) == 0)
        return;
    switch (event->type) {
    case 0:  // stop
        Lower(kRunPin);
        Lower(kClockPin);
        Raise(kStopPin);
        break;
    case 1:  // start
    case 6:
        Lower(kRunPin);
        Lower(kClockPin);
        Raise(kRunPin);
        lastStart = Now();
        break;
    case 5:  // pause
        Lower(kClockPin);
        break;
    case 7:  // clock pulse
        Pulse(false);
        break;
    case 12:  // run line off
        Lower(kRunPin);
        break;
    default:
        break;
    }
}

void SyncJackOut::Pulse(bool force)
{
    const std::uint32_t now = Now();
    const bool owed = pendingRise != 0 || pendingFall != 0;
    // Unsigned subtraction keeps the spacing right when the clock wraps. While changes are owed, a
    // new pulse queues behind them, and only the forced call from Service pays.
    if (now - lastToggle >= kMinEdgeSpacing && (force || !owed)) {
        probed = 0;
        // Each change pays one owed change. A line that does not read back
        // what was written (a dummy reads low) would otherwise never pay the
        // other direction, and the backlog would never drain.
        if (IsHigh(kClockPin)) {
            Lower(kClockPin);
            if (pendingFall > 0)
                --pendingFall;
            else if (pendingRise > 0)
                --pendingRise;
        } else {
            Raise(kClockPin);
            if (pendingRise > 0)
                --pendingRise;
            else if (pendingFall > 0)
                --pendingFall;
        }
        lastToggle = now;
        return;
    }
    // The level is read once when a backlog begins; later pulses flip expectHigh instead. From a
    // low line, two early pulses owe one rise, then one fall.
    if (probed == 0 && !owed) {
        probed = 1;
        expectHigh = IsHigh(kClockPin) ? 1 : 0;
    }
    if (force)
        return;
    // A backlog that can no longer be counted stays at its largest value.
    if (expectHigh != 0) {
        if (pendingFall != 0xFFFF)
            ++pendingFall;
    } else if (pendingRise != 0xFFFF) {
        ++pendingRise;
    }
    expectHigh ^= 1u;
}

void SyncJackOut::Service()
{
    if (pendingRise != 0 || pendingFall != 0)
        Pulse(true);
    const std::uint32_t now = Now();
    if (autoRelease == 1 && now - lastToggle > kAutoReleaseAfter && IsHigh(kClockPin))
        Lower(kClockPin);
    if (IsHigh(kStopPin) && now - lastStart > kStopHold)
        Lower(kStopPin);
}
