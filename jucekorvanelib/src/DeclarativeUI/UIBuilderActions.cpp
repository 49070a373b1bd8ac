// The builder's templates section, actions section, action factory, tab
// controllers and connection elements.
#include <algorithm>
#include <iterator>

#include "jucekorvanelib/DeclarativeUI/ComponentFactory.h"
#include "jucekorvanelib/DeclarativeUI/ComponentTemplate.h"
#include "jucekorvanelib/DeclarativeUI/IAccessibilityLayers.h"
#include "jucekorvanelib/DeclarativeUI/ITabbedGroupControllers.h"
#include "jucekorvanelib/DeclarativeUI/StandInAction.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilder.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilderUtils.h"
#include "basictools/CException.h"
#include "basictools/Log.h"
#include "basictools/StringTools.h"

namespace Korvane::JuceKorvaneLib::DeclarativeUI {

namespace {

// The source name carried by the exceptions of the templates section.
constexpr const char* kTemplateSource = "jucekorvanelib/src/DeclarativeUI/ComponentTemplate";

// The tags the builder knows whose class is not available yet: a stand-in
// action is made for them until a library registers a creator.
constexpr const char* kStandInActionTags[] = {"tuto_action"};

// Compares the keys of the names, not their text, so a tag counts as known when ElementNameKey
// gives it the same key as a table entry.
bool IsStandInActionTag(const std::string& tag)
{
    const uint64_t key = ElementNameKey(tag);
    return std::any_of(std::begin(kStandInActionTags), std::end(kStandInActionTags),
                       [key](const char* t) { return ElementNameKey(t) == key; });
}

}  // namespace

// ------------------------------------------------------------------ templates

void UIBuilder::BuildTemplatesNode(const XmlNode* node)
{
    // A missing section is no error: nothing is defined and the templates already in the shared
    // table stay.
    if (node == nullptr)
        return;
    for (const XmlNode* e : ElementChildren(node)) {
        const std::string name = NodeNameOf(e);
        if (name == "template") {
            const XmlAttribute* idAttribute = e->first_attribute("id");
            if (idAttribute == nullptr)
                throw CException("Attribute (id) required not defined", kTemplateSource, __LINE__);
            // Constants are resolved before the id is split, so a constant may supply the whole
            // id, either side of the colon or the colon itself.
            const std::string id = mShared.ResolveText(AttributeText(idAttribute), mShared.mStringConstants);
            // An id is either a plain name or "derived:base", split at the first colon. With
            // "big_knob:knob", derived is "big_knob" and base is "knob"; a further colon would
            // belong to the base, as "a:b:c" gives "a" and "b:c".
            const std::size_t colon = id.find(':');
            if (colon == std::string::npos) {
                // The first definition of a name wins; a later one is skipped without an error.
                if (mShared.mTemplates.count(id) != 0)
                    continue;
                // The vector owns the definition and the shared table holds a plain pointer to it.
                // Growth of the vector moves the unique_ptrs only, so the pointers in the table
                // stay valid. The table entry is made last, so a constructor that throws leaves no
                // entry behind.
                mTemplateDefinitions.push_back(std::make_unique<ComponentTemplateDefinition>(e, mShared, node));
                mShared.mTemplates[id] = mTemplateDefinitions.back().get();
            } else {
                const std::string base = id.substr(colon + 1);
                const std::string derived = id.substr(0, colon);
                // The base is looked up in what has been defined so far, so it must come earlier
                // than the templates derived from it. This check runs before the duplicate test
                // below: an undefined base throws even when the derived name already exists.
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
    // The whole title must match, with case: "Tutorial" is accepted, "Tutorial2" and "tutorial"
    // are not.
    return title == "Smart_preset_browser" || title == "Toolbar_Preset_Lib" ||
           title == "Toolbar_MidiConfig_AssignOn" || title == "Tutorial" || title == "ProjectSavePopup";
}

// Walks the section's elements in order: connection elements are carried out at once, and the
// others become actions entered under their title. A connection can therefore only reach actions
// entered before it, and moving a "connect" above its source or destination breaks it.
bool UIBuilder::BuildActionsNode(const XmlNode* node)
{
    mActions.clear();
    bool result = true;
    ForEachMacroItem(
        node, mShared,
        [&](const XmlNode* e) {
            // A copy, because the tag may be rewritten below. The used-components record takes the
            // name as written in the file; the factory, the checks and the load times use the
            // rewritten one.
            std::string tag = NodeNameOf(e);
            if (tag == "actions") {
                BuildActionsNode(e);
                return;
            }
            if (mShared.mRecordUsedComponents)
                mShared.mUsedComponents.insert(tag);
            const int64_t start = MonotonicMicros();
            if (IsLegacySlotInstrument(mShared.mSlotIndex, mInstrumentName) && tag == "sliding_tabbed_group")
                tag = "tabbed_group";
            if (tag == "connect" || tag == "multi_connect") {
                // Connect and MultiConnect report trouble by throwing, which ends the section at
                // the failing element; the connections made before it stay.
                const bool ok = tag == "connect" ? Connect(e) : MultiConnect(e);
                result = result && ok;
            } else {
                const std::string title = mShared.GetRequiredAttribute("title", e, nullptr, "");
                CLog::Log("gui", kLogNotice, "[XML] Add actions ", tag, " (", title, ")");
                if (tag == "accessibilitylayer") {
                    // Collected here, built once the whole GUI exists.
                    if (mLayersManager)
                        mLayersManager->AddLayerDescription(e, title, mShared, "", 0);
                    else if (mStandInTagsLogged.insert(tag).second)
                        CLog::Log("gui", kLogNotice, "[UIBuilder] action '", tag,
                                  "' is not available yet: the keyboard navigation is left out");
                    // Leaves this element only; the walk goes on with the next. The declaration
                    // gets no entry in the listener table and no load time.
                    return;
                }
                // Ownership is taken at once, so an action refused by one of the name checks below
                // is deleted when the exception passes.
                std::unique_ptr<ISmartComponentListener> action(CreateAction(e, tag, title));
                if (!action) {
                    // A null answer is an error for every tag but "tuto_action", which may be left
                    // out of the editor.
                    if (tag != "tuto_action")
                        throw CException("Actions - Node not existing " + tag + " title = " + title,
                                         "UIBuilder::BuildActionsNode element step", __LINE__);
                } else {
                    // Components and actions share one set of names, because connections refer to
                    // both by name alone. MultiConnect looks among the components first, so an
                    // action with a component's title could not be reached as a source.
                    if (mShared.mComponents.count(title) != 0)
                        throw CException("Name already used for component " + title + ".", kUIBuilderSource, __LINE__);
                    if (mShared.mComponentListeners.count(title) != 0)
                        throw CException("ComponentListener " + title + " already found.", kUIBuilderSource, __LINE__);
                    // Taken before the move below, which leaves the unique_ptr empty. The listener
                    // table and the layout list hold this plain pointer, while mOwnedActions keeps
                    // the object alive.
                    ISmartComponentListener* raw = action.get();
                    mShared.mComponentListeners[title] = raw;
                    mOwnedActions[title] = std::move(action);
                    if (tag == "layout" || tag == "animated-layout")
                        mActions.push_back(raw);
                    // With several such actions, the last one entered is the one kept.
                    if (tag == "tuto_action")
                        mTutorialAction = raw;
                }
            }
            // Microseconds, summed per tag: two "layout" elements of 1200 and 800 leave 2000 under
            // "layout". Creation, checks and entry in the tables are all counted, and so is the
            // work of a connection element.
            mActionLoadTimes[tag] += static_cast<int32_t>(MonotonicMicros() - start);
        },
        0);
    return result;
}

ISmartComponentListener* UIBuilder::MakeStandInAction(const std::string& tag, const std::string& title)
{
    if (mStandInTagsLogged.insert(tag).second)
        CLog::Log("gui", kLogNotice, "[UIBuilder] action '", tag, "' is not available yet: a stand-in action is made");
    // The caller takes ownership, as it does for an action from a registered creator.
    return new StandInAction(tag, title);
}

ISmartComponentListener* UIBuilder::CreateAction(const XmlNode* node, const std::string& tag, const std::string& title)
{
    if (!tag.empty()) {
        if (const ActionCreator* create = mActionRegistry.Find(tag))
            return (*create)(ActionRequest{*this, node, tag, title});
        if (IsStandInActionTag(tag))
            return MakeStandInAction(tag, title);
    }
    return CreateCustomAction(node, title);
}

ISmartComponentListener* UIBuilder::CreateDiscreteConverter(const XmlNode* node, const std::string& title,
                                                            bool isParamConverter)
{
    // The converters' creators: the one of the parameter converters, or the
    // one of the other two, which tells them apart by the element's name.
    const std::string tag = isParamConverter ? "discrete_param_converter" : "discrete_constant_converter";
    if (const ActionCreator* create = mActionRegistry.Find(tag))
        return (*create)(ActionRequest{*this, node, tag, title});
    return MakeStandInAction(tag, title);
}

void UIBuilder::SetupTabbedGroupControllers(ISmartComponentListener* action, const XmlNode* node,
                                            const std::string& title)
{
    if (auto* group = dynamic_cast<ITabbedGroupControllers*>(action))
        group->SetupControllers(*this, node, title);
}

// ------------------------------------------------------------------ connections

bool UIBuilder::Connect(const XmlNode* node)
{
    // Tested before the signal is read, since in these slots the source may not exist and the
    // element is then passed over as a success. The raw attribute text is compared, so a title
    // written through a constant does not match here.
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
    // "*" reaches every name, while "subname" reaches the names that contain dest anywhere: "osc"
    // matches "osc1_volume" and "sub_osc". If nothing matches, nothing is connected and the result
    // is still true.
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
            // Strict for components: one match that cannot take the connection throws, and the
            // components connected before it in name order stay connected.
            if (!connector.Connect(signal, slot))
                throw CException("Cannot connect signal " + signal + " from component  (" + src + ") to slot " + slot +
                                     " for component (" + name + ")",
                                 kUIBuilderSource, __LINE__);
        }
        std::vector<std::pair<std::string, ISmartComponentListener*>> listeners(mShared.mComponentListeners.begin(),
                                                                                mShared.mComponentListeners.end());
        std::sort(listeners.begin(), listeners.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& [name, listener] : listeners) {
            // A null listener also gives null here, so a single test covers missing entries and
            // listeners that have no slots.
            auto* slots = dynamic_cast<Slots*>(listener);
            if (slots == nullptr || (!all && name.find(dest) == std::string::npos))
                continue;
            // Only a probe; the entry itself is not used. Listeners, unlike components, are passed
            // over when they lack the slot, so a wide destination may cover actions of many kinds.
            // A connection that fails after the probe is ignored as well.
            SignalSlotEntry entry;
            if (!slots->GetSlot(slot, entry))
                continue;
            SignalConnector connector(signals, slots);
            (void)connector.Connect(signal, slot);
        }
        return true;
    }
    // Without a wildcard, dest names exactly one component or listener, and a failed connection
    // throws.
    Slots* slots = mShared.GetSlots(dest);
    SignalConnector connector(signals, slots);
    if (!connector.Connect(signal, slot))
        throw CException("Cannot connect signal " + signal + " from component  (" + src + ") to slot " + slot +
                             " for component (" + dest + ")",
                         kUIBuilderSource, __LINE__);
    return true;
}

// Connects one signal of every source to one slot of every destination. Two sources and three
// destinations make six connections; with "self_connection" false and one name in both lists,
// five.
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
        // Strict: any child other than "src" or "dest", or one without a name, throws before a
        // connection is made. The two kinds may be mixed in any order, since pairing starts only
        // after all children are read.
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
            // Names are compared after constants are resolved, so two spellings of the same title
            // count as one.
            if (!selfConnection && s == d)
                continue;
            Signals* signals = nullptr;
            // Components come first; a title that is absent there, or stored with a null pointer,
            // is then sought among the listeners. A listener that emits no signals leaves the
            // pointer null, which is reported below like an unknown name.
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
            // The first failing pair ends the element with an exception; the pairs before it,
            // taken source by source, stay connected.
            if (!connector.Connect(signal, slot))
                throw CException("[multi_connect] Cannot connect signal " + signal + " from component  (" + s +
                                     ") to slot " + slot + " for component (" + d + ")",
                                 kUIBuilderSource, __LINE__);
        }
    }
    return true;
}

}  // namespace Korvane::JuceKorvaneLib::DeclarativeUI
