// X errors are reported on standard error instead of ending the program: a
// display without a window manager lacks some of the atoms the window asks
// for (always on top, the window type). Kept apart: Xlib's macros clash with
// ordinary names.
#include <cstdio>

#include <X11/Xlib.h>

namespace Korvane::Updater {

namespace {
int ReportXError(Display*, XErrorEvent* e)
{
    std::fprintf(stderr, "X error %d on request %d\n", e->error_code, e->request_code);
    return 0;
}
} // namespace

void ReportXErrorsInsteadOfExiting()
{
    XInitThreads();
    XSetErrorHandler(ReportXError);
}

} // namespace Korvane::Updater
