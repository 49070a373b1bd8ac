#include "wrapperlib/VST3/VuvivBaseView.h"

#include "wrapperlib/VST3/HostKeyCodes.h"

#include <cstring>
#include <optional>
#include <stdexcept>

#include <juce_gui_extra/juce_gui_extra.h>

#include "wrapperlib/VST3/BaseController.h"
#include "wrapperlib/VST3/EditorKeyboard.h"
#include "wrapperlib/VST3/EditorPresetBrowser.h"
#include "wrapperlib/VST3/EditorThreads.h"
#include "wrapperlib/VST3/HostWindowX11.h"
#include "wrapperlib/VST3/QueuedXEvents.h"
#include "wrapperlib/VST3/ViewFocusX11.h"
#include "wrapperlib/VST3/VuvivViewComp.h"
#include "wrapperlib/VST3/PresetManager.h"
#include "wrapperlib/Midi/OutputHWManager.h"
#include "jucekorvanelib/Preset/PresetBrowserController.h"
#include "jucekorvanelib/Preset/ProductTable.h"
#include "jucekorvanelib/SoundStore/SoundStoreController.h"
#include "basictools/Log.h"
#include "basictools/ProcessEnd.h"

namespace Korvane::WrapperLib {

using namespace Steinberg;

struct VuvivBaseView::WatchTimer : public juce::Timer
{
    explicit WatchTimer(VuvivBaseView& view) : mView(view) {}
    void timerCallback() override
    {
        RunGuarded("VuvivBaseView watch timer", [this] {
            mView.CheckHostWindow();
            // The watch's own requests to the X server read what arrived
            // meanwhile into Xlib's queue.
            DispatchQueuedXEvents();
        });
    }
    VuvivBaseView& mView;
};

// Runs while the editor draws frames (the OpenGL renderer's requests read
// the events into Xlib's queue), and for a few intervals after the last one;
// the frame clock starts it again.
struct VuvivBaseView::QueuedEventsTimer : public juce::Timer
{
    static constexpr int kIntervalMs = 20;
    static constexpr int kChecksAfterFrames = 3;
    explicit QueuedEventsTimer(VuvivBaseView& view) : mView(view) {}
    void Watch()
    {
        mQuietChecks = 0;
        if (!isTimerRunning())
            startTimer(kIntervalMs);
    }
    void timerCallback() override
    {
        RunGuarded("VuvivBaseView queued X events", [this] {
            DispatchQueuedXEvents();
            const GuiViewComp* comp = mView.mViewComp;
            const uint64_t frames = comp != nullptr ? comp->GetRenderedFrameCount() : 0;
            if ((comp != nullptr && comp->IsFrameClockRunning()) || frames != mFrames)
            {
                mFrames = frames;
                mQuietChecks = 0;
                return;
            }
            if (++mQuietChecks >= kChecksAfterFrames)
                stopTimer();
        });
    }
    VuvivBaseView& mView;
    uint64_t mFrames = 0;
    int mQuietChecks = 0;
};

struct VuvivBaseView::FocusRequester : public juce::MouseListener
{
    explicit FocusRequester(VuvivBaseView& view) : mView(view) {}
    void mouseDown(const juce::MouseEvent&) override
    {
        if (mView.mParentWindow != nullptr && mView.isOnDesktop())
            HostWindowX11::RequestFocus(mView.mParentWindow);
    }
    VuvivBaseView& mView;
};

VuvivBaseView::VuvivBaseView(BaseController* controller, ViewRect* size, GuiBuilder* builder, GuiViewComp* viewComp,
                             int32_t flags)
    : ISlotView(builder != nullptr && builder->mHosted ? nullptr : controller, size),
      GuiBaseView(builder, viewComp, flags),
      mParamManager(controller),
      mMidiAssignmentManager(controller != nullptr ? controller->GetMidiAssignmentManager() : nullptr),
      mController(controller)
{
    // Before this view's peer is the first window the toolkit makes.
    HostWindowX11::PrepareWindowManagerAtoms();
    const bool standalone = controller != nullptr && controller->IsStandaloneHost();
    // The keyboard plays in the standalone host, for an instrument (a product
    // of a known kind that is not an effect).
    const int32_t kind = JuceKorvaneLib::GetOwnProductKind();
    const bool instrument = kind != 0 && kind != JuceKorvaneLib::kEffectKind;
    mKeyboard = std::make_unique<ComputerKeyboard>(standalone, instrument, [controller](int note, bool on, bool force) {
        if (controller != nullptr)
            controller->PlayKeyboardNote(note, on, force);
    });
    setWantsKeyboardFocus(true);
    mFocusRequester = std::make_unique<FocusRequester>(*this);
    addMouseListener(mFocusRequester.get(), true);
    mFrameResizer = std::make_unique<FrameResizer>();
    mWatchTimer = std::make_unique<WatchTimer>(*this);
    mWatchTimer->startTimer(100);
    mQueuedEventsTimer = std::make_unique<QueuedEventsTimer>(*this);
    mQueuedEventsTimer->Watch();
    // When the host ends its process with this view open, the render thread
    // stops before the toolkit's static objects that it draws with go.
    mExitStep = std::make_unique<MessageThread::ExitStep>([this] {
        if (mWatchTimer != nullptr)
            mWatchTimer->stopTimer();
        if (mQueuedEventsTimer != nullptr)
            mQueuedEventsTimer->stopTimer();
        if (mViewComp != nullptr && mViewComp->getParentComponent() == this)
            mViewComp->ReleaseOpenGLContext();
    });
}

VuvivBaseView::~VuvivBaseView()
{
    mExitStep.reset();
    mFrameResizer.reset();
    RunOnGuiThread([this] {
        if (mViewComp != nullptr && mFramesWatched == mViewComp)
            mViewComp->SetFrameClockListener(nullptr);
        mWatchTimer.reset();
        mQueuedEventsTimer.reset();
        mKeyboard.reset();
        removeMouseListener(mFocusRequester.get());
        if (mHeldFocusWindow != nullptr)
            ViewFocusX11::StopHoldingFocusOuts(mHeldFocusWindow);
        mHeldFocusWindow = nullptr;
        if (mViewComp != nullptr && mViewComp->getParentComponent() == this)
        {
            // The render thread stops before the window it draws into goes.
            mViewComp->ReleaseOpenGLContext();
            removeChildComponent(mViewComp);
        }
        // The view component outlives this view, and its timers (the size
        // updater) ask it about its view: it lets go of it here, on its own
        // thread, before the rest of this view is taken apart on the host's.
        if (mViewComp != nullptr && mViewComp->GetBaseView() == this)
            mViewComp->SetBaseView(nullptr);
        if (isOnDesktop())
            removeFromDesktop();
    });
    ClearHost();
}

tresult PLUGIN_API VuvivBaseView::isPlatformTypeSupported(FIDString type)
{
    if (type == nullptr)
        return kResultFalse;
    return std::strcmp(type, kPlatformType) == 0 ? kResultTrue : kResultFalse;
}

tresult PLUGIN_API VuvivBaseView::attached(void* parent, FIDString type)
{
    if (parent == nullptr)
    {
        CLog::Log("gui", kLogError, "VuvivBaseView::attached called with a null parent.");
        return kResultFalse;
    }
    if (isPlatformTypeSupported(type) != kResultTrue)
    {
        CLog::Log("gui", kLogError, "VuvivBaseView::attached called with unsupported type ",
                  type != nullptr ? type : "(null)");
        return kResultFalse;
    }
    bool ok = false;
    RunOnGuiThread([&] { ok = RunGuarded("VuvivBaseView::attached", [&] {
        CLog::Log("gui", kLogNotice, "In : VuvivBaseView::attached");
        if (isOnDesktop())
            removeFromDesktop();
        mPlatformType = type;
        if (!isOpaque())
            setOpaque(true);
        setVisible(false);
        mParentWindow = parent;
        addToDesktop(0, parent);
        mHeldFocusWindow = getWindowHandle();
        ViewFocusX11::HoldFocusOuts(mHeldFocusWindow);
        // The toolkit's peer starts as a window without the keyboard.
        mFocusRecordBehind = true;
        mFocusedRounds = 0;
        systemWindow = parent;
        attachedToParent();
        setVisible(true);
        if (mViewComp != nullptr)
        {
            WatchFrames();
            mViewComp->RefreshRootContext();
            DisplayChanged();
            mViewComp->setVisible(true);
            rect = ViewRect(0, 0, getWidth(), getHeight());
            if (auto* comp = dynamic_cast<VuvivViewComp*>(mViewComp))
            {
                comp->SetOptimizePending(true);
                // The host may end the process once it has the editor.
                comp->AwaitFirstFrameOfProcess();
            }
        }
        // The toolkit's focus lookup (the editor takes the keyboard on a
        // timer later) makes static objects of its own on first use: made
        // now, before the steps of the process's end are placed below.
        if (auto* peer = getPeer())
            (void)juce::juce_getCurrentFocusWindow(peer);
        CLog::Log("gui", kLogNotice, "Out : VuvivBaseView::attached");
    }); });
    // The toolkit made static objects for this editor: the steps of the
    // process's end go after them.
    ProcessEnd::Prepare();
    return ok ? kResultTrue : kResultFalse;
}

tresult PLUGIN_API VuvivBaseView::removed()
{
    RunOnGuiThread([&] { RunGuarded("VuvivBaseView::removed", [&] {
        // A menu of the editor still open goes with its window: left on
        // screen, its entries would act on an editor the host has closed.
        juce::PopupMenu::dismissAllActiveMenus();
        const bool wasAttached = systemWindow != nullptr;
        systemWindow = nullptr;
        if (wasAttached)
            removedFromParent();
        if (auto* comp = dynamic_cast<VuvivViewComp*>(mViewComp))
            comp->setVisible(false);
        // The render thread stops before the host's window goes: it may be
        // creating its context in that window at this moment.
        if (mViewComp != nullptr && mViewComp->getParentComponent() == this)
            mViewComp->ReleaseOpenGLContext();
        if (mHeldFocusWindow != nullptr)
            ViewFocusX11::StopHoldingFocusOuts(mHeldFocusWindow);
        mHeldFocusWindow = nullptr;
        if (isOnDesktop())
            removeFromDesktop();
        setVisible(false);
        mParentWindow = nullptr;
    }); });
    return kResultTrue;
}

tresult PLUGIN_API VuvivBaseView::onKeyDown(char16 key, int16 keyCode, int16 modifiers)
{
    // A key the editor's window already used is hidden from the host.
    if (mKeyConsumed)
    {
        mKeyConsumed = false;
        return kResultTrue;
    }
    // A key the host hands over (its window had the focus) goes through the
    // editor's shortcuts as one of its own would.
    const juce::KeyPress press = KeyPressFromHost(key, keyCode, modifiers);
    if (!press.isValid())
        return kResultFalse;
    bool used = false;
    RunOnGuiThread([&] {
        if (!RunGuarded("VuvivBaseView::onKeyDown", [&] { used = HandleKey(press); }))
            used = true;
    });
    return used ? kResultTrue : kResultFalse;
}

tresult PLUGIN_API VuvivBaseView::onKeyUp(char16 key, int16 keyCode, int16 modifiers)
{
    const juce::KeyPress press = KeyPressFromHost(key, keyCode, modifiers);
    if (!press.isValid() || mKeyboard == nullptr)
        return kResultFalse;
    bool used = false;
    RunOnGuiThread([&] {
        RunGuarded("VuvivBaseView::onKeyUp", [&] { used = mKeyboard->ReleaseKey(MakeEditorKey(press)); });
    });
    return used ? kResultTrue : kResultFalse;
}

juce::KeyPress VuvivBaseView::KeyPressFromHost(char16 key, int16 keyCode, int16 modifiers)
{
    int flags = 0;
    if ((modifiers & HostKeys::kShiftKey) != 0)
        flags |= juce::ModifierKeys::shiftModifier;
    if ((modifiers & (HostKeys::kCommandKey | HostKeys::kControlKey)) != 0)
        flags |= juce::ModifierKeys::ctrlModifier;
    if ((modifiers & HostKeys::kAlternateKey) != 0)
        flags |= juce::ModifierKeys::altModifier;
    int code = 0;
    switch (keyCode)
    {
    case HostKeys::kEscape: code = juce::KeyPress::escapeKey; break;
    case HostKeys::kReturn:
    case HostKeys::kEnter: code = juce::KeyPress::returnKey; break;
    case HostKeys::kAdd: code = juce::KeyPress::numberPadAdd; break;
    case HostKeys::kSubtract: code = juce::KeyPress::numberPadSubtract; break;
    default:
        if (keyCode >= HostKeys::kNumpad0 && keyCode <= HostKeys::kNumpad9)
            code = juce::KeyPress::numberPad0 + (keyCode - HostKeys::kNumpad0);
        else if (key >= 'a' && key <= 'z')
            code = key - 'a' + 'A';
        else
            code = key;
        break;
    }
    if (code == 0)
        return {};
    return juce::KeyPress(code, juce::ModifierKeys(flags), static_cast<juce::juce_wchar>(key));
}

tresult PLUGIN_API VuvivBaseView::getSize(ViewRect* size)
{
    if (size == nullptr || mViewComp == nullptr)
        return kResultFalse;
    *size = ViewRect(0, 0, mViewComp->getWidth(), mViewComp->getHeight());
    return kResultTrue;
}

tresult PLUGIN_API VuvivBaseView::onSize(ViewRect* newSize)
{
    if (newSize != nullptr)
    {
        rect = *newSize;
        RunOnGuiThread([&] {
            RunGuarded("VuvivBaseView::onSize",
                    [&] { setBounds(getX(), getY(), newSize->right - newSize->left, newSize->bottom - newSize->top); });
        });
    }
    return kResultTrue;
}

tresult PLUGIN_API VuvivBaseView::setFrame(IPlugFrame* frame)
{
    plugFrame = frame;
    if (mFrameResizer != nullptr)
        mFrameResizer->Bind(frame, this);
    if (mViewComp != nullptr)
    {
        RunOnGuiThread([&] {
            RunGuarded("VuvivBaseView::setFrame", [&] {
                setBounds(getX(), getY(), mViewComp->getWidth(), mViewComp->getHeight());
                mViewComp->UpdateChildrenBounds();
            });
        });
    }
    return kResultTrue;
}

tresult PLUGIN_API VuvivBaseView::checkSizeConstraint(ViewRect* r)
{
    if (r == nullptr || mViewComp == nullptr)
        return kResultFalse;
    r->right = r->left + mViewComp->getWidth();
    r->bottom = r->top + mViewComp->getHeight();
    return kResultTrue;
}

void VuvivBaseView::SetResolution(const char* name)
{
    if (mUIBuilder != nullptr && name != nullptr)
        mUIBuilder->SetResolution(name);
}

void VuvivBaseView::OpenAboutBox()
{
    if (mUIBuilder != nullptr)
        mUIBuilder->OpenAboutBox();
}

void VuvivBaseView::ResizeHostFrame(bool force)
{
    if (!(mResizeHost || force) || mViewComp == nullptr || plugFrame == nullptr)
        return;
    const auto area = getLocalArea(mViewComp, mViewComp->getLocalBounds());
    const int width = area.getRight();
    const int height = area.getBottom();
    ViewRect wanted(0, 0, width, height);
    const tresult result = mFrameResizer != nullptr ? mFrameResizer->Resize(wanted) : kResultFalse;
    const int32_t host = mController != nullptr ? mController->GetHostCode() : 0;
    if (result == kResultFalse && host >= 22 && host <= 27 && mController->IsVst2Wrapper())
    {
        onSize(&wanted);
        if (mParentWindow != nullptr)
            HostWindowX11::Resize(mParentWindow, width, height);
    }
    if (host >= 32 && host <= 36)
        setBounds(0, 0, width, height);
}

void VuvivBaseView::UpdateChildrenBounds()
{
    GuiBaseView::UpdateChildrenBounds();
    if (mResizeHost)
        ResizeHostFrame(false);
    if (mViewComp != nullptr && mViewComp->getBounds() != juce::Rectangle<int>(0, 0, getWidth(), getHeight()))
        mViewComp->setBounds(0, 0, getWidth(), getHeight());
}

bool VuvivBaseView::DefaultHostWindowShown() const
{
    // A minimised or hidden host window unmaps its top level, which leaves
    // the parent unviewable.
    return mParentWindow != nullptr && HostWindowX11::IsWindowViewable(mParentWindow);
}

void VuvivBaseView::WatchFrames()
{
    if (mViewComp == nullptr || mQueuedEventsTimer == nullptr)
        return;
    mFramesWatched = mViewComp;
    // The view component outlives its views: a listener left behind by a view
    // that is gone does nothing.
    mViewComp->SetFrameClockListener([view = juce::Component::SafePointer<VuvivBaseView>(this)](bool running) {
        if (running && view != nullptr && view->mQueuedEventsTimer != nullptr)
            view->mQueuedEventsTimer->Watch();
    });
    mQueuedEventsTimer->Watch();
}

void VuvivBaseView::CheckHostWindow()
{
    const bool shown = mHostWindowProbe ? mHostWindowProbe() : DefaultHostWindowShown();
    juce::ComponentPeer* peer = isOnDesktop() ? getPeer()
                                              : (getParentComponent() != nullptr ? getParentComponent()->getPeer()
                                                                                 : nullptr);
    const bool focused = peer != nullptr && peer->isFocused();
    if (mHeldFocusWindow != nullptr)
        ViewFocusX11::SettleHeldFocusOut(mHeldFocusWindow);
    // The toolkit has caught up with a focus the window had for a whole
    // round: the view takes the keyboard from its components again when asked.
    if (mFocusRecordBehind) {
        mFocusedRounds = focused ? mFocusedRounds + 1 : 0;
        if (mFocusedRounds >= 2) {
            mFocusRecordBehind = false;
            setWantsKeyboardFocus(true);
        }
    }
    if (shown != mHostWindowShown.load())
    {
        mHostWindowShown.store(shown);
        if (mController != nullptr)
            mController->SetGuiVisible(0, shown);
    }
    if (focused != mFocused.load())
    {
        mFocused.store(focused);
        SetHasFocus(focused);
        if (!focused && mUIBuilder != nullptr)
            mUIBuilder->HideTooltip(50);
    }
}

bool VuvivBaseView::keyPressed(const juce::KeyPress& key)
{
    bool used = false;
    if (!RunGuarded("VuvivBaseView::keyPressed", [&] { used = HandleKey(key); }))
        used = true;  // the shortcut was the editor's, even though it failed
    if (used)
        mKeyConsumed = true;
    return used;
}

bool VuvivBaseView::HandleKey(const juce::KeyPress& key)
{
    ShortcutContext context;
    context.builder = mUIBuilder;
    context.viewComp = mViewComp;
    context.keyboard = mKeyboard.get();
    context.standaloneHost = mController != nullptr && mController->IsStandaloneHost();
    context.effectProduct = JuceKorvaneLib::GetOwnProductKind() == JuceKorvaneLib::kEffectKind;
    context.undo = mController != nullptr ? mController->GetEditorUndo() : nullptr;
    // The browser of the builder's preset manager, looked up when a
    // shortcut needs it.
    std::optional<EditorPresetBrowser> browser;
    context.browser = [this, &browser]() -> IEditorPresetBrowser& {
        if (!browser) {
            JuceKorvaneLib::IPresetManager* manager =
                mUIBuilder != nullptr ? mUIBuilder->GetShared().mPresetManager : nullptr;
            if (manager == nullptr && mController != nullptr)
                manager = mController->GetPresetManager();
            browser.emplace(manager);
        }
        return *browser;
    };
    context.activateSessionLogs = [this] {
        if (mController != nullptr)
            mController->ActivateSessionLogs(mUIBuilder);
    };
    context.startRebuildTimer = [this](int ms) { StartRebuildTimer(ms); };
    context.reloadResources = [this] { ReloadResourcePaths(); };
    // Shift+D opens the debug window, or closes it when it is open.
    context.toggleDebugPanel = [this](bool withWidgetEditor) {
        if (mUIBuilder == nullptr)
            return;
        if (juce::DocumentWindow* window = mUIBuilder->GetDebugWindow())
            window->closeButtonPressed();
        else
            mUIBuilder->OpenDebugToolWindow(withWidgetEditor);
    };
    context.grabFocus = [this] { grabKeyboardFocus(); };
    // Escape leaves the store's pack page and the store, when it is shown:
    // the GUI description says where its two signals lead.
    context.closeSoundStore = [this] {
        if (mUIBuilder == nullptr)
            return;
        const auto& components = mUIBuilder->GetShared().mComponents;
        const auto it = components.find("Sound Store");
        if (it == components.end() || it->second == nullptr || !it->second->isShowing())
            return;
        it->second->Emit<void()>("ClosePackPage");
        it->second->Emit<void()>("CloseStore");
    };
    return HandleEditorShortcut(MakeEditorKey(key), context, EditorKeyCodes::FromToolkit());
}

bool VuvivBaseView::keyStateChanged(bool isKeyDown)
{
    if (!isKeyDown && mKeyboard != nullptr)
        RunGuarded("VuvivBaseView::keyStateChanged", [&] { mKeyboard->ReleaseKeysNoLongerDown(); });
    return false;
}

void VuvivBaseView::focusLost(FocusChangeType)
{
    FollowChildFocus();
    if (mKeyboard != nullptr)
        RunGuarded("VuvivBaseView::focusLost", [&] { mKeyboard->ReleaseAllKeys(); });
}

void VuvivBaseView::focusOfChildComponentChanged(FocusChangeType)
{
    FollowChildFocus();
    if (mKeyboard != nullptr)
        RunGuarded("VuvivBaseView::focusOfChildComponentChanged", [&] { mKeyboard->ReleaseAllKeys(); });
}

void VuvivBaseView::FollowChildFocus()
{
    // Only the view's own window is embedded in the host's.
    if (!isOnDesktop())
        return;
    juce::Component* focused = juce::Component::getCurrentlyFocusedComponent();
    // The window lost the keyboard (no component has it and the X focus is
    // elsewhere): the toolkit's record of the window's focus is behind until
    // the focus has been back for a round.
    if (focused == nullptr) {
        juce::ComponentPeer* peer = getPeer();
        if (peer != nullptr && !peer->isFocused()) {
            mFocusRecordBehind = true;
            mFocusedRounds = 0;
        }
    }
    // The toolkit's focus-in hands the keyboard to this view unless the view
    // does not want it: while the record is behind, a component inside that
    // got the keyboard from a click keeps it.
    const bool childHasIt = focused != nullptr && focused != this && isParentOf(focused);
    setWantsKeyboardFocus(!(mFocusRecordBehind && childHasIt));
}

bool VuvivBaseView::RebuildGui()
{
    if (mController == nullptr || mController->GetPresetManager() == nullptr)
        return false;
    JuceKorvaneLib::PresetBrowserController* browser = mController->GetPresetManager()->FindPresetBrowserController();
    if (browser == nullptr)
        throw std::runtime_error("The preset Browser Controller hasn't been created yet");
    // The browser's view goes with the old GUI: its controller lets it go
    // before the widgets do.
    browser->SetBrowserShown(false);
    // The store shown comes up again with no pack chosen and its lists read anew.
    if (mController->GetPresetManager()->IsSoundStoreOpen())
        if (auto* store = dynamic_cast<JuceKorvaneLib::SoundStoreController*>(browser))
            store->ResetSelectionAndLists();
    const bool flagged = mController->IsAnySlotFlagged();
    if (!flagged)
        mController->SetGuiBuilding(true);
    bool result = false;
    // An open debug window closes with the old editor and opens again, where
    // it was, on the new one.
    std::optional<juce::Rectangle<int>> debugWindowBounds;
    if (mUIBuilder != nullptr)
        if (juce::DocumentWindow* window = mUIBuilder->GetDebugWindow())
        {
            debugWindowBounds = window->getBounds();
            window->closeButtonPressed();
        }
    try
    {
        mViewComp = nullptr;
        mController->ReleasePartGUIs();
        result = mController->RebuildSlotGui(0);
        // The keyboard's screens read the new GUI's browser; rebuilt, they
        // are enabled.
        if (OutputHWManager* keyboard = mController->GetOutputHWManager())
            if (keyboard->BuildSysexBrowser(std::string(), true))
                keyboard->SetReady(true);
        if (debugWindowBounds && mUIBuilder != nullptr)
        {
            mUIBuilder->OpenDebugToolWindow(false);
            if (juce::DocumentWindow* window = mUIBuilder->GetDebugWindow())
                window->setBounds(*debugWindowBounds);
        }
        auto* root = mController->GetUIBuilder() != nullptr ? mController->GetUIBuilder()->GetRootComponent() : nullptr;
        if (root != nullptr)
        {
            mViewComp = root;
            WatchFrames();
            ResizeHostFrame(true);
            root->RefreshRootContext();
            if (auto* comp = dynamic_cast<VuvivViewComp*>(root))
                comp->Emit<void(int)>("SetAudioSettingsEnabled", mStandaloneHostAttached ? 1 : 0);
        }
    }
    catch (...)
    {
        if (!flagged)
            mController->SetGuiBuilding(false);
        throw;
    }
    if (!flagged)
        mController->SetGuiBuilding(false);
    return result;
}

void VuvivBaseView::SetHost(JuceKorvaneLib::IStandaloneHostApp* app)
{
    JuceKorvaneLib::StandaloneHostNotifier::SetHost(app);
    if (auto* comp = dynamic_cast<VuvivViewComp*>(mViewComp))
    {
        mStandaloneHostAttached = true;
        comp->Emit<void(int)>("SetAudioSettingsEnabled", 1);
    }
}

AAXVuvivBaseView::AAXVuvivBaseView(BaseController* controller, ViewRect* size, GuiBuilder* builder,
                                   GuiViewComp* viewComp, int32_t flags)
    : VuvivBaseView(controller, size, builder, viewComp, flags)
{
    if (viewComp != nullptr)
    {
        viewComp->addMouseListener(this, true);
        mListenedComp = viewComp;
    }
}

AAXVuvivBaseView::~AAXVuvivBaseView()
{
    if (mListenedComp != nullptr)
        mListenedComp->removeMouseListener(this);
}

int32_t AAXVuvivBaseView::FindGestureParamId(juce::Component* component)
{
    for (auto* c = component; c != nullptr; c = c->getParentComponent())
    {
        if (auto* controlled = dynamic_cast<IViewControlled*>(c))
        {
            if (auto main = controlled->GetMainParamId())
                return *main;
            const auto& entries = controlled->GetEntries();
            return entries.empty() ? -1 : entries.front().paramId;
        }
    }
    return -1;
}

void AAXVuvivBaseView::Report(const juce::MouseEvent& event, int32_t gesture)
{
    RunGuarded("AAXVuvivBaseView gesture",
            [&] { NotifyParameterEdit(FindGestureParamId(event.eventComponent), gesture); });
}

void AAXVuvivBaseView::mouseDown(const juce::MouseEvent& event)
{
    Report(event, IAAXHost::kGestureBegin);
}

void AAXVuvivBaseView::mouseDrag(const juce::MouseEvent& event)
{
    Report(event, IAAXHost::kGestureDrag);
}

void AAXVuvivBaseView::mouseUp(const juce::MouseEvent& event)
{
    Report(event, IAAXHost::kGestureEnd);
}

} // namespace Korvane::WrapperLib
