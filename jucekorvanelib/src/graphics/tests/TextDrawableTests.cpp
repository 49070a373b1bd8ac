/*
 * Checks TextDrawable from its attributes to its pixels: parsing, case conversion, visibility,
 * layout and painting. Cases that start from an element use the TextXml fixture, which keeps the
 * parsed nodes alive for the whole test; the others configure a drawable through its setters. The
 * auto-reduce and ellipsis cases derive their rectangles from widths measured at run time, so they
 * don't rely on the metrics of one particular font.
 */
#include <gtest/gtest.h>

#include <set>

#include "GraphicsTestSupport.h"
#include "XmlTestNodes.h"
#include "basictools/CException.h"
#include "basictools/XmlTools.h"
#include "jucekorvanelib/graphics/TextDrawable.h"

using namespace Korvane::JuceKorvaneLib;
using Korvane::CException;
using R = juce::Rectangle<float>;

namespace {

class TextXml : public ::testing::Test, protected GraphicsTest::XmlNodes
{
protected:
    // Loads the element into a fresh drawable, so a failed load leaves nothing behind for the next
    // call. When loading succeeds the result is "no error", and a search for a message in it then
    // fails the expectation.
    std::string ErrorOf(const std::string& element)
    {
        return GraphicsTest::ErrorOf([&] {
            TextDrawable t;
            t.InitFromXML(Node(element), nullptr, shared, "", false);
        });
    }
    // Counts distinct baselines, cut to whole pixels so that fractional differences within a line
    // seldom count twice. No glyphs give 0.
    static int Lines(juce::GlyphArrangement& glyphs)
    {
        std::set<int> baselines;
        for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
            baselines.insert(static_cast<int>(glyphs.getGlyph(i).getBaselineY()));
        return static_cast<int>(baselines.size());
    }
    GraphicsTest::TestShared shared;
};

TEST(TextJustification, FlagWordsAndNumbers)
{
    // The numbers are sums of JUCE flags: left 1, right 2, centred 4 across; top 8, bottom 16,
    // centred 32 down. An axis that isn't named is centred, so "l" is 1 + 32 = 33 and "b" is 16 +
    // 4 = 20, while "tr" names both: 8 + 2 = 10. Numbers are taken as they are, decimal or
    // hexadecimal, and "0" stays 0 without centring.
    const std::pair<const char*, int> cases[] = {{"c", 36}, {"36", 36}, {"0x24", 36}, {"l", 33},
                                                 {"tr", 10}, {"b", 20},  {"0", 0},     {"Lt", 9}};
    for (const auto& [text, flags] : cases)
        EXPECT_EQ(TextDrawable::GetJustificationFromAttribute(text, "t"), flags) << text;
    // "top" is refused as a whole although it begins with the valid letter t: full words are no
    // substitute for the flag letters.
    const std::pair<const char*, const char*> errors[] = {
        {"lr", "2 horizontal flags in justification type for drawable t: \"lr\"."},
        {"tb", "2 vertical flags in justification type for drawable t: \"tb\"."},
        {"x", "Unknown justification flag 'x' for drawable t: \"x\"."},
        {"top", "Bad justification type for drawable t: \"top\"."},
    };
    for (const auto& [text, message] : errors) {
        try {
            TextDrawable::GetJustificationFromAttribute(text, "t");
            // Reached only when nothing was thrown. The failure is recorded without leaving the
            // loop, so the remaining texts are still checked.
            ADD_FAILURE() << text;
        } catch (const CException& e) {
            EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
        }
    }
}

TEST_F(TextXml, LayoutAndCaseFlags)
{
    TextDrawable t;
    // An attribute that is present but false doesn't count as a choice: text-fitted="false" may
    // stand beside text-multiline="true", whereas both set to 1 raise the error expected below.
    t.InitFromXML(Node(R"(<n text-multiline="true" text-fitted="false" text-uppercase="1" text-lowercase="0"/>)"),
                  nullptr, shared, "", false);
    EXPECT_EQ(t.GetLayoutMode(), TextDrawable::MultiLine);
    EXPECT_EQ(t.GetCase(), TextDrawable::Upper);
    EXPECT_NE(ErrorOf(R"(<n text-multiline="1" text-fitted="1"/>)")
                  .find("[TextDrawable] Attributes text-multiline and text-fitted are exclusive."),
              std::string::npos);
    EXPECT_NE(ErrorOf(R"(<n text-uppercase="1" text-titlecase="1"/>)")
                  .find("Attributes text-uppercase and text-lowercase and text-titlecase are exclusive."),
              std::string::npos);
    EXPECT_NE(ErrorOf(R"(<n text-rotate-style="middle"/>)").find("Invalid rotation type attribute: middle"),
              std::string::npos);
    TextDrawable rotated;
    rotated.InitFromXML(Node(R"(<n text-rotate="90" text-rotate-style="left"/>)"), nullptr, shared, "", false);
    // The attribute is written in degrees and read back in radians: 90 * 0.017453294 is about
    // 1.5708.
    EXPECT_FLOAT_EQ(static_cast<float>(rotated.GetAttribute("text-rotate")), 90.0f * 0.017453294f);
    EXPECT_EQ(rotated.GetRotationPivot(), 1);
}

TEST(TextCase, Conversions)
{
    EXPECT_EQ(TextDrawable::ApplyCase("hello World", TextDrawable::Upper), "HELLO WORLD");
    EXPECT_EQ(TextDrawable::ApplyCase("hello World", TextDrawable::Lower), "hello world");
    // Title case also lowers the rest of each word, starts a word after a tab as after a blank,
    // and keeps the whitespace as it was, including the double blank.
    EXPECT_EQ(TextDrawable::ApplyCase("hELLO\twORLD  x", TextDrawable::Title), "Hello\tWorld  X");
}

TEST(TextVisibility, TransparentTextIsInvisibleEvenWithGradient)
{
    TextDrawable t;
    t.SetText("abc");
    EXPECT_TRUE(t.IsInvisible());  // default colour is transparent
    t.SetGradientOn(true);
    EXPECT_TRUE(t.IsInvisible());
    t.SetTextColour(juce::Colours::black);
    EXPECT_FALSE(t.IsInvisible());
    // The colour is still opaque black here, so the zero font size alone makes the text invisible.
    t.SetScaledFontSize(0.0f);
    EXPECT_TRUE(t.IsInvisible());
}

TEST(TextLayout, AutoReduceHalvesTheFontToFitHalfTheWidth)
{
    TextDrawable t;
    t.SetScaledFontSize(20.0f);
    t.SetAutoReduce(true);
    const std::string text = "Automatic reduction";
    const float width = t.GetFont().getStringWidthFloat(text);
    // The bounds offer half the width the text needs at size 20, so the font has to shrink by the
    // same factor: 20 * 0.5 = 10.
    t.SetBounds(R(0, 0, width / 2, 40));
    EXPECT_NEAR(t.MeasureText(text, false).getHeight(), 10.0f, 0.05f);
    t.SetAutoReduce(false);
    EXPECT_NEAR(t.MeasureText(text, false).getHeight(), 20.0f, 0.05f);
    // Empty text measures as an empty rectangle, not as a blank line of the font's height.
    EXPECT_EQ(t.MeasureText("", false), R());
}

TEST(TextLayout, FittedShrinksUntilTheLinesFit)
{
    TextDrawable t;
    t.SetScaledFontSize(20.0f);
    t.SetLayoutMode(TextDrawable::Fitted);
    t.SetFittedMaxLines(1);
    // The height of 200 leaves plenty of room, so it is the width together with the limit of one
    // line that forces the font down.
    t.SetBounds(R(0, 0, 120, 200));
    const std::string text = "one two three four five six seven";
    juce::GlyphArrangement glyphs;
    t.LayoutText(glyphs, text, true);
    // One distinct glyph top means that all the words ended up on a single line. The count is
    // written out here because the Lines helper belongs to the TextXml fixture, which this test
    // doesn't use.
    EXPECT_EQ([&] {
        std::set<int> tops;
        for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
            tops.insert(static_cast<int>(glyphs.getGlyph(i).getTop()));
        return tops.size();
    }(), 1u);
    // A text that fits keeps its font.
    EXPECT_NEAR(t.MeasureText("one", false).getHeight(), 20.0f, 0.5f);
}

TEST_F(TextXml, MultilineEllipsisEndsTheLastVisibleLine)
{
    TextDrawable t;
    t.SetScaledFontSize(20.0f);
    t.SetLayoutMode(TextDrawable::MultiLine);
    t.SetEllipsize(true);
    const std::string word = "word ";
    const float wordWidth = t.GetFont().getStringWidthFloat(word);
    // Three lines of text in a rectangle holding two.
    t.SetBounds(R(0, 0, wordWidth * 3.5f, t.GetFont().getHeight() * 2.2f));
    juce::GlyphArrangement glyphs;
    t.LayoutText(glyphs, "word word word word word word word word word", true);
    // The rectangle is 2.2 font heights tall: two lines fit and the rest of the text is cut.
    EXPECT_EQ(Lines(glyphs), 2);
    const int n = glyphs.getNumGlyphs();
    // Must stop the test on failure: the index n - 4 below is valid only with at least four
    // glyphs.
    ASSERT_GT(n, 3);
    // The ellipsis consists of three separate full stops, not of the single ellipsis character.
    for (int i = n - 3; i < n; ++i)
        EXPECT_EQ(glyphs.getGlyph(i).getCharacter(), '.');
    EXPECT_EQ(glyphs.getGlyph(n - 4).getCharacter(), 'd');  // after the last whole word
}

TEST_F(TextXml, TranslationKeepsTheSourceText)
{
    TextDrawable t;
    t.InitFromXML(Node(R"(<n text="Tr{hello}"/>)"), nullptr, shared, "", false);
    EXPECT_EQ(t.GetSourceText(), "Tr{hello}");
    EXPECT_EQ(t.GetText(), "hello");  // no dictionary entry: the key without its markers
}

TEST(TextPainting, GlowAndColourAtTheGlyphs)
{
    TextDrawable t;
    t.SetBounds(R(0, 0, 60, 30));
    t.SetText("I");
    t.SetScaledFontSize(28.0f);
    t.SetTextColour(juce::Colours::red);
    // The image starts cleared, so a pixel that was never painted has alpha 0.
    juce::Image image(juce::Image::ARGB, 60, 30, true, juce::SoftwareImageType());
    {
        // The inner scope destroys the graphics context before the pixels are read.
        juce::Graphics g(image);
        t.Draw(g);
    }
    // The letter is centred in the 60 by 30 bounds, so its stem covers the middle pixel, while x =
    // 2 lies well outside it.
    EXPECT_EQ(image.getPixelAt(30, 15).getRed(), 255);
    EXPECT_EQ(image.getPixelAt(2, 15).getAlpha(), 0);
    t.SetGlow(true);
    juce::Image glow(juce::Image::ARGB, 60, 30, true, juce::SoftwareImageType());
    {
        juce::Graphics g(glow);
        t.Draw(g);
    }
    // Six pixels left of the centre the glow adds coverage beside the stem. Comparing with the
    // plain image avoids a fixed alpha value that would depend on the font and the blur.
    EXPECT_GT(glow.getPixelAt(24, 15).getAlpha(), image.getPixelAt(24, 15).getAlpha());
}

}  // namespace
