#pragma once
// The root component of the plug-in's GUI. The controller creates it once per
// instance and keeps it across editor openings; every opening places it in a
// new editor view. It carries the named signals and slots through which the
// GUI talks to the editor frame, decides the editor's height from the space
// the screen offers and tells the GUI when the editor could grow.
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include <boost/signals2/signal.hpp>

#include "wrapperlib/Interfaces/IEditorRootView.h"
#include "wrapperlib/VST3/VuvivGuiBase.h"

namespace Korvane::WrapperLib {

class ISlot;
class VuvivViewComp;

// Timer 0 runs the size update; timer 1 is a one-shot delay that starts
// timer 0 with 100 ms.
class SizeUpdaterTimer : public juce::MultiTimer
{
public:
    explicit SizeUpdaterTimer(VuvivViewComp& comp) : mComp(comp) {}
    ~SizeUpdaterTimer() override { stopTimer(0); stopTimer(1); }
    SizeUpdaterTimer(const SizeUpdaterTimer&) = delete;
    SizeUpdaterTimer& operator=(const SizeUpdaterTimer&) = delete;
    void timerCallback(int timerId) override;

private:
    VuvivViewComp& mComp;
};

class VuvivViewComp : public GuiViewComp, public IEditorRootView
{
public:
    static constexpr int kHeightUnlimited = 2147483647;
    static constexpr int kMinHeightAtScale1 = 1150;
    static constexpr int kNksMinHeight = 500;
    static constexpr int kNksBottomReserve = 68;
    // The first frames of a context, after each of which the steps of the
    // process's end are placed again (OpenGLFrameSubmitted).
    static constexpr uint64_t kFramesWithDriverStatics = 16;
    // How long an editor's opening waits for the first frame of the process
    // (AwaitFirstFrameOfProcess).
    static constexpr int kFirstFrameWaitMs = 10000;

    // `slot`, not owned: the slot whose editor this root holds, for the
    // root of a hosted slot editor; null for the main editor's root.
    explicit VuvivViewComp(const juce::String& name, ISlot* slot = nullptr);
    ~VuvivViewComp() override;

    void SetBaseView(GuiBaseView* view) override;
    void UpdateSize();
    void ShowInstrumentSplash(const std::string& name);

    bool keyPressed(const juce::KeyPress& key) override;
    void RefreshRootContext() override;
    // On the render thread, once the OpenGL context exists.
    void OpenGLContextCreated() override;
    void NativeOpenGLContextMade() override;
    void OpenGLFrameSubmitted(uint64_t frame) override;
    // Message thread, as an editor opens: until a context of this process
    // has drawn its first frame and the steps of the process's end were
    // placed after it (at most kFirstFrameWaitMs; at once when that happened
    // before, or while this component has no context), serving the message
    // loop meanwhile. True once that frame was drawn.
    bool AwaitFirstFrameOfProcess();
    void UpdateChildrenBounds() override;
    int GetMaxHeight() override;
    int SyncBaseViewSize() override;

    ISlot* GetSlot() const noexcept { return mSlot; }
    SizeUpdaterTimer* GetSizeUpdater() const { return mSizeUpdater.get(); }
    std::map<int32_t, bool>& GetPartGuiBuilt() { return mPartGuiBuilt; }
    bool IsOptimizePending() const { return mOptimizePending; }
    void SetOptimizePending(bool pending) { mOptimizePending = pending; }
    bool GetCanOptimize() const { return mCanOptimize; }
    int GetLastHeightLimit() const { return mLastHeightLimit; }
    // The user area of the display the component is on; the test host and
    // the tests may replace the lookup.
    using DisplayProbe = std::function<std::optional<juce::Displays::Display>(juce::Point<int>)>;
    void SetDisplayProbe(DisplayProbe probe) { mDisplayProbe = std::move(probe); }

private:
    std::optional<juce::Displays::Display> FindDisplay(juce::Point<int> position) const;
    bool IsNksHost() const;

    ISlot* mSlot;
    std::unique_ptr<SizeUpdaterTimer> mSizeUpdater;
    std::map<int32_t, bool> mPartGuiBuilt;

    boost::signals2::signal<void()> mCurrentGuiNotActivated;
    boost::signals2::signal<void(const std::string&)> mCurrentGuiVariation;
    boost::signals2::signal<void()> mCurrentGuiBuildInvalid;
    boost::signals2::signal<void(int)> mCurrentSlotEdited;
    boost::signals2::signal<void()> mSlotLoaded;
    boost::signals2::signal<void()> mKeyPressedEchap;
    boost::signals2::signal<void(int)> mSetAudioSettingsEnabled;
    boost::signals2::signal<void()> mGuiLoaded;
    boost::signals2::signal<void(int)> mCanOptimizeSize;
    boost::signals2::signal<void()> mBaseViewLoaded;
    boost::signals2::signal<void(int)> mUpOrDownArrowKeyPressed;
    boost::signals2::signal<void(int)> mLeftOrRightArrowKeyPressed;

    int mLastHeightLimit = kHeightUnlimited;
    float mCachedDisplayScale = 0.0f;
    bool mOptimizePending = false;
    bool mCanOptimize = false;
    DisplayProbe mDisplayProbe;
};

} // namespace Korvane::WrapperLib
