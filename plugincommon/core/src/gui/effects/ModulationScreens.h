#pragma once
// The modulation effects' screens: one period of a sine drawn twice with a
// horizontal offset. The flanger ("flangerscreen") moves the second copy with
// its delay and shades the area between the wave and the centre line by the
// feedback; the chorus ("marel6chorusscreen") adds a fan of fainter copies
// spread by the depth and made more opaque by the rate.
#include <atomic>
#include <vector>

#include "plugincommon/core/gui/effects/IFXScreen.h"

namespace Korvane::PluginCommon {

// What both screens share: the wave, rebuilt only when the size changes.
class WaveOffsetScreen : public IFXScreen
{
public:
    using IFXScreen::IFXScreen;

    void ComputePadding(float width, float height) override;
    void BuildGeometry() override;
    void DrawBackground() override;
    void DrawMaskedContent() override;
    float GetMinimumOffset() const { return mMinimumOffset; }
    float GetMaximumOffset() const { return mMaximumOffset; }
    const std::vector<juce::Point<float>>& GetWave() const { return mWave; }
    // How far the mask and its shade are moved.
    virtual float MaskOffset() const = 0;

protected:
    virtual float StrokeThickness() const = 0;
    virtual uint8_t ShadeAlpha() const = 0;
    // The strip translated by x and drawn in the colour.
    void DrawStripAt(float x, juce::Colour colour);

    float mMinimumOffset = 0.0f, mMaximumOffset = 0.0f;
    bool mRebuild = false;
    std::vector<juce::Point<float>> mWave;
};

class FlangerScreen : public WaveOffsetScreen
{
public:
    enum Param : std::size_t
    {
        kDelayView,
        kDelayControl,
        kFeedbackView,
        kFeedbackControl,
    };
    static const std::vector<std::string>& ExpectedNames();

    FlangerScreen(const std::string& name, IParameterControllerGenerator* generator, const ParamList& params);

    void InitFromXML(const XmlNode* node, SShared& shared) override;
    void UpdateViewFromModel(int paramId) override;
    void DrawFill() override;
    int GetHorizontalDragIndex() const override { return kDelayControl; }
    int GetVerticalDragIndex() const override { return kFeedbackControl; }
    float MaskOffset() const override;
    // The two copies' offsets.
    float FirstOffset() const;
    float SecondOffset() const;
    float GetLineThickness() const { return mLineThickness; }

protected:
    float StrokeThickness() const override { return mLineThickness; }
    uint8_t ShadeAlpha() const override { return AlphaOfProportion(0.1f + 0.3f * mFeedback.load()); }

private:
    std::atomic<float> mDelay{0}, mFeedback{0};
    float mLineThickness = 3.0f;
};

class Marel6ChorusScreen : public WaveOffsetScreen
{
public:
    enum Param : std::size_t
    {
        kRateHzView,
        kRateSyncedView,
        kRateHzControl,
        kRateSyncedControl,
        kSync,
        kDepthView,
        kDepthControl,
    };
    static constexpr int kCopyCount = 10;
    static const std::vector<std::string>& ExpectedNames();

    Marel6ChorusScreen(const std::string& name, IParameterControllerGenerator* generator, const ParamList& params);

    void InitFromXML(const XmlNode* node, SShared& shared) override;
    void UpdateViewFromModel(int paramId) override;
    void ComputePadding(float width, float height) override;
    void DrawFill() override;
    int GetHorizontalDragIndex() const override { return mSynced.load() ? kRateSyncedControl : kRateHzControl; }
    int GetVerticalDragIndex() const override { return kDepthControl; }
    float MaskOffset() const override { return mMaximumOffset; }
    float GetRate() const { return mRate.load(); }
    bool IsSynced() const { return mSynced.load(); }
    // The extra copies' offsets and alphas, outward from the second copy.
    struct Copy
    {
        float offset;
        uint8_t alpha;
    };
    std::vector<Copy> Copies() const;

protected:
    float StrokeThickness() const override { return 3.0f; }
    uint8_t ShadeAlpha() const override { return 102; }

private:
    std::atomic<float> mRate{0}, mDepth{0};
    std::atomic<bool> mSynced{false};
    float mFirstOffset = 0.0f, mSecondOffset = 0.0f;
    uint32_t mDepthColour = 0xFFFFFFFFu;
};

}  // namespace Korvane::PluginCommon
