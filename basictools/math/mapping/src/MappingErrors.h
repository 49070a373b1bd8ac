#pragma once

namespace Korvane::MappingTools::detail {

// Throws Korvane::CException with `message`, naming the throwing source.
[[noreturn]] void ThrowMappingError(const char* message, const char* file, int line);

}  // namespace Korvane::MappingTools::detail
