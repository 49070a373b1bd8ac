/*
 * Draws the curves of four effect screens: a clipped sine, a folded sine, a stepped sine and a
 * filter response. UpdateViewFromModel stores a changed value, marks the geometry dirty and asks
 * for a repaint. BuildGeometry computes the curve from the stored values, strokes it and builds
 * the polygon that masks the shade. The first three share CentredCurveScreen, whose FinishCurve
 * closes the mask along the centre line; CorroderScreen derives from IFXScreen directly and does
 * these steps itself.
 */
#include "plugincommon/core/gui/effects/SignalScreens.h"

#include <algorithm>
#include <cmath>

#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/Utils/XMLUtils.h"

namespace Korvane::PluginCommon {

using namespace juce::gl;

namespace {

constexpr float kPeriod = 6.283185307179586f;  // one period of the test signal, 2 pi

float Number(const char* name, const XmlNode* node, SShared& shared, float fallback)
{
    return static_cast<float>(JuceKorvaneLib::GetDoubleAttribute(name, node, shared.GetStyle(node), fallback,
                                                                  shared.mNumericConstants, 1e9));
}

bool Flag(const char* name, const XmlNode* node, SShared& shared)
{
    return JuceKorvaneLib::GetBoolAttribute(name, node, shared.GetStyle(node), false, shared.mNumericConstants);
}

// The third folded shape over the first quarter and a half (k = 0 .. 512): a
// monotone cubic through its given points, flat at the peak, the dip and the
// middle of the half period, so that the mirrored halves join smoothly.
float FoldedQuarter(float k)
{
    static constexpr float X[] = {0.0f, 32.0f, 185.0f, 256.0f, 448.0f, 512.0f};
    static constexpr float Y[] = {0.0f, 0.2745f, 0.9919f, 0.8591f, 0.3145f, 0.405f};
    // Slopes: at the extremes and the end 0, elsewhere the harmonic mean of
    // the neighbouring secants (Fritsch and Carlson).
    static const std::array<float, 6> slopes = [] {
        std::array<float, 6> m{};
        // The harmonic mean is used only where both secants have the same sign; a change of sign
        // marks a peak or dip and gets slope 0. At X = 32 the secants 0.00858 and 0.00469 give
        // about 0.00606, while at 185 the curve turns and stays flat.
        for (int i = 1; i < 5; ++i) {
            const float a = (Y[i] - Y[i - 1]) / (X[i] - X[i - 1]);
            const float b = (Y[i + 1] - Y[i]) / (X[i + 1] - X[i]);
            m[static_cast<std::size_t>(i)] = a * b > 0.0f ? 2.0f * a * b / (a + b) : 0.0f;
        }
        m[0] = (Y[1] - Y[0]) / (X[1] - X[0]);
        m[5] = 0.0f;
        return m;
    }();
    // Finds the segment holding k; the limit of 4 keeps k = 512 in the last one, with t = 1. For k
    // = 100 the search stops at i = 1, and t is (100 - 32) / 153 = 0.44.
    int i = 0;
    while (i < 4 && k > X[i + 1])
        ++i;
    const float h = X[i + 1] - X[i];
    const float t = (k - X[i]) / h;
    const float t2 = t * t, t3 = t2 * t;
    // The cubic Hermite form: the end values weighted by t, plus the end slopes scaled by the
    // segment's length h, as t runs from 0 to 1 and not over k.
    return (2 * t3 - 3 * t2 + 1) * Y[i] + (t3 - 2 * t2 + t) * h * slopes[static_cast<std::size_t>(i)] +
           (-2 * t3 + 3 * t2) * Y[i + 1] + (t3 - t2) * h * slopes[static_cast<std::size_t>(i + 1)];
}

}  // namespace

// ---------------------------------------------------------------- shared

CentredCurveScreen::CentredCurveScreen(const std::string& name, IParameterControllerGenerator* generator,
                                       const ParamList& params, const std::vector<std::string>& expectedNames)
    : IFXScreen(name, generator, params, expectedNames)
{
    mPaddingRatioX = 0.05f;
    mPaddingRatioY = 0.1f;
}

void CentredCurveScreen::InitFromXML(const XmlNode* node, SShared& shared)
{
    // The attribute is read only for screens that set the flag in their constructor. The member's
    // present value is the fallback, so a missing attribute changes nothing.
    if (mReadsLineThickness)
        mLineThickness = Number("line-thickness", node, shared, mLineThickness);
    mFillAlpha = Number("pretty-alpha-amount", node, shared, mFillAlpha);
    IFXScreen::InitFromXML(node, shared);
}

// Expects mCurve to be filled already. The mask runs along the curve, drops to the centre line at
// maskRight, follows it back to maskLeft and rises to the height of the first point, so it covers
// the area between wave and centre.
void CentredCurveScreen::FinishCurve(float thickness, float maskRight, float maskLeft)
{
    StrokePolyline(mCurve, thickness);
    // Cleared before the test for an empty curve, so that no mask from an earlier build is left
    // over.
    mMaskPolygon.clear();
    if (mCurve.empty())
        return;
    // The same height that a sample of 0 gets in BuildGeometry: with a drawable height of 200 and
    // a padding of 20, both are 120.
    const float c = mDrawableHeight / 2.0f + mPaddingY;
    for (const auto& p : mCurve)
        mMaskPolygon.insert(mMaskPolygon.end(), {p.x, p.y});
    mMaskPolygon.insert(mMaskPolygon.end(), {maskRight, c, maskLeft, c, maskLeft, mCurve.front().y});
}

void CentredCurveScreen::DrawBackground()
{
    const float c = mDrawableHeight / 2.0f + mPaddingY;
    SetGLColour(GetBackgroundColour());
    // The centre line is one unit high and runs through the padding on both sides, not just under
    // the curve.
    glRectf(0.0f, c - 1.0f, 2.0f * mPaddingX + mDrawableWidth, c);
}

void CentredCurveScreen::DrawMaskedContent()
{
    if (mFillAlpha > 0.0f)
        DrawCentreShade(GetLineColour().withAlpha(AlphaOfProportion(mFillAlpha)));
}

// ---------------------------------------------------------------- drive

const std::vector<std::string>& DriveScreen::ExpectedNames()
{
    static const std::vector<std::string> names{"View", "Control"};
    return names;
}

DriveScreen::DriveScreen(const std::string& name, IParameterControllerGenerator* generator, const ParamList& params)
    : CentredCurveScreen(name, generator, params, ExpectedNames())
{
    mReadsLineThickness = true;
}

// Pulls the view parameter's value once after loading, so that the curve does not depend on a
// first change in the model.
void DriveScreen::UpdateAfterChildrenLoading()
{
    CentredCurveScreen::UpdateAfterChildrenLoading();
    if (IsBoundAt(kView))
        UpdateViewFromModel(GetOrderedId(kView));
}

void DriveScreen::UpdateViewFromModel(int paramId)
{
    if (!Matches(paramId, kView))
        return;
    const float v = ValueAt(kView);
    // exchange() stores the new value and returns the old one in a single step. Geometry is
    // rebuilt only for a real change, while the repaint is requested either way.
    if (mDrive.exchange(v) != v)
        MarkDirty();
    TriggerOpenGLRepaint();
}

void DriveScreen::BuildGeometry()
{
    const int N = static_cast<int>(mDrawableWidth);
    const float drive = mDrive.load();
    mCurve.clear();
    for (int i = 0; i <= N; ++i) {
        // Widths of 1 or less would divide by zero or a negative number, so the phase stays at 0
        // there.
        const float t = mDrawableWidth > 1.0f ? static_cast<float>(i) / (mDrawableWidth - 1.0f) : 0.0f;
        // A drive of 0 leaves the sine as it is. A drive of 1 doubles it, and everything where the
        // sine is beyond 0.5 in either direction is cut flat at 1 or -1.
        const float v = std::clamp(std::sin(kPeriod * t) * (drive + 1.0f), -1.0f, 1.0f);
        mCurve.push_back({static_cast<float>(i) + mPaddingX, (v + 1.0f) * mDrawableHeight / 2.0f + mPaddingY});
    }
    FinishCurve(mLineThickness, mDrawableWidth);
}

// ---------------------------------------------------------------- wave folder

const std::vector<std::string>& WaveFolderScreen::ExpectedNames()
{
    static const std::vector<std::string> names{"FoldView", "FoldControl", "FoldType"};
    return names;
}

// The three tables are computed on the first call and kept for all screens. A shape outside 0 to 2
// is clamped, so a bad index still gives a valid table.
const std::array<float, WaveFolderScreen::kTableSize>& WaveFolderScreen::Table(int shape)
{
    static const auto tables = [] {
        std::array<std::array<float, kTableSize>, 3> t{};
        for (int k = 0; k < kTableSize; ++k) {
            const float phase = static_cast<float>(k) / kTableSize;
            t[0][static_cast<std::size_t>(k)] = std::sin(kPeriod * phase);
            // The triangle through 0, 1, 0, -1 at the quarters.
            const float q = 4.0f * phase;
            // Three straight pieces: at phases 0.125, 0.5 and 0.875, q is 0.5, 2 and 3.5, and the
            // values are 0.5, 0 and -0.5.
            t[1][static_cast<std::size_t>(k)] = q < 1.0f ? q : q < 3.0f ? 2.0f - q : q - 4.0f;
            // The folded shape: mirrored about a quarter period, odd about the middle.
            float v;
            if (k <= 512)
                v = FoldedQuarter(static_cast<float>(k));
            else if (k <= 1024)
                v = FoldedQuarter(static_cast<float>(1024 - k));
            else
                v = -(k - 1024 <= 512 ? FoldedQuarter(static_cast<float>(k - 1024))
                                      : FoldedQuarter(static_cast<float>(2048 - k)));
            t[2][static_cast<std::size_t>(k)] = std::clamp(v, -1.0f, 1.0f);
        }
        return t;
    }();
    return tables[static_cast<std::size_t>(std::clamp(shape, 0, 2))];
}

// Reads the table at a fractional position by linear interpolation; positions past either end wrap
// round.
float WaveFolderScreen::Lookup(const std::array<float, kTableSize>& table, float u)
{
    const float floor = std::floor(u);
    // The mask replaces a modulo and needs a table size that is a power of two. Together with
    // floor() it also wraps negative positions correctly.
    const int k = static_cast<int>(static_cast<long long>(floor) & (kTableSize - 1));
    const float fraction = u - floor;
    const float a = table[static_cast<std::size_t>(k)];
    // The last entry has no right neighbour in the array, so its own value is held instead of
    // reading past the end.
    const float b = k == kTableSize - 1 ? a : table[static_cast<std::size_t>(k + 1)];
    return a + (b - a) * fraction;
}

WaveFolderScreen::WaveFolderScreen(const std::string& name, IParameterControllerGenerator* generator,
                                   const ParamList& params)
    : CentredCurveScreen(name, generator, params, ExpectedNames())
{
}

bool WaveFolderScreen::RegisterSlotImpl(const std::string& name)
{
    // The slot exists only when no parameter sets the fold type, so the shape has a single source.
    // The size is tested first, as a shorter list has no third position to ask about.
    if (name == "SetMode" && (GetOrderedIds().size() < 3 || !IsBoundAt(kFoldType))) {
        RegisterSlot<void(const std::string&)>(name, [this](const std::string& text) { SetMode(text); });
        return true;
    }
    return SmartComponent::RegisterSlotImpl(name);
}

void WaveFolderScreen::SetMode(const std::string& name)
{
    static const std::map<std::string, int> kShapes{{"eSine", 0}, {"eTriangle", 1}};
    const auto it = kShapes.find(name);
    // Unknown names are ignored without a message, and so is the current shape. The third shape
    // has no name here and can be reached only through the parameter.
    if (it == kShapes.end() || it->second == mShape.load())
        return;
    mShape.store(it->second);
    MarkDirty();
    TriggerOpenGLRepaint();
}

void WaveFolderScreen::UpdateAfterChildrenLoading()
{
    CentredCurveScreen::UpdateAfterChildrenLoading();
    // Both values are pulled once after loading; an unbound role keeps the member's initial value.
    for (std::size_t role : {kFoldView, kFoldType})
        if (IsBoundAt(role))
            UpdateViewFromModel(GetOrderedId(role));
}

void WaveFolderScreen::UpdateViewFromModel(int paramId)
{
    if (Matches(paramId, kFoldView)) {
        // The fold is stored in plain units, because BuildGeometry switches its formula at a fold
        // of 1.
        const float fold = mFoldMapping.ToPlain(ValueAt(kFoldView));
        if (mFold.exchange(fold) != fold)
            MarkDirty();
    } else if (Matches(paramId, kFoldType)) {
        const int shape = ValueIndexAt(kFoldType);
        if (mShape.exchange(shape) != shape)
            MarkDirty();
    } else {
        return;
    }
    TriggerOpenGLRepaint();
}

void WaveFolderScreen::BuildGeometry()
{
    const auto& table = Table(mShape.load());
    const float fold = mFold.load();
    const int N = static_cast<int>(mDrawableWidth);
    mCurve.clear();
    for (int i = 0; i <= N; ++i) {
        const float t = mDrawableWidth > 1.0f ? static_cast<float>(i) / (mDrawableWidth - 1.0f) : 0.0f;
        const float g = std::sin(kPeriod * t);
        float h;
        // Below 1 the fold blends from the plain sine to the table's output; negative folds count
        // as 0. With 2048 entries the offset of 4096 is two whole periods, which keeps the
        // position positive without shifting the phase.
        if (fold < 1.0f)
            h = g + (Lookup(table, 1024.0f * g + 4096.0f) - g) * std::max(fold, 0.0f);
        else
            h = Lookup(table, fold * g * 1024.0f + 2048.0f * mFoldMapping.max + 2048.0f);
        mCurve.push_back({static_cast<float>(i) + mPaddingX, (h + 1.0f) * mDrawableHeight / 2.0f + mPaddingY});
    }
    FinishCurve(3.0f, mDrawableWidth);
}

// ---------------------------------------------------------------- bit crusher

const std::vector<std::string>& BitCrusherScreen::ExpectedNames()
{
    static const std::vector<std::string> names{"BitDepthView", "BitDepthControl", "DownSampleView",
                                                "DownSampleControl"};
    return names;
}

// The 0 to 1 mappings stand in until InitFromXML replaces them, so UpdateViewFromModel can
// dereference the pointers at any time.
BitCrusherScreen::BitCrusherScreen(const std::string& name, IParameterControllerGenerator* generator,
                                   const ParamList& params)
    : CentredCurveScreen(name, generator, params, ExpectedNames()),
      mBitDepthMapping(std::make_unique<MappingTools::MappingHolder>(0.0f, 1.0f, 1, 0.0f)),
      mDownSampleMapping(std::make_unique<MappingTools::MappingHolder>(0.0f, 1.0f, 1, 0.0f))
{
    mReadsLineThickness = true;
}

void BitCrusherScreen::InitFromXML(const XmlNode* node, SShared& shared)
{
    // Takes a copy of the control's own mapping, unless the attribute asks for the default, the
    // control is unbound or it has no mapping. In those cases the given range is used.
    auto choose = [&](const char* attribute, std::size_t control, float from, float to) {
        const MappingTools::MappingHolder* own = nullptr;
        if (!Flag(attribute, node, shared) && IsBoundAt(control))
            own = GetParameterController(GetOrderedId(control))->GetMapping();
        return own != nullptr ? std::make_unique<MappingTools::MappingHolder>(*own)
                              : std::make_unique<MappingTools::MappingHolder>(from, to, 1, 0.0f);
    };
    // The default range falls, so a higher parameter value means fewer bits and a coarser curve.
    mBitDepthMapping = choose("default-bitdepth-mapping", kBitDepthControl, 16.0f, 1.5f);
    mDownSampleMapping = choose("default-downsample-mapping", kDownSampleControl, 1.0f, 80.0f);
    CentredCurveScreen::InitFromXML(node, shared);
}

void BitCrusherScreen::UpdateViewFromModel(int paramId)
{
    if (Matches(paramId, kBitDepthView)) {
        const float v = mBitDepthMapping->ToPlain(ValueAt(kBitDepthView));
        if (mBitDepth.exchange(v) != v)
            MarkDirty();
    } else if (Matches(paramId, kDownSampleView)) {
        const float v = mDownSampleMapping->ToPlain(ValueAt(kDownSampleView));
        if (mDownSampling.exchange(v) != v)
            MarkDirty();
    } else {
        return;
    }
    TriggerOpenGLRepaint();
}

void BitCrusherScreen::BuildGeometry()
{
    // Kept above zero because it divides in the next step count.
    const float down = std::max(mDownSampling.load(), 1e-3f);
    const float depth = mBitDepth.load();
    // The period is cut into equal steps, each about down * RootScale() wide. A width of 400 at
    // scale 1 and a factor of 80 gives 5 steps; a factor wider than the screen still leaves one.
    const int steps = std::max(1, static_cast<int>(std::ceil(mDrawableWidth / (RootScale() * down))));
    const int N = static_cast<int>(mDrawableWidth);
    mCurve.clear();
    for (int i = 0; i <= N; ++i) {
        const float u = mDrawableWidth > 1.0f ? static_cast<float>(i) / (mDrawableWidth - 1.0f) : 0.0f;
        // All points within a step share one q and therefore one sine value, which is what makes
        // the curve flat between jumps.
        const int q = static_cast<int>(std::floor(u * static_cast<float>(steps)));
        const float level = std::round(std::sin(kPeriod * static_cast<float>(q) / static_cast<float>(steps)) * depth);
        // Rounding can overshoot when the depth is not whole: at 1.5 the peak rounds to 2, and 2 /
        // 1.5 = 1.33 is clamped to 1. A depth of 0 gives a flat line instead of a division by
        // zero.
        const float v = depth != 0.0f ? std::clamp(level / depth, -1.0f, 1.0f) : 0.0f;
        mCurve.push_back({u * mDrawableWidth + mPaddingX, (v + 1.0f) * mDrawableHeight / 2.0f + mPaddingY});
    }
    // The x positions are stretched by u, which passes 1 slightly at the last point, so the mask
    // ends at that point's x and not at the drawable width.
    FinishCurve(mLineThickness, mCurve.empty() ? 0.0f : mCurve.back().x);
}

// ---------------------------------------------------------------- corroder

const std::vector<std::string>& CorroderScreen::ExpectedNames()
{
    static const std::vector<std::string> names{"FrequencyView", "FrequencyControl", "BandWidthView",
                                                "BandWidthControl"};
    return names;
}

// Returns the height of a resonant response as a share of the drawable height, on a logarithmic
// scale where 1 spans three decades of gain. At f = frequency the gain is 1 / bandwidth: a
// bandwidth of 0.1 gives 10, and log10(10) / 3 + 0.5 = 0.83.
float CorroderScreen::Response(float f, float frequency, float bandwidth)
{
    // Written as a negation so that NaN is caught along with zero and negative frequencies; the
    // curve is then flat at half height.
    if (!(frequency > 0.0f))
        return 0.5f;
    const float l = (f / frequency) * (f / frequency);
    const float d = (1.0f - l) * (1.0f - l) + bandwidth * bandwidth * l;
    // The denominator is 0 when the bandwidth is 0 exactly at the resonance; a gain of 1 is used
    // there.
    const float r = d > 0.0f ? bandwidth * l / d : 1.0f;
    // A gain of 0 has no logarithm, so -1 places the point outside the drawable range.
    return r > 0.0f ? std::log10(r) / 3.0f + 0.5f : -1.0f;
}

CorroderScreen::CorroderScreen(const std::string& name, IParameterControllerGenerator* generator,
                               const ParamList& params)
    : IFXScreen(name, generator, params, ExpectedNames())
{
}

void CorroderScreen::InitFromXML(const XmlNode* node, SShared& shared)
{
    mLineThickness = Number("line-thickness", node, shared, mLineThickness);
    mFillAlpha = Number("pretty-alpha-amount", node, shared, mFillAlpha);
    mUseParamMapping = Flag("use-param-mapping", node, shared);
    IFXScreen::InitFromXML(node, shared);
}

// An unbound index gives 0, which for the frequency leads to the flat curve in Response().
float CorroderScreen::PlainValueAt(std::size_t index)
{
    const int id = GetOrderedId(index);
    if (id == -1)
        return 0.0f;
    return GetParameterController(id)->GetPlainValue();
}

void CorroderScreen::UpdateViewFromModel(int paramId)
{
    if (Matches(paramId, kFrequencyView)) {
        const float v = PlainValueAt(kFrequencyView);
        if (mFrequency.exchange(v) != v)
            MarkDirty();
    } else if (Matches(paramId, kBandWidthView)) {
        const float v = PlainValueAt(kBandWidthView);
        if (mBandwidth.exchange(v) != v)
            MarkDirty();
    } else {
        return;
    }
    TriggerOpenGLRepaint();
}

void CorroderScreen::BuildGeometry()
{
    const MappingTools::MappingHolder* m = nullptr;
    if (IsBoundAt(kFrequencyControl))
        m = GetParameterController(GetOrderedId(kFrequencyControl))->GetMapping();
    // The ends are sorted because a mapping may run downwards, and the lower one is kept above
    // zero for the logarithm below.
    const float fmin = m != nullptr ? std::max(1e-3f, std::min(m->min, m->max)) : 20.0f;
    const float fmax = m != nullptr ? std::max(m->min, m->max) : 20000.0f;
    const float frequency = mFrequency.load(), bandwidth = mBandwidth.load();
    const int N = static_cast<int>(mDrawableWidth);
    mCurve.clear();
    for (int i = 0; i <= N; ++i) {
        const float g = mDrawableWidth > 0.0f ? static_cast<float>(i) / mDrawableWidth : 0.0f;
        float f;
        // The axis follows the control's own curve if the XML asks for it and a mapping exists;
        // otherwise it is logarithmic. Over 20 to 20000 the middle of the screen is then about
        // 632, and the outer clamp removes rounding errors of pow() at the ends.
        if (mUseParamMapping && m != nullptr)
            f = m->ToPlain(g);
        else
            f = std::clamp(std::pow(10.0f, std::log10(fmin) + std::clamp(g, 0.0f, 1.0f) *
                                                                   (std::log10(fmax) - std::log10(fmin))),
                           fmin, fmax);
        mCurve.push_back({static_cast<float>(i), Response(f, frequency, bandwidth) * mDrawableHeight});
    }
    StrokePolyline(mCurve, mLineThickness);
    mMaskPolygon.clear();
    if (mCurve.empty())
        return;
    for (const auto& p : mCurve)
        mMaskPolygon.insert(mMaskPolygon.end(), {p.x, p.y});
    // Closes the mask along the line y = mPaddingY and back to the first point, where the other
    // screens use the centre line.
    mMaskPolygon.insert(mMaskPolygon.end(), {mDrawableWidth, mPaddingY, 0.0f, mPaddingY, 0.0f, mCurve.front().y});
}

void CorroderScreen::DrawMaskedContent()
{
    if (!(mFillAlpha > 0.0f))
        return;
    const float W = static_cast<float>(getWidth());
    const juce::Colour line = GetLineColour();
    glBegin(GL_QUADS);
    // The cast is needed because a plain 0 would be ambiguous between the uint8 and float
    // overloads of withAlpha(). OpenGL blends the vertex colours, so the shade grows from
    // transparent to the fill alpha across the quad.
    SetGLColour(line.withAlpha(static_cast<juce::uint8>(0)));
    glVertex2f(0.0f, mPaddingY);
    glVertex2f(W, 0.0f);
    SetGLColour(line.withAlpha(AlphaOfProportion(mFillAlpha)));
    glVertex2f(W, mDrawableHeight + mPaddingY);
    glVertex2f(0.0f, mDrawableHeight + mPaddingY);
    glEnd();
}

namespace {
// The screens' parameter-slot lists are built when the module loads.
[[maybe_unused]] const bool kSignalSlotListsBuilt = (DriveScreen::ExpectedNames(), WaveFolderScreen::ExpectedNames(), BitCrusherScreen::ExpectedNames(), CorroderScreen::ExpectedNames(), true);
}  // namespace

}  // namespace Korvane::PluginCommon
