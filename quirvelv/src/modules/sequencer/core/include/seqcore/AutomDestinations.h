// The 47 automation destinations of the sequencer's lanes: index 1..47 in
// the lane's GUI parameter, 16-bit destination code in the lane's
// destination parameter (0x1000 synth, 0x2000 effect, 0x3000 shaper + the
// parameter's index). Index 0 and code 0 mean no destination.
#pragma once

#include <cstdint>

namespace Korvane::Quirvel {

inline constexpr int kAutomDestinations = 47;

inline constexpr std::uint16_t kAutomDestCodes[kAutomDestinations + 1] = {
    0x0000,                                                  // none
    0x1003, 0x1004, 0x1005, 0x1006, 0x100A, 0x100D, 0x100E,  // 1..7
    0x100F, 0x1010, 0x1014, 0x1015, 0x1019, 0x101A, 0x101B,  // 8..14
    0x101C, 0x101D, 0x101E, 0x101F, 0x1020, 0x1027, 0x1028,  // 15..21
    0x1029, 0x1030, 0x1031, 0x1037, 0x1038, 0x103D, 0x103E,  // 22..28
    0x10C4, 0x10C5, 0x10CF, 0x10D1, 0x10D2, 0x10D3, 0x10D4,  // 29..35
    0x10D5, 0x2002, 0x2003, 0x2004, 0x200B, 0x200C, 0x200D,  // 36..42
    0x2014, 0x2015, 0x2016, 0x3000, 0x3001,                  // 43..47
};

// Code of a destination index; 0 for 0 and for indexes outside 1..47.
constexpr std::int16_t AutomCodeOfIndex(int index) noexcept
{
    return (index >= 1 && index <= kAutomDestinations) ? static_cast<std::int16_t>(kAutomDestCodes[index]) : 0;
}

// Index of a destination code; 0 for every code not in the table.
constexpr int AutomIndexOfCode(int code) noexcept
{
    if (code == 0)
        return 0;
    for (int i = 1; i <= kAutomDestinations; ++i)
        if (kAutomDestCodes[i] == code)
            return i;
    return 0;
}

}  // namespace Korvane::Quirvel
