#include "jucekorvanelib/DeclarativeUI/ActionClock.h"

#include <chrono>
#include <utility>

namespace Korvane::JuceKorvaneLib::DeclarativeUI {

namespace {

std::function<int64_t()>& ClockSource()
{
    static std::function<int64_t()> source;
    return source;
}

}  // namespace

int64_t ActionClock::NowNs()
{
    if (const auto& source = ClockSource())
        return source();
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void ActionClock::SetSource(std::function<int64_t()> source)
{
    ClockSource() = std::move(source);
}

void ActionClock::Reset()
{
    ClockSource() = nullptr;
}

bool ActionClock::IsDriven()
{
    return static_cast<bool>(ClockSource());
}

}  // namespace Korvane::JuceKorvaneLib::DeclarativeUI
