/*
 * Turns parameter values into animated level meters, a clip light and a peak text. In the meters a
 * parameter change only stores a target; Tick, run by a 40 ms timer, moves the level and the held
 * peak towards it, tells the subclass through OnLevelChanged and OnPeakChanged, then asks
 * NeedsRepaint whether painting is worth it. The paint methods read that state and change none of
 * it. Attributes must be read before the timer starts, since they set the tick counts it depends
 * on. The clip light and the peak text use the same kind of timer as a single countdown, stopped
 * again in OnTick.
 */
#include "jucekorvanelib/widgets/meters/IVuMeter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "basictools/CException.h"
#include "jucekorvanelib/DeclarativeUI/ParametersAttributes.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilderUtils.h"
#include "jucekorvanelib/Utils/AttributeWords.h"
#include "jucekorvanelib/Utils/XMLUtils.h"
#include "jucekorvanelib/graphics/AColour.h"
#include "jucekorvanelib/widgets/meters/VuMeter.h"
#include "basictools/math/mapping/MappingTools.h"

namespace Korvane::JuceKorvaneLib {

namespace {
constexpr const char* kFamilySource = "Korvane::JuceKorvaneLib::IVuMeter::ReadAttributes";
// The factor 0.025 in ReadAttributes is the inverse of this period, so the two must change
// together.
constexpr int kFamilyTickMs = 40;

// Returns a borrowed pointer that stays owned by the view's entry, or null for a view without
// parameters; callers have to test it.
DeclarativeUI::IParameterController* FirstController(DeclarativeUI::IViewControlled& view)
{
    const auto& entries = view.GetEntries();
    return entries.empty() ? nullptr : entries.front().controller.get();
}

// Moves each channel towards 255 by dividing its distance from white by backlight + 1 and keeps
// the alpha. With a backlight of 1, a channel of 55 becomes 255 - 200 / 2 = 155; with 0 it stays
// 55.
juce::Colour Lightened(juce::Colour c, float backlight)
{
    auto channel = [&](juce::uint8 v) {
        return static_cast<juce::uint8>(static_cast<int>(255.0f - (255.0f - v) / (backlight + 1.0f)));
    };
    return juce::Colour(channel(c.getRed()), channel(c.getGreen()), channel(c.getBlue()), c.getAlpha());
}
}  // namespace

// ------------------------------------------------------------------- IVuMeter

IVuMeter::IVuMeter(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator, int paramId)
    : SmartComponent(name), IViewControlled(generator, paramId, this)
{
}

IVuMeter::~IVuMeter()
{
    // Stops the timer before the members that Tick works on are destroyed.
    StopTicking();
}

// Subclasses call this first, because their own reading builds on the mapping, the orientation and
// the tick counts set here.
void IVuMeter::ReadAttributes(const XmlNode* node, DeclarativeUI::SShared& shared)
{
    const XmlNode* style = shared.GetStyle(node);
    const auto& constants = shared.mNumericConstants;
    auto flag = [&](const char* name, bool fallback) { return GetBoolAttribute(name, node, style, fallback, constants); };
    auto number = [&](const char* name, double fallback) {
        return GetAttributeValue<double>(name, node, style, fallback, constants, 1e9);
    };
    mVertical = !flag("horizontal", false);
    // Times are given in milliseconds and kept as whole ticks, cut down: 400 ms gives 10 ticks,
    // 100 ms gives 2, and anything under 40 ms gives 0, which means no release at all.
    mReleaseTicks = static_cast<int>(number("release-time", 400) * 0.025);
    // Without an attribute of its own the peak falls as fast as the level: the fallback turns the
    // release ticks back into milliseconds before they are converted again.
    mPeakReleaseTicks = static_cast<int>(number("peak-release-time", mReleaseTicks * kFamilyTickMs) * 0.025);
    mPeakHoldTicks = static_cast<int>(number("peak-hold-time", 400) * 0.025);
    mPeakCursorSize = static_cast<float>(number("peak-cursor-size", 0));
    mInfinitePeak = flag("infinite-peak", false);
    if (const XmlAttribute* a = FindAttribute("peak-color", node, style))
    {
        mPeakColour = AColour::GetColourFromAttribute(a, shared);
        mHasPeakColour = true;
    }
    mInvert = flag("invert", false);
    const std::string mapping = GetStringAttribute("vu-mapping", node, style, kMappingWords[kPpm]);
    mMapping = WordPosition(mapping, kMappingWords);
    // A word outside kMappingWords stops the loading with an exception, so mMapping is a valid
    // Mapping value from here on.
    if (mMapping < 0)
        throw CException(std::string("vu-mapping") + "argument for component " + GetComponentName() +
                             "is not a valid vu-meter mapping.",
                         kFamilySource, __LINE__);
    // A peak needs both a hold time and a visible cursor; with either at zero, Tick skips the peak
    // part altogether.
    mShowPeak = mPeakHoldTicks > 0 && mPeakCursorSize > 0.0f;
}

bool IVuMeter::NeedsRepaint(float oldValue, float newValue, bool) const
{
    return std::abs(oldValue - newValue) > 1e-5f;
}

// Reads the first controller whichever parameter is reported, and sets only the target; the shown
// level follows in Tick.
void IVuMeter::UpdateViewFromModel(int)
{
    const DeclarativeUI::IParameterController* p = FirstController(*this);
    if (p == nullptr)
        return;
    const float x = p->GetValue();
    mTarget = mMapping == kPpm ? MeterCurve(x) : x;
    // Without a release the level has nothing to animate, and the timer may not be running, so the
    // change is applied at once.
    if (mReleaseTicks < 1)
        Tick();
}

void IVuMeter::UpdateAfterChildrenLoading()
{
    const int length = mVertical ? getHeight() : getWidth();
    // Turns the cursor size from pixels into a share of the meter's length, 4 pixels of 200 giving
    // 0.02. A meter without a length yet keeps the default share instead of dividing by zero.
    if (length > 0)
        mPeakFraction = mPeakCursorSize / static_cast<float>(length);
    // The timer runs only if something changes over time; otherwise UpdateViewFromModel calls Tick
    // itself.
    if (mReleaseTicks > 0 || mShowPeak)
        StartTicking(kFamilyTickMs);
}

// Does one animation step: a rise is taken over at once, a fall is linear. The level comes first,
// then the peak, and both are measured against the same target.
void IVuMeter::Tick()
{
    const float oldLevel = mLevel;
    if (mLevel > mTarget && mReleaseTicks > 0)
    {
        // A full fall from 1 to 0 takes mReleaseTicks steps. With 10 ticks and a target of 0.75, a
        // level of 1.0 goes to 0.9, then 0.8, then stops at 0.75, since 0.7 would pass the target.
        // A level above 1 is brought down to 1 or less on the first step.
        const float b = mLevel - 1.0f / static_cast<float>(mReleaseTicks);
        mLevel = b >= mTarget ? std::min(b, 1.0f) : mTarget;
    }
    else
        mLevel = mTarget;
    // Has to run before NeedsRepaint, which in ImageVuMeter compares the image indices updated by
    // this call.
    OnLevelChanged();
    // Listeners get the level on each tick, even if it did not change or the meter is hidden; only
    // the painting below depends on visibility.
    if (mValueSignal)
        (*mValueSignal)(static_cast<double>(mLevel));
    if (isShowing() && NeedsRepaint(oldLevel, mLevel, false))
        repaint();
    if (!mShowPeak)
        return;
    const float oldPeak = mPeak;
    if (mPeak > mTarget)
    {
        // An infinite peak stays where it is until the target reaches it. Otherwise the hold is
        // used up first, one count per tick, and only then does the peak fall; with a hold of 10
        // it starts to fall on the eleventh tick.
        if (mInfinitePeak)
        {
        }
        else if (mHoldCountdown > 0)
            --mHoldCountdown;
        else if (mPeakReleaseTicks > 0)
        {
            const float b = mPeak - 1.0f / static_cast<float>(mPeakReleaseTicks);
            mPeak = b >= mTarget ? std::min(b, 1.0f) : mTarget;
        }
        else
            mPeak = mTarget;
    }
    // Tested after the fall, not as its alternative, so a peak that has just come down to the
    // target also starts a new hold.
    if (mPeak <= mTarget)
    {
        mPeak = mTarget;
        mHoldCountdown = mPeakHoldTicks;
    }
    OnPeakChanged();
    if (isShowing() && NeedsRepaint(oldPeak, mPeak, true))
        repaint();
}

// ----------------------------------------------------------------- SoftVuMeter

SoftVuMeter* SoftVuMeter::Create(const XmlNode* node, const std::string& title, DeclarativeUI::SShared& shared)
{
    const DeclarativeUI::ParametersAttributes params = DeclarativeUI::GetParametersAttributes(node, title, shared);
    const std::vector<int32_t> ids = params.List();
    // Only the first parameter drives the meter, and -1 stands for none. The unique_ptr frees the
    // meter if ReadAttributes throws; on success the caller takes over ownership.
    auto meter = std::make_unique<SoftVuMeter>(title, shared.mControllerGenerator, ids.empty() ? -1 : ids.front());
    meter->ReadAttributes(node, shared);
    return meter.release();
}

SoftVuMeter::SoftVuMeter(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator, int paramId)
    : IVuMeter(name, generator, paramId)
{
    RegisterSlot<void(int, float)>("SetOptionalColorThreshold",
                                   [this](int zone, float position) { SetZoneThreshold(zone, position); });
    // The dB value is converted when the slot is called, using the meter's mapping at that moment.
    RegisterSlot<void(int, float)>("SetOptionalColorThresholdDB",
                                   [this](int zone, float db) { SetZoneThreshold(zone, ThresholdPosition(db)); });
}

void SoftVuMeter::SetZoneThreshold(int zone, float position)
{
    // A threshold that is not a number would make every comparison in PaintContent false, so such
    // values are dropped and the old threshold stays.
    if (zone < 0 || !std::isfinite(position))
        return;
    const auto k = static_cast<std::size_t>(zone);
    // With two colour zones, 0 and 1 address those zones and 2 the clipping zone, provided there
    // is one.
    if (k < mZones.size())
        mZones[k].threshold = position;
    else if (k == mZones.size() && mHasClipping)
        mClipping.threshold = position;
    else
        return;
    repaint();
}

float SoftVuMeter::ThresholdPosition(float db)
{
    // Sends the threshold through the same curve as the level, so both can be compared: -20 dB is
    // a gain of 0.1, and the position is MeterCurve(0.1).
    if (mMapping == kPpm)
        return MeterCurve(std::pow(10.0f, db * 0.05f));
    // With the raw mapping the parameter's own range decides where a dB value lies. Without a
    // controller or a mapping the number is returned unchanged and serves as the position.
    if (const DeclarativeUI::IParameterController* p = FirstController(*this))
        if (const auto* mapping = p->GetMapping())
            return mapping->ToNormalized(db);
    return db;
}

void SoftVuMeter::ReadAttributes(const XmlNode* node, DeclarativeUI::SShared& shared)
{
    // Must come first, because ThresholdPosition looks at mMapping while the zones below are being
    // read.
    IVuMeter::ReadAttributes(node, shared);
    const XmlNode* style = shared.GetStyle(node);
    const auto& constants = shared.mNumericConstants;
    auto number = [&](const XmlNode* n, const char* name, float fallback) {
        // The style belongs to the meter's own node. Child nodes get none, so a zone does not pick
        // up attributes meant for the meter.
        return GetAttributeValue<float>(name, n, n == node ? style : nullptr, fallback, constants, 1e9f);
    };
    mBacklight = number(node, "backlight", 0.0f);
    mGlow = number(node, "glow", 0.0f);
    mGlowAlpha = number(node, "glow-alpha", 0.2f);
    mSeparation = number(node, "separation-thickness", 1.0f);
    auto zone = [&](const XmlNode* child, float threshold) {
        Zone z;
        // The attribute is in dB and is stored as a meter position, the form that painting
        // compares with.
        z.threshold = ThresholdPosition(number(child, "threshold", threshold));
        z.colour = AColour::GetColourAttribute("color", child, nullptr, juce::Colour(), shared);
        if (const XmlAttribute* a = child->first_attribute("gradient-color"))
        {
            z.gradientColour = AColour::GetColourFromAttribute(a, shared);
            z.hasGradient = true;
        }
        return z;
    };
    // Zones keep the order of their nodes and are not sorted. PaintContent stops at the first
    // threshold not passed, so they have to be listed from low to high. Of several clipping nodes
    // the last one counts.
    for (const XmlNode* child : DeclarativeUI::ElementChildren(node))
    {
        const std::string name = DeclarativeUI::NodeNameOf(child);
        if (name == "optionalcolor")
            mZones.push_back(zone(child, 0.0f));
        else if (name == "optionalclippingcolor")
        {
            mClipping = zone(child, 1.0f);
            mHasClipping = true;
        }
    }
}

bool SoftVuMeter::NeedsRepaint(float a, float b, bool) const
{
    // A fall to exactly zero is painted even if it stays within one pixel, so that no remainder of
    // the bar is left standing.
    if (b == 0.0f && a != 0.0f)
        return true;
    const float length = static_cast<float>(mVertical ? getHeight() : getWidth());
    // Otherwise the end of the bar must move to another whole pixel. On 200 pixels, 0.501 and
    // 0.504 both end at pixel 100 and need no painting, while 0.506 ends at 101.
    if (static_cast<int>(length * b) == static_cast<int>(length * a) || std::abs(a - b) <= 1e-5f)
        return false;
    return true;
}

// Draws the part of the bar between the meter positions a and b, with a the end nearer to zero, in
// the colours of the given zone.
void SoftVuMeter::DrawSegment(juce::Graphics& g, float a, float b, const Zone& record, bool first)
{
    // Screen y grows downwards, so an upright meter is mirrored unless it is inverted, and a
    // horizontal one only if it is inverted.
    if (mVertical != mInvert)
    {
        a = 1.0f - a;
        b = 1.0f - b;
    }
    const float s = GetScaleFactor();
    const float h = s * mSeparation * 0.5f;
    const float L = static_cast<float>(mVertical ? getHeight() : getWidth());
    // The first segment of a vertical meter gets no margin at its start and so reaches the end of
    // the component at any scale.
    const float h0 = first && mVertical ? 0.0f : h;
    // The half separation is applied at the segment ends. In an upright meter of 200 pixels with h
    // = 0.5, the segment from 0 to 0.5 fills rows 101 to 199 and the one above it ends at row 99,
    // which leaves row 100 free.
    const int t = static_cast<int>(std::ceil(L * a - h0));
    const int u = static_cast<int>(std::ceil(L * b + h));
    // Mirroring swaps which end is smaller, and the rectangle needs a width and height that are
    // not negative.
    const int lo = std::min(t, u), hi = std::max(t, u);
    const juce::Rectangle<float> r = mVertical
                                         ? juce::Rectangle<float>(0.0f, static_cast<float>(lo),
                                                                  static_cast<float>(getWidth()),
                                                                  static_cast<float>(hi - lo))
                                         : juce::Rectangle<float>(static_cast<float>(lo), 0.0f,
                                                                  static_cast<float>(hi - lo),
                                                                  static_cast<float>(getHeight()));
    g.saveState();
    // A meter with rounded corners keeps its segments inside its outline.
    if (GetScaledCornerSize() > 0.0f)
        g.reduceClipRegion(GetOutline().ToPath());
    // The backlight gradient runs across the meter, with the plain colour at both edges and the
    // lighter one in the middle. It takes precedence over a zone's own gradient, which runs along
    // the meter.
    if (mBacklight > 0.0f)
    {
        juce::ColourGradient gradient = mVertical
                                            ? juce::ColourGradient(record.colour, r.getBottomLeft(), record.colour,
                                                                   r.getBottomRight(), false)
                                            : juce::ColourGradient(record.colour, r.getBottomLeft(), record.colour,
                                                                   r.getTopLeft(), false);
        gradient.addColour(0.5, Lightened(record.colour, mBacklight));
        g.setGradientFill(gradient);
    }
    else if (record.hasGradient)
        g.setGradientFill(mVertical ? juce::ColourGradient(record.colour, r.getTopLeft(), record.gradientColour,
                                                           r.getBottomLeft(), false)
                                    : juce::ColourGradient(record.colour, r.getTopRight(), record.gradientColour,
                                                           r.getTopLeft(), false));
    else
        g.setColour(record.colour);
    g.fillRect(r);
    // Lifts the clip to the outline before the glow is drawn, because the glow reaches beyond the
    // component's edges.
    g.restoreState();
    if (mGlow > 0.0f)
    {
        // The same extent along the meter across the whole glow area, faded
        // towards both sides.
        const juce::Rectangle<int> area = GetExtraPaintBounds().translated(-getX(), -getY());
        // The cap at 255 keeps a large glow-alpha from wrapping around in the byte: 0.2 of an
        // opaque colour gives 51, while 1.5 would give 382 and is held at 255.
        const juce::Colour glow = record.colour.withAlpha(
            static_cast<juce::uint8>(std::min(255, juce::roundToInt(mGlowAlpha * record.colour.getAlpha()))));
        const juce::Rectangle<float> band =
            mVertical ? juce::Rectangle<float>(static_cast<float>(area.getX()), r.getY(),
                                               static_cast<float>(area.getWidth()), r.getHeight())
                      : juce::Rectangle<float>(r.getX(), static_cast<float>(area.getY()), r.getWidth(),
                                               static_cast<float>(area.getHeight()));
        juce::ColourGradient gradient = mVertical ? juce::ColourGradient(glow.withAlpha(0.0f), band.getBottomLeft(),
                                                                         glow.withAlpha(0.0f), band.getBottomRight(), false)
                                                  : juce::ColourGradient(glow.withAlpha(0.0f), band.getBottomLeft(),
                                                                         glow.withAlpha(0.0f), band.getTopLeft(), false);
        // Limited to 0.5 so the second stop never comes before the first. A glow of 0.25 is at
        // full strength from 0.25 to 0.75 of the band and fades out on both sides.
        const double edge = std::clamp(static_cast<double>(mGlow), 0.0, 0.5);
        gradient.addColour(edge, glow);
        gradient.addColour(1.0 - edge, glow);
        juce::Graphics::ScopedSaveState glowState(g);
        g.setGradientFill(gradient);
        g.fillRect(band);
    }
}

juce::Rectangle<int> SoftVuMeter::GetExtraPaintBounds() const
{
    // Written as a negated comparison so that a glow that is not a number also yields an empty
    // area.
    if (!(mGlow > 0.0f))
        return {};
    const juce::Rectangle<int> b = getBounds();
    if (mVertical)
    {
        // Adds mGlow times the width on each side, in the parent's coordinates like getBounds. A
        // width of 20 with a glow of 0.5 becomes 40, starting 10 pixels further left.
        const int e = static_cast<int>(std::ceil(b.getWidth() * (2.0f * mGlow + 1.0f)));
        return {b.getX() + (b.getWidth() - e) / 2, b.getY(), e, b.getHeight()};
    }
    const int e = static_cast<int>(std::ceil(b.getHeight() * (2.0f * mGlow + 1.0f)));
    return {b.getX(), b.getY() + (b.getHeight() - e) / 2, b.getWidth(), e};
}

void SoftVuMeter::PaintContent(juce::Graphics& g)
{
    FillBackground(g);
    const float P = std::clamp(mPeak, 0.0f, 1.0f), V = std::clamp(mLevel, 0.0f, 1.0f);
    // The held peak counts as well as the level, so the clipping colour can outlast the level that
    // caused it. It then replaces the colours of the whole bar, not just of its top.
    const bool clipping = mHasClipping && std::max(P, V) >= mClipping.threshold;
    Zone base;
    base.colour = GetForeground().GetColour();
    // The foreground's gradient switch fades the base zone to the background colour.
    if (GetForeground().GetGradientOn())
    {
        base.gradientColour = GetBackground().GetColour();
        base.hasGradient = true;
    }
    auto record = [&](const Zone& own) -> const Zone& { return clipping ? mClipping : own; };
    // The base zone ends at the first threshold once the level is above it, and at the level
    // itself before that.
    if (!mZones.empty() && V > mZones.front().threshold)
        DrawSegment(g, 0.0f, mZones.front().threshold, record(base), true);
    else
        DrawSegment(g, 0.0f, V, record(base), true);
    // Each zone runs to the next threshold, the last one reached only to the level. With
    // thresholds 0.6 and 0.8 and a level of 0.9, the pieces are 0 to 0.6, 0.6 to 0.8 and 0.8 to
    // 0.9; with a level of 0.7 the second piece ends at 0.7 and the loop stops.
    for (std::size_t k = 0; k < mZones.size() && V > mZones[k].threshold; ++k)
    {
        const bool last = k + 1 >= mZones.size() || !(V > mZones[k + 1].threshold);
        DrawSegment(g, mZones[k].threshold, last ? V : mZones[k + 1].threshold, record(mZones[k]), false);
    }
    juce::Colour cursor = clipping ? mClipping.colour : mHasPeakColour ? mPeakColour : base.colour;
    // The last listed zone that the peak has passed gives the cursor its colour, unless a peak
    // colour is set.
    for (const Zone& z : mZones)
        if (P > z.threshold)
            cursor = mHasPeakColour ? mPeakColour : z.colour;
    // The cursor appears only while the peak stands above the bar.
    if (mPeakCursorSize != 0.0f && P > mLevel)
    {
        juce::Rectangle<int> r;
        if (mVertical)
        {
            const int c = static_cast<int>(mPeakFraction * getHeight());
            // Centres the cursor on the peak. With a height of 200, a thickness of 4 and a peak of
            // 0.75, an upright meter gets the top row 200 * 0.25 - 2 = 48.
            r = {0, static_cast<int>(getHeight() * (mInvert ? P : 1.0f - P)) - c / 2, getWidth(), c};
        }
        else
        {
            const int c = static_cast<int>(mPeakFraction * getWidth());
            r = {static_cast<int>(getWidth() * (mInvert ? 1.0f - P : P)) - c / 2, 0, c, getHeight()};
        }
        juce::Graphics::ScopedSaveState state(g);
        if (GetScaledCornerSize() > 0.0f)
            g.reduceClipRegion(GetOutline().ToPath());
        if (mBacklight > 0.0f)
        {
            const juce::Rectangle<float> f = r.toFloat();
            juce::ColourGradient gradient =
                mVertical ? juce::ColourGradient(cursor, f.getBottomLeft(), cursor, f.getBottomRight(), false)
                          : juce::ColourGradient(cursor, f.getBottomLeft(), cursor, f.getTopLeft(), false);
            gradient.addColour(0.5, Lightened(cursor, mBacklight));
            g.setGradientFill(gradient);
        }
        else
            g.setColour(cursor);
        g.fillRect(r);
    }
    // The border goes on last, so that it lies over the bar and the cursor.
    DrawBorder(g);
}

// ---------------------------------------------------------------- ImageVuMeter

ImageVuMeter* ImageVuMeter::Create(const XmlNode* node, const std::string& title, DeclarativeUI::SShared& shared)
{
    const DeclarativeUI::ParametersAttributes params = DeclarativeUI::GetParametersAttributes(node, title, shared);
    const std::vector<int32_t> ids = params.List();
    auto meter = std::make_unique<ImageVuMeter>(title, shared.mControllerGenerator, ids.empty() ? -1 : ids.front());
    meter->ReadAttributes(node, shared);
    return meter.release();
}

void ImageVuMeter::ReadAttributes(const XmlNode* node, DeclarativeUI::SShared& shared)
{
    IVuMeter::ReadAttributes(node, shared);
    const XmlNode* style = shared.GetStyle(node);
    mImageCount = static_cast<int>(GetAttributeValue<double>("image-nb", node, style, 0, shared.mNumericConstants, 1e6));
    mPeakOverlap = static_cast<int>(
        GetAttributeValue<double>("peak-image-overlap", node, style, 0, shared.mNumericConstants, 1e6));
    // Replaces the base class's rule: the peak is drawn from images here, so a cursor size is not
    // required. This has to be settled before the images are loaded, as the flag is passed on to
    // that call.
    mShowPeak = mPeakHoldTicks > 0;
    LoadMeterImages(*this, shared.ResolveText(GetStringAttribute("fg-image", node, style, ""), shared.mStringConstants),
                    mImageCount, mShowPeak,
                    shared.ResolveText(GetStringAttribute("peak-image", node, style, ""), shared.mStringConstants),
                    mHasBarImage, mHasPeakImage, &mPeakIsStrip);
}

void ImageVuMeter::UpdateChildrenBounds()
{
    IVuMeter::UpdateChildrenBounds();
    // The slices are derived from the component, so they are rebuilt whenever its layout is
    // updated.
    if (mPeakIsStrip)
        mSlices = PeakSlicesOf(*this, mImageCount, mPeakOverlap, mVertical);
}

void ImageVuMeter::OnLevelChanged()
{
    // Keeps the index from before this tick, which NeedsRepaint compares with the new one.
    mShownImageIndex = mImageIndex;
    // Picks an image from 1 to mImageCount. With 10 images a level of 0 gives 1, 0.55 gives 6, and
    // 1.0 gives 10, because the inner limit holds the product at 9 before 1 is added.
    if (mImageCount >= 2)
        mImageIndex = std::max(1, std::min(static_cast<int>(static_cast<float>(mImageCount) * mLevel), mImageCount - 1) + 1);
}

void ImageVuMeter::OnPeakChanged()
{
    mShownPeakIndex = mPeakImageIndex;
    if (mImageCount >= 2)
    {
        const int k = std::min(static_cast<int>(static_cast<float>(mImageCount) * mPeak), mImageCount - 1);
        // The peak index starts at 0, and -1 means no peak image. With 10 images a peak of 0.05
        // gives -1, 0.55 gives 4 and 1.0 gives 8.
        mPeakImageIndex = k < 1 ? -1 : k - 1;
    }
}

bool ImageVuMeter::NeedsRepaint(float a, float b, bool isPeak) const
{
    // With images only a change of index is visible, so the values are ignored. This relies on
    // OnLevelChanged or OnPeakChanged having run earlier in the same tick.
    if (mImageCount >= 2)
        return isPeak ? mShownPeakIndex != mPeakImageIndex : mShownImageIndex != mImageIndex;
    return std::abs(a - b) > 1e-5f;
}

void ImageVuMeter::PaintContent(juce::Graphics& g)
{
    if (mHasBarImage)
        SmartComponent::PaintContent(g);
    MeterLook look;
    look.vertical = mVertical;
    look.invert = mInvert;
    look.imageCount = mImageCount;
    look.imageIndex = mImageIndex;
    look.peakImageIndex = mPeakImageIndex;
    look.showPeak = mShowPeak;
    look.hasBarImage = mHasBarImage;
    look.hasPeakImage = mHasPeakImage;
    look.level = mLevel;
    look.peak = mPeak;
    look.peakFraction = mPeakFraction;
    look.fill = GetForeground().GetColour();
    // Lends the member list to the painter by pointer; the look lives only for this call.
    look.slices = &mSlices;
    PaintMeterBar(g, *this, look);
}

// ----------------------------------------------------------------- VuMeterClip

VuMeterClip* VuMeterClip::Create(const XmlNode* node, const std::string& title, DeclarativeUI::SShared& shared)
{
    const DeclarativeUI::ParametersAttributes params = DeclarativeUI::GetParametersAttributes(node, title, shared);
    const std::vector<int32_t> ids = params.List();
    int peak = ids.empty() ? -1 : ids.front(), reset = -1;
    // The first parameter is the default for the peak; a title "Peak" overrides it, and only the
    // title "Reset Mode" can name a reset parameter.
    for (std::size_t i = 0; i < params.titles.size() && i < params.ids.size(); ++i)
    {
        if (params.titles[i] == "Peak")
            peak = params.ids[i];
        else if (params.titles[i] == "Reset Mode")
            reset = params.ids[i];
    }
    auto clip = std::make_unique<VuMeterClip>(title, shared.mControllerGenerator,
                                              std::vector<int>(ids.begin(), ids.end()), peak, reset);
    clip->SetToggleAttributes(Button::GetToggleAttribute(node, shared));
    const XmlNode* style = shared.GetStyle(node);
    clip->SetResetTime(static_cast<int>(
        GetAttributeValue<double>("reset-time", node, style, 0.0, shared.mNumericConstants, 1e9)));
    clip->SetGlowMargins(
        GetAttributeValue<float>("glow-margin-vertical", node, style, 0.0f, shared.mNumericConstants, 0.5f),
        GetAttributeValue<float>("glow-margin-horizontal", node, style, 0.0f, shared.mNumericConstants, 0.5f));
    return clip.release();
}

VuMeterClip::VuMeterClip(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                         const std::vector<int>& ids, int peakId, int resetModeId)
    : Button(name, true), IViewControlled(generator, ids, this), mPeakId(peakId), mResetModeId(resetModeId)
{
    RegisterSlot<void()>("ResetClip", [this] { ResetClip(); });
}

VuMeterClip::~VuMeterClip()
{
    StopTicking();
}

void VuMeterClip::SetResetTime(int ms)
{
    // A time below 1 ms turns the automatic reset off and cancels a running countdown, so a lit
    // clip light stays on until ResetClip is called.
    if (ms < 1)
    {
        mAutoReset = false;
        StopTicking();
    }
    else
        mAutoReset = true;
    mResetTime = std::max(ms, 0);
}

void VuMeterClip::UpdateViewFromModel(int paramId)
{
    DeclarativeUI::IParameterController* p = GetParameterController(paramId);
    if (p == nullptr)
        return;
    // If both roles have the same id, the parameter is treated as the peak.
    if (paramId == mResetModeId && mResetModeId != mPeakId)
    {
        const int previous = mResetTime;
        switch (p->GetValueIndex())
        {
        case 0: mResetTime = 200; mAutoReset = true; break;
        case 2: mResetTime = 1500; mAutoReset = true; break;
        case 3: mResetTime = 3000; mAutoReset = true; break;
        // Value 1 and any value not listed switch the automatic reset off.
        default:
            mAutoReset = false;
            StopTicking();
            mResetTime = 0;
            return;
        }
        // A countdown under way is started again with its former time; the new time applies from
        // the next countdown on.
        if (IsTicking())
        {
            if (previous > 0)
                StartTicking(previous);
            else
                StopTicking();
        }
        return;
    }
    if (paramId != mPeakId)
        return;
    // Full scale lights the button and cancels a pending reset. Once the value drops below, the
    // countdown starts, and further changes do not restart it because the timer is already
    // running.
    if (p->GetValue() >= 0.999f)
    {
        StopTicking();
        mClipped = true;
        SetToggleState(true);
    }
    else if (mClipped && mAutoReset && !IsTicking() && mResetTime > 0)
        StartTicking(mResetTime);
}

void VuMeterClip::ResetClip()
{
    mClipped = false;
    SetToggleState(false);
}

void VuMeterClip::OnTick()
{
    ResetClip();
    // The timer would go on firing, so it is stopped after its first tick.
    StopTicking();
}

void VuMeterClip::mouseDown(const juce::MouseEvent&)
{
    // Button::mouseDown is not called, so a press here only clears the light.
    ResetClip();
}

void VuMeterClip::PaintContent(juce::Graphics& g)
{
    // The light inside its glow: scaled across one axis and centred.
    const float w = static_cast<float>(getWidth()), h = static_cast<float>(getHeight());
    juce::Graphics::ScopedSaveState state(g);
    // The vertical margin narrows the drawing across its width: 0.1 on a width of 100 leaves 10 to
    // 90. If both margins are set, only this one is used.
    if (mGlowVertical > 0.0f)
        g.addTransform(juce::AffineTransform::scale(1.0f - 2.0f * mGlowVertical, 1.0f, w / 2.0f, 0.0f));
    else if (mGlowHorizontal > 0.0f)
        g.addTransform(juce::AffineTransform::scale(1.0f, 1.0f - 2.0f * mGlowHorizontal, 0.0f, h / 2.0f));
    Button::PaintContent(g);
}

// ---------------------------------------------------------- VuMeterPeakDisplay

VuMeterPeakDisplay* VuMeterPeakDisplay::Create(const XmlNode* node, const std::string& title,
                                               DeclarativeUI::SShared& shared)
{
    const DeclarativeUI::ParametersAttributes params = DeclarativeUI::GetParametersAttributes(node, title, shared);
    std::vector<int> levels(params.ids.begin(), params.ids.end());
    int reset = -1;
    // A main parameter on its own is the level to show. Next to other parameters it selects the
    // reset mode, unless it is simply the first of them.
    if (levels.empty() && params.mainId != -1)
        levels.push_back(params.mainId);
    else if (params.mainId != -1 && !levels.empty() && params.mainId != levels.front())
        reset = params.mainId;
    auto display = std::make_unique<VuMeterPeakDisplay>(title, shared.mControllerGenerator, levels, reset);
    const XmlNode* style = shared.GetStyle(node);
    display->SetResetTime(static_cast<int>(
        GetAttributeValue<double>("reset-time", node, style, 1500.0, shared.mNumericConstants, 1e9)));
    display->SetDisplayDb(GetBoolAttribute("display-dB", node, style, true, shared.mNumericConstants));
    return display.release();
}

VuMeterPeakDisplay::VuMeterPeakDisplay(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                                       const std::vector<int>& levelIds, int resetModeId)
    : SmartComponent(name),
      IViewControlled(generator,
                      [&] {
                          // The base class is initialised before mLevelIds, so the full list is
                          // built from the constructor's arguments and not from the members.
                          std::vector<int> all = levelIds;
                          if (resetModeId != -1)
                              all.push_back(resetModeId);
                          return all;
                      }(),
                      this),
      mLevelIds(levelIds), mResetModeId(resetModeId)
{
}

VuMeterPeakDisplay::~VuMeterPeakDisplay()
{
    StopTicking();
}

std::string VuMeterPeakDisplay::PeakText(float peak, bool displayDb)
{
    // Zero has no finite logarithm and gets a fixed text, as does exactly 1. Other values are
    // converted with 20 log10, so 0.5 becomes "-6.0 dB" followed by a line break.
    if (peak == 0.0f)
        return "-inf";
    if (peak == 1.0f)
        return "CLIP";
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", 20.0 * std::log10(static_cast<double>(peak)));
    return std::string(text) + (displayDb ? " dB" : "") + "\n";
}

void VuMeterPeakDisplay::ShowPeak()
{
    SetText(PeakText(mPeakValue, mDisplayDb));
    repaint();
}

void VuMeterPeakDisplay::UpdateViewFromModel(int paramId)
{
    DeclarativeUI::IParameterController* p = GetParameterController(paramId);
    if (p == nullptr)
        return;
    if (paramId == mResetModeId)
    {
        // These values differ from those of VuMeterClip: here 0 switches the automatic reset off
        // instead of choosing a short time.
        switch (p->GetValueIndex())
        {
        case 0: mAutoReset = false; mResetTime = 0; StopTicking(); break;
        case 2: mAutoReset = true; mResetTime = 1500; break;
        case 3: mAutoReset = true; mResetTime = 3000; break;
        default: mAutoReset = false; break;
        }
        return;
    }
    // Full scale is shown at once. Any other change only starts a countdown if none is running, so
    // with 1500 ms the text shows the levels found when that time is over, not those that started
    // it.
    if (p->GetValue() >= 0.999f)
    {
        StopTicking();
        OnTick();
    }
    else if (mAutoReset && !IsTicking() && mResetTime > 0)
        StartTicking(mResetTime);
}

void VuMeterPeakDisplay::OnTick()
{
    // Starting from zero, the result is the largest current level and never negative; ids without
    // a controller are skipped.
    float peak = 0.0f;
    for (const int id : mLevelIds)
        if (DeclarativeUI::IParameterController* p = GetParameterController(id))
            peak = std::max(peak, p->GetValue());
    mPeakValue = peak;
    ShowPeak();
    StopTicking();
}

void VuMeterPeakDisplay::mouseDoubleClick(const juce::MouseEvent&)
{
    // Refreshes the text straight away, even with the automatic reset off.
    OnTick();
}

}  // namespace Korvane::JuceKorvaneLib
