/*
 * Keeps a preset and a read state for the hardware slots in two parallel vectors, both indexed by
 * slot number and guarded by one mutex. The slot accessors run Check first, which needs no lock
 * because the slot count is fixed, and then lock before touching either vector. Callers get values
 * back, not references into the set.
 */
#include "browser/HardwarePresetSet.h"

#include <stdexcept>
#include <string>

namespace Korvane::Quirvel {

JuceKorvaneLib::PresetData MakeInitPreset()
{
    JuceKorvaneLib::PresetData preset;
    preset.mId.mName = "Init";
    preset.mId.mPack = "User";
    preset.mId.mInstrumentId = 66;
    preset.mId.mSoundDesigner = "User";
    preset.mId.mType = "Bass";
    return preset;
}

HardwarePresetSlot MakeInitSlot()
{
    return HardwarePresetSlot{MakeInitPreset(), true};
}

HardwarePresetSet::HardwarePresetSet() : mPresets(kHardwareSlotCount, MakeInitPreset()), mInit(kHardwareSlotCount, kNotRead)
{
}

void HardwarePresetSet::Check(uint16_t slot)
{
    // The slot is unsigned, so the upper bound is enough; kHardwareSlotCount itself is already out
    // of range.
    if (slot >= kHardwareSlotCount)
        throw std::out_of_range("hardware preset slot " + std::to_string(slot));
}

HardwarePresetSlot HardwarePresetSet::Get(uint16_t slot) const
{
    Check(slot);
    std::lock_guard<std::mutex> lock(mLock);
    // Both kNotRead and kKnownInit come out as isInit; IsKnownInit tells them apart.
    return HardwarePresetSlot{mPresets[slot], mInit[slot] != kHoldsPreset};
}

void HardwarePresetSet::Set(uint16_t slot, HardwarePresetSlot value)
{
    Check(slot);
    std::lock_guard<std::mutex> lock(mLock);
    mPresets[slot] = std::move(value.preset);
    // Writing back what Get returned for an unread slot therefore turns kNotRead into kKnownInit.
    mInit[slot] = value.isInit ? kKnownInit : kHoldsPreset;
}

void HardwarePresetSet::SetPreset(uint16_t slot, JuceKorvaneLib::PresetData preset)
{
    Check(slot);
    std::lock_guard<std::mutex> lock(mLock);
    // The state flag stays as it was, so an unread slot still counts as init afterwards.
    mPresets[slot] = std::move(preset);
}

bool HardwarePresetSet::IsInit(uint16_t slot) const
{
    Check(slot);
    std::lock_guard<std::mutex> lock(mLock);
    return mInit[slot] != kHoldsPreset;
}

bool HardwarePresetSet::IsKnownInit(uint16_t slot) const
{
    Check(slot);
    std::lock_guard<std::mutex> lock(mLock);
    return mInit[slot] == kKnownInit;
}

void HardwarePresetSet::Reset()
{
    const JuceKorvaneLib::PresetData init = MakeInitPreset();
    // One lock spans both loops, so no reader sees a placeholder preset with an old flag.
    std::lock_guard<std::mutex> lock(mLock);
    for (auto& preset : mPresets)
        preset = init;
    for (auto& flag : mInit)
        flag = kNotRead;
}

} // namespace Korvane::Quirvel
