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
    if (mm == nullptr || mm->isThisTheMessageThread() || mm->currentThreadHasLockedMessageManager())
    {
        RunGuarded("Editor work", work);
        return;
    }
    // The process is ending and its module thread is stopped: nothing would
    // answer.
    if (MessageThread::EndedWithProcess())
        return;
    mm->callFunctionOnMessageThread(&RunThunk, const_cast<std::function<void()>*>(&work));
}

FrameResizer::~FrameResizer()
{
    Unbind();
}

void FrameResizer::Unbind()
{
    if (mRunLoop != nullptr)
    {
        mRunLoop->unregisterTimer(this);
        mRunLoop->release();
        mRunLoop = nullptr;
    }
    mFrame = nullptr;
    mView = nullptr;
    std::lock_guard<std::mutex> guard(mLock);
    mPending.reset();
}

void FrameResizer::Bind(IPlugFrame* frame, IPlugView* view)
{
    Unbind();
    mFrame = frame;
    mView = view;
    mHostThread = std::this_thread::get_id();
    if (frame == nullptr)
        return;
    Linux::IRunLoop* loop = nullptr;
    if (frame->queryInterface(Linux::IRunLoop::iid, reinterpret_cast<void**>(&loop)) == kResultOk && loop != nullptr)
    {
        mRunLoop = loop;  // the reference the query gave is kept until Unbind
        if (mRunLoop->registerTimer(this, 20) != kResultOk)
        {
            mRunLoop->release();
            mRunLoop = nullptr;
        }
    }
}

tresult FrameResizer::Resize(const ViewRect& size)
{
    if (mFrame == nullptr)
        return kResultFalse;
    if (mRunLoop == nullptr || std::this_thread::get_id() == mHostThread)
    {
        ViewRect copy = size;
        return mFrame->resizeView(mView, &copy);
    }
    std::lock_guard<std::mutex> guard(mLock);
    mPending = size;
    return kResultOk;
}

void PLUGIN_API FrameResizer::onTimer()
{
    std::optional<ViewRect> pending;
    {
        std::lock_guard<std::mutex> guard(mLock);
        pending.swap(mPending);
    }
    if (pending && mFrame != nullptr)
    {
        try
        {
            mFrame->resizeView(mView, &*pending);
        }
        catch (...)
        {
            CLog::Log("gui", kLogError, "Host frame resize failed");
        }
    }
}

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
