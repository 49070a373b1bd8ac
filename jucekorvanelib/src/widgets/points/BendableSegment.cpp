#include "jucekorvanelib/widgets/points/BendableSegment.h"

#include <cmath>

namespace Korvane::JuceKorvaneLib {

namespace {
constexpr float kDotRatio = 0.28846154f;   // 7.5 px at the default width of 26
constexpr float kArrowBase = 0.26923078f;  // 7/26: the arrow bases from the centre
constexpr float kArrowLength = 0.225f;
}  // namespace

BendableSegment::BendableSegment(const std::string& name, Owner* owner, int index)
    : SmartComponent(name), mOwner(owner), mIndex(index)
{
    setMouseCursor(juce::MouseCursor::UpDownResizeCursor);
    setBounds(0, 0, 26, 38);
}

void BendableSegment::BendFromDrag(float dragY, bool fine)
{
    float delta = (mLastDragY - dragY) / (fine ? kFineDragDivisor : kDragDivisor);
    mLastDragY = dragY;
    const int end = mOwner->GetPointPosition(mIndex + 1);
    const int start = mOwner->GetPointPosition(mIndex);
    if (start < end)
        delta = -delta;
    const float c = mCurve;
    const float next = c >= 0.0f ? std::expm1(std::log1p(c) - delta) : -std::expm1(std::log1p(-c) + delta);
    SetCurve(next);
}

void BendableSegment::SetCurve(float value)
{
    const float lo = mOwner != nullptr ? mOwner->GetMinCurve() : -0.95f;
    const float hi = mOwner != nullptr ? mOwner->GetMaxCurve() : 0.95f;
    mCurve = value < lo ? lo : std::min(value, hi);
}

void BendableSegment::mouseEnter(const juce::MouseEvent&)
{
    repaint();
}

void BendableSegment::mouseExit(const juce::MouseEvent&)
{
    repaint();
}

void BendableSegment::mouseDown(const juce::MouseEvent& e)
{
    SmartComponent::mouseDown(e);
    e.source.enableUnboundedMouseMovement(true);
    mLastDragY = static_cast<float>(e.getDistanceFromDragStartY());
    if (mOwner != nullptr)
        mOwner->OnSegmentMouseDown(this, mIndex, e);
}

void BendableSegment::mouseDrag(const juce::MouseEvent& e)
{
    SmartComponent::mouseDrag(e);
    if (mOwner != nullptr)
        mOwner->OnSegmentDrag(this, mIndex, e);
}

void BendableSegment::mouseUp(const juce::MouseEvent& e)
{
    SmartComponent::mouseUp(e);
    RestoreMousePosition(e, getScreenBounds().getCentre());
    if (mOwner != nullptr)
        mOwner->OnSegmentMouseUp(this, mIndex, e);
}

void BendableSegment::mouseDoubleClick(const juce::MouseEvent&)
{
    SetCurve(mDefaultCurve);
    if (mOwner == nullptr)
        return;
    mOwner->CommitSegmentCurve(mIndex);
    mOwner->UpdateSegment(mIndex);
    mOwner->SegmentCurveReset(mIndex, true);
}

void BendableSegment::PaintContent(juce::Graphics& g)
{
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    const float d = w * kDotRatio;
    g.setColour(mColour.brighter(0.4f));
    g.fillEllipse(w / 2.0f - d / 2.0f, h / 2.0f - d / 2.0f, d, d);
    if (mArrowsOnHoverOnly && !mForcedHover && !isMouseOverOrDragging())
        return;
    const float base = kArrowBase * w;
    const float length = kArrowLength * w;
    juce::Path arrows;
    arrows.addTriangle(w / 2.0f, h / 2.0f + base + length, w / 2.0f - w / 8.0f, h / 2.0f + base,
                       w / 2.0f + w / 8.0f, h / 2.0f + base);
    arrows.addTriangle(w / 2.0f, h / 2.0f - base - length, w / 2.0f - w / 8.0f, h / 2.0f - base,
                       w / 2.0f + w / 8.0f, h / 2.0f - base);
    g.setColour(mColour);
    g.fillPath(arrows);
}

}  // namespace Korvane::JuceKorvaneLib
