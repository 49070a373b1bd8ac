#pragma once
// Note-indexed coefficients of a bilinear one-pole lowpass whose -3 dB point
// is the note's frequency (69 = 440 Hz), in Q30 fixed point (1.0 = 2^30):
//   y[n] = gain * (x[n] + x[n-1]) + pole * y[n-1]
// Per rate: 138 poles followed directly by 138 gains, so the gain of note i
// sits kOnePoleGainOffset entries after its pole. Entry 0 is a holding filter
// (pole 1.0, gain 0); entry 137 is 0 in both halves, read with weight 0 by an
// interpolating reader at note 136. Constant data, read without locks.

#include <cstdint>

namespace Korvane::fw_dsp {

inline constexpr int kOnePoleNoteEntries = 138;
inline constexpr int kOnePoleGainOffset = kOnePoleNoteEntries;
inline constexpr int kOnePoleMaxNote = 136;
inline constexpr int32_t kOnePoleOne = 1 << 30;

// First index of OnePoleNoteTables.
enum OnePoleRate : int {
  kOnePoleRate96k = 0,
  kOnePoleRate48k = 1,
};

extern const int32_t OnePoleNoteTables[2][2 * kOnePoleNoteEntries];

} // namespace Korvane::fw_dsp
