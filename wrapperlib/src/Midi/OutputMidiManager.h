#pragma once
// The MIDI output side of the plug-in: the known controller models
// (definitions with their option word, port names and stand-alone settings),
// the current model and its output port. This is the least form the
// controller needs: definitions are given by code, the port is a lock state
// only and value sending is counted, not sent to a device yet.
#include <cstdint>
#include <string>
#include <vector>

namespace Korvane::WrapperLib {

// The stand-alone application's MIDI settings of a controller model.
struct StandaloneMidiSettings
{
    bool openAllInputs = false;
    bool openAllOutputs = false;
    bool midiOutputEnabled = false;
    std::vector<std::string> midiInputs;
    std::vector<std::string> midiOutputs;
    std::vector<std::string> excludedMidiInputs;
    std::vector<std::string> excludedMidiOutputs;
};

struct MidiControllerDefinition
{
    std::string name;
    uint32_t options = 0;  // bit 0x200: warn when the port does not open
    std::vector<std::string> ports1;
    std::vector<std::string> ports2;
    StandaloneMidiSettings standalone;
};

class MidiOutputPort
{
public:
    // 0 free, 1 lockable, 2 locked.
    int32_t GetLockState() const { return mLockState; }
    void SetLockState(int32_t state) { mLockState = state; }
    bool Lock()
    {
        if (mLockState == 2)
            return false;
        mLockState = 2;
        return true;
    }
    void Unlock() { mLockState = 1; }

private:
    int32_t mLockState = 1;
};

class OutputMidiManager
{
public:
    virtual ~OutputMidiManager() = default;

    std::vector<MidiControllerDefinition>& Definitions() { return mDefinitions; }
    // The definition of that name, or null.
    const MidiControllerDefinition* FindController(const std::string& name) const;
    const MidiControllerDefinition* GetCurrentDefinition() const { return FindController(mCurrentName); }
    // The current definition's option word; 0 without one.
    uint32_t GetCurrentOptions() const;

    const std::string& GetCurrentControllerName() const { return mCurrentName; }
    void SetCurrentControllerName(const std::string& name) { mCurrentName = name; }
    const std::string& GetPortName(int which) const { return which == 0 ? mPort1 : mPort2; }
    void SetPortNames(std::string first, std::string second)
    {
        mPort1 = std::move(first);
        mPort2 = std::move(second);
    }
    // The names selected for the definition's two port lists (may be empty).
    const std::string& GetSelectedPortName(int which) const { return which == 0 ? mSelected1 : mSelected2; }
    MidiOutputPort* GetOutputPort() { return mHasPort ? &mPort : nullptr; }

    // Opens the output port of a controller model (the port exists afterwards
    // when the model is known). The controller calls it on the message
    // thread only.
    virtual bool OpenControllerPort(const std::string& name);
    // The output-port factory's description of a port that would not open.
    virtual std::string DescribePortProblem(const std::string& portName) const;
    // Selects the definition whose name or port list matches the port name.
    virtual bool TakeDefinitionForPort(const std::string& portName);
    virtual const MidiControllerDefinition* MatchDefinitionForPort(const std::string& portName) const;
    virtual void ReleaseDefinition(const std::string& name);
    // Sends the current values of the mapped parameters to the device.
    virtual void SendCurrentValues() { ++mValueSends; }
    // Refreshes the feedback items of one controller number (-1: all).
    virtual void RefreshFeedback(int32_t controller) { mFeedbackRefreshes.push_back(controller); }

    int32_t GetValueSendCount() const { return mValueSends; }
    const std::vector<int32_t>& GetFeedbackRefreshes() const { return mFeedbackRefreshes; }

private:
    std::vector<MidiControllerDefinition> mDefinitions;
    std::string mCurrentName;
    std::string mPort1;
    std::string mPort2;
    std::string mSelected1;
    std::string mSelected2;
    MidiOutputPort mPort;
    bool mHasPort = false;
    int32_t mValueSends = 0;
    std::vector<int32_t> mFeedbackRefreshes;
};

} // namespace Korvane::WrapperLib
