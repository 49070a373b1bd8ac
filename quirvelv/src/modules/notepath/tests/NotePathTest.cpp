/*
 * Drives the complete note path through a rig with fake parameter models and checks three views of
 * the result: the layer reports, the host note stream and the fields of the path's stages. Each
 * test builds its own rig, and most configure it first, which reads the models, opens a new block
 * and empties both recordings, so that expected lists start from nothing. Events then enter as
 * keys, sequencer records, pedal moves or parameter changes. Where a test calls EndBlock between
 * events, the next one counts as the first of a new block, which changes the trigger kinds
 * reported. The checks run from fixed tables and short scenarios to long pseudo-random streams and
 * two paths on parallel threads.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <thread>

#include "NotePathFixture.h"

namespace {

// True when every note-off closes a note that is on and no note is switched
// on twice without a note-off between (per note number).
::testing::AssertionResult WellFormed(const std::vector<HostNote>& stream)
{
    // Open note-ons per note number. Looking up a number not seen before creates it at 0, so a
    // note-off that comes first fails the test for silent notes too.
    std::map<int, int> on;
    for (std::size_t i = 0; i < stream.size(); ++i) {
        const HostNote& e = stream[i];
        if (e.note < 0 || e.note > 127 || e.velocity < 0 || e.velocity > 127)
            return ::testing::AssertionFailure() << "event " << i << " out of range";
        if (e.status == 0x90) {
            // In MIDI a note-on with velocity 0 means note-off, so it would end a note that the
            // path believes it has started.
            if (e.velocity == 0)
                return ::testing::AssertionFailure() << "note-on with velocity 0 at " << i;
            ++on[e.note];
        } else if (e.status == 0x80) {
            if (on[e.note] <= 0)
                return ::testing::AssertionFailure() << "note-off of silent note " << e.note << " at " << i;
            --on[e.note];
        } else {
            return ::testing::AssertionFailure() << "unexpected status at " << i;
        }
    }
    // Notes still on at the end are accepted, so a stream can be checked while keys are held. What
    // is left sounding is checked separately with HostSounding.
    return ::testing::AssertionSuccess();
}

constexpr int On = 0x90;
constexpr int Off = 0x80;

}  // namespace

TEST(QRV_NotePath, ConstructionState)
{
    PathRig rig;
    EXPECT_EQ(rig.path.GetName(), "QRV_NotePath");
    EXPECT_EQ(rig.path.allocator.voiceCount, 6);
    EXPECT_EQ(rig.path.allocator.mode, 0);
    // 128 is the first value past the 7-bit note range and stands for no note, as in HostSounding.
    EXPECT_EQ(rig.path.working.trigNote, 128);
    EXPECT_EQ(rig.path.working.pressureKey, 128);
    EXPECT_EQ(rig.path.sustain, 0);
    EXPECT_EQ(rig.path.newBlock, 0);
    EXPECT_EQ(sizeof(rig.path.keyTable), 256u);
    // Both names must reach the same layer records, so that what the allocator changes is what the
    // path reads, with no copy to keep in step.
    EXPECT_EQ(&rig.path.slots[0], &rig.path.allocator.layers[0]);
    for (const voice_trig_t& s : rig.path.slots) {
        EXPECT_EQ(s.note, 60);
        EXPECT_EQ(s.velocity, 100);
        EXPECT_EQ(voicetrig::Aftertouch(s), 16000);
        EXPECT_EQ(voicetrig::AftertouchKey(s), 60);
    }
}

TEST(QRV_NotePath, VoiceModeConfiguration)
{
    struct Case {
        int noteMode, unisonMode, chord;
        int mode, voices, mono, unison, subMode, spread;
    };
    // Inputs come first, then the expected state. Unison mode is varied only under note mode 1:
    // there 0 gives mono with unison, 1 poly unison with sub-mode 1, and 2 twelve voices in
    // allocator mode 4. Chord turns allocator mode 0 into 3 and modes 1 and 2 into 4, and raises
    // note mode 0 from one voice to six.
    const Case cases[] = {
        {0, 0, 0, 0, 1, 1, 0, 0, 0},  {1, 0, 0, 3, 6, 1, 1, 0, 1},  {1, 1, 0, 1, 6, 0, 1, 1, 1},
        {1, 2, 0, 4, 12, 0, 1, 0, 1}, {2, 0, 0, 1, 6, 0, 0, 0, 0},  {3, 0, 0, 2, 12, 0, 0, 0, 0},
        {0, 0, 1, 3, 6, 1, 0, 0, 0},  {1, 0, 1, 3, 6, 1, 1, 0, 1},  {2, 0, 1, 4, 6, 0, 0, 0, 0},
        {3, 0, 1, 4, 12, 0, 0, 0, 0}, {1, 2, 1, 4, 12, 0, 1, 0, 1},
    };
    for (const Case& c : cases) {
        PathRig rig;
        // Written straight into the model, without SetControl, so the chord switch takes effect
        // only if Reconfigure reads it back.
        rig.ctrl.values[static_cast<int>(eCtrlParams::Kbd_Chord_En)] = static_cast<short>(c.chord ? 32767 : 0);
        rig.Configure(c.noteMode, c.unisonMode, 2);
        const auto& a = rig.path.allocator;
        const std::string name = std::to_string(c.noteMode) + "/" + std::to_string(c.unisonMode) + "/" +
                                 std::to_string(c.chord);
        EXPECT_EQ(a.mode, c.mode) << name;
        EXPECT_EQ(a.voiceCount, c.voices) << name;
        EXPECT_EQ(rig.path.poly2mono.enabled, c.mono) << name;
        EXPECT_EQ(rig.path.unison.on, c.unison) << name;
        EXPECT_EQ(rig.path.unison.subMode, c.subMode) << name;
        EXPECT_EQ(a.grouping, c.subMode) << name;
        EXPECT_EQ(a.spread, c.spread) << name;
        EXPECT_EQ(a.freePolicy, 2) << name;
        EXPECT_EQ(rig.path.activeSlots, c.voices) << name;
    }

    // A note mode outside 0..3 changes nothing.
    PathRig rig;
    rig.Configure(2);
    // A negative value gives a negative position. The mode must stay at 1, the result of note mode
    // 2, rather than fall back to a default.
    rig.synth.values[static_cast<int>(eSynthParams::Gen_NoteMode)] = -32767;
    rig.path.Reconfigure();
    EXPECT_EQ(rig.path.allocator.mode, 1);
    EXPECT_TRUE(rig.reports.empty());
}

TEST(QRV_NotePath, FrameSettersAndPositions)
{
    struct P {
        int n, v, q;
    };
    // The positive range is cut into n equal bands. For n = 3 the last band starts at 32767 * 2 /
    // 3, rounded up to 21845, so 21844 still gives 1. Full scale gives n - 1 and never n. Negative
    // values mirror positive ones, which downward chord offsets rely on.
    for (P p : {P{4, 32767, 3}, P{9, 32767, 8}, P{12, 0, 0}, P{3, 21845, 2}, P{3, 21844, 1}, P{3, 16384, 1}, P{128, 1024, 4},
                P{128, -1024, -4}, P{128, -32767, -127}})
        EXPECT_EQ(QRV_NotePath::Position(p.n, p.v), p.q) << p.n << " " << p.v;

    PathRig rig;
    struct U {
        int position, count, odd;
    };
    // The count is the position plus 2: positions 0, 1 and 4 of 5 give 2, 3 and 6 notes. The odd
    // flag follows the count, not the position.
    for (U u : {U{0, 2, 0}, U{1, 3, 1}, U{4, 6, 0}}) {
        rig.path.SetUnisonCount(At(u.position, 5));
        EXPECT_EQ(rig.path.unisonCount, u.count);
        EXPECT_EQ(rig.path.unisonOdd, u.odd);
    }
    rig.path.SetStealPolicy(At(2, 3));
    EXPECT_EQ(rig.path.allocator.stealPolicy, 2);
    rig.path.stealMode = 1;  // the frame writes the field directly
    EXPECT_EQ(rig.path.allocator.stealPolicy, 1);
    rig.path.legato[0] = rig.path.legato[1] = 1;
    rig.Key(60);
    EXPECT_EQ(rig.path.allocator.legato, 1);
}

TEST(QRV_NotePath, KeysBecomeWorkingRecordsAndKindsClearPerBlock)
{
    PathRig rig;
    rig.Configure(0);  // mono
    rig.Key(60, 90);
    rig.Key(62, 80);  // same block: attacks again
    EXPECT_EQ(Compact(rig.reports), "0/1/60 0/1/62");
    EXPECT_EQ(rig.path.working.trigFlags, kNoteFromKeys);
    EXPECT_EQ(rig.path.notesStarted, 2);
    rig.EndBlock();
    rig.Clear();
    rig.Key(64);  // next block: retrigger
    EXPECT_EQ(Compact(rig.reports), "0/4/64");
    // EndBlock set both counters to zero, so these count this block alone: 64 starts and 62 gives
    // way. The first event also used up newBlock.
    EXPECT_EQ(rig.path.notesStarted, 1);
    EXPECT_EQ(rig.path.notesReleased, 1);
    EXPECT_EQ(rig.path.newBlock, 0);

    rig.path.SustainPedal(true);
    rig.Key(65);
    // A key pressed while the pedal is down carries the sustain flag from the start; the pedal
    // need not move again.
    EXPECT_EQ(rig.path.working.trigFlags, kNoteFromKeys | kNoteSustained);

    // Key numbers are 7-bit: a larger one never indexes past a table.
    PathRig poly;
    poly.Configure(2);
    // Only the low seven bits count: 200 - 128 = 72.
    poly.Key(200);
    EXPECT_EQ(Compact(poly.reports), "0/1/72");
}

TEST(QRV_NotePath, HostNoteStreamIsWellFormed)
{
    struct Case {
        const char* name;
        int noteMode;
        std::function<void(PathRig&)> play;
        std::vector<HostNote> expected;  // of the whole scenario
        int soundingAfter;
    };
    // The streams are compared in order, so a note-off has to come before the note-on that takes
    // over its layer. That note-off carries the velocity of the new note: re-striking 60 at 90
    // after 50 gives an off with 90.
    const Case cases[] = {
        {"stolen layer", 2,
         [](PathRig& r) {
             // Six keys fill the six voices of note mode 2, so the key after them must take a
             // layer. It takes the one playing 61, not the first pressed.
             for (int i = 0; i < 6; ++i)
                 r.Key(60 + i);
             r.EndBlock();
             r.Key(70);
         },
         {{On, 60, 100}, {On, 61, 100}, {On, 62, 100}, {On, 63, 100}, {On, 64, 100}, {On, 65, 100},
          {Off, 61, 100}, {On, 70, 100}},
         6},
        {"re-struck layer", 2,
         [](PathRig& r) {
             r.Key(60, 50);
             r.EndBlock();
             r.Key(60, 90);
         },
         {{On, 60, 50}, {Off, 60, 90}, {On, 60, 90}}, 1},
        {"mono legato change and return", 0,
         [](PathRig& r) {
             // The host stream has no message for a legato change, so each change of the sounding
             // note goes out as an off and an on, also when releasing 62 brings back the held 60.
             r.path.SetLegatoMode(1);
             r.Key(60);
             r.EndBlock();
             r.Key(62);
             r.EndBlock();
             r.KeyUp(62);
             r.EndBlock();
             r.KeyUp(60);
         },
         {{On, 60, 100}, {Off, 60, 100}, {On, 62, 100}, {Off, 62, 100}, {On, 60, 100}, {Off, 60, 100}}, 0},
        {"reset releases only sounding layers", 2,
         [](PathRig& r) {
             // Two of six layers sound, so exactly two note-offs may follow; the idle layers must
             // send none.
             r.Key(60);
             r.Key(64);
             const std::uint32_t record[1] = {0x10000};
             r.path.Reset(record);
         },
         {{On, 60, 100}, {On, 64, 100}, {Off, 60, 100}, {Off, 64, 100}}, 0},
        {"channel pressure gives no note-offs", 2,
         [](PathRig& r) {
             r.Key(60);
             aft_data_t a;
             // Key 128 lies outside the keyboard and addresses the whole channel, while 60 below
             // addresses one key. Neither may look like a release to the host.
             a.key = 128;
             a.value = 20000;
             r.path.AftertouchInput(a);
             a.key = 60;
             r.path.AftertouchInput(a);
         },
         {{On, 60, 100}}, 1},
        {"all-notes-off with an argument does nothing", 2,
         [](PathRig& r) {
             r.Key(60);
             // MIDI defines all-notes-off with the value 0, so another value is ignored.
             r.path.AllNotesOff(1);
         },
         {{On, 60, 100}}, 1},
        {"mode change kills what sounds", 2,
         [](PathRig& r) {
             r.Key(60);
             r.synth.values[static_cast<int>(eSynthParams::Gen_NoteMode)] = At(3, 4);
             r.path.Reconfigure();
         },
         {{On, 60, 100}, {Off, 60, 100}}, 0},
        {"velocity 0 note-on is sent as 1", 2, [](PathRig& r) { r.Seq(0, 50); },
         {{On, 50, 100}}, 1},
    };
    for (const Case& c : cases) {
        PathRig rig;
        rig.Configure(c.noteMode);
        c.play(rig);
        EXPECT_EQ(rig.host, c.expected) << c.name;
        EXPECT_TRUE(WellFormed(rig.host)) << c.name;
        // This reads the path's own record of what the host was told, so it also catches a record
        // that disagrees with a correct stream.
        EXPECT_EQ(rig.HostSounding(), c.soundingAfter) << c.name;
    }

    PathRig rig;
    rig.Configure(2);
    // Seq sends velocity 100, so the silent record is built by hand. It must still start a note,
    // and goes out with the lowest velocity that MIDI does not read as a note-off.
    note_trig_t silent = Rec(0, 50, kNoteFromSequencer, 0);
    Korvane::staff::facets::Push(rig.path, &silent);
    ASSERT_EQ(rig.host.size(), 1u);
    EXPECT_EQ(rig.host[0].velocity, 1);
}

TEST(QRV_NotePath, DenseStreamStaysWellFormedInEveryMode)
{
    for (int noteMode = 0; noteMode < 4; ++noteMode) {
        for (int unisonMode = 0; unisonMode < 3; ++unisonMode) {
            PathRig rig;
            rig.Control(eCtrlParams::Kbd_Chord_Length, At(1, 7));
            // 1792 is seven semitones. The other offset in use stays at 0, so a chord also doubles
            // its played note.
            rig.Control(eCtrlParams::Kbd_Chord_Offset_0, 1792);
            rig.Control(eCtrlParams::Kbd_Chord_En, static_cast<short>(unisonMode == 2 ? 32767 : 0));
            // The unison mode serves as the allocation setting too, so all three free policies are
            // run without a fourth loop.
            rig.Configure(noteMode, unisonMode, unisonMode);
            rig.path.SetUnisonCount(At(2, 5));
            std::uint32_t s = 12345;
            for (int i = 0; i < 2000; ++i) {
                // A linear congruential generator with a fixed seed: unsigned overflow wraps by
                // definition, so a failure repeats exactly. The note comes from the top bits,
                // since the low bits of such a generator repeat after short periods.
                s = s * 196314165u + 907633515u;
                // Notes run from 40 to 63. So narrow a range makes keys repeat, and 24 notes
                // against at most 12 voices force layers to be taken over.
                const int note = 40 + static_cast<int>((s >> 24) % 24);
                if ((s >> 8) & 1)
                    rig.Key(note, 1 + static_cast<int>((s >> 12) % 127));
                else
                    rig.KeyUp(note);
                // About one event in five adds a sequencer note-on or note-off a semitone higher,
                // so both sources compete and some releases match nothing.
                if ((s >> 16) % 5 == 0)
                    rig.Seq((s >> 9) & 1, note + 1);
                if (i % 7 == 0)
                    rig.EndBlock();
                if (i % 97 == 0)
                    rig.path.SustainPedal(((s >> 20) & 1) != 0);
            }
            EXPECT_TRUE(WellFormed(rig.host)) << noteMode << "/" << unisonMode;
            rig.path.AllNotesOff(0);
            EXPECT_EQ(rig.HostSounding(), 0);
            // Checked again because the final release must close only notes that are still on,
            // including those held by the pedal.
            EXPECT_TRUE(WellFormed(rig.host)) << noteMode << "/" << unisonMode;
        }
    }
}

TEST(QRV_NotePath, SustainPedal)
{
    PathRig rig;
    rig.Configure(2);
    rig.Key(60);
    // The pedal goes down after the key, so the flag has to be added to a layer that is already
    // sounding.
    rig.path.SustainPedal(true);
    EXPECT_EQ(rig.path.slots[0].flags, kNoteFromKeys | kNoteSustained);
    rig.Clear();
    rig.KeyUp(60);
    EXPECT_TRUE(rig.reports.empty());  // held by the pedal
    EXPECT_EQ(voicetrig::State(rig.path.slots[0]), kLayerSustained);
    // A value planted so that the zero expected below proves that lifting the pedal clears the
    // entry.
    rig.path.keyTable[60] = 500;
    rig.path.SustainPedal(false);
    EXPECT_EQ(Compact(rig.reports), "0/2/60");
    EXPECT_EQ(rig.path.slots[0].flags, 0);
    EXPECT_EQ(rig.path.keyTable[60], 0);
    EXPECT_EQ(rig.host.back(), (HostNote{Off, 60, 100}));
}

TEST(QRV_NotePath, ScaleChordAndResetsByParameter)
{
    PathRig rig;
    rig.Configure(2);
    rig.Control(eCtrlParams::Kbd_Scale, At(2, 9));  // major
    rig.Key(61);
    EXPECT_EQ(rig.reports.back().note, 60);
    rig.Clear();

    // Under D major key 61 belongs to the scale and maps to itself, no longer to the sounding 60,
    // so the old note is ended at the change.
    rig.Control(eCtrlParams::Kbd_Root, At(2, 12));  // D: releases what sounds
    EXPECT_EQ(rig.host, (std::vector<HostNote>{{Off, 60, 100}}));
    rig.EndBlock();
    rig.Key(63);
    EXPECT_EQ(rig.reports.back().note, 62);

    // Chord: 60 + {4, 7}; an offset change releases nothing.
    PathRig chord;
    chord.Configure(2);
    chord.Control(eCtrlParams::Kbd_Chord_Length, At(1, 7));
    // Offsets use the 128-position scale, 256 to a semitone: 1024 is 4 and 1792 is 7. Length
    // position 1 puts two of them to use.
    chord.Control(eCtrlParams::Kbd_Chord_Offset_0, 1024);
    chord.Control(static_cast<eCtrlParams>(static_cast<int>(eCtrlParams::Kbd_Chord_Offset_0) + 1), 1792);
    chord.Control(eCtrlParams::Kbd_Chord_En, 32767);
    EXPECT_EQ(chord.path.allocator.mode, 4);
    chord.EndBlock();
    chord.Clear();
    chord.Key(60);
    EXPECT_EQ(Compact(chord.reports), "0/1/60 1/1/64 2/1/67");
    EXPECT_EQ(chord.reports[1].flags, kNoteFromKeys | kNoteChord);
    chord.Clear();
    // Eight semitones instead of seven, while the chord on 60 is held: the sounding notes keep
    // their old pitch and only later keys use the new offset.
    chord.Control(static_cast<eCtrlParams>(static_cast<int>(eCtrlParams::Kbd_Chord_Offset_0) + 1), 2048);
    EXPECT_TRUE(chord.reports.empty());
    chord.Key(64);  // chord length change releases chord notes only
    chord.EndBlock();
    chord.Clear();
    chord.Control(eCtrlParams::Kbd_Chord_Length, At(2, 7));
    EXPECT_EQ(chord.HostSounding(), 2);  // the two played keys stay
}

TEST(QRV_NotePath, GlobalScaleSelection)
{
    PathRig rig;
    rig.Configure(2);
    rig.Setting(eSettingsParams::Kbd_Global_Scale, At(2, 8));  // natural minor
    // The local list has this extra entry ahead of its scales, so its positions lie one above the
    // scaler's numbers: local 2 is major, which the scaler calls 1, while global 2 is natural
    // minor and is 2 there as well.
    rig.Control(eCtrlParams::Kbd_Scale, At(1, 9));            // follow the global scale
    EXPECT_EQ(rig.path.scaler.scale, 2);
    rig.Key(64);
    EXPECT_EQ(rig.reports.back().note, 63);

    // Local user notes only change the stored mask while global is selected.
    rig.Clear();
    rig.Control(static_cast<eCtrlParams>(static_cast<int>(eCtrlParams::Kbd_User_Scale_Note_0) + 4), 32767);
    EXPECT_EQ(rig.path.localUserMask, 1 << 4);
    EXPECT_TRUE(rig.reports.empty());

    rig.Setting(eSettingsParams::Kbd_Global_Root, At(2, 12));
    EXPECT_EQ(rig.path.scaler.root, 2);
    rig.Setting(eSettingsParams::Glob_User_Scale_Note_0, 32767);
    EXPECT_EQ(rig.path.globalUserMask, 1);
    // With the global scale selected, a global user note reaches the scaler at once, unlike the
    // local one above.
    EXPECT_EQ(rig.path.scaler.userNotes[0], 1);

    // User scale: only F enabled.
    rig.Control(static_cast<eCtrlParams>(static_cast<int>(eCtrlParams::Kbd_User_Scale_Note_0) + 5), 32767);
    rig.Control(static_cast<eCtrlParams>(static_cast<int>(eCtrlParams::Kbd_User_Scale_Note_0) + 4), 0);
    // Choosing a local scale also brings back the local root, 0. Key 71 is then class 11, six
    // semitones from the F on either side, and goes down to 60 + 5 = 65. With the global root 2
    // still in force the result would be 67.
    rig.Control(eCtrlParams::Kbd_Scale, At(8, 9));
    rig.EndBlock();
    rig.Key(71);
    EXPECT_EQ(rig.reports.back().note, 65);  // B ties down to F
}

TEST(QRV_NotePath, UnisonHeldCounterIsResetWithTheNotes)
{
    PathRig rig;
    rig.Configure(1, 1);  // poly unison
    rig.path.SetUnisonCount(At(2, 5));  // 4 notes per key
    rig.Key(60);
    EXPECT_EQ(rig.reports.size(), 4u);
    // The counter holds keys, not notes: four layers, one key.
    EXPECT_EQ(rig.path.unison.held, 1);
    rig.path.AllNotesOff(0);
    EXPECT_EQ(rig.path.unison.held, 0);
    rig.EndBlock();
    rig.Clear();
    rig.Key(62);
    // A counter left at 1 would treat 62 as the second key held and give it three notes instead of
    // four.
    EXPECT_EQ(rig.reports.size(), 4u);
    rig.KeyUp(60);  // released by the reset already: no drift below zero
    rig.KeyUp(60);
    EXPECT_EQ(rig.path.unison.held, 1);
}

TEST(QRV_NotePath, InstancesShareNoState)
{
    // Each engine's note path runs on its own thread; the results must be
    // those of a path running alone.
    auto run = [](std::vector<Seen>& out) {
        PathRig rig;
        rig.Configure(3, 0, 0);
        std::uint32_t s = 99;
        for (int i = 0; i < 3000; ++i) {
            s = s * 196314165u + 907633515u;
            const int note = 36 + static_cast<int>((s >> 24) % 48);
            if ((s >> 8) & 1)
                rig.Key(note);
            else
                rig.KeyUp(note);
            if (i % 5 == 0)
                rig.EndBlock();
        }
        out = rig.reports;
    };
    std::vector<Seen> alone, a, b;
    // The reference run finishes before the threads start. Each run builds its own rig and fills
    // its own vector, so only state shared inside the note path could make the results differ.
    run(alone);
    std::thread t1([&] { run(a); });
    std::thread t2([&] { run(b); });
    t1.join();
    t2.join();
    ASSERT_EQ(a.size(), alone.size());
    // Compact compares layer, kind and note in order; velocities and flags are not part of it.
    EXPECT_EQ(Compact(a), Compact(alone));
    EXPECT_EQ(Compact(b), Compact(alone));
}
