/*
 * Joins a stored text, kept by the drawable base, to a JUCE text editor child that shows and edits
 * it. Text from outside goes through SetText, which filters it, stores it, shows it and then
 * reports a change. Text typed by the user stays in the editor until Return, a loss of focus or,
 * with immediate update, the next change commits it. The box receives the mouse itself, decides
 * when the editor gets the focus, and forwards the events the editor needs. mEditing and the
 * editor's focus together describe the edit state, and SetEditMode keeps border, visibility and
 * focus in step with it. Leaving edit mode gives the focus away, so textEditorFocusLost follows
 * and must find the editor text already in its final form.
 */
#include "jucekorvanelib/widgets/text/TextBox.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "jucekorvanelib/graphics/AColour.h"
#include "jucekorvanelib/widgets/text/TextBoxControlled.h"
#include "basictools/CException.h"
#include "basictools/Log.h"

namespace Korvane::JuceKorvaneLib {

namespace {

constexpr const char* kTextBoxSource = "jucekorvanelib/src/widgets/TextBox";

// The length is passed explicitly, so the copy does not rely on a terminating zero after the name.
std::string NodeName(const XmlNode* node)
{
    return std::string(node->name(), node->name_size());
}

std::string ValueOf(const XmlAttribute* a)
{
    return std::string(a->value(), a->value_size());
}

bool ReadBool(const char* name, const XmlNode* node, const XmlNode* style, bool fallback,
              const DeclarativeUI::SShared& shared)
{
    return GetBoolAttribute(name, node, style, fallback, shared.mNumericConstants);
}

int ReadInt(const char* name, const XmlNode* node, const XmlNode* style, int fallback,
            const DeclarativeUI::SShared& shared)
{
    return GetAttributeValue<int>(name, node, style, fallback, shared.mNumericConstants, INT_MAX);
}

// A colour attribute that may not be the unset marker.
uint32_t ReadSetColour(const char* name, const XmlNode* node, const XmlNode* style, uint32_t fallback,
                       const DeclarativeUI::SShared& shared)
{
    // The fallback is returned unchecked and may itself be the unset marker; only a colour written
    // in the description or its style is refused.
    const XmlAttribute* a = FindAttribute(name, node, style);
    if (a == nullptr)
        return fallback;
    const uint32_t colour = AColour::GetColourFromAttribute(a, shared).getARGB();
    // The constructor takes kNoColour as "not set" and would skip such a colour without a word, so
    // it is reported here.
    if (colour == DeclarativeUI::SmartComponent::kNoColour)
        throw CException("Cannot use transparentwhite colour for attribute " + std::string(name) + " on component " +
                             NodeName(node) + " as it is the default value",
                         kTextBoxSource, __LINE__);
    return colour;
}

// The value of a number text as std::stoul reads it: leading blanks, a
// sign, "0x" in base 16, up to the first character that does not fit. None
// when no digit was read.
std::optional<unsigned long long> ParseUnsigned(const std::string& text, int base)
{
    // In base 10 "12abc" gives 12 and "abc" gives none; in base 16 "abc" gives 2748.
    const char* begin = text.c_str();
    char* end = nullptr;
    // strtoull sets errno on overflow but does not clear it on success, so an old ERANGE would be
    // mistaken for a new one.
    errno = 0;
    const unsigned long long value = std::strtoull(begin, &end, base);
    if (end == begin)
        return std::nullopt;
    // An overflowing text still counts as a number: the largest value makes the range check in
    // ParseTextBoxNumber clamp it.
    if (errno == ERANGE)
        return ULLONG_MAX;
    return value;
}

// Hexadecimal is written in lower case with a prefix, so 255 becomes "0xff", which ParseUnsigned
// reads back in base 16. The longest result, "0x" with eight digits and the zero, takes 11 of the
// 16 bytes.
std::string PrintNumber(uint32_t value, bool hex)
{
    if (!hex)
        return std::to_string(value);
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%x", value);
    return buffer;
}

}  // namespace

// Presents the box to assistive technology as editable text.
class TextBox::TextBoxAH : public DeclarativeUI::SmartComponent::SmartComponentAH
{
public:
    explicit TextBoxAH(TextBox& box) : SmartComponentAH(box, juce::AccessibilityRole::editableText) {}
};

// ------------------------------------------------------------------ numbers

std::optional<uint32_t> ParseTextBoxNumber(const std::string& text, bool hex)
{
    // Text without a number gives none and an error in the log, while a number that is too large
    // is clamped: "4294967296" gives 4294967295 and a warning.
    const std::optional<unsigned long long> value = ParseUnsigned(text, hex ? 16 : 10);
    if (!value) {
        CLog::Log("gui", kLogError, "the text entered in textbox is non ", hex ? "hexadecimal" : "decimal", " : ",
                  text);
        return std::nullopt;
    }
    if (*value > 0xFFFFFFFFull) {
        CLog::Log("gui", kLogWarning, "the integer entered in textbox is too big : ", text, ".");
        return 0xFFFFFFFFu;
    }
    return static_cast<uint32_t>(*value);
}

std::string PrintTextBoxNumber(uint32_t value, bool hex)
{
    return PrintNumber(value, hex);
}

// ------------------------------------------------------------------ filters

juce::String RemoveCharactersFilter::filterNewText(juce::TextEditor& editor, const juce::String& newInput)
{
    // The unwanted characters go first, so they do not use up any of the remaining length.
    juce::String t = newInput.removeCharacters(mCharacters);
    // Highlighted text is about to be replaced and does not count. With a maximum of 32, 30
    // characters in the editor and 5 of them highlighted, 32 - (30 - 5) = 7 new characters pass. A
    // maximum of 0 or less means no limit.
    if (mMaxLength > 0)
        t = t.substring(0, mMaxLength - (editor.getTotalNumChars() - editor.getHighlightedRegion().getLength()));
    return t;
}

// ------------------------------------------------------------------ creation

TextBoxAttributes TextBox::GetTextBoxAttribute(const XmlNode* node, DeclarativeUI::SShared& shared)
{
    // Each field starts at its default in TextBoxAttributes and is passed as its own fallback, so
    // a missing attribute leaves it unchanged.
    const XmlNode* style = shared.GetStyle(node);
    const std::string element = NodeName(node);
    TextBoxAttributes a;
    if (const XmlAttribute* type = FindAttribute("data-type", node, style)) {
        const std::string text = ValueOf(type);
        if (text == "string")
            a.dataType = TextBoxDataType::String;
        else if (text == "filename")
            a.dataType = TextBoxDataType::Filename;
        else if (text == "limited-string")
            a.dataType = TextBoxDataType::LimitedString;
        else if (text == "dec")
            a.dataType = TextBoxDataType::Dec;
        else if (text == "hex")
            a.dataType = TextBoxDataType::Hex;
        else
            throw CException(element + ": unknown data type '" + text + "'", kTextBoxSource, __LINE__);
    }
    if (const XmlAttribute* password = FindAttribute("password-char", node, style)) {
        const std::string text = shared.ResolveText(ValueOf(password), shared.mStringConstants);
        // A text that resolves to nothing leaves passwordCharacter as it was, and the constructor
        // takes 0 as "show the text plainly".
        if (!text.empty()) {
            const juce::String s = juce::String::fromUTF8(text.c_str(), static_cast<int>(text.size()));
            if (s.toUTF16().length() != 1)
                throw CException(element + ": password-char: must be only one unicode character.", kTextBoxSource,
                                 __LINE__);
            a.passwordCharacter = static_cast<uint32_t>(s[0]);
        }
    }
    a.editable = ReadBool("editable", node, style, a.editable, shared);
    // The cursor attribute is looked at only for an editable box; the constructor makes the same
    // test before it sets the cursor.
    if (a.editable)
        a.useIBeamCursor = ReadBool("use-ibeam-cursor", node, style, a.useIBeamCursor, shared);
    a.fitToText = ReadBool("fit-to-text", node, style, a.fitToText, shared);
    a.showScrollbar = ReadBool("show-scrollbar", node, style, a.showScrollbar, shared);
    a.scrollbarWidth = ReadInt("scrollbar-width", node, style, a.scrollbarWidth, shared);
    a.maxLength = ReadInt("max-length", node, style, a.maxLength, shared);
    // The presence of "multiline" counts here, not its value: without it "return-starts-new-line"
    // is not read at all, and with multiline set to false it still is.
    if (FindAttribute("multiline", node, style) != nullptr) {
        a.multiline = ReadBool("multiline", node, style, a.multiline, shared);
        a.returnStartsNewLine = ReadBool("return-starts-new-line", node, style, a.returnStartsNewLine, shared);
    }
    a.immediateTextUpdate = ReadBool("immediate-text-update", node, style, a.immediateTextUpdate, shared);
    a.highlightColour = ReadSetColour("highlight-color", node, style, a.highlightColour, shared);
    a.highlightedTextColour = ReadSetColour("highlighted-text-color", node, style, a.highlightedTextColour, shared);
    a.focusedBorderColour = ReadSetColour("focused-border-color", node, style, a.focusedBorderColour, shared);
    if (const XmlAttribute* empty = FindAttribute("empty-text", node, style))
        a.emptyText = shared.ResolveText(ValueOf(empty), shared.mStringConstants);
    a.dontEditOnSimpleClick = ReadBool("dont-edit-on-simple-click", node, style, a.dontEditOnSimpleClick, shared);
    a.discreteOffset = ReadInt("discrete-offset", node, style, a.discreteOffset, shared);
    a.justifyTextEditor = ReadBool("justify-text-editor", node, style, a.justifyTextEditor, shared);
    a.hideEditorIfNotFocused = ReadBool("hide-editor-if-not-focused", node, style, a.hideEditorIfNotFocused, shared);
    a.forceEmptyText = ReadBool("force-empty-text", node, style, a.forceEmptyText, shared);
    return a;
}

DeclarativeUI::SmartComponent* TextBox::Create(const XmlNode* node, const std::string& name,
                                               DeclarativeUI::SShared& shared)
{
    const TextBoxAttributes attributes = GetTextBoxAttribute(node, shared);
    // "param" is looked up on the node alone, so a style cannot turn a plain box into a controlled
    // one.
    if (node->first_attribute("param") != nullptr)
        return TextBoxControlled::Create(node, name, shared, attributes);
    return new TextBox(name, attributes);
}

// ------------------------------------------------------------------ construction

TextBox::TextBox(const std::string& name, const TextBoxAttributes& a)
    : SmartComponent(name),
      mHideEditorIfNotFocused(a.hideEditorIfNotFocused),
      mEditor(juce::String(name + " TextEditor")),
      mDataType(a.dataType),
      mEditable(a.editable),
      mShowScrollbar(a.showScrollbar),
      mScrollbarWidth(a.scrollbarWidth),
      mDiscreteOffset(a.discreteOffset),
      mJustifyTextEditor(a.justifyTextEditor),
      mFitToText(a.fitToText),
      mDontEditOnSimpleClick(a.dontEditOnSimpleClick),
      mForceEmptyText(a.forceEmptyText),
      mImmediateTextUpdate(a.immediateTextUpdate),
      mEmptyText(a.emptyText)
{
    // enablementChanged paints this colour whenever the box is usable, so it has to be set before
    // the call below.
    mEnabledBackgroundColour = GetBackground().GetColour();
    // Mouse events outside the box arrive through this handler; they are what lets a click
    // elsewhere end the edit. The desktop keeps a bare pointer, which the destructor takes back.
    juce::Desktop::getInstance().addGlobalMouseListener(&mGlobalMouseHandler);
    // This signal exists from the start, unlike the optional ones, which RegisterSignalImpl
    // creates on request.
    RegisterSignal<void(const std::string&)>("TextValidatedSuccessfully", &mValidatedSignal);

    // A box that starts read-only commits under a false mInitialised, as SetEditable does when it
    // switches editing off.
    if (!mEditable) {
        mInitialised = false;
        CommitEditorText();
        SetEditMode(false);
        mInitialised = true;
    }
    mEditor.setEnabled(mEditable);
    // JUCE calls this only when the enabled state changes, so the first background has to be asked
    // for directly.
    enablementChanged();

    addAndMakeVisible(mEditor);
    mEditor.setPopupMenuEnabled(false);
    mEditor.addListener(this);
    // Every mouse event reaches the box, which forwards what the editor
    // needs; the editor takes the focus only when the box gives it.
    mEditor.setInterceptsMouseClicks(false, false);
    mEditor.setWantsKeyboardFocus(false);

    switch (mDataType) {
    case TextBoxDataType::String:
        // The second argument hands the filter to the editor, which deletes it. An empty character
        // list allows every character, and a maximum of 0 sets no limit.
        mEditor.setInputFilter(new juce::TextEditor::LengthAndCharacterRestriction(a.maxLength, {}), true);
        break;
    case TextBoxDataType::Filename:
        mEditor.setInputFilter(new RemoveCharactersFilter(kFilenameRemovedCharacters, a.maxLength), true);
        break;
    case TextBoxDataType::LimitedString:
        mEditor.setInputFilter(new juce::TextEditor::LengthAndCharacterRestriction(a.maxLength, kLimitedCharacters),
                               true);
        break;
    case TextBoxDataType::Dec:
        mEditor.setInputFilter(new juce::TextEditor::LengthAndCharacterRestriction(a.maxLength, kDecimalCharacters),
                               true);
        break;
    case TextBoxDataType::Hex:
        mEditor.setInputFilter(
            new juce::TextEditor::LengthAndCharacterRestriction(a.maxLength, kHexadecimalCharacters), true);
        break;
    }

    if (a.passwordCharacter != 0)
        mEditor.setPasswordCharacter(static_cast<juce::juce_wchar>(a.passwordCharacter));
    // The editor's own background and outlines are made transparent, so that those drawn by the
    // box show instead.
    for (int id : {juce::TextEditor::backgroundColourId, juce::TextEditor::outlineColourId,
                   juce::TextEditor::focusedOutlineColourId, juce::TextEditor::shadowColourId})
        mEditor.setColour(id, juce::Colour(0x00000000u));
    mEditor.setScrollbarsShown(mShowScrollbar);
    // -1 keeps the scrollbar thickness the editor already has.
    if (mScrollbarWidth != -1)
        mEditor.setScrollBarThickness(mScrollbarWidth);

    // Defaults that the drawable attributes read later replace.
    SetBackgroundColour(juce::Colour(0xFF000000u));
    SetTextColour(juce::Colour(0xFFFFFFFFu));
    SetBorderColour(juce::Colour(0xFFFFFFFFu));

    // An unset colour leaves the editor with the one from its look and feel.
    if (a.highlightColour != kNoColour)
        mEditor.setColour(juce::TextEditor::highlightColourId, juce::Colour(a.highlightColour));
    if (a.highlightedTextColour != kNoColour)
        mEditor.setColour(juce::TextEditor::highlightedTextColourId, juce::Colour(a.highlightedTextColour));
    if (a.focusedBorderColour != kNoColour)
        mFocusedBorderColour = a.focusedBorderColour;

    mEditor.setMultiLine(a.multiline);
    mEditor.setReturnKeyStartsNewLine(a.returnStartsNewLine);
    // Return and Escape travel on to the parent components after the editor has told its
    // listeners.
    mEditor.setEscapeAndReturnKeysConsumed(false);
    // Brings border colour and visibility to the resting state; it comes after the focused border
    // colour and the editor's options are in place.
    SetEditMode(false);

    // The cursor is set on the box because the editor does not intercept the mouse.
    if (mEditable && a.useIBeamCursor)
        setMouseCursor(juce::MouseCursor::IBeamCursor);
}

TextBox::~TextBox()
{
    // The desktop outlives the box and would otherwise call a handler that no longer exists.
    juce::Desktop::getInstance().removeGlobalMouseListener(&mGlobalMouseHandler);
    mEditor.removeListener(this);
}

// ------------------------------------------------------------------ text

std::string TextBox::FilterInputText(const std::string& text, TextBoxDataType dataType) const
{
    if (text.empty())
        return {};
    // String types pass the filter that also guards typing. Numbers are parsed and printed again
    // instead: "007" becomes "7" in a decimal box, "FF" becomes "0xff" in a hexadecimal one, and a
    // text without a number becomes empty.
    switch (dataType) {
    case TextBoxDataType::String:
    case TextBoxDataType::Filename:
    case TextBoxDataType::LimitedString: {
        // This is the filter now installed, so restrictions from SetInputRestrictions apply to
        // stored string types as well.
        juce::TextEditor::InputFilter* filter = mEditor.getInputFilter();
        if (filter == nullptr)
            return text;
        // Against an empty editor, so that the maximum length applies to the
        // whole text.
        juce::TextEditor fresh;
        return filter->filterNewText(fresh, juce::String::fromUTF8(text.c_str(), static_cast<int>(text.size())))
            .toStdString();
    }
    case TextBoxDataType::Dec:
    case TextBoxDataType::Hex: {
        const bool hex = dataType == TextBoxDataType::Hex;
        const std::optional<uint32_t> value = ParseTextBoxNumber(text, hex);
        return value ? PrintNumber(*value, hex) : std::string();
    }
    }
    return text;
}

void TextBox::SetText(const std::string& text)
{
    // Kept for the comparison at the end, which decides whether a change is reported.
    const std::string old = GetText();
    if (text != old)
        ADrawable::SetText(FilterInputText(text, mDataType));
    // Read back because filtering may have altered the text. With "7" stored, setting "007" stores
    // "7" again, so no change is reported.
    const std::string stored = GetText();

    std::string display = stored;
    if (IsEditable() && mEditor.hasKeyboardFocus(true)) {
        // What the user typed stays as typed while editing.
        display = text;
    } else {
        // Set afresh for each display; EllipsizeToFit raises it again if it has to shorten the
        // text.
        mEllipsized = false;
        if (IsEllipsisOn())
            EllipsizeToFit(display);
    }
    // No change message is sent, so this does not come back through textEditorTextChanged as if
    // the user had typed.
    mEditor.setText(juce::String::fromUTF8(display.c_str(), static_cast<int>(display.size())), false);

    // An empty box keeps the editor visible so that its placeholder can show; otherwise the
    // drawable shows the text and the editor hides.
    if (mHideEditorIfNotFocused && !mEditing) {
        mEditor.setVisible(stored.empty());
        SetTextDisplay(!stored.empty());
    }
    // Listeners hear of the change before the signals fire, and both come after the text is
    // stored, so GetText already gives the new value.
    if (stored != old) {
        repaint();
        NotifyTextChanged();
        Fire<void(const std::string&)>("TextChanged", stored);
        Fire<void()>("TextChangedVoid");
    }
    if (mFitToText)
        FitHeightToText(display, 30);
}

// Shows a text from its beginning. With ellipsis on, the complete text is kept in mFullText, from
// which mouseDown restores it for editing.
void TextBox::SetTextBoxText(const std::string& text)
{
    SetText(text);
    if (IsEllipsisOn())
        mFullText = text;
    mEditor.moveCaretToStartOfLine(false);
    // The tooltip takes the stored text, which stays complete when the display is shortened.
    SetTooltipText(GetText());
}

// Cuts characters off the end until the text fits the editor, then replaces three more with dots.
// If "abcdefgh" fits only as far as "abcdef", the result is "abc...". A text that fits is left
// untouched.
void TextBox::EllipsizeToFit(std::string& text)
{
    const juce::Font font = mEditor.getFont();
    const float width = static_cast<float>(mEditor.getWidth());
    bool dropped = false;
    auto widthOf = [&](const std::string& t) {
        return std::ceil(font.getStringWidthFloat(juce::String::fromUTF8(t.c_str(), static_cast<int>(t.size()))));
    };
    while (!text.empty() && widthOf(text) > width) {
        // Drop one whole character (a UTF-8 sequence).
        std::size_t cut = text.size() - 1;
        // Bytes of the form 10xxxxxx continue a UTF-8 character. For one stored as C3 A9 the cut
        // steps back from A9 to C3, and both bytes go; stopping at A9 would leave a broken
        // sequence.
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0u) == 0x80u)
            --cut;
        text.erase(cut);
        dropped = true;
    }
    // mEllipsized stays as SetText reset it, because nothing was hidden.
    if (!dropped)
        return;
    const juce::String shown = juce::String::fromUTF8(text.c_str(), static_cast<int>(text.size()));
    // Fewer than three characters left: they all stay, "..." follows them.
    text = (shown.length() >= 3 ? shown.dropLastCharacters(3) : shown).toStdString() + "...";
    mEllipsized = true;
}

// Copies the stored text into the editor without filtering or reporting it, for a text that
// reached the drawable by a way other than SetText. Visibility follows the same rule as there.
void TextBox::ShowEditorForStoredText()
{
    const std::string stored = GetText();
    mEditor.setText(juce::String::fromUTF8(stored.c_str(), static_cast<int>(stored.size())), false);
    if (mHideEditorIfNotFocused && !mEditing) {
        mEditor.setVisible(stored.empty());
        SetTextDisplay(!stored.empty());
    }
}

// SetText calls this for a real change only; Escape calls it even though the stored text is
// unchanged. A subclass can override it to react to both.
void TextBox::NotifyTextChanged()
{
    ForEachListener([this](DeclarativeUI::ISmartComponentListener* l) { l->onSmartComponentTextChanged(this); });
}

// Return and a click outside end an edit as validated, Escape as not validated. The signal fires
// only for a validated edit, after the listeners have been told.
void TextBox::NotifyEditEnded(bool validated)
{
    ForEachListener([&](DeclarativeUI::ISmartComponentListener* l) {
        l->onSmartComponentTextEditFinished(this, validated);
    });
    if (validated)
        mValidatedSignal(GetText());
}

// GrabFocusAndSelectAll calls this, so the editor's accessible title holds the stored text when it
// takes the focus.
void TextBox::UpdateEditorTitle()
{
    mEditor.setTitle(juce::String(GetText()));
}

void TextBox::SetEmptyText(const std::string& text)
{
    // The placeholder colour is worked out from the text colour at this moment (0.7 * 255 = 178.5,
    // taken as 178), so a later change of text colour has to call this again, as SetTextColour
    // does.
    mEmptyText = text;
    // 0.7 of full alpha, rounded half to even.
    mEditor.setTextToShowWhenEmpty(juce::String::fromUTF8(text.c_str(), static_cast<int>(text.size())),
                                   EffectiveTextColour().withAlpha(static_cast<uint8_t>(178)));
}

void TextBox::SetInputRestrictions(int maxLength, const std::string& allowedCharacters)
{
    // The editor owns the new filter and drops the previous one. Text already in the editor is not
    // filtered again.
    mEditor.setInputFilter(new juce::TextEditor::LengthAndCharacterRestriction(maxLength, juce::String(allowedCharacters)),
                           true);
}

// Turns the placeholder into real text. Callers run it just before CommitEditorText, otherwise the
// empty text would be committed.
void TextBox::ApplyEmptyTextIfForced()
{
    if (mForceEmptyText && mEditor.isEmpty())
        mEditor.setText(juce::String::fromUTF8(mEmptyText.c_str(), static_cast<int>(mEmptyText.size())), true);
}

// ------------------------------------------------------------------ modes

bool TextBox::IsEditable() const
{
    // This can be true for a disabled box that still reacts to the mouse, which is why the mouse
    // handlers test isEnabled() as well.
    return mEditable && (isEnabled() || GetReactToMouseWhenDisabled());
}

void TextBox::SetEditable(bool editable)
{
    // Switched off, the box commits its text and leaves edit mode; its own
    // commits run with mInitialised false.
    if (!editable) {
        mInitialised = false;
        CommitEditorText();
        SetEditMode(false);
    }
    mInitialised = true;
    // The new state is applied only after the commit, so during the commit mEditable still has its
    // old value.
    mEditor.setEnabled(editable);
    mEditable = editable;
    // The enabled state of the component itself has not changed, so JUCE would not call this, and
    // the background would keep the look of the previous state.
    enablementChanged();
}

void TextBox::SetEditMode(bool edit)
{
    // Set before anything below, because the loss of focus and the listeners it reaches look at
    // the current mode.
    mEditing = edit;
    UpdateTextColour(edit);
    if (mHideEditorIfNotFocused) {
        // The editor shows while editing or while empty, and the drawable shows the text in the
        // opposite case, so the text is not drawn twice.
        mEditor.setVisible(edit || mEditor.isEmpty());
        SetTextDisplay(!mEditor.isVisible());
    }
    // Leaving edit mode also gives the focus away, so that the editor's
    // focus loss commits and reports the edit.
    if (!edit && mEditor.isVisible() && mEditor.hasKeyboardFocus(true))
        mEditor.giveAwayKeyboardFocus();
    if (edit) {
        // This selects the whole text; without mSelectOnEdit the caret move after it drops the
        // selection and leaves the caret at the end.
        GrabFocusAndSelectAll();
        if (!mSelectOnEdit)
            mEditor.moveCaretToEnd(false);
    }
    // The pointer is null until the signal has been requested. It fires on every call, also when
    // the mode stays the same.
    if (mCurrentlyEditingSignal)
        (*mCurrentlyEditingSignal)(edit ? 1 : 0);
}

// Switches the colour of the border and, while editing, of the caret. Without a focused border
// colour the caret takes the text colour, so that it remains visible.
void TextBox::UpdateTextColour(bool editing)
{
    if (editing) {
        SetBorderColour(juce::Colour(mFocusedBorderColour));
        mEditor.setColour(juce::CaretComponent::caretColourId,
                          mFocusedBorderColour != kNoColour ? juce::Colour(mFocusedBorderColour) : EffectiveTextColour());
    } else {
        SetBorderColour(juce::Colour(mNormalBorderColour));
    }
    repaint();
}

void TextBox::GrabFocusAndSelectAll()
{
    // The base version is named explicitly: the override in this class calls GrabFocusAndSelectAll
    // and would recurse without end.
    SmartComponent::focusGained(juce::Component::focusChangedDirectly);
    UpdateEditorTitle();
    const bool wanted = mEditor.getWantsKeyboardFocus();
    // The constructor made the editor refuse the focus, so it accepts it only for the length of
    // this grab and then gets its former setting back.
    mEditor.setWantsKeyboardFocus(true);
    mEditor.grabKeyboardFocus();
    mEditor.setWantsKeyboardFocus(wanted);
    // Going to the start and then extending to the end selects everything and leaves the caret at
    // the end.
    mEditor.setCaretPosition(0);
    mEditor.moveCaretToEnd(true);
}

void TextBox::MoveCaretToEnd()
{
    if (!IsEditable())
        return;
    mEditor.moveCaretToEnd(false);
    repaint();
}

void TextBox::EndEditingIfFocused()
{
    // The commit comes before SetEditMode, which gives the focus away.
    if (mEditor.hasKeyboardFocus(true)) {
        CommitEditorText();
        SetEditMode(false);
    } else {
        MoveCaretToEnd();
    }
}

// Abandons what is typed but not yet stored. With "abc" stored and "abcd" typed, the editor goes
// back to "abc" first, so the commit on focus loss writes "abc" and changes nothing.
void TextBox::DropEdit()
{
    if (!mEditing && !mEditor.hasKeyboardFocus(true))
        return;
    const std::string stored = GetText();
    mEditor.setText(juce::String::fromUTF8(stored.c_str(), static_cast<int>(stored.size())), false);
    // Without this the coming loss of focus could report the dropped edit as validated.
    mClosedByOutsideClick = false;
    SetEditMode(false);
    // The focus leaves the editor in SetEditMode; a box whose editor kept it
    // (not showing) loses it here, and its focus loss commits the stored text.
    if (mEditor.hasKeyboardFocus(true))
        mEditor.giveAwayKeyboardFocus();
}

void TextBox::SetShowScrollbar(bool show)
{
    mShowScrollbar = show;
    mEditor.setScrollbarsShown(show);
}

// ------------------------------------------------------------------ drawable

void TextBox::SetTextColour(juce::Colour colour)
{
    ADrawable::SetTextColour(colour);
    mEditor.setColour(juce::TextEditor::textColourId, EffectiveTextColour());
    // The placeholder colour derives from the text colour and has to follow it.
    if (!mEmptyText.empty())
        SetEmptyText(mEmptyText);
    // The editor applies a text colour only to text inserted afterwards, so the text is taken out
    // and put back. The clear is needed because setText ignores a text equal to the current one.
    const juce::String current = mEditor.getText();
    mEditor.clear();
    mEditor.setText(current, false);
    repaint();
}

void TextBox::SetFont(const juce::Font& font, bool adjustSize)
{
    ADrawable::SetFont(font, adjustSize);
    // The font is read back from the drawable rather than taken from the argument, so both show
    // the same one.
    mEditor.applyFontToAllText(GetTextDrawable().GetFont());
}

void TextBox::SetAccessibilityTexts(const std::string& title, const std::string& description,
                                    const std::string& help, bool notify)
{
    // The base is told not to notify; the single event is sent below, after the editor has its new
    // texts.
    SmartComponent::SetAccessibilityTexts(title, description, help, false);
    mEditor.setTitle(juce::String(title));
    mEditor.setDescription(juce::String(description));
    mEditor.setHelpText(juce::String(help));
    if (notify)
        if (auto* handler = mEditor.getAccessibilityHandler())
            handler->notifyAccessibilityEvent(juce::AccessibilityEvent::titleChanged);
}

const AttributeDescriptionMap& TextBox::GetAttributeDescriptions() const
{
    // Built on the first call and shared by every box, so nothing in the map may depend on the
    // instance that built it; accessors get their object as an argument.
    static const AttributeDescriptionMap map = [this] {
        AttributeDescriptionMap m = SmartComponent::GetAttributeDescriptions();
        m.name = "textbox";
        m.AddBoolAccessors("editable", &TextBox::IsEditable, &TextBox::SetEditable, false);
        m.AddBoolAccessors("show-scrollbar", &TextBox::GetShowScrollbar, &TextBox::SetShowScrollbar, false);
        m.AddColourAccessors("highlight-color", &TextBox::GetHighlightColour, &TextBox::SetHighlightColour);
        m.AddColourAccessors("highlighted-text-color", &TextBox::GetHighlightedTextColour,
                             &TextBox::SetHighlightedTextColour);
        m.AddColourAccessors("focused-border-color", &TextBox::GetFocusedBorderColour,
                             &TextBox::SetFocusedBorderColour);
        m.AddBoolAccessors("multiline", &TextBox::GetMultiline, &TextBox::SetMultiline, false);
        m.AddBoolAccessors("return-starts-new-line", &TextBox::GetReturnStartsNewLine,
                           &TextBox::SetReturnStartsNewLine, false);
        m.AddBoolAccessors("immediate-text-update", &TextBox::GetImmediateTextUpdate,
                           &TextBox::SetImmediateTextUpdate, true);
        AttributeDescription empty;
        empty.type = AttributeType::String;
        empty.defaultValue = AttributeValue(std::string());
        empty.getter = [](const AttributesHolder& h) {
            return AttributeValue(AttributeValue::TextRef(static_cast<const TextBox&>(h).mEmptyText));
        };
        // Goes through SetEmptyText so that the editor's placeholder changes along with the
        // member.
        empty.setter = [](AttributesHolder& h, const AttributeValue& v) {
            static_cast<TextBox&>(h).SetEmptyText(v.GetString());
        };
        m.AddAttribute("empty-text", std::move(empty));
        m.AddBoolAccessors("discrete-offset", &TextBox::HasDiscreteOffset, &TextBox::SetHasDiscreteOffset, false);
        return m;
    }();
    return map;
}

// ------------------------------------------------------------------ layout

void TextBox::UpdateAfterChildrenLoading()
{
    // The base runs first; the steps below then copy area, font, colours and text from the
    // drawable to the editor.
    SmartComponent::UpdateAfterChildrenLoading();
    // The editor shows the text.
    SetTextDisplay(false);
    TextDrawable& text = GetTextDrawable();
    if (mEditor.isMultiLine())
        text.SetLayoutMode(TextDrawable::MultiLine);
    // Rounds outwards: an area from 1.5 to 11.5 becomes 1 to 12, so no edge of the text is cut
    // off.
    mEditor.setBounds(text.GetArea().getSmallestIntegerContainer());
    mEditor.setColour(juce::TextEditor::textColourId, EffectiveTextColour());
    mEditor.applyFontToAllText(text.GetFont());
    if (mJustifyTextEditor)
        mEditor.setJustification(juce::Justification(text.GetJustification()));
    if (!mEmptyText.empty())
        SetEmptyText(mEmptyText);
    // A border switched off is turned into an unset colour while the border itself stays enabled.
    // UpdateTextColour can then show the focused colour during an edit and hide the border again
    // afterwards.
    if (GetBorderEnabled()) {
        mNormalBorderColour = GetBorder().GetColour().getARGB();
    } else {
        mNormalBorderColour = kNoColour;
        SetBorderColour(juce::Colour(kNoColour));
    }
    // The border shows only in a set colour.
    SetBorderEnabled(true);
    // The description may have changed the background since the constructor saved it, and
    // enablementChanged below would paint the old colour over it.
    mEnabledBackgroundColour = GetBackground().GetColour();
    // A text the description gave the drawable reaches the editor.
    if (mEditor.getText().toStdString() != GetText())
        ShowEditorForStoredText();
    enablementChanged();
}

void TextBox::UpdateChildrenBounds()
{
    SmartComponent::UpdateChildrenBounds();
    const TextDrawable& text = GetTextDrawable();
    mEditor.setBounds(text.GetArea().getSmallestIntegerContainer());
    const juce::Font font = text.GetFont();
    // Only a single line is centred by hand. The bounds must be set before this, since
    // GetEditorTopIndent uses the height of the editor.
    if (!mEditor.isMultiLine()) {
        mEditor.setBorder(juce::BorderSize<int>(0));
        mEditor.setIndents(4, GetEditorTopIndent(font));
    }
    mEditor.applyFontToAllText(font);
}

int TextBox::GetEditorTopIndent(const juce::Font& font) const
{
    // The cast cuts the fraction off: a height of 20 and a font of 15 give 2.5, so the line starts
    // at 2. Subclasses may round differently by overriding this.
    return static_cast<int>((static_cast<float>(mEditor.getHeight()) - font.getHeight()) / 2.0f);
}

// ------------------------------------------------------------------ signals and slots

bool TextBox::RegisterSignalImpl(const std::string& name)
{
    // The optional signals are created on request and owned by their members; the base gets a
    // plain pointer. A second call for the same name would destroy the signal made by the first,
    // so each name may come here only once.
    auto voidSignal = [&](std::unique_ptr<boost::signals2::signal<void()>>& member) {
        member = std::make_unique<boost::signals2::signal<void()>>();
        RegisterSignal<void()>(name, member.get());
        return true;
    };
    if (name == "ReturnKeyPressed")
        return voidSignal(mReturnKeySignal);
    if (name == "EscapeKeyPressed")
        return voidSignal(mEscapeKeySignal);
    if (name == "TextEditorFocusLost")
        return voidSignal(mFocusLostSignal);
    if (name == "CurrentlyEditing") {
        mCurrentlyEditingSignal = std::make_unique<boost::signals2::signal<void(int)>>();
        RegisterSignal<void(int)>(name, mCurrentlyEditingSignal.get());
        return true;
    }
    return SmartComponent::RegisterSignalImpl(name);
}

// The integer slots take 0 as off and any other value as on, so "OpenEditor" with 0 closes the
// editor.
bool TextBox::RegisterSlotImpl(const std::string& name)
{
    if (name == "SetTextBoxText") {
        RegisterSlot<void(const std::string&)>(
            name, std::function<void(const std::string&)>([this](const std::string& t) { SetTextBoxText(t); }));
        return true;
    }
    if (name == "SetEditable") {
        RegisterSlot<void(int)>(name, std::function<void(int)>([this](int v) { SetEditable(v != 0); }));
        return true;
    }
    if (name == "OpenEditor") {
        RegisterSlot<void(int)>(name, std::function<void(int)>([this](int v) { SetEditMode(v != 0); }));
        return true;
    }
    return SmartComponent::RegisterSlotImpl(name);
}

// ------------------------------------------------------------------ mouse, focus, enablement

void TextBox::mouseDown(const juce::MouseEvent& e)
{
    SmartComponent::mouseDown(e);
    if (!IsEditable() || !isEnabled())
        return;
    // The focus has to arrive before SetText below: with it, SetText shows the full text, and
    // without it the text would be shortened again.
    if (isShowing())
        GrabFocusAndSelectAll();
    if (IsEllipsisOn())
        SetText(mFullText);
    // With mDontEditOnSimpleClick a click does not begin an edit, but one during an edit keeps it
    // going. Otherwise every click opens the editor.
    SetEditMode(!mDontEditOnSimpleClick || mEditing);
    // Forwarded last, in the editor's coordinates, so that the click places the caret after
    // SetEditMode has selected the text or moved the caret.
    mEditor.mouseDown(e.getEventRelativeTo(&mEditor));
    repaint();
}

void TextBox::mouseDrag(const juce::MouseEvent& e)
{
    SmartComponent::mouseDrag(e);
    if (!IsEditable() || !isEnabled())
        return;
    // A drag extends the selection only while the editor shows a caret and accepts input.
    if (mEditor.isCaretVisible() && !mEditor.isReadOnly() && mEditor.isEnabled())
        mEditor.mouseDrag(e.getEventRelativeTo(&mEditor));
}

void TextBox::mouseDoubleClick(const juce::MouseEvent& e)
{
    SmartComponent::mouseDoubleClick(e);
    if (!IsEditable() || !isEnabled())
        return;
    // A double click starts the edit even with mDontEditOnSimpleClick. It takes the steps of
    // SetEditMode directly, because mSelectOnEdit must not undo the selection made here.
    mEditing = true;
    UpdateTextColour(true);
    if (mHideEditorIfNotFocused) {
        mEditor.setVisible(true);
        SetTextDisplay(false);
    }
    GrabFocusAndSelectAll();
    if (mCurrentlyEditingSignal)
        (*mCurrentlyEditingSignal)(1);
    // In a single line this selects the whole text.
    mEditor.moveCaretToStartOfLine(false);
    mEditor.moveCaretToEnd(true);
    repaint();
}

void TextBox::mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // The editor passes a wheel event it does not use to its parent, which is this box, and the
    // two would call each other without end.
    if (mInWheel)
        return;
    mInWheel = true;
    juce::Component::mouseWheelMove(e, wheel);
    if (mShowScrollbar)
        mEditor.mouseWheelMove(e.getEventRelativeTo(&mEditor), wheel);
    mInWheel = false;
}

void TextBox::HandleDesktopMouseUp(const juce::MouseEvent& e)
{
    // A selection dragged beyond the edge of the box is released outside but is no click
    // elsewhere, so the edit goes on.
    if (e.mouseWasDraggedSinceMouseDown() && !mEditor.getHighlightedRegion().isEmpty())
        return;
    if (getScreenBounds().contains(e.getScreenPosition()))
        return;
    if (mEditor.hasKeyboardFocus(true) || mEditing) {
        // Set before SetEditMode, which gives the focus away: textEditorFocusLost reads the flag
        // to report the edit as validated.
        SetClosedByOutsideClick(true);
        SetEditMode(false);
    }
}

void TextBox::enablementChanged()
{
    const bool usable = mEditable && (isEnabled() || GetReactToMouseWhenDisabled());
    // A read-only box gets the disabled background even when the component is enabled, whereas the
    // signal below reports the component state alone.
    SetBackgroundColour(usable ? mEnabledBackgroundColour : GetDisabledDrawable().GetBackground().GetColour());
    Fire<void(int)>("EnablementChanged", isEnabled() ? 1 : 0);
    repaint();
}

void TextBox::focusGained(FocusChangeType cause)
{
    // A hidden editor cannot take the focus, so it is made visible before GrabFocusAndSelectAll.
    // If it already has the focus, this step is skipped.
    if (mHideEditorIfNotFocused && !(mEditor.isVisible() && mEditor.hasKeyboardFocus(true))) {
        mEditing = true;
        if (mCurrentlyEditingSignal)
            (*mCurrentlyEditingSignal)(1);
        mEditor.setVisible(true);
        SetTextDisplay(false);
    }
    GrabFocusAndSelectAll();
    SmartComponent::focusGained(cause);
}

void TextBox::focusOfChildComponentChanged(FocusChangeType)
{
    // The colours follow the real focus of the editor, and on its loss the highlight is cleared so
    // that no selection stays drawn.
    if (IsEditable() && isEnabled() && mEditor.hasKeyboardFocus(true)) {
        UpdateTextColour(true);
    } else {
        UpdateTextColour(false);
        mEditor.setHighlightedRegion({});
    }
}

std::unique_ptr<juce::AccessibilityHandler> TextBox::createAccessibilityHandler()
{
    return std::make_unique<TextBoxAH>(*this);
}

// ------------------------------------------------------------------ editor listener

void TextBox::textEditorTextChanged(juce::TextEditor&)
{
    // Without immediate update or ellipsis the typed text waits in the editor for Return or the
    // loss of focus. With ellipsis alone only mFullText follows the typing.
    if (!mImmediateTextUpdate && !IsEllipsisOn())
        return;
    mFullText = mEditor.getText().toStdString();
    if (mImmediateTextUpdate)
        CommitEditorText();
}

void TextBox::textEditorReturnKeyPressed(juce::TextEditor&)
{
    // Where Return starts a new line it is part of the text and does not end the edit.
    if (!mEditor.isEnabled() || mEditor.getReturnKeyStartsNewLine())
        return;
    // The order matters: the placeholder is filled in, the text is stored, edit mode ends, and
    // only then do signals and listeners run, so they see the final text. The loss of focus caused
    // here commits the same text once more, without a second report.
    ApplyEmptyTextIfForced();
    CommitEditorText();
    SetEditMode(false);
    if (mReturnKeySignal)
        (*mReturnKeySignal)();
    NotifyEditEnded(true);
    ForEachListener([this](DeclarativeUI::ISmartComponentListener* l) { l->onSmartComponentReturnKey(this); });
}

void TextBox::textEditorEscapeKeyPressed(juce::TextEditor&)
{
    if (!mEditor.isEnabled())
        return;
    // The editor gets the stored text back before edit mode ends; the commit on focus loss would
    // otherwise store what Escape has just rejected.
    const std::string stored = GetText();
    mEditor.setText(juce::String::fromUTF8(stored.c_str(), static_cast<int>(stored.size())), false);
    NotifyTextChanged();
    SetEditMode(false);
    if (mEscapeKeySignal)
        (*mEscapeKeySignal)();
    NotifyEditEnded(false);
}

void TextBox::textEditorFocusLost(juce::TextEditor&)
{
    juce::Component* focused = juce::Component::getCurrentlyFocusedComponent();
    // If the focus only moved to the box itself, the edit is still in progress.
    if (focused != this && focused != &mEditor) {
        mEditing = false;
        if (mCurrentlyEditingSignal)
            (*mCurrentlyEditingSignal)(0);
    }
    ApplyEmptyTextIfForced();
    CommitEditorText();
    // Return and Escape report their own end of edit, so only a click outside is reported here.
    // When the focus moves away in another way, the text is committed without that report.
    if (mClosedByOutsideClick) {
        NotifyEditEnded(true);
        mClosedByOutsideClick = false;
    }
    if (mFocusLostSignal)
        (*mFocusLostSignal)();
}

// ------------------------------------------------------------------ code box

void CodeBox::SetColouredCode(const std::string& code)
{
    // One pass splits the code into plain runs, delimiters and quoted parts; "stop" marks where
    // the pending plain run begins. With both brackets as delimiters, a("x") is appended as a, (,
    // "x" and ), each in its own colour.
    mEditor.clear();
    auto append = [this](const std::string& text, uint32_t colour) {
        if (text.empty())
            return;
        // A text colour affects only what is inserted afterwards, so it is set before each piece;
        // the caret goes to the end because insertion happens there.
        mEditor.setColour(juce::TextEditor::textColourId, juce::Colour(colour));
        mEditor.moveCaretToEnd();
        mEditor.insertTextAtCaret(juce::String::fromUTF8(text.c_str(), static_cast<int>(text.size())));
    };
    std::size_t stop = 0;
    std::size_t i = 0;
    bool ended = false;
    while (i < code.size()) {
        const char c = code[i];
        if (c == '"') {
            append(code.substr(stop, i - stop), kTextColour);
            const std::size_t close = code.find('"', i + 1);
            // A quote that is not closed colours the rest of the code as quoted, and the scan
            // ends.
            if (close == std::string::npos) {
                append(code.substr(i), kQuotedColour);
                stop = code.size();
                ended = true;
                break;
            }
            // Both quotes belong to the piece. What lies between them is skipped, so delimiters
            // inside keep the quoted colour.
            append(code.substr(i, close - i + 1), kQuotedColour);
            i = close + 1;
            stop = i;
            continue;
        }
        if (mDelimiters.count(c) != 0) {
            append(code.substr(stop, i - stop), kTextColour);
            append(std::string(1, c), kDelimiterColour);
            stop = i + 1;
        }
        ++i;
    }
    if (!ended)
        append(code.substr(stop), kTextColour);
    // Stored in the drawable directly: TextBox::SetText would put the text into the editor again
    // in a single colour, and would also filter it and report a change.
    ADrawable::SetText(code);
    mEditor.setColour(juce::TextEditor::textColourId, juce::Colour(kTextColour));
    // The code is read from its beginning (the caret at its end would
    // scroll a long line to its last characters).
    mEditor.moveCaretToTop(false);
}

}  // namespace Korvane::JuceKorvaneLib
