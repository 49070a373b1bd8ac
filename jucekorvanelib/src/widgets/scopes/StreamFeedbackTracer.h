#pragma once
// Engine signals over the last few seconds, drawn with OpenGL: audio streams
// as a filled envelope between each pixel column's minimum and maximum,
// value streams as a line of one value per column. EnvFollowerVisualizer is
// a tracer of one audio stream and one value stream with a threshold line.
// The audio thread fills the rings; the tracer's timer (message thread) is
// their only reader and hands the computed points to the OpenGL pass under a
// short lock.
#include <array>
#include <mutex>
#include <string>
#include <vector>

#include "jucekorvanelib/DeclarativeUI/ClockedTimer.h"
#include "jucekorvanelib/DeclarativeUI/FeedbackStreams.h"
#include "jucekorvanelib/DeclarativeUI/IViewControlledWithParamList.h"
#include "jucekorvanelib/widgets/scopes/ScopeSupport.h"

namespace Korvane::JuceKorvaneLib {

class StreamFeedbackTracer : public DeclarativeUI::SmartComponent,
                             public DeclarativeUI::IViewControlledWithParamList,
                             public DeclarativeUI::ClockedTimer
{
public:
    static constexpr int kBoundMs = 20;
    static constexpr int kWaitingMs = 100;
    enum Computing { kMiddle, kMin, kMax };
    // The words of a value stream's "-value-computing-type", by number.
    static constexpr std::array<const char*, 3> kComputingWords{"middle", "min", "max"};

    struct Stream
    {
        DeclarativeUI::IFeedbackStreamReader* source = nullptr;
        Scopes::History display;
        juce::Colour colour;
        juce::Colour lineColour{0x00FFFFFF};
        float thickness = 2.0f;
        float defaultValue = 0.0f;
        bool invert = false;
        bool mirror = false;
        bool plain = false;
        bool gradient = false;
        float gradientAlpha = 0.7f;
        int computing = kMiddle;
        bool shown = true;
        // Message thread: the points of the last read (2 W for an audio
        // stream: the upper edge, then the lower edge backwards; W else).
        std::vector<juce::Point<float>> points;
        // The reduced columns (minimum and maximum; the value twice for a
        // value stream).
        std::vector<float> columnLow, columnHigh;
    };

    static StreamFeedbackTracer* Create(const XmlNode* node, const std::string& title, DeclarativeUI::SShared& shared,
                                        DeclarativeUI::IFeedbackStreamLookup* lookup);
    // Stream i is bound from the parameter slot `firstStreamSlot` + i
    // (audio streams first); slots before the first carry no stream.
    StreamFeedbackTracer(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                         const DeclarativeUI::ParamList& list, int audioStreams, int valueStreams,
                         DeclarativeUI::IFeedbackStreamLookup* lookup, float secondsShown = 3.0f,
                         std::size_t firstStreamSlot = 0);
    ~StreamFeedbackTracer() override;

    virtual void ReadAttributes(const XmlNode* node, DeclarativeUI::SShared& shared);

    void UpdateViewFromModel(int paramId) override;
    void UpdateAfterChildrenLoading() override;
    void UpdateChildrenBounds() override;
    // Every column is drawn again; selected while hidden, the display
    // buffers start afresh and what the rings held meanwhile is dropped at
    // the next read.
    void SetSelected(bool selected) override;
    void PaintContent(juce::Graphics& g) override;
    void RenderOpenGLContent() override;
    void OpenGLContextCreated() override;
    void OpenGLContextClosing() override;

    void SetSampleRate(float rate);
    // One read of every ring (what they hold in common, in whole columns)
    // and the points of the newest columns.
    void ReadStreams();
    void ClearDisplayBuffers();
    void ShowStream(int index, bool shown);

    int GetAudioStreamCount() const { return mAudioCount; }
    int GetStreamCount() const { return static_cast<int>(mStreams.size()); }
    const Stream& GetStream(int index) const { return mStreams[static_cast<std::size_t>(index)]; }
    float GetSampleRate() const { return mSampleRate; }
    float GetSecondsShown() const { return mSecondsShown; }
    bool IsBipolar() const { return mBipolar; }
    // The value of column c of stream i at the last read (from its points).
    float ColumnValue(int stream, int column, bool lower = false) const;

    using IViewControlled::RegisterSignalImpl;
    using IViewControlled::RegisterSlotImpl;
    bool RegisterSignalImpl(const std::string& name) override { return SmartComponent::RegisterSignalImpl(name); }
    bool RegisterSlotImpl(const std::string& name) override { return SmartComponent::RegisterSlotImpl(name); }

protected:
    void OnTick() override;
    // Drawn after the streams (the threshold line of the envelope follower).
    virtual void RenderExtra(float, float) {}
    virtual bool IsStreamId(int paramId) const;
    void ComputePoints();
    float Y(float v) const;

    DeclarativeUI::IFeedbackStreamLookup* mLookup;
    std::size_t mFirstStreamSlot;
    int mAudioCount;
    int mValueCount;
    float mSecondsShown;
    float mSampleRate = 0.0f;
    std::vector<Stream> mStreams;
    std::vector<float> mScratch;
    int mColumnsToUpdate = 0;
    bool mDiscard = false;
    bool mBipolar = false;
    float mPadding = 0.05f;
    float mMargin = 0.0f;
    float mDrawable = 0.0f;
    juce::Colour mGridColour{0xFFFFE4C4};
    float mGridThickness = 1.0f;
    std::vector<float> mXGrid, mYGrid;

    // What the OpenGL pass draws, handed over by the timer.
    struct Frame
    {
        std::vector<std::vector<float>> fills;    // audio outline polygons (x, y pairs)
        std::vector<std::vector<float>> strips;   // outline or line strips
        std::vector<std::vector<float>> gradients;  // value-stream gradient polygons
        float width = 0, height = 0, scale = 1;
    };
    std::mutex mFrameMutex;
    Frame mFrame;      // under mFrameMutex
    Frame mBuilding;   // message thread
    juce::Colour mBorderColour;
};

class EnvFollowerVisualizer : public StreamFeedbackTracer
{
public:
    // The roles of the parameter slots, in slot order: "audio-in" (no
    // stream is drawn from it), "env-follower-out" (the audio stream) and
    // "threshold" (the value stream).
    static const std::vector<std::string>& RoleNames();
    static EnvFollowerVisualizer* Create(const XmlNode* node, const std::string& title, DeclarativeUI::SShared& shared,
                                         DeclarativeUI::IFeedbackStreamLookup* lookup);
    EnvFollowerVisualizer(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                          const DeclarativeUI::ParamList& list, DeclarativeUI::IFeedbackStreamLookup* lookup);

    void ReadAttributes(const XmlNode* node, DeclarativeUI::SShared& shared) override;
    void UpdateViewFromModel(int paramId) override;
    // The parameter whose plain value (dB) sets the threshold level; none
    // of the roles does, and -1 leaves the level at 0.
    void SetThresholdParam(int paramId) { mThresholdParam = paramId; }
    float GetThresholdLevel() const { return mLevel; }

protected:
    void RenderExtra(float width, float height) override;
    bool IsStreamId(int paramId) const override;

private:
    int mThresholdParam = -1;
    float mLevel = 0.0f;
    bool mShowThreshold = true;
    juce::Colour mThresholdColour{0xFFFFFFFF};
};

}  // namespace Korvane::JuceKorvaneLib
