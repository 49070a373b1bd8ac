/*
 * Shows and edits a parametric equaliser whose first and last bands are shelves and whose inner
 * bands are peaks. Parameter values are read into the bands, turned into filter coefficients, and
 * sampled pixel by pixel into a curve and a filled area. Dragging a point writes parameters and
 * then refreshes the view from them, so the controllers stay the source of what is drawn.
 * Coefficients have to be current before the path is built, and a change of size repeats both
 * steps. The coefficients describe the inverse of each band, and ResponseDb turns the sign back.
 */
#include "jucekorvanelib/widgets/eqscreens/ParamEQ.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "basictools/CException.h"
#include "basictools/math/mapping/MappingTools.h"
#include "jucekorvanelib/DeclarativeUI/ParametersAttributes.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilderUtils.h"
#include "jucekorvanelib/graphics/AColour.h"
#include "jucekorvanelib/graphics/ALookAndFeel.h"
#include "jucekorvanelib/graphics/KorvaneImageManager.h"
#include "jucekorvanelib/widgets/eqscreens/EqScreenSupport.h"

namespace Korvane::JuceKorvaneLib {

using DeclarativeUI::AttributeText;
using DeclarativeUI::IParameterController;
using DeclarativeUI::SShared;

namespace {
// Frequencies at normalised steps of 0.1, so a value of 0.5 stands for 2018 Hz. The entries must
// stay in ascending order, because PixelToNorm searches them to go back.
constexpr double kFrequencyTable[] = {20,       130.105,  319.81,   661.677,   1204.197, 2018,
                                      3242.058, 5129.896, 8095.801, 12761.026, 20000};
constexpr int kTableLast = 10;  // the index of 20000; 12 lies below the table (-1)
// Linear gain factors, with 1 in the middle entry: a normalised 0.5 is exactly 0 dB and the ends
// are -20 and +20 dB. The flat test and the double click rely on that 0.5.
constexpr double kGainTable[] = {0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
constexpr double kQTable[] = {1, 2, 4, 8, 16, 20};
constexpr double kPi = 3.14159265358979323846;

// Linear interpolation over a table in equal steps of 0..1.
template <std::size_t N>
double Table(const double (&t)[N], double v)
{
    // The ends are handled first so that t[k + 1] below stays inside the table. In kQTable, 0.5
    // gives p = 2.5 and so the mean of 4 and 8, which is 6.
    if (v < 0)
        return t[0];
    if (v >= 1)
        return t[N - 1];
    const double p = v * static_cast<double>(N - 1);
    const auto k = static_cast<std::size_t>(p);
    const double r = p - static_cast<double>(k);
    return (1 - r) * t[k] + r * t[k + 1];
}

int LeadingInt(const XmlAttribute* a)
{
    // atoi reads the leading digits and gives 0 when there are none. "12px" is 12, and a flag such
    // as draw-grid is on for "1" but not for a word.
    return std::atoi(AttributeText(a).c_str());
}
}  // namespace

// Fills in only the attributes that are present on the node or its style, so the others keep the
// values the caller passed in.
void ParamEQ::GetParamEQAttribute(ParamEQAttributes& attributes, const XmlNode* node, SShared& shared)
{
    const XmlNode* style = shared.GetStyle(node);
    if (const XmlAttribute* a = FindAttribute("color", node, style))
        attributes.colour = AColour::GetColourFromAttribute(a, shared).getARGB();
    if (const XmlAttribute* a = FindAttribute("point-size", node, style))
        attributes.pointSize = LeadingInt(a);
    if (const XmlAttribute* a = FindAttribute("dB-lines", node, style))
        attributes.dbLines = LeadingInt(a);
    if (const XmlAttribute* a = FindAttribute("freq-lines", node, style))
        attributes.freqLines = LeadingInt(a);
    if (const XmlAttribute* a = FindAttribute("draw-grid", node, style))
        attributes.drawGrid = LeadingInt(a) == 1;
    if (const XmlAttribute* a = FindAttribute("draw-glow", node, style))
        attributes.drawGlow = LeadingInt(a) == 1;
    if (const XmlAttribute* a = FindAttribute("pin-image", node, style))
        attributes.pinImage = shared.ResolveText(AttributeText(a), shared.mStringConstants);
    if (const XmlAttribute* a = FindAttribute("inverted-q", node, style))
        attributes.invertedQ = LeadingInt(a) == 1;
    // A pin image that cannot be loaded fails the element before the widget
    // is made.
    std::string key;
    if (!attributes.pinImage.empty() &&
        !KorvaneImageManager::GetInstance().LoadImage(attributes.pinImage, key, false, false))
        throw CException("Can't find image " + attributes.pinImage + " for param-eq ",
                         "Korvane::JuceKorvaneLib::ParamEQ::GetParamEQAttribute", __LINE__);
}

ParamEQ* ParamEQ::Create(const XmlNode* node, const std::string& title, SShared& shared)
{
    const DeclarativeUI::ParametersAttributes params = DeclarativeUI::GetParametersAttributes(node, title, shared);
    ParamEQAttributes attributes;
    GetParamEQAttribute(attributes, node, shared);
    const std::vector<int32_t> ids = params.List();
    // Unlike the legacy equaliser, it is not registered with the parameter
    // tooltips.
    return new ParamEQ(title, attributes, shared.mControllerGenerator, std::vector<int>(ids.begin(), ids.end()));
}

ParamEQ::ParamEQ(const std::string& name, const ParamEQAttributes& attributes,
                 DeclarativeUI::IParameterControllerGenerator* generator, const std::vector<int>& ids)
    : SmartComponent(name), IViewControlled(generator, ids, this), mAttributes(attributes), mIds(ids)
{
    EqScreens::RequireParamCount("ParamEQ", name, mIds.size(), kParamCount);
    // The frequency grid divides by this number, so zero has to be refused before anything is
    // drawn.
    if (mAttributes.freqLines < 1)
        throw std::runtime_error("mNumGridLines must be greater than 0. ParamEQEditor");
    SetClickOnPress(true);
    for (int b = 0; b < kBandCount; ++b) {
        Band& band = mBands[static_cast<std::size_t>(b)];
        if (const int id = IdAt(RolesOf(b).frequency); id != -1)
            if (const MappingTools::MappingHolder* m = GetParameterController(id)->GetMapping())
                if (m->min != 0.0f || m->max != 1.0f) {
                    band.lowest = m->min;
                    band.highest = m->max;
                }
    }
    const int size = static_cast<int>(static_cast<float>(mAttributes.pointSize) * GetScaleFactor());
    mPointStyle.colour = mAttributes.colour;
    for (int b = 0; b < kBandCount; ++b) {
        auto& p = mPoints[static_cast<std::size_t>(b)];
        p = std::make_unique<DraggablePoint>("Point " + std::to_string(b), this, b, 0, 0);
        p->ApplyPointStyle(mPointStyle);
        p->setSize(size, size);
        addAndMakeVisible(*p);
        // A temporary position: UpdateAllBands below places each point from its parameters. The
        // points must exist by then, because it accesses them without a check.
        p->SetCentre(100, 100);
    }
    // One id beyond the required ones is optional and names the selected-band parameter. Without
    // it SelectBand does nothing.
    if (mIds.size() > kParamCount)
        mSelectedBandId = mIds[kParamCount];
    if (!mAttributes.pinImage.empty())
        SetImage("pin-image", mAttributes.pinImage);
    // 51 is one fifth of 255, which makes the grid fainter than the curve.
    mGridColour = juce::Colour(mAttributes.colour).withAlpha(static_cast<uint8_t>(51));
    UpdateAllBands();
    BuildResponsePath();
    repaint();
}

ParamEQ::~ParamEQ()
{
    // The null test covers slots that hold no point; the others are detached before they are
    // destroyed.
    for (auto& p : mPoints)
        if (p)
            removeChildComponent(p.get());
}

// Gives the positions of a band's parameters in the id list. The shelves use three positions and
// have no Q, marked by -1; the inner bands use four. Band 2 starts at 3 + 4 = 7 and takes 7 to 10,
// and band 4 takes the last three, 15 to 17.
ParamEQ::Roles ParamEQ::RolesOf(int band)
{
    switch (band) {
    case 0: return {0, 1, -1, 2};
    case 4: return {15, 16, -1, 17};
    default: {
        const int first = 3 + 4 * (band - 1);
        return {first, first + 1, first + 2, first + 3};
    }
    }
}

double ParamEQ::NormToFrequency(double v)
{
    if (v >= 1)
        return kHighestFrequency;
    if (v < 0)
        return kFrequencyTable[0];
    // Interpolates between table entries: 0.25 gives p = 2.5, halfway between 319.81 and 661.677,
    // or about 490.7 Hz. Values of 1 and above have returned already, so k + 1 is a valid index.
    const double p = v * kTableLast;
    const auto k = static_cast<int>(p);
    const double r = p - k;
    return (1 - r) * kFrequencyTable[k] + r * kFrequencyTable[k + 1];
}

// Position on a logarithmic axis: kLowestFrequency lands on 0 and a frequency kRatio times higher
// on the full width. The result is rounded down to a whole pixel, so PixelToNorm recovers the
// value only to within a pixel.
int ParamEQ::FrequencyToPixel(double f, double width)
{
    return static_cast<int>(std::floor(width * std::log(f / kLowestFrequency) / std::log(double(kRatio))));
}

std::string ParamEQ::FormatFrequencyLabel(double v)
{
    const bool kilo = v >= 1000;
    // Cuts to one decimal instead of rounding: 1290 becomes "1.2K". Whole numbers are printed
    // without a decimal, so 500 stays "500".
    const double w = std::floor((kilo ? v * 0.001 : v) * 10.0) / 10.0;
    std::string text;
    if (w != std::floor(w)) {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%.1f", w);
        text = buffer;
    } else {
        text = std::to_string(static_cast<long long>(w));
    }
    return kilo ? text + "K" : text;
}

// Interpolates the linear factor first and takes the logarithm after: 0.75 falls between 5 and 6,
// and 5.5 is about +14.8 dB.
double ParamEQ::GainToDb(double normalizedGain)
{
    return 20.0 * std::log10(Table(kGainTable, normalizedGain));
}

double ParamEQ::QFromNormalized(double q)
{
    // Scales the table by the width of the displayed range compared with 20 to 20000 Hz. A ratio
    // of 1000 makes the factor exactly 1.
    const double span = 2.0 * std::pow(2.0, -std::log10(double(kRatio)) / std::log10(20000.0 / 20.0));
    return Table(kQTable, q) * span;
}

// Computes a second-order digital filter with the bilinear transform, K being the prewarped
// frequency. The filter is the inverse of the band: a boost yields a magnitude of 1/V at full
// effect and a cut yields V. ResponseDb negates the dB value to match, so a sign change in one
// place needs the other. At 0 dB numerator and denominator are equal and the response is 1.
ParamEQ::Coefficients ParamEQ::ComputeBandCoefficients(int band, double frequency, double normalizedGain,
                                                       double normalizedQ, bool invertedQ)
{
    const double K = std::tan(kPi * frequency / kSampleRate), K2 = K * K;
    const double G = GainToDb(normalizedGain);
    // V comes from the absolute gain, so it is at least 1, and the branches on the sign of G
    // decide whether it goes into the numerator or the denominator.
    const double V = std::pow(10.0, std::abs(G) / 20.0);
    const double r2 = std::sqrt(2.0), r2V = std::sqrt(2.0 * V);
    Coefficients c;
    // Low shelf. Its slope is fixed by the square root of 2, so the Q argument has no effect here.
    if (band == 0) {
        if (G > 0) {
            const double N = 1 + r2V * K + V * K2;
            c = {(1 + r2 * K + K2) / N, 2 * (K2 - 1) / N, (1 - r2 * K + K2) / N, 2 * (V * K2 - 1) / N,
                 (1 - r2V * K + V * K2) / N};
        } else {
            const double N = 1 + r2 * K + K2;
            c = {(1 + r2V * K + V * K2) / N, 2 * (V * K2 - 1) / N, (1 - r2V * K + V * K2) / N, 2 * (K2 - 1) / N,
                 (1 - r2 * K + K2) / N};
        }
    } else if (band == 4) {
        if (G >= 0) {
            const double N = V + r2V * K + K2;
            const double M = 1 + std::sqrt(2.0 / V) * K + K2 / V;
            c = {(1 + r2 * K + K2) / N, 2 * (K2 - 1) / N, (1 - r2 * K + K2) / N, 2 * (K2 / V - 1) / M,
                 (1 - std::sqrt(2.0 / V) * K + K2 / V) / M};
        } else {
            const double N = 1 + r2 * K + K2;
            c = {(V + r2V * K + K2) / N, 2 * (K2 - V) / N, (V - r2V * K + K2) / N, 2 * (K2 - 1) / N,
                 (1 - r2 * K + K2) / N};
        }
    } else {
        // P is 1/Q. The inverted setting mirrors the normalised value before the table lookup, so
        // 0.2 is read as 0.8.
        const double P = 1.0 / QFromNormalized(invertedQ ? 1.0 - normalizedQ : normalizedQ);
        if (G > 0) {
            const double D = 1 + V * P * K + K2;
            c = {(1 + P * K + K2) / D, 2 * (K2 - 1) / D, (1 - P * K + K2) / D, 2 * (K2 - 1) / D,
                 (1 - V * P * K + K2) / D};
        } else {
            const double D = 1 + P * K + K2;
            c = {(1 + V * P * K + K2) / D, 2 * (K2 - 1) / D, (1 - V * P * K + K2) / D, 2 * (K2 - 1) / D,
                 (1 - P * K + K2) / D};
        }
    }
    return c;
}

double ParamEQ::Magnitude(const Coefficients& c, double frequency)
{
    const double w = 2.0 * kPi * frequency / kSampleRate;
    // Evaluates the filter on the unit circle. Both polynomials are multiplied by z squared, which
    // leaves their ratio unchanged and needs only positive powers.
    const std::complex<double> z1 = std::polar(1.0, w), z2 = std::polar(1.0, 2.0 * w);
    return std::abs(c.b0 * z2 + c.b1 * z1 + c.b2) / std::abs(z2 + c.a1 * z1 + c.a2);
}

double ParamEQ::BandFrequency(int band) const
{
    const Band& b = GetBand(band);
    double f = NormToFrequency(b.frequency);
    // Maps the table frequency linearly from 20..20000 onto the band's own range. With limits of
    // 100 and 1100, a value of 0.5 gives 2018 Hz, so t = 0.1 and the result is 200 Hz. A negative
    // lower limit or an empty range leaves the table frequency as it is.
    if (b.lowest >= 0 && b.lowest < b.highest) {
        const double t = std::clamp((f - 20.0) / (20000.0 - 20.0), 0.0, 1.0);
        f = (1 - t) * b.lowest + t * b.highest;
    }
    return f;
}

// Applies the same range mapping as BandFrequency, but to a value passed in. The two must stay
// alike, or points would drift away from the curve.
int ParamEQ::BandValueToPixel(int band, double v) const
{
    const Band& b = GetBand(band);
    double f = NormToFrequency(v);
    if (b.lowest >= 0 && b.lowest < b.highest) {
        const double t = std::clamp((f - 20.0) / (20000.0 - 20.0), 0.0, 1.0);
        f = (1 - t) * b.lowest + t * b.highest;
    }
    return FrequencyToPixel(f, PlotWidth());
}

// Goes back from pixel to parameter value by undoing the steps of BandValueToPixel in reverse
// order. With limits of 100 and 1100, a pixel at 200 Hz gives t = 0.1, then 2018 Hz, which is
// table entry 5 and so 0.5.
double ParamEQ::PixelToNorm(double x, int band) const
{
    const Band& b = GetBand(band);
    double f = kLowestFrequency * std::pow(10.0, std::log10(double(kRatio)) * x / PlotWidth());
    if (b.lowest >= 0 && b.lowest < b.highest) {
        const double t = std::clamp((f - b.lowest) / (b.highest - b.lowest), 0.0, 1.0);
        f = (1 - t) * 20.0 + t * 20000.0;
    }
    int l = -1;
    for (int i = 0; i <= kTableLast; ++i)
        if (f >= kFrequencyTable[i])
            l = i;
    // Frequencies below the table give 0 and those at its last entry or above give 1, which keeps
    // the entry l + 1 in range below.
    if (l < 0)
        return 0;
    if (l == kTableLast)
        return 1;
    return ((f - kFrequencyTable[l]) / (kFrequencyTable[l + 1] - kFrequencyTable[l]) + l) / kTableLast;
}

double ParamEQ::ResponseDb(double frequency) const
{
    double total = 1.0;
    for (const Band& b : mBands)
        if (b.on > 0)
            total *= Magnitude(b.coefficients, frequency);
    // The minus sign undoes the inverse form of the coefficients, so a boost comes out positive.
    return -20.0 * std::log10(total);
}

float ParamEQ::LevelToY(double db) const
{
    const double h = getHeight();
    // Puts +kSpanDb at height 1 and -kSpanDb at the bottom. With a height of 201, 0 dB gives 201 -
    // 100 = 101. The inner max keeps the clamp's bounds in order while the height is still 0.
    const double y = h - (kSpanDb + db) * (h - 1) / (2 * kSpanDb);
    return static_cast<float>(std::clamp(y, 1.0, std::max(1.0, h)));
}

// Loads one band from its parameters, places its point and refreshes the coefficients. A position
// without a parameter reads as 0.
void ParamEQ::UpdateBandFromParams(int band)
{
    Band& b = mBands[static_cast<std::size_t>(band)];
    const Roles r = RolesOf(band);
    auto value = [this](int position) {
        const int id = IdAt(position);
        return id == -1 ? 0.0f : GetParameterController(id)->GetValue();
    };
    b.frequency = value(r.frequency);
    b.gain = value(r.gain);
    if (r.q >= 0)
        b.q = value(r.q);
    // Rounding up makes a value above 0, up to 1, count as on.
    b.on = static_cast<int>(std::ceil(value(r.on)));
    DraggablePoint& p = *mPoints[static_cast<std::size_t>(band)];
    // The height follows the normalised gain and not the dB value: 0.5 at a height of 201 gives
    // 101, where LevelToY puts 0 dB as well.
    p.SetCentre(static_cast<float>(BandValueToPixel(band, b.frequency)),
                static_cast<float>(static_cast<int>(1.0f + (1.0f - b.gain) * static_cast<float>(getHeight() - 1))));
    p.setVisible(b.on > 0);
    // All bands are recomputed, not just this one. When UpdateAllBands runs, the last pass
    // therefore sees every band's new values.
    for (int k = 0; k < kBandCount; ++k) {
        Band& o = mBands[static_cast<std::size_t>(k)];
        o.coefficients = ComputeBandCoefficients(k, BandFrequency(k), o.gain, o.q, mAttributes.invertedQ);
    }
}

void ParamEQ::UpdateAllBands()
{
    for (int b = 0; b < kBandCount; ++b)
        UpdateBandFromParams(b);
}

void ParamEQ::BuildResponsePath()
{
    mCurve.clear();
    mFill.clear();
    const float h = static_cast<float>(getHeight());
    const float base = (h - 1) / 2;
    mCurve.startNewSubPath(0, LevelToY(ResponseDb(kLowestFrequency)));
    mFill.startNewSubPath(0, base);
    const double W = PlotWidth();
    const int last = FrequencyToPixel(kHighestFrequency, W);
    // If each active band is at exactly 0.5, or 0 dB, the response is the same everywhere, so one
    // sample serves all columns and the smoothing is skipped.
    bool flat = true;
    for (const Band& b : mBands)
        if (b.on > 0 && b.gain != 0.5f)
            flat = false;
    std::vector<juce::Point<float>> samples;
    const double step = std::log10(double(kRatio)) / W;
    float flatY = 0;
    for (int x = 1; x < last; ++x) {
        float y;
        if (flat) {
            if (x == 1)
                flatY = LevelToY(ResponseDb(kLowestFrequency * std::pow(10.0, x * step)));
            y = flatY;
        } else {
            y = LevelToY(ResponseDb(kLowestFrequency * std::pow(10.0, x * step)));
        }
        samples.emplace_back(static_cast<float>(x), y);
    }
    if (!flat) {
        const std::size_t n = samples.size();
        std::vector<float> smoothed(n);
        for (std::size_t i = 0; i < n; ++i) {
            // Averages up to two neighbours on each side. The window shrinks equally on both sides
            // near the ends: sample 0 is kept, sample 1 averages three values and sample 2
            // averages five.
            const std::size_t a = std::min({i, n - 1 - i, std::size_t{2}});
            float sum = 0;
            for (std::size_t j = i - a; j <= i + a; ++j)
                sum += samples[j].y;
            smoothed[i] = sum / static_cast<float>(2 * a + 1);
        }
        // Written back in a second loop, so each average is built from unsmoothed samples.
        for (std::size_t i = 0; i < n; ++i)
            samples[i].y = smoothed[i];
    }
    if (!samples.empty())
        mFill.lineTo(0, samples.front().y);
    for (const auto& p : samples) {
        mCurve.lineTo(p);
        mFill.lineTo(p);
    }
    // A very narrow widget may give no samples; the fill then collapses onto the middle line.
    const float lastY = samples.empty() ? base : samples.back().y;
    mFill.lineTo(static_cast<float>(getWidth()), lastY);
    mFill.lineTo(static_cast<float>(getWidth()), base);
    mFill.closeSubPath();
}

float ParamEQ::Scale() const
{
    // Line widths and dashes grow with the height relative to the one stored after loading. Until
    // that is set the factor is 1.
    return mReferenceHeight > 0 ? static_cast<float>(getHeight()) / static_cast<float>(mReferenceHeight) : 1.0f;
}

void ParamEQ::SelectBand(int band, bool)
{
    if (mSelectedBandId == -1 || band < 0 || band >= kBandCount)
        return;
    // The old ring is cleared before the new one is set, so selecting the same band again still
    // ends with its ring shown.
    if (DraggablePoint* old = GetPoint(mSelectedBand); old->mRing) {
        old->mRing = false;
        old->repaint();
    }
    mSelectedBand = band;
    DraggablePoint* p = GetPoint(band);
    p->mRing = true;
    p->repaint();
    // Bands lie 0.25 apart, so band 3 is written as 0.75. With five values, UpdateViewFromModel
    // reads this back as int(3.75) = 3.
    SetParamValue(mSelectedBandId, static_cast<float>(band) * 0.25f, false);
}

void ParamEQ::UpdateViewFromModel(int paramId)
{
    // The test for -1 is needed because mSelectedBandId is also -1 when unused, and -1 as an
    // argument asks for a full refresh. A change of selection leaves the curve alone and returns
    // early.
    if (paramId != -1 && paramId == mSelectedBandId) {
        IParameterController* c = GetParameterController(paramId);
        const int n = std::max(1, c->GetNbValues());
        SelectBand(std::clamp(static_cast<int>(c->GetValue() * static_cast<float>(n)), 0, n - 1), false);
        return;
    }
    // The path samples the coefficients, so the bands have to be updated first.
    UpdateAllBands();
    BuildResponsePath();
    repaint();
}

void ParamEQ::UpdateAfterChildrenLoading()
{
    mReferenceHeight = getHeight();
    (void)GetImage("pin-image");
}

void ParamEQ::UpdateChildrenBounds()
{
    SmartComponent::UpdateChildrenBounds();
    const int size = static_cast<int>(static_cast<float>(mAttributes.pointSize) * GetScaleFactor());
    for (auto& p : mPoints) {
        const juce::Point<int> c = p->GetCentre();
        p->setSize(size, size);
        p->SetCentre(static_cast<float>(c.x), static_cast<float>(c.y));
    }
    // Point positions and the path are in pixels, so a new size means recomputing both from the
    // parameters.
    UpdateViewFromModel(-1);
}

void ParamEQ::PointPressed(DraggablePoint*, int index, juce::Point<int>, const juce::MouseEvent&)
{
    SelectBand(index, false);
    // Remembers Q at the moment of the press, since a right drag works from this starting value.
    // Bands without Q skip it.
    if (const int q = RolesOf(index).q; q >= 0)
        mPressQ = GetParameterController(IdAt(q))->GetValue();
}

void ParamEQ::PointDragged(DraggablePoint*, int index, juce::Point<int> centre, const juce::MouseEvent& e)
{
    const Roles r = RolesOf(index);
    if (e.mods.isRightButtonDown()) {
        if (r.q >= 0) {
            // Measures the whole distance from the press, not from the last event, so going back
            // restores the starting Q. At a height of 201, moving up 50 pixels gives d = -0.25 and
            // raises Q from 0.5 to 0.75.
            const float d = std::clamp(static_cast<float>(juce::roundToInt(e.position.y - e.mouseDownPosition.y)) /
                                           static_cast<float>(getHeight() - 1),
                                       -1.0f, 1.0f);
            SetParamValue(IdAt(r.q), std::clamp(mPressQ - d, 0.0f, 1.0f), true);
        }
    } else {
        SetParamValue(IdAt(r.frequency), static_cast<float>(std::clamp(PixelToNorm(centre.x, index), 0.0, 1.0)),
                      true);
        // Reverses the height formula of UpdateBandFromParams: y = 51 at a height of 201 gives 1 -
        // 50/200 = 0.75.
        SetParamValue(IdAt(r.gain),
                      std::clamp(1.0f - static_cast<float>(centre.y - 1) / static_cast<float>(getHeight() - 1), 0.0f,
                                 1.0f),
                      true);
    }
    // Reads the values back from the controllers, so the point moves to what they now hold.
    UpdateViewFromModel(-1);
}

void ParamEQ::PointDoubleClicked(DraggablePoint*, int index, const juce::MouseEvent& e)
{
    // 0.5 is the middle of the gain table and means 0 dB. A right double click is ignored.
    if (!e.mods.isRightButtonDown())
        SetParamValue(IdAt(RolesOf(index).gain), 0.5f, true);
}

void ParamEQ::DrawFrequencyGrid(juce::Graphics& g, float s)
{
    const int n = mAttributes.freqLines;
    const juce::Font font = GetTextDrawable().GetFont();
    const float fh = font.getHeight();
    const float h = static_cast<float>(getHeight());
    g.setFont(font);
    g.setColour(mGridColour);
    const float dashes[] = {5 * s, 2 * s};
    for (int i = 0; i <= n; ++i) {
        // Lines are spaced by equal ratios, which puts them at equal distances on the logarithmic
        // axis. With a ratio of 1000 and n = 3, each is ten times the one before.
        const double f = kLowestFrequency * std::pow(double(kRatio), double(i) / n);
        const float x = static_cast<float>(FrequencyToPixel(f, PlotWidth()));
        if (i == 0) {
            const std::string text = FormatFrequencyLabel(f) + "Hz";
            const float w = font.getStringWidthFloat(text);
            g.drawText(text, juce::Rectangle<float>(x - w / 2, h - fh, w, fh), juce::Justification::centred, false);
        } else if (i < n) {
            g.drawDashedLine(juce::Line<float>(x, 1, x, h), dashes, 2, s);
            const std::string text = FormatFrequencyLabel(f);
            const float w = font.getStringWidthFloat(text);
            g.drawText(text, juce::Rectangle<float>(x - 3 - w / 2, h - fh, w, fh), juce::Justification::centred,
                       false);
        } else {
            // Uses the constant and not the computed power, because the label cuts decimals and a
            // result slightly too low would lose a tenth. The label is shifted left by 12 pixels
            // and has no line.
            const std::string text = FormatFrequencyLabel(kHighestFrequency);
            const float w = font.getStringWidthFloat(text);
            g.drawText(text, juce::Rectangle<float>(x - w / 2 - 12, h - fh, w + 1, fh), juce::Justification::centred,
                       false);
        }
    }
}

void ParamEQ::DrawGainGrid(juce::Graphics& g, float s)
{
    const int n = mAttributes.dbLines;
    const float right = static_cast<float>(FrequencyToPixel(kHighestFrequency, PlotWidth()) - 1);
    const float dashes[] = {5 * s, 2 * s};
    g.setColour(mGridColour);
    // Draws n - 1 dashed lines on each side of a solid one at 0 dB, so n = 4 gives seven lines. A
    // count of zero or less draws none.
    for (int i = -n + 1; i < n; ++i) {
        const float y = std::floor(LevelToY(kSpanDb * i / n));
        if (i == 0)
            g.drawLine(0, y, right, y, 1.0f);
        else
            g.drawDashedLine(juce::Line<float>(0, y, right, y), dashes, 2, s);
    }
}

void ParamEQ::PaintContent(juce::Graphics& g)
{
    SmartComponent::PaintContent(g);
    const float s = Scale();
    if (mAttributes.drawGrid) {
        DrawFrequencyGrid(g, s);
        DrawGainGrid(g, s);
    }
    const juce::Colour colour(mAttributes.colour);
    if (mAttributes.drawGlow) {
        ALookAndFeel::GetInstance().DrawGlowingPath(g, mCurve, 3 * s, 30 * s, colour);
    } else {
        g.setColour(colour);
        g.strokePath(mCurve, juce::PathStrokeType(3 * s));
    }
    // The area gets a fifth of the colour's alpha, so 255 becomes 51, and is painted last, over
    // the grid and the curve.
    g.setColour(colour.withAlpha(static_cast<uint8_t>(std::min(255, juce::roundToInt(colour.getAlpha() * 0.2f)))));
    g.fillPath(mFill);
}

}  // namespace Korvane::JuceKorvaneLib
