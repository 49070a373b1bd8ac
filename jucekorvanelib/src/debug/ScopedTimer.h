#pragma once
// A scope timer in the category "timing" that, when it goes out of scope,
// hands its elapsed milliseconds to a performance manager and then writes the
// usual timing line.
#include <cstdint>

#include "basictools/Timing.h"
#include "jucekorvanelib/debug/PerformanceManager.h"

namespace Korvane::JuceKorvaneLib::Performance {

class ScopedTimer : public Korvane::CTiming
{
public:
    // `manager` is not owned and may be null (then the timer only logs).
    ScopedTimer(const char* name, IPerformanceManager* manager, int32_t level = kLogInfo);
    ~ScopedTimer() override;

private:
    IPerformanceManager* mManager;
};

} // namespace Korvane::JuceKorvaneLib::Performance
