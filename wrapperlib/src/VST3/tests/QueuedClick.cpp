/*
 * Sends a synthetic click over JUCE's own X connection and checks that it sits in Xlib's memory,
 * where polling the socket would not reveal it.
 */
#include "QueuedClick.h"

#include <poll.h>

#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

namespace Korvane::WrapperLib::Testing {

namespace {

::Display* ToolkitDisplay()
{
    auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
    return system != nullptr ? system->getDisplay() : nullptr;
}

} // namespace

bool QueueClickOnToolkitConnection(unsigned long window, int x, int y)
{
    ::Display* display = ToolkitDisplay();
    if (display == nullptr)
        return false;
    // Held until return, so no other thread taking this lock can remove events between the two
    // counts.
    juce::XWindowSystemUtilities::ScopedXLock lock;
    const int before = XEventsQueued(display, QueuedAlready);
    for (const int type : {ButtonPress, ButtonRelease})
    {
        XEvent event{};
        event.xbutton.type = type;
        event.xbutton.display = display;
        event.xbutton.window = static_cast<Window>(window);
        event.xbutton.root = DefaultRootWindow(display);
        event.xbutton.x = x;
        event.xbutton.y = y;
        event.xbutton.button = Button1;
        // X gives the button state just before the event, so only the release shows the button
        // down.
        event.xbutton.state = type == ButtonRelease ? Button1Mask : 0;
        event.xbutton.same_screen = True;
        XSendEvent(display, static_cast<Window>(window), False,
                   type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &event);
    }
    // The answer comes after both events: Xlib queues them while it waits.
    XSync(display, False);
    pollfd connection{ConnectionNumber(display), POLLIN, 0};
    const bool quiet = ::poll(&connection, 1, 0) == 0;
    // With 3 events queued before, at least 5 must be queued now; unrelated events may add more.
    return quiet && XEventsQueued(display, QueuedAlready) >= before + 2;
}

} // namespace Korvane::WrapperLib::Testing
