// The free note roll in the plug-in's editor, driven end to end as a DAW
// built on JUCE sees it: a copy of the stub bundle whose description has a
// note block parameter and whose GUI file shows a free roll bound to it is
// opened in a host window on a private Xvfb. A double-click of the pointer
// through the X server's test extension draws a note, which the screen
// shows; the host's state taken then and given back after the note was
// deleted by another double-click brings the note back on the screen; the
// undo button of the editor's history takes back the last note drawn and
// leaves the one before.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "EditorDriveSupport.h"

namespace {

using testhost::EditorWindow;

// The test's own X server (see the slider drag test).
const auto* const displayEnvironment = Korvane::TestSupport::AddDisplayEnvironment(
    Korvane::TestSupport::DisplayOptions().PrivateServer().BeforeStop(testhost::ShutdownJuce));

// The roll fills 400 x 240: 8 steps of 50 pixels, 12 rows (60 to 71) of 20.
// Everything but the notes is black; notes are green.
constexpr const char* kGui = R"(<?xml version="1.0" encoding="UTF-8"?>
<rootnode syntax_version="2">
  <resolutions>
    <resolution name="100%" w="400" h="300"/>
  </resolutions>
  <components x="0" y="0" w="400" h="300" bg-color="FF000000">
    <freepianoroll title="Roll" x="0" y="0" w="400" h="240" rows-count="12" min-midi-note="60"
                   track-max-length="8" notes-color="FF00FF00" edited-note-color="FF00FF00"
                   bg-dark="FF000000" bg-light="FF000000" lines-color="FF000000" cursor-color="FF000000"
                   track-length-color="00000000" col-inactive-color="00000000">
      <multiple_params param="TestRollNotes" title="Data"/>
    </freepianoroll>
    <undosystemdisplay title="History" x="0" y="250" w="200" h="24">
      <button title="Undo" x="0" y="0" w="60" h="24" text="Undo" bg-color="FF3A3A3A"/>
      <button title="Redo" x="70" y="0" w="60" h="24" text="Redo" bg-color="FF3A3A3A"/>
      <button title="ShowHistory" x="140" y="0" w="60" h="24" text="History" bg-color="FF3A3A3A"/>
    </undosystemdisplay>
  </components>
</rootnode>
)";

// The block of 1,024 notes the roll keeps, added to the copy's description.
constexpr const char* kParam = R"(  <param name="TestRollNotes" datasize="12292" transmittedtoprocessor="0"/>
)";

class FreeRollEditor : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Korvane::TestSupport::DisplayEnvironment::Ready()) << "no X display and no Xvfb";
        ASSERT_TRUE(x.Valid()) << "no X test extension";
        testhost::UseTempProgramData();
        const std::string copy = testhost::CopyBundle(testhost::FindBundle(QV_TEST_STUB_BUNDLE_DIR),
                                                      testhost::MakeTempFolder("freeroll"));
        const auto resources = std::filesystem::path(copy) / "Contents" / "Resources";
        ASSERT_TRUE(std::filesystem::exists(resources / "Quirvel V_gui.xml"));
        std::ofstream(resources / "Quirvel V_gui.xml", std::ios::trunc) << kGui;
        const auto engine = resources / "description" / "engine.xml";
        std::stringstream text;
        text << std::ifstream(engine).rdbuf();
        std::string description = text.str();
        const std::size_t end = description.rfind("</parameters>");
        ASSERT_NE(end, std::string::npos);
        description.insert(end, kParam);
        std::ofstream(engine, std::ios::trunc) << description;
        std::string error;
        instance = host.Create(copy, 48000.0, 256, error);
        ASSERT_NE(instance, nullptr) << error;
        created = std::chrono::steady_clock::now();
    }
    void TearDown() override
    {
        x.KeepGoingOnErrors();
        window.reset();
        instance.reset();
        testhost::PumpMessages(100);
    }

    uint32_t PixelAt(int px, int py) { return x.PixelAt(window->GetWindow(), px, py); }
    // Runs the message loop until the pixel at (px, py) is or is not black,
    // for 20 s of wall time at most.
    bool WaitForNote(int px, int py, bool shown, int limitMs = 20000)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
        while ((PixelAt(px, py) != 0u) != shown) {
            if (std::chrono::steady_clock::now() >= end)
                return false;
            testhost::PumpMessages(20);
        }
        return true;
    }
    // Runs the message loop until the editor has painted: its history's
    // buttons show below the roll (20 s of wall time at most).
    bool WaitForEditorPainted()
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        for (;;) {
            const juce::Image shot = x.Snapshot(window->GetWindow(), 200, 24 + 250);
            if (shot.isValid())
                for (int px = 0; px < 200; px += 2)
                    if ((shot.getPixelAt(px, 262).getARGB() & 0xFFFFFFu) != 0u)
                        return true;
            if (std::chrono::steady_clock::now() >= end)
                return false;
            testhost::PumpMessages(20);
        }
    }
    // A double-click at a point of the editor, then the message loop run
    // until the screen shows (or no longer shows) a note at that point. The
    // toolkit counts a press within twice its double-click time (800 ms) of
    // the last two at the same place as their third click, so a double-click
    // comes a second after the previous one was seen at the earliest.
    bool DoubleClickUntil(int px, int py, bool shown)
    {
        while (std::chrono::steady_clock::now() < lastDoubleClickSeen + std::chrono::seconds(1))
            testhost::PumpMessages(20);
        x.MoveTo(x.ToScreen(window->GetWindow(), px, py));
        x.WakeWindowsAt(window->GetWindow(), {px, py});
        testhost::PumpMessages(50);
        x.DoubleClick();
        x.WakeWindowsAt(window->GetWindow(), {px, py});
        const bool seen = WaitForNote(px, py, shown);
        lastDoubleClickSeen = std::chrono::steady_clock::now();
        return seen;
    }
    std::chrono::steady_clock::time_point lastDoubleClickSeen{};

    // A click at a point of the editor.
    void Click(int px, int py)
    {
        x.MoveTo(x.ToScreen(window->GetWindow(), px, py));
        testhost::PumpMessages(100);
        x.Button(true);
        testhost::PumpMessages(50);
        x.Button(false);
        testhost::PumpMessages(100);
    }

    std::chrono::steady_clock::time_point created;
    testhost::XClient x;
    testhost::JuceHost host;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    std::unique_ptr<EditorWindow> window;
};

TEST_F(FreeRollEditor, ADoubleClickDrawsANoteAndTheHostStateBringsItBack)
{
    window = std::make_unique<EditorWindow>(*instance);
    ASSERT_TRUE(window->IsOpen());
    x.KeepGoingOnErrors();
    // Step 2 of pitch 65: x 100 to 150, y 120 to 140.
    const int cx = 125;
    const int cy = 130;
    ASSERT_TRUE(WaitForEditorPainted()) << "waited 20 s for the editor's history buttons";
    ASSERT_TRUE(WaitForNote(cx, cy, false)) << std::hex << PixelAt(cx, cy);

    ASSERT_TRUE(DoubleClickUntil(cx, cy, true)) << "waited 20 s for the note the double-click draws";
    const uint32_t green = PixelAt(cx, cy);
    EXPECT_GT((green >> 8) & 0xff, (green >> 16) & 0xff) << std::hex << green;
    // Only the cell clicked.
    EXPECT_EQ(PixelAt(175, cy), 0u);
    EXPECT_EQ(PixelAt(cx, 150), 0u);

    juce::MemoryBlock state;
    instance->getStateInformation(state);
    ASSERT_GT(state.getSize(), 12292u);

    ASSERT_TRUE(DoubleClickUntil(cx, cy, false)) << "waited 20 s for the double-clicked note to go; it stayed";
    instance->setStateInformation(state.getData(), static_cast<int>(state.getSize()));
    EXPECT_TRUE(WaitForNote(cx, cy, true)) << "waited 20 s for the host state to bring the note back";
}

TEST_F(FreeRollEditor, AnUndoTakesBackTheLastNoteDrawnAndKeepsTheOneBefore)
{
    window = std::make_unique<EditorWindow>(*instance);
    ASSERT_TRUE(window->IsOpen());
    x.KeepGoingOnErrors();
    // The history takes no change in its first 3 s after the instance's
    // start; the margin covers the clock's granularity.
    while (std::chrono::steady_clock::now() < created + std::chrono::milliseconds(3300))
        testhost::PumpMessages(50);
    // Steps 1 and 4 of pitch 65. The history merges changes that come less
    // than 120 ms apart: the notes are drawn farther apart than that, and
    // the undo comes later still.
    ASSERT_TRUE(WaitForEditorPainted()) << "waited 20 s for the editor's history buttons";
    ASSERT_TRUE(WaitForNote(75, 130, false));
    ASSERT_TRUE(DoubleClickUntil(75, 130, true)) << "waited 20 s for the first note";
    testhost::PumpMessages(600);
    ASSERT_TRUE(DoubleClickUntil(225, 130, true)) << "waited 20 s for the second note";
    testhost::PumpMessages(600);

    Click(30, 262);
    EXPECT_TRUE(WaitForNote(225, 130, false)) << "waited 20 s for the undo to take the last note";
    EXPECT_NE(PixelAt(75, 130), 0u) << "the undo took the first note too";
}

}  // namespace
