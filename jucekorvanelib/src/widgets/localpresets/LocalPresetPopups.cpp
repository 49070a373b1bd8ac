/*
 * Finds the editor's two shared popups by their titles and fills the message popup for an error or
 * a removal question. Both showing functions work in the same order: reset the popup to a type,
 * set the text, set up the buttons, then open it. They do nothing on a null popup, so a caller may
 * pass on a pointer it has not looked up yet.
 */
#include "jucekorvanelib/widgets/localpresets/LocalPresetPopups.h"

#include <string>

#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/dialogs/MessagePopup.h"
#include "jucekorvanelib/dialogs/TextInputPopup.h"

namespace Korvane::JuceKorvaneLib::LocalPresetPopups {

namespace {

template <class T>
T* FindPopup(DeclarativeUI::SShared* shared, const char* name, const char* requester)
{
    // Strings, not C strings: these pick the build's table over the
    // process-wide one.
    if (shared != nullptr)
        return shared->GetRequiredComponentAs<T>(std::string(name), std::string(requester), std::string());
    return DeclarativeUI::SShared::GetRequiredComponentAs<T>(name, requester);
}

}  // namespace

MessagePopup* FindMessagePopup(DeclarativeUI::SShared* shared, const char* requester)
{
    return FindPopup<MessagePopup>(shared, "MessagePopup", requester);
}

TextInputPopup* FindTextInputPopup(DeclarativeUI::SShared* shared, const char* requester)
{
    return FindPopup<TextInputPopup>(shared, "TextInputPopup", requester);
}

void ShowError(IMessagePopup* popup, const std::string& text)
{
    if (popup == nullptr)
        return;
    popup->Reset(IMessagePopup::Error);
    popup->SetMessageText(text);
    popup->SetupButton(0, "Ok", [] { return true; }, true);
    popup->GetComponent().OpenComponent();
}

// The callable is moved into the button and runs when "Ok" is pressed, so whatever it captures
// must still exist then.
void AskRemoval(IMessagePopup* popup, const std::string& question, std::function<bool()> confirm)
{
    if (popup == nullptr)
        return;
    popup->Reset(IMessagePopup::Delete);
    popup->SetMessageText(question);
    popup->SetupButton(0, "Ok", std::move(confirm), true);
    popup->SetupButton(1, "Cancel", [] { return true; }, true);
    popup->GetComponent().OpenComponent();
}

}  // namespace Korvane::JuceKorvaneLib::LocalPresetPopups
