#pragma once
// The key values that a VST3 host passes to IPlugView::onKeyDown, from the
// documented interface (the SDK that JUCE carries lacks its key-code
// header): the modifier bits and the virtual keys the editor's shortcuts use.
#include <cstdint>

namespace Korvane::WrapperLib::HostKeys {

enum Modifier : int16_t
{
    kShiftKey = 1 << 0,
    kAlternateKey = 1 << 1,
    kCommandKey = 1 << 2,  // Ctrl on Linux and Windows
    kControlKey = 1 << 3   // the Control key of a Mac
};

enum VirtualKey : int16_t
{
    kReturn = 4,
    kEscape = 6,
    kEnter = 19,
    kNumpad0 = 24,
    kNumpad9 = 33,
    kAdd = 35,
    kSubtract = 37,
    kF5 = 44
};

} // namespace Korvane::WrapperLib::HostKeys
