/*
 * Keeps the listener's half of a two-sided registration: a map from parameter id to notifier.
 * Leaving goes through the notifier's RemoveListener, while a notifier that goes away first has
 * its entries dropped through RemoveNotifier.
 */
#include "wrapperlib/Params/IParamListener.h"

#include <utility>
#include <vector>

#include "wrapperlib/Params/ParameterNotifier.h"

namespace Korvane::WrapperLib {

IParamListener::IParamListener()
{
    mRegistrations.max_load_factor(1.0f);
}

IParamListener::~IParamListener()
{
    // Must precede the walk: from here on RemoveNotifier returns early and does not erase entries
    // under the loop.
    mBeingDestroyed.store(true, std::memory_order_release);
    for (const auto& [id, notifier] : mRegistrations)
        if (notifier != nullptr)
            notifier->RemoveListener(id, this);
    mRegistrations.clear();
}

void IParamListener::StopListening()
{
    // The notifiers erase from the registrations while they are walked.
    const auto registrations = std::exchange(mRegistrations, {});
    for (const auto& [id, notifier] : registrations)
        if (notifier != nullptr)
            notifier->RemoveListener(id, this);
}

ParameterNotifier* IParamListener::GetNotifier(uint32_t id) const
{
    auto it = mRegistrations.find(id);
    return it != mRegistrations.end() ? it->second : nullptr;
}

void IParamListener::RemoveNotifier(const ParameterNotifier* notifier)
{
    if (IsBeingDestroyed())
        return;
    std::erase_if(mRegistrations, [notifier](const auto& entry) { return entry.second == notifier; });
}

bool IParamListener::AddRegistration(uint32_t id, ParameterNotifier* notifier)
{
    // An id already present keeps its notifier, and the result is false.
    return mRegistrations.emplace(id, notifier).second;
}

void IParamListener::EraseRegistration(uint32_t id)
{
    // Erasing an absent id does nothing, which StopListening needs because it empties the map
    // before calling the notifiers.
    mRegistrations.erase(id);
}

} // namespace Korvane::WrapperLib
