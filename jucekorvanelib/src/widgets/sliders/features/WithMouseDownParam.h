#pragma once
// Sets a second parameter (the entry titled "mouse-down-param") to 1 while
// the mouse button is down on the slider and to 0 on release.
#include "jucekorvanelib/widgets/sliders/SliderFeatureBuilt.h"

namespace Korvane::JuceKorvaneLib {

class WithMouseDownParam : public SliderFeature
{
public:
    // Out of line, so that the composed slider classes do not inline them.
    WithMouseDownParam();
    ~WithMouseDownParam() override;
    void SetAttributes(const XmlNode* node, const std::string& name, SShared& shared, const SliderParameters& params);
    bool HandleMouseEvent(int kind, const juce::MouseEvent& e, int& paramId);

    int mMouseDownParamIdx = 0;
};

template <>
inline constexpr bool kFeatureBuilt<WithMouseDownParam> = true;

}  // namespace Korvane::JuceKorvaneLib
