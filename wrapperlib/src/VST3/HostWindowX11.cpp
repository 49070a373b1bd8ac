/*
 * Talks to the X server over one private connection that the first call opens and later calls
 * share. The functions check that connection before they use it, so without an X server nothing is
 * sent. Requests that get no reply are flushed before the function returns.
 */
#include "wrapperlib/VST3/HostWindowX11.h"

#include <X11/Xlib.h>

namespace Korvane::WrapperLib::HostWindowX11 {

namespace {

::Display* HostDisplay()
{
    // A failed open is remembered too: the null stays and the open is not tried again.
    static ::Display* display = XOpenDisplay(nullptr);
    return display;
}

} // namespace

const char* const kWindowManagerAtoms[11] = {"WM_PROTOCOLS",        "WM_TAKE_FOCUS",         "WM_DELETE_WINDOW",
                                             "_NET_WM_PING",        "WM_CHANGE_STATE",       "WM_STATE",
                                             "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE",         "_NET_WM_STATE_HIDDEN",
                                             "_NET_FRAME_EXTENTS",  "_NET_WORKAREA"};

void PrepareWindowManagerAtoms()
{
    ::Display* display = HostDisplay();
    if (display == nullptr)
        return;
    // False asks the server to create a name it lacks.
    for (const char* name : kWindowManagerAtoms)
        XInternAtom(display, name, False);
    XSync(display, False);
}

bool IsWindowViewable(void* window)
{
    if (window == nullptr)
        return false;
    ::Display* display = HostDisplay();
    if (display == nullptr)
        return true;
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, reinterpret_cast<::Window>(window), &attributes) == 0)
        return false;
    // A mapped window under an unmapped ancestor has the state IsUnviewable and gives false.
    return attributes.map_state == IsViewable;
}

void Resize(void* window, int width, int height)
{
    ::Display* display = HostDisplay();
    // X rejects a size of zero, and a negative one would become a huge unsigned value.
    if (window == nullptr || display == nullptr || width <= 0 || height <= 0)
        return;
    XResizeWindow(display, reinterpret_cast<::Window>(window), static_cast<unsigned>(width),
                  static_cast<unsigned>(height));
    XFlush(display);
}

void RequestFocus(void* embedder)
{
    ::Display* display = HostDisplay();
    if (embedder == nullptr || display == nullptr)
        return;
    constexpr long kRequestFocus = 3;  // XEMBED_REQUEST_FOCUS
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = reinterpret_cast<::Window>(embedder);
    event.xclient.message_type = XInternAtom(display, "_XEMBED", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = CurrentTime;
    event.xclient.data.l[1] = kRequestFocus;
    // With an empty event mask the server delivers the message to the client that created the
    // window.
    XSendEvent(display, reinterpret_cast<::Window>(embedder), False, NoEventMask, &event);
    XFlush(display);
}

} // namespace Korvane::WrapperLib::HostWindowX11
