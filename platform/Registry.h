#pragma once
// Registry look-up.
//
// Linux decision: there is no registry; every look-up answers "not found"
// (false, out unchanged), so callers fall back to their default.
#include <string>
#include <string_view>

namespace Korvane::Platform {

bool ReadClassesRootDefaultValue(std::string_view keyPath, std::string& out);

} // namespace Korvane::Platform
