/*
 * Draws band values as one closed, smooth curve around the centre of the component, filled with a
 * glow that strengthens with the mean value. Create checks the configuration before handing out a
 * viewer. UpdateViewFromModel then copies parameter values, size and scale under mMutex and raises
 * mDirty, and RenderOpenGLContent lowers that flag and rebuilds the geometry only when it was
 * raised. Drawing therefore works from the last snapshot and does not query the controllers
 * itself.
 */
#include "jucekorvanelib/widgets/meters/CircularBandsViewer.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "basictools/CException.h"
#include "jucekorvanelib/DeclarativeUI/ParametersAttributes.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/Utils/XMLUtils.h"
#include "jucekorvanelib/actions/Easing.h"
#include "jucekorvanelib/graphics/AColour.h"
#include "jucekorvanelib/graphics/OpenGLGraphicalUtility.h"
#include "jucekorvanelib/graphics/RootRenderContext.h"

namespace Korvane::JuceKorvaneLib {

using namespace juce::gl;
namespace GLU = OpenGLGraphicalUtility;

namespace {
constexpr const char* kBandsSource = "Korvane::JuceKorvaneLib::CircularBandsViewer::Create";
constexpr float kBandsTwoPi = 6.2831855f;

// The level eases out of the bands' mean; the glow eases in and out of the
// level.
float LevelOfMean(float mean)
{
    // The name is looked up once, on the first call, and the resulting type is reused for later
    // frames.
    static const int32_t kOutCubic = GetEasingTypeFromString("OutCubic");
    return ComputeEasing(mean, kOutCubic);
}
float GlowOfLevel(float level)
{
    static const int32_t kInOutCubic = GetEasingTypeFromString("InOutCubic");
    return ComputeEasing(level, kInOutCubic);
}
}  // namespace

CircularBandsViewer* CircularBandsViewer::Create(const XmlNode* node, const std::string& title,
                                                 DeclarativeUI::SShared& shared)
{
    const XmlNode* style = shared.GetStyle(node);
    const float count = GetAttributeValue<float>("nb-bands", node, style, 0.0f, shared.mNumericConstants, 1e9f);
    // Written as a negated comparison so that NaN is rejected along with counts below 4. A
    // fractional count is truncated afterwards, so 4.7 gives 4 bands.
    if (!(count >= 4.0f))
        throw CException(title + ": You must have at least 4 bands", kBandsSource, __LINE__);
    const auto n = static_cast<std::size_t>(count);
    DeclarativeUI::ParamList list(DeclarativeUI::GetParametersAttributes(node, title, shared, "param"));
    std::vector<std::string> names;
    // Parameter names count from zero: four bands expect Band0 to Band3.
    for (std::size_t i = 0; i < n; ++i)
        names.push_back("Band" + std::to_string(i));
    const juce::Colour colour =
        AColour::GetColourAttribute("curve-color", node, style, juce::Colour(0xFFFF0000), shared);
    // The unique_ptr frees the viewer if the binding check below throws; on success release()
    // passes ownership to the caller.
    auto viewer = std::make_unique<CircularBandsViewer>(title, shared.mControllerGenerator, list.WithParamNames(names), n,
                                                        colour);
    // A curve of no band at all would read a controller that does not exist.
    const auto& ids = viewer->GetOrderedIds();
    if (std::none_of(ids.begin(), ids.end(), [](int id) { return id != -1; }))
        throw CException(title + ": You must bind at least one band", kBandsSource, __LINE__);
    return viewer.release();
}

CircularBandsViewer::CircularBandsViewer(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                                         const DeclarativeUI::ParamList& list, std::size_t bandCount,
                                         juce::Colour curveColour)
    : SmartComponent(name), IViewControlledWithParamList(generator, this, list), mBandCount(bandCount),
      mCurveColour(curveColour)
{
    SetOpenGLRendered(true);
    // Sized here so that GetBandValues returns one zero per band even before the first update.
    mValues.assign(bandCount, 0.0f);
}

CircularBandsViewer::~CircularBandsViewer() = default;

// Returns a copy made under the lock, so the caller can keep it while updates go on.
std::vector<float> CircularBandsViewer::GetBandValues() const
{
    const std::lock_guard<std::mutex> lock(mMutex);
    return mValues;
}

// The parameter index is ignored: any change rereads every band. With ids {-1, 7, -1, 9} the bands
// read controllers 7, 7, 7 and 9.
void CircularBandsViewer::UpdateViewFromModel(int)
{
    // An unbound band reads the first bound band's value.
    const auto& ids = GetOrderedIds();
    int first = -1;
    for (int id : ids)
        if (id != -1)
        {
            first = id;
            break;
        }
    std::vector<float> values(mBandCount, 0.0f);
    for (std::size_t i = 0; i < mBandCount; ++i)
    {
        const int id = i < ids.size() && ids[i] != -1 ? ids[i] : first;
        if (id != -1)
            if (DeclarativeUI::IParameterController* p = GetParameterController(id))
                values[i] = p->GetValue();
    }
    {
        // Values, size and scale change together under the lock, so a render can't combine new
        // values with an old size. The controllers were read before it, which keeps the locked
        // section short.
        const std::lock_guard<std::mutex> lock(mMutex);
        mValues = std::move(values);
        mWidth = static_cast<float>(getWidth());
        mHeight = static_cast<float>(getHeight());
        mScale = GetScaleFactor();
    }
    // Raised after the values are stored. In the opposite order a render could clear the flag
    // while still seeing the old values, and the new ones would stay undrawn until another update.
    mDirty = true;
    repaint();
    TriggerOpenGLRepaint();
}

void CircularBandsViewer::UpdateChildrenBounds()
{
    // The geometry depends on the component's size, so a layout change needs a fresh snapshot too.
    UpdateViewFromModel(-1);
}

// Clamps before scaling, so the result always fits the byte casts made by the renderer; 0.8 gives
// 204.
int CircularBandsViewer::AlphaByte(float a)
{
    if (a <= 0.0f)
        return 0;
    if (a >= 1.0f)
        return 255;
    return juce::roundToInt(a * 255.0f);
}

CircularBandsViewer::Geometry CircularBandsViewer::BuildGeometry(const std::vector<float>& values, float w, float h,
                                                                 float scale)
{
    Geometry g;
    const std::size_t n = values.size();
    if (n == 0)
        return g;
    // Radii follow the shorter side, which keeps the curve round in a non-square component. At 200
    // by 200, outer is 92 and inner is 7.
    const float s = std::min(w, h), outer = 0.46f * s, inner = 0.035f * s, cx = w / 2.0f, cy = h / 2.0f;
    // Handle length for approximating a circular arc with a cubic Bezier: 4/3 * tan(angle / 4),
    // where the angle is 2 * pi / n. For four bands q is about 0.5523, so equal values give a
    // near-perfect circle.
    const double k = std::tan(juce::MathConstants<double>::pi / (2.0 * static_cast<double>(n)));
    const float q = static_cast<float>(k) * 1.3333334f;
    std::vector<juce::Point<float>> P(n), T(n);
    std::vector<float> v(n);
    float sum = 0.0f;
    for (std::size_t i = 0; i < n; ++i)
    {
        const float m = values[i];
        sum += m;
        // A zero value still sits at the inner radius, so the curve never collapses to a point at
        // silence. With the radii above, 0.5 gives 49.5. Values are not clamped here.
        const float r = m * (outer - inner) + inner;
        v[i] = r * q;
        // The half-step offset centres each band in its sector: four bands lie at 45, 135, 225 and
        // 315 degrees.
        const float t = static_cast<float>(i) * kBandsTwoPi / static_cast<float>(n) +
                        static_cast<float>(juce::MathConstants<double>::pi / static_cast<double>(n));
        P[i] = {cx + r * std::sin(t), cy - r * std::cos(t)};
        T[i] = {std::cos(t), std::sin(t)};
    }
    g.level = LevelOfMean(sum / static_cast<float>(n));
    std::vector<GLU::Segment> segments;
    for (std::size_t i = 0; i < n; ++i)
    {
        const std::size_t j = (i + 1) % n;
        // Each handle lies along its point's tangent, forwards when leaving and backwards when
        // arriving, so neighbouring segments join without a corner.
        segments.push_back({P[i], P[i] + T[i] * v[i], P[j] - T[j] * v[j], P[j]});
    }
    // The last segment ends on P[0]: the samples close the curve.
    GLU::SampleBezierSegments(segments, g.curve);
    GLU::ComputeCatmullRomSpline(g.curve, g.outline, 2.0f * scale);
    return g;
}

void CircularBandsViewer::RenderOpenGLContent()
{
    // Returning before mDirty is touched leaves a pending rebuild for a later call.
    if (GetRenderContext() == nullptr)
        return;
    float w = 0.0f, h = 0.0f;
    {
        const std::lock_guard<std::mutex> lock(mMutex);
        w = mWidth;
        h = mHeight;
        // The flag is cleared under the same lock that guards the values, so the rebuild uses a
        // complete snapshot. mGeometry is read after the lock is released, which works because
        // updates do not write to it.
        if (mDirty.exchange(false))
            mGeometry = BuildGeometry(mValues, mWidth, mHeight, mScale);
    }
    if (w <= 0.0f || h <= 0.0f || mGeometry.curve.empty())
        return;
    const float R = std::min(w, h) / 2.0f;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // One unit equals one unit of the stored width and height, so the geometry needs no further
    // scaling.
    glOrtho(0, w, 0, h, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    const float e = GlowOfLevel(mGeometry.level);
    const juce::Colour colour = mCurveColour;
    std::vector<float> fan;
    GLU::FlattenPoints(mGeometry.curve, fan);
    // The curve's points form the stencil shape, and the callback paints the glow through it. Both
    // alphas scale with e: at 0.5 they become bytes 102 and 13. The uint8 cast selects the byte
    // overload of withAlpha instead of the one taking a 0 to 1 float.
    GLU::DrawThroughStencil(
        fan,
        [&] {
            GLU::DrawArcBand(40, {w / 2.0f, h / 2.0f}, R, colour.withAlpha(static_cast<juce::uint8>(AlphaByte(0.8f * e))),
                             0.0f, colour.withAlpha(static_cast<juce::uint8>(AlphaByte(0.1f * e))), 0.0f, kBandsTwoPi);
        },
        GL_TRIANGLE_FAN);
    // The outline fades with the level and is fully transparent at zero.
    glColor4f(colour.getFloatRed(), colour.getFloatGreen(), colour.getFloatBlue(),
              static_cast<float>(AlphaByte(mGeometry.level)) / 255.0f);
    if (!mGeometry.outline.empty())
    {
        glEnableClientState(GL_VERTEX_ARRAY);
        glVertexPointer(2, GL_FLOAT, 0, mGeometry.outline.data());
        // The outline stores x and y in turn, so the vertex count is half the number of floats.
        glDrawArrays(GL_TRIANGLE_STRIP, 0, static_cast<GLsizei>(mGeometry.outline.size() / 2));
        glDisableClientState(GL_VERTEX_ARRAY);
    }
}

}  // namespace Korvane::JuceKorvaneLib
