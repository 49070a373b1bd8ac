/*
 * Feeds colours read from XML through the shared AColour table into JUCE's colour ids, and ties
 * the life of that table and the font table to this object.
 */
#include "jucekorvanelib/graphics/ALookAndFeel.h"

#include "jucekorvanelib/graphics/AColour.h"
#include "jucekorvanelib/graphics/AFont.h"

namespace Korvane::JuceKorvaneLib {

ALookAndFeel::~ALookAndFeel()
{
    if (!mOwnsTables)
        return;
    CSingleton<AColour>::Destroy();
    CSingleton<AFont>::Destroy();
}

bool ALookAndFeel::InitFromXML(const XmlNode* node, BasicShared& shared)
{
    BaseLookAndFeel::InitFromXML(node, shared, [](const std::string& name, const juce::Colour& colour) {
        AColour::GetInstance().SetColour(name, colour);
    });
    // Read after the base call, whose callback may have changed entries the loop looks up.
    const AColour& table = AColour::GetInstance();
    for (const auto& [name, ids] : CustomisableColours())
        for (int id : ids)
            setColour(id, table.GetColour(name));
    return true;
}

}  // namespace Korvane::JuceKorvaneLib
