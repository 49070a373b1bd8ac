// Attribute values: the seven alternatives, conversions and their messages.
#include <cmath>
#include <functional>
#include <stdexcept>

#include <gtest/gtest.h>

#include "jucekorvanelib/graphics/AttributeValue.h"

using namespace Korvane::JuceKorvaneLib;

namespace {

// Which way a conversion ended: Invalid stands for std::invalid_argument, a value of the wrong
// kind, and Range for std::out_of_range, a number the target type can't hold.
enum class Error
{
    None,
    Invalid,
    Range
};

struct Outcome
{
    Error error = Error::None;
    std::string text;  // the value as text, or the exception's message
};

// Turns a returned text or a thrown exception into one Outcome, so that a table row can state
// either in the same form. Only these two exception types are caught; another one passes through
// to the test framework and fails the test.
template <class F>
Outcome RunConversion(F f)
{
    try {
        return {Error::None, f()};
    } catch (const std::invalid_argument& e) {
        return {Error::Invalid, e.what()};
    } catch (const std::out_of_range& e) {
        return {Error::Range, e.what()};
    }
}

// 2^63 is exact as a double and is one more than the largest int64. That largest int64 has no
// double of its own and rounds up to this value, so a range check written as value <= max in
// double would let 2^63 through.
const double kTwo63 = 9223372036854775808.0;

}  // namespace

// The index follows from the argument's type alone: int and int64_t share 1, their unsigned
// counterparts share 2, float and double share 3.
TEST(AttributeValue, AlternativesInFixedOrder)
{
    const std::string member = "text";
    EXPECT_EQ(AttributeValue(true).Which(), 0);
    EXPECT_EQ(AttributeValue(-3).Which(), 1);
    EXPECT_EQ(AttributeValue(int64_t{5}).Which(), 1);
    EXPECT_EQ(AttributeValue(3u).Which(), 2);
    EXPECT_EQ(AttributeValue(uint64_t{5}).Which(), 2);
    EXPECT_EQ(AttributeValue(1.5f).Which(), 3);
    EXPECT_EQ(AttributeValue(1.5).Which(), 3);
    EXPECT_EQ(AttributeValue(std::string("x")).Which(), 4);
    // A literal has to arrive as a string. Without a constructor that takes it, the pointer would
    // turn into a bool, since that standard conversion is preferred to the one to std::string, and
    // the index would be 0.
    EXPECT_EQ(AttributeValue("x").Which(), 4);
    // A reference wrapper has an index of its own, apart from the owned string at 4.
    EXPECT_EQ(AttributeValue(std::cref(member)).Which(), 5);
    EXPECT_EQ(AttributeValue(juce::Colour(0xFF000000u)).Which(), 6);
}

TEST(AttributeValue, ConversionsAndMessages)
{
    // Rows below refer to this string by std::cref, so it has to live until the loop has run them.
    const std::string member = "ref";
    // One row: convert builds a value, converts it and returns the result as text. An empty text
    // leaves the text unchecked, as for NaN, whose spelling differs between C libraries.
    struct Case
    {
        const char* what;
        std::function<std::string()> convert;
        Error error;
        std::string text;
    };
    // std::to_string gives a double six decimals, so true as a double reads 1.000000; a bool is
    // promoted to int, so false reads 0.
    auto s = [](auto v) { return std::to_string(v); };
    // Fractions are cut toward zero: -3.9 gives -3. 1e19 lies between 2^63, about 9.22e18, and
    // 2^64, about 1.84e19, so it fails as int64 but fits uint64. For the narrow unsigned, -1 is
    // reported against uint64, while 2^32 fits there and is reported against unsigned itself. 1e39
    // is above the largest float, about 3.4e38. The largest uint64 becomes 2^64 as a double,
    // because it rounds up.
    const std::vector<Case> cases = {
        {"3.9 to int64", [&] { return s(int64_t(AttributeValue(3.9))); }, Error::None, "3"},
        {"-3.9 to int", [&] { return s(int(AttributeValue(-3.9))); }, Error::None, "-3"},
        {"1e19 to int64", [&] { return s(int64_t(AttributeValue(1e19))); }, Error::Range,
         "Attribute value '10000000000000000000.000000' doesn't fit in an int64."},
        {"1e19 to uint64", [&] { return s(uint64_t(AttributeValue(1e19))); }, Error::None, "10000000000000000000"},
        {"2^63 double to int64", [&] { return s(int64_t(AttributeValue(kTwo63))); }, Error::Range,
         "Attribute value '9223372036854775808.000000' doesn't fit in an int64."},
        {"2^63 double to uint64", [&] { return s(uint64_t(AttributeValue(kTwo63))); }, Error::None,
         "9223372036854775808"},
        {"2^64 double to uint64", [&] { return s(uint64_t(AttributeValue(2.0 * kTwo63))); }, Error::Range,
         "Attribute value '18446744073709551616.000000' doesn't fit in an uint64."},
        {"NaN to int64", [&] { return s(int64_t(AttributeValue(std::nan("")))); }, Error::Range, ""},
        {"2^63 unsigned to int64", [&] { return s(int64_t(AttributeValue(uint64_t{1} << 63))); }, Error::Range,
         "Attribute value '9223372036854775808' doesn't fit in an int64."},
        {"-1 to uint64", [&] { return s(uint64_t(AttributeValue(-1))); }, Error::Range,
         "Attribute value '-1' doesn't fit in an uint64."},
        {"-1 to unsigned", [&] { return s(unsigned(AttributeValue(-1))); }, Error::Range,
         "Attribute value '-1' doesn't fit in an uint64."},
        {"-1 to int", [&] { return s(int(AttributeValue(-1))); }, Error::None, "-1"},
        {"2^31 to int", [&] { return s(int(AttributeValue(int64_t{1} << 31))); }, Error::Range,
         "Attribute value '2147483648' doesn't fit in an int."},
        {"2^32 to unsigned", [&] { return s(unsigned(AttributeValue(uint64_t{1} << 32))); }, Error::Range,
         "Attribute value '4294967296' doesn't fit in an unsigned."},
        {"1e39 to float", [&] { return s(float(AttributeValue(1e39))); }, Error::Range,
         "Attribute value '999999999999999939709166371603178586112.000000' doesn't fit in a float."},
        {"inf to float", [&] { return s(float(AttributeValue(HUGE_VAL))); }, Error::Range,
         "Attribute value 'inf' doesn't fit in a float."},
        {"bool to double", [&] { return s(double(AttributeValue(true))); }, Error::None, "1.000000"},
        {"uint64 max to double", [&] { return s(double(AttributeValue(~uint64_t{0}))); }, Error::None,
         "18446744073709551616.000000"},
        {"0.0 to bool", [&] { return s(bool(AttributeValue(0.0))); }, Error::None, "0"},
        {"text to bool", [&] { return s(bool(AttributeValue("on"))); }, Error::Invalid,
         "std::string attribute 'on' can't convert to bool."},
        {"red to bool", [&] { return s(bool(AttributeValue(juce::Colour(0xFFFF0000u)))); }, Error::Invalid,
         "Colour attribute 'FFFF0000' can't convert to bool"},
        {"text to int64", [&] { return s(int64_t(AttributeValue(std::cref(member)))); }, Error::Invalid,
         "std::string attribute 'ref' can't implicitly convert to int. Use ToInt()"},
        {"colour to int", [&] { return s(int(AttributeValue(juce::Colour(0x01020304u)))); }, Error::Invalid,
         "Colour attribute '01020304' can't convert to int"},
        {"colour to uint64", [&] { return s(uint64_t(AttributeValue(juce::Colour(0x01020304u)))); },
         Error::Invalid, "Colour attribute '01020304' can't convert to int"},
        {"text to uint64", [&] { return s(uint64_t(AttributeValue("7"))); }, Error::Invalid,
         "std::string attribute '7' can't implicitly convert to unsigned. Use ToUnsigned()"},
        {"text to double", [&] { return s(double(AttributeValue("7"))); }, Error::Invalid,
         "std::string attribute '7' can't implicitly convert to double. Use ToDouble()"},
        {"colour to double", [&] { return s(double(AttributeValue(juce::Colour(0u)))); }, Error::Invalid,
         "Colour attribute '00000000' can't convert to double"},
        {"true to text", [&] { return std::string(static_cast<const std::string&>(AttributeValue(true))); },
         Error::Invalid, "Number attribute '1' can't implicitly convert to string. Use ToString()."},
        {"2.5 to text", [&] { return std::string(std::string_view(AttributeValue(2.5))); }, Error::Invalid,
         "Number attribute '2.500000' can't implicitly convert to string. Use ToString()."},
        {"colour to text", [&] { return std::string(std::string_view(AttributeValue(juce::Colour(0xFFu)))); },
         Error::Invalid, "Colour attribute '000000FF' can't implicitly convert to string. Use ToString()."},
        {"ref to text", [&] { return std::string(std::string_view(AttributeValue(std::cref(member)))); },
         Error::None, "ref"},
        {"number to colour", [&] { return s(juce::Colour(AttributeValue(-4)).getARGB()); }, Error::Invalid,
         "Number attribute '-4' can't convert to juce::Colour."},
        {"text to colour", [&] { return s(juce::Colour(AttributeValue("ff0000")).getARGB()); }, Error::Invalid,
         "std::string attribute 'ff0000' can't implicitly convert to Colour. Use ToColour()"},
        {"ToColour of #80ff0000", [&] { return s(AttributeValue("#80ff0000").ToColour().getARGB()); }, Error::None,
         s(0x80FF0000u)},
        {"ToColour of 123456", [&] { return s(AttributeValue("123456").ToColour().getARGB()); }, Error::None,
         s(0x00123456u)},
        {"ToColour of empty", [&] { return s(AttributeValue("").ToColour().getARGB()); }, Error::None, "0"},
        {"ToColour of a number", [&] { return s(AttributeValue(1.0).ToColour().getARGB()); }, Error::Invalid,
         "Number attribute '1.000000' can't convert to juce::Colour."},
    };
    // The conversions run here and not while the table is built, so their exceptions land in
    // RunConversion and a failure names its row.
    for (const Case& c : cases) {
        const Outcome o = RunConversion(c.convert);
        EXPECT_EQ(o.error, c.error) << c.what;
        if (!c.text.empty()) {
            EXPECT_EQ(o.text, c.text) << c.what;
        }
    }
    // 2^40 is too wide for a 32-bit int but fits an int64.
    const AttributeValue value(int64_t{1} << 40);
    EXPECT_THROW((void)int(value), std::out_of_range);
    EXPECT_EQ(int64_t(value), int64_t{1} << 40);  // the value stays as it was
}

// Numbers compare by value across their alternatives and strings by content, whether owned or
// referenced.
TEST(AttributeValue, Equality)
{
    const std::string member = "same";
    // Checked in both orders, since equality has to be symmetric between a referenced and an owned
    // string.
    EXPECT_TRUE(AttributeValue(std::cref(member)) == AttributeValue(std::string("same")));
    EXPECT_TRUE(AttributeValue(std::string("same")) == AttributeValue(std::cref(member)));
    EXPECT_FALSE(AttributeValue("same") == AttributeValue("samE"));
    EXPECT_TRUE(AttributeValue(3) == AttributeValue(3.0));
    // 3.5 is exact in float and in double. A decimal such as 0.1 has a different nearest value in
    // each, so it would not suit this check.
    EXPECT_TRUE(AttributeValue(3.5) == AttributeValue(3.5f));
    // Against a bool, the number counts as a truth value, so 7 equals true. Compared as integers,
    // 1 and 7 would differ.
    EXPECT_TRUE(AttributeValue(true) == AttributeValue(7));
    EXPECT_TRUE(AttributeValue(juce::Colour(0x11223344u)) == AttributeValue(juce::Colour(0x11223344u)));
    EXPECT_TRUE(AttributeValue(1) != AttributeValue(2u));
    // A number and a string have no common form, even when the string spells the number: the
    // comparison throws instead of giving false.
    EXPECT_THROW((void)(AttributeValue(1) == AttributeValue("1")), std::invalid_argument);
}
