#pragma once
// Three parameters of one slider held in the relation result = base + offset:
// a change of the offset recomputes the result, a change of the result or of
// the base recomputes the offset.
#include "jucekorvanelib/widgets/sliders/SliderFeatureBuilt.h"

namespace Korvane::JuceKorvaneLib {

class WithParamSum : public SliderFeature
{
public:
    // Out of line, so that the composed slider classes do not inline them.
    WithParamSum();
    ~WithParamSum() override;
    enum SumOffsetType : int { kPositive = 0, kNegative = 1, kBipolar = 2 };

    void SetAttributes(const XmlNode* node, const std::string& name, SShared& shared, const SliderParameters& params);
    void UpdateViewFromModel(int paramId);

    int mBaseParamIdx = -1;
    int mOffsetParamIdx = -1;
    int mResultParamIdx = 0;
    int mOffsetType = kBipolar;
    bool mMappedValues = false;
    bool mUpdatingResult = false;
    bool mUpdatingOffset = false;

private:
    float GetBaseValue();
    float Plain(int index, float x);
    float Norm(int index, float x);
};

template <>
inline constexpr bool kFeatureBuilt<WithParamSum> = true;

}  // namespace Korvane::JuceKorvaneLib
