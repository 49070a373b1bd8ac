// The value-shaping features: discretization, mapped sensitivity, limits from
// other parameters, the parameter sum and the custom reset.
#include <cmath>

#include "Sliders3TestSupport.h"

namespace SliderTest {
namespace {

using Korvane::MappingTools::MappingHolder;

// Builds a mapping that shows normalised 0..1 linearly as min..max: with 10..110, a normalised
// 0.15 shows as 25.
std::unique_ptr<MappingHolder> Linear(float min, float max)
{
    auto m = std::make_unique<MappingHolder>(min, max, 1, 0.0f);
    m->SetMapping(Korvane::MappingTools::MakePotardMappingFromName("linear"));
    m->RefreshActiveMapping();
    return m;
}

// One drag of p0. The values p0, p1 and expected are normalised, while displayMin and displayMax
// are in display units. A negative pixelsUp drags downwards.
struct ShapeCase
{
    const char* label;
    const char* xml;
    float p0, p1;
    float displayMin, displayMax;  // display range of p0
    std::vector<int> notified;     // parameters updated after the build
    float pixelsUp;
    bool ctrl;
    float expected;
};

void PrintTo(const ShapeCase& c, std::ostream* os)
{
    *os << c.label;
}

class ValueShaping : public Sliders3Fixture, public ::testing::WithParamInterface<ShapeCase>
{
};

// Sets the parameters, builds the slider, announces the listed parameters and then plays one
// press, drag and release. The value is read back from the parameter, so the test covers the whole
// way from mouse event to controller.
TEST_P(ValueShaping, DragGivesExpectedValue)
{
    const ShapeCase& c = GetParam();
    Q(0).value = c.p0;
    Q(1).value = c.p1;
    Q(0).mapping = Linear(c.displayMin, c.displayMax);
    auto slider = Build3(c.xml);
    slider->setBounds(0, 0, 100, 100);
    // Only these ids are announced. A limit parameter that has a value but was not announced is
    // still unknown to the slider, and one case relies on that.
    for (int id : c.notified)
        slider->UpdateViewFromModel(id);
    const juce::ModifierKeys mods = c.ctrl ? juce::ModifierKeys(juce::ModifierKeys::ctrlModifier) : juce::ModifierKeys();
    slider->mouseDown(MouseEv(*slider, 50, 50, mods));
    // A single drag event carries the whole distance, so a value has to reach its step or limit in
    // one jump.
    slider->mouseDrag(MouseEv(*slider, 50, 50 - c.pixelsUp, mods, true));
    slider->mouseUp(MouseEv(*slider, 50, 50 - c.pixelsUp, mods, true));
    EXPECT_NEAR(Q(0).value, c.expected, 1e-5);
}

constexpr const char* kSteps2 = R"(<slider param="p0" type="discretized" steps="2" unbounded-drag="0"/>)";
constexpr const char* kSteps5 = R"(<slider param="p0" type="discretized" steps="5" unbounded-drag="0"/>)";
// The title gives p1 its role as the upper limit, and the margin is taken off it: 0.8 - 0.1 = 0.7.
constexpr const char* kConstrained =
    R"(<slider param="p0" type="constrained" constrain-upper-margin="0.1" unbounded-drag="0">
         <multiple_params param="p1" title="constrain-upper"/></slider>)";
// The mirror case: the margin is added to the lower limit, so 0.4 + 0.1 = 0.5.
constexpr const char* kConstrainedLower =
    R"(<slider param="p0" type="constrained" constrain-lower-margin="0.1" unbounded-drag="0">
         <multiple_params param="p1" title="constrain-lower"/></slider>)";

// The expected values follow from 0.004 of the range per pixel: 100 pixels give 0.4 and 150 give
// 0.6. On 10..110, 37.5 pixels give 0.15, shown as 25. 300 pixels would give 1.2, past the end,
// and the highest grid value within the range is 100, a normalised 0.9. The constrained drag from
// 0.5 by 0.6 would pass 1 but stops at 0.7.
INSTANTIATE_TEST_SUITE_P(
    Cases, ValueShaping,
    ::testing::Values(
        ShapeCase{"steps 2: 0.4 snaps back to the bottom", kSteps2, 0.0f, 0.0f, 0, 1, {}, 100, false, 0.0f},
        ShapeCase{"steps 2: 0.6 snaps to the top", kSteps2, 0.0f, 0.0f, 0, 1, {}, 150, false, 1.0f},
        // Display 10..110 with 5 steps: the grid is 0, 25, 50, 75, 100 (anchored at 0).
        ShapeCase{"10..110: reaches 25", kSteps5, 0.0f, 0.0f, 10, 110, {}, 37.5f, false, 0.15f},
        ShapeCase{"10..110: reaches 50", kSteps5, 0.0f, 0.0f, 10, 110, {}, 100, false, 0.4f},
        ShapeCase{"10..110: reaches 75", kSteps5, 0.0f, 0.0f, 10, 110, {}, 162.5f, false, 0.65f},
        ShapeCase{"10..110: reaches 100, never 110", kSteps5, 0.0f, 0.0f, 10, 110, {}, 300, false, 0.9f},
        ShapeCase{"upper 0.8 with margin 0.1 stops at 0.7", kConstrained, 0.5f, 0.8f, 0, 1, {1}, 150, false, 0.7f},
        ShapeCase{"limit not known yet: free", kConstrained, 0.5f, 0.8f, 0, 1, {}, 100, false, 0.9f},
        ShapeCase{"lower 0.4 with margin 0.1 stops at 0.5", kConstrainedLower, 0.8f, 0.4f, 0, 1, {1}, -150, false,
                  0.5f}));

// Either of the two listed keys is enough to switch the steps on. The drag gives 0.4, which stays
// as it is without a key and goes to the nearer of the two steps, 0, with one.
TEST_F(Sliders3Fixture, DiscretizationOnlyWhileTheModifierIsHeld)
{
    auto slider = Build3(R"(<slider param="p0" type="discretized" steps="2" apply-discretization-only-on="shift+alt"
                                   unbounded-drag="0"/>)");
    struct Case
    {
        int heldFlags;
        float expected;
    };
    for (const Case& c : {Case{0, 0.4f}, Case{juce::ModifierKeys::shiftModifier, 0.0f},
                          Case{juce::ModifierKeys::altModifier, 0.0f}}) {
        // One slider serves all cases, so the value has to go back to 0 before each drag.
        Q(0).value = 0.0f;
        // The mouse events below carry no modifiers, so the held keys reach the slider only
        // through this JUCE global.
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys(c.heldFlags);
        slider->setBounds(0, 0, 100, 100);
        slider->mouseDown(MouseEv(*slider, 50, 50));
        slider->mouseDrag(MouseEv(*slider, 50, -50, {}, true));
        slider->mouseUp(MouseEv(*slider, 50, -50, {}, true));
        EXPECT_NEAR(Q(0).value, c.expected, 1e-5) << c.heldFlags;
    }
    // The global outlives the test, so it is cleared here. Otherwise the last case's alt key would
    // still count as held in the check below and in later tests.
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys();
    // A zero delta never moves a value lying between steps.
    EXPECT_EQ(slider->ComputeNewValue(0.3f, 0.0f, 0).value, 0.3f);
}

// Five steps on a display of 0..100 (steps of 25): the new value and whether
// the step changed, from the value's own step.
TEST_F(Sliders3Fixture, DiscretizationStepsFromTheValuesOwnStep)
{
    Q(0).mapping = Linear(0, 100);
    auto slider = Build3(R"(<slider param="p0" type="discretized" steps="5" unbounded-drag="0"/>)");
    struct Case
    {
        float base, delta, expected;
        bool changed;
    };
    // 0.5 shows as 50. Adding 0.14 gives 64, past the midpoint 62.5, so it goes to 75, while 0.12
    // gives 62 and falls back to 50. The value 0.4 shows as 40, whose own step is already 50, so
    // moving to 45 lands on 50 without a change of step. A zero delta leaves 0.4 off the grid.
    for (const Case& c : {Case{0.5f, 0.14f, 0.75f, true}, Case{0.5f, 0.12f, 0.5f, false},
                          Case{0.4f, 0.05f, 0.5f, false}, Case{0.5f, -0.14f, 0.25f, true},
                          Case{0.4f, 0.0f, 0.4f, false}}) {
        SCOPED_TRACE(std::to_string(c.base) + " + " + std::to_string(c.delta));
        const SliderNewValue r = slider->ComputeNewValue(c.base, c.delta, 0);
        EXPECT_NEAR(r.value, c.expected, 1e-5);
        // The flag reports a change of step, not of value: going from 0.4 to 0.5 changes the value
        // but leaves it false.
        EXPECT_EQ(r.restartDrag, c.changed);
    }
}

// The steps lie in the units of the parameter the slider shows: moving the
// shown parameter to a second one with another display range moves the grid.
TEST_F(Sliders3Fixture, DiscretizationFollowsTheShownParameter)
{
    Q(0).mapping = Linear(0, 100);
    Q(1).mapping = Linear(10, 110);
    auto slider = Build3(R"(<slider param="p0" type="discretized" steps="5" unbounded-drag="0">
                              <multiple_params param="p1" title="shown"/></slider>)");
    // 0..100: 16 rounds to 25.
    SliderNewValue r = slider->ComputeNewValue(0.0f, 0.16f, 0);
    EXPECT_NEAR(r.value, 0.25f, 1e-5);
    EXPECT_TRUE(r.restartDrag);
    // 10..110: 26 rounds to 25, a normalised 0.15.
    slider->SetParamIdxToPaint(1);
    r = slider->ComputeNewValue(0.0f, 0.16f, 1);
    EXPECT_NEAR(r.value, 0.15f, 1e-5);
    // On the second range a normalised 0 shows as 10, which is nearest to grid value 0, so landing
    // on 25 counts as a new step.
    EXPECT_TRUE(r.restartDrag);
}

// Attributes read again without "steps" keep the count the slider has.
TEST_F(Sliders3Fixture, DiscretizationReadWithoutStepsKeepsTheCount)
{
    auto slider = Build3(R"(<slider param="p0" type="discretized" steps="5"/>)");
    auto& discretization = dynamic_cast<WithDiscretization&>(*slider);
    // Called on the feature itself, so that the same slider reads a second node instead of being
    // built anew.
    discretization.SetAttributes(nodes.Node(R"(<slider param="p0" type="discretized"/>)"), "knob", shared);
    EXPECT_EQ(discretization.mNbSteps, 5);
}

// Names joined by a plus are combined into one mask. The word "any" makes the whole mask 0, even
// next to "shift", and "cmd" gives the same mask as "ctrl". An unknown name makes the build fail.
TEST_F(Sliders3Fixture, DiscretizationModifierMasks)
{
    struct Case
    {
        const char* text;
        int mask;
    };
    for (const Case& c : {Case{"shift", juce::ModifierKeys::shiftModifier},
                          Case{"ctrl+alt", juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::altModifier},
                          Case{"cmd", juce::ModifierKeys::ctrlModifier},
                          Case{"left+right", juce::ModifierKeys::leftButtonModifier |
                                                 juce::ModifierKeys::rightButtonModifier},
                          Case{"shift+any", 0}, Case{"middle", juce::ModifierKeys::middleButtonModifier}})
        EXPECT_EQ(ISlider::ParseMouseModifiers(c.text), c.mask) << c.text;
    const std::string error = WidgetTest::ErrorOf([&] {
        Build3(R"(<slider param="p0" type="discretized" steps="2" apply-discretization-only-on="ctrl+meta"/>)");
    });
    // rfind from position 0 yields 0 only if the message starts with this text, so whatever
    // follows the name is left open.
    EXPECT_EQ(error.rfind("unknown mouse modifier 'meta'", 0), 0u) << error;
}

// The sensitivity runs linearly from the minimum to the maximum as the value goes from 0 to 1. In
// the bipolar form it grows with the distance from the default value instead, in both directions.
TEST_F(Sliders3Fixture, MappedSensitivityFollowsTheValue)
{
    auto slider = Build3(R"(<slider param="p0" type="mapped_sensitivity" min-sensitivity="0.001"
                                   max-sensitivity="0.01"/>)");
    auto bipolar = Build3(R"(<slider param="p1" type="mapped_sensitivity" min-sensitivity="0.001"
                                    max-sensitivity="0.01" bipolar-sensitivity="1"/>)");
    Q(1).defaultValue = 0.5f;
    struct Case
    {
        ISlider* slider;
        int id;
        float value;
        bool ctrl;
        float expected;
    };
    // At 0.5 the plain form gives 0.001 + 0.009 * 0.5 = 0.0055. The bipolar one gives the minimum
    // at its default 0.5, the maximum at both ends, and 0.0055 at 0.75, halfway to the end. Ctrl
    // divides the result by 16.
    const Case cases[] = {
        {slider.get(), 0, 0.0f, false, 0.001f},  {slider.get(), 0, 0.5f, false, 0.0055f},
        {slider.get(), 0, 1.0f, false, 0.01f},   {slider.get(), 0, 1.0f, true, 0.01f / 16},
        {slider.get(), 0, 0.5f, true, 0.0055f / 16},
        {bipolar.get(), 1, 0.5f, false, 0.001f}, {bipolar.get(), 1, 0.0f, false, 0.01f},
        {bipolar.get(), 1, 1.0f, false, 0.01f},  {bipolar.get(), 1, 0.75f, false, 0.0055f},
    };
    for (const Case& c : cases) {
        Q(c.id).value = c.value;
        const juce::ModifierKeys mods = c.ctrl ? juce::ModifierKeys(juce::ModifierKeys::ctrlModifier)
                                               : juce::ModifierKeys();
        // The sensitivity is worked out from the parameter's current value at each call. The
        // results go down to about 0.0003, hence the tighter tolerance.
        EXPECT_NEAR(c.slider->GetDragSensitivity(MouseEv(*c.slider, 0, 0, mods), c.id), c.expected, 1e-7)
            << c.id << " at " << c.value << (c.ctrl ? " ctrl" : "");
    }
    // A parameter that may not be reset uses the plain value.
    Q(1).resetable = false;
    // The value 0.5 tells the two rules apart: measured from the default it would give 0.001,
    // taken plainly it gives 0.0055.
    Q(1).value = 0.5f;
    EXPECT_NEAR(bipolar->GetDragSensitivity(MouseEv(*bipolar, 0, 0), 1), 0.0055f, 1e-7);
}

// The three normalised values before the update, the one parameter that is announced, and what
// result and offset must be afterwards.
struct SumCase
{
    const char* label;
    const char* offsetType;
    float result, base, offset;
    int notified;  // 0 result, 1 base, 2 offset
    float expectedResult, expectedOffset;
};

void PrintTo(const SumCase& c, std::ostream* os)
{
    *os << c.label;
}

class ParamSum : public Sliders3Fixture, public ::testing::WithParamInterface<SumCase>
{
};

// No parameter is titled "sum-result" here, so the slider's own p0 acts as the result.
TEST_P(ParamSum, KeepsResultEqualToBasePlusOffset)
{
    const SumCase& c = GetParam();
    auto slider = Build3(std::string(R"(<slider param="p0" type="parametersum" sum-offset-type=")") + c.offsetType +
                         R"("><multiple_params param="p1" title="sum-base"/>
                               <multiple_params param="p2" title="sum-offset"/></slider>)");
    Q(0).value = c.result;
    Q(1).value = c.base;
    Q(2).value = c.offset;
    // The announced parameter decides which one is recomputed: a new offset rewrites the result,
    // while a new result or base rewrites the offset.
    slider->UpdateViewFromModel(c.notified);
    EXPECT_NEAR(Q(0).value, c.expectedResult, 1e-5);
    EXPECT_NEAR(Q(2).value, c.expectedOffset, 1e-5);
}

// A bipolar offset stands for a displacement of 2 * offset - 1: 0.75 means +0.5, so base 0.3 gives
// 0.8, and a result of 0.1 on base 0.3 is -0.2, stored as 0.4. A positive offset is added and a
// negative one subtracted as it is. When 0.8 + 0.5 exceeds 1, the result is held at 1 and the
// offset stays 0.5.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParamSum,
    ::testing::Values(SumCase{"bipolar: offset 0.75 on base 0.3", "bipolar", 0.0f, 0.3f, 0.75f, 2, 0.8f, 0.75f},
                      SumCase{"bipolar: offset 0.5 is no displacement", "bipolar", 0.0f, 0.3f, 0.5f, 2, 0.3f, 0.5f},
                      SumCase{"bipolar: result 0.1 on base 0.3", "bipolar", 0.1f, 0.3f, 0.9f, 0, 0.1f, 0.4f},
                      SumCase{"positive: base 0.2 + 0.5", "positive", 0.0f, 0.2f, 0.5f, 2, 0.7f, 0.5f},
                      SumCase{"positive: result 0.9 gives offset 0.7", "positive", 0.9f, 0.2f, 0.0f, 0, 0.9f, 0.7f},
                      SumCase{"positive: base change recomputes offset", "positive", 0.9f, 0.4f, 0.7f, 1, 0.9f, 0.5f},
                      SumCase{"positive: result above 1 written as 1", "positive", 0.0f, 0.8f, 0.5f, 2, 1.0f, 0.5f},
                      SumCase{"negative: base 0.5 - 0.2", "negative", 0.0f, 0.5f, 0.2f, 2, 0.3f, 0.2f},
                      SumCase{"negative: result 0.4 on base 0.5", "negative", 0.4f, 0.5f, 0.0f, 0, 0.4f, 0.1f}));

// Both directions must use the same sign. First 0.6 - 0.25 = 0.35, then a result of 0.5 gives the
// offset 0.6 - 0.5 = 0.1.
TEST_F(Sliders3Fixture, NegativeSumOffsetRoundTripKeepsTheOffset)
{
    auto slider = Build3(R"(<slider param="p0" type="parametersum" sum-offset-type="negative">
                              <multiple_params param="p1" title="sum-base"/>
                              <multiple_params param="p2" title="sum-offset"/></slider>)");
    Q(1).value = 0.6f;
    Q(2).value = 0.25f;
    slider->UpdateViewFromModel(2);
    EXPECT_NEAR(Q(0).value, 0.35f, 1e-5);
    // The result moved by a drag, then the offset it produced comes back.
    Q(0).value = 0.5f;
    slider->UpdateViewFromModel(0);
    EXPECT_NEAR(Q(2).value, 0.1f, 1e-5);
    // Announcing the offset the slider has just written must reproduce the result, 0.6 - 0.1 =
    // 0.5, or the two parameters would drift apart with each update.
    slider->UpdateViewFromModel(2);
    EXPECT_NEAR(Q(0).value, 0.5f, 1e-5);
    EXPECT_NEAR(Q(2).value, 0.1f, 1e-5);
}

// While a state is being set, parameters can arrive one by one, so an offset derived from a result
// and a base that do not belong together yet would overwrite the stored one.
TEST_F(Sliders3Fixture, SumDuringAStateChangeLeavesTheOffset)
{
    auto slider = Build3(R"(<slider param="p5" type="parametersum" sum-offset-type="positive">
                              <multiple_params param="p1" title="sum-base"/>
                              <multiple_params param="p2" title="sum-offset"/>
                              <multiple_params param="p3" title="sum-result"/></slider>)");
    // The controllers read this flag from the generator at each query, so it takes effect on a
    // slider that is already built.
    gen.stateChanging = true;
    Q(1).value = 0.2f;
    Q(2).value = 0.3f;
    Q(3).value = 0.9f;
    // Outside a state change this update would store 0.9 - 0.2 = 0.7 as the offset.
    slider->UpdateViewFromModel(3);
    slider->UpdateViewFromModel(1);
    EXPECT_EQ(Q(2).value, 0.3f);
    // Checks the recorded writes as well, since writing the same 0.3 again would pass the
    // comparison above.
    EXPECT_TRUE(Q(2).writes.empty());
    // The offset arriving still recomputes the result (given by its own title).
    slider->UpdateViewFromModel(2);
    EXPECT_NEAR(Q(3).value, 0.5f, 1e-5);
    // p5 is the slider's own parameter, but with a "sum-result" title present the result goes to
    // p3 and p5 stays untouched.
    EXPECT_TRUE(Q(5).writes.empty());
}

// A double click sets the custom value 0.25 unless ctrl is held or the parameter may not be reset.
TEST_F(Sliders3Fixture, CustomResetOnDoubleClick)
{
    struct Case
    {
        const char* label;
        bool ctrl;
        bool resetable;
        int useCustom;
        float expected;
    };
    // With the slot off, the expected value is still 0.25 and not the parameter's default of 0.1,
    // so the attribute also sets the target of the slider's own reset.
    for (const Case& c : {Case{"custom value", false, true, 1, 0.25f}, Case{"ctrl keeps the value", true, true, 1, 0.6f},
                          Case{"not resettable", false, false, 1, 0.6f},
                          Case{"slot off: the slider's own reset, same value", false, true, 0, 0.25f}}) {
        // A new Param clears what the previous case left behind. The start 0.6, the default 0.1
        // and the custom 0.25 all differ, so the final value shows which path was taken.
        Q(0) = Param{};
        Q(0).value = 0.6f;
        Q(0).defaultValue = 0.1f;
        Q(0).resetable = c.resetable;
        auto slider = Build3(R"(<slider param="p0" type="customreset" custom-reset-value="0.25"/>)");
        slider->Invoke<void(int)>("UseCustomReset", c.useCustom);
        const juce::ModifierKeys mods = c.ctrl ? juce::ModifierKeys(juce::ModifierKeys::ctrlModifier)
                                               : juce::ModifierKeys();
        slider->mouseDoubleClick(MouseEv(*slider, 5, 5, mods, false, 2));
        EXPECT_NEAR(Q(0).value, c.expected, 1e-6) << c.label;
    }
}

}  // namespace
}  // namespace SliderTest
