#include "jucekorvanelib/Preset/IPresetParamWrapper.h"

#include "jucekorvanelib/Preset/IPresetManager.h"
#include "jucekorvanelib/Preset/ProductTable.h"
#include "jucekorvanelib/Preset/SlotParamNames.h"

namespace Korvane::JuceKorvaneLib {

void IPresetParamWrapper::RemoveParamsOutsideCategory(PresetData&, int32_t, int32_t)
{
}

void IPresetParamWrapper::ConvertVersionedParamById(PresetData&, int32_t, int32_t)
{
}

bool IPresetParamWrapper::RunPresetConverter(PresetData&, int32_t, int32_t)
{
    return false;
}

bool IPresetParamWrapper::LoadPresetParams(PresetData& preset, int32_t slot, int32_t set)
{
    const int32_t s = IsHostProduct(preset.mId.mInstrumentId) && preset.mId.mMode == 0 ? 0 : slot;
    return ApplyPresetParams(GetPresetParamIds(s, set), preset, slot, set);
}

std::string IPresetParamWrapper::GetInstrumentVersion(int32_t productId)
{
    if (productId == static_cast<int32_t>(kOwnProductId))
        return kOwnInstrumentVersion;
    // An id outside the table reads the empty row, version 0.
    return std::to_string(GetProductRow(productId).version);
}

PresetData IPresetParamWrapper::GetCurrentPresetData(int32_t slot)
{
    PresetData preset = mManager != nullptr ? mManager->GetCurrentPreset() : PresetData();
    RemoveParamsOutsideCategory(preset, slot, 0);
    for (const int32_t id : GetPresetParamIds(slot, 0))
        StoreParamValue(preset, id, 0);
    return preset;
}

bool IPresetParamWrapper::ApplyPresetParams(const std::vector<int32_t>& ids, PresetData& preset, int32_t slot,
                                            int32_t set)
{
    if (slot > 0 && static_cast<size_t>(slot) <= preset.mChildren.size())
    {
        const PresetDataId& child = preset.mChildren[static_cast<size_t>(slot - 1)];
        if (child.mName.empty() || child.mPack.empty())
        {
            for (const int32_t id : ids)
                ApplyParamValue(preset, id, set);
            return true;
        }
    }
    for (const int32_t id : ids)
        ConvertVersionedParamById(preset, id, set);
    RunPresetConverter(preset, slot, set);
    StampInstrumentVersions(preset);
    for (const int32_t id : ids)
        ApplyParamValue(preset, id, set);
    return true;
}

std::vector<int32_t> IPresetParamWrapper::GetPartParamIds(int32_t part, int32_t slot)
{
    std::vector<int32_t> result;
    for (const int32_t id : GetPresetParamIds(slot, 0))
        if (GetParamPart(id) == part)
            result.push_back(id);
    return result;
}

PresetData IPresetParamWrapper::GetPartPresetData(int32_t part, int32_t slot)
{
    PresetData preset;
    for (const int32_t id : GetPartParamIds(part, slot))
        StoreParamValue(preset, id, 0);
    return preset;
}

bool IPresetParamWrapper::CopyPartParameters(int32_t fromPart, int32_t toPart, int32_t slot)
{
    PresetData preset = GetPartPresetData(fromPart, slot);
    if (slot > 0)
    {
        preset.mId.mInstrumentId = static_cast<int32_t>(kOwnProductId);
        preset.mChildren.clear();
        preset.mNestedChildren.clear();
        preset.ConvertVintrixSlotToPluginSingle(static_cast<unsigned>(slot), false);
    }
    if (mManager != nullptr)
    {
        const auto& current = mManager->GetCurrentPreset();
        const int32_t e = mManager->GetEditedSlot();
        preset.mId = IsHostProduct(current.mId.mInstrumentId) && e >= 1 &&
                             static_cast<size_t>(e) <= current.mChildren.size()
                         ? current.mChildren[static_cast<size_t>(e - 1)]
                         : current.mId;
    }
    preset.ConvertPresetChildXToChildY(fromPart, toPart);
    preset.ConvertPresetToVintrixSlot(static_cast<unsigned>(slot), 2);
    return ApplyPresetParams(GetPartParamIds(toPart, slot), preset, slot, 0);
}

void IPresetParamWrapper::StampInstrumentVersions(PresetData& preset)
{
    preset.mId.mInstrumentVersion = GetInstrumentVersion(preset.mId.mInstrumentId);
    for (size_t i = 0; i < preset.mChildren.size(); ++i)
    {
        PresetDataId& child = preset.mChildren[i];
        child.mInstrumentVersion = GetInstrumentVersion(child.mInstrumentId);
        if (i == 0)
            preset.mId.mInstVersionPart1 = child.mInstrumentVersion;
        else if (i == 1)
            preset.mId.mInstVersionPart2 = child.mInstrumentVersion;
    }
    for (auto& list : preset.mNestedChildren)
        for (auto& entry : list)
            entry.mInstrumentVersion = GetInstrumentVersion(entry.mInstrumentId);
}

} // namespace Korvane::JuceKorvaneLib
