#pragma once
// The controller's preset parameter wrapper: reads and writes the values of
// the controller's parameter objects for presets, in either slot set, and
// brings the values of presets saved by older versions of an instrument up
// to date through the versioned descriptors.
#include <cstdint>
#include <string>
#include <vector>

#include "wrapperlib/Params/ParamDescriptor.h"
#include "jucekorvanelib/Preset/IPresetParamWrapper.h"

namespace Korvane::WrapperLib {

class BaseController;

// Converts the stored float of `key` in the preset from the version that
// saved slot `slot` of it to the descriptor's current items or mapping.
void ConvertVersionedParam(JuceKorvaneLib::PresetData& preset, const ParamDescriptor& descriptor,
                           const std::string& key, int32_t slot);

class PresetParamWrapper : public JuceKorvaneLib::IPresetParamWrapper
{
public:
    // Descriptor flags that the wrapper obeys.
    static constexpr uint32_t kNotInPreset = 0x100;
    static constexpr uint32_t kAnySize = 0x200;
    static constexpr uint32_t kOmitDefault = 0x400;
    static constexpr uint32_t kSkipUnchanged = 0x800;
    static constexpr uint32_t kMacroStateOnly = 0x8000;

    PresetParamWrapper(JuceKorvaneLib::IPresetManager* manager, BaseController* controller, int32_t source = 4,
                       uint32_t mask = 0);

    void UseNoCategory() override { mMask = 0; }
    void UseCategory1Source1() override { mMask = 0x1; mSource = 1; }
    void UseCategory2Source4() override { mMask = 0x2; mSource = 4; }
    void UseCategory2Source4B() override { mMask = 0x2; mSource = 4; }
    void UseCategory2Source2() override { mMask = 0x2; mSource = 2; }
    void UseCategory65536Source2() override { mMask = 0x10000; mSource = 2; }

    void RemoveParamsOutsideCategory(JuceKorvaneLib::PresetData& preset, int32_t slot, int32_t set) override;
    void ConvertVersionedParamById(JuceKorvaneLib::PresetData& preset, int32_t id, int32_t set) override;
    void ApplyParamValue(JuceKorvaneLib::PresetData& preset, int32_t id, int32_t set) override;
    void StoreParamValue(JuceKorvaneLib::PresetData& preset, int32_t id, int32_t set) override;
    std::string GetParamDisplayName(int32_t id) override;
    std::string GetParamName(int32_t id) override;
    int32_t GetParamPart(int32_t id) override;
    std::vector<int32_t> GetPresetParamIds(int32_t slot, int32_t set) override;
    bool LoadPresetParams(JuceKorvaneLib::PresetData& preset, int32_t slot, int32_t set) override;
    // Runs the controller's versioned preset converter for the slot.
    bool RunPresetConverter(JuceKorvaneLib::PresetData& preset, int32_t slot, int32_t set) override;
    std::string GetInstrumentVersion(int32_t productId) override;

    // The normalized value each host parameter of the main slot takes when
    // `preset` is loaded into set 0 with the parameters of category `mask`,
    // indexed by parameter id (NaN: the load leaves it alone). Reads only the
    // descriptors and the preset, which it converts on its own copy: any
    // thread may ask while the message thread works on the parameters.
    std::vector<double> HostValuesAfterLoad(const JuceKorvaneLib::PresetData& preset, uint32_t mask) const;

    uint32_t GetMask() const { return mMask; }
    // While set, a value equal to the parameter's (and, for a host
    // parameter, to what the host reads) is not set again, and the id of
    // every parameter that takes another value is appended to `ids`. Null
    // sets every value as before.
    void CollectChangedIds(std::vector<uint32_t>* ids) { mChangedIds = ids; }
    int32_t GetSource() const { return mSource; }

    // The value a stored data block gets for a descriptor whose default has
    // `size` bytes (cut or zero-padded, logged when the size differs).
    static ParamValue FitDataValue(const std::string& stored, const ParamDescriptor& d, const std::string& key,
                                   const JuceKorvaneLib::PresetData& preset);

private:
    bool SlotInUse(int32_t slot, int32_t set) const;
    std::vector<int32_t> ListedSlots(int32_t slot, int32_t set) const;
    bool Selected(const ParamDescriptor& d) const;
    std::string KeyOf(const ParamDescriptor& d, int32_t slot) const;
    void ApplyOne(JuceKorvaneLib::PresetData& preset, uint32_t id, const ParamDescriptor& d, int32_t set);

    BaseController* mController;
    uint32_t mMask;
    int32_t mSource;
    std::vector<uint32_t>* mChangedIds = nullptr;
};

} // namespace Korvane::WrapperLib
