#pragma once
// The listener interface of SmartComponent events. A listener keeps the set
// of components it is registered with, so that its destruction removes it
// from all of them and a component's destruction makes it forget that one.
#include <string>
#include <unordered_set>

namespace juce {
class MouseEvent;
}

namespace Korvane::JuceKorvaneLib::DeclarativeUI {

class SmartComponent;

class ISmartComponentListener
{
public:
    explicit ISmartComponentListener(std::string name = {});
    virtual ~ISmartComponentListener();
    ISmartComponentListener(const ISmartComponentListener&) = delete;
    ISmartComponentListener& operator=(const ISmartComponentListener&) = delete;

    // A click; the default forwards to the short form, which listeners that
    // do not need the event override.
    virtual void onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& event);
    virtual void onSmartComponentClicked(SmartComponent* component) { (void)component; }
    virtual void onSmartComponentDoubleClicked(SmartComponent*, const juce::MouseEvent&) {}
    virtual void onSmartComponentMouseEnter(SmartComponent*, const juce::MouseEvent&) {}
    virtual void onSmartComponentMouseExit(SmartComponent*, const juce::MouseEvent&) {}
    virtual void onSmartComponentMouseDown(SmartComponent*, const juce::MouseEvent&) {}
    virtual void onSmartComponentMouseUp(SmartComponent*, const juce::MouseEvent&) {}
    virtual void onSmartComponentMouseDrag(SmartComponent*, const juce::MouseEvent&) {}
    virtual void onSmartComponentMouseMove(SmartComponent*, const juce::MouseEvent&) {}
    virtual void onSmartComponentFocusGained(SmartComponent*) {}
    virtual void onSmartComponentFocusLost(SmartComponent*) {}
    virtual void onSmartComponentStateChanged(SmartComponent*) {}
    // A button's toggle state changed (sent by every button after each change,
    // whatever caused it). The default forwards to the state-change form, so
    // listeners written against that one hear every kind of button.
    virtual void onToggleStateChanged(SmartComponent* component) { onSmartComponentStateChanged(component); }
    virtual void onSmartComponentTextChanged(SmartComponent*) {}
    virtual void onSmartComponentTextEditFinished(SmartComponent*, bool changed) { (void)changed; }
    virtual void onSmartComponentReturnKey(SmartComponent*) {}
    virtual bool onSmartComponentEscapeKey(SmartComponent*) { return false; }
    virtual bool onSmartComponentArrowKey(SmartComponent*, bool up) { (void)up; return false; }
    virtual void onSmartComponentResized(SmartComponent*) {}
    virtual void onSmartComponentLayoutChanged(SmartComponent*) {}
    virtual void onSmartComponentMoved(SmartComponent*) {}
    virtual bool onSmartComponentVisibilityRequested(SmartComponent*, bool visible) { (void)visible; return true; }
    virtual void onSmartComponentShowingChanged(SmartComponent*, bool showing) { (void)showing; }
    // The component's selected state was set (SmartComponent::SetSelected).
    virtual void onSmartComponentSelected(SmartComponent*, bool selected) { (void)selected; }
    virtual void onSmartComponentDeleted(SmartComponent*) {}
    virtual void onAllGUILoaded() {}

    const std::string& GetListenerName() const { return mName; }
    bool IsWatching(SmartComponent* component) const { return mWatched.count(component) != 0; }
    std::size_t GetWatchedCount() const { return mWatched.size(); }

private:
    friend class SmartComponent;

    std::string mName;
    bool mBeingDestroyed = false;
    std::unordered_set<SmartComponent*> mWatched;
};

}  // namespace Korvane::JuceKorvaneLib::DeclarativeUI
