#include "wrapperlib/VST3/KeyScanCodeX11.h"

#include <algorithm>
#include <cctype>

// The toolkit's X11 layer (its display).
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

namespace Korvane::WrapperLib::KeyScanCodeX11 {

namespace {

// X key codes are the kernel's input codes plus 8, and for the keys of the
// main block those are the PC keyboard's scan codes.
constexpr int kKeyCodeOffset = 8;

// The symbol that a layout shows for this key press; 0 for none. Latin-1
// characters are their own symbols; letters are looked up in lower case
// (the symbol of the key's first level).
KeySym SymbolOf(int32_t keyCode, int32_t character)
{
    auto latin1 = [](int32_t c) -> KeySym {
        if (c >= 'A' && c <= 'Z')
            return static_cast<KeySym>(std::tolower(c));
        return static_cast<KeySym>(c);
    };
    if ((character > 0x20 && character < 0x7f) || (character >= 0xa0 && character <= 0xff))
        return latin1(character);
    if (keyCode == 27)
        return XK_Escape;
    if (keyCode > 0x20 && keyCode < 0x7f)
        return latin1(keyCode);
    return 0;
}

} // namespace

std::optional<int32_t> ScanCodeOf(int32_t keyCode, int32_t character)
{
    auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
    Display* display = system != nullptr ? system->getDisplay() : nullptr;
    if (display == nullptr)
        return std::nullopt;
    const KeySym wanted = SymbolOf(keyCode, character);
    if (wanted == 0)
        return -1;
    // The server's mapping as it is now (a layout change reaches every
    // later key press), its first two levels: the plain and the shifted symbol.
    XLockDisplay(display);
    int first = 0;
    int last = 0;
    XDisplayKeycodes(display, &first, &last);
    int perCode = 0;
    KeySym* map = XGetKeyboardMapping(display, static_cast<KeyCode>(first), last - first + 1, &perCode);
    XUnlockDisplay(display);
    if (map == nullptr)
        return -1;
    int32_t found = -1;
    for (int level = 0; level < std::min(perCode, 2) && found < 0; ++level)
        for (int code = first; code <= last; ++code)
            if (map[(code - first) * perCode + level] == wanted)
            {
                found = code - kKeyCodeOffset;
                break;
            }
    XFree(map);
    return found;
}

} // namespace Korvane::WrapperLib::KeyScanCodeX11
