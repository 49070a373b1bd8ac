#include "hwcontent/ContentHost.h"

#include <stdexcept>

#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/dialogs/MessagePopup.h"
#include "jucekorvanelib/dialogs/ProgressBarPopup.h"
#include "jucekorvanelib/widgets/buttons/IButton.h"

namespace Korvane::Quirvel {

using JuceKorvaneLib::IMessagePopup;
using JuceKorvaneLib::MessagePopup;
using JuceKorvaneLib::ProgressBarPopup;
using JuceKorvaneLib::DeclarativeUI::SShared;

namespace {

// The GUI's message popup component as the actions talk to it.
class SharedMessagePopup : public IContentPopup
{
public:
    explicit SharedMessagePopup(MessagePopup& popup) : mPopup(popup) {}

    void Reset(PopupKind kind) override { mPopup.Reset(static_cast<IMessagePopup::PopupType>(kind)); }
    void SetTitle(const std::string& title) override { mPopup.SetTitleText(title); }
    void SetMessage(const std::string& message) override { mPopup.SetMessageText(message); }
    // Without a details box in the GUI the details take the message line.
    void SetDetails(const std::string& details) override
    {
        if (mPopup.GetDetailsBox() != nullptr)
            mPopup.SetDetailsText(details);
        else
            mPopup.SetMessageText(details);
    }
    void SetButton(int32_t index, const std::string& text, std::function<bool()> action) override
    {
        mPopup.SetPopupButton(index, text, std::move(action));
    }
    void HideButton(int32_t index) override
    {
        if (index >= 1 && index <= 3)
            if (auto* button = mPopup.mButtons[static_cast<std::size_t>(index - 1)].button)
                button->setVisible(false);
    }
    void Show() override { mPopup.OpenComponent(); }
    void Close() override { mPopup.CloseComponent(); }

private:
    MessagePopup& mPopup;
};

// The GUI's progress popup as the actions talk to it.
class SharedProgress : public IProgressPopup
{
public:
    SharedProgress(SShared& shared, std::string prefix) : mShared(shared), mName(std::move(prefix) + "ProgressBarPopup")
    {
    }

    void Open(const std::string& title, const std::string& message, std::function<void()> cancel) override
    {
        ProgressBarPopup* popup = Find();
        if (popup == nullptr)
            return;
        popup->SetCancelled(false);
        popup->SetCancelCallback(std::move(cancel));
        popup->SetTitleText(title);
        popup->SetMessageText(message);
        popup->SetProgress(0.0f);
        popup->OpenComponent();
    }
    void SetProgress(float fraction) override
    {
        if (ProgressBarPopup* popup = Find())
            popup->SetProgress(fraction);
    }
    void Close() override
    {
        if (ProgressBarPopup* popup = Find())
            popup->CloseComponent();
    }

private:
    // Looked up each time: the component table is the GUI's own and the
    // popup may come with a rebuilt GUI.
    ProgressBarPopup* Find() const
    {
        const auto it = mShared.mComponents.find(mName);
        return it != mShared.mComponents.end() ? dynamic_cast<ProgressBarPopup*>(it->second) : nullptr;
    }

    SShared& mShared;
    const std::string mName;
};

} // namespace

std::unique_ptr<IProgressPopup> SharedProgressPopup(SShared& shared, std::string prefix)
{
    return std::make_unique<SharedProgress>(shared, std::move(prefix));
}

IContentPopup& MessagePopupMixin::GetMessagePopup()
{
    if (mMessagePopup == nullptr)
    {
        if (!mLookup)
            throw std::logic_error("No message popup");
        mMessagePopup = mLookup();
        if (mMessagePopup == nullptr)
            throw std::logic_error("No message popup");
    }
    return *mMessagePopup;
}

MessagePopupMixin::Lookup SharedMessagePopupLookup(SShared& shared)
{
    auto adapter = std::make_shared<std::unique_ptr<SharedMessagePopup>>();
    return [&shared, adapter]() -> IContentPopup* {
        if (!*adapter)
            *adapter = std::make_unique<SharedMessagePopup>(
                *shared.GetRequiredComponentAs<MessagePopup>(std::string("MessagePopup"), std::string(), std::string()));
        return adapter->get();
    };
}

void PopupsHelper::ShowMessage(const std::string& title, const std::string& message, bool wait)
{
    IContentPopup& popup = GetMessagePopup();
    popup.Reset(PopupKind::Info);
    popup.SetTitle(title);
    popup.SetMessage(message);
    popup.SetButton(1, wait ? "Please wait" : "Ok", [] { return true; });
    if (wait)
        popup.HideButton(1);
    popup.Show();
}

void PopupsHelper::AskConfirmation(PopupKind kind, const std::string& title, const std::string& message,
                                   const std::string& okText, std::function<void()> onOk)
{
    IContentPopup& popup = GetMessagePopup();
    popup.Reset(kind);
    popup.SetTitle(title);
    popup.SetMessage(message);
    popup.SetButton(1, okText, [onOk = std::move(onOk)] {
        if (onOk)
            onOk();
        return true;
    });
    popup.SetButton(2, "Cancel", [] { return true; });
    popup.Show();
}

void PopupsHelper::ShowSynchronizationProgress(const std::string& message, std::function<void()> cancel)
{
    if (mProgress != nullptr)
        mProgress->Open("Synchronization", message, std::move(cancel));
}

void PopupsHelper::SetProgress(float fraction)
{
    if (mProgress != nullptr)
        mProgress->SetProgress(fraction);
}

void PopupsHelper::CloseProgress()
{
    if (mProgress != nullptr)
        mProgress->Close();
}

} // namespace Korvane::Quirvel
