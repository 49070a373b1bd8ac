#include "jucekorvanelib/Midi/MidiNoteNames.h"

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

const std::unordered_map<std::string, int>& MidiNoteNumbersByName()
{
    static const std::unordered_map<std::string, int> notes = [] {
        std::unordered_map<std::string, int> all;
        for (int n = 0; n < 128; ++n)
            all.emplace(kMidiNoteNames[static_cast<size_t>(n)], n);
        return all;
    }();
    return notes;
}

std::optional<int> MidiNoteFromName(const std::string& name)
{
    const auto& notes = MidiNoteNumbersByName();
    const auto it = notes.find(name);
    return it == notes.end() ? std::nullopt : std::optional<int>(it->second);
}

} // namespace Korvane::JuceKorvaneLib
