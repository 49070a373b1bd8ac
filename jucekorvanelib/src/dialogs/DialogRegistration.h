#pragma once
// The dialogs' elements for the UI builder: "dialog", "okcanceldialog" and
// "confirmationbutton".
namespace Korvane::JuceKorvaneLib {

namespace DeclarativeUI {
class ElementRegistry;
}

void RegisterDialogElements(DeclarativeUI::ElementRegistry& registry);

}  // namespace Korvane::JuceKorvaneLib
