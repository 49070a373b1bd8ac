#pragma once
// The process-wide look-and-feel of the editor, whose colours live in the
// colour table. Its destruction also deletes the colour and font tables.
#include "basictools/Singleton.h"
#include "jucekorvanelib/graphics/BaseLookAndFeel.h"

namespace Korvane::JuceKorvaneLib {

class ALookAndFeel : public BaseLookAndFeel, public CSingleton<ALookAndFeel>
{
public:
    ALookAndFeel() : BaseLookAndFeel(std::string()) {}
    ~ALookAndFeel() override;

    using BaseLookAndFeel::InitFromXML;
    // Colours go to the colour table, then every customisable colour reaches JUCE.
    bool InitFromXML(const XmlNode* node, BasicShared& shared) override;
};

}  // namespace Korvane::JuceKorvaneLib
