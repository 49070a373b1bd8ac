/*
 * Sets up small drawables by calls or from XML and checks their geometry, inherited values,
 * repaint requests and painted pixels. A drawable without a value of its own reads its parent's,
 * and it also goes through the parent to find the UI scale and the repaint handler. The XML tests
 * share a fixture that supplies parsed nodes and the shared object needed for initialisation.
 * Pixel tests paint into a software image, so they need no window.
 */
#include <gtest/gtest.h>

#include <set>

#include "GraphicsTestSupport.h"
#include "XmlTestNodes.h"
#include "basictools/CException.h"
#include "basictools/XmlTools.h"
#include "jucekorvanelib/graphics/ADrawable.h"
#include "jucekorvanelib/graphics/RootRenderContext.h"

using namespace Korvane::JuceKorvaneLib;
using Korvane::CException;
using R = juce::Rectangle<float>;

namespace {

// Records the sender of each request in order, so a test can check both how many came and from
// whom. The pointers are not owned and are valid only while the drawables live.
struct RepaintRecorder : IDrawable::RepaintHandler
{
    void Repaint(const IDrawable& d) override { requests.push_back(&d); }
    std::vector<const IDrawable*> requests;
};

using GraphicsTest::ErrorOf;

// Kept apart from testing::Test, so a fixture derives from both.
class XmlFixture : protected GraphicsTest::XmlNodes
{
protected:
    GraphicsTest::TestShared shared;
};

// Allows 1e-4 per side, because rectangles that scale with their area pick up float rounding.
void ExpectRect(juce::Rectangle<float> actual, juce::Rectangle<float> expected)
{
    EXPECT_NEAR(actual.getX(), expected.getX(), 1e-4f) << actual.toString();
    EXPECT_NEAR(actual.getY(), expected.getY(), 1e-4f) << actual.toString();
    EXPECT_NEAR(actual.getWidth(), expected.getWidth(), 1e-4f) << actual.toString();
    EXPECT_NEAR(actual.getHeight(), expected.getHeight(), 1e-4f) << actual.toString();
}

// Antialiased edges may blend a few levels.
void ExpectNear(juce::Colour actual, juce::Colour expected)
{
    EXPECT_NEAR(actual.getRed(), expected.getRed(), 8) << actual.toDisplayString(true);
    EXPECT_NEAR(actual.getGreen(), expected.getGreen(), 8) << actual.toDisplayString(true);
    EXPECT_NEAR(actual.getBlue(), expected.getBlue(), 8) << actual.toDisplayString(true);
    EXPECT_NEAR(actual.getAlpha(), expected.getAlpha(), 8) << actual.toDisplayString(true);
}

juce::Image Paint(IDrawable& d, int w, int h)
{
    // The image starts out transparent, so a pixel that still has alpha 0 was not painted.
    juce::Image image(juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
    juce::Graphics g(image);
    d.Draw(g);
    return image;
}

// The vertices of a path, sub-path by sub-path.
std::vector<std::vector<juce::Point<float>>> SubPaths(const juce::Path& p)
{
    std::vector<std::vector<juce::Point<float>>> out;
    // Only x1, y1 is taken from each element. That is the end point of a line but just the first
    // control point of a curve, so the result is exact for straight-line paths only.
    for (juce::Path::Iterator it(p); it.next();) {
        if (it.elementType == juce::Path::Iterator::startNewSubPath)
            out.emplace_back();
        // A closing element carries no point. A JUCE path begins with a start element, so out has
        // an entry before back() is used.
        if (it.elementType != juce::Path::Iterator::closePath)
            out.back().emplace_back(it.x1, it.y1);
    }
    return out;
}

// ---- bounds model -------------------------------------------------------------------------

TEST(DrawableBounds, ProportionalRectangles)
{
    // With no rectangle set, the local bounds are the whole area.
    FilledDrawable free;
    free.SetBounds(R(0, 0, 200, 40));
    ExpectRect(free.GetLocalBounds(), R(0, 0, 200, 40));

    FilledDrawable d;
    d.SetBounds(R(0, 0, 100, 40));
    d.SetLocalBounds(R(10, 5, 50, 20));
    // The area doubles, and the rectangle keeps its share of it: x 10 of 100 becomes 20 of 200,
    // and width 50 becomes 100.
    d.SetBounds(R(0, 0, 200, 80));
    ExpectRect(d.GetLocalBounds(), R(20, 10, 100, 40));

    FilledDrawable early;
    // Set before there is an area, the rectangle reads back as given. The first area then fills in
    // the sizes 0 and -1, giving 50 x 30, and leaves the position at 5, 6. From the second area on
    // it scales: x 5 of 50 becomes 10 of 100.
    early.SetLocalBounds(R(5, 6, 0, -1));
    ExpectRect(early.GetLocalBounds(), R(5, 6, 0, -1));
    early.SetBounds(R(0, 0, 50, 30));
    ExpectRect(early.GetLocalBounds(), R(5, 6, 50, 30));
    early.SetBounds(R(0, 0, 100, 60));
    ExpectRect(early.GetLocalBounds(), R(10, 12, 100, 60));

    // A child without bounds or rectangle of its own uses the parent's.
    FilledDrawable child;
    child.SetParent(&d);
    ExpectRect(child.GetLocalBounds(), R(20, 10, 100, 40));
}

class DrawableXml : public ::testing::Test, protected XmlFixture
{
};

TEST_F(DrawableXml, BoundsFromXmlFillMissingSidesFromTheArea)
{
    FilledDrawable d;
    d.SetBounds(R(0, 0, 100, 40));
    // Only the width is given, so x and y become 0 and the height is the area's 40.
    d.InitFromXML(Node(R"(<n w="30"/>)"), nullptr, shared, "", true);
    ExpectRect(d.GetLocalBounds(), R(0, 0, 30, 40));
}

// ---- inherited properties, scale and repaint ------------------------------------------------

TEST(DrawableProperties, InheritedValuesScaleAndRepaints)
{
    // The recorder and the context are declared before the drawables that point to them, so they
    // are destroyed after them.
    RepaintRecorder handler;
    RootRenderContext context;
    context.mUIScale = 2.0f;
    ADrawable normal("w"), hover("w");
    normal.SetRootContext(&context);
    normal.SetRepaintHandler(&handler);
    hover.SetParent(&normal);

    normal.SetBackgroundColour(juce::Colours::red);
    EXPECT_EQ(hover.GetBackground().GetColour(), juce::Colours::red);
    // An own value hides the inherited one and doesn't reach back up to the parent.
    hover.SetBackgroundColour(juce::Colours::blue);
    EXPECT_EQ(normal.GetBackground().GetColour(), juce::Colours::red);
    EXPECT_EQ(hover.GetBackground().GetColour(), juce::Colours::blue);

    // Sizes: stored in design units, read in screen units; the hover set
    // finds the context through its parent.
    EXPECT_TRUE(hover.GetBorder().SetScaledThickness(3.0f));
    EXPECT_EQ(hover.GetBorder().GetScaledThickness(), 3.0f);
    // The attribute reads in screen units too, like the getter.
    EXPECT_EQ(static_cast<double>(hover.GetBorder().GetAttribute("thickness")), 3.0);
    // At scale 2, the 3 set above was stored as 3 / 2 = 1.5, which is what a scale of 1 reads
    // back.
    context.mUIScale = 1.0f;
    EXPECT_EQ(hover.GetBorder().GetScaledThickness(), 1.5f);

    // The same value again asks for no repaint.
    handler.requests.clear();
    normal.SetBackgroundColour(juce::Colours::red);
    EXPECT_TRUE(handler.requests.empty());
    normal.SetBackgroundColour(juce::Colours::green);
    ASSERT_EQ(handler.requests.size(), 1u);
    // The sender is the background member, not the set that holds it.
    EXPECT_EQ(handler.requests[0], &normal.GetBackground());
    // The hover set has no handler of its own: its requests reach the normal one's.
    hover.SetTextColour(juce::Colours::white);
    EXPECT_EQ(handler.requests.size(), 2u);
}

TEST(DrawableProperties, CopyKeepsSetFlagsAndLinks)
{
    ADrawable parent("p"), other("o");
    ADrawable source("s");
    source.SetParent(&parent);
    source.SetRoundedCorners(3);
    source.GetBorder().SetScaledThickness(2.0f);
    ADrawable copy(source);
    // The copy took the parent link as it was, so moving the source afterwards leaves the copy
    // under the first parent.
    source.SetParent(&other);
    EXPECT_EQ(copy.GetParent(), &parent);
    EXPECT_EQ(copy.GetRoundedCorners(), 3);
    EXPECT_EQ(copy.GetBorder().GetScaledThickness(), 2.0f);
    // The border style was not set on the source, and the copy has to keep it unset: it then
    // follows its parent to 4, while the source, now under the other parent, reads the default 15.
    parent.SetBorderStyle(4);
    EXPECT_EQ(copy.GetBorderStyle(), 4);
    EXPECT_EQ(source.GetBorderStyle(), 15);
}

// ---- fills, strokes, lines ------------------------------------------------------------------------

TEST(ShapePainting, FillsStrokesAndDashes)
{
    FilledDrawable parent, fill;
    fill.SetParent(&parent);
    fill.SetBounds(R(0, 0, 20, 10));
    fill.SetColour(juce::Colour(0x00FF0000u));
    EXPECT_EQ(Paint(fill, 20, 10).getPixelAt(5, 5).getAlpha(), 0);

    FilledDrawable inherits;
    inherits.SetParent(&parent);
    inherits.SetBounds(R(0, 0, 20, 10));
    // Set after the child was linked: the colour is looked up when painting, not copied when the
    // parent is set.
    parent.SetColour(juce::Colours::red);
    EXPECT_EQ(Paint(inherits, 20, 10).getPixelAt(5, 5), juce::Colours::red);

    StrokeDrawable dash;
    dash.SetBounds(R(0, 0, 40, 10));
    dash.SetColour(juce::Colours::blue);
    // A thickness of 2 around y = 5 covers rows 4 and 5, so the pixels read in row 5 lie fully
    // inside the stroke.
    dash.SetScaledThickness(2.0f);
    dash.SetDashLength(4.0f);
    ShapeDescription line;
    line.kind = ShapeDescription::PathShape;
    line.path.startNewSubPath(0, 5);
    line.path.lineTo(40, 5);
    line.rect = R(0, 0, 40, 10);
    juce::Image image(juce::Image::ARGB, 40, 10, true, juce::SoftwareImageType());
    {
        // The inner block ends the Graphics object before the pixels are read.
        juce::Graphics g(image);
        dash.StrokeShape(g, line);
    }
    EXPECT_EQ(image.getPixelAt(2, 5), juce::Colours::blue);  // dash 0..4
    EXPECT_EQ(image.getPixelAt(6, 5).getAlpha(), 0);         // gap 4..8
    EXPECT_EQ(image.getPixelAt(10, 5), juce::Colours::blue);

    StrokeDrawable none;
    none.SetBounds(R(0, 0, 20, 10));
    none.SetColour(juce::Colours::blue);
    EXPECT_EQ(Paint(none, 20, 10).getPixelAt(0, 0).getAlpha(), 0);  // thickness 0
}

TEST(ShapePainting, GradientFillUsesStops)
{
    FilledDrawable fill;
    fill.SetBounds(R(0, 0, 10, 100));
    // A fill that ignored the gradient would be white, with red at 255 in the middle instead of
    // about 127.
    fill.SetColour(juce::Colours::white);
    fill.SetGradientOn(true);
    // No direction is given, and the colours run from top to bottom. Row 50 of 100 is halfway,
    // where red has dropped to about 255 / 2.
    GradientInfo g;
    g.colours = {{0.0f, 0xFFFF0000u}, {1.0f, 0xFF0000FFu}};
    fill.SetGradient(g);
    const juce::Image image = Paint(fill, 10, 100);
    EXPECT_GT(image.getPixelAt(5, 1).getRed(), 240);
    EXPECT_GT(image.getPixelAt(5, 98).getBlue(), 240);
    EXPECT_NEAR(image.getPixelAt(5, 50).getRed(), 127, 6);
}

TEST(ShapePainting, LineFollowsItsArea)
{
    DrawableLine unset;
    // Without an area there is nothing to take fractions of, so the line stays at zeros.
    unset.SetLine(0, 10, 100, 10);
    EXPECT_EQ(unset.GetLine(), (std::array<float, 4>{0, 0, 0, 0}));

    DrawableLine line;
    line.SetBounds(R(0, 0, 100, 20));
    // The ends are kept as fractions of the area: y 10 of 20 is 0.5, and x 100 of 100 is 1.
    line.SetLine(0, 10, 100, 10);
    EXPECT_EQ(line.GetLine(), (std::array<float, 4>{0, 0.5f, 1, 0.5f}));
    line.SetColour(juce::Colours::red);
    line.SetScaledThickness(2.0f);
    // In the larger area the line lies at y = 0.5 * 40 = 20, and its thickness of 2 covers rows 19
    // and 20. Pixel x 150 is beyond the old end at 100, and row 10 is where the line was before.
    line.SetBounds(R(0, 0, 200, 40));
    EXPECT_EQ(line.GetStartX(), 0.0f);
    const juce::Image image = Paint(line, 200, 40);
    EXPECT_EQ(image.getPixelAt(150, 19), juce::Colours::red);
    EXPECT_EQ(image.getPixelAt(150, 10).getAlpha(), 0);
}

// ---- drawable set XML ----------------------------------------------------------------------------

TEST_F(DrawableXml, SideFlags)
{
    // The letters add up as bits: t 1, b 2, l 4 and r 8, so tl is 5 and rb is 10. 1 and A stand
    // for all four sides, 15; 0 and 2 give none.
    const std::pair<const char*, int> cases[] = {{"t", 1}, {"tl", 5}, {"1", 15}, {"2", 0}, {"0", 0},
                                                 {"A", 15}, {"rb", 10}};
    for (const auto& [text, sides] : cases)
        EXPECT_EQ(ADrawable::GetSidesFromAttribute(text, "w", 2), sides) << text;
    // The last argument limits how many letters are accepted: tlr fails for its length, although
    // each letter is known.
    EXPECT_NE(ErrorOf([] { ADrawable::GetSidesFromAttribute("tlr", "w", 2); })
                  .find("Bad corner flag for drawable w: \"tlr\"."),
              std::string::npos);
    EXPECT_NE(ErrorOf([] { ADrawable::GetSidesFromAttribute("tx", "w", 2); })
                  .find("Unknown Corner flag 'x' for drawable w: \"tx\"."),
              std::string::npos);
    ADrawable d("w");
    d.InitFromXML(Node(R"(<n rounded-corners-size="6"/>)"), nullptr, shared, "", false);
    // A corner size alone rounds all four corners.
    EXPECT_EQ(d.GetRoundedCorners(), 15);
    // A border style accepts three letters, 1 + 4 + 8 = 13. ErrorOf returns this fixed text when
    // nothing is thrown.
    EXPECT_EQ(ErrorOf([&] { d.InitFromXML(Node(R"(<n border-style="tlr"/>)"), nullptr, shared, "", false); }),
              "no error");
    EXPECT_EQ(d.GetBorderStyle(), 13);
}

// Unprefixed gradient attributes of a set become its background's gradient;
// a malformed one is reported with the set's name.
TEST_F(DrawableXml, GradientOfTheSetNamesTheSetWhenMalformed)
{
    ADrawable d("knob");
    d.InitFromXML(Node(R"(<n gradient-color="0,red;1,blue" gradient-direction="right"/>)"), nullptr, shared, "", false);
    // ASSERT ends the test here if there is no own gradient, because the next lines dereference
    // it.
    ASSERT_TRUE(d.GetBackground().GetOwnGradient());
    EXPECT_EQ(d.GetBackground().GetOwnGradient()->colours.size(), 2u);
    // The direction right runs from x 0 to x 1 with y unchanged.
    EXPECT_EQ(d.GetBackground().GetOwnGradient()->x1, 1.0f);
    EXPECT_EQ(d.GetBackground().GetOwnGradient()->y1, 0.0f);

    ADrawable bad("knob");
    EXPECT_NE(ErrorOf([&] { bad.InitFromXML(Node(R"(<n gradient-direction="0,1"/>)"), nullptr, shared, "", false); })
                  .find("GradientDirection must explicit x0, y0, x1 & y1 coordinates for component knob"),
              std::string::npos);
}

TEST_F(DrawableXml, BorderFromThicknessUnlessSwitchedOff)
{
    ADrawable on("w"), off("w");
    // A thickness is enough to switch the border on; an explicit border="0" overrides that.
    on.InitFromXML(Node(R"(<n border-thickness="2" border-color="red"/>)"), nullptr, shared, "", false);
    off.InitFromXML(Node(R"(<n border-thickness="2" border-color="red" border="0"/>)"), nullptr, shared, "", false);
    EXPECT_TRUE(on.HasVisibleBorder());
    EXPECT_FALSE(off.HasVisibleBorder());
}

TEST_F(DrawableXml, OpenBorderPaths)
{
    ADrawable d("w");
    // The stroke is centred on its path, so a thickness of 2 puts the path 1 inside the edge: the
    // bottom side lies at y = 20 - 1 = 19.
    d.GetBorder().SetScaledThickness(2.0f);
    d.SetBorderStyle(ADrawable::Bottom);
    auto paths = SubPaths(d.GetBorderPath(R(0, 0, 100, 20)).path);
    ASSERT_EQ(paths.size(), 1u);
    EXPECT_EQ(paths[0], (std::vector<juce::Point<float>>{{100, 19}, {0, 19}}));

    // Neighbouring sides join into one sub-path. Its open ends run to the edges, x 0 and y 20,
    // while the corner sits inset at 99, 1. That point appears twice, as the end of the top and
    // the start of the right side.
    d.SetBorderStyle(ADrawable::Top | ADrawable::Right);
    paths = SubPaths(d.GetBorderPath(R(0, 0, 100, 20)).path);
    ASSERT_EQ(paths.size(), 1u);
    EXPECT_EQ(paths[0], (std::vector<juce::Point<float>>{{0, 1}, {99, 1}, {99, 1}, {99, 20}}));

    // Opposite sides don't touch, so each gets a sub-path of its own.
    d.SetBorderStyle(ADrawable::Top | ADrawable::Bottom);
    EXPECT_EQ(SubPaths(d.GetBorderPath(R(0, 0, 100, 20)).path).size(), 2u);

    // Painted: the stroke covers the full width of the bottom two rows.
    d.SetBorderStyle(ADrawable::Bottom);
    d.SetBorderEnabled(true);
    d.SetBorderColour(juce::Colours::blue);
    d.SetBackgroundColour(juce::Colours::red);
    d.SetBounds(R(0, 0, 100, 20));
    const juce::Image image = Paint(d, 100, 20);
    // Includes both ends: a stroke that stopped short would leave red at x 0 or 99.
    for (int x : {0, 50, 99}) {
        ExpectNear(image.getPixelAt(x, 18), juce::Colours::blue);
        ExpectNear(image.getPixelAt(x, 19), juce::Colours::blue);
        ExpectNear(image.getPixelAt(x, 17), juce::Colours::red);
    }
    EXPECT_EQ(image.getPixelAt(0, 0), juce::Colours::red);
}

TEST_F(DrawableXml, OutlineCornerGrowsWithVisibleBorder)
{
    ADrawable d("w");
    d.InitFromXML(Node(R"(<n bg-color="red" border-thickness="2" border-color="blue" rounded-corners-size="4" )"
                       R"(border-offset="1"/>)"),
                  nullptr, shared, "", false);
    d.SetBounds(R(0, 0, 40, 40));
    const ShapeDescription s = d.GetOutline();
    EXPECT_EQ(s.kind, ShapeDescription::PathShape);
    // The outline lies 1 inside the 40 x 40 area on each side, which leaves 38 x 38. Its corner
    // radius is 5, one more than the 4 in the XML.
    EXPECT_EQ(s.path.getBounds(), R(1, 1, 38, 38));
    juce::Path expected;
    expected.addRoundedRectangle(1.0f, 1.0f, 38.0f, 38.0f, 5.0f, 5.0f, true, true, true, true);
    EXPECT_EQ(s.path, expected);
    // Inner outline: the path scaled about the origin by 1 - 2d / width, then moved by d.
    const float k = 1.0f - 4.0f / 38.0f;
    // With d = 2, k is 34 / 38, about 0.895, so the size becomes 34. The origin lands at 0.895 + 2
    // = 2.895 and not at 3, because the scaling moves it too.
    ExpectRect(d.GetInnerOutline().rect, R(1 * k + 2, 1 * k + 2, 38 * k, 38 * k));
}

TEST_F(DrawableXml, StatePrefixOverridesOnlyWhatItNames)
{
    ADrawable normal("w"), hover("w");
    hover.SetParent(&normal);
    const XmlNode* n = Node(R"(<n bg-color="red" text="hi" text-color="white" text-x="10" )"
                            R"(hover-bg-color="blue" hover-text-color="black"/>)");
    normal.SetBounds(R(0, 0, 100, 40));
    hover.SetBounds(R(0, 0, 100, 40));
    // Both sets read the same node. The empty prefix takes the plain names, the hover- prefix only
    // its own, and what the hover set lacks comes through the parent link.
    normal.InitFromXML(n, nullptr, shared, "", false);
    hover.InitFromXML(n, nullptr, shared, "hover-", false);
    EXPECT_EQ(normal.GetBackground().GetColour(), juce::Colours::red);
    EXPECT_EQ(hover.GetBackground().GetColour(), juce::Colours::blue);
    EXPECT_EQ(normal.GetTextDrawable().GetTextColour(), juce::Colours::white);
    EXPECT_EQ(hover.GetTextDrawable().GetTextColour(), juce::Colours::black);
    EXPECT_EQ(hover.GetText(), "hi");
    // There is no hover-text-x, so the text's rectangle is inherited as well.
    EXPECT_EQ(hover.GetTextDrawable().GetLocalBounds().getX(), 10.0f);
}

TEST_F(DrawableXml, NamedStateInheritsFromTheMainSet)
{
    ADrawable main("w"), mainHover("w");
    mainHover.SetParent(&main);
    // The state's sets inherit from main, so main is declared first and outlives them.
    StateDrawables on(main);
    const XmlNode* n = Node(R"(<n border-thickness="3" bg-color="red" hover-bg-color="green" on-bg-color="blue" )"
                            R"(hover-on-text-color="white"/>)");
    main.InitFromXML(n, nullptr, shared, "", false);
    mainHover.InitFromXML(n, nullptr, shared, "hover-", false);
    // The hover set of this state reads names that begin with hover-on-, with the hover part
    // before the state's own prefix.
    on.InitFromXML(n, nullptr, shared, "on-");
    EXPECT_EQ(on.normal.GetBackground().GetColour(), juce::Colours::blue);
    EXPECT_EQ(on.normal.GetBorder().GetScaledThickness(), 3.0f);
    // The state's hover set follows the state's normal set, not the widget's hover set.
    EXPECT_EQ(on.hover.GetBackground().GetColour(), juce::Colours::blue);
    EXPECT_EQ(on.hover.GetTextDrawable().GetTextColour(), juce::Colours::white);
    EXPECT_EQ(on.disabled.GetBackground().GetColour(), juce::Colours::blue);
    // Neither main nor the state names a border style or corners, so the defaults come through:
    // all four sides, no rounding.
    EXPECT_EQ(on.normal.GetBorderStyle(), 15);
    EXPECT_EQ(on.normal.GetRoundedCorners(), 0);
}

TEST_F(DrawableXml, TextIsDrawnAtTheSetOrigin)
{
    ADrawable d("w");
    d.SetBounds(R(0, 0, 60, 40));
    d.SetLocalBounds(R(10, 5, 20, 20));
    d.SetText("W");
    d.SetTextColour(juce::Colours::black);
    d.GetTextDrawable().SetScaledFontSize(20.0f);
    const juce::Image image = Paint(d, 60, 40);
    // Bounding box of the pixels that are more than half opaque, which leaves out faint glyph
    // edges. The set has no background or border, so this ink is the text.
    juce::Rectangle<int> ink;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x)
            if (image.getPixelAt(x, y).getAlpha() > 128)
                ink = ink.isEmpty() ? juce::Rectangle<int>(x, y, 1, 1) : ink.getUnion({x, y, 1, 1});
    ASSERT_FALSE(ink.isEmpty());
    // The text member lives in (0, 0, 20, 20) of its area; the set translates it by (10, 5).
    EXPECT_NEAR(ink.getCentreX(), 20, 2);
    // The expected centre is 5 + 20 / 2 = 15. Without the set's offset it would be near 10,
    // outside the tolerance of 3.
    EXPECT_NEAR(ink.getCentreY(), 15, 3);
}

TEST_F(DrawableXml, SameSourceTextSendsNoRepaint)
{
    RepaintRecorder handler;
    ADrawable d("w");
    d.SetRepaintHandler(&handler);
    d.SetText("Tr{hello}");
    // The source text is kept as it was set, with its Tr{} wrapper.
    EXPECT_EQ(d.GetTextDrawable().GetSourceText(), "Tr{hello}");
    // Counted from here, since the first SetText may send requests of its own.
    const std::size_t after = handler.requests.size();
    d.SetText("Tr{hello}");
    EXPECT_EQ(handler.requests.size(), after);
}

TEST_F(DrawableXml, ImageWithMissingFilePaintsTheRest)
{
    GraphicsTest::LogCapture log;
    DrawableImage d("img");
    d.SetBounds(R(0, 0, 10, 10));
    d.InitFromXML(Node(R"(<n bg-color="red" bg-image="qv-no-such-image.png"/>)"), nullptr, shared, "", false);
    // A file that can't be found leaves the key empty and throws nothing, so the background is
    // still painted.
    EXPECT_TRUE(d.GetImageKey().empty());
    EXPECT_EQ(Paint(d, 10, 10).getPixelAt(5, 5), juce::Colours::red);
}

TEST_F(DrawableXml, ImageIsStretchedToTheLocalBounds)
{
    GraphicsTest::TempFolder dir;
    // A 4 x 4 image in a 20 x 10 area: the pixel at 18, 8 is lime only if the image is stretched,
    // not drawn at its own size.
    juce::Image png(juce::Image::ARGB, 4, 4, true);
    png.clear(png.getBounds(), juce::Colours::lime);
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream(png, out);
    // The length is passed along because PNG data contains zero bytes, which would end a plain C
    // string early.
    const std::string path = dir.Write("qv-drawable-image.png",
                                       std::string(static_cast<const char*>(out.getData()), out.getDataSize()));
    DrawableImage d("img");
    d.SetBounds(R(0, 0, 20, 10));
    d.InitFromXML(Node("<n bg-image=\"" + path + "\"/>"), nullptr, shared, "", false);
    ASSERT_FALSE(d.GetImageKey().empty());
    const juce::Image image = Paint(d, 20, 10);
    EXPECT_EQ(image.getPixelAt(1, 1), juce::Colours::lime);
    EXPECT_EQ(image.getPixelAt(18, 8), juce::Colours::lime);
}

TEST(DrawableTable, NamesAndDefaults)
{
    ADrawable d("w");
    const auto& table = d.GetAttributeDescriptions();
    EXPECT_EQ(table.name, "drawable");
    // The set's table lists the attributes of its parts too, under prefixes such as bg-, fg- and
    // text-.
    for (const char* name : {"bg-color", "fg-gradient-size", "text-rotate", "border-thickness", "border-color",
                             "rounded-corners", "text-x", "fitted-max-lines", "uppercase"})
        EXPECT_TRUE(table.descriptions.count(name)) << name;
    // Nothing has been set yet, so these two are defaults.
    EXPECT_EQ(static_cast<int>(d.GetAttribute("border-style")), 15);
    EXPECT_EQ(static_cast<bool>(d.GetAttribute("text-display")), true);
    d.SetAttribute("text", AttributeValue(std::string("abc")));
    EXPECT_EQ(d.GetText(), "abc");
    // The name, and a text member's text, are read where they are stored.
    EXPECT_EQ(d.GetAttribute("title").Which(), AttributeValue::kStringRef);
    EXPECT_EQ(static_cast<const std::string&>(d.GetAttribute("title")), "w");
    TextDrawable text;
    text.SetAttribute("text", AttributeValue(std::string("label")));
    // This value refers to the string inside text, so it is usable only while text is alive.
    const AttributeValue stored = text.GetAttribute("text");
    EXPECT_EQ(stored.Which(), AttributeValue::kStringRef);
    EXPECT_EQ(static_cast<const std::string&>(stored), "label");
    d.SetBounds(R(0, 0, 100, 50));
    // A negative width set as an attribute reads back as 0; it does not stand for the full width
    // of 100.
    d.SetAttribute("text-w", AttributeValue(-5.0));
    EXPECT_EQ(d.GetTextDrawable().GetLocalBounds().getWidth(), 0.0f);
    // Masking tests this one bit, whatever other flags the title has.
    EXPECT_EQ(table.descriptions.at("title").flags & AttributeDescription::NotCopied,
              AttributeDescription::NotCopied);
}

}  // namespace
