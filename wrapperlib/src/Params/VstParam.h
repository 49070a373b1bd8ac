#pragma once
// A parameter that the host sees: an SDK parameter (information, normalized
// value, value texts) and a BaseParameter (value, listeners) in one object,
// with the value mapping of its descriptor.
#include <cstdint>
#include <string>
#include <vector>

#include "basictools/math/mapping/MappingTools.h"
#include "wrapperlib/Params/BaseParameter.h"
#include "wrapperlib/Params/ParamDescriptor.h"
#include "public.sdk/source/vst/vstparameters.h"

namespace Korvane::WrapperLib {

class VstParam : public Steinberg::Vst::Parameter, public BaseParameter
{
public:
    using NormValue = Steinberg::Vst::ParamValue;

    // `itemNames` is not owned (null: no items); `notifier` is not owned.
    VstParam(int32_t id, bool discrete, const std::string& displayName, const std::string& unit,
             float defaultValue, uint32_t hostFlags, const std::vector<std::string>* itemNames,
             Steinberg::Vst::UnitID unitId, const MappingTools::MappingHolder& mapping,
             ParameterNotifier* notifier);
    // The host parameter of a descriptor under the slot-qualified `id`, in
    // the root unit. A data default reads as 0 (and is logged by the value).
    VstParam(int32_t id, const ParamDescriptor& descriptor, ParameterNotifier* notifier);

    // SDK side. The value text is the one the editor shows, without the unit
    // (the host shows the unit label beside it): the item's name, or the
    // plain value of the mapping with its display precision.
    void toString(NormValue valueNormalized, Steinberg::Vst::String128 string) const override;
    bool fromString(const Steinberg::Vst::TChar* string, NormValue& valueNormalized) const override;
    NormValue toPlain(NormValue valueNormalized) const override;
    NormValue toNormalized(NormValue plainValue) const override;
    // Clamps to 0..1; false when the value is unchanged, else stores it and
    // tells the SDK object's dependents.
    bool setNormalized(NormValue value) override;

    // BaseParameter side. An empty name shows "Undefined" to the host.
    void SetName(const std::string& name) override;
    // Sources 2 and up go through setNormalized; 0 and 1 store silently.
    void OnValueSet(const ParamValue& value, int32_t source) override;

    const MappingTools::MappingHolder& GetMapping() const noexcept { return mMapping; }
    void SetMapping(const MappingTools::MappingHolder& mapping) { mMapping = mapping; }
    // "s-ms" -> "s", "ms-s" -> "ms" (by their first four characters), else unchanged.
    static std::string UnitLabel(const std::string& unit);

    // The SDK's class identity (FObject casts) stays that of Parameter.
    OBJ_METHODS(VstParam, Steinberg::Vst::Parameter)

private:
    MappingTools::MappingHolder mMapping;
};

// Writes text into a 128-character SDK string, byte by byte, at most 127
// characters and a terminating zero.
void CopyToString128(const std::string& text, Steinberg::Vst::String128 out);

} // namespace Korvane::WrapperLib
