/*
 * Keeps a tree of display nodes and passes output, visibility and events through it. Display calls
 * DisplayImpl on a built, visible node and then opens a refresh window with a timer; timerCallback
 * closes the window and sends what was held back. A visibility change runs down the subtree
 * through UpdateVisibility, while DispatchEvent offers an event from the top down until a node
 * takes it. mDue records the running timers, whichever clock serves them. Display sends nothing
 * for a node before MarkBuilt, so setting attributes during the build causes no output.
 */
#include "wrapperlib/Midi/Controllers/SysexComponent.h"

#include <algorithm>
#include <exception>
#include <limits>

#include "basictools/CException.h"
#include "basictools/Log.h"
#include "jucekorvanelib/DeclarativeUI/ActionClock.h"
#include "jucekorvanelib/graphics/AColour.h"
#include "wrapperlib/Midi/Controllers/SysexShared.h"

namespace Korvane::WrapperLib {

namespace {

constexpr const char* kSysexComponentChannel = "controllers";
using JuceKorvaneLib::DeclarativeUI::ActionClock;

// Runs a signal's receivers; one that throws is logged and nothing escapes,
// since visibility changes run inside operations that let no exception out.
template <class Emit>
void EmitGuarded(const std::string& component, const char* signal, Emit&& emit)
{
    try {
        emit();
    } catch (const std::exception& e) {
        KLOG_LOC(kSysexComponentChannel, kLogError, "receiver of ", signal, " failed (title=", component, "): ", e.what());
    } catch (...) {
        KLOG_LOC(kSysexComponentChannel, kLogError, "receiver of ", signal, " failed (title=", component, ")");
    }
}

}  // namespace

SysexComponent::SysexComponent(std::string name) : mName(std::move(name))
{
    RegisterSignal<void()>("Shown", &mShown);
    RegisterSignal<void()>("Hidden", &mHidden);
    RegisterSignal<void(int)>("VisibilityChanged", &mVisibilityChanged);

    RegisterSlot<void(const std::string&)>("SetText", [this](const std::string& text) {
        mText = text;
        Display(true);
    });
    RegisterSlot<void(const std::string&)>("SetColor", [this](const std::string& text) { SetColourSlot(text); });
    RegisterSlot<void()>("ResetColor", [this] { mHasColour = false; });
    // The int acts as a flag, so signals that send 1 or 0, such as ToggleStatus, can drive these
    // two slots directly. HideComponent inverts it: 0 shows the node.
    RegisterSlot<void(int)>("ShowComponent", [this](int n) { ChangeVisible(n != 0); });
    RegisterSlot<void(int)>("HideComponent", [this](int n) { ChangeVisible(n == 0); });
}

SysexComponent::~SysexComponent()
{
    // Calls the toolkit's stopTimer directly, because StopTimer would erase the entry this loop
    // stands on.
    for (const auto& [id, due] : mDue) {
        (void)due;
        stopTimer(id);
    }
}

void SysexComponent::timerCallback(int id)
{
    // An override must pass id 0 on to here: until StopTimer runs, IsTimerRunning stays true and
    // Display only marks requests as pending.
    if (id != kRefreshTimer)
        return;
    if (mRefreshPending) {
        KLOG_LOC(kSysexComponentChannel, kLogDebug, mName, " DisplayImpl() in timerCallback()");
        DisplayImpl();
        // Cleared after the output, so a Display called from inside DisplayImpl, while the timer
        // still counts as running, leaves no request behind.
        mRefreshPending = false;
    }
    StopTimer(kRefreshTimer);
}

void SysexComponent::InitAfterBuild(SysexShared& shared)
{
    (void)shared;
}

void SysexComponent::MarkBuilt()
{
    mBuilt = true;
}

void SysexComponent::DisplayImpl() {}

bool SysexComponent::DisplaysChildren() const
{
    return mDisplaysChildren;
}

bool SysexComponent::HandleEvent(const SysexEvent& event)
{
    (void)event;
    return false;
}

void SysexComponent::SendMessage(const Message& bytes)
{
    if (mParent != nullptr)
        mParent->SendMessage(bytes);
}

SysexComponent* SysexComponent::AddChild(std::unique_ptr<SysexComponent> child)
{
    child->mParent = this;
    mChildren.push_back(std::move(child));
    return mChildren.back().get();
}

void SysexComponent::SetAttributes(const XmlNode* element, SysexShared& shared)
{
    // Without a "text" attribute the text becomes empty, replacing one given earlier.
    const XmlAttribute* text = JuceKorvaneLib::FindAttribute("text", element, nullptr);
    mText = text ? shared.ResolveText(std::string_view(text->value(), text->value_size()), shared.mStringConstants)
                 : std::string();
    Display(true);

    if (const XmlAttribute* colour = JuceKorvaneLib::FindAttribute("color", element, nullptr)) {
        mColour = JuceKorvaneLib::AColour::GetColourFromAttribute(colour, shared).getARGB();
        mHasColour = true;
    } else {
        mHasColour = false;
    }
    Display(true);

    const bool hide = JuceKorvaneLib::GetBoolAttribute("hide", element, nullptr, false, shared.mNumericConstants);
    SetVisibleFlag(!hide);
}

void SysexComponent::Display(bool recursive)
{
    KLOG_LOC(kSysexComponentChannel, kLogInfo, "Display component ", mName);
    const bool displaysChildren = DisplaysChildren();
    if (mBuilt && IsVisible()) {
        // Requests at 0, 10 and 20 ms give two outputs: the first at once, the other two folded
        // into one when the timer fires at 66 ms.
        if (IsTimerRunning(kRefreshTimer)) {
            mRefreshPending = true;
        } else if (mRefreshOnRequestOnly && !mUpdateRequested) {
            // Returns before the recursion, so without an update request the children are not
            // displayed either.
            return;
        } else {
            DisplayImpl();
            mRefreshPending = false;
            if (mRefreshOnRequestOnly) {
                mUpdateRequested = false;
            } else {
                KLOG_LOC(kSysexComponentChannel, kLogDebug, "startTimer(Refresh) in ", mName);
                StartTimer(kRefreshTimer, kRefreshMs);
            }
        }
    }
    // Also reached when this node is unbuilt or hidden; each child makes its own test.
    if (recursive && displaysChildren) {
        for (const auto& child : mChildren)
            child->Display(true);
    }
}

bool SysexComponent::IsVisible() const
{
    return mVisible && (mParent == nullptr || mParent->IsVisible());
}

// Sends the node's effective state even if it did not change: a child whose own flag is off gets
// VisibilityChanged(0) and Hidden again when its parent is shown. A node signals before its
// children, and an unbuilt node ends the walk for its whole subtree.
void SysexComponent::UpdateVisibility()
{
    if (!mBuilt)
        return;
    const bool shown = mParent == nullptr ? mVisible : mVisible && mParent->IsVisible();
    EmitGuarded(mName, "VisibilityChanged", [&] { mVisibilityChanged(shown ? 1 : 0); });
    if (shown) {
        EmitGuarded(mName, "Shown", [&] { mShown(); });
    } else {
        EmitGuarded(mName, "Hidden", [&] { mHidden(); });
        // Ends the refresh window, so the first Display after the node is shown again is served at
        // once instead of being held back.
        StopTimer(kRefreshTimer);
    }
    for (const auto& child : mChildren)
        child->UpdateVisibility();
    Display(true);
}

// Depth first, parent before children and siblings in the order they were added; the first taker
// ends the search. A hidden node cuts off its subtree, while an unbuilt one is only passed over
// itself.
bool SysexComponent::DispatchEvent(const SysexEvent& event)
{
    if (!IsVisible())
        return false;
    if (mBuilt && HandleEvent(event))
        return true;
    for (const auto& child : mChildren) {
        if (child->DispatchEvent(event))
            return true;
    }
    return false;
}

void SysexComponent::SetVisibleFlag(bool visible)
{
    if (visible == mVisible)
        return;
    mVisible = visible;
    // Under a hidden ancestor only the flag is stored, and a later UpdateVisibility from above
    // picks it up. A node without a parent also just stores it, with no signals.
    if (mParent != nullptr && mParent->IsVisible())
        UpdateVisibility();
}

void SysexComponent::ChangeVisible(bool visible)
{
    SetVisibleFlag(visible);
}

void SysexComponent::SetColourSlot(const std::string& text)
{
    if (text.empty()) {
        mHasColour = false;
        return;
    }
    const auto colour = JuceKorvaneLib::AColour::StringToColour(text);
    // The emitter hears of a text that is no colour; the node stays as it
    // was (keyboard events reach the tree through a guard).
    if (!colour)
        throw CException("Attribute color malformed " + text, "wrapperlib/src/Midi/Controllers/SysexComponent", __LINE__);
    mColour = colour->getARGB();
    mHasColour = true;
    Display(true);
}

// ------------------------------------------------------------------ timers

void SysexComponent::StartTimer(int32_t id, int64_t ms)
{
    // Recorded even when no toolkit timer starts, since IsTimerRunning and RunDueTimers read only
    // this map. Starting a running timer replaces its due time; 66 ms becomes 66,000,000 ns from
    // now.
    mDue[id] = Due{ActionClock::NowNs() + ms * 1'000'000, ms};
    // A driven clock, or no message loop: the owner of the clock runs the
    // timers.
    if (!ActionClock::IsDriven() && juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        startTimer(id, static_cast<int>(std::clamp<int64_t>(ms, 1, std::numeric_limits<int>::max())));
}

void SysexComponent::StopTimer(int32_t id)
{
    mDue.erase(id);
    stopTimer(id);
}

// A tick does not remove the entry, so a one-shot timer counts as running until its callback calls
// StopTimer.
bool SysexComponent::IsTimerRunning(int32_t id) const
{
    return mDue.count(id) != 0;
}

void SysexComponent::RunDueTimers()
{
    const int64_t now = ActionClock::NowNs();
    // The ids are collected first because callbacks start and stop timers, which would change mDue
    // during the walk.
    std::vector<int32_t> due;
    for (const auto& [id, at] : mDue) {
        if (at.ns <= now)
            due.push_back(id);
    }
    for (int32_t id : due) {
        // a callback before may have stopped or restarted it
        auto it = mDue.find(id);
        if (it == mDue.end() || it->second.ns > now)
            continue;
        const int64_t served = it->second.ns;
        timerCallback(id);
        // a timer that keeps running without a restart ticks again a period later
        it = mDue.find(id);
        // The next due time counts from now, not from the missed one: a 66 ms timer due at 100 ms
        // but served at 150 ms is next due at 216 ms, with no burst to catch up.
        if (it != mDue.end() && it->second.ns == served)
            it->second.ns = now + it->second.periodMs * 1'000'000;
    }
}

void SysexComponent::RunDueTimersRecursive()
{
    RunDueTimers();
    for (const auto& child : mChildren)
        child->RunDueTimersRecursive();
}

} // namespace Korvane::WrapperLib
