#include "jucekorvanelib/dialogs/MessagePopup.h"

#include <algorithm>

#include "basictools/CException.h"
#include "basictools/Log.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/dialogs/ProgressBarPopup.h"
#include "jucekorvanelib/dialogs/TextInputPopup.h"
#include "jucekorvanelib/widgets/buttons/IButton.h"
#include "jucekorvanelib/widgets/text/TextBox.h"

namespace Korvane::JuceKorvaneLib {

using DeclarativeUI::SmartComponent;

// ---------------------------------------------------------------- IMessagePopup

const char* IMessagePopup::TitleOfType(int32_t type)
{
    switch (type)
    {
    case Save: return "Save";
    case Delete: return "Delete";
    case Error: return "Error";
    case Warning: return "Warning";
    default: return "Info";
    }
}

const char* IMessagePopup::GlyphOfType(int32_t type)
{
    switch (type)
    {
    case Save: return "\xEE\xA8\x9C";    // U+EA1C
    case Delete: return "\xEE\xA8\x8A";  // U+EA0A
    default: return "\xEE\xA4\x8E";      // U+E90E
    }
}

void IMessagePopup::InitPopupComponents()
{
    ATopLevelComponent& popup = GetComponent();
    const std::string title = popup.GetComponentName();
    const std::string kind(GetPopupKind());
    if (title.rfind(kind) == std::string::npos)
        throw CException("Popup title must have the format \"<some optional string> " + kind + "\"", __FILE__,
                         __LINE__);
    mTitle = popup.GetChild(title + " Title", true);
    mTitleIcon = popup.GetChild(title + " Title Icon", true);
    mMessage = popup.GetChild(title + " Message", true);
    mSeparator = popup.GetChild(title + " Separator", true);
    if (mTitle == nullptr || mMessage == nullptr)
        throw CException("Missing mandatory component in IMessagePopup", __FILE__, __LINE__);
    mBaseHeight = popup.getHeight() - mMessage->getHeight();

    mCheckboxContainer = popup.GetChild(title + " Checkbox Container", true);
    if (mCheckboxContainer != nullptr)
    {
        mCheckbox = dynamic_cast<IButton*>(popup.GetChild(title + " Checkbox", true));
        mCheckboxText = popup.GetChild(title + " Checkbox Text", true);
    }
    for (std::size_t i = 0; i < mButtons.size(); ++i)
    {
        mButtons[i].button = dynamic_cast<IButton*>(popup.GetChild(title + " Buttons " + std::to_string(i + 1), true));
        if (mButtons[i].button != nullptr)
            mButtons[i].button->AddListener(&popup);
    }
    Reset(Info);
}

void IMessagePopup::SetType(PopupType type)
{
    mType = type;
    if (mTitleIcon != nullptr)
        mTitleIcon->SetText(GlyphOfType(type));
}

void IMessagePopup::Reset(PopupType type)
{
    mType = type;
    if (mTitle != nullptr)
    {
        mTitle->SetText(TitleOfType(type));
        if (mTitleIcon != nullptr)
            mTitleIcon->SetText(GlyphOfType(type));
    }
    if (mMessage != nullptr)
    {
        mMessage->setVisible(false);
        mMessage->SetText({});
        ResizeToFitMessage({});
    }
    for (std::size_t i = 0; i < mButtons.size(); ++i)
    {
        ButtonSlot& slot = mButtons[i];
        if (slot.button == nullptr)
            continue;
        slot.button->SetText(i == 0 ? "Ok" : "");
        slot.button->Show();
        slot.button->setVisible(true);
        slot.callback = [] { return true; };
        slot.closesPopup = true;
    }
    mCheckboxShown = false;
    if (mCheckboxContainer != nullptr)
        mCheckboxContainer->setVisible(false);
    if (mCheckboxText != nullptr)
        mCheckboxText->SetText({});
    mCheckboxAction = [] {};
    mCheckboxButtons.clear();
    bool first = true;
    for (ButtonSlot& slot : mButtons)
    {
        if (slot.button == nullptr)
            continue;
        if (!first)
            slot.button->Hide();
        first = false;
    }
}

float IMessagePopup::MeasureMessageHeight(std::string_view text) const
{
    if (mMessage == nullptr)
        return 0.0f;
    const TextDrawable& drawable = mMessage->GetTextDrawable();
    juce::GlyphArrangement glyphs;
    glyphs.addJustifiedText(drawable.GetFont(), juce::String::fromUTF8(text.data(), static_cast<int>(text.size())),
                            0.0f, 0.0f, static_cast<float>(mMessage->getWidth()),
                            juce::Justification(drawable.GetJustification()));
    return glyphs.getBoundingBox(0, -1, true).getHeight();
}

void IMessagePopup::ResizeToFitMessage(std::string_view text)
{
    if (!mAutoResize || mMessage == nullptr)
        return;
    ATopLevelComponent& popup = GetComponent();
    mResizing = true;
    const float h = MeasureMessageHeight(text);
    const int messageHeight = static_cast<int>(h + 0.15f * static_cast<float>(mBaseHeight));
    mMessage->setSize(mMessage->getWidth(), messageHeight);
    mMessage->SetFont(mMessage->GetTextDrawable().GetFont(), false);

    std::array<int, 3> distances{};
    for (std::size_t i = 0; i < mButtons.size(); ++i)
        if (mButtons[i].button != nullptr)
            distances[i] = popup.getHeight() - mButtons[i].button->getY();

    const int height = mBaseHeight + messageHeight;
    popup.setSize(popup.getWidth(), height);
    if (dynamic_cast<SmartComponent*>(popup.getParentComponent()) != nullptr)
        popup.UpdateFromParentBounds();
    popup.UpdateDrawableBounds();
    for (SmartComponent* part : {mTitle, mSeparator, mMessage})
        if (part != nullptr)
            part->UpdateFromParentBounds();
    for (std::size_t i = 0; i < mButtons.size(); ++i)
    {
        IButton* button = mButtons[i].button;
        if (button == nullptr)
            continue;
        button->setTopLeftPosition(button->getX(), height - distances[i]);
        button->UpdateFromParentBounds();
    }
    mResizing = false;
    popup.repaint();
}

void IMessagePopup::UpdateBaseHeight()
{
    const ATopLevelComponent& popup = GetComponent();
    mBaseHeight = popup.getHeight() - (mMessage != nullptr ? mMessage->getHeight() : 0);
}

void IMessagePopup::OnButtonClicked(SmartComponent* component)
{
    std::size_t index = mButtons.size();
    for (std::size_t i = 0; i < mButtons.size(); ++i)
        if (mButtons[i].button != nullptr && mButtons[i].button == component)
            index = i;
    bool close = false;
    if (index < mButtons.size())
    {
        // Copied: the callback may set the popup up again.
        const ButtonSlot slot = mButtons[index];
        const bool allowed = slot.callback ? slot.callback() : true;
        close = slot.closesPopup && allowed;
    }
    if (mCheckboxShown && mCheckbox != nullptr && mCheckbox->GetToggleState() &&
        std::find(mCheckboxButtons.begin(), mCheckboxButtons.end(), static_cast<int32_t>(index)) !=
            mCheckboxButtons.end() &&
        mCheckboxAction)
        mCheckboxAction();
    if (close && index < mButtons.size())
        GetComponent().CloseComponent();
}

void IMessagePopup::SetupButton(std::size_t index, const std::string& text, std::function<bool()> callback,
                                bool closesPopup)
{
    if (index >= mButtons.size())
        return;
    ButtonSlot& slot = mButtons[index];
    if (slot.button != nullptr)
    {
        slot.button->SetText(text);
        slot.button->Show();
        slot.button->setVisible(true);
    }
    slot.callback = std::move(callback);
    slot.closesPopup = closesPopup;
}

void IMessagePopup::SetMessageText(const std::string& message)
{
    if (mMessage == nullptr)
        return;
    mMessage->setVisible(!message.empty());
    mMessage->SetText(message);
    ResizeToFitMessage(message);
}

void IMessagePopup::SetTitleText(const std::string& title)
{
    if (mTitle != nullptr)
        mTitle->SetText(title);
}

// ---------------------------------------------------------------- MessagePopup

MessagePopup::MessagePopup(const std::string& name) : ATopLevelComponent(name, kConstructionFlags) {}

MessagePopup::~MessagePopup() = default;

void IMessagePopup::SetupCancelButton(const std::function<void()>& stored)
{
    SetupButton(1, "Cancel",
                [&stored] {
                    if (stored)
                        stored();
                    return true;
                },
                true);
}

MessagePopup* MessagePopup::Create(const XmlNode* node, const std::string& name, DeclarativeUI::SShared& shared)
{
    auto popup = std::make_unique<MessagePopup>(name);
    popup->SetTopLevelAttributes(node, name, shared);
    popup->mAutoResize = GetBoolAttribute("auto-resize", node, shared.GetStyle(node), true, shared.mNumericConstants);
    return popup.release();
}

void MessagePopup::InitPopupComponents()
{
    IMessagePopup::InitPopupComponents();
    mDetails = dynamic_cast<TextBox*>(GetChild(GetComponentName() + "_Message_Details", true));
    // The details box joins after the first reset: reset it too.
    if (mDetails != nullptr)
    {
        mDetails->setVisible(false);
        mDetails->SetTextBoxText({});
    }
}

void MessagePopup::Reset(PopupType type)
{
    IMessagePopup::Reset(type);
    if (mDetails != nullptr)
    {
        mDetails->setVisible(false);
        mDetails->SetTextBoxText({});
    }
}

void MessagePopup::SetDetailsText(const std::string& details)
{
    if (mDetails == nullptr)
        return;
    mDetails->setVisible(!details.empty());
    mDetails->SetTextBoxText(details);
}

void MessagePopup::UpdateAfterChildrenLoading()
{
    ATopLevelComponent::UpdateAfterChildrenLoading();
    InitPopupComponents();
}

void MessagePopup::UpdateChildrenBounds()
{
    if (mResizing)
        return;
    ATopLevelComponent::UpdateChildrenBounds();
    UpdateBaseHeight();
}

void MessagePopup::onSmartComponentClicked(SmartComponent* component)
{
    // Message popups never close on a click outside them.
    OnButtonClicked(component);
}

void MessagePopup::ShowGuiError(const std::string& message, std::function<void()> reinstall)
{
    Reset(Error);
    SetMessageText(message);
    SetupButton(0, "Ok", [] { return true; }, true);
    SetupButton(1, "Reinstall",
                [reinstall = std::move(reinstall)] {
                    if (reinstall)
                        reinstall();
                    return true;
                },
                true);
    OpenComponent();
}

void MessagePopup::PreparePopup(int32_t type) { Reset(static_cast<PopupType>(type)); }

void MessagePopup::SetPopupTitle(const std::string& title) { SetTitleText(title); }

std::string MessagePopup::GetPopupTitle() const { return mTitle != nullptr ? mTitle->GetText() : std::string(); }

void MessagePopup::SetPopupMessage(const std::string& message) { SetMessageText(message); }

std::string MessagePopup::GetPopupMessage() const
{
    return mMessage != nullptr ? mMessage->GetText() : std::string();
}

void MessagePopup::SetPopupButton(int32_t n, const std::string& text, std::function<bool()> action)
{
    if (n < 1 || n > 3)
        return;
    const auto index = static_cast<std::size_t>(n - 1);
    if (text.empty())
    {
        if (mButtons[index].button != nullptr)
            mButtons[index].button->Hide();
        mButtons[index].callback = [] { return true; };
        return;
    }
    SetupButton(index, text, std::move(action), true);
}

std::string MessagePopup::GetPopupButtonText(int32_t n) const
{
    if (n < 1 || n > 3 || mButtons[static_cast<std::size_t>(n - 1)].button == nullptr)
        return {};
    return mButtons[static_cast<std::size_t>(n - 1)].button->GetText();
}

void MessagePopup::ClickPopupButton(int32_t n)
{
    if (n >= 1 && n <= 3)
        OnButtonClicked(mButtons[static_cast<std::size_t>(n - 1)].button);
}

void MessagePopup::ShowPopup() { OpenComponent(); }

// ---------------------------------------------------------------- PopupsHelper

PopupsHelper::PopupsHelper() : mSelf(std::make_shared<PopupsHelper*>(this)) {}

PopupsHelper::~PopupsHelper() = default;

void PopupsHelper::InitPopups(DeclarativeUI::SShared& shared)
{
    auto find = [&shared](const std::string& name) -> SmartComponent* {
        const auto it = shared.mComponents.find(name);
        return it != shared.mComponents.end() ? it->second : nullptr;
    };
    mMessagePopup = dynamic_cast<MessagePopup*>(find("MessagePopup"));
    mTextInputPopup = dynamic_cast<TextInputPopup*>(find("TextInputPopup"));
    mProgressPopup = dynamic_cast<ProgressBarPopup*>(find(mNamePrefix + "ProgressBarPopup"));
}

void PopupsHelper::ShowMessage(const std::string& title, const std::string& message, bool wait)
{
    if (mMessagePopup == nullptr)
        return;
    MessagePopup& popup = *mMessagePopup;
    popup.Reset(IMessagePopup::Info);
    popup.SetTitleText(title);
    popup.SetMessageText(message);
    popup.SetupButton(0, wait ? "Please wait" : "Ok", [] { return true; }, true);
    if (wait && popup.mButtons[0].button != nullptr)
        popup.mButtons[0].button->setVisible(false);
    popup.OpenComponent();
}

void PopupsHelper::ShowSynchronizationProgress(const std::string& message, std::function<void()> cancel)
{
    if (mProgressPopup == nullptr)
        return;
    ProgressBarPopup& popup = *mProgressPopup;
    popup.SetCancelled(false);
    popup.SetCancelCallback(std::move(cancel));
    popup.SetTitleText("Synchronization");
    popup.SetMessageText(message);
    popup.SetProgress(0.0f);
    popup.OpenComponent();
}

void PopupsHelper::SetSynchronizationProgress(float progress)
{
    juce::MessageManager::callAsync([weak = std::weak_ptr<PopupsHelper*>(mSelf), progress] {
        // The helper's owner may be gone by now: nothing to show then.
        const std::shared_ptr<PopupsHelper*> self = weak.lock();
        if (self == nullptr || (*self)->mProgressPopup == nullptr)
            return;
        (*self)->mProgressPopup->SetProgress(progress);
    });
}

}  // namespace Korvane::JuceKorvaneLib
