#pragma once
// The button of the preset browser's filter lists, also placed alone: a
// toggle button that can turn its text into an in-place editor, and that
// shortens a long name with "..." in the middle while keeping the whole name.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <juce_gui_basics/juce_gui_basics.h>

#include "jucekorvanelib/DeclarativeUI/MouseGroups.h"
#include "jucekorvanelib/widgets/buttons/Button.h"
#include "jucekorvanelib/widgets/text/TextBox.h"

namespace Korvane::JuceKorvaneLib {

class EditableButton : public Button, public MouseEnterGroup, public juce::TextEditor::Listener
{
public:
    // Characters kept at the end of a shortened name.
    static constexpr int kKeptTail = 4;

    EditableButton(const std::string& name, bool editable);
    ~EditableButton() override;

    // "editablebutton": the toggle attributes of a button, "editable" and
    // "respect-text-display"; names of at most 32 characters of the name
    // alphabet.
    static DeclarativeUI::SmartComponent* Create(const XmlNode* node, const std::string& name,
                                                 DeclarativeUI::SShared& shared);

    // The shown text for `text` under a display maximum (0: whole). A long
    // name keeps its head and its last 4 characters around "..."; under a
    // maximum below 4 the name is cut to the maximum.
    static std::string ShortenForDisplay(const std::string& text, int maxDisplayChars);

    void SetEditable(bool editable);
    bool IsEditable() const { return mEditable; }
    void SetMaxDisplayChars(int chars) { mMaxDisplayChars = chars; }
    int GetMaxDisplayChars() const { return mMaxDisplayChars; }
    void SetRespectTextDisplay(bool respect) { mRespectTextDisplay = respect; }
    void SetInputRestrictions(int maxLength, const std::string& allowedCharacters);
    // Ends an edit: the button's text shows again, the editor hides.
    void EndEdit();
    // The editor, once the first edit made it; null before.
    TextBox* GetTextEditor() const { return mTextEditor.get(); }
    bool IsEditing() const { return mTextEditor != nullptr && mTextEditor->isVisible(); }

    // Adds the delete cross once: a momentary button drawn with that glyph
    // of the icon font, over the right side; a press on it is a press on this
    // button.
    void AddDeleteButton(const std::string& iconText);
    // Removes and deletes the cross (nothing without one).
    void RemoveDeleteButton();
    Button* GetDeleteButton() const { return mDeleteButton.get(); }
    // The colour of the button's icon, which its delete cross takes while
    // off; the off-state text colour until set.
    void SetIconColour(uint32_t colour);
    uint32_t GetIconColour() const;

    // The button's text font, else its drawable's.
    virtual juce::Font GetTextFont() const;

    // ---- drawable text ----
    void SetText(const std::string& text) override;
    std::string GetText() const override;

    // ---- component ----
    void mouseUp(const juce::MouseEvent& e) override;
    // The button's own entry and exit (also the synthetic ones of a list's
    // keyboard highlight) go to the group: the button's own hover runs from
    // OnGroupEnter, once for the whole group.
    void mouseEnter(const juce::MouseEvent& e) override { GetGroupListener().mouseEnter(e); }
    void mouseExit(const juce::MouseEvent& e) override;
    void UpdateChildrenBounds() override;

    // ---- MouseEnterGroup ----
    void OnGroupEnter(const juce::MouseEvent& e) override;
    void OnGroupExit(const juce::MouseEvent& e) override;

    // ---- the editor's events ----
    void textEditorReturnKeyPressed(juce::TextEditor& editor) override;
    void textEditorEscapeKeyPressed(juce::TextEditor& editor) override;
    void textEditorFocusLost(juce::TextEditor& editor) override;

private:
    void CreateTextEditor();
    // The editor's text becomes the button's, the edit ends, the button
    // goes off (its listeners hear it).
    void FinishEdit(bool takeText);

    std::unique_ptr<TextBox> mTextEditor;
    std::unique_ptr<Button> mDeleteButton;
    // The cross's glyph height as a fraction of its side.
    float mDeleteIconRatio = 0.0f;
    std::optional<uint32_t> mIconColour;
    int mMaxDisplayChars = 0;
    std::string mFullText;
    bool mSettingText = false;
    int mInputMaxLength = 0;
    std::string mInputAllowedCharacters;
    bool mEditable = false;
    bool mRespectTextDisplay = false;
};

}  // namespace Korvane::JuceKorvaneLib
