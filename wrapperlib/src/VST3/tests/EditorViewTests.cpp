// The editor frame: value texts, keyboard shortcuts and the computer
// keyboard, and the editor view embedded in a real X11 window (a private
// Xvfb server is started when the test runs without a display).
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <mutex>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

#include <unistd.h>

#include "jucekorvanelib/SoundStore/SoundStoreController.h"
#include "wrapperlib/VST3/BaseController.h"
#include "wrapperlib/VST3/EditorKeyboard.h"
#include "wrapperlib/Params/EditorValueText.h"
#include "wrapperlib/VST3/HostWindowX11.h"
#include "jucekorvanelib/dialogs/MessagePopup.h"
#include "jucekorvanelib/dialogs/PopupRegistration.h"
#include "jucekorvanelib/widgets/buttons/ButtonRegistration.h"
#include "jucekorvanelib/widgets/help/HelpRegistration.h"
#include "jucekorvanelib/widgets/help/AutoScrollLabel.h"
#include "jucekorvanelib/widgets/help/MessageManager.h"
#include "wrapperlib/VST3/PresetManager.h"
#include "jucekorvanelib/Preset/PresetBrowserController.h"
#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"
#include "jucekorvanelib/Preset/ProductTable.h"
#include "wrapperlib/VST3/VuvivBaseView.h"
#include "wrapperlib/VST3/VuvivUIBuilder.h"
#include "wrapperlib/VST3/VuvivViewComp.h"
#include "jucekorvanelib/widgets/sliders/ISlider.h"
#include "jucekorvanelib/widgets/sliders/Sliders.h"
#include "wrapperlib/Midi/ControllerMidiAssignments.h"
#include "jucekorvanelib/Midi/BasicMidiAssignmentManager.h"
#include "basictools/CException.h"
#include "basictools/Log.h"
#include "jucekorvanelib/graphics/KorvaneImageManager.h"
#include "testsupport/DisplayEnvironment.h"
#include "testsupport/ScopedEnv.h"
#include "jucekorvanelib/debug/DebugWindow.h"
#include "jucekorvanelib/debug/WidgetEditor.h"
#include "jucekorvanelib/debug/WidgetEditorAdvancedPanel.h"
#include "jucekorvanelib/debug/WidgetPreviewer.h"
#include "basictools/Resources.h"
#include "basictools/SystemTools.h"
#include "testsupport/Artefacts.h"
#include <nlohmann/json.hpp>
#include "jucekorvanelib/DeclarativeUI/SimulatedMouseEvent.h"
#include "jucekorvanelib/widgets/buttons/Button.h"
#include "QueuedClick.h"
#include "ControllerTestSupport.h"

namespace juce {
// Declared by hand so that Pump and PumpUntil can drive the toolkit's X11 event queue one message
// at a time. With true as argument the call returns false at once when nothing is pending, so the
// callers can sleep and look at their clock instead of blocking.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
}

namespace Korvane::WrapperLib {
namespace {

// A display for the view tests (a private Xvfb when none is set). The view
// makes the window-manager atoms itself before it first opens the display;
// the tests use that path.
const auto* const gDisplay = TestSupport::AddDisplayEnvironment(
    TestSupport::DisplayOptions().WithoutWindowManagerAtoms().AfterStart([] { HostWindowX11::PrepareWindowManagerAtoms(); }));

// Table-driven: each case is formatted once, and a failure prints the unit and the number it came
// from. In a paired unit the first name is the unit the number is given in and the second the one
// it may switch to, so "Hz-kHz" turns 2500 into 2.50 kHz and "kHz-Hz" turns 0.5 into 500.0 Hz.
TEST(EditorValueText, FormatValueWithUnitSwitchesUnits)
{
    struct Case
    {
        // The unit description: a plain unit, a pair to switch between, or a pair followed by
        // precision numbers. Text after a comma is appended directly to the unit shown, as in
        // "1.500 sx".
        const char* unit;
        // The value as text, since the function takes the number already written out. A unit
        // without a partner leaves that text as it is: "3.0" with "dB" keeps its one decimal, and
        // an empty unit adds not even a space.
        const char* number;
        const char* text;
    };
    // The switch is decided on the exact value, before rounding. 999.6 ms is below 1000, so it
    // stays in milliseconds and is then rounded to "1000 ms", while 1000 becomes "1.00 s". The
    // same holds from the other side: 0.9996 s is 999.6 ms and also reads "1000 ms". With
    // "prec-1-3" the seconds get three decimals, and with "prec-1" alone 1500 ms is rounded to "2
    // sx".
    for (const Case& c : {Case{"ms-s", "250", "250 ms"}, Case{"ms-s", "1500", "1.50 s"}, Case{"s-ms", "0.25", "250 ms"},
                          Case{"s-ms", "2", "2.00 s"}, Case{"Hz-kHz", "2500", "2.50 kHz"},
                          Case{"Hz-kHz", "440", "440.0 Hz"}, Case{"kHz-Hz", "0.5", "500.0 Hz"},
                          Case{"dB", "3.0", "3.0 dB"}, Case{"", "7", "7"},
                          Case{"ms-s-prec-1-3,x", "1500", "1.500 sx"}, Case{"ms-s-prec-1,x", "1500", "2 sx"},
                          Case{"ms", "12", "12 ms"},
                          // times: the unit switches at a whole second; seconds keep two decimals
                          Case{"ms-s", "1.8", "2 ms"}, Case{"ms-s", "999.4", "999 ms"},
                          Case{"ms-s", "999.6", "1000 ms"}, Case{"ms-s", "1000", "1.00 s"},
                          Case{"ms-s", "1250", "1.25 s"}, Case{"ms-s", "9994", "9.99 s"},
                          Case{"ms-s", "15000", "15.00 s"}, Case{"ms-s", "57461.8", "57.46 s"},
                          Case{"ms-s", "150000", "150.00 s"}, Case{"s-ms", "0.9996", "1000 ms"},
                          Case{"s-ms", "1", "1.00 s"}})
        EXPECT_EQ(FormatValueWithUnit(c.unit, c.number), c.text) << c.unit << " / " << c.number;
}

// A value from 0 to 1 picks an item of a list of the given length. For four items 0.5 gives index
// 2 and 1.0 gives 3, the last item, not 4, which would be one past the end.
TEST(EditorValueText, ItemIndexIsLimitedToTheList)
{
    EXPECT_EQ(ItemIndexOf(4, 1.0), 3);
    EXPECT_EQ(ItemIndexOf(4, 0.0), 0);
    EXPECT_EQ(ItemIndexOf(4, 0.5), 2);
    // A value below the range is held at the first item, so a slight undershoot cannot yield a
    // negative index.
    EXPECT_EQ(ItemIndexOf(4, -0.2), 0);
    // An empty list also answers 0. That index is not valid for an empty list, so code that uses
    // the result as a subscript has to know that the list has items.
    EXPECT_EQ(ItemIndexOf(0, 0.7), 0);
}

TEST(EditorKeys, UndoNoticeIsCutAt150Characters)
{
    const std::string long200(200, 'a');
    // The limit covers the opening quote and the name, not the closing part: one quote, 146
    // letters and three dots make 150 characters, and the suffix is then added whole.
    const std::string notice = MakeUndoNotice(long200, "\" Undone !");
    EXPECT_EQ(notice, "\"" + std::string(146, 'a') + "...\" Undone !");
    // The longest name that stays uncut: 149 letters and the opening quote are exactly 150
    // characters. One letter more would need the dots.
    const std::string long149(149, 'b');
    EXPECT_EQ(MakeUndoNotice(long149, "\" Redone !"), "\"" + long149 + "\" Redone !");
    EXPECT_EQ(MakeUndoNotice("", "\" Undone !"), "\"\" Undone !");
}

// Stands in for the preset browser and writes each call down as a short word. Since all calls go
// into one list, a test checks which actions ran and also their order, such as the list update
// that follows a change of tags.
struct FakeBrowser : IEditorPresetBrowser
{
    std::vector<std::string> calls;
    void OpenAndFocusSearch() override { calls.push_back("search"); }
    void ShowAllTags() override { calls.push_back("all"); }
    // The index counts from 0, so the key for the third tag is recorded as "tag2".
    void ToggleTag(int index) override { calls.push_back("tag" + std::to_string(index)); }
    void SaveCurrentPreset(bool shift) override { calls.push_back(shift ? "save+" : "save"); }
    void UpdatePresetList() override { calls.push_back("update"); }
};

// A real history of two entries, "Cutoff" then "Res", standing at the
// first: undo goes back to the initial state, redo walks both again.
struct CountedUndo
{
    // How often an undo step ran; each of the two entries adds to the same count.
    int undos = 0;
    int redos = 0;
    // The time the history sees. It moves only when the test moves it, so the entries have
    // distinct times that do not depend on how fast the test runs.
    int64_t now = 10'000'000'000;
    // The clock captures this object by address, as do the entries' lambdas, so the struct must
    // stay where it was made and must not be copied or moved. The time is declared before the
    // history, so it already has its value if the history asks while being constructed.
    UndoSystem history{{}, [this] { return now; }};
    CountedUndo()
    {
        for (const char* name : {"Cutoff", "Res"})
        {
            // The first lambda redoes and the second undoes. Each increments its counter and
            // compares it with 0, which makes one expression both count the call and report
            // success.
            history.AddLambdaChange([this] { return ++redos > 0; }, [this] { return ++undos > 0; }, name);
            now += 1'000'000'000;
        }
        // Steps back over "Res", so that one undo ("Cutoff") and one redo ("Res") are available at
        // the start of a test.
        history.GoTo(1);
        // Going back to the first entry runs undo steps of its own. The count is cleared
        // afterwards so that the tests count only the undos they ask for.
        undos = 0;
        now += 1'000'000'000;
    }
};

// Makes a key event from a key code and modifiers. The scan code is derived from the same key
// code, so the fields describe one physical key; the character stays 0 unless a test gives it.
EditorKey Key(int code, int modifiers, int character = 0)
{
    EditorKey key;
    key.keyCode = code;
    key.modifiers = modifiers;
    key.character = character;
    key.scanCode = ScanCodeFromKeyCode(code);
    return key;
}

// Runs editor shortcuts without a window: a root component, a builder, a recording browser and a
// counted history are tied together by the shortcut context. Tests change single fields of the
// context to describe another host or product.
class ShortcutTest : public ::testing::Test
{
protected:
    ShortcutTest() : mRoot("root"), mBuilder(&mRoot)
    {
        // No GUI file is set and the result is not checked. What the tests rely on is the
        // builder's fallback list of sizes, in which 100% is 1200 by 800 and from which the zoom
        // test steps to 125% and 150%.
        mBuilder.BuildUI();
        mContext.builder = &mBuilder;
        mContext.viewComp = &mRoot;
        mContext.undo = &mUndo.history;
        // The browser is handed over as a function and not as a pointer, so its absence is an
        // exception raised at the moment a shortcut asks for it. Shortcuts that need no browser
        // run without it.
        mContext.browser = [this]() -> IEditorPresetBrowser& {
            if (!mHasBrowser)
                throw std::runtime_error("The preset Browser Controller hasn't been created yet");
            return mBrowser;
        };
    }
    // True means that the editor consumed the key; false leaves it to the host.
    bool Press(const EditorKey& key) { return HandleEditorShortcut(key, mContext, mCodes); }

    // Builds the builder's GUI again, with the help line that is its
    // notification display.
    void BuildWithHelpLine()
    {
        // The process id in the name keeps test programs that run at the same time from
        // overwriting each other's file.
        const auto path =
            std::filesystem::temp_directory_path() / ("qv-shortcut-" + std::to_string(::getpid()) + "_gui.xml");
        // The stream is a temporary, so it is flushed and closed at the end of this statement. The
        // file is therefore complete on disk before the builder opens it.
        std::ofstream(path) << R"(<rootnode><resolutions><resolution name="100%" w="400" h="300"/></resolutions>)"
                            << R"(<sharedcomponents><messagemanager popup-active="0"/></sharedcomponents>)"
                            << R"(<components x="0" y="0" w="400" h="300">)"
                            << R"(<autoscroll-label title="Toolbar_bottom_Description" x="0" y="280" w="400" h="20"/>)"
                            << R"(</components></rootnode>)";
        // The help elements have to be known before the build, because an element of the file that
        // the registry does not know makes the build fail.
        JuceKorvaneLib::RegisterHelpElements(mBuilder.GetElementRegistry());
        mBuilder.SetGuiFile(path.string());
        const bool built = mBuilder.BuildUI();
        // The file goes before the result is asserted, so that a failed build does not leave it
        // behind. The error code version does not throw when there is nothing to remove.
        std::error_code ec;
        std::filesystem::remove(path, ec);
        ASSERT_TRUE(built) << mBuilder.GetErrorText();
        ASSERT_NE(mBuilder.GetNotificationDisplay(), nullptr);
        ASSERT_NE(mBuilder.GetNotificationDisplay()->GetDescriptionLabel(), nullptr);
    }
    // The text the help line currently draws, which is what the user sees. It follows the
    // display's pointers unchecked, so it may be called only after BuildWithHelpLine has
    // succeeded.
    std::string HelpLine() const
    {
        return mBuilder.GetNotificationDisplay()->GetDescriptionLabel()->GetCurrentDrawable().GetText();
    }
    // Whether a notice owns the help line. While this timer runs, texts from widgets do not
    // replace the notice; when it ends, the line is emptied.
    bool Holding() const
    {
        return mBuilder.GetNotificationDisplay()->isTimerRunning(JuceKorvaneLib::MessageManager::kHoldTimer);
    }

    // Declared first and so destroyed last: the components and the builder below need the toolkit
    // until they are gone.
    juce::ScopedJuceInitialiser_GUI mJuce;
    VuvivViewComp mRoot;
    GuiBuilder mBuilder;
    FakeBrowser mBrowser;
    CountedUndo mUndo;
    // Cleared by a test to make the context's browser function throw.
    bool mHasBrowser = true;
    ShortcutContext mContext;
    // Made-up codes for the special keys of a platform. In the zoom test 1100 with Ctrl zooms in
    // and 1101 zooms out, in the same way as the characters plus and minus.
    EditorKeyCodes mCodes{1001, 1100, 1101};
};

// Each shortcut is pressed once and the recorded calls are compared as one sequence. Letters count
// in either case: 'L' is used here, 'l' further down.
TEST_F(ShortcutTest, BrowserShortcuts)
{
    const int ctrl = EditorKey::kCtrl;
    const int ctrlAlt = EditorKey::kCtrl | EditorKey::kAlt;
    EXPECT_TRUE(Press(Key('f', ctrl)));
    EXPECT_TRUE(Press(Key('L', ctrlAlt)));
    // Digits count from 1 on the keyboard and tags from 0 in the browser, so '3' toggles tag 2.
    // The list is updated after each toggle, which is why "update" follows every tag entry.
    EXPECT_TRUE(Press(Key('3', ctrlAlt)));
    // The numeric pad works like the digit row: eight keys after its 1 is its 9, which toggles tag
    // 8.
    EXPECT_TRUE(Press(Key(mCodes.numpad1 + 8, ctrlAlt)));
    // Shift does not select another shortcut here; it is passed on to the save as an argument and
    // recorded as "save+".
    EXPECT_TRUE(Press(Key('s', ctrlAlt | EditorKey::kShift)));
    EXPECT_EQ(mBrowser.calls, (std::vector<std::string>{"search", "all", "update", "tag2", "update", "tag8", "update",
                                                        "save+"}));
    // An effect product has no tags: consumed without effect.
    mBrowser.calls.clear();
    mContext.effectProduct = true;
    // The key still counts as consumed, so the host does not get to act on a shortcut that belongs
    // to the editor.
    EXPECT_TRUE(Press(Key('l', ctrlAlt)));
    EXPECT_TRUE(mBrowser.calls.empty());
}

TEST_F(ShortcutTest, MissingBrowserThrowsButNotWithoutBuilder)
{
    mHasBrowser = false;
    // The exception leaves the shortcut handler unchanged. Turning it into a log line is the
    // view's job, as the test of the consumed keys shows with the same shortcut.
    EXPECT_THROW(Press(Key('F', EditorKey::kCtrl)), std::runtime_error);
    // Without a builder the handler consumes the key before it reaches for the browser, so the
    // function that would throw is not called.
    mContext.builder = nullptr;
    EXPECT_TRUE(Press(Key('F', EditorKey::kCtrl)));
}

TEST_F(ShortcutTest, HostedGuiConsumesNothing)
{
    // The same key is consumed and opens the search in a GUI that is not hosted. Here it is
    // refused and the browser hears nothing.
    mBuilder.mHosted = true;
    EXPECT_FALSE(Press(Key('F', EditorKey::kCtrl)));
    EXPECT_TRUE(mBrowser.calls.empty());
}

TEST_F(ShortcutTest, UndoAndRedoOnlyInTheStandaloneHost)
{
    EXPECT_FALSE(Press(Key('Z', EditorKey::kCtrl)));  // a workstation keeps its own undo
    EXPECT_EQ(mUndo.undos, 0);
    // From here on the editor is its own host, and undo and redo belong to it.
    mContext.standaloneHost = true;
    // A GUI without a help line has no notice to show; the undo runs.
    EXPECT_FALSE(mBuilder.HasNotificationDisplay());
    // Undo takes the history from its first entry to the initial state, and the redo below brings
    // it back, so "Cutoff" is again the next entry to undo when the help line comes into play.
    EXPECT_TRUE(Press(Key('Z', EditorKey::kCtrl)));
    EXPECT_EQ(mUndo.undos, 1);
    EXPECT_TRUE(Press(Key('Y', EditorKey::kCtrl)));
    EXPECT_EQ(mUndo.redos, 1);

    // The GUI is built a second time into the same root, now with a help line. The history is not
    // touched by that, so the counts simply go on.
    BuildWithHelpLine();
    EXPECT_EQ(HelpLine(), "");
    EXPECT_TRUE(Press(Key('Z', EditorKey::kCtrl)));
    EXPECT_EQ(mUndo.undos, 2);
    EXPECT_EQ(HelpLine(), "\"Cutoff\" Undone !");
    EXPECT_TRUE(Holding());
    // Ctrl+Shift+Z is a second way to redo. This is the second redo in all, and it is still
    // "Cutoff", the entry that was just undone.
    EXPECT_TRUE(Press(Key('Z', EditorKey::kCtrl | EditorKey::kShift)));
    EXPECT_EQ(HelpLine(), "\"Cutoff\" Redone !");
    EXPECT_TRUE(Press(Key('Y', EditorKey::kCtrl)));
    // Three redos so far: Ctrl+Y before the help line existed, then Ctrl+Shift+Z, then this
    // Ctrl+Y, which moves on to "Res".
    EXPECT_EQ(mUndo.redos, 3);
    EXPECT_EQ(HelpLine(), "\"Res\" Redone !");
    // The notice holds the line: the pointer leaving a widget does not
    // clear it, nor does a widget's text replace it,
    mBuilder.GetNotificationDisplay()->HideMessages();
    mBuilder.GetNotificationDisplay()->ShowText("Cutoff knob");
    EXPECT_EQ(HelpLine(), "\"Res\" Redone !");
    // until its time is over: then the line is empty again.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The hold timer needs a running message loop, so the loop is run in slices of 10 ms. The ten
    // seconds are only an upper bound; the test goes on as soon as the line is empty.
    while (HelpLine() != "" && std::chrono::steady_clock::now() < deadline)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
    EXPECT_EQ(HelpLine(), "");
    EXPECT_FALSE(Holding());
}

// The cases form one sequence, each starting at the size the former one left. The zoom goes 100,
// 125, 125, 125, 150, 125, 100, 125 percent.
TEST_F(ShortcutTest, ZoomKeys)
{
    struct Case
    {
        int code;
        int modifiers;
        // Whether the key belongs to the editor. A refused key must also leave the size as it was,
        // so its resolution equals that of the case before.
        bool consumed;
        const char* resolution;
    };
    const int ctrl = EditorKey::kCtrl;
    const int shiftCtrl = EditorKey::kCtrl | EditorKey::kShift;
    // Plus counts with Ctrl alone and the equals sign only with Shift as well, since that pair
    // types a plus on many keyboards. Accepting both forms for both characters would take keys
    // that the host may need.
    for (const Case& c : {Case{'+', ctrl, true, "125%"}, Case{'+', shiftCtrl, false, "125%"},
                          Case{'=', ctrl, false, "125%"}, Case{'=', shiftCtrl, true, "150%"},
                          Case{1101, ctrl, true, "125%"}, Case{'-', ctrl, true, "100%"},
                          Case{1100, ctrl, true, "125%"}})
    {
        EXPECT_EQ(Press(Key(c.code, c.modifiers)), c.consumed) << c.code << "/" << c.modifiers;
        EXPECT_EQ(mBuilder.GetCurrentResolution(), c.resolution) << c.code << "/" << c.modifiers;
    }
    // The last case ends at 125%, and 125% of the fallback height of 800 is 1000: the zoom resized
    // the root view and did not just change the name of the resolution.
    EXPECT_EQ(mRoot.getHeight(), 1000);
}

TEST_F(ShortcutTest, EscapeReachesTheGui)
{
    int escapes = 0;
    JuceKorvaneLib::DeclarativeUI::SignalSlotEntry entry;
    ASSERT_TRUE(mRoot.GetSignal("KeyPressedEchap", entry));
    // The signal is stored untyped, as a pointer to a signal of one exact signature. The cast
    // throws if the signature named here differs from the one it was declared with.
    boost::any_cast<boost::signals2::signal<void()>*>(entry.mValue)->connect([&] { ++escapes; });
    EXPECT_TRUE(Press(Key(27, 0, 27)));
    EXPECT_EQ(escapes, 1);
    EXPECT_FALSE(Press(Key('R', EditorKey::kShift)));  // reload needs the debug mode
}

// Checks the computer keyboard without real keys: the notes it plays are recorded, and two probes
// let a test decide which modifiers and which key count as held down.
class KeyboardTest : public ::testing::Test
{
protected:
    // The note callback only records. The first flag is what the tests below vary: a keyboard made
    // with false there plays nothing and consumes nothing.
    KeyboardTest()
        : mKeyboard(true, true, [this](int note, bool on, bool force) { mNotes.push_back({note, on, force}); })
    {
        mKeyboard.SetModifierProbe([this] { return mModifiersHeld; });
        // At most one key is reported as physically down. With the initial -1 no key is, so the
        // next check for released keys ends every held note.
        mKeyboard.SetKeyDownProbe([this](int code) { return code == mDownKey; });
    }
    struct Note
    {
        // The note number: 48 for 'a' and 60 for 'k' in the initial octave, twelve less for each
        // octave down.
        int note;
        bool on;
        // The callback's third argument. It is false when a key starts a note and true when the
        // keyboard itself ends one because the key is up, the octave changes or the focus goes.
        bool force;
        // Lets whole notes and lists of notes be compared in one check.
        bool operator==(const Note&) const = default;
    };
    juce::ScopedJuceInitialiser_GUI mJuce;
    // Declared before the keyboard, so the list outlives the object whose callback writes into it.
    std::vector<Note> mNotes;
    bool mModifiersHeld = false;
    int mDownKey = -1;
    ComputerKeyboard mKeyboard;
};

TEST_F(KeyboardTest, HeldKeyPlaysOnceAndOctavesStopAtTheLimits)
{
    EXPECT_TRUE(mKeyboard.HandleKey(Key('a', 0)));
    // The repeated press is consumed, so the host does not see it, but it must not start the note
    // a second time: the list still holds one entry.
    EXPECT_TRUE(mKeyboard.HandleKey(Key('a', 0)));  // auto-repeat
    EXPECT_EQ(mNotes, (std::vector<Note>{{48, true, false}}));
    // The probe reports no key as down, so the held 'a' is taken as released and its note 48 ends.
    mKeyboard.ReleaseKeysNoLongerDown();
    EXPECT_EQ(mNotes.back(), (Note{48, false, true}));
    mNotes.clear();
    EXPECT_TRUE(mKeyboard.HandleKey(Key('z', 0)));
    EXPECT_TRUE(mKeyboard.HandleKey(Key('a', 0)));
    // One octave down from 48 is 36.
    EXPECT_EQ(mNotes.front(), (Note{36, true, false}));
    // Octave down from -1: the held note is released first.
    EXPECT_TRUE(mKeyboard.HandleKey(Key('z', 0)));
    EXPECT_EQ(mNotes.back(), (Note{36, false, true}));
    // The third step down reaches the lowest octave, -3 when counted from the initial 0. The
    // fourth press is refused, which hands the key to the host.
    EXPECT_TRUE(mKeyboard.HandleKey(Key('z', 0)));
    EXPECT_FALSE(mKeyboard.HandleKey(Key('z', 0)));
    EXPECT_EQ(mKeyboard.GetOctave(), ComputerKeyboard::kLowestOctave);
    // From -3 five steps up lead to 2 at most, so presses beyond the highest octave must leave it
    // unchanged; the return value is of no interest here.
    for (int i = 0; i < 5; ++i)
        mKeyboard.HandleKey(Key('x', 0));
    EXPECT_EQ(mKeyboard.GetOctave(), ComputerKeyboard::kHighestOctave);
}

TEST_F(KeyboardTest, ModifiersAndDisabledKeyboardPlayNothing)
{
    mModifiersHeld = true;
    // The state of the modifiers comes from the probe. A letter pressed with them held may be a
    // shortcut, so it must not sound as a note.
    EXPECT_FALSE(mKeyboard.HandleKey(Key('A', EditorKey::kShift)));
    mModifiersHeld = false;
    // A keyboard that is switched off by its first flag. It shares the list of notes with the
    // fixture's keyboard, so the empty list below covers both.
    ComputerKeyboard daw(false, true, [this](int note, bool on, bool force) { mNotes.push_back({note, on, force}); });
    EXPECT_FALSE(daw.HandleKey(Key('a', 0)));
    EXPECT_TRUE(mNotes.empty());
    // Focus loss releases the held note.
    mKeyboard.HandleKey(Key('k', 0));
    // The key is now reported as down, so looking for released keys keeps the note: the list still
    // holds only its start.
    mDownKey = 'k';
    mKeyboard.ReleaseKeysNoLongerDown();
    EXPECT_EQ(mNotes.size(), 1u);
    // Releases without asking the probe. Once the focus is gone, no later key event can be counted
    // on to end the note.
    mKeyboard.ReleaseAllKeys();
    EXPECT_EQ(mNotes.back(), (Note{60, false, true}));
}

// A key the host hands over goes up through the host too: its note ends,
// with or without modifiers held, and other keys are left to the host.
TEST_F(KeyboardTest, AHostsKeyReleaseEndsTheNoteOfThatKey)
{
    mKeyboard.HandleKey(Key('a', 0));
    mKeyboard.HandleKey(Key('k', 0));
    // No note was started by this key, so its release is not the keyboard's to consume.
    EXPECT_FALSE(mKeyboard.ReleaseKey(Key('q', 0)));
    // Pressed as 'a' without a modifier and released as 'A' with Shift. The release must find the
    // same key all the same, or note 48 would hang, while the note of 'k' goes on.
    EXPECT_TRUE(mKeyboard.ReleaseKey(Key('A', EditorKey::kShift)));
    EXPECT_EQ(mNotes, (std::vector<Note>{{48, true, false}, {60, true, false}, {48, false, true}}));
    EXPECT_FALSE(mKeyboard.ReleaseKey(Key('a', 0))) << "a key released twice";
    // A keyboard that plays nothing has no note to end, so it refuses the release too and the host
    // keeps the key.
    ComputerKeyboard daw(false, true, [this](int note, bool on, bool force) { mNotes.push_back({note, on, force}); });
    EXPECT_FALSE(daw.ReleaseKey(Key('a', 0)));
}

// A host frame that records resize requests.
class RecordingFrame : public Steinberg::IPlugFrame
{
public:
    // Accepts every request but does not size the view in return, as a real host would by calling
    // onSize. The tests that need the host's answer call onSize themselves.
    Steinberg::tresult PLUGIN_API resizeView(Steinberg::IPlugView*, Steinberg::ViewRect* r) override
    {
        ++resizes;
        last = *r;
        return Steinberg::kResultTrue;
    }
    // The out pointer is cleared before the refusal, as COM-style callers expect for an interface
    // that is not supported.
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID, void** obj) override
    {
        *obj = nullptr;
        return Steinberg::kNoInterface;
    }
    // The frame lives on a test's stack, so the reference count is a constant and release must not
    // delete the object.
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }
    int resizes = 0;
    // The rectangle of the latest request; earlier ones are overwritten, and only the counter
    // tells how many there were.
    Steinberg::ViewRect last;
};

// Runs a real controller and a real X11 host window. No message loop runs by itself, so whatever
// depends on the X server or on timers happens only while a test pumps messages.
class EditorViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Created with one reference, which the fixture owns and TearDown gives back.
        mController = new BaseController();
        mHostWindow = std::make_unique<juce::Component>("host");
        mHostWindow->setBounds(0, 0, 1400, 900);
        // Gives the component a native window. Its handle is what the editor view is embedded in,
        // so this must come before any call of HostHandle.
        mHostWindow->addToDesktop(juce::ComponentPeer::windowAppearsOnTaskbar);
        mHostWindow->setVisible(true);
        Pump();
    }
    void TearDown() override
    {
        // The window goes before the controller, because the last controller to go shuts the
        // toolkit down and a window must not outlive that.
        mHostWindow.reset();
        mController->release();
    }
    // Handles messages for the whole time given, even if the queue runs empty at once. It suits
    // waiting for an effect that has no condition to test; otherwise PumpUntil returns sooner.
    static void Pump(int ms = 50)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end)
            if (!juce::dispatchNextMessageOnSystemQueue(true))
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Pumps the messages until `condition` holds or `seconds` have passed;
    // whether it held.
    static bool PumpUntil(const std::function<bool()>& condition, int seconds = 20)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        // The condition is tested before the clock, so one that already holds succeeds without
        // waiting, and one that comes true during the last message is still seen.
        while (!condition()) {
            if (std::chrono::steady_clock::now() >= end)
                return false;
            if (!juce::dispatchNextMessageOnSystemQueue(true))
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }
    void* HostHandle() { return mHostWindow->getWindowHandle(); }

    // Holds the fixture's reference. A test that wants another kind of controller releases this
    // one and stores the new one here, so that TearDown gives back the right object.
    BaseController* mController = nullptr;
    std::unique_ptr<juce::Component> mHostWindow;
};

TEST_F(EditorViewTest, SizeQueriesBeforeAndAfterTheViewComponent)
{
    // A view with neither controller nor component has no size to tell, so both queries refuse and
    // do not follow a missing pointer.
    auto* bare = new VuvivBaseView(nullptr, nullptr, nullptr, nullptr);
    Steinberg::ViewRect r;
    EXPECT_EQ(bare->getSize(&r), Steinberg::kResultFalse);
    EXPECT_EQ(bare->checkSizeConstraint(&r), Steinberg::kResultFalse);
    bare->release();

    auto* view = mController->createView("editor");
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->getSize(nullptr), Steinberg::kResultFalse);
    ASSERT_EQ(view->getSize(&r), Steinberg::kResultTrue);
    auto* comp = mController->GetViewComponent();
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.right, comp->getWidth());
    EXPECT_EQ(r.bottom, comp->getHeight());
    // The host proposes 70 by 60 at (30, 40). The view keeps the corner and replaces the size with
    // that of its component, so the right edge becomes 30 plus the width.
    Steinberg::ViewRect proposed(30, 40, 100, 100);
    ASSERT_EQ(view->checkSizeConstraint(&proposed), Steinberg::kResultTrue);
    EXPECT_EQ(proposed.left, 30);
    EXPECT_EQ(proposed.top, 40);
    EXPECT_EQ(proposed.right, 30 + comp->getWidth());
    EXPECT_EQ(proposed.bottom, 40 + comp->getHeight());
    view->release();
}

// The editor goes with terminate: its widgets follow parameters and
// browsers that terminate takes down.
TEST_F(EditorViewTest, TerminateReleasesTheEditor)
{
    auto* view = mController->createView("editor");
    ASSERT_NE(view, nullptr);
    ASSERT_NE(mController->GetViewComponent(), nullptr);
    // The host gives its view back first. The controller still holds the view component at this
    // point, and terminate is what drops it; the fixture's own reference is released later in
    // TearDown.
    view->release();
    mController->terminate();
    EXPECT_EQ(mController->GetViewComponent(), nullptr);
}

TEST_F(EditorViewTest, PlatformTypesAndRefusedAttachments)
{
    auto* view = mController->createView("editor");
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->isPlatformTypeSupported("X11EmbedWindowID"), Steinberg::kResultTrue);
    EXPECT_EQ(view->isPlatformTypeSupported("HWND"), Steinberg::kResultFalse);
    // One character more than the supported name: the whole string has to match, so a comparison
    // of the beginning alone would fail here.
    EXPECT_EQ(view->isPlatformTypeSupported("X11EmbedWindowIDx"), Steinberg::kResultFalse);
    EXPECT_EQ(view->isPlatformTypeSupported(nullptr), Steinberg::kResultFalse);
    // Being attached needs both a parent window and a supported type. Each of these two calls has
    // one of them right and one wrong.
    EXPECT_EQ(view->attached(nullptr, "X11EmbedWindowID"), Steinberg::kResultFalse);
    EXPECT_EQ(view->attached(HostHandle(), "HWND"), Steinberg::kResultFalse);
    view->release();
}

TEST_F(EditorViewTest, OpenCloseReopenKeepsTheViewComponent)
{
    std::vector<int> order;
    // Actions queued while no editor exists. Creating the view runs them in the order they came
    // in, and running them empties the queue.
    mController->QueueEditorAction([&](BaseController&) { order.push_back(1); });
    mController->QueueEditorAction([&](BaseController&) { order.push_back(2); });

    // Declared before the views, so it lives longer than any use they make of it.
    RecordingFrame frame;
    auto* first = mController->createView("editor");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    EXPECT_EQ(mController->GetQueuedEditorActionCount(), 0u);
    auto* comp = mController->GetViewComponent();
    EXPECT_EQ(comp->getName(), "VUVIV_VIEW_COMP");
    first->setFrame(&frame);
    ASSERT_EQ(first->attached(HostHandle(), "X11EmbedWindowID"), Steinberg::kResultTrue);
    Pump();
    EXPECT_TRUE(mController->IsSlotGuiVisible(0));
    auto* firstView = mController->GetPlugView();
    EXPECT_TRUE(firstView->isOnDesktop());
    EXPECT_EQ(comp->getParentComponent(), firstView);
    EXPECT_EQ(first->removed(), Steinberg::kResultTrue);
    // Hosts may report the removal more than once, so a second call must find nothing left to undo
    // and still succeed.
    EXPECT_EQ(first->removed(), Steinberg::kResultTrue);  // harmless twice
    EXPECT_FALSE(mController->IsSlotGuiVisible(0));
    // The view lets go of the frame before its last release. Afterwards the controller must not
    // keep a pointer to the view, which the next check shows.
    first->setFrame(nullptr);
    first->release();
    EXPECT_EQ(mController->GetPlugView(), nullptr);

    // Reopening: a new view around the same component; nothing left to run.
    mController->QueueEditorAction([&](BaseController&) { order.push_back(3); });
    auto* second = mController->createView("editor");
    ASSERT_NE(second, nullptr);
    // The component belongs to the controller and not to the view. Closing the window destroys the
    // view only, so the GUI does not have to be built again on reopening.
    EXPECT_EQ(mController->GetViewComponent(), comp);
    // Only the new action ran; 1 and 2 were taken off the queue at the first opening and must not
    // run again.
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    ASSERT_EQ(second->attached(HostHandle(), "X11EmbedWindowID"), Steinberg::kResultTrue);
    Pump();
    EXPECT_EQ(comp->getParentComponent(), mController->GetPlugView());
    second->removed();
    second->release();
}

// A MIDI output whose ports never open.
struct ClosedPortOutput : OutputMidiManager
{
    // Counts the calls of OpenControllerPort, which shows whether a retry has really been made.
    int attempts = 0;
    bool OpenControllerPort(const std::string&) override
    {
        ++attempts;
        return false;
    }
    // The text becomes the message of the popup, so the test can tell which port name it was asked
    // about.
    std::string DescribePortProblem(const std::string& port) const override { return "no port " + port; }
};

// Its editor builds the popups and buttons of a product's GUI.
class NamedHostController : public BaseController
{
public:
    void SetHostName(const std::string& name) { mHostName = name; }
    // The base class makes the builder, and the popup and button elements are added to its
    // registry before it is returned. They have to be known before the GUI file is read, since the
    // build fails on an element that is not registered.
    std::unique_ptr<GuiBuilder> CreateUIBuilder(uint32_t slot, JuceKorvaneLib::DeclarativeUI::SmartComponent* root) override
    {
        std::unique_ptr<GuiBuilder> builder = BaseController::CreateUIBuilder(slot, root);
        JuceKorvaneLib::RegisterPopupElements(builder->GetElementRegistry());
        JuceKorvaneLib::RegisterButtonElements(builder->GetElementRegistry());
        return builder;
    }
};

// The question is the editor's own message popup, as the GUI file declares it.
TEST_F(EditorViewTest, PortRetryQuestionWaitsForTheEditorAndRetries)
{
    namespace fs = std::filesystem;
    // A folder per process, so that parallel runs do not share it. The parent is what is removed
    // at the end, together with the resources folder inside it.
    const fs::path resources = fs::temp_directory_path() / ("qv-retry-" + std::to_string(::getpid())) / "resources";
    fs::create_directories(resources);
    // The GUI file is looked up under the name of the loaded module. In a test that is the test
    // program itself, so the name is asked for and not written down.
    const std::string product = Korvane::ProductNameFromModulePath(Korvane::GetDyLibFullPath());
    std::ofstream(resources / (product + "_gui.xml"))
        << R"(<rootnode><resolutions><resolution name="100%" w="400" h="300"/></resolutions>)"
        << R"(<components x="0" y="0" w="400" h="300">)"
        << R"(<message-popup title="MessagePopup" x="20" y="20" w="360" h="200" bg-color="FF2A2A30">)"
        << R"(<smartcomponent title="MessagePopup Title" x="10" y="5" w="340" h="30" text-color="FFFFFFFF"/>)"
        << R"(<smartcomponent title="MessagePopup Message" x="10" y="50" w="340" h="50" text-color="FFE0E0E0" text-multiline="1"/>)"
        << R"(<ibutton title="MessagePopup Buttons 1" x="20" y="150" w="80" h="30" text-color="FFFFFFFF"/>)"
        << R"(<ibutton title="MessagePopup Buttons 2" x="110" y="150" w="80" h="30" text-color="FFFFFFFF"/>)"
        << "</message-popup></components></rootnode>";
    // One object for the whole process. The former folder is remembered because later tests in the
    // same program read from it.
    Korvane::Resources& shared = Korvane::Resources::GetInstance();
    const std::string previousResources = shared.GetResourcesFolder();
    shared.SetResourcesFolder(resources.string());
    shared.AddNewResourcesPath(resources.string());

    mController->release();
    auto* controller = new NamedHostController();
    mController = controller;
    Steinberg::IPlugView* view = nullptr;
    // Runs on every way out, also when a failed ASSERT returns early. The view goes first, while
    // the controller and the files it was built from still exist.
    const juce::ScopeGuard cleanUp{[&] {
        if (view != nullptr)
            view->release();
        shared.SetResourcesFolder(previousResources);
        std::error_code ec;
        fs::remove_all(resources.parent_path(), ec);
    }};
    auto out = std::make_unique<ClosedPortOutput>();
    // The manager is moved into the controller below. This reference keeps it in reach of the test
    // and stays valid as long as the controller keeps the manager.
    ClosedPortOutput& ports = *out;
    out->Definitions().push_back({"Pocklet 3", 0x200, {"Pocklet 3 MIDI"}, {}, {}});
    out->SetCurrentControllerName("Pocklet 3");
    controller->SetOutputMidiManager(std::move(out));
    std::vector<std::pair<int, std::function<void()>>> delayed;
    // Keeps the delay and the step instead of waiting. The test can then check the 200 ms as a
    // number and run the retry at a moment of its choosing.
    controller->SetDelayedCallRunner([&](int ms, std::function<void()> run) { delayed.emplace_back(ms, std::move(run)); });

    // No editor yet: the question waits for the next one.
    controller->OpenMidiControllerPort("Pocklet 3");
    // The port has been tried and has failed, and the question is held as an editor action.
    // Creating the view runs it, so the popup is already visible when createView returns.
    EXPECT_EQ(controller->GetQueuedEditorActionCount(), 1u);
    view = controller->createView("editor");
    ASSERT_NE(view, nullptr);
    ASSERT_NE(controller->GetUIBuilder(), nullptr);
    auto* popup = dynamic_cast<JuceKorvaneLib::MessagePopup*>(
        controller->GetUIBuilder()->GetShared().mComponents.at("MessagePopup"));
    ASSERT_NE(popup, nullptr) << "the editor was not built from " << product << "_gui.xml";
    EXPECT_TRUE(popup->isVisible());
    EXPECT_EQ(popup->GetType(), JuceKorvaneLib::IMessagePopup::Error);
    EXPECT_EQ(popup->GetPopupTitle(), "Information");
    EXPECT_EQ(popup->GetPopupMessage(), "no port Pocklet 3 MIDI");
    EXPECT_EQ(popup->GetPopupButtonText(1), "Retry");
    EXPECT_EQ(popup->GetPopupButtonText(2), "Cancel");

    // Cancel closes it; nothing is tried again.
    popup->ClickPopupButton(2);
    EXPECT_FALSE(popup->isVisible());
    EXPECT_TRUE(delayed.empty());
    // With the editor open the question comes at once; Retry closes it and
    // tries again 200 ms later, and a second failure asks again.
    controller->OpenMidiControllerPort("Pocklet 3");
    EXPECT_TRUE(popup->isVisible());
    // Read after the second question has come up, so the retry is measured against this number and
    // not against an assumed count of earlier tries.
    const int attempts = ports.attempts;
    popup->ClickPopupButton(1);
    EXPECT_FALSE(popup->isVisible());
    ASSERT_EQ(delayed.size(), 1u);
    EXPECT_EQ(delayed[0].first, 200);
    // Retry only schedules. Until the delayed step runs, no port is touched.
    EXPECT_EQ(ports.attempts, attempts);
    delayed[0].second();
    EXPECT_EQ(ports.attempts, attempts + 1);
    EXPECT_TRUE(popup->isVisible());
    popup->ClickPopupButton(2);

    // The maker's stand-alone application names the port itself.
    controller->SetHostName("Standalone Korvane");
    // In this host the name set here is used in the message, in place of the port name from the
    // definition and the manager's own description of the problem.
    ports.SetPortNames("Pocklet 3 Port", "");
    controller->OpenMidiControllerPort("Pocklet 3");
    EXPECT_EQ(popup->GetPopupMessage(), "Couldn't open port Pocklet 3 Port.");
    popup->ClickPopupButton(2);
}

// Its editor builds the help line of a product's GUI.
class HelpLineController : public BaseController
{
public:
    // Extends the builder after the base class has made it and before any file is read, as the
    // controller with the popups does.
    std::unique_ptr<GuiBuilder> CreateUIBuilder(uint32_t slot, JuceKorvaneLib::DeclarativeUI::SmartComponent* root) override
    {
        std::unique_ptr<GuiBuilder> builder = BaseController::CreateUIBuilder(slot, root);
        JuceKorvaneLib::RegisterHelpElements(builder->GetElementRegistry());
        return builder;
    }
};

// One parameter, id 7, that a widget of the test shows.
class HoverParamController : public JuceKorvaneLib::DeclarativeUI::IParameterController
{
public:
    // A fixed value. The test is about which parameter is hovered, so nothing here depends on the
    // value changing.
    float GetValue() const override { return 0.5f; }
    bool IsDiscrete() const override { return false; }
    int GetNbValues() const override { return 0; }
    float GetDefaultValue() const override { return 0.0f; }
    const std::string& GetName() const override { return mName; }
    std::string GetValueText() const override { return "0.5"; }
    const std::vector<std::string>& GetItemList() const override { return mItems; }
    void SetValueFromGui(float, bool) override {}
    // The id that the message manager has to report while the widget is hovered.
    int32_t GetParamId() const override { return 7; }

private:
    // A member and not a temporary, because GetName returns a reference to it.
    std::string mName = "Cutoff";
    std::vector<std::string> mItems;
};

class HoverParamGenerator : public JuceKorvaneLib::DeclarativeUI::IParameterControllerGenerator
{
public:
    // Makes a new controller on each call, whatever id is asked for, and keeps no pointer to it.
    // This is enough for a widget that is bound to a single parameter.
    JuceKorvaneLib::DeclarativeUI::IParameterController* CreateParameterController(
        int, JuceKorvaneLib::DeclarativeUI::SmartComponent*, JuceKorvaneLib::DeclarativeUI::IViewControlled*) override
    {
        return new HoverParamController();
    }
    void RebindParameterController(JuceKorvaneLib::DeclarativeUI::IParameterController*, int) override {}
};

class HoveredWidget : public JuceKorvaneLib::DeclarativeUI::SmartComponent,
                      public JuceKorvaneLib::DeclarativeUI::IViewControlled
{
public:
    // Binds the widget to parameter 7. The widget is both the component and the view that follows
    // the parameter, so it passes itself as the last argument.
    explicit HoveredWidget(HoverParamGenerator& generator)
        : SmartComponent("knob"), IViewControlled(&generator, std::vector<int>{7}, this)
    {
    }
    void UpdateViewFromModel(int) override {}
};

// The GUI stays when its window closes, and the pointer leaves with the
// window: the controller clears the parameter the help line was describing.
TEST_F(EditorViewTest, ClosingTheEditorClearsTheHoveredParameter)
{
    namespace fs = std::filesystem;
    const fs::path resources = fs::temp_directory_path() / ("qv-hover-" + std::to_string(::getpid())) / "resources";
    fs::create_directories(resources);
    const std::string product = Korvane::ProductNameFromModulePath(Korvane::GetDyLibFullPath());
    std::ofstream(resources / (product + "_gui.xml"))
        << R"(<rootnode><resolutions><resolution name="100%" w="400" h="300"/></resolutions>)"
        << R"(<sharedcomponents><messagemanager><multiple_params param="NO_PARAM"/>)"
        << R"(<multiple_params param="NO_PARAM"/></messagemanager></sharedcomponents>)"
        << R"(<components x="0" y="0" w="400" h="300"/></rootnode>)";
    Korvane::Resources& shared = Korvane::Resources::GetInstance();
    const std::string previousResources = shared.GetResourcesFolder();
    shared.SetResourcesFolder(resources.string());
    shared.AddNewResourcesPath(resources.string());
    // The fonts of the window come from the usual folder.
    shared.AddNewResourcesPath(previousResources);

    // The new controller comes first: the last one to go takes the
    // toolkit, and the host window with it.
    BaseController* previous = mController;
    mController = new HelpLineController();
    // Gives back the fixture's former controller while the new one is already alive, so the count
    // of instances does not drop to zero in between.
    previous->release();
    Steinberg::IPlugView* view = nullptr;
    const juce::ScopeGuard cleanUp{[&] {
        if (view != nullptr)
            view->release();
        shared.SetResourcesFolder(previousResources);
        std::error_code ec;
        fs::remove_all(resources.parent_path(), ec);
    }};
    view = mController->createView("editor");
    ASSERT_NE(view, nullptr);
    ASSERT_NE(mController->GetUIBuilder(), nullptr);
    auto* manager = dynamic_cast<JuceKorvaneLib::MessageManagerControlled*>(
        mController->GetUIBuilder()->GetShared().mComponents.at("Message Manager"));
    // The lookup above finds the component by its name, and the cast fails if the GUI file made
    // something of another type. Either way the test would say nothing about the hover.
    ASSERT_NE(manager, nullptr) << "the editor was not built from " << product << "_gui.xml";
    ASSERT_EQ(view->attached(HostHandle(), "X11EmbedWindowID"), Steinberg::kResultTrue);
    Pump();

    HoverParamGenerator generator;
    // The generator is declared before the widget and so outlives it. Both go out of scope before
    // the guard releases the view.
    HoveredWidget knob(generator);
    // Stands for the pointer entering the widget. The manager remembers the parameter, shows its
    // waiting text and starts the timer that will ask for the value.
    manager->SetHoveredParameter(&knob);
    EXPECT_EQ(manager->GetHoveredParamId(), 7);
    EXPECT_EQ(manager->GetEngineText(), JuceKorvaneLib::MessageManagerControlled::kWaiting);
    EXPECT_TRUE(manager->isTimerRunning(JuceKorvaneLib::MessageManager::kRequestTimer));

    // Closing has to undo all three: the remembered parameter becomes -1, the text is emptied and
    // the timer stops. A timer left running would ask about a widget that is no longer under the
    // pointer.
    view->removed();
    EXPECT_EQ(manager->GetHoveredParamId(), -1);
    EXPECT_EQ(manager->GetEngineText(), "");
    EXPECT_FALSE(manager->isTimerRunning(JuceKorvaneLib::MessageManager::kRequestTimer));
}

// The controller keyboard's status text is shown by the editor's status line,
// the component of the GUI file named for it; an empty text clears it.
TEST_F(EditorViewTest, TheKeyboardsStatusTextShowsOnTheEditorsStatusLine)
{
    namespace fs = std::filesystem;
    const fs::path resources = fs::temp_directory_path() / ("qv-status-" + std::to_string(::getpid())) / "resources";
    fs::create_directories(resources);
    const std::string product = Korvane::ProductNameFromModulePath(Korvane::GetDyLibFullPath());
    std::ofstream(resources / (product + "_gui.xml"))
        << R"(<rootnode><resolutions><resolution name="100%" w="400" h="100"/></resolutions>)"
        << R"(<components x="0" y="0" w="400" h="100" bg-color="FF202024">)"
        << R"(<label title="Hardware Status Text" x="10" y="10" w="380" h="24" text="" text-color="FFFFFFFF"/>)"
        << R"(</components></rootnode>)";
    Korvane::Resources& shared = Korvane::Resources::GetInstance();
    const std::string previousResources = shared.GetResourcesFolder();
    shared.SetResourcesFolder(resources.string());
    shared.AddNewResourcesPath(resources.string());
    shared.AddNewResourcesPath(previousResources);
    // The new controller comes first: the last one to go takes the toolkit.
    BaseController* previous = mController;
    mController = new BaseController();
    previous->release();
    // Before any editor the text is only kept.
    mController->SetHardwareStatusText("Cutoff 20 %");
    EXPECT_EQ(mController->GetHardwareStatusText(), "Cutoff 20 %");
    Steinberg::IPlugView* view = nullptr;
    const juce::ScopeGuard cleanUp{[&] {
        if (view != nullptr)
            view->release();
        shared.SetResourcesFolder(previousResources);
        std::error_code ec;
        fs::remove_all(resources.parent_path(), ec);
    }};
    view = mController->createView("editor");
    ASSERT_NE(view, nullptr);
    ASSERT_NE(mController->GetUIBuilder(), nullptr);
    const auto& components = mController->GetUIBuilder()->GetShared().mComponents;
    // The count is checked first because at() throws for a missing name, and that would hide the
    // message about the GUI file.
    ASSERT_EQ(components.count(BaseController::kHardwareStatusTextName), 1u)
        << "the editor was not built from " << product << "_gui.xml";
    JuceKorvaneLib::DeclarativeUI::SmartComponent* line = components.at(BaseController::kHardwareStatusTextName);
    ASSERT_EQ(view->attached(HostHandle(), "X11EmbedWindowID"), Steinberg::kResultTrue);
    Pump();

    mController->SetHardwareStatusText("Cutoff 50 %");
    // No messages are pumped between setting and reading: the line has the new text as soon as the
    // call returns.
    EXPECT_EQ(line->GetText(), "Cutoff 50 %");
    Pump();
    // Saves a picture of the editor for a person to look at; no check depends on it.
    if (juce::Component* editor = mController->GetViewComponent())
        Korvane::TestSupport::SaveArtefactPng(editor->createComponentSnapshot(editor->getLocalBounds()),
                                              "screens/editor-hardware-status-text.png");
    mController->SetHardwareStatusText("");
    EXPECT_EQ(line->GetText(), "");
    view->removed();
}

// A controller with a preset manager that records the part-GUI hooks.
class PartGuiController : public BaseController
{
public:
    // Gives the first two slots the same instrument, so that the editor counts as showing this
    // instrument.
    void UseInstrument(int32_t id)
    {
        mSlotInfo[0].mInstrumentId = id;
        mSlotInfo[1].mInstrumentId = id;
    }
    // With `store`, the browser is the sound store's.
    void UsePresetManager(bool store = false)
    {
        // The browser controllers made below take a reference to this manager. It therefore has to
        // exist first, and it becomes their owner.
        mPresetManager = std::make_unique<PresetManager>(this);
        if (store)
            mPresetManager->SetPresetBrowserController(std::make_unique<JuceKorvaneLib::SoundStoreController>(
                (std::filesystem::temp_directory_path() / "editorview-store-packs.db3").string(), &*mPresetManager));
        else
            mPresetManager->SetPresetBrowserController(
                std::make_unique<JuceKorvaneLib::PresetBrowserController>("", &*mPresetManager));
    }
    void ReleaseSlotGUI(uint32_t slot, bool) override { calls.push_back("release " + std::to_string(slot)); }
    // A multi's slot count, for the part-GUI release alone.
    uint32_t GetSlotCount() const override { return slotCount; }
    uint32_t slotCount = 1;
    // Notes the slot and whether the build was a light one, then reports what the test has chosen.
    // No GUI is made, so a success here means only that the controller believes there is one.
    bool BuildSlotGUI(uint32_t slot, bool light, bool) override
    {
        calls.push_back("build " + std::to_string(slot) + (light ? " light" : ""));
        return buildSucceeds;
    }
    // Fails by default, which is the case of a controller that cannot build the GUI of a part.
    bool buildSucceeds = false;
    std::vector<std::string> calls;
};

// Connects to a signal that the component knows only by name. The signature has to be given as
// template argument and must be exactly the declared one, as the cast throws otherwise. The
// function returns void because ASSERT can be used only in such functions.
template <class Sig, class F>
void ConnectSignal(JuceKorvaneLib::DeclarativeUI::SmartComponent& component, const std::string& name, F slot)
{
    JuceKorvaneLib::DeclarativeUI::SignalSlotEntry entry;
    ASSERT_TRUE(component.GetSignal(name, entry)) << name;
    boost::any_cast<boost::signals2::signal<Sig>*>(entry.mValue)->connect(slot);
}

// A GUI built in full answers the preset manager's request for a rebuild.
TEST_F(EditorViewTest, ABuiltGuiClearsThePendingRebuild)
{
    mController->release();
    auto* controller = new PartGuiController();
    mController = controller;
    controller->UsePresetManager();
    // Set by hand before the build, so the check below can only succeed if the build itself clears
    // it.
    controller->GetPresetManager()->SetGuiRebuildPending(true);
    ASSERT_TRUE(controller->BuildGUI(false));
    EXPECT_FALSE(controller->GetPresetManager()->IsGuiRebuildPending());
}

TEST_F(EditorViewTest, PartGuiOfTheShownInstrumentNeedsNoBuildWithOneSlot)
{
    mController->release();
    auto* controller = new PartGuiController();
    mController = controller;
    controller->UseInstrument(66);
    controller->UsePresetManager();
    // The build of a part follows its splash as a delayed step.
    std::vector<std::function<void()>> delayed;
    // Collects the delayed steps and checks their delay. Without it the test would have to wait,
    // and it could not look at the state between the splash and the build.
    controller->SetDelayedCallRunner([&delayed](int ms, std::function<void()> step) {
        EXPECT_EQ(ms, 100);
        delayed.push_back(std::move(step));
    });
    auto runDelayed = [&delayed] {
        // The list is moved out before any step runs. A step that schedules another one then adds
        // to the emptied list and not to the one being walked, and the new step waits for the next
        // call.
        auto steps = std::move(delayed);
        delayed.clear();
        for (auto& step : steps)
            step();
    };
    auto* view = controller->createView("editor");
    ASSERT_NE(view, nullptr);
    auto* comp = dynamic_cast<VuvivViewComp*>(controller->GetViewComponent());
    ASSERT_NE(comp, nullptr);
    std::vector<std::string> events;
    ConnectSignal<void(int)>(*comp, "CurrentSlotEdited", [&](int part) { events.push_back("edited " + std::to_string(part)); });
    ConnectSignal<void()>(*comp, "SlotLoaded", [&] { events.push_back("loaded"); });
    ConnectSignal<void()>(*comp, "CurrentGuiBuildInvalid", [&] { events.push_back("invalid"); });
    ConnectSignal<void(const std::string&)>(*comp, "CurrentGuiVariation",
                                            [&](const std::string& image) { events.push_back("splash " + image); });
    auto& preset = controller->GetPresetManager()->GetCurrentPreset();
    // Parts count from 1 and children from 0: part 1 holds instrument 66, the one the editor
    // shows, and part 2 holds 60.
    preset.mChildren.resize(2);
    preset.mChildren[0].mInstrumentId = 66;
    preset.mChildren[1].mInstrumentId = 60;
    const std::string other = JuceKorvaneLib::GetProductDisplayName(60, true);
    // The splash picture is named after the instrument. If both had the same display name, the
    // test could not tell the two parts apart.
    ASSERT_NE(other, JuceKorvaneLib::GetProductDisplayName(66, true));

    // The part holds the instrument the editor shows: nothing to build.
    controller->LoadPartGUI(1);
    EXPECT_EQ(events, (std::vector<std::string>{"edited 1", "loaded", "splash "}));
    EXPECT_TRUE(controller->calls.empty());

    // Another instrument: this controller cannot build it. Only the splash
    // shows until the delayed step builds.
    events.clear();
    controller->LoadPartGUI(2);
    EXPECT_EQ(events, (std::vector<std::string>{"edited 2", "splash images/instrument_splash/" + other + ".jpg"}));
    // The old GUI of the part is released at once, before the splash is shown for the delay. The
    // build is not yet noted.
    EXPECT_EQ(controller->calls, (std::vector<std::string>{"release 2"}));
    // The step tries the build and it fails. The part is still reported as loaded and the splash
    // ends, but the editor is told that its GUI is invalid, and what may have been built of part 2
    // is released again.
    runDelayed();
    EXPECT_EQ(events, (std::vector<std::string>{"edited 2", "splash images/instrument_splash/" + other + ".jpg",
                                                "loaded", "splash ", "invalid"}));
    EXPECT_EQ(controller->calls, (std::vector<std::string>{"release 2", "build 2", "release 2"}));

    // A controller that can build it keeps the name: the next load is free.
    controller->buildSucceeds = true;
    controller->calls.clear();
    events.clear();
    controller->LoadPartGUI(2);
    runDelayed();
    EXPECT_EQ(controller->calls, (std::vector<std::string>{"release 2", "build 2"}));
    EXPECT_EQ(events.back(), "splash ");
    controller->calls.clear();
    // Part 2 is now what the editor shows, so this load neither releases nor schedules anything.
    controller->LoadPartGUI(2);
    EXPECT_TRUE(controller->calls.empty());
    EXPECT_TRUE(delayed.empty());

    // A later load before the delayed step supersedes it: part 1 needs a
    // build, but part 2 (already shown) is asked for first, so none runs.
    controller->calls.clear();
    events.clear();
    // Part 1 is not shown any more, so its GUI is released and its build scheduled. The load of
    // part 2 that follows needs no build, and when the step for part 1 finally runs it finds
    // itself overtaken and does nothing.
    controller->LoadPartGUI(1);
    controller->LoadPartGUI(2);
    runDelayed();
    EXPECT_EQ(controller->calls, (std::vector<std::string>{"release 1"}));
    EXPECT_EQ(events.back(), "splash ");
    view->release();
}

TEST_F(EditorViewTest, ResizingReachesTheHostFrame)
{
    RecordingFrame frame;
    auto* view = mController->createView("editor");
    ASSERT_NE(view, nullptr);
    // The frame is set before the view is attached, the order in which hosts do it, so a resize
    // during attaching already has someone to ask.
    view->setFrame(&frame);
    ASSERT_EQ(view->attached(HostHandle(), "X11EmbedWindowID"), Steinberg::kResultTrue);
    // The GUI zooms: the host is asked for the new size.
    ASSERT_TRUE(mController->GetUIBuilder()->SetResolution("75%"));
    EXPECT_GE(frame.resizes, 1);
    EXPECT_EQ(frame.last.right, 900);
    EXPECT_EQ(frame.last.bottom, 600);
    Steinberg::ViewRect r;
    view->getSize(&r);
    EXPECT_EQ(r.right, 900);
    // The host sizing the view sizes the root view and the GUI with it.
    Steinberg::ViewRect hostSize(0, 0, 640, 480);
    // The other direction: here the host decides, and the view has to take a size that is not one
    // of the list.
    EXPECT_EQ(view->onSize(&hostSize), Steinberg::kResultTrue);
    EXPECT_EQ(mController->GetPlugView()->getWidth(), 640);
    view->removed();
    // The frame is on the stack, so the view must not keep its address beyond this test.
    view->setFrame(nullptr);
    view->release();
}

// A controller without a preset manager has nothing to rebuild with: the
// open GUI stays.
TEST_F(EditorViewTest, ARebuildWithoutAPresetManagerKeepsTheGui)
{
    auto* view = mController->createView("editor");
    ASSERT_NE(view, nullptr);
    // Kept to compare addresses: a refused rebuild must leave the very same builder in the
    // controller and in the view.
    GuiBuilder* before = mController->GetUIBuilder();
    ASSERT_NE(before, nullptr);
    EXPECT_FALSE(mController->RebuildGUI());
    EXPECT_EQ(mController->GetUIBuilder(), before);
    EXPECT_EQ(mController->GetPlugView()->GetUIBuilder(), before);
    view->release();
}

// The part GUIs go: those of every slot after the main one.
TEST_F(EditorViewTest, ThePartGuisOfEverySlotAfterTheMainOneAreReleased)
{
    mController->release();
    auto* controller = new PartGuiController();
    mController = controller;
    // With one slot there is only the main one, whose GUI is not a part GUI, so nothing is
    // released.
    controller->ReleasePartGUIs();
    EXPECT_TRUE(controller->calls.empty());
    controller->slotCount = 3;
    controller->ReleasePartGUIs();
    // The larger count is meant for the release alone. The controller is then taken down with the
    // count it was made with.
    controller->slotCount = 1;
    EXPECT_EQ(controller->calls, (std::vector<std::string>{"release 1", "release 2"}));
}

// A rebuild while the browser shows the sound store brings the store back
// with nothing chosen in its lists; with the store closed its choices stay.
TEST_F(EditorViewTest, ARebuildShowingTheStoreClearsItsChoices)
{
    BaseController* plain = mController;
    auto* controller = new PartGuiController();
    mController = controller;
    // True selects the sound store's browser controller, the one that has the library and cart
    // lists examined below.
    controller->UsePresetManager(true);
    plain->release();
    auto* store = dynamic_cast<JuceKorvaneLib::SoundStoreController*>(
        controller->GetPresetManager()->FindPresetBrowserController());
    ASSERT_NE(store, nullptr);
    auto* view = mController->createView("editor");
    ASSERT_NE(view, nullptr);
    // The closed store comes first. Its choices, one pack in the library and two in the cart, have
    // to survive the rebuild, while the round with the open store has to end with none in either
    // list.
    for (const bool open : {false, true})
    {
        SCOPED_TRACE(open);
        controller->GetPresetManager()->SetSoundStoreOpen(open);
        // Both lists are filled anew in each round, so the second round does not depend on what
        // the first one left.
        store->GetLibraryList().SetSelectedItems({"Pack A"}, false);
        store->GetCartList().SetSelectedItems({"Pack A", "Pack B"}, false);
        mController->RebuildGUI();
        EXPECT_EQ(store->GetLibraryList().GetSelectedCount(), open ? 0u : 1u);
        EXPECT_EQ(store->GetCartList().GetSelectedCount(), open ? 0u : 2u);
        // The rebuild leaves the store's own list as the current one in both rounds. The addresses
        // are compared because it has to be that very list and not one with equal contents.
        EXPECT_EQ(&store->GetCurrentList(), &store->GetStoreList());
    }
    controller->GetPresetManager()->SetSoundStoreOpen(false);
    view->release();
}

// A rebuild tells the browser controller that its view goes away before it
// replaces the GUI: the controller lets the old browser component go even
// while that component still exists. The view keeps the controller's MIDI
// assignments (and none without a controller).
TEST_F(EditorViewTest, ARebuildLetsTheBrowserControllerForgetItsView)
{
    BaseController* plain = mController;
    auto* controller = new PartGuiController();
    mController = controller;
    controller->UsePresetManager();
    plain->release();
    JuceKorvaneLib::PresetBrowserController* browser = controller->GetPresetManager()->FindPresetBrowserController();
    ASSERT_NE(browser, nullptr);
    auto* view = mController->createView("editor");
    ASSERT_NE(view, nullptr);
    // Both sides have to name the same object: a copy in the view would not see the assignments
    // learned later.
    EXPECT_EQ(controller->GetPlugView()->GetMidiAssignmentManager(), &controller->GetMidiConfigManager());
    JuceKorvaneLib::DeclarativeUI::SmartComponent oldBrowser("browser");
    // Stands for the browser component of the old GUI. It is on the stack and outlives the
    // rebuild, so its own destruction cannot be what clears the pointer.
    browser->SetBrowserComponent(&oldBrowser);
    ASSERT_EQ(browser->GetBrowserComponent(), &oldBrowser);
    mController->RebuildGUI();
    EXPECT_EQ(browser->GetBrowserComponent(), nullptr);
    view->release();

    // Without a controller there is no assignment manager to offer, and the answer is null.
    auto* alone = new VuvivBaseView(nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(alone->GetMidiAssignmentManager(), nullptr);
    alone->release();
}

// A rebuild (after a skin change) replaces the builder: the open view goes
// on with the new one, which knows the view for the next rebuild, and a size
// chosen through the view after it still reaches the host frame.
TEST_F(EditorViewTest, ARebuildHandsTheOpenViewItsNewBuilder)
{
    // The rebuild needs the preset manager of a running instance (the plain
    // controller goes after it is made: the last instance takes the
    // toolkit's windows with it).
    BaseController* plain = mController;
    auto* controller = new PartGuiController();
    mController = controller;
    controller->UsePresetManager();
    plain->release();
    RecordingFrame frame;
    auto* view = mController->createView("editor");
    ASSERT_NE(view, nullptr);
    view->setFrame(&frame);
    ASSERT_EQ(view->attached(HostHandle(), "X11EmbedWindowID"), Steinberg::kResultTrue);
    // The view itself is the same object throughout; only the builder behind it changes with each
    // rebuild.
    VuvivBaseView* shown = mController->GetPlugView();
    // The second round is the real proof of the link back: the rebuild finds the open view through
    // the builder that the first round made.
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round);
        mController->RebuildGUI();
        GuiBuilder* after = mController->GetUIBuilder();
        ASSERT_NE(after, nullptr);
        EXPECT_EQ(shown->GetUIBuilder(), after);
        EXPECT_EQ(after->GetBaseView(), shown);
    }
    // Goes through the view and its newest builder. A view still holding an old builder would not
    // bring the size of 900 by 600 to the frame.
    shown->SetResolution("75%");
    EXPECT_EQ(frame.last.right, 900);
    EXPECT_EQ(frame.last.bottom, 600);
    view->removed();
    view->setFrame(nullptr);
    view->release();
}

TEST_F(EditorViewTest, EveryBuildStartsWithTheControllersBuildOptions)
{
    const uint32_t options = JuceKorvaneLib::DeclarativeUI::UIBuilder::kStrictParamIds;
    // Set before the build, since a builder takes its options over when it is made.
    mController->SetGuiBuildOptions(options);
    // Builds the main slot's GUI without a view, so the options do not depend on an editor being
    // open.
    mController->RebuildSlotGui(0);
    GuiBuilder* builder = mController->GetUIBuilder();
    ASSERT_NE(builder, nullptr);
    EXPECT_EQ(builder->GetBuildOptions(), options);
    // The option is checked in the three places that use it: the builder, the build context that
    // its elements share and the debug flags of the root component.
    EXPECT_TRUE(builder->GetShared().mStrictParamIds);
    EXPECT_EQ(builder->GetRootComponent()->GetDebugFlags(), options);
}

// The main editor's builds check their parameter names; a build with case
// checks also records the components it used.
TEST_F(EditorViewTest, TheMainEditorsBuildFlagsFollowTheCaseCheck)
{
    using JuceKorvaneLib::DeclarativeUI::UIBuilder;
    // The check of parameter ids is on in both rounds. The case check adds the recording of used
    // components to it and does not replace it.
    for (const auto& [caseCheck, flags] :
         {std::pair{false, UIBuilder::kStrictParamIds},
          std::pair{true, UIBuilder::kStrictParamIds | UIBuilder::kRecordUsedComponents}})
    {
        mController->RebuildSlotGui(0, caseCheck);
        GuiBuilder* builder = mController->GetUIBuilder();
        ASSERT_NE(builder, nullptr) << caseCheck;
        EXPECT_EQ(builder->GetBuildOptions(), flags) << caseCheck;
        EXPECT_TRUE(builder->GetShared().mStrictParamIds) << caseCheck;
        EXPECT_EQ(builder->GetShared().mRecordUsedComponents, caseCheck);
    }
}

// The controller's host reaches the editor's build context: the preset
// toolbar and the editor's size updates read it there.
class HostTraitsController : public BaseController
{
public:
    using BaseController::SetHost;
    // Sets the two values directly, without any other work that recognising a host may involve, so
    // the name and the kind can be combined freely.
    void SetHost(const std::string& name, int32_t kind)
    {
        mHostName = name;
        mHostKind = kind;
    }
};

TEST_F(EditorViewTest, TheEditorsBuildContextKnowsTheHost)
{
    mController->release();
    auto* controller = new HostTraitsController();
    mController = controller;
    // The stand-alone flag needs the whole name. One case is longer than the known name and one is
    // shorter, so neither a comparison of the beginning nor a search within the name would give
    // these results.
    const struct {
        const char* name;
        int32_t kind;
        bool nks;
        bool standalone;
    } cases[] = {
        {"Standalone Korvane", 0, false, true},
        {"Standalone Korvane 2", 3, false, false},
        {"Standalone Korva", 7, true, false},
        {"Bitwig Studio", 11, true, false},
    };
    for (const auto& c : cases)
    {
        controller->SetHost(c.name, c.kind);
        if (c.nks)
            controller->GetNKSHostNotifier().SetVst2Host(
                [](int32_t opcode, int32_t, intptr_t, void* ptr, float) -> intptr_t {
                    if (opcode == NKSHostNotifier::kVst2Version)
                        return 2400;
                    return opcode == NKSHostNotifier::kVst2CanDo &&
                                   std::strcmp(static_cast<const char*>(ptr), "NIMKPIVendorSpecificCallbacks") == 0
                               ? 1
                               : 0;
                });
        else
            controller->GetNKSHostNotifier().SetVst2Host(nullptr);
        // The context is filled during a build, so every change of host needs a new build to
        // become visible in it.
        controller->RebuildSlotGui(0);
        GuiBuilder* builder = controller->GetUIBuilder();
        ASSERT_NE(builder, nullptr) << c.name;
        EXPECT_EQ(builder->GetShared().mStandalone, c.standalone) << c.name;
        EXPECT_EQ(builder->GetShared().mHostKind, c.kind) << c.name;
        EXPECT_EQ(builder->GetShared().mNksHost, c.nks) << c.name;
    }
    controller->GetNKSHostNotifier().SetVst2Host(nullptr);
}

TEST_F(EditorViewTest, HiddenHostWindowTurnsTheGuiInvisible)
{
    auto* view = mController->createView("editor");
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->attached(HostHandle(), "X11EmbedWindowID"), Steinberg::kResultTrue);
    auto* plugView = mController->GetPlugView();
    // The view asks the X server whether the host window is viewable: each
    // state shows once the server has mapped or unmapped the window.
    const auto editorVisible = [plugView](bool visible) {
        return PumpUntil([plugView, visible] {
            plugView->CheckHostWindow();
            return plugView->IsEditorVisible() == visible;
        });
    };
    EXPECT_TRUE(editorVisible(true)) << "waited 20 s for the editor to see its host window shown";
    mHostWindow->setVisible(false);
    EXPECT_TRUE(editorVisible(false)) << "waited 20 s for the editor to see its host window hidden";
    // The controller's view of the slot has to follow the window too, not just the view's own
    // flag.
    EXPECT_FALSE(mController->IsSlotGuiVisible(0));
    mHostWindow->setVisible(true);
    EXPECT_TRUE(editorVisible(true)) << "waited 20 s for the editor to see its host window shown again";
    EXPECT_TRUE(mController->IsSlotGuiVisible(0));
    view->removed();
    view->release();
}

// A click that another thread's request read into Xlib's queue (the OpenGL
// renderer's, while the editor draws frames) leaves the connection with
// nothing to read: the editor takes it all the same, from the queue.
TEST_F(EditorViewTest, AClickLeftInXlibsQueueReachesTheEditor)
{
    auto* view = mController->createView("editor");
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->attached(HostHandle(), "X11EmbedWindowID"), Steinberg::kResultTrue);
    // Time for the window to be mapped and for the events of its opening to be handled, so that
    // the click is the only input left to wait for.
    Pump(200);
    auto* plugView = mController->GetPlugView();
    ASSERT_NE(plugView, nullptr);
    ASSERT_NE(plugView->getWindowHandle(), nullptr);
    struct Presses : juce::MouseListener
    {
        // Counts presses, so that a click delivered twice is noticed as well as one that is lost.
        void mouseDown(const juce::MouseEvent&) override { ++downs; }
        void mouseUp(const juce::MouseEvent&) override { ++ups; }
        int downs = 0;
        int ups = 0;
    } presses;
    // True includes the nested components: the click goes to the middle of the editor, where a
    // child may receive it instead of the view itself.
    plugView->addMouseListener(&presses, true);
    const auto handle = reinterpret_cast<uintptr_t>(plugView->getWindowHandle());
    // Puts the press and the release into the queue, and fails if they are not the only thing that
    // would wake the editor. Without that the test could pass through the ordinary route of
    // reading the connection.
    ASSERT_TRUE(Testing::QueueClickOnToolkitConnection(handle, plugView->getWidth() / 2, plugView->getHeight() / 2))
        << "the click is not left in Xlib's queue alone";
    // The queue is read within a few of the editor's timer periods (waited
    // for in wall time).
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Waits for both halves of the click; the press may be handled in one round and the release in
    // a later one.
    while ((presses.downs == 0 || presses.ups == 0) && std::chrono::steady_clock::now() < end)
        Pump(10);
    EXPECT_EQ(presses.downs, 1) << "waited 10 s for the queued press to reach the editor";
    EXPECT_EQ(presses.ups, 1) << "waited 10 s for the queued release to reach the editor";
    // The listener is a local object, so the view must forget it before the test ends.
    plugView->removeMouseListener(&presses);
    view->removed();
    view->release();
}

TEST_F(EditorViewTest, ConsumedKeyAnswersOneKeyDown)
{
    auto* view = mController->createView("editor");
    ASSERT_NE(view, nullptr);
    auto* plugView = mController->GetPlugView();
    // No key has been consumed yet, so the host keeps this one.
    EXPECT_EQ(view->onKeyDown('a', 0, 0), Steinberg::kResultFalse);
    // The same key can arrive twice, through the toolkit's window and through the host. What the
    // editor consumes here is remembered for one call of onKeyDown, so the host does not act on it
    // too. The second call below shows that the memory is then used up.
    EXPECT_TRUE(plugView->keyPressed(juce::KeyPress('+', juce::ModifierKeys::ctrlModifier, '+')));
    EXPECT_EQ(view->onKeyDown('+', 0, 0), Steinberg::kResultTrue);
    EXPECT_EQ(view->onKeyDown('+', 0, 0), Steinberg::kResultFalse);
    // Ctrl+F without a preset browser: caught, logged, the key stays the editor's.
    EXPECT_TRUE(plugView->keyPressed(juce::KeyPress('f', juce::ModifierKeys::ctrlModifier, 'f')));
    view->release();
}

// Alt+L switches logging on for the session: the configuration on the
// user's desktop, written into a file named after the product's display
// name, whatever the module file is called; the editor's help line says so.
TEST_F(EditorViewTest, AltLWritesTheSessionLogUnderTheProductsDisplayName)
{
    // Serves as desktop, working folder and resources folder at once, so everything the test
    // writes can be removed in one go.
    const auto folder = std::filesystem::temp_directory_path() / ("qv-sessionlog-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder / "Desktop");
    std::ofstream(folder / "Desktop" / "sdk.log.conf") << "ExtendedFilename 0\nsessionprobe debug\n";
    // Points the desktop folder at the temporary one for the length of this test, so the user's
    // own desktop is neither read nor changed.
    const Korvane::TestSupport::ScopedEnv desktop("XDG_DESKTOP_DIR", (folder / "Desktop").string().c_str());
    const auto workingFolder = std::filesystem::current_path();
    // The log file is opened by a plain name, so it is written where the process stands. That is
    // why the file is looked for in this folder below.
    std::filesystem::current_path(folder);
    // An editor with a help line.
    std::filesystem::create_directories(folder / "resources");
    const std::string product = Korvane::ProductNameFromModulePath(Korvane::GetDyLibFullPath());
    std::ofstream(folder / "resources" / (product + "_gui.xml"))
        << R"(<rootnode><resolutions><resolution name="100%" w="400" h="300"/></resolutions>)"
        << R"(<sharedcomponents><messagemanager popup-active="0"/></sharedcomponents>)"
        << R"(<components x="0" y="0" w="400" h="300">)"
        << R"(<autoscroll-label title="Toolbar_bottom_Description" x="0" y="280" w="400" h="20"/>)"
        << R"(</components></rootnode>)";
    Korvane::Resources& shared = Korvane::Resources::GetInstance();
    const std::string previousResources = shared.GetResourcesFolder();
    shared.SetResourcesFolder((folder / "resources").string());
    shared.AddNewResourcesPath((folder / "resources").string());
    shared.AddNewResourcesPath(previousResources);
    // Puts the resources folder back on every way out, also after a failed ASSERT.
    const juce::ScopeGuard resources{[&] { shared.SetResourcesFolder(previousResources); }};
    BaseController* previous = mController;
    mController = new HelpLineController();
    previous->release();

    auto* view = mController->createView("editor");
    ASSERT_NE(view, nullptr);
    auto* plugView = mController->GetPlugView();
    EXPECT_TRUE(plugView->keyPressed(juce::KeyPress('l', juce::ModifierKeys::altModifier, 'l')));
    CLog& log = CLog::GetInstance();
    // Built from the display name by the same call the product uses for its own id, since the
    // module here is the test program and has another name.
    const std::string name = JuceKorvaneLib::GetProductDisplayName(JuceKorvaneLib::kOwnProductId, true) + "_Log.txt";
    EXPECT_NE(JuceKorvaneLib::GetProductDisplayName(JuceKorvaneLib::kOwnProductId, true), "");
    EXPECT_EQ(log.GetOutputFileName(), name);
    EXPECT_TRUE(log.IsOutputRedirected());
    EXPECT_TRUE(std::filesystem::exists(folder / name));
    // The category exists only in the configuration written above, so finding it shows that this
    // very file was read.
    EXPECT_TRUE(log.HasCategory("sessionprobe")) << "the desktop's configuration was not read";
    ASSERT_NE(plugView->GetUIBuilder(), nullptr);
    JuceKorvaneLib::MessageManager* display = plugView->GetUIBuilder()->GetNotificationDisplay();
    ASSERT_NE(display, nullptr) << "the editor was not built from " << product << "_gui.xml";
    ASSERT_NE(display->GetDescriptionLabel(), nullptr);
    EXPECT_EQ(display->GetDescriptionLabel()->GetCurrentDrawable().GetText(), "Logs activated on this session.");
    EXPECT_TRUE(display->isTimerRunning(JuceKorvaneLib::MessageManager::kHoldTimer));
    // The notice has to leave by itself. Messages are pumped because its timer needs them, for up
    // to the default 20 seconds.
    EXPECT_TRUE(PumpUntil([display] { return display->GetDescriptionLabel()->GetCurrentDrawable().GetText().empty(); }))
        << "the notice stays";
    view->release();

    // Back to the console for the tests that follow in this process.
    std::ofstream(folder / "quiet.conf") << "\n";
    {
        // The configuration is replaced under the log's own lock, so no other thread writes a line
        // while the output is being switched.
        std::lock_guard<std::mutex> guard(log.GetLock());
        log.LoadConf((folder / "quiet.conf").string(), "", false);
    }
    EXPECT_FALSE(log.IsOutputRedirected());
    // The process leaves the folder before it is removed, so that later tests do not stand in a
    // folder that is gone.
    std::filesystem::current_path(workingFolder);
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}

// Shift+D opens the debug window while the marker file exists, and closes
// it again; without the marker the key is not the editor's.
TEST_F(EditorViewTest, ShiftDOpensAndClosesTheDebugWindowInDebugMode)
{
    const auto data = std::filesystem::temp_directory_path() / ("qv-debugmode-" + std::to_string(::getpid()));
    std::filesystem::create_directories(data / "Korvane");
    // The marker file is looked for below this folder, so the test decides about the debug mode
    // and a marker on the machine has no influence.
    const Korvane::TestSupport::ScopedEnv programData("KORVANE_PROGRAMDATA", data.string().c_str());
    // Has to come before the key is pressed: it supplies the window of the debug tools, the type
    // that is checked for below.
    JuceKorvaneLib::Debug::InstallDebugWindow();
    // The rebuild below needs the preset manager of a running instance.
    BaseController* plain = mController;
    auto* withPresets = new PartGuiController();
    mController = withPresets;
    withPresets->UsePresetManager();
    plain->release();
    auto* view = mController->createView("editor");
    ASSERT_NE(view, nullptr);
    auto* plugView = mController->GetPlugView();
    ASSERT_NE(plugView->GetUIBuilder(), nullptr);
    const juce::KeyPress shiftD('D', juce::ModifierKeys::shiftModifier, 'D');
    // Refused, not just without effect: without the marker the host gets the key and no window is
    // made.
    EXPECT_FALSE(plugView->keyPressed(shiftD));
    EXPECT_EQ(plugView->GetUIBuilder()->GetDebugWindow(), nullptr);

    // Written while the editor is open. The next key press already finds it, so the marker is
    // looked up on each press and not once at the start.
    std::ofstream(data / "Korvane" / "debugmode.txt") << "on";
    EXPECT_TRUE(plugView->keyPressed(shiftD));
    auto* window = dynamic_cast<JuceKorvaneLib::Debug::DebugWindow*>(plugView->GetUIBuilder()->GetDebugWindow());
    ASSERT_NE(window, nullptr) << "the debug window of the tools, not a stand-in";
    EXPECT_EQ(window->getName(), "Debug Tool Window");
    EXPECT_NE(window->GetController().GetMover().GetRow("x"), nullptr);

    // The window works on the editor's own view: the repaint zones and the
    // rebuild.
    auto& controller = window->GetController();
    ASSERT_EQ(controller.GetRootView(), plugView);
    ASSERT_NE(plugView->GetViewComp(), nullptr);
    // A complete click without modifiers at (5, 5) of the component: the buttons act on a press
    // followed by a release.
    const auto click = [](JuceKorvaneLib::DeclarativeUI::SmartComponent& c) {
        const auto e = JuceKorvaneLib::MakeSimulatedMouseEvent(JuceKorvaneLib::SimulatedMouseParams{5, 5, &c, 5, 5, 0});
        c.mouseDown(e);
        c.mouseUp(e);
    };
    // The button is a switch. The first click turns the repaint zones on and the second turns them
    // off.
    click(controller.GetRepaintButton());
    EXPECT_TRUE(plugView->GetViewComp()->GetRepaintDebug());
    click(controller.GetRepaintButton());
    EXPECT_FALSE(plugView->GetViewComp()->GetRepaintDebug());
    EXPECT_FALSE(plugView->IsRebuildPending());
    // The click only marks the rebuild as pending. The button belongs to the window that the
    // rebuild closes, so the rebuild must not run while the click is still being handled.
    click(controller.GetRebuildButton());
    EXPECT_TRUE(plugView->IsRebuildPending());

    // The rebuild closes the window with the old editor and opens it again
    // where it was.
    window->setBounds(150, 120, 500, 680);
    // Kept only to be compared. The rebuild destroys this builder, so the pointer must not be
    // followed afterwards.
    const auto* oldBuilder = plugView->GetUIBuilder();
    plugView->RebuildGui();
    ASSERT_NE(plugView->GetUIBuilder(), oldBuilder);
    // The window pointer from before is no longer valid, so the new window is fetched from the new
    // builder.
    window = dynamic_cast<JuceKorvaneLib::Debug::DebugWindow*>(plugView->GetUIBuilder()->GetDebugWindow());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->getBounds(), juce::Rectangle<int>(150, 120, 500, 680));
    EXPECT_EQ(window->GetController().GetRootView(), plugView);

    EXPECT_TRUE(plugView->keyPressed(shiftD));
    EXPECT_EQ(plugView->GetUIBuilder()->GetDebugWindow(), nullptr);
    view->release();
    std::error_code ec;
    std::filesystem::remove_all(data, ec);
}

// With the debug window open on a running editor, the widget editor previews
// a component picked with Alt+click: a new builder of the product's GUI
// builds it, centred, against the product's GUI file.
TEST_F(EditorViewTest, TheWidgetEditorPreviewsAComponentPickedInTheEditor)
{
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / ("qv-preview-" + std::to_string(::getpid()));
    const fs::path resources = folder / "resources";
    fs::create_directories(folder / "data" / "Korvane");
    std::ofstream(folder / "data" / "Korvane" / "debugmode.txt") << "on";
    fs::create_directories(resources / "gui_xml");
    // The widget editor builds its own window from these files. They are copied next to the
    // product's GUI file because the resources folder is replaced for this test.
    fs::copy(fs::path(QV_SHIPPED_RESOURCES) / "gui_xml" / "gui-widget-editor-generated.xml", resources / "gui_xml");
    fs::copy(fs::path(QV_SHIPPED_RESOURCES) / "gui_xml" / "widgetEditorTemplatesGenerated",
             resources / "gui_xml" / "widgetEditorTemplatesGenerated", fs::copy_options::recursive);
    // The product's GUI file, named after this program as the plug-in's is
    // named after its module.
    const std::string product = Korvane::ProductNameFromModulePath(Korvane::GetDyLibFullPath());
    // One component with a fixed size of 60 by 30 and a colour that comes from a style and not
    // from the component itself. The preview therefore has to know the product's styles to show it
    // correctly.
    std::ofstream(resources / (product + "_gui.xml"))
        << R"(<rootnode><resolutions><resolution name="100%" w="400" h="300"/></resolutions>)"
        << R"(<predefined-styles><predefined-style title="look" bg-color="FF20C040"/></predefined-styles>)"
        << R"(<components x="0" y="0" w="400" h="300">)"
        << R"(<component title="picked" x="10" y="10" w="60" h="30" predefined-style="look"/>)"
        << "</components></rootnode>";
    const Korvane::TestSupport::ScopedEnv programData("KORVANE_PROGRAMDATA", (folder / "data").string().c_str());
    Korvane::Resources& shared = Korvane::Resources::GetInstance();
    const std::string previousResources = shared.GetResourcesFolder();
    shared.SetResourcesFolder(resources.string());
    shared.AddNewResourcesPath(resources.string());
    JuceKorvaneLib::Debug::InstallDebugWindow();

    // An instance made now finds its GUI file there; its preset manager
    // makes the previews' builders.
    auto* controller = new BaseController();
    controller->CreatePresetManager();
    Steinberg::IPlugView* view = nullptr;
    // The order matters: the view is removed and released first, then the preset manager, then the
    // controller that both depend on, and only then the files.
    const juce::ScopeGuard cleanUp{[&] {
        if (view != nullptr)
        {
            view->removed();
            view->release();
        }
        controller->ReleasePresetManager();
        controller->release();
        shared.SetResourcesFolder(previousResources);
        std::error_code ec;
        fs::remove_all(folder, ec);
    }};
    view = controller->createView("editor");
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->attached(HostHandle(), "X11EmbedWindowID"), Steinberg::kResultTrue);
    Pump(200);
    auto* plugView = controller->GetPlugView();
    ASSERT_NE(plugView->GetViewComp(), nullptr);
    // Searches the children at every depth, as the component sits below the root element of the
    // file.
    JuceKorvaneLib::DeclarativeUI::SmartComponent* picked = plugView->GetViewComp()->GetChild("picked", true);
    ASSERT_NE(picked, nullptr) << "the editor was not built from " << product << "_gui.xml";

    EXPECT_TRUE(plugView->keyPressed(juce::KeyPress('D', juce::ModifierKeys::shiftModifier, 'D')));
    auto* window = dynamic_cast<JuceKorvaneLib::Debug::DebugWindow*>(plugView->GetUIBuilder()->GetDebugWindow());
    ASSERT_NE(window, nullptr);
    auto& tools = window->GetController();
    tools.OpenWidgetEditor();
    auto* editorWindow = dynamic_cast<JuceKorvaneLib::Debug::WidgetEditorWindow*>(tools.GetWidgetEditorWindow());
    ASSERT_NE(editorWindow, nullptr);
    ASSERT_TRUE(editorWindow->IsBuilt());
    // An Alt+click inside the picked component. The same click without the modifier is ordinary
    // input for the component and selects nothing in the tools.
    const auto alt = JuceKorvaneLib::MakeSimulatedMouseEvent(
        JuceKorvaneLib::SimulatedMouseParams{5, 5, picked, 5, 5, juce::ModifierKeys::altModifier});
    picked->mouseDown(alt);
    picked->mouseUp(alt);
    // The selection comes first: the preview examined below is built for whatever is selected
    // here.
    ASSERT_EQ(tools.GetSelected(), picked);

    auto* panel = editorWindow->GetEditor().GetAdvancedPanel();
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(panel->GetPreviewer(), nullptr);
    EXPECT_NE(panel->GetPreviewer()->GetBuilder(), nullptr);
    // The preview area lies inside the widget editor. The component searched for in it has the
    // same title as the original but is a new object made by the preview's own builder.
    auto* preview = editorWindow->GetEditor().GetChild("widget-previewer", true);
    ASSERT_NE(preview, nullptr);
    EXPECT_NE(preview->GetText(), JuceKorvaneLib::Debug::kPreviewNotAvailable);
    auto* shown = preview->GetChild("picked", true);
    ASSERT_NE(shown, nullptr) << preview->GetText();
    // The original sits at (10, 10), so the position shows that the preview places the component
    // itself. The size, in contrast, has to be the one from the file.
    EXPECT_EQ(shown->getBounds().getCentre(), preview->getLocalBounds().getCentre());
    EXPECT_EQ(shown->getWidth(), 60);
    EXPECT_EQ(shown->getHeight(), 30);

    // The preview as the author sees it on the component editor's panel: the
    // picked component in its style's colour in the middle of the preview.
    auto& editor = editorWindow->GetEditor();
    auto* panelButton = editor.GetChild("open-advanced-editor-panel-button", true);
    ASSERT_NE(panelButton, nullptr);
    const auto click =
        JuceKorvaneLib::MakeSimulatedMouseEvent(JuceKorvaneLib::SimulatedMouseParams{5, 5, panelButton, 5, 5, 0});
    panelButton->mouseDown(click);
    panelButton->mouseUp(click);
    // The panel must be open before the picture is taken, as hidden components are not painted.
    ASSERT_TRUE(editor.GetChild("advanced-editor-panel", true)->isVisible());
    const juce::Image picture = Korvane::TestSupport::PaintAndSave(editor, "wrapperlib/widget-editor-preview.png");
    // The centre is converted into the coordinates of the editor, because the picture shows the
    // whole editor and not only the preview.
    const auto centre = editor.getLocalPoint(preview, preview->getLocalBounds().getCentre());
    // The style's background colour from the GUI file, fully opaque. A preview built without the
    // product's styles would show another colour here.
    EXPECT_EQ(picture.getPixelAt(centre.x, centre.y).getARGB(), 0xFF20C040u);

    EXPECT_TRUE(plugView->keyPressed(juce::KeyPress('D', juce::ModifierKeys::shiftModifier, 'D')));
    EXPECT_EQ(plugView->GetUIBuilder()->GetDebugWindow(), nullptr);
}

// Only the first instance of the process reports how long the module took to
// reach its first message-thread task; a second one made while it lives does
// not. Their dumps hold "Boot first message" once between them.
TEST_F(EditorViewTest, OnlyTheFirstInstanceReportsItsBootFirstMessage)
{
    // Made while the fixture's controller is alive, which makes it the second instance of the
    // process and not a new first one.
    auto* second = new BaseController();
    // The measurement ends with the first task on the message thread, so messages have to be
    // handled before the statistics are written.
    Pump(200);
    const auto folder = std::filesystem::temp_directory_path() / ("qv-boot-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    int reports = 0;
    for (BaseController* controller : {mController, second})
    {
        const std::string path = (folder / (controller == mController ? "first.json" : "second.json")).string();
        // Each instance writes its own file. With a shared one the second dump would replace the
        // first and the count would prove nothing.
        controller->GetPerformanceManager()->DumpStatistics(path, {false, false, true, false, true});
        std::ifstream in(path);
        const nlohmann::json document = nlohmann::json::parse(in);
        for (const auto& point : document.at("testSuites").at(0).at("tests").at(0).at("dataPoints"))
            if (point.at("name") == "Boot first message")
            {
                ++reports;
                EXPECT_EQ(controller, mController);
                EXPECT_EQ(point.at("unit"), "s");
                EXPECT_GT(point.at("values").at(0).get<float>(), 0.0f);
            }
    }
    // Counted over both files, so the test fails if the second instance reports too and also if
    // none does.
    EXPECT_EQ(reports, 1);
    second->release();
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}

// The changes a parameter's listeners hear.
struct HeardChanges : IParamListener
{
    std::vector<std::pair<float, int32_t>> heard;  // value, source
    void ParamChangedNotification(uint32_t, const ParamValue& value, int32_t source) override
    {
        // A value that is not a float is noted as -1, which no expected value here equals, so a
        // wrong type shows up as a failed comparison.
        heard.emplace_back(value.IsFloat() ? value.GetFloat() : -1.0f, source);
    }
};

// Opening the editor: its widgets hear every parameter's value again, and
// the opening is timed for the instance's recorder.
TEST_F(EditorViewTest, OpeningRenotifiesTheValuesAndIsTimed)
{
    mController->release();
    auto* controller = new testsupport::TestController();
    mController = controller;
    static std::atomic<int32_t> next{3950};
    testsupport::FixtureInstrument instrument(next);
    const uint32_t cutoff = instrument.made.Vst(testsupport::Float("Cutoff", 0.25f));
    controller->Load(instrument.id);
    HeardChanges heard;
    // The listener is added after the instrument is loaded, so it hears what the opening of the
    // editor causes and not the changes of the loading.
    controller->Listen(cutoff, &heard);
    const auto folder = std::filesystem::temp_directory_path() / ("qv-openview-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);

    auto* view = controller->createView("editor");
    ASSERT_NE(view, nullptr);
    // Exactly one notification with the unchanged value of 0.25. Its source is internal, which
    // keeps it apart from a change made by the user or the host.
    EXPECT_EQ(heard.heard, (std::vector<std::pair<float, int32_t>>{{0.25f, kInternal}}));
    // The opening's time is one of the instance's measurements.
    const std::string dump = (folder / "stats.json").string();
    controller->GetPerformanceManager()->DumpStatistics(dump, {false, false, true, false, true});
    std::ifstream in(dump);
    const nlohmann::json document = nlohmann::json::parse(in);
    int timed = 0;
    for (const auto& point : document.at("testSuites").at(0).at("tests").at(0).at("dataPoints"))
        if (point.at("name") == "BaseController::createView")
        {
            ++timed;
            EXPECT_EQ(point.at("unit"), "ms");
        }
    // One opening gives one measurement: none would mean that it is not timed, and two that a
    // nested call is counted again.
    EXPECT_EQ(timed, 1);
    view->release();
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}

TEST_F(EditorViewTest, EditorDestroyedWithoutViewOrArgument)
{
    mController->editorDestroyed(nullptr);  // no view: logs only
    auto* view = mController->createView("editor");
    ASSERT_NE(view, nullptr);
    // The argument is null although a view exists. The controller has to forget its view all the
    // same, or it would keep a pointer to an object that the host is about to release.
    mController->editorDestroyed(nullptr);
    EXPECT_EQ(mController->GetPlugView(), nullptr);
    // Being forgotten by the controller does not release the view; the test still holds its
    // reference and gives it back.
    view->release();
}

struct RecordingAAXHost : IAAXHost
{
    // Pairs of parameter id and gesture in the order of the reports. In this test 0 stands for the
    // begin, 2 for a drag and 1 for the end.
    std::vector<std::pair<int32_t, int32_t>> edits;
    void OnParameterEdit(int32_t id, int32_t gesture) override { edits.emplace_back(id, gesture); }
};

// A parameter of the widgets below: a value that nothing else edits.
class FixedController : public JuceKorvaneLib::DeclarativeUI::IParameterController
{
public:
    // Takes its id from the binding, so each widget of the test can be told from the others by the
    // id reported for it.
    explicit FixedController(int id) : mId(id) {}
    float GetValue() const override { return 0.5f; }
    bool IsDiscrete() const override { return false; }
    int GetNbValues() const override { return 0; }
    float GetDefaultValue() const override { return 0.0f; }
    const std::string& GetName() const override { return mName; }
    std::string GetValueText() const override { return {}; }
    const std::vector<std::string>& GetItemList() const override { return mItems; }
    void SetValueFromGui(float, bool) override {}
    int32_t GetParamId() const override { return mId; }

private:
    int mId;
    std::string mName = "p";
    std::vector<std::string> mItems;
};

struct FixedControllers : JuceKorvaneLib::DeclarativeUI::IParameterControllerGenerator
{
    // Passes the requested id through, unlike the generator of the hover test, which makes the
    // same parameter for every request.
    JuceKorvaneLib::DeclarativeUI::IParameterController* CreateParameterController(int id, SmartComponent*,
                                                                                    IViewControlled*) override
    {
        return new FixedController(id);
    }
    void RebindParameterController(JuceKorvaneLib::DeclarativeUI::IParameterController*, int) override {}
};

// A widget bound to parameters that may name a main one of its own.
struct BoundWidget : SmartComponent, IViewControlled
{
    BoundWidget(FixedControllers& generator, const std::vector<int>& ids)
        : SmartComponent("bound"), IViewControlled(&generator, ids, this)
    {
    }
    // Empty by default, in which case the widget has no main parameter and the first bound one
    // counts.
    std::optional<int32_t> main;
    std::optional<int32_t> GetMainParamId() const override { return main; }
    // Marks the second bound entry as linked. The gesture of such a widget must still be reported
    // for the first entry.
    bool IsEntryLinked(std::size_t index) const override { return index == 1; }
    void UpdateViewFromModel(int) override {}
};

TEST_F(EditorViewTest, AaxViewReportsGestures)
{
    VuvivViewComp comp("VUVIV_VIEW_COMP");
    auto* view = new AAXVuvivBaseView(nullptr, nullptr, nullptr, &comp);
    FixedControllers generator;
    BoundWidget knob(generator, {3});
    // The main parameter differs from the bound id 3 on purpose, so that the result shows which of
    // the two wins.
    knob.main = 42;
    juce::Component inner;
    knob.addAndMakeVisible(inner);
    BoundWidget list(generator, {7, 8});
    juce::Component plain;
    comp.addAndMakeVisible(knob);
    comp.addAndMakeVisible(list);
    comp.addAndMakeVisible(plain);
    // The inner component knows no parameter. The search climbs through its parents until it meets
    // a bound widget and then takes 42, its main parameter.
    EXPECT_EQ(AAXVuvivBaseView::FindGestureParamId(&inner), 42);
    EXPECT_EQ(AAXVuvivBaseView::FindGestureParamId(&list), 7);
    // A component with no bound widget above it gives -1, the mark for no gesture.
    EXPECT_EQ(AAXVuvivBaseView::FindGestureParamId(&plain), -1);

    // The library's own sliders, as its slider factory makes them: their first
    // bound parameter, from the slider or from anything inside it.
    struct Case
    {
        const char* view;
        std::vector<int> ids;
        int32_t expected;
    };
    const Case cases[] = {
        {"softknob", {12}, 12},
        {"slider", {21, 22}, 21},
        {"textslider", {5, 3, 9}, 5},
    };
    std::vector<std::unique_ptr<juce::Component>> parts;
    std::vector<std::unique_ptr<JuceKorvaneLib::ISlider>> sliders;
    for (const Case& c : cases)
    {
        sliders.emplace_back(JuceKorvaneLib::CreateSliderFromNames(c.view, "", c.view, JuceKorvaneLib::ISliderAttribute{},
                                                                   &generator, c.ids));
        ASSERT_NE(sliders.back(), nullptr) << c.view;
        parts.push_back(std::make_unique<juce::Component>());
        sliders.back()->addAndMakeVisible(*parts.back());
        comp.addAndMakeVisible(*sliders.back());
        EXPECT_EQ(AAXVuvivBaseView::FindGestureParamId(sliders.back().get()), c.expected) << c.view;
        EXPECT_EQ(AAXVuvivBaseView::FindGestureParamId(parts.back().get()), c.expected) << c.view;
    }

    RecordingAAXHost host;
    // Without a host the report fails with false, so a view can be used before the host is known.
    EXPECT_FALSE(view->NotifyParameterEdit(42, IAAXHost::kGestureBegin));  // no host yet
    view->SetAAXHost(&host);
    const juce::MouseInputSource source = juce::Desktop::getInstance().getMainMouseSource();
    // A mouse event that names the given component as its origin. The view works out the parameter
    // from the origin alone, so position and pressure can stay at zero.
    const auto event = [&](juce::Component& c) {
        return juce::MouseEvent(source, {}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, juce::Time(), {},
                                juce::Time(), 1, false);
    };
    view->mouseDown(event(inner));
    view->mouseDrag(event(inner));
    view->mouseUp(event(inner));
    view->mouseDown(event(plain));  // not bound: nothing reported
    EXPECT_EQ(host.edits, (std::vector<std::pair<int32_t, int32_t>>{{42, 0}, {42, 2}, {42, 1}}));
    // A drag on a slider of the library is a gesture on its parameter.
    host.edits.clear();
    // Press and release come from a part inside the slider and the drag from the slider itself.
    // All three must find parameter 12, or the host would see a gesture that begins on one
    // parameter and ends on another.
    view->mouseDown(event(*parts.front()));
    view->mouseDrag(event(*sliders.front()));
    view->mouseUp(event(*parts.front()));
    EXPECT_EQ(host.edits, (std::vector<std::pair<int32_t, int32_t>>{{12, 0}, {12, 2}, {12, 1}}));
    // The widgets are taken out of the component before the view goes, so no child is left in it
    // while it is taken down.
    comp.removeAllChildren();
    view->release();
}

// ------------------------------------------------------------ GUI file

// A GUI file in a temporary folder of its own.
class GuiFileTest : public ::testing::Test
{
protected:
    GuiFileTest() : mRoot("VUVIV_VIEW_COMP"), mBuilder(&mRoot)
    {
        mFolder = std::filesystem::temp_directory_path() / ("qv-guifile-" + std::to_string(::getpid()));
        std::filesystem::create_directories(mFolder);
    }
    ~GuiFileTest() override
    {
        // The presenter is one setting for the whole process, and the one a test installs refers
        // to that test's local variables. It has to be reset before later code can call it.
        JuceKorvaneLib::DeclarativeUI::ViewComp::SetAlertPresenter(nullptr);
        // The process-wide image cache that the builds filled holds toolkit
        // objects: it goes before the toolkit (the look-and-feel goes with
        // the last builder).
        JuceKorvaneLib::KorvaneImageManager::Destroy();
        std::error_code ec;
        std::filesystem::remove_all(mFolder, ec);
    }
    // Uses the same path each time and empties the file first, so a second call replaces the first
    // text completely. The path returned stays valid until the fixture goes.
    std::string Write(const std::string& text)
    {
        const auto path = mFolder / "Product_gui.xml";
        std::ofstream(path, std::ios::trunc) << text;
        return path.string();
    }

    // Declared first, so the toolkit is there before the root view and the builder are made and
    // goes after them.
    juce::ScopedJuceInitialiser_GUI mJuce;
    std::filesystem::path mFolder;
    VuvivViewComp mRoot;
    GuiBuilder mBuilder;
};

// The components are laid out for 600 by 400, the size of 100%. The other two sizes are half and
// double that, which makes the scales in the tests easy to follow.
constexpr const char* kGuiFile = R"(<rootnode syntax_version="2">
  <resolutions>
    <resolution name="50%" w="300" h="200"/>
    <resolution name="100%" w="600" h="400"/>
    <resolution name="200%" w="1200" h="800"/>
  </resolutions>
  <components x="0" y="0" w="600" h="400" bg-color="FF102030">
    <label title="Name" x="0" y="0" w="600" h="50" text="${PRODUCT_NAME}"/>
  </components>
</rootnode>)";

TEST_F(GuiFileTest, BuildsTheFileAndSwitchesItsResolutions)
{
    mBuilder.SetGuiFile(Write(kGuiFile));
    ASSERT_TRUE(mBuilder.BuildUI()) << mBuilder.GetErrorText();
    EXPECT_TRUE(mBuilder.GetErrorText().empty());
    EXPECT_NE(mRoot.GetChild("Name", true), nullptr);
    ASSERT_EQ(mBuilder.GetResolutions().size(), 3u);
    // A new build opens at 100 %, scaled against the largest size.
    EXPECT_EQ(mBuilder.GetCurrentResolution(), "100%");
    EXPECT_EQ(mRoot.getBounds(), juce::Rectangle<int>(0, 0, 600, 400));
    // The scale is measured against the largest size of the file: 600 divided by 1200 is 0.5.
    EXPECT_FLOAT_EQ(mBuilder.GetShared().mResolutionScale, 0.5f);

    EXPECT_TRUE(mBuilder.ZoomIn());
    // 200% is the last size of the file, so zooming further is refused and the size stays.
    EXPECT_FALSE(mBuilder.ZoomIn());
    EXPECT_EQ(mRoot.getWidth(), 1200);
    EXPECT_FALSE(mBuilder.SetResolution("75%"));  // not in this file
    EXPECT_EQ(mBuilder.GetCurrentResolution(), "200%");
    EXPECT_EQ(mRoot.getHeight(), 800);
    // An area of 1000 by 900 is too narrow for the 1200 of 200%, although its height would do. The
    // largest size that fits both ways is 600 by 400.
    mBuilder.FitResolution(1000, 900, 1.0f);
    EXPECT_EQ(mBuilder.GetCurrentResolution(), "100%");

    // A rebuild, as the controller makes one: a new builder into the same
    // root replaces the widgets and keeps the chosen resolution.
    ASSERT_TRUE(mBuilder.SetResolution("50%"));
    GuiBuilder rebuilt(&mRoot);
    rebuilt.SetGuiFile(mBuilder.GetGuiFile());
    // A new builder would open at 100%, so the choice is handed over before it builds.
    rebuilt.GetShared().mCurrentResolution = mBuilder.GetCurrentResolution();
    ASSERT_TRUE(rebuilt.BuildUI()) << rebuilt.GetErrorText();
    // One child and not two: the components of the first build were removed from the root and not
    // merely covered.
    EXPECT_EQ(mRoot.GetChildCount(), 1u);
    EXPECT_EQ(rebuilt.GetCurrentResolution(), "50%");
    EXPECT_EQ(mRoot.getBounds(), juce::Rectangle<int>(0, 0, 300, 200));
}

// Missing, cut short or wrong: the build fails with the file's error, the
// editor keeps the product's sizes and the root view shows the error.
TEST_F(GuiFileTest, BrokenFilesFailWithTheirErrorAndKeepASize)
{
    struct Case
    {
        const char* name;
        const char* text;  // null: no file
        const char* error;
    };
    const std::string full = kGuiFile;
    // Half of a valid file, so it ends in the middle and cannot be parsed. The string has to
    // outlive the table, which only keeps a pointer to its characters.
    const std::string cut = full.substr(0, full.size() / 2);
    const Case cases[] = {
        {"missing", nullptr, "[XML] File not existing "},
        {"cut short", cut.c_str(), "[XML] Error on parse file "},
        {"no components", "<rootnode syntax_version=\"2\"/>", "Node (components) required not defined"},
        {"unknown element",
         "<rootnode><components x=\"0\" y=\"0\" w=\"10\" h=\"10\"><nosuchwidget title=\"x\"/></components>"
         "</rootnode>",
         "unknown xml node"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case gets a root and a builder of its own, so that no size or error text of an
        // earlier case can make a later one pass.
        VuvivViewComp root("VUVIV_VIEW_COMP");
        GuiBuilder builder(&root);
        builder.SetGuiFile(c.text != nullptr ? Write(c.text) : (mFolder / "absent_gui.xml").string());
        EXPECT_FALSE(builder.BuildUI());
        // Only a part of the text is searched for, because the message may also hold details such
        // as the path.
        EXPECT_NE(builder.GetErrorText().find(c.error), std::string::npos) << builder.GetErrorText();
        EXPECT_EQ(builder.GetResolutions().size(), GuiBuilder::FallbackResolutions().size());
        EXPECT_EQ(builder.GetCurrentResolution(), "100%");
        // No usable size came from the file, so the fallback list applies, and its 100% is 1200 by
        // 800.
        EXPECT_EQ(root.getBounds(), juce::Rectangle<int>(0, 0, 1200, 800));

        std::vector<std::string> alerts;
        // Replaces the alert window with a note of its title. A real alert would wait for an
        // answer that nobody gives here.
        JuceKorvaneLib::DeclarativeUI::ViewComp::SetAlertPresenter(
            [&](const std::string& title, const std::string&, std::function<void(int)>) { alerts.push_back(title); });
        // The view is made with the failed builder, and that is when the error is presented, once
        // for each view.
        auto* view = new VuvivBaseView(nullptr, nullptr, &builder, &root);
        root.SetBaseView(view);
        EXPECT_FALSE(view->IsGuiLoaded());
        EXPECT_EQ(alerts, (std::vector<std::string>{"Error while loading the plugin interface"}));
        // The root outlives the view, so the link is cut before the release and the root is left
        // without a pointer to a deleted object.
        root.SetBaseView(nullptr);
        view->release();
    }
}

// The plug-in's builder gets the controller's MIDI assignment manager, which
// the MIDI-learnable widgets receive; a manager whose tables are laid out
// otherwise stops the editor before anything is built.
TEST_F(GuiFileTest, BuilderTakesTheControllersMidiAssignmentManager)
{
    auto* controller = new BaseController();
    {
        // The inner block ends the builder's life before the controller is released, because the
        // builder holds a pointer to the controller's assignment manager.
        VuvivUIBuilder builder(*controller, &mRoot, 0);
        const JuceKorvaneLib::IMidiAssignmentManager* expected = &controller->GetMidiConfigManager();
        EXPECT_EQ(builder.GetMidiAssignmentManager(), expected);
        builder.SetGuiFile(Write(kGuiFile));
        EXPECT_TRUE(builder.BuildUI()) << builder.GetErrorText();
    }
    controller->release();

    struct OtherTables : JuceKorvaneLib::BasicMidiAssignmentManager
    {
        // Accepts one layout only, 16 channels with 128 controllers. The builder asks about the
        // layout of its own side, which is another one, and is told no.
        bool CheckConfiguration(int32_t channels, int32_t controllers) const override
        {
            return channels == 16 && controllers == 128;
        }
    } other;
    std::string error = "no error";
    try
    {
        // The constructor throws, so no builder ever exists and the root is left untouched.
        GuiBuilder refused(&mRoot, 0, nullptr, &other);
    }
    catch (const CException& e)
    {
        error = e.what();
    }
    // Searching backwards from position 0 tests the beginning of the text. What follows the
    // bracket is left open, since it depends on the numbers that were compared.
    EXPECT_EQ(error.rfind("MidiAssignmentConfig NbChannels/kNbControllersPerChannel not linked to values on VST3 side(",
                          0),
              0u)
        << error;
}

// The GUI macros that the preset manager keeps for the editor's next build:
// per slot, by name and kind; a value set without storing is not kept.
TEST(GuiMacros, PresetManagerKeepsThemPerSlot)
{
    auto* controller = new BaseController();
    {
        // Lives in a block of its own so that it is destroyed before the controller it was made
        // for.
        PresetManager manager(controller);
        // Used through the interface, the way a builder sees the store, so the test also covers
        // the connection between the two.
        JuceKorvaneLib::DeclarativeUI::IGuiMacroStore& store = manager;
        std::string text;
        double number = 0.0;
        EXPECT_FALSE(store.GetStringMacro("__SKIN__", text, 0));
        store.SetStringMacro("__SKIN__", "Dark", true, 0);
        store.SetStringMacro("__SKIN__", "Light", true, 1);
        // The same name in the same slot as the text "Dark". Text and number are kept apart, so
        // neither replaces the other, and slot 1 gets no number from this.
        store.SetDoubleMacro("__SKIN__", 2.5, true, 0);
        // The third argument is false, so this macro is not to be kept, and asking for it later
        // finds nothing.
        store.SetStringMacro("__LANGUAGE__", "French", false, 0);
        ASSERT_TRUE(store.GetStringMacro("__SKIN__", text, 0));
        EXPECT_EQ(text, "Dark");
        ASSERT_TRUE(store.GetStringMacro("__SKIN__", text, 1));
        EXPECT_EQ(text, "Light");
        ASSERT_TRUE(store.GetDoubleMacro("__SKIN__", number, 0));
        EXPECT_EQ(number, 2.5);
        EXPECT_FALSE(store.GetDoubleMacro("__SKIN__", number, 1));
        EXPECT_FALSE(store.GetStringMacro("__LANGUAGE__", text, 0));
        // Setting a stored macro again replaces its text; the first value does not stay in force.
        store.SetStringMacro("__SKIN__", "Blue", true, 0);
        ASSERT_TRUE(store.GetStringMacro("__SKIN__", text, 0));
        EXPECT_EQ(text, "Blue");
    }
    controller->release();
}

} // namespace
} // namespace Korvane::WrapperLib
