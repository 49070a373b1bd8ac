/*
 * Answers the hardware link's questions about ids, change sources, firmware versions and path
 * texts with constant tables and plain comparisons. Each function works from its arguments alone
 * and keeps no state, so they need no order of calls and no lock. Input outside the known values
 * gets a fixed answer instead of an error.
 */
#include "QuirvelHwRouting.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace Korvane::Quirvel {

namespace {

// Both ends belong to the range, so a single id has first equal to last; type is the number
// GetQuirvelNormalizationType returns.
struct IdRange
{
    uint32_t first;
    uint32_t last;
    int32_t type;
};

// Every hardware id range with its normalisation; ids outside them use the
// full 16-bit range. The modulation steps of group 8 are handled apart.
constexpr IdRange kRanges[] = {
    {0x1000, 0x1000, 0}, {0x1001, 0x1002, 1}, {0x1003, 0x100A, 0}, {0x100B, 0x100C, 1}, {0x100D, 0x101A, 0},
    {0x101B, 0x101B, 1}, {0x101C, 0x103E, 0}, {0x103F, 0x1046, 2}, {0x1047, 0x104E, 1}, {0x104F, 0x1056, 0},
    {0x1057, 0x105F, 2}, {0x1060, 0x10BA, 1}, {0x10BB, 0x10C3, 0}, {0x10C4, 0x10C5, 1}, {0x10C6, 0x10CE, 0},
    {0x10CF, 0x10D0, 1}, {0x10D1, 0x10D5, 0}, {0x10D6, 0x10DA, 2}, {0x10DB, 0x10DF, 1}, {0x2000, 0x201E, 0},
    {0x3000, 0x301F, 0}, {0x3020, 0x303F, 1}, {0x3040, 0x3060, 0}, {0x3061, 0x3080, 1}, {0x3081, 0x3083, 0},
    {0x4000, 0x4000, 0}, {0x4001, 0x4001, 1}, {0x4002, 0x4013, 0}, {0x4014, 0x4014, 1}, {0x4015, 0x4015, 0},
    {0x4016, 0x401D, 1}, {0x401E, 0x4022, 2}, {0x4023, 0x4027, 1}, {0x4028, 0x402C, 2}, {0x402D, 0x4031, 1},
    {0x4032, 0x4035, 0}, {0x5000, 0x5005, 0}, {0x5006, 0x5009, 2}, {0x500A, 0x5011, 0}, {0x5012, 0x5015, 1},
    {0x5016, 0x5022, 0}, {0x6000, 0x65FF, 3}, {0x7000, 0x701E, 0}, {0x9000, 0x9010, 0}, {0x9011, 0x9011, 1},
};

// 0x8000 to 0x817F are 384 ids, which makes 64 steps of six values.
constexpr uint32_t kModStepsFirst = 0x8000;
constexpr uint32_t kModStepsLast = 0x817F;
constexpr uint32_t kModStepWidth = 6;
constexpr uint32_t kGlobalsRestFirst = 0x9012;
constexpr uint32_t kGlobalsLast = 0x906F;

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

} // namespace

// The three tests cover separate ids, and the table's ranges do not overlap, so the first match is
// the only one. A new range must keep it so. Example: 0x8009 is offset 9, 9 % 6 = 3, giving 1;
// 0x800A gives 4, hence 0.
int32_t GetQuirvelNormalizationType(uint32_t remoteId)
{
    if (remoteId >= kModStepsFirst && remoteId <= kModStepsLast)
        // Per step: four modulation amounts, then the step's state and a
        // reserved value.
        return (remoteId - kModStepsFirst) % kModStepWidth < 4 ? 1 : 0;
    if (remoteId >= kGlobalsRestFirst && remoteId <= kGlobalsLast)
        return 0;
    for (const auto& range : kRanges)
        if (remoteId >= range.first && remoteId <= range.last)
            return range.type;
    return 2;
}

bool IsSupportedFirmware(uint16_t productId, const FirmwareVersion& version)
{
    if (productId == kQuirvelProductId)
        return version.major == 5 && version.minor == 0;
    if (productId == kQuirvel49ProductId)
        return version.major == 1 && version.minor <= 1;
    return false;
}

bool IsSourceSentToHardware(int32_t source)
{
    switch (source)
    {
    case 1:  // host state
    case 4:  // preset loading
    case 5:  // MIDI CC
    case 6:  // hardware value
    case 7:  // slaved parameter
    case 8:  // update and notify
    case 9:  // mapped, not forwarded
    case 10: // hardware notification
        return false;
    default:
        return true;
    }
}

bool IsHardwareIdForProcessor(uint32_t remoteId)
{
    // Dividing by 4096 leaves the leading hex digit of a four-digit id: 0x701E gives 7, 0x9011
    // gives 9.
    const uint32_t group = remoteId / 4096;
    return group != 7 && group != 9;
}

int32_t Osc1TypeFromNormalized(float value)
{
    // NaN must go before the cast, since clamping does not remove it.
    if (!std::isfinite(value))
        return 0;
    // 0.65 gives 15.6 and so type 15; 1.0 gives 24, which the clamp brings back to 23.
    const double scaled = std::trunc(static_cast<double>(value) * 24.0);
    return static_cast<int32_t>(std::clamp(scaled, 0.0, 23.0));
}

bool HasRootDirectory(std::string_view text)
{
    if (text.empty())
        return false;
    if (IsSeparator(text[0]))
        return true; // also a network path, which starts with two
    // The length is tested before the second and third characters are read; "C:" and "C:x" have no
    // root here.
    const bool letter = (text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= 'a' && text[0] <= 'z');
    return text.size() >= 3 && letter && text[1] == ':' && IsSeparator(text[2]);
}

std::string_view SourceName(int32_t source)
{
    static constexpr std::array<std::string_view, 14> kNames{
        "Host Automation", "Host State", "Internal", "Internal Audio Engine", "Preset Loading",
        "MIDI CC", "Hardware Value", "Slaved Param", "Update And Notify", "Mappable Don't Forward To Mapped",
        "Hardware Notification", "First Available", "MIDI RPN", "Predefined Controller IDs Count"};
    // The sign is tested before the cast, which would turn a negative number into a huge index.
    if (source < 0 || static_cast<size_t>(source) >= kNames.size())
        return {};
    return kNames[static_cast<size_t>(source)];
}

} // namespace Korvane::Quirvel
