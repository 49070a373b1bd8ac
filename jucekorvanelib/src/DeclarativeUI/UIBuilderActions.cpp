// The builder's templates section, actions section, action factory, tab
// controllers and connection elements.
#include <algorithm>
#include <unordered_map>

#include "DeclarativeUI/ComponentFactory.h"
#include "DeclarativeUI/ComponentTemplate.h"
#include "DeclarativeUI/UIBuilder.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "actions/ABComparison.h"
#include "actions/AccessibilityLayer.h"
#include "actions/AnimatedLayout.h"
#include "actions/CopySelector.h"
#include "actions/DataDispatcher.h"
#include "actions/LocalPresetManager.h"
#include "actions/ParamBlockModifier.h"
#include "actions/ParamBlockSelector.h"
#include "actions/ParamCopier.h"
#include "actions/ClickAndDragSelector.h"
#include "actions/DiscreteConverters.h"
#include "actions/EnvTabbedGroup.h"
#include "actions/EnvelopePanelManager.h"
#include "actions/ExclusiveComboBox.h"
#include "actions/GroupDispatcher.h"
#include "actions/LinkedCompParamDispatcher.h"
#include "actions/LinkedParamViews.h"
#include "actions/MouseBoundsScroll.h"
#include "actions/ViewLinkedGroup.h"
#include "actions/ComponentFlasher.h"
#include "actions/ExpressionAction.h"
#include "actions/FilePathFormatter.h"
#include "actions/FixedParamsMiniPresetManager.h"
#include "actions/FunctionGenerator.h"
#include "actions/GroupVoiceManager.h"
#include "actions/ImageStripAnimation.h"
#include "actions/KnobMover.h"
#include "actions/Layout.h"
#include "actions/ModulationManager.h"
#include "actions/MiniPresetManager.h"
#include "actions/MouseDispatcher.h"
#include "actions/MsegPanelManager.h"
#include "actions/MultiComponentListener.h"
#include "actions/MultipleStepComponentAnimator.h"
#include "actions/ParamChangedNotifier.h"
#include "actions/PolyVisualizerListener.h"
#include "actions/Positionner.h"
#include "actions/RelativePositionner.h"
#include "actions/SignalDispatcher.h"
#include "actions/StandInAction.h"
#include "actions/TabbedGroup.h"
#include "actions/UnisonPolyConstrainer.h"
#include "basictools/CException.h"
#include "basictools/Log.h"
#include "basictools/StringTools.h"

namespace Korvane::JuceKorvaneLib::DeclarativeUI {

namespace {

constexpr const char* kTemplateSource = "jucekorvanelib/src/DeclarativeUI/ComponentTemplate";

// The rows of the action factory's tag table. Actions built by a creation
// function of their own take the Creator row and name the function.
enum class ActionRow
{
    StandIn,
    Creator,
    AnimatedLayout,
    ComponentAnimator,
    DiscreteConstantConverter,
    DiscreteParamConverter,
    DiscreteSignalConverter,
    Layout,
    MouseDispatcher,
    MultiComponentListener,
    MultipleStepAnimator,
    Positionner,
    RelativePositionner,
    ResizableTabbedGroup,
    SignalDispatcher,
    SlidingTabbedGroup,
    TabbedGroup,
    TutorialAction,
};

using ActionCreator = ISmartComponentListener* (*)(const XmlNode* node, const std::string& title, SShared& shared);

struct ActionEntry
{
    ActionRow row = ActionRow::StandIn;
    ActionCreator create = nullptr;
};

struct ActionTableRow
{
    const char* tag;
    ActionRow row;
    ActionCreator create = nullptr;
};

const std::unordered_map<uint64_t, ActionEntry>& ActionTable()
{
    static const std::unordered_map<uint64_t, ActionEntry> table = [] {
        const ActionTableRow rows[] = {
            {"abcomparison", ActionRow::Creator, &ABComparison::Create},
            {"animated-layout", ActionRow::AnimatedLayout},
            {"animation", ActionRow::Creator, &Animation::Create},
            {"click_and_drag_selector", ActionRow::Creator, &ClickAndDragSelector::Create},
            {"component-animator", ActionRow::ComponentAnimator},
            {"component-flasher", ActionRow::Creator, &ComponentFlasher::Create},
            {"copyselector", ActionRow::Creator, &CopySelector::Create},
            {"data_dispatcher", ActionRow::Creator, &DataDispatcher::Create},
            {"discrete_constant_converter", ActionRow::DiscreteConstantConverter},
            {"discrete_param_converter", ActionRow::DiscreteParamConverter},
            {"discrete_signal_converter", ActionRow::DiscreteSignalConverter},
            {"env_tabbed_group", ActionRow::Creator, &EnvelopeTabbedGroup::Create},
            {"envelopepanelmanager", ActionRow::Creator, &EnvelopePanelManager::Create},
            {"exclusive_combobox", ActionRow::Creator, &ExclusiveComboboxValue::Create},
            {"expression", ActionRow::Creator, &Expression::Create},
            {"file-path-formatter", ActionRow::Creator, &FilePathFormatter::Create},
            {"fixed_params_mini_preset_manager", ActionRow::Creator, &FixedParamsMiniPresetManager::Create},
            {"function-generator", ActionRow::Creator, &FunctionGenerator::Create},
            {"group_dispatcher", ActionRow::Creator, &GroupDispatcher::Create},
            {"groupvoicemanager", ActionRow::Creator, &GroupVoiceManager::Create},
            {"knob-mover", ActionRow::Creator, &KnobMover::Create},
            {"layout", ActionRow::Layout},
            {"linkedcompparamdispatcher", ActionRow::Creator, &LinkedComponentParamDispatcher::Create},
            {"localpresetmanager", ActionRow::Creator, &LocalPresetManager::Create},
            {"mini_preset_manager", ActionRow::Creator, &MiniPresetManager::Create},
            {"modulationmanager", ActionRow::Creator, &ModulationManager::Create},
            {"mouse_dispatcher", ActionRow::MouseDispatcher},
            {"mouseboundsscroll", ActionRow::Creator, &MouseBoundsScroll::Create},
            {"msegpanelmanager", ActionRow::Creator, &MsegPanelManager::Create},
            {"multicomponentlistener", ActionRow::MultiComponentListener},
            {"multienvautozoom", ActionRow::Creator, &MultiEnvAutoZoom::Create},
            {"o1-component-animator", ActionRow::MultipleStepAnimator},
            {"param_block_modifier", ActionRow::Creator, &ParamBlockModifier::Create},
            {"param_block_selector", ActionRow::Creator, &ParamBlockSelector::Create},
            {"param_changed_notifier", ActionRow::Creator, &ParamChangedNotifier::Create},
            {"param_copier", ActionRow::Creator, &ParamCopier::Create},
            {"poly_visualizer_listener", ActionRow::Creator, &PolyVisualizerListener::Create},
            {"positionner", ActionRow::Positionner},
            {"relative-positionner", ActionRow::RelativePositionner},
            {"resizable_tabbed_group", ActionRow::ResizableTabbedGroup},
            {"signal_dispatcher", ActionRow::SignalDispatcher},
            {"sliding_tabbed_group", ActionRow::SlidingTabbedGroup},
            {"tabbed_group", ActionRow::TabbedGroup},
            {"tuto_action", ActionRow::TutorialAction},
            {"unisonpolyconstrainer", ActionRow::Creator, &UnisonPolyConstrainer::Create},
            {"view_linked", ActionRow::Creator, &ViewLinked::Create},
            {"view_linked_controlled", ActionRow::Creator, &ViewLinked::CreateControlled},
            {"view_linked_group", ActionRow::Creator, &ViewLinkedGroup::Create},
        };
        std::unordered_map<uint64_t, ActionEntry> out;
        for (const ActionTableRow& row : rows)
            out.emplace(ElementNameKey(row.tag), ActionEntry{row.row, row.create});
        return out;
    }();
    return table;
}

// The first "default" child element, or null.
const XmlNode* DefaultChild(const XmlNode* node)
{
    for (const XmlNode* c : ElementChildren(node))
        if (NodeNameOf(c) == "default")
            return c;
    return nullptr;
}

}  // namespace

// ------------------------------------------------------------------ templates

void UIBuilder::BuildTemplatesNode(const XmlNode* node)
{
    if (node == nullptr)
        return;
    for (const XmlNode* e : ElementChildren(node)) {
        const std::string name = NodeNameOf(e);
        if (name == "template") {
            const XmlAttribute* idAttribute = e->first_attribute("id");
            if (idAttribute == nullptr)
                throw CException("Attribute (id) required not defined", kTemplateSource, __LINE__);
            const std::string id = mShared.ResolveText(AttributeText(idAttribute), mShared.mStringConstants);
            const std::size_t colon = id.find(':');
            if (colon == std::string::npos) {
                if (mShared.mTemplates.count(id) != 0)
                    continue;
                mTemplateDefinitions.push_back(std::make_unique<ComponentTemplateDefinition>(e, mShared, node));
                mShared.mTemplates[id] = mTemplateDefinitions.back().get();
            } else {
                const std::string base = id.substr(colon + 1);
                const std::string derived = id.substr(0, colon);
                const auto it = mShared.mTemplates.find(base);
                if (it == mShared.mTemplates.end() || it->second == nullptr)
                    throw CException("template: trying to inherit from undefined template \"" + base + "\"",
                                     kTemplateSource, __LINE__);
                if (mShared.mTemplates.count(derived) != 0)
                    continue;
                mTemplateDefinitions.push_back(
                    std::make_unique<ComponentTemplateDefinition>(*it->second, e, mShared, node));
                mShared.mTemplates[derived] = mTemplateDefinitions.back().get();
            }
        } else if (name == "template-xml-file") {
            BuildTemplatesXmlFile(e);
        } else {
            throw CException("templates can only have template children", kTemplateSource, __LINE__);
        }
    }
}

// ------------------------------------------------------------------ actions

bool UIBuilder::IsPlaceholderTitle(const std::string& title)
{
    return title == "Smart_preset_browser" || title == "Toolbar_Preset_Lib" ||
           title == "Toolbar_MidiConfig_AssignOn" || title == "Tutorial" || title == "ProjectSavePopup";
}

bool UIBuilder::BuildActionsNode(const XmlNode* node)
{
    mActions.clear();
    bool result = true;
    ForEachMacroItem(
        node, mShared,
        [&](const XmlNode* e) {
            std::string tag = NodeNameOf(e);
            if (tag == "actions") {
                BuildActionsNode(e);
                return;
            }
            if (mShared.mRecordUsedComponents)
                mShared.mUsedComponents.insert(tag);
            const int64_t start = MonotonicMicros();
            if (mShared.mSlotIndex != 0 && mInstrumentName == "Mirelda V" && tag == "sliding_tabbed_group")
                tag = "tabbed_group";
            if (tag == "connect" || tag == "multi_connect") {
                const bool ok = tag == "connect" ? Connect(e) : MultiConnect(e);
                result = result && ok;
            } else {
                const std::string title = mShared.GetRequiredAttribute("title", e, nullptr, "");
                CLog::Log("gui", kLogNotice, "[XML] Add actions ", tag, " (", title, ")");
                if (tag == "accessibilitylayer") {
                    // Collected here, built once the whole GUI exists.
                    if (!mAccessibilityLayers)
                        mAccessibilityLayers = std::make_unique<AccessibilityLayersManager>();
                    mAccessibilityLayers->AddLayerDescription(e, title, mShared, "", 0);
                    return;
                }
                std::unique_ptr<ISmartComponentListener> action(CreateAction(e, tag, title));
                if (!action) {
                    if (tag != "tuto_action")
                        throw CException("Actions - Node not existing " + tag + " title = " + title,
                                         "UIBuilder::BuildActionsNode element step", __LINE__);
                } else {
                    if (mShared.mComponents.count(title) != 0)
                        throw CException("Name already used for component " + title + ".", kUIBuilderSource, __LINE__);
                    if (mShared.mComponentListeners.count(title) != 0)
                        throw CException("ComponentListener " + title + " already found.", kUIBuilderSource, __LINE__);
                    ISmartComponentListener* raw = action.get();
                    mShared.mComponentListeners[title] = raw;
                    mOwnedActions[title] = std::move(action);
                    if (tag == "layout" || tag == "animated-layout")
                        mActions.push_back(raw);
                    if (tag == "tuto_action")
                        mTutorialAction = raw;
                }
            }
            mActionLoadTimes[tag] += static_cast<int32_t>(MonotonicMicros() - start);
        },
        0);
    return result;
}

ISmartComponentListener* UIBuilder::MakeStandInAction(const std::string& tag, const std::string& title)
{
    if (mStandInTagsLogged.insert(tag).second)
        CLog::Log("gui", kLogNotice, "[UIBuilder] action '", tag, "' is not available yet: a stand-in action is made");
    return new StandInAction(tag, title);
}

ISmartComponentListener* UIBuilder::CreateAction(const XmlNode* node, const std::string& tag, const std::string& title)
{
    if (!tag.empty()) {
        const auto& table = ActionTable();
        const auto it = table.find(ElementNameKey(tag));
        if (it != table.end()) {
            IParameterControllerGenerator* generator = mShared.mControllerGenerator;
            switch (it->second.row) {
            case ActionRow::Creator:
                if (it->second.create != nullptr)
                    return it->second.create(node, title, mShared);
                return MakeStandInAction(tag, title);
            case ActionRow::StandIn:
            case ActionRow::TutorialAction:
                return MakeStandInAction(tag, title);
            case ActionRow::Layout:
                return Layout::Create(node, title, mShared);
            case ActionRow::AnimatedLayout:
                return AnimatedLayout::Create(node, title, mShared);
            case ActionRow::ComponentAnimator:
                return ComponentAnimator::Create(node, title, mShared);
            case ActionRow::MultipleStepAnimator:
                return MultipleStepComponentAnimator::Create(node, title, mShared);
            case ActionRow::SignalDispatcher:
                return SignalDispatcher::Create(node, title, mShared);
            case ActionRow::MouseDispatcher:
                return MouseDispatcher::Create(node, title, mShared);
            case ActionRow::MultiComponentListener:
                return MultiComponentListener::Create(node, title, mShared);
            case ActionRow::Positionner:
                return Positionner::Create(node, title, mShared);
            case ActionRow::RelativePositionner:
                return RelativePositionner::Create(node, title, mShared);
            case ActionRow::DiscreteConstantConverter:
            case ActionRow::DiscreteSignalConverter:
                return CreateDiscreteConverter(node, title, false);
            case ActionRow::DiscreteParamConverter:
                return CreateDiscreteConverter(node, title, true);
            case ActionRow::TabbedGroup:
            case ActionRow::ResizableTabbedGroup:
            case ActionRow::SlidingTabbedGroup: {
                const XmlNode* def = DefaultChild(node);
                const bool controlled = def != nullptr && def->first_attribute("param") != nullptr;
                std::unique_ptr<TabbedGroup> group;
                if (it->second.row == ActionRow::SlidingTabbedGroup) {
                    const int32_t id = def != nullptr ? Actions::ParamIdOf(def, mShared, title) : -1;
                    group = std::make_unique<SlidingTabbedGroupControlled>(title, generator, id);
                } else if (it->second.row == ActionRow::ResizableTabbedGroup) {
                    if (controlled)
                        group = std::make_unique<ResizableTabbedGroupControlled>(
                            title, generator, Actions::ParamIdOf(def, mShared, title));
                    else
                        group = std::make_unique<ResizableTabbedGroup>(title);
                } else if (controlled) {
                    group = std::make_unique<TabbedGroupControlled>(title, generator,
                                                                    Actions::ParamIdOf(def, mShared, title));
                } else {
                    group = std::make_unique<TabbedGroup>(title);
                }
                group->InitFromXML(node, title, mShared);
                SetupTabbedGroupControllers(group.get(), node, title);
                return group.release();
            }
            }
        }
    }
    return CreateCustomAction(node, title);
}

ISmartComponentListener* UIBuilder::CreateDiscreteConverter(const XmlNode* node, const std::string& title,
                                                        bool isParamConverter)
{
    // Reads the element, creates the converter and connects its input and output.
    return CreateDiscreteConverterFromXml(node, title, mShared, isParamConverter);
}

void UIBuilder::SetupTabbedGroupControllers(ISmartComponentListener* action, const XmlNode* node,
                                            const std::string& title)
{
    auto* group = dynamic_cast<TabbedGroup*>(action);
    if (group == nullptr)
        return;
    ParseMacroNode(
        node, mShared, "controller",
        [&](const XmlNode* c) {
            ButtonBase* button = nullptr;
            if (const XmlAttribute* control = c->first_attribute("control")) {
                SmartComponent* component = GetComponentFromAttribute(control, "control", title, false);
                button = dynamic_cast<ButtonBase*>(component);
                if (button == nullptr)
                    throw CException("Controller (" + component->GetComponentName() + ") on group " + title +
                                         " should be a ButtonBase object (button, ibutton)",
                                     kUIBuilderSource, __LINE__);
            }
            std::vector<SmartComponent*> components;
            for (const XmlAttribute* a = c->first_attribute("component"); a != nullptr;
                 a = a->next_attribute("component")) {
                std::vector<std::string> names;
                SplitString(mShared.ResolveText(AttributeText(a), mShared.mStringConstants), names, ",");
                for (const std::string& name : names)
                    components.push_back(mShared.GetRequiredComponent(name, title, ""));
            }
            SmartComponent* off = GetComponentFromAttribute(c->first_attribute("component_off"), "component_off",
                                                            title, false);
            group->AddPage(button, components, off);
        },
        0);
    if (const XmlNode* def = DefaultChild(node)) {
        if (const XmlAttribute* a = def->first_attribute("component")) {
            SmartComponent* d = GetComponentFromAttribute(a, "component", title, true);
            if (group->GetPageCount() == 1) {
                group->SetSingleToggle(d != group->GetOffComponent());
            } else if (group->IsSetActiveOnShow()) {
                for (std::size_t i = 0; i < group->GetPageCount(); ++i) {
                    const auto& list = group->GetPage(i).components;
                    if (std::find(list.begin(), list.end(), d) != list.end())
                        group->TabbedGroup::SetActivePage(static_cast<int>(i), false);
                }
            }
        } else {
            const XmlAttribute* idx = def->first_attribute("idx");
            const int index = idx != nullptr ? Actions::PlainInt(AttributeText(idx)) : -1;
            if (group->IsSetActiveOnShow())
                group->SetActivePage(index, false);
        }
    }
    if ((mBuildOptions & kStrictParamIds) != 0)
        group->CheckParameterItems();
}

// ------------------------------------------------------------------ connections

bool UIBuilder::Connect(const XmlNode* node)
{
    if (mShared.mSlotIndex != 0)
        if (const XmlAttribute* src = node->first_attribute("src"); src != nullptr && IsPlaceholderTitle(AttributeText(src)))
            return true;
    std::string signal, src;
    Signals* signals = mShared.ReadSignalAttributes(node, signal, src);
    if (signals == nullptr)
        throw CException("connect: Attribute (signal) required not defined", kUIBuilderSource, __LINE__);
    const std::string slot = mShared.GetRequiredAttribute("slot", node, nullptr, "");
    const std::string dest = mShared.GetRequiredAttribute("dest", node, nullptr, "");
    const bool subname = GetBoolAttribute("subname", node, nullptr, false, mShared.mNumericConstants);
    if (dest == "*" || subname) {
        const bool all = dest == "*";
        // Components in name order, so that the first failure is always the same.
        std::vector<std::pair<std::string, SmartComponent*>> components(mShared.mComponents.begin(),
                                                                          mShared.mComponents.end());
        std::sort(components.begin(), components.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& [name, component] : components) {
            if (component == nullptr || (!all && name.find(dest) == std::string::npos))
                continue;
            SignalConnector connector(signals, component);
            if (!connector.Connect(signal, slot))
                throw CException("Cannot connect signal " + signal + " from component  (" + src + ") to slot " + slot +
                                     " for component (" + name + ")",
                                 kUIBuilderSource, __LINE__);
        }
        std::vector<std::pair<std::string, ISmartComponentListener*>> listeners(mShared.mComponentListeners.begin(),
                                                                                mShared.mComponentListeners.end());
        std::sort(listeners.begin(), listeners.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& [name, listener] : listeners) {
            auto* slots = dynamic_cast<Slots*>(listener);
            if (slots == nullptr || (!all && name.find(dest) == std::string::npos))
                continue;
            SignalSlotEntry entry;
            if (!slots->GetSlot(slot, entry))
                continue;
            SignalConnector connector(signals, slots);
            (void)connector.Connect(signal, slot);
        }
        return true;
    }
    Slots* slots = mShared.GetSlots(dest);
    SignalConnector connector(signals, slots);
    if (!connector.Connect(signal, slot))
        throw CException("Cannot connect signal " + signal + " from component  (" + src + ") to slot " + slot +
                             " for component (" + dest + ")",
                         kUIBuilderSource, __LINE__);
    return true;
}

bool UIBuilder::MultiConnect(const XmlNode* node)
{
    const std::string signal = mShared.GetRequiredAttribute("signal", node, nullptr, "");
    const std::string slot = mShared.GetRequiredAttribute("slot", node, nullptr, "");
    const bool selfConnection = GetBoolAttribute("self_connection", node, nullptr, true, mShared.mNumericConstants);
    std::vector<std::string> sources;
    std::vector<std::string> destinations;
    for (const XmlNode* c : ElementChildren(node)) {
        const std::string name = NodeNameOf(c);
        const XmlAttribute* n = c->first_attribute("name");
        if ((name != "src" && name != "dest") || n == nullptr)
            throw CException("[multi_connect] Unknown node " + name + ", or missing name attribute", kUIBuilderSource,
                             __LINE__);
        (name == "src" ? sources : destinations)
            .push_back(mShared.ResolveText(AttributeText(n), mShared.mStringConstants));
    }
    if (sources.empty() || destinations.empty())
        throw CException("[multi_connect] Missing sources or destinations", kUIBuilderSource, __LINE__);
    for (const std::string& s : sources) {
        for (const std::string& d : destinations) {
            if (!selfConnection && s == d)
                continue;
            Signals* signals = nullptr;
            if (auto it = mShared.mComponents.find(s); it != mShared.mComponents.end() && it->second != nullptr)
                signals = it->second;
            else if (auto l = mShared.mComponentListeners.find(s); l != mShared.mComponentListeners.end())
                signals = dynamic_cast<Signals*>(l->second);
            if (mShared.mSlotIndex != 0 && IsPlaceholderTitle(s))
                return true;
            if (signals == nullptr)
                throw CException("[multi_connect] Connector src (" + s + ") not found on component or listener",
                                 kUIBuilderSource, __LINE__);
            SignalConnector connector(signals, mShared.GetSlots(d));
            if (!connector.Connect(signal, slot))
                throw CException("[multi_connect] Cannot connect signal " + signal + " from component  (" + s +
                                     ") to slot " + slot + " for component (" + d + ")",
                                 kUIBuilderSource, __LINE__);
        }
    }
    return true;
}

}  // namespace Korvane::JuceKorvaneLib::DeclarativeUI
