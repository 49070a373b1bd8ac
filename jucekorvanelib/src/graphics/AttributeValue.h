#pragma once
// A run-time attribute value: one of seven alternatives, in this fixed order
// (the index is what attribute tables and the equality test switch on):
//   0 bool, 1 int64, 2 uint64, 3 double, 4 owned text, 5 reference to a text
//   owned elsewhere, 6 juce::Colour.
// Conversions that cannot hold the value throw std::invalid_argument or
// std::out_of_range with a message that names the value.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include <boost/variant.hpp>

#include <juce_graphics/juce_graphics.h>

namespace Korvane::JuceKorvaneLib {

class AttributeValue
{
public:
    using TextRef = std::reference_wrapper<const std::string>;
    using Variant = boost::variant<bool, int64_t, uint64_t, double, std::string, TextRef, juce::Colour>;

    enum Index : int
    {
        kBool = 0,
        kInt = 1,
        kUInt = 2,
        kDouble = 3,
        kString = 4,
        kStringRef = 5,
        kColour = 6,
    };

    AttributeValue() : mValue(false) {}
    AttributeValue(bool v) : mValue(v) {}
    AttributeValue(int v) : mValue(static_cast<int64_t>(v)) {}
    AttributeValue(long v) : mValue(static_cast<int64_t>(v)) {}
    AttributeValue(long long v) : mValue(static_cast<int64_t>(v)) {}
    AttributeValue(unsigned v) : mValue(static_cast<uint64_t>(v)) {}
    AttributeValue(unsigned long v) : mValue(static_cast<uint64_t>(v)) {}
    AttributeValue(unsigned long long v) : mValue(static_cast<uint64_t>(v)) {}
    AttributeValue(float v) : mValue(static_cast<double>(v)) {}
    AttributeValue(double v) : mValue(v) {}
    AttributeValue(std::string v) : mValue(std::move(v)) {}
    AttributeValue(const char* v) : mValue(std::string(v)) {}
    // Holds only the reference: the text must outlive the value.
    AttributeValue(TextRef v) : mValue(v) {}
    AttributeValue(juce::Colour v) : mValue(v) {}

    int Which() const { return mValue.which(); }
    bool IsText() const { return Which() == kString || Which() == kStringRef; }
    const Variant& GetVariant() const { return mValue; }

    // Implicit conversions.
    operator bool() const;
    operator int64_t() const;
    operator uint64_t() const;
    operator double() const;
    operator int() const;
    operator unsigned() const;
    operator float() const;
    operator const std::string&() const;
    operator std::string_view() const;
    operator juce::Colour() const;

    // Named forms of the implicit conversions, for code that prefers them.
    bool ToBool() const { return static_cast<bool>(*this); }
    int ToInt() const { return static_cast<int>(*this); }
    float ToFloat() const { return static_cast<float>(*this); }
    juce::Colour GetColour() const { return static_cast<juce::Colour>(*this); }
    const std::string& GetString() const { return static_cast<const std::string&>(*this); }

    // Colour, also parsed from a text: every hexadecimal digit shifts into
    // the ARGB word, every other character is skipped.
    juce::Colour ToColour() const;

    // The text form used in conversion messages.
    std::string ValueText() const;

    // Compares in the kind of the left-hand value, converting the other one.
    bool operator==(const AttributeValue& other) const;
    bool operator!=(const AttributeValue& other) const { return !(*this == other); }

private:
    Variant mValue;
};

}  // namespace Korvane::JuceKorvaneLib
