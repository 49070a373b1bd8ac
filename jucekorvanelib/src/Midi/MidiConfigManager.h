#pragma once
// The MIDI controller configurations of one plug-in instance: the factory and
// user configurations of the MIDI preference files, the controller (fallback)
// configurations, a working copy of the current and of the fallback
// configuration, the lookup that turns an incoming controller into a
// parameter and a range, the takeover modes that keep a hardware control from
// making its parameter jump, MIDI learn, the files, and the listeners told
// about every change. Message thread only; the audio thread reads what its
// owner publishes from here (see WorkingCopiesChanged).
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "basictools/XmlTools.h"
#include "jucekorvanelib/Midi/MidiAssignmentConfig.h"

namespace Korvane::JuceKorvaneLib {

// Where the manager's files are; empty paths are not read or written.
struct MidiConfigPaths
{
    std::string factoryPreferences;  // <resources>/plugin.prefmidi.xml, read only
    std::string userPreferences;     // <user>/tmp/plugin.prefmidi.xml
    std::string userControllers;     // <user>/tmp/controllers.prefmidi.xml
    std::string sharedControllers;   // <shared>/controllers/<product display name>.xml
    // Where earlier versions kept the user's files (<parent>/tmp/ beside the
    // resources): read while the user's own file does not exist, never
    // written. Empty when they are the user's files themselves.
    std::string installedUserPreferences;
    std::string installedUserControllers;
    // The user's preferences to read: their own file, else the installed one.
    std::string UserPreferencesToRead() const;
    std::string UserControllersToRead() const;
};

// The takeover state of one controller.
struct TakeoverState
{
    float lastHardware = -1.0f;
    float lastParam = -1.0f;
    int32_t hooked = 0;
};

class MidiConfigManager
{
public:
    using ConfigList = std::vector<MidiAssignmentConfig>;
    // Parameter name -> id (-1: no such parameter), for the controller files.
    using NameResolver = std::function<int32_t(const std::string&)>;

    static constexpr int32_t kNbSupportedControllers = 16;
    static const std::array<const char*, kNbSupportedControllers> kSupportedControllers;
    static const std::array<const char*, 3> kFamilies;
    // Bounds on what a file or a state text may hold.
    static constexpr std::size_t kMaxConfigsPerDocument = 256;
    static constexpr std::size_t kMaxAssignmentsPerConfig = 4 * MidiAssignmentConfig::kNbAssignableControllers;
    static constexpr std::size_t kMaxDocumentBytes = 8u << 20;

    class IListener
    {
    public:
        virtual ~IListener() = default;
        virtual void ConfigChanged() {}
        virtual void SelectedParameterChanged(int32_t paramId, bool fallback) { (void)paramId, (void)fallback; }
        virtual void AssignmentChanged(int32_t paramId, int32_t cc, int32_t channel, float min, float max,
                                       bool fallback)
        {
            (void)paramId, (void)cc, (void)channel, (void)min, (void)max, (void)fallback;
        }
        virtual void MinMaxChanged(int32_t cc, int32_t channel, float min, float max, bool fallback)
        {
            (void)cc, (void)channel, (void)min, (void)max, (void)fallback;
        }
        virtual void RelativeChanged(int32_t cc, bool fallback) { (void)cc, (void)fallback; }
        virtual void EditableChanged(int32_t cc, int32_t channel, bool fallback)
        {
            (void)cc, (void)channel, (void)fallback;
        }
        virtual void FallbackConfigChanged() {}
    };

    MidiConfigManager();
    MidiConfigManager(const MidiConfigManager&) = delete;
    MidiConfigManager& operator=(const MidiConfigManager&) = delete;

    // ---- virtual operations, in slot order ----
    virtual ~MidiConfigManager();
    virtual void DeleteConfig(const ConfigId& id);
    virtual void AddOrReplaceConfig(const ConfigId& id, const MidiAssignmentConfig& config, ConfigList& list);
    virtual void AddOrReplaceConfig(const ConfigId& id, const MidiAssignmentConfig& config, bool fallback);
    virtual void MergeConfig(const ConfigId& id, const MidiAssignmentConfig& config, ConfigList& list);
    virtual void MergeConfig(const ConfigId& id, const MidiAssignmentConfig& config, bool fallback);
    virtual bool ConfigExists(const ConfigId& id, const ConfigList& list) const;
    virtual bool ConfigExists(const ConfigId& id) const;
    virtual const MidiAssignmentConfig& GetConfig(const ConfigId& id, const ConfigList& list) const;
    virtual const MidiAssignmentConfig& GetConfig(const ConfigId& id) const;
    virtual std::vector<std::string> GetConfigNames(bool factory) const;
    virtual std::size_t GetConfigCount() const;
    virtual MidiAssignmentConfig& GetWorkingConfig(bool fallback);
    virtual std::string GetCurrentMidiConfigName() const;
    virtual void SetCurrentMidiConfigName(const ConfigId& id);
    virtual bool SaveMIDIConfigs(const std::string& path, bool fallback);
    virtual bool SaveAllMIDIConfigs();
    virtual bool SaveConfigToPreferences(const MidiAssignmentConfig& config, bool factoryFile);
    virtual bool SaveConfigToFile(const MidiAssignmentConfig& config, const std::string& path, bool fallback);
    virtual bool LoadPreferences(bool loadFactory);
    virtual bool LoadMIDIConfigs(const std::string& path, bool fallback, const NameResolver& resolver,
                                 bool userFile);
    virtual bool LoadMIDIConfigs(const std::string& path, bool factory);
    virtual std::string GetCurrentConfigAsXml() const;
    virtual bool SetCurrentConfigFromXml(const std::string& text);
    virtual bool ExportCurrentMIDIConfigOnFile(const std::string& path, const std::string& name);
    virtual bool ImportMIDIConfigFromFile(const std::string& path, std::string& name);
    virtual void SetCurrentFallbackMidiConfigName(const std::string& name);
    virtual std::string GetCurrentFallbackMidiConfigName() const;
    virtual bool LoadFallbackMIDIConfigs(const std::string& path, const NameResolver& resolver, bool userFile);
    virtual bool FallbackConfigExists(const std::string& name) const;
    virtual void SetMIDICCRelative(bool isRelative, int32_t cc, int32_t channel, bool fallback);
    virtual void SetMIDICCMinMax(float min, float max, int32_t cc, int32_t channel, bool fallback);
    virtual bool SetMIDICCEditable(bool editable, int32_t cc, int32_t channel, bool fallback);
    virtual void SetRPNEditable(bool editable, int32_t number, int32_t channel, bool nrpn, bool fallback);
    virtual void SetMIDICCNonExclusive(bool nonExclusive, int32_t cc, int32_t channel, bool fallback);
    virtual void SetRPNNonExclusive(bool nonExclusive, int32_t number, int32_t channel, bool nrpn, bool fallback);
    virtual bool SetMIDICCAssigned(int32_t paramId, int32_t cc, int32_t channel, bool fallback);
    virtual void NotifyConfigChanged();
    virtual void NotifyAssignmentChanged(int32_t paramId, int32_t cc, int32_t channel, float min, float max,
                                         bool fallback);
    virtual int32_t FindConfigIndex(const ConfigId& id, const ConfigList& list) const;

    // ---- the rest ----
    const MidiAssignmentConfig& GetMidiConfig(bool fallback) const { return fallback ? mFallback : mCurrent; }
    const ConfigList& GetConfigList(bool fallback) const { return fallback ? mFallbackConfigs : mConfigs; }
    MidiAssignmentInfo GetMidiAssignment(int32_t cc, int32_t channel, bool useFallback) const;
    std::vector<std::pair<int32_t, int32_t>> GetControllersOfParam(int32_t paramId, bool fallback,
                                                                   bool onlyNonExclusive) const;
    bool ApplyTakeoverMode(int32_t table, int32_t cc, int32_t channel, int32_t mode, float value, float& param);
    // The takeover rules over a state the caller owns (the audio thread keeps
    // its own states and calls this).
    static bool ApplyTakeover(TakeoverState& state, int32_t mode, float value, float& param) noexcept;
    void SelectConfigForController(const std::string& controllerName);
    void MarkCurrentConfigModified(bool fallback);
    void CommitWorkingConfig(bool fallback);
    void ResetTakeoverState(int32_t cc, int32_t channel);
    void ResetAllTakeoverStates();
    // The message thread's states only (the audio side resets its own).
    void ResetTakeoverTables();
    const TakeoverState& GetTakeoverState(int32_t table, int32_t cc, int32_t channel) const;

    void AddListener(IListener* listener) { mListeners.insert(listener); }
    void RemoveListener(IListener* listener) { mListeners.erase(listener); }
    std::vector<IListener*> GetListeners() const { return {mListeners.begin(), mListeners.end()}; }

    // The takeover mode that replaces mode 0 in answers about the current
    // configuration (the host's "MIDI take over" choice).
    int32_t GetGlobalTakeoverMode() const { return mGlobalTakeoverMode; }
    void SetGlobalTakeoverMode(int32_t mode);

    // Row of the supported-controller table (0 for an unknown name), and the
    // family (index into kFamilies) a controller name belongs to.
    static int32_t GetControllerIndexFromName(std::string_view name);
    static int32_t GetControllerFamily(std::string_view name);
    const std::string& GetControllerDefaultConfigName(int32_t index) const;
    // The user configuration chosen for a supported controller (empty: its
    // family's factory configuration); kept by SaveAllMIDIConfigs.
    void SetControllerDefaultConfigName(int32_t index, const std::string& name);
    const ConfigId& GetDefaultConfigId() const { return mDefaultConfigId; }

    void SetPaths(MidiConfigPaths paths) { mPaths = std::move(paths); }
    const MidiConfigPaths& GetPaths() const { return mPaths; }
    // The paths of the installed product: resources folder, the user's
    // folder (the product's folder under the program-data folder; without
    // one, the resources' parent's "tmp" folder) and the shared folder.
    static MidiConfigPaths DefaultPaths(const std::string& resourcesFolder, const std::string& sharedFolder,
                                        const std::string& productDisplayName,
                                        const std::string& userFolder = std::string());

    // Reads the configurations of the "midiconfig" children of a node; an
    // assignment that is malformed or out of range is skipped with its
    // message, a long name is cut.
    void GetMidiConfigsFromXmlDocument(ConfigList& list, const XmlNode* node, const NameResolver& resolver) const;

protected:
    // Called after every change of a working copy (assignments, ranges,
    // flags, a new selection, a load or a restore). The plug-in republishes
    // what the audio thread reads from here.
    virtual void WorkingCopiesChanged() {}
    // Called after every takeover state was reset (a new selection): the
    // audio thread's own states follow.
    virtual void TakeoverStatesReset() {}

private:
    ConfigList& List(bool fallback) { return fallback ? mFallbackConfigs : mConfigs; }
    bool WriteConfigs(const std::string& path, bool fallback);

    MidiAssignmentConfig mEmpty;
    std::string mCurrentName;
    ConfigList mConfigs;
    MidiAssignmentConfig mCurrent;
    MidiAssignmentConfig mFallback;
    std::string mFallbackName;
    ConfigList mFallbackConfigs;
    std::array<std::string, kNbSupportedControllers> mControllerDefaults;
    ConfigId mDefaultConfigId;
    std::array<std::array<TakeoverState, MidiAssignmentConfig::kNbAssignableControllers>, 2> mTakeover{};
    std::unordered_set<IListener*> mListeners;
    int32_t mGlobalTakeoverMode = 0;
    MidiConfigPaths mPaths;
};

} // namespace Korvane::JuceKorvaneLib
