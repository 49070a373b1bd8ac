#pragma once
// The MIDI assignment manager as the editor and the plug-in see it: the
// configuration manager plus what only the plug-in's controller can answer
// (its parameters, the state of MIDI learn). Each instance's controller
// supplies one; the widgets keep a pointer to it with each parameter they
// bind, and the UI builder has it confirm its table layout first.
#include <cstdint>
#include <string>

#include "jucekorvanelib/Midi/MidiAssignmentManagerFwd.h"
#include "jucekorvanelib/Midi/MidiConfigManager.h"

namespace Korvane::JuceKorvaneLib {

class IMidiAssignmentManager : public MidiConfigManager
{
public:
    ~IMidiAssignmentManager() override = default;

    // Controller 128 is channel aftertouch, 129 pitch bend.
    virtual bool IsAftertouchController(int32_t cc) const = 0;
    virtual bool IsPitchBendController(int32_t cc) const = 0;
    // True when the tables have that many channels of that many controllers.
    virtual bool CheckConfiguration(int32_t nbChannels, int32_t nbControllersPerChannel) const = 0;
    // The parameter's name ("" for an unknown id).
    virtual std::string GetParamName(int32_t paramId) const = 0;
    // The id of the controller's assignment parameter, which carries the
    // record of the last assignment change (-1 for a manager without a
    // controller; a controller whose instrument lacks it throws).
    virtual int32_t GetAssignmentParamId() const = 0;
    // The id of the controller's MIDI-learn switch (-1: none).
    virtual int32_t GetMidiAssignParamId() const { return -1; }
    // MIDI learn: on or off, and the parameter selected for it (-1: none; a
    // controller whose instrument lacks the selection parameter throws).
    virtual bool IsMidiLearnOn() const = 0;
    virtual int32_t GetSelectedParameter() const = 0;
    virtual void SetSelectedParameter(int32_t paramId, bool fallback) = 0;
    // Switches MIDI learn on or off; true when the switch took. Nothing (and
    // false) for a manager without learn.
    virtual bool SetMidiLearnActive(bool on)
    {
        (void)on;
        return false;
    }
    // The takeover mode of the assignment of (cc, channel) in the current or
    // the fallback configuration; false when the mode is not one of the
    // modes or the configuration has no such assignment. Nothing (and false)
    // for a manager without the plug-in's controller.
    virtual bool SetMidiAssignmentTakeoverMode(int32_t mode, int32_t cc, int32_t channel, bool fallback)
    {
        (void)mode, (void)cc, (void)channel, (void)fallback;
        return false;
    }
    // An assignment change asked for by the editor. The plug-in's controller
    // also publishes the change to the widgets and, with `notifyHost`, has
    // the host read the MIDI mapping again; a manager without a host makes
    // the change alone.
    using MidiConfigManager::SetMIDICCAssigned;
    virtual bool SetMIDICCAssigned(int32_t paramId, int32_t cc, int32_t channel, bool fallback, bool notifyHost)
    {
        (void)notifyHost;
        return SetMIDICCAssigned(paramId, cc, channel, fallback);
    }
    // The parameter's normalized value (-1 when there is no such float
    // parameter), and the id of a parameter by name (-1: none).
    virtual float GetParamNormalizedValue(int32_t paramId) const = 0;
    virtual int32_t FindParamIdByName(const std::string& name) const = 0;
};

} // namespace Korvane::JuceKorvaneLib
