#include <gtest/gtest.h>

#include <vector>

#include "NotePathFixture.h"

namespace facets = Korvane::staff::facets;

namespace {

struct Sink : facets::ModuleBase<Sink, note_trig_t, 1> {
    static constexpr std::string_view kName = "Sink";
    void Handle(note_trig_t* r) override { got.push_back(*r); }
    std::vector<note_trig_t> got;
};

template <class Stage>
struct StageRig {
    Stage stage;
    Sink sink;
    facets::Cable<note_trig_t, 1> cable{{&sink, 255}};
    StageRig() { stage.Connect(&cable, 255); }
    void Send(note_trig_t r) { facets::Push(stage, &r); }
};

// "type:note" of each forwarded record.
std::string Stream(const std::vector<note_trig_t>& v)
{
    std::string s;
    for (const auto& r : v)
        s += (s.empty() ? "" : " ") + std::to_string(r.type) + ":" + std::to_string(r.trigNote);
    return s;
}

std::vector<int> ExtraNotes(const note_trig_t& r)
{
    std::vector<int> out;
    for (int i = 0; i < r.ExtraInUse(); ++i)
        out.push_back(r.extraNotes[i].note);
    return out;
}

}  // namespace

TEST(Poly2Mono, LastNotePriorityStreams)
{
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> events;  // {type, note}
        const char* expected;
    };
    const Case cases[] = {
        {"press A B release B A", {{0, 60}, {0, 64}, {1, 64}, {1, 60}}, "0:60 2:64 2:60 1:60"},
        {"press A B release A B", {{0, 60}, {0, 64}, {1, 60}, {1, 64}}, "0:60 2:64 1:64"},
        {"repeat of current key", {{0, 60}, {0, 60}}, "0:60"},
        {"release of unheld key", {{1, 50}}, ""},
        {"disabled forwards all", {}, ""},
    };
    for (const Case& c : cases) {
        StageRig<Poly2Mono> rig;
        rig.stage.enabled = 1;
        for (auto [type, note] : c.events)
            rig.Send(Rec(type, note, kNoteFromKeys, type == 0 ? note : 0));
        EXPECT_EQ(Stream(rig.sink.got), c.expected) << c.name;
    }

    // The change back to A carries A's press velocity.
    StageRig<Poly2Mono> rig;
    rig.stage.enabled = 1;
    rig.Send(Rec(0, 60, kNoteFromKeys, 33));
    rig.Send(Rec(0, 64, kNoteFromKeys, 90));
    rig.Send(Rec(1, 64, kNoteFromKeys, 0));
    ASSERT_EQ(rig.sink.got.size(), 3u);
    EXPECT_EQ(rig.sink.got[2].velocity, 33);
}

TEST(Poly2Mono, ArbitrationIgnoreAndExtraNotes)
{
    StageRig<Poly2Mono> rig;
    rig.stage.enabled = 1;
    note_trig_t withExtras = Rec(0, 60);
    withExtras.AddExtra(64, 100, kNoteFromKeys | kNoteChord);
    rig.Send(withExtras);
    ASSERT_EQ(rig.sink.got.size(), 1u);
    EXPECT_EQ(rig.sink.got[0].extraNotes[0].note, 128);  // cleared, count kept
    EXPECT_EQ(rig.sink.got[0].extraCount, 1);

    rig.Send(Rec(0, 70, kNoteFromSequencer));  // keyboard owns: dropped
    EXPECT_EQ(rig.sink.got.size(), 1u);

    note_trig_t cont = Rec(1, 60);
    cont.ignore = 2;  // later record of a split release
    rig.Send(cont);
    EXPECT_EQ(rig.sink.got.size(), 1u);

    // Sequencer takes over once the keyboard let go; a keyboard key then
    // forgets the sequencer's keys and starts afresh.
    rig.Send(Rec(1, 60));
    rig.Send(Rec(0, 72, kNoteFromSequencer));
    rig.Send(Rec(0, 48));
    EXPECT_EQ(Stream(rig.sink.got), "0:60 1:60 0:72 0:48");  // a fresh note on
    rig.Send(Rec(1, 48));
    EXPECT_EQ(rig.sink.got.back().type, 1);  // the sequencer's 72 was forgotten
    EXPECT_EQ(rig.sink.got.back().trigNote, 48);

    // Notes of 128 or more write no stamp.
    StageRig<Poly2Mono> high;
    high.stage.enabled = 1;
    high.Send(Rec(0, 200));
    EXPECT_TRUE(high.sink.got.empty());
    EXPECT_EQ(high.stage.counter, 2);
}

TEST(Poly2Mono, StampCounterWrapsToOne)
{
    StageRig<Poly2Mono> rig;
    rig.stage.enabled = 1;
    rig.stage.counter = 65535;
    rig.Send(Rec(0, 60));  // stamp 65535
    rig.Send(Rec(0, 62));  // counter wrapped: stamp 1, older than 60
    EXPECT_EQ(rig.stage.current, 60);
    EXPECT_EQ(rig.stage.stamps[62], 1);
}

TEST(Chorder, AddsChordNotesBelow128WithChordFlag)
{
    StageRig<Chorder> rig;
    rig.stage.on = 1;
    rig.stage.length = 4;
    rig.stage.offsets[0] = 4;
    rig.stage.offsets[1] = 7;
    rig.stage.offsets[2] = -70;  // below 0: taken as 8-bit, left out
    rig.Send(Rec(0, 60));
    rig.Send(Rec(0, 122));  // 126 and 52 kept, 129 left out
    ASSERT_EQ(rig.sink.got.size(), 2u);
    EXPECT_EQ(ExtraNotes(rig.sink.got[0]), (std::vector<int>{64, 67}));
    EXPECT_EQ(rig.sink.got[0].extraNotes[0].flags, kNoteFromKeys | kNoteChord);
    EXPECT_EQ(ExtraNotes(rig.sink.got[1]), (std::vector<int>{126, 52}));

    // Incoming extra notes get their chord too, until the record is full.
    note_trig_t r = Rec(0, 40);
    for (int i = 0; i < 7; ++i)
        r.AddExtra(static_cast<std::uint8_t>(50 + i), 90, kNoteFromSequencer);
    rig.sink.got.clear();
    rig.stage.length = 3;
    rig.stage.offsets[2] = 0;
    rig.Send(r);
    EXPECT_EQ(rig.sink.got[0].extraCount, 16);
    EXPECT_EQ(rig.sink.got[0].extraNotes[9].note, 54);  // 50 + 4
    EXPECT_EQ(rig.sink.got[0].extraNotes[9].flags, kNoteFromSequencer | kNoteChord);
}

TEST(Unison, GroupAndPolySubModes)
{
    StageRig<Unison> group;
    group.stage.on = 1;
    group.stage.count = 3;
    note_trig_t r = Rec(0, 60);
    r.AddExtra(64, 90, kNoteFromKeys | kNoteChord);
    group.Send(r);
    const note_trig_t& g = group.sink.got[0];
    EXPECT_EQ(g.trigFlags, kNoteFromKeys | kNoteUnison);
    EXPECT_EQ(ExtraNotes(g), (std::vector<int>{64, 60, 64, 60, 64}));
    EXPECT_EQ(g.extraNotes[0].flags, kNoteFromKeys | kNoteChord | kNoteUnison);

    // Poly: count 4 gives 4, 3, 2, 2, 2, 1 notes for keys held together.
    StageRig<Unison> poly;
    poly.stage.on = 1;
    poly.stage.subMode = 1;
    poly.stage.count = 4;
    const int expected[] = {4, 3, 2, 2, 2, 1};
    for (int k = 0; k < 6; ++k) {
        poly.Send(Rec(0, 60 + k));
        EXPECT_EQ(poly.sink.got.back().ExtraInUse() + 1, expected[k]) << k;
        EXPECT_EQ(poly.sink.got.back().trigFlags, kNoteFromKeys) << "played note unmarked";
    }
}

TEST(Unison, HeldCounterCannotDriftOrWrap)
{
    StageRig<Unison> rig;
    rig.stage.on = 1;
    rig.stage.subMode = 1;
    rig.stage.count = 2;
    // Releases of keys never counted (pressed before unison came on).
    for (int k = 0; k < 300; ++k)
        rig.Send(Rec(1, k % 128));
    EXPECT_EQ(rig.stage.held, 0);
    // The same key pressed again and again counts once.
    for (int k = 0; k < 300; ++k)
        rig.Send(Rec(0, 60));
    EXPECT_EQ(rig.stage.held, 1);
    // Every key down: at most 128, never wraps negative.
    for (int k = 0; k < 128; ++k)
        rig.Send(Rec(0, k));
    EXPECT_EQ(rig.stage.held, 127);  // 128 keys down: saturates, never wraps
    for (int k = 0; k < 128; ++k)
        rig.Send(Rec(1, k));
    EXPECT_EQ(rig.stage.held, 0);
    for (int k = 0; k < 128; ++k)
        rig.Send(Rec(0, k));
    rig.Send(Rec(0, 64));
    EXPECT_EQ(rig.sink.got.back().ExtraInUse(), 0);  // one note per key while crowded
    rig.stage.ResetHeld();
    EXPECT_EQ(rig.stage.held, 0);
    rig.Send(Rec(0, 61));
    EXPECT_EQ(rig.sink.got.back().ExtraInUse(), 1);
}

TEST(Scaler, FixedScalesRootAndFloorDivision)
{
    struct Case {
        int scale, root, in, out;
    };
    const Case cases[] = {
        {1, 0, 61, 60}, {1, 0, 66, 65}, {1, 0, 71, 71}, {2, 0, 64, 63}, {5, 0, 62, 60},
        {6, 0, 66, 65}, {1, 2, 63, 62},  // D major: D# -> D
        {1, 5, 3, 2},                    // below the root: floor division into the octave below
        {4, 0, 71, 70},
    };
    for (const Case& c : cases) {
        Scaler s;
        s.on = 1;
        s.scale = static_cast<std::uint8_t>(c.scale);
        s.root = static_cast<std::uint8_t>(c.root);
        EXPECT_EQ(s.Quantise(static_cast<std::uint8_t>(c.in)), c.out) << c.scale << " " << c.root << " " << c.in;
    }
    // Natural minor on C#, note 0: class 11 of the octave below goes to
    // class 10, that is -1, which as 8 bits is no note.
    Scaler low;
    low.on = 1;
    low.scale = 2;
    low.root = 1;
    EXPECT_GE(low.Quantise(0), 128);
}

TEST(Scaler, UserMapsAndDuplicates)
{
    struct Case {
        std::vector<int> enabled;
        std::vector<int> map;
    };
    const Case cases[] = {
        {{0, 4, 7}, {0, 0, 0, 4, 4, 4, 7, 7, 7, 7, 12, 12}},
        {{5}, {5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5}},
        {{}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {{3, 9}, {3, 3, 3, 3, 3, 3, 3, 9, 9, 9, 9, 9}},
    };
    for (const Case& c : cases) {
        Scaler s;
        for (int k : c.enabled)
            s.userNotes[k] = 1;
        s.RebuildUserMap();
        for (int k = 0; k < 12; ++k)
            EXPECT_EQ(s.userMap[k], c.map[k]) << "class " << k;
    }

    // Two notes that land on one scale note: the later one loses its flags.
    StageRig<Scaler> rig;
    rig.stage.on = 1;
    rig.stage.scale = 1;
    note_trig_t r = Rec(0, 61);
    r.AddExtra(60, 100, kNoteFromKeys);
    r.AddExtra(65, 100, kNoteFromKeys);
    r.AddExtra(66, 100, kNoteFromKeys);
    r.AddExtra(62, 100, kNoteFromKeys | kNoteUnison);
    rig.Send(r);
    const note_trig_t& q = rig.sink.got[0];
    EXPECT_EQ(q.trigNote, 60);
    EXPECT_EQ(q.extraNotes[0].flags, 0);  // 60 again
    EXPECT_EQ(q.extraNotes[1].note, 65);
    EXPECT_EQ(q.extraNotes[2].flags, 0);  // 66 -> 65 again
    EXPECT_EQ(q.extraNotes[3].note, 60);  // unison copy follows the main note
}
