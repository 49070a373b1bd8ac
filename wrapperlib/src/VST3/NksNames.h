#pragma once
// The waveform and filter-shape vocabulary an NKS host understands, in the
// host's order.
#include <array>
#include <cstddef>

namespace Korvane::WrapperLib {

inline constexpr std::array<const char*, 21> NKSWaveformNames{
    "default",  "sine",      "square",     "square2",    "square3",    "square4", "triangle",
    "triangle2", "triangle3", "triangle4", "saw",        "saw2",       "saw3",    "saw4",
    "noise",    "pwm",       "wavetable",  "wavetable2", "wavetable3", "wavetable4", "complex"};

inline constexpr std::array<const char*, 16> NKSFilterShapeNames{
    "default",    "hi_pass",         "resonant_hi_pass", "lo_pass",           "resonant_lo_pass", "band_pass",
    "all_pass",   "bell",            "prop_q",           "band_shelf",        "analog_lo_shelf",  "analog_hi_shelf",
    "baxandall_lo_shelf", "baxandall_hi_shelf", "comb",  "band_reject"};

// The waveform names the metadata export writes.
namespace NksWaveform {
inline constexpr std::size_t kDefault = 0;
inline constexpr std::size_t kSine = 1;
inline constexpr std::size_t kSquare = 2;
inline constexpr std::size_t kTriangle = 6;
inline constexpr std::size_t kSaw = 10;
inline constexpr std::size_t kSaw2 = 11;
inline constexpr std::size_t kSaw3 = 12;
inline constexpr std::size_t kNoise = 14;
} // namespace NksWaveform

} // namespace Korvane::WrapperLib
