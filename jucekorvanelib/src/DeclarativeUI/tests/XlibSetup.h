#pragma once
// The X display seen from the tests, without Xlib's headers (their macros
// clash with ordinary names).
#include <cstdint>

namespace WidgetTest {

// The colour (0xRRGGBB) that the X server shows at (x, y) of a window, child
// windows included (the OpenGL context draws into one); 0 when the window
// cannot be read.
uint32_t ReadWindowPixel(void* windowHandle, int x, int y);

}  // namespace WidgetTest
