#pragma once
// What the remote console needs of the plug-in instance it drives. The
// controller's adapter (ControllerConsoleHost) implements it over a
// BaseController; tests implement it with doubles.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "wrapperlib/Params/ParamDescriptor.h"
#include "wrapperlib/Params/ParamValue.h"
#include "jucekorvanelib/Preset/PresetData.h"

namespace Korvane::JuceKorvaneLib::DeclarativeUI {
class UIBuilder;
class ViewComp;
} // namespace Korvane::JuceKorvaneLib::DeclarativeUI

namespace Korvane::JuceKorvaneLib {
class IPresetBrowserController;
}

namespace Korvane::WrapperLib {

// The EngineCache action's preset transition settings.
struct EngineCacheTransition
{
    uint32_t kind = 0;
    bool waitForAsyncLoad = false;
};

// What an export of presets gives back.
struct PresetExportOutcome
{
    bool success = false;
    std::string error; // the exporter's text on failure
};

// Options of a performance dump.
struct PerformanceDumpOptions
{
    bool audio = true;
    bool render = true;
    bool named = true;
    bool liveHistory = false;
    bool reset = true;
};

// The recorder of performance statistics that the "perf" command drives.
class IConsolePerformance
{
public:
    virtual ~IConsolePerformance() = default;
    virtual void StartRecording(const std::string& name) = 0;
    virtual void StopRecording() = 0;
    virtual void Dump(const std::string& fileName, const PerformanceDumpOptions& options) = 0;
    virtual void ClearNamedDataPoints() = 0;
    virtual bool GetNamedDataPointValue(const std::string& name, const std::string& entry, float& value) = 0;
};

class IConsoleHost
{
public:
    virtual ~IConsoleHost() = default;

    // Parameters (slot-qualified ids).
    virtual int32_t GetSlotInstrumentId(uint32_t slot) const = 0;
    // The normalized value of a float parameter; -1 for an unknown id or a data parameter.
    virtual float GetFloatParamValue(uint32_t id) = 0;
    virtual void SetParamValue(int32_t source, uint32_t id, ParamValue& value) = 0;
    // The current value of a parameter; throws std::out_of_range for an unknown id.
    virtual ParamValue GetParamValue(uint32_t id) = 0;
    virtual const ParamDescriptor& GetParamDescriptor(uint32_t id) const = 0;

    // Macros and mapped parameters.
    // The n-th parameter that `source` drives, in mapping order.
    virtual bool GetMappedTarget(int32_t source, int32_t& target, std::size_t n) = 0;
    // The ids of the parameters that drive mappings (macros and mirrored parameters).
    virtual std::vector<int32_t> GetMappingSourceIds() = 0;

    // The standalone application that embeds the plug-in.
    virtual bool HasStandaloneHost() const = 0;
    // Hands data to the attached host; without one, keeps it when `keepWithoutHost`.
    virtual void SetHostData(int32_t key, const std::vector<uint8_t>& data, bool keepWithoutHost) = 0;

    // Null while the instance has no performance recorder.
    virtual IConsolePerformance* GetPerformance() = 0;

    // Presets.
    virtual bool HasPresetManager() const = 0;
    // Name and bank of the main slot's preset (slot 0) or of a part of the
    // current multi preset (1, 2); nothing when the preset has fewer parts.
    virtual std::optional<std::pair<std::string, std::string>> GetPresetIdentity(uint32_t slot) = 0;
    // Whether a preset load is under way.
    virtual bool IsLoadingPreset() = 0;
    // The engine host's preset transition: kind (0 none, 3 automatic) and the
    // wait-for-asynchronous-load flag; nothing happens without an engine host.
    virtual void SetPresetTransition(uint32_t kind, bool waitForAsyncLoad) = 0;
    // The settings of the instrument's EngineCache action; nothing when the
    // instrument has none.
    virtual std::optional<EngineCacheTransition> GetEngineCacheTransition() { return std::nullopt; }

    // The preset manager's browser controller over the preset database; null
    // until it is created.
    virtual JuceKorvaneLib::IPresetBrowserController* GetPresetBrowserController() { return nullptr; }

    // Preset manager services (called only while HasPresetManager()).
    // The main slot's current preset.
    virtual JuceKorvaneLib::PresetData GetCurrentPresetData() { return {}; }
    // Saves a preset file and updates the preset list (factory preset in
    // sound design mode, user preset otherwise); true when saved.
    virtual bool SavePreset(const JuceKorvaneLib::PresetData& preset, int32_t slot, bool reselect)
    {
        (void)preset, (void)slot, (void)reselect;
        return false;
    }
    // One usage-statistics event.
    virtual void AddUsageEvent(const std::string& category, const std::string& event, int32_t count)
    {
        (void)category, (void)event, (void)count;
    }
    // Converts a system-exclusive dump into presets saved in `bank` and
    // appended to `presets` (left as it is when nothing converts).
    virtual void ImportSysexPresets(const std::filesystem::path& path, std::vector<JuceKorvaneLib::PresetData>& presets,
                                    const std::string& bank)
    {
        (void)path, (void)presets, (void)bank;
    }
    // Reads a preset or bank archive, hands each preset and its files to the
    // manager's import processing and, when the archive was read, adds the
    // presets to the database. The archive reader's answer; may throw.
    virtual bool ImportPresetArchive(const std::filesystem::path& path)
    {
        (void)path;
        return false;
    }
    // The preset file the browser knows for an id; nothing when unreadable.
    virtual std::optional<JuceKorvaneLib::PresetData> LoadPresetData(const JuceKorvaneLib::PresetDataId& id)
    {
        (void)id;
        return std::nullopt;
    }
    // Writes presets as an export archive.
    virtual PresetExportOutcome ExportPresets(const std::filesystem::path& path,
                                              std::vector<JuceKorvaneLib::PresetData>& presets)
    {
        (void)path, (void)presets;
        return {false, "no preset manager"};
    }

    // The editor (message thread). The UI builder of the built editor: null
    // until the editor has been built once. The editor's root view: null
    // while no editor exists.
    virtual JuceKorvaneLib::DeclarativeUI::UIBuilder* GetUIBuilder() { return nullptr; }
    virtual JuceKorvaneLib::DeclarativeUI::ViewComp* GetRootView() { return nullptr; }
};

} // namespace Korvane::WrapperLib
