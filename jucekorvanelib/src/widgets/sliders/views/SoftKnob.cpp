/*
 * Draws and operates a rotary knob made of a value ring, a centre disc with outlines, a needle and
 * a text. SetViewAttributes settles sizes and colours, then PaintContent paints from the
 * background upwards, with the centre and its shadow each slotted into one of three layers. Ring
 * pieces go through DrawRingArc, which takes positions in value units from 0 to 1 and radii as
 * fractions of GetR0. The mouse handlers and the painting share mHoverZone: 0 is the centre, 1 the
 * ring and 2 the knob without a split. The methods that compute repaint areas repeat the painting
 * geometry, so a change to one side has to be carried over to the other.
 */
#include "jucekorvanelib/widgets/sliders/views/SoftKnob.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <type_traits>
#include <utility>
#include <vector>

#include "basictools/CException.h"
#include "basictools/Log.h"
#include "jucekorvanelib/graphics/AColour.h"
#include "jucekorvanelib/graphics/AFont.h"
#include "jucekorvanelib/graphics/ALookAndFeel.h"
#include "jucekorvanelib/widgets/sliders/views/KnobAttributeNames.h"

namespace Korvane::JuceKorvaneLib {

// Out of line, so that the composed slider classes do not inline it.
SoftKnob::~SoftKnob() = default;

namespace {

constexpr const char* kSoftKnobSource = "jucekorvanelib/src/widgets/sliders/views/SoftKnob";
constexpr float kPi = juce::MathConstants<float>::pi;
constexpr float kTwoPi = juce::MathConstants<float>::twoPi;
// Marks a colour as not given. The comparison in IsSet is on all four channels, so transparent
// white means "unset", while transparent black (0x00000000) counts as a given colour that happens
// to be invisible.
constexpr uint32_t kUnset = 0x00FFFFFF;

// Not a visibility test: code that needs to know whether something would show checks getAlpha()
// instead. The two differ for 0x00000000, which is set but draws nothing.
bool IsSet(juce::Colour c)
{
    return c.getARGB() != kUnset;
}

// a drawn over b
juce::Colour Over(juce::Colour a, juce::Colour b)
{
    // overlaidWith composites its argument on top of the object it is called on, hence the swapped
    // order. With a transparent a the result is b, so an unset overlay can be passed without a
    // check.
    return b.overlaidWith(a);
}

// Shared by the centre and its shadow, both when the XML is read and in the attribute parsers. The
// attribute name is passed in so that the exception text tells which of the two was wrong. The
// match is exact, and an empty text throws too.
int ReadLayer(const std::string& text, const std::string& element, const char* attribute)
{
    if (text == "under-everything")
        return SoftKnob::kUnderEverything;
    if (text == "over-outlines")
        return SoftKnob::kOverOutlines;
    if (text == "over-outlines-ring")
        return SoftKnob::kOverOutlinesRing;
    throw CException(element + ": unknown " + attribute + " : '" + text + "'", kSoftKnobSource, __LINE__);
}

// Turns the XML word into the position that DrawRingShadows compares with the kind of arc being
// drawn. Any other text throws, so the members never receive an unknown position from here.
int ReadShadowPosition(const std::string& text, const std::string& element)
{
    if (text == "all")
        return SoftKnob::kShadowAll;
    if (text == "foreground")
        return SoftKnob::kShadowForeground;
    if (text == "background")
        return SoftKnob::kShadowBackground;
    throw CException(element + ": unknown ring shadow position : '" + text + "'", kSoftKnobSource, __LINE__);
}

}  // namespace

// Only the inner flag of the inner shadow is set here; DrawRingShadows treats both ring shadows
// alike and relies on this flag to tell them apart.
SoftKnob::SoftKnob(const std::string& name, const ISliderAttribute& attributes,
                   IParameterControllerGenerator* generator, const std::vector<int>& paramIds)
    : ISlider(name, attributes, generator, paramIds)
{
    // The centre sizes start at 0: only the attribute reading turns an
    // unset centre into the disc that fills the ring's inside.
    mRingInnerShadow.inner = true;
}

// ------------------------------------------------------------------ geometry

float SoftKnob::GetR0() const
{
    // The ring's outer radius in pixels, the unit for nearly all radii below. The halves are
    // integer divisions: for a 101 by 80 component the shorter half is 40, and for 81 by 101 it is
    // also 40, while PointAt uses the exact centre at 40.5.
    return GetRadius() * static_cast<float>(std::min(getWidth() / 2, getHeight() / 2));
}

// mPaintHovered has three states: negative outside a paint, then 0 or 1 while PaintContent runs.
// The stored answer wins, so all sizes within one paint agree even if the pointer moves. Outside a
// paint the live state is used, and a drag keeps the hovered look after the pointer has left.
bool SoftKnob::IsHoveredLook() const
{
    if (mPaintHovered >= 0)
        return mPaintHovered != 0;
    return SmartComponent::IsHovered() || mWasDragged;
}

// With the animation on, the size is a linear blend by mHoverLevel: a radius of 0.8, a hover
// radius of 1.0 and a level of 0.25 give 0.75 * 0.8 + 0.25 * 1.0 = 0.85. Without it the size jumps
// between the two values. GetCenterSize and GetRingThickness follow the same rule, so the three
// move together.
float SoftKnob::GetRadius() const
{
    if (mHoverAnimation)
        return (1.0f - mHoverLevel) * mRadiusAttr + mHoverLevel * mHoverRadius;
    return IsHoveredLook() ? mHoverRadius : mRadiusAttr;
}

// A fraction of GetR0, not of the component, so the disc also shrinks or grows when the radius
// changes on hover.
float SoftKnob::GetCenterSize() const
{
    if (mHoverAnimation)
        return (1.0f - mHoverLevel) * mCenterSizeAttr + mHoverLevel * mHoverCenterSize;
    return IsHoveredLook() ? mHoverCenterSize : mCenterSizeAttr;
}

float SoftKnob::GetRingThickness() const
{
    if (mHoverAnimation)
        return (1.0f - mHoverLevel) * mRingThickness + mHoverLevel * mHoverRingThickness;
    return IsHoveredLook() ? mHoverRingThickness : mRingThickness;
}

// Angles start at 12 o'clock and grow clockwise, as in the JUCE arc methods, which is why sine
// goes with x and the cosine is subtracted from y. An angle of 0 gives the top (cx, cy - r), and
// half of pi gives the right side (cx + r, cy).
juce::Point<float> SoftKnob::PointAt(float r, float angle) const
{
    const float cx = static_cast<float>(getWidth()) * 0.5f;
    const float cy = static_cast<float>(getHeight()) * 0.5f;
    return {cx + r * std::sin(angle), cy - r * std::cos(angle)};
}

// The value that the ring and the turning text show, from 0 to 1, or 0 for a knob without
// parameters. The reversal happens here, so callers must not reverse again.
float SoftKnob::GetPaintedValue()
{
    if (GetEntries().empty())
        return 0.0f;
    float v = GetParameterController(GetPaintedParamId())->GetValue();
    if (mReverse)
        v = 1.0f - v;
    // Tested before the limiting because comparisons with NaN are false, so jlimit would hand it
    // through and the angles and paths would become NaN as well.
    if (std::isnan(v))
        return 0.0f;
    return juce::jlimit(0.0f, 1.0f, v);
}

// The tint for a parameter's MIDI assignment, laid over the ring and the centre. The unset colour
// returned for an empty or mouse-disabled knob is transparent, so callers can mix it in as it is.
juce::Colour SoftKnob::OverlayColour()
{
    if (GetEntries().empty() || IsDisabledForMouse())
        return juce::Colour(kUnset);
    return juce::Colour(GetMidiAssignable(GetPaintedParamId()).GetMidiAssignmentColour());
}

// ------------------------------------------------------------------ ring

void SoftKnob::AddRingSegment(juce::Path& path, float x, float y, float w, float h, float from, float to,
                              float innerProportion)
{
    // x, y, w and h box the full outer circle, and innerProportion is the radius of the hole
    // relative to it: 0.6 leaves a ring 0.4 of the radius wide. DrawRingArc builds its unrounded
    // segments here.
    path.addPieSegment(x, y, w, h, from, to, innerProportion);
}

// Takes the middle line of an arc and widens it to the ring width, because a shadow needs the
// closed shape. The caps must match those of the arc itself, hence the rounded argument; otherwise
// the shadow would end short of rounded ends.
void SoftKnob::DrawRingShadows(juce::Graphics& g, const juce::Path& centreLine, float width, bool rounded,
                               bool isForeground)
{
    const float scale = GetScaleFactor();
    // Whether a shadow setting covers this arc: "all" fits both kinds, the other two positions fit
    // one kind each.
    auto admits = [isForeground](int position) {
        return position == kShadowAll || (position == kShadowForeground && isForeground) ||
               (position == kShadowBackground && !isForeground);
    };
    const ShadowLook inner = mRingInnerShadow.GetLook(scale);
    const ShadowLook drop = mRingDropShadow.GetLook(scale);
    const bool drawInner = admits(mRingInnerShadowPosition) && inner.IsVisible();
    const bool drawDrop = admits(mRingDropShadowPosition) && drop.IsVisible();
    // Leaves before the outline is built, since widening a path is wasted work when neither shadow
    // is going to be drawn.
    if (!drawInner && !drawDrop)
        return;
    juce::Path outline;
    juce::PathStrokeType(width, juce::PathStrokeType::mitered,
                         rounded ? juce::PathStrokeType::rounded : juce::PathStrokeType::butt)
        .createStrokedPath(outline, centreLine);
    if (drawInner)
        mShadowCache.Draw(g, outline, inner);
    if (drawDrop)
        mShadowCache.Draw(g, outline, drop);
}

// Example: with q = 0.5, stops at 0 (A) and 1 (B) become 0 (A), 0.5 (B) and a closing 1 (B), so
// the arc shows the full run from A to B in its half turn. The stops have to come in ascending
// order, as each is compared with its successor. Without stops the result is the fallback colour
// at 1.
std::vector<std::pair<double, juce::Colour>> SoftKnob::FitAngularStops(
    const std::vector<std::pair<double, juce::Colour>>& stops, double q, juce::Colour fallback)
{
    // The stops scaled to the arc's share of a turn; those past 1 are left
    // out. The closing stop at 1 is the last colour within a turn, or past a
    // whole turn the colour between the last stop that still fits and the one
    // after it.
    std::vector<std::pair<double, juce::Colour>> fitted;
    const juce::Colour last = stops.empty() ? fallback : stops.back().second;
    juce::Colour atOne = stops.empty() ? fallback : stops.front().second;
    for (std::size_t i = 0; i < stops.size(); ++i) {
        const double p = stops[i].first * q;
        if (p > 1.0)
            continue;
        fitted.emplace_back(p, stops[i].second);
        atOne = stops[i].second;
        // The next stop falls beyond the turn, so the colour at exactly 1 is taken from between
        // the two. For q = 1.25 and stops at 0 and 1, p is 0 and next is 1.25, which gives 1 /
        // 1.25 = 80 % of the way to the second colour.
        if (i + 1 < stops.size() && stops[i + 1].first * q > 1.0) {
            const double next = stops[i + 1].first * q;
            atOne = stops[i].second.interpolatedWith(stops[i + 1].second, static_cast<float>((1.0 - p) / (next - p)));
        }
    }
    // Added for every input, so the result is never empty and its last position is 1.
    fitted.emplace_back(1.0, q < 1.0 ? last : atOne);
    return fitted;
}

// Draws one piece of ring. s and d are start and signed length in value units; f is the outer
// radius and k the thickness, both relative to GetR0, so an unrounded segment reaches from f - k
// to f. With fill off its contour is stroked instead. clamp keeps the angles inside the knob's
// range, and fitted stretches the gradient over this arc rather than over the component.
void SoftKnob::DrawRingArc(juce::Graphics& g, float s, float d, juce::Colour colour, float f, float k, bool fill,
                           float strokeWidth, float glow, bool clamp, const std::optional<GradientInfo>& gradient,
                           bool fitted)
{
    // Also protects the divisions by f below. A transparent colour suppresses the arc even when a
    // gradient is given.
    if (f <= 0.0f || colour.getAlpha() == 0)
        return;
    bool reversed = false;
    // The angles below need a positive length, so a backward arc is turned round: s = 0.5 and d =
    // -0.2 become s = 0.3 and d = 0.2. The flag remembers the direction, so that a fitted gradient
    // still starts at the original s.
    if (d < 0.0f) {
        s += d;
        d = -d;
        reversed = true;
    }
    float t1 = AngleOf(s);
    float t2 = AngleOf(s + d);
    if (clamp) {
        t1 = juce::jlimit(-mLeftAngle, mAngle, t1);
        t2 = juce::jlimit(-mLeftAngle, mAngle, t2);
    }
    // A span without length draws nothing, except for dots: there the dot at value 0 still has to
    // appear.
    if (!mRingDiscrete && t1 == t2)
        return;
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    const float cx = w * 0.5f;
    const float cy = h * 0.5f;
    const float r = GetR0() * f;
    // The two ends of the range meet at 6 o'clock when both angles are pi, within a small
    // tolerance. If the value also wraps, an arc may run across that seam.
    const bool fullCircle = std::fabs(static_cast<double>(mAngle) - juce::MathConstants<double>::pi) < 0.001 &&
                            std::fabs(static_cast<double>(mLeftAngle) - juce::MathConstants<double>::pi) < 0.001 &&
                            mValueWrap;
    // Replaces the limited angles, so that an arc over the seam stays in one piece. The wrapping
    // at the end of the method is skipped for the same case, otherwise the part past the seam
    // would be drawn twice.
    if (fullCircle) {
        t1 = AngleOf(s);
        t2 = AngleOf(s + d);
    }
    // The kind of arc is recognised by its colour alone: any arc drawn in exactly the foreground
    // colour takes the foreground's shadows, and all others take the background's.
    const bool isForeground = colour == GetForeground().GetColour();
    // The height for which pixel sizes such as the glow were given. Scaling by h / h0 makes a glow
    // of 4 at an initial height of 50 grow to 8 at a height of 100. Without an initial height the
    // factor is 1.
    const float h0 = mInitialHeight > 0 ? static_cast<float>(mInitialHeight) : h;

    // Fill colour or gradient.
    auto setFill = [&] {
        if (!gradient) {
            g.setColour(colour);
            return;
        }
        // The gradient is first laid over the whole component, so several arcs sharing it line up
        // with each other. Fitting then moves it onto this arc.
        juce::ColourGradient cg = GradientInfo::ToColourGradient(*gradient, {0.0f, 0.0f, w, h}, colour);
        if (fitted) {
            const juce::Point<float> a = PointAt(r, t1);
            const juce::Point<float> b = PointAt(r, t2);
            if (gradient->type == GradientInfo::Angular) {
                cg.point1 = {cx, cy};
                cg.point2 = a;
                std::vector<std::pair<double, juce::Colour>> stops;
                for (int i = 0; i < cg.getNumColours(); ++i)
                    stops.emplace_back(cg.getColourPosition(i), cg.getColour(i));
                // Mirrors the stops for a backward arc: one at 0.2 goes to 0.8. The list is
                // reversed as well, since mirroring alone would leave the positions descending and
                // FitAngularStops needs them ascending.
                if (reversed) {
                    std::reverse(stops.begin(), stops.end());
                    for (auto& stop : stops)
                        stop.first = 1.0 - stop.first;
                }
                // The arc's share of a full turn: a span of pi gives 0.5. The stops are squeezed
                // by this factor so that the whole gradient fits in the arc.
                const double q = std::fabs(t2 - t1) / kTwoPi;
                juce::ColourGradient fittedGradient(cg);
                fittedGradient.clearColours();
                for (const auto& [position, stopColour] : SoftKnob::FitAngularStops(stops, q, colour))
                    fittedGradient.addColour(position, stopColour);
                cg = fittedGradient;
            } else {
                // A straight gradient runs along the chord between the arc's ends, from where the
                // value starts to where it stops, whichever way the arc was turned round above.
                cg.point1 = reversed ? b : a;
                cg.point2 = reversed ? a : b;
            }
        }
        g.setGradientFill(cg);
    };
    setFill();
    // The look-and-feel (glow drawing) is only asked for when a glow is drawn.
    auto lf = [] () -> ALookAndFeel& { return CSingleton<ALookAndFeel>::GetInstance(); };

    // Dots take the place of the arc for every call in this mode, the track included. They count
    // from value 0 up to the arc's end, and their centres lie on the outer radius. The setting is
    // used as the diameter of a dot.
    if (mRingDiscrete) {
        const float dd = mRingDiscreteValuesRadius * h / h0;
        int n = mRingDiscreteNbValues;
        if (n == 0 && !GetEntries().empty())
            n = GetParameterController(GetPaintedParamId())->GetNbValues();
        // n values have n - 1 gaps: 5 values give a step of 0.25, so an end at 0.5 draws the dots
        // 0, 0.25 and 0.5. One value or none gives a step of 1, which also avoids dividing by
        // zero.
        const float step = n > 1 ? 1.0f / static_cast<float>(n - 1) : 1.0f;
        juce::Path dots;
        // The small tolerance keeps the last dot when rounding puts its position just past the
        // end. The cap on i bounds the loop for parameters with a huge number of values.
        for (int i = 0; static_cast<float>(i) * step <= s + d + 1e-6f && i < 100000; ++i) {
            const juce::Point<float> p = PointAt(r, AngleOf(static_cast<float>(i) * step));
            dots.addEllipse(p.x - dd * 0.5f, p.y - dd * 0.5f, dd, dd);
        }
        g.fillPath(dots);
    } else if (mRingRoundedCorners) {
        juce::Path path;
        const float rm = r * (1.0f - k / (2.0f * f));
        path.addCentredArc(cx, cy, rm, rm, 0.0f, t1, t2, true);
        const float sw = r * k;
        const juce::PathStrokeType stroke(sw, juce::PathStrokeType::mitered, juce::PathStrokeType::rounded);
        if (glow > 0.0f) {
            lf().DrawGlowingStroke(g, path, glow * h / h0 + sw, colour, stroke);
            // The glow is drawn through the same graphics context in its own colour, so the fill
            // is set once more before the arc itself. The other two glow calls are followed by the
            // same step.
            setFill();
        }
        g.strokePath(path, stroke);
        DrawRingShadows(g, path, sw, true, isForeground);
    } else {
        juce::Path path;
        // 1 - k / f turns the thickness into the proportion of the hole. With f = 1.05 and k =
        // 0.45 the hole is 0.571 of the outer circle, which is 0.6 of GetR0.
        AddRingSegment(path, cx - r, cy - r, 2.0f * r, 2.0f * r, t1, t2, 1.0f - k / f);
        if (fill) {
            if (glow > 0.0f) {
                lf().FillGlowingPath(g, path, glow * h / h0, colour);
                setFill();
            }
            g.fillPath(path);
        } else {
            const juce::PathStrokeType stroke(strokeWidth, juce::PathStrokeType::mitered,
                                              juce::PathStrokeType::butt);
            if (glow > 0.0f) {
                lf().DrawGlowingStroke(g, path, glow * h / h0, colour, stroke);
                setFill();
            }
            g.strokePath(path, stroke);
        }
        // The segment is already an area, but DrawRingShadows widens a line itself, so the middle
        // line is built here just for the shadows, with butt ends like the segment's.
        juce::Path centre;
        const float rm = r * (1.0f - k / (2.0f * f));
        centre.addCentredArc(cx, cy, rm, rm, 0.0f, t1, t2, true);
        DrawRingShadows(g, centre, r * k, false, isForeground);
    }

    // What sticks out at one end of the range is drawn at the other end. With s = 0.9 and d = 0.3
    // the limited arc above ends at 1, and this call adds 0 to 0.2; with s = -0.1 it adds 0.9 to
    // 1. The added piece has neither gradient nor glow.
    if (mValueWrap && !fullCircle) {
        if (s < 0.0f)
            DrawRingArc(g, 1.0f + s, -s, colour, f, k, fill, 1.0f, 0.0f, clamp, std::nullopt, false);
        else if (s + d > 1.0f)
            DrawRingArc(g, 0.0f, s + d - 1.0f, colour, f, k, fill, 1.0f, 0.0f, clamp, std::nullopt, false);
    }
}

// The outline arcs are drawn first and the background track last on top of them. They are wider
// than the track, so what stays visible is an edge of the outline's thickness.
void SoftKnob::PaintRingTrack(juce::Graphics& g)
{
    const float t = GetRingThickness();
    const float d = mSpanMax - mSpanMin;
    const float o = mRingOutlineThickness;
    if (o > 0.0f && mRingOutline3D) {
        // Shaded by an angular gradient whose origin is at 6 o'clock.
        const float p1 = ClampedAngle(mSpanMin) / kTwoPi + 0.5f;
        // Dividing by a full turn and adding one half moves the origin from 12 to 6 o'clock. With
        // both angles at 2.67 the ends fall at 0.075 and 0.925, so q is 0.85.
        const float p2 = ClampedAngle(mSpanMax) / kTwoPi + 0.5f;
        const float q = p2 - p1;
        const uint32_t c = mRingOutlineColour.getARGB();
        GradientInfo shade;
        shade.type = GradientInfo::Angular;
        shade.x0 = 0.5f;
        shade.y0 = 0.5f;
        shade.x1 = 0.5f;
        shade.y1 = 1.0f;
        // The outline colour fades out and back twice: in the example above it is full at 0.075,
        // 0.5 and 0.925, and transparent at 0.2875 and 0.7125. The stops at 0 and 1 keep the
        // colour steady across the gap.
        shade.colours = {{0.0f, c},          {p1, c},          {p1 + q / 4.0f, 0x00000000}, {p1 + q / 2.0f, c},
                         {p1 + 3.0f * q / 4.0f, 0x00000000}, {p2, c}, {1.0f, c}};
        // For the first three quarters of the span the outline shows at the inner edge of the
        // track, from 1 - t - o to 1 - t. The last quarter starts at 1 + o and shows at the outer
        // edge instead.
        DrawRingArc(g, mSpanMin, 0.75f * d, mRingOutlineColour, 1.0f, t + o, true, 1.0f, 0.0f, true, shade, false);
        DrawRingArc(g, mSpanMin + 0.75f * d, 0.25f * d, mRingOutlineColour, 1.0f + o, t + o, true, 1.0f, 0.0f, true,
                    shade, false);
    } else if (o > 0.0f) {
        // Two wider arcs frame the track. With t = 0.4 and o = 0.05 the first covers 0.55 to 1.0
        // and the second 0.65 to 1.05; the track then covers 0.6 to 1.0 and leaves 0.05 visible on
        // each side.
        DrawRingArc(g, mSpanMin, d, mRingOutlineColour, 1.0f, t + o, true, 1.0f, 0.0f, true, std::nullopt, false);
        DrawRingArc(g, mSpanMin, d, mRingOutlineColour, 1.0f + o, t, true, 1.0f, 0.0f, true, std::nullopt, false);
    }
    DrawRingArc(g, mSpanMin, d, GetBackground().GetColour(), 1.0f, t, true, 1.0f, 0.0f, true, std::nullopt, false);
}

// ------------------------------------------------------------------ centre

void SoftKnob::PaintBackground(juce::Graphics& g)
{
    // Stretched to the component's bounds whatever the image's proportions. Without a valid image
    // nothing is painted.
    const juce::Image image = GetImage("bg-image");
    if (image.isValid())
        g.drawImage(image, getLocalBounds().toFloat());
}

void SoftKnob::PaintCenterShadow(juce::Graphics& g, bool hovered)
{
    // The hover setting can add a shadow but not remove one: with center-shadow on, the shadow
    // stays whatever center-hover-shadow says, and only its colour changes.
    if (!(mCenterShadow || (hovered && mCenterHoverShadow)))
        return;
    const float c = GetCenterSize();
    const float r0 = GetR0();
    const float cx = static_cast<float>(getWidth()) * 0.5f;
    const float cy = static_cast<float>(getHeight()) * 0.5f;
    juce::Path path;
    path.addEllipse(cx - c * r0, cy - c * r0, 2.0f * c * r0, 2.0f * c * r0);
    const float scale = GetScaleFactor();
    const int ox = juce::roundToInt(scale * mShadowOffsetXFactor);
    const int oy = juce::roundToInt(scale * mShadowOffsetYFactor);
    // Without a given size the blur follows the offset: at scale 1 with offsets 4 and 4 the radius
    // is 4. It is kept at 1 or more, so offsets of zero or below still give a valid radius.
    const int radius = mCenterShadowSize > 0.0f ? static_cast<int>(mCenterShadowSize * scale) : std::max(1, (ox + oy) / 2);
    mShadowCache.Draw(g, path, {hovered ? mShadowHoverColour : mShadowColour, radius, {ox, oy}, false});
}

// Paints the disc with its noise and inner outline, then text and needle. The last two do not
// depend on the disc, so a knob with an invisible centre colour can still show them.
void SoftKnob::PaintCenter(juce::Graphics& g, bool centreHovered)
{
    const juce::Colour m = OverlayColour();
    const juce::Colour dc = centreHovered ? mCenterHoverColour : mCenterColour;
    bool gradientVisible = false;
    // The stops are ARGB numbers, so the top byte is the alpha. One visible stop is enough to draw
    // the disc, even if the centre colour itself is transparent.
    if (mCenterGradientOn && mCenterGradient)
        for (const auto& stop : mCenterGradient->colours)
            gradientVisible = gradientVisible || (stop.second >> 24) != 0;
    if (dc.getAlpha() != 0 || gradientVisible) {
        // Without a visible centre colour the MIDI tint alone becomes the fill, which is then
        // handed to the gradient as its base colour.
        juce::Colour fill = dc.getAlpha() != 0 ? Over(m, dc) : m;
        const juce::Colour disabled(GetDisableColour());
        // A transparent fill is replaced rather than mixed, as there is nothing to lay the
        // disabled colour over.
        if (!isEnabled() && disabled.getAlpha() != 0)
            fill = fill.getAlpha() == 0 ? disabled : Over(disabled, fill);
        const float c = GetCenterSize();
        const float r0 = GetR0();
        const float cx = static_cast<float>(getWidth()) * 0.5f;
        const float cy = static_cast<float>(getHeight()) * 0.5f;
        const juce::Rectangle<float> square(cx - c * r0, cy - c * r0, 2.0f * c * r0, 2.0f * c * r0);
        juce::Path disc;
        disc.addEllipse(square);
        if (mCenterGradientOn && mCenterGradient)
            g.setGradientFill(GradientInfo::ToColourGradient(*mCenterGradient, square, fill));
        else
            g.setColour(fill);
        g.fillPath(disc);
        if (mCenterNoise) {
            const juce::Image noise = GetImage(KnobAttributeNames::kCenterNoiseTexture);
            if (noise.isValid()) {
                // The clip to the disc and the opacity belong to this saved state, so the outline,
                // text and needle painted afterwards are not affected.
                juce::Graphics::ScopedSaveState state(g);
                g.reduceClipRegion(disc);
                g.setOpacity(mCenterNoiseAlpha);
                const juce::Rectangle<int> box = square.getSmallestIntegerContainer();
                // The texture is cropped, not scaled: source and target have the same size. A 256
                // pixel texture on a 100 pixel disc shows its top left 100 pixels, and a smaller
                // texture covers just part of the disc.
                const int w = std::min(noise.getWidth(), box.getWidth());
                const int h = std::min(noise.getHeight(), box.getHeight());
                g.drawImage(noise, box.getX(), box.getY(), w, h, 0, 0, w, h);
                g.setOpacity(1.0f);
            }
        }
        // The innermost outline belongs to the disc and is painted in the disc's layer. The outer
        // and extra ones come from PaintCenterOutlines, further down in the stack.
        if (mCenterOutline.size > 0.0f)
            DrawCenterOutline(g, mCenterOutline.size, mCenterOutline, fill, centreHovered);
    }
    PaintCenterText(g);
    PaintCenterValue(g, m);
}

// size is relative to the disc's radius, and the stroke is centred on the disc's edge, so half of
// it lies outside. A disc of 40 pixels radius with size 0.1 gets a 4 pixel line from 38 to 42.
void SoftKnob::DrawCenterOutline(juce::Graphics& g, float size, const CenterOutline& o, juce::Colour base,
                                 bool hovered)
{
    const float c = GetCenterSize();
    const float r0 = GetR0();
    const float cx = static_cast<float>(getWidth()) * 0.5f;
    const float cy = static_cast<float>(getHeight()) * 0.5f;
    const juce::Rectangle<float> square(cx - c * r0, cy - c * r0, 2.0f * c * r0, 2.0f * c * r0);
    if (o.gradient) {
        // Both end colours are derived from the base unless given. A contrast of 0.25 makes k =
        // 0.8, so a channel of 100 becomes 255 - 0.8 * 155 = 131 on the light side and 80 on the
        // dark side. A contrast of 0 gives the base colour on both.
        const float k = 1.0f / (1.0f + o.contrast);
        auto lighter = [k](juce::uint8 x) { return static_cast<juce::uint8>(255.0f - k * (255.0f - x)); };
        auto darker = [k](juce::uint8 x) { return static_cast<juce::uint8>(k * x); };
        const juce::Colour start =
            IsSet(o.startColour) ? o.startColour
                                 : juce::Colour(lighter(base.getRed()), lighter(base.getGreen()), lighter(base.getBlue()),
                                                base.getAlpha());
        const juce::Colour end = IsSet(o.endColour) ? o.endColour
                                                    : juce::Colour(darker(base.getRed()), darker(base.getGreen()),
                                                                   darker(base.getBlue()), base.getAlpha());
        float v = 0.5f;
        // The first parameter drives the outline, as it does the needle, whereas the ring shows
        // the one from GetPaintedParamId. When the outline does not follow the value, the middle
        // of the range is used.
        if (o.followValue && !GetEntries().empty()) {
            v = GetParameterController(GetParamIdFromIdx(0))->GetValue();
            v = juce::jlimit(0.0f, 1.0f, mReverse ? 1.0f - v : v);
        }
        // gradientAngle counts half turns: 0.5 adds a quarter turn. The start colour lies on the
        // edge at phi and the end colour on the opposite edge, so the light side turns with the
        // value.
        const float phi = ClampedAngle(v) + o.gradientAngle * kPi;
        g.setGradientFill(juce::ColourGradient(end, PointAt(c * r0, phi + kPi), start, PointAt(c * r0, phi), false));
    } else {
        g.setColour(hovered ? o.hoverColour : o.colour);
    }
    g.drawEllipse(square, c * r0 * size);
}

// The sizes add up: with 0.02 inner, 0.1 outer and 0.05 extra, the strokes are 0.17 and 0.12 of
// the disc's radius wide. A disc painted in a later layer hides the inner half of both.
void SoftKnob::PaintCenterOutlines(juce::Graphics& g, bool hovered, juce::Colour centreColour)
{
    // Thicker rings first: each shows only its increment beyond the next one.
    if (mCenterExtraOutline.size > 0.0f)
        DrawCenterOutline(g, mCenterExtraOutline.size + mCenterOuterOutline.size + mCenterOutline.size,
                          mCenterExtraOutline, centreColour, hovered);
    if (mCenterOuterOutline.size > 0.0f)
        DrawCenterOutline(g, mCenterOuterOutline.size + mCenterOutline.size, mCenterOuterOutline, centreColour, hovered);
}

void SoftKnob::PaintCenterText(juce::Graphics& g)
{
    if (!mCenterTextDisplay)
        return;
    const float w = static_cast<float>(getWidth());
    // A negative size means that the text is as high as the component is wide. Other sizes are
    // multiplied by the scale factor.
    const float height = mCenterTextSize >= 0.0f ? GetScaleFactor() * mCenterTextSize : w;
    juce::Graphics::ScopedSaveState state(g);
    g.setFont(mCenterTextFont ? mCenterTextFont->withHeight(height) : juce::Font(height));
    g.setColour(mCenterTextColour);
    std::string text = mCenterText;
    // The parameter's formatted value takes precedence over the fixed text, which remains the
    // fallback for a knob without parameters.
    if (mCenterTextDisplayValue && !GetEntries().empty())
        text = FormatValueForDisplay(GetPaintedParamId(), mCenterTextValueDisplayMapping, mCenterTextValueUnitDisplay,
                                     1);
    // Turns the coordinate system about the knob's centre, so the text is laid out as if upright
    // below. The saved state undoes the rotation for whatever is painted next.
    if (mCenterTextAutoRotate)
        g.addTransform(juce::AffineTransform::rotation(ClampedAngle(GetPaintedValue()), static_cast<float>(getWidth()) * 0.5f,
                                                       static_cast<float>(getHeight()) * 0.5f));
    g.drawText(juce::String::fromUTF8(text.c_str()), juce::Rectangle<float>(0.0f, (static_cast<float>(getHeight()) - height) / 2.0f, w, height),
               juce::Justification::centred, false);
}

void SoftKnob::PaintCenterValue(juce::Graphics& g, juce::Colour overlay)
{
    // The needle's base colour is also its switch: while it is unset, neither needle nor icon is
    // drawn.
    if (!IsSet(mCenterValueColour) || GetEntries().empty())
        return;
    float v = GetParameterController(GetParamIdFromIdx(0))->GetValue();
    // Read and reversed here rather than through GetPaintedValue, since the needle belongs to the
    // first parameter and not to the painted one.
    v = juce::jlimit(0.0f, 1.0f, mReverse ? 1.0f - v : v);
    const float rc = 1.05f * GetCenterSize() * GetR0();
    const float theta = AngleOf(v);
    // Blends in two halves around the middle: 0 gives the minimum colour, 0.25 an even mix with
    // the base colour, 0.5 the base colour, and 1 the maximum colour.
    juce::Colour colour = v < 0.5f ? mCenterValueColour.interpolatedWith(mCenterValueMinColour, 1.0f - 2.0f * v)
                                   : mCenterValueColour.interpolatedWith(mCenterValueMaxColour, 2.0f * v - 1.0f);
    colour = Over(overlay, colour);
    if (!isEnabled())
        colour = Over(juce::Colour(GetDisableColour()), colour);
    if (mCenterValueDisplayAsIcon) {
        // The icon text, turned with the value, centred at its distance from
        // the centre.
        const juce::Point<float> p = PointAt(rc * mCenterValueIconPosition, theta);
        // A negative size makes the icon as large as the component is wide, the same rule as for
        // the centre text.
        const float size = mCenterValueIconSize >= 0.0f ? GetScaleFactor() * mCenterValueIconSize
                                                        : static_cast<float>(getWidth());
        juce::Graphics::ScopedSaveState state(g);
        g.setFont(mCenterValueIconFont ? mCenterValueIconFont->withHeight(size) : juce::Font(size));
        g.setColour(mCenterValueIconColour);
        // Rotates about the icon's own middle, which PointAt has already moved round the knob.
        // Rotating about the knob's centre would apply the turn twice.
        g.addTransform(juce::AffineTransform::rotation(ClampedAngle(v), p.x, p.y));
        g.drawText(juce::String::fromUTF8(mCenterValueIconText.c_str()),
                   juce::Rectangle<float>(p.x - size * 0.5f, p.y - size * 0.5f, size, size),
                   juce::Justification::centred, false);
        // The icon replaces the needle completely. It uses its own colour, so the blend and tints
        // computed above do not reach it, nor does the needle's shadow.
        return;
    }
    juce::Path line;
    // The needle starts at the rim and runs inwards: start 0 and width 0.6 draw it from rc to 0.4
    // * rc. A larger start moves the whole needle towards the centre without changing its length.
    const juce::Point<float> a = PointAt((1.0f - mCenterValueStart) * rc, theta);
    const juce::Point<float> b = PointAt((1.0f - mCenterValueStart - mCenterValueWidth) * rc, theta);
    line.startNewSubPath(a);
    line.lineTo(b);
    const float width = rc * mCenterValueThickness;
    const juce::PathStrokeType stroke(width, juce::PathStrokeType::mitered,
                                      mRoundedCenterValue ? juce::PathStrokeType::rounded : juce::PathStrokeType::butt);
    g.setColour(colour);
    g.strokePath(line, stroke);
    juce::Path outline;
    // The shadow is cast by the stroked shape with its caps, not by the bare line, so it has the
    // needle's real width.
    stroke.createStrokedPath(outline, line);
    mShadowCache.Draw(g, outline, mCenterValueDropShadow.GetLook(GetScaleFactor()));
}

// ------------------------------------------------------------------ painting

void SoftKnob::PaintContent(juce::Graphics& g)
{
    // The shadows drawn by the previous paint stay; older ones go.
    mShadowCache.DropUnused();
    // The hover look is asked for by every size; the pointer is looked up
    // once for the whole paint.
    mPaintHovered = -1;
    // The reset just before forces IsHoveredLook to ask for the live state. Otherwise it would
    // return a stored answer instead of looking the pointer up.
    mPaintHovered = IsHoveredLook() ? 1 : 0;
    // Clears the stored answer on every way out, exceptions included. A leftover 0 or 1 would
    // freeze the hover look for callers outside the paint, such as the repaint areas and
    // mouseMove.
    struct EndOfPaint
    {
        int& hovered;
        ~EndOfPaint() { hovered = -1; }
    } endOfPaint{mPaintHovered};
    PaintBackground(g);
    const float t = GetRingThickness();
    // Two short marks at the ends of the range, each 0.016 of it long. They lie outside the ring:
    // with t = 0.4 they reach from 1.15 to 1.75 times the ring's radius.
    if (mMaxAngleColour.getAlpha() != 0) {
        DrawRingArc(g, 0.0f, 0.016f, mMaxAngleColour, 1.15f + 1.5f * t, 1.5f * t, true, 1.0f, 0.0f, false,
                    std::nullopt, false);
        DrawRingArc(g, 0.984f, 0.016f, mMaxAngleColour, 1.15f + 1.5f * t, 1.5f * t, true, 1.0f, 0.0f, false,
                    std::nullopt, false);
    }
    const bool hovered = IsHoveredLook();
    const bool enabled = isEnabled();
    const bool reacts = enabled || GetReactToMouseWhenDisabled();
    // The centre keeps its normal colour while the pointer is over the ring zone, though the knob
    // as a whole counts as hovered.
    const bool centreHovered = enabled && hovered && mHoverZone != 1;
    // Called at three points of the stack. Within one layer the shadow comes before the disc, so
    // it cannot cover the disc that casts it.
    auto layer = [&](int position) {
        if (mCenterShadowPosition == position)
            PaintCenterShadow(g, hovered);
        if (mCenterPosition == position)
            PaintCenter(g, centreHovered);
    };
    layer(kUnderEverything);
    PaintCenterOutlines(g, hovered, hovered ? mCenterHoverColour : mCenterColour);
    layer(kOverOutlines);
    PaintRingTrack(g);
    const float v = GetPaintedValue();

    if (GetBorderEnabled()) {
        float width = GetBorder().GetScaledThickness();
        // Keeps a scaled-down border from becoming too thin to see, while a thickness of 0 stays
        // 0.
        if (width > 0.0f)
            width = std::max(width, 0.1f);
        juce::Colour colour = GetBorder().GetColour();
        // Needs a reacting knob and the pointer outside the centre zone. With zone 2, when the
        // knob is not split, hovering anywhere counts.
        if (reacts && hovered && mHoverZone != 0 && IsSet(mBorderHoverColour))
            colour = mBorderHoverColour;
        if (colour.getAlpha() != 0)
            DrawRingArc(g, 0.0f, 1.0f, colour, 1.0f, t, false, width, 0.0f, true, std::nullopt, false);
    }

    if (mDisplayState != 2) {
        juce::Colour colour = GetCurrentDrawable().GetForeground().GetColour();
        // Replaces the foreground colour wherever the pointer is on the knob, the centre zone
        // included. The arc then no longer has the foreground colour, by which DrawRingArc picks
        // the shadows.
        if (hovered && IsSet(mRingHoverColour))
            colour = mRingHoverColour;
        std::optional<GradientInfo> gradient;
        // The gradient may be switched on without having been described; a default one is used
        // then.
        if (GetCurrentDrawable().GetForeground().GetGradientOn())
            gradient = mRingGradient ? mRingGradient : std::optional<GradientInfo>(GradientInfo());
        // The three cases differ in where the arc is anchored. For v = 0.3 the bipolar arc runs
        // from 0.5 back to 0.3, the reverse one from 1 back to 0.3, and the plain one from 0 to
        // 0.3. The negative lengths tell DrawRingArc which end the gradient starts from.
        if (mBipolar)
            DrawRingArc(g, 0.5f, v - 0.5f, colour, 1.0f, t, true, 1.0f, mSpanGlow, true, gradient, mRingGradientFit);
        else if (mReverseRingDrawing)
            DrawRingArc(g, 1.0f, v - 1.0f, colour, 1.0f, t, true, 1.0f, mSpanGlow, true, gradient, mRingGradientFit);
        else
            DrawRingArc(g, 0.0f, v, colour, 1.0f, t, true, 1.0f, mSpanGlow, true, gradient, mRingGradientFit);
    }

    juce::Colour overlay = OverlayColour();
    // The hover tint applies to an unsplit knob, or to the ring zone if hover-color-on-ring allows
    // it. It never shows while the pointer is over the centre zone.
    if (enabled && hovered && (mHoverZone == 2 || (mHoverZone == 1 && mHoverColorOnRing))) {
        const juce::Colour hoverFill = GetHoverDrawable().GetBackground().GetColour();
        // A hover background equal to the normal one is taken as no tint. Without this test a
        // hovered ring would be painted over with its own background colour, value arc included.
        const juce::Colour own = hoverFill != GetBackground().GetColour() ? hoverFill : juce::Colour(kUnset);
        overlay = Over(overlay, own);
    }
    const juce::Colour disabled(GetDisableColour());
    // Added last, so the disabled colour lies above the MIDI tint.
    if (!enabled && disabled.getAlpha() != 0)
        overlay = Over(disabled, overlay);
    // A ring whose foreground and background are both transparent is meant to be invisible, so it
    // gets no tint either.
    if (overlay.getAlpha() != 0 &&
        (GetForeground().GetColour().getAlpha() != 0 || GetBackground().GetColour().getAlpha() != 0))
        DrawRingArc(g, 0.0f, 1.0f, overlay, 1.0f, t, true, 1.0f, 0.0f, true, std::nullopt, false);

    layer(kOverOutlinesRing);
}

// ------------------------------------------------------------------ hooks

bool SoftKnob::IsBipolar(int)
{
    return mBipolar;
}

// A square of the given size centred on the value's angle, at 0.8 of the ring's radius. The value
// is limited first, so values outside 0 to 1 give the place of the nearest end.
juce::Rectangle<float> SoftKnob::GetValueRect(float value, float size)
{
    const juce::Point<float> p = PointAt(0.8f * GetR0(), AngleOf(juce::jlimit(0.0f, 1.0f, value)));
    return {p.x - size * 0.5f, p.y - size * 0.5f, size, size};
}

// The marker's middle line, halfway through the ring's thickness. It extends half the marker width
// to each side: 0.5 with a width of 0.03 runs from 0.485 to 0.515. Painting and repainting both
// start from this path, which keeps them in step.
juce::Path SoftKnob::MarkerPath(float value) const
{
    const float r = GetR0() * (1.0f - GetRingThickness() / 2.0f);
    juce::Path path;
    path.addCentredArc(static_cast<float>(getWidth()) * 0.5f, static_cast<float>(getHeight()) * 0.5f, r, r, 0.0f,
                       ClampedAngle(value - mValueMarkerWidth / 2.0f), ClampedAngle(value + mValueMarkerWidth / 2.0f),
                       true);
    return path;
}

void SoftKnob::PaintValueMarker(juce::Graphics& g, float value, juce::Colour colour, juce::Colour base, int)
{
    // Here base is the layer on top: it is laid over the marker's colour, or used alone if that
    // colour is transparent. PaintHighlightedRegion and PaintValueRange combine their colours in
    // the same way.
    juce::Colour col = colour.getAlpha() != 0 ? Over(base, colour) : base;
    if (!isEnabled())
        col = Over(juce::Colour(GetDisableColour()), col);
    g.setColour(col);
    const float width = GetRingThickness() * GetR0();
    g.strokePath(MarkerPath(value),
                 mValueMarkerRounded
                     ? juce::PathStrokeType(width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
                     : juce::PathStrokeType(width, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

void SoftKnob::RepaintValueChange(float oldValue, float newValue)
{
    // The whole ring width, though the stroke reaches half of it to each side of the line. The
    // rest leaves room for rounded caps and soft edges.
    const float grow = GetRingThickness() * GetR0();
    for (float v : {oldValue, newValue})
        repaint(MarkerPath(v).getBounds().expanded(grow).getSmallestIntegerContainer());
}

// Returns the area to repaint when the value moves, limited to the component. A new element that
// follows the value needs an entry in the test below, or it would leave stale pixels behind.
juce::Rectangle<int> SoftKnob::GetValueChangeArea(float oldValue, float newValue)
{
    // Whatever else follows the value (needle, value text, turning text or
    // outline gradient, value dots, wrapped arcs, glow, another display
    // state) repaints the whole knob.
    const bool outlineFollows = (mCenterOutline.followValue && mCenterOutline.size > 0.0f) ||
                                (mCenterOuterOutline.followValue && mCenterOuterOutline.size > 0.0f) ||
                                (mCenterExtraOutline.followValue && mCenterExtraOutline.size > 0.0f);
    if (IsSet(mCenterValueColour) || (mCenterTextDisplay && (mCenterTextDisplayValue || mCenterTextAutoRotate)) ||
        outlineFollows || mRingDiscrete || mValueWrap || mSpanGlow > 0.0f || mDisplayState != 0)
        return getLocalBounds();
    // Both value arcs, whole: the arc's path is rebuilt for each span, so
    // even without a gradient fitted to the span its edge pixels shift along
    // all of it.
    const float start = mBipolar ? 0.5f : mReverseRingDrawing ? 1.0f : 0.0f;
    const float t = GetRingThickness();
    const float r = GetR0();
    const float rm = r * (1.0f - t / 2.0f);
    const float halfPi = juce::MathConstants<float>::halfPi;
    // The centre line of the arc between two values, grown by half the ring
    // width: it holds the ring segment, butt or rounded.
    auto arcBox = [&](float from, float to) {
        // Ordered by value and then again by angle, since the loop over the quarter turns only
        // walks upwards from t1 to t2.
        float t1 = ClampedAngle(std::min(from, to));
        float t2 = ClampedAngle(std::max(from, to));
        if (t1 > t2)
            std::swap(t1, t2);
        // The two ends alone would miss the bulge. For an arc from -2.67 to 0.5 the quarter turns
        // inside are -pi/2 and 0, which add the leftmost and the topmost point of the circle.
        const juce::Point<float> first = PointAt(rm, t1);
        float left = first.x, right = first.x, top = first.y, bottom = first.y;
        auto add = [&](juce::Point<float> p) {
            left = std::min(left, p.x);
            right = std::max(right, p.x);
            top = std::min(top, p.y);
            bottom = std::max(bottom, p.y);
        };
        add(PointAt(rm, t2));
        // The quarter turns inside the span are where the arc bulges out.
        for (float q = std::ceil(t1 / halfPi) * halfPi; q < t2; q += halfPi)
            add(PointAt(rm, q));
        // The box so far encloses the middle line, so half the ring's width is added on every
        // side.
        return juce::Rectangle<float>(left, top, right - left, bottom - top).expanded(r * t / 2.0f);
    };
    const juce::Rectangle<float> area = arcBox(start, oldValue).getUnion(arcBox(start, newValue));
    // The ring's drop shadow reaches its radius and a pixel beyond the moved
    // shape (inner shadows stay inside); two more pixels for the edges.
    float grow = 2.0f;
    const ShadowLook drop = mRingDropShadow.GetLook(GetScaleFactor());
    // The value arc takes part in the drop shadow unless that is reserved for the background. A
    // radius of 6 with an offset of (2, 3) makes the margin 2 + 6 + 1 + 3 = 12 pixels.
    if (drop.IsVisible() && mRingDropShadowPosition != kShadowBackground)
        grow += static_cast<float>(drop.radius + 1 + std::max(std::abs(drop.offset.x), std::abs(drop.offset.y)));
    return area.expanded(grow).getSmallestIntegerContainer().getIntersection(getLocalBounds());
}

// Marks the span between two values with a thin band just inside the ring, plus a glow when
// hovered and small end marks on request. A span given backwards draws nothing.
void SoftKnob::PaintHighlightedRegion(juce::Graphics& g, float from, float to, juce::Colour colour, juce::Colour base,
                                      const HighlightFlags& flags)
{
    if (to < from)
        return;
    juce::Colour col = colour.getAlpha() != 0 ? Over(base, colour) : base;
    if (!isEnabled())
        col = Over(juce::Colour(GetDisableColour()), col);
    const float t = GetRingThickness();
    const float h = static_cast<float>(getHeight());
    const float h0 = mInitialHeight > 0 ? static_cast<float>(mInitialHeight) : h;
    if (flags.hovered) {
        // The glow reaches as far out as in from the ring but stops at the component's edge, which
        // 1 / GetRadius() stands for in units of GetR0. With t = 0.2 and a radius of 0.8, fo is
        // 1.25 and fi is 0.6.
        const float fo = std::min(2.0f * t + 1.0f, 1.0f / GetRadius());
        const float fi = 1.0f - 2.0f * t;
        const juce::Colour half = col.withAlpha(static_cast<juce::uint8>(juce::roundToInt(col.getAlpha() / 2.0f)));
        // An arc without thickness in the middle of that zone, here at 0.925, carries the glow.
        // DrawRingArc multiplies the glow by h / h0, so the inverse factor is applied in advance
        // and the glow keeps its width in pixels.
        DrawRingArc(g, from, to - from, half, (fi + fo) / 2.0f, 0.0f, true, 0.0f, (fo - fi) * GetR0() * h0 / h, true,
                    std::nullopt, false);
    }
    // With a centre, the band is half as wide as the gap between disc and ring: t = 0.3 and a
    // centre of 0.5 give 0.1. Without one it is half the ring's thickness. It starts 0.02 inside
    // the ring's inner edge.
    const float th = (mHasCenter ? 1.0f - t - GetCenterSize() : t) / 2.0f;
    DrawRingArc(g, from, to - from, col, 1.0f - t - 0.02f, th, true, 1.0f, 0.0f, true, std::nullopt, false);
    // The marks sit outside the ring, from 1.1 times its radius outwards, so they are left out
    // when the ring already fills the component. They are not limited to the range: a mark at 0
    // spans -0.01 to 0.01.
    if (flags.showExtremities && mRadiusAttr < 1.0f) {
        DrawRingArc(g, from - 0.01f, 0.02f, col, 1.5f * th + 1.1f, 1.5f * th, true, 1.0f, 0.0f, false, std::nullopt,
                    false);
        DrawRingArc(g, to - 0.01f, 0.02f, col, 1.5f * th + 1.1f, 1.5f * th, true, 1.0f, 0.0f, false, std::nullopt,
                    false);
    }
}

// Repaints one area that holds both the old and the new band. A single union is enough, as the two
// usually overlap.
void SoftKnob::RepaintValuesChange(const FeedbackBand& a, const FeedbackBand& b)
{
    const float t = GetRingThickness();
    const float rm = GetR0() * (1.0f - t / 2.0f);
    const float total = mAngle + mLeftAngle;
    const float halfPi = juce::MathConstants<float>::halfPi;
    auto box = [&](const FeedbackBand& band) {
        const juce::Point<float> p1 = PointAt(rm, ClampedAngle(band.min));
        const juce::Point<float> p2 = PointAt(rm, ClampedAngle(band.max));
        juce::Rectangle<float> r(p1, p2);
        // The arc bulges past its ends at the quarter turns it crosses.
        for (const float v : {(mLeftAngle - halfPi) / total, 0.5f, (mLeftAngle + halfPi) / total})
            if (v > band.min && v < band.max) {
                const juce::Point<float> p = PointAt(rm, ClampedAngle(v));
                r = r.getUnion({p.x, p.y, 1.0f, 1.0f});
            }
        // Half the ring's width turns the middle line's box into the ring's, and three pixels are
        // added for soft edges.
        return r.expanded(t * GetR0() / 2.0f + 3.0f).getSmallestIntegerContainer();
    };
    const juce::Rectangle<int> ra = box(a);
    const juce::Rectangle<int> rb = box(b);
    repaint(ra.isEmpty() ? rb : rb.isEmpty() ? ra : ra.getUnion(rb));
}

// Paints the marker at the band's value, then the arc from min to max above it. The arc is
// strongest at the value and fades towards each end by that end's recency. A band with max below
// min has just the marker.
void SoftKnob::PaintValueBand(juce::Graphics& g, const FeedbackBand& band, juce::Colour colour, juce::Colour base,
                              int paramIndex)
{
    PaintValueMarker(g, band.value, colour, base, GetParamIdFromIdx(paramIndex));
    if (band.max < band.min)
        return;
    const float t = GetRingThickness();
    const float r0 = GetR0();
    const float cx = static_cast<float>(getWidth()) * 0.5f;
    const float cy = static_cast<float>(getHeight()) * 0.5f;
    const float aMin = ClampedAngle(band.min);
    // Positions are shares of a full turn counted from the angle of min, not shares of the band: a
    // max a quarter turn further on lies at 0.25.
    auto position = [&](float v) { return juce::jlimit(0.0, 1.0, static_cast<double>((ClampedAngle(v) - aMin) / kTwoPi)); };
    auto withAlpha = [&](float factor) {
        // Capped before the cast, since a factor above 1 could exceed 255 and wrap round to a
        // faint colour.
        return colour.withAlpha(static_cast<juce::uint8>(std::min(255, juce::roundToInt(colour.getAlpha() * factor))));
    };
    // An angular sweep around the centre from the angle of min: the toolkit
    // has no such gradient, so the arc is stroked in short pieces, each in the
    // colour of the sweep at its middle.
    std::vector<std::pair<double, juce::Colour>> stops = {{0.0, withAlpha(band.minRecency)},
                                                          {1.0, withAlpha(band.maxRecency)},
                                                          {position(band.value), colour},
                                                          {position(band.max), withAlpha(band.maxRecency)}};
    // The value and max may come in either order relative to each other, and colourAt relies on
    // ascending positions. The stable sort keeps the listed order when positions are equal.
    std::stable_sort(stops.begin(), stops.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    auto colourAt = [&stops](double p) {
        for (std::size_t i = 1; i < stops.size(); ++i) {
            if (p > stops[i].first)
                continue;
            const double span = stops[i].first - stops[i - 1].first;
            // Two stops at the same place have no distance to divide by; the later one's colour is
            // taken then.
            const double k = span > 0.0 ? (p - stops[i - 1].first) / span : 1.0;
            return stops[i - 1].second.interpolatedWith(stops[i].second, static_cast<float>(k));
        }
        return stops.back().second;
    };
    const float aMax = ClampedAngle(band.max);
    const float rm = r0 * (1.0f - t / 2.0f);
    const juce::PathStrokeType stroke(t * r0, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);
    constexpr float kPiece = kPi / 90.0f;  // two degrees
    // One piece for every two degrees or part of it, so a quarter turn needs about 45. At least
    // one piece is drawn, even if both ends share the same angle.
    const int pieces = std::max(1, static_cast<int>(std::ceil((aMax - aMin) / kPiece)));
    for (int i = 0; i < pieces; ++i) {
        // Both ends are computed from the index instead of being added up. Neighbouring pieces
        // thus meet at the same angle, and the last one ends at aMax without accumulated error.
        const float a0 = aMin + (aMax - aMin) * static_cast<float>(i) / static_cast<float>(pieces);
        const float a1 = aMin + (aMax - aMin) * static_cast<float>(i + 1) / static_cast<float>(pieces);
        g.setColour(colourAt(std::clamp(static_cast<double>((a0 + a1) * 0.5f - aMin) / kTwoPi, 0.0, 1.0)));
        juce::Path arc;
        arc.addCentredArc(cx, cy, rm, rm, 0.0f, a0, a1, true);
        g.strokePath(arc, stroke);
    }
}

// Draws a range that starts at value a with signed length e, as a thinner ring inside the main
// one. With bothWays it is mirrored to the other side of a. The outline part runs even for a
// length of 0.
void SoftKnob::PaintValueRange(juce::Graphics& g, float a, float e, juce::Colour colour, juce::Colour base,
                               bool bothWays)
{
    juce::Colour col = colour.getAlpha() != 0 ? Over(base, colour) : base;
    if (!isEnabled())
        col = Over(juce::Colour(GetDisableColour()), col);
    const bool reacts = isEnabled() || GetReactToMouseWhenDisabled();
    const float glow = reacts && mHoverZone == 1 ? mSpanHoverGlow : mSpanGlow;
    const float t = GetRingThickness();
    const float k = mInnerRingThickness;
    // Centres the thin ring within the thick one: t = 0.4 and k = 0.2 give f = 0.9, so it covers
    // 0.7 to 0.9 inside 0.6 to 1.0.
    const float f = 1.0f - (t - k) / 2.0f;
    if (e != 0.0f) {
        if (bothWays) {
            // A gap of 0.0125 is left at a, and the length shrinks by as much so the far end stays
            // in place. With a = 0.5 and e = 0.2 the arcs run from 0.5125 to 0.7 and from 0.4875
            // to 0.3. Tiny ranges keep a length of 0.01 to stay visible.
            const float extent = e > 0.0f ? std::max(e - 0.0125f, 0.01f) : std::min(e + 0.0125f, -0.01f);
            DrawRingArc(g, e > 0.0f ? a + 0.0125f : a - 0.0125f, extent, col, f, k, true, 1.0f, glow, true,
                        std::nullopt, false);
            // An opacity factor above 1 is cut off at 255 here, because the cast to eight bits
            // would not hold more.
            const float alpha = std::min(255.0f, std::round(static_cast<float>(col.getAlpha()) * mBipolarSideOpacity));
            DrawRingArc(g, e > 0.0f ? a - 0.0125f : a + 0.0125f, -extent, col.withAlpha(static_cast<juce::uint8>(alpha)),
                        f, k, true, 1.0f, glow, true, std::nullopt, false);
        } else {
            DrawRingArc(g, a, e, col, f, k, true, 1.0f, glow, true, std::nullopt, false);
        }
    }
    // A one pixel line through the middle of the ring over the whole value range, with a gap
    // around a.
    if (mShowSpanOutline) {
        const float r = GetR0() * (1.0f - t / 2.0f);
        const float cx = static_cast<float>(getWidth()) * 0.5f;
        const float cy = static_cast<float>(getHeight()) * 0.5f;
        const float h0 = mInitialHeight > 0 ? static_cast<float>(mInitialHeight) : static_cast<float>(getHeight());
        auto outline = [&](float from, float to) {
            juce::Path p;
            p.addCentredArc(cx, cy, r, r, 0.0f, ClampedAngle(from), ClampedAngle(to), true);
            const juce::PathStrokeType stroke(1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);
            g.setColour(col);
            if (glow > 0.0f)
                CSingleton<ALookAndFeel>::GetInstance().DrawGlowingStroke(
                    g, p, glow * static_cast<float>(getHeight()) / h0, col, stroke);
            else
                g.strokePath(p, stroke);
        };
        // Both tests ensure that there is something left beside the gap. For a = 0.01 the left
        // line would end before it begins.
        if (a > 0.0125f)
            outline(0.0f, a - 0.0125f);
        if (a < 0.9875f)
            outline(a + 0.0125f, 1.0f);
    }
}

bool SoftKnob::hitTest(int x, int y)
{
    if (!juce::Component::hitTest(x, y))
        return false;
    // Without a radius the whole component is sensitive, corners included.
    if (mHittestRadius <= 0.0f)
        return true;
    const float dx = static_cast<float>(x) - static_cast<float>(getWidth()) * 0.5f;
    const float dy = static_cast<float>(y) - static_cast<float>(getHeight()) * 0.5f;
    // The distance in whole pixels against the radius over the shorter half side.
    const float distance = std::floor(std::sqrt(dx * dx + dy * dy));
    // On a 100 by 60 component a radius of 0.9 allows 27 pixels. A point at 27.8 is rounded down
    // and still counts as inside.
    return distance <= mHittestRadius * static_cast<float>(std::min(getWidth(), getHeight())) * 0.5f;
}

// Over the centre zone an event goes to the first parameter, whatever the caller had in paramId.
// In the other zones paramId is left alone. The return value is false in either case.
bool SoftKnob::HandleMouseEvent(int, const juce::MouseEvent&, int& paramId)
{
    if (mHasCenter && mHoverZone == 0 && !GetEntries().empty())
        paramId = GetParamIdFromIdx(0);
    return false;
}

// False in a single case: the pointer is over an existing centre and the features may not
// intercept there.
bool SoftKnob::IsViewInteractive()
{
    return mFeaturesInterceptCenter || !mHasCenter || mHoverZone != 0;
}

bool SoftKnob::IsSliderHovered() const
{
    return (isEnabled() || GetReactToMouseWhenDisabled()) && mHoverZone == 1;
}

// ------------------------------------------------------------------ mouse

void SoftKnob::mouseMove(const juce::MouseEvent& e)
{
    ISlider::mouseMove(e);
    // The hover probe asks the features: guarded as the handler is.
    GuardMouse("mouseMove", [&] {
        // Without a centre or parameters there is nothing to split, so mHoverZone is left as it
        // is.
        if (!mHasCenter || GetEntries().empty())
            return;
        const int p0 = GetParamIdFromIdx(0);
        int p = p0;
        // The probe has to run as if the knob were not split. In zone 0 HandleMouseEvent would set
        // the parameter back to the first one, and the pointer could never leave the centre zone
        // again. The old zone is then restored for the comparison below.
        const int saved = mHoverZone;
        mHoverZone = 2;
        HandleMouseEvent(kMouseMove, e, p);
        mHoverZone = saved;
        // Features that name no other parameter here: no split of the knob.
        int zone = 2;
        if (p == p0) {
            mLastEventParamId = p0;
        } else {
            const float w = static_cast<float>(getWidth());
            const float h = static_cast<float>(getHeight());
            const float dx = e.position.x - w * 0.5f;
            const float dy = e.position.y - h * 0.5f;
            const float d = std::sqrt(dx * dx + dy * dy);
            // The arguments are chosen to give the angle from 12 o'clock clockwise, the same
            // convention as PointAt, so it can be compared with mAngle directly.
            const float alpha = std::atan2(e.position.x - w / 2.0f, h / 2.0f - e.position.y);
            const float r0 = GetR0();
            // Halfway between the ring's inner edge and the disc's edge: with a radius of 50, t =
            // 0.3 and a centre of 0.5 that is (35 + 25) / 2 = 30 pixels.
            const float threshold = ((1.0f - GetRingThickness()) * r0 + GetCenterSize() * r0) / 2.0f;
            // Being far enough out is not sufficient: the gap at the bottom, more than 0.1 radians
            // past mAngle, belongs to the centre zone.
            if (d >= threshold && std::fabs(alpha) <= mAngle + 0.1f) {
                zone = 1;
                mLastEventParamId = p;
            } else {
                zone = 0;
                mLastEventParamId = p0;
            }
        }
        // Mouse moves come in quick succession, so cursor and repaint are touched just when the
        // zone changes.
        if (zone != mHoverZone) {
            mHoverZone = zone;
            setMouseCursor(zone == 1 && (isEnabled() || GetReactToMouseWhenDisabled())
                               ? juce::MouseCursor::UpDownResizeCursor
                               : juce::MouseCursor::NormalCursor);
            repaint();
        }
    });
}

void SoftKnob::mouseEnter(const juce::MouseEvent& e)
{
    ISlider::mouseEnter(e);
    // Avoids a repaint on entry if none of these centre or ring looks differs under the pointer.
    if (mHasCenter && (mCenterHoverColour != mCenterColour || mCenterHoverShadow != mCenterShadow ||
                       mShadowHoverColour != mShadowColour || IsSet(mRingHoverColour)))
        repaint();
}

void SoftKnob::mouseExit(const juce::MouseEvent& e)
{
    ISlider::mouseExit(e);
    if (mHasCenter) {
        // Back to the unsplit state, so IsSliderHovered is false once the pointer has gone. The
        // next mouseMove decides the zone afresh.
        mHoverZone = 2;
        setMouseCursor(juce::MouseCursor::NormalCursor);
        repaint();
    }
}

// ------------------------------------------------------------------ attributes

void SoftKnob::UpdateHasCenter()
{
    // Any of the three colours makes a centre, even one that is set but transparent. Such a knob
    // still separates centre and ring for the mouse. To be called again whenever one of them
    // changes.
    mHasCenter = IsSet(mCenterColour) || IsSet(mCenterHoverColour) || IsSet(mCenterValueColour);
}

// The prefix itself names the size attribute, and the others add a suffix to it. Each attribute
// falls back to the value already in o, so reading a node that lacks it changes nothing.
void SoftKnob::ReadCenterOutline(const SliderAttributeReader& r, const std::string& prefix, CenterOutline& o,
                                 bool hoverFollowsColour)
{
    auto name = [&prefix](const char* suffix) { return prefix + suffix; };
    o.size = r.Real(prefix.c_str(), o.size);
    o.contrast = r.Real(name("-contrast").c_str(), o.contrast);
    o.gradient = r.Bool(name("-gradient").c_str(), o.gradient);
    o.followValue = r.Bool(name("-gradient-follow-value").c_str(), o.followValue);
    o.gradientSize = r.Real(name("-gradient-size").c_str(), o.gradientSize);
    o.gradientAngle = r.Real(name("-gradient-angle").c_str(), o.gradientAngle);
    o.startColour = r.Colour(name("-gradient-start-color").c_str(), o.startColour);
    o.endColour = r.Colour(name("-gradient-end-color").c_str(), o.endColour);
    o.colour = r.Colour(name("-color").c_str(), o.colour);
    // Comes after the plain colour on purpose: with hoverFollowsColour the fallback is the colour
    // just read, so setting one colour covers both looks.
    o.hoverColour = r.Colour(name("-hover-color").c_str(), hoverFollowsColour ? o.colour : o.hoverColour);
}

// The order of the reads matters: many hover and secondary settings use a value read earlier as
// their fallback. The derived sizes and the centre flag are computed after their inputs.
// Contradictory settings throw, at which point the attributes read before have already been taken
// over.
void SoftKnob::SetViewAttributes(const XmlNode* node, SShared& shared)
{
    const SliderAttributeReader r(node, shared);
    const XmlNode* style = r.style;
    const std::string element(node->name(), node->name_size());

    mAngle = r.Real("angle", mAngle);
    // Falls back to the angle just read, so giving angle alone makes a symmetrical knob.
    mLeftAngle = r.Real("left-angle", mAngle);
    mRadiusAttr = r.Real("radius", mRadiusAttr);
    mHoverRadius = r.Real("hover-radius", mRadiusAttr);
    mRingThickness = r.Real("ring-thickness", mRingThickness);
    if (auto gradient = GradientInfo::ReadFromXML(node, style, shared, "ring-"))
        mRingGradient = gradient;
    mRingGradientFit = r.Bool("ring-gradient-fit", mRingGradientFit);
    mRingRoundedCorners = r.Bool("ring-rounded-corners", mRingRoundedCorners);
    mRingDiscrete = r.Bool("ring-discrete", mRingDiscrete);
    mRingDiscreteNbValues = r.Int("ring-discrete-nb-values", mRingDiscreteNbValues);
    mRingDiscreteValuesRadius = r.Real("ring-discrete-values-radius", mRingDiscreteValuesRadius);
    mRingOutlineThickness = r.Real("ring-outline-thickness", mRingOutlineThickness);
    mRingOutline3D = r.Bool("ring-outline-3D", mRingOutline3D);
    mRingOutlineColour = r.Colour("ring-outline-color", mRingOutlineColour);
    mRingHoverColour = r.Colour("ring-hover-color", mRingHoverColour);
    // Read before the size rule below. If no thickness is given at all, both stay 0 here and the
    // rule fills in each of them.
    mHoverRingThickness = r.Real("hover-ring-thickness", mRingThickness);
    mInnerRingThickness = r.Real("inner-ring-thickness", mInnerRingThickness);
    mBipolar = r.Bool("bipolar", mBipolar);
    mReverseRingDrawing = r.Bool("reverse-ring-drawing", mReverseRingDrawing);
    if (mBipolar && mReverseRingDrawing)
        throw CException(element + ": bipolar and reverse-ring-drawing can't be used at the same time.", kSoftKnobSource,
                         __LINE__);
    mShowSpanOutline = r.Bool("show-span-outline", mShowSpanOutline);
    mSpanGlow = r.Real("span-glow", mSpanGlow);
    mSpanHoverGlow = r.Real("span-hover-glow", mSpanGlow);
    mValueMarkerWidth = r.Real("value-marker-width", mValueMarkerWidth);
    mValueMarkerRounded = r.Bool("value-marker-rounded", mValueMarkerRounded);
    mSpanMin = r.Real("background-value-span-min", mSpanMin);
    // The start may be 0 but not 1 and the end may be 1 but not 0, so that together with the next
    // test the track has a positive length.
    if (mSpanMin < 0.0f || mSpanMin >= 1.0f)
        throw CException(element + ": value of background-value-span-min should be in [0;1[", kSoftKnobSource, __LINE__);
    mSpanMax = r.Real("background-value-span-max", mSpanMax);
    if (mSpanMax <= 0.0f || mSpanMax > 1.0f)
        throw CException(element + ": value of background-value-span-max should be in ]0;1]", kSoftKnobSource, __LINE__);
    if (mSpanMin >= mSpanMax)
        throw CException(element +
                             ": value of background-value-span-min should be strictly less than value of "
                             "background-value-span-max",
                         kSoftKnobSource, __LINE__);
    if (mRingOutline3D && (mSpanMin != 0.0f || mSpanMax != 1.0f))
        throw CException(element +
                             ": ring-outline-3D needs background-value-span-min 0 and background-value-span-max 1",
                         kSoftKnobSource, __LINE__);
    mCenterColour = r.Colour("center-color", mCenterColour);
    mCenterGradientOn = r.Bool("center-gradient", mCenterGradientOn);
    if (auto gradient = GradientInfo::ReadFromXML(node, style, shared, "center-"))
        mCenterGradient = gradient;
    mCenterHoverColour = r.Colour("center-hover-color", mCenterColour);
    mCenterValueColour = r.Colour("center-value-color", mCenterValueColour);
    mCenterValueMinColour = r.Colour("center-value-min-color", mCenterValueColour);
    mCenterValueMaxColour = r.Colour("center-value-max-color", mCenterValueColour);
    mCenterValueThickness = r.Real("center-value-thickness", mCenterValueThickness);
    mCenterValueWidth = r.Real("center-value-width", mCenterValueWidth);
    mCenterValueStart = r.Real("center-value-start", mCenterValueStart);
    mCenterTextDisplay = r.Bool("center-text-display", mCenterTextDisplay);
    mCenterTextDisplayValue = r.Bool("center-text-display-value", mCenterTextDisplayValue);
    mCenterTextValueUnitDisplay = r.Bool("center-text-value-unit-display", mCenterTextValueUnitDisplay);
    mCenterTextValueDisplayMapping = r.Bool("center-text-value-display-mapping", mCenterTextValueDisplayMapping);
    mCenterTextAutoRotate = r.Bool("center-text-auto-rotate", mCenterTextAutoRotate);
    mCenterTextSize = r.Real("center-text-size", mCenterTextSize);
    mCenterTextColour = r.Colour("center-text-color", mCenterTextColour);
    // The font is looked up only for a knob that draws a text: the font table
    // throws for a font it cannot find, and most knobs never use it.
    if (mCenterTextDisplay || r.Has("center-text-font"))
        mCenterTextFont = AFont::GetInstance().GetFont(r.Text("center-text-font", kCenterFontName));
    mCenterText = r.Text("center-text", mCenterText);
    mCenterValueDisplayAsIcon = r.Bool("center-value-display-as-icon", mCenterValueDisplayAsIcon);
    mCenterValueIconColour = r.Colour("center-value-icon-color", mCenterValueIconColour);
    mCenterValueIconText = r.Text("center-value-icon-text", mCenterValueIconText);
    mCenterValueIconSize = r.Real("center-value-icon-size", mCenterValueIconSize);
    mCenterValueIconPosition = r.Real("center-value-icon-position", mCenterValueIconPosition);
    if (mCenterValueDisplayAsIcon)
        mCenterValueIconFont = AFont::GetInstance().GetFont(kCenterFontName);
    mHittestRadius = r.Real("hittest-radius", mHittestRadius);
    mRoundedCenterValue = r.Bool("rounded-center-value", mRoundedCenterValue);
    // The fallback is 0 and not the member, because the member may hold a size derived by an
    // earlier read. 0 is what the size rule takes as "not given".
    mCenterSizeAttr = r.Real("center-size", 0.0f);
    mHoverCenterSize = r.Real("hover-center-size", mCenterSizeAttr);
    UpdateHasCenter();
    // Fills in the missing size so that centre and ring add up to 0.94, leaving a gap of 0.06.
    // Nothing given makes a ring of 0.4 and a centre of 0.54; a ring of 0.3 makes a centre of
    // 0.64; a centre of 0.6 makes a ring of 0.34. Two given sizes are kept.
    auto sizeRule = [](float& centre, float& ring) {
        if (centre == 0.0f) {
            if (ring == 0.0f)
                ring = 0.4f;
            centre = 0.94f - ring;
        } else if (ring == 0.0f) {
            ring = 0.94f - centre;
        }
    };
    // The normal and the hover sizes are completed separately, since a knob may give just one of
    // the two pairs.
    sizeRule(mCenterSizeAttr, mRingThickness);
    sizeRule(mHoverCenterSize, mHoverRingThickness);
    ReadCenterOutline(r, "center-outline", mCenterOutline, true);
    ReadCenterOutline(r, "center-outer-outline", mCenterOuterOutline, false);
    const juce::Colour outerStart = mCenterOuterOutline.startColour;
    ReadCenterOutline(r, "center-extra-outline", mCenterExtraOutline, false);
    // Overrides what the read above left in place: without its own start colour the extra outline
    // takes that of the outer outline, even if it had another one before.
    if (!r.Has("center-extra-outline-gradient-start-color"))
        mCenterExtraOutline.startColour = outerStart;
    mCenterShadow = r.Bool("center-shadow", mCenterShadow);
    mCenterHoverShadow = r.Bool("center-hover-shadow", mCenterShadow);
    // The fallback is a word rather than the current member, so a node without the attribute
    // returns to the default layer. The layers and shadow positions below work alike.
    mCenterShadowPosition = ReadLayer(r.Text("center-shadow-position", "under-everything"), element,
                                      "center-shadow-position");
    mCenterPosition = ReadLayer(r.Text("center-position", "over-outlines-ring"), element, "center-position");
    mShadowColour = r.Colour("shadow-color", mShadowColour);
    mShadowOffsetXFactor = r.Real("shadow-offset-x-factor", mShadowOffsetXFactor);
    mShadowOffsetYFactor = r.Real("shadow-offset-y-factor", mShadowOffsetYFactor);
    mCenterShadowSize = r.Real("center-shadow-size", mCenterShadowSize);
    mShadowHoverColour = r.Colour("shadow-hover-color", mShadowColour);
    mBorderHoverColour = r.Colour("border-hover-color", mBorderHoverColour);
    mHoverColorOnRing = r.Bool("hover-color-on-ring", mHoverColorOnRing);
    mMaxAngleColour = r.Colour("max-angle-color", mMaxAngleColour);
    mBipolarSideOpacity = r.Real("bipolar-side-opacity", mBipolarSideOpacity);
    mCenterNoise = r.Bool(KnobAttributeNames::kCenterNoise, mCenterNoise);
    if (mCenterNoise) {
        // The texture is required, but only for a knob with noise switched on; others may leave it
        // out.
        SetImage(KnobAttributeNames::kCenterNoiseTexture,
                 shared.GetRequiredAttribute(KnobAttributeNames::kCenterNoiseTexture, node, style,
                                             getName().toStdString()));
        // An opacity, so never below 0.
        mCenterNoiseAlpha = std::max(0.0f, r.Real(KnobAttributeNames::kCenterNoiseAlpha, mCenterNoiseAlpha));
    }
    mFeaturesInterceptCenter = r.Bool("features-intercept-center", mFeaturesInterceptCenter);
    mRingInnerShadowPosition = ReadShadowPosition(r.Text("ring-inner-shadow-position", "all"), element);
    mRingDropShadowPosition = ReadShadowPosition(r.Text("ring-drop-shadow-position", "all"), element);
    mRingInnerShadow.InitFromXML(node, style, shared, "ring-inner-");
    mRingDropShadow.InitFromXML(node, style, shared, "ring-drop-");
    mCenterValueDropShadow.InitFromXML(node, style, shared, "center-value-drop-");
}

// Creates the slot for a name on request and returns true if it is one of the names below. Other
// names are passed on to SmartComponent, whose answer is returned.
bool SoftKnob::RegisterSlotImpl(const std::string& name)
{
    using Text = void(const std::string&);
    // A colour slot given a text that is not a colour logs and keeps the colour.
    auto colourSlot = [this, &name](std::function<void(juce::Colour)> apply) {
        RegisterColourSlot(name, std::move(apply));
        return true;
    };
    if (name == "SetBorderHoverColor")
        return colourSlot([this](juce::Colour c) { mBorderHoverColour = c; });
    if (name == "SetCenterValueColor")
        return colourSlot([this](juce::Colour c) {
            // Setting the minimum and maximum colours as well makes the needle keep this colour
            // over the whole range. With just the base colour changed, it would still blend
            // towards the old ends.
            mCenterValueColour = mCenterValueMinColour = mCenterValueMaxColour = c;
        });
    if (name == "SetCenterTextColor")
        return colourSlot([this](juce::Colour c) { mCenterTextColour = c; });
    if (name == "SetCenterOuterOutlineColor")
        return colourSlot([this](juce::Colour c) { mCenterOuterOutline.colour = c; });
    if (name == "SetCenterOuterOutlineHoverColor")
        return colourSlot([this](juce::Colour c) { mCenterOuterOutline.hoverColour = c; });
    if (name == "SetRingHoverColor")
        return colourSlot([this](juce::Colour c) { mRingHoverColour = c; });
    if (name == "ShowSpanOutline") {
        RegisterSlot<void(int)>(name, std::function<void(int)>([this](int v) {
                                    mShowSpanOutline = v != 0;
                                    repaint();
                                }));
        return true;
    }
    if (name == "SetCenterText") {
        RegisterSlot<Text>(name, std::function<Text>([this](const std::string& t) {
                               mCenterText = t;
                               repaint();
                           }));
        return true;
    }
    return SmartComponent::RegisterSlotImpl(name);
}

// Describes the attributes for generic reading and writing. The map is static and built on the
// first call, then shared by all knobs of this class, so the accessors take the knob as an
// argument instead of keeping this.
const AttributeDescriptionMap& SoftKnob::GetAttributeDescriptions() const
{
    static const AttributeDescriptionMap map = [this] {
        AttributeDescriptionMap m = ISlider::GetAttributeDescriptions();
        m.name = std::string(kViewName);
        using K = SoftKnob;
        // The defaults stand here as literals, separate from the members' own initial values, so
        // both places need the same change. 2.6703539 radians are 153 degrees to each side, which
        // leaves a gap of 54 degrees at the bottom.
        m.AddMemberFloat<K>("angle", &K::mAngle, 2.6703539f);
        m.AddMemberFloat<K>("left-angle", &K::mLeftAngle, 2.6703539f);
        m.AddMemberFloat<K>("radius", &K::mRadiusAttr, 1.0f);
        m.AddMemberFloat<K>("hover-radius", &K::mHoverRadius, 1.0f);
        m.AddMemberFloat<K>("ring-thickness", &K::mRingThickness, 0.4f);
        m.AddMemberFloat<K>("hover-ring-thickness", &K::mHoverRingThickness, 0.4f);
        m.AddMemberFloat<K>("inner-ring-thickness", &K::mInnerRingThickness, 0.133f);
        m.AddMemberBool<K>("ring-rounded-corners", &K::mRingRoundedCorners, false);
        m.AddMemberBool<K>("ring-discrete", &K::mRingDiscrete, false);
        m.AddMemberInt<K>("ring-discrete-nb-values", &K::mRingDiscreteNbValues, 0);
        m.AddMemberFloat<K>("ring-discrete-values-radius", &K::mRingDiscreteValuesRadius, 10.0f);
        m.AddMemberFloat<K>("ring-outline-thickness", &K::mRingOutlineThickness, 0.0f);
        m.AddMemberColour<K>("ring-outline-color", &K::mRingOutlineColour, juce::Colour(0xFF808080));
        m.AddMemberBool<K>("bipolar", &K::mBipolar, false);
        m.AddMemberBool<K>("show-span-outline", &K::mShowSpanOutline, false);
        m.AddMemberFloat<K>("span-glow", &K::mSpanGlow, 0.0f);
        m.AddMemberFloat<K>("span-hover-glow", &K::mSpanHoverGlow, 0.0f);
        m.AddMemberFloat<K>("value-marker-width", &K::mValueMarkerWidth, 0.03f);
        m.AddMemberBool<K>("value-marker-rounded", &K::mValueMarkerRounded, false);
        // 0 stands for "not given", as in SetViewAttributes; the size rule there replaces it by a
        // derived size.
        m.AddMemberFloat<K>("center-size", &K::mCenterSizeAttr, 0.0f);
        m.AddMemberFloat<K>("hover-center-size", &K::mHoverCenterSize, 0.0f);
        m.AddMemberColour<K>("border-hover-color", &K::mBorderHoverColour, juce::Colour(kUnset));
        m.AddMemberColour<K>("max-angle-color", &K::mMaxAngleColour, juce::Colour(kUnset));
        m.AddMemberColour<K>("shadow-color", &K::mShadowColour, juce::Colour(0x90000000));
        m.AddMemberColour<K>("shadow-hover-color", &K::mShadowHoverColour, juce::Colour(0x90000000));
        m.AddMemberBool<K>("center-shadow", &K::mCenterShadow, false);
        m.AddMemberBool<K>("center-text-display", &K::mCenterTextDisplay, false);
        m.AddMemberString<K>("center-text", &K::mCenterText);
        m.AddMemberColour<K>("center-text-color", &K::mCenterTextColour, juce::Colour(0xFFFFFFFF));
        m.AddMemberBool<K>("center-text-display-value", &K::mCenterTextDisplayValue, false);
        m.AddMemberBool<K>("center-text-value-unit-display", &K::mCenterTextValueUnitDisplay, false);
        m.AddMemberBool<K>("center-text-value-display-mapping", &K::mCenterTextValueDisplayMapping, true);
        m.AddMemberBool<K>("center-text-auto-rotate", &K::mCenterTextAutoRotate, false);
        m.AddMemberFloat<K>("center-text-size", &K::mCenterTextSize, 20.0f);
        m.AddMemberBool<K>("center-value-display-as-icon", &K::mCenterValueDisplayAsIcon, false);
        m.AddMemberColour<K>("center-value-icon-color", &K::mCenterValueIconColour, juce::Colour(kUnset));
        m.AddMemberString<K>("center-value-icon-text", &K::mCenterValueIconText);
        m.AddMemberFloat<K>("center-value-icon-position", &K::mCenterValueIconPosition, 1.0f);
        m.AddMemberFloat<K>("bipolar-side-opacity", &K::mBipolarSideOpacity, 1.0f);
        m.AddMemberBool<K>("ring-outline-3D", &K::mRingOutline3D, false);
        m.AddMemberColour<K>("center-value-min-color", &K::mCenterValueMinColour, juce::Colour(kUnset));
        m.AddMemberBool<K>("center-gradient", &K::mCenterGradientOn, false);
        m.AddMemberColour<K>("center-value-max-color", &K::mCenterValueMaxColour, juce::Colour(kUnset));
        m.AddMemberFloat<K>("center-value-thickness", &K::mCenterValueThickness, 0.2f);
        m.AddMemberFloat<K>("center-value-width", &K::mCenterValueWidth, 0.6f);
        m.AddMemberFloat<K>("center-value-start", &K::mCenterValueStart, 0.0f);
        m.AddMemberBool<K>("rounded-center-value", &K::mRoundedCenterValue, false);
        m.AddMemberBool<K>("center-hover-shadow", &K::mCenterHoverShadow, false);
        m.AddMemberBool<K>("hover-color-on-ring", &K::mHoverColorOnRing, true);
        m.AddMemberFloat<K>("shadow-offset-x-factor", &K::mShadowOffsetXFactor, 4.0f);
        m.AddMemberFloat<K>("shadow-offset-y-factor", &K::mShadowOffsetYFactor, 4.0f);
        // The layer and shadow-position entries read their XML words.
        auto enumeration = [&m](const char* n, int K::*member, int def,
                                std::function<int(const std::string&, const std::string&)> parse) {
            m.AddMemberInt<K>(n, member, def);
            // Set after AddMemberInt has created the entry. The parser turns the same words as the
            // XML into the stored number and throws for unknown ones.
            m.descriptions[n].parser = [parse = std::move(parse)](const std::string& text, const std::string& context) {
                return AttributeValue(parse(text, context));
            };
        };
        enumeration("center-shadow-position", &K::mCenterShadowPosition, kUnderEverything,
                    [](const std::string& t, const std::string& c) { return ReadLayer(t, c, "center-shadow-position"); });
        enumeration("center-position", &K::mCenterPosition, kOverOutlinesRing,
                    [](const std::string& t, const std::string& c) { return ReadLayer(t, c, "center-position"); });
        enumeration("ring-inner-shadow-position", &K::mRingInnerShadowPosition, kShadowAll, ReadShadowPosition);
        enumeration("ring-drop-shadow-position", &K::mRingDropShadowPosition, kShadowAll, ReadShadowPosition);
        // The three outline groups of the centre disc, each under its prefix.
        auto outline = [&m](const std::string& prefix, CenterOutline K::*group, const CenterOutline& initial) {
            auto field = [&m, group](const std::string& n, auto CenterOutline::*member, AttributeType type,
                                     AttributeValue def) {
                using T = std::remove_reference_t<decltype(std::declval<CenterOutline&>().*member)>;
                AttributeDescription d;
                d.type = type;
                d.defaultValue = std::move(def);
                // Two member pointers are applied in turn, first the outline group and then the
                // field in it. The cast requires that the holder really is a SoftKnob.
                d.getter = [group, member](const AttributesHolder& h) {
                    return AttributeValue(static_cast<const K&>(h).*group.*member);
                };
                d.setter = [group, member](AttributesHolder& h, const AttributeValue& v) {
                    K& knob = static_cast<K&>(h);
                    const T value = v;
                    // Writing the value that is already there does not cause a repaint.
                    if (!(knob.*group.*member == value)) {
                        knob.*group.*member = value;
                        knob.repaint();
                    }
                };
                m.AddAttribute(n, std::move(d));
            };
            using T = AttributeType;
            field(prefix, &CenterOutline::size, T::Double, AttributeValue(initial.size));
            field(prefix + "-contrast", &CenterOutline::contrast, T::Double, AttributeValue(initial.contrast));
            field(prefix + "-gradient", &CenterOutline::gradient, T::Bool, AttributeValue(initial.gradient));
            field(prefix + "-gradient-follow-value", &CenterOutline::followValue, T::Bool,
                  AttributeValue(initial.followValue));
            field(prefix + "-gradient-size", &CenterOutline::gradientSize, T::Double,
                  AttributeValue(initial.gradientSize));
            field(prefix + "-gradient-angle", &CenterOutline::gradientAngle, T::Double,
                  AttributeValue(initial.gradientAngle));
            field(prefix + "-gradient-start-color", &CenterOutline::startColour, T::Colour,
                  AttributeValue(initial.startColour));
            field(prefix + "-gradient-end-color", &CenterOutline::endColour, T::Colour,
                  AttributeValue(initial.endColour));
            field(prefix + "-color", &CenterOutline::colour, T::Colour, AttributeValue(initial.colour));
            field(prefix + "-hover-color", &CenterOutline::hoverColour, T::Colour, AttributeValue(initial.hoverColour));
        };
        // The inner outline starts from its own values, while the outer and extra ones start from
        // a default CenterOutline.
        outline("center-outline", &K::mCenterOutline,
                CenterOutline{0.0f, juce::Colour(kUnset), juce::Colour(kUnset), 0.1f, true});
        outline("center-outer-outline", &K::mCenterOuterOutline, CenterOutline{});
        outline("center-extra-outline", &K::mCenterExtraOutline, CenterOutline{});
        ShadowEffect::DescribeAttributes<K>(m, "ring-drop-", &K::mRingDropShadow);
        ShadowEffect::DescribeAttributes<K>(m, "ring-inner-", &K::mRingInnerShadow);
        // The value arc's gradient; a write repaints the knob.
        GradientInfo::DescribeAttributes(
            m, "ring-",
            [](const AttributesHolder& h) {
                // A knob without a gradient reports a default one, and reading does not create it.
                const std::optional<GradientInfo>& g = static_cast<const K&>(h).mRingGradient;
                return g ? *g : GradientInfo();
            },
            [](AttributesHolder& h) -> GradientInfo& {
                // Returns the object that the caller then writes to, so the repaint is requested
                // before the change. That works because repaint only marks the area, and the
                // painting happens later. A missing gradient is created first, as a reference is
                // needed.
                K& knob = static_cast<K&>(h);
                knob.repaint();
                if (!knob.mRingGradient)
                    knob.mRingGradient.emplace();
                return *knob.mRingGradient;
            });
        // The three centre colours recompute the centre zones, without repainting.
        auto centreColour = [&m](const char* n, juce::Colour K::*member) {
            AttributeDescription d;
            d.type = AttributeType::Colour;
            d.defaultValue = AttributeValue(juce::Colour(kUnset));
            d.getter = [member](const AttributesHolder& h) { return AttributeValue(static_cast<const K&>(h).*member); };
            d.setter = [member](AttributesHolder& h, const AttributeValue& v) {
                K& knob = static_cast<K&>(h);
                knob.*member = static_cast<juce::Colour>(v);
                // The mouse handlers depend on mHasCenter. Without this call, a centre colour set
                // at run time would not give the knob its centre zone.
                knob.UpdateHasCenter();
            };
            m.AddAttribute(n, d);
        };
        centreColour("center-color", &K::mCenterColour);
        centreColour("center-hover-color", &K::mCenterHoverColour);
        centreColour("center-value-color", &K::mCenterValueColour);
        return m;
    }();
    return map;
}

}  // namespace Korvane::JuceKorvaneLib
