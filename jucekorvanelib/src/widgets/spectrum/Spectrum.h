#pragma once
// The editor's real-time spectrum analyser: one curve (or intensity strip)
// per bound stream over a dB and frequency grid with text labels, drawn
// through OpenGL. The analysis itself is SpectrumMath::Analysis.
//
// Threads: the timer (message thread) pulls the streams and analyses; when
// frames were completed it hands the levels over to the display copy under
// a short lock. The OpenGL pass copies the display levels out under the same
// lock and builds the curves from its own copy; it never sees a half-written
// array.
#include <atomic>
#include <bitset>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "jucekorvanelib/DeclarativeUI/ClockedTimer.h"
#include "jucekorvanelib/DeclarativeUI/FeedbackStreams.h"
#include "jucekorvanelib/DeclarativeUI/IViewControlled.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/Utils/XMLUtils.h"
#include "jucekorvanelib/widgets/spectrum/SpectrumAnalysis.h"

namespace Korvane::JuceKorvaneLib {

class Spectrum : public DeclarativeUI::SmartComponent,
                 public DeclarativeUI::IViewControlled,
                 public DeclarativeUI::ClockedTimer
{
public:
    static constexpr std::size_t kMaxChannels = 64;
    using StreamReader = DeclarativeUI::IFeedbackStreamReader;

    struct ColourEntry
    {
        float width = -1.0f;  // -1: the whole width
        uint32_t colour = 0xFFFFE4C4;
    };

    // The element "spectrum".
    static Spectrum* Create(const XmlNode* node, const std::string& title, DeclarativeUI::SShared& shared);

    Spectrum(const std::string& title, DeclarativeUI::IParameterControllerGenerator* generator,
             const std::vector<int>& ids, float alphaMappingOrder);
    ~Spectrum() override;

    // Reads the element's attributes for `channels` channels (the create
    // function calls it right after construction).
    virtual void ReadSpectrumAttributes(const XmlNode* node, const std::string& title, DeclarativeUI::SShared& shared,
                                        std::size_t channels);

    // ---- SmartComponent ----
    void mouseDown(const juce::MouseEvent& e) override;
    void UpdateAfterChildrenLoading() override;
    void InitAfterAllGUILoaded() override;
    void PaintContent(juce::Graphics& g) override;
    void RenderOpenGLContent() override;
    void UpdateChildrenBounds() override;
    using IViewControlled::RegisterSignalImpl;
    using IViewControlled::RegisterSlotImpl;

    // ---- IViewControlled ----
    void UpdateViewFromModel(int paramId) override;

    // Where the stream parameters' bytes are looked up (the builder's);
    // without one no stream is ever bound. Rebinds every channel.
    void SetFeedbackStreamLookup(DeclarativeUI::IFeedbackStreamLookup* lookup);

    // ---- the timer ----
    void OnTick() override;
    // One pull: what the timer does (the tests and the bench call it alone).
    // The number of completed frames.
    unsigned Pull();

    // ---- state the subclasses, the tests and the bench read ----
    std::size_t GetChannelCount() const { return mIds.size(); }
    const SpectrumMath::Analysis& GetAnalysis() const { return *mAnalysis; }
    const SpectrumMath::Settings& GetSettings() const { return mAnalysis->GetSettings(); }
    unsigned GetPointCount() const { return mAnalysis->GetPointCount(); }
    float PointXOfFrequency(float frequency) const { return mAnalysis->PointX(frequency); }
    const std::vector<float>& GetCentres() const { return mAnalysis->GetCentres(); }
    float GetMinDb() const { return mMinDb; }
    float GetMaxDb() const { return mMaxDb; }
    bool IsAutoScale() const { return mAutoScale; }
    SpectrumMath::DisplayMode GetDisplayMode() const { return mCurve.mode; }
    bool IsChannelActive(std::size_t channel) const { return channel < kMaxChannels && mActive[channel]; }
    bool IsChannelBound(std::size_t channel) const { return mChannels[channel].stream != nullptr; }
    const std::vector<ColourEntry>& GetColours(std::size_t channel) const { return mChannels[channel].colours; }
    uint32_t GetOutlineColour(std::size_t channel) const { return mChannels[channel].outline; }
    int GetPullPeriodMs() const { return mPullPeriodMs; }
    // The text font's height, as last read on the message thread (layout
    // and painting): the pulls and the OpenGL pass read it without making a
    // font.
    float GetFontSize() const { return mFontSize.load(); }
    // The curve of a channel as the next frame would draw it: heights (y
    // upwards, 0 .. height) or alphas, from the display copy. Empty when the
    // channel is not drawn.
    std::vector<float> GetDrawnHeights(std::size_t channel);
    // The dB values that have labels, and the frequency label texts.
    std::vector<int> GetDbLabelValues() const;
    std::vector<std::string> GetFrequencyLabels() const;
    // The grid range in use (top, bottom).
    std::pair<float, float> GetGridRange() const;

protected:
    // The first `streamCount` ids are the streams; the others (a subclass's
    // own parameters) get controllers too.
    Spectrum(const std::string& title, DeclarativeUI::IParameterControllerGenerator* generator,
             const std::vector<int>& ids, std::size_t streamCount, float alphaMappingOrder);
    void SetNormaliseToPeak(bool on);
    float GetPaddingRatio() const { return mPaddingRatio; }
    int GetDbInterval() const { return mDbInterval; }
    // The component in pixels, y upwards (the grid's projection).
    void ProjectComponent() const;
    // The projection the curves are drawn in (and subclasses drawing over
    // them): the component's, turned upside down with "flip-curve".
    void ProjectCurves() const;
    float Scale() const { return GetScaleFactor(); }

private:
    struct Channel
    {
        StreamReader* stream = nullptr;
        std::vector<ColourEntry> colours;
        uint32_t outline = 0xFFFFE4C4;
    };
    // What the OpenGL pass draws a channel from.
    struct Display
    {
        std::vector<float> levels;
        bool hasData = false;
    };
    struct RenderChannel
    {
        std::vector<float> levels, work, heights, alphas, strip, fill;
        std::vector<juce::Point<float>> points;
        std::vector<ColourEntry> colours;
    };

    void RebuildAnalysis();
    void HandOver();
    void RepaintAfterFrames();
    void SetChannelColour(std::size_t channel, const std::string& text);
    void DrawChannel(std::size_t index, RenderChannel& rc, float w, float h, float s);
    std::vector<ColourEntry> ReadColourList(const XmlNode* node, const XmlNode* style, const std::string& name,
                                            DeclarativeUI::SShared& shared);

    DeclarativeUI::IFeedbackStreamLookup* mLookup = nullptr;
    std::vector<int> mIds;
    std::vector<Channel> mChannels;
    std::bitset<kMaxChannels> mActive;
    std::unique_ptr<SpectrumMath::Analysis> mAnalysis;
    SpectrumMath::Settings mSettings;
    SpectrumMath::CurveSettings mCurve;
    float mAlphaOrder = 4.0f;

    // settings of the drawing
    uint32_t mGridColour = 0xFF4F4F4F;
    uint32_t mGridHighlightColour = 0xFF717171;
    uint32_t mBoldLinesColour = 0xFF717171;
    uint32_t mAmplitudeLabelsColour = 0xFF717171;
    float mMinDb = -160.0f, mMaxDb = 0.0f;
    bool mAutoScale = false;
    float mPaddingRatio = 0.0f;
    float mSmoothingWidth = 0.0f;
    bool mFillPrettyAlpha = false;
    bool mFrequencyLabels = true;
    bool mVerticalLines = true;
    bool mAmplitudeLabels = true;
    bool mLabelsOnTop = true;
    bool mFlip = false;
    int mDbInterval = 12;
    std::atomic<float> mFontSize{14.0f};
    int mPullPeriodMs = 10;
    float mThickness = 4.0f;

    // shared with the OpenGL pass (display lock)
    mutable std::mutex mDisplayMutex;
    std::vector<Display> mDisplay;
    std::vector<float> mKernel;
    SpectrumMath::Grid mGrid;
    unsigned mPoints = 0;
    float mAutoMin = SpectrumMath::kEmptyRangeMin, mAutoMax = SpectrumMath::kEmptyRangeMax;
    std::bitset<kMaxChannels> mDrawable;
    uint64_t mAutoResets = 0;

    // the OpenGL pass's own
    std::vector<RenderChannel> mRender;
    std::vector<float> mRenderKernel;
};

}  // namespace Korvane::JuceKorvaneLib
