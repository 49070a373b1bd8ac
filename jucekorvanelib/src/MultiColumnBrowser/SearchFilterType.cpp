#include "jucekorvanelib/MultiColumnBrowser/SearchFilterType.h"

#include <array>
#include <stdexcept>

namespace Korvane::JuceKorvaneLib {

namespace {
// Read-only once the module is loaded: any thread may convert.
const std::array<std::string, 9> kFilterTypeNames{"Instrument", "Type",           "Subtype",
                                                  "Style",      "Bank",           "Store (Bank)",
                                                  "Store (Preset)", "Designer",   "Artist"};
}  // namespace

std::string SearchFilterTypeToString(const uint64_t& type)
{
    if (type >= kFilterTypeNames.size())
        throw std::runtime_error("Invalid filter type conversion.");
    return kFilterTypeNames[static_cast<std::size_t>(type)];
}

}  // namespace Korvane::JuceKorvaneLib
