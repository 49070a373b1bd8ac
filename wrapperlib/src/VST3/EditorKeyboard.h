#pragma once
// Keyboard handling of the editor: the shortcuts (preset browser search and
// filters, saving, session logs, debug tools, Escape, undo and redo in the
// standalone host, zoom) and the computer keyboard that plays notes in the
// maker's standalone application.
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include <juce_gui_basics/juce_gui_basics.h>

#include "jucekorvanelib/Utils/IUndoSystem.h"

namespace Korvane::WrapperLib {

class GuiBuilder;
class GuiViewComp;

// One key press as the editor uses it.
struct EditorKey
{
    enum Modifier : int32_t
    {
        kShift = 1,
        kCtrl = 2,
        kAlt = 4
    };
    int32_t keyCode = 0;
    int32_t scanCode = -1;  // the physical key's scan code, -1 when unknown
    int32_t modifiers = 0;
    int32_t character = 0;

    bool Has(int32_t m) const { return (modifiers & m) == m; }
};

// Toolkit codes the shortcuts test.
struct EditorKeyCodes
{
    int32_t numpad1 = 0;  // keypad 1; keypad 2 .. 9 follow
    int32_t numpadPlus = 0;
    int32_t numpadMinus = 0;
    static EditorKeyCodes FromToolkit();
};

// The scan code of the physical key of a US layout that gives this key code
// (letters, digits and a few punctuation keys); -1 for any other.
int32_t ScanCodeFromKeyCode(int32_t keyCode);
// The editor's key press from a toolkit key press; its scan code is the
// physical key on the display's present layout.
EditorKey MakeEditorKey(const juce::KeyPress& key);

// What the preset browser offers to the shortcuts.
class IEditorPresetBrowser
{
public:
    virtual ~IEditorPresetBrowser() = default;
    virtual void OpenAndFocusSearch() = 0;
    virtual void ShowAllTags() = 0;       // mode 1, tag selection cleared
    virtual void ToggleTag(int index) = 0;  // mode 2, tag at 0..8 toggled
    virtual void SaveCurrentPreset(bool withShift) = 0;
    virtual void UpdatePresetList() = 0;
};

// The notice shown after an undo or redo: "\"" + description (cut to 147
// characters and "..." when longer than 150 with the quote) + closing.
std::string MakeUndoNotice(const std::string& description, const std::string& closing);

class ComputerKeyboard;

// Everything the shortcut handling reaches; any pointer may be null.
struct ShortcutContext
{
    GuiBuilder* builder = nullptr;
    GuiViewComp* viewComp = nullptr;
    ComputerKeyboard* keyboard = nullptr;
    JuceKorvaneLib::IUndoSystem* undo = nullptr;
    bool standaloneHost = false;
    bool effectProduct = false;
    // The preset browser; throws std::runtime_error when none exists.
    std::function<IEditorPresetBrowser&()> browser;
    std::function<void()> activateSessionLogs;
    std::function<void()> reloadResources;     // debug mode: re-register folders
    std::function<void(int)> startRebuildTimer;
    std::function<void(bool)> toggleDebugPanel;
    std::function<void()> closeSoundStore;     // closes an open sound store
    std::function<void()> grabFocus;
};

// Runs the shortcut tests in order; true when the key was used. Throws what
// the preset browser lookup throws.
bool HandleEditorShortcut(const EditorKey& key, const ShortcutContext& context, const EditorKeyCodes& codes);

// Turns the computer keyboard into a small note keyboard in the standalone
// application.
class ComputerKeyboard : private juce::Timer
{
public:
    using NotePlayer = std::function<void(int note, bool on, bool force)>;
    // Whether Shift, Ctrl or Alt are held now.
    using ModifierProbe = std::function<bool()>;
    // Whether the key with that toolkit code is still down.
    using KeyDownProbe = std::function<bool(int keyCode)>;

    struct KeyRecord
    {
        int32_t scanCode;
        int32_t note;
        bool pressed = false;
        int32_t keyCode = -1;
    };

    static constexpr int32_t kOctaveDownScanCode = 44;  // Z
    static constexpr int32_t kOctaveUpScanCode = 45;    // X
    static constexpr int32_t kLowestOctave = -3;
    static constexpr int32_t kHighestOctave = 2;

    ComputerKeyboard(bool standalone, bool instrument, NotePlayer player);
    ~ComputerKeyboard() override;
    ComputerKeyboard(const ComputerKeyboard&) = delete;
    ComputerKeyboard& operator=(const ComputerKeyboard&) = delete;

    bool IsEnabled() const { return mStandalone && mInstrument; }
    int32_t GetOctave() const { return mOctave; }
    const std::array<KeyRecord, 15>& GetKeys() const { return mKeys; }

    // Step 12 of the shortcuts: true when the key was used.
    bool HandleKey(const EditorKey& key);
    void ReleaseAllKeys();
    void ReleaseKeysNoLongerDown();
    // A key's release that the toolkit did not see (handed over by the host):
    // the note of that key ends. True when it was a held note key.
    bool ReleaseKey(const EditorKey& key);

    void SetModifierProbe(ModifierProbe probe) { mModifiersHeld = std::move(probe); }
    void SetKeyDownProbe(KeyDownProbe probe) { mKeyDown = std::move(probe); }

private:
    class GlobalMouseHandler;
    void timerCallback() override;
    void NoteOff(KeyRecord& record);

    bool mStandalone;
    bool mInstrument;
    NotePlayer mPlayer;
    int32_t mOctave = 0;
    std::array<KeyRecord, 15> mKeys;
    ModifierProbe mModifiersHeld;
    KeyDownProbe mKeyDown;
    std::unique_ptr<GlobalMouseHandler> mFocusListener;
};

} // namespace Korvane::WrapperLib
