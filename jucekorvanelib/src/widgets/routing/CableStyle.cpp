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
constexpr float kOpacityStep = 0.1f;
// A path rebuild needs this much movement, summed over the points.
constexpr int kMoveThreshold = 10;

int Trunc(double v)
{
    return static_cast<int>(v);
}
}  // namespace

CableStyle::CableStyle(const std::string& name, int startX, int startY, int endX, int endY, CablePhysics* physics)
    : SmartComponent(name), mPhysics(physics)
{
    setInterceptsMouseClicks(false, false);
    setAlpha(mOpacity);
    Init(startX, startY, endX, endY);
}

CableStyle::~CableStyle() = default;

void CableStyle::Init(int startX, int startY, int endX, int endY)
{
    mStart = {startX, startY};
    mEnd = {endX, endY};
    const std::size_t n = kPointCount;
    mPoints.assign(n, RopePoint{});
    const double mass = mPhysics != nullptr ? mPhysics->mass : 0.0;
    const double h = static_cast<double>(n - 1) / 2.0;
    for (std::size_t i = 0; i < n; ++i) {
        RopePoint& p = mPoints[i];
        const double t = static_cast<double>(i) / static_cast<double>(n - 1);
        p.x = startX + (endX - startX) * t;
        p.y = startY + (endY - startY) * t;
        const double g = (h - static_cast<double>(i)) / h;
        p.sagWeight = 50.0 * std::sqrt(std::max(0.0, 1.0 - g * g));
        p.mass = mass;
        p.inverseMass = mass > 1e-25 ? 1.0 / mass : 0.0;
        p.movable = i != 0 && i != n - 1;
        p.previous = i > 0 ? &mPoints[i - 1] : nullptr;
        p.next = i + 1 < n ? &mPoints[i + 1] : nullptr;
    }
    mLength = std::hypot(static_cast<double>(endX - startX), static_cast<double>(endY - startY));
}

void CableStyle::SetEndpoints(juce::Point<int> start, juce::Point<int> end)
{
    if (start == mStart && end == mEnd && !mPoints.empty())
        return;
    Init(start.x, start.y, end.x, end.y);
}

void CableStyle::SetColour(juce::Colour k)
{
    const juce::Colour highlight =
        juce::Colour::fromHSV(k.getHue(), std::min(1.0f, k.getSaturation() * 0.5f),
                              std::min(1.0f, k.getBrightness() * 2.0f), k.getFloatAlpha());
    const juce::Colour shadow = juce::Colour::fromHSV(k.getHue(), k.getSaturation(), k.getBrightness() * 0.5f,
                                                      k.getFloatAlpha());
    for (int i = 0; i < 256; ++i) {
        const double f = (255.0 - i) / 255.0;
        auto mix = [f](int hi, int lo) { return static_cast<uint8_t>(hi - Trunc((hi - lo) * f)); };
        mShades[static_cast<std::size_t>(i)] =
            juce::Colour(mix(highlight.getRed(), shadow.getRed()), mix(highlight.getGreen(), shadow.getGreen()),
                         mix(highlight.getBlue(), shadow.getBlue()), highlight.getAlpha());
    }
    repaint();
}

juce::Point<double> CableStyle::ReferencePosition(const RopePoint& p) const
{
    const double a = mPhysics != nullptr ? mPhysics->parallaxAmount : 0.0;
    const double cx = mPhysics != nullptr ? mPhysics->parallaxCentreX : 0.0;
    const double cy = mPhysics != nullptr ? mPhysics->parallaxCentreY : 0.0;
    return {p.x + (p.x - cx) * p.sagWeight * a, p.y + (p.y - cy) * p.sagWeight * a};
}

int CableStyle::Simulate(int32_t now)
{
    int steps = 1;
    if (mTimed)
        steps = std::clamp(Trunc(static_cast<double>(now - mLastTime) * 0.1), 1, kMaxSubSteps);
    else
        mLastFarTime = now;
    mTimed = true;
    mLastTime = now;
    if (mPhysics == nullptr || mPoints.empty())
        return steps;
    const CablePhysics& P = *mPhysics;

    if (!P.fingerActive && !mPressed) {
        double d = static_cast<double>(std::numeric_limits<int32_t>::max()) + 1.0;
        const juce::Point<double> finger(P.fingerX, P.fingerY);
        for (const RopePoint& p : mPoints)
            d = std::min(d, ReferencePosition(p).getDistanceFrom(finger));
        const bool near = d < P.fingerStrength &&
                          ReferencePosition(mPoints.front()).getDistanceFrom(finger) > kNearEndDistance &&
                          ReferencePosition(mPoints.back()).getDistanceFrom(finger) > kNearEndDistance;
        float opacity = mOpacity;
        if (near) {
            if (now - mLastFarTime > kFadeDelayMs)
                opacity = std::max(opacity - kOpacityStep, kMinOpacity);
        } else {
            mLastFarTime = now;
            opacity = std::min(opacity + kOpacityStep, kMaxOpacity);
        }
        // The component's alpha has 1/255 steps.
        opacity = std::round(opacity * 255.0f) / 255.0f;
        if (opacity != mOpacity) {
            mOpacity = opacity;
            setAlpha(mOpacity);
        }
    }

    for (int s = 0; s < steps; ++s) {
        for (RopePoint& p : mPoints)
            ForcePass(p);
        for (RopePoint& p : mPoints)
            ForcePass(p);
        for (RopePoint& p : mPoints) {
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

void CableStyle::ForcePass(RopePoint& p)
{
    const CablePhysics& P = *mPhysics;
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
        const double r = std::sqrt(std::abs(p.previous->y - p.next->y) + std::abs(p.previous->x - p.next->x)) *
                         P.fingerSize;
        const juce::Point<double> q = ReferencePosition(p);
        const double dx = q.x - P.fingerX, dy = q.y - P.fingerY;
        const double d2 = dx * dx + dy * dy;
        if (d2 < r * r && d2 > 1e-25) {
            const double d = std::sqrt(d2);
            const double push = P.fingerStrength - P.fingerStrength / r * d;
            fx += dx / d * push;
            fy += dy / d * push;
        }
    }
    p.accelerationX = fx;
    p.accelerationY = fy;
    p.velocityX += p.inverseMass * fx * P.deltaTime;
    p.velocityY += p.inverseMass * fy * P.deltaTime;
}

bool CableStyle::UpdateIfMoved()
{
    int sum = 0;
    for (std::size_t i = 0; i < mPoints.size(); ++i) {
        const int x = Trunc(mPoints[i].x + 0.5), y = Trunc(mPoints[i].y + 0.5);
        sum += Trunc(std::sqrt(std::abs(x - mScreenPoints[i].x) + std::abs(y - mScreenPoints[i].y)));
        if (sum > kMoveThreshold) {
            UpdatePath();
            return true;
        }
    }
    return false;
}

void CableStyle::UpdatePath()
{
    const int t = mThickness;
    auto segmentArea = [t](juce::Point<int> a, juce::Point<int> b) {
        return juce::Rectangle<int>::leftTopRightBottom(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x),
                                                        std::max(a.y, b.y))
            .expanded(t);
    };
    // The union of the old and the new segments' areas, in manager
    // coordinates, is what a movement repaints.
    auto addSegments = [&](juce::Rectangle<int>& area) {
        for (std::size_t i = 1; i < kPointCount; ++i) {
            const juce::Rectangle<int> r = segmentArea(mScreenPoints[i - 1], mScreenPoints[i]);
            area = area.isEmpty() ? r : area.getUnion(r);
        }
    };
    juce::Rectangle<int> area;
    addSegments(area);

    // The points' bounding box (a union would skip the empty boxes of
    // single points).
    int left = std::numeric_limits<int>::max(), top = left;
    int right = std::numeric_limits<int>::min(), bottom = right;
    for (std::size_t i = 0; i < kPointCount && i < mPoints.size(); ++i) {
        mScreenPoints[i] = {Trunc(mPoints[i].x + 0.5), Trunc(mPoints[i].y + 0.5)};
        left = std::min(left, mScreenPoints[i].x);
        right = std::max(right, mScreenPoints[i].x);
        top = std::min(top, mScreenPoints[i].y);
        bottom = std::max(bottom, mScreenPoints[i].y);
    }
    const juce::Rectangle<int> box = juce::Rectangle<int>::leftTopRightBottom(left, top, right, bottom);
    // The bounds follow the rope: the points' box grown by 10 pixels, taken
    // again as soon as an edge of the box is more than 5 pixels from the
    // bounds' matching edge.
    const juce::Rectangle<int> bounds = getBounds();
    const bool away = std::abs(box.getX() - bounds.getX()) > 5 || std::abs(box.getY() - bounds.getY()) > 5 ||
                      std::abs(box.getRight() - bounds.getRight()) > 5 ||
                      std::abs(box.getBottom() - bounds.getBottom()) > 5;
    if (away)
        setBounds(box.expanded(10));
    const juce::Point<int> newOrigin = getPosition();

    mPath.clear();
    mPath.startNewSubPath((mScreenPoints[0] - newOrigin).toFloat());
    for (std::size_t i = 1; i < kPointCount; ++i)
        mPath.lineTo((mScreenPoints[i] - newOrigin).toFloat());
    addSegments(area);
    // One rectangle: a list of the segments' own areas would repaint fewer
    // pixels, but the clip region it makes costs the tube's strokes more
    // than the pixels saved.
    mLastRepaint = juce::RectangleList<int>(area - newOrigin);
    mStrokesValid = false;
    if (isVisible())
        repaint(area - newOrigin);
}

void CableStyle::BuildStrokes()
{
    // The tube's strokes are outlined once per path: a cable that did not
    // move but lies in another one's repainted area only fills them.
    mStrokes.clear();
    const double T = mThickness;
    for (int i = 0; i < T * 0.5; ++i) {
        const float width = static_cast<float>(T * 2.0 / 3.0 - i);
        if (width <= 0)
            break;
        juce::Path outline;
        juce::PathStrokeType(width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
            .createStrokedPath(outline, mPath);
        mStrokes.push_back(std::move(outline));
    }
    mStrokesThickness = mThickness;
    mStrokesValid = true;
}

void CableStyle::PaintContent(juce::Graphics& g)
{
    if (!mStrokesValid || mStrokesThickness != mThickness)
        BuildStrokes();
    const double T = mThickness;
    for (std::size_t i = 0; i < mStrokes.size(); ++i) {
        const int index = T > 2 ? std::min(255, Trunc(static_cast<double>(i) * 512.0 / (T - 2))) : 255;
        juce::Colour c = mShades[static_cast<std::size_t>(index)];
        if (i == 0)
            c = c.withAlpha(static_cast<uint8_t>(128));
        g.setColour(c);
        g.fillPath(mStrokes[i]);
    }
}

}  // namespace Korvane::JuceKorvaneLib
