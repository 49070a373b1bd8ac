#pragma once
// Scope timer: logs "name : N ms" (or micros) when it goes out of scope. The
// line is only formatted when its category is enabled at its level; nothing
// is allocated or logged while the measured work runs.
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
    CTiming(const CTiming&) = delete;
    CTiming& operator=(const CTiming&) = delete;
    virtual ~CTiming()
    {
        try
        {
            WriteLine(GetElapsed());
        }
        catch (...)
        {
            // a timer never throws out of its destructor
        }
    }
    // "ms" or "micros".
    virtual std::string GetUnit() const { return mMilliseconds ? "ms" : "micros"; }
    const std::string& GetName() const { return mName; }

    // Elapsed time in the timer's unit, frozen at the first call.
    int64_t GetElapsed()
    {
        if (mEnd == 0)
            mEnd = Now();
        return (mEnd - mStart) / (mMilliseconds ? 1000000 : 1000);
    }

protected:
    // The report line "name : elapsed unit" in the timer's category and level.
    void WriteLine(int64_t elapsed) const { CLog::Log(mCategory, mLevel, mName, " : ", elapsed, " ", GetUnit()); }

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
