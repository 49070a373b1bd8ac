#include "QuirvelController.h"

#include "Params/ParameterDescriptors.h"
#include "basictools/CException.h"

namespace Korvane::Quirvel {

QuirvelController::QuirvelController()
    : HwVstTools::HwVstController({{0x0602, 0, 1, 0}, {0x0605, 0, 1, 0}})
{
}

void QuirvelController::InitSwFwParamIds()
{
    const int32_t instrument = GetSlotInstrumentId(0);
    const auto findSwParamId = [instrument](std::string_view name) {
        return WrapperLib::InstrumentParamDescArray::Get().GetParamIdFromName(instrument, std::string(name));
    };
    HwVstTools::BindFwParamIds(findSwParamId, fwToSwParamIds, swToFwParamIds);

    const std::pair<const char*, uint32_t*> watched[] = {{"Osc1_Type", &osc1TypeParamId},
                                                         {"Osc1WavetablePath", &osc1WavetablePathParamId},
                                                         {"Osc1SamplePath", &osc1SamplePathParamId},
                                                         {"AudioFileName", &audioFileNameParamId}};
    for (const auto& [name, member] : watched)
    {
        const auto id = findSwParamId(name);
        if (!id)
            throw CException(std::string("[QuirvelController] Parameter not found: ") + name,
                             "Korvane::Quirvel::QuirvelController::InitSwFwParamIds", __LINE__);
        *member = *id;
        RegisterController(static_cast<int32_t>(*id), &mWatchedParams);
    }
}

} // namespace Korvane::Quirvel
