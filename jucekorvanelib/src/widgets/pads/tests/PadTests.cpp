// The pads and strips: the XY pad and its pin, the gliding parameter pin,
// the vocal filter's handle, the film-strip joystick and the ribbon, built
// by their creators and by the real builder, driven by synthesised events
// against recording controllers with their timers on the action clock.
#include <cmath>
#include <optional>

#include "BuilderTestSupport.h"
#include "SliderTestSupport.h"
#include "jucekorvanelib/DeclarativeUI/ActionClock.h"
#include "jucekorvanelib/DeclarativeUI/SimulatedMouseEvent.h"
#include "jucekorvanelib/DeclarativeUI/TooltipManager.h"
#include "jucekorvanelib/widgets/knobs/Slider.h"
#include "jucekorvanelib/widgets/pads/Joystick.h"
#include "jucekorvanelib/widgets/pads/Ribbon.h"
#include "jucekorvanelib/widgets/pads/VocalFilterComponentXY.h"
#include "jucekorvanelib/widgets/pads/XYPad.h"
#include "testsupport/Artefacts.h"

namespace PadTest {
namespace {

using namespace Korvane::JuceKorvaneLib;
using SliderTest::Param;

// Neither entry carries a title, so a widget that binds by role takes them in list order: p0
// becomes X and p1 becomes Y. Cases that need a third parameter append it to this string.
const std::string kTwoParams = "<multiple_params param=\"p0\"/><multiple_params param=\"p1\"/>";

// Adds two things to the slider fixture: a clock that the test sets by hand, and helpers that
// build a pad and synthesise mouse events. P(n) is the recording parameter behind the id "pn";
// tests set its value as the model and read back what a widget wrote. Handlers and timer callbacks
// are called directly, so no result depends on real time or a running message loop.
class PadFixture : public SliderTest::SliderFixture
{
protected:
    void SetUp() override
    {
        SliderTest::SliderFixture::SetUp();
        // The lambda reads the member on each call, so assigning to now moves the clock at once
        // for widgets that already exist. It captures this, so it must not outlive the fixture.
        DeclarativeUI::ActionClock::SetSource([this] { return now; });
    }
    // Drops the clock source that points into this fixture; left in place, a later reading of the
    // clock would go through a dangling pointer.
    void TearDown() override { DeclarativeUI::ActionClock::Reset(); }
    // A mouse event at (x, y) of `c` whose press was at (downX, downY).
    static juce::MouseEvent At(juce::Component& c, float x, float y, float downX, float downY, int mods = 0)
    {
        // The current position comes first and the press position second. A drag handler that
        // measures from the press needs the second pair to stay the same through the whole
        // gesture.
        return MakeSimulatedMouseEvent({x, y, &c, downX, downY, mods});
    }
    // A 110 x 110 pad with its 10 x 10 pin (100 pixels of travel each way).
    std::unique_ptr<XYPad> Pad(const std::string& attributes, const std::string& params = kTwoParams)
    {
        // The name "pad" matters beyond messages: the pad finds its pin as the child called by its
        // own name plus " Pin", here "pad Pin".
        std::unique_ptr<XYPad> pad(
            XYPad::Create(nodes.Node("<xypad " + attributes + ">" + params + "</xypad>"), "pad", nullptr, shared));
        // Travel is the pad's side less the pin's: 110 - 10 = 100 pixels. A value v therefore puts
        // the pin's left edge at 100 v, and its top edge at 100 - 100 v because Y grows upwards.
        pad->setSize(110, 110);
        auto* pin = new SmartComponent("pad Pin");
        pin->setBounds(0, 0, 10, 10);
        pad->addAndMakeVisible(pin);
        pad->AddSmartChild(pin);
        // Must come after the pin has been added: this call looks the pin up, fails when there is
        // none, and places it from the current values.
        pad->UpdateAfterChildrenLoading();
        return pad;
    }
    // Action clock time in nanoseconds; tests multiply milliseconds by 1000000. It starts at 0, so
    // a glide or delay begun before the first assignment has 0 as its start.
    int64_t now = 0;
};

// ---------------------------------------------------------------- XY pad

TEST_F(PadFixture, APadClickCentresThePinUnderTheMouseOnlyWhenItJumps)
{
    // One press, drag and release, with the values that both parameters should hold afterwards.
    struct Case
    {
        const char* attributes;
        juce::Point<float> press;
        juce::Point<float> release;
        float x;
        float y;
    };
    // The pin is centred under the mouse, so half its size is taken off first. Release at (30,
    // 80): left edge 25 gives X 0.25, top edge 75 gives Y 1 - 0.75 = 0.25. In the last row the pin
    // rests at (0, 100), the press at (5, 105) lands on it, and the release at (55, 55) puts its
    // corner at (50, 50), hence 0.5 and 0.5.
    const Case cases[] = {
        {"", {30, 80}, {30, 80}, 0.25f, 0.25f},
        {"jump-to-mouse=\"true\"", {200, -50}, {200, -50}, 1.0f, 1.0f},  // within the pad
        {"jump-to-mouse=\"0\"", {60, 60}, {90, 20}, 0.0f, 0.0f},         // off the pin: nothing
        {"jump-to-mouse=\"0\"", {5, 105}, {55, 55}, 0.5f, 0.5f},         // on the pin: dragged
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        // Each row starts from zero values and empty records. The pin then rests in the bottom
        // left corner, which decides whether a press hits it, and the row that expects no change
        // cannot see an earlier row's writes.
        P(0) = Param{};
        P(1) = Param{};
        auto pad = Pad(c.attributes);
        pad->mouseDown(At(*pad, c.press.x, c.press.y, c.press.x, c.press.y));
        pad->mouseDrag(At(*pad, c.release.x, c.release.y, c.press.x, c.press.y));
        pad->mouseUp(At(*pad, c.release.x, c.release.y, c.press.x, c.press.y));
        EXPECT_FLOAT_EQ(P(0).value, c.x);
        EXPECT_FLOAT_EQ(P(1).value, c.y);
        // Each write is one host gesture, told to nobody but the host.
        if (!P(0).writes.empty()) {
            // Entry 0 opens the gesture and entry 2 closes it, which leaves exactly one entry, the
            // write, between them. A gesture held open over several writes would fail here.
            EXPECT_EQ(P(0).journal[0], "begin");
            EXPECT_EQ(P(0).journal[2], "end");
            EXPECT_FALSE(P(0).notifies.front());
        }
        // The pin lies where the values put it.
        EXPECT_EQ(pad->GetPin()->getPosition(),
                  juce::Point<int>(static_cast<int>(100 * c.x), 110 - static_cast<int>(100 * c.y) - 10));
        // The value popup stands right of the pin, at its middle height.
        EXPECT_EQ(pad->GetPopupPosition(), pad->GetPin()->getPosition() + juce::Point<int>(10, 5));
    }
}

// Roles come from titles when there are titles, whatever the list order. A title outside the role
// names is refused, and so is a list that leaves X or Y unbound.
TEST_F(PadFixture, TitledParametersBindByRoleAndUnknownTitlesAreRefused)
{
    // Titles in any order take their roles: p1 is Y and p0 is X.
    auto pad = Pad("", "<multiple_params param=\"p1\" title=\"XYPad Y\"/>"
                       "<multiple_params param=\"p0\" title=\"XYPad X\"/>");
    // The corner goes to (25, 25), which reads as X 0.25 but Y 0.75. The two values differ on
    // purpose: with a point that gave equal values, swapped roles would pass unnoticed.
    pad->mouseDown(At(*pad, 30, 30, 30, 30));
    pad->mouseUp(At(*pad, 30, 30, 30, 30));
    EXPECT_FLOAT_EQ(P(0).value, 0.25f);
    EXPECT_FLOAT_EQ(P(1).value, 0.75f);

    struct Case
    {
        const char* params;
        const char* error;
    };
    // The first row fails on the title itself, since the full role name is "XYPad Y" and a bare
    // "Y" does not match. The second row has no unknown title to report, but its second parameter
    // does not fill the Y role, so the check for both axes fails instead.
    const Case cases[] = {
        {"<multiple_params param=\"p0\" title=\"XYPad X\"/><multiple_params param=\"p1\" title=\"Y\"/>",
         "pad : unsupported parameter Y"},
        {"<multiple_params param=\"p0\" title=\"XYPad X\"/><multiple_params param=\"p2\" title=\"XYPad Lock\"/>",
         "XYPad pad: needs to have at least X and Y params."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.params);
        EXPECT_EQ(WidgetTest::ErrorOf([&] {
                      // The unique_ptr takes the result so that a creation which unexpectedly
                      // succeeds is destroyed rather than leaked.
                      std::unique_ptr<XYPad>(XYPad::Create(nodes.Node(std::string("<xypad>") + c.params + "</xypad>"),
                                                           "pad", nullptr, shared));
                  }),
                  c.error);
    }
}

// Hover here means the pointer is over the pin, not merely inside the pad; the overlay's
// visibility follows that same state.
TEST_F(PadFixture, TheHoverOverlayShowsWhileThePointerIsOnThePin)
{
    auto pad = Pad("");
    // Found by name like the pin itself: the pin's name plus " Hover", as a child of the pin.
    auto* hover = new SmartComponent("pad Pin Hover");
    hover->setBounds(0, 0, 10, 10);
    // addChildComponent leaves the overlay invisible, unlike addAndMakeVisible, so it starts in
    // the state that the first step expects.
    pad->GetPin()->addChildComponent(hover);
    pad->GetPin()->AddSmartChild(hover);
    // Pad() already ran this once, before the overlay existed. Running it again is what lets the
    // pad pick up the new child.
    pad->UpdateAfterChildrenLoading();
    // The pin rests at (0, 100).
    struct Step
    {
        juce::Point<float> at;
        bool hovered;
    };
    // The pin covers x from 0 to 9 and y from 100 to 109. (50, 50) is inside the pad but off the
    // pin, (9, 101) is on the pin's last column, and (20, 105) is level with it but to its right,
    // which ends the hover.
    const Step steps[] = {{{50, 50}, false}, {{5, 105}, true}, {{9, 101}, true}, {{20, 105}, false}};
    for (const Step& s : steps) {
        pad->mouseMove(At(*pad, s.at.x, s.at.y, s.at.x, s.at.y));
        EXPECT_EQ(pad->IsHovered(), s.hovered) << s.at.toString();
        EXPECT_EQ(hover->isVisible(), s.hovered) << s.at.toString();
    }
}

// With the lock off, two things can show the pin: a press on the pad, or the third parameter being
// on. Turning the lock on keeps it visible regardless of both.
TEST_F(PadFixture, WithoutForceLockThePinShowsOnlyWhileOpenOrPressed)
{
    // The untitled p2 comes third in the list and so takes the role that opens and closes the pin.
    // It is 0 at the start, which is why the pin begins hidden.
    auto pad = Pad("force-lock=\"0\"", kTwoParams + "<multiple_params param=\"p2\"/>");
    SmartComponent* pin = pad->GetPin();
    EXPECT_FALSE(pin->isVisible());
    pad->mouseDown(At(*pad, 50, 50, 50, 50));
    EXPECT_TRUE(pin->isVisible());
    pad->mouseUp(At(*pad, 50, 50, 50, 50));
    EXPECT_FALSE(pin->isVisible());
    P(2).value = 1.0f;
    // Setting the value in the model does not reach the pad by itself; this call makes it read the
    // third parameter and show or hide the pin.
    pad->UpdateViewFromModel(2);
    EXPECT_TRUE(pin->isVisible());
    // ForceLock is reached by name through the slot that the pad registers, with an int argument
    // where 1 means on. Invoke returns false when no such slot matches, hence the ASSERT.
    ASSERT_TRUE(pad->Invoke<void(int)>("ForceLock", 1));
    P(2).value = 0.0f;
    pad->UpdateViewFromModel(2);
    EXPECT_TRUE(pin->isVisible());  // locked: stays
    EXPECT_EQ(WidgetTest::ErrorOf([&] {
                  // A single param attribute gives one parameter, so Y stays unbound and creation
                  // throws.
                  XYPad::Create(nodes.Node("<xypad param=\"p0\"/>"), "pad", nullptr, shared);
              }),
              "XYPad pad: needs to have at least X and Y params.");
    // Creation succeeds without a pin, because children are added only after the pad exists. The
    // missing pin is reported by the next step, once the children are expected to be there.
    std::unique_ptr<XYPad> bare(XYPad::Create(nodes.Node("<xypad>" + kTwoParams + "</xypad>"), "bare", nullptr, shared));
    EXPECT_EQ(WidgetTest::ErrorOf([&] { bare->UpdateAfterChildrenLoading(); }),
              "XYPad bare: needs to have a Pin smartcomponent called \"bare Pin\" inside it.");
}

// A change of value glides over time-ms, while the first placement and a change of the parent's
// size move the pin at once. Gliding starts from the pin's present position, so it only makes
// sense once the pin has been placed.
TEST_F(PadFixture, APinGlidesOverItsTimeOnTheActionClockButNeverOnItsFirstPlacement)
{
    // Declared before the pin so that it is destroyed after it; the pin works out its position
    // from this parent's size.
    SmartComponent parent("area");
    parent.setSize(110, 110);
    std::unique_ptr<XYParameterPin> pin(XYParameterPin::Create(
        nodes.Node("<xyparameterpin time-ms=\"200\" reset-from-parent=\"1\">" + kTwoParams + "</xyparameterpin>"),
        "pin", nullptr, shared));
    P(0).value = 0.1f;
    P(1).value = 1.0f;
    parent.addAndMakeVisible(pin.get());
    // Order matters: the pin needs both a parent and a size before its travel is known. Values 0.1
    // and 1.0 with 100 pixels of travel give left 10 and top 0.
    pin->setSize(10, 10);  // the first placement: at once
    EXPECT_EQ(pin->getPosition(), juce::Point<int>(10, 0));
    ASSERT_NE(pin->GetTimer(), nullptr);
    EXPECT_FALSE(pin->GetTimer()->isTimerRunning());
    P(0).value = 0.0f;
    // Called directly, with the parent's size unchanged, to reach the placement that does not
    // glide. It reads the new X of 0 and moves the pin 10 pixels left without starting the timer.
    pin->parentSizeChanged();  // at once too
    EXPECT_EQ(pin->getPosition(), juce::Point<int>(0, 0));
    ASSERT_NE(pin->GetTimer(), nullptr);
    EXPECT_FALSE(pin->GetTimer()->isTimerRunning());

    P(0).value = 1.0f;
    P(1).value = 0.0f;
    // This is the path that glides: it takes the present corner (0, 0) as the start, the corner
    // for the new values (100, 100) as the target, and the clock's 0 as the start time, then
    // starts the timer. The pin itself moves in the timer's steps.
    pin->UpdateViewFromModel(0);
    EXPECT_TRUE(pin->GetTimer()->isTimerRunning());
    EXPECT_EQ(pin->GetTimer()->getTimerInterval(), 20);
    // The glide is linear in clock time: 20 of 200 ms covers a tenth of the 100 pixels, so 10, and
    // 100 ms covers half. At 200 ms the pin is exactly on its target and the timer stops itself.
    const struct
    {
        int64_t ms;
        juce::Point<int> at;
        bool running;
    } steps[] = {{20, {10, 10}, true}, {100, {50, 50}, true}, {200, {100, 100}, false}};
    for (const auto& s : steps) {
        now = s.ms * 1000000;
        // Called by hand, so the position depends on the clock and not on how many ticks have
        // passed: one call at 100 ms makes up for the steps that were left out.
        pin->GetTimer()->timerCallback();
        EXPECT_EQ(pin->getPosition(), s.at) << s.ms;
        EXPECT_EQ(pin->GetTimer()->isTimerRunning(), s.running) << s.ms;
    }

    // A drag past the parent's edges stops at 0 and 1.
    pin->mouseDown(At(*pin, 5, 5, 5, 5));
    // Screen y grows downwards, so subtracting 400 drags up and raises Y. 400 pixels is four times
    // the travel, hence the clamp on both axes.
    pin->mouseDrag(At(*pin, 5 + 400, 5 - 400, 5, 5));
    EXPECT_EQ(P(0).value, 1.0f);
    EXPECT_EQ(P(1).value, 1.0f);
    pin->mouseDrag(At(*pin, 5 - 400, 5 + 400, 5, 5));
    EXPECT_EQ(P(0).value, 0.0f);
    EXPECT_EQ(P(1).value, 0.0f);
    std::vector<TooltipContent> records;
    // Two parameters are folded into one record: it carries the id of X and a text with both
    // values to three decimals.
    pin->GetControlledParamList(records);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].paramId, 0);
    EXPECT_EQ(records[0].valueText, "X:0.000, Y:0.000");
    ParamTooltipManager tooltips(nullptr);
    const std::string helpLine = tooltips.BuildStatusText(*pin, 2, false, false);
    EXPECT_NE(helpLine.find("X:0.000, Y:0.000"), std::string::npos) << helpLine;
    // Building the line again must give the same text; a record list that grew from one call to
    // the next would show here.
    EXPECT_EQ(tooltips.BuildStatusText(*pin, 2, false, false), helpLine);

    // A double click on the parent resets both to their defaults.
    P(0).defaultValue = 0.5f;
    P(1).defaultValue = 0.25f;
    // The pin starts listening to its parent in this step. The parent must already be set by now,
    // and a double click on it before this call would not reach the pin.
    pin->InitAfterAllGUILoaded();
    parent.mouseDoubleClick(At(parent, 1, 1, 1, 1));
    EXPECT_EQ(P(0).value, 0.5f);
    EXPECT_EQ(P(1).value, 0.25f);
    // Removing the pin does not delete it. The unique_ptr still owns it and destroys it before the
    // parent, which was declared earlier.
    parent.removeChildComponent(pin.get());
}

// The first parameter listed moves the pin horizontally, whatever its title says, unlike the pad,
// which binds titled parameters by role. Listening to the parent depends on reset-from-parent
// alone.
TEST_F(PadFixture, APinTakesItsParametersInTheElementsOrderAndListensToItsParentOnlyForAReset)
{
    struct Case
    {
        const char* label;
        std::string xml;
        int x;  // the parameter that moves horizontally
        int y;
        bool reset;
    };
    const Case cases[] = {
        {"untitled", "<xyparameterpin>" + kTwoParams + "</xyparameterpin>", 0, 1, false},
        // Titles neither reorder nor get refused: the first listed is X.
        {"titled in reverse",
         "<xyparameterpin reset-from-parent=\"true\"><multiple_params param=\"p1\" title=\"Y\"/>"
         "<multiple_params param=\"p0\" title=\"X\"/></xyparameterpin>",
         1, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        P(0) = Param{};
        P(1) = Param{};
        SmartComponent parent("area");
        parent.setSize(110, 110);
        std::unique_ptr<XYParameterPin> pin(XYParameterPin::Create(nodes.Node(c.xml), "pin", nullptr, shared));
        // The listener name is derived from the component's own name plus "_Listener".
        EXPECT_EQ(pin->GetListenerName(), "pin_Listener");
        parent.addAndMakeVisible(pin.get());
        // With both values at 0 this puts the pin at (0, 100), the starting point for the drag
        // below.
        pin->setSize(10, 10);
        pin->mouseDown(At(*pin, 5, 5, 5, 5));
        // From the bottom left corner a quarter across and half way up.
        pin->mouseDrag(At(*pin, 5 + 25, 5 - 50, 5, 5));
        // 25 of 100 pixels to the right adds 0.25 and 50 of 100 upwards adds 0.5. The unequal
        // distances show which parameter got which axis.
        EXPECT_FLOAT_EQ(P(c.x).value, 0.25f);
        EXPECT_FLOAT_EQ(P(c.y).value, 0.5f);
        std::vector<TooltipContent> records;
        pin->GetControlledParamList(records);
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].paramId, c.x);
        EXPECT_EQ(records[0].valueText, "X:0.250, Y:0.500");

        // Only a pin that resets from its parent hears the parent.
        pin->InitAfterAllGUILoaded();
        EXPECT_EQ(pin->IsWatching(&parent), c.reset);
        // Both defaults differ from the dragged values 0.25 and 0.5, so a reset can be told from
        // no reset on either axis.
        P(c.x).defaultValue = 0.75f;
        P(c.y).defaultValue = 0.125f;
        parent.mouseDoubleClick(At(parent, 1, 1, 1, 1));
        EXPECT_FLOAT_EQ(P(c.x).value, c.reset ? 0.75f : 0.25f);
        EXPECT_FLOAT_EQ(P(c.y).value, c.reset ? 0.125f : 0.5f);
        parent.removeChildComponent(pin.get());
    }
}

// ---------------------------------------------------------------- vocal filter

TEST_F(PadFixture, TheVocalHandleStaysOnItsCircleAndMovesOffTheCentreOnce)
{
    std::unique_ptr<VocalFilterComponentXY> vf(VocalFilterComponentXY::Create(
        nodes.Node("<vocalfilter>" + kTwoParams + "</vocalfilter>"), "vocal", nullptr, shared));
    // With a side of 100 a pixel is 0.01 of the range, the centre is (50, 50) and the circle's
    // radius is 50 pixels.
    vf->setSize(100, 100);
    vf->GetForeground().SetColour(juce::Colour(0xff40c0ff));
    vf->UpdateAfterChildrenLoading();
    struct Case
    {
        juce::Point<float> to;
        float x;
        float y;  // the handle's height fraction from the top
    };
    // A corner lies on the diagonal outside the circle, so it is pulled back to radius 0.5 at 45
    // degrees: 0.5 + 0.5 x 0.7071, about 0.854 on each axis.
    const float k = 0.5f + 0.5f * std::sqrt(0.5f);
    // (60, 40) is about 14 pixels from the centre, well inside the radius of 50, so it is taken
    // unchanged. The handle follows the mouse position and not the distance dragged: each row
    // presses at the centre although the previous row left the handle elsewhere.
    const Case cases[] = {{{100, 100}, k, k}, {{0, 0}, 1.0f - k, 1.0f - k}, {{60, 40}, 0.6f, 0.4f}};
    for (const Case& c : cases) {
        vf->mouseDown(At(*vf, 50, 50, 50, 50));
        vf->mouseDrag(At(*vf, c.to.x, c.to.y, 50, 50));
        vf->mouseUp(At(*vf, c.to.x, c.to.y, 50, 50));
        EXPECT_NEAR(vf->GetX(), c.x, 1e-4f);
        EXPECT_NEAR(vf->GetY(), c.y, 1e-4f);
        EXPECT_NEAR(P(0).value, c.x, 1e-4f);
        // The widget keeps its height from the top, while the parameter grows upwards, so Y is
        // flipped on the way out: 0.4 from the top is written as 0.6.
        EXPECT_NEAR(P(1).value, 1.0f - c.y, 1e-4f);
    }
    // A drag to the corner: on the circle of radius half the side.
    vf->mouseDown(At(*vf, 50, 50, 50, 50));
    vf->mouseDrag(At(*vf, 100, 100, 50, 50));
    EXPECT_NEAR(std::hypot(vf->GetX() - 0.5f, vf->GetY() - 0.5f) * 100.0f, 50.0f, 1e-3f);
    Korvane::TestSupport::PaintAndSave(*vf, "widgets/vocalfilter_corner.png");

    // Shown on the desktop the handle follows the parameters.
    vf->addToDesktop(0);
    vf->setVisible(true);
    P(0).value = 0.5f;
    P(1).value = 0.5f;
    vf->UpdateViewFromModel(-1);
    // With both parameters at exactly 0.5 the handle sits on the centre, and this slot moves it
    // off: X to 0.6, and Y to 0.4 as a parameter, which is 0.6 from the top.
    ASSERT_TRUE(vf->Invoke<void()>("initcurrentxy"));
    EXPECT_FLOAT_EQ(P(0).value, 0.6f);
    EXPECT_FLOAT_EQ(P(1).value, 0.4f);
    EXPECT_FLOAT_EQ(vf->GetX(), 0.6f);
    // Remembers the number of writes, since a second call that wrote the same values again would
    // not show in the values themselves.
    const std::size_t writes = P(0).writes.size();
    vf->Invoke<void()>("initcurrentxy");
    EXPECT_EQ(P(0).writes.size(), writes);  // off the centre: nothing
    vf->removeFromDesktop();
}

// ---------------------------------------------------------------- joystick

TEST_F(PadFixture, JoystickFramesAndDragsOnTheGrid)
{
    SliderTest::TempImages images;
    // The frame count comes from the name: "_25" means 25 frames, with no image-nb given. A
    // picture 50 pixels high then yields frames of 50 / 25 = 2 pixels.
    const std::string strip = images.Write("stick_25.png", juce::Colours::grey, 50, 50);
    std::unique_ptr<Joystick> j(
        Joystick::Create(nodes.Node("<joystick image=\"" + strip + "\">" + kTwoParams + "</joystick>"), "joy", nullptr,
                         shared));
    EXPECT_EQ(j->GetNumberOfImages(), 25);
    EXPECT_EQ(j->getBounds(), juce::Rectangle<int>(0, 0, 50, 2));  // one picture: 25 frames stacked
    struct Frame
    {
        float x;
        float y;
        int frame;
    };
    // 25 frames form a 5 x 5 grid, counted from 1 along each row from the top left. Y 1 is the top
    // row, so (0, 1) is frame 1; (0, 0) is the bottom left, 4 x 5 + 1 = 21; the centre is row 3,
    // column 3, so 2 x 5 + 3 = 13.
    const Frame frames[] = {{0.0f, 1.0f, 1}, {1.0f, 0.0f, 25}, {0.5f, 0.5f, 13}, {0.0f, 0.0f, 21}};
    for (const Frame& f : frames) {
        P(0).value = f.x;
        P(1).value = f.y;
        // One call is enough for both axes: it names parameter 0, yet the frame also reflects the
        // new Y.
        j->UpdateViewFromModel(0);
        EXPECT_EQ(j->GetCurrentFrame(), f.frame) << f.x << "," << f.y;
    }

    struct Drag
    {
        float dx;
        float dy;
        int mods;
        float x;
        float y;
    };
    // The same 250 pixels give 1.0 plainly but 0.0625 with ctrl held, a sixteenth as much.
    const Drag drags[] = {
        {250, 0, 0, 1.0f, 0.0f},                                  // right: x by 1, y unchanged
        {250, 0, juce::ModifierKeys::ctrlModifier, 0.0625f, 0.0f},
        {0, -250, 0, 0.0f, 1.0f},                                 // up raises y
    };
    for (const Drag& d : drags) {
        P(0) = Param{};
        P(1) = Param{};
        j->mouseDown(At(*j, 25, 25, 25, 25, d.mods));
        j->mouseDrag(At(*j, 25 + d.dx, 25 + d.dy, 25, 25, d.mods));
        j->mouseUp(At(*j, 25 + d.dx, 25 + d.dy, 25, 25, d.mods));
        EXPECT_FLOAT_EQ(P(0).value, d.x);
        EXPECT_FLOAT_EQ(P(1).value, d.y);
        // The gesture is opened and closed around the whole drag on both parameters, including the
        // one whose value does not change: in the first two rows Y stays at 0 but its journal
        // still ends with "end".
        EXPECT_EQ(P(0).journal.front(), "begin");
        EXPECT_EQ(P(1).journal.back(), "end");
    }
    // The tooltip's one line holds both values.
    std::vector<TooltipContent> lines;
    j->GetParamDisplayInfos(lines);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].valueText, "X:0.000, Y:1.000");
    EXPECT_EQ(lines[0].paramId, 0);
    // The help line is rebuilt from the same list on every hover.
    ParamTooltipManager tooltips(nullptr);
    const std::string helpLine = tooltips.BuildStatusText(*j, 2, false, false);
    // (then the description of the displayed parameter)
    EXPECT_EQ(helpLine.rfind(lines[0].displayName + ": X:0.000, Y:1.000 [", 0), 0u) << helpLine;
    EXPECT_EQ(tooltips.BuildStatusText(*j, 2, false, false), helpLine);
    j->mouseDoubleClick(At(*j, 25, 25, 25, 25));
    EXPECT_EQ(P(0).value, 0.5f);
    EXPECT_EQ(P(1).value, 0.5f);

    // Turned by 45 degrees: the pad's corners become the middles of the grid's edges.
    std::unique_ptr<Joystick> rotated(Joystick::Create(
        nodes.Node("<joystick rotate=\"1\" image=\"" + strip + "\">" + kTwoParams + "</joystick>"), "rot", nullptr,
        shared));
    EXPECT_EQ(rotated->FrameFor(0.5f, 0.5f), 13);
    // Row 3, column 5 of the grid: 2 x 5 + 5 = 15. The next one is row 3, column 1: 2 x 5 + 1 =
    // 11.
    EXPECT_EQ(rotated->FrameFor(1.0f, 1.0f), 15);  // right edge, middle row
    EXPECT_EQ(rotated->FrameFor(0.0f, 0.0f), 11);  // left edge, middle row
    float dx = 10.0f, dy = 0.0f;
    // A plain 45 degree turn would make (10, 0) into about (7.07, 7.07). The result (10, 10) is
    // that turn stretched by the square root of two.
    rotated->TransformDelta(dx, dy);
    EXPECT_NEAR(dx, 10.0f, 1e-3f);
    EXPECT_NEAR(dy, 10.0f, 1e-3f);

    // The widget editor's table: the base component's entries, the frame
    // count and the rotated flag.
    const auto& table = rotated->GetAttributeDescriptions();
    EXPECT_EQ(table.name, "joystick");
    EXPECT_EQ(table.descriptions.count("x"), 1u);
    // The count was taken from the file name, yet the table reports it as if it had been given as
    // image-nb.
    EXPECT_EQ(table.descriptions.at("image-nb").getter(*rotated).ToInt(), 25);
    EXPECT_TRUE(table.descriptions.at("rotate").getter(*rotated).ToBool());
    // Writing through the table changes the live widget: the next FrameFor already uses the
    // unrotated grid.
    table.descriptions.at("rotate").setter(*rotated, AttributeValue(false));
    EXPECT_EQ(rotated->FrameFor(1.0f, 1.0f), 5);  // back on the plain grid: top right

    // 24 pictures make a 4 x 4 grid; a name without a count needs "image-nb".
    std::unique_ptr<Joystick> four(Joystick::Create(
        nodes.Node("<joystick image=\"" + images.Write("pad_24.png", juce::Colours::grey) + "\">" + kTwoParams +
                   "</joystick>"),
        "four", nullptr, shared));
    // The square root of 24 is about 4.9, so the side is 4. X 1 with Y 0 is the bottom right cell,
    // 4 x 4 = 16, and the pictures after that are not reached through the grid.
    EXPECT_EQ(four->FrameFor(1.0f, 0.0f), 16);
    const std::string bare = images.Write("pad.png", juce::Colours::grey);
    // A strip named with its count that is not on disk.
    const std::string missing =
        juce::File(bare).getParentDirectory().getChildFile("gone_16.png").getFullPathName().toStdString();
    struct Failure
    {
        std::string attributes;
        std::string message;
    };
    // mapping-min and mapping-max belong together: giving only the first makes the second
    // required. That row sets image-nb so that the missing count is not reported instead.
    const Failure failures[] = {
        {"image=\"" + bare + "\"", "j: Attribute (image-nb) required not defined"},
        {"image-nb=\"4\" mapping-min=\"0\" image=\"" + bare + "\"", "j: Attribute (mapping-max) required not defined"},
        {"image=\"" + missing + "\"", "j: Can't find image " + missing + " for joystick j"},
    };
    for (const Failure& f : failures)
        EXPECT_EQ(WidgetTest::ErrorOf([&] {
                      Joystick::Create(nodes.Node("<joystick " + f.attributes + ">" + kTwoParams + "</joystick>"), "j",
                                       nullptr, shared);
                  }),
                  f.message)
            << f.attributes;
}

// ---------------------------------------------------------------- ribbon

// Under the pointer, the frame is drawn again in the joystick's own
// "hover-color", also when it is the colour of its background; without one
// of its own, with a transparent one, or away from the pointer, it is not.
TEST_F(PadFixture, TheJoystickFrameUnderThePointerTakesItsOwnHoverColour)
{
    SliderTest::TempImages images;
    const std::string strip = images.Write("stick.png", juce::Colours::white);
    // The first frame as a file of its own, named by the strip's name with the frame number added.
    images.Write("stick1.png", juce::Colours::white);
    for (const SliderTest::HoverTintCase& c : SliderTest::HoverTintCases(true)) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<Joystick> j(Joystick::Create(
            nodes.Node("<joystick image=\"" + strip + "\" image-nb=\"1\">" + kTwoParams + "</joystick>"), "joy",
            nullptr, shared));
        j->SetAttribute("bg-color", AttributeValue(juce::Colour(0xFFFF0000u)));
        // A case without a colour leaves the attribute unset, which is different from setting a
        // transparent one; both must end without a tint.
        if (c.hover)
            j->SetAttribute("hover-color", AttributeValue(juce::Colour(*c.hover)));
        j->setSize(10, 10);
        // Calls the image step alone with the joystick's hover drawable, so the red background set
        // above is not painted by the component here.
        const juce::Image out = SliderTest::PaintWithPointer(
            *j, c.pointerOver, [&](juce::Graphics& g) { j->PaintImage(g, j->GetHoverDrawable()); });
        EXPECT_EQ(out.getPixelAt(5, 5).getARGB(), c.expected);
    }
}

TEST_F(PadFixture, TheRibbonMovesFromItsTouchPointAndSpringsBack)
{
    SliderTest::TempImages images;
    // The picture is 20 pixels wide, which matters further down, where its width enters the
    // computed position.
    const std::string dot = images.Write("dot.png", juce::Colours::white, 20, 20);
    const auto build = [&] {
        std::unique_ptr<Ribbon> r(
            Ribbon::Create(nodes.Node("<ribbon param=\"p0\" image=\"" + dot + "\"/>"), "ribbon", nullptr, shared));
        r->setSize(101, 20);  // 100 pixels of travel
        return r;
    };
    struct Case
    {
        float touch;
        float to;
        int touchX;
        float value;
    };
    // The value is 0.5 plus the distance from the touch point over twice the travel: from 3 to 100
    // is 97 pixels, so 0.5 + 97 / 200 = 0.985. A touch at 99 snaps to the full width 101, so
    // dragging to 1 gives 0.5 - 100 / 200 = 0. Without the snap, a touch near an edge could not
    // reach the far end of the range.
    const Case cases[] = {
        {2.0f, 100.0f, 0, 1.0f},     // within 2 % of the left edge: the edge
        {3.0f, 100.0f, 3, 0.985f},
        {99.0f, 1.0f, 101, 0.0f},    // within 2 % of the right edge
        {50.0f, 0.0f, 50, 0.25f},
        {50.0f, 100.0f, 50, 0.75f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.touch);
        P(0) = Param{};
        // 0.5 is the ribbon's rest value; a fresh parameter is moved there first so that the touch
        // begins from rest.
        P(0).value = 0.5f;
        auto r = build();
        r->mouseDown(At(*r, c.touch, 10, c.touch, 10));
        EXPECT_TRUE(P(0).writes.empty());  // a touch changes nothing
        EXPECT_EQ(r->GetTouchX(), c.touchX);
        r->mouseDrag(At(*r, c.to, 10, c.touch, 10));
        EXPECT_NEAR(P(0).value, c.value, 1e-5f);
        r->mouseUp(At(*r, c.to, 10, c.touch, 10));
        // Letting go writes the centre again, and that last write is still inside the gesture:
        // "end" comes after it.
        EXPECT_EQ(P(0).value, 0.5f);
        EXPECT_FALSE(P(0).notifies.back());
        EXPECT_EQ(P(0).journal.front(), "begin");
        EXPECT_EQ(P(0).journal.back(), "end");
    }

    // A press and release without a move writes only the centre, once.
    P(0) = Param{};
    P(0).value = 0.5f;
    auto r = build();
    r->mouseDown(At(*r, 50, 10, 50, 10));
    r->mouseUp(At(*r, 50, 10, 50, 10));
    EXPECT_EQ(P(0).writes, std::vector<float>{0.5f});

    // A change from elsewhere shows the picture at 0.8 of the usable width;
    // back at the centre it hides one second later by the action clock.
    auto shown = build();
    EXPECT_FALSE(shown->IsShown());
    P(0).value = 0.8f;
    // The picture shows without any touch, because a value away from 0.5 that arrives from the
    // model is enough.
    shown->UpdateViewFromModel(0);
    EXPECT_TRUE(shown->IsShown());
    EXPECT_EQ(shown->GetPictureX(), 64);  // 100 x 0.8 - 20 x 0.8
    // Its picture over a dark strip.
    juce::Image image(juce::Image::ARGB, 101, 20, true);
    {
        // The inner scope ends the graphics context before the image is saved and its pixels are
        // read.
        juce::Graphics g(image);
        g.fillAll(juce::Colour(0xff303038));
        shown->PaintContent(g);
    }
    Korvane::TestSupport::SaveArtefactPng(image, "widgets/ribbon_at_0.8.png");
    // The picture covers x from 64 to 83, so column 70 is on it and column 30 shows the strip
    // behind.
    EXPECT_EQ(image.getPixelAt(70, 10).getARGB(), 0xffffffffu);
    EXPECT_EQ(image.getPixelAt(30, 10).getARGB(), 0xff303038u);
    P(0).value = 0.5f;
    shown->UpdateViewFromModel(0);
    // Hiding is delayed: a return to the centre only starts the timer, and the clock, still at 0,
    // marks the beginning of the second.
    EXPECT_TRUE(shown->isTimerRunning());
    // One millisecond short of the delay a tick must change nothing; at exactly 1000 ms the next
    // tick hides the picture and stops the timer.
    now = 999 * int64_t{1000000};
    shown->timerCallback();
    EXPECT_TRUE(shown->IsShown());
    now = 1000 * int64_t{1000000};
    shown->timerCallback();
    EXPECT_FALSE(shown->IsShown());
    EXPECT_FALSE(shown->isTimerRunning());
}

TEST_F(PadFixture, BadAttributesOfThePadsAndStripsFailTheirCreation)
{
    EXPECT_EQ(WidgetTest::ErrorOf([&] { Ribbon::Create(nodes.Node("<ribbon param=\"p0\"/>"), "r", nullptr, shared); }),
              "Attribute (image) required not defined");
    // A strip bound to no parameter would drive nothing.
    EXPECT_EQ(WidgetTest::ErrorOf([&] {
                  // The image path is bad as well, but the missing parameter is what gets
                  // reported, so the binding is checked before the picture is loaded.
                  Ribbon::Create(nodes.Node("<ribbon image=\"/nonexistent/dot.png\"/>"), "r", nullptr, shared);
              }),
              "Attribute (param) required not defined");
    EXPECT_EQ(WidgetTest::ErrorOf([&] {
                  Ribbon::Create(nodes.Node("<ribbon param=\"p0\" image=\"/nonexistent/dot.png\"/>"), "r", nullptr,
                                 shared);
              }),
              "Can't find image /nonexistent/dot.png for ribbon r");
    // A time that is not a number is an error and does not fall back to no glide.
    EXPECT_THROW(XYParameterPin::Create(nodes.Node("<xyparameterpin time-ms=\"soon\">" + kTwoParams + "</xyparameterpin>"),
                                        "pin", nullptr, shared),
                 std::invalid_argument);
    EXPECT_THROW(XYPad::Create(nodes.Node("<xypad force-lock=\"x\">" + kTwoParams + "</xypad>"), "pad", nullptr, shared),
                 std::invalid_argument);
    // Switches accept "true", "1" and "0" elsewhere here, but "yes" is refused. Only part of the
    // message is compared, the part that names the attribute.
    EXPECT_NE(WidgetTest::ErrorOf([&] {
                  XYPad::Create(nodes.Node("<xypad jump-to-mouse=\"yes\">" + kTwoParams + "</xypad>"), "pad", nullptr,
                                shared);
              }).find("Invalid argument for attribute jump-to-mouse"),
              std::string::npos);
}

// ---------------------------------------------------------------- the builder

using PadBuilderTest = BuilderTest::BuilderFixture;

// Goes through the whole path from text to widgets: element names select the classes, param
// attributes name parameters added to the builder beforehand, and nested elements become children.
TEST_F(PadBuilderTest, TheRegisteredNamesBuildTheirWidgetsFromADescription)
{
    builder->AddParam(1, "X", {}, 0.25f);
    builder->AddParam(2, "Y", {}, 0.75f);
    ASSERT_TRUE(Build(R"(<rootnode><components>
        <fader title="f" param="X" style="kVerticalBar" x="0" y="0" w="20" h="100"/>
        <xypad title="pad" x="30" y="0" w="110" h="110">
          <multiple_params param="X"/><multiple_params param="Y"/>
          <smartcomponent title="pad Pin" x="0" y="0" w="10" h="10"/>
        </xypad>
        <vocalfilter title="v" x="0" y="120" w="50" h="50"><multiple_params param="X"/><multiple_params param="Y"/></vocalfilter>
      </components></rootnode>)"))
        << Error();
    auto* fader = dynamic_cast<Slider*>(Comp("f"));
    ASSERT_NE(fader, nullptr);
    EXPECT_EQ(fader->GetStyle(), kVerticalBar);
    EXPECT_EQ(fader->GetInitialHeight(), 100);
    auto* pad = dynamic_cast<XYPad*>(Comp("pad"));
    ASSERT_NE(pad, nullptr);
    ASSERT_EQ(pad->GetPin(), Comp("pad Pin"));
    // The description puts the pin at (0, 0), but loading moves it to where X 0.25 and Y 0.75
    // belong, so its own x and y are overridden.
    EXPECT_EQ(pad->GetPin()->getPosition(), juce::Point<int>(25, 110 - 75 - 10));
    EXPECT_NE(dynamic_cast<VocalFilterComponentXY*>(Comp("v")), nullptr);

    // An exception thrown while the pad is being completed does not leave Build: it comes back as
    // false, with the text in Error().
    EXPECT_FALSE(Build(R"(<rootnode><components>
        <xypad title="lonely" x="0" y="0" w="50" h="50"><multiple_params param="X"/><multiple_params param="Y"/></xypad>
      </components></rootnode>)"));
    EXPECT_NE(Error().find("XYPad lonely: needs to have a Pin smartcomponent called \"lonely Pin\" inside it."),
              std::string::npos)
        << Error();
}

TEST_F(PadBuilderTest, AnXYPadParameterTitledOutsideItsRolesFailsTheBuild)
{
    builder->AddParam(1, "X", {}, 0.25f);
    builder->AddParam(2, "Y", {}, 0.75f);
    // Y is listed first on purpose. Bound by order instead of title, the pin would land at (75,
    // 75) and not at (25, 25).
    ASSERT_TRUE(Build(R"(<rootnode><components>
        <xypad title="pad" x="0" y="0" w="110" h="110">
          <multiple_params param="Y" title="XYPad Y"/><multiple_params param="X" title="XYPad X"/>
          <smartcomponent title="pad Pin" x="0" y="0" w="10" h="10"/>
        </xypad>
      </components></rootnode>)"))
        << Error();
    auto* pad = dynamic_cast<XYPad*>(Comp("pad"));
    ASSERT_NE(pad, nullptr);
    EXPECT_EQ(pad->GetPin()->getPosition(), juce::Point<int>(25, 110 - 75 - 10));

    EXPECT_FALSE(Build(R"(<rootnode><components>
        <xypad title="odd" x="0" y="0" w="110" h="110">
          <multiple_params param="X" title="XYPad X"/><multiple_params param="Y" title="Wobble"/>
          <smartcomponent title="odd Pin" x="0" y="0" w="10" h="10"/>
        </xypad>
      </components></rootnode>)"));
    EXPECT_NE(Error().find("odd : unsupported parameter Wobble"), std::string::npos) << Error();
}

// The joystick's frame is its image step: the node's background, border and
// label are painted around it as on any component.
TEST_F(PadBuilderTest, TheJoystickPaintsItsFrameOverItsBackgroundAndUnderItsBorder)
{
    builder->AddParam(1, "X", {}, 0.5f);
    builder->AddParam(2, "Y", {}, 0.5f);
    // One frame: grey on its left half, transparent on its right half.
    juce::Image frame(juce::Image::ARGB, 40, 40, true);
    // Only the left half is filled; the image was created cleared, so the right half stays
    // transparent and lets the background through.
    frame.clear({0, 0, 20, 40}, juce::Colour(0xFF808080u));
    // The strip's picture, and its one frame as a file of its own.
    for (const char* name : {"stick.png", "stick1.png"}) {
        // The stream is destroyed at the end of each turn, which flushes the file to disk before
        // the build below reads it.
        juce::FileOutputStream out(juce::File(folder->Path(name)));
        ASSERT_TRUE(juce::PNGImageFormat().writeImageToStream(frame, out));
    }
    // With image-nb 1 the single frame is shown whatever the values, and at 40 x 40 it matches the
    // component, so image pixels and component pixels coincide.
    ASSERT_TRUE(Build(R"(<rootnode><components>
        <joystick title="joy" x="0" y="0" w="40" h="40" image=")" + folder->Path("stick.png") +
                      R"(" image-nb="1" bg-color="FF0000FF" border-color="FFFF0000" border-thickness="2">
          <multiple_params param="X"/><multiple_params param="Y"/>
        </joystick></components></rootnode>)"))
        << Error();
    auto* joystick = dynamic_cast<Joystick*>(Comp("joy"));
    ASSERT_NE(joystick, nullptr);
    const juce::Image image = Korvane::TestSupport::PaintAndSave(*joystick, "widgets/joystick.png");
    EXPECT_EQ(image.getPixelAt(10, 20), juce::Colour(0xFF808080u)) << "the frame";
    EXPECT_EQ(image.getPixelAt(30, 20), juce::Colour(0xFF0000FFu)) << "the background beside it";
    // Allows some blending at the border instead of asking for an exact colour.
    const auto red = [](juce::Colour c) { return c.getRed() > 200 && c.getGreen() < 50 && c.getBlue() < 50; };
    // Column 39 has the background under the border and column 0 has the frame's grey half, so the
    // two checks together show the border drawn after both.
    EXPECT_TRUE(red(image.getPixelAt(39, 20))) << "the border over both";
    EXPECT_TRUE(red(image.getPixelAt(0, 20)));
}

}  // namespace
}  // namespace PadTest
