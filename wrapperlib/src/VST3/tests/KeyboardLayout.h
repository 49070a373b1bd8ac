#pragma once
// Another keyboard layout on the toolkit's display for a while: the keys
// given get other letters, as a French or a German layout prints them.
#include <utility>
#include <vector>

namespace Korvane::WrapperLib::Testing {

class ScopedKeyboardLayout
{
public:
    // Each (X key code, lower-case letter): the key gives that letter, and
    // its upper case with Shift. False from Ready() without a display.
    explicit ScopedKeyboardLayout(const std::vector<std::pair<int, char>>& keys);
    // The keys get their previous symbols back.
    ~ScopedKeyboardLayout();
    ScopedKeyboardLayout(const ScopedKeyboardLayout&) = delete;
    ScopedKeyboardLayout& operator=(const ScopedKeyboardLayout&) = delete;
    bool Ready() const { return mReady; }

private:
    bool mReady = false;
    int mPerCode = 0;
    std::vector<std::pair<int, std::vector<unsigned long>>> mSaved;
};

} // namespace Korvane::WrapperLib::Testing
