#pragma once
// Where the editor's work runs. The toolkit's components belong to the
// plug-in's message thread; when that is a thread of the module (the host's
// context offers no run loop), host calls into the editor are carried over to
// it and wait for it, and calls back into the host's frame go through the
// frame's own run loop, on the host's GUI thread.
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "pluginterfaces/gui/iplugview.h"

namespace Korvane::WrapperLib {

// Runs `work`, logging (category "gui") and swallowing any error, so that
// nothing escapes into the toolkit's event dispatch or the host's run loop;
// false when it failed.
bool RunGuarded(const char* what, const std::function<void()>& work);

// Runs `work` on the toolkit's message thread and waits for it; at once when
// the caller is that thread or no message loop exists; not at all once the
// process's end has stopped the module's message thread. Errors are logged
// and never cross threads.
void RunOnGuiThread(const std::function<void()>& work);

// Resizes of the host frame carried to the host's GUI thread through the
// frame's run loop (a timer of 20 ms) when the view's own thread is another.
class FrameResizer final : public Steinberg::Linux::ITimerHandler
{
public:
    FrameResizer() = default;
    ~FrameResizer();
    FrameResizer(const FrameResizer&) = delete;
    FrameResizer& operator=(const FrameResizer&) = delete;

    // Binds to a frame (null unbinds); called on the host's thread.
    void Bind(Steinberg::IPlugFrame* frame, Steinberg::IPlugView* view);
    // Asks the frame for the size now when on the host's thread (or when
    // the frame has no run loop), else at the next timer; the answer of a
    // direct call, kResultOk for a deferred one.
    Steinberg::tresult Resize(const Steinberg::ViewRect& size);

    void PLUGIN_API onTimer() override;
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

private:
    void Unbind();

    // Guarded by mLock: Resize reads them on the editor's own thread.
    Steinberg::IPlugFrame* mFrame = nullptr;
    Steinberg::IPlugView* mView = nullptr;
    Steinberg::Linux::IRunLoop* mRunLoop = nullptr;
    std::thread::id mHostThread;
    std::mutex mLock;
    std::optional<Steinberg::ViewRect> mPending;
};

} // namespace Korvane::WrapperLib
