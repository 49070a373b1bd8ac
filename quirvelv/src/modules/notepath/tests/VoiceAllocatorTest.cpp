/*
 * Drives a voice allocator through AllocatorRig and compares the reports it emits for notes,
 * releases and pressure. A table covers the modes and policies: each case configures a fresh rig,
 * plays its preparation, clears the reports and then checks only those of the final events. The
 * later tests use the rig directly to inspect report fields and allocator state. NewBlock marks
 * block boundaries, which matter because events within one block are reported differently.
 */
#include <gtest/gtest.h>

#include <functional>

#include "NotePathFixture.h"

namespace {

// An empty initialiser gives six poly voices, rotation, oldest-first stealing and no legato.
// Designated initialisers must follow declaration order, so reordering fields breaks cases that
// name several.
struct Setup {
    int mode = VoiceAllocator::kPoly;
    int voices = 6;
    int freePolicy = VoiceAllocator::kRotate;
    int steal = VoiceAllocator::kStealOldest;
    int legato = 0;
};

struct Case {
    const char* name;
    Setup setup;
    std::function<void(AllocatorRig&)> play;  // events before the checked part
    std::function<void(AllocatorRig&)> then;  // the checked events
    const char* expected;                     // reports of `then`: layer/kind/note
};

// On a fresh rotating rig note 60 + i lands on layer i, so `velocityOf3` belongs to note 63 on
// layer 3. Note 60 on layer 0 is both oldest and lowest, which is why stealing that spares the
// lowest note moves on to layer 1.
void Hold6(AllocatorRig& r, int velocityOf3 = 100)
{
    for (int i = 0; i < 6; ++i)
        r.On(60 + i, kNoteFromKeys, i == 3 ? velocityOf3 : 100);
    r.NewBlock();
}

}  // namespace

TEST(VoiceAllocator, ModesAndPolicies)
{
    using A = AllocatorRig;
    // A no-op rather than an empty std::function, whose call would throw std::bad_function_call.
    auto none = [](A&) {};
    // Free policies share one history: 62, 64, 65 held, 62 and 65 released.
    auto history = [](A& r) {
        // The notes take layers 0, 1 and 2, and after the releases only layer 1 is held. A new 65
        // then separates the policies: rotation goes on to layer 3, same-note-first returns to
        // layer 2 where 65 sounded, lowest-free picks layer 0.
        r.On(62);
        r.On(64);
        r.On(65);
        r.Off(62);
        r.Off(65);
        r.NewBlock();
    };
    // In the expected text, 3/1/65 means layer 3, kind 1, note 65. Here kind 1 is a fresh attack,
    // 2 a release, 3 a glide and 4 a note taking over a layer that is held or was released in this
    // block.
    const Case cases[] = {
        {"rotate takes the next layer", {}, none,
         [](A& r) {
             r.On(60);
             r.On(62);
             r.On(64);
         },
         "0/1/60 1/1/62 2/1/64"},
        {"rotate after releases", {}, history, [](A& r) { r.On(65); }, "3/1/65"},
        {"same note first", {.freePolicy = VoiceAllocator::kSameNoteFirst}, history, [](A& r) { r.On(65); },
         "2/1/65"},
        {"lowest free", {.freePolicy = VoiceAllocator::kLowestFree}, history, [](A& r) { r.On(65); }, "0/1/65"},
        {"re-strike reuses the layer", {}, [](A& r) { r.On(60); r.NewBlock(); }, [](A& r) { r.On(60); },
         "0/4/60"},
        {"steal oldest spares the lowest keyboard note", {}, [](A& r) { Hold6(r); }, [](A& r) { r.On(70); },
         "1/4/70"},
        {"steal quietest", {.steal = VoiceAllocator::kStealQuietest}, [](A& r) { Hold6(r, 20); },
         [](A& r) { r.On(70); }, "3/4/70"},
        {"released only drops when all held", {.steal = VoiceAllocator::kStealReleasedOnly},
         [](A& r) { Hold6(r); }, [](A& r) { r.On(70); }, ""},
        {"released only takes a layer released this block", {.steal = VoiceAllocator::kStealReleasedOnly},
         [](A& r) { Hold6(r); },
         [](A& r) {
             // Layer 3 reports its release first; being released in this same block, it is then
             // taken with kind 4, not as a fresh attack.
             r.Off(63);
             r.On(70);
         },
         "3/2/63 3/4/70"},
        {"mode 4 steals the lowest note", {.mode = VoiceAllocator::kPolyUnprotected}, [](A& r) { Hold6(r); },
         [](A& r) { r.On(70); }, "0/4/70"},
        {"sequencer note on a held key is dropped", {}, [](A& r) { r.On(60); r.NewBlock(); },
         [](A& r) { r.On(60, kNoteFromSequencer); }, ""},
        {"keyboard takes a sequencer key", {}, [](A& r) { r.On(60, kNoteFromSequencer); r.NewBlock(); },
         [](A& r) { r.On(60); }, "0/4/60"},
        {"sequencer never steals keyboard layers", {}, [](A& r) { Hold6(r); },
         [](A& r) { r.On(70, kNoteFromSequencer); }, ""},
        {"release with sustain bit is silent", {}, [](A& r) { r.On(60); },
         [](A& r) { r.Off(60, kNoteFromKeys | kNoteSustained); }, ""},
        {"12 layers prefer a free voice pair", {.mode = VoiceAllocator::kPoly12, .voices = 12},
         [](A& r) {
             r.On(60);  // layer 0
             r.alloc.rotation = 5;
         },
         [](A& r) {
             r.On(62);  // 6 is free but its partner 0 is held: 7 is preferred
         },
         "7/1/62"},
        {"mono: attack, then legato kind on change", {.mode = VoiceAllocator::kMono, .voices = 1},
         [](A& r) { r.On(60); r.NewBlock(); }, [](A& r) { r.Send(Rec(2, 62)); }, "0/4/62"},
        {"mono legato flag glides", {.mode = VoiceAllocator::kMono, .voices = 1, .legato = 1},
         [](A& r) { r.On(60); r.NewBlock(); }, [](A& r) { r.Send(Rec(2, 62)); }, "0/3/62"},
        {"mono: attack again within the block", {.mode = VoiceAllocator::kMono, .voices = 1}, none,
         [](A& r) {
             // With no block boundary between the two events, the change to 62 counts as another
             // attack; after NewBlock the same change gives kind 4.
             r.On(60);
             r.Send(Rec(2, 62));
         },
         "0/1/60 0/1/62"},
        {"mono: note after a release in the block glides", {.mode = VoiceAllocator::kMono, .voices = 1, .legato = 1},
         [](A& r) { r.On(60); r.NewBlock(); },
         [](A& r) {
             // With legato set, 64 glides although no key is down any more, because the release
             // happened in the same block.
             r.Off(60);
             r.On(64);
         },
         "0/2/60 0/3/64"},
        {"mono: sequencer release spares a keyboard note", {.mode = VoiceAllocator::kMono, .voices = 1},
         [](A& r) { r.On(60); }, [](A& r) { r.Off(60, kNoteFromSequencer); }, ""},
        {"mono group spreads a record over the layers", {.mode = VoiceAllocator::kMonoGroup},
         none,
         [](A& r) {
             note_trig_t n = Rec(0, 60, kNoteFromKeys | kNoteUnison);
             n.AddExtra(60, 100, kNoteFromKeys | kNoteUnison);
             n.AddExtra(60, 100, kNoteFromKeys | kNoteUnison);
             r.Send(n);
         },
         "0/1/60 1/1/60 2/1/60"},
        {"mono group change releases layers it no longer uses", {.mode = VoiceAllocator::kMonoGroup},
         [](A& r) {
             // The chord occupies layers 0 to 2. The one-note change needs only layer 0, so layers
             // 1 and 2 must report releases under their own notes, 64 and 67.
             note_trig_t n = Rec(0, 60);
             n.AddExtra(64, 100, kNoteFromKeys);
             n.AddExtra(67, 100, kNoteFromKeys);
             r.Send(n);
             r.NewBlock();
         },
         [](A& r) { r.Send(Rec(2, 62)); }, "0/4/62 1/2/64 2/2/67"},
    };
    for (const Case& c : cases) {
        AllocatorRig rig;
        rig.alloc.mode = static_cast<std::uint8_t>(c.setup.mode);
        rig.alloc.voiceCount = static_cast<std::uint8_t>(c.setup.voices);
        rig.alloc.freePolicy = static_cast<std::uint8_t>(c.setup.freePolicy);
        rig.alloc.stealPolicy = static_cast<std::uint8_t>(c.setup.steal);
        rig.alloc.legato = static_cast<std::uint8_t>(c.setup.legato);
        c.play(rig);
        rig.reports.clear();
        c.then(rig);
        EXPECT_EQ(Compact(rig.reports), c.expected) << c.name;
    }
}

TEST(VoiceAllocator, ChordAndUnisonReleasesEndTogether)
{
    AllocatorRig rig;
    rig.alloc.mode = VoiceAllocator::kPoly;
    note_trig_t n = Rec(0, 60, kNoteFromKeys | kNoteUnison);
    n.AddExtra(60, 100, kNoteFromKeys | kNoteUnison);
    n.AddExtra(64, 100, kNoteFromKeys | kNoteChord);
    rig.Send(n);
    rig.NewBlock();
    rig.reports.clear();
    // The release names 60 once, yet both unison layers playing it must end, together with chord
    // note 64 on layer 2.
    note_trig_t off = Rec(1, 60);
    off.AddExtra(64, 0, kNoteFromKeys | kNoteChord);
    rig.Send(off);
    EXPECT_EQ(Compact(rig.reports), "0/2/60 1/2/60 2/2/64");
}

TEST(VoiceAllocator, SpreadTables)
{
    struct C {
        int spread, centred;
        std::vector<int> expected;
    };
    // Offsets follow the order of notes in the record: centred spread keeps the first at 0 and
    // puts the others at 1 and -1, while uncentred spread gives 1, -1, 2.
    for (const C& c : {C{0, 0, {0, 0, 0}}, C{1, 1, {0, 1, -1}}, C{1, 0, {1, -1, 2}}}) {
        AllocatorRig rig;
        rig.alloc.mode = VoiceAllocator::kPoly;
        rig.alloc.spread = static_cast<std::uint8_t>(c.spread);
        rig.alloc.centredSpread = static_cast<std::uint8_t>(c.centred);
        note_trig_t n = Rec(0, 60, kNoteFromKeys | kNoteUnison);
        n.AddExtra(60, 100, kNoteFromKeys | kNoteUnison);
        n.AddExtra(60, 100, kNoteFromKeys | kNoteUnison);
        rig.Send(n);
        ASSERT_EQ(rig.reports.size(), 3u);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(rig.reports[i].spread, c.expected[i]) << c.spread << c.centred << " " << i;
    }
}

TEST(VoiceAllocator, Aftertouch)
{
    AllocatorRig rig;
    rig.alloc.mode = VoiceAllocator::kPoly;
    rig.On(60);
    rig.On(64);
    rig.NewBlock();
    rig.reports.clear();

    rig.Pressure(64, 1000);  // poly: only the layer following key 64
    EXPECT_EQ(Compact(rig.reports), "1/6/64");
    EXPECT_EQ(rig.reports[0].aftertouch, 1000);
    EXPECT_EQ(rig.alloc.aftertouchTable[64], 1000);

    rig.reports.clear();
    rig.Pressure(128, 2000);  // channel pressure: every layer in use
    // Only two keys are down, so six reports show that idle layers receive channel pressure too.
    EXPECT_EQ(rig.reports.size(), 6u);
    for (const Seen& s : rig.reports) {
        EXPECT_EQ(s.kind, kTrigAftertouch);
        EXPECT_EQ(s.aftertouch, 2000);
    }

    // Remembered for a note started later on that key.
    rig.Pressure(70, 3000);
    rig.reports.clear();
    rig.On(70);
    ASSERT_EQ(rig.reports.size(), 1u);
    EXPECT_EQ(rig.reports[0].aftertouch, 3000);
}

TEST(VoiceAllocator, InvalidNotesAndFlagsAreIgnored)
{
    AllocatorRig rig;
    rig.alloc.mode = VoiceAllocator::kPoly;
    // None of these three notes may report or use up a layer: the valid main note sent afterwards
    // must still start on layer 0.
    rig.On(128);
    rig.On(255);
    rig.On(60, 0);
    note_trig_t bad = Rec(0, 60);
    bad.extraCount = 100;  // corrupt count: limited to the table
    for (auto& e : bad.extraNotes)
        e = note_extra_t{200, 1, 1};
    rig.Send(bad);
    EXPECT_EQ(Compact(rig.reports), "0/1/60");
}

TEST(VoiceAllocator, RotationStaysInsideTheVoiceCount)
{
    // After a fruitless search the position still addresses a layer in use.
    AllocatorRig rig;
    rig.alloc.mode = VoiceAllocator::kPoly;
    rig.alloc.stealPolicy = VoiceAllocator::kStealReleasedOnly;
    Hold6(rig);
    // Forty failed searches go more than six times round the six layers, so a position that crept
    // forward without wrapping would leave the range.
    for (int k = 0; k < 40; ++k) {
        rig.On(80 + k);
        EXPECT_GE(rig.alloc.rotation, 0);
        EXPECT_LT(rig.alloc.rotation, 6);
    }
}
