/*
 * Builds the entry list of a mini preset manager by walking component trees. Create looks up each
 * component named by a child node, gathers the parameters bound in its tree through CollectParams,
 * and hands the finished list to the constructor. The options are read afterwards, on the
 * constructed manager, and the caller takes ownership of it.
 */
#include "jucekorvanelib/actions/FixedParamsMiniPresetManager.h"

#include <algorithm>
#include <memory>

#include "jucekorvanelib/DeclarativeUI/UIBuilderUtils.h"

namespace Korvane::JuceKorvaneLib {

ISmartComponentListener* FixedParamsMiniPresetManager::Create(const XmlNode* node, const std::string& title,
                                                              SShared& shared)
{
    const RoleParams roles = ReadRoleParams(node, shared, title, false);
    std::vector<MiniPresetParam> params;
    DeclarativeUI::ForEachMacroItem(
        node, shared,
        [&](const XmlNode* child) {
            if (DeclarativeUI::NodeNameOf(child) != "component")
                return;
            const std::string name = shared.GetRequiredAttribute("title", child, nullptr, "");
            CollectParams(params, Actions::FindComponent(shared, name));
        },
        0);
    auto manager = std::make_unique<FixedParamsMiniPresetManager>(title, shared, std::move(params), roles);
    manager->ReadOptions(node, shared);
    return manager.release();
}

void FixedParamsMiniPresetManager::CollectParams(std::vector<MiniPresetParam>& params, SmartComponent* component)
{
    // This check covers a null result from the lookup in Create as well as from the recursion
    // below.
    if (component == nullptr)
        return;
    if (auto* view = dynamic_cast<DeclarativeUI::IViewControlled*>(component)) {
        const auto count = static_cast<int>(view->GetEntries().size());
        for (int i = 0; i < count; ++i) {
            const int id = view->GetParamIdFromIdx(i);
            if (id == -1)
                continue;
            const std::string key = view->GetParamName(id);
            // The first entry with a key wins, so a parameter shown by several components, or
            // reached through overlapping trees, is listed once.
            const bool known = std::any_of(params.begin(), params.end(),
                                           [&](const MiniPresetParam& p) { return p.key == key; });
            if (!known) {
                MiniPresetParam entry;
                entry.key = key;
                entry.paramId = id;
                params.push_back(std::move(entry));
            }
        }
    }
    // Children are visited even when the component itself has no bound parameters, so plain
    // containers can be named.
    const int children = component->getNumChildComponents();
    for (int i = 0; i < children; ++i)
        CollectParams(params, component->GetChildAt(static_cast<std::size_t>(i)));
}

}  // namespace Korvane::JuceKorvaneLib
