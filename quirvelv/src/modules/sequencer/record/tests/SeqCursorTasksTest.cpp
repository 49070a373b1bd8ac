/*
 * Checks three sequencer modules one at a time by pushing records in and reading what a sink
 * collects at the end of a cable. The cursor handler fills in step and pass, the transposer shifts
 * step notes and keys by a reference note, and the sequence handler turns step records into note
 * starts and releases. Modules keep state between pushes, so within a test the order of the events
 * is part of the case. Some results are read from the pushed record itself, because the modules
 * change it in place.
 */
#include <gtest/gtest.h>

#include <vector>

#include "seqrecord/SeqCursorTasks.h"

namespace {

using Korvane::staff::facets::Cable;
using Korvane::staff::facets::ModuleBase;
using Korvane::staff::facets::Push;

// Keeps copies, since the sender's record is a local that may change or go away after the push.
struct TrigSink final : ModuleBase<TrigSink, seqtrig_data_t> {
    static constexpr std::string_view kName = "TrigSink";
    void Handle(seqtrig_data_t* t) override { got.push_back(*t); }
    std::vector<seqtrig_data_t> got;
};

struct CursorStepSink final : ModuleBase<CursorStepSink, step_data_t> {
    static constexpr std::string_view kName = "CursorStepSink";
    void Handle(step_data_t* s) override { got.push_back(*s); }
    std::vector<step_data_t> got;
};

// The copy matters here: the transposer puts the original note back once the key is sent, so only
// the sink still shows the transposed one.
struct CursorKeySink final : ModuleBase<CursorKeySink, keytrig_data_t> {
    static constexpr std::string_view kName = "CursorKeySink";
    void Handle(keytrig_data_t* k) override { got.push_back(*k); }
    std::vector<keytrig_data_t> got;
};

struct NoteSink final : ModuleBase<NoteSink, note_trig_t> {
    static constexpr std::string_view kName = "NoteSink";
    void Handle(note_trig_t* n) override { got.push_back(*n); }
    std::vector<note_trig_t> got;
};

// ---------------------------------------------------------------------------
// SeqCursorHandler

TEST(SeqCursorHandler, StepBeginsWalkTheSequenceAndCountPasses)
{
    SeqCursorHandler cursor;
    TrigSink sink;
    Cable<seqtrig_data_t, 1> cable{{&sink}};
    cursor.Connect(&cable, 255);
    int cycleEnds = 0;
    // The callback gets the counter's address back as a plain pointer, so the lambda needs no
    // capture.
    cursor.cycleEnd = SeqCursorHandler::CycleEndFn(&cycleEnds, [](void* o) { ++*static_cast<int*>(o); });
    cursor.length = 3;
    cursor.reportCycle = 1;

    struct Row {
        int type;
        int step, nextStep, cycle, nextCycle, cycleEnds;
    };
    // The rows are one continuous run, not separate cases: each builds on the position the row
    // before it left. With length 3 the step begins give 0, 1, 2, 0, and the pass rises from 1 to
    // 2 only at the second 0. The first begin repeats the announced step 0 and calls cycleEnd, but
    // the pass stays at 1.
    const Row rows[] = {
        {1, 0, 1, 1, 1, 0},    // start: the first step is announced
        {4, 0, 1, 1, 1, 1},    // the first step after a start counts as a wrap
        {5, 0, 1, 1, 1, 1},    // gate ends: the stored position
        {4, 1, 2, 1, 1, 1},
        {4, 2, 0, 1, 2, 1},    // last step: the next one is in the next pass
        {2, 2, 0, 1, 2, 1},    // re-position: the stored position
        {4, 0, 1, 2, 2, 2},    // wrap
        {3, 255, 255, 255, 255, 2},  // stop: position untouched
    };
    for (const Row& r : rows) {
        seqtrig_data_t t;
        t.type = static_cast<std::uint8_t>(r.type);
        // 255 is filled in first so that the stop row can show that these fields were not written.
        t.step = t.nextStep = 255;
        t.cycle = t.nextCycle = 255;
        Push(cursor, &t);
        // Fatal on purpose, as back() on an empty vector is undefined.
        ASSERT_FALSE(sink.got.empty());
        const seqtrig_data_t& o = sink.got.back();
        EXPECT_EQ(o.step, r.step) << "type " << r.type;
        EXPECT_EQ(o.nextStep, r.nextStep) << "type " << r.type;
        EXPECT_EQ(o.cycle, r.cycle) << "type " << r.type;
        EXPECT_EQ(o.nextCycle, r.nextCycle) << "type " << r.type;
        EXPECT_EQ(o.length, 3);
        EXPECT_EQ(cycleEnds, r.cycleEnds) << "type " << r.type;
    }

    cursor.reportCycle = 0;
    seqtrig_data_t t;
    // Three begins in a sequence of three steps hold exactly one wrap: the pass goes from 2 to 3
    // while the callback count stays at 2.
    for (int i = 0; i < 3; ++i) {
        t.type = 4;
        Push(cursor, &t);
    }
    EXPECT_EQ(cycleEnds, 2);  // not reported while off
    EXPECT_EQ(cursor.cycle, 3);
}

TEST(SeqCursorHandler, PositionSetByTheGraphIsWhereTheNextStepFollowsAndLengthZeroIsSafe)
{
    SeqCursorHandler cursor;
    cursor.length = 8;
    // The second argument is the step that begins next. With length 8 the begin lands on 6 and
    // names 7 as the one after.
    cursor.SetPosition(5, 6);
    seqtrig_data_t t;
    t.type = 4;
    Push(cursor, &t);
    EXPECT_EQ(t.step, 6);
    EXPECT_EQ(t.nextStep, 7);

    // A length of 0 leaves nothing to wrap around, so the step has to come out as 0 rather than go
    // through a division by the length.
    cursor.length = 0;
    t.type = 4;
    Push(cursor, &t);
    EXPECT_EQ(t.step, 0);
    EXPECT_EQ(t.length, 0);
}

// ---------------------------------------------------------------------------
// Transposer

TEST(Transposer, StepNotesMoveByTheReferenceFoldedIntoRange)
{
    struct Case {
        int reference, note, sounds;
    };
    // The shift is the reference minus 60, and results outside 0 to 127 move by whole octaves.
    // Reference 127 with note 100 gives 167, then 155, 143, 131 and at last 119.
    const Case cases[] = {
        {60, 64, 64},
        {62, 60, 62},
        {48, 60, 48},
        {72, 120, 120},  // 132 is folded an octave down
        {0, 10, 10},     // folded up to 70 first
        {127, 100, 119},
        {0, 0, 0},
        {127, 127, 122},
    };
    for (const Case& c : cases) {
        Transposer tr;
        CursorStepSink sink;
        Cable<step_data_t, 1> cable{{&sink}};
        // The cast picks the step port's Connect; the key port of the same class has its own.
        static_cast<Transposer::StepPort&>(tr).Connect(&cable, 255);
        tr.referenceNote = static_cast<std::uint8_t>(c.reference);
        step_data_t s;
        s.notes[0] = static_cast<std::uint8_t>(c.note);
        // 128 ends the list for the transposer, so the 70 behind it keeps its pitch whatever the
        // reference is.
        s.notes[1] = 128;
        s.notes[2] = 70;  // after the first empty note: untouched
        Push(tr, &s);
        ASSERT_EQ(sink.got.size(), 1u);
        EXPECT_EQ(sink.got[0].notes[0], c.sounds) << c.reference << " " << c.note;
        EXPECT_EQ(sink.got[0].notes[2], 70);
    }

    // Reference 72 would turn 60 into 72, so an unchanged 60 shows that the switch was obeyed.
    Transposer off;
    off.enabled = 0;
    off.referenceNote = 72;
    step_data_t s;
    s.notes[0] = 60;
    Push(off, &s);  // no cable: dropped, but not changed
    EXPECT_EQ(s.notes[0], 60);
}

TEST(Transposer, KeyRolesDecideWhereKeysGo)
{
    Transposer tr;
    CursorKeySink sink;
    Cable<keytrig_data_t, 1> cable{{&sink}};
    static_cast<Transposer::KeyPort&>(tr).Connect(&cable, 255);

    keytrig_data_t k;
    k.gate = 1;
    k.note = 65;
    tr.keyRole = Transposer::kKeysIgnored;
    Push(tr, &k);
    // An ignored key is neither passed on nor marked as consumed, and the reference keeps its
    // default of 60.
    EXPECT_TRUE(sink.got.empty());
    EXPECT_EQ(k.consumed, 0);
    EXPECT_EQ(tr.referenceNote, 60);

    tr.keyRole = Transposer::kKeysTranspose;
    Push(tr, &k);
    EXPECT_EQ(tr.referenceNote, 65);
    EXPECT_EQ(k.consumed, 1);
    k.gate = 0;
    k.note = 70;
    // Cleared by hand, as the press has already set it to 1; otherwise the check after the release
    // would prove nothing.
    k.consumed = 0;
    Push(tr, &k);  // a release keeps the reference but is taken too
    EXPECT_EQ(tr.referenceNote, 65);
    EXPECT_EQ(k.consumed, 1);
    EXPECT_TRUE(sink.got.empty());

    struct Case {
        int reference, note, sent;
    };
    // This is the reverse of the shift for step notes: 67 played at reference 64 is sent as 63,
    // which sounds as 67 again when the step plays. For 127 and 0 the note is raised six octaves
    // to 72, and 72 - 67 is 5.
    const Case cases[] = {
        {64, 64, 60},
        {64, 67, 63},
        {60, 0, 0},
        {127, 0, 5},     // folded up until within 60 below the reference
        {0, 127, 127},   // folded down until at most 67 above
        {60, 127, 127},
    };
    tr.keyRole = Transposer::kKeysRecorded;
    for (const Case& c : cases) {
        sink.got.clear();
        tr.referenceNote = static_cast<std::uint8_t>(c.reference);
        keytrig_data_t key;
        key.gate = 1;
        key.note = static_cast<std::uint8_t>(c.note);
        Push(tr, &key);
        ASSERT_EQ(sink.got.size(), 1u);
        EXPECT_EQ(sink.got[0].note, c.sent) << c.reference << " " << c.note;
        EXPECT_EQ(key.note, c.note);  // restored for the caller
    }
}

// ---------------------------------------------------------------------------
// SeqHandler

class SeqHandlerFixture : public ::testing::Test {
protected:
    void SetUp() override { static_cast<SeqHandler::NotePort&>(handler).Connect(&cable, 255); }

    // Pushes one complete step record. Slots without a given note or length keep the record's
    // defaults, and state 0 makes the step a rest.
    void Step(int type, std::initializer_list<int> notes = {}, std::initializer_list<int> lengths = {},
              std::uint8_t state = 1)
    {
        step_data_t s;
        s.type = static_cast<std::uint8_t>(type);
        s.state = state;
        // Odd values for the reference note and the spice value, easy to find again in pressureKey
        // and aux.
        s.refNote = 61;
        s.spiceValue = -7;
        int i = 0;
        for (int n : notes)
            s.notes[i++] = static_cast<std::uint8_t>(n);
        i = 0;
        for (int l : lengths)
            s.lengths[i++] = static_cast<std::uint8_t>(l);
        // The velocity names the slot: 100 belongs to slot 0, 102 to slot 2.
        for (int v = 0; v < 6; ++v)
            s.velocities[v] = static_cast<std::uint8_t>(100 + v);
        Push(handler, &s);
    }

    // Puts the notes of a record in one list: the first sits in trigNote, the others in
    // extraNotes.
    static std::vector<int> NotesOf(const note_trig_t& n)
    {
        std::vector<int> v{n.trigNote};
        for (int i = 0; i < n.extraCount; ++i)
            v.push_back(n.extraNotes[i].note);
        return v;
    }

    SeqHandler handler;
    NoteSink sink;
    Cable<note_trig_t, 1> cable{{&sink}};
};

TEST_F(SeqHandlerFixture, StepStartsItsNotesAndLengthsEndThemInHalfSteps)
{
    Step(4, {60, 64, 67}, {1, 2, 3});
    ASSERT_EQ(sink.got.size(), 1u);
    const note_trig_t& on = sink.got[0];
    EXPECT_EQ(on.type, 0);
    EXPECT_EQ(NotesOf(on), (std::vector<int>{60, 64, 67}));
    EXPECT_EQ(on.velocity, 100);
    EXPECT_EQ(on.extraNotes[1].velocity, 102);
    EXPECT_EQ(on.trigFlags, kNoteFromSequencer);
    EXPECT_EQ(on.extraNotes[0].flags, kNoteFromSequencer);
    EXPECT_EQ(on.pressureKey, 61);
    EXPECT_EQ(on.aux, -7);

    struct Row {
        int type;
        std::vector<int> released;  // the release record of this event, empty: none
    };
    // Both a step begin and a gate end count as one half step. The three notes started together,
    // so the rows must run in this order to find them ending one by one.
    const Row rows[] = {
        {5, {60}},        // length 1: ends with its own gate
        {4, {64}},        // length 2: at the next step's begin (a tie); the rest step starts nothing
        {5, {67}},        // length 3: at the next gate end
        {5, {}},
    };
    for (const Row& r : rows) {
        // Emptied before each event, so what the sink holds belongs to this row alone.
        sink.got.clear();
        if (r.type == 4)
            Step(4, {}, {}, 0);
        else
            Step(5);
        if (r.released.empty()) {
            EXPECT_TRUE(sink.got.empty());
            continue;
        }
        ASSERT_EQ(sink.got.size(), 1u);
        EXPECT_EQ(sink.got[0].type, 1);
        EXPECT_EQ(sink.got[0].velocity, 64);
        EXPECT_EQ(NotesOf(sink.got[0]), r.released);
    }
}

TEST_F(SeqHandlerFixture, ReStruckNoteIsReleasedBeforeItStartsAgain)
{
    // Length 4 is still running when the next step begins, so the release of 60 comes from the new
    // strike and not from the countdown.
    Step(4, {60}, {4});
    sink.got.clear();
    Step(4, {60, 62}, {1, 1});
    ASSERT_EQ(sink.got.size(), 2u);
    EXPECT_EQ(sink.got[0].type, 1);
    EXPECT_EQ(NotesOf(sink.got[0]), (std::vector<int>{60}));
    EXPECT_EQ(sink.got[1].type, 0);
    EXPECT_EQ(NotesOf(sink.got[1]), (std::vector<int>{60, 62}));
}

TEST_F(SeqHandlerFixture, NoteAfterAnEmptySlotIsPlayedToo)
{
    // An empty slot is skipped and does not end the list as it does in the transposer. The release
    // must skip it in the same way, or 67 would go on sounding.
    Step(4, {60, 128, 67}, {1, 1, 1});
    ASSERT_EQ(sink.got.size(), 1u);
    EXPECT_EQ(NotesOf(sink.got[0]), (std::vector<int>{60, 67}));
    sink.got.clear();
    Step(5);
    ASSERT_EQ(sink.got.size(), 1u);
    EXPECT_EQ(NotesOf(sink.got[0]), (std::vector<int>{60, 67}));
}

TEST_F(SeqHandlerFixture, StopReleasesEverythingInRecordsOfSeventeen)
{
    // Four steps start the notes 40 to 59, with lengths of 100 so that none runs out before the
    // stop.
    for (int i = 0; i < 20; i += 5)
        Step(4, {40 + i, 41 + i, 42 + i, 43 + i, 44 + i}, {100, 100, 100, 100, 100});
    sink.got.clear();
    Step(3);
    ASSERT_EQ(sink.got.size(), 2u);
    // One trigNote and sixteen extra notes fill a record, so 40 to 56 go first and the last three
    // follow. Only the second record has ignore set.
    EXPECT_EQ(NotesOf(sink.got[0]).size(), 17u);
    EXPECT_EQ(sink.got[0].ignore, 0);
    EXPECT_EQ(NotesOf(sink.got[1]), (std::vector<int>{57, 58, 59}));
    EXPECT_EQ(sink.got[1].ignore, 1);
    EXPECT_EQ(sink.got[1].type, 1);
    sink.got.clear();
    // The first stop has cleared the list of sounding notes, so a second one has nothing to send.
    Step(3);
    EXPECT_TRUE(sink.got.empty());
}

TEST_F(SeqHandlerFixture, RatchetsRepeatTheLastNotesAndARestSilencesThem)
{
    Step(4, {60, 64}, {1, 1});
    sink.got.clear();
    // Type 6 starts the remembered notes again and type 7 releases them, with no notes in the
    // pushed records.
    Step(6);
    Step(7);
    ASSERT_EQ(sink.got.size(), 2u);
    EXPECT_EQ(sink.got[0].type, 0);
    EXPECT_EQ(sink.got[0].velocity, 100);
    // A repeat gives its own first note as pressureKey, not the 61 that came with the step.
    EXPECT_EQ(sink.got[0].pressureKey, 60);
    EXPECT_EQ(NotesOf(sink.got[0]), (std::vector<int>{60, 64}));
    EXPECT_EQ(sink.got[0].extraNotes[0].velocity, 101);
    EXPECT_EQ(sink.got[1].type, 1);
    EXPECT_EQ(sink.got[1].velocity, 64);
    EXPECT_EQ(sink.got[1].extraNotes[0].velocity, 64);

    Step(5);
    // The rest empties the remembered notes; without that the ratchets would repeat 60 and 64
    // during a silent step.
    Step(4, {}, {}, 0);  // rest
    sink.got.clear();
    Step(6);
    Step(7);
    EXPECT_TRUE(sink.got.empty());
}

TEST_F(SeqHandlerFixture, SilenceStopsNewNotesButNotTheCountdown)
{
    Step(4, {60}, {1});
    handler.silence = 1;
    sink.got.clear();
    Step(4, {62}, {1});
    ASSERT_EQ(sink.got.size(), 1u);  // only the release of 60 at the gate countdown
    EXPECT_EQ(sink.got[0].type, 1);
    // 62 never started, so it must not be marked as sounding, or a release would follow later.
    EXPECT_EQ(handler.keyState[62], 0);
}

TEST_F(SeqHandlerFixture, StoredLengthZeroEndsAtTheFirstGate)
{
    // Zero behaves like 1: the note still gets its own gate and is not left hanging.
    Step(4, {60}, {0});
    sink.got.clear();
    Step(5);
    ASSERT_EQ(sink.got.size(), 1u);
    EXPECT_EQ(NotesOf(sink.got[0]), (std::vector<int>{60}));
}

}  // namespace
