// What a plug-in host does before it loads an editor: Xlib made thread-safe
// (the OpenGL thread talks to the display too) and X errors reported instead
// of ending the process (without a window manager some atoms do not exist);
// and the window pixels the X server shows. Kept apart from the tests:
// Xlib's macros clash with ordinary names.
#include "XlibSetup.h"

#include <cstdio>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "testsupport/PixelColour.h"

namespace {

int ReportXError(Display*, XErrorEvent* e)
{
    std::fprintf(stderr, "X error %d on request %d\n", e->error_code, e->request_code);
    return 0;
}

const bool kXReady = [] {
    XInitThreads();
    XSetErrorHandler(ReportXError);
    return true;
}();

}  // namespace

namespace WidgetTest {

uint32_t ReadWindowPixel(void* windowHandle, int x, int y)
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return 0;
    const auto window = static_cast<Window>(reinterpret_cast<uintptr_t>(windowHandle));
    uint32_t colour = 0;
    if (XImage* image = XGetImage(display, window, x, y, 1, 1, AllPlanes, ZPixmap))
    {
        colour = Korvane::TestSupport::PixelColour(XGetPixel(image, 0, 0), image->red_mask, image->green_mask,
                                                   image->blue_mask);
        XDestroyImage(image);
    }
    XCloseDisplay(display);
    return colour;
}

}  // namespace WidgetTest
