#include "jucekorvanelib/DeclarativeUI/ViewComp.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "jucekorvanelib/DeclarativeUI/ActionClock.h"
#include "jucekorvanelib/DeclarativeUI/BaseView.h"
#include "jucekorvanelib/DeclarativeUI/OpenGLWindowX11.h"
#include "jucekorvanelib/debug/PerformanceManager.h"
#include "basictools/Log.h"
#include "jucekorvanelib/graphics/KorvaneImageManager.h"
#include "platform/BufferSwapTiming.h"
#include "platform/ThemeMetrics.h"

#if JUCE_LINUX || JUCE_BSD
// The toolkit's X11 windowing calls these listeners of a window's peer (on
// the message thread) for each exposure of the peer's window or of an
// OpenGL window inside it; its OpenGL module declares them the same way.
namespace juce {
void juce_LinuxAddRepaintListener(ComponentPeer* peer, Component* dummy);
void juce_LinuxRemoveRepaintListener(ComponentPeer* peer, Component* dummy);
}  // namespace juce
#endif

namespace Korvane::JuceKorvaneLib::DeclarativeUI {

namespace {

// Frames drawn whole after the window's size changed.
constexpr int kWholeFramesAfterResize = 2;

ViewComp::LinkOpener& Opener()
{
    static ViewComp::LinkOpener opener;
    return opener;
}

ViewComp::AlertPresenter& Presenter()
{
    static ViewComp::AlertPresenter presenter;
    return presenter;
}

float MsBetween(int64_t fromNs, int64_t toNs)
{
    return static_cast<float>(toNs - fromNs) * 1e-6f;
}

// Whether the current context measures GPU time (OpenGL 3.3, or its timer
// query extension).
bool ContextHasTimerQuery()
{
    using namespace juce::gl;
    if (glGenQueries == nullptr || glBeginQuery == nullptr || glEndQuery == nullptr ||
        glGetQueryObjectiv == nullptr || glGetQueryObjectui64v == nullptr)
        return false;
    const auto* text = glGetString(GL_VERSION);
    int major = 0;
    int minor = 0;
    if (text != nullptr && std::sscanf(reinterpret_cast<const char*>(text), "%d.%d", &major, &minor) == 2 &&
        (major > 3 || (major == 3 && minor >= 3)))
        return true;
    return juce::OpenGLHelpers::isExtensionSupported("GL_ARB_timer_query");
}

int64_t NowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

// Takes the component's cached-image place while a context exists. The
// toolkit's context renders a frame for every repaint that reaches the
// component it is attached to (the base view), at once, besides the timed
// frames; so the repaints of this component and its children stop here, and
// the frame timer hands what they cover to the base view with the next frame.
// Painting itself is unchanged.
struct ViewComp::RepaintGate : juce::CachedComponentImage
{
    explicit RepaintGate(ViewComp& owner) : mOwner(owner) {}
    void paint(juce::Graphics& g) override { mOwner.paintEntireComponent(g, false); }
    bool invalidateAll() override
    {
        mPending = mOwner.getLocalBounds();
        mOwner.WakeFrameClock();
        return false;
    }
    bool invalidate(const juce::Rectangle<int>& area) override
    {
        mPending = mPending.isEmpty() ? area : mPending.getUnion(area);
        mOwner.WakeFrameClock();
        return false;
    }
    void releaseResources() override {}
    // Repaints the gathered area through the parent; false when nothing was
    // repainted since the last call.
    bool Flush()
    {
        if (mPending.isEmpty())
            return false;
        const juce::Rectangle<int> area = std::exchange(mPending, {});
        mOwner.AddDamage(area);
        if (auto* parent = mOwner.getParentComponent())
            parent->repaint(parent->getLocalArea(&mOwner, area));
        return true;
    }

    ViewComp& mOwner;
    // One rectangle: each repaint that reaches the context wakes its thread,
    // which may start a frame before the next one arrives (and then render a
    // second frame for the rest), so a frame is asked for with one repaint.
    juce::Rectangle<int> mPending;
};

// Listens to the exposures of one peer's windows; each one asks for a whole
// frame (message thread only).
struct ViewComp::ExposeWatch : juce::Component
{
    explicit ExposeWatch(ViewComp& owner) : mOwner(owner) {}
    ~ExposeWatch() override { Listen(nullptr); }
    ExposeWatch(const ExposeWatch&) = delete;
    ExposeWatch& operator=(const ExposeWatch&) = delete;

    void Listen(juce::ComponentPeer* peer)
    {
        // A peer is known by its window too: another peer made at the
        // address of one that went is a new one.
        void* window = peer != nullptr ? peer->getNativeHandle() : nullptr;
        if (peer == mPeer && window == mWindow)
            return;
#if JUCE_LINUX || JUCE_BSD
        if (mPeer != nullptr && juce::ComponentPeer::isValidPeer(mPeer))
            juce::juce_LinuxRemoveRepaintListener(mPeer, this);
        if (peer != nullptr)
            juce::juce_LinuxAddRepaintListener(peer, this);
#endif
        mPeer = peer;
        mWindow = window;
    }

    void handleCommandMessage(int commandId) override
    {
        if (commandId != 0)
            return;
        ++mExposures;
        mOwner.mRootContext->RequestFrame();
    }
    uint64_t Exposures() const { return mExposures; }

private:
    ViewComp& mOwner;
    uint64_t mExposures = 0;
    juce::ComponentPeer* mPeer = nullptr;
    void* mWindow = nullptr;
};

// Draws at most one frame every 1000 / frame rate milliseconds while a
// context is attached, and only when something on screen changed since the
// last one: a component was repainted, or an OpenGL widget asked for a frame
// (RootRenderContext::RequestFrame). A frame costs a full pass of the
// rasteriser (with a software renderer, most of a core or more), so a view at
// rest draws none; an OpenGL background, which cannot tell when it changes,
// keeps the frames going at the frame rate.
//
// A request made when the last frame is at least one interval old is drawn
// at once: as soon as the message thread has handled the message in progress
// (a click changes many components, and all of them go into that frame). The
// timer then runs, and the requests that come within an interval of a frame
// wait for its next tick. A tick with nothing to draw stops it, so that a
// view at rest wakes no thread.
struct ViewComp::FrameTimer : juce::Timer, juce::AsyncUpdater, RootRenderContext::IFrameClock
{
    explicit FrameTimer(ViewComp& owner) : mOwner(owner) {}
    ~FrameTimer() override
    {
        cancelPendingUpdate();
        stopTimer();
    }

    // Any thread.
    void OnFrameRequested() override
    {
        if (!mRunning.load() && !mWakePosted.exchange(true))
            triggerAsyncUpdate();
    }
    void OnMessageThreadWaiting() override;

    // Message thread: the frames of a new context, and a new frame limit.
    void Start()
    {
        SetRunning(true);
        startTimer(IntervalMs());
    }
    void Stop()
    {
        cancelPendingUpdate();
        mWakePosted.store(false);
        stopTimer();
        SetRunning(false);
    }
    bool IsRunning() const { return mRunning.load(); }
    uint64_t FramesOnRequest() const { return mFramesOnRequest.load(); }

    void handleAsyncUpdate() override
    {
        mWakePosted.store(false);
        Wake();
    }

    void timerCallback() override
    {
        if (Frame())
        {
            if (getTimerInterval() != IntervalMs())
                startTimer(IntervalMs());
            return;
        }
        // Until the toolkit has made the native context, the ticks watch for it.
        if (mOwner.mContext && !mOwner.mNativeContextNoted)
            return;
        stopTimer();
        SetRunning(false);
        // A tick that finds nothing comes an interval after the last frame
        // or later: the next request is drawn at once, whatever the two
        // clocks' rounding makes of the time since.
        mIntervalOver = true;
        // A request made while this tick found none saw the timer running and
        // posted nothing.
        if (mOwner.mRootContext->mFrameRequested.load() || HasRepaints())
            Wake();
    }

    std::function<void(bool)> mListener;

private:
    int IntervalMs() const { return 1000 / std::max<int32_t>(mOwner.mFrameRate, 1); }

    void Wake()
    {
        if (mRunning.load() || !mOwner.mContext)
            return;
        const int64_t elapsedMs = (NowNs() - mLastFrameNs) / 1000000;
        SetRunning(true);
        if (mIntervalOver || elapsedMs >= IntervalMs())
        {
            if (Frame())
            {
                mFramesOnRequest.fetch_add(1);
                startTimer(IntervalMs());
                return;
            }
            stopTimer();
            SetRunning(false);
            return;
        }
        // Too soon after the last frame: drawn with the tick that ends its interval.
        startTimer(static_cast<int>(IntervalMs() - elapsedMs));
    }

    // Triggers a frame when something asks for one; false when nothing did.
    bool Frame()
    {
        try
        {
            mOwner.NoteNativeContext();
            mOwner.WatchExposes();
            mOwner.mLargestDisplayScale.store(
                LargestDisplayScale(juce::Desktop::getInstance().getDisplays().displays));
            // The repaints gathered since the last frame go into this one;
            // their repaint asks for the frame (a second request could bring
            // a second frame, see RepaintGate).
            RepaintGate* gate = mOwner.ActiveRepaintGate();
            const bool requested = mOwner.mRootContext->mFrameRequested.exchange(false);
            const bool repainted = gate != nullptr && gate->Flush();
            bool triggered = repainted;
            if (!repainted && (requested || mOwner.mBackground != nullptr) && CanDraw())
            {
                mOwner.mContext->triggerRepaint();
                triggered = true;
            }
            if (triggered)
            {
                mLastFrameNs = NowNs();
                mIntervalOver = false;
            }
            return triggered;
        }
        catch (const std::exception& e)
        {
            CLog::Log("gui", kLogError, "OpenGL frame request failed : ", e.what());
            return false;
        }
    }
    bool HasRepaints() const
    {
        const RepaintGate* gate = mOwner.ActiveRepaintGate();
        return gate != nullptr && !gate->mPending.isEmpty();
    }
    bool CanDraw() const
    {
        const ViewComp& v = mOwner;
        if (!v.mContext || !v.mContext->isAttached() || !v.IsRenderingEnabled() || v.IsDrawnFromSnapshot())
            return false;
        return v.mBaseView == nullptr || v.mBaseView->isShowing();
    }
    void SetRunning(bool running)
    {
        if (mRunning.exchange(running) != running && mListener)
            mListener(running);
    }

    ViewComp& mOwner;
    std::atomic<bool> mRunning{false};
    std::atomic<bool> mWakePosted{false};
    // The frames triggered at once by a request that woke the clock.
    std::atomic<uint64_t> mFramesOnRequest{0};
    // When the last frame was triggered (0: none yet), and whether a tick
    // has found nothing to draw since.
    int64_t mLastFrameNs = 0;
    bool mIntervalOver = false;
};

// The frames walk the component tree, which the message thread owns, so the
// render thread holds the message lock for each frame. The message thread can
// itself wait for the render thread (the toolkit waits for the frame under
// way when a context is detached or stopped): a watchdog gives up a wait for
// the lock that lasts longer than kMaxWaitMs, and that frame is skipped.
struct ViewComp::RenderLock
{
    static constexpr int kMaxWaitMs = 250;

    RenderLock() : mWatchdog([this] { Watch(); }) {}
    ~RenderLock()
    {
        {
            const std::lock_guard<std::mutex> guard(mMutex);
            mStopping = true;
        }
        mChanged.notify_all();
        mWatchdog.join();
    }
    // True with the message lock held (also when this thread holds it already).
    bool Enter()
    {
        {
            const std::lock_guard<std::mutex> guard(mMutex);
            if (mRefusing)
                return false;
            mWaiting = true;
            ++mAttempt;
        }
        mChanged.notify_all();
        const bool locked = mLock.tryEnter();
        {
            const std::lock_guard<std::mutex> guard(mMutex);
            mWaiting = false;
        }
        mChanged.notify_all();
        return locked;
    }
    void Exit() { mLock.exit(); }
    // Makes the wait under way, or else the next one, give up.
    void Abort() { mLock.abort(); }
    // While refusing, a wait under way gives up and no other starts: the
    // message thread waits for the frame under way (a context detached).
    void Refuse(bool on)
    {
        const std::lock_guard<std::mutex> guard(mMutex);
        mRefusing = on;
        if (on && mWaiting)
            mLock.abort();
    }

private:
    void Watch()
    {
        std::unique_lock<std::mutex> guard(mMutex);
        while (!mStopping)
        {
            mChanged.wait(guard, [this] { return mStopping || mWaiting; });
            if (mStopping)
                break;
            const uint64_t attempt = mAttempt;
            auto over = [this, attempt] { return mStopping || !mWaiting || mAttempt != attempt; };
            if (!mChanged.wait_for(guard, std::chrono::milliseconds(kMaxWaitMs), over))
                mLock.abort();
            mChanged.wait(guard, over);
        }
    }

    juce::MessageManager::Lock mLock;
    std::mutex mMutex;
    std::condition_variable mChanged;
    bool mWaiting = false;
    bool mStopping = false;
    bool mRefusing = false;
    uint64_t mAttempt = 0;
    std::thread mWatchdog;
};

// Ticks on the message thread while a context starts (see WatchContextStart).
struct ViewComp::StartWatch : juce::Timer
{
    static constexpr int kTickMs = 100;
    explicit StartWatch(ViewComp& owner) : mOwner(owner) {}
    ~StartWatch() override { stopTimer(); }
    void timerCallback() override { mOwner.WatchContextStart(); }
    ViewComp& mOwner;
};

void ViewComp::FrameTimer::OnMessageThreadWaiting()
{
    if (mOwner.mRenderLock)
        mOwner.mRenderLock->Abort();
}

ViewComp::ViewComp(const std::string& name)
    : SmartComponent(name), mRootContext(std::make_unique<RootRenderContext>()),
      mFrameTimer(std::make_unique<FrameTimer>(*this)), mRenderLock(std::make_unique<RenderLock>())
{
    mExposeWatch = std::make_unique<ExposeWatch>(*this);
    mStartWatch = std::make_unique<StartWatch>(*this);
    SetBackgroundColour(juce::Colour(0xEE2A2A2A));
    setOpaque(true);
    RegisterSignal<void()>("GuiWillRebuild", &mGuiWillRebuild);
    RegisterSlot<void(int)>("SetOpenGLRendering",
                            std::function<void(int)>([this](int value) { SetRenderingEnabled(value == 0); }));
    ADrawable::SetRootContext(mRootContext.get());
    mRootContext->mOwner = this;
    mRootContext->mFrameClock.store(mFrameTimer.get());
}

ViewComp::~ViewComp()
{
    // The render thread, which may ask for frames, stops with the context.
    mRootContext->mFrameClock.store(nullptr);
    ReleaseOpenGLContext();
    mExposeWatch.reset();
    mStartWatch.reset();
    mFrameTimer.reset();
    // The children may still use the root render context.
    DeleteAllChildren();
    deleteAllChildren();
}

void ViewComp::SetLinkOpener(LinkOpener opener)
{
    Opener() = std::move(opener);
}

void ViewComp::SetAlertPresenter(AlertPresenter presenter)
{
    Presenter() = std::move(presenter);
}

void ViewComp::OpenLink(const std::string& url)
{
    if (Opener())
        Opener()(url);
    else
        juce::URL(juce::String(url)).launchInDefaultBrowser();
}

void ViewComp::OpenResourcesLink()
{
    if (mBaseView == nullptr || mBaseView->GetUIBuilder() == nullptr)
        return;
    if (const auto url = mBaseView->GetUIBuilder()->GetResourcesUrl())
        OpenLink(*url);
}

void ViewComp::AttachToBaseView(BaseView* view)
{
    if (mBaseView != nullptr && mBaseView != view && mContext)
        ReleaseOpenGLContext();
    mBaseView = view;
    if (view == nullptr)
        return;
    juce::Component::setVisible(true);
    view->addAndMakeVisible(this);
    setTopLeftPosition(0, 0);
    UIBuilder* builder = view->GetUIBuilder();
    if (builder == nullptr || builder->GetErrorText().empty())
    {
        view->SetGuiLoaded(true);
    }
    else
    {
        const std::string error = builder->GetErrorText();
        auto* popup = dynamic_cast<IGuiErrorPopup*>(GetChild("MessagePopup", true));
        if (popup != nullptr)
        {
            mMessagePopup = popup;
            popup->ShowGuiError("Error on GUI loading: " + error, [this] { OpenResourcesLink(); });
            view->SetGuiLoaded(true);
        }
        else
        {
            const std::string title = "Error while loading the plugin interface";
            const std::string message = "Something went wrong, we strongly recommend you to reinstall the product.";
            auto onResult = [this](int result) {
                if (result == 1)
                    OpenResourcesLink();
            };
            if (Presenter())
                Presenter()(title, message, onResult);
            else
                juce::AlertWindow::showOkCancelBox(juce::MessageBoxIconType::InfoIcon, juce::String(title),
                                                   juce::String(message), "Reinstall", "Cancel", nullptr,
                                                   juce::ModalCallbackFunction::create(onResult));
            view->SetGuiLoaded(false);
        }
    }
    AttachToParentRenderContext();
}

void ViewComp::CreateOpenGLContext()
{
    ReleaseOpenGLContext();
    mContext = std::make_unique<juce::OpenGLContext>();
    mContext->setRenderer(this);
    mContext->setImageCacheSize(0x4000000);
    // One sample per pixel in the window: the widgets draw into a
    // multisampled buffer of the view's own and each frame resolves what it
    // drew from there (see DrawFrame), so a buffer swap has nothing to resolve.
    mContext->setPixelFormat(juce::OpenGLPixelFormat(8, 8, 16, 1));
    // The frames paint the components themselves (see DrawFrame).
    mContext->setComponentPaintingEnabled(false);
    mDamageAll = true;
    mContext->setContinuousRepainting(false);
    mNativeContextNoted = false;
    mContextReported.store(false);
    mContextAskedNs = 0;
    if (mBaseView != nullptr)
        mContext->attachTo(*mBaseView);
    NoteNativeContext();
    mRootContext->mOwner = this;
    mRootContext->mOpenGLContext = mContext.get();
    if (mMessagePopup != nullptr)
        mMessagePopup->RelayoutPopup();
    InstallRepaintGate();
    mRootContext->mFramesTimed.store(true);
    mFrameTimer->Start();
    WatchExposes();
    mStartWatch->startTimer(StartWatch::kTickMs);
}

// The toolkit starts the context on its render thread with the first frame
// asked of it once the view shows: it makes the native context current there
// and then tells the renderer (newOpenGLContextCreated). When the context
// cannot be made, it gives that frame up and tries again with the next one,
// telling no one. So the watch asks for a frame on each tick until the
// context is told of, and gives up after kContextStartDeadlineMs. A view that
// does not show (or whose native context the toolkit has not made) starts
// the count again once it shows.
void ViewComp::WatchContextStart()
{
    if (!mContext || mContextReported.load())
    {
        mStartWatch->stopTimer();
        mContextAskedNs = 0;
        return;
    }
    if (!mContext->isAttached() || mBaseView == nullptr || !mBaseView->isShowing())
    {
        mContextAskedNs = 0;
        return;
    }
    const int64_t now = ActionClock::NowNs();
    if (mContextAskedNs == 0)
        mContextAskedNs = now;
    else if (now - mContextAskedNs >= static_cast<int64_t>(kContextStartDeadlineMs) * 1000000)
    {
        FallBackToSoftwarePainting();
        return;
    }
    mContext->triggerRepaint();
}

bool ViewComp::IsAwaitingOpenGLContext() const
{
    return mContext && mContextAskedNs != 0 && !mContextReported.load();
}

void ViewComp::FallBackToSoftwarePainting()
{
    CLog::Log("gui", kLogWarning, "glGetString returned nullptr");
    ReleaseOpenGLContext();
}

void ViewComp::WakeFrameClock()
{
    if (mFrameTimer)
        mFrameTimer->OnFrameRequested();
}

bool ViewComp::IsFrameClockRunning() const
{
    return mFrameTimer && mFrameTimer->IsRunning();
}

uint64_t ViewComp::GetFramesTriggeredOnRequest() const
{
    return mFrameTimer ? mFrameTimer->FramesOnRequest() : 0;
}

uint64_t ViewComp::GetExposures() const
{
    return mExposeWatch ? mExposeWatch->Exposures() : 0;
}

void ViewComp::SetFrameClockListener(std::function<void(bool)> listener)
{
    mFrameTimer->mListener = std::move(listener);
}

// The toolkit makes the native context (and loads the OpenGL driver) as it
// attaches to a view on screen, or later, once the view shows: its image
// then stands in the view, before the render thread starts drawing.
void ViewComp::NoteNativeContext()
{
    if (mNativeContextNoted || !mContext || mBaseView == nullptr || mBaseView->getCachedComponentImage() == nullptr)
        return;
    mNativeContextNoted = true;
    NativeOpenGLContextMade();
}

void ViewComp::parentHierarchyChanged()
{
    SmartComponent::parentHierarchyChanged();
    // The base view's new window is listened to before any of its events
    // is handled: the context's first frame may be drawn while the window
    // cannot show it yet (its host's window not yet on screen), and the
    // exposure of the window appearing is then all that asks for that frame
    // again. Left to the frame clock's next tick, which may come after the
    // exposure, the window stayed black until something changed.
    WatchExposes();
}

void ViewComp::WatchExposes()
{
    if (mExposeWatch)
        mExposeWatch->Listen(mContext && mBaseView != nullptr ? mBaseView->getPeer() : nullptr);
}

void ViewComp::InstallRepaintGate()
{
    if (ActiveRepaintGate() != nullptr)
        return;
    setCachedComponentImage(new RepaintGate(*this));  // the component owns it
}

void ViewComp::RemoveRepaintGate()
{
    // Without the gate the component repaints its whole area through the
    // parent at once: nothing gathered is lost.
    if (ActiveRepaintGate() != nullptr)
        setCachedComponentImage(nullptr);
}

ViewComp::RepaintGate* ViewComp::ActiveRepaintGate() const
{
    // Read from the component itself: another cached image set on it
    // (buffered to an image) replaces and deletes the gate.
    return dynamic_cast<RepaintGate*>(getCachedComponentImage());
}

void ViewComp::SetRenderingEnabled(bool enabled)
{
    mRenderingEnabled.store(enabled);
    // The OpenGL widgets are drawn again with the next frame.
    if (enabled)
        mRootContext->RequestFrame();
}

void ViewComp::SetFrameLimit(int32_t framesPerSecond)
{
    mFrameRate = std::max<int32_t>(framesPerSecond, 1);
    if (mContext)
        mFrameTimer->Start();
}

void ViewComp::ReleaseOpenGLContext()
{
    if (mFrameTimer)
        mFrameTimer->Stop();
    if (mStartWatch)
        mStartWatch->stopTimer();
    mContextAskedNs = 0;
    mRootContext->mFramesTimed.store(false);
    mRootContext->mFrameRequested.store(false);
    if (mExposeWatch)
        mExposeWatch->Listen(nullptr);
    RemoveRepaintGate();
    if (mContext)
    {
        // Detaching waits for the frame under way, which may itself wait
        // for this thread's lock: it gives up at once instead.
        mRenderLock->Refuse(true);
        mContext->detach();
        mRenderLock->Refuse(false);
        mContext.reset();
    }
    mRootContext->mOpenGLContext = nullptr;
}

void ViewComp::AttachToParentRenderContext()
{
    if (mBaseView == nullptr)
        return;
    // The version check runs when the context exists on its own thread
    // (newOpenGLContextCreated); nothing here waits for that thread, which
    // starts only once the base view is on screen. A context that never
    // starts there is given up by the start watch (WatchContextStart).
    CreateOpenGLContext();
}

void ViewComp::OnOpenGLVersion(const std::string& version, const juce::OpenGLContext* context)
{
    if (context != mContext.get() || mBaseView == nullptr)
        return;  // a context released or replaced since
    if (version.empty())
    {
        FallBackToSoftwarePainting();
        return;
    }
    mBaseView->SetOpenGLVersion(version);
    const int major = version[0] - '0';
    if (major >= 2)
        mRootContext->UpdateSnapshot();
    else
        ReleaseOpenGLContext();
    CLog::Log("gui", kLogNotice, "Found OpenGl version : ", major);
    CLog::Log("timing", kLogNotice, "[Images] Total Loading time : ",
              KorvaneImageManager::GetInstance().GetLoadTime() / 1000, " ms.");
}

void ViewComp::newOpenGLContextCreated()
{
    mContextReported.store(true);
    mFirstFrameOfContext.store(true);
    mFramesOfContext = 0;
    {
        using namespace juce::gl;
        // Mesa's software rasterisers draw into buffers of their own that a
        // swap copies to the window and leaves as they are: a frame may then
        // redraw a part of the window (the widgets' multisampled buffer is
        // kept between frames too).
        // Other drivers may hand a swapped buffer back with any content.
        const auto* renderer = glGetString(GL_RENDERER);
        const std::string name = renderer != nullptr ? reinterpret_cast<const char*>(renderer) : std::string();
        mKeepsFrames.store(name.find("llvmpipe") != std::string::npos || name.find("softpipe") != std::string::npos);
        // A compatibility context samples textures of the fixed pipeline only
        // with texturing switched on, as the toolkit's own component pass does.
        while (glGetError() != GL_NO_ERROR) {}
        GLint mask = 0;
        glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &mask);
        mTextureEnableNeeded = glGetError() == GL_INVALID_ENUM || (mask & GL_CONTEXT_CORE_PROFILE_BIT) == 0;
        mComponentTexture = 0;  // a texture of the context before, gone with it
        mComponentPixels = {};
        mFrameTarget = 0;  // and its buffers
        mFrameColour = 0;
        mFrameDepth = 0;
        mFrameTargetWidth = 0;
        mFrameTargetHeight = 0;
        mFrameTargetUnavailable = false;
    }
    const auto* text = juce::gl::glGetString(juce::gl::GL_VERSION);
    const std::string version = text != nullptr ? reinterpret_cast<const char*>(text) : std::string();
    const juce::OpenGLContext* context = juce::OpenGLContext::getCurrentContext();
    juce::MessageManager::callAsync([safe = juce::Component::SafePointer<ViewComp>(this), version, context] {
        if (safe != nullptr)
            safe->OnOpenGLVersion(version, context);
    });
    try
    {
        OpenGLContextCreated();
    }
    catch (const std::exception& e)
    {
        CLog::Log("gui", kLogError, "OpenGL context creation failed : ", e.what());
    }
    // The toolkit makes a new context current on its render thread before
    // this call, outside the activation that each frame makes and undoes, and
    // leaves it current when it then gives that frame up (nothing asked of
    // this context yet, another context being detached meanwhile, or the
    // message lock not taken). Detached later, the context is destroyed on
    // the message thread while still current on the render thread: Mesa only
    // marks it, and the render thread's next switch to another context (that
    // thread is shared by all the editors of the process) unbinds a context
    // whose window is gone and crashes in Mesa's GLX. The frames make the
    // context current again for themselves.
    juce::OpenGLContext::deactivateCurrentContext();
}

bool ViewComp::MayRenderOpenGL()
{
    return mBaseView == nullptr || mBaseView->CanRenderOpenGL();
}

void ViewComp::DrawOpenGLBackground()
{
    if (mBackground != nullptr && !IsDrawnFromSnapshot())
        mBackground->RenderBackground(*mRootContext);
}

void ViewComp::renderOpenGL()
{
    // The recorder gets the frame's times when it collects: the wait for the
    // render lock (the lock that the message thread holds while it changes
    // what the frames draw), the painting of the components, the rest of the
    // drawing, the GPU time of an earlier frame's drawing, and the buffer
    // swap that the toolkit runs after this call; the whole frame is this
    // call and that swap. The frame goes to the recorder once it is swapped.
    Performance::IPerformanceManager* performance = mPerformance.load();
    if (performance != nullptr && !performance->IsCollecting())
        performance = nullptr;
    const int64_t frameStart = performance != nullptr ? NowNs() : 0;
    const bool entered = mRenderLock->Enter();
    const int64_t lockEnd = performance != nullptr ? NowNs() : 0;
    if (!entered)
    {
        // The message thread is waiting for this thread, or busy for longer
        // than the watchdog allows: no frame now. What changed stays gathered
        // and the frame clock asks for it again.
        mRootContext->RequestFrame(juce::Rectangle<int>());
        return;
    }
    // What this call drew goes to the rasteriser now, once the lock is given
    // back: a software renderer's threads then rasterise it while the
    // message thread goes on, and not all inside the buffer swap, which the
    // toolkit makes holding the X display's lock (every X call of the message
    // thread waits meanwhile).
    const juce::ScopeGuard submitted{[this] { OpenGLFrameSubmitted(++mFramesOfContext); }};
    const juce::ScopeGuard submit{[] { juce::gl::glFlush(); }};
    const juce::ScopeGuard unlock{[this] { mRenderLock->Exit(); }};
    try
    {
        // The context was made current on this thread before it was created,
        // with the window's size of that moment; when the message thread
        // resized the window meanwhile (a busy machine can hold this thread
        // back for a long time), the first frame does not reach the window as
        // drawn, and the repaints gathered until then went into that frame:
        // nothing else would ask for another one. The whole view is drawn
        // again in a later frame. The repaint is asked for on the message
        // thread.
        if (mFirstFrameOfContext.exchange(false))
            juce::MessageManager::callAsync([safe = juce::Component::SafePointer<ViewComp>(this)] {
                if (safe != nullptr)
                    safe->repaint();
            });
        // The frame is drawn at the size the window has on the server now.
        // The toolkit sets the viewport to its own idea of that size before
        // this call, which lags behind: it resizes its native window and
        // takes the new size for the viewport in separate steps, and a
        // window resized without it keeps the viewport of before. Its
        // viewport serves only where the window's size cannot be read.
        GLint viewport[4] = {};
        juce::gl::glGetIntegerv(juce::gl::GL_VIEWPORT, viewport);
        const auto windowSize = OpenGLWindowX11::CurrentWindowSize();
        const int width = windowSize ? windowSize->first : viewport[2];
        const int height = windowSize ? windowSize->second : viewport[3];
        juce::Rectangle<int> area = TakeFrameArea(width, height);
        // The driver takes the window's size for its buffers when a frame
        // starts, before this call: a frame begun before the window changed
        // size draws into buffers of the size before and does not reach the
        // window as drawn, and the one after it gets new, empty buffers. The
        // next frames are drawn whole and asked for here, whatever else
        // asked for this one (an exposure's request goes into it).
        if (width != mLastFrameWidth || height != mLastFrameHeight)
        {
            mLastFrameWidth = width;
            mLastFrameHeight = height;
            mWholeFramesAfterResize = kWholeFramesAfterResize;
            area = juce::Rectangle<int>(width, height);
            // And one more once the message thread has done what it was
            // doing, the rest of the resize with it.
            juce::MessageManager::callAsync([safe = juce::Component::SafePointer<ViewComp>(this)] {
                if (safe != nullptr)
                    safe->mRootContext->RequestFrame();
            });
        }
        else if (mWholeFramesAfterResize > 0)
        {
            --mWholeFramesAfterResize;
            area = juce::Rectangle<int>(width, height);
        }
        if (mWholeFramesAfterResize > 0)
            mRootContext->RequestFrame();
        if (area.isEmpty())
            return;  // nothing changed since the last frame: the window's buffer holds it
        {
            const std::lock_guard<std::mutex> lock(mFrameAreaMutex);
            mLastFrameArea = area;
        }
        const int64_t drawStart = performance != nullptr ? NowNs() : 0;
        const bool gpuTimed = performance != nullptr && BeginGpuTiming();
        // The timed drawing ends however this frame ends.
        const juce::ScopeGuard endGpuTiming{[gpuTimed] {
            if (gpuTimed)
                juce::gl::glEndQuery(juce::gl::GL_TIME_ELAPSED);
        }};
        int64_t paintNs = 0;
        const bool drawn = DrawFrame(area, width, height, &paintNs);
        if (performance != nullptr && drawn)
        {
            const int64_t end = NowNs();
            Performance::RenderStatistics frame;
            frame.renderFrame = MsBetween(frameStart, end);
            frame.messageManagerLock = MsBetween(frameStart, lockEnd);
            frame.repaint = MsBetween(0, paintNs);
            frame.renderOpenGL = MsBetween(drawStart + paintNs, end);
            frame.gpu = mGpuMs;
            // A frame still waiting for its swap (the toolkit did not swap
            // after it) goes as it is.
            if (mSwapPending.recorder != nullptr)
                (void)mSwapPending.recorder->PushRenderStatistics(mSwapPending.frame);
            mSwapPending = SwapPendingFrame{frame, performance};
            Platform::BufferSwapTiming::CallAfterNextSwap(&ViewComp::FrameSwapped, this);
        }
    }
    catch (const std::exception& e)
    {
        CLog::Log("gui", kLogError, "OpenGL frame failed : ", e.what());
    }
}

void ViewComp::AddDamage(const juce::Rectangle<int>& area)
{
    if (!area.isEmpty())
        mDamage = mDamage.isEmpty() ? area : mDamage.getUnion(area);
}

juce::Rectangle<int> ViewComp::GetLastFrameArea() const
{
    const std::lock_guard<std::mutex> lock(mFrameAreaMutex);
    return mLastFrameArea;
}

juce::Rectangle<int> ViewComp::TakeFrameArea(int width, int height)
{
    const juce::Rectangle<int> window(width, height);
    const std::optional<juce::Rectangle<int>> requested = mRootContext->TakeRequestedArea();
    const juce::Rectangle<int> damage = std::exchange(mDamage, {});
    const bool all = std::exchange(mDamageAll, false);
    if (width <= 0 || height <= 0 || mBaseView == nullptr || mBaseView->getWidth() <= 0 ||
        mBaseView->getHeight() <= 0)
        return window;
    // A part alone where the buffer keeps the last frame, the component image
    // and the widgets' multisampled buffer (when there is one) do too,
    // nothing draws over the whole view (an OpenGL background) and the
    // widgets' coordinates are the window's pixels.
    const float renderScale = mRootContext->mRenderScale;
    const bool targetKept =
        mFrameTargetUnavailable || (mFrameTarget != 0 && mFrameTargetWidth == width && mFrameTargetHeight == height);
    const bool partial = mKeepsFrames.load() && !all && requested.has_value() && mComponentTexture != 0 &&
                         mComponentPixels.getWidth() == width && mComponentPixels.getHeight() == height &&
                         targetKept &&
                         mBackground == nullptr &&
                         juce::roundToInt(static_cast<float>(getWidth()) * renderScale) == width &&
                         juce::roundToInt(static_cast<float>(getHeight()) * renderScale) == height &&
                         mBaseView->getWidth() == getWidth() && mBaseView->getHeight() == getHeight();
    if (!partial)
        return window;
    juce::Rectangle<int> changed = damage;
    if (!requested->isEmpty())
        changed = changed.isEmpty() ? *requested : changed.getUnion(*requested);
    if (changed.isEmpty())
        return {};
    const float sx = static_cast<float>(width) / static_cast<float>(getWidth());
    const float sy = static_cast<float>(height) / static_cast<float>(getHeight());
    return changed.toFloat()
        .transformedBy(juce::AffineTransform::scale(sx, sy))
        .getSmallestIntegerContainer()
        .expanded(1)
        .getIntersection(window);
}

// One frame, as the toolkit's context draws one with its component image,
// within `area` of the window (pixels from its top left): the view's colour,
// the OpenGL background and widgets, then the components over them. The
// widgets draw into the view's multisampled buffer, whose `area` is then
// resolved into the window, and the components are laid over the window
// there: the swap that follows copies the window's buffer as it is (a
// multisampled window would have the swap resolve all of it, whatever the
// frame drew). The component image needs no multisampling: its pixels land
// on the window's one to one.
bool ViewComp::DrawFrame(const juce::Rectangle<int>& area, int width, int height, int64_t* paintNs)
{
    bool drawn = false;
    using namespace juce::gl;
    const bool whole = area == juce::Rectangle<int>(width, height);
    const auto scissor = [&] {
        glViewport(0, 0, width, height);
        glEnable(GL_SCISSOR_TEST);
        glScissor(area.getX(), height - area.getBottom(), area.getWidth(), area.getHeight());
    };
    if (MayRenderOpenGL())
    {
        GLint window = 0;
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &window);
        const bool targeted = BindFrameTarget(width, height);
        const juce::ScopeGuard resolve{[&] {
            if (!targeted)
                return;
            scissor();
            ResolveFrameTarget(area, height, static_cast<uint32_t>(window));
        }};
        scissor();
        // Each frame starts from the view's own colour: what the widgets draw
        // with transparency lies over that, never over what an earlier frame
        // left in the buffer (frames come only when something changed, so a
        // page left long ago would show through a screen).
        const juce::Colour base = ADrawable::GetBackground().GetColour().withAlpha(1.0f);
        glClearColor(base.getFloatRed(), base.getFloatGreen(), base.getFloatBlue(), 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        DrawOpenGLBackground();
        if (mRenderingEnabled.load() && mRootContext && isVisible() && !IsDrawnFromSnapshot())
        {
            const int64_t now = NowNs();
            const float elapsed =
                mLastFrameNs == 0 ? 0.0f : static_cast<float>((now - mLastFrameNs) / 1000) * 1e-6f;
            mLastFrameNs = now;
            mAccumulatedTime += elapsed;
            mRootContext->mTime = mAccumulatedTime;
            mRootContext->mTransform = {};
            const float scale = mLargestDisplayScale.load();
            if (scale > 0 && scale != mRootContext->mDisplayScale)
                mRootContext->mDisplayScale = scale;
            // Every frame starts from identity matrices: rotated widgets push
            // their turn on the model-view stack and pop it again.
            if (glMatrixMode != nullptr && glLoadIdentity != nullptr)
            {
                glMatrixMode(GL_PROJECTION);
                glLoadIdentity();
                glMatrixMode(GL_MODELVIEW);
                glLoadIdentity();
            }
            glClear(GL_DEPTH_BUFFER_BIT);
            // The widgets' viewports count from the window's bottom left.
            if (!whole)
                mRootContext->SetFrameClip(
                    juce::Rectangle<int>(area.getX(), height - area.getBottom(), area.getWidth(), area.getHeight()));
            const juce::ScopeGuard unclip{[this] { mRootContext->SetFrameClip(std::nullopt); }};
            auto bounds = getBounds();
            mRootContext->PushViewport(bounds);
            glEnable(GL_SCISSOR_TEST);
            mRootContext->ApplyViewport();
            RenderOpenGL({});
            mRootContext->ApplyViewport();
            mRootContext->PopViewport();
            mFrameRendered.store(true);
            mFrameCount.fetch_add(1);
            drawn = true;
        }
    }
    const int64_t paintStart = paintNs != nullptr ? NowNs() : 0;
    PaintComponents(area, width, height);
    if (paintNs != nullptr)
        *paintNs = NowNs() - paintStart;
    scissor();
    CompositeComponents(area, width, height);
    return drawn;
}

bool ViewComp::BindFrameTarget(int width, int height)
{
    using namespace juce::gl;
    if (mFrameTargetUnavailable)
        return false;
    if (mFrameTarget != 0 && (mFrameTargetWidth != width || mFrameTargetHeight != height))
        ReleaseFrameTarget();
    if (mFrameTarget == 0)
    {
        if (glGenFramebuffers == nullptr || glBindFramebuffer == nullptr || glFramebufferRenderbuffer == nullptr ||
            glCheckFramebufferStatus == nullptr || glDeleteFramebuffers == nullptr || glGenRenderbuffers == nullptr ||
            glBindRenderbuffer == nullptr || glRenderbufferStorageMultisample == nullptr ||
            glDeleteRenderbuffers == nullptr || glBlitFramebuffer == nullptr)
        {
            mFrameTargetUnavailable = true;
            return false;
        }
        // Four samples, as the window had before, or the most the context
        // allows.
        while (glGetError() != GL_NO_ERROR) {}
        GLint maxSamples = 0;
        glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
        const GLsizei samples = std::min<GLint>(4, maxSamples);
        if (glGetError() != GL_NO_ERROR || samples < 2)
        {
            mFrameTargetUnavailable = true;
            return false;
        }
        GLuint buffers[2] = {};
        glGenRenderbuffers(2, buffers);
        mFrameColour = buffers[0];
        mFrameDepth = buffers[1];
        glBindRenderbuffer(GL_RENDERBUFFER, mFrameColour);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, width, height);
        glBindRenderbuffer(GL_RENDERBUFFER, mFrameDepth);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH24_STENCIL8, width, height);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
        GLint previous = 0;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
        GLuint target = 0;
        glGenFramebuffers(1, &target);
        mFrameTarget = target;
        glBindFramebuffer(GL_FRAMEBUFFER, target);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, mFrameColour);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, mFrameDepth);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, mFrameDepth);
        const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
        if (!complete || glGetError() != GL_NO_ERROR)
        {
            ReleaseFrameTarget();
            mFrameTargetUnavailable = true;
            return false;
        }
        mFrameTargetWidth = width;
        mFrameTargetHeight = height;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, mFrameTarget);
    return true;
}

// The frame's `area` (pixels from the window's top left) of the multisampled
// buffer resolved into the window's target, which stays bound for the rest of
// the frame. The two are of one size: each pixel lands on its own place.
void ViewComp::ResolveFrameTarget(const juce::Rectangle<int>& area, int height, uint32_t window)
{
    using namespace juce::gl;
    const int bottom = height - area.getBottom();
    const int top = height - area.getY();
    glBindFramebuffer(GL_READ_FRAMEBUFFER, mFrameTarget);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, window);
    glBlitFramebuffer(area.getX(), bottom, area.getRight(), top, area.getX(), bottom, area.getRight(), top,
                      GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, window);
}

void ViewComp::ReleaseFrameTarget()
{
    using namespace juce::gl;
    if (juce::OpenGLContext::getCurrentContext() != nullptr)
    {
        if (mFrameTarget != 0)
        {
            const GLuint target = mFrameTarget;
            glDeleteFramebuffers(1, &target);
        }
        const GLuint buffers[2] = {mFrameColour, mFrameDepth};
        if (buffers[0] != 0 || buffers[1] != 0)
            glDeleteRenderbuffers(2, buffers);
    }
    mFrameTarget = 0;
    mFrameColour = 0;
    mFrameDepth = 0;
    mFrameTargetWidth = 0;
    mFrameTargetHeight = 0;
}

// The components' look within `area` painted into the component image, as
// the toolkit paints its own: the area cleared, the base view painted with
// its children clipped to it, at the window's scale. The painting is done by
// the toolkit's software renderer into memory and the painted part uploaded
// to the component texture: a page's paths and texts make many thousands of
// small shapes, which a software OpenGL rasteriser handles at a far higher
// cost than the copy of their pixels.
void ViewComp::PaintComponents(const juce::Rectangle<int>& area, int width, int height)
{
    using namespace juce::gl;
    if (mBaseView == nullptr || mBaseView->getWidth() <= 0 || mBaseView->getHeight() <= 0)
        return;
    juce::Rectangle<int> painted = area.getIntersection(juce::Rectangle<int>(width, height));
    if (mComponentTexture == 0 || mComponentPixels.getWidth() != width || mComponentPixels.getHeight() != height)
    {
        ReleaseComponentImage();
        mComponentPixels = juce::Image(juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
        glGenTextures(1, &mComponentTexture);
        if (mComponentTexture == 0)
        {
            mComponentPixels = {};
            return;
        }
        glBindTexture(GL_TEXTURE_2D, mComponentTexture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_BGRA_EXT, GL_UNSIGNED_BYTE, nullptr);
        glBindTexture(GL_TEXTURE_2D, 0);
        painted = juce::Rectangle<int>(width, height);
    }
    if (painted.isEmpty())
        return;
    mComponentPixels.clear(painted);
    {
        juce::Graphics g(mComponentPixels);
        g.reduceClipRegion(painted);
        g.addTransform(juce::AffineTransform::scale(
            static_cast<float>(width) / static_cast<float>(mBaseView->getWidth()),
            static_cast<float>(height) / static_cast<float>(mBaseView->getHeight())));
        try
        {
            mBaseView->paintEntireComponent(g, false);
        }
        catch (const std::exception& e)
        {
            CLog::Log("gui", kLogError, "Component painting failed : ", e.what());
        }
    }
    const juce::Image::BitmapData pixels(mComponentPixels, painted.getX(), painted.getY(), painted.getWidth(),
                                         painted.getHeight(), juce::Image::BitmapData::readOnly);
    glBindTexture(GL_TEXTURE_2D, mComponentTexture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, pixels.lineStride / pixels.pixelStride);
    glTexSubImage2D(GL_TEXTURE_2D, 0, painted.getX(), painted.getY(), painted.getWidth(), painted.getHeight(),
                    GL_BGRA_EXT, GL_UNSIGNED_BYTE, pixels.data);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
}

void ViewComp::ReleaseComponentImage()
{
    if (mComponentTexture != 0 && juce::OpenGLContext::getCurrentContext() != nullptr)
        juce::gl::glDeleteTextures(1, &mComponentTexture);
    mComponentTexture = 0;
    mComponentPixels = {};
}

// The component image laid over the window within `area` (its rows are the
// image's, from the top).
void ViewComp::CompositeComponents(const juce::Rectangle<int>& area, int width, int height)
{
    using namespace juce::gl;
    if (mComponentTexture == 0)
        return;
    if (mTextureEnableNeeded)
        glEnable(GL_TEXTURE_2D);
    mContext->extensions.glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, mComponentTexture);
    const juce::Rectangle<int> image(width, height);
    mContext->copyTexture(area, image, width, height, true);
    glBindTexture(GL_TEXTURE_2D, 0);
}

bool ViewComp::BeginGpuTiming()
{
    using namespace juce::gl;
    if (mGpuQuery == 0)
    {
        if (mGpuQueryUnavailable)
            return false;
        if (!ContextHasTimerQuery())
        {
            mGpuQueryUnavailable = true;
            return false;
        }
        GLuint query = 0;
        glGenQueries(1, &query);
        if (query == 0)
        {
            mGpuQueryUnavailable = true;
            return false;
        }
        mGpuQuery = query;
    }
    if (mGpuQueryPending)
    {
        GLint available = 0;
        glGetQueryObjectiv(mGpuQuery, GL_QUERY_RESULT_AVAILABLE, &available);
        if (available == 0)
            return false; // this frame is not measured
        GLuint64 ns = 0;
        glGetQueryObjectui64v(mGpuQuery, GL_QUERY_RESULT, &ns);
        mGpuMs = static_cast<float>(static_cast<double>(ns) * 1e-6);
        mGpuQueryPending = false;
    }
    glBeginQuery(GL_TIME_ELAPSED, mGpuQuery);
    mGpuQueryPending = true;
    return true;
}

void ViewComp::ReleaseGpuTiming()
{
    if (mGpuQuery != 0 && juce::gl::glDeleteQueries != nullptr)
    {
        const GLuint query = mGpuQuery;
        juce::gl::glDeleteQueries(1, &query);
    }
    mGpuQuery = 0;
    mGpuQueryPending = false;
    mGpuQueryUnavailable = false;
    mGpuMs = 0.0f;
}

void ViewComp::FrameSwapped(void* user, int64_t swapNs)
{
    // On the OpenGL thread, right after the toolkit swapped the frame's buffers.
    auto* self = static_cast<ViewComp*>(user);
    SwapPendingFrame pending = self->mSwapPending;
    self->mSwapPending = SwapPendingFrame{};
    if (pending.recorder == nullptr)
        return;
    pending.frame.swapBuffers = MsBetween(0, swapNs);
    pending.frame.renderFrame += pending.frame.swapBuffers;
    // A full queue drops the frame.
    (void)pending.recorder->PushRenderStatistics(pending.frame);
}

void ViewComp::openGLContextClosing()
{
    Platform::BufferSwapTiming::Cancel(this);
    mSwapPending = SwapPendingFrame{};
    ReleaseGpuTiming();
    try
    {
        OpenGLContextClosing();
    }
    catch (const std::exception& e)
    {
        CLog::Log("gui", kLogError, "OpenGL context closing failed : ", e.what());
    }
    mRootContext->ReleaseShaders();
    ReleaseComponentImage();  // the context is current: its objects go with it
    ReleaseFrameTarget();
    mFrameRendered.store(false);
}

void ViewComp::PaintDebugBounds(juce::Graphics& g)
{
    SmartComponent::PaintDebugBounds(g);
    if (!mRepaintDebug)
        return;
    const float hue = static_cast<float>(std::rand()) / 32767.0f;
    g.setColour(juce::Colour::fromHSV(hue - std::floor(hue), 0.7f, 0.7f, 64.0f / 255.0f));
    g.fillRect(g.getClipBounds());
}

void ViewComp::UpdateBaseViewSize()
{
    if (mBaseView != nullptr)
        mBaseView->setBounds(0, 0, getWidth(), getHeight());
}

void ViewComp::SetResolutionChanging(bool on)
{
    mResolutionChanging = on;
    mResizing = on;
    if (!on)
        UpdateBaseViewSize();
}

void ViewComp::UpdateChildrenBounds()
{
    SmartComponent::UpdateChildrenBounds();
    if (mReferenceWidth == 0.0f)
        mReferenceWidth = static_cast<float>(getWidth());
    mRootContext->UpdateSnapshot();
    if (!mResizing)
        UpdateBaseViewSize();
}

void ViewComp::RefreshLayout()
{
    SmartComponent::RefreshLayout();
    mRootContext->UpdateSnapshot();
}

void ViewComp::SetComponentSize(int w, int h)
{
    mRequestedHeight = h;
    const bool outer = !mResizing;
    mResizing = true;
    setBounds(getX(), getY(), w, std::min(h, GetAvailableHeight()));
    if (outer)
    {
        mResizing = false;
        UpdateBaseViewSize();
    }
}

float ViewComp::LargestDisplayScale(const juce::Array<juce::Displays::Display>& displays)
{
    double largest = 1.0;
    for (const juce::Displays::Display& d : displays)
        largest = std::max(largest, d.scale);
    return static_cast<float>(largest);
}

int ViewComp::GetAvailableHeight()
{
    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForPoint(getScreenPosition(), false);
    if (display == nullptr)
        return kMaxSize;
    int height = display->userArea.getHeight() - getY();
    if (getParentComponent() != nullptr)
    {
        const auto metrics = Platform::GetThemeMetrics();
        height -= 2 * metrics.paddedBorder + metrics.captionHeight;
    }
    return height;
}

}  // namespace Korvane::JuceKorvaneLib::DeclarativeUI
