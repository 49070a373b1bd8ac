/*
 * Keeps the creators that libraries register under element and action names, and hands them back
 * to the builder by name. Register and Find both go through ElementNameKey, so a lookup matches
 * only if both sides hash the name the same way.
 */
#include "jucekorvanelib/DeclarativeUI/BuilderRegistries.h"

#include <algorithm>

#include "jucekorvanelib/DeclarativeUI/ComponentFactory.h"
#include "jucekorvanelib/DeclarativeUI/IAccessibilityLayers.h"

namespace Korvane::JuceKorvaneLib::DeclarativeUI {

template <class Creator>
void NameRegistry<Creator>::Register(const std::string& name, Creator creator)
{
    // The spelled name is stored beside the creator because Names cannot recover it from the
    // 64-bit key.
    mEntries[ElementNameKey(name)] = Entry{name, std::move(creator)};
}

template <class Creator>
const Creator* NameRegistry<Creator>::Find(std::string_view name) const
{
    const auto it = mEntries.find(ElementNameKey(name));
    // An empty creator counts as unregistered here, though Names still lists it.
    return it != mEntries.end() && it->second.creator ? &it->second.creator : nullptr;
}

template <class Creator>
std::vector<std::string> NameRegistry<Creator>::Names() const
{
    std::vector<std::string> names;
    names.reserve(mEntries.size());
    for (const auto& [key, entry] : mEntries)
        names.push_back(entry.name);
    std::sort(names.begin(), names.end());
    return names;
}

template class NameRegistry<ElementCreator>;
template class NameRegistry<ActionCreator>;

void ActionRegistry::SetAccessibilityLayers(AccessibilityLayersFactory factory)
{
    mAccessibilityLayers = std::move(factory);
    // The factory is stored first, so a listener that calls MakeAccessibilityLayers gets the new
    // one.
    if (mLayersListener)
        mLayersListener();
}

std::unique_ptr<IAccessibilityLayers> ActionRegistry::MakeAccessibilityLayers() const
{
    return mAccessibilityLayers ? mAccessibilityLayers() : nullptr;
}

}  // namespace Korvane::JuceKorvaneLib::DeclarativeUI
