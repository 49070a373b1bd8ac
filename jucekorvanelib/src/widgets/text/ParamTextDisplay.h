#pragma once
// Shows the text of one parameter in the component's text drawable: the
// value text of an ordinary parameter, the content of a data parameter.
#include <string>

#include "jucekorvanelib/DeclarativeUI/IViewControlled.h"

namespace Korvane::JuceKorvaneLib {

// The content of a data parameter as text: its bytes up to the first zero
// byte (names are stored padded with zeros).
std::string DataParamText(const DeclarativeUI::IParameterController& controller);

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
