/*
 * Paints a knob as a full ring with a short arc on it that moves with the value. SetViewAttributes
 * lets SoftKnob read the common attributes, then adds the thumb's angle and its placement.
 * PaintContent turns the angle into a share of the ring's sweep and asks ThumbStart where the arc
 * begins.
 */
#include "jucekorvanelib/widgets/sliders/views/SlidingKnob.h"

#include <limits>

#include "basictools/CException.h"

namespace Korvane::JuceKorvaneLib {

// Out of line, so that the composed slider classes do not inline it.
SlidingKnob::~SlidingKnob() = default;

namespace {
constexpr const char* kSlidingKnobSource = "jucekorvanelib/src/widgets/sliders/views/SlidingKnob";
}

float SlidingKnob::ThumbStart(float v) const
{
    // The thumb's size as a fraction of the whole sweep: an angle of 0.3 on a sweep of 3.0 gives
    // 0.1.
    const float e = mThumbAngle / (mAngle + mLeftAngle);
    switch (mThumbPosition) {
    case kCentered:
        return v - e / 2.0f;
    case kLeft:
        return v - e;
    case kRight:
        return v;
    default:
        // The standard placement scales the start so that the thumb stays within the ring: with e
        // = 0.1 it runs from 0 to 0.9. At a value of 1 the centred thumb starts at 0.95, the left
        // one at 0.9 and the right one at 1.
        return v - e * v;
    }
}

void SlidingKnob::PaintContent(juce::Graphics& g)
{
    mShadowCache.DropUnused();
    float v = GetEntries().empty() ? 0.0f : GetParameterController(GetPaintedParamId())->GetValue();
    if (mReverse)
        v = 1.0f - v;
    // Track, thumb and overlay are painted in this order, so the overlay also covers the thumb.
    DrawRingArc(g, 0.0f, 1.0f, GetBackground().GetColour(), 1.0f, mRingThickness, true, 1.0f, 0.0f, true,
                std::nullopt, false);
    const float e = mThumbAngle / (mAngle + mLeftAngle);
    DrawRingArc(g, ThumbStart(v), e, GetForeground().GetColour(), 1.0f, mRingThickness, true, 1.0f, 0.0f, true,
                std::nullopt, false);
    const juce::Colour overlay = OverlayColour();
    if (overlay.getAlpha() != 0)
        DrawRingArc(g, 0.0f, 1.0f, overlay, 1.0f, mRingThickness, true, 1.0f, 0.0f, true, std::nullopt, false);
}

void SlidingKnob::SetViewAttributes(const XmlNode* node, SShared& shared)
{
    SoftKnob::SetViewAttributes(node, shared);
    const std::string name = GetComponentName();
    // Checked after SoftKnob has read its attributes; a single sliding thumb has no two-sided
    // form.
    if (mBipolar)
        throw CException(name + ": SlidingKnob can't be bipolar.", kSlidingKnobSource, __LINE__);
    const XmlNode* style = shared.GetStyle(node);
    mThumbAngle = GetAttributeValue<float>("thumb-angle", node, style, mThumbAngle, shared.mNumericConstants,
                                           std::numeric_limits<float>::max());
    // An absent attribute keeps the current placement. The match is exact, so "Left" is refused
    // like any unknown word.
    if (const XmlAttribute* a = FindAttribute("thumb-position", node, style)) {
        const std::string v =
            shared.ResolveText(std::string_view(a->value(), a->value_size()), shared.mStringConstants);
        if (v == "standard")
            mThumbPosition = kStandard;
        else if (v == "centered")
            mThumbPosition = kCentered;
        else if (v == "left")
            mThumbPosition = kLeft;
        else if (v == "right")
            mThumbPosition = kRight;
        else
            throw CException(name + ": thumb-position unknown: '" + v + "'.", kSlidingKnobSource, __LINE__);
    }
}

const AttributeDescriptionMap& SlidingKnob::GetAttributeDescriptions() const
{
    // One map serves all instances, and its defaults repeat the member initialisers.
    static const AttributeDescriptionMap map = [this] {
        AttributeDescriptionMap m = SoftKnob::GetAttributeDescriptions();
        m.name = std::string(kViewName);
        m.AddMemberFloat<SlidingKnob>("thumb-angle", &SlidingKnob::mThumbAngle, 0.15707964f);
        m.AddMemberInt<SlidingKnob>("thumb-position", &SlidingKnob::mThumbPosition, 0);
        return m;
    }();
    return map;
}

}  // namespace Korvane::JuceKorvaneLib
