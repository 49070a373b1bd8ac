/*
 * Turns shadow settings, read from XML attributes or from an offset text, into the pixel values a
 * shadow is rendered with. The fields stay unscaled: GetLook scales them for one paint, and Draw
 * hands that look and the path to DrawShadow, which keeps no image. Both offset readers split at
 * the comma, evaluate each part as an arithmetic expression and throw a CException when too few
 * parts are found. InitFromXML leaves the inner flag as it was.
 */
#include "jucekorvanelib/graphics/ShadowEffect.h"
#include "jucekorvanelib/graphics/ShadowEffectNames.h"

#include <cmath>
#include <vector>

#include "basictools/math/ArithmeticExpression.h"
#include "basictools/CException.h"
#include "basictools/StringTools.h"
#include "jucekorvanelib/graphics/AColour.h"

namespace Korvane::JuceKorvaneLib {

namespace {
constexpr const char* kShadowEffectSource = "jucekorvanelib/src/graphics/ShadowEffect";
// The location a declaration's offset error is reported at.
constexpr int kOffsetErrorLine = 108;
}

void ShadowEffect::InitFromXML(const XmlNode* node, const XmlNode* style, BasicShared& shared,
                               std::string_view prefix)
{
    const std::string p(prefix);
    enabled = GetBoolAttribute(p + "shadow", node, style, false, shared.mNumericConstants);
    if (const XmlAttribute* a = FindAttribute(p + "shadow-color", node, style))
        colour = AColour::GetColourFromAttribute(a, shared);
    radius = GetAttributeValue<float>(p + "shadow-radius", node, style, radius, shared.mNumericConstants,
                                      std::numeric_limits<float>::max());
    if (const XmlAttribute* a = FindAttribute(p + "shadow-offset", node, style)) {
        const std::string text = shared.ResolveText(std::string_view(a->value(), a->value_size()),
                                                    shared.mStringConstants);
        // A text that resolves to nothing keeps the current offset here, whereas SetOffsetFromText
        // takes an empty text as (0, 0).
        if (!text.empty()) {
            std::vector<std::string> parts;
            SplitString(text, parts, ",", false);
            // Exactly two parts are accepted: "1,2,3" throws here, while SetOffsetFromText ignores
            // the third part.
            if (parts.size() != 2)
                throw CException("[ShadowEffect] wrong offset declaration, expecting \"x,y\", but using \"" + text +
                                     "\".",
                                 kShadowEffectSource, kOffsetErrorLine);
            offsetX = static_cast<int>(ArithmeticExpression::Evaluate(parts[0], shared.mNumericConstants));
            offsetY = static_cast<int>(ArithmeticExpression::Evaluate(parts[1], shared.mNumericConstants));
        }
    }
}

void ShadowEffect::SetOffsetFromText(const std::string& text)
{
    if (text.empty()) {
        offsetX = offsetY = 0;
        return;
    }
    std::vector<std::string> parts;
    SplitString(text, parts, ",", false);
    if (parts.size() < 2)
        throw CException("[ShadowEffect] wrong offset declaration, expecting \"x,y\", but using \"" + text + "\".",
                         kShadowEffectSource, __LINE__);
    // No named constants are available on this path. Both parts go into locals first, so an
    // expression that throws leaves the old offset whole.
    const ArithmeticExpression::HashValues none;
    const int y = static_cast<int>(ArithmeticExpression::Evaluate(parts[1], none));
    const int x = static_cast<int>(ArithmeticExpression::Evaluate(parts[0], none));
    offsetX = x;
    offsetY = y;
}

std::string ShadowEffect::GetOffsetText() const
{
    return std::to_string(offsetX) + "," + std::to_string(offsetY);
}

ShadowLook ShadowEffect::GetLook(float scale) const
{
    ShadowLook look;
    // The fraction is cut off: radius 5 at scale 1.5 gives 7, and radius 0.9 at scale 1 gives 0.
    // ShadowLook counts radius 0 as visible, so the transparent colour below is what hides such a
    // shadow.
    look.radius = static_cast<int>(radius * scale);
    // Nothing without a radius of at least one pixel.
    look.colour = enabled && look.radius > 0 ? colour : juce::Colour(0x00000000u);
    // Truncation goes towards zero, so opposite offsets stay symmetric: 3 and -3 at scale 1.5
    // become 4 and -4.
    look.offset = {static_cast<int>(static_cast<float>(offsetX) * scale),
                   static_cast<int>(static_cast<float>(offsetY) * scale)};
    look.inner = inner;
    return look;
}

void ShadowEffect::Draw(juce::Graphics& g, const juce::Path& path, float scale) const
{
    // Drawn from a coloured image: the toolkit's mask fill costs as much as
    // the whole clip region.
    DrawShadow(g, path, GetLook(scale));
}

}  // namespace Korvane::JuceKorvaneLib
