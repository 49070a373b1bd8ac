// The link's state listeners: a listener taken off while a notification is
// being delivered to it on another thread is not gone before that delivery
// has ended, and is never called afterwards.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "TestLink.h"

using namespace Korvane::HwVstTools;
using namespace Korvane::HwVstTools::Testing;
using namespace std::chrono_literals;

namespace {

class HeldListener : public IStateListener
{
public:
    void OnStateChanged(int32_t) override
    {
        ++calls;
        entered.set_value();
        released.get_future().wait();
    }
    std::atomic<int> calls{0};
    std::promise<void> entered;
    std::promise<void> released;
};

TEST(StateListenerTest, RemovalWaitsForTheDeliveryInProgressAndEndsTheCalls)
{
    TestLink link(std::vector<ModelRecord>{{0x0702, 0, 1, 1}});
    HeldListener listener;
    link.AddStateListener(&listener);
    std::thread settle([&] { link.Settle(); });
    ASSERT_EQ(listener.entered.get_future().wait_for(20s), std::future_status::ready);

    auto removed = std::async(std::launch::async, [&] { link.RemoveStateListener(&listener); });
    // Still inside the listener: the removal must not have returned.
    EXPECT_EQ(removed.wait_for(200ms), std::future_status::timeout);
    listener.released.set_value();
    EXPECT_EQ(removed.wait_for(20s), std::future_status::ready);
    settle.join();

    link.Settle();
    EXPECT_EQ(listener.calls.load(), 1);
}

} // namespace
