/*
 * Turns mouse events on registered components into help-line text, popups or bubbles on one
 * display component. The base template keeps the registrations, the current component and the
 * refresh timer, while the two derived managers decide in ShowTooltip what a source has to say. On
 * the usual path a mouse event sets the current component, timerCallback looks up its source,
 * ShowTooltip writes to the display and the timer is armed again. A parameter-bound display takes
 * another path in ParamTooltipManager: enter, move and drag update it directly without starting
 * the timer. Components are held as raw pointers, so their deletion callback has to reach the
 * manager before they are gone.
 */
#pragma once
// The editor-wide tooltip managers made by the "sharedcomponents" section:
// one keeps the widgets whose parameter values it shows, the other the
// components whose texts it shows, both on one display component: the
// message manager (help line and popup) or a small bubble.
//
// While the mouse rests on a registered component, its tooltip is refreshed
// every 50 ms; leaving it, clicking a combobox or deleting it hides it.
#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "basictools/Log.h"
#include "jucekorvanelib/DeclarativeUI/ISmartComponentListener.h"
#include "jucekorvanelib/DeclarativeUI/IViewControlled.h"
#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"
#include "jucekorvanelib/DeclarativeUI/TooltipContent.h"

namespace Korvane::JuceKorvaneLib {

// What the managers ask of a message manager display.
class IMessageManagerDisplay
{
public:
    virtual ~IMessageManagerDisplay() = default;
    // The manager that shows in place of this one; null when none.
    virtual IMessageManagerDisplay* GetRedirectTarget() { return nullptr; }
    // The container may be null: the managers pass what a component's mTooltipContainer currently
    // points to, or null for a view without an owner.
    virtual void ShowPopup(const std::vector<TooltipContent>& entries, DeclarativeUI::SmartComponent* container) = 0;
    // Receives the complete line on each refresh, even when it has not changed since the last
    // tick.
    virtual void ShowText(const std::string& text) = 0;
    virtual void HideMessages() = 0;
    // The component the popup belongs to (its tooltip offsets and side).
    virtual void SetTooltipSource(DeclarativeUI::SmartComponent* source) = 0;
    // The delay before the popup opens: restarted with `ms`, or stopped.
    virtual void RestartPopupDelay(int ms) = 0;
    virtual void StopPopupDelay() = 0;
    // SchedulePopup sets this before it starts the delay, and clears it when the hovered component
    // wants no popup.
    virtual void SetPopupRequest(bool request) = 0;
    virtual bool IsPopupActive() const = 0;
    virtual bool IsTextPopupActive() const = 0;
    // The mode that BuildStatusText reads: 0 gives names alone, 1 takes the description infos, 2
    // gives names and values followed by the descriptions.
    virtual int GetShowDescription() const = 0;
    virtual uint32_t GetPopupTextColour() const = 0;
    // The parameter-bound form: watches one parameter view (or none).
    virtual bool IsControlled() const { return false; }
    // Null means that no parameter is hovered any more.
    virtual void SetHoveredParameter(DeclarativeUI::IViewControlled* view) { (void)view; }
};

// What the managers ask of a tooltip bubble.
class ITooltipBubble
{
public:
    virtual ~ITooltipBubble() = default;
    virtual void Show(juce::Component* target, const juce::String& text) = 0;
    virtual void HideAfter(int milliseconds) = 0;
};

// Whether a component is a combobox (a click on one hides the tooltip).
class IComboboxMarker
{
public:
    virtual ~IComboboxMarker() = default;
};

// T is the source registered with each component and handed to ShowTooltip: a parameter view in
// one derived class, a component with a text in the other. The manager owns neither the components
// nor the sources.
template <class T>
class TooltipManager : public juce::Timer, public DeclarativeUI::ISmartComponentListener
{
public:
    // Also passed to Hide as the bubble's closing delay.
    static constexpr int kPeriodMs = 50;

    explicit TooltipManager(juce::Component* displayComponent)
        : ISmartComponentListener("Tooltip_Listener"), mDisplay(displayComponent)
    {
    }
    ~TooltipManager() override
    {
        // The derived part is already destroyed here, so ShowTooltip must not run any more; Hide
        // stops the timer and touches the display alone.
        Hide(kPeriodMs);
        // The keys are still valid pointers because onSmartComponentDeleted removes a component's
        // entry when it goes.
        for (auto& [component, value] : mRegistered)
            if (component != nullptr)
                component->RemoveListener(this);
        mDisplay = nullptr;
        mRegistered.clear();
        stopTimer();
    }
    TooltipManager(const TooltipManager&) = delete;
    TooltipManager& operator=(const TooltipManager&) = delete;

    // Watches the component; a second registration changes nothing.
    void Register(DeclarativeUI::SmartComponent* component, T* source)
    {
        if (component == nullptr || mRegistered.count(component) != 0)
            return;
        mRegistered[component] = source;
        component->AddListener(this);
    }
    void Unregister(DeclarativeUI::SmartComponent* component)
    {
        // The erase count tells whether the listener was ever added, so an unregistered component
        // is left alone.
        if (mRegistered.erase(component) != 0 && component != nullptr)
            component->RemoveListener(this);
    }
    bool IsRegistered(const juce::Component* component) const
    {
        // Scans instead of using find because the argument is a plain juce::Component pointer
        // while the keys are SmartComponent pointers; the comparison converts each key to the
        // base.
        for (const auto& [c, value] : mRegistered)
            if (c == component)
                return true;
        return false;
    }
    std::size_t GetRegisteredCount() const { return mRegistered.size(); }
    juce::Component* GetDisplayComponent() const { return mDisplay.getComponent(); }
    DeclarativeUI::SmartComponent* GetCurrent() const { return mCurrent; }
    bool IsEnabled() const { return mEnabled; }
    // Switching off makes ShowTooltip return early; the timer keeps running and what is already on
    // the display stays until Hide.
    void SetEnabled(bool enabled) { mEnabled = enabled; }

    // Stops the refresh and clears the display of the current component.
    void Hide(int delayMs)
    {
        if (isTimerRunning())
            stopTimer();
        // Without a current component the display is not touched, so calling Hide twice does no
        // harm.
        if (mCurrent == nullptr)
            return;
        // A message manager goes before a bubble and closes at once; delayMs has an effect on the
        // bubble alone.
        if (IMessageManagerDisplay* m = GetMessageManager())
            m->HideMessages();
        else if (ITooltipBubble* bubble = GetBubble())
            bubble->HideAfter(delayMs);
        mCurrent = nullptr;
    }

    // Runs on each timer tick and directly from ShowNow, so an implementation should stay cheap
    // and must cope with a display that has gone.
    virtual void ShowTooltip(T* value) = 0;

    // Called by the timer and also by ShowNow, which uses it to show without waiting for the first
    // tick.
    void timerCallback() override
    {
        if (mCurrent != nullptr)
        {
            auto it = mRegistered.find(mCurrent);
            if (it == mRegistered.end())
                CLog::LogWithLocation(__FILE__, __LINE__, __func__, "gui", kLogError, "Component ",
                                      mCurrent->getName(), " not found in map, should never happen");
            else
                ShowTooltip(it->second);
        }
        // On the direct call from ShowNow this is what starts the periodic refresh.
        startTimer(kPeriodMs);
    }

    // The message manager display (its redirect target when it has one).
    IMessageManagerDisplay* GetMessageManager() const
    {
        // Looked up afresh on each call, so a deleted display gives null and a changed redirect
        // takes effect at once. One redirect is followed, not a chain of them.
        auto* m = dynamic_cast<IMessageManagerDisplay*>(mDisplay.getComponent());
        if (m != nullptr)
            if (IMessageManagerDisplay* target = m->GetRedirectTarget())
                return target;
        return m;
    }
    ITooltipBubble* GetBubble() const { return dynamic_cast<ITooltipBubble*>(mDisplay.getComponent()); }

    void onSmartComponentClicked(DeclarativeUI::SmartComponent* c, const juce::MouseEvent&) override
    {
        if (dynamic_cast<IComboboxMarker*>(c) != nullptr)
        {
            Hide(kPeriodMs);
            if (juce::Component* display = mDisplay.getComponent())
            {
                // Hide does nothing when there is no current component, so the display is made
                // invisible here in either case.
                display->setVisible(false);
                display->repaint();
            }
            mCurrent = nullptr;
            return;
        }
        ShowNow(c);
    }
    void onSmartComponentDoubleClicked(DeclarativeUI::SmartComponent* c, const juce::MouseEvent&) override
    {
        ShowNow(c);
    }
    // The component is being destroyed, so its entry goes without a RemoveListener call. Hide
    // clears mCurrent first, since a later tick would otherwise use a dangling pointer.
    void onSmartComponentDeleted(DeclarativeUI::SmartComponent* c) override
    {
        Hide(kPeriodMs);
        mRegistered.erase(c);
    }

protected:
    // current = c, and the tooltip shows at once.
    void ShowNow(DeclarativeUI::SmartComponent* c)
    {
        mCurrent = c;
        timerCallback();
    }
    // Schedules the message manager's popup for c (registered or not).
    void SchedulePopup(IMessageManagerDisplay& m, DeclarativeUI::SmartComponent* c, bool wanted)
    {
        // Withdraws the request and leaves the delay itself as it is.
        if (!wanted)
        {
            m.SetPopupRequest(false);
            return;
        }
        m.SetPopupRequest(true);
        m.SetTooltipSource(c);
        // The wait restarts from this call, with the component's own delay, or 350 ms when c is
        // null.
        m.StopPopupDelay();
        m.RestartPopupDelay(c != nullptr ? static_cast<int>(c->mTooltipDelayMs) : 350);
    }

    bool mEnabled = true;
    // Neither keys nor values are owned; each key has this manager as a listener.
    std::map<DeclarativeUI::SmartComponent*, T*> mRegistered;
    DeclarativeUI::SmartComponent* mCurrent = nullptr;
    // Becomes null by itself when the display component is deleted, which turns the display
    // lookups into null results.
    juce::Component::SafePointer<juce::Component> mDisplay;
};

// Needs a message manager display: with a bubble, both ShowTooltip and the mouse-enter handler
// return without showing anything.
class ParamTooltipManager : public TooltipManager<DeclarativeUI::IViewControlled>
{
public:
    using TooltipManager::TooltipManager;

    void ShowTooltip(DeclarativeUI::IViewControlled* view) override
    {
        if (!mEnabled)
            return;
        IMessageManagerDisplay* m = GetMessageManager();
        if (m == nullptr)
            return;
        // A null view is how the mouse-exit handler asks for the display to be cleared.
        if (view == nullptr || !view->mTooltipShown)
        {
            m->HideMessages();
            return;
        }
        // Both outputs below, the help line and the popup, depend on this flag.
        if (!m->IsPopupActive())
            return;
        if (view->mTooltipDescription)
        {
            const int mode = m->GetShowDescription();
            const DeclarativeUI::SmartComponent* owner = view->GetOwner();
            m->ShowText(BuildStatusText(*view, mode, owner != nullptr && owner->mTooltipOnlyParamName,
                                        m->IsControlled()));
        }
        if (view->mTooltipPopup)
        {
            // The member buffer is reused from tick to tick instead of building a new vector every
            // 50 ms.
            view->GetParamDisplayInfos(mPopupContents);
            DeclarativeUI::SmartComponent* owner = view->GetOwner();
            m->ShowPopup(mPopupContents, owner != nullptr ? owner->mTooltipContainer.getComponent() : nullptr);
        }
    }

    // The help-line text of a view in description mode 0, 1 or 2.
    std::string BuildStatusText(DeclarativeUI::IViewControlled& view, int mode, bool onlyName, bool controlled)
    {
        // With display infos "Cutoff" / "1 kHz" and the description "Filter frequency", mode 0
        // gives "Cutoff" and mode 2 gives "Cutoff: 1 kHz [Filter frequency]", or just "Filter
        // frequency" on a controlled display.
        if (mode == 1)
            view.GetParamDescriptionInfos(mStatusContents);
        else
            view.GetParamDisplayInfos(mStatusContents);
        std::string text;
        for (const TooltipContent& r : mStatusContents)
        {
            if (!text.empty())
                text += ", ";
            text += (r.valueText.empty() || mode == 0 || onlyName) ? r.displayName : r.displayName + ": " + r.valueText;
        }
        if (mode == 2)
        {
            // Overwrites the buffer that the loop above read, so the first text has to be complete
            // by now.
            view.GetParamDescriptionInfos(mStatusContents);
            std::string descriptions;
            for (const TooltipContent& r : mStatusContents)
            {
                if (!descriptions.empty())
                    descriptions += ", ";
                descriptions += r.valueText;
            }
            // Without descriptions the names and values stay, on a controlled display too.
            if (!descriptions.empty())
                text = controlled ? descriptions : text + " [" + descriptions + "]";
        }
        return text;
    }

    // Shows a view without starting the refresh timer. A view whose tooltip is switched off
    // changes neither mCurrent nor the display.
    void ShowParamInfo(IMessageManagerDisplay* target, DeclarativeUI::SmartComponent* c)
    {
        DeclarativeUI::IViewControlled* view = ViewOf(c);
        if (view == nullptr || target == nullptr)
            return;
        if (view->mTooltipShown)
        {
            mCurrent = c;
            ShowTooltip(view);
            target->SetHoveredParameter(view);
        }
    }

    void onSmartComponentMouseEnter(DeclarativeUI::SmartComponent* c, const juce::MouseEvent&) override
    {
        IMessageManagerDisplay* m = GetMessageManager();
        if (m == nullptr)
            return;
        if (m->IsPopupActive())
        {
            // The count comes first because operator[] would insert a null entry for an
            // unregistered component.
            DeclarativeUI::IViewControlled* view = mRegistered.count(c) != 0 ? mRegistered[c] : nullptr;
            SchedulePopup(*m, c, view != nullptr && view->mTooltipPopup);
        }
        if (m->IsControlled())
            ShowParamInfo(m, c);
        else
            ShowNow(c);
    }
    void onSmartComponentMouseExit(DeclarativeUI::SmartComponent* c, const juce::MouseEvent&) override
    {
        IMessageManagerDisplay* m = GetMessageManager();
        if (m == nullptr || !m->IsControlled())
        {
            Hide(kPeriodMs);
            return;
        }
        DeclarativeUI::IViewControlled* view = ViewOf(c);
        // Clears the display just when the component being left is the current one, so a neighbour
        // that was entered in the meantime keeps its text.
        if (c == mCurrent && view != nullptr && view->mTooltipShown)
        {
            mCurrent = nullptr;
            ShowTooltip(nullptr);
            m->SetHoveredParameter(nullptr);
        }
    }
    void onSmartComponentMouseDrag(DeclarativeUI::SmartComponent* c, const juce::MouseEvent&) override
    {
        IMessageManagerDisplay* m = GetMessageManager();
        if (m == nullptr)
            return;
        // Dragging cancels a popup that is still waiting to open.
        m->StopPopupDelay();
        if (m->IsControlled())
            ShowParamInfo(m, c);
        else if (!isTimerRunning())
        {
            // If the timer already runs, its ticks show the changing value. Otherwise polling
            // starts here and the first text appears one period later.
            mCurrent = c;
            startTimer(kPeriodMs);
        }
    }
    void onSmartComponentMouseMove(DeclarativeUI::SmartComponent* c, const juce::MouseEvent&) override
    {
        IMessageManagerDisplay* m = GetMessageManager();
        // A move refreshes an existing display but does not bring one back after mouse exit
        // cleared mCurrent.
        if (m != nullptr && m->IsControlled() && mCurrent != nullptr)
            ShowParamInfo(m, c);
    }

private:
    DeclarativeUI::IViewControlled* ViewOf(DeclarativeUI::SmartComponent* c)
    {
        // A component that is itself a view wins over its registered source, so a controlled
        // display also works for unregistered views.
        if (auto* own = dynamic_cast<DeclarativeUI::IViewControlled*>(c))
            return own;
        auto it = mRegistered.find(c);
        return it != mRegistered.end() ? it->second : nullptr;
    }

    std::vector<TooltipContent> mPopupContents;
    std::vector<TooltipContent> mStatusContents;
};

// Its source is a component whose tooltip text is shown as it stands, on a message manager or,
// failing that, in a bubble.
class TextTooltipManager : public TooltipManager<DeclarativeUI::SmartComponent>
{
public:
    using TooltipManager::TooltipManager;

    void ShowTooltip(DeclarativeUI::SmartComponent* c) override
    {
        if (!mEnabled || c == nullptr)
            return;
        if (IMessageManagerDisplay* m = GetMessageManager())
        {
            m->ShowText(c->GetTooltipText());
            // The same text goes out a second time as a one-entry popup, with just the value text
            // and colour filled in.
            if (m->IsTextPopupActive())
            {
                TooltipContent record;
                record.valueText = c->GetTooltipText();
                record.colour = m->GetPopupTextColour();
                m->ShowPopup({record}, c->mTooltipContainer.getComponent());
            }
        }
        else if (ITooltipBubble* bubble = GetBubble())
        {
            // The text is UTF-8; building a juce::String straight from the char pointer would not
            // decode accented letters properly.
            bubble->Show(c, juce::String::fromUTF8(c->GetTooltipText().c_str()));
        }
    }

    void onSmartComponentMouseEnter(DeclarativeUI::SmartComponent* c, const juce::MouseEvent&) override
    {
        if (IMessageManagerDisplay* m = GetMessageManager())
            if (m->IsTextPopupActive())
                SchedulePopup(*m, c, mRegistered.count(c) != 0);
        ShowNow(c);
    }
    void onSmartComponentMouseExit(DeclarativeUI::SmartComponent*, const juce::MouseEvent&) override
    {
        Hide(kPeriodMs);
    }
};

}  // namespace Korvane::JuceKorvaneLib
