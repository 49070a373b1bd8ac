#pragma once
// The bridge between a preset record and the live parameters: writes the
// current values of a slot's parameters into a preset, applies a preset's
// values (after bringing older presets' values up to date), stamps the
// instrument versions into presets and lists the parameter ids of a slot or
// part. Parameters are addressed by slot-qualified ids: slot * 1,000,000 +
// local index, bit 31 set for the internal list.
#include <cstdint>
#include <string>
#include <vector>

#include "jucekorvanelib/Preset/PresetData.h"

namespace Korvane::JuceKorvaneLib {

class IPresetManager;

constexpr int32_t kPresetSlotStride = 1000000;
constexpr uint32_t kPresetInternalBit = 0x80000000u;

class IPresetParamWrapper
{
public:
    explicit IPresetParamWrapper(IPresetManager* manager) : mManager(manager) {}
    virtual ~IPresetParamWrapper() = default;
    IPresetParamWrapper(const IPresetParamWrapper&) = delete;
    IPresetParamWrapper& operator=(const IPresetParamWrapper&) = delete;

    // Category and change source of the next operation.
    virtual void UseNoCategory() {}
    virtual void UseCategory1Source1() {}
    virtual void UseCategory2Source4() {}
    virtual void UseCategory2Source4B() {}
    virtual void UseCategory2Source2() {}
    virtual void UseCategory65536Source2() {}

    virtual void RemoveParamsOutsideCategory(PresetData& preset, int32_t slot, int32_t set);
    virtual void ConvertVersionedParamById(PresetData& preset, int32_t id, int32_t set);
    virtual bool RunPresetConverter(PresetData& preset, int32_t slot, int32_t set);
    virtual void ApplyParamValue(PresetData& preset, int32_t id, int32_t set) = 0;
    virtual void StoreParamValue(PresetData& preset, int32_t id, int32_t set) = 0;
    virtual std::string GetParamDisplayName(int32_t id) = 0;
    virtual std::string GetParamName(int32_t id) = 0;
    virtual int32_t GetParamPart(int32_t id) = 0;
    virtual std::vector<int32_t> GetPresetParamIds(int32_t slot, int32_t set) = 0;
    virtual bool LoadPresetParams(PresetData& preset, int32_t slot, int32_t set);
    virtual std::string GetInstrumentVersion(int32_t productId);

    // The manager's current preset with the live values of the slot's parameters.
    PresetData GetCurrentPresetData(int32_t slot);
    bool ApplyPresetParams(const std::vector<int32_t>& ids, PresetData& preset, int32_t slot, int32_t set);
    std::vector<int32_t> GetPartParamIds(int32_t part, int32_t slot);
    PresetData GetPartPresetData(int32_t part, int32_t slot);
    bool CopyPartParameters(int32_t fromPart, int32_t toPart, int32_t slot);
    void StampInstrumentVersions(PresetData& preset);

    IPresetManager* GetManager() const { return mManager; }

    // The version text of this instrument's presets.
    static constexpr const char* kOwnInstrumentVersion = "5.0.0.6875";

protected:
    IPresetManager* mManager;
};

// Slot of a slot-qualified id (bit 31 ignored).
inline int32_t PresetParamSlot(int32_t id)
{
    return static_cast<int32_t>((static_cast<uint32_t>(id) & ~kPresetInternalBit) / kPresetSlotStride);
}

} // namespace Korvane::JuceKorvaneLib
