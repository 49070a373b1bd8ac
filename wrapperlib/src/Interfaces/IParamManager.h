#pragma once
// The parameter manager: how actions, macros, widgets and the hardware link
// reach parameters without knowing the controller. Every change takes one
// road, SetParamValue(source, id, value).
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

#include "wrapperlib/Params/IParamListener.h"
#include "wrapperlib/Params/ParameterNotifier.h"
#include "wrapperlib/Params/ReservedParamNames.h"

#include "wrapperlib/Params/ParamValue.h"
#include "jucekorvanelib/Midi/MidiAssignmentManagerFwd.h"

namespace Korvane::JuceKorvaneLib::DeclarativeUI {
class SmartComponent;
}

namespace Korvane::MappingTools {
class MappingHolder;
}

namespace Korvane::WrapperLib {

class IParamListener;
class BaseParameter;
struct ParamDescriptor;

// Who makes a change. Values 13 and up are handed out by RegisterController.
enum ControllerSource : int32_t
{
    kHostAutomation = 0,
    kHostState = 1,
    kInternal = 2,
    kInternalAudioEngine = 3,
    kPresetLoading = 4,
    kMidiCC = 5,
    kHardwareValue = 6,
    kSlavedParam = 7,
    kUpdateAndNotify = 8,
    kMappableDontForwardToMapped = 9,
    kHardwareNotification = 10,
    kFirstAvailable = 11,
    kMidiRPN = 12,
    kPredefinedControllerIdsCount = 13
};

class IParamManager
{
public:
    using SmartComponent = JuceKorvaneLib::DeclarativeUI::SmartComponent;

    virtual ~IParamManager() = default;
    // MIDI learn as the editor's widgets reach it: the assignment manager
    // (none by default), the pick of a parameter (learn selection or
    // unassignment), the end of a selection under way (nothing by default)
    // and the parameter selected for learning (-1: none).
    virtual JuceKorvaneLib::IMidiAssignmentManager* GetMidiAssignmentManager() { return nullptr; }
    virtual void SetLastSelectedParameterId(int32_t id, bool unassign, bool switchLearn)
    {
        (void)id, (void)unassign, (void)switchLearn;
    }
    virtual void ClearMidiLearnSelection() {}
    virtual int32_t MIDICCAssignmentParamChanged() { return -1; }
    // The parameter that a transfer between parts currently targets, -1 for
    // none; a product without transfers has none.
    virtual int32_t GetParamTransferTarget() const { return -1; }
    virtual void BeginEdit(int32_t source, uint32_t id) = 0;
    virtual void EndEdit(int32_t source, uint32_t id) = 0;
    virtual bool SetParamValue(int32_t source, uint32_t id, ParamValue& value) = 0;
    // What a widget did with its parameter, passed on to the open editor
    // view (nothing by default).
    virtual void ForwardValueChangedFromGui(uint32_t id, SmartComponent* component) { (void)id, (void)component; }
    virtual void ForwardGestureBegun(uint32_t id, SmartComponent* component) { (void)id, (void)component; }
    virtual void ForwardGestureEnded(uint32_t id, SmartComponent* component) { (void)id, (void)component; }
    // Attributes that parameter actions set.
    virtual void SetParamDisplayName(uint32_t id, const std::string& text) = 0;
    virtual void SetParamDefaultValue(uint32_t id, double value) = 0;
    virtual void SetParamMapping(uint32_t id, const MappingTools::MappingHolder& mapping) = 0;
    virtual void SetParamUnit(uint32_t id, const std::string& text) = 0;
    virtual int32_t RegisterController(int32_t id, IParamListener* listener) = 0;
    virtual void UnregisterController(int32_t id, IParamListener* listener) = 0;
    virtual void ChangeRegisteredController(IParamListener* listener, int32_t oldId, int32_t newId) = 0;
    // The parameter object of an id; throws std::out_of_range for -1 or an
    // unknown id.
    virtual BaseParameter& GetParamInterface(uint32_t id) = 0;
    const BaseParameter& GetParamInterface(uint32_t id) const
    {
        return const_cast<IParamManager*>(this)->GetParamInterface(id);
    }
    // GetParamInterface, the action (a listener) then following the id's
    // changes; throws as GetParamInterface does, registering nothing.
    virtual BaseParameter& GetParamInterfaceForAction(uint32_t id, IParamListener& action)
    {
        BaseParameter& parameter = GetParamInterface(id);
        RegisterController(static_cast<int32_t>(id), &action);
        return parameter;
    }
    virtual std::optional<uint32_t> GetReservedSlotParamId(uint32_t kind, uint32_t slot) const = 0;
    virtual std::optional<uint32_t> GetReservedInternalParamId(uint32_t kind, uint32_t slot) const = 0;
    virtual std::optional<uint32_t> GetReservedVstParamId(uint32_t kind, uint32_t slot) const = 0;
    // The reserved parameters as objects. A kind the slot's instrument does
    // not declare: null from GetReservedSlotParam, std::out_of_range naming
    // the kind from the two others.
    BaseParameter* GetReservedSlotParam(uint32_t kind, uint32_t slot);
    BaseParameter& GetReservedVstParam(uint32_t kind, uint32_t slot);
    BaseParameter& GetReservedInternalParam(uint32_t kind, uint32_t slot);
    const BaseParameter* GetReservedSlotParam(uint32_t kind, uint32_t slot) const
    {
        return const_cast<IParamManager*>(this)->GetReservedSlotParam(kind, slot);
    }
    const BaseParameter& GetReservedVstParam(uint32_t kind, uint32_t slot) const
    {
        return const_cast<IParamManager*>(this)->GetReservedVstParam(kind, slot);
    }
    const BaseParameter& GetReservedInternalParam(uint32_t kind, uint32_t slot) const
    {
        return const_cast<IParamManager*>(this)->GetReservedInternalParam(kind, slot);
    }
    bool HasReservedVstParam(uint32_t kind, uint32_t slot) const { return GetReservedVstParamId(kind, slot).has_value(); }
    bool HasReservedInternalParam(uint32_t kind, uint32_t slot) const
    {
        return GetReservedInternalParamId(kind, slot).has_value();
    }
    // The action follows a reserved parameter of the slot, or stops
    // following it; false when the slot's instrument does not declare it.
    bool AddActionOnReservedInternalParam(uint32_t kind, uint32_t slot, IParamListener& action);
    bool AddActionOnReservedSlotParam(uint32_t kind, uint32_t slot, IParamListener& action);
    bool RemoveListenerFromReservedInternalParam(uint32_t kind, uint32_t slot, IParamListener& listener);
    bool RemoveListenerFromReservedSlotParam(uint32_t kind, uint32_t slot, IParamListener& listener);

    virtual const ParamDescriptor& GetParamDescriptor(uint32_t id) const = 0;
    // A GUI is being built, a slot set up or preset data applied.
    virtual bool IsGuiBuilding() const = 0;
    // The preset manager's own flag (set while it runs the first step of a
    // load); false without a preset manager.
    virtual bool IsPresetManagerFlagSet() const { return false; }

private:
    bool FollowReserved(const std::optional<uint32_t>& id, IParamListener& action);

public:
    // The owner is applying a preset or a host state, or replaying an undo
    // or redo step: parameter values arrive one after the other and widgets
    // must not combine them into new writes. False by default.
    virtual bool IsStateChanging() const { return false; }
    // Parameter values arrive as one batch: a state change, or the host's
    // automation carried to the message thread being applied in one drain.
    virtual bool IsChangeBatch() const { return IsStateChanging(); }
    // The owner is blocked: an editor is being built or a state is changing
    // (as above). False by default.
    virtual bool IsBlocked() const { return false; }
    // The owner is busy: a slot's editor is being built, the slots are being
    // set up, or a preset's data is being applied. Unlike a blocked owner, it
    // is not busy while the undo history replays a step. False by default.
    virtual bool IsBusy() const { return false; }
    // The owner is being taken down: its parameters are about to go and the
    // editor it may still hold reads none of them any more. False by
    // default.
    virtual bool IsTerminating() const { return false; }
};

inline BaseParameter* IParamManager::GetReservedSlotParam(uint32_t kind, uint32_t slot)
{
    const auto id = GetReservedSlotParamId(kind, slot);
    return id ? &GetParamInterface(*id) : nullptr;
}

inline BaseParameter& IParamManager::GetReservedVstParam(uint32_t kind, uint32_t slot)
{
    if (const auto id = GetReservedVstParamId(kind, slot))
        return GetParamInterface(*id);
    const std::string name = kind < kReservedVstParamCount ? std::string(kReservedVstParamNames[kind]) : std::string();
    throw std::out_of_range("ParamInterface for reserved vst " + name + " not found");
}

inline BaseParameter& IParamManager::GetReservedInternalParam(uint32_t kind, uint32_t slot)
{
    if (const auto id = GetReservedInternalParamId(kind, slot))
        return GetParamInterface(*id);
    const std::string name =
        kind < kReservedInternalParamCount ? std::string(kReservedInternalParamNames[kind]) : std::string();
    throw std::out_of_range("ParamInterface for reserved internal " + name + " not found");
}

inline bool IParamManager::AddActionOnReservedInternalParam(uint32_t kind, uint32_t slot, IParamListener& action)
{
    return FollowReserved(GetReservedInternalParamId(kind, slot), action);
}

inline bool IParamManager::AddActionOnReservedSlotParam(uint32_t kind, uint32_t slot, IParamListener& action)
{
    return FollowReserved(GetReservedSlotParamId(kind, slot), action);
}

inline bool IParamManager::FollowReserved(const std::optional<uint32_t>& id, IParamListener& action)
{
    if (!id)
        return false;
    GetParamInterfaceForAction(*id, action);
    return true;
}

namespace ParamManagerDetail {
inline bool StopListening(const std::optional<uint32_t>& id, IParamListener& listener)
{
    if (!id)
        return false;
    if (ParameterNotifier* notifier = listener.GetNotifier(*id))
        notifier->RemoveListener(*id, &listener);
    return true;
}
} // namespace ParamManagerDetail

inline bool IParamManager::RemoveListenerFromReservedInternalParam(uint32_t kind, uint32_t slot,
                                                                   IParamListener& listener)
{
    return ParamManagerDetail::StopListening(GetReservedInternalParamId(kind, slot), listener);
}

inline bool IParamManager::RemoveListenerFromReservedSlotParam(uint32_t kind, uint32_t slot, IParamListener& listener)
{
    return ParamManagerDetail::StopListening(GetReservedSlotParamId(kind, slot), listener);
}

} // namespace Korvane::WrapperLib
