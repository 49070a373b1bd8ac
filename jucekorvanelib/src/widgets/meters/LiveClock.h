#pragma once
// A running phase shown as a clock hand: the parameter's normalized value is
// an angle (one turn from 0 to 1, clockwise from twelve o'clock); the dial,
// a mark at twelve, the hand and a fading sweep over the last 16 angles.
#include <deque>
#include <string>

#include "jucekorvanelib/DeclarativeUI/IViewControlled.h"

namespace Korvane::JuceKorvaneLib {

class LiveClock : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled
{
public:
    static constexpr std::size_t kAngles = 16;

    static LiveClock* Create(const XmlNode* node, const std::string& title, DeclarativeUI::SShared& shared);
    LiveClock(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator, int paramId);
    ~LiveClock() override;

    void UpdateViewFromModel(int paramId) override;
    void PaintContent(juce::Graphics& g) override;
    // The component's table under the name "liveclock".
    const AttributeDescriptionMap& GetAttributeDescriptions() const override;

    const std::deque<float>& GetAngles() const { return mAngles; }

    using IViewControlled::RegisterSignalImpl;
    using IViewControlled::RegisterSlotImpl;
    bool RegisterSignalImpl(const std::string& name) override { return SmartComponent::RegisterSignalImpl(name); }
    bool RegisterSlotImpl(const std::string& name) override { return SmartComponent::RegisterSlotImpl(name); }

private:
    std::deque<float> mAngles;
};

}  // namespace Korvane::JuceKorvaneLib
