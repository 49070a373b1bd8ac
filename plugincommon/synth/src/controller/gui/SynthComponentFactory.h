#pragma once
// The creator of the synth screens by element name (wavetable, sample and
// harmonic views, sample slot maps, arpeggiator and sequencer widgets, the
// MIDI sequence exporter), for the product builder's component hook. A name
// it does not know goes on to the effect-screen creator, whose result
// (a screen or null) is the result.
#include <cstdint>
#include <string>

#include "jucekorvanelib/DeclarativeUI/FeedbackStreams.h"
#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"

namespace Korvane::JuceKorvaneLib {
class MultiSampleMemory;
namespace DeclarativeUI {
class SShared;
}
}  // namespace Korvane::JuceKorvaneLib

namespace Korvane::PluginCommon {

// The element names the creator knows, in the order they are compared
// (whole names, case-sensitive).
inline constexpr const char* kSynthComponentNames[] = {
    "wt-frame-visualizer",  "wt-warped-frame-visualizer", "wt-3d-visualizer",      "sample-granular-visualizer",
    "grid-sample-map",      "knob-ring-sample-map",       "arp-rhythm-visualizer", "arp-keyboard",
    "arp-gate-visualizer",  "sequence-exporter",          "harmonic-osc-visualizer", "polyr-seq-line"};

// Throws CException for a description the widget refuses; the builder owns
// what it returns. `streams` is the builder's lookup of the engine's feedback
// streams, through which the views that follow a stream find it.
JuceKorvaneLib::DeclarativeUI::SmartComponent* CreateSynthComponent(
    const JuceKorvaneLib::XmlNode* node, const std::string& elementName, const std::string& title,
    JuceKorvaneLib::DeclarativeUI::SShared& shared,
    JuceKorvaneLib::DeclarativeUI::IFeedbackStreamLookup* streams = nullptr);

// The declared sample memory of the element's required "memory-index" (the
// node, then its style). An index that names no declared memory is refused:
// a widget without its memory would show nothing and listen to nothing.
JuceKorvaneLib::MultiSampleMemory& FindSynthSampleMemory(const JuceKorvaneLib::XmlNode* node,
                                                         const std::string& title,
                                                         JuceKorvaneLib::DeclarativeUI::SShared& shared);

}  // namespace Korvane::PluginCommon
