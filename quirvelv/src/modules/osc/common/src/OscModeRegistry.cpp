/*
 * Holds the shared mode registry, created on first use, and flattens its descriptor rows into one
 * table.
 */
#include "osccommon/OscModeRegistry.h"

namespace Korvane::quirvel_main {

OscModeRegistry& OscModeRegistry::Global() noexcept
{
    static OscModeRegistry registry;
    return registry;
}

void BuildOscDescriptorTable(const OscModeRegistry& registry, fw_dsp::MappedParam* table) noexcept
{
    for (int m = 0; m < kOscModeCount; ++m) {
        const OscModeId id = static_cast<OscModeId>(m);
        const OscModeInfo& info = OscModeInfoOf(id);
        const OscModeFactory& f = registry.Get(id);
        // Rows land at the mode's fixed offset: QuirvSample, with first row 48 and four
        // parameters, fills 48 to 51.
        for (int i = 0; i < info.paramCount; ++i)
            table[info.descriptorRow + i] =
                (f.IsBuilt() && f.descriptors != nullptr) ? f.descriptors[i] : fw_dsp::MappedParam{};
    }
}

}  // namespace Korvane::quirvel_main
