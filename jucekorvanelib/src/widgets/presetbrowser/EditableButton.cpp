/*
 * Adds in-place renaming, name shortening and an optional delete cross to a toggle button. A mouse
 * release on an editable button opens a text box over the label; Return or focus loss takes the
 * typed text, Escape drops it, and these ways out meet in FinishEdit. With a display maximum set,
 * the base class holds the shortened text and mFullText the whole name, which GetText hands out.
 * The text box and the cross are made on demand and placed by UpdateChildrenBounds, so that must
 * run after either is created.
 */
#include "jucekorvanelib/widgets/presetbrowser/EditableButton.h"

#include <algorithm>

#include "jucekorvanelib/Utils/XMLUtils.h"
#include "jucekorvanelib/graphics/AFont.h"
#include "basictools/Log.h"

namespace Korvane::JuceKorvaneLib {

namespace {
// The icon size a button with a delete cross measures the cross's glyph by.
constexpr float kDeleteOwnerIconSize = 2.0f;
}  // namespace

EditableButton::EditableButton(const std::string& name, bool editable)
    : Button(name, true), MouseEnterGroup(static_cast<juce::Component&>(*this)), mEditable(editable)
{
}

EditableButton::~EditableButton()
{
    // The body runs while both children still exist. The listener goes before the editor is taken
    // out, so no editor event can reach a button that is being destroyed.
    if (mDeleteButton)
        removeChildComponent(mDeleteButton.get());
    if (mTextEditor) {
        mTextEditor->GetEditor().removeListener(this);
        removeChildComponent(mTextEditor.get());
    }
}

DeclarativeUI::SmartComponent* EditableButton::Create(const XmlNode* node, const std::string& name,
                                                      DeclarativeUI::SShared& shared)
{
    const XmlNode* style = shared.GetStyle(node);
    const auto& k = shared.mNumericConstants;
    auto button = std::make_unique<EditableButton>(name, GetBoolAttribute("editable", node, style, false, k));
    button->SetToggleAttributes(GetToggleAttribute(node, shared));
    button->SetRespectTextDisplay(GetBoolAttribute("respect-text-display", node, style, false, k));
    button->SetBorderColour(juce::Colour(0x00ffffffu));
    button->SetInputRestrictions(32, TextBox::kLimitedCharacters);
    // The caller takes ownership. Until this point the unique_ptr frees the button if one of the
    // setters throws.
    return button.release();
}

std::string EditableButton::ShortenForDisplay(const std::string& text, int maxDisplayChars)
{
    if (maxDisplayChars <= 0 || text.size() <= static_cast<std::size_t>(maxDisplayChars))
        return text;
    const auto max = static_cast<std::size_t>(maxDisplayChars);
    // Too short a maximum to keep the tail: the name is cut.
    if (max < static_cast<std::size_t>(kKeptTail))
        return text.substr(0, max);
    // The maximum counts the characters kept, and the dots come on top. "Analog Strings" under a
    // maximum of 10 keeps 6 and 4 characters and becomes "Analog...ings", 13 long. A maximum of
    // exactly 4 leaves no head, only the dots and the tail.
    return text.substr(0, max - kKeptTail) + "..." + text.substr(text.size() - kKeptTail);
}

// Set the display maximum before the text: SetMaxDisplayChars only stores the number, and
// mFullText, which GetText reads under a maximum, is filled only here.
void EditableButton::SetText(const std::string& text)
{
    // While the flag is up, GetText answers with the base class's text, so base code that calls
    // the virtual GetText during the change sees what is shown and not the whole name.
    mSettingText = true;
    if (mMaxDisplayChars <= 0) {
        Button::SetText(text);
    } else {
        mFullText = text;
        if (mMaxDisplayChars < kKeptTail && text.size() > static_cast<std::size_t>(mMaxDisplayChars))
            CLog::Log("gui", kLogInfo,
                      "[EditableButton] " + GetComponentName() + ": a display maximum of " +
                          std::to_string(mMaxDisplayChars) + " cuts the name");
        Button::SetText(ShortenForDisplay(text, mMaxDisplayChars));
    }
    mSettingText = false;
}

std::string EditableButton::GetText() const
{
    if (mMaxDisplayChars > 0 && !mSettingText)
        return mFullText;
    return Button::GetText();
}

juce::Font EditableButton::GetTextFont() const
{
    return GetTextDrawable().GetFont();
}

void EditableButton::SetInputRestrictions(int maxLength, const std::string& allowedCharacters)
{
    // The limits are stored as well as applied, because the editor may not exist yet;
    // CreateTextEditor picks them up later.
    mInputMaxLength = maxLength;
    mInputAllowedCharacters = allowedCharacters;
    if (mTextEditor)
        mTextEditor->SetInputRestrictions(mInputMaxLength, mInputAllowedCharacters);
}

void EditableButton::SetEditable(bool editable)
{
    if (mTextEditor) {
        mTextEditor->SetEditable(editable);
        // Switching editing off in the middle of an edit closes the editor without taking the
        // typed text, since this calls EndEdit and not FinishEdit.
        if (!editable && mTextEditor->isVisible())
            EndEdit();
    }
    mEditable = editable;
}

void EditableButton::CreateTextEditor()
{
    TextBoxAttributes a;
    a.editable = mEditable;
    // The selection is painted in the button's off text colour, its text in
    // the button's background, a little faded.
    uint32_t off = GetTextColorInactive();
    if (off == kNoColour)
        off = GetTextDrawable().GetTextColour().getARGB();
    a.highlightColour = off;
    a.focusedBorderColour = off;
    juce::Colour bg = GetBackground().GetColour();
    if (HasBackgroundColorInactive() && GetBackgroundColorInactive() != kNoColour)
        bg = juce::Colour(GetBackgroundColorInactive());
    // A fully transparent background would make the selected text invisible, so the attribute's
    // default stays in that case.
    if (bg.getAlpha() != 0)
        a.highlightedTextColour = bg.withMultipliedAlpha(0.8f).getARGB();
    // The text is taken on Return or focus loss only.
    a.immediateTextUpdate = false;
    mTextEditor = std::make_unique<TextBox>(GetComponentName() + "_textEditor", a);
    mTextEditor->setVisible(false);
    mTextEditor->setEnabled(false);
    // Only the editor draws the name being typed: the box's stored text
    // lags behind it until Return.
    mTextEditor->SetTextDisplay(false);
    mTextEditor->SetFont(GetTextFont(), false);
    mTextEditor->SetTextColour(GetTextDrawable().GetTextColour());
    mTextEditor->SetInputRestrictions(mInputMaxLength, mInputAllowedCharacters);
    addChildComponent(mTextEditor.get());
    mTextEditor->GetEditor().addListener(this);
    UpdateChildrenBounds();
}

void EditableButton::mouseUp(const juce::MouseEvent& e)
{
    // The base handles the release first, so any toggle has happened before the current look's
    // label is hidden below.
    Button::mouseUp(e);
    if (!mEditable)
        return;
    Guard("mouseUp", [this] {
        // The look of the current state (the on state once toggled) hides
        // its label as well as the base look.
        if (!mRespectTextDisplay) {
            SetTextDisplay(false);
            GetCurrentDrawable().SetTextDisplay(false);
        }
        if (!mTextEditor)
            CreateTextEditor();
        // JUCE gives keyboard focus only to a component that is enabled and showing, so both come
        // before the focus is grabbed.
        mTextEditor->setEnabled(true);
        mTextEditor->setVisible(true);
        UpdateChildrenBounds();
        // GetText gives the whole name even when the button shows a shortened one, so an edit
        // never starts from the dots.
        mTextEditor->SetTextBoxText(GetText());
        // The colour is read again at each edit, as it may have changed since the editor was made.
        mTextEditor->SetTextColour(GetTextDrawable().GetTextColour());
        mTextEditor->SetEditMode(true);
        mTextEditor->GrabFocusAndSelectAll();
        repaint();
    });
}

void EditableButton::mouseExit(const juce::MouseEvent& e)
{
    GetGroupListener().mouseExit(e);
    if (IsInside()) {
        UpdateTextColour(GetToggleState());
        repaint();
    }
    Button::mouseExit(e);
}

void EditableButton::RemoveDeleteButton()
{
    if (!mDeleteButton)
        return;
    removeChildComponent(mDeleteButton.get());
    mDeleteButton.reset();
}

void EditableButton::AddDeleteButton(const std::string& iconText)
{
    if (mDeleteButton)
        return;
    mDeleteButton = std::make_unique<Button>(GetComponentName() + " delete", false);
    // With clicks not intercepted, JUCE's hit test passes over the cross and the press lands on
    // this button.
    mDeleteButton->setInterceptsMouseClicks(false, false);
    mDeleteButton->setWantsKeyboardFocus(false);
    Button::IconAttributes icon = mDeleteButton->GetIcon();
    icon.present = !iconText.empty();
    icon.text = iconText;
    icon.fontName = "Korvane.ttf";
    try {
        icon.font = AFont::GetInstance().GetFont("Korvane.ttf");
    } catch (const std::exception& e) {
        // Without the icon font the cross draws in the default font.
        CLog::Log("gui", kLogWarning, "[EditableButton] ", GetComponentName(), ": ", e.what());
    }
    // The owner's icon size becomes 2 (of its width); the cross glyph is
    // drawn at 0.6 of it and other glyphs whole: its height is that share of
    // the cross's side once the cross is placed.
    const float width = static_cast<float>(getWidth());
    // At a width of 120 this sets 240. Before the first layout the width is 0, and a factor of 1
    // stands in, which gives 2.
    SetAttribute("icon-fontsize",
                 AttributeValue(static_cast<double>(kDeleteOwnerIconSize * (width > 0.0f ? width : 1.0f))));
    mDeleteIconRatio = kDeleteOwnerIconSize * (iconText == "\xEE\xA4\x85" ? 0.6f : 1.0f);
    icon.size = mDeleteIconRatio;
    mDeleteButton->SetIcon(icon);
    mDeleteButton->SetBackgroundColour(juce::Colours::transparentBlack);
    mDeleteButton->SetTextColorInactive(GetIconColour());
    const juce::Colour on = GetAttribute("text-color-active").GetColour();
    if (on.getARGB() != kNoColour)
        mDeleteButton->SetTextColorActive(on.getARGB());
    addAndMakeVisible(mDeleteButton.get());
    // mDeleteIconRatio has to be set by now, because the placement computes the glyph size from
    // it.
    UpdateChildrenBounds();
}

void EditableButton::SetIconColour(uint32_t colour)
{
    // Storing the colour lets it be set before the cross exists; AddDeleteButton then reads it
    // through GetIconColour.
    mIconColour = colour;
    if (mDeleteButton) {
        mDeleteButton->SetTextColorInactive(colour);
        mDeleteButton->repaint();
    }
}

uint32_t EditableButton::GetIconColour() const
{
    return mIconColour ? *mIconColour : GetTextDrawable().GetTextColour().getARGB();
}

void EditableButton::OnGroupEnter(const juce::MouseEvent& e)
{
    // The button's own hover runs once for the whole group: the toolkit's
    // enters reach only the group (mouseEnter in the header).
    repaint();
    Button::mouseEnter(e);
}

void EditableButton::OnGroupExit(const juce::MouseEvent&)
{
    // The cross's hover may have left the background of the hover look.
    if (mDeleteButton && HasBackgroundColorInactive()) {
        const uint32_t bg = GetToggleState() ? GetBackgroundColorActive() : GetBackgroundColorInactive();
        if (bg != kNoColour)
            SetBackgroundColour(juce::Colour(bg));
    }
    UpdateTextColour(GetToggleState());
    repaint();
}

void EditableButton::UpdateChildrenBounds()
{
    Button::UpdateChildrenBounds();
    if (mTextEditor) {
        // Clamping the label's left edge to the button keeps the editor's width from going
        // negative.
        const int x = std::clamp(static_cast<int>(GetLabelBox().getX()), 0, getWidth());
        mTextEditor->setBounds(x, 0, getWidth() - x, getHeight());
    }
    if (mDeleteButton) {
        // The cross is a square of three quarters of the height, set in from the right. For a 200
        // by 40 button, s is 30 and e is 5, so it sits at x = 200 - 36 - 5 = 159, y = 6; a ratio
        // of 1.2 gives a glyph size of about 36.
        const int s = (3 * getHeight()) / 4;
        const int e = std::max(0, (getHeight() - s) / 2);
        mDeleteButton->setBounds(getWidth() - static_cast<int>(static_cast<float>(s) * 1.2f) - e, e + 1, s, s);
        if (s > 0)
            mDeleteButton->SetAttribute("icon-fontsize", AttributeValue(static_cast<double>(mDeleteIconRatio) * s));
    }
}

void EditableButton::EndEdit()
{
    // When the text display is respected, mouseUp hid no label, so there is none to bring back.
    // The base setter is called directly, which leaves mFullText untouched.
    if (mRespectTextDisplay) {
        if (!GetTextDisplay())
            Button::SetText({});
    } else {
        SetTextDisplay(true);
        GetCurrentDrawable().SetTextDisplay(true);
    }
    // This method is public and can run before any edit has made the editor.
    if (mTextEditor) {
        mTextEditor->setEnabled(false);
        mTextEditor->setVisible(false);
        mTextEditor->SetText({});
        mTextEditor->SetEditMode(false);
    }
    UpdateChildrenBounds();
    repaint();
}

// The order matters: EndEdit empties the editor, so the text must be taken before it. The toggle
// goes off last, when the new name is already in place. The editor must exist if takeText is true,
// which holds for calls from its own events.
void EditableButton::FinishEdit(bool takeText)
{
    Guard("EndEdit", [&] {
        if (takeText) {
            // The box may hear the editor's event after the button does.
            mTextEditor->CommitEditorText();
            SetText(mTextEditor->GetText());
        }
        EndEdit();
        SetToggleState(false);
    });
}

void EditableButton::textEditorReturnKeyPressed(juce::TextEditor&)
{
    FinishEdit(true);
}

void EditableButton::textEditorEscapeKeyPressed(juce::TextEditor&)
{
    if (IsEditing())
        FinishEdit(false);
}

void EditableButton::textEditorFocusLost(juce::TextEditor&)
{
    // Closing the editor also costs it the focus. A loss reported once it is hidden finds
    // IsEditing false; without the test, the emptied editor's text would replace the name.
    if (IsEditing())
        FinishEdit(true);
}

}  // namespace Korvane::JuceKorvaneLib
