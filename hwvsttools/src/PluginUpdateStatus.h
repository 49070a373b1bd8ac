#pragma once
// Whether a newer release of the plug-in is published: the link asks the
// update-service client for the plug-in's latest published version and
// compares it with the built-in one.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace Korvane::HwVstTools {

// What the link reads of the update-service client.
class IPluginUpdateInfo
{
public:
    virtual ~IPluginUpdateInfo() = default;
    // The latest published version of the product (empty: none published);
    // throws std::out_of_range when the service knows nothing of the product.
    virtual std::string GetLatestVersion(const std::string& productKey) = 0;
};

// Makes the client for one query: product key, product name, installed version.
using PluginUpdateInfoFactory = std::function<std::unique_ptr<IPluginUpdateInfo>(
    const std::string& productKey, const std::string& productName, const std::string& installedVersion)>;

constexpr const char* kPluginVersion = "5.0.0.6875";
constexpr const char* kPluginProductKey = "Quirvel V";
constexpr const char* kPluginProductName = "Quirvel V";

// The client used by GetPluginUpdateStatus; without one the service is
// treated as knowing nothing of the product.
void SetPluginUpdateInfoFactory(PluginUpdateInfoFactory factory);

// 0 no published version (or no information), 1 up to date, 2 an update is
// published, 3 the installed version is newer. Only the first three numbers
// of the versions count.
int32_t GetPluginUpdateStatus();
int32_t ComparePluginVersions(const std::string& installed, const std::string& latest);

} // namespace Korvane::HwVstTools
