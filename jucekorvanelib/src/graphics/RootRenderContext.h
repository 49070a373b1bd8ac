#pragma once
// The rendering state shared by every component and drawable under one root
// view: scale factors, the viewport and scissor stacks of nested OpenGL
// drawing, the current transform, shader programs loaded by name, a running
// time for animated shaders and a buffer the frame buffer is read back into.
#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <juce_opengl/juce_opengl.h>

namespace juce {
class Component;
}

namespace Korvane::JuceKorvaneLib {

class RootRenderContext
{
public:
    static constexpr const char* kDefaultShader = "common/Default";

    RootRenderContext() = default;
    ~RootRenderContext();
    RootRenderContext(const RootRenderContext&) = delete;
    RootRenderContext& operator=(const RootRenderContext&) = delete;

    // "<folder>\shaders\<name>\<file>" with the folder that holds it (empty when none).
    static std::string GetShaderFilePath(std::string_view name, std::string_view file);
    // Selects (compiling on first use) the program of that name; needs a current context.
    void SetShader(std::string_view name);
    // The program in use; null for the default pipeline or a program that failed.
    juce::OpenGLShaderProgram* GetCurrentProgram() const;
    const std::string& GetCurrentShader() const { return mCurrentShader; }
    bool HasProgram(const std::string& name) const { return mPrograms.count(name) != 0; }

    // The first viewport pushed (the root's) clips to this area when one is
    // set (pixels, bottom-up as the viewports): a frame that redraws a part
    // of the view keeps everything it draws inside that part.
    void SetFrameClip(std::optional<juce::Rectangle<int>> area) { mFrameClip = area; }
    bool HasFrameClip() const { return mFrameClip.has_value(); }
    void PushViewport(juce::Rectangle<int>& area);
    void ApplyViewport() const;
    void PopViewport();
    std::size_t GetStackDepth() const { return mViewportStack.size(); }
    juce::Rectangle<int> GetClipTop() const { return mClipStack.back(); }
    juce::Rectangle<int> GetViewportTop() const { return mViewportStack.back(); }

    void ApplyTransform(const juce::AffineTransform& t) { mTransform = mTransform.followedBy(t); }

    void UpdateSnapshot();
    void CaptureSnapshot();
    const juce::Image* GetSnapshot() const { return mSnapshot.get(); }

    // Deletes every program and forgets the current shader name, so that the
    // next selection after the context is recreated loads and uses a program.
    void ReleaseShaders();

    juce::Component* mOwner = nullptr;
    juce::OpenGLContext* mOpenGLContext = nullptr;
    juce::AffineTransform mTransform;
    float mTime = 0.0f;
    float mUIScale = 1.0f;
    float mDisplayScale = 1.0f;
    float mRenderScale = 1.0f;
    bool mHasOpenGLContent = false;

    // Hears the frame requests of the widgets while its owner times the
    // frames (from any thread; it must not block).
    class IFrameClock
    {
    public:
        virtual ~IFrameClock() = default;
        virtual void OnFrameRequested() = 0;
        // Message thread, about to wait for a job it gave the render thread:
        // a frame waiting for the message lock gives up (the job runs before
        // the next frame), else both threads would wait until the job's time
        // is over.
        virtual void OnMessageThreadWaiting() {}
    };

    // A frame asked for by a widget whose look changed (from any thread).
    // While the owner times its frames (mFramesTimed), the request goes to
    // the owner's frame clock, which draws it with its next frame, so that
    // the frames keep to its frame rate and a view where nothing changes
    // draws none; otherwise the widget triggers the context itself.
    void RequestFrame() { RequestFrame(std::nullopt); }
    // The same for a widget that changed within `area` of the owner (its
    // coordinates); without one the whole view is drawn again.
    void RequestFrame(std::optional<juce::Rectangle<int>> area)
    {
        {
            const std::lock_guard<std::mutex> lock(mRequestMutex);
            if (!area)
                mRequestedAll = true;
            else if (!area->isEmpty())
                mRequestedArea = mRequestedArea.isEmpty() ? *area : mRequestedArea.getUnion(*area);
        }
        mFrameRequested.store(true);
        if (IFrameClock* clock = mFrameClock.load())
            clock->OnFrameRequested();
    }
    // What the widgets' requests since the last call cover (nullopt: the
    // whole view), and forgets them.
    std::optional<juce::Rectangle<int>> TakeRequestedArea()
    {
        const std::lock_guard<std::mutex> lock(mRequestMutex);
        const bool all = std::exchange(mRequestedAll, false);
        const juce::Rectangle<int> area = std::exchange(mRequestedArea, {});
        if (all)
            return std::nullopt;
        return area;
    }
    std::atomic<bool> mFrameRequested{false};
    std::atomic<bool> mFramesTimed{false};
    std::atomic<IFrameClock*> mFrameClock{nullptr};

private:
    std::unique_ptr<juce::Image> mSnapshot;
    juce::uint8* mSnapshotPixels = nullptr;
    std::deque<juce::Rectangle<int>> mClipStack;
    std::deque<juce::Rectangle<int>> mViewportStack;
    std::optional<juce::Rectangle<int>> mFrameClip;
    std::mutex mRequestMutex;
    juce::Rectangle<int> mRequestedArea;
    bool mRequestedAll = false;
    std::string mCurrentShader;
    std::map<std::string, std::unique_ptr<juce::OpenGLShaderProgram>, std::less<>> mPrograms;
};

}  // namespace Korvane::JuceKorvaneLib
