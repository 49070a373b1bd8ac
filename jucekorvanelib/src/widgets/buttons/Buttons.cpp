/*
 * Turns one XML node into a plain image button or one with a single feature mixed in. The "type"
 * text selects an instantiation of a small construction template, and the parameter attributes
 * then decide which of its two constructors runs. A button with a main parameter is afterwards
 * given its parameter names, MIDI assignment and tooltip, in that order. Style and type errors are
 * thrown before a button exists.
 */
#include "jucekorvanelib/widgets/buttons/Buttons.h"

#include <memory>

#include "jucekorvanelib/DeclarativeUI/ParametersAttributes.h"
#include "basictools/CException.h"
#include "jucekorvanelib/widgets/buttons/ButtonComposer.h"
#include "jucekorvanelib/widgets/buttons/features/WithIcon.h"
#include "jucekorvanelib/widgets/buttons/features/WithMouseOverGroup.h"
#include "jucekorvanelib/widgets/buttons/features/WithParamIncrement.h"
#include "jucekorvanelib/widgets/buttons/features/WithToggleSwitch.h"

namespace Korvane::JuceKorvaneLib {

namespace {

constexpr const char* kButtonsSource = "jucekorvanelib/src/widgets/buttons/Buttons";

// Gives every button class the same signature, so that the type selection can store a plain
// function pointer. B needs both constructors: the one taking a name alone and the one taking
// name, generator and parameter id. An id of -1 means no main parameter and picks the first.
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
    // The style is looked up just when the attribute is present, so a null style afterwards means
    // none was requested; a requested style that is not found throws.
    if (const XmlAttribute* a = node->first_attribute("predefined-style")) {
        style = shared.GetStyle(node);
        if (style == nullptr)
            throw CException("Style " + std::string(a->value(), a->value_size()) + " not existing", kButtonsSource, __LINE__);
    }
    std::string type;
    // The type may come from the node or its style, and it passes through the string constants
    // before it is compared. An absent type and one that resolves to empty text both give the
    // plain IButton.
    if (const XmlAttribute* a = FindAttribute("type", node, style))
        type = shared.ResolveText(std::string_view(a->value(), a->value_size()), shared.mStringConstants);
    IButton* (*make)(const std::string&, DeclarativeUI::SShared&, int) = nullptr;
    if (type.empty())
        make = &Make<IButton>;
    else if (type == "mousegroup")
        make = &Make<ButtonComposer<MouseGroupButton, WithMouseOverGroup>>;
    else if (type == "toggle-switch")
        make = &Make<ButtonComposer<ToggleSwitch, WithToggleSwitch>>;
    else if (type == "icon")
        make = &Make<ButtonComposer<IconButton, WithIcon>>;
    else if (type == "increment")
        make = &Make<ButtonComposer<IncrementButton, WithParamIncrement>>;
    else
        throw CException("IButton: Button unknown type='" + type + "'", kButtonsSource, __LINE__);

    const DeclarativeUI::ParametersAttributes params = DeclarativeUI::GetParametersAttributes(node, name, shared, "param");
    // The unique_ptr owns the button while the steps below run, so an exception there destroys it;
    // release hands it to the caller at the end.
    std::unique_ptr<IButton> button(make(name, shared, params.mainId));
    if (params.mainId != -1) {
        // The button stays bound to its main parameter alone; the names only
        // bring the tooltip name and colour and the macro parameter.
        DeclarativeUI::ApplyParameterNames(node, name, shared, params, *button, false);
        button->InitMidiAssignables(midiManager, button.get());
        DeclarativeUI::RegisterParamTooltip(button.get(), *button, shared.mParamTooltipManager, params);
    }
    if (shared.mRecordUsedComponents) {
        // A typed button is recorded under two names: type "icon" inserts "IButton" and
        // "IButton_icon".
        shared.mUsedComponents.insert("IButton");
        if (!type.empty())
            shared.mUsedComponents.insert("IButton_" + type);
    }
    return button.release();
}

}  // namespace Korvane::JuceKorvaneLib
