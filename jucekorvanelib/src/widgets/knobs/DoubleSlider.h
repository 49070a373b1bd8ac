#pragma once
// The legacy slider bound to two parameters ("double_knob", "double_fader"):
// a plain drag edits the first, a drag started with Shift or the right
// button edits the second, and the release shows the first again.
#include "jucekorvanelib/widgets/knobs/Slider.h"

namespace Korvane::JuceKorvaneLib {

class DoubleSlider : public Slider
{
public:
    // A non-zero "discrete-value-offset" needs discrete parameters: a
    // continuous second parameter with one fails the build here.
    static Slider* Create(const XmlNode* node, const std::string& title,
                          DeclarativeUI::IMidiAssignmentManager* midiManager, DeclarativeUI::SShared& shared);

    DoubleSlider(const std::string& title, const SSliderAttribute& attributes,
                 DeclarativeUI::IParameterControllerGenerator* generator, int paramId);
    ~DoubleSlider() override;

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    float GetDragSensitivity(const juce::MouseEvent& e) override;

    // Makes the parameter at `index` (0 or 1) the one the slider edits and shows.
    void SelectParam(int index);
    // The parameter that index 1 names and whether the offset suits it.
    bool AcceptsOffsetFor(std::size_t index) const;

private:
    void SelectForEvent(const juce::MouseEvent& e);
};

}  // namespace Korvane::JuceKorvaneLib
