#pragma once
// Where the instrument's init ("default") sound comes from: the user's own
// default preset first, then the product's featured presets, then the first
// factory preset of a bank; and the reading of that file.
#include <string>

#include "jucekorvanelib/Preset/PresetData.h"

namespace Korvane::WrapperLib {

// The init preset's path: complete for the user's default preset, relative
// to the presets root otherwise; empty when none is found.
std::string FindInitPresetPath(const std::string& productName, const std::string& presetsRoot,
                               const std::string& featuredFileName, const std::string& bankName);

// Reads and cleans up the preset at `path` (absolute, or relative to the
// presets root only). False, logged, when nothing could be read.
bool LoadInitPreset(const std::string& path, const std::string& presetsRoot, JuceKorvaneLib::PresetData& target);

} // namespace Korvane::WrapperLib
