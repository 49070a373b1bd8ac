// The computer keyboard's note keys on other keyboard layouts: the layout is
// set on this program's own display, and the key presses come as the toolkit
// makes them (its key code and character only).
#include <gtest/gtest.h>

#include <cctype>
#include <utility>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "KeyboardLayout.h"
#include "testsupport/DisplayEnvironment.h"
#include "wrapperlib/VST3/EditorKeyboard.h"

namespace Korvane::WrapperLib {
namespace {

// Its own display: the layouts set here would reach other programs' keys.
const auto* const gLayoutDisplay = TestSupport::AddDisplayEnvironment(TestSupport::DisplayOptions().PrivateServer());

struct LayoutNote
{
    int note;
    bool on;
    bool operator==(const LayoutNote&) const = default;
};

// The note keys are physical keys: on a French or a German layout the key
// where a US keyboard has A still plays the first note, whatever letter it
// prints. The layouts are set on the display, and the key presses come as
// the toolkit makes them (its key code and character only).
TEST(PhysicalKeys, NoteKeysAreThePhysicalKeysOfAnyLayout)
{
    juce::ScopedJuceInitialiser_GUI toolkit;
    if (!TestSupport::DisplayEnvironment::Ready())
        GTEST_SKIP() << "no display";
    // X key codes of the US keys Q, W, Y, A and Z.
    constexpr int kQ = 24, kW = 25, kY = 29, kA = 38, kZ = 52;
    struct Case
    {
        const char* layout;
        std::vector<std::pair<int, char>> keys;
        char typed;
        int32_t scanCode;
        std::vector<LayoutNote> notes;
        int octave;
    };
    const Case cases[] = {
        {"AZERTY", {{kQ, 'a'}, {kW, 'z'}, {kA, 'q'}, {kZ, 'w'}}, 'q', 30, {{48, true}}, 0},
        {"AZERTY", {{kQ, 'a'}, {kW, 'z'}, {kA, 'q'}, {kZ, 'w'}}, 'z', 17, {{49, true}}, 0},
        {"AZERTY", {{kQ, 'a'}, {kW, 'z'}, {kA, 'q'}, {kZ, 'w'}}, 'a', 16, {}, 0},
        {"AZERTY", {{kQ, 'a'}, {kW, 'z'}, {kA, 'q'}, {kZ, 'w'}}, 'w', 44, {}, -1},
        {"QWERTZ", {{kY, 'z'}, {kZ, 'y'}}, 'z', 21, {{56, true}}, 0},
        {"QWERTZ", {{kY, 'z'}, {kZ, 'y'}}, 'y', 44, {}, -1},
        {"QWERTZ", {{kY, 'z'}, {kZ, 'y'}}, 'a', 30, {{48, true}}, 0},
    };
    for (const Case& c : cases)
    {
        Testing::ScopedKeyboardLayout layout(c.keys);
        ASSERT_TRUE(layout.Ready()) << c.layout;
        const EditorKey key =
            MakeEditorKey(juce::KeyPress(std::toupper(c.typed), juce::ModifierKeys(), static_cast<juce::juce_wchar>(c.typed)));
        EXPECT_EQ(key.scanCode, c.scanCode) << c.layout << " " << c.typed;
        std::vector<LayoutNote> notes;
        ComputerKeyboard keyboard(true, true, [&notes](int note, bool on, bool) { notes.push_back({note, on}); });
        keyboard.SetModifierProbe([] { return false; });
        keyboard.HandleKey(key);
        EXPECT_EQ(notes, c.notes) << c.layout << " " << c.typed;
        EXPECT_EQ(keyboard.GetOctave(), c.octave) << c.layout << " " << c.typed;
    }
    // The US layout is back: A is the first note key again.
    EXPECT_EQ(MakeEditorKey(juce::KeyPress('A', juce::ModifierKeys(), 'a')).scanCode, 30);
    EXPECT_EQ(MakeEditorKey(juce::KeyPress('Q', juce::ModifierKeys(), 'q')).scanCode, 16);
}

} // namespace
} // namespace Korvane::WrapperLib
