#include "widgets/buttons/Buttons.h"

#include <memory>

#include "basictools/CException.h"
#include "widgets/buttons/ButtonComposer.h"
#include "widgets/buttons/features/WithIcon.h"
#include "widgets/buttons/features/WithMouseOverGroup.h"
#include "widgets/buttons/features/WithParamIncrement.h"
#include "widgets/buttons/features/WithToggleSwitch.h"
#include "widgets/sliders/Sliders.h"

namespace Korvane::JuceKorvaneLib {

namespace {

constexpr const char* kSource = "jucekorvanelib/src/widgets/buttons/Buttons";

template <class B>
IButton* Make(const std::string& name, DeclarativeUI::SShared& shared, int mainId)
{
    if (mainId == -1)
        return new B(name);
    return new B(name, shared.mControllerGenerator, mainId);
}

}  // namespace

IButton* CreateButtonFromXML(const XmlNode* node, const std::string& name,
                             DeclarativeUI::IMidiAssignmentManager* midiManager, DeclarativeUI::SShared& shared)
{
    const XmlNode* style = nullptr;
    if (const XmlAttribute* a = node->first_attribute("predefined-style")) {
        style = shared.GetStyle(node);
        if (style == nullptr)
            throw CException("Style " + std::string(a->value(), a->value_size()) + " not existing", kSource, __LINE__);
    }
    std::string type;
    if (const XmlAttribute* a = FindAttribute("type", node, style))
        type = shared.ResolveText(std::string_view(a->value(), a->value_size()), shared.mStringConstants);
    const SliderParameters params = ReadSliderParameters(node, name, shared);
    std::unique_ptr<IButton> button;
    if (type.empty())
        button.reset(Make<IButton>(name, shared, params.mainId));
    else if (type == "mousegroup")
        button.reset(Make<ButtonComposer<MouseGroupButton, WithMouseOverGroup>>(name, shared, params.mainId));
    else if (type == "toggle-switch")
        button.reset(Make<ButtonComposer<ToggleSwitch, WithToggleSwitch>>(name, shared, params.mainId));
    else if (type == "icon")
        button.reset(Make<ButtonComposer<IconButton, WithIcon>>(name, shared, params.mainId));
    else if (type == "increment")
        button.reset(Make<ButtonComposer<IncrementButton, WithParamIncrement>>(name, shared, params.mainId));
    else
        throw CException("IButton: Button unknown type='" + type + "'", kSource, __LINE__);
    if (button->IsBound())
        button->InitMidiAssignables(midiManager, button.get());
    return button.release();
}

}  // namespace Korvane::JuceKorvaneLib
