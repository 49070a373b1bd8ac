/*
 * Creates parameter controllers bound to one parameter manager and later points them at other
 * parameters, treating the id -1 as none in both cases.
 */
#include "wrapperlib/actions/ActionsParameterControllerGenerator.h"

#include "wrapperlib/Interfaces/IParamManager.h"
#include "wrapperlib/VST3/VuvivUIBuilder.h"

namespace Korvane::WrapperLib {

JuceKorvaneLib::DeclarativeUI::IParameterController*
ActionsParameterControllerGenerator::CreateParameterController(int paramId,
                                                               JuceKorvaneLib::DeclarativeUI::SmartComponent* component,
                                                               JuceKorvaneLib::DeclarativeUI::IViewControlled* view)
{
    // Internal parameters have negative ids as ints: only -1 names none.
    if (paramId == -1)
        return nullptr;
    // The cast keeps the bits of a negative id, so -2 is passed on as 4294967294.
    return new BuilderParamController(mManager, static_cast<uint32_t>(paramId), component, view, mMapping);
}

void ActionsParameterControllerGenerator::RebindParameterController(
    JuceKorvaneLib::DeclarativeUI::IParameterController* controller, int newParamId)
{
    // The cast gives null for a null pointer as well as for another kind of controller, so both
    // are ignored.
    auto* own = dynamic_cast<BuilderParamController*>(controller);
    if (own == nullptr || newParamId == -1)
        return;
    const auto id = static_cast<uint32_t>(newParamId);
    own->SetDescriptor(mManager.GetParamDescriptor(id));
    own->Rebind(id);
}

} // namespace Korvane::WrapperLib
