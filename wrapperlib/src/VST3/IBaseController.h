#pragma once
// Controller services that slots, presets and the editor use.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The controller's value-access interface, which users of this one take too.
#include "wrapperlib/Interfaces/IParametersModifier.h"

namespace Korvane::JuceKorvaneLib {
class PresetData;
struct FileToExport;
} // namespace Korvane::JuceKorvaneLib

namespace Korvane::WrapperLib {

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

} // namespace Korvane::WrapperLib
