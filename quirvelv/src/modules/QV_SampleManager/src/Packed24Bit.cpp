/*
 * Widens three-byte little-endian samples to 32 bits, with the top byte landing in the sign
 * position.
 */
#include "QV_SampleManager/Packed24Bit.h"

namespace Korvane::Quirvel {

void Decode24BitWavetable(const uint8_t* bytes, std::size_t size, int32_t* out)
{
    const std::size_t count = size / 3;
    for (std::size_t k = 0; k < count; ++k)
    {
        // Unsigned operands keep the shift by 24 well defined: bytes 01 02 80 (hex) give 80020100,
        // a negative sample.
        const uint32_t b0 = bytes[3 * k];
        const uint32_t b1 = bytes[3 * k + 1];
        const uint32_t b2 = bytes[3 * k + 2];
        out[k] = static_cast<int32_t>((b2 << 24) | (b1 << 16) | (b0 << 8));
    }
}

}  // namespace Korvane::Quirvel
