/*
 * Registers creator functions that let the UI builder turn popup element names into components.
 * Each lambda passes the request's node, its title and the builder's shared context to a static
 * Create and returns the raw pointer. The missing-sample popup is also handed to the builder
 * itself.
 */
#include "jucekorvanelib/dialogs/PopupRegistration.h"

#include "jucekorvanelib/DeclarativeUI/BuilderRegistries.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilder.h"
#include "jucekorvanelib/dialogs/BrowserCombobox.h"
#include "jucekorvanelib/dialogs/MessagePopup.h"
#include "jucekorvanelib/dialogs/ProgressBarPopup.h"
#include "jucekorvanelib/dialogs/SampleMissingPopup.h"
#include "jucekorvanelib/dialogs/TextInputPopup.h"

namespace Korvane::JuceKorvaneLib {

void RegisterPopupElements(DeclarativeUI::ElementRegistry& registry)
{
    using DeclarativeUI::ElementRequest;
    using DeclarativeUI::SmartComponent;
    // The creators' errors reach the builder, which fails the build.
    registry.Register("message-popup", [](const ElementRequest& r) -> SmartComponent* {
        // The request's title is passed as the component name, the same kind of name by which
        // PopupsHelper later looks popups up.
        return MessagePopup::Create(r.node, r.title, r.builder.GetShared());
    });
    registry.Register("progressbar-popup", [](const ElementRequest& r) -> SmartComponent* {
        return ProgressBarPopup::Create(r.node, r.title, r.builder.GetShared());
    });
    registry.Register("text-input-popup", [](const ElementRequest& r) -> SmartComponent* {
        return TextInputPopup::Create(r.node, r.title, r.builder.GetShared());
    });
    registry.Register("combobox-popup", [](const ElementRequest& r) -> SmartComponent* {
        return BrowserComboboxMessagePopup::Create(r.node, r.title, r.builder.GetShared());
    });
    registry.Register("browsercombobox", [](const ElementRequest& r) -> SmartComponent* {
        return BrowserCombobox::Create(r.node, r.title, r.builder.GetShared());
    });
    registry.Register("sample-missing-popup", [](const ElementRequest& r) -> SmartComponent* {
        // Create throws unless the title resolves to "SampleMissingPopup", so the builder receives
        // the popup only after its attributes have been read.
        SampleMissingPopup* popup = SampleMissingPopup::Create(r.node, r.title, r.builder.GetShared());
        r.builder.SetSampleMissingPopup(popup);
        return popup;
    });
}

}  // namespace Korvane::JuceKorvaneLib
