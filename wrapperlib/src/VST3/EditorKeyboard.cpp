/*
 * Turns toolkit key presses into editor shortcuts and into notes played from the computer
 * keyboard. MakeEditorKey builds the key, with its scan code, and HandleEditorShortcut tries it
 * against a fixed sequence of shortcuts, where the first match wins. ComputerKeyboard is one step
 * in that sequence and records which note keys are pressed. Notes end through ReleaseKey, through
 * a focus change to a modal window, through an octave change, or through a timer that polls the
 * keys while a modal window is open. Note-offs compute their pitch from the current octave, so the
 * octave may change only after the held notes are released.
 */
#include "wrapperlib/VST3/EditorKeyboard.h"

#include <cctype>
#include <stdexcept>

#include "wrapperlib/VST3/EditorThreads.h"
#include "wrapperlib/VST3/KeyScanCodeX11.h"
#include "wrapperlib/VST3/VuvivGuiBase.h"
#include "basictools/Log.h"

namespace Korvane::WrapperLib {

namespace {

// Scan code → note of the note keys (white and black keys of a US layout).
constexpr std::array<std::pair<int32_t, int32_t>, 15> kNoteKeys{{{30, 48},
                                                                  {17, 49},
                                                                  {31, 50},
                                                                  {18, 51},
                                                                  {32, 52},
                                                                  {33, 53},
                                                                  {20, 54},
                                                                  {34, 55},
                                                                  {21, 56},
                                                                  {35, 57},
                                                                  {22, 58},
                                                                  {36, 59},
                                                                  {37, 60},
                                                                  {24, 61},
                                                                  {38, 62}}};

constexpr int32_t kUndoNoticeMs = 2000;

// Key codes may carry a letter in either case, so both are accepted; upper has to be the capital.
bool IsLetter(int32_t code, char upper)
{
    return code == upper || code == std::tolower(upper);
}

} // namespace

// The keypad codes are read from the toolkit once and passed along as values, so the shortcut code
// compares with these fields and not with toolkit constants.
EditorKeyCodes EditorKeyCodes::FromToolkit()
{
    EditorKeyCodes codes;
    codes.numpad1 = juce::KeyPress::numberPad1;
    codes.numpadPlus = juce::KeyPress::numberPadAdd;
    codes.numpadMinus = juce::KeyPress::numberPadSubtract;
    return codes;
}

// Finds the letter in its row and adds its position to the row's first code, giving -1 for a key
// outside the table. 'S' is at position 1 of the second row, so 30 + 1 = 31, which kNoteKeys maps
// to note 50.
int32_t ScanCodeFromKeyCode(int32_t keyCode)
{
    // PC scan codes of a US layout.
    static constexpr const char* kRow1 = "QWERTYUIOP";  // 16..25
    static constexpr const char* kRow2 = "ASDFGHJKL";   // 30..38
    static constexpr const char* kRow3 = "ZXCVBNM";     // 44..50
    // std::toupper is defined only for unsigned char values and EOF, so larger codes, such as
    // those of special keys, must not reach it.
    if (keyCode < 0 || keyCode > 255)
        return -1;
    const int upper = std::toupper(keyCode);
    for (int i = 0; kRow1[i] != 0; ++i)
        if (kRow1[i] == upper)
            return 16 + i;
    for (int i = 0; kRow2[i] != 0; ++i)
        if (kRow2[i] == upper)
            return 30 + i;
    for (int i = 0; kRow3[i] != 0; ++i)
        if (kRow3[i] == upper)
            return 44 + i;
    // The digit row starts at '1', with '0' after '9': '1' gives 2, '9' gives 10 and '0' gives 11.
    if (keyCode >= '1' && keyCode <= '9')
        return 2 + (keyCode - '1');
    if (keyCode == '0')
        return 11;
    if (keyCode == '-')
        return 12;
    if (keyCode == '=')
        return 13;
    if (keyCode == 27)
        return 1;
    return -1;
}

EditorKey MakeEditorKey(const juce::KeyPress& key)
{
    EditorKey out;
    out.keyCode = key.getKeyCode();
    out.character = static_cast<int32_t>(key.getTextCharacter());
    const auto mods = key.getModifiers();
    out.modifiers = (mods.isShiftDown() ? EditorKey::kShift : 0) | (mods.isCtrlDown() ? EditorKey::kCtrl : 0) |
                    (mods.isAltDown() ? EditorKey::kAlt : 0);
    // The physical key from the display's layout; without a display, the
    // key of a US layout.
    out.scanCode = KeyScanCodeX11::ScanCodeOf(out.keyCode, out.character).value_or(ScanCodeFromKeyCode(out.keyCode));
    return out;
}

std::string MakeUndoNotice(const std::string& description, const std::string& closing)
{
    // The opening quote is added here, while the closing one has to come with the closing text.
    std::string text = "\"" + description;
    // The limit counts the opening quote but not the closing text. A description of 149 characters
    // stays whole; one of 200 is cut to the quote, its first 146 characters and three dots, 150 in
    // all.
    if (text.size() > 150)
        text = text.substr(0, 147) + "...";
    return text + closing;
}

// True means the key is consumed, false that the caller may pass it on. Several shortcuts consume
// their key even when there is no builder or callback to act on it, so it does not then reach the
// later steps.
bool HandleEditorShortcut(const EditorKey& key, const ShortcutContext& c, const EditorKeyCodes& codes)
{
    const int32_t k = key.keyCode;
    const int32_t m = key.modifiers;
    GuiBuilder* b = c.builder;
    const bool ctrlAlt = key.Has(EditorKey::kCtrl | EditorKey::kAlt);

    // 1. A GUI hosted inside another product handles its own keys.
    if (b != nullptr && b->mHosted)
        return false;
    // 2. Preset browser search.
    if (IsLetter(k, 'F') && m == EditorKey::kCtrl)
    {
        if (b != nullptr)
            c.browser().OpenAndFocusSearch();
        return true;
    }
    // 3. All tags.
    if (IsLetter(k, 'L') && ctrlAlt)
    {
        // In an effect product the key is still consumed, but the tags are left alone.
        if (b != nullptr && !c.effectProduct)
        {
            IEditorPresetBrowser& browser = c.browser();
            browser.ShowAllTags();
            browser.UpdatePresetList();
        }
        return true;
    }
    // 4. One tag.
    const bool digit = k >= '1' && k <= '9';
    // Relies on the nine keypad digits having consecutive codes from numpad1 on.
    const bool padDigit = k >= codes.numpad1 && k < codes.numpad1 + 9;
    if ((digit || padDigit) && ctrlAlt)
    {
        if (b != nullptr && !c.effectProduct)
        {
            IEditorPresetBrowser& browser = c.browser();
            // Tags count from 0: '1' toggles tag 0, and the third keypad digit, numpad1 + 2,
            // toggles tag 2.
            browser.ToggleTag(digit ? k - '1' : k - codes.numpad1);
            browser.UpdatePresetList();
        }
        return true;
    }
    // 5. Save.
    if (IsLetter(k, 'S') && ctrlAlt)
    {
        if (b != nullptr)
            c.browser().SaveCurrentPreset(key.Has(EditorKey::kShift));
        return true;
    }
    // 6. Session logs.
    if (IsLetter(k, 'L') && key.Has(EditorKey::kAlt) && !key.Has(EditorKey::kCtrl))
    {
        if (c.activateSessionLogs)
            c.activateSessionLogs();
        return true;
    }
    // Without a builder debug mode counts as off.
    const bool debugMode = b != nullptr && b->IsModeEnabled("debug");
    // 7. Reload (debug mode).
    if (IsLetter(k, 'R') && key.Has(EditorKey::kShift))
    {
        // Returns at once instead of trying the later steps, so outside debug mode the key is
        // reported as unhandled.
        if (!debugMode)
            return false;
        if (c.reloadResources)
            c.reloadResources();
        if (c.viewComp != nullptr)
            c.viewComp->mReloadSignal();
        if (c.startRebuildTimer)
            c.startRebuildTimer(200);
        return true;
    }
    // 8. Debug panel (debug mode).
    if (IsLetter(k, 'D') && key.Has(EditorKey::kShift))
    {
        if (!debugMode)
            return false;
        // Holding Ctrl as well changes the request passed to the panel; the shortcut matches
        // either way.
        if (c.toggleDebugPanel)
            c.toggleDebugPanel(key.Has(EditorKey::kCtrl));
        if (c.grabFocus)
            c.grabFocus();
        return true;
    }
    // 9. Escape.
    if (m == 0 && (key.character == 27 || key.character == 0) &&
        (k == 27 || (k < 256 && std::tolower(k) == 27)))
    {
        if (b != nullptr && c.closeSoundStore)
            c.closeSoundStore();
        if (c.viewComp != nullptr)
            c.viewComp->Emit<void()>("KeyPressedEchap");
        return true;
    }
    // 10. Undo in the standalone application.
    if (c.undo != nullptr && c.undo->CanUndo() && c.standaloneHost && key.Has(EditorKey::kCtrl) &&
        IsLetter(k, 'Z') && !key.Has(EditorKey::kShift))
    {
        // The notice is put together before Undo runs, while the current index still names the
        // transaction about to be undone.
        if (b != nullptr && b->HasNotificationDisplay())
            b->ShowNotification(MakeUndoNotice(c.undo->GetTransactionName(c.undo->GetCurrentIndex()), "\" Undone !"),
                                kUndoNoticeMs);
        c.undo->Undo();
        return true;
    }
    // 11. Redo in the standalone application.
    if (c.undo != nullptr && c.undo->CanRedo() && c.standaloneHost && key.Has(EditorKey::kCtrl) &&
        ((IsLetter(k, 'Z') && key.Has(EditorKey::kShift)) || IsLetter(k, 'Y')))
    {
        if (b != nullptr && b->HasNotificationDisplay())
            b->ShowNotification(
                MakeUndoNotice(c.undo->GetTransactionName(c.undo->GetCurrentIndex() + 1), "\" Redone !"),
                kUndoNoticeMs);
        c.undo->Redo();
        return true;
    }
    // 12. Computer keyboard.
    if (c.keyboard != nullptr && c.keyboard->HandleKey(key))
        return true;
    // 13. Zoom.
    if (((k == '+' || k == codes.numpadPlus) && m == EditorKey::kCtrl) ||
        (k == '=' && m == (EditorKey::kShift | EditorKey::kCtrl)))
    {
        if (b != nullptr)
            b->ZoomIn();
        return true;
    }
    if ((k == '-' || k == codes.numpadMinus) && m == EditorKey::kCtrl)
    {
        if (b != nullptr)
            b->ZoomOut();
        return true;
    }
    return false;
}

// Releases the held notes when a popup menu takes the keyboard focus.
class ComputerKeyboard::GlobalMouseHandler : public juce::FocusChangeListener
{
public:
    explicit GlobalMouseHandler(ComputerKeyboard& keyboard) : mKeyboard(keyboard)
    {
        juce::Desktop::getInstance().addFocusChangeListener(this);
    }
    ~GlobalMouseHandler() override { juce::Desktop::getInstance().removeFocusChangeListener(this); }
    // The desktop holds the address registered in the constructor, and a copy would never be
    // registered, so copying is ruled out.
    GlobalMouseHandler(const GlobalMouseHandler&) = delete;
    GlobalMouseHandler& operator=(const GlobalMouseHandler&) = delete;

    void globalFocusChanged(juce::Component* focused) override
    {
        // Null means that no component has the focus now, so there is no menu to check for.
        if (focused == nullptr)
            return;
        // Popup menus run as modal windows: the key-up of a held note goes to
        // the menu, so the notes are released now.
        auto* top = focused->getTopLevelComponent();
        // The focus may land on a child inside the modal window, so its top-level component is
        // checked too.
        if (focused->isCurrentlyModal() || (top != nullptr && top->isCurrentlyModal()))
            mKeyboard.ReleaseAllKeys();
    }

private:
    ComputerKeyboard& mKeyboard;
};

ComputerKeyboard::ComputerKeyboard(bool standalone, bool instrument, NotePlayer player)
    : mStandalone(standalone), mInstrument(instrument), mPlayer(std::move(player))
{
    for (std::size_t i = 0; i < kNoteKeys.size(); ++i)
        mKeys[i] = KeyRecord{kNoteKeys[i].first, kNoteKeys[i].second};
    // The live keyboard state is read through this callable and the next one, not by direct
    // toolkit calls in the methods.
    mModifiersHeld = [] {
        const auto mods = juce::ModifierKeys::getCurrentModifiersRealtime();
        return mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown();
    };
    mKeyDown = [](int keyCode) { return juce::KeyPress::isKeyCurrentlyDown(keyCode); };
    // The focus listener needs the toolkit's desktop, so it is created only when a message manager
    // already exists. Without one the object still handles keys.
    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        mFocusListener = std::make_unique<GlobalMouseHandler>(*this);
    // Every 50 ms, about twenty checks a second, for keys whose release went to a modal window.
    startTimer(50);
}

ComputerKeyboard::~ComputerKeyboard()
{
    // The listener holds a reference to this object, so it goes first; no focus change can then
    // call into a keyboard being torn down.
    mFocusListener.reset();
    stopTimer();
}

bool ComputerKeyboard::HandleKey(const EditorKey& key)
{
    // The key's own modifiers count as held: a host that hands the editor a
    // key (onKeyDown) gives them with it, while the toolkit's live state may
    // not know them. Ctrl+Z or Ctrl+Y with nothing to undo or redo is thus
    // left to the host instead of moving the octave or playing a note.
    const bool withModifier = (key.modifiers & (EditorKey::kShift | EditorKey::kCtrl | EditorKey::kAlt)) != 0;
    if (!IsEnabled() || withModifier || mModifiersHeld() || key.scanCode == -1)
        return false;
    if (key.scanCode == kOctaveDownScanCode)
    {
        // At the lowest octave the key is not consumed and the held notes keep sounding.
        if (mOctave <= kLowestOctave)
            return false;
        // Must come before the octave changes, because NoteOff recomputes the pitch. A note
        // started as 48 at octave 0 would otherwise get its note-off at 36, and 48 would hang.
        ReleaseAllKeys();
        --mOctave;
        return true;
    }
    if (key.scanCode == kOctaveUpScanCode)
    {
        if (mOctave >= kHighestOctave)
            return false;
        ReleaseAllKeys();
        ++mOctave;
        return true;
    }
    for (KeyRecord& record : mKeys)
    {
        if (record.scanCode != key.scanCode)
            continue;
        if (record.pressed)
            return true;  // auto-repeat
        record.pressed = true;
        // Kept for ReleaseKeysNoLongerDown, which asks the toolkit by key code, whereas ReleaseKey
        // matches by scan code.
        record.keyCode = key.keyCode;
        if (mPlayer)
            mPlayer(record.note + mOctave * 12, true, false);
        return true;
    }
    return false;
}

// Modifiers are not checked here, unlike in HandleKey, so a note started without one still ends if
// Shift goes down before the key comes up. Returns false when the key holds no note.
bool ComputerKeyboard::ReleaseKey(const EditorKey& key)
{
    if (!IsEnabled() || key.scanCode == -1)
        return false;
    for (KeyRecord& record : mKeys)
        if (record.pressed && record.scanCode == key.scanCode)
        {
            NoteOff(record);
            return true;
        }
    return false;
}

// Expects a pressed record and the octave at which its note began. The record is cleared even when
// there is no player.
void ComputerKeyboard::NoteOff(KeyRecord& record)
{
    record.pressed = false;
    record.keyCode = -1;
    if (mPlayer)
        mPlayer(record.note + mOctave * 12, false, true);
}

void ComputerKeyboard::ReleaseAllKeys()
{
    if (!IsEnabled() || mModifiersHeld())
        return;
    for (KeyRecord& record : mKeys)
        if (record.pressed)
            NoteOff(record);
}

// Compares the records with the live key state and ends only the notes whose key is up, so a key
// still held keeps sounding. It does nothing while a modifier is held.
void ComputerKeyboard::ReleaseKeysNoLongerDown()
{
    if (!IsEnabled() || mModifiersHeld())
        return;
    for (KeyRecord& record : mKeys)
        if (record.pressed && !mKeyDown(record.keyCode))
            NoteOff(record);
}

void ComputerKeyboard::timerCallback()
{
    RunGuarded("Computer keyboard", [this] {
        // A modal window takes the key-up messages away from the editor.
        if (juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0)
            ReleaseKeysNoLongerDown();
    });
}

} // namespace Korvane::WrapperLib
