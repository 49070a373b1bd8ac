/*
 * Replaces the symbols of chosen X keys for the lifetime of one object. The constructor saves each
 * key's current symbols before it writes the new letters, and the destructor writes the saved ones
 * back with the same symbol count per key. The mapping belongs to the X server, so its other
 * clients see the change too. Without a display both do nothing.
 */
#include "KeyboardLayout.h"

#include <cctype>

#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

namespace Korvane::WrapperLib::Testing {

namespace {

::Display* ToolkitDisplay()
{
    auto* system = juce::XWindowSystem::getInstance();
    return system != nullptr ? system->getDisplay() : nullptr;
}

// The keys' symbols, `perCode` of them for each key in turn.
void SetSymbols(::Display* display, int code, int perCode, std::vector<KeySym> symbols)
{
    // The server expects exactly perCode symbols: with perCode 7, the four letters are followed by
    // three NoSymbol entries.
    symbols.resize(static_cast<size_t>(perCode), NoSymbol);
    XChangeKeyboardMapping(display, code, perCode, symbols.data(), 1);
}

} // namespace

ScopedKeyboardLayout::ScopedKeyboardLayout(const std::vector<std::pair<int, char>>& keys)
{
    ::Display* display = ToolkitDisplay();
    if (display == nullptr)
        return;
    XLockDisplay(display);
    for (const auto& [code, letter] : keys)
    {
        int perCode = 0;
        KeySym* old = XGetKeyboardMapping(display, static_cast<KeyCode>(code), 1, &perCode);
        if (old == nullptr)
            continue;
        mPerCode = perCode;
        mSaved.push_back({code, std::vector<unsigned long>(old, old + perCode)});
        XFree(old);
        const auto lower = static_cast<KeySym>(letter);
        const auto upper = static_cast<KeySym>(std::toupper(letter));
        SetSymbols(display, code, perCode, {lower, upper, lower, upper});
    }
    // XSync waits until the server has handled the requests; False keeps the events already
    // queued.
    XSync(display, False);
    XUnlockDisplay(display);
    mReady = !mSaved.empty();
}

ScopedKeyboardLayout::~ScopedKeyboardLayout()
{
    ::Display* display = ToolkitDisplay();
    if (display == nullptr)
        return;
    XLockDisplay(display);
    for (const auto& [code, symbols] : mSaved)
        SetSymbols(display, code, mPerCode, std::vector<KeySym>(symbols.begin(), symbols.end()));
    XSync(display, False);
    XUnlockDisplay(display);
}

} // namespace Korvane::WrapperLib::Testing
