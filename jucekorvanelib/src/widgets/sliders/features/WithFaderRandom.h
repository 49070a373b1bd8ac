#pragma once
// A fader that also shows a randomisation: a band of +/- the random amount
// around the value and a marker where the randomised value would land. The
// amount, the deviation and a lock come from three further parameters.
#include "jucekorvanelib/widgets/sliders/features/WithFader.h"

namespace Korvane::JuceKorvaneLib {

class WithFaderRandom : public WithFader
{
public:
    // Out of line, so that the composed slider classes do not inline them.
    WithFaderRandom();
    ~WithFaderRandom() override;
    // The random fader combinations describe no attribute of their own.
    static void DescribeAttributes(AttributeDescriptionMap&) {}
    void SetAttributes(const XmlNode* node, const std::string& name, SShared& shared, const SliderParameters& params);
    void UpdateViewFromModel(int paramId);
    void PaintContent(juce::Graphics& g);
    // Where the randomised value lands for the painted value v (snapped to
    // the discrete values of the painted parameter).
    float GetMarkerValue(float v);
    // Inverse cumulative distribution of the triangular distribution on
    // [low, high] with its mode at 0 (low <= 0 <= high).
    static float TriangularInverseCdf(float u, float low, float high);

    int mRandAmountParamIdx = -1;
    int mDeviationParamIdx = -1;
    int mRandLockParamIdx = -1;
    float mRandAmount = 0.0f;
    float mDeviation = 0.0f;
    bool mRandLocked = false;
    bool mTriangleRandom = false;
    bool mShowRandomBackground = true;
    bool mScaledRandAmount = true;
    juce::Colour mRandColour{0x00000000u};
    juce::Colour mRandFaderColour{0x00000000u};
};

template <>
inline constexpr bool kFeatureBuilt<WithFaderRandom> = true;

}  // namespace Korvane::JuceKorvaneLib
