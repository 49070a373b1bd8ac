#pragma once
// How widgets show their popup menus. Menus are the toolkit's PopupMenu,
// shown modally (the build permits modal loops) or asynchronously with the
// same outcome. Tests install a runner that picks an item without showing
// anything.
#include <functional>

#include <juce_gui_basics/juce_gui_basics.h>

namespace Korvane::JuceKorvaneLib::DeclarativeUI {

// Answers the chosen item id, 0 when the menu is dismissed.
using MenuRunner = std::function<int(const juce::PopupMenu& menu, const juce::PopupMenu::Options& options)>;

// Shows the menu and waits for the choice.
int RunPopupMenu(juce::PopupMenu menu, const juce::PopupMenu::Options& options = {});
// Shows the menu and calls `done` with the choice once it is made (at once
// with an installed runner).
void ShowPopupMenuAsync(juce::PopupMenu menu, const juce::PopupMenu::Options& options,
                        std::function<void(int)> done);

// Installs `runner` in place of the toolkit (message thread); an empty
// runner restores the toolkit.
void SetMenuRunner(MenuRunner runner);

class ScopedMenuRunner
{
public:
    explicit ScopedMenuRunner(MenuRunner runner) { SetMenuRunner(std::move(runner)); }
    ~ScopedMenuRunner() { SetMenuRunner({}); }
    ScopedMenuRunner(const ScopedMenuRunner&) = delete;
    ScopedMenuRunner& operator=(const ScopedMenuRunner&) = delete;
};

}  // namespace Korvane::JuceKorvaneLib::DeclarativeUI
