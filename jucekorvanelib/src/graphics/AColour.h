#pragma once
// The process-wide table of named look-and-feel colours and the colour text
// syntax shared by every colour attribute of the GUI descriptions:
//   mix(colourA,colourB,amount)   colourA moved towards colourB by amount (0..1)
//   CONSTANT/alpha                a colour constant with its alpha scaled (0..100)
//   constant, JUCE colour name, #RRGGBB, #AARRGGBB, 0xAARRGGBB, RRGGBB
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include <juce_graphics/juce_graphics.h>

#include "jucekorvanelib/Utils/BasicShared.h"
#include "jucekorvanelib/Utils/XMLUtils.h"
#include "basictools/Singleton.h"

namespace Korvane::JuceKorvaneLib {

class AColour : public CSingleton<AColour>
{
public:
    AColour();
    ~AColour() override = default;

    // The named entry; an unknown name logs and gives opaque red.
    juce::Colour GetColour(const std::string& name) const;
    // Replaces an existing entry; an unknown name throws (entries are never created).
    void SetColour(const std::string& name, const juce::Colour& colour);
    const std::map<std::string, juce::Colour>& GetAll() const { return mColours; }

    // JUCE colour names and hexadecimal texts; never throws.
    static std::optional<juce::Colour> StringToColour(std::string_view text);
    static juce::Colour ParseColourOrThrow(std::string_view text);
    // The full syntax with the constants and text resolution of the build context.
    static juce::Colour ParseColour(const BasicShared& shared, std::string_view text);
    static juce::Colour GetColourFromAttribute(const XmlAttribute* attribute, const BasicShared& shared);
    static juce::Colour GetColourAttribute(std::string_view name, const XmlNode* node, const XmlNode* style,
                                           juce::Colour defaultColour, const BasicShared& shared);
    static juce::Colour GetRequiredColourAttribute(std::string_view name, const XmlNode* node,
                                                   const XmlNode* style, const BasicShared& shared,
                                                   std::string_view context);

private:
    std::map<std::string, juce::Colour> mColours;
};

}  // namespace Korvane::JuceKorvaneLib
