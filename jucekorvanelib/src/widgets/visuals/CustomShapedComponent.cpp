/*
 * Draws a polygon or an open polyline whose vertices come from "point" child nodes. After loading,
 * the points are divided by the component's size into a normalized path; each bounds update scales
 * that path to the current size, and painting and outlines work from the scaled copy. Corners are
 * rounded in one of two places: cubic ones while the normalized path is built, the others on the
 * scaled path. A closed shape is clipped and filled, an open one is only stroked.
 */
#include "jucekorvanelib/widgets/visuals/CustomShapedComponent.h"

#include <limits>
#include <memory>

#include "basictools/CException.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilderUtils.h"
#include "jucekorvanelib/Utils/XMLUtils.h"

namespace Korvane::JuceKorvaneLib {

namespace {
constexpr const char* kSource = "jucekorvanelib/src/widgets/CustomShapedComponent";
constexpr float kMaxCoordinate = std::numeric_limits<float>::max();
}  // namespace

CustomShapedComponent* CustomShapedComponent::Create(const XmlNode* node, const std::string& title,
                                                     DeclarativeUI::SShared& shared)
{
    const XmlNode* style = shared.GetStyle(node);
    const bool closed = GetBoolAttribute("closed-shape", node, style, true, shared.mNumericConstants);
    std::vector<Point> points;
    DeclarativeUI::ParseMacroNode(
        node, shared, "point",
        [&](const XmlNode* p) {
            const float x = GetRequiredFloatAttributeWithMax("x", p, nullptr, shared.mNumericConstants, title,
                                                             kMaxCoordinate);
            const float y = GetRequiredFloatAttributeWithMax("y", p, nullptr, shared.mNumericConstants, title,
                                                             kMaxCoordinate);
            points.emplace_back(x, y);
        },
        0);
    if (points.size() < 2 || (closed && points.size() < 3))
        throw CException("CustomShapedComponent " + title + " needs at least 2 points to be drawn, 3 points if closed",
                         kSource, __LINE__);
    // The widget is built only after the count check, so the neighbour lookup in
    // BuildNormalizedPath has at least two points to work on.
    auto widget = std::make_unique<CustomShapedComponent>(title, std::move(points), closed);
    widget->ReadShapeAttributes(node, style, shared);
    return widget.release();
}

CustomShapedComponent::CustomShapedComponent(const std::string& title, std::vector<Point> points, bool closed)
    : SmartComponent(title), mPoints(std::move(points)), mClosed(closed)
{
    // With non-zero winding the overlaps of an outline that crosses itself in one turning
    // direction stay filled: the middle of a five-pointed star drawn in one stroke is solid, where
    // even-odd would leave a hole.
    mNormalizedPath.setUsingNonZeroWinding(true);
    mDisplayPath.setUsingNonZeroWinding(true);
}

void CustomShapedComponent::ReadShapeAttributes(const XmlNode* node, const XmlNode* style,
                                                DeclarativeUI::SShared& shared)
{
    // A closed shape has no ends, so its end-cap-style is not even read and a bad value there
    // raises no error. The text is resolved before it is compared, so it may come from a string
    // constant; empty means butt.
    if (!mClosed)
    {
        const std::string raw = GetStringAttribute("end-cap-style", node, style, "");
        const std::string text = shared.ResolveText(raw, shared.mStringConstants);
        if (text == "butt" || text.empty())
            mEndCap = juce::PathStrokeType::butt;
        else if (text == "square")
            mEndCap = juce::PathStrokeType::square;
        else if (text == "rounded")
            mEndCap = juce::PathStrokeType::rounded;
        else
            throw CException("CustomShapedComponent " + GetComponentName() + " has invalid end-cap-style : " + text,
                             kSource, __LINE__);
    }
    mCubicCorners = GetBoolAttribute("cubic-rounded-corners", node, style, false, shared.mNumericConstants);
}

// Computes the curve that replaces vertex P between its previous point A and next point N. Only
// the side on which each neighbour lies is compared, with y growing downwards; for slanted edges
// several branches can match and the first wins. Neighbours in line with P along an axis, or equal
// to P, match none: the result is false and out is untouched.
bool CustomShapedComponent::ComputeCubicCorner(Point P, Point A, Point N, float r, CubicCorner& out)
{
    const Point up{0, -1}, down{0, 1}, left{-1, 0}, right{1, 0};
    const bool aBelow = A.y > P.y, aAbove = A.y < P.y, aRight = A.x > P.x, aLeft = A.x < P.x;
    const bool nBelow = N.y > P.y, nAbove = N.y < P.y, nRight = N.x > P.x, nLeft = N.x < P.x;
    Point dA, dN;
    if (aBelow && nRight)
        dA = down, dN = right;
    else if (nBelow && aRight)
        dA = right, dN = down;
    else if (nBelow && aLeft)
        dA = left, dN = down;
    else if (aBelow && nLeft)
        dA = down, dN = left;
    else if (aAbove && nLeft)
        dA = up, dN = left;
    else if (nAbove && aLeft)
        dA = left, dN = up;
    else if (nAbove && aRight)
        dA = right, dN = up;
    else if (aAbove && nRight)
        dA = up, dN = right;
    else
        return false;
    // The control points lie on the same two rays as the ends, nearer to P; a smaller factor gives
    // a sharper corner. For P (10,10), A (10,50), N (50,10) and r 10 the curve starts at (10,20),
    // has controls (10,14.5) and (14.5,10), and ends at (20,10).
    const float k = 0.45f * r;
    out.start = P + dA * r;
    out.control1 = P + dA * k;
    out.control2 = P + dN * k;
    out.end = P + dN * r;
    return true;
}

void CustomShapedComponent::UpdateAfterChildrenLoading()
{
    // Must come first, because UpdateChildrenBounds copies the normalized path.
    BuildNormalizedPath();
    UpdateChildrenBounds();
}

// Takes the points as pixels at the size the component has now: in 200 x 100, point (50,50)
// becomes (0.25,0.5), and a later size of 400 x 100 shows it at (100,50). Without a positive size
// the path stays empty, which avoids dividing by zero.
void CustomShapedComponent::BuildNormalizedPath()
{
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    mNormalizedPath.clear();
    if (!(w > 0) || !(h > 0))
        return;
    const float r = GetScaledCornerSize();
    const std::size_t n = mPoints.size();
    const auto norm = [w, h](Point p) { return Point(p.x / w, p.y / h); };
    for (std::size_t i = 0; i < n; ++i)
    {
        const Point P = mPoints[i];
        // Adding n before subtracting keeps the unsigned index from wrapping below zero: with n =
        // 4, vertex 0 gets neighbour 3.
        const Point A = mPoints[(i + n - 1) % n];
        const Point N = mPoints[(i + 1) % n];
        CubicCorner c;
        // A vertex that fits no corner is a sharp corner through the vertex.
        const bool rounded = r > 0 && mCubicCorners && ComputeCubicCorner(P, A, N, r, c);
        const bool lastOfOpen = !mClosed && i == n - 1;
        if (i == 0)
        {
            if (rounded && mClosed)
            {
                // A closed outline starts where the first curve starts, not at the vertex.
                // Starting at P would leave the sharp tip in the outline. The two ends of an open
                // line stay at their vertices.
                mNormalizedPath.startNewSubPath(norm(c.start));
                mNormalizedPath.cubicTo(norm(c.control1), norm(c.control2), norm(c.end));
            }
            else
            {
                mNormalizedPath.startNewSubPath(norm(P));
            }
        }
        else if (rounded && !lastOfOpen)
        {
            mNormalizedPath.lineTo(norm(c.start));
            mNormalizedPath.cubicTo(norm(c.control1), norm(c.control2), norm(c.end));
        }
        else
        {
            mNormalizedPath.lineTo(norm(P));
        }
    }
    // Adds the edge from the last vertex back to the start.
    if (mClosed)
        mNormalizedPath.closeSubPath();
}

void CustomShapedComponent::UpdateChildrenBounds()
{
    SmartComponent::UpdateChildrenBounds();
    // Cleared before the size check so that an empty component keeps no path from its former size.
    mDisplayPath.clear();
    const int w = getWidth(), h = getHeight();
    if (w <= 0 || h <= 0)
        return;
    mDisplayPath = mNormalizedPath;
    mDisplayPath.applyTransform(juce::AffineTransform::scale(static_cast<float>(w), static_cast<float>(h)));
    const float r = GetScaledCornerSize();
    // Rounding after scaling measures the radius in pixels, so unequal scaling does not stretch
    // these corners. Cubic corners are already in the path and must not be rounded twice.
    if (r > 0 && !mCubicCorners)
        mDisplayPath = mDisplayPath.createPathWithRoundedCorners(r);
    mDisplayPath.setUsingNonZeroWinding(true);
    repaint();
}

float CustomShapedComponent::StrokeThickness() const
{
    if (!GetBorderEnabled())
        return 0.0f;
    float t = GetBorder().GetScaledThickness();
    // Thin borders are raised to 0.1, for example 0.04, while 0 stays 0 and draws nothing.
    if (t > 0 && t < 0.1f)
        t = 0.1f;
    return t;
}

void CustomShapedComponent::PaintContent(juce::Graphics& g)
{
    const juce::Rectangle<float> whole(0, 0, static_cast<float>(getWidth()), static_cast<float>(getHeight()));
    juce::Graphics::ScopedSaveState state(g);
    if (mClosed)
    {
        // The clip gives the plain rectangle fills below the form of the shape; the saved state
        // removes it on return.
        g.reduceClipRegion(mDisplayPath);
        const juce::Colour bg = GetBackground().GetColour();
        if (bg.getAlpha() != 0)
        {
            g.setColour(bg);
            g.fillRect(whole);
        }
    }
    const juce::Colour border = GetBorder().GetColour();
    if (border.getAlpha() != 0)
    {
        const float t = StrokeThickness();
        // A closed shape's clip hides the outer half of a stroke twice as
        // wide: the border lies inside the outline, t wide.
        const float width = mClosed ? 2.0f * t : t;
        if (width > 0)
        {
            g.setColour(border);
            g.strokePath(mDisplayPath, juce::PathStrokeType(width, juce::PathStrokeType::mitered, mEndCap));
        }
    }
    // Text is drawn over background and border but under the foreground, so a translucent
    // foreground tints it and an opaque one hides it.
    DrawText(g);
    if (mClosed)
    {
        const juce::Colour fg = GetForeground().GetColour();
        if (fg.getAlpha() != 0)
        {
            g.setColour(fg);
            g.fillRect(whole);
        }
    }
}

ShapeDescription CustomShapedComponent::GetOutline(std::optional<juce::Rectangle<float>>) const
{
    ShapeDescription s;
    if (mClosed)
    {
        s.kind = ShapeDescription::PathShape;
        s.path = mDisplayPath;
        s.rect = mDisplayPath.getBounds();
        return s;
    }
    const float t = GetBorderEnabled() ? GetBorder().GetScaledThickness() : 0.0f;
    if (t > 0)
    {
        // An open line encloses no area, so its outline is the area of its stroke, with the same
        // 0.1 minimum and end cap as in painting. Without a border the description stays at its
        // defaults.
        juce::PathStrokeType stroke(std::max(t, 0.1f), juce::PathStrokeType::mitered, mEndCap);
        s.kind = ShapeDescription::PathShape;
        stroke.createStrokedPath(s.path, mDisplayPath, {}, 1.0f);
        s.rect = s.path.getBounds();
    }
    return s;
}

ShapeDescription CustomShapedComponent::GetInnerOutline() const
{
    // An open line has no inside, so the result is a default description.
    if (!mClosed)
        return {};
    return ADrawable::GetInnerOutline();
}

}  // namespace Korvane::JuceKorvaneLib
