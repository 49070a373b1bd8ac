#pragma once
// Paths of loaded modules.
//
// Linux decisions: the module that holds an address is found with dladdr()
// (no reference is taken) and its path made absolute with realpath(); the
// host executable is the target of /proc/self/exe. Both return false on
// failure and give the errno-style code through *error when asked.
#include <string>

namespace Korvane::Platform {

bool GetModulePathFromAddress(const void* address, std::string& out, int* error = nullptr);
bool GetExecutablePath(std::string& out, int* error = nullptr);

} // namespace Korvane::Platform
