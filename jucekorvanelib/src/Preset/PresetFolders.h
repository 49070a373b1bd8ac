#pragma once
// Where presets live: the presets root (with its "Factory" and "User" trees),
// the hardware presets folder and the default preset file.
//
// Paths are returned in the file system's own form ('/' separators only), so
// they can be joined and opened as they are.
#include <string>

namespace Korvane::JuceKorvaneLib {

// <resources>/preset when it exists, else <program data>/Korvane/Presets when
// that exists, else <resources>/preset, created.
std::string GetPresetsRootFolder();
// <program data>/Korvane/Presets: the presets root that lives outside the
// plug-in bundle (an installer creates it; nothing here creates it).
std::string GetProgramDataPresetsFolder();
// <resources>/HardwarePresets, created when missing.
std::string GetHardwarePresetsFolder();
// <resources>/tmp/defaultpreset<suffix>.pref; the suffix only for effects.
std::string GetDefaultPresetPath(const std::string& suffix);

} // namespace Korvane::JuceKorvaneLib
