#pragma once
// A rotary knob drawn in the OpenGL pass of the root view as coloured rings
// (track, value arc, pointer, range dots), unipolar or bipolar
// ("opengl_knob"). Values and mouse handling are the legacy slider's.
#include "jucekorvanelib/widgets/knobs/Slider.h"

namespace Korvane {

struct SOpenGLSliderAttribute
{
    juce::Colour discColour{0x00000000};
    bool bipolar = false;
};

class OpenGLSlider : public JuceKorvaneLib::Slider, public SOpenGLSliderAttribute
{
public:
    static JuceKorvaneLib::Slider* Create(const XmlNode* node, const std::string& title,
                                          JuceKorvaneLib::DeclarativeUI::IMidiAssignmentManager* midiManager,
                                          JuceKorvaneLib::DeclarativeUI::SShared& shared);

    OpenGLSlider(const std::string& title, const JuceKorvaneLib::SSliderAttribute& attributes,
                 JuceKorvaneLib::DeclarativeUI::IParameterControllerGenerator* generator, int paramId);
    ~OpenGLSlider() override;

    void RenderOpenGLContent() override;
    void SetValue(const float& viewValue) override;
    void UpdateViewFromModel(int paramId) override;
    // Draws the knob into the current viewport of the component's size
    // (projection included); the render pass calls it.
    void DrawKnob();

    static constexpr uint32_t kTrackColour = 0xFF252525;
    static constexpr uint32_t kGapColour = 0xFF373737;
};

}  // namespace Korvane
