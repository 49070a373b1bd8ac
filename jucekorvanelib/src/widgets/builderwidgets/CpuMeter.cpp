/*
 * Turns a parameter value into a percentage text. Create resolves the parameter from the XML node,
 * and UpdateViewFromModel reads its controller on each notification and touches the text only if
 * the whole percentage differs.
 */
#include "jucekorvanelib/widgets/builderwidgets/CpuMeter.h"

#include "jucekorvanelib/DeclarativeUI/ParametersAttributes.h"

namespace Korvane::JuceKorvaneLib {

CpuMeter* CpuMeter::Create(const XmlNode* node, const std::string& name, DeclarativeUI::SShared& shared)
{
    const DeclarativeUI::ParametersAttributes params = DeclarativeUI::GetParametersAttributes(node, name, shared);
    const std::vector<int32_t> ids = params.List();
    // Only the first listed parameter is used; -1 stands for none.
    auto meter = std::make_unique<CpuMeter>(name, shared.mControllerGenerator, ids.empty() ? -1 : ids[0]);
    DeclarativeUI::RegisterParamTooltip(meter.get(), *meter, shared.mParamTooltipManager, params);
    return meter.release();
}

CpuMeter::CpuMeter(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator, int paramId)
    : SmartComponent(name), IViewControlled(generator, paramId, this), mParamId(paramId)
{
}

void CpuMeter::UpdateViewFromModel(int)
{
    DeclarativeUI::IParameterController* c = GetParameterControllerAt(0);
    if (c == nullptr)
        return;
    // Truncates rather than rounds, so 0.999 shows 99% and 100% needs the full value.
    const auto p = static_cast<int32_t>(c->GetValue() * 100.0f);
    // The last percentage starts at -1, so a first value of 0 still produces a text.
    if (p == mLastPercentage)
        return;
    mLastPercentage = p;
    ++mTextChanges;
    SetText(std::to_string(p) + "%");
    repaint();
}

void CpuMeter::PaintContent(juce::Graphics& g)
{
    ADrawable& d = GetCurrentDrawable();
    g.setColour(d.GetBackground().GetColour());
    g.fillRect(getLocalBounds());
    d.DrawBorder(g);
    d.DrawText(g);
}

}  // namespace Korvane::JuceKorvaneLib
