#include "Registry.h"

namespace Korvane::Platform {

bool ReadClassesRootDefaultValue(std::string_view, std::string&)
{
    return false;
}

} // namespace Korvane::Platform
