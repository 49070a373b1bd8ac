/*
 * Converts a tagged value to other types by switching on its variant index. The narrow conversions
 * to int, unsigned and float go through the int64, uint64 or double one and then check their own
 * range, so the kind of the value is judged in one place. Text does not turn into a number, bool
 * or colour implicitly; ToColour is the one function here that parses it. Equality reuses the
 * conversions, so a comparison can throw as well.
 */
#include "jucekorvanelib/graphics/AttributeValue.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <stdexcept>

namespace Korvane::JuceKorvaneLib {

namespace {

std::string PrintfF(double v)
{
    // The first call only measures, because %f writes a large double in full, to over 300
    // characters. 1.5 gives "1.500000".
    const int n = std::snprintf(nullptr, 0, "%f", v);
    std::string s(static_cast<std::size_t>(n), '\0');
    // The extra byte is the string's own terminator, which snprintf overwrites with another zero.
    std::snprintf(s.data(), s.size() + 1, "%f", v);
    return s;
}

// Fills the text from the right, lowest four bits first, so it reads alpha, red, green, blue:
// 0xFF10A030 gives "FF10A030".
std::string ColourText(juce::Colour c)
{
    static const char* digits = "0123456789ABCDEF";
    const uint32_t argb = c.getARGB();
    std::string s(8, '0');
    for (int i = 0; i < 8; ++i)
        s[static_cast<std::size_t>(7 - i)] = digits[(argb >> (4 * i)) & 0xF];
    return s;
}

// The value must be one of the two text kinds; for another, boost::get throws boost::bad_get. The
// result refers to the string inside the variant or to the one referenced elsewhere, so it lives
// no longer than that string.
const std::string& TextOf(const AttributeValue::Variant& v)
{
    if (v.which() == AttributeValue::kString)
        return boost::get<std::string>(v);
    return boost::get<AttributeValue::TextRef>(v).get();
}

// Two to the power 63 and 64 are exact as doubles, while the largest int64 and uint64 would round
// up to them. The range checks therefore use them as excluded upper bounds.
constexpr double kTwo63 = 9223372036854775808.0;
constexpr double kTwo64 = 18446744073709551616.0;

}  // namespace

std::string AttributeValue::ValueText() const
{
    switch (Which()) {
    case kBool: return boost::get<bool>(mValue) ? "1" : "0";
    case kInt: return std::to_string(boost::get<int64_t>(mValue));
    case kUInt: return std::to_string(boost::get<uint64_t>(mValue));
    case kDouble: return PrintfF(boost::get<double>(mValue));
    case kString:
    case kStringRef: return TextOf(mValue);
    default: return ColourText(boost::get<juce::Colour>(mValue));
    }
}

AttributeValue::operator bool() const
{
    switch (Which()) {
    case kBool: return boost::get<bool>(mValue);
    case kInt: return boost::get<int64_t>(mValue) != 0;
    case kUInt: return boost::get<uint64_t>(mValue) != 0;
    case kDouble: return boost::get<double>(mValue) != 0.0;
    case kString:
    case kStringRef: throw std::invalid_argument("std::string attribute '" + ValueText() + "' can't convert to bool.");
    default: throw std::invalid_argument("Colour attribute '" + ValueText() + "' can't convert to bool");
    }
}

AttributeValue::operator int64_t() const
{
    switch (Which()) {
    case kBool: return boost::get<bool>(mValue) ? 1 : 0;
    case kInt: return boost::get<int64_t>(mValue);
    case kUInt: {
        const uint64_t u = boost::get<uint64_t>(mValue);
        // The limit is cast to unsigned so that both sides compare as unsigned; casting the value
        // instead would make large ones negative and let them pass.
        if (u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
            throw std::out_of_range("Attribute value '" + ValueText() + "' doesn't fit in an int64.");
        return static_cast<int64_t>(u);
    }
    case kDouble: {
        const double d = boost::get<double>(mValue);
        // Negating the accepted range also rejects NaN, for which both comparisons are false. The
        // cast below cuts toward zero, so -2.7 gives -2.
        if (!(d >= -kTwo63 && d < kTwo63))
            throw std::out_of_range("Attribute value '" + ValueText() + "' doesn't fit in an int64.");
        return static_cast<int64_t>(d);
    }
    case kString:
    case kStringRef:
        throw std::invalid_argument("std::string attribute '" + ValueText() +
                                    "' can't implicitly convert to int. Use ToInt()");
    default: throw std::invalid_argument("Colour attribute '" + ValueText() + "' can't convert to int");
    }
}

AttributeValue::operator uint64_t() const
{
    switch (Which()) {
    case kBool: return boost::get<bool>(mValue) ? 1 : 0;
    case kUInt: return boost::get<uint64_t>(mValue);
    case kInt: {
        const int64_t i = boost::get<int64_t>(mValue);
        if (i < 0)
            throw std::out_of_range("Attribute value '" + ValueText() + "' doesn't fit in an uint64.");
        return static_cast<uint64_t>(i);
    }
    case kDouble: {
        const double d = boost::get<double>(mValue);
        // Tested before truncation: -0.5 throws although it would cut to 0, while -0.0 passes and
        // gives 0.
        if (!(d >= 0.0 && d < kTwo64))
            throw std::out_of_range("Attribute value '" + ValueText() + "' doesn't fit in an uint64.");
        return static_cast<uint64_t>(d);
    }
    case kString:
    case kStringRef:
        throw std::invalid_argument("std::string attribute '" + ValueText() +
                                    "' can't implicitly convert to unsigned. Use ToUnsigned()");
    default: throw std::invalid_argument("Colour attribute '" + ValueText() + "' can't convert to int");
    }
}

AttributeValue::operator double() const
{
    switch (Which()) {
    case kBool: return boost::get<bool>(mValue) ? 1.0 : 0.0;
    // Integers beyond 2^53 in magnitude may be rounded: 9007199254740993 becomes 9007199254740992.
    case kInt: return static_cast<double>(boost::get<int64_t>(mValue));
    case kUInt: return static_cast<double>(boost::get<uint64_t>(mValue));
    case kDouble: return boost::get<double>(mValue);
    case kString:
    case kStringRef:
        throw std::invalid_argument("std::string attribute '" + ValueText() +
                                    "' can't implicitly convert to double. Use ToDouble()");
    default: throw std::invalid_argument("Colour attribute '" + ValueText() + "' can't convert to double");
    }
}

AttributeValue::operator int() const
{
    // The int64 conversion has already refused texts and colours. A double of 3e9 passes it as
    // 3000000000 and is refused by the check here.
    const int64_t v = static_cast<int64_t>(*this);
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        throw std::out_of_range("Attribute value '" + std::to_string(v) + "' doesn't fit in an int.");
    return static_cast<int>(v);
}

AttributeValue::operator unsigned() const
{
    const uint64_t v = static_cast<uint64_t>(*this);
    if (v > std::numeric_limits<unsigned>::max())
        throw std::out_of_range("Attribute value '" + std::to_string(v) + "' doesn't fit in an unsigned.");
    return static_cast<unsigned>(v);
}

AttributeValue::operator float() const
{
    const double v = static_cast<double>(*this);
    // The largest finite float. Infinities and NaN fail the test and throw; a tiny value such as
    // 1e-60 passes and becomes 0.
    constexpr double kMax = 3.4028234663852886e38;
    if (!(v >= -kMax && v <= kMax))
        throw std::out_of_range("Attribute value '" + PrintfF(v) + "' doesn't fit in a float.");
    return static_cast<float>(v);
}

// Returns a reference, so only a kind that already holds a text can answer; the text of a number
// would be a temporary, gone on return.
AttributeValue::operator const std::string&() const
{
    if (IsText())
        return TextOf(mValue);
    if (Which() == kColour)
        throw std::invalid_argument("Colour attribute '" + ValueText() +
                                    "' can't implicitly convert to string. Use ToString().");
    throw std::invalid_argument("Number attribute '" + ValueText() +
                                "' can't implicitly convert to string. Use ToString().");
}

// The view borrows the text and is valid only while that string lives unchanged.
AttributeValue::operator std::string_view() const
{
    return std::string_view(static_cast<const std::string&>(*this));
}

AttributeValue::operator juce::Colour() const
{
    if (Which() == kColour)
        return boost::get<juce::Colour>(mValue);
    if (IsText())
        throw std::invalid_argument("std::string attribute '" + ValueText() +
                                    "' can't implicitly convert to Colour. Use ToColour()");
    throw std::invalid_argument("Number attribute '" + ValueText() + "' can't convert to juce::Colour.");
}

juce::Colour AttributeValue::ToColour() const
{
    if (!IsText())
        return static_cast<juce::Colour>(*this);
    // A text without any hexadecimal digit leaves 0, transparent black. Six digits leave the alpha
    // byte 0: "#FF8000" gives 0x00FF8000.
    uint32_t argb = 0;
    for (char c : TextOf(mValue)) {
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            continue;
        // Beyond eight digits the earliest ones are shifted out: "123456789" leaves 0x23456789.
        argb = (argb << 4) | static_cast<uint32_t>(digit);
    }
    return juce::Colour(argb);
}

bool AttributeValue::operator==(const AttributeValue& other) const
{
    switch (Which()) {
    case kBool: return boost::get<bool>(mValue) == static_cast<bool>(other);
    case kInt: return boost::get<int64_t>(mValue) == static_cast<int64_t>(other);
    case kUInt: return boost::get<uint64_t>(mValue) == static_cast<uint64_t>(other);
    case kDouble: return boost::get<double>(mValue) == static_cast<double>(other);
    case kString:
    case kStringRef: return TextOf(mValue) == static_cast<const std::string&>(other);
    default: return boost::get<juce::Colour>(mValue).getARGB() == static_cast<juce::Colour>(other).getARGB();
    }
}

}  // namespace Korvane::JuceKorvaneLib
