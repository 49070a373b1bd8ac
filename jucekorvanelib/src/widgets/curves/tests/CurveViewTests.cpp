// The curve view and the curve editor built by the real builder over data
// parameters: the stepped look, voice positions and the playhead's tail,
// the drawing tools, undo and redo, and their pictures.
#include <cmath>

#include "CurveTestSupport.h"
#include "jucekorvanelib/widgets/curves/CurveEditor.h"
#include "testsupport/Artefacts.h"

namespace CurveTest {
namespace {

using Korvane::JuceKorvaneLib::CurveEditor;
using Korvane::JuceKorvaneLib::CurveSmallView;

// Ids of the parameters in the fixture's map; the XML refers to them by the names C, R, Q, T and
// A.
constexpr int kCurve = 1;
constexpr int kRemanence = 2;
constexpr int kQuant = 3;
constexpr int kTracking = 4;
constexpr int kActive = 5;

// The y of every line end of a path, in order.
std::vector<float> LineYs(const juce::Path& path)
{
    std::vector<float> ys;
    // Only line ends are collected. Elements that start or close a sub-path are passed over, so a
    // curve of 24 points has to give exactly 24 heights.
    for (juce::Path::Iterator it(path); it.next();)
        if (it.elementType == juce::Path::Iterator::lineTo)
            ys.push_back(it.y1);
    return ys;
}

// Values rise evenly from -0.9 to 0.9, so no two points share a height and a mixed-up index shows.
// With 10 points, index 5 holds -0.9 + 1.8 * 5 / 9 = 0.1. It needs n of at least 2, since n - 1 is
// the divisor.
std::vector<float> Ramp(int n)
{
    std::vector<float> v(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        v[static_cast<std::size_t>(i)] = -0.9f + 1.8f * static_cast<float>(i) / static_cast<float>(n - 1);
    return v;
}

class CurveViewTest : public CurveFixture
{
protected:
    // The flags decide which parameters are bound to the view, by title; View creates all five in
    // the map whatever the flags say.
    std::string Params(bool remanence, bool quant, bool tracking, bool active) const
    {
        std::string xml = "<multiple_params param=\"C\" title=\"Curve\"/>";
        if (remanence)
            xml += "<multiple_params param=\"R\" title=\"Remanence\"/>";
        if (quant)
            xml += "<multiple_params param=\"Q\" title=\"Quantization\"/>";
        if (tracking)
            xml += "<multiple_params param=\"T\" title=\"Tracking\"/>";
        if (active)
            xml += "<multiple_params param=\"A\" title=\"Active\"/>";
        return xml;
    }
    // Builds a view 100 pixels high over a ramp of the given length. Each call replaces the root,
    // so a view from an earlier call must not be used again, and it resets the parameters, so a
    // test sets their values after the call. A failed build is reported and gives null.
    CurveSmallView* View(int points, bool remanence, bool quant, bool tracking, bool active = false, int w = 240)
    {
        AddData(kCurve, "C", Ramp(points));
        // Two floats for each of 32 voices: the position now and the one before it.
        AddData(kRemanence, "R", std::vector<float>(32 * 2, 0.0f));
        Param& q = Add(kQuant, "Q");
        // With eight values, index i is stored as i / 7, which is how the quantization test sets
        // it.
        q.nbValues = 8;
        Add(kTracking, "T");
        Add(kActive, "A", 1.0f);
        const bool built = BuildCurves("<curve-small-view title=\"view\" w=\"" + std::to_string(w) +
                                       "\" h=\"100\" color=\"ff20c0ff\">" + Params(remanence, quant, tracking, active) +
                                       "</curve-small-view>");
        EXPECT_TRUE(built) << Error();
        return built ? As<CurveSmallView>("view") : nullptr;
    }
    // Rewrites the two entries of one voice, for example 10 and 11 for voice 5, and leaves the
    // others alone. The view is not told, so a test calls Notify afterwards. The voice must be
    // below 32.
    void Voice(int voice, float now, float before)
    {
        std::vector<float> r = Floats(P(kRemanence).data);
        r[static_cast<std::size_t>(voice) * 2] = now;
        r[static_cast<std::size_t>(voice) * 2 + 1] = before;
        P(kRemanence).data = Bytes(r);
    }
};

TEST_F(CurveViewTest, QuantizationDrawsRunsOfEqualPoints)
{
    struct Case
    {
        int index;  // of the quantization parameter's 8 values
        int run;    // points drawn at one height
    };
    // The last case has a run as long as the curve, so all 24 points are drawn at the height of
    // point 0.
    for (const Case c : {Case{0, 1}, Case{1, 3}, Case{2, 4}, Case{4, 8}, Case{7, 24}}) {
        SCOPED_TRACE(c.index);
        CurveSmallView* view = View(24, false, true, false);
        ASSERT_NE(view, nullptr);
        P(kQuant).value = static_cast<float>(c.index) / 7.0f;
        Notify(*view, kQuant);
        const std::vector<float> ys = LineYs(view->GetCurvePath());
        ASSERT_EQ(ys.size(), 24u);
        const std::vector<float> data = Ramp(24);
        // (i / run) * run is the first index of the run that holds i. With a run of 4, points 4 to
        // 7 are all expected at the height of data[4].
        for (int i = 0; i < 24; ++i)
            EXPECT_EQ(ys[static_cast<std::size_t>(i)],
                      static_cast<float>(view->YOf(data[static_cast<std::size_t>((i / c.run) * c.run)])))
                << i;
    }
}

TEST_F(CurveViewTest, WithoutAQuantizationParameterEveryPointIsDrawnAndTheWidthIsSpread)
{
    CurveSmallView* view = View(12, false, false, false);
    ASSERT_NE(view, nullptr);
    Notify(*view, kCurve);
    const std::vector<float> ys = LineYs(view->GetCurvePath());
    ASSERT_EQ(ys.size(), 12u);
    // The ramp rises and y grows downwards, so the first point has the larger y.
    EXPECT_GT(ys.front(), ys.back());  // +1 at the top
    // A point is 240 / 12 = 20 pixels wide and the last index is 11, so the path ends at 220 and
    // not at the view's edge.
    EXPECT_FLOAT_EQ(view->GetCurvePath().getBounds().getRight(), 11.0f * 240.0f / 12.0f);
}

TEST_F(CurveViewTest, DataOfTheWrongSizeLeavesTheCurveEmptyAndNamesTheParameter)
{
    CurveSmallView* view = View(12, false, false, false);
    ASSERT_NE(view, nullptr);
    // Only the bytes grow to 13 floats; dataSize still announces 12.
    P(kCurve).data = Bytes(Ramp(13));
    // The capture has to exist before the notification that causes the message.
    WidgetTest::LogCapture parameters({"parameters"});
    Notify(*view, kCurve);
    EXPECT_TRUE(view->GetCurvePath().isEmpty());
    EXPECT_EQ(parameters.Count("Data number incorrectC"), 1);
}

TEST_F(CurveViewTest, VoicesDrawDotsAndHistoryOnlyForPositionsOnTheCurve)
{
    struct Case
    {
        const char* what;
        float now, before;
        bool dot;
        bool line;  // history step drawn along the curve
    };
    // A current position of 0 or less, or past the last of the 20 points, draws neither dot nor
    // line. A current position on the curve keeps its dot, and loses only the line when the older
    // entry is off the curve or lies ahead of it.
    const Case cases[] = {
        {"moved forward", 8.0f, 3.0f, true, true},
        {"wrapped", 3.0f, 8.0f, true, false},
        {"inactive (0)", 0.0f, 4.0f, false, false},
        {"inactive (-1)", -1.0f, 4.0f, false, false},
        {"now beyond the last point", 40.0f, 4.0f, false, false},
        {"older entry negative", 8.0f, -7.0f, true, false},
        {"older entry beyond the curve", 8.0f, 300.0f, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CurveSmallView* view = View(20, true, false, false);
        ASSERT_NE(view, nullptr);
        ASSERT_EQ(view->GetHistoryLength(), 2);
        Voice(5, c.now, c.before);
        Notify(*view, kRemanence);
        EXPECT_EQ(!view->GetDotsPath().isEmpty(), c.dot);
        ASSERT_EQ(view->GetHistoryPaths().size(), 2u);
        // An empty path has bounds of zero width, so the width tells whether the step was drawn.
        const juce::Rectangle<float> line = view->GetHistoryPaths()[1].getBounds();
        EXPECT_EQ(line.getWidth() > 0.0f, c.line) << line.toString();
        // At 240 / 20 = 12 pixels a point, the step runs from x = 36 to x = 96.
        if (c.line) {
            // From point 3 to point 8, scaled to the width.
            EXPECT_FLOAT_EQ(line.getX(), 3.0f * 240.0f / 20.0f);
            EXPECT_FLOAT_EQ(line.getRight(), 8.0f * 240.0f / 20.0f);
        }
    }
}

// One value carries position and direction: 100 is added when moving forward and subtracted when
// moving back. So 100.5 is x = 0.5 forward, and (0.5 + 1) * 4.5 = 6.75 rounds to index 7. Likewise
// -101 is x = -1 moving back, index 0, and -99 is x = 1 moving back, index 9. A value without the
// offset has direction 0.
TEST_F(CurveViewTest, TrackingValuesGiveTheHeadAndItsDirection)
{
    struct Case
    {
        float value;
        int direction;
        int head;
    };
    // 10 points: index of x is round((x + 1) * 4.5).
    for (const Case c : {Case{100.5f, 1, 7}, Case{0.5f, 0, 7}, Case{-101.0f, -1, 0}, Case{99.0f, 1, 0},
                         Case{-99.0f, -1, 9}}) {
        SCOPED_TRACE(c.value);
        CurveSmallView* view = View(10, false, false, true);
        ASSERT_NE(view, nullptr);
        P(kTracking).value = c.value;
        Notify(*view, kTracking);
        EXPECT_EQ(view->GetDirection(), c.direction);
        EXPECT_EQ(view->GetHeadIndex(), c.head);
        // The update that moves the head also sets the age of its point to 0.
        EXPECT_EQ(view->GetAges()[static_cast<std::size_t>(c.head)], 0);
    }
}

TEST_F(CurveViewTest, AgesStopAtOneHundredAndAHeadBeyondTheCurveMarksNothing)
{
    CurveSmallView* view = View(10, false, false, true);
    ASSERT_NE(view, nullptr);
    P(kTracking).value = 99.0f;  // forward, resting on point 0
    // 150 updates go well past the cap, so an age that kept counting would show up as more than
    // 100.
    for (int i = 0; i < 150; ++i)
        Notify(*view, kTracking);
    EXPECT_EQ(view->GetAges()[0], 0);
    for (std::size_t i = 1; i < 10; ++i)
        EXPECT_EQ(view->GetAges()[i], 100) << i;
    EXPECT_EQ(CurveSmallView::AlphaOfAge(100), 0);
    // The three results fit 255 * (100 - age) / 100: age 99 gives 2.55, which becomes 3, so a
    // point only vanishes at the cap itself.
    EXPECT_EQ(CurveSmallView::AlphaOfAge(99), 3);
    EXPECT_EQ(CurveSmallView::AlphaOfAge(0), 255);

    // 250 is 150 forward: no point of the curve. The head stays and the ages
    // only grow (they are already at the cap, point 0 leaves 0).
    P(kTracking).value = 250.0f;
    Notify(*view, kTracking);
    EXPECT_EQ(view->GetHeadIndex(), 0);
    EXPECT_EQ(view->GetAges()[0], 1);
    P(kTracking).value = -250.0f;
    Notify(*view, kTracking);
    EXPECT_EQ(view->GetHeadIndex(), 0);
    // With no point marked, nothing sets point 0 back to 0, so the second update off the curve
    // takes it from 1 to 2.
    EXPECT_EQ(view->GetAges()[0], 2);
}

TEST_F(CurveViewTest, AnInactiveTrackingCurveIsNotDrawnAndItsAgesRest)
{
    CurveSmallView* view = View(10, false, false, true, true);
    ASSERT_NE(view, nullptr);
    P(kTracking).value = 100.5f;
    Notify(*view, kTracking);
    // This is a copy, so it keeps the ages from before the switch even if the view changes its
    // own.
    const std::vector<int32_t> ages = view->GetAges();
    P(kActive).value = 0.0f;
    Notify(*view, kActive);
    EXPECT_EQ(view->GetAges(), ages);
    // The image starts out cleared, so a pixel with alpha above 0 can only come from PaintContent.
    juce::Image image(juce::Image::ARGB, view->getWidth(), view->getHeight(), true);
    juce::Graphics g(image);
    view->PaintContent(g);
    for (int x = 0; x < image.getWidth(); x += 4)
        for (int y = 0; y < image.getHeight(); y += 4)
            ASSERT_EQ(image.getPixelAt(x, y).getAlpha(), 0) << x << "," << y;
}

TEST_F(CurveViewTest, ATrackedCurveAndVoicesArePainted)
{
    CurveSmallView* view = View(48, true, false, true);
    ASSERT_NE(view, nullptr);
    // At 5 pixels a point, the two voices lie at x = 150 and x = 50, with their older positions at
    // 100 and 20.
    Voice(0, 30.0f, 20.0f);
    Voice(1, 10.0f, 4.0f);
    // The comma joins assignment and notification into one loop body, so the view sees each of the
    // five positions in turn.
    for (float head : {-0.8f, -0.5f, -0.2f, 0.1f, 0.4f})
        P(kTracking).value = 100.0f + head, Notify(*view, kTracking);
    // The head rests: everything else ages by 60 updates.
    for (int i = 0; i < 60; ++i)
        Notify(*view, kTracking);
    const juce::Image image = Korvane::TestSupport::PaintAndSave(*view, "widgets/curve_small_view_tracking.png");
    // The highest alpha in a column of the picture, so the checks need not know how high the curve
    // runs at that x.
    auto strongest = [&](int x) {
        int best = 0;
        for (int y = 0; y < 100; ++y)
            best = std::max(best, static_cast<int>(image.getPixelAt(x, y).getAlpha()));
        return best;
    };
    // The head's point of the curve is drawn opaque, the far end has faded.
    const int headX = static_cast<int>(std::lround((0.4f + 1.0f) * 23.5f)) * 240 / 48;
    // The head 0.4 is point 33, as 1.4 * 23.5 = 32.9 rounds up, and 33 * 240 / 48 puts it at x =
    // 165.
    EXPECT_GT(strongest(headX), 150);
    EXPECT_LT(strongest(232), 100);
    // The test makes 65 updates, short of the age of 100 at which a point disappears, so the far
    // end must be faint but still there.
    EXPECT_GT(strongest(232), 0);
}

// ---- the editor ----

class CurveEditorTest : public CurveFixture
{
protected:
    // An editor of 11 points over 100 x 100 pixels: point i sits at x = 10 i.
    CurveEditor* Editor(const std::vector<float>& values = std::vector<float>(11, 0.0f))
    {
        // The editor spreads its points over n - 1 steps, 100 / 10 pixels each, so the last one
        // sits on the right edge. The small view divides by n instead.
        AddData(kCurve, "C", values);
        const bool built = BuildCurves(
            "<curve-editor title=\"editor\" w=\"100\" h=\"100\" color=\"ff40ff80\" glow-size=\"0.2\">"
            "<multiple_params param=\"C\" title=\"Curve\"/></curve-editor>");
        EXPECT_TRUE(built) << Error();
        if (!built)
            return nullptr;
        auto* editor = As<CurveEditor>("editor");
        Notify(*editor, kCurve);
        return editor;
    }
    // Presses at the first position, drags through the others and releases at the last. A single
    // position gives a press and release with no drag between them. The list must not be empty, as
    // its front is read at once.
    void Stroke(CurveEditor& e, std::vector<juce::Point<float>> points)
    {
        e.mouseDown(Mouse(e, points.front().x, points.front().y));
        for (std::size_t i = 1; i < points.size(); ++i)
            e.mouseDrag(Mouse(e, points[i].x, points[i].y));
        e.mouseUp(Mouse(e, points.back().x, points.back().y));
    }
    // Reads the parameter and not the editor's own points, so an edit that has not been sent yet
    // does not appear here.
    std::vector<float> Curve() { return Floats(P(kCurve).data); }
};

TEST_F(CurveEditorTest, APressAndReleaseWithoutADragChangesNothingButSendsAndEndsTheGesture)
{
    const std::vector<float> start = Ramp(11);
    CurveEditor* e = Editor(start);
    ASSERT_NE(e, nullptr);
    // Drops what the build and the first notification may have recorded, so that the journal holds
    // the stroke alone.
    P(kCurve).journal.clear();
    Stroke(*e, {{30, 30}});
    // The press is at y = 30, which stands for +0.4, while point 3 of the ramp holds -0.36. The
    // press alone must not take over the height of the mouse.
    EXPECT_EQ(Curve(), start);
    EXPECT_EQ(P(kCurve).journal, (std::vector<std::string>{"begin", "data", "end"}));
    EXPECT_FALSE(P(kCurve).notifies.back());
}

TEST_F(CurveEditorTest, AFreehandStrokeWritesTheLineAtEveryStepAndOneSnapshotAtTheRelease)
{
    CurveEditor* e = Editor();
    ASSERT_NE(e, nullptr);
    // The curve as loaded is the first snapshot, which is why one stroke has to end with two.
    ASSERT_EQ(e->GetUndoStack().size(), 1u);
    // From point 2 at +0.5 to point 6 at -0.5, in two steps.
    Stroke(*e, {{20, 25}, {40, 50}, {60, 75}});
    // A height y stands for the value 1 - y / 50, so 25 gives 0.5 and 75 gives -0.5. The first
    // step fills points 2 to 4 and puts 0.25 at point 3; the second carries on from there to point
    // 6.
    const std::vector<float> c = Curve();
    const std::vector<float> expected = {0, 0, 0.5f, 0.25f, 0.0f, -0.25f, -0.5f, 0, 0, 0, 0};
    for (std::size_t i = 0; i < 11; ++i)
        EXPECT_NEAR(c[i], expected[i], 1e-5f) << i;
    // Two drag steps and the release, none with notification.
    EXPECT_EQ(P(kCurve).dataWrites.size(), 3u);
    EXPECT_EQ(e->GetUndoStack().size(), 2u);
}

TEST_F(CurveEditorTest, ALineDrawnRightToLeftIsTheLineDrawnLeftToRight)
{
    std::vector<std::vector<float>> results;
    for (const auto& [from, to] : {std::pair{juce::Point<float>(10, 10), juce::Point<float>(90, 90)},
                                   std::pair{juce::Point<float>(90, 90), juce::Point<float>(10, 10)}}) {
        CurveEditor* e = Editor();
        ASSERT_NE(e, nullptr);
        // Tool 1 draws a straight line between the press and the mouse.
        e->Invoke<void(int)>("SetActive", 1);
        Stroke(*e, {from, to});
        results.push_back(Curve());
    }
    // Compared without a tolerance: not even the rounding may depend on the direction of the
    // stroke.
    EXPECT_EQ(results[0], results[1]);
    // The first index of the range keeps its value; the rest follow the line.
    EXPECT_FLOAT_EQ(results[0][1], 0.0f);
    // The line falls from 0.8 at point 1 to -0.8 at point 9, 0.2 a point, and so crosses 0 at
    // point 5.
    EXPECT_NEAR(results[0][5], 0.0f, 1e-5f);
    EXPECT_NEAR(results[0][9], -0.8f, 1e-5f);
}

TEST_F(CurveEditorTest, ToolsOutsideTheSetAreIgnoredAndSevenActsAsTheExponentialFromTheNextPress)
{
    CurveEditor* e = Editor();
    ASSERT_NE(e, nullptr);
    for (int tool : {-1, 8, 1000}) {
        // Tool 5 is selected anew each time, so a number that was accepted by mistake cannot hide
        // behind the previous round.
        e->Invoke<void(int)>("SetActive", 5);
        e->Invoke<void(int)>("SetActive", tool);
        EXPECT_EQ(e->GetTool(), 5) << tool;
    }
    e->Invoke<void(int)>("SetActive", 7);
    Stroke(*e, {{0, 50}, {100, 0}});
    EXPECT_EQ(e->GetTool(), CurveEditor::kAfterExponential);
    // The stroke ends at y = 0, so py is 1. Point 5 is then 0.3935 / 0.6321, about 0.622, clearly
    // above the 0.5 of a straight line.
    const std::vector<float> c = Curve();
    // py (1 - e^-t) / (1 - e^-1) with t = i / 10.
    for (int i = 1; i <= 10; ++i)
        EXPECT_NEAR(c[static_cast<std::size_t>(i)], (1.0f - std::exp(-i / 10.0f)) / (1.0f - std::exp(-1.0f)), 1e-5f);
}

TEST_F(CurveEditorTest, UndoRedoAndTheDuplicateLeftByARedoAfterANewSnapshot)
{
    CurveEditor* e = Editor();
    ASSERT_NE(e, nullptr);
    const std::vector<float> flat = Curve();
    e->Invoke<void()>("Undo");  // a single snapshot: nothing
    EXPECT_EQ(e->GetUndoStack().size(), 1u);
    e->Invoke<void(int)>("SetActive", 5);
    Stroke(*e, {{0, 20}, {100, 20}});
    const std::vector<float> square = Curve();
    ASSERT_NE(square, flat);
    e->Invoke<void()>("Undo");
    EXPECT_EQ(Curve(), flat);
    // An undo writes with notification, unlike the release of a stroke.
    EXPECT_TRUE(P(kCurve).notifies.back());
    e->Invoke<void()>("Redo");
    EXPECT_EQ(Curve(), square);
    // The redo puts back the snapshot that the undo took off, so the stack is as long as after the
    // stroke.
    ASSERT_EQ(e->GetUndoStack().size(), 2u);

    // A new stroke, then a redo: the current curve again, twice at the end.
    e->Invoke<void(int)>("SetActive", 6);
    Stroke(*e, {{0, 20}, {50, 20}});
    const std::vector<float> zeroed = Curve();
    // Counted here because the zero tool adds a snapshot of its own for a drag step that changes
    // the curve.
    const std::size_t before = e->GetUndoStack().size();
    e->Invoke<void()>("Redo");
    EXPECT_EQ(Curve(), zeroed);
    ASSERT_EQ(e->GetUndoStack().size(), before + 1);
    // Index before is the entry the redo appended, and before - 1 is the one the stroke left.
    EXPECT_EQ(e->GetUndoStack()[before], e->GetUndoStack()[before - 1]);
    EXPECT_TRUE(e->GetRedoStack().empty());
}

TEST_F(CurveEditorTest, TheNoiseSeedStartsAtZeroAndRunsOnAcrossStrokes)
{
    CurveEditor* e = Editor();
    ASSERT_NE(e, nullptr);
    e->Invoke<void(int)>("SetActive", 4);
    // From point 0 to point 2 at py = 1: three values drawn per drag step.
    e->mouseDown(Mouse(*e, 0, 0));
    e->mouseDrag(Mouse(*e, 20, 0));
    EXPECT_FLOAT_EQ(e->GetPreview()[0], 0.0f);
    // The seed is used first and advanced afterwards: the first value is 0, the second 907633515 *
    // 1e-10, about 0.0908, with py = 1 as the factor.
    EXPECT_NEAR(e->GetPreview()[1], 907633515 * 1e-10, 1e-7);
    e->mouseUp(Mouse(*e, 20, 0));
    // Repeats the three steps for points 0 to 2 in unsigned arithmetic, where overflow wraps, and
    // reads the result as signed only for the comparison.
    uint32_t seed = 0;
    for (int i = 0; i < 3; ++i)
        seed = seed * 196314165u + 907633515u;
    EXPECT_EQ(e->GetNoiseSeed(), static_cast<int32_t>(seed));
    e->mouseDown(Mouse(*e, 0, 0));
    e->mouseDrag(Mouse(*e, 20, 0));
    // The second stroke goes on from the seed the first one left; a seed reset at the press would
    // give 0 here.
    EXPECT_NEAR(e->GetPreview()[0], static_cast<int32_t>(seed) * 1e-10, 1e-7);
    e->mouseUp(Mouse(*e, 20, 0));
}

TEST_F(CurveEditorTest, EachZeroStepThatChangesTheCurveIsAnUndoStepAndIsSentOnlyAtTheRelease)
{
    // The curve starts at 0.5, since zeroing a flat zero curve would change nothing and leave no
    // undo steps.
    CurveEditor* e = Editor(std::vector<float>(11, 0.5f));
    ASSERT_NE(e, nullptr);
    e->Invoke<void(int)>("SetActive", 6);
    const std::size_t writes = P(kCurve).dataWrites.size();
    e->mouseDown(Mouse(*e, 0, 50));
    e->mouseDrag(Mouse(*e, 30, 50));
    e->mouseDrag(Mouse(*e, 60, 50));
    EXPECT_EQ(P(kCurve).dataWrites.size(), writes);
    // The loaded curve and one snapshot for each of the two drag steps.
    EXPECT_EQ(e->GetUndoStack().size(), 3u);
    e->mouseUp(Mouse(*e, 60, 50));
    EXPECT_EQ(P(kCurve).dataWrites.size(), writes + 1);
    const std::vector<float> c = Curve();
    // The drag ends at x = 60, which is point 6, and that point is zeroed too.
    for (std::size_t i = 0; i < 11; ++i)
        EXPECT_FLOAT_EQ(c[i], i <= 6 ? 0.0f : 0.5f) << i;
}

TEST_F(CurveEditorTest, ADrawnCurveIsPaintedWithItsFill)
{
    CurveEditor* e = Editor();
    ASSERT_NE(e, nullptr);
    e->setSize(300, 150);
    e->Invoke<void(int)>("SetActive", 3);
    Stroke(*e, {{0, 20}, {300, 20}});
    const juce::Image image = Korvane::TestSupport::PaintAndSave(*e, "widgets/curve_editor_sine.png");
    // The fill lies between the curve and the centre line: above it on the
    // rising half, below on the falling half.
    EXPECT_GT(image.getPixelAt(80, 60).getAlpha(), 0);
    EXPECT_GT(image.getPixelAt(220, 90).getAlpha(), 0);
    // The centre line is at y = 75 and the curve runs above it at x = 80, so y = 140 lies outside
    // the fill.
    EXPECT_EQ(image.getPixelAt(80, 140).getAlpha(), 0);
}

}  // namespace
}  // namespace CurveTest
