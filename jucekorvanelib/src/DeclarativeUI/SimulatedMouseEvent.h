#pragma once
// A mouse event made by the program rather than by the mouse: the console's
// editor simulation and the keyboard activation of widgets hand such events
// to the components' mouse handlers.
#include <cstdint>

#include <juce_gui_basics/juce_gui_basics.h>

namespace Korvane::JuceKorvaneLib {

struct SimulatedMouseParams
{
    float x = 0.0f;
    float y = 0.0f;
    juce::Component* eventComponent = nullptr;
    float mouseDownX = 0.0f;
    float mouseDownY = 0.0f;
    int32_t modifiers = 0;
};

// The desktop's main mouse source at (x, y) with the given modifiers; no
// pressure, orientation, rotation or tilt, no originating component, times
// 0, no clicks and no drag.
inline juce::MouseEvent MakeSimulatedMouseEvent(const SimulatedMouseParams& params)
{
    const juce::MouseInputSource source = juce::Desktop::getInstance().getMainMouseSource();
    return juce::MouseEvent(source, juce::Point<float>(params.x, params.y), juce::ModifierKeys(params.modifiers),
                            0.0f, 0.0f, 0.0f, 0.0f, 0.0f, params.eventComponent, nullptr, juce::Time(),
                            juce::Point<float>(params.mouseDownX, params.mouseDownY), juce::Time(), 0, false);
}

} // namespace Korvane::JuceKorvaneLib
