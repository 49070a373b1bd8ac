/*
 * Reads an ordered watch list from the node and reports the position of its first visible
 * component. Create resolves the titles under their alias constants and hands each component to
 * AddComponent, which stores it and subscribes to it. Later showing changes rescan mComponents,
 * whose order is therefore the numbering that receivers of the signal see.
 */
#include "jucekorvanelib/actions/MultiComponentListener.h"

#include "jucekorvanelib/DeclarativeUI/UIBuilderUtils.h"
#include "basictools/CException.h"

namespace Korvane::JuceKorvaneLib {

namespace {
constexpr const char* kMultiComponentListenerSource = "jucekorvanelib/src/actions/MultiComponentListener";
}  // namespace

ISmartComponentListener* MultiComponentListener::Create(const XmlNode* node, const std::string& title,
                                                       SShared& shared)
{
    auto listener = std::make_unique<MultiComponentListener>(title);
    for (const DeclarativeUI::AliasMapEntry& pair : DeclarativeUI::ReplaceNodeGetListOfAliasMap(node, shared)) {
        // A fresh copy for each entry keeps the aliases of one from leaking into the next.
        stlutils::StringConstants constants = shared.mStringConstants;
        for (const auto& [alias, value] : pair.aliases) {
            // An alias may only override a constant that already exists, so an unknown alias name
            // stops the loading here.
            if (constants.count(alias) == 0)
                throw CException("Constant " + alias + " has not been defined in string constants", kMultiComponentListenerSource,
                                 __LINE__);
            constants[alias] = value;
        }
        for (const XmlNode* child : DeclarativeUI::ElementChildren(pair.node)) {
            const std::string name = DeclarativeUI::NodeNameOf(child);
            if (name == "replace" || name == "group")
                continue;
            if (name != "smartcomponent")
                throw CException("[MultiComponentListener] Unknown node " + name, kMultiComponentListenerSource, __LINE__);
            auto raw = Actions::OwnValue(child, "title");
            if (!raw)
                ThrowRequiredNotDefined("title", "");
            const std::string componentName = shared.ResolveText(*raw, constants);
            SmartComponent* component = Actions::FindComponent(shared, componentName);
            if (component == nullptr)
                throw CException("The component " + componentName + " has not been found.", kMultiComponentListenerSource, __LINE__);
            listener->AddComponent(component);
        }
    }
    return listener.release();
}

MultiComponentListener::MultiComponentListener(const std::string& title) : ISmartComponentListener(title)
{
    RegisterSignal<void(int)>("sendfirstvisible", &mFirstVisibleSignal);
}

void MultiComponentListener::AddComponent(SmartComponent* component)
{
    mComponents.push_back(component);
    component->AddListener(this);
}

// The arguments are ignored and the list is scanned from the front: with 0 hidden and 1 and 2
// visible, it sends 1. The index is sent even if it has not changed, and nothing is sent when no
// component is visible.
void MultiComponentListener::onSmartComponentShowingChanged(SmartComponent*, bool)
{
    for (std::size_t i = 0; i < mComponents.size(); ++i) {
        if (mComponents[i]->isVisible()) {
            mFirstVisibleSignal(static_cast<int>(i));
            return;
        }
    }
}

// One deletion empties the whole list, so no dead pointer is read later and further showing
// changes send nothing.
void MultiComponentListener::onSmartComponentDeleted(SmartComponent*)
{
    mComponents.clear();
}

}  // namespace Korvane::JuceKorvaneLib
