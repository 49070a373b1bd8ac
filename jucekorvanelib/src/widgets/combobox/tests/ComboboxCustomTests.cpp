// The combobox whose list is a window of buttons, built by the real builder
// over the A/B tests' parameter model: a press opens the window under the
// combobox, a value button sets the value and closes it (or, in the
// double-click mode, only a double click closes it), the window's own click
// and close button, the buttons' toggle, enabled and visible states from the
// model, the build errors and a painted picture of the open window.
#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "ABTestSupport.h"
#include "basictools/Resources.h"
#include "jucekorvanelib/DeclarativeUI/SimulatedMouseEvent.h"
#include "jucekorvanelib/widgets/buttons/Button.h"
#include "jucekorvanelib/widgets/combobox/ComboboxCustom.h"
#include "jucekorvanelib/widgets/panels/ATopLevelComponent.h"
#include "testsupport/Artefacts.h"

namespace ComboboxCustomTest {
namespace {

using namespace ABTest;
using Korvane::JuceKorvaneLib::ATopLevelComponent;
using Korvane::JuceKorvaneLib::Button;
using Korvane::JuceKorvaneLib::ButtonBase;
using Korvane::JuceKorvaneLib::ComboboxCustom;

// With three values the normalized steps are index / 2: Sine is 0, Saw 0.5 and Square 1. The tests
// below set and expect these numbers, so another item in the list would change them.
constexpr int kShape = 42;  // Sine, Saw, Square

// The first literal ends with a space, which keeps its last attribute apart from text-color-active
// in the second. The amber bg-active-color is the colour the painted test counts by thresholds, so
// a new colour needs new thresholds there.
const char* const kButtonLook = R"(bg-color="FF2C333B" bg-active-color="FFE0A030" text-color="FFE8E8E8" )"
                                R"(text-color-active="FF101010" text-fontsize="13" text-justify="c")";

// The window "shapes" with a button per value, named after the window and
// "_Item1", ... or after the given names.
std::string Window(const std::vector<std::string>& suffixes = {"Item1", "Item2", "Item3"},
                   const std::string& attributes = {})
{
    // The size is relied on further down: the height 76 gives the y:-76 in the build errors, and
    // 216 x 76 has to fit the small root of the painted test.
    std::string xml = R"(<window title="shapes" x="0" y="0" w="216" h="76" hide="1" window-title="Shape" title-height="24" )"
                      R"(bg-color="FF181C20" title-bg-color="FF262C33" title-text-color="FFD0D0D0" )"
                      R"(title-separator-color="FF3A424A" close-button-size="20" )" +
                      attributes + ">";
    int x = 8;
    const char* texts[] = {"Sine", "Saw", "Square"};
    // Buttons stand 68 apart and are 64 wide, so three of them start at 8, 76 and 144 and the last
    // ends at 208, leaving 8 of the 216 free. The modulo keeps the text index in range for more
    // than three suffixes.
    for (std::size_t i = 0; i < suffixes.size(); ++i, x += 68)
        xml += "<button title=\"shapes_" + suffixes[i] + "\" x=\"" + std::to_string(x) +
               "\" y=\"34\" w=\"64\" h=\"32\" text=\"" + texts[i % 3] + "\" " + kButtonLook + "/>";
    return xml + "</window>";
}

// The model belongs to the fixture and not to a build, so a value set or left by one combobox is
// still there for the next one made in the same test. Tests that build repeatedly set the value
// back where they depend on it.
class CustomFixture : public ABFixture
{
protected:
    // The parameter has to be in the model before a build, because the combobox is bound by the
    // name "Shape" and takes its texts from these items.
    void SetUp() override
    {
        ABFixture::SetUp();
        Korvane::Resources::GetInstance().AddNewResourcesPath(QV_TEST_RESOURCES_DIR);
        model.Add(kShape, "Shape").items = {"Sine", "Saw", "Square"};
    }
    // The window, then a custom combobox "c" on "Shape" under it, opening
    // below the combobox.
    ComboboxCustom* Make(const std::string& attributes, const std::string& window = Window())
    {
        // A new builder for each call lets one test build several times with the same titles "c"
        // and "shapes". Pointers from the former build must be fetched again afterwards.
        NewABBuilder();
        // The window comes first in the XML because the combobox looks its custom component up
        // while it is being built. The reverse order is one of the cases in BuildErrors.
        const std::string xml = window +
                                R"(<combobox-custom title="c" param="Shape" x="20" y="20" w="120" h="22" )"
                                R"(custom-comp="shapes" rf-alignment="BORI" )" +
                                attributes + "/>";
        // A null result means the build failed or "c" has another type. Callers assert on it and
        // print Message(), which holds the reason in the first case.
        if (!BuildWith(xml, ""))
            return nullptr;
        return dynamic_cast<ComboboxCustom*>(Comp("c"));
    }
    // The expectation is not fatal: if the build succeeds by mistake, the test is marked as failed
    // and the caller still gets a string to compare.
    std::string Failure(const std::string& components)
    {
        NewABBuilder();
        EXPECT_FALSE(BuildWith(components, "")) << components;
        return Message();
    }
    // Looked up by title on each call, so that the tests can keep using it after another Make.
    SmartComponent* Shapes() { return Comp("shapes"); }
    // Numbers start at 1, while value indexes start at 0: Item(2) is the button of value 1. The
    // result is null when no component has that name or when it is not a Button.
    Button* Item(int number) { return dynamic_cast<Button*>(Comp("shapes_Item" + std::to_string(number))); }
    static juce::MouseEvent At(juce::Component& c)
    {
        // The event sits at the centre in the component's own coordinates, for example (60, 11)
        // for the 120 x 22 combobox. The press position is the same point, so the event does not
        // look like a drag.
        Korvane::JuceKorvaneLib::SimulatedMouseParams p;
        p.x = static_cast<float>(c.getWidth()) / 2.0f;
        p.y = static_cast<float>(c.getHeight()) / 2.0f;
        p.mouseDownX = p.x;
        p.mouseDownY = p.y;
        p.eventComponent = &c;
        return Korvane::JuceKorvaneLib::MakeSimulatedMouseEvent(p);
    }
    // The combobox opens on the press itself, so no release is sent. Value buttons and the close
    // button get a full Click.
    static void Press(juce::Component& c) { c.mouseDown(At(c)); }
    // A click as the toolkit sends it: down, then up over the component.
    static void Click(juce::Component& c)
    {
        c.mouseDown(At(c));
        c.mouseUp(At(c));
    }
    // Two clicks, then the double click (after the second release).
    static void DoubleClick(juce::Component& c)
    {
        // A button that stays open to clicks can therefore report up to three times for one double
        // click, which the double-click test counts on.
        Click(c);
        Click(c);
        c.mouseDoubleClick(At(c));
    }
    // The toggle states of the three value buttons.
    std::vector<bool> Toggles()
    {
        // A missing button counts as not toggled, so the result has three entries in any case and
        // can be compared with a literal list.
        std::vector<bool> out;
        for (int i = 1; i <= 3; ++i)
            out.push_back(Item(i) != nullptr && Item(i)->GetToggleState());
        return out;
    }
    // Records the values "ClickOnItem" tells into mClicked.
    void ClickOnItem(ComboboxCustom& c)
    {
        // The entry carries the signal as a boost::any holding a pointer. The cast must name the
        // exact signature, void(int), or boost::any_cast throws. The connection belongs to this
        // combobox's signal, so a combobox from a later Make has to be connected again.
        SignalSlotEntry entry;
        EXPECT_TRUE(c.GetSignal("ClickOnItem", entry));
        boost::any_cast<boost::signals2::signal<void(int)>*>(entry.mValue)->connect([this](int v) {
            mClicked.push_back(v);
        });
    }
    // Value indexes in the order they were told. Make does not empty it, so a test that builds
    // again clears it first.
    std::vector<int> mClicked;
};

TEST_F(CustomFixture, ItemButtonsSelectTheirValueAndCloseTheWindow)
{
    // Each round builds its own combobox and chooses another button, so the first value, a middle
    // one and the last one are covered.
    for (int number = 1; number <= 3; ++number) {
        SCOPED_TRACE(number);
        // Back to Sine, because the former round left its choice in the model and the toggles
        // expected after opening are those of value 0.
        model.Set(kShape, 0.0f);
        ComboboxCustom* c = Make("");
        ASSERT_NE(c, nullptr) << Message();
        mClicked.clear();
        ClickOnItem(*c);
        ASSERT_EQ(c->GetItemButtons().size(), 3u);
        // The list is ordered by value index, so entry 0 must be the very component titled
        // shapes_Item1, not just a button with the same text.
        for (int i = 1; i <= 3; ++i)
            EXPECT_EQ(c->GetItemButtons()[static_cast<std::size_t>(i - 1)], Item(i)) << i;
        EXPECT_FALSE(Shapes()->isVisible());
        EXPECT_FALSE(c->IsOpen());

        Press(*c);
        ASSERT_TRUE(c->IsOpen());
        EXPECT_TRUE(Shapes()->isVisible());
        // Opened under the combobox, left edges aligned.
        EXPECT_NEAR(Shapes()->getY(), c->getBottom(), 1);
        EXPECT_NEAR(Shapes()->getX(), c->getX(), 1);
        EXPECT_EQ(Toggles(), (std::vector<bool>{true, false, false}));

        Click(*Item(number));
        // Button 2 is value 1 of 0 to 2, so the model must hold 1 / 2 = 0.5; button 3 gives 1.
        EXPECT_FLOAT_EQ(model.Get(kShape).value, static_cast<float>(number - 1) / 2.0f);
        EXPECT_EQ(c->GetParamIdxDisplayed(), number - 1);
        EXPECT_FALSE(c->IsOpen());
        EXPECT_FALSE(Shapes()->isVisible());
        // The signal fires once for a click and carries the value index, which starts at 0, not
        // the number in the button's title.
        EXPECT_EQ(mClicked, (std::vector<int>{number - 1}));
        const char* texts[] = {"Sine", "Saw", "Square"};
        EXPECT_EQ(c->GetText(), texts[number - 1]);

        // Reopened by its slot: the chosen value's button is the toggled one.
        ASSERT_TRUE(c->Invoke<void()>("OpenCustomCompVoid"));
        EXPECT_TRUE(c->IsOpen());
        // For number 3 this becomes false, false, true: exactly one button may be toggled, and it
        // follows the value when the window is opened again.
        std::vector<bool> expected(3, false);
        expected[static_cast<std::size_t>(number - 1)] = true;
        EXPECT_EQ(Toggles(), expected);
        // Closing by the slot has to hide the window and change the open state together, as a
        // click on a value button does.
        ASSERT_TRUE(c->Invoke<void()>("CloseCustomComp"));
        EXPECT_FALSE(Shapes()->isVisible());
        EXPECT_FALSE(c->IsOpen());
    }
}

TEST_F(CustomFixture, InTheDoubleClickModeAClickSelectsAndOnlyADoubleClickCloses)
{
    ComboboxCustom* c = Make(R"(close-on-double-click="1")");
    ASSERT_NE(c, nullptr) << Message();
    ClickOnItem(*c);
    Press(*c);
    ASSERT_TRUE(c->IsOpen());

    // The value is written and the toggles move at once, while the window stays up: the list can
    // be tried out without being reopened for each value.
    Click(*Item(3));
    EXPECT_FLOAT_EQ(model.Get(kShape).value, 1.0f);
    EXPECT_TRUE(c->IsOpen());
    EXPECT_TRUE(Shapes()->isVisible());
    EXPECT_EQ(Toggles(), (std::vector<bool>{false, false, true}));

    // The two single clicks already set 0.5 and leave the window open. The double click that
    // follows is what closes it.
    DoubleClick(*Item(2));
    EXPECT_FLOAT_EQ(model.Get(kShape).value, 0.5f);
    EXPECT_FALSE(c->IsOpen());
    EXPECT_FALSE(Shapes()->isVisible());
    // Each click and the double click tell the value.
    EXPECT_EQ(mClicked, (std::vector<int>{2, 1, 1, 1}));

    // Without the mode a double click does nothing more than its clicks.
    c = Make("");
    ASSERT_NE(c, nullptr) << Message();
    // The four entries of the first half are still in the vector, and the new combobox has a
    // signal of its own that must be connected.
    mClicked.clear();
    ClickOnItem(*c);
    Press(*c);
    // The first click sets value 2 and closes the window. The second click and the double click
    // then reach a button of a closed window and tell nothing, so a single 2 is recorded.
    DoubleClick(*Item(3));
    EXPECT_FALSE(c->IsOpen());
    EXPECT_FLOAT_EQ(model.Get(kShape).value, 1.0f);
    EXPECT_EQ(mClicked, (std::vector<int>{2}));
}

TEST_F(CustomFixture, TheWindowClosesOnItsOwnClickUnlessToldAndAlwaysOnItsCloseButton)
{
    struct Case
    {
        const char* attributes;
        bool closedByWindowClick;
    };
    // The attribute also takes a computed number: 2-1 counts as 1 and lets the click close the
    // window, 1-1 counts as 0 and keeps it open. An absent attribute behaves like 1.
    const Case cases[] = {{"", true}, {R"(close-on-click="0")", false}, {R"(close-on-click="2-1")", true},
                          {R"(close-on-click="1-1")", false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.attributes);
        // Saw is set so that the check at the end of the round can show that neither way of
        // closing writes a value.
        model.Set(kShape, 0.5f);
        ComboboxCustom* c = Make(k.attributes);
        ASSERT_NE(c, nullptr) << Message();
        ASSERT_NE(c->GetCloseButton(), nullptr);
        // The XML does not declare this button, it only gives a close-button-size. Its name is
        // made from the window's title and "_Close".
        EXPECT_EQ(c->GetCloseButton()->GetName(), "shapes_Close");
        Press(*c);
        ASSERT_TRUE(c->IsOpen());
        // The centre of the window, (108, 38), lies over the middle button, which covers x 76 to
        // 140 and y 34 to 66. The event is handed straight to the window, so that button does not
        // get it and the value stays.
        Click(*Shapes());
        EXPECT_EQ(c->IsOpen(), !k.closedByWindowClick);
        EXPECT_EQ(Shapes()->isVisible(), !k.closedByWindowClick);
        // Reached in the cases where the window's click is switched off: the close button has to
        // work there as well.
        if (c->IsOpen()) {
            Click(*c->GetCloseButton());
            EXPECT_FALSE(c->IsOpen());
            EXPECT_FALSE(Shapes()->isVisible());
        }
        EXPECT_FLOAT_EQ(model.Get(kShape).value, 0.5f);
    }
}

TEST_F(CustomFixture, AWindowHiddenByOtherMeansLeavesTheComboboxClosed)
{
    ComboboxCustom* c = Make("");
    ASSERT_NE(c, nullptr) << Message();
    Press(*c);
    ASSERT_TRUE(c->IsOpen());
    // The window is closed through its own type, without going through the combobox. IsOpen has to
    // follow the window's real state; a flag that only the combobox changes would still say open.
    auto* top = dynamic_cast<ATopLevelComponent*>(Shapes());
    ASSERT_NE(top, nullptr);
    top->CloseComponent();
    EXPECT_FALSE(c->IsOpen());
    // A button of the hidden window changes nothing.
    Click(*Item(2));
    // Item 2 would have written 0.5, so the untouched 0 shows that the click was ignored.
    EXPECT_FLOAT_EQ(model.Get(kShape).value, 0.0f);
    // One press is enough to open it again: the combobox must not take this press for the closing
    // of a window it still believes open.
    Press(*c);
    EXPECT_TRUE(c->IsOpen());
    EXPECT_TRUE(Shapes()->isVisible());
}

TEST_F(CustomFixture, AGivenPlacementHoldsWhenTheComboboxIsResizedWhileOpen)
{
    // Built by hand because Make puts rf-alignment in its XML, and this test needs a placement
    // given by rf-x and rf-y alone.
    NewABBuilder();
    ASSERT_TRUE(BuildWith(Window() + R"(<combobox-custom title="c" param="Shape" x="20" y="20" w="120" h="22" )"
                                     R"(custom-comp="shapes" rf-x="300" rf-y="150"/>)",
                          ""))
        << Message();
    auto* c = dynamic_cast<ComboboxCustom*>(Comp("c"));
    ASSERT_NE(c, nullptr);
    Press(*c);
    ASSERT_TRUE(c->IsOpen());
    EXPECT_NEAR(Shapes()->getX(), 300, 1);
    EXPECT_NEAR(Shapes()->getY(), 150, 1);
    // The combobox's right edge goes from 140 to 170 and its bottom from 42 to 44. A window placed
    // by its edges would have to move, one with a given position must stay at (300, 150).
    c->setSize(150, 24);
    EXPECT_NEAR(Shapes()->getX(), 300, 1);
    EXPECT_NEAR(Shapes()->getY(), 150, 1);
}

// Any component that holds a reference position can be the window: opening
// hands it the combobox's placement (the combobox as its reference) and
// shows it. A top-level window and a custom combobox both hold one.
TEST_F(CustomFixture, TheWindowIsAnyReferencePositionHandlerAndTakesTheComboboxsPlacement)
{
    using Korvane::JuceKorvaneLib::ReferencePositionHandler;
    NewABBuilder();
    // The order matters twice: "c" needs the window before it, and "d" needs "c" before it, since
    // each looks up its custom component by title during the build.
    ASSERT_TRUE(BuildWith(Window() + R"(<combobox-custom title="c" param="Shape" x="20" y="20" w="120" h="22" )"
                                     R"(custom-comp="shapes" rf-x="300" rf-y="150"/>)"
                                     R"(<combobox-custom title="d" param="Shape" x="20" y="60" w="120" h="22" )"
                                     R"(custom-comp="c" rf-x="40" rf-y="100"/>)",
                          ""))
        << Message();
    auto* c = dynamic_cast<ComboboxCustom*>(Comp("c"));
    auto* d = dynamic_cast<ComboboxCustom*>(Comp("d"));
    ASSERT_NE(c, nullptr);
    ASSERT_NE(d, nullptr);
    struct Case
    {
        const char* what;
        ComboboxCustom* combobox;
        SmartComponent* window;
    };
    const Case cases[] = {{"a top-level window", c, Shapes()}, {"a custom combobox", d, c}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        auto* handler = dynamic_cast<ReferencePositionHandler*>(k.window);
        ASSERT_NE(handler, nullptr);
        // The combobox "c" is visible after the build, unlike the window with its hide attribute.
        // Hiding it first makes the later visibility check prove that opening showed it.
        k.window->setVisible(false);
        Press(*k.combobox);
        EXPECT_TRUE(k.combobox->IsOpen());
        EXPECT_TRUE(k.window->isVisible());
        const auto& placed = handler->GetReferencePositionData();
        EXPECT_EQ(placed.mCurrentReference, k.combobox->GetComponentName());
        // The count is asserted before the lookup, because at() throws for a missing name. The map
        // must hold the pressed combobox itself, not another component of the same name.
        ASSERT_EQ(placed.mReferences.count(k.combobox->GetComponentName()), 1u);
        EXPECT_EQ(placed.mReferences.at(k.combobox->GetComponentName()), k.combobox);
    }
}

TEST_F(CustomFixture, ExcludedValuesHideTheirButtonsAndDisabledValuesDisableThem)
{
    ComboboxCustom* c = Make(R"(exclude-elements="Saw" set-item-text="1" custom-comp-text="Pick")");
    ASSERT_NE(c, nullptr) << Message();
    // The placeholder replaces the texts from the XML, so "Sine" and "Square" below can only come
    // from the opening, which writes them when set-item-text is 1.
    for (int i = 1; i <= 3; ++i)
        Item(i)->SetText("?");
    Press(*c);
    EXPECT_TRUE(Item(1)->isVisible());
    EXPECT_FALSE(Item(2)->isVisible());
    EXPECT_TRUE(Item(3)->isVisible());
    EXPECT_EQ(Item(1)->GetText(), "Sine");
    EXPECT_EQ(Item(3)->GetText(), "Square");
    // The custom-comp-text goes to the window's own text, not to a button.
    EXPECT_EQ(Shapes()->GetText(), "Pick");

    c = Make(R"(disable-elements="Square")");
    ASSERT_NE(c, nullptr) << Message();
    Press(*c);
    EXPECT_TRUE(Item(1)->isEnabled());
    EXPECT_TRUE(Item(2)->isEnabled());
    EXPECT_FALSE(Item(3)->isEnabled());
    // The slot enables it again at the next opening.
    ASSERT_TRUE(c->Invoke<void(int, int)>("SetItemDisabled", 2, 0));
    // Button states are applied while opening, so the changed flag becomes visible after the
    // window has been closed and pressed open again.
    ASSERT_TRUE(c->Invoke<void()>("CloseCustomComp"));
    Press(*c);
    EXPECT_TRUE(Item(3)->isEnabled());
    // Without "set-item-text" the buttons keep their own texts.
    EXPECT_EQ(Item(2)->GetText(), "Saw");
}

TEST_F(CustomFixture, WithTheTextArrayTheButtonsAreFoundByValueName)
{
    // The suffixes must match the parameter's texts exactly, since the lookup name is the window's
    // title, an underscore and the value's text: shapes_Saw for value 1.
    ComboboxCustom* c = Make(R"(item-use-text-array="1")", Window({"Sine", "Saw", "Square"}));
    ASSERT_NE(c, nullptr) << Message();
    ASSERT_EQ(c->GetItemButtons().size(), 3u);
    auto* saw = dynamic_cast<Button*>(Comp("shapes_Saw"));
    ASSERT_NE(saw, nullptr);
    EXPECT_EQ(c->GetItemButtons()[1], saw);
    Press(*c);
    Click(*saw);
    EXPECT_FLOAT_EQ(model.Get(kShape).value, 0.5f);
    EXPECT_FALSE(c->IsOpen());

    // Buttons named by number are not found then: the entries stay empty.
    c = Make(R"(item-use-text-array="1")");
    ASSERT_NE(c, nullptr) << Message();
    // The list keeps one place per value even if no button is found, so indexes stay equal to
    // value indexes. Code that walks it has to allow for null entries, as the opening below does.
    EXPECT_EQ(c->GetItemButtons(), (std::vector<ButtonBase*>(3, nullptr)));
    Press(*c);
    EXPECT_TRUE(c->IsOpen());
}

TEST_F(CustomFixture, ADisabledComboboxDoesNotOpenAndLogsThePress)
{
    ComboboxCustom* c = Make("");
    ASSERT_NE(c, nullptr) << Message();
    c->setEnabled(false);
    // The capture is created before the press because it records what is logged during its
    // lifetime.
    WidgetTest::LogCapture log({"parameters"});
    Press(*c);
    EXPECT_FALSE(c->IsOpen());
    EXPECT_FALSE(Shapes()->isVisible());
    EXPECT_TRUE(log.Contains("isMouseEnabled()"));
    EXPECT_TRUE(log.Contains("GetParameterController().IsValid()"));
}

// A press opens the window only for a described parameter with values;
// otherwise the press is logged with the controller's validity.
TEST_F(CustomFixture, APressOpensTheWindowOnlyForADescribedParameterWithValues)
{
    struct Case
    {
        const char* label;
        bool described, hasValues, opens;
        // Null where the window opens, since nothing may be logged then. The two refusals differ
        // here: validity depends on the description, not on the presence of values.
        const char* validity;
    };
    const Case cases[] = {
        {"described, with values", true, true, true, nullptr},
        {"not described, with values", false, true, false, "GetParameterController().IsValid() = 0"},
        {"described, without values", true, false, false, "GetParameterController().IsValid() = 1"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        // The former case may have emptied the name or the items. They are restored before the
        // build and taken away after it, so the build succeeds and only the press meets the
        // incomplete parameter.
        model.Get(kShape).name = "Shape";
        model.Get(kShape).items = {"Sine", "Saw", "Square"};
        ComboboxCustom* c = Make("");
        ASSERT_NE(c, nullptr) << Message();
        if (!k.described)
            model.Get(kShape).name.clear();
        if (!k.hasValues)
            model.Get(kShape).items.clear();
        WidgetTest::LogCapture log({"parameters"});
        Press(*c);
        EXPECT_EQ(c->IsOpen(), k.opens);
        EXPECT_EQ(Shapes()->isVisible(), k.opens);
        if (k.validity != nullptr) {
            // The mouse state is logged as 1 in both refusals, which rules out a disabled combobox
            // as the cause.
            EXPECT_TRUE(log.Contains("isMouseEnabled() = 1"));
            EXPECT_TRUE(log.Contains(k.validity));
        } else {
            EXPECT_FALSE(log.Contains("isMouseEnabled()"));
        }
    }
}

TEST_F(CustomFixture, BuildErrors)
{
    // At y 0 there is no space above the combobox, which the last case needs: the window's height
    // of 76 takes it to y -76.
    const std::string combo = R"(<combobox-custom title="c" param="Shape" x="0" y="0" w="120" h="22" )";
    // Each message is matched as a part of the whole text. In the case with rf-y 590 the window
    // would end at 590 + 76 = 666. The plain component fails for another reason than the missing
    // one: it exists but cannot hold a placement.
    const std::pair<std::string, std::string> cases[] = {
        {Window() + combo + "/>", "c: Attribute (custom-comp) required not defined"},
        {combo + R"(custom-comp="shapes"/>)" + Window(),
         "The RootComponent has not yet loaded its children so the custom component shapes cannot be found. \n"
         "Please move the custom component definition outside of this component"},
        {Window() + combo + R"(custom-comp="others"/>)", "The custom component others has not been found."},
        {R"(<smartcomponent title="plain" x="0" y="0" w="10" h="10"/>)" + combo + R"(custom-comp="plain"/>)",
         "The window associated to ComboboxCustom c needs to be a ReferencePositionHandler."},
        // A placement that puts the window out of its parent.
        {Window() + combo + R"(custom-comp="shapes" rf-x="900" rf-y="10"/>)", "Component too large - x:900"},
        {Window() + combo + R"(custom-comp="shapes" rf-x="10" rf-y="590"/>)", "Component too high - y:590"},
        // Without a placement the window opens above the combobox: no room
        // at the top.
        {Window() + combo + R"(custom-comp="shapes"/>)", "Component not well positionned - y:-76"},
    };
    for (const auto& [components, message] : cases) {
        SCOPED_TRACE(message);
        EXPECT_THAT(Failure(components), ::testing::HasSubstr(message));
    }
}

TEST_F(CustomFixture, PaintedWithTheWindowOpen)
{
    model.Set(kShape, 0.5f);
    NewABBuilder();
    // A root of its own gives the picture a fixed size of 260 x 140. The window opens at (20, 42)
    // and ends at (236, 118), so all of it can be painted.
    const std::string xml = std::string(R"(<rootnode><components x="0" y="0" w="260" h="140" bg-color="FF0E1114">)") +
                            Window() +
                            R"(<combobox-custom title="c" param="Shape" x="20" y="20" w="120" h="22" )"
                            R"(custom-comp="shapes" rf-alignment="BORI" display-drop-down="1" )"
                            R"(drop-down-color="FFE0A030" bg-color="FF262C33" text-color="FFF0F0F0" )"
                            R"(text-fontsize="13" text-justify="l"/></components><actions/></rootnode>)";
    ASSERT_TRUE(Build(xml)) << Message();
    auto* c = dynamic_cast<ComboboxCustom*>(Comp("c"));
    ASSERT_NE(c, nullptr);
    Press(*c);
    ASSERT_TRUE(c->IsOpen());
    // Painted at scale 1, so a pixel of the image is a point of the root and the bounds below can
    // be used as they are. The second picture, at scale 2, is saved but not measured.
    const juce::Image image = Korvane::TestSupport::PaintAndSave(*root, "widgets/combobox_custom_open.png");
    Korvane::TestSupport::PaintAndSave(*root, "widgets/combobox_custom_open_x2.png", 2.0f);

    // The chosen value's button shows the active colour, the others not.
    auto amber = [&](juce::Rectangle<int> r) {
        int n = 0;
        for (int y = r.getY(); y < r.getBottom(); ++y)
            for (int x = r.getX(); x < r.getRight(); ++x) {
                const juce::Colour p = image.getPixelAt(x, y);
                // The active colour has red 224, green 160 and blue 48 and passes. The light grey
                // text has blue 232 and the dark button background has red 44, so both are left
                // out.
                n += p.getRed() > 200 && p.getGreen() > 130 && p.getBlue() < 90 ? 1 : 0;
            }
        return n;
    };
    for (int i = 1; i <= 3; ++i) {
        SCOPED_TRACE(i);
        // The button's bounds are relative to the window and have to be brought into root
        // coordinates: the middle one lands near (96, 76).
        const juce::Rectangle<int> bounds = root->getLocalArea(Item(i), Item(i)->getLocalBounds());
        // Reading a pixel outside a JUCE image gives transparent black, which would count as "not
        // amber" and let the checks for 0 pass without having looked at the button.
        ASSERT_TRUE(image.getBounds().contains(bounds));
        // More than half of the 64 x 32 pixels, that is over 1024, must be amber. The rest leaves
        // room for the dark text drawn on it.
        if (i == 2)
            EXPECT_GT(amber(bounds), bounds.getWidth() * bounds.getHeight() / 2);
        else
            EXPECT_EQ(amber(bounds), 0);
    }
    // The window lies under the combobox and does not cover it.
    EXPECT_FALSE(Shapes()->getBounds().intersects(c->getBounds()));
}

}  // namespace
}  // namespace ComboboxCustomTest
