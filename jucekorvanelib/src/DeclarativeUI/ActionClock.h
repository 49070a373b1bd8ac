#pragma once
// The monotonic clock that drives the animations of actions and widgets, in
// nanoseconds. Tests replace it to drive movements without waiting.
#include <cstdint>
#include <functional>

namespace Korvane::JuceKorvaneLib::DeclarativeUI {

class ActionClock
{
public:
    static int64_t NowNs();
    static void SetSource(std::function<int64_t()> source);
    static void Reset();
    // True while a replaced source drives the clock.
    static bool IsDriven();
};

}  // namespace Korvane::JuceKorvaneLib::DeclarativeUI
