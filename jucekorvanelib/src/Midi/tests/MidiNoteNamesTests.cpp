// Note names both ways, with the values just outside the notes.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "jucekorvanelib/Midi/MidiNoteNames.h"

using namespace Korvane::JuceKorvaneLib;

TEST(MidiNoteNames, NamesOfNotesAndOfWhatIsNoNote)
{
    // Octaves start at -2 and change every twelve notes: 60 / 12 is 5, less 2 gives C3. Numbers
    // outside 0 to 127 have an empty name.
    const std::pair<long long, const char*> cases[] = {
        {0, "C-2"}, {11, "B-2"}, {12, "C-1"}, {13, "C#-1"}, {24, "C0"}, {59, "B2"}, {60, "C3"},
        {61, "C#3"}, {69, "A3"}, {120, "C8"}, {127, "G8"}, {128, ""}, {255, ""}, {-1, ""}};
    for (const auto& [note, name] : cases)
        EXPECT_EQ(MidiNoteName(note), name) << note;
    size_t longest = 0;
    // Starts above the longest possible name, so the first comparison replaces it.
    size_t shortest = 10;
    for (const std::string& name : kMidiNoteNames)
    {
        longest = std::max(longest, name.size());
        shortest = std::min(shortest, name.size());
    }
    EXPECT_EQ(shortest, 2u);
    EXPECT_EQ(longest, 4u);
}

TEST(MidiNoteNames, NamesReadBackExactly)
{
    // Lower case, flats and trailing spaces are refused. G#8 is well formed but would be note 128.
    const std::pair<const char*, std::optional<int>> cases[] = {
        {"C#-1", 13}, {"G8", 127}, {"C-2", 0}, {"C3", 60}, {"c3", std::nullopt}, {"Db3", std::nullopt},
        {"G#8", std::nullopt}, {"", std::nullopt}, {"C3 ", std::nullopt}};
    for (const auto& [name, note] : cases)
        EXPECT_EQ(MidiNoteFromName(name), note) << name;
    // Every valid note must survive the round trip.
    for (int n = 0; n < 128; ++n)
        EXPECT_EQ(MidiNoteFromName(MidiNoteName(n)), n);
}
