#include "wrapperlib/VST3/QueuedXEvents.h"

// The toolkit's X11 layer (its display and the Xlib calls it loaded).
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_events/juce_events.h>
#include <juce_events/native/juce_linux_EventLoopInternal.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace Korvane::WrapperLib {

bool DispatchQueuedXEvents()
{
    auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
    ::Display* display = system != nullptr ? system->getDisplay() : nullptr;
    if (display == nullptr)
        return false;
    // Only the length of what Xlib holds already, read without the display's
    // lock: the editor's OpenGL renderer holds that lock through each buffer
    // swap, and this check, every 20 ms, would wait for it each time. A length
    // read while another thread changes it is only a turn early or late; the
    // toolkit's callback reads the queue under the lock.
    const int queued = __atomic_load_n(&QLength(display), __ATOMIC_RELAXED);
    if (queued <= 0)
        return false;
    const int fd = ConnectionNumber(display);
    if (fd < 0)
        return false;
    // The toolkit's own callback for its connection reads the queue empty.
    juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd(fd);
    return true;
}

} // namespace Korvane::WrapperLib
