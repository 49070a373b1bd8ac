#include "widgets/buttons/Buttons.h"

#include <memory>

#include "DeclarativeUI/ParametersAttributes.h"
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

// The value tooltip of a bound button: registered with the parameter
// tooltip manager when "param-tooltip" is above 0, as for the sliders.
void RegisterButtonTooltip(const XmlNode* node, const XmlNode* style, IButton& button, DeclarativeUI::SShared& shared)
{
    DeclarativeUI::ParametersAttributes record;
    record.tooltipEnabled =
        GetAttributeValue<int>("param-tooltip", node, style, 0, shared.mNumericConstants, 2147483647) > 0;
    if (FindAttribute("param-tooltip-popup", node, style))
        record.tooltipPopup =
            GetBoolAttribute("param-tooltip-popup", node, style, true, shared.mNumericConstants) ? 1 : 0;
    record.tooltipDescription = GetBoolAttribute("param-tooltip-desc", node, style, true, shared.mNumericConstants);
    DeclarativeUI::RegisterParamTooltip(&button, button, shared.mParamTooltipManager, record);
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
    {
        button->InitMidiAssignables(midiManager, button.get());
        RegisterButtonTooltip(node, style, *button, shared);
    }
    return button.release();
}

}  // namespace Korvane::JuceKorvaneLib
