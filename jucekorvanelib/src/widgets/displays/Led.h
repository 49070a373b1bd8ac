#pragma once
// A light that follows one parameter's normalized value: an image drawn with
// the value as its opacity, or, without an image, a square of the foreground
// colour inset in the background colour, as opaque as the value.
#include <string>

#include "jucekorvanelib/DeclarativeUI/IViewControlled.h"

namespace Korvane::JuceKorvaneLib {

class Led : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled
{
public:
    // The inset of the light on every side, as a share of the width.
    static constexpr float kInset = 0.15f;

    Led(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator, int paramId);

    // "led": "param", and the optional "image" of the element itself.
    static Led* Create(const XmlNode* node, const std::string& name, DeclarativeUI::SShared& shared);

    // The light's alpha for a value: 0 at or below 0, 255 at or above 1.
    static uint8_t AlphaFor(float value);

    bool HasValue() const { return mHasValue; }

    void UpdateViewFromModel(int paramId) override;
    void PaintContent(juce::Graphics& g) override;

    using IViewControlled::RegisterSignalImpl;
    using IViewControlled::RegisterSlotImpl;
    bool RegisterSignalImpl(const std::string& name) override { return SmartComponent::RegisterSignalImpl(name); }
    bool RegisterSlotImpl(const std::string& name) override { return SmartComponent::RegisterSlotImpl(name); }

private:
    int mParamId = 0;
    bool mHasValue = false;
};

}  // namespace Korvane::JuceKorvaneLib
