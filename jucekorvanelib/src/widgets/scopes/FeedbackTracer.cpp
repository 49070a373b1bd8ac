/*
 * Shows the latest values of a parameter as a curve that scrolls over a painted grid.
 * UpdateViewFromModel decodes each block of data, Append folds it into mHistory as runs of nearly
 * constant slope trimmed to mHistorySize values, and Vertices turns the runs into pixel points.
 * Those points go to mShown under mShownMutex, along with the width, height and scale they were
 * made for, and RenderOpenGLContent draws from that snapshot, not from mHistory. PaintContent
 * draws the grid and level lines separately, with the same value-to-height mapping turned upside
 * down. Create reads the attributes before handing out the tracer, because Append refuses every
 * block while mHistorySize is 0.
 */
#include "jucekorvanelib/widgets/scopes/FeedbackTracer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>

#include "basictools/CException.h"
#include "jucekorvanelib/DeclarativeUI/ParametersAttributes.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/Utils/XMLUtils.h"
#include "jucekorvanelib/graphics/AColour.h"
#include "jucekorvanelib/graphics/OpenGLGraphicalUtility.h"
#include "jucekorvanelib/graphics/RootRenderContext.h"

namespace Korvane::JuceKorvaneLib {

using namespace juce::gl;
namespace GLU = OpenGLGraphicalUtility;

namespace {
constexpr const char* kFeedbackSource = "Korvane::JuceKorvaneLib::FeedbackTracer";
constexpr const char* kFeedbackShader = "common/FeedbackTracer";

// The steady clock never runs backwards, so the time between two frames cannot be negative.
int64_t SteadyNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Multiplies the alpha and leaves the other channels: alpha 128 at factor 0.35 gives 45. The limit
// of 255 keeps a factor above 1 from wrapping round in the 8-bit cast.
juce::Colour Scaled(juce::Colour c, float factor)
{
    return c.withAlpha(static_cast<juce::uint8>(std::min(255, juce::roundToInt(c.getAlpha() * factor))));
}
}  // namespace

// The caller owns the returned pointer. ReadAttributes can throw on a bad attribute; until
// release() the unique_ptr frees the half-configured tracer.
FeedbackTracer* FeedbackTracer::Create(const XmlNode* node, const std::string& title, DeclarativeUI::SShared& shared)
{
    const DeclarativeUI::ParametersAttributes params = DeclarativeUI::GetParametersAttributes(node, title, shared);
    auto tracer = std::make_unique<FeedbackTracer>(title, shared.mControllerGenerator, params.mainId);
    tracer->ReadAttributes(node, shared);
    return tracer.release();
}

// The time offset is 0 to 0.99 seconds in steps of a hundredth, added to the shader's time so that
// several tracers need not pulse in step.
FeedbackTracer::FeedbackTracer(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                               int paramId)
    : SmartComponent(name), IViewControlled(generator, paramId, this), mLastFrameTime(SteadyNs()),
      mTimeOffset(static_cast<float>(std::rand() % 100) * 0.01f)
{
    SetOpenGLRendered(true);
    RegisterSlot<void(const std::string&)>("SetFeedbackColor", [this](const std::string& text) {
        mFeedbackColour = juce::Colour(ParseHexColour(text));
        TriggerOpenGLRepaint();
    });
    RegisterSlot<void(int)>("SetBipolar", [this](int on) {
        mBipolar = on != 0;
        repaint();
    });
    // The inverse of SetBipolar: 0 switches bipolar on.
    RegisterSlot<void(int)>("SetUnipolar", [this](int on) {
        mBipolar = on == 0;
        repaint();
    });
    RegisterSlot<void(int)>("ShowFeedback", [this](int on) {
        // Compared as booleans, so a 2 sent while the feedback is already shown changes nothing.
        // Hiding drops the history, and showing it again starts from an empty curve.
        if ((on != 0) == mShowFeedback)
            return;
        mShowFeedback = on != 0;
        if (!mShowFeedback)
            EmptyHistory();
        repaint();
    });
    RegisterSlot<void()>("ResetFeedback", [this] { ResetFeedback(); });
}

FeedbackTracer::~FeedbackTracer() = default;

void FeedbackTracer::ReadAttributes(const XmlNode* node, DeclarativeUI::SShared& shared)
{
    const XmlNode* style = shared.GetStyle(node);
    const auto& constants = shared.mNumericConstants;
    auto colour = [&](const char* name, juce::Colour fallback) {
        return AColour::GetColourAttribute(name, node, style, fallback, shared);
    };
    // A flag missing from both the node and its style keeps the member's default.
    auto flag = [&](const char* name, bool& target) {
        if (FindAttribute(name, node, style) != nullptr)
            target = GetBoolAttribute(name, node, style, target, constants);
    };
    // Read as a double and cut to a whole number. A negative value becomes 0 before the cast,
    // which would be undefined for it; a grid of -3 is thus rejected below as 0.
    auto count = [&](const char* name, uint64_t fallback) {
        const double v = GetAttributeValue<double>(name, node, style, static_cast<double>(fallback), constants, 1e18);
        return v < 0.0 ? uint64_t{0} : static_cast<uint64_t>(v);
    };
    mFeedbackColour = colour("feedback-color", mFeedbackColour);
    mCenterColour = colour("center-color", mCenterColour);
    mGraduationColour = colour("graduation-color", mGraduationColour);
    // Falls back to the graduation colour just read, so it has to come after it.
    mGridColour = colour("grid-color", mGraduationColour);
    mGlowSize = GetAttributeValue<float>("glow-size", node, style, mGlowSize, constants, 1e9f);
    mLineThickness = GetAttributeValue<float>("line-thickness", node, style, mLineThickness, constants, 1e9f);
    flag("line-thickness-relative-to-width", mThicknessRelativeToWidth);
    flag("pretty", mPretty);
    flag("pretty-double-gradient", mPrettyDoubleGradient);
    flag("bipolar", mBipolar);
    flag("with-alpha", mWithAlpha);
    flag("with-alpha-double-gradient", mWithAlphaDoubleGradient);
    flag("graduation-gradient", mGraduationGradient);
    flag("pulse", mPulse);
    mHorizontalGrid = count("horizontal-grid", 1);
    mVerticalGrid = count("vertical-grid", 1);
    // The grids are a few divisions: larger counts would paint thousands of
    // lines, and 0 divides by zero.
    for (const auto& [name, value] : {std::pair{"horizontal-grid", mHorizontalGrid}, std::pair{"vertical-grid", mVerticalGrid}})
        if (value > kMaxGridCount || value == 0)
            throw CException(GetComponentName() + ": " + name + " must be 1 to " + std::to_string(kMaxGridCount) +
                                 ", not " + std::to_string(value),
                             kFeedbackSource, __LINE__);
    const std::string type = shared.ResolveText(GetStringAttribute("feedback-data-type", node, style, "float"),
                                                shared.mStringConstants);
    if (type == "byte")
        mByteData = true;
    else if (type != "float")
        throw CException(GetComponentName() + ": feedback-data-type unknown: " + type, kFeedbackSource, __LINE__);
    // A missing, zero or negative size falls back to the data size of the first parameter. If
    // there is no controller either, it stays 0 and nothing is recorded.
    mHistorySize = count("feedback-history-size", 0);
    if (mHistorySize == 0)
        if (!GetEntries().empty() && GetEntries().front().controller != nullptr)
            mHistorySize = static_cast<uint64_t>(std::max(GetEntries().front().controller->GetDataSize(), 0));
}

// Turns a thickness in pixels into a fraction of the width at load: 2 pixels at width 200 become
// 0.01, which Thickness makes 4 pixels at width 400. It must run once per load, as a second call
// would divide again.
void FeedbackTracer::UpdateAfterChildrenLoading()
{
    if (mThicknessRelativeToWidth && getWidth() > 0)
        mLineThickness /= static_cast<float>(getWidth());
}

float FeedbackTracer::Thickness(float W) const
{
    return mLineThickness * (mThicknessRelativeToWidth ? W : GetScaleFactor());
}

// Height above the bottom edge, with a margin of one line thickness at both ends. Bipolar maps
// 0..1 to the available height, unipolar maps 0.5..1 to it. With H = 100 and a thickness of 2, the
// value 0.75 lies at 74 in bipolar and at 50 in unipolar.
float FeedbackTracer::ValueToHeight(float v, float H) const
{
    const float th = Thickness(static_cast<float>(getWidth()));
    const float avail = H - 2.0f * th;
    return mBipolar ? th + v * avail : th + (v - 0.5f) * 2.0f * avail;
}

// The lock covers mShown, which the renderer reads. mHistory and mReceivedCount are changed
// outside it, so drawing code must not touch them.
void FeedbackTracer::EmptyHistory()
{
    mHistory.clear();
    mReceivedCount = 0;
    const std::lock_guard<std::mutex> lock(mShownMutex);
    mShown.clear();
}

std::size_t FeedbackTracer::GetShownPointCount()
{
    const std::lock_guard<std::mutex> lock(mShownMutex);
    return mShown.size();
}

// The curve follows the first parameter alone, so a switch of another one is ignored, as is a
// switch while nothing has been recorded.
void FeedbackTracer::OnParamSwitched(std::size_t index, int)
{
    if (index != 0 || (mHistory.empty() && mReceivedCount == 0))
        return;
    EmptyHistory();
    // The next block of the new parameter is no repeat of the old flat one.
    mConstantValue = -1.0f;
    repaint();
    TriggerOpenGLRepaint();
}

// Also restarts the animation time and forgets the last flat value, so that the next block is
// drawn even if it repeats it.
void FeedbackTracer::ResetFeedback()
{
    EmptyHistory();
    mTime = 0.0f;
    mConstantValue = -1.0f;
    mLastFrameTime = SteadyNs();
    repaint();
}

// Each history entry is a pair: the number of values its segment spans, and the value at the
// segment's end. The spans add up to mReceivedCount. Returns false when there is nothing new to
// draw: an empty block, no history size, or a full flat history that repeats the last flat value.
bool FeedbackTracer::Append(const std::vector<float>& values)
{
    if (values.empty() || mHistorySize == 0)
        return false;
    float slope = 0.0f;
    // The first entry has span 0 and only gives the curve its starting point; the loop then adds
    // the same value again with span 1. Three values of 0.5 give (0, 0.5) and (3, 0.5).
    if (mHistory.empty())
        mHistory.emplace_back(0.0f, values.front());
    else if (mHistory.size() == 1)
        slope = std::numeric_limits<float>::max();
    else
        slope = (mHistory.back().second - mHistory[mHistory.size() - 2].second) / mHistory.back().first;
    // anchor is the value the slope is measured from and f the number of steps since then. A block
    // that continues an older run measures from that run's last value.
    float anchor = mHistory.back().second, f = 1.0f;
    for (const float x : values)
    {
        // A value joins the current run while its slope from the anchor stays within 8 % plus
        // 0.001 of the run's slope, and the run spans fewer than 8 values. For a slope of 0.01 the
        // tolerance is 0.0018. The constant part lets nearly flat signals merge, where 8 % of the
        // slope would be almost nothing.
        const float s = (x - anchor) / f;
        if (mHistory.size() == 1 || mHistory.back().first >= 8.0f ||
            std::abs(slope - s) > std::abs(slope) * 0.08f + 0.001f)
        {
            mHistory.emplace_back(1.0f, x);
            slope = s;
            anchor = x;
            f = 1.0f;
        }
        else
        {
            mHistory.back().first += 1.0f;
            mHistory.back().second = x;
            f += 1.0f;
        }
    }
    // Trimmed after the new values are in, so that a block larger than the
    // history keeps only its newest values.
    mReceivedCount += values.size();
    if (mReceivedCount > mHistorySize)
    {
        // e is the number of oldest values still to drop. Whole segments are popped from the front
        // until the rest fits within one segment.
        uint64_t e = mReceivedCount - mHistorySize;
        while (e > 0 && !mHistory.empty())
        {
            auto& [a, p] = mHistory.front();
            if (static_cast<float>(e) <= a)
            {
                a -= static_cast<float>(e);
                break;
            }
            // Spans are whole numbers held in floats, so this cast loses nothing.
            e -= static_cast<uint64_t>(a);
            if (mHistory.size() == 1)
            {
                a = 0.0f;
                break;
            }
            auto& [b, q] = mHistory[1];
            if (static_cast<float>(e) < b)
            {
                // The cut falls inside the next segment: the start point slides along it and gets
                // span 0. With p = 0.2, q = 0.6, b = 4 and e = 1, p becomes 0.3 and b becomes 3,
                // so the line keeps its slope.
                p = q - (q - p) * (b - static_cast<float>(e)) / b;
                a = 0.0f;
                b -= static_cast<float>(e);
                break;
            }
            mHistory.pop_front();
        }
        mReceivedCount = mHistorySize;
    }
    // Looks for a flat curve only when the history is full and well merged. For 1024 values the
    // limit is 130 entries, so a busy signal skips the scan.
    if (mReceivedCount == mHistorySize && mHistory.size() <= mHistorySize / 8 + 2)
    {
        const float first = mHistory.front().second;
        const bool flat = std::all_of(mHistory.begin(), mHistory.end(),
                                      [first](const auto& e) { return std::abs(e.second - first) <= 0.001f; });
        if (flat)
        {
            const float previous = mConstantValue;
            mConstantValue = mHistory.back().second;
            // A full history that is flat at the same value as last time would draw the same
            // picture, so no repaint is asked for. -1 marks that no flat value is known; a signal
            // flat at exactly -1 is therefore redrawn each time.
            if (mConstantValue == previous && previous != -1.0f)
                return false;
            return true;
        }
    }
    mConstantValue = -1.0f;
    return true;
}

// Without a visible feedback, a controller or data, the curve on screen stays as it is.
void FeedbackTracer::UpdateViewFromModel(int)
{
    if (!mShowFeedback || GetEntries().empty() || GetEntries().front().controller == nullptr)
        return;
    const DeclarativeUI::DataView data = GetEntries().front().controller->GetData();
    if (data.data == nullptr || data.size <= 0)
        return;
    mValues.clear();
    if (mByteData)
        for (int32_t i = 0; i < data.size; ++i)
            mValues.push_back(static_cast<float>(data.data[i]) / 255.0f);
    else
        for (int32_t i = 0; i + 4 <= data.size; i += 4)
        {
            float v = 0.0f;
            std::memcpy(&v, data.data + i, sizeof v);
            mValues.push_back(v);
        }
    if (!Append(mValues))
        return;
    const float W = static_cast<float>(getWidth()), H = static_cast<float>(getHeight());
    // Computed before the lock is taken, so the renderer is held up only for the copy.
    const std::vector<float> vertices = Vertices(W, H);
    {
        const std::lock_guard<std::mutex> lock(mShownMutex);
        mShown.clear();
        for (std::size_t i = 0; i + 1 < vertices.size(); i += 2)
            mShown.push_back({vertices[i], vertices[i + 1]});
        // Kept with the points, so that a resize between this update and the next frame does not
        // draw old points in a new coordinate system.
        mShownWidth = W;
        mShownHeight = H;
        mShownScale = GetScaleFactor();
    }
    ++mFrameRequests;
    TriggerOpenGLRepaint();
}

std::vector<float> FeedbackTracer::Vertices(float W, float H) const
{
    std::vector<float> out;
    if (mHistory.empty() || mHistorySize == 0)
        return out;
    const float x0 = std::floor(static_cast<float>(mHistorySize - mReceivedCount) * W / static_cast<float>(mHistorySize));
    const float step = W / static_cast<float>(mHistorySize);
    out.push_back(x0);
    out.push_back(ValueToHeight(mHistory.front().second, H));
    float sum = 0.0f;
    for (std::size_t k = 1; k < mHistory.size() && k < kMaxVertices; ++k)
    {
        // A segment's value belongs to its right end, so its span is added before the point is
        // placed.
        sum += mHistory[k - 1].first;
        out.push_back(x0 + step * sum);
        out.push_back(ValueToHeight(mHistory[k - 1].second, H));
    }
    return out;
}

float FeedbackTracer::GridAlpha(uint64_t i) const
{
    const uint64_t n = mHorizontalGrid;
    if (n < 12)
        return 1.0f;
    if (n == 12)
        return i % 3 == 0 ? 1.0f : 0.35f;
    if (n == 16)
        return i % 4 == 0 ? 1.0f : 0.35f;
    if (n == 32)
        return i % 8 == 0 ? 1.0f : i % 4 == 0 ? 0.675f : 0.35f;
    return i % 8 == 0 ? 1.0f : 0.35f;
}

void FeedbackTracer::PaintContent(juce::Graphics& g)
{
    SmartComponent::PaintContent(g);
    const float W = static_cast<float>(getWidth()), H = static_cast<float>(getHeight());
    const float th = Thickness(W), avail = H - 2.0f * th;
    juce::Colour last = mGridColour;
    // One line more than there are divisions, since both edges get one.
    for (uint64_t i = 0; i <= mHorizontalGrid; ++i)
    {
        last = Scaled(mGridColour, GridAlpha(i));
        g.setColour(last);
        g.drawRect(1.0f + static_cast<float>(i) * (W - 2.0f) / static_cast<float>(mHorizontalGrid), 1.0f, 2.0f, H - 2.0f,
                   1.0f);
    }
    g.setColour(last);
    g.drawRect(1.0f, 1.0f, W - 2.0f, 2.0f, 1.0f);
    g.drawRect(1.0f, H - 1.0f, W - 2.0f, 2.0f, 1.0f);
    g.setColour(Scaled(mGridColour, 0.35f));
    // Starts at 1 and stops before the last division because the edges are already drawn.
    for (uint64_t j = 1; j < mVerticalGrid; ++j)
        g.drawRect(1.0f, 1.0f + static_cast<float>(j) * (H - 2.0f) / static_cast<float>(mVerticalGrid), W - 2.0f, 2.0f,
                   1.0f);
    // offset is the distance below the top margin. The bar is half a line thickness high, centred
    // on it and rounded to a whole pixel; with the gradient it fades out towards both sides.
    const auto line = [&](juce::Colour c, float offset) {
        if (mGraduationGradient)
        {
            juce::ColourGradient gradient(c.withAlpha(0.0f), th, 0.0f, c.withAlpha(0.0f), W - th, 0.0f, false);
            gradient.addColour(0.5, c);
            g.setGradientFill(gradient);
        }
        else
            g.setColour(c);
        g.fillRect(th, static_cast<float>(juce::roundToInt(th + offset - th / 4.0f)), W - 2.0f * th,
                   std::ceil(th / 2.0f));
    };
    if (mGraduationColour.getAlpha() != 0)
    {
        const juce::Colour c = Scaled(mGraduationColour, mShowFeedback ? 1.0f : 0.1f);
        const float bipolarLevels[] = {0.0f, 0.25f, 0.75f, 1.0f}, levels[] = {0.625f, 0.75f, 0.875f, 1.0f};
        // Here y runs downwards, so these offsets mirror ValueToHeight. In unipolar 0.625 lies at
        // three quarters of the available height from the top and 1.0 at the top. The level 0.5 is
        // missing from both lists because the centre line below marks it.
        for (const float v : mBipolar ? bipolarLevels : levels)
            line(c, mBipolar ? (1.0f - v) * avail : v > 0.5f ? (2.0f - 2.0f * v) * avail : avail);
    }
    // Transparent white counts as no centre colour and gives way to the graduation colour; another
    // transparent colour is used as it is.
    const juce::Colour centre = mCenterColour.getARGB() != 0x00FFFFFFu ? mCenterColour : mGraduationColour;
    line(Scaled(centre, mShowFeedback ? 1.0f : 0.5f), mBipolar ? avail / 2.0f : avail);
}

void FeedbackTracer::RenderOpenGLContent()
{
    RootRenderContext* ctx = GetRenderContext();
    if (ctx == nullptr)
        return;
    // A pulsing glow breathes with time: every frame asks for the next one.
    if (mPulse)
        TriggerOpenGLRepaint();
    // Held until the end of the drawing, since DrawSegments works on mShown itself. An update that
    // arrives meanwhile waits.
    const std::lock_guard<std::mutex> lock(mShownMutex);
    if (mShown.size() < 2)
        return;
    const float W = mShownWidth, H = mShownHeight, s = mShownScale;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The origin is at the bottom left, matching the upward heights from ValueToHeight.
    glOrtho(0, W, 0, H, -W, W);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    const int64_t now = SteadyNs();
    // Nanoseconds are cut to whole microseconds, then scaled to seconds: 16 000 000 ns add 0.016.
    // A frame that returned early left mLastFrameTime alone, so its time is added here.
    mTime += static_cast<float>((now - mLastFrameTime) / 1000) * 0.000001f;
    mLastFrameTime = now;
    const float t = mTime + mTimeOffset;
    // The same rule as Thickness, but with the width and scale stored with the points. The drawn
    // line is never thinner than one unit, and reach covers the larger of line and glow.
    const float th = mLineThickness * (mThicknessRelativeToWidth ? W : s);
    const float thickness = std::max(th * 0.8f, 1.0f), glow = s * mGlowSize * 0.6f;
    const int reach = static_cast<int>(std::max(th, glow));
    // Must come before GetCurrentProgram, which would otherwise not give this shader's program.
    ctx->SetShader(kFeedbackShader);
    juce::OpenGLShaderProgram* program = ctx->GetCurrentProgram();
    const juce::Colour c = mFeedbackColour;
    GLU::DrawSegments(
        mShown, static_cast<int>(mShown.size()), reach, {0.0f, 0.0f, W, H},
        [&](juce::OpenGLShaderProgram& p) {
            p.setUniform("time", t);
            p.setUniform("thickness", thickness);
            p.setUniform("glow_size", glow);
            p.setUniform("white_right", static_cast<GLint>(mPretty));
            p.setUniform("curve_gradient_opacity", static_cast<GLint>(mPrettyDoubleGradient));
            p.setUniform("fill_with_alpha", static_cast<GLint>(mWithAlpha));
            p.setUniform("fill_gradient_opacity", static_cast<GLint>(mWithAlphaDoubleGradient));
            p.setUniform("pulse", static_cast<GLint>(mPulse));
            p.setUniform("bipolar", static_cast<GLint>(mBipolar));
            p.setUniform("color", c.getFloatRed(), c.getFloatGreen(), c.getFloatBlue(), c.getFloatAlpha());
        },
        program);
    // Puts the default shader back so that later drawing does not inherit this one.
    ctx->SetShader(RootRenderContext::kDefaultShader);
    glUseProgram(0);
}

}  // namespace Korvane::JuceKorvaneLib
