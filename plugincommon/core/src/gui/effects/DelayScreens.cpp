/*
 * Draws the echoes of two delay effects, one as bars to either side of a centre line and one as
 * dots along a sloping line. Both keep an EchoTiming, which turns the free or synced time into an
 * echo count that may be fractional. UpdateViewFromModel stores the incoming values, BuildGeometry
 * reads the count, and the draw methods use the result. The timing's syncCount is set in each
 * constructor and must be there before padding or geometry is computed. In the pitch screen,
 * DrawBackground also has to run before DrawForeground, because it sets the line position and
 * slope that the dots follow.
 */
#include "plugincommon/core/gui/effects/DelayScreens.h"

#include <algorithm>
#include <cmath>

#include "basictools/math/mapping/CurveMath.h"
#include "jucekorvanelib/graphics/OpenGLGraphicalUtility.h"

namespace Korvane::PluginCommon {

using namespace juce::gl;
namespace GL = JuceKorvaneLib::OpenGLGraphicalUtility;

namespace {

// The number of values of the synced time control plus one, when it is bound
// (and, for the plain delay, discrete); `fallback` otherwise.
template <class Screen>
float SyncCountOf(Screen& s, std::size_t index, float fallback, bool discreteOnly)
{
    // TimeSyncControl is the fourth name in both screens' lists, so a shorter id list has no entry
    // for it.
    if (s.GetOrderedIds().size() < 4)
        return fallback;
    // An id of -1 means unbound, and it is ruled out before the controller is looked up.
    const int id = s.GetOrderedId(index);
    if (id == -1)
        return fallback;
    auto* c = s.GetParameterController(id);
    if (discreteOnly && !c->IsDiscrete())
        return fallback;
    // With 9 values this is 10, so syncCount - 2 is 8, the index of the last value.
    return static_cast<float>(c->GetNbValues() + 1);
}

}  // namespace

// ---------------------------------------------------------------- timing

bool EchoTiming::OnTimeView(float v)
{
    // The time view writes the field that EchoCount reads in the current mode and leaves the other
    // as it was. In synced mode the value becomes a position: 0.5 with a syncCount of 10 gives 4.
    if (synced.load())
        syncPosition.store((syncCount - 2.0f) * v);
    else
        time.store(v);
    // Reports a change even for an equal value, so the callers rebuild each time.
    return true;
}

bool EchoTiming::OnTimeSyncView(float v)
{
    syncPosition.store((syncCount - 2.0f) * v);
    return true;
}

bool EchoTiming::OnSync(float v)
{
    // Returns true only if the switch flips. Neither time nor syncPosition is converted; the count
    // simply starts to use the other one.
    return synced.exchange(v > 0.0f) != (v > 0.0f);
}

float EchoTiming::EchoCount() const
{
    // A longer time means fewer echoes. For times in 0 .. 1 the count goes from syncCount down to
    // 2: with a syncCount of 10, sync position 4 gives 2 + (10 - 4 - 2) = 6, and a free time of 1
    // gives 2.
    const float extra = synced.load() ? syncCount - syncPosition.load() - 2.0f : (1.0f - time.load()) * (syncCount - 2.0f);
    return 2.0f + extra;
}

// ---------------------------------------------------------------- delay

const std::vector<std::string>& DelayScreen::ExpectedNames()
{
    // A name's position is the index that UpdateViewFromModel passes to Matches and ValueAt, so
    // reordering the list changes which parameter a case reads.
    static const std::vector<std::string> names{"TimeView", "TimeSyncView", "TimeControl", "TimeSyncControl",
                                                "Sync", "FeedbackView", "FeedbackControl", "LPFreq",
                                                "StereoSpread", "StereoWidth", "Pingpong"};
    return names;
}

DelayScreen::DelayScreen(const std::string& name, IParameterControllerGenerator* generator, const ParamList& params)
    : IFXScreen(name, generator, params, ExpectedNames())
{
    // Done in the body because the lookup needs the ids held by the base class. Without a discrete
    // sync control the count can reach 10.
    mTiming.syncCount = SyncCountOf(*this, kTimeSyncControl, 10.0f, true);
}

void DelayScreen::UpdateViewFromModel(int paramId)
{
    bool repaint = false;
    // Marks the geometry dirty only for a new value, so repeated updates cost no rebuild.
    auto store = [&](std::atomic<float>& field, float v) {
        if (field.load() != v) {
            field.store(v);
            MarkDirty();
        }
    };
    // One id may be bound at several indexes: every one is looked at.
    for (std::size_t i = 0; i < ExpectedNames().size(); ++i) {
        if (!Matches(paramId, i))
            continue;
        const float v = ValueAt(i);
        switch (i) {
        case kTimeView:
            if (mTiming.OnTimeView(v))
                MarkDirty();
            break;
        case kTimeSyncView:
            if (mTiming.OnTimeSyncView(v))
                MarkDirty();
            break;
        case kSync:
            if (mTiming.OnSync(v))
                MarkDirty();
            break;
        case kFeedbackView:
            store(mFeedback, v);
            break;
        case kLPFreq:
            // Only the bars' opacity follows the low-pass: nothing is rebuilt.
            if (mLowPass.exchange(v) != v)
                repaint = true;
            break;
        case kStereoSpread:
            store(mStereoSpread, v);
            break;
        case kStereoWidth:
            store(mStereoWidth, v);
            break;
        case kPingpong:
            if (mPingPong.exchange(v > 0.0f) != (v > 0.0f))
                MarkDirty();
            break;
        default:
            break;
        }
    }
    if (repaint || IsGeometryDirty())
        TriggerOpenGLRepaint();
}

void DelayScreen::ComputePadding(float width, float height)
{
    mPaddingX = 0.0f;
    mPaddingY = 0.1f * height;
    // Sized for the largest echo count, at which the bars fill 40 percent of the width: 400 wide
    // with a syncCount of 10 gives bars of 16.
    mBarWidth = 0.4f * width / mTiming.syncCount;
}

void DelayScreen::BuildGeometry()
{
    const float W = static_cast<float>(getWidth());
    const float b = EchoCount();
    const int n = static_cast<int>(std::ceil(b));
    const float feedback = mFeedback.load();
    const float width = mStereoWidth.load();
    // The height of an echo at x, falling from half the drawable height at the left to a small
    // rest at the right. Feedback sets both that rest and the curvature, which goes from -15 at
    // feedback 0 to -2 at feedback 1.
    auto h = [&](float x) {
        return MappingTools::InterpolateOnCurve(0.0f, mDrawableHeight / 2.0f, W, feedback * mPaddingY, x,
                                                13.0f * feedback - 15.0f);
    };
    mLeft.clear();
    mRight.clear();
    // Both lists are already cleared, so no old bars stay on screen.
    if (n <= 0)
        return;
    if (mPingPong.load()) {
        // Uses the fractional count, so the spacing moves smoothly with the time. With W = 400 and
        // bars of 16, b = 6 gives a gap of 60.8 and the sixth bar ends at 400; b = 5.5 gives 69.3,
        // and the sixth bar starts beyond the right edge.
        const float gap = b > 1.0f ? (W - b * mBarWidth) / (b - 1.0f) : 0.0f;
        for (int i = 0; i < n; ++i) {
            const float x = static_cast<float>(i) * (gap + mBarWidth);
            const float y = h(x);
            // Even echoes keep their full height on the right and odd ones on the left. The other
            // side shrinks with the stereo width: at 0 both sides match, at 1 the echoes strictly
            // alternate.
            if (i % 2 == 0) {
                mLeft.push_back({x, y * (1.0f - width)});
                mRight.push_back({x, y});
            } else {
                mLeft.push_back({x, y});
                mRight.push_back({x, y * (1.0f - width)});
            }
        }
        return;
    }
    const float spread = mStereoSpread.load();
    // One side keeps the normal spacing and the other has its gap multiplied by a. A positive
    // spread widens the right side's gaps, and a negative one narrows the left side's.
    std::vector<Tap>& first = spread < 0.0f ? mRight : mLeft;
    std::vector<Tap>& second = spread < 0.0f ? mLeft : mRight;
    const float a = spread + 1.0f;
    const float gap = n > 1 ? (W - mBarWidth * static_cast<float>(n)) / static_cast<float>(n - 1) : 0.0f;
    const float pitch = mBarWidth + gap * a;
    // How many bars fit at the changed pitch. With W = 400, bars of 16 and n = 6 the gap is 60.8;
    // a spread of 0.5 gives a pitch of 107.2 and m = 4, so two echoes drop out on that side.
    const int m = pitch > 0.0f ? static_cast<int>(std::ceil(W / pitch)) : 0;
    for (int i = 0; i < n; ++i) {
        const float x = static_cast<float>(i) * (gap + mBarWidth);
        first.push_back({x, h(x)});
    }
    // Sized by m, not n. If m is larger, the entries past n keep a height of 0, for which
    // DrawForeground computes a tip alpha of 0.
    second.assign(static_cast<std::size_t>(std::max(m, 0)), Tap{0.0f, 0.0f});
    for (int i = 0; i < std::min(n, m); ++i) {
        const float x = static_cast<float>(i) * (gap * a + mBarWidth);
        second[static_cast<std::size_t>(i)] = {x, h(x)};
    }
}

void DelayScreen::DrawBackground()
{
    const float c = mDrawableHeight / 2.0f + mPaddingY;
    SetGLColour(GetBackgroundColour());
    glRectf(mPaddingX, c - 1.0f, mDrawableWidth, c);
}

void DelayScreen::DrawForeground()
{
    const float c = mDrawableHeight / 2.0f + mPaddingY;
    const juce::Colour line = GetLineColour();
    // The low-pass value moves the bars' opacity between 0.2 and 0.5, read here at draw time,
    // which is why its change needs a repaint and no rebuild.
    const uint8_t tapAlpha = AlphaOfProportion(0.2f + 0.3f * mLowPass.load());
    const juce::Colour base = line.withAlpha(static_cast<juce::uint8>(0));
    const juce::Colour fg = GetForegroundColour();
    auto draw = [&](const std::vector<Tap>& taps, float direction) {
        for (const Tap& t : taps) {
            const float x = t.first, y = t.second;
            const float s = direction * y;
            // r is 0 for a bar of half the drawable height and -1 for an empty one. The cube keeps
            // opacity high until the bar is short: a quarter of the height gives r = -0.5 and e =
            // 0.875.
            const float r = 2.0f * y / mDrawableHeight - 1.0f;
            const float e = std::max(0.0f, r * r * r + 1.0f);
            // Limited to 255 here and to 0 below, since a value outside that range would wrap when
            // cast to eight bits.
            const int tip = std::min(255, RoundHalfEven((2.0f - e) * e * static_cast<float>(tapAlpha)));
            // Eight vertices make two quads: the bar, fading to transparent at the centre line,
            // and a cap two units high at its tip.
            glBegin(GL_QUADS);
            SetGLColour(line.withAlpha(static_cast<juce::uint8>(std::max(tip, 0))));
            glVertex2f(x, c + s);
            glVertex2f(x + mBarWidth, c + s);
            SetGLColour(base);
            glVertex2f(x + mBarWidth, c);
            glVertex2f(x, c);
            SetGLColour(fg.withAlpha(AlphaOfProportion(e)));
            glVertex2f(x, c + s + 1.0f);
            glVertex2f(x + mBarWidth, c + s + 1.0f);
            glVertex2f(x + mBarWidth, c + s - 1.0f);
            glVertex2f(x, c + s - 1.0f);
            glEnd();
        }
    };
    draw(mLeft, 1.0f);
    draw(mRight, -1.0f);
}

// ---------------------------------------------------------------- pitch shift

const std::vector<std::string>& PitchShiftDelayScreen::ExpectedNames()
{
    static const std::vector<std::string> names{"TimeView", "TimeSyncView", "TimeControl",
                                                "TimeSyncControl", "Sync", "Feedback",
                                                "PitchShift", "PitchShiftControl", "Offset"};
    return names;
}

PitchShiftDelayScreen::PitchShiftDelayScreen(const std::string& name, IParameterControllerGenerator* generator,
                                             const ParamList& params)
    : IFXScreen(name, generator, params, ExpectedNames())
{
    // Without a bound sync control the count is 2, which makes EchoCount return 2 whatever the
    // time.
    mTiming.syncCount = SyncCountOf(*this, kTimeSyncControl, 2.0f, false);
}

void PitchShiftDelayScreen::UpdateViewFromModel(int paramId)
{
    // The first matching role, in this order.
    static constexpr Param kOrder[] = {kTimeView, kTimeSyncView, kSync, kFeedback, kOffset, kPitchShift};
    for (Param p : kOrder) {
        if (!Matches(paramId, p))
            continue;
        const float v = ValueAt(p);
        switch (p) {
        case kTimeView:
            if (mTiming.OnTimeView(v))
                MarkDirty();
            break;
        case kTimeSyncView:
            if (mTiming.OnTimeSyncView(v))
                MarkDirty();
            break;
        case kSync:
            if (mTiming.OnSync(v))
                MarkDirty();
            break;
        case kFeedback:
            if (mInverseFeedback.exchange(1.0f - v) != 1.0f - v)
                MarkDirty();
            break;
        case kOffset: {
            // The distance from the middle, scaled to 0 .. 1: 0.5 gives 0, and both 0.25 and 0.75
            // give 0.5. It affects the halo alone, which DrawForeground reads directly, so a
            // repaint is enough.
            const float o = std::abs(2.0f * v - 1.0f);
            if (mOffset.exchange(o) != o)
                TriggerOpenGLRepaint();
            break;
        }
        case kPitchShift:
            if (mPitch.exchange(v) != v)
                MarkDirty();
            break;
        default:
            break;
        }
        // Leaves the loop after the first match, so an id bound to several roles updates just the
        // earliest one in kOrder.
        break;
    }
    if (IsGeometryDirty())
        TriggerOpenGLRepaint();
}

float PitchShiftDelayScreen::SpacingFactor(float pitch)
{
    // Symmetric about 0.5, where both halves give 0.5; at 0 and 1 the factor is down to 1/11. Grid
    // lines therefore crowd together as the pitch moves from the middle.
    return pitch < 0.5f ? 9.0f / 11.0f * pitch + 1.0f / 11.0f : 10.0f / 11.0f - 9.0f / 11.0f * pitch;
}

void PitchShiftDelayScreen::ComputePadding(float width, float height)
{
    mPaddingX = 0.0f;
    mPaddingY = 0.1f * height;
    mDotSize = 0.012f * width;
}

void PitchShiftDelayScreen::BuildGeometry()
{
    mEchoCount = EchoCount();
}

void PitchShiftDelayScreen::DrawBackground()
{
    const float pitch = mPitch.load();
    mPitchLineY = (1.0f - pitch) * mDrawableHeight + mPaddingY;
    const float span = mDrawableWidth - 2.5f * mDotSize;
    // Chosen so that the dots run from (1 - pitch) to pitch of the height across the span,
    // crossing the middle halfway. With pitch 0.75, height 100 and span 200, the slope is 0.25 and
    // the rise is 50.
    mSlope = span != 0.0f ? 2.0f * mDrawableHeight * (pitch - 0.5f) / span : 0.0f;
    const float step = mDrawableHeight * SpacingFactor(pitch);
    SetGLColour(GetBackgroundColour());
    glRectf(mPaddingX, mPitchLineY - 1.0f, mPaddingX + mDrawableWidth, mPitchLineY + 1.0f);
    // A step of zero or less would keep the loops below from ending.
    if (!(step > 0.0f))
        return;
    for (float y = mPitchLineY - step; y >= mPaddingY - 1.0f; y -= step)
        glRectf(mPaddingX, y - 1.0f, mPaddingX + mDrawableWidth, y);
    for (float y = mPitchLineY + step; y <= mPaddingY + mDrawableHeight; y += step)
        glRectf(mPaddingX, y - 1.0f, mPaddingX + mDrawableWidth, y);
}

void PitchShiftDelayScreen::DrawForeground()
{
    // Must equal the span in DrawBackground, or the dots would miss the end height the slope was
    // made for. It leaves 1.5 dot sizes free at the left and one at the right.
    const float span = mDrawableWidth - 2.5f * mDotSize;
    const int count = static_cast<int>(std::ceil(mEchoCount));
    const juce::Colour halo = GetLineColour().withAlpha(static_cast<juce::uint8>(64));
    const juce::Colour fg = GetForegroundColour();
    const float inverse = mInverseFeedback.load();
    for (int i = 0; i < count; ++i) {
        const float t = mEchoCount > 1.0f ? static_cast<float>(i) / (mEchoCount - 1.0f) : 0.0f;
        // Drops the partial last echo: a count of 3.5 gives four rounds with t = 0, 0.4, 0.8 and
        // 1.2, and the last is not drawn.
        if (t > 1.0f)
            break;
        const juce::Point<float> centre(t * span + 1.5f * mDotSize, t * span * mSlope + mPitchLineY);
        GL::DrawRoundShape(centre, mDotSize, mOffset.load() * 4.0f * mDotSize, halo);
        const float r = i == 0 ? 1.5f * mDotSize : mDotSize;
        // Dots fade along the line as feedback falls. At feedback 0 the dot at t = 1 has an
        // opacity of 0.1, and at feedback 1 the dots stay fully opaque.
        GL::DrawRoundShape(centre, r, r, fg.withAlpha(AlphaOfProportion(1.0f - 0.9f * t * inverse)));
    }
}

namespace {
// The screens' parameter-slot lists are built when the module loads.
[[maybe_unused]] const bool kDelaySlotListsBuilt = (DelayScreen::ExpectedNames(), PitchShiftDelayScreen::ExpectedNames(), true);
}  // namespace

}  // namespace Korvane::PluginCommon
