#pragma once
// The node of the tree that stands for what a controller keyboard shows on
// its display. A node has a name, a text, an optional colour, a visible flag
// with visibility signals and owned children; its display messages travel up
// the tree to the browser at the top, which sends them to the keyboard.
//
// A node re-sends its state at most once per 66 ms: the first request of a
// window is served at once, later ones inside it fold into one output at the
// end of the window. The node's timers are the toolkit's; while a test
// drives the ActionClock they fall due on that clock instead, and the test
// moves it and calls RunDueTimers.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <boost/signals2/signal.hpp>
#include <juce_events/juce_events.h>

#include "jucekorvanelib/DeclarativeUI/Signals.h"
#include "jucekorvanelib/Utils/XMLUtils.h"
#include "wrapperlib/Midi/Controllers/SysexEvent.h"

namespace Korvane::WrapperLib {

struct SysexShared;

class SysexComponent : public juce::MultiTimer,
                       public JuceKorvaneLib::DeclarativeUI::Signals,
                       public JuceKorvaneLib::DeclarativeUI::Slots
{
public:
    using Message = std::vector<uint8_t>;
    static constexpr int32_t kRefreshTimer = 0;
    static constexpr int64_t kRefreshMs = 66;

    explicit SysexComponent(std::string name);
    ~SysexComponent() override;
    SysexComponent(const SysexComponent&) = delete;
    SysexComponent& operator=(const SysexComponent&) = delete;

    // Timer `id` fell due (0: the display throttle).
    void timerCallback(int id) override;
    // Called once for every registered component after the whole
    // description is built.
    virtual void InitAfterBuild(SysexShared& shared);
    virtual void MarkBuilt();
    // Sends the node's state to the keyboard; nothing here.
    virtual void DisplayImpl();
    virtual bool DisplaysChildren() const;
    // True when the event is taken; nothing is taken here.
    virtual bool HandleEvent(const SysexEvent& event);
    // Passes a message up to the parent; dropped without one.
    virtual void SendMessage(const Message& bytes);

    // Takes the child, appends it and answers it.
    SysexComponent* AddChild(std::unique_ptr<SysexComponent> child);
    // "text", "color" and "hide" of the node's own element; classes with
    // attributes of their own read them after these.
    virtual void SetAttributes(const XmlNode* element, SysexShared& shared);

    void Display(bool recursive);
    bool IsVisible() const;
    void UpdateVisibility();
    bool DispatchEvent(const SysexEvent& event);

    const std::string& GetName() const { return mName; }
    const std::string& GetText() const { return mText; }
    void SetText(const std::string& text) { mText = text; }
    uint32_t GetColour() const { return mColour; }
    bool HasColour() const { return mHasColour; }
    bool GetVisibleFlag() const { return mVisible; }
    // Stores the flag; a change re-evaluates the subtree when the parent shows.
    void SetVisibleFlag(bool visible);
    bool IsBuilt() const { return mBuilt; }
    SysexComponent* GetParent() const { return mParent; }
    const std::vector<std::unique_ptr<SysexComponent>>& GetChildren() const { return mChildren; }
    bool IsRefreshPending() const { return mRefreshPending; }
    void SetRefreshOnRequestOnly(bool on) { mRefreshOnRequestOnly = on; }
    void SetUpdateRequested(bool on) { mUpdateRequested = on; }

    // ---- timers (on the ActionClock while a test drives it)
    void StartTimer(int32_t id, int64_t ms);
    void StopTimer(int32_t id);
    bool IsTimerRunning(int32_t id) const;
    // Serves every timer of this node whose time has come.
    void RunDueTimers();
    // The same for the whole subtree.
    void RunDueTimersRecursive();

protected:
    // Hears the node's own "Shown" signal.
    boost::signals2::connection ConnectShown(std::function<void()> slot) { return mShown.connect(std::move(slot)); }

    bool mDisplaysChildren = true;
    bool mUpdateRequested = false;

private:
    void SetColourSlot(const std::string& text);
    void ChangeVisible(bool visible);

    std::string mName;
    std::string mText;
    uint32_t mColour = 0;
    bool mHasColour = false;
    bool mVisible = true;
    bool mBuilt = false;
    SysexComponent* mParent = nullptr;
    std::vector<std::unique_ptr<SysexComponent>> mChildren;
    bool mRefreshPending = false;
    bool mRefreshOnRequestOnly = false;

    boost::signals2::signal<void()> mShown;
    boost::signals2::signal<void()> mHidden;
    boost::signals2::signal<void(int)> mVisibilityChanged;

    // Due time in ActionClock nanoseconds and period of each running timer.
    struct Due
    {
        int64_t ns = 0;
        int64_t periodMs = 0;
    };
    std::map<int32_t, Due> mDue;
};

} // namespace Korvane::WrapperLib
