#pragma once
// Controller services that slots, presets and the editor use.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "wrapperlib/Params/ReservedParamIds.h"
#include "wrapperlib/Params/VersionnedPresetConverter.h"

namespace Korvane::JuceKorvaneLib {
class PresetData;
struct FileToExport;
} // namespace Korvane::JuceKorvaneLib

namespace Korvane::WrapperLib {

class PolyLimiter;
struct SlotHandle;
class InstrumentParamDesc;
class GuiBuilder;

// What a host parameter offers as a list.
struct ParamListInfo
{
    bool isList = false;
    uint64_t itemCount = 0;
    std::string name;
};

class IBaseController
{
public:
    virtual ~IBaseController() = default;
    // Locates the description files of the product and sets the resources folder.
    virtual void FindDescriptionFiles(const std::string& productName) = 0;
    // The editor's GUI: built (with `caseCheck`, file names are checked
    // against the names on disk), built again, and its builder.
    virtual bool BuildGUI(bool caseCheck) = 0;
    virtual bool RebuildGUI() = 0;
    virtual GuiBuilder* GetUIBuilder() const = 0;
    // The descriptor set of the product's instrument (throws when absent).
    virtual InstrumentParamDesc& GetMainInstrumentParamDesc() = 0;
    virtual int32_t GetSlotInstrumentId(uint32_t slot) const = 0;
    // A part slot's GUI, released or built (light: the small form).
    virtual void ReleaseSlotGUI(uint32_t slot, bool flag) = 0;
    virtual bool BuildSlotGUI(uint32_t slot, bool light, bool flag) = 0;
    // The error text the slot's GUI build left (empty: none).
    virtual std::string GetSlotGUIErrorText(uint32_t slot) = 0;
    // Sets "Mono", "MonoInput" and "MonoOutput" where they exist; true when
    // one of them does.
    virtual bool SetMonoInputOutput(bool monoInput, bool monoOutput) = 0;
    // Applies a state's reserved entries and loads its preset.
    virtual bool setStateFromPresetData(JuceKorvaneLib::PresetData& preset, bool applyModified) = 0;
    // No MIDI controller chosen.
    virtual void ResetMidiControllerParam() = 0;
    virtual bool IsDefaultPresetApplied() const = 0;
    // Whether one of the main slot's macros ("Macro Edited" counts them)
    // drives a parameter.
    virtual bool IsAnyMacroEdited() = 0;
    // The mapping manager's: whether a macro changed since the mappings were
    // loaded; the macros of a part generated again (all of them without an
    // index); one macro of a slot loaded again from its mapping parameters
    // (all of the slot's mappings without an index).
    virtual bool HasUnsavedMacroChange() const = 0;
    virtual bool GenerateMacros(int32_t part, std::optional<std::size_t> macroIndex) = 0;
    virtual void ReloadSlotMacro(uint32_t slot, std::optional<uint32_t> macroIndex) = 0;
    // The current preset with the live values.
    virtual JuceKorvaneLib::PresetData GetCurrentPresetData() = 0;
    // Writes the names of the slot's parameters into `path` (empty: a file
    // named after the instrument on the desktop).
    virtual bool ExportParamNames(std::string path, uint32_t slot) = 0;
    // The list facts of a host parameter; nothing for an unknown id.
    virtual std::optional<ParamListInfo> GetParamListInfo(uint32_t id) = 0;
    virtual void ResetProcessHasRun() = 0;
    virtual void SetUndoEnabled(bool enabled, bool clear) = 0;
    virtual bool IsUndoEnabled() const = 0;
    // Facts of a named parameter of an instrument's description.
    virtual bool HasParamName(const std::string& name, int32_t instrumentId) const = 0;
    virtual bool HasParamFlag10(const std::string& name, float& defaultValue, int32_t instrumentId) const = 0;
    virtual bool IsParamSavedInState(const std::string& name, float& defaultValue, int32_t instrumentId) const = 0;
    virtual bool IsParamSavedInPreset(const std::string& name, float& defaultValue, int32_t instrumentId) const = 0;
    virtual bool HasParamFlag8(const std::string& name, int32_t instrumentId) const = 0;
    // A hook left to products; the controller's does nothing.
    virtual void Hook() {}
    // A preset about to go to the hardware, with the sample files it names.
    virtual void PrepareToSendToHardware(JuceKorvaneLib::PresetData& preset,
                                         std::vector<JuceKorvaneLib::FileToExport>& resources, bool convert) = 0;
    // The object the controller was given as its context (the host's),
    // null when it has none.
    virtual void* GetContextObject() { return nullptr; }
};

// Value access and slot flags for the parts of the plug-in that modify
// parameters (engine binding, presets).
class IParametersModifier
{
public:
    virtual ~IParametersModifier() = default;
    // The float value of parameter `id` in a slot; none for a data parameter
    // or an id the slot does not have.
    virtual std::optional<float> GetFloatValueInSlot(uint32_t id, const SlotHandle& slot)
    {
        (void)id;
        (void)slot;
        return std::nullopt;
    }
    // A parameter's value as a float and its pending mark (left as it is,
    // and -1 answered, for -1 or an unknown id).
    virtual float GetParamFloatAndChanged(uint32_t id, bool& changed)
    {
        (void)id;
        (void)changed;
        return -1.0f;
    }
    // A parameter's float value; -1 for -1, an unknown id or data.
    virtual float GetFloatParamValue(uint32_t id)
    {
        (void)id;
        return -1.0f;
    }
    // The value bytes of an internal parameter (a float's 4 bytes), with or
    // without its pending mark; here: no data (size 0, no address, not
    // pending).
    virtual void GetSlotParamData(uint32_t id, uint32_t& size, const void*& data, bool& changed)
    {
        (void)id;
        size = 0;
        data = nullptr;
        changed = false;
    }
    virtual void GetSlotParamData(uint32_t id, uint32_t& size, const void*& data)
    {
        (void)id;
        size = 0;
        data = nullptr;
    }
    // Loads the default preset of a bank (the empty name: of the instrument)
    // as the controller's default preset; false when there is none.
    virtual bool InitDefaultPreset(const std::string& bank)
    {
        (void)bank;
        return false;
    }
    // The converter that loaded presets go through after their versioned
    // parameters; the frame's converts nothing.
    virtual const VersionnedPresetConverter& GetVersionnedPresetConverter()
    {
        return VersionnedPresetConverter::NoConversion();
    }
    // Whether the slot's editor shows (the engine's feedback to it goes on
    // only then); none shows unless the owner says so.
    virtual bool IsSlotGuiVisible(uint32_t slot) const
    {
        (void)slot;
        return false;
    }
    // Whether a slot exists and holds an instrument (in the calling thread's set).
    virtual bool IsSlotUsed(uint32_t slot) const = 0;
    // The instrument id a slot holds in the current set (0: none).
    virtual int32_t GetSlotInstrumentId(uint32_t slot) const = 0;
    // The slot set the calling thread works on: the one the preset loader
    // fills on its workers, the playing set 0 everywhere else.
    virtual int32_t GetCurrentSetIndex() const { return 0; }
    // The voice limiter of a slot; none when the slot has none.
    virtual PolyLimiter* GetSlotPolyLimiter(uint32_t slot) const
    {
        (void)slot;
        return nullptr;
    }
    // The preset manager commits a load of the slot; with `mode` not 0 the
    // loaded set becomes current. Here the slot's reserved ids change sets;
    // the controller also hands over the slot's parameters and engine.
    virtual void CommitSlotSet(uint32_t slot, int32_t mode) { ExchangeSlotReservedIds(slot, mode != 0); }
    // The sound store starts or stops auditioning a pack's presets; any thread.
    virtual void OnPreviewModeChanged(bool previewMode) = 0;
    // Points every slot's samples manager at the pack the store shows.
    virtual void RefreshPackSamplesFolders() = 0;
    // A preset has just been loaded into a slot from the slot set `setIndex`
    // (0 the live set, 1 the loading set); the slot is still held.
    virtual void OnPresetSlotLoaded(uint32_t slot, int32_t setIndex)
    {
        (void)slot;
        (void)setIndex;
    }

    // Set from the end of initialize to the end of terminate: only then are
    // the uses of presets counted in the usage statistics.
    bool mActive = false;

protected:
    // With `exchange`, swaps the slot's rows of all four reserved-id tables
    // between set 0 and set 1.
    void ExchangeSlotReservedIds(uint32_t slot, bool exchange)
    {
        WrapperLib::ExchangeSlotReservedIds(mReservedIds[0], mReservedIds[1], slot, exchange);
    }

    // The reserved parameters' ids of the slots of set 0 and of set 1.
    ReservedIdTables mReservedIds[2]{CreateReservedIdTables(0), CreateReservedIdTables(1)};
};

} // namespace Korvane::WrapperLib
