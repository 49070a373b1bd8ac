/*
 * Ties the store's XML element names to the factories that build their components. Registering
 * creates nothing: each lambda runs when the builder meets its element, and takes the title, the
 * node and the shared state from that request.
 */
#include "jucekorvanelib/widgets/soundstore/SoundStoreRegistration.h"

#include "jucekorvanelib/DeclarativeUI/BuilderRegistries.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilder.h"
#include "jucekorvanelib/widgets/soundstore/PackInfoViewer.h"
#include "jucekorvanelib/widgets/soundstore/PurchasablePacksFilter.h"
#include "jucekorvanelib/widgets/soundstore/SoundStore.h"
#include "jucekorvanelib/widgets/soundstore/StoreResultList.h"

namespace Korvane::JuceKorvaneLib {

void RegisterSoundStoreElements(DeclarativeUI::ElementRegistry& registry)
{
    using DeclarativeUI::ElementRequest;
    using DeclarativeUI::SmartComponent;
    // The store's own elements need the store controller behind the preset
    // manager; without it their creation fails the build.
    registry.Register("soundstore", [](const ElementRequest& r) -> SmartComponent* {
        // The preset manager is read at creation time, so it may be set after registration but
        // must be there before the element is built. When it is null, SoundStore::Create throws
        // CException.
        return SoundStore::Create(r.title, r.builder.GetShared().mPresetManager);
    });
    registry.Register("pack-info-viewer", [](const ElementRequest& r) -> SmartComponent* {
        return PackInfoViewer::Create(r.title, r.builder.GetShared(), r.builder.GetShared().mPresetManager);
    });
    // This element and the two lists below also receive their XML node, from which StoreResultList
    // and its header read their attributes.
    registry.Register("purchasablepacksfilter", [](const ElementRequest& r) -> SmartComponent* {
        return PurchasablePacksFilter::Create(r.node, r.title, r.builder.GetShared());
    });
    registry.Register("storeresultlist", [](const ElementRequest& r) -> SmartComponent* {
        return StoreResultList::Create(r.node, r.title, r.builder.GetShared());
    });
    registry.Register("storeresultlistheader", [](const ElementRequest& r) -> SmartComponent* {
        return StoreResultListHeader::Create(r.node, r.title, r.builder.GetShared());
    });
}

} // namespace Korvane::JuceKorvaneLib
