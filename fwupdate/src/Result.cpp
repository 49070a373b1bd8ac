#include "fwupdate/Result.h"

#include <array>

namespace Korvane::FwUpdate {

const char* ResultText(int32_t code)
{
    static constexpr std::array<const char*, 29> kTexts = {
        "Success",
        "Generic error",
        "Device not found",
        "Cannot read package info",
        "Package path not found",
        "Description file not found",
        "Invalid description file",
        "Invalid package file",
        "Failed to open package file",
        "Failed to open description file",
        "Not enough space on disk to extract package",
        "Malformed package",
        "Generic read package error",
        "Invalid destination directory",
        "Communication error",
        "Upload error",
        "Command execution error",
        "Installation error",
        "Connection lost",
        "Updater setup error",
        "Updater teardown error",
        "Failed to restart in bootloader",
        "Failed to load file in memory",
        "Update error",
        "Device reboot timeout",
        "Failed to get latest components",
        "Failed to check components",
        "Failed to download components",
        "Failed to install driver",
    };
    if (code < 0 || code >= static_cast<int32_t>(kTexts.size()))
        return "Unknown error code";
    return kTexts[static_cast<size_t>(code)];
}

} // namespace Korvane::FwUpdate
