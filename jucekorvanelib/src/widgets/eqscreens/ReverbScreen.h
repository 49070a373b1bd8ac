#pragma once
// A small display of a reverb: a wire-frame box in perspective whose size
// follows the first parameter and whose faces are tinted by the second.
#include <string>
#include <vector>

#include "jucekorvanelib/DeclarativeUI/IViewControlled.h"

namespace Korvane::JuceKorvaneLib {

class ReverbScreen : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled
{
public:
    static constexpr std::size_t kParamCount = 2;

    // "reverb-screen": a list shorter than two entries is refused.
    static ReverbScreen* Create(const XmlNode* node, const std::string& title, DeclarativeUI::SShared& shared);

    ReverbScreen(const std::string& name, uint32_t colour, DeclarativeUI::IParameterControllerGenerator* generator,
                 const std::vector<int>& ids);

    // The box of a W x H screen at size s0: the front and back faces.
    struct Box
    {
        juce::Rectangle<int> front, back;
    };
    static Box BoxOf(int W, int H, float s0);
    // The faces' alpha at tint s1.
    static uint8_t FaceAlpha(float s1);

    void PaintContent(juce::Graphics& g) override;
    void UpdateViewFromModel(int paramId) override;

    float GetSize() const { return mSize; }
    float GetTint() const { return mTint; }

    using IViewControlled::RegisterSignalImpl;
    using IViewControlled::RegisterSlotImpl;
    bool RegisterSignalImpl(const std::string& name) override { return SmartComponent::RegisterSignalImpl(name); }
    bool RegisterSlotImpl(const std::string& name) override { return SmartComponent::RegisterSlotImpl(name); }

private:
    void ReadValues();

    uint32_t mColour{};
    float mSize = 0, mTint = 0;
    std::vector<int> mIds;
};

}  // namespace Korvane::JuceKorvaneLib
