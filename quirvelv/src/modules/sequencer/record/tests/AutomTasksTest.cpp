/*
 * Checks three automation tasks, with fakes in place of timer, clock, song position, output and
 * model. The updater tests verify which step a position falls into and when the timer has to fire
 * next. The player tests push step records, then call Flush for jumping lanes or RunGlide for
 * gliding ones, and compare the values that reached the output. The recorder tests cover the
 * reload of lane values and the end of a pass. Positions are chosen so that the expected numbers
 * can be worked out by hand.
 */
#include <gtest/gtest.h>

#include <vector>

#include "SeqRecordFakes.h"
#include "seqrecord/AutomTasks.h"

namespace {

using Korvane::staff::facets::Push;

// A tick timer that only records what the updater programs.
class FakeTimer final : public Korvane::Quirvel::Sequencer::ITimer {
public:
    void Reset() override {}
    void Restart() override {}
    void Unused2() override {}
    void SetDivisor(std::uint16_t) override {}
    void SetPeriod(std::uint16_t) override {}
    void SetCount(std::uint16_t c) override { count = c; }
    std::uint16_t GetCount() override { return count; }
    // Keeps the latest channel and value; the write counter lets a test tell a scheduled update
    // from none at all.
    void SetCompare(std::uint8_t channel, std::uint16_t value) override
    {
        compareChannel = channel;
        compare = value;
        ++compareWrites;
    }
    std::uint16_t GetCompare(std::uint8_t) override { return compare; }
    void Unused9(std::uint16_t) override {}
    void EnableChannel(std::uint8_t channel) override { enabled |= 1u << channel; }
    void Unused11() override {}
    void DisableChannel(std::uint8_t channel) override { enabled &= ~(1u << channel); }
    void Unused13() override {}
    void Unused14() override {}
    void NotifyCount() override {}

    std::uint16_t count = 0;
    // Stays 255 until a compare value is written, so finding channel 2 here proves a write.
    std::uint8_t compareChannel = 255;
    std::uint16_t compare = 0;
    int compareWrites = 0;
    // Bit n is set while channel n is enabled.
    std::uint32_t enabled = 0;
};

// ---------------------------------------------------------------------------
// Updater

struct QueryAnswer {
    // Holds the reply that the transport test's query callback copies into the updater's request.
    updater_request_t answer;
};

// Reposition makes the step that contains the position pending and programs the timer for the
// start of the following step, as the timer count plus the distance left.
TEST(Updater, PositionFallsIntoTheRightStepOfASwingPair)
{
    struct Case {
        const char* name;
        std::uint32_t position;
        std::uint8_t timeDiv, length, swing;
        std::uint16_t count;
        int phase, step;
        std::uint16_t compare;
    };
    // Time division 4 gives steps of 480 ticks. At swing 50, position 700 lies in the second step,
    // which ends at 960. Swing 75 stretches the first step of a 960-tick pair to 720, so 700 is
    // still in step 0. Position 2000 lies in step 4, which is step 0 for length 2, and the next
    // one starts at 2400. Time division 10 gives steps of 120 ticks, so 240 is the start of step
    // 2.
    const Case cases[] = {
        {"quarter steps, swing 50, position 700", 700, 4, 4, 50, 700, 1, 1, 960},
        {"quarter steps, swing 75, position 700", 700, 4, 4, 75, 700, 0, 0, 720},
        {"swing 50, length 2", 700, 4, 2, 50, 700, 1, 1, 960},
        {"second pass of a 2-step sequence", 2000, 4, 2, 50, 2000, 0, 0, 2400},
        {"sixteenths at a step start", 240, 10, 16, 50, 240, 0, 2, 360},
        {"pending step wraps at the length", 1900, 4, 4, 50, 1900, 1, 3, 1920},
        {"count wraps in 16 bits", 700, 4, 4, 50, 65500, 1, 1, static_cast<std::uint16_t>(65500 + 260)},
    };
    for (const Case& c : cases) {
        FakeTimer timer;
        // Apart from the last case, the count equals the position, so the expected compare value
        // is simply the position of the next step. The last case wraps: 65500 + 260 - 65536 = 224.
        timer.count = c.count;
        Updater u;
        u.tickTimer = &timer;
        updater_request_t r;
        r.position = c.position;
        r.timeDiv = c.timeDiv;
        r.length = c.length;
        r.swing = c.swing;
        r.kind = Updater::kReposition;
        u.Reposition(r);
        EXPECT_EQ(u.pendingSwingPhase, c.phase) << c.name;
        EXPECT_EQ(u.pendingStep, c.step) << c.name;
        EXPECT_EQ(timer.compareChannel, 2) << c.name;
        EXPECT_EQ(timer.compare, c.compare) << c.name;
        EXPECT_EQ(timer.enabled, 1u << 2) << c.name;
        EXPECT_EQ(u.pendingMarks, Updater::kMarkPosition) << c.name;
    }
}

// The number of compare writes shows which event types schedule an update; the other types must
// leave pendingStep at 0.
TEST(Updater, TransportEventsAskForThePositionAndStartWhileRunningBeginsAgain)
{
    struct Case {
        int type;
        std::uint32_t eventPosition;
        bool schedules;
        int step;
    };
    // The queried position 700 lies in step 1 of 480-tick steps. An event position of 0 leaves it
    // in force, while 1440 replaces it and gives 1440 / 480 = 3.
    const Case cases[] = {
        {2, 0, true, 1},     // continue: the queried position (700)
        {4, 0, true, 1},
        {3, 1440, true, 3},  // a position in the event replaces the query's
        {14, 0, true, -1},   // start while running: the commit makes the last step current
        {0, 0, false, 0},
        {1, 0, false, 0},
        {7, 0, false, 0},
    };
    for (const Case& c : cases) {
        FakeTimer timer;
        timer.count = 100;
        Updater u;
        u.tickTimer = &timer;
        QueryAnswer q;
        q.answer.position = 700;
        q.answer.timeDiv = 4;
        q.answer.length = 8;
        q.answer.swing = 50;
        // The callback is bound to the address of q, so q has to live until Push has returned.
        u.positionQuery = Updater::PositionQueryFn(&q, [](void* o, updater_request_t* r) {
            *r = static_cast<QueryAnswer*>(o)->answer;
        });
        sync_trig_data_t e;
        e.type = static_cast<std::uint8_t>(c.type);
        e.position = c.eventPosition;
        Push(u, &e);
        EXPECT_EQ(timer.compareWrites, c.schedules ? 1 : 0) << c.type;
        EXPECT_EQ(u.pendingStep, c.step) << c.type;
    }
}

// A change that is still pending must not be lost when another request arrives: the later request
// is worked out with the pending length instead of its own.
TEST(Updater, PendingLengthAndTimeDivisionSurviveALaterRequestThatDoesNotCarryThem)
{
    FakeTimer timer;
    Updater u;
    u.tickTimer = &timer;
    updater_request_t len;
    len.position = 0;
    len.timeDiv = 4;
    len.length = 2;
    len.swing = 50;
    len.kind = Updater::kNewLength;
    u.Reposition(len);
    EXPECT_EQ(u.pendingLength, 2);

    // Only the pending length explains the result: 2000 / 480 falls into step 4, which length 8
    // would keep, while length 2 turns it into 0.
    updater_request_t pos = len;
    pos.position = 2000;  // step 4 of a longer sequence, step 0 of a 2-step one
    pos.length = 8;
    pos.kind = Updater::kReposition;
    u.Reposition(pos);
    EXPECT_EQ(u.pendingLength, 2);
    EXPECT_EQ(u.pendingStep, 0);
    // The second request adds its mark to the first one instead of replacing it.
    EXPECT_EQ(u.pendingMarks, Updater::kMarkLength | Updater::kMarkPosition);
}

TEST(Updater, InvalidTimeDivisionOrLengthSchedulesNothing)
{
    // Each pair spoils one value and keeps the other usable, so either one alone has to stop the
    // scheduling.
    for (auto [timeDiv, length] : {std::pair{15, 4}, std::pair{255, 4}, std::pair{4, 0}}) {
        FakeTimer timer;
        Updater u;
        u.tickTimer = &timer;
        updater_request_t r;
        r.position = 700;
        r.timeDiv = static_cast<std::uint8_t>(timeDiv);
        r.length = static_cast<std::uint8_t>(length);
        r.swing = 50;
        r.kind = Updater::kReposition;
        u.Reposition(r);
        EXPECT_EQ(timer.compareWrites, 0);
        EXPECT_EQ(u.pendingMarks, 0);
    }
}

// ---------------------------------------------------------------------------
// AutomPlayer

class AutomPlayerFixture : public ::testing::Test {
protected:
    // The callbacks read and write the fixture's own fields, so a test moves time by assigning now
    // and position and finds the output in sent. Lane 0 is the only lane given a destination here.
    void SetUp() override
    {
        player.outputEnabled = 1;
        player.output = AutomBase::OutputFn(this, [](void* o, const autom_out_t& a) {
            static_cast<AutomPlayerFixture*>(o)->sent.push_back(a);
        });
        player.clock = Korvane::Quirvel::ClockFn(this, [](void* o) { return static_cast<AutomPlayerFixture*>(o)->now; });
        player.songPosition = AutomPlayer::SongPositionFn(this, [](void* o) {
            return static_cast<AutomPlayerFixture*>(o)->position;
        });
        player.destinations[0] = 0x1019;
        player.smoothBits = 0;  // lanes jump unless a test says otherwise
    }

    // A negative lane gives a record without lane bits, which stands for a step that carries no
    // value.
    static autom_t Autom(int lane, std::int16_t value)
    {
        autom_t a;
        if (lane >= 0) {
            a.values[lane] = value;
            a.lanes = static_cast<std::uint8_t>(1u << lane);
        }
        return a;
    }

    // Pushes one step record into the player; the tests use type 1 for a start, 4 for the
    // beginning of a step and 3 for a stop.
    void Step(int type, autom_t a, autom_t next)
    {
        step_data_t s;
        s.type = static_cast<std::uint8_t>(type);
        s.autom = a;
        s.nextAutom = next;
        Push(player, &s);
    }

    // Values in the order they were sent, with all lanes mixed; tests that care about the lane
    // look at sent itself.
    std::vector<int> Values() const
    {
        std::vector<int> v;
        for (const autom_out_t& a : sent)
            v.push_back(a.value);
        return v;
    }

    AutomPlayer player;
    std::vector<autom_out_t> sent;
    std::uint32_t now = 0;
    std::uint32_t position = 0;
};

// The start and the first step each send 300 once, the repeated Flush sends nothing, and the step
// without lane bits stays silent. 500 never appears, because a jumping lane does not use the next
// step's value.
TEST_F(AutomPlayerFixture, JumpingLaneTakesEachStepsValueOnce)
{
    Step(1, Autom(0, 300), Autom(0, 500));
    player.Flush();
    Step(4, Autom(0, 300), Autom(0, 500));  // first step begins
    player.Flush();
    player.Flush();
    Step(4, Autom(-1, 0), Autom(0, 500));  // a step without lane bits
    player.Flush();
    Step(4, Autom(0, -200), Autom(-1, 0));
    player.Flush();
    EXPECT_EQ(Values(), (std::vector<int>{300, 300, -200}));
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent[0].destination, 0x1019);
    EXPECT_EQ(sent[0].lane, 0);
}

TEST_F(AutomPlayerFixture, GlidingLaneMovesTowardsTheNextStepsValue)
{
    // Bit 0 makes lane 0 glide.
    player.smoothBits = 0x01;
    Step(1, Autom(0, 0), Autom(0, 1200));
    player.Flush();                         // the start value once
    // Set before the step is pushed, because the glide measures its progress from the position at
    // the step's beginning.
    position = 960;
    Step(4, Autom(0, 0), Autom(0, 1200));   // glide 0 -> 1200 from position 960
    player.Flush();                         // a gliding lane sends nothing here
    EXPECT_EQ(Values(), (std::vector<int>{0}));

    struct Row {
        std::uint32_t now, position;
        std::vector<int> expected;  // sent by this glide call
    };
    // With the start at 960, position 1020 gives 60 / 120 * 1200 = 600, 1050 gives 900 and 1080
    // gives 1200. The paced call at 11'000 must not use up position 1050, or the call at 13'000
    // would find that nothing had moved.
    const Row rows[] = {
        {10'000, 1020, {600}},   // half way through a 120-tick step
        {11'000, 1050, {}},      // less than 0.25 ms later: paced
        {13'000, 1050, {900}},
        {16'000, 1050, {}},      // the position did not move
        {20'000, 1080, {1200}},
        {30'000, 1140, {1200}},  // beyond the step: limited... by the bound only
    };
    for (const Row& r : rows) {
        sent.clear();
        now = r.now;
        position = r.position;
        player.RunGlide(120);
        // Past the end of the step the glide runs on in a straight line: 180 / 120 * 1200 = 1800,
        // which the preset limit lets through.
        if (r.position == 1140) {
            ASSERT_EQ(sent.size(), 1u);
            EXPECT_EQ(sent[0].value, 1800);  // p / T = 1.5
            continue;
        }
        EXPECT_EQ(Values(), r.expected) << r.now;
    }

    // The next step has no value: the reached value goes out once more and
    // the glide stops.
    sent.clear();
    Step(4, Autom(0, 1200), Autom(-1, 0));
    player.Flush();
    EXPECT_EQ(Values(), (std::vector<int>{1200}));
    sent.clear();
    // Time and position both move on, so neither pacing nor a standing position can be the reason
    // for the silence: the glide itself has ended.
    now = 40'000;
    position = 1300;
    player.RunGlide(120);
    player.Flush();
    EXPECT_TRUE(sent.empty());
}

TEST_F(AutomPlayerFixture, GlideIsBoundedByTheLimitAndNeedsAStepLength)
{
    player.smoothBits = 0x01;
    player.limit = 1000;
    Step(1, Autom(0, 0), Autom(0, 0));
    position = 0;
    Step(4, Autom(0, 0), Autom(0, 4000));
    sent.clear();
    now = 10'000;
    position = 60;
    // The call must also leave pacing and position alone, since the next one uses the same time
    // and position and still has to send.
    player.RunGlide(0);  // no time division: nothing, no division by zero
    EXPECT_TRUE(sent.empty());
    player.RunGlide(120);
    // Halfway through the step the glide would reach 60 / 120 * 4000 = 2000, which the limit cuts
    // to 1000.
    EXPECT_EQ(Values(), (std::vector<int>{1000}));
}

TEST_F(AutomPlayerFixture, StopSendsZeroToLanesWithADestinationOnly)
{
    player.destinations[2] = 0x2002;
    // Starts away from 0, so the check after the stop shows that the player reset it.
    player.stepStartPosition = 77;
    Step(3, Autom(-1, 0), Autom(-1, 0));
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].lane, 0);
    EXPECT_EQ(sent[1].lane, 2);
    EXPECT_EQ(sent[1].destination, 0x2002);
    EXPECT_EQ(Values(), (std::vector<int>{0, 0}));
    EXPECT_EQ(player.stepStartPosition, 0u);

    sent.clear();
    // With the output off, a stop sends nothing even to the two lanes that have a destination.
    player.outputEnabled = 0;
    Step(3, Autom(-1, 0), Autom(-1, 0));
    EXPECT_TRUE(sent.empty());
}

TEST_F(AutomPlayerFixture, LanesWithoutDestinationNeverCallTheOutput)
{
    // Takes away the only destination the fixture sets. Each lane carries a value and is set to
    // glide, and start, step, stop, glide and flush are all run, so the missing destinations are
    // what keeps the output quiet.
    player.destinations[0] = 0;
    player.smoothBits = 0x0F;
    autom_t all;
    all.values[0] = all.values[1] = all.values[2] = all.values[3] = 50;
    all.lanes = 0x0F;
    Step(1, all, all);
    Step(4, all, all);
    Step(3, all, all);
    now = 100'000;
    position = 50;
    player.RunGlide(120);
    player.Flush();
    EXPECT_TRUE(sent.empty());
}

// Mode 0 gives 300 + 100 = 400, while mode 7 sends 0 for the same step and set value.
TEST_F(AutomPlayerFixture, SetValueIsAddedInValueModeZero)
{
    player.valueMode = 0;
    player.setValues[0] = 100;
    Step(1, Autom(0, 300), Autom(-1, 0));
    player.Flush();
    player.valueMode = 7;
    Step(1, Autom(0, 300), Autom(-1, 0));
    player.Flush();
    EXPECT_EQ(Values(), (std::vector<int>{400, 0}));
}

// ---------------------------------------------------------------------------
// AutomRecorder

TEST(AutomRecorder, ResetReloadsTheCurrentStepsLanes)
{
    FakeAutomModel model;
    model.records[5].values[1] = 1234;
    model.records[5].lanes = 0x02;
    AutomRecorder rec;
    rec.automModel = &model;
    // The saved value differs from the model's 1234, which shows that Reset fills startValues from
    // savedValues and laneValues from the record of the current step.
    rec.savedValues[1] = 77;
    rec.touched = 0x03;

    seqtrig_data_t t;
    t.step = 5;
    t.cycle = 3;
    Push(rec, &t);
    EXPECT_EQ(rec.currentStep, 5);
    EXPECT_EQ(rec.currentCycle, 3);
    rec.Reset();
    EXPECT_EQ(rec.laneValues[1], 1234);
    EXPECT_EQ(rec.startValues[1], 77);
    EXPECT_EQ(rec.touched, 0);

    // Before the first step (255) the lanes stay as they are and the model
    // is not read beyond its steps.
    t.step = 255;
    Push(rec, &t);
    rec.Reset();
    EXPECT_EQ(rec.laneValues[1], 1234);
    EXPECT_EQ(model.outOfRange, 0);
}

// A pass ends when the cursor is on the start step and the cycle differs from the one the pass
// began in. The first call fails the step condition, the second the cycle condition, and the third
// meets both.
TEST(AutomRecorder, PassEndsOnlyWhenTheCursorReturnsToTheStartStepInAnotherPass)
{
    FakeAutomModel model;
    AutomRecorder rec;
    rec.automModel = &model;
    std::vector<std::uint32_t> events;
    rec.recorderEvent = AutomRecorder::RecorderEventFn(&events, [](void* o, std::uint32_t e) {
        static_cast<std::vector<std::uint32_t>*>(o)->push_back(e);
    });

    rec.currentStep = 3;
    rec.currentCycle = 2;
    rec.RunPass();  // pass start is step 255: nothing
    EXPECT_TRUE(events.empty());

    rec.currentStep = 255;
    rec.currentCycle = 0;
    rec.RunPass();  // same step, same pass count: nothing
    EXPECT_TRUE(events.empty());

    rec.currentCycle = 1;
    rec.RunPass();
    // In the layout checked below this is 1 in the low byte, then FF, which is -1 in eight bits,
    // then an upper half of 0.
    EXPECT_EQ(events, (std::vector<std::uint32_t>{0xFF01u}));
    EXPECT_EQ(rec.passStartStep, 255);
    EXPECT_EQ(model.outOfRange, 0);
    // The first argument fills bits 0 to 7, the second bits 8 to 15 and the third the upper 16. -2
    // has to become FE without its sign spreading into the upper half.
    EXPECT_EQ(AutomRecorder::PackEvent(6, -2, 0x1234), 0x1234FE06u);
}

}  // namespace
