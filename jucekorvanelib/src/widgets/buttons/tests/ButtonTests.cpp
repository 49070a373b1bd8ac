// The image button and its composed forms, built from XML against a
// recording parameter controller and driven by synthesised mouse events.
#include <algorithm>
#include <set>

#include "jucekorvanelib/DeclarativeUI/ComponentEffects.h"
#include "jucekorvanelib/DeclarativeUI/TooltipManager.h"
#include "SliderTestSupport.h"
#include "jucekorvanelib/widgets/buttons/Buttons.h"
#include "jucekorvanelib/widgets/buttons/features/WithIcon.h"
#include "jucekorvanelib/widgets/buttons/features/WithToggleSwitch.h"

namespace SliderTest {
namespace {

// Builds IButton objects through the factory and sends them mouse events directly. The parameters
// and the shared context come from SliderFixture, so a test sets them up before calling Make,
// which already reads them.
class ButtonFixture : public SliderFixture
{
protected:
    std::unique_ptr<IButton> Make(const std::string& xml, int w = 60, int h = 20)
    {
        const XmlNode* node = nodes.Node(xml);
        std::unique_ptr<IButton> b(CreateButtonFromXML(node, "btn", nullptr, shared));
        // The size is set before the attributes are read, so that positions worked out from them
        // use the final size. The knob test relies on this when it passes its own width and
        // height.
        b->setBounds(0, 0, w, h);
        b->ReadWidgetAttributes(node, shared.GetStyle(node), shared);
        return b;
    }
    void Click(IButton& b)
    {
        b.mouseDown(Mouse(b, 5, 5));
        b.mouseUp(Mouse(b, 5, 5));
    }
    // Counts the journal entries equal to the given text.
    static long Count(const std::vector<std::string>& j, const char* what)
    {
        return std::count(j.begin(), j.end(), what);
    }
};

TEST_F(ButtonFixture, ToggleWritesBetweenGesturesAndFollowsTheParameter)
{
    // With two values, OFF is index 0 and ON is index 1, which are written as 0.0 and 1.0. The two
    // clicks therefore write 1.0 and then 0.0, each inside its own begin and end.
    P(0).nbValues = 2;
    auto b = Make(R"(<ibutton param="p0"/>)");
    Click(*b);
    EXPECT_TRUE(b->GetToggleState());
    Click(*b);
    EXPECT_FALSE(b->GetToggleState());
    EXPECT_EQ(P(0).writes, (std::vector<float>{1.0f, 0.0f}));
    EXPECT_EQ(P(0).journal, (std::vector<std::string>{"begin", "set", "end", "begin", "set", "end"}));
    // From elsewhere: 1.0 shows ON without a write back; 0.5 shows OFF.
    P(0).value = 1.0f;
    // Assigning the value leaves the recorded writes alone and does not reach the button by
    // itself; this call makes the button read it. The count of 2 further down shows that following
    // the parameter writes nothing back.
    b->UpdateViewFromModel(0);
    EXPECT_TRUE(b->GetToggleState());
    P(0).value = 0.5f;
    b->UpdateViewFromModel(0);
    EXPECT_FALSE(b->GetToggleState());
    EXPECT_EQ(P(0).writes.size(), 2u);
    // The state it already has: nothing written.
    b->SetToggleState(false);
    EXPECT_EQ(P(0).writes.size(), 2u);
}

TEST_F(ButtonFixture, ValueAttributesAndModes)
{
    // Both lists hold all writes since the start of the case, so the release list repeats what the
    // press wrote. An empty press list means that the button acts on release only.
    struct Case
    {
        const char* label;
        const char* xml;
        int nbValues;
        std::vector<float> writesAfterPress;
        std::vector<float> writesAfterRelease;
    };
    // A discrete index i of n values is written as i / (n - 1): index 2 of 4 gives 2/3, and the
    // default ON index 3 gives 1.0. With invert, the first click still turns the button ON, but it
    // writes the inactive 0.0. The monostable button writes 1.0 at the press and 0.0 at the
    // release.
    const Case cases[] = {
        {"invert: ON writes the inactive value", R"(<ibutton param="p0" invert="1"/>)", 2, {}, {0.0f}},
        {"monostable: ON while pressed", R"(<ibutton param="p0" monostable="1"/>)", 2, {1.0f}, {1.0f, 0.0f}},
        {"trig on press", R"(<ibutton param="p0" trig-on-mouse-down="1"/>)", 2, {1.0f}, {1.0f}},
        {"4 values: ON is index 3", R"(<ibutton param="p0"/>)", 4, {}, {1.0f}},
        {"4 values: active index 2", R"(<ibutton param="p0" active-discrete-value="2"/>)", 4, {}, {2.0f / 3.0f}},
        {"continuous values", R"(<ibutton param="p0" active-value="0.7" inactive-value="0.2"/>)", 0, {}, {0.7f}},
    };
    for (const Case& c : cases) {
        // A fresh parameter clears the value and the writes of the previous case. The number of
        // values has to be set before Make, because the button derives its active and inactive
        // values from it.
        P(0) = Param{};
        P(0).nbValues = c.nbValues;
        auto b = Make(c.xml);
        b->mouseDown(Mouse(*b, 5, 5));
        EXPECT_EQ(P(0).writes, c.writesAfterPress) << c.label;
        b->mouseUp(Mouse(*b, 500, 500));  // a release outside still counts
        EXPECT_EQ(P(0).writes, c.writesAfterRelease) << c.label;
    }
}

// An inverted button is OFF only at its active value and ON at the others. With four values the
// active one is index 3, so 0, 1/3 and 2/3 show ON and 1.0 shows OFF.
TEST_F(ButtonFixture, InvertShowsOnForEveryOtherValue)
{
    P(0).nbValues = 4;
    auto b = Make(R"(<ibutton param="p0" invert="1"/>)");
    for (float v : {0.0f, 1.0f / 3.0f, 2.0f / 3.0f}) {
        P(0).value = v;
        b->UpdateViewFromModel(0);
        EXPECT_TRUE(b->GetToggleState()) << v;
    }
    P(0).value = 1.0f;
    b->UpdateViewFromModel(0);
    EXPECT_FALSE(b->GetToggleState());
}

TEST_F(ButtonFixture, SlotsAndSignalsAnnounceTheState)
{
    auto b = Make(R"(<ibutton/>)");
    std::vector<std::string> heard;
    // The signals are registered before anything connects to them, and the assertions stop the
    // test here if that fails, since the next lines dereference both.
    ASSERT_TRUE(b->RegisterSignalImpl("ToggleStateChanged"));
    ASSERT_TRUE(b->RegisterSignalImpl("ToggledOn"));
    b->mToggleStateChanged->connect([&](int v) { heard.push_back("changed" + std::to_string(v)); });
    b->mToggledOn->connect([&] { heard.push_back("on"); });
    // This announces the initial state, which accounts for the first "changed0" in the expected
    // list.
    b->InitAfterAllGUILoaded();
    // Any non-zero value means ON, negative ones included. 5 gives "changed1" and "on", 3 changes
    // nothing, 0 gives "changed0", -1 gives "changed1" and "on" again, and 1 is silent. SwitchOff
    // then adds the last "changed0"; there is no "on" when turning OFF.
    for (int v : {5, 3, 0, -1, 1})
        b->Invoke<void(int)>("SetToggleState", v);
    b->Invoke<void()>("SwitchOff");
    EXPECT_EQ(heard, (std::vector<std::string>{"changed0", "changed1", "on", "changed0", "changed1", "on",
                                               "changed0"}));
}

TEST_F(ButtonFixture, ErrorsOfTheFactoryAndTheReader)
{
    // Three kinds of parameter: a single value, where active and inactive coincide; no discrete
    // values, which makes it continuous; and four values, whose valid indices are 0 to 3.
    P(0).nbValues = 1;
    P(1).nbValues = 0;
    P(2).nbValues = 4;
    struct Case
    {
        const char* xml;
        const char* message;
    };
    // The expected text is compared in full, so a reworded message breaks the test. The type is
    // case-sensitive: "Toggle-switch" is refused here while "toggle-switch" is accepted elsewhere.
    // The entry marked "any" asks only that the build fails, whatever the message.
    for (const Case& c : {
             Case{R"(<ibutton type="Toggle-switch"/>)", "IButton: Button unknown type='Toggle-switch'"},
             Case{R"(<ibutton param="p0"/>)", "[IButton] btn: active-value and inactive-value cannot be the same."},
             Case{R"(<ibutton param="p1" active-value="0.3" inactive-value="0.3"/>)",
                  "[IButton] btn: active-value and inactive-value cannot be the same."},
             Case{R"(<ibutton type="increment"/>)", "[WithParamIncrement] btn doesn't control any parameter."},
             Case{R"(<ibutton type="increment" param="p1"/>)",
                  "[WithParamIncrement] btn doesn't control a discrete parameter."},
             Case{R"(<ibutton type="increment" param="p2" skip-values="1,4"/>)",
                  "[WithParamIncrement] btn: invalid skipped value 4. Parameter only has 4 discrete values."},
             Case{R"(<ibutton type="increment" param="p2" skip-values="0,1,2,3"/>)",
                  "[WithParamIncrement] btn: all its values are skipped, wtf bro ?"},
             Case{R"(<ibutton type="toggle-switch" switch-pos="lr"/>)", "any"},
         }) {
        const std::string error = WidgetTest::ErrorOf([&] { Make(c.xml); });
        if (std::string(c.message) == "any")
            EXPECT_NE(error, "no error") << c.xml;
        else
            EXPECT_EQ(error, c.message) << c.xml;
    }
    EXPECT_EQ(WidgetTest::ErrorOf([&] { Make(R"(<ibutton type=""/>)"); }), "no error");
}

TEST_F(ButtonFixture, FeatureRefusalsCarryTheirFixedLocations)
{
    P(1).nbValues = 0;
    P(2).nbValues = 4;
    struct Case
    {
        const char* xml;
        const char* location;
    };
    // The location is part of the exception text, so these strings have to match character by
    // character, including the number and the closing bracket.
    const std::string increment = "(jucekorvanelib/src/widgets/buttons/features/WithParamIncrement:";
    const Case cases[] = {
        {R"(<ibutton type="increment"/>)", "18)"},
        {R"(<ibutton type="increment" param="p1"/>)", "20)"},
        {R"(<ibutton type="increment" param="p2" skip-values="4"/>)", "33)"},
        {R"(<ibutton type="increment" param="p2" skip-values="0,1,2,3"/>)", "38)"},
    };
    // Catches the exception itself because ErrorOf yields the message without its location.
    const auto locationOf = [this](const char* xml) {
        try {
            Make(xml);
        } catch (const Korvane::CException& e) {
            const std::string text = e.what();
            // The location stands in the last pair of brackets, so searching from the end ignores
            // any bracket inside the message.
            return text.substr(text.rfind('('));
        }
        return std::string("no error");
    };
    for (const Case& c : cases)
        EXPECT_EQ(locationOf(c.xml), increment + c.location) << c.xml;
    EXPECT_EQ(locationOf(R"(<ibutton type="icon" icon-auto-position="a"/>)"),
              "(jucekorvanelib/src/widgets/buttons/features/WithIcon:111)");
}

TEST_F(ButtonFixture, ToggleSwitchKnobPositions)
{
    struct Case
    {
        const char* label;
        const char* attributes;
        int w, h;
        juce::Rectangle<float> off, on;
    };
    // The knob is 16 by 16 and keeps 2 pixels from the edges. In a 60 by 20 button the far side is
    // at 60 - 16 - 2 = 42, and in the tall one the same sum gives y = 42. Side "0" drops the
    // margin for the OFF knob only; the ON knob keeps its default side.
    const Case cases[] = {
        {"wide, default sides", "", 60, 20, {2, 2, 16, 16}, {42, 2, 16, 16}},
        {"tall, top and bottom", R"(switch-pos="t" switch-active-pos="b")", 20, 60, {2, 2, 16, 16}, {2, 42, 16, 16}},
        {"side 0 places at the origin", R"(switch-pos="0")", 60, 20, {0, 0, 16, 16}, {42, 2, 16, 16}},
    };
    for (const Case& c : cases) {
        auto b = Make(std::string(R"(<ibutton type="toggle-switch" switch-w="16" switch-h="16" )") + c.attributes +
                          "/>",
                      c.w, c.h);
        // Casting to a reference throws if the factory made another class, so the test fails here
        // instead of using a null pointer.
        auto& s = dynamic_cast<WithToggleSwitch&>(*b);
        EXPECT_EQ(s.mSwitchDrawable.GetLocalBounds(), c.off) << c.label;
        EXPECT_EQ(s.mSwitchActiveDrawable.GetLocalBounds(), c.on) << c.label;
        // Addresses are compared because the question is which of the two drawables is chosen, not
        // where it lies.
        EXPECT_EQ(&s.GetCurrentKnob(), &s.mSwitchDrawable);
        b->SetToggleState(true);
        EXPECT_EQ(&s.GetCurrentKnob(), &s.mSwitchActiveDrawable);
    }
}

TEST_F(ButtonFixture, IncrementStepsWithWrapAndSkips)
{
    struct Case
    {
        const char* label;
        const char* attributes;
        float start;
        std::vector<float> writes;  // press then release
    };
    // The button writes at both the press and the release. Normally the press writes the current
    // value and the release the stepped one: from index 3 that is 1.0, then 0.0. With
    // trig-on-mouse-down the press already steps from 1/3 to 2/3, and the release writes 2/3 again
    // without a second step. With index 2 skipped, 1/3 goes straight to 1.0.
    const Case cases[] = {
        {"index 3 wraps to 0", "", 1.0f, {1.0f, 0.0f}},
        {"trig on press steps at the press", R"(trig-on-mouse-down="1")", 1.0f / 3.0f, {2.0f / 3.0f, 2.0f / 3.0f}},
        {"no wrap stays at the end", R"(wrap="0")", 1.0f, {1.0f, 1.0f}},
        {"skipped values are passed over", R"(skip-values="2")", 1.0f / 3.0f, {1.0f / 3.0f, 1.0f}},
        {"increment -1 wraps backwards", R"(increment="-1")", 0.0f, {0.0f, 1.0f}},
    };
    for (const Case& c : cases) {
        P(0) = Param{};
        P(0).nbValues = 4;
        P(0).value = c.start;
        auto b = Make(std::string(R"(<ibutton type="increment" param="p0" )") + c.attributes + "/>");
        Click(*b);
        // The sizes have to agree before the loop, which indexes both vectors with the same
        // counter.
        ASSERT_EQ(P(0).writes.size(), c.writes.size()) << c.label;
        for (std::size_t i = 0; i < c.writes.size(); ++i)
            EXPECT_NEAR(P(0).writes[i], c.writes[i], 1e-6) << c.label << " write " << i;
        // An increment button is not a toggle: it stays OFF after a click, even when the value it
        // wrote is the highest one.
        EXPECT_FALSE(b->GetToggleState()) << c.label;
        // The lit state does not follow the parameter.
        b->UpdateViewFromModel(0);
        EXPECT_FALSE(b->GetToggleState()) << c.label;
    }
}

TEST_F(ButtonFixture, DisabledButtonIgnoresTheMouseButNotTheSlots)
{
    juce::Component parent;
    auto b = Make(R"(<ibutton/>)");
    parent.addAndMakeVisible(*b);
    // JUCE treats a component as disabled while one of its parents is, so the button is disabled
    // here without its own flag being touched.
    parent.setEnabled(false);
    // The handlers are called directly, so it is the button itself that has to refuse the click.
    // The slot below is not a mouse event and still works.
    Click(*b);
    EXPECT_FALSE(b->GetToggleState());
    b->Invoke<void()>("SwitchOn");
    EXPECT_TRUE(b->GetToggleState());
    parent.removeChildComponent(b.get());
}

// The ON look's image follows the same order as the OFF look's: the disabled
// image when the button is disabled and has one, else the hovered image when
// it is hovered, disabled or not.
TEST_F(ButtonFixture, TheOnImageIsTheDisabledThenTheHoveredThenThePlainOne)
{
    TempImages images;
    const std::string active = images.Write("on.png", juce::Colours::red);
    const std::string hover = images.Write("on_hover.png", juce::Colours::green);
    const std::string disabled = images.Write("on_disabled.png", juce::Colours::blue);
    struct Case
    {
        const char* what;
        bool withDisabledImage;
        bool enabled;
        bool hovered;
        const char* key;
    };
    // Hover shows only when no disabled image applies: the third case is disabled and hovered but
    // has no disabled image, so it takes the hover one, while the last case has one and ignores
    // the hover.
    const Case cases[] = {
        {"enabled", false, true, false, "active-bg-image"},
        {"enabled, hovered", false, true, true, "hover-active-bg-image"},
        {"disabled without its image, hovered", false, false, true, "hover-active-bg-image"},
        {"disabled without its image", false, false, false, "active-bg-image"},
        {"disabled with its image, hovered", true, false, true, "disable-active-bg-image"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string xml = "<ibutton active-bg-image=\"" + active + "\" hover-active-bg-image=\"" + hover + "\"";
        if (c.withDisabledImage)
            xml += " disable-active-bg-image=\"" + disabled + "\"";
        auto b = Make(xml + "/>");
        b->SetToggleState(true);
        b->setEnabled(c.enabled);
        b->SetHoverState(c.hovered);
        // The key is the name of the attribute that supplies the image, so the choice can be
        // checked without drawing.
        EXPECT_EQ(b->GetCurrentImageKey(), c.key);
        b->SetToggleState(false);
        // The OFF look never borrows an ON image: the key is the plain one even while the button
        // is hovered or disabled.
        EXPECT_EQ(b->GetCurrentImageKey(), "bg-image");
    }
}

// Hears the toggle notifications of the buttons it watches.
class ToggleListener : public DeclarativeUI::ISmartComponentListener
{
public:
    void onToggleStateChanged(DeclarativeUI::SmartComponent* c) override
    {
        // The state is read from the component during the call, so the recorded values also prove
        // that the new state is in place before listeners are told.
        heard.push_back(dynamic_cast<ButtonBase&>(*c).GetToggleState());
    }
    std::vector<bool> heard;
};

// A listener written against the general state-change notification.
class StateListener : public DeclarativeUI::ISmartComponentListener
{
public:
    void onSmartComponentStateChanged(DeclarativeUI::SmartComponent*) override { ++changes; }
    int changes = 0;
};

// Four of the six steps change the state, so both listeners must hear four notifications. Three of
// them write: the click and the slot write 1.0, and the last call writes 0.0. The change to OFF
// that comes from the parameter is announced but not written back.
TEST_F(ButtonFixture, ListenersHearEveryChangeOfStateWhateverItsCause)
{
    P(0).nbValues = 2;
    auto b = Make(R"(<ibutton param="p0"/>)");
    ToggleListener listener;
    StateListener general;
    b->AddListener(&listener);
    b->AddListener(&general);
    Click(*b);                                   // mouse: ON
    b->Invoke<void()>("SwitchOn");               // already ON: nothing
    P(0).value = 0.0f;
    b->UpdateViewFromModel(0);                   // parameter: OFF
    b->UpdateViewFromModel(0);                   // unchanged: nothing
    b->Invoke<void(int)>("SetToggleState", 3);   // slot: ON
    b->SetToggleState(false);                    // another widget: OFF
    EXPECT_EQ(listener.heard, (std::vector<bool>{true, false, true, false}));
    EXPECT_EQ(general.changes, 4);
    EXPECT_EQ(P(0).writes, (std::vector<float>{1.0f, 1.0f, 0.0f}));
    // The listeners are declared after the button and so are destroyed before it; they are
    // detached here so that the button does not keep pointers to them.
    b->RemoveListener(&listener);
    b->RemoveListener(&general);
}

TEST_F(ButtonFixture, BoundButtonsRegisterTheirValueTooltip)
{
    juce::Component display;
    ParamTooltipManager manager(&display);
    // The manager has to be in the shared context before Make, since a button registers itself
    // while it is being built.
    shared.mParamTooltipManager = &manager;
    struct Case
    {
        const char* label;
        const char* xml;
        bool registered;
        bool popup;
        bool description;
        const char* tooltipName;
    };
    // Registration needs a bound parameter and is on by default. An unbound button is not
    // registered even if it asks for the tooltip, and the options keep their defaults: no popup,
    // with description, no name.
    const Case cases[] = {
        {"on by default", R"(<ibutton param="p0"/>)", true, false, true, ""},
        {"switched off", R"(<ibutton param="p0" param-tooltip="0"/>)", false, false, true, ""},
        {"options copied", R"(<ibutton param="p0" param-tooltip="1" param-tooltip-popup="1" param-tooltip-desc="0"/>)",
         true, true, false, ""},
        {"tooltip name of the element", R"(<ibutton type="icon" param="p0" param-tooltip-name="Gate"/>)", true, false,
         true, "Gate"},
        {"unbound", R"(<ibutton/>)", false, false, true, ""},
        {"unbound although asked", R"(<ibutton param-tooltip="1"/>)", false, false, true, ""},
    };
    for (const Case& c : cases) {
        P(0) = Param{};
        P(0).nbValues = 2;
        auto b = Make(c.xml);
        EXPECT_EQ(manager.IsRegistered(b.get()), c.registered) << c.label;
        // Registering also makes the manager a listener of the button, so both answers have to
        // agree.
        EXPECT_EQ(b->HasListener(&manager), c.registered) << c.label;
        EXPECT_EQ(b->mTooltipPopup, c.popup) << c.label;
        EXPECT_EQ(b->mTooltipDescription, c.description) << c.label;
        EXPECT_EQ(b->mTooltipName, c.tooltipName) << c.label;
        // The button dies at the end of this iteration while the manager lives on, so its entry is
        // removed first.
        manager.Unregister(b.get());
    }
}

TEST_F(ButtonFixture, StatisticsRecordTheKindsOfButtonsBuilt)
{
    Make(R"(<ibutton/>)");
    EXPECT_TRUE(shared.mUsedComponents.empty());
    // The button built before this flag was set left no record. From here on, a typed button is
    // recorded under the class name followed by an underscore and its type.
    shared.mRecordUsedComponents = true;
    Make(R"(<ibutton/>)");
    EXPECT_EQ(shared.mUsedComponents, (std::set<std::string>{"IButton"}));
    Make(R"(<ibutton type="toggle-switch"/>)");
    Make(R"(<ibutton type="icon"/>)");
    EXPECT_EQ(shared.mUsedComponents,
              (std::set<std::string>{"IButton", "IButton_icon", "IButton_toggle-switch"}));
    // A failed build records nothing.
    (void)WidgetTest::ErrorOf([&] { Make(R"(<ibutton type="Icon"/>)"); });
    EXPECT_EQ(shared.mUsedComponents.size(), 3u);
}

TEST_F(ButtonFixture, NamedDrawableSetsHaveTheirOwnIcons)
{
    const XmlNode* node = nodes.Node(
        R"(<ibutton type="icon" icon-text="o" icon-active-text="O" icon-hover-text="h" icon-red-text="R"/>)");
    std::unique_ptr<IButton> b(CreateButtonFromXML(node, "btn", nullptr, shared));
    b->setBounds(0, 0, 60, 20);
    // The states are added before the attributes are read, because the reader creates one named
    // icon set for each known state, such as the one fed by icon-red-text. Make reads the
    // attributes at once and leaves no room for this step, so the button is built by hand.
    b->AddState("red");
    b->AddState("blue");
    b->ReadWidgetAttributes(node, nullptr, shared);
    auto& icon = dynamic_cast<WithIcon&>(*b);
    ASSERT_EQ(icon.mNamedIcons.size(), 2u);
    struct Case
    {
        const char* label;
        const char* set;
        bool on;
        bool hovered;
        const char* text;
    };
    // A named set replaces both the OFF and the ON icon, so red shows "R" in either state, but
    // hovering still wins with "h". Blue has no text of its own and falls back to the OFF "o" even
    // when ON. Green was not among the states at reading time, so it behaves as if no set were
    // chosen and shows "O" when ON.
    const Case cases[] = {
        {"no set, OFF", "", false, false, "o"},
        {"no set, ON", "", true, false, "O"},
        {"red, OFF", "red", false, false, "R"},
        {"red, ON", "red", true, false, "R"},
        {"red, hovered", "red", false, true, "h"},
        {"a set without its own text takes the OFF icon's", "blue", true, false, "o"},
        {"a set added later shows the plain icons", "green", true, false, "O"},
    };
    for (const Case& c : cases) {
        b->SetCurrentState(c.set);
        b->SetToggleState(c.on);
        b->SetHoverState(c.hovered);
        EXPECT_EQ(icon.GetCurrentIcon().GetText(), c.text) << c.label;
    }
}

TEST_F(ButtonFixture, EffectsFollowTheStateFlagsOfEachEffect)
{
    // The effects as the element declares them, with the ON switches.
    const XmlNode* node = nodes.Node(R"(<ibutton fx1="drop-shadow" fx2="inner-shadow" fx2-on="0" fx3="drop-shadow"
                                                  active-fx1-on="0" active-fx2-on="1"/>)");
    std::unique_ptr<IButton> b(CreateButtonFromXML(node, "btn", nullptr, shared));
    b->setBounds(0, 0, 60, 20);
    // The effects stack is attached before the attributes are read, because the reader keeps one
    // flag per effect of that stack.
    b->SetEffectsStack(ComponentFXStack::CreateFromXML(*b, node, nullptr, shared));
    b->ReadWidgetAttributes(node, nullptr, shared);
    // The second effect is declared off, so the normal flags are on, off, on. The active switches
    // turn the first off and the second on; the third has no active switch and stays on.
    EXPECT_EQ(b->mNormalFxStates, (std::vector<bool>{true, false, true}));
    EXPECT_EQ(b->mActiveFxStates, (std::vector<bool>{false, true, true}));
    const ComponentFXStack& effects = *b->GetEffectsStack();
    // Reads the flags from the effects themselves, to check that the stored lists really reach
    // them.
    auto flags = [&] {
        std::vector<bool> on;
        for (std::size_t i = 0; i < effects.GetSize(); ++i)
            on.push_back(effects.Get(i)->IsOn());
        return on;
    };
    EXPECT_EQ(flags(), (std::vector<bool>{true, false, true}));
    b->SetToggleState(true);
    EXPECT_EQ(flags(), (std::vector<bool>{false, true, true}));
    // Each drawing applies the flags again.
    effects.Get(0)->SetOn(true);
    b->PaintBeforeContent();
    EXPECT_EQ(flags(), (std::vector<bool>{false, true, true}));
    b->SetToggleState(false);
    EXPECT_EQ(flags(), (std::vector<bool>{true, false, true}));
}

// The flags are counted by the effects that exist, not by the attributes: a switch for an effect
// that is absent creates none. Toggling must also work while there is no stack at all.
TEST_F(ButtonFixture, ButtonWithoutEffectsHasNoEffectFlags)
{
    auto b = Make(R"(<ibutton active-fx1-on="0"/>)");
    EXPECT_TRUE(b->mNormalFxStates.empty());
    EXPECT_TRUE(b->mActiveFxStates.empty());
    b->SetToggleState(true);
    EXPECT_EQ(b->GetEffectsStack(), nullptr);
}

TEST_F(ButtonFixture, IncrementEdgeCasesOnFiveValues)
{
    // The constant has to exist before Make, which evaluates the skip-values expressions: "LAST -
    // 3" becomes 4 - 3 = 1.
    shared.mNumericConstants["LAST"] = 4;
    struct Case
    {
        const char* label;
        const char* attributes;
        int start;
        int next;
    };
    // Starts and results are indices from 0 to 4, written as index / 4. An increment of 7 counts
    // modulo the five values, so it moves by 2. With 3 and 4 skipped and no wrap, index 2 is the
    // last allowed one and the button stays there.
    const Case cases[] = {
        {"wraps to 0", "", 4, 0},
        {"stays at the end without wrap", R"(wrap="0")", 4, 4},
        {"-1 wraps to the last", R"(increment="-1")", 0, 4},
        {"-1 stays at 0 without wrap", R"(increment="-1" wrap="0")", 0, 0},
        {"7 steps by 2", R"(increment="7")", 0, 2},
        {"skips 1 and 2", R"(skip-values="1,2")", 0, 3},
        {"clamps to the last allowed value", R"(wrap="0" skip-values="3,LAST")", 2, 2},
        {"skipped values are expressions", R"(skip-values="LAST - 3")", 0, 2},
    };
    for (const Case& c : cases) {
        P(0) = Param{};
        P(0).nbValues = 5;
        P(0).value = static_cast<float>(c.start) / 4.0f;
        auto b = Make(std::string(R"(<ibutton type="increment" param="p0" )") + c.attributes + "/>");
        Click(*b);
        ASSERT_FALSE(P(0).writes.empty()) << c.label;
        // Only the last write is checked, since the press first writes the unchanged value.
        EXPECT_FLOAT_EQ(P(0).writes.back(), static_cast<float>(c.next) / 4.0f) << c.label;
    }
    // A parameter left with a single value always gives 0.
    P(1).nbValues = 2;
    P(1).value = 1.0f;
    auto single = Make(R"(<ibutton type="increment" param="p1"/>)");
    // The count drops to one after the build, so the click meets a parameter with a single value.
    // Dividing the index by the count minus one would then divide by zero, hence the fixed 0.
    P(1).nbValues = 1;
    Click(*single);
    EXPECT_EQ(P(1).writes.back(), 0.0f);
    // A negative index is out of range too.
    EXPECT_EQ(WidgetTest::ErrorOf([&] { Make(R"(<ibutton type="increment" param="p0" skip-values="-1"/>)"); }),
              "[WithParamIncrement] btn: invalid skipped value 4294967295. Parameter only has 5 discrete values.");
}

// The font size of `drawable` at which `text` measures `width` pixels.
void SizeToWidth(TextDrawable& drawable, const std::string& text, float width)
{
    drawable.SetScaledFontSize(10.0f);
    const float at10 = drawable.MeasureText(text, false).getWidth();
    drawable.SetScaledFontSize(width * 10.0f / at10);
}

TEST_F(ButtonFixture, IconAutoPositionLeftCentresIconAndLabelAsAGroup)
{
    auto b = Make(R"(<ibutton type="icon" icon-text="o" icon-auto-position="l"/>)", 100, 30);
    auto& feature = dynamic_cast<WithIcon&>(*b);
    b->SetText("Label");
    // A label 40 wide and an icon 10 wide, 10 apart in 100 px: 20 on each side.
    SizeToWidth(b->GetTextDrawable(), "Label", 40.0f);
    SizeToWidth(feature.mIcon, "o", 10.0f);
    // The sizes were changed on the drawables directly, so the layout has to be computed again.
    // The group is 10 + 10 + 40 = 60 wide, which puts the icon at (100 - 60) / 2 = 20 and the
    // label at 20 + 10 + 10 = 40.
    feature.UpdateLayout();
    EXPECT_NEAR(feature.GetCurrentIcon().GetLocalBounds().getX(), 20.0f, 0.05f);
    EXPECT_NEAR(b->GetTextDrawable().GetLocalBounds().getX(), 40.0f, 0.05f);
    EXPECT_NEAR(b->GetTextDrawable().GetLocalBounds().getWidth(), 40.0f, 0.05f);
    // Without a hover attribute the hover icon is the normal one.
    b->SetHoverState(true);
    // The flag checked next tells this fallback apart from a hover icon that was really declared.
    EXPECT_EQ(feature.GetCurrentIcon().GetText(), "o");
    EXPECT_FALSE(feature.mHasHoverIcon);
    EXPECT_EQ(WidgetTest::ErrorOf([&] { Make(R"(<ibutton type="icon" icon-auto-position="a"/>)"); }),
              "[WithIcon] Cannot use '1' as a valid icon-auto-position. Must either be 't', 'b', 'l' or 'r'.");
}

}  // namespace
}  // namespace SliderTest
