#pragma once
// The bank names of the visible presets, for the menus that list banks (the
// export submenu, the simple toolbar's filter menu).
#include <cstdint>
#include <string>
#include <vector>

namespace Korvane::JuceKorvaneLib {

class DatabaseBrowserController;

// Kind 0 factory banks, 1 user banks, 2 all; mode 0 or 1, 2 for any;
// instrument 111 for any. Distinct names in case-insensitive order.
std::vector<std::string> GetBankNames(const DatabaseBrowserController& controller, int32_t kind, int32_t mode,
                                      int32_t instrument);

}  // namespace Korvane::JuceKorvaneLib
