#pragma once
// Firmware versions of the unit: major, minor and patch (0.0.0: not read).
#include <cstdint>
#include <string>

namespace Korvane::Brindle {

struct FirmwareVersion
{
    uint16_t major = 0;
    uint16_t minor = 0;
    uint16_t patch = 0;
    bool operator==(const FirmwareVersion&) const = default;
};
// "M.m.p" (3 or 4 parts, the first three read); 0.0.0 with a warning else.
FirmwareVersion ParseVersion(const std::string& text);
std::string VersionToString(const FirmwareVersion& version);
// The firmware version in a USB device's bcdDevice value: the three fields
// take w0, w1 and w2 bits from the most significant end, and each field is
// read as binary-coded decimal (a nibble above 9 counts with its value).
FirmwareVersion DecodeBcdVersion(uint16_t value, int w0, int w1, int w2);

} // namespace Korvane::Brindle
