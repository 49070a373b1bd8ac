/*
 * Shows one parameter as a clock hand with a fading trail of its recent positions.
 * UpdateViewFromModel turns each value into an angle at the front of mAngles and asks for a
 * repaint; PaintContent then reads that list, newest first, without changing it. Create picks the
 * parameter, and passes -1 when no id is listed.
 */
#include "jucekorvanelib/widgets/meters/LiveClock.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "jucekorvanelib/DeclarativeUI/ParametersAttributes.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"

namespace Korvane::JuceKorvaneLib {

namespace {
constexpr float kClockTwoPi = 6.2831855f;
}

LiveClock* LiveClock::Create(const XmlNode* node, const std::string& title, DeclarativeUI::SShared& shared)
{
    const DeclarativeUI::ParametersAttributes params = DeclarativeUI::GetParametersAttributes(node, title, shared);
    const std::vector<int32_t> ids = params.List();
    // Only the first listed id is used. release() hands the raw pointer to the caller, who then
    // owns it.
    return std::make_unique<LiveClock>(title, shared.mControllerGenerator, ids.empty() ? -1 : ids.front()).release();
}

LiveClock::LiveClock(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator, int paramId)
    : SmartComponent(name), IViewControlled(generator, paramId, this)
{
}

LiveClock::~LiveClock() = default;

void LiveClock::UpdateViewFromModel(int paramId)
{
    DeclarativeUI::IParameterController* p = GetParameterController(paramId);
    if (p == nullptr)
        return;
    const float a = p->GetValue() * kClockTwoPi;
    mAngles.push_front(a);
    if (mAngles.size() > kAngles)
        mAngles.pop_back();
    // An angle smaller than the last one counts as passing twelve, so the older angles move back
    // one turn to stay behind the new one. After 0.95 then 0.05, 5.97 becomes -0.31 and the sweep
    // runs forward to 0.31 instead of back round the dial.
    if (mAngles.size() >= 2 && mAngles[1] > a)
        for (std::size_t i = 1; i < mAngles.size(); ++i)
            mAngles[i] -= kClockTwoPi;
    repaint();
}

void LiveClock::PaintContent(juce::Graphics& g)
{
    const float W = static_cast<float>(getWidth()), H = static_cast<float>(getHeight());
    const float cx = W / 2.0f, cy = H / 2.0f, B = 0.1f * W, T = 0.11f * W;
    const juce::Colour bg = GetBackground().GetColour(), fg = GetForeground().GetColour();
    g.setColour(bg);
    g.fillEllipse(0.0f, 0.0f, W, H);
    const auto darker = [](juce::uint8 c) { return static_cast<juce::uint8>(static_cast<float>(c) * 0.71428573f); };
    g.setColour(juce::Colour(darker(bg.getRed()), darker(bg.getGreen()), darker(bg.getBlue()), bg.getAlpha()));
    const juce::PathStrokeType stroke(T, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);
    {
        juce::Path mark;
        mark.startNewSubPath(cx, 1.0f);
        mark.lineTo(cx, cy);
        g.strokePath(mark, stroke);
    }
    const std::size_t n = mAngles.size();
    if (n == 0)
        return;
    // The oldest pair comes first, so newer and stronger segments are painted over older ones.
    // With n at 16 the opacity goes from 1/16 to 15/16 of the foreground's.
    for (std::size_t i = 1; i < n; ++i)
    {
        const float from = mAngles[n - i], to = mAngles[n - i - 1];
        juce::Path pie;
        pie.addPieSegment(B, B, W - 2.0f * B, H - 2.0f * B, from, to, 0.0f);
        const int alpha = std::min(255, juce::roundToInt(static_cast<float>(fg.getAlpha()) * static_cast<float>(i) /
                                                         static_cast<float>(n)));
        g.setColour(fg.withAlpha(static_cast<juce::uint8>(alpha)));
        g.fillPath(pie);
    }
    const float a = mAngles.front();
    juce::Path hand;
    hand.startNewSubPath(cx, cy);
    hand.lineTo(cx + std::sin(a) * (cx - B), cy - std::cos(a) * (cy - B));
    g.setColour(fg);
    g.strokePath(hand, stroke);
}

const AttributeDescriptionMap& LiveClock::GetAttributeDescriptions() const
{
    // Built once, on the first call, and shared by all instances, so nothing specific to one clock
    // may go into it.
    static const AttributeDescriptionMap map = [this] {
        AttributeDescriptionMap m = SmartComponent::GetAttributeDescriptions();
        m.name = "liveclock";
        return m;
    }();
    return map;
}

}  // namespace Korvane::JuceKorvaneLib
