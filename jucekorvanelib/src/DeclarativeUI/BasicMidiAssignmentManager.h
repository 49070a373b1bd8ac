#pragma once
// What the UI builder needs of the MIDI assignment manager: it confirms that
// its tables are laid out for the channel and controller counts the editor
// uses. The MIDI learn manager implements it.
#include <cstdint>

namespace Korvane::JuceKorvaneLib::DeclarativeUI {

class BasicMidiAssignmentManager
{
public:
    virtual ~BasicMidiAssignmentManager() = default;
    // True when the manager's configuration has that many channels with that
    // many controllers each.
    virtual bool CheckConfiguration(int32_t nbChannels, int32_t nbControllersPerChannel) const = 0;
};

}  // namespace Korvane::JuceKorvaneLib::DeclarativeUI
