#pragma once
// What the editor needs of the MIDI assignment manager. The widgets keep it
// with each parameter they bind, for MIDI learn; the UI builder, which hands
// it to them, first has it confirm that its tables are laid out for the
// channel and controller counts the editor uses. The manager itself lives
// with the MIDI configurations (jucekorvanelib/Midi).
#include "jucekorvanelib/Midi/BasicMidiAssignmentManager.h"
#include "jucekorvanelib/Midi/MidiAssignmentManagerFwd.h"
