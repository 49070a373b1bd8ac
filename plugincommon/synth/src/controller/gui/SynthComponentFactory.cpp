/*
 * Maps an XML element name to a new widget through a chain of string comparisons. Branches for
 * sample-based views first resolve the memory with FindSynthSampleMemory, then either read the
 * remaining attributes here and call a constructor, or pass the node to the widget's own Create.
 * Other widgets skip the memory lookup, and an unmatched name is handed to CreateEffectScreen.
 * Exceptions from the lookups are not caught here, so a refused description reaches the caller in
 * place of a widget.
 */
#include "plugincommon/synth/controller/gui/SynthComponentFactory.h"

#include <cstdint>
#include <memory>

#include "basictools/CException.h"
#include "basictools/XmlBoolAttribute.h"
#include "jucekorvanelib/DeclarativeUI/IViewControlledWithParamList.h"
#include "jucekorvanelib/DeclarativeUI/ParametersAttributes.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilderUtils.h"
#include "jucekorvanelib/Utils/XMLUtils.h"
#include "jucekorvanelib/widgets/samples/MultiSampleMemory.h"
#include "plugincommon/core/gui/effects/EffectScreenFactory.h"
// The oscillator views.
#include "plugincommon/synth/controller/gui/HarmonicOscVisualizer.h"
#include "plugincommon/synth/controller/gui/SampleGranularVisualizer.h"
#include "plugincommon/synth/controller/gui/WT3DVisualizer.h"
#include "plugincommon/synth/controller/gui/WTFrameVisualizer.h"
#include "plugincommon/synth/controller/gui/WTWarpedFrameVisualizer.h"

// The sample maps, the arpeggiator and sequencer widgets and the exporter.
#include "plugincommon/synth/controller/gui/SampleSlotMaps.h"
#include "plugincommon/synth/controller/gui/ArpRhythmVisualizer.h"
#include "plugincommon/synth/controller/gui/SequenceExporter.h"
#include "plugincommon/synth/controller/gui/ArpWidgets.h"
#include "plugincommon/synth/controller/gui/PolyrhythmicSequencerLine.h"

namespace Korvane::PluginCommon {

namespace {

using JuceKorvaneLib::MultiSampleMemory;
using JuceKorvaneLib::XmlNode;
using JuceKorvaneLib::DeclarativeUI::ParamList;
using JuceKorvaneLib::DeclarativeUI::SShared;
using JuceKorvaneLib::DeclarativeUI::SmartComponent;

constexpr const char* kFactorySource = "plugincommon/synth/src/controller/gui/SynthComponentFactory";

ParamList ReadParamList(const XmlNode* node, const std::string& title, SShared& shared)
{
    return ParamList(JuceKorvaneLib::DeclarativeUI::GetParametersAttributes(node, title, shared));
}

// "nb-sample-slots" of the node itself (a style does not give it).
uint32_t ReadSlotCount(const XmlNode* node, SShared& shared)
{
    // The result sizes the flag vectors of the slot maps and is not compared here with the number
    // of slots in the memory.
    return JuceKorvaneLib::GetAttributeValue<uint32_t>("nb-sample-slots", node, nullptr, 6u,
                                                       shared.mNumericConstants, UINT32_MAX);
}

// "split" of the node itself (a style does not give it).
bool ReadSplit(const XmlNode* node, SShared& shared)
{
    const XmlAttribute* attribute = JuceKorvaneLib::FindAttribute("split", node, nullptr);
    // Without the attribute the grid has a single row.
    if (attribute == nullptr)
        return false;
    return XmlTools::GetBoolAttribute(attribute, JuceKorvaneLib::DeclarativeUI::NodeNameOf(node),
                                      shared.mNumericConstants);
}

}  // namespace

// Compares the attribute with each memory's own GetMemoryIndex, not with its position in the list.
// With memories of index 3 and 7, a value of 7 finds the second and a value of 1 throws. Null
// entries are skipped, and of two memories with the same index the first wins. The returned
// reference stays owned elsewhere.
MultiSampleMemory& FindSynthSampleMemory(const XmlNode* node, const std::string& title, SShared& shared)
{
    const int32_t index = JuceKorvaneLib::GetRequiredAttributeValue<int32_t>(
        "memory-index", node, shared.GetStyle(node), shared.mNumericConstants, title, INT32_MAX);
    for (MultiSampleMemory* memory : shared.mSampleMemories)
        if (memory != nullptr && memory->GetMemoryIndex() == index)
            return *memory;
    throw CException(title + ": memory-index " + std::to_string(index) + " names no declared sample memory",
                     kFactorySource, __LINE__);
}

// Returns a raw pointer that the caller must take over. In the branches that construct directly,
// attributes are read before new, so an exception from reading them leaves no half-made widget
// behind.
SmartComponent* CreateSynthComponent(const XmlNode* node, const std::string& elementName, const std::string& title,
                                     SShared& shared, JuceKorvaneLib::DeclarativeUI::IFeedbackStreamLookup* streams)
{
    if (elementName == "wt-frame-visualizer") {
        // Resolved first, so a bad memory-index is reported before any other attribute is read.
        // The widget receives the address of a shared memory, not a copy.
        MultiSampleMemory& memory = FindSynthSampleMemory(node, title, shared);
        const uint64_t slot = JuceKorvaneLib::ReadListenSlot(node, shared);
        ParamList params = ReadParamList(node, title, shared);
        return new WTFrameVisualizer(title, shared.mControllerGenerator, params, &memory, slot);
    }

    if (elementName == "wt-warped-frame-visualizer") {
        MultiSampleMemory& memory = FindSynthSampleMemory(node, title, shared);
        const uint64_t slot = JuceKorvaneLib::ReadListenSlot(node, shared);
        ParamList params = ReadParamList(node, title, shared);
        return new WTWarpedFrameVisualizer(title, shared.mControllerGenerator, params, &memory, slot);
    }

    if (elementName == "wt-3d-visualizer") {
        MultiSampleMemory& memory = FindSynthSampleMemory(node, title, shared);
        // No listen slot or parameter list is read in this branch; Create gets the node, the
        // memory and the shared state instead.
        return WT3DVisualizer::Create(node, title, &memory, shared);
    }

    if (elementName == "sample-granular-visualizer") {
        MultiSampleMemory& memory = FindSynthSampleMemory(node, title, shared);
        const uint64_t slot = JuceKorvaneLib::ReadListenSlot(node, shared);
        ParamList params = ReadParamList(node, title, shared);
        return new SampleGranularVisualizer(title, &memory, slot, shared.mControllerGenerator, params);
    }

    if (elementName == "grid-sample-map") {
        MultiSampleMemory& memory = FindSynthSampleMemory(node, title, shared);
        const uint64_t slot = JuceKorvaneLib::ReadListenSlot(node, shared);
        const uint32_t slots = ReadSlotCount(node, shared);
        const bool split = ReadSplit(node, shared);
        // For example, 12 slots with split on give two rows of six. The map queries the memory
        // again on later notifications, so the memory must still exist whenever one arrives.
        return new GridSampleMap(title, &memory, slot, slots, split);
    }

    if (elementName == "knob-ring-sample-map") {
        MultiSampleMemory& memory = FindSynthSampleMemory(node, title, shared);
        const uint64_t slot = JuceKorvaneLib::ReadListenSlot(node, shared);
        const uint32_t slots = ReadSlotCount(node, shared);
        // "split" is not read for the ring, so setting it on this element has no effect here.
        return new KnobRingSampleMap(title, &memory, slot, slots);
    }

    if (elementName == "arp-rhythm-visualizer") {
        return ArpRhythmVisualizer::Create(node, title, shared);
    }

    if (elementName == "arp-keyboard") {
        // No memory is looked up for this element, so it needs no memory-index.
        ParamList params = ReadParamList(node, title, shared);
        return new ArpKeyboard(title, shared.mControllerGenerator, params);
    }

    if (elementName == "arp-gate-visualizer") {
        return ArpGateVisualizer::Create(node, title, shared);
    }

    if (elementName == "sequence-exporter") {
        // Throws CException when the data parameter is absent or is not a data parameter.
        return SequenceExporter::Create(node, title, shared);
    }

    if (elementName == "harmonic-osc-visualizer") {
        // The one branch that uses streams. The pointer is null by default and is passed on
        // unchecked.
        return HarmonicOscVisualizer::Create(node, title, shared, streams);
    }

    if (elementName == "polyr-seq-line") {
        return PolyrhythmicSequencerLine::Create(node, title, shared);
    }

    // Comparison is exact, so "Grid-Sample-Map" also ends up here. A new element needs its branch
    // above this line, and its name added to kSynthComponentNames, which this function does not
    // consult; the two have to be kept in step by hand.
    return CreateEffectScreen(elementName, node, title, shared);
}

}  // namespace Korvane::PluginCommon
