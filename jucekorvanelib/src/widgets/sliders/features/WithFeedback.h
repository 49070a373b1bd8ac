#pragma once
// WithFeedback shows a value the engine feeds back (the entry titled
// "feedback"): a marker or a range for an ordinary parameter, or, for a data
// parameter carrying float or byte samples, a band (minimum, maximum, mean)
// over a history of samples. An optional entry titled "assigned" switches the
// display on and off and can hide the slider. WithSecondaryParam lets one
// slider edit a second parameter (entry "secondary") with Shift or the right
// button, optionally drawing it as a second marker.
#include <cstdint>
#include <string>
#include <vector>

#include "jucekorvanelib/widgets/sliders/Sliders.h"

namespace Korvane::JuceKorvaneLib {

using DeclarativeUI::DataView;

enum class FeedbackDataType : int { Float = 0, Byte = 1 };

class WithFeedback : public SliderFeature
{
public:
    // Out of line, so that the composed slider classes do not inline them.
    WithFeedback();
    ~WithFeedback() override;
    static FeedbackDataType ParseDataType(const std::string& text, const std::string& name);
    static void DescribeAttributes(AttributeDescriptionMap& m);
    void SetAttributes(const XmlNode* node, const std::string& name, SShared& shared, const SliderParameters& params);
    void PaintContent(juce::Graphics& g);
    void UpdateViewFromModel(int paramId);
    void SetAssigned(bool assigned);

    bool mFeedbackReverse = false;
    bool mHideMainParam = false;
    uint32_t mSmoothWindow = 0;
    bool mOverModulation = false;
    FeedbackDataType mDataType = FeedbackDataType::Float;
    uint64_t mDataOffset = 0;
    uint64_t mCurrentDataOffset = 0;
    uint64_t mDataSize = 0;
    uint64_t mHistorySize = 0;
    juce::Colour mFeedbackColor{0xffff0000u};
    bool mHideSliderIfNotAssigned = false;
    bool mAssigned = true;
    bool mDisplaySpan = false;
    bool mSmoothSpan = false;
    int mFeedbackParamIdx = -1;
    int mAssignedParamIdx = -1;
    // Zero until the attributes are read, which set the three values to -1
    // (no feedback shown).
    FeedbackBand mBand{0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    std::vector<float> mHistory;
    bool mUseAssignParamAsData = false;
    std::size_t mDestIndex = 0;

protected:
    // The bytes of the current sample window (the whole block when the
    // window does not fit).
    DataView Window(const DataView& block) const;
    void DrawSingle(juce::Graphics& g, float v, int feedbackId);
    void ClearHistory();
};

class WithSecondaryParam : public SliderFeature
{
public:
    // Out of line, so that the composed slider classes do not inline them.
    WithSecondaryParam();
    ~WithSecondaryParam() override;
    static void DescribeAttributes(AttributeDescriptionMap& m);
    void SetAttributes(const XmlNode* node, const std::string& name, SShared& shared, const SliderParameters& params);
    bool HandleMouseEvent(int kind, const juce::MouseEvent& e, int& paramId);
    float GetDragSensitivity(const juce::MouseEvent& e, int paramId);
    void PaintContent(juce::Graphics& g);
    void UpdateViewFromModel(int paramId);
    void GetParamDisplayInfos(std::vector<TooltipContent>& list);

    juce::Colour mSecondaryColor{0xffffffffu};
    bool mShowBothParams = false;
    bool mHideSecondaryTooltip = false;
    int mSecondaryParamIdx = 0;
    bool mSecondaryActive = false;
    float mLastSecondaryValue = -1.0f;
};

}  // namespace Korvane::JuceKorvaneLib

// After the classes: the combination list includes the modulation display,
// which derives from WithFeedback.
#include "jucekorvanelib/widgets/sliders/SliderFeatureBuilt.h"

namespace Korvane::JuceKorvaneLib {

template <>
inline constexpr bool kFeatureBuilt<WithFeedback> = true;
template <>
inline constexpr bool kFeatureBuilt<WithSecondaryParam> = true;

}  // namespace Korvane::JuceKorvaneLib
