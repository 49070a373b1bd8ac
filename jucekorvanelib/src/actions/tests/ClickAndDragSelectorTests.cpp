// The click-and-drag selector over a row of buttons and a bank of sliders,
// driven by simulated mouse events.
#include "ActionTestSupport.h"
#include "jucekorvanelib/DeclarativeUI/SimulatedMouseEvent.h"
#include "jucekorvanelib/Preset/PresetLoaderWidgets.h"
#include "jucekorvanelib/actions/ClickAndDragSelector.h"
#include "jucekorvanelib/widgets/sliders/ISlider.h"

namespace ActionTest {
namespace {

// Lays out three buttons of width 100 edge to edge, and three sliders of width 40 at x 0, 50 and
// 100, which leaves gaps of 10. The tests call the selector's handlers directly instead of sending
// events through the components, so a test has to set up whatever else a real click would change.
class ClickAndDragTest : public ActionFixture
{
protected:
    void SetUp() override
    {
        ActionFixture::SetUp();
        // The sliders name these parameters, so they have to be there before the build. The values
        // differ, which lets a test tell from the drag value which slider was pressed.
        builder->AddParam(1, "P1", {}, 0.2f);
        builder->AddParam(2, "P2", {}, 0.4f);
        builder->AddParam(3, "P3", {}, 0.6f);
        ASSERT_TRUE(BuildWith(R"(<label title="row" x="0" y="0" w="300" h="50">
                                   <testbutton title="b1" x="0" y="0" w="100" h="50"/>
                                   <testbutton title="b2" x="100" y="0" w="100" h="50"/>
                                   <testbutton title="b3" x="200" y="0" w="100" h="50"/></label>
                                 <label title="bank" x="0" y="100" w="150" h="200">
                                   <slider title="s1" param="P1" x="0" y="0" w="40" h="100"/>
                                   <slider title="s2" param="P2" x="50" y="0" w="40" h="100"/>
                                   <slider title="s3" param="P3" x="100" y="0" w="40" h="100"/></label>)",
                              R"(<click_and_drag_selector title="rowsel" parent-name="row">
                                   <children component="b1"/><children component="b2"/><children component="b3"/>
                                 </click_and_drag_selector>
                                 <click_and_drag_selector title="banksel" parent-name="bank">
                                   <children component="s1"/><children component="s2"/><children component="s3"/>
                                 </click_and_drag_selector>)"))
            << Error();
    }
    juce::MouseEvent Event(const std::string& source, float x, float y, float downX, float downY, int mods = 0)
    {
        // Both positions are relative to the source component, as JUCE reports them, even when the
        // mouse has left it: x 150 on b1 means the middle of b2. The press position stays the same
        // throughout a gesture.
        return MakeSimulatedMouseEvent({x, y, Comp(source), downX, downY, mods});
    }
    ButtonBase* Button(const std::string& name) { return dynamic_cast<ButtonBase*>(Comp(name)); }
    ISlider* Slider(const std::string& name) { return dynamic_cast<ISlider*>(Comp(name)); }
};

TEST_F(ClickAndDragTest, DraggingAcrossButtonsGivesThemThePressedState)
{
    auto* sel = Action<ClickAndDragSelector>("rowsel");
    ASSERT_NE(sel, nullptr);
    EXPECT_EQ(sel->GetChildren().size(), 3u);
    // The button is put in its pressed state by hand. b3 is switched on as well, so that the drag
    // reaches one button that has to change and one that does not.
    Button("b1")->SetToggleState(true);
    Button("b3")->SetToggleState(true);
    sel->onSmartComponentClicked(Comp("b1"), Event("b1", 10, 10, 10, 10));
    EXPECT_EQ(sel->GetDragValue(), 1.0f);
    sel->onSmartComponentMouseDrag(Comp("b1"), Event("b1", 150, 10, 10, 10));
    EXPECT_TRUE(Button("b2")->GetToggleState());
    // Capturing starts after b2 was switched, so the log covers just the move onto b3.
    LogCapture log;
    sel->onSmartComponentMouseDrag(Comp("b1"), Event("b1", 250, 10, 10, 10));
    EXPECT_TRUE(Button("b3")->GetToggleState());
    EXPECT_FALSE(log.Contains("Drag on button"));  // already in the drag's state
    sel->onSmartComponentMouseUp(Comp("b1"), Event("b1", 250, 10, 10, 10));
    // -1 means that no drag is going on; 0 would not do, being a valid value for a button or
    // slider.
    EXPECT_EQ(sel->GetDragValue(), -1.0f);

    // An off press turns the others off.
    Button("b2")->SetToggleState(false);
    sel->onSmartComponentClicked(Comp("b2"), Event("b2", 10, 10, 10, 10));
    // b2 starts at 100, so x -50 is 50 in the row, the middle of b1, which is still on from the
    // first drag.
    sel->onSmartComponentMouseDrag(Comp("b2"), Event("b2", -50, 10, 10, 10));
    EXPECT_FALSE(Button("b1")->GetToggleState());
}

TEST_F(ClickAndDragTest, SliderDragIsHandedFromSliderToSlider)
{
    auto* sel = Action<ClickAndDragSelector>("banksel");
    ASSERT_NE(sel, nullptr);
    EXPECT_FALSE(Slider("s1")->mUnboundedDrag);
    sel->onSmartComponentClicked(Comp("s1"), Event("s1", 10, 50, 10, 50));
    // For a slider the drag value is its parameter's value, here that of P1, and not an on/off
    // state.
    EXPECT_NEAR(sel->GetDragValue(), 0.2f, 1e-6f);
    sel->onSmartComponentMouseDrag(Comp("s1"), Event("s1", 20, 50, 10, 50));
    EXPECT_FALSE(sel->IsHandedOver());  // still on the pressed slider
    // s1 starts at 0, so x 60 falls on s2, which covers 50 to 90.
    sel->onSmartComponentMouseDrag(Comp("s1"), Event("s1", 60, 50, 10, 50));
    EXPECT_TRUE(sel->IsHandedOver());
    // JUCE keeps sending drag events to the component that was pressed, so s1 has to ignore them
    // while another slider is being driven.
    EXPECT_TRUE(Slider("s1")->mDisableDrag);
    EXPECT_FALSE(Slider("s1")->mTooltipShown);
    // The pressed slider is not in the list, just those the drag was handed to.
    EXPECT_EQ(sel->GetTouchedSliders(), (std::vector<ISlider*>{Slider("s2")}));
    // Below the row: the probe at the press height finds the third slider.
    sel->onSmartComponentMouseDrag(Comp("s1"), Event("s1", 110, 150, 10, 50));
    // x 110 is within s3 (100 to 140), but y 150 is past its height of 100; the press height of 50
    // is inside it. s2 stays in the list after the drag has moved on.
    EXPECT_EQ(sel->GetTouchedSliders(), (std::vector<ISlider*>{Slider("s2"), Slider("s3")}));
    // With Shift the drag stays on the slider it is on.
    sel->onSmartComponentMouseDrag(Comp("s1"), Event("s1", 60, 50, 10, 50, juce::ModifierKeys::shiftModifier));
    EXPECT_EQ(sel->GetTouchedSliders().size(), 2u);
    sel->onSmartComponentMouseUp(Comp("s1"), Event("s1", 110, 50, 10, 50));
    EXPECT_TRUE(sel->GetTouchedSliders().empty());
    EXPECT_FALSE(sel->IsHandedOver());
    // Tooltips are back on both the slider that was pressed and one that was merely touched.
    EXPECT_TRUE(Slider("s2")->mTooltipShown);
    EXPECT_TRUE(Slider("s1")->mTooltipShown);
}

TEST_F(ClickAndDragTest, DeletedChildBreaksTheGroup)
{
    auto* sel = Action<ClickAndDragSelector>("rowsel");
    // Only the handler is called and b3 itself still exists. Losing one child empties the whole
    // group, so the drag from b1 below no longer reaches b2, although both are still there.
    sel->onSmartComponentDeleted(Comp("b3"));
    EXPECT_TRUE(sel->GetChildren().empty());
    Button("b1")->SetToggleState(true);
    sel->onSmartComponentClicked(Comp("b1"), Event("b1", 10, 10, 10, 10));
    sel->onSmartComponentMouseDrag(Comp("b1"), Event("b1", 150, 10, 10, 10));
    EXPECT_FALSE(Button("b2")->GetToggleState());
}

TEST_F(ClickAndDragTest, RefusedDescriptions)
{
    // Each case pairs a description with its exact message: no parent name, an unknown parent, a
    // child without a component name, and a child not found. In the last one s1 does exist, but as
    // a plain label beside row rather than a button or slider inside it.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {R"(<click_and_drag_selector title="x"/>)", "Attribute (parent-name) required not defined"},
        {R"(<click_and_drag_selector title="x" parent-name="nope"/>)",
         "Parentcomponent nope not found for ClickAndDragSelector x"},
        {R"(<click_and_drag_selector title="x" parent-name="row"><children/></click_and_drag_selector>)",
         "Attribute (component) required not defined"},
        {R"(<click_and_drag_selector title="x" parent-name="row"><children component="s1"/></click_and_drag_selector>)",
         "Child component s1 not found for ClickAndDragSelector x"},
    };
    for (const auto& [actions, message] : cases) {
        // A refused build may stop halfway, so each case starts with a builder of its own.
        NewBuilder();
        EXPECT_FALSE(BuildWith(Placed(R"(<label title="row"/><label title="s1"/>)"), actions)) << actions;
        EXPECT_EQ(Message(), message) << actions;
    }
}

}  // namespace
}  // namespace ActionTest
