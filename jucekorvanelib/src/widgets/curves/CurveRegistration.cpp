/*
 * Binds the element names of the UI description to the functions that build the curve widgets.
 * Registration builds nothing: each creator runs when an element is requested, and passes the
 * node, the title and the builder's shared state to the widget's own Create. Only the velocity
 * curve editor has to choose between two classes, and it does so at that moment, from the
 * builder's product, slot and instrument.
 */
#include "jucekorvanelib/widgets/curves/CurveRegistration.h"

#include "jucekorvanelib/DeclarativeUI/ComponentFactory.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilder.h"
#include "jucekorvanelib/widgets/curves/BasicCurveEditor.h"
#include "jucekorvanelib/widgets/curves/BrowsableVelocityEditor.h"
#include "jucekorvanelib/widgets/curves/CurveEditor.h"
#include "jucekorvanelib/widgets/curves/DeprecatedCurveEditors.h"
#include "jucekorvanelib/widgets/curves/DrelwinWaveDrawer.h"
#include "jucekorvanelib/widgets/curves/Histogram.h"
#include "jucekorvanelib/widgets/curves/MiniFileBrowser.h"
#include "jucekorvanelib/widgets/curves/NoteCurveEditor.h"

namespace Korvane::JuceKorvaneLib {

// Names must match the spelling used in the UI description; the existing ones mix hyphens,
// underscores and run-together words.
void RegisterCurveElements(DeclarativeUI::ElementRegistry& registry, bool legacyVelocityEditor)
{
    using DeclarativeUI::ElementRequest;
    using DeclarativeUI::SmartComponent;
    // The creators' errors reach the builder, which fails the build.
    registry.Register("curve-small-view", [](const ElementRequest& r) -> SmartComponent* {
        return CurveSmallView::Create(r.node, r.title, r.builder.GetShared());
    });
    registry.Register("curve-editor", [](const ElementRequest& r) -> SmartComponent* {
        return CurveEditor::Create(r.node, r.title, r.builder.GetShared());
    });
    registry.Register("histogram", [](const ElementRequest& r) -> SmartComponent* {
        return Histogram::Create(r.node, r.title, r.builder.GetShared());
    });
    registry.Register("drelwin-wavedrawer", [](const ElementRequest& r) -> SmartComponent* {
        return DrelwinWaveDrawer::Create(r.node, r.title, r.builder.GetShared());
    });
    registry.Register("browsablevelocityeditor", [](const ElementRequest& r) -> SmartComponent* {
        return BrowsableVelocityEditor::Create(r.node, r.title, r.builder.GetShared());
    });
    registry.Register("mini_file_browser", [](const ElementRequest& r) -> SmartComponent* {
        return MiniFileBrowser::Create(r.node, r.title, r.builder.GetShared());
    });
    registry.Register("notecurveeditor", [](const ElementRequest& r) -> SmartComponent* {
        return NoteCurveEditor::Create(r.node, r.title, r.builder.GetShared());
    });
    registry.Register("basiccurveeditor", [](const ElementRequest& r) -> SmartComponent* {
        return BasicCurveEditor::Create(r.node, r.title, r.builder.GetShared());
    });
    // The flag is captured by value because the creator can run long after this function has
    // returned. The explicit return type is needed here, as the two branches return pointers to
    // different classes.
    registry.Register("velocitycurveeditor", [legacyVelocityEditor](const ElementRequest& r) -> SmartComponent* {
        // Either condition is enough: the slot and instrument test does not look at the flag, so
        // it can pick the older editor even when legacyVelocityEditor is false.
        if (DeclarativeUI::BuildsLegacyWidgets(legacyVelocityEditor, r.builder.GetProductName()) ||
            DeclarativeUI::IsLegacySlotInstrument(r.builder.GetShared().mSlotIndex, r.builder.GetInstrumentName()))
            return DeprecatedVelocityCurveEditor::Create(r.node, r.title, r.builder.GetShared());
        return VelocityCurveEditor::Create(r.node, r.title, r.builder.GetShared());
    });
}

}  // namespace Korvane::JuceKorvaneLib
