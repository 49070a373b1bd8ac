#include "jucekorvanelib/Preset/PresetValidator.h"

// The registry of the sound designers whose presets the maker publishes, all
// of them persons (among them every full name of the hardware units'
// designer table, so that a preset read back from a unit validates).

namespace Korvane::JuceKorvaneLib {

const std::unordered_set<std::string>& SoundDesignerNames()
{
    static const std::unordered_set<std::string> names = {
        "Ada Marlowe", "Bruno Castel", "Celia Hartmann", "Dario Lenz", "Elin Sorvik", "Felix Aubry",
        "Greta Nakamura",
        // the hardware units' designer table
        "Orla Venmoor", "Teodor Quillan", "Marisol Fenwhistle", "Ingram Solvay-Dretch", "Yuki Brannolt",
        "Bastiaan Corvelle", "Perpetua Haldane-Rusk", "Lev Marrowind", "Esmeralda Quintavell", "Rune Oskarvik",
        "Cassian Wolderby",
    };
    return names;
}

namespace {
// Built when the module loads, like the other preset vocabularies.
[[maybe_unused]] const bool kSoundDesignersBuilt = (SoundDesignerNames(), true);
} // namespace

} // namespace Korvane::JuceKorvaneLib
