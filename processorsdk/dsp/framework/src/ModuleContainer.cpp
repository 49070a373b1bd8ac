/*
 * Builds and logs the error text for a parameter id beyond a container's range; where the log
 * header is not available, the logging function does nothing.
 */
#include "framework/ModuleContainer.h"

#if __has_include("basictools/Log.h")
#include "basictools/Log.h"
#define QV_FRAMEWORK_HAS_LOG 1
#endif

namespace Korvane::dsp::detail {

std::string ParamIdOutOfBoundsMessage(std::uint32_t id, std::uint32_t childParamCount, std::uint32_t additionalCount)
{
    // Position among the container's own parameters, counted from 1: id 17 with 12 child ids is
    // the 6th. The arithmetic is unsigned, so callers must pass an id not below childParamCount.
    // Widening first keeps the + 1 from overflowing 32 bits.
    const std::uint64_t accessing = static_cast<std::uint64_t>(id) - childParamCount + 1;
    std::string text = "ModuleContainer::GetParameterName: paramId ";
    text += std::to_string(id);
    text += " out of bounds. ";
    text += "Accessing ";
    text += std::to_string(accessing);
    text += " additional parameters but only ";
    text += std::to_string(additionalCount);
    text += " ModuleParam are initialized";
    return text;
}

void LogParamIdOutOfBounds(std::uint32_t id, std::uint32_t childParamCount, std::uint32_t additionalCount)
{
#ifdef QV_FRAMEWORK_HAS_LOG
    CLog* log = CLog::GetExisting();
    if (log != nullptr && log->IsEnabled("audio_engine", kLogError))
        log->Write("audio_engine", kLogError, ParamIdOutOfBoundsMessage(id, childParamCount, additionalCount));
#else
    static_cast<void>(id);
    static_cast<void>(childParamCount);
    static_cast<void>(additionalCount);
#endif
}

}  // namespace Korvane::dsp::detail
