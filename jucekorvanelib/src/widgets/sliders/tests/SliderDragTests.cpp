// Drags, wheel, double click and the timed reset against a recording
// parameter controller.
#include <algorithm>
#include <cmath>

#include "SliderTestSupport.h"
#include "jucekorvanelib/widgets/ValuePrecision.h"

namespace SliderTest {
namespace {

struct DragCase
{
    const char* label;
    const char* attributes;
    int nbValues;
    float start;
    float pixelsUp;
    bool ctrl;
    float expected;
};

void PrintTo(const DragCase& c, std::ostream* os)
{
    *os << c.label;
}

class SliderDrag : public SliderFixture, public ::testing::WithParamInterface<DragCase>
{
};

TEST_P(SliderDrag, ReachesExpectedValue)
{
    const DragCase& c = GetParam();
    P(0).nbValues = c.nbValues;
    P(0).value = c.start;
    auto slider = Build(std::string("<slider param=\"p0\" unbounded-drag=\"0\" ") + c.attributes + "/>");
    slider->setBounds(0, 0, 100, 100);
    const juce::ModifierKeys mods = c.ctrl ? juce::ModifierKeys(juce::ModifierKeys::ctrlModifier) : juce::ModifierKeys();
    slider->mouseDown(Mouse(*slider, 50, 50, mods));
    slider->mouseDrag(Mouse(*slider, 50, 50 - c.pixelsUp, mods));
    slider->mouseUp(Mouse(*slider, 50, 50 - c.pixelsUp, mods));
    EXPECT_NEAR(P(0).value, c.expected, 1e-5) << c.label;
    // One host gesture around the drag.
    ASSERT_GE(P(0).journal.size(), 2u);
    EXPECT_EQ(P(0).journal.front(), "begin");
    EXPECT_EQ(P(0).journal.back(), "end");
    EXPECT_EQ(std::count(P(0).journal.begin(), P(0).journal.end(), "begin"), 1);
    EXPECT_EQ(std::count(P(0).journal.begin(), P(0).journal.end(), "end"), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SliderDrag,
    ::testing::Values(DragCase{"250 px reach the top", "", 0, 0.0f, 250.0f, false, 1.0f},
                      DragCase{"100 px: 0.4", "", 0, 0.0f, 100.0f, false, 0.4f},
                      DragCase{"fine mode: 2000 px half way", "", 0, 0.0f, 2000.0f, true, 0.5f},
                      DragCase{"fine mode: 4000 px to the top", "", 0, 0.0f, 4000.0f, true, 1.0f},
                      DragCase{"5 values: 0.005 per pixel", "", 5, 0.0f, 50.0f, false, 0.25f},
                      DragCase{"101 values ignore a larger sensitivity", "sensitivity=\"0.05\"", 101, 0.0f, 150.0f,
                               false, 0.1f},
                      DragCase{"drag down stops at 0", "", 0, 0.5f, -500.0f, false, 0.0f},
                      DragCase{"wrap past 1", "value-wrap=\"1\"", 0, 0.9f, 50.0f, false, 0.1f},
                      DragCase{"reverse drags the other way", "reverse=\"1\"", 0, 0.5f, 25.0f, false, 0.4f}));

TEST_F(SliderFixture, FineModeChangedMidDragContinuesFromCurrentValue)
{
    auto slider = Build("<slider param=\"p0\" unbounded-drag=\"0\"/>");
    slider->setBounds(0, 0, 100, 100);
    slider->mouseDown(Mouse(*slider, 50, 50));
    slider->mouseDrag(Mouse(*slider, 50, -50));
    EXPECT_NEAR(P(0).value, 0.4f, 1e-5);
    const juce::ModifierKeys ctrl(juce::ModifierKeys::ctrlModifier);
    slider->mouseDrag(Mouse(*slider, 50, -150, ctrl));
    // 100 more pixels in fine mode from 0.4, not 200 pixels from the anchor.
    EXPECT_NEAR(P(0).value, 0.425f, 1e-5);
}

TEST_F(SliderFixture, UnboundedDragReanchorsPastTheStop)
{
    P(0).value = 0.9f;
    auto slider = Build("<slider param=\"p0\" unbounded-drag=\"1\"/>");
    slider->setBounds(0, 0, 100, 100);
    slider->mouseDown(Mouse(*slider, 50, 50));
    slider->mouseDrag(Mouse(*slider, 50, -150));
    EXPECT_FLOAT_EQ(P(0).value, 1.0f);
    slider->mouseDrag(Mouse(*slider, 50, -125));  // turning back lowers the value at once
    EXPECT_NEAR(P(0).value, 0.9f, 1e-5);
    slider->mouseUp(Mouse(*slider, 50, -125));
}

juce::MouseWheelDetails Wheel(float dy, bool smooth = false)
{
    juce::MouseWheelDetails w;
    w.deltaX = 0.0f;
    w.deltaY = dy;
    w.isReversed = false;
    w.isSmooth = smooth;
    w.isInertial = false;
    return w;
}

juce::MouseEvent MouseAtTime(juce::Component& c, int ms)
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const juce::Time t(static_cast<juce::int64>(1000000 + ms));
    const juce::Point<float> p(50.0f, 50.0f);
    return juce::MouseEvent(source, p, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, t, p, t, 1, false);
}

TEST_F(SliderFixture, WheelStepsAndSimulatedDrag)
{
    P(0).value = 0.5f;
    auto discrete = Build("<slider param=\"p0\" use-wheel=\"1\" discrete-wheel=\"1\"/>");
    discrete->mouseWheelMove(MouseAtTime(*discrete, 1), Wheel(1.0f));
    EXPECT_NEAR(P(0).value, 0.6f, 1e-5);
    discrete->mouseWheelMove(MouseAtTime(*discrete, 1), Wheel(1.0f));  // the same event again: dropped
    EXPECT_NEAR(P(0).value, 0.6f, 1e-5);
    // A smooth wheel needs 0.1 of accumulated movement for one step.
    discrete->mouseWheelMove(MouseAtTime(*discrete, 2), Wheel(-0.06f, true));
    EXPECT_NEAR(P(0).value, 0.6f, 1e-5);
    discrete->mouseWheelMove(MouseAtTime(*discrete, 3), Wheel(-0.06f, true));
    EXPECT_NEAR(P(0).value, 0.5f, 1e-5);

    P(1).value = 0.5f;
    auto drag = Build("<slider param=\"p1\" use-wheel=\"1\"/>");
    drag->setBounds(0, 0, 100, 100);
    drag->mouseWheelMove(MouseAtTime(*drag, 1), Wheel(0.5f));  // takes the anchor only
    EXPECT_FLOAT_EQ(P(1).value, 0.5f);
    drag->mouseWheelMove(MouseAtTime(*drag, 2), Wheel(0.5f));  // 10 pixels of drag
    EXPECT_NEAR(P(1).value, 0.54f, 1e-5);

    P(2).value = 0.5f;
    auto off = Build("<slider param=\"p2\"/>");
    off->mouseWheelMove(MouseAtTime(*off, 1), Wheel(1.0f));
    EXPECT_FLOAT_EQ(P(2).value, 0.5f);
}

TEST_F(SliderFixture, DoubleClickResets)
{
    struct Case
    {
        const char* attributes;
        bool ctrl;
        float expected;
    };
    for (const Case& c : {Case{"", false, 0.3f}, Case{"custom-reset-value=\"0.6\"", false, 0.6f},
                          Case{"reverse=\"1\"", false, 0.3f},
                          Case{"", true, 0.8f}}) {
        P(0).value = 0.8372f;
        P(0).defaultValue = 0.3f;
        // Ctrl keeps the value, rounded to the parameter's display precision.
        P(0).mapping.reset();
        if (c.ctrl) {
            P(0).mapping = std::make_unique<Korvane::MappingTools::MappingHolder>(0.0f, 1.0f, 0, 1.0f);
            P(0).mapping->minDecimals = P(0).mapping->maxDecimals = 1;
        }
        auto slider = Build(std::string("<slider param=\"p0\" ") + c.attributes + "/>");
        const juce::ModifierKeys mods = c.ctrl ? juce::ModifierKeys(juce::ModifierKeys::ctrlModifier) : juce::ModifierKeys();
        slider->mouseDoubleClick(Mouse(*slider, 5, 5, mods));
        EXPECT_NEAR(P(0).value, c.expected, 1e-5) << c.attributes;
    }
    P(0).value = 0.8f;
    P(0).resetable = false;
    auto locked = Build("<slider param=\"p0\"/>");
    locked->mouseDoubleClick(Mouse(*locked, 5, 5));
    EXPECT_FLOAT_EQ(P(0).value, 0.8f);
}

TEST_F(SliderFixture, AutomaticResetReachesDefaultOnTenthTick)
{
    P(0).defaultValue = 0.0f;
    auto slider = Build("<slider param=\"p0\" unbounded-drag=\"0\" automatic-reset-ms=\"100\"/>");
    slider->setBounds(0, 0, 100, 100);
    slider->mouseDown(Mouse(*slider, 50, 50));
    slider->mouseDrag(Mouse(*slider, 50, -200));
    slider->mouseUp(Mouse(*slider, 50, -200));
    ASSERT_FLOAT_EQ(P(0).value, 1.0f);
    ISliderTimerReset& timer = slider->GetResetTimer();
    EXPECT_TRUE(timer.isTimerRunning());
    timer.timerCallback();
    EXPECT_NEAR(P(0).value, 0.9f, 1e-5);  // a tenth of the way back at once
    for (int i = 1; i < 9; ++i)
        timer.timerCallback();
    EXPECT_GT(P(0).value, 0.0f);
    timer.timerCallback();  // the tenth tick
    EXPECT_FLOAT_EQ(P(0).value, 0.0f);
    EXPECT_FALSE(timer.isTimerRunning());
}

TEST_F(SliderFixture, SnappingKeepsFineDigitsAndToleratesUnreadableText)
{
    P(0).mapping = std::make_unique<Korvane::MappingTools::MappingHolder>(0.0f, 10.0f, 1, 1.0f);
    P(0).value = 0.123f;  // 1.23 on 0..10
    auto slider = Build("<slider param=\"p0\" unbounded-drag=\"0\" mapping-precision=\"1\" "
                        "mapping-precision-finetune=\"2\" sensitivity=\"0.01\" fine-sensitivity=\"0.02\"/>");
    slider->setBounds(0, 0, 100, 100);
    slider->mouseDown(Mouse(*slider, 50, 50));
    slider->mouseDrag(Mouse(*slider, 50, 40));  // +0.1 normalized, coarse: 2.23 keeps its fine digits
    EXPECT_NEAR(P(0).value, 0.223f, 1e-4);
    slider->mouseUp(Mouse(*slider, 50, 40));

    float out = 7.0f;
    EXPECT_FALSE(ReadDisplayFloat("abc", out));
    EXPECT_FALSE(ReadDisplayFloat("1e39", out));
    EXPECT_FLOAT_EQ(out, 7.0f);
}

}  // namespace
}  // namespace SliderTest

namespace SliderTest {
namespace {

TEST_F(SliderFixture, SliderAttributeErrorsAndWarning)
{
    struct Case
    {
        const char* attributes;
        const char* message;
    };
    for (const Case& c : {Case{"mapping-min=\"0\"", "Attribute (mapping-max) required not defined"},
                          Case{"mapping=\"linear\" mapping-max=\"1\"", "Attribute (mapping-min) required not defined"},
                          Case{"drag-release-pos=\"left\"", "slider: unknown drag-release-pos : 'left'"},
                          Case{"drag-release-norm-pos=\"up\"", "slider: unknown drag-release-norm-pos : 'up'"},
                          Case{"snap-to-precision=\"2\"", "Unknown value for snap-to-precision: 2"}}) {
        const std::string error =
            WidgetTest::ErrorOf([&] { Build(std::string("<slider param=\"p0\" ") + c.attributes + "/>"); });
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
    auto own = Build("<slider param=\"p0\" mapping-min=\"-10\" mapping-max=\"10\"/>");
    EXPECT_TRUE(own->mHasOwnMapping);
    EXPECT_FLOAT_EQ(own->mMapping.ToPlain(0.75f), 5.0f);

    WidgetTest::LogCapture log({"gui"});
    Build("<slider param=\"p0\" drag-release-pos=\"value\" drag-release-norm-pos=\"clip-to-bounds\"/>");
    EXPECT_FALSE(log.Contains("is only effective"));
    Build("<slider param=\"p0\" drag-release-pos=\"click\" drag-release-norm-pos=\"clip-to-bounds\"/>");
    EXPECT_TRUE(log.Contains("Attribute drag-release-norm-pos is only effective when used with attribute "
                             "drag-release-pos set as value. It will act as if set to middle"));
}

}  // namespace
}  // namespace SliderTest

namespace SliderTest {
namespace {

TEST_F(SliderFixture, HoverLevelRisesOnTwentyMillisecondTicks)
{
    auto slider = Build("<slider param=\"p0\" hover-animation=\"1\"/>");
    slider->mouseEnter(Mouse(*slider, 1, 1));
    ISliderTimerHover& timer = slider->GetHoverTimer();
    EXPECT_TRUE(timer.isTimerRunning());
    EXPECT_EQ(timer.getTimerInterval(), 20);
    for (int i = 0; i < 6; ++i)
        timer.timerCallback();
    EXPECT_NEAR(slider->mHoverLevel, 0.96f, 1e-5);
    timer.timerCallback();
    EXPECT_FLOAT_EQ(slider->mHoverLevel, 1.0f);
    EXPECT_FALSE(timer.isTimerRunning());
    slider->mouseExit(Mouse(*slider, 1, 1));
    timer.timerCallback();
    EXPECT_NEAR(slider->mHoverLevel, 0.84f, 1e-5);
    timer.stopTimer();
}

TEST_F(SliderFixture, TooltipTemplate)
{
    struct Case
    {
        const char* attributes;
        float value;
        const char* expected;
    };
    P(0).mapping = std::make_unique<Korvane::MappingTools::MappingHolder>(-10.0f, 10.0f, 1, 1.0f);
    P(0).mapping->minDecimals = P(0).mapping->maxDecimals = 1;
    for (const Case& c : {Case{"show-standard-tooltip=\"Gain @ dB\"", 0.75f, "Gain 5.0 dB"},
                          Case{"show-standard-tooltip=\"@\" add-positive-symbol-tooltip=\"1\"", 0.75f, "+5.0"},
                          Case{"show-standard-tooltip=\"@\" add-positive-symbol-tooltip=\"1\"", 0.25f, "-5.0"}}) {
        P(0).value = c.value;
        auto slider = Build(std::string("<slider param=\"p0\" ") + c.attributes + "/>");
        std::vector<TooltipContent> list;
        slider->GetParamDisplayInfos(list);
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list[0].valueText, c.expected) << c.attributes;
    }
    // A rich template keeps each part's look over the same characters.
    P(0).value = 0.75f;
    auto rich = Build("<slider param=\"p0\"/>");
    rich->mRichTooltip.append("Gain ", juce::Font(12.0f), juce::Colours::red);
    rich->mRichTooltip.append("@", juce::Font(14.0f), juce::Colours::green);
    rich->mRichTooltip.append(" dB", juce::Font(12.0f), juce::Colours::blue);
    std::vector<TooltipContent> records;
    rich->GetParamDisplayInfos(records);
    ASSERT_EQ(records.size(), 1u);
    const juce::AttributedString& shown = records[0].richText;
    EXPECT_EQ(shown.getText(), juce::String("Gain 5.0 dB"));
    ASSERT_EQ(shown.getNumAttributes(), 3);
    EXPECT_EQ(shown.getAttribute(1).range, juce::Range<int>(5, 8));
    EXPECT_EQ(shown.getAttribute(1).colour, juce::Colours::green);
    EXPECT_EQ(shown.getAttribute(2).range, juce::Range<int>(8, 11));
    EXPECT_EQ(shown.getAttribute(2).colour, juce::Colours::blue);

    auto silent = Build("<slider param=\"p0\" slider-tooltip=\"0\"/>");
    std::vector<TooltipContent> list(3);
    silent->GetParamDisplayInfos(list);
    EXPECT_TRUE(list.empty());
}

}  // namespace
}  // namespace SliderTest
