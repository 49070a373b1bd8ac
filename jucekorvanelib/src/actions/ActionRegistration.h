#pragma once
// The action library's part of the UI builder: the creators of the action
// tags of GUI descriptions (layouts, animations, tabbed groups, dispatchers,
// converters, preset and parameter-block actions, ...) and the keyboard
// navigation that collects the "accessibilitylayer" declarations.
namespace Korvane::JuceKorvaneLib {

namespace DeclarativeUI {
class ActionRegistry;
}

void RegisterUIActions(DeclarativeUI::ActionRegistry& registry);

}  // namespace Korvane::JuceKorvaneLib
