#pragma once
// What the transfer to the unit needs to know of a preset: the engine of its
// first oscillator and, for the wavetable and sample engines, the local file
// that oscillator plays.
#include <cstdint>
#include <optional>

#include "hwstorage/StandardPaths.h"
#include "jucekorvanelib/Preset/PresetData.h"

namespace Korvane::Quirvel::HardwarePresetUtils {

inline constexpr uint16_t kWavetableEngine = 15;
inline constexpr uint16_t kFirstSampleEngine = 16;
inline constexpr uint16_t kLastEngine = 23;

// "Osc1_Type" × 24, truncated and clamped to 0..23; throws std::out_of_range
// when the preset has no "Osc1_Type".
uint16_t GetOsc1TypeIndex(const JuceKorvaneLib::PresetData& preset);
// The file of oscillator 1's sample (engines 16 to 23) or wavetable (15);
// none for the other engines, and none (logged) when the preset names no
// file for them.
std::optional<Hardware::LocalPath> GetSamplePath(const JuceKorvaneLib::PresetData& preset);

} // namespace Korvane::Quirvel::HardwarePresetUtils
