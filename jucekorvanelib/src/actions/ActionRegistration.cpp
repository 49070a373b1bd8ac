#include "jucekorvanelib/actions/ActionRegistration.h"

#include <memory>

#include "jucekorvanelib/DeclarativeUI/BuilderRegistries.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilder.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilderUtils.h"
#include "jucekorvanelib/actions/ABComparison.h"
#include "jucekorvanelib/actions/AccessibilityLayer.h"
#include "jucekorvanelib/actions/AnimatedLayout.h"
#include "jucekorvanelib/actions/ClickAndDragSelector.h"
#include "jucekorvanelib/actions/ComponentFlasher.h"
#include "jucekorvanelib/actions/CopySelector.h"
#include "jucekorvanelib/actions/DataDispatcher.h"
#include "jucekorvanelib/actions/DiscreteConverters.h"
#include "jucekorvanelib/actions/EnvTabbedGroup.h"
#include "jucekorvanelib/actions/EnvelopePanelManager.h"
#include "jucekorvanelib/actions/ExclusiveComboBox.h"
#include "jucekorvanelib/actions/ExpressionAction.h"
#include "jucekorvanelib/actions/FilePathFormatter.h"
#include "jucekorvanelib/actions/FixedParamsMiniPresetManager.h"
#include "jucekorvanelib/actions/FunctionGenerator.h"
#include "jucekorvanelib/actions/GroupDispatcher.h"
#include "jucekorvanelib/actions/GroupVoiceManager.h"
#include "jucekorvanelib/actions/ImageStripAnimation.h"
#include "jucekorvanelib/actions/KnobMover.h"
#include "jucekorvanelib/actions/Layout.h"
#include "jucekorvanelib/actions/LinkedCompParamDispatcher.h"
#include "jucekorvanelib/actions/LinkedParamViews.h"
#include "jucekorvanelib/actions/LocalPresetManager.h"
#include "jucekorvanelib/actions/MiniPresetManager.h"
#include "jucekorvanelib/actions/ModulationManager.h"
#include "jucekorvanelib/actions/MouseBoundsScroll.h"
#include "jucekorvanelib/actions/MouseDispatcher.h"
#include "jucekorvanelib/actions/MsegPanelManager.h"
#include "jucekorvanelib/actions/MultiComponentListener.h"
#include "jucekorvanelib/actions/MultipleStepComponentAnimator.h"
#include "jucekorvanelib/actions/ParamBlockModifier.h"
#include "jucekorvanelib/actions/ParamBlockSelector.h"
#include "jucekorvanelib/actions/ParamChangedNotifier.h"
#include "jucekorvanelib/actions/ParamCopier.h"
#include "jucekorvanelib/actions/PolyVisualizerListener.h"
#include "jucekorvanelib/actions/Positionner.h"
#include "jucekorvanelib/actions/RelativePositionner.h"
#include "jucekorvanelib/actions/SignalDispatcher.h"
#include "jucekorvanelib/actions/TabbedGroup.h"
#include "jucekorvanelib/actions/UnisonPolyConstrainer.h"
#include "jucekorvanelib/actions/ViewLinkedGroup.h"

namespace Korvane::JuceKorvaneLib {

namespace {

using DeclarativeUI::ActionRequest;

// The creation function of an action from (node, title, shared context).
using CreateFromXml = ISmartComponentListener* (*)(const XmlNode* node, const std::string& title, SShared& shared);

// An action built by a creation function of its own.
template <CreateFromXml Create>
ISmartComponentListener* Made(const ActionRequest& r)
{
    return Create(r.node, r.title, r.builder.GetShared());
}

template <bool IsParamConverter>
ISmartComponentListener* DiscreteConverter(const ActionRequest& r)
{
    // Reads the element, creates the converter and connects its input and
    // output.
    return CreateDiscreteConverterFromXml(r.node, r.title, r.builder.GetShared(), IsParamConverter);
}

// The first "default" child element of a tabbed group, or null.
const XmlNode* DefaultTabChild(const XmlNode* node)
{
    for (const XmlNode* c : DeclarativeUI::ElementChildren(node))
        if (DeclarativeUI::NodeNameOf(c) == "default")
            return c;
    return nullptr;
}

enum class TabbedKind
{
    Plain,
    Resizable,
    Sliding,
};

// The tabbed groups: controlled by the parameter of the "default" child when
// it names one (the sliding group always), then initialised from the element
// and given its controllers by the builder.
template <TabbedKind Kind>
ISmartComponentListener* Tabbed(const ActionRequest& r)
{
    SShared& shared = r.builder.GetShared();
    DeclarativeUI::IParameterControllerGenerator* generator = shared.mControllerGenerator;
    const XmlNode* def = DefaultTabChild(r.node);
    const bool controlled = def != nullptr && def->first_attribute("param") != nullptr;
    std::unique_ptr<TabbedGroup> group;
    if constexpr (Kind == TabbedKind::Sliding) {
        const int32_t id = def != nullptr ? Actions::ParamIdOf(def, shared, r.title) : -1;
        group = std::make_unique<SlidingTabbedGroupControlled>(r.title, generator, id);
    } else if constexpr (Kind == TabbedKind::Resizable) {
        if (controlled)
            group = std::make_unique<ResizableTabbedGroupControlled>(r.title, generator,
                                                                     Actions::ParamIdOf(def, shared, r.title));
        else
            group = std::make_unique<ResizableTabbedGroup>(r.title);
    } else if (controlled) {
        group = std::make_unique<TabbedGroupControlled>(r.title, generator, Actions::ParamIdOf(def, shared, r.title));
    } else {
        group = std::make_unique<TabbedGroup>(r.title);
    }
    group->InitFromXML(r.node, r.title, shared);
    r.builder.SetupTabbedGroupControllers(group.get(), r.node, r.title);
    return group.release();
}

}  // namespace

void RegisterUIActions(DeclarativeUI::ActionRegistry& registry)
{
    registry.Register("abcomparison", &Made<&ABComparison::Create>);
    registry.Register("animated-layout", &Made<&AnimatedLayout::Create>);
    registry.Register("animation", &Made<&Animation::Create>);
    registry.Register("click_and_drag_selector", &Made<&ClickAndDragSelector::Create>);
    registry.Register("component-animator", &Made<&ComponentAnimator::Create>);
    registry.Register("component-flasher", &Made<&ComponentFlasher::Create>);
    registry.Register("copyselector", &Made<&CopySelector::Create>);
    registry.Register("data_dispatcher", &Made<&DataDispatcher::Create>);
    registry.Register("discrete_constant_converter", &DiscreteConverter<false>);
    registry.Register("discrete_param_converter", &DiscreteConverter<true>);
    registry.Register("discrete_signal_converter", &DiscreteConverter<false>);
    registry.Register("env_tabbed_group", &Made<&EnvelopeTabbedGroup::Create>);
    registry.Register("envelopepanelmanager", &Made<&EnvelopePanelManager::Create>);
    registry.Register("exclusive_combobox", &Made<&ExclusiveComboboxValue::Create>);
    registry.Register("expression", &Made<&Expression::Create>);
    registry.Register("file-path-formatter", &Made<&FilePathFormatter::Create>);
    registry.Register("fixed_params_mini_preset_manager", &Made<&FixedParamsMiniPresetManager::Create>);
    registry.Register("function-generator", &Made<&FunctionGenerator::Create>);
    registry.Register("group_dispatcher", &Made<&GroupDispatcher::Create>);
    registry.Register("groupvoicemanager", &Made<&GroupVoiceManager::Create>);
    registry.Register("knob-mover", &Made<&KnobMover::Create>);
    registry.Register("layout", &Made<&Layout::Create>);
    registry.Register("linkedcompparamdispatcher", &Made<&LinkedComponentParamDispatcher::Create>);
    registry.Register("localpresetmanager", &Made<&LocalPresetManager::Create>);
    registry.Register("mini_preset_manager", &Made<&MiniPresetManager::Create>);
    registry.Register("modulationmanager", &Made<&ModulationManager::Create>);
    registry.Register("mouse_dispatcher", &Made<&MouseDispatcher::Create>);
    registry.Register("mouseboundsscroll", &Made<&MouseBoundsScroll::Create>);
    // The multiple-step animator answers to both of its element names.
    registry.Register("ms-component-animator", &Made<&MultipleStepComponentAnimator::Create>);
    registry.Register("msegpanelmanager", &Made<&MsegPanelManager::Create>);
    registry.Register("multicomponentlistener", &Made<&MultiComponentListener::Create>);
    registry.Register("multienvautozoom", &Made<&MultiEnvAutoZoom::Create>);
    registry.Register("o1-component-animator", &Made<&MultipleStepComponentAnimator::Create>);
    registry.Register("param_block_modifier", &Made<&ParamBlockModifier::Create>);
    registry.Register("param_block_selector", &Made<&ParamBlockSelector::Create>);
    registry.Register("param_changed_notifier", &Made<&ParamChangedNotifier::Create>);
    registry.Register("param_copier", &Made<&ParamCopier::Create>);
    registry.Register("poly_visualizer_listener", &Made<&PolyVisualizerListener::Create>);
    registry.Register("positionner", &Made<&Positionner::Create>);
    registry.Register("relative-positionner", &Made<&RelativePositionner::Create>);
    registry.Register("resizable_tabbed_group", &Tabbed<TabbedKind::Resizable>);
    registry.Register("signal_dispatcher", &Made<&SignalDispatcher::Create>);
    registry.Register("sliding_tabbed_group", &Tabbed<TabbedKind::Sliding>);
    registry.Register("tabbed_group", &Tabbed<TabbedKind::Plain>);
    registry.Register("unisonpolyconstrainer", &Made<&UnisonPolyConstrainer::Create>);
    registry.Register("view_linked", &Made<&ViewLinked::Create>);
    registry.Register("view_linked_controlled", &Made<&ViewLinked::CreateControlled>);
    registry.Register("view_linked_group", &Made<&ViewLinkedGroup::Create>);
    // Declared in the actions sections, built once the whole GUI exists.
    registry.SetAccessibilityLayers([] { return std::make_unique<AccessibilityLayersManager>(); });
}

}  // namespace Korvane::JuceKorvaneLib
