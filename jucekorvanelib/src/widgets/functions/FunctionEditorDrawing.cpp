// How the function editor is drawn: the painted grid and loop markers, the
// curve and the playback marker in the OpenGL pass, and the display state
// the message thread publishes for that pass.
#include <algorithm>
#include <chrono>
#include <cmath>

#include <juce_opengl/juce_opengl.h>

#include "jucekorvanelib/graphics/OpenGLGraphicalUtility.h"
#include "jucekorvanelib/graphics/RootRenderContext.h"
#include "jucekorvanelib/widgets/functions/FunctionEditor.h"

namespace Korvane::JuceKorvaneLib {

namespace {

using namespace juce::gl;

// Steady clock rather than wall time, so the differences taken from it never go negative when the
// system time is changed.
int64_t SteadyNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Scales the colour's existing alpha instead of replacing it, so a translucent grid colour stays
// proportionally fainter. An alpha of 255 with factor 0.35 gives 89; the cap at 255 keeps a factor
// above 1 from wrapping in the 8-bit cast.
juce::Colour WithAlphaFactor(juce::Colour c, float factor)
{
    const int alpha = std::min(255, juce::roundToInt(static_cast<float>(c.getAlpha()) * factor));
    return c.withAlpha(static_cast<juce::uint8>(alpha));
}

}  // namespace

// ---- painting -------------------------------------------------------------------------------

juce::Colour FunctionEditor::GridLineColour(juce::Colour grid, unsigned i, unsigned n)
{
    // Under 12 columns no line is dimmed. From 12 on, lines at the group step (3, 4 or 8) keep the
    // full colour and those between are faded.
    if (n < 12)
        return grid;
    if (n == 12)
        return i % 3 == 0 ? grid : WithAlphaFactor(grid, 0.35f);
    if (n == 16)
        return i % 4 == 0 ? grid : WithAlphaFactor(grid, 0.35f);
    if (n == 32) {
        if (i % 8 == 0)
            return grid;
        return WithAlphaFactor(grid, i % 4 == 0 ? 0.675f : 0.35f);
    }
    return i % 8 == 0 ? grid : WithAlphaFactor(grid, 0.35f);
}

// The grid goes on after the base content, so it lies over whatever the base class paints.
void FunctionEditor::PaintContent(juce::Graphics& g)
{
    SmartComponent::PaintContent(g);
    PaintGrid(g);
}

void FunctionEditor::PaintGrid(juce::Graphics& g)
{
    const float wi = InnerWidth(), hi = InnerHeight(), m = mMargin, h = mHeight;
    // At least one column and one row, because both counts are divisors below.
    const unsigned n = std::max(mColumns, 1u), r = std::max(mRows, 1u);
    const juce::Colour grid(gridColour);
    for (unsigned i = 0; i <= n; ++i) {
        g.setColour(GridLineColour(grid, i, n));
        g.drawRect(juce::Rectangle<float>(static_cast<float>(i) * wi / static_cast<float>(n) + m, m, 2.0f, hi), 1.0f);
    }
    // No colour is set here: the borders and the bipolar centre line use the one left by the last
    // column line, so moving this block changes their shade.
    g.drawRect(juce::Rectangle<float>(m, m, wi, 2.0f), 1.0f);
    g.drawRect(juce::Rectangle<float>(m, h - m, wi, 2.0f), 1.0f);
    if (mBipolar)
        g.drawRect(juce::Rectangle<float>(m, hi / 2.0f + m, wi, 2.0f), 1.0f);
    g.setColour(WithAlphaFactor(grid, 0.35f));
    // Starts at 1 and stops before r because the top and bottom edges are already drawn; a single
    // row adds nothing.
    for (unsigned j = 1; j < r; ++j)
        g.drawRect(juce::Rectangle<float>(m, static_cast<float>(j) * hi / static_cast<float>(r) + m, wi, 2.0f), 1.0f);
}

// Draws the markers of the current mode before the base class call, so they lie beneath what the
// base paints. An envelope shows a line at the end pin only, a loopable function shows both pins.
// These modes need the pins to exist, as they are dereferenced without a check.
void FunctionEditor::PaintDebugBounds(juce::Graphics& g)
{
    if (mMode == kEnvelope && !mPoints.empty()) {
        const float x = static_cast<float>(mEndPin->getX()) + mMargin - std::max(mPinLineSize / 2.0f, 1.0f);
        g.setColour(mPinColour);
        g.fillRect(juce::Rectangle<float>(x, mMargin, mPinLineSize, mHeight - 2.0f * mMargin));
    } else if (mMode == kLoopable && !mPoints.empty()) {
        PaintLoop(*mStartPin, *mEndPin, g, mHeight - 2.0f * mMargin,
                  (2.0f * mMargin - static_cast<float>(mStartPin->getHeight())) / 2.0f);
    }
    SmartComponent::PaintDebugBounds(g);
}

// ---- playback marker ---------------------------------------------------------------------------

std::optional<juce::Rectangle<float>> FunctionEditor::FeedbackPosition(int channel) const
{
    const int c = channel == 2 ? 1 : 0;
    const int k = mFeedbackSegment[c];
    const int count = static_cast<int>(mPoints.size());
    if (k <= 0 || k > count)
        return std::nullopt;
    const FunctionPoint& start = mPoints[static_cast<std::size_t>(k - 1)];
    const float x0 = start.x, y0 = start.y;
    float x1, y1;
    if (k < count) {
        x1 = mPoints[static_cast<std::size_t>(k)].x;
        y1 = mPoints[static_cast<std::size_t>(k)].y;
    } else {
        // The last segment leads back to the first point, placed one inner width further right.
        // With width 400, margin 20, first point at 50 and last at 350, it ends at 360 + 50 = 410.
        x1 = mWidth - 2.0f * mMargin + mPoints.front().x;
        y1 = mPoints.front().y;
    }
    float x = x0 + (x1 - x0) * mFeedbackPhase[c];
    float y;
    // The ends are answered directly, so the curve is evaluated only strictly inside a segment; a
    // vertical segment, where x0 equals x1, takes the height of its end.
    if (x0 == x1 || x == x1)
        y = y1;
    else if (x == x0)
        y = y0;
    else
        y = mPoints.EvaluateSegment(x0, y0, x1, y1, x, mPoints.ClampTension(start.Tension()));
    // Brings a position in the wrapping segment back into the drawing area by one inner width. In
    // the example above, phase 0.75 gives x = 395, past the right edge at 380, so the marker shows
    // at 35.
    if (x > std::ceil(mWidth - mMargin))
        x = x + 2.0f * mMargin - mWidth;
    else if (x < mMargin)
        x = mWidth - 2.0f * mMargin + x;
    const float d = mPoints.mScale * static_cast<float>(pointSize) * 0.5f;
    return juce::Rectangle<float>(x - d / 2.0f, y - d / 2.0f, d, d);
}

// Stores each marker's centre and segment number for the OpenGL pass. A hidden marker is published
// as segment 0, which the pass tests before using the position.
void FunctionEditor::PublishFeedback()
{
    const auto one = [this](int channel, std::atomic<float>& x, std::atomic<float>& y, std::atomic<int>& segment) {
        const auto marker = FeedbackPosition(channel);
        x = marker ? marker->getCentreX() : 0.0f;
        y = marker ? marker->getCentreY() : 0.0f;
        segment = marker ? mFeedbackSegment[channel == 2 ? 1 : 0] : 0;
    };
    one(1, mFeedbackX0, mFeedbackY0, mShownSegment0);
    // The tracer's feedback switch follows the engine's segment number, also
    // when that number runs past the points (no marker then).
    mFeedbackOn = mFeedbackSegment[0] > 0;
    if (stereoFeedback)
        one(2, mFeedbackX1, mFeedbackY1, mShownSegment1);
    // Requested last, so the frame it causes finds the new values already stored.
    TriggerOpenGLRepaint();
}

// ---- display state --------------------------------------------------------------------------

void FunctionEditor::MarkPolylineDirty()
{
    mPolylineDirty = true;
    triggerAsyncUpdate();
}

void FunctionEditor::handleAsyncUpdate()
{
    PublishDisplayState();
}

void FunctionEditor::PublishDisplayState()
{
    const int64_t begin = SteadyNs();
    // Without a size nothing can be sampled. The flag then stays set, and the first later call
    // with a valid size does the work.
    if (mPolylineDirty && mWidth > 0.0f && mHeight > 0.0f) {
        std::vector<float> vertices;
        mPoints.BuildPolyline(mWidth, mHeight, mMargin, vertices);
        ++mPolylineBuilds;
        mPolylineDirty = false;
        // Taken only after sampling, so the OpenGL thread waits for a swap and not for the curve
        // to be built. Being declared after the vector, the lock is also released before the old
        // vertices are freed.
        const std::lock_guard<std::mutex> lock(mDisplayMutex);
        mPublishedVertexCount = static_cast<int>(vertices.size() / 2);
        mPublishedVertices.swap(vertices);
        // The new number tells the OpenGL pass to copy the vertices again. A lasso change needs no
        // new number, as the pass copies the lasso every frame.
        ++mPublishedVersion;
        mPublishedLasso = mLasso;
    } else {
        const std::lock_guard<std::mutex> lock(mDisplayMutex);
        mPublishedLasso = mLasso;
    }
    mShownWidth = mWidth;
    mShownHeight = mHeight;
    mShownScale = mPoints.mScale;
    mShownCurveColour = curveColour;
    mShownBipolar = mBipolar;
    // The marker sits on the curve, so it is recomputed from the current points and size; this
    // also requests the repaint.
    PublishFeedback();
    mUpdateNs += static_cast<uint64_t>(SteadyNs() - begin);
}

// Message thread only. A pending update is cancelled because the direct call does its work. While
// the editor has no size, the result is the previously published curve, empty at first.
std::vector<float> FunctionEditor::GetPublishedPolyline()
{
    if (mPolylineDirty) {
        cancelPendingUpdate();
        PublishDisplayState();
    }
    const std::lock_guard<std::mutex> lock(mDisplayMutex);
    return mPublishedVertices;
}

// ---- OpenGL pass ------------------------------------------------------------------------------

FunctionEditor::TracerUniforms FunctionEditor::ComputeUniforms() const
{
    TracerUniforms u;
    const float s = mShownScale.load(), w = mShownWidth.load();
    // The lower bound keeps the line at least one unit thick: scale 1 gives 2.4, scale 0.25 would
    // give 0.6 and becomes 1.
    u.thickness = std::max(s * 3.0f * 0.8f, 1.0f);
    u.glowSize = s * 10.0f * 0.6f;
    u.looped = edgeContinuity ? 1 : 0;
    u.bipolar = mShownBipolar.load() ? 1 : 0;
    u.curveFeedback = mFeedbackOn.load() ? 1 : 0;
    // A negative width, the default, selects a tenth of the editor's width: 40 for a width of 400.
    // Other values are scaled with the editor.
    u.feedbackWidth = feedbackWidth < 0.0f ? std::max(w * 0.1f, 1.0f) : std::max(s * feedbackWidth, 1.0f);
    u.feedbackX0 = mShownSegment0.load() > 0 ? std::floor(mFeedbackX0.load()) : 0.0f;
    u.feedbackX1 = stereoFeedback && mShownSegment1.load() > 0 ? mFeedbackX1.load() : 0.0f;
    // The point marker is drawn by RenderCurve as a separate shape, so the shader receives type 0
    // for it.
    u.feedbackType = feedbackType == kPoint ? 0 : feedbackType;
    u.stereo = stereoFeedback ? 1 : 0;
    u.marginBottom = s * static_cast<float>(pointSize) * 0.43f;
    return u;
}

// Handed to DrawSegments as a callback, so RenderCurve must advance mTime before it draws.
void FunctionEditor::SetShaderUniforms(juce::OpenGLShaderProgram& program)
{
    const TracerUniforms u = ComputeUniforms();
    const juce::Colour curve(mShownCurveColour.load()), feedback(feedbackColour);
    program.setUniform("time", mTime);
    program.setUniform("looped", static_cast<GLint>(u.looped));
    program.setUniform("thickness", u.thickness);
    program.setUniform("glow_size", u.glowSize);
    program.setUniform("fill_under_curve", static_cast<GLint>(1));
    program.setUniform("alpha_fill", static_cast<GLint>(1));
    program.setUniform("bipolar", static_cast<GLint>(u.bipolar));
    program.setUniform("color", curve.getFloatRed(), curve.getFloatGreen(), curve.getFloatBlue(),
                       curve.getFloatAlpha());
    program.setUniform("curve_feedback", static_cast<GLint>(u.curveFeedback));
    program.setUniform("fill_feedback", static_cast<GLint>(u.curveFeedback));
    program.setUniform("feedback_width", u.feedbackWidth);
    program.setUniform("feedback_x0", u.feedbackX0);
    program.setUniform("feedback_x1", u.feedbackX1);
    program.setUniform("feedback_color", feedback.getFloatRed(), feedback.getFloatGreen(), feedback.getFloatBlue(),
                       feedback.getFloatAlpha());
    program.setUniform("feedback_type", static_cast<GLint>(u.feedbackType));
    program.setUniform("stereo", static_cast<GLint>(u.stereo));
    program.setUniform("margin_bottom", u.marginBottom);
    program.setUniform("vintage_curve_color", static_cast<GLint>(0));
}

void FunctionEditor::OpenGLContextCreated()
{
    // Zero means no previous frame, so the time spent without a context is not added to the
    // animation time.
    mPreviousFrameNs = 0;
    SmartComponent::OpenGLContextCreated();
}

void FunctionEditor::RenderOpenGLContent()
{
    RenderCurve();
}

void FunctionEditor::RenderCurve()
{
    const int64_t begin = SteadyNs();
    RootRenderContext* ctx = GetRenderContext();
    if (ctx == nullptr)
        return;
    juce::Rectangle<float> lasso;
    {
        const std::lock_guard<std::mutex> lock(mDisplayMutex);
        // Copies the curve only when a new one was published; later frames reuse the private copy.
        // The initial render version differs from the published one, so the first pass copies too.
        if (mRenderVersion != mPublishedVersion) {
            mRenderVertices = mPublishedVertices;
            mRenderVersion = mPublishedVersion;
            mRenderPoints.resize(mRenderVertices.size() / 2);
            for (std::size_t i = 0; i < mRenderPoints.size(); ++i)
                mRenderPoints[i] = {mRenderVertices[2 * i], mRenderVertices[2 * i + 1]};
        }
        lasso = mPublishedLasso;
    }
    const int count = static_cast<int>(mRenderVertices.size() / 2);
    // Without a curve the lasso and markers are skipped as well, and the frame is not counted.
    if (count == 0)
        return;
    const float w = mShownWidth.load(), h = mShownHeight.load(), s = mShownScale.load();
    ctx->SetShader(kTracerShader);
    juce::OpenGLShaderProgram* program = ctx->GetCurrentProgram();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Puts the origin at the bottom left, while component coordinates start at the top. Lasso and
    // markers are therefore flipped with h - y below.
    glOrtho(0, w, 0, h, -w, w);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    const int64_t now = SteadyNs();
    if (mPreviousFrameNs != 0)
        mTime += static_cast<float>((now - mPreviousFrameNs) / 1000) * 0.000001f;
    mPreviousFrameNs = now;
    const TracerUniforms u = ComputeUniforms();
    OpenGLGraphicalUtility::DrawSegments(
        mRenderPoints, count, static_cast<int>(std::ceil(u.glowSize)), juce::Rectangle<float>(0.0f, 0.0f, w, h),
        [this](juce::OpenGLShaderProgram& p) { SetShaderUniforms(p); }, program);
    // The tracer must be released before the lasso, since glColor4f and glRectf rely on the fixed
    // pipeline with no program bound.
    ctx->SetShader(RootRenderContext::kDefaultShader);
    glUseProgram(0);
    if (lasso.getWidth() > 0.0f && lasso.getHeight() > 0.0f) {
        glColor4f(1.0f, 1.0f, 1.0f, 0.5f);
        // With h = 200, a lasso from y = 30 to 80 is drawn between 170 and 120.
        glRectf(lasso.getX(), h - lasso.getY(), lasso.getRight(), h - lasso.getBottom());
    }
    if (feedbackType == kPoint) {
        // At scale 1 the default size of 35 gives a side of 17.5, so each half extent is 8.75.
        const float side = s * static_cast<float>(feedbackPointSize) * 0.5f;
        const auto marker = [&](int segment, float x, float y) {
            if (segment > 0)
                OpenGLGraphicalUtility::DrawRoundShape({x, h - y}, side / 2.0f, side / 2.0f,
                                                       juce::Colour(feedbackColour));
        };
        marker(mShownSegment0.load(), mFeedbackX0.load(), mFeedbackY0.load());
        if (stereoFeedback)
            marker(mShownSegment1.load(), mFeedbackX1.load(), mFeedbackY1.load());
    }
    mRenderNs += static_cast<uint64_t>(SteadyNs() - begin);
    ++mRenders;
}

}  // namespace Korvane::JuceKorvaneLib
