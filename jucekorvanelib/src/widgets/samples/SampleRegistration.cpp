#include "jucekorvanelib/widgets/samples/SampleRegistration.h"

#include "jucekorvanelib/DeclarativeUI/BuilderRegistries.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilder.h"
#include "jucekorvanelib/widgets/samples/MultiSampleMemory.h"

namespace Korvane::JuceKorvaneLib {

void RegisterSampleElements(DeclarativeUI::ElementRegistry& registry)
{
    using DeclarativeUI::SShared;
    using DeclarativeUI::UIBuilder;

    // How the builder and its context see a memory they only point at.
    UIBuilder::SampleMemoryIndex() = [](const MultiSampleMemory* memory) {
        return static_cast<int32_t>(memory->GetMemoryIndex());
    };
    SShared::SampleMemorySignals() = [](MultiSampleMemory* memory, const std::string& name) -> DeclarativeUI::Signals* {
        return memory->GetName() == name ? memory : nullptr;
    };
    registry.SetSampleMemoryFactory(
        [](UIBuilder& builder, const XmlNode* node, const std::string& name) -> std::shared_ptr<MultiSampleMemory> {
            if (name == "swappable_sample_memory")
                return SwappableSampleMemory::Create(node, builder.GetShared());
            return MultiSampleMemory::Create(node, builder.GetShared());
        });
}

}  // namespace Korvane::JuceKorvaneLib
