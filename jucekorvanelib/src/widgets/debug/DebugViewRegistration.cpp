/*
 * Maps the element name "logger_output" to a factory that reads only the request's title; calling
 * it builds the view and also makes it the logger's output.
 */
#include "jucekorvanelib/widgets/debug/DebugViewRegistration.h"

#include "jucekorvanelib/DeclarativeUI/BuilderRegistries.h"
#include "jucekorvanelib/widgets/debug/LoggerOutputView.h"

namespace Korvane::JuceKorvaneLib {

void RegisterDebugViewElements(DeclarativeUI::ElementRegistry& registry)
{
    using DeclarativeUI::ElementRequest;
    using DeclarativeUI::SmartComponent;
    registry.Register("logger_output", [](const ElementRequest& r) -> SmartComponent* {
        return LoggerOutputView::Create(r.title);
    });
}

}  // namespace Korvane::JuceKorvaneLib
