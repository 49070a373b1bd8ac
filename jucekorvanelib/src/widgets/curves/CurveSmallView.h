#pragma once
// A curve held in a data parameter (one float in [-1, 1] per point, +1 at the
// top), drawn as a line with, when their parameters are bound, the recent
// positions of up to 32 voices (a dot per voice and fading history lines),
// a playhead whose tail fades along the curve, and a stepped look. The curve
// editor derives from it and adds the drawing tools.
#include <cstdint>
#include <string>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "jucekorvanelib/DeclarativeUI/IViewControlled.h"

namespace Korvane::JuceKorvaneLib {

class CurveSmallView : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled
{
public:
    static constexpr int kVoices = 32;
    static constexpr int kMaxAge = 100;

    CurveSmallView(const std::string& name, const std::vector<int>& ids, const std::vector<std::string>& titles,
                   juce::Colour colour, DeclarativeUI::IParameterControllerGenerator* generator);
    ~CurveSmallView() override;

    // "curve-small-view": the parameter list (titled "Curve", "Remanence",
    // "Quantization", "Tracking", "Active") and "color".
    static CurveSmallView* Create(const XmlNode* node, const std::string& name, DeclarativeUI::SShared& shared);

    // The colour with each of red, green and blue moved towards white.
    static juce::Colour Lighten(juce::Colour colour);
    // Q of a step index of the quantization parameter (1..7), else 0.
    static int QuantStepOfIndex(int index);

    bool IsCurveParamDataValid();
    void UpdateRemanence();

    void UpdateAfterChildrenLoading() override;
    void PaintContent(juce::Graphics& g) override;
    void UpdateViewFromModel(int paramId) override;

    using IViewControlled::RegisterSignalImpl;
    using IViewControlled::RegisterSlotImpl;
    bool RegisterSignalImpl(const std::string& name) override { return SmartComponent::RegisterSignalImpl(name); }
    bool RegisterSlotImpl(const std::string& name) override { return SmartComponent::RegisterSlotImpl(name); }

    // ---- what the tests and the editor read ----
    int GetPointCount() const { return mPointCount; }
    int GetHistoryLength() const { return mHistoryLength; }
    int GetQuantStep() const { return mQuantStep; }
    const std::vector<int32_t>& GetAges() const { return mAges; }
    int GetDirection() const { return mDirection; }
    int GetHeadIndex() const { return mHeadIndex; }
    const juce::Path& GetCurvePath() const { return mCurvePath; }
    const std::vector<juce::Path>& GetHistoryPaths() const { return mHistoryPaths; }
    const juce::Path& GetDotsPath() const { return mDotsPath; }
    const juce::ColourGradient& GetTrackingGradient() const { return mTrackingGradient; }
    const std::vector<float>& GetValues() const { return mValues; }
    // The quantized index of a curve index.
    int QuantizedIndex(int i) const;
    // The pixel row of a value.
    int YOf(float v) const;
    // The alpha of a tracking age.
    static uint8_t AlphaOfAge(int32_t age);

protected:
    // Copies the curve parameter's bytes into mValues (when the size is right).
    virtual void LoadValues();
    void UpdateQuantization();
    float ValueAt(int i) const { return mValues[static_cast<std::size_t>(i)]; }
    int IndexOfX(float x) const;

    juce::Path mCurvePath;
    std::vector<juce::Path> mHistoryPaths;
    juce::Path mDotsPath;
    int mPointCount = 0;
    float mHalfSpan = 0.0f;
    int mHistoryLength = 0;
    int mQuantStep = 0;
    std::vector<int32_t> mAges;
    int mDirection = 0;
    int mHeadIndex = 0;
    int mReferenceHeight = 0;
    juce::Colour mColour;
    juce::Colour mLightColour;
    juce::ColourGradient mTrackingGradient;
    bool mActive = true;
    int mCurveParamId = -1;
    int mRemanenceParamId = -1;
    int mQuantizationParamId = -1;
    int mTrackingParamId = -1;
    int mActiveParamId = -1;
    // The curve values as last read (or, in the editor, as being drawn).
    std::vector<float> mValues;

private:
    void UpdateTracking();
};

}  // namespace Korvane::JuceKorvaneLib
