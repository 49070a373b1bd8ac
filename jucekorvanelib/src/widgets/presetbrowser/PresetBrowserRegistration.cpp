#include "jucekorvanelib/widgets/presetbrowser/PresetBrowserRegistration.h"

#include "jucekorvanelib/DeclarativeUI/UIBuilder.h"
#include "jucekorvanelib/Preset/PresetBrowser.h"
#include "jucekorvanelib/widgets/presetbrowser/ActiveFiltersComponent.h"
#include "jucekorvanelib/widgets/presetbrowser/DropPresetComponent.h"
#include "jucekorvanelib/widgets/presetbrowser/EditableButton.h"
#include "jucekorvanelib/widgets/presetbrowser/PresetInfoViewer.h"
#include "jucekorvanelib/widgets/presetbrowser/PresetsResultList.h"
#include "jucekorvanelib/widgets/presetbrowser/SearchResultDialog.h"
#include "jucekorvanelib/widgets/presetbrowser/SmartSearchBarPresetBrowser.h"
#include "jucekorvanelib/widgets/presetbrowser/SimpleFilledComponent.h"
#include "jucekorvanelib/widgets/presetbrowser/SmartFilledBank.h"
#include "jucekorvanelib/widgets/presetbrowser/SmartFilledComponent.h"
#include "jucekorvanelib/widgets/presetbrowser/SmartFilledVariants.h"

namespace Korvane::JuceKorvaneLib {

// The lambdas capture nothing and take all they need from the request, so they stay valid after
// this function returns and can serve more than one builder.
void RegisterPresetBrowserElements(DeclarativeUI::ElementRegistry& registry)
{
    using DeclarativeUI::ElementRequest;
    using DeclarativeUI::SmartComponent;
    // Made for the main editor only (the builder gives the other slots a
    // childless plain component).
    registry.Register("presetbrowser", [](const ElementRequest& r) -> SmartComponent* {
        IPresetManager* presets = r.builder.GetShared().mPresetManager;
        // A builder without a preset manager (no instance behind it) has no
        // library to show.
        if (presets == nullptr)
            return r.builder.MakeStandInComponent(r.elementName, r.title);
        auto* browser = new PresetBrowser(r.title, *presets);
        // The constructor gets only the title and the manager, so the shared state follows here,
        // before the caller receives the browser.
        browser->SetShared(&r.builder.GetShared());
        return browser;
    });
    // The plain forwards do not look at mPresetManager, so a Create registered this way has to
    // cope with a null manager by itself.
    registry.Register("editablebutton", [](const ElementRequest& r) -> SmartComponent* {
        return EditableButton::Create(r.node, r.title, r.builder.GetShared());
    });
    registry.Register("simplefilledcomponent", [](const ElementRequest& r) -> SmartComponent* {
        return SimpleFilledComponent::Create(r.node, r.title, r.builder.GetShared());
    });
    registry.Register("smartfilledcomponent", [](const ElementRequest& r) -> SmartComponent* {
        return SmartFilledComponent::Create(r.node, r.title, r.builder.GetShared());
    });
    registry.Register("activefilterscomponent", [](const ElementRequest& r) -> SmartComponent* {
        return ActiveFiltersComponent::Create(r.node, r.title, r.builder.GetShared());
    });
    // No included header bears this class's name; its declaration arrives through one of the
    // others. The same goes for several classes below, so an include that looks unused may still
    // be needed.
    registry.Register("smartfilledtypes", [](const ElementRequest& r) -> SmartComponent* {
        return SmartFilledTypes::Create(r.node, r.title, r.builder.GetShared());
    });
    registry.Register("smartfilledwithimage", [](const ElementRequest& r) -> SmartComponent* {
        return SmartFilledWithImage::Create(r.node, r.title, r.builder.GetShared());
    });
    registry.Register("smartfilledicon", [](const ElementRequest& r) -> SmartComponent* {
        return SmartFilledIcon::Create(r.node, r.title, r.builder.GetShared());
    });
    registry.Register("presetbrowserresultlist", [](const ElementRequest& r) -> SmartComponent* {
        return PresetBrowserResultList::Create(r.node, r.title, r.builder.GetShared());
    });
    // The header row is an element apart from the list, so each has its own factory and is created
    // by its own request.
    registry.Register("presetbrowserresultlistheader", [](const ElementRequest& r) -> SmartComponent* {
        return PresetBrowserResultListHeader::Create(r.node, r.title, r.builder.GetShared());
    });
    registry.Register("smartfilledbanklist", [](const ElementRequest& r) -> SmartComponent* {
        return SmartFilledBankList::Create(r.node, r.title, r.builder.GetShared());
    });
    registry.Register("smartfilledbankimage", [](const ElementRequest& r) -> SmartComponent* {
        return SmartFilledBankImage::Create(r.node, r.title, r.builder.GetShared());
    });
    // Made for the main editor only, like the browser it sits beside.
    registry.Register("preset-viewer", [](const ElementRequest& r) -> SmartComponent* {
        if (r.builder.GetShared().mPresetManager == nullptr)
            return r.builder.MakeStandInComponent(r.elementName, r.title);
        return PresetInfoViewer::Create(r.node, r.title, r.builder.GetShared());
    });
    registry.Register("smartsearchbarpresetbrowser", [](const ElementRequest& r) -> SmartComponent* {
        return SmartSearchBarPresetBrowser::Create(r.node, r.title, r.builder.GetShared());
    });
    registry.Register("search-result-dialog", [](const ElementRequest& r) -> SmartComponent* {
        return SearchResultDialog::Create(r.node, r.title, r.builder.GetShared());
    });
    // With none of its attributes on the node or its style, this yields a target for slot 0 that
    // accepts drops and shows no drag colour.
    registry.Register("droppresetcomponent", [](const ElementRequest& r) -> SmartComponent* {
        return DropPresetComponent::Create(r.node, r.title, r.builder.GetShared());
    });
    registry.Register("editablesmartfilledcomponent", [](const ElementRequest& r) -> SmartComponent* {
        return EditableSmartFilledComponent::Create(r.node, r.title, r.builder.GetShared());
    });
}

}  // namespace Korvane::JuceKorvaneLib
