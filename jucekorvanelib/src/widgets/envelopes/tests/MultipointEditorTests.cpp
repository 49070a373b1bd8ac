// The multipoint envelope editors built by the real UI builder over the test
// builder's parameters, driven by synthesised mouse events and painted into
// images (left under artefacts/widgets/).
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "EnvelopeTestSupport.h"
#include "jucekorvanelib/Utils/IUndoSystem.h"
#include "testsupport/Artefacts.h"

namespace EnvelopeTest {
namespace {


// Counts path elements by walking the iterator, so moves, lines and a closing element weigh the
// same. An empty path gives 0. The bend test uses the count to tell a straight segment from one
// drawn pixel by pixel.
int PathElements(const juce::Path& path)
{
    int n = 0;
    // The iterator starts before the first element, so next() has to be called once before
    // anything can be read.
    juce::Path::Iterator it(path);
    while (it.next())
        ++n;
    return n;
}

// A press and a release on a point, with the given buttons.
void Click(DraggablePoint& p, juce::ModifierKeys mods)
{
    // The current position equals the press position, so this counts as a click with no movement.
    // The same event serves for press and release.
    const auto e = Event(p, 30, 30, 30, 30, mods);
    p.mouseDown(e);
    p.mouseUp(e);
}

// Drags a point by (dx, dy) from its centre.
void Drag(DraggablePoint& p, float dx, float dy, juce::ModifierKeys mods = kLeft)
{
    // The integer division gives a whole-pixel centre: a 64 px point is held at 32. Starting from
    // the centre makes dx and dy the exact distance the pointer travels.
    const float c = static_cast<float>(p.getWidth() / 2);
    p.mouseDown(Event(p, c, c, c, c, mods));
    // The last two coordinates stay at the press position while the first two move. The whole
    // distance arrives in a single drag event, and the release repeats the end position so that it
    // adds no movement.
    p.mouseDrag(Event(p, c + dx, c + dy, c, c, mods));
    p.mouseUp(Event(p, c + dx, c + dy, c, c, mods));
}

// An undo history that records its transactions and whether one is open.
class RecordingUndo : public IUndoSystem
{
public:
    // The callback returns how many parameter writes have happened so far. It is called again at
    // both ends of a transaction, so the journal shows whether a write fell before, inside or
    // after it.
    explicit RecordingUndo(std::function<std::size_t()> writes) : mWrites(std::move(writes)) {}
    void AddLambdaChange(std::function<bool()>, std::function<bool()>, const std::string&) override {}
    bool IsEnabled() const override { return true; }
    void SetEnabled(bool) override {}
    int GetCurrentIndex() const override { return 0; }
    int GetTransactionCount() const override { return 0; }
    std::string GetTransactionName(int) const override { return {}; }
    void Undo() override {}
    bool CanUndo() const override { return false; }
    void Redo() override {}
    bool CanRedo() const override { return false; }
    bool IsBusy() const override { return false; }
    void Clear() override {}
    void GoTo(int) override {}
    // Notes the write count at the opening. "begin ... at 0" followed by "end at 1" means that
    // exactly one write was made in between.
    void BeginTransaction(const std::string& name, bool) override
    {
        open = true;
        journal.push_back("begin " + name + " at " + std::to_string(mWrites()));
    }
    void EndTransaction(bool) override
    {
        open = false;
        journal.push_back("end at " + std::to_string(mWrites()));
    }
    void SetNextTransactionName(const std::string&) override {}
    void OpenTransaction() override {}
    void TouchLastChange() override {}
    // Reports the flag that Begin and End maintain. A test can also set the flag by hand to
    // pretend that somebody else has already opened a transaction.
    bool IsInTransaction() const override { return open; }
    bool HasPendingName() const override { return false; }
    bool WouldOpenNewTransaction() const override { return false; }
    void SetTransactionOrder(bool) override {}
    std::vector<std::string> journal;
    bool open = false;

private:
    std::function<std::size_t()> mWrites;
};

// Adds nothing to the shared fixture and only gives these tests their own suite name. GoogleTest
// creates a fresh fixture object per test, so a builder or editor from one test does not reach the
// next.
class MultipointTest : public EnvelopeFixture
{
};

TEST_F(MultipointTest, PointsAndCurvesComeFromTheParameterLayout)
{
    EnvelopeSetup setup;
    setup.count = 3;
    setup.xs = {0.0f, 0.25f, 1.0f};
    setup.ys = {0.0f, 1.0f, 0.5f};
    auto* env = Make(setup);
    // Make gives a null pointer when the build fails. The ASSERT ends the test before the pointer
    // is used and prints the builder's error.
    ASSERT_NE(env, nullptr) << Error();
    ASSERT_EQ(env->GetPointCount(), 3);
    // Levels in the area that leaves half a point (64 px) at top and bottom.
    EXPECT_EQ(env->GetPointComponent(0)->GetCentre(), juce::Point<int>(0, 200 - 32));
    // x is 0.25 * 400 = 100. Level 1 is the top of the usable area, half a point below the
    // editor's upper edge.
    EXPECT_EQ(env->GetPointComponent(1)->GetCentre(), juce::Point<int>(100, 32));
    // Level 0.5 lies halfway between 168 and 32, which is 100.
    EXPECT_EQ(env->GetPointComponent(2)->GetCentre(), juce::Point<int>(400, 100));  // pinned right
    EXPECT_EQ(env->GetPoint(0), nullptr);  // the scroll action never drags point 0
    EXPECT_EQ(env->GetPoint(1), env->GetPointComponent(1));
    EXPECT_EQ(env->GetPoint(3), nullptr);
}

// The fill path of a visible range inside one line crosses both of its
// borders, and the closing edge starts at the right crossing's level.
TEST_F(MultipointTest, TheClippedFillPathCrossesBothBordersOfALineSpanningThem)
{
    EnvelopeSetup setup;
    setup.count = 3;
    setup.xs = {0.0f, 0.25f, 1.0f};
    setup.ys = {0.0f, 1.0f, 0.5f};
    auto* env = Make(setup);
    ASSERT_NE(env, nullptr) << Error();
    const juce::Rectangle<float> bounds = env->GetEnvelopePath().getBounds();
    // The first line covers about a quarter of the width, so 5 % and 15 % both fall inside it with
    // no envelope point between them. Both borders must therefore be computed as crossings and
    // cannot be taken from an existing point.
    const float lo = bounds.getX() + bounds.getWidth() * 0.05f, hi = bounds.getX() + bounds.getWidth() * 0.15f;
    const juce::Path clipped = env->BuildClippedFillPath(lo, hi - lo, false, static_cast<float>(env->getHeight()), true);
    std::vector<juce::Point<float>> points;
    juce::Path::Iterator it(clipped);
    // A closing element carries no coordinates of its own, so it is left out of the collected
    // points.
    while (it.next())
        if (it.elementType != juce::Path::Iterator::closePath)
            points.emplace_back(it.x1, it.y1);
    const auto at = [&](float x) {
        // Finds the first point in that column, with a tolerance of 0.01 px for rounding. It
        // yields end() when there is none, hence the ASSERTs before the results are dereferenced.
        return std::find_if(points.begin(), points.end(), [x](auto p) { return std::abs(p.x - x) < 0.01f; });
    };
    ASSERT_NE(at(lo), points.end());
    ASSERT_NE(at(hi), points.end()) << "the right crossing";
    // The path runs 5 px past the right crossing before it closes. That extra point must keep the
    // crossing's level, or the closing edge would slant.
    ASSERT_NE(at(hi + 5.0f), points.end());
    EXPECT_FLOAT_EQ(at(hi + 5.0f)->y, at(hi)->y);
    // y grows downwards, so a rising line has the smaller y at its right end.
    EXPECT_LT(at(hi)->y, at(lo)->y) << "the line rises to the second point";
}

TEST_F(MultipointTest, BendsBelowTheThresholdDrawStraightAndEqualCentresAVerticalLine)
{
    struct Case
    {
        float curve;  // bend = 2 R c - R with R = 10
        bool straight;
    };
    // With R = 10 the centres give bends of 0, 0.00008, 0.0002, -6 and 8. The threshold therefore
    // lies somewhere between 0.00008 and 0.0002, and the two values close to 0.5 pin it from both
    // sides.
    const Case cases[] = {{0.5f, true}, {0.500004f, true}, {0.50001f, false}, {0.2f, false}, {0.9f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.curve);
        EnvelopeSetup setup;
        setup.count = 2;
        // Two points make a single segment across all 400 px, so a bent one needs more than 400
        // elements while a straight one needs just the six fixed ones.
        setup.maxPoints = 2;
        setup.ys = {0.0f, 1.0f};
        setup.curves = {c.curve};
        auto* env = Make(setup);
        ASSERT_NE(env, nullptr) << Error();
        // Baseline, left edge, point 0, then one line per pixel when bent, the
        // last point, the right edge and back to the baseline.
        const int elements = PathElements(env->GetEnvelopePath());
        if (c.straight)
            EXPECT_EQ(elements, 6);
        else
            EXPECT_GT(elements, 400);
    }

    EnvelopeSetup setup;
    setup.count = 3;
    setup.xs = {0.0f, 0.5f, 1.0f};
    setup.ys = {0.0f, 1.0f, 0.0f};
    // The last point has to be released from the right edge, otherwise it could not be moved into
    // point 1's column.
    setup.attributes = "constrained-last-point=\"0\"";
    auto* env = Make(setup);
    ASSERT_NE(env, nullptr) << Error();
    // Point 2 dragged onto point 1's column: the segment is a vertical line
    // and its handle sits at the mean height.
    env->MovePoint(200, 168, 2, true, false);
    // The handle checks below only mean something once both ends share column 200, so the test
    // stops here if the move was cut short.
    ASSERT_EQ(env->GetPointComponent(2)->GetCentre().x, 200);
    auto* segment = env->GetSegmentComponent(1);
    // Point 1 is at y = 32 and point 2 at y = 168, which puts the handle at 100. With no
    // horizontal extent there is no middle column to read a height from.
    EXPECT_EQ(segment->getBounds().getCentreY(), (32 + 168) / 2);
    EXPECT_EQ(segment->getBounds().getCentreX(), 200);
}

TEST_F(MultipointTest, ClicksOnTheBackgroundAddPointsUntilMaxPoints)
{
    EnvelopeSetup setup;
    setup.count = 3;
    setup.maxPoints = 4;
    setup.xs = {0.0f, 0.5f, 1.0f};
    auto* env = Make(setup);
    ASSERT_NE(env, nullptr) << Error();
    // x = 100 lies between point 0 at 0 and point 1 at 200, so the new point takes index 1 and the
    // later ones move up by one.
    env->mouseDown(Event(*env, 100, 60, 100, 60));
    env->mouseUp(Event(*env, 100, 60, 100, 60));
    ASSERT_EQ(env->GetPointCount(), 4);
    EXPECT_EQ(env->GetPointComponent(1)->GetCentre(), juce::Point<int>(100, 60));
    // The pixel is written back as a fraction of the width: 100 / 400 = 0.25.
    EXPECT_NEAR(Param(XId(1)), 0.25f, 1e-6);
    EXPECT_EQ(env->GetSelectedPoint(), 1);
    // The count parameter: index 3 of 4 as 3 / (N - 1).
    EXPECT_FLOAT_EQ(Param(kCountId), 1.0f);

    // At max-points the click adds nothing and starts no drag.
    env->mouseDown(Event(*env, 300, 60, 300, 60));
    EXPECT_EQ(env->GetPointCount(), 4);
    EXPECT_EQ(env->mBackgroundAddedPoint, -1);
}

TEST_F(MultipointTest, AddingAndRemovingAPointIsOneUndoStep)
{
    EnvelopeSetup setup;
    setup.count = 3;
    setup.xs = {0.0f, 0.5f, 1.0f};
    auto* env = Make(setup);
    ASSERT_NE(env, nullptr) << Error();
    // Counts the GUI writes to the point count parameter alone. The journal below starts at 0, so
    // building the editor must not have written it.
    RecordingUndo undo([this] { return builder->params[kCountId].guiWrites.size(); });
    env->SetUndoSystem(&undo);
    env->mouseDown(Event(*env, 100, 60, 100, 60));
    env->mouseUp(Event(*env, 100, 60, 100, 60));
    // Fetched after the click, since index 1 now names the point just added and no longer the one
    // at 0.5.
    auto& p1 = *env->GetPointComponent(1);
    p1.mouseDown(Event(p1, 30, 30, 30, 30, kRight));
    p1.mouseUp(Event(p1, 30, 30, 30, 30, kRight));
    // The point count is written inside each transaction.
    EXPECT_EQ(undo.journal, (std::vector<std::string>{"begin env : Adding Point at 0", "end at 1",
                                                      "begin env : Removing Point at 1", "end at 2"}));
    // A transaction already open is joined, not nested.
    undo.open = true;
    // IsInTransaction now returns true, so the editor must call neither Begin nor End. The journal
    // stays at its four entries although the point is added and the count goes from 3 back to 4.
    env->mouseDown(Event(*env, 100, 60, 100, 60));
    EXPECT_EQ(undo.journal.size(), 4u);
    EXPECT_EQ(env->GetPointCount(), 4);
}

// Follows an editor's points and may refuse removals.
class RecordingListener : public IMultiPointEnvelopeEditor::EnvelopeListener
{
public:
    void OnPointAdded(int index) override { journal.push_back("added " + std::to_string(index)); }
    // The question is recorded before the answer is given, so a refused removal leaves a trace as
    // well.
    bool CanRemovePoint(int index) override
    {
        journal.push_back("remove? " + std::to_string(index));
        return allowRemoval;
    }
    // Moves are kept apart from the journal because the test does not fix how many are reported,
    // only that the new point is among them.
    void OnPointMoved(DraggablePoint*, int index) override { moved.push_back(index); }
    std::vector<std::string> journal;
    std::vector<int> moved;
    bool allowRemoval = false;
};

TEST_F(MultipointTest, ListenersHearAddedAndMovedPointsAndMayRefuseARemoval)
{
    EnvelopeSetup setup;
    setup.count = 3;
    setup.xs = {0.0f, 0.5f, 1.0f};
    auto* env = Make(setup);
    ASSERT_NE(env, nullptr) << Error();
    RecordingListener listener;
    env->AddEnvelopeListener(&listener);
    env->AddEnvelopeListener(&listener);  // once only
    // x = 300 lies between the points at 200 and 400, so the new one gets index 2. The listener
    // was registered twice, and a second "added 2" would show that the repeat had been accepted.
    env->mouseDown(Event(*env, 300, 60, 300, 60));
    env->mouseUp(Event(*env, 300, 60, 300, 60));
    ASSERT_EQ(env->GetPointCount(), 4);
    EXPECT_EQ(listener.journal, (std::vector<std::string>{"added 2"}));
    EXPECT_NE(std::find(listener.moved.begin(), listener.moved.end(), 2), listener.moved.end());
    auto& p2 = *env->GetPointComponent(2);
    p2.mouseDown(Event(p2, 30, 30, 30, 30, kRight));
    p2.mouseUp(Event(p2, 30, 30, 30, 30, kRight));
    EXPECT_EQ(env->GetPointCount(), 4);  // refused
    listener.allowRemoval = true;
    p2.mouseDown(Event(p2, 30, 30, 30, 30, kRight));
    p2.mouseUp(Event(p2, 30, 30, 30, 30, kRight));
    EXPECT_EQ(env->GetPointCount(), 3);
    // Two questions for two right clicks: the first was answered with no and the second with yes.
    // The removal itself adds no further entry.
    EXPECT_EQ(listener.journal, (std::vector<std::string>{"added 2", "remove? 2", "remove? 2"}));
}

// Adding a point before another one changes that one's x only where x values
// are relative to the previous point; as plain positions (rates included)
// they stay, and removing the added point again gives the old value back.
TEST_F(MultipointTest, AddingAndRemovingAPointShiftsTheNextXOnlyWhenXValuesAreRelative)
{
    // The expected next x is a function of the added value because the test reads that value from
    // the editor instead of assuming how a pixel maps to it in the different modes.
    struct Case
    {
        const char* attributes;
        float (*next)(float added);  // x of the following point once the point is added
        bool restored;               // removing the point gives 0.4 back
    };
    // In the relative case an added distance of 0.05 leaves 0.4 - 0.05 = 0.35 for the next point,
    // so the two still sum to 0.4. With rates, an added 0.95 gives 1 - 0.95 + 0.4 = 0.45, while an
    // added 0.3 would give 1.1 and is clamped to 1.
    const Case cases[] = {
        {"", [](float) { return 0.4f; }, true},
        {"using-rates=\"1\"", [](float) { return 0.4f; }, true},
        {"x-relative=\"1\"", [](float added) { return 0.4f - added; }, true},
        {"x-relative=\"1\" using-rates=\"1\"", [](float added) { return std::clamp(1.0f - added + 0.4f, 0.0f, 1.0f); },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        EnvelopeSetup setup;
        setup.count = 3;
        setup.xs = {0.0f, 0.4f, 0.8f};
        // The low minimum lets the added point be removed again, and the free last point keeps its
        // own x value. The trailing space separates these attributes from the ones of the case.
        setup.attributes = std::string("constrained-last-point=\"0\" min-points=\"2\" ") + c.attributes;
        auto* env = Make(setup);
        ASSERT_NE(env, nullptr) << Error();
        env->mouseDown(Event(*env, 20, 60, 20, 60));
        env->mouseUp(Event(*env, 20, 60, 20, 60));
        ASSERT_EQ(env->GetPointCount(), 4);
        const float added = env->mX[1];
        EXPECT_GT(added, 0.0f);
        // The editor's own array and the parameter are both checked, since the shifted value has
        // to reach the model too.
        EXPECT_NEAR(env->mX[2], c.next(added), 1e-6);
        EXPECT_NEAR(Param(XId(2)), c.next(added), 1e-6);
        Click(*env->GetPointComponent(1), kRight);
        ASSERT_EQ(env->GetPointCount(), 3);
        if (c.restored) {
            // After the removal the old neighbour is back at index 1, so its value is looked up
            // there and not at 2.
            EXPECT_NEAR(env->mX[1], 0.4f, 1e-6);
        }
    }
}

TEST_F(MultipointTest, RightClicksRemovePointsButNeverPointZeroNorTheConstrainedLast)
{
    EnvelopeSetup setup;
    setup.count = 4;
    setup.attributes = "min-points=\"2\"";
    auto* env = Make(setup);
    ASSERT_NE(env, nullptr) << Error();
    Click(*env->GetPointComponent(0), kRight);
    EXPECT_EQ(env->GetPointCount(), 4);
    Click(*env->GetPointComponent(3), kRight);  // the constrained last point
    EXPECT_EQ(env->GetPointCount(), 4);
    Click(*env->GetPointComponent(1), kRight);
    EXPECT_EQ(env->GetPointCount(), 3);
    Click(*env->GetPointComponent(1), kLeft);
    EXPECT_EQ(env->GetPointCount(), 3);
    // The earlier removal moved the former point 2 down to index 1, so this click removes a
    // different point than the first one did.
    Click(*env->GetPointComponent(1), kRight);
    EXPECT_EQ(env->GetPointCount(), 2);
    // With two points left, index 1 is also the last point, so the right edge rule and the minimum
    // both apply to this click.
    Click(*env->GetPointComponent(1), kRight);  // min-points
    EXPECT_EQ(env->GetPointCount(), 2);
}

TEST_F(MultipointTest, TheConstrainedLastPointStaysOnTheRightEdge)
{
    for (const bool constrained : {true, false}) {
        SCOPED_TRACE(constrained);
        EnvelopeSetup setup;
        setup.count = 3;
        setup.xs = {0.0f, 0.25f, 0.75f};
        setup.attributes = std::string("constrained-last-point=\"") + (constrained ? "1" : "0") + "\"";
        auto* env = Make(setup);
        ASSERT_NE(env, nullptr) << Error();
        DraggablePoint& last = *env->GetPointComponent(2);
        EXPECT_EQ(last.GetCentre().x, constrained ? 400 : 300);
        // Unconstrained, the point goes from 0.75 * 400 = 300 to 150, which is written as 0.375.
        // Constrained, the horizontal movement has no effect and the parameter reads 1.
        Drag(last, -150, 0);
        EXPECT_EQ(last.GetCentre().x, constrained ? 400 : 150);
        EXPECT_NEAR(Param(XId(2)), constrained ? 1.0f : 0.375f, 1e-6);
        // An inner point never passes its neighbours.
        Drag(*env->GetPointComponent(1), 500, 0);
        // The drag asks for x = 600, far past the neighbour. The point must stop in the
        // neighbour's column, 400 or 150, where equal x values are allowed.
        EXPECT_EQ(env->GetPointComponent(1)->GetCentre().x, last.GetCentre().x);
    }
}

TEST_F(MultipointTest, CtrlDragsMoveAQuarterAndWriteTheParametersOnEveryStep)
{
    EnvelopeSetup setup;
    setup.count = 3;
    setup.xs = {0.0f, 0.5f, 1.0f};
    auto* env = Make(setup);
    ASSERT_NE(env, nullptr) << Error();
    DraggablePoint& p = *env->GetPointComponent(1);
    // Clearing the list makes sure that the writes found later come from the drag and not from
    // building the editor.
    builder->params[XId(1)].guiWrites.clear();
    Drag(p, 100, 0, juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier));
    // A quarter of 100 px is 25, so the point goes from 200 to 225.
    EXPECT_EQ(p.GetCentre().x, 225);
    EXPECT_FLOAT_EQ(Param(XId(1)), 225.0f / 400.0f);
    EXPECT_FALSE(builder->params[XId(1)].guiWrites.empty());
    // The scroll action's drag state follows the dragged point.
    EXPECT_EQ(env->mDragIndex, 1);
    EXPECT_EQ(env->mDragX, 225);
}

TEST_F(MultipointTest, DraggingAPointNearTheVisibleEdgeScrollsTheTimeRuler)
{
    EnvelopeSetup setup;
    setup.count = 3;
    setup.width = 1000;
    setup.xs = {0.0f, 0.5f, 1.0f};
    auto* env = Make(setup);
    ASSERT_NE(env, nullptr) << Error();
    TimeRuler ruler("ruler");
    // The ruler starts 100 px left of its parent and shows 400 px, so the visible stretch begins
    // at x = 100 of the editor.
    ruler.setBounds(-100, 0, 1000, 20);
    ruler.mVisibleWidth = 400;
    MouseBoundsScroll scroll("scroll", &ruler, env);
    // Point 1 dragged to x = 102 of the editor: 2 px into the visible area,
    // inside the margin of half the point's drawn size (25.6 / 2, so 12).
    DraggablePoint& p = *env->GetPointComponent(1);
    const float c = static_cast<float>(p.getWidth() / 2);
    p.mouseDown(Event(p, c, c, c, c));
    // The point starts at 0.5 * 1000 = 500, and 500 - 398 = 102.
    p.mouseDrag(Event(p, c - 398, c, c, c));
    EXPECT_EQ(env->mDragX, 102);
    // The point is 2 px inside a margin of 12, so the ruler is moved by the missing 10 px, from
    // -100 to -90.
    EXPECT_EQ(ruler.getX(), -90);
    EXPECT_EQ(ruler.mAnchorX, 10);
    // The timer runs while the point is held near the edge, and the release has to stop it.
    EXPECT_TRUE(scroll.isTimerRunning());
    p.mouseUp(Event(p, c - 398, c, c, c));
    EXPECT_FALSE(scroll.isTimerRunning());
}

TEST_F(MultipointTest, GridSizesAndSnapping)
{
    EnvelopeSetup setup;
    setup.count = 3;
    setup.extras = {{"Env Snap To Grid", 2, 0.0f}};
    setup.attributes = "grid-size=\"8\" magnetism=\"0.3\"";
    auto* env = Make(setup);
    ASSERT_NE(env, nullptr) << Error();
    // The last two pairs are out of range and give the same columns as the low and high ends: -1
    // gives 128 and 5 gives 32. The "grid-size" of 8 from the markup no longer counts once the
    // slot has been called.
    const std::pair<double, int> sizes[] = {{0.2, 128}, {0.4, 64}, {0.9, 32}, {-1.0, 128}, {5.0, 32}};
    for (const auto& [x, columns] : sizes) {
        ASSERT_TRUE(env->Invoke<void(double, double)>("SetGridSize", x, 0.0));
        EXPECT_EQ(env->GetGridColumns(), columns) << x;
    }
    ASSERT_TRUE(env->Invoke<void(double, double)>("SetGridSize", 0.9, 0.0));  // 32 columns of 12.5 px
    SetParam(*env, ExtraId("Env Snap To Grid"), 1.0f);
    ASSERT_TRUE(env->IsSnapActive());
    // 103 px is 8.24 columns: within 0.3 of column 8; 106 px (8.48) is not.
    EXPECT_FLOAT_EQ(env->PixelToPointX(103, 0), 8.0f / 32.0f);
    EXPECT_FLOAT_EQ(env->PixelToPointX(106, 0), 106.0f / 400.0f);

    // "Snap To Grid" makes "grid-size" required.
    setup.attributes.clear();
    // The snap parameter is still among the extras, so emptying the attributes takes away only the
    // grid size.
    EXPECT_FALSE(BuildEnvelope(setup));
    EXPECT_THAT(Error(), ::testing::HasSubstr("Attribute (grid-size) required not defined"));
}

TEST_F(MultipointTest, AModelReportingMorePointsThanMaxPointsIsHeldToIt)
{
    EnvelopeSetup setup;
    setup.maxPoints = 8;
    setup.count = 200;  // the count parameter has 200 steps and names the last
    auto* env = Make(setup);
    ASSERT_NE(env, nullptr) << Error();
    EXPECT_EQ(env->GetPointCount(), 8);
    // The last point in use is pinned to the right edge, here index 7 and not the index 199 that
    // the model names.
    EXPECT_EQ(env->GetPointComponent(7)->GetCentre().x, 400);
    // A later change of the model to 200 points again, and back to 3.
    SetParam(*env, kCountId, IndexValue(199, 200));
    EXPECT_EQ(env->GetPointCount(), 8);
    // Index 2 means three points. Going below the limit and above it again shows that the limit is
    // applied on later changes too and not just at build time.
    SetParam(*env, kCountId, IndexValue(2, 200));
    EXPECT_EQ(env->GetPointCount(), 3);
    SetParam(*env, kCountId, IndexValue(150, 200));
    EXPECT_EQ(env->GetPointCount(), 8);
}

TEST_F(MultipointTest, RandomMarkersFollowTheRandomParameters)
{
    EnvelopeSetup setup;
    setup.count = 3;
    setup.xs = {0.0f, 0.5f, 1.0f};
    // The numbers in the parameter names start at 1 while the points start at 0, so "RandX2" and
    // "RandY2" belong to marker 1 and "RandX1" to marker 0.
    setup.extras = {{"RandX2", 0, 0.4f}, {"RandY2", 0, 0.6f}, {"RandX1", 0, 0.0f}};
    auto* env = Make(setup);
    ASSERT_NE(env, nullptr) << Error();
    EXPECT_EQ(env->GetMarkerComponent(1), nullptr);
    ASSERT_TRUE(env->Invoke<void(int)>("ShowRandom", 1));
    RandomnessMarker* marker = env->GetMarkerComponent(1);
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(marker->GetName(), "RandMarker 1");
    EXPECT_FLOAT_EQ(marker->mAmountX, 0.4f);
    EXPECT_FLOAT_EQ(marker->mAmountY, 0.6f);
    EXPECT_EQ(marker->getBounds().getCentre(), env->GetPointComponent(1)->GetCentre());
    EXPECT_EQ(marker->getWidth(), 100);  // a quarter of the editor's width
    SetParam(*env, ExtraId("RandY2"), 0.25f);
    EXPECT_FLOAT_EQ(marker->mAmountY, 0.25f);
    // The first point never moves horizontally: its random x is put back to 0.
    SetParam(*env, ExtraId("RandX1"), 0.7f);
    // Both sides are checked: the marker must not show 0.7, and the parameter must be written back
    // to 0 so that the model agrees with the picture.
    EXPECT_FLOAT_EQ(env->GetMarkerComponent(0)->mAmountX, 0.0f);
    EXPECT_FLOAT_EQ(Param(ExtraId("RandX1")), 0.0f);
}

TEST_F(MultipointTest, StatusSlotsAddressOnlyTheirEditor)
{
    EnvelopeSetup setup;
    setup.attributes = "index=\"2\" display-color=\"ff00ff00\" hl-color=\"ffff0000\"";
    auto* env = Make(setup);
    ASSERT_NE(env, nullptr) << Error();
    ASSERT_TRUE(env->Invoke<void(int, int)>("Status", 0, 1));  // index + 1 = 1: not this editor
    EXPECT_EQ(env->GetStatus(), 3);
    // The slot number 1 plus one matches the editor's index 2. Status 1 draws the curve in the
    // display colour and hides the points, and status 3 below undoes both.
    ASSERT_TRUE(env->Invoke<void(int, int)>("Status", 1, 1));
    EXPECT_EQ(env->GetStatus(), 1);
    EXPECT_EQ(env->mCurveColour, juce::Colour(0xff00ff00u));
    EXPECT_FALSE(env->GetPointComponent(1)->isVisible());
    ASSERT_TRUE(env->Invoke<void(int, int)>("Status", 1, 3));
    EXPECT_EQ(env->mCurveColour, juce::Colour(0xff40c0ffu));
    EXPECT_TRUE(env->GetPointComponent(1)->isVisible());
}

TEST_F(MultipointTest, ChoosingTheEditedPointTellsItsIndexWithOrWithoutAnEditedPointParameter)
{
    for (const bool withRole : {false, true}) {
        SCOPED_TRACE(withRole ? "with an Edited Point parameter" : "without");
        EnvelopeSetup setup;
        if (withRole)
            setup.extras = {{"Env Edited Point", 4, 0.0f}};
        auto* env = Make(setup);
        ASSERT_NE(env, nullptr) << Error();
        DeclarativeUI::SignalSlotEntry entry;
        ASSERT_TRUE(env->GetSignal("DiscreteParameterValueChanged", entry));
        std::vector<int> heard;
        // The entry holds a pointer to the signal, and any_cast throws unless the signature
        // matches exactly, so void(int) has to agree with the editor's declaration.
        boost::any_cast<boost::signals2::signal<void(int)>*>(entry.mValue)->connect([&](int i) { heard.push_back(i); });
        ASSERT_TRUE(env->Invoke<void(int)>("SetEditedPoint", 2));
        // Compares the whole list, so a second notification, for instance through the parameter's
        // own change, would fail the test.
        EXPECT_EQ(heard, std::vector<int>{2});
        if (withRole) {
            // Index 2 of four steps is stored as 2 / 3.
            EXPECT_FLOAT_EQ(Param(ExtraId("Env Edited Point")), 2.0f / 3.0f);
        }
    }
}

TEST_F(MultipointTest, AnEditedPointFromTheHostIsChosenQuietlyAndPulledBackOntoTheEnvelope)
{
    // Three points in use out of four: a host value naming point 3 selects
    // the last point and writes the correction back; neither case tells the
    // editor's connections, since the host made the choice.
    struct Case
    {
        int hostIndex;
        int selected;
        float written;
    };
    // The first case is a valid choice that must stay as the host wrote it. In the second, index 3
    // is beyond the three points in use, so 2 is selected and 2 / 3 is written over the host's 1.
    for (const Case& c : {Case{1, 1, IndexValue(1, 4)}, Case{3, 2, 2.0f / 3.0f}}) {
        SCOPED_TRACE(c.hostIndex);
        EnvelopeSetup setup;
        setup.count = 3;
        setup.extras = {{"Env Edited Point", 4, 0.0f}};
        auto* env = Make(setup);
        ASSERT_NE(env, nullptr) << Error();
        DeclarativeUI::SignalSlotEntry entry;
        ASSERT_TRUE(env->GetSignal("DiscreteParameterValueChanged", entry));
        std::vector<int> heard;
        boost::any_cast<boost::signals2::signal<void(int)>*>(entry.mValue)->connect([&](int i) { heard.push_back(i); });
        SetParam(*env, ExtraId("Env Edited Point"), IndexValue(c.hostIndex, 4));
        EXPECT_EQ(env->GetSelectedPoint(), c.selected);
        EXPECT_FLOAT_EQ(Param(ExtraId("Env Edited Point")), c.written);
        EXPECT_TRUE(heard.empty());
    }
}

TEST_F(MultipointTest, ThePlaybackMarkerFollowsTheFeedbackParameters)
{
    EnvelopeSetup setup;
    setup.count = 3;
    setup.xs = {0.0f, 0.5f, 1.0f};
    setup.ys = {0.0f, 1.0f, 0.0f};
    setup.extras = {{"Env Feedback Current Phase", 4, 0.0f}, {"Env Current Phase Position", 0, 0.0f}};
    auto* env = Make(setup);
    ASSERT_NE(env, nullptr) << Error();
    // Index 0 of the phase parameter means that nothing is playing, so the segments count from 1.
    EXPECT_FALSE(env->GetPlaybackMarker().has_value());  // segment 0: no marker
    SetParam(*env, ExtraId("Env Feedback Current Phase"), IndexValue(1, 4));
    SetParam(*env, ExtraId("Env Current Phase Position"), 0.5f);
    const auto marker = env->GetPlaybackMarker();
    ASSERT_TRUE(marker.has_value());
    // Phase 1 is the segment from point 0 at x = 0 to point 1 at x = 200, and position 0.5 is
    // halfway along it.
    EXPECT_FLOAT_EQ(marker->x, 100.0f);
    EXPECT_FLOAT_EQ(marker->y, (168.0f + 32.0f) / 2.0f);  // a straight segment: halfway up
}

TEST_F(MultipointTest, ShortParameterListsAreRefused)
{
    NewBuilder();
    builder->AddParam(1, "A", {}, 0.0f);
    builder->AddParam(2, "B", {}, 0.0f);
    EXPECT_FALSE(Build(R"(<rootnode><components><multisegment title="e" x="0" y="0" w="100" h="50"
        segment-color="ffffffff" max-points="2"><multiple_params param="A"/><multiple_params param="B"/>
        </multisegment></components></rootnode>)"));
    EXPECT_THAT(Error(), ::testing::HasSubstr("BasicMultiPointEnvelopEditor needs at least 2 points"));
    // This markup leaves out the segment colour, and the error must name that attribute instead of
    // the number of points.
    EXPECT_FALSE(Build(R"(<rootnode><components><multisegment title="e" x="0" y="0" w="100" h="50"
        max-points="2" without-level="1"><multiple_params param="A"/><multiple_params param="B"/>
        </multisegment></components></rootnode>)"));
    EXPECT_THAT(Error(), ::testing::HasSubstr("Attribute (segment-color) required not defined"));
}

TEST_F(MultipointTest, TheEditorsSwitchesAreLiteralBooleans)
{
    // Only the link inversion may name a constant; the other switches take
    // 0, 1, true or false as written.
    EnvelopeSetup setup;
    // The constant stays defined for the builds in the loop below, so "ON" is refused there
    // because of the attribute and not because the name is unknown.
    setup.beforeComponents = R"(<constants><double name="ON" value="1"/></constants>)";
    setup.attributes = R"(has-tension="false" display-grid="1" invert-link-param="ON")";
    auto* env = Make(setup);
    ASSERT_NE(env, nullptr) << Error();
    EXPECT_TRUE(env->mInvertLink);
    for (const char* name : {"has-tension", "link-first-last", "zero-first-last", "zero-last-y", "show-random",
                             "display-grid", "display-feedback-line"}) {
        SCOPED_TRACE(name);
        // Replaces the attributes completely, so the switch under test is the only one that can
        // cause the failure.
        setup.attributes = std::string(name) + "=\"ON\"";
        EXPECT_FALSE(BuildEnvelope(setup));
        EXPECT_THAT(Error(), ::testing::HasSubstr("required one of 0, false, 1, true instead of : ON"));
        EXPECT_THAT(Error(), ::testing::HasSubstr(std::string("attribute ") + name + " in node env"));
    }
}

TEST_F(MultipointTest, SegmentHandlesBendAndADoubleClickStraightens)
{
    EnvelopeSetup setup;
    setup.count = 2;
    setup.maxPoints = 2;
    setup.ys = {0.0f, 1.0f};
    auto* env = Make(setup);
    ASSERT_NE(env, nullptr) << Error();
    auto& segment = *env->GetSegmentComponent(0);
    segment.mouseDown(Event(segment, 13, 19, 13, 19));
    // 50 px down on a rising segment: e - 1, within the range of 10.
    segment.mouseDrag(Event(segment, 13, 69, 13, 19));
    // The bend follows (1 + b) * e^(dy / 50) - 1. Starting from 0, 50 px give e - 1, about 1.718,
    // and the parameter becomes (10 + 1.718) / 20, about 0.586.
    EXPECT_NEAR(segment.mBend, std::expm1(1.0f), 1e-5);
    EXPECT_NEAR(Param(CurveId(0)), (10.0f + std::expm1(1.0f)) / 20.0f, 1e-5);
    // Back up 100 px with Ctrl: a tenth of the speed, (1 + b) e^-0.2 - 1.
    segment.mouseDrag(Event(segment, 13, -31, 13, 19, juce::ModifierKeys(juce::ModifierKeys::ctrlModifier)));
    EXPECT_NEAR(segment.mBend, std::exp(1.0f) * std::exp(-0.2f) - 1.0f, 1e-4);
    segment.mouseDoubleClick(Event(segment, 13, 19, 13, 19));
    EXPECT_FLOAT_EQ(segment.mBend, 0.0f);
    // A bend of 0 is the middle of the range from -10 to 10, hence 0.5.
    EXPECT_FLOAT_EQ(Param(CurveId(0)), 0.5f);
}

TEST_F(MultipointTest, TheCurveGlowsOnlyWhenAskedAndBipolarEditorsDrawTheirMiddleLine)
{
    struct Case
    {
        std::string attributes;
        bool glow;
        bool middleLine;
    };
    const Case cases[] = {
        {"draw-alpha=\"0\"", true, false},
        {"draw-alpha=\"0\" draw-glow=\"0\"", false, false},
        {"draw-alpha=\"0\" draw-glow=\"0\" bipolar=\"1\" bipolar-line-color=\"ffff0000\"", false, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        EnvelopeSetup setup;
        setup.count = 3;
        setup.xs = {0.0f, 0.5f, 1.0f};
        setup.ys = {1.0f, 1.0f, 1.0f};  // a flat line at y = 32
        setup.attributes = c.attributes;
        auto* env = Make(setup);
        ASSERT_NE(env, nullptr) << Error();
        // The checks below read alpha values, so the parts that are not drawn have to stay
        // transparent.
        env->setOpaque(false);
        const juce::Image image =
            Korvane::TestSupport::PaintAndSave(*env, "widgets/multisegment-look-" + std::to_string(n++) + ".png");
        EXPECT_GT(image.getPixelAt(50, 32).getAlpha(), 200);  // the line
        // y = 40 is 8 px below the line, where the fill would lie as well. "draw-alpha" is 0 in
        // all three cases so that only the glow can colour this pixel.
        EXPECT_EQ(image.getPixelAt(50, 32 + 8).getAlpha() > 0, c.glow);  // the glow beside it
        // y = 100 is half the height and 68 px away from the curve, so an opaque red pixel there
        // can only be the middle line.
        EXPECT_EQ(image.getPixelAt(50, 100).getRed() > 200 && image.getPixelAt(50, 100).getAlpha() > 200,
                  c.middleLine);
    }
}

TEST_F(MultipointTest, PaintsABentThirtyTwoPointEnvelope)
{
    EnvelopeSetup setup;
    // Raised together with the count, because an editor holds the number of points to its maximum.
    setup.maxPoints = 32;
    setup.count = 32;
    setup.width = 800;
    setup.height = 300;
    for (int i = 0; i < 32; ++i) {
        // The levels stay between 0.05 and 0.95, and the alternating centres of 0.3 and 0.7 give
        // bends of -4 and 4, so neighbouring segments bend in opposite directions.
        setup.ys.push_back(0.5f + 0.45f * std::sin(static_cast<float>(i) * 0.6f));
        setup.curves.push_back(i % 2 == 0 ? 0.3f : 0.7f);
    }
    setup.attributes = "draw-glow=\"0\"";
    auto* env = Make(setup);
    ASSERT_NE(env, nullptr) << Error();
    env->setOpaque(false);
    const juce::Image image = Korvane::TestSupport::PaintAndSave(*env, "widgets/multisegment-32.png");
    // The stroke passes through point 5's centre; above the curve nothing.
    const juce::Point<int> c = env->GetPointComponent(5)->GetCentre();
    EXPECT_GT(image.getPixelAt(c.x, c.y).getAlpha(), 100);
    // Point 5 has the level 0.5 + 0.45 * sin(3), about 0.56, so it lies near mid height and the
    // pixel at y = 2 is expected to be transparent.
    EXPECT_EQ(image.getPixelAt(c.x, 2).getAlpha() > 0, c.y < 20);
}

}  // namespace
}  // namespace EnvelopeTest
