#pragma once
// The firmware update's settings: "fwupdate.json" in the resources folders.
//   "package_keys": the trusted Ed25519 public keys of packages (hexadecimal,
//                   separated by commas or white space);
//   "tool_timeout_seconds": how long one run of the flashing tool may last;
//   "update_service": the update service's base address;
//   "update_service_markers": [{"marker": file name, "address": base
//                   address}, ...]: the address of the first marker file
//                   present in the resources folders replaces the default;
//   "hardware_service": the hardware information service's base address;
//   "custom_header_markers": file names; when one of them is present in the
//                   resources folders, every request carries
//   "custom_header": {"name": ..., "value": ...}.
// A missing file or key leaves the default: no trusted key (a package without
// signature installs unverified), 600 seconds, no service address (no request is made) and no
// custom header. So does a file above kMaxSettingsBytes, which is refused unread.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "fwupdate/Package.h"

namespace Korvane::FwUpdate {

inline constexpr const char* kSettingsFileName = "fwupdate.json";
// The largest settings file read; the settings are a few lines of text.
inline constexpr std::size_t kMaxSettingsBytes = 64 * 1024;

struct ServiceAddressChoice
{
    std::string marker;
    std::string address;
};

struct UpdateSettings
{
    PackageTrust trust;
    int32_t toolTimeoutSeconds = 600;
    std::string updateService;
    std::vector<ServiceAddressChoice> updateServiceMarkers;
    std::string hardwareService;
    std::vector<std::string> customHeaderMarkers;
    std::pair<std::string, std::string> customHeader;
};

UpdateSettings ParseUpdateSettings(const std::string& json);
UpdateSettings LoadUpdateSettings();

} // namespace Korvane::FwUpdate
