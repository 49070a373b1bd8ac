#pragma once
// The text styles of the list panel and of the text display: one child
// element per style name, read once at creation, and the measure both
// lay their texts out with.
#include <string>

#include "basictools/XmlTools.h"
#include "jucekorvanelib/Tutorials/TutorialModel.h"

namespace Korvane::JuceKorvaneLib::DeclarativeUI {
class SShared;
}

namespace Korvane::JuceKorvaneLib::TutoText {

// For each style name, its first child element (if any) sets "font",
// "fontsize", "text-color", "text-y" (all required), "text-x" (required when
// withTextX) and "uppercase"; attributes are looked up on the element, then
// on its "predefined-style". A style without element keeps its defaults.
void ReadStyles(const XmlNode* node, TutoTextStyles& styles, bool withTextX, DeclarativeUI::SShared& shared);

// The height of the bounding box of all glyphs (white space included) of
// the text laid out with the font at that width and justification.
float MeasureHeight(const std::string& text, const juce::Font& font, float width, juce::Justification justification);

// The text as shown in an upper-case style.
std::string ToUpper(const std::string& text);

}  // namespace Korvane::JuceKorvaneLib::TutoText
