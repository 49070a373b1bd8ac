/*
 * Moves work between the message thread and the host's GUI thread. RunOnGuiThread hands work to
 * the toolkit's thread and blocks until RunGuarded has run it there. FrameResizer goes the other
 * way: Resize calls the frame directly or leaves the size in mPending for onTimer. mLock covers
 * the frame, view, loop and pending size the threads share, and is not held during calls into the
 * host.
 */
#include "wrapperlib/VST3/EditorThreads.h"

#include <juce_events/juce_events.h>

#include "wrapperlib/VST3/MessageThread.h"
#include "basictools/Log.h"

namespace Korvane::WrapperLib {

using namespace Steinberg;

namespace {

void* RunThunk(void* data)
{
    RunGuarded("Editor work", *static_cast<const std::function<void()>*>(data));
    return nullptr;
}

} // namespace

bool RunGuarded(const char* what, const std::function<void()>& work)
{
    try
    {
        work();
        return true;
    }
    catch (const std::exception& e)
    {
        CLog::Log("gui", kLogError, what, ": ", e.what());
    }
    catch (...)
    {
        CLog::Log("gui", kLogError, what, ": unknown error");
    }
    return false;
}

void RunOnGuiThread(const std::function<void()>& work)
{
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    // A thread that holds the message manager's lock runs the work itself: the message thread is
    // kept out by that lock, so waiting for it would never end.
    if (mm == nullptr || mm->isThisTheMessageThread() || mm->currentThreadHasLockedMessageManager())
    {
        RunGuarded("Editor work", work);
        return;
    }
    // The process is ending and its module thread is stopped: nothing would
    // answer.
    if (MessageThread::EndedWithProcess())
        return;
    // The call returns only after the thunk has run, so the address of the caller's `work` stays
    // valid meanwhile; RunThunk reads it as const again.
    mm->callFunctionOnMessageThread(&RunThunk, const_cast<std::function<void()>*>(&work));
}

FrameResizer::~FrameResizer()
{
    Unbind();
}

void FrameResizer::Unbind()
{
    // The editor's own thread may be in Resize meanwhile: what it reads is
    // cleared under the lock.
    Linux::IRunLoop* loop = nullptr;
    {
        std::lock_guard<std::mutex> guard(mLock);
        loop = mRunLoop;
        mRunLoop = nullptr;
        mFrame = nullptr;
        mView = nullptr;
        mPending.reset();
    }
    // Done after mLock is let go, as onTimer takes it too: a loop that waits here for a running
    // timer call would otherwise deadlock.
    if (loop != nullptr)
    {
        loop->unregisterTimer(this);
        loop->release();
    }
}

void FrameResizer::Bind(IPlugFrame* frame, IPlugView* view)
{
    Unbind();
    if (frame == nullptr)
        return;
    Linux::IRunLoop* loop = nullptr;
    if (frame->queryInterface(Linux::IRunLoop::iid, reinterpret_cast<void**>(&loop)) == kResultOk && loop != nullptr)
    {
        // The reference the query gave is kept until Unbind.
        if (loop->registerTimer(this, 20) != kResultOk)
        {
            // Without a timer a deferred size would never be sent, so the loop is dropped and
            // Resize calls the frame directly from any thread.
            loop->release();
            loop = nullptr;
        }
    }
    std::lock_guard<std::mutex> guard(mLock);
    mFrame = frame;
    mView = view;
    mRunLoop = loop;
    mHostThread = std::this_thread::get_id();
}

tresult FrameResizer::Resize(const ViewRect& size)
{
    IPlugFrame* frame = nullptr;
    IPlugView* view = nullptr;
    {
        std::lock_guard<std::mutex> guard(mLock);
        if (mFrame == nullptr)
            return kResultFalse;
        if (mRunLoop != nullptr && std::this_thread::get_id() != mHostThread)
        {
            // Only the latest size is kept: 800 by 600 and then 820 by 610 before the next timer
            // sends just the second.
            mPending = size;
            return kResultOk;
        }
        frame = mFrame;
        view = mView;
    }
    ViewRect copy = size;
    return frame->resizeView(view, &copy);
}

void PLUGIN_API FrameResizer::onTimer()
{
    std::optional<ViewRect> pending;
    IPlugFrame* frame = nullptr;
    IPlugView* view = nullptr;
    {
        std::lock_guard<std::mutex> guard(mLock);
        // The swap empties mPending, so a size is sent once, and one stored during the call below
        // waits for the next timer.
        pending.swap(mPending);
        frame = mFrame;
        view = mView;
    }
    if (pending && frame != nullptr)
    {
        try
        {
            frame->resizeView(view, &*pending);
        }
        catch (...)
        {
            CLog::Log("gui", kLogError, "Host frame resize failed");
        }
    }
}

// Adds no reference, as addRef and release answer a constant: the owner alone decides the
// lifetime, and the destructor takes the timer off the loop.
tresult PLUGIN_API FrameResizer::queryInterface(const TUID iid, void** obj)
{
    if (FUnknownPrivate::iidEqual(iid, Linux::ITimerHandler::iid) || FUnknownPrivate::iidEqual(iid, FUnknown::iid))
    {
        *obj = static_cast<Linux::ITimerHandler*>(this);
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

} // namespace Korvane::WrapperLib
