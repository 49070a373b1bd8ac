#pragma once
// The unit's raw wavetable files: signed 24-bit little-endian samples, in
// frames of 512, decoded to signed 32-bit values (each 24-bit sample in the
// upper 24 bits, the lower 8 bits zero). The engine and the editor's
// wavetable views read them with this same function.
#include <cstddef>
#include <cstdint>

namespace Korvane::Quirvel {

// Samples in one frame of a wavetable file.
inline constexpr std::size_t kPackedWavetableFrameSize = 512;

// Decodes size / 3 samples of `bytes` into out (a trailing 1 or 2 bytes are
// ignored).
void Decode24BitWavetable(const uint8_t* bytes, std::size_t size, int32_t* out);

}  // namespace Korvane::Quirvel
