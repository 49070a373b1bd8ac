/*
 * Passes what actions ask for on to the controller it was built with, which it holds by reference
 * and which must outlive it. Many calls go straight through; others first look up the parameter,
 * the instrument's descriptors or the preset manager and answer a missing one with an exception,
 * an empty optional or a quiet default. The preset manager is fetched anew on each call that needs
 * it, since it may be absent at first.
 */
#include "wrapperlib/actions/ControllerActionHost.h"

#include <stdexcept>
#include <utility>

#include "wrapperlib/KorvaneProcessor/Description/ProcessorDescriptors.h"
#include "wrapperlib/Params/BaseParameter.h"
#include "wrapperlib/Params/ParameterDescriptors.h"
#include "jucekorvanelib/Utils/IUndoSystem.h"
#include "jucekorvanelib/Preset/PresetBrowserController.h"
#include "wrapperlib/actions/ActionsParameterControllerGenerator.h"
#include "basictools/Log.h"

namespace Korvane::WrapperLib {

ControllerActionHost::ControllerActionHost(IActionHostController& controller) : mController(controller) {}

ControllerActionHost::~ControllerActionHost() = default;

std::unique_ptr<JuceKorvaneLib::DeclarativeUI::IParameterControllerGenerator>
ControllerActionHost::CreateControllerGenerator()
{
    // The generator keeps a reference to the controller and a pointer to its mapping manager, so
    // it must not outlive the controller.
    return std::make_unique<ActionsParameterControllerGenerator>(mController, &mController.GetParamMappingMgr());
}

int32_t ControllerActionHost::TakeActionSourceId()
{
    // Names neither a parameter nor a listener; the call is made for the id it returns, which can
    // then be passed as the source of edits.
    return mController.RegisterController(-1, nullptr);
}

void ControllerActionHost::RegisterForAction(uint32_t id, IParamListener* listener)
{
    // Checked first, so an unknown id throws and the listener is never registered.
    if (mController.FindParamInterface(id) == nullptr)
        throw std::out_of_range("ParamInterface " + std::to_string(id) + " not found");
    // Registration goes through the notifier of the parameter manager; the
    // id it hands out is not used.
    mController.RegisterController(static_cast<int32_t>(id), listener);
}

void ControllerActionHost::UnregisterForAction(uint32_t id, IParamListener* listener)
{
    // Takes the same pair of id and listener as RegisterForAction, with no check that the
    // parameter exists.
    mController.UnregisterController(static_cast<int32_t>(id), listener);
}

bool ControllerActionHost::SetParamValue(int32_t source, uint32_t id, ParamValue& value)
{
    return mController.SetParamValue(source, id, value);
}

bool ControllerActionHost::SetParamValueIfChanged(int32_t source, uint32_t id, ParamValue& value)
{
    return mController.SetParamValueIfChanged(source, id, value);
}

void ControllerActionHost::BeginEdit(int32_t source, uint32_t id)
{
    mController.BeginEdit(source, id);
}

void ControllerActionHost::EndEdit(int32_t source, uint32_t id)
{
    mController.EndEdit(source, id);
}

float ControllerActionHost::GetFloatParamValue(uint32_t id)
{
    return mController.GetFloatParamValue(id);
}

std::optional<ParamValue> ControllerActionHost::GetParamValue(uint32_t id)
{
    // An unknown id gives an empty optional here, whereas GetParamDescriptor, which returns a
    // reference, has to throw.
    if (BaseParameter* param = mController.FindParamInterface(id))
        return param->GetValue();
    return std::nullopt;
}

const ParamDescriptor& ControllerActionHost::GetParamDescriptor(uint32_t id)
{
    if (mController.FindParamInterface(id) == nullptr)
        throw std::out_of_range("ParamInterface " + std::to_string(id) + " not found");
    return mController.GetParamDescriptor(id);
}

void ControllerActionHost::SetParamTitle(uint32_t id, const std::string& title)
{
    mController.SetParamDisplayName(id, title);
}

void ControllerActionHost::SetParamMapping(uint32_t id, const MappingTools::MappingHolder& mapping)
{
    mController.SetParamMapping(id, mapping);
}

void ControllerActionHost::SetParamUnit(uint32_t id, const std::string& unit)
{
    mController.SetParamUnit(id, unit);
}

void ControllerActionHost::SetParamDefaultValue(uint32_t id, float value)
{
    mController.SetParamDefaultValue(id, value);
}

bool ControllerActionHost::IsLoadingPreset()
{
    // True while the GUI is built, a preset loads or preset data is applied. IsRestoringState
    // covers just the last case, so whenever it is true this is true too.
    return mController.IsGuiBuilding() || GetPresetLoading() || mController.IsApplyingPresetData();
}

bool ControllerActionHost::IsRestoringState()
{
    return mController.IsApplyingPresetData();
}

bool ControllerActionHost::GetPresetLoading()
{
    JuceKorvaneLib::IPresetManager* manager = mController.GetPresetManagerInterface();
    // No preset manager counts as not loading.
    return manager != nullptr && manager->IsPresetLoading();
}

bool ControllerActionHost::IsUndoBusy()
{
    return mController.GetUndoSystem().IsBusy();
}

bool ControllerActionHost::AddPresetListener(JuceKorvaneLib::IPresetManager::IListener* listener)
{
    mController.AddPresetListener(listener);
    return true;
}

void ControllerActionHost::RemovePresetListener(JuceKorvaneLib::IPresetManager::IListener* listener)
{
    mController.RemovePresetListener(listener);
}

void ControllerActionHost::MarkPresetModified(uint32_t slot, int32_t part)
{
    // Without a preset manager the call does nothing.
    if (JuceKorvaneLib::IPresetManager* manager = mController.GetPresetManagerInterface())
        manager->MarkPresetModified(static_cast<int32_t>(slot), part);
}

void ControllerActionHost::SetParamMasterId(uint32_t id, uint32_t masterId)
{
    // The slot leads to its instrument, because the descriptors are looked up per instrument and
    // not per slot: the link then holds for each slot that has the same instrument id.
    const uint32_t slot = SlotOfParamId(id);
    InstrumentParamDesc* set = InstrumentParamDescArray::Get().FindInstrumentParamDesc(GetSlotInstrumentId(slot));
    if (set == nullptr)
        throw std::out_of_range("ParamInterface " + std::to_string(id) + " not found");
    // Only the local index of the master is stored and its slot is dropped, so both ids are
    // expected to belong to one slot.
    set->GetDescriptorForKorvaneMandatoryParameter(LocalIndexOfParamId(id)).mLinkedParamId =
        static_cast<int32_t>(LocalIndexOfParamId(masterId));
}

std::optional<uint32_t> ControllerActionHost::GetReservedInternalParamId(uint32_t kind, uint32_t slot)
{
    return mController.GetReservedInternalParamId(kind, slot);
}

int32_t ControllerActionHost::GetSlotInstrumentId(uint32_t slot)
{
    return mController.GetSlotInstrumentId(slot);
}

std::optional<uint32_t> ControllerActionHost::GetLocalParamIdFromName(int32_t instrumentId, const std::string& name)
{
    return InstrumentParamDescArray::Get().GetParamIdFromName(instrumentId, name);
}

std::optional<int32_t> ControllerActionHost::GetProcessorId(const std::string& name)
{
    // Compares names exactly and takes the first match; what is returned is the descriptor's
    // mIndex, not its place in the list.
    for (const ProcessorDescriptor& d : ProcessorDescriptors::Get().GetDescriptors())
        if (d.mInstanceName == name)
            return d.mIndex;
    return std::nullopt;
}

bool ControllerActionHost::HasPresetManager()
{
    return mController.GetPresetManagerInterface() != nullptr;
}

std::optional<std::wstring> ControllerActionHost::GetUserContentFolder()
{
    JuceKorvaneLib::IPresetManager* manager = mController.GetPresetManagerInterface();
    // A manager without a browser controller counts as none. CreateAction relies on this to keep a
    // samples manager waiting until both exist.
    if (manager == nullptr || manager->FindPresetBrowserController() == nullptr)
        return std::nullopt;
    return manager->FindPresetBrowserController()->GetUserContentFolder().wstring();
}

bool ControllerActionHost::IsInitialized()
{
    return mController.IsInitialised();
}

} // namespace Korvane::WrapperLib
