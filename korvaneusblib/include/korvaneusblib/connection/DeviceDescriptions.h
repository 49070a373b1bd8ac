#pragma once
// The maker's hardware products: how each is recognised on USB and on the
// local network and its per-product protocol settings. Constant; every
// lookup answers a row or the fallback entry, never nothing.
#include <cstdint>
#include <string_view>
#include <utility>

namespace Korvane::Pansync {

struct DeviceDescription
{
    uint16_t productId = 0;
    std::string_view name;
    std::string_view usbName;
    std::string_view productKey;
    std::string_view firmwareFilePatterns;
    std::string_view mdnsService;
    uint32_t transferChunkSize = 0;
    uint32_t usbPollCeilingMs = 0;
    uint8_t writeProtocol = 0;
    uint8_t readProtocol = 0;
    bool checksApiVersion = false;
    uint32_t rebootDetection = 0;
};

inline constexpr uint16_t kRecoveryProductId = 0x330C;
inline constexpr uint16_t kRecoveryVendorId = 0x2207;

inline constexpr DeviceDescription kFallbackDeviceDescription{
    0, "Unknown", "Unknown", "*", "Unknown", "Unknown", 131072, 5, 1, 0, true, 0};

// The rows keyed by the USB product id under which a unit shows up, in
// insertion order.
inline constexpr std::pair<uint16_t, DeviceDescription> kDeviceDescriptions[] = {
    {0x0702, {0x0702, "Zorvik61", "Zorvik61", "zorvik-61", "*.zorvo,*.zorvos", "_zorvik61-companion._tcp.local",
              131072, 5, 1, 0, true, 1}},
    {0x330C, {0x0702, "Zorvik61_RECOVERY", "Zorvik61_RECOVERY", "zorvik-61", "*.zorvo,*.zorvos", "", 131072, 5, 1,
              0, true, 1}},
    {0x0704, {0x0704, "Zorvik88", "Zorvik88", "zorvik-88", "*.zorvo88,*.zorvos88",
              "_zorvik88-companion._tcp.local", 131072, 5, 1, 0, true, 1}},
    {0x0706, {0x0706, "Zorvik37", "Zorvik37", "zorvik-37", "*.zorvo37,*.zorvos37",
              "_zorvik37-companion._tcp.local", 131072, 5, 1, 0, true, 1}},
    {0x0602, {0x0602, "Quirvel", "Quirvel MIDI", "quirvel", "*.qrv", "", 240, 5, 1, 0, false, 0}},
    {0x0605, {0x0605, "Quirvel49", "Quirvel 49 MIDI", "quirvel-49", "*.qrv49", "", 240, 5, 1, 0, false, 0}},
    {0x0604, {0x0604, "Thumpel", "Thumpel", "thumpel", "*.thmp,*.thmpos", "", 131072, 5, 1, 0, true, 1}},
};

const DeviceDescription& FindDeviceDescriptionById(uint16_t productId);
// Exact comparison (length and bytes).
const DeviceDescription& FindDeviceDescriptionByName(std::string_view name);
const DeviceDescription& FindDeviceDescriptionByService(std::string_view service);

} // namespace Korvane::Pansync
