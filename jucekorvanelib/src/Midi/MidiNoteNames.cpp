#include "jucekorvanelib/Midi/MidiNoteNames.h"

#include <algorithm>
#include <map>

namespace Korvane::JuceKorvaneLib {

const std::array<std::string, 128> kMidiNoteNames = [] {
    std::array<std::string, 128> all;
    for (int n = 0; n < 128; ++n)
        all[static_cast<size_t>(n)] = std::string(kPitchClassNames[n % 12]) + std::to_string(n / 12 - 2);
    return all;
}();

std::string MidiNoteName(long long note)
{
    return note >= 0 && note < 128 ? kMidiNoteNames[static_cast<size_t>(note)] : std::string();
}

std::optional<int> MidiNoteFromName(const std::string& name)
{
    static const std::map<std::string, int> notes = [] {
        std::map<std::string, int> all;
        for (int n = 0; n < 128; ++n)
            all.emplace(kMidiNoteNames[static_cast<size_t>(n)], n);
        return all;
    }();
    const auto it = notes.find(name);
    return it == notes.end() ? std::nullopt : std::optional<int>(it->second);
}

namespace {
// The reverse map is built at load as well, after the names above.
[[maybe_unused]] const bool kNoteNamesBuilt = (MidiNoteFromName(std::string()), true);
} // namespace

} // namespace Korvane::JuceKorvaneLib
