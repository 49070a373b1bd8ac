#pragma once
// The unit's raw sample files: packed 12-bit samples, two in every three
// bytes, decoded to signed 16-bit values (each 12-bit sample in the upper 12
// bits, the lower 4 bits zero). The engine and the editor's sample views read
// them with these same functions.
#include <cstddef>
#include <cstdint>

namespace Korvane::Quirvel {

// Number of 16-bit samples a file of `size` bytes decodes to.
std::size_t SampleCountFor12BitFile(uint64_t size);

// Decodes whole 3-byte groups of `bytes` into at most `count` samples of out;
// samples of a trailing incomplete group are left as they are.
void Decode12BitSamples(const uint8_t* bytes, std::size_t size, int16_t* out, std::size_t count);

}  // namespace Korvane::Quirvel
