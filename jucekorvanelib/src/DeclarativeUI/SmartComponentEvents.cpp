// Listener registration, the mouse, key and focus handlers and the "gui_event"
// log of SmartComponent. Every toolkit entry point catches what its body
// throws and logs it on "gui": an exception must never unwind into the
// toolkit's event dispatch (and from there into the host).
#include <exception>

#include "jucekorvanelib/DeclarativeUI/IAccessibilityLayers.h"
#include "jucekorvanelib/DeclarativeUI/SimulatedMouseEvent.h"
#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"
#include "jucekorvanelib/DeclarativeUI/ViewComp.h"
#include "basictools/Log.h"

namespace Korvane::JuceKorvaneLib::DeclarativeUI {

namespace {

// Inside a view a component's link goes through the view's opener (which
// tests record); a component outside any view opens the desktop browser.
void OpenComponentLink(const SmartComponent& component)
{
    // The link string is used as it stands; mouseDown calls this only when its own link is not
    // empty.
    const std::string& link = component.GetUrl();
    // findParentComponentOfClass starts at the parent, so the cast is needed to cover a component
    // that is itself the view.
    if (dynamic_cast<const ViewComp*>(&component) != nullptr ||
        component.findParentComponentOfClass<ViewComp>() != nullptr)
        ViewComp::OpenLink(link);
    else
        juce::URL(juce::String(link)).launchInDefaultBrowser();
}

}  // namespace

// ------------------------------------------------------------ the listener

ISmartComponentListener::ISmartComponentListener(std::string name) : mName(std::move(name))
{
    // The load factor comes first because reserve computes its bucket count from it: at 1.0,
    // reserve(8) lets eight components be watched before a rehash.
    mWatched.max_load_factor(1.0f);
    mWatched.reserve(8);
}

ISmartComponentListener::~ISmartComponentListener()
{
    // Must be set before the loop: RemoveListener then leaves mWatched alone and only takes this
    // listener out of each component's own set.
    mBeingDestroyed = true;
    const auto watched = mWatched;
    for (SmartComponent* component : watched)
        SmartComponent::RemoveListener(component, this);
}

// NotifyClicked calls this form with the event. The default drops the event and forwards, so a
// listener that overrides only the short form still gets its clicks.
void ISmartComponentListener::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent&)
{
    onSmartComponentClicked(component);
}

// Records the pair on both sides, so that the listener's destructor can find each component it
// still has to leave. A null on either side makes the call do nothing.
void SmartComponent::AddListener(SmartComponent* component, ISmartComponentListener* listener)
{
    if (component == nullptr || listener == nullptr)
        return;
    CLog::Log("gui", kLogDebug, "Add Listeners for widget ", component->GetName(), " : ", listener->mName);
    listener->mWatched.insert(component);
    component->mListeners.insert(listener);
}

// Undoes AddListener on both sides. A pair that was never registered is harmless, and a null
// listener is simply not found, since AddListener refuses it.
void SmartComponent::RemoveListener(SmartComponent* component, ISmartComponentListener* listener)
{
    if (component == nullptr)
        return;
    if (component->mListeners.count(listener) != 0)
    {
        CLog::Log("gui", kLogDebug, "Remove Listeners for widget ", component->GetName(), " : ",
                  listener != nullptr ? listener->mName : std::string());
        component->mListeners.erase(listener);
    }
    // Runs even when the component did not hold the listener. While the listener is being
    // destroyed its set is left as it is.
    if (listener != nullptr && !listener->mBeingDestroyed)
        listener->mWatched.erase(component);
}

// ------------------------------------------------------------ mouse

void SmartComponent::RestoreMousePosition(const juce::MouseEvent& e, std::optional<juce::Point<int>> screenPosition)
{
    // The event is const and setScreenPosition is not, so the calls go through a copy, which still
    // drives the same pointer. Unbounded movement ends first, so that the position set afterwards
    // is the final one; without a given position the pointer returns to where the button went
    // down.
    juce::MouseInputSource source = e.source;
    source.enableUnboundedMouseMovement(false);
    source.setScreenPosition(screenPosition ? screenPosition->toFloat()
                                            : e.getMouseDownScreenPosition().toFloat());
}

bool SmartComponent::IsMouseDisabled() const
{
    // True only for a disabled component that has not opted in through mMouseWhenDisabled; an
    // enabled one gives false whatever that flag says.
    return !isEnabled() && !mMouseWhenDisabled;
}

void SmartComponent::EmitGuiEvent(const char* eventName, const juce::MouseEvent& e) const
{
    CLog::Log("gui_event", kLogInfo, eventName, " ", DumpForDebug(e.x, e.y), " on component ", GetComponentName());
}

// Shared by mouseDown and mouseUp. mClickOnMouseDown picks which of them calls it, so a press and
// its release give one click, not two.
void SmartComponent::NotifyClicked(const juce::MouseEvent& e)
{
    ForEachListener([&](ISmartComponentListener* l) { l->onSmartComponentClicked(this, e); });
}

void SmartComponent::mouseDown(const juce::MouseEvent& e)
{
    Guard("mouseDown", [&] {
        // These events and the log line come before the disabled check, so a disabled component
        // still reports its presses. "MouseClick" carries 1 here and 0 from mouseUp.
        Fire<void(const std::string&)>("MouseDown", GetName());
        Fire<void()>("MouseDownVoid");
        Fire<void(int)>("MouseClick", 1);
        if ((mDebugFlags & 1u) != 0)
            CLog::Log("gui_event", kLogNotice, "Down ", DumpForDebug(e.x, e.y), " on component ", GetComponentName());
        else
            EmitGuiEvent("Down", e);
        if (IsMouseDisabled())
            return;
        // The link opens on the press whatever mClickOnMouseDown says, and before any listener
        // hears of the click.
        if (!mLink.empty())
            OpenComponentLink(*this);
        if (mClickOnMouseDown)
            NotifyClicked(e);
        ForEachListener([&](ISmartComponentListener* l) { l->onSmartComponentMouseDown(this, e); });
    });
}

void SmartComponent::mouseUp(const juce::MouseEvent& e)
{
    Guard("mouseUp", [&] {
        Fire<void()>("MouseUpVoid");
        Fire<void(int)>("MouseClick", 0);
        EmitGuiEvent("Up", e);
        if (IsMouseDisabled())
            return;
        if (!mClickOnMouseDown)
            NotifyClicked(e);
        ForEachListener([&](ISmartComponentListener* l) { l->onSmartComponentMouseUp(this, e); });
    });
}

void SmartComponent::mouseMove(const juce::MouseEvent& e)
{
    Guard("mouseMove", [&] {
        EmitGuiEvent("Move", e);
        // A condition rather than an early return, because the debug title below is also updated
        // for a disabled component.
        if (!IsMouseDisabled())
            ForEachListener([&](ISmartComponentListener* l) { l->onSmartComponentMouseMove(this, e); });
        if ((mDebugFlags & 1u) != 0)
            getTopLevelComponent()->setName(juce::String(DumpForDebug(e.x, e.y)));
    });
}

void SmartComponent::mouseDrag(const juce::MouseEvent& e)
{
    Guard("mouseDrag", [&] {
        EmitGuiEvent("Drag", e);
        if (!IsMouseDisabled())
            ForEachListener([&](ISmartComponentListener* l) { l->onSmartComponentMouseDrag(this, e); });
        // Fired after the listeners, and for disabled components too. The value is relative to the
        // component, so it can be negative or exceed the height once the pointer leaves it.
        Fire<void(int)>("ComponentDraggedY", e.y);
    });
}

void SmartComponent::mouseEnter(const juce::MouseEvent& e)
{
    Guard("mouseEnter", [&] {
        // Hover is reported as 1 here and 0 in mouseExit. Neither handler asks IsMouseDisabled, so
        // listeners also hear of hovering over a disabled component.
        Fire<void(int)>("MouseHover", 1);
        EmitGuiEvent("Enter", e);
        ForEachListener([&](ISmartComponentListener* l) { l->onSmartComponentMouseEnter(this, e); });
    });
}

void SmartComponent::mouseExit(const juce::MouseEvent& e)
{
    Guard("mouseExit", [&] {
        Fire<void(int)>("MouseHover", 0);
        EmitGuiEvent("Exit", e);
        ForEachListener([&](ISmartComponentListener* l) { l->onSmartComponentMouseExit(this, e); });
    });
}

void SmartComponent::mouseDoubleClick(const juce::MouseEvent& e)
{
    Guard("mouseDoubleClick", [&] {
        Fire<void()>("MouseDoubleClickVoid");
        EmitGuiEvent("Double Click", e);
        ForEachListener([&](ISmartComponentListener* l) { l->onSmartComponentDoubleClicked(this, e); });
    });
}

juce::MouseEvent SmartComponent::MakeSimulatedMouseEvent()
{
    // The event of the editor simulation, at the component's origin. It names
    // the component as its own: the handlers that ask an event for its screen
    // position need one.
    SimulatedMouseParams params;
    params.eventComponent = this;
    // Qualified because inside the class the bare name would find this member, which takes no
    // parameters.
    return JuceKorvaneLib::MakeSimulatedMouseEvent(params);
}

// Calls the real handlers with one shared event, so links, listeners, the log and the disabled
// check behave as for a mouse click.
void SmartComponent::SimulateClick(bool down, bool up)
{
    const juce::MouseEvent e = MakeSimulatedMouseEvent();
    if (down)
        mouseDown(e);
    // Pressed from here on: the hover look shows until the release.
    mPressedByKey = true;
    if (IsRepaintingOnMouseActivity())
        repaint();
    if (up)
        mouseUp(e);
    // Cleared only after mouseUp, so the release listeners still run in the pressed state. It is
    // cleared when up is false as well.
    mPressedByKey = false;
    if (IsRepaintingOnMouseActivity())
        repaint();
}

// ------------------------------------------------------------ keys and focus

bool SmartComponent::keyPressed(const juce::KeyPress& key)
{
    // Kept outside the guarded body so that an answer given before an exception is still returned.
    // On false the toolkit offers the key to the parent components.
    bool consumed = false;
    Guard("keyPressed", [&] {
        // The accessibility layer has first claim: a key it handles reaches neither the click nor
        // the listeners.
        if (HandleAccessibilityKey(key))
        {
            consumed = true;
            return;
        }
        const int code = key.getKeyCode();
        if (code == juce::KeyPress::returnKey)
        {
            // Without mReturnKeyClicks the listeners are told, but the key stays unconsumed.
            if (!mReturnKeyClicks)
            {
                ForEachListener([&](ISmartComponentListener* l) { l->onSmartComponentReturnKey(this); });
                return;
            }
            SimulateClick(true, true);
            consumed = true;
        }
        else if (code == juce::KeyPress::upKey || code == juce::KeyPress::downKey)
        {
            const bool up = code == juce::KeyPress::upKey;
            // The call stands left of the || so that every listener is asked; the other way round,
            // the first true would silence the rest. Answers true, then false, still give true.
            ForEachListener([&](ISmartComponentListener* l) { consumed = l->onSmartComponentArrowKey(this, up) || consumed; });
        }
        else if (code == juce::KeyPress::escapeKey)
        {
            ForEachListener([&](ISmartComponentListener* l) { consumed = l->onSmartComponentEscapeKey(this) || consumed; });
        }
    });
    return consumed;
}

bool SmartComponent::HandleAccessibilityKey(const juce::KeyPress& key)
{
    return mAccessibilityLayer != nullptr && mAccessibilityLayer->HandleKey(this, key);
}

void SmartComponent::focusGained(FocusChangeType)
{
    Guard("focusGained",
          [this] { ForEachListener([this](ISmartComponentListener* l) { l->onSmartComponentFocusGained(this); }); });
}

void SmartComponent::focusLost(FocusChangeType)
{
    Guard("focusLost",
          [this] { ForEachListener([this](ISmartComponentListener* l) { l->onSmartComponentFocusLost(this); }); });
}

// ------------------------------------------------------------ accessibility

SmartComponent::SmartComponentAH::SmartComponentAH(SmartComponent& c, juce::AccessibilityRole role)
    : juce::AccessibilityHandler(c, role,
                                 juce::AccessibilityActions().addAction(juce::AccessibilityActionType::press, [&c] {
                                     // The press action takes the keyboard path, so the
                                     // accessibility layer and mReturnKeyClicks decide its effect
                                     // just as for a real Return key.
                                     c.keyPressed(juce::KeyPress(juce::KeyPress::returnKey));
                                 }))
{
}

std::unique_ptr<juce::AccessibilityHandler> SmartComponent::createAccessibilityHandler()
{
    return std::make_unique<SmartComponentAH>(*this);
}

}  // namespace Korvane::JuceKorvaneLib::DeclarativeUI
