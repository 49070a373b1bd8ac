#include "korvaneusblib/connection/DeviceDescriptions.h"

namespace Korvane::Pansync {

namespace {
template <typename Match>
const DeviceDescription& FindFirst(Match match)
{
    for (const auto& [key, description] : kDeviceDescriptions)
        if (match(key, description))
            return description;
    return kFallbackDeviceDescription;
}
} // namespace

const DeviceDescription& FindDeviceDescriptionById(uint16_t productId)
{
    return FindFirst([&](uint16_t key, const DeviceDescription&) { return key == productId; });
}

const DeviceDescription& FindDeviceDescriptionByName(std::string_view name)
{
    return FindFirst([&](uint16_t, const DeviceDescription& d) { return d.name == name; });
}

const DeviceDescription& FindDeviceDescriptionByService(std::string_view service)
{
    return FindFirst([&](uint16_t, const DeviceDescription& d) { return d.mdnsService == service; });
}

} // namespace Korvane::Pansync
