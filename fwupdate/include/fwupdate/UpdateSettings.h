#pragma once
// The firmware update's settings: "fwupdate.json" in the resources folders.
//   "package_keys": the trusted Ed25519 public keys of packages (hexadecimal,
//                   separated by commas or white space);
//   "tool_timeout_seconds": how long one run of the flashing tool may last.
// A missing file or key leaves the default: no trusted key (every package is
// refused) and 600 seconds.
#include <cstdint>
#include <string>

#include "fwupdate/Package.h"

namespace Korvane::FwUpdate {

inline constexpr const char* kSettingsFileName = "fwupdate.json";

struct UpdateSettings
{
    PackageTrust trust;
    int32_t toolTimeoutSeconds = 600;
};

UpdateSettings ParseUpdateSettings(const std::string& json);
UpdateSettings LoadUpdateSettings();

} // namespace Korvane::FwUpdate
