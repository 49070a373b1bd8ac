#pragma once
// An on/off switch past one end of the slider's travel: when the value rests
// at the end and the drag keeps pushing, a second parameter (the entry titled
// "Switch") is set to its "on" value; while on, the slider shows the switch
// image instead of its value and dragging back turns it off.
#include "jucekorvanelib/widgets/sliders/SliderFeatureBuilt.h"

namespace Korvane::JuceKorvaneLib {

class WithSwitch : public SliderFeature
{
public:
    // Out of line, so that the composed slider classes do not inline them.
    WithSwitch();
    ~WithSwitch() override;
    static void DescribeAttributes(AttributeDescriptionMap& m);
    void SetAttributes(const XmlNode* node, const std::string& name, SShared& shared, const SliderParameters& params);
    bool HandleMouseEvent(int kind, const juce::MouseEvent& e, int& paramId);
    void UpdateViewFromModel(int paramId);
    void PaintContent(juce::Graphics& g);
    void GetParamDisplayInfos(std::vector<TooltipContent>& list);

    bool mSwitchActive = false;
    bool mSwitchOnMin = true;
    float mOnState = 1.0f;
    float mOffState = 0.0f;
    std::string mTooltipOn;
    std::string mTooltipOff;
    float mSwitchSensitivity = 0.0f;
    int mSwitchParamIdx = -1;
    float mSwitchAnchor = 0.0f;

private:
    float Pointer(const juce::MouseEvent& e);
    void SetSwitch(bool on, float pointer);
};

template <>
inline constexpr bool kFeatureBuilt<WithSwitch> = true;

}  // namespace Korvane::JuceKorvaneLib
