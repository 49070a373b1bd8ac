#include "jucekorvanelib/MultiColumnBrowser/SearchFilterType.h"

#include <array>
#include <stdexcept>

namespace Korvane::JuceKorvaneLib {

namespace {
// Read-only once built: any thread may convert. A function-local static, so
// a reader in another unit's start-up finds it complete.
const std::array<std::string, 9>& FilterTypeNames()
{
    static const std::array<std::string, 9> names{"Instrument", "Type",           "Subtype",
                                                  "Style",      "Bank",           "Store (Bank)",
                                                  "Store (Preset)", "Designer",   "Artist"};
    return names;
}
[[maybe_unused]] const bool kFilterTypeNamesBuilt = (FilterTypeNames(), true);
}  // namespace

std::string SearchFilterTypeToString(const uint64_t& type)
{
    const std::array<std::string, 9>& kFilterTypeNames = FilterTypeNames();
    if (type >= kFilterTypeNames.size())
        throw std::runtime_error("Invalid filter type conversion.");
    return kFilterTypeNames[static_cast<std::size_t>(type)];
}

}  // namespace Korvane::JuceKorvaneLib
