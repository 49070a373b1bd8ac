// The component flasher built from descriptions: step counts from the
// durations, the blend on each tick, colours changed by others, and the
// refused descriptions.
#include "ActionTestSupport.h"
#include "jucekorvanelib/actions/ComponentFlasher.h"
#include "jucekorvanelib/graphics/AttributeValue.h"

namespace ActionTest {
namespace {

// Builds two labels, both opaque black, and one flasher titled "f". The known starting colour lets
// the tests compute each expected blend exactly.
class FlasherTest : public ActionFixture
{
protected:
    // The attributes land inside the flasher's start tag. By default just "a" is flashed; "b"
    // takes part when a test passes its own children.
    bool BuildFlasher(const std::string& attributes, const std::string& children =
                                                         R"(<smartcomponent title="a" flash-type="bg-color"/>)")
    {
        return BuildWith(Placed(R"(<label title="a" bg-color="ff000000"/><label title="b" bg-color="ff000000"/>)"),
                         "<component-flasher title=\"f\" " + attributes + ">" + children + "</component-flasher>");
    }
    juce::Colour Colour(const std::string& name) const
    {
        // Reads the attribute that flash-type names, so it shows what the flasher has written.
        return static_cast<juce::Colour>(Comp(name)->GetAttribute("bg-color"));
    }
};

TEST_F(FlasherTest, DefaultsFlashAtFullStrengthAndFadeOutInTwentyStepsOf50Ms)
{
    ASSERT_TRUE(BuildFlasher("")) << Error();
    auto* f = Action<ComponentFlasher>("f");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->refreshRate, 20);
    EXPECT_EQ(f->fadeOutSteps, 20);
    EXPECT_EQ(f->fadeInSteps, 0);
    EXPECT_EQ(f->holdSteps, 0);
    ASSERT_TRUE(Invoke<void()>(*f, "FlashComponents"));
    EXPECT_TRUE(f->isTimerRunning());
    // 20 refreshes a second give 1000 / 20 = 50 ms, so the 20 fade-out steps last one second.
    EXPECT_EQ(f->getTimerInterval(), 50);
    EXPECT_EQ(Colour("a"), juce::Colour(0xFFFFFFFFu));  // full strength at once
    f->timerCallback();
    // Fade-out steps count down, and the strength is the step over the number of steps: 19 / 20
    // after the first tick.
    EXPECT_EQ(f->GetStep(), 19);
    EXPECT_EQ(Colour("a"), juce::Colour(0xFF000000u).interpolatedWith(juce::Colour(0xFFFFFFFFu), 19.0f / 20.0f));
    // With the tick above this makes 20, which brings the step to 0 and the colour back to black.
    for (int i = 0; i < 19; ++i)
        f->timerCallback();
    EXPECT_EQ(Colour("a"), juce::Colour(0xFF000000u));
    EXPECT_FALSE(f->GetEntries().at(Comp("a")).active);
    // The entry ends one tick before the timer does, so an inactive entry does not mean that the
    // timer has stopped.
    EXPECT_TRUE(f->isTimerRunning());
    f->timerCallback();  // the tick after the last step stops the timer
    EXPECT_FALSE(f->isTimerRunning());
}

TEST_F(FlasherTest, FadeInHoldAndFadeOutPhasesAtHalfStrength)
{
    ASSERT_TRUE(BuildFlasher(R"(refresh-rate="10" fade-in="200" hold="100" fade-out="200" flash-color="80ffffff")"))
        << Error();
    auto* f = Action<ComponentFlasher>("f");
    // JUCE reports an interval of 0 for a timer that is not running; building alone must not start
    // it.
    EXPECT_EQ(f->getTimerInterval(), 0);
    // At 10 refreshes a second a step takes 100 ms, so 200 ms give 2 steps and 100 ms give 1.
    EXPECT_EQ(f->fadeInSteps, 2);
    EXPECT_EQ(f->holdSteps, 1);
    EXPECT_EQ(f->fadeOutSteps, 2);
    f->FlashAll();
    EXPECT_EQ(f->getTimerInterval(), 100);
    const juce::Colour black(0xFF000000u), white(0xFFFFFFFFu);
    // The alpha of the flash colour (0x80 = 128) is used as the peak strength, about 0.502, and
    // the blend itself goes towards opaque white. Halfway through a fade the strength is about
    // 0.251.
    const float a = 128.0f / 255.0f;
    EXPECT_EQ(Colour("a"), black);  // fade in from step 0
    // fade in 1, 2; hold 1; fade out 1, 0
    const std::vector<std::pair<int, float>> expected = {
        {ComponentFlasher::kFadeIn, a * 0.5f}, {ComponentFlasher::kFadeIn, a},   {ComponentFlasher::kHold, a},
        {ComponentFlasher::kFadeOut, a * 0.5f}, {ComponentFlasher::kFadeOut, 0.0f}};
    // The five ticks are the 2 + 1 + 2 steps of the phases. The phase is checked along with the
    // colour, since the last fade-in step and the hold look the same.
    for (const auto& [phase, x] : expected) {
        f->timerCallback();
        EXPECT_EQ(f->GetPhase(), phase);
        EXPECT_EQ(Colour("a"), black.interpolatedWith(white, x));
    }
}

TEST_F(FlasherTest, ColourChangedByOthersDuringAFlashStays)
{
    ASSERT_TRUE(BuildFlasher("", R"(<smartcomponent title="a" flash-type="bg-color"/>
                                    <smartcomponent title="b" flash-type="bg-color" flash-color="ffff0000"/>)"))
        << Error();
    auto* f = Action<ComponentFlasher>("f");
    f->FlashAll();
    EXPECT_EQ(Colour("b"), juce::Colour(0xFFFF0000u));
    // Green is set from outside in the middle of the flash. The next tick must not overwrite it
    // and gives up on "a", while "b" goes on flashing.
    Comp("a")->SetAttribute("bg-color", AttributeValue(juce::Colour(0xFF00FF00u)));
    f->timerCallback();
    EXPECT_EQ(Colour("a"), juce::Colour(0xFF00FF00u));
    EXPECT_FALSE(f->GetEntries().at(Comp("a")).active);
    EXPECT_TRUE(f->GetEntries().at(Comp("b")).active);
    // A new flash first restores the components still flashing.
    f->FinishFlash();
    EXPECT_EQ(Colour("b"), juce::Colour(0xFF000000u));
    // "a" is no longer active, so finishing does not put its old black back over the green.
    EXPECT_EQ(Colour("a"), juce::Colour(0xFF00FF00u));
}

TEST_F(FlasherTest, FlashComponentFlashesOnlyThatOne)
{
    ASSERT_TRUE(BuildFlasher("", R"(<smartcomponent title="a" flash-type="bg-color"/>
                                    <smartcomponent title="b" flash-type="bg-color" flash-color="00ffffff"/>)"))
        << Error();
    auto* f = Action<ComponentFlasher>("f");
    // The marker colour takes the flasher's colour and alpha.
    EXPECT_EQ(f->GetEntries().at(Comp("b")).target, juce::Colour(0xFFFFFFFFu));
    // Taken literally, alpha 0 in 00ffffff would be a flash of no strength. The full alpha shows
    // that the flasher's own setting is used instead.
    EXPECT_FLOAT_EQ(f->GetEntries().at(Comp("b")).targetAlpha, 1.0f);
    f->FlashComponent(Comp("b"));
    EXPECT_EQ(Colour("b"), juce::Colour(0xFFFFFFFFu));
    // "a" has an entry too, but flashing a single component leaves it alone.
    EXPECT_EQ(Colour("a"), juce::Colour(0xFF000000u));
}

TEST_F(FlasherTest, RefusedDescriptions)
{
    // A rate of 0 or below gives no usable timer interval. The last two cases differ: "nope" is
    // not a known flash type, while "text" is an attribute of the label but holds no colour.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {R"(refresh-rate="0")", "[ComponentFlasher] Invalid refresh-rate 0 in component-flasher f: it must be above 0"},
        {R"(refresh-rate="-5")",
         "[ComponentFlasher] Invalid refresh-rate -5 in component-flasher f: it must be above 0"},
        {R"(><smartcomponent flash-type="bg-color"/)", "Attribute (title) required not defined"},
        {R"(><smartcomponent title="zz" flash-type="bg-color"/)", "[ComponentFlasher] Unknown component zz"},
        {R"(><smartcomponent title="a"/)", "Attribute (flash-type) required not defined"},
        {R"(><smartcomponent title="a" flash-type="nope"/)",
         "[ComponentFlasher] Unknown flash-type in component-flasher f: nope"},
        {R"(><smartcomponent title="a" flash-type="text"/)",
         "[ComponentFlasher] Attribute text for SmartComponent a is not a color or is read only"},
    };
    for (const auto& [attributes, message] : cases) {
        NewBuilder();
        // The attribute text may close the start tag and add a child.
        const std::string& text = attributes;
        // With the text ><smartcomponent title="a"/ the first > ends the flasher's start tag, and
        // the > added after the text completes the child's closing />.
        EXPECT_FALSE(BuildWith(Placed(R"(<label title="a" bg-color="ff000000"/>)"),
                               "<component-flasher title=\"f\" " + text + "></component-flasher>"))
            << attributes;
        EXPECT_EQ(Message(), message) << attributes;
    }
}

}  // namespace
}  // namespace ActionTest
