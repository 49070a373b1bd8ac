/*
 * Ties each multi-column browser element name to a small factory, so that the UI builder can turn
 * a node of the GUI description into a component. Registering builds nothing: each lambda runs
 * when its element is requested and hands the request's node, title and the builder's shared state
 * to the class's Create. The lambdas capture nothing, so they stay usable after the function has
 * returned.
 */
#include "jucekorvanelib/MultiColumnBrowser/MCBRegistration.h"

#include "jucekorvanelib/DeclarativeUI/BuilderRegistries.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilder.h"
#include "jucekorvanelib/MultiColumnBrowser/MCBBrowserItem.h"
#include "jucekorvanelib/MultiColumnBrowser/MCBBrowserListContainer.h"
#include "jucekorvanelib/MultiColumnBrowser/MCBDispatcher.h"
#include "jucekorvanelib/MultiColumnBrowser/MCBFileBrowser.h"
#include "jucekorvanelib/MultiColumnBrowser/MCBSeparator.h"
#include "jucekorvanelib/MultiColumnBrowser/MCBToolbarBrowser.h"

namespace Korvane::JuceKorvaneLib {

void RegisterMultiColumnBrowserElements(DeclarativeUI::ElementRegistry& registry)
{
    using DeclarativeUI::ElementRequest;
    using DeclarativeUI::SmartComponent;
    // Element names and class names differ in places: "MCBBrowsertextitem" builds an
    // MCBBrowserItem and "MCBToolbarPresetBrowser" an MCBToolbarBrowser. Renaming a class must
    // leave these strings alone.
    registry.Register("MCBDispatcher", [](const ElementRequest& r) -> SmartComponent* {
        return MCBDispatcher::Create(r.node, r.title, r.builder.GetShared());
    });
    registry.Register("MCBBrowserlistcontainer", [](const ElementRequest& r) -> SmartComponent* {
        return MCBBrowserListContainer::Create(r.node, r.title, r.builder.GetShared());
    });
    registry.Register("MCBBrowsertextitem", [](const ElementRequest& r) -> SmartComponent* {
        return MCBBrowserItem::Create(r.node, r.title, r.builder.GetShared());
    });
    registry.Register("MCBFileBrowser", [](const ElementRequest& r) -> SmartComponent* {
        return MCBFileBrowser::Create(r.node, r.title, r.builder.GetShared());
    });
    registry.Register("MCBToolbarPresetBrowser", [](const ElementRequest& r) -> SmartComponent* {
        return MCBToolbarBrowser::Create(r.node, r.title, r.builder.GetShared());
    });
    registry.Register("MCBItemseparator", [](const ElementRequest& r) -> SmartComponent* {
        return MCBSeparator::Create(r.node, r.title, r.builder.GetShared());
    });
}

}  // namespace Korvane::JuceKorvaneLib
