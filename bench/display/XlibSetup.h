// Xlib set up for the toolkit's windows under Xvfb, during static
// initialisation (before the toolkit opens the display): thread support
// first, and the errors the server raises for atoms it lacks are not fatal.
#pragma once

#include <X11/Xlib.h>
#undef KeyPress
#undef Bool
#undef Status
#undef None

namespace displaybench {

inline int IgnoreXError(Display*, XErrorEvent*)
{
    return 0;
}

inline const bool kXReady = [] {
    XInitThreads();
    XSetErrorHandler(IgnoreXError);
    return true;
}();

}  // namespace displaybench
