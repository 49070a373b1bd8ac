#pragma once
// One period of a basic oscillator shape (sine, triangle, rising and
// falling saw, square) across the width, shifted by a phase, drawn as a
// glowing line over a translucent area with its axes; shape and phase come
// from the parameters titled "WaveForm" and "Phase".
#include <map>
#include <string>
#include <vector>

#include "jucekorvanelib/DeclarativeUI/IViewControlled.h"

namespace Korvane::JuceKorvaneLib {

class WaveformDisplay : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled
{
public:
    static WaveformDisplay* Create(const XmlNode* node, const std::string& title, DeclarativeUI::SShared& shared);

    WaveformDisplay(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                    const std::vector<int>& ids, const std::vector<std::string>& titles);

    // The W values of a shape across one period.
    static std::vector<float> ShapeValues(int waveForm, int W, float phase, bool centered);

    void UpdateViewFromModel(int paramId) override;
    void UpdateAfterChildrenLoading() override;
    void PaintContent(juce::Graphics& g) override;

    int GetWaveForm() const { return mWaveForm; }
    float GetPhase() const { return mPhase; }

    using IViewControlled::RegisterSignalImpl;
    using IViewControlled::RegisterSlotImpl;
    bool RegisterSignalImpl(const std::string& name) override { return SmartComponent::RegisterSignalImpl(name); }
    bool RegisterSlotImpl(const std::string& name) override { return SmartComponent::RegisterSlotImpl(name); }

    std::map<int, std::string> mParamNames;
    float mPhase = 0;
    int mWaveForm = 0;
    juce::Colour mAxisColour{0xff000000};
    juce::Colour mWaveColour{0xff7f0000};
    bool mCentered = true;
    int mReferenceHeight = 0;
};

}  // namespace Korvane::JuceKorvaneLib
