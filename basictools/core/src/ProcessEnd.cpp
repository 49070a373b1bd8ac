#include "basictools/ProcessEnd.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

#include "basictools/ModuleExit.h"
#include "basictools/Singleton.h"

namespace Korvane::ProcessEnd {

namespace {

struct Entry
{
    uint64_t id;
    std::function<void()> work;
};

struct State
{
    std::mutex lock;
    std::condition_variable changed;
    std::vector<Entry> steps;  // oldest first
    uint64_t nextId = 1;
    uint64_t running = 0;
    std::thread::id runner;
    std::atomic<bool> started{false};
};

State& GetState()
{
    // Never destroyed: the end of the process reads it.
    static State* const state = new State();
    return *state;
}

void Run()
{
    State& s = GetState();
    if (s.started.exchange(true))
        return;
    std::unique_lock<std::mutex> guard(s.lock);
    // Nothing of the module lives: its static objects go as usual.
    if (s.steps.empty())
        return;
    KeepSingletonsToProcessEnd();
    s.runner = std::this_thread::get_id();
    uint64_t below = std::numeric_limits<uint64_t>::max();
    for (;;)
    {
        const auto it =
            std::find_if(s.steps.rbegin(), s.steps.rend(), [below](const Entry& e) { return e.id < below; });
        if (it == s.steps.rend())
            break;
        below = it->id;
        s.running = it->id;
        const std::function<void()> work = it->work;
        guard.unlock();
        try
        {
            work();
        }
        catch (...)
        {
            // The process ends anyway: the other steps still run.
        }
        guard.lock();
        s.running = 0;
        s.changed.notify_all();
    }
}

// The C++ runtime destroys the thread-local objects of the thread that calls
// exit before any static object of the process, whichever library made it.
// The main thread ends only with the process.
struct MainThreadEnd
{
    MainThreadEnd() = default;
    MainThreadEnd(const MainThreadEnd&) = delete;
    MainThreadEnd& operator=(const MainThreadEnd&) = delete;
    ~MainThreadEnd() { Run(); }
};

} // namespace

void Prepare()
{
    if (::gettid() == ::getpid())
    {
        thread_local MainThreadEnd watcher;
        (void)watcher;
    }
    // For an end from another thread: the latest registration runs first.
    ModuleExit::Register<&Run>();
}

bool Started()
{
    return GetState().started.load();
}

Step::Step(std::function<void()> work)
{
    {
        State& s = GetState();
        std::lock_guard<std::mutex> guard(s.lock);
        mId = s.nextId++;
        s.steps.push_back(Entry{mId, std::move(work)});
    }
    Prepare();
}

Step::~Step()
{
    State& s = GetState();
    std::unique_lock<std::mutex> guard(s.lock);
    s.steps.erase(std::remove_if(s.steps.begin(), s.steps.end(), [this](const Entry& e) { return e.id == mId; }),
                  s.steps.end());
    if (s.runner != std::this_thread::get_id())
        s.changed.wait(guard, [&] { return s.running != mId; });
}

} // namespace Korvane::ProcessEnd
