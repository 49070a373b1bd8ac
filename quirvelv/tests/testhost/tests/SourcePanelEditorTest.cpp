// The modulation source panel in the plug-in's editor, end to end as a DAW
// built on JUCE sees it: a copy of the stub bundle whose GUI file shows the
// panel of source 1 over the engine's modulation matrix (4 sources, 7
// destinations), the quick edit's source editor it listens to and the undo
// buttons, opened in a host window on a private Xvfb. The host moves a
// matrix amount as automation does: a row must show in the panel; "Undo"
// must take the row away and "Redo" bring it back; a click on the row's
// Clear button must give the host the amount back at the centre and take
// the row away; "Undo" then brings the amount and its row back, "Redo"
// clears them again.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "EditorDriveSupport.h"

namespace {

using testhost::EditorWindow;

// The test's own X server (see the slider drag test).
const auto* const displayEnvironment = Korvane::TestSupport::AddDisplayEnvironment(
    Korvane::TestSupport::DisplayOptions().PrivateServer().BeforeStop(testhost::ShutdownJuce));

// The panel at (20, 100), 300 wide; a row is 40 high, blue, with its Clear
// button (red) at x 250..290 of the row. Destination 2 of source 1 is the
// cell "Mx_Dot_9" (1 + 4 x 2). A green marker shows the editor is up.
constexpr int kPanelX = 20, kPanelY = 100;
constexpr int kRowProbeX = kPanelX + 150, kRowProbeY = kPanelY + 20;
constexpr int kClearX = kPanelX + 270, kClearY = kPanelY + 20;
constexpr int kUndoX = 380, kUndoY = 20, kRedoX = 430;
constexpr int kMarkerX = 450, kMarkerY = 350;
constexpr uint32_t kRowColour = 0x0000FF, kMarkerColour = 0x00FF00;
constexpr const char* kGui = R"(<?xml version="1.0" encoding="UTF-8"?>
<rootnode syntax_version="2">
  <resolutions>
    <resolution name="100%" w="500" h="400"/>
  </resolutions>
  <components x="0" y="0" w="500" h="400" bg-color="FF000000">
    <smartcomponent title="Marker" x="440" y="340" w="20" h="20" bg-color="FF00FF00"/>
    <source-editor-with-matrix title="QuickEdit" nb-src="4" nb-dest="7"
        src-colors="FFFF0000,FF00FF00,FF0000FF,FFFFFF00" x="0" y="300" w="100" h="100">
      <multiple_params param="Mx_Dot_0" title="first-amount"/>
      <smartcomponent title="QuickEdit Background" x="0" y="0" w="100" h="100" bg-color="FF202020">
        <softknob title="QuickEdit Amount 1" param="Mx_Dot_0" x="0" y="0" w="60" h="60" bg-color="FF404040"/>
      </smartcomponent>
    </source-editor-with-matrix>
    <source-panel title="Panel" source-index="1" nb-dest="7" nb-src="4" source-editor-name="QuickEdit"
        x="20" y="100" w="300" h="40" bg-color="FF000000">
      <multiple_params param="Mx_Dot_0" title="first-amount"/>
      <multiple_params param="Mx_AssignDot_0" title="first-activated"/>
      <multiple_params param="Mx_AssignDot_28" title="first-min-range"/>
      <multiple_params param="Mx_AssignDot_28" title="first-max-range"/>
      <multiple_params param="Mx_VeloAt" title="dest-names"/>
      <multiple_params param="Mx_ColId_1" title="preset-loading"/>
      <multiple_params param="Mx_Dot_0" title="__internal-param-getter__"/>
      <smartcomponent title="Panel Dest Container" x="0" y="0" w="300" h="40" bg-color="FF0000FF">
        <ibutton title="Panel Dest OnOff" param="Mx_AssignDot_0" x="4" y="10" w="20" h="20" bg-color="FF808080"/>
        <label title="Panel Dest Name" x="30" y="0" w="60" h="40" text-color="FFFFFFFF" fontsize="14"/>
        <softbar title="Panel Dest Amount" param="Mx_Dot_0" x="180" y="14" w="60" h="12" horizontal="1"
            bg-color="FF404040" fg-color="FFFFFFFF"/>
        <ibutton title="Panel Dest Clear" x="250" y="0" w="40" h="40" bg-color="FFFF0000"/>
      </smartcomponent>
    </source-panel>
    <undosystemdisplay title="History" x="380" y="20" w="110" h="30">
      <button title="Undo" x="0" y="0" w="45" h="30" text="Undo" bg-color="FF808080"/>
      <button title="Redo" x="50" y="0" w="45" h="30" text="Redo" bg-color="FF808080"/>
      <button title="ShowHistory" x="100" y="0" w="10" h="30" bg-color="FF808080"/>
    </undosystemdisplay>
  </components>
</rootnode>
)";

class SourcePanelEditor : public testhost::EditorDrive {
protected:
    SourcePanelEditor() : EditorDrive({"sourcepanel", kGui, "Mx Dot 9", {kRowProbeX, kRowProbeY}}) {}

    void ClickAt(int px, int py)
    {
        x.MoveTo(x.ToScreen(window->GetWindow(), px, py));
        testhost::PumpMessages(200);
        x.Button(true);
        testhost::PumpMessages(100);
        x.Button(false);
        testhost::PumpMessages(100);
    }
    // Whether the panel shows a row, once the screen agrees (a few seconds
    // at most).
    bool RowShown(bool expected)
    {
        bool shown = !expected;
        PumpUntil(
            [&] {
                shown = x.PixelAt(window->GetWindow(), kRowProbeX, kRowProbeY) == kRowColour;
                return shown == expected;
            },
            5000);
        return shown;
    }
};

TEST_F(SourcePanelEditor, RowsFollowTheAmountThroughUndoRedoAndClear)
{
    window = std::make_unique<EditorWindow>(*instance);
    ASSERT_TRUE(window->IsOpen());
    x.KeepGoingOnErrors();
    ASSERT_EQ(ColourAt(kMarkerX, kMarkerY, kMarkerColour), kMarkerColour) << "the editor did not show";
    ASSERT_NEAR(parameter->getValue(), 0.5f, 1e-4f);
    EXPECT_FALSE(RowShown(false)) << "a row without a modulation";
    // The history takes no change in the instance's first seconds.
    std::this_thread::sleep_for(std::chrono::milliseconds(3300));
    parameter->addListener(&recorder);

    // The host moves the amount of source 1 on destination 2.
    parameter->setValueNotifyingHost(0.8f);
    ASSERT_TRUE(RowShown(true)) << "no row for the modulation";

    // Undo takes the row away, redo brings it back.
    ClickAt(kUndoX + 20, kUndoY + 15);
    EXPECT_FALSE(RowShown(false)) << "undo left the row";
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ClickAt(kRedoX + 20, kUndoY + 15);
    ASSERT_TRUE(RowShown(true)) << "redo did not bring the row back";
    PumpUntil([&] { return std::abs(parameter->getValue() - 0.8f) < 1e-3f; }, 3000);
    ASSERT_NEAR(parameter->getValue(), 0.8f, 1e-3f);

    // Clear: the host reads the centre, and the row goes.
    ClickAt(kClearX, kClearY);
    EXPECT_TRUE(PumpUntil([&] { return std::abs(parameter->getValue() - 0.5f) < 1e-3f; }, 5000))
        << "the amount after Clear: " << parameter->getValue();
    EXPECT_FALSE(RowShown(false)) << "Clear left the row";

    // Undoing the Clear gives the amount back, and with it the row.
    ClickAt(kUndoX + 20, kUndoY + 15);
    EXPECT_TRUE(PumpUntil([&] { return std::abs(parameter->getValue() - 0.8f) < 1e-3f; }, 5000))
        << "the amount after undoing Clear: " << parameter->getValue();
    EXPECT_TRUE(RowShown(true)) << "undoing Clear did not bring the row back";
    ClickAt(kRedoX + 20, kUndoY + 15);
    EXPECT_TRUE(PumpUntil([&] { return std::abs(parameter->getValue() - 0.5f) < 1e-3f; }, 5000))
        << "the amount after redoing Clear: " << parameter->getValue();
    EXPECT_FALSE(RowShown(false)) << "redoing Clear left the row";
}

}  // namespace
