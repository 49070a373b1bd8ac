// The module's own message thread, as a host without a run loop has it: work
// that a host thread runs away from the message thread's callbacks (an
// instance taking down what those callbacks use) waits for the callback
// under way, and runs at once where no callback can be under way.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <juce_events/juce_events.h>

#include "wrapperlib/VST3/MessageThread.h"

namespace Korvane::WrapperLib {
namespace {

using namespace std::chrono_literals;

// A gate that one side opens and the other waits at (bounded).
struct Gate
{
    void Open()
    {
        {
            std::lock_guard<std::mutex> guard(lock);
            open = true;
        }
        changed.notify_all();
    }
    bool Wait()
    {
        std::unique_lock<std::mutex> guard(lock);
        return changed.wait_for(guard, 20s, [this] { return open; });
    }
    std::mutex lock;
    std::condition_variable changed;
    bool open = false;
};

TEST(ModuleMessageThread, WorkRunAwayFromCallbacksWaitsForTheCallbackUnderWay)
{
    juce::ScopedJuceInitialiser_GUI juce;
    MessageThread::Acquire(nullptr);
    ASSERT_EQ(MessageThread::GetMode(), MessageThread::Mode::kModuleThread);

    // A callback on the message thread that stays until it is let go, as a
    // browser's tick reading the database stays in its query.
    Gate entered, letGo, done;
    std::atomic<bool> inCallback{false};
    juce::MessageManager::callAsync([&] {
        inCallback = true;
        entered.Open();
        letGo.Wait();
        inCallback = false;
        done.Open();
    });
    ASSERT_TRUE(entered.Wait());

    std::atomic<bool> ran{false};
    std::atomic<bool> ranBesideTheCallback{false};
    std::atomic<bool> succeeded{false};
    std::thread host([&] {
        succeeded = MessageThread::RunAwayFromCallbacks([&] {
            ranBesideTheCallback = inCallback.load();
            ran = true;
        });
    });
    // The host's work is held back for as long as the callback runs.
    std::this_thread::sleep_for(200ms);
    EXPECT_FALSE(ran.load());
    letGo.Open();
    host.join();
    EXPECT_TRUE(succeeded.load());
    EXPECT_TRUE(ran.load());
    EXPECT_FALSE(ranBesideTheCallback.load());
    ASSERT_TRUE(done.Wait());

    // On the message thread itself the work runs at once.
    Gate onMessageThread;
    bool ranAtOnce = false;
    juce::MessageManager::callAsync([&] {
        ranAtOnce = MessageThread::RunAwayFromCallbacks([&] {}) && MessageThread::IsMessageThread();
        onMessageThread.Open();
    });
    ASSERT_TRUE(onMessageThread.Wait());
    EXPECT_TRUE(ranAtOnce);

    MessageThread::Release();
    EXPECT_EQ(MessageThread::GetMode(), MessageThread::Mode::kNone);
    // Without a module thread the caller's thread is the message thread.
    bool ranWithoutThread = false;
    EXPECT_TRUE(MessageThread::RunAwayFromCallbacks([&] { ranWithoutThread = true; }));
    EXPECT_TRUE(ranWithoutThread);
}

}  // namespace
}  // namespace Korvane::WrapperLib
