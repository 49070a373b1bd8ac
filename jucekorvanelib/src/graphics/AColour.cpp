/*
 * Turns the colour text of XML attributes into juce::Colour values and holds a table of named
 * look-and-feel colours. The attribute readers locate the attribute and hand its text to
 * ParseColour, which tries the mix form, then CONSTANT/alpha, then a constant, then a literal
 * colour, and last the resolved text. Parsing is static and takes its constants from the
 * BasicShared argument, so it neither reads nor changes the named table. That table gets its names
 * in the constructor; afterwards SetColour can change values but not add names.
 */
#include "jucekorvanelib/graphics/AColour.h"

#include <algorithm>
#include <cmath>
#include <regex>

#include "basictools/math/ArithmeticExpression.h"
#include "basictools/CException.h"
#include "basictools/Log.h"
#include "basictools/StringTools.h"

namespace Korvane::JuceKorvaneLib {

namespace {

constexpr const char* kAColourSource = "jucekorvanelib/src/graphics/AColour";

// Name of a colour constant: ${NAME}, {NAME} or the whole text.
std::string ConstantName(std::string_view text)
{
    // For "${RED}", size 6, the name is the 3 characters from position 2. The size test keeps the
    // subtraction from wrapping below zero; "${}" gives an empty name.
    if (text.size() >= 3 && text.substr(0, 2) == "${" && text.back() == '}')
        return std::string(text.substr(2, text.size() - 3));
    if (text.size() >= 2 && text.front() == '{' && text.back() == '}')
        return std::string(text.substr(1, text.size() - 2));
    return std::string(text);
}

std::optional<juce::Colour> FindConstant(const BasicShared& shared, std::string_view text)
{
    const auto it = shared.mColourConstants.find(ConstantName(text));
    if (it == shared.mColourConstants.end())
        return std::nullopt;
    return juce::Colour(it->second);
}

// The constant named by the text as written, else by the resolved text.
std::optional<juce::Colour> FindConstantOrResolved(const BasicShared& shared, std::string_view text)
{
    if (auto c = FindConstant(shared, text))
        return c;
    return FindConstant(shared, shared.ResolveTextValue(text, shared.mStringConstants));
}

const std::regex& MixPattern()
{
    // Compiled once, on first use. The groups are greedy, so a nested mix as first colour stays
    // whole: mix(mix(A,B,0.5),C,0.25) splits into mix(A,B,0.5), C and 0.25. The amount must follow
    // its comma without a space.
    static const std::regex pattern(R"(mix\((.*),(.*),([+-]?([0-9]*[.])?[0-9]+)\))", std::regex::ECMAScript);
    return pattern;
}

std::string AttributeText(const XmlAttribute* attribute)
{
    // A null value becomes an empty string, which ParseColour then rejects with an exception.
    return attribute->value() ? std::string(attribute->value(), attribute->value_size()) : std::string();
}

}  // namespace

AColour::AColour()
{
    // The values are ARGB with alpha in the top byte, so 0x00FFFFFF is a fully transparent white.
    const std::pair<const char*, juce::uint32> defaults[] = {
        {"combobox-text", 0xFFFFFFFF},
        {"combobox-bg", 0xFF050505},
        {"popupmenu-bg", 0xFF2E3033},
        {"popupmenu-active-bg", 0xFF1B1C1F},
        {"popupmenu-text", 0xFFF0F0F0},
        {"popupmenu-active-text", 0xFFFFFFFF},
        {"popupmenu-separator-color", 0xFFF0F0F0},
        {"popupmenu-header-color", 0xFFF0F0F0},
        {"scrollbar-bg", 0x00FFFFFF},
        {"scrollbar-thumb", 0xFF878584},
        {"label-passive", 0xFF7AACDE},
        {"label-active-blue", 0xFFBFDFFF},
        {"label-active-orange", 0xFFFF9900},
        {"bg-darkblue", 0xFF0F1D2A},
        {"glint-darkgrey", 0xFF1A1A1A},
        {"glint-grey", 0xFFD1D1D1},
        {"glint-blue", 0xFF008FF7},
        {"sc-default-text", 0xFF000000},
        {"sc-hover", 0x00FFFFFF},
        {"window-bg", 0xFF27272D},
        {"window-title-text", 0xFFB3B3B3},
        {"window-title-text-inactive", 0xFFB3B3B3},
        {"window-title-bg", 0xFF111015},
    };
    for (const auto& [name, argb] : defaults)
        mColours.emplace(name, juce::Colour(argb));
}

juce::Colour AColour::GetColour(const std::string& name) const
{
    const auto it = mColours.find(name);
    if (it != mColours.end())
        return it->second;
    KLOG_LOC("gui", kLogError, "Colour " + name + " not found.");
    return juce::Colour(0xFFFF0000);
}

void AColour::SetColour(const std::string& name, const juce::Colour& colour)
{
    const auto it = mColours.find(name);
    if (it == mColours.end())
        throw CException("Colour " + name + " not defined.", "Korvane::JuceKorvaneLib::AColour::SetColour", __LINE__);
    it->second = colour;
}

std::optional<juce::Colour> AColour::StringToColour(std::string_view text)
{
    const juce::String jtext(std::string(text).c_str());
    const juce::Colour white(0xFFFFFFFF);
    // The lookup returns its second argument for an unknown name. White as that fallback makes a
    // white result ambiguous, which is why "white" gets a test of its own below.
    const juce::Colour named = juce::Colours::findColourForName(jtext, white);
    if (named != white)
        return named;
    if (text == "white")
        return white;

    std::string_view digits = text;
    if (!digits.empty() && digits.front() == '#')
        digits.remove_prefix(1);
    else if (digits.size() >= 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X'))
        digits.remove_prefix(2);
    if (digits.size() != 6 && digits.size() != 8)
        return std::nullopt;
    // Checked before the conversion because std::stoul would accept signs and leading spaces, and
    // throws on text without digits.
    if (digits.find_first_not_of("0123456789abcdefABCDEF") != std::string_view::npos)
        return std::nullopt;
    auto argb = static_cast<juce::uint32>(std::stoul(std::string(digits), nullptr, 16));
    // Six digits carry no alpha and become opaque: "#102030" gives 0xFF102030. Eight digits keep
    // the alpha they name.
    if (digits.size() == 6)
        argb |= 0xFF000000u;
    return juce::Colour(argb);
}

juce::Colour AColour::ParseColourOrThrow(std::string_view text)
{
    if (auto c = StringToColour(text))
        return *c;
    throw CException("Attribute color malformed " + std::string(text), kAColourSource, __LINE__);
}

juce::Colour AColour::ParseColour(const BasicShared& shared, std::string_view text)
{
    if (text.empty())
        throw CException("Attribute color empty", kAColourSource, __LINE__);

    const std::string whole(text);
    // Tested before the slash, so that in mix(A/50,B,0.5) the slash is left to the recursive call
    // for A/50.
    if (whole.find("mix") != std::string::npos) {
        std::smatch m;
        if (!std::regex_match(whole, m, MixPattern())) {
            throw CException("Attribute color malformed " + whole +
                                 ". Expecting color formated as mix(colorA,colorB,amountOfB).",
                             kAColourSource, __LINE__);
        }
        // Both arguments go through the full syntax again, so each may be a constant, a literal or
        // a CONSTANT/alpha text. An empty argument throws.
        const juce::Colour a = ParseColour(shared, m[1].str());
        const juce::Colour b = ParseColour(shared, m[2].str());
        // Amounts outside 0 to 1 are clamped: 1.5 gives colour B unchanged.
        const float amount = std::clamp(std::stof(m[3].str()), 0.0f, 1.0f);
        return a.interpolatedWith(b, amount);
    }

    if (whole.find('/') != std::string::npos) {
        std::vector<std::string> pieces;
        Korvane::SplitString(whole, pieces, "/");
        if (pieces.size() != 2) {
            throw CException("Attribute color malformed " + whole +
                                 ". Expecting color formated as COLOR_NAME/alpha_value.",
                             kAColourSource, __LINE__);
        }
        // The left side must name a constant; a literal such as #FF0000 is not tried here.
        const auto base = FindConstantOrResolved(shared, pieces[0]);
        if (!base)
            throw CException(pieces[0] + " is not a valid color constant name.", kAColourSource, __LINE__);
        const double value = Korvane::ArithmeticExpression::Evaluate(pieces[1], shared.mNumericConstants);
        const float percent = std::clamp(static_cast<float>(value), 0.0f, 100.0f);
        // The percentage scales the alpha the constant already has: alpha 128 with /50 gives 64.
        // The result can therefore never be more opaque than the constant.
        const float alpha = std::round(static_cast<float>(base->getAlpha()) * percent * 0.01f);
        return base->withAlpha(static_cast<juce::uint8>(std::min(alpha, 255.0f)));
    }

    // Constants come first, so a constant hides a JUCE colour of the same name.
    if (auto c = FindConstantOrResolved(shared, text))
        return *c;
    if (auto c = StringToColour(text))
        return *c;
    // The resolved text is taken only as a colour name or hexadecimal digits; a mix or slash form
    // that appears through resolution is not parsed again.
    return ParseColourOrThrow(shared.ResolveText(text, shared.mStringConstants));
}

juce::Colour AColour::GetColourFromAttribute(const XmlAttribute* attribute, const BasicShared& shared)
{
    if (!attribute)
        throw CException("Attribute color empty - should be tested before calling function", kAColourSource, __LINE__);
    return ParseColour(shared, AttributeText(attribute));
}

juce::Colour AColour::GetColourAttribute(std::string_view name, const XmlNode* node, const XmlNode* style,
                                         juce::Colour defaultColour, const BasicShared& shared)
{
    const XmlAttribute* a = FindAttribute(name, node, style);
    // The default covers a missing attribute only. One that is present but empty still throws.
    return a ? GetColourFromAttribute(a, shared) : defaultColour;
}

juce::Colour AColour::GetRequiredColourAttribute(std::string_view name, const XmlNode* node, const XmlNode* style,
                                                 const BasicShared& shared, std::string_view context)
{
    const XmlAttribute* a = FindAttribute(name, node, style);
    // Checked here so that the error can carry the attribute name and context, which
    // GetColourFromAttribute does not receive.
    if (!a)
        ThrowRequiredNotDefined(name, context);
    return GetColourFromAttribute(a, shared);
}

}  // namespace Korvane::JuceKorvaneLib
