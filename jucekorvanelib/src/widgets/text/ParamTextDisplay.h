#pragma once
// Shows the text of one parameter in the component's text drawable: the
// value text of an ordinary parameter, the content of a data parameter as its
// controller gives it as text.
#include <string>

#include "jucekorvanelib/DeclarativeUI/IViewControlled.h"

namespace Korvane::JuceKorvaneLib {

class ParamTextDisplay : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled
{
public:
    ParamTextDisplay(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator, int paramId);

    // "paramtext": its "param".
    static ParamTextDisplay* Create(const XmlNode* node, const std::string& name, DeclarativeUI::SShared& shared);

    void UpdateViewFromModel(int paramId) override;

    using IViewControlled::RegisterSignalImpl;
    using IViewControlled::RegisterSlotImpl;
    bool RegisterSignalImpl(const std::string& name) override { return SmartComponent::RegisterSignalImpl(name); }
    bool RegisterSlotImpl(const std::string& name) override { return SmartComponent::RegisterSlotImpl(name); }
};

}  // namespace Korvane::JuceKorvaneLib
