/*
 * Draws a bar slider and tracks which part of it the mouse is over. Bar sizes are read from XML by
 * SetViewAttributes, rewritten as fractions of the component by UpdateAfterChildrenLoading, and
 * turned by InnerBar into the pixel rectangle that painting and hit tests share. PaintContent
 * layers background, filled part, centre line, border and overlays, while the other paint methods
 * are hooks that add markers, spans, regions and feedback bands. mouseMove sorts the pointer into
 * hover state 0, 1 or 2, and painting picks colours from that state. Slots and attribute
 * descriptions change the same fields at run time.
 */
#include "jucekorvanelib/widgets/sliders/views/SoftBar.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "basictools/CException.h"
#include "basictools/Log.h"
#include "jucekorvanelib/graphics/AColour.h"
#include "jucekorvanelib/graphics/Gradient.h"

namespace Korvane::JuceKorvaneLib {

// Out of line, so that the composed slider classes do not inline it.
SoftBar::~SoftBar() = default;

namespace {

constexpr const char* kSoftBarSource = "jucekorvanelib/src/widgets/sliders/views/SoftBar";
// Transparent white marks a colour as not set. The header's initialisers repeat the value and the
// attribute defaults use it, so they have to change together; otherwise an untouched hover colour
// would count as set and replace the normal one.
constexpr uint32_t kSoftBarUnset = 0x00FFFFFF;

// Compares the whole ARGB value, not just the alpha. 0x00000000 therefore counts as set although
// it is just as transparent, and a hover colour given that way draws nothing instead of falling
// back.
bool IsSetColour(juce::Colour c)
{
    return c.getARGB() != kSoftBarUnset;
}

// "all", "foreground" or "background", exactly; `context` (the XML element
// being read) starts the error.
int ReadBarShadowPosition(const std::string& text, const std::string& context)
{
    if (text == "all")
        return SoftBar::kShadowAll;
    if (text == "foreground")
        return SoftBar::kShadowForeground;
    if (text == "background")
        return SoftBar::kShadowBackground;
    // Case matters, so "All" ends here, as does an empty text. SetViewAttributes and the attribute
    // parsers both go through this function and so accept the same words.
    throw CException(context + ": unknown shadow position : '" + text + "'", kSoftBarSource, __LINE__);
}

}  // namespace

SoftBar::SoftBar(const std::string& name, const ISliderAttribute& attributes, IParameterControllerGenerator* generator,
                 const std::vector<int>& paramIds)
    : ISlider(name, attributes, generator, paramIds)
{
    // The two shadow members share one type; this flag sets the first apart as the inner one.
    // Their remaining settings come from XML, under separate prefixes.
    mInnerShadow.inner = true;
}

// Blends the two colours a paint hook receives. The overlay lies on top, and a fully transparent
// base yields the overlay unchanged.
juce::Colour SoftBar::Pair(juce::Colour colour, juce::Colour overlay) const
{
    return colour.getAlpha() == 0 ? overlay : colour.overlaidWith(overlay);
}

// Centres the bar in the component. With a width of 200 and mBarWidth 0.5 the bar is 100 wide and
// starts at x = 50. The result is in pixels only if UpdateAfterChildrenLoading has already turned
// the size fields into fractions.
juce::Rectangle<float> SoftBar::InnerBar() const
{
    const float W = static_cast<float>(getWidth());
    const float H = static_cast<float>(getHeight());
    const float w = W * mBarWidth;
    const float h = H * mBarHeight;
    return {(W - w) / 2.0f, (H - h) / 2.0f, w, h};
}

// Turns the bar sizes from XML into fractions, which needs the component's final size. On a width
// of 200, a margin stored as -20 becomes 180 and then 0.9, and an inner width of 120 becomes 0.6.
// Values from 0 to 1 stay as they are, so the default 1 means the full size and a second run
// changes nothing.
void SoftBar::UpdateAfterChildrenLoading()
{
    ISlider::UpdateAfterChildrenLoading();
    auto fraction = [](float& value, int size) {
        // Without a size there is nothing to divide by, so the value keeps its raw form.
        if (size <= 0)
            return;
        if (value < 0.0f)
            value = static_cast<float>(size) + value;
        if (value > 1.0f)
            value = value / static_cast<float>(size);
    };
    fraction(mBarWidth, getWidth());
    fraction(mBarHeight, getHeight());
}

// Unless mFullPosition hands the job to ISlider, the rectangle travels over the bar length minus
// its own size, which keeps it inside the bar for values 0 to 1. A bar 100 wide at x = 50 with
// size 10 puts value 1 at x = 140, ending exactly at 150. Vertically, value 1 is at the top.
juce::Rectangle<float> SoftBar::GetValueRect(float value, float size)
{
    if (mFullPosition)
        return ISlider::GetValueRect(value, size);
    const juce::Rectangle<float> b = InnerBar();
    if (mHorizontal == 1)
        return {b.getX() + (b.getWidth() - size) * value, b.getY(), size, b.getHeight()};
    if (mHorizontal == 0)
        return {b.getX(), b.getY() + (b.getHeight() - size) * (1.0f - value), b.getWidth(), size};
    return {};
}

// Same geometry as the inner-bar branch of GetValueRect, but with the value clamped, the scaled
// mMarkerSize as size, and no regard for mFullPosition. Painting and RepaintValueChange both rely
// on it, so the area repainted matches the area drawn.
juce::Rectangle<float> SoftBar::MarkerRect(float value) const
{
    value = juce::jlimit(0.0f, 1.0f, value);
    const float size = GetScaleFactor() * mMarkerSize;
    const juce::Rectangle<float> b = InnerBar();
    if (mHorizontal == 1)
        return {b.getX() + (b.getWidth() - size) * value, b.getY(), size, b.getHeight()};
    if (mHorizontal == 0)
        return {b.getX(), b.getY() + (b.getHeight() - size) * (1.0f - value), b.getWidth(), size};
    return {};
}

// Fills with whatever colour or gradient the Graphics holds, so callers set that first. The
// shadows are drawn from the same rounded path after the fill and would be covered by it in the
// opposite order.
void SoftBar::FillBarRect(juce::Graphics& g, juce::Rectangle<float> r, bool foreground)
{
    juce::Path path;
    path.addRoundedRectangle(r, GetScaledCornerSize());
    g.fillPath(path);
    // PaintContent passes false for the background and true for the filled part. A shadow set to
    // "foreground" is thus skipped on the first and drawn on the second, and "all" passes both.
    auto admits = [foreground](int position) {
        return position == kShadowAll || (position == kShadowForeground && foreground) ||
               (position == kShadowBackground && !foreground);
    };
    const float scale = GetScaleFactor();
    if (admits(mInnerShadowPosition))
        mInnerShadow.Draw(g, path, scale);
    if (admits(mDropShadowPosition))
        mDropShadow.Draw(g, path, scale);
}

void SoftBar::AddGradientPowerStops(juce::ColourGradient& gradient, float power, juce::Colour barColour,
                                    float value) const
{
    // A power in (0, 1) bends the fade of the generated gradient: nine stops
    // whose alpha falls as (i / 10)^q from the bar's end, q = min(1 / p, 8),
    // and a transparent stop just before the far end.
    if (!(power > 0.0f && power < 1.0f))
        return;
    // The cap acts on powers below 0.125: 0.1 would give an exponent of 10 and is held at 8.
    const double q = std::min(1.0 / static_cast<double>(power), 8.0);
    const double alpha = barColour.getAlpha();
    for (int i = 1; i <= 9; ++i) {
        double position = 1.0 - i * 0.1;
        // Pulls the fade in to the length of the filled part. At value 0.5 the stop for i = 1
        // moves from 0.9 to 0.45.
        if (mDynamicGradient)
            position *= static_cast<double>(value);
        // For an opaque colour and power 0.5, q is 2: i = 9 gives alpha 207 at position 0.1 and i
        // = 5 gives 64 at 0.5. The limit on the position below matters when the value exceeds 1,
        // since 0.9 times 1.2 would land past the gradient's end.
        const double a = std::min(255.0, alpha * std::pow(i * 0.1, q));
        gradient.addColour(juce::jlimit(0.0, 1.0, position), barColour.withAlpha(static_cast<juce::uint8>(juce::roundToInt(a))));
    }
    gradient.addColour(1.0 - 1.0 / 8388608.0, barColour.withAlpha(static_cast<juce::uint8>(0)));
}

// Paints back to front, so the order of the blocks decides what covers what: the centre line lies
// over the filled part, the border over both, and the MIDI and disabled overlays over everything
// before them.
void SoftBar::PaintContent(juce::Graphics& g)
{
    float v = GetEntries().empty() ? 0.0f : GetParameterController(GetPaintedParamId())->GetValue();
    // With no entries the value is 0, which a reversed slider shows as 1. The clamp follows the
    // reversal so that it also catches values above 1: 1.2 reversed is -0.2 and is drawn as 0,
    // avoiding a negative length.
    if (mReverse)
        v = 1.0f - v;
    if (v < 0.0f)
        v = 0.0f;
    // Behaviour 0 reacts to the bar itself (state 1), 1 to the handle of another parameter (state
    // 2), and any other number to the whole component, including while it has been dragged.
    bool hovered = false;
    if (mHoverBehavior == 0)
        hovered = mHoverState == 1;
    else if (mHoverBehavior == 1)
        hovered = mHoverState == 2;
    else
        hovered = SmartComponent::IsHovered() || mWasDragged;
    const juce::Rectangle<float> bar = InnerBar();
    const juce::Colour hoverColour = GetHoverDrawable().GetBackground().GetColour();
    // A transparent hover colour, or one equal to the normal background, counts as no hover
    // colour, and the background is used.
    const bool hoverSet = hoverColour.getAlpha() != 0 && hoverColour != GetBackground().GetColour();
    g.setColour(hovered && hoverSet ? hoverColour : GetBackground().GetColour());
    FillBarRect(g, bar, false);
    g.setColour(mHoverState == 2 && hoverSet ? hoverColour : GetBackground().GetColour());
    FillBarRect(g, bar, false);

    const juce::Colour disabled(GetDisableColour());
    juce::Colour barColour = GetForeground().GetColour();
    // Disabled wins over hover, but a fully transparent disabled colour switches that off and lets
    // the hover colour through.
    if (!isEnabled() && disabled.getAlpha() != 0)
        barColour = disabled;
    else if (hovered && IsSetColour(mBarHoverColour))
        barColour = mBarHoverColour;
    if (GetForeground().GetGradientOn()) {
        const GradientInfo info = GetForeground().GetGradient();
        if (!info.colours.empty()) {
            g.setGradientFill(GradientInfo::ToColourGradient(info, bar, barColour));
        } else {
            // No stops of its own: build a two-colour gradient that starts with the bar colour at
            // the right or top-to-bottom far side's opposite, that is at the right edge when
            // horizontal and at the bottom when vertical. Reverse drawing swaps the two ends.
            juce::Point<float> from = mHorizontal ? bar.getTopRight() : bar.getBottomLeft();
            juce::Point<float> to = mHorizontal ? bar.getTopLeft() : bar.getTopLeft();
            if (mReverseBarDrawing)
                std::swap(from, to);
            // A horizontal bar fades out completely, while a vertical one keeps an alpha of 51 out
            // of 255, one fifth.
            const juce::Colour end = mHorizontal ? juce::Colour(kSoftBarUnset) : barColour.withAlpha(static_cast<juce::uint8>(51));
            juce::ColourGradient gradient(barColour, from, end, to, false);
            // The gradient's size value serves as the power here. It spans the whole bar, not the
            // filled part, unless mDynamicGradient scales the stops by the value.
            AddGradientPowerStops(gradient, info.size, barColour, v);
            g.setGradientFill(gradient);
        }
    } else {
        g.setColour(barColour);
    }

    // Display state 2 leaves out the filled part; background, centre line and border are still
    // painted.
    if (mDisplayState != 2) {
        juce::Rectangle<float> r;
        const float W = static_cast<float>(getWidth());
        const float H = static_cast<float>(getHeight());
        if (mHorizontal) {
            // Bipolar takes precedence over reverse drawing. The bar is centred, so half the
            // component width is also the bar's middle: on a bar 100 wide, 0.3 fills 20 pixels to
            // the left of it and 0.8 fills 30 to the right. The vertical branch does the same,
            // with low values growing downwards.
            if (mBipolar) {
                const float len = std::fabs(v - 0.5f) * bar.getWidth();
                r = v <= 0.5f ? juce::Rectangle<float>(W / 2.0f - len, bar.getY(), len, bar.getHeight())
                              : juce::Rectangle<float>(W / 2.0f, bar.getY(), len, bar.getHeight());
            } else if (mReverseBarDrawing) {
                // Fills from the value's position to the right end, so 0.25 leaves the first
                // quarter empty.
                r = {bar.getX() + bar.getWidth() * v, bar.getY(), bar.getWidth() * (1.0f - v), bar.getHeight()};
            } else {
                r = {bar.getX(), bar.getY(), bar.getWidth() * v, bar.getHeight()};
            }
        } else {
            if (mBipolar) {
                const float len = std::fabs(v - 0.5f) * bar.getHeight();
                r = v <= 0.5f ? juce::Rectangle<float>(bar.getX(), H / 2.0f, bar.getWidth(), len)
                              : juce::Rectangle<float>(bar.getX(), H / 2.0f - len, bar.getWidth(), len);
            } else if (mReverseBarDrawing) {
                r = {bar.getX(), bar.getY() + bar.getHeight() * v, bar.getWidth(), bar.getHeight() * (1.0f - v)};
            } else {
                r = {bar.getX(), bar.getBottom() - bar.getHeight() * v, bar.getWidth(), bar.getHeight() * v};
            }
        }
        // Skipping an empty rectangle also skips its shadows, which FillBarRect would otherwise
        // draw for a bar that shows nothing.
        if (!r.isEmpty())
            FillBarRect(g, r, true);
    }

    // The line straddles the component's middle, half its thickness on either side. It spans the
    // inner bar or, without mInnerCenter, the full component. The default colour is transparent,
    // so no line shows until one is set.
    const float t = GetScaleFactor() * mCenterThickness;
    g.setColour(mCenterColour);
    if (mHorizontal)
        g.fillRect(juce::Rectangle<float>(static_cast<float>(getWidth()) / 2.0f - t / 2.0f,
                                          mInnerCenter ? bar.getY() : 0.0f, t,
                                          mInnerCenter ? bar.getHeight() : static_cast<float>(getHeight())));
    else
        g.fillRect(juce::Rectangle<float>(mInnerCenter ? bar.getX() : 0.0f,
                                          static_cast<float>(getHeight()) / 2.0f - t / 2.0f,
                                          mInnerCenter ? bar.getWidth() : static_cast<float>(getWidth()), t));

    if (GetBorderEnabled()) {
        // The lower limit keeps an enabled border from reaching zero or negative thickness.
        const float thickness = std::max(GetBorder().GetScaledThickness(), 0.1f);
        const juce::Colour border = mHoverState == 1 && IsSetColour(mBorderHoverColour) ? mBorderHoverColour
                                                                                     : GetBorder().GetColour();
        if (border.getAlpha() != 0) {
            g.setColour(border);
            g.drawRoundedRectangle(bar, GetScaledCornerSize(), thickness);
        }
    }
    // The empty check comes before the lookup by painted parameter. When PaintMidiAssignment
    // returns true, the bar is filled with the colour the Graphics holds at that point, so nothing
    // may set another colour in between.
    if ((isEnabled() || GetReactToMouseWhenDisabled()) && !GetEntries().empty() &&
        GetMidiAssignable(GetPaintedParamId()).PaintMidiAssignment(g))
        g.fillRoundedRectangle(bar, GetScaledCornerSize());
    // Comes last so that a translucent disabled colour tints the finished bar as a whole.
    if (!isEnabled() && disabled.getAlpha() != 0) {
        g.setColour(disabled);
        g.fillRoundedRectangle(bar, GetScaledCornerSize());
    }
}

// The radius is held to half the shorter side, so a marker 2 pixels wide with a corner size of 4
// is rounded by 1. The parameter id is not used here.
void SoftBar::PaintValueMarker(juce::Graphics& g, float value, juce::Colour colour, juce::Colour overlay, int)
{
    const juce::Rectangle<float> r = MarkerRect(value);
    g.setColour(Pair(colour, overlay));
    g.fillRoundedRectangle(r, std::min(std::min(r.getWidth(), r.getHeight()) * 0.5f, GetScaledCornerSize()));
}

// Invalidates the old place to erase the marker and the new one to draw it. The rectangles are
// rounded outwards to whole pixels so that partly covered edges are included. Anything painted
// outside MarkerRect is not refreshed by this.
void SoftBar::RepaintValueChange(float oldValue, float newValue)
{
    repaint(MarkerRect(oldValue).getSmallestIntegerContainer());
    repaint(MarkerRect(newValue).getSmallestIntegerContainer());
}

// Draws a span from a over the signed length b, both as fractions of the bar, in the colour
// already set. The factor scales the thickness, and the span is centred across the bar.
void SoftBar::PaintSpan(juce::Graphics& g, float a, float b, float factor)
{
    const juce::Rectangle<float> bar = InnerBar();
    const float length = mHorizontal ? bar.getWidth() : bar.getHeight();
    // Guards the division by the length below.
    if (length <= 0.0f)
        return;
    // Half the gap, as a fraction of the bar. Two mirrored spans from the same start are thus
    // separated by the full gap: 4 pixels on a length of 100 give 0.02 on each side.
    const float gap = GetScaleFactor() * mSpanGap * 0.5f / length;
    float start = 0.0f;
    float len = 0.0f;
    // The gap shortens only the end near the start point. From 0.5 with b = 0.3 and gap 0.02 the
    // span covers 0.52 to 0.80. The 0.01 minimum keeps a span visible when the gap would swallow
    // it.
    if (b > 0.0f) {
        start = a + gap;
        len = std::max(b - gap, 0.01f);
    } else {
        start = a - gap;
        len = std::min(gap + b, -0.01f);
        // Turns the negative span round so that the start is the lower end: from 0.5 with b = -0.3
        // the length is -0.28 and the start moves from 0.48 to 0.20.
        start += len;
        len = -len;
    }
    // Clamping the two ends separately cuts an overlong span at the bar's edge; clamping start and
    // length would let it run past.
    const float from = juce::jlimit(0.0f, 1.0f, start);
    const float to = juce::jlimit(0.0f, 1.0f, start + len);
    juce::Rectangle<float> r;
    if (mHorizontal) {
        const float th = bar.getHeight() * factor;
        r = {bar.getX() + from * bar.getWidth(), bar.getCentreY() - th / 2.0f, (to - from) * bar.getWidth(), th};
    } else {
        const float th = bar.getWidth() * factor;
        r = {bar.getCentreX() - th / 2.0f, bar.getBottom() - to * bar.getHeight(), th, (to - from) * bar.getHeight()};
    }
    g.fillRoundedRectangle(r, GetScaledCornerSize());
}

// Shows an amount around a start value as one span or, with bothWays, two mirrored ones. The
// colour is set once, before the PaintSpan calls that depend on it.
void SoftBar::PaintValueRange(juce::Graphics& g, float start, float amount, juce::Colour colour, juce::Colour overlay,
                              bool bothWays)
{
    g.setColour(Pair(colour, overlay));
    if (amount != 0.0f) {
        PaintSpan(g, start, amount, mSpanThickness);
        // The mirrored span is half as thick unless equal thickness is asked for, so the main
        // direction remains recognisable.
        if (bothWays)
            PaintSpan(g, start, -amount, mBipolarEqualThickness ? mSpanThickness : mSpanThickness * 0.5f);
    } else if (mSpanGap == 0.0f) {
        // A zero amount has no length to draw, so a marker shows the position, but not when a gap
        // is configured.
        PaintValueMarker(g, start, colour, overlay, -1);
    }
    // Draws thin lines along the middle of a horizontal bar on both sides of the span. Taking min
    // and max handles negative amounts: start 0.6 with amount -0.2 leaves 0.4 to 0.6 free.
    if (mShowSpanOutline && mHorizontal) {
        const juce::Rectangle<float> bar = InnerBar();
        const float y = bar.getCentreY();
        const float a = bar.getX() + juce::jlimit(0.0f, 1.0f, std::min(start, start + amount)) * bar.getWidth();
        const float b = bar.getX() + juce::jlimit(0.0f, 1.0f, std::max(start, start + amount)) * bar.getWidth();
        g.drawLine(bar.getX(), y, a, y, 1.0f);
        g.drawLine(b, y, bar.getRight(), y, 1.0f);
    }
}

// Outlines a value range across the bar's full thickness. Vertical positions count from the
// bottom: on a bar from y = 0 to 100, the range 0.2 to 0.5 has its top at 50 and a height of 30.
void SoftBar::PaintHighlightedRegion(juce::Graphics& g, float from, float to, juce::Colour colour, juce::Colour second,
                                     const HighlightFlags&)
{
    const juce::Rectangle<float> bar = InnerBar();
    // The order is tested before clamping, because two reversed values beyond the same end would
    // clamp to equal ones and pass.
    if (from > to || bar.isEmpty())
        return;
    from = juce::jlimit(0.0f, 1.0f, from);
    to = juce::jlimit(0.0f, 1.0f, to);
    juce::Rectangle<float> r =
        mHorizontal ? juce::Rectangle<float>(bar.getX() + from * bar.getWidth(), bar.getY(), (to - from) * bar.getWidth(),
                                             bar.getHeight())
                    : juce::Rectangle<float>(bar.getX(), bar.getBottom() - to * bar.getHeight(), bar.getWidth(),
                                             (to - from) * bar.getHeight());
    float thickness = GetBorder().GetScaledThickness();
    // An exact zero means no border thickness is given and becomes 1 pixel; other values are
    // raised to at least 0.1.
    thickness = thickness == 0.0f ? 1.0f : std::max(thickness, 0.1f);
    juce::Colour c = Pair(colour, second);
    if (!isEnabled())
        c = c.overlaidWith(juce::Colour(GetDisableColour()));
    g.setColour(c);
    g.drawRect(r, thickness);
}

// Draws the band between minimum and maximum with a fade along the slider axis: the opacity at
// either end follows how recent that extreme is. The current value's marker goes on top.
void SoftBar::PaintValueBand(juce::Graphics& g, const FeedbackBand& band, juce::Colour colour, juce::Colour overlay,
                             int paramIndex)
{
    // A minimum above the maximum stands for an empty band, and neither band nor marker is drawn.
    if (band.min > band.max)
        return;
    const juce::Rectangle<float> bar = InnerBar();
    const float from = juce::jlimit(0.0f, 1.0f, band.min);
    const float to = juce::jlimit(0.0f, 1.0f, band.max);
    const juce::Rectangle<float> r =
        mHorizontal ? juce::Rectangle<float>(bar.getX() + from * bar.getWidth(), bar.getY(), (to - from) * bar.getWidth(),
                                             bar.getHeight())
                    : juce::Rectangle<float>(bar.getX(), bar.getBottom() - to * bar.getHeight(), bar.getWidth(),
                                             (to - from) * bar.getHeight());
    // Colour alpha 200 with recency 0.5 gives 100. The cap keeps a recency above 1 from exceeding
    // what the 8-bit alpha can hold.
    auto alpha = [&](float recency) {
        return static_cast<juce::uint8>(std::min(255.0f, std::round(static_cast<float>(colour.getAlpha()) * recency)));
    };
    const juce::Point<float> pMin = mHorizontal ? juce::Point<float>(r.getX(), r.getCentreY())
                                                : juce::Point<float>(r.getCentreX(), r.getBottom());
    const juce::Point<float> pMax = mHorizontal ? juce::Point<float>(r.getRight(), r.getCentreY())
                                                : juce::Point<float>(r.getCentreX(), r.getY());
    g.setGradientFill(
        juce::ColourGradient(colour.withAlpha(alpha(band.minRecency)), pMin, colour.withAlpha(alpha(band.maxRecency)), pMax, false));
    g.fillRoundedRectangle(r, std::min(std::min(r.getWidth(), r.getHeight()) * 0.5f, GetScaledCornerSize()));
    PaintValueMarker(g, band.value, colour, overlay, GetParamIdFromIdx(paramIndex));
}

// While the bar itself is hovered, the event is directed to the first parameter; in other states
// paramId keeps the caller's value. The return is false in both cases.
bool SoftBar::HandleMouseEvent(int, const juce::MouseEvent&, int& paramId)
{
    if (mHoverState == 1 && !GetEntries().empty())
        paramId = GetParamIdFromIdx(0);
    return false;
}

// Works out the hover state by asking HandleMouseEvent which parameter it would pick, then
// compares that with the first one. Cursor and repaint follow only when the state changes, so
// plain movement costs no redraw.
void SoftBar::mouseMove(const juce::MouseEvent& e)
{
    ISlider::mouseMove(e);
    // The hover probe asks the features: guarded as the handler is.
    GuardMouse("mouseMove", [&] {
        if (GetEntries().empty())
            return;
        const int p0 = GetParamIdFromIdx(0);
        int p = p0;
        const int saved = mHoverState;
        // HandleMouseEvent forces the first parameter while the state is 1. Clearing the state for
        // the probe keeps the previous result from deciding the new one.
        mHoverState = 0;
        HandleMouseEvent(kMouseMove, e, p);
        mHoverState = saved;
        int state = 0;
        if (p == p0) {
            const juce::Rectangle<float> bar = InnerBar();
            state = bar.contains(e.position) ? 1 : 0;
        } else {
            // Another parameter was picked, but where its handle overlaps the main one the main
            // parameter wins, provided it has a handle size.
            state = 2;
            if (mMainParamHandleSize > 0.0f &&
                GetValueRect(GetSliderValue(p0), GetScaleFactor() * mMainParamHandleSize).contains(e.position))
                state = 1;
        }
        mLastEventParamId = state == 1 ? p0 : p;
        if (state != mHoverState) {
            mHoverState = state;
            if (state == 2 && isEnabled())
                setMouseCursor(mHorizontal ? juce::MouseCursor::LeftRightResizeCursor
                                           : juce::MouseCursor::UpDownResizeCursor);
            else
                setMouseCursor(juce::MouseCursor::NormalCursor);
            repaint();
        }
    });
}

void SoftBar::mouseExit(const juce::MouseEvent& e)
{
    ISlider::mouseExit(e);
    mHoverState = 0;
    setMouseCursor(juce::MouseCursor::NormalCursor);
    repaint();
}

// Reads the XML attributes into the fields. Current field values are passed as fallbacks, so a
// missing attribute keeps what is there. The bar sizes stay in raw form until
// UpdateAfterChildrenLoading converts them.
void SoftBar::SetViewAttributes(const XmlNode* node, SShared& shared)
{
    const SliderAttributeReader r(node, shared);
    const XmlNode* style = r.style;
    const std::string name = GetComponentName();
    const std::string element(node->name(), node->name_size());
    // Two attributes share one field, and the sign tells them apart: an inner size is stored as
    // positive and a margin as negative. That is why giving both is an error. With neither, the
    // field is left alone.
    auto both = [&](const char* a, const char* b, float& member) {
        const bool hasA = FindAttribute(a, node, style) != nullptr;
        const bool hasB = FindAttribute(b, node, style) != nullptr;
        if (hasA && hasB)
            throw CException(std::string("Can't have both ") + a + " and " + b + " for slider " + name, kSoftBarSource,
                             __LINE__);
        if (hasA)
            member = static_cast<float>(r.Int(a, 0));
        if (hasB)
            member = -static_cast<float>(r.Int(b, 0));
    };
    both("inner-width", "margin-width", mBarWidth);
    both("inner-height", "margin-height", mBarHeight);
    mMarkerSize = r.Real("marker-size", mMarkerSize);
    mMainParamHandleSize = r.Real("main-param-handle-size", mMainParamHandleSize);
    mSpanThickness = r.Real("span-thickness", mSpanThickness);
    mSpanGap = r.Real("span-gap", mSpanGap);
    mBipolar = r.Bool("bipolar", mBipolar);
    mBipolarEqualThickness = r.Bool("bipolar-equal-thickness", mBipolarEqualThickness);
    mFullPosition = r.Bool("full-position", mFullPosition);
    mInnerCenter = r.Bool("inner-center", mInnerCenter);
    mCenterThickness = r.Real("center-thickness", mCenterThickness);
    mBarHoverColour = r.Colour("bar-hover-color", mBarHoverColour);
    mCenterColour = r.Colour("center-color", mCenterColour);
    mBorderHoverColour = r.Colour("border-hover-color", mBorderHoverColour);
    mHoverBehavior = r.Int("hover-behavior", mHoverBehavior);
    mReverseBarDrawing = r.Bool("reverse-bar-drawing", mReverseBarDrawing);
    mDynamicGradient = r.Bool("dynamic-gradient", mDynamicGradient);
    // A missing attribute means both parts get the shadow. Text is resolved through the string
    // constants before it is matched, so a constant may name the position.
    auto position = [&](const char* n) {
        const XmlAttribute* a = FindAttribute(n, node, style);
        if (!a)
            return static_cast<int>(kShadowAll);
        return ReadBarShadowPosition(
            shared.ResolveText(std::string_view(a->value(), a->value_size()), shared.mStringConstants), element);
    };
    mInnerShadowPosition = position("bar-inner-shadow-position");
    mDropShadowPosition = position("bar-drop-shadow-position");
    mInnerShadow.InitFromXML(node, style, shared, "bar-inner-");
    mDropShadow.InitFromXML(node, style, shared, "bar-drop-");
    // Kept for the gradient slot, which parses colours long after this call, so the shared object
    // has to outlive that use.
    mBuilderContext = &shared;
}

// Registers the handler for a slot name this class knows and returns true; other names go on to
// SmartComponent.
bool SoftBar::RegisterSlotImpl(const std::string& name)
{
    using Text = void(const std::string&);
    // A text that is not a colour is logged and the colour stays.
    auto colourSlot = [this, &name](juce::Colour SoftBar::*member) {
        // The callback outlives this call and therefore captures the member pointer by value; the
        // name is captured by reference because it is needed only during registration.
        RegisterColourSlot(name, [this, member](juce::Colour c) { this->*member = c; });
        return true;
    };
    if (name == "ShowSpanOutline") {
        RegisterSlot<void(int)>(name, std::function<void(int)>([this](int v) {
                                    mShowSpanOutline = v != 0;
                                    repaint();
                                }));
        return true;
    }
    if (name == "SetBorderHoverColor")
        return colourSlot(&SoftBar::mBorderHoverColour);
    if (name == "SetCenterColor")
        return colourSlot(&SoftBar::mCenterColour);
    if (name == "SetForegroundGradientColor") {
        RegisterSlot<Text>(name, std::function<Text>([this](const std::string& text) {
                               try {
                                   // Works on a copy and stores it after parsing succeeds, so a
                                   // bad text leaves the current gradient untouched and triggers
                                   // no repaint.
                                   GradientInfo info = GetForeground().GetGradient();
                                   info.colours = ParseGradientColours(text, mBuilderContext);
                                   GetForeground().SetGradient(info);
                               } catch (const std::exception& e) {
                                   CLog::Log("gui", kLogError, "Error on parsing gradient color ", text, " : ", e.what());
                                   return;
                               }
                               repaint();
                           }));
        return true;
    }
    return SmartComponent::RegisterSlotImpl(name);
}

// The map is built once, on the first call, and shared by all instances. That works because the
// entries hold member pointers, not a particular object. The base call is qualified; a virtual one
// would re-enter this function during its own initialisation.
const AttributeDescriptionMap& SoftBar::GetAttributeDescriptions() const
{
    static const AttributeDescriptionMap map = [this] {
        AttributeDescriptionMap m = ISlider::GetAttributeDescriptions();
        m.name = std::string(kViewName);
        using B = SoftBar;
        m.AddMemberFloat<B>("inner-width", &B::mBarWidth, 1.0f);
        m.AddMemberFloat<B>("inner-height", &B::mBarHeight, 1.0f);
        m.AddMemberBool<B>("bipolar", &B::mBipolar, false);
        m.AddMemberBool<B>("bipolar-equal-thickness", &B::mBipolarEqualThickness, false);
        m.AddMemberColour<B>("bar-hover-color", &B::mBarHoverColour, juce::Colour(kSoftBarUnset));
        m.AddMemberColour<B>("center-color", &B::mCenterColour, juce::Colour(kSoftBarUnset));
        m.AddMemberBool<B>("inner-center", &B::mInnerCenter, false);
        m.AddMemberFloat<B>("center-thickness", &B::mCenterThickness, 1.0f);
        m.AddMemberBool<B>("full-position", &B::mFullPosition, true);
        m.AddMemberFloat<B>("span-thickness", &B::mSpanThickness, 1.0f);
        m.AddMemberColour<B>("border-hover-color", &B::mBorderHoverColour, juce::Colour(kSoftBarUnset));
        m.AddMemberInt<B>("hover-behavior", &B::mHoverBehavior, 0);
        // getIntValue yields 0 for text without a number, so such text selects behaviour 0.
        m.descriptions["hover-behavior"].parser = [](const std::string& text, const std::string&) {
            return AttributeValue(juce::String(text).getIntValue());
        };
        m.AddMemberBool<B>("reverse-bar-drawing", &B::mReverseBarDrawing, false);
        m.AddMemberBool<B>("dynamic-gradient", &B::mDynamicGradient, false);
        for (const char* n : {"bar-inner-shadow-position", "bar-drop-shadow-position"}) {
            // The fifth character tells the two names apart: 'i' in "bar-inner", 'd' in
            // "bar-drop". A further name in this list would need a different test.
            m.AddMemberInt<B>(n, n[4] == 'i' ? &B::mInnerShadowPosition : &B::mDropShadowPosition, 0);
            m.descriptions[n].parser = [](const std::string& text, const std::string& context) {
                return AttributeValue(ReadBarShadowPosition(text, context));
            };
        }
        ShadowEffect::DescribeAttributes<B>(m, "bar-drop-", &B::mDropShadow);
        ShadowEffect::DescribeAttributes<B>(m, "bar-inner-", &B::mInnerShadow);
        return m;
    }();
    return map;
}

}  // namespace Korvane::JuceKorvaneLib
