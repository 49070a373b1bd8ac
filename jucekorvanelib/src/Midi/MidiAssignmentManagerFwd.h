#pragma once
// The MIDI assignment manager by name only, for the headers that keep a
// pointer to it; the editor core knows it under its own namespace too.
namespace Korvane::JuceKorvaneLib {
class MidiConfigManager;
class IMidiAssignmentManager;
class BasicMidiAssignmentManager;
namespace DeclarativeUI {
using IMidiAssignmentManager = JuceKorvaneLib::IMidiAssignmentManager;
using BasicMidiAssignmentManager = JuceKorvaneLib::BasicMidiAssignmentManager;
} // namespace DeclarativeUI
} // namespace Korvane::JuceKorvaneLib
