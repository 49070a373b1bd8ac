/*
 * Builds a round icon from its XML description and keeps its glyph and circle colours in step with
 * the status of one item. UpdateStatus and SetCopyMode change the status, and ApplyColours turns
 * it into a colour pair that is both shown and stored as the resting colours. Hovering and pulsing
 * paint over that pair without storing their own colours, so a finished pulse can put the resting
 * pair back. StartHighlight starts the timer, and timerCallback stops it after three cycles. With
 * show-on-copy set, status changes also show and hide the icon.
 */
#include "jucekorvanelib/widgets/lists/CopyIcon.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>

#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/graphics/AColour.h"

namespace Korvane::JuceKorvaneLib {

using DeclarativeUI::SmartComponent;
using DeclarativeUI::SShared;

namespace {

// The resolved text of an attribute; empty when absent.
std::string ResolvedAttribute(const char* name, const XmlNode* node, const XmlNode* style, const SShared& shared)
{
    const XmlAttribute* a = FindAttribute(name, node, style);
    return a != nullptr ? shared.ResolveText(std::string_view(a->value(), a->value_size()), shared.mStringConstants)
                        : std::string();
}

uint8_t Channel(uint8_t from, uint8_t to, float x)
{
    return static_cast<uint8_t>(std::lround(static_cast<float>(from) + (static_cast<float>(to) - from) * x));
}

}  // namespace

SmartComponent* CopyIcon::Create(const XmlNode* node, const std::string& title, SShared& shared)
{
    const XmlNode* style = shared.GetStyle(node);
    auto colour = [&](const char* name) {
        return AColour::GetColourAttribute(name, node, style, juce::Colour(), shared);
    };
    // Only text that atoi reads as 1 switches these two on: "1" does, while "true" or an absent
    // attribute gives 0.
    const bool hover = std::atoi(ResolvedAttribute("hover", node, style, shared).c_str()) == 1;
    const bool showOnCopy = std::atoi(ResolvedAttribute("show-on-copy", node, style, shared).c_str()) == 1;
    const double index = GetAttributeValue<double>("index", node, style, 1.0, shared.mNumericConstants,
                                                   static_cast<double>(std::numeric_limits<int>::max()));
    // Truncation drops a fraction, so 2.9 becomes 2. The unique_ptr owns the icon until the
    // release at the end, so an exception while a later attribute is read does not leak it.
    auto icon = std::make_unique<CopyIcon>(title, static_cast<int>(std::trunc(index)), hover, showOnCopy);
    icon->SetColours(colour("default-color"), colour("selected-color"), colour("active-color"),
                     colour("default-circle-color"), colour("active-circle-color"));
    icon->SetHoverColour(AColour::GetColourAttribute("hover-color", node, style, juce::Colour(kNoColour), shared));
    icon->SetStandardLook(GetBoolAttribute("sc-style", node, style, false, shared.mNumericConstants));
    icon->SetTooltips(ResolvedAttribute("tooltip-copy", node, style, shared),
                      ResolvedAttribute("tooltip-paste", node, style, shared));
    return icon.release();
}

CopyIcon::CopyIcon(const std::string& title, int index, bool hoverEffect, bool showOnCopy)
    : SmartComponent(title), mIndex(index), mHoverEffect(hoverEffect), mShowOnCopy(showOnCopy)
{
    RegisterSlot<void(int, int)>("UpdateStatus", [this](int item, int status) { UpdateStatus(item, status); });
}

CopyIcon::~CopyIcon()
{
    stopTimer();
}

// Truncates rather than rounds and leaves alpha alone: 200 * 0.7692308 is about 153.8 and becomes
// 153.
juce::Colour CopyIcon::Darkened(juce::Colour colour)
{
    auto part = [](uint8_t v) { return static_cast<uint8_t>(static_cast<float>(v) * 0.7692308f); };
    return juce::Colour(part(colour.getRed()), part(colour.getGreen()), part(colour.getBlue()), colour.getAlpha());
}

juce::Colour CopyIcon::Interpolated(juce::Colour a, juce::Colour b, float x)
{
    return juce::Colour(Channel(a.getRed(), b.getRed(), x), Channel(a.getGreen(), b.getGreen(), x),
                        Channel(a.getBlue(), b.getBlue(), x), Channel(a.getAlpha(), b.getAlpha(), x));
}

void CopyIcon::SetColours(juce::Colour defaultColour, juce::Colour selected, juce::Colour active,
                          juce::Colour defaultCircle, juce::Colour activeCircle)
{
    mDefaultColour = defaultColour;
    mSelectedColour = selected;
    mActiveColour = active;
    mDefaultCircleColour = defaultCircle;
    // Both circles come from the same colour, so statuses 1 and 3 can differ in the glyph only.
    mSelectedCircleColour = Darkened(activeCircle);
    mActiveCircleColour = Darkened(activeCircle);
}

void CopyIcon::SetTooltips(const std::string& copy, const std::string& paste)
{
    // The texts are taken as a pair or not at all. While they are empty, SetCopyMode only records
    // the mode and leaves tooltip and status alone.
    if (copy.empty() || paste.empty())
        return;
    mCopyTooltip = copy;
    mPasteTooltip = paste;
    SetTooltipText(mCopyTooltip);
}

void CopyIcon::Apply(juce::Colour glyph, juce::Colour circle)
{
    SetTextColour(glyph);
    SetBackgroundColour(circle);
}

// A status outside 0 to 3 leaves both colours default-constructed, which in JUCE is transparent
// black. The pair is stored as well as shown, because timerCallback starts its blend from it and
// returns to it.
void CopyIcon::ApplyColours()
{
    juce::Colour glyph;
    juce::Colour circle;
    switch (mStatus) {
    case 0:
        glyph = mDefaultColour;
        circle = mDefaultCircleColour;
        break;
    case 1:
        glyph = mSelectedColour;
        circle = mSelectedCircleColour;
        break;
    case 2:
        glyph = mDefaultColour;
        circle = mHoverEffect ? mHoverColour : mDefaultCircleColour;
        break;
    case 3:
        glyph = mActiveColour;
        circle = mActiveCircleColour;
        break;
    default:
        break;
    }
    Apply(glyph, circle);
    mCurrentColour = glyph;
    mCurrentCircleColour = circle;
}

// item counts from 0 and mIndex from 1, so an icon with index 3 answers to item 2 and ignores the
// rest.
void CopyIcon::UpdateStatus(int item, int status)
{
    if (item + 1 != mIndex)
        return;
    // Visibility depends on the step into or out of status 3, so this has to run before mStatus is
    // overwritten. A repeated 3 changes nothing, and in paste mode the icon stays visible when its
    // item leaves status 3.
    if (mShowOnCopy) {
        if (mStatus != 3 && status == 3)
            Show();
        else if (mCopyMode != 1 && mStatus == 3 && status != 3)
            Hide();
    }
    mStatus = status;
    ApplyColours();
    repaint();
}

// The tests on mCopyMode see the previous mode, because the new one is stored last. Going to mode
// 0 also resets the status to 0, whereas mode 1 keeps it and uses it to choose the tooltip.
void CopyIcon::SetCopyMode(int mode)
{
    if (!mCopyTooltip.empty() && mode == 0) {
        if (mShowOnCopy && mCopyMode != 1 && mStatus == 3)
            Hide();
        mStatus = 0;
        ApplyColours();
        repaint();
        SetTooltipText(mCopyTooltip);
    } else if (!mPasteTooltip.empty() && mode == 1) {
        SetTooltipText(mStatus == 3 ? std::string("Cancel Copy/Paste") : mPasteTooltip);
    }
    mCopyMode = mode;
}

// The step and cycle counters are not reset here, so a call during a pulse lets it run on instead
// of starting it over.
void CopyIcon::StartHighlight()
{
    mPulsing = true;
    startTimer(kPulsePeriodMs);
}

// ApplyColours comes first because it sets the circle too and would otherwise wipe out the hover
// colour. The hover colour is not stored, so mouseExit gets the status colours back with
// ApplyColours alone.
void CopyIcon::mouseEnter(const juce::MouseEvent& e)
{
    if (mHoverEffect) {
        ApplyColours();
        SetBackgroundColour(mHoverColour);
    }
    SmartComponent::mouseEnter(e);
}

void CopyIcon::mouseExit(const juce::MouseEvent& e)
{
    if (mHoverEffect)
        ApplyColours();
    SmartComponent::mouseExit(e);
}

void CopyIcon::timerCallback()
{
    if (!mPulsing) {
        stopTimer();
        return;
    }
    // The step is read before it is raised, so a cycle blends from x = 0 through 0.04 up to 1.0 at
    // step 25, which makes 26 ticks.
    double x = mPulseStep * 0.04;
    ++mPulseStep;
    if (x >= 1.0) {
        x = 1.0;
        ++mPulseCycles;
        mPulseStep = 0;
    }
    // An active item already rests on the active colours, so its pulse starts from the selected
    // ones to have something to blend.
    const bool active = mStatus == 3;
    const juce::Colour glyph = active ? mSelectedColour : mCurrentColour;
    const juce::Colour circle = active ? mSelectedCircleColour : mCurrentCircleColour;
    Apply(Interpolated(glyph, mActiveColour, static_cast<float>(x)),
          Interpolated(circle, mActiveCircleColour, static_cast<float>(x)));
    // The third cycle's last tick puts the resting colours back before it repaints. An icon that
    // shows only while copying is hidden again here, unless its item is active or paste mode is
    // on.
    if (mPulseCycles >= 3) {
        stopTimer();
        mPulseCycles = 0;
        Apply(mCurrentColour, mCurrentCircleColour);
        if (mShowOnCopy && mStatus != 3 && mCopyMode != 1)
            Hide();
    }
    repaint();
}

juce::Colour CopyIcon::GetCircleColour() const
{
    return GetBackground().GetColour();
}

void CopyIcon::PaintContent(juce::Graphics& g)
{
    if (mStandardLook) {
        SmartComponent::PaintContent(g);
        return;
    }
    // The circle leaves an eighth of the size free on each side: a 40 by 40 icon gets a 30 by 30
    // circle at (5, 5). The text is drawn afterwards so that it lies on top.
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    g.setColour(GetCircleColour());
    g.fillEllipse(0.125f * w, 0.125f * h, 0.75f * w, 0.75f * h);
    DrawText(g);
}

}  // namespace Korvane::JuceKorvaneLib
