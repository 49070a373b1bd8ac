#pragma once
// The unit's 512 preset slots as the plug-in keeps them: the mirror of the
// unit and the bank shown in the hardware view are each one set. A set is
// read and written by the message thread, the command queue's worker and
// download threads; every access goes through the set's lock.
#include <cstdint>
#include <mutex>
#include <vector>

#include "jucekorvanelib/Preset/PresetData.h"

namespace Korvane::Quirvel {

inline constexpr uint16_t kHardwareSlotCount = 512;

// One slot: its preset and whether it holds no user preset.
struct HardwarePresetSlot
{
    JuceKorvaneLib::PresetData preset;
    bool isInit = true;
};

// The placeholder of an empty slot: "Init" of pack "User", instrument 66,
// sound designer "User", type "Bass".
JuceKorvaneLib::PresetData MakeInitPreset();
HardwarePresetSlot MakeInitSlot();

class HardwarePresetSet
{
public:
    // 512 placeholders.
    HardwarePresetSet();

    // Slot numbers not below 512 throw std::out_of_range.
    HardwarePresetSlot Get(uint16_t slot) const;
    void Set(uint16_t slot, HardwarePresetSlot value);
    // The slot's preset replaced, its flag unchanged.
    void SetPreset(uint16_t slot, JuceKorvaneLib::PresetData preset);
    bool IsInit(uint16_t slot) const;
    // The slot was read (or written) and holds no user preset; a slot not
    // read since the set was made or reset is a placeholder, but not known
    // to be empty.
    bool IsKnownInit(uint16_t slot) const;
    // Every slot back to the placeholder, none read (refilled in place).
    void Reset();

    // For readers that walk the records in place (the preset resource
    // index): hold the lock while reading Records().
    std::unique_lock<std::mutex> Lock() const { return std::unique_lock<std::mutex>(mLock); }
    const JuceKorvaneLib::PresetData* Records() const { return mPresets.data(); }

private:
    static void Check(uint16_t slot);

    mutable std::mutex mLock;
    std::vector<JuceKorvaneLib::PresetData> mPresets;
    // kHoldsPreset, kKnownInit or kNotRead.
    std::vector<char> mInit;
    static constexpr char kHoldsPreset = 0;
    static constexpr char kKnownInit = 1;
    static constexpr char kNotRead = 2;
};

} // namespace Korvane::Quirvel
