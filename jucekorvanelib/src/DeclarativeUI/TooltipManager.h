#pragma once
// The editor-wide tooltip managers made by the "sharedcomponents" section:
// one keeps the widgets whose parameter values it shows, the other the
// components whose texts it shows, both on one display component.
#include <map>
#include <string>
#include <unordered_map>

#include <juce_gui_basics/juce_gui_basics.h>

#include "jucekorvanelib/DeclarativeUI/ISmartComponentListener.h"
#include "jucekorvanelib/DeclarativeUI/IViewControlled.h"
#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"

namespace Korvane::JuceKorvaneLib {

template <class T>
class TooltipManager : public juce::Timer, public DeclarativeUI::ISmartComponentListener
{
public:
    explicit TooltipManager(juce::Component* displayComponent)
        : ISmartComponentListener("Tooltip_Listener"), mDisplay(displayComponent)
    {
        mRegistered.max_load_factor(1.0f);
        mRegistered.rehash(8);
    }
    ~TooltipManager() override { stopTimer(); }

    void Register(juce::Component* component, T* source) { mRegistered[component] = source; }
    void Unregister(juce::Component* component) { mRegistered.erase(component); }
    bool IsRegistered(const juce::Component* component) const
    {
        return mRegistered.count(const_cast<juce::Component*>(component)) != 0;
    }
    std::size_t GetRegisteredCount() const { return mRegistered.size(); }
    juce::Component* GetDisplayComponent() const { return mDisplay.getComponent(); }
    bool IsEnabled() const { return mEnabled; }
    void SetEnabled(bool enabled) { mEnabled = enabled; }

    void timerCallback() override { stopTimer(); }

protected:
    std::unordered_map<juce::Component*, T*> mRegistered;
    bool mEnabled = true;
    std::map<std::string, std::string> mTexts;
    juce::Component::SafePointer<juce::Component> mDisplay;
};

class ParamTooltipManager : public TooltipManager<DeclarativeUI::IViewControlled>
{
public:
    using TooltipManager::TooltipManager;
};

class TextTooltipManager : public TooltipManager<DeclarativeUI::SmartComponent>
{
public:
    using TooltipManager::TooltipManager;
};

}  // namespace Korvane::JuceKorvaneLib
