#include "wrapperlib/VST3/MessageThread.h"

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include <juce_events/juce_events.h>
#include <juce_events/native/juce_linux_EventLoopInternal.h>

#include "basictools/Log.h"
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
}

} // namespace

void MessageThread::Acquire(FUnknown* hostContext)
{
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
        CLog::Log("init", kLogNotice, "Message thread: host run loop");
        return;
    }
    s.stop.store(false);
    s.thread = std::thread(RunModuleThread);
    s.mode = Mode::kModuleThread;
    CLog::Log("init", kLogNotice, "Message thread: module thread");
}

void MessageThread::Release()
{
    State& s = GetState();
    std::lock_guard<std::mutex> guard(s.lock);
    if (s.users == 0 || --s.users > 0)
        return;
    if (s.mode == Mode::kHostRunLoop)
    {
        s.handler.Detach();
    }
    else if (s.mode == Mode::kModuleThread && s.thread.joinable())
    {
        s.stop.store(true, std::memory_order_release);
        // Wake the loop: it returns after dispatching this message.
        juce::MessageManager::callAsync([] {});
        s.thread.join();
    }
    // The caller's thread serves the toolkit again (its shutdown runs there).
    if (auto* mm = juce::MessageManager::getInstanceWithoutCreating())
        mm->setCurrentThreadAsMessageThread();
    s.mode = Mode::kNone;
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
