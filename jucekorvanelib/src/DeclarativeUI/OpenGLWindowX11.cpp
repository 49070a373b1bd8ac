#include "jucekorvanelib/DeclarativeUI/OpenGLWindowX11.h"

#include <cstdlib>

#include <GL/glx.h>
#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <xcb/xcb.h>

namespace Korvane::JuceKorvaneLib::DeclarativeUI::OpenGLWindowX11 {

std::optional<std::pair<int, int>> CurrentWindowSize()
{
    // The question goes to the context's connection (the toolkit's display)
    // through its XCB side, without Xlib's display lock: its answer, or its
    // error when the window is gone (the host may destroy it between two
    // frames), comes back here alone. Through Xlib, under that lock, another
    // thread of the connection that read an earlier error (that thread's
    // reply came after it) hands it to the error handler only once it holds
    // the lock, while this thread waits for that thread to have done with
    // the error before it reads its own reply: both would wait for ever.
    ::Display* display = glXGetCurrentDisplay();
    const GLXDrawable drawable = glXGetCurrentDrawable();
    if (display == nullptr || drawable == 0)
        return std::nullopt;
    xcb_connection_t* connection = XGetXCBConnection(display);
    if (connection == nullptr || xcb_connection_has_error(connection) != 0)
        return std::nullopt;
    xcb_generic_error_t* error = nullptr;
    xcb_get_geometry_reply_t* reply = xcb_get_geometry_reply(
        connection, xcb_get_geometry(connection, static_cast<xcb_drawable_t>(drawable)), &error);
    std::free(error);
    if (reply == nullptr)
        return std::nullopt;
    const int width = reply->width;
    const int height = reply->height;
    std::free(reply);
    if (width == 0 || height == 0)
        return std::nullopt;
    return std::pair<int, int>(width, height);
}

} // namespace Korvane::JuceKorvaneLib::DeclarativeUI::OpenGLWindowX11
