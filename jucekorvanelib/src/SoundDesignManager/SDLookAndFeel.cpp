/*
 * Paints scroll bars, button backgrounds and toggles with plain juce::Graphics calls. The methods
 * work from their arguments and the state of the button they are given and keep nothing between
 * paints, so they can run in any order. Within a method the order of the fills matters, because
 * later shapes cover earlier ones.
 */
#include "jucekorvanelib/SoundDesignManager/SDLookAndFeel.h"

namespace Korvane::JuceKorvaneLib::SoundDesignManager {

SDLookAndFeel::SDLookAndFeel() : BaseLookAndFeel("SDLookAndFeel") {}

void SDLookAndFeel::drawScrollbar(juce::Graphics& g, juce::ScrollBar&, int x, int y, int width, int height,
                                  bool isVertical, int thumbStart, int thumbSize, bool, bool)
{
    juce::Rectangle<float> track(static_cast<float>(x), static_cast<float>(y), static_cast<float>(width),
                                 static_cast<float>(height));
    // A bar over 15 pixels in both directions is inset by 1 pixel; a 12-pixel-wide one fills its
    // full width.
    const float inset = width > 15 && height > 15 ? 1.0f : 0.0f;
    track = track.reduced(inset);
    const float thickness = isVertical ? track.getWidth() : track.getHeight();
    g.setColour(juce::Colours::black);
    g.fillRoundedRectangle(track, thickness * 0.5f);
    if (thumbSize <= 0)
        return;
    // The margin plus 1 pixel of visible track at either end. With a 16-pixel-wide vertical bar,
    // thumbStart 40 and thumbSize 60, the thumb runs from 42 to 98 and is 12 wide.
    const float edge = 1.0f + inset;
    juce::Rectangle<float> thumb =
        isVertical ? juce::Rectangle<float>(track.getX() + 1.0f, static_cast<float>(thumbStart) + edge,
                                            track.getWidth() - 2.0f, static_cast<float>(thumbSize) - 2.0f * edge)
                   : juce::Rectangle<float>(static_cast<float>(thumbStart) + edge, track.getY() + 1.0f,
                                            static_cast<float>(thumbSize) - 2.0f * edge, track.getHeight() - 2.0f);
    const float corner = (isVertical ? thumb.getWidth() : thumb.getHeight()) * 0.5f;
    g.setColour(juce::Colours::white);
    g.fillRoundedRectangle(thumb, corner);
    const float barThickness = isVertical ? static_cast<float>(width) : static_cast<float>(height);
    const auto shade = [&](juce::Rectangle<float> area) {
        juce::ColourGradient gradient =
            isVertical ? juce::ColourGradient(juce::Colour(0x10000000), area.getX() + 0.6f * barThickness, 0.0f,
                                              juce::Colours::transparentBlack, area.getX() + barThickness, 0.0f, false)
                       : juce::ColourGradient(juce::Colour(0x10000000), 0.0f, area.getY() + 0.6f * barThickness,
                                              juce::Colours::transparentBlack, 0.0f, area.getY() + barThickness, false);
        g.setGradientFill(gradient);
        g.fillRoundedRectangle(area, corner);
    };
    shade(thumb);
    // Darkens the far half a second time. Its gradient starts 0.6 of the bar thickness from the
    // half's own edge, which lies past the thumb, so this half gets an even tint.
    shade(isVertical ? thumb.withTrimmedLeft(thumb.getWidth() * 0.5f) : thumb.withTrimmedTop(thumb.getHeight() * 0.5f));
    g.setColour(juce::Colour(0x4c000000));
    g.drawRoundedRectangle(thumb, corner, 0.4f);
}

void SDLookAndFeel::drawButtonBackground(juce::Graphics& g, juce::Button& button, const juce::Colour& background,
                                         bool highlighted, bool down)
{
    // The stroke of a joined button reaches half a pixel outside its path, so this inset keeps the
    // outline within the bounds.
    const juce::Rectangle<float> area = button.getLocalBounds().toFloat().reduced(0.5f);
    juce::Colour base = background.withMultipliedSaturation(button.hasKeyboardFocus(true) ? 1.3f : 0.9f)
                            .withMultipliedAlpha(button.isEnabled() ? 1.0f : 0.5f);
    if (down)
        base = base.contrasting(0.2f);
    else if (highlighted)
        base = base.contrasting(0.05f);
    const bool left = button.isConnectedOnLeft();
    const bool right = button.isConnectedOnRight();
    const juce::Colour outline = button.findColour(juce::ComboBox::outlineColourId);
    // Corners stay square on a joined side: a button connected on its left alone is rounded, by 6
    // pixels, on the right.
    if (left || right)
    {
        juce::Path path;
        path.addRoundedRectangle(area.getX(), area.getY(), area.getWidth(), area.getHeight(), 6.0f, 6.0f, !left,
                                 !right, !left, !right);
        g.setColour(base);
        g.fillPath(path);
        g.setColour(outline);
        g.strokePath(path, juce::PathStrokeType(1.0f));
        return;
    }
    g.setColour(base);
    g.fillRect(area);
    g.setColour(outline);
    g.drawRect(area, 1.0f);
}

void SDLookAndFeel::drawToggleButton(juce::Graphics& g, juce::ToggleButton& button, bool, bool)
{
    const float w = static_cast<float>(button.getWidth());
    juce::Path triangle;
    // Makes the triangle equilateral, point down: for width 20 the tip is at (10, 17.3).
    triangle.addTriangle(0.0f, 0.0f, w, 0.0f, w * 0.5f, w * 0.8660254f);
    // Turns by half a radian around the top-left corner, the origin of the coordinates.
    if (button.getToggleState())
        triangle.applyTransform(juce::AffineTransform::rotation(0.5f));
    g.setColour(juce::Colours::white);
    g.fillPath(triangle);
}

}  // namespace Korvane::JuceKorvaneLib::SoundDesignManager
