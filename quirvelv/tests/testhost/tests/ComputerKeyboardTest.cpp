// The computer keyboard played into the product's editor, end to end: the
// maker's standalone application is a host whose program is named
// "Standalone Korvane" (a JUCE host names itself after its program file, so
// this test program carries that name), and there the editor turns the
// letter keys into a small note keyboard. Keys are typed with the X server's
// test extension into the editor's window; the engine must sound at the key's
// pitch while the key is held, fall silent after its release, and the octave
// keys move the notes by octaves.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include <juce_gui_basics/juce_gui_basics.h>

#include "PluginTestSupport.h"
#include "testhost/EditorWindow.h"
#include "testhost/JuceHost.h"
#include "testhost/TestEnv.h"
#include "testhost/WindowPixels.h"
#include "testsupport/Artefacts.h"
#include "testsupport/DisplayEnvironment.h"
#include "testsupport/ScopedEnv.h"
#include "XTestClient.h"

namespace {

using testhost::EditorWindow;

const auto* const displayEnvironment = Korvane::TestSupport::AddDisplayEnvironment(
    Korvane::TestSupport::DisplayOptions().PrivateServer().BeforeStop(testhost::ShutdownJuce));

constexpr double kRate = 48000.0;
constexpr int kBlock = 256;

double Db(double rms) { return 20.0 * std::log10(std::max(rms, 1e-12)); }

double NoteHz(int note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }

class ComputerKeyboard : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        testhost::UseTempProgramData();
        bundle = new std::string(
            testhost::CopyBundle(plugintests::RealBundle(), testhost::MakeTempFolder("computerkeyboard")));
    }
    static void TearDownTestSuite()
    {
        delete bundle;
        bundle = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(Korvane::TestSupport::DisplayEnvironment::Ready()) << "no X display and no Xvfb";
        ASSERT_TRUE(x.Valid()) << "no X test extension";
        std::string error;
        instance = host.Create(*bundle, kRate, kBlock, error);
        ASSERT_NE(instance, nullptr) << error;
        testhost::KeepGoingOnXErrors();
        window = std::make_unique<EditorWindow>(*instance);
        ASSERT_TRUE(window->IsOpen());
        x.KeepGoingOnErrors();
        // The editor's window takes the keys, as after a click into it; the
        // pointer rests over the editor's title area, where keys go to it.
        x.MoveTo(x.ToScreen(window->GetWindow(), window->GetWindow().getWidth() / 2, 8));
        x.Focus(static_cast<Window>(reinterpret_cast<uintptr_t>(window->GetWindow().getWindowHandle())));
        testhost::PumpMessages(300);
    }
    void TearDown() override
    {
        x.KeepGoingOnErrors();
        window.reset();
        instance.reset();
        testhost::PumpMessages(100);
    }

    testhost::Channels Render(double seconds)
    {
        return testhost::RenderJuce(*instance, static_cast<int>(kRate * seconds), kBlock);
    }
    double Level(double seconds) { return testhost::Rms(Render(seconds)); }

    // Renders 50 ms slices, running the host's message loop between them,
    // until the level of a slice is above (rising) or below `threshold`;
    // answers whether it came within five seconds.
    bool LevelGoes(bool rising, double threshold)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < deadline) {
            testhost::PumpMessages(10);
            const double level = Level(0.05);
            if (rising ? level > threshold : level < threshold)
                return true;
        }
        return false;
    }

    // The pitch heard over half a second of the held note.
    double Pitch()
    {
        const testhost::Channels out = Render(0.6);
        return testhost::Frequency(out[0], static_cast<std::size_t>(kRate * 0.1), out[0].size(), kRate);
    }

    static inline std::string* bundle = nullptr;
    testhost::XClient x;
    testhost::JuceHost host;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    std::unique_ptr<EditorWindow> window;
};

// Silence is below -80 dBFS; the init sound plays a held note near -40 dBFS.
constexpr double kSilent = 1e-4;
constexpr double kSounding = 0.003;

TEST_F(ComputerKeyboard, AKeyHeldPlaysItsNoteAtItsPitchAndItsReleaseStopsIt)
{
    EXPECT_LT(Level(0.3), kSilent) << "the instrument sounds before any key";

    ASSERT_TRUE(x.HoldKey("a", true)) << "the X server types no such key";
    ASSERT_TRUE(LevelGoes(true, kSounding)) << "A held does not sound";
    const testhost::Channels held = Render(0.5);
    const double heldRms = testhost::Rms(held);
    RecordProperty("held_dbfs", std::to_string(Db(heldRms)));
    EXPECT_GT(heldRms, kSounding) << Db(heldRms) << " dBFS";
    // A is C3 at octave 0.
    const double pitch = Pitch();
    RecordProperty("held_hz", std::to_string(pitch));
    EXPECT_NEAR(pitch, NoteHz(48), NoteHz(48) * 0.02);
    Korvane::TestSupport::SaveArtefactPng(x.Snapshot(window->GetWindow(), window->GetWindow().getWidth(),
                                                     window->GetWindow().getHeight()),
                                          "screens/testhost_computerkeyboard_held.png");

    ASSERT_TRUE(x.HoldKey("a", false));
    EXPECT_TRUE(LevelGoes(false, heldRms * 0.01)) << "the note goes on after the key's release";
    const double after = Level(0.5);
    RecordProperty("released_dbfs", std::to_string(Db(after)));
    EXPECT_LT(after, kSilent) << Db(after) << " dBFS after the release";
}

// The octave keys: Z lowers and X raises the notes of the letter keys by an
// octave; each case starts from octave 0 (a fresh editor).
struct OctaveCase {
    const char* name;
    const char* octaveKeys;  // typed one after the other
    const char* noteKey;
    int note;
};
void PrintTo(const OctaveCase& c, std::ostream* os) { *os << c.name; }

class ComputerKeyboardOctaves : public ComputerKeyboard, public ::testing::WithParamInterface<OctaveCase> {};

TEST_P(ComputerKeyboardOctaves, TheOctaveKeysMoveTheNotesPlayed)
{
    const OctaveCase& c = GetParam();
    for (const char* k = c.octaveKeys; *k != 0; ++k) {
        ASSERT_TRUE(x.PressKey(std::string(1, *k), nullptr));
        testhost::PumpMessages(50);
    }
    ASSERT_TRUE(x.HoldKey(c.noteKey, true));
    ASSERT_TRUE(LevelGoes(true, kSounding)) << c.noteKey << " held does not sound";
    const double pitch = Pitch();
    RecordProperty("held_hz", std::to_string(pitch));
    EXPECT_NEAR(pitch, NoteHz(c.note), NoteHz(c.note) * 0.02) << "note " << c.note;
    ASSERT_TRUE(x.HoldKey(c.noteKey, false));
    EXPECT_TRUE(LevelGoes(false, kSilent)) << "the note goes on after the key's release";
}

INSTANTIATE_TEST_SUITE_P(Keys, ComputerKeyboardOctaves,
                         ::testing::Values(
                             // Z from octave 0: A is C2.
                             OctaveCase{"ZThenA", "z", "a", 36},
                             // Z four times stops at three octaves down, X
                             // goes back up one: K (C4 at octave 0) is C2.
                             OctaveCase{"FourZXThenK", "zzzzx", "k", 36},
                             // X once: K is C5.
                             OctaveCase{"XThenK", "x", "k", 72}),
                         [](const ::testing::TestParamInfo<OctaveCase>& info) { return info.param.name; });

// The editor's help line under the on-screen keyboard: the number of its
// pixels that are not the colour of its right end (text is drawn from the
// left), in editor units scaled to the window's size.
int HelpLineTextPixels(const juce::Image& shot)
{
    const double s = shot.getWidth() / 1200.0;
    const int top = static_cast<int>(778 * s), bottom = static_cast<int>(792 * s);
    const int left = static_cast<int>(126 * s), right = static_cast<int>(800 * s);
    const juce::Colour background = shot.getPixelAt(right, (top + bottom) / 2);
    int n = 0;
    for (int y = top; y < bottom; ++y)
        for (int xx = left; xx < right; ++xx) {
            const juce::Colour c = shot.getPixelAt(xx, y);
            if (std::abs(c.getRed() - background.getRed()) + std::abs(c.getGreen() - background.getGreen()) +
                    std::abs(c.getBlue() - background.getBlue()) > 90)
                ++n;
        }
    return n;
}

// Alt+L switches logging on for the session and says so on the help line
// for two seconds; then the line is empty again.
TEST_F(ComputerKeyboard, AltLShowsTheSessionLogNoticeOnTheHelpLineForTwoSeconds)
{
    // No configuration on the desktop; the session's log file goes to a
    // folder of the test's own.
    const std::filesystem::path folder = testhost::MakeTempFolder("sessionlog");
    std::filesystem::create_directories(folder / "Desktop");
    const Korvane::TestSupport::ScopedEnv desktop("XDG_DESKTOP_DIR", (folder / "Desktop").c_str());
    const std::filesystem::path working = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    const auto shot = [&] {
        return x.Snapshot(window->GetWindow(), window->GetWindow().getWidth(), window->GetWindow().getHeight());
    };
    // Pumps the host's messages until the help line's text pixels pass the
    // test (bounded); the last count.
    const auto waitForLine = [&](const std::function<bool(int)>& test) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        int n = HelpLineTextPixels(shot());
        while (!test(n) && std::chrono::steady_clock::now() < deadline) {
            testhost::PumpMessages(20);
            n = HelpLineTextPixels(shot());
        }
        return n;
    };
    EXPECT_LT(waitForLine([](int n) { return n < 10; }), 10) << "the help line shows something before the key";

    ASSERT_TRUE(x.PressKey("l", "Alt_L")) << "no key events";
    const auto pressed = std::chrono::steady_clock::now();
    const int shown = waitForLine([](int n) { return n >= 100; });
    Korvane::TestSupport::SaveArtefactPng(shot(), "screens/testhost_session_log_notice.png");
    EXPECT_GE(shown, 100) << "the notice does not appear on the help line";
    const int hidden = waitForLine([](int n) { return n < 10; });
    const auto gone = std::chrono::steady_clock::now();
    EXPECT_LT(hidden, 10) << "the notice stays on the help line";
    // It stays for its two seconds (the key reached the editor after it was
    // pressed, so the time from the press is at least that).
    EXPECT_GE(std::chrono::duration_cast<std::chrono::milliseconds>(gone - pressed).count(), 2000);
    std::filesystem::current_path(working);
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}

}  // namespace
