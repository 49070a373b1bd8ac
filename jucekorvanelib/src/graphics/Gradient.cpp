/*
 * Reads a gradient from XML attributes, turns it into a juce::ColourGradient for a given rectangle
 * and writes it back as text. Stops are kept as positions along the gradient and the two end
 * points as fractions of the rectangle, so one GradientInfo serves rectangles of different sizes.
 * XML loading and the attribute table's setters share the same two parsers, but the colour parser
 * gets a BasicShared, and with it the named constants, only from XML. Malformed colour lists,
 * directions and types throw CException.
 */
#include "jucekorvanelib/graphics/Gradient.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "basictools/math/ArithmeticExpression.h"
#include "basictools/CException.h"
#include "jucekorvanelib/graphics/AColour.h"
#include "jucekorvanelib/graphics/AttributesHolder.h"

namespace Korvane::JuceKorvaneLib {

namespace {

constexpr const char* kGradientSource = "jucekorvanelib/src/graphics/Gradient";

std::string Prefixed(std::string_view prefix, std::string_view name)
{
    return std::string(prefix) + std::string(name);
}

std::string ResolvedText(const XmlAttribute* a, BasicShared& shared)
{
    return a ? shared.ExpandText(std::string(a->value(), a->value_size())) : std::string();
}

juce::Colour ParseOneColour(std::string_view text, BasicShared* shared)
{
    return shared ? AColour::ParseColour(*shared, text) : AColour::ParseColourOrThrow(text);
}

std::string Fixed6(double v)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.6f", v);
    return buf;
}

}  // namespace

bool GradientInfo::HasAttributes(const XmlNode* node, const XmlNode* style, std::string_view prefix)
{
    static constexpr std::string_view names[] = {"gradient-color", "gradient-direction", "gradient-size",
                                                 "gradient-type",  "mirror-gradient",    "radial-gradient"};
    for (auto n : names)
        if (FindPrefixedAttribute(n, prefix, node, style) != nullptr)
            return true;
    return false;
}

std::optional<GradientInfo> GradientInfo::ReadFromXML(const XmlNode* node, const XmlNode* style, BasicShared& shared,
                                                      std::string_view prefix)
{
    if (!HasAttributes(node, style, prefix))
        return std::nullopt;
    GradientInfo g;
    g.ParseAttributes(node, style, shared, {}, prefix);
    return g;
}

// Overwrites each field, using a default where the attribute is missing, so nothing from an
// earlier parse remains. Fields are written in turn: an exception at the direction leaves the new
// colours, size and mirror in place.
void GradientInfo::ParseAttributes(const XmlNode* node, const XmlNode* style, BasicShared& shared,
                                   std::string_view componentName, std::string_view prefix)
{
    colours = ParseGradientColours(ResolvedText(FindPrefixedAttribute("gradient-color", prefix, node, style), shared),
                                   &shared);
    size = GetAttributeValue<float>(Prefixed(prefix, "gradient-size"), node, style, 1.0f, shared.mNumericConstants,
                                    std::numeric_limits<float>::max());
    mirror = GetBoolAttribute(Prefixed(prefix, "mirror-gradient"), node, style, false, shared.mNumericConstants);
    const auto* dir = FindPrefixedAttribute("gradient-direction", prefix, node, style);
    // A missing attribute means down, but one that is present and empty reaches the parser as an
    // empty string and throws.
    const auto d = ParseGradientDirection(dir ? ResolvedText(dir, shared) : std::string("down"), componentName);
    x0 = d[0];
    y0 = d[1];
    x1 = d[2];
    y1 = d[3];
    // gradient-type wins when it has text; the boolean radial-gradient is consulted only when it
    // is missing or empty. The match is case-sensitive, so Radial throws.
    const std::string kind = ResolvedText(FindPrefixedAttribute("gradient-type", prefix, node, style), shared);
    if (kind == "linear")
        type = Linear;
    else if (kind == "radial")
        type = Radial;
    else if (kind == "angular")
        type = Angular;
    else if (!kind.empty())
        throw CException("Unknown gradient-type value. Authorized values are: linear, radial & angular.", kGradientSource,
                         224);
    else
        type = GetBoolAttribute(Prefixed(prefix, "radial-gradient"), node, style, false, shared.mNumericConstants)
                   ? Radial
                   : Linear;
}

juce::ColourGradient GradientInfo::ToColourGradient(const GradientInfo& g, juce::Rectangle<float> r,
                                                    juce::Colour c)
{
    std::vector<std::pair<double, juce::Colour>> stops;
    // With no stops the gradient runs from a slightly darker to a slightly brighter c, and with a
    // single one from c to that colour. Once two or more are given, c is ignored.
    if (g.colours.empty()) {
        stops = {{0.0, c.withMultipliedBrightness(0.9f)}, {1.0, c.withMultipliedBrightness(1.1f)}};
    } else if (g.colours.size() == 1) {
        stops = {{0.0, c}, {1.0, juce::Colour(g.colours.front().second)}};
    } else {
        for (const auto& [p, argb] : g.colours)
            stops.emplace_back(p, juce::Colour(argb));
    }
    juce::Point<float> p1(r.getX() + r.getWidth() * g.x0, r.getY() + r.getHeight() * g.y0);
    const juce::Point<float> p2(r.getX() + r.getWidth() * g.x1, r.getY() + r.getHeight() * g.y1);

    juce::ColourGradient out;
    out.isRadial = g.type != Linear;  // radial and angular both draw as radial here
    if (g.mirror) {
        // Each stop is placed twice, at equal distances o either side of the middle. With size
        // 0.5, stop 0 gives o = 0.25 and lands at 0.25 and 0.75, while stop 1 gives o = 0.5 and
        // lands at the two ends.
        const double s = g.size;
        // The last stop has to go in first: addColour replaces the first entry when the position
        // is 0, so a stop added earlier would be lost.
        for (auto it = stops.rbegin(); it != stops.rend(); ++it) {
            const double o = 0.5 - 0.5 * s + 0.5 * s * it->first;
            out.addColour(0.5 - o, it->second);
            out.addColour(0.5 + o, it->second);
        }
        // Moving the start back by the full length puts the original start point at proportion
        // 0.5, the centre of the mirrored stops.
        p1 = p1 - (p2 - p1);
    } else {
        for (const auto& [p, col] : stops)
            out.addColour(p, col);
        // The end point stays fixed and size scales the run leading to it: from y 20 to 70 with
        // size 0.5, the start moves to 45.
        p1 = p2 - (p2 - p1) * g.size;
    }
    out.point1 = p1;
    out.point2 = p2;
    return out;
}

// Writes the layouts ParseGradientColours can split: nothing, a bare colour, or pairs such as
// 0.000000,FF000000;1.000000,FFFFFFFF. A lone stop's position is left out, as the parser gives it
// 1.0.
std::string GradientInfo::ColoursToText(const GradientInfo& g)
{
    if (g.colours.empty())
        return {};
    if (g.colours.size() == 1)
        return juce::Colour(g.colours.front().second).toDisplayString(true).toUpperCase().toStdString();
    std::string out;
    for (const auto& [p, argb] : g.colours) {
        if (!out.empty())
            out += ';';
        out += Fixed6(p) + "," + juce::Colour(argb).toDisplayString(true).toUpperCase().toStdString();
    }
    return out;
}

std::string GradientInfo::DirectionToText(const GradientInfo& g)
{
    return Fixed6(g.x0) + "," + Fixed6(g.y0) + "," + Fixed6(g.x1) + "," + Fixed6(g.y1);
}

// Returns x0, y0, x1, y1 as fractions of the rectangle, with y growing downwards, so up starts at
// y = 1. The keywords must match exactly; other text needs four comma-separated expressions, and
// 0,0,1,1 is the diagonal from top left.
std::array<float, 4> ParseGradientDirection(std::string_view text, std::string_view componentName)
{
    if (text == "up")
        return {0, 1, 0, 0};
    if (text == "down")
        return {0, 0, 0, 1};
    if (text == "left")
        return {1, 0, 0, 0};
    if (text == "right")
        return {0, 0, 1, 0};
    std::vector<std::string> parts;
    std::string current;
    for (char ch : text) {
        if (ch == ',') {
            parts.push_back(current);
            current.clear();
        } else {
            current += ch;
        }
    }
    parts.push_back(current);
    if (parts.size() != 4)
        throw CException("[Gradient] GradientDirection must explicit x0, y0, x1 & y1 coordinates for component " +
                             std::string(componentName),
                         kGradientSource, 162);
    std::array<float, 4> out{};
    const ArithmeticExpression::HashValues none;
    for (std::size_t i = 0; i < 4; ++i)
        out[i] = static_cast<float>(ArithmeticExpression::Evaluate(parts[i], none));
    return out;
}

std::vector<GradientInfo::Stop> ParseGradientColours(std::string_view text, BasicShared* shared)
{
    std::vector<GradientInfo::Stop> stops;
    if (text.empty())
        return stops;
    if (text.find(';') == std::string_view::npos) {
        stops.emplace_back(1.0f, ParseOneColour(text, shared).getARGB());
        return stops;
    }
    const ArithmeticExpression::HashValues none;
    std::size_t start = 0;
    // The <= lets a trailing semicolon yield a last empty part, which has no comma and throws. For
    // 0,red;1,blue (12 characters) start goes 0, 6, 13 and the loop ends.
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find(';', start), text.size());
        const std::string_view part = text.substr(start, end - start);
        const std::size_t comma = part.find(',');
        if (comma == std::string_view::npos)
            throw CException("Bad syntax for gradient-color attribute. Expected \"rel_pos,color;rel_pos,color;...\"",
                             kGradientSource, 185);
        const double pos = ArithmeticExpression::Evaluate(std::string(part.substr(0, comma)),
                                                          shared ? shared->mNumericConstants : none);
        stops.emplace_back(static_cast<float>(pos), ParseOneColour(part.substr(comma + 1), shared).getARGB());
        start = end + 1;
    }
    if (stops.size() < 2 || stops.front().first != 0.0f || stops.back().first != 1.0f)
        throw CException("gradient-color attribute malformed. You must define at least 2 positions & colors. First "
                         "position must be 0.0 and last one must be 1.0.",
                         kGradientSource, 194);
    return stops;
}

// A null inUse means no gradient and resets out to the default state; an out already equal to it
// isn't written.
void AssignGradient(GradientInfo& out, const GradientInfo* inUse)
{
    static const GradientInfo none;
    if (inUse != nullptr)
        out = *inUse;
    else if (!(out == none))
        out = none;
}

// The number is taken as alpha, red, green, blue, so FF0000 has alpha 0. Reading stops at the
// first non-hex character, and -1 is refused because strtoull wraps it far above the 32-bit limit.
std::optional<juce::Colour> ReadHexColour(std::string_view text)
{
    const std::string s(text);
    // strtoull sets errno on overflow but doesn't clear it on success, so a stale ERANGE would
    // reject a good value.
    errno = 0;
    char* end = nullptr;
    const unsigned long long v = std::strtoull(s.c_str(), &end, 16);
    if (end == s.c_str() || errno == ERANGE || v > 0xFFFFFFFFull)
        return std::nullopt;
    return juce::Colour(static_cast<uint32_t>(v));
}

juce::Colour ParseHexColour(std::string_view text)
{
    return ReadHexColour(text).value_or(juce::Colour(0x00FFFFFFu));
}

// The accessors are captured by value because the stored entries are called after this function
// has returned. read and write lead from a holder to its gradient, so one class can register
// several gradients under different prefixes.
void GradientInfo::DescribeAttributes(AttributeDescriptionMap& table, std::string_view prefix, Reader read,
                                      Writer write)
{
    auto entry = [&](const char* name, AttributeType type, AttributeValue def,
                     std::function<AttributeValue(const GradientInfo&)> get,
                     std::function<void(GradientInfo&, const AttributeValue&)> set) {
        AttributeDescription d;
        d.type = type;
        d.defaultValue = std::move(def);
        d.getter = [read, get](const AttributesHolder& h) { return get(read(h)); };
        d.setter = [write, set](AttributesHolder& h, const AttributeValue& v) { set(write(h), v); };
        table.AddAttribute(std::string(prefix) + name, std::move(d));
    };
    entry("gradient-size", AttributeType::Double, AttributeValue(1.0),
          [](const GradientInfo& g) { return AttributeValue(static_cast<double>(g.size)); },
          [](GradientInfo& g, const AttributeValue& v) { g.size = static_cast<float>(v); });
    entry("gradient-type", AttributeType::Int, AttributeValue(0),
          [](const GradientInfo& g) { return AttributeValue(g.type); },
          [](GradientInfo& g, const AttributeValue& v) { g.type = static_cast<int>(v); });
    entry("mirror-gradient", AttributeType::Bool, AttributeValue(false),
          [](const GradientInfo& g) { return AttributeValue(g.mirror); },
          [](GradientInfo& g, const AttributeValue& v) { g.mirror = static_cast<bool>(v); });
    entry("gradient-color", AttributeType::String, AttributeValue(std::string()),
          [](const GradientInfo& g) { return AttributeValue(GradientInfo::ColoursToText(g)); },
          [](GradientInfo& g, const AttributeValue& v) {
              g.colours = ParseGradientColours(static_cast<const std::string&>(v), nullptr);
          });
    entry("gradient-direction", AttributeType::String, AttributeValue(std::string("down")),
          [](const GradientInfo& g) { return AttributeValue(GradientInfo::DirectionToText(g)); },
          [](GradientInfo& g, const AttributeValue& v) {
              // All four values are parsed before the first is stored, so bad text throws and
              // leaves the old direction whole.
              const auto d = ParseGradientDirection(static_cast<const std::string&>(v), {});
              g.x0 = d[0];
              g.y0 = d[1];
              g.x1 = d[2];
              g.y1 = d[3];
          });
}

}  // namespace Korvane::JuceKorvaneLib
