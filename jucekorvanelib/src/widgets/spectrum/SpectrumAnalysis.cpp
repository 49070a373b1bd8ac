/*
 * Turns per-channel sample frames into smoothed dB levels for a row of display points, and those
 * levels into curve heights or alphas. Reconfigure sizes the transform, window and hop from the
 * settings and sample rate, then LayoutPoints derives each point's centre, edges and tilt, and the
 * grid. CompleteFrame takes a full frame, windows it, passes it to AnalyseFrame or lets the
 * averages decay, and keeps the overlap for the next frame. BuildCurve works apart from Analysis,
 * on a padded level array and a kernel from SmoothingKernel, whose half width must match the
 * padding given to SetGeometry.
 */
#include "jucekorvanelib/widgets/spectrum/SpectrumAnalysis.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "basictools/CException.h"

namespace Korvane::JuceKorvaneLib::SpectrumMath {

namespace {

constexpr const char* kSource = "jucekorvanelib/src/widgets/spectrum/SpectrumAnalysis.cpp";
constexpr float kTwoPi = 6.2831855f;
// The largest frame the element may ask for: four times it (192 kHz with the
// frame following the rate) is still a transform the kit makes.
constexpr uint64_t kMaxWindowSize = uint64_t(1) << 22;

bool IsPowerOfTwo(uint64_t v)
{
    // Subtracting one flips the lowest set bit and the zeros below it, so 8 & 7 is 0 but 6 & 5 is
    // 4. Zero would pass that test and is excluded first.
    return v != 0 && (v & (v - 1)) == 0;
}

float Level(float average)
{
    // Zero has no finite logarithm, so it maps to the silent floor; an average of 0.5 gives about
    // -6 dB.
    return average > 0.0f ? 20.0f * std::log10(average) : kSilentDb;
}

// Geometric (log axis) or arithmetic (linear axis) values from `first` to
// `last` into out[from .. to].
void FillSteps(std::vector<float>& out, std::size_t from, std::size_t to, float first, float last, bool log)
{
    if (to < from)
        return;
    out[from] = first;
    if (to == from)
        return;
    const float steps = static_cast<float>(to - from);
    if (log) {
        // The ratio is constant on a log axis: 10 to 1000 in two steps gives r = 10 and the values
        // 10, 100, 1000.
        const float r = std::pow(10.0f, (std::log10(last) - std::log10(first)) / steps);
        for (std::size_t i = from + 1; i <= to; ++i)
            out[i] = out[i - 1] * r;
    } else {
        const float d = (last - first) / steps;
        for (std::size_t i = from + 1; i <= to; ++i)
            out[i] = out[i - 1] + d;
    }
    // Repeated multiplying or adding gathers rounding error, so the end value is written exactly.
    out[to] = last;
}

}  // namespace

// Splits the float into exponent and mantissa and approximates the mantissa's logarithm with a
// cubic. For 8 the exponent is 3 and m is 0, giving 0.90309. The cubic reaches 0.30103 as m nears
// 1, so results join up at powers of two. The argument must be positive: the sign bit is ignored,
// and zero yields about -38 instead of minus infinity.
float FastLog10(float x)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &x, sizeof bits);
    const int e = static_cast<int>((bits >> 23) & 0xFFu) - 127;
    const uint32_t mantissaBits = (bits & 0x007FFFFFu) | 0x3F800000u;
    float oneplus = 0.0f;
    std::memcpy(&oneplus, &mantissaBits, sizeof oneplus);
    const float m = oneplus - 1.0f;
    return static_cast<float>(e) * 0.30103f + ((0.049381733f * m - 0.18264623f) * m + 0.4342945f) * m;
}

// Throws on window and hop settings that cannot be used, but quietly pulls the frequency limits
// into range in place. Zero is tested before the power-of-two rule so that it gets its own
// message; 1 is a power of two and is caught by the range test.
void ValidateSettings(Settings& s, const std::string& title)
{
    if (s.windowSize == 0)
        throw CException(title + ": Parameter window-size-samples must be at least 1 sample.", kSource, __LINE__);
    if (!IsPowerOfTwo(s.windowSize))
        throw CException(title + ": Parameter window-size-samples must be a power of two.", kSource, __LINE__);
    if (s.windowSize < 2 || s.windowSize > kMaxWindowSize)
        throw CException(title + ": Parameter window-size-samples must be between 2 and " +
                             std::to_string(kMaxWindowSize) + ".",
                         kSource, __LINE__);
    if (s.overlapFactor > 0.0f && s.hopSizeMs > 0.0f)
        throw CException(title + ": hop-size and overlap-factor are exclusive.", kSource, __LINE__);
    // A negative factor means not set and passes; HopFor reads the sign the same way.
    if (s.overlapFactor >= 0.0f && s.overlapFactor < 1.0f)
        throw CException(title + ": Parameter overlap-factor must be at least 1.", kSource, __LINE__);
    // A lower limit of at least 1 Hz keeps the logarithms and ratios of the log axis finite.
    s.minFrequency = std::max(s.minFrequency, 1.0f);
    s.maxFrequency = std::min(s.maxFrequency, 22050.0f);
}

uint64_t FrameLengthFor(const Settings& s, float sampleRate)
{
    uint64_t n = s.windowSize;
    if (s.windowFollowsSampleRate && sampleRate > 0.0f) {
        // Rounds to the nearest doubling of 44.1 kHz: 48 kHz gives 0 and keeps the length, 96 kHz
        // gives 1 and doubles it, 192 kHz gives 2 and quadruples it. Lower rates never shorten the
        // frame.
        const long k = std::lround(std::log2(sampleRate / 44100.0f));
        if (k >= 1)
            n <<= std::min(k, 8L);
    }
    return n;
}

std::size_t HopFor(const Settings& s, std::size_t n, float sampleRate)
{
    // Half a frame is the default. An overlap factor takes precedence over a hop time, so 4096
    // samples with factor 4 give a hop of 1024.
    std::size_t hop = n / 2;
    if (s.overlapFactor >= 0.0f)
        hop = static_cast<std::size_t>(static_cast<double>(n) / s.overlapFactor);
    else if (s.hopSizeMs >= 0.0f)
        hop = std::min(n, static_cast<std::size_t>(s.hopSizeMs * 0.001f * (sampleRate > 0.0f ? sampleRate : 44100.0f)));
    // A hop of no sample would analyse the same frame for ever.
    return std::clamp<std::size_t>(hop, 1, n);
}

std::string FrequencyLabel(float frequency)
{
    // The casts truncate, so 1500 Hz would read "1kHz".
    if (frequency >= 1000.0f)
        return std::to_string(static_cast<int>(frequency / 1000.0f)) + "kHz";
    return std::to_string(static_cast<int>(frequency)) + "Hz";
}

std::vector<int> DbLineValues(float top, float bottom, int interval)
{
    std::vector<int> values;
    // An interval of zero would divide by zero in the remainder below and never end the loop.
    if (interval < 1)
        return values;
    const int t = static_cast<int>(top);
    const int b = static_cast<int>(bottom);
    // Starts on a multiple of the interval and leaves out the bottom itself: 0 down to -36 in
    // steps of 12 gives 0, -12, -24.
    for (int v = t - (t % interval); v > b; v -= interval)
        values.push_back(v);
    return values;
}

void GridRange(float min, float max, float& top, float& bottom)
{
    // The untouched starting pair means no level has widened the range yet, so a fixed range
    // stands in for it.
    if (min == kEmptyRangeMin && max == kEmptyRangeMax) {
        top = -180.0f;
        bottom = -220.0f;
        return;
    }
    top = std::min(max, 36.0f);
    bottom = std::max(min, -280.0f);
}

// Builds a Gaussian of 2L + 1 taps with L = floor(2d): d = 1.5 gives L = 3 and 7 taps. A width
// that is not positive gives an empty kernel, which BuildCurve takes as no smoothing.
std::vector<float> SmoothingKernel(float d)
{
    std::vector<float> h;
    if (!(d > 0.0f))
        return h;
    const int l = static_cast<int>(std::floor(2.0f * d));
    h.resize(static_cast<std::size_t>(2 * l + 1));
    float sum = 0.0f;
    for (int i = -l; i <= l; ++i) {
        const float fi = static_cast<float>(i);
        const float v = 0.56418955f / (d * std::exp(fi * fi / (2.0f * d * d)));
        h[static_cast<std::size_t>(i + l)] = v;
        sum += v;
    }
    // Taps that sum to one leave a flat run of levels unchanged.
    for (float& v : h)
        v /= sum;
    return h;
}

// ------------------------------------------------------------------ Analysis

Analysis::Analysis(const Settings& settings, std::size_t channels) : mSettings(settings), mChannels(channels) {}

Analysis::~Analysis() = default;

// Resets every channel to silence for the new point count, with halfWidth spare points on both
// sides for the smoothing. Before a sample rate is known only the sizes are set; the layout then
// waits for Reconfigure.
void Analysis::SetGeometry(unsigned points, unsigned halfWidth)
{
    mPoints = points;
    mHalfWidth = halfWidth;
    const std::size_t padded = points + 2u * halfWidth;
    for (Channel& ch : mChannels) {
        ch.levels.assign(padded, kSilentDb);
        ch.averages.assign(padded, 0.0f);
        ch.hasData = false;
    }
    mPadded.assign(padded, 0.0f);
    if (mSampleRate > 0.0f)
        Reconfigure(mSampleRate);
}

bool Analysis::Reconfigure(float sr)
{
    if (!(sr > 0.0f))
        return false;
    mSampleRate = sr;
    const std::size_t n = static_cast<std::size_t>(FrameLengthFor(mSettings, sr));
    // The transform and window depend only on the frame length, so a rate change that keeps it
    // reuses them.
    if (n != mFrameLength || !mFft) {
        int order = 0;
        while ((std::size_t(1) << (order + 1)) <= n)
            ++order;
        mFft = std::make_unique<Platform::RealFft>(order);
        mFftIn.Reset(n);
        mFftOut.Reset(n + 4);
        mFrameLength = n;
        mWindow.assign(n, 0.0f);
        double sum = 0.0;
        for (std::size_t i = 0; i < n; ++i) {
            // A Hann window that reaches zero at both ends. Dividing by n - 1 needs at least two
            // samples, which ValidateSettings enforces.
            mWindow[i] = 0.5f - 0.5f * std::cos(static_cast<float>(i) * kTwoPi / static_cast<float>(n - 1));
            sum += mWindow[i];
        }
        mWindowGain = static_cast<float>(static_cast<double>(n) / sum);
    }
    for (Channel& ch : mChannels) {
        ch.frame.resize(n, 0.0f);
        // Keeps the write position inside a shortened frame, with at least one sample still to
        // come.
        ch.fill = std::min(ch.fill, n - 1);
    }
    mHop = HopFor(mSettings, n, sr);
    for (Channel& ch : mChannels)
        ch.carry.assign(n - mHop, 0.0f);
    // The averaging runs once per hop: its time constant is counted in hops
    // of the duration in use, whichever setting gave the hop.
    mHopMs = static_cast<float>(mHop) * 1000.0f / sr;
    // Comes last because the layout reads the frame length, sample rate and hop duration set
    // above.
    LayoutPoints();
    return true;
}

void Analysis::LayoutPoints()
{
    const Settings& s = mSettings;
    // After timeAvgMs of steady input the average has covered about 89% of a step, since 1 -
    // exp(-2.2) is 0.89. A 10 ms hop with 100 ms averaging gives about 0.2; no averaging time
    // gives 1, so each frame replaces the last.
    mAlpha = s.timeAvgMs > 0.0f ? 1.0f - std::exp(-2.2f * mHopMs / s.timeAvgMs) : 1.0f;
    const std::size_t bins = mFrameLength / 2;
    mMagnitudes.assign(bins, 0.0f);
    mBinWidth = (mSampleRate * 0.5f) / static_cast<float>(bins);
    // Stays a rounded-up bin width below half the sample rate, so edges fall within the stored
    // bins. At 44100 Hz and 4096 samples the limit is 22039 Hz, position 2046.98 where the last
    // bin is 2047.
    mTopFrequency = mSampleRate * 0.5f - std::ceil(mBinWidth);
    mHighFrequency = std::min(s.maxFrequency, mTopFrequency);
    const float lo = s.minFrequency;
    const float hi = mHighFrequency;
    const unsigned m = mPoints;
    mCentres.assign(m, 0.0f);
    mTilt.assign(m, 1.0f);
    // Point i covers the band from edge i to edge i + 1, hence one more edge than points.
    mEdges.assign(m + 1u, 0.0f);
    if (m == 0) {
        mGrid = {};
        return;
    }
    const float steps = static_cast<float>(std::max(1u, m - 1u));
    if (m == 1)
        mCentres[0] = lo;
    else
        FillSteps(mCentres, 0, m - 1u, lo, hi, s.logAxis);

    // Edges lie half a step either side of the centres. On a linear axis from 100 to 500 Hz with
    // five points, t is 50 and the edges run 50, 150, up to 550.
    float t = 0.0f, lowest = 0.0f, highest = 0.0f;
    if (s.logAxis) {
        t = (std::log10(hi) - std::log10(lo)) / steps * 0.5f;
        lowest = lo / std::pow(10.0f, t);
        highest = hi * std::pow(10.0f, t);
    } else {
        t = (hi - lo) / steps * 0.5f;
        lowest = lo - t;
        highest = hi + t;
    }
    std::size_t first = 0, last = m;
    // Only a linear axis can go below zero here. The first edge is then pinned to 0 and the even
    // spacing starts at the second.
    if (lowest < 0.0f) {
        mEdges[0] = 0.0f;
        first = 1;
        lowest = lo + t;
    }
    if (highest > mTopFrequency) {
        mEdges[m] = mTopFrequency;
        last = m - 1u;
        highest = s.logAxis ? hi * std::pow(10.0f, -t) : hi - t;
    }
    if (first <= last)
        FillSteps(mEdges, first, last, lowest, highest, s.logAxis);

    // The tilt is in dB per octave from the centre frequency: an amount of 3 gives a factor of
    // about 1.41, or +3 dB, one octave above it.
    if (s.tiltAmount != 0.0f)
        for (unsigned i = 0; i < m; ++i)
            mTilt[i] = std::pow(10.0f, s.tiltAmount * 0.05f * std::log2(mCentres[i] / s.tiltCenterFrequency));
    BuildGrid();
}

// Gives a position in point units, 0 at the lowest frequency and points - 1 at the highest.
// Frequencies outside the range land outside those limits.
float Analysis::PointX(float f) const
{
    if (mPoints == 0)
        return 0.0f;
    const float lo = mSettings.minFrequency;
    const float hi = mHighFrequency;
    const float span = static_cast<float>(mPoints - 1u);
    if (mSettings.logAxis) {
        const float den = FastLog10(hi / lo);
        return den != 0.0f ? FastLog10(f / lo) / den * span : 0.0f;
    }
    return hi != lo ? (f - lo) / (hi - lo) * span : 0.0f;
}

void Analysis::BuildGrid()
{
    mGrid = {};
    const float lo = mSettings.minFrequency;
    const float hi = mHighFrequency;
    if (mSettings.logAxis) {
        const int count = static_cast<int>(std::floor((hi - 10000.0f) / 10000.0f)) -
                          static_cast<int>(std::ceil((lo - 10.0f) / 10.0f)) + 27;
        float f = std::ceil(lo / 10.0f + 0.000001f) * 10.0f;
        for (int i = 0; i < count; ++i) {
            // These frequencies get bold labelled lines below, so the thin lines jump on to 200,
            // 2000 or 20000.
            if (f == 100.0f || f == 1000.0f || f == 10000.0f)
                f *= 2.0f;
            // The small offset keeps an exact power of ten, such as 10, from rounding down into
            // the decade below.
            const float decade = std::pow(10.0f, std::floor(std::log10(f) + 1e-6f));
            const float digit = std::round(f / decade);
            mGrid.thin.push_back({PointX(f), (digit == 8.0f || digit == 9.0f) ? 1.0f : 0.0f});
            f += f < 100.0f ? 10.0f : f < 1000.0f ? 100.0f : f < 10000.0f ? 1000.0f : 10000.0f;
        }
        for (float b : {100.0f, 1000.0f, 10000.0f})
            mGrid.bold.push_back({PointX(b), FrequencyLabel(b)});
        return;
    }
    const float m = static_cast<float>(mPoints);
    auto x = [&](float f) { return hi != lo ? (f - lo) * m / (hi - lo) : 0.0f; };
    // From 20 Hz to 20 kHz this counts 20 whole kilohertz: 4 bold lines at 5, 10, 15 and 20 kHz,
    // and 16 thin ones between them.
    const int kilo = static_cast<int>(std::floor(hi / 1000.0f)) - static_cast<int>(std::floor(lo / 1000.0f));
    const int boldCount = static_cast<int>(std::floor(static_cast<float>(kilo) * 0.2f));
    for (int i = 1; i <= boldCount; ++i)
        mGrid.bold.push_back({x(5000.0f * static_cast<float>(i)), FrequencyLabel(5000.0f * static_cast<float>(i))});
    float f = 1000.0f;
    for (int i = 0; i < kilo - boldCount; ++i) {
        if (static_cast<int>(f) % 5000 == 0)
            f += 1000.0f;
        mGrid.thin.push_back({x(f), 0.0f});
        f += 1000.0f;
    }
}

// Clears the results but not the collected samples, so the frame in progress still completes on
// time.
void Analysis::ZeroAverages(std::size_t channel)
{
    if (channel >= mChannels.size())
        return;
    Channel& ch = mChannels[channel];
    std::fill(ch.averages.begin(), ch.averages.end(), 0.0f);
    std::fill(ch.levels.begin(), ch.levels.end(), kSilentDb);
    ch.hasData = false;
}

void Analysis::CompleteFrame(Channel& ch, bool active)
{
    const std::size_t n = mFrameLength;
    // The overlap is saved before the window is multiplied into the frame in place; otherwise the
    // next frame would get samples windowed twice.
    Platform::CopyFloats(ch.frame.data() + mHop, ch.carry.data(), n - mHop);
    float sum = 0.0f;
    for (std::size_t i = 0; i < n; ++i) {
        ch.frame[i] *= mWindow[i];
        sum += ch.frame[i];
    }
    if (active) {
        if (sum != 0.0f) {
            Platform::CopyFloats(ch.frame.data(), mFftIn.data(), n);
            AnalyseFrame(ch);
            ch.hasData = true;
        } else {
            bool any = false;
            for (std::size_t j = 0; j < ch.averages.size(); ++j) {
                // The same averaging step as in AnalyseFrame with an input of zero, without the
                // cost of a transform. hasData drops once no level is above the silent floor.
                ch.averages[j] *= 1.0f - mAlpha;
                ch.levels[j] = Level(ch.averages[j]);
                any = any || ch.levels[j] > kSilentDb;
            }
            ch.hasData = any;
        }
    }
    // Done for inactive channels too, so one that is switched on continues from current samples.
    Platform::CopyFloats(ch.carry.data(), ch.frame.data(), n - mHop);
    // With 4096 samples and a hop of 1024, filling resumes at 3072 and 1024 new samples complete
    // the next frame. A hop of a whole frame resumes at 0.
    ch.fill = (n - mHop) % n;
}

void Analysis::AnalyseFrame(Channel& ch)
{
    ++mTransforms;
    mFft->Forward(mFftIn.data(), mFftOut.data());
    const std::size_t bins = mMagnitudes.size();
    const float* out = mFftOut.data();
    for (std::size_t k = 0; k < bins; ++k)
        mMagnitudes[k] = std::sqrt(out[2 * k] * out[2 * k] + out[2 * k + 1] * out[2 * k + 1]);
    // Interpolates linearly between neighbouring bins; both indices are held to the last bin, so
    // no read runs past the array.
    auto at = [&](float pos) {
        const std::size_t i = std::min(static_cast<std::size_t>(std::max(pos, 0.0f)), bins - 1);
        const std::size_t j = std::min(i + 1, bins - 1);
        return mMagnitudes[i] + (mMagnitudes[j] - mMagnitudes[i]) * (pos - static_cast<float>(i));
    };
    const unsigned m = mPoints;
    const unsigned l = mHalfWidth;
    float peak = 0.0f;
    for (unsigned i = 0; i < m; ++i) {
        const float a = mEdges[i] / mBinWidth;
        const float b = mEdges[i + 1u] / mBinWidth;
        // Takes the largest value in the band, so a narrow peak survives where one point spans
        // many bins. Edges at 2.4 and 5.7 add bins 3 to 5; edges at 2.2 and 2.8 add none, and the
        // interpolated ends decide.
        float v = std::max(at(a), at(b));
        const std::size_t from = static_cast<std::size_t>(std::max(a, 0.0f)) + 1;
        const std::size_t to = std::min(static_cast<std::size_t>(std::max(b, 0.0f)), bins - 1);
        for (std::size_t j = from; j <= to; ++j)
            v = std::max(v, mMagnitudes[j]);
        // Taken before the tilt, so normalising to the peak does not depend on it.
        peak = std::max(peak, v);
        if (mSettings.tiltAmount != 0.0f)
            v *= mTilt[i];
        mPadded[l + i] = v;
    }
    // Repeats the end values into the padding, so that smoothing does not pull the curve's ends
    // towards zero.
    if (m > 0)
        for (unsigned i = 0; i < l; ++i) {
            mPadded[i] = mPadded[l];
            mPadded[l + m + i] = mPadded[l + m - 1u];
        }
    ch.framePeak = peak;
    // A frame without a peak scales to zero instead of dividing by it. The other branch equals two
    // divided by the window's sum.
    const float scale = mSettings.normaliseToPeak ? (peak > 0.0f ? 1.0f / peak : 0.0f)
                                                  : mWindowGain / static_cast<float>(bins);
    for (std::size_t j = 0; j < ch.averages.size(); ++j) {
        // Averages linear amplitudes and converts to dB afterwards.
        ch.averages[j] += mAlpha * (scale * mPadded[j] - ch.averages[j]);
        ch.levels[j] = Level(ch.averages[j]);
    }
}

// --------------------------------------------------------------------- curve

bool ParseDisplayMode(const std::string& text, DisplayMode& mode)
{
    // The order must match DisplayMode, because the index is cast to it. An unknown name leaves
    // the mode unchanged.
    static const char* const names[] = {"curve", "gradient", "plain-curve", "curve-gradient", "plain-curve-outlined"};
    for (int i = 0; i < 5; ++i)
        if (text == names[i]) {
            mode = static_cast<DisplayMode>(i);
            return true;
        }
    return false;
}

void BuildCurve(const std::vector<float>& padded, const std::vector<float>& kernel, unsigned points,
                const CurveSettings& cs, float& rangeMin, float& rangeMax, float height, std::vector<float>& work,
                std::vector<float>& heights, std::vector<float>& alphas)
{
    heights.resize(points);
    alphas.resize(points);
    const float* values = padded.data();
    std::size_t offset = 0;
    if (!kernel.empty() && !padded.empty()) {
        work.resize(Platform::ConvolutionOutputSize(padded.size(), kernel.size()));
        Platform::ConvolveLinear(padded.data(), padded.size(), kernel.data(), kernel.size(), work.data());
        values = work.data();
        // The full convolution shifts the data by L on top of the L padding points: a 7-tap kernel
        // has L = 3, so point 0 is at index 6.
        offset = kernel.size() - 1;  // 2L
    } else {
        offset = (padded.size() - points) / 2;  // L
    }
    // The range belongs to the caller and is widened in place, so successive calls can gather one
    // common range.
    if (cs.autoScale)
        for (unsigned i = 0; i < points; ++i) {
            const float e = values[offset + i];
            rangeMin = std::max(std::min(rangeMin, e), -280.0f);
            rangeMax = std::min(std::max(rangeMax, e), 36.0f);
        }
    const float span = rangeMax - rangeMin;
    for (unsigned i = 0; i < points; ++i) {
        const float e = values[offset + i];
        if (UsesHeights(cs.mode)) {
            // The limits are sorted because std::clamp needs them in order and the range may be
            // inverted. Without clipping, heights may leave 0 to height.
            const float c = cs.clip ? std::clamp(e, std::min(rangeMin, rangeMax), std::max(rangeMin, rangeMax)) : e;
            heights[i] = span != 0.0f ? (c - rangeMin) / span * height : 0.0f;
        }
        if (UsesAlphas(cs.mode)) {
            float a = span != 0.0f
                          ? (std::clamp(e, std::min(rangeMin, rangeMax), std::max(rangeMin, rangeMax)) - rangeMin) / span
                          : 0.0f;
            if (cs.expAlpha && cs.alphaOrder != 0.0f)
                a = (std::exp(cs.alphaOrder * a) - 1.0f) / (std::exp(cs.alphaOrder) - 1.0f);
            alphas[i] = a;
        }
    }
}

}  // namespace Korvane::JuceKorvaneLib::SpectrumMath
