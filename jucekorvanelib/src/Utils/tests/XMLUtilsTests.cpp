// Attribute readers: element before style, texts, booleans and numbers with
// their limits and error texts.
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "jucekorvanelib/Utils/XMLUtils.h"

using namespace Korvane::JuceKorvaneLib;

namespace {

// Turns the outcome of a call into text so that failures compare as strings. Only CException is
// caught; an exception of another type leaves the helper and fails the running test.
std::string ErrorText(const std::function<void()>& f)
{
    try {
        f();
    } catch (const Korvane::CException& e) {
        return e.what();
    }
    return "(no exception)";
}

// The message part of a CException text (before "(source:line)").
std::string Message(const std::function<void()>& f)
{
    const std::string text = ErrorText(f);
    // The cut is made at the last parenthesis because messages hold their own: "Attribute (value)
    // required not defined(XMLUtils:448)" must keep "(value)". The text "(no exception)" starts
    // with one and so becomes empty, which matches none of the expected messages.
    const std::size_t open = text.rfind('(');
    return open == std::string::npos ? text : text.substr(0, open);
}

// Owns the parsed document for as long as a test uses its nodes. The pointers that Node returns
// reach into doc, so a Doc has to outlive them.
struct Doc
{
    explicit Doc(const std::string& xml) : doc(Korvane::ParseXmlString(xml, false)) {}
    const XmlNode* Node(const char* name) const { return doc->mRoot->first_node(name); }
    std::unique_ptr<Korvane::XmlDocument> doc;
};

// WIDTH feeds the arithmetic cases, for example WIDTH / 2 = 150, and ON is the nonzero value that
// the boolean cases refer to.
const NumericConstants kConstants{{"WIDTH", 300.0}, {"ON", 1.0}};

}  // namespace

TEST(XMLUtilsLookup, ElementThenStyle)
{
    // The elements separate the lookup steps: x and empty are on both e and s, y and disable-alpha
    // only on s, z on neither. The element bare has no attributes, so whatever is found for it
    // comes from the style.
    Doc d("<r><e x=\"1\" empty=\"\" hover-color=\"a\"/><s x=\"2\" y=\"3\" empty=\"9\" hover-color=\"b\" "
          "disable-alpha=\"0.5\"/><bare/></r>");
    const XmlNode* e = d.Node("e");
    const XmlNode* s = d.Node("s");
    const XmlNode* bare = d.Node("bare");
    EXPECT_EQ(GetStringAttribute("x", e, s, "def"), "1");
    EXPECT_EQ(GetStringAttribute("y", e, s, "def"), "3");
    EXPECT_EQ(GetStringAttribute("z", e, s, "def"), "def");
    // An empty attribute counts as present, so the element's "" hides the style's "9". The numeric
    // reader follows the same rule and fails on the empty expression further down, rather than
    // using 9 or the default.
    EXPECT_EQ(GetStringAttribute("empty", e, s, "def"), "");
    EXPECT_EQ(GetAttributeValue<int>("y", e, s, -1, kConstants, 100), 3);
    EXPECT_EQ(GetAttributeValue<int>("z", e, s, 500, kConstants, 100), 500);  // default not compared
    EXPECT_EQ(Message([&] { GetRequiredStringAttribute("z", e, s, ""); }), "Attribute (z) required not defined");
    EXPECT_EQ(Message([&] { GetRequiredAttributeValue<int>("z", e, s, kConstants, "knob1", 10); }),
              "knob1: Attribute (z) required not defined");
    // For this reader a null element is an error even though the style node holds x.
    EXPECT_EQ(Message([&] { GetRequiredStringAttribute("x", nullptr, s, ""); }),
              "Node null when accessing to attribute x");
    EXPECT_TRUE(Message([&] { GetAttributeValue<int>("empty", e, s, 0, kConstants, 10); })
                    .starts_with("Unexpected end in expression:"));

    EXPECT_EQ(std::string(FindPrefixedAttribute("color", "hover-", e, s)->value()), "a");
    EXPECT_EQ(std::string(FindPrefixedAttribute("color", "hover-", bare, s)->value()), "b");
    EXPECT_EQ(FindPrefixedAttribute("color", "hover-", bare, nullptr), nullptr);
    EXPECT_EQ(std::string(FindPrefixedAttribute("x", "", e, s)->value()), "1");
    EXPECT_EQ(std::string(FindPrefixedAttribute("", "hover-", e, s)->name()), "x");  // first attribute
    // The error names the joined attribute, prefix first, not the two parts.
    EXPECT_EQ(Message([&] { FindPrefixedAttribute("color", "hover-", nullptr, s); }),
              "Node null when accessing to attribute hover-color");
    EXPECT_TRUE(HasAttributeWithPrefix("disable-", e, s));
    EXPECT_TRUE(HasAttributeWithPrefix("hover-color", e, nullptr));
    EXPECT_FALSE(HasAttributeWithPrefix("disable-", e, nullptr));
    EXPECT_FALSE(HasAttributeWithPrefix("disable-", nullptr, nullptr));
    EXPECT_EQ(std::string(FindAttribute("", e, s)->name()), "x");
}

TEST(XMLUtilsNumbers, ValuesLimitsAndMessages)
{
    // Each row brings its own reader as a closure that returns text, so one table holds several
    // number types, and values and error messages are compared in the same way.
    struct Case
    {
        const char* text;
        std::function<std::string(const XmlNode*)> read;
        std::string expected;  // the value, or the error message
    };
    auto asInt = [](int max) {
        return [max](const XmlNode* n) { return std::to_string(GetAttributeValue<int>("x", n, nullptr, 0, kConstants, max)); };
    };
    // The maximum is set per row because the outcome of "-1" depends on it: the wrapped 4294967295
    // passes a maximum of the same size and fails against 100.
    auto asUInt = [](unsigned max) {
        return [max](const XmlNode* n) {
            return std::to_string(GetAttributeValue<unsigned>("x", n, nullptr, 0u, kConstants, max));
        };
    };
    auto asU64 = [](const XmlNode* n) {
        return std::to_string(GetAttributeValue<unsigned long long>("x", n, nullptr, 0ull, kConstants,
                                                                    std::numeric_limits<unsigned long long>::max()));
    };
    auto asUChar = [](const XmlNode* n) {
        return std::to_string(GetAttributeValue<unsigned char>("x", n, nullptr, 0, kConstants, 255));
    };
    auto asFloatRequired = [](const XmlNode* n) {
        return std::to_string(GetRequiredAttributeValue<float>("x", n, nullptr, kConstants, "knob1", 1.0f));
    };
    // Near the largest float the spacing is 2 ^ 104, so adding 2 ^ 100 rounds back to that float
    // and passes, whereas 2 ^ 128 rounds to infinity and exceeds even this maximum.
    auto asFloatUnlimited = [](const XmlNode* n) {
        return std::to_string(
            GetAttributeValue<float>("x", n, nullptr, 0.0f, kConstants, std::numeric_limits<float>::max()));
    };
    auto asDouble = [](const XmlNode* n) {
        return std::to_string(GetDoubleAttribute("x", n, nullptr, 0.0, kConstants, 1000.0));
    };
    auto asIntNoConstants = [](const XmlNode* n) { return std::to_string(GetIntAttributeWithMax("x", n, nullptr, 0, 1000)); };
    auto asIntRequiredEmptyContext = [](const XmlNode* n) {
        return std::to_string(GetRequiredAttributeValue<int>("x", n, nullptr, kConstants, "", 10));
    };
    // The maximum is compared after the conversion to the target type: 10.9 becomes 10 and passes
    // a maximum of 10. There is no minimum, so -5 passes a maximum of 0. A context is put before
    // the "too big" text with ": ", which stays even when the context is empty, while the "out of
    // range" text carries no context. Spaces between digits do not end a number, so the long row
    // of zeros reads as 1e+21.
    const std::vector<Case> cases = {
        {"12", asInt(10), "attribute x too big: 12 (max 10)"},
        {"10.9", asInt(10), "10"},
        {"-5", asInt(10), "-5"},
        {"-5", asInt(0), "-5"},
        {"2", asFloatRequired, "knob1: attribute x too big: 2.000000 (max 1.000000)"},
        {"12", asIntRequiredEmptyContext, ": attribute x too big: 12 (max 10)"},
        {"WIDTH / 2", asDouble, "150.000000"},
        {"WIDTH * 4", asDouble, "attribute x too big: 1200.000000 (max 1000.000000)"},
        {"2 * (3 + 4)", asIntNoConstants, "14"},
        {"4294967295", asUInt(4294967295u), "4294967295"},
        {"-1", asUInt(4294967295u), "4294967295"},           // wraps, passes an unlimited maximum
        {"-1", asUInt(100u), "attribute x too big: 4294967295 (max 100)"},
        {"-1", asUChar, "255"},
        {"18446744073709551615 - 4096", asU64, "18446744073709547520"},
        // values an integer conversion cannot hold are refused
        {"1/0", asInt(10), "attribute x out of range: inf"},
        {"0/0", asInt(10), "attribute x out of range: nan"},
        {"-1/0", asInt(10), "attribute x out of range: -inf"},
        {"3000000000", asInt(2147483647), "attribute x out of range: 3e+09"},
        {"5000000000", asUInt(4294967295u), "attribute x out of range: 5e+09"},
        {"300", asUChar, "attribute x out of range: 300"},
        {"1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0", asU64, "attribute x out of range: 1e+21"},
        // a float beyond its range rounds to infinity, above any maximum; a
        // NaN and a negative infinity are refused as no number
        {"10 ^ 39", asFloatRequired, "knob1: attribute x too big: inf (max 1.000000)"},
        {"1/0", asFloatRequired, "knob1: attribute x too big: inf (max 1.000000)"},
        {"0/0", asFloatRequired, "attribute x out of range: nan"},
        {"-1/0", asFloatRequired, "attribute x out of range: -inf"},
        {"-10 ^ 39", asFloatRequired, "attribute x out of range: -1e+39"},
        {"2 ^ 128", asFloatUnlimited, "attribute x too big: inf (max 340282346638528859811704183484516925440.000000)"},
        // no lower bound: a value just past the float range rounds to the
        // lowest (or largest) float and is returned
        {"-1000", asFloatRequired, "-1000.000000"},
        {"-(2 ^ 128 - 2 ^ 104) - 2 ^ 100", asFloatRequired, "-340282346638528859811704183484516925440.000000"},
        {"2 ^ 128 - 2 ^ 104 + 2 ^ 100", asFloatUnlimited, "340282346638528859811704183484516925440.000000"},
    };
    for (const Case& c : cases) {
        Doc d(std::string("<r><e x=\"") + c.text + "\"/></r>");
        const XmlNode* n = d.Node("e");
        std::string got;
        try {
            got = c.read(n);
        } catch (const Korvane::CException& e) {
            got = e.what();
            got = got.substr(0, got.rfind('('));
        }
        EXPECT_EQ(got, c.expected) << c.text;
    }

    Doc d("<r><e x=\"WIDTH / 2\"/><f/></r>");
    EXPECT_TRUE(Message([&] { GetIntAttributeWithMax("x", d.Node("e"), nullptr, 0, 1000); })
                    .starts_with("Unknown constant: WIDTH in expression:"));
    // A missing attribute is no error for the evaluator: it gives an empty optional, while a found
    // one gives the result as a double.
    EXPECT_EQ(EvaluateAttributeExpression("y", d.Node("e"), nullptr), std::nullopt);
    Doc g("<r><e x=\"1 + 1\"/></r>");
    EXPECT_EQ(EvaluateAttributeExpression("x", g.Node("e"), nullptr), 2.0);
    EXPECT_EQ(GetRequiredAttributeValue<int>("x", g.Node("e"), "ctx", 5), 2);
    // Only hover-x is looked up. The plain x with its value 2 does not stand in for it, so the
    // default 7 comes back.
    EXPECT_EQ(GetPrefixedAttributeValue<int>("hover-", "x", g.Node("e"), nullptr, 7, kConstants, 10), 7);
    EXPECT_EQ(GetOptionalAttributeValue<int>("x", g.Node("e"), nullptr, kConstants, 10), 2);
    Doc h("<r><e hover-x=\"12\"/></r>");
    // The limit error names the attribute without its prefix, although the value 12 was read from
    // hover-x.
    EXPECT_EQ(Message([&] { GetOptionalPrefixedAttributeValue<int>("hover-", "x", h.Node("e"), nullptr, kConstants, 10); }),
              "attribute x too big: 12 (max 10)");
}

// The description readers reach all five forms under XMLUtils, the prefixed
// optional one included.
TEST(XMLUtilsNumbers, EveryReaderFormIsReachedUnderXMLUtils)
{
    // The two values differ by a factor of ten, 300 / 3 = 100 against 300 / 30 = 10, so a reader
    // that took the wrong attribute would show it in the result.
    Doc d("<r><e x=\"WIDTH / 3\" hover-x=\"WIDTH / 30\"/></r>");
    const XmlNode* e = d.Node("e");
    EXPECT_EQ(XMLUtils::GetAttributeValue<int>("x", e, nullptr, 0, kConstants, 1000), 100);
    EXPECT_EQ(XMLUtils::GetOptionalAttributeValue<int>("x", e, nullptr, kConstants, 1000), 100);
    EXPECT_EQ(XMLUtils::GetRequiredAttributeValue<int>("x", e, nullptr, kConstants, "ctx", 1000), 100);
    EXPECT_EQ(XMLUtils::GetPrefixedAttributeValue<int>("hover-", "x", e, nullptr, 7, kConstants, 1000), 10);
    EXPECT_EQ(XMLUtils::GetOptionalPrefixedAttributeValue<int>("hover-", "x", e, nullptr, kConstants, 1000), 10);
    // No pressed-x exists, and neither hover-x nor x is used in its place.
    EXPECT_EQ(XMLUtils::GetOptionalPrefixedAttributeValue<int>("pressed-", "x", e, nullptr, kConstants, 1000),
              std::nullopt);
    EXPECT_EQ(Message([&] { XMLUtils::GetOptionalPrefixedAttributeValue<int>("hover-", "x", e, nullptr, kConstants, 5); }),
              "attribute x too big: 10 (max 5)");
}

// The required float reader of the preferences: only a value above the
// maximum fails, so NaN passes and a value beyond the float range does not.
TEST(XMLUtilsNumbers, RequiredFloatNumber)
{
    constexpr float kLargest = std::numeric_limits<float>::max();
    struct Case
    {
        const char* element;
        const char* context;
        float maximum;
        std::string expected;  // the value printed with "%f", or the whole error text
    };
    // Whole error texts are compared here, the source and line label included, so a change of
    // these labels breaks the rows. An empty context leaves ": " in front of the "too big" text
    // but nothing in front of "not defined". Negative infinity passes because nothing limits the
    // value from below.
    const std::vector<Case> cases = {
        {R"(<e value="1 / 4"/>)", "pref", 1.0f, "0.250000"},
        {R"(<e value="1"/>)", "pref", 1.0f, "1.000000"},  // equal to the maximum
        {R"(<e value="2"/>)", "pref", 1.0f, "pref: attribute value too big: 2.000000 (max 1.000000)(XMLUtils:453)"},
        {R"(<e value="2"/>)", "", 1.0f, ": attribute value too big: 2.000000 (max 1.000000)(XMLUtils:453)"},
        {R"(<e value="0 / 0"/>)", "pref", 1.0f, "nan"},
        {R"(<e value="-1 / 0"/>)", "pref", 1.0f, "-inf"},
        {R"(<e value="10 ^ 39"/>)", "pref", kLargest,
         "pref: attribute value too big: inf (max 340282346638528859811704183484516925440.000000)(XMLUtils:453)"},
        {R"(<e value="2 ^ 127"/>)", "pref", kLargest, "170141183460469231731687303715884105728.000000"},
        {R"(<e other="1"/>)", "pref", 1.0f, "pref: Attribute (value) required not defined(XMLUtils:448)"},
        {R"(<e/>)", "", 1.0f, "Attribute (value) required not defined(XMLUtils:448)"},
    };
    for (const Case& c : cases) {
        Doc d(std::string("<r>") + c.element + "</r>");
        std::string got;
        try {
            const float v = XMLUtils::GetRequiredNumberAttribute<float>("value", d.Node("e"), c.context, c.maximum);
            char buf[128];
            std::snprintf(buf, sizeof buf, "%f", static_cast<double>(v));
            // NaN is written by hand because "%f" may print it with a sign, depending on the
            // platform.
            got = std::isnan(v) ? "nan" : buf;
        } catch (const Korvane::CException& e) {
            got = e.what();
        }
        EXPECT_EQ(got, c.expected) << c.element << " context '" << c.context << "'";
    }

    // Expression errors come from the evaluator; a style node is never read.
    struct Failure
    {
        const char* element;
        const char* messageStart;
    };
    // The third text needs the raw string delimiter x, because the characters )" inside it would
    // end a plain raw string early.
    for (const Failure& f : std::vector<Failure>{{R"(<e value="WIDTH"/>)", "Unknown constant: WIDTH"},
                                                 {R"(<e value=""/>)", "Unexpected end"},
                                                 {R"x(<e value="1)"/>)x", "Unknown character or missing operator"}}) {
        Doc d(std::string("<r>") + f.element + "</r>");
        EXPECT_TRUE(Message([&] { XMLUtils::GetRequiredNumberAttribute<float>("value", d.Node("e"), "pref", 1.0f); })
                        .starts_with(f.messageStart))
            << f.element;
    }
    // The style's 0.5 lies below the maximum of 1, so reading it would succeed; the error shows
    // that predefined-style is not followed.
    Doc styled(R"(<r><style name="s" value="0.5"/><e predefined-style="s"/></r>)");
    EXPECT_TRUE(Message([&] { XMLUtils::GetRequiredNumberAttribute<float>("value", styled.Node("e"), "", 1.0f); })
                    .starts_with("Attribute (value) required not defined"));
}

TEST(XMLUtilsBooleans, LiteralAndWithConstants)
{
    Doc d("<r><e a=\"1\" b=\"false\" c=\"ON\" d=\"${ON}\" e=\"TRUE\" f=\"yes\"/></r>");
    const XmlNode* e = d.Node("e");
    // Where the attribute exists, the default is the opposite of the expected result, so a reader
    // that ignored the attribute would fail the test.
    EXPECT_TRUE(GetLiteralBoolAttribute("a", e, nullptr, false));
    EXPECT_FALSE(GetLiteralBoolAttribute("b", e, nullptr, true));
    EXPECT_TRUE(GetLiteralBoolAttribute("missing", e, nullptr, true));
    // A constant may be named bare or by its ${} reference.
    EXPECT_TRUE(GetBoolAttribute("c", e, nullptr, false, kConstants));
    EXPECT_TRUE(GetBoolAttribute("d", e, nullptr, false, kConstants));
    // The literal reader takes no constants, so ON is refused here although GetBoolAttribute
    // accepts it.
    EXPECT_EQ(Message([&] { GetLiteralBoolAttribute("c", e, nullptr, false); }),
              "Invalid argument for attribute c in node c: required one of 0, false, 1, true instead of : ON");
    // The words are matched with their case: "TRUE" is not "true".
    EXPECT_EQ(Message([&] { GetLiteralBoolAttribute("e", e, nullptr, false); }),
              "Invalid argument for attribute e in node e: required one of 0, false, 1, true instead of : TRUE");
    EXPECT_TRUE(Message([&] { GetBoolAttribute("f", e, nullptr, false, kConstants); })
                    .starts_with("Invalid argument for attribute f in node f:"));
}
