#pragma once
// The look-and-feel of every control of the sound-design window: black
// scroll bars with a white thumb, flat buttons, and the white triangle of
// the expand toggles.
#include "jucekorvanelib/graphics/BaseLookAndFeel.h"

namespace Korvane::JuceKorvaneLib::SoundDesignManager {

class SDLookAndFeel : public BaseLookAndFeel
{
public:
    SDLookAndFeel();

    void drawScrollbar(juce::Graphics& g, juce::ScrollBar& bar, int x, int y, int width, int height, bool isVertical,
                       int thumbStart, int thumbSize, bool isMouseOver, bool isMouseDown) override;
    void drawButtonBackground(juce::Graphics& g, juce::Button& button, const juce::Colour& background,
                              bool highlighted, bool down) override;
    void drawToggleButton(juce::Graphics& g, juce::ToggleButton& button, bool highlighted, bool down) override;
};

}  // namespace Korvane::JuceKorvaneLib::SoundDesignManager
