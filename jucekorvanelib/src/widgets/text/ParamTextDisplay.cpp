#include "jucekorvanelib/widgets/text/ParamTextDisplay.h"

#include "jucekorvanelib/DeclarativeUI/ParametersAttributes.h"

namespace Korvane::JuceKorvaneLib {

ParamTextDisplay::ParamTextDisplay(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                                   int paramId)
    : SmartComponent(name), IViewControlled(generator, paramId, this)
{
    UpdateViewFromModel(paramId);
}

ParamTextDisplay* ParamTextDisplay::Create(const XmlNode* node, const std::string& name,
                                           DeclarativeUI::SShared& shared)
{
    const DeclarativeUI::ParametersAttributes params = DeclarativeUI::GetParametersAttributes(node, name, shared, "param");
    return new ParamTextDisplay(name, shared.mControllerGenerator, params.mainId);
}

void ParamTextDisplay::UpdateViewFromModel(int)
{
    const DeclarativeUI::IParameterController* controller = GetParameterController(-1);
    SetText(controller->IsData() ? controller->GetDataText() : controller->GetValueText());
    repaint();
}

}  // namespace Korvane::JuceKorvaneLib
