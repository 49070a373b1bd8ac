/*
 * Ties seven element names to lambdas that the UI builder's registry can call to make the sample
 * browser widgets. Each lambda passes the request's node, title and the builder's shared state to
 * the static Create of one class and returns the result as a SmartComponent pointer. Nothing is
 * built here, so registration has to come before a layout using these names is built.
 */
#include "jucekorvanelib/SampleBrowser/SampleBrowserRegistration.h"

#include "jucekorvanelib/DeclarativeUI/BuilderRegistries.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilder.h"
#include "jucekorvanelib/SampleBrowser/NewSampleBrowser.h"
#include "jucekorvanelib/SampleBrowser/NewSampleLists.h"
#include "jucekorvanelib/SampleBrowser/SampleBrowser.h"
#include "jucekorvanelib/SampleBrowser/SampleBrowserList.h"

namespace Korvane::JuceKorvaneLib {

void RegisterSampleBrowserElements(DeclarativeUI::ElementRegistry& registry)
{
    using DeclarativeUI::ElementRequest;
    using DeclarativeUI::SmartComponent;
    // The lambda captures nothing and takes the shared state from the request's builder when
    // called, so the entry depends on no local of this function.
    registry.Register("samplebrowser", [](const ElementRequest& r) -> SmartComponent* {
        return SampleBrowser::Create(r.node, r.title, r.builder.GetShared());
    });
    registry.Register("samplelist", [](const ElementRequest& r) -> SmartComponent* {
        return SampleList::Create(r.node, r.title, r.builder.GetShared());
    });
    registry.Register("samplebanklist", [](const ElementRequest& r) -> SmartComponent* {
        return SampleBankList::Create(r.node, r.title, r.builder.GetShared());
    });
    registry.Register("newsamplebrowser", [](const ElementRequest& r) -> SmartComponent* {
        return NewSampleBrowser::Create(r.node, r.title, r.builder.GetShared());
    });
    registry.Register("newsamplebanklist", [](const ElementRequest& r) -> SmartComponent* {
        return NewSampleBankList::Create(r.node, r.title, r.builder.GetShared());
    });
    registry.Register("newsamplelist", [](const ElementRequest& r) -> SmartComponent* {
        return NewSampleList::Create(r.node, r.title, r.builder.GetShared());
    });
    // The explorer can fill a new sample browser's list place, where "newsamplelist" otherwise
    // stands.
    registry.Register("samplefolderexplorer", [](const ElementRequest& r) -> SmartComponent* {
        return SampleFolderExplorer::Create(r.node, r.title, r.builder.GetShared());
    });
}

}  // namespace Korvane::JuceKorvaneLib
