#pragma once
// The source of parameter controllers while an actions file is read: the
// readers of the file (an "item_list(...)" in a <for>, parameter-bound
// constants) bind parameters of the controller through it, as the editor's
// widgets do through the GUI builder.
#include "jucekorvanelib/DeclarativeUI/IViewControlled.h"

namespace Korvane::WrapperLib {

class IParamManager;
class ParamMappingMgr;

class ActionsParameterControllerGenerator : public JuceKorvaneLib::DeclarativeUI::IParameterControllerGenerator
{
public:
    ActionsParameterControllerGenerator(IParamManager& manager, ParamMappingMgr* mapping)
        : mManager(manager), mMapping(mapping)
    {
    }

    // A new controller of the parameter (owned by the caller); null for the
    // id -1 (no parameter).
    JuceKorvaneLib::DeclarativeUI::IParameterController*
    CreateParameterController(int paramId, JuceKorvaneLib::DeclarativeUI::SmartComponent* component,
                              JuceKorvaneLib::DeclarativeUI::IViewControlled* view) override;
    // Points a controller made here at another parameter: its descriptor and
    // id, and its listener registration when the id changes. Controllers of
    // other kinds and the id -1 are left alone.
    void RebindParameterController(JuceKorvaneLib::DeclarativeUI::IParameterController* controller,
                                   int newParamId) override;

private:
    IParamManager& mManager;
    ParamMappingMgr* mMapping;
};

} // namespace Korvane::WrapperLib
