#pragma once
// The look of the tutorial editor's buttons: flat fills in the button's own
// colour, lighter or darker while hovered and pressed, with square corners
// on the sides where a button joins its neighbour.
#include "jucekorvanelib/graphics/ALookAndFeel.h"

namespace Korvane::JuceKorvaneLib::TutoEditor {

class TELookAndFeel : public ALookAndFeel
{
public:
    TELookAndFeel() : ALookAndFeel(KeepTables{}) {}

    void drawButtonBackground(juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                              bool highlighted, bool down) override;

    // The colour a pressed (0.2) or hovered (0.05) button is filled with:
    // black over a bright colour, white over a dark one.
    static juce::Colour Contrasting(juce::Colour colour, float amount);
    static float PerceivedBrightness(juce::Colour colour);
};

}  // namespace Korvane::JuceKorvaneLib::TutoEditor
