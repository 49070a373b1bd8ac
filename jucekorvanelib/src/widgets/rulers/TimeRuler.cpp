/*
 * Turns gestures, slot calls and outer resizes into a new width and x of the ruler, and draws
 * ticks and numbers from that width. Zoom changes run through ZoomBy, which places the ruler from
 * the pair mAnchorFraction (a point within the ruler) and mAnchorX (where that point sits in the
 * window), so callers set the pair first. The gesture handlers then send the visible window out
 * with EmitZoomChanged. LayoutRuler has to tell a width set by zooming from one set by the parent,
 * with the help of mLayoutInProgress and the last size. Until UpdateAfterChildrenLoading has run,
 * mVisibleWidth is 0 and zooming has no window to work with.
 */
#include "jucekorvanelib/widgets/rulers/TimeRuler.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <regex>

#include "basictools/CException.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilderUtils.h"
#include "jucekorvanelib/Utils/XMLUtils.h"
#include "jucekorvanelib/graphics/AColour.h"

namespace Korvane::JuceKorvaneLib {

using DeclarativeUI::AttributeText;
using DeclarativeUI::SShared;

namespace {

constexpr const char* kCreate = "Korvane::JuceKorvaneLib::TimeRuler::Create";

// A value of the time axis that is a whole multiple of the step.
bool IsMultipleOf(double t, double step)
{
    // A step of 0, a negative one or NaN has no multiples here, and fmod by 0 would give NaN.
    if (!(step > 0))
        return false;
    // The remainder is tested at both ends, as rounding can leave a value just below a multiple:
    // fmod(0.3, 0.1) gives nearly 0.1, not 0.
    const double r = std::fmod(t, step);
    return r < step * 1e-6 || step - r < step * 1e-6;
}

}  // namespace

// Builds the ruler from the node and its style. The unique_ptr frees it if a later attribute
// throws; on success release() hands ownership to the caller.
TimeRuler* TimeRuler::Create(const XmlNode* node, const std::string& title, SShared& shared)
{
    const XmlNode* style = shared.GetStyle(node);
    const XmlAttribute* maxTime = FindAttribute("max_time", node, style);
    if (maxTime == nullptr)
        throw CException("Time Ruler - undefined max time value", kCreate, __LINE__);
    const std::optional<double> height =
        GetOptionalAttributeValue<double>("ruler_height", node, style, shared.mNumericConstants, DBL_MAX);
    if (!height)
        throw CException("Time Ruler - undefined ruler height", kCreate, __LINE__);
    const float time = std::stof(AttributeText(maxTime));
    const double zoom = GetAttributeValue<double>("default_zoom", node, style, 1.0, shared.mNumericConstants, DBL_MAX);
    auto ruler = std::make_unique<TimeRuler>(title, time, static_cast<int>(*height), static_cast<float>(zoom));
    const NumericConstants& constants = shared.mNumericConstants;
    // auto_zoom_reset is read just when zoom_reset is present, since mouseDoubleClick does nothing
    // without mZoomResetEnabled.
    if (FindAttribute("zoom_reset", node, style) != nullptr) {
        ruler->mZoomResetEnabled = GetBoolAttribute("zoom_reset", node, style, false, constants);
        ruler->mAutoZoomReset = GetBoolAttribute("auto_zoom_reset", node, style, false, constants);
    }
    const bool hasMaxZoom = FindAttribute("max-zoom-factor", node, style) != nullptr;
    const bool hasInterval = FindAttribute("min-time-interval", node, style) != nullptr;
    if (hasMaxZoom && hasInterval)
        throw CException("TimeRuler '" + title + "': max-zoom-factor and min-time-interval are mutually exclusive.",
                         kCreate, __LINE__);
    if (hasMaxZoom)
        ruler->mMaxZoomFactor = static_cast<int>(
            GetAttributeValue<double>("max-zoom-factor", node, style, 256.0, constants, DBL_MAX));
    // The interval is the shortest time the window may show, so the zoom limit follows from the
    // length of the axis: 10 units with an interval of 0.5 allow a zoom of 20. SetMaxValue derives
    // the limit again when the maximum changes.
    if (hasInterval) {
        ruler->mMinTimeInterval =
            static_cast<float>(GetAttributeValue<double>("min-time-interval", node, style, -1.0, constants, DBL_MAX));
        if (ruler->mMinTimeInterval > 0)
            ruler->mMaxZoomFactor = std::max(1, static_cast<int>(ruler->mMaxTime / ruler->mMinTimeInterval));
    }
    ruler->mDisplayMouse = GetBoolAttribute("display-mouse", node, style, true, constants);
    ruler->mTrackpadScroll = GetBoolAttribute("trackpad-scroll", node, style, false, constants);
    ruler->mTrackpadZoom = GetBoolAttribute("trackpad-zoom", node, style, false, constants);
    if (const XmlAttribute* levels = FindAttribute("specific-zoom-levels", node, style)) {
        const std::string text = shared.ResolveText(AttributeText(levels), shared.mStringConstants);
        // Empty text, or text that ParseZoomLevels rejects, leaves the default levels in place
        // without an error.
        if (!text.empty())
            if (std::optional<std::vector<float>> parsed = ParseZoomLevels(text))
                ruler->mZoomLevels = std::move(*parsed);
    }
    return ruler.release();
}

TimeRuler::TimeRuler(const std::string& name, float maxTime, int rulerHeight, float defaultZoom)
    : SmartComponent(name), mMaxTime(maxTime), mRulerHeight(rulerHeight), mDefaultZoom(std::max(1.0f, defaultZoom))
{
    setMouseCursor(juce::MouseCursor::DraggingHandCursor);
    RegisterSignal("AutoZoomReset", &mAutoZoomResetSignal);
    RegisterSignal("ZoomChanged", &mZoomChangedSignal);
    // Takes the fraction of the axis to show and adds a margin of 5 percent: 0.5 becomes 0.525, a
    // zoom of about 1.9. A fraction of 1 would give a zoom below 1, which ZoomBy raises to 1. Zero
    // asks for the default zoom.
    RegisterSlot<void(double)>("AutoZoom", [this](double fraction) {
        if (fraction != 0.0) {
            const auto widened = static_cast<float>(fraction * static_cast<double>(1.05f));
            ResetZoom(1.0f / widened);
        } else {
            ResetZoom(0.0f);
        }
    });
    RegisterSlot<void()>("ResetZoom", [this] { ResetZoom(0.0f); });
    // Takes the pair that EmitZoomChanged sends. In a window 400 wide, visible 0.25 and start 0.5
    // give zoom 4, width 1600 and x -800. The anchor is reset to the left edge before ScrollBy,
    // which then leaves mAnchorX at the shift, so a later ZoomBy starts from the same place. No
    // ZoomChanged goes out from here, so linked rulers do not echo each other.
    RegisterSlot<void(double, double)>("NewZoom", [this](double visible, double start) {
        mZoom = 1.0f;
        ZoomBy(static_cast<float>(1.0 / visible));
        setBounds(0, getY(), getWidth(), getHeight());
        mAnchorFraction = 0.0f;
        mAnchorX = 0;
        ScrollBy(-static_cast<int>(getWidth() * start));
        repaint();
    });
    RegisterSlot<void(double)>("SetMaxValue", [this](double v) { SetMaxValue(static_cast<float>(v)); });
    RegisterSlot<void(int)>("SetMaxValueInt", [this](int v) { SetMaxValue(static_cast<float>(v)); });
}

TimeRuler::~TimeRuler() = default;

std::optional<std::vector<float>> TimeRuler::ParseZoomLevels(const std::string& text)
{
    // Accepts unsigned decimals separated by commas, with spaces allowed after a comma, such as
    // "0.5, 1,2.5"; a sign or a trailing comma fails. The match guarantees that each piece below
    // has digits for stof, which skips the leading spaces itself.
    static const std::regex form(R"(([0-9]+(\.[0-9]+)?,\s*)*([0-9]+(\.[0-9]+)?))");
    if (!std::regex_match(text, form))
        return std::nullopt;
    std::vector<float> levels;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t comma = text.find(',', start);
        const std::string piece = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        levels.push_back(std::stof(piece));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return levels;
}

std::string TimeRuler::LabelText(double t)
{
    // The exact comparisons work because whole values and quarters have exact binary forms. 3
    // prints as "3", 1.5 as "1.50" and 0.125 as "0.125".
    char text[16];
    if (t == std::floor(t))
        std::snprintf(text, sizeof text, "%.f", t);
    else if (std::fmod(t, 0.25) == 0.0)
        std::snprintf(text, sizeof text, "%.2f", t);
    else
        std::snprintf(text, sizeof text, "%.3f", t);
    return text;
}

std::pair<double, double> TimeRuler::ChooseSteps(const std::vector<float>& levels, double labelWidth,
                                                 double pixelsPerUnit)
{
    // Takes the first level whose double step is wider than a label, so the levels must be in
    // ascending order. With labels 60 wide and 100 pixels per unit, 0.125 and 0.25 give 25 and 50,
    // and 0.5 gives 100: the result is 0.5 and 1. The last level serves as its own major step, and
    // 1 and 1 are returned when no level fits.
    for (std::size_t i = 0; i < levels.size(); ++i) {
        const double s = levels[i];
        if (labelWidth < 2.0 * s * pixelsPerUnit)
            return {s, i + 1 < levels.size() ? static_cast<double>(levels[i + 1]) : s};
    }
    return {1.0, 1.0};
}

// Multiplies the current zoom by the factor and keeps the anchor point still in the window. For an
// absolute zoom, callers set mZoom to 1 first.
void TimeRuler::ZoomBy(float factor)
{
    // The negated test also turns NaN into 1. A zoom of at least 1 keeps the ruler no narrower
    // than the window, which the limits on x below rely on.
    float z = factor * mZoom;
    if (!(z > 1.0f))
        z = 1.0f;
    if (z > static_cast<float>(mMaxZoomFactor))
        z = static_cast<float>(std::max(1, mMaxZoomFactor));
    mZoom = z;
    // Marks the width change as the zoom's own; without it LayoutRuler would take the zoomed width
    // for a new window width.
    mLayoutInProgress = true;
    const int newWidth = static_cast<int>(static_cast<float>(mVisibleWidth) * z);
    // With a window of 400, zoom 2, fraction 0.25 and mAnchorX 100, the width is 800 and the point
    // at 200 must sit at 100, so x is -100. The two limits then keep x between -400 and 0, so no
    // gap opens at either edge.
    int newX = -static_cast<int>(std::trunc(static_cast<float>(newWidth) * mAnchorFraction - static_cast<float>(mAnchorX)));
    newX = std::min(newX, 0);
    newX = std::max(newX, mVisibleWidth - newWidth);
    setBounds(newX, getY(), newWidth, getHeight());
    mLayoutInProgress = false;
}

void TimeRuler::ScrollBy(int dx)
{
    int newX = std::min(getX() + dx, 0);
    newX = std::max(newX, mVisibleWidth - getWidth());
    setBounds(newX, getY(), getWidth(), getHeight());
    mAnchorX += dx;
}

// Sets an absolute zoom, shows the start of the axis and reports it. The comparison sends NaN to
// the default zoom as well.
void TimeRuler::ResetZoom(float zoom)
{
    if (!(zoom > 0.0f))
        zoom = mDefaultZoom;
    mZoom = 1.0f;
    ZoomBy(zoom);
    setBounds(0, getY(), getWidth(), getHeight());
    mAnchorFraction = 0.0f;
    mAnchorX = 0;
    EmitZoomChanged();
}

void TimeRuler::SetMaxValue(float value)
{
    mMaxTime = value;
    // With a minimum interval a shorter axis lowers the zoom limit; ZoomBy with a factor of 1 then
    // just applies that limit to the current zoom.
    if (mMinTimeInterval > 0) {
        mMaxZoomFactor = std::max(1, static_cast<int>(value / mMinTimeInterval));
        if (!(mZoom <= static_cast<float>(mMaxZoomFactor)))
            ZoomBy(1.0f);
    }
    repaint();
}

void TimeRuler::EmitZoomChanged()
{
    // A receiver may change the zoom in answer and lead back here; the flag ends that loop at the
    // first level.
    if (mEmitting)
        return;
    mEmitting = true;
    const double width = getWidth();
    mZoomChangedSignal(1.0 / static_cast<double>(mZoom), width > 0 ? -getX() / width : 0.0);
    mEmitting = false;
}

// Takes the loaded size as the window and applies the default zoom. mVisibleWidth and the last
// size must be set before ResetZoom, which computes from them.
void TimeRuler::UpdateAfterChildrenLoading()
{
    mLoaded = true;
    mVisibleWidth = getWidth();
    mLastWidth = getWidth();
    mLastHeight = getHeight();
    // The strip is kept as a share of the height, so it scales with later resizes: 20 of 100
    // pixels gives 0.2.
    mRulerRatio = getHeight() > 0 ? static_cast<float>(mRulerHeight) / static_cast<float>(getHeight()) : 1.0f;
    ResetZoom(0.0f);
}

void TimeRuler::InitAfterAllGUILoaded()
{
    EmitZoomChanged();
}

void TimeRuler::UpdateChildrenBounds()
{
    LayoutRuler();
}

// Sorts out why the bounds changed. At the same height, a change made by ZoomBy is just recorded
// and a mere move is ignored; otherwise the new width becomes the window's and the zoom is applied
// to it afresh.
void TimeRuler::LayoutRuler()
{
    SmartComponent::UpdateChildrenBounds();
    // Until the builder has loaded it, the ruler stays where code put it.
    if (!mLoaded)
        return;
    if (getHeight() == mLastHeight) {
        if (mLayoutInProgress) {
            mLastWidth = getWidth();
            return;
        }
        if (getWidth() == mLastWidth)
            return;
    }
    const float z = mZoom;
    // Moves the anchor in proportion to the window: 100 of 400 becomes 150 of 600. This must come
    // before mVisibleWidth is overwritten.
    mAnchorX = mVisibleWidth > 0 ? getWidth() * mAnchorX / mVisibleWidth : 0;
    mVisibleWidth = getWidth();
    mLastWidth = getWidth();
    // Stored before ZoomBy, whose setBounds may lead back here and must find the height unchanged.
    mLastHeight = getHeight();
    mZoom = 1.0f;
    ZoomBy(z);
}

void TimeRuler::ReadWidgetAttributes(const XmlNode* node, const XmlNode* styleNode, SShared& shared)
{
    SmartComponent::ReadWidgetAttributes(node, styleNode, shared);
    const juce::Colour foreground = GetForeground().GetColour();
    mTextColour = foreground;
    mLineColour = foreground;
    if (const XmlAttribute* a = FindAttribute("marker-text-color", node, styleNode))
        mTextColour = AColour::GetColourFromAttribute(a, shared);
    if (const XmlAttribute* a = FindAttribute("marker-line-color", node, styleNode))
        mLineColour = AColour::GetColourFromAttribute(a, shared);
}

void TimeRuler::PaintContent(juce::Graphics& g)
{
    PaintTimeAxis(g);
}

void TimeRuler::PaintTimeAxis(juce::Graphics& g)
{
    const int W = getWidth();
    const int stripH = static_cast<int>(static_cast<float>(getHeight()) * mRulerRatio);
    g.setColour(GetBackground().GetColour());
    g.fillRect(0, 0, W, stripH);
    // Both values are divisors, of the scale here and of the times derived from it.
    if (mMaxTime == 0.0f || W <= 0)
        return;
    const juce::Font font = GetTextDrawable().GetFont();
    g.setFont(font);
    const double px = static_cast<double>(W) / static_cast<double>(mMaxTime);
    const int majorLen = stripH / 4;
    const int labelH = static_cast<int>(font.getHeight() * 1.5f);
    char widest[64];
    // Six decimals make this text longer than what LabelText prints for ticks up to the maximum;
    // 10 gives "10.250000".
    std::snprintf(widest, sizeof widest, "%f", static_cast<double>(mMaxTime) + 0.25);
    const int labelW = static_cast<int>(std::ceil(font.getStringWidthFloat(widest)));
    const auto [minor, major] = ChooseSteps(mZoomLevels, labelW, px);
    const bool labelsOnMajorOnly = labelW > minor * px;
    const juce::Rectangle<int> clip = g.getClipBounds();
    const double cx = clip.getX(), cw = clip.getWidth();
    // The clip is widened by a label on both sides, because a label centred on a tick outside it
    // can reach into it. The start then drops to a multiple of the major step: with clip x 250,
    // labels 60 wide, 100 pixels per unit and major 1, 1.9 becomes 1.
    double tStart = (cx - labelW) / px;
    tStart -= std::fmod(tStart, major);
    if (!(tStart > 0))
        tStart = 0;
    double tEnd = (cx - labelW + std::max(0.0, cw + 2.0 * labelW)) / px;
    tEnd += major - std::fmod(tEnd, major);
    if (tEnd >= mMaxTime)
        tEnd = mMaxTime;
    if (tStart > tEnd)
        return;
    const int minorLen = static_cast<int>(0.6 * majorLen);
    for (long k = 0;; ++k) {
        // Rounded to a millionth so that sums of decimal steps print as written.
        const double t = std::round((tStart + static_cast<double>(k) * minor) * 1e6) / 1e6;
        // The tolerance keeps the last tick when rounding puts it a hair past the end.
        if (t > tEnd + minor * 1e-9)
            break;
        const int tx = static_cast<int>(t * px);
        int length = majorLen;
        if (labelsOnMajorOnly && !IsMultipleOf(t, major)) {
            length = minorLen;
        } else {
            g.setColour(mTextColour);
            g.drawText(LabelText(t), tx - labelW / 2, majorLen, labelW, std::min(stripH - majorLen, labelH),
                       juce::Justification::centred, true);
        }
        if (length > 0) {
            g.setColour(mLineColour);
            g.fillRect(tx, 0, 1, length);
        }
    }
}

bool TimeRuler::PointerX(const juce::MouseEvent& e, int& x) const
{
    // Uses screen positions because scrolling and zooming move the ruler under the pointer, which
    // would distort positions relative to it. With mDisplayMouse off, x is counted from the left
    // edge of the display where the press began and kept within its width.
    const juce::Point<int> press = e.getMouseDownScreenPosition();
    const juce::Displays::Display* display = juce::Desktop::getInstance().getDisplays().getDisplayForPoint(press);
    if (display == nullptr)
        return false;
    x = e.getScreenX();
    if (!mDisplayMouse)
        x = std::clamp(x - display->totalArea.getX(), 0, display->totalArea.getWidth());
    return true;
}

void TimeRuler::mouseDown(const juce::MouseEvent& e)
{
    const int px = juce::roundToInt(e.mouseDownPosition.x);
    const int py = juce::roundToInt(e.mouseDownPosition.y);
    // Presses below the strip leave mDragging false, so mouseDrag ignores them.
    if (py >= static_cast<int>(static_cast<float>(getHeight()) * mRulerRatio))
        return;
    mDragging = true;
    // Records the pressed point twice, as a share of the ruler and as a window position: at 200 in
    // a ruler 800 wide with x -100, that is 0.25 and 100.
    mAnchorFraction = getWidth() > 0 ? static_cast<float>(px) / static_cast<float>(getWidth()) : 0.0f;
    mAnchorX = px + getX();
    int x = 0;
    if (!PointerX(e, x))
        return;
    mLastMouseX = x;
    if (mDisplayMouse) {
        mLastMouseY = py;
    } else {
        mLastMouseY = e.getScreenY();
        e.source.enableUnboundedMouseMovement(true);
    }
}

void TimeRuler::mouseDrag(const juce::MouseEvent& e)
{
    int x = 0;
    if (!mDragging || !PointerX(e, x))
        return;
    const int y = mDisplayMouse ? e.y : e.getScreenY();
    const int dx = x - mLastMouseX;
    mLastMouseX = x;
    int dy = y - mLastMouseY;
    if (std::abs(dx) > std::abs(dy)) {
        ScrollBy(dx);
    } else {
        const int strip = static_cast<int>(static_cast<float>(getHeight()) * mRulerRatio);
        // The first zoom step needs a vertical travel of half the strip. Until then mLastMouseY
        // stays at the press, so the distance adds up over events. Once it is passed, dy becomes 0
        // so that the zoom starts without a jump.
        if (!mMoved) {
            if (std::abs(dy) < strip / 2) {
                EmitZoomChanged();
                return;
            }
            dy = 0;
        }
        // Each pixel is one percent: 10 down gives a factor of 1.1, 10 up gives 0.9. A factor of 0
        // or less ends at zoom 1 in ZoomBy.
        ZoomBy(1.0f + 0.01f * static_cast<float>(dy));
    }
    mLastMouseY = y;
    mMoved = true;
    EmitZoomChanged();
}

void TimeRuler::mouseUp(const juce::MouseEvent& e)
{
    mDragging = false;
    mMoved = false;
    if (!mDisplayMouse)
        RestoreMousePosition(e);
}

void TimeRuler::mouseDoubleClick(const juce::MouseEvent&)
{
    if (!mZoomResetEnabled)
        return;
    // In this mode the ruler leaves its zoom alone and asks its listeners, who can answer through
    // the AutoZoom slot.
    if (mAutoZoomReset)
        mAutoZoomResetSignal();
    else
        ResetZoom(0.0f);
    EmitZoomChanged();
}

void TimeRuler::mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (mTrackpadScroll) {
        ScrollBy(static_cast<int>(wheel.deltaX * 300.0f));
        EmitZoomChanged();
    }
    juce::Component::mouseWheelMove(e, wheel);
}

void TimeRuler::mouseMagnify(const juce::MouseEvent& e, float scaleFactor)
{
    if (mTrackpadZoom) {
        // Anchors the pinch at the pointer; both values must be taken before ZoomBy changes x and
        // width.
        mAnchorFraction = getWidth() > 0 ? static_cast<float>(e.x) / static_cast<float>(getWidth()) : 0.0f;
        mAnchorX = getX() + e.x;
        ZoomBy(scaleFactor);
        EmitZoomChanged();
    }
    if (juce::Component* parent = getParentComponent())
        parent->mouseMagnify(e.getEventRelativeTo(parent), scaleFactor);
}

}  // namespace Korvane::JuceKorvaneLib
