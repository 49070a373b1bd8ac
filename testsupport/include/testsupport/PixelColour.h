#pragma once
// The colour of a pixel that the X server gave back, as 0xRRGGBB: each
// channel taken from the pixel value through the image's mask for it (a
// visual may place and size its channels as it likes). No X headers, so that
// tests that load libX11 at run time can use it too.
#include <bit>
#include <cstdint>

namespace Korvane::TestSupport {

inline uint32_t PixelColour(unsigned long pixel, unsigned long redMask, unsigned long greenMask,
                            unsigned long blueMask)
{
    const auto channel = [pixel](unsigned long mask) {
        return mask == 0 ? 0u : static_cast<uint32_t>((pixel & mask) >> std::countr_zero(mask)) & 0xFFu;
    };
    return channel(redMask) << 16 | channel(greenMask) << 8 | channel(blueMask);
}

}  // namespace Korvane::TestSupport
