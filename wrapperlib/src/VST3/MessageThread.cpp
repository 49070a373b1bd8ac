#include "wrapperlib/VST3/MessageThread.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include <juce_events/juce_events.h>
#include <juce_events/native/juce_linux_EventLoopInternal.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "wrapperlib/VST3/EditorThreads.h"
#include "basictools/Log.h"
#include "basictools/ProcessEnd.h"
#include "basictools/SystemTools.h"
#include "pluginterfaces/base/funknown.h"
#include "pluginterfaces/gui/iplugview.h"

namespace juce {
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
}

namespace Korvane::WrapperLib {

using namespace Steinberg;

namespace {

// Serves the toolkit's file descriptors from the host's run loop.
class RunLoopHandler : public Linux::IEventHandler, public juce::LinuxEventLoopInternal::Listener
{
public:
    void Attach(Linux::IRunLoop* loop)
    {
        mLoop = loop;
        mLoop->addRef();
        juce::LinuxEventLoopInternal::registerLinuxEventLoopListener(*this);
        Register();
    }
    void Detach()
    {
        if (mLoop == nullptr)
            return;
        juce::LinuxEventLoopInternal::deregisterLinuxEventLoopListener(*this);
        mLoop->unregisterEventHandler(this);
        mRegistered.clear();
        mLoop->release();
        mLoop = nullptr;
    }

    void PLUGIN_API onFDIsSet(Linux::FileDescriptor fd) override
    {
        juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd(fd);
    }
    void fdCallbacksChanged() override { Register(); }

    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
    {
        if (FUnknownPrivate::iidEqual(iid, Linux::IEventHandler::iid) || FUnknownPrivate::iidEqual(iid, FUnknown::iid))
        {
            *obj = static_cast<Linux::IEventHandler*>(this);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

private:
    void Register()
    {
        if (mLoop == nullptr)
            return;
        mLoop->unregisterEventHandler(this);
        mRegistered = juce::LinuxEventLoopInternal::getRegisteredFds();
        for (int fd : mRegistered)
            mLoop->registerEventHandler(this, fd);
    }

    Linux::IRunLoop* mLoop = nullptr;
    std::vector<int> mRegistered;
};

struct State
{
    std::mutex lock;
    int32_t users = 0;
    MessageThread::Mode mode = MessageThread::Mode::kNone;
    std::thread thread;
    std::atomic<bool> stop{false};
    RunLoopHandler handler;

    // Whether the module thread still runs, for a wait with a bound.
    std::mutex runningLock;
    std::condition_variable runningChanged;
    bool running = false;

    // The editors' work at the end of the process, oldest first. Held while
    // it runs, so that a step is never destroyed while it runs (a step's
    // work may end another).
    std::recursive_mutex stepsLock;
    std::vector<std::pair<uint64_t, std::function<void()>>> steps;
    uint64_t nextStep = 1;
    // From the first instance to the last one.
    std::unique_ptr<ProcessEnd::Step> processEnd;
    std::atomic<bool> endedWithProcess{false};
};

State& GetState()
{
    static State* state = new State();  // outlives every instance
    return *state;
}

void RunModuleThread()
{
    SetCurrentThreadName("Quirvel V message");
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
    State& s = GetState();
    while (!s.stop.load(std::memory_order_acquire))
        juce::dispatchNextMessageOnSystemQueue(false);
    {
        std::lock_guard<std::mutex> guard(s.runningLock);
        s.running = false;
    }
    s.runningChanged.notify_all();
}

// How long the end of the process waits for the message thread: a thread
// that does not answer in that time (blocked in a host call) is left as it
// is rather than holding up the host's exit.
constexpr auto kExitWait = std::chrono::seconds(10);

void RunExitSteps()
{
    State& s = GetState();
    std::lock_guard<std::recursive_mutex> guard(s.stepsLock);
    std::vector<uint64_t> ids;
    for (const auto& step : s.steps)
        ids.push_back(step.first);
    for (auto id = ids.rbegin(); id != ids.rend(); ++id)
    {
        const auto it =
            std::find_if(s.steps.begin(), s.steps.end(), [&](const auto& step) { return step.first == *id; });
        if (it == s.steps.end())
            continue;
        const std::function<void()> work = it->second;
        RunGuarded("End-of-process step", work);
    }
}

// Runs `work` on the message thread, waiting at most kExitWait.
void RunOnMessageThreadBeforeExit(std::function<void()> work)
{
    struct Done
    {
        std::mutex lock;
        std::condition_variable changed;
        bool ran = false;
    };
    auto done = std::make_shared<Done>();
    const bool posted = juce::MessageManager::callAsync([done, work = std::move(work)] {
        work();
        {
            std::lock_guard<std::mutex> guard(done->lock);
            done->ran = true;
        }
        done->changed.notify_all();
    });
    if (!posted)
        return;
    std::unique_lock<std::mutex> guard(done->lock);
    done->changed.wait_for(guard, kExitWait, [&] { return done->ran; });
}

// The end of the process with instances alive: the editors' steps run on the
// message thread, and the module's own message thread stops.
void EndWithProcess(MessageThread::Mode mode)
{
    if (juce::MessageManager::getInstanceWithoutCreating() == nullptr)
        return;
    if (MessageThread::IsMessageThread())
    {
        // The host ends the process from the message thread itself.
        RunExitSteps();
        return;
    }
    if (mode == MessageThread::Mode::kHostRunLoop)
    {
        RunOnMessageThreadBeforeExit(&RunExitSteps);
        return;
    }
    State& s = GetState();
    // No host call waits for the module thread from now on.
    s.endedWithProcess.store(true);
    RunOnMessageThreadBeforeExit([] {
        RunExitSteps();
        GetState().stop.store(true, std::memory_order_release);
    });
    std::unique_lock<std::mutex> guard(s.runningLock);
    s.runningChanged.wait_for(guard, kExitWait, [&] { return !s.running; });
}

} // namespace

void MessageThread::Acquire(FUnknown* hostContext)
{
    // The instance made static objects of its own.
    ProcessEnd::Prepare();
    State& s = GetState();
    std::lock_guard<std::mutex> guard(s.lock);
    if (s.users++ > 0)
        return;
    juce::MessageManager::getInstance();
    Linux::IRunLoop* loop = nullptr;
    if (hostContext != nullptr &&
        hostContext->queryInterface(Linux::IRunLoop::iid, reinterpret_cast<void**>(&loop)) == kResultOk &&
        loop != nullptr)
    {
        juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
        s.handler.Attach(loop);
        loop->release();
        s.mode = Mode::kHostRunLoop;
        s.processEnd = std::make_unique<ProcessEnd::Step>([] { EndWithProcess(Mode::kHostRunLoop); });
        CLog::Log("init", kLogNotice, "Message thread: host run loop");
        return;
    }
    s.stop.store(false);
    {
        std::lock_guard<std::mutex> running(s.runningLock);
        s.running = true;
    }
    s.thread = std::thread(RunModuleThread);
    s.mode = Mode::kModuleThread;
    s.processEnd = std::make_unique<ProcessEnd::Step>([] { EndWithProcess(Mode::kModuleThread); });
    CLog::Log("init", kLogNotice, "Message thread: module thread");
}

void MessageThread::Release()
{
    State& s = GetState();
    std::lock_guard<std::mutex> guard(s.lock);
    if (s.users == 0 || --s.users > 0)
        return;
    s.processEnd.reset();
    if (s.mode == Mode::kHostRunLoop)
    {
        s.handler.Detach();
    }
    else if (s.mode == Mode::kModuleThread && s.thread.joinable())
    {
        if (s.endedWithProcess.load())
        {
            // The process's end stopped it, or gave up waiting for it.
            s.thread.detach();
        }
        else
        {
            s.stop.store(true, std::memory_order_release);
            // Wake the loop: it returns after dispatching this message. A
            // menu or dialog still open runs a loop of its own inside that
            // dispatch, which would never return: the message closes them.
            juce::MessageManager::callAsync([] {
                juce::PopupMenu::dismissAllActiveMenus();
                if (auto* modal = juce::ModalComponentManager::getInstanceWithoutCreating())
                    modal->cancelAllModalComponents();
            });
            s.thread.join();
        }
    }
    // The caller's thread serves the toolkit again (its shutdown runs there).
    if (auto* mm = juce::MessageManager::getInstanceWithoutCreating())
        mm->setCurrentThreadAsMessageThread();
    s.mode = Mode::kNone;
}

bool MessageThread::EndedWithProcess()
{
    return GetState().endedWithProcess.load();
}

bool MessageThread::RunAwayFromCallbacks(const std::function<void()>& work)
{
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    if (mm == nullptr || mm->isThisTheMessageThread() || mm->currentThreadHasLockedMessageManager() ||
        GetMode() == Mode::kNone)
    {
        work();
        return true;
    }
    juce::MessageManager::Lock lock;
    for (int attempt = 0; attempt < 2000; ++attempt)
    {
        if (lock.tryEnter())
        {
            work();
            lock.exit();
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

MessageThread::ExitStep::ExitStep(std::function<void()> work)
{
    State& s = GetState();
    std::lock_guard<std::recursive_mutex> guard(s.stepsLock);
    mId = s.nextStep++;
    s.steps.emplace_back(mId, std::move(work));
}

MessageThread::ExitStep::~ExitStep()
{
    State& s = GetState();
    std::lock_guard<std::recursive_mutex> guard(s.stepsLock);
    s.steps.erase(std::remove_if(s.steps.begin(), s.steps.end(), [this](const auto& step) { return step.first == mId; }),
                  s.steps.end());
}

MessageThread::Mode MessageThread::GetMode()
{
    State& s = GetState();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.mode;
}

bool MessageThread::IsMessageThread()
{
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    return mm != nullptr && mm->isThisTheMessageThread();
}

} // namespace Korvane::WrapperLib
