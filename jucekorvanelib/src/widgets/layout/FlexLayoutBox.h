#pragma once
// The toolkit's flex box with one more main-axis justification,
// "space-evenly": the free space of each line is split into (number of items
// + 1) equal gaps, one before each item and one after the last, none when the
// line has no free space.
#include <juce_gui_basics/juce_gui_basics.h>

namespace Korvane::JuceKorvaneLib::DeclarativeUI {

class FlexLayoutBox
{
public:
    enum class Justify { flexStart, flexEnd, center, spaceBetween, spaceAround, spaceEvenly };

    juce::FlexBox box;
    Justify justify = Justify::flexStart;

    // Lays the items of `box` out in the area and gives their components
    // their bounds, as juce::FlexBox::performLayout does.
    void PerformLayout(juce::Rectangle<float> area);
};

}  // namespace Korvane::JuceKorvaneLib::DeclarativeUI
