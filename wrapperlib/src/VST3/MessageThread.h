#pragma once
// Where the plug-in's message thread runs on Linux. The GUI toolkit's message
// queue and timers are served either by the host's UI thread, through the
// run loop (Steinberg::Linux::IRunLoop) that the host offers in its context,
// or, when the host offers none, by a thread of the module. The choice is made
// by the first instance of the process and kept until the last instance goes:
// either way posted messages and timers never pile up, and no host call waits
// for the message thread.
//
// A host may also end its process (exit) while instances live and their
// editors are open: the process's static objects are then destroyed while the
// module's threads still run, and the editors' threads (the message thread,
// the OpenGL renderer) use the toolkit's static objects. From the first
// instance to the last, a step of the process's end (basictools/ProcessEnd.h)
// runs every registered ExitStep on the message thread and stops the module's
// message thread.
#include <cstdint>
#include <functional>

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

    // True once the process's end has stopped (or is stopping) the module's
    // message thread: work for it can no longer be waited for.
    static bool EndedWithProcess();

    // Runs `work` where no message-thread callback (message, timer, posted
    // call) can be under way: at once on the message thread or without one;
    // from another thread while holding the toolkit's message lock, which is
    // tried for a bounded time without waiting on anything the host holds.
    // False, with `work` not run, when the lock cannot be had in time.
    // `work` must not wait for the message thread.
    static bool RunAwayFromCallbacks(const std::function<void()>& work);

    // Work for the message thread at the end of the process while it exists
    // (an open editor stops its drawing); steps run in the reverse order of
    // their registration, never after their destruction.
    class ExitStep
    {
    public:
        explicit ExitStep(std::function<void()> work);
        ~ExitStep();
        ExitStep(const ExitStep&) = delete;
        ExitStep& operator=(const ExitStep&) = delete;

    private:
        uint64_t mId = 0;
    };
};

} // namespace Korvane::WrapperLib
