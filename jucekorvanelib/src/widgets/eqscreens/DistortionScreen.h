#pragma once
// The transfer curve of a distortion: a soft-clipping S-curve whose
// steepness follows the drive parameter, over a background split into four
// quarters by a cross of gaps.
#include <string>

#include "jucekorvanelib/DeclarativeUI/IViewControlled.h"

namespace Korvane::JuceKorvaneLib {

class DistortionScreen : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled
{
public:
    static DistortionScreen* Create(const XmlNode* node, const std::string& title, DeclarativeUI::SShared& shared);

    DistortionScreen(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator, int paramId);
    ~DistortionScreen() override;

    // The steepness of the curve at a drive value.
    static float Steepness(float drive);
    // The curve's height at column x of a W x H screen with line width e.
    static float CurveY(int x, float W, float H, float e, float k);

    void PaintContent(juce::Graphics& g) override;
    void UpdateChildrenBounds() override;
    void UpdateViewFromModel(int paramId) override;

    float GetDrive() const { return mDrive; }
    float GetLineWidth() const { return mLineWidth; }

    using IViewControlled::RegisterSignalImpl;
    using IViewControlled::RegisterSlotImpl;
    bool RegisterSignalImpl(const std::string& name) override { return SmartComponent::RegisterSignalImpl(name); }
    bool RegisterSlotImpl(const std::string& name) override { return SmartComponent::RegisterSlotImpl(name); }

private:
    void ReadDrive();

    float mLineWidth = 3.0f;
    float mDrive = 0.0f;
    int mParamId{};
};

}  // namespace Korvane::JuceKorvaneLib
