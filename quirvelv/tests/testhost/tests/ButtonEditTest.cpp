// Buttons of the plug-in's editor driven end to end, as a DAW built on JUCE
// sees them: a copy of the stub bundle whose GUI file shows a parameter
// button for an on/off parameter of the envelope and a button that unfolds
// the editor is opened in a host window on a private Xvfb; the pointer
// clicks them through the X server's test extension. A click on the
// parameter button must reach the host as one edit gesture, automation sent
// by the host must switch the button on the screen, and the unfolding button
// must make the host's editor taller and then shorter again.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

#include "EditorDriveSupport.h"

namespace {

using testhost::EditorWindow;

// The test's own X server (see the slider drag test): other suites' windows
// on a shared display would take this test's clicks.
const auto* const displayEnvironment = Korvane::TestSupport::AddDisplayEnvironment(
    Korvane::TestSupport::DisplayOptions().PrivateServer().BeforeStop(testhost::ShutdownJuce));

// The parameter button at (100, 100), dark grey when off and green when on;
// the unfolding button at (250, 0), blue when off and yellow when on, 100
// design pixels taller when on. (275, 75) lies on the unfolding button
// whether or not the editor stretches its children over its new height.
constexpr int kButtonX = 100;
constexpr int kButtonY = 100;
constexpr int kResizerX = 250;
constexpr int kResizerY = 75;
constexpr int kSize = 50;
constexpr uint32_t kOff = 0x404040;
constexpr uint32_t kOn = 0x00FF00;
constexpr const char* kGui = R"(<?xml version="1.0" encoding="UTF-8"?>
<rootnode syntax_version="2">
  <resolutions>
    <resolution name="100%" w="400" h="300"/>
  </resolutions>
  <components x="0" y="0" w="400" h="300" bg-color="FF000000">
    <buttoncontrolled title="CurveButton" param="Env_AttackCurve" x="100" y="100" w="50" h="50"
                      bg-color="FF404040" bg-active-color="FF00FF00"/>
    <windowresizerbutton title="Unfold" x="250" y="0" w="50" h="150" height-resize="100"
                         bg-color="FF0000FF" bg-active-color="FFFFFF00"/>
  </components>
</rootnode>
)";

class ButtonEdit : public testhost::EditorDrive {
protected:
    // The windows under the parameter button are woken while the loop waits.
    ButtonEdit() : EditorDrive({"buttonedit", kGui, "Env AttackCurve", {kButtonX + kSize / 2, kButtonY + kSize / 2}})
    {
    }

    // Clicks at a point of the editor until `done` holds: a click whose
    // events did not reach the plug-in within a few seconds is made again.
    bool ClickUntil(int px, int py, const std::function<bool()>& done)
    {
        const juce::Point<int> at = x.ToScreen(window->GetWindow(), px, py);
        for (int attempt = 0; attempt < 5; ++attempt) {
            x.MoveTo(at);
            testhost::PumpMessages(50);
            x.Button(true);
            testhost::PumpMessages(50);
            x.Button(false);
            if (PumpUntil(done, 3000))
                return true;
        }
        return false;
    }

    // The envelope's attack curve, the parameter behind the button.
    juce::AudioProcessorParameter*& curve = parameter;
};

TEST_F(ButtonEdit, AClickIsOneGestureAndAutomationSwitchesTheButton)
{
    curve->setValueNotifyingHost(0.0f);
    window = std::make_unique<EditorWindow>(*instance);
    ASSERT_TRUE(window->IsOpen());
    x.KeepGoingOnErrors();  // opening the editor started the plug-in's toolkit
    const int cx = kButtonX + kSize / 2;
    const int cy = kButtonY + kSize / 2;
    ASSERT_EQ(ColourAt(cx, cy, kOff), kOff);
    curve->addListener(&recorder);

    ASSERT_TRUE(ClickUntil(cx, cy, [&] { return Has("end"); })) << "no click reached the button";
    EXPECT_EQ(recorder.journal.front(), "begin");
    EXPECT_EQ(recorder.journal.back(), "end");
    EXPECT_EQ(Count("begin"), 1);
    EXPECT_EQ(Count("end"), 1);
    ASSERT_FALSE(recorder.values.empty());
    EXPECT_FLOAT_EQ(recorder.values.back(), 1.0f);
    EXPECT_FLOAT_EQ(curve->getValue(), 1.0f);
    EXPECT_EQ(ColourAt(cx, cy, kOn), kOn);

    // Automation from the host switches it off and on again.
    curve->removeListener(&recorder);
    curve->setValueNotifyingHost(0.0f);
    EXPECT_EQ(ColourAt(cx, cy, kOff), kOff);
    curve->setValueNotifyingHost(1.0f);
    EXPECT_EQ(ColourAt(cx, cy, kOn), kOn);
}

TEST_F(ButtonEdit, TheUnfoldingButtonResizesTheHostsEditor)
{
    window = std::make_unique<EditorWindow>(*instance);
    ASSERT_TRUE(window->IsOpen());
    x.KeepGoingOnErrors();
    juce::AudioProcessorEditor* editor = window->GetEditor();
    ASSERT_TRUE(PumpUntil([&] { return editor->getHeight() == 300; })) << editor->getHeight();
    const int width = editor->getWidth();
    const int cx = kResizerX + kSize / 2;
    const int cy = kResizerY;
    ASSERT_EQ(ColourAt(cx, cy, 0x0000FF), 0x0000FFu);

    ASSERT_TRUE(ClickUntil(cx, cy, [&] { return editor->getHeight() == 400; }))
        << "the editor stayed " << editor->getHeight() << " high";
    EXPECT_EQ(editor->getWidth(), width);
    EXPECT_EQ(ColourAt(cx, cy, 0xFFFF00), 0xFFFF00u);
    // The window around the editor follows.
    EXPECT_TRUE(PumpUntil([&] { return window->GetWindow().getHeight() >= 400; }));

    ASSERT_TRUE(ClickUntil(cx, cy, [&] { return editor->getHeight() == 300; }))
        << "the editor stayed " << editor->getHeight() << " high";
    EXPECT_EQ(ColourAt(cx, cy, 0x0000FF), 0x0000FFu);
}

}  // namespace
