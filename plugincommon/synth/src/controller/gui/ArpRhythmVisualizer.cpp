/*
 * Draws one ring per arpeggiator with a fading tail behind its current position, and lets the user
 * toggle the steps placed around the selected ring. Parameter changes enter through
 * UpdateViewFromModel, which stores positions, enable and solo flags and starts step flashes; a
 * timer then fades the flashes. Circles and hit areas are cached in mSteps: whatever alters them
 * sets mGeometryDirty, and RebuildGeometry runs lazily before painting or hit testing. A click is
 * remembered on mouse down and changes the pattern on mouse up.
 */
#include "plugincommon/synth/controller/gui/ArpRhythmVisualizer.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "basictools/math/ArithmeticExpression.h"
#include "basictools/CException.h"
#include "jucekorvanelib/DeclarativeUI/ParametersAttributes.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilderUtils.h"
#include "jucekorvanelib/Utils/XMLUtils.h"
#include "jucekorvanelib/graphics/AColour.h"
#include "plugincommon/synth/controller/gui/AngularGradient.h"

namespace Korvane::PluginCommon {

namespace {

using JuceKorvaneLib::XmlNode;
using JuceKorvaneLib::DeclarativeUI::ParamList;
using JuceKorvaneLib::DeclarativeUI::SShared;

constexpr const char* kRhythmSource = "plugincommon/synth/src/controller/gui/ArpRhythmVisualizer";
constexpr float kPi = juce::MathConstants<float>::pi;

// The order matters: UpdateViewFromModel turns a role into an arpeggiator index by subtracting the
// first role of its group, so each group must stay together and run from 1 to 4.
const std::vector<std::string>& RhythmExpectedNames()
{
    static const std::vector<std::string> names{
        "current-step-1", "current-step-2", "current-step-3", "current-step-4", "enable-arp-1",
        "enable-arp-2",   "enable-arp-3",   "enable-arp-4",   "solo-arp-1",     "solo-arp-2",
        "solo-arp-3",     "solo-arp-4"};
    return names;
}

}  // namespace

ArpRhythmVisualizer::ArpRhythmVisualizer(const std::string& name,
                                         JuceKorvaneLib::DeclarativeUI::IParameterControllerGenerator* generator,
                                         const ParamList& list)
    : RhythmicPatternEditor(name, generator, list, RhythmExpectedNames())
{
}

ArpRhythmVisualizer::~ArpRhythmVisualizer()
{
    stopTimer();
}

ArpRhythmVisualizer* ArpRhythmVisualizer::Create(const XmlNode* node, const std::string& name, SShared& shared)
{
    ParamList list(JuceKorvaneLib::DeclarativeUI::GetParametersAttributes(node, name, shared));
    // Held by a unique_ptr until the end, so that an exception from a missing parameter or a bad
    // attribute frees the widget. The caller takes over the released pointer.
    auto widget = std::make_unique<ArpRhythmVisualizer>(name, shared.mControllerGenerator, list);
    widget->ThrowIfMissingParam(name, kPattern);
    widget->ThrowIfMissingParam(name, kLength);
    widget->ReadAttributes(node, shared);
    return widget.release();
}

void ArpRhythmVisualizer::ReadAttributes(const XmlNode* node, SShared& shared)
{
    const XmlNode* style = shared.GetStyle(node);
    const auto& constants = shared.mNumericConstants;
    mSelected = JuceKorvaneLib::GetAttributeValue<uint64_t>("index", node, style, 0, constants, UINT64_MAX);
    // Only four rails exist: another index would select a rail, its steps
    // and its flashes that nothing draws.
    if (mSelected >= kArpeggiators)
        throw CException(GetName() + ": index " + std::to_string(mSelected) + " names no arpeggiator (0 to 3)",
                         kRhythmSource, __LINE__);
    std::vector<std::string> sizes;
    JuceKorvaneLib::DeclarativeUI::GetStringListAttribute(shared, sizes, "circle-sizes", node, style, ",");
    if (JuceKorvaneLib::FindAttribute("circle-sizes", node, style) != nullptr) {
        // A given list replaces all the sizes: with "100,80" the last two rails get size 0, which
        // PaintContent skips. Entries past the fourth are ignored, and fractions are cut off, so
        // 80.7 becomes 80.
        mCircleSizes.fill(0.0f);
        for (std::size_t i = 0; i < sizes.size() && i < kArpeggiators; ++i)
            mCircleSizes[i] = static_cast<float>(std::trunc(ArithmeticExpression::Evaluate(sizes[i], constants)));
    }
    auto colour = [&](const char* attribute, juce::Colour& member) {
        if (const JuceKorvaneLib::XmlAttribute* a = JuceKorvaneLib::FindAttribute(attribute, node, style))
            member = JuceKorvaneLib::AColour::GetColourFromAttribute(a, shared);
    };
    colour("rail-color", mRailColour);
    colour("current-rail-color", mCurrentRailColour);
    colour("step-on-color", mStepOnColour);
    colour("step-off-color", mStepOffColour);
    colour("step-on-hover-color", mStepOnHoverColour);
    colour("step-off-hover-color", mStepOffHoverColour);
    colour("current-step-color", mCurrentStepColour);
    mStepSize = static_cast<float>(
        JuceKorvaneLib::GetAttributeValue<double>("step-size", node, style, 20.0, constants, 3.4028235e38));
    mGeometryDirty = true;
}

std::size_t ArpRhythmVisualizer::RoleOf(int paramId) const
{
    // kRoleCount stands for "no role". Without this test, an entry of -1 among the ids would
    // match.
    if (paramId == -1)
        return kRoleCount;
    const auto& ids = GetOrderedIds();
    for (std::size_t i = 0; i < ids.size() && i < kRoleCount; ++i)
        if (ids[i] == paramId)
            return i;
    return kRoleCount;
}

// An arpeggiator must be enabled, and also soloed as soon as any solo flag is set. The flags of
// disabled arpeggiators count too: with 0 and 1 enabled and only 2 soloed, none is active.
bool ArpRhythmVisualizer::IsActive(std::size_t arp) const
{
    if (arp >= kArpeggiators || mEnabled[arp] == 0)
        return false;
    const bool anySolo = std::any_of(mSolo.begin(), mSolo.end(), [](uint8_t s) { return s != 0; });
    return mSolo[arp] != 0 || !anySolo;
}

void ArpRhythmVisualizer::UpdateViewFromModel(int paramId)
{
    RhythmicPatternEditor::UpdateViewFromModel(paramId);
    const std::size_t role = RoleOf(paramId);
    if (role == kPattern || role == kLength) {
        mGeometryDirty = true;
        repaint();
        return;
    }
    if (role >= kRoleCount)
        return;
    const float value = GetParameterController(paramId)->GetValue();
    if (role < kEnableArp1) {
        const std::size_t arp = role - kCurrentStep1;
        std::vector<float>& history = mHistory[arp];
        // The history holds the positions of the current pass only. A value that falls back, say
        // from 0.94 to 0, or reaches 1 starts a new one; otherwise the oldest entry makes room
        // once kHistory values are stored.
        if (!history.empty() && (value < history.back() || value >= 1.0f))
            history.clear();
        else if (history.size() == kHistory)
            history.erase(history.begin());
        history.push_back(value);
        const float scaled = value * 16.0f;
        // Checked before the cast, since converting a negative float to an unsigned integer is
        // undefined. It keeps the step within 0 to 15; a value of 0.3 scales to 4.8 and gives step
        // 4.
        if (scaled >= 0.0f && scaled < 16.0f) {
            const auto step = static_cast<uint32_t>(scaled);
            // Several positions can fall within one step; only the first of them starts the flash,
            // so that the later ones don't hold it at full strength.
            if (step != mLastFlashed && arp == mSelected) {
                mSteps[step].flash = 1.0f;
                mLastFlashed = step;
                if (!isTimerRunning())
                    startTimer(kFlashPeriodMs);
            }
        }
    } else if (role < kSoloArp1) {
        mEnabled[role - kEnableArp1] = value == 1.0f ? 1 : 0;
    } else {
        mSolo[role - kSoloArp1] = value == 1.0f ? 1 : 0;
    }
    repaint();
}

void ArpRhythmVisualizer::timerCallback()
{
    bool flashing = false;
    for (Step& step : mSteps)
        if (step.flash > 0.0f) {
            // Set before the subtraction, so the tick that uses up the last flash still repaints.
            // The tick after it finds nothing left and stops the timer.
            flashing = true;
            step.flash -= kFlashStep;
        }
    if (!flashing) {
        stopTimer();
        return;
    }
    // The flash also enters the circles' diameter, so a repaint alone would show the old size.
    mGeometryDirty = true;
    repaint();
}

void ArpRhythmVisualizer::UpdateChildrenBounds()
{
    RhythmicPatternEditor::UpdateChildrenBounds();
    mGeometryDirty = true;
}

void ArpRhythmVisualizer::PaintBeforeContent()
{
    if (mGeometryDirty)
        RebuildGeometry();
}

// Lays out the steps at sixteenths of a turn, clockwise from twelve o'clock, on the selected ring.
// GetPattern()[0] is the number of steps and the flags follow from index 1. Only steps within that
// length get a circle, but each of the kSteps positions gets a hit area.
void ArpRhythmVisualizer::RebuildGeometry()
{
    mGeometryDirty = false;
    const float scale = GetScaleFactor();
    const float cx = static_cast<float>(getWidth() / 2);
    const float cy = static_cast<float>(getHeight() / 2);
    const float d = scale * mCircleSizes[mSelected];
    const float e = d / 2.0f;
    const float h = scale * mStepSize;
    const std::size_t length = std::min<std::size_t>(GetPattern()[0], kSteps);
    const bool active = IsActive(mSelected);
    // The hit band reaches one step size to either side of the ring. With d = 200 and h = 20, its
    // outer diameter is 240 and its inner proportion 80 / 120, about 0.67.
    const float l = 2.0f * h + d;
    const float inner = e + h != 0.0f ? (e - h) / (e + h) : 0.0f;
    for (std::size_t k = 0; k < kSteps; ++k) {
        Step& step = mSteps[k];
        const float m = static_cast<float>(k) * kPi / 8.0f;
        step.circle.clear();
        if (k < length) {
            const float on = GetPattern()[1 + k] == 1 ? 1.0f : 0.0f;
            // A full flash widens the circle by 0.2 h on each side: h = 20 gives grow = 4 and a
            // diameter of 28. Steps that are off, or an inactive arpeggiator, keep the plain size.
            const float grow = active ? on * step.flash * h * 0.2f : 0.0f;
            const float diameter = std::max(h + 2.0f * grow, 0.0f);
            step.circle.addEllipse(cx + e * std::sin(m) - diameter / 2.0f, cy - e * std::cos(m) - diameter / 2.0f,
                                   diameter, diameter);
        }
        step.hitArea.clear();
        // Half a step to either side of m, so neighbouring sectors meet without a gap. The clamp
        // covers a step size larger than the ring's radius, where the inner proportion would be
        // negative.
        step.hitArea.addPieSegment(cx - l / 2.0f, cy - l / 2.0f, l, l, m - kPi / 16.0f, m + kPi / 16.0f,
                                   std::clamp(inner, 0.0f, 1.0f));
    }
}

float ArpRhythmVisualizer::TailLength(std::size_t arp) const
{
    const std::vector<float>& history = mHistory[arp];
    // Without a tail the length is tiny rather than zero, which keeps the middle stop of RailStops
    // just below 1 and leaves practically the whole ring in the rail's colour.
    if (!IsActive(arp) || history.size() < 2)
        return 1.1920929e-7f;
    // Adds up the advances between stored positions: 0, 0.0625 and 0.125 give a tail of 0.125, an
    // eighth of a turn.
    float t = 0.0f;
    for (std::size_t i = 1; i < history.size(); ++i) {
        const float step = history[i] - history[i - 1];
        t += step < 0.0f ? step + 1.0f : step;
    }
    return t;
}

std::array<std::pair<float, juce::Colour>, 3> ArpRhythmVisualizer::RailStops(std::size_t arp) const
{
    const bool selected = arp == mSelected;
    const juce::Colour rail = selected ? mCurrentRailColour : mRailColour;
    const float alpha = std::min(255.0f, std::round(static_cast<float>(mCurrentStepColour.getAlpha()) *
                                                    (selected ? 1.0f : 0.5f)));
    const juce::Colour head = mCurrentStepColour.withAlpha(static_cast<uint8_t>(alpha));
    float t = TailLength(arp);
    juce::Colour stop = rail;
    if (t > 1.0f) {
        stop = head.interpolatedWith(rail, 1.0f / t);
        t = 1.0f;
    }
    // The gradient's zero direction is the current position and proportions grow clockwise, so the
    // end of the turn lies just behind that position. A tail of 0.125 fades in from 0.875 to 1,
    // and the hard edge where the turn closes forms its head.
    return {{{0.0f, rail}, {1.0f - t, stop}, {1.0f, head}}};
}

void ArpRhythmVisualizer::PaintContent(juce::Graphics& g)
{
    const float scale = GetScaleFactor();
    const juce::Point<float> centre(static_cast<float>(getWidth()) / 2.0f, static_cast<float>(getHeight()) / 2.0f);
    for (std::size_t k = 0; k < kArpeggiators; ++k) {
        const float b = scale * mCircleSizes[k];
        if (!(b > 0.0f))
            continue;
        AngularGradient gradient;
        gradient.centre = centre;
        // Positions are shares of a turn: a last value of 0.25 puts the head at three o'clock.
        gradient.zeroAngle = IsActive(k) && !mHistory[k].empty() ? mHistory[k].back() * 2.0f * kPi : 0.0f;
        const auto stops = RailStops(k);
        gradient.stops.assign(stops.begin(), stops.end());
        gradient.FillRing(g, b / 2.0f, scale * (k == mSelected ? 6.0f : 4.0f));
    }
    const std::size_t length = std::min<std::size_t>(GetPattern()[0], kSteps);
    const bool active = IsActive(mSelected);
    for (std::size_t k = 0; k < length; ++k) {
        const bool hovered = mHovered && mHover == k;
        juce::Colour fill;
        if (GetPattern()[1 + k] == 1) {
            fill = hovered ? mStepOnHoverColour : mStepOnColour;
            if (active) {
                const float f = mSteps[k].flash;
                // The curve (2 - f) f fades slowly at first: at f = 0.5 the fill still has 0.75 of
                // the current step colour.
                fill = fill.interpolatedWith(mCurrentStepColour, (2.0f - f) * f);
            }
        } else {
            fill = hovered ? mStepOffHoverColour : mStepOffColour;
        }
        g.setColour(fill);
        g.fillPath(mSteps[k].circle);
        g.setColour(mStepOnColour);
        g.strokePath(mSteps[k].circle, juce::PathStrokeType(scale * 2.0f));
    }
}

int ArpRhythmVisualizer::StepAt(juce::Point<float> p) const
{
    for (std::size_t k = 0; k < kSteps; ++k)
        if (mSteps[k].hitArea.contains(p))
            return static_cast<int>(k);
    return -1;
}

// Only the band of hit areas takes the mouse; the middle and the corners don't. A hit test can
// come before the next paint, so stale areas are rebuilt here as well.
bool ArpRhythmVisualizer::hitTest(int x, int y)
{
    if (mGeometryDirty)
        RebuildGeometry();
    return StepAt({static_cast<float>(x), static_cast<float>(y)}) != -1;
}

void ArpRhythmVisualizer::mouseMove(const juce::MouseEvent& e)
{
    if (e.mods.isAnyMouseButtonDown())
        return;
    const int step = StepAt(e.position);
    const bool hovered = step != -1;
    // Off the band the old index is kept, so further moves there compare equal and cause no
    // repaint.
    const auto index = hovered ? static_cast<uint32_t>(step) : mHover;
    if (hovered != mHovered || index != mHover) {
        mHovered = hovered;
        mHover = index;
        repaint();
    }
}

void ArpRhythmVisualizer::mouseExit(const juce::MouseEvent&)
{
    if (mHovered) {
        mHovered = false;
        repaint();
    }
}

void ArpRhythmVisualizer::mouseDown(const juce::MouseEvent& e)
{
    const int step = StepAt(e.position);
    mPressed = step != -1;
    mPress = mPressed ? static_cast<uint32_t>(step) : 0;
}

// Toggles the step that was pressed, wherever the button is released.
void ArpRhythmVisualizer::mouseUp(const juce::MouseEvent&)
{
    if (!mPressed)
        return;
    mPressed = false;
    auto& pattern = EditPattern();
    uint8_t& flag = pattern[1 + mPress];
    // A flag other than 1 counts as off, as in painting, and so turns to 1.
    flag = flag == 1 ? 0 : 1;
    // Steps past the length can be clicked too, but their change stays in the edited pattern
    // without a write: with length 8, toggling index 10 doesn't call WritePattern.
    if (mPress < pattern[0])
        WritePattern();
    mGeometryDirty = true;
    repaint();
}

}  // namespace Korvane::PluginCommon
