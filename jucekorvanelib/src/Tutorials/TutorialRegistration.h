#pragma once
// The tutorials' part of the UI builder: the overlay, the list panel and the
// text display by element name, and the tutorial player for the action tag
// "tuto_action".
#include <functional>

namespace Korvane::JuceKorvaneLib {

namespace DeclarativeUI {
class ActionRegistry;
class ElementRegistry;
class UIBuilder;
}  // namespace DeclarativeUI

class ITutorialHost;

void RegisterTutorialElements(DeclarativeUI::ElementRegistry& registry);
// `host` gives the player's host for a builder (not owned; it must outlive
// the editor); without it, or when it gives null, the player makes its own
// over the builder's preset manager.
void RegisterTutorialActions(DeclarativeUI::ActionRegistry& registry,
                             std::function<ITutorialHost*(DeclarativeUI::UIBuilder&)> host = {});

}  // namespace Korvane::JuceKorvaneLib
