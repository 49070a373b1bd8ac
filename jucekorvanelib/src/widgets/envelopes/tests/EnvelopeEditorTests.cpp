// The five-handle envelope editor, the envelope mixer's diamond and the
// modulation curve: built from XML text over recording controllers, driven
// by synthesised mouse events, painted into images (kept as artefacts) and
// built by the real builder.
#include <cmath>

#include "BuilderTestSupport.h"
#include "EnvelopeWidgetTestSupport.h"
#include "jucekorvanelib/widgets/envelopes/ADSREnvelope.h"
#include "jucekorvanelib/widgets/envelopes/EnvelopeEditor.h"
#include "jucekorvanelib/widgets/envelopes/JoystickPath.h"
#include "jucekorvanelib/widgets/envelopes/EnvelopeMixer.h"
#include "jucekorvanelib/widgets/envelopes/ModulationCurve.h"

namespace EnvelopeWidgetTest {
namespace {

using Korvane::TestSupport::PaintAndSave;

// The pixel of the 3 x 3 square around p that scores highest: drawn lines
// are found whatever their anti-aliasing.
template <class Score>
juce::Colour Best(const juce::Image& image, juce::Point<int> p, Score score)
{
    // The centre pixel is the starting best and is replaced only by a strictly higher score, so on
    // a tie the earlier pixel stays. JUCE returns transparent black for coordinates outside the
    // image, so a p on the border is allowed.
    juce::Colour best = image.getPixelAt(p.x, p.y);
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (const juce::Colour c = image.getPixelAt(p.x + dx, p.y + dy); score(c) > score(best))
                best = c;
    return best;
}
// Score for widgets painted over a transparent image: a drawn line there has a higher alpha than
// the empty or faintly filled pixels beside it.
int Opacity(juce::Colour c)
{
    return c.getAlpha();
}
// Score for widgets with an opaque background, where alpha cannot tell a line from what lies
// behind it. The sum runs from 0 for black to 765 for white; pure blue gives only 255, so the
// curve's blue arrow colour stays below the 450 that counts as a line.
int Brightness(juce::Colour c)
{
    return c.getRed() + c.getGreen() + c.getBlue();
}

// ---------------------------------------------------------------- short lists

struct ShortListCase
{
    std::string element;
    // Pasted directly after the title attribute, so a value that isn't empty has to begin with a
    // space.
    std::string extra;  // attributes
    int count;
    // The complete text of the expected error, compared for equality.
    std::string message;  // empty: accepted
};

class ShortListTest : public EnvelopeFixture, public ::testing::WithParamInterface<ShortListCase>
{
};

// Takes ownership of the raw pointer that Create returns. Any element name other than the first
// two falls through to the modulation curve, so a new widget type needs its own branch here.
std::unique_ptr<SmartComponent> MakeWidget(const std::string& element, const XmlNode* node, SShared& shared)
{
    if (element == "envelopeeditor")
        return std::unique_ptr<SmartComponent>(EnvelopeEditor::Create(node, "env", shared));
    if (element == "envelopemixer")
        return std::unique_ptr<SmartComponent>(EnvelopeMixer::Create(node, "env", shared));
    return std::unique_ptr<SmartComponent>(ModulationCurve::Create(node, "env", shared));
}

// The widgets read their lists at fixed positions: a short list is refused
// while the description is built, naming the widget and the count.
TEST_P(ShortListTest, ShortParameterListsAreRefusedAtBuild)
{
    const ShortListCase& c = GetParam();
    const XmlNode* node =
        Node("<" + c.element + " title=\"env\"" + c.extra + ">" + ParamChildren(0, c.count) + "</" + c.element + ">");
    // Declared outside the lambda so that the widget outlives the call and can be checked
    // afterwards; it stays null when Create throws.
    std::unique_ptr<SmartComponent> made;
    const std::string message = Message([&] { made = MakeWidget(c.element, node, shared); });
    if (c.message.empty()) {
        // Message gives the text "no error" when its callable finishes without throwing.
        EXPECT_EQ(message, "no error");
        EXPECT_NE(made, nullptr);
    } else {
        EXPECT_EQ(message, c.message);
    }
}

// Each limit is tested from both sides, one parameter short and exactly enough. The mixer has two
// limits: 10 for the X and Y of five points, and 14 once compute-coeff adds the four corner
// weights.
INSTANTIATE_TEST_SUITE_P(
    Lists, ShortListTest,
    ::testing::Values(
        ShortListCase{"envelopeeditor", "", 10, "[EnvelopeEditor] env: 11 parameters needed, the list holds 10"},
        ShortListCase{"envelopeeditor", "", 0, "[EnvelopeEditor] env: 11 parameters needed, the list holds 0"},
        ShortListCase{"envelopeeditor", "", 11, ""},
        ShortListCase{"envelopemixer", "", 9, "[EnvelopeMixer] env: 10 parameters needed, the list holds 9"},
        ShortListCase{"envelopemixer", "", 10, ""},
        ShortListCase{"envelopemixer", " compute-coeff=\"1\"", 13,
                      "[EnvelopeMixer] env: 14 parameters needed, the list holds 13"},
        ShortListCase{"envelopemixer", " compute-coeff=\"1\"", 14, ""},
        ShortListCase{"modulation-curve", "", 3, "[ModulationCurve] env: 4 parameters needed, the list holds 3"},
        ShortListCase{"modulation-curve", "", 4, ""}));

// ---------------------------------------------------------------- envelope editor

class EnvelopeEditorTest : public EnvelopeFixture
{
protected:
    // 430 x 107: one normalized time unit is 100 pixels (plus the 0.05
    // margin), one level unit 100 pixels.
    std::unique_ptr<EnvelopeEditor> Make(const std::string& extra = "")
    {
        std::unique_ptr<EnvelopeEditor> e(EnvelopeEditor::Create(
            Node("<envelopeeditor title=\"env\" line-color=\"ffff8800\"" + extra + ">" + ParamChildren(0, 11) +
                 "</envelopeeditor>"),
            "env", shared));
        // The tests' pixel arithmetic and At rely on this size; a test that resizes the editor has
        // to go through ToPixel instead.
        e->setBounds(0, 0, 430, 107);
        return e;
    }
    // The mouse position of a point in normalized units.
    static juce::Point<float> At(double t, double l)
    {
        // The view spans times -0.05 to 4.24 and levels -0.03 to 1.03, with y running downwards.
        // For (0, 0.5) this gives x = 0.05 / 4.29 * 430 = 5.01 and y = 0.53 / 1.06 * 107 = 53.5.
        // The result stays fractional, so drags can be checked to 1e-4.
        return {static_cast<float>((t + 0.05) / 4.29 * 430.0), static_cast<float>((1.03 - l) / 1.06 * 107.0)};
    }
    // Odd positions hold times and even ones levels. Position 10 is neither: it switches the last
    // handle to its alternative time, so it is reset to 0 here and a test that wants that mode
    // sets it afterwards.
    void SetAll(float time, float level)
    {
        for (int i : {1, 3, 5, 7, 9})
            P(i).value = time;
        for (int i : {0, 2, 4, 6, 8})
            P(i).value = level;
        P(10).value = 0.0f;
    }
};

// With zero times the first four handles share one place, and a press there has to resolve to the
// lowest index. Handle 5 still stands apart because a fixed 0.2 is added before its own time.
TEST_F(EnvelopeEditorTest, TimesZeroStackTheHandlesAndAPressTakesTheFirst)
{
    SetAll(0.0f, 0.5f);
    auto e = Make();
    const auto& h = e->GetHandles();
    for (int k = 0; k < 4; ++k)
        EXPECT_DOUBLE_EQ(h[static_cast<std::size_t>(k)].t, 0.0) << k;
    EXPECT_DOUBLE_EQ(h[4].t, 0.2);
    // (0.2 + 0.05) / 4.29 * 430 = 25.06, hence pixel 25.
    EXPECT_EQ(e->ToPixel(h[4].t, h[4].l).x, 25);

    const juce::Point<float> p = At(0.0, 0.5);
    Press(*e, p.x, p.y);
    EXPECT_EQ(e->GetSelectedHandle(), 0);
    // 20.1887 pixels are 0.2 of a level (20.1887 / 107 * 1.06), which takes 0.5 to 0.7. The 30
    // pixels sideways must have no effect, since the first handle has no time parameter.
    e->mouseDrag(DragEvent(*e, p.x, p.y, p.x + 30.0f, p.y - 20.1887f));
    EXPECT_NEAR(P(0).value, 0.7, 1e-3);
    for (int i = 1; i < 11; ++i)
        EXPECT_TRUE(P(i).writes.empty()) << i;
    Release(*e, p.x + 30.0f, p.y - 20.1887f);
    // The press opens a gesture on the parameter and the release closes it, so every write has to
    // lie between "begin" and "end".
    EXPECT_EQ(P(0).journal.front(), "begin");
    EXPECT_EQ(P(0).journal.back(), "end");
    EXPECT_EQ(e->GetSelectedHandle(), -1);
}

// The widest possible envelope: three times of 1, the fixed 0.2 and the last time of 1 add up to
// 4.2, just inside the 4.24 at the view's right edge.
TEST_F(EnvelopeEditorTest, AllTimesOneKeepTheLastHandleInsideTheView)
{
    SetAll(1.0f, 0.5f);
    auto e = Make();
    EXPECT_DOUBLE_EQ(e->GetHandles()[4].t, 4.2);
    // 4.25 / 4.29 * 430 is 425.99, so the expected 425 also pins down that the pixel is truncated
    // and not rounded.
    EXPECT_EQ(e->ToPixel(4.2, 0.5).x, 425);
    EXPECT_LT(e->ToPixel(4.2, 0.5).x, e->getWidth());
}

struct EditorDragCase
{
    const char* name;
    // One more than the index that GetHandles and GetSelectedHandle use. Handle 1 can't be used in
    // these cases: it has no time, and the position formula in the test would give -1 for it.
    int handle;               // 1 .. 5 as the user counts them
    bool ctrl;
    // Locks the level of the last handle only; its time can still be dragged.
    bool y5Locked;
    double expectedTime;      // written to the handle's time position
    double expectedLevel;     // written to its level position
};

class EditorDragTest : public EnvelopeEditorTest, public ::testing::WithParamInterface<EditorDragCase>
{
};

// Every time 0.5 and level 0.5: handle 2 sits at (0.5, 0.5), handle 5 at
// (1.5 + 0.2 + 0.5, 0.5). The mouse moves 0.5 to the right and 0.2 up.
TEST_P(EditorDragTest, DragsWriteTheHandlesTimeAndLevel)
{
    const EditorDragCase& c = GetParam();
    // Runs before Make, so the editor is created over these values and the handles read below
    // already stand at them.
    SetAll(0.5f, 0.5f);
    auto e = Make(c.y5Locked ? " y5-locked=\"1\"" : "");
    const auto& h = e->GetHandles()[static_cast<std::size_t>(c.handle - 1)];
    // Both mouse positions are worked out before the press, so they don't depend on the handle
    // moving during the drag.
    const juce::Point<float> from = At(h.t, h.l);
    const juce::Point<float> to = At(h.t + 0.5, h.l + 0.2);
    const juce::ModifierKeys mods = c.ctrl ? juce::ModifierKeys::ctrlModifier : juce::ModifierKeys();
    Press(*e, from.x, from.y, mods);
    ASSERT_EQ(e->GetSelectedHandle(), c.handle - 1);
    e->mouseDrag(DragEvent(*e, from.x, from.y, to.x, to.y, mods));
    // Handle n from 2 to 4 has its time at 2n - 3 and its level at 2n - 2, so handle 2 uses
    // positions 1 and 2. The last handle breaks the pattern, as its time and level are at 7 and 8.
    const int timePos = c.handle == 5 ? 7 : 2 * c.handle - 3;
    const int levelPos = c.handle == 5 ? 8 : 2 * c.handle - 2;
    // Has to be an ASSERT: the notifies.back() further down would be undefined on an empty list.
    ASSERT_FALSE(P(timePos).writes.empty());
    EXPECT_NEAR(P(timePos).value, c.expectedTime, 1e-4);
    EXPECT_NEAR(P(levelPos).value, c.expectedLevel, 1e-4);
    // The drag writes with the notify flag off.
    EXPECT_FALSE(P(timePos).notifies.back());
    // Position 9 is the alternative time and position 10 the mode switch; an ordinary drag must
    // touch neither, even for the last handle.
    EXPECT_TRUE(P(9).writes.empty());
    EXPECT_TRUE(P(10).writes.empty());
}

// With ctrl the movement counts for a fifth: 0.5 + 0.5 / 5 = 0.6 for the time and 0.5 + 0.2 / 5 =
// 0.54 for the level. In the locked case the level stays at 0.5 while the time still reaches 1.0.
INSTANTIATE_TEST_SUITE_P(Drags, EditorDragTest,
                         ::testing::Values(EditorDragCase{"plain", 2, false, false, 1.0, 0.7},
                                           EditorDragCase{"fine", 2, true, false, 0.6, 0.54},
                                           EditorDragCase{"last", 5, false, false, 1.0, 0.7},
                                           EditorDragCase{"lastLocked", 5, false, true, 1.0, 0.5}),
                         [](const auto& info) { return std::string(info.param.name); });

// In the alternative mode (position 10 set) the last handle is drawn from
// position 9; its drag still writes position 7.
TEST_F(EnvelopeEditorTest, TheAlternativeModeDrawsTheLastHandleFromItsOtherTime)
{
    SetAll(0.5f, 0.5f);
    P(9).value = 0.1f;
    P(10).value = 1.0f;
    auto e = Make();
    // Handle 4 stands at 0.5 + 0.5 + 0.5 = 1.5, then come the fixed 0.2 and position 9's 0.1. The
    // tolerance is needed because 0.1f is not exactly 0.1.
    EXPECT_NEAR(e->GetHandles()[4].t, 1.5 + 0.2 + 0.1, 1e-6);
    const auto& h = e->GetHandles()[4];
    const juce::Point<float> from = At(h.t, h.l), to = At(h.t + 0.3, h.l);
    Press(*e, from.x, from.y);
    ASSERT_EQ(e->GetSelectedHandle(), 4);
    e->mouseDrag(DragEvent(*e, from.x, from.y, to.x, to.y));
    // The movement is added to position 7's own 0.5, not to the 0.1 the handle is drawn from,
    // which would give 0.4.
    EXPECT_NEAR(P(7).value, 0.5 + 0.3, 1e-4);
    EXPECT_TRUE(P(9).writes.empty());
}

TEST_F(EnvelopeEditorTest, APressFarFromEveryHandleSelectsNothing)
{
    SetAll(0.5f, 0.5f);
    auto e = Make();
    const juce::Point<float> p = At(0.25, 0.9);  // 0.25 and 0.4 away from the nearest
    Press(*e, p.x, p.y);
    EXPECT_EQ(e->GetSelectedHandle(), -1);
    // A drag that follows a press on empty space has no handle to move, so all eleven parameters
    // must stay unwritten.
    e->mouseDrag(DragEvent(*e, p.x, p.y, p.x + 40.0f, p.y + 20.0f));
    for (int i = 0; i < 11; ++i)
        EXPECT_TRUE(P(i).writes.empty()) << i;
}

TEST_F(EnvelopeEditorTest, PaintsTheGlowingCurveFilledBelow)
{
    // Together with the values below this puts the handles at (0, 0), (0.5, 1), (1, 0.5), (1.5,
    // 0.5) and (2.2, 0).
    SetAll(0.5f, 0.0f);
    P(0).value = 0.0f;
    P(2).value = 1.0f;  // handle 2 at the top
    P(4).value = 0.5f;
    P(6).value = 0.5f;
    auto e = Make();
    // Larger than the size Make sets, about 200 pixels per time unit and 400 per level unit, so
    // the sampled places lie well clear of the neighbouring lines.
    e->setBounds(0, 0, 860, 428);
    const juce::Image image = PaintAndSave(*e, "widgets/envelope_editor.png");
    // On the attack line, halfway from (0, 0) to (0.5, 1).
    const juce::Colour c = Best(image, e->ToPixel(0.25, 0.5), Opacity);
    // The line colour ff8800 has red 255, green 136 and blue 0; the limits leave room for
    // anti-aliasing.
    EXPECT_GT(c.getRed(), 200);
    EXPECT_GT(c.getGreen(), 100);
    EXPECT_LT(c.getBlue(), 60);
    // Above the curve nothing is drawn; below it the faint fill.
    EXPECT_EQ(image.getPixelAt(e->ToPixel(0.1, 0.9).x, e->ToPixel(0.1, 0.9).y).getAlpha(), 0);
    // At time 0.5 the curve is at its peak of 1, so level 0.3 is far below the line and shows the
    // fill alone. Its alpha must be above 0 but under 40.
    const juce::Colour below = image.getPixelAt(e->ToPixel(0.5, 0.3).x, e->ToPixel(0.5, 0.3).y);
    EXPECT_GT(below.getAlpha(), 0);
    EXPECT_LT(below.getAlpha(), 40);
}

// ---------------------------------------------------------------- envelope mixer

class EnvelopeMixerTest : public EnvelopeFixture
{
protected:
    static constexpr int kSize = 300;
    // With weights the list also holds positions 10 to 13, which receive the corner weights. The
    // normal line is pure green and the highlight pure red, so a test can tell them apart by one
    // channel.
    std::unique_ptr<EnvelopeMixer> Make(bool weights)
    {
        std::unique_ptr<EnvelopeMixer> m(EnvelopeMixer::Create(
            Node(std::string("<envelopemixer title=\"mix\" line-color=\"ff00ff00\" hl-line-color=\"ffff0000\"") +
                 (weights ? " compute-coeff=\"1\"" : "") + ">" + ParamChildren(0, weights ? 14 : 10) +
                 "</envelopemixer>"),
            "mix", shared));
        m->setBounds(0, 0, kSize, kSize);
        return m;
    }
    // The exact mouse position of a model point (the inverse of the
    // widget's pixel-to-model turn).
    static juce::Point<float> At(double a, double b)
    {
        // The turn is about -45 degrees and k is 1 / sqrt(2), which shrinks the square's diagonal
        // to length 1. The corner (0, 0) therefore lands at X = 0, Y = 0.5 and the corner (1, 0)
        // at X = 0.5, Y = 0.
        const double t = -0.785379, k = 0.7071068;
        const double X = 0.5 + k * (std::cos(t) * (a - 0.5) - std::sin(t) * (b - 0.5));
        const double Y = 0.5 + k * (std::sin(t) * (a - 0.5) + std::cos(t) * (b - 0.5));
        // A margin of 0.08 on each side makes the view 1.16 wide; X = 0 falls at 0.08 / 1.16 * 300
        // = 20.7.
        return {static_cast<float>((X + 0.08) / 1.16 * kSize), static_cast<float>((Y + 0.08) / 1.16 * kSize)};
    }
    // Point k keeps its X at position 2k and its Y at 2k + 1, with k counted from 0.
    void SetPoint(int k, float x, float y)
    {
        P(2 * k).value = x;
        P(2 * k + 1).value = y;
    }
};

TEST_F(EnvelopeMixerTest, TheUnitSquareIsDrawnAsADiamond)
{
    auto m = Make(false);
    const juce::Point<int> left = m->ModelToPixel(0, 0), top = m->ModelToPixel(1, 0);
    const juce::Point<int> right = m->ModelToPixel(1, 1), bottom = m->ModelToPixel(0, 1);
    // The turn is a little short of 45 degrees: the corners lie within a
    // pixel of the axes through the centre.
    EXPECT_EQ(left.x, 21);
    // Mirrors the left corner: 299 - 278 = 21.
    EXPECT_EQ(right.x, 278);
    EXPECT_NEAR(left.y, 150, 1);
    EXPECT_NEAR(right.y, 150, 1);
    EXPECT_NEAR(top.x, 150, 1);
    EXPECT_NEAR(bottom.x, 150, 1);
    EXPECT_LT(top.y, 30);
    EXPECT_GT(bottom.y, 270);
}

// Point 2 dragged from (0.5, 0.5) to (0.25, 0.5) writes its place and the
// weights of the corners (0, 0), (1, 0), (1, 1), (0, 1).
TEST_F(EnvelopeMixerTest, ADragWritesThePointAndItsCornerWeights)
{
    for (int k = 0; k < 5; ++k)
        SetPoint(k, 0.1f + 0.2f * static_cast<float>(k), 0.5f);
    // Puts the point exactly on 0.5, free of the rounding in the sum above. Its neighbours are 0.2
    // away at 0.3 and 0.7, so the press can only mean this point.
    SetPoint(2, 0.5f, 0.5f);
    auto m = Make(true);
    const juce::Point<float> from = At(0.5, 0.5), to = At(0.25, 0.5);
    Press(*m, from.x, from.y);
    ASSERT_EQ(m->GetSelectedPoint(), 2);
    EXPECT_EQ(P(4).journal.front(), "begin");
    m->mouseDrag(DragEvent(*m, from.x, from.y, to.x, to.y));
    EXPECT_NEAR(P(4).value, 0.25, 1e-4);
    EXPECT_NEAR(P(5).value, 0.5, 1e-4);
    // The weights are bilinear in (a, b) = (0.25, 0.5): (1 - a)(1 - b) = 0.375, a(1 - b) = 0.125,
    // ab = 0.125 and (1 - a)b = 0.375. They add up to 1.
    const double expected[] = {0.375, 0.125, 0.125, 0.375};
    for (int i = 0; i < 4; ++i) {
        // Exactly one write for one drag event, so the press on its own must not write the
        // weights.
        ASSERT_EQ(P(10 + i).writes.size(), 1u) << i;
        EXPECT_NEAR(P(10 + i).value, expected[i], 1e-4) << i;
        EXPECT_FALSE(P(10 + i).notifies.back());
    }
    Release(*m, to.x, to.y);
    EXPECT_EQ(P(4).journal.back(), "end");
    EXPECT_EQ(m->GetSelectedPoint(), -1);
}

TEST_F(EnvelopeMixerTest, WithoutCoefficientsOnlyThePointIsWrittenAndFarPressesSelectNothing)
{
    for (int k = 0; k < 5; ++k)
        SetPoint(k, 0.2f * static_cast<float>(k), 0.2f * static_cast<float>(k));
    auto m = Make(false);
    // 0.12 from point 1 at (0.2, 0.2) and farther from the others.
    const juce::Point<float> far = At(0.2, 0.32);
    Press(*m, far.x, far.y);
    EXPECT_EQ(m->GetSelectedPoint(), -1);
    // At a distance of 0.1 the point is taken while 0.12 was too far, so the reach of a press lies
    // between the two.
    const juce::Point<float> near = At(0.2, 0.3);
    Press(*m, near.x, near.y);
    EXPECT_EQ(m->GetSelectedPoint(), 1);
    const juce::Point<float> to = At(0.5, 0.1);
    m->mouseDrag(DragEvent(*m, near.x, near.y, to.x, to.y));
    // The point moves by the mouse's movement and does not jump to the mouse: (0.2, 0.2) plus
    // (0.3, -0.2) gives (0.5, 0), although the mouse ends at (0.5, 0.1).
    EXPECT_NEAR(P(2).value, 0.5, 1e-4);
    EXPECT_NEAR(P(3).value, 0.0, 1e-4);
    for (int i : {0, 1, 4, 5, 6, 7, 8, 9})
        EXPECT_TRUE(P(i).writes.empty()) << i;
}

TEST_F(EnvelopeMixerTest, TheFirstHighlightedSegmentIsDrawnInTheHighlightColour)
{
    // A path along the diamond's edges: (0,0) (1,0) (1,1) (0,1) (0,0).
    SetPoint(0, 0, 0);
    SetPoint(1, 1, 0);
    SetPoint(2, 1, 1);
    SetPoint(3, 0, 1);
    // The fifth point returns to the start, so the path's four segments each follow a different
    // edge of the diamond.
    SetPoint(4, 0, 0);
    auto m = Make(false);
    ASSERT_TRUE(m->Invoke<void()>("segment-2-hl"));
    ASSERT_TRUE(m->Invoke<void()>("segment-3-hl"));
    // Both segments are flagged, but only one is highlighted at a time, the one with the lowest
    // number.
    EXPECT_EQ(m->GetHighlightedSegment(), 2);
    // Segment s joins points s - 1 and s, counted from 0, and is sampled at its middle, away from
    // the points. Every call paints again, so it shows the current highlight, and overwrites the
    // same artefact.
    auto colourOnSegment = [&](int s) {
        const juce::Image image = PaintAndSave(*m, "widgets/envelope_mixer.png");
        const auto& a = m->GetPoints()[static_cast<std::size_t>(s - 1)];
        const auto& b = m->GetPoints()[static_cast<std::size_t>(s)];
        return Best(image, m->ModelToPixel((a.first + b.first) / 2, (a.second + b.second) / 2), Opacity);
    };
    EXPECT_GT(colourOnSegment(2).getRed(), 200);
    // Segment 3 is flagged too but still drawn in the normal colour while segment 2 takes
    // precedence.
    EXPECT_GT(colourOnSegment(3).getGreen(), 200);
    ASSERT_TRUE(m->Invoke<void()>("segment-2-no-hl"));
    // The flag on segment 3 was kept all along, so clearing segment 2 brings it forward without
    // another call.
    EXPECT_EQ(m->GetHighlightedSegment(), 3);
    EXPECT_GT(colourOnSegment(3).getRed(), 200);
    EXPECT_LT(colourOnSegment(3).getGreen(), 60);
    EXPECT_GT(colourOnSegment(1).getGreen(), 200);
}

TEST_F(EnvelopeMixerTest, AnUnboundPointParameterIsNamed)
{
    // The unbound entry sits at position 3, the Y of point 1 counted from 0, hence "Y1" in the
    // message. The list still has 3 + 1 + 6 = 10 entries, so the length check passes and the
    // missing parameter is what gets reported.
    const XmlNode* node = Node("<envelopemixer title=\"mix\">" + ParamChildren(0, 3) +
                               "<multiple_params param=\"NO_PARAM\"/>" + ParamChildren(4, 6) + "</envelopemixer>");
    // The delete only matters if Create returns instead of throwing; the widget is then freed and
    // the comparison fails.
    EXPECT_EQ(Message([&] { delete EnvelopeMixer::Create(node, "mix", shared); }),
              "EnvelopeMixer::Create : unable to find parameter attached to Y1");
}

// ---------------------------------------------------------------- modulation curve

class ModulationCurveTest : public EnvelopeFixture
{
protected:
    // 221 x 241: 200 pixels per unit on both axes.
    std::unique_ptr<ModulationCurve> Make(float y0, float x1, float y1, float y3)
    {
        // The curve runs from (0, y0) to (1, y3) with its control handle at (x1, y1); the x of
        // both ends is fixed and has no parameter.
        P(0).value = y0;
        P(1).value = x1;
        P(2).value = y1;
        P(3).value = y3;
        std::unique_ptr<ModulationCurve> c(ModulationCurve::Create(
            Node("<modulation-curve title=\"curve\" line-color=\"ffffffff\" arrow-color=\"ff0000ff\""
                 " background-color=\"ff000000\">" +
                 ParamChildren(0, 4) + "</modulation-curve>"),
            "curve", shared));
        c->setBounds(0, 0, 221, 241);
        return c;
    }
    static juce::Point<float> At(double x, double y)
    {
        // The view covers x from -0.055 to 1.045 and y from -0.1 to 1.1, with y turned upside
        // down. (0.5, 0.5) maps to (111.5, 120.5), the middle of the height.
        return {static_cast<float>((x + 0.055) / 1.1 * 221.0), static_cast<float>((1.1 - y) / 1.2 * 241.0)};
    }
    // White lines over a black background.
    static bool IsLine(const juce::Image& image, juce::Point<int> p) { return Brightness(Best(image, p, Brightness)) > 450; }
};

struct CurveCase
{
    const char* name;
    float x1, y1;
    // In model units. Each shape's "on" points serve as the other shape's "off" points. They are
    // more than 35 pixels from the wrong curve, far beyond the 3 x 3 search.
    std::vector<std::pair<double, double>> on;   // points on the drawn curve
    std::vector<std::pair<double, double>> off;  // points off it
};

class CurveShapeTest : public ModulationCurveTest, public ::testing::WithParamInterface<CurveCase>
{
};

TEST_P(CurveShapeTest, TheCurveRunsThroughItsQuadraticPoints)
{
    const CurveCase& c = GetParam();
    auto curve = Make(0.0f, c.x1, c.y1, 1.0f);
    const juce::Image image = PaintAndSave(*curve, std::string("widgets/modulation_curve_") + c.name + ".png");
    for (const auto& [x, y] : c.on) {
        EXPECT_TRUE(IsLine(image, curve->ToPixel(x, y))) << x << ", " << y;
    }
    for (const auto& [x, y] : c.off) {
        EXPECT_FALSE(IsLine(image, curve->ToPixel(x, y))) << x << ", " << y;
    }
}

// The quadratic through (0, 0), control (0.5, 1), (1, 1) passes (0.5, 0.75)
// at its middle and (0.25, 0.4375) at a quarter.
INSTANTIATE_TEST_SUITE_P(Shapes, CurveShapeTest,
                         ::testing::Values(CurveCase{"diagonal", 0.5f, 0.5f, {{0.25, 0.25}, {0.75, 0.75}},
                                                     {{0.5, 0.75}, {0.25, 0.4375}}},
                                           CurveCase{"bent", 0.5f, 1.0f, {{0.5, 0.75}, {0.25, 0.4375}},
                                                     {{0.25, 0.25}, {0.75, 0.75}}}),
                         [](const auto& info) { return std::string(info.param.name); });

// The press is 0.1 and 0.05 away from the handle at (0.5, 0.5), and both parameters are written at
// once, before any drag. Here the handle jumps to the mouse, unlike the points of the envelope
// mixer.
TEST_F(ModulationCurveTest, APressNearTheControlHandleMovesItToTheMouse)
{
    auto curve = Make(0.0f, 0.5f, 0.5f, 1.0f);
    const juce::Point<float> p = At(0.6, 0.55);
    Press(*curve, p.x, p.y);
    // Handles count from 1 here: 1 is the start and 2 the control handle.
    EXPECT_EQ(curve->GetSelectedHandle(), 2);
    EXPECT_NEAR(P(1).value, 0.6, 1e-4);
    EXPECT_NEAR(P(2).value, 0.55, 1e-4);
    EXPECT_EQ(P(1).journal.front(), "begin");
    EXPECT_TRUE(P(0).writes.empty());
    EXPECT_TRUE(P(3).writes.empty());
    Release(*curve, p.x, p.y);
    EXPECT_EQ(P(2).journal.back(), "end");
}

TEST_F(ModulationCurveTest, DraggingTheStartHandleSidewaysChangesNothingButItsLevel)
{
    auto curve = Make(0.2f, 0.5f, 0.5f, 1.0f);
    const juce::Point<float> p = At(0.0, 0.2), to = At(0.4, 0.2);
    Press(*curve, p.x, p.y);
    ASSERT_EQ(curve->GetSelectedHandle(), 1);
    // Only the value of position 0 is checked after this move, not whether it was written. The
    // control handle's parameters and the end level must not be written at all.
    curve->mouseDrag(DragEvent(*curve, p.x, p.y, to.x, to.y));
    EXPECT_NEAR(P(0).value, 0.2, 1e-4);
    for (int i : {1, 2, 3})
        EXPECT_TRUE(P(i).writes.empty()) << i;
    const juce::Point<float> up = At(0.4, 0.6);
    // The second event has the same mouse-down position as the first, so it continues one drag:
    // 0.2 + 0.4 = 0.6.
    curve->mouseDrag(DragEvent(*curve, p.x, p.y, up.x, up.y));
    EXPECT_NEAR(P(0).value, 0.6, 1e-4);
}

// ---------------------------------------------------------------- disabled widgets

// A disabled widget (or one in a disabled parent) ignores the mouse unless
// it reacts to the mouse when disabled.
TEST_F(EnvelopeFixture, DisabledWidgetsIgnoreTheMouseUnlessTheyReactWhenDisabled)
{
    struct Case
    {
        std::string element;
        int count;
        // Each place is the widget's own mapping at 200 x 200. For the editor, x = 0.05 / 4.29 *
        // 200 = 2.3 and y = 100.
        juce::Point<float> handle;  // a handle's place in the 200 x 200 widget
    };
    // The editor's handle 1 at (0, 0.5); the mixer's points all at the
    // centre; the curve's control handle at (0.5, 0.5).
    const Case cases[] = {{"envelopeeditor", 11, {0.05f / 4.29f * 200.0f, 0.53f / 1.06f * 200.0f}},
                          {"envelopemixer", 10, {100.0f, 100.0f}},
                          {"modulation-curve", 4, {0.555f / 1.1f * 200.0f, 0.6f / 1.2f * 200.0f}}};
    for (const Case& c : cases) {
        for (bool parentDisabled : {false, true})
            for (bool react : {false, true}) {
                SCOPED_TRACE(c.element + (parentDisabled ? " in a disabled parent" : " disabled") +
                             (react ? ", reacting" : ""));
                for (int i = 0; i < 14; ++i) {
                    // The parameters are shared by all the rounds, so the recorded writes have to
                    // be cleared; otherwise a round that reacted would make the next one look
                    // written.
                    P(i) = Param{};
                    P(i).value = 0.5f;
                }
                const XmlNode* node = Node("<" + c.element + " title=\"w\">" + ParamChildren(0, c.count) + "</" +
                                           c.element + ">");
                std::unique_ptr<SmartComponent> w = MakeWidget(c.element, node, shared);
                w->setBounds(0, 0, 200, 200);
                SmartComponent parent("parent");
                // A JUCE parent doesn't own its children: w remains the owner and is taken out
                // again at the end of the round, before either object is destroyed.
                parent.addChildComponent(w.get());
                (parentDisabled ? static_cast<juce::Component&>(parent) : *w).setEnabled(false);
                w->SetReactToMouseWhenDisabled(react);
                Press(*w, c.handle.x, c.handle.y);
                w->mouseDrag(DragEvent(*w, c.handle.x, c.handle.y, c.handle.x + 20.0f, c.handle.y - 20.0f));
                bool written = false;
                for (int i = 0; i < c.count; ++i)
                    written = written || !P(i).writes.empty();
                // One write to any parameter is enough, because the three widgets write different
                // positions. In a disabled parent the widget's own flag is still on, so it has to
                // take the parent's state into account.
                EXPECT_EQ(written, react);
                parent.removeChildComponent(w.get());
            }
    }
}

// ---------------------------------------------------------------- through the builder

class EnvelopeBuilderTest : public BuilderTest::BuilderFixture
{
protected:
    void SetUp() override
    {
        BuilderFixture::SetUp();
        AddParams();
    }
    void AddParams()
    {
        // Fourteen is the longest list in these tests, the mixer with its weights; Params can't
        // name more than q13.
        for (int i = 0; i < 14; ++i)
            builder->AddParam(i, "q" + std::to_string(i), {}, 0.5f);
        builder->AddParam(20, "Joy First Point X", {}, 0.25f);
        builder->AddParam(21, "Joy Point 2 X", {}, 0.75f);
        builder->AddParam(22, "Joy First Point Y", {}, 0.5f);
        builder->AddParam(23, "Joy Point 2 Y", {}, 0.5f);
        // Two steps match a path of two points; the failing case with nb-points 3 depends on this
        // count.
        builder->AddParam(24, "Joy Feedback Next Point", {"0", "1"}, 0.0f);
        builder->AddParam(25, "Joy Feedback Position In Segment", {}, 0.0f);
    }
    static std::string JoystickParams()
    {
        std::string xml;
        // Lists only the first point's parameters and the feedback ones. Those of point 2 are left
        // out, so the widget has to find them by name.
        for (const char* name : {"Joy First Point X", "Joy First Point Y", "Joy Feedback Next Point",
                                 "Joy Feedback Position In Segment"})
            xml += std::string("<multiple_params param=\"") + name + "\"/>";
        return xml;
    }
    static std::string Params(int count)
    {
        std::string xml;
        for (int i = 0; i < count; ++i)
            xml += "<multiple_params param=\"q" + std::to_string(i) + "\"/>";
        return xml;
    }
};

TEST_F(EnvelopeBuilderTest, TheElementsBuildTheirWidgetsAndAShortListFailsTheBuild)
{
    ASSERT_TRUE(Build("<rootnode><components>"
                      "<envelopeeditor title=\"ed\" w=\"200\" h=\"80\">" + Params(11) + "</envelopeeditor>"
                      "<envelopemixer title=\"mx\" w=\"100\" h=\"100\" compute-coeff=\"true\">" + Params(14) +
                      "</envelopemixer>"
                      "<modulation-curve title=\"mc\" w=\"100\" h=\"100\">" + Params(4) + "</modulation-curve>"
                      "<adsrenvelope title=\"adsr\" w=\"300\" h=\"100\" point-size=\"20\">"
                      "<multiple_params param=\"q0\" title=\"attack\"/><multiple_params param=\"q1\" title=\"decay\"/>"
                      "</adsrenvelope>"
                      "<joystick-path title=\"joy\" w=\"200\" h=\"200\" nb-points=\"2\">" + JoystickParams() +
                      "</joystick-path>"
                      "</components></rootnode>"))
        << Error();
    EXPECT_NE(dynamic_cast<EnvelopeEditor*>(Comp("ed")), nullptr);
    EXPECT_NE(dynamic_cast<EnvelopeMixer*>(Comp("mx")), nullptr);
    EXPECT_NE(dynamic_cast<ModulationCurve*>(Comp("mc")), nullptr);
    // The names are read from the parameters themselves when the list
    // gives no titles.
    auto* joy = dynamic_cast<JoystickPath*>(Comp("joy"));
    ASSERT_NE(joy, nullptr);
    // Indices run through all X parameters and then all Y, so with two points 1 is the X of point
    // 2 and 3 its Y.
    EXPECT_EQ(joy->IdAt(1), 21);
    EXPECT_EQ(joy->IdAt(3), 23);
    auto* adsr = dynamic_cast<ADSREnvelope*>(Comp("adsr"));
    ASSERT_NE(adsr, nullptr);
    // Two segments over 300 pixels: an attack at 0.5 ends at 75.
    EXPECT_EQ(adsr->GetSegmentCount(), 2);
    EXPECT_EQ(adsr->GetPointAt(2)->GetCentre().x, 75);
    EXPECT_TRUE(adsr->GetPointAt(3)->isVisible());
    const std::vector<std::string> standIns = builder->StandInElementNames();
    for (const char* name : {"adsrenvelope", "envelopeeditor", "envelopemixer", "joystick-path", "modulation-curve"})
        EXPECT_EQ(std::count(standIns.begin(), standIns.end(), name), 0) << name;

    struct Failing
    {
        std::string element;
        std::string message;
    };
    for (const Failing& f :
         {Failing{"<envelopemixer title=\"mx\" compute-coeff=\"1\">" + Params(12) + "</envelopemixer>",
                  "[EnvelopeMixer] mx: 14 parameters needed, the list holds 12"},
          Failing{"<joystick-path title=\"joy\" nb-points=\"1\">" + JoystickParams() + "</joystick-path>",
                  "JoystickPath needs at least 2 points, nb-points is 1"},
          Failing{"<joystick-path title=\"joy\" nb-points=\"3\">" + JoystickParams() + "</joystick-path>",
                  "JoystickPath Feedback Next Point needs 3 steps, has 2"}}) {
        // SetUp filled only the first builder, so each failing case adds the parameters to its new
        // one before building.
        NewBuilder();
        AddParams();
        EXPECT_FALSE(Build("<rootnode><components>" + f.element + "</components></rootnode>"));
        // Looks for the message inside the error text, so that any wording the builder puts around
        // it doesn't matter.
        EXPECT_NE(Error().find(f.message), std::string::npos) << Error();
    }
}

}  // namespace
}  // namespace EnvelopeWidgetTest
