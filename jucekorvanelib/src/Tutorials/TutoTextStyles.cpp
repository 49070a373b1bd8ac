/*
 * Loads per-style text settings from XML and offers the height measure and upper-case conversion
 * used for layout. ReadStyles fills the caller's table, while the other two functions work on
 * their arguments alone.
 */
#include "jucekorvanelib/Tutorials/TutoTextStyles.h"

#include <climits>

#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/graphics/AColour.h"
#include "jucekorvanelib/graphics/AFont.h"
#include "jucekorvanelib/Utils/XMLUtils.h"

namespace Korvane::JuceKorvaneLib::TutoText {

void ReadStyles(const XmlNode* node, TutoTextStyles& styles, bool withTextX, DeclarativeUI::SShared& shared)
{
    for (std::size_t i = 0; i < kSubstepStyleCount; ++i) {
        const std::string name(SubstepStyleName(static_cast<SubstepStyle>(i)));
        const XmlNode* element = node->first_node(name.c_str());
        if (element == nullptr)
            continue;
        const XmlNode* style = shared.GetStyle(element);
        TutoTextStyle& s = styles[i];
        const std::string font = shared.GetRequiredAttribute("font", element, style, name);
        s.font = AFont::GetInstance().GetFont(font);
        s.fontSize = static_cast<float>(
            GetRequiredAttributeValue<int>("fontsize", element, style, shared.mNumericConstants, name, INT_MAX));
        s.colour = AColour::GetRequiredColourAttribute("text-color", element, style, shared, name);
        s.textY = static_cast<float>(
            GetRequiredAttributeValue<int>("text-y", element, style, shared.mNumericConstants, name, INT_MAX));
        // A caller that does not use textX passes false, so its XML may omit text-x and the field
        // keeps its value.
        if (withTextX)
            s.textX = static_cast<float>(
                GetRequiredAttributeValue<int>("text-x", element, style, shared.mNumericConstants, name, INT_MAX));
        // The one optional attribute: without it the text is shown as written.
        s.uppercase = GetBoolAttribute("uppercase", element, style, false, shared.mNumericConstants);
    }
}

float MeasureHeight(const std::string& text, const juce::Font& font, float width, juce::Justification justification)
{
    juce::GlyphArrangement glyphs;
    // The first baseline sits one ascent down, so the text starts at the top, and lines wrap at
    // width.
    glyphs.addJustifiedText(font, juce::String::fromUTF8(text.c_str()), 0.0f, font.getAscent(), width, justification);
    return glyphs.getBoundingBox(0, -1, true).getHeight();
}

std::string ToUpper(const std::string& text)
{
    // Decoding the UTF-8 first makes the conversion work on characters, not on single bytes.
    return juce::String::fromUTF8(text.c_str()).toUpperCase().toStdString();
}

}  // namespace Korvane::JuceKorvaneLib::TutoText
