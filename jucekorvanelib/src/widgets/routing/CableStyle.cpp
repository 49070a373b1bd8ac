/*
 * Models each cable as a chain of point masses joined by springs with both ends pinned, and draws
 * it as a shaded tube. The rope object does the work on the fields of the component it owns: it
 * lays the points out, steps their motion, then turns them into rounded screen points, a path and
 * an area to repaint. Painting reads only that path and the shade table, so a simulated movement
 * shows up only after the path has been rebuilt. A caller therefore steps the rope first and
 * checks for movement afterwards.
 */
#include "jucekorvanelib/widgets/routing/CableStyle.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace Korvane::JuceKorvaneLib {

namespace {
constexpr double kNearEndDistance = 20.0;
constexpr int32_t kFadeDelayMs = 300;
constexpr float kMinOpacity = 0.2f;
constexpr float kMaxOpacity = 0.8f;
// Applied once per Simulate call, not per sub-step: going from 0.8 down to 0.2 takes about six
// calls.
constexpr float kOpacityStep = 0.1f;
// A path rebuild needs this much movement, summed over the points.
constexpr int kMoveThreshold = 10;

// Rounds toward zero, so both 0.9 and -0.9 give 0.
int Trunc(double v)
{
    return static_cast<int>(v);
}
}  // namespace

CableStyle::CableStyle(const std::string& name, CablePhysics* physics) : SmartComponent(name), mPhysics(physics)
{
    // Clicks pass through the cable, so it does not block the jacks it hangs over.
    setInterceptsMouseClicks(false, false);
    setAlpha(mOpacity);
}

CableStyle::~CableStyle() = default;

CableRope::CableRope(const std::string& name, int startX, int startY, int endX, int endY, CablePhysics* physics)
    : mCable(name, physics)
{
    Init(startX, startY, endX, endY);
}

CableRope::~CableRope()
{
    // The rope's points go before the component.
    mCable.mPoints.clear();
}

// Lays the rope out as a straight line of evenly spaced fresh points, discarding any motion it
// had. The mass is copied into the points here, so a later change of it in the physics reaches the
// rope only at the next layout, while spring, gravity and damping are read live at each step.
void CableRope::Init(int startX, int startY, int endX, int endY)
{
    CableStyle& c = mCable;
    c.mStart = {startX, startY};
    c.mEnd = {endX, endY};
    const std::size_t n = mPointCount;
    c.mPoints.assign(n, CableStyle::RopePoint{});
    const double mass = c.mPhysics != nullptr ? c.mPhysics->mass : 0.0;
    const double h = static_cast<double>(n - 1) / 2.0;
    for (std::size_t i = 0; i < n; ++i) {
        CableStyle::RopePoint& p = c.mPoints[i];
        const double t = static_cast<double>(i) / static_cast<double>(n - 1);
        p.x = startX + (endX - startX) * t;
        p.y = startY + (endY - startY) * t;
        // The weight follows a half circle over the rope: 0 at both ends, 50 in the middle. With
        // five points, h is 2, so point 1 has g = 0.5 and a weight of about 43.3.
        const double g = (h - static_cast<double>(i)) / h;
        p.sagWeight = 50.0 * std::sqrt(std::max(0.0, 1.0 - g * g));
        p.mass = mass;
        // A massless point gets inverse mass 0, which keeps forces from changing its velocity and
        // avoids a division by zero.
        p.inverseMass = mass > 1e-25 ? 1.0 / mass : 0.0;
        p.movable = i != 0 && i != n - 1;
        // The links point into mPoints itself, so they are set only once it has its final size;
        // resizing it afterwards would leave them dangling.
        p.previous = i > 0 ? &c.mPoints[i - 1] : nullptr;
        p.next = i + 1 < n ? &c.mPoints[i + 1] : nullptr;
    }
    c.mLength = std::hypot(static_cast<double>(endX - startX), static_cast<double>(endY - startY));
}

void CableRope::SetEndpoints(juce::Point<int> start, juce::Point<int> end)
{
    // Unchanged ends must not lay the rope out again, or a swinging cable would snap back to a
    // straight line on each call.
    if (start == mCable.mStart && end == mCable.mEnd && !mCable.mPoints.empty())
        return;
    Init(start.x, start.y, end.x, end.y);
}

void CableRope::SetColour(juce::Colour k)
{
    const juce::Colour highlight =
        juce::Colour::fromHSV(k.getHue(), std::min(1.0f, k.getSaturation() * 0.5f),
                              std::min(1.0f, k.getBrightness() * 2.0f), k.getFloatAlpha());
    const juce::Colour shadow = juce::Colour::fromHSV(k.getHue(), k.getSaturation(), k.getBrightness() * 0.5f,
                                                      k.getFloatAlpha());
    // Entry 0 is the shadow and entry 255 the highlight: with 200 and 50 in a channel, f = 1 gives
    // 200 - 150 = 50 and f = 0 gives 200.
    for (int i = 0; i < 256; ++i) {
        const double f = (255.0 - i) / 255.0;
        auto mix = [f](int hi, int lo) { return static_cast<uint8_t>(hi - Trunc((hi - lo) * f)); };
        mCable.mShades[static_cast<std::size_t>(i)] =
            juce::Colour(mix(highlight.getRed(), shadow.getRed()), mix(highlight.getGreen(), shadow.getGreen()),
                         mix(highlight.getBlue(), shadow.getBlue()), highlight.getAlpha());
    }
    mCable.repaint();
}

// Shifts a point away from the parallax centre in proportion to its distance and weight; the ends
// have weight 0 and stay put. A point 100 pixels off the centre with weight 50 and an amount of
// 0.01 moves by 50 pixels. The result serves the finger distance tests only; the path is built
// from the unshifted positions.
juce::Point<double> CableStyle::ReferencePosition(const RopePoint& p) const
{
    const double a = mPhysics != nullptr ? mPhysics->parallaxAmount : 0.0;
    const double cx = mPhysics != nullptr ? mPhysics->parallaxCentreX : 0.0;
    const double cy = mPhysics != nullptr ? mPhysics->parallaxCentreY : 0.0;
    return {p.x + (p.x - cx) * p.sagWeight * a, p.y + (p.y - cy) * p.sagWeight * a};
}

// Returns the number of sub-steps for the elapsed time, one per full 10 ms: 25 ms gives 2, and 4
// ms still gives 1. The first call has no earlier time to measure from, so it takes one step and
// starts the fade delay. Without physics or points the clock still advances but nothing moves.
int CableRope::Simulate(int32_t now)
{
    CableStyle& c = mCable;
    int steps = 1;
    if (c.mTimed)
        steps = std::clamp(Trunc(static_cast<double>(now - c.mLastTime) * 0.1), 1, CableStyle::kMaxSubSteps);
    else
        c.mLastFarTime = now;
    c.mTimed = true;
    c.mLastTime = now;
    if (c.mPhysics == nullptr || c.mPoints.empty())
        return steps;
    const CablePhysics& P = *c.mPhysics;

    // While a finger is active or the cable is pressed, opacity is frozen and mLastFarTime is left
    // alone, so that time also counts towards the fade delay.
    if (!P.fingerActive && !c.mPressed) {
        double d = static_cast<double>(std::numeric_limits<int32_t>::max()) + 1.0;
        const juce::Point<double> finger(P.fingerX, P.fingerY);
        for (const CableStyle::RopePoint& p : c.mPoints)
            d = std::min(d, c.ReferencePosition(p).getDistanceFrom(finger));
        // fingerStrength doubles as the hover radius here. A pointer within 20 pixels of either
        // end does not count as near, so a cable stays opaque while its plug is being approached.
        const bool near = d < P.fingerStrength &&
                          c.ReferencePosition(c.mPoints.front()).getDistanceFrom(finger) > kNearEndDistance &&
                          c.ReferencePosition(c.mPoints.back()).getDistanceFrom(finger) > kNearEndDistance;
        float opacity = c.mOpacity;
        if (near) {
            if (now - c.mLastFarTime > kFadeDelayMs)
                opacity = std::max(opacity - kOpacityStep, kMinOpacity);
        } else {
            c.mLastFarTime = now;
            opacity = std::min(opacity + kOpacityStep, kMaxOpacity);
        }
        // The component's alpha has 1/255 steps.
        opacity = std::round(opacity * 255.0f) / 255.0f;
        if (opacity != c.mOpacity) {
            c.mOpacity = opacity;
            c.setAlpha(c.mOpacity);
        }
    }

    for (int s = 0; s < steps; ++s) {
        // Both passes update velocities from the same positions, the second one damping the
        // velocity left by the first. Positions move only afterwards, so the order of the points
        // does not affect the result.
        for (CableStyle::RopePoint& p : c.mPoints)
            ForcePass(p);
        for (CableStyle::RopePoint& p : c.mPoints)
            ForcePass(p);
        for (CableStyle::RopePoint& p : c.mPoints) {
            p.forceX = 0;
            p.forceY = 0;
            if (!p.movable)
                continue;
            p.x += P.deltaTime * p.velocityX;
            p.y += P.deltaTime * p.velocityY;
        }
    }
    return steps;
}

// Adds one time step of spring, gravity, damping and finger force to the point's velocity without
// moving it. It dereferences the physics unchecked; Simulate has already returned if there are
// none.
void CableRope::ForcePass(CableStyle::RopePoint& p)
{
    const CablePhysics& P = *mCable.mPhysics;
    p.accelerationX = 0;
    p.accelerationY = 0;
    if (!p.movable)
        return;
    double fx = p.forceX, fy = p.forceY;
    if (p.previous != nullptr) {
        fx += P.springStrength * (p.previous->x - p.x);
        fy += P.springStrength * (p.previous->y - p.y);
    }
    if (p.next != nullptr) {
        fx += P.springStrength * (p.next->x - p.x);
        fy += P.springStrength * (p.next->y - p.y);
    }
    fx -= P.airDamping * p.velocityX;
    fy = p.gravityFactor * P.gravity * p.mass + fy - P.airDamping * p.velocityY;
    if (P.fingerActive && p.previous != nullptr && p.next != nullptr) {
        // The finger's reach grows with the stretch between the neighbours: offsets of 16 and 9
        // pixels give 5 times fingerSize.
        const double r = std::sqrt(std::abs(p.previous->y - p.next->y) + std::abs(p.previous->x - p.next->x)) *
                         P.fingerSize;
        const juce::Point<double> q = mCable.ReferencePosition(p);
        const double dx = q.x - P.fingerX, dy = q.y - P.fingerY;
        const double d2 = dx * dx + dy * dy;
        // Excludes a finger exactly on the point, where there is no direction to push, and a reach
        // of 0, which would be divided by below.
        if (d2 < r * r && d2 > 1e-25) {
            const double d = std::sqrt(d2);
            // The push falls linearly from full strength at the finger to 0 at the reach: strength
            // 30, reach 10 and distance 4 give 30 - 3 * 4 = 18.
            const double push = P.fingerStrength - P.fingerStrength / r * d;
            fx += dx / d * push;
            fy += dy / d * push;
        }
    }
    // These hold the net force; the inverse mass is applied only in the velocity update.
    p.accelerationX = fx;
    p.accelerationY = fy;
    p.velocityX += p.inverseMass * fx * P.deltaTime;
    p.velocityY += p.inverseMass * fy * P.deltaTime;
}

// Compares against the screen points of the last path, so slow drift adds up over calls until it
// triggers a rebuild. Each point counts the truncated root of its offset: 1 pixel counts 1, 4
// pixels count 2. Eleven points one pixel off are enough.
bool CableRope::UpdateIfMoved()
{
    const CableStyle& c = mCable;
    int sum = 0;
    for (std::size_t i = 0; i < c.mPoints.size(); ++i) {
        // Must round the same way as UpdatePath, or a resting rope could appear to have moved.
        const int x = Trunc(c.mPoints[i].x + 0.5), y = Trunc(c.mPoints[i].y + 0.5);
        sum += Trunc(std::sqrt(std::abs(x - c.mScreenPoints[i].x) + std::abs(y - c.mScreenPoints[i].y)));
        if (sum > kMoveThreshold) {
            UpdatePath();
            return true;
        }
    }
    return false;
}

void CableRope::UpdatePath()
{
    CableStyle& c = mCable;
    const int t = c.mThickness;
    auto segmentArea = [t](juce::Point<int> a, juce::Point<int> b) {
        return juce::Rectangle<int>::leftTopRightBottom(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x),
                                                        std::max(a.y, b.y))
            .expanded(t);
    };
    // The union of the old and the new segments' areas, in manager
    // coordinates, is what a movement repaints.
    auto addSegments = [&](juce::Rectangle<int>& area) {
        for (std::size_t i = 1; i < CableStyle::kPointCount; ++i) {
            const juce::Rectangle<int> r = segmentArea(c.mScreenPoints[i - 1], c.mScreenPoints[i]);
            area = area.isEmpty() ? r : area.getUnion(r);
        }
    };
    juce::Rectangle<int> area;
    // Has to run before the screen points are overwritten, so that the cable's old place is
    // repainted too.
    addSegments(area);

    // The points' bounding box (a union would skip the empty boxes of
    // single points).
    int left = std::numeric_limits<int>::max(), top = left;
    int right = std::numeric_limits<int>::min(), bottom = right;
    for (std::size_t i = 0; i < CableStyle::kPointCount && i < c.mPoints.size(); ++i) {
        c.mScreenPoints[i] = {Trunc(c.mPoints[i].x + 0.5), Trunc(c.mPoints[i].y + 0.5)};
        left = std::min(left, c.mScreenPoints[i].x);
        right = std::max(right, c.mScreenPoints[i].x);
        top = std::min(top, c.mScreenPoints[i].y);
        bottom = std::max(bottom, c.mScreenPoints[i].y);
    }
    const juce::Rectangle<int> box = juce::Rectangle<int>::leftTopRightBottom(left, top, right, bottom);
    // The bounds follow the rope: the points' box grown by 10 pixels, taken
    // again as soon as an edge of the box is more than 5 pixels from the
    // bounds' matching edge.
    const juce::Rectangle<int> bounds = c.getBounds();
    const bool away = std::abs(box.getX() - bounds.getX()) > 5 || std::abs(box.getY() - bounds.getY()) > 5 ||
                      std::abs(box.getRight() - bounds.getRight()) > 5 ||
                      std::abs(box.getBottom() - bounds.getBottom()) > 5;
    if (away)
        c.setBounds(box.expanded(10));
    // Read after the bounds may have changed, because the path and the repaint area are relative
    // to the component's final position.
    const juce::Point<int> newOrigin = c.getPosition();

    c.mPath.clear();
    c.mPath.startNewSubPath((c.mScreenPoints[0] - newOrigin).toFloat());
    for (std::size_t i = 1; i < CableStyle::kPointCount; ++i)
        c.mPath.lineTo((c.mScreenPoints[i] - newOrigin).toFloat());
    addSegments(area);
    // One rectangle: a list of the segments' own areas would repaint fewer
    // pixels, but the clip region it makes costs the tube's strokes more
    // than the pixels saved.
    c.mLastRepaint = juce::RectangleList<int>(area - newOrigin);
    // Outlining waits for the next paint, so several path rebuilds between two paints cost one
    // outlining.
    c.mStrokesValid = false;
    if (c.isVisible())
        c.repaint(area - newOrigin);
}

void CableStyle::BuildStrokes(float pixelScale)
{
    // The tube's strokes are outlined once per path and pixel scale: a cable
    // that did not move but lies in another one's repainted area only fills
    // them. They are outlined at the context's physical pixel scale, as the
    // context's own stroking does.
    mStrokes.clear();
    const double T = mThickness;
    // The strokes run from widest to narrowest: a thickness of 6 gives widths 4, 3 and 2.
    for (int i = 0; i < T * 0.5; ++i) {
        const float width = static_cast<float>(T * 2.0 / 3.0 - i);
        if (width <= 0)
            break;
        juce::Path outline;
        juce::PathStrokeType(width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
            .createStrokedPath(outline, mPath, juce::AffineTransform(), pixelScale);
        mStrokes.push_back(std::move(outline));
    }
    mStrokesThickness = mThickness;
    mStrokesScale = pixelScale;
    mStrokesValid = true;
}

void CableStyle::PaintContent(juce::Graphics& g)
{
    float pixelScale = g.getInternalContext().getPhysicalPixelScaleFactor();
    if (!(pixelScale > 0.0f))
        pixelScale = 1.0f;  // a collapsed transform draws nothing anyway
    if (!mStrokesValid || mStrokesThickness != mThickness || mStrokesScale != pixelScale)
        BuildStrokes(pixelScale);
    const double T = mThickness;
    for (std::size_t i = 0; i < mStrokes.size(); ++i) {
        // Spreads the strokes over the shades from dark outside to light inside: thickness 6 gives
        // indices 0, 128 and 256, the last capped to 255. Thicknesses up to 2 would make the
        // divisor zero or negative, so they use the highlight directly.
        const int index = T > 2 ? std::min(255, Trunc(static_cast<double>(i) * 512.0 / (T - 2))) : 255;
        juce::Colour c = mShades[static_cast<std::size_t>(index)];
        // The widest stroke is half transparent, which softens the tube's edge. The cast selects
        // the 0 to 255 overload rather than the float one.
        if (i == 0)
            c = c.withAlpha(static_cast<uint8_t>(128));
        g.setColour(c);
        g.fillPath(mStrokes[i]);
    }
}

}  // namespace Korvane::JuceKorvaneLib
