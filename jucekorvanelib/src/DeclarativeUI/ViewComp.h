#pragma once
// The root of the component tree that the UI builder builds: created once per
// plug-in instance and kept across editor openings. It owns the OpenGL
// rendering of the whole editor: one OpenGL context per opening, one root
// render context, and the frame loop that draws every OpenGL widget at 50
// frames per second.
//
// The toolkit's context has no frame-rate setting, no render permission and
// no background hook: a frame clock of this class triggers the frames (at
// once for a request on a view at rest, else with its 20 ms timer's tick),
// and the permission and background are the first steps of the render
// callback. The context also renders a frame for every repaint that reaches
// it; while a context exists, this component holds its repaints back and
// hands them on with the next timed frame, so that the frames stay at the
// frame rate.
//
// The components are painted by this class, not by the toolkit's context
// (which draws its whole component image onto the window in every frame): a
// frame paints the repainted areas into an image of its own, clears and
// draws again only the part of the window that changed (the repaints and the
// areas of the OpenGL widgets that asked for the frame), and lays that part
// of the image over it. Where the renderer is known to keep the window's
// buffer from one frame to the next (Mesa's software rasterisers) the rest
// of the window stays as the last frame left it; elsewhere each frame draws
// the whole window.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include <juce_opengl/juce_opengl.h>

#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"
#include "jucekorvanelib/graphics/RootRenderContext.h"
#include "jucekorvanelib/debug/PerformanceManager.h"

namespace Korvane::JuceKorvaneLib::Performance {
class IPerformanceManager;
}

namespace Korvane::JuceKorvaneLib::DeclarativeUI {

class BaseView;

// Drawn behind the OpenGL widgets before each frame (the "opengl-bg" node).
class IOpenGLBackground
{
public:
    virtual ~IOpenGLBackground() = default;
    virtual void RenderBackground(RootRenderContext& context) = 0;
};

// A popup that can report a failed GUI build (the "MessagePopup" child).
class IGuiErrorPopup
{
public:
    virtual ~IGuiErrorPopup() = default;
    // Shows "Error" with the message, an "Ok" button and a "Reinstall" button
    // that runs `reinstall`.
    virtual void ShowGuiError(const std::string& message, std::function<void()> reinstall) = 0;
    virtual void RelayoutPopup() {}
};

class ViewComp : public SmartComponent, public juce::DragAndDropContainer, public juce::OpenGLRenderer
{
public:
    static constexpr int kFrameRate = 50;
    // How long a context may take to start on the toolkit's render thread,
    // counted on the ActionClock from the first frame asked of it on a view
    // that shows. The toolkit does not say when its start fails (it gives up
    // the frame and tries again with the next), it only never tells the
    // renderer that the context exists; past this time the editor paints in
    // software. A start takes a few tens of milliseconds, a few hundred on a
    // busy machine with a software rasteriser; ten seconds leave a loaded
    // build machine far from a false alarm, which would cost the opening its
    // OpenGL, while a real failure costs a few seconds of an empty window.
    static constexpr int kContextStartDeadlineMs = 10000;

    explicit ViewComp(const std::string& name);
    ~ViewComp() override;

    // Places the component in a base view after a build; null when the
    // editor closes.
    void AttachToBaseView(BaseView* view);
    BaseView* GetBaseView() const { return mBaseView; }
    void CreateOpenGLContext();
    void ReleaseOpenGLContext();
    juce::OpenGLContext* GetOpenGLContext() const { return mContext.get(); }
    // The most frames per second that the editor draws, at least 1; a
    // context that exists is limited at once, a later one starts with it.
    void SetFrameLimit(int32_t framesPerSecond);
    int32_t GetFrameLimit() const { return mFrameRate; }
    // The limit of the current context and the interval between its frames
    // (1000 / limit milliseconds); 0 while there is no context.
    int32_t GetContextFrameRate() const { return mContext ? mFrameRate : 0; }
    int32_t GetFrameIntervalMs() const { return mContext ? 1000 / mFrameRate : 0; }
    // Whether the frame clock ticks: from a request until an interval passes
    // with nothing to draw (a view at rest wakes no thread).
    bool IsFrameClockRunning() const;
    // How many frames the frame clock triggered at once for a request that
    // woke it on a view at rest (the other frames come with its ticks).
    uint64_t GetFramesTriggeredOnRequest() const;
    // How many exposures of the window (or of the toolkit's OpenGL window in
    // it) came while a context drew the view (message thread). The toolkit
    // draws a frame for each one at once, outside the frame clock.
    uint64_t GetExposures() const;
    // Whether a context was asked for its first frame on a view that shows and
    // has not told the renderer it exists yet (message thread).
    bool IsAwaitingOpenGLContext() const;
    // Told on the message thread when the frame clock starts (true) and stops.
    void SetFrameClockListener(std::function<void(bool)> listener);
    // The display scale of the frames: the largest scale among the displays,
    // at least 1.
    static float LargestDisplayScale(const juce::Array<juce::Displays::Display>& displays);

    // SmartComponent
    void PaintDebugBounds(juce::Graphics& g) override;
    void AttachToParentRenderContext() override;
    void UpdateChildrenBounds() override;
    void RefreshLayout() override;
    void SetComponentSize(int w, int h) override;
    int GetAvailableHeight() override;
    virtual void UpdateBaseViewSize();

    // juce::Component: the view went on the desktop or left it (its window
    // is new or gone).
    void parentHierarchyChanged() override;

    // juce::OpenGLRenderer, on the OpenGL thread
    void newOpenGLContextCreated() override;
    void renderOpenGL() override;
    void openGLContextClosing() override;
    // Message thread, once per context: the toolkit has made the native
    // context (the OpenGL driver's libraries are loaded), the render thread
    // may be starting.
    virtual void NativeOpenGLContextMade() {}
    // On the OpenGL thread, once a frame of the context was handed to the
    // driver; `frame` counts the frames of that context from 1.
    virtual void OpenGLFrameSubmitted(uint64_t frame) { (void)frame; }
    // The render permission and the background, asked at the start of each frame.
    virtual bool MayRenderOpenGL();
    virtual void DrawOpenGLBackground();

    // The recorder that gets the timings of every drawn frame (from the
    // OpenGL thread, while it collects); null: frames are not timed. It must
    // outlive this component or be unset first.
    void SetPerformanceManager(Performance::IPerformanceManager* manager) { mPerformance.store(manager); }
    Performance::IPerformanceManager* GetPerformanceManager() const { return mPerformance.load(); }

    void SetRenderingEnabled(bool enabled);
    bool IsRenderingEnabled() const { return mRenderingEnabled.load(); }
    bool HasRenderedFrame() const { return mFrameRendered.load(); }
    uint64_t GetRenderedFrameCount() const { return mFrameCount.load(); }
    // The part of the window the last frame that drew anything drew again,
    // in the window's pixels from its top left (empty before the first); a
    // frame with nothing to draw (a render of the context that no change
    // asked for) leaves it.
    juce::Rectangle<int> GetLastFrameArea() const;
    // Whether the frames of the current context redraw the changed part of
    // the window alone (known once its first frame was drawn).
    bool DrawsChangedPartsOnly() const { return mKeepsFrames.load(); }
    void SetOpenGLBackground(IOpenGLBackground* background) { mBackground = background; }
    IOpenGLBackground* GetOpenGLBackground() const { return mBackground; }
    RootRenderContext& GetRootRenderContext() { return *mRootContext; }
    float GetReferenceWidth() const { return mReferenceWidth; }
    int GetRequestedHeight() const { return mRequestedHeight; }
    void SetRepaintDebug(bool on) { mRepaintDebug = on; }
    bool GetRepaintDebug() const { return mRepaintDebug; }
    IGuiErrorPopup* GetMessagePopup() const { return mMessagePopup; }
    bool IsResizing() const { return mResizing; }
    // The resolution-change mark: while raised, size changes do not reach the
    // base view; lowering it gives the base view the final size.
    void SetResolutionChanging(bool on);
    bool IsResolutionChanging() const { return mResolutionChanging; }

    // Where links and alert boxes go; tests record them instead.
    using LinkOpener = std::function<void(const std::string& url)>;
    using AlertPresenter = std::function<void(const std::string& title, const std::string& message,
                                              std::function<void(int)> onResult)>;
    static void SetLinkOpener(LinkOpener opener);
    static void SetAlertPresenter(AlertPresenter presenter);
    static void OpenLink(const std::string& url);

protected:
    void OpenResourcesLink();
    // OpenGL thread: starts the GPU timing of this frame's drawing (true:
    // the caller ends it), after reading an earlier frame's result.
    bool BeginGpuTiming();
    void ReleaseGpuTiming();
    // The version string read when the context was created: 2.0 or more keeps
    // the context, anything else falls back to software painting.
    void OnOpenGLVersion(const std::string& version, const juce::OpenGLContext* context);
    // A context that cannot draw: logged, released, and the editor paints in software.
    void FallBackToSoftwarePainting();

    std::unique_ptr<juce::OpenGLContext> mContext;
    std::atomic<bool> mRenderingEnabled{true};
    int32_t mFrameRate = kFrameRate;
    std::atomic<bool> mFrameRendered{false};
    // Raised when a context is created; its first frame lowers it and asks
    // for the whole view again (see renderOpenGL).
    std::atomic<bool> mFirstFrameOfContext{false};
    // Render thread: the size of the last frame, and how many frames after a
    // change of it are still drawn whole.
    int mLastFrameWidth = 0, mLastFrameHeight = 0;
    int mWholeFramesAfterResize = 0;
    // Render thread: the frames handed to the driver since the context was made.
    uint64_t mFramesOfContext = 0;
    std::atomic<uint64_t> mFrameCount{0};
    // Read on the message thread by the frame clock, used by the frames.
    std::atomic<float> mLargestDisplayScale{1.0f};
    IOpenGLBackground* mBackground = nullptr;
    BaseView* mBaseView = nullptr;
    bool mResizing = false;
    bool mResolutionChanging = false;
    float mReferenceWidth = 0.0f;
    int32_t mRequestedHeight = 0;
    bool mRepaintDebug = false;
    IGuiErrorPopup* mMessagePopup = nullptr;
    boost::signals2::signal<void()> mGuiWillRebuild;
    std::unique_ptr<RootRenderContext> mRootContext;
    int64_t mLastFrameNs = 0;
    std::atomic<Performance::IPerformanceManager*> mPerformance{nullptr};
    // The GPU time of the frames' drawing, measured by a timer query of the
    // OpenGL thread (0: the context has none); a result is read in a later
    // frame, once the GPU has it.
    uint32_t mGpuQuery = 0;
    bool mGpuQueryPending = false;
    bool mGpuQueryUnavailable = false;
    float mGpuMs = 0.0f;
    float mAccumulatedTime = 0.0f;
    // The last drawn frame's times and the recorder they go to, until the
    // toolkit has swapped its buffers (OpenGL thread only).
    struct SwapPendingFrame
    {
        Performance::RenderStatistics frame;
        Performance::IPerformanceManager* recorder = nullptr;
    };
    SwapPendingFrame mSwapPending;
    static void FrameSwapped(void* user, int64_t swapNs);

private:
    void NoteNativeContext();
    // The X server does not keep what an OpenGL window shows when the window
    // is resized, even for a moment, or mapped again: its driver may then
    // hand the next frames a new buffer too. The toolkit tells the context
    // of each exposure of the view's window; the frame that follows one is
    // drawn whole, since the window's buffer may no longer hold the last.
    struct ExposeWatch;
    std::unique_ptr<ExposeWatch> mExposeWatch;
    // Message thread: listens to the exposures of the window the context
    // draws into now (none without a context).
    void WatchExposes();
    // A repaint of this component or a child asks the frame clock for a frame.
    void WakeFrameClock();
    bool mNativeContextNoted = false;
    // Watches the start of each context until the toolkit tells the renderer
    // it exists (newOpenGLContextCreated sets mContextReported), and falls
    // back to software painting when that does not come in time.
    struct StartWatch;
    std::unique_ptr<StartWatch> mStartWatch;
    void WatchContextStart();
    std::atomic<bool> mContextReported{false};
    // ActionClock time of the first frame asked of the context on a view that
    // shows; 0 while none was.
    int64_t mContextAskedNs = 0;
    struct FrameTimer;
    std::unique_ptr<FrameTimer> mFrameTimer;
    // Gathers the repaints of this component and its children between two
    // frames; owned by the toolkit component (its cached image) while a
    // context exists, null otherwise.
    struct RepaintGate;
    void InstallRepaintGate();
    void RemoveRepaintGate();
    RepaintGate* ActiveRepaintGate() const;
    // The message lock that the render thread holds while a frame walks the
    // component tree.
    struct RenderLock;
    std::unique_ptr<RenderLock> mRenderLock;

    // Message thread (and the render thread holding the message lock): the
    // part of this component repainted since the last frame, or all of it.
    void AddDamage(const juce::Rectangle<int>& area);
    juce::Rectangle<int> mDamage;
    bool mDamageAll = true;
    // Render thread: the part of the window (pixels from its top left) the
    // frame draws, and that drawing (true when it drew the OpenGL widgets);
    // `paintNs`, when given, receives the time the components' painting took.
    juce::Rectangle<int> TakeFrameArea(int width, int height);
    bool DrawFrame(const juce::Rectangle<int>& area, int width, int height, int64_t* paintNs = nullptr);
    void PaintComponents(const juce::Rectangle<int>& area, int width, int height);
    void CompositeComponents(const juce::Rectangle<int>& area, int width, int height);
    void ReleaseComponentImage();
    // Render thread: the components' look in memory and its texture.
    juce::Image mComponentPixels;
    uint32_t mComponentTexture = 0;
    // Render thread: the multisampled buffer of the window's size that the
    // OpenGL widgets draw into, each frame resolving its own area into the
    // window (see DrawFrame); 0 while there is none. True when the context
    // cannot make one: the widgets then draw into the window itself.
    bool BindFrameTarget(int width, int height);
    void ResolveFrameTarget(const juce::Rectangle<int>& area, int height, uint32_t window);
    void ReleaseFrameTarget();
    uint32_t mFrameTarget = 0;
    uint32_t mFrameColour = 0;
    uint32_t mFrameDepth = 0;
    int mFrameTargetWidth = 0;
    int mFrameTargetHeight = 0;
    bool mFrameTargetUnavailable = false;
    // Whether the window's buffer holds the last frame when the next starts.
    std::atomic<bool> mKeepsFrames{false};
    bool mTextureEnableNeeded = false;
    mutable std::mutex mFrameAreaMutex;
    juce::Rectangle<int> mLastFrameArea;
};

}  // namespace Korvane::JuceKorvaneLib::DeclarativeUI
