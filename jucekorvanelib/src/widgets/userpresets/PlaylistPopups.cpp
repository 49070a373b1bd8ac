#include "jucekorvanelib/widgets/userpresets/PlaylistPopups.h"

#include <utility>

#include "jucekorvanelib/dialogs/TextInputPopup.h"
#include "jucekorvanelib/widgets/text/TextBox.h"

namespace Korvane::JuceKorvaneLib::PlaylistPopups {

bool AskName(PopupsHelper& popups, const std::string& title, const std::string& glyph, const std::string& initial,
             std::function<bool(const std::string&)> accept)
{
    TextInputPopup* popup = popups.GetTextInputPopup();
    if (popup == nullptr)
        return false;
    popup->SetTitleText(title);
    popup->SetMessageText(glyph);
    if (TextBox* entry = popup->GetTextEntry()) {
        entry->SetInputRestrictions(kMaxNameLength, kNameCharacters);
        entry->SetTextBoxText(initial);
    }
    popup->SetCancelCallback({});
    popup->SetTextCallback(std::move(accept));
    popup->OpenComponent();
    return true;
}

bool AskDelete(PopupsHelper& popups, const std::string& message, std::function<void()> confirmed)
{
    MessagePopup* popup = popups.GetMessagePopup();
    if (popup == nullptr)
        return false;
    popup->Reset(IMessagePopup::Delete);
    popup->SetMessageText(message);
    popup->ResizeToFitMessage(message);
    popup->SetupButton(0, "Cancel", [] { return true; }, true);
    popup->SetupButton(
        1, "Ok",
        [confirmed = std::move(confirmed)] {
            if (confirmed)
                confirmed();
            return true;
        },
        true);
    popup->ShowPopup();
    return true;
}

void ShowError(PopupsHelper& popups, const std::string& text)
{
    if (popups.GetMessagePopup() != nullptr)
        popups.ShowMessage("Error", text, false);
}

}  // namespace Korvane::JuceKorvaneLib::PlaylistPopups
