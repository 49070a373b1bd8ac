#pragma once
// One line of a tooltip or of the help line: filled by the parameter views,
// shown by the tooltip managers and the message manager.
#include <cstdint>
#include <string>

#include <juce_graphics/juce_graphics.h>

namespace Korvane::JuceKorvaneLib {

struct TooltipContent
{
    int paramId = -1;
    std::string displayName;
    std::string valueText;
    uint32_t colour = 0x00FFFFFF;
    bool highlighted = false;
    std::string normalizedText;
    std::string paramName;
    juce::AttributedString richText;
};

}  // namespace Korvane::JuceKorvaneLib
