/*
 * Holds its own copy of the protected parameters' values, which follows ordinary changes and state
 * restores but not preset loads, and writes that copy back after a load. Create reads the lock and
 * the protected parameters from XML, the constructor registers for their changes, and
 * OnParamChanged keeps the copy current. RestoreLockedValues has to run once the preset's values
 * have reached the controller, because it compares the controller's present values with the copy.
 * It writes under the preset loading source, which OnParamChanged ignores outside a state restore,
 * so the restore does not feed back into the copy.
 */
#include "wrapperlib/actions/PresetParametersLock.h"

#include <algorithm>
#include <cstring>

#include "wrapperlib/Params/ParameterDescriptors.h"
#include "basictools/CException.h"

namespace Korvane::WrapperLib {

namespace {
constexpr const char* kPresetParametersLockSource = "wrapperlib/src/actions/PresetParametersLock";
}

PresetParametersLock::PresetParametersLock(uint32_t lockId, FloatValues floats, DataValues datas,
                                           IActionController* controller)
    : IParamAction(controller), mLockId(lockId), mFloatValues(std::move(floats)), mDataValues(std::move(datas))
{
    if (mController == nullptr)
        return;
    for (const auto& entry : mFloatValues)
        mController->RegisterForAction(entry.first, this);
    for (const auto& entry : mDataValues)
        mController->RegisterForAction(entry.first, this);
    // The lock itself is watched too, since a change of it makes OnParamChanged take a fresh
    // snapshot of all protected values.
    mController->RegisterForAction(mLockId, this);
}

std::unique_ptr<PresetParametersLock> PresetParametersLock::Create(const XmlNode* node,
                                                                   const std::string& /*elementName*/,
                                                                   IActionController* controller,
                                                                   ActionReading::SShared& context)
{
    const int32_t lock = static_cast<int32_t>(ActionReading::RequiredParamId(context, node, "lock"));
    if (lock == -1)
        throw CException("[PresetParametersLock] Lock parameter not found", kPresetParametersLockSource, __LINE__);
    FloatValues floats;
    DataValues datas;
    JuceKorvaneLib::DeclarativeUI::ParseMacroNode(
        node, context, "param",
        [&](const XmlNode* child) {
            const std::string name = context.GetRequiredAttribute("name", child, nullptr, std::string_view());
            const int32_t id = context.GetParamIdFromName(name, std::string());
            if (id == -1)
                throw CException("[PresetParametersLock] Lockable parameter not found: " + name, kPresetParametersLockSource, __LINE__);
            const auto uid = static_cast<uint32_t>(id);
            // A parameter listed twice is stored once. Without a controller there is no descriptor
            // to tell floats from data, so both maps stay empty.
            if (controller == nullptr || floats.count(uid) != 0 || datas.count(uid) != 0)
                return;
            const ParamDescriptor& d = controller->GetParamDescriptor(uid);
            if (d.mDefaultValue.IsFloat())
                floats.emplace(uid, controller->GetFloatParamValue(uid));
            else
                datas.emplace(uid, std::vector<uint8_t>(ActionUtils::DataSize(d), 0));
        },
        0);
    return std::make_unique<PresetParametersLock>(static_cast<uint32_t>(lock), std::move(floats), std::move(datas),
                                                  controller);
}

void PresetParametersLock::CopyBytes(const ParamValue& value, std::vector<uint8_t>& entry)
{
    if (!value.IsData())
        return;
    const void* bytes = nullptr;
    uint32_t size = 0;
    value.GetData(bytes, size);
    if (bytes == nullptr)
        return;
    // With an entry of 16 bytes and a value of 10, the first 10 bytes are replaced and the last 6
    // keep what they held.
    std::memcpy(entry.data(), bytes, std::min<std::size_t>(entry.size(), size));
}

void PresetParametersLock::OnParamChanged(uint32_t id, const ParamValue& value, int32_t source)
{
    if (mController == nullptr)
        return;
    const bool restoring = mController->IsRestoringState();
    // Values that arrive with a preset must not reach the copy, or the restore would find nothing
    // to put back. A state restore is accepted whatever its source, because its values are the new
    // reference.
    const bool accepted = restoring || (!mController->IsLoadingPreset() && source != ActionSource::kHostState &&
                                        source != ActionSource::kPresetLoading);
    if (!accepted)
        return;
    if (id == mLockId)
    {
        // During a state restore each protected parameter updates its own entry, so the result
        // does not depend on whether the lock is restored before or after them.
        if (restoring)
            return;
        // The snapshot is taken when the lock is switched on and also when it is switched off.
        for (auto& [pid, stored] : mFloatValues)
            stored = mController->GetFloatParamValue(pid);
        for (auto& [pid, stored] : mDataValues)
            if (std::optional<ParamValue> current = mController->GetParamValue(pid))
                CopyBytes(*current, stored);
        return;
    }
    if (auto it = mFloatValues.find(id); it != mFloatValues.end())
    {
        if (value.IsFloat())
            it->second = value.GetFloat();
    }
    else if (auto dit = mDataValues.find(id); dit != mDataValues.end())
        CopyBytes(value, dit->second);
}

void PresetParametersLock::ReportModified(uint32_t id)
{
    // The part of the preset that the parameter belongs to is its single id.
    mController->MarkPresetModified(SlotOfParamId(id), mController->GetParamDescriptor(id).mSingleId);
}

bool PresetParametersLock::RestoreLockedValues()
{
    // Exactly 0.5 counts as off, and so does NaN, because the comparison is negated.
    if (mController == nullptr || !(mController->GetFloatParamValue(mLockId) > 0.5f) ||
        mController->IsRestoringState())
        return false;
    bool changed = false;
    for (const auto& [id, stored] : mFloatValues)
    {
        if (mController->GetFloatParamValue(id) == stored)
            continue;
        ActionUtils::SetFloat(*mController, ActionSource::kPresetLoading, id, stored);
        ReportModified(id);
        changed = true;
    }
    for (const auto& [id, stored] : mDataValues)
    {
        const std::optional<ParamValue> current = mController->GetParamValue(id);
        // Only the stored length is compared, so extra bytes in a longer current value do not
        // count as a difference, while a shorter or missing value is written again. An empty entry
        // skips memcmp and matches any data value.
        if (current && current->IsData() && current->GetSize() >= stored.size() &&
            (stored.empty() || std::memcmp(current->GetDataPointer(), stored.data(), stored.size()) == 0))
            continue;
        ParamValue v;
        v.SetData(stored.data(), stored.size());
        mController->SetParamValue(ActionSource::kPresetLoading, id, v);
        ReportModified(id);
        changed = true;
    }
    return changed;
}

} // namespace Korvane::WrapperLib
