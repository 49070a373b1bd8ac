#pragma once
// The text field of the declarative GUI. The text box keeps its text in its
// own text drawable (the stored text) and edits it through a toolkit text
// editor laid over its bounds. What the user types is filtered by a data type
// (free text, file name, restricted name, decimal or hexadecimal number); the
// editor's text is committed on every keystroke, or on Return, focus loss and
// a click elsewhere, and the outcome goes out through named signals and the
// listeners' text callbacks. CodeBox shows XML sources in colour.
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include <boost/signals2/signal.hpp>
#include <juce_gui_basics/juce_gui_basics.h>

#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"

namespace Korvane::JuceKorvaneLib {

enum class TextBoxDataType : int32_t
{
    String = 0,
    Filename = 1,
    LimitedString = 2,
    Dec = 3,
    Hex = 4,
};

// What a text box element says, read before the box exists.
struct TextBoxAttributes
{
    TextBoxDataType dataType = TextBoxDataType::String;
    bool editable = false;
    bool useIBeamCursor = false;
    bool showScrollbar = false;
    int scrollbarWidth = -1;
    bool multiline = false;
    bool returnStartsNewLine = false;
    bool immediateTextUpdate = true;
    uint32_t passwordCharacter = 0;  // 0: none
    int maxLength = 0;               // 0: no limit
    uint32_t highlightColour = DeclarativeUI::SmartComponent::kNoColour;
    uint32_t highlightedTextColour = DeclarativeUI::SmartComponent::kNoColour;
    uint32_t focusedBorderColour = DeclarativeUI::SmartComponent::kNoColour;
    std::string emptyText;
    bool forceEmptyText = false;
    int discreteOffset = 0;
    bool justifyTextEditor = false;
    bool hideEditorIfNotFocused = false;
    bool dontEditOnSimpleClick = false;
    bool fitToText = false;
};

// A number text as the number data types read it (std::stoul's syntax, base
// 10 or 16): none when it holds no digit, 4294967295 when it is too big for
// 32 bits, both logged on "gui".
std::optional<uint32_t> ParseTextBoxNumber(const std::string& text, bool hex);
// Decimal, or "0x" and lower-case hexadecimal digits.
std::string PrintTextBoxNumber(uint32_t value, bool hex);

// The file-name filter: removes the characters that a file name cannot hold
// and keeps the text within the maximum length.
class RemoveCharactersFilter : public juce::TextEditor::InputFilter
{
public:
    RemoveCharactersFilter(juce::String characters, int maxLength)
        : mCharacters(std::move(characters)), mMaxLength(maxLength)
    {
    }
    juce::String filterNewText(juce::TextEditor& editor, const juce::String& newInput) override;

private:
    juce::String mCharacters;
    int mMaxLength = 0;
};

class TextBox : public DeclarativeUI::SmartComponent, public juce::TextEditor::Listener
{
public:
    // The accessibility handler: the base component's, with the editable-text role.
    class TextBoxAH;

    // The characters a restricted name may hold.
    static constexpr const char* kLimitedCharacters =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._- (){}[]&'";
    static constexpr const char* kDecimalCharacters = "0123456789";
    static constexpr const char* kHexadecimalCharacters = "0123456789ABCDEFabcdefx";
    static constexpr const char* kFilenameRemovedCharacters = "\\/:*?\"<>|";

    TextBox(const std::string& name, const TextBoxAttributes& attributes);
    ~TextBox() override;

    // The element's attributes, on the element or its predefined style;
    // CException for a bad value.
    static TextBoxAttributes GetTextBoxAttribute(const XmlNode* node, DeclarativeUI::SShared& shared);
    // "textbox": the parameter-bound box when the element names a
    // parameter, else a plain one.
    static DeclarativeUI::SmartComponent* Create(const XmlNode* node, const std::string& name,
                                                 DeclarativeUI::SShared& shared);

    // ---- operations of owners and popups ----
    // SetText, then the caret to the start of its line and the stored text as
    // the tooltip.
    virtual void SetTextBoxText(const std::string& text);
    virtual void SetClosedByOutsideClick(bool closed) { mClosedByOutsideClick = closed; }
    // An edit ended: validated on Return or a click elsewhere, not on Escape.
    virtual void NotifyEditEnded(bool validated);
    virtual void UpdateEditorTitle();
    // Filters, stores and shows a text.
    void SetText(const std::string& text) override;
    // The stored text changed.
    virtual void NotifyTextChanged();

    void CommitEditorText() { SetText(mEditor.getText().toStdString()); }
    // Entering edit mode gives the editor the focus, with the whole text
    // selected while select-on-edit is on (the default).
    void SetEditMode(bool edit);
    void SetSelectOnEdit(bool on) { mSelectOnEdit = on; }
    bool IsSelectOnEdit() const { return mSelectOnEdit; }
    void UpdateTextColour(bool editing);
    void GrabFocusAndSelectAll();
    void MoveCaretToEnd();
    void EndEditingIfFocused();
    // Leaves an edit in progress without keeping what was typed: the editor
    // shows the stored text again and no listener hears the edit end.
    void DropEdit();
    void SetEmptyText(const std::string& text);
    const std::string& GetEmptyText() const { return mEmptyText; }
    void SetInputRestrictions(int maxLength, const std::string& allowedCharacters);
    void SetEditable(bool editable);
    // Editable, and enabled or kept interactive while disabled.
    bool IsEditable() const;
    // A text as the data type stores it: the input filter for the text types,
    // the number printed again for the number types ("" when it holds no
    // digit, 4294967295 when it is too big, both logged).
    std::string FilterInputText(const std::string& text, TextBoxDataType dataType) const;
    TextBoxDataType GetDataType() const { return mDataType; }
    juce::TextEditor& GetEditor() { return mEditor; }
    const juce::TextEditor& GetEditor() const { return mEditor; }
    // Whether the box is being edited (a click, a double click or the
    // focus put it into edit mode, and nothing took it out since).
    bool IsInEditMode() const { return mEditing; }

    // A mouse-up anywhere on the desktop (the desktop-wide listener's call):
    // a click outside the box ends the edit.
    void HandleDesktopMouseUp(const juce::MouseEvent& e);

    // ---- ADrawable ----
    void SetTextColour(juce::Colour colour) override;
    void SetFont(const juce::Font& font, bool adjustSize) override;
    const AttributeDescriptionMap& GetAttributeDescriptions() const override;

    // ---- SmartComponent ----
    void UpdateAfterChildrenLoading() override;
    void UpdateChildrenBounds() override;
    void SetAccessibilityTexts(const std::string& title, const std::string& description, const std::string& help,
                               bool notify) override;
    bool RegisterSignalImpl(const std::string& name) override;
    bool RegisterSlotImpl(const std::string& name) override;

    // ---- juce::Component ----
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    void mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void enablementChanged() override;
    void focusGained(FocusChangeType cause) override;
    void focusOfChildComponentChanged(FocusChangeType cause) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    // ---- juce::TextEditor::Listener ----
    void textEditorTextChanged(juce::TextEditor& editor) override;
    void textEditorReturnKeyPressed(juce::TextEditor& editor) override;
    void textEditorEscapeKeyPressed(juce::TextEditor& editor) override;
    void textEditorFocusLost(juce::TextEditor& editor) override;

    // Set by owners before UpdateTextColour and GrabFocusAndSelectAll.
    bool mEditing = false;
    // A host may switch it after construction.
    bool mHideEditorIfNotFocused = false;
    bool mSelectOnEdit = true;

protected:
    bool IsEllipsisOn() const { return GetTextDrawable().GetEllipsize(); }
    // The editor shows the stored text; with the hide option and outside
    // editing, the editor shows only while the text is empty and the
    // drawable paints the text otherwise.
    void ShowEditorForStoredText();
    bool IsInitialised() const { return mInitialised; }
    int GetDiscreteOffset() const { return mDiscreteOffset; }
    bool IsForceEmptyText() const { return mForceEmptyText; }
    // The top indent that centres a single line of that font in the editor.
    virtual int GetEditorTopIndent(const juce::Font& font) const;

    juce::TextEditor mEditor;
    std::string mFullText;

private:
    class GlobalMouseHandler : public juce::MouseListener
    {
    public:
        explicit GlobalMouseHandler(TextBox& box) : mBox(box) {}
        void mouseUp(const juce::MouseEvent& e) override { mBox.HandleDesktopMouseUp(e); }

    private:
        TextBox& mBox;
    };

    void EllipsizeToFit(std::string& text);
    void ApplyEmptyTextIfForced();
    juce::Colour EffectiveTextColour() const { return GetTextDrawable().GetTextColour(); }
    void SetFocusedBorderColour(juce::Colour c) { mFocusedBorderColour = c.getARGB(); }
    juce::Colour GetFocusedBorderColour() const { return juce::Colour(mFocusedBorderColour); }
    bool GetShowScrollbar() const { return mShowScrollbar; }
    void SetShowScrollbar(bool show);
    bool GetMultiline() const { return mEditor.isMultiLine(); }
    void SetMultiline(bool on) { mEditor.setMultiLine(on); }
    bool GetReturnStartsNewLine() const { return mEditor.getReturnKeyStartsNewLine(); }
    void SetReturnStartsNewLine(bool on) { mEditor.setReturnKeyStartsNewLine(on); }
    bool GetImmediateTextUpdate() const { return mImmediateTextUpdate; }
    void SetImmediateTextUpdate(bool on) { mImmediateTextUpdate = on; }
    bool HasDiscreteOffset() const { return mDiscreteOffset != 0; }
    void SetHasDiscreteOffset(bool on) { mDiscreteOffset = on ? 1 : 0; }
    juce::Colour GetHighlightColour() const { return mEditor.findColour(juce::TextEditor::highlightColourId); }
    void SetHighlightColour(juce::Colour c) { mEditor.setColour(juce::TextEditor::highlightColourId, c); }
    juce::Colour GetHighlightedTextColour() const
    {
        return mEditor.findColour(juce::TextEditor::highlightedTextColourId);
    }
    void SetHighlightedTextColour(juce::Colour c) { mEditor.setColour(juce::TextEditor::highlightedTextColourId, c); }
    void SetEmptyTextValue(const std::string& text) { SetEmptyText(text); }

    TextBoxDataType mDataType = TextBoxDataType::String;
    bool mEditable = false;
    bool mShowScrollbar = false;
    int mScrollbarWidth = -1;
    int mDiscreteOffset = 0;
    bool mJustifyTextEditor = false;
    bool mFitToText = false;
    bool mDontEditOnSimpleClick = false;
    bool mForceEmptyText = false;
    bool mImmediateTextUpdate = true;
    std::string mEmptyText;
    bool mEllipsized = false;
    bool mClosedByOutsideClick = false;
    bool mInitialised = true;
    bool mInWheel = false;
    uint32_t mFocusedBorderColour = kNoColour;
    uint32_t mNormalBorderColour = kNoColour;
    juce::Colour mEnabledBackgroundColour;
    GlobalMouseHandler mGlobalMouseHandler{*this};

    std::unique_ptr<boost::signals2::signal<void()>> mReturnKeySignal;
    std::unique_ptr<boost::signals2::signal<void()>> mEscapeKeySignal;
    std::unique_ptr<boost::signals2::signal<void()>> mFocusLostSignal;
    std::unique_ptr<boost::signals2::signal<void(int)>> mCurrentlyEditingSignal;
    boost::signals2::signal<void(const std::string&)> mValidatedSignal;
};

// A text box that shows XML in colour: attribute values, names and the
// delimiters of the markup each in their colour.
class CodeBox : public TextBox
{
public:
    using TextBox::TextBox;
    ~CodeBox() override = default;

    static constexpr uint32_t kQuotedColour = 0xFFFF8C00;
    static constexpr uint32_t kTextColour = 0xFFADD8E6;
    static constexpr uint32_t kDelimiterColour = 0xFF808080;

    // The code in the editor, coloured; the drawable's text becomes the code.
    void SetColouredCode(const std::string& code);

private:
    std::set<char> mDelimiters{'<', '>', '/', '='};
};

}  // namespace Korvane::JuceKorvaneLib
