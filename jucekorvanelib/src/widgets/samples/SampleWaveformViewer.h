#pragma once
// "samplewaveformviewer": the waveform of the audio file named by one data
// parameter. It reads the file itself (a moment after the path changes, so
// that bursts of changes read it once), keeps one buffer of samples, and
// draws it in the editor's OpenGL pass as a line over a faint centre line
// with a soft glow, growing from flat to full height after each load.
#include <cstdint>
#include <string>
#include <vector>

#include <boost/signals2/signal.hpp>
#include <juce_events/juce_events.h>

#include "jucekorvanelib/DeclarativeUI/IViewControlled.h"
#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"

namespace Korvane {
class SndfileWrapper;
}

namespace Korvane::JuceKorvaneLib {

class SampleWaveformViewer : public DeclarativeUI::SmartComponent,
                             public DeclarativeUI::IViewControlled,
                             public juce::MultiTimer
{
public:
    enum Timer { kLoadTimer = 0, kGrowTimer = 1 };
    static constexpr int kGrowIntervalMs = 33;
    // The most values the viewer keeps of a file (16 MB). A longer file is
    // read whole all the same, and kept as the lowest and highest value of
    // each run of frames, in the order they come: the drawing of columns
    // gives the same extremes, and the length signals the true frame count.
    static constexpr uint64_t kMaxKeptSamples = uint64_t{1} << 22;

    using Point = juce::Point<float>;

    SampleWaveformViewer(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator, int paramId);
    ~SampleWaveformViewer() override;

    static SampleWaveformViewer* Create(const XmlNode* node, const std::string& title, DeclarativeUI::SShared& shared);

    // ---- the file ----
    virtual bool OpenFile(const std::wstring& path, SndfileWrapper& reader);
    virtual double ReadSamples(const std::wstring& path, SndfileWrapper& reader, std::vector<float>& buffer);
    virtual bool LoadFile(const std::wstring& path);

    // ---- SmartComponent, IViewControlled, MultiTimer ----
    void mouseDown(const juce::MouseEvent& event) override;
    void InitAfterAllGUILoaded() override;
    void RenderOpenGLContent() override;
    void UpdateChildrenBounds() override;
    void UpdateViewFromModel(int paramId) override;
    void timerCallback(int timerId) override;

    // "NewZoom": the window from start over width, limited to the sample.
    void SetZoom(double width, double start);
    // The reduction of the visible samples to columns or points (clears the
    // dirty flag); the OpenGL pass runs it when needed.
    void ComputeWaveform();

    bool IsPointMode() const { return mPointMode; }
    const std::vector<Point>& GetPoints() const { return mPoints; }
    const std::vector<float>& GetTops() const { return mTops; }
    const std::vector<float>& GetBottoms() const { return mBottoms; }
    const std::vector<float>& GetSamples() const { return mSamples; }
    double GetSampleCount() const { return mN; }
    double GetSampleRate() const { return mSampleRate; }
    double GetZoomStart() const { return mZoomStart; }
    double GetZoomEnd() const { return mZoomEnd; }
    float GetAnimationValue() const { return mAnimationValue; }
    bool IsDirty() const { return mDirty; }
    const std::wstring& GetPendingPath() const { return mPendingPath; }
    const std::wstring& GetCurrentPath() const { return mCurrentPath; }

    uint32_t mCurveColour = 0;
    uint32_t mGlowColour = 0;

protected:
    void EmitLengths();
    void PaintWaveform();

    std::wstring mPendingPath;
    std::wstring mCurrentPath;
    std::vector<float> mSamples;
    double mSampleRate = 0.0;
    double mZoomStart = 0.0;
    double mZoomEnd = 1.0;
    double mN = 0.0;
    float mProgress = 1.0f;
    float mAnimationValue = 1.0f;
    bool mPointMode = false;
    std::vector<Point> mPoints;
    std::vector<float> mTops;
    std::vector<float> mBottoms;
    bool mDirty = true;
    bool mZoomReportPending = true;

    boost::signals2::signal<void(double, double)> mZoomChanged;
    boost::signals2::signal<void(double)> mLengthChanged;
    boost::signals2::signal<void(int)> mSampleLength;
    boost::signals2::signal<void(double, double)> mSampleLengthAndSR;
    boost::signals2::signal<void(int)> mEmptySample;
    boost::signals2::signal<void()> mClickOnEmptyWaveform;
};

}  // namespace Korvane::JuceKorvaneLib
