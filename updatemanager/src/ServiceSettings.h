#pragma once
// The update service's settings file, "updater.settings": beside the updater
// program, and in the plug-in bundle's resources folder. One "name = value" a
// line, "#" starts a comment. Names read:
//   service_address    the update service's base address (no request without one)
//   affinity_parameter the request header that carries the affinity value
//   ca_file            a PEM file of extra trusted certificates
// A missing file or name leaves the default: no address, the header
// "X-Korvane-Affinity", no CA file.
#include <string>

namespace Korvane::UpdateManager {

struct ServiceSettings
{
    std::string serviceAddress;
    std::string affinityParameter = "X-Korvane-Affinity";
    std::string caFile;
};

inline constexpr const char* kServiceSettingsFileName = "updater.settings";

ServiceSettings ReadServiceSettings(const std::string& path);

} // namespace Korvane::UpdateManager
