#pragma once
// The base of every object that hears parameter changes. A listener knows,
// per parameter id, the notifier it is registered with, so that it can leave
// every notifier cleanly when it is destroyed, and so that a notifier that
// goes away first can make it forget that notifier.
#include <atomic>
#include <cstdint>
#include <unordered_map>

#include "wrapperlib/Params/ParamValue.h"

namespace Korvane::WrapperLib {

class ParameterNotifier;

class IParamListener
{
public:
    IParamListener();
    // Unregisters from the notifier of every registration.
    virtual ~IParamListener();
    // Registrations belong to one object: a copy would leave the notifiers
    // pointing at the original only.
    IParamListener(const IParamListener&) = delete;
    IParamListener& operator=(const IParamListener&) = delete;

    // A change of parameter `id` (slot-qualified) with the source of the change.
    virtual void ParamChangedNotification(uint32_t id, const ParamValue& value, int32_t source) = 0;

    // The notifier registered for the id, or null.
    ParameterNotifier* GetNotifier(uint32_t id) const;
    // Forgets every registration that points to the notifier (called by a
    // notifier that goes away); nothing while this listener is being destroyed.
    void RemoveNotifier(const ParameterNotifier* notifier);
    bool IsBeingDestroyed() const noexcept { return mBeingDestroyed.load(std::memory_order_acquire); }
    std::size_t GetRegistrationCount() const noexcept { return mRegistrations.size(); }

protected:
    // Leaves every notifier now: for a listener that is part of a larger
    // object whose other parts go away before this base does.
    void StopListening();

private:
    friend class ParameterNotifier;
    // False when the id already had a notifier (the first one stays).
    bool AddRegistration(uint32_t id, ParameterNotifier* notifier);
    void EraseRegistration(uint32_t id);

    std::unordered_map<uint32_t, ParameterNotifier*> mRegistrations;
    // Read by a notifier closing on another thread.
    std::atomic<bool> mBeingDestroyed{false};
};

} // namespace Korvane::WrapperLib
