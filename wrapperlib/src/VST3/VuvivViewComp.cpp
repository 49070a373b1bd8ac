#include "wrapperlib/VST3/VuvivViewComp.h"

#include <algorithm>
#include <atomic>
#include <chrono>

#include "wrapperlib/Macros/ParamMappingMgr.h"
#include "wrapperlib/VST3/BaseController.h"
#include "wrapperlib/VST3/EditorThreads.h"
#include "wrapperlib/VST3/VuvivBaseView.h"
#include "basictools/Log.h"
#include "basictools/ProcessEnd.h"
#include "platform/ThemeMetrics.h"

namespace Korvane::WrapperLib {

namespace {

// Raised once a context of this process has handed a frame that drew to the
// driver, with the steps of the process's end placed after it.
std::atomic<bool> gFirstFrameOfProcessDrawn{false};

// Twice the padded border and once the caption height of the window that
// holds `comp`: what the window manager's frame takes from the user area.
// The window theme's border, twice, and its caption.
int WindowFrameHeight()
{
    const Platform::ThemeMetrics metrics = Platform::GetThemeMetrics();
    return 2 * metrics.paddedBorder + metrics.captionHeight;
}

} // namespace

void SizeUpdaterTimer::timerCallback(int timerId)
{
    if (timerId == 1)
    {
        stopTimer(1);
        startTimer(0, 100);
        return;
    }
    RunGuarded("Size update", [this] { mComp.UpdateSize(); });
}

VuvivViewComp::VuvivViewComp(const juce::String& name, ISlot* slot) : GuiViewComp(name), mSlot(slot)
{
    RegisterSignal<void()>("CurrentGuiNotActivated", &mCurrentGuiNotActivated);
    RegisterSignal<void(const std::string&)>("CurrentGuiVariation", &mCurrentGuiVariation);
    RegisterSignal<void()>("CurrentGuiBuildInvalid", &mCurrentGuiBuildInvalid);
    RegisterSignal<void(int)>("CurrentSlotEdited", &mCurrentSlotEdited);
    RegisterSignal<void()>("SlotLoaded", &mSlotLoaded);
    RegisterSignal<void()>("KeyPressedEchap", &mKeyPressedEchap);
    RegisterSignal<void(int)>("SetAudioSettingsEnabled", &mSetAudioSettingsEnabled);
    RegisterSignal<void()>("GuiLoaded", &mGuiLoaded);
    RegisterSignal<void(int)>("CanOptimizeSize", &mCanOptimizeSize);
    RegisterSignal<void()>("BaseViewLoaded", &mBaseViewLoaded);
    RegisterSignal<void(int)>("UpOrDownArrowKeyPressed", &mUpOrDownArrowKeyPressed);
    RegisterSignal<void(int)>("LeftOrRightArrowKeyPressed", &mLeftOrRightArrowKeyPressed);

    RegisterSlot<void()>("OpenAudioSettings", std::function<void()>([this] {
                             if (auto* notifier = dynamic_cast<JuceKorvaneLib::StandaloneHostNotifier*>(mBaseView))
                                 notifier->OpenAudioSettings();
                         }));
    RegisterSlot<void()>("OpenAbout", std::function<void()>([this] {
                             if (auto* view = dynamic_cast<VuvivBaseView*>(mBaseView))
                                 view->OpenAboutBox();
                         }));
    RegisterSlot<void()>("OptimizeSize", std::function<void()>([this] {
                             mOptimizePending = true;
                             UpdateSize();
                         }));
    RegisterSlot<void()>("Automap", std::function<void()>([this] {
                             // The current slot takes the default destinations
                             // of its controls and macros again.
                             if (auto* view = dynamic_cast<VuvivBaseView*>(mBaseView); view && view->GetController())
                                 view->GetController()->GetParamMappingMgr().LoadCurrentSlot(2, true, true, false, 0,
                                                                                             std::nullopt);
                         }));
    RegisterSlot<void()>("FocusSearchBar", std::function<void()>([this] {
                             if (auto* view = dynamic_cast<VuvivBaseView*>(mBaseView))
                                 view->keyPressed(juce::KeyPress('f', juce::ModifierKeys::ctrlModifier, 'f'));
                         }));
    RegisterSlot<void()>("ZoomIn", std::function<void()>([this] {
                             if (auto* view = dynamic_cast<VuvivBaseView*>(mBaseView); view && view->GetUIBuilder())
                                 view->GetUIBuilder()->ZoomIn();
                         }));
    RegisterSlot<void()>("ZoomOut", std::function<void()>([this] {
                             if (auto* view = dynamic_cast<VuvivBaseView*>(mBaseView); view && view->GetUIBuilder())
                                 view->GetUIBuilder()->ZoomOut();
                         }));
}

VuvivViewComp::~VuvivViewComp()
{
    mSizeUpdater.reset();
}

bool VuvivViewComp::IsNksHost() const
{
    auto* view = dynamic_cast<VuvivBaseView*>(mBaseView);
    return view != nullptr && view->GetUIBuilder() != nullptr && view->GetUIBuilder()->GetShared().mNksHost;
}

void VuvivViewComp::SetBaseView(GuiBaseView* view)
{
    GuiViewComp::SetBaseView(view);
    auto* vuviv = dynamic_cast<VuvivBaseView*>(view);
    if (vuviv != nullptr && (vuviv->GetUIBuilder() == nullptr || !vuviv->GetUIBuilder()->mHosted))
    {
        mSizeUpdater = std::make_unique<SizeUpdaterTimer>(*this);
        if (vuviv->GetUIBuilder() != nullptr && vuviv->GetUIBuilder()->GetShared().mNksHost)
            mSizeUpdater->startTimer(1, 1000);
        else
            mSizeUpdater->startTimer(0, 100);
    }
    else
    {
        mSizeUpdater.reset();
    }
    if (view != nullptr)
        mBaseViewLoaded();
}

std::optional<juce::Displays::Display> VuvivViewComp::FindDisplay(juce::Point<int> position) const
{
    if (mDisplayProbe)
        return mDisplayProbe(position);
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    for (const auto& display : displays.displays)
        if (display.totalArea.contains(position))
            return display;
    return std::nullopt;
}

int VuvivViewComp::GetMaxHeight()
{
    const float scale = GetBaseView() != nullptr && GetBaseView()->GetUIBuilder() != nullptr
                            ? GetBaseView()->GetUIBuilder()->GetScaleFactor()
                            : 1.0f;
    int lowerBound = static_cast<int>(scale * kMinHeightAtScale1);
    int space = kHeightUnlimited;
    auto* view = dynamic_cast<VuvivBaseView*>(mBaseView);
    if (view != nullptr && view->isVisible())
    {
        auto display = FindDisplay(getScreenPosition());
        if (!display)
            return kHeightUnlimited;
        space = display->userArea.getBottom() - view->getScreenY();
        if (IsNksHost())
        {
            space -= kNksBottomReserve;
            lowerBound = 0;
        }
    }
    else
    {
        auto display = FindDisplay(getScreenPosition());
        if (display)
        {
            space = display->userArea.getHeight() - getY();
            if (getParentComponent() != nullptr)
                space -= WindowFrameHeight();
        }
    }
    return std::max(lowerBound, space);
}

void VuvivViewComp::UpdateSize()
{
    auto* view = dynamic_cast<VuvivBaseView*>(mBaseView);
    if (view != nullptr && IsNksHost())
    {
        const int limit = std::max(GetMaxHeight(), kNksMinHeight);
        if (std::min(mRequestedHeight, limit) != mLastHeightLimit)
            setSize(getWidth(), std::min(mRequestedHeight, limit));
        if (limit != mLastHeightLimit)
        {
            mLastHeightLimit = limit;
            repaint();
        }
    }
    auto display = FindDisplay(getScreenPosition());
    if (display && view != nullptr && static_cast<float>(display->scale) != mCachedDisplayScale)
    {
        mCachedDisplayScale = static_cast<float>(display->scale);
        view->DisplayChanged();
    }
    const int wanted = std::min(mRequestedHeight, GetMaxHeight());
    const bool canOptimize = wanted > getHeight();
    if (canOptimize != mCanOptimize)
    {
        mCanOptimize = canOptimize;
        mCanOptimizeSize(canOptimize ? 1 : 0);
    }
    if (mOptimizePending)
    {
        setBounds(getX(), getY(), getWidth(), wanted);
        mOptimizePending = false;
    }
}

void VuvivViewComp::ShowInstrumentSplash(const std::string& name)
{
    mCurrentGuiVariation(name.empty() ? std::string() : "images/instrument_splash/" + name + ".jpg");
}

bool VuvivViewComp::keyPressed(const juce::KeyPress& key)
{
    const int code = key.getKeyCode();
    if (code == juce::KeyPress::upKey || code == juce::KeyPress::downKey)
    {
        mUpOrDownArrowKeyPressed(code == juce::KeyPress::upKey ? 1 : 0);
        return true;
    }
    if (code == juce::KeyPress::leftKey || code == juce::KeyPress::rightKey)
    {
        mLeftOrRightArrowKeyPressed(code == juce::KeyPress::rightKey ? 1 : 0);
        return true;
    }
    return GuiViewComp::keyPressed(key);
}

void VuvivViewComp::RefreshRootContext()
{
    mCachedDisplayScale = 0.0f;
    GuiViewComp::RefreshRootContext();
}

// The OpenGL driver's libraries came with the native context, with static
// objects of their own that the render thread uses (a software driver
// compiles its shaders as the render thread starts): the steps of the
// process's end, which close the editors and so stop that thread, go after
// them. Again from the render thread, once it has the context.
void VuvivViewComp::NativeOpenGLContextMade()
{
    GuiViewComp::NativeOpenGLContextMade();
    ProcessEnd::Prepare();
}

void VuvivViewComp::OpenGLContextCreated()
{
    GuiViewComp::OpenGLContextCreated();
    ProcessEnd::Prepare();
}

// A software driver compiles what the first frames of a context draw on the
// render thread, and its compiler (Mesa's llvmpipe: LLVM) makes static
// objects of its own as it first runs, well after the context was made. A
// host that ends the process from a thread of its own destroys the objects
// made after the last Prepare first, while the render thread still compiles
// and draws with them: the steps of the process's end go after the first
// frames' objects too.
void VuvivViewComp::OpenGLFrameSubmitted(uint64_t frame)
{
    GuiViewComp::OpenGLFrameSubmitted(frame);
    // The frame went through the drawing (an empty one returns before it).
    const bool firstOfProcess = !gFirstFrameOfProcessDrawn.load() && !GetLastFrameArea().isEmpty();
    if (frame <= kFramesWithDriverStatics || firstOfProcess)
        ProcessEnd::Prepare();
    if (firstOfProcess)
        gFirstFrameOfProcessDrawn.store(true);
}

// Until the process's first frame is drawn, the driver's compiler makes the
// static objects of its first run: a host that ends the process meanwhile,
// from a thread of its own, destroys them first of all (they are the newest),
// and the render thread then compiles with objects that are gone; no step of
// the process's end can come before them. So the host gets the editor once
// that frame was drawn: from then on the steps run first. Later editors find
// the compiler's objects made and do not wait.
bool VuvivViewComp::AwaitFirstFrameOfProcess()
{
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    if (mm == nullptr || !mm->isThisTheMessageThread())
        return gFirstFrameOfProcessDrawn.load();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kFirstFrameWaitMs);
    // The render thread takes the message lock for its frames: the loop
    // goes on here (the steps of the process's end come through it too, and
    // release the context).
    while (!gFirstFrameOfProcessDrawn.load() && GetOpenGLContext() != nullptr && !ProcessEnd::Started() &&
           std::chrono::steady_clock::now() < deadline)
        mm->runDispatchLoopUntil(5);
    return gFirstFrameOfProcessDrawn.load();
}

void VuvivViewComp::UpdateChildrenBounds()
{
    GuiViewComp::UpdateChildrenBounds();
    if (IsNksHost() && mSizeUpdater != nullptr)
    {
        if (mSizeUpdater->isTimerRunning(0))
            mSizeUpdater->stopTimer(0);
        else if (mSizeUpdater->isTimerRunning(1))
            mSizeUpdater->stopTimer(1);
        mSizeUpdater->startTimer(1, 1000);
    }
}

int VuvivViewComp::SyncBaseViewSize()
{
    auto* view = dynamic_cast<VuvivBaseView*>(mBaseView);
    if (view == nullptr)
        return 0;
    view->SetSavedHeight(view->getHeight());
    view->SetResizeHost(true);
    view->setBounds(0, 0, getWidth(), getHeight());
    view->SetSavedHeight(view->getHeight());
    view->SetResizeHost(false);
    return view->getHeight();
}

} // namespace Korvane::WrapperLib
