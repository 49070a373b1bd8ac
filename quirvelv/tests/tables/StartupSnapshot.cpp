// Compiled as a unit of its own (outside the unity group): its namespace-scope
// snapshot is built while the program's static objects are initialised, in
// an order the test cannot choose.
#include "StartupSnapshot.h"

#include "cobwire/Result.h"
#include "jucekorvanelib/MultiColumnBrowser/SearchFilterType.h"
#include "jucekorvanelib/Preset/ProductTable.h"
#include "jucekorvanelib/PresetBrowser/PresetDatabaseSchema.h"
#include "jucekorvanelib/PresetBrowser/PresetListQuery.h"
#include "jucekorvanelib/DeclarativeUI/BuilderNames.h"
#include "jucekorvanelib/MultiColumnBrowser/MCBDispatcher.h"
#include "jucekorvanelib/graphics/ShadowEffectNames.h"
#include "jucekorvanelib/widgets/highlight/HighlightContainer.h"
#include "jucekorvanelib/widgets/highlight/HighlightMenu.h"
#include "jucekorvanelib/widgets/visuals/PolyVisualizer.h"
#include "jucekorvanelib/widgets/sliders/views/TextSlider.h"

using namespace Korvane::JuceKorvaneLib;

// Reads every value at the moment of the call and stores it as strings and counts of its own. The
// start-up snapshot therefore keeps what was visible then, whatever the sources hold later.
StartupSnapshot TakeSnapshot()
{
    namespace N = ShadowEffectNames;
    StartupSnapshot s;
    // The order matters, because the test picks a name by its index. Each pointer is turned into a
    // std::string, so none may be null at the time of the call.
    for (const char* name : {N::kDropShadow, N::kInnerShadow, N::kDualInnerShadow, N::kDropShadowAllowApproximation,
                             N::kInnerShadowOverChildren, N::kInnerShadowAllowApproximation,
                             N::kDualInnerShadowOverChildren, N::kDualInnerShadowAllowApproximation})
        s.shadowNames.emplace_back(name);
    const std::vector<std::string>& statements = PresetDatabaseSchema::TableStatements();
    s.statementCount = statements.size();
    // The guard keeps a table with fewer than 12 statements from being read out of range. During
    // start-up such a read could end the program before any test reports; the empty text becomes
    // an ordinary test failure instead.
    s.presetIdStatement = statements.size() > 11 ? statements[11] : std::string();
    // Positions are fixed: joins at 0, the presets query at 1, characteristics at 2. The test
    // checks the endings of 0 and 2.
    s.browserPieces = {PresetListQuery::PresetListJoins(), PresetListQuery::PresetsQuery(),
                       PresetListQuery::CharacteristicsOfOnePreset()};
    s.presetListHead = PresetListQuery::PresetListHead();
    s.lastFilterType = SearchFilterTypeToString(8);
    s.productRows = ProductTable().size();
    s.ownProductDisplayName = GetOwnProductDisplayName();
    s.variationEntries = ProductVariationTable().size();
    s.formerFolders = GetFormerProductFolders().size();
    s.resultNames = Korvane::Cobwire::kResultNames.size();
    s.unitAbbreviations = TextSlider::UnitAbbreviations().size();
    s.highlightContainerRoles = HighlightContainer::RoleNames();
    s.highlightMenuRoles = HighlightMenu::RoleNames();
    s.dispatcherRoles = MCBDispatcher::RoleNames();
    s.polyVisualizerRoles = PolyVisualizer::GetParamNames();
    for (const char* name : DeclarativeUI::PositionVariables::kAll)
        s.positionVariables.emplace_back(name);
    return s;
}

namespace {
// Initialised by running code before main, so an exception thrown inside TakeSnapshot here would
// terminate the program instead of failing a test.
const StartupSnapshot kTakenAtStartup = TakeSnapshot();
} // namespace

// Returns the stored object without building it on demand. Call it only after static
// initialisation, as the test body does; an initialiser in another unit could run before the
// object exists.
const StartupSnapshot& SnapshotTakenAtStartup() { return kTakenAtStartup; }
