/*
 * Connects the MIDI configuration element names of a GUI description to the code that makes their
 * widgets: the toolbar menu through a lambda that takes what it needs from the requesting builder,
 * the two result list elements through their own Create functions.
 */
#include "jucekorvanelib/widgets/midiconfig/MidiConfigRegistration.h"

#include "jucekorvanelib/DeclarativeUI/BuilderRegistries.h"
#include "jucekorvanelib/Midi/MidiAssignmentResultList.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilder.h"
#include "jucekorvanelib/Utils/XMLUtils.h"
#include "jucekorvanelib/widgets/midiconfig/KorvaneToolbarMidiConfig.h"

namespace Korvane::JuceKorvaneLib {

void RegisterMidiConfigElements(DeclarativeUI::ElementRegistry& registry)
{
    using DeclarativeUI::ElementRequest;
    using DeclarativeUI::SmartComponent;
    registry.Register("toolbar_midiconfig", [](const ElementRequest& r) -> SmartComponent* {
        DeclarativeUI::SShared& shared = r.builder.GetShared();
        // The attribute may name a string constant instead of the extension itself: MIDI_EXTENSION
        // becomes "kmidi" when the GUI defines that constant.
        const std::string extension =
            shared.ResolveText(GetStringAttribute("extension", r.node, shared.GetStyle(r.node), ""),
                               shared.mStringConstants);
        // The builder is passed a second time as the generator; without it the widget would hand
        // its assignments to no parameter.
        return new KorvaneToolbarMidiConfig(r.title, r.builder.GetMidiAssignmentManager(), extension,
                                            &r.builder.GetShared(), &r.builder);
    });
    registry.Register("midiassignmentresultlist", &MidiAssignmentResultList::Create);
    registry.Register("midiassignmentresultlistheader", &MidiAssignmentResultListHeader::Create);
}

}  // namespace Korvane::JuceKorvaneLib
