// The legacy knobs and faders built by their creators from element text,
// driven by synthesised mouse events against recording parameter
// controllers, their reset timer on the action clock, typed values, the
// double knob and the hoverable knob, and pictures of the styles.
#include <cmath>
#include <cstdio>
#include <functional>
#include <optional>
#include <stdexcept>

#include "BuilderTestSupport.h"
#include "SliderTestSupport.h"
#include "jucekorvanelib/actions/ClickAndDragSelector.h"
#include "jucekorvanelib/DeclarativeUI/ActionClock.h"
#include "jucekorvanelib/DeclarativeUI/SimulatedMouseEvent.h"
#include "jucekorvanelib/widgets/knobs/DoubleSlider.h"
#include "jucekorvanelib/widgets/knobs/HoverableSlider.h"
#include "jucekorvanelib/widgets/knobs/OpenGLSlider.h"
#include "jucekorvanelib/graphics/AColour.h"
#include "jucekorvanelib/widgets/knobs/Slider.h"
#include "testsupport/Artefacts.h"

namespace KnobTest {
namespace {

using namespace Korvane::JuceKorvaneLib;
using SliderTest::Param;

// Each test case gets a fresh one of these. The helpers return the slider in a unique_ptr that the
// test owns, while P(i), nodes and shared come from the base fixture. The tests set P(i) directly
// to play the host's side and read its journal and writes to see what the slider sent.
class KnobFixture : public SliderTest::SliderFixture
{
protected:
    // Some tests install a clock source that captures this fixture. The clock is static and
    // outlives the test, so the source has to be dropped here, or a later reading would call into
    // a destroyed object.
    void TearDown() override { DeclarativeUI::ActionClock::Reset(); }
    // The knob of the element, with the colours that the builder reads for
    // every element.
    std::unique_ptr<Slider> Knob(const std::string& xml)
    {
        const XmlNode* node = nodes.Node(xml);
        // Create hands back a raw pointer that is wrapped at once, so the slider is freed when the
        // test ends or an assertion leaves it early. The name "knob" given here reappears in the
        // error texts that the tests compare.
        std::unique_ptr<Slider> s(Slider::Create(node, "knob", nullptr, shared));
        if (const XmlAttribute* a = node->first_attribute("bg-color"))
            s->SetBackgroundColour(AColour::GetColourFromAttribute(a, shared));
        if (const XmlAttribute* a = node->first_attribute("fg-color"))
            s->GetForeground().SetColour(AColour::GetColourFromAttribute(a, shared));
        if (const XmlAttribute* a = node->first_attribute("text-color"))
            s->SetTextColour(AColour::GetColourFromAttribute(a, shared));
        return s;
    }
    // Unlike Knob(), this helper leaves the colour attributes unread, and it names the slider
    // "double", which is the prefix that the refusal message carries further down.
    std::unique_ptr<Slider> DoubleKnob(const std::string& xml)
    {
        return std::unique_ptr<Slider>(DoubleSlider::Create(nodes.Node(xml), "double", nullptr, shared));
    }
    // A press at (x, y), a move by (dx, dy) pixels and a release there.
    static void Drag(Slider& s, float x, float y, float dx, float dy, juce::ModifierKeys mods = {})
    {
        // The three events share the modifiers, and the release is at the point of the last move,
        // so it adds no travel of its own. Screen y grows downwards, so a negative dy is a drag up
        // and raises the value of a slider that is not reversed.
        s.mouseDown(SliderTest::Mouse(s, x, y, mods));
        s.mouseDrag(SliderTest::Mouse(s, x + dx, y + dy, mods));
        s.mouseUp(SliderTest::Mouse(s, x + dx, y + dy, mods));
    }
    // The time in nanoseconds that the clock source returns in the reset tests. It moves only when
    // a test adds to it, which makes the ramps independent of the speed of the machine.
    int64_t now = 0;
};

// The table runs from the attributes to what the built slider reports. A row with an error text is
// expected to fail in Create; the other rows have to build and then match both the frame count and
// the inner width.
TEST_F(KnobFixture, FrameCountsImagesAndInnerWidthsFromTheAttributes)
{
    SliderTest::TempImages images;
    // The number at the end of this name stands in for "image-nb": the first row gives no such
    // attribute and still gets 64 frames. The second row does the same with "wheel.png", which has
    // no number, and is refused.
    const std::string named = images.Write("wheel_64", juce::Colours::red);
    const std::string plain = images.Write("wheel.png", juce::Colours::red);
    struct Case
    {
        std::string xml;
        int frames;
        float innerWidth;
        const char* error;  // the start of the build's message, "" when it builds
    };
    // An inner width outside its range falls back to the full width and is not clamped to the
    // nearer end: -0.2 gives 1.0, not 0. An unknown style name is no error either, as the "kBogus"
    // row builds with its 8 frames.
    const Case cases[] = {
        {"<knob param=\"p0\" image=\"" + named + "\"/>", 64, 1.0f, ""},
        {"<knob param=\"p0\" image=\"" + plain + "\"/>", 0, 1.0f, "Attribute (image-nb) required not defined"},
        {"<knob param=\"p0\" image-nb=\"8\" image=\"" + plain + "\"/>", 8, 1.0f, ""},
        {"<fader param=\"p0\" style=\"kVerticalFader\" image=\"" + plain + "\"/>", 0, 1.0f, ""},
        {"<fader param=\"p0\" style=\"kVerticalBar\" inner-width=\"1.5\"/>", 0, 1.0f, ""},
        {"<fader param=\"p0\" style=\"kVerticalBar\" inner-width=\"-0.2\"/>", 0, 1.0f, ""},
        {"<fader param=\"p0\" style=\"kVerticalBar\" inner-width=\"0.5\"/>", 0, 0.5f, ""},
        {"<knob param=\"p0\" style=\"kBogus\" image-nb=\"8\" image=\"" + plain + "\"/>", 8, 1.0f, ""},
        {"<knob param=\"p0\" image-nb=\"4\" image=\"/nonexistent/dial.png\"/>", 0, 1.0f, "Can't find image strip"},
        {"<fader param=\"p0\" style=\"kVerticalBar\" mapping-min=\"0\"/>", 0, 1.0f,
         "Attribute (mapping-max) required not defined"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        if (*c.error != '\0') {
            // rfind with position 0 can match only at the very start, so a result of 0 means that
            // the message begins with the expected text. The paths that may follow are left out of
            // the comparison. The build on the next line runs only when the check fails, to print
            // the whole message.
            EXPECT_EQ(WidgetTest::ErrorOf([&] { Knob(c.xml); }).rfind(c.error, 0), 0u)
                << WidgetTest::ErrorOf([&] { Knob(c.xml); });
            continue;
        }
        std::unique_ptr<Slider> s;
        ASSERT_NO_THROW(s = Knob(c.xml));
        EXPECT_EQ(s->GetImageCount(), c.frames);
        EXPECT_EQ(s->GetInnerWidth(), c.innerWidth);
    }
}

TEST_F(KnobFixture, AnImageOfOneFrameIsBoundAsItIsWrittenAndNoImageBindsNone)
{
    SliderTest::TempImages images;
    const std::string cap = images.Write("cap.png", juce::Colours::red);
    // Only the first frame of "solo.png" exists, not the file itself.
    const std::string frame = images.Write("solo1.png", juce::Colours::red);
    // Cuts the five characters "1.png" from the end of the path and puts ".png" back, so
    // ".../solo1.png" becomes ".../solo.png" in the same folder. The path then names a strip whose
    // first frame exists, which must not be enough for a single image.
    const std::string solo = frame.substr(0, frame.size() - std::string("1.png").size()) + ".png";
    struct Case
    {
        std::string image;
        const char* error;  // "" when it builds
        bool drawable;      // an image is there to draw
    };
    const Case cases[] = {
        {cap, "", true},
        {"NO_IMAGE", "", false},
        {solo, "Can't find image ", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.image);
        const std::string xml = "<fader param=\"p0\" style=\"kVerticalFader\" image=\"" + c.image + "\"/>";
        if (*c.error != '\0') {
            // The whole message is compared here, including the path as it was written in the
            // element and the slider's name from Knob().
            EXPECT_EQ(WidgetTest::ErrorOf([&] { Knob(xml); }), c.error + c.image + " for slider knob");
            continue;
        }
        std::unique_ptr<Slider> s;
        ASSERT_NO_THROW(s = Knob(xml));
        // HasImage says only that the key "image" is bound. With NO_IMAGE it is still true while
        // the image itself is invalid, so code that wants to draw has to ask isValid() as well.
        EXPECT_TRUE(s->HasImage("image"));
        EXPECT_EQ(s->GetImage("image").isValid(), c.drawable);
    }
}

TEST_F(KnobFixture, AFrameCountThatIsNoIntegerRaisesTheStandardConversionErrors)
{
    SliderTest::TempImages images;
    const std::string plain = images.Write("wheel.png", juce::Colours::red);
    struct Case
    {
        const char* count;
        const char* error;
    };
    // Both the type and the text are pinned. The texts are the wording that MSVC's library uses
    // for std::stoi; other standard libraries word what() differently. The second count is made
    // only of digits but exceeds the 2147483647 of a 32-bit int, hence the other exception type.
    const Case cases[] = {
        {"many", "invalid_argument: invalid stoi argument"},
        {"99999999999", "out_of_range: stoi argument out of range"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        std::string error = "no error";
        // The exceptions are caught by type here because the type is part of what is tested. The
        // two classes are siblings under std::logic_error, so the order of the handlers does not
        // matter, and an exception of another type escapes and fails the test.
        try {
            Knob("<knob param=\"p0\" image-nb=\"" + std::string(c.count) + "\" image=\"" + plain + "\"/>");
        } catch (const std::invalid_argument& e) {
            error = std::string("invalid_argument: ") + e.what();
        } catch (const std::out_of_range& e) {
            error = std::string("out_of_range: ") + e.what();
        }
        EXPECT_EQ(error, c.error);
    }
}

// The expected frames follow floor(value x 4) + 1, held to 4 at the top. A feedback of 0.6 gives
// floor(2.4) + 1 = 3. With three values, 0.7 falls in the last third, is shown as 1.0 and gives
// frame 4; reversed, it is shown as 0.0 and gives frame 1.
TEST_F(KnobFixture, TheGhostFrameIsTheFrameOfTheFeedbackInViewSpace)
{
    SliderTest::TempImages images;
    const std::string strip = images.Write("dial.png", juce::Colours::red);
    for (int i = 1; i <= 4; ++i)
        images.Write("dial" + std::to_string(i) + ".png", juce::Colours::red);
    struct Case
    {
        bool reversed;
        int nbValues;  // 0: continuous
        float feedback;
        int ghostFrame;
    };
    const Case cases[] = {
        {false, 0, 0.6f, 3},
        {true, 0, 0.9f, 1},   // mirrored to 0.1
        {true, 0, 0.1f, 4},
        {false, 3, 0.3f, 1},  // the first of three values
        {false, 3, 0.7f, 4},  // the last
        {true, 3, 0.7f, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.reversed) + " " + std::to_string(c.nbValues) + " " + std::to_string(c.feedback));
        // The parameter keeps its state from one row to the next, so the count of values is
        // written in every pass, also when it goes back to 0.
        P(0).nbValues = c.nbValues;
        auto s = Knob(std::string("<knob param=\"p0\" image-nb=\"4\" show-ghost=\"1\" style-reverse=\"") +
                      (c.reversed ? "1" : "0") + "\" image=\"" + strip + "\"/>");
        s->NotifyFeedbackValue(0, c.feedback);
        EXPECT_EQ(s->GetGhostFrameNumber(), c.ghostFrame);
    }
}

TEST_F(KnobFixture, AHalfInnerWidthBarFillsTheMiddleOfItsWidth)
{
    P(0).value = 0.5f;
    auto s = Knob("<fader param=\"p0\" style=\"kVerticalBar\" inner-width=\"0.5\" bg-color=\"ff000080\""
                  " fg-color=\"ffffff00\"/>");
    // The odd width makes the rounding visible: half of 41 is 20.5, and rounding down would leave
    // the column at x 30 empty. The rest, 41 - 21 = 20, is split evenly, so the bar covers x 10 to
    // 30 and the pixels at 9 and 31 stay transparent.
    s->setSize(41, 100);
    const juce::Image image = Korvane::TestSupport::PaintAndSave(*s, "widgets/knob_vertical_bar_inner_half.png");
    // ceil(41 x 0.5) = 21 pixels from x 10: the track, and the lower half filled.
    EXPECT_EQ(image.getPixelAt(9, 75).getAlpha(), 0);
    EXPECT_EQ(image.getPixelAt(10, 75).getARGB(), 0xffffff00u);
    EXPECT_EQ(image.getPixelAt(30, 75).getARGB(), 0xffffff00u);
    EXPECT_EQ(image.getPixelAt(31, 75).getAlpha(), 0);
    EXPECT_EQ(image.getPixelAt(20, 25).getARGB(), 0xff000080u);
}

TEST_F(KnobFixture, DiscreteValuesAreShownAtTheirSteps)
{
    P(0).nbValues = 5;
    struct Case
    {
        float x;
        float shown;
    };
    // Five values lie at 0, 0.25, 0.5, 0.75 and 1, because five values have four gaps. An input of
    // 0.3 falls in the second fifth of the range, so it has index 1 and is shown as 1/4 = 0.25.
    // The reversed fader shows one minus the same step.
    const Case cases[] = {{0.99f, 1.0f}, {0.5f, 0.5f}, {0.3f, 0.25f}, {0.0f, 0.0f}};
    auto plain = Knob("<fader param=\"p0\" style=\"kVerticalBar\"/>");
    auto reversed = Knob("<fader param=\"p0\" style=\"kVerticalBar\" style-reverse=\"1\"/>");
    EXPECT_EQ(plain->GetNbValues(), 5);
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(plain->QuantizeValue(c.x), c.shown) << c.x;
        EXPECT_FLOAT_EQ(reversed->QuantizeValue(c.x), 1.0f - c.shown) << c.x;
    }
}

// The change of the value is the vertical travel divided by the sensitivity in pixels. The first
// part checks that through complete drags, and the second asks for the sensitivity itself in two
// cases where it depends on the size of the slider.
TEST_F(KnobFixture, ADragMovesTheValueByItsPixelsOverTheSensitivity)
{
    struct Case
    {
        const char* attributes;
        juce::ModifierKeys mods;
        float start;
        float pixelsUp;
        float expected;
    };
    // 25 / 250 and 400 / 4000 both add 0.1. The long drags add 87.5 / 250 = 0.35: from 0.9 that
    // reaches 1.25, which a circular slider wraps to 0.25 and another one clamps to 1. Downwards,
    // 0.1 - 0.35 = -0.25 wraps to 0.75.
    const Case cases[] = {
        {"", {}, 0.5f, 25.0f, 0.6f},                                                     // 250 px
        {"fine-tune=\"1\"", juce::ModifierKeys::ctrlModifier, 0.5f, 400.0f, 0.6f},       // 4000 px
        {"fine-tune=\"1\"", {}, 0.5f, 25.0f, 0.6f},                                      // fine without Ctrl: 250
        {"circular=\"1\"", {}, 0.9f, 87.5f, 0.25f},                                      // wraps past 1
        {"circular=\"1\"", {}, 0.1f, -87.5f, 0.75f},                                     // and below 0
        {"", {}, 0.9f, 87.5f, 1.0f},                                                     // clamped
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        // A new Param clears the journal and the writes of the row before, without which the count
        // of "begin" below would grow with every row.
        P(0) = Param{};
        P(0).value = c.start;
        auto s = Knob(std::string("<fader param=\"p0\" style=\"kVerticalBar\" ") + c.attributes + "/>");
        s->setSize(20, 100);
        // The sign is turned because the table counts pixels upwards. The longer drags end well
        // outside the 100 pixels of the slider, so the travel has to count beyond its bounds too.
        Drag(*s, 10, 50, 0, -c.pixelsUp, c.mods);
        EXPECT_NEAR(P(0).value, c.expected, 1e-4f);
        // One host gesture around the whole drag.
        ASSERT_GE(P(0).journal.size(), 3u);
        EXPECT_EQ(P(0).journal.front(), "begin");
        EXPECT_EQ(P(0).journal.back(), "end");
        EXPECT_EQ(std::count(P(0).journal.begin(), P(0).journal.end(), "begin"), 1);
    }

    // The sensitivities themselves: follow-mouse takes the length of the
    // slider's axis, a discrete vertical fader twice its height.
    P(0) = Param{};
    // Built and checked while the parameter still has its default count of values; the count of 4
    // for the second slider is set only after that. The width of 300 is the length of the axis of
    // a horizontal bar, its height of 20 plays no part.
    auto follow = Knob("<fader param=\"p0\" style=\"kHorizontalBar\" follow-mouse=\"1\"/>");
    follow->setSize(300, 20);
    EXPECT_EQ(follow->GetDragSensitivity(SliderTest::Mouse(*follow, 1, 1)), 300.0f);
    P(0).nbValues = 4;
    SliderTest::TempImages images;
    auto discrete =
        Knob("<fader param=\"p0\" style=\"kVerticalFader\" image=\"" + images.Write("cap.png", juce::Colours::red) + "\"/>");
    discrete->setSize(20, 120);
    EXPECT_EQ(discrete->GetDragSensitivity(SliderTest::Mouse(*discrete, 1, 1)), 240.0f);
}

// Being disabled blocks a drag unless the slider is told to react anyway, and learning a
// controller blocks it even on an enabled slider. The 25 pixels would move the value by 0.1, so an
// empty list of writes means that the press was ignored and not that the drag was too short.
TEST_F(KnobFixture, DisabledOrLearningKnobsDoNotMoveTheirParameter)
{
    struct Case
    {
        const char* what;
        bool enabled;
        bool reacts;
        bool learning;
        bool moves;
    };
    const Case cases[] = {
        {"enabled", true, false, false, true},
        {"disabled", false, false, false, false},
        {"disabled, reacting to the mouse", false, true, false, true},
        {"learning a controller", true, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        P(0) = Param{};
        P(0).value = 0.5f;
        auto s = Knob("<fader param=\"p0\" style=\"kVerticalBar\"/>");
        s->setSize(20, 100);
        s->setEnabled(c.enabled);
        s->SetReactToMouseWhenDisabled(c.reacts);
        s->GetMidiAssignable(0).midiLearnMode = c.learning;
        Drag(*s, 10, 50, 0, -25);
        EXPECT_EQ(P(0).writes.empty(), !c.moves);
        // Holds for every row: a drag that was refused must not leave a gesture open at the host,
        // and one that was taken must have closed it.
        EXPECT_FALSE(s->IsGestureOpen());
    }
}

// Reversing changes the view and not the parameter. QuantizeValue goes from the parameter to the
// view, 0.2 to 0.8, and SetValue goes the other way, so the same mirroring has to be applied in
// both directions for the two to agree.
TEST_F(KnobFixture, TheReverseSlotMirrorsTheValueShown)
{
    P(0).value = 0.2f;
    auto s = Knob("<fader param=\"p0\" style=\"kVerticalBar\"/>");
    EXPECT_FLOAT_EQ(s->QuantizeValue(0.2f), 0.2f);
    // Invoke looks the slot up by its name together with the signature in the template argument,
    // so both have to match the slot's registration for the call to report success.
    ASSERT_TRUE(s->Invoke<void(int)>("Reverse", 1));
    EXPECT_FLOAT_EQ(s->QuantizeValue(0.2f), 0.8f);
    s->SetValue(0.9f);  // in view space: 0.1 for the parameter
    EXPECT_NEAR(P(0).value, 0.1f, 1e-6f);
    ASSERT_TRUE(s->Invoke<void(int)>("Reverse", 0));
    EXPECT_FALSE(s->IsReversed());
}

TEST_F(KnobFixture, DragStepsMoveOneStepPerTenthAndTwoStepsToggleOnAClick)
{
    auto s = Knob("<fader param=\"p0\" style=\"kVerticalBar\"/>");
    s->setSize(20, 100);
    // From here on the drag is counted in tenths of the range and not carried over pixel by pixel.
    // One step is 1/7 because eight steps have seven gaps between them.
    ASSERT_TRUE(s->Invoke<void(int)>("SetNbDiscretizationSteps", 8));
    s->mouseDown(SliderTest::Mouse(*s, 10, 50));
    // The distance is measured from the press and not from the last event. 12.5 / 250 = 0.05 is
    // therefore not lost: it counts towards the 0.1 that the next event reaches.
    s->mouseDrag(SliderTest::Mouse(*s, 10, 50 - 12.5f));  // 0.05 of the range: nothing
    EXPECT_TRUE(P(0).writes.empty());
    s->mouseDrag(SliderTest::Mouse(*s, 10, 50 - 25.0f));  // 0.1 in all: one step
    ASSERT_EQ(P(0).writes.size(), 1u);
    EXPECT_FLOAT_EQ(P(0).value, 1.0f / 7.0f);
    s->mouseUp(SliderTest::Mouse(*s, 10, 25));

    ASSERT_TRUE(s->Invoke<void(int)>("SetNbDiscretizationSteps", 2));
    // A known start for the toggling. Press and release are at the same point below, so the
    // changes 0 to 1, 1 to 0 and 0 to 1 come from the click alone and not from any travel.
    P(0).value = 0.0f;
    for (const float expected : {1.0f, 0.0f, 1.0f}) {
        s->mouseDown(SliderTest::Mouse(*s, 10, 50));
        s->mouseUp(SliderTest::Mouse(*s, 10, 50));
        EXPECT_EQ(P(0).value, expected);
    }
}

// The release starts the timer, and the test then calls timerCallback() by hand, as JUCE runs
// timers only from its message loop. What a tick does depends on two things together: the period
// the timer has set and the time that the replaced clock shows.
TEST_F(KnobFixture, AReleaseRampsToTheDefaultInStepsDueByTheActionClock)
{
    DeclarativeUI::ActionClock::SetSource([this] { return now; });
    struct Case
    {
        int ms;
        int steps;
        std::vector<int> firstPeriods;  // the periods after the start one
    };
    // The steps are the time divided by 10 ms, rounded up: 1000 gives 100 and 25 gives 3. A period
    // is noted only while the timer still runs, so the last tick adds none, and the three ticks of
    // the short ramp leave just the two periods 1 and 5.
    const Case cases[] = {{1000, 100, {1, 10, 10}}, {25, 3, {1, 5}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ms);
        P(0) = Param{};
        P(0).value = 0.8f;
        P(0).defaultValue = 0.2f;
        auto s = Knob("<fader param=\"p0\" style=\"kVerticalBar\" automatic-reset-ms=\"" + std::to_string(c.ms) + "\"/>");
        s->setSize(20, 100);
        s->mouseDown(SliderTest::Mouse(*s, 10, 50));
        s->mouseUp(SliderTest::Mouse(*s, 10, 50));
        TimerReset& reset = s->GetResetTimer();
        // The release alone has to start the reset. The clock is not set back between the rows, so
        // the second ramp starts at a time other than 0 and has to count from its own start.
        ASSERT_TRUE(reset.isTimerRunning());
        EXPECT_EQ(reset.GetPeriodMs(), std::min(c.ms, 10));
        // A tick before its time writes nothing and waits for the rest.
        reset.timerCallback();
        EXPECT_TRUE(P(0).writes.empty());
        std::vector<int> periods;
        int ticks = 0;
        // The limit keeps a timer that never stops from hanging the test; the comparison of the
        // ticks below would then fail instead.
        while (reset.isTimerRunning() && ticks < 1000) {
            // The period is in milliseconds and the clock in nanoseconds. The clock has to move
            // before the callback, since a tick that comes too early writes nothing.
            now += int64_t{reset.GetPeriodMs()} * 1000000;
            reset.timerCallback();
            ++ticks;
            if (reset.isTimerRunning() && periods.size() < c.firstPeriods.size())
                periods.push_back(reset.GetPeriodMs());
        }
        EXPECT_EQ(ticks, c.steps);
        EXPECT_EQ(static_cast<int>(P(0).writes.size()), c.steps);
        EXPECT_EQ(periods, c.firstPeriods);
        EXPECT_FLOAT_EQ(P(0).value, 0.2f);
        // The ramp is linear from 0.8 to 0.2, so after the first of n steps (n - 1) / n of the
        // distance is left. With three steps that is 0.2 + 0.6 x 2/3 = 0.6, with a hundred 0.794.
        EXPECT_NEAR(P(0).writes.front(), 0.2f + 0.6f * static_cast<float>(c.steps - 1) / static_cast<float>(c.steps),
                    1e-5f);
    }
}

TEST_F(KnobFixture, TypedValuesGoThroughTheMappingOrTheDiscreteOffset)
{
    struct Case
    {
        const char* attributes;
        int nbValues;
        const char* typed;
        float expected;
        std::size_t writes;
    };
    // Text that is no number writes nothing and leaves 0.3. Through the mapping, 5 on 0 to 10 is
    // 0.5. With the offset, a typed 3 is index 2, which lies at 2/4 = 0.5 among five values. A
    // typed 0 would be index -1 and is raised to 0.
    const Case cases[] = {
        {"", 0, "abc", 0.3f, 0},
        {"mapping-min=\"0\" mapping-max=\"10\"", 0, "5", 0.5f, 1},
        {"discrete-value-offset=\"1\"", 5, "3", 0.5f, 1},  // index 2 of 5
        {"discrete-value-offset=\"1\"", 5, "0", 0.0f, 1},  // below the offset: index 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.attributes) + " " + c.typed);
        P(0) = Param{};
        P(0).value = 0.3f;
        P(0).nbValues = c.nbValues;
        // On a resettable parameter the double click below would write the default and not open
        // the editor, as the last part of this test shows.
        P(0).resetable = false;
        auto s = Knob(std::string("<knob param=\"p0\" style=\"kDraggableText\" ") + c.attributes + "/>");
        s->setSize(60, 20);
        ASSERT_NE(s->GetValueEditor(), nullptr);
        s->mouseDoubleClick(SliderTest::Mouse(*s, 5, 5));
        EXPECT_TRUE(s->GetValueEditor()->isVisible());
        // The false tells the text editor to send no change message, so the text is committed by
        // the Return callback alone. That callback closes the editor also when the text is
        // refused.
        s->GetValueEditor()->setText(c.typed, false);
        s->textEditorReturnKeyPressed(*s->GetValueEditor());
        EXPECT_FALSE(s->GetValueEditor()->isVisible());
        EXPECT_EQ(P(0).writes.size(), c.writes);
        EXPECT_NEAR(P(0).value, c.expected, 1e-5f);
    }
    // A text slider on a resettable parameter resets on a double click
    // unless "type-value" asks for the editor.
    P(0) = Param{};
    P(0).value = 0.7f;
    P(0).defaultValue = 0.1f;
    auto resets = Knob("<knob param=\"p0\" style=\"kDraggableText\"/>");
    resets->mouseDoubleClick(SliderTest::Mouse(*resets, 5, 5));
    EXPECT_FLOAT_EQ(P(0).value, 0.1f);
    EXPECT_FALSE(resets->GetValueEditor()->isVisible());
    auto types = Knob("<knob param=\"p0\" style=\"kDraggableText\" type-value=\"1\"/>");
    types->mouseDoubleClick(SliderTest::Mouse(*types, 5, 5));
    EXPECT_TRUE(types->GetValueEditor()->isVisible());
    types->ShowValueEditor(false);
}

TEST_F(KnobFixture, ADiscreteTextSliderShowsTheNameOfItsValue)
{
    P(0).nbValues = 3;
    P(0).items = {"Saw", "Square", "Triangle"};
    P(0).value = 0.5f;
    auto s = Knob("<knob param=\"p0\" style=\"kDraggableText\" discrete-value-offset=\"1\"/>");
    // GetText gives the name of the value from the list of items, while GetParamValueAsText gives
    // its number. Half-way among three values is index 1, hence "Square", and the offset of 1
    // turns the number into 2.
    EXPECT_EQ(s->GetText(), "Square");
    EXPECT_EQ(s->GetParamValueAsText(0), "2");  // index 1 and the offset
    P(0).value = 1.0f;
    // The value was changed on the parameter directly, without passing through the slider, so the
    // slider is told to take it up. The top value 1.0 belongs to the last index, 2, and not to one
    // past the end.
    s->UpdateViewFromModel(0);
    EXPECT_EQ(s->GetText(), "Triangle");
    EXPECT_EQ(s->GetParamValueAsText(0), "3");
}

// What counts is the pixel of the frame now shown, so the same point can be hit or missed
// depending on the value. The threshold lies at an alpha of 63: the second frame, at 64, is just
// opaque enough to take the click.
TEST_F(KnobFixture, TheKnobTakesClicksOnlyOnTheOpaquePixelsOfItsFrame)
{
    SliderTest::TempImages images;
    const std::string clear = images.Write("clear.png", juce::Colours::transparentBlack, 20, 20);
    images.Write("clear1.png", juce::Colours::transparentBlack, 20, 20);
    images.Write("clear2.png", juce::Colours::white.withAlpha(static_cast<juce::uint8>(64)), 20, 20);
    struct Case
    {
        const char* style;
        float value;
        bool alphaTest;
        bool hit;
    };
    const Case cases[] = {
        {"kRotaryKnob", 0.0f, true, false},    // frame 1: transparent
        {"kRotaryKnob", 0.9f, true, true},     // frame 2: alpha 64 > 63
        {"kRotaryKnob", 0.0f, false, true},    // "alpha-hit-test" off
        {"kHorizontalBar", 0.0f, true, true},  // bars take the whole rectangle
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.style) + " " + std::to_string(c.value));
        P(0).value = c.value;
        auto s = Knob(std::string("<knob param=\"p0\" image-nb=\"2\" style=\"") + c.style + "\" image=\"" + clear + "\"/>");
        // The flag is negative: setting it switches the alpha test off. It is written straight to
        // the member here and not through the attribute.
        s->mNoAlphaHitTest = !c.alphaTest;
        EXPECT_EQ(s->hitTest(10, 10), c.hit);
    }
}

TEST_F(KnobFixture, ACtrlDoubleClickKeepsTheValueAndAPlainOneWritesTheDefault)
{
    P(0).value = 0.4567f;
    P(0).defaultValue = 0.25f;
    // Two precisions are in play, whole units for normal use and two decimals for fine tuning.
    // 0.4567 maps to 45.67, which whole units show as 46; the press records the difference, 45.67
    // - 46 = -0.33, in mapped units.
    auto s = Knob("<fader param=\"p0\" style=\"kVerticalBar\" mapping-min=\"0\" mapping-max=\"100\""
                  " mapping-precision=\"0\" mapping-precision-finetune=\"2\"/>");
    s->setSize(20, 100);
    s->mouseDown(SliderTest::Mouse(*s, 10, 50));
    EXPECT_NEAR(s->GetRoundingDelta(), -0.33f, 1e-3f);  // 45.67 against 46
    s->mouseUp(SliderTest::Mouse(*s, 10, 50));
    // With Ctrl the default of 0.25 must not be written. The double click clears the recorded
    // difference, so the whole 46 stands by itself and maps back to 0.46.
    s->mouseDoubleClick(SliderTest::Mouse(*s, 10, 50, juce::ModifierKeys::ctrlModifier));
    EXPECT_EQ(s->GetRoundingDelta(), 0.0f);
    EXPECT_NEAR(P(0).value, 0.46f, 1e-5f);  // the value re-snapped to whole units
    s->mouseDoubleClick(SliderTest::Mouse(*s, 10, 50));
    EXPECT_FLOAT_EQ(P(0).value, 0.25f);
}

TEST_F(KnobFixture, AWriteTellsItsSignalsTheIndexFirstAndThenThePlainValue)
{
    struct Case
    {
        int nbValues;
        const char* attributes;
        float view;
        std::vector<std::string> expected;
    };
    // In the first row 0.55 falls in the third fifth of the range, which is index 2 and the value
    // 0.5. In the second, 0.4567 x 200 = 91.34 is kept to 91, and 91 / 200 = 0.455 is what the
    // parameter gets. Only the scaled signal carries the mapped 91.
    const Case cases[] = {
        // A discrete value: its index before the write, then the values.
        {5, "", 0.55f, {"index 2 at 0.000000", "scaled 0 0.500000", "value 0.500000", "with id 0 0.500000"}},
        // A continuous one through the element's mapping, kept to whole units.
        {0, "mapping-min=\"0\" mapping-max=\"200\" mapping-precision=\"0\"", 0.4567f,
         {"scaled 0 91.000000", "value 0.455000", "with id 0 0.455000"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        P(0) = Param{};
        P(0).nbValues = c.nbValues;
        auto s = Knob(std::string("<fader param=\"p0\" style=\"kVerticalBar\" ") + c.attributes + "/>");
        // All the slots append to this one journal, so the order of its lines is the order in
        // which the slider raises its signals, whatever the order of the connections.
        std::vector<std::string> journal;
        char line[64];
        DeclarativeUI::SignalSlotEntry entry;
        ASSERT_TRUE(s->GetSignal("ValueScaledChanged", entry));
        // any_cast throws unless the type matches exactly, so the casts also fix the signatures.
        // Here the id arrives as a double, which is why it is converted before printing, while the
        // signal with the id further down passes an int.
        boost::any_cast<boost::signals2::signal<void(double, double)>*>(entry.mValue)->connect([&](double id, double v) {
            std::snprintf(line, sizeof line, "scaled %d %f", static_cast<int>(id), v);
            journal.push_back(line);
        });
        ASSERT_TRUE(s->GetSignal("ParameterValueChanged", entry));
        boost::any_cast<boost::signals2::signal<void(double)>*>(entry.mValue)->connect([&](double v) {
            std::snprintf(line, sizeof line, "value %f", v);
            journal.push_back(line);
        });
        ASSERT_TRUE(s->GetSignal("ParameterValueChangedWithParamId", entry));
        ASSERT_NE(s->mValueWithIdSignal, nullptr);
        s->mValueWithIdSignal->connect([&](int id, float v) {
            std::snprintf(line, sizeof line, "with id %d %f", id, static_cast<double>(v));
            journal.push_back(line);
        });
        if (c.nbValues > 0) {
            ASSERT_TRUE(s->GetSignal("DiscreteParameterValueChanged", entry));
            boost::any_cast<boost::signals2::signal<void(int)>*>(entry.mValue)->connect([&](int i) {
                // The line records the value that the parameter has at the moment of the signal.
                // It reads 0.000000, the state before the write, and so proves that the index is
                // announced first.
                std::snprintf(line, sizeof line, "index %d at %f", i, static_cast<double>(P(0).value));
                journal.push_back(line);
            });
        }
        s->SetValue(c.view);
        EXPECT_EQ(journal, c.expected);
    }
}

TEST_F(KnobFixture, TheFaderHitTestWarningIsLoggedOncePerSlider)
{
    // The log is captured before the slider is built, so a warning given during the build would be
    // counted as well. The second call below must stay silent for the count to be 1.
    WidgetTest::LogCapture log;
    auto s = Knob("<fader param=\"p0\" style=\"kVerticalBar\"/>");
    s->UpdateAfterChildrenLoading();
    s->UpdateAfterChildrenLoading();
    EXPECT_EQ(log.Count("The Fader/Bar slider knob with only one image should have the attribute alpha-hit-test to 0"), 1);
    EXPECT_TRUE(s->hitTest(0, 0));
}

TEST_F(KnobFixture, FramesFollowTheValueAndThePicturesShowEachStyle)
{
    SliderTest::TempImages images;
    // Four different colours, so that a single pixel tells which frame was drawn. Frames are
    // numbered from 1: the value 0.6 gives floor(2.4) + 1 = 3, which is frames[2], green. At 0.99
    // it is floor(3.96) + 1 = 4.
    const juce::Colour frames[] = {juce::Colours::red, juce::Colours::orange, juce::Colours::green, juce::Colours::blue};
    const std::string strip = images.Write("dial.png", frames[0], 40, 40);
    for (int i = 0; i < 4; ++i)
        images.Write("dial" + std::to_string(i + 1) + ".png", frames[i], 40, 40);
    const std::string cap = images.Write("cap.png", juce::Colours::white, 20, 10);
    P(0).value = 0.6f;
    auto knob = Knob("<knob param=\"p0\" image-nb=\"4\" image=\"" + strip + "\"/>");
    EXPECT_EQ(knob->getWidth(), 40);  // sized to one frame
    EXPECT_EQ(knob->GetFrameNumber(), 3);
    juce::Image image = Korvane::TestSupport::PaintAndSave(*knob, "widgets/knob_strip_frame3.png");
    EXPECT_EQ(image.getPixelAt(20, 20).getARGB(), frames[2].getARGB());
    P(0).value = 0.99f;
    knob->UpdateViewFromModel(0);
    EXPECT_EQ(knob->GetFrameNumber(), 4);

    auto fader = Knob("<fader param=\"p0\" style=\"kVerticalFaderAndBar\" bg-color=\"ff202020\" fg-color=\"ff2080ff\""
                      " image=\"" + cap + "\"/>");
    fader->setSize(20, 100);
    // The value is changed on the parameter after the fader was built and without
    // UpdateViewFromModel; the picture is still expected to show the new one.
    P(0).value = 0.5f;
    image = Korvane::TestSupport::PaintAndSave(*fader, "widgets/knob_fader_and_bar.png");
    // The bar from the bottom to the middle; the 20 x 10 cap centred on the
    // value's travel (90 pixels): its top at 45.
    EXPECT_EQ(image.getPixelAt(10, 80).getARGB(), 0xff2080ffu);
    EXPECT_EQ(image.getPixelAt(10, 20).getARGB(), 0xff202020u);
    EXPECT_EQ(image.getPixelAt(10, 50).getARGB(), 0xffffffffu);
    EXPECT_EQ(fader->GetCursorBounds(fader->GetImage("image"), 0.5f), juce::Rectangle<int>(0, 45, 20, 10));

    auto bar = Knob("<fader param=\"p0\" style=\"kHorizontalBar\" origin=\"0.5\" bg-color=\"ff202020\""
                    " fg-color=\"ffff8000\"/>");
    // At a width of 100 the origin 0.5 lies at x 50 and the value 0.8 at x 80. Only the stretch
    // between them is filled, so the probes at 45 and 85 find the track on both sides.
    bar->setSize(100, 20);
    P(0).value = 0.8f;
    image = Korvane::TestSupport::PaintAndSave(*bar, "widgets/knob_horizontal_bar_bipolar.png");
    EXPECT_EQ(image.getPixelAt(45, 10).getARGB(), 0xff202020u);  // left of the origin
    EXPECT_EQ(image.getPixelAt(60, 10).getARGB(), 0xffff8000u);  // origin to value
    EXPECT_EQ(image.getPixelAt(85, 10).getARGB(), 0xff202020u);

    // A knob without a strip draws a bar between the value and its origin.
    P(0).value = 0.7f;
    auto plainKnob = Knob("<knob param=\"p0\" image-nb=\"0\" origin=\"1\" bg-color=\"ff202020\" fg-color=\"ff30c030\"/>");
    plainKnob->setSize(20, 100);
    image = Korvane::TestSupport::PaintAndSave(*plainKnob, "widgets/knob_without_strip.png");
    // The area above the value is transparent although the element has a "bg-color": unlike the
    // bar styles, this picture has no track behind the filled part. The value 0.7 lies at 100 x (1
    // - 0.7) = 30 from the top.
    EXPECT_EQ(image.getPixelAt(10, 25).getAlpha(), 0);               // above the value (y 30)
    EXPECT_EQ(image.getPixelAt(10, 35).getARGB(), 0xff30c030u);      // value to the origin at the bottom
    EXPECT_EQ(image.getPixelAt(10, 95).getARGB(), 0xff30c030u);

    P(0).value = 0.25f;
    auto text = Knob("<knob param=\"p0\" style=\"kDraggableText\" mapping=\"linear\" mapping-min=\"0\""
                     " mapping-max=\"100\" mapping-precision=\"1\" bg-color=\"ff101010\" text-color=\"ffe0e0e0\"/>");
    text->setSize(60, 20);
    EXPECT_EQ(text->GetParamValueAsText(0), "25.0");
    image = Korvane::TestSupport::PaintAndSave(*text, "widgets/knob_draggable_text.png");
    // The value text, centred, in its colour.
    int lit = 0;
    // Counts the bright pixels along the middle row. The text colour has a brightness of about
    // 0.88 and the background one of about 0.06, so 0.5 separates them. A minimum of only a few
    // pixels keeps the check independent of the font.
    for (int x = 0; x < 60; ++x)
        lit += image.getPixelAt(x, 10).getBrightness() > 0.5f ? 1 : 0;
    EXPECT_GT(lit, 3);
    EXPECT_EQ(image.getPixelAt(2, 10).getARGB(), 0xff101010u);
}

// Under the pointer, the frame is tinted with the knob's own "hover-color",
// also when it is the colour of its background; without one of its own, with
// a transparent one, or away from the pointer, the frame is drawn as it is.
TEST_F(KnobFixture, TheFrameUnderThePointerIsTintedWithTheKnobsOwnHoverColour)
{
    SliderTest::TempImages images;
    const std::string strip = images.Write("dial.png", juce::Colours::white);
    // With all frames white the result is the same whichever frame the value picks, and a tint of
    // any colour shows on them.
    for (int i = 0; i < 4; ++i)
        images.Write("dial" + std::to_string(i + 1) + ".png", juce::Colours::white);
    for (const SliderTest::HoverTintCase& c : SliderTest::HoverTintCases(true)) {
        SCOPED_TRACE(c.name);
        auto knob = Knob("<knob param=\"p0\" image-nb=\"4\" bg-color=\"ffff0000\" image=\"" + strip + "\"/>");
        // A row without a hover colour sets no attribute at all, which is a different case from
        // one that sets a transparent colour.
        if (c.hover)
            knob->SetAttribute("hover-color", AttributeValue(juce::Colour(*c.hover)));
        const juce::Image out =
            SliderTest::PaintWithPointer(*knob, c.pointerOver, [&](juce::Graphics& g) { knob->PaintContent(g); });
        EXPECT_EQ(out.getPixelAt(5, 5).getARGB(), c.expected);
    }
}

TEST_F(KnobFixture, TheFaderCursorShiftsSidewaysAndMayLeaveTheTrackByItsCropping)
{
    SliderTest::TempImages images;
    const std::string cap = images.Write("cap.png", juce::Colours::white, 20, 10);
    struct Case
    {
        const char* attributes;
        float x;
        juce::Rectangle<int> cursor;
    };
    // The cap of 10 pixels travels 90 in a track of 100, so at 0.5 its top is at 45. A shift of 10
    // narrows it from 20 to 10 and moves it sideways by 10 x value, to x 5 at 0.5 and x 10 at 1.
    // Cropping of 5 at both ends lengthens the travel to 100, from 95 at the bottom to -5 at the
    // top.
    const Case cases[] = {
        {"", 0.5f, {0, 45, 20, 10}},
        {"shift-px=\"10\"", 0.5f, {5, 45, 10, 10}},
        {"shift-px=\"10\"", 1.0f, {10, 0, 10, 10}},
        {"shift-px=\"-10\"", 1.0f, {0, 0, 10, 10}},
        {"cropping-min=\"5\" cropping-max=\"5\"", 1.0f, {0, -5, 20, 10}},
        {"cropping-min=\"5\" cropping-max=\"5\"", 0.0f, {0, 95, 20, 10}},
        {"cropping-min=\"5\" cropping-max=\"5\"", 0.5f, {0, 45, 20, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.attributes) + " " + std::to_string(c.x));
        auto s = Knob(std::string("<fader param=\"p0\" style=\"kVerticalFader\" image=\"") + cap + "\" " +
                      c.attributes + "/>");
        s->setSize(20, 100);
        s->UpdateAfterChildrenLoading();
        EXPECT_EQ(s->GetCursorBounds(s->GetImage("image"), c.x), c.cursor);
    }
}

TEST_F(KnobFixture, AGhostShowsTheFeedbackValueBesideTheValue)
{
    SliderTest::TempImages images;
    const juce::Colour frames[] = {juce::Colours::red, juce::Colours::green};
    const std::string strip = images.Write("ghost.png", frames[0], 20, 20);
    for (int i = 0; i < 2; ++i)
        images.Write("ghost" + std::to_string(i + 1) + ".png", frames[i], 20, 20);
    P(0).value = 0.1f;
    // The two knobs differ only in "show-ghost" and get the same feedback below, so a difference
    // between the pictures comes from the ghost. The feedback leaves the parameter at 0.1, and the
    // plain knob has to go on showing frame 1.
    auto plain = Knob("<knob param=\"p0\" image-nb=\"2\" image=\"" + strip + "\"/>");
    auto ghost = Knob("<knob param=\"p0\" image-nb=\"2\" show-ghost=\"1\" image=\"" + strip + "\"/>");
    // The feedback arrives as the binding's value change from the hardware.
    for (Slider* s : {plain.get(), ghost.get()})
        s->NotifyParamValueChanged(0, 0.9f);
    // Frame 1 for the value, frame 2 half-way over it for the feedback.
    const juce::Colour without = Korvane::TestSupport::PaintAndSave(*plain, "widgets/knob_without_ghost.png").getPixelAt(10, 10);
    const juce::Colour with = Korvane::TestSupport::PaintAndSave(*ghost, "widgets/knob_with_ghost.png").getPixelAt(10, 10);
    EXPECT_EQ(without.getARGB(), frames[0].getARGB());
    // Half of (0, 128, 0) over (255, 0, 0) is about (127, 64, 0). The bounds are wide enough for
    // rounding in the blending, yet they exclude a picture with only one of the two frames.
    EXPECT_GT(with.getGreen(), 40);  // green (0, 128, 0) at half opacity
    EXPECT_LT(with.getRed(), 200);
    EXPECT_GT(with.getRed(), 100);
}

TEST_F(KnobFixture, ThePointerReturnsToTheThumbOfTheValue)
{
    struct Case
    {
        const char* style;
        float value;
        juce::Point<int> thumb;
    };
    // The margin at each end is a twentieth of the length: 5 of 100 pixels across, 1 of 20 down.
    // The vertical bar at 0 is therefore at 1 + 18 = 19. A rotary knob has no travel on the
    // screen, so its point is the centre whatever the value.
    const Case cases[] = {
        {"kHorizontalBar", 0.5f, {50, 10}},  // 5 + 90 x 0.5
        {"kHorizontalBar", 1.0f, {95, 10}},
        {"kVerticalBar", 0.0f, {50, 19}},    // of a 100 x 20 bar: margin 1
        {"kRotaryKnob", 0.3f, {50, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        auto s = Knob(std::string("<knob param=\"p0\" image-nb=\"0\" style=\"") + c.style + "\"/>");
        s->setSize(100, 20);
        EXPECT_EQ(s->GetThumbPoint(c.value), c.thumb);
    }
}

// ---------------------------------------------------------------- double knob

TEST_F(KnobFixture, TheDoubleKnobDragsItsSecondParameterWithShiftOnly)
{
    P(0).value = 0.5f;
    P(1).value = 0.5f;
    P(0).defaultValue = 0.1f;
    P(1).defaultValue = 0.9f;
    // The list gives the order of the two parameters: p0 comes first and is the one shown, p1
    // second and is reached with Shift. In the drags below, 25 / 250 moves the first by 0.1 and 50
    // / 250 the second by 0.2.
    auto s = DoubleKnob("<double_knob param=\"p0\" image-nb=\"0\"><multiple_params param=\"p0\"/>"
                        "<multiple_params param=\"p1\"/></double_knob>");
    s->setSize(40, 40);
    // A plain drag: A only, at 250 pixels even with "follow-mouse" absent.
    Drag(*s, 20, 20, 0, -25);
    EXPECT_NEAR(P(0).value, 0.6f, 1e-5f);
    EXPECT_EQ(P(1).writes.size(), 0u);
    // With Shift: B only, and A is shown again after the release.
    const auto shift = juce::ModifierKeys::shiftModifier;
    Drag(*s, 20, 20, 0, -50, shift);
    EXPECT_NEAR(P(1).value, 0.7f, 1e-5f);
    EXPECT_NEAR(P(0).value, 0.6f, 1e-5f);
    // After the release the slider reports the first parameter again. If it kept the second, the
    // next plain drag and the automatic reset would start from the wrong value.
    EXPECT_EQ(s->GetParamValue(), P(0).value);
    EXPECT_EQ(P(1).journal.front(), "begin");
    EXPECT_EQ(P(1).journal.back(), "end");
    // A double click writes both defaults.
    s->mouseDoubleClick(SliderTest::Mouse(*s, 20, 20));
    EXPECT_FLOAT_EQ(P(0).value, 0.1f);
    EXPECT_FLOAT_EQ(P(1).value, 0.9f);
    // The automatic reset after a Shift drag returns the knob shown (A)
    // from its own value, not from B's.
    DeclarativeUI::ActionClock::SetSource([this] { return now; });
    P(0) = Param{};
    P(1) = Param{};
    P(0).value = 0.8f;
    P(1).value = 0.3f;
    // 20 ms are two steps of 10. The values 0.8 and 0.3 are far enough apart to show which of the
    // two the ramp starts from.
    auto resetting = DoubleKnob("<double_knob param=\"p0\" image-nb=\"0\" automatic-reset-ms=\"20\">"
                                "<multiple_params param=\"p0\"/><multiple_params param=\"p1\"/></double_knob>");
    resetting->setSize(40, 40);
    Drag(*resetting, 20, 20, 0, -25, shift);
    EXPECT_NEAR(P(1).value, 0.4f, 1e-5f);
    TimerReset& reset = resetting->GetResetTimer();
    ASSERT_TRUE(reset.isTimerRunning());
    EXPECT_FLOAT_EQ(reset.startValue, 0.8f);
    // The loop has no limit of its own. It ends because the clock moves on by a whole period
    // before each callback; with a clock at rest the ticks would come too early and the timer
    // would go on running.
    while (reset.isTimerRunning()) {
        now += int64_t{reset.GetPeriodMs()} * 1000000;
        reset.timerCallback();
    }
    EXPECT_FLOAT_EQ(P(0).writes.front(), 0.4f);  // half-way from 0.8 to 0 in two steps
    EXPECT_EQ(P(0).value, 0.0f);
    // The reset writes to the first parameter alone, so the result of the Shift drag is still
    // there after the ramp.
    EXPECT_NEAR(P(1).value, 0.4f, 1e-5f);

    // Without Ctrl the sensitivity stays 250.
    auto fine = DoubleKnob("<double_knob param=\"p0\" image-nb=\"0\" fine-tune=\"1\" follow-mouse=\"1\">"
                           "<multiple_params param=\"p0\"/><multiple_params param=\"p1\"/></double_knob>");
    fine->setSize(40, 40);
    // Both attributes that can change the sensitivity are set, and the answer is still 250. By the
    // rule for a follow-mouse slider, the length of its axis, it would be 40 here.
    EXPECT_EQ(fine->GetDragSensitivity(SliderTest::Mouse(*fine, 1, 1)), 250.0f);
}

TEST_F(KnobFixture, AnOffsetTextOnAContinuousSecondParameterIsRefusedWhenTheKnobIsBuilt)
{
    P(0).nbValues = 5;
    P(2).nbValues = 3;
    struct Case
    {
        const char* second;
        bool builds;
    };
    // The offset is set once on the element but has to suit both parameters. The first one is
    // discrete in both rows, so the second decides: p2 has three values, p1 is left continuous.
    const Case cases[] = {{"p2", true}, {"p1", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.second);
        const std::string xml = std::string("<double_fader param=\"p0\" style=\"kVerticalBar\" discrete-value-offset=\"1\">"
                                            "<multiple_params param=\"p0\"/><multiple_params param=\"") +
                                c.second + "\"/></double_fader>";
        // ErrorOf gives "no error" when nothing was thrown, and the slider built inside it is
        // already gone by then. The row that builds therefore makes a second one to drag.
        const std::string error = WidgetTest::ErrorOf([&] { DoubleKnob(xml); });
        if (c.builds) {
            EXPECT_EQ(error, "no error");
            // A Shift press then edits the second parameter without a fault.
            auto s = DoubleKnob(xml);
            s->setSize(20, 100);
            EXPECT_NO_THROW(Drag(*s, 10, 50, 0, -60, juce::ModifierKeys::shiftModifier));
            EXPECT_FALSE(P(2).writes.empty());
        } else {
            EXPECT_EQ(error, "double: The slider attribute discrete-value-offset can be used only for discrete "
                             "parameters.");
        }
    }
}

// ---------------------------------------------------------------- OpenGL knob

TEST_F(KnobFixture, TheOpenGLKnobReadsItsDiscColourAndBipolarExpressionAndNeedsNoStrip)
{
    struct Case
    {
        const char* attributes;
        uint32_t disc;
        bool bipolar;
    };
    // "bipolar" is evaluated as an expression and anything but zero switches it on: 2 does, 1-1 =
    // 0 does not. Without a colour the disc is fully transparent.
    const Case cases[] = {
        {"", 0x00000000u, false},
        {"disc_color=\"ff00ff00\" bipolar=\"2\"", 0xff00ff00u, true},
        {"disc_color=\"ff0000ff\" bipolar=\"1-1\"", 0xff0000ffu, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        std::unique_ptr<Slider> s(Korvane::OpenGLSlider::Create(
            nodes.Node(std::string("<opengl_knob param=\"p0\" ") + c.attributes + "/>"), "gl", nullptr, shared));
        auto* knob = dynamic_cast<Korvane::OpenGLSlider*>(s.get());
        ASSERT_NE(knob, nullptr);
        EXPECT_TRUE(knob->IsOpenGLRendered());
        EXPECT_EQ(knob->discColour.getARGB(), c.disc);
        EXPECT_EQ(knob->bipolar, c.bipolar);
        // None of the elements has "image-nb" or an image, and still the build succeeds. A plain
        // knob raises an error when it has an image without a count.
        EXPECT_EQ(knob->GetImageCount(), 0);
    }
}

// ---------------------------------------------------------------- hoverable knob

TEST_F(KnobFixture, TheHoverableKnobGrowsUnderTheMouseAndHitsInsideItsCircle)
{
    SliderTest::TempImages images;
    const std::string normal = images.Write("small.png", juce::Colours::red, 80, 80);
    // The two strips differ in size and colour, so both the box and a single pixel show which one
    // is in use. The frames are all alike, which keeps the value out of the result.
    const std::string hover = images.Write("big.png", juce::Colours::yellow, 100, 100);
    for (int i = 1; i <= 2; ++i) {
        images.Write("small" + std::to_string(i) + ".png", juce::Colours::red, 80, 80);
        images.Write("big" + std::to_string(i) + ".png", juce::Colours::yellow, 100, 100);
    }
    const auto build = [&](const std::string& extra) {
        return std::unique_ptr<Slider>(HoverableSlider::Create(
            nodes.Node("<hoverable_knob param=\"p0\" image-nb=\"2\" image=\"" + normal + "\" hover-image=\"" + hover +
                       "\" " + extra + "/>"),
            "hover", nullptr, shared));
    };
    auto s = build("");
    auto* h = dynamic_cast<HoverableSlider*>(s.get());
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(s->getWidth(), 100);  // the wider strip
    // The small image is centred in a component that has the size of the large one: (100 - 80) / 2
    // = 10 on each side. The component keeps its size while the mouse enters and leaves, only the
    // box and the image change.
    EXPECT_EQ(h->GetImageBox(), juce::Rectangle<int>(10, 10, 80, 80));
    juce::Image image = Korvane::TestSupport::PaintAndSave(*s, "widgets/hoverable_knob_normal.png");
    EXPECT_EQ(image.getPixelAt(5, 50).getAlpha(), 0);
    EXPECT_EQ(image.getPixelAt(50, 50).getARGB(), juce::Colours::red.getARGB());
    h->mouseEnter(SliderTest::Mouse(*s, 50, 50));
    EXPECT_EQ(h->GetImageBox(), juce::Rectangle<int>(0, 0, 100, 100));
    image = Korvane::TestSupport::PaintAndSave(*s, "widgets/hoverable_knob_hovered.png");
    EXPECT_EQ(image.getPixelAt(5, 50).getARGB(), juce::Colours::yellow.getARGB());
    h->mouseExit(SliderTest::Mouse(*s, 50, 50));
    EXPECT_EQ(h->GetCurrentKey(), "image");

    struct Case
    {
        const char* radius;
        juce::Point<int> at;
        bool hit;
    };
    // (14, 14) is 36 pixels from the centre both ways, about 50.9 in a straight line. It lies
    // inside the box of the small image, so it is the circle that refuses it. Doubling
    // "hit-radius" doubles the area, which is enough to take the point in; zero and a negative
    // value give no larger circle.
    const Case cases[] = {
        {"", {1, 1}, false}, {"", {50, 50}, true}, {"", {85, 50}, true}, {"", {14, 14}, false},
        {"hit-radius=\"2\"", {14, 14}, true},  // the radius grows by the square root of 2
        {"hit-radius=\"0\"", {14, 14}, false}, {"hit-radius=\"-1\"", {14, 14}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.radius) + " " + c.at.toString().toStdString());
        auto k = build(c.radius);
        EXPECT_EQ(k->hitTest(c.at.x, c.at.y), c.hit);
    }
    // A transparent pixel inside the circle: refused by the knob style, taken by a bar.
    const std::string clear = images.Write("clear.png", juce::Colours::transparentBlack, 80, 80);
    for (int i = 1; i <= 2; ++i)
        images.Write("clear" + std::to_string(i) + ".png", juce::Colours::transparentBlack, 80, 80);
    // The point is the centre, so the circle always accepts it and the answer depends on the alpha
    // test alone. The mouse has not entered, so the transparent image is asked and not the yellow
    // one.
    for (const char* style : {"kRotaryKnob", "kHorizontalBar"}) {
        std::unique_ptr<Slider> k(HoverableSlider::Create(
            nodes.Node(std::string("<hoverable_knob param=\"p0\" image-nb=\"2\" style=\"") + style + "\" image=\"" +
                       clear + "\" hover-image=\"" + hover + "\"/>"),
            "clear", nullptr, shared));
        EXPECT_EQ(k->hitTest(50, 50), std::string(style) == "kHorizontalBar") << style;
    }
    // "hover-image" has no fallback to "image": an element without it is refused when it is built.
    EXPECT_EQ(WidgetTest::ErrorOf([&] {
                  HoverableSlider::Create(nodes.Node("<hoverable_knob param=\"p0\" image-nb=\"2\" image=\"" + normal +
                                                     "\"/>"),
                                          "hover", nullptr, shared);
              }),
              "Attribute (hover-image) required not defined");
}

// ---------------------------------------------------------------- the drag selector

using KnobSelectorTest = BuilderTest::BuilderFixture;

// A press on one fader of a row and a drag across the row: the selector hands
// the drag on, and each fader under the pointer takes the pointer's height.
TEST_F(KnobSelectorTest, TheClickAndDragSelectorHandsADragFromFaderToFader)
{
    // The three start values differ, so the drag value picked up by the selector can be traced to
    // the fader that was pressed.
    builder->AddParam(1, "S1", {}, 0.1f);
    builder->AddParam(2, "S2", {}, 0.2f);
    builder->AddParam(3, "S3", {}, 0.3f);
    ASSERT_TRUE(Build(R"(<rootnode><components>
        <label title="bank" x="0" y="100" w="150" h="200">
          <fader title="s1" param="S1" style="kVerticalBar" x="0" y="0" w="40" h="100"/>
          <fader title="s2" param="S2" style="kVerticalBar" x="50" y="0" w="40" h="100"/>
          <fader title="s3" param="S3" style="kVerticalBar" x="100" y="0" w="40" h="100"/>
        </label></components><actions>
        <click_and_drag_selector title="sel" parent-name="bank">
          <children component="s1"/><children component="s2"/><children component="s3"/>
        </click_and_drag_selector></actions></rootnode>)"))
        << Error();
    auto* s1 = dynamic_cast<Slider*>(Comp("s1"));
    auto* s2 = dynamic_cast<Slider*>(Comp("s2"));
    auto* s3 = dynamic_cast<Slider*>(Comp("s3"));
    ASSERT_NE(s3, nullptr);
    // The selector is an action and not a component, so it is looked up by its title among the
    // component listeners and cast down to its class.
    auto it = builder->GetShared().mComponentListeners.find("sel");
    ASSERT_NE(it, builder->GetShared().mComponentListeners.end());
    auto* sel = dynamic_cast<ClickAndDragSelector*>(it->second);
    ASSERT_NE(sel, nullptr);
    EXPECT_FALSE(s1->mUnboundedDrag);  // the real pointer moves over the row

    // Every event goes to s1 with positions in its coordinates, because JUCE keeps sending a drag
    // to the component that took the press. The press point (10, 50) stays the same throughout.
    // Finding the fader under the pointer is thus the work of the selector.
    const auto event = [&](float x, float y) { return MakeSimulatedMouseEvent({x, y, s1, 10, 50, 0}); };
    s1->mouseDown(event(10, 50));
    EXPECT_NEAR(sel->GetDragValue(), 0.1f, 1e-6f);
    EXPECT_TRUE(s1->IsGestureOpen());
    // Onto s2 at a quarter of its height: s2 jumps to the pointer.
    s1->mouseDrag(event(60, 25));
    // x 60 lies within s2, which covers 50 to 90, and y 25 of 100 from the top gives 1 - 0.25 =
    // 0.75. From here on s1 is marked as driven, which stops it from adding the same travel to its
    // own value.
    EXPECT_TRUE(sel->IsHandedOver());
    EXPECT_TRUE(s1->mDrivenBySelector);
    EXPECT_FLOAT_EQ(s2->GetParamValue(), 0.75f);
    // Taken after the handover, so the comparison below covers only the second move, during which
    // s1 must stand still.
    const float first = s1->GetParamValue();
    // Below the row the drag follows the press height: s3 at its bottom.
    s1->mouseDrag(event(110, 180));
    EXPECT_EQ(s3->GetParamValue(), 0.0f);
    EXPECT_EQ(s1->GetParamValue(), first);  // driven: its own drag is off
    EXPECT_TRUE(s3->IsGestureOpen());
    // The release closes every fader's gesture.
    s1->mouseUp(event(110, 180));
    // Only s1 receives the release, so the gestures that were opened on s2 and s3 during the drag
    // have to be closed for them. One left open would look to the host like a control still being
    // held.
    for (Slider* s : {s1, s2, s3})
        EXPECT_FALSE(s->IsGestureOpen()) << s->GetComponentName();
    EXPECT_FALSE(sel->IsHandedOver());
}

}  // namespace
}  // namespace KnobTest
