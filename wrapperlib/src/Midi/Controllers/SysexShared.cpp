/*
 * Keeps the name lookups for the components and actions of a description. Registration fills one
 * map per kind plus two owner maps, and GetSignals and GetSlots read only the owner maps, throwing
 * when a name is missing.
 */
#include "wrapperlib/Midi/Controllers/SysexShared.h"

#include "basictools/CException.h"
#include "wrapperlib/Midi/Controllers/SysexComponent.h"

namespace Korvane::WrapperLib {

namespace {
constexpr const char* kSysexSharedSource = "wrapperlib/src/Midi/Controllers/SysexShared";

[[noreturn]] void ThrowNotFound(const std::string& name)
{
    throw CException("[SYXML] '" + name + "' not found in components and actions.", kSysexSharedSource, __LINE__);
}
}  // namespace

SysexShared::~SysexShared() = default;

JuceKorvaneLib::DeclarativeUI::Signals* SysexShared::GetSignals(const std::string& name)
{
    const auto it = signalOwners.find(name);
    if (it == signalOwners.end())
        ThrowNotFound(name);
    return it->second;
}

JuceKorvaneLib::DeclarativeUI::Slots* SysexShared::GetSlots(const std::string& name)
{
    const auto it = slotOwners.find(name);
    if (it == slotOwners.end())
        ThrowNotFound(name);
    return it->second;
}

// The owner maps are common to both kinds: if a component and an action share a name, both
// register, and signal and slot lookups reach the one added last.
bool SysexShared::AddComponent(SysexComponent* component)
{
    const std::string& name = component->GetName();
    if (!components.emplace(name, component).second)
        return false;
    signalOwners[name] = component;
    slotOwners[name] = component;
    return true;
}

bool SysexShared::AddAction(ISysexAction* action)
{
    const std::string& name = action->GetName();
    if (!actions.emplace(name, action).second)
        return false;
    signalOwners[name] = action;
    slotOwners[name] = action;
    return true;
}

} // namespace Korvane::WrapperLib
