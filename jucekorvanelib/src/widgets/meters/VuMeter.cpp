/*
 * Turns a parameter value into a bar level with an optional peak marker, lets both fall over time
 * and paints them as fills or images. Parameter updates and timer ticks both go through Tick, but
 * only timer ticks count down the hold and fall times. The timer runs at kVuTickMs, changes to
 * kRestCheckMs once silence has brought the meter down, and stops when a meter that has been shown
 * leaves the screen. Painting works on a MeterLook filled from the fields, so the free drawing
 * functions need no VuMeter.
 */
#include "jucekorvanelib/widgets/meters/VuMeter.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "basictools/CException.h"
#include "jucekorvanelib/DeclarativeUI/ParametersAttributes.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/Utils/XMLUtils.h"
#include "jucekorvanelib/graphics/AColour.h"
#include "basictools/math/mapping/MappingTools.h"

namespace Korvane::JuceKorvaneLib {

namespace {
constexpr const char* kVuSource = "Korvane::JuceKorvaneLib::VuMeter";
constexpr const char* kBarImage = "vumeter-bar";
constexpr const char* kPeakImage = "vumeter-peak";
constexpr int kVuTickMs = VuMeter::kTickMs;

// Gives a zero-based frame. With 10 frames, 0.55 gives 5, and 1.0 would give 10 but is held at 9;
// negative values give 0.
int FrameOf(int count, float v)
{
    return std::max(0, std::min(static_cast<int>(static_cast<float>(count) * v), count - 1));
}
}  // namespace

// Straight segments in log10(x) whose ends meet, so the bar does not jump at a threshold: at x =
// 0.1 both neighbours give 0.5, at 0.01 both give 0.15. An input of 1 gives 1, and larger inputs
// go above 1, which the painting clamps.
float MeterCurve(float x)
{
    // The negated test also sends NaN to 0, before log10 can see it or a zero.
    if (!(x > 0.00031622776f))
        return 0.0f;
    const float a = std::log10(x);
    if (x > 0.1f)
        return 0.5f * a + 1.0f;
    if (x > 0.031622775f)
        return 0.4f * a + 0.9f;
    if (x > 0.01f)
        return 0.3f * a + 0.75f;
    if (x > 0.0031622776f)
        return 0.15f * a + 0.45f;
    if (x > 0.001f)
        return 0.05f * a + 0.2f;
    return 0.1f * a + 0.35f;
}

VuMeter* VuMeter::Create(const XmlNode* node, const std::string& title, DeclarativeUI::SShared& shared)
{
    const DeclarativeUI::ParametersAttributes params = DeclarativeUI::GetParametersAttributes(node, title, shared);
    const std::vector<int32_t> ids = params.List();
    auto meter = std::make_unique<VuMeter>(title, shared.mControllerGenerator, ids.empty() ? -1 : ids.front());
    // ReadAttributes throws when an image can't be found; the unique_ptr then frees the meter.
    meter->ReadAttributes(node, shared);
    return meter.release();
}

// Tells the meter when it, or a component it lies in, comes into a window,
// leaves it or is shown or hidden.
class VuMeter::ShowingWatcher : public juce::ComponentMovementWatcher
{
public:
    explicit ShowingWatcher(VuMeter& owner) : juce::ComponentMovementWatcher(&owner), mOwner(owner) {}
    void componentMovedOrResized(bool, bool) override {}
    void componentPeerChanged() override { mOwner.ShowingChanged(); }
    void componentVisibilityChanged() override { mOwner.ShowingChanged(); }
    using juce::ComponentMovementWatcher::componentMovedOrResized;
    using juce::ComponentMovementWatcher::componentVisibilityChanged;

private:
    VuMeter& mOwner;
};

VuMeter::VuMeter(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator, int paramId)
    : SmartComponent(name), IViewControlled(generator, paramId, this),
      mShowingWatcher(std::make_unique<ShowingWatcher>(*this))
{
}

VuMeter::~VuMeter()
{
    // The watcher goes first: a showing change arriving after StopTicking could otherwise start
    // the timer again on a meter being destroyed.
    mShowingWatcher.reset();
    StopTicking();
}

void VuMeter::ShowingChanged()
{
    if (isShowing())
    {
        // Tells a meter that has not reached the screen yet, whose timer may already run from
        // ReadAttributes, from one that has left it. Only the second has its timer stopped here.
        mHasBeenShown = true;
        if (WantsTicks() && !IsTicking())
        {
            mResting = false;
            StartTicking(kVuTickMs);
        }
    }
    else if (mHasBeenShown)
        StopTicking();
}

void VuMeter::OnTick()
{
    // A tick that comes after the meter left the screen stops the timer
    // without reading the parameter.
    if (mHasBeenShown && !isShowing())
    {
        StopTicking();
        return;
    }
    Tick(true);
    // Silence is judged by the parameter and not by the bar, which may still be falling.
    UpdateResting(Mapped() == 0.0f);
}

bool VuMeter::AtFloor() const
{
    // With a peak, bar and peak close in on the floor by a part of what is
    // left each tick: far below a pixel they count as down.
    constexpr float kFloor = 1e-4f;
    // A countdown of 0 or more means a fall is still under way, so the meter has not settled even
    // if the bar is already tiny.
    if (!(mLevel < kFloor) || mLevelCountdown >= 0)
        return false;
    return !mShowPeak || (mTarget == 0.0f && mPeak < kFloor);
}

void VuMeter::UpdateResting(bool silent)
{
    // A stopped timer stays stopped; this method only changes the interval of a running one.
    if (!IsTicking())
        return;
    const bool rest = silent && AtFloor();
    // Restarting the timer only when the state changes leaves the current interval undisturbed on
    // the other ticks.
    if (rest == mResting)
        return;
    mResting = rest;
    StartTicking(rest ? kRestCheckMs : kVuTickMs);
}

void VuMeter::ReadAttributes(const XmlNode* node, DeclarativeUI::SShared& shared)
{
    const XmlNode* style = shared.GetStyle(node);
    const auto& constants = shared.mNumericConstants;
    auto flag = [&](const char* name, bool fallback) { return GetBoolAttribute(name, node, style, fallback, constants); };
    auto integer = [&](const char* name, int fallback) {
        return static_cast<int>(GetAttributeValue<double>(name, node, style, fallback, constants, 1e9));
    };
    mVertical = !flag("horizontal", false);
    mInvert = flag("invert", false);
    mGoBackToZero = flag("go-back-to-zero", true);
    // Times are given in milliseconds and kept as whole ticks, rounded down. A time shorter than
    // one tick becomes 0, which is why Tick divides by at least 1.
    mTicksToZero = integer("time-to-zero", 400) / kVuTickMs;
    mShowPeak = flag("show-peak", false);
    if (mShowPeak)
    {
        mPeakCursorSize = integer("peak-cursor-size", 3);
        mTicksShowPeak = integer("time-show-peak", 400) / kVuTickMs;
    }
    mEdgeSize = integer("edge-size", 4);
    mUseParamMapping = flag("use-param-mapping", false);
    mEdgeColour = AColour::GetColourAttribute("edge-color", node, style, juce::Colour(0x00FFFFFF), shared);

    const std::string image = shared.ResolveText(GetStringAttribute("fg-image", node, style, ""),
                                                 shared.mStringConstants);
    // The count chooses the drawing mode: 2 or more means a strip with one frame per level, while
    // 0 or 1 means a bar cut to length. Naming an image without a count gives 1.
    mImageCount = integer("image-nb", image.empty() ? 0 : 1);
    mPeakOverlap = integer("peak-image-overlap", 0);
    LoadMeterImages(*this, image, mImageCount, mShowPeak,
                    shared.ResolveText(GetStringAttribute("peak-image", node, style, ""), shared.mStringConstants),
                    mHasBarImage, mHasPeakImage, &mPeakIsStrip);
    // A meter that has not been shown starts ticking at once; one that has been shown does so only
    // while it is on screen, as in ShowingChanged.
    if (WantsTicks() && (!mHasBeenShown || isShowing()))
    {
        mResting = false;
        StartTicking(kVuTickMs);
    }
}

float VuMeter::Mapped()
{
    if (GetEntries().empty() || GetEntries().front().controller == nullptr)
        return 0.0f;
    const DeclarativeUI::IParameterController* p = GetEntries().front().controller.get();
    const float x = p->GetValue();
    // Without a mapping, or with equal limits that would make the divisor 0, the value goes
    // through MeterCurve instead.
    if (mUseParamMapping)
        if (const auto* mapping = p->GetMapping(); mapping != nullptr && mapping->max != mapping->min)
            return mapping->ToPlain(x) / (mapping->max - mapping->min);
    return MeterCurve(x);
}

void VuMeter::UpdateViewFromModel(int)
{
    if (mShowPeak)
        mTarget = Mapped();
    // Passing false leaves the hold and fall countdowns alone, so a burst of updates between two
    // ticks does not use up their time.
    Tick(false);
    // A sound after silence brings the full tick rate back here, without waiting for the next rest
    // check.
    if (mResting)
        UpdateResting(Mapped() == 0.0f);
}

void VuMeter::Tick(bool fromTimer)
{
    const float oldLevel = mLevel, oldPeak = mPeak;
    const int N = mImageCount;
    // With a peak the bar rises to the target at once but falls by a fifth of the distance: from
    // 1.0 towards 0.5 it goes to 0.9.
    if (mShowPeak)
        mLevel = mLevel <= mTarget ? mTarget : mLevel + 0.2f * (mTarget - mLevel);
    if (N >= 2)
    {
        // mImageIndex counts from 1, so 0.55 with 10 frames gives 6; PaintMeterBar takes the 1 off
        // again before fetching the frame.
        const int k = FrameOf(N, mLevel) + 1;
        if (k != mImageIndex)
        {
            mImageIndex = k;
            repaint();
        }
    }
    else if (std::abs(mLevel - oldLevel) > 1e-5f)
        repaint();
    if (mShowPeak)
    {
        if (mLevel > mPeak)
        {
            mPeak = std::clamp(mLevel, 0.0f, 1.0f);
            // The peak index is one below its zero-based frame, so a peak in frame 0 gives -1,
            // which the painting treats as no marker.
            mPeakImageIndex = (N > 0 ? FrameOf(N, mPeak) : 0) - 1;
            // The first mTicksShowPeak ticks hold the peak; it starts to fall when the countdown
            // is down to mTicksToZero.
            mPeakCountdown = mTicksShowPeak + mTicksToZero;
        }
        // The step is the remaining gap over the remaining ticks, so the peak closes in on a
        // moving bar. A peak of 0.8 over a level of 0.2 with 6 ticks left moves by 0.1. The bar's
        // own fall below subtracts the same mStep, so a change here affects both.
        if (mTicksToZero < 1)
            mStep = mPeak - mLevel;
        else if (mPeakCountdown < 1)
            mStep = mPeak - mLevel;
        else
            mStep = (mPeak - mLevel) / static_cast<float>(std::min(mPeakCountdown, mTicksToZero));
    }
    // The level's countdown is counted after its fall step, so that a fall
    // time below one tick still drops the bar at the next tick.
    if (fromTimer)
        --mPeakCountdown;
    const float before = mLevel;
    const float m = Mapped();
    if (mGoBackToZero)
    {
        // A rise is taken over at once and sets up a new fall: 0.8 with 10 ticks gives a step of
        // 0.08.
        if (m > mLevel)
        {
            mLevel = m;
            mLevelCountdown = mTicksToZero;
            mStep = m / static_cast<float>(std::max(mTicksToZero, 1));
        }
        else if (mLevelCountdown >= 0)
        {
            mLevel -= mStep;
            if (mLevel < 0.0f)
            {
                mLevel = 0.0f;
                mLevelCountdown = -1;
            }
            else if (fromTimer)
                --mLevelCountdown;
        }
    }
    else
        mLevel = m;
    if (std::abs(mLevel - before) > 1e-5f)
        repaint();
    if (mShowPeak && mPeakCountdown >= 0 && mPeakCountdown <= mTicksToZero)
    {
        mPeak -= mStep;
        if (mPeak <= 0.0f)
        {
            mPeak = 0.0f;
            mPeakCountdown = -1;
        }
        else if (mPeakCountdown == 0)
        {
            // The time is up but the peak is still above 0. A countdown of 1 keeps the fall going,
            // and the next call divides by 1, making the step the whole gap to the bar.
            mPeakCountdown = 1;
            mStep = (mPeak - mLevel) / static_cast<float>(std::max(mTicksToZero, 1));
        }
        if (N >= 2)
        {
            const int index = FrameOf(N, mPeak) - 1;
            if (index != mPeakImageIndex)
            {
                mPeakImageIndex = index;
                repaint();
            }
        }
        else if (std::abs(mPeak - oldPeak) > 1e-5f)
            repaint();
    }
}

void VuMeter::UpdateAfterChildrenLoading()
{
    const int length = mVertical ? getHeight() : getWidth();
    // The cursor size in pixels becomes a share of the length at loading, so it scales with later
    // resizing: 3 pixels on 100 give 0.03. With no length yet, the old fraction stays.
    if (length > 0)
        mPeakFraction = static_cast<float>(mPeakCursorSize) / static_cast<float>(length);
}

void VuMeter::UpdateChildrenBounds()
{
    SmartComponent::UpdateChildrenBounds();
    if (mPeakIsStrip)
        mSlices = PeakSlicesOf(*this, mImageCount, mPeakOverlap, mVertical);
    // Small scales would truncate to 0 and lose the edge line: a size of 4 at scale 0.2 gives 0.8,
    // which is raised to 1.
    mEdgeThickness = std::max(1, static_cast<int>(GetScaleFactor() * static_cast<float>(mEdgeSize)));
}

juce::Rectangle<int> MeterBarRectangle(const MeterLook& look, int w, int h)
{
    // A strip frame already pictures the level, so it fills the whole area.
    if (look.imageCount >= 2)
        return {0, 0, w, h};
    const float L = std::clamp(look.level, 0.0f, 1.0f);
    if (look.vertical)
    {
        // With h at 200 and a level of 0.25 the bar is 50 high and starts at y = 150, or at 0 when
        // inverted.
        const int bar = static_cast<int>(static_cast<float>(h) * L);
        return look.invert ? juce::Rectangle<int>(0, 0, w, bar) : juce::Rectangle<int>(0, h - bar, w, bar);
    }
    const int bar = static_cast<int>(static_cast<float>(w) * L);
    return look.invert ? juce::Rectangle<int>(w - bar, 0, bar, h) : juce::Rectangle<int>(0, 0, bar, h);
}

void PaintMeterBar(juce::Graphics& g, DeclarativeUI::SmartComponent& c, const MeterLook& look)
{
    const int w = c.getWidth(), h = c.getHeight();
    const juce::Rectangle<int> bar = MeterBarRectangle(look, w, h);
    const auto drawCrop = [&](const juce::Image& image, juce::Rectangle<int> r) {
        if (!image.isValid() || r.isEmpty() || w <= 0 || h <= 0)
            return;
        // Cuts the matching part out of the image, so a growing bar uncovers the picture instead
        // of stretching it. For a component 200 high and an image 400 high, a bar at y = 150 of
        // height 50 takes source rows from 300, 100 of them.
        const float sx = static_cast<float>(image.getWidth()) / static_cast<float>(w);
        const float sy = static_cast<float>(image.getHeight()) / static_cast<float>(h);
        g.drawImage(image, r.getX(), r.getY(), r.getWidth(), r.getHeight(), juce::roundToInt(r.getX() * sx),
                    juce::roundToInt(r.getY() * sy), juce::roundToInt(r.getWidth() * sx),
                    juce::roundToInt(r.getHeight() * sy));
    };
    if (look.hasBarImage)
        drawCrop(look.imageCount >= 2 ? c.GetImageFromStrip(kBarImage, look.imageIndex - 1) : c.GetImage(kBarImage), bar);
    else
    {
        g.setColour(look.fill);
        g.fillRect(bar);
        // The default edge colour has zero alpha, which turns the line off. Otherwise it lies
        // inside the bar at its moving end.
        if (look.edge.getAlpha() != 0 && !bar.isEmpty())
        {
            g.setColour(look.edge);
            const int e = look.edgeThickness;
            if (look.vertical)
                g.fillRect(0, look.invert ? bar.getHeight() - e : h - bar.getHeight(), w, e);
            else
                g.fillRect(look.invert ? w - bar.getWidth() : bar.getWidth() - e, 0, e, h);
        }
    }
    const float P = std::clamp(look.peak, 0.0f, 1.0f);
    // A bar that has reached the peak covers it, so no marker is drawn.
    if (!look.showPeak || !(P > look.level))
        return;
    if (look.slices != nullptr && !look.slices->empty())
    {
        const int p = look.peakImageIndex;
        // p + 2 is the peak's frame counted from 1 like imageIndex, so the marker shows only while
        // the bar's frame is below the peak's.
        if (p < 0 || p >= static_cast<int>(look.slices->size()) || !(look.imageIndex < p + 2))
            return;
        const PeakSlice& slice = (*look.slices)[static_cast<std::size_t>(p)];
        const float length = static_cast<float>(look.vertical ? h : w);
        const int at = static_cast<int>(slice.offset * length);
        // The start is rounded down and the size up, so that rounding does not open gaps between
        // neighbouring frames.
        const int size = static_cast<int>(std::ceil(slice.size * length));
        const juce::Image frame = c.GetImageFromStrip(kPeakImage, slice.frame);
        if (frame.isValid())
            g.drawImage(frame, look.vertical ? juce::Rectangle<float>(0.0f, static_cast<float>(at), static_cast<float>(w),
                                                                      static_cast<float>(size))
                                             : juce::Rectangle<float>(static_cast<float>(at), 0.0f,
                                                                      static_cast<float>(size), static_cast<float>(h)));
        return;
    }
    juce::Rectangle<int> cursor;
    if (look.imageCount < 2)
    {
        // The horizontal cursor ends at the peak: w = 200, a peak of 0.75 and a fraction of 0.125
        // give x = 125 and width 25. The vertical one starts at the peak's height and extends
        // downwards.
        if (!look.vertical)
            cursor = {static_cast<int>(w * P - w * look.peakFraction), 0, static_cast<int>(w * look.peakFraction), h};
        else
            cursor = {0, static_cast<int>((1.0f - P) * h), w, static_cast<int>(h * look.peakFraction)};
    }
    else
    {
        if (look.peakImageIndex + 2 <= look.imageIndex || look.peakImageIndex < 0)
            return;
        // Frame 0 has no marker, which leaves imageCount - 1 bands. With 5 frames on a vertical
        // meter 100 high, index 0 gives y = 75 and index 3 gives y = 0, each 25 high.
        const float n = static_cast<float>(look.imageCount - 1);
        if (!look.vertical)
            cursor = {static_cast<int>(std::ceil((look.peakImageIndex + 1) * w / n)), 0,
                      static_cast<int>(std::ceil(w / n)), h};
        else
            cursor = {0, static_cast<int>(std::ceil((1.0f - (look.peakImageIndex + 1) / n) * h)), w,
                      static_cast<int>(std::ceil(h / n))};
    }
    if (look.hasPeakImage)
        drawCrop(c.GetImage(kPeakImage), cursor);
    else
    {
        g.setColour(look.fill);
        g.fillRect(cursor);
    }
}

MeterLook VuMeter::Look() const
{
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
    look.edge = mEdgeColour;
    look.edgeThickness = mEdgeThickness;
    // Borrowed, not copied: the look must not outlive the meter, nor be kept across a change of
    // mSlices.
    look.slices = &mSlices;
    return look;
}

juce::Rectangle<int> VuMeter::BarRectangle() const
{
    return MeterBarRectangle(Look(), getWidth(), getHeight());
}

void VuMeter::PaintContent(juce::Graphics& g)
{
    if (mHasBarImage)
        SmartComponent::PaintContent(g);
    PaintMeterBar(g, *this, Look());
}

// Lays the frames end to end from the last down to frame 1, each overlapping the one before it.
// Sizes {0, 10, 20, 30} with an overlap of 2 give offsets 0, 28 and 46 and a total of 56, which
// then scales offsets and sizes to fractions of the length.
std::vector<PeakSlice> MakePeakSlices(const std::vector<int>& frameSizes, int imageCount, int overlap)
{
    std::vector<PeakSlice> slices;
    float running = 0.0f;
    for (int k = imageCount - 2; k >= 0; --k)
    {
        const std::size_t frame = static_cast<std::size_t>(k + 1);
        const float size = frame < frameSizes.size() ? static_cast<float>(frameSizes[frame]) : 0.0f;
        slices.push_back({k + 1, running, size});
        running += size - (k > 0 ? static_cast<float>(overlap) : 0.0f);
    }
    // A total of 0, as when no frame size is known, would divide by zero, so the values then stay
    // as they are.
    if (running > 0.0f)
        for (PeakSlice& slice : slices)
        {
            slice.offset /= running;
            slice.size /= running;
        }
    return slices;
}

std::vector<PeakSlice> PeakSlicesOf(const DeclarativeUI::SmartComponent& c, int imageCount, int overlap, bool vertical)
{
    // Frame 0 and frames whose size can't be read keep 0, and a negative count gives an empty
    // list.
    std::vector<int> sizes(static_cast<std::size_t>(std::max(imageCount, 0)), 0);
    for (int frame = 1; frame < imageCount; ++frame)
    {
        int w = 0, h = 0;
        if (c.GetFrameSize(kPeakImage, frame, w, h))
            sizes[static_cast<std::size_t>(frame)] = vertical ? h : w;
    }
    return MakePeakSlices(sizes, imageCount, overlap);
}

// The output flags are only ever raised, except *peakIsStrip, which is written once a peak image
// is loaded. The caller has to initialise them.
bool LoadMeterImages(DeclarativeUI::SmartComponent& c, const std::string& image, int count, bool peakWanted,
                     std::string peak, bool& hasBar, bool& hasPeak, bool* peakIsStrip)
{
    const std::string title = c.GetComponentName();
    if (!image.empty())
    {
        if (count > 1)
        {
            if (!c.ReloadImage(kBarImage, image))
                throw CException("Can't find image strip " + image + " for vumeter " + title, kVuSource, __LINE__);
        }
        else if (!c.SetImage(kBarImage, image))
            throw CException("Can't find image " + image + " for vumeter " + title, kVuSource, __LINE__);
        hasBar = true;
    }
    if (!peakWanted)
        return hasBar;
    // Without a peak name one is derived from the bar's: a strip "bar.png" with 10 frames looks
    // for "bar10.png", while a single image serves as its own peak.
    if (peak.empty() && !image.empty())
    {
        peak = image;
        if (count > 1)
        {
            const auto dot = image.rfind('.');
            const std::string stem = dot == std::string::npos ? image : image.substr(0, dot);
            const std::string extension = dot == std::string::npos ? "" : image.substr(dot);
            peak = stem + std::to_string(count) + extension;
        }
    }
    // A plain meter without a peak image fills its cursor.
    if (peak.empty())
        return hasBar;
    // A single image is tried before a strip, and a strip only if there are several frames; an
    // error is raised when neither loads.
    const bool single = c.SetImage(kPeakImage, peak);
    if (!single && !(count > 1 && c.ReloadImage(kPeakImage, peak)))
        throw CException("Can't find image " + peak + " for vumeter " + title, kVuSource, __LINE__);
    hasPeak = true;
    if (peakIsStrip != nullptr)
        *peakIsStrip = !single;
    return hasBar;
}

}  // namespace Korvane::JuceKorvaneLib
