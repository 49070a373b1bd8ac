// The parameter label, the spinner, the parameter text display and the rich
// text layout, built from GUI descriptions through the real UI builder; the
// painted fixtures are checked at points and left under artefacts/widgets/.
#include <cmath>
#include <string>
#include <vector>

#include "BuilderTestSupport.h"
#include "jucekorvanelib/widgets/text/ParamLabel.h"
#include "jucekorvanelib/widgets/text/ParamTextDisplay.h"
#include "jucekorvanelib/widgets/text/TextBox.h"
#include "jucekorvanelib/widgets/text/TextLayout.h"
#include "testsupport/Artefacts.h"

namespace BuilderTest {
namespace {

// The fixture adds nothing to CutParamFixture; it gives these tests a suite name of their own.
// Tests that build several descriptions look their widgets up again after each build instead of
// keeping a pointer from the one before.
class TextWidgetTest : public CutParamFixture
{
};

// The share of pixels of a row range whose colour is close to `colour`.
int CountNear(const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour)
{
    // Despite the wording above, the result is a plain count, not a fraction. A pixel counts when
    // its red, green and blue each differ by less than 40 from the wanted colour, so for white a
    // channel must be at least 216; this lets slightly blended glyph edges in. Alpha is not
    // compared. The right and bottom edges are exclusive, as getRight() and getBottom() lie one
    // past the last pixel.
    int n = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x) {
            const juce::Colour p = image.getPixelAt(x, y);
            if (std::abs(p.getRed() - colour.getRed()) < 40 && std::abs(p.getGreen() - colour.getGreen()) < 40 &&
                std::abs(p.getBlue() - colour.getBlue()) < 40)
                ++n;
        }
    return n;
}

// ------------------------------------------------------------------ label and spinner

TEST_F(TextWidgetTest, ParamLabelShowsTheValueInItsRangeTruncated)
{
    struct Case
    {
        const char* attributes;
        float value;
        const char* shown;
    };
    // The shown number is min + value * (max - min), cut to an integer. At 0.999 that is 99.9,
    // shown as 99, so 100 appears only at the very end of that range. A range may run downwards:
    // from 100 to -100, value 1 gives -100. With -12 and 12, value 0.25 gives -12 + 6 = -6. The
    // space before the unit stays even when no unit is given.
    const Case cases[] = {
        {R"(min-val="0" max-val="100" unit="%")", 0.5f, "50 %"},
        {R"(min-val="0" max-val="100" unit="%")", 0.999f, "99 %"},
        {R"(min-val="0" max-val="100" unit="%")", 1.0f, "100 %"},
        {R"(min-val="100" max-val="-100")", 0.0f, "100 "},
        {R"(min-val="100" max-val="-100")", 1.0f, "-100 "},
        {R"(min-val="-12dB" max-val="12" unit="dB")", 0.25f, "-6 dB"},  // the leading number
        {R"(min-val="x" max-val="8" unit="st")", 0.5f, "4 st"},         // no number: 0
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(BuildWith(std::string(R"(<param-label title="l" param="Cut" w="60" h="20" )") + c.attributes +
                              "/>"))
            << Error();
        auto* label = As<ParamLabel>("l");
        ASSERT_NE(label, nullptr);
        SetCut(c.value, *label);
        EXPECT_EQ(label->GetText(), c.shown) << c.attributes << " at " << c.value;
    }
    for (const char* missing : {"min-val", "max-val"}) {
        std::string attributes = R"( min-val="0" max-val="1")";
        // Cuts one whole attribute out of the string: the space before it, its name, and the four
        // characters of ="0" or ="1", hence the name's length plus 5. The string starts with a
        // space so that find() - 1 is still a valid position for min-val.
        attributes.erase(attributes.find(missing) - 1, std::string(missing).size() + 5);
        EXPECT_FALSE(BuildWith(R"(<param-label title="l" param="Cut")" + attributes + "/>"));
        EXPECT_NE(Error().find(std::string("Attribute (") + missing + ") required not defined"), std::string::npos)
            << Error();
    }
}

TEST_F(TextWidgetTest, SpinnerTurnsOncePerPeriodWhileShowing)
{
    ASSERT_TRUE(BuildWith(R"(<spinner title="s" period="2" spinning="0" w="20" h="20" text="o"/>
                             <spinner title="t" period="0.5" w="20" h="20"/>)"))
        << Error();
    auto* s = As<Spinner>("s");
    auto* t = As<Spinner>("t");
    ASSERT_TRUE(s && t);
    EXPECT_NEAR(s->GetAngleStep(), 0.0628, 1e-4);  // 100 ticks of 20 ms per turn
    // Half a second holds 25 ticks of 20 ms, and a full turn of 6.2832 divided by 25 is 0.2513.
    EXPECT_NEAR(t->GetAngleStep(), 0.2513, 1e-4);

    // Created still: nothing turns until the slot says so.
    EXPECT_FALSE(s->IsTurning());
    // A value other than 1 starts it too. The slot takes effect although the root is not on the
    // desktop yet, unlike the spinner "t" below, which spins by its description and waits until it
    // is showing.
    s->Invoke<void(int)>("SetSpinning", 3);
    EXPECT_TRUE(s->IsTurning());
    // The ticks are made by hand, so the angle depends on their number and not on a running timer.
    for (int i = 0; i < 3; ++i)
        s->Tick();
    EXPECT_NEAR(s->GetTextDrawable().GetRotation(), 3 * 0.0628, 1e-3);
    EXPECT_EQ(s->GetTextDrawable().GetRotationPivot(), 0);  // about the centre
    // Past a full turn the angle starts again from 0.
    s->GetTextDrawable().SetRotation(6.25f);
    // 6.25 is just below a full turn of 6.2832. One step leads to 6.3128, and taking the turn off
    // leaves about 0.0296. The remainder has to be kept: a jump to exactly 0 would miss the
    // tolerance of 0.001. The step also has to start from the rotation just set on the drawable.
    s->Tick();
    EXPECT_NEAR(s->GetTextDrawable().GetRotation(), 6.25 + 0.0628 - 2 * M_PI, 1e-3);
    s->Invoke<void(int)>("SetSpinning", 0);
    EXPECT_FALSE(s->IsTurning());
    EXPECT_EQ(s->GetTextDrawable().GetRotation(), 0.0f);  // upright at once

    // A spinning one turns only while it is showing; hiding keeps its angle.
    EXPECT_FALSE(t->IsTurning());  // the editor is not on screen
    // A JUCE component counts as showing only when it and its parents are visible and the top one
    // has a window, so the root needs both calls before "t" can turn.
    root->addToDesktop(juce::ComponentPeer::windowIsTemporary);
    root->setVisible(true);
    EXPECT_TRUE(t->IsTurning());
    t->Tick();
    t->setVisible(false);
    EXPECT_FALSE(t->IsTurning());
    EXPECT_NEAR(t->GetTextDrawable().GetRotation(), 0.2513, 1e-3);
    t->setVisible(true);
    EXPECT_TRUE(t->IsTurning());
    // The window was needed for the showing checks alone and is closed before the next description
    // is built.
    root->removeFromDesktop();

    EXPECT_FALSE(BuildWith(R"(<spinner title="s" w="20" h="20"/>)"));
    EXPECT_NE(Error().find("Attribute (period) required not defined"), std::string::npos) << Error();
}

TEST_F(TextWidgetTest, ParamTextShowsTheValueText)
{
    ASSERT_TRUE(BuildWith(R"(<paramtext title="p" param="Cut" w="60" h="20"/>)")) << Error();
    auto* display = As<ParamTextDisplay>("p");
    ASSERT_NE(display, nullptr);
    // Checked before any SetCut, so the text has to be there from the build on, not just after the
    // first change of the parameter.
    EXPECT_EQ(display->GetText(), "Off");
    SetCut(1.0f, *display);
    EXPECT_EQ(display->GetText(), "On");
}

// ------------------------------------------------------------------ rich text

TEST_F(TextWidgetTest, RichTextShowsLiveValues)
{
    ASSERT_TRUE(BuildWith(R"(<text-layout title="t" w="300" h="40">
      <content>
    Cutoff: <param param="Cut"/>
  <br/>again <param param="Cut"/></content></text-layout>)"))
        << Error();
    auto* layout = As<TextLayout>("t");
    ASSERT_NE(layout, nullptr);
    // The line breaks and indentation of the description are gone: "\n    Cutoff: " becomes
    // "Cutoff: ", and the blank text before the br node becomes nothing. The one line break left
    // comes from the br node itself.
    EXPECT_EQ(layout->GetAttributedText().getText(), "Cutoff: Off\nagain Off");
    // The same parameter named twice is bound twice.
    EXPECT_EQ(layout->GetEntries().size(), 2u);
    EXPECT_EQ(layout->GetParamIdFromIdx(std::size_t{1}), kCut);
    // One change of the parameter has to refresh both places in the text.
    SetCut(1.0f, *layout);
    EXPECT_EQ(layout->GetAttributedText().getText(), "Cutoff: On\nagain On");
}

TEST_F(TextWidgetTest, RichTextStylesNestAndInherit)
{
    ASSERT_TRUE(BuildWith(R"(<text-layout title="t" w="300" h="60" text-color="ff00ff00" text-fontsize="12">
      <content>plain<font text-color="ffff0000">red<font fontsize="20">big</font></font></content>
      </text-layout>)"))
        << Error();
    auto* layout = As<TextLayout>("t");
    ASSERT_NE(layout, nullptr);
    const juce::AttributedString& text = layout->GetAttributedText();
    // One attribute for each run of text: "plain", "red" and "big". The loop below indexes by this
    // number, so a mismatch ends the test here.
    ASSERT_EQ(text.getNumAttributes(), 3);
    struct Expected
    {
        uint32_t colour;
        float points;  // 0: the drawable's own size
    };
    const juce::Font base = layout->GetTextDrawable().GetFont();
    // JUCE's font height and its point size are different measures, and the typeface's factor
    // converts between them. The expected size is taken from the drawable's own font, so the test
    // does not depend on how text-fontsize is turned into a height.
    const float basePoints = base.getHeight() * base.getTypefacePtr()->getHeightToPointsFactor();
    // Each run changes one thing and inherits the other: "red" sets the colour and keeps the
    // layout's size, "big" sets the size and keeps the red of the font node around it.
    const Expected expected[] = {{0xff00ff00, basePoints}, {0xffff0000, basePoints}, {0xffff0000, 20.0f}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(text.getAttribute(i).colour.getARGB(), expected[i].colour) << i;
        EXPECT_NEAR(text.getAttribute(i).font.getHeightInPoints(), expected[i].points, 0.01) << i;
    }
}

TEST_F(TextWidgetTest, RichTextErrors)
{
    struct Case
    {
        const char* content;
        const char* message;
    };
    // An unknown node fails the build instead of being skipped, and br and param must be leaves.
    // The last case asks just for the parameter's name somewhere in the error, not for a full
    // message.
    const Case cases[] = {
        {"<b>bold</b>", "[TextLayout] found unknown node <b> !"},
        {"<br><x/></br>", "[TextLayout] node <br> can't have child nodes ! (Found x)"},
        {R"(<param param="Cut"><x/></param>)", "[TextLayout] node <param> can't have child nodes ! (Found x)"},
        {"<param/>", "Attribute (param) required not defined"},
        {R"(<param param="Nothing"/>)", "Nothing"},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(BuildWith(std::string(R"(<text-layout title="t" w="100" h="20"><content>)") + c.content +
                               "</content></text-layout>"))
            << c.content;
        EXPECT_NE(Error().find(c.message), std::string::npos) << c.content << " -> " << Error();
    }
}

TEST(TextLayoutText, TheDescriptionsIndentationIsRemoved)
{
    struct Case
    {
        const char* in;
        const char* out;
    };
    // A line break and the indentation after it are removed with nothing put in their place, so
    // words on two lines run together unless a space stands before the break.
    const Case cases[] = {
        {"Cutoff:  ", "Cutoff:  "},                     // one line: unchanged
        {"\n    Cutoff: ", "Cutoff: "},
        {"\n  ", ""},
        {"  two\n     lines", "  twolines"},             // the leading spaces stay
        {"a word \n   and more\n", "a word and more"},  // a space before the break separates
        {"\tx\n\ty", "xy"},                               // only spaces are kept before the text
    };
    for (const Case& c : cases)
        EXPECT_EQ(Korvane::JuceKorvaneLib::TextLayout::NormaliseText(c.in), c.out) << c.in;
}

// ------------------------------------------------------------------ painted

TEST_F(TextWidgetTest, PaintedTextWidgets)
{
    ASSERT_TRUE(BuildWith(R"(<smartcomponent title="panel" w="320" h="150" bg-color="ff202020">
      <textbox title="name" x="10" y="10" w="140" h="24" editable="1" bg-color="ff000000" border="1"
               border-color="ff808080" border-thickness="1" text-color="ffffffff" text-fontsize="15" text="Warm Pad"/>
      <textbox title="number" x="170" y="10" w="60" h="24" param="Cut" data-type="dec" discrete-offset="1"
               bg-color="ff000000" text-color="ffffd000" text-fontsize="15"/>
      <param-label title="label" x="240" y="10" w="70" h="24" param="Cut" min-val="0" max-val="100" unit="%"
                   text-color="ffffffff" text-fontsize="15"/>
      <paramtext title="value" x="10" y="50" w="140" h="24" param="Cut" text-color="ff80c0ff" text-fontsize="15"/>
      <text-layout title="rich" x="10" y="90" w="300" h="50" bg-color="ff000000" text-color="ffffffff"
                   text-fontsize="16" text-justify="tl">
        <content>Cutoff: <font text-color="ffff4040"><param param="Cut"/></font><br/>second line</content>
      </text-layout>
    </smartcomponent>)",
                          0.5f))
        << Error();
    SmartComponent* panel = Comp("panel");
    ASSERT_NE(panel, nullptr);
    auto* label = As<ParamLabel>("label");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->GetText(), "50 %");
    // The discrete parameter at 0.5 has index 1, the same state for which the "value" widget shows
    // "On".
    EXPECT_EQ(Comp("number")->GetText(), "2");  // index 1 plus the offset
    EXPECT_EQ(Comp("value")->GetText(), "On");
    const juce::Image image = Korvane::TestSupport::PaintAndSave(*panel, "widgets/text-widgets.png");
    ASSERT_TRUE(image.isValid());

    // The boxes' backgrounds, the panel around them.
    EXPECT_EQ(WidgetTest::Pixel(image, 145, 30), 0xff000000u);
    // x = 160 lies in the gap between the name box, which ends at 150, and the number box, which
    // starts at 170. The point (145, 30) above is inside the name box, clear of its border and to
    // the right of the text.
    EXPECT_EQ(WidgetTest::Pixel(image, 160, 20), 0xff202020u);
    // The texts are drawn in their colours, each in its own box.
    EXPECT_GT(CountNear(image, {12, 12, 136, 20}, juce::Colours::white), 10);        // "Warm Pad"
    // The areas are the boxes from the description, drawn in by 2 pixels on each side to keep
    // borders and edges out. The limits are low because glyph shapes differ between fonts and
    // platforms; they prove that text was drawn, not how it looks.
    EXPECT_GT(CountNear(image, {172, 12, 56, 20}, juce::Colour(0xffffd000)), 5);     // "2"
    EXPECT_GT(CountNear(image, {242, 12, 66, 20}, juce::Colours::white), 5);         // "50 %"
    EXPECT_GT(CountNear(image, {12, 52, 136, 20}, juce::Colour(0xff80c0ff)), 5);     // "On"
    // The rich text: the label in white, then the value in red on its
    // first line, the second line below.
    const juce::Rectangle<int> firstLine{10, 90, 300, 18}, secondLine{10, 112, 300, 28};
    // The first band covers rows 90 to 107, the second 112 to 139. The rows between belong to
    // neither, which keeps strokes near the line boundary from being counted for the wrong line.
    EXPECT_GT(CountNear(image, firstLine, juce::Colours::white), 10);
    EXPECT_GT(CountNear(image, firstLine, juce::Colour(0xffff4040)), 5);
    // No red at all here: the font node's colour has to end with the node and not run on into the
    // text after the break.
    EXPECT_EQ(CountNear(image, secondLine, juce::Colour(0xffff4040)), 0);
    EXPECT_GT(CountNear(image, secondLine, juce::Colours::white), 10);
}

}  // namespace
}  // namespace BuilderTest
