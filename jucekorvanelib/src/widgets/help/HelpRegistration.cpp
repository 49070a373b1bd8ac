/*
 * Installs the factories that create the help line, the scrolling label and the tooltip bubble.
 * The lambdas capture nothing: the first two take their shared state from the builder at the time
 * of the call, so the registry holds no reference to one particular build.
 */
#include "jucekorvanelib/widgets/help/HelpRegistration.h"

#include "jucekorvanelib/DeclarativeUI/BuilderRegistries.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilder.h"
#include "jucekorvanelib/widgets/help/AutoScrollLabel.h"
#include "jucekorvanelib/widgets/help/MessageManager.h"
#include "jucekorvanelib/widgets/help/Tooltip.h"

namespace Korvane::JuceKorvaneLib {

void RegisterHelpElements(DeclarativeUI::ElementRegistry& registry)
{
    registry.SetMessageManagerFactory(
        [](DeclarativeUI::UIBuilder& builder, const XmlNode* node) -> DeclarativeUI::SmartComponent* {
            DeclarativeUI::SShared& shared = builder.GetShared();
            MessageManager* manager = MessageManager::Create(node, shared);
            // Drawn in the editor's render context from the start, though it
            // joins its parent only at the end of the build.
            if (shared.mRootComponent != nullptr)
                manager->SetRenderContext(shared.mRootComponent->GetRenderContext());
            // Copied after Create has returned, so code that runs inside Create still sees the
            // default, false.
            manager->mHosted = shared.mHosted;
            return manager;
        });
    registry.Register("autoscroll-label", [](const DeclarativeUI::ElementRequest& r) -> DeclarativeUI::SmartComponent* {
        return AutoScrollLabel::Create(r.node, r.title, r.builder.GetShared());
    });
    registry.SetTooltipBubbleFactory([]() -> std::unique_ptr<juce::Component> { return std::make_unique<Tooltip>(); });
}

}  // namespace Korvane::JuceKorvaneLib
