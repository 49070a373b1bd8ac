#pragma once
// The X11 window behind the calling thread's current OpenGL context. Kept
// apart so that the X11 headers' macros never meet the toolkit's names.
#include <optional>
#include <utility>

namespace Korvane::JuceKorvaneLib::DeclarativeUI::OpenGLWindowX11 {

// The width and height in pixels that the window the current context draws
// into has on the X server now (a round trip to the server); nullopt without
// a current context or when the server does not tell.
std::optional<std::pair<int, int>> CurrentWindowSize();

} // namespace Korvane::JuceKorvaneLib::DeclarativeUI::OpenGLWindowX11
