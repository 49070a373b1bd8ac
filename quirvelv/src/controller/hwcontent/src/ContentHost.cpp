/*
 * Connects the content actions' popup interface to the GUI's MessagePopup component. The first
 * GetMessagePopup call runs the stored lookup, which finds the component and wraps it in an
 * adapter; later calls reuse the cached pointer. The lookup's closure owns that adapter, so the
 * mixin must keep the closure for as long as it uses the pointer.
 */
#include "hwcontent/ContentHost.h"

#include <stdexcept>

#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/dialogs/MessagePopup.h"
#include "jucekorvanelib/widgets/buttons/IButton.h"

namespace Korvane::Quirvel {

using JuceKorvaneLib::IMessagePopup;
using JuceKorvaneLib::MessagePopup;
using JuceKorvaneLib::DeclarativeUI::SShared;

namespace {

// The GUI's message popup component as the actions talk to it.
class SharedMessagePopup : public IContentPopup
{
public:
    explicit SharedMessagePopup(MessagePopup& popup) : mPopup(popup) {}

    // The cast carries the number over unchanged, so PopupKind's values have to match those of
    // IMessagePopup::PopupType.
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
        // Buttons count from 1 but the array from 0, so button 3 is mButtons[2]. Other indexes and
        // absent buttons are ignored.
        if (index >= 1 && index <= 3)
            if (auto* button = mPopup.mButtons[static_cast<std::size_t>(index - 1)].button)
                button->setVisible(false);
    }
    void Show() override { mPopup.OpenComponent(); }
    void Close() override { mPopup.CloseComponent(); }

private:
    MessagePopup& mPopup;
};

} // namespace

IContentPopup& MessagePopupMixin::GetMessagePopup()
{
    // A lookup that throws or answers null leaves the cache null, so the next call tries again.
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
    // std::function needs a copyable target, which a captured unique_ptr would prevent; through
    // the shared_ptr, copies of the lookup share one adapter.
    auto adapter = std::make_shared<std::unique_ptr<SharedMessagePopup>>();
    // The context is captured by reference and searched on the first call, so it must still exist
    // then.
    return [&shared, adapter]() -> IContentPopup* {
        if (!*adapter)
            *adapter = std::make_unique<SharedMessagePopup>(
                *shared.GetRequiredComponentAs<MessagePopup>(std::string("MessagePopup"), std::string(), std::string()));
        return adapter->get();
    };
}

} // namespace Korvane::Quirvel
