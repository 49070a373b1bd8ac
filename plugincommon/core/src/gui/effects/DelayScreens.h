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

// The echo timing both delay screens show: free or synced, from 2 echoes at
// the longest time to the sync count at the shortest. Written on the message
// thread, read by the OpenGL pass.
struct EchoTiming
{
    std::atomic<float> time{0}, syncPosition{0};
    std::atomic<bool> synced{false};
    float syncCount = 10.0f;

    // The three timing roles; each answers whether the picture changed.
    bool OnTimeView(float v);
    bool OnTimeSyncView(float v);
    bool OnSync(float v);
    float EchoCount() const;
};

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
    int GetHorizontalDragIndex() const override { return mTiming.synced.load() ? kTimeSyncControl : kTimeControl; }
    int GetVerticalDragIndex() const override { return kFeedbackControl; }

    // From 2 echoes (longest time) to the sync count (shortest).
    float EchoCount() const { return mTiming.EchoCount(); }
    float GetSyncCount() const { return mTiming.syncCount; }
    const std::vector<Tap>& GetLeftTaps() const { return mLeft; }
    const std::vector<Tap>& GetRightTaps() const { return mRight; }
    float GetBarWidth() const { return mBarWidth; }

private:
    EchoTiming mTiming;
    std::atomic<float> mFeedback{0}, mLowPass{0}, mStereoSpread{0}, mStereoWidth{0};
    std::atomic<bool> mPingPong{true};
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
    int GetHorizontalDragIndex() const override { return mTiming.synced.load() ? kTimeSyncControl : kTimeControl; }
    int GetVerticalDragIndex() const override { return kPitchShiftControl; }

    float EchoCount() const { return mTiming.EchoCount(); }
    // The guide lines' spacing factor of a pitch (1/11 at both ends, 1/2 in the middle).
    static float SpacingFactor(float pitch);
    float GetEchoCount() const { return mEchoCount; }
    float GetSyncCount() const { return mTiming.syncCount; }

private:
    EchoTiming mTiming;
    std::atomic<float> mInverseFeedback{0}, mPitch{0}, mOffset{0};
    float mEchoCount = 2.0f;
    float mPitchLineY = 0.0f;
    float mSlope = 0.0f;
    float mDotSize = 2.0f;
};

}  // namespace Korvane::PluginCommon
