// The LFO, grain and trance-gate shape screens built from XML over the
// slider tests' recording controllers: their shape tables and curves, the
// drags, the refused descriptions, and the elements through the real builder.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "BuilderTestSupport.h"
#include "EnvelopeWidgetTestSupport.h"
#include "jucekorvanelib/widgets/filterscreens/GrainShapeScreen.h"
#include "jucekorvanelib/widgets/filterscreens/LfoShapeScreen.h"
#include "jucekorvanelib/widgets/filterscreens/TranceGateShapeScreen.h"

namespace EnvelopeWidgetTest {
namespace {

using Korvane::JuceKorvaneLib::GrainShapeScreen;
using Korvane::JuceKorvaneLib::LfoShapeScreen;
using Korvane::JuceKorvaneLib::TranceGateShapeScreen;

// Runs the shape screens without a window: each test binds a screen to the fixture's parameters
// p0, p1 and so on, changes them with Set or with mouse calls, and compares what the getters
// return. Curves and samples are rebuilt in PrepareFrame, so a test calls it after a change and
// before reading them. The expected numbers follow from this 200 by 100 size: the plot runs from y
// = 10 to y = 90, and the envelope screens also keep 3 pixels free at each side, which leaves 194
// columns.
constexpr int kW = 200, kH = 100;

class LfoScreenTest : public EnvelopeFixture
{
protected:
    // Even symmetry for the whole fixture, because the expected curve values hold only for an
    // unskewed period. A test that wants another symmetry sets it after Make.
    LfoScreenTest() { P(LfoShapeScreen::kSymmetry).value = 0.5f; }
    // Roles Shape .. ValueFeedback bound to p0 .. p11.
    // As the builder does: the screen gets its size, then reads its own
    // attributes.
    std::unique_ptr<LfoShapeScreen> Make(const std::string& attributes = "", int w = kW, int h = kH)
    {
        const XmlNode* node = Node("<lfoscreen title=\"lfo\" " + attributes + ">" +
                                   ParamChildren(0, 12, LfoShapeScreen::RoleNames()) + "</lfoscreen>");
        auto s = std::unique_ptr<LfoShapeScreen>(LfoShapeScreen::Create(node, "lfo", shared));
        // The size has to be there before the attributes are read, since some of them are worked
        // out from the width: the default feedback width is half of it, and a feedback-point-size
        // of 20 becomes the ratio 20 / 200 = 0.1.
        s->setBounds(0, 0, w, h);
        s->ReadWidgetAttributes(node, nullptr, shared);
        s->UpdateChildrenBounds();
        s->UpdateAfterChildrenLoading();
        return s;
    }
    // Returns a copy, so a curve kept by a test stays as it was when a later call rebuilds the
    // screen's own. The result of PrepareFrame is dropped here; tests that care whether a rebuild
    // took place call it themselves.
    std::vector<float> CurveAt(LfoShapeScreen& s, float shape)
    {
        Set(s, LfoShapeScreen::kShape, shape);
        s.PrepareFrame();
        return s.GetCurve();
    }
};

TEST_F(LfoScreenTest, TheDefaultListSpansSineTriangleSquareAndSampleAndHold)
{
    auto s = Make();
    EXPECT_EQ(s->GetShapeList(), (std::vector<int>{0, 1, 2, 3}));
    // ParamChildren numbers the parameters from 0 in the order of RoleNames, so each role must
    // come back with its own index as its id.
    for (int r = 0; r < LfoShapeScreen::kRoleCount; ++r)
        EXPECT_EQ(s->GetRoleId(static_cast<LfoShapeScreen::Role>(r)), r);
    struct Case
    {
        float value, position, share;
    };
    // Four list entries spread over 0 .. 1 put the position at value * 3: 1/3 gives 1, the
    // triangle alone, and 1 gives 3, sample and hold alone. The share is therefore 1 in the last
    // case and 0 in the others.
    for (const Case& c : {Case{0.0f, 0.0f, 0.0f}, Case{1.0f / 3.0f, 1.0f, 0.0f}, Case{2.0f / 3.0f, 2.0f, 0.0f},
                          Case{1.0f, 3.0f, 1.0f}}) {
        CurveAt(*s, c.value);
        EXPECT_NEAR(s->GetShapePosition(), c.position, 1e-5f) << c.value;
        EXPECT_FLOAT_EQ(s->GetSampleAndHoldShare(), c.share) << c.value;
    }
    // the sine, a quarter ahead, starts at 0 and rises like the triangle
    const auto sine = CurveAt(*s, 0.0f);
    ASSERT_EQ(sine.size(), static_cast<std::size_t>(kW));
    EXPECT_NEAR(sine[0], 0.0f, 1e-4f);
    // Column 50 of 200 is a quarter of the period, so the sine is at its top there, and column 150
    // at its bottom.
    EXPECT_NEAR(sine[kW / 4], 1.0f, 1e-3f);
    EXPECT_NEAR(sine[3 * kW / 4], -1.0f, 1e-3f);
    const auto triangle = CurveAt(*s, 1.0f / 3.0f);
    // An eighth of the period is half-way up the first rise: 4 * 25 / 200 = 0.5.
    EXPECT_NEAR(triangle[kW / 8], 0.5f, 0.02f);
    // the point list: one pair per column between the margins, then a chunk of zeros
    const auto points = s->GetPointList();
    EXPECT_EQ(s->GetPointCount(), kW);
    // The vector is longer than the curve because of the padding, so GetPointCount, not the
    // vector's size, tells how many points belong to it.
    ASSERT_EQ(points.size(), static_cast<std::size_t>(kW + LfoShapeScreen::kChunkPoints));
    // A curve value of -1 .. 1 lands on y = 10 .. 90: -1 gives 10, 0 gives 50 and 1 gives 90.
    EXPECT_FLOAT_EQ(points[kW / 4].y, (triangle[kW / 4] + 1.0f) * 0.5f * 80.0f + 10.0f);
    EXPECT_EQ(points.back(), juce::Point<float>());
}

TEST_F(LfoScreenTest, AMorphBlendsNeighboursAndTheMarkerFollowsTheValueWhenPartlySampleAndHold)
{
    auto s = Make();
    // 2.5 / 3 * 3 = 2.5, half-way between entry 2, the square, and entry 3, sample and hold, hence
    // the share of 0.5.
    const auto half = CurveAt(*s, 2.5f / 3.0f);
    EXPECT_NEAR(s->GetShapePosition(), 2.5f, 1e-5f);
    EXPECT_FLOAT_EQ(s->GetSampleAndHoldShare(), 0.5f);
    EXPECT_FLOAT_EQ(half[10], 1.0f);  // square and sample-and-hold agree
    Set(*s, LfoShapeScreen::kValueFeedback, 0.75f);
    Set(*s, LfoShapeScreen::kPhaseFeedback, 0.25f);
    const auto marker = s->MarkerPosition();
    ASSERT_TRUE(marker.has_value());
    EXPECT_FLOAT_EQ(marker->x, 0.25f * kW);
    // With a sample-and-hold share the height comes from the value feedback and not from the
    // curve: 0.75 becomes 0.5 on the bipolar scale, and (0.5 * 80 + 100) / 2 = 70. The x is the
    // phase times the width, here 50.
    EXPECT_FLOAT_EQ(marker->y, ((2.0f * 0.75f - 1.0f) * 80.0f + kH) * 0.5f);

    // square to saw half-way: the mean of the two
    auto t = Make("waveforms=\"Square,Saw\"");
    // With two entries the position is the value itself, so 0.5 mixes shapes 2 and 4 equally.
    // Neither takes a quarter offset, which is why column i can be compared with ShapeSample at i
    // / 200.
    const auto mixed = CurveAt(*t, 0.5f);
    for (int i : {10, 60, 150})
        EXPECT_NEAR(mixed[i], 0.5f * (LfoShapeScreen::ShapeSample(2, i / 200.0f) +
                                      LfoShapeScreen::ShapeSample(4, i / 200.0f)),
                    0.02f)
            << i;
    EXPECT_FLOAT_EQ(t->GetSampleAndHoldShare(), 0.0f);
    // without sample and hold the marker rides on the curve
    Set(*t, LfoShapeScreen::kPhaseFeedback, 0.25f);
    const auto onCurve = t->MarkerPosition();
    ASSERT_TRUE(onCurve.has_value());
    // Phase 0.25 is column 50, so the marker's height is that column's curve value put through the
    // same mapping to 10 .. 90.
    EXPECT_NEAR(onCurve->y, (mixed[50] + 1.0f) * 0.5f * 80.0f + 10.0f, 1e-3f);
    // a phase feedback of exactly 0 shows no marker
    Set(*t, LfoShapeScreen::kPhaseFeedback, 0.0f);
    EXPECT_FALSE(t->MarkerPosition().has_value());
}

TEST_F(LfoScreenTest, TheQuarterOffsetFollowsTheMorph)
{
    const float W = 200.0f;
    struct Case
    {
        int a, b;
        float e, expected;
    };
    // Shapes 0 and 1 are shifted by a quarter of the width, 50, and the others by nothing; e is
    // the share of b. In a morph between the two kinds the shift is used up by the half-way point:
    // from 2 to 0 it is 25 at e = 0.25 and already 50 at 0.5, while from 1 to 2 it is 0.5 * 50 /
    // 0.75 = 33.3 at 0.25 and 0 at 0.5.
    for (const Case& c : {Case{0, 1, 0.3f, 50.0f}, Case{2, 4, 0.3f, 0.0f}, Case{1, 2, 0.5f, 0.0f},
                          Case{2, 0, 0.5f, 50.0f}, Case{1, 2, 0.25f, (2 * 0.75f - 1) * 50.0f / 0.75f},
                          Case{2, 0, 0.25f, 25.0f}})
        EXPECT_NEAR(LfoShapeScreen::QuarterOffset(c.a, c.b, c.e, W), c.expected, 1e-4f)
            << c.a << " " << c.b << " " << c.e;
}

TEST_F(LfoScreenTest, SymmetryAtBothEndsStaysFinite)
{
    // The three shape values cover the first entry alone, an even mix of entries 1 and 2, and
    // sample and hold alone, each at both ends of the symmetry range.
    for (float symmetry : {0.0f, 1.0f})
        for (float shape : {0.0f, 0.5f, 1.0f}) {
            auto s = Make();
            Set(*s, LfoShapeScreen::kSymmetry, symmetry);
            for (float v : CurveAt(*s, shape)) {
                ASSERT_TRUE(std::isfinite(v)) << symmetry << " " << shape;
                // The bound is a little over 1 to leave room for float rounding at the peaks.
                ASSERT_LE(std::abs(v), 1.0001f);
            }
        }
}

TEST_F(LfoScreenTest, SmoothingFollowsTheSelectedSettingOnly)
{
    P(6).nbValues = 3;  // Smooth, KeyTrack, Fade
    // A Smooth default of 0 means no smoothing, so the plain square must come back once another
    // setting is selected. The Fade default of 0.3 differs from 0 so that the two defaults can be
    // told apart.
    P(7).defaultValue = 0.0f;
    P(9).defaultValue = 0.3f;
    auto s = Make("waveforms=\"Square\"");
    s->PrepareFrame();
    const auto square = s->GetCurve();
    Set(*s, LfoShapeScreen::kSmooth, 0.4f);
    // True reports that the curve was rebuilt; the later false reports that the screen found
    // nothing to redo.
    EXPECT_TRUE(s->PrepareFrame());
    const auto smooth = s->GetCurve();
    // a one-pole from 0 towards the square: below its level at the start
    EXPECT_LT(smooth[1], 0.5f);
    EXPECT_GT(smooth[1], 0.0f);
    EXPECT_EQ(square[1], 1.0f);
    // KeyTrack selected: Smooth and Fade show their defaults, Smooth changes change nothing
    Set(*s, LfoShapeScreen::kSetting, 0.5f);
    // With three values, 0.5 is the middle one, index 1.
    EXPECT_EQ(s->GetSettingIndex(), 1);
    // Smooth was set to 0.4 above, but an unselected setting reports its parameter's default and
    // not its current value.
    EXPECT_FLOAT_EQ(s->GetSettingValue(0), 0.0f);
    EXPECT_FLOAT_EQ(s->GetSettingValue(2), 0.3f);
    s->PrepareFrame();
    EXPECT_EQ(s->GetCurve(), square);
    Set(*s, LfoShapeScreen::kSmooth, 0.9f);
    // This holds only because the PrepareFrame a few lines up has already taken in the change of
    // setting; without that call the rebuild would still be due here.
    EXPECT_FALSE(s->PrepareFrame());
}

TEST_F(LfoScreenTest, DragsChooseAnAxisPast15PixelsAndSpan600)
{
    auto s = Make();
    Press(*s, 100, 50);
    Drag(*s, 110, 40);  // 10 px both ways: nothing
    EXPECT_TRUE(P(2).writes.empty());
    EXPECT_TRUE(P(3).writes.empty());
    // The travel is 16 pixels up against 10 across, so the vertical axis wins. This point also
    // becomes the new origin: later distances count from y = 34, not from the press at 50.
    Drag(*s, 110, 34);  // past 15 px upwards: only the axis is chosen
    EXPECT_TRUE(P(2).writes.empty());
    // 34 - (-266) = 300 pixels, and 300 / 600 = 0.5. The y runs far outside the widget, which does
    // not end the drag.
    Drag(*s, 110, -266);  // 300 px up
    ASSERT_EQ(P(2).writes.size(), 1u);
    EXPECT_FLOAT_EQ(P(2).writes.back(), 0.5f);
    Drag(*s, 110, -566);  // 300 more: the top
    EXPECT_FLOAT_EQ(P(2).writes.back(), 1.0f);
    Drag(*s, 110, -866);  // further: stays
    EXPECT_FLOAT_EQ(P(2).writes.back(), 1.0f);
    EXPECT_TRUE(P(3).writes.empty());
    // The drag writes to the control parameter p2 and leaves the displayed shape, p0, alone.
    EXPECT_TRUE(P(0).writes.empty());
    Release(*s, 110, -866);
    // a horizontal drag edits the symmetry control
    Press(*s, 100, 50);
    // 17 pixels across choose the horizontal axis without a write and move the origin to x = 117,
    // so the next step is 60 / 600 = 0.1.
    Drag(*s, 117, 50);
    Drag(*s, 177, 50);  // 60 px right
    ASSERT_EQ(P(3).writes.size(), 1u);
    EXPECT_FLOAT_EQ(P(3).writes.back(), 0.1f);
    Release(*s, 177, 50);
}

TEST_F(LfoScreenTest, NoShapesOrNoWidthSkipTheRebuildAndTheMarker)
{
    // A list of nothing but commas is accepted as an empty one, unlike the shape-order of the
    // envelope screens, which refuses it.
    auto empty = Make("waveforms=\",,\"");
    EXPECT_TRUE(empty->GetShapeList().empty());
    // The change gives the screen something to rebuild, so the false that follows comes from the
    // empty list and not from an unchanged model.
    Set(*empty, LfoShapeScreen::kShape, 0.7f);
    EXPECT_FALSE(empty->PrepareFrame());
    EXPECT_EQ(empty->GetRebuildCount(), 0u);
    // A non-zero phase, because 0 would hide the marker anyway and prove nothing about the empty
    // list.
    Set(*empty, LfoShapeScreen::kPhaseFeedback, 0.5f);
    EXPECT_FALSE(empty->MarkerPosition().has_value());

    auto narrow = Make("", 0, kH);
    Set(*narrow, LfoShapeScreen::kShape, 0.5f);
    EXPECT_FALSE(narrow->PrepareFrame());
    Set(*narrow, LfoShapeScreen::kPhaseFeedback, 0.5f);
    EXPECT_FALSE(narrow->MarkerPosition().has_value());
    // given a width again, it draws
    narrow->setBounds(0, 0, 50, kH);
    narrow->UpdateChildrenBounds();
    EXPECT_TRUE(narrow->PrepareFrame());
    EXPECT_TRUE(narrow->MarkerPosition().has_value());
}

TEST_F(LfoScreenTest, RefusedDescriptions)
{
    EXPECT_EQ(Message([&] {
                  // There are 12 roles, so a thirteenth parameter has none to go to.
                  LfoShapeScreen::Create(Node("<lfoscreen title=\"lfo\">" + ParamChildren(0, 13) + "</lfoscreen>"),
                                         "lfo", shared);
              }),
              "[LfoShapeScreen] Too many parameters.");
    EXPECT_EQ(Message([&] { Make("waveforms=\"Sine,Noise\""); }), "lfo: waveforms: 'Noise' not found.");
    EXPECT_EQ(Message([&] { Make("feedback-type=\"wobble\""); }), "[FunctionEditor] Unknown feedback type wobble");
    auto s = Make("feedback-type=\"vertical-bar\" feedback-point-size=\"20\"");
    EXPECT_EQ(s->GetFeedbackType(), LfoShapeScreen::kVerticalBar);
    EXPECT_FLOAT_EQ(s->GetFeedbackPointSizeRatio(), 0.1f);
    EXPECT_EQ(Make("feedback-type=\"\"")->GetFeedbackType(), LfoShapeScreen::kPoint);
    // without the attribute the feedback width is half the width
    EXPECT_FLOAT_EQ(s->GetFeedbackWidth(), 0.5f * kW);
    EXPECT_FLOAT_EQ(Make("feedback-width=\"30\"")->GetFeedbackWidth(), 30.0f);
}

// ---------------------------------------------------------------- grain and trance gate

class EnvelopeShapeTest : public EnvelopeFixture
{
protected:
    // Here the attributes are read inside Create, so a bad shape-order is thrown from there,
    // before the screen has a size. In the tests p0 picks the shape, p1 is the amount and p2 takes
    // the drags.
    template <class Screen>
    std::unique_ptr<Screen> Make(const std::string& attributes = "")
    {
        auto s = std::unique_ptr<Screen>(Screen::Create(
            Node("<screen title=\"shape\" " + attributes + ">" +
                 ParamChildren(0, 3, {"env-type", "env-param", "env-param-cont"}) + "</screen>"),
            "shape", shared));
        s->setBounds(0, 0, kW, kH);
        s->UpdateChildrenBounds();
        s->UpdateAfterChildrenLoading();
        return s;
    }
};

TEST_F(EnvelopeShapeTest, GrainShapesAtTheirTellingPoints)
{
    struct Case
    {
        int shape;
        float a, t, f;
    };
    // Each case gives shape, amount, position along the width and expected level. For shape 1 the
    // amount leads from a rectangle at 0 to a triangle at 1; for shape 0 it places the apex, so at
    // amount 0.5 the level at 0.25 is 0.25 / 0.5. Shapes 5 and 6 start at opposite levels, 7 and 8
    // mirror each other, and the unknown number 12 gives 0.
    for (const Case& c : {Case{1, 0.0f, 0.01f, 1.0f}, Case{1, 0.0f, 0.99f, 1.0f}, Case{1, 1.0f, 0.25f, 0.5f},
                          Case{1, 1.0f, 0.5f, 1.0f}, Case{1, 1.0f, 0.75f, 0.5f}, Case{0, 0.5f, 0.25f, 0.25f / 0.5f},
                          Case{3, 1.0f, 0.5f, 1.0f}, Case{4, 0.3f, 0.5f, 1.0f}, Case{5, 1.0f, 1.0f, 1.0f},
                          Case{5, 1.0f, 0.0f, 0.0f}, Case{6, 1.0f, 0.0f, 1.0f}, Case{7, 0.5f, 0.125f, 0.5f},
                          Case{7, 0.5f, 1.0f, 0.0f}, Case{8, 0.5f, 0.875f, 0.5f}, Case{12, 0.5f, 0.5f, 0.0f}})
        EXPECT_NEAR(GrainShapeScreen::Shape(c.shape, c.a, c.t), c.f, 2e-3f) << c.shape << " " << c.a << " " << c.t;
    // The middle of a sinc is 0 / 0 when computed directly, so the exact 1 shows that this point
    // is handled.
    EXPECT_EQ(GrainShapeScreen::Shape(4, 0.7f, 0.5f), 1.0f);
}

TEST_F(EnvelopeShapeTest, TheGrainRectangleTriangleAndSincBaseline)
{
    P(0).nbValues = 9;
    auto s = Make<GrainShapeScreen>();
    // The added 0.01 keeps the value clear of the border between two of the nine steps, where
    // rounding could pick the lower one.
    Set(*s, 0, 1.0f / 9.0f + 0.01f);  // step 1
    s->PrepareFrame();
    EXPECT_EQ(s->GetShapeNumber(), 1);
    auto samples = s->GetSamples();
    // One more than the width, as both edge columns 0 and 200 have a sample.
    ASSERT_EQ(samples.size(), static_cast<std::size_t>(kW + 1));
    // amount 0: a full-width rectangle; outside the margins, the baseline
    for (int x = 3; x <= kW - 3; x += 7)
        EXPECT_FLOAT_EQ(samples[static_cast<std::size_t>(x)].y, 0.9f * kH) << x;
    EXPECT_FLOAT_EQ(samples[0].y, 0.1f * kH);
    EXPECT_FLOAT_EQ(samples[kW].y, 0.1f * kH);
    // amount 1: a triangle with its top in the middle
    Set(*s, 1, 1.0f);
    s->PrepareFrame();
    samples = s->GetSamples();
    EXPECT_FLOAT_EQ(samples[kW / 2].y, 0.9f * kH);
    // 194 / 4 is cut to 48, a little short of the true quarter at 48.5. The triangle is at about
    // 0.495 there, so y is near 49.6 instead of 50, within the tolerance of 0.5.
    EXPECT_NEAR(samples[3 + 194 / 4].y, 0.1f * kH + 0.5f * 0.8f * kH, 0.5f);
    // the sinc raises its baseline to 0.2 H and peaks at the top line
    Set(*s, 0, 4.0f / 9.0f + 0.01f);
    // Offset and scale follow the parameter at once, while the samples need the PrepareFrame
    // below. 20 + 70 = 90 keeps the top line where the other shapes have it.
    EXPECT_FLOAT_EQ(s->GetYOffset(), 0.2f * kH);
    EXPECT_FLOAT_EQ(s->GetYScale(), 0.7f * kH);
    s->PrepareFrame();
    samples = s->GetSamples();
    EXPECT_FLOAT_EQ(samples[kW / 2].y, 0.9f * kH);
    EXPECT_FLOAT_EQ(samples[0].y, 0.2f * kH);
    // the fill closes at the baseline's left end
    const auto fill = s->GetFillPolygon();
    // The polygon is a flat list of x, y pairs: 201 samples and one closing point make 202 pairs,
    // 404 floats.
    ASSERT_EQ(fill.size(), 2u * (kW + 2));
    EXPECT_FLOAT_EQ(fill[fill.size() - 2], 0.0f);
    EXPECT_FLOAT_EQ(fill.back(), 0.2f * kH);
    EXPECT_FALSE(s->GetStrokeVertices().empty());
}

TEST_F(EnvelopeShapeTest, ShapeOrdersMapStepsAndMoreStepsThanEntriesTakeTheLast)
{
    // One step more than the order has entries, so that the last step runs past its end.
    P(0).nbValues = 4;
    auto s = Make<GrainShapeScreen>("shape-order=\"3,3,6\"");
    EXPECT_EQ(s->GetShapeOrder(), (std::vector<int>{3, 3, 6}));
    struct Case
    {
        float value;
        int shape;
    };
    // An entry may repeat: steps 0 and 1 both show shape 3. 0.55 is step 2, shape 6, and 0.9 is
    // step 3, which has no entry and takes the last one.
    for (const Case& c : {Case{0.3f, 3}, Case{0.0f, 3}, Case{0.55f, 6}, Case{0.9f, 6}}) {
        Set(*s, 0, c.value);
        EXPECT_EQ(s->GetShapeNumber(), c.shape) << c.value;
    }
    EXPECT_NO_THROW(Make<GrainShapeScreen>("shape-order=\"0,1,2,3,4,5,6,7,8\""));
    const std::string grain = "[GrainShapeScreen] grainshapescreen should declare at most 9 shape indexes "
                              "separated by ',' in the shape-order attribute";
    EXPECT_EQ(Message([&] { Make<GrainShapeScreen>("shape-order=\"0,1,2,3,4,5,6,7,8,0\""); }), grain);
    // An order without a single entry is refused with the same text as one that is too long.
    EXPECT_EQ(Message([&] { Make<GrainShapeScreen>("shape-order=\",\""); }), grain);
    EXPECT_EQ(Message([&] { Make<TranceGateShapeScreen>("shape-order=\"0,1,2,3,4,1\""); }),
              "[TranceGateShapeScreen] TranceGateShapeScreen should declare at most 5 shape indexes separated by "
              "',' in the shape-order attribute");
    // the refusals name the creation functions and their fixed lines
    auto whereOf = [](const std::function<void()>& f) {
        // The exception text ends with the function and line in parentheses, so the part from the
        // last bracket on is compared. If nothing is thrown the result is empty and the comparison
        // fails.
        try {
            f();
        } catch (const Korvane::CException& e) {
            const std::string text = e.what();
            return text.substr(text.rfind('('));
        }
        return std::string();
    };
    // The line number is part of the expected text, so it has to stay the same when code in the
    // screen's source moves.
    EXPECT_EQ(whereOf([&] { Make<GrainShapeScreen>("shape-order=\",\""); }),
              "(Korvane::JuceKorvaneLib::GrainShapeScreen::Create:284)");
    EXPECT_EQ(whereOf([&] { Make<TranceGateShapeScreen>("shape-order=\"0,1,2,3,4,1\""); }),
              "(Korvane::JuceKorvaneLib::TranceGateShapeScreen::Create:233)");
    // the trance gate with the default order and an eight-step parameter
    P(0).nbValues = 8;
    auto t = Make<TranceGateShapeScreen>();
    // The last of eight steps lies past the five default entries and falls back to the fifth,
    // shape 4.
    Set(*t, 0, 0.99f);
    EXPECT_EQ(t->GetShapeNumber(), 4);
}

TEST_F(EnvelopeShapeTest, TheTranceGateShapes)
{
    const float w = 194.0f;
    struct Case
    {
        int shape;
        float a, t, f;
    };
    // These shapes take the pixel column and the width as well as t, and the two must agree: t =
    // 0.3 belongs to column 3 + 0.3 * 194 = 61.2. The unknown shape 7 gives 0.
    for (const Case& c : {Case{0, 0.5f, 0.4955f, 1.0f}, Case{1, 0.5f, 0.3f, 0.6941f}, Case{2, 0.5f, 0.3f, 0.2941f}, Case{1, 1.0f, 0.3f, 0.9929f},
                          Case{1, 0.0f, 0.0f, 1.0f}, Case{2, 0.0f, 1.0f, 1.0f}, Case{3, 1.0f, 0.05f, 0.5f},
                          Case{3, 0.0f, 0.5f, 1.0f}, Case{7, 0.5f, 0.5f, 0.0f}})
        EXPECT_NEAR(TranceGateShapeScreen::Shape(c.shape, c.a, c.t, 3.0f + c.t * w, w), c.f, 2e-3f)
            << c.shape << " " << c.a << " " << c.t;
    // the gate: about a tenth of the width at amount 0, 85 percent at 1
    auto onFor = [&](float a) {
        int on = 0;
        // Walks the columns from margin to margin, 195 of them over a width of 194; that surplus
        // of one stays well inside the tolerance of 0.02.
        for (int x = 3; x <= 197; ++x)
            on += TranceGateShapeScreen::Shape(4, a, (x - 3.0f) / w, static_cast<float>(x), w) > 0.5f ? 1 : 0;
        return on / w;
    };
    EXPECT_NEAR(onFor(0.0f), 0.1f, 0.02f);
    EXPECT_NEAR(onFor(1.0f), 0.85f, 0.02f);
    auto s = Make<TranceGateShapeScreen>();
    EXPECT_FLOAT_EQ(s->GetYOffset(), 0.1f * kH);
    EXPECT_FLOAT_EQ(s->GetYScale(), 0.8f * kH);
}

TEST_F(EnvelopeShapeTest, TheDragSpans600PixelsWithoutNotifying)
{
    auto s = Make<GrainShapeScreen>();
    Press(*s, 50, 50);
    // Unlike the LFO screen there is no threshold and no choice of axis: the first move already
    // writes, measured from the press, 300 / 600 = 0.5.
    Drag(*s, 50, -250);
    ASSERT_EQ(P(2).writes.size(), 1u);
    EXPECT_FLOAT_EQ(P(2).writes.back(), 0.5f);
    // The write must carry a false notify flag.
    EXPECT_FALSE(P(2).notifies.back());
    Drag(*s, 50, -550);
    EXPECT_FLOAT_EQ(P(2).writes.back(), 1.0f);
    // 700 pixels would be more than the whole range, so the value is held at 1.
    Drag(*s, 50, -650);
    EXPECT_FLOAT_EQ(P(2).writes.back(), 1.0f);
    EXPECT_TRUE(P(1).writes.empty());
    Release(*s, 50, -650);
}

// ---------------------------------------------------------------- the builder

class ShapeScreenBuilderTest : public BuilderTest::BuilderFixture
{
};

TEST_F(ShapeScreenBuilderTest, TheElementsBuildTheScreens)
{
    // Every parameter starts at 0.5, which the shape position and the gate's amount below depend
    // on.
    for (int i = 0; i < 3; ++i)
        builder->AddParam(i, "q" + std::to_string(i), {}, 0.5f);
    // Each element binds just one of its roles, so the screens must also build with the rest left
    // unbound.
    ASSERT_TRUE(Build("<rootnode><components>"
                      "<lfoscreen title=\"lfo\" w=\"200\" h=\"80\" waveforms=\"Saw,Ramp\" fg-color=\"ff30c060\">"
                      "<multiple_params param=\"q0\" title=\"Shape\"/></lfoscreen>"
                      "<grainshapescreen title=\"grain\" w=\"100\" h=\"50\" shape-order=\"4,2\">"
                      "<multiple_params param=\"q1\" title=\"env-type\"/></grainshapescreen>"
                      "<trancegateshapescreen title=\"gate\" w=\"100\" h=\"50\">"
                      "<multiple_params param=\"q2\" title=\"env-param\"/></trancegateshapescreen>"
                      "</components></rootnode>"))
        << Error();
    auto* lfo = dynamic_cast<LfoShapeScreen*>(Comp("lfo"));
    ASSERT_NE(lfo, nullptr);
    EXPECT_EQ(lfo->GetShapeList(), (std::vector<int>{4, 5}));
    // The defaults that follow the widget: half its width, its foreground.
    EXPECT_FLOAT_EQ(lfo->GetFeedbackWidth(), 100.0f);
    EXPECT_EQ(lfo->GetFeedbackColour(), 0xff30c060u);
    // Two entries, Saw and Ramp, make the position equal to the value of q0.
    EXPECT_NEAR(lfo->GetShapePosition(), 0.5f, 1e-6f);
    auto* grain = dynamic_cast<GrainShapeScreen*>(Comp("grain"));
    ASSERT_NE(grain, nullptr);
    EXPECT_EQ(grain->GetShapeOrder(), (std::vector<int>{4, 2}));
    auto* gate = dynamic_cast<TranceGateShapeScreen*>(Comp("gate"));
    ASSERT_NE(gate, nullptr);
    EXPECT_FLOAT_EQ(gate->GetAmount(), 0.5f);
    const std::vector<std::string> standIns = builder->StandInElementNames();
    for (const char* name : {"lfoscreen", "grainshapescreen", "trancegateshapescreen"})
        EXPECT_EQ(std::count(standIns.begin(), standIns.end(), name), 0) << name;

    NewBuilder();
    // Through the builder a refusal does not escape as an exception: Build returns false and the
    // screen's message is found in Error().
    EXPECT_FALSE(Build("<rootnode><components><grainshapescreen title=\"g\" shape-order=\"\"/>"
                       "</components></rootnode>"));
    EXPECT_NE(Error().find("[GrainShapeScreen]"), std::string::npos) << Error();
}

}  // namespace
}  // namespace EnvelopeWidgetTest
