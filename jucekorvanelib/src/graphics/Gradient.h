#pragma once
// A colour gradient independent of any size: direction as fractions of the
// painted rectangle, colour stops, a length factor, mirroring and a kind.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <juce_graphics/juce_graphics.h>

#include "jucekorvanelib/Utils/BasicShared.h"

namespace Korvane::JuceKorvaneLib {

class AttributeDescriptionMap;
class AttributesHolder;

struct GradientInfo
{
    enum Type : int { Linear = 0, Radial = 1, Angular = 2 };
    using Stop = std::pair<float, uint32_t>;  // position, ARGB

    float x0 = 0.0f, y0 = 0.0f, x1 = 0.0f, y1 = 1.0f;
    std::vector<Stop> colours;
    float size = 1.0f;
    bool mirror = false;
    int type = Linear;

    bool operator==(const GradientInfo&) const = default;

    // Whether the node or its style carries any of the gradient attributes.
    static bool HasAttributes(const XmlNode* node, const XmlNode* style, std::string_view prefix);
    // Empty when the node carries none of the gradient attributes.
    static std::optional<GradientInfo> ReadFromXML(const XmlNode* node, const XmlNode* style, BasicShared& shared,
                                                   std::string_view prefix);
    void ParseAttributes(const XmlNode* node, const XmlNode* style, BasicShared& shared,
                         std::string_view componentName, std::string_view prefix);
    // The toolkit gradient over r; fallback is the plain colour of the drawable.
    static juce::ColourGradient ToColourGradient(const GradientInfo& g, juce::Rectangle<float> r,
                                                 juce::Colour fallback);
    static std::string ColoursToText(const GradientInfo& g);
    static std::string DirectionToText(const GradientInfo& g);

    using Reader = std::function<GradientInfo(const AttributesHolder&)>;
    using Writer = std::function<GradientInfo&(AttributesHolder&)>;
    // The five entries of an owner's gradient under prefix: "gradient-size",
    // "gradient-type", "mirror-gradient", "gradient-color" and
    // "gradient-direction". Reads go through `read`; every write takes the
    // record from `write` and stores the value, changed or not.
    static void DescribeAttributes(AttributeDescriptionMap& table, std::string_view prefix, Reader read,
                                   Writer write);
};

// "up", "down", "left", "right" or "x0,y0,x1,y1".
std::array<float, 4> ParseGradientDirection(std::string_view text, std::string_view componentName);
// "colour" or "pos,colour;pos,colour;..."; shared may be null.
std::vector<GradientInfo::Stop> ParseGradientColours(std::string_view text, BasicShared* shared);
// Copies the gradient in use (null: the default one) into `out`, reusing the
// storage `out` already holds.
void AssignGradient(GradientInfo& out, const GradientInfo* inUse);
// Hexadecimal ARGB as the C library reads an unsigned number in base 16
// (leading blanks and "0x" allowed, reading stops at the first other
// character); nothing when no digit can be read or the number does not fit
// in 32 bits.
std::optional<juce::Colour> ReadHexColour(std::string_view text);
// The same; 00FFFFFF when nothing can be read. Never throws.
juce::Colour ParseHexColour(std::string_view text);

}  // namespace Korvane::JuceKorvaneLib
