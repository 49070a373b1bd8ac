// Played notes through the whole engine: a table of note scenarios, each a
// few engine blocks of parameter changes and MIDI keys, with the voice layer
// reports and the host MIDI notes every block must give. Shared by the
// product-engine fixture (which also sees the layer reports) and the dlopen
// harness (which sees what a host sees: the MIDI output).
//
// Parameters are named as the engine reports them; each driver turns the
// name into its engine id. Stepped parameters are set at step k of N as the
// normalized value k / (N - 1).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace notecases {

struct ParamSet {
    const char* name;
    float normalized;
};

// One incoming MIDI message.
struct Key {
    std::uint8_t status;
    std::uint8_t data1;
    std::uint8_t data2;
};

// One voice layer report: layer 0..11, trigger kind, note; the aftertouch
// value is checked when it is not -1.
struct Report {
    int layer;
    int kind;
    int note;
    int aftertouch = -1;
};

// One host MIDI note event: status 0x90 or 0x80 and the note.
struct Note {
    std::uint8_t status;
    std::uint8_t note;
    bool operator==(const Note& o) const { return status == o.status && note == o.note; }
};

struct Block {
    std::vector<ParamSet> params;  // set before the block
    std::vector<Key> keys;         // the block's MIDI input
    std::vector<Report> reports;   // the layer reports of the block, in order
    std::vector<Note> midi;        // the host MIDI notes of the block, in order
    // true: the block's first reports must be `reports`; more may follow
    // (a hard reset re-applies every setting, which reports more layers).
    bool reportsArePrefix = false;
};

struct Case {
    const char* name;
    // Set after one block in the start-up settings, then a few silent
    // blocks run before the case's blocks.
    std::vector<ParamSet> setup;
    std::vector<Block> blocks;
};

// Trigger kinds of a layer report.
enum : int { kAttack = 1, kRelease = 2, kLegato = 3, kRetrigger = 4, kKill = 5, kAftertouch = 6 };

inline Key On(int note, int velocity = 100)
{
    return {0x90, static_cast<std::uint8_t>(note), static_cast<std::uint8_t>(velocity)};
}
inline Key Off(int note) { return {0x80, static_cast<std::uint8_t>(note), 0}; }
inline Key OnZero(int note) { return {0x90, static_cast<std::uint8_t>(note), 0}; }
inline Key PolyPressure(int note, int pressure)
{
    return {0xA0, static_cast<std::uint8_t>(note), static_cast<std::uint8_t>(pressure)};
}
inline Note NOn(int note) { return {0x90, static_cast<std::uint8_t>(note)}; }
inline Note NOff(int note) { return {0x80, static_cast<std::uint8_t>(note)}; }

// Step k of a stepped parameter of n steps.
inline float Step(int k, int n) { return static_cast<float>(k) / static_cast<float>(n - 1); }

// "Kbd_Chord_Offset_n" runs over 255 steps from -127 semitones.
inline float ChordOffset(int semitones) { return Step(semitones + 127, 255); }

inline ParamSet NoteMode(int k) { return {"Gen_NoteMode", Step(k, 4)}; }       // 0 mono .. 3 poly on 12 layers
inline ParamSet UnisonMode(int k) { return {"Gen_UnisonMode", Step(k, 3)}; }
inline ParamSet PolyAlloc(int k) { return {"Gen_PolyAlloc", Step(k, 3)}; }     // 0 rotate, 1 same note, 2 lowest
inline ParamSet PolySteal(int k) { return {"Gen_PolySteal", Step(k, 3)}; }     // 0 oldest, 1 quietest, 2 released
inline ParamSet Legato(int k) { return {"Gen_LegatoMode", Step(k, 2)}; }
inline ParamSet UnisonCount(int notes) { return {"Gen_UnisonCount", Step(notes - 2, 5)}; }  // 2..6 notes per key
inline ParamSet Sustain(bool down) { return {"VST3_CtrlSustainOnOff", down ? 1.0f : 0.0f}; }

// A major triad on every key: chord length 3 (step 1 of 7), offsets +4 and +7.
inline std::vector<ParamSet> TriadChord(std::vector<ParamSet> mode)
{
    mode.push_back({"Kbd_Chord_Length", Step(1, 7)});
    mode.push_back({"Kbd_Chord_Offset_0", ChordOffset(4)});
    mode.push_back({"Kbd_Chord_Offset_1", ChordOffset(7)});
    mode.push_back({"Kbd_Chord_En", 1.0f});
    return mode;
}

// Every layer released then killed, with the note each one holds (a layer
// never played keeps the start note 60).
inline std::vector<Report> ReleaseThenKillAll(const std::map<int, int>& notes)
{
    std::vector<Report> r;
    for (int kind : {kRelease, kKill})
        for (int i = 0; i < 12; ++i) {
            const auto it = notes.find(i);
            r.push_back({i, kind, it != notes.end() ? it->second : 60});
        }
    return r;
}

inline const std::vector<Case>& Cases()
{
    static const std::vector<Case> cases = {
        // --- mono ----------------------------------------------------------
        {"mono: a second key retriggers, its release returns to the held key",
         {NoteMode(0)},
         {
             {{}, {On(60)}, {{0, kAttack, 60}}, {NOn(60)}},
             {{}, {On(64)}, {{0, kRetrigger, 64}}, {NOff(60), NOn(64)}},
             {{}, {Off(64)}, {{0, kRetrigger, 60}}, {NOff(64), NOn(60)}},
             {{}, {Off(60)}, {{0, kRelease, 60}}, {NOff(60)}},
         }},
        {"mono legato: the note moves without retrigger",
         {NoteMode(0), Legato(1)},
         {
             {{}, {On(60)}, {{0, kAttack, 60}}, {NOn(60)}},
             {{}, {On(64)}, {{0, kLegato, 64}}, {NOff(60), NOn(64)}},
             {{}, {Off(64)}, {{0, kLegato, 60}}, {NOff(64), NOn(60)}},
             {{}, {OnZero(60)}, {{0, kRelease, 60}}, {NOff(60)}},
         }},
        {"mono: two keys in one block attack twice; a key that is not current ends nothing",
         {NoteMode(0)},
         {
             {{}, {On(60), On(64)}, {{0, kAttack, 60}, {0, kAttack, 64}}, {NOn(60), NOff(60), NOn(64)}},
             {{}, {Off(60)}, {}, {}},
             {{}, {Off(64)}, {{0, kRelease, 64}}, {NOff(64)}},
         }},
        // --- poly: free-layer policies ---------------------------------------
        // The rotation position starts at 0 after the mono start-up, so the
        // first poly note takes layer 1.
        {"poly, rotate: a new note takes the next layer in turn",
         {NoteMode(2), PolyAlloc(0)},
         {
             {{}, {On(48)}, {{1, kAttack, 48}}, {NOn(48)}},
             {{}, {On(50)}, {{2, kAttack, 50}}, {NOn(50)}},
             {{}, {Off(48), Off(50)}, {{1, kRelease, 48}, {2, kRelease, 50}}, {NOff(48), NOff(50)}},
             {{}, {On(50)}, {{3, kAttack, 50}}, {NOn(50)}},
         }},
        {"poly, same note first: a key goes back to the free layer that last played it",
         {NoteMode(2), PolyAlloc(1)},
         {
             {{}, {On(48)}, {{1, kAttack, 48}}, {NOn(48)}},
             {{}, {On(50)}, {{2, kAttack, 50}}, {NOn(50)}},
             {{}, {Off(48), Off(50)}, {{1, kRelease, 48}, {2, kRelease, 50}}, {NOff(48), NOff(50)}},
             {{}, {On(50)}, {{2, kAttack, 50}}, {NOn(50)}},
         }},
        {"poly, lowest free: a new note takes the lowest free layer",
         {NoteMode(2), PolyAlloc(2)},
         {
             {{}, {On(48)}, {{0, kAttack, 48}}, {NOn(48)}},
             {{}, {On(50)}, {{1, kAttack, 50}}, {NOn(50)}},
             {{}, {Off(48), Off(50)}, {{0, kRelease, 48}, {1, kRelease, 50}}, {NOff(48), NOff(50)}},
             {{}, {On(50)}, {{0, kAttack, 50}}, {NOn(50)}},
         }},
        {"poly: re-striking a held key retriggers its own layer",
         {NoteMode(2), PolyAlloc(2)},
         {
             {{}, {On(60)}, {{0, kAttack, 60}}, {NOn(60)}},
             {{}, {On(60, 90)}, {{0, kRetrigger, 60}}, {NOff(60), NOn(60)}},
             {{}, {Off(60)}, {{0, kRelease, 60}}, {NOff(60)}},
             {{}, {Off(60)}, {}, {}},
         }},
        {"poly on 12 layers: a seventh key takes a second layer instead of stealing",
         {NoteMode(3), PolyAlloc(0)},
         {
             {{},
              {On(60), On(61), On(62), On(63), On(64), On(65), On(66)},
              {{1, kAttack, 60},
               {2, kAttack, 61},
               {3, kAttack, 62},
               {4, kAttack, 63},
               {5, kAttack, 64},
               {6, kAttack, 65},
               {7, kAttack, 66}},
              {NOn(60), NOn(61), NOn(62), NOn(63), NOn(64), NOn(65), NOn(66)}},
             {{},
              {Off(66), Off(60)},
              {{7, kRelease, 66}, {1, kRelease, 60}},
              {NOff(66), NOff(60)}},
         }},
        // --- poly: steal policies (six keys hold all layers) -----------------
        {"steal oldest: the oldest layer is taken, never the lowest key",
         {NoteMode(2), PolyAlloc(2), PolySteal(0)},
         {
             {{},
              {On(60, 10), On(62, 100), On(64, 30), On(65, 90), On(67, 80), On(69, 70)},
              {{0, kAttack, 60}, {1, kAttack, 62}, {2, kAttack, 64}, {3, kAttack, 65}, {4, kAttack, 67},
               {5, kAttack, 69}},
              {NOn(60), NOn(62), NOn(64), NOn(65), NOn(67), NOn(69)}},
             {{}, {On(71)}, {{1, kRetrigger, 71}}, {NOff(62), NOn(71)}},
             {{}, {Off(62)}, {}, {}},
             {{}, {Off(71)}, {{1, kRelease, 71}}, {NOff(71)}},
         }},
        {"steal quietest: the softest layer is taken, never the lowest key",
         {NoteMode(2), PolyAlloc(2), PolySteal(1)},
         {
             {{},
              {On(60, 10), On(62, 100), On(64, 30), On(65, 90), On(67, 80), On(69, 70)},
              {{0, kAttack, 60}, {1, kAttack, 62}, {2, kAttack, 64}, {3, kAttack, 65}, {4, kAttack, 67},
               {5, kAttack, 69}},
              {NOn(60), NOn(62), NOn(64), NOn(65), NOn(67), NOn(69)}},
             {{}, {On(71)}, {{2, kRetrigger, 71}}, {NOff(64), NOn(71)}},
         }},
        {"steal released only: no sounding note is cut; a layer released in the block is reused",
         {NoteMode(2), PolyAlloc(2), PolySteal(2)},
         {
             {{},
              {On(60, 10), On(62, 100), On(64, 30), On(65, 90), On(67, 80), On(69, 70)},
              {{0, kAttack, 60}, {1, kAttack, 62}, {2, kAttack, 64}, {3, kAttack, 65}, {4, kAttack, 67},
               {5, kAttack, 69}},
              {NOn(60), NOn(62), NOn(64), NOn(65), NOn(67), NOn(69)}},
             {{}, {On(71)}, {}, {}},
             {{}, {Off(71)}, {}, {}},
             {{}, {Off(65), On(72)}, {{3, kRelease, 65}, {3, kRetrigger, 72}}, {NOff(65), NOn(72)}},
         }},
        // --- unison ----------------------------------------------------------
        {"poly unison: a key plays four layers, its release ends them all",
         {NoteMode(1), UnisonMode(1), UnisonCount(4)},
         {
             {{},
              {On(60)},
              {{1, kAttack, 60}, {2, kAttack, 60}, {3, kAttack, 60}, {4, kAttack, 60}},
              {NOn(60), NOn(60), NOn(60), NOn(60)}},
             {{},
              {Off(60)},
              {{1, kRelease, 60}, {2, kRelease, 60}, {3, kRelease, 60}, {4, kRelease, 60}},
              {NOff(60), NOff(60), NOff(60), NOff(60)}},
         }},
        {"mono unison: the group of four layers follows the last key",
         {NoteMode(1), UnisonMode(0), UnisonCount(4)},
         {
             {{},
              {On(60)},
              {{0, kAttack, 60}, {1, kAttack, 60}, {2, kAttack, 60}, {3, kAttack, 60}},
              {NOn(60), NOn(60), NOn(60), NOn(60)}},
             {{},
              {On(64)},
              {{0, kRetrigger, 64}, {1, kRetrigger, 64}, {2, kRetrigger, 64}, {3, kRetrigger, 64}},
              {NOff(60), NOn(64), NOff(60), NOn(64), NOff(60), NOn(64), NOff(60), NOn(64)}},
             {{},
              {Off(64)},
              {{0, kRetrigger, 60}, {1, kRetrigger, 60}, {2, kRetrigger, 60}, {3, kRetrigger, 60}},
              {NOff(64), NOn(60), NOff(64), NOn(60), NOff(64), NOn(60), NOff(64), NOn(60)}},
             {{},
              {Off(60)},
              {{0, kRelease, 60}, {1, kRelease, 60}, {2, kRelease, 60}, {3, kRelease, 60}},
              {NOff(60), NOff(60), NOff(60), NOff(60)}},
         }},
        {"unison on 12 layers: a key plays four layers of the twelve",
         {NoteMode(1), UnisonMode(2), UnisonCount(4)},
         {
             {{},
              {On(60)},
              {{1, kAttack, 60}, {2, kAttack, 60}, {3, kAttack, 60}, {4, kAttack, 60}},
              {NOn(60), NOn(60), NOn(60), NOn(60)}},
             {{},
              {Off(60)},
              {{1, kRelease, 60}, {2, kRelease, 60}, {3, kRelease, 60}, {4, kRelease, 60}},
              {NOff(60), NOff(60), NOff(60), NOff(60)}},
         }},
        // --- chords ------------------------------------------------------------
        {"poly chord: a key plays its triad, its release ends it",
         TriadChord({NoteMode(2), PolyAlloc(2)}),
         {
             {{},
              {On(60)},
              {{0, kAttack, 60}, {1, kAttack, 64}, {2, kAttack, 67}},
              {NOn(60), NOn(64), NOn(67)}},
             {{},
              {Off(60)},
              {{0, kRelease, 60}, {1, kRelease, 64}, {2, kRelease, 67}},
              {NOff(60), NOff(64), NOff(67)}},
         }},
        {"mono chord: the triad moves with the last key",
         TriadChord({NoteMode(0)}),
         {
             {{},
              {On(60)},
              {{0, kAttack, 60}, {1, kAttack, 64}, {2, kAttack, 67}},
              {NOn(60), NOn(64), NOn(67)}},
             {{},
              {On(62)},
              {{0, kRetrigger, 62}, {1, kRetrigger, 66}, {2, kRetrigger, 69}},
              {NOff(60), NOn(62), NOff(64), NOn(66), NOff(67), NOn(69)}},
             {{},
              {Off(60)},
              {},
              {}},
             {{},
              {Off(62)},
              {{0, kRelease, 62}, {1, kRelease, 66}, {2, kRelease, 69}},
              {NOff(62), NOff(66), NOff(69)}},
         }},
        // --- scales ------------------------------------------------------------
        {"major scale: keys move to the scale; two keys on one scale note share a layer",
         {NoteMode(2), PolyAlloc(2), {"Kbd_Scale", Step(2, 9)}},
         {
             {{}, {On(61)}, {{0, kAttack, 60}}, {NOn(60)}},
             {{}, {On(66)}, {{1, kAttack, 65}}, {NOn(65)}},
             {{}, {Off(61), Off(66)}, {{0, kRelease, 60}, {1, kRelease, 65}}, {NOff(60), NOff(65)}},
             {{}, {On(60), On(61)}, {{0, kAttack, 60}, {0, kRetrigger, 60}}, {NOn(60), NOff(60), NOn(60)}},
             {{}, {Off(61)}, {{0, kRelease, 60}}, {NOff(60)}},
             {{}, {Off(60)}, {}, {}},
         }},
        {"major scale on D: the root shifts the scale",
         {NoteMode(2), PolyAlloc(2), {"Kbd_Scale", Step(2, 9)}, {"Kbd_Root", Step(2, 12)}},
         {
             {{}, {On(63), On(66)}, {{0, kAttack, 62}, {1, kAttack, 66}}, {NOn(62), NOn(66)}},
             {{}, {Off(63), Off(66)}, {{0, kRelease, 62}, {1, kRelease, 66}}, {NOff(62), NOff(66)}},
         }},
        // --- sustain -------------------------------------------------------------
        {"sustain: released keys sound on until the pedal goes up; a re-struck one retriggers",
         {NoteMode(2), PolyAlloc(2)},
         {
             {{}, {On(60)}, {{0, kAttack, 60}}, {NOn(60)}},
             {{Sustain(true)}, {Off(60)}, {}, {}},
             {{}, {On(60)}, {{0, kRetrigger, 60}}, {NOff(60), NOn(60)}},
             {{}, {Off(60)}, {}, {}},
             {{}, {On(64)}, {{1, kAttack, 64}}, {NOn(64)}},
             {{Sustain(false)}, {}, {{0, kRelease, 60}}, {NOff(60)}},
             {{}, {Off(64)}, {{1, kRelease, 64}}, {NOff(64)}},
         }},
        {"mono sustain: the pedal holds the mono note",
         {NoteMode(0)},
         {
             {{Sustain(true)}, {On(60)}, {{0, kAttack, 60}}, {NOn(60)}},
             {{}, {Off(60)}, {}, {}},
             {{Sustain(false)}, {}, {{0, kRelease, 60}}, {NOff(60)}},
         }},
        // --- aftertouch ------------------------------------------------------------
        {"aftertouch: channel pressure reaches every layer, poly pressure its key; no MIDI",
         {NoteMode(2), PolyAlloc(2)},
         {
             {{}, {On(60), On(64)}, {{0, kAttack, 60}, {1, kAttack, 64}}, {NOn(60), NOn(64)}},
             {{{"VST3_AfterTouch", 0.5f}},
              {},
              {{0, kAftertouch, 60, 16383},
               {1, kAftertouch, 64, 16383},
               {2, kAftertouch, 60, 16383},
               {3, kAftertouch, 60, 16383},
               {4, kAftertouch, 60, 16383},
               {5, kAftertouch, 60, 16383}},
              {}},
             {{}, {PolyPressure(64, 100)}, {{1, kAftertouch, 64, 25801}}, {}},
             {{}, {Off(60), Off(64)}, {{0, kRelease, 60}, {1, kRelease, 64}}, {NOff(60), NOff(64)}},
         }},
        // --- all notes off -----------------------------------------------------------
        {"panic: every layer is released and killed; only sounding notes get a note-off",
         {NoteMode(2), PolyAlloc(2)},
         {
             {{}, {On(60), On(64), On(67)}, {{0, kAttack, 60}, {1, kAttack, 64}, {2, kAttack, 67}},
              {NOn(60), NOn(64), NOn(67)}},
             {{{"Panic", 1.0f}}, {}, ReleaseThenKillAll({{0, 60}, {1, 64}, {2, 67}}), {NOff(60), NOff(64), NOff(67)},
              true},
             {{{"Panic", 0.0f}}, {Off(60), Off(64), Off(67)}, {}, {}},
         }},
    };
    return cases;
}

// The host note stream is well formed when every note-off ends a note that
// is sounding (counted per note number, since several layers may play one
// note) and no note-on has velocity 0. Returns the first fault, or empty.
inline std::string CheckNoteStream(const std::vector<Key>& events, std::map<int, int>& sounding)
{
    for (std::size_t i = 0; i < events.size(); ++i) {
        const Key& e = events[i];
        const int type = e.status & 0xF0;
        if (type == 0x90 && e.data2 == 0)
            return "event " + std::to_string(i) + ": note-on with velocity 0 for note " + std::to_string(e.data1);
        if (type == 0x90) {
            ++sounding[e.data1];
        } else if (type == 0x80) {
            if (sounding[e.data1] <= 0)
                return "event " + std::to_string(i) + ": note-off for note " + std::to_string(e.data1) +
                       " that is not sounding";
            --sounding[e.data1];
        }
    }
    return {};
}

inline int SoundingCount(const std::map<int, int>& sounding)
{
    int n = 0;
    for (const auto& [note, count] : sounding)
        n += count;
    return n;
}

}  // namespace notecases
