// What a plug-in host does before it loads an editor: Xlib made thread-safe
// (the OpenGL thread talks to the display too) and X errors reported instead
// of ending the process (without a window manager some atoms do not exist).
// Kept apart from the tests: Xlib's macros clash with ordinary names.
#include <cstdio>

#include <X11/Xlib.h>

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
