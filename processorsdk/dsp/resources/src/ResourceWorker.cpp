// Out-of-line helpers of the resource worker threads.
#include "resources/ResourceManager.h"

#if QV_RESOURCES_HAVE_BASICTOOLS
#include "basictools/Log.h"
#include "basictools/SystemTools.h"
#elif QV_RESOURCES_HAVE_PLATFORM
#include "platform/ThreadNames.h"
#endif

namespace Korvane::dsp::detail {

void NameResourceWorkerThread() noexcept
{
    try
    {
#if QV_RESOURCES_HAVE_BASICTOOLS
        Korvane::SetCurrentThreadName("Resource worker");
#elif QV_RESOURCES_HAVE_PLATFORM
        Korvane::Platform::SetCurrentThreadName("Resource worker");
#endif
    }
    catch (...)
    {
        // An unnamed worker works just as well.
    }
}

void LogWorkerCommandFailure(const char* what) noexcept
{
    try
    {
#if QV_RESOURCES_HAVE_BASICTOOLS
        KLOG_LOC("audio_engine", kLogError, "Resource worker command failed: ", what ? what : "");
#else
        (void)what;
#endif
    }
    catch (...)
    {
    }
}

} // namespace Korvane::dsp::detail
