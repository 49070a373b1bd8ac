#pragma once
// The editor view that the plug-in hands to the host: the host's IPlugView and
// at the same time the root component in which the persistent view component
// is shown. One is created per opening of the editor; the view component and
// the builder outlive it.
//
// Linux: the view embeds in the host's X11 window ("X11EmbedWindowID"): its
// toolkit peer becomes a child window of the host's window. Keys reach the
// editor through that peer (no message hook is needed); onKeyDown answers
// whether the editor used the key, and a key the host hands over there (its
// window had the focus) goes through the editor's shortcuts. A click into the
// view asks the host's window for the keyboard (XEmbed), and a focus that
// leaves the view's window only for a moment is not a loss of the keyboard
// (ViewFocusX11.h). Screen metrics come from the toolkit's desktop.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "wrapperlib/VST3/MessageThread.h"
#include "jucekorvanelib/Midi/MidiAssignmentManagerFwd.h"
#include "jucekorvanelib/Utils/StandaloneHostLink.h"
#include "wrapperlib/VST3/VuvivGuiBase.h"
#include "platform/AAXHost.h"
#include "public.sdk/source/vst/vsteditcontroller.h"

namespace Korvane::WrapperLib {

class BaseController;
class ComputerKeyboard;
class FrameResizer;
class IParamManager;

// A view that shows a slot's GUI.
class ISlotView : public Steinberg::Vst::EditorView
{
public:
    ISlotView(Steinberg::Vst::EditController* controller, Steinberg::ViewRect* size)
        : Steinberg::Vst::EditorView(controller, size)
    {
    }
    virtual void SetResolution(const char* name) = 0;
    // Editor notices from the parameter controllers of the widgets.
    virtual void OnGestureEnded(uint32_t /*id*/, SmartComponent* /*component*/) {}
    virtual void OnGestureBegun(uint32_t /*id*/, SmartComponent* /*component*/) {}
    virtual void OnValueChangedFromGui(uint32_t /*id*/, SmartComponent* /*component*/) {}
    virtual void OpenAboutBox() = 0;
};

class VuvivBaseView : public ISlotView, public GuiBaseView, public JuceKorvaneLib::StandaloneHostNotifier
{
public:
    // The platform type this view embeds into.
    static constexpr const char* kPlatformType = "X11EmbedWindowID";

    VuvivBaseView(BaseController* controller, Steinberg::ViewRect* size, GuiBuilder* builder, GuiViewComp* viewComp,
                  int32_t flags = 0);
    ~VuvivBaseView() override;

    // IPlugView
    Steinberg::tresult PLUGIN_API isPlatformTypeSupported(Steinberg::FIDString type) override;
    Steinberg::tresult PLUGIN_API attached(void* parent, Steinberg::FIDString type) override;
    Steinberg::tresult PLUGIN_API removed() override;
    Steinberg::tresult PLUGIN_API onKeyDown(Steinberg::char16 key, Steinberg::int16 keyCode,
                                            Steinberg::int16 modifiers) override;
    // The release of a key the host handed over: a note key of the computer
    // keyboard ends its note (the toolkit never saw that key go down).
    Steinberg::tresult PLUGIN_API onKeyUp(Steinberg::char16 key, Steinberg::int16 keyCode,
                                          Steinberg::int16 modifiers) override;
    Steinberg::tresult PLUGIN_API getSize(Steinberg::ViewRect* size) override;
    Steinberg::tresult PLUGIN_API onSize(Steinberg::ViewRect* newSize) override;
    Steinberg::tresult PLUGIN_API setFrame(Steinberg::IPlugFrame* frame) override;
    Steinberg::tresult PLUGIN_API checkSizeConstraint(Steinberg::ViewRect* rect) override;

    // ISlotView
    void SetResolution(const char* name) override;
    void OpenAboutBox() override;

    // juce::Component: key handling of the editor.
    bool keyPressed(const juce::KeyPress& key) override;
    bool keyStateChanged(bool isKeyDown) override;
    void focusLost(FocusChangeType cause) override;
    void focusOfChildComponentChanged(FocusChangeType cause) override;

    void UpdateChildrenBounds() override;
    bool IsEditorVisible() override { return mHostWindowShown.load(); }
    bool RebuildGui() override;
    void SetHost(JuceKorvaneLib::IStandaloneHostApp* app) override;

    // Asks the host frame to take the view component's size.
    void ResizeHostFrame(bool force);
    // One round of the watch timer (host window shown, keyboard focus).
    void CheckHostWindow();

    BaseController* GetController() const { return mController; }
    void* GetParentWindow() const { return mParentWindow; }
    Steinberg::IPlugFrame* GetPlugFrame() const { return plugFrame; }
    ComputerKeyboard* GetComputerKeyboard() const { return mKeyboard.get(); }
    // Marks the last key as used by the editor: the next onKeyDown answers so.
    void SetKeyConsumed() { mKeyConsumed = true; }
    bool IsResizeHostOn() const { return mResizeHost; }
    void SetResizeHost(bool on) { mResizeHost = on; }
    int GetSavedHeight() const { return mSavedHeight; }
    void SetSavedHeight(int height) { mSavedHeight = height; }
    bool IsStandaloneHostAttached() const { return mStandaloneHostAttached; }
    JuceKorvaneLib::IMidiAssignmentManager* GetMidiAssignmentManager() const { return mMidiAssignmentManager; }
    // Where the view checks whether the host window is shown; the test host
    // replaces it.
    void SetHostWindowProbe(std::function<bool()> probe) { mHostWindowProbe = std::move(probe); }
    // A key the host hands to onKeyDown (VST3 character, virtual key and
    // modifier bits) as the toolkit's key press; invalid for none.
    static juce::KeyPress KeyPressFromHost(Steinberg::char16 key, Steinberg::int16 keyCode, Steinberg::int16 modifiers);

protected:
    // The keyboard shortcuts; may throw (a missing preset browser).
    bool HandleKey(const juce::KeyPress& key);
    bool DefaultHostWindowShown() const;

    IParamManager* mParamManager = nullptr;
    // The controller's MIDI assignments; null without a controller.
    JuceKorvaneLib::IMidiAssignmentManager* mMidiAssignmentManager = nullptr;
    BaseController* mController = nullptr;
    void* mParentWindow = nullptr;
    bool mKeyConsumed = false;
    bool mResizeHost = false;
    int mSavedHeight = 0;
    std::string mPlatformType;
    std::atomic<bool> mHostWindowShown{true};
    std::atomic<bool> mFocused{true};
    std::unique_ptr<ComputerKeyboard> mKeyboard;
    bool mStandaloneHostAttached = false;
    std::function<bool()> mHostWindowProbe;

private:
    // Keeps the keyboard where a click put it while the toolkit's record of
    // the window's focus is behind: see FollowChildFocus.
    void FollowChildFocus();
    // From a loss of the window's keyboard (and from the view's attachment)
    // until the window has had the X focus for a whole round of the watch,
    // the toolkit still takes the window for one without the keyboard, and
    // the focus-in that ends that gives the keyboard to this view: in that
    // time the view does not take it from a component inside it.
    bool mFocusRecordBehind = true;
    int mFocusedRounds = 0;
    // The window whose focus-outs are held (the view's own, while attached).
    void* mHeldFocusWindow = nullptr;
    // Asks the host's window for the keyboard on every press of a button in
    // the view.
    struct FocusRequester;
    std::unique_ptr<FocusRequester> mFocusRequester;
    struct WatchTimer;
    std::unique_ptr<WatchTimer> mWatchTimer;
    // Hands the toolkit the X events that the OpenGL renderer's requests read
    // into Xlib's queue (see QueuedXEvents.h), every few milliseconds while
    // the editor draws frames.
    struct QueuedEventsTimer;
    std::unique_ptr<QueuedEventsTimer> mQueuedEventsTimer;
    // Has the view component's frame clock start the queued-events check.
    void WatchFrames();
    GuiViewComp* mFramesWatched = nullptr;
    std::unique_ptr<FrameResizer> mFrameResizer;
    // Stops the drawing when the process ends with this view open.
    std::unique_ptr<MessageThread::ExitStep> mExitStep;
};

// The editor view under the AAX bridge: also reports parameter gestures of
// the widgets to the bridge's host.
class AAXVuvivBaseView : public VuvivBaseView, public AAXHostNotifier
{
public:
    AAXVuvivBaseView(BaseController* controller, Steinberg::ViewRect* size, GuiBuilder* builder,
                     GuiViewComp* viewComp, int32_t flags = 0);
    ~AAXVuvivBaseView() override;

    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;

    // The parameter that a gesture on `component` concerns: the main id (or
    // first bound id) of the nearest component bound to parameters; -1 when
    // there is none.
    static int32_t FindGestureParamId(juce::Component* component);

private:
    void Report(const juce::MouseEvent& event, int32_t gesture);
    juce::Component* mListenedComp = nullptr;
};

} // namespace Korvane::WrapperLib
