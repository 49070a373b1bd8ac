#pragma once
// Band-limited single-cycle waves of the basic oscillator kernels.
//
// Every wave is one period of 512 signed 16-bit samples (entry k at phase
// 2*pi*k/512, no guard entry: an interpolating reader wraps from entry 511 to
// entry 0 itself), drawn at 0.8 of full scale 32767. The tables are constant
// data, valid from the moment the module is loaded and read by any thread
// without locks.

#include <cstdint>

namespace Korvane::fw_dsp {

inline constexpr int kBasicWaveLength = 512;
inline constexpr int kBasicWaveShapes = 4;   // rows of BasicWaveTables
inline constexpr int kBasicWaveColumns = 32; // pitch bands of four notes each

// Rows of BasicWaveTables.
enum BasicWaveShape : int {
  kBasicWaveSaw = 0,
  kBasicWaveSquare = 1,
  kBasicWaveTriangle = 2,
  kBasicWaveSine = 3,
};

// Number of partials summed in each band-limited table, widest band first.
inline constexpr int kSawSquarePartialCount = 13;
inline constexpr int kTrianglePartialCount = 7;
inline constexpr int kSawSquarePartials[kSawSquarePartialCount] = {
    256, 192, 153, 121, 96, 76, 60, 48, 38, 24, 15, 9, 3};
inline constexpr int kTrianglePartials[kTrianglePartialCount] = {
    256, 192, 121, 76, 48, 24, 9};

// The band-limited tables, in the order of the partial counts above
// (a period cannot hold partial 256, so the 256-partial tables hold 1 to 255).
extern const int16_t BandLimitedSaw[kSawSquarePartialCount][kBasicWaveLength];
extern const int16_t BandLimitedSquare[kSawSquarePartialCount][kBasicWaveLength];
extern const int16_t BandLimitedTriangle[kTrianglePartialCount][kBasicWaveLength];

// One period of a sine, also the whole sine row of BasicWaveTables and the top
// six triangle columns.
extern const int16_t SineTable[kBasicWaveLength];

// [shape][column]: the period whose partials stay below the 48 kHz Nyquist
// limit of the 96 kHz voice rate for the notes 4*column .. 4*column + 3.
extern const int16_t* const BasicWaveTables[kBasicWaveShapes][kBasicWaveColumns];

// Column of BasicWaveTables for a note number in semitones (69 = 440 Hz):
// the note truncated toward zero to a 64-bit integer, shifted right
// arithmetically by 2, low 5 bits kept. Notes outside 0..127 wrap around the
// 32 columns. A note that is not a number or does not fit a 64-bit integer
// gives column 0 rather than an undefined conversion.
inline int BasicWaveColumn(double note) noexcept {
  if (!(note > -9.0e18 && note < 9.0e18))
    return 0;
  return static_cast<int>((static_cast<int64_t>(note) >> 2) & 31);
}

} // namespace Korvane::fw_dsp
