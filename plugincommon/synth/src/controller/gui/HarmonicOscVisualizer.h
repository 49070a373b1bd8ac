#pragma once
// The partials of the harmonic oscillator as a mirrored bar display: one bar
// per partial on a logarithmic frequency axis, its heights upwards and
// downwards the two amplitudes in decibels, over a centre line, with a
// translucent band over the window of partials the oscillator's effect works
// on. When the oscillator falls silent the last picture fades out.
//
// Threads: the message thread hands each new partial block over under a
// short lock and stores the scalars in atomics; the OpenGL pass takes the
// newest block and draws.
#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "jucekorvanelib/DeclarativeUI/ClockedTimer.h"
#include "jucekorvanelib/DeclarativeUI/FeedbackStreams.h"
#include "jucekorvanelib/DeclarativeUI/IViewControlled.h"
#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"

namespace Korvane::PluginCommon {

class HarmonicOscVisualizer : public JuceKorvaneLib::DeclarativeUI::SmartComponent,
                              public JuceKorvaneLib::DeclarativeUI::IViewControlled,
                              public JuceKorvaneLib::DeclarativeUI::ClockedTimer
{
public:
    enum Role : std::size_t {
        kFeedback = 0, kStream, kEffectMode, kWindowPos, kWindowSize, kClusterPos, kClusterSize, kShepPos,
        kShepSize, kNbPartials, kLimit, kEffectEnabled, kRoleCount
    };
    static constexpr std::size_t kPartials = 512;
    static constexpr int32_t kBlockSize = static_cast<int32_t>(kPartials * 3 * sizeof(float));
    static constexpr int kFadeTickMs = 33;

    struct Partial
    {
        float frequency = 1.0f;
        float up = 0.0f;
        float down = 0.0f;
    };
    using Block = std::array<Partial, kPartials>;

    static const std::vector<std::string>& RoleNames();
    static HarmonicOscVisualizer* Create(const XmlNode* node, const std::string& title,
                                         JuceKorvaneLib::DeclarativeUI::SShared& shared,
                                         JuceKorvaneLib::DeclarativeUI::IFeedbackStreamLookup* streams = nullptr);

    // `names` and `ids` as the element gives them; each name is a role.
    HarmonicOscVisualizer(const std::string& name,
                          JuceKorvaneLib::DeclarativeUI::IParameterControllerGenerator* generator,
                          const std::vector<std::string>& names, const std::vector<int>& ids,
                          JuceKorvaneLib::DeclarativeUI::IFeedbackStreamLookup* streams = nullptr);
    ~HarmonicOscVisualizer() override;

    void ReadAttributes(const XmlNode* node, JuceKorvaneLib::DeclarativeUI::SShared& shared);

    // ---- SmartComponent ----
    void UpdateAfterChildrenLoading() override;
    void UpdateChildrenBounds() override;
    void RenderOpenGLContent() override;
    void PaintContent(juce::Graphics&) override {}

    // ---- IViewControlled ----
    void UpdateViewFromModel(int paramId) override;
    using IViewControlled::RegisterSignalImpl;
    using IViewControlled::RegisterSlotImpl;
    bool RegisterSignalImpl(const std::string& name) override { return SmartComponent::RegisterSignalImpl(name); }
    bool RegisterSlotImpl(const std::string& name) override { return SmartComponent::RegisterSlotImpl(name); }

    // The fast base-10 logarithm of the axis.
    static float FastLog10(float v);
    // The x of a frequency on the axis.
    float FrequencyToX(float f) const { return FastLog10(f) * mScale.load() + mOffset.load(); }
    // Height of an amplitude in halves of the height (0 to 1); negative: no bar.
    static float BarHeight(float amplitude);

    // What the OpenGL pass draws, computed without OpenGL (the tests call it).
    struct Bar
    {
        float x, halfWidth, up, down;
    };
    std::vector<Bar> ComputeBars();
    // The band's edges in pixels (equal when it has no width).
    std::pair<float, float> ComputeBandEdges();
    std::pair<float, float> ComputeBandEdges(float& startFrequency, float& endFrequency);

    uint32_t GetPartialLimit() const { return mLimit.load(); }
    float GetWindowStart() const { return mWindowStart.load(); }
    float GetWindowEnd() const { return mWindowEnd.load(); }
    bool IsBandShown() const { return mBand.load(); }
    bool IsFading() const { return mFading.load(); }
    float GetFade() const { return mFade.load(); }
    float GetMinFrequency() const { return mMinFrequency; }
    float GetMaxFrequency() const { return mMaxFrequency; }
    juce::Colour GetBarColour() const { return juce::Colour(mBarArgb.load()); }
    void SetBarColour(const std::string& hex);
    int RoleId(std::size_t role) const { return mRoleIds[role]; }
    // The rate of the stream the view follows; 0 before one is found.
    float GetStreamRate() const { return mRate; }

protected:
    void OnTick() override;

private:
    void ComputeAxis();
    float PartialFrequency(float p, std::size_t n) const;
    void TakeNewestBlock();
    int Step(std::size_t role);
    float Plain(std::size_t role);

    JuceKorvaneLib::DeclarativeUI::IFeedbackStreamLookup* mStreams = nullptr;
    std::array<int, kRoleCount> mRoleIds;
    std::atomic<bool> mFading{false};
    std::atomic<float> mFade{0.0f};
    // The newest non-silent block, handed to the pass under the lock.
    std::mutex mBlockMutex;
    Block mPending;
    bool mPendingNew = false;
    std::atomic<bool> mHavePending{false};
    // Whether the parameter's last block had the size of the layout.
    std::atomic<bool> mBlockValid{false};
    Block mShown;
    std::atomic<float> mScale{1.0f}, mOffset{0.0f};
    float mMinFrequency = 1.0f, mMaxFrequency = 22050.0f;
    float mRate = 0.0f;
    std::atomic<float> mWindowStart{0.0f}, mWindowEnd{0.0f};
    std::atomic<bool> mBand{true};
    std::atomic<uint32_t> mLimit{0};
    std::atomic<uint32_t> mBarArgb{0xffffffffu}, mSelectedArgb{0xffffffffu};
};

}  // namespace Korvane::PluginCommon
