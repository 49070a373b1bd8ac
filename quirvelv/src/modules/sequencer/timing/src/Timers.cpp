#include "seqtiming/Timers.h"

#include <cmath>

namespace Korvane::Quirvel::Sequencer {

void ManualTimer::Reset()
{
    count_ = 0;
}

void ManualTimer::Restart()
{
    enableMask_ |= 0xFu;
    Reset();
}

void ManualTimer::SetCompare(std::uint8_t channel, std::uint16_t value)
{
    compare_[channel] = value;
}

std::uint16_t ManualTimer::GetCompare(std::uint8_t channel)
{
    return static_cast<std::uint16_t>(compare_[channel]);
}

void ManualTimer::EnableChannel(std::uint8_t channel)
{
    enableMask_ |= 1u << channel;
}

void ManualTimer::DisableChannel(std::uint8_t channel)
{
    enableMask_ &= ~(1u << channel);
}

void ManualTimer::NotifyCount()
{
    if (wrap_)
        wrap_(static_cast<std::uint16_t>(count_));
}

void ManualTimer::SetCompareCallback(std::uint8_t channel, TimerCallback cb) noexcept
{
    compareCb_[channel] = cb;
}

std::uint32_t ManualTimer::NextEvent() const noexcept
{
    std::uint32_t next = static_cast<std::uint32_t>(period_) + 1u;
    for (int ch = 0; ch < kChannels; ++ch) {
        if (((enableMask_ >> ch) & 1u) != 0 && compare_[ch] >= count_ && compare_[ch] < next)
            next = compare_[ch];
    }
    return next;
}

void ManualTimer::Advance(std::uint32_t n)
{
    std::uint32_t b = count_;
    std::uint32_t r = n;
    while (r != 0) {
        const std::uint32_t e = NextEvent();
        const std::uint32_t target = e < b + r ? e : b + r;
        // A compare value at the current count does not hold the counter.
        // A count that a callback left above the period also moves on by
        // one, so it is wrapped below instead of stepping backwards.
        const std::uint32_t step = target > b ? target - b : 1u;
        r -= step;
        count_ = b + step;

        for (int ch = 0; ch < kChannels; ++ch) {
            if (((enableMask_ >> ch) & 1u) != 0 && compare_[ch] == count_ && compareCb_[ch])
                compareCb_[ch](static_cast<std::uint16_t>(count_));
        }

        if (count_ >= period_) {
            if (wrap_)
                wrap_(period_);
            // The period is read again: a callback that changed it takes
            // effect at once. A callback that moved the count below the
            // period leaves it where it put it.
            if (count_ >= period_)
                count_ -= period_;
        }
        b = count_;
    }
}

void EmulatedTimer::Reset()
{
    ManualTimer::Reset();
    carry_ = 0.0;
}

void EmulatedTimer::SetDivisor(std::uint16_t d)
{
    // d + 1 must stay representable: 65535 would wrap the divisor to 0.
    if (d > 65534)
        d = 65534;
    divisor_ = static_cast<std::uint16_t>(d + 1);
    UpdateTicksPerSample();
}

void EmulatedTimer::SetSampleRate(double rate) noexcept
{
    sampleRate_ = rate;
    UpdateTicksPerSample();
}

void EmulatedTimer::UpdateTicksPerSample() noexcept
{
    if (sampleRate_ > 0.0 && divisor_ != 0)
        ticksPerSample_ = tickConstant_ / sampleRate_ / static_cast<double>(divisor_);
    else
        ticksPerSample_ = 0.0;
}

std::uint32_t EmulatedTimer::AdvanceSamples(std::uint32_t frames)
{
    const double exact = static_cast<double>(frames) * ticksPerSample_ + carry_;
    double rounded = std::round(exact);
    if (rounded < 0.0)
        rounded = 0.0;
    const auto ticks = static_cast<std::uint32_t>(rounded);
    carry_ = exact - rounded;
    Advance(ticks);
    return ticks;
}

std::uint16_t TempoPeriod(std::uint32_t tempoHundredths) noexcept
{
    const std::uint32_t t = ClampTempo(tempoHundredths);
    return static_cast<std::uint16_t>(1'200'000'000u / (t * 480u / 50u) - 1u);
}

}  // namespace Korvane::Quirvel::Sequencer
