/*
 * Turns parameter changes and mouse drags into a filter response curve drawn through OpenGL.
 * UpdateViewFromModel stores plain values and marks the curve dirty; the next RenderOpenGLContent
 * has PrepareFrame compute the response, rebuild the vertex strips and then draws them.
 * mStateMutex guards the scales, sizes and response, mGeometryMutex the points and strips. Where
 * both are held, the state mutex is taken first, and new code has to keep that order to avoid a
 * deadlock. No curve exists until UpdateChildrenBounds has filled the frequency grid.
 */
#include "jucekorvanelib/widgets/filterscreens/IFilterScreen.h"

#include <algorithm>
#include <cmath>

#include <juce_opengl/juce_opengl.h>

#include "basictools/CException.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilderUtils.h"
#include "jucekorvanelib/graphics/AColour.h"
#include "jucekorvanelib/graphics/RootRenderContext.h"

namespace Korvane::JuceKorvaneLib {

using DeclarativeUI::SShared;
using MappingTools::MappingHolder;
namespace FSM = FilterScreenMath;

namespace {

constexpr const char* kBaseSource = "jucekorvanelib/src/widgets/filterscreens/IFilterScreen.cpp";
constexpr float kScreenMaxFloat = 3.4028235e38f;
// The line the frame's OpenGL error check reports, kept fixed whatever this
// file's layout.
constexpr int kGLErrorCheckLine = 148;

// The common names go first, so their role indexes are the same on every screen and own names
// start at index 4: an own list of two gets 4 and 5.
std::vector<std::string> WithCommonNames(const std::vector<std::string>& own)
{
    std::vector<std::string> names = IFilterScreen::CommonParamNames();
    names.insert(names.end(), own.begin(), own.end());
    return names;
}

}  // namespace

const std::vector<std::string>& IFilterScreen::CommonParamNames()
{
    // The order matters: kCutoff, kCutoffCont, kResonance and kResonanceCont are used as indexes
    // of these roles.
    static const std::vector<std::string> names = {"Cutoff", "Cutoff_Cont", "Resonance", "Resonance_Cont"};
    return names;
}

IFilterScreen::IFilterScreen(const std::string& title, DeclarativeUI::IParameterControllerGenerator* generator,
                             const DeclarativeUI::ParamList& params, const std::vector<std::string>& ownNames)
    : SmartComponent(title),
      IViewControlledWithParamList(generator, this, params.WithParamNames(WithCommonNames(ownNames)))
{
    SetOpenGLRendered(true);
    mGlow.sigma = 8.0f;
    mGlow.glowMultiplier = 1.0f;
    // The mapping of the continuous control is preferred over that of the resonance itself; the
    // member's own default stays when neither supplies one.
    mResonanceMapping = MappingOfFirstBound(kResonanceCont, kResonance, mResonanceMapping);
    // Only the colour changes here, so the curve is not marked dirty. The next frame sees that the
    // fill's ARGB value differs from mFillColourKey and refreshes the vertex colours.
    RegisterSlot<void(const std::string&)>("SetAlphaColor", [this](const std::string& text) {
        mAlphaColour = ParseHexColour(text);
        TriggerOpenGLRepaint();
    });
}

IFilterScreen::~IFilterScreen() = default;

void IFilterScreen::InitFromXML(const XmlNode* node, SShared& shared)
{
    const XmlNode* style = shared.GetStyle(node);
    const auto& constants = shared.mNumericConstants;
    auto number = [&](const char* name, float fallback) {
        return GetAttributeValue<float>(name, node, style, fallback, constants, kScreenMaxFloat);
    };
    auto flag = [&](const char* name, bool fallback) { return GetBoolAttribute(name, node, style, fallback, constants); };

    mDrawShadows = flag("draw-shadows", false);
    mDrawGlow = flag("draw-glow", false);
    const float dbMax = number("dB-scale-max", FSM::kDefaultDbMax);
    const float dbMin = number("dB-scale-min", FSM::kDefaultDbMin);
    const float freqMax = number("freq-max", 20000.0f);
    const float freqMin = number("freq-min", 20.0f);
    // Written as a negated comparison so that NaN is refused along with zero and negative values,
    // before the logarithmic scale is built from it.
    if (!(freqMin > 0.0f))
        throw CException("[" + GetComponentName() + "] \"freq-min\" must be above 0 on a logarithmic frequency axis, not " +
                             std::to_string(freqMin),
                         kBaseSource, __LINE__);
    {
        const std::lock_guard<std::mutex> lock(mStateMutex);
        SetDbRange(dbMin, dbMax);
        mAdaptiveYAxis = flag("adaptative-y-axis", false);
        // Remembers the configured top, because UpdateCurve later overwrites mDbScale.max with the
        // adaptive one. AdaptiveTop has to start from this value each time and not from its own
        // last result.
        if (mAdaptiveYAxis)
            mConfiguredDbMax = mDbScale.max;
        mFrequencyScale = MappingTools::FrequencyScale::FromRange(freqMin, freqMax);
    }
    const bool defaultCutoff = flag("default-cutoff-mapping", false);
    const MappingHolder exponential(20.0f, 20000.0f, 4, 6.0f);
    // The 20 to 20000 mapping is used on request or when no cutoff role is bound. Otherwise the
    // bound parameter's mapping applies, and if it has none, the mapping already held is kept.
    if (defaultCutoff || (!IsBound(kCutoffCont) && !IsBound(kCutoff)))
        mCutoffMapping = exponential;
    else
        mCutoffMapping = MappingOfFirstBound(kCutoffCont, kCutoff, mCutoffMapping);
    mLineThickness = number("line-thickness", 4.0f);
    mPrettyAlphaAmount = number("pretty-alpha-amount", 0.4f);
    mAlphaColour = AColour::GetColourAttribute("alpha-color", node, style, juce::Colour(mAlphaColour.load()), shared)
                       .getARGB();
    mReverseGradientFill = flag("reverse-gradient-fill", false);
    // The clamp keeps the faded end of the gradient inside the widget's height.
    mGradientFillScale = std::clamp(number("gradient-fill-scale", 0.15f), 0.0f, 1.0f);
}

// ---------------------------------------------------------------- parameters

float IFilterScreen::NormalizedValue(int paramId)
{
    return GetParameterController(paramId)->GetValue();
}

// Splits 0 to 1 into equal steps. With 4 values, 0.5 gives index 2, while 1.0 gives 4 and is
// clamped to 3. A count of 0 is treated as 1, so the result is then 0.
int IFilterScreen::DiscreteIndex(int paramId)
{
    const int count = std::max(1, GetParameterController(paramId)->GetNbValues());
    const int index = static_cast<int>(static_cast<float>(count) * NormalizedValue(paramId));
    return std::clamp(index, 0, count - 1);
}

const MappingHolder* IFilterScreen::MappingOf(int paramId)
{
    return paramId == -1 ? nullptr : GetParameterController(paramId)->GetMapping();
}

// The first bound role decides: if its parameter has no mapping, the fallback is returned and the
// second role is not tried.
MappingHolder IFilterScreen::MappingOfFirstBound(std::size_t first, std::size_t second, const MappingHolder& fallback)
{
    for (std::size_t index : {first, second}) {
        if (!IsBound(index))
            continue;
        if (const MappingHolder* m = MappingOf(GetOrderedId(index)))
            return *m;
        return fallback;
    }
    return fallback;
}

// Takes no lock, so ComputeResponse can call it while UpdateCurve holds mStateMutex.
float IFilterScreen::RemappedResonance(const MappingHolder& to) const
{
    return FSM::Remap(mResonanceMapping, mResonanceValue.load(), to);
}

void IFilterScreen::UpdateViewFromModel(int paramId)
{
    // Has to come before the comparisons below, since -1 stands for "no parameter" and could
    // otherwise match a role that is not bound.
    if (paramId == -1)
        return;
    const float v = NormalizedValue(paramId);
    {
        const std::lock_guard<std::mutex> lock(mStateMutex);
        // Starts from the pending flag, so that writing dirty back at the end of the block cannot
        // wipe out an earlier change that no frame has drawn yet.
        bool dirty = mCurveDirty.load();
        if (paramId == GetOrderedId(kCutoff)) {
            const float plain = mCutoffMapping.ToPlain(v);
            if (plain != mCutoffValue.load()) {
                mCutoffValue = plain;
                dirty = true;
            }
        } else if (paramId == GetOrderedId(kResonance)) {
            const float plain = mResonanceMapping.ToPlain(v);
            if (plain != mResonanceValue.load()) {
                mResonanceValue = plain;
                // A new resonance can change the height of the peak, so the adaptive top is looked
                // up again. A cutoff change does not ask for this, which keeps the vertical scale
                // steady while the curve moves sideways.
                mPeakRescanPending = true;
                dirty = true;
            }
        } else if (paramId == GetOrderedId(kCutoffCont) || paramId == GetOrderedId(kResonanceCont)) {
            // The controls change the drawing only through the displayed values.
        } else {
            OnScreenParamChanged(paramId, dirty);
        }
        mCurveDirty = dirty;
    }
    // Done after the lock is released, so the repaint request and the reading of the look do not
    // run under mStateMutex.
    if (mCurveDirty.load())
        MarkDirty();
}

void IFilterScreen::UpdateAfterChildrenLoading()
{
    // The look is read by now: the curve colours are taken for the OpenGL pass.
    RefreshColours();
    if (IsBound(kCutoff))
        UpdateViewFromModel(GetOrderedId(kCutoff));
    if (IsBound(kResonance))
        UpdateViewFromModel(GetOrderedId(kResonance));
}

void IFilterScreen::MarkDirty()
{
    mCurveDirty = true;
    RefreshColours();
    TriggerOpenGLRepaint();
}

void IFilterScreen::UpdateChildrenBounds()
{
    {
        const std::lock_guard<std::mutex> lock(mStateMutex);
        // The grid depends on the width and is rebuilt on every change of bounds. A curve point's
        // x is its index, with two points per pixel, so a widget 300 wide is drawn in a space 600
        // wide.
        mFrequencies = FSM::GridFrequencies(mFrequencyScale, getWidth());
        mWidth = static_cast<float>(getWidth());
        mHeight = static_cast<float>(getHeight());
        mScale = GetScaleFactor();
    }
    MarkDirty();
}

MappingHolder IFilterScreen::GetDbScale()
{
    const std::lock_guard<std::mutex> lock(mStateMutex);
    return mDbScale;
}

bool IFilterScreen::IsShowingPhase()
{
    const std::lock_guard<std::mutex> lock(mStateMutex);
    return mShowPhase;
}

FSM::Values IFilterScreen::GetFrequencies()
{
    const std::lock_guard<std::mutex> lock(mStateMutex);
    return mFrequencies;
}

// ---------------------------------------------------------------- colours

void IFilterScreen::RefreshColours()
{
    // The foreground colours the curve and the background the zero-dB line. Both are stored as
    // atomic ARGB values, so drawing can read them without a lock and without touching the look.
    const auto& d = GetCurrentDrawable();
    mCurveColour = d.GetForeground().GetColour().getARGB();
    mLineColour = d.GetBackground().GetColour().getARGB();
}

juce::Colour IFilterScreen::CurveColour() const
{
    return juce::Colour(mCurveColour.load());
}

juce::Colour IFilterScreen::FillColour() const
{
    const uint32_t alpha = mAlphaColour.load();
    // kNoColour means that no fill colour was chosen, and the fill then follows the curve's
    // colour.
    return alpha == kNoColour ? CurveColour() : juce::Colour(alpha);
}

// ---------------------------------------------------------------- curve

bool IFilterScreen::PrepareFrame()
{
    {
        const std::lock_guard<std::mutex> lock(mStateMutex);
        bool empty;
        {
            const std::lock_guard<std::mutex> g(mGeometryMutex);
            empty = mCurveStrip.empty();
        }
        // An empty strip forces an attempt even when nothing is dirty. This covers frames drawn
        // before the grid existed: they cleared the flag but produced no curve.
        if (!mCurveDirty.load() && !empty)
            return false;
        // Cleared before the computation: a parameter that changes while UpdateCurve runs sets the
        // flag again and is picked up by the next frame. Clearing it afterwards would lose that
        // change.
        mCurveDirty = false;
    }
    return UpdateCurve();
}

bool IFilterScreen::UpdateCurve()
{
    // The scratch vector saves an allocation per update. It is still read by RebuildGeometry after
    // mStateMutex is released, so UpdateCurve must run on one thread at a time.
    std::vector<juce::Point<float>>& points = mScratchPoints;
    float width = 0.0f, height = 0.0f, scale = 1.0f;
    {
        const std::lock_guard<std::mutex> lock(mStateMutex);
        if (mFrequencies.empty())
            return false;
        mResponse.assign(mFrequencies.size(), 0.0f);
        ComputeResponse(mFrequencies, mResponse);
        ++mEvaluations;
        // The order counts: the peak is only known after ComputeResponse, and the range must be
        // set before PointY places the points, so that the curve already fits the new top in this
        // frame.
        if (mAdaptiveYAxis && mPeakRescanPending)
            SetDbRange(mDbScale.min, FSM::AdaptiveTop(mResponse, mConfiguredDbMax));
        mPeakRescanPending = false;
        const MappingHolder& yScale = mShowPhase ? mPhaseScale : mDbScale;
        points.resize(mResponse.size());
        for (std::size_t i = 0; i < mResponse.size(); ++i)
            points[i] = {static_cast<float>(i), FSM::PointY(mResponse[i], yScale, mHeight)};
        width = mWidth;
        height = mHeight;
        scale = mScale;
    }
    // Called outside the state lock, so parameter changes do not wait for the simplification and
    // the building of strips.
    RebuildGeometry(points, width, height, scale);
    return true;
}

void IFilterScreen::RebuildGeometry(const std::vector<juce::Point<float>>& points, float width, float height,
                                    float scale)
{
    const std::lock_guard<std::mutex> lock(mGeometryMutex);
    mPoints = points;
    mFillPolygon.clear();
    mFillPolygon.reserve(points.size() * 2 + 6);
    for (const auto& p : points) {
        mFillPolygon.push_back(p.x);
        mFillPolygon.push_back(p.y);
    }
    // Closes the outline along the bottom with (2 * width, 0), (0, 0) and (0, y0). These three
    // points are the 6 extra floats reserved above.
    if (!points.empty()) {
        const float y0 = points.front().y;
        for (float v : {2.0f * width, 0.0f, 0.0f, 0.0f, 0.0f, y0})
            mFillPolygon.push_back(v);
    }
    // The drawn line passes through the points that it needs to stay within
    // a twentieth of a pixel of all of them, and through both sides of every
    // crossing of the gradient's band: most of the two points per pixel lie
    // on straight stretches and cost the rasteriser without showing.
    const float yStrong = mReverseGradientFill ? 0.0f : height, yFaded = mGradientFillScale * height;
    // With height 200 and a scale of 0.15 the band runs from 30 to 200, strongest at the top;
    // reversed, it runs from 0 to 30, strongest at the bottom.
    const float lo = std::min(yStrong, yFaded), hi = std::max(yStrong, yFaded);
    mDrawYs.resize(points.size());
    for (std::size_t i = 0; i < points.size(); ++i)
        mDrawYs[i] = points[i].y;
    mBandLevels.assign({lo, hi});
    FSM::SimplifyCurve(mDrawYs, FSM::kCurveTolerance, mBandLevels, mKept, mSimplifyStack);
    mDrawPoints.clear();
    for (uint32_t i : mKept)
        mDrawPoints.push_back(points[i]);
    OpenGLGraphicalUtility::ComputePolylineStrip(mDrawPoints, scale * mLineThickness, mCurveStrip);
    if (mDrawGlow)
        OpenGLGraphicalUtility::ComputePolylineStrip(mDrawPoints, 3.0f * scale * mLineThickness, mGlowStrip);
    // Makes the next frame render and blur the glow's source line again instead of reusing the
    // last result.
    mGlowSourceChanged = true;
    // The spans of the gradient: from the band's bottom to the curve, kept
    // inside the band; a last one closes at the right edge on the band's
    // bottom, as the outline does.
    mFillStrip.clear();
    if (points.empty())
        return;
    // Each drawn point gives two vertices, one on the band's bottom and one on the curve. With a
    // band of 30 to 200, a curve height of 120 is kept, while a height of 10 becomes 30 and leaves
    // a span of no height.
    for (const auto& p : mDrawPoints)
        for (float v : {p.x, lo, p.x, std::clamp(p.y, lo, hi)})
            mFillStrip.push_back(v);
    for (float v : {2.0f * width, lo, 2.0f * width, lo})
        mFillStrip.push_back(v);
    // Forces the vertex colours to be recomputed: the heights they depend on have changed, even if
    // the colour and the number of vertices have not.
    mFillColourKey = 0;
}

std::vector<juce::Point<float>> IFilterScreen::GetCurvePoints() const
{
    const std::lock_guard<std::mutex> lock(mGeometryMutex);
    return mPoints;
}

std::vector<juce::Point<float>> IFilterScreen::GetDrawnPoints() const
{
    const std::lock_guard<std::mutex> lock(mGeometryMutex);
    return mDrawPoints;
}

std::vector<float> IFilterScreen::GetFillPolygon() const
{
    const std::lock_guard<std::mutex> lock(mGeometryMutex);
    return mFillPolygon;
}

// ---------------------------------------------------------------- drawing

void IFilterScreen::PaintContent(juce::Graphics& g)
{
    (void)g;  // drawn through OpenGL only; the look of the moment is handed over
    RefreshColours();
}

void IFilterScreen::mouseEnter(const juce::MouseEvent& e)
{
    // The base class goes first, because the drawable whose colours are read next may depend on
    // the hover state.
    SmartComponent::mouseEnter(e);
    RefreshColours();
    TriggerOpenGLRepaint();
}

void IFilterScreen::mouseExit(const juce::MouseEvent& e)
{
    SmartComponent::mouseExit(e);
    RefreshColours();
    TriggerOpenGLRepaint();
}

void IFilterScreen::RenderOpenGLContent()
{
    using namespace juce::gl;
    RootRenderContext* ctx = GetRenderContext();
    if (ctx == nullptr)
        return;
    // Comes before the dB range is read, since an adaptive axis may move the top in here; the
    // zero-dB line would otherwise be placed on the previous scale.
    PrepareFrame();
    float W2, H, dbMin, dbMax;
    {
        const std::lock_guard<std::mutex> lock(mStateMutex);
        W2 = 2.0f * mWidth;
        H = mHeight;
        dbMin = mDbScale.min;
        dbMax = mDbScale.max;
    }
    // Nothing can be drawn without an area, and the divisions by H below rely on this return.
    if (W2 <= 0.0f || H <= 0.0f)
        return;
    const juce::Colour curve = CurveColour(), line(mLineColour.load()), fill = FillColour();
    ctx->SetShader(RootRenderContext::kDefaultShader);
    // Sets one unit per curve point across and one per widget pixel upwards, with y = 0 at the
    // bottom. It is a lambda because the projection is needed again inside and after the glow
    // pass.
    auto project = [W2, H] {
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, W2, 0, H, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
    };
    project();
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

    // The zero-dB line lies on whole rows of the window's pixels: at a
    // fraction of a row, the multisampled frame shares it between two rows,
    // each in a paler colour.
    const float y0 = (0.0f - dbMin) / (dbMax - dbMin) * H;
    // The ratio of viewport rows to widget units. At 1.5 rows per unit and y0 = 50, the top stays
    // at 50 and the bottom rounds from row 73.5 to 74, about 49.33, which makes a line of exactly
    // one row. Without a viewport, one row per unit is assumed.
    const int viewportHeight = ctx->GetStackDepth() > 0 ? ctx->GetViewportTop().getHeight() : 0;
    const float pixels = viewportHeight > 0 ? static_cast<float>(viewportHeight) / H : 1.0f;
    const float lineTop = std::round(y0 * pixels) / pixels;
    const float lineBottom = std::round((y0 - 1.0f) * pixels) / pixels;
    // When a row is taller than a unit, both edges can round to the same row; the maximum then
    // still gives a line one row thick.
    OpenGLGraphicalUtility::DrawQuad({0.0f, lineBottom, W2, std::max(lineTop - lineBottom, 1.0f / pixels)}, line);

    // Held until the end of the method, because OpenGL reads straight from the vectors' memory and
    // RebuildGeometry must not resize them meanwhile.
    const std::lock_guard<std::mutex> lock(mGeometryMutex);
    // The gradient under the curve: one vertical span per curve point within
    // the gradient's band, its alpha a linear function of the height, so the
    // strip's interpolation gives the band's gradient exactly.
    if (mFillStrip.size() >= 8) {
        const uint8_t strong = FSM::GradientAlpha(mPrettyAlphaAmount);
        const float yStrong = mReverseGradientFill ? 0.0f : H, yFaded = mGradientFillScale * H;
        const float r = fill.getFloatRed(), g = fill.getFloatGreen(), b = fill.getFloatBlue();
        const float a = static_cast<float>(strong) / 255.0f;
        // The colours are reused from frame to frame while the fill colour, the vertex count and
        // the band stay the same. Positions take 2 floats per vertex and colours 4, hence the
        // factor of 2 between the sizes.
        if (mFillColourKey != fill.getARGB() || mFillColours.size() != mFillStrip.size() * 2 ||
            mFillBand[0] != yStrong || mFillBand[1] != yFaded) {
            mFillColours.resize(mFillStrip.size() * 2);
            for (std::size_t v = 0; v < mFillStrip.size() / 2; ++v) {
                const float y = mFillStrip[2 * v + 1];
                // With a strong end at 200 and a faded end at 30, a vertex at 115 gets 85 / 170 =
                // 0.5 of the full alpha. If both ends coincide, the share is 0, which avoids a
                // division by zero and leaves the fill invisible.
                const float share = yStrong != yFaded ? (y - yFaded) / (yStrong - yFaded) : 0.0f;
                float* c = &mFillColours[4 * v];
                c[0] = r;
                c[1] = g;
                c[2] = b;
                c[3] = a * std::clamp(share, 0.0f, 1.0f);
            }
            mFillColourKey = fill.getARGB();
            mFillBand[0] = yStrong;
            mFillBand[1] = yFaded;
        }
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_COLOR_ARRAY);
        glVertexPointer(2, GL_FLOAT, 0, mFillStrip.data());
        glColorPointer(4, GL_FLOAT, 0, mFillColours.data());
        glDrawArrays(GL_TRIANGLE_STRIP, 0, static_cast<GLsizei>(mFillStrip.size() / 2));
        glDisableClientState(GL_COLOR_ARRAY);
        glDisableClientState(GL_VERTEX_ARRAY);
    }

    auto strip = [](const std::vector<float>& v, juce::Colour c) {
        if (v.size() < 4)
            return;
        // Sets the colour anew for every strip, since OpenGL leaves the current colour undefined
        // after a draw that used a colour array.
        glColor4ub(c.getRed(), c.getGreen(), c.getBlue(), c.getAlpha());
        glEnableClientState(GL_VERTEX_ARRAY);
        glVertexPointer(2, GL_FLOAT, 0, v.data());
        glDrawArrays(GL_TRIANGLE_STRIP, 0, static_cast<GLsizei>(v.size() / 2));
        glDisableClientState(GL_VERTEX_ARRAY);
    };
    if (mDrawGlow && !mGlowStrip.empty()) {
        mGlow.sigma = 8.0f * GetScaleFactor();
        // The blurred line of the last frame serves again while the line and
        // its colour stay.
        const bool changed = mGlowSourceChanged || curve.getARGB() != mGlowColour;
        OpenGLGraphicalUtility::DrawGlow(
            mGlow, ctx, {0.0f, 0.0f, W2, H},
            [&] {
                project();
                strip(mGlowStrip, curve);
                ++mGlowDraws;
            },
            changed);
        // Cleared only after the glow was drawn, so a line rebuilt while the glow is skipped is
        // still treated as new later.
        mGlowSourceChanged = false;
        mGlowColour = curve.getARGB();
        // The curve strip must use the widget's own projection again, whatever the glow pass has
        // left set.
        project();
    }
    strip(mCurveStrip, curve);
    if (mDrawShadows) {
        const float s = GetScaleFactor() * 30.0f;
        OpenGLGraphicalUtility::DrawEdgeShadow(W2, H, 2.0f * s, s);
    }
    OpenGLGraphicalUtility::CheckGLError(kBaseSource, kGLErrorCheckLine);
    ctx->SetShader(RootRenderContext::kDefaultShader);
}

void IFilterScreen::OpenGLContextClosing()
{
    SmartComponent::OpenGLContextClosing();
    // The glow's OpenGL resources have to be given back while the context still exists.
    mGlow.Release();
}

// ---------------------------------------------------------------- mouse

void IFilterScreen::mouseDown(const juce::MouseEvent& e)
{
    const auto p = e.position.roundToInt();
    mDragAnchorX = p.x;
    mDragAnchorY = p.y;
    mHorizontalDragActive = false;
    mVerticalDragActive = false;
    // Lets a drag go on past the edge of the screen; mouseUp puts the pointer back.
    e.source.enableUnboundedMouseMovement(true);
}

void IFilterScreen::mouseDrag(const juce::MouseEvent& e)
{
    const auto p = e.position.roundToInt();
    // The movement is added to the parameter's current value and not to its value at mouse-down,
    // so it has to be the distance since the last event. Adding the total distance each time would
    // make the value run away.
    const int dx = FSM::DragDistance(mHorizontalDragActive, mDragAnchorX, p.x);
    const int dy = -FSM::DragDistance(mVerticalDragActive, mDragAnchorY, p.y);  // upwards increases
    if (dx != 0) {
        const int id = GetHorizontalParamId();
        // Either axis works without the other: an id of -1 skips only its own axis, and a diagonal
        // drag can set two parameters in one event.
        if (id != -1)
            SetParamValue(id, FSM::DraggedValue(NormalizedValue(id), dx), true);
    }
    if (dy != 0) {
        const int id = GetVerticalParamId();
        if (id != -1)
            SetParamValue(id, FSM::DraggedValue(NormalizedValue(id), dy), true);
    }
}

void IFilterScreen::mouseUp(const juce::MouseEvent& e)
{
    mHorizontalDragActive = false;
    mVerticalDragActive = false;
    RestoreMousePosition(e);
}

namespace {
// The roles every filter screen starts with are built when the module loads.
[[maybe_unused]] const bool kFilterScreenCommonNamesBuilt = (IFilterScreen::CommonParamNames(), true);
}  // namespace

}  // namespace Korvane::JuceKorvaneLib
