// The sequencer's two counters, built like hardware timers: a counter with a
// period, four compare channels and callbacks.
//
// - ManualTimer: the tick timer, a 16-bit count of sequencer ticks (480 per
//   quarter note), advanced only by explicit calls.
// - EmulatedTimer: the time base, the same counter fed with audio samples
//   converted to 100 ns ticks; its period is one sequencer tick at the
//   current tempo and each wrap advances the tick timer by one (the owner
//   installs that wrap callback).
//
// Both are used on the audio thread only; callbacks run synchronously
// inside Advance.
#pragma once

#include <cstdint>

#include "seqcore/SeqCallback.h"

namespace Korvane::Quirvel::Sequencer {

// The timer interface the sequencer tasks program. The unnamed operations
// keep their places in the table and do nothing.
class ITimer {
public:
    virtual void Reset() = 0;
    virtual void Restart() = 0;
    virtual void Unused2() = 0;
    virtual void SetDivisor(std::uint16_t d) = 0;
    virtual void SetPeriod(std::uint16_t p) = 0;
    virtual void SetCount(std::uint16_t c) = 0;
    virtual std::uint16_t GetCount() = 0;
    virtual void SetCompare(std::uint8_t channel, std::uint16_t value) = 0;
    virtual std::uint16_t GetCompare(std::uint8_t channel) = 0;
    virtual void Unused9(std::uint16_t value) = 0;
    virtual void EnableChannel(std::uint8_t channel) = 0;
    virtual void Unused11() = 0;
    virtual void DisableChannel(std::uint8_t channel) = 0;
    virtual void Unused13() = 0;
    virtual void Unused14() = 0;
    virtual void NotifyCount() = 0;

protected:
    // Timers are members of their owner and die with it; nobody deletes one
    // through this interface.
    ~ITimer() = default;
};

// Called with a 16-bit value: the period on a wrap, the count on a compare
// match or a notification.
using TimerCallback = Korvane::Quirvel::SeqCallback<void(std::uint16_t)>;

class ManualTimer : public ITimer {
public:
    static constexpr int kChannels = 4;

    ManualTimer() = default;
    ManualTimer(const ManualTimer&) = delete;
    ManualTimer& operator=(const ManualTimer&) = delete;

    void Reset() override;
    // Enables channels 0..3, then resets through the virtual call.
    void Restart() override;
    void Unused2() override {}
    void SetDivisor(std::uint16_t) override {}
    void SetPeriod(std::uint16_t p) override { period_ = p; }
    void SetCount(std::uint16_t c) override { count_ = c; }
    std::uint16_t GetCount() override { return static_cast<std::uint16_t>(count_); }
    // Channel numbers must be 0..3; the value is kept as 16 bits.
    void SetCompare(std::uint8_t channel, std::uint16_t value) override;
    std::uint16_t GetCompare(std::uint8_t channel) override;
    void Unused9(std::uint16_t) override {}
    void EnableChannel(std::uint8_t channel) override;
    void Unused11() override {}
    void DisableChannel(std::uint8_t channel) override;
    void Unused13() override {}
    void Unused14() override {}
    // Calls the wrap callback, when one is installed, with the current count.
    void NotifyCount() override;

    // Moves the count n ticks on, jumping from event to event: every compare
    // match on the way fires in channel order, and the count wraps (calling
    // the wrap callback with the period) each time it reaches the period.
    // Advance(0) does nothing.
    void Advance(std::uint32_t n);

    void SetWrapCallback(TimerCallback cb) noexcept { wrap_ = cb; }
    // Channel numbers must be 0..3.
    void SetCompareCallback(std::uint8_t channel, TimerCallback cb) noexcept;

    std::uint16_t Period() const noexcept { return period_; }
    std::uint32_t EnableMask() const noexcept { return enableMask_; }
    bool ChannelEnabled(std::uint8_t channel) const noexcept { return (enableMask_ >> channel) & 1u; }

private:
    // The nearest enabled compare value at or after the count, or
    // period + 1 when there is none.
    std::uint32_t NextEvent() const noexcept;

    std::uint16_t period_ = 65535;
    std::uint32_t count_ = 0;
    TimerCallback wrap_{};
    TimerCallback compareCb_[kChannels]{};
    std::uint32_t compare_[kChannels] = {0, 0, 0, 0};
    std::uint32_t enableMask_ = 0;
};

class EmulatedTimer final : public ManualTimer {
public:
    static constexpr double kTickConstant = 240'000'000.0;  // ticks per second with divisor 1

    // count = 0 and carry = 0.
    void Reset() override;
    // divisor = d + 1. d is limited to 65534, so the divisor never wraps to 0.
    void SetDivisor(std::uint16_t d) override;

    // Sets the sample rate and recomputes the ticks per sample; a rate that
    // is not positive gives 0 ticks per sample (the time base stands still).
    void SetSampleRate(double rate) noexcept;

    // One block: ticks = round(frames x ticks per sample + carry), halves
    // away from zero; the rest is carried to the next block. Advances by the
    // ticks and returns them.
    std::uint32_t AdvanceSamples(std::uint32_t frames);

    double SampleRate() const noexcept { return sampleRate_; }
    double TicksPerSample() const noexcept { return ticksPerSample_; }
    double Carry() const noexcept { return carry_; }
    std::uint16_t Divisor() const noexcept { return divisor_; }

private:
    void UpdateTicksPerSample() noexcept;

    double sampleRate_ = 0.0;
    double tickConstant_ = kTickConstant;
    double ticksPerSample_ = 0.0;
    double carry_ = 0.0;
    std::uint16_t divisor_ = 1;
};

// The time-base period for a tempo in hundredths of a beat per minute: one
// sequencer tick (1/480 quarter note) in 100 ns units, minus one. The tempo
// is limited to 30.00..240.00 beats per minute (3,000..24,000), so the
// period always fits 16 bits and is never divided by zero: 120.00 gives
// 10,415, 30.00 gives 41,665, 240.00 gives 5,207.
std::uint16_t TempoPeriod(std::uint32_t tempoHundredths) noexcept;

inline constexpr std::uint32_t kMinTempo = 3'000;   // 30.00 beats per minute
inline constexpr std::uint32_t kMaxTempo = 24'000;  // 240.00 beats per minute

constexpr std::uint32_t ClampTempo(std::uint32_t t) noexcept
{
    return t < kMinTempo ? kMinTempo : (t > kMaxTempo ? kMaxTempo : t);
}

}  // namespace Korvane::Quirvel::Sequencer
