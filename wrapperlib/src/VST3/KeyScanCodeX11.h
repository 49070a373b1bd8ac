#pragma once
// The physical key of a key press on the editor's X11 display. The toolkit's
// key press carries the key's symbol (what the layout prints on it), not the
// key itself; the display's present keyboard mapping tells which key gives
// that symbol, so a French or German layout plays the same physical keys as
// a US one.
#include <cstdint>
#include <optional>

namespace Korvane::WrapperLib::KeyScanCodeX11 {

// On the message thread: the PC scan code of the key that gives this key
// code or text character (the character wins when it is printable) on the
// display's present mapping, -1 when no key of the layout gives it. None
// without a display.
std::optional<int32_t> ScanCodeOf(int32_t keyCode, int32_t character);

} // namespace Korvane::WrapperLib::KeyScanCodeX11
