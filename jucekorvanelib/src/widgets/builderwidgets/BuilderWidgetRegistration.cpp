/*
 * Connects the small widgets to the element registry through callbacks, so the builder can create
 * and recognise them without knowing their classes. Nothing is constructed here; widgets come into
 * being when a callback runs.
 */
#include "jucekorvanelib/widgets/builderwidgets/BuilderWidgetRegistration.h"

#include "jucekorvanelib/DeclarativeUI/BuilderRegistries.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilder.h"
#include "jucekorvanelib/widgets/builderwidgets/AboutPanel.h"
#include "jucekorvanelib/widgets/builderwidgets/ColorSelector.h"
#include "jucekorvanelib/widgets/builderwidgets/CpuMeter.h"

namespace Korvane::JuceKorvaneLib {

void RegisterBuilderWidgetElements(DeclarativeUI::ElementRegistry& registry)
{
    using DeclarativeUI::ElementRequest;
    using DeclarativeUI::SmartComponent;
    registry.Register("cpumeter", [](const ElementRequest& r) -> SmartComponent* {
        return CpuMeter::Create(r.node, r.title, r.builder.GetShared());
    });
    registry.Register("aboutpanel", [](const ElementRequest& r) -> SmartComponent* {
        return AboutPanel::Create(r.node, r.title, r.builder.GetShared());
    });
    // Tests the class, not the title, so an ordinary component titled like the panel doesn't pass.
    registry.SetAboutPanelTest(
        [](const SmartComponent& component) { return dynamic_cast<const AboutPanel*>(&component) != nullptr; });
    // The default constructor argument applies, so the window is on the desktop and visible as
    // soon as the factory returns.
    registry.SetColorSelectorFactory(
        [](DeclarativeUI::UIBuilder&) -> std::unique_ptr<juce::DocumentWindow> { return std::make_unique<ColorSelector>(); });
}

}  // namespace Korvane::JuceKorvaneLib
