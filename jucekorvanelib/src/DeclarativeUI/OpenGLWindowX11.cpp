#include "jucekorvanelib/DeclarativeUI/OpenGLWindowX11.h"

#include <GL/glx.h>
#include <X11/Xlib.h>

namespace Korvane::JuceKorvaneLib::DeclarativeUI::OpenGLWindowX11 {

std::optional<std::pair<int, int>> CurrentWindowSize()
{
    // The context's own connection (the toolkit's display), under its lock
    // as the toolkit's own calls on it are.
    ::Display* display = glXGetCurrentDisplay();
    const GLXDrawable drawable = glXGetCurrentDrawable();
    if (display == nullptr || drawable == 0)
        return std::nullopt;
    ::Window root = 0;
    int x = 0;
    int y = 0;
    unsigned width = 0;
    unsigned height = 0;
    unsigned border = 0;
    unsigned depth = 0;
    XLockDisplay(display);
    const Status status = XGetGeometry(display, drawable, &root, &x, &y, &width, &height, &border, &depth);
    XUnlockDisplay(display);
    if (status == 0 || width == 0 || height == 0)
        return std::nullopt;
    return std::pair<int, int>(static_cast<int>(width), static_cast<int>(height));
}

} // namespace Korvane::JuceKorvaneLib::DeclarativeUI::OpenGLWindowX11
