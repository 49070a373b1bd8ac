// The MIDI-learn state of a bound parameter: the controller it shows from the
// manager's configuration, its colour in each display and the frame painted
// over a shown widget.
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "WidgetTestSupport.h"
#include "jucekorvanelib/DeclarativeUI/IViewControlled.h"
#include "jucekorvanelib/Midi/BasicMidiAssignmentManager.h"
#include "testsupport/Artefacts.h"

namespace {

using namespace Korvane::JuceKorvaneLib;
using namespace Korvane::JuceKorvaneLib::DeclarativeUI;

// Checks which MIDI controller a widget shows for its parameter, which colour its overlay has, and
// which pixels are painted. The assignments live in a real BasicMidiAssignmentManager, filled
// through Assign; FakeController answers for the parameter under this id. UpdateAssignedController
// carries the manager's data into the widget's MidiAssignable, and after it the tests set the
// display flags by hand, since that call clears the pick and the highlight. The colour is then
// read directly or by painting the widget into an image.
constexpr int32_t kParam = 12;

// Equal colours but for the rounding of the blend (one step per channel).
::testing::AssertionResult NearColour(uint32_t actual, uint32_t expected)
{
    const juce::Colour a(actual), e(expected);
    // Takes ints, so the difference of two channels can be negative before abs.
    const auto off = [](int x, int y) { return std::abs(x - y) > 1; };
    if (off(a.getAlpha(), e.getAlpha()) || off(a.getRed(), e.getRed()) || off(a.getGreen(), e.getGreen()) ||
        off(a.getBlue(), e.getBlue()))
        return ::testing::AssertionFailure() << a.toDisplayString(true) << " is not " << e.toDisplayString(true);
    return ::testing::AssertionSuccess();
}

// A parameter with fixed answers, apart from the public fields that the tests change between
// cases. It keeps the pointer given to AttachMidiAssignable without owning it, so a test can see
// which state was bound.
class FakeController : public IParameterController
{
public:
    float GetValue() const override { return 0.5f; }
    bool IsDiscrete() const override { return false; }
    int GetNbValues() const override { return 0; }
    float GetDefaultValue() const override { return 0.0f; }
    const std::string& GetName() const override { return name; }
    std::string GetValueText() const override { return "0.5"; }
    const std::vector<std::string>& GetItemList() const override { return items; }
    void SetValueFromGui(float, bool) override {}
    int32_t GetParamId() const override { return kParam; }
    bool IsMidiAssignable() const override { return midiAssignable; }
    void AttachMidiAssignable(MidiAssignable* m) override { attached = m; }
    MidiOverlayKinds GetMidiOverlayKinds() const override { return kinds; }

    std::string name = "Cutoff";
    std::vector<std::string> items;
    bool midiAssignable = true;
    MidiOverlayKinds kinds{true, true, true, true};
    MidiAssignable* attached = nullptr;
};

// A widget that fills itself with the overlay colour when the overlay applies.
class OverlaidWidget : public SmartComponent
{
public:
    OverlaidWidget() : SmartComponent("overlaid") {}
    void paint(juce::Graphics& g) override
    {
        g.fillAll(juce::Colour(0xFF404040));
        // The call draws the frame and leaves the overlay colour set in g, so the fill has to
        // follow it directly. The inset of 3 is the one free pixel plus the two of the frame.
        if (midi.PaintMidiAssignment(g))
            g.fillRect(getLocalBounds().reduced(3));
    }
    MidiAssignable midi;
};

// Binds the manager and the widget by assigning the fields, not through Init, so that each test
// decides when the assignment is read.
class MidiAssignableTest : public WidgetTest::ToolkitTest
{
protected:
    void SetUp() override
    {
        ToolkitTest::SetUp();
        window.setSize(60, 40);
        window.addAndMakeVisible(widget);
        widget.setBounds(0, 0, 60, 40);
        // JUCE counts a component as showing once its top-level parent is on the desktop and
        // visible, and the overlay depends on the widget being shown.
        window.addToDesktop(juce::ComponentPeer::windowIsTemporary);
        window.setVisible(true);
        widget.midi.manager = manager.get();
        widget.midi.component = &widget;
    }
    void TearDown() override
    {
        window.removeFromDesktop();
    }
    // A manager with an empty configuration.
    void ResetManager()
    {
        // The assignment destroys the old manager, so the pointer in the widget has to be renewed
        // right after it.
        manager = std::make_unique<BasicMidiAssignmentManager>();
        widget.midi.manager = manager.get();
    }
    void Assign(int32_t cc, int32_t channel, bool nonExclusive)
    {
        ASSERT_TRUE(manager->SetMIDICCAssigned(kParam, cc, channel, false));
        // Comes before the commit, so that the pair and its shared mark take effect together.
        if (nonExclusive)
            manager->SetMIDICCNonExclusive(true, cc, channel, false);
        manager->CommitWorkingConfig(false);
    }

    // Declared before the widget and so destroyed after it, because widget.midi points to the
    // manager without owning it.
    std::unique_ptr<BasicMidiAssignmentManager> manager = std::make_unique<BasicMidiAssignmentManager>();
    FakeController controller;
    juce::Component window;
    OverlaidWidget widget;
};

TEST_F(MidiAssignableTest, TheShownControllerIsTheFirstExclusiveOne)
{
    struct Assignment
    {
        int32_t cc, channel;
        bool nonExclusive;
    };
    struct Case
    {
        const char* what;
        std::vector<Assignment> assignments;
        std::pair<int32_t, int32_t> expected;
    };
    // An exclusive pair wins over shared ones before it: 20 is shown, not 10, and 7 on channel 3,
    // not 5 on channel 0. No assignment at all resets both numbers to -1.
    const Case cases[] = {
        {"none", {}, {-1, -1}},
        {"one", {{74, 2, false}}, {74, 2}},
        {"shared first, exclusive after", {{10, 0, true}, {20, 0, false}}, {20, 0}},
        {"exclusive on a later channel", {{5, 0, true}, {7, 3, false}}, {7, 3}},
        // Every pair shared: the numbers shown before stay.
        {"all shared", {{11, 1, true}, {12, 1, true}}, {33, 4}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ResetManager();
        for (const auto& a : c.assignments)
            Assign(a.cc, a.channel, a.nonExclusive);
        // A failed assertion inside Assign leaves just that helper, so the count confirms here
        // that the assignments were taken.
        ASSERT_EQ(manager->GetControllersOfParam(kParam, false, false).size(), c.assignments.size());
        // 33 and 4 occur in none of the assignments, so finding them afterwards shows that the
        // fields were left alone. The other cases must overwrite them.
        widget.midi.assignment[0] = 33;
        widget.midi.assignment[1] = 4;
        widget.midi.selectedForAssignment = widget.midi.highlighted = true;
        widget.midi.UpdateAssignedController(&controller);
        EXPECT_EQ(std::make_pair(widget.midi.ControllerNumber(), widget.midi.Channel()), c.expected);
        // The controller writes into this state from now on; the pick and the
        // highlight are cleared.
        EXPECT_EQ(controller.attached, &widget.midi);
        EXPECT_FALSE(widget.midi.selectedForAssignment);
        EXPECT_FALSE(widget.midi.highlighted);
    }
}

// Init binds the handle to its manager and widget and reads the assignment
// at once; without a widget there is nothing to paint over.
TEST_F(MidiAssignableTest, InitBindsTheManagerAndWidgetAndReadsTheAssignment)
{
    Assign(74, 2, false);
    MidiAssignable fresh;
    fresh.Init(manager.get(), &widget, &controller);
    EXPECT_EQ(fresh.manager, manager.get());
    EXPECT_EQ(fresh.component, &widget);
    EXPECT_TRUE(fresh.assignable);
    EXPECT_EQ(std::make_pair(fresh.ControllerNumber(), fresh.Channel()), std::make_pair(74, 2));
    EXPECT_EQ(controller.attached, &fresh);

    // The missing widget has to be refused before anything is stored: after the exception the
    // manager is still null and the state not assignable.
    MidiAssignable orphan;
    EXPECT_ANY_THROW(orphan.Init(manager.get(), nullptr, &controller));
    EXPECT_EQ(orphan.manager, nullptr);
    EXPECT_FALSE(orphan.assignable);
}

TEST_F(MidiAssignableTest, ColoursFollowTheDisplaysAndTheLaterKindWins)
{
    constexpr uint32_t none = MidiAssignable::kNoOverlayColour;
    // ARGB values; the alpha of 0x80 lets about half of the widget show through.
    constexpr uint32_t red = 0x80FF0000;
    constexpr uint32_t violet = 0x808A2BE2;
    struct Case
    {
        const char* what;
        bool learn, macro, map, transfer;  // displays on
        bool picked, macroDriven, transferTarget;
        int32_t cc;  // assigned controller, -1: none
        MidiOverlayKinds kinds;
        bool visible;
        uint32_t expected;
    };
    const MidiOverlayKinds all{true, true, true, true};
    const MidiOverlayKinds learnOnly{true, false, false, false};
    // Red stands for assigned, picked or target, violet for able to be. When several displays are
    // on, learn overrides map, and transfer overrides learn: with controller 74 learn alone gives
    // red, but a transfer display whose target is another widget turns it violet. A display whose
    // kind the parameter lacks adds no colour.
    const Case cases[] = {
        {"no display", false, false, false, false, true, true, true, 74, all, true, none},
        {"learn, unassigned", true, false, false, false, false, false, false, -1, all, true, violet},
        {"learn, assigned", true, false, false, false, false, false, false, 74, all, true, red},
        {"learn, hidden widget", true, false, false, false, false, false, false, 74, all, false, none},
        {"macro display, picked", false, true, false, false, true, false, false, -1, all, true, red},
        {"map display, macro-driven", false, false, true, false, false, true, false, -1, all, true, red},
        {"map display, neither", false, false, true, false, false, false, false, -1, all, true, violet},
        {"map display without the kind", false, false, true, false, true, false, false, -1, learnOnly, true, none},
        {"picked in map, learn unassigned wins", true, false, true, false, true, false, false, -1, all, true, violet},
        {"learn assigned, transfer not target wins", true, false, false, true, false, false, false, 74, all, true,
         violet},
        {"transfer target", false, false, false, true, false, false, true, -1, all, true, red},
        {"transfer without the kind", false, false, false, true, false, false, true, -1, learnOnly, true, none},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        controller.kinds = c.kinds;
        // Has to run before the fields are set. It clears the pick and reads the assignment from
        // the manager, which is empty here, so values set earlier would be lost.
        widget.midi.UpdateAssignedController(&controller);
        widget.setVisible(c.visible);
        MidiAssignable& m = widget.midi;
        m.midiLearnMode = c.learn;
        m.mapAssignModeNotBlocked = c.macro;
        m.mapAssignMode = c.map;
        m.transferMode = c.transfer;
        m.selectedForAssignment = c.picked;
        m.hasMacroAssignment = c.macroDriven;
        m.isCurrentTransferTarget = c.transferTarget;
        m.assignment[0] = c.cc;
        // Channel 0 is a valid channel, so "none" needs -1 in both fields.
        m.assignment[1] = c.cc == -1 ? -1 : 0;
        EXPECT_EQ(m.GetMidiAssignmentColour(), c.expected);
    }
    // A parameter that takes no assignment shows nothing in MIDI learn.
    controller.midiAssignable = false;
    // Puts back the kinds that the last case reduced, so that midiAssignable alone explains the
    // missing colour.
    controller.kinds = all;
    widget.setVisible(true);
    widget.midi.UpdateAssignedController(&controller);
    widget.midi.midiLearnMode = true;
    // The last case left the transfer display on, which could give a colour of its own.
    widget.midi.mapAssignModeNotBlocked = widget.midi.mapAssignMode = widget.midi.transferMode = false;
    EXPECT_EQ(widget.midi.GetMidiAssignmentColour(), none);
}

TEST_F(MidiAssignableTest, LearningTurnsTheWidgetFromBlueVioletToRed)
{
    widget.midi.UpdateAssignedController(&controller);
    widget.midi.midiLearnMode = true;
    EXPECT_EQ(widget.midi.GetMidiAssignmentColour(), 0x808A2BE2u);
    Assign(74, 0, false);
    // Learn mode is not set again after this call, so it has to survive the update for the colour
    // to turn red.
    widget.midi.UpdateAssignedController(&controller);
    EXPECT_EQ(widget.midi.ControllerNumber(), 74);
    EXPECT_EQ(widget.midi.GetMidiAssignmentColour(), 0x80FF0000u);
}

TEST_F(MidiAssignableTest, TheFrameIsInsetByOnePixelAndTheFillCarriesTheColour)
{
    widget.midi.UpdateAssignedController(&controller);
    widget.midi.midiLearnMode = true;
    const uint32_t background = 0xFF404040;

    // Not picked: no frame, the violet fill over the dark widget.
    juce::Image plain = Korvane::TestSupport::PaintAndSave(widget, "widgets/midi_learn_overlay_unassigned.png");
    // The first pixel the frame would cover.
    EXPECT_EQ(plain.getPixelAt(1, 1).getARGB(), background);
    // The middle of the 60 x 40 widget, well inside the fill.
    const juce::Colour fill = plain.getPixelAt(30, 20);
    EXPECT_TRUE(NearColour(fill.getARGB(), juce::Colour(background).overlaidWith(juce::Colour(0x808A2BE2)).getARGB()));

    // Picked and assigned: the black frame two pixels wide one pixel in.
    Assign(74, 0, false);
    widget.midi.UpdateAssignedController(&controller);
    widget.midi.midiLearnMode = true;
    // Set after the update, which would have cleared it.
    widget.midi.selectedForAssignment = true;
    juce::Image framed = Korvane::TestSupport::PaintAndSave(widget, "widgets/midi_learn_overlay_picked.png");
    struct Probe
    {
        int x, y;
        uint32_t expected;
    };
    const uint32_t red = juce::Colour(background).overlaidWith(juce::Colour(0x80FF0000)).getARGB();
    // The frame covers columns 1 to 2 and 57 to 58, and rows 1 to 2 and 37 to 38. The corners 0,0
    // and 59,39 lie outside it and keep the background, and 30,20 shows the fill.
    const Probe probes[] = {
        {0, 0, background}, {59, 39, background}, {1, 1, 0xFF000000}, {2, 20, 0xFF000000},
        {58, 38, 0xFF000000}, {57, 20, 0xFF000000}, {30, 2, 0xFF000000}, {30, 20, red},
    };
    for (const Probe& p : probes)
        EXPECT_TRUE(NearColour(framed.getPixelAt(p.x, p.y).getARGB(), p.expected)) << p.x << "," << p.y;

    // The highlight alone frames too.
    widget.midi.selectedForAssignment = false;
    widget.midi.highlighted = true;
    EXPECT_EQ(WidgetTest::Render(widget).getPixelAt(1, 1).getARGB(), 0xFF000000u);

    // Nothing without a manager, or once the display is off.
    widget.midi.manager = nullptr;
    EXPECT_EQ(WidgetTest::Render(widget).getPixelAt(30, 20).getARGB(), background);
    widget.midi.manager = manager.get();
    widget.midi.midiLearnMode = false;
    EXPECT_EQ(WidgetTest::Render(widget).getPixelAt(30, 20).getARGB(), background);
}

TEST_F(MidiAssignableTest, AHiddenWidgetPaintsNoOverlayUnlessItPaintsWhileHidden)
{
    widget.midi.UpdateAssignedController(&controller);
    widget.midi.midiLearnMode = true;
    // The overlay is asked for directly on an image, so the hidden widget's own painting plays no
    // part.
    juce::Image image(juce::Image::ARGB, 60, 40, true);
    for (const bool paintsWhileHidden : {false, true})
    {
        widget.setVisible(false);
        widget.midi.paintsWhileHidden = paintsWhileHidden;
        juce::Graphics g(image);
        EXPECT_EQ(widget.midi.PaintMidiAssignment(g), paintsWhileHidden);
        // The colour and the result of painting must agree, as a widget may use one without the
        // other.
        EXPECT_EQ(widget.midi.GetMidiAssignmentColour() != MidiAssignable::kNoOverlayColour, paintsWhileHidden);
    }
}

} // namespace
