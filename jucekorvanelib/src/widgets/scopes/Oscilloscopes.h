#pragma once
// The oscilloscopes of the editor. Oscilloscope (and OpenGLOscilloscope, the
// same drawn through OpenGL) chooses a display period from the frequencies
// of the sounding notes, finds a trigger in the received samples and shows
// one period from it so that the waveform stands still. The free-phase base
// shows the newest whole period of a stream without a trigger; the remanence
// oscilloscope draws it with a glowing line over fading copies of earlier
// periods.
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "jucekorvanelib/DeclarativeUI/ClockedTimer.h"
#include "jucekorvanelib/DeclarativeUI/FeedbackStreams.h"
#include "jucekorvanelib/DeclarativeUI/IViewControlledWithParamList.h"
#include "jucekorvanelib/widgets/scopes/ScopeSupport.h"

namespace Korvane::JuceKorvaneLib {

class Oscilloscope : public DeclarativeUI::SmartComponent,
                     public DeclarativeUI::IViewControlled,
                     public DeclarativeUI::ClockedTimer
{
public:
    static constexpr int kRefreshMs = 20;
    static constexpr int kPollMs = 100;
    static constexpr float kMaxPeriod = 0.08f;

    // Polls the stream parameter until a stream is bound.
    class InitTimer : public DeclarativeUI::ClockedTimer
    {
    public:
        InitTimer(Oscilloscope& owner, int paramId) : mOwner(owner), mParamId(paramId) {}

    protected:
        void OnTick() override;

    private:
        Oscilloscope& mOwner;
        int mParamId;
    };

    static Oscilloscope* Create(const XmlNode* node, const std::string& title, DeclarativeUI::SShared& shared,
                                DeclarativeUI::IFeedbackStreamLookup* lookup, bool openGL);
    Oscilloscope(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                 const std::vector<int>& ids, DeclarativeUI::IFeedbackStreamLookup* lookup);
    ~Oscilloscope() override;

    void UpdateAfterChildrenLoading() override;
    void UpdateChildrenBounds() override;
    // Selected: the next refresh draws the period even over silence.
    void SetSelected(bool selected) override;
    void UpdateViewFromModel(int paramId) override;
    void PaintContent(juce::Graphics& g) override;

    // The display period of the frequencies (seconds, at most 0.08); nothing
    // when none is above 0.
    static std::optional<float> PeriodOf(const std::vector<float>& frequencies);
    void ComputePeriod();
    // The fractional history index of the trigger.
    float FindTrigger() const;
    void BuildDisplay(float trigger);
    void ReadStream();
    void Refresh();

    void SetZoom(float zoom) { mZoom = zoom; }
    float GetPeriod() const { return mPeriod; }
    int GetSamplesPerPeriod() const { return mSamplesPerPeriod; }
    int GetHistoryThreshold() const { return mHistoryThreshold; }
    float GetSampleRate() const { return mSampleRate; }
    bool IsBound() const { return mStreamSource != nullptr; }
    std::vector<float>& History() { return mHistory; }
    const std::vector<float>& GetDisplay() const { return mDisplay; }
    int GetDisplayBuilds() const { return mDisplayBuilds; }
    InitTimer& GetInitTimer() { return mInitTimer; }

    using IViewControlled::RegisterSignalImpl;
    using IViewControlled::RegisterSlotImpl;
    bool RegisterSignalImpl(const std::string& name) override { return SmartComponent::RegisterSignalImpl(name); }
    bool RegisterSlotImpl(const std::string& name) override { return SmartComponent::RegisterSlotImpl(name); }

protected:
    void OnTick() override { Refresh(); }
    // The display values for the OpenGL pass, handed over after each build.
    std::mutex mShownMutex;
    std::vector<float> mShown;
    float mZoom = 1.0f;

private:
    DeclarativeUI::IFeedbackStreamLookup* mLookup;
    std::vector<int> mParamIds;
    std::vector<float> mDisplay;
    bool mLastAllZero = false;
    bool mForceRedraw = false;
    float mSampleRate = 44100.0f;
    float mPeriod = 0.0f;
    int mSamplesPerPeriod = 0;
    std::vector<float> mFrequencies;
    bool mFrequenciesChanged = false;
    float mTriggerPosition = 0.0f;
    uint64_t mSearchStart = 0;
    bool mConsumePending = false;
    int64_t mLastReadTime = 0;
    int mNewSampleCount = 0;
    int mHistoryThreshold = 0;
    DeclarativeUI::IFeedbackStreamReader* mStreamSource = nullptr;
    std::vector<float> mHistory;
    std::vector<float> mScratch;
    int mDisplayBuilds = 0;
    InitTimer mInitTimer;
};

class OpenGLOscilloscope : public Oscilloscope
{
public:
    using Oscilloscope::Oscilloscope;
    void PaintContent(juce::Graphics& g) override;
    void RenderOpenGLContent() override;
};

class FreePhaseOscilloscopeBase : public DeclarativeUI::SmartComponent,
                                  public DeclarativeUI::IViewControlledWithParamList,
                                  public DeclarativeUI::ClockedTimer
{
public:
    // The roles of the parameter slots, in slot order.
    static const std::vector<std::string>& RoleNames();
    static constexpr int kRefreshMs = 20;

    FreePhaseOscilloscopeBase(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                              const DeclarativeUI::ParamList& list, DeclarativeUI::IFeedbackStreamLookup* lookup);
    ~FreePhaseOscilloscopeBase() override;

    void UpdateViewFromModel(int paramId) override;
    void UpdateAfterChildrenLoading() override;
    void UpdateChildrenBounds() override;
    void OpenGLContextCreated() override;
    void OpenGLContextClosing() override;

    void SetSampleRate(float rate);
    bool ReadStream();
    // The display points of the period buffer (one per column, y in pixels
    // upwards, scaled so that the largest excursion fills the drawable
    // height).
    void ComputeDisplayPoints();

    void SetPadding(float padding) { mPadding = padding; }
    float GetFrequency() const { return mFrequency; }
    float GetSamplesPerPeriod() const { return mSamplesPerPeriod; }
    std::size_t GetPeriodBufferSize() const { return mBuffer.Size(); }
    const Scopes::History& GetPeriodBuffer() const { return mBuffer; }
    float GetPhaseRemainder() const { return mPhaseRemainder; }
    float GetPeak() const { return mPeak; }
    const std::vector<juce::Point<float>>& GetDisplayPoints() const { return mPoints; }
    bool HasNewData() const { return mNewData; }
    // The columns the next computation of the display points takes from the
    // period buffer (the width after a read or a resize, 0 once consumed).
    int GetColumnsToCompute() const { return mColumnsToCompute.load(); }
    bool IsBound() const { return mStream != nullptr; }
    // With it, a scope whose stream brings nothing or only silence over a
    // silent trace checks the stream only every kRestCheckMs (its trace
    // cannot change meanwhile), until the stream brings a sound.
    void SetRestsWhenStill(bool on) { mRestsWhenStill = on; }
    bool IsResting() const { return mResting; }
    static constexpr int kRestCheckMs = 250;

    using IViewControlled::RegisterSignalImpl;
    using IViewControlled::RegisterSlotImpl;
    bool RegisterSignalImpl(const std::string& name) override { return SmartComponent::RegisterSignalImpl(name); }
    bool RegisterSlotImpl(const std::string& name) override { return SmartComponent::RegisterSlotImpl(name); }

protected:
    void OnTick() override;
    void StartRefreshing();
    DeclarativeUI::IFeedbackStreamLookup* mLookup;
    DeclarativeUI::IFeedbackStreamReader* mStream = nullptr;
    float mFrequency = 440.0f;
    float mSampleRate = 0.0f;
    float mSamplesPerPeriod = 0.0f;
    int mIntSamplesPerPeriod = 0;
    float mPeriod = 3.0f;
    float mPhaseRemainder = 0.0f;
    Scopes::History mBuffer;
    std::vector<float> mScratch;
    bool mNewData = false;
    bool mRestsWhenStill = false;
    bool mResting = false;
    // Ticks in a row that left the trace as it was.
    int mStillTicks = 0;
    // The trace last built is the one of a silent period buffer.
    bool mSilentTraceBuilt = false;
    // Also reset by subclasses' OpenGL passes, once per frame.
    std::atomic<int> mColumnsToCompute{0};
    float mPeak = 0.05f;
    float mPadding = 0.05f;
    float mMargin = 0.0f;
    float mDrawable = 0.0f;
    std::vector<juce::Point<float>> mPoints;
    std::atomic<bool> mOpenGLActive{false};
};

class RemanenceOscilloscope : public FreePhaseOscilloscopeBase
{
public:
    static constexpr int kLists = 16;

    static RemanenceOscilloscope* Create(const XmlNode* node, const std::string& title, DeclarativeUI::SShared& shared,
                                         DeclarativeUI::IFeedbackStreamLookup* lookup);
    RemanenceOscilloscope(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                          const DeclarativeUI::ParamList& list, DeclarativeUI::IFeedbackStreamLookup* lookup);

    void ReadAttributes(const XmlNode* node, DeclarativeUI::SShared& shared);
    void UpdateChildrenBounds() override;
    void RenderOpenGLContent() override;
    // The history step of a frame with new data: the older lists fade
    // towards the newer ones, list 0 takes the newest period.
    void AdvanceHistory();

    int GetGroups() const { return mGroups; }
    float GetPadding() const { return mPadding; }
    const std::vector<juce::Point<float>>& GetList(int n) const { return mLists[static_cast<std::size_t>(n)]; }

protected:
    void OnTick() override;

private:
    int mGroups = 4;
    juce::Colour mLineColour{0xFFFFFFFF};
    float mThickness = 4.0f;
    float mGlowSize = 1.0f;
    bool mHasOverlay = true;
    bool mVintage = false;
    std::vector<std::vector<juce::Point<float>>> mLists;
    std::mutex mDrawMutex;
    std::vector<std::vector<juce::Point<float>>> mDrawLists;  // under mDrawMutex
    std::vector<std::vector<juce::Point<float>>> mBuildingLists;
    float mShownWidth = 0, mShownHeight = 0, mShownScale = 1;
    struct OverlayVertex
    {
        float x, y;
        juce::Colour colour;
    };
    std::vector<OverlayVertex> mOverlay;
};

}  // namespace Korvane::JuceKorvaneLib
