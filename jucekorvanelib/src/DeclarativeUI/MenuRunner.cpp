/*
 * Routes every popup menu through one replaceable function, falling back to the toolkit when none
 * is installed. Both ways of showing a menu consult the same static runner, so installing one
 * affects all callers at once.
 */
#include "jucekorvanelib/DeclarativeUI/MenuRunner.h"

#include <utility>

namespace Korvane::JuceKorvaneLib::DeclarativeUI {

namespace {

MenuRunner& Installed()
{
    static MenuRunner runner;
    return runner;
}

}  // namespace

int RunPopupMenu(juce::PopupMenu menu, const juce::PopupMenu::Options& options)
{
    if (const MenuRunner& runner = Installed())
        return runner(menu, options);
#if JUCE_MODAL_LOOPS_PERMITTED
    return menu.showMenu(options);
#else
    (void)menu;
    (void)options;
    // Without modal loops there is no way to wait, so the caller gets the same 0 as for a
    // dismissed menu.
    return 0;
#endif
}

void ShowPopupMenuAsync(juce::PopupMenu menu, const juce::PopupMenu::Options& options,
                        std::function<void(int)> done)
{
    if (const MenuRunner& runner = Installed()) {
        const int result = runner(menu, options);
        if (done)
            done(result);
        return;
    }
    // Nothing to show it on without a display.
    if (juce::Desktop::getInstance().getDisplays().displays.isEmpty()) {
        if (done)
            done(0);
        return;
    }
    // The callback can run after this function has returned, so it must own `done`.
    menu.showMenuAsync(options, [done = std::move(done)](int result) {
        if (done)
            done(result);
    });
}

void SetMenuRunner(MenuRunner runner)
{
    Installed() = std::move(runner);
}

}  // namespace Korvane::JuceKorvaneLib::DeclarativeUI
