#pragma once
// The converter of a preset's versioned content: after the versioned
// parameters of a loaded preset were converted, the controller's converter
// brings the rest of the preset up to date for one slot. The base converter
// changes nothing.
#include <cstdint>
#include <string>

#include "jucekorvanelib/Preset/PresetData.h"
#include "wrapperlib/Params/ParameterDescriptors.h"

namespace Korvane::WrapperLib {

// One slot of a preset, as the preset machinery hands it to a converter:
// the caller's data, the descriptor set of the product id (null when there
// is none), the slot's parameter-name prefix ("_Slot<n>_", empty for slot
// 0), the slot, the preset and the slot's identity (child n-1, or the
// preset's own for slot 0; null when the preset has no such child).
struct SlotParamContext
{
    SlotParamContext(void* callerData, int32_t productId, unsigned slotIndex, JuceKorvaneLib::PresetData& data)
        : callerData(callerData),
          descriptors(InstrumentParamDescArray::Get().FindInstrumentParamDesc(productId)),
          prefix(slotIndex > 0 ? "_Slot" + std::to_string(slotIndex) + "_" : std::string()),
          slot(slotIndex),
          preset(data),
          identity(slotIndex == 0                         ? &data.mId
                   : slotIndex <= data.mChildren.size() ? &data.mChildren[slotIndex - 1]
                                                        : nullptr)
    {
    }

    void* callerData;
    const InstrumentParamDesc* descriptors;
    std::string prefix;
    unsigned slot;
    JuceKorvaneLib::PresetData& preset;
    JuceKorvaneLib::PresetDataId* identity;
};

class VersionnedPresetConverter
{
public:
    virtual ~VersionnedPresetConverter() = default;
    // True when the preset was changed.
    virtual bool Convert(SlotParamContext& context) const
    {
        (void)context;
        return false;
    }
    // The process-wide converter that converts nothing.
    static const VersionnedPresetConverter& NoConversion()
    {
        static const VersionnedPresetConverter instance;
        return instance;
    }
};

} // namespace Korvane::WrapperLib
