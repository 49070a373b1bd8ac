#pragma once
// The controller's MIDI assignment manager: the configuration manager of the
// toolkit, whose effective assignments it publishes for the audio thread
// after every change (the CC table, the RPN/NRPN snapshot and the takeover
// resets), and whose questions about parameters and MIDI learn the plug-in's
// controller answers.
#include <cstdint>

#include "jucekorvanelib/Midi/IMidiAssignmentManager.h"
#include "wrapperlib/Midi/MidiAssignmentTable.h"

namespace Korvane::WrapperLib {

using JuceKorvaneLib::ConfigId;
using JuceKorvaneLib::IMidiAssignmentManager;
using JuceKorvaneLib::MidiAssignmentConfig;
using JuceKorvaneLib::MidiAssignmentInfo;
using JuceKorvaneLib::MidiConfigManager;

class ControllerMidiAssignments : public IMidiAssignmentManager
{
public:
    ControllerMidiAssignments();
    ~ControllerMidiAssignments() override;

    bool IsAftertouchController(int32_t cc) const override { return cc == 128; }
    bool IsPitchBendController(int32_t cc) const override { return cc == 129; }
    bool CheckConfiguration(int32_t nbChannels, int32_t nbControllersPerChannel) const override
    {
        return nbChannels == MidiAssignmentConfig::kNbChannels &&
               nbControllersPerChannel == MidiAssignmentConfig::kNbControllersPerChannel;
    }

    // What the audio thread reads. Every change made through the manager is
    // published; a caller that edits a working copy through GetWorkingConfig
    // publishes its edit with PublishAssignments.
    const MidiAssignmentTable& GetAudioAssignments() const { return mAudio; }
    void PublishAssignments();
    // MIDI learn switched on or off: while it is on the audio thread passes
    // controller messages over, as the controller does.
    void PublishLearning(bool on) { mAudio.SetLearning(on); }

protected:
    void WorkingCopiesChanged() override { PublishAssignments(); }
    void TakeoverStatesReset() override { mAudio.RequestTakeoverReset(); }

private:
    MidiAssignmentTable mAudio;
};

} // namespace Korvane::WrapperLib
