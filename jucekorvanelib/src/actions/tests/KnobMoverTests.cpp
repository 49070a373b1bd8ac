// The knob mover built from descriptions: copies placed in the target, the
// values and alphas on each step, the signals, and the refused descriptions.
#include "ActionTestSupport.h"
#include "jucekorvanelib/actions/KnobMover.h"

namespace ActionTest {
namespace {

class KnobMoverTest : public ActionFixture
{
protected:
    // The base SetUp has to run first, because the parameter is added to the builder. A test that
    // calls NewBuilder must add its parameter again, as that one starts without it.
    void SetUp() override
    {
        ActionFixture::SetUp();
        builder->AddParam(1, "Cutoff", {}, 0.9f);
    }
    // Builds a 300 by 300 target and three possible sources beside it, then a mover "m" on the
    // target. By default "k" becomes a slider copy and "l" a plain component copy; "s" is there
    // for the refusal test. Returns null when the build is refused.
    KnobMover* BuildMover(const std::string& attributes,
                          const std::string& children = R"(<knob title="k"/><smartcomponent title="l"/>)")
    {
        if (!BuildWith(R"(<label title="target" x="0" y="0" w="300" h="300"/>
                          <fader title="k" param="Cutoff" style="kVerticalBar" x="10" y="20" w="40" h="40"/>
                          <label title="l" x="60" y="20" w="40" h="20"/>
                          <slider title="s" param="Cutoff" x="110" y="20" w="40" h="40"/>)",
                       "<knob-mover title=\"m\" component=\"target\" " + attributes + ">" + children +
                           "</knob-mover>"))
            return nullptr;
        return Action<KnobMover>("m");
    }
};

TEST_F(KnobMoverTest, ShowTurnsTheCopiesFromTheMiddleTowardTheValue)
{
    auto* m = BuildMover(R"(time-ms="1000" nb-step="4" type="show")");
    ASSERT_NE(m, nullptr) << Error();
    ASSERT_EQ(m->GetSliderCopies().size(), 1u);
    ASSERT_EQ(m->GetComponentCopies().size(), 1u);
    FakeSlider* s = m->GetSliderCopies()[0].get();
    FakeComponent* c = m->GetComponentCopies()[0].get();
    EXPECT_EQ(s->getName(), "Fake k");
    EXPECT_EQ(s->getParentComponent(), Comp("target"));
    // The copy takes over the bounds of its original, which match here because the target sits at
    // 0, 0.
    EXPECT_EQ(s->getBounds(), Comp("k")->getBounds());
    // Building alone already hides the target; starting the animation shows it.
    EXPECT_FALSE(Comp("target")->isVisible());

    // The journal is declared before the recorder that is given its address, so it outlives that
    // recorder.
    std::vector<std::string> journal;
    RecordingSlots rec("", &journal);
    // Both signals write the same text, so the checks below tell them apart by when the entries
    // arrive.
    SignalConnector(m, &rec).Connect("AnimationEnded", "Void");
    SignalConnector(m, &rec).Connect("AnimationLastStep", "Void");

    ASSERT_TRUE(Invoke<void()>(*m, "StartAnimation"));
    EXPECT_TRUE(Comp("target")->isVisible());
    EXPECT_TRUE(s->isVisible());
    // The time is divided by the step count itself, 1000 / 4 = 250 ms, and not by the gaps between
    // steps as in the image strip.
    EXPECT_EQ(m->getTimerInterval(), 250);
    // A show begins in the middle of the range, at 0.5, whatever the parameter holds, and heads
    // for the parameter's 0.9.
    EXPECT_FLOAT_EQ(s->startValue, 0.5f);
    EXPECT_FLOAT_EQ(s->endValue, 0.9f);
    EXPECT_FLOAT_EQ(c->getAlpha(), 0.0f);
    // N - 1 moving ticks, each a quarter of the distance; then the end.
    const float alphas[] = {0.0f, 64.0f / 255.0f, 128.0f / 255.0f};
    for (int k = 0; k < 3; ++k) {
        m->timerCallback();
        // A quarter of the distance is (0.9 - 0.5) / 4 = 0.1, so the ticks give 0.6, 0.7 and 0.8.
        // The copy never reaches 0.9 itself, because the fourth tick ends the run.
        EXPECT_NEAR(s->currentValue, 0.5f + 0.1f * (k + 1), 1e-6f) << k;
        // The alpha runs one step behind the value: the first tick still gives 0, then a quarter
        // and a half, which round to 64 and 128 in 8 bits.
        EXPECT_NEAR(c->getAlpha(), alphas[k], 1e-6f) << k;
    }
    EXPECT_EQ(journal, (std::vector<std::string>{"Void()"}));  // the last step
    m->timerCallback();
    EXPECT_EQ(journal.size(), 2u);
    EXPECT_FALSE(m->isTimerRunning());
    EXPECT_FALSE(s->isVisible());
    EXPECT_FALSE(Comp("target")->isVisible());
    // A run that reaches its end clears the counter; one halted by StopAnimation keeps it.
    EXPECT_EQ(m->GetStepCounter(), 0);
}

// The copy turns to what the slider shows: snapped to its steps, mirrored
// when the slider is reversed.
TEST_F(KnobMoverTest, EndValueIsTheSlidersDisplayedValue)
{
    struct Case
    {
        // An empty list makes the parameter continuous; names turn it into that many steps.
        std::vector<std::string> items;
        float value;
        const char* attributes;
        float shown;
    };
    // Four items lie at 0, 1/3, 2/3 and 1. The value 0.4 is nearest to 1/3, and reversing gives 1
    // - 1/3 = 2/3; the continuous 0.9 reversed gives 0.1.
    const Case cases[] = {
        {{}, 0.9f, "", 0.9f},
        {{}, 0.9f, R"(style-reverse="1")", 0.1f},
        {{"a", "b", "c", "d"}, 0.4f, "", 1.0f / 3.0f},
        {{"a", "b", "c", "d"}, 0.4f, R"(style-reverse="1")", 2.0f / 3.0f},
    };
    for (const Case& c : cases) {
        NewBuilder();
        builder->AddParam(1, "Mode", c.items, c.value);
        ASSERT_TRUE(BuildWith(std::string(R"(<label title="target" x="0" y="0" w="300" h="300"/>
                                             <fader title="k" param="Mode" style="kVerticalBar" )") +
                                  c.attributes + R"( x="10" y="20" w="40" h="40"/>)",
                              R"(<knob-mover title="m" component="target" time-ms="100" nb-step="4" type="show">
                                   <knob title="k"/></knob-mover>)"))
            << Error();
        auto* m = Action<KnobMover>("m");
        m->StartAnimation();
        EXPECT_NEAR(m->GetSliderCopies()[0]->endValue, c.shown, 1e-6f) << c.items.size() << c.attributes;
    }
}

// A fader without frames slides its one image along its own axis.
TEST_F(KnobMoverTest, FaderCopiesSlideTheirImage)
{
    // A square cap makes its scaled size easy to foresee: it fills the 40 pixel short side of the
    // fader and becomes 40 by 40.
    juce::Image cap(juce::Image::ARGB, 10, 10, true);
    cap.clear(cap.getBounds(), juce::Colours::red);
    juce::MemoryOutputStream png;
    juce::PNGImageFormat().writeImageToStream(cap, png);
    folder->Write("cap.png", std::string(static_cast<const char*>(png.getData()), png.getDataSize()));
    struct Case
    {
        const char* style;
        int w, h;
        juce::Rectangle<int> drawn;  // where the image lands at value 0.5
    };
    // The cap can travel 80 - 40 = 40 pixels along the long side, so at value 0.5 it starts at 20.
    const Case cases[] = {
        {"kVerticalFader", 40, 80, {0, 20, 40, 40}},
        {"kHorizontalFader", 80, 40, {20, 0, 40, 40}},
    };
    for (const Case& c : cases) {
        NewBuilder();
        builder->AddParam(1, "Cutoff", {}, 0.9f);
        ASSERT_TRUE(BuildWith(std::string(R"(<label title="target" x="0" y="0" w="300" h="300"/>
                                             <fader title="k" param="Cutoff" image="cap.png" style=")") +
                                  c.style + R"(" x="0" y="0" w=")" + std::to_string(c.w) + R"(" h=")" +
                                  std::to_string(c.h) + R"("/>)",
                              R"(<knob-mover title="m" component="target" time-ms="100" nb-step="4" type="show">
                                   <knob title="k"/></knob-mover>)"))
            << Error();
        auto* m = Action<KnobMover>("m");
        // Starting without a tick leaves the copy at 0.5, the value the expected places are worked
        // out for, although the parameter is at 0.9.
        m->StartAnimation();
        FakeSlider* s = m->GetSliderCopies()[0].get();
        // The picture below is made in this size, so the comparison would mean nothing if the copy
        // had other bounds.
        ASSERT_EQ(s->getBounds(), juce::Rectangle<int>(0, 0, c.w, c.h)) << c.style;
        // The image starts out transparent, so an alpha above 0 comes from the painting.
        juce::Image picture(juce::Image::ARGB, c.w, c.h, true);
        {
            // The inner block ends the Graphics object before the pixels are read, so that the
            // drawing is complete by then.
            juce::Graphics g(picture);
            s->PaintContent(g);
        }
        // Inside the drawn place the cap covers (its smoothed rim aside),
        // outside it nothing is drawn.
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) {
                const int alpha = picture.getPixelAt(x, y).getAlpha();
                // One pixel on either side of the edge is left unchecked. For the vertical fader
                // rows 21 to 58 must be covered, and rows up to 18 or from 61 on must be empty.
                if (c.drawn.reduced(1).contains(x, y)) {
                    // ASSERT leaves the test at the first wrong pixel; EXPECT could report
                    // thousands of them.
                    ASSERT_GT(alpha, 200) << c.style << " at " << x << "," << y;
                } else if (!c.drawn.expanded(1).contains(x, y)) {
                    ASSERT_EQ(alpha, 0) << c.style << " at " << x << "," << y;
                }
            }
    }
}

TEST_F(KnobMoverTest, StepCountsOfOneAndTwo)
{
    auto* one = BuildMover(R"(time-ms="100" nb-step="1" type="hide")");
    ASSERT_NE(one, nullptr) << Error();
    one->StartAnimation();
    const float start = one->GetSliderCopies()[0]->currentValue;
    // A hide goes the other way from a show: it starts at the parameter's value and moves toward
    // the middle.
    EXPECT_FLOAT_EQ(start, 0.9f);
    one->timerCallback();  // ends at once, nothing moved
    EXPECT_FALSE(one->isTimerRunning());
    EXPECT_FLOAT_EQ(one->GetSliderCopies()[0]->currentValue, start);

    NewBuilder();
    builder->AddParam(1, "Cutoff", {}, 0.9f);
    auto* two = BuildMover(R"(time-ms="100" nb-step="2" type="hide")");
    ASSERT_NE(two, nullptr) << Error();
    two->StartAnimation();
    two->timerCallback();
    // Two steps leave one moving tick, which covers (0.9 - 0.5) / 2 = 0.2.
    EXPECT_NEAR(two->GetSliderCopies()[0]->currentValue, 0.9f - 0.2f, 1e-6f);  // half the distance
    // The alpha lags by a step here too, so after the first tick of a hide the copy is still
    // opaque.
    EXPECT_NEAR(two->GetComponentCopies()[0]->getAlpha(), 1.0f, 1e-6f);
    two->timerCallback();
    EXPECT_FALSE(two->isTimerRunning());
}

TEST_F(KnobMoverTest, RestartKeepsTheCounter)
{
    auto* m = BuildMover(R"(time-ms="1000" nb-step="20" type="show")");
    ASSERT_NE(m, nullptr) << Error();
    m->StartAnimation();
    EXPECT_EQ(m->getTimerInterval(), 50);
    m->timerCallback();
    m->timerCallback();
    m->StopAnimation();
    EXPECT_FALSE(m->isTimerRunning());
    m->StartAnimation();
    // The counter survives the stop and the restart.
    EXPECT_EQ(m->GetStepCounter(), 2);
    // The value does not: two ticks of 0.4 / 20 = 0.02 had brought it to 0.54, and the restart
    // puts it back to the middle.
    EXPECT_FLOAT_EQ(m->GetSliderCopies()[0]->currentValue, 0.5f);
}

TEST_F(KnobMoverTest, DeletedTargetDropsTheCopies)
{
    auto* m = BuildMover(R"(time-ms="1000" nb-step="4" type="show")");
    ASSERT_NE(m, nullptr) << Error();
    m->StartAnimation();
    // The notification is sent by hand while the target still exists, so the test can look at its
    // children afterwards and see that the copies were taken out.
    m->onSmartComponentDeleted(Comp("target"));
    EXPECT_FALSE(m->isTimerRunning());
    EXPECT_TRUE(m->GetSliderCopies().empty());
    EXPECT_EQ(Comp("target")->getNumChildComponents(), 0);
    m->StartAnimation();  // no target: nothing to animate
    EXPECT_FALSE(m->isTimerRunning());
}

TEST_F(KnobMoverTest, RefusedDescriptions)
{
    // Attributes, children and the full message expected. An empty second entry builds a mover
    // without children, so the refusal comes from the attributes. The type is matched with its
    // case, so "Show" fails. Both "l", a label, and "s", built as a slider element, are refused as
    // a knob.
    const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
        {R"(time-ms="100" nb-step="0" type="show")", "", "Invalid nb-step for knob mover: it must be 1 or more, not 0."},
        {R"(time-ms="100" nb-step="-3" type="show")", "",
         "Invalid nb-step for knob mover: it must be 1 or more, not -3."},
        {R"(time-ms="100" nb-step="4" type="Show")", "",
         "Invalid type for knob mover: valid types are 'show' and 'hide'."},
        {R"(nb-step="4" type="show")", "", "Attribute (time-ms) required not defined"},
        {R"(time-ms="100" nb-step="4" type="show")", R"(<knob title="l"/>)", "The child component l is not a slider."},
        {R"(time-ms="100" nb-step="4" type="show")", R"(<knob title="s"/>)", "The child component s is not a slider."},
        {R"(time-ms="100" nb-step="4" type="show")", R"(<knob title="zz"/>)",
         "The child component zz has not been found."},
        {R"(time-ms="100" nb-step="4" type="show")", R"(<box title="l"/>)", "[Fake Animator] Unknown node box"},
    };
    for (const auto& [attributes, children, message] : cases) {
        NewBuilder();
        // The fader and the slider in the description name this parameter, so it must exist before
        // the build.
        builder->AddParam(1, "Cutoff", {}, 0.9f);
        EXPECT_EQ(BuildMover(attributes, children), nullptr) << attributes << children;
        EXPECT_EQ(Message(), message) << attributes << children;
    }
    // A component that is no slider is accepted as a plain copy.
    NewBuilder();
    builder->AddParam(1, "Cutoff", {}, 0.9f);
    EXPECT_NE(BuildMover(R"(time-ms="100" nb-step="4" type="show")", R"(<smartcomponent title="l"/>)"), nullptr)
        << Error();
}

}  // namespace
}  // namespace ActionTest
