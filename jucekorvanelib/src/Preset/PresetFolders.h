#pragma once
// Where presets live: the presets root (with its "Factory" and "User" trees),
// the hardware presets folder and the default preset file.
//
// Paths are returned in the file system's own form ('/' separators only), so
// they can be joined and opened as they are.
#include <string>

namespace Korvane::JuceKorvaneLib {

// <resources>/preset when one is installed there, else <program
// data>/Korvane/Presets, created when missing. Nothing is ever created in the
// resources: without a program-data folder the answer is <resources>/preset,
// which then does not exist.
std::string GetPresetsRootFolder();
// <program data>/Korvane/Presets: the presets root that lives outside the
// plug-in bundle, with the preset database and the tags beside the presets.
std::string GetProgramDataPresetsFolder();
// <program data>/Korvane/<product>: the product's own per-user files (its
// preferences, MIDI configurations, hardware presets, files it hands out);
// empty without a program-data folder. Not created here.
std::string GetUserProductFolder();
// <program data>/Korvane/<product>/HardwarePresets (<resources>/HardwarePresets
// without a program-data folder), created when missing.
std::string GetHardwarePresetsFolder();
// Where the opening preset the user chose is saved:
// <program data>/Korvane/<product>/tmp/defaultpreset<suffix>.pref
// (<resources>/tmp/... without a program-data folder); the suffix only for
// effects.
std::string GetDefaultPresetPath(const std::string& suffix);
// <resources>/tmp/defaultpreset<suffix>.pref, where earlier versions saved it:
// read while the user's own file does not exist, never written.
std::string GetInstalledDefaultPresetPath(const std::string& suffix);

} // namespace Korvane::JuceKorvaneLib
