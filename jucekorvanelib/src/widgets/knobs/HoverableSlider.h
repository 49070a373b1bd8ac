#pragma once
// A film-strip knob that grows under the mouse ("hoverable_knob"): the
// normal strip is drawn centred at its size relative to the larger hover
// strip, which is drawn whole while the mouse is over the knob. Hits are
// limited to a circle and, for the knob and vertical fader styles, to opaque
// pixels.
#include "jucekorvanelib/widgets/knobs/Slider.h"

namespace Korvane::JuceKorvaneLib {

class HoverableSlider : public Slider
{
public:
    static Slider* Create(const XmlNode* node, const std::string& title,
                          DeclarativeUI::IMidiAssignmentManager* midiManager, DeclarativeUI::SShared& shared);

    HoverableSlider(const std::string& title, const SSliderAttribute& attributes,
                    DeclarativeUI::IParameterControllerGenerator* generator, int paramId);
    ~HoverableSlider() override;

    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    bool hitTest(int x, int y) override;
    void PaintContent(juce::Graphics& g) override;

    const std::string& GetCurrentKey() const { return mKey; }
    float GetHitRadius() const { return mHitRadius; }
    // Where the frame of the current key is drawn.
    juce::Rectangle<int> GetImageBox() const;

private:
    std::string mKey = "image";
    float mHitRadius = 1.0f;
};

}  // namespace Korvane::JuceKorvaneLib
