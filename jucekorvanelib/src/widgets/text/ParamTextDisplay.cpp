#include "jucekorvanelib/widgets/text/ParamTextDisplay.h"

#include <cstring>

#include "jucekorvanelib/DeclarativeUI/ParametersAttributes.h"

namespace Korvane::JuceKorvaneLib {

std::string DataParamText(const DeclarativeUI::IParameterController& controller)
{
    const DeclarativeUI::DataView data = controller.GetData();
    if (data.data == nullptr || data.size <= 0)
        return {};
    const auto* begin = reinterpret_cast<const char*>(data.data);
    const void* zero = std::memchr(begin, 0, static_cast<std::size_t>(data.size));
    const std::size_t length =
        zero != nullptr ? static_cast<std::size_t>(static_cast<const char*>(zero) - begin) : static_cast<std::size_t>(data.size);
    return std::string(begin, length);
}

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
    SetText(controller->IsData() ? DataParamText(*controller) : controller->GetValueText());
    repaint();
}

}  // namespace Korvane::JuceKorvaneLib
