/*
 * Runs two popups that take a name and hand it to a callback, one from a text box, the other from
 * a combobox with a text box inside. Create builds the popup and applies the XML attributes, then
 * UpdateAfterChildrenLoading finds the entry among the children and wires the buttons.
 * OpenComponent starts a timer whose first tick puts the entry in edit mode, and closing stops it.
 * The text leaves by the Ok button or by the Return key, which follow separate paths.
 */
#include "jucekorvanelib/dialogs/TextInputPopup.h"

#include <cctype>
#include <utility>

#include "basictools/CException.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/dialogs/BrowserCombobox.h"
#include "jucekorvanelib/widgets/buttons/IButton.h"
#include "jucekorvanelib/widgets/text/TextBox.h"

namespace Korvane::JuceKorvaneLib {

using DeclarativeUI::SmartComponent;

namespace {

// Moves both ends inwards, so inner blanks stay: "  a b " gives begin 2, end 5 and "a b". Text
// made of blanks alone ends with begin equal to end and gives an empty string.
std::string TrimSpaces(const std::string& text)
{
    // The cast matters because std::isspace is undefined for negative values, which a signed char
    // yields for non-ASCII bytes.
    auto space = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && space(text[begin]))
        ++begin;
    while (end > begin && space(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

}  // namespace

// ---------------------------------------------------------------- TextInputPopup

TextInputPopup::TextInputPopup(const std::string& name) : ATopLevelComponent(name, kConstructionFlags) {}

TextInputPopup::~TextInputPopup() { stopTimer(); }

TextInputPopup* TextInputPopup::Create(const XmlNode* node, const std::string& name, DeclarativeUI::SShared& shared)
{
    // The unique_ptr frees the popup if applying the attributes throws; on success release()
    // passes ownership to the caller.
    auto popup = std::make_unique<TextInputPopup>(name);
    popup->SetTopLevelAttributes(node, name, shared);
    return popup.release();
}

void TextInputPopup::UpdateAfterChildrenLoading()
{
    ATopLevelComponent::UpdateAfterChildrenLoading();
    InitPopupComponents();
    mTextEntry = dynamic_cast<TextBox*>(GetChild("TextInputPopup Text Entry", true));
    // A child with the right name but another type also ends here, since the cast gives null for
    // it.
    if (mTextEntry == nullptr)
        throw CException("Missing mandatory TextBox in TextInputPopup", __FILE__, __LINE__);
    // The answer of the action decides whether the popup closes, so a text callback that returns
    // false keeps it open.
    SetupButton(0, "Ok", [this] { return OnOk(); }, true);
    SetupButton(1, "Cancel", [] { return true; }, true);
    mTextEntry->AddListener(this);
}

void TextInputPopup::UpdateChildrenBounds()
{
    if (mResizing)
        return;
    ATopLevelComponent::UpdateChildrenBounds();
    UpdateBaseHeight();
}

void TextInputPopup::SetCancelCallback(std::function<void()> cancel)
{
    // The button is set up from the member because the parameter has been moved from by then.
    mCancelCallback = std::move(cancel);
    SetupCancelButton(mCancelCallback);
}

// Without a text callback Ok simply closes. An empty or all-blank entry still reaches the
// callback, as an empty string, and the callback decides whether to accept it.
bool TextInputPopup::OnOk()
{
    if (!mTextCallback)
        return true;
    return mTextCallback(TrimSpaces(mTextEntry != nullptr ? mTextEntry->GetText() : std::string()));
}

void TextInputPopup::OpenComponent()
{
    ATopLevelComponent::OpenComponent();
    if (mTextEntry != nullptr)
        startTimer(kEditDelayMs);
}

void TextInputPopup::CloseComponent()
{
    // Stopped first, so that a popup closed within the 500 ms delay is not put in edit mode
    // afterwards.
    stopTimer();
    ATopLevelComponent::CloseComponent();
    if (mTextEntry != nullptr)
        mTextEntry->SetEditMode(false);
}

void TextInputPopup::timerCallback()
{
    // A JUCE timer repeats until stopped; this makes it fire once per opening.
    stopTimer();
    if (mTextEntry != nullptr)
        mTextEntry->SetEditMode(true);
}

void TextInputPopup::onSmartComponentClicked(SmartComponent* component)
{
    if (component == mTextEntry)
        return;
    OnButtonClicked(component);
}

void TextInputPopup::onSmartComponentReturnKey(SmartComponent* component)
{
    // The null test is not redundant: a null component would equal a null mTextEntry and reach
    // GetText below.
    if (component != mTextEntry || mTextEntry == nullptr)
        return;
    // The text as typed, blanks included.
    if (!mTextCallback || mTextCallback(mTextEntry->GetText()))
        CloseComponent();
}

bool TextInputPopup::onSmartComponentEscapeKey(SmartComponent*)
{
    CloseComponent();
    return true;
}

// ---------------------------------------------------------------- BrowserComboboxMessagePopup

BrowserComboboxMessagePopup::BrowserComboboxMessagePopup(const std::string& name)
    : ATopLevelComponent(name, kConstructionFlags)
{
}

BrowserComboboxMessagePopup::~BrowserComboboxMessagePopup() { stopTimer(); }

BrowserComboboxMessagePopup* BrowserComboboxMessagePopup::Create(const XmlNode* node, const std::string& name,
                                                                 DeclarativeUI::SShared& shared)
{
    auto popup = std::make_unique<BrowserComboboxMessagePopup>(name);
    popup->SetTopLevelAttributes(node, name, shared);
    return popup.release();
}

void BrowserComboboxMessagePopup::RestrictName()
{
    // Does nothing while the combobox or its text box is absent, so it can be called at any stage.
    if (TextBox* box = mCombobox != nullptr ? mCombobox->GetTextBox() : nullptr)
        box->SetInputRestrictions(kMaxNameLength, TextBox::kLimitedCharacters);
}

void BrowserComboboxMessagePopup::UpdateAfterChildrenLoading()
{
    ATopLevelComponent::UpdateAfterChildrenLoading();
    InitPopupComponents();
    mCombobox = dynamic_cast<BrowserCombobox*>(GetChild("BrowserComboboxMessagePopup Save Pack Selector", true));
    if (mCombobox == nullptr)
        throw CException("Missing mandatory BrowserCombobox in BrowserComboboxMessagePopup", __FILE__, __LINE__);
    SetupButton(0, "Ok", [this] { return OnValidate(); }, true);
    SetupButton(1, "Cancel", [] { return true; }, true);
    mCombobox->AddListener(this);
    if (TextBox* box = mCombobox->GetTextBox())
        box->AddListener(this);
    if (mButtons[0].button != nullptr)
        mButtons[0].button->AddListener(this);
    RestrictName();
}

void BrowserComboboxMessagePopup::UpdateChildrenBounds()
{
    if (mResizing)
        return;
    ATopLevelComponent::UpdateChildrenBounds();
    UpdateBaseHeight();
}

// Typing wins over the proposed name: with "Pads" proposed and the box cleared, the callback gets
// "Pads". The answer is always true, so the callback cannot keep the popup open.
bool BrowserComboboxMessagePopup::OnValidate()
{
    TextBox* box = mCombobox != nullptr ? mCombobox->GetTextBox() : nullptr;
    const std::string typed = box != nullptr ? box->GetText() : std::string();
    const std::string name = typed.empty() ? mFallbackText : typed;
    if (mValidateCallback)
        mValidateCallback(name);
    return true;
}

void BrowserComboboxMessagePopup::Configure(std::string_view title, std::string text,
                                            std::function<void(const std::string&)> validate)
{
    if (mTitle != nullptr)
    {
        mTitle->SetText(std::string(title));
        if (mTitleIcon != nullptr)
            mTitleIcon->SetText(GlyphOfType(Save));
    }
    if (mCombobox != nullptr)
    {
        mCombobox->ReloadItems();
        mCombobox->SetText(text);
        mFallbackText = text;
        if (TextBox* box = mCombobox->GetTextBox())
        {
            box->SetTextBoxText(text);
            RestrictName();
        }
    }
    mValidateCallback = std::move(validate);
    // Drops the cancel action of an earlier use, so a caller that wants one must set it after
    // Configure, not before.
    if (mCancelCallback)
        SetCancelCallback({});
}

void BrowserComboboxMessagePopup::SetCancelCallback(std::function<void()> cancel)
{
    mCancelCallback = std::move(cancel);
    SetupCancelButton(mCancelCallback);
}

void BrowserComboboxMessagePopup::OpenComponent()
{
    ATopLevelComponent::OpenComponent();
    if (mCombobox != nullptr)
        startTimer(kEditDelayMs);
}

void BrowserComboboxMessagePopup::CloseComponent()
{
    stopTimer();
    ATopLevelComponent::CloseComponent();
}

void BrowserComboboxMessagePopup::timerCallback()
{
    stopTimer();
    if (TextBox* box = mCombobox != nullptr ? mCombobox->GetTextBox() : nullptr)
        box->SetEditMode(true);
    // Focus is requested for the popup itself, after the box has entered edit mode, and also when
    // there is no box.
    grabKeyboardFocus();
}

bool BrowserComboboxMessagePopup::keyPressed(const juce::KeyPress& key)
{
    const juce::ModifierKeys mods = key.getModifiers();
    const bool plain = !mods.isShiftDown() && !mods.isCtrlDown() && !mods.isAltDown();
    if (key.getKeyCode() == juce::KeyPress::returnKey && plain)
    {
        // Passing the popup itself makes the name test in onSmartComponentReturnKey match, so a
        // plain Return validates as one in the text box does.
        onSmartComponentReturnKey(this);
        return true;
    }
    return ATopLevelComponent::keyPressed(key);
}

void BrowserComboboxMessagePopup::onSmartComponentClicked(SmartComponent* component)
{
    // The null test keeps a null component from matching a button slot that is empty.
    if (component != nullptr && (component == mButtons[0].button || component == mButtons[1].button))
        OnButtonClicked(component);
}

void BrowserComboboxMessagePopup::onSmartComponentReturnKey(SmartComponent* component)
{
    if (component == nullptr)
        return;
    TextBox* box = mCombobox != nullptr ? mCombobox->GetTextBox() : nullptr;
    const std::string name = component->GetComponentName();
    // Senders are matched by component name, not by pointer; a Return from any component with
    // another name is ignored.
    if (name == GetComponentName() || (box != nullptr && name == box->GetComponentName()))
    {
        OnValidate();
        CloseComponent();
    }
}

}  // namespace Korvane::JuceKorvaneLib
