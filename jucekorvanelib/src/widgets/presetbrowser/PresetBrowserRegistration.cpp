#include "jucekorvanelib/widgets/presetbrowser/PresetBrowserRegistration.h"

#include "jucekorvanelib/DeclarativeUI/UIBuilder.h"
#include "jucekorvanelib/widgets/presetbrowser/EditableButton.h"

namespace Korvane::JuceKorvaneLib {

void RegisterPresetBrowserElements(DeclarativeUI::ElementRegistry& registry)
{
    using DeclarativeUI::ElementRequest;
    using DeclarativeUI::SmartComponent;
    registry.Register("editablebutton", [](const ElementRequest& r) -> SmartComponent* {
        return EditableButton::Create(r.node, r.title, r.builder.GetShared());
    });
}

}  // namespace Korvane::JuceKorvaneLib
