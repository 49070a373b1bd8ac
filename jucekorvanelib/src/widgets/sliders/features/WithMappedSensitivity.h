#pragma once
// The drag sensitivity depends on where the value is: a value mapping turns
// the value (or its distance from the default) into a sensitivity between a
// minimum and a maximum.
#include "jucekorvanelib/widgets/sliders/SliderFeatureBuilt.h"

namespace Korvane::JuceKorvaneLib {

class WithMappedSensitivity : public SliderFeature
{
public:
    // Out of line, so that the composed slider classes do not inline them.
    WithMappedSensitivity();
    ~WithMappedSensitivity() override;
    static void DescribeAttributes(AttributeDescriptionMap& m);
    void SetAttributes(const XmlNode* node, const std::string& name, SShared& shared);
    float GetDragSensitivity(const juce::MouseEvent& e, int paramId);

    bool mBipolarSensitivity = false;
    // Until the attributes are read: linear over 0..1, each position its own
    // sensitivity.
    MappingTools::MappingHolder mSensitivityMapping{0.0f, 1.0f, 1, 1.0f};
};

template <>
inline constexpr bool kFeatureBuilt<WithMappedSensitivity> = true;

}  // namespace Korvane::JuceKorvaneLib
