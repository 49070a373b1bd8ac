#pragma once
// A double click resets the value to a configured value instead of the
// parameter's default (Ctrl + double click keeps the slider's own behaviour).
#include "jucekorvanelib/widgets/sliders/SliderFeatureBuilt.h"

namespace Korvane::JuceKorvaneLib {

class WithCustomResetValue : public SliderFeature
{
public:
    // Out of line, so that the composed slider classes do not inline them.
    WithCustomResetValue();
    ~WithCustomResetValue() override;
    static void DescribeAttributes(AttributeDescriptionMap& m);
    void SetAttributes(const XmlNode* node, const std::string& name, SShared& shared);
    bool HandleMouseEvent(int kind, const juce::MouseEvent& e, int& paramId);

    float mResetValue = 0.5f;
    bool mUseCustomReset = true;
};

template <>
inline constexpr bool kFeatureBuilt<WithCustomResetValue> = true;

}  // namespace Korvane::JuceKorvaneLib
