#pragma once
// A mouse-transparent overlay centred on a point of a multipoint envelope
// editor: two pairs of fading wedges show how far the point's position is
// randomised horizontally and vertically.
#include <string>

#include <juce_gui_basics/juce_gui_basics.h>

#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"

namespace Korvane::JuceKorvaneLib {

class RandomnessMarker : public DeclarativeUI::SmartComponent
{
public:
    RandomnessMarker(const std::string& name, int pointIndex, juce::Point<int> centre);

    void PaintContent(juce::Graphics& g) override;
    void UpdateChildrenBounds() override {}

    int mPointIndex{};
    bool mHighlighted = false;
    juce::Colour mColour{0xFFFFFFFFu};
    int mPointSize = 0;    // diameter of the point (pixels)
    float mAmountX = 0.0f;  // fraction of the width
    float mAmountY = 0.0f;  // fraction of the height
};

}  // namespace Korvane::JuceKorvaneLib
