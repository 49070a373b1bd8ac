/*
 * Groups a sample's pixel columns into rounded bars and, for the sampler view, colours them by
 * trim range and adds the loop region, its fades and the playhead. The layout builds one bar
 * outline; BuildGeometry, called at the end of ComputeColumns, stretches a copy of it for each bar
 * into a triangle list. DrawWaveform sends that list to the stencil and lets the virtual
 * FillColour paint through it, which is how CreativeSamplerVisualizer recolours the same bars.
 * Parameter changes arrive in UpdateViewFromModel, which stores them and may ask for a frame but
 * leaves columns and bars as they are.
 */
#include "jucekorvanelib/widgets/samples/DiscreteSampleViewer.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <juce_opengl/juce_opengl.h>

#include "jucekorvanelib/DeclarativeUI/ParametersAttributes.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilder.h"
#include "jucekorvanelib/Utils/XMLUtils.h"
#include "jucekorvanelib/graphics/AColour.h"
#include "jucekorvanelib/graphics/OpenGLGraphicalUtility.h"

namespace Korvane::JuceKorvaneLib {

using namespace juce::gl;
using DeclarativeUI::IParameterController;

namespace {

constexpr const char* kVisualizerSource = "jucekorvanelib/src/widgets/samples/CreativeSamplerVisualizer";

using OpenGLGraphicalUtility::ColouredVertex;

ColouredVertex At(float x, float y, uint32_t argb)
{
    return ColouredVertex::At(x, y, juce::Colour(argb));
}

}  // namespace

// ------------------------------------------------------------------ bars

DiscreteSampleViewer* DiscreteSampleViewer::Create(const XmlNode* node, const std::string& title,
                                                   DeclarativeUI::UIBuilder& builder)
{
    MultiSampleMemory* memory = builder.FindMemoryByIndex(node);
    const uint64_t slot = ReadListenSlot(node, builder.GetShared());
    return new DiscreteSampleViewer(title, memory, slot);
}

// The sizes are stored unscaled. mTemplate keeps the old outline until BuildBarTemplate runs
// again, whereas BuildGeometry reads both sizes directly, so a layout has to follow a change of
// them.
void DiscreteSampleViewer::ReadWidgetAttributes(const XmlNode* node, const XmlNode* styleNode,
                                                DeclarativeUI::SShared& shared)
{
    ISampleViewer::ReadWidgetAttributes(node, styleNode, shared);
    constexpr float kMax = std::numeric_limits<float>::max();
    mBarWidth = GetAttributeValue<float>("bar-width", node, styleNode, 6.0f, shared.mNumericConstants, kMax);
    mBarGap = GetAttributeValue<float>("bar-padding", node, styleNode, 4.0f, shared.mNumericConstants, kMax);
}

void DiscreteSampleViewer::UpdateChildrenBounds()
{
    ISampleViewer::UpdateChildrenBounds();
    // The outline depends on the scale factor and the scaled corner size, so each layout rebuilds
    // it.
    BuildBarTemplate();
}

// Walks the four corners counter-clockwise from the top left, y upwards, with k + 1 points on each
// quarter circle. A bar 6 pixels wide with a scaled corner size of 2 gives k = 2, steps of 45
// degrees and 12 points; a corner size of 0 gives k = 0 and just the four corners of the square.
void DiscreteSampleViewer::BuildBarTemplate()
{
    const float bw = GetScaleFactor() * mBarWidth;
    const float e = bw * 0.5f;
    // The radius is at most half the bar width, so the left and right arcs cannot cross; a
    // negative corner size counts as 0.
    const float r = std::max(0.0f, std::min(e - 1.1920929e-7f, GetScaledCornerSize()));
    const int k = r > 0.0f ? static_cast<int>(std::ceil(r * 0.5f)) + 1 : 0;
    mTemplate.clear();
    mTemplate.reserve(static_cast<std::size_t>(4 * (k + 1)));
    // The angles i x delta by rotating the first vector step by step.
    const float delta = k > 0 ? 1.5707964f / static_cast<float>(k) : 0.0f;
    const float cd = std::cos(delta), sd = std::sin(delta);
    auto arc = [&](auto point) {
        float c = 1.0f, s = 0.0f;
        for (int i = 0; i <= k; ++i) {
            mTemplate.push_back(point(s, c));
            const float nc = c * cd - s * sd;
            s = s * cd + c * sd;
            c = nc;
        }
    };
    // The roles of s and c alternate from corner to corner so that the points keep running in one
    // direction. BuildGeometry joins neighbours in this list into triangles and relies on that.
    arc([&](float s, float c) { return Point(r - r * s, (e - r) + r * c); });        // top left
    arc([&](float s, float c) { return Point(r - r * c, (r - e) - r * s); });        // bottom left
    arc([&](float s, float c) { return Point(bw - r + r * s, (r - e) - r * c); });   // bottom right
    arc([&](float s, float c) { return Point(bw - r + r * c, (e - r) + r * s); });   // top right
    // Bars already built have the old outline, so the geometry must be computed again.
    mDirty = true;
}

// Merges the columns of both channels into one bar per pitch and writes one triangle for each
// outline point. The columns under a gap count towards the bar on their left, so a peak there
// still shows: with bars of 6 and gaps of 4, bar 2 takes columns 20 to 29 but is drawn 6 pixels
// wide.
void DiscreteSampleViewer::BuildGeometry(const SampleSlotData&, uint64_t)
{
    mVertices.clear();
    if (mTemplate.empty())
        BuildBarTemplate();
    const float s = GetScaleFactor();
    const float bw = s * mBarWidth;
    // Leaves room for the rounded ends. A drawable height of 106 and a bar width of 6 give t = 50,
    // so a sample of 1 reaches 50 + 3 = 53 pixels above the middle, exactly the top.
    const float t = (mDrawableHeight - bw) * 0.5f;
    const float pitch = s * mBarGap + bw;
    const std::size_t u = mColumns[0].size();
    // Written as a negation so that NaN is refused along with zero and negative pitches, before
    // the division below.
    if (!(pitch > 0.0f))
        return;
    // The last bar needs no gap after it, so one gap is added to the width: 96 columns with a
    // pitch of 10 and a gap of 4 give 10 bars, not 9.
    const double count = (static_cast<double>(u) + static_cast<double>(s * mBarGap)) / static_cast<double>(pitch);
    const auto nb = count > 0.0 ? static_cast<std::size_t>(count) : std::size_t{0};
    const std::size_t d = mTemplate.size();
    mVertices.reserve(nb * d * 3);
    std::vector<Point> bar(d);
    float left = 0.0f;
    for (std::size_t j = 0; j < nb; ++j, left += pitch) {
        const float right = left + pitch;
        const auto first = static_cast<std::size_t>(left);
        const std::size_t end = std::min(u, static_cast<std::size_t>(right));
        // Starts with the limits reversed. Columns without samples hold the same reversed pair, so
        // they leave it unchanged and lo > hi means that nothing was found.
        float lo = std::numeric_limits<float>::max(), hi = -std::numeric_limits<float>::max();
        // The second list is empty for a mono record, hence the test against the size of each
        // list.
        for (const std::vector<SampleColumn>& columns : mColumns)
            for (std::size_t i = first; i < end && i < columns.size(); ++i) {
                lo = std::min(lo, columns[i].minimum);
                hi = std::max(hi, columns[i].maximum);
            }
        const float x0 = left + mMarginX;
        const float cx = x0 + bw * 0.5f;
        const float mid = static_cast<float>(getHeight()) * 0.5f;
        // An empty bar still writes its 3 * d points, because GetBarCount divides the number of
        // vertices by that amount.
        if (lo > hi) {
            // No sample under the bar: it collapses to its centre.
            for (std::size_t m = 0; m < 3 * d; ++m)
                mVertices.emplace_back(cx, mid);
            continue;
        }
        // The bar's centre and half its extent. With t = 50, lo = -0.5 and hi = 0.25, cy lies 6.25
        // below the middle and b is 18.75, so the bar runs from 25 below to 12.5 above before its
        // rounded ends are added.
        const float cy = mid + t * (lo + hi) * 0.5f;
        const float b = t * (hi - lo) * 0.5f;
        for (std::size_t m = 0; m < d; ++m) {
            const Point& p = mTemplate[m];
            // Shifts the upper half of the outline up and the lower half down, which stretches the
            // sides and keeps the corners round.
            bar[m] = {x0 + p.x, cy + p.y + (p.y >= 0.0f ? b : -b)};
        }
        // A fan around the centre, written as separate triangles so that all bars fit in one
        // GL_TRIANGLES draw. Point 0 is joined to the last one to close the outline.
        for (std::size_t m = 0; m < d; ++m) {
            mVertices.emplace_back(cx, cy);
            mVertices.push_back(bar[m == 0 ? d - 1 : m - 1]);
            mVertices.push_back(bar[m]);
        }
    }
}

// Covers the whole component; the stencil set by DrawWaveform confines the colour to the bars.
void DiscreteSampleViewer::FillColour()
{
    OpenGLGraphicalUtility::DrawQuad({0.0f, 0.0f, static_cast<float>(getWidth()), static_cast<float>(getHeight())},
                                     mCurveColour.GetColour());
}

void DiscreteSampleViewer::DrawWaveform()
{
    // The slot is tested again because ComputeColumns returns before BuildGeometry when there is
    // no sample, which leaves the vertices of an earlier one in place.
    if (mMemory == nullptr || mMemory->IsSlotEmpty(mListenedSlot) || mVertices.empty())
        return;
    // Passes the points as x, y float pairs; the count is in points, not floats.
    OpenGLGraphicalUtility::DrawThroughStencil(reinterpret_cast<const float*>(mVertices.data()),
                                               static_cast<int>(mVertices.size()), 0, [this] { FillColour(); },
                                               GL_TRIANGLES);
}

// ------------------------------------------------------------------ visualizer

const std::vector<std::string>& CreativeSamplerVisualizer::ParamNames()
{
    // The order must match the enum Param, because UpdateViewFromModel uses the position of a
    // parameter in the list as its role.
    static const std::vector<std::string> names{"playhead",  "trim-start", "trim-stop", "loop-start",
                                                "loop-stop", "loop-mode",  "loop-fade", "reverse"};
    return names;
}

CreativeSamplerVisualizer::CreativeSamplerVisualizer(const std::string& name, MultiSampleMemory* memory,
                                                     uint64_t slot,
                                                     DeclarativeUI::IParameterControllerGenerator* generator,
                                                     const DeclarativeUI::ParamList& params)
    : DiscreteSampleViewer(name, memory, slot),
      IViewControlledWithParamList(generator, this, params.WithParamNames(ParamNames()), kParamCount)
{
    mLoopColour.SetOwner(this);
    mLoopFadeColour.SetOwner(this);
}

CreativeSamplerVisualizer* CreativeSamplerVisualizer::Create(const XmlNode* node, const std::string& title,
                                                             DeclarativeUI::UIBuilder& builder)
{
    MultiSampleMemory* memory = builder.FindMemoryByIndex(node);
    const uint64_t slot = ReadListenSlot(node, builder.GetShared());
    DeclarativeUI::ParamList list(DeclarativeUI::GetParametersAttributes(node, title, builder.GetShared(), "param"));
    return new CreativeSamplerVisualizer(title, memory, slot, builder.GetShared().mControllerGenerator, list);
}

void CreativeSamplerVisualizer::ReadWidgetAttributes(const XmlNode* node, const XmlNode* styleNode,
                                                     DeclarativeUI::SShared& shared)
{
    DiscreteSampleViewer::ReadWidgetAttributes(node, styleNode, shared);
    mPlayheadColour =
        AColour::GetColourAttribute("playhead-color", node, styleNode, juce::Colour(mPlayheadColour), shared).getARGB();
    mOutOfTrimColour = AColour::GetColourAttribute("curve-color-out-of-trim", node, styleNode,
                                                   juce::Colour(mOutOfTrimColour), shared)
                           .getARGB();
    mLoopColour.InitFromXML("loop-color", node, styleNode, shared, this);
    mLoopFadeColour.InitFromXML("loop-fade-color", node, styleNode, shared, this);
}

// Maps the zoom window to 0 up to the drawable width: in a window from 0.25 to 0.75 over 200
// pixels, 0.5 lands at 100. Values outside the window give positions outside the view, so callers
// clamp or test them. The window's width is the divisor and must not be 0.
float CreativeSamplerVisualizer::X(float v) const
{
    const auto zs = static_cast<float>(mZoomStart), ze = static_cast<float>(mZoomEnd);
    return (v - zs) / (ze - zs) * mDrawableWidth;
}

// Paints one quad when the zoom window lies wholly outside or wholly inside the trim range,
// otherwise up to three bands. A full zoom over 100 pixels with a trim from 0.25 to 0.75 gives
// bands from 0 to 25, 25 to 75 and 75 to 100.
void CreativeSamplerVisualizer::FillColour()
{
    const auto zs = static_cast<float>(mZoomStart), ze = static_cast<float>(mZoomEnd);
    const float w = static_cast<float>(getWidth()), h = static_cast<float>(getHeight());
    const uint32_t inside = mCurveColour.GetColour().getARGB();
    if (ze <= mTrimStart || zs >= mTrimStop) {
        OpenGLGraphicalUtility::DrawQuad({0.0f, 0.0f, w, h}, juce::Colour(mOutOfTrimColour));
        return;
    }
    if (zs >= mTrimStart && ze <= mTrimStop) {
        OpenGLGraphicalUtility::DrawQuad({0.0f, 0.0f, w, h}, juce::Colour(inside));
        return;
    }
    const float top = mDrawableHeight, bottom = 0.0f;
    std::vector<ColouredVertex> strip;
    // Each band brings its own four vertices, so a shared edge occurs twice with different
    // colours. That keeps the edge sharp, and the strip's triangles between two bands have no
    // area.
    auto band = [&](float x0, float x1, uint32_t colour) {
        strip.push_back(At(x0, top, colour));
        strip.push_back(At(x0, bottom, colour));
        strip.push_back(At(x1, top, colour));
        strip.push_back(At(x1, bottom, colour));
    };
    float from = 0.0f;
    if (zs < mTrimStart) {
        from = X(mTrimStart);
        band(0.0f, from, mOutOfTrimColour);
    }
    const bool endsInside = ze <= mTrimStop;
    band(from, endsInside ? mDrawableWidth : X(mTrimStop), inside);
    if (!endsInside)
        band(X(mTrimStop), mDrawableWidth, mOutOfTrimColour);
    OpenGLGraphicalUtility::DrawColouredVertices(strip, GL_TRIANGLE_STRIP);
}

// Draws the loop region behind the bars, then a triangle for each fade that reaches into the zoom
// window. The default loop from 0 to 0 ends at the first test, since zs is never below 0.
void CreativeSamplerVisualizer::DrawBackground()
{
    const auto zs = static_cast<float>(mZoomStart), ze = static_cast<float>(mZoomEnd);
    if (mLoopMode == 0 || ze <= mLoopStart || zs >= mLoopStop)
        return;
    const float top = mDrawableHeight, bottom = 0.0f;
    const float x0 = std::max(X(mLoopStart), 0.0f), x1 = std::min(X(mLoopStop), mDrawableWidth);
    OpenGLGraphicalUtility::DrawQuad({x0, 0.0f, x1 - x0, mDrawableHeight}, mLoopColour.GetColour());

    // The fade is a fraction of the loop's length, limited to the room between loop and trim edge.
    // A loop from 0.4 to 0.8 with a fade of 0.5 wants 0.2, but a trim start of 0.3 leaves 0.1. In
    // reverse the room is behind the loop and w turns negative.
    const float room = mReverse ? mTrimStop - mLoopStop : mLoopStart - mTrimStart;
    float w = std::min(room, (mLoopStop - mLoopStart) * mLoopFade);
    if (mReverse)
        w = -w;
    if (w == 0.0f)
        return;
    std::vector<float> triangles;
    auto vertex = [&triangles](float x, float y) {
        triangles.push_back(x);
        triangles.push_back(y);
    };
    // The fade lies before the loop start when playing forwards and after it in reverse, where w
    // is negative; min and max put its ends in order. They are not clamped to the view, which
    // would change the slope of the diagonal.
    const float a = std::min(mLoopStart - w, mLoopStart), b = std::max(mLoopStart - w, mLoopStart);
    if (ze > a && zs < b) {
        vertex(X(a), bottom);
        if (mReverse)
            vertex(X(a), top);
        else
            vertex(X(b), bottom);
        vertex(X(b), top);
    }
    // The same width at the loop stop, with the diagonal falling instead of rising.
    const float p = std::min(mLoopStop - w, mLoopStop), q = std::max(mLoopStop - w, mLoopStop);
    if (ze > p && zs < q) {
        vertex(X(p), top);
        if (mReverse)
            vertex(X(p), bottom);
        else
            vertex(X(q), top);
        vertex(X(q), bottom);
    }
    if (triangles.empty())
        return;
    const juce::Colour fade = mLoopFadeColour.GetColour();
    glColor4f(fade.getFloatRed(), fade.getFloatGreen(), fade.getFloatBlue(), fade.getFloatAlpha());
    glEnableClientState(GL_VERTEX_ARRAY);
    // OpenGL reads the vector's own memory during glDrawArrays, so it must stay alive and
    // unchanged until then.
    glVertexPointer(2, GL_FLOAT, 0, triangles.data());
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(triangles.size() / 2));
    glDisableClientState(GL_VERTEX_ARRAY);
    OpenGLGraphicalUtility::CheckGLError(kVisualizerSource, __LINE__);
}

void CreativeSamplerVisualizer::DrawOverlay()
{
    const auto zs = static_cast<float>(mZoomStart), ze = static_cast<float>(mZoomEnd);
    // Both comparisons are strict, so a playhead at 0 is not drawn at full zoom.
    if (!(zs < mPlayhead && mPlayhead < ze))
        return;
    const float s = GetScaleFactor();
    OpenGLGraphicalUtility::DrawQuad({X(mPlayhead) - 1.5f * s, 0.0f, 3.0f * s, mDrawableHeight},
                                     juce::Colour(mPlayheadColour));
}

// Does not mark the view dirty: the parameters affect colours and overlays, not the columns.
void CreativeSamplerVisualizer::RequestRepaint()
{
    ++mRepaintRequests;
    TriggerOpenGLRepaint();
}

void CreativeSamplerVisualizer::UpdateViewFromModel(int paramId)
{
    if (paramId == -1)
        return;
    // kParamCount stands for no match, so an id of some other parameter is ignored.
    std::size_t role = kParamCount;
    for (std::size_t i = 0; i < kParamCount; ++i)
        if (GetOrderedId(i) == paramId) {
            role = i;
            break;
        }
    if (role == kParamCount)
        return;
    IParameterController* controller = GetParameterController(paramId);
    if (controller == nullptr)
        return;
    const auto zs = static_cast<float>(mZoomStart), ze = static_cast<float>(mZoomEnd);
    auto inside = [zs, ze](float v) { return zs <= v && v <= ze; };
    // Stores the new value even when no frame is asked for, so the loop points are current once
    // looping is switched on.
    auto follow = [&](float& stored, bool onlyInLoopMode) {
        const float v = controller->GetValue();
        if (v == stored)
            return;
        const float old = stored;
        stored = v;
        // The old position counts as well as the new one, otherwise a playhead leaving the zoom
        // window would stay on screen.
        if ((inside(old) || inside(v)) && (!onlyInLoopMode || mLoopMode != 0))
            RequestRepaint();
    };
    switch (role) {
    case kPlayhead: follow(mPlayhead, false); break;
    case kTrimStart: follow(mTrimStart, false); break;
    case kTrimStop: follow(mTrimStop, false); break;
    case kLoopStart: follow(mLoopStart, true); break;
    case kLoopStop: follow(mLoopStop, true); break;
    case kLoopMode: {
        const int mode = controller->GetValueIndex();
        if (mode == mLoopMode)
            return;
        const bool bothLooping = mode != 0 && mLoopMode != 0;
        mLoopMode = mode;
        // DrawBackground asks just whether the mode is 0, so a change between two looping modes
        // with a fade of at most 1 needs no frame.
        if (bothLooping && mLoopFade <= 1.0f)
            return;
        if (ze > mLoopStart && zs < mLoopStop)
            RequestRepaint();
        break;
    }
    case kLoopFade: {
        const float v = controller->GetValue();
        if (v == mLoopFade)
            return;
        if (mLoopMode != 0 && mLoopStop > zs && mLoopStop - mLoopFade < ze)
            RequestRepaint();
        mLoopFade = v;
        break;
    }
    case kReverse: {
        const bool reverse = controller->GetValueIndex() > 0;
        // The direction moves the fades to the other side of the loop points; a change asks for a
        // frame without testing the window.
        if (reverse != mReverse) {
            mReverse = reverse;
            RequestRepaint();
        }
        break;
    }
    default: break;
    }
}

namespace {
// The sampler view's role list is built when the module loads.
[[maybe_unused]] const bool kCreativeSamplerNamesBuilt = (CreativeSamplerVisualizer::ParamNames(), true);
}  // namespace

}  // namespace Korvane::JuceKorvaneLib
