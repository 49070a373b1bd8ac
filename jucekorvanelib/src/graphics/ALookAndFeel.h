#pragma once
// The process-wide look-and-feel of the editor, whose colours live in the
// colour table. Its destruction also deletes the colour and font tables. A
// look-and-feel derived from it for one window leaves the tables alone.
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

protected:
    // For a derived look-and-feel of one window: its end keeps the process's
    // colour and font tables, which the editor still draws with.
    struct KeepTables
    {
    };
    explicit ALookAndFeel(KeepTables) : BaseLookAndFeel(std::string()), mOwnsTables(false) {}

private:
    bool mOwnsTables = true;
};

}  // namespace Korvane::JuceKorvaneLib
