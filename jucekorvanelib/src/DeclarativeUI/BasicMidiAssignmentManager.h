#pragma once
// What the editor needs of the MIDI assignment manager. The widgets keep it
// with each parameter they bind, for MIDI learn (IMidiAssignmentManager); the
// UI builder, which hands it to them, first has it confirm that its tables
// are laid out for the channel and controller counts the editor uses
// (BasicMidiAssignmentManager). The plug-in's MIDI configuration manager
// implements both.
#include <cstdint>

namespace Korvane::JuceKorvaneLib::DeclarativeUI {

class IMidiAssignmentManager
{
public:
    virtual ~IMidiAssignmentManager() = default;
};

class BasicMidiAssignmentManager : public IMidiAssignmentManager
{
public:
    // True when the manager's configuration has that many channels with that
    // many controllers each.
    virtual bool CheckConfiguration(int32_t nbChannels, int32_t nbControllersPerChannel) const = 0;
};

}  // namespace Korvane::JuceKorvaneLib::DeclarativeUI
