#include "jucekorvanelib/widgets/points/DraggablePoint.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "jucekorvanelib/DeclarativeUI/ActionClock.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/graphics/AColour.h"

namespace Korvane::JuceKorvaneLib {

namespace {

constexpr const char* kImageKey = "bg-image";
constexpr float kMaxFloat = std::numeric_limits<float>::max();

juce::Colour Argb(uint32_t c)
{
    return juce::Colour(c);
}

uint32_t ColourOr(const char* name, const XmlNode* node, const XmlNode* style, uint32_t fallback,
                  const DeclarativeUI::SShared& shared)
{
    return AColour::GetColourAttribute(name, node, style, juce::Colour(fallback), shared).getARGB();
}

}  // namespace

// ------------------------------------------------------------------ owner

void DraggablePoint::Owner::InitFromXML(const XmlNode* node, DeclarativeUI::SShared& shared)
{
    const XmlNode* style = shared.GetStyle(node);
    const NumericConstants& k = shared.mNumericConstants;
    PointStyle& s = mPointStyle;

    const std::string shape = shared.ResolveText(GetStringAttribute("pt-shape", node, style, "circle"),
                                                 shared.mStringConstants);
    if (shape == "circle")
        s.shape = 0;
    else if (shape == "square")
        s.shape = 1;
    if (FindAttribute("pt-color", node, style) != nullptr)
        s.colour = ColourOr("pt-color", node, style, s.colour, shared);
    if (FindAttribute("pt-fill-color", node, style) != nullptr)
        s.fillColour = ColourOr("pt-fill-color", node, style, s.fillColour, shared);
    s.flatDesign = GetBoolAttribute("flat-design", node, style, false, k);
    s.imagePath = shared.ResolveText(GetStringAttribute("pt-img", node, style, ""), shared.mStringConstants);
    s.fill = GetBoolAttribute("pt-fill", node, style, false, k);
    s.ring = GetBoolAttribute("circled-pt", node, style, false, k);
    s.ringColour = ColourOr("circled-pt-color", node, style, 0x00FFFFFFu, shared);
    s.showImage = GetBoolAttribute("diplay-pt-img", node, style, false, k);
    s.showOnlyOnHover = GetBoolAttribute("display-pt-on-hover", node, style, false, k);
    s.shadow = GetBoolAttribute("display-pt-shadow", node, style, false, k);
    s.shadowColour = ColourOr("pt-shadow-color", node, style, 0xFF000000u, shared);
    s.shadowSize = GetAttributeValue<float>("pt-shadow-size", node, style, 1.5f, k, kMaxFloat);
    s.shadowX = GetAttributeValue<float>("pt-shadow-x", node, style, 0.0f, k, kMaxFloat);
    s.shadowY = GetAttributeValue<float>("pt-shadow-y", node, style, 0.0f, k, kMaxFloat);
    s.borderThickness = GetAttributeValue<float>("pt-border-thickness", node, style, 2.0f, k, kMaxFloat);
    s.dotColour = ColourOr("pt-dot-color", node, style, 0x00000000u, shared);
    s.dotSize = GetAttributeValue<float>("pt-dot-size", node, style, 0.0f, k, kMaxFloat);
}

// ------------------------------------------------------------------ point

DraggablePoint::DraggablePoint(const std::string& name, Owner* owner, int index, int x, int y)
    : SmartComponent(name), mOwner(owner), mIndex(index)
{
    setBounds(getX(), getY(), kBaseSize, kBaseSize);
    SetCentre(static_cast<float>(x), static_cast<float>(y));
    setRepaintsOnMouseActivity(true);
    SetTextDisplay(false);
    mRadius = (static_cast<float>(getHeight()) / static_cast<float>(kBaseSize)) * kRestRatio;
    if (owner != nullptr)
        ApplyPointStyle(owner->mPointStyle);
}

DraggablePoint::~DraggablePoint()
{
    stopTimer();
}

void DraggablePoint::SetCentre(float x, float y)
{
    const int w = getWidth();
    const float half = static_cast<float>(w) / 2.0f;
    setBounds(static_cast<int>(std::trunc(x - half)), static_cast<int>(std::trunc(y - half)), w, getHeight());
}

void DraggablePoint::SetCentreX(int x)
{
    setBounds(x - getWidth() / 2, getY(), getWidth(), getHeight());
}

void DraggablePoint::SetCentreY(int y)
{
    setBounds(getX(), y - getWidth() / 2, getWidth(), getHeight());
}

juce::Point<int> DraggablePoint::GetCentre() const
{
    return {getX() + getWidth() / 2, getY() + getWidth() / 2};
}

void DraggablePoint::ApplyPointStyle(const PointStyle& s)
{
    bool changed = false;
    mShape = s.shape;
    auto set = [&changed](auto& field, const auto& value) {
        if (field != value) {
            field = value;
            changed = true;
        }
    };
    auto flush = [this, &changed] {
        if (changed)
            repaint();
        changed = false;
    };
    set(mFill, s.fill);
    flush();
    set(mColour, s.colour);
    flush();
    set(mFillColour, s.fillColour);
    flush();
    set(mRing, s.ring);
    flush();
    set(mRingColour, s.ringColour);
    flush();
    if (!s.imagePath.empty())
        SetImage(kImageKey, s.imagePath);
    set(mShowImage, s.showImage);
    flush();
    mShowOnlyOnHover = s.showOnlyOnHover;
    set(mShadow, s.shadow);
    set(mShadowColour, s.shadowColour);
    set(mShadowSize, s.shadowSize);
    set(mShadowX, s.shadowX);
    set(mShadowY, s.shadowY);
    flush();
    set(mFlatDesign, s.flatDesign);
    flush();
    set(mBorderThickness, s.borderThickness);
    set(mDotColour, s.dotColour);
    set(mDotSize, s.dotSize);
    flush();
}

bool DraggablePoint::IsHoverLook() const
{
    return mForcedHover || isMouseOverOrDragging();
}

juce::Point<int> DraggablePoint::Clamped(juce::Point<int> p) const
{
    const juce::Component* area = dynamic_cast<const juce::Component*>(mOwner);
    if (area == nullptr)
        area = getParentComponent();
    if (area == nullptr)
        return p;
    return {std::clamp(p.x, 0, area->getWidth()), std::clamp(p.y, 0, area->getHeight())};
}

void DraggablePoint::mouseDown(const juce::MouseEvent& e)
{
    SmartComponent::mouseDown(e);
    const juce::Point<int> c = GetCentre();
    mDragOriginX = c.x;
    mDragOriginY = c.y;
    if (mOwner != nullptr)
        mOwner->PointPressed(this, mIndex, Clamped(c), e);
}

void DraggablePoint::mouseDrag(const juce::MouseEvent& e)
{
    SmartComponent::mouseDrag(e);
    const float f = e.mods.isCtrlDown() ? kFineFactor : 1.0f;
    // Rounding half to even, as the distances are whole pixels most of the time.
    const float dx = std::nearbyint(e.position.x - e.mouseDownPosition.x);
    const float dy = std::nearbyint(e.position.y - e.mouseDownPosition.y);
    const juce::Point<int> wanted(mDragOriginX + static_cast<int>(std::trunc(dx * f)),
                                  mDragOriginY + static_cast<int>(std::trunc(dy * f)));
    if (mOwner != nullptr)
        mOwner->PointDragged(this, mIndex, Clamped(wanted), e);
}

void DraggablePoint::mouseUp(const juce::MouseEvent& e)
{
    SmartComponent::mouseUp(e);
    if (mOwner != nullptr)
        mOwner->PointReleased(this, mIndex, Clamped(GetCentre()), e);
}

void DraggablePoint::mouseDoubleClick(const juce::MouseEvent& e)
{
    if (mOwner != nullptr)
        mOwner->PointDoubleClicked(this, mIndex, e);
}

void DraggablePoint::mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    juce::Component::mouseWheelMove(e, wheel);
    if (mOwner != nullptr)
        mOwner->PointWheelMoved(this, mIndex, e, wheel);
}

void DraggablePoint::mouseEnter(const juce::MouseEvent& e)
{
    SmartComponent::mouseEnter(e);
    if (mOwner != nullptr)
        mOwner->PointEntered(this, mIndex, e);
    mGrowing = true;
    StartHoverTimer();
}

void DraggablePoint::mouseExit(const juce::MouseEvent& e)
{
    SmartComponent::mouseExit(e);
    if (mOwner != nullptr)
        mOwner->PointExited(this, mIndex, e);
    mShrinking = true;
    StartHoverTimer();
}

void DraggablePoint::StartHoverTimer()
{
    if (isTimerRunning())
        return;
    mLastStepNs = DeclarativeUI::ActionClock::NowNs();
    startTimer(kTimerPeriodMs);
}

bool DraggablePoint::hitTest(int, int)
{
    return isEnabled() || GetReactToMouseWhenDisabled();
}

// One pixel of growth or shrink per 20 ms of the action clock: a late tick
// catches up, an early one waits.
void DraggablePoint::timerCallback()
{
    const int64_t now = DeclarativeUI::ActionClock::NowNs();
    int64_t steps = (now - mLastStepNs) / kStepNs;
    mLastStepNs += steps * kStepNs;
    const float s = static_cast<float>(getHeight()) / static_cast<float>(kBaseSize);
    const float rest = kRestRatio * s;
    const float hover = kHoverRatio * s;
    for (; steps > 0 && (mGrowing || mShrinking); --steps) {
        if (mGrowing) {
            mRadius += 1.0f;
            if (mRadius > hover) {
                mRadius = hover;
                mGrowing = false;
            }
        } else {
            mRadius -= 1.0f;
            if (mRadius < rest) {
                mRadius = rest;
                mShrinking = false;
            }
        }
    }
    if (!mGrowing && !mShrinking)
        stopTimer();
    repaint();
}

void DraggablePoint::UpdateChildrenBounds()
{
    mRadius = (static_cast<float>(getHeight()) / static_cast<float>(kBaseSize)) * kRestRatio;
}

void DraggablePoint::PaintContent(juce::Graphics& g)
{
    const bool hover = IsHoverLook();
    if (mShowOnlyOnHover && !hover)
        return;
    const float W = static_cast<float>(getWidth());
    const float H = static_cast<float>(getHeight());
    const float D = mRadius;
    const float s = H / static_cast<float>(kBaseSize);
    const float t = s * mBorderThickness;
    const float o = (W - D) / 2.0f;
    const juce::Colour C = Argb(mColour);

    if (mShadow && C.getAlpha() != 0) {
        const juce::Colour sc = Argb(mShadowColour);
        const juce::Point<float> centre(W / 2.0f + D * mShadowX, H / 2.0f + D * mShadowY);
        g.setGradientFill(juce::ColourGradient(sc, centre, sc.withAlpha(static_cast<uint8_t>(0)),
                                               centre.translated(D * mShadowSize, 0.0f), true));
        g.fillRect(0.0f, 0.0f, W, H);
    }

    juce::Colour F = mFillColour == 0x00FFFFFFu ? C : Argb(mFillColour);
    if (!mFill)
        F = F.withAlpha(hover ? kHoverFillAlpha : kIdleFillAlpha);

    const juce::Image image = GetImage(kImageKey);
    if (mShape == 0) {
        if (mShowImage && image.isValid()) {
            const float v = D + 2.0f * t;
            const float q = (W - v) / 2.0f;
            juce::Graphics::ScopedSaveState state(g);
            juce::Path clip;
            clip.addEllipse(q, q, v, v);
            g.reduceClipRegion(clip);
            const int x0 = static_cast<int>(std::floor(q));
            const int side = static_cast<int>(std::ceil(v));
            g.drawImage(image, x0, x0, side, side, 0, 0, image.getWidth(), image.getHeight());
        } else {
            g.setColour(F);
            if (mFlatDesign)
                g.fillEllipse(o, o, D, D);
            else
                g.fillEllipse(o + t / 2.0f, o + t / 2.0f, D - t, D - t);
            const juce::Colour dot = Argb(mDotColour);
            if (mDotSize > 0.0f && dot.getAlpha() != 0) {
                const float B = mDotSize * D;
                g.setColour(dot);
                g.fillEllipse((W - B) / 2.0f, (W - B) / 2.0f, B, B);
            }
            g.setColour(C);
            g.drawEllipse(o, o, D, D, t);
        }
        if (mRing) {
            juce::Colour R = mRingColour == 0x00FFFFFFu ? C : Argb(mRingColour);
            const float a = std::nearbyint(static_cast<float>(R.getAlpha()) * mRingAlphaFactor);
            R = R.withAlpha(static_cast<uint8_t>(std::min(255.0f, a)));
            const float E = kRingRatio * s;
            g.setColour(R);
            g.drawEllipse((W - E) / 2.0f, (W - E) / 2.0f, E, E, t * 2.0f / 3.0f);
        }
    } else if (mShape == 1) {
        if (image.isValid()) {
            const int x0 = static_cast<int>(std::trunc(o));
            const int side = static_cast<int>(std::trunc(D));
            g.drawImage(image, x0, x0, side, side, 0, 0, image.getWidth(), image.getHeight());
        } else {
            g.setColour(C);
            g.drawRect(o, o, D, D, t);
            g.setColour(F);
            g.fillRect(o + t / 2.0f, o + t / 2.0f, D - t, D - t);
        }
    }

    if (GetTextDisplay()) {
        g.setFont(g.getCurrentFont().withHeight(0.8f * D));
        g.setColour(C);
        g.drawFittedText(juce::String(GetText()), 0, 0, getWidth(), getHeight(), juce::Justification::centred, 1);
    }
}

}  // namespace Korvane::JuceKorvaneLib
