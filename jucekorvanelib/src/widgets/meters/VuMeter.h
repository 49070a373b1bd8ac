#pragma once
// The image-strip level meter: one parameter shown as a bar (a crop of a
// foreground image, one frame of an image strip, or a plain rectangle) with
// meter ballistics on a 40 ms timer: an instant rise, a linear fall to zero
// and an optional peak cursor that holds, then falls.
#include <string>

#include "jucekorvanelib/DeclarativeUI/ClockedTimer.h"
#include "jucekorvanelib/DeclarativeUI/IViewControlled.h"

namespace Korvane::JuceKorvaneLib {

// The meter curve: a linear amplitude to a position (0 at -70 dB, 0.5 at
// -20 dB, 1 at 0 dB, above 1 beyond).
float MeterCurve(float amplitude);

class VuMeter : public DeclarativeUI::SmartComponent,
                public DeclarativeUI::IViewControlled,
                public DeclarativeUI::ClockedTimer
{
public:
    static VuMeter* Create(const XmlNode* node, const std::string& title, DeclarativeUI::SShared& shared);
    VuMeter(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator, int paramId);
    ~VuMeter() override;

    void ReadAttributes(const XmlNode* node, DeclarativeUI::SShared& shared);

    void UpdateViewFromModel(int paramId) override;
    void UpdateAfterChildrenLoading() override;
    void UpdateChildrenBounds() override;
    void PaintContent(juce::Graphics& g) override;

    // One step of the ballistics; `fromTimer` also counts the countdowns down.
    void Tick(bool fromTimer);

    float GetLevel() const { return mLevel; }
    float GetPeak() const { return mPeak; }
    int GetImageIndex() const { return mImageIndex; }
    int GetPeakImageIndex() const { return mPeakImageIndex; }
    // The bar rectangle for the current level.
    juce::Rectangle<int> BarRectangle() const;

    using IViewControlled::RegisterSignalImpl;
    using IViewControlled::RegisterSlotImpl;
    bool RegisterSignalImpl(const std::string& name) override { return SmartComponent::RegisterSignalImpl(name); }
    bool RegisterSlotImpl(const std::string& name) override { return SmartComponent::RegisterSlotImpl(name); }

protected:
    void OnTick() override { Tick(true); }

private:
    float Mapped();

    bool mVertical = true;
    bool mInvert = false;
    bool mGoBackToZero = true;
    int mTicksToZero = 10;
    bool mShowPeak = false;
    int mPeakCursorSize = 3;
    float mPeakFraction = 0.1f;
    int mTicksShowPeak = 10;
    float mTarget = 0.0f;
    float mLevel = 0.0f;
    float mPeak = 0.0f;
    float mStep = 0.0f;
    int mLevelCountdown = -1;
    int mPeakCountdown = -1;
    int mImageCount = 0;
    int mImageIndex = 1;
    int mPeakImageIndex = -1;
    bool mUseParamMapping = false;
    int mEdgeSize = 4;
    int mEdgeThickness = 4;
    juce::Colour mEdgeColour{0x00FFFFFF};
    bool mHasBarImage = false;
    bool mHasPeakImage = false;
};

}  // namespace Korvane::JuceKorvaneLib
