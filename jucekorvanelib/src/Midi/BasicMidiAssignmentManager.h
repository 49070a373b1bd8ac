#pragma once
// A MIDI assignment manager of the process, for editors that run without a
// plug-in controller (tools, previews): configurations as any manager keeps
// them, no parameters and no MIDI learn.
#include "basictools/Singleton.h"
#include "jucekorvanelib/Midi/IMidiAssignmentManager.h"

namespace Korvane::JuceKorvaneLib {

class BasicMidiAssignmentManager : public IMidiAssignmentManager, public CSingleton<BasicMidiAssignmentManager>
{
public:
    BasicMidiAssignmentManager() = default;
    ~BasicMidiAssignmentManager() override = default;

    bool IsAftertouchController(int32_t cc) const override { return cc == 128; }
    bool IsPitchBendController(int32_t cc) const override { return cc == 129; }
    bool CheckConfiguration(int32_t nbChannels, int32_t nbControllersPerChannel) const override
    {
        return nbChannels == MidiAssignmentConfig::kNbChannels &&
               nbControllersPerChannel == MidiAssignmentConfig::kNbControllersPerChannel;
    }
    std::string GetParamName(int32_t) const override { return {}; }
    int32_t GetAssignmentParamId() const override { return -1; }
    bool IsMidiLearnOn() const override { return false; }
    int32_t GetSelectedParameter() const override { return -1; }
    void SetSelectedParameter(int32_t, bool) override {}
    float GetParamNormalizedValue(int32_t) const override { return -1.0f; }
    int32_t FindParamIdByName(const std::string&) const override { return -1; }
};

} // namespace Korvane::JuceKorvaneLib
