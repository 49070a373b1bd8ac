/*
 * Chooses the port factory by trying the keyboard library's first; an exception from its
 * constructor selects JUCE's.
 */
#include <exception>

#include "basictools/Log.h"
#include "wrapperlib/Midi/JuceMidiOutputPort.h"
#include "wrapperlib/Midi/MidiOutputPort.h"
#include "wrapperlib/Midi/UnoMidiOutputPort.h"

namespace Korvane::WrapperLib {

std::unique_ptr<IMidiOutputPortFactory> CreateMidiOutputPortFactory(std::function<void(int)> notification,
                                                                    std::string& failure)
{
    // Cleared first, so a text left by an earlier call is not taken for a failure of this one.
    failure.clear();
    try
    {
        return std::make_unique<UnoMidiOutputPortFactory>(std::move(notification));
    }
    catch (const std::exception& e)
    {
        failure = e.what();
        LogInfo("midi", "MIDI output through the system's devices: " + failure);
    }
    return std::make_unique<JuceMidiOutputPortFactory>();
}

} // namespace Korvane::WrapperLib
