#pragma once
// Names shared by the sound-design exports and imports.
#include <string>

#include "jucekorvanelib/Preset/PresetData.h"
#include "jucekorvanelib/debug/DebugToolNames.h"

namespace Korvane::JuceKorvaneLib::SoundDesignManager {

// The preset-library host, whose presets hold instruments in slots.
inline constexpr int32_t kHostProductId = 60;

// Column separator of the pack tables (comments carry "." in its place).
using Debug::ToolNames::kCsvSeparator;
// The list of issues of an in-app package that did not convert cleanly.
extern const char* const kConversionInvalidFile;

// "<product display name>/Factory|User/<pack>/<name>", '/' separators: the
// form of the comments table, read back under the presets root.
std::string RelativePresetPathUnderProduct(const PresetDataId& id);

// A reference taken from an imported file that stays below the folder it is
// relative to: not empty, not absolute, no drive letter, no "." or ".."
// component.
bool IsSafeRelativeReference(const std::string& reference);

}  // namespace Korvane::JuceKorvaneLib::SoundDesignManager
