/*
 * Draws a four-band equaliser curve with a draggable pin per band and ties it to 14 parameters.
 * Attributes parsed from an XML node feed the constructor, which checks the id count and builds
 * the first curve. From then on one path serves parameter changes, resizes and mouse edits:
 * ReadBands refills mBands and the filter coefficients, BuildResponsePaths samples the combined
 * response into mCurve and mFill, and a repaint draws them. Mouse handlers write through the
 * parameter controllers and then run that same path. Horizontal positions pass through a frequency
 * taper and a logarithmic axis, and XToBandValue has to undo exactly what BandValueToX does.
 */
#include "jucekorvanelib/widgets/eqscreens/DeprecatedParamEQ.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdlib>

#include "basictools/CException.h"
#include "jucekorvanelib/DeclarativeUI/ParametersAttributes.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilderUtils.h"
#include "jucekorvanelib/graphics/AColour.h"
#include "jucekorvanelib/graphics/ALookAndFeel.h"
#include "jucekorvanelib/widgets/eqscreens/EqScreenSupport.h"
#include "jucekorvanelib/widgets/eqscreens/ParamEQ.h"

namespace Korvane::JuceKorvaneLib {

using DeclarativeUI::AttributeText;
using DeclarativeUI::SShared;

namespace {

constexpr const char* kDeprecatedEQSource = "Korvane::JuceKorvaneLib::DeprecatedParamEQ::GetParamEQAttribute";
// Frequencies in Hz, rising, that a normalised band value is interpolated between. The searches in
// the constructor and in XToBandValue rely on the ascending order.
constexpr double kTaper[] = {20,       130.105,  319.81,   661.677,   1204.197, 2018,
                             3242.058, 5129.896, 8095.801, 12761.026, 20000};
constexpr int kTaperCount = 11;
constexpr double kOlderGainTable[] = {0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
constexpr double kOlderQTable[] = {1, 2, 4, 8, 16, 20};
constexpr double kOlderPi = 3.14159265358979323846;
// The defaults of the 14 entries when unbound.
constexpr float kDefaults[] = {0, 0.6f, 0, 0.3f, 0.6f, 0.5f, 0, 0.5f, 0.6f, 0.5f, 0, 0.7f, 0.6f, 0};

template <std::size_t N>
double OlderTable(const double (&t)[N], double v)
{
    if (v < 0)
        return t[0];
    if (v >= 1)
        return t[N - 1];
    const double p = v * static_cast<double>(N - 1);
    const auto k = static_cast<std::size_t>(p);
    const double r = p - static_cast<double>(k);
    return (1 - r) * t[k] + r * t[std::min(k + 1, N - 1)];
}

// atoi reads the leading digits and ignores the rest, so "12px" gives 12, while text without a
// leading number gives 0 and raises no error.
int OlderLeadingInt(const XmlAttribute* a)
{
    return std::atoi(AttributeText(a).c_str());
}

}  // namespace

// Overwrites just the fields whose attribute is found on the node or its style; the others keep
// what the caller passed in. Throws CException when the frequency range is unusable.
void DeprecatedParamEQ::GetParamEQAttribute(Attributes& attributes, const XmlNode* node, const std::string& title,
                                            SShared& shared)
{
    const XmlNode* style = shared.GetStyle(node);
    if (const XmlAttribute* a = FindAttribute("color", node, style))
        attributes.colour = AColour::GetColourFromAttribute(a, shared).getARGB();
    if (const XmlAttribute* a = FindAttribute("point-size", node, style))
        attributes.pointSize = OlderLeadingInt(a);
    const XmlAttribute* minA = FindAttribute("min-freq", node, style);
    const XmlAttribute* maxA = FindAttribute("max-freq", node, style);
    // Giving one limit alone is refused, since it would be paired silently with the default of the
    // other.
    if ((minA == nullptr) != (maxA == nullptr))
        throw CException("One of the attributes (freq-min or freq-max) is not defined", kDeprecatedEQSource, __LINE__);
    if (minA != nullptr) {
        attributes.minFrequency = OlderLeadingInt(minA);
        attributes.maxFrequency = OlderLeadingInt(maxA);
    }
    // The axis divides by the minimum and takes the logarithm of the ratio.
    if (attributes.minFrequency <= 0)
        throw CException("[DeprecatedParamEQ] " + title + ": \"min-freq\" must be above 0, not " +
                             std::to_string(attributes.minFrequency),
                         kDeprecatedEQSource, __LINE__);
    // Runs on the defaults too when neither limit was given. With a minimum of 20, a maximum of 39
    // is refused and 40 passes. A ratio of 1 would make the logarithm that FrequencyToXExact
    // divides by zero.
    if (attributes.maxFrequency / attributes.minFrequency < 2)
        throw CException("[DeprecatedParamEQ] " + title + ": \"max-freq\" (" + std::to_string(attributes.maxFrequency) +
                             ") must be at least twice \"min-freq\" (" + std::to_string(attributes.minFrequency) + ")",
                         kDeprecatedEQSource, __LINE__);
    if (const XmlAttribute* a = FindAttribute("dB-lines", node, style))
        attributes.dbLines = OlderLeadingInt(a);
    if (const XmlAttribute* a = FindAttribute("freq-lines", node, style))
        attributes.freqLines = OlderLeadingInt(a);
    // Attribute names count from 1 and the arrays from 0: "min1" and "max1" fill index 0. A pair
    // takes effect only if the minimum is not negative and lies below the maximum, which
    // BandFrequency and XToBandValue test on use.
    for (int b = 0; b < kBandCount; ++b) {
        const std::string n = std::to_string(b + 1);
        if (const XmlAttribute* a = FindAttribute("min" + n, node, style))
            attributes.bandMin[static_cast<std::size_t>(b)] = OlderLeadingInt(a);
        if (const XmlAttribute* a = FindAttribute("max" + n, node, style))
            attributes.bandMax[static_cast<std::size_t>(b)] = OlderLeadingInt(a);
    }
    // Only a leading number equal to 1 switches this on; a word such as "true" parses as 0 and
    // switches it off.
    if (const XmlAttribute* a = FindAttribute("draw-grid", node, style))
        attributes.drawGrid = OlderLeadingInt(a) == 1;
    if (const XmlAttribute* a = FindAttribute("draw-glow", node, style))
        attributes.drawGlow = OlderLeadingInt(a) == 1;
    if (const XmlAttribute* a = FindAttribute("pin-image", node, style))
        attributes.pinImage = shared.ResolveText(AttributeText(a), shared.mStringConstants);
}

// The caller takes ownership of the returned pointer. Until the release at the end a unique_ptr
// holds the component, so the throw for a missing image destroys it.
DeprecatedParamEQ* DeprecatedParamEQ::Create(const XmlNode* node, const std::string& title, SShared& shared)
{
    const DeclarativeUI::ParametersAttributes params = DeclarativeUI::GetParametersAttributes(node, title, shared, "param");
    Attributes attributes;
    GetParamEQAttribute(attributes, node, title, shared);
    const std::vector<int32_t> ids = params.List();
    auto eq = std::make_unique<DeprecatedParamEQ>(title, attributes, shared.mControllerGenerator,
                                                  std::vector<int>(ids.begin(), ids.end()));
    if (!attributes.pinImage.empty() && !eq->SetImage("pin-image", attributes.pinImage))
        throw CException("Can't find image " + attributes.pinImage + " for param-eq ", kDeprecatedEQSource, __LINE__);
    DeclarativeUI::RegisterParamTooltip(eq.get(), *eq, shared.mParamTooltipManager, params);
    return eq.release();
}

DeprecatedParamEQ::DeprecatedParamEQ(const std::string& name, const Attributes& attributes,
                                     DeclarativeUI::IParameterControllerGenerator* generator,
                                     const std::vector<int>& ids)
    : SmartComponent(name), IViewControlled(generator, ids, this), mAttributes(attributes), mIds(ids)
{
    // Comes before ReadBands because ValueAt indexes mIds with the fixed positions from RolesOf,
    // up to 13, without a bounds check of its own.
    EqScreens::RequireParamCount("DeprecatedParamEQ", name, mIds.size(), kParamCount);
    SetClickOnPress(true);
    // Must precede ReadBands, which takes these values for entries whose id is -1.
    std::copy(std::begin(kDefaults), std::end(kDefaults), mDefaults.begin());
    // Finds the last taper point not above each limit. For 100 to 5000 Hz, mTaperFirst becomes 0
    // (20 Hz) and mTaperLast becomes 6 (3242.058 Hz).
    for (int k = 0; k < kTaperCount; ++k) {
        if (kTaper[k] <= mAttributes.minFrequency)
            mTaperFirst = k;
        if (kTaper[k] <= mAttributes.maxFrequency)
            mTaperLast = k;
    }
    // Margins make room for the labels: gain texts to the left of the plot, frequency texts below
    // it. Without the grid they keep their initial values.
    if (mAttributes.drawGrid) {
        mLeft = 35;
        mBottom = 14;
        mRight = static_cast<float>(mAttributes.pointSize);
        mTop = static_cast<float>(mAttributes.pointSize / 2);
    }
    mGridColour = juce::Colour(mAttributes.colour).withAlpha(static_cast<juce::uint8>(128));
    ReadBands();
    BuildResponsePaths();
    repaint();
}

DeprecatedParamEQ::~DeprecatedParamEQ() = default;

// Maps a band to its positions in the parameter list, in the order frequency, gain, q, on. The
// first and last bands are shelves without a q entry, marked by -1, so r.q has to be tested before
// it is used as an index.
DeprecatedParamEQ::Roles DeprecatedParamEQ::RolesOf(int band)
{
    switch (band) {
    case 0: return {0, 1, -1, 2};
    case 1: return {3, 4, 5, 6};
    case 2: return {7, 8, 9, 10};
    default: return {11, 12, -1, 13};
    }
}

// ---------------------------------------------------------------- arithmetic

std::string DeprecatedParamEQ::FormatValueLabel(double x)
{
    return ParamEQ::FormatFrequencyLabel(x);
}

// Table gains run from 0.1 to 10, so the result lies between -20 and 20 dB, with 0 dB at 0.5.
double DeprecatedParamEQ::GainToDb(double normalized)
{
    return 20.0 * std::log10(OlderTable(kOlderGainTable, normalized));
}

double DeprecatedParamEQ::QFromNormalized(double normalized)
{
    return OlderTable(kOlderQTable, normalized);
}

// Spreads 0 to 1 evenly over the taper points from mTaperFirst + 1 to mTaperLast. With the full
// range, 0.5 gives x = 4.5, halfway between 2018 and 3242.058, or about 2630 Hz. Zero yields the
// first point above mTaperFirst, 130.105 Hz here, and 1 yields maxFrequency itself.
double DeprecatedParamEQ::NormalizedToFrequency(double v) const
{
    const int i = mTaperFirst, c = mTaperLast;
    if (v >= 1)
        return mAttributes.maxFrequency;
    if (v < 0)
        return kTaper[std::min(i + 1, kTaperCount - 1)];
    const double x = static_cast<double>(c - i - 1) * v;
    const int k = static_cast<int>(std::floor(x));
    const int a = std::clamp(i + 1 + k, 0, kTaperCount - 1), b = std::clamp(i + 2 + k, 0, kTaperCount - 1);
    const double r = x - k;
    return (1 - r) * kTaper[a] + r * kTaper[b];
}

double DeprecatedParamEQ::BandFrequency(int band, double v) const
{
    double f = NormalizedToFrequency(v);
    const int lo = mAttributes.bandMin[static_cast<std::size_t>(band)];
    const int hi = mAttributes.bandMax[static_cast<std::size_t>(band)];
    // With a valid band range, the taper's frequency is rescaled linearly from 20..20000 to
    // lo..hi. For 100 to 500, a frequency of 10010 is the midpoint and becomes 300. XToBandValue
    // holds the reverse step, so change both together.
    if (lo >= 0 && lo < hi) {
        const double t = std::clamp((f - 20.0) / (20000.0 - 20.0), 0.0, 1.0);
        f = (1 - t) * lo + t * hi;
    }
    return f;
}

double DeprecatedParamEQ::BandValueToX(int band, double v) const
{
    return FrequencyToXExact(BandFrequency(band, v));
}

// Logarithmic axis: equal frequency ratios take equal widths. The minimum gives log(1) = 0 and so
// lands on mLeft; the minimum times FrequencyRatio() lands on mLeft + PlotWidth().
double DeprecatedParamEQ::FrequencyToXExact(double f) const
{
    return mLeft + PlotWidth() * std::log(f / mAttributes.minFrequency) / std::log(static_cast<double>(FrequencyRatio()));
}

// Inverse of BandValueToX, undone in reverse order: pixel to frequency, then out of the band's own
// range, then back through the taper.
double DeprecatedParamEQ::XToBandValue(int x, int band) const
{
    const double R = FrequencyRatio();
    double f = mAttributes.minFrequency * std::pow(10.0, std::log10(R) * (x - mLeft) / PlotWidth());
    const int lo = mAttributes.bandMin[static_cast<std::size_t>(band)];
    const int hi = mAttributes.bandMax[static_cast<std::size_t>(band)];
    if (lo >= 0 && lo < hi) {
        const double t = std::clamp((f - lo) / static_cast<double>(hi - lo), 0.0, 1.0);
        f = (1 - t) * 20.0 + t * 20000.0;
    }
    const int first = std::min(mTaperFirst + 1, kTaperCount - 1), last = mTaperLast;
    // Below the first usable point the answer is 0, matching what NormalizedToFrequency gives for
    // 0. The test for last <= first keeps a range too narrow to hold a segment from dividing by
    // zero further down.
    if (f < kTaper[first])
        return 0;
    if (f >= kTaper[last] || last <= first)
        return 1;
    // Segment index plus the fraction inside it, over the segment count. With first = 1 and last =
    // 10, about 2630 Hz falls halfway into segment h = 5, so (4 + 0.5) / 9 = 0.5.
    for (int h = first; h < last; ++h)
        if (f < kTaper[h + 1])
            return ((h - first) + (f - kTaper[h]) / (kTaper[h + 1] - kTaper[h])) / static_cast<double>(last - first);
    return 1;
}

// Builds a second-order section by the bilinear transform, scaled so the constant term of the
// denominator is 1. Band 0 is a low shelf reaching V at 0 Hz, the last band a high shelf reaching
// V at half the sample rate, and those between are peaks reaching V at their centre. Only the
// peaks use q. V is a linear gain of at least 1; cuts are handled in ResponseMagnitude.
DeprecatedParamEQ::Coefficients DeprecatedParamEQ::BoostCoefficients(int band, double frequency, double V, double q)
{
    // The tangent compensates for the frequency warping of the transform, so the section acts at
    // the requested frequency. It grows without bound as the frequency nears half of kSampleRate.
    const double K = std::tan(kOlderPi * frequency / kSampleRate), K2 = K * K;
    const double s2 = std::sqrt(2.0), s2V = std::sqrt(2.0 * V);
    Coefficients c;
    if (band == 0) {
        const double D = 1 + s2 * K + K2;
        c = {(1 + s2V * K + V * K2) / D, 2 * (V * K2 - 1) / D, (1 - s2V * K + V * K2) / D, 2 * (K2 - 1) / D,
             (1 - s2 * K + K2) / D};
    } else if (band == kBandCount - 1) {
        const double D = 1 + s2 * K + K2;
        c = {(V + s2V * K + K2) / D, 2 * (K2 - V) / D, (V - s2V * K + K2) / D, 2 * (K2 - 1) / D,
             (1 - s2 * K + K2) / D};
    } else {
        const double D = 1 + K / q + K2;
        c = {(1 + V * K / q + K2) / D, 2 * (K2 - 1) / D, (1 - V * K / q + K2) / D, 2 * (K2 - 1) / D,
             (1 - K / q + K2) / D};
    }
    return c;
}

// Evaluates the transfer function on the unit circle: z1 and z2 are delays of one and two samples
// at this frequency, and the absolute value drops the phase.
double DeprecatedParamEQ::BoostMagnitude(const Coefficients& c, double frequency)
{
    const double w = 2 * kOlderPi * frequency / kSampleRate;
    const std::complex<double> z1 = std::polar(1.0, -w), z2 = std::polar(1.0, -2 * w);
    return std::abs((c.b0 + c.b1 * z1 + c.b2 * z2) / (1.0 + c.a1 * z1 + c.a2 * z2));
}

// Returns the reciprocal of the combined gain, which ResponseDb turns round with its minus sign. A
// boost whose section gives 2 contributes 0.5, hence about +6 dB; a cut of the same size
// contributes 2, hence about -6 dB. With every band off the product stays 1, or 0 dB.
double DeprecatedParamEQ::ResponseMagnitude(double frequency) const
{
    double product = 1;
    for (const Band& b : mBands) {
        if (!b.on)
            continue;
        // A cut mirrors the boost of its size.
        const double m = BoostMagnitude(b.boost, frequency);
        product *= b.gainDb > 0 ? 1.0 / m : m;
    }
    return product;
}

double DeprecatedParamEQ::ResponseDb(double frequency) const
{
    return -20.0 * std::log10(ResponseMagnitude(frequency));
}

float DeprecatedParamEQ::DbToY(double db) const
{
    const float h = static_cast<float>(getHeight()), PH = PlotHeight();
    // The plot height spans 80 dB, and kHalfRangeDb shifts the value so that the lowest level sits
    // at the bottom edge.
    const float y = (h - mBottom) - static_cast<float>(kHalfRangeDb + db) * PH / 80.0f;
    // Steep responses are held at the plot edges. The max keeps the upper bound from falling below
    // the lower one, which std::clamp does not allow.
    return std::clamp(y, mTop, mTop + std::max(0.0f, PH));
}

// Height follows the normalised gain and not decibels, so a pin need not lie on the curve.
// WriteBand inverts this same mapping, which lets a dragged pin follow the pointer.
juce::Point<float> DeprecatedParamEQ::PinCentre(int band) const
{
    const Band& b = mBands[static_cast<std::size_t>(band)];
    const float x = static_cast<float>(BandValueToX(band, b.frequency));
    return {x, mTop + (1.0f - b.gain) * PlotHeight()};
}

// ---------------------------------------------------------------- parameters

float DeprecatedParamEQ::ValueAt(int position, float fallback)
{
    if (position < 0)
        return fallback;
    const int id = mIds[static_cast<std::size_t>(position)];
    // An unbound entry keeps its default.
    if (id == -1)
        return mDefaults[static_cast<std::size_t>(position)];
    return GetParameterController(id)->GetValue();
}

void DeprecatedParamEQ::ReadBands()
{
    for (int b = 0; b < kBandCount; ++b) {
        const Roles r = RolesOf(b);
        Band& band = mBands[static_cast<std::size_t>(b)];
        band.frequency = ValueAt(r.frequency, 0.0f);
        band.gain = ValueAt(r.gain, 0.6f);
        // Rounding up makes any value above 0 count as on, so 0.01 switches the band on just as 1
        // does.
        band.on = std::ceil(ValueAt(r.on, 0.0f)) != 0.0f;
        if (r.q >= 0)
            band.q = ValueAt(r.q, 0.5f);
    }
    // Last, because the coefficients derive from the frequency, gain and q just read.
    ComputeCoefficients();
}

void DeprecatedParamEQ::ComputeCoefficients()
{
    const double R = FrequencyRatio();
    // Widens or narrows the peaks with the displayed range: a ratio of 1000 gives a factor of 1, a
    // ratio of 10 gives 2^(2/3), about 1.59.
    const double qScale = std::pow(2.0, 1.0 - std::log10(R) / std::log10(1000.0));
    for (int b = 0; b < kBandCount; ++b) {
        Band& band = mBands[static_cast<std::size_t>(b)];
        band.gainDb = GainToDb(band.gain);
        // The absolute value keeps V at 1 or more, so -20 dB and +20 dB both give 10. The sign
        // stays in gainDb, where ResponseMagnitude picks it up.
        const double V = std::pow(10.0, std::abs(band.gainDb) / 20.0);
        band.boost = BoostCoefficients(b, BandFrequency(b, band.frequency), V, QFromNormalized(band.q) * qScale);
    }
}

// The argument is ignored: any change rereads all the bands, since the curve combines them.
void DeprecatedParamEQ::UpdateViewFromModel(int)
{
    ReadBands();
    BuildResponsePaths();
    repaint();
}

void DeprecatedParamEQ::UpdateAfterChildrenLoading()
{
    // The height at load time is the baseline for scaling; painting and hit testing multiply line
    // widths and pin image sizes by the current height over this one.
    mReferenceHeight = getHeight();
    int w = 0, h = 0;
    // Zero stands for no usable image and makes HitTestBand fall back on pointSize.
    mPinImageHeight = !mAttributes.pinImage.empty() && GetImageSize("pin-image", w, h) ? static_cast<float>(h) : 0.0f;
}

void DeprecatedParamEQ::UpdateChildrenBounds()
{
    // The curve holds one sample per pixel column, so a new size needs new samples.
    UpdateViewFromModel(0);
}

// Each column becomes the mean of itself and up to two neighbours on each
// side, as many on both sides.
void DeprecatedParamEQ::SmoothColumns()
{
    // Averages read from a copy; reading mColumns directly would feed already smoothed values into
    // later columns.
    const std::vector<float> raw = mColumns;
    const int n = static_cast<int>(raw.size());
    for (int i = 0; i < n; ++i) {
        // The window shrinks towards the ends: columns 0, 1 and 2 average 1, 3 and 5 values, so
        // the end columns stay as they are.
        const int reach = std::min({2, i, n - 1 - i});
        float sum = 0;
        for (int k = -reach; k <= reach; ++k)
            sum += raw[static_cast<std::size_t>(i + k)];
        mColumns[static_cast<std::size_t>(i)] = sum / static_cast<float>(2 * reach + 1);
    }
}

void DeprecatedParamEQ::BuildResponsePaths()
{
    // Cleared before the size test so that a component without a plot area is left with empty
    // paths, not stale ones.
    mCurve.clear();
    mFill.clear();
    mColumns.clear();
    const float PH = PlotHeight(), W = static_cast<float>(getWidth());
    if (PlotWidth() <= 0.0f || PH <= 0.0f)
        return;
    const double minimum = mAttributes.minFrequency, logR = std::log10(static_cast<double>(FrequencyRatio()));
    mCurve.startNewSubPath(mLeft, DbToY(ResponseDb(minimum)));
    mFill.startNewSubPath(0.0f, PH / 2.0f);
    const float end = static_cast<float>(FrequencyToX(mAttributes.maxFrequency)) - 0.5f;
    std::vector<float> xs;
    for (float X = mLeft + 1; X < end; X += 1.0f)
        xs.push_back(X);
    // A gain of exactly 0.5 is 0 dB, where numerator and denominator of each section are equal. If
    // band 0 and the bands that are on share that gain, the response is constant, so one column is
    // computed and copied.
    bool flat = mBands[0].gain == 0.5f;
    for (const Band& b : mBands)
        if (b.on && b.gain != mBands[0].gain)
            flat = false;
    for (std::size_t i = 0; i < xs.size(); ++i) {
        if (flat && i > 0) {
            mColumns.push_back(mColumns.front());
            continue;
        }
        // Inverse of FrequencyToXExact: each pixel step multiplies the frequency by the same
        // factor.
        const double f = minimum * std::pow(10.0, (xs[i] - mLeft) * logR / PlotWidth());
        mColumns.push_back(DbToY(ResponseDb(f)));
    }
    if (!flat)
        SmoothColumns();
    // front() and back() below need at least one column, and a very narrow plot may yield none.
    if (mColumns.empty())
        return;
    mFill.lineTo(0.0f, mColumns.front());
    for (std::size_t i = 0; i < xs.size(); ++i) {
        mCurve.lineTo(xs[i], mColumns[i]);
        mFill.lineTo(xs[i], mColumns[i]);
    }
    // The fill runs out to the component's right edge and returns along the height PH / 2,
    // enclosing the area between the curve and that level.
    mFill.lineTo(W, mColumns.back());
    mFill.lineTo(W, PH / 2.0f);
    mFill.closeSubPath();
}

// ---------------------------------------------------------------- painting

std::vector<DeprecatedParamEQ::GridMark> DeprecatedParamEQ::GainGrid() const
{
    std::vector<GridMark> marks;
    const int M = mAttributes.dbLines;
    // Also guards the divisions by M below.
    if (M <= 0)
        return marks;
    const float h = static_cast<float>(getHeight());
    const int step = 40 / M;
    // Gives M marks on each side of zero. With M = 4 the step is 10 dB: nine labels from -40 to
    // 40, but lines for the inner seven only, as the outer two lie on the plot's edges.
    for (int i = -M; i <= M; ++i) {
        const float y = std::floor((h - mBottom) - static_cast<float>(i * step + 40) * (h - mBottom - mTop) / 80.0f);
        marks.push_back({y, FormatValueLabel(40.0 / M * i) + " db", i > -M && i < M});
    }
    return marks;
}

void DeprecatedParamEQ::DrawGainGrid(juce::Graphics& g)
{
    const juce::Colour colour(mAttributes.colour);
    const float right = static_cast<float>(FrequencyToX(mAttributes.maxFrequency)) - 0.5f;
    for (const GridMark& m : GainGrid()) {
        if (m.line) {
            // The zero line is recognised by its text, so changing the label format in GainGrid
            // would lose its full colour unless this changes too.
            g.setColour(m.text == "0 db" ? colour : mGridColour);
            g.drawLine(mLeft, m.y, right, m.y);
        }
        g.setColour(colour);
        g.drawText(m.text, juce::Rectangle<float>(0.0f, m.y - 4.0f, mLeft - 4.0f, 8.0f),
                   juce::Justification::centred, true);
    }
}

void DeprecatedParamEQ::DrawFrequencyGrid(juce::Graphics& g)
{
    // At least one interval, because N is a divisor below.
    const int N = std::max(1, mAttributes.freqLines);
    const float h = static_cast<float>(getHeight()), w = mLeft - 2.0f;
    const double R = FrequencyRatio();
    const juce::Colour colour(mAttributes.colour);
    for (int i = 0; i <= N; ++i) {
        // Even steps in the exponent give even spacing on the logarithmic axis. From 20 with a
        // ratio of 1000 and N = 3, the marks are 20, 200, 2000 and 20000 Hz.
        const double f = mAttributes.minFrequency * std::pow(R, static_cast<double>(i) / N);
        const float u = static_cast<float>(FrequencyToX(f));
        juce::Rectangle<float> box(u - w / 2.0f, h - 8.0f, w, 8.0f);
        std::string text = FormatValueLabel(f) + "Hz";
        if (i > 0 && i < N) {
            g.setColour(mGridColour);
            g.drawLine(u, mTop, u, h - mBottom);
            box = box.translated(-3.0f, 0.0f);
        } else if (i == N) {
            // Takes the limit itself, so rounding in the power cannot show up in the text. The box
            // moves left and widens by the right margin to fit the label at the edge.
            text = FormatValueLabel(mAttributes.maxFrequency) + "Hz";
            box = {u - w / 2.0f - 12.0f, h - 8.0f, w + mRight, 8.0f};
        }
        g.setColour(colour);
        g.drawText(text, box, juce::Justification::centred, true);
    }
}

void DeprecatedParamEQ::PaintContent(juce::Graphics& g)
{
    SmartComponent::PaintContent(g);
    const float h = static_cast<float>(getHeight());
    // Stays 1 until UpdateAfterChildrenLoading has recorded a height, which also avoids dividing
    // by zero.
    const float s = mReferenceHeight > 0 ? h / static_cast<float>(mReferenceHeight) : 1.0f;
    const juce::Colour colour(mAttributes.colour);
    if (mAttributes.drawGrid) {
        g.setFont(juce::Font(8.0f, juce::Font::plain));
        DrawFrequencyGrid(g);
        DrawGainGrid(g);
        g.setColour(colour);
        g.drawRoundedRectangle(mLeft, mTop, static_cast<float>(FrequencyToX(mAttributes.maxFrequency)) - mLeft - 1.5f,
                               PlotHeight() - 1.0f, 4.0f, 2.0f);
    }
    if (mAttributes.drawGlow) {
        ALookAndFeel::GetInstance().DrawGlowingPath(g, mCurve, 3 * s, 30 * s, colour);
    } else {
        g.setColour(colour);
        g.strokePath(mCurve, juce::PathStrokeType(3 * s, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }
    const juce::Colour fg = GetCurrentDrawable().GetForeground().GetColour();
    const juce::Colour half = fg.withAlpha(static_cast<juce::uint8>(fg.getAlpha() / 2));
    // Half opacity at a quarter and three quarters of the height, fading to nothing midway, so the
    // fill grows stronger as the curve leaves the centre.
    juce::ColourGradient gradient(half, 0.0f, 0.25f * h, half, 0.0f, 0.75f * h, false);
    gradient.addColour(0.5, fg.withAlpha(static_cast<juce::uint8>(0)));
    g.setGradientFill(gradient);
    g.fillPath(mFill);

    g.setColour(colour);
    const juce::Image pin = mAttributes.pinImage.empty() ? juce::Image() : GetImage("pin-image");
    for (int b = 0; b < kBandCount; ++b) {
        if (!mBands[static_cast<std::size_t>(b)].on)
            continue;
        const juce::Point<float> c = PinCentre(b);
        const float y = mTop + std::trunc((1.0f - mBands[static_cast<std::size_t>(b)].gain) * PlotHeight());
        const float x = static_cast<float>(std::floor(c.x));
        if (pin.isValid()) {
            // Drawn as a square with the image height as its side, whatever the image width.
            const float side = mPinImageHeight * s;
            g.drawImage(pin, juce::Rectangle<float>(x - side / 2.0f, y - side / 2.0f, side, side));
        } else {
            const float d = static_cast<float>(mAttributes.pointSize);
            g.fillEllipse(x - d / 2.0f, y - d / 2.0f, d, d);
            g.drawText(std::to_string(b + 1), juce::Rectangle<float>(x - d / 2.0f, y + d / 2.0f + 2.0f, d, 10.0f),
                       juce::Justification::centred, true);
        }
    }
}

// ---------------------------------------------------------------- mouse

int DeprecatedParamEQ::HitTestBand(float x, float y) const
{
    int best = -1;
    double bestDistance = 100000.0;
    for (int b = 0; b < kBandCount; ++b) {
        if (!mBands[static_cast<std::size_t>(b)].on)
            continue;
        const juce::Point<float> c = PinCentre(b);
        const double d = (x - c.x) * (x - c.x) + (y - c.y) * (y - c.y);
        if (d < bestDistance) {
            bestDistance = d;
            best = b;
        }
    }
    if (best == -1)
        return -1;
    const float s = mReferenceHeight > 0 ? static_cast<float>(getHeight()) / static_cast<float>(mReferenceHeight) : 1.0f;
    // Compared with a squared distance, so this is a squared radius. An image 20 high at scale 1
    // gives 100, or 10 pixels; a pointSize of 12 without an image gives 36, or 6 pixels, the
    // radius of the drawn dot.
    const double radius = mPinImageHeight > 0 ? std::trunc(std::pow(mPinImageHeight * 0.5f * s, 2.0f))
                                              : 3.0 * mAttributes.pointSize;
    return bestDistance <= radius ? best : -1;
}

bool DeprecatedParamEQ::IgnoresMouse() const
{
    return !isEnabled() && !GetReactToMouseWhenDisabled();
}

// Opens or closes a change gesture on the bound parameters a drag can write. The on entry is left
// out because the mouse does not change it. Each begin needs its matching end: mouseDown opens,
// mouseUp closes.
void DeprecatedParamEQ::Gesture(int band, bool begin)
{
    const Roles r = RolesOf(band);
    for (int position : {r.frequency, r.gain, r.q}) {
        if (position < 0 || mIds[static_cast<std::size_t>(position)] == -1)
            continue;
        DeclarativeUI::IParameterController* c = GetParameterController(mIds[static_cast<std::size_t>(position)]);
        if (begin)
            c->BeginGesture();
        else
            c->EndGesture();
    }
}

// An unbound position writes nothing.
void DeprecatedParamEQ::WriteAt(int position, float v)
{
    if (position >= 0 && mIds[static_cast<std::size_t>(position)] != -1)
        SetParamValue(mIds[static_cast<std::size_t>(position)], v, true);
}

void DeprecatedParamEQ::WriteBand(int band, const juce::MouseEvent& e, bool press)
{
    // The right button edits q alone, relative to the values stored at the press. With a plot
    // height of 200 and q at 0.5, dragging up 50 pixels gives 0.5 + 0.25 = 0.75. Shelves have no
    // q, so nothing is written for them.
    if (e.mods.isRightButtonDown()) {
        const Roles r = RolesOf(band);
        if (r.q < 0)
            return;
        const float dy = press ? 0.0f : (static_cast<float>(juce::roundToInt(e.position.y)) - mPressY) / PlotHeight();
        WriteAt(r.q, std::clamp(mPressQ - std::clamp(dy, -1.0f, 1.0f), 0.0f, 1.0f));
        return;
    }
    const float v = static_cast<float>(std::clamp(XToBandValue(juce::roundToInt(e.position.x), band), 0.0, 1.0));
    // Frequency and gain are absolute, so a plain press already moves the pin to the pointer.
    SetBandValues(band, v, std::clamp(1.0f - (e.position.y - mTop) / PlotHeight(), 0.0f, 1.0f));
}

void DeprecatedParamEQ::SetBandValues(int band, float frequency, float gain)
{
    const Roles r = RolesOf(band);
    WriteAt(r.frequency, frequency);
    WriteAt(r.gain, gain);
}

void DeprecatedParamEQ::mouseDown(const juce::MouseEvent& e)
{
    if (!IgnoresMouse()) {
        mSelectedBand = HitTestBand(e.position.x, e.position.y);
        if (mSelectedBand != -1) {
            // The gesture opens before the first write, so that the press belongs to it.
            Gesture(mSelectedBand, true);
            const Roles r = RolesOf(mSelectedBand);
            // The press values must be stored before WriteBand, which starts from mPressQ when the
            // right button is down.
            mPressQ = r.q >= 0 ? mBands[static_cast<std::size_t>(mSelectedBand)].q : 0.0f;
            mPressY = static_cast<float>(juce::roundToInt(e.position.y));
            WriteBand(mSelectedBand, e, true);
            // Rereads the parameters at once, so pin and curve show the values just written.
            UpdateViewFromModel(0);
        }
    }
    SmartComponent::mouseDown(e);
}

void DeprecatedParamEQ::mouseDrag(const juce::MouseEvent& e)
{
    if (!IgnoresMouse() && mSelectedBand != -1) {
        WriteBand(mSelectedBand, e, false);
        UpdateViewFromModel(0);
    }
    SmartComponent::mouseDrag(e);
}

void DeprecatedParamEQ::mouseUp(const juce::MouseEvent& e)
{
    if (!IgnoresMouse() && mSelectedBand != -1) {
        Gesture(mSelectedBand, false);
        // Clearing the selection makes later drags do nothing until another press hits a pin.
        mSelectedBand = -1;
    }
    SmartComponent::mouseUp(e);
}

}  // namespace Korvane::JuceKorvaneLib
