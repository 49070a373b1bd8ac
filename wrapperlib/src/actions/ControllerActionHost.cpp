#include "wrapperlib/actions/ControllerActionHost.h"

#include <stdexcept>
#include <utility>

#include "wrapperlib/KorvaneProcessor/Description/ProcessorDescriptors.h"
#include "wrapperlib/Params/BaseParameter.h"
#include "wrapperlib/Params/ParameterDescriptors.h"
#include "jucekorvanelib/Utils/IUndoSystem.h"
#include "jucekorvanelib/Preset/PresetBrowserController.h"
#include "wrapperlib/actions/ActionsParameterControllerGenerator.h"
#include "wrapperlib/actions/SamplesManager.h"
#include "basictools/Log.h"
#include "basictools/Resources.h"
#include "basictools/XmlTools.h"

namespace Korvane::WrapperLib {

ControllerActionHost::ControllerActionHost(IActionHostController& controller) : mController(controller) {}

ControllerActionHost::~ControllerActionHost()
{
    // The actions leave the notifiers and the preset manager before the limiters go.
    mLists.Clear();
}

ControllerActionHost::SShared::ParamIdResolver ControllerActionHost::SlotResolver(uint32_t slotIndex)
{
    const int32_t instrument = mController.GetSlotInstrumentId(slotIndex);
    return [this, instrument, slotIndex](const std::string& name) -> std::pair<int32_t, bool> {
        const std::optional<uint32_t> local = GetLocalParamIdFromName(instrument, name);
        if (!local)
            return {-1, false};
        return {static_cast<int32_t>(*local + slotIndex * kSlotIdStride), true};
    };
}

bool ControllerActionHost::LoadSlotActions(uint32_t slotIndex, const std::string& path)
{
    SShared context(SlotResolver(slotIndex));
    context.mSlotIndex = slotIndex;
    mReadingSlot = slotIndex;
    mPendingSamplesManager.clear();
    if (Resources::Exists())
        context.mResourcesFolder = Resources::GetInstance().GetResourcesFolder();
    // What the readers bind while the file is read, they bind on this controller.
    ActionsParameterControllerGenerator generator(mController, &mController.GetParamMappingMgr());
    context.mControllerGenerator = &generator;
    return ParseActionFileIfExists(path, context, mLists);
}

bool ControllerActionHost::KeepSamplesManagerForLater(const XmlNode* node)
{
    if (node == nullptr || (HasPresetManager() && GetUserContentFolder().has_value()))
        return false;
    mPendingSamplesManager = XmlNodeToString(node);
    mPendingSlot = mReadingSlot;
    CLog::Log("description", kLogNotice, "[XML] The samples manager is made once the preset manager exists");
    return true;
}

bool ControllerActionHost::CreatePendingSamplesManager()
{
    if (mPendingSamplesManager.empty())
        return false;
    const std::string text = std::exchange(mPendingSamplesManager, std::string());
    try
    {
        XmlDocument document(text, false, "samplesmanager");
        const XmlNode* node = document.mRoot;
        while (node != nullptr && node->type() != rapidxml::node_element)
            node = node->next_sibling();
        SShared context(SlotResolver(mPendingSlot));
        context.mSlotIndex = mPendingSlot;
        if (Resources::Exists())
            context.mResourcesFolder = Resources::GetInstance().GetResourcesFolder();
        std::unique_ptr<SamplesManager> previous = std::move(mLists.samplesManager);
        mLists.samplesManager = SamplesManager::Create(node, this, context, GetInstrumentId(mPendingSlot));
        // Who listened to the manager it replaces listens to it now.
        if (previous != nullptr && mLists.samplesManager != nullptr)
            previous->HandOverTo(*mLists.samplesManager);
        previous.reset();
        OnSamplesManagerCreated(mLists);
        return true;
    }
    catch (const std::exception& e)
    {
        CLog::Log("description", kLogError, "[XML] The samples manager could not be made: ", e.what());
    }
    return false;
}

float ControllerActionHost::GetEngineValue(uint32_t id, float edited) const
{
    if (const PolyLimiter* limiter = mLimiters.Get(SlotOfParamId(id)))
        if (const std::optional<float> effective = limiter->GetEffectiveValue(id))
            return *effective;
    return edited;
}

int32_t ControllerActionHost::TakeActionSourceId()
{
    return mController.RegisterController(-1, nullptr);
}

void ControllerActionHost::RegisterForAction(uint32_t id, IParamListener* listener)
{
    if (mController.FindParamInterface(id) == nullptr)
        throw std::out_of_range("ParamInterface " + std::to_string(id) + " not found");
    // Registration goes through the notifier of the parameter manager; the
    // id it hands out is not used.
    mController.RegisterController(static_cast<int32_t>(id), listener);
}

void ControllerActionHost::UnregisterForAction(uint32_t id, IParamListener* listener)
{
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
    return mController.IsGuiBuilding() || GetPresetLoading() || mController.IsApplyingPresetData();
}

bool ControllerActionHost::IsRestoringState()
{
    return mController.IsApplyingPresetData();
}

bool ControllerActionHost::GetPresetLoading()
{
    JuceKorvaneLib::IPresetManager* manager = mController.GetPresetManagerInterface();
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
    if (JuceKorvaneLib::IPresetManager* manager = mController.GetPresetManagerInterface())
        manager->MarkPresetModified(static_cast<int32_t>(slot), part);
}

void ControllerActionHost::SetParamMasterId(uint32_t id, uint32_t masterId)
{
    const uint32_t slot = SlotOfParamId(id);
    InstrumentParamDesc* set = InstrumentParamDescArray::Get().FindInstrumentParamDesc(GetSlotInstrumentId(slot));
    if (set == nullptr)
        throw std::out_of_range("ParamInterface " + std::to_string(id) + " not found");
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
    if (manager == nullptr || manager->FindPresetBrowserController() == nullptr)
        return std::nullopt;
    return manager->FindPresetBrowserController()->GetUserContentFolder().wstring();
}

bool ControllerActionHost::IsInitialized()
{
    return mController.IsInitialised();
}

} // namespace Korvane::WrapperLib
