/*
 * Shows a window onto an axis from 0 to mMaxValue without changing its own size, unlike TimeRuler.
 * The window is held as two fractions of the axis, mViewStart and mViewEnd, which the drags, the
 * reset and the NewZoom slot change and PaintContent maps onto the full width. Changes made by the
 * user go out through EmitZoomChanged as length and start, the same pair that NewZoom takes in.
 */
#include "jucekorvanelib/widgets/rulers/ZoomRuler.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>

#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/Utils/XMLUtils.h"
#include "jucekorvanelib/widgets/rulers/TimeRuler.h"

namespace Korvane::JuceKorvaneLib {

using DeclarativeUI::SShared;

namespace {
// Must stay in ascending order: PaintContent takes the first step that fits as the minor one and
// the entry after it as the major one.
constexpr double kZoomRulerSteps[] = {0.125, 0.25, 0.5, 1, 5, 10, 20, 100, 500, 1000};
}  // namespace

ZoomRuler* ZoomRuler::Create(const XmlNode* node, const std::string& title, SShared& shared)
{
    const XmlNode* style = shared.GetStyle(node);
    auto ruler = std::make_unique<ZoomRuler>(title);
    const NumericConstants& constants = shared.mNumericConstants;
    if (FindAttribute("max-value", node, style) != nullptr)
        ruler->SetMaxValue(static_cast<float>(GetAttributeValue<double>("max-value", node, style, 10.0, constants, DBL_MAX)));
    const double factor = GetAttributeValue<double>("max-zoom-factor", node, style, 512.0, constants, DBL_MAX);
    // The largest zoom is kept as the shortest window: a factor of 4 gives 0.25. A factor of 0 or
    // less gives 1, the whole axis, and avoids the division.
    ruler->mMinViewLength = factor > 0 ? 1.0 / factor : 1.0;
    if (FindAttribute("display-mouse", node, style) != nullptr)
        ruler->mDisplayMouse = GetBoolAttribute("display-mouse", node, style, false, constants);
    return ruler.release();
}

ZoomRuler::ZoomRuler(const std::string& name) : SmartComponent(name)
{
    RegisterSignal("ZoomChanged", &mZoomChangedSignal);
    setMouseCursor(juce::MouseCursor::DraggingHandCursor);
    RegisterSlot<void()>("ResetZoom", [this] { ResetZoom(); });
    // Length comes first, then start: 0.25 and 0.5 show the axis from 0.5 to 0.75. The values are
    // stored as given and not sent on, so linked rulers do not answer each other without end.
    RegisterSlot<void(double, double)>("NewZoom", [this](double length, double start) {
        mViewStart = start;
        mViewEnd = start + length;
        mZoomAnchor = 0.0;
        repaint();
    });
    RegisterSlot<void(double)>("SetMaxValue", [this](double v) { SetMaxValue(static_cast<float>(v)); });
    RegisterSlot<void(int)>("SetMaxValueInt", [this](int v) { SetMaxValue(static_cast<float>(v)); });
}

ZoomRuler::~ZoomRuler() = default;

void ZoomRuler::EmitZoomChanged()
{
    mZoomChangedSignal(static_cast<float>(mViewEnd - mViewStart), static_cast<float>(mViewStart));
}

void ZoomRuler::ResetZoom()
{
    mViewStart = 0.0;
    mViewEnd = 1.0;
    EmitZoomChanged();
    repaint();
}

void ZoomRuler::SetMaxValue(float value)
{
    mMaxValue = value;
    repaint();
}

void ZoomRuler::mouseDown(const juce::MouseEvent& e)
{
    mLastMouseX = juce::roundToInt(e.position.x);
    mLastMouseY = juce::roundToInt(e.position.y);
    // Remembers the pressed point as a share of the width, which mouseDrag keeps in place while
    // zooming. Positions relative to the component will do here, since the ruler does not move
    // during a drag.
    mZoomAnchor = getWidth() > 0 ? static_cast<double>(mLastMouseX) / getWidth() : 0.0;
    if (!mDisplayMouse)
        e.source.enableUnboundedMouseMovement(true);
}

void ZoomRuler::mouseDrag(const juce::MouseEvent& e)
{
    const int x = e.x, y = e.y;
    // The sign is turned round so that the content follows the pointer: dragging right moves the
    // window towards the start.
    const int dx = mLastMouseX - x;
    const int dy = y - mLastMouseY;
    mLastMouseX = x;
    mLastMouseY = y;
    const double length = mViewEnd - mViewStart;
    if (std::abs(dy) < std::abs(dx)) {
        // Pixels count in proportion to the window's length: 40 of 400 pixels at length 0.5 shift
        // it by 0.05. Limiting the shift, not the two ends, keeps the length unchanged at the
        // edges.
        double shift = getWidth() > 0 ? static_cast<double>(dx) / getWidth() * length : 0.0;
        shift = std::max(std::min(shift, 1.0 - mViewEnd), -mViewStart);
        mViewStart += shift;
        mViewEnd += shift;
    } else {
        const double factor = 1.0 + 0.01 * dy;
        // An upward step of 100 pixels or more in one event gives a factor of 0 or less, which
        // cannot divide the window; the event is dropped, though the last position has already
        // moved on.
        if (factor <= 0.0)
            return;
        // The two sides of the anchor shrink separately, so its place on screen holds. From 0 to 1
        // with anchor 0.25 and factor 2, the window becomes 0.125 to 0.625, and 0.25 is still a
        // quarter of the way in. Each side keeps at least its share of mMinViewLength, and the
        // ends stop at 0 and 1.
        const double a = mViewStart + length * mZoomAnchor;
        const double m = mMinViewLength;
        const double start = std::max(0.0, a - std::max((a - mViewStart) / factor, m * mZoomAnchor));
        const double end = std::min(1.0, a + std::max((mViewEnd - a) / factor, m * (1.0 - mZoomAnchor)));
        mViewStart = start;
        mViewEnd = end;
    }
    EmitZoomChanged();
    repaint();
}

void ZoomRuler::mouseUp(const juce::MouseEvent& e)
{
    if (!mDisplayMouse)
        RestoreMousePosition(e);
}

void ZoomRuler::mouseDoubleClick(const juce::MouseEvent&)
{
    ResetZoom();
}

void ZoomRuler::UpdateAfterChildrenLoading()
{
    ResetZoom();
}

void ZoomRuler::InitAfterAllGUILoaded()
{
    // Sends the window again after loading, so that slots connected since the first reset receive
    // it too.
    EmitZoomChanged();
    repaint();
}

void ZoomRuler::UpdateChildrenBounds()
{
    SmartComponent::UpdateChildrenBounds();
    repaint();
}

void ZoomRuler::PaintContent(juce::Graphics& g)
{
    const int W = getWidth(), H = getHeight();
    g.setColour(GetBackground().GetColour());
    g.fillRect(0, 0, W, H);
    // Either case would make the scale below divide by 0.
    if (mMaxValue == 0.0f || mViewStart == mViewEnd)
        return;
    g.setColour(GetForeground().GetColour());
    const juce::Font font = GetTextDrawable().GetFont();
    g.setFont(font);
    const double max = mMaxValue;
    // Pixels per unit of the visible part: a width of 400 showing 0.5 to 0.75 of 10 units gives
    // 160.
    const double px = W / ((mViewEnd - mViewStart) * max);
    const int labelH = static_cast<int>(font.getHeight() * 1.5f);
    const int tick = H / 4;
    char widest[64];
    std::snprintf(widest, sizeof widest, "%f", max + 0.25);
    const int labelW = static_cast<int>(std::ceil(font.getStringWidthFloat(widest)));
    double minor = 1.0, major = 1.0;
    for (std::size_t i = 0; i < std::size(kZoomRulerSteps); ++i)
        if (labelW < 2.0 * kZoomRulerSteps[i] * px) {
            minor = kZoomRulerSteps[i];
            major = i + 1 < std::size(kZoomRulerSteps) ? kZoomRulerSteps[i + 1] : kZoomRulerSteps[i];
            break;
        }
    // When a label is wider than a minor step, labels go on major ticks and the others are drawn
    // at 60 percent of the length. At 160 pixels per unit and labels 60 wide, minor is 0.25, or 40
    // pixels, so labels fall on multiples of 0.5.
    const bool everyTick = labelW <= minor * px;
    const double lo = max * mViewStart, hi = max * mViewEnd;
    const double first = std::floor(lo), last = std::ceil(hi);
    for (long k = 0;; ++k) {
        const double v = first + static_cast<double>(k) * minor;
        if (v > last)
            break;
        if (v < lo || v > hi)
            continue;
        const int x = static_cast<int>((v - lo) * px);
        const double r = std::fmod(v, major);
        // The remainder may come out just above 0 or just below the step, so both ends count as a
        // multiple.
        const bool onMajor = r < major * 1e-9 || major - r < major * 1e-9;
        if (everyTick || onMajor) {
            g.fillRect(x, 0, 1, tick);
            g.drawText(TimeRuler::LabelText(v), x - labelW / 2, tick, labelW, std::min(H - tick, labelH),
                       juce::Justification::centred, true);
        } else {
            g.fillRect(x, 0, 1, static_cast<int>(0.6 * tick));
        }
    }
}

}  // namespace Korvane::JuceKorvaneLib
