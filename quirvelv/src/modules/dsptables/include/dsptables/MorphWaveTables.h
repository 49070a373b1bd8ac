#pragma once
// Morph and multi-size wave tables of the noise-tone and additive oscillator
// kernels. Unlike the basic waves, every period here is followed by a closing
// copy of its entry 0, so readers interpolate between neighbours without
// wrapping. Constant data, valid from module load, read without locks.

#include <cstdint>

namespace Korvane::fw_dsp {

// --- Morph set -------------------------------------------------------------
// Three consecutive arrays of 1025 entries (entry n at phase 2*pi*n/1024,
// entry 1024 equal to entry 0):
//   array 0: triangle at 8192,
//   array 1: sine at 6144 minus the triangle,
//   array 2: square at 4096 minus the triangle.
// Array k starts at TriMorphTables + k * kTriMorphStride.
inline constexpr int kTriMorphLength = 1024;
inline constexpr int kTriMorphStride = kTriMorphLength + 1;
inline constexpr int kTriMorphArrays = 3;
extern const int16_t TriMorphTables[kTriMorphArrays * kTriMorphStride];

// --- Multi-size set --------------------------------------------------------
// Ten levels of 1024 >> L entries, each followed by a copy of its entry 0,
// stored one after another as pairs; the last two pairs are zero.
//   MipWaveTables[0][m] = {square at 4096, sine at 8192}
//   MipWaveTables[1][m] = {square at 4096, saw at 6144}
// Level L holds only the partials below half its size.
inline constexpr int kMipLevels = 10;
inline constexpr int kMipPairs = 2058;
extern const int16_t MipWaveTables[2][kMipPairs][2];

// First pair of each level.
inline constexpr int32_t MipLevelStart[kMipLevels] = {
    0, 1025, 1538, 1795, 1924, 1989, 2022, 2039, 2048, 2053};
// 16 - log2(level size): a 32-bit phase reads entry phase >> (16 + shift).
inline constexpr int32_t MipLevelShift[kMipLevels] = {
    6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

} // namespace Korvane::fw_dsp
