/*
 * Sizes and unpacks 12-bit sample files, in which a three-byte group holds two high bytes, then
 * one byte with both low nibbles.
 */
#include "QV_SampleManager/Packed12Bit.h"

#include <cmath>

namespace Korvane::Quirvel {

std::size_t SampleCountFor12BitFile(uint64_t size)
{
    // Two samples per three bytes, rounded up.
    return static_cast<std::size_t>(std::ceil(static_cast<double>(size) * 0.6666666666666666));
}

void Decode12BitSamples(const uint8_t* bytes, std::size_t size, int16_t* out, std::size_t count)
{
    // A 4-byte file counts ceil(2.67) = 3 samples but has one whole group, so out[2] keeps the
    // caller's value.
    const std::size_t groups = size / 3;
    for (std::size_t g = 0; g < groups; ++g)
    {
        const uint8_t b0 = bytes[3 * g];
        const uint8_t b1 = bytes[3 * g + 1];
        const uint8_t b2 = bytes[3 * g + 2];
        const std::size_t first = 2 * g;
        // Bytes 12 34 AB (hex) give 12B0 here and 34A0 below.
        if (first < count)
            out[first] = static_cast<int16_t>(static_cast<uint16_t>((b0 << 8) | ((b2 & 0x0F) << 4)));
        if (first + 1 < count)
            out[first + 1] = static_cast<int16_t>(static_cast<uint16_t>((b1 << 8) | (b2 & 0xF0)));
    }
}

} // namespace Korvane::Quirvel
