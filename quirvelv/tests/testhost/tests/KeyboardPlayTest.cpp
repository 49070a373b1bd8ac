// An on-screen keyboard of the plug-in's editor played end to end, as a DAW
// built on JUCE hears it: a copy of the real bundle, whose description
// declares the 128 keyboard-note parameters (internal ones, which the
// plug-in turns into notes for the engine), and whose GUI file shows an image
// keyboard of one octave from C4 over them is opened in a host window on a
// private Xvfb; the pointer of the X server's test extension holds a key
// down. The key must show pressed, the engine must sound while it is held,
// at a level, and fall silent after the release; the host sees no change of
// its own parameters.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "EditorDriveSupport.h"

namespace {

using testhost::EditorWindow;

const auto* const displayEnvironment = Korvane::TestSupport::AddDisplayEnvironment(
    Korvane::TestSupport::DisplayOptions().PrivateServer().BeforeStop(testhost::ShutdownJuce));

// The keyboard at (20, 100): white keys 20 x 100 design pixels, black keys
// 12 pixels wide over the upper 60 pixels.
constexpr int kX = 20;
constexpr int kY = 100;
constexpr int kWhite = 20;
constexpr int kHeight = 100;
constexpr const char* kGui = R"(<?xml version="1.0" encoding="UTF-8"?>
<rootnode syntax_version="2">
  <resolutions>
    <resolution name="100%" w="400" h="300"/>
  </resolutions>
  <components x="0" y="0" w="400" h="300" bg-color="FF000000">
    <keyboard title="Kbd" param="KeyboardNote61" img-path="keyimages" midi-first="60" nb-keys="13"
              x="20" y="100" w="160" h="100"/>
  </components>
</rootnode>
)";

bool IsBlack(int note)
{
    const int pc = note % 12;
    return pc == 1 || pc == 3 || pc == 6 || pc == 8 || pc == 10;
}

void WriteKey(const std::filesystem::path& dir, const std::string& name, int w, juce::Colour colour,
              const std::vector<juce::Rectangle<int>>& holes)
{
    juce::Image image(juce::Image::ARGB, w, kHeight, true);
    image.clear(image.getBounds(), colour);
    for (const auto& r : holes)
        image.clear(r, juce::Colours::transparentBlack);
    juce::FileOutputStream out(juce::File((dir / name).string()));
    juce::PNGImageFormat().writeImageToStream(image, out);
}

// The key images and the keyboard-note parameters of the copy.
void PrepareCopy(const std::filesystem::path& resources)
{
    const auto dir = resources / "keyimages";
    std::filesystem::create_directories(dir);
    int x = 0;
    for (int note = 60; note <= 72; ++note) {
        if (IsBlack(note)) {
            for (const char* s : {"up", "down"})
                WriteKey(dir, std::string("key_") + s + "_" + std::to_string(note) + "_bounds_" +
                                  std::to_string(x - 6) + "_" + std::to_string(x + 6) + ".png",
                         12, juce::Colours::darkgrey, {{0, 60, 12, 40}});
            continue;
        }
        std::vector<juce::Rectangle<int>> holes;
        if (note > 60 && IsBlack(note - 1))
            holes.emplace_back(0, 0, 6, 60);
        if (note < 72 && IsBlack(note + 1))
            holes.emplace_back(kWhite - 6, 0, 6, 60);
        const std::string b = "_bounds_" + std::to_string(x) + "_" + std::to_string(x + kWhite) + ".png";
        WriteKey(dir, "key_up_" + std::to_string(note) + b, kWhite, juce::Colours::white, holes);
        WriteKey(dir, "key_down_" + std::to_string(note) + b, kWhite, juce::Colours::orange, holes);
        x += kWhite;
    }
    // The 128 keyboard-note parameters, in order, internal and kept from the
    // engine, come with the bundle's own description.
    std::stringstream notes;
    notes << std::ifstream(resources / "description" / "editor.xml").rdbuf();
    for (const char* name : {"\"KeyboardNote1\"", "\"KeyboardNote128\""})
        ASSERT_NE(notes.str().find(name), std::string::npos) << name;
}

class KeyboardPlay : public testhost::EditorDrive {
protected:
    KeyboardPlay()
        : EditorDrive({"keyboardplay", kGui, "Vcf Cutoff", {kX + 10, kY + 80}, QV_TEST_BUNDLE_DIR, PrepareCopy})
    {
    }

    // The level of the instrument's output over `seconds`, in blocks of 256.
    double Level(double seconds)
    {
        const int frames = static_cast<int>(48000.0 * seconds);
        const testhost::Channels out = testhost::RenderJuce(*instance, frames, 256);
        return testhost::Rms(out, static_cast<std::size_t>(frames / 4));
    }
};

TEST_F(KeyboardPlay, AHeldKeyPlaysItsNoteUntilItIsReleased)
{
    window = std::make_unique<EditorWindow>(*instance);
    ASSERT_TRUE(window->IsOpen());
    x.KeepGoingOnErrors();
    // The C of the keyboard, white when up and orange while down.
    const int cx = kX + 8;
    const int cy = kY + 75;
    ASSERT_EQ(ColourAt(cx, cy, 0xFFFFFF), 0xFFFFFFu) << "the keyboard is not on the screen";
    const double before = Level(0.3);
    EXPECT_LT(before, 1e-4);
    parameter->addListener(&recorder);

    const juce::Point<int> at = x.ToScreen(window->GetWindow(), cx, cy);
    bool down = false;
    for (int attempt = 0; attempt < 5 && !down; ++attempt) {
        x.MoveTo(at);
        testhost::PumpMessages(50);
        x.Button(true);
        down = ColourAt(cx, cy, 0xFFA500) == 0xFFA500u;
        if (!down)
            x.Button(false);
    }
    ASSERT_TRUE(down) << "no press reached the key";
    const double held = Level(0.5);
    RecordProperty("held_rms", std::to_string(held));
    // The init patch plays a held C4 at about -40 dB RMS; silence is below
    // -80 dB.
    EXPECT_GT(held, 0.003) << "the engine does not sound while the key is held";
    EXPECT_GT(Level(0.5), 0.003) << "the note does not last while the key is held";

    x.Button(false);
    EXPECT_EQ(ColourAt(cx, cy, 0xFFFFFF), 0xFFFFFFu) << "the release did not reach the key";
    Level(1.0);  // the release of the envelope
    const double after = Level(0.5);
    RecordProperty("released_rms", std::to_string(after));
    EXPECT_LT(after, held * 0.01) << "the note goes on after the release";
    // Playing is no edit of the host's parameters.
    EXPECT_TRUE(recorder.journal.empty());
}

}  // namespace
