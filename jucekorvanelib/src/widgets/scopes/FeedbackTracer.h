#pragma once
// The recent history of a value the engine sends back in blocks (32-bit
// floats or bytes of a data parameter) as a line scrolling from right to
// left over a grid: the history is kept compressed in straight segments of
// at most 8 values, and the line is drawn by the shader program
// "common/FeedbackTracer" in the editor's OpenGL pass.
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "jucekorvanelib/DeclarativeUI/IViewControlled.h"

namespace Korvane::JuceKorvaneLib {

class FeedbackTracer : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled
{
public:
    static constexpr std::size_t kMaxVertices = 1024;
    static constexpr uint64_t kMaxGridCount = 254;

    static FeedbackTracer* Create(const XmlNode* node, const std::string& title, DeclarativeUI::SShared& shared);
    FeedbackTracer(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator, int paramId);
    ~FeedbackTracer() override;

    void ReadAttributes(const XmlNode* node, DeclarativeUI::SShared& shared);

    void UpdateAfterChildrenLoading() override;
    void UpdateViewFromModel(int paramId) override;
    // Another parameter for the trace: the old one's history goes.
    void OnParamSwitched(std::size_t index, int id) override;
    void PaintContent(juce::Graphics& g) override;
    void RenderOpenGLContent() override;

    // Appends new values to the compressed history; true when a new frame
    // is wanted.
    bool Append(const std::vector<float>& values);
    // The vertices of the line (x, y pairs, y upwards) for a W x H
    // component, at most 1024 points; the last entry is not part of it.
    std::vector<float> Vertices(float W, float H) const;
    float ValueToHeight(float v, float H) const;
    void ResetFeedback();

    const std::deque<std::pair<float, float>>& GetHistory() const { return mHistory; }
    uint64_t GetReceivedCount() const { return mReceivedCount; }
    uint64_t GetHistorySize() const { return mHistorySize; }
    float GetConstantValue() const { return mConstantValue; }
    bool IsBipolar() const { return mBipolar; }
    int GetFrameRequests() const { return mFrameRequests; }
    // The points of the line the OpenGL pass draws.
    std::size_t GetShownPointCount();
    // The alpha factor of vertical grid line i.
    float GridAlpha(uint64_t i) const;

    using IViewControlled::RegisterSignalImpl;
    using IViewControlled::RegisterSlotImpl;
    bool RegisterSignalImpl(const std::string& name) override { return SmartComponent::RegisterSignalImpl(name); }
    bool RegisterSlotImpl(const std::string& name) override { return SmartComponent::RegisterSlotImpl(name); }

private:
    float Thickness(float W) const;
    // No value left, neither in the history nor in the line drawn.
    void EmptyHistory();

    juce::Colour mFeedbackColour{0xFFFF0000};
    juce::Colour mCenterColour{0x00FFFFFF};
    juce::Colour mGridColour{0x00FFFFFF};
    juce::Colour mGraduationColour{0x00FFFFFF};
    float mLineThickness = 1.0f;
    bool mThicknessRelativeToWidth = true;
    int64_t mLastFrameTime = 0;
    float mTime = 0.0f;
    float mTimeOffset = 0.0f;
    bool mByteData = false;
    uint64_t mReceivedCount = 0;
    std::deque<std::pair<float, float>> mHistory;
    uint64_t mHistorySize = 0;
    float mConstantValue = -1.0f;
    bool mPretty = true;
    bool mPrettyDoubleGradient = false;
    bool mBipolar = false;
    bool mShowFeedback = true;
    bool mWithAlpha = false;
    bool mWithAlphaDoubleGradient = false;
    bool mGraduationGradient = false;
    float mGlowSize = 0.0f;
    bool mPulse = false;
    uint64_t mHorizontalGrid = 1;
    uint64_t mVerticalGrid = 1;
    int mFrameRequests = 0;
    std::vector<float> mValues;  // the block being appended
    // The line for the OpenGL pass, handed over after each change.
    std::mutex mShownMutex;
    std::vector<juce::Point<float>> mShown;
    float mShownWidth = 0, mShownHeight = 0, mShownScale = 1;
};

}  // namespace Korvane::JuceKorvaneLib
