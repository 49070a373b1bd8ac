#pragma once
// "cpumeter": the value of one parameter (the processing load) as a whole
// percentage; it changes only when the parameter does, and repaints only
// when the shown percentage changes.
#include <cstdint>
#include <string>

#include "jucekorvanelib/DeclarativeUI/IViewControlled.h"
#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"

namespace Korvane::JuceKorvaneLib {

class CpuMeter : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled
{
public:
    static CpuMeter* Create(const XmlNode* node, const std::string& name, DeclarativeUI::SShared& shared);
    CpuMeter(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator, int paramId);

    int32_t GetShownPercentage() const { return mLastPercentage; }
    // How many times the shown text changed.
    int GetTextChanges() const { return mTextChanges; }

    void UpdateViewFromModel(int paramId) override;
    // The whole rectangle in the fill colour (no outline, no images), then
    // the border and the text.
    void PaintContent(juce::Graphics& g) override;

private:
    int mParamId = -1;
    int32_t mLastPercentage = -1;
    int mTextChanges = 0;
};

}  // namespace Korvane::JuceKorvaneLib
