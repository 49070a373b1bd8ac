/*
 * Draws two transfer curves from parameter values. Parameter updates arrive in
 * UpdateViewFromModel, which stores them in atomics, marks the geometry dirty and asks for a
 * repaint; BuildGeometry later loads those atomics into locals and turns them into a list of
 * points. The distortion screen sweeps its input from minus to plus the drive gain through
 * ApplyCurve and scales the result to its own peak, while the compressor screen sweeps input
 * levels from 0 to 1 through Level and adds a lift when make-up is on. The curve formulas are
 * static functions without state, so they can be called apart from a screen.
 */
#include "plugincommon/core/gui/effects/CurveScreens.h"

#include <algorithm>
#include <cmath>

#include "basictools/math/mapping/CurveMath.h"
#include "basictools/math/mapping/MappingTools.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/Utils/XMLUtils.h"

namespace Korvane::PluginCommon {

using namespace juce::gl;
using MappingTools::InterpolateOnCurve;

namespace {

constexpr float kTwoPi = 6.283185307179586f;

float IOC(float x0, float y0, float x1, float y1, float x, float k)
{
    return InterpolateOnCurve(x0, y0, x1, y1, x, k);
}

// The rational sine approximation over -pi/2 .. pi/2.
float FastSin(float x)
{
    const float x2 = x * x;
    // The factor -x makes the result odd, and near zero the two large constants cancel, leaving
    // about x itself.
    const float numerator = -x * (-11511339840.0f + x2 * (1640635920.0f + x2 * (-52785432.0f + x2 * 479249.0f)));
    // A sum of non-negative terms and a positive constant, so the division cannot hit zero.
    const float denominator = 11511339840.0f + x2 * (277920720.0f + x2 * (3177720.0f + x2 * 18361.0f));
    return numerator / denominator;
}

// Expects a magnitude, as the caller puts the sign back. Ten segments, each 0.05625 wide and
// 0.09375 high, climb to (0.5625, 0.9375), and a last one reaches (1, 1). The curvature changes
// sign from one segment to the next, which makes the ripple. For a = 0.1, k = 1 is chosen: from
// (0.05625, 0.09375) to (0.1125, 0.1875) with positive curvature.
float WiggleCurve(float a)
{
    if (a >= 1.0f)
        return 1.0f;
    for (int k = 0; k < 10; ++k) {
        const float x0 = 0.05625f * static_cast<float>(k), x1 = 0.05625f * static_cast<float>(k + 1);
        if (a < x1)
            return IOC(x0, 0.09375f * static_cast<float>(k), x1, 0.09375f * static_cast<float>(k + 1), a,
                       k % 2 == 0 ? -3.638430595397949f : 3.638430595397949f);
    }
    return IOC(0.5625f, 0.9375f, 1.0f, 1.0f, a, -15.788582801818848f);
}

}  // namespace

// ---------------------------------------------------------------- distortion

const std::vector<std::string>& MultiDistScreen::ExpectedNames()
{
    // The order must follow the Param enum, because its values are used as indexes into this list.
    // The static local is built on the first call, so the returned reference stays valid for later
    // callers.
    static const std::vector<std::string> names{"View", "Control", "DistoType"};
    return names;
}

const std::map<std::string, int64_t>& MultiDistScreen::TypeNames()
{
    // Each number is a case label in ApplyCurve, so the two must change together.
    static const std::map<std::string, int64_t> names{
        {"eExponential", 0}, {"eSoftClip", 1},   {"eHardClip", 2},     {"eTape", 3},       {"eGermanium", 4},
        {"eAsymmetrical", 5}, {"eWiggle", 6},    {"eDualFold", 7},     {"eStairs", 8},     {"eHowl", 9},
        {"eCore", 10},       {"ePush", 11},      {"eClimb", 12},       {"eHardBounce", 13}, {"eSoftBounce", 14},
        {"eSawtoothFold", 15}, {"eSmoothClip", 16}};
    return names;
}

// Odd-shaped types are computed on the magnitude a and multiplied by the sign s; types with
// unequal halves work on x directly. Within a case the limits are tested in order, so a branch
// states one bound and relies on the earlier tests for the other. Neighbouring segments share
// their end point, and changing one side alone would put a jump in the curve.
float MultiDistScreen::ApplyCurve(int64_t type, float x)
{
    const float s = x >= 0.0f ? 1.0f : -1.0f;
    const float a = std::abs(x);
    switch (type) {
    case 0:
        // The denominator stays at 0.55 or more, so x = 0 gives 0. An input of 1 gives about
        // 0.905.
        return 2.0501222610473633f * x / (2.0555930137634277f * std::abs(0.8323366641998291f * x) + 0.5536444187164307f);
    case 1:
        if (a > 2.0f / 3.0f)
            return s;
        // A parabola joins the straight part to the limit: it gives 2/3 at a = 1/3, about 0.917 at
        // a = 0.5 and 1 at a = 2/3.
        if (a >= 1.0f / 3.0f)
            return (3.0f - (2.0f - 3.0f * a) * (2.0f - 3.0f * a)) * s / 3.0f;
        return 2.0f * x;
    case 2:
        return a > 0.5f ? s : 2.0f * x;
    case 3:
        return x >= 1.0f ? s : IOC(0.0f, 0.0f, 1.0f, 1.0f, a, -4.578165531158447f) * s;
    case 4:
        // The two halves differ, so s is not used. Beyond -1 and 1 the output holds the value of
        // the last segment's end, which is below the peak of 1 in magnitude on both sides.
        if (x < -1.0f)
            return -0.5821325182914734f;
        if (x < -0.9375f)
            return IOC(-1.0f, -0.5821325182914734f, -0.9375f, -0.6023054718971252f, x, 2.0f);
        if (x < -0.25f)
            return IOC(-0.9375f, -0.6023054718971252f, -0.25f, -1.0f, x, 1.2114142179489136f);
        if (x < 0.0f)
            return IOC(-0.25f, -1.0f, 0.0f, 0.0f, x, 0.7714676856994629f);
        if (x < 0.058495f)
            return 5.419314384460449f * x;
        if (x < 0.7186629772186279f)
            return IOC(0.058495f, 0.3170028030872345f, 0.7186629772186279f, 1.0f, x, -2.2265772819519043f);
        if (x < 1.0f)
            return IOC(0.7186629772186279f, 1.0f, 1.0f, 0.9052923917770386f, x, -0.34447401762008667f);
        return 0.9052923917770386f;
    case 5:
        if (x < -0.5f)
            return -1.0f;
        if (x < -0.125f)
            return IOC(-0.5f, -1.0f, -0.125f, -0.5f, x, -2.677103281021118f);
        // The slope is 4 below zero and 4/3 above it. These lines reach -0.5 at x = -0.125 and 0.5
        // at x = 0.375, where the curved segments take over.
        if (x < 0.0f)
            return 4.0f * x;
        if (x < 0.375f)
            return 1.3333333730697632f * x;
        if (x < 0.625f)
            return IOC(0.375f, 0.5f, 0.625f, 1.0f, x, -3.323150157928467f);
        return 1.0f;
    case 6:
        return WiggleCurve(a) * s;
    case 7: {
        // A triangle wave with a period of 0.5: x = 0.25 gives 1 and x = 0.5 gives 0 again.
        if (x > 0.0f)
            return 2.0f * std::abs(2.0f * x - std::floor(2.0f * x + 0.5f));
        // Folds x into -0.5 .. 0, since trunc rounds towards zero: x = -0.6 becomes (-1.2 + 1) / 2
        // = -0.1. The output then runs from 0 down to -1 at r = -0.25 and back to 0.
        const float r = (2.0f * x - std::trunc(2.0f * x)) / 2.0f;
        return r > -0.25f ? IOC(0.0f, 0.0f, -0.25f, -1.0f, r, -4.715225696563721f)
                          : IOC(-0.25f, -1.0f, -0.5f, 0.0f, r, 4.715225696563721f);
    }
    case 8: {
        float q;
        // Holds the top step; the formula below would keep climbing past 1 for larger inputs.
        if (2.0f * a >= 1.941176414489746f)
            q = 1.0f;
        else
            q = static_cast<float>(static_cast<int>(std::trunc(271.989990234375f * a + 7.999702453613281f)) / 17) *
                    0.125f -
                1.0f;
        return (q + 1.0f) / 2.0f * s;
    }
    case 9:
        // Rises to 0.25, falls back to 0 at a = 0.25, then climbs to 1 in one long segment.
        if (a < 0.125f)
            return IOC(0.0f, 0.0f, 0.125f, 0.25f, a, -4.724030017852783f) * s;
        if (a < 0.25f)
            return IOC(0.125f, 0.25f, 0.25f, 0.0f, a, 4.724030017852783f) * s;
        if (a < 1.0f)
            return IOC(0.25f, 0.0f, 1.0f, 1.0f, a, -13.693367958068848f) * s;
        return s;
    case 10:
        if (a < 0.06552261859178543f)
            return IOC(0.0f, 0.0f, 0.06552261859178543f, 0.29668673872947693f, a, -1.9456403255462646f) * s;
        if (a < 0.0795631855726242f)
            return IOC(0.06552261859178543f, 0.29668673872947693f, 0.0795631855726242f, 0.4924698770046234f, a,
                       4.524576187133789f) *
                   s;
        if (a < 0.39781591296195984f)
            return IOC(0.0795631855726242f, 0.4924698770046234f, 0.39781591296195984f, 0.9352409839630127f, a,
                       -1.406247615814209f) *
                   s;
        if (a < 0.544461727142334f)
            return IOC(0.39781591296195984f, 0.9352409839630127f, 0.544461727142334f, 1.0f, a, -0.6786956787109375f) *
                   s;
        return s;
    case 11:
        if (a < 0.125f)
            return IOC(0.0f, 0.0f, 0.125f, 0.25f, a, -2.9992849826812744f) * s;
        if (a < 0.1875f)
            return 0.25f * s;
        // Starts at the plateau's 0.25 for a = 0.1875 and reaches 1 at a = 0.5625, so neither end
        // jumps.
        if (a < 0.5625f)
            return (2.0f * a - 0.125f) * s;
        return s;
    case 12:
        if (a < 0.1875f)
            return 2.0f * a * s;
        // The dip: the output falls from 0.375 to 0.25 before the steeper line lifts it to 0.75 at
        // a = 0.375.
        if (a < 0.25f)
            return (0.375f - 2.0f * (a - 0.1875f)) * s;
        if (a < 0.375f)
            return (4.0f * (a - 0.25f) + 0.25f) * s;
        if (a < 1.0f)
            return IOC(0.375f, 0.75f, 1.0f, 1.0f, a, -10.4968843460083f) * s;
        return s;
    case 13:
        // Past the first fold the output stays at the opposite sign of the input. The triangle
        // below has just reached that value: x = 0.75 gives 4 * 0 - 1 = -1.
        if (a > 0.75f)
            return x >= 0.0f ? -1.0f : 1.0f;
        return 4.0f * std::abs(x + 0.25f - std::floor(x + 0.75f)) - 1.0f;
    case 14:
        if (a > 0.75f)
            return x >= 0.0f ? -1.0f : 1.0f;
        // FastSin holds for a quarter turn either side of zero, so the outer parts are shifted by
        // half a turn and negated. For x = 0.5 the argument is 0, and for x = 0.75 it is pi/2,
        // giving -1.
        if (a <= 0.25f)
            return FastSin(kTwoPi * x);
        if (x > 0.25f)
            return -FastSin(kTwoPi * (x - 0.5f));
        return -FastSin(kTwoPi * x + kTwoPi / 2.0f);
    case 15:
        // A sawtooth with a period of 0.5 that passes through 0 at x = 0 and drops from 1 to -1 at
        // x = 0.25.
        return 2.0f * (2.0f * x - 1.0f - std::floor(2.0f * x - 0.5f));
    case 16:
        // The factor is the square root of pi, which gives the curve a slope of 2 at zero, like
        // the straight parts of types 1 and 2.
        return std::erf(1.7724539041519165f * x);
    default:
        return std::clamp(x, -1.0f, 1.0f);
    }
}

MultiDistScreen::MultiDistScreen(const std::string& name, IParameterControllerGenerator* generator,
                                 const ParamList& params)
    : CentredCurveScreen(name, generator, params, ExpectedNames())
{
}

bool MultiDistScreen::RegisterSlotImpl(const std::string& name)
{
    // Only while no type parameter drives the curve.
    if (name == "SetMode" && (GetOrderedIds().size() < 3 || !IsBoundAt(kDistoType))) {
        RegisterSlot<void(const std::string&)>(name, [this](const std::string& text) { SetMode(text); });
        return true;
    }
    return SmartComponent::RegisterSlotImpl(name);
}

void MultiDistScreen::SetMode(const std::string& name)
{
    // An unknown name leaves the curve as it is, and the current one costs no rebuild.
    const auto it = TypeNames().find(name);
    if (it == TypeNames().end() || it->second == mType.load())
        return;
    mType.store(it->second);
    MarkDirty();
    TriggerOpenGLRepaint();
}

void MultiDistScreen::UpdateAfterChildrenLoading()
{
    CentredCurveScreen::UpdateAfterChildrenLoading();
    // The first picture shows the current drive, also a drive of 0 (which
    // the drive stored at construction would otherwise take as unchanged).
    if (IsBoundAt(kView)) {
        SetDrive(ValueAt(kView));
        MarkDirty();
        TriggerOpenGLRepaint();
    }
}

void MultiDistScreen::SetDrive(float v)
{
    mDrive.store(v);
    // Maps the drive exponentially: 0 gives a gain of about 0.25, 0.5 about 0.995 and 1 about
    // 3.96.
    mGain.store(std::pow(10.0f, 1.2f * v - 0.6025f));
}

void MultiDistScreen::UpdateViewFromModel(int paramId)
{
    if (Matches(paramId, kView)) {
        const float v = ValueAt(kView);
        // An unchanged drive skips the rebuild. UpdateAfterChildrenLoading goes round this test by
        // calling SetDrive itself.
        if (mDrive.load() == v)
            return;
        SetDrive(v);
    } else if (Matches(paramId, kDistoType)) {
        mType.store(ValueIndexAt(kDistoType));
    } else {
        return;
    }
    MarkDirty();
    TriggerOpenGLRepaint();
}

void MultiDistScreen::BuildGeometry()
{
    const int N = static_cast<int>(mDrawableWidth);
    const int64_t type = mType.load();
    const float gain = mGain.load();
    mCurve.clear();
    // The small floor keeps the division by peak defined when the curve is flat at zero.
    float peak = 0.001f;
    for (int i = 0; i <= N; ++i) {
        const float x = static_cast<float>(i) + mPaddingX;
        // Maps pixel i to -gain .. gain, so the middle pixel is input 0 and more drive shows a
        // wider part of the curve.
        const float raw = ApplyCurve(type, (2.0f * static_cast<float>(i) / mDrawableWidth - 1.0f) * gain);
        peak = std::max(peak, std::abs(raw));
        mCurve.push_back({x, raw});
    }
    // The peak is known only after the whole sweep, so scaling takes a second pass. The largest
    // magnitude then touches an edge of the drawable area, and an output of 0 lies at half its
    // height.
    for (auto& p : mCurve)
        p.y = (p.y / peak + 1.0f) * mDrawableHeight / 2.0f + mPaddingY;
    // Calling back() on an empty vector is undefined, hence the left padding as a substitute.
    FinishCurve(3.0f, mCurve.empty() ? mPaddingX : mCurve.back().x, mPaddingX);
}

// ---------------------------------------------------------------- compressor

const std::vector<std::string>& CompressorScreen::ExpectedNames()
{
    static const std::vector<std::string> names{"ThresholdView", "ThresholdControl", "RatioView", "RatioControl",
                                                "MakeUp"};
    return names;
}

CompressorScreen::CompressorScreen(const std::string& name, IParameterControllerGenerator* generator,
                                   const ParamList& params)
    : IFXScreen(name, generator, params, ExpectedNames())
{
}

void CompressorScreen::InitFromXML(const XmlNode* node, SShared& shared)
{
    mFillAlpha = static_cast<float>(JuceKorvaneLib::GetDoubleAttribute(
        "pretty-alpha-amount", node, shared.GetStyle(node), mFillAlpha, shared.mNumericConstants, 1e9));
    // Set before the base initialisation, so that it runs with these ratios in place.
    mPaddingRatioX = 0.13f;
    mPaddingRatioY = 0.1f;
    IFXScreen::InitFromXML(node, shared);
}

void CompressorScreen::UpdateViewFromModel(int paramId)
{
    if (Matches(paramId, kThresholdView)) {
        const float v = ValueAt(kThresholdView);
        if (mThreshold.exchange(v) != v)
            MarkDirty();
    } else if (Matches(paramId, kRatioView)) {
        const float v = ValueAt(kRatioView);
        // The ratio in the range of the control's mapping, whatever its
        // normalised flag says; unmapped, the value itself.
        float ratio = v;
        if (IsBoundAt(kRatioControl))
            if (const MappingTools::MappingHolder* m = GetParameterController(GetOrderedId(kRatioControl))->GetMapping())
                ratio = RatioOf(v, *m);
        // Written as a negation so that NaN is caught along with zero and negative values. Level
        // and MakeUpOffset divide by the ratio and rely on this.
        if (!(ratio > 0.0f))
            ratio = 1.0f;
        if (mRatio.exchange(ratio) != ratio)
            MarkDirty();
    } else if (Matches(paramId, kMakeUp)) {
        const bool on = ValueAt(kMakeUp) > 0.5f;
        if (mMakeUp.exchange(on) != on)
            MarkDirty();
    } else {
        return;
    }
    if (IsGeometryDirty())
        TriggerOpenGLRepaint();
}

float CompressorScreen::Level(float s, float threshold, float ratio)
{
    // Above the threshold the excess is divided by the ratio: s = 0.8 with threshold 0.5 and ratio
    // 4 gives 0.3 / 4 + 0.5 = 0.575.
    return s > threshold ? (s - threshold) / ratio + threshold : s;
}

float CompressorScreen::MakeUpOffset(float threshold, float ratio)
{
    // Half the distance between the curve's end and full level. Threshold 0.5 and ratio 4 end at
    // 0.625, so the lift is 0.1875.
    return 0.5f * (1.0f - (1.0f - threshold) / ratio - threshold);
}

float CompressorScreen::RatioOf(float v, const MappingTools::MappingHolder& m)
{
    if (m.GetActiveMapping() == nullptr)
        return v;
    // Inversion comes before the mapping, and the clamp keeps its input in 0 .. 1. With a range of
    // 1 to 20, a mapped value of 0.5 gives 1 + 0.5 * 19 = 10.5.
    const float x = std::clamp(m.inverted ? 1.0f - v : v, 0.0f, 1.0f);
    // Scaled to the range whatever the mapping's normalised flag says.
    return m.min + m.GetActiveMapping()->Map(x) * (m.max - m.min);
}

void CompressorScreen::BuildGeometry()
{
    const float threshold = mThreshold.load(), ratio = mRatio.load();
    const float o = mMakeUp.load() ? MakeUpOffset(threshold, ratio) : 0.0f;
    const int N = static_cast<int>(mDrawableWidth);
    mCurve.clear();
    float s = 0.0f;
    // A zero width gives a step of 0 instead of a division by zero.
    const float step = mDrawableWidth > 0 ? 1.0f / mDrawableWidth : 0.0f;
    for (int i = 0; i <= N; ++i) {
        const float g = Level(s, threshold, ratio);
        mCurve.push_back({static_cast<float>(i), (o + g) * mDrawableHeight + mPaddingY});
        s += step;
    }
    StrokePolyline(mCurve, 2.0f);
    mMaskPolygon.clear();
    for (const auto& p : mCurve)
        mMaskPolygon.insert(mMaskPolygon.end(), {p.x, p.y});
    // Closes the area under the curve with the two corners on the zero-level line and a return to
    // the first point. The empty test protects front().
    if (!mCurve.empty())
        mMaskPolygon.insert(mMaskPolygon.end(),
                            {mDrawableWidth, mPaddingY, 0.0f, mPaddingY, 0.0f, mCurve.front().y});
}

void CompressorScreen::DrawMaskedContent()
{
    if (!(mFillAlpha > 0.0f))
        return;
    const float W = static_cast<float>(getWidth());
    const juce::Colour line = GetLineColour();
    // OpenGL blends the colours between vertices, so the fill fades from transparent at the low
    // levels to mFillAlpha at the high ones.
    glBegin(GL_QUADS);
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
[[maybe_unused]] const bool kCurveSlotListsBuilt = (MultiDistScreen::ExpectedNames(), CompressorScreen::ExpectedNames(), true);
}  // namespace

}  // namespace Korvane::PluginCommon
