#include "jucekorvanelib/debug/ScopedTimer.h"

namespace Korvane::JuceKorvaneLib::Performance {

ScopedTimer::ScopedTimer(const char* name, IPerformanceManager* manager, int32_t level)
    : CTiming(name != nullptr ? name : "", level, "timing"), mManager(manager)
{
}

ScopedTimer::~ScopedTimer()
{
    try
    {
        // Freezes the end: the log line written by the base shows the same value.
        const int64_t elapsed = GetElapsed();
        if (mManager != nullptr)
            mManager->SetNamedValue(mName, "ms", static_cast<float>(static_cast<int32_t>(elapsed)));
    }
    catch (...)
    {
        // a timer never throws out of its destructor
    }
}

} // namespace Korvane::JuceKorvaneLib::Performance
