#pragma once
// The small image of a colour tag that menus show beside the tag's name.
#include <string>

#include <juce_graphics/juce_graphics.h>

namespace Korvane::JuceKorvaneLib {

// A filled disc of the tag's colour, or a ring of it. Throws CException
// "Attribute color malformed <text>" for a colour text that does not convert.
juce::Image CreateTagColourIcon(const std::string& colour, bool filled);

}  // namespace Korvane::JuceKorvaneLib
