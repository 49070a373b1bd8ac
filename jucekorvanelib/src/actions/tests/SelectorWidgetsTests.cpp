// The click-and-drag selector over the third widget set's sliders and over
// parameter-bound buttons, its press check, and the least widget forms.
#include <algorithm>

#include <gtest/gtest.h>

#include "ABTestSupport.h"
#include "jucekorvanelib/DeclarativeUI/SimulatedMouseEvent.h"
#include "jucekorvanelib/actions/BlurableComponent.h"
#include "jucekorvanelib/actions/ClickAndDragSelector.h"
#include "jucekorvanelib/actions/SelectorWidgets.h"
#include "jucekorvanelib/actions/TabbedGroup.h"

namespace ABTest {
namespace {

namespace KJ = Korvane::JuceKorvaneLib;

// A slider that journals the mouse calls the selector hands it; a press
// that is not on the thumb moves its parameter to the pointer.
class FakeSlider : public KJ::Slider
{
public:
    // The journal is taken by reference and shared by all sliders of a test, so the entries stand
    // in the order of the calls across sliders. It must outlive any call that writes to it.
    FakeSlider(const std::string& title, IParameterControllerGenerator* generator, const std::vector<int>& ids,
               int32_t style, std::vector<std::string>& journal)
        : Slider(title, generator, ids, style), mJournal(journal)
    {
    }
    // Replaces the slider's own press handling instead of extending it. The entry notes whether
    // the selector's flag was set at that moment, which tells a handed-over press from a direct
    // one.
    void mouseDown(const juce::MouseEvent& e) override
    {
        mJournal.push_back(GetComponentName() + (mDrivenBySelector ? ".down(driven)" : ".down"));
        // A press on the thumb must not move the value, and a slider without height would divide
        // by zero. Otherwise the top edge stands for 1 and the bottom for 0: y = 25 in a height of
        // 100 gives 0.75, and a pointer beyond either edge is clamped.
        if (!mThumbPressKeepsValue && getHeight() > 0 && HasController()) {
            const float v = std::clamp(1.0f - e.position.y / static_cast<float>(getHeight()), 0.0f, 1.0f);
            SetParamValueOnAll(v, true);
        }
    }
    void mouseExit(const juce::MouseEvent&) override { mJournal.push_back(GetComponentName() + ".exit"); }
    void mouseUp(const juce::MouseEvent&) override { mJournal.push_back(GetComponentName() + ".up"); }

private:
    std::vector<std::string>& mJournal;
};

// "fakeslider" (param, style, istrigonmousedown), "fakebutton" and
// "fakebuttoncontrolled" (param, istrigonmousedown).
class WidgetBuilder : public ABBuilder
{
public:
    WidgetBuilder(ParamModel& model, IGuiMacroStore* macros, SmartComponent* root, std::vector<std::string>& journal)
        : ABBuilder(model, macros, root, 0), mJournal(journal)
    {
    }
    // Element names not handled here fall through to ABBuilder, so descriptions can mix these
    // widgets with the ones it knows.
    SmartComponent* CreateCustomComponent(const XmlNode* node, const std::string& elementName,
                                          const std::string& title) override
    {
        // The fallback is used only when the attribute is absent. One that is present but empty
        // comes back as an empty string, which std::stoi for "style" would answer with an
        // exception.
        auto attr = [&](const char* name, const char* fallback) {
            const XmlAttribute* a = node->first_attribute(name);
            return a != nullptr ? std::string(a->value(), a->value_size()) : std::string(fallback);
        };
        const bool trig = attr("istrigonmousedown", "1") == "1";
        if (elementName == "fakeslider") {
            auto* s = new FakeSlider(title, this, {FindParamId(attr("param", "")).first}, std::stoi(attr("style", "1")),
                                     mJournal);
            s->SetTrigOnMouseDown(trig);
            s->SetReversed(attr("reversed", "0") == "1");
            // Set on purpose to the value the selector has to clear, so that a test can see that
            // the selector took the slider over.
            s->mUnboundedDrag = true;
            return s;
        }
        if (elementName == "fakebutton") {
            auto* b = new KJ::Button(title);
            b->SetTrigOnMouseDown(trig);
            return b;
        }
        if (elementName == "fakebuttoncontrolled") {
            auto* b = new KJ::ButtonControlled(title, true, this, FindParamId(attr("param", "")).first);
            b->SetTrigOnMouseDown(trig);
            return b;
        }
        if (elementName == "testblurable")
            return new KJ::BlurableComponent(title);
        return ABBuilder::CreateCustomComponent(node, elementName, title);
    }

private:
    std::vector<std::string>& mJournal;
};

class SelectorWidgetsTest : public ABFixture
{
protected:
    // S1 to S3 get the ids 1 to 3 and the values 0.1, 0.2 and 0.3. "Steps" has five values and
    // starts at 0.3, between two of them, so that tests can tell the raw value from the displayed
    // one. Parameters come before the builder because widgets find them by name.
    void SetUp() override
    {
        ABFixture::SetUp();
        for (int i = 1; i <= 3; ++i)
            model.Add(i, "S" + std::to_string(i)).value = 0.1f * static_cast<float>(i);
        model.Add(4, "Steps").items = {"0", "1", "2", "3", "4"};
        model.Get(4).value = 0.3f;
        model.Add(5, "Gate1");
        model.Add(6, "Gate2");
        NewWidgetBuilder();
    }
    // The old builder goes first, while the root it was given still exists. The model is left
    // alone, so parameter values carry over from one round of a table to the next.
    void NewWidgetBuilder()
    {
        builder.reset();
        root = std::make_unique<SmartComponent>("root");
        root->setSize(1000, 600);
        builder = std::make_unique<WidgetBuilder>(model, &macros, root.get(), journal);
    }
    // The sliders are 40 wide with gaps of 10 and fill only the upper half of the 200 high bank. A
    // pointer can therefore be inside the bank yet below every slider.
    bool BuildBank(const std::string& extra = {})
    {
        return BuildWith(R"(<label title="bank" x="0" y="100" w="150" h="200">
                              <fakeslider title="s1" param="S1" x="0" y="0" w="40" h="100"/>
                              <fakeslider title="s2" param="S2" x="50" y="0" w="40" h="100"/>
                              <fakeslider title="s3" param="S3" x="100" y="0" w="40" h="100"/>)" +
                             extra + "</label>",
                         R"(<click_and_drag_selector title="sel" parent-name="bank">
                              <children component="s1"/><children component="s2"/><children component="s3"/>
                            </click_and_drag_selector>)");
    }
    // All coordinates are relative to the source component, even when the pointer has left it: x =
    // 60 of "s1" lies over "s2", which begins at 50. The press position stays that of the start of
    // the drag.
    juce::MouseEvent Event(const std::string& source, float x, float y, float downX, float downY, int mods = 0)
    {
        return KJ::MakeSimulatedMouseEvent({x, y, Comp(source), downX, downY, mods});
    }
    KJ::Slider* SliderOf(const std::string& name) { return dynamic_cast<KJ::Slider*>(Comp(name)); }

    std::vector<std::string> journal;
};

// A selector accepts only children that react on the press, whatever their widget type. Sliders
// and bound buttons are refused with the same text as plain buttons.
TEST_F(SelectorWidgetsTest, ChildrenMustClickOnPress)
{
    struct Case
    {
        const char* child;
        // Empty when the description must build, else the full message.
        const char* expected;
    };
    const Case cases[] = {
        {R"(<fakebutton title="c" x="0" y="0" w="10" h="10"/>)", ""},
        {R"(<fakebutton title="c" istrigonmousedown="0" x="0" y="0" w="10" h="10"/>)",
         R"(Button c should be istrigonmousedown="1" to be used on ClickAndDragSelector)"},
        {R"(<fakebuttoncontrolled title="c" param="Gate1" istrigonmousedown="0" x="0" y="0" w="10" h="10"/>)",
         R"(Button c should be istrigonmousedown="1" to be used on ClickAndDragSelector)"},
        {R"(<fakeslider title="c" param="S1" istrigonmousedown="0" x="0" y="0" w="10" h="10"/>)",
         R"(Button c should be istrigonmousedown="1" to be used on ClickAndDragSelector)"},
        {R"(<fakeslider title="c" param="S1" x="0" y="0" w="10" h="10"/>)", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.child);
        NewWidgetBuilder();
        const bool built = BuildWith(std::string(R"(<label title="row" x="0" y="0" w="100" h="10">)") + c.child +
                                         "</label>",
                                     R"(<click_and_drag_selector title="sel" parent-name="row">
                                          <children component="c"/></click_and_drag_selector>)");
        EXPECT_EQ(built, std::string(c.expected).empty());
        if (!built) {
            EXPECT_EQ(Message(), c.expected);
        }
    }
}

// One drag from press to release. The callbacks of the selector are called directly, so whatever
// appears in the journal was sent by the selector itself.
TEST_F(SelectorWidgetsTest, SliderDragIsHandedFromSliderToSliderAlongTheRow)
{
    ASSERT_TRUE(BuildBank()) << Message();
    auto* sel = Action<ClickAndDragSelector>("sel");
    ASSERT_NE(sel, nullptr);
    // The builder had set this to true, and making the selector cleared it.
    EXPECT_FALSE(SliderOf("s1")->mUnboundedDrag);

    // The press is at half height, which would read 0.5 by position, yet the drag value is 0.1: it
    // comes from the slider's value, not from the pointer. The slider is told to keep its value
    // too.
    sel->onSmartComponentClicked(Comp("s1"), Event("s1", 10, 50, 10, 50));
    EXPECT_NEAR(sel->GetDragValue(), 0.1f, 1e-6f);
    EXPECT_TRUE(SliderOf("s1")->mThumbPressKeepsValue);
    EXPECT_FALSE(SliderOf("s1")->mDrivenBySelector);
    // x = 20 is still inside the 40 wide slider. Until the pointer reaches another slider, the
    // pressed one handles its own drag and the selector sends nothing.
    sel->onSmartComponentMouseDrag(Comp("s1"), Event("s1", 20, 50, 10, 50));
    EXPECT_FALSE(sel->IsHandedOver());
    EXPECT_TRUE(journal.empty());

    // Onto s2 at a quarter of its height: s1 leaves, s2 jumps to the pointer.
    sel->onSmartComponentMouseDrag(Comp("s1"), Event("s1", 60, 25, 10, 50));
    EXPECT_TRUE(sel->IsHandedOver());
    EXPECT_TRUE(SliderOf("s1")->mDrivenBySelector);
    EXPECT_FALSE(SliderOf("s1")->mTooltipShown);
    EXPECT_EQ(journal, (std::vector<std::string>{"s1.exit", "s2.down(driven)"}));
    // 1 - 25/100 = 0.75, replacing the 0.2 from the set-up. Only the pressed slider keeps its
    // value on a press; those entered later jump.
    EXPECT_FLOAT_EQ(model.Get(2).value, 0.75f);

    // Below the row the drag follows the press height: s3 takes the pointer
    // (which lies under its bottom: 0).
    journal.clear();
    // x = 110 falls on "s3". The height of the press decides which slider is hit, but the real
    // pointer position is handed on: 1 - 180/100 is negative and clamps to 0.
    sel->onSmartComponentMouseDrag(Comp("s1"), Event("s1", 110, 180, 10, 50));
    EXPECT_EQ(journal, (std::vector<std::string>{"s1.exit", "s3.down(driven)"}));
    EXPECT_EQ(model.Get(3).value, 0.0f);

    // With Shift held the drag stays on the slider it is on.
    journal.clear();
    // x = 60 would be over "s2". Shift pins the drag to "s3", which still follows the pointer
    // vertically: 1 - 50/100 = 0.5.
    sel->onSmartComponentMouseDrag(Comp("s1"), Event("s1", 60, 50, 10, 50, juce::ModifierKeys::shiftModifier));
    EXPECT_EQ(journal, (std::vector<std::string>{"s1.exit", "s3.down(driven)"}));
    EXPECT_FLOAT_EQ(model.Get(3).value, 0.5f);

    // The release: each slider that took a handed-over drag gets one mouse-up.
    journal.clear();
    // Only "s2" and "s3" count. The slider that was pressed directly is not among those that took
    // a handed-over drag, and so gets no mouse-up from the selector.
    EXPECT_EQ(sel->GetTouchedWidgetSliders().size(), 2u);
    sel->onSmartComponentMouseUp(Comp("s1"), Event("s1", 60, 50, 10, 50));
    // A second release must find nothing left to do, or the journal would list the mouse-ups
    // twice.
    sel->onSmartComponentMouseUp(Comp("s1"), Event("s1", 60, 50, 10, 50));
    EXPECT_EQ(journal, (std::vector<std::string>{"s2.up", "s3.up"}));
    EXPECT_TRUE(SliderOf("s1")->mTooltipShown);
    EXPECT_FALSE(sel->IsHandedOver());
    // -1 lies outside the 0 to 1 range of values and marks that no drag is running.
    EXPECT_EQ(sel->GetDragValue(), -1.0f);
}

// "Steps" at 0.3 displays its second value, 1/4 = 0.25. Reversed it shows 1 - 0.25 = 0.75. The
// continuous S2 is not snapped: reversed it shows 1 - 0.2 = 0.8.
TEST_F(SelectorWidgetsTest, DragValueOfASliderIsTheValueItDisplays)
{
    struct Case
    {
        const char* slider;
        float expected;
    };
    const Case cases[] = {
        {R"(<fakeslider title="q" param="Steps" x="0" y="0" w="10" h="10"/>)", 0.25f},
        {R"(<fakeslider title="q" param="Steps" reversed="1" x="0" y="0" w="10" h="10"/>)", 0.75f},
        {R"(<fakeslider title="q" param="S2" reversed="1" x="0" y="0" w="10" h="10"/>)", 0.8f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slider);
        NewWidgetBuilder();
        ASSERT_TRUE(BuildWith(std::string(R"(<label title="row" x="0" y="0" w="100" h="10">)") + c.slider + "</label>",
                              R"(<click_and_drag_selector title="sel" parent-name="row">
                                   <children component="q"/></click_and_drag_selector>)"))
            << Message();
        auto* sel = Action<ClickAndDragSelector>("sel");
        // The press is near the top of a slider of height 10, which by position would read 0.9.
        // None of the expected values is that.
        sel->onSmartComponentClicked(Comp("q"), Event("q", 1, 1, 1, 1));
        EXPECT_FLOAT_EQ(sel->GetDragValue(), c.expected);
    }
}

TEST_F(SelectorWidgetsTest, BoundButtonsPassedByTheDragWriteTheirParameter)
{
    ASSERT_TRUE(BuildWith(R"(<label title="row" x="0" y="0" w="200" h="50">
                               <fakebuttoncontrolled title="g1" param="Gate1" x="0" y="0" w="100" h="50"/>
                               <fakebuttoncontrolled title="g2" param="Gate2" x="100" y="0" w="100" h="50"/></label>)",
                          R"(<click_and_drag_selector title="sel" parent-name="row">
                               <children component="g1"/><children component="g2"/></click_and_drag_selector>)"))
        << Message();
    auto* sel = Action<ClickAndDragSelector>("sel");
    auto* g1 = dynamic_cast<KJ::ButtonControlled*>(Comp("g1"));
    auto* g2 = dynamic_cast<KJ::ButtonControlled*>(Comp("g2"));
    ASSERT_NE(g2, nullptr);
    // Turned on before the drag, so that the button passed later has an "on" to end up with. The
    // toggle alone already writes 1 to Gate1.
    g1->SetToggleState(true);
    EXPECT_EQ(model.Get(5).value, 1.0f);
    sel->onSmartComponentClicked(g1, Event("g1", 10, 10, 10, 10));
    // x = 150 of the 100 wide "g1" is the middle of "g2". Passing over it must set both the button
    // and its parameter, not just the picture.
    sel->onSmartComponentMouseDrag(g1, Event("g1", 150, 10, 10, 10));
    EXPECT_TRUE(g2->GetToggleState());
    EXPECT_EQ(model.Get(6).value, 1.0f);
    // A change of the parameter from elsewhere shows on the button.
    model.Set(6, 0.0f);
    EXPECT_FALSE(g2->GetToggleState());
}

// Covers both directions: the parameter setting the button's state, then the button writing its
// parameter. The model is changed through Set, which reaches the buttons bound to it.
TEST_F(SelectorWidgetsTest, BoundButtonShowsAndWritesTheValuesOfItsStates)
{
    ASSERT_TRUE(BuildWith(R"(<label title="row" x="0" y="0" w="200" h="50">
                               <fakebuttoncontrolled title="gate" param="Gate1" x="0" y="0" w="100" h="50"/>
                               <fakebuttoncontrolled title="step" param="Steps" x="100" y="0" w="100" h="50"/></label>)",
                          ""))
        << Message();
    auto* gate = dynamic_cast<KJ::ButtonControlled*>(Comp("gate"));
    auto* step = dynamic_cast<KJ::ButtonControlled*>(Comp("step"));
    ASSERT_NE(step, nullptr);
    // "Steps" has 5 values; the on state stands for index 2.
    step->SetStateOnValue(0.5f);
    struct Case
    {
        int param;
        float value;
        bool on;
    };
    // For a parameter with discrete values "on" means the same index, not a threshold: 0.75 is
    // above 0.5 and yet off, because it is index 3. Values that fall on one index are alike, so
    // 0.45 counts as 0.5.
    const Case cases[] = {
        {5, 0.3f, true},    // a continuous parameter is on above 0
        {5, 0.0f, false},
        {4, 0.5f, true},    // index 2
        {4, 0.45f, true},   // still index 2
        {4, 0.75f, false},  // index 3
        {4, 0.0f, false},
    };
    for (const Case& c : cases) {
        model.Set(c.param, c.value);
        EXPECT_EQ((c.param == 5 ? gate : step)->GetToggleState(), c.on) << c.param << " at " << c.value;
    }
    // The last case left the button off, so this is a real change. On writes the value given to
    // SetStateOnValue, not 1, and off writes 0.
    step->SetToggleState(true);
    EXPECT_FLOAT_EQ(model.Get(4).value, 0.5f);
    step->SetToggleState(false);
    EXPECT_FLOAT_EQ(model.Get(4).value, 0.0f);
}

TEST_F(SelectorWidgetsTest, InactiveBackgroundShowsOnlyWhileTheButtonIsOff)
{
    ASSERT_TRUE(BuildWith(R"(<fakebuttoncontrolled title="gate" param="Gate1" x="0" y="0" w="100" h="50"/>)", ""))
        << Message();
    auto* gate = dynamic_cast<KJ::ButtonControlled*>(Comp("gate"));
    ASSERT_NE(gate, nullptr);
    gate->SetBackgroundColorInactive(0xFF102030u);
    EXPECT_EQ(gate->GetBackground().GetColour().getARGB(), 0xFF102030u);
    gate->SetToggleState(true);
    // While the button is on, the new colour is stored but not applied: the getter returns it, and
    // the background keeps the colour set while the button was off.
    gate->SetBackgroundColorInactive(0xFF405060u);
    EXPECT_TRUE(gate->HasBackgroundColorInactive());
    EXPECT_EQ(gate->GetBackgroundColorInactive(), 0xFF405060u);
    EXPECT_EQ(gate->GetBackground().GetColour().getARGB(), 0xFF102030u);
}

TEST_F(SelectorWidgetsTest, ComboboxShowsAndSelectsDiscreteIndexes)
{
    ASSERT_TRUE(BuildWith(R"(<testcombo title="c" param="Steps" x="0" y="0" w="10" h="10"/>)", "")) << Message();
    auto* combo = dynamic_cast<KJ::Combobox*>(Comp("c"));
    ASSERT_NE(combo, nullptr);
    // The model's 0.3 is shown as index 1, the same value that a slider displays as 0.25.
    EXPECT_EQ(combo->GetParamIdxDisplayed(), 1);
    // Starts outside the range of values, so a signal that never fires is noticed.
    double emitted = -1.0;
    combo->mValueSignal = std::make_unique<boost::signals2::signal<void(double)>>();
    combo->mValueSignal->connect([&](double v) { emitted = v; });
    // Index 3 of five values is 3/4. Since 0.75 is exact in both float and double, the parameter
    // and the signal can be compared without a tolerance.
    combo->SelectParamIdx(3);
    EXPECT_EQ(model.Get(4).value, 0.75f);
    EXPECT_EQ(emitted, 0.75);
    EXPECT_EQ(combo->GetParamIdxDisplayed(), 3);
}

// A slide of 200 ms takes four steps. The ticks are made by calling timerCallback directly, so the
// test does not wait for the real timer.
TEST_F(SelectorWidgetsTest, SlidingPagesBlurAlongTheSlideWhileTheyMove)
{
    model.Add(7, "Page").items = {"a", "b"};
    ASSERT_TRUE(BuildWith(R"(<testbutton title="b0" x="0" y="0" w="10" h="10"/><testbutton title="b1" x="0" y="0" w="10" h="10"/>
                             <testblurable title="p0" x="0" y="0" w="100" h="50"/><testblurable title="p1" x="0" y="0" w="100" h="50"/>)",
                          R"(<sliding_tabbed_group title="g" time-ms="200" horizontal-sliding="1">
                               <controller control="b0" component="p0"/><controller control="b1" component="p1"/>
                               <default param="Page"/></sliding_tabbed_group>)"))
        << Message();
    auto* group = Action<SlidingTabbedGroupControlled>("g");
    ASSERT_NE(group, nullptr);
    auto* p0 = dynamic_cast<KJ::BlurableComponent*>(Comp("p0"));
    auto* p1 = dynamic_cast<KJ::BlurableComponent*>(Comp("p1"));
    ASSERT_NE(p1, nullptr);

    bool selfBefore = false;
    bool childrenBefore = false;
    // The click settings are noted before the slide, because the blur switches them off and has to
    // restore them.
    p1->getInterceptsMouseClicks(selfBefore, childrenBefore);
    model.Set(7, 1.0f);
    ASSERT_TRUE(group->isTimerRunning());
    // Linear steps of a quarter: 0.04 x the progress made x the width.
    const float sizes[] = {0.04f * 0.75f * 100.0f, 1.0f, 1.0f};
    // The expected sizes are 0.04 x 75 = 3 after the first tick and 0.04 x 25 = 1 after each of
    // the next two. Both the page that leaves and the page that arrives carry the same blur.
    for (float size : sizes) {
        group->timerCallback();
        for (KJ::BlurableComponent* p : {p0, p1}) {
            EXPECT_NEAR(p->GetBlurSize(), size, 1e-4f) << p->GetComponentName();
            EXPECT_EQ(p->GetBlurMode(), KJ::BlurableComponent::kBlurHorizontal);
            bool self = true;
            bool children = true;
            p->getInterceptsMouseClicks(self, children);
            EXPECT_FALSE(self || children);  // no clicks while blurred
        }
    }
    group->timerCallback();  // the last step ends the blur
    for (KJ::BlurableComponent* p : {p0, p1}) {
        EXPECT_EQ(p->GetBlurMode(), KJ::BlurableComponent::kBlurOff);
        EXPECT_EQ(p->GetBlurSize(), 0.0f);
        // Started at the opposite of what is expected, so that the check passes only if the call
        // really fills them in.
        bool self = !selfBefore;
        bool children = !childrenBefore;
        p->getInterceptsMouseClicks(self, children);
        EXPECT_EQ(self, selfBefore);  // the clicks come back as they were
        EXPECT_EQ(children, childrenBefore);
    }
    // The timer is still running after the last step; one further tick stops it.
    group->timerCallback();
    EXPECT_FALSE(group->isTimerRunning());

    // A new target during a slide clears the blur of the page that was shown.
    model.Set(7, 0.0f);
    group->timerCallback();
    EXPECT_NE(p1->GetBlurMode(), KJ::BlurableComponent::kBlurOff);
    // No tick follows before the check: the blur has to go at the moment the target changes.
    model.Set(7, 1.0f);
    EXPECT_EQ(p1->GetBlurMode(), KJ::BlurableComponent::kBlurOff);
}

}  // namespace
}  // namespace ABTest
