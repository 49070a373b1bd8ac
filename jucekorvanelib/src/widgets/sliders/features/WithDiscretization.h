#pragma once
// A drag moves the value in a fixed number of equal steps of the display
// range (the grid is anchored at display value 0), optionally only while
// given modifier keys or mouse buttons are held.
#include "jucekorvanelib/widgets/sliders/SliderFeatureBuilt.h"

namespace Korvane::JuceKorvaneLib {

class WithDiscretization : public SliderFeature
{
public:
    // Out of line, so that the composed slider classes do not inline them.
    WithDiscretization();
    ~WithDiscretization() override;
    static void DescribeAttributes(AttributeDescriptionMap& m);
    void SetAttributes(const XmlNode* node, const std::string& name, SShared& shared);
    SliderNewValue ComputeNewValue(float base, float delta, int paramId);

    int mNbSteps = -1;
    int mOnlyOnModifiers = 0;
};

template <>
inline constexpr bool kFeatureBuilt<WithDiscretization> = true;

}  // namespace Korvane::JuceKorvaneLib
