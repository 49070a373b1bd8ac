#pragma once
// What the remote console needs of the plug-in instance it drives. The
// controller's adapter (ControllerConsoleHost) implements it over a
// BaseController; tests implement it with doubles.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Params/ParamDescriptor.h"
#include "Params/ParamValue.h"

namespace Korvane::JuceKorvaneLib::DeclarativeUI {
class UIBuilder;
class ViewComp;
} // namespace Korvane::JuceKorvaneLib::DeclarativeUI

namespace Korvane::WrapperLib {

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

    // The editor (message thread). The UI builder of the built editor: null
    // until the editor has been built once. The editor's root view: null
    // while no editor exists.
    virtual JuceKorvaneLib::DeclarativeUI::UIBuilder* GetUIBuilder() { return nullptr; }
    virtual JuceKorvaneLib::DeclarativeUI::ViewComp* GetRootView() { return nullptr; }
};

} // namespace Korvane::WrapperLib
