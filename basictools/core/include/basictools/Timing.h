#pragma once
// Scope timer: logs "name : N ms" (or micros) when it goes out of scope.
#include <chrono>
#include <cstdint>
#include <string>

#include "basictools/Log.h"

namespace Korvane {

class CTiming
{
public:
    CTiming(std::string name, int32_t level = kLogInfo, std::string category = "timing")
        : mName(std::move(name)), mCategory(std::move(category)), mLevel(level), mStart(Now())
    {
    }
    virtual ~CTiming()
    {
        int64_t elapsed = GetElapsed();
        CLog::Log(mCategory, mLevel, mName, " : ", elapsed, " ", GetUnitName());
    }
    virtual std::string GetUnitName() const { return mMilliseconds ? "ms" : "micros"; }

    // Elapsed time in the timer's unit, frozen at the first call.
    int64_t GetElapsed()
    {
        if (mEnd == 0)
            mEnd = Now();
        return (mEnd - mStart) / (mMilliseconds ? 1000000 : 1000);
    }

protected:
    static int64_t Now()
    {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }

    std::string mName;
    std::string mCategory;
    int32_t mLevel;
    bool mMilliseconds = true;
    int64_t mStart;
    int64_t mEnd = 0;
};

} // namespace Korvane
