// A modulation made by drag and drop in the plug-in's editor, end to end as
// a DAW built on JUCE sees it: a copy of the stub bundle whose GUI file shows
// one modulation source, the filter cutoff knob as a modulation destination,
// the quick edit's source editor over the engine's modulation matrix and the
// undo buttons, opened in a host window on a private Xvfb. The pointer
// presses the source, holds it past the drag delay, carries it onto the knob
// and releases it there through the X server's test extension: the host must
// read the new modulation in the matrix amount of that source and
// destination; a click on "Undo" must take it back.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "EditorDriveSupport.h"

namespace {

using testhost::EditorWindow;

// The test's own X server (see the slider drag test): other suites' windows
// on a shared display would take this test's pointer.
const auto* const displayEnvironment = Korvane::TestSupport::AddDisplayEnvironment(
    Korvane::TestSupport::DisplayOptions().PrivateServer().BeforeStop(testhost::ShutdownJuce));

// Source 1 (green, at (20, 20)) of a matrix of four sources and one
// destination whose first amount is "Mx_Dot_0": dropped on the knob at
// (200, 150) it writes "Mx_Dot_1". The undo button at (380, 20).
constexpr int kSourceX = 20, kSourceY = 20, kSourceW = 80, kSourceH = 40;
constexpr int kKnobX = 200, kKnobY = 150, kKnobSize = 100;
constexpr int kUndoX = 380, kUndoY = 20, kUndoW = 45, kUndoH = 30;
constexpr uint32_t kSourceColour = 0x00FF00;
constexpr const char* kGui = R"(<?xml version="1.0" encoding="UTF-8"?>
<rootnode syntax_version="2">
  <resolutions>
    <resolution name="100%" w="500" h="400"/>
  </resolutions>
  <components x="0" y="0" w="500" h="400" bg-color="FF000000">
    <draggable_modulation_container title="Mods" x="0" y="0" w="500" h="400">
      <modulation_drag_source title="Lfo2" source-index="1" x="20" y="20" w="80" h="40" bg-color="FF00FF00"/>
      <modulation_drag_dest title="CutoffDest" source-editor-name="QuickEdit" x="200" y="150" w="100" h="100">
        <softknob type="modulation" title="CutoffKnob" x="0" y="0" w="100" h="100"
                  bg-color="FF404040" fg-color="FFFF0000">
          <multiple_params param="Vcf_Cutoff" title="main"/>
          <multiple_params param="Mx_Dot_0" title="mod-amount"/>
        </softknob>
      </modulation_drag_dest>
    </draggable_modulation_container>
    <source-editor-with-matrix title="QuickEdit" nb-src="4" nb-dest="1"
        src-colors="FFFF0000,FF00FF00,FF0000FF,FFFFFF00" x="0" y="0" w="100" h="100">
      <multiple_params param="Mx_Dot_0" title="first-amount"/>
      <smartcomponent title="QuickEdit Background" x="0" y="0" w="100" h="100" bg-color="FF202020">
        <softknob title="QuickEdit Amount 1" param="Mx_Dot_0" x="0" y="0" w="60" h="60" bg-color="FF404040"/>
        <softknob title="QuickEdit Amount 2" param="Mx_Dot_0" x="0" y="0" w="60" h="60" bg-color="FF404040"/>
      </smartcomponent>
    </source-editor-with-matrix>
    <undosystemdisplay title="History" x="380" y="20" w="110" h="30">
      <button title="Undo" x="0" y="0" w="45" h="30" text="Undo" bg-color="FF808080"/>
      <button title="Redo" x="50" y="0" w="45" h="30" text="Redo" bg-color="FF808080"/>
      <button title="ShowHistory" x="100" y="0" w="10" h="30" bg-color="FF808080"/>
    </undosystemdisplay>
  </components>
</rootnode>
)";

class ModulationDrag : public testhost::EditorDrive {
protected:
    ModulationDrag()
        : EditorDrive({"modulationdrag", kGui, "Mx Dot 1", {kKnobX + kKnobSize / 2, kKnobY + kKnobSize / 2}})
    {
    }
    // The pointer carried from `from` to `to` in steps, the host's loop run
    // between them.
    void Carry(juce::Point<int> from, juce::Point<int> to)
    {
        constexpr int kSteps = 12;
        for (int i = 1; i <= kSteps; ++i) {
            x.MoveTo(from + (to - from) * i / kSteps);
            testhost::PumpMessages(30);
        }
    }
    bool Near(float expected)
    {
        return PumpUntil([&] { return std::abs(parameter->getValue() - expected) < 1e-3f; }, 5000);
    }
};

TEST_F(ModulationDrag, DroppingASourceOnAKnobMakesAModulationThatUndoTakesBack)
{
    window = std::make_unique<EditorWindow>(*instance);
    ASSERT_TRUE(window->IsOpen());
    x.KeepGoingOnErrors();
    // The editor is up once the source shows.
    ASSERT_EQ(ColourAt(kSourceX + kSourceW / 2, kSourceY + kSourceH / 2, kSourceColour), kSourceColour);
    ASSERT_NEAR(parameter->getValue(), 0.5f, 1e-4f);
    // The history takes no change in the instance's first seconds.
    std::this_thread::sleep_for(std::chrono::milliseconds(3300));
    parameter->addListener(&recorder);

    const juce::Point<int> source =
        x.ToScreen(window->GetWindow(), kSourceX + kSourceW / 2, kSourceY + kSourceH / 2);
    const juce::Point<int> knob = x.ToScreen(window->GetWindow(), kKnobX + kKnobSize / 2, kKnobY + kKnobSize / 2);
    x.MoveTo(source);
    testhost::PumpMessages(100);
    x.Button(true);
    testhost::PumpMessages(50);
    // Dragged a little, then held well past the drag delay (a loaded machine
    // runs the plug-in's timers late).
    x.MoveTo(source + juce::Point<int>(6, 6));
    testhost::PumpMessages(100);
    x.MoveTo(source + juce::Point<int>(10, 10));
    testhost::PumpMessages(1000);
    Carry(source + juce::Point<int>(10, 10), knob);
    testhost::PumpMessages(200);
    x.MoveTo(knob + juce::Point<int>(2, 2));
    testhost::PumpMessages(200);
    x.Button(false);
    ASSERT_TRUE(Near(0.625f)) << "the drop made no modulation: " << parameter->getValue();
    // Another matrix amount of the page stays as it was.
    for (auto* p : instance->getParameters()) {
        if (p->getName(100) == "Mx Dot 0" || p->getName(100) == "Mx Dot 2") {
            EXPECT_NEAR(p->getValue(), 0.5f, 1e-4f) << p->getName(100);
        }
    }
    // It stays once the pointer has gone.
    x.MoveTo(x.ToScreen(window->GetWindow(), 450, 350));
    testhost::PumpMessages(300);
    EXPECT_NEAR(parameter->getValue(), 0.625f, 1e-3f);

    const juce::Point<int> undo = x.ToScreen(window->GetWindow(), kUndoX + kUndoW / 2, kUndoY + kUndoH / 2);
    x.MoveTo(undo);
    testhost::PumpMessages(200);
    x.Button(true);
    testhost::PumpMessages(100);
    x.Button(false);
    EXPECT_TRUE(Near(0.5f)) << "undo left " << parameter->getValue();
}

}  // namespace
