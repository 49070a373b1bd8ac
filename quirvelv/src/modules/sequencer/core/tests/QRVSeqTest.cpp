// The graph's own tasks and bookkeeping: wiring, the synth-sync output, the adapter
// between arpeggiator and sequence, and the key input's bookkeeping.
#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "seqcore/QRV_Seq.h"

namespace {

// Global because CaptureSynth is a plain function bound to a null owner and has no object to store
// into. Tests clear it before they count.
std::vector<sync_trig_data_t> g_synth;

// Copies the record, since the pointer is only lent for the call and the task may reuse what it
// points to.
void CaptureSynth(void*, sync_trig_data_t* r) { g_synth.push_back(*r); }

class KeySink final : public Korvane::staff::facets::ModuleBase<KeySink, keytrig_data_t> {
public:
    static constexpr std::string_view kName = "KeySink";
    void Handle(keytrig_data_t* k) override { keys.push_back(*k); }
    std::vector<keytrig_data_t> keys;
};

class StepSink final : public Korvane::staff::facets::ModuleBase<StepSink, step_data_t> {
public:
    static constexpr std::string_view kName = "StepSink";
    void Handle(step_data_t* s) override { steps.push_back(*s); }
    std::vector<step_data_t> steps;
};

}  // namespace

TEST(SyncSynthOut, PassesOnlySynthEventsWithPulsePositions)
{
    SyncSynthOut out;
    out.synthSync = Korvane::Quirvel::SynthSyncFn(nullptr, &CaptureSynth);
    // The refused rows separate the two conditions: type 1 with flags 0 fails for lack of flag bit
    // 0, while types 2, 4 and 5 fail although that bit is set. Type 7 with flags 3 shows that
    // further flag bits do no harm.
    const struct {
        std::uint8_t type;
        std::uint8_t flags;
        bool passes;
    } cases[] = {{1, 1, true},  {3, 1, true},  {7, 3, true},  {8, 1, true},  {13, 1, true}, {1, 0, false},
                 {2, 1, false}, {4, 1, false}, {5, 1, false}, {6, 7, false}, {0, 7, false}};
    for (const auto& c : cases) {
        g_synth.clear();
        sync_trig_data_t r;
        r.type = c.type;
        r.flags = c.flags;
        // 479 goes in and 23 comes out, which is 479 / 20 rounded down. The scaled value must go
        // into a separate record, because r travels on to other tasks with its position intact.
        r.position = 479;
        out.Handle(&r);
        ASSERT_EQ(g_synth.size(), c.passes ? 1u : 0u) << int(c.type) << " " << int(c.flags);
        if (c.passes) {
            EXPECT_EQ(g_synth[0].position, 23u);
            EXPECT_EQ(r.position, 479u);  // the travelling record is not changed
        }
    }
    // The synth event reuses the last forwarded record.
    g_synth.clear();
    // The last record let through was the type 13 row, so its position 23 is still stored. It must
    // come out as it stands; scaling it a second time would give 1.
    out.SynthEvent();
    ASSERT_EQ(g_synth.size(), 1u);
    EXPECT_EQ(g_synth[0].type, 13);
    EXPECT_EQ(g_synth[0].flags, 1);
    EXPECT_EQ(g_synth[0].source, 0);
    EXPECT_EQ(g_synth[0].position, 23u);
}

TEST(SeqArpAdapter, TurnsArpeggiatorStepsIntoKeysInModeThree)
{
    SeqArpAdapter adapter;
    KeySink keys;
    StepSink steps;
    Korvane::staff::facets::Cable<keytrig_data_t, 1> keyCable{{&keys, 255}};
    Korvane::staff::facets::Cable<step_data_t, 1> stepCable{{&steps, 255}};
    // The casts choose which of the adapter's two output ports is connected: keys go to KeySink
    // and steps to StepSink.
    static_cast<SeqArpAdapter::KeyPort&>(adapter).Connect(&keyCable, 255);
    static_cast<SeqArpAdapter::StepPort&>(adapter).Connect(&stepCable, 255);

    // With convert 0 the step goes through and no key is made. With convert 1 the step is held
    // back: type 4 becomes a key with gate 1, type 5 one with gate 0, and types 6 and 7 give
    // nothing. Note 128 lies above the MIDI range, so it yields neither a key nor a step.
    const struct {
        std::uint8_t convert, type, note;
        int keyGate;  // -1: no key
        bool passed;
    } cases[] = {{0, 4, 60, -1, true}, {1, 4, 60, 1, false}, {1, 5, 61, 0, false},
                 {1, 6, 62, -1, false}, {1, 7, 63, -1, false}, {1, 4, 128, -1, false}};
    for (const auto& c : cases) {
        keys.keys.clear();
        steps.steps.clear();
        adapter.convert = c.convert;
        step_data_t s;
        s.type = c.type;
        s.notes[0] = c.note;
        Korvane::staff::facets::Push<step_data_t>(adapter, &s);
        EXPECT_EQ(steps.steps.size(), c.passed ? 1u : 0u) << int(c.type);
        ASSERT_EQ(keys.keys.size(), c.keyGate >= 0 ? 1u : 0u) << int(c.type) << " " << int(c.note);
        if (c.keyGate >= 0) {
            EXPECT_EQ(keys.keys[0].gate, c.keyGate);
            EXPECT_EQ(keys.keys[0].note, c.note);
            EXPECT_EQ(keys.keys[0].velocity, 0);
        }
    }
}

namespace {

// One object serves as all five models. Writes are dropped, and reads answer 0 or the same default
// record whatever the index, so nothing a task stores can influence a later read. Get hands out
// pointers to the members, so the object has to outlive the graph that uses it.
struct NullModels : StepModel, SeqModel, AutomModel, CommandModel, EditModel {
    step_t step;
    autom_t autom;
    void Set(eStepIdx, const step_t*) override {}
    const step_t* Get(eStepIdx) override { return &step; }
    void Set(eSeqParams, short) override {}
    short Get(eSeqParams) override { return 0; }
    void Set(eAutomIdx, const autom_t*) override {}
    const autom_t* Get(eAutomIdx) override { return &autom; }
    void Set(eCommands, short) override {}
    short Get(eCommands) override { return 0; }
    void Set(eEditParams, short) override {}
    short Get(eEditParams) override { return 0; }
};

// Builds a full graph on the null models, with timers and pins owned by the fixture. Each test
// gets a fixture of its own, so no held keys or modes carry over.
struct GraphFixture : ::testing::Test {
    NullModels models;
    Korvane::Quirvel::Sequencer::EmulatedTimer timeBase;
    Korvane::Quirvel::Sequencer::ManualTimer tickTimer;
    Korvane::Quirvel::DummyPin pins[5];
    Korvane::Quirvel::IPin* in[2] = {&pins[0], &pins[1]};
    Korvane::Quirvel::IPin* out[3] = {&pins[2], &pins[3], &pins[4]};
    // Must stay the last member. Members are built in declaration order, and Inputs() hands the
    // graph the addresses of the models, timers and pin arrays above; being last, the graph is
    // also destroyed before them.
    QRV_Seq seq{Inputs()};

    // Runs while the fixture is still being built, so it may touch only members declared before
    // seq. The clock is left at its default here; the clock test below supplies one.
    QRV_Seq::Inputs Inputs()
    {
        QRV_Seq::Inputs i;
        i.timeBase = &timeBase;
        i.tickTimer = &tickTimer;
        i.stepModel = &models;
        i.seqModel = &models;
        i.automModel = &models;
        i.commandModel = &models;
        i.editModel = &models;
        i.inputPins = in;
        i.outputPins = out;
        return i;
    }
};

// Lists the names of the modules at a cable's N targets, in order. An empty place becomes "-", so
// a missing connection shows up as a readable mismatch instead of a null access.
template <class T, std::size_t N>
std::vector<std::string_view> Targets(const Korvane::staff::facets::Cable<T, N>& c)
{
    std::vector<std::string_view> r;
    for (std::size_t i = 0; i < N; ++i)
        r.push_back(c.TargetAt(i).module != nullptr ? c.TargetAt(i).module->GetName() : "-");
    return r;
}

using Names = std::vector<std::string_view>;

}  // namespace

// The lists are compared as vectors, so two swapped targets fail just as a missing one does. The
// graph is itself the target of cable16, and RealTimeRecorder is reached by two cables, 7 and 18.
TEST_F(GraphFixture, CablesConnectTheTasksInWiringOrder)
{
    EXPECT_EQ(seq.GetName(), "QRV_Seq");
    EXPECT_EQ(Targets(seq.cable1), Names({"SyncHandler"}));
    EXPECT_EQ(Targets(seq.cable3), Names({"SyncMidiOut", "SyncJackOut", "SyncSynthOut", "Player", "Updater"}));
    EXPECT_EQ(Targets(seq.cable6), Names({"ArpHandler", "SeqCursorHandler"}));
    EXPECT_EQ(Targets(seq.cable7), Names({"SeqDataFiller", "AutomRecorder", "RealTimeRecorder"}));
    EXPECT_EQ(Targets(seq.cable8), Names({"Transposer", "AutomPlayer"}));
    EXPECT_EQ(Targets(seq.cable13), Names({"Ratcheter"}));
    EXPECT_EQ(Targets(seq.cable14), Names({"SpiceDice"}));
    EXPECT_EQ(Targets(seq.cable16), Names({"QRV_Seq"}));
    EXPECT_EQ(Targets(seq.cable18), Names({"StepRecorder", "RealTimeRecorder", "StepEditor"}));
    // Every source port holds its cable.
    using Korvane::staff::facets::IModuleBase;
    EXPECT_EQ(static_cast<Player::TrigPort&>(seq.player).Output(), &seq.cable4);
    EXPECT_EQ(static_cast<ClkHandler::StepPort&>(seq.clkHandler).Output(), &seq.cable15);
    EXPECT_EQ(static_cast<Transposer::KeyPort&>(seq.transposer).Output(), &seq.cable18);
    EXPECT_EQ(seq.clkHandler.timeDiv, 10);
    EXPECT_EQ(seq.transposer.referenceNote, 60);
    // 254 and the 255 below lie outside the steps 0 to 63, so neither can be taken for a real
    // step.
    EXPECT_EQ(seq.lastReportedStep, 254);
    EXPECT_EQ(seq.keySlots.slots[100].slotStep, 255);
}

TEST(QRV_SeqClock, EveryTaskThatStampsTimeReadsTheOwnersClock)
{
    // The clock function holds the address of now and reads it on each call. Changing now
    // therefore changes the answer in every holder without touching the graph.
    std::uint32_t now = 0;
    QRV_Seq::Inputs in;
    in.clock = Korvane::Quirvel::ClockFn(&now, [](void* o) { return *static_cast<std::uint32_t*>(o); });
    QRV_Seq seq{in};
    const struct {
        const char* task;
        const Korvane::Quirvel::ClockFn* clock;
    } holders[] = {
        {"SyncHandler", &seq.syncHandler.clock},   {"SyncMidiIn", &seq.syncMidiIn.clock},
        {"SyncJackIn", &seq.syncJackIn.clock},     {"SyncJackOut", &seq.syncJackOut.clock},
        {"AutomRecorder", &seq.automRecorder.clock}, {"AutomPlayer", &seq.automPlayer.clock},
        {"StepRecorder", &seq.stepRecorder.clock},
    };
    // Two different times expose a holder that kept a value instead of the function. 4294967295 is
    // the largest 32-bit value, so a stamp cut to fewer bits would show.
    for (const std::uint32_t t : {123456u, 4294967295u}) {
        now = t;
        for (const auto& h : holders) {
            ASSERT_TRUE(static_cast<bool>(*h.clock)) << h.task;
            EXPECT_EQ((*h.clock)(), t) << h.task;
        }
    }
}

// A key-down that goes to the note path sets a bit for its note, and the release follows that bit
// rather than the mode of the moment. If it followed the mode, note 64 would keep sounding after
// the switch below.
TEST_F(GraphFixture, PassedKeysKeepTheirReleaseOnTheNotePath)
{
    keytrig_data_t k;
    k.gate = 1;
    k.note = 64;
    k.velocity = 100;
    seq.Handle(&k);
    EXPECT_EQ(k.consumed, 0);
    EXPECT_TRUE(seq.KeyPassed(64));
    // The sequence now transposes with the keys; the release still passes.
    seq.transposer.keyRole = Transposer::kKeysTranspose;
    seq.seqMode = 2;
    keytrig_data_t up;
    up.gate = 0;
    up.note = 64;
    seq.Handle(&up);
    EXPECT_EQ(up.consumed, 0);
    // The release clears the bit, so a second release of 64 would no longer count as passed.
    EXPECT_FALSE(seq.KeyPassed(64));
    // Keys above 127 never touch the bitmap.
    keytrig_data_t big;
    big.gate = 1;
    // At 32 bits per word, note 200 would fall in word 6, past the four words that 128 notes need.
    big.note = 200;
    seq.Handle(&big);
    EXPECT_EQ(big.consumed, 0);
    for (std::uint32_t w : seq.keyBitmap)
        EXPECT_EQ(w, 0u);
}

// Keys held when every voice is released (a preset load) are let go: the
// arpeggio they started stops, the arpeggiator counts none, so that the next
// key starts it again from nothing, and no key is left marked as passed to
// the note path.
TEST_F(GraphFixture, ReleasedKeysLeaveNothingHeld)
{
    // Uses a new record for each press, because Handle writes its answer into consumed.
    auto press = [&](std::uint8_t note) {
        keytrig_data_t k;
        k.gate = 1;
        k.note = note;
        k.velocity = 100;
        seq.Handle(&k);
    };
    seq.arpHandler.SetEnabled(true);
    for (const std::uint8_t note : {60, 64, 67})
        press(note);
    ASSERT_EQ(seq.syncHandler.keyboardStart, 1); // the first key started the arpeggio
    // Switching the arpeggiator off does not drop the keys it counts, and it goes on counting
    // while off: 60, 64 and 67 plus the 48 below make the 4 expected later.
    seq.arpHandler.SetEnabled(false);
    press(48); // passed on to the note path while the arpeggiator is off
    ASSERT_TRUE(seq.KeyPassed(48));
    seq.arpHandler.SetEnabled(true);
    ASSERT_EQ(seq.arpHandler.KeyCount(), 4);

    // Has to clear four places together: the key count, the keyboard start, the passed-key bits
    // and the stamps in poly2mono.
    seq.ReleaseKeys();
    EXPECT_EQ(seq.arpHandler.KeyCount(), 0);
    EXPECT_EQ(seq.syncHandler.keyboardStart, 0);
    EXPECT_FALSE(seq.KeyPassed(48));
    for (const std::uint16_t stamp : seq.poly2mono.stamps)
        EXPECT_EQ(stamp, 0u);
    // The same chord again starts the arpeggio with its three keys.
    for (const std::uint8_t note : {60, 64, 67})
        press(note);
    // With the four old keys still counted this would not be 3, and the first press would not be a
    // first key that starts the arpeggio.
    EXPECT_EQ(seq.arpHandler.KeyCount(), 3);
    EXPECT_EQ(seq.syncHandler.keyboardStart, 1);
}
