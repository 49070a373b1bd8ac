#pragma once
// A MIDI assignment manager of the process, for editors that run without a
// plug-in controller (tools, previews): configurations as any manager keeps
// them, no parameters and no MIDI learn. What a controller would answer from
// its own parameters is a constant here: no controller number is channel
// pressure or pitch bend, and any table layout is taken.
#include "basictools/Singleton.h"
#include "jucekorvanelib/Midi/IMidiAssignmentManager.h"

namespace Korvane::JuceKorvaneLib {

class BasicMidiAssignmentManager : public IMidiAssignmentManager, public CSingleton<BasicMidiAssignmentManager>
{
public:
    BasicMidiAssignmentManager() = default;
    ~BasicMidiAssignmentManager() override = default;

    bool IsAftertouchController(int32_t) const override { return false; }
    bool IsPitchBendController(int32_t) const override { return false; }
    bool CheckConfiguration(int32_t, int32_t) const override { return true; }
    std::string GetParamName(int32_t) const override { return {}; }
    int32_t GetAssignmentParamId() const override { return -1; }
    bool IsMidiLearnOn() const override { return false; }
    int32_t GetSelectedParameter() const override { return -1; }
    void SetSelectedParameter(int32_t, bool) override {}
    float GetParamNormalizedValue(int32_t) const override { return -1.0f; }
    int32_t FindParamIdByName(const std::string&) const override { return -1; }
};

} // namespace Korvane::JuceKorvaneLib
