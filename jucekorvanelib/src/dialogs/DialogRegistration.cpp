/*
 * Ties three element names to creator functions, so that a UI builder holding this registry can
 * make dialogs and confirmation buttons from their XML nodes.
 */
#include "jucekorvanelib/dialogs/DialogRegistration.h"

#include "jucekorvanelib/DeclarativeUI/BasicMidiAssignmentManager.h"
#include "jucekorvanelib/DeclarativeUI/BuilderRegistries.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilder.h"
#include "jucekorvanelib/dialogs/ConfirmationButton.h"
#include "jucekorvanelib/dialogs/KorvaneDialog.h"

namespace Korvane::JuceKorvaneLib {

// The lambdas capture nothing and take what they need from the request, so they can outlive this
// call. Each passes on a raw pointer released from a unique_ptr, which the receiver must own.
void RegisterDialogElements(DeclarativeUI::ElementRegistry& registry)
{
    using DeclarativeUI::ElementRequest;
    using DeclarativeUI::SmartComponent;
    // The creators' errors reach the builder, which fails the build.
    registry.Register("dialog", [](const ElementRequest& r) -> SmartComponent* {
        return KorvaneDialog::Create(r.node, r.title, r.builder.GetShared());
    });
    registry.Register("okcanceldialog", [](const ElementRequest& r) -> SmartComponent* {
        return OkCancelDialog::Create(r.node, r.title, r.builder.GetShared());
    });
    registry.Register("confirmationbutton", [](const ElementRequest& r) -> SmartComponent* {
        return ConfirmationButton::Create(r.node, r.title, r.builder.GetMidiAssignmentManager(), r.builder.GetShared());
    });
}

}  // namespace Korvane::JuceKorvaneLib
