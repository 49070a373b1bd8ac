// The draggable point, the segment handle and the randomness marker: driven
// by synthesised mouse events against a recording owner, the hover growth
// run on the action clock, and painted into images (left under
// artefacts/widgets/).
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SliderTestSupport.h"
#include "WidgetTestSupport.h"
#include "jucekorvanelib/graphics/KorvaneImageManager.h"
#include "jucekorvanelib/DeclarativeUI/ActionClock.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/widgets/points/BendableSegment.h"
#include "jucekorvanelib/widgets/points/DraggablePoint.h"
#include "jucekorvanelib/widgets/points/RandomnessMarker.h"
#include "testsupport/Artefacts.h"

namespace PointTest {
namespace {

using namespace Korvane::JuceKorvaneLib;
using namespace Korvane::JuceKorvaneLib::DeclarativeUI;
using WidgetTest::XmlNodes;

// An owner of 200 x 100 that records what its points report.
class RecordingOwner : public SmartComponent, public DraggablePoint::Owner
{
public:
    // The size matters to the drag test: requested centres are held within 0..200 across and
    // 0..100 down, which are this owner's edges.
    RecordingOwner() : SmartComponent("owner") { setSize(200, 100); }
    void PointDragged(DraggablePoint*, int index, juce::Point<int> c, const juce::MouseEvent&) override
    {
        Log("dragged", index, c);
    }
    void PointReleased(DraggablePoint*, int index, juce::Point<int> c, const juce::MouseEvent&) override
    {
        Log("released", index, c);
    }
    void PointPressed(DraggablePoint*, int index, juce::Point<int> c, const juce::MouseEvent&) override
    {
        Log("pressed", index, c);
    }
    void PointDoubleClicked(DraggablePoint*, int index, const juce::MouseEvent&) override
    {
        calls.push_back("double " + std::to_string(index));
    }
    std::vector<std::string> calls;
    // Centre of the latest press, drag or release. A double click carries no centre and leaves it
    // as it was.
    juce::Point<int> last;

private:
    void Log(const char* what, int index, juce::Point<int> c)
    {
        last = c;
        calls.push_back(std::string(what) + " " + std::to_string(index) + " " + std::to_string(c.x) + "," +
                        std::to_string(c.y));
    }
};

// A mouse event on `c` at (x, y), pressed at (downX, downY), with modifiers.
juce::MouseEvent Event(juce::Component& c, float x, float y, float downX, float downY, juce::ModifierKeys mods = {})
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const juce::Time now = juce::Time::getCurrentTime();
    // Both positions are local to `c`, which is event component and originator at once. A drag
    // distance is therefore (x - downX, y - downY), and the test chooses it freely without moving
    // a real mouse.
    return juce::MouseEvent(source, {x, y}, mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, {downX, downY}, now, 1,
                            false);
}

// Replaces the action clock with a counter the tests advance by hand, so that hover growth depends
// on the nanoseconds added to nowNs and not on how fast the test runs.
class PointFixture : public WidgetTest::ToolkitTest
{
protected:
    void SetUp() override
    {
        ToolkitTest::SetUp();
        // The clock source captures this fixture, so TearDown has to reset it before the fixture
        // is destroyed. Otherwise a later clock read would go through a dangling pointer.
        ActionClock::SetSource([this] { return nowNs; });
    }
    void TearDown() override { ActionClock::Reset(); }
    int64_t nowNs = 1'000'000'000;
};

// ------------------------------------------------------------------ gestures

TEST_F(PointFixture, DragsAskTheOwnerForAClampedCentre)
{
    RecordingOwner owner;
    DraggablePoint point("Point 1", &owner, 1, 100, 50);
    owner.addAndMakeVisible(point);
    // The constructor takes a centre, not a corner: with the default size of 26, 100 - 13 = 87 and
    // 50 - 13 = 37.
    EXPECT_EQ(point.getBounds(), juce::Rectangle<int>(87, 37, 26, 26));
    point.mouseDown(Event(point, 13, 13, 13, 13));
    ASSERT_EQ(owner.calls.back(), "pressed 1 100,50");
    // The press stores the centre in the owner's coordinates. Later drags add their distance to
    // this origin.
    EXPECT_EQ(point.mDragOriginX, 100);

    struct Case
    {
        float dx, dy;
        bool ctrl;
        int x, y;
    };
    // Ctrl: round(10) x 0.25 = 2.5, truncated to 2; rounding ties go to even.
    const Case cases[] = {{10, 0, true, 102, 50},   {10, 0, false, 110, 50}, {-7, 6, true, 99, 51},
                          {2.5f, 0, false, 102, 50}, {3.5f, 0, false, 104, 50}, {-500, 0, false, 0, 50},
                          {500, -80, false, 200, 0}, {0, 90, false, 100, 100}};
    // One press serves all the cases, since a drag is measured from the press and the results do
    // not add up. With ctrl, (-7, 6) becomes (-1.75, 1.5), truncated towards zero to (-1, 1),
    // which gives 99,51. The last three cases leave the owner's area and stop at its edges, so 100
    // - 500 ends at 0 and 50 + 90 at 100.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.dx) + "," + std::to_string(c.dy) + (c.ctrl ? " ctrl" : ""));
        const juce::ModifierKeys mods(c.ctrl ? juce::ModifierKeys::ctrlModifier : 0);
        point.mouseDrag(Event(point, 13 + c.dx, 13 + c.dy, 13, 13, mods));
        EXPECT_EQ(owner.last, juce::Point<int>(c.x, c.y));
    }
    // The point never moves itself.
    EXPECT_EQ(point.getBounds(), juce::Rectangle<int>(87, 37, 26, 26));

    // The release happens at the press position, so it reports 100,50 and not the 100,100 that the
    // last drag asked for.
    point.mouseUp(Event(point, 13, 13, 13, 13));
    EXPECT_EQ(owner.calls.back(), "released 1 100,50");
    point.mouseDoubleClick(Event(point, 13, 13, 13, 13));
    EXPECT_EQ(owner.calls.back(), "double 1");
}

TEST_F(PointFixture, OwnersReAnchorADrag)
{
    RecordingOwner owner;
    DraggablePoint point("p", &owner, 0, 40, 40);
    owner.addAndMakeVisible(point);
    point.mouseDown(Event(point, 13, 13, 13, 13));
    // An owner that scrolls during a drag shifts the stored origin by the same amount. Here 40 -
    // 15 = 25, and the drag of 5 pixels then asks for 30 instead of 45.
    point.mDragOriginX -= 15;  // the content moved under the mouse
    point.mouseDrag(Event(point, 18, 13, 13, 13));
    EXPECT_EQ(owner.last, juce::Point<int>(30, 40));
}

TEST_F(PointFixture, PlacingUsesTheWidthForBothHalves)
{
    // A point also works without an owner; the placing, hover and paint tests rely on that.
    DraggablePoint point("p", nullptr, 0, 0, 0);
    point.setSize(30, 20);
    // The fraction is dropped and half the width is taken off on both axes: 50 - 15 = 35 across
    // and 20 - 15 = 5 down, although half the height is 10.
    point.SetCentre(50.9f, 20.0f);
    EXPECT_EQ(point.getPosition(), juce::Point<int>(35, 5));
    point.SetCentreX(41);
    EXPECT_EQ(point.getX(), 26);
    point.SetCentreY(31);
    EXPECT_EQ(point.getY(), 16);
    // Reading the centre adds the same half width back, 26 + 15 and 16 + 15, so it agrees with
    // what was set even on a point that is not square.
    EXPECT_EQ(point.GetCentre(), juce::Point<int>(41, 31));
}

TEST_F(PointFixture, DisabledPointsAreNotHitUnlessTheyReactWhenDisabled)
{
    RecordingOwner owner;
    DraggablePoint point("p", &owner, 0, 50, 50);
    owner.addAndMakeVisible(point);
    EXPECT_TRUE(point.hitTest(1, 1));
    // The point itself is never disabled here. JUCE counts a component as disabled when its parent
    // is, which is why the point has to be a child of the owner for this check.
    owner.setEnabled(false);
    EXPECT_FALSE(point.hitTest(1, 1));
    point.SetReactToMouseWhenDisabled(true);
    EXPECT_TRUE(point.hitTest(1, 1));
}

// ------------------------------------------------------------------ hover growth

TEST_F(PointFixture, HoverGrowsAPixelPer20MsAndShrinksBack)
{
    DraggablePoint point("p", nullptr, 0, 50, 50);
    // The drawn size follows the component: 0.4 of the width at rest and 0.6 under the mouse, so
    // 52 gives 20.8 and 31.2.
    point.setSize(52, 52);  // scale 2: rest 20.8, hover 31.2
    EXPECT_FLOAT_EQ(point.mRadius, 20.800002f);
    point.mouseEnter(Event(point, 1, 1, 1, 1));
    EXPECT_TRUE(point.isTimerRunning());
    // The step comes from the clock, not from the number of callbacks, so a tick at an unchanged
    // time must leave the size alone.
    point.timerCallback();  // no time elapsed: no step
    EXPECT_FLOAT_EQ(point.mRadius, 20.800002f);
    nowNs += 20'000'000;
    point.timerCallback();
    EXPECT_FLOAT_EQ(point.mRadius, 21.800002f);
    nowNs += 60'000'000;  // a late tick catches up
    point.timerCallback();
    EXPECT_FLOAT_EQ(point.mRadius, 24.800002f);
    // 200 ms would be ten pixels, but 6.4 are left from 24.8 to 31.2. The size stops exactly at
    // the limit, and the growth request and the timer end with it.
    nowNs += 200'000'000;
    point.timerCallback();
    EXPECT_FLOAT_EQ(point.mRadius, 31.2f);
    EXPECT_FALSE(point.IsGrowing());
    EXPECT_FALSE(point.isTimerRunning());

    point.mouseExit(Event(point, 1, 1, 1, 1));
    EXPECT_TRUE(point.IsShrinking());
    // Shrinking runs at the same speed: 40 ms take two pixels off 31.2. The next 400 ms would take
    // twenty, and the size stops at the rest value instead.
    nowNs += 40'000'000;
    point.timerCallback();
    EXPECT_FLOAT_EQ(point.mRadius, 29.2f);
    nowNs += 400'000'000;
    point.timerCallback();
    EXPECT_FLOAT_EQ(point.mRadius, 20.800002f);
    EXPECT_FALSE(point.isTimerRunning());
}

TEST_F(PointFixture, GrowthIsServedBeforeShrinkAndResizingRestoresTheRestSize)
{
    DraggablePoint point("p", nullptr, 0, 50, 50);
    point.mouseEnter(Event(point, 1, 1, 1, 1));
    // No tick runs between entering and leaving, so the exit does not cancel the growth. The next
    // tick finds both requests and has to choose one.
    point.mouseExit(Event(point, 1, 1, 1, 1));  // both requests pending
    nowNs += 100'000'000;                        // five steps
    point.timerCallback();
    // 10.4 grows to the hover size 15.6 in six steps: five taken, still growing.
    EXPECT_FLOAT_EQ(point.mRadius, 15.4f);
    EXPECT_TRUE(point.IsGrowing());
    EXPECT_TRUE(point.IsShrinking());
    // The point already has this size, so JUCE reports no resize. The change to 39 does count and
    // sets the new rest size, 39 x 0.4 = 15.6, in place of the 15.4 reached by growing.
    point.setSize(26, 26);
    point.setSize(39, 39);
    EXPECT_FLOAT_EQ(point.mRadius, 15.600001f);
    // A growth request may outlive the resize. The check fails just when the point is still
    // growing and its size is already above the new rest size.
    EXPECT_FALSE(point.IsGrowing() && point.mRadius > 15.600001f);
}

// ------------------------------------------------------------------ look

TEST_F(PointFixture, TheOwnerReadsThePointLookFromItsElementAndStyle)
{
    XmlNodes nodes;
    SShared shared;
    // The named style supplies shape, dot size and fill, and the element below supplies the rest.
    // The checks thus show that both sources end up in one PointStyle.
    shared.mStyles["dots"] = nodes.Node(R"(<style pt-shape="square" pt-dot-size="0.3" pt-fill="1"/>)");
    RecordingOwner owner;
    // The qualified call runs the reader of the Owner base directly, without going through an
    // override.
    owner.DraggablePoint::Owner::InitFromXML(nodes.Node(R"(<e predefined-style="dots" pt-color="ff102030" circled-pt="true"
        pt-shadow-x="0.25" pt-border-thickness="3"/>)"),
                      shared);
    const DraggablePoint::PointStyle& s = owner.mPointStyle;
    EXPECT_EQ(s.shape, 1);
    EXPECT_TRUE(s.fill);
    EXPECT_FLOAT_EQ(s.dotSize, 0.3f);
    EXPECT_EQ(s.colour, 0xff102030u);
    // White with zero alpha is the value of a colour nobody gave. The fill test below shows that
    // the point colour is then used in its place.
    EXPECT_EQ(s.fillColour, 0x00FFFFFFu);
    EXPECT_TRUE(s.ring);
    EXPECT_EQ(s.ringColour, 0x00FFFFFFu);
    // Neither the style nor the element names a shadow size or a shadow colour, so 1.5 and opaque
    // black are the defaults.
    EXPECT_FLOAT_EQ(s.shadowSize, 1.5f);
    EXPECT_FLOAT_EQ(s.shadowX, 0.25f);
    EXPECT_FLOAT_EQ(s.borderThickness, 3.0f);
    EXPECT_EQ(s.shadowColour, 0xFF000000u);

    // An unknown shape keeps what an earlier read set.
    owner.DraggablePoint::Owner::InitFromXML(nodes.Node(R"(<e pt-shape="triangle"/>)"), shared);
    EXPECT_EQ(owner.mPointStyle.shape, 1);
    owner.DraggablePoint::Owner::InitFromXML(nodes.Node(R"(<e/>)"), shared);
    EXPECT_EQ(owner.mPointStyle.shape, 0);  // absent counts as circle
    EXPECT_EQ(owner.mPointStyle.colour, 0xff102030u);  // colours change only when present

    // A boolean that cannot be read has to surface as an error instead of counting as false.
    EXPECT_NE(WidgetTest::ErrorOf([&] { owner.DraggablePoint::Owner::InitFromXML(nodes.Node(R"(<e pt-fill="maybe"/>)"), shared); }),
              "no error");
}

// The alpha at the centre of a point painted on a transparent image.
juce::Colour CentrePixel(DraggablePoint& point, const std::string& artefact)
{
    // Callers give each case its own artefact name, because a repeated name would overwrite the
    // earlier picture.
    const juce::Image image = Korvane::TestSupport::PaintAndSave(point, artefact);
    // For the default width of 26 this is pixel 13, well inside the body and away from its
    // smoothed outline.
    return image.getPixelAt(point.getWidth() / 2, point.getHeight() / 2);
}

TEST_F(PointFixture, TheFillTakesAlpha76AtRestAnd153UnderTheMouse)
{
    struct Case
    {
        uint32_t fillColour;
        bool fill;
        bool hover;
        uint32_t centre;
    };
    // The alpha byte carries the rule: 0x4C is 76 and 0x99 is 153. Filling switches the rule off
    // and paints the point colour at its own alpha.
    const Case cases[] = {
        {0x00FFFFFFu, false, false, 0x4C20C040u},  // the point colour at alpha 76
        {0x00FFFFFFu, false, true, 0x9920C040u},   // 153 under the mouse
        {0xFF0000FFu, false, false, 0x4C0000FFu},  // an own fill colour, same rule
        {0x00FFFFFFu, true, false, 0xFF20C040u},   // filled: the colour as it is
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(n);
        DraggablePoint::PointStyle style;
        style.colour = 0xFF20C040u;
        style.fillColour = c.fillColour;
        style.fill = c.fill;
        DraggablePoint point("p", nullptr, 0, 13, 13);
        point.ApplyPointStyle(style);
        // Forced hover gives the look under the mouse without any mouse event, so no growth has to
        // be run first.
        point.SetForcedHover(c.hover);
        const juce::Colour px = CentrePixel(point, "widgets/point-fill-" + std::to_string(n++) + ".png");
        EXPECT_EQ(px.getAlpha(), juce::Colour(c.centre).getAlpha());
        // The painted pixel is premultiplied and read back: compare the hue loosely.
        EXPECT_NEAR(px.getGreen(), juce::Colour(c.centre).getGreen(), 3);
    }
}

TEST_F(PointFixture, SquaresAlwaysShowTheirImageCirclesOnlyWhenAsked)
{
    SliderTest::TempImages images;
    // The image is red and the fill below is blue, so the centre pixel tells which of the two was
    // painted last.
    const std::string red = images.Write("point.png", juce::Colours::red, 16, 16);
    struct Case
    {
        int shape;
        bool showImage;
        bool imageShown;
    };
    // Shape 1 shows the image whatever the flag says; shape 0 shows it when the flag is set and
    // otherwise keeps its blue fill.
    const Case cases[] = {{1, false, true}, {1, true, true}, {0, false, false}, {0, true, true}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(n);
        DraggablePoint::PointStyle style;
        style.shape = c.shape;
        style.showImage = c.showImage;
        style.fill = true;
        style.colour = 0xFF0000FFu;
        style.imagePath = red;
        DraggablePoint point("p", nullptr, 0, 13, 13);
        point.ApplyPointStyle(style);
        // The reload uses the path as the point resolved it. The assertion after it stops the test
        // if the image did not load, since a missing image would look like one that is not shown.
        KorvaneImageManager::GetInstance().ReloadImage(point.GetImagePath("bg-image"));
        ASSERT_TRUE(point.GetImage("bg-image").isValid());
        const juce::Colour centre = CentrePixel(point, "widgets/point-image-" + std::to_string(n++) + ".png");
        EXPECT_EQ(centre.getRed() > 200 && centre.getBlue() < 50, c.imageShown);
        EXPECT_EQ(centre.getBlue() > 200, !c.imageShown);
    }
}

TEST_F(PointFixture, ShapesAndRingsPaintWhereTheLookSays)
{
    DraggablePoint::PointStyle style;
    style.colour = 0xFFFFFFFFu;
    style.ring = true;
    style.ringColour = 0xFFFF0000u;
    DraggablePoint circle("c", nullptr, 0, 26, 26);
    circle.setSize(52, 52);
    circle.ApplyPointStyle(style);
    const juce::Image c = Korvane::TestSupport::PaintAndSave(circle, "widgets/point-ring.png");
    // The ring of diameter 0.9 H at alpha 0.6 of the ring colour; the corner stays empty.
    const juce::Colour ring = c.getPixelAt(26, 26 - 23);
    // The ring's diameter is 0.9 x 52 = 46.8, so its radius is 23.4 and the pixel 23 above the
    // centre lies on it.
    EXPECT_GT(ring.getRed(), 200);
    // 0.6 x 255 = 153. The wide tolerance allows for a pixel that the smoothed ring covers in
    // part.
    EXPECT_NEAR(ring.getAlpha(), 153, 40);
    EXPECT_EQ(c.getPixelAt(1, 1).getAlpha(), 0);

    style.shape = 1;
    style.ring = false;
    DraggablePoint square("s", nullptr, 0, 26, 26);
    square.setSize(52, 52);
    square.ApplyPointStyle(style);
    const juce::Image s = Korvane::TestSupport::PaintAndSave(square, "widgets/point-square.png");
    // The outline's corner: a square has one, a circle does not.
    const int corner = static_cast<int>((52 - square.mRadius) / 2.0f) + 1;
    // mRadius is the full side of the square: (52 - 20.8) / 2 = 15.6, truncated to 15, plus 1
    // gives pixel 16. The square is not filled, so the full alpha here comes from its outline and
    // not from the alpha 76 inside.
    EXPECT_EQ(s.getPixelAt(corner, corner).getAlpha(), 255);
    // The same pixel is about 14 from the centre. That is outside the circle's body of radius 10.4
    // and inside its ring of radius 23.4, so little or nothing is painted there.
    EXPECT_LT(c.getPixelAt(corner, corner).getAlpha(), 100);

    style.shape = 7;  // no body at all
    DraggablePoint none("n", nullptr, 0, 26, 26);
    none.ApplyPointStyle(style);
    const juce::Image empty = Korvane::TestSupport::PaintAndSave(none, "widgets/point-noshape.png");
    EXPECT_EQ(empty.getPixelAt(13, 13).getAlpha(), 0);
}

TEST_F(PointFixture, OnlyOnHoverPointsHideAwayFromTheMouseAndTextIsOffUntilAsked)
{
    DraggablePoint::PointStyle style;
    style.showOnlyOnHover = true;
    style.fill = true;
    DraggablePoint point("p", nullptr, 0, 13, 13);
    point.ApplyPointStyle(style);
    // Even a filled point leaves the image empty away from the mouse, so the hover rule comes
    // before the fill.
    EXPECT_EQ(CentrePixel(point, "widgets/point-hidden.png").getAlpha(), 0);
    point.SetForcedHover(true);
    EXPECT_EQ(CentrePixel(point, "widgets/point-hover-only.png").getAlpha(), 255);

    EXPECT_FALSE(point.GetTextDisplay());
}

// ------------------------------------------------------------------ segment handle

class SegmentOwner : public BendableSegment::Owner
{
public:
    // Positions are vertical and grow downwards, so 80 lies below 20 on screen. Index 0 gives the
    // start, and any other index gives the end.
    int GetPointPosition(int index) override { return index == 0 ? start : end; }
    void CommitSegmentCurve(int index) override { calls.push_back("commit " + std::to_string(index)); }
    void UpdateSegment(int index) override { calls.push_back("update " + std::to_string(index)); }
    void SegmentCurveReset(int index, bool reset) override
    {
        calls.push_back("reset " + std::to_string(index) + (reset ? " true" : " false"));
    }
    float GetMaxCurve() override { return maxCurve; }
    float GetMinCurve() override { return minCurve; }
    // Hands the event back to the segment as a signed vertical distance from the start of the
    // drag, with ctrl choosing the fine speed.
    void OnSegmentDrag(BendableSegment* s, int, const juce::MouseEvent& e) override
    {
        s->BendFromDrag(static_cast<float>(e.getDistanceFromDragStartY()), e.mods.isCtrlDown());
    }
    int start = 0, end = 0;
    float maxCurve = 0.95f, minCurve = -0.95f;
    // The three kinds of notification share one list, so comparing it checks their order as well
    // as their number.
    std::vector<std::string> calls;
};

TEST(BendableSegment, DragsBendMultiplicativelyBySlope)
{
    WidgetTest::EnsureToolkit();
    struct Case
    {
        int start, end;
        float dragY;
        bool fine;
        float curve;
    };
    // About -0.632. Fifty pixels are one unit of the exponent, so a drag over d pixels from a
    // straight segment gives e^(d/50) - 1, with the sign of d set by the slope.
    const float down = std::expm1(-1.0f);  // e^-1 - 1
    const Case cases[] = {
        {80, 20, -50, false, down},   // start below end on screen: up bends down
        {20, 20, -50, false, down},   // same height: the drag keeps its sign
        {80, 20, -500, true, down},   // fine: a tenth of the speed
        {20, 80, -50, false, 0.95f},  // rising the other way: e - 1, at the limit
        {80, 20, 50, false, 0.95f},   // down on a falling segment
        {80, 20, -5, false, std::expm1(-0.1f)},
    };
    // Each case has its own segment, because a bend starts from the curve and drag distance that
    // the previous one left behind. In the fine case 500 pixels count as 50, and in the last case
    // 5 pixels give e^-0.1 - 1, about -0.095.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + "/" + std::to_string(c.end) + " " + std::to_string(c.dragY));
        SegmentOwner owner;
        owner.start = c.start;
        owner.end = c.end;
        BendableSegment segment("s", &owner, 0);
        segment.BendFromDrag(c.dragY, c.fine);
        // The fourth and fifth cases would reach e - 1, about 1.718, and are held at the owner's
        // maximum of 0.95.
        EXPECT_NEAR(segment.mCurve, c.curve, 1e-6);
        EXPECT_FLOAT_EQ(segment.mLastDragY, c.dragY);
    }
}

TEST(BendableSegment, BendsStayWithinTheOwnersLimitsAndPassThroughZero)
{
    SegmentOwner owner;
    owner.start = 80;
    owner.end = 20;
    BendableSegment segment("s", &owner, 0);
    segment.mCurve = -0.5f;
    // Down 50 px from -0.5: 1 - 0.5 e^-1... the negative branch moves (1 - c).
    segment.BendFromDrag(50.0f, false);
    // The distance to the upper end, 1 - (-0.5) = 1.5, shrinks by the factor e^-1 to about 0.552,
    // which puts the curve near 0.448. One drag therefore crosses from negative to positive.
    EXPECT_NEAR(segment.mCurve, -std::expm1(std::log(1.5f) - 1.0f), 1e-6);
    EXPECT_GT(segment.mCurve, -0.5f + 0.3f);
    // The distances run from -100 to -1050 as in one continued upward drag, each measured from its
    // start. That is far enough to come back through zero and rest on the minimum.
    for (int i = 0; i < 20; ++i)
        segment.BendFromDrag(-50.0f * static_cast<float>(i + 2), false);
    EXPECT_FLOAT_EQ(segment.mCurve, -0.95f);

    owner.minCurve = 0.5f;  // a minimum above the maximum wins
    owner.maxCurve = 0.2f;
    // Crossed limits make the order of the tests visible. 0.0 is below the minimum and becomes 0.5
    // without being cut to 0.2 afterwards; 0.9 is not below the minimum and is cut to the maximum.
    segment.SetCurve(0.0f);
    EXPECT_FLOAT_EQ(segment.mCurve, 0.5f);
    segment.SetCurve(0.9f);
    EXPECT_FLOAT_EQ(segment.mCurve, 0.2f);
}

TEST(BendableSegment, ADoubleClickRestoresTheDefaultThenTellsTheOwner)
{
    WidgetTest::EnsureToolkit();
    SegmentOwner owner;
    BendableSegment segment("s", &owner, 3);
    segment.mDefaultCurve = 0.25f;
    segment.mCurve = -0.7f;
    segment.mouseDoubleClick(WidgetTest::MouseAt(segment, 5, 5));
    EXPECT_FLOAT_EQ(segment.mCurve, 0.25f);
    // The owner is told to commit, then to update, and last that the curve was reset, each time
    // with the segment's own index.
    EXPECT_EQ(owner.calls, (std::vector<std::string>{"commit 3", "update 3", "reset 3 true"}));
}

TEST(BendableSegment, PaintsADotAndArrowsOnlyUnderTheMouseWhenAsked)
{
    WidgetTest::EnsureToolkit();
    SegmentOwner owner;
    BendableSegment segment("s", &owner, 0);
    segment.mColour = juce::Colour(0xFF3060C0u);
    segment.mArrowsOnHoverOnly = true;
    const juce::Image rest = Korvane::TestSupport::PaintAndSave(segment, "widgets/segment-rest.png");
    const juce::Colour dot = rest.getPixelAt(13, 19);
    EXPECT_EQ(dot, juce::Colour(0xFF3060C0u).brighter(0.4f));
    EXPECT_EQ(dot.getRed(), static_cast<int>(255.0f - (255 - 0x30) / 1.4f));  // 107.1, truncated
    // At rest the dot is still there, but the place of the upper arrow, 9 pixels above it, is
    // empty.
    EXPECT_EQ(rest.getPixelAt(13, 19 - 9).getAlpha(), 0);  // no upper arrow
    segment.SetForcedHover(true);
    const juce::Image hover = Korvane::TestSupport::PaintAndSave(segment, "widgets/segment-hover.png");
    // The arrows take the plain colour, while the dot is drawn in a brighter shade of it.
    EXPECT_EQ(hover.getPixelAt(13, 19 - 9), juce::Colour(0xFF3060C0u));
    EXPECT_EQ(hover.getPixelAt(13, 19 + 9), juce::Colour(0xFF3060C0u));
}

// ------------------------------------------------------------------ randomness marker

TEST(RandomnessMarker, WedgesShowOnlyTheAmountsBeyondThePoint)
{
    WidgetTest::EnsureToolkit();
    struct Case
    {
        float x, y;
        int pointSize;
        bool vertical, horizontal;
    };
    // In the last case 0.1 of 100 is 10 pixels, less than the point's 20, so the point would cover
    // the wedges and nothing is drawn.
    const Case cases[] = {
        {0.0f, 0.0f, 4, false, false}, {0.0f, 0.8f, 4, true, false}, {0.8f, 0.0f, 4, false, true},
        {0.8f, 0.8f, 4, true, true},   {0.1f, 0.1f, 20, false, false},  // point size over the extents
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(n);
        RandomnessMarker marker("m", 2, {100, 100});
        marker.setSize(100, 100);
        marker.mAmountX = c.x;
        marker.mAmountY = c.y;
        marker.mPointSize = c.pointSize;
        marker.mHighlighted = true;
        const juce::Image im =
            Korvane::TestSupport::PaintAndSave(marker, "widgets/randomness-" + std::to_string(n++) + ".png");
        // The probes lie 15 pixels from the centre on each side. The wedges fade, so the check
        // asks whether something was painted and not for a certain alpha.
        EXPECT_EQ(im.getPixelAt(50, 35).getAlpha() > 0, c.vertical);
        EXPECT_EQ(im.getPixelAt(50, 65).getAlpha() > 0, c.vertical);
        EXPECT_EQ(im.getPixelAt(35, 50).getAlpha() > 0, c.horizontal);
        EXPECT_EQ(im.getPixelAt(65, 50).getAlpha() > 0, c.horizontal);
        EXPECT_EQ(im.getPixelAt(5, 5).getAlpha(), 0);
    }
}

TEST(RandomnessMarker, IsCentredAndLetsClicksThrough)
{
    WidgetTest::EnsureToolkit();
    SmartComponent editor("editor");
    editor.setSize(200, 200);
    // JUCE components start out invisible, and getComponentAt finds nothing in an invisible one,
    // so without this line the last check would get null.
    editor.setVisible(true);
    RandomnessMarker marker("m", 0, {60, 70});
    EXPECT_EQ(marker.getPosition(), juce::Point<int>(60 - marker.getWidth() / 2, 70 - marker.getHeight() / 2));
    // The marker now covers 10 to 110 on both axes, and so the probe at (50, 50). Away from the
    // probe the check would pass even if the marker caught the mouse.
    marker.setBounds(10, 10, 100, 100);
    editor.addAndMakeVisible(marker);
    EXPECT_EQ(editor.getComponentAt(50, 50), &editor);
}

}  // namespace
}  // namespace PointTest
