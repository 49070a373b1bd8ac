/*
 * Draws one cycle of an LFO as a curve that morphs between neighbouring waveforms of a
 * configurable list, with a zero line, a playhead marker and an optional fade ramp. Parameter
 * updates land in UpdateViewFromModel, which stores them in atomics and marks the curve dirty. The
 * next RenderOpenGLContent lets PrepareFrame rebuild the samples and points under mMutex, then
 * draws them under the same lock. The rebuild reads waveform tables made for the current width, so
 * nothing appears until UpdateChildrenBounds has run with a real size. Drags write the two edit
 * parameters only; the picture follows when the shape or symmetry parameter reports a new value.
 */
#include "jucekorvanelib/widgets/filterscreens/LfoShapeScreen.h"

#include <algorithm>
#include <cmath>

#include <juce_opengl/juce_opengl.h>

#include "basictools/CException.h"
#include "basictools/StringTools.h"
#include "jucekorvanelib/DeclarativeUI/ActionClock.h"
#include "jucekorvanelib/DeclarativeUI/ParametersAttributes.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilderUtils.h"
#include "jucekorvanelib/graphics/AColour.h"
#include "jucekorvanelib/graphics/OpenGLGraphicalUtility.h"
#include "jucekorvanelib/graphics/RootRenderContext.h"

namespace Korvane::JuceKorvaneLib {

using DeclarativeUI::SShared;

namespace {

constexpr const char* kLfoSource = "jucekorvanelib/src/widgets/filterscreens/LfoShapeScreen.cpp";
constexpr float kLfoMaxFloat = 3.4028235e38f;
constexpr float kPi = 3.14159265358979f;

// These two start at their minimum, -1 at p = 0, and cross zero upwards a quarter cycle later.
// QuarterOffset uses this to let the displayed cycle begin at the zero crossing.
bool IsQuarterShifted(int shape)
{
    return shape == LfoShapeScreen::kSine || shape == LfoShapeScreen::kTriangle;
}

// `present` tells a missing attribute from one with blank text, since both return the same string.
// The waveform list depends on the difference: missing keeps the default list, blank gives an
// empty one.
std::string ResolvedText(const char* name, const XmlNode* node, const XmlNode* style, const SShared& shared,
                         bool& present)
{
    const XmlAttribute* a = FindAttribute(name, node, style);
    present = a != nullptr;
    return present ? shared.ResolveText(DeclarativeUI::AttributeText(a), shared.mStringConstants) : std::string();
}

// Drops empty pieces but does not trim: "Sine,,Saw," gives two names, while "Sine, Saw" gives a
// second name with a leading blank, which the waveform lookup then rejects.
std::vector<std::string> SplitAtCommas(const std::string& text)
{
    std::vector<std::string> out;
    std::string piece;
    for (char c : text) {
        if (c == ',') {
            if (!piece.empty())
                out.push_back(piece);
            piece.clear();
        } else {
            piece += c;
        }
    }
    if (!piece.empty())
        out.push_back(piece);
    return out;
}

}  // namespace

// The position of a name is its role number: the constructor uses it as the index into mRoleIds.
// Reordering this list without the Role values would bind parameters to the wrong roles.
const std::vector<std::string>& LfoShapeScreen::RoleNames()
{
    static const std::vector<std::string> names = {"Shape",   "Symmetry", "ShapeEdit", "SymmetryEdit",
                                                   "Unipolar", "Phase",   "Setting",   "Smooth",
                                                   "KeyTrack", "Fade",    "PhaseFeedback", "ValueFeedback"};
    return names;
}

// The position of a name is the shape number that goes into mShapeList and later picks the table
// in RebuildCurve, so the order must match the shape constants.
const std::vector<std::string>& LfoShapeScreen::ShapeNames()
{
    static const std::vector<std::string> names = {"Sine", "Triangle", "Square", "SampleAndHold", "Saw", "Ramp"};
    return names;
}

LfoShapeScreen* LfoShapeScreen::Create(const XmlNode* node, const std::string& name, SShared& shared)
{
    const DeclarativeUI::ParametersAttributes params = DeclarativeUI::GetParametersAttributes(node, name, shared, "param");
    std::vector<std::string> names = params.titles;
    // The constructor pairs ids and names by position, so both lists get the same length; an id
    // without a title ends up with no role.
    names.resize(params.ids.size());
    return new LfoShapeScreen(name, shared.mControllerGenerator, params.List(), names);
}

// Binds each id to the role its name spells. A name that is no role is skipped without an error,
// and updates of its parameter are later dropped by RoleOf. If a role is named twice, the later id
// wins.
LfoShapeScreen::LfoShapeScreen(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                               const std::vector<int>& ids, const std::vector<std::string>& names)
    : SmartComponent(name),
      IViewControlled(generator,
                      ids.size() > kRoleCount
                          ? throw CException("[LfoShapeScreen] Too many parameters.", kLfoSource, __LINE__)
                          : ids,
                      this),
      mShapeList{kSine, kTriangle, kSquare, kSampleAndHold}
{
    // -1 marks a role without a parameter; the loops and the drag code test for it before asking
    // for a controller.
    mRoleIds.fill(-1);
    const auto& roles = RoleNames();
    for (std::size_t i = 0; i < names.size() && i < ids.size(); ++i) {
        const auto it = std::find(roles.begin(), roles.end(), names[i]);
        if (it != roles.end())
            mRoleIds[static_cast<std::size_t>(it - roles.begin())] = ids[i];
    }
    for (auto& v : mSettingValues)
        v = 0.0f;
    SetOpenGLRendered(true);
    // The fade ramp is laid over the finished curve, so showing or hiding it needs a new frame but
    // no rebuild.
    RegisterSlot<void()>("DisplayFadeCurve", [this] {
        mFadeShown = true;
        RequestFrame();
    });
    RegisterSlot<void()>("HideFadeCurve", [this] {
        mFadeShown = false;
        RequestFrame();
    });
    // The mapping is copied here, so RebuildCurve can convert the smoothing value without going to
    // the controller. Without a mapping, it uses the value itself, clamped to 0..1.
    if (const int smooth = mRoleIds[kSmooth]; smooth != -1)
        if (const auto* m = GetParameterController(smooth)->GetMapping()) {
            mSmoothMapping = *m;
            mHasSmoothMapping = true;
        }
}

LfoShapeScreen::~LfoShapeScreen() = default;

void LfoShapeScreen::ReadWidgetAttributes(const XmlNode* node, const XmlNode* style, SShared& shared)
{
    SmartComponent::ReadWidgetAttributes(node, style, shared);
    const auto& constants = shared.mNumericConstants;
    auto flag = [&](const char* n, bool fallback) { return GetBoolAttribute(n, node, style, fallback, constants); };
    auto number = [&](const char* n, float fallback) {
        return GetAttributeValue<float>(n, node, style, fallback, constants, kLfoMaxFloat);
    };
    mUnipolar = flag("unipolar", false);
    bool present = false;
    const std::string waveforms = ResolvedText("waveforms", node, style, shared, present);
    if (present) {
        const auto& table = ShapeNames();
        std::vector<int> list;
        for (const std::string& piece : SplitAtCommas(waveforms)) {
            const auto it = std::find(table.begin(), table.end(), piece);
            if (it == table.end())
                throw CException(GetComponentName() + ": waveforms: '" + piece + "' not found.", kLfoSource, __LINE__);
            // Duplicates are kept and the order is the morph order, so a list may pass through the
            // same shape twice.
            list.push_back(static_cast<int>(it - table.begin()));
        }
        // Replaced only after every name was found; an unknown name throws and leaves the former
        // list in place. The list length scales the shape position, so it must be set before the
        // parameters are first read in UpdateAfterChildrenLoading.
        mShapeList = std::move(list);
    }
    mDrawAlpha = flag("draw-alpha", true);
    mDrawGlow = flag("draw-glow", true);
    mFadeColour = AColour::GetColourAttribute("fade-color", node, style, juce::Colour(0xffffffff), shared).getARGB();
    mDrawSampleAndHold = flag("draw-snh", true);
    mLineThickness = number("line-thickness", 1.0f);
    mFeedbackColour = AColour::GetColourAttribute("feedback-color", node, style,
                                                  GetCurrentDrawable().GetForeground().GetColour(), shared)
                          .getARGB();
    const float w = static_cast<float>(getWidth()), h = static_cast<float>(getHeight());
    mFeedbackWidth = number("feedback-width", 0.5f * w);
    // The diameter becomes a share of the height; a screen still without a
    // height converts it at its first resize.
    if (FindAttribute("feedback-point-size", node, style) != nullptr) {
        const float size = number("feedback-point-size", 0.08f * h);
        // Halved because the stored share is a radius: a diameter of 8 on a height of 100 gives
        // 0.04, the same as the default below.
        if (h > 0.0f)
            mFeedbackPointSize = size * 0.5f / h;
        else
            mPendingPointSize = size;
    } else {
        mFeedbackPointSize = 0.04f;
    }
    // A missing or blank type means the point marker. The other types are drawn by the curve
    // shader, and MarkerPositionLocked returns nothing for them.
    const std::string type = ResolvedText("feedback-type", node, style, shared, present);
    if (type.empty() || type == "point")
        mFeedbackType = kPoint;
    else if (type == "smooth-scanner")
        mFeedbackType = kSmoothScanner;
    else if (type == "hard-scanner")
        mFeedbackType = kHardScanner;
    else if (type == "vertical-bar")
        mFeedbackType = kVerticalBar;
    else
        throw CException("[FunctionEditor] Unknown feedback type " + type, kLfoSource, __LINE__);
}

// ---------------------------------------------------------------- shapes

float LfoShapeScreen::ShapeSample(int shape, float p)
{
    switch (shape) {
    case kSine:
        return std::sin(2.0f * kPi * p - 0.5f * kPi);
    case kTriangle:
        return p <= 0.5f ? 4.0f * p - 1.0f : 3.0f - 4.0f * p;
    case kSquare:
    case kSampleAndHold:
        return p <= 0.5f ? 1.0f : -1.0f;
    case kSaw:
        return 1.0f - 2.0f * p;
    case kRamp:
        return 2.0f * p - 1.0f;
    default:
        return 0.0f;
    }
}

// Samples one cycle at `width` evenly spaced positions, leaving out the end point, which equals
// the start of the next cycle. A sine of width 4 gives about -1, 0, 1, 0. A width of zero or less
// gives an empty table.
std::vector<float> LfoShapeScreen::ShapeTable(int shape, int width)
{
    std::vector<float> table(static_cast<std::size_t>(std::max(0, width)));
    float p = 0.0f;
    const float step = width > 0 ? 1.0f / static_cast<float>(width) : 0.0f;
    for (float& v : table) {
        v = ShapeSample(shape, p);
        // The clamp keeps rounding errors that add up over many steps from pushing p past the end
        // of the cycle.
        p = std::clamp(p + step, 0.0f, 1.0f);
    }
    return table;
}

float LfoShapeScreen::QuarterOffset(int a, int b, float e, float width)
{
    const float quarter = width / 4.0f;
    const bool qa = IsQuarterShifted(a), qb = IsQuarterShifted(b);
    if (qa && qb)
        return quarter;
    if (!qa && !qb)
        return 0.0f;
    if (e >= 0.5f)
        return qb ? quarter : 0.0f;
    // Only reached with e below 0.5, so the divisor 1 - e stays above 0.5.
    if (qa)
        return (2.0f * (1.0f - e) - 1.0f) * quarter / (1.0f - e);
    return 2.0f * e * quarter;
}

// ---------------------------------------------------------------- parameters

int LfoShapeScreen::RoleOf(int paramId) const
{
    if (paramId == -1)
        return -1;
    for (int r = 0; r < kRoleCount; ++r)
        if (mRoleIds[static_cast<std::size_t>(r)] == paramId)
            return r;
    return -1;
}

float LfoShapeScreen::ValueOf(Role role)
{
    return GetParameterController(mRoleIds[role])->GetValue();
}

void LfoShapeScreen::RequestFrame()
{
    TriggerOpenGLRepaint();
}

// Stores a changed parameter and decides what it costs: a curve rebuild with a frame, a frame
// alone, or nothing. Values that did not change cost nothing. No lock is taken here; the values
// drawn from go through atomics.
void LfoShapeScreen::UpdateViewFromModel(int paramId)
{
    const int role = RoleOf(paramId);
    if (role == -1)
        return;
    const float v = GetParameterController(paramId)->GetValue();
    bool dirty = false;
    auto store = [&dirty](std::atomic<float>& to, float value) {
        if (to.load() != value) {
            to = value;
            dirty = true;
        }
    };
    switch (role) {
    case kShape:
        // Spreads 0..1 over the list: with four shapes, 0.5 becomes 1.5, halfway between the
        // second and third. The max keeps the unsigned subtraction from wrapping round when the
        // list is empty.
        store(mShapePosition, static_cast<float>(std::max<std::size_t>(mShapeList.size(), 1) - 1) * v);
        break;
    case kSymmetry:
        store(mSymmetry, v);
        break;
    case kUnipolar:
        if (mUnipolar.load() != (v > 0.0f)) {
            // Polarity moves the zero line and the marker and changes the shader's fill, not the
            // curve samples; the dirty flag serves here to get the frame.
            mUnipolar = v > 0.0f;
            dirty = true;
        }
        break;
    case kPhase:
        store(mPhase, v);
        break;
    case kSetting: {
        const int index = GetParameterController(paramId)->GetValueIndex();
        if (index != mSettingIndex) {
            mSettingIndex = index;
            // Of the three setting roles, starting at kSmooth, the selected one takes its live
            // value and the others fall back to their defaults, so leaving the smoothing setting
            // also resets the smoothing shown.
            for (int k = 0; k < 3; ++k) {
                const int id = mRoleIds[static_cast<std::size_t>(kSmooth + k)];
                if (id == -1)
                    continue;
                DeclarativeUI::IParameterController* s = GetParameterController(id);
                mSettingValues[static_cast<std::size_t>(k)] = k == index ? s->GetValue() : s->GetDefaultValue();
            }
            dirty = true;
        }
        break;
    }
    case kSmooth:
    case kFade:
        // Only the setting now selected may change what is shown. Fade sits two places after
        // kSmooth, so its values count only at index 2. Smoothing alters the samples and needs a
        // rebuild; fade needs just a frame, and only while its ramp is visible.
        if (mSettingIndex + kSmooth == role) {
            mSettingValues[static_cast<std::size_t>(role - kSmooth)] = v;
            if (role == kSmooth)
                dirty = true;
            else if (mFadeShown.load())
                RequestFrame();
        }
        break;
    case kPhaseFeedback:
        if (mPhaseFeedback.load() != v) {
            mPhaseFeedback = v;
            RequestFrame();
        }
        break;
    case kValueFeedback:
        if (mValueFeedback.load() != v) {
            mValueFeedback = v;
            // The held value places the marker only when sample-and-hold has a share in the curve;
            // otherwise the marker follows the samples and no frame is needed.
            if (mSampleAndHoldShare.load() > 0.0f)
                RequestFrame();
        }
        break;
    default:  // the edit roles and KeyTrack change nothing drawn
        break;
    }
    if (dirty)
        mCurveDirty = true;
    // Tests the stored flag and not the local one, so a rebuild still pending from an earlier
    // change asks for its frame again.
    if (mCurveDirty.load())
        RequestFrame();
}

void LfoShapeScreen::UpdateAfterChildrenLoading()
{
    const float scale = GetScaleFactor();
    // Drawing multiplies by the scale factor again, so the zero line keeps its configured
    // thickness. Meant to run once per attribute read: a second pass would divide again.
    if (scale > 0.0f)
        mLineThickness /= scale;
    // The display starts from the parameters' current values.
    for (int r = 0; r < kRoleCount; ++r)
        if (mRoleIds[static_cast<std::size_t>(r)] != -1)
            UpdateViewFromModel(mRoleIds[static_cast<std::size_t>(r)]);
}

// Makes everything that depends on the size: a table per shape with one sample per pixel, the
// curve buffer and the plot area. The lock keeps the OpenGL pass from reading tables while they
// are replaced.
void LfoShapeScreen::UpdateChildrenBounds()
{
    const int W = getWidth();
    const float H = static_cast<float>(getHeight());
    {
        const std::lock_guard<std::mutex> lock(mMutex);
        for (int s = 0; s < kShapeCount; ++s)
            mTables[static_cast<std::size_t>(s)] = ShapeTable(s, W);
        mCurve.resize(static_cast<std::size_t>(std::max(0, W)), 0.0f);
        mMorphA.reserve(mCurve.size());
        mMorphB.reserve(mCurve.size());
        // Room for the curve points and the padding RebuildCurve appends, so rebuilding at this
        // width does not have to reallocate.
        mPoints.reserve(mCurve.size() + kChunkPoints);
        if (mPendingPointSize && H > 0.0f) {
            mFeedbackPointSize = *mPendingPointSize * 0.5f / H;
            mPendingPointSize.reset();
        }
        // A tenth of the height stays free above and below: a height of 200 gives a margin of 20
        // and a plot of 160.
        mTopMargin = 0.1f * H;
        mPlotHeight = H - 2.0f * 0.1f * H;
    }
    mCurveDirty = true;
    RequestFrame();
}

// ---------------------------------------------------------------- curve

bool LfoShapeScreen::PrepareFrame()
{
    if (!mCurveDirty.load())
        return false;
    const std::lock_guard<std::mutex> lock(mMutex);
    // Nothing to draw from: an empty shape list, or a screen without width.
    if (mShapeList.empty() || mCurve.empty())
        return false;
    // Cleared before the rebuild: a parameter that changes meanwhile sets it again and gets its
    // own rebuild, where clearing afterwards would lose that change.
    mCurveDirty = false;
    RebuildCurve();
    return true;
}

// Morphs two neighbouring tables into mCurve, smooths the result and turns it into points. Needs
// mMutex held, a list that is not empty and a width above zero; PrepareFrame sees to all three.
void LfoShapeScreen::RebuildCurve()
{
    const int N = static_cast<int>(mShapeList.size());
    const int Wi = static_cast<int>(mCurve.size());
    const float W = static_cast<float>(Wi);
    // Position 1.5 gives b = 1 and e = 0.5: an even mix of entries 1 and 2. At the last entry e is
    // 0 and the neighbour index is capped, so both shapes are the same one.
    const float position = std::clamp(mShapePosition.load(), 0.0f, static_cast<float>(N - 1));
    const int b = static_cast<int>(std::floor(position));
    const int A = mShapeList[static_cast<std::size_t>(b)];
    const int B = mShapeList[static_cast<std::size_t>(std::min(b + 1, N - 1))];
    const float e = position - static_cast<float>(b);
    mMorphA = mTables[static_cast<std::size_t>(A)];
    mMorphB = mTables[static_cast<std::size_t>(B)];
    const float t = QuarterOffset(A, B, e, W);
    const float symmetry = mSymmetry.load(), phase = mPhase.load();
    const float u = W * symmetry, half = W / 2.0f;
    for (int i = 0; i < Wi; ++i) {
        // The phase scrolls the cycle. The quarter shift is scaled by twice the symmetry because
        // the warp below squeezes the first half by that factor, which keeps the zero crossing at
        // the left edge when the symmetry changes.
        const float v = std::fmod(2.0f * symmetry * t + W * phase + static_cast<float>(i), W);
        // Symmetry is the share of the width given to the first half of the cycle. With width 400
        // and symmetry 0.25, u is 100: v = 50 reads table position 100 and v = 250 reads 300. At
        // symmetry 0 the first branch takes every v, so nothing is divided by u; at 1 the second
        // does, so W - u is not used either.
        const float w = v >= u ? (v - u) * half / (W - u) + half : v * half / u;
        const float kf = std::floor(w);
        const float f = w - kf;
        const int k = static_cast<int>(kf);
        // Positions wrap, so the last sample blends towards the first and the cycle closes without
        // a gap.
        const std::size_t k0 = static_cast<std::size_t>(((k % Wi) + Wi) % Wi);
        const std::size_t k1 = static_cast<std::size_t>((((k + 1) % Wi) + Wi) % Wi);
        mCurve[static_cast<std::size_t>(i)] = (1.0f - e) * (f * mMorphA[k1] + (1.0f - f) * mMorphA[k0]) +
                                              e * ((1.0f - f) * mMorphB[k0] + f * mMorphB[k1]);
    }
    const float s = mSettingValues[0].load();
    if (s > 0.0f) {
        const float P = mHasSmoothMapping ? mSmoothMapping.ToPlain(s) : std::clamp(s, 0.0f, 1.0f);
        const float T = std::max(P * 0.5f, 1e-6f);
        // One-pole low-pass whose time constant is a share of the width, so the look does not
        // depend on the size. P = 0.2 at width 400 gives T = 0.1, 40 samples and k of about 0.025.
        // The floor on T prevents a division by zero. The filter starts at 0, so the curve rises
        // or falls from the centre at the left edge.
        const float k = 1.0f - std::exp(-1.0f / (T * W));
        float y = 0.0f;
        for (float& x : mCurve) {
            y = y + (x - y) * k;
            x = y;
        }
    }
    const float plot = mPlotHeight.load(), top = mTopMargin.load();
    mPoints.clear();
    // y counts upwards, as in the projection: with height 100, -1 lands at 10, 0 at 50 and 1 at
    // 90.
    for (int i = 0; i < Wi; ++i)
        mPoints.push_back({static_cast<float>(i), (mCurve[static_cast<std::size_t>(i)] + 1.0f) * 0.5f * plot + top});
    mPointCount = Wi;
    // Padding after the real points; mPointCount is the number that belongs to the curve, so use
    // it and not mPoints.size().
    mPoints.resize(static_cast<std::size_t>(Wi + kChunkPoints), juce::Point<float>());
    // With the default list, position 2.25 lies between square and sample-and-hold and gives a
    // share of 0.25. The share decides how the marker finds its height and whether the curve may
    // be hidden.
    mSampleAndHoldShare = A == kSampleAndHold ? 1.0f : (B == kSampleAndHold ? e : 0.0f);
    ++mRebuilds;
}

// The phase offset scrolls the curve left, so it is subtracted here to keep the playhead on the
// matching sample, wrapping below zero: feedback 0.1 with phase 0.3 gives 0.8. A feedback of
// exactly 0 counts as no playhead.
float LfoShapeScreen::PlayheadFraction() const
{
    const float feedback = mPhaseFeedback.load();
    if (feedback == 0.0f)
        return 0.0f;
    const float q = feedback - mPhase.load();
    return q < 0.0f ? q + 1.0f : q;
}

std::optional<juce::Point<float>> LfoShapeScreen::MarkerPosition()
{
    const std::lock_guard<std::mutex> lock(mMutex);
    return MarkerPositionLocked();
}

// Needs mMutex held, because it reads the curve. Gives no marker at feedback 0 or for the scanner
// and bar types.
std::optional<juce::Point<float>> LfoShapeScreen::MarkerPositionLocked()
{
    // A screen without samples has no curve to follow.
    if (mPhaseFeedback.load() == 0.0f || mFeedbackType != kPoint || mCurve.empty() || mShapeList.empty())
        return std::nullopt;
    const int Wi = static_cast<int>(mCurve.size());
    const float W = static_cast<float>(Wi), H = static_cast<float>(getHeight());
    const float plot = mPlotHeight.load(), top = mTopMargin.load();
    const float x = PlayheadFraction() * W;
    float y;
    if (mSampleAndHoldShare.load() == 0.0f) {
        const int kf = static_cast<int>(std::floor(x));
        const float f = x - static_cast<float>(kf);
        const std::size_t k = static_cast<std::size_t>(kf % Wi), k1 = static_cast<std::size_t>((kf + 1) % Wi);
        // Interpolates between samples and applies the same scaling as the curve points, so the
        // marker sits on the line.
        y = ((1.0f - f) * mCurve[k] + f * mCurve[k1] + 1.0f) * 0.5f * plot + top;
    } else {
        // A held value cannot be read from the drawn curve, so the reported value gives the
        // height. With height 100 a bipolar 0, 0.5 and 1 land at 10, 50 and 90; a unipolar display
        // spreads 0.5 to 1 over that range.
        y = (2.0f * mValueFeedback.load() - 1.0f) * plot;
        y = mUnipolar.load() ? y + top : (y + H) * 0.5f;
    }
    return juce::Point<float>(x, y);
}

std::vector<float> LfoShapeScreen::GetCurve()
{
    const std::lock_guard<std::mutex> lock(mMutex);
    return mCurve;
}

std::vector<juce::Point<float>> LfoShapeScreen::GetPointList()
{
    const std::lock_guard<std::mutex> lock(mMutex);
    return mPoints;
}

int LfoShapeScreen::GetPointCount()
{
    const std::lock_guard<std::mutex> lock(mMutex);
    return mPointCount;
}

// ---------------------------------------------------------------- drawing

juce::Colour LfoShapeScreen::CurveColour()
{
    const juce::Colour disabled(GetDisableColour());
    if (!isEnabled() && disabled.getAlpha() > 0)
        return disabled;
    return GetCurrentDrawable().GetForeground().GetColour();
}

void LfoShapeScreen::PaintContent(juce::Graphics& g)
{
    (void)g;  // drawn in the OpenGL pass only
}

// Draws from back to front: zero line, curve, marker, fade ramp. PrepareFrame has to run before
// the lock below, since it locks the same non-recursive mutex.
void LfoShapeScreen::RenderOpenGLContent()
{
    using namespace juce::gl;
    RootRenderContext* ctx = GetRenderContext();
    if (ctx == nullptr)
        return;
    PrepareFrame();
    const float W = static_cast<float>(getWidth()), H = static_cast<float>(getHeight());
    if (W <= 0.0f || H <= 0.0f)
        return;
    const float scale = GetScaleFactor();
    const juce::Colour curve = CurveColour();
    ctx->SetShader(RootRenderContext::kDefaultShader);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // One unit per pixel with y upwards, the space in which the curve points and the marker are
    // computed.
    glOrtho(0, W, 0, H, -10, 10);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

    const bool unipolar = mUnipolar.load();
    const juce::Colour border = GetCurrentDrawable().GetBorder().GetColour();
    const juce::Colour zero =
        border.withAlpha(static_cast<juce::uint8>(std::min(255.0f, std::nearbyint(border.getAlpha() * 0.8f))));
    const float lineHeight = scale * mLineThickness;
    // Bipolar curves get the line at mid-height; unipolar ones get it just below the lowest curve
    // level.
    const float y0 = unipolar ? mTopMargin.load() - 3.0f * scale : H / 2.0f;
    OpenGLGraphicalUtility::DrawQuad({0.0f, y0 - lineHeight / 2.0f, W, lineHeight}, zero);

    const std::lock_guard<std::mutex> lock(mMutex);
    const float q = PlayheadFraction();
    // The curve is left out only when sample-and-hold has the full share and "draw-snh" is off;
    // during a morph towards it the curve still shows.
    if ((mSampleAndHoldShare.load() != 1.0f || mDrawSampleAndHold) && mPointCount > 0) {
        ctx->SetShader("common/FunctionTracer");
        if (juce::OpenGLShaderProgram* program = ctx->GetCurrentProgram()) {
            const int64_t now = DeclarativeUI::ActionClock::NowNs();
            // Nanoseconds are cut to whole microseconds and then turned into seconds, which keeps
            // the number small enough for a float.
            mRunningTime += static_cast<float>((now - mPreviousFrameNs) / 1000) * 1e-6f;
            mPreviousFrameNs = now;
            const float thickness = 3.0f * scale;
            const float glow = mDrawGlow ? scale * 10.0f * 0.6f : 0.0f;
            // A negative width (none given) is a quarter of the screen.
            const float feedbackWidth = mFeedbackWidth < 0.0f ? W * 0.25f : scale * mFeedbackWidth;
            const juce::Colour feedback(mFeedbackColour);
            const float time = mRunningTime, marginBottom = (H - PlotHeight()) * 0.5f;
            const int type = mFeedbackType;
            // Handed to DrawSegments to set the shader's inputs. OpenGL ignores a uniform whose
            // name is not found, so a misspelt name here fails silently.
            auto setUp = [&](juce::OpenGLShaderProgram& p) {
                const GLuint id = p.getProgramID();
                auto i1 = [id](const char* n, int v) { glUniform1i(glGetUniformLocation(id, n), v); };
                auto f1 = [id](const char* n, float v) { glUniform1f(glGetUniformLocation(id, n), v); };
                auto c4 = [id](const char* n, juce::Colour c) {
                    glUniform4f(glGetUniformLocation(id, n), c.getFloatRed(), c.getFloatGreen(), c.getFloatBlue(),
                                c.getFloatAlpha());
                };
                f1("time", time);
                i1("looped", 1);
                f1("thickness", thickness);
                f1("glow_size", glow);
                i1("fill_under_curve", 1);
                i1("alpha_fill", 1);
                i1("bipolar", unipolar ? 0 : 1);
                c4("color", curve);
                i1("curve_feedback", type != kPoint ? 1 : 0);
                i1("fill_feedback", type != kPoint ? 1 : 0);
                f1("feedback_width", feedbackWidth);
                f1("feedback_x0", q * W);
                f1("feedback_x1", q * W);
                c4("feedback_color", feedback);
                i1("feedback_type", type == kPoint ? 0 : type);
                i1("stereo", 0);
                f1("margin_bottom", marginBottom);
                i1("vintage_curve_color", 0);
            };
            OpenGLGraphicalUtility::DrawSegments(mPoints, mPointCount,
                                                 static_cast<int>(std::ceil(std::max(glow, thickness))),
                                                 {0.0f, 0.0f, W, H}, setUp, program);
        }
        // The marker and the fade ramp are drawn in pixel coordinates with the default shader, so
        // both are set up again after the curve.
        ctx->SetShader(RootRenderContext::kDefaultShader);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, W, 0, H, -10, 10);
        glMatrixMode(GL_MODELVIEW);
    }
    // The variant without locking, since mMutex is already held here; MarkerPosition would lock it
    // twice.
    if (const auto marker = MarkerPositionLocked()) {
        const float r = H * mFeedbackPointSize;
        OpenGLGraphicalUtility::DrawRoundShape(*marker, r, r, curve);
    }
    if (mFadeShown.load()) {
        const juce::Colour fade(mFadeColour);
        const float f = mSettingValues[2].load();
        glColor4ub(fade.getRed(), fade.getGreen(), fade.getBlue(), fade.getAlpha());
        // Fills the area under a ramp that climbs from the bottom left corner to the top at W * f
        // and then stays there. At width 400 and f = 0.25 it reaches the top at x = 100; f = 0
        // fills the whole screen.
        glBegin(GL_QUADS);
        glVertex2f(0.0f, 0.0f);
        glVertex2f(W * f, H);
        glVertex2f(W, H);
        glVertex2f(W, 0.0f);
        glEnd();
    }
    OpenGLGraphicalUtility::CheckGLError(kLfoSource, __LINE__);
    ctx->SetShader(RootRenderContext::kDefaultShader);
}

// ---------------------------------------------------------------- mouse

bool LfoShapeScreen::IgnoresMouse() const
{
    return !isEnabled() && !GetReactToMouseWhenDisabled();
}

void LfoShapeScreen::mouseDown(const juce::MouseEvent& e)
{
    if (IgnoresMouse())
        return;
    mDragAnchor = e.position.roundToInt();
    // Lets the drag go on past the edges of the screen; mouseUp ends this mode.
    e.source.enableUnboundedMouseMovement(true, false);
}

// Moves one edit parameter per event, chosen by the dominant direction. The anchor follows the
// pointer, so each event adds only its own step to the controller's current value.
void LfoShapeScreen::mouseDrag(const juce::MouseEvent& e)
{
    if (IgnoresMouse())
        return;
    const auto p = e.position.roundToInt();
    if (!mHorizontalDrag && !mVerticalDrag) {
        if (std::abs(p.x - mDragAnchor.x) > kDragDeadZone)
            mHorizontalDrag = true;
        else if (std::abs(p.y - mDragAnchor.y) > kDragDeadZone)
            mVerticalDrag = true;
        else
            return;
        // Restarting at the crossing point drops the dead zone's travel, so the value does not
        // jump when the drag begins.
        mDragAnchor = p;
    }
    const int dx = p.x - mDragAnchor.x, dy = mDragAnchor.y - p.y;
    // The current axis is favoured to stop it flickering on diagonal moves: with dx = 3 and dy = 4
    // a horizontal drag stays horizontal and a vertical one stays vertical. Just after the dead
    // zone both are 0, which keeps the axis just picked.
    const bool horizontal =
        mHorizontalDrag ? std::abs(dx) >= std::abs(dy) - 1 : std::abs(dx) >= std::abs(dy) + 2;
    mHorizontalDrag = horizontal;
    mVerticalDrag = !horizontal;
    const int id = mRoleIds[horizontal ? kSymmetryEdit : kShapeEdit];
    const float delta = static_cast<float>(horizontal ? dx : dy);
    // A drag along an axis without its edit parameter writes nothing.
    if (delta != 0.0f && id != -1) {
        // Moving kDragFullScale pixels right or up covers the whole 0..1 range; the clamp stops
        // the value at both ends.
        const float value = std::clamp(GetParameterController(id)->GetValue() + delta / kDragFullScale, 0.0f, 1.0f);
        SetParamValue(id, value, true);
    }
    mDragAnchor = p;
}

void LfoShapeScreen::mouseUp(const juce::MouseEvent& e)
{
    if (IgnoresMouse())
        return;
    mHorizontalDrag = false;
    mVerticalDrag = false;
    e.source.enableUnboundedMouseMovement(false);
    RestoreMousePosition(e);
}

namespace {
// The screen's role and waveform lists are built when the module loads.
[[maybe_unused]] const bool kLfoShapeNamesBuilt = (LfoShapeScreen::RoleNames(), LfoShapeScreen::ShapeNames(), true);
}  // namespace

}  // namespace Korvane::JuceKorvaneLib
