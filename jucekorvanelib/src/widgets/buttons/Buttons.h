#pragma once
// The button factory and composer: an "ibutton" element becomes a plain
// IButton or an IButton with one feature mixed in, chosen by its "type".
#include <string>

#include "jucekorvanelib/widgets/buttons/IButton.h"
#include "jucekorvanelib/Midi/MidiAssignmentManagerFwd.h"

namespace Korvane::JuceKorvaneLib {

// The base of the button features; a feature reaches its button only
// through GetOwner.
class ButtonFeature
{
public:
    virtual ~ButtonFeature() = default;
    virtual IButton& GetOwner() = 0;
    virtual const IButton& GetOwner() const = 0;
};

// The combination tags.
struct MouseGroupButton {};
struct ToggleSwitch {};
struct IconButton {};
struct IncrementButton {};

// Builds the button of an "ibutton" element (the caller owns it); throws
// CException "IButton: Button unknown type='<type>'" for an unknown type.
IButton* CreateButtonFromXML(const XmlNode* node, const std::string& name,
                             DeclarativeUI::IMidiAssignmentManager* midiManager, DeclarativeUI::SShared& shared);

}  // namespace Korvane::JuceKorvaneLib
