/*
 * Pin gestures travel from the mouse through LooperPin to its owner as a pin index and a wanted
 * position; the pin itself does not move here. LooperPinAttributes holds the loop style, and its
 * painting takes both pins' current bounds as the loop's geometry, so they must be placed before
 * the band is drawn.
 */
#include "jucekorvanelib/widgets/envelopes/LooperPin.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/Utils/XMLUtils.h"
#include "jucekorvanelib/graphics/AColour.h"

namespace Korvane::JuceKorvaneLib {

LooperPin::LooperPin(const std::string& name, int pinIndex, Owner* owner)
    : SmartComponent(name), mPinIndex(pinIndex), mOwner(owner)
{
    setMouseCursor(juce::MouseCursor::LeftRightResizeCursor);
}

void LooperPin::mouseDown(const juce::MouseEvent& e)
{
    SmartComponent::mouseDown(e);
    // Taken before the owner hears of the press, because later drags are measured from this
    // position.
    mDragStart = getPosition();
    if (mOwner != nullptr)
        mOwner->PinPressed(mPinIndex);
}

void LooperPin::mouseUp(const juce::MouseEvent& e)
{
    SmartComponent::mouseUp(e);
    if (mOwner != nullptr)
        mOwner->PinReleased(mPinIndex);
}

void LooperPin::mouseDrag(const juce::MouseEvent& e)
{
    SmartComponent::mouseDrag(e);
    // Whole travel since the press, not since the last event, so rounding errors do not add up. A
    // pin pressed at x 40 and dragged by 12.4 pixels reports 52.
    const int dx = static_cast<int>(std::nearbyint(e.position.x - e.mouseDownPosition.x));
    const int dy = static_cast<int>(std::nearbyint(e.position.y - e.mouseDownPosition.y));
    if (mOwner != nullptr)
        mOwner->PinDragged(mPinIndex, {mDragStart.x + dx, mDragStart.y + dy});
}

void LooperPinAttributes::InitFromXML(const XmlNode* node, DeclarativeUI::SShared& shared)
{
    const XmlNode* style = shared.GetStyle(node);
    const NumericConstants& k = shared.mNumericConstants;
    constexpr float kMax = std::numeric_limits<float>::max();
    mPinSize = GetAttributeValue<float>("pin-size", node, style, mPinSize, k, kMax);
    mPinColour = AColour::GetColourAttribute("pin-color", node, style, mPinColour, shared);
    mLoopColour = AColour::GetColourAttribute("loop-color", node, style, mLoopColour, shared);
    mSupportEmptyLoop = GetBoolAttribute("support-empty-loop", node, style, mSupportEmptyLoop, k);
    mLoopOnLastPoint = GetBoolAttribute("loop-on-last-point", node, style, mLoopOnLastPoint, k);
    mPinLineSize = GetAttributeValue<float>("pin-line-size", node, style, mPinLineSize, k, kMax);
}

void LooperPinAttributes::PaintLoop(const LooperPin& start, const LooperPin& end, juce::Graphics& g, float h,
                                    float o) const
{
    const float s = static_cast<float>(start.getX());
    const float w = static_cast<float>(start.getWidth());
    const float p = static_cast<float>(start.getHeight());
    const float e = static_cast<float>(end.getX());
    // The loop's right edge is the end pin's right side: with pins 6 wide at 10 and 50, the band
    // spans 10 to 56. The maximum keeps the width from going negative when the end pin lies far
    // left of the start.
    const float r = std::max(e + w, s);
    g.setColour(mLoopColour);
    g.fillRect(s, p / 2.0f + o, r - s, h);
    g.setColour(mPinColour);
    g.drawLine(s, o, s, 2.0f * o + h, mPinLineSize);
    g.drawLine(r, o, r, 2.0f * o + h, mPinLineSize);
    juce::Path markers;
    // The start marker points right from the left line and the end marker points left from the
    // right line, both into the loop.
    markers.addTriangle(s, o, s + w, o + p / 2.0f, s, o + p);
    markers.addTriangle(r, o, r, o + p, r - w, o + p / 2.0f);
    g.fillPath(markers);
}

}  // namespace Korvane::JuceKorvaneLib
