// The scale editor built over unbound note buttons and bar sliders, and the
// uncontrolled slider.
#include "SliderTestSupport.h"
#include "jucekorvanelib/widgets/buttons/Scales.h"
#include "jucekorvanelib/widgets/sliders/UncontrolledSlider.h"
#include "jucekorvanelib/widgets/buttons/IButton.h"
#include "jucekorvanelib/widgets/sliders/views/SoftBar.h"

namespace SliderTest {
namespace {

// The order matters: a note's index here is both its bit in the 12-bit scale mask and its position
// in the fixture's buttons, and the text completes the child name the widget looks up, such as
// sc_A# for bit 10.
const char* kNotes[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};

class ScalesFixture : public SliderFixture
{
protected:
    // Builds the widget in the order it needs: parameter size first, then the twelve note buttons,
    // then the optional weight bars on parameters 20 to 31, and last UpdateAfterChildrenLoading,
    // which reports bad children by throwing. The vectors are appended to and not cleared, so
    // after a second Make in one test the first twelve entries still belong to the first widget.
    std::unique_ptr<Scales> Make(const std::string& xml, bool weights, int weightValues = 6)
    {
        // One value for each on/off combination of twelve notes: 2 to the power 12 is 4096.
        P(0).nbValues = 4096;
        auto s = std::unique_ptr<Scales>(CreateScalesFromXML("sc", nodes.Node(xml), shared));
        for (int i = 0; i < 12; ++i) {
            auto* b = new IButton(std::string("sc_") + kNotes[i]);
            s->AddSmartChild(b);
            buttons.push_back(b);
        }
        if (weights)
            for (int j = 0; j < 12; ++j) {
                P(20 + j).nbValues = weightValues;
                auto* bar = new SoftBar("w" + std::to_string(j), ISliderAttribute(), &generator, {20 + j});
                s->AddSmartChild(bar);
                bars.push_back(bar);
            }
        s->UpdateAfterChildrenLoading();
        return s;
    }
    int Mask()
    {
        // The mask travels as mask / 4095, so it is rounded rather than truncated: a float product
        // just under 2741 must still read as 2741.
        return static_cast<int>(std::lround(P(0).value * 4095.0f));
    }
    std::vector<IButton*> buttons;
    std::vector<SoftBar*> bars;
};

TEST_F(ScalesFixture, MajorSetsButtonsAndWeights)
{
    P(1).nbValues = 3;
    P(1).items = {"Major", "Dorian", "Custom"};
    auto s = Make(R"(<scales param="p0"><multiple_params param="p1" title="selection"/></scales>)", true);
    ASSERT_EQ(s->GetScaleList().size(), 2u);
    P(1).value = 0.0f;  // index 0: Major
    s->UpdateViewFromModel(1);
    int mask = 0;
    for (int i = 0; i < 12; ++i)
        mask |= buttons[static_cast<std::size_t>(i)]->GetToggleState() ? 1 << i : 0;
    // Major is bits 0, 2, 4, 5, 7, 9 and 11: 1 + 4 + 16 + 32 + 128 + 512 + 2048 = 2741.
    EXPECT_EQ(mask, 2741);
    // With six values a weight moves in steps of 1/5, so these stand for steps 5, 0, 2, 0, 3, 1,
    // 0, 3, 0, 1, 0 and 2.
    const float expected[12] = {1.0f, 0, 0.4f, 0, 0.6f, 0.2f, 0, 0.6f, 0, 0.2f, 0, 0.4f};
    for (int j = 0; j < 12; ++j)
        EXPECT_NEAR(P(20 + j).value, expected[j], 1e-5) << j;
    // Editing a note selects the custom scale and writes the mask.
    buttons[1]->SetToggleState(true);
    // The handler is called directly instead of through a real click, so the test flips the toggle
    // itself beforehand. Bit 1 adds 2 to the mask, giving 2743, and the selection moves to the
    // last of the three items, whose value is 1.0.
    s->onSmartComponentClicked(buttons[1], Mouse(*buttons[1], 1, 1));
    EXPECT_EQ(P(1).value, 1.0f);
    EXPECT_EQ(Mask(), 2743);
}

// The scale data is found by its title wherever the description puts it; the
// other entry selects the scale.
TEST_F(ScalesFixture, TheScaleDataIsBoundByItsTitle)
{
    P(1).nbValues = 3;
    P(1).items = {"Major", "Dorian", "Custom"};
    auto s = Make(R"(<scales><multiple_params param="p1" title="selection"/>)"
                  R"(<multiple_params param="p0" title="user-scale-data"/></scales>)",
                  false);
    // The scale data comes first in the ids although its entry is written second, so the order
    // follows the role and not the position in the description.
    ASSERT_EQ(s->GetOrderedIds(), (std::vector<int>{0, 1}));
    ASSERT_EQ(s->GetScaleList().size(), 2u);
    P(1).value = 0.5f;  // index 1: Dorian
    s->UpdateViewFromModel(1);
    int mask = 0;
    for (int i = 0; i < 12; ++i)
        mask |= buttons[static_cast<std::size_t>(i)]->GetToggleState() ? 1 << i : 0;
    // Dorian is bits 0, 2, 3, 5, 7, 9 and 10: 1 + 4 + 8 + 32 + 128 + 512 + 1024 = 1709. The click
    // on C# below adds bit 1.
    EXPECT_EQ(mask, 1709);
    buttons[1]->SetToggleState(true);
    s->onSmartComponentClicked(buttons[1], Mouse(*buttons[1], 1, 1));
    EXPECT_EQ(Mask(), 1711);
}

TEST_F(ScalesFixture, MaskFollowsTheDataAndTheRootStaysOn)
{
    auto s = Make(R"(<scales param="p0"/>)", false);
    P(0).value = 2740.0f / 4095.0f;  // bit 0 clear
    s->UpdateViewFromModel(0);
    EXPECT_TRUE(buttons[0]->GetToggleState());
    EXPECT_TRUE(buttons[2]->GetToggleState());
    EXPECT_FALSE(buttons[1]->GetToggleState());
    buttons[1]->SetToggleState(true);
    s->onSmartComponentClicked(buttons[1], Mouse(*buttons[1], 1, 1));
    // 2740 arrived without bit 0. The written mask holds the forced root (1) as well as the
    // clicked note (2), hence 2743.
    EXPECT_EQ(Mask(), 2743);
}

TEST_F(ScalesFixture, ConstructionErrors)
{
    P(1).nbValues = 2;
    P(1).items = {"Major", "Custom"};
    EXPECT_EQ(WidgetTest::ErrorOf([&] { Make(R"(<scales param="p0"/>)", true, 5); }),
              "[Scales] : weights sliders must use a discrete parameter with 6 values");
    EXPECT_EQ(WidgetTest::ErrorOf([&] {
                  Make(R"(<scales param="p0" scales-to-use="Major,Nope"><multiple_params param="p1" title="s"/></scales>)",
                       false);
              }),
              "[Scales] : Scale Nope does not exist");
    // This has to follow the Make calls, because Make sets the size back to 4096.
    P(0).nbValues = 4095;
    EXPECT_EQ(WidgetTest::ErrorOf([&] { CreateScalesFromXML("sc", nodes.Node(R"(<scales param="p0"/>)"), shared); }),
              "[Scales] : ScaleData parameter has not a valid size.");
    EXPECT_EQ(WidgetTest::ErrorOf([&] { CreateScalesFromXML("sc", nodes.Node(R"(<scales/>)"), shared); }),
              "sc: Missing required parameter .");
    // Only the selection, titled: no scale data.
    EXPECT_EQ(WidgetTest::ErrorOf([&] {
                  CreateScalesFromXML("sc", nodes.Node(R"(<scales><multiple_params param="p1" title="selection"/>)"
                                                       R"(<multiple_params param="p0" title="other"/></scales>)"),
                                      shared);
              }),
              "sc: Missing required parameter .");
}

// The "A#" note child missing, or present as a slider: either way the
// widget has no button for the note and says so with the child's full name.
TEST_F(ScalesFixture, ANoteChildThatIsNoButtonFailsTheBuild)
{
    P(0).nbValues = 4096;
    for (const bool present : {false, true}) {
        auto s = std::unique_ptr<Scales>(CreateScalesFromXML("sc", nodes.Node(R"(<scales param="p0"/>)"), shared));
        for (int i = 0; i < 12; ++i) {
            const std::string name = std::string("sc_") + kNotes[i];
            if (i != 10)
                s->AddSmartChild(new IButton(name));
            else if (present)
                s->AddSmartChild(new SoftBar(name, ISliderAttribute(), &generator, {20}));
        }
        EXPECT_EQ(WidgetTest::ErrorOf([&] { s->UpdateAfterChildrenLoading(); }),
                  "[Scales] : component sc_A# is not a button.")
            << (present ? "a slider" : "missing");
    }
}

class Uncontrolled : public IUncontrolledSlider
{
public:
    Uncontrolled() : IUncontrolledSlider("u") {}
    float GetValue() override { return value; }
    void SetValue(float v) override { value = v; }
    float value = 0.2f;
};

TEST(UncontrolledSlider, DragsClampAndBipolarBars)
{
    WidgetTest::EnsureToolkit();
    struct Case
    {
        bool bipolar;
        bool pressed;
        float pixelsDown;
        float expected;
    };
    // The value starts at 0.2 and 50 pixels count for 0.5. Upwards by 100 gives 1.2, held at 1;
    // downwards by 50 gives -0.3, which is held at 0 unless the range is bipolar. A drag with no
    // press before it changes nothing.
    for (const Case& c : {Case{false, true, -100, 1.0f}, Case{false, true, 50, 0.0f}, Case{true, true, 50, -0.3f},
                          Case{false, false, 50, 0.2f}}) {
        Uncontrolled u;
        u.setBounds(0, 0, 100, 40);
        u.mBipolarRange = c.bipolar;
        if (c.pressed)
            u.mouseDown(Mouse(u, 10, 10));
        u.mouseDrag(Mouse(u, 10, 10 + c.pixelsDown));
        EXPECT_NEAR(u.value, c.expected, 1e-5);
    }
    Uncontrolled u;
    u.setBounds(0, 0, 100, 40);
    u.mBipolarRange = true;
    // A bipolar bar grows from the middle: at width 100 the centre is 50, and -0.5 covers half of
    // the left side, from 25 to 50.
    EXPECT_EQ(u.GetBarRect(-0.5f), juce::Rectangle<float>(25, 0, 25, 40));
}

}  // namespace
}  // namespace SliderTest
