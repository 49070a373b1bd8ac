#pragma once
// The analysis of the spectrum analyser, apart from any component: streamed
// samples cut into overlapping Hann-windowed frames, a forward real FFT per
// frame, the magnitudes reduced to one value per display point on a
// logarithmic or linear frequency axis, averaged over time and turned into
// dB; the frequency grid; and the reduction of the levels to a drawn curve
// (Gaussian smoothing, automatic dB range, screen heights or alphas).
//
// Everything here runs on the thread that owns the object (the widget's
// timer on the message thread); the transform plans and all buffers are made
// when it is configured (geometry or sample rate), never while pulling.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/VectorKit.h"

namespace Korvane::JuceKorvaneLib::SpectrumMath {

constexpr float kSilentDb = -300.0f;
constexpr float kEmptyRangeMin = 3.4028235e38f;
constexpr float kEmptyRangeMax = -3.4028235e38f;

// log10 from the float's exponent and mantissa bits and a cubic on the
// mantissa; the grid and the frequency positions use it.
float FastLog10(float x);

struct Settings
{
    uint64_t windowSize = 16384;  // frame length at 44.1 kHz, a power of two
    bool windowFollowsSampleRate = false;
    float overlapFactor = -1.0f;  // < 0: unset
    float hopSizeMs = -1.0f;      // < 0: unset
    bool logAxis = true;
    float minFrequency = 1.0f;
    float maxFrequency = 22050.0f;
    float timeAvgMs = 70.0f;
    float tiltAmount = 0.0f;  // dB per octave
    float tiltCenterFrequency = 1000.0f;
    bool normaliseToPeak = false;
};

// Throws CException (prefixed by `title`) for a setting that can give no
// frame or no hop: a window that is 0, not a power of two or too large for
// the transform once scaled with the sample rate; an overlap factor below 1;
// both an overlap factor and a hop in milliseconds. Limits the frequency
// range as the element reads it (minimum at least 1 Hz, maximum at most
// 22050 Hz).
void ValidateSettings(Settings& settings, const std::string& title);

// The frame length for a sample rate (doubled per octave above 44.1 kHz when
// it follows the rate).
uint64_t FrameLengthFor(const Settings& settings, float sampleRate);
// The hop in samples for a frame length at a sample rate.
std::size_t HopFor(const Settings& settings, std::size_t frameLength, float sampleRate);

struct GridLine
{
    float x = 0.0f;
    float labelRowFactor = 0.0f;  // 1: the line leaves the label row free
};
struct BoldLine
{
    float x = 0.0f;
    std::string label;
};
struct Grid
{
    std::vector<GridLine> thin;
    std::vector<BoldLine> bold;
};
// "100Hz", "1kHz", "10kHz".
std::string FrequencyLabel(float frequency);

// The dB lines (and labels) between bottom and top every `interval` dB,
// from the first multiple below top downwards while above bottom.
std::vector<int> DbLineValues(float top, float bottom, int interval);
// The range the grid and the labels use: the fixed or automatic range
// limited to -280 .. 36 dB, -220 .. -180 while the automatic one is empty.
void GridRange(float min, float max, float& top, float& bottom);

// The Gaussian kernel of a smoothing width in pixels (empty for width <= 0);
// its half-width is (size - 1) / 2.
std::vector<float> SmoothingKernel(float width);

class Analysis
{
public:
    Analysis(const Settings& settings, std::size_t channels);
    ~Analysis();
    Analysis(const Analysis&) = delete;
    Analysis& operator=(const Analysis&) = delete;

    const Settings& GetSettings() const { return mSettings; }
    std::size_t GetChannelCount() const { return mChannels.size(); }

    // The display points and the smoothing half-width; reconfigures with the
    // current sample rate.
    void SetGeometry(unsigned points, unsigned smoothingHalfWidth);
    // A new sample rate: frame length, transform, window, hop, point layout.
    // False (nothing changes) for a rate <= 0.
    bool Reconfigure(float sampleRate);
    bool IsConfigured() const { return mSampleRate > 0.0f; }

    // Reads what `read(float* dst, size_t n) -> size_t` gives for a channel
    // and analyses every completed frame; the number of completed frames.
    template <class Reader>
    unsigned Pull(std::size_t channel, bool active, Reader&& read)
    {
        if (!IsConfigured() || channel >= mChannels.size())
            return 0;
        Channel& ch = mChannels[channel];
        unsigned frames = 0;
        for (;;) {
            const std::size_t got = read(ch.frame.data() + ch.fill, mFrameLength - ch.fill);
            if (got == 0)
                break;
            ch.fill += got;
            if (ch.fill >= mFrameLength) {
                CompleteFrame(ch, active);
                ++frames;
            }
        }
        return frames;
    }

    // The averages of a channel become 0 (its levels silent).
    void ZeroAverages(std::size_t channel);

    // ---- configuration the widget and the tests read ----
    float GetSampleRate() const { return mSampleRate; }
    std::size_t GetFrameLength() const { return mFrameLength; }
    std::size_t GetHop() const { return mHop; }
    float GetHopMs() const { return mHopMs; }
    float GetAlpha() const { return mAlpha; }
    float GetBinWidth() const { return mBinWidth; }
    float GetWindowGain() const { return mWindowGain; }
    float GetHighFrequency() const { return mHighFrequency; }
    unsigned GetPointCount() const { return mPoints; }
    unsigned GetHalfWidth() const { return mHalfWidth; }
    const std::vector<float>& GetCentres() const { return mCentres; }
    const std::vector<float>& GetEdges() const { return mEdges; }
    const Grid& GetGrid() const { return mGrid; }
    // x of a frequency on the display points (0 .. M - 1).
    float PointX(float frequency) const;

    // ---- per channel ----
    // M + 2L values, the first and last L repeating the edge points.
    const std::vector<float>& GetLevels(std::size_t channel) const { return mChannels[channel].levels; }
    const std::vector<float>& GetAverages(std::size_t channel) const { return mChannels[channel].averages; }
    bool HasData(std::size_t channel) const { return mChannels[channel].hasData; }
    float GetFramePeak(std::size_t channel) const { return mChannels[channel].framePeak; }
    uint64_t GetTransformCount() const { return mTransforms; }

private:
    struct Channel
    {
        std::vector<float> frame;  // N
        std::vector<float> carry;  // N - H
        std::size_t fill = 0;
        std::vector<float> averages;
        std::vector<float> levels;
        bool hasData = false;
        float framePeak = 0.0f;
    };
    void CompleteFrame(Channel& ch, bool active);
    void AnalyseFrame(Channel& ch);
    void LayoutPoints();
    void BuildGrid();

    Settings mSettings;
    std::vector<Channel> mChannels;
    unsigned mPoints = 0;
    unsigned mHalfWidth = 0;
    float mSampleRate = 0.0f;
    std::size_t mFrameLength = 0;
    std::size_t mHop = 0;
    float mHopMs = 0.0f;
    float mAlpha = 1.0f;
    float mBinWidth = 0.0f;
    float mTopFrequency = 0.0f;
    float mHighFrequency = 0.0f;
    float mWindowGain = 1.0f;
    std::unique_ptr<Platform::RealFft> mFft;
    Platform::AlignedFloatBuffer mFftIn;
    Platform::AlignedFloatBuffer mFftOut;
    std::vector<float> mWindow;
    std::vector<float> mMagnitudes;
    std::vector<float> mCentres;
    std::vector<float> mEdges;
    std::vector<float> mTilt;
    std::vector<float> mPadded;
    Grid mGrid;
    uint64_t mTransforms = 0;
};

// ---- the drawn curve ----
enum class DisplayMode { Curve, Gradient, PlainCurve, CurveGradient, PlainCurveOutlined };
bool ParseDisplayMode(const std::string& text, DisplayMode& mode);
inline bool UsesHeights(DisplayMode m) { return m != DisplayMode::Gradient; }
inline bool UsesAlphas(DisplayMode m) { return m == DisplayMode::Gradient || m == DisplayMode::CurveGradient; }
inline bool UsesOutline(DisplayMode m) { return m == DisplayMode::Curve || m == DisplayMode::PlainCurveOutlined; }
inline bool UsesFill(DisplayMode m)
{
    return m == DisplayMode::PlainCurve || m == DisplayMode::CurveGradient || m == DisplayMode::PlainCurveOutlined;
}

struct CurveSettings
{
    DisplayMode mode = DisplayMode::Curve;
    bool autoScale = false;
    bool clip = true;
    bool expAlpha = false;
    float alphaOrder = 4.0f;
};

// Reduces M + 2L padded levels to M curve values: smoothed with `kernel`
// (2L + 1 values, or empty) through the vector kit's convolution into
// `work` (resized once), the automatic range widened by every value, then
// heights (0 .. height, y upwards) and alphas (0 .. 1) as the mode uses them.
void BuildCurve(const std::vector<float>& padded, const std::vector<float>& kernel, unsigned points,
                const CurveSettings& settings, float& rangeMin, float& rangeMax, float height,
                std::vector<float>& work, std::vector<float>& heights, std::vector<float>& alphas);

}  // namespace Korvane::JuceKorvaneLib::SpectrumMath
