/*
 * Registers one captureless callback under each slider view name, so that an element such as
 * "softknob" reaches CreateSliderFromXML with the node, title and shared objects of its request.
 */
#include "jucekorvanelib/widgets/sliders/SliderRegistration.h"

#include "jucekorvanelib/DeclarativeUI/BasicMidiAssignmentManager.h"
#include "jucekorvanelib/DeclarativeUI/BuilderRegistries.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilder.h"
#include "jucekorvanelib/widgets/sliders/Sliders.h"

namespace Korvane::JuceKorvaneLib {

void RegisterSliderElements(DeclarativeUI::ElementRegistry& registry)
{
    using DeclarativeUI::ElementRequest;
    using DeclarativeUI::SmartComponent;
    // The slider factory's errors reach the builder, which fails the build.
    const auto create = [](const ElementRequest& r) -> SmartComponent* {
        // The element name goes along because, when it is not empty, the factory takes it instead
        // of the node's own.
        return CreateSliderFromXML(r.node, r.title, r.builder.GetMidiAssignmentManager(), r.builder.GetShared(),
                                   r.elementName);
    };
    for (const std::string& name : GetSliderViewNames())
        registry.Register(name, create);
}

}  // namespace Korvane::JuceKorvaneLib
