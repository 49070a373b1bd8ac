/*
 * Finds the text input popup and fills it in for one name question. OpenNameInputPopup fetches it
 * through FindNameInputPopup, resets it, sets title, text and callbacks, and opens it last, so
 * that it appears complete.
 */
#include "browser/NameInputPopup.h"

#include "basictools/Log.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/dialogs/TextInputPopup.h"
#include "jucekorvanelib/widgets/text/TextBox.h"

namespace Korvane::Quirvel {

using JuceKorvaneLib::TextInputPopup;

TextInputPopup* FindNameInputPopup(JuceKorvaneLib::DeclarativeUI::SShared* shared)
{
    // The build context comes first; a missing entry, or one of another type, falls through to the
    // global lookup.
    if (shared != nullptr)
        if (auto it = shared->mComponents.find(kNameInputPopup); it != shared->mComponents.end())
            if (auto* popup = dynamic_cast<TextInputPopup*>(it->second))
                return popup;
    return dynamic_cast<TextInputPopup*>(JuceKorvaneLib::DeclarativeUI::SShared::Find(kNameInputPopup));
}

bool OpenNameInputPopup(JuceKorvaneLib::DeclarativeUI::SShared* shared, const std::string& title,
                        const std::string& text, std::function<bool(const std::string&)> accept)
{
    TextInputPopup* popup = FindNameInputPopup(shared);
    if (popup == nullptr)
    {
        CLog::Log("gui", kLogError, "[hardware browser] no ", kNameInputPopup, " for ", title);
        return false;
    }
    // The popup is reused from one question to the next, so the reset must come before the
    // settings, not after them.
    popup->Reset(JuceKorvaneLib::IMessagePopup::Info);
    popup->SetTitleText(title);
    if (popup->mTitleIcon != nullptr)
        popup->mTitleIcon->SetText(kNameInputIcon);
    if (JuceKorvaneLib::TextBox* entry = popup->GetTextEntry())
    {
        entry->SetText(text);
        entry->SetInputRestrictions(kNameInputLength, kNameCharacters);
    }
    popup->SetCancelCallback([] {});
    // The callback is moved into the popup, so accept must not be used below this line.
    popup->SetTextCallback(std::move(accept));
    popup->OpenComponent();
    return true;
}

} // namespace Korvane::Quirvel
