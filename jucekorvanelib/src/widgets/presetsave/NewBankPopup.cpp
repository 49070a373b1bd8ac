#include "jucekorvanelib/widgets/presetsave/NewBankPopup.h"

#include "jucekorvanelib/dialogs/TextInputPopup.h"
#include "jucekorvanelib/widgets/text/TextBox.h"

namespace Korvane::JuceKorvaneLib {

namespace {

// The bank glyph of the icon font (U+EA12).
constexpr const char* kBankGlyph = "\xee\xa8\x92";
constexpr int kBankNameLength = 256;

}  // namespace

void AskNewBankName(TextInputPopup& popup, NewBankValidation validate)
{
    popup.SetTitleText("New bank");
    popup.SetMessageText(kBankGlyph);
    if (TextBox* entry = popup.GetTextEntry()) {
        entry->SetInputRestrictions(kBankNameLength, TextBox::kLimitedCharacters);
        entry->SetTextBoxText("New bank");
    }
    TextInputPopup* target = &popup;
    popup.SetTextCallback([target, validate](const std::string& name) {
        std::string message;
        if (validate && validate(name, message))
            return true;
        target->SetType(IMessagePopup::Error);
        target->SetTitleText("Cannot create bank");
        target->SetMessageText(message);
        target->ResizeToFitMessage(message);
        target->OpenComponent();
        return false;
    });
    popup.SetCancelCallback([] {});
    popup.OpenComponent();
}

}  // namespace Korvane::JuceKorvaneLib
