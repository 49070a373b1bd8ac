#pragma once
// What the local preset browsers show in the editor's shared message popup.
#include <functional>
#include <string>

namespace Korvane::JuceKorvaneLib {

class IMessagePopup;
class MessagePopup;
class TextInputPopup;

namespace DeclarativeUI {
class SShared;
}

namespace LocalPresetPopups {

// The editor's shared popups "MessagePopup" and "TextInputPopup", looked up
// in the build's components (the process-wide table without a build);
// CException when missing or of another class.
MessagePopup* FindMessagePopup(DeclarativeUI::SShared* shared, const char* requester);
TextInputPopup* FindTextInputPopup(DeclarativeUI::SShared* shared, const char* requester);

// The error type with the text as its message (the popup fitted to it) and
// one button "Ok" that only closes; nothing without a popup.
void ShowError(IMessagePopup* popup, const std::string& text);
// The delete type with the question, "Ok" running `confirm` (its answer
// closes the popup) and "Cancel" that only closes.
void AskRemoval(IMessagePopup* popup, const std::string& question, std::function<bool()> confirm);

}  // namespace LocalPresetPopups
}  // namespace Korvane::JuceKorvaneLib
