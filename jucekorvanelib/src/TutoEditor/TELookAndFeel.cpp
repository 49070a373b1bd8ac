/*
 * Paints the tutorial editor's button backgrounds: the base colour is adjusted for focus, enabled
 * state and mouse state, then filled and outlined.
 */
#include "jucekorvanelib/TutoEditor/TELookAndFeel.h"

#include <cmath>

namespace Korvane::JuceKorvaneLib::TutoEditor {

float TELookAndFeel::PerceivedBrightness(juce::Colour colour)
{
    const float r = colour.getFloatRed();
    const float g = colour.getFloatGreen();
    const float b = colour.getFloatBlue();
    // The weights add up to 1, so black gives 0 and white 1. Pure green gives about 0.83 and is
    // contrasted with black, pure blue about 0.26 and is contrasted with white.
    return std::sqrt(0.241f * r * r + 0.691f * g * g + 0.068f * b * b);
}

juce::Colour TELookAndFeel::Contrasting(juce::Colour colour, float amount)
{
    const juce::Colour over = PerceivedBrightness(colour) >= 0.5f ? juce::Colours::black : juce::Colours::white;
    return colour.overlaidWith(over.withAlpha(amount));
}

void TELookAndFeel::drawButtonBackground(juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                                         bool highlighted, bool down)
{
    // A 100 by 20 button gets 99 by 19 at (0.5, 0.5), so a one-pixel stroke centred on the path
    // stays inside the component.
    const auto bounds = button.getLocalBounds().toFloat().withTrimmedRight(1.0f).withTrimmedBottom(1.0f)
                            .withPosition(0.5f, 0.5f);
    juce::Colour colour = backgroundColour.withMultipliedSaturation(button.hasKeyboardFocus(true) ? 1.3f : 0.9f);
    if (!button.isEnabled())
        colour = colour.withMultipliedAlpha(0.5f);
    // Pressed wins over hovered, so the two overlays never add up.
    if (down)
        colour = Contrasting(colour, 0.2f);
    else if (highlighted)
        colour = Contrasting(colour, 0.05f);
    const juce::Colour outline = findColour(juce::ComboBox::outlineColourId);

    const bool left = button.isConnectedOnLeft();
    const bool right = button.isConnectedOnRight();
    g.setColour(colour);
    // Only joined buttons take the path; a free-standing one is a plain rectangle.
    if (left || right) {
        juce::Path path;
        path.addRoundedRectangle(bounds.getX(), bounds.getY(), bounds.getWidth(), bounds.getHeight(), 6.0f, 6.0f,
                                 !left, !right, !left, !right);
        g.fillPath(path);
        g.setColour(outline);
        g.strokePath(path, juce::PathStrokeType(1.0f));
    } else {
        g.fillRect(bounds);
        g.setColour(outline);
        g.drawRect(bounds, 1.0f);
    }
}

}  // namespace Korvane::JuceKorvaneLib::TutoEditor
