#include "Console.h"

namespace Korvane::Platform {

bool AttachConsole()
{
    return false;
}

void ReleaseConsole() {}

void DebugOutput(std::string_view) {}

void SetUtf8Output() {}

} // namespace Korvane::Platform
