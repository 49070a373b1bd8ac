/*
 * Checks that Player turns transport events into triggers for the clock handler and keeps its
 * timer channel due at the right count. TrigRecorder stores the triggers and answers tick
 * requests. Time moves only through the ManualTimer: Advance reaches the compare value and calls
 * the player's tick callback, and the player pushes a request and sets the next compare from the
 * returned wait.
 */
#include <gtest/gtest.h>

#include <vector>

#include "seqtiming/Player.h"

using Korvane::Quirvel::Sequencer::ManualTimer;
using Korvane::staff::facets::Cable;
using Korvane::staff::facets::IModuleBase;
using Korvane::staff::facets::ModuleBase;
using Korvane::staff::facets::Push;

namespace {

// Stands for the clock handler: records the pushed triggers and answers a
// tick request with a label and a wait.
class TrigRecorder : public ModuleBase<TrigRecorder, seqtrig_data_t> {
public:
    static constexpr std::string_view kName = "TrigRecorder";
    void Handle(seqtrig_data_t* t) override
    {
        types.push_back(t->type);
        // The answer is written into the caller's trigger, and the player reads it there after the
        // push. Start and stop triggers are recorded unchanged.
        if (t->type == 0) {
            t->type = answerType;
            t->wait = answerWait;
        }
    }
    std::vector<std::uint8_t> types;
    std::uint8_t answerType = 4;
    std::uint16_t answerWait = 60;
};

struct PlayerFixture {
    ManualTimer timer;
    Player player;
    TrigRecorder rec;
    Cable<seqtrig_data_t, 1> cable{{&rec}};
    std::vector<std::uint8_t> notified;

    PlayerFixture()
    {
        player.timer = &timer;
        // The callback has no captures and gets this as its context, so the fixture must stay at
        // the same address while the player can call it.
        player.notify = Player::NotifyCallback(
            this, [](void* o, std::uint8_t s) { static_cast<PlayerFixture*>(o)->notified.push_back(s); });
        static_cast<IModuleBase<seqtrig_data_t>&>(player).Connect(&cable, 255);
        timer.SetCompareCallback(player.channel, player.TickCallback());
    }

    void Event(std::uint8_t type, std::uint8_t source = 0)
    {
        sync_trig_data_t e{};
        e.type = type;
        e.source = source;
        Push(player, &e);
    }
};

TEST(Player, StartArmsChannelAndSchedulesStepsByTheWait)
{
    PlayerFixture f;
    f.Event(1);
    EXPECT_EQ(f.rec.types, std::vector<std::uint8_t>{1});
    // The first tick is due one count after the start, not at it, because Advance moves the count
    // before it compares. The next ones follow at 61 and 121.
    EXPECT_EQ(f.timer.GetCompare(3), 1);
    EXPECT_TRUE(f.timer.ChannelEnabled(3));
    EXPECT_EQ(f.player.running, 1);
    EXPECT_EQ(f.notified, std::vector<std::uint8_t>{1});

    f.timer.Advance(1);  // fires at 1: a tick request, next at 1 + 60
    EXPECT_EQ(f.rec.types, (std::vector<std::uint8_t>{1, 0}));
    EXPECT_EQ(f.timer.GetCompare(3), 61);
    EXPECT_EQ(f.player.stepStartCount, 1u);
    f.rec.answerType = 5;
    f.timer.Advance(60);
    EXPECT_EQ(f.rec.types.size(), 3u);
    EXPECT_EQ(f.timer.GetCompare(3), 121);
    EXPECT_EQ(f.player.stepStartCount, 1u);  // only a step begin moves it
}

TEST(Player, IgnoresExternalTransportButStillStops)
{
    PlayerFixture f;
    f.player.ignoreExternal = 1;
    f.Event(1, 1);  // host start: dropped
    EXPECT_TRUE(f.rec.types.empty());
    EXPECT_TRUE(f.notified.empty());
    EXPECT_EQ(f.player.running, 0);

    // The filter looks at where the start comes from. A stop from the dropped source 1 still takes
    // effect, so that source can end what another began.
    f.Event(1, 5);  // keyboard start passes
    EXPECT_EQ(f.player.running, 1);
    f.Event(0, 1);  // host stop passes
    EXPECT_EQ(f.player.running, 0);
    EXPECT_EQ(f.player.playState, Player::kStopped);
    EXPECT_EQ(f.rec.types, (std::vector<std::uint8_t>{1, 3}));
    EXPECT_FALSE(f.timer.ChannelEnabled(3));
}

TEST(Player, PauseWhileStoppedOnlyChangesState)
{
    PlayerFixture f;
    f.Event(5);
    EXPECT_EQ(f.player.playState, Player::kPaused);
    EXPECT_EQ(f.notified, std::vector<std::uint8_t>{2});
    EXPECT_TRUE(f.rec.types.empty());
}

TEST(Player, ResumeKeepsTheDistanceToTheNextEvent)
{
    PlayerFixture f;
    f.Event(1);
    f.timer.SetCount(100);
    f.timer.SetCompare(3, 130);
    f.Event(5);
    EXPECT_EQ(f.player.pausedCount, 100);
    EXPECT_EQ(f.player.pausedCompare, 130);
    EXPECT_FALSE(f.timer.ChannelEnabled(3));
    EXPECT_EQ(f.rec.types, (std::vector<std::uint8_t>{1, 3}));

    f.timer.SetCount(400);
    // The distance at the pause was 130 - 100 = 30. The counter has gone on to 400 meanwhile, so
    // the compare has to move to 400 + 30 = 430.
    f.Event(2);
    EXPECT_EQ(f.timer.GetCompare(3), 430);
    EXPECT_TRUE(f.timer.ChannelEnabled(3));
    EXPECT_EQ(f.player.playState, Player::kPlaying);
    EXPECT_EQ(f.notified, (std::vector<std::uint8_t>{1, 2, 1}));
}

// The expected values are the player's fields after one event; pushed lists the trigger types that
// reached the recorder.
struct EventCase {
    std::uint8_t type;
    std::uint8_t state;
    std::uint8_t running;
    std::vector<std::uint8_t> pushed;
    bool notified;
};

class PlayerEvents : public ::testing::TestWithParam<EventCase> {};

// Each event type from a stopped player at count 50.
TEST_P(PlayerEvents, MapsEventToCommand)
{
    const EventCase& c = GetParam();
    PlayerFixture f;
    f.timer.SetCount(50);
    f.Event(c.type);
    EXPECT_EQ(f.player.playState, c.state);
    EXPECT_EQ(f.player.running, c.running);
    EXPECT_EQ(f.rec.types, c.pushed);
    EXPECT_EQ(f.notified.size(), c.notified ? 1u : 0u);
}

// Types 1 and 6 push a start trigger, and 0 and 15 push type 3. Types 2, 4 and 14 set the player
// running without a trigger, while 7, 8, 10, 12 and 13 change nothing and notify nobody.
INSTANTIATE_TEST_SUITE_P(Cases, PlayerEvents,
                         ::testing::Values(EventCase{0, 0, 0, {3}, true}, EventCase{1, 1, 1, {1}, true},
                                           EventCase{2, 1, 1, {}, true}, EventCase{3, 6, 0, {}, true},
                                           EventCase{4, 1, 1, {}, true}, EventCase{5, 2, 0, {}, true},
                                           EventCase{6, 4, 1, {1}, true}, EventCase{7, 0, 0, {}, false},
                                           EventCase{8, 0, 0, {}, false}, EventCase{10, 0, 0, {}, false},
                                           EventCase{12, 0, 0, {}, false}, EventCase{13, 0, 0, {}, false},
                                           EventCase{14, 1, 1, {}, true}, EventCase{15, 0, 0, {3}, true}));

TEST(Player, StartAtPositionParksAndRestartArmsBehindTheCount)
{
    PlayerFixture f;
    f.timer.SetCount(500);
    f.Event(3);
    EXPECT_EQ(f.timer.GetCompare(3), 65535);
    EXPECT_EQ(f.player.pausedCount, 1);
    EXPECT_EQ(f.player.pausedCompare, 65535);
    f.Event(4);
    // 499 is one below the count of 500, and ManualTimer skips compare values below the count, so
    // the channel stays quiet until the counter has wrapped.
    EXPECT_EQ(f.timer.GetCompare(3), 499);
    EXPECT_EQ(f.player.playState, Player::kPlaying);
    EXPECT_EQ(f.notified, (std::vector<std::uint8_t>{6, 1}));
}

TEST(Player, TickTriggerIsClearedBeforeEachPush)
{
    PlayerFixture f;
    f.player.trigger.step = 9;
    f.player.trigger.wait = 77;
    f.Event(1);
    f.rec.answerWait = 0;
    f.timer.Advance(1);
    // Without the clearing, step would still be 9, since the recorder writes only type and wait.
    EXPECT_EQ(f.player.trigger.step, 0);
    EXPECT_EQ(f.player.trigger.length, 0);
    EXPECT_EQ(f.player.GetName(), "Player");
}

}  // namespace
