#pragma once
// The product toolbar's timers on a clock that the test advances: a step
// starts timer 1, and the load follows only when the test moves the clock
// past its deadline.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "jucekorvanelib/DeclarativeUI/MenuRunner.h"
#include "ui/QuirvelToolbar.h"

namespace Korvane::Quirvel::Testing {

class ClockTimers : public IToolbarTimers
{
public:
    void Start(int id, int ms) override { deadlines[id] = now + ms; }
    void Stop(int id) override { deadlines.erase(id); }
    bool IsRunning(int id) const override { return deadlines.count(id) != 0; }
    // Advances the clock, firing the timers that come due.
    void Advance(int ms, const std::function<void(int id)>& fire)
    {
        now += ms;
        std::vector<int> due;
        for (const auto& [id, at] : deadlines)
            if (at <= now)
                due.push_back(id);
        for (int id : due)
            fire(id);
    }
    void Advance(int ms, QuirvelToolbar& toolbar)
    {
        Advance(ms, [&toolbar](int id) { toolbar.timerCallback(id); });
    }
    int now = 0;
    std::map<int, int> deadlines;
};

// What a left click on a component opened: the menus shown (and how many of
// them before the button went up), the component the last one was shown
// below, the texts of its entries (separators left out), the entries of its
// "Mode" submenu, and the last menu itself with its options, to show it.
struct ClickedMenu
{
    int shown = 0;
    int shownBeforeRelease = 0;
    const juce::Component* target = nullptr;
    std::vector<std::string> items;
    std::vector<std::string> modes;
    juce::PopupMenu menu;
    juce::PopupMenu::Options options;
};

// A mouse event at a component's middle, as its mouse handlers get it.
inline juce::MouseEvent MouseEventAtMiddle(juce::Component& target, juce::ModifierKeys mods)
{
    const juce::Point<float> middle = target.getLocalBounds().getCentre().toFloat();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), middle, mods, 1.0f, 0.0f, 0.0f, 0.0f,
                            0.0f, &target, &target, juce::Time::getCurrentTime(), middle, juce::Time::getCurrentTime(),
                            1, false);
}

inline ClickedMenu ClickAndCaptureMenu(juce::Component& button)
{
    ClickedMenu seen;
    JuceKorvaneLib::DeclarativeUI::ScopedMenuRunner runner(
        [&seen](const juce::PopupMenu& menu, const juce::PopupMenu::Options& options) {
            ++seen.shown;
            seen.target = options.getTargetComponent();
            seen.menu = menu;
            seen.options = options;
            seen.items.clear();
            seen.modes.clear();
            for (juce::PopupMenu::MenuItemIterator it(menu); it.next();) {
                if (!it.getItem().isSeparator)
                    seen.items.push_back(it.getItem().text.toStdString());
                if (it.getItem().text == "Mode" && it.getItem().subMenu != nullptr)
                    for (juce::PopupMenu::MenuItemIterator sub(*it.getItem().subMenu); sub.next();)
                        seen.modes.push_back(sub.getItem().text.toStdString());
            }
            return 0;
        });
    button.mouseDown(MouseEventAtMiddle(button, juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier)));
    seen.shownBeforeRelease = seen.shown;
    button.mouseUp(MouseEventAtMiddle(button, juce::ModifierKeys()));
    return seen;
}

} // namespace Korvane::Quirvel::Testing
