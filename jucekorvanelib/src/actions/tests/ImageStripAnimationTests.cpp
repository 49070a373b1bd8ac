// The image-strip animation built from descriptions: frames per tick, the
// alpha fade, the signals, visibility requests, cancel, reverse, speed and
// real time, and the refused descriptions.
#include "ActionTestSupport.h"
#include "jucekorvanelib/Preset/PresetLoaderWidgets.h"
#include "jucekorvanelib/actions/ImageStripAnimation.h"

namespace ActionTest {
namespace {

// Encodes a small red picture as PNG in memory and hands the bytes back as a string, so that a
// test can write them to its folder as a file. The tests here check frame numbers and not pixels,
// so the picture needs no real frames.
std::string PngBytes()
{
    juce::Image image(juce::Image::ARGB, 4, 3, true);
    image.clear(image.getBounds(), juce::Colours::red);
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream(image, out);
    // The length is passed along because PNG data contains zero bytes; building the string from
    // the pointer alone would cut it at the first one.
    return std::string(static_cast<const char*>(out.getData()), out.getDataSize());
}

class ImageStripAnimationTest : public ActionFixture
{
protected:
    // Writes the strip image first, so that a description with img-path="strip" finds it during
    // the build, then builds one component "c" and one animation "a" on it. Returns null when the
    // build is refused, and the caller then reads the reason through Error() or Message().
    Animation* BuildAnimation(const std::string& attributes, const std::string& component = R"(<label title="c"/>)")
    {
        folder->Write("strip.png", PngBytes());
        if (!BuildWith(Placed(component), "<animation title=\"a\" component=\"c\" " + attributes + "/>"))
            return nullptr;
        auto* animation = Action<Animation>("a");
        if (animation != nullptr) {
            // The signals are connected after the build, so the recorder holds what is emitted
            // from here on. The text given to each slot shows up in the record, for example as
            // "String(started)".
            SignalConnector(animation, &rec).Connect("AnimationStarted", "String('started')");
            SignalConnector(animation, &rec).Connect("AnimationEnded", "String('ended')");
            SignalConnector(animation, &rec).Connect("AnimationLastStep", "String('last')");
        }
        return animation;
    }
    // Ticks until the timer stops; the frames shown after each tick.
    std::vector<int> RunFrames(Animation* a, int maxTicks = 100)
    {
        std::vector<int> frames;
        // The cap on ticks makes an animation that never stops fail the comparison instead of
        // hanging the test.
        for (int i = 0; i < maxTicks && a->isTimerRunning(); ++i) {
            // The frame is read before the tick, so the list starts with the frame already on show
            // at the call, and the 0 left behind by the final tick is not in it.
            frames.push_back(a->GetShownFrame());
            a->timerCallback();
        }
        return frames;
    }
    // One recorder serves the whole test, so the signals of a second build in the same test are
    // appended to those of the first.
    RecordingSlots rec;
};

TEST_F(ImageStripAnimationTest, ShowPlaysEveryFrameOncePerTickThenEnds)
{
    // Ten frames have nine gaps between them, so the tick length expected below is 900 / 9 = 100
    // ms.
    auto* a = BuildAnimation(R"(time-ms="900" nb-step="10" type="show" img-path="strip")");
    ASSERT_NE(a, nullptr) << Error();
    SmartComponent* c = Comp("c");
    c->setVisible(false);  // the first request is never animated
    EXPECT_FALSE(c->isVisible());
    EXPECT_FALSE(a->isTimerRunning());
    c->setVisible(true);
    EXPECT_TRUE(c->isVisible());
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"String(started)"}));
    EXPECT_EQ(a->GetShownFrame(), 1);  // the first frame at once
    EXPECT_EQ(a->getTimerInterval(), 100);
    // The first frame is shown by the request itself, so nine ticks bring frames 2 to 10 and the
    // tenth tick ends the run.
    EXPECT_EQ(RunFrames(a), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(rec.calls,
              (std::vector<std::string>{"String(started)", "String(last)", "String(ended)"}));
    EXPECT_EQ(a->GetShownFrame(), 0);  // the strip is dropped at the end
    EXPECT_EQ(a->GetStep(), 0);
}

TEST_F(ImageStripAnimationTest, HideKeepsTheComponentShownUntilTheEnd)
{
    // With reverse="1" the frames count down from 4 to 1. The direction of the strip is
    // independent of the type, which here is still a hide.
    auto* a = BuildAnimation(R"(time-ms="300" nb-step="4" type="hide" reverse="1" img-path="strip")");
    ASSERT_NE(a, nullptr) << Error();
    SmartComponent* c = Comp("c");
    c->setVisible(true);  // first request: let through
    c->setVisible(false);
    // The request to hide has started the animation but is not carried out yet; a component hidden
    // at once would leave nothing to animate.
    EXPECT_TRUE(c->isVisible());
    EXPECT_EQ(RunFrames(a), (std::vector<int>{4, 3, 2, 1}));
    EXPECT_FALSE(c->isVisible());
    // Asking again for the visibility worked toward is refused.
    c->setVisible(false);
    EXPECT_FALSE(a->isTimerRunning());
}

TEST_F(ImageStripAnimationTest, AlphaFadeFollowsTheFramesAndASingleFrameShowsTheFinalAlpha)
{
    auto* a = BuildAnimation(R"(time-ms="300" nb-step="4" type="show" alpha-fading="1" trig-even-on-first-time="1")");
    ASSERT_NE(a, nullptr) << Error();
    SmartComponent* c = Comp("c");
    // The qualified call runs the base class version and skips the override in SmartComponent. The
    // component becomes hidden without the animation seeing a request, and the next
    // setVisible(true) is then the first one, which trig-even-on-first-time allows to animate.
    c->juce::Component::setVisible(false);
    c->setVisible(true);
    // The alpha set by the request is stored before any tick, so index 0 belongs to frame 1 and
    // index 3 to frame 4.
    std::vector<float> alphas{c->getAlpha()};
    while (a->isTimerRunning()) {
        a->timerCallback();
        alphas.push_back(c->getAlpha());
    }
    EXPECT_NEAR(alphas[0], 0.0f, 1e-6f);
    // Four frames split the fade into three equal parts. A component keeps its alpha in 8 bits, so
    // a third is 85 of 255 and two thirds are 170 of 255.
    EXPECT_NEAR(alphas[1], 85.0f / 255.0f, 1e-6f);
    EXPECT_NEAR(alphas[2], 170.0f / 255.0f, 1e-6f);
    EXPECT_NEAR(alphas[3], 1.0f, 1e-6f);

    // A new builder lets the titles "a" and "c" be used again for the second half of the test.
    NewBuilder();
    auto* single = BuildAnimation(R"(time-ms="300" nb-step="1" type="show" alpha-fading="1" trig-even-on-first-time="1")");
    ASSERT_NE(single, nullptr) << Error();
    Comp("c")->juce::Component::setVisible(false);
    Comp("c")->setVisible(true);
    // With one frame there is no gap to divide the fade by, so the alpha must go straight to its
    // final value; the single tick after it ends the run.
    EXPECT_NEAR(Comp("c")->getAlpha(), 1.0f, 1e-6f);
    single->timerCallback();
    EXPECT_FALSE(single->isTimerRunning());
}

TEST_F(ImageStripAnimationTest, CancelReverseAndSpeed)
{
    auto* a = BuildAnimation(R"(time-ms="900" nb-step="10" type="show" img-path="strip" trig-even-on-first-time="1")");
    ASSERT_NE(a, nullptr) << Error();
    SmartComponent* c = Comp("c");
    c->juce::Component::setVisible(false);
    // The cancel comes before anything runs, so it applies to the next request: that one starts no
    // timer and uses up the cancel.
    ASSERT_TRUE(Invoke<void()>(*a, "CancelAnimation"));
    c->setVisible(true);
    EXPECT_FALSE(a->isTimerRunning());
    EXPECT_FALSE(a->IsCancelled());  // forgotten after one refusal
    // Trigger starts the run directly, without a visibility request on the component.
    a->Trigger(true);
    a->timerCallback();
    a->timerCallback();  // frames 1, 2, 3 shown
    EXPECT_EQ(a->GetShownFrame(), 3);
    ASSERT_TRUE(Invoke<void(int)>(*a, "SetReversed", 1));
    // Reversing in mid-run does not jump to the mirrored place in the strip. Frame 4, which was
    // next, is still shown, and from there the frames go down to 1.
    EXPECT_EQ(RunFrames(a), (std::vector<int>{3, 4, 3, 2, 1}));

    a->Trigger(true);
    // Speed 0 halts the timer but must keep the step, which is saved here to prove that the run
    // continues from the same place.
    ASSERT_TRUE(Invoke<void(double)>(*a, "SetRelativeSpeed", 0.0));
    EXPECT_FALSE(a->isTimerRunning());
    const int32_t step = a->GetStep();
    ASSERT_TRUE(Invoke<void(double)>(*a, "SetRelativeSpeed", 2.0));
    EXPECT_EQ(a->GetStep(), step + 1);  // resumed at once
    // The normal 100 ms tick is halved at double speed.
    EXPECT_EQ(a->getTimerInterval(), 50);
}

TEST_F(ImageStripAnimationTest, RealTimeSkipsFramesOfALateTick)
{
    // The clock is created before the animation is built and triggered, so the times it measures
    // can be set exactly by the test.
    ManualClock clock;
    auto* a = BuildAnimation(
        R"(time-ms="1000" nb-step="10" type="show" img-path="strip" real-time="1" trig-even-on-first-time="1")");
    ASSERT_NE(a, nullptr) << Error();
    Comp("c")->juce::Component::setVisible(false);
    Comp("c")->setVisible(true);
    EXPECT_EQ(a->GetShownFrame(), 1);
    // One tick arrives after 450 of 1000 ms, which falls in the fifth of ten frames, so frames 2
    // to 4 are skipped.
    clock.Advance(450);
    a->timerCallback();
    EXPECT_EQ(a->GetShownFrame(), 5);
    // The total is now 1050 ms, past the full time, so this single tick ends the run although
    // frames 6 to 10 were not shown.
    clock.Advance(600);
    a->timerCallback();
    EXPECT_FALSE(a->isTimerRunning());
    EXPECT_EQ(rec.calls.back(), "String(ended)");
}

TEST_F(ImageStripAnimationTest, ButtonTypesPlayOnToggle)
{
    auto* a = BuildAnimation(R"(time-ms="100" nb-step="2" type="on")", R"(<testbutton title="c"/>)");
    ASSERT_NE(a, nullptr) << Error();
    auto* button = dynamic_cast<ButtonBase*>(Comp("c"));
    ASSERT_NE(button, nullptr);
    button->SetToggleState(true);
    // The test calls the listener method itself, after the toggle state is set, so that the
    // animation finds the button already on.
    a->onSmartComponentStateChanged(button);
    EXPECT_TRUE(a->isTimerRunning());
    EXPECT_TRUE(rec.calls.empty());  // no "AnimationStarted" for toggles
}

TEST_F(ImageStripAnimationTest, RefusedDescriptions)
{
    // Pairs of attributes and the full message expected. The component is the default label, which
    // is why type "on" is refused, and the folder does hold strip.png, so "missing" fails for its
    // name.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {R"(time-ms="100" nb-step="2" type="on")", "a should be a button to have access to type on or off"},
        {R"(time-ms="100" nb-step="2" type="blink")", "Type not known for animation a. Enabled are show or hide"},
        {R"(time-ms="100" nb-step="2" type="show" img-path="missing")", "Can't find image strip missing for slider c"},
    };
    for (const auto& [attributes, message] : cases) {
        NewBuilder();
        EXPECT_EQ(BuildAnimation(attributes), nullptr) << attributes;
        EXPECT_EQ(Message(), message) << attributes;
    }
    NewBuilder();
    EXPECT_EQ(BuildAnimation(R"(nb-step="2" type="show")"), nullptr);
    // Just a part of the message is looked for here, unlike the exact comparison in the loop.
    EXPECT_NE(Message().find("Attribute (time-ms) required not defined"), std::string::npos) << Message();
}

}  // namespace
}  // namespace ActionTest
