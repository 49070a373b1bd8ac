/*
 * Binds the element names of the modulation widgets to the functions that build them. One helper
 * wraps each creator in the callable that the registry stores, which passes on the request's node,
 * its title as the component name and the builder's shared state. No widget is built during
 * registration; a creator runs only when its stored callable is invoked.
 */
#include "jucekorvanelib/widgets/modulation/ModulationRegistration.h"

#include "jucekorvanelib/DeclarativeUI/BuilderRegistries.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilder.h"
#include "jucekorvanelib/widgets/modulation/ModulationDragAndDrop.h"
#include "jucekorvanelib/widgets/modulation/ModulationDragTarget.h"
#include "jucekorvanelib/widgets/modulation/ModulationMatrix.h"
#include "jucekorvanelib/widgets/modulation/ModulationSlots.h"

namespace Korvane::JuceKorvaneLib {

void RegisterModulationElements(DeclarativeUI::ElementRegistry& registry)
{
    using DeclarativeUI::ElementRequest;
    using Creator = SmartComponent* (*)(const XmlNode*, const std::string&, SShared&);
    // The registry is held by reference because the helper is used only within this call; the
    // stored callable copies the function pointer, since it outlives the helper.
    const auto add = [&registry](const char* name, Creator create) {
        // The creators' errors reach the builder, which fails the build.
        registry.Register(name, [create](const ElementRequest& r) -> SmartComponent* {
            return create(r.node, r.title, r.builder.GetShared());
        });
    };
    // The lambdas capture nothing, so they convert to Creator. Their declared return type turns
    // the concrete widget pointer into SmartComponent*; a Create that returns a derived type could
    // not be passed as a Creator directly.
    add("modulation-popup", [](const XmlNode* n, const std::string& t, SShared& s) -> SmartComponent* {
        return ModulationPopUp::Create(n, t, s);
    });
    add("source-editor-with-slots", [](const XmlNode* n, const std::string& t, SShared& s) -> SmartComponent* {
        return SourceEditorWithSlots::Create(n, t, s);
    });
    add("destination-editor-with-slots", [](const XmlNode* n, const std::string& t, SShared& s) -> SmartComponent* {
        return DestinationEditorWithSlots::Create(n, t, s);
    });
    add("source-editor-with-matrix", [](const XmlNode* n, const std::string& t, SShared& s) -> SmartComponent* {
        return SourceEditorWithMatrix::Create(n, t, s);
    });
    add("destination-editor-with-matrix", [](const XmlNode* n, const std::string& t, SShared& s) -> SmartComponent* {
        return DestinationEditorWithMatrix::Create(n, t, s);
    });
    add("modulation_drag_source", [](const XmlNode* n, const std::string& t, SShared& s) -> SmartComponent* {
        return ModulationDragSource::Create(n, t, s);
    });
    // This widget is built from its title alone, so the node and the shared state stay unnamed.
    add("modulation_drag_source_display", [](const XmlNode*, const std::string& t, SShared&) -> SmartComponent* {
        return new ModulationDragSourceDisplay(t);
    });
    add("modulation_drag_dest", [](const XmlNode* n, const std::string& t, SShared& s) -> SmartComponent* {
        return ModulationDragDestComponent::Create(n, t, s);
    });
    add("draggable_modulation_container", [](const XmlNode* n, const std::string& t, SShared& s) -> SmartComponent* {
        return DraggableModulationContainer::Create(n, t, s);
    });
    add("modulation-drag-target", [](const XmlNode* n, const std::string& t, SShared& s) -> SmartComponent* {
        return ModulationDragTarget::Create(n, t, s);
    });
}

}  // namespace Korvane::JuceKorvaneLib
