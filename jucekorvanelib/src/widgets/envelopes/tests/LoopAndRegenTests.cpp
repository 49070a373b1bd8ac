// The loopable envelope editor's pins and loop parameters, and the
// regeneration, drawing and range-delete tools, built by the real UI builder.
#include <cmath>
#include <string>
#include <vector>

#include "EnvelopeTestSupport.h"
#include "basictools/Resources.h"
#include "jucekorvanelib/graphics/AFont.h"
#include "jucekorvanelib/graphics/ALookAndFeel.h"
#include "jucekorvanelib/widgets/envelopes/LoopableMultipointEnvelopEditor.h"
#include "jucekorvanelib/widgets/envelopes/MsegRegenDrawingFeature.h"
#include "testsupport/Artefacts.h"

namespace EnvelopeTest {
namespace {

using Loopable = LoopableMultipointEnvelopEditor;
using RegenBasic = MsegRegenDrawingFeature<BasicMultiPointEnvelopEditor>;


class LoopTest : public EnvelopeFixture
{
protected:
    // Six points over 500 px (centres 0, 100, ... 500), loop 1..3 in loop mode.
    Loopable* MakeLoop(const std::string& attributes, int start = 1, int end = 3, bool loopMode = true)
    {
        EnvelopeSetup setup;
        setup.element = "loopablemultisegment";
        setup.maxPoints = 6;
        setup.count = 6;
        setup.width = 500;
        setup.attributes = attributes;
        setup.extras = {{"Env Loop Start", 6, IndexValue(start, 6)},
                       {"Env Sustain Point", 6, IndexValue(end, 6)},
                       {"Env Display Sust Point", 2, loopMode ? 1.0f : 0.0f}};
        return Make<Loopable>(setup);
    }
    int StartId() const { return ExtraId("Env Loop Start"); }
    int EndId() const { return ExtraId("Env Sustain Point"); }
    // The loop index a parameter holds, as index / (N - 1).
    int LoopParam(int id) { return static_cast<int>(std::lround(Param(id) * 5.0f)); }
    void DragPin(LooperPin& pin, int toX)
    {
        pin.mouseDown(Event(pin, 2, 2, 2, 2));
        pin.mouseDrag(Event(pin, static_cast<float>(2 + toX - pin.getX()), 2, 2, 2));
        pin.mouseUp(Event(pin, 2, 2, 2, 2));
    }
};

TEST_F(LoopTest, PinsSitOnTheLoopPoints)
{
    auto* env = MakeLoop("loop-color=\"40ff8000\" pin-color=\"ffffe000\"");
    ASSERT_NE(env, nullptr) << Error();
    ASSERT_TRUE(env->IsLoopMode());
    EXPECT_EQ(env->mLoopColour, juce::Colour(0x40ff8000u));
    EXPECT_EQ(env->GetLoopStart(), 1);
    EXPECT_EQ(env->GetLoopEnd(), 3);
    const int side = static_cast<int>(200 * 0.07f);
    EXPECT_EQ(env->GetPin(0)->getBounds(), juce::Rectangle<int>(100, 0, side, side));
    EXPECT_EQ(env->GetPin(1)->getBounds(), juce::Rectangle<int>(300 - side, 0, side, side));
    EXPECT_TRUE(env->GetPin(0)->isVisible());
    env->setOpaque(false);
    Korvane::TestSupport::PaintAndSave(*env, "widgets/loopablemultisegment.png");
}

TEST_F(LoopTest, PinDragsKeepTheLoopWithinItsRules)
{
    struct Case
    {
        bool empty, onLast;
        int startOnEnd;  // start pin dragged onto the end point
        int endOnLast;   // end pin dragged onto the last point
    };
    const Case cases[] = {{false, false, 2, 4}, {true, false, 3, 4}, {false, true, 2, 5}, {true, true, 3, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.empty) + std::to_string(c.onLast));
        const std::string attributes = std::string("support-empty-loop=\"") + (c.empty ? "1" : "0") +
                                       "\" loop-on-last-point=\"" + (c.onLast ? "1" : "0") + "\"";
        auto* env = MakeLoop(attributes);
        ASSERT_NE(env, nullptr) << Error();
        DragPin(*env->GetPin(0), 300);
        EXPECT_EQ(env->GetLoopStart(), c.startOnEnd);
        EXPECT_EQ(LoopParam(StartId()), c.startOnEnd);
        DragPin(*env->GetPin(1), 500);
        EXPECT_EQ(env->GetLoopEnd(), c.endOnLast);
        EXPECT_EQ(LoopParam(EndId()), c.endOnLast);
    }
}

TEST_F(LoopTest, ALoopEndOnTheLastPointIsPulledBackAndLogged)
{
    auto* env = MakeLoop("");
    ASSERT_NE(env, nullptr) << Error();
    LogCapture log;
    SetParam(*env, EndId(), IndexValue(5, 6));
    EXPECT_EQ(env->GetLoopEnd(), 4);
    EXPECT_EQ(LoopParam(EndId()), 4);
    EXPECT_EQ(log.Count("[MSEG] Pt 4"), 1);
}

// A new loop start read while the end parameter lies beyond the allowed end
// (both changed at once, the start heard first) pulls the start back below
// that end and writes it back; the end is left to its own change, which
// corrects it.
TEST_F(LoopTest, ALoopStartBesideAnEndBeyondTheAllowedOneIsPulledBack)
{
    struct Case
    {
        const char* attributes;
        int start;  // the start pulled back
    };
    const Case cases[] = {{"", 3}, {"support-empty-loop=\"1\"", 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        auto* env = MakeLoop(c.attributes);
        ASSERT_NE(env, nullptr) << Error();
        builder->params[EndId()].value = IndexValue(5, 6);  // not yet heard by the editor
        SetParam(*env, StartId(), IndexValue(2, 6));
        EXPECT_EQ(env->GetLoopStart(), c.start);
        EXPECT_EQ(LoopParam(StartId()), c.start);
        EXPECT_EQ(env->GetLoopEnd(), 3);
        EXPECT_EQ(LoopParam(EndId()), 5);
        LogCapture log;
        SetParam(*env, EndId(), IndexValue(5, 6));
        EXPECT_EQ(env->GetLoopEnd(), 4);
        EXPECT_EQ(env->GetLoopStart(), c.start);
    }
}

TEST_F(LoopTest, ANegativeLoopStartNamesTheFirstPoint)
{
    // A loop start read below 0 (a host or preset value out of range, or a
    // parameter without steps) goes to point 0, never to a missing point.
    auto* env = MakeLoop("");
    ASSERT_NE(env, nullptr) << Error();
    SetParam(*env, StartId(), -0.4f);
    EXPECT_EQ(env->GetLoopStart(), 0);
    EXPECT_EQ(env->GetPin(0)->getX(), 0);
    SetParam(*env, EndId(), IndexValue(2, 6));
    EXPECT_EQ(env->GetLoopEnd(), 2);
    builder->params[StartId()].items.clear();  // no steps at all
    SetParam(*env, StartId(), 0.7f);
    EXPECT_EQ(env->GetLoopStart(), 0);
}

TEST_F(LoopTest, InsertingBeforeTheLoopKeepsItOnTheSamePoints)
{
    auto* env = MakeLoop("", 2, 4);
    ASSERT_NE(env, nullptr) << Error();
    // Five points: room for one more. Remove point 1 first (loop 1..3), then add it back.
    auto& p1 = *env->GetPointComponent(1);
    p1.mouseDown(Event(p1, 30, 30, 30, 30, kRight));
    p1.mouseUp(Event(p1, 30, 30, 30, 30, kRight));
    ASSERT_EQ(env->GetPointCount(), 5);
    EXPECT_EQ(env->GetLoopStart(), 1);
    EXPECT_EQ(env->GetLoopEnd(), 3);
    env->mouseDown(Event(*env, 50, 100, 50, 100));
    env->mouseUp(Event(*env, 50, 100, 50, 100));
    ASSERT_EQ(env->GetPointCount(), 6);
    EXPECT_EQ(env->GetLoopStart(), 2);
    EXPECT_EQ(env->GetLoopEnd(), 4);
    EXPECT_EQ(LoopParam(StartId()), 2);
    EXPECT_EQ(LoopParam(EndId()), 4);
}

// Removing the end point of a one-point loop that ends before the last point
// leaves the loop ending on the last point: in loop mode the loop steps back
// onto the two points before it, and both parameters follow.
TEST_F(LoopTest, RemovingTheLoopEndPointBeforeTheLastKeepsTheLoopInRange)
{
    struct Case
    {
        bool loopMode;
        int start, end;
    };
    for (const Case& c : {Case{true, 2, 3}, Case{false, 3, 4}}) {
        SCOPED_TRACE(c.loopMode);
        auto* env = MakeLoop("", 3, 4, c.loopMode);
        ASSERT_NE(env, nullptr) << Error();
        auto& p4 = *env->GetPointComponent(4);
        p4.mouseDown(Event(p4, 30, 30, 30, 30, kRight));
        p4.mouseUp(Event(p4, 30, 30, 30, 30, kRight));
        ASSERT_EQ(env->GetPointCount(), 5);
        EXPECT_EQ(env->GetLoopStart(), c.start);
        EXPECT_EQ(env->GetLoopEnd(), c.end);
        EXPECT_EQ(LoopParam(StartId()), c.start);
        EXPECT_EQ(LoopParam(EndId()), c.end);
    }
}

TEST_F(LoopTest, ShrinkingThePointCountDropsTheLastPoints)
{
    EnvelopeSetup setup;
    setup.element = "loopablemultisegment";
    setup.maxPoints = 6;
    setup.count = 6;
    setup.width = 500;
    setup.ys = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f};
    setup.extras = {{"Env Loop Start", 6, IndexValue(0, 6)}, {"Env Sustain Point", 6, IndexValue(1, 6)}};
    auto* env = Make<Loopable>(setup);
    ASSERT_NE(env, nullptr) << Error();
    SetParam(*env, kCountId, IndexValue(3, 6));
    ASSERT_EQ(env->GetPointCount(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(env->mY[static_cast<std::size_t>(i)], setup.ys[static_cast<std::size_t>(i)]) << i;
    EXPECT_EQ(env->GetPointComponent(3)->GetCentre().x, 500);  // the last one still on the right edge
    // Growing again adds points at the last point.
    SetParam(*env, kCountId, IndexValue(5, 6));
    EXPECT_EQ(env->GetPointCount(), 6);
    EXPECT_EQ(env->GetPointComponent(5)->GetCentre().x, 500);
}

TEST_F(LoopTest, PointsAddedByThePointCountFollowTheEditorsStatus)
{
    // Only the editing status shows and enables point handles; points the
    // count parameter adds must not show up on a display or background editor.
    for (int status : {Loopable::kBackground, Loopable::kDisplay, Loopable::kHighlight, Loopable::kEdit}) {
        SCOPED_TRACE(status);
        EnvelopeSetup setup;
        setup.element = "loopablemultisegment";
        setup.maxPoints = 6;
        setup.count = 3;
        setup.width = 500;
        setup.extras = {{"Env Loop Start", 6, IndexValue(0, 6)}, {"Env Sustain Point", 6, IndexValue(1, 6)}};
        auto* env = Make<Loopable>(setup);
        ASSERT_NE(env, nullptr) << Error();
        env->SetStatus(status);
        SetParam(*env, kCountId, IndexValue(5, 6));
        ASSERT_EQ(env->GetPointCount(), 6);
        const bool editing = status == Loopable::kEdit;
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(env->GetPointComponent(i)->isVisible(), editing) << i;
            EXPECT_EQ(env->GetPointComponent(i)->isEnabled(), editing) << i;
        }
    }
}

TEST_F(LoopTest, SustainModeMarksThePointThatADoubleClickChooses)
{
    auto* env = MakeLoop("", 1, 3, false);
    ASSERT_NE(env, nullptr) << Error();
    EXPECT_FALSE(env->GetPin(0)->isVisible());
    EXPECT_TRUE(env->GetPointComponent(3)->mShowImage);
    auto& p2 = *env->GetPointComponent(2);
    p2.mouseDoubleClick(Event(p2, 30, 30, 30, 30));
    EXPECT_EQ(env->GetLoopEnd(), 2);
    EXPECT_EQ(LoopParam(EndId()), 2);
    EXPECT_TRUE(p2.mShowImage);
    EXPECT_FALSE(env->GetPointComponent(3)->mShowImage);
    auto& p0 = *env->GetPointComponent(0);
    p0.mouseDoubleClick(Event(p0, 30, 30, 30, 30));
    EXPECT_EQ(env->GetLoopEnd(), 2);  // the first point is never the sustain point
}

// ------------------------------------------------------------------ regeneration

class RegenTest : public EnvelopeFixture
{
protected:
    RegenBasic* MakeRegen(const std::string& attributes = "", const std::string& title = "env")
    {
        EnvelopeSetup setup;
        setup.element = "regen-drawing_multisegment";
        setup.title = title;
        setup.maxPoints = 8;
        setup.count = 5;
        setup.width = 400;
        setup.xs = {0.0f, 0.25f, 0.5f, 0.75f, 1.0f};
        setup.ys = {0.2f, 0.4f, 0.6f, 0.8f, 0.3f};
        setup.attributes = attributes;
        setup.extras = {{"Regen On", 2, 0.0f}, {"Env Regen Amount", 0, 0.0f}, {"Drawing Tool", 4, 0.0f}};
        return Make<RegenBasic>(setup);
    }
};

TEST_F(RegenTest, TheAmountMorphsBetweenTheCapturedShapeAndItsRandomTarget)
{
    auto* env = MakeRegen();
    ASSERT_NE(env, nullptr) << Error();
    env->setVisible(true);
    SetParam(*env, ExtraId("Regen On"), 1.0f);
    ASSERT_TRUE(env->IsRegenActive());
    const std::vector<float> start = env->GetStartShape();
    const std::vector<float> target = env->GetTargetShape();
    ASSERT_EQ(start.size(), 5u);
    EXPECT_FLOAT_EQ(start[1], 0.4f);
    SetParam(*env, ExtraId("Env Regen Amount"), 1.0f);
    for (int i = 0; i < 5; ++i)
        EXPECT_FLOAT_EQ(Param(YId(i)), std::clamp(target[static_cast<std::size_t>(i)], 0.0f, 1.0f)) << i;
    SetParam(*env, ExtraId("Env Regen Amount"), 0.0f);
    for (int i = 0; i < 5; ++i)
        EXPECT_FLOAT_EQ(Param(YId(i)), start[static_cast<std::size_t>(i)]) << i;
    // On again without off: no new capture.
    SetParam(*env, ExtraId("Regen On"), 1.0f);
    EXPECT_EQ(env->GetTargetShape(), target);
}

TEST_F(RegenTest, WithTheWrapFlagTheLastPointFollowsTheFirst)
{
    auto* env = MakeRegen("link-first-last=\"1\"");
    ASSERT_NE(env, nullptr) << Error();
    env->setVisible(true);
    SetParam(*env, ExtraId("Regen On"), 1.0f);
    EXPECT_FLOAT_EQ(env->GetTargetShape().back(), env->GetStartShape().front());
    for (const float amount : {0.3f, 1.0f, 0.7f}) {
        SetParam(*env, ExtraId("Env Regen Amount"), amount);
        EXPECT_FLOAT_EQ(Param(YId(4)), Param(YId(0))) << amount;
    }
}

TEST_F(RegenTest, TwoEditorsDrawTheSameRandomSequence)
{
    auto* first = MakeRegen();
    ASSERT_NE(first, nullptr) << Error();
    first->setVisible(true);
    SetParam(*first, ExtraId("Regen On"), 1.0f);
    const std::vector<float> a = first->GetTargetShape();
    auto* second = MakeRegen();
    ASSERT_NE(second, nullptr) << Error();
    second->setVisible(true);
    SetParam(*second, ExtraId("Regen On"), 1.0f);
    EXPECT_EQ(second->GetTargetShape(), a);
}

// The glyph as a cursor picture shows it: 30 x 30, in the cursor colour,
// from x -5 on the bottom baseline, in the given font.
juce::Image RegenCursorGlyph(juce::juce_wchar glyph, const juce::Font& font, juce::Colour colour)
{
    juce::Image image(juce::Image::ARGB, 30, 30, true);
    juce::Graphics g(image);
    g.setColour(colour);
    g.setFont(font);
    g.drawSingleLineText(juce::String::charToString(glyph), -5, 30, juce::Justification::left);
    return image;
}

bool RegenSamePixels(const juce::Image& a, const juce::Image& b)
{
    if (a.getWidth() != b.getWidth() || a.getHeight() != b.getHeight())
        return false;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt(x, y) != b.getPixelAt(x, y))
                return false;
    return true;
}

bool RegenHasInk(const juce::Image& image)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt(x, y).getAlpha() != 0)
                return true;
    return false;
}

// The glyphs come from the look-and-feel's default font, the face of the
// editor's icon glyphs (its pencil and cross-hair), at a point size of the
// picture's height.
TEST_F(RegenTest, CursorGlyphsTakeThePictureHeightAsTheirPointSize)
{
    // The product's fonts folder, with the glyph face.
    Korvane::Resources::GetInstance().AddNewResourcesPath(std::string(QV_TEST_RESOURCES_DIR) + "/");
    auto* env = MakeRegen();
    ASSERT_NE(env, nullptr) << Error();
    const juce::Font face = ALookAndFeel::GetInstance().GetGlyphFont();
    ASSERT_EQ(face.getTypefaceName(), AFont::GetInstance().GetFont("Korvane.ttf").getTypefaceName());
    const juce::Colour colour = env->GetCursorColour();
    struct Case
    {
        const char* label;
        const juce::Image& image;
        juce::juce_wchar glyph;
    };
    const Case cases[] = {{"drawing", env->GetDrawingCursorImage(), 0xE9FE},
                          {"selection", env->GetSelectionCursorImage(), 0xE9F1}};
    for (const Case& c : cases) {
        const juce::Image byPoints = RegenCursorGlyph(c.glyph, face.withPointHeight(30.0f), colour);
        // A 30-pixel font height draws a smaller glyph: the case tells them apart.
        ASSERT_FALSE(RegenSamePixels(byPoints, RegenCursorGlyph(c.glyph, face.withHeight(30.0f), colour))) << c.label;
        EXPECT_TRUE(RegenSamePixels(c.image, byPoints)) << c.label;
        // The face has the glyph: the picture is not empty.
        EXPECT_TRUE(RegenHasInk(c.image)) << c.label;
    }
}

TEST_F(RegenTest, DrawingLeftAndRightOfTheEditorUsesTheEdgeCells)
{
    auto* env = MakeRegen("grid-size=\"4\"");
    ASSERT_NE(env, nullptr) << Error();
    env->mGridColumns = 4;
    SetParam(*env, ExtraId("Drawing Tool"), IndexValue(1, 4));  // flat step
    ASSERT_EQ(env->GetDrawingTool(), 1);
    env->DrawStep(-40, 80);  // cell 0
    // The second and third cell points hold the mouse height at the cell's edges.
    int atLeft = 0, flat = 0;
    for (int i = 0; i < env->GetPointCount(); ++i) {
        const auto c = env->GetPointComponent(i)->GetCentre();
        atLeft += c.x == 0 ? 1 : 0;
        flat += c.x <= 100 && c.y == 80 ? 1 : 0;
    }
    EXPECT_GE(atLeft, 1);
    EXPECT_EQ(flat, 2);
    const int before = env->GetPointCount();
    env->DrawStep(-10, 90);  // same cell: no point added or removed
    EXPECT_EQ(env->GetPointCount(), before);
    env->mouseUp(Event(*env, 0, 0, 0, 0));
    const juce::Point<int> last = env->GetPointComponent(env->GetPointCount() - 1)->GetCentre();
    env->DrawStep(900, 60);  // right of the editor: the last cell
    EXPECT_EQ(env->GetPointComponent(env->GetPointCount() - 1)->GetCentre().x, last.x);
    int inLast = 0;
    for (int i = 0; i < env->GetPointCount(); ++i) {
        const auto c = env->GetPointComponent(i)->GetCentre();
        inLast += c.x >= 300 && c.y == 60 ? 1 : 0;
    }
    EXPECT_GE(inLast, 1);
}

TEST_F(RegenTest, ARightButtonDragDeletesTheRangeButNeverPointZero)
{
    auto* env = MakeRegen();
    ASSERT_NE(env, nullptr) << Error();
    ASSERT_EQ(env->GetPointCount(), 5);
    // Points 0 to 3 lie within 0 .. 310 px.
    env->mouseDown(Event(*env, 0, 50, 0, 50, kRight));
    env->mouseDrag(Event(*env, 310, 50, 0, 50, kRight));
    EXPECT_EQ(env->GetSelection().getWidth(), 310);
    env->setOpaque(false);
    Korvane::TestSupport::PaintAndSave(*env, "widgets/regen-selection.png");
    env->mouseUp(Event(*env, 310, 50, 0, 50, kRight));
    EXPECT_EQ(env->GetPointCount(), 2);
    EXPECT_EQ(env->GetPointComponent(0)->GetCentre().x, 0);
    EXPECT_EQ(env->GetSelection().getWidth(), 0);
    EXPECT_EQ(env->GetPointCentres().size(), 2u);
    // A right click without a drag leaves every point.
    env->mouseDown(Event(*env, 0, 50, 0, 50, kRight));
    env->mouseUp(Event(*env, 0, 50, 0, 50, kRight));
    EXPECT_EQ(env->GetPointCount(), 2);
}

}  // namespace
}  // namespace EnvelopeTest
