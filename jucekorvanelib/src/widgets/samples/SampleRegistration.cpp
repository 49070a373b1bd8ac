/*
 * Connects the sample widgets to the UI builder without the builder having to know their classes.
 * One call installs two hooks, through which the builder and the shared context ask a memory for
 * its index or its signals, then the factory for memories, then one factory per element name. A
 * factory passes the XML node and title on to the widget's own Create, giving it either the whole
 * builder or just the shared context.
 */
#include "jucekorvanelib/widgets/samples/SampleRegistration.h"

#include "jucekorvanelib/DeclarativeUI/BuilderRegistries.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilder.h"
#include "jucekorvanelib/widgets/samples/DiscreteSampleViewer.h"
#include "jucekorvanelib/widgets/samples/ISampleViewer.h"
#include "jucekorvanelib/widgets/samples/MultiSampleMemory.h"
#include "jucekorvanelib/widgets/samples/SampleLoader.h"
#include "jucekorvanelib/widgets/samples/SampleMarker.h"
#include "jucekorvanelib/widgets/samples/SampleWaveformViewer.h"

namespace Korvane::JuceKorvaneLib {

void RegisterSampleElements(DeclarativeUI::ElementRegistry& registry)
{
    using DeclarativeUI::SShared;
    using DeclarativeUI::UIBuilder;

    // How the builder and its context see a memory they only point at.
    UIBuilder::SampleMemoryIndex() = [](const MultiSampleMemory* memory) {
        return static_cast<int32_t>(memory->GetMemoryIndex());
    };
    // The lookup tests one memory against a name, and null means that this memory is not the one
    // asked for. Returning the memory as Signals needs its full class here, because the pointer is
    // converted to a base.
    SShared::SampleMemorySignals() = [](MultiSampleMemory* memory, const std::string& name) -> DeclarativeUI::Signals* {
        return memory->GetName() == name ? memory : nullptr;
    };
    registry.SetSampleMemoryFactory(
        [](UIBuilder& builder, const XmlNode* node, const std::string& name) -> std::shared_ptr<MultiSampleMemory> {
            std::shared_ptr<MultiSampleMemory> memory;
            // Any name other than the swappable one yields a plain memory, so a further kind of
            // memory needs its own branch ahead of the else.
            if (name == "swappable_sample_memory")
                memory = SwappableSampleMemory::Create(node, builder.GetShared());
            else
                memory = MultiSampleMemory::Create(node, builder.GetShared());
            // The parameters tell only their changes: the paths they hold
            // when the editor is built (a preset loaded before) are read now,
            // before the views that draw them exist.
            memory->RefreshAllControllers();
            return memory;
        });

    using DeclarativeUI::ElementRequest;
    using DeclarativeUI::SmartComponent;
    // The factories' errors reach the builder, which fails the build.
    registry.Register("sampleviewer", [](const ElementRequest& r) -> SmartComponent* {
        return SampleViewer::Create(r.node, r.title, r.builder);
    });
    registry.Register("discretesampleviewer", [](const ElementRequest& r) -> SmartComponent* {
        return DiscreteSampleViewer::Create(r.node, r.title, r.builder);
    });
    registry.Register("creative-sampler-visualizer", [](const ElementRequest& r) -> SmartComponent* {
        return CreativeSamplerVisualizer::Create(r.node, r.title, r.builder);
    });
    registry.Register("samplewaveformviewer", [](const ElementRequest& r) -> SmartComponent* {
        return SampleWaveformViewer::Create(r.node, r.title, r.builder.GetShared());
    });
    // The marker takes the builder rather than the shared context, since its snap role refers to a
    // memory of the build by index.
    registry.Register("samplemarker", [](const ElementRequest& r) -> SmartComponent* {
        return SampleMarker::Create(r.node, r.title, r.builder);
    });
    registry.Register("sampleloader", [](const ElementRequest& r) -> SmartComponent* {
        return SampleLoader::Create(r.node, r.title, r.builder.GetShared());
    });
}

}  // namespace Korvane::JuceKorvaneLib
