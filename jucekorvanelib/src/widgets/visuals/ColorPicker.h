#pragma once
// A swatch filled with a colour. A click opens a colour selector in a
// call-out box; the chosen colour goes into a 4-byte data parameter (when the
// picker is bound to one: the ARGB value, little-endian) and out through the
// signal "ColorChanged" as lower-case hexadecimal text.
#include <cstdint>
#include <string>

#include <boost/signals2/signal.hpp>
#include <juce_gui_extra/juce_gui_extra.h>

#include "jucekorvanelib/DeclarativeUI/IViewControlled.h"
#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"

namespace Korvane {

class ColorPicker : public JuceKorvaneLib::DeclarativeUI::SmartComponent,
                    public JuceKorvaneLib::DeclarativeUI::IViewControlled,
                    public juce::ChangeListener
{
public:
    using SShared = JuceKorvaneLib::DeclarativeUI::SShared;

    // The factory function of "colorpicker"; throws CException.
    static ColorPicker* Create(const XmlNode* node, const std::string& title, SShared& shared);

    ColorPicker(const std::string& title, JuceKorvaneLib::DeclarativeUI::IParameterControllerGenerator* generator,
                int paramId, uint32_t colour);

    void mouseDown(const juce::MouseEvent& e) override;
    void changeListenerCallback(juce::ChangeBroadcaster* source) override;
    void UpdateViewFromModel(int paramId) override;

    uint32_t GetColour() const { return mColour; }
    // Lower-case hexadecimal without leading zeros ("0" for 0).
    static std::string ColourText(uint32_t argb);
    // The ARGB value of a 4-byte block; 0x00ffffff for any other size.
    static uint32_t ColourOfData(const uint8_t* data, int32_t size);
    // Takes the colour as a selector would give it.
    void TakeColour(juce::Colour colour);

private:
    void Refresh();

    boost::signals2::signal<void(const std::string&)> mColourChanged;
    uint32_t mColour = 0;
    int mParamId = -1;
};

}  // namespace Korvane
