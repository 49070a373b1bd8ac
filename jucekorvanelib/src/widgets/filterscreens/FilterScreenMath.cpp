/*
 * Computes the curves that filter screens draw, along with the scales, gestures and point
 * reduction around them. The response functions share one pattern: they read freqs, write the
 * result for freqs[i] to out[i], and expect out to be at least as long as freqs. Most results are
 * decibels, but some modes yield a phase or a relative height, so the scale has to suit the mode.
 * GridFrequencies can supply the frequencies, and PointY turns a value into a height. Apart from
 * constant tables there is no shared state; results go to the caller's buffers.
 */
#include "jucekorvanelib/widgets/filterscreens/FilterScreenMath.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstdlib>

#include "basictools/math/mapping/MappingTools.h"

namespace Korvane::JuceKorvaneLib::FilterScreenMath {

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kTwoPi = 6.2831855f;

float Sq(float x) { return x * x; }

}  // namespace

MappingTools::MappingHolder LinearScale(float min, float max)
{
    return MappingTools::MappingHolder(min, max, 1, 0.0f);
}

// Returns true only when `scale` was replaced. An empty or reversed range, or exactly the default
// pair, counts as no request and leaves the caller's scale as it was.
bool RequestDbRange(MappingTools::MappingHolder& scale, float min, float max)
{
    if (min >= max)
        return false;
    if (min == kDefaultDbMin && max == kDefaultDbMax)
        return false;
    scale = LinearScale(min, max);
    return true;
}

float AdaptiveTop(const Values& db, float configuredTop)
{
    if (db.empty())
        return configuredTop;
    const float peak = *std::max_element(db.begin(), db.end());
    // Keeps 3 units of headroom over the peak but never lowers the configured top: with a top of
    // 10, a peak of 9 gives 12 and a peak of 5 gives 10.
    return peak + 3.0f > configuredTop ? peak + 3.0f : configuredTop;
}

// Heights grow upwards from 0 at scale.min. Values off the scale land 10 pixels outside the area,
// so the line leaves the view instead of running along its edge.
float PointY(float value, const MappingTools::MappingHolder& scale, float height)
{
    if (value < scale.min)
        return -10.0f;
    if (value > scale.max)
        return height + 10.0f;
    return scale.ToNormalized(value) * height;
}

Values GridFrequencies(const MappingTools::FrequencyScale& scale, int width)
{
    // Two points per pixel. The position i / n stops just short of 1: width 100 gives 200 points,
    // the last at 0.995. A negative width gives an empty grid.
    const int n = std::max(0, 2 * width);
    Values out(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        out[static_cast<std::size_t>(i)] =
            static_cast<float>(scale.NormalizedToFrequency(static_cast<double>(i) / static_cast<double>(n)));
    return out;
}

uint8_t GradientAlpha(float amount)
{
    if (amount <= 0.0f)
        return 0;
    if (amount >= 1.0f)
        return 255;
    // Rounds to the nearest step instead of cutting off: 0.5 gives 127.5, which becomes 128.
    return static_cast<uint8_t>(std::nearbyint(amount * 255.0f));
}

// Picks the indices of the points worth drawing, in ascending order, by repeatedly splitting spans
// at the point farthest from a straight line. `keep` and `stack` belong to the caller and are
// cleared here, so their storage can be reused between calls. Distance is measured vertically, not
// at right angles to the chord.
void SimplifyCurve(const Values& y, float tolerance, const std::vector<float>& levels, std::vector<uint32_t>& keep,
                   std::vector<std::pair<uint32_t, uint32_t>>& stack)
{
    keep.clear();
    stack.clear();
    const auto n = static_cast<uint32_t>(y.size());
    if (n == 0)
        return;
    // The anchors: both ends and the two sides of every level crossing.
    auto side = [](float v, float level) { return v < level ? -1 : (v > level ? 1 : 0); };
    keep.push_back(0);
    for (uint32_t i = 1; i < n; ++i) {
        bool crosses = false;
        for (float level : levels)
            crosses = crosses || side(y[i - 1], level) != side(y[i], level);
        if (crosses) {
            // With crossings in two successive steps, i - 1 is already kept; the check prevents a
            // duplicate.
            if (keep.back() != i - 1)
                keep.push_back(i - 1);
            keep.push_back(i);
        }
    }
    // For a single point, index 0 is already the last one and is not added twice.
    if (keep.back() != n - 1)
        keep.push_back(n - 1);
    // Between two anchors: the point farthest from their chord is kept while
    // it lies beyond the tolerance, and both halves are looked at again.
    const std::size_t anchors = keep.size();
    for (std::size_t k = 1; k < anchors; ++k)
        if (keep[k] - keep[k - 1] > 1)
            stack.emplace_back(keep[k - 1], keep[k]);
    while (!stack.empty()) {
        const auto [a, b] = stack.back();
        stack.pop_back();
        const float ya = y[a], slope = (y[b] - ya) / static_cast<float>(b - a);
        // Starts below 0 so that a distance of 0 still sets `at`. If the distances are all NaN it
        // stays at -1 and the span remains a straight line.
        float worst = -1.0f;
        uint32_t at = a;
        for (uint32_t i = a + 1; i < b; ++i) {
            const float d = std::abs(y[i] - (ya + slope * static_cast<float>(i - a)));
            if (d > worst) {
                worst = d;
                at = i;
            }
        }
        // For y = 0, 1, 2, 1, 0 with tolerance 0.5 and no levels, the ends are anchors and index 2
        // lies 2 from the chord, so it is kept. In both halves the middle point is on the chord,
        // which leaves 0, 2 and 4.
        if (worst > tolerance) {
            keep.push_back(at);
            if (at - a > 1)
                stack.emplace_back(a, at);
            if (b - at > 1)
                stack.emplace_back(at, b);
        }
    }
    // Splits append their points after the anchors, so the order must be restored. No index occurs
    // twice, since a split point lies strictly between its two ends.
    std::sort(keep.begin(), keep.end());
}

// Turns positions into steps once the pointer has left the dead zone. The move that leaves it
// returns 0 and resets the anchor, so the value doesn't jump by the width of the zone. After that,
// an anchor of 110 and a position of 113 give 3, and 113 becomes the anchor.
int DragDistance(bool& active, int& anchor, int position)
{
    if (!active) {
        if (std::abs(position - anchor) > kDragDeadZone) {
            active = true;
            anchor = position;
        }
        return 0;
    }
    const int d = position - anchor;
    anchor = position;
    return d;
}

float DraggedValue(float current, int pixels)
{
    return std::clamp(current + static_cast<float>(pixels) / kDragFullScale, 0.0f, 1.0f);
}

// Keeps the relative position, not the number: between linear scales of 0 to 10 and 0 to 2, a 5
// becomes 1.
float Remap(const MappingTools::MappingHolder& from, float r, const MappingTools::MappingHolder& to)
{
    return to.ToPlain(from.ToNormalized(r));
}

// ---------------------------------------------------------------- multimode

void SvfMorph(const Values& freqs, Values& out, float fc, float resonance, bool bandPass, float morph)
{
    // Damping runs from about 2 at resonance 0 to 0.036 at resonance 1. It never reaches 0 in that
    // range, which keeps the denominator above 0 at fc; the band-pass peak there tops out near
    // 28.8 dB.
    const float k = (1.0f - resonance) * 1.9636412f + 0.036358833f;
    for (std::size_t i = 0; i < freqs.size(); ++i) {
        const float w = freqs[i] / fc, w2 = w * w;
        // Morph 0 gives -1, a low-pass; morph 1 gives w2, a high-pass; 0.5 gives (w2 - 1) / 2, a
        // notch that is minus infinity at fc. The sign doesn't matter because c is squared.
        const float c = bandPass ? w : w2 * morph + (morph - 1.0f);
        out[i] = 10.0f * std::log10(c * c / (Sq(1.0f - w2) + w2 * k * k));
    }
}

void Surgeon(const Values& freqs, Values& out, float fc, int mode, float width)
{
    float low = fc, high = fc;
    if (mode == 2 || mode == 3) {
        // Width is in fiftieths of an octave to each side: 50 gives r = 2, so fc 1000 has its
        // corners at 500 and 2000.
        const float r = std::pow(2.0f, width * 0.02f);
        low = fc / r;
        high = fc * r;
        // Swapping puts the low-pass corner above the high-pass corner. Their product in mode 3
        // then passes the band between them, while mode 2 takes the larger of the two and leaves a
        // gap there.
        if (mode == 3)
            std::swap(low, high);
    }
    const float low4 = Sq(Sq(low)), high4 = Sq(Sq(high));
    for (std::size_t i = 0; i < freqs.size(); ++i) {
        const float f4 = Sq(Sq(freqs[i]));
        const float lp = low4 / (f4 + low4), hp = f4 / (f4 + high4);
        float g;
        switch (mode) {
            case 0: g = lp; break;
            case 1: g = hp; break;
            case 2: g = std::max(hp, lp); break;
            case 3: g = hp * lp; break;
            // An unknown mode leaves out[i] as the caller set it.
            default: continue;
        }
        out[i] = 100.0f * std::log10(g);
    }
}

void HpLp(const Values& freqs, Values& out, float fc, float remapped, int mode)
{
    // The cap keeps the damping d from going below 0; as d is squared later, a larger q would
    // start to damp again. A remapped value of 3 gives q 1.5 and d 0.5 in mode 1, but 2.25, capped
    // to 2, and d 0 in mode 0.
    const float q = std::min(remapped * (mode == 1 ? 0.5f : 0.75f), 2.0f);
    const float d = 2.0f - q;
    const float b = std::max(fc, 20.001f), e = b * b;
    for (std::size_t i = 0; i < freqs.size(); ++i) {
        const float f = freqs[i], h = f * f, l = f * d;
        float m = 0.0f;
        // Mode 0 tends to 0 dB far above fc, and mode 1 does so far below it.
        if (mode == 0) {
            const float o = (1.0f - q) * h;
            const float re = (o + e) * b * f, im = o * e + h * h;
            m = std::sqrt(re * re + im * im);
        } else if (mode == 1) {
            const float o = (h - e) * e;
            m = std::sqrt(Sq(e * b * l) + o * o);
        }
        out[i] = 10.0f * std::log10(m / (Sq(e - h) + Sq(l * b)));
    }
}

// Exponents that spread the cluster's centres evenly around fc, symmetric about 0. Counts outside
// 1 to 5 are clamped, and the returned reference stays valid because the rows are static.
const std::vector<float>& ClusterSpreadTable(int count)
{
    static const std::array<std::vector<float>, 5> rows = {{
        {0.0f},
        {-1.0f, 1.0f},
        {-1.0f, 0.0f, 1.0f},
        {-1.0f, -0.3333f, 0.3333f, 1.0f},
        {-1.0f, -0.5f, 0.0f, 0.5f, 1.0f},
    }};
    return rows[static_cast<std::size_t>(std::clamp(count, 1, 5) - 1)];
}

// Draws several filters as one curve and replaces `scale` with the range that suits the mode.
// Modes 0 to 3 overwrite `out` with the highest of the single curves, and modes 4 and 5 overwrite
// it too, but mode 6 adds to what is there, so `out` must hold zeros on entry.
void Cluster(const Values& freqs, Values& out, float fc, int mode, float spread, int count, float qBandPass,
             float qLowHigh, float qPeak, float qNotch, float peakGainFactor, MappingTools::MappingHolder& scale)
{
    const int n = std::clamp(count, 1, 5);
    const std::vector<float>& factors = ClusterSpreadTable(n);
    auto centre = [&](int i) {
        // Three filters at spread 1 around 1000 sit at 333, 1000 and 3000, as 3 is raised to -1, 0
        // and 1. A single filter stays at fc, since 1 to any power is 1.
        return std::clamp(std::pow(static_cast<float>(n), factors[static_cast<std::size_t>(i)] * spread) * fc, 20.0f,
                          20000.0f);
    };
    if (mode == 2 || mode == 3) {
        scale = LinearScale(-20.0f, 20.0f);
        const float Q = qBandPass, s = mode == 3 ? 20.0f : 10.0f;
        for (int k = 0; k < n; ++k) {
            const float c = centre(k);
            for (std::size_t i = 0; i < freqs.size(); ++i) {
                const float w2 = Sq(freqs[i] / c);
                // At a centre w2 is 1 and the value is s * log10(Q): for Q 2 about 3 dB in mode 2
                // and 6 dB in mode 3.
                const float v = s * std::log10(w2 / ((Sq(1.0f - w2) + w2 / (Q * Q)) * Q));
                out[i] = k == 0 ? v : std::max(out[i], v);
            }
        }
    } else if (mode == 0 || mode == 1) {
        scale = LinearScale(-1.0f, 5.0f);
        const float Q = qPeak;
        const float A = std::exp((mode == 1 ? 18.0f : 9.0f) * peakGainFactor);
        const float h = mode == 1 ? 0.6f : 1.05f;
        for (int k = 0; k < n; ++k) {
            const float c = centre(k);
            for (std::size_t i = 0; i < freqs.size(); ++i) {
                const float w2 = Sq(freqs[i] / c), t = Sq(1.0f - w2);
                // A relative height, not decibels: far from the centre the root tends to 1 and v
                // to 0, and at the centre v is (A * A - 1) * h. A peakGainFactor of 0 makes A 1
                // and the curve flat.
                const float v = (std::sqrt((w2 / (Q * Q) * A * A + t) / (w2 / (Q * Q) / (A * A) + t)) - 1.0f) * h;
                out[i] = k == 0 ? v : std::max(out[i], v);
            }
        }
    } else if (mode == 6) {
        scale = LinearScale(-60.0f, 10.0f);
        const float Q = qNotch;
        for (int k = 0; k < n; ++k) {
            const float c = centre(k);
            for (std::size_t i = 0; i < freqs.size(); ++i) {
                const float w2 = Sq(freqs[i] / c);
                // Adding decibels multiplies the gains, so all notches show in one curve. Exactly
                // on a centre the result is minus infinity.
                out[i] += 20.0f * std::log10(Sq(std::fabs(w2 - 1.0f)) / (w2 / (Q * Q) + Sq(1.0f - w2)));
            }
        }
    } else {
        scale = LinearScale(-40.0f, 30.0f);
        const float Q = qLowHigh, s = mode == 5 ? 20.0f : 10.0f;
        // The small constant keeps the corners slightly apart at spread 0. Spread 1 gives p = 1.6,
        // which puts them near 76 and 13130 for fc 1000.
        const float p = spread * 0.793f * 2.0f + 0.014f;
        const float lowCorner = std::clamp(std::pow(5.0f, -p) * fc, 20.0f, 20000.0f);
        const float highCorner = std::clamp(std::pow(5.0f, p) * fc, 20.0f, 20000.0f);
        for (std::size_t i = 0; i < freqs.size(); ++i) {
            const float w2 = Sq(freqs[i] / lowCorner);
            out[i] = s * std::log10(1.0f / (w2 / (Q * Q) + Sq(1.0f - w2)));
        }
        for (std::size_t i = 0; i < freqs.size(); ++i) {
            const float w2 = Sq(freqs[i] / highCorner);
            // The louder of the low-pass below and the high-pass above is shown, leaving a dip
            // between the two corners. `count` plays no part here.
            out[i] = std::max(out[i], s * std::log10(w2 * w2 / (w2 / (Q * Q) + Sq(1.0f - w2))));
        }
    }
}

// ---------------------------------------------------------------- drive and reverb

float RageFeedback(float resonance)
{
    static constexpr std::array<float, 8> points = {0.0f,       0.1587302f, 0.3174603f, 0.4761905f,
                                                    0.6349207f, 0.7936508f, 0.952381f,  0.984127f};
    static constexpr std::array<float, 8> values = {0.009999f, 0.009999f, 0.5877f, 1.1012638f,
                                                    2.0f,      3.027f,    3.669f,   3.8615f};
    const float x = resonance * 0.984127f;
    // The last segment is the default, so an x beyond the final point extends that line. Resonance
    // 0.5 gives x = 0.492, a tenth of the way from 1.1013 to 2.0, hence about 1.191.
    std::size_t i = 7;
    for (std::size_t j = 1; j < 8; ++j) {
        if (x <= points[j]) {
            i = j;
            break;
        }
    }
    return values[i - 1] + (values[i] - values[i - 1]) * (x - points[i - 1]) / (points[i] - points[i - 1]);
}

void Rage(const Values& freqs, Values& out, float fc, float resonance, float drive)
{
    const float k = RageFeedback(resonance);
    // At o = 0 this is (k + 1) squared, so more feedback lowers the level far below fc.
    auto D = [k](float o) { return (2.0f * o * (o - 6.0f) + k + 2.0f) * k + Sq(Sq(o + 1.0f)); };
    // Drive 0 gives exactly 0 and removes the overtones added below; drive 1 gives about 1.
    const float G = (std::exp(8.0f * drive) - 1.0f) * 0.000335575198f;
    // Counts the multiples of fc up to 20000, at most 10: fc 3000 gives 6, and fc above 10000
    // gives 1, so the loop below doesn't run.
    const int H = static_cast<int>(std::min(std::trunc(20000.0f / fc), 10.0f));
    for (std::size_t i = 0; i < freqs.size(); ++i) {
        const float f = freqs[i];
        float t = 1.7857f / D(Sq(f / fc));
        float weight = 1.0f;
        for (int m = 2; m <= H; ++m) {
            weight *= 0.3f;
            t += weight * G * 1.7857f / D(Sq(f / (static_cast<float>(m) * fc)));
        }
        out[i] = 10.0f * std::log10(t);
    }
}

float ReverbShelfDepth(float damping)
{
    // The depth stays at its full 0.8 up to a damping of 0.875 and then falls to 0 at 1; a damping
    // of 0.96875 gives 0.4.
    return std::sqrt(std::min((1.0f - damping) * 8.0f, 1.0f)) * 0.8f;
}

// Averages eight damped feedback combs as complex numbers, so that their phases can cancel, and
// multiplies the magnitude by a low shelf's.
void Reverb(const Values& freqs, Values& out, float fc, float resonance, float damping, float shelfDepth)
{
    static constexpr std::array<double, 8> lengths = {1557, 1617, 1491, 1422, 1277, 1356, 1188, 1116};
    // For resonance 0 to 1 this runs from -0.15 to -0.97, so 1 + e stays positive for the
    // logarithm below.
    const double e = -0.15 - 0.82 * static_cast<double>(resonance);
    const double d = damping;
    // Scaling by 1 - d cancels the gain of the damping filter at 0 Hz. For damping below 1, a
    // comb's gain there is 1 / (1 + e) whatever the damping.
    const double F = (1.0 - d) * e;
    std::array<double, 8> delays{};
    for (std::size_t k = 0; k < 8; ++k)
        delays[k] = lengths[k] * 32.0 / static_cast<double>(fc);
    const double w0 = static_cast<double>(fc) * 7.123792865282978e-06;
    // The shelf's gain at 0 Hz is A * A, which is 1 + e to the power shelfDepth. It takes back
    // that share of the combs' bass boost; a depth of 0 makes A 1 and the shelf flat.
    const double A = std::pow(10.0, -0.5 * static_cast<double>(shelfDepth) * std::log10(1.0 / (1.0 + e)));
    const double S = 2.5 * std::sqrt(A) * std::sin(w0), c = std::cos(w0);
    const double a0 = (A + 1) + (A - 1) * c + S;
    const double b0 = A * ((A + 1) - (A - 1) * c + S) / a0, b1 = 2 * A * ((A - 1) - (A + 1) * c) / a0,
                 b2 = A * ((A + 1) - (A - 1) * c - S) / a0, a1 = -2 * ((A - 1) + (A + 1) * c) / a0,
                 a2 = ((A + 1) + (A - 1) * c - S) / a0;
    using C = std::complex<double>;
    for (std::size_t i = 0; i < freqs.size(); ++i) {
        const double w = static_cast<double>(freqs[i]) * 0.00014247585;
        const C z1 = std::polar(1.0, -w), z2 = std::polar(1.0, -2.0 * w);
        C sum = 0.0;
        for (std::size_t k = 0; k < 8; ++k) {
            const C zd = std::polar(1.0, -delays[k] * w);
            sum += zd * (1.0 - d * z1) / (1.0 - d * z1 + F * zd);
        }
        const double comb = std::abs(sum) / 8.0;
        const double shelf = std::abs(b0 + b1 * z1 + b2 * z2) / std::abs(1.0 + a1 * z1 + a2 * z2);
        out[i] = static_cast<float>(20.0 * std::log10(shelf * comb));
    }
}

// ---------------------------------------------------------------- comb and phaser

void Comb(const Values& freqs, Values& out, float combFrequency, float g, bool feedForward)
{
    // Written as a negation so that NaN is turned away as well; `out` is then left untouched.
    if (!(combFrequency > 0.0f))
        return;
    for (std::size_t i = 0; i < freqs.size(); ++i) {
        const float c = 2.0f * g * std::cos(kTwoPi * freqs[i] / combFrequency);
        // At multiples of combFrequency c is 2g, so the feed-forward form peaks at (1 + g) squared
        // and the feedback form at 1 / (1 - g) squared. For g 0.5 these are about 3.5 dB and 6 dB.
        out[i] = feedForward ? 10.0f * std::log10(c + g * g + 1.0f) : 10.0f * std::log10(1.0f / (g * g + 1.0f - c));
    }
}

void Phaser(const Values& freqs, Values& out, float fc, int stages)
{
    for (std::size_t i = 0; i < freqs.size(); ++i) {
        const float f = freqs[i];
        // The phase of one stage: near pi far below fc, pi / 2 at fc and towards 0 far above it.
        const float angle = std::atan2(2.0f * fc * f, f * f - fc * fc);
        // Notches appear where the total phase is an odd multiple of pi; with 2 stages that
        // happens at fc. The subtraction brings the peaks to about 0 dB.
        out[i] = 10.0f * std::log10(std::cos(angle * static_cast<float>(stages)) + 1.0f) - 2.98969984f;
    }
}

// ---------------------------------------------------------------- formant, biquad, ripple

const FormantTable& GetFormantTable()
{
    static constexpr FormantTable table = {{{650, 1080, 2650, 2900, 3250},
                                            {400, 1620, 2400, 2800, 3100},
                                            {290, 1870, 2800, 3250, 3540},
                                            {400, 800, 2600, 2800, 3000},
                                            {202, 1400, 2200, 3800, 5000}},
                                           {{0, -6, -7, -8, -22},
                                            {0, -12, -9, -12, -18},
                                            {0, -15, -18, -20, -30},
                                            {0, -10, -12, -12, -26},
                                            {0, -12, -19, -20, -29}},
                                           {{80, 90, 120, 130, 140},
                                            {40, 80, 100, 120, 120},
                                            {40, 90, 100, 120, 120},
                                            {40, 80, 100, 120, 120},
                                            {40, 60, 100, 120, 120}}};
    return table;
}

void Formant(const Values& freqs, Values& out, float frequencyShift, float formantQ, float vowel)
{
    if (!(frequencyShift > 0.0f))
        return;
    const FormantTable& table = GetFormantTable();
    const auto& F = table.frequencies;
    const auto& Amp = table.amplitudes;
    const auto& B = table.bandwidths;
    const float v = std::clamp(vowel, 0.0f, 4.0f);
    const int d = static_cast<int>(v);
    // The wrap keeps the index in range at vowel 4, where the blend a is 0 and row 0 has no
    // weight. Vowel 1.5 blends rows 1 and 2 equally, giving a first formant of 345.
    const int n = (d + 1) % 5;
    const float a = v - static_cast<float>(d);
    std::array<float, 4> centre{}, gain{}, q{};
    for (std::size_t k = 0; k < 4; ++k) {
        const float f = F[d][k] + (F[n][k] - F[d][k]) * a;
        centre[k] = frequencyShift * f;
        gain[k] = std::pow(10.0f, (Amp[d][k] + (Amp[n][k] - Amp[d][k]) * a) * 0.05f);
        const float bw = B[d][k] + (B[n][k] - B[d][k]) * a;
        // Uses the unshifted frequency, so moving the formants doesn't change their sharpness.
        q[k] = formantQ * f / bw;
    }
    for (std::size_t i = 0; i < freqs.size(); ++i) {
        float sum = 0.0f;
        for (std::size_t k = 0; k < 4; ++k) {
            const float x = freqs[i] / centre[k];
            // gain x / (Q sqrt(x^2 / Q^2 + (1 - x^2)^2)), written without the
            // division by Q so that a quality of 0 stays finite.
            sum += gain[k] * x / std::sqrt(x * x + Sq(q[k]) * Sq(1.0f - x * x));
        }
        out[i] = 20.0f * std::log10(sum) + 15.0f;
    }
}

void Biquad(const Values& freqs, Values& out, float fc, int type, int family, int slope, float q, float allPassQ)
{
    for (std::size_t i = 0; i < freqs.size(); ++i) {
        const float w = freqs[i] / fc, w2 = w * w;
        // Types 0 and 4 are first-order low-pass and high-pass curves, about -3 dB at fc, and
        // ignore family, slope and q.
        if (type == 0) {
            out[i] = 10.0f * std::log10(1.0f / (w2 + 1.0f));
        } else if (type == 4) {
            out[i] = 10.0f * std::log10(w2 / (w2 + 1.0f));
        } else if (family == 4) {
            const float h = w / allPassQ, g = 1.0f - w2;
            const float l = 2.0f * g * h, m = g * g - h * h;
            // This family yields a phase in radians, not decibels. Slopes 0, 1 and 2 stand for
            // one, two and three equal stages, whose angles are added through the tangent
            // formulas; atan keeps the result within -pi to pi, so it jumps instead of growing.
            if (slope == 0)
                out[i] = -2.0f * std::atan(h / g);
            else if (slope == 1)
                out[i] = -2.0f * std::atan(l / m);
            else
                out[i] = -2.0f * std::atan((m * h + l * g) / (m * g - l * h));
        } else {
            // One, two or three equal filters in series multiply the decibels. A low-pass with q 2
            // reaches about 12 dB at fc for slope 1.
            const float s = slope == 0 ? 10.0f : slope == 1 ? 20.0f : 30.0f;
            const float D = w2 / (q * q) + Sq(1.0f - w2);
            switch (family) {
                case 0: out[i] = s * std::log10(1.0f / D); break;
                case 1: out[i] = s * std::log10(w2 * w2 / D); break;
                case 2: out[i] = s * std::log10(w2 / (q * D)); break;
                default: out[i] = s * std::log10(Sq(w2 - 1.0f) / D); break;
            }
        }
    }
}

float RippleSampleRate(float fc)
{
    // Constant at 48000 up to fc 1000 and at 192000 from 2000, with a straight line between them:
    // 1500 gives 120000.
    return (std::clamp(fc, 1000.0f, 2000.0f) - 1000.0f) * 144.0f + 48000.0f;
}

// Draws the phase delay of a second-order all-pass, scaled so that its largest value is 1. `out`
// is left untouched when no usable maximum exists.
void Ripple(const Values& freqs, Values& out, float fc, float Q)
{
    if (freqs.empty())
        return;
    const float fs = RippleSampleRate(fc);
    const float w0 = kTwoPi * fc / fs;
    const float m = 0.5f / Q * std::sin(w0);
    const float a1 = -2.0f * std::cos(w0) / (1.0f + m), a2 = (1.0f - m) / (1.0f + m);
    Values p(freqs.size());
    for (std::size_t i = 0; i < freqs.size(); ++i) {
        const float w = kTwoPi * freqs[i] / fs;
        p[i] = std::atan2(std::sin(2.0f * w) + a1 * std::sin(w), a2 + a1 * std::cos(w) + std::cos(2.0f * w)) -
               std::atan2(a2 * std::sin(2.0f * w) + a1 * std::sin(w), a2 * std::cos(2.0f * w) + a1 * std::cos(w) + 1.0f);
    }
    // Undoes the jumps of atan2 by raising a value in steps of pi until it is no lower than the
    // one before. The finite check matters: against an infinite predecessor the loop would never
    // end.
    for (std::size_t i = 1; i < p.size(); ++i)
        while (std::isfinite(p[i - 1]) && p[i] < p[i - 1])
            p[i] += kPi;
    float M = 0.0f;
    for (std::size_t i = 0; i < p.size(); ++i) {
        // Converts phase to a delay in samples: pi at 1000 Hz and a rate of 48000 is half a
        // period, or 24 samples.
        p[i] = p[i] / kTwoPi / freqs[i] * fs;
        if (p[i] > M)
            M = p[i];
    }
    if (!(M > 0.0f) || !std::isfinite(M))
        return;
    for (std::size_t i = 0; i < p.size(); ++i)
        out[i] = p[i] / M;
}

namespace {
// The cluster positions are built when the module loads.
[[maybe_unused]] const bool kClusterSpreadTableBuilt = (ClusterSpreadTable(1), true);
}  // namespace

}  // namespace Korvane::JuceKorvaneLib::FilterScreenMath
