/*
 * Checks how colour texts turn into colours, how the shared colour table answers and changes, and
 * how XML attributes are read as colours. The fixture fills a shared object with colour, text and
 * number constants, and the tests built on it pass that object to the parser, which looks names up
 * there. Valid texts are compared by their ARGB value, bad ones by the message of the exception
 * they raise. The table test works on a process-wide instance, so it destroys that instance after
 * changing it.
 */
#include <gtest/gtest.h>

#include "GraphicsTestSupport.h"
#include "basictools/CException.h"
#include "jucekorvanelib/graphics/AColour.h"

using Korvane::CException;
using Korvane::JuceKorvaneLib::AColour;

namespace {

struct ParseCase
{
    const char* text;
    juce::uint32 argb;
};

class ColourSyntaxTest : public ::testing::Test
{
protected:
    ColourSyntaxTest()
    {
        // The constants cover separate paths: THEME holds the name of another constant, LITERAL
        // holds a colour text, and LEVEL is a number for alpha expressions. HALF is already
        // translucent, so scaling its alpha gives another result than replacing it.
        shared.mColourConstants["ACCENT"] = 0xFF00FF00u;
        shared.mColourConstants["HALF"] = 0x80123456u;
        shared.mStringConstants["THEME"] = "ACCENT";
        shared.mStringConstants["LITERAL"] = "#FF0000FF";
        shared.mNumericConstants["LEVEL"] = 40.0;
    }
    std::string ErrorOf(const std::string& text)
    {
        // Only CException is turned into text; an exception of another type leaves the helper and
        // fails the test. A text that parses gives "no error", which matches none of the expected
        // messages.
        try {
            AColour::ParseColour(shared, text);
        } catch (const CException& e) {
            return e.what();
        }
        return "no error";
    }
    GraphicsTest::TestShared shared;
};

TEST_F(ColourSyntaxTest, ValidTextsGiveTheirColour)
{
    const juce::Colour red(0xFFFF0000), blue(0xFF0000FF), green = juce::Colours::green;
    // Six hex digits give an opaque colour, eight carry their own alpha. The number after a slash
    // is a percentage of the constant's alpha, rounded: 25 of 255 is 63.75, so 0x40, and LEVEL+10
    // is 50, so 0x80. Below 0 it counts as 0 and the colour channels stay. A mix amount of 1.5
    // counts as 1 and gives pure blue.
    const ParseCase cases[] = {
        {"red", 0xFFFF0000},
        {"Red", 0xFFFF0000},
        {" red", 0xFFFF0000},
        {"white", 0xFFFFFFFF},
        {"#80FF0000", 0x80FF0000},
        {"0x80ff0000", 0x80FF0000},
        {"0X80ff0000", 0x80FF0000},
        {"FF0000", 0xFFFF0000},
        {"#00ff00", 0xFF00FF00},
        {"ACCENT", 0xFF00FF00},
        {"${ACCENT}", 0xFF00FF00},
        {"{ACCENT}", 0xFF00FF00},
        {"THEME", 0xFF00FF00},        // resolved through a text constant to a colour constant
        {"LITERAL", 0xFF0000FF},      // resolved to a literal colour
        {"${ACCENT}/25", 0x4000FF00},
        {"ACCENT/150", 0xFF00FF00},   // alpha above 100 counts as 100
        {"ACCENT/-5", 0x0000FF00},
        {"ACCENT/LEVEL+10", 0x8000FF00},
        {"HALF/50", 0x40123456},      // scales the constant's own alpha
        {"mix(red,blue,1.5)", 0xFF0000FF},
        {"mix(red,blue,0)", 0xFFFF0000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AColour::ParseColour(shared, c.text).getARGB(), c.argb) << c.text;

    // Expected values come from JUCE's own interpolation, so its channel rounding need not be
    // repeated here as literals.
    EXPECT_EQ(AColour::ParseColour(shared, "mix(red,blue,0.25)"), red.interpolatedWith(blue, 0.25f));
    EXPECT_EQ(AColour::ParseColour(shared, "mix(mix(red,blue,0.5),green,0.3)"),
              red.interpolatedWith(blue, 0.5f).interpolatedWith(green, 0.3f));
}

TEST_F(ColourSyntaxTest, MalformedTextsNameTheProblem)
{
    // Before a slash only constants count: "red" parses alone, but "red/50" fails. "remix" gets
    // the mix message because it contains "mix".
    const std::pair<const char*, const char*> cases[] = {
        {"", "Attribute color empty"},
        {"White", "Attribute color malformed White"},
        {"#FFF", "Attribute color malformed #FFF"},
        {"#1234567", "Attribute color malformed #1234567"},
        {"#GG0000", "Attribute color malformed #GG0000"},
        {"mix(red,blue)", "Expecting color formated as mix(colorA,colorB,amountOfB)."},
        {"remix", "Expecting color formated as mix(colorA,colorB,amountOfB)."},
        // the greedy groups cut a mix nested in the second argument at its inner comma
        {"mix(red,mix(blue,green,0.5),0.3)", "Expecting color formated as mix(colorA,colorB,amountOfB)."},
        {"red/50", "red is not a valid color constant name."},
        {"a/b/c", "Expecting color formated as COLOR_NAME/alpha_value."},
        {"/50", "Expecting color formated as COLOR_NAME/alpha_value."},
    };
    for (const auto& [text, message] : cases)
        EXPECT_NE(ErrorOf(text).find(message), std::string::npos) << text << " -> " << ErrorOf(text);
}

// With constant references on, an unknown reference before the alpha is no
// colour constant; it is not an error of the reference itself.
TEST_F(ColourSyntaxTest, AnUnknownReferenceBeforeTheAlphaIsNoColourConstant)
{
    // With this switch on, the message has to keep the whole reference, braces included.
    shared.mUseConstantReferences = true;
    EXPECT_NE(ErrorOf("${NOPE}/50").find("${NOPE} is not a valid color constant name."), std::string::npos)
        << ErrorOf("${NOPE}/50");
    shared.mUseConstantReferences = false;
}

TEST(ColourStringTest, StringToColourNeverThrows)
{
    // A prefix without digits gives an empty optional, like an empty text.
    EXPECT_FALSE(AColour::StringToColour("").has_value());
    EXPECT_FALSE(AColour::StringToColour("0x").has_value());
    EXPECT_FALSE(AColour::StringToColour("#").has_value());
    EXPECT_EQ(AColour::StringToColour("#ffFFffFF")->getARGB(), 0xFFFFFFFFu);
    EXPECT_THROW(AColour::ParseColourOrThrow("nocolour"), CException);
}

TEST(ColourTableTest, DefaultsLookupAndUpdate)
{
    // The capture has to exist before the failing lookup below, whose log line it is asked for.
    GraphicsTest::LogCapture log;
    AColour& table = AColour::GetInstance();
    EXPECT_EQ(table.GetAll().size(), 23u);
    EXPECT_EQ(table.GetColour("popupmenu-bg").getARGB(), 0xFF2E3033u);
    EXPECT_EQ(table.GetColour("scrollbar-bg").getARGB(), 0x00FFFFFFu);
    EXPECT_EQ(table.GetColour("window-title-bg").getARGB(), 0xFF111015u);

    // Reading an unknown name logs and falls back to opaque red, while setting one throws and adds
    // no entry, so the size stays 23.
    EXPECT_EQ(table.GetColour("no-such").getARGB(), 0xFFFF0000u);
    EXPECT_TRUE(log.Contains("Colour no-such not found."));

    table.SetColour("glint-blue", juce::Colour(0xFF123456));
    EXPECT_EQ(table.GetColour("glint-blue").getARGB(), 0xFF123456u);
    try {
        table.SetColour("no-such", juce::Colours::red);
        FAIL() << "no exception";
    } catch (const CException& e) {
        EXPECT_NE(std::string(e.what()).find("Colour no-such not defined."), std::string::npos);
    }
    EXPECT_EQ(table.GetAll().size(), 23u);
    // The next GetInstance builds the defaults again, so the changed entry does not reach other
    // tests. The reference taken above must not be used after this.
    AColour::Destroy();
    EXPECT_EQ(AColour::GetInstance().GetColour("glint-blue").getARGB(), 0xFF008FF7u);
}

TEST_F(ColourSyntaxTest, AttributeReaders)
{
    rapidxml::xml_document<char> doc;
    // rapidxml parses in place and its nodes point into this buffer, so the string must be
    // writable and outlive the document.
    std::string xml = R"(<root><n color="ACCENT/50" predefined-style="s"/><s fg="blue"/></root>)";
    doc.parse<0>(xml.data());
    const auto* node = doc.first_node("root")->first_node("n");
    const auto* style = doc.first_node("root")->first_node("s");

    // The three reads show the order: the node's own attribute first, then the style's, then the
    // default. ACCENT/50 halves alpha 255 to 0x80.
    EXPECT_EQ(AColour::GetColourAttribute("color", node, style, juce::Colours::black, shared).getARGB(),
              0x8000FF00u);
    EXPECT_EQ(AColour::GetColourAttribute("fg", node, style, juce::Colours::black, shared).getARGB(), 0xFF0000FFu);
    EXPECT_EQ(AColour::GetColourAttribute("none", node, style, juce::Colours::black, shared).getARGB(), 0xFF000000u);
    EXPECT_THROW(AColour::GetColourFromAttribute(nullptr, shared), CException);
    try {
        AColour::GetRequiredColourAttribute("none", node, style, shared, "label");
        FAIL() << "no exception";
    } catch (const CException& e) {
        EXPECT_NE(std::string(e.what()).find("label: Attribute (none) required not defined"), std::string::npos);
    }
}

}  // namespace
