#pragma once
// Which application loaded the plug-in: a host code 0..47 found by text
// rules on the running executable's file name and full path (0: no rule
// matched), and the display name of each code.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace Korvane::WrapperLib {

inline constexpr uint8_t kHostCodeCount = 48;
// The code of Studio One.
inline constexpr uint8_t kStudioOneHostCode = 38;

// The 48 host names in code order (also the items of "PluginHostType").
extern const std::array<std::string_view, kHostCodeCount> kHostNames;

// The host code of the running process (reads the executable's path on
// every call).
uint8_t GetHostType();
// The host code of an executable given by its full path.
uint8_t GetHostTypeFromPath(std::string_view fullPath);
// The name of a code; for 0 the executable's file name (empty when the
// path cannot be read).
std::string GetHostName(uint8_t code);
std::string GetHostNameFromPath(uint8_t code, std::string_view fullPath);
// Codes 1 to 4.
bool IsLiveHost(uint8_t code) noexcept;
// The file name of a path: the text after its last '/' or '\'.
std::string GetHostFileName(std::string_view fullPath);

} // namespace Korvane::WrapperLib
