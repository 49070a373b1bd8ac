/*
 * Draws one frame of a wavetable, or a blend of two neighbours, as a thick OpenGL curve with an
 * optional fill. RebuildFrameCurves resamples the frames to one value per point and swaps them in
 * under mFramesMutex. In the render pass PrepareGeometry copies them if their version changed and
 * turns them into a curve strip and a fill polygon. Setters, layout and parameter updates set
 * atomic state and request a pass. Nothing is drawn before UpdateChildrenBounds has set the point
 * count.
 */
#include "plugincommon/synth/controller/gui/WTFrameVisualizer.h"

#include <algorithm>
#include <cmath>

#include <juce_opengl/juce_opengl.h>

#include "basictools/CException.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilderUtils.h"
#include "jucekorvanelib/graphics/OpenGLGraphicalUtility.h"
#include "jucekorvanelib/graphics/RootRenderContext.h"
#include "jucekorvanelib/Utils/XMLUtils.h"
#include "jucekorvanelib/widgets/samples/ISampleViewer.h"
#include "plugincommon/synth/controller/gui/OscViewNames.h"

namespace Korvane::PluginCommon {

using namespace juce::gl;
using JuceKorvaneLib::MultiSampleMemory;
using JuceKorvaneLib::SampleSlotData;
using JuceKorvaneLib::DeclarativeUI::ParamList;
using JuceKorvaneLib::DeclarativeUI::SShared;
namespace GLU = JuceKorvaneLib::OpenGLGraphicalUtility;

namespace {

constexpr const char* kFrameSource = "plugincommon/synth/src/controller/gui/WTFrameVisualizer.cpp";
// The place the fill-mode error names.
constexpr const char* kFillModeSource = "WTFrameVisualizer";
constexpr int kFillModeLine = 314;
constexpr float kFrameMaxFloat = 3.4028235e38f;

// The 4-point, 5th-order interpolation of a frame of 2048 samples at i + x;
// samples outside it count as 0.
float FrameValue(const float* s, int64_t i, float x)
{
    return JuceKorvaneLib::ISampleViewer::InterpolateAt(s, 2048, i, x);
}

}  // namespace

// GetOrderedId is called with enum values such as kWtPos and kMorph, so the order of these names
// has to match that enum.
const std::vector<std::string>& WTFrameVisualizer::ExpectedNames()
{
    static const std::vector<std::string> names(OscViewNames::kWTFrameParams.begin(), OscViewNames::kWTFrameParams.end());
    return names;
}

WTFrameVisualizer::WTFrameVisualizer(const std::string& name,
                                     JuceKorvaneLib::DeclarativeUI::IParameterControllerGenerator* generator,
                                     const ParamList& params, MultiSampleMemory* memory, uint64_t listenSlot)
    : SmartComponent(name),
      IViewControlledWithParamList(generator, this, params.WithParamNames(ExpectedNames())),
      Listener(memory, listenSlot)
{
    mCurveColour.SetOwner(this);
    mFillColour.SetOwner(this);
    SetOpenGLRendered(true);
}

WTFrameVisualizer::~WTFrameVisualizer() = default;

// Empty text keeps the current mode and an unknown word throws, unlike the attribute setter
// further down, which leaves the mode alone. The comparison is exact, including case.
WTFrameVisualizer::FillMode WTFrameVisualizer::ParseFillMode(const std::string& text, FillMode current)
{
    if (text.empty())
        return current;
    if (text == OscViewNames::kFillModeWords[0])
        return FillMode::None;
    if (text == OscViewNames::kFillModeWords[1])
        return FillMode::Plain;
    if (text == OscViewNames::kFillModeWords[2])
        return FillMode::Gradient;
    throw CException("WTFrameVisualizer : invalid fill-mode " + text, kFillModeSource, kFillModeLine);
}

void WTFrameVisualizer::ReadWidgetAttributes(const XmlNode* node, const XmlNode* styleNode, SShared& shared)
{
    SmartComponent::ReadWidgetAttributes(node, styleNode, shared);
    using namespace JuceKorvaneLib;
    const auto& constants = shared.mNumericConstants;
    mCurveColour.InitFromXML("curve-color", node, styleNode, shared, this);
    mCurveThickness = GetAttributeValue<float>("curve-thickness", node, styleNode, 3.0f, constants, kFrameMaxFloat);
    // The fill starts as the curve colour at 0.3 of its alpha, for example 60 for a curve alpha of
    // 200. The curve colour must therefore be read before this, and fill-color after it so that it
    // can replace the derived value.
    const juce::Colour curve = mCurveColour.GetNormalColour();
    const int alpha = std::min(255, static_cast<int>(std::lround(curve.getAlpha() * 0.3)));
    mFillColour.SetColour(curve.withAlpha(static_cast<juce::uint8>(alpha)));
    mFillColour.InitFromXML("fill-color", node, styleNode, shared, this);
    mUnipolarFill = GetBoolAttribute("unipolar-fill", node, styleNode, false, constants);
    if (const XmlAttribute* mode = FindAttribute("fill-mode", node, styleNode))
        mFillMode = ParseFillMode(DeclarativeUI::AttributeText(mode), mFillMode.load());
    // The attribute counts only when no morph parameter is bound; otherwise UpdateViewFromModel
    // sets mMorph from the parameter.
    if (GetOrderedId(kMorph) == -1)
        mMorph = GetBoolAttribute("morph", node, styleNode, false, constants);
    // The builder sizes the widget before it reads these: the point count
    // depends on the thickness just read.
    if (mLaidOut.load())
        UpdateChildrenBounds();
}

const JuceKorvaneLib::AttributeDescriptionMap& WTFrameVisualizer::GetAttributeDescriptions() const
{
    using V = WTFrameVisualizer;
    // Made once by the first caller and shared by all instances. The accessors below receive the
    // holder as an argument and must not capture this.
    static const JuceKorvaneLib::AttributeDescriptionMap map = [this] {
        JuceKorvaneLib::AttributeDescriptionMap m = SmartComponent::GetAttributeDescriptions();
        m.name = "wt-frame-visualizer";
        JuceKorvaneLib::StateColour::AddAttributeDescriptions(m, "curve-color", &V::mCurveColour);
        JuceKorvaneLib::StateColour::AddAttributeDescriptions(m, "fill-color", &V::mFillColour);
        JuceKorvaneLib::AttributeDescription thickness;
        thickness.type = JuceKorvaneLib::AttributeType::Double;
        thickness.defaultValue = JuceKorvaneLib::AttributeValue(3.0f);
        thickness.getter = [](const JuceKorvaneLib::AttributesHolder& h) {
            return JuceKorvaneLib::AttributeValue(static_cast<const V&>(h).GetCurveThickness());
        };
        thickness.setter = [](JuceKorvaneLib::AttributesHolder& h, const JuceKorvaneLib::AttributeValue& v) {
            const float value = v;
            static_cast<V&>(h).SetCurveThickness(value);
        };
        m.AddAttribute("curve-thickness", std::move(thickness));
        m.AddBoolAccessors("unipolar-fill", &V::IsUnipolarFill, &V::SetUnipolarFill, false);
        // The fill mode by its name; a name other than the three is ignored.
        JuceKorvaneLib::AttributeDescription fillMode;
        fillMode.type = JuceKorvaneLib::AttributeType::String;
        fillMode.defaultValue = JuceKorvaneLib::AttributeValue(std::string(OscViewNames::kFillModeWords[2]));
        fillMode.getter = [](const JuceKorvaneLib::AttributesHolder& h) {
            // The mode's number is used as an index into the words, and the setter casts the index
            // back, so kFillModeWords and FillMode must keep the same order.
            const auto mode = static_cast<std::size_t>(static_cast<const V&>(h).GetFillMode());
            return JuceKorvaneLib::AttributeValue(std::string(OscViewNames::kFillModeWords[mode]));
        };
        fillMode.setter = [](JuceKorvaneLib::AttributesHolder& h, const JuceKorvaneLib::AttributeValue& v) {
            const std::string& text = v;
            for (std::size_t i = 0; i < OscViewNames::kFillModeWords.size(); ++i)
                if (text == OscViewNames::kFillModeWords[i])
                    static_cast<V&>(h).SetFillMode(static_cast<FillMode>(i));
        };
        m.AddAttribute("fill-mode", std::move(fillMode));
        return m;
    }();
    return map;
}

// The fill polygon is built whatever the mode is, so a new mode needs only another frame, not new
// geometry. The exchange stores the value and tells in one step whether it changed.
void WTFrameVisualizer::SetFillMode(FillMode mode)
{
    if (mFillMode.exchange(mode) != mode)
        RequestFrame();
}

void WTFrameVisualizer::SetCurveThickness(float thickness)
{
    if (mCurveThickness.exchange(thickness) == thickness)
        return;
    // The number of points depends on the thickness, so the layout step runs again and resamples
    // the frames. Before the first layout the value is just stored, and that layout picks it up.
    if (mLaidOut.load())
        UpdateChildrenBounds();
    RequestFrame();
}

void WTFrameVisualizer::SetUnipolarFill(bool on)
{
    if (mUnipolarFill.exchange(on) == on)
        return;
    // The polygon is closed along the fill's base line, which moves from the middle to the bottom
    // edge, so the geometry has to be rebuilt.
    MarkGeometryDirty();
    repaint();
}

void WTFrameVisualizer::RequestFrame()
{
    repaint();
    TriggerOpenGLRepaint();
}

void WTFrameVisualizer::MarkGeometryDirty()
{
    // Set before the repaint is requested, so that the requested pass finds the flag.
    mGeometryDirty = true;
    TriggerOpenGLRepaint();
}

uint64_t WTFrameVisualizer::GetFrameCount() const
{
    const std::lock_guard<std::mutex> lock(mFramesMutex);
    return mFrames.size();
}

void WTFrameVisualizer::UpdateAfterChildrenLoading()
{
    RebuildFrameCurves();
}

void WTFrameVisualizer::OnSampleChanged(uint64_t)
{
    RebuildFrameCurves();
}

// Resamples each frame to the current point count, so the render pass has only to pick or blend
// finished curves. A missing record or channel keeps the old curves, while a record without a
// whole frame stores an empty list and clears the display.
void WTFrameVisualizer::RebuildFrameCurves()
{
    if (mMemory == nullptr)
        return;
    const SampleSlotData* record = mMemory->GetSample(mListenedSlot);
    if (record == nullptr || record->channels == 0)
        return;
    const uint64_t frames = static_cast<uint64_t>(record->sampleRate);
    // The count can be 0 in a widget no wider than its stroke; the curves are then empty and
    // PrepareGeometry stops before building a strip.
    const uint64_t n = mPointCount.load();
    // A rate field that announces more frames than the channel holds keeps
    // only the frames that are there.
    const uint64_t available = std::min<uint64_t>(frames, record->left.size() / kFrameSize);
    std::vector<std::vector<float>> curves(available, std::vector<float>(n, 0.0f));
    // The distance in samples between two points: 512 points read samples 0, 4, 8 and so on, and
    // other counts land between samples and are interpolated.
    const float step = static_cast<float>(kFrameSize) / static_cast<float>(n);
    for (uint64_t f = 0; f < available; ++f) {
        const float* s = record->left.data() + f * kFrameSize;
        float d = 0.0f;
        for (uint64_t k = 0; k < n; ++k) {
            const float fi = std::floor(d);
            curves[f][k] = FrameValue(s, static_cast<int64_t>(fi), d - fi);
            d += step;
        }
    }
    {
        const std::lock_guard<std::mutex> lock(mFramesMutex);
        mFrames = std::move(curves);
    }
    // Raised only after the new curves are in place. Raised earlier, the render pass could copy
    // the old curves, note the new version and never fetch the new ones.
    ++mFramesVersion;
    MarkGeometryDirty();
}

void WTFrameVisualizer::UpdateViewFromModel(int paramId)
{
    // An unbound parameter has the id -1; the checks below keep a paramId of -1 from being looked
    // up.
    const int wtPos = GetOrderedId(kWtPos), morph = GetOrderedId(kMorph);
    if (paramId == wtPos && wtPos != -1) {
        const float v = GetParameterController(paramId)->GetValue();
        if (v != mPosition.load()) {
            mPosition = v;
            mGeometryDirty = true;
        }
    } else if (paramId == morph && morph != -1) {
        const bool on = GetParameterController(paramId)->GetValue() > 0.5f;
        if (on != mMorph.load()) {
            mMorph = on;
            mGeometryDirty = true;
        }
    }
    // Tests the flag and not just this call's change, so geometry already marked elsewhere and
    // still waiting also gets its pass.
    if (mGeometryDirty.load())
        TriggerOpenGLRepaint();
}

void WTFrameVisualizer::UpdateChildrenBounds()
{
    SmartComponent::UpdateChildrenBounds();
    // The points lie one unit apart with half a stroke free at either end. At scale 1, a width of
    // 300 and a thickness of 3 give 297 points, from x = 1.5 to 297.5.
    const float width = GetCurveBounds().getWidth() - GetScaleFactor() * mCurveThickness.load();
    mPointCount = width > 0.0f ? static_cast<uint64_t>(width) : 0;
    mLaidOut = true;
    // Reads mPointCount, so the count has to be stored first. It can return without marking
    // anything, for instance when there is no sample, which is why the flags are also set below.
    RebuildFrameCurves();
    mGeometryDirty = true;
    mXPositionsDirty = true;
    TriggerOpenGLRepaint();
}

// The widget's own area with its origin at 0. In the bottom-up projection of RenderOpenGLContent,
// getY is the lower edge and getBottom the upper one.
juce::Rectangle<float> WTFrameVisualizer::GetCurveBounds() const
{
    return {0.0f, 0.0f, static_cast<float>(getWidth()), static_cast<float>(getHeight())};
}

// Fills xs with even steps from 0 to 1: five points give 0, 0.25, 0.5, 0.75 and 1. The steps are
// summed, so the cap keeps rounding from passing 1, and a single point gets a step of 0 instead of
// a division by zero.
void WTFrameVisualizer::ComputeXPositions(std::vector<float>& xs)
{
    const std::size_t n = static_cast<std::size_t>(mPointCount.load());
    xs.assign(n, 0.0f);
    const float step = n > 1 ? 1.0f / static_cast<float>(n - 1) : 0.0f;
    for (std::size_t i = 1; i < n; ++i)
        xs[i] = std::min(1.0f, xs[i - 1] + step);
}

// Writes one value per entry of points, which the caller has sized and zeroed. Every early return
// leaves those zeros, and so a flat line.
void WTFrameVisualizer::ComputeCurvePoints(std::vector<juce::Point<float>>& points)
{
    if (mXPositionsDirty.exchange(false))
        ComputeXPositions(mXPositions);
    const std::size_t n = points.size();
    const std::size_t frameCount = mRenderFrames.size();
    if (n == 0 || frameCount == 0 || mXPositions.size() < n)
        return;
    const float p = mPosition.load();
    std::size_t d = 0;
    float wa = 1.0f, wb = 0.0f;
    bool pair = false;
    if (mMorph.load()) {
        // Morphing blends the two frames around the position. With 5 frames at 0.4, c is 1.6, so
        // frame 1 weighs 0.4 and frame 2 weighs 0.6. A whole c uses one frame alone, which also
        // keeps d + 1 within the list at position 1.
        const float c = static_cast<float>(frameCount - 1) * p;
        d = static_cast<std::size_t>(std::max(0.0f, c));
        if (c != static_cast<float>(d) && d + 1 < frameCount) {
            pair = true;
            wa = static_cast<float>(d + 1) - c;
            wb = c - static_cast<float>(d);
        }
        d = std::min(d, frameCount - 1);
    } else {
        const float c = static_cast<float>(frameCount + 1) * p;
        d = static_cast<std::size_t>(std::clamp(c, 0.0f, static_cast<float>(frameCount)));
        d = std::min(d, frameCount - 1);
    }
    const std::vector<float>& a = mRenderFrames[d];
    const std::vector<float>* b = pair ? &mRenderFrames[d + 1] : nullptr;
    const std::size_t size = a.size();
    // The copied curves may belong to an earlier, smaller point count. Reading n values from them
    // would run past their end.
    if (size < n)
        return;
    auto sample = [&](std::size_t k) { return b != nullptr ? a[k] * wa + (*b)[k] * wb : a[k]; };
    for (std::size_t i = 0; i < n; ++i) {
        // Scales the x position back to a point index. For n = 5 and i = 2 that is 4 * 0.5 = 2, an
        // exact hit; when rounding leaves a fraction, the value is interpolated with the next
        // point. The modulo wraps the neighbour of the last point to the first, so the index stays
        // in range.
        const float h = static_cast<float>(n - 1) * mXPositions[i];
        const float fo = std::floor(h);
        const std::size_t o = std::min(static_cast<std::size_t>(std::max(0.0f, fo)), n - 1);
        float value = sample(o);
        const float frac = h - fo;
        if (frac > 0.0f)
            value += (sample((o + 1) % n) - value) * frac;
        points[i] = {static_cast<float>(i), value};
    }
}

void WTFrameVisualizer::PrepareGeometry()
{
    // The flag is cleared before any state is read, so a change during the build marks it again
    // and the next pass rebuilds.
    if (!mGeometryDirty.exchange(false))
        return;
    // Cleared before the early returns below, since RenderOpenGLContent takes an empty curve strip
    // to mean that there is nothing to draw.
    mCurveStrip.clear();
    mFillPolygon.clear();
    // Before the first layout there is no point count nor any x position:
    // nothing to draw yet.
    if (!mLaidOut.load())
        return;
    if (mRenderFramesVersion != mFramesVersion.load()) {
        // The lock is held for this copy only; the geometry is then built from mRenderFrames
        // without holding up RebuildFrameCurves.
        const std::lock_guard<std::mutex> lock(mFramesMutex);
        mRenderFrames = mFrames;
        mRenderFramesVersion = mFramesVersion.load();
    }
    if (mRenderFrames.empty())
        return;
    const std::size_t n = static_cast<std::size_t>(mPointCount.load());
    mPoints.assign(n, {0.0f, 0.0f});
    ComputeCurvePoints(mPoints);
    if (n == 0)
        return;
    const float a = GetScaleFactor() * mCurveThickness.load();
    const juce::Rectangle<float> r = GetCurveBounds();
    std::vector<juce::Point<float>> line(n);
    // Half a stroke is kept free on each side so that a full-scale curve is not cut off. With a
    // height of 100 and a stroke of 4, values 1 and -1 land at 98 and 2, and the stroke reaches
    // exactly 100 and 0.
    for (std::size_t i = 0; i < n; ++i)
        line[i] = {r.getX() + a * 0.5f + mPoints[i].x, r.getY() + r.getHeight() * 0.5f + (r.getHeight() - a) * 0.5f * mPoints[i].y};
    GLU::ComputePolylineStrip(line, a, mCurveStrip);
    // The fill reaches down to the bottom edge when unipolar and otherwise to the middle, where
    // value 0 lies. RenderOpenGLContent computes the same base for the gradient, so both places
    // must change together.
    const float base = mUnipolarFill ? 0.0f : r.getY() + r.getHeight() * 0.5f;
    mFillPolygon.reserve(2 * (n + 3));
    for (const auto& q : line) {
        mFillPolygon.push_back(q.x);
        mFillPolygon.push_back(q.y);
    }
    // Closes the outline from the last point down to the base, back along it and up to the first
    // point. These three points are the 3 in the reserve above.
    for (const juce::Point<float> q : {juce::Point<float>(line.back().x, base), juce::Point<float>(line.front().x, base),
                                       line.front()}) {
        mFillPolygon.push_back(q.x);
        mFillPolygon.push_back(q.y);
    }
}

// Paints the full width of r without regard to the curve; the polygon given to DrawThroughStencil
// shapes the result. The gradient is strongest at the outer edges and fades to nothing at the
// base.
void WTFrameVisualizer::DrawFill(juce::Rectangle<float> r, float base)
{
    const juce::Colour fill = mFillColour.GetColour();
    if (mFillMode.load() == FillMode::Plain) {
        GLU::DrawQuad(r, fill);
        return;
    }
    const float x0 = r.getX(), x1 = r.getRight(), top = r.getBottom(), bottom = r.getY();
    auto colour = [](juce::Colour c, bool clear) {
        // The clear end keeps the fill's red, green and blue and drops only alpha, so the gradient
        // fades without shifting towards another colour.
        glColor4ub(c.getRed(), c.getGreen(), c.getBlue(), clear ? 0 : c.getAlpha());
    };
    glBegin(GL_QUAD_STRIP);
    colour(fill, false);
    glVertex2f(x0, top);
    glVertex2f(x1, top);
    colour(fill, true);
    glVertex2f(x0, base);
    glVertex2f(x1, base);
    // The base pair of vertices is shared, so two more vertices add the lower half, growing from
    // clear to full. A unipolar base already lies on the bottom edge, with no area left below it.
    if (!mUnipolarFill) {
        colour(fill, false);
        glVertex2f(x0, bottom);
        glVertex2f(x1, bottom);
    }
    glEnd();
}

void WTFrameVisualizer::RenderOpenGLContent()
{
    JuceKorvaneLib::RootRenderContext* ctx = GetRenderContext();
    if (ctx == nullptr)
        return;
    PrepareGeometry();
    if (mCurveStrip.empty())
        return;
    ctx->SetShader(JuceKorvaneLib::RootRenderContext::kDefaultShader);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Here y runs upwards, unlike in the 3D view, so positive sample values point up without a
    // change of sign.
    glOrtho(0, getWidth(), 0, getHeight(), -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

    const juce::Rectangle<float> r = GetCurveBounds();
    // Skips the stencil work when the fill would be invisible; six floats are the three points
    // that the smallest polygon needs. The fill comes before the curve so that the curve stays on
    // top.
    if (mFillMode.load() != FillMode::None && mFillColour.GetColour().getAlpha() != 0 && mFillPolygon.size() >= 6) {
        const float base = mUnipolarFill ? 0.0f : r.getY() + r.getHeight() * 0.5f;
        GLU::DrawThroughStencil(mFillPolygon, [this, r, base] { DrawFill(r, base); }, GL_TRIANGLE_FAN);
    }
    const juce::Colour c = mCurveColour.GetColour();
    glColor4f(c.getFloatRed(), c.getFloatGreen(), c.getFloatBlue(), c.getFloatAlpha());
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, mCurveStrip.data());
    // The strip stores x and y as separate floats, so the vertex count is half its size.
    glDrawArrays(GL_TRIANGLE_STRIP, 0, static_cast<GLsizei>(mCurveStrip.size() / 2));
    glDisableClientState(GL_VERTEX_ARRAY);
    GLU::CheckGLError(kFrameSource, __LINE__);
}

void WTFrameVisualizer::mouseDown(const juce::MouseEvent& e)
{
    SmartComponent::mouseDown(e);
    // Without a bound position parameter a drag changes nothing, so the pointer is left alone.
    // mouseUp makes the same test, which keeps the unbounded movement and the restoring of the
    // pointer paired.
    if (GetOrderedId(kWtPosCont) == -1)
        return;
    mLastMouse = e.position.roundToInt().toFloat();
    e.source.enableUnboundedMouseMovement(true, false);
}

void WTFrameVisualizer::mouseDrag(const juce::MouseEvent& e)
{
    SmartComponent::mouseDrag(e);
    const int id = GetOrderedId(kWtPosCont);
    if (id == -1)
        return;
    // Upward movement raises the value, and 600 pixels cover the whole range: 150 pixels up add
    // 0.25. The delta counts from the previous event, which is why mLastMouse is updated after the
    // value is set.
    const float delta = (mLastMouse.y - e.position.y) / 600.0f;
    const float value = std::clamp(GetParameterController(id)->GetValue() + delta, 0.0f, 1.0f);
    SetParamValue(id, value, true);
    mLastMouse = e.position;
}

void WTFrameVisualizer::mouseUp(const juce::MouseEvent& e)
{
    SmartComponent::mouseUp(e);
    if (GetOrderedId(kWtPosCont) == -1)
        return;
    RestoreMousePosition(e);
}

}  // namespace Korvane::PluginCommon
