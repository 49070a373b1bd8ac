#pragma once
// The delay effects' screens: the echo taps as bars shrinking along the
// width, left channel above the centre line and right below it
// ("delayscreen"), and the echoes of the pitch-shift delay as dots climbing
// or falling with the shift across guide lines ("pitchshiftdelayscreen").
// Shorter times show more echoes; both follow tempo sync.
#include <atomic>
#include <utility>
#include <vector>

#include "plugincommon/core/gui/effects/IFXScreen.h"

namespace Korvane::PluginCommon {

class DelayScreen : public IFXScreen
{
public:
    enum Param : std::size_t
    {
        kTimeView,
        kTimeSyncView,
        kTimeControl,
        kTimeSyncControl,
        kSync,
        kFeedbackView,
        kFeedbackControl,
        kLPFreq,
        kStereoSpread,
        kStereoWidth,
        kPingpong,
    };
    using Tap = std::pair<float, float>;  // x, height

    static const std::vector<std::string>& ExpectedNames();

    DelayScreen(const std::string& name, IParameterControllerGenerator* generator, const ParamList& params);

    void UpdateViewFromModel(int paramId) override;
    void ComputePadding(float width, float height) override;
    void BuildGeometry() override;
    void DrawMaskedContent() override {}
    void DrawBackground() override;
    void DrawForeground() override;
    int GetHorizontalDragIndex() const override { return mSynced.load() ? kTimeSyncControl : kTimeControl; }
    int GetVerticalDragIndex() const override { return kFeedbackControl; }

    // From 2 echoes (longest time) to the sync count (shortest).
    float EchoCount() const;
    float GetSyncCount() const { return mSyncCount; }
    const std::vector<Tap>& GetLeftTaps() const { return mLeft; }
    const std::vector<Tap>& GetRightTaps() const { return mRight; }
    float GetBarWidth() const { return mBarWidth; }

private:
    std::atomic<float> mTime{0}, mSyncPosition{0}, mFeedback{0}, mLowPass{0}, mStereoSpread{0}, mStereoWidth{0};
    std::atomic<bool> mSynced{false}, mPingPong{true};
    float mSyncCount = 10.0f;
    float mBarWidth = 0.0f;
    std::vector<Tap> mLeft, mRight;
};

class PitchShiftDelayScreen : public IFXScreen
{
public:
    enum Param : std::size_t
    {
        kTimeView,
        kTimeSyncView,
        kTimeControl,
        kTimeSyncControl,
        kSync,
        kFeedback,
        kPitchShift,
        kPitchShiftControl,
        kOffset,
    };

    static const std::vector<std::string>& ExpectedNames();

    PitchShiftDelayScreen(const std::string& name, IParameterControllerGenerator* generator, const ParamList& params);

    void UpdateViewFromModel(int paramId) override;
    void ComputePadding(float width, float height) override;
    void BuildGeometry() override;
    void DrawMaskedContent() override {}
    void DrawBackground() override;
    void DrawForeground() override;
    int GetHorizontalDragIndex() const override { return mSynced.load() ? kTimeSyncControl : kTimeControl; }
    int GetVerticalDragIndex() const override { return kPitchShiftControl; }

    float EchoCount() const;
    // The guide lines' spacing factor of a pitch (1/11 at both ends, 1/2 in the middle).
    static float SpacingFactor(float pitch);
    float GetEchoCount() const { return mEchoCount; }
    float GetSyncCount() const { return mSyncCount; }

private:
    std::atomic<float> mTime{0}, mSyncPosition{0}, mInverseFeedback{0}, mPitch{0}, mOffset{0};
    std::atomic<bool> mSynced{false};
    float mSyncCount = 2.0f;
    float mEchoCount = 2.0f;
    float mPitchLineY = 0.0f;
    float mSlope = 0.0f;
    float mDotSize = 2.0f;
};

}  // namespace Korvane::PluginCommon
