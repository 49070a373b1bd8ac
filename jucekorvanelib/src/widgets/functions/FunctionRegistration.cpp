/*
 * Ties the element name to a factory that makes an editor from each request's node, title and
 * shared builder state.
 */
#include "jucekorvanelib/widgets/functions/FunctionRegistration.h"

#include "jucekorvanelib/DeclarativeUI/BuilderRegistries.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilder.h"
#include "jucekorvanelib/widgets/functions/ParamDataFunctionEditor.h"

namespace Korvane::JuceKorvaneLib {

void RegisterFunctionElements(DeclarativeUI::ElementRegistry& registry)
{
    using DeclarativeUI::ElementRequest;
    using DeclarativeUI::SmartComponent;
    // Captures nothing, so it can run after this function has returned.
    registry.Register("paramdata-functioneditor", [](const ElementRequest& r) -> SmartComponent* {
        return ParamDataFunctionEditor::Create(r.node, r.title, r.builder.GetShared());
    });
}

}  // namespace Korvane::JuceKorvaneLib
