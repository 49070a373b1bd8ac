/*
 * Supplies the quick-edit widgets with the tooltip glyph font and with declared parameter lists
 * that carry the build's controller generator.
 */
#include "jucekorvanelib/widgets/modulation/ModulationSupport.h"

#include "jucekorvanelib/DeclarativeUI/ParametersAttributes.h"
#include "jucekorvanelib/graphics/AFont.h"

namespace Korvane::JuceKorvaneLib::ModulationSupport {

juce::Font IconFont(float height)
{
    // An exception from the font lookup stops here, so a tooltip is still built with its glyph at
    // the requested height.
    try {
        return AFont::GetInstance().GetFont("Korvane.ttf").withHeight(height);
    } catch (const std::exception&) {
        return juce::Font(height);
    }
}

DeclarativeUI::ParamList DeclaredList(const XmlNode* node, const std::string& name, DeclarativeUI::SShared& shared)
{
    DeclarativeUI::ParamList list(DeclarativeUI::GetParametersAttributes(node, name, shared));
    list.generator = shared.mControllerGenerator;
    return list;
}

}  // namespace Korvane::JuceKorvaneLib::ModulationSupport
