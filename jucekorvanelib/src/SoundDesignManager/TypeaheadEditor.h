/*
 * Pairs an editor component with the popup it owns through a unique_ptr. The popup is the model of
 * its own list box and hands a chosen text out through a callback, so it needs no link back to the
 * editor. The editor listens to its text field, to keys, to a timer tick and to the end of the
 * controller's tasks. It keeps the full name list apart from the current matches, and holds the
 * controller by reference, so the controller must outlive it.
 */
#pragma once
// The parameter-name field of the sound-design tools: a single-line text
// field that lists, below itself, the parameter names of the selection's
// common instrument that contain the typed text.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "jucekorvanelib/DeclarativeUI/ClockedTimer.h"
#include "jucekorvanelib/SoundDesignManager/SoundDesignerModeController.h"

namespace Korvane::JuceKorvaneLib::SoundDesignManager {

// The suggestion list: white on black rows, the chosen row black on white.
// A click on the blocked text (the warning) chooses nothing.
class TypeaheadPopupMenu : public juce::Component, public juce::ListBoxModel
{
public:
    static constexpr int kMaxRows = 15;

    explicit TypeaheadPopupMenu(std::string blockedText);
    ~TypeaheadPopupMenu() override;

    void SetItems(std::vector<std::string> items);
    // Returns a reference into the popup, so a caller that needs the items beyond the next
    // SetItems has to copy them.
    const std::vector<std::string>& GetItems() const { return mItems; }
    juce::ListBox& GetListBox() { return mListBox; }

    void resized() override;
    int getNumRows() override;
    void paintListBoxItem(int row, juce::Graphics& g, int width, int height, bool selected) override;
    void listBoxItemClicked(int row, const juce::MouseEvent& event) override;
    void returnKeyPressed(int row) override;

    std::function<void(std::string)> mOnItemChosen;

private:
    juce::ListBox mListBox;
    std::vector<std::string> mItems;
    std::string mBlockedText;
};

class TypeaheadEditor : public juce::Component,
                        public juce::TextEditor::Listener,
                        public juce::KeyListener,
                        public DeclarativeUI::ClockedTimer,
                        public ObserverSoundDesigner
{
public:
    static constexpr int kTimerMs = 200;

    explicit TypeaheadEditor(SoundDesignerModeController& controller);
    ~TypeaheadEditor() override;

    juce::TextEditor& GetTextField() { return mTextField; }
    // Non-owning, and null while no popup exists. The pointer must not be kept, since it dangles
    // as soon as mPopup is reset or replaced.
    TypeaheadPopupMenu* GetPopup() const { return mPopup.get(); }
    const std::vector<std::string>& GetAllNames() const { return mAllNames; }
    const std::vector<std::string>& GetMatches() const { return mMatches; }
    const std::string& GetWarningText() const { return mWarningText; }

    void UpdateSuggestions();
    void CloseSuggestions();

    void mouseDown(const juce::MouseEvent& event) override;
    void textEditorTextChanged(juce::TextEditor& editor) override;
    void textEditorFocusLost(juce::TextEditor& editor) override;
    using juce::Component::keyPressed;
    // This is the KeyListener overload. Without the using declaration above, it would hide the
    // one-argument keyPressed of juce::Component.
    bool keyPressed(const juce::KeyPress& key, juce::Component* origin) override;
    void OnTick() override;
    void resized() override;
    void OnTaskEnded(const int& currentTab) override;

private:
    bool Holds(const juce::Component* component) const;

    SoundDesignerModeController& mController;
    std::unique_ptr<TypeaheadPopupMenu> mPopup;
    std::vector<std::string> mAllNames;
    std::vector<std::string> mMatches;
    juce::TextEditor mTextField;
    std::string mWarningText = "Press Check ! The instrument must be the same for all presets";
    int mParameterSlot = 1;
};

}  // namespace Korvane::JuceKorvaneLib::SoundDesignManager
