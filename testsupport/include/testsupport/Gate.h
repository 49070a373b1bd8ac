#pragma once
// A gate that code under test waits on until the test opens it, so that a
// test can hold a worker at a known point. Waits are bounded (10 s) so that a
// failing test ends instead of hanging.
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace Korvane::TestSupport {

class Gate
{
public:
    // Marks the gate as entered and waits until it is opened.
    void Wait()
    {
        std::unique_lock<std::mutex> lock(mMutex);
        mEntered = true;
        mChanged.notify_all();
        mChanged.wait_for(lock, kLimit, [&] { return mOpen; });
    }
    // Waits until some thread has entered the gate.
    bool WaitEntered()
    {
        std::unique_lock<std::mutex> lock(mMutex);
        return mChanged.wait_for(lock, kLimit, [&] { return mEntered; });
    }
    void Open()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mOpen = true;
        mChanged.notify_all();
    }

private:
    static constexpr std::chrono::seconds kLimit{10};
    std::mutex mMutex;
    std::condition_variable mChanged;
    bool mEntered = false;
    bool mOpen = false;
};

} // namespace Korvane::TestSupport
