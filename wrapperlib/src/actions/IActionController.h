#pragma once
// What the controller-side parameter actions need of their controller: the
// parameter values and their change road, the parameter descriptors, the
// loading state, the action source ids and the preset manager's services.
// The plug-in's controller answers it; tests answer it with a small fake.
#include <cstdint>
#include <optional>
#include <string>

#include "basictools/math/mapping/MappingTools.h"
#include "wrapperlib/Params/ParamDescriptor.h"
#include "wrapperlib/Params/ParamValue.h"
#include "jucekorvanelib/Preset/IPresetManager.h"

namespace Korvane::WrapperLib {

class IParamListener;

// Change sources the actions write or test (the rest of the system owns 0 to 12).
namespace ActionSource {
inline constexpr int32_t kHostAutomation = 0;
inline constexpr int32_t kHostState = 1;
inline constexpr int32_t kInternal = 2;
// A processor path completed by the samples manager.
inline constexpr int32_t kSampleProcessorPath = 3;
inline constexpr int32_t kPresetLoading = 4;
inline constexpr int32_t kMidiCC = 5;
inline constexpr int32_t kHardwareValue = 6;
inline constexpr int32_t kUpdateAndNotify = 8;
inline constexpr int32_t kFirstAvailable = 11;
inline constexpr int32_t kFirstActionId = 13;
} // namespace ActionSource

class IActionController
{
public:
    virtual ~IActionController() = default;

    // The next action source id (13 upwards, one per call).
    virtual int32_t TakeActionSourceId() = 0;
    // Registers the listener with the notifier of the parameter (once per
    // pair); throws std::out_of_range "ParamInterface <id> not found" for an
    // id without a parameter.
    virtual void RegisterForAction(uint32_t id, IParamListener* listener) = 0;
    virtual void UnregisterForAction(uint32_t id, IParamListener* listener) = 0;

    virtual bool SetParamValue(int32_t source, uint32_t id, ParamValue& value) = 0;
    // As SetParamValue, nothing when the parameter already holds an equal value.
    virtual bool SetParamValueIfChanged(int32_t source, uint32_t id, ParamValue& value) = 0;
    virtual void BeginEdit(int32_t source, uint32_t id) = 0;
    virtual void EndEdit(int32_t source, uint32_t id) = 0;
    // The current normalized value; -1 for an unknown id or a data parameter.
    virtual float GetFloatParamValue(uint32_t id) = 0;
    // The current value (float or bytes); none for an unknown id.
    virtual std::optional<ParamValue> GetParamValue(uint32_t id) = 0;
    // The descriptor of a slot-qualified id; throws std::out_of_range for an
    // unknown id.
    virtual const ParamDescriptor& GetParamDescriptor(uint32_t id) = 0;

    virtual void SetParamTitle(uint32_t id, const std::string& title) = 0;
    virtual void SetParamMapping(uint32_t id, const MappingTools::MappingHolder& mapping) = 0;
    virtual void SetParamUnit(uint32_t id, const std::string& unit) = 0;
    virtual void SetParamDefaultValue(uint32_t id, float value) = 0;
    // Stores the master parameter of a reversed linked parameter in that
    // parameter's descriptor (the engine side sends the master the mirrored
    // value). Descriptors are per instrument: the master is kept by its id
    // local to the instrument.
    virtual void SetParamMasterId(uint32_t id, uint32_t masterId) = 0;

    // A slot being set up, a preset loading or the state being restored.
    virtual bool IsLoadingPreset() = 0;
    // setStateFromPresetData is running.
    virtual bool IsRestoringState() = 0;
    // The preset manager's PresetLoading flag (false without a preset manager).
    virtual bool GetPresetLoading() = 0;
    // The undo system is applying a step of its history.
    virtual bool IsUndoBusy() = 0;

    // The preset manager's listeners; false without a preset manager.
    virtual bool AddPresetListener(JuceKorvaneLib::IPresetManager::IListener* listener) = 0;
    virtual void RemovePresetListener(JuceKorvaneLib::IPresetManager::IListener* listener) = 0;
    virtual void MarkPresetModified(uint32_t slot, int32_t part) = 0;

    virtual std::optional<uint32_t> GetReservedInternalParamId(uint32_t kind, uint32_t slot) = 0;
    virtual int32_t GetSlotInstrumentId(uint32_t slot) = 0;
    // The local id of a parameter name in an instrument.
    virtual std::optional<uint32_t> GetLocalParamIdFromName(int32_t instrumentId, const std::string& name) = 0;
    // The engine processor of that name, none when unknown.
    virtual std::optional<int32_t> GetProcessorId(const std::string& name) = 0;

    // A preset manager exists.
    virtual bool HasPresetManager() { return false; }
    // The preset browser controller's user content folder: none without a
    // browser controller, empty while no folder is set.
    virtual std::optional<std::wstring> GetUserContentFolder() { return std::nullopt; }
    // initialize has completed (until terminate).
    virtual bool IsInitialized() { return false; }
};

} // namespace Korvane::WrapperLib
