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
    auto* x = juce::X11Symbols::getInstance();
    int queued = 0;
    int fd = -1;
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        // Only what Xlib holds already: nothing is read or flushed here.
        queued = x->xEventsQueued(display, QueuedAlready);
        fd = x->xConnectionNumber(display);
    }
    if (queued <= 0 || fd < 0)
        return false;
    // The toolkit's own callback for its connection reads the queue empty.
    juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd(fd);
    return true;
}

} // namespace Korvane::WrapperLib
