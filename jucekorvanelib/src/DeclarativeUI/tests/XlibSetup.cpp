// What a plug-in host does before it loads an editor: Xlib made thread-safe
// (the OpenGL thread talks to the display too) and X errors reported instead
// of ending the process (without a window manager some atoms do not exist);
// and the window pixels the X server shows. Kept apart from the tests:
// Xlib's macros clash with ordinary names.
#include "XlibSetup.h"

#include <atomic>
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

std::atomic<int> gErrors{0};
std::atomic<int> gMarkedErrors{0};
std::atomic<int> gLastMarkedRequest{0};
thread_local bool tMarked = false;
XErrorHandler gHandlerBefore = nullptr;

int CountXError(Display*, XErrorEvent* e)
{
    gErrors.fetch_add(1);
    if (tMarked)
    {
        gMarkedErrors.fetch_add(1);
        gLastMarkedRequest.store(e->request_code);
    }
    return 0;
}

}  // namespace

namespace WidgetTest {

int DestroyChildWindows(void* windowHandle)
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return 0;
    const auto window = static_cast<Window>(reinterpret_cast<uintptr_t>(windowHandle));
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    int destroyed = 0;
    if (XQueryTree(display, window, &root, &parent, &children, &count) != 0)
    {
        for (unsigned i = 0; i < count; ++i)
        {
            XDestroyWindow(display, children[i]);
            ++destroyed;
        }
        if (children != nullptr)
            XFree(children);
    }
    XSync(display, False);
    XCloseDisplay(display);
    return destroyed;
}

void ExposeWindow(void* windowHandle)
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return;
    XClearArea(display, static_cast<Window>(reinterpret_cast<uintptr_t>(windowHandle)), 0, 0, 0, 0, True);
    XSync(display, False);
    XCloseDisplay(display);
}

XErrorCount::XErrorCount()
{
    gErrors.store(0);
    gMarkedErrors.store(0);
    gLastMarkedRequest.store(0);
    gHandlerBefore = XSetErrorHandler(CountXError);
}

XErrorCount::~XErrorCount()
{
    XSetErrorHandler(gHandlerBefore != nullptr ? gHandlerBefore : ReportXError);
}

int XErrorCount::All() const
{
    return gErrors.load();
}

int XErrorCount::OnMarkedThreads() const
{
    return gMarkedErrors.load();
}

int XErrorCount::LastMarkedRequest() const
{
    return gLastMarkedRequest.load();
}

void XErrorCount::MarkThread(bool marked)
{
    tMarked = marked;
}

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
