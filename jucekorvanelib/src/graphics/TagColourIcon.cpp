/*
 * Paints a disc or ring on a transparent 100 by 100 image. The ring's stroke of 10 straddles a
 * 70-wide ellipse, so it spans 10 to 90.
 */
#include "jucekorvanelib/graphics/TagColourIcon.h"

#include "jucekorvanelib/graphics/AColour.h"

namespace Korvane::JuceKorvaneLib {

juce::Image CreateTagColourIcon(const std::string& colour, bool filled)
{
    juce::Image image(juce::Image::ARGB, 100, 100, true);
    const juce::Colour c = AColour::ParseColourOrThrow(colour);
    juce::Graphics g(image);
    g.setColour(c);
    if (filled)
        g.fillEllipse(0.0f, 0.0f, 100.0f, 100.0f);
    else
        g.drawEllipse(15.0f, 15.0f, 70.0f, 70.0f, 10.0f);
    return image;
}

}  // namespace Korvane::JuceKorvaneLib
