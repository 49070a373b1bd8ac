// The controller's small services to its slots, presets and editor: the
// product's descriptor set, a slot's GUI error text, the mono and slot
// activity switches, the MIDI controller choice reset, whether a macro
// drives anything, list parameters and the export of parameter names.
#include <filesystem>

#include "wrapperlib/VST3/BaseController.h"
#include "wrapperlib/VST3/VuvivUIBuilder.h"
#include "wrapperlib/Macros/ParamMappingMgr.h"
#include "wrapperlib/Params/ISlot.h"
#include "wrapperlib/Params/ParameterDescriptors.h"
#include "wrapperlib/Params/VstParam.h"
#include "jucekorvanelib/Preset/ProductTable.h"
#include "basictools/Log.h"
#include "platform/KnownFolders.h"

namespace Korvane::WrapperLib {

InstrumentParamDesc& BaseController::GetMainInstrumentParamDesc()
{
    return InstrumentParamDescArray::Get().GetInstrumentParamDesc(mProductInstrumentId);
}

std::string BaseController::GetSlotGUIErrorText(uint32_t slot)
{
    // The main slot's GUI is the editor's; a further slot keeps its own.
    if (slot != 0)
    {
        const ISlot* object = slot < GetSlotCount() ? GetSlotHandleForSet(slot, 0).mSlot : nullptr;
        return object != nullptr ? object->GetEditorBuildError() : std::string();
    }
    const GuiBuilder* builder = GetUIBuilder();
    return builder != nullptr ? builder->mLastError : std::string();
}

bool BaseController::SetMonoInputOutput(bool monoInput, bool monoOutput)
{
    bool present = false;
    auto set = [&](std::string_view name, bool on) {
        if (const auto id = FindReservedSlotParam(name))
        {
            present = true;
            ParamValue value(on ? 1.0f : 0.0f);
            SetParamValue(kInternalAudioEngine, *id, value);
        }
    };
    set("Mono", monoInput && monoOutput);
    set("MonoInput", monoInput);
    set("MonoOutput", monoOutput);
    return present;
}

void BaseController::ResetMidiControllerParam()
{
    if (const auto id = FindReservedInternalParam("MIDI Controller"))
    {
        ParamValue none(0.0f);
        SetParamValue(kInternal, *id, none);
    }
}

bool BaseController::IsAnyMacroEdited()
{
    const auto id = FindReservedSlotParam("Macro Edited");
    if (!id)
        return false;
    const uint64_t macros = GetParamInterface(*id).GetItemCount();
    for (uint64_t i = 0; i < macros; ++i)
        if (mParamMappingMgr.IsMacroMapped(static_cast<std::size_t>(i)))
            return true;
    return false;
}

bool BaseController::HasUnsavedMacroChange() const { return mParamMappingMgr.HasUnsavedMacroChange(); }

bool BaseController::GenerateMacros(int32_t part, std::optional<std::size_t> macroIndex)
{
    return mParamMappingMgr.GenerateMacros(part, macroIndex);
}

void BaseController::ReloadSlotMacro(uint32_t slot, std::optional<uint32_t> macroIndex)
{
    mParamMappingMgr.LoadCurrentSlot(2, false, false, false, slot, macroIndex);
}

bool BaseController::ExportParamNames(std::string path, uint32_t slot)
{
    if (slot >= GetSlotCount())
        return false;
    const int32_t instrument = GetSlotInstrumentId(slot);
    if (path.empty())
    {
        std::string desktop;
        Platform::GetKnownFolder(Platform::KnownFolder::Desktop, desktop);
        path = desktop + "/" + JuceKorvaneLib::GetProductDisplayName(static_cast<uint32_t>(instrument), false) +
               "_ParamNames.xml";
    }
    return InstrumentParamDescArray::Get().GetInstrumentParamDesc(instrument).DumpToXmlFile(path);
}

std::optional<ParamListInfo> BaseController::GetParamListInfo(uint32_t id)
{
    if ((id & kInternalParamBit) != 0)
        return std::nullopt;
    const VstParam* p = GetVstParam(id);
    if (p == nullptr)
        return std::nullopt;
    return ParamListInfo{p->IsDiscrete(), p->IsDiscrete() ? p->GetItemCount() : 0, p->GetName()};
}

bool BaseController::IsProductKind9() const
{
    return JuceKorvaneLib::GetProductRow(mProductInstrumentId).kind == 9;
}

void BaseController::SetSlotActive(uint32_t slot, int32_t instrumentId)
{
    const auto first = FindReservedSlotParam("SlotActive1");
    if (!first || slot == 0)
        return;
    CLog::Log("audio_engine", kLogNotice, "[Controller] set param SlotActive to ", instrumentId, " on slot ", slot);
    ParamValue value(instrumentId != 0 ? 1.0f : 0.0f);
    SetParamValue(kInternal, *first + slot - 1, value);
}

void BaseController::ActivatePartSlots()
{
    for (uint32_t slot = 1; slot < GetSlotCount(); ++slot)
        if (const SlotInfo* info = GetSlot(slot, 0).second)
            SetSlotActive(slot, info->mInstrumentId);
}

} // namespace Korvane::WrapperLib
