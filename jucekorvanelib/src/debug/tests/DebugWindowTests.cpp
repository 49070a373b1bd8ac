// The debug window over a built fixture editor: opening through the builder,
// Alt+click selection, the mover (Shift+drag, arrows, typed bounds), the
// parameter editor and the log-level editor.
#include <gtest/gtest.h>

#include <string>

#include "BuilderTestSupport.h"
#include "jucekorvanelib/DeclarativeUI/SimulatedMouseEvent.h"
#include "jucekorvanelib/debug/DebugWindow.h"
#include "jucekorvanelib/graphics/AColour.h"
#include "jucekorvanelib/widgets/buttons/Button.h"
#include "jucekorvanelib/widgets/buttons/ButtonControlled.h"
#include "testsupport/Artefacts.h"

namespace DebugWindowTest {
namespace {

using namespace BuilderTest;
using Korvane::JuceKorvaneLib::Button;
using Korvane::JuceKorvaneLib::ButtonControlled;
using Korvane::JuceKorvaneLib::Debug::DebugController;
using Korvane::JuceKorvaneLib::Debug::DebugWindow;
using Korvane::JuceKorvaneLib::MakeSimulatedMouseEvent;
using Korvane::JuceKorvaneLib::SimulatedMouseParams;

// These are the numbers the parameters are added under, and the tests use them again to reach a
// parameter's state in builder->params.
constexpr int kCut = 4;
constexpr int kBlob = 5;
constexpr int kAmt = 6;

// The tests depend on this geometry and wiring. Child positions count from the panel's corner, so
// "plain" has room to move between 0 and 360 across and between 0 and 260 down. "Cut" is shared by
// "cutoff", "sw", "circ" and "mod", so a click on one of these buttons can change what the others
// work on.
const char* const kEditor = R"(<rootnode><components>
  <smartcomponent title="panel" x="100" y="50" w="400" h="300">
    <paramtext title="cutoff" param="Cut" x="20" y="30" w="60" h="20"/>
    <paramtext title="blob" param="Blob" x="200" y="30" w="60" h="20"/>
    <smartcomponent title="plain" x="50" y="100" w="40" h="40"/>
    <button title="tog" x="100" y="100" w="40" h="20"/>
    <buttoncontrolled title="sw" param="Cut" x="150" y="100" w="40" h="20"/>
    <circularbutton title="circ" param="Cut" x="200" y="100" w="40" h="20"/>
    <modbutton title="mod" x="250" y="100" w="40" h="20">
      <multiple_params param="Cut"/><multiple_params param="Amt"/>
    </modbutton>
  </smartcomponent>
</components></rootnode>)";

// Gives each test a freshly built editor with its debug window already open and nothing selected.
// The tests then send simulated mouse events to the editor's components and read the results from
// the window's tools.
class DebugWindowFixture : public BuilderFixture
{
protected:
    // The order matters: the debug window is installed before the builder is asked to open one,
    // and the parameters exist before the markup that names them is built. "Cut" starts at 1,
    // which is why "sw" and "mod" come up switched on. "Blob" gets eight bytes of data instead of
    // a plain value, for the test that expects "<data>".
    void SetUp() override
    {
        BuilderFixture::SetUp();
        Korvane::JuceKorvaneLib::Debug::InstallDebugWindow();
        builder->AddParam(kCut, "Cut", {"Off", "On"}, 1.0f);
        builder->AddParam(kBlob, "Blob", {}, 0.0f);
        builder->AddParam(kAmt, "Amt", {"Off", "On"}, 0.0f);
        builder->params[kBlob].dataSize = 8;
        builder->params[kBlob].bytes = std::string(8, 'x');
        ASSERT_TRUE(Build(kEditor)) << Error();
        builder->OpenDebugToolWindow(false);
        window = dynamic_cast<DebugWindow*>(builder->GetDebugWindow());
        ASSERT_NE(window, nullptr);
        controller = &window->GetController();
    }

    // A click with `mods` the way the toolkit delivers it: down, then up.
    static void Click(SmartComponent& c, int mods)
    {
        // The first pair of numbers is the current position and the last pair the place of the
        // press; a click keeps them equal, while the drag tests change the first pair alone.
        const auto e = MakeSimulatedMouseEvent(SimulatedMouseParams{5, 5, &c, 5, 5, mods});
        c.mouseDown(e);
        c.mouseUp(e);
    }
    static void AltClick(SmartComponent& c) { Click(c, juce::ModifierKeys::altModifier); }

    static std::string Field(Korvane::JuceKorvaneLib::Debug::DebugComponentEditor& editor, const std::string& row)
    {
        return editor.GetFieldText(row);
    }

    // Both pointers are borrowed. Closing the window deletes it, so a test must not use either of
    // them after closeButtonPressed() and has to ask the builder for the window again.
    DebugWindow* window = nullptr;
    DebugController* controller = nullptr;
};

TEST_F(DebugWindowFixture, TheBuilderOpensTheToolWindowWithItsTools)
{
    EXPECT_EQ(window->getName(), "Debug Tool Window");
    EXPECT_EQ(window->getBounds().getPosition(), juce::Point<int>(100, 100));
    EXPECT_EQ(window->getContentComponent(), controller);
    EXPECT_TRUE(window->isVisible());
    // A fixed size makes the expected bounds exact: tools of height 250, 180 and 180 end at y 610,
    // and the button row starts 20 below that, its buttons 140 wide and 10 apart.
    controller->setSize(500, 680);
    struct Case
    {
        juce::Component* part;
        const char* name;
        juce::Rectangle<int> bounds;
    };
    for (const Case& c : {Case{&controller->GetMover(), "Component Mover", {0, 0, 500, 250}},
                          Case{&controller->GetParamEditor(), "Component Param Editor", {0, 250, 500, 180}},
                          Case{&controller->GetLogLevelEditor(), "Log Level Editor", {0, 430, 500, 180}},
                          Case{&controller->GetRebuildButton(), "Rebuild_Button", {30, 630, 140, 35}},
                          Case{&controller->GetRepaintButton(), "Debug Repaint", {180, 630, 140, 35}},
                          Case{&controller->GetWidgetEditorButton(), "Widget Editor", {330, 630, 140, 35}}})
    {
        EXPECT_EQ(c.part->getName(), c.name);
        EXPECT_EQ(c.part->getBounds(), c.bounds) << c.name;
        EXPECT_EQ(c.part->getParentComponent(), controller) << c.name;
    }
    EXPECT_EQ(controller->GetRebuildButton().GetText(), "Rebuild");
    EXPECT_EQ(controller->GetRepaintButton().GetText(), "Show Repaint Zones");
    EXPECT_TRUE(controller->GetRepaintButton().IsToggleMode());
    // The mover's rows, one below the other from y 50.
    auto& mover = controller->GetMover();
    // The rows start at y 50, 90, 130, 170 and 210, so the last one ends at 250, the mover's full
    // height.
    int y = 50;
    for (const char* row : {"title", "x", "y", "w", "h"})
    {
        ASSERT_NE(mover.GetRow(row), nullptr) << row;
        EXPECT_EQ(mover.GetRow(row)->getBounds(), juce::Rectangle<int>(50, y, 350, 40)) << row;
        y += 40;
    }

    // The picture: the three tools and the button row.
    AltClick(*Comp("cutoff"));
    // The window with its native title bar: the content fills it, on the
    // window's own dark background.
    const juce::Image picture = Korvane::TestSupport::PaintAndSave(*window, "widgets/debug-window.png");
    ASSERT_TRUE(picture.isValid());
    // With the content at the window's origin, positions inside the controller are also pixel
    // positions in the picture, which the checks below depend on.
    ASSERT_EQ(controller->getPosition(), juce::Point<int>(0, 0));
    const juce::Colour buttonBg = Korvane::JuceKorvaneLib::AColour::GetInstance().GetColour("popupmenu-bg");
    // This pixel lies 5 across and 2 down from the corner of the Rebuild button at (30, 630), so
    // it shows the button's ground and not its centred text.
    EXPECT_EQ(picture.getPixelAt(35, 632).getARGB(), buttonBg.getARGB());
    EXPECT_EQ(picture.getPixelAt(5, 5).getARGB(), 0xFF1B1B20u);
    // The labels' light text over the dark ground, left of the "x" field.
    bool lightText = false;
    for (int x = 50; x < 150 && !lightText; ++x)
        for (int y = 90; y < 130 && !lightText; ++y)
            lightText = picture.getPixelAt(x, y).getBrightness() > 0.5f;
    EXPECT_TRUE(lightText);

    // The close button deletes the window and unregisters its controller.
    window->closeButtonPressed();
    EXPECT_EQ(builder->GetDebugWindow(), nullptr);
    AltClick(*Comp("plain")); // nobody listens any more
    // Closing removed the window but not what InstallDebugWindow() set up, so the builder can open
    // another one.
    builder->OpenDebugToolWindow(false);
    EXPECT_NE(dynamic_cast<DebugWindow*>(builder->GetDebugWindow()), nullptr);
}

TEST_F(DebugWindowFixture, AltClickMovesBothMarksAndPointsBothEditorsAtTheComponent)
{
    SmartComponent* cutoff = Comp("cutoff");
    SmartComponent* plain = Comp("plain");
    Click(*cutoff, 0); // without Alt: nothing
    EXPECT_EQ(controller->GetSelected(), nullptr);

    AltClick(*cutoff);
    EXPECT_EQ(controller->GetSelected(), cutoff);
    // Bit 0 of the debug flags is the selection mark. Selecting another component has to clear it
    // on the old one as well as set it on the new one.
    EXPECT_EQ(cutoff->GetDebugFlags() & 1u, 1u);
    EXPECT_EQ(controller->GetMover().GetTarget(), cutoff);
    EXPECT_EQ(controller->GetParamEditor().GetTarget(), cutoff);
    EXPECT_EQ(Field(controller->GetMover(), "title"), "cutoff");
    EXPECT_EQ(Field(controller->GetMover(), "x"), "20");
    EXPECT_EQ(Field(controller->GetMover(), "w"), "60");
    EXPECT_EQ(Field(controller->GetParamEditor(), "param"), "Cut");
    EXPECT_EQ(Field(controller->GetParamEditor(), "val"), "1.0000");
    // The mark paints the red wash over the component.
    const juce::Image marked = cutoff->createComponentSnapshot(cutoff->getLocalBounds());
    // The point (30, 10) is the middle of the 60 x 20 component. The test asks for a clear amount
    // of red there, not an exact colour, since the wash is mixed with what lies below it.
    EXPECT_GT(marked.getPixelAt(30, 10).getRed(), 40);

    AltClick(*plain);
    EXPECT_EQ(controller->GetSelected(), plain);
    EXPECT_EQ(cutoff->GetDebugFlags() & 1u, 0u);
    EXPECT_EQ(plain->GetDebugFlags() & 1u, 1u);
    EXPECT_EQ(Field(controller->GetMover(), "title"), "plain");
    // Without a parameter, three empty rows.
    for (const char* row : {"param", "val", "display_name"})
        EXPECT_EQ(Field(controller->GetParamEditor(), row), "") << row;

    // Alt+click on the selected one clears it 20 ms later.
    AltClick(*plain);
    // The clearing waits for the timer, and no message loop runs between the click and these
    // checks, so the component is still selected here.
    EXPECT_TRUE(controller->isTimerRunning());
    EXPECT_EQ(controller->GetSelected(), plain);
}

// While the tool window listens, an Alt-click only selects a button, and a
// Shift-click on the selected one leaves its state as it is; once the window
// has closed, the same clicks operate the buttons again.
TEST_F(DebugWindowFixture, EditClicksSelectButtonsWithoutOperatingThem)
{
    auto* tog = dynamic_cast<Button*>(Comp("tog"));
    auto* sw = dynamic_cast<ButtonControlled*>(Comp("sw"));
    SmartComponent* circ = Comp("circ");
    auto* mod = dynamic_cast<ButtonControlled*>(Comp("mod"));
    ASSERT_NE(tog, nullptr);
    ASSERT_NE(sw, nullptr);
    ASSERT_NE(circ, nullptr);
    ASSERT_NE(mod, nullptr);
    ParamState& cut = builder->params[kCut];
    // Both buttons must start switched on; otherwise the later checks that they stayed on would
    // prove nothing.
    ASSERT_TRUE(sw->GetToggleState());
    ASSERT_TRUE(mod->GetToggleState());
    // The model moved on without the views hearing it: a click that writes
    // the shown state would be seen.
    cut.value = 0.0f;
    // Forgets writes made while the editor was built, so the check for an empty list covers just
    // the clicks that follow.
    cut.guiWrites.clear();
    const std::vector<SmartComponent*> buttons{tog, sw, circ, mod};
    for (SmartComponent* c : buttons)
    {
        EXPECT_TRUE(c->IsBuilderEditMode()) << c->GetName();
        // Each click goes to a component that is not yet selected. A second Alt+click on the same
        // one would start the delayed clearing instead.
        AltClick(*c);
        EXPECT_EQ(controller->GetSelected(), c);
    }
    EXPECT_FALSE(tog->GetToggleState());
    EXPECT_TRUE(sw->GetToggleState());
    EXPECT_TRUE(mod->GetToggleState());
    EXPECT_TRUE(cut.guiWrites.empty());
    EXPECT_EQ(cut.value, 0.0f);
    // A Shift-click (the mover's drag) on the selected button keeps its state.
    for (Button* b : {tog, static_cast<Button*>(sw)})
    {
        // The loop above left "mod" selected, so each button is selected again before its
        // Shift-click.
        AltClick(*b);
        Click(*b, juce::ModifierKeys::shiftModifier);
    }
    EXPECT_FALSE(tog->GetToggleState());
    EXPECT_TRUE(sw->GetToggleState());

    window->closeButtonPressed();
    for (SmartComponent* c : buttons)
        EXPECT_FALSE(c->IsBuilderEditMode()) << c->GetName();
    // The order of these clicks carries the values: "sw" goes off with "Cut" at 0, "circ" raises
    // it to 1, and "mod" then goes off and brings it back to 0. Moving one click changes what the
    // next ones should find.
    AltClick(*tog);
    EXPECT_TRUE(tog->GetToggleState());
    AltClick(*sw);
    EXPECT_FALSE(sw->GetToggleState());
    EXPECT_EQ(cut.value, 0.0f);
    AltClick(*circ);
    EXPECT_EQ(cut.value, 1.0f);
    AltClick(*mod);
    EXPECT_FALSE(mod->GetToggleState());
    EXPECT_EQ(cut.value, 0.0f);
}

TEST_F(DebugWindowFixture, ADataParameterShowsDataAndTheFirstDisplayNameStays)
{
    AltClick(*Comp("blob"));
    auto& params = controller->GetParamEditor();
    EXPECT_EQ(Field(params, "param"), "Blob");
    EXPECT_EQ(Field(params, "val"), "<data>");
    // The second name must not replace the first. The refresh fills the row again, so the check
    // reads the name that was kept.
    params.ApplyDisplayName("First");
    params.ApplyDisplayName("Second");
    params.RefreshFields();
    EXPECT_EQ(Field(params, "display_name"), "First");
}

// Shift+drag keeps the component inside its parent; the parent records the
// place.
TEST_F(DebugWindowFixture, ShiftDragStaysInsideTheParent)
{
    SmartComponent* plain = Comp("plain"); // at (50, 100), 40 x 40, in a 400 x 300 panel
    AltClick(*plain);
    struct Case
    {
        int dx, dy;
        juce::Point<int> expected;
    };
    // The limits are the parent's size less the component's: 400 - 40 = 360 across and 300 - 40 =
    // 260 down. A drag by -80 would lead to 50 - 80 = -30 and stops at 0; one by 400 would lead to
    // 450 and stops at 360. Each axis is limited by itself, so (10, -500) still moves x to 60.
    for (const Case& c : {Case{-80, 0, {0, 100}}, Case{400, 0, {360, 100}}, Case{10, -500, {60, 0}},
                          Case{0, 500, {50, 260}}, Case{25, 15, {75, 115}}})
    {
        // Every case starts from the same place, so the expected positions do not build on one
        // another.
        plain->setTopLeftPosition(50, 100);
        const int shift = juce::ModifierKeys::shiftModifier;
        plain->mouseDown(MakeSimulatedMouseEvent(SimulatedMouseParams{5, 5, plain, 5, 5, shift}));
        plain->mouseDrag(MakeSimulatedMouseEvent(
            SimulatedMouseParams{5.0f + static_cast<float>(c.dx), 5.0f + static_cast<float>(c.dy), plain, 5, 5, shift}));
        EXPECT_EQ(plain->getPosition(), c.expected) << c.dx << "," << c.dy;
        EXPECT_EQ(Field(controller->GetMover(), "x"), std::to_string(c.expected.x));
        const auto* entry = Comp("panel")->GetChildEntry(plain);
        ASSERT_NE(entry, nullptr);
        // The parent keeps the place as a share of its width: x 360 in a panel 400 wide is
        // recorded as 0.9.
        EXPECT_NEAR(entry->rx, c.expected.x / 400.0, 1e-6);
    }
    // A drag without Shift moves nothing.
    plain->setTopLeftPosition(50, 100);
    plain->mouseDown(MakeSimulatedMouseEvent(SimulatedMouseParams{5, 5, plain, 5, 5, 0}));
    plain->mouseDrag(MakeSimulatedMouseEvent(SimulatedMouseParams{55, 5, plain, 5, 5, 0}));
    EXPECT_EQ(plain->getPosition(), juce::Point<int>(50, 100));
}

TEST_F(DebugWindowFixture, ArrowKeysMoveTheTargetButNotTheRows)
{
    SmartComponent* plain = Comp("plain");
    AltClick(*plain);
    auto& mover = controller->GetMover();
    // Without the keyboard focus the mover refuses the key, although a target is set. The
    // Shift+press on the target below is what gives it the focus.
    EXPECT_FALSE(mover.keyPressed(juce::KeyPress(juce::KeyPress::leftKey))) << "no focus yet";
    const int shift = juce::ModifierKeys::shiftModifier;
    plain->mouseDown(MakeSimulatedMouseEvent(SimulatedMouseParams{5, 5, plain, 5, 5, shift}));
    ASSERT_TRUE(mover.hasKeyboardFocus(true));
    struct Case
    {
        int key;
        juce::Point<int> expected;
    };
    // These cases build on one another: left, down, right and up by one pixel each lead from (50,
    // 100) round and back to it.
    for (const Case& c : {Case{juce::KeyPress::leftKey, {49, 100}}, Case{juce::KeyPress::downKey, {49, 101}},
                          Case{juce::KeyPress::rightKey, {50, 101}}, Case{juce::KeyPress::upKey, {50, 100}}})
    {
        EXPECT_TRUE(mover.keyPressed(juce::KeyPress(c.key)));
        EXPECT_EQ(plain->getPosition(), c.expected);
    }
    // False tells the toolkit that the key was not used, so it can be offered elsewhere. At the
    // left edge below, an arrow key still counts as used although nothing moves.
    EXPECT_FALSE(mover.keyPressed(juce::KeyPress('a')));
    plain->setTopLeftPosition(0, 0);
    EXPECT_TRUE(mover.keyPressed(juce::KeyPress(juce::KeyPress::leftKey)));
    EXPECT_EQ(plain->getPosition(), juce::Point<int>(0, 0));
    // The rows still show where the Shift+click left it.
    EXPECT_EQ(Field(mover, "x"), "50");
    EXPECT_EQ(Field(mover, "y"), "100");
}

TEST_F(DebugWindowFixture, TypedBoundsAreExpressionsAndABadOneKeepsTheOldBounds)
{
    SmartComponent* plain = Comp("plain");
    AltClick(*plain);
    auto& mover = controller->GetMover();
    // Multiplication comes first, so x becomes 10 + 6 = 16, and 99.9 is cut down to 99, not
    // rounded to 100. Return in the "x" row applies all the rows: the new width takes effect too,
    // while y and h keep the values their rows already show.
    mover.SetFieldText("x", "10 + 2 * 3");
    mover.SetFieldText("w", "99.9");
    mover.textEditorReturnKeyPressed(mover.GetRow("x")->GetField());
    EXPECT_EQ(plain->getBounds(), juce::Rectangle<int>(16, 100, 99, 40));
    EXPECT_TRUE(mover.GetLastError().empty());

    struct Case
    {
        const char* text;
        const char* error;
    };
    for (const Case& c : {Case{"1.5.2", "Unknown character or missing operator"}, Case{"12 ) 3", "Unknown character"},
                          Case{"12 apples", "Unknown operator 'a'"}})
    {
        mover.SetFieldText("y", c.text);
        // A bad expression must not let an exception out of the key handler. It leaves the whole
        // rectangle as it was, not just y, and its message can be read from GetLastError() until a
        // good text empties it.
        EXPECT_NO_THROW(mover.textEditorReturnKeyPressed(mover.GetRow("y")->GetField())) << c.text;
        EXPECT_EQ(plain->getBounds(), juce::Rectangle<int>(16, 100, 99, 40)) << c.text;
        EXPECT_NE(mover.GetLastError().find(c.error), std::string::npos) << mover.GetLastError();
    }
    // A good text afterwards is applied again.
    mover.SetFieldText("y", "7");
    mover.textEditorReturnKeyPressed(mover.GetRow("y")->GetField());
    EXPECT_EQ(plain->getY(), 7);
    EXPECT_TRUE(mover.GetLastError().empty());
    // A name that belongs to no row evaluates to 0.
    EXPECT_EQ(mover.EvaluateField("nothing"), 0);
}

TEST_F(DebugWindowFixture, TheLogLevelEditorSetsTheTypedLevel)
{
    auto& levels = controller->GetLogLevelEditor();
    struct Case
    {
        const char* typed;
        int32_t level;
    };
    // Level words have to be complete: "warn" is not taken for "warning" and ends up as the error
    // level.
    for (const Case& c : {Case{"debug", kLogDebug}, Case{"warning", kLogWarning}, Case{"notice", kLogNotice},
                          Case{"warn", kLogError}})
    {
        // The category has a name of its own because the log is one shared instance, whose levels
        // outlast this test. Passing false sets the text without a change message, so the click on
        // the button is what applies it.
        levels.GetCategoryRow().GetField().setText("debugtool-test", false);
        levels.GetLevelRow().GetField().setText(c.typed, false);
        Click(levels.GetUpdateButton(), 0);
        EXPECT_EQ(CLog::GetInstance().GetCategoryLevel("debugtool-test"), c.level) << c.typed;
    }
    // An empty level changes nothing.
    levels.GetLevelRow().GetField().setText("", false);
    Click(levels.GetUpdateButton(), 0);
    EXPECT_EQ(CLog::GetInstance().GetCategoryLevel("debugtool-test"), kLogError);
}

// The controller and both editors each point at the selected component, so all three must let go
// when its parent deletes it; one left behind would point at freed memory.
TEST_F(DebugWindowFixture, DeletingTheSelectedComponentForgetsIt)
{
    SmartComponent* plain = Comp("plain");
    AltClick(*plain);
    Comp("panel")->DeleteChild(plain);
    EXPECT_EQ(controller->GetSelected(), nullptr);
    EXPECT_EQ(controller->GetMover().GetTarget(), nullptr);
    EXPECT_EQ(controller->GetParamEditor().GetTarget(), nullptr);
}

} // namespace
} // namespace DebugWindowTest
