#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "LogCapture.h"
#include "wrapperlib/Params/IParamListener.h"
#include "wrapperlib/Params/ParameterNotifier.h"
#include "SlotTestSupport.h"

namespace Korvane::WrapperLib {
namespace {

using Testing::LogCapture;
using Testing::RecordingListener;

constexpr uint32_t kSlot1Id = 1000000 + 5;
constexpr uint32_t kInternalSlot2Id = 0x80000000u + 2000000 + 1;

class NotifierTest : public ::testing::Test
{
protected:
    void SetUp() override { CLog::GetInstance().SetCategoryLevel("internal", kLogWarning); }
    LogCapture log;
    ParameterNotifier notifier;
};

TEST_F(NotifierTest, NotifiesRegisteredListenersInOrderWithSource)
{
    RecordingListener a, b, other;
    notifier.AddListener(kSlot1Id, &b);
    notifier.AddListener(kSlot1Id, &a);
    notifier.AddListener(kInternalSlot2Id, &other);
    std::vector<IParamListener*> order;
    a.onNotify = [&](uint32_t) { order.push_back(&a); };
    b.onNotify = [&](uint32_t) { order.push_back(&b); };
    notifier.Notify(kSlot1Id, ParamValue(0.75f), 14);
    ASSERT_EQ(order.size(), 2u);
    EXPECT_EQ(order[0], &b);
    EXPECT_EQ(order[1], &a);
    ASSERT_EQ(a.calls.size(), 1u);
    EXPECT_EQ(a.calls[0].id, kSlot1Id);
    EXPECT_EQ(a.calls[0].value.GetFloat(), 0.75f);
    EXPECT_EQ(a.calls[0].source, 14);
    EXPECT_TRUE(other.calls.empty());
    EXPECT_EQ(a.GetNotifier(kSlot1Id), &notifier);
    EXPECT_EQ(a.GetNotifier(kInternalSlot2Id), nullptr);
}

TEST_F(NotifierTest, SameListenerTwiceRegistersOnceAndSecondRemovalWarns)
{
    RecordingListener a;
    notifier.AddListener(kSlot1Id, &a);
    notifier.AddListener(kSlot1Id, &a);
    EXPECT_EQ(notifier.GetListeners(kSlot1Id).size(), 1u);
    notifier.RemoveListener(kSlot1Id, &a);
    EXPECT_EQ(log.Count("could not find listener to remove"), 0);
    EXPECT_EQ(a.GetNotifier(kSlot1Id), nullptr);
    notifier.RemoveListener(kSlot1Id, &a);
    EXPECT_EQ(log.Count("Param 1000005:could not find listener to remove"), 1) << log.All();
    notifier.Notify(kSlot1Id, ParamValue(0.1f), 2);
    EXPECT_TRUE(a.calls.empty());
}

// A listener that is the base of a larger object (the controller hears its
// own parameters) leaves every notifier before the object's other parts go:
// nothing reaches it afterwards, and its own destruction finds nothing left
// to remove.
TEST_F(NotifierTest, StopListeningLeavesEveryNotifierAtOnce)
{
    struct PartOfLarger : RecordingListener
    {
        using RecordingListener::StopListening;
    };
    ParameterNotifier second;
    {
        PartOfLarger listener;
        notifier.AddListener(kSlot1Id, &listener);
        notifier.AddListener(kSlot1Id + 1, &listener, true);
        second.AddListener(kInternalSlot2Id, &listener);
        ASSERT_EQ(listener.GetRegistrationCount(), 3u);

        listener.StopListening();
        EXPECT_EQ(listener.GetRegistrationCount(), 0u);
        EXPECT_TRUE(notifier.GetListeners(kSlot1Id).empty());
        EXPECT_TRUE(notifier.GetListeners(kSlot1Id + 1, true).empty());
        EXPECT_TRUE(second.GetListeners(kInternalSlot2Id).empty());
        notifier.Notify(kSlot1Id, ParamValue(0.5f), 2);
        second.Notify(kInternalSlot2Id, ParamValue(0.5f), 2);
        EXPECT_TRUE(listener.calls.empty());
    }
    EXPECT_EQ(log.Count("could not find listener to remove"), 0) << log.All();
}

TEST_F(NotifierTest, PendingRegistrationsWaitForCommit)
{
    RecordingListener a, b;
    notifier.AddListener(5, &a, /*pending*/ true);
    notifier.AddListener(5, &b, false);
    notifier.Notify(5, ParamValue(0.2f), 2);
    EXPECT_TRUE(a.calls.empty());
    EXPECT_EQ(b.calls.size(), 1u);
    notifier.CommitPendingListeners(1); // another slot: nothing moves
    EXPECT_EQ(notifier.GetListeners(5, true).size(), 1u);
    notifier.CommitPendingListeners(0);
    EXPECT_TRUE(notifier.GetListeners(5, true).empty());
    EXPECT_EQ(notifier.GetListeners(5).size(), 2u);
    notifier.Notify(5, ParamValue(0.3f), 2);
    EXPECT_EQ(a.calls.size(), 1u);
    EXPECT_EQ(b.calls.size(), 2u);
    // A pending registration is removable before the commit.
    RecordingListener c;
    notifier.AddListener(6, &c, true);
    notifier.RemoveListener(6, &c);
    EXPECT_EQ(log.Count("could not find listener"), 0);
    EXPECT_EQ(c.GetRegistrationCount(), 0u);
}

TEST_F(NotifierTest, ListenerDestroyedWhileRegisteredLeavesEveryNotifier)
{
    ParameterNotifier second;
    auto a = std::make_unique<RecordingListener>();
    notifier.AddListener(1, a.get());
    notifier.AddListener(kSlot1Id, a.get());
    second.AddListener(2, a.get());
    a.reset();
    EXPECT_TRUE(notifier.GetListeners(1).empty());
    EXPECT_TRUE(notifier.GetListeners(kSlot1Id).empty());
    EXPECT_TRUE(second.GetListeners(2).empty());
    EXPECT_EQ(log.Count("could not find listener"), 0);
    notifier.Notify(1, ParamValue(1.0f), 0); // no dangling call
}

TEST_F(NotifierTest, NotifierGoingAwayIsForgottenByListeners)
{
    RecordingListener a;
    auto first = std::make_unique<ParameterNotifier>();
    ParameterNotifier second;
    first->AddListener(1, &a);
    first->AddListener(2, &a);
    second.AddListener(3, &a);
    first.reset();
    EXPECT_EQ(a.GetNotifier(1), nullptr);
    EXPECT_EQ(a.GetNotifier(2), nullptr);
    EXPECT_EQ(a.GetNotifier(3), &second);
    EXPECT_EQ(a.GetRegistrationCount(), 1u);
}

TEST_F(NotifierTest, CloseForgetsEverythingAndIgnoresLaterRemovals)
{
    RecordingListener a;
    notifier.AddListener(1, &a);
    notifier.AddListener(kSlot1Id, &a, true);
    notifier.Close();
    EXPECT_TRUE(notifier.IsClosed());
    EXPECT_EQ(a.GetRegistrationCount(), 0u);
    notifier.RemoveListener(1, &a);
    EXPECT_EQ(log.Count("could not find listener"), 0);
    notifier.AddListener(1, &a); // refused once closed
    EXPECT_EQ(a.GetRegistrationCount(), 0u);
    notifier.Notify(1, ParamValue(0.5f), 2);
    EXPECT_TRUE(a.calls.empty());
}

TEST_F(NotifierTest, ListenersMayChangeRegistrationsDuringNotification)
{
    RecordingListener first, second, late;
    auto doomed = std::make_unique<RecordingListener>();
    notifier.AddListener(4, &first);
    notifier.AddListener(4, doomed.get());
    notifier.AddListener(4, &second);
    // The first listener destroys a later one and registers a new one.
    first.onNotify = [&](uint32_t id) {
        doomed.reset();
        notifier.AddListener(id, &late);
        notifier.RemoveListener(id, &first);
    };
    notifier.Notify(4, ParamValue(0.4f), 2);
    EXPECT_EQ(first.calls.size(), 1u);
    EXPECT_EQ(second.calls.size(), 1u);
    EXPECT_TRUE(late.calls.empty()); // not in the copy of this round
    notifier.Notify(4, ParamValue(0.6f), 2);
    EXPECT_EQ(first.calls.size(), 1u);
    EXPECT_EQ(late.calls.size(), 1u);
}

// An instance registers and removes listeners on the host's thread while it
// starts and ends, when the changes it carried to the message thread may be
// notified there at the same time: the tables stay whole, every listener
// registered meanwhile is found, and the one listened to hears every round.
TEST_F(NotifierTest, RegistrationsOnOneThreadMeetNotificationsOnAnother)
{
    struct CountingListener : IParamListener
    {
        std::atomic<int> heard{0};
        void ParamChangedNotification(uint32_t, const ParamValue&, int32_t) override { ++heard; }
    };
    CountingListener listened;
    notifier.AddListener(kSlot1Id, &listened);
    std::atomic<bool> done{false};
    std::atomic<int> rounds{0};
    std::thread messageThread([&] {
        while (!done.load())
        {
            notifier.Notify(kSlot1Id, ParamValue(0.5f), 2);
            ++rounds;
        }
    });
    while (rounds.load() == 0)
        std::this_thread::yield();
    // Ids of the same slot as the one notified, so that its table grows
    // (and rehashes) and shrinks under the notifications.
    constexpr uint32_t kCount = 3000;
    for (int pass = 0; pass < 20; ++pass)
    {
        std::vector<std::unique_ptr<CountingListener>> added;
        for (uint32_t i = 0; i < kCount; ++i)
        {
            added.push_back(std::make_unique<CountingListener>());
            notifier.AddListener(kSlot1Id + 1 + i, added.back().get());
        }
        for (uint32_t i = 0; i < kCount; i += 97)
            EXPECT_EQ(notifier.GetListeners(kSlot1Id + 1 + i).size(), 1u) << "id " << kSlot1Id + 1 + i;
        added.clear();  // each leaves the notifier as it is destroyed
    }
    done.store(true);
    messageThread.join();
    EXPECT_EQ(listened.heard.load(), rounds.load());
    EXPECT_EQ(notifier.GetListeners(kSlot1Id).size(), 1u);
    EXPECT_TRUE(notifier.GetListeners(kSlot1Id + 1).empty());
    EXPECT_EQ(log.Count("could not find listener"), 0) << log.All();
}

TEST_F(NotifierTest, IdsBeyondTheThirdSlotAreRefused)
{
    RecordingListener a;
    notifier.AddListener(3000000, &a);
    EXPECT_EQ(a.GetRegistrationCount(), 0u);
    notifier.Notify(3000000, ParamValue(0.5f), 2);
    EXPECT_TRUE(a.calls.empty());
}

// A block's notifiers keep their own set and slot: what any of them is asked
// reaches the notifier of the id's slot in the set asked for, a listener
// keeps the block's first notifier, and the merge moves one slot's set-1
// registrations into its set-0 notifier, leaving the other slots' alone.
TEST(NotifierBlockTest, EachSetAndSlotHasItsNotifierAndTheMergeMovesOneSlot)
{
    constexpr uint32_t kSlot0Id = 7;
    constexpr uint32_t kSlot2Id = 2000000 + 3;
    auto block = std::make_unique<ParameterNotifierBlock>();
    ParameterNotifier& front = block->GetFront();
    EXPECT_EQ(&front, &block->Get(0, 0));
    EXPECT_EQ(block->GetFlags(), (std::array<uint8_t, 2>{0, 0}));
    RecordingListener shown, loaded, other;
    front.AddListener(kSlot1Id, &shown);
    block->Get(1, 2).AddListener(kSlot1Id, &loaded, true);  // asked of another notifier
    front.AddListener(kSlot2Id, &other, true);
    front.AddListener(kSlot0Id, &other);
    const std::size_t counts[2][3] = {{1, 1, 0}, {0, 1, 1}};
    for (uint32_t set = 0; set < 2; ++set)
        for (uint32_t slot = 0; slot < 3; ++slot)
            EXPECT_EQ(block->Get(set, slot).GetRegisteredIdCount(), counts[set][slot]) << set << "/" << slot;
    EXPECT_EQ(loaded.GetNotifier(kSlot1Id), &front);

    front.Notify(kSlot1Id, ParamValue(0.5f), 2);
    EXPECT_EQ(shown.calls.size(), 1u);
    EXPECT_TRUE(loaded.calls.empty());
    front.CommitPendingListeners(1);
    EXPECT_EQ(block->Get(1, 1).GetRegisteredIdCount(), 0u);
    EXPECT_EQ(block->Get(1, 2).GetRegisteredIdCount(), 1u);
    EXPECT_EQ(front.GetListeners(kSlot1Id), (std::vector<IParamListener*>{&shown, &loaded}));
    block->Get(0, 2).Notify(kSlot1Id, ParamValue(0.25f), 2);
    EXPECT_EQ(loaded.calls.size(), 1u);
    front.RemoveListener(kSlot1Id, &loaded);
    EXPECT_EQ(loaded.GetNotifier(kSlot1Id), nullptr);

    block.reset();
    EXPECT_EQ(shown.GetNotifier(kSlot1Id), nullptr);
    EXPECT_EQ(other.GetRegistrationCount(), 0u);
}

} // namespace
} // namespace Korvane::WrapperLib
