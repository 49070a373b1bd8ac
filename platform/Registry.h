#pragma once
// Registry look-up.
//
// Linux decision: there is no registry; every look-up answers "not found"
// (false, out unchanged), so callers fall back to their default.
//
// A simulated registry stands in for the Windows one where tests select it:
// while a table is installed, a key path it holds answers the key's default
// value; other keys are still not found.
#include <map>
#include <string>
#include <string_view>

namespace Korvane::Platform {

bool ReadClassesRootDefaultValue(std::string_view keyPath, std::string& out);

struct SimulatedRegistry
{
    // key path below HKEY_CLASSES_ROOT -> its default value
    std::map<std::string, std::string, std::less<>> classesRootDefaults;
};

// Installs `registry` (not owned, not changed while installed; null gives
// the Linux behaviour back).
void SetSimulatedRegistry(const SimulatedRegistry* registry);

} // namespace Korvane::Platform
