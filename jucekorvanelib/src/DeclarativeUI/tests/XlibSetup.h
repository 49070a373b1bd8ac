#pragma once
// The X display seen from the tests, without Xlib's headers (their macros
// clash with ordinary names).
#include <cstdint>

namespace WidgetTest {

// The colour (0xRRGGBB) that the X server shows at (x, y) of a window, child
// windows included (the OpenGL context draws into one); 0 when the window
// cannot be read.
uint32_t ReadWindowPixel(void* windowHandle, int x, int y);

// Destroys the child windows of an X window through a connection of its own,
// as a host destroys its window with the plug-in's windows inside it; answers
// how many it destroyed.
int DestroyChildWindows(void* windowHandle);

// Has the server tell the window's client that the whole window needs
// drawing (an exposure), through a connection of its own.
void ExposeWindow(void* windowHandle);

// Counts the X errors that reach Xlib's error handler while it exists (the
// handler before it is put back afterwards), and apart those reported to a
// thread while that thread was marked (MarkThread).
class XErrorCount
{
public:
    XErrorCount();
    ~XErrorCount();
    XErrorCount(const XErrorCount&) = delete;
    XErrorCount& operator=(const XErrorCount&) = delete;

    int All() const;
    int OnMarkedThreads() const;
    // The request code of the last error counted on a marked thread (0: none).
    int LastMarkedRequest() const;
    // Marks or unmarks the calling thread.
    static void MarkThread(bool marked);
};

}  // namespace WidgetTest
