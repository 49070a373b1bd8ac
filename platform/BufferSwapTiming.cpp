#include "platform/BufferSwapTiming.h"

#include <chrono>

#include <GL/glx.h>

namespace Korvane::Platform::BufferSwapTiming {
namespace {

struct Pending
{
    Listener listener = nullptr;
    void* user = nullptr;
};

thread_local Pending tPending;

} // namespace

void CallAfterNextSwap(Listener listener, void* user)
{
    tPending = Pending{listener, user};
}

void Cancel(void* user)
{
    if (tPending.user == user)
        tPending = Pending{};
}

} // namespace Korvane::Platform::BufferSwapTiming

// The linker sends the toolkit's calls here (--wrap=glXSwapBuffers) and
// __real_glXSwapBuffers to the library's own function.
extern "C" void __real_glXSwapBuffers(Display* display, GLXDrawable drawable);

extern "C" void __wrap_glXSwapBuffers(Display* display, GLXDrawable drawable)
{
    using namespace Korvane::Platform::BufferSwapTiming;
    const auto start = std::chrono::steady_clock::now();
    __real_glXSwapBuffers(display, drawable);
    const Pending pending = tPending;
    if (pending.listener == nullptr)
        return;
    tPending = Pending{};
    const auto elapsed = std::chrono::steady_clock::now() - start;
    pending.listener(pending.user, std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count());
}
