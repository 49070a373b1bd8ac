/*
 * Builds a slot's internal parameters from its instrument's descriptors and puts stored
 * preferences back into them. ReloadParams has to run before ApplyPreferences, which looks for
 * existing parameter objects and gives up when one is absent. Local ids tie the two together: the
 * position of a descriptor is also the index of its parameter object.
 */
#include "wrapperlib/Params/InternalSlot.h"

#include <filesystem>

#include "wrapperlib/Params/ParameterDescriptors.h"
#include "wrapperlib/Params/VstParam.h"
#include "jucekorvanelib/Preset/ProductTable.h"
#include "basictools/Log.h"
#include "basictools/Timing.h"
#include "jucekorvanelib/debug/ScopedTimer.h"
#include "platform/PathConversion.h"

namespace Korvane::WrapperLib {

InternalSlot::InternalSlot(ISlotController* controller, ParameterNotifier* notifier, int32_t slotIndex)
    : mSlotIndex(slotIndex), mController(controller), mNotifier(notifier)
{
}

void InternalSlot::Clear()
{
    // The instrument id is left as it is, so a later ReloadParams builds the same instrument's
    // parameters again.
    ClearActions();
    mInternalParams.clear();
}

const InternalParam* InternalSlot::GetInternalParam(uint32_t localId) const
{
    // Accepts an id with or without the internal bit: 0x80000002 and 2 both select the third
    // parameter.
    const uint32_t index = localId & ~kInternalParamBit;
    return index < mInternalParams.size() ? &mInternalParams[index] : nullptr;
}

InternalParam* InternalSlot::GetInternalParam(uint32_t localId)
{
    const uint32_t index = localId & ~kInternalParamBit;
    return index < mInternalParams.size() ? &mInternalParams[index] : nullptr;
}

BaseParameter* InternalSlot::FindLocalParam(uint32_t localId)
{
    if (IsInternalParamId(localId))
        return GetInternalParam(localId);
    return GetVstParam(localId);
}

void InternalSlot::ReloadParams()
{
    const std::string productName = JuceKorvaneLib::GetProductTableName(mInstrumentId);
    JuceKorvaneLib::Performance::ScopedTimer timer(("Reload params " + productName).c_str(),
                                                   mController != nullptr ? mController->GetPerformanceManager()
                                                                          : nullptr,
                                                   kLogInfo);
    // Destroys the old objects, so pointers handed out by GetInternalParam before a reload must
    // not be used after it.
    mInternalParams.clear();
    if (mInstrumentId != 0)
    {
        CTiming timing("Add internal params", kLogInfo, "timing");
        if (const InstrumentParamDesc* set =
                InstrumentParamDescArray::Get().FindInstrumentParamDesc(static_cast<int32_t>(mInstrumentId)))
        {
            const auto& descriptors = set->GetInternalDescriptors();
            // Reserving the full count keeps the objects from moving while the list grows.
            mInternalParams.reserve(descriptors.size());
            uint32_t index = 0;
            for (const ParamDescriptor& d : descriptors)
            {
                // The index must follow descriptor order without gaps, because GetInternalParam
                // uses it directly as the position in the vector.
                const uint32_t id = kInternalParamBit + MakeSlotParamId(static_cast<uint32_t>(mSlotIndex), index);
                // The default kept for GetDefaultValue is a float, so a data-block default counts
                // as 0 there; InitValue below still stores the complete block as the current
                // value.
                const float defaultValue = d.mDefaultValue.IsFloat() ? d.mDefaultValue.GetFloat() : 0.0f;
                InternalParam& param =
                    mInternalParams.emplace_back(static_cast<int32_t>(id), d.mDisplayName, d.mIsDiscrete,
                                                 &d.GetItemList().mNames, d.mUnit, defaultValue, mNotifier);
                param.InitValue(d.mDefaultValue);
                ++index;
            }
        }
    }
    // Also runs for instrument 0 and for an instrument without a descriptor set.
    CreateVstParams();
}

void InternalSlot::ParseActionsFile()
{
    // A slot without an actions file is normal and passes silently.
    if (mActionsFilePath.empty() || !Platform::PathExists(mActionsFilePath))
        return;
    // The controller owns the slot's parameter actions and reads the file.
    if (mController != nullptr)
        mController->LoadSlotActions(mSlotIndex, mActionsFilePath);
}

bool InternalSlot::ApplyPreferences()
{
    const InstrumentParamDesc* set =
        InstrumentParamDescArray::Get().FindInstrumentParamDesc(static_cast<int32_t>(mInstrumentId));
    // Without a descriptor set no name can be resolved, so there is nothing to apply and that
    // counts as success.
    if (set == nullptr)
        return true;
    const uint32_t slotOffset = static_cast<uint32_t>(mSlotIndex) * kSlotIdStride;

    // Resolves a stored name to its local id, or nothing when the parameter
    // is unknown or not kept in the preference file.
    auto resolve = [&](const std::string& name) -> std::optional<uint32_t> {
        std::optional<uint32_t> local = set->GetParamIdFromName(name);
        // The order matters: the descriptor may be looked up only once the name has produced an
        // id.
        if (!local || !set->GetDescriptor(*local).HasFlag(SavedInPrefFile))
            return std::nullopt;
        return local;
    };

    for (const auto& [name, value] : mPreferences.GetFloats())
    {
        const std::optional<uint32_t> local = resolve(name);
        if (!local)
            continue;
        BaseParameter* param = FindLocalParam(*local);
        // Stops the whole run; preferences applied before this one keep their new values.
        if (param == nullptr)
            return false;
        // Marks the change as pending even if the stored float equals the current one, say 0.5
        // over 0.5. As the next call notifies nobody, the mark survives until a later
        // kNotifyIfChanged call announces it.
        param->SetChanged(true);
        param->SetValue(ParamValue(value), 2, kNotifyNever);
        // The hook expects a slot-qualified id, hence the offset; the descriptor lookup takes the
        // local one.
        OnFloatPreferenceApplied(*local + slotOffset, value, set->GetDescriptor(*local));
    }
    // Data blocks come after the floats, so a name present in both stores ends up with its block.
    for (const auto& [name, bytes] : mPreferences.GetDatas())
    {
        const std::optional<uint32_t> local = resolve(name);
        if (!local)
            continue;
        // An oversized block skips only its own preference, unlike an absent parameter object,
        // which ends the run.
        if (bytes.size() > static_cast<std::size_t>(INT32_MAX))
        {
            KLOG("internal", kLogError, "Preference data too large for ", name, ": ", bytes.size());
            continue;
        }
        BaseParameter* param = FindLocalParam(*local);
        if (param == nullptr)
            return false;
        ParamValue value;
        value.SetData(bytes.data(), bytes.size());
        param->SetChanged(true);
        // Passed as a copy, not moved, because the hook below still reads the value.
        param->SetValue(value, 2, kNotifyNever);
        OnDataPreferenceApplied(*local + slotOffset, value, set->GetDescriptor(*local));
    }
    return true;
}

} // namespace Korvane::WrapperLib
