#pragma once
// The toolkit numbers the native windows it makes, in order: a test counts
// those a window makes while it opens by the numbers before and after.
#include <juce_gui_basics/juce_gui_basics.h>

namespace Korvane::TestSupport {

// The number the toolkit gives the next native window (a throw-away one's).
inline juce::uint32 NextNativeWindowNumber()
{
    juce::Component probe;
    probe.setSize(10, 10);
    probe.addToDesktop(0);
    const juce::uint32 number = probe.getPeer() != nullptr ? probe.getPeer()->getUniqueID() : 0;
    probe.removeFromDesktop();
    return number;
}

}  // namespace Korvane::TestSupport
