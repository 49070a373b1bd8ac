#pragma once
// The receiver of the plug-in's timing measurements (load times, editor
// creation, boot). The controller owns one; timers report into it.
#include <string>

namespace Korvane::JuceKorvaneLib::Performance {

class IPerformanceManager
{
public:
    virtual ~IPerformanceManager() = default;
    // Stores the latest value measured under `name`, with its unit text.
    virtual void RecordTiming(const std::string& name, const std::string& unit, float value) = 0;
};

} // namespace Korvane::JuceKorvaneLib::Performance
