/*
 * Turns parameter values into a polyline or a row of bars, in pixels with y growing upwards.
 * UpdateViewFromModel stores a value in an atomic, marks the geometry dirty and asks for a
 * repaint; BuildGeometry then reads the atomics and rebuilds the points, and the draw methods work
 * from the result. ComputePadding has to come before BuildGeometry, because the points are
 * measured from the padding. The reverb and stereo screens also fill mMaskPolygon, which limits
 * their shading, while the unison screen draws its bars unmasked.
 */
#include "plugincommon/core/gui/effects/SpatialScreens.h"

#include <algorithm>
#include <cmath>

#include "basictools/math/mapping/CurveMath.h"

namespace Korvane::PluginCommon {

using namespace juce::gl;

namespace {

constexpr float kPi = 3.14159265358979f;

}  // namespace

// ---------------------------------------------------------------- reverb

const std::vector<std::string>& ReverbScreen::ExpectedNames()
{
    // The order must match Param, whose values are the positions by which Matches and ValueAt find
    // a parameter.
    static const std::vector<std::string> names{"Size", "DecayView", "DecayControl", "Damping"};
    return names;
}

ReverbScreen::ReverbScreen(const std::string& name, IParameterControllerGenerator* generator, const ParamList& params)
    : IFXScreen(name, generator, params, ExpectedNames())
{
}

void ReverbScreen::UpdateViewFromModel(int paramId)
{
    // Only parameters that shape the picture are listed. kDecayControl is left out: a drag edits
    // it, but the curve follows kDecayView.
    static constexpr std::pair<Param, std::atomic<float> ReverbScreen::*> kRoles[] = {
        {kSize, &ReverbScreen::mSize}, {kDecayView, &ReverbScreen::mDecay}, {kDamping, &ReverbScreen::mDamping}};
    for (const auto& [role, field] : kRoles) {
        if (!Matches(paramId, role))
            continue;
        const float v = ValueAt(role);
        // Storing and comparing in one step means a repeated value causes no rebuild. Damping
        // changes only the shade, yet takes the same path because the dirty flag decides the
        // repaint below.
        if ((this->*field).exchange(v) != v)
            MarkDirty();
        break;
    }
    if (IsGeometryDirty())
        TriggerOpenGLRepaint();
}

void ReverbScreen::ComputePadding(float width, float height)
{
    // A 400 by 200 component gets 32 pixels at each side and 30 at top and bottom.
    mPaddingX = 0.08f * width;
    mPaddingY = 0.15f * height;
}

void ReverbScreen::BuildGeometry()
{
    const int N = static_cast<int>(mDrawableWidth);
    // The fraction of the width at which the tail reaches the bottom: 0.3 at decay 0, 0.65 at 0.5
    // and the full width at 1.
    const float g = 0.3f + 0.7f * mDecay.load();
    // Runs from -12 at size 0 to -2 at size 1; the nearer to zero, the gentler the fall.
    const float k = -2.0f - 10.0f * (1.0f - mSize.load());
    mCurve.clear();
    // The stroke starts on the bottom edge and rises to full height within one pixel, since i = 1
    // samples s = 0. A drawable width of 336.5 gives N = 336 and 338 points in all.
    mCurve.push_back({mPaddingX, mPaddingY});
    for (int i = 1; i <= N + 1; ++i) {
        const float s = mDrawableWidth > 0 ? static_cast<float>(i - 1) / mDrawableWidth : 0.0f;
        // Past g the height is held at 0, so the curve is not evaluated outside its segment.
        const float v = s > g ? 0.0f : MappingTools::InterpolateOnCurve(0.0f, 1.0f, g, 0.0f, s, k);
        mCurve.push_back({static_cast<float>(i) + mPaddingX, v * mDrawableHeight + mPaddingY});
    }
    StrokePolyline(mCurve, 2.0f);
    mMaskPolygon.clear();
    for (const auto& p : mCurve)
        mMaskPolygon.insert(mMaskPolygon.end(), {p.x, p.y});
    // Closes the area along the bottom edge. The polygon is a flat list of x, y pairs, so 338
    // curve points give 680 numbers.
    mMaskPolygon.insert(mMaskPolygon.end(), {mPaddingX + mDrawableWidth, mPaddingY, mPaddingX, mPaddingY});
}

void ReverbScreen::DrawMaskedContent()
{
    const float W = static_cast<float>(getWidth());
    const juce::Colour line = GetLineColour();
    const juce::Colour top = line.withAlpha(AlphaOfProportion(0.1f + 0.3f * mDamping.load()));
    // The quad spans the whole width and relies on the mask to cut it to the area under the curve.
    // Its alpha rises from 0 at the bottom to 0.1 at the top without damping, or 0.4 with full
    // damping.
    glBegin(GL_QUADS);
    SetGLColour(line.withAlpha(static_cast<juce::uint8>(0)));
    glVertex2f(0, mPaddingY);
    glVertex2f(W, mPaddingY);
    SetGLColour(top);
    glVertex2f(W, mDrawableHeight + mPaddingY);
    glVertex2f(0, mDrawableHeight + mPaddingY);
    glEnd();
}

// ---------------------------------------------------------------- stereo pan

const std::vector<std::string>& StereoPanScreen::ExpectedNames()
{
    static const std::vector<std::string> names{"View", "Control"};
    return names;
}

StereoPanScreen::StereoPanScreen(const std::string& name, IParameterControllerGenerator* generator,
                                 const ParamList& params)
    : IFXScreen(name, generator, params, ExpectedNames())
{
}

void StereoPanScreen::UpdateViewFromModel(int paramId)
{
    if (!Matches(paramId, kView))
        return;
    const float v = ValueAt(kView);
    if (mValue.exchange(v) == v)
        return;
    // Maps 0..1 to pi/200..pi/2, so value 0 still leaves a thin sliver and 1 gives a half circle.
    // The angle is stored before the dirty mark, so that a rebuild started by the mark sees it.
    mHalfAngle.store(1.5550884f * v + 0.015707964f);
    MarkDirty();
    TriggerOpenGLRepaint();
}

void StereoPanScreen::ComputePadding(float width, float height)
{
    mPaddingX = 0.08f * width;
    mPaddingY = 0.2f * height;
}

void StereoPanScreen::BuildGeometry()
{
    const float half = mHalfAngle.load();
    const float theta0 = kPi / 2.0f - half;
    // One step per pixel of the distance between the arc's ends, about 336 for a half circle 336
    // pixels wide. The minimum of 1 keeps the division by n below valid for a zero width.
    const int n = std::max(1, static_cast<int>(std::lround(std::cos(theta0) * mDrawableWidth)));
    const float W = static_cast<float>(getWidth());
    mArc.clear();
    // Repeated rotation by one step from the first point.
    const float step = 2.0f * half / static_cast<float>(n);
    float c = std::cos(theta0), s = std::sin(theta0);
    const float cs = std::cos(step), ss = std::sin(step);
    for (int i = 0; i <= n; ++i) {
        mArc.push_back({W / 2.0f + mDrawableWidth / 2.0f * c, mPaddingY + mDrawableHeight * s});
        // Angle addition needs sine and cosine only for the start and the step. The new cosine
        // waits in nc because the sine line still needs the old c.
        const float nc = c * cs - s * ss;
        s = s * cs + c * ss;
        c = nc;
    }
    StrokePolyline(mArc, 2.0f);
    mMaskPolygon.clear();
    for (const auto& p : mArc)
        mMaskPolygon.insert(mMaskPolygon.end(), {p.x, p.y});
    // Joining the arc's ends to the bottom centre makes a sector. The loop above pushes at least
    // two points, so front() exists.
    mMaskPolygon.insert(mMaskPolygon.end(), {W / 2.0f, mPaddingY, mArc.front().x, mArc.front().y});
}

void StereoPanScreen::DrawMaskedContent()
{
    const juce::Colour line = GetLineColour();
    // The fan fades from nothing at the centre to about 30 % alpha along the arc.
    glBegin(GL_TRIANGLE_FAN);
    SetGLColour(line.withAlpha(static_cast<juce::uint8>(0)));
    glVertex2f(static_cast<float>(getWidth()) / 2.0f, mPaddingY);
    SetGLColour(line.withAlpha(static_cast<juce::uint8>(76)));
    for (const auto& p : mArc)
        glVertex2f(p.x, p.y);
    glEnd();
}

void StereoPanScreen::DrawBackground()
{
    SetGLColour(GetBackgroundColour());
    // A line one pixel wide over the full height, with its right edge on the centre.
    glRectf(mDrawableWidth / 2.0f + mPaddingX - 1.0f, 0.0f, mDrawableWidth / 2.0f + mPaddingX,
            static_cast<float>(getHeight()));
}

// ---------------------------------------------------------------- unison

const std::vector<std::string>& UnisonScreen::ExpectedNames()
{
    static const std::vector<std::string> names{"VoicesView", "VoicesControl", "DetuneView", "DetuneControl",
                                                "BlendView"};
    return names;
}

UnisonScreen::UnisonScreen(const std::string& name, IParameterControllerGenerator* generator, const ParamList& params)
    : IFXScreen(name, generator, params, ExpectedNames())
{
}

void UnisonScreen::UpdateViewFromModel(int paramId)
{
    // The value index counts from 0, so the first step means one voice.
    if (Matches(paramId, kVoicesView))
        mVoices.store(static_cast<float>(ValueIndexAt(kVoicesView) + 1));
    else if (Matches(paramId, kBlendView))
        mBlend.store(ValueAt(kBlendView));
    else if (Matches(paramId, kDetuneView))
        mDetune.store(ValueAt(kDetuneView));
    else
        return;
    MarkDirty();
    TriggerOpenGLRepaint();
}

void UnisonScreen::ComputePadding(float width, float height)
{
    mPaddingX = 0.06f * width;
    mPaddingY = 0.08f * height;
}

void UnisonScreen::BuildGeometry()
{
    const float W = static_cast<float>(getWidth()), H = static_cast<float>(getHeight());
    const float d = W - 2.0f * mPaddingX;
    // The square root makes small detunes visible early: detune 0 covers 15 % of d, 0.25 already
    // 57.5 %, and 1 all of it.
    const float spread = (0.15f + 0.85f * std::sqrt(std::max(0.0f, mDetune.load()))) * d;
    mBarWidth = 3.0f * RootScale();
    // Centres the row including the width of its last bar. At full detune this is minus half a
    // bar, so the row overhangs the padded area by that much at each side.
    const float left = (d - spread - mBarWidth) / 2.0f;
    const int count = static_cast<int>(2.0f * mVoices.load() + 1.0f);
    mBars.clear();
    // Before the first voices value mVoices is 0 and count is 1; leaving here keeps the row empty
    // and avoids dividing by count - 1.
    if (count < 2)
        return;
    const int n = count / 2;
    const float m = 1.0f / static_cast<float>(count - 1);
    const float blend = mBlend.load();
    mBars.resize(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const float x = mPaddingX + left + static_cast<float>(i) * spread * m;
        float top;
        if (i < n) {
            const float u = static_cast<float>(i) * m;
            // The parabola gives 0.2 at the edge and would reach 1 at the middle; blend lifts it
            // towards 1. With 5 bars and blend 0 the factors are 0.2, 0.4, 1, 0.4, 0.2. The result
            // is a y position, not a length above the padding.
            top = ((3.2f * u * u + 0.2f) * (1.0f - blend) + blend) * (H - mPaddingY);
        } else if (i == n) {
            top = H - mPaddingY;
        } else {
            // Mirrors the left half, which is already filled because i runs upwards.
            top = mBars[static_cast<std::size_t>(count - 1 - i)].second;
        }
        mBars[static_cast<std::size_t>(i)] = {x, top};
    }
}

void UnisonScreen::DrawForeground()
{
    const float f = mDrawableHeight > 0 ? 2.0f * mPaddingY / mDrawableHeight : 0.0f;
    // The foot's alpha grows with the padding's share of the height: f = 0.19 gives g of about
    // 0.57 and an alpha of 188. It is 0 for f = 0 and peaks at 230 for f = 1.
    const float q = (f - 1.0f) * (f - 1.0f);
    const float g = std::max(0.0f, 1.0f - q * q);
    const int bottom = std::min(255, RoundHalfEven((2.0f - g) * g * 230.0f));
    const juce::Colour fg = GetForegroundColour();
    for (const Bar& b : mBars) {
        // A strip takes its corners in zigzag order, bottom pair then top pair, unlike the round
        // trip of GL_QUADS.
        glBegin(GL_QUAD_STRIP);
        SetGLColour(fg.withAlpha(static_cast<juce::uint8>(std::max(bottom, 0))));
        glVertex2f(b.first, mPaddingY);
        glVertex2f(b.first + mBarWidth, mPaddingY);
        SetGLColour(fg.withAlpha(static_cast<juce::uint8>(38)));
        glVertex2f(b.first, b.second);
        glVertex2f(b.first + mBarWidth, b.second);
        glEnd();
    }
}

namespace {
// The screens' parameter-slot lists are built when the module loads.
[[maybe_unused]] const bool kSpatialSlotListsBuilt = (ReverbScreen::ExpectedNames(), StereoPanScreen::ExpectedNames(), UnisonScreen::ExpectedNames(), true);
}  // namespace

}  // namespace Korvane::PluginCommon
