#pragma once
// The names of the 128 MIDI notes: the pitch class (sharps only) followed by
// the octave, note 60 being "C3" and note 0 "C-2". The names are built once
// at start-up, the table from name to note on its first use.
#include <array>
#include <optional>
#include <string>
#include <unordered_map>

namespace Korvane::JuceKorvaneLib {

// The twelve pitch classes, from C.
inline constexpr const char* kPitchClassNames[12] = {"C",  "C#", "D",  "D#", "E",  "F",
                                                     "F#", "G",  "G#", "A",  "A#", "B"};

// Index = note number.
extern const std::array<std::string, 128> kMidiNoteNames;
// The name of a note; empty for anything outside 0 to 127.
std::string MidiNoteName(long long note);
// The 128 names to their note numbers: built on the first call, then kept
// (and never changed) for the process's life.
const std::unordered_map<std::string, int>& MidiNoteNumbersByName();
// The note a name stands for, compared exactly (no lower case, no flats).
std::optional<int> MidiNoteFromName(const std::string& name);

} // namespace Korvane::JuceKorvaneLib
