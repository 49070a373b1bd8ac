#pragma once
// Where the plug-in's message thread runs on Linux. The GUI toolkit's message
// queue and timers are served either by the host's UI thread, through the
// run loop (Steinberg::Linux::IRunLoop) that the host offers in its context,
// or, when the host offers none, by a thread of the module. The choice is made
// by the first instance of the process and kept until the last instance goes:
// either way posted messages and timers never pile up, and no host call waits
// for the message thread.
#include <cstdint>

namespace Steinberg {
class FUnknown;
}

namespace Korvane::WrapperLib {

class MessageThread
{
public:
    enum class Mode
    {
        kNone,
        kHostRunLoop,
        kModuleThread
    };

    // One reference per initialised instance. The first chooses the mode.
    static void Acquire(Steinberg::FUnknown* hostContext);
    static void Release();
    static Mode GetMode();
    // True on the thread that currently serves the message queue.
    static bool IsMessageThread();
};

} // namespace Korvane::WrapperLib
