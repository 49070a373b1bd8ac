/*
 * Builds a component that reacts to a modulation source held over it: the view text picks the base
 * class that ModulationDragTargetT wraps, the wrapper takes the delay, and the remaining arguments
 * go on to that base's constructor.
 */
#include "jucekorvanelib/widgets/modulation/ModulationDragTarget.h"

#include "basictools/CException.h"
#include "jucekorvanelib/Utils/XMLUtils.h"

namespace Korvane::JuceKorvaneLib {

SmartComponent* ModulationDragTarget::Create(const XmlNode* node, const std::string& name, SShared& shared)
{
    const XmlNode* style = shared.GetStyle(node);
    std::string view = "button";
    if (const XmlAttribute* a = FindAttribute("view", node, style))
        view = shared.ExpandText(std::string(a->value(), a->value_size()));
    // A delay below 1 makes the target signal as soon as a source enters, without starting the
    // timer.
    const int delay = GetAttributeValue<int>("timer-delay", node, style, 300, shared.mNumericConstants,
                                             SmartComponent::kMaxSize);
    if (view == "smartcomponent")
        return new ModulationDragTargetT<SmartComponent>(delay, name);
    if (view == "smartcomponentmousegroup")
        return new ModulationDragTargetT<DeclarativeUI::SmartComponentMouseGroup>(delay, name);
    if (view == "button") {
        const Button::ToggleAttributes toggle = Button::GetToggleAttribute(node, shared);
        auto* button = new ModulationDragTargetT<Button>(delay, name, true);
        button->SetToggleAttributes(toggle);
        return button;
    }
    // An unknown view throws instead of returning null, so a new view needs its own branch above.
    throw CException("[ModulationDragTarget] Unsupported view: " + view +
                         ". You might need to implement it in ModulationDragTarget file first.",
                     "Korvane::JuceKorvaneLib::ModulationDragTarget::Create", __LINE__);
}

}  // namespace Korvane::JuceKorvaneLib
