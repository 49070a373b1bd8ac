// X errors are reported on standard error instead of ending the program: a
// display without a window manager lacks some of the atoms the window asks
// for (always on top, the window type). Also whether the toolkit has a
// display at all. Kept apart: Xlib's macros clash with
// ordinary names.
#include <cstdio>
#include <cstdlib>
#include <string>

#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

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

std::string WhyNoDisplay()
{
    // The toolkit opens DISPLAY, or ":0.0" when it is not set, and without
    // it has no screen to place a window on.
    auto* system = juce::XWindowSystem::getInstance();
    if (system != nullptr && system->isX11Available() && system->getDisplay() != nullptr)
        return {};
    const char* name = std::getenv("DISPLAY");
    const std::string which = name == nullptr ? std::string("DISPLAY is not set and \":0.0\" cannot be opened")
                              : *name == 0 ? std::string("DISPLAY is empty and \":0.0\" cannot be opened")
                                           : "the X display \"" + std::string(name) + "\" cannot be opened";
    return "Update failed: the updater window cannot be shown: " + which;
}

} // namespace Korvane::Updater
