// A drawable set keeps the picture of its last Draw and copies it while its
// look is unchanged; a text keeps its glyph layout. These tests paint the same sets once through Draw (the
// kept picture) and once layer by layer (DrawLayers, straight onto the
// target) and compare every pixel.
//
// Tolerance: the picture is the same rasterisation at the same sub-pixel
// positions (it is only ever copied by whole pixels), so the shapes, glyphs
// and gradients are identical; what differs is the compositing. Layer by
// layer, each layer is blended onto the target; through the picture, the
// layers are blended onto transparent pixels first and the result once onto
// the target. JUCE blends premultiplied 8-bit pixels as
// src + dst * (256 - alpha) >> 8, which truncates once per blend, so the two
// orders may differ by one level per blended layer at anti-aliased or
// translucent pixels. Four layers: at most 4 levels per channel. Where the
// target is not pixel-aligned the picture is not used and the result must be
// identical.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "jucekorvanelib/graphics/ADrawable.h"

using namespace Korvane::JuceKorvaneLib;
using R = juce::Rectangle<float>;

namespace {

constexpr int kBlendTolerance = 4;
constexpr int kW = 96, kH = 72;

// A target that is not uniform, so that a wrong blend of the picture shows.
juce::Image Backdrop()
{
    juce::Image image(juce::Image::ARGB, kW, kH, true, juce::SoftwareImageType());
    juce::Graphics g(image);
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xFF103050), 0, 0, juce::Colour(0x80F0C020), kW, kH, false));
    g.fillAll();
    g.setColour(juce::Colour(0x60FFFFFF));
    for (int x = 0; x < kW; x += 6)
        g.fillRect(x, 0, 3, kH);
    return image;
}

int MaxDifference(const juce::Image& a, const juce::Image& b)
{
    int worst = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const juce::Colour p = a.getPixelAt(x, y), q = b.getPixelAt(x, y);
            worst = std::max({worst, std::abs(p.getRed() - q.getRed()), std::abs(p.getGreen() - q.getGreen()),
                              std::abs(p.getBlue() - q.getBlue()), std::abs(p.getAlpha() - q.getAlpha())});
        }
    return worst;
}

int CountDifferent(const juce::Image& a, const juce::Image& b)
{
    int n = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            n += a.getPixelAt(x, y) != b.getPixelAt(x, y) ? 1 : 0;
    return n;
}

using PaintFunction = std::function<void(ADrawable&, juce::Graphics&)>;

juce::Image PaintWith(ADrawable& d, const juce::AffineTransform& t, const PaintFunction& paint)
{
    juce::Image image = Backdrop();
    juce::Graphics g(image);
    g.addTransform(t);
    paint(d, g);
    return image;
}

void DrawThroughPicture(ADrawable& d, juce::Graphics& g)
{
    d.Draw(g);
}

void DrawDirectly(ADrawable& d, juce::Graphics& g)
{
    d.DrawLayers(g);
}

// The set the editor paints most: gradient background, rounded border, text.
void MakeKnobSet(ADrawable& d)
{
    d.SetBounds(R(0, 0, 56, 48));
    d.SetLocalBounds(R(0, 0, 56, 48));
    d.SetBackgroundColour(juce::Colours::darkgrey);
    d.GetBackground().SetGradientOn(true);
    GradientInfo g;
    g.colours = {{0.0f, 0xFF202020u}, {1.0f, 0xFF606060u}};
    d.GetBackground().SetGradient(g);
    d.SetRoundedCorners(ADrawable::AllSides);
    d.SetScaledCornerSize(6.0f);
    d.SetBorderEnabled(true);
    d.SetBorderColour(juce::Colours::lightblue);
    d.GetBorder().SetScaledThickness(2.0f);
    d.SetText("Knob 12");
    d.SetTextColour(juce::Colours::white);
    d.GetTextDrawable().SetScaledFontSize(12.0f);
}

struct LookCase
{
    const char* name;
    std::function<void(ADrawable&)> change;
};

const LookCase kLooks[] = {
    {"knob", [](ADrawable&) {}},
    {"fractional origin", [](ADrawable& d) { d.SetLocalBounds(R(3.3f, 2.6f, 50.5f, 41.2f)); }},
    {"translucent fill and thick border",
     [](ADrawable& d) {
         d.GetBackground().SetGradientOn(false);
         d.SetBackgroundColour(juce::Colour(0x80FF4020));
         d.GetBorder().SetScaledThickness(5.0f);
         d.SetBorderColour(juce::Colour(0xA000FF00));
     }},
    {"open dashed border with offset",
     [](ADrawable& d) {
         d.SetBorderStyle(ADrawable::Top | ADrawable::Left);
         d.GetBorder().SetDashLength(3.0f);
         d.SetScaledBorderOffset(2.0f);
         d.SetRoundedCorners(ADrawable::Top);
     }},
    {"radial mirrored gradient and foreground",
     [](ADrawable& d) {
         GradientInfo g;
         g.colours = {{0.0f, 0xFFFF0000u}, {0.5f, 0x8000FF00u}, {1.0f, 0xFF0000FFu}};
         g.type = GradientInfo::Radial;
         g.mirror = true;
         g.x0 = 0.5f;
         g.y0 = 0.5f;
         d.GetBackground().SetGradient(g);
         d.GetForeground().SetColour(juce::Colour(0x30000000));
     }},
    {"multi-line text with gradient",
     [](ADrawable& d) {
         d.SetText("two words here");
         d.GetTextDrawable().SetLayoutMode(TextDrawable::MultiLine);
         d.GetTextDrawable().SetGradientOn(true);
         GradientInfo g;
         g.colours = {{0.0f, 0xFFFFFF00u}, {1.0f, 0xFF00FFFFu}};
         d.GetTextDrawable().OwnGradient() = g;
     }},
    {"fitted underlined text",
     [](ADrawable& d) {
         d.SetText("A much longer label");
         d.GetTextDrawable().SetLayoutMode(TextDrawable::Fitted);
         d.GetTextDrawable().SetUnderline(true);
     }},
    // Painted directly: they may reach beyond the bounds.
    {"glowing text", [](ADrawable& d) { d.GetTextDrawable().SetGlow(true); }},
    {"rotated text", [](ADrawable& d) { d.GetTextDrawable().SetRotation(0.7f); }},
    {"text wider than the set",
     [](ADrawable& d) {
         d.SetText("a text that runs far beyond its box");
         d.GetTextDrawable().SetLayoutMode(TextDrawable::MultiLine);
         d.GetTextDrawable().SetScaledFontSize(30.0f);
     }},
};

class PictureLooks : public ::testing::TestWithParam<LookCase>
{
};

TEST_P(PictureLooks, PictureMatchesLayerByLayerPainting)
{
    ADrawable d("set");
    MakeKnobSet(d);
    GetParam().change(d);
    const auto at = juce::AffineTransform::translation(17.0f, 9.0f);
    const juce::Image reference = PaintWith(d, at, DrawDirectly);
    ASSERT_GT(CountDifferent(reference, Backdrop()), kW * kH / 4) << GetParam().name << ": nothing painted";
    // Twice: the first paints the picture, the second only copies it.
    for (int pass = 0; pass < 2; ++pass) {
        const juce::Image drawn = PaintWith(d, at, DrawThroughPicture);
        EXPECT_LE(MaxDifference(drawn, reference), kBlendTolerance) << GetParam().name << ", pass " << pass;
    }
}

INSTANTIATE_TEST_SUITE_P(DrawablePicture, PictureLooks, ::testing::ValuesIn(kLooks),
                         [](const auto& info) {
                             std::string name;
                             for (const char* c = info.param.name; *c != '\0'; ++c)
                                 if (std::isalnum(static_cast<unsigned char>(*c)))
                                     name += *c;
                             return name;
                         });

TEST(DrawablePicture, AlignmentOfTheTarget)
{
    const struct
    {
        const char* name;
        juce::AffineTransform transform;
        bool aligned;
    } cases[] = {
        {"identity", {}, true},
        {"whole-pixel move", juce::AffineTransform::translation(17.0f, -4.0f), true},
        {"half-pixel move", juce::AffineTransform::translation(17.5f, 9.0f), false},
        {"scale 2", juce::AffineTransform::scale(2.0f), false},
        {"rotation 30 degrees", juce::AffineTransform::rotation(0.5236f, 40.0f, 30.0f), false},
        {"scale 1.25", juce::AffineTransform::scale(1.25f).translated(3.0f, 3.0f), false},
        {"quarter turn", juce::AffineTransform::rotation(juce::MathConstants<float>::halfPi).translated(70.0f, 0.0f), false},
        {"mirrored", juce::AffineTransform(-1.0f, 0.0f, 80.0f, 0.0f, 1.0f, 0.0f), false},
    };
    for (const auto& c : cases) {
        juce::Image image = Backdrop();
        juce::Graphics g(image);
        g.addTransform(c.transform);
        EXPECT_EQ(ADrawable::IsPixelAligned(g), c.aligned) << c.name;

        // Not aligned: Draw paints layer by layer, to the same pixels.
        ADrawable d("set");
        MakeKnobSet(d);
        const juce::Image drawn = PaintWith(d, c.transform, DrawThroughPicture);
        const juce::Image reference = PaintWith(d, c.transform, DrawDirectly);
        if (c.aligned)
            EXPECT_LE(MaxDifference(drawn, reference), kBlendTolerance) << c.name;
        else
            EXPECT_EQ(CountDifferent(drawn, reference), 0) << c.name;
    }
}

TEST(DrawablePicture, ClipIsRespected)
{
    ADrawable d("set");
    MakeKnobSet(d);
    auto clipped = [&](const PaintFunction& paint) {
        juce::Image image = Backdrop();
        juce::Graphics g(image);
        g.reduceClipRegion(20, 10, 25, 30);
        paint(d, g);
        return image;
    };
    const juce::Image reference = clipped(DrawDirectly);
    EXPECT_LE(MaxDifference(clipped(DrawThroughPicture), reference), kBlendTolerance);
    // Outside the clip the backdrop is untouched.
    const juce::Image backdrop = Backdrop();
    EXPECT_EQ(clipped(DrawThroughPicture).getPixelAt(50, 20), backdrop.getPixelAt(50, 20));
}

// Every change of what the set paints, its own or inherited from its parent,
// must replace the picture.
TEST(DrawablePicture, ChangesReplaceThePicture)
{
    const struct
    {
        const char* name;
        std::function<void(ADrawable& parent, ADrawable& child)> change;
    } cases[] = {
        {"own text", [](ADrawable&, ADrawable& c) { c.SetText("Other"); }},
        {"own text colour", [](ADrawable&, ADrawable& c) { c.SetTextColour(juce::Colours::red); }},
        {"own bounds", [](ADrawable&, ADrawable& c) { c.SetLocalBounds(R(4, 4, 40, 30)); }},
        {"own border sides", [](ADrawable&, ADrawable& c) { c.SetBorderStyle(ADrawable::Bottom); }},
        {"inherited gradient",
         [](ADrawable& p, ADrawable&) {
             GradientInfo g;
             g.colours = {{0.0f, 0xFF00FF00u}, {1.0f, 0xFF0000FFu}};
             p.GetBackground().SetGradient(g);
         }},
        {"inherited corner size", [](ADrawable& p, ADrawable&) { p.SetScaledCornerSize(14.0f); }},
        {"inherited border thickness", [](ADrawable& p, ADrawable&) { p.GetBorder().SetScaledThickness(4.0f); }},
        {"inherited font size", [](ADrawable& p, ADrawable&) { p.GetTextDrawable().SetScaledFontSize(20.0f); }},
        {"inherited case", [](ADrawable& p, ADrawable&) { p.GetTextDrawable().SetCase(TextDrawable::Upper); }},
        {"inherited foreground", [](ADrawable& p, ADrawable&) { p.GetForeground().SetColour(juce::Colour(0x80FF0000)); }},
    };
    for (const auto& c : cases) {
        ADrawable parent("main");
        MakeKnobSet(parent);
        ADrawable child("hover");
        child.SetParent(&parent);
        const juce::Image before = PaintWith(child, {}, DrawThroughPicture);
        c.change(parent, child);
        const juce::Image after = PaintWith(child, {}, DrawThroughPicture);
        const juce::Image reference = PaintWith(child, {}, DrawDirectly);
        EXPECT_GT(CountDifferent(before, reference), 0) << c.name << ": the change shows nothing";
        EXPECT_LE(MaxDifference(after, reference), kBlendTolerance) << c.name;
    }
}

TEST(DrawablePicture, CopyPaintsItsOwnLook)
{
    ADrawable original("set");
    MakeKnobSet(original);
    (void)PaintWith(original, {}, DrawThroughPicture);
    ADrawable copy(original);
    copy.SetText("Copy");
    const juce::Image reference = PaintWith(copy, {}, DrawDirectly);
    EXPECT_LE(MaxDifference(PaintWith(copy, {}, DrawThroughPicture), reference), kBlendTolerance);
    // The original keeps its own picture.
    EXPECT_LE(MaxDifference(PaintWith(original, {}, DrawThroughPicture), PaintWith(original, {}, DrawDirectly)),
              kBlendTolerance);
}

// A text keeps its glyph layout between paints; every change of what places
// the glyphs, own or inherited, lays them out again. A copy starts without a
// layout, so it paints what a fresh layout gives: the same pixels exactly.
TEST(TextLayoutKept, ChangesLayOutAgain)
{
    const struct
    {
        const char* name;
        std::function<void(TextDrawable& parent, TextDrawable& text)> change;
    } cases[] = {
        {"text", [](TextDrawable&, TextDrawable& t) { t.SetText("Other words"); }},
        {"font size", [](TextDrawable&, TextDrawable& t) { t.SetScaledFontSize(19.0f); }},
        {"justification", [](TextDrawable&, TextDrawable& t) { t.SetJustification(juce::Justification::topLeft); }},
        {"bounds", [](TextDrawable&, TextDrawable& t) { t.SetLocalBounds(R(10, 20, 50, 30)); }},
        {"case", [](TextDrawable&, TextDrawable& t) { t.SetCase(TextDrawable::Upper); }},
        {"multi-line", [](TextDrawable&, TextDrawable& t) { t.SetLayoutMode(TextDrawable::MultiLine); }},
        {"char spacing", [](TextDrawable&, TextDrawable& t) { t.SetCharSpacing(0.3f); }},
        {"underline", [](TextDrawable&, TextDrawable& t) { t.SetUnderline(true); }},
        {"inherited font size", [](TextDrawable& p, TextDrawable&) { p.SetScaledFontSize(9.0f); }},
        {"inherited text", [](TextDrawable& p, TextDrawable&) { p.SetOwnText("Parent text"); }},
    };
    for (const auto& c : cases) {
        TextDrawable parent("main");
        parent.SetBounds(R(0, 0, kW, kH));
        parent.SetOwnText("Some longer label text here");
        parent.SetTextColour(juce::Colours::white);
        parent.SetScaledFontSize(14.0f);
        TextDrawable text("hover");
        text.SetParent(&parent);
        auto paint = [](TextDrawable& t) {
            juce::Image image = Backdrop();
            juce::Graphics g(image);
            t.Draw(g);
            return image;
        };
        const juce::Image before = paint(text);
        c.change(parent, text);
        const juce::Image after = paint(text);
        TextDrawable fresh(text);
        const juce::Image reference = paint(fresh);
        EXPECT_GT(CountDifferent(before, reference), 0) << c.name << ": the change shows nothing";
        EXPECT_EQ(CountDifferent(after, reference), 0) << c.name;
    }
}

}  // namespace
