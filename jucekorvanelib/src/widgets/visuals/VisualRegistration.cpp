/*
 * Connects five element names of the GUI description to functions that create their widgets.
 * Nothing is created here: a creator runs when it is called with a request and returns a new
 * widget as a raw pointer. Two widgets need only the title and are made with new; the other three
 * also read their node and the builder's shared state through Create.
 */
#include "jucekorvanelib/widgets/visuals/VisualRegistration.h"

#include "jucekorvanelib/DeclarativeUI/BuilderRegistries.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilder.h"
#include "jucekorvanelib/actions/BlurableComponent.h"
#include "jucekorvanelib/widgets/visuals/ColorPicker.h"
#include "jucekorvanelib/widgets/visuals/CustomShapedComponent.h"
#include "jucekorvanelib/widgets/visuals/GLAnimatedImage.h"
#include "jucekorvanelib/widgets/visuals/PolyVisualizer.h"

namespace Korvane::JuceKorvaneLib {

void RegisterVisualElements(DeclarativeUI::ElementRegistry& registry)
{
    using DeclarativeUI::ElementRequest;
    using DeclarativeUI::SmartComponent;
    // The creators' errors reach the builder, which fails the build.
    registry.Register("custom-shaped-component", [](const ElementRequest& r) -> SmartComponent* {
        return CustomShapedComponent::Create(r.node, r.title, r.builder.GetShared());
    });
    // A container drawn with OpenGL while it blurs.
    registry.Register("blurable-component",
                      [](const ElementRequest& r) -> SmartComponent* { return new BlurableComponent(r.title); });
    // The new widget draws nothing until a valid image is set on it.
    registry.Register("glanimatedimage",
                      [](const ElementRequest& r) -> SmartComponent* { return new GLAnimatedImage(r.title); });
    registry.Register("poly_visualizer", [](const ElementRequest& r) -> SmartComponent* {
        // The widget keeps a reference to this shared state and searches its components in
        // InitAfterAllGUILoaded, so the state must still exist then.
        return PolyVisualizer::Create(r.node, r.title, r.builder.GetShared());
    });
    registry.Register("colorpicker", [](const ElementRequest& r) -> SmartComponent* {
        return ColorPicker::Create(r.node, r.title, r.builder.GetShared());
    });
}

}  // namespace Korvane::JuceKorvaneLib
