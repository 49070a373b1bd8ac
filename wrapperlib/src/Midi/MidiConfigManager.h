#pragma once
// The MIDI configurations of the plug-in: which hardware control (controller
// number and channel) drives which parameter, with its range, relative flag
// and takeover mode; the current configuration, the fallback configuration of
// the selected controller model, the named configurations, and the listeners
// told about assignment changes.
//
// This is the least form the controller's MIDI learn needs: configurations
// live in memory only (no files are read or written yet).
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "jucekorvanelib/DeclarativeUI/BasicMidiAssignmentManager.h"
#include "wrapperlib/Midi/MidiAssignmentTable.h"

namespace Korvane::WrapperLib {

struct MidiAssignment
{
    int32_t paramId = -1;
    bool assigned = false;
    int32_t minimum = 0;    // 0..127
    int32_t maximum = 127;  // 0..127
    int32_t takeoverMode = 0;
    bool relative = false;
    bool sendChangesOnly = false;
};

class MidiAssignmentConfig
{
public:
    std::string name;
    bool factory = false;
    bool unsaved = true;

    // Controller numbers of a channel: the 128 control changes, channel
    // aftertouch (128) and pitch bend (129); 16 channels.
    static constexpr int32_t kNbControllersPerChannel = 130;
    static constexpr int32_t kNbChannels = 16;
    static constexpr int32_t kNbAssignableControllers = kNbControllersPerChannel * kNbChannels;

    // Index of a (controller, channel) pair: controller + channel x 130.
    static int32_t Index(int32_t controller, int32_t channel)
    {
        return controller + channel * kNbControllersPerChannel;
    }
    int32_t GetParamId(int32_t controller, int32_t channel) const;
    const MidiAssignment* Find(int32_t controller, int32_t channel) const;
    MidiAssignment& Entry(int32_t controller, int32_t channel) { return mEntries[Index(controller, channel)]; }
    // (controller, channel) pairs assigned to the parameter, in index order.
    std::vector<std::pair<int32_t, int32_t>> GetControllersOfParam(int32_t paramId) const;
    void Unassign(int32_t paramId);
    bool operator==(const MidiAssignmentConfig& other) const = default;

private:
    std::map<int32_t, MidiAssignment> mEntries;
};

// Told about assignment changes, in this order of operations.
class IMidiAssignmentListener
{
public:
    virtual ~IMidiAssignmentListener() = default;
    virtual void AssignmentsChanged() {}
    virtual void SelectionChanged(int32_t paramId, bool flag) { (void)paramId, (void)flag; }
    virtual void AssignmentChanged(int32_t paramId, int32_t controller, int32_t channel, float minimum, float maximum,
                                   bool fallback)
    {
        (void)paramId, (void)controller, (void)channel, (void)minimum, (void)maximum, (void)fallback;
    }
    virtual void RangeChanged(int32_t controller, int32_t channel, float minimum, float maximum, bool fallback)
    {
        (void)controller, (void)channel, (void)minimum, (void)maximum, (void)fallback;
    }
    virtual void RelativeChanged(int32_t controller, bool fallback) { (void)controller, (void)fallback; }
};

// The editor's builder is handed the manager and checks, before it builds
// any MIDI-learnable widget, that the manager's tables have the channel and
// controller counts the editor's widgets use.
class MidiConfigManager : public JuceKorvaneLib::DeclarativeUI::BasicMidiAssignmentManager
{
public:
    ~MidiConfigManager() override = default;

    // True when the configurations hold exactly nbChannels channels of
    // nbControllersPerChannel controllers.
    bool CheckConfiguration(int32_t nbChannels, int32_t nbControllersPerChannel) const override
    {
        return nbChannels == MidiAssignmentConfig::kNbChannels &&
               nbControllersPerChannel == MidiAssignmentConfig::kNbControllersPerChannel;
    }

    MidiAssignmentConfig& GetConfig(bool fallback) { return fallback ? mFallback : mCurrent; }
    const MidiAssignmentConfig& GetConfig(bool fallback) const { return fallback ? mFallback : mCurrent; }
    // Named configurations (factory or user); the fallback of a controller
    // model is looked up here by the model's name.
    void AddNamedConfig(const MidiAssignmentConfig& config) { mNamed[config.name] = config; }
    const MidiAssignmentConfig* FindNamedConfig(const std::string& name) const;

    // Before an edit: the fallback configuration is marked modified; a
    // factory current configuration without unsaved changes is first copied
    // to a user configuration "<name>_<n>" that becomes current.
    void PrepareEdit(bool fallback);

    // Records an assignment (controller -1: removes the parameter's) and
    // announces it; false when the pair is out of range.
    virtual bool SetMIDICCAssigned(int32_t paramId, int32_t controller, int32_t channel, bool fallback);
    std::vector<std::pair<int32_t, int32_t>> GetControllersOfParam(int32_t paramId, bool fallback) const
    {
        return GetConfig(fallback).GetControllersOfParam(paramId);
    }
    MidiAssignment GetMidiAssignment(int32_t controller, int32_t channel, bool useFallback) const;

    void SetEntryRelative(bool fallback, int32_t controller, int32_t channel, bool relative);
    void SetEntryRange(bool fallback, int32_t controller, int32_t channel, float minimum, float maximum);
    bool SetEntryTakeoverMode(bool fallback, int32_t controller, int32_t channel, int32_t mode);
    // Removes a user configuration; none is current afterwards when it was.
    void RemoveConfig(const std::string& name);

    void SetCurrentFallbackMidiConfigName(const std::string& name);
    void SelectConfigForController(const std::string& name);
    int32_t GetGlobalTakeoverMode() const { return mGlobalTakeoverMode; }
    void SetGlobalTakeoverMode(int32_t mode) { mGlobalTakeoverMode = mode; }

    void AddAssignmentListener(IMidiAssignmentListener* listener) { mListeners.insert(listener); }
    void RemoveAssignmentListener(IMidiAssignmentListener* listener) { mListeners.erase(listener); }
    const std::set<IMidiAssignmentListener*>& GetAssignmentListeners() const { return mListeners; }

    // The assignment manager's view of MIDI learn: whether learning is on
    // and the parameter selected for it (-1: none). The controller that owns
    // the manager answers them from its learn parameters.
    virtual bool IsMidiLearnOn() const { return false; }
    virtual int32_t GetSelectedParamId() const { return -1; }

    // The effective assignments (current, else fallback) as the audio thread
    // reads them. Every change made through the manager republishes them;
    // a caller that edits a configuration through GetConfig publishes its
    // edit with PublishAssignments.
    const MidiAssignmentTable& GetAudioAssignments() const { return mAudioAssignments; }
    void PublishAssignments();
    // MIDI learn switched on or off: while it is on the audio thread passes
    // controller messages over, as the controller does.
    void PublishLearning(bool on) { mAudioAssignments.SetLearning(on); }

    // Announcements after changes; the controller extends them.
    virtual void OnAssignmentsChanged();
    virtual void OnAssignmentChanged(int32_t paramId, int32_t controller, int32_t channel, float minimum,
                                     float maximum, bool fallback);

private:
    MidiAssignmentConfig mCurrent;
    MidiAssignmentConfig mFallback;
    std::map<std::string, MidiAssignmentConfig> mNamed;
    std::set<IMidiAssignmentListener*> mListeners;
    int32_t mGlobalTakeoverMode = 0;
    MidiAssignmentTable mAudioAssignments;
};

} // namespace Korvane::WrapperLib
