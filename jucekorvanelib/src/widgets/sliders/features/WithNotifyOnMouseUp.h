#pragma once
// Copies the slider's value into a second parameter (the entry titled
// "secondary") when the mouse is released, and that parameter's default on a
// double click.
#include "jucekorvanelib/widgets/sliders/SliderFeatureBuilt.h"

namespace Korvane::JuceKorvaneLib {

class WithNotifyOnMouseUp : public SliderFeature
{
public:
    // Out of line, so that the composed slider classes do not inline them.
    WithNotifyOnMouseUp();
    ~WithNotifyOnMouseUp() override;
    void SetAttributes(const XmlNode* node, const std::string& name, SShared& shared, const SliderParameters& params);
    bool HandleMouseEvent(int kind, const juce::MouseEvent& e, int& paramId);

    int mTargetParamIdx = 0;
};

template <>
inline constexpr bool kFeatureBuilt<WithNotifyOnMouseUp> = true;

}  // namespace Korvane::JuceKorvaneLib
