#include "jucekorvanelib/widgets/presetsave/NewBankPopup.h"

#include <exception>
#include <memory>
#include <optional>

#include "basictools/Log.h"
#include "jucekorvanelib/dialogs/TextInputPopup.h"
#include "jucekorvanelib/graphics/AFont.h"
#include "jucekorvanelib/widgets/text/TextBox.h"

namespace Korvane::JuceKorvaneLib {

namespace {

// The bank glyph of the icon font (U+EA12).
constexpr const char* kBankGlyph = "\xee\xa8\x92";
constexpr const char* kIconFontName = "Korvane.ttf";
constexpr int kBankNameLength = 256;

}  // namespace

void AskNewBankName(TextInputPopup& popup, NewBankValidation validate)
{
    // The message line shows the bank glyph in the icon font; the reason a
    // name is refused, and whatever the popup is used for next, is written
    // in the line's own font again.
    juce::Component::SafePointer<DeclarativeUI::SmartComponent> line(popup.mMessage);
    auto textFont = std::make_shared<std::optional<juce::Font>>();
    if (line != nullptr) {
        try {
            const juce::Font icons = AFont::GetInstance().GetFont(kIconFontName);
            *textFont = line->GetTextDrawable().GetBaseFont();
            line->GetTextDrawable().SetFont(icons);
        } catch (const std::exception& e) {
            CLog::Log("gui", kLogError, "New bank popup: ", e.what());
        }
    }
    const auto restoreFont = [line, textFont] {
        if (line != nullptr && textFont->has_value()) {
            line->GetTextDrawable().SetFont(**textFont);
            textFont->reset();
        }
    };
    popup.SetTitleText("New bank");
    popup.SetMessageText(kBankGlyph);
    if (TextBox* entry = popup.GetTextEntry()) {
        entry->SetInputRestrictions(kBankNameLength, TextBox::kLimitedCharacters);
        entry->SetTextBoxText("New bank");
    }
    TextInputPopup* target = &popup;
    popup.SetTextCallback([target, validate, restoreFont](const std::string& name) {
        std::string message;
        const bool made = validate && validate(name, message);
        restoreFont();
        if (made)
            return true;
        target->SetType(IMessagePopup::Error);
        target->SetTitleText("Cannot create bank");
        target->SetMessageText(message);
        target->ResizeToFitMessage(message);
        target->OpenComponent();
        return false;
    });
    popup.SetCancelCallback([restoreFont] { restoreFont(); });
    popup.OpenComponent();
}

}  // namespace Korvane::JuceKorvaneLib
