#pragma once
// The value of the slider's parameters stays between a lower and an upper
// limit that follow two other parameters of the same slider, each shifted by
// a margin.
#include "jucekorvanelib/widgets/sliders/SliderFeatureBuilt.h"

namespace Korvane::JuceKorvaneLib {

class WithParamConstrainer : public SliderFeature
{
public:
    // Out of line, so that the composed slider classes do not inline them.
    WithParamConstrainer();
    ~WithParamConstrainer() override;
    static void DescribeAttributes(AttributeDescriptionMap& m);
    void SetAttributes(const XmlNode* node, const std::string& name, SShared& shared, const SliderParameters& params);
    void UpdateViewFromModel(int paramId);
    SliderNewValue ComputeNewValue(float base, float delta, int paramId);
    // Used by panels that pair a minimum and a maximum slider after the build.
    void SetConstrainUpperParamIdx(int index);
    void SetConstrainLowerParamIdx(int index);

    float mUpperMargin = 0.0f;
    float mLowerMargin = 0.0f;
    int mUpperParamIdx = -1;
    int mLowerParamIdx = -1;
    float mUpperLimit = 1.0f;
    float mLowerLimit = 0.0f;
};

template <>
inline constexpr bool kFeatureBuilt<WithParamConstrainer> = true;

}  // namespace Korvane::JuceKorvaneLib
