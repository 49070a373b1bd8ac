/*
 * Blends the frames of a sample slot into 256 layers, paints them as stacked curves into a cached
 * image and draws a thicker strip for the current position over it in OpenGL. A sample or bounds
 * change runs RebuildLayers, which marks the image dirty. PaintBeforeContent then runs
 * RenderLayerImage, which publishes the curve points, and marks the strip so that PrepareHighlight
 * rebuilds it in the next OpenGL pass. A position change leaves the image alone and marks only the
 * strip. Sizes are read in pixels and become fractions in UpdateAfterChildrenLoading, so
 * ReadAttributes has to come first.
 */
#include "plugincommon/synth/controller/gui/WT3DVisualizer.h"

#include <algorithm>
#include <cmath>

#include <juce_opengl/juce_opengl.h>

#include "jucekorvanelib/DeclarativeUI/ParametersAttributes.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/graphics/AColour.h"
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

constexpr const char* k3DSource = "plugincommon/synth/src/controller/gui/WT3DVisualizer.cpp";
constexpr float k3DMaxFloat = 3.4028235e38f;

// The 4-point, 5th-order interpolation of a layer of 2048 samples at i + x;
// samples outside it count as 0.
float LayerValue(const float* s, int64_t i, float x)
{
    return JuceKorvaneLib::ISampleViewer::InterpolateAt(s, 2048, i, x);
}

// Clamps before converting, since an alpha outside 0 to 1 would not fit a byte. Halves round up:
// 0.1 gives 25.5 and so 26.
juce::uint8 LayerAlphaByte(float a)
{
    if (a <= 0.0f)
        return 0;
    if (a >= 1.0f)
        return 255;
    return static_cast<juce::uint8>(std::lround(a * 255.0f));
}

}  // namespace

// The Param enum indexes this list through GetOrderedId, so the order of the names and of the enum
// values must stay in step.
const std::vector<std::string>& WT3DVisualizer::ExpectedNames()
{
    static const std::vector<std::string> names(OscViewNames::kWT3DParams.begin(), OscViewNames::kWT3DParams.end());
    return names;
}

WT3DVisualizer* WT3DVisualizer::Create(const XmlNode* node, const std::string& title, MultiSampleMemory* memory,
                                       SShared& shared)
{
    ParamList params(JuceKorvaneLib::DeclarativeUI::GetParametersAttributes(node, title, shared));
    const uint64_t slot = JuceKorvaneLib::ReadListenSlot(node, shared);
    // Held by a unique_ptr until the attributes are read, so an exception from ReadAttributes
    // frees the view. The caller then owns the raw pointer that is returned.
    auto view = std::make_unique<WT3DVisualizer>(title, shared.mControllerGenerator, params, memory, slot);
    view->ReadAttributes(node, shared);
    return view.release();
}

// The layers get their full size here, filled with zeros, so that rendering before a sample
// arrives draws flat lines and never indexes an empty vector.
WT3DVisualizer::WT3DVisualizer(const std::string& name,
                               JuceKorvaneLib::DeclarativeUI::IParameterControllerGenerator* generator,
                               const ParamList& params, MultiSampleMemory* memory, uint64_t listenSlot)
    : SmartComponent(name),
      IViewControlledWithParamList(generator, this, params.WithParamNames(ExpectedNames())),
      Listener(memory, listenSlot),
      mLayers(kLayers, std::vector<float>(kFrameSize, 0.0f))
{
    SetOpenGLRendered(true);
}

WT3DVisualizer::~WT3DVisualizer() = default;

void WT3DVisualizer::ReadAttributes(const XmlNode* node, SShared& shared)
{
    const XmlNode* style = shared.GetStyle(node);
    const auto& constants = shared.mNumericConstants;
    auto number = [&](const char* name, float fallback) {
        return JuceKorvaneLib::GetAttributeValue<float>(name, node, style, fallback, constants, k3DMaxFloat);
    };
    // Margins and layer sizes are still pixels at this point. The -1 for the two layer sizes means
    // "not given" and lets UpdateAfterChildrenLoading choose its own fractions.
    mXMargin = number("padding-x", 0.0f);
    mYMargin = number("padding-y", 0.0f);
    mLayerWidth = number("wavetable-w", -1.0f);
    mLayerHeight = number("wavetable-h", -1.0f);
    mMinFrameSpacing = number("wt-min-frame-spacing", 6.0f);
    mAlpha = number("wt-alpha", 0.1f);
    // Falls back to the wt-alpha value, so mAlpha must be read before it; the highlight pair below
    // depends on the same order.
    mAlphaNoMorph = number("wt-alpha-no-morph", mAlpha);
    mAlphaHl = number("wt-alpha-hl", 0.3f);
    mAlphaHlNoMorph = number("wt-alpha-hl-no-morph", mAlphaHl);
    using JuceKorvaneLib::AColour;
    mLayerColour = AColour::GetColourAttribute("wt-color", node, style, mLayerColour, shared);
    mHighlightColour = AColour::GetColourAttribute("current-wt-color", node, style, mHighlightColour, shared);
    // The OpenGL pass reads the colour from this atomic copy, so it must be updated wherever
    // mHighlightColour changes.
    mHighlightArgb = mHighlightColour.getARGB();
}

const JuceKorvaneLib::AttributeDescriptionMap& WT3DVisualizer::GetAttributeDescriptions() const
{
    using V = WT3DVisualizer;
    // Built by the first call and then shared by all instances, so nothing that depends on one
    // instance may go into the map.
    static const JuceKorvaneLib::AttributeDescriptionMap map = [this] {
        JuceKorvaneLib::AttributeDescriptionMap m = SmartComponent::GetAttributeDescriptions();
        m.name = "wt-3d-visualizer";
        m.AddColourAccessors("wt-color", &V::GetLayerColourAttribute, &V::SetLayerColourAttribute);
        m.AddColourAccessors("current-wt-color", &V::GetHighlightColourAttribute, &V::SetHighlightColourAttribute);
        return m;
    }();
    return map;
}

void WT3DVisualizer::SetLayerColourAttribute(juce::Colour c)
{
    if (c == mLayerColour)
        return;
    mLayerColour = c;
    mImageDirty = true;
    repaint();
}

// The highlight colour is applied when the strip is drawn, so neither the cached image nor the
// strip geometry has to be rebuilt.
void WT3DVisualizer::SetHighlightColourAttribute(juce::Colour c)
{
    if (c == mHighlightColour)
        return;
    mHighlightColour = c;
    mHighlightArgb = c.getARGB();
    repaint();
    TriggerOpenGLRepaint();
}

// Turns the margin fractions into pixels for the current size. Margins wider than the component
// leave an inner size of 0, not a negative one.
void WT3DVisualizer::ComputeLayout()
{
    const float w = static_cast<float>(getWidth()), h = static_cast<float>(getHeight());
    mXOffset = w * mXMargin;
    mYOffset = h * mYMargin;
    mInnerWidth = std::max(0.0f, w - 2.0f * mXOffset);
    mInnerHeight = std::max(0.0f, h - 2.0f * mYOffset);
}

// Converts the pixel attributes to fractions so the picture scales with later resizes. With a
// width of 400, padding-x 20 becomes 0.05 and the inner width 360, so wavetable-w 180 becomes 0.5.
// It overwrites its own inputs and must run once per ReadAttributes: a second call would divide
// the fractions again.
void WT3DVisualizer::UpdateAfterChildrenLoading()
{
    const float w = static_cast<float>(getWidth()), h = static_cast<float>(getHeight());
    mXMargin = w > 0.0f ? mXMargin / w : 0.0f;
    mYMargin = h > 0.0f ? mYMargin / h : 0.0f;
    // The layer sizes are fractions of the inner area, so the layout has to be computed between
    // the margins and the lines below.
    ComputeLayout();
    mLayerWidth = mLayerWidth >= 0.0f && mInnerWidth > 0.0f ? mLayerWidth / mInnerWidth : 0.7f;
    mLayerHeight = mLayerHeight >= 0.0f && mInnerHeight > 0.0f ? mLayerHeight / mInnerHeight : 0.1f;
    mImageDirty = true;
    repaint();
}

void WT3DVisualizer::UpdateChildrenBounds()
{
    ComputeLayout();
    RebuildLayers();
}

void WT3DVisualizer::OnSampleChanged(uint64_t)
{
    RebuildLayers();
}

// Returns early when there is no memory, record, channel or whole frame; the layers and frame
// count of the previous sample then stay in place.
void WT3DVisualizer::RebuildLayers()
{
    if (mMemory == nullptr)
        return;
    const SampleSlotData* record = mMemory->GetSample(mListenedSlot);
    if (record == nullptr || record->channels == 0)
        return;
    // The record's sampleRate field carries the number of frames here. A channel of 5000 samples
    // holds two whole frames of 2048, so at most 2 are used even if the field says more.
    const uint64_t announced = static_cast<uint64_t>(record->sampleRate);
    // Only the frames the channel holds are read, whatever the rate field says.
    const uint64_t frames = std::min<uint64_t>(announced, record->left.size() / kFrameSize);
    if (frames == 0)
        return;
    mFrameCount = frames;
    // HighlightedLayer runs in the OpenGL pass and reads this atomic copy, while mFrameCount
    // serves the message thread.
    mHighlightFrames = frames;
    // Spreads the frames evenly over the layers: layer 0 is the first frame and layer 255 the
    // last. With 3 frames the step is 2/255, so layer 64 lies at about 0.502 and mixes 0.498 of
    // frame 0 with 0.502 of frame 1. A single frame gives a step of 0 and 256 equal layers.
    const float step = static_cast<float>(frames - 1) / 255.0f;
    float position = 0.0f;
    for (std::size_t layer = 0; layer < kLayers; ++layer) {
        const auto whole = static_cast<uint64_t>(position);
        // Both indices are clamped because the summed position can drift past the last frame, and
        // the upper neighbour of the last frame does not exist.
        const uint64_t lo = std::min<uint64_t>(frames - 1, whole);
        const uint64_t hi = std::min<uint64_t>(frames - 1, static_cast<uint64_t>(position + 1.0f));
        const float r = position - std::floor(position);
        const float* a = record->left.data() + lo * kFrameSize;
        const float* b = record->left.data() + hi * kFrameSize;
        std::vector<float>& out = mLayers[layer];
        for (std::size_t k = 0; k < kFrameSize; ++k)
            out[k] = (1.0f - r) * a[k] + r * b[k];
        position += step;
    }
    mImageDirty = true;
    repaint();
}

// A is the squared share of the inner height that the frames take up at the minimum spacing: 0 for
// one frame, 1 once they no longer fit. The frame layers fade from the highlight alpha to the
// plain one as A grows. With a height of 300, spacing 6 and 11 frames, A is (60/300)² = 0.04, and
// the default alphas give 0.3 - 0.2 * 0.04 = 0.292.
float WT3DVisualizer::HighlightAlpha() const
{
    const float F = static_cast<float>(mFrameCount), H = mInnerHeight, d = mMinFrameSpacing;
    float A = 0.0f;
    if (H > 0.0f && d > 0.0f) {
        A = d * std::min(F - 1.0f, H / d) / H;
        A *= A;
    }
    float a = mAlpha, b = mAlphaHl;
    if (!mMorph.load()) {
        a = mAlphaNoMorph + (mAlpha - mAlphaNoMorph) * A;
        b = mAlphaHlNoMorph + (mAlphaHl - mAlphaHlNoMorph) * A;
    }
    return b + (a - b) * A;
}

// Uses the same A as HighlightAlpha, but only without morphing, where the layers between frames
// move from the no-morph alpha towards mAlpha as the stack gets denser.
float WT3DVisualizer::LayerAlpha() const
{
    if (mMorph.load())
        return mAlpha;
    const float F = static_cast<float>(mFrameCount), H = mInnerHeight, d = mMinFrameSpacing;
    float A = 0.0f;
    if (H > 0.0f && d > 0.0f) {
        A = d * std::min(F - 1.0f, H / d) / H;
        A *= A;
    }
    return mAlphaNoMorph + (mAlpha - mAlphaNoMorph) * A;
}

void WT3DVisualizer::RenderLayerImage()
{
    // The image has the size of the scaled component, and the transform below lets the drawing
    // code keep using component units. PaintContent fits the image back into the component's
    // bounds.
    const float s = GetScaleFactor();
    const int iw = static_cast<int>(std::lround(static_cast<float>(getWidth()) * s));
    const int ih = static_cast<int>(std::lround(static_cast<float>(getHeight()) * s));
    mFrameLayers.clear();
    if (iw <= 0 || ih <= 0) {
        mImage = {};
        return;
    }
    juce::Image image(juce::Image::ARGB, iw, ih, true);
    juce::Graphics g(image);
    if (s != 1.0f)
        g.addTransform(juce::AffineTransform::scale(s));
    const juce::PathStrokeType stroke(1.0f, juce::PathStrokeType::beveled, juce::PathStrokeType::butt);
    const float w = mLayerWidth * mInnerWidth, h = mInnerHeight * mLayerHeight;
    // Layer 255 sits at the top right and layer 0 at the bottom left. In an inner area of 400 by
    // 200 with fractions 0.7 and 0.1, a curve is 280 wide and 20 high, and the back one starts 120
    // to the right of the front one.
    const float vstep = (mInnerHeight - h) / 256.0f;
    const auto n = static_cast<std::size_t>(std::max(0.0f, w));
    // One point per unit of width, stepping so that the curve spans the whole frame: a width of
    // 256 reads every eighth sample.
    const float sampleStep = w > 0.0f ? 2048.0f / w : 0.0f;
    const float highlight = HighlightAlpha(), other = LayerAlpha();
    const juce::Colour frameColour = mLayerColour.withAlpha(LayerAlphaByte(highlight));
    const juce::Colour layerColour = mLayerColour.withAlpha(LayerAlphaByte(other));
    // The subtraction is unsigned and relies on mFrameCount being at least 1, which its initial
    // value and RebuildLayers ensure.
    const float grow = static_cast<float>(mFrameCount - 1) / 255.0f;
    float t = -grow;
    std::array<std::vector<juce::Point<float>>, kLayers> points;
    for (std::size_t step = 0; step < kLayers; ++step) {
        // Goes from back to front so that nearer curves are painted over farther ones.
        const std::size_t layer = kLayers - 1 - step;
        const float* samples = mLayers[layer].data();
        std::vector<juce::Point<float>>& line = points[layer];
        line.resize(n);
        const float x0 = mXOffset + (mInnerWidth - w) * static_cast<float>(layer) / 255.0f;
        const float y0 = mYOffset + static_cast<float>(255 - layer) * vstep + h * 0.5f;
        float x = 0.0f;
        for (std::size_t j = 0; j < n; ++j) {
            const float fi = std::floor(x);
            const float value = LayerValue(samples, static_cast<int64_t>(fi), x - fi);
            line[j] = {x0 + static_cast<float>(j), y0 - h * 0.5f * value};
            x += sampleStep;
        }
        // A layer counts as a frame when t passes a whole number. Starting at -grow makes the back
        // layer count whenever there is more than one frame. With 256 frames grow is 1 and every
        // layer counts; with one frame t stays at 0 and none does.
        const float before = std::floor(t);
        t += grow;
        const bool isFrame = std::floor(t) != before;
        if (isFrame)
            mFrameLayers.push_back(layer);
        if (line.empty())
            continue;
        juce::Path path;
        path.startNewSubPath(line.front());
        for (std::size_t j = 1; j < n; ++j)
            path.lineTo(line[j]);
        g.setColour(isFrame ? frameColour : layerColour);
        g.strokePath(path, stroke);
    }
    {
        // The points are built in a local array, so the lock covers only the move and the OpenGL
        // pass never waits for the drawing.
        const std::lock_guard<std::mutex> lock(mPointsMutex);
        mLayerPoints = std::move(points);
    }
    mImage = image;
}

std::vector<juce::Point<float>> WT3DVisualizer::GetLayerPoints(std::size_t i) const
{
    const std::lock_guard<std::mutex> lock(mPointsMutex);
    return mLayerPoints[i];
}

void WT3DVisualizer::PaintBeforeContent()
{
    if (!mImageDirty)
        return;
    RenderLayerImage();
    mImageDirty = false;
    // Set after RenderLayerImage has published the new points. Set earlier, the OpenGL pass could
    // clear the flag while still copying the old ones.
    mStripDirty = true;
    TriggerOpenGLRepaint();
}

void WT3DVisualizer::PaintContent(juce::Graphics& g)
{
    if (mImage.isValid())
        g.drawImage(mImage, juce::Rectangle<float>(0.0f, 0.0f, static_cast<float>(getWidth()),
                                                   static_cast<float>(getHeight())));
}

// With morphing the layer follows the position smoothly; without it, it jumps from frame to frame.
// For 4 frames at position 0.5, morphing gives 1.5/3 * 255 = 127 after truncation, and stepping
// gives frame 2, layer 170. One frame returns early, as F - 1 would be a zero divisor.
std::size_t WT3DVisualizer::HighlightedLayer() const
{
    const uint64_t frames = mHighlightFrames.load();
    if (frames <= 1)
        return 0;
    const float F = static_cast<float>(frames), p = mPosition.load();
    const float e = mMorph.load() ? (F - 1.0f) * p : std::min(std::floor(F * p), F - 1.0f);
    const float layer = e / (F - 1.0f) * 255.0f;
    return static_cast<std::size_t>(std::clamp(layer, 0.0f, 255.0f));
}

void WT3DVisualizer::PrepareHighlight()
{
    // The flag is cleared before the state is read, so a change that arrives during the rebuild
    // marks it again for the next pass.
    if (!mStripDirty.exchange(false))
        return;
    const std::size_t layer = HighlightedLayer();
    std::vector<juce::Point<float>> line;
    {
        const std::lock_guard<std::mutex> lock(mPointsMutex);
        line = mLayerPoints[layer];
    }
    mStrip.clear();
    if (line.size() >= 2)
        GLU::ComputePolylineStrip(line, 3.0f * GetScaleFactor(), mStrip);
}

void WT3DVisualizer::RenderOpenGLContent()
{
    JuceKorvaneLib::RootRenderContext* ctx = GetRenderContext();
    if (ctx == nullptr)
        return;
    PrepareHighlight();
    if (mStrip.empty())
        return;
    ctx->SetShader(JuceKorvaneLib::RootRenderContext::kDefaultShader);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Puts the origin at the top left with y downwards, matching the coordinates that
    // RenderLayerImage stored, so the points need no conversion.
    glOrtho(0, getWidth(), getHeight(), 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    const juce::Colour c(mHighlightArgb.load());
    glColor4f(c.getFloatRed(), c.getFloatGreen(), c.getFloatBlue(), c.getFloatAlpha());
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, mStrip.data());
    // The strip holds x and y in turn, hence half as many vertices as floats.
    glDrawArrays(GL_TRIANGLE_STRIP, 0, static_cast<GLsizei>(mStrip.size() / 2));
    glDisableClientState(GL_VERTEX_ARRAY);
    GLU::CheckGLError(k3DSource, __LINE__);
}

void WT3DVisualizer::UpdateViewFromModel(int paramId)
{
    // An unbound parameter has the id -1, and the checks below keep a paramId of -1 from matching
    // it.
    const int mod = GetOrderedId(kFrameIndexMod), morph = GetOrderedId(kMorph);
    if (paramId == mod && mod != -1) {
        const float v = GetParameterController(paramId)->GetValue();
        if (v != mPosition.load()) {
            mPosition = v;
            mStripDirty = true;
            TriggerOpenGLRepaint();
        }
    } else if (paramId == morph && morph != -1) {
        const bool on = GetParameterController(paramId)->GetValue() > 0.5f;
        if (on != mMorph.load()) {
            mMorph = on;
            // Morphing changes the layer alphas, so the image has to be painted again, whereas a
            // new position only moves the highlight.
            mImageDirty = true;
            mStripDirty = true;
            repaint();
        }
    }
}

void WT3DVisualizer::mouseDown(const juce::MouseEvent& e)
{
    SmartComponent::mouseDown(e);
    mLastMouse = e.position.roundToInt();
    e.source.enableUnboundedMouseMovement(true, false);
}

void WT3DVisualizer::mouseDrag(const juce::MouseEvent& e)
{
    SmartComponent::mouseDrag(e);
    const int id = GetOrderedId(kFrameIndex);
    if (id == -1)
        return;
    // A drag of 600 pixels covers the whole range and upward raises the value: 60 pixels up add
    // 0.1. Each event adds only the movement since the last one, so mLastMouse must be updated at
    // the end.
    const float delta = (static_cast<float>(mLastMouse.y) - e.position.y) / 600.0f;
    SetParamValue(id, std::clamp(GetParameterController(id)->GetValue() + delta, 0.0f, 1.0f), true);
    mLastMouse = e.position.roundToInt();
}

void WT3DVisualizer::mouseUp(const juce::MouseEvent& e)
{
    SmartComponent::mouseUp(e);
    RestoreMousePosition(e);
}

}  // namespace Korvane::PluginCommon
