/*
 * Turns two parameters into a curve and draws it in the OpenGL pass. UpdateViewFromModel and
 * UpdateChildrenBounds store the shape, amount and layout and raise mDirty; RenderOpenGLContent
 * then has PrepareFrame rebuild the samples, stroke and fill before drawing them. Subclasses
 * supply the curve formula, the layout and the gradient's look. mMutex guards the layout and the
 * built geometry, and since it is not recursive, Layout and RebuildCurve run with it held and must
 * not take it again. Dragging writes a third parameter and does not touch the curve directly.
 */
#include "jucekorvanelib/widgets/filterscreens/EnvelopeShapeScreen.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <juce_opengl/juce_opengl.h>

#include "basictools/CException.h"
#include "basictools/StringTools.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilderUtils.h"
#include "jucekorvanelib/graphics/OpenGLGraphicalUtility.h"
#include "jucekorvanelib/graphics/RootRenderContext.h"

namespace Korvane::JuceKorvaneLib {

using DeclarativeUI::SShared;

namespace {
constexpr const char* kShapeSource = "jucekorvanelib/src/widgets/filterscreens/EnvelopeShapeScreen.cpp";
}  // namespace

const std::vector<std::string>& EnvelopeShapeScreen::ParamNames()
{
    // The order matches the Param enum, whose values serve as indices in GetOrderedId.
    static const std::vector<std::string> names = {"env-type", "env-param", "env-param-cont"};
    return names;
}

// An empty result means the attribute is absent, which the constructor takes as a request for its
// default order. The check covers the number of entries, not their values, and atoi reads a piece
// that is not a number as 0.
std::vector<int> EnvelopeShapeScreen::ReadShapeOrder(const XmlNode* node, SShared& shared, int shapeCount,
                                                     const std::string& message, const char* location, int line)
{
    const XmlAttribute* a = FindAttribute("shape-order", node, shared.GetStyle(node));
    if (a == nullptr)
        return {};
    const std::string text = shared.ResolveText(DeclarativeUI::AttributeText(a), shared.mStringConstants);
    std::vector<std::string> pieces;
    SplitString(text, pieces, ",");
    std::vector<int> order;
    for (const std::string& piece : pieces)
        order.push_back(std::atoi(piece.c_str()));
    if (order.empty() || static_cast<int>(order.size()) > shapeCount)
        throw CException(message, location, line);
    return order;
}

// The order in use must have at least one entry, because UpdateViewFromModel indexes it with
// size() - 1 as the upper limit. An empty `order` therefore falls back to `defaultOrder`.
EnvelopeShapeScreen::EnvelopeShapeScreen(const std::string& title,
                                         DeclarativeUI::IParameterControllerGenerator* generator,
                                         const DeclarativeUI::ParamList& params, std::vector<int> defaultOrder,
                                         const std::vector<int>& order)
    : SmartComponent(title),
      IViewControlledWithParamList(generator, this, params.WithParamNames(ParamNames())),
      mShapeOrder(order.empty() ? std::move(defaultOrder) : order)
{
    SetOpenGLRendered(true);
}

EnvelopeShapeScreen::~EnvelopeShapeScreen() = default;

// ---------------------------------------------------------------- parameters

void EnvelopeShapeScreen::UpdateViewFromModel(int paramId)
{
    // GetOrderedId gives -1 for a parameter the element lacks, so an id of -1 would otherwise
    // match a missing parameter below.
    if (paramId == -1)
        return;
    if (paramId == GetOrderedId(kEnvParam)) {
        const float v = GetParameterController(paramId)->GetValue();
        if (v != mAmount.load()) {
            // The amount is stored before the flag is raised. The other way round, the OpenGL pass
            // could clear the flag and rebuild with the old amount.
            mAmount = v;
            mDirty = true;
        }
        return;
    }
    if (paramId == GetOrderedId(kEnvType)) {
        DeclarativeUI::IParameterController* c = GetParameterController(paramId);
        const int count = std::max(1, c->GetNbValues());
        // Splits 0 to 1 into equal steps: with 4 values, 0.5 gives step 2, and 1.0 gives 4, which
        // the clamp brings back to 3.
        const int step = std::clamp(static_cast<int>(static_cast<float>(count) * c->GetValue()), 0, count - 1);
        // A parameter with more steps than the order has entries takes the last entry.
        const std::size_t index = std::min(static_cast<std::size_t>(step), mShapeOrder.size() - 1);
        const int shape = mShapeOrder[index];
        if (shape != mShapeNumber.load()) {
            {
                // The shape and its layout change under one lock, so a rebuild can't combine the
                // new shape with the old baseline and height.
                const std::lock_guard<std::mutex> lock(mMutex);
                mShapeNumber = shape;
                Layout(mHeight, shape, mYOffset, mYScale);
            }
            mDirty = true;
        }
    }
    if (mDirty.load())
        TriggerOpenGLRepaint();
}

void EnvelopeShapeScreen::UpdateAfterChildrenLoading()
{
    // The curve starts from the parameters' current values.
    for (std::size_t p : {kEnvType, kEnvParam})
        if (GetOrderedId(p) != -1)
            UpdateViewFromModel(GetOrderedId(p));
    // UpdateViewFromModel flags changes only. Parameters that equal the initial amount 0 and shape
    // 0 would leave the flag down and the first curve unbuilt.
    mDirty = true;
}

void EnvelopeShapeScreen::UpdateChildrenBounds()
{
    {
        const std::lock_guard<std::mutex> lock(mMutex);
        mWidth = getWidth();
        mHeight = static_cast<float>(getHeight());
        mScale = GetScaleFactor();
        Layout(mHeight, mShapeNumber.load(), mYOffset, mYScale);
        // The margin keeps the curve's ends off the widget's edges. At width 200 and scale 1 it is
        // 3 on both sides, leaving a curve width of 194; a very narrow widget gives a width of 0
        // or less, which RebuildCurve checks for.
        mStart = std::max(1.0f, 3.0f * mScale);
        mCurveWidth = static_cast<float>(mWidth) - 2.0f * mStart;
    }
    mDirty = true;
}

float EnvelopeShapeScreen::GetYOffset()
{
    const std::lock_guard<std::mutex> lock(mMutex);
    return mYOffset;
}

float EnvelopeShapeScreen::GetYScale()
{
    const std::lock_guard<std::mutex> lock(mMutex);
    return mYScale;
}

// ---------------------------------------------------------------- curve

bool EnvelopeShapeScreen::PrepareFrame()
{
    if (!mDirty.load())
        return false;
    const std::lock_guard<std::mutex> lock(mMutex);
    // Cleared before the rebuild, so an amount that arrives while the curve is being computed
    // raises the flag again and the next frame picks it up.
    mDirty = false;
    RebuildCurve();
    return true;
}

void EnvelopeShapeScreen::RebuildCurve()
{
    const int shape = mShapeNumber.load();
    const float a = mAmount.load(), m = mStart, w = mCurveWidth;
    mSamples.clear();
    // The upper bound is included, so width 200 gives 201 samples. Columns in the margins keep f
    // at 0 and lie on the baseline; with a margin of 3 and a curve width of 194, column 100 has t
    // = 97 / 194 = 0.5.
    for (int xi = 0; xi <= mWidth; ++xi) {
        const float x = static_cast<float>(xi);
        float f = 0.0f;
        if (w > 0.0f && x >= m && x <= m + w)
            f = ShapeValue(shape, a, (x - m) / w, x, w);
        mSamples.push_back({x, f * mYScale + mYOffset});
    }
    OpenGLGraphicalUtility::ComputePolylineStrip(mSamples, 3.0f * mScale, mStroke);
    mFill.clear();
    for (const auto& p : mSamples) {
        mFill.push_back(p.x);
        mFill.push_back(p.y);
    }
    // Closes the polygon at the left end of the baseline. The first and last samples fall in the
    // margins, so the outline already starts and ends at that height.
    mFill.push_back(0.0f);
    mFill.push_back(mYOffset);
}

std::vector<juce::Point<float>> EnvelopeShapeScreen::GetSamples()
{
    const std::lock_guard<std::mutex> lock(mMutex);
    return mSamples;
}

std::vector<float> EnvelopeShapeScreen::GetFillPolygon()
{
    const std::lock_guard<std::mutex> lock(mMutex);
    return mFill;
}

std::vector<float> EnvelopeShapeScreen::GetStrokeVertices()
{
    const std::lock_guard<std::mutex> lock(mMutex);
    return mStroke;
}

// ---------------------------------------------------------------- drawing

juce::Colour EnvelopeShapeScreen::FillColour() const
{
    return GetCurrentDrawable().GetForeground().GetColour();
}

void EnvelopeShapeScreen::PaintContent(juce::Graphics& g)
{
    (void)g;  // drawn in the OpenGL pass only
}

void EnvelopeShapeScreen::RenderOpenGLContent()
{
    using namespace juce::gl;
    RootRenderContext* ctx = GetRenderContext();
    // Returning before PrepareFrame leaves the dirty flag up, so the rebuild still happens once
    // there is a context.
    if (ctx == nullptr)
        return;
    PrepareFrame();
    const juce::Colour c = FillColour();
    const float W = static_cast<float>(getWidth()), H = static_cast<float>(getHeight());
    ctx->SetShader(RootRenderContext::kDefaultShader);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Puts y = 0 at the bottom, matching the samples, whose y grows upwards.
    glOrtho(0, W, 0, H, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

    // Taken only after PrepareFrame has released the same mutex; locking earlier would deadlock.
    // It is held through the drawing because the fill and stroke vectors are read there.
    const std::lock_guard<std::mutex> lock(mMutex);
    // The gradient under the curve: a rectangle over the full width fading
    // from the top alpha at the top line to 0 at the baseline, drawn only
    // inside the fill polygon.
    const float top = mYOffset + mYScale, bottom = mYOffset;
    using OpenGLGraphicalUtility::ColouredVertex;
    const juce::Colour faded = c.withAlpha(static_cast<juce::uint8>(0)), strong = c.withAlpha(TopAlpha());
    mGradient = {ColouredVertex::At(0.0f, bottom, faded), ColouredVertex::At(W, bottom, faded),
                 ColouredVertex::At(0.0f, top, strong), ColouredVertex::At(W, top, strong)};
    OpenGLGraphicalUtility::DrawThroughStencil(
        mFill, [this] { OpenGLGraphicalUtility::DrawColouredVertices(mGradient, GradientMode()); }, GL_TRIANGLE_FAN);
    if (mStroke.size() >= 4) {
        glColor4ub(c.getRed(), c.getGreen(), c.getBlue(), c.getAlpha());
        glEnableClientState(GL_VERTEX_ARRAY);
        glVertexPointer(2, GL_FLOAT, 0, mStroke.data());
        // mStroke holds x and y in turn, so the vertex count is half its size.
        glDrawArrays(GL_TRIANGLE_STRIP, 0, static_cast<GLsizei>(mStroke.size() / 2));
        glDisableClientState(GL_VERTEX_ARRAY);
    }
    OpenGLGraphicalUtility::CheckGLError(kShapeSource, __LINE__);
}

// ---------------------------------------------------------------- mouse

void EnvelopeShapeScreen::mouseDown(const juce::MouseEvent& e)
{
    mLastMouse = e.position.roundToInt();
    // Lets the drag go on past the screen edge; mouseUp turns it off again.
    e.source.enableUnboundedMouseMovement(true);
}

void EnvelopeShapeScreen::mouseDrag(const juce::MouseEvent& e)
{
    const auto p = e.position.roundToInt();
    // The step since the last event, positive upwards: moving up 60 pixels adds 60 / 600 = 0.1.
    const float d = static_cast<float>(mLastMouse.y - p.y) / kDragFullScale;
    // Updated even when there is no parameter to write, so each event measures from the one before
    // it.
    mLastMouse = p;
    // Without its parameter the drag has nothing to write.
    const int id = GetOrderedId(kEnvParamCont);
    if (id == -1)
        return;
    const float v = std::clamp(GetParameterController(id)->GetValue() + d, 0.0f, 1.0f);
    SetParamValue(id, v, false);
}

void EnvelopeShapeScreen::mouseUp(const juce::MouseEvent& e)
{
    e.source.enableUnboundedMouseMovement(false);
    RestoreMousePosition(e);
}

}  // namespace Korvane::JuceKorvaneLib
