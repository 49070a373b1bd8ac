/*
 * Checks the path of a gradient from text to drawing: colour and direction strings are parsed, XML
 * attributes are gathered into a GradientInfo, and that is converted to a juce::ColourGradient for
 * a rectangle. It also covers the attribute table of FilledDrawable, which reads and writes the
 * same values as text, and the hex colour reader. Failures are checked by looking for a fragment
 * of the message that ErrorOf returns.
 */
#include <gtest/gtest.h>

#include "GraphicsTestSupport.h"
#include "XmlTestNodes.h"
#include "basictools/CException.h"
#include "jucekorvanelib/graphics/Gradient.h"
#include "jucekorvanelib/graphics/ShapeDrawables.h"

using namespace Korvane::JuceKorvaneLib;
using Korvane::CException;

namespace {

using GraphicsTest::ErrorOf;

TEST(GradientColours, TextsGiveStopsOrTheirError)
{
    struct Case
    {
        const char* text;
        std::vector<GradientInfo::Stop> stops;
        // Null means the text must parse to exactly `stops`; otherwise it is a fragment to find in
        // the error, and `stops` stays unused.
        const char* error;
    };
    // A lone colour becomes a single stop at 1.0. Positions are evaluated as expressions, so
    // "0.5*2" gives 1.0 and meets the rule that the last position is 1.0.
    const Case cases[] = {
        {"", {}, nullptr},
        {"red", {{1.0f, 0xFFFF0000u}}, nullptr},
        {"0,FF000000;1,FF0000FF", {{0.0f, 0xFF000000u}, {1.0f, 0xFF0000FFu}}, nullptr},
        {"0,red;0.5*2,blue", {{0.0f, 0xFFFF0000u}, {1.0f, 0xFF0000FFu}}, nullptr},
        {"0,red;0.5,green", {}, "First position must be 0.0 and last one must be 1.0."},
        {"0,red", {}, "Attribute color malformed 0,red"},  // no ';': read as one colour
        {"0,red;1blue", {}, "Bad syntax for gradient-color attribute."},
        {"0.1,red;1,blue", {}, "You must define at least 2 positions"},
        {"0,red;1,notacolour", {}, "Attribute color malformed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        if (c.error == nullptr) {
            EXPECT_EQ(ParseGradientColours(c.text, nullptr), c.stops);
        } else {
            EXPECT_NE(ErrorOf([&] { ParseGradientColours(c.text, nullptr); }).find(c.error), std::string::npos);
        }
    }
}

TEST(GradientDirection, WordsNumbersAndErrors)
{
    // The order is x0, y0, x1, y1 with y growing downwards, so "up" starts at the bottom (y0 = 1)
    // and ends at the top (y1 = 0).
    EXPECT_EQ(ParseGradientDirection("up", "c"), (std::array<float, 4>{0, 1, 0, 0}));
    EXPECT_EQ(ParseGradientDirection("left", "c"), (std::array<float, 4>{1, 0, 0, 0}));
    EXPECT_EQ(ParseGradientDirection("0.25, 0, 1/2, 1", "c"), (std::array<float, 4>{0.25f, 0, 0.5f, 1}));
    EXPECT_NE(ErrorOf([] { ParseGradientDirection("0,0,1", "knob"); })
                  .find("GradientDirection must explicit x0, y0, x1 & y1 coordinates for component knob"),
              std::string::npos);
    // Direction words are case-sensitive: "Up" is not taken as "up" and ends in an error.
    EXPECT_NE(ErrorOf([] { ParseGradientDirection("Up", "knob"); }).find("GradientDirection"), std::string::npos);
    EXPECT_NE(ErrorOf([] { ParseGradientDirection("0,0,1,1)", "knob"); }).find("Unknown character"),
              std::string::npos);
}

TEST(GradientConversion, StopsPointsAndMirror)
{
    const juce::Rectangle<float> r(0, 0, 100, 100);
    const juce::Colour white = juce::Colours::white;
    GradientInfo one;
    // A single stop is not enough for a gradient, so the base colour passed in (white) becomes the
    // first colour and the stop the second.
    one.colours = {{0.3f, 0xFFFF0000u}};
    auto g = GradientInfo::ToColourGradient(one, r, white);
    ASSERT_EQ(g.getNumColours(), 2);
    EXPECT_EQ(g.getColour(0), white);
    EXPECT_EQ(g.getColour(1), juce::Colour(0xFFFF0000u));
    EXPECT_FALSE(g.isRadial);

    // Without stops the two colours are derived from the base colour: 0.9 times its brightness
    // first, then 1.1 times.
    GradientInfo none;
    none.type = GradientInfo::Radial;
    const juce::Colour grey(0xFF808080u);
    g = GradientInfo::ToColourGradient(none, r, grey);
    EXPECT_TRUE(g.isRadial);
    EXPECT_EQ(g.getColour(0), grey.withMultipliedBrightness(0.9f));
    EXPECT_EQ(g.getColour(1), grey.withMultipliedBrightness(1.1f));

    GradientInfo half;
    // The size shortens the line from its start while the end stays put: the default line runs
    // from y = 0 to y = 100, so 0.5 leaves 50 to 100.
    half.size = 0.5f;
    g = GradientInfo::ToColourGradient(half, r, grey);
    EXPECT_EQ(g.point1, juce::Point<float>(0, 50));
    EXPECT_EQ(g.point2, juce::Point<float>(0, 100));

    GradientInfo mirror;
    // Mirroring extends the line backwards past its start by its own length, from y = 0 to y =
    // -100. The old start is now the middle, so the first stop (blue) sits at 0.5 and the last
    // (green) at both ends.
    mirror.mirror = true;
    mirror.colours = {{0.0f, 0xFF0000FFu}, {1.0f, 0xFF00FF00u}};
    g = GradientInfo::ToColourGradient(mirror, r, grey);
    EXPECT_EQ(g.point1, juce::Point<float>(0, -100));
    EXPECT_EQ(g.point2, juce::Point<float>(0, 100));
    EXPECT_EQ(g.getColourAtPosition(0.0), juce::Colour(0xFF00FF00u));
    EXPECT_EQ(g.getColourAtPosition(1.0), juce::Colour(0xFF00FF00u));
    EXPECT_EQ(g.getColourAtPosition(0.5), juce::Colour(0xFF0000FFu));
}

TEST(GradientXml, AttributesPrefixesAndErrors)
{
    GraphicsTest::TestShared shared;
    auto doc = Korvane::ParseXmlString(
        R"(<r><a bg-gradient-color="0,red;1,blue" bg-gradient-type="angular" bg-mirror-gradient="1"/>)"
        R"(<b radial-gradient="true"/><c gradient-type="Linear"/><d other="1"/></r>)",
        false);
    const XmlNode* root = doc->mRoot;
    const auto a = GradientInfo::ReadFromXML(root->first_node("a"), nullptr, shared, "bg-");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->type, GradientInfo::Angular);
    EXPECT_TRUE(a->mirror);
    EXPECT_EQ(a->colours.size(), 2u);
    // The same node read without the prefix has no gradient attributes, so the result is empty
    // rather than a default gradient.
    EXPECT_FALSE(GradientInfo::ReadFromXML(root->first_node("a"), nullptr, shared, ""));
    // The radial-gradient flag is enough by itself to give a gradient and set its type.
    EXPECT_EQ(GradientInfo::ReadFromXML(root->first_node("b"), nullptr, shared, "")->type, GradientInfo::Radial);
    EXPECT_FALSE(GradientInfo::ReadFromXML(root->first_node("d"), nullptr, shared, ""));
    // Type names are case-sensitive, so "Linear" is refused.
    EXPECT_NE(ErrorOf([&] { GradientInfo::ReadFromXML(root->first_node("c"), nullptr, shared, ""); })
                  .find("Unknown gradient-type value. Authorized values are: linear, radial & angular."),
              std::string::npos);
}

TEST(GradientTable, TextFormsAndOwnCopyOnWrite)
{
    FilledDrawable parent, child;
    child.SetParent(&parent);
    // Reading before anything is set gives the defaults as text: no colours, and a line from top
    // to bottom.
    EXPECT_EQ(static_cast<const std::string&>(child.GetAttribute("gradient-color")), "");
    EXPECT_EQ(static_cast<const std::string&>(child.GetAttribute("gradient-direction")),
              "0.000000,0.000000,0.000000,1.000000");
    // The first write gives the child a gradient of its own. Values not written keep their
    // defaults, here y1 = 1, and the parent still has none.
    child.SetAttribute("gradient-size", AttributeValue(2.0));
    ASSERT_TRUE(child.GetOwnGradient());
    EXPECT_EQ(child.GetOwnGradient()->size, 2.0f);
    EXPECT_EQ(child.GetOwnGradient()->y1, 1.0f);
    EXPECT_FALSE(parent.GetOwnGradient());
    child.SetAttribute("gradient-color", AttributeValue(std::string("0,ff336699;1,red")));
    // Colours read back in one form whatever was written: positions with six decimals and eight
    // upper-case hex digits, so "red" returns as FFFF0000.
    EXPECT_EQ(static_cast<const std::string&>(child.GetAttribute("gradient-color")),
              "0.000000,FF336699;1.000000,FFFF0000");
}

TEST(HexColour, ReadsOrFallsBack)
{
    // Leading spaces and a 0x prefix are accepted, and reading stops at the first character that
    // is not a hex digit. Text with no digits, or a value beyond 32 bits such as the nine digits
    // of "1FFFFFFFF", gives transparent white (00FFFFFF).
    const std::pair<const char*, juce::uint32> cases[] = {
        {"ff336699", 0xFF336699u}, {"0xFF000000", 0xFF000000u}, {"  80ff0000zz", 0x80FF0000u},
        {"zz", 0x00FFFFFFu},       {"1FFFFFFFF", 0x00FFFFFFu},  {"", 0x00FFFFFFu}};
    for (const auto& [text, argb] : cases)
        EXPECT_EQ(ParseHexColour(text).getARGB(), argb) << text;
}

}  // namespace
