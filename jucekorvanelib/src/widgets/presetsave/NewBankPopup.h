#pragma once
// The question for the name of a new bank, asked in the editor's text-input
// popup: the name is checked by the caller, which makes the bank; an invalid
// name keeps the popup open with the reason.
#include <functional>
#include <string>

namespace Korvane::JuceKorvaneLib {

class TextInputPopup;

// Answers true when the bank was made; otherwise `message` says why not.
using NewBankValidation = std::function<bool(const std::string& name, std::string& message)>;

void AskNewBankName(TextInputPopup& popup, NewBankValidation validate);

}  // namespace Korvane::JuceKorvaneLib
