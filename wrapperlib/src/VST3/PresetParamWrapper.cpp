/*
 * Moves values between a preset's two maps, floats in mParameters and byte blocks in
 * mDataParameters, and the controller's parameter objects. A load first converts the preset in
 * place, descriptor by descriptor and then through the controller's converter, and applies values
 * afterwards, because ApplyOne reads what the conversion left in the maps. Storing goes the other
 * way and also erases entries that must not be kept. Ids and map keys both carry the slot, so the
 * code that builds them has to agree on one numbering. The object's mask and source decide which
 * descriptors a load touches and how values are set.
 */
#include "wrapperlib/VST3/PresetParamWrapper.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "wrapperlib/Params/BaseParameter.h"
#include "wrapperlib/Params/ParameterDescriptors.h"
#include "wrapperlib/Params/VstParam.h"
#include "jucekorvanelib/Preset/IPresetManager.h"
#include "jucekorvanelib/Preset/ProductTable.h"
#include "jucekorvanelib/Preset/SlotParamNames.h"
#include "wrapperlib/VST3/BaseController.h"
#include "basictools/Log.h"

namespace Korvane::WrapperLib {

using JuceKorvaneLib::PresetData;

namespace {

constexpr const char* kChannel = "preset";

// An entry holds from its own version onwards: a preset saved with 1.2.0 takes the entries for
// 1.0.0 and 1.2.0, but not the one for 1.3.0.
bool Applies(const VersionNumber& saved, const VersionNumber& entry)
{
    return !(saved < entry);
}

// Slot 0 uses the bare name, so "Cutoff" stays "Cutoff" there and becomes "_Slot2_Cutoff" in slot
// 2. Storing, converting and applying must build the same key, or a stored value is not found
// again.
std::string SlotKey(const std::string& name, int32_t slot)
{
    return slot > 0 ? "_Slot" + std::to_string(slot) + "_" + name : name;
}

} // namespace

// Both loops keep the last entry that applies and back() counts as the newest, so mVersionedInfos
// has to run from old to new. A key that the preset lacks is not created; ApplyOne then falls back
// to the default.
void ConvertVersionedParam(PresetData& preset, const ParamDescriptor& d, const std::string& key, int32_t slot)
{
    auto it = preset.mParameters.find(key);
    if (it == preset.mParameters.end() || d.mVersionedInfos.empty())
        return;
    float& stored = it->second;
    if (d.HasFlag(PresetParamWrapper::kNotInPreset))
        stored = d.mResetValueNorm;
    const auto [major, minor, patch] = preset.GetSlotVersionNumbers(static_cast<unsigned>(std::max(slot, 0)));
    const VersionNumber saved{major, minor, patch};
    if (d.mIsDiscrete && d.mItemList != nullptr)
    {
        std::string item;
        for (const VersionedValueInfo& e : d.mVersionedInfos)
        {
            if (!Applies(saved, e.mVersion) || e.mItemList == nullptr || e.mItemList->mNames.empty())
                continue;
            const auto n = static_cast<int64_t>(e.mItemList->mNames.size());
            // The 0 to 1 range is cut into n equal shares: with 4 names, 0.5 gives index 2, while
            // 1.0 gives 4 and is clamped to 3.
            const int64_t k = std::clamp<int64_t>(static_cast<int64_t>(static_cast<float>(n) * stored), 0, n - 1);
            item = e.mItemList->mNames[static_cast<size_t>(k)];
        }
        // The item is carried over by its name, since its position can differ between the old list
        // and the newest one. When no entry applied, the name is still empty.
        const VersionedValueInfo& newest = d.mVersionedInfos.back();
        const size_t current = d.GetItemList().mNames.size();
        bool found = false;
        if (newest.mItemList != nullptr)
        {
            const auto& names = newest.mItemList->mNames;
            for (size_t k = 0; k < names.size(); ++k)
            {
                if (names[k] != item)
                    continue;
                // Index 3 in a current list of 5 names is stored as 3 / 4 = 0.75. A list with one
                // name would divide by zero, so it gets 0. The loop runs on after a match, so of
                // two equal names the later one counts.
                stored = current > 1 ? static_cast<float>(k) / static_cast<float>(current - 1) : 0.0f;
                found = true;
            }
        }
        if (!found)
        {
            CLog::Log(kChannel, kLogError, "This preset [", preset.mId.mName, "] Had value [", item,
                      "] for parameter [", d.mName, "] which does not exist anymore.");
            stored = d.mDefaultValue.GetFloat();
        }
        return;
    }
    // The newest entry not newer than the preset gives the plain value; the
    // newest entry of all gives the value's current form.
    float plain = 0.0f;
    // Tells a plain value that really is 0 from the case where no entry applied.
    bool applied = false;
    for (const VersionedValueInfo& e : d.mVersionedInfos)
    {
        if (!Applies(saved, e.mVersion))
            continue;
        plain = e.mMapping.ToPlain(stored);
        applied = true;
    }
    const VersionedValueInfo* newest = &d.mVersionedInfos.back();
    // A preset older than the first entry has no mapping to read its value with, so the float
    // stays as it was stored.
    if (!applied)
    {
        CLog::Log(kChannel, kLogError, "Preset [", preset.mId.mName, "] was saved with version '", major, ".", minor,
                  ".", patch, "', which is not found in versionned descriptor for param ", d.mName);
        return;
    }
    // std::clamp needs its lower bound first, and a mapping may run downwards, so the two ends are
    // ordered here. With ends 0 and 10, an old plain value of 12 becomes 10 before it is
    // normalized.
    const float a = newest->mMapping.ToPlain(0.0f);
    const float b = newest->mMapping.ToPlain(1.0f);
    plain = std::clamp(plain, std::min(a, b), std::max(a, b));
    stored = newest->mMapping.ToNormalized(plain);
}

PresetParamWrapper::PresetParamWrapper(JuceKorvaneLib::IPresetManager* manager, BaseController* controller,
                                       int32_t source, uint32_t mask)
    : IPresetParamWrapper(manager), mController(controller), mMask(mask), mSource(source)
{
}

// The range is checked before GetSlot is called, and an instrument id of 0 marks an empty slot.
// Callers rely on a true result to use mController without testing it again.
bool PresetParamWrapper::SlotInUse(int32_t slot, int32_t set) const
{
    if (mController == nullptr || slot < 0 || static_cast<uint32_t>(slot) >= mController->GetSlotCount())
        return false;
    return mController->GetSlot(static_cast<uint32_t>(slot), static_cast<uint32_t>(set)).second->mInstrumentId != 0;
}

// Slot 0 stands for the whole preset and expands to those of slots 0 to 2 that are in use, for
// example {0, 2}. Another slot is returned alone and unchecked, so callers still have to ask
// SlotInUse for each entry.
std::vector<int32_t> PresetParamWrapper::ListedSlots(int32_t slot, int32_t set) const
{
    std::vector<int32_t> slots;
    if (slot != 0)
        slots.push_back(slot);
    else
        for (int32_t s = 0; s < 3; ++s)
            if (SlotInUse(s, set))
                slots.push_back(s);
    return slots;
}

// A descriptor must carry all bits of the mask; mask 0 takes everything. kNotInPreset parameters
// pass under every mask, so that a load into a category also puts them back to their reset or
// default value.
bool PresetParamWrapper::Selected(const ParamDescriptor& d) const
{
    return mMask == 0 || (d.mFlags & mMask) == mMask || d.HasFlag(kNotInPreset);
}

std::string PresetParamWrapper::KeyOf(const ParamDescriptor& d, int32_t slot) const
{
    return SlotKey(d.mName, slot);
}

bool PresetParamWrapper::RunPresetConverter(PresetData& preset, int32_t slot, int32_t set)
{
    (void)set;
    if (mController == nullptr)
        return false;
    // A negative slot is converted as slot 0.
    const int32_t s = slot < 0 ? 0 : slot;
    SlotParamContext context(mController, mController->GetSlotInstrumentId(static_cast<uint32_t>(s)),
                             static_cast<unsigned>(s), preset);
    return mController->GetVersionnedPresetConverter().Convert(context);
}

void PresetParamWrapper::RemoveParamsOutsideCategory(PresetData& preset, int32_t slot, int32_t set)
{
    // Mask 0 means no category, so there is nothing to strip. Unlike Selected, the test below
    // makes no exception for kNotInPreset: an entry without all mask bits goes, whatever its other
    // flags.
    if (mMask == 0 || !SlotInUse(slot, set))
        return;
    const int32_t instrument = mController->GetSlot(static_cast<uint32_t>(slot), static_cast<uint32_t>(set)).second->mInstrumentId;
    const InstrumentParamDesc* desc = InstrumentParamDescArray::Get().FindInstrumentParamDesc(instrument);
    if (desc == nullptr)
        return;
    for (const auto* list : {&desc->GetInternalDescriptors(), &desc->GetVstDescriptors()})
        for (const ParamDescriptor& d : *list)
            if ((d.mFlags & mMask) != mMask)
            {
                if (d.IsDataParameter())
                    preset.mDataParameters.erase(d.mName);
                else
                    preset.mParameters.erase(d.mName);
            }
}

// An id is the slot times the stride plus the position in the descriptor list. Internal parameters
// add kPresetInternalBit, because both lists count from 0 and would otherwise share numbers.
std::vector<int32_t> PresetParamWrapper::GetPresetParamIds(int32_t slot, int32_t set)
{
    std::vector<int32_t> ids;
    for (const int32_t s : ListedSlots(slot, set))
    {
        if (!SlotInUse(s, set))
            continue;
        const int32_t instrument = mController->GetSlot(static_cast<uint32_t>(s), static_cast<uint32_t>(set)).second->mInstrumentId;
        const InstrumentParamDesc* desc = InstrumentParamDescArray::Get().FindInstrumentParamDesc(instrument);
        if (desc == nullptr)
            continue;
        ids.reserve(ids.size() + desc->GetInternalParamCount() + desc->GetVstParamCount());
        const uint32_t base = static_cast<uint32_t>(s) * JuceKorvaneLib::kPresetSlotStride;
        uint32_t index = 0;
        for (const ParamDescriptor& d : desc->GetInternalDescriptors())
        {
            if (Selected(d))
                ids.push_back(static_cast<int32_t>((base + index) | JuceKorvaneLib::kPresetInternalBit));
            // Counts skipped descriptors too: the id is the position in the full list, not among
            // the selected ones.
            ++index;
        }
        index = 0;
        for (const ParamDescriptor& d : desc->GetVstDescriptors())
        {
            if (Selected(d))
                ids.push_back(static_cast<int32_t>(base + index));
            ++index;
        }
    }
    return ids;
}

// Writes one parameter's current value into the preset, or erases its entry. Erasing matters when
// the preset already holds an older value, which would otherwise survive the save.
void PresetParamWrapper::StoreParamValue(PresetData& preset, int32_t id, int32_t set)
{
    if (mController == nullptr)
        return;
    const auto uid = static_cast<uint32_t>(id);
    const int32_t slot = JuceKorvaneLib::PresetParamSlot(id);
    const ParamDescriptor& d = mController->GetParamDescriptor(uid, set);
    const std::string key = KeyOf(d, slot);
    const bool internal = (uid & JuceKorvaneLib::kPresetInternalBit) != 0;
    const bool macroState = mController->GetParamMappingMgr().HasUnsavedMacroChange();
    BaseParameter* p = mController->FindParamInSlot(uid, mController->GetSlotHandleForSet(static_cast<uint32_t>(slot),
                                                                                            static_cast<uint32_t>(set)));
    if (internal && d.IsDataParameter())
    {
        // Stays empty when the parameter has no object in this slot or holds no data.
        std::string bytes;
        if (p != nullptr && p->GetValue().IsData())
            bytes.assign(static_cast<const char*>(p->GetValue().GetDataPointer()), p->GetValue().GetSize());
        const ParamValue& def = d.mDefaultValue;
        // An omitted default comes back on load, because ApplyOne uses the default for a missing
        // key. The empty test keeps memcmp away from the pointers of zero-length blocks.
        if (d.HasFlag(kOmitDefault) && bytes.size() == def.GetSize() &&
            (bytes.empty() || std::memcmp(bytes.data(), def.GetDataPointer(), bytes.size()) == 0))
        {
            preset.mDataParameters.erase(key);
            return;
        }
        // A kMacroStateOnly parameter is kept only while the mapping manager reports an unsaved
        // macro change; otherwise its entry goes, as for kNotInPreset.
        if (d.HasFlag(kNotInPreset) || (d.HasFlag(kMacroStateOnly) && !macroState))
            preset.mDataParameters.erase(key);
        else
            preset.mDataParameters[key] = bytes;
        return;
    }
    float value = 0.0f;
    if (p != nullptr && !p->GetValue().IsData())
        value = p->GetValue().GetFloat();
    // For a host parameter the normalized value that the host reads replaces the object's own, as
    // the two can differ.
    if (!internal)
        if (auto* vst = dynamic_cast<VstParam*>(p))
            value = static_cast<float>(vst->getNormalized());
    if (d.HasFlag(kOmitDefault) && !d.mDefaultValue.IsData() && value == d.mDefaultValue.GetFloat())
    {
        preset.mParameters.erase(key);
        return;
    }
    if (d.HasFlag(kNotInPreset) || (d.HasFlag(kMacroStateOnly) && !macroState))
        preset.mParameters.erase(key);
    else
        preset.mParameters[key] = value;
}

// Fits a stored block to the size of the default. With 8 bytes expected, 12 stored bytes are cut
// to 8 and logged as an error, while 5 get three zero bytes and a warning.
ParamValue PresetParamWrapper::FitDataValue(const std::string& stored, const ParamDescriptor& d, const std::string& key,
                                            const PresetData& preset)
{
    const size_t size = d.mDefaultValue.GetSize();
    ParamValue value;
    // Tested before kAnySize, so an empty block takes the default's size even for a parameter of
    // free length, and nothing is logged.
    if (stored.empty())
    {
        value.SetData(nullptr, static_cast<uint32_t>(size));
        return value;
    }
    if (stored.size() == size || d.HasFlag(kAnySize))
    {
        value.SetData(stored.data(), static_cast<uint32_t>(stored.size()));
        return value;
    }
    const bool larger = stored.size() > size;
    CLog::Log(kChannel, larger ? kLogError : kLogWarning,
              larger ? "Data size too big for parameter " : "Unexpected data size for parameter ", key,
              " in preset: ", preset.mId.mName, ", in bank: ", preset.mId.mPack, ", expected:", size,
              ", received: ", stored.size());
    std::string fitted = stored;
    fitted.resize(size, '\0');
    value.SetData(fitted.data(), static_cast<uint32_t>(size));
    return value;
}

// Sets one parameter from the already converted preset. The caller must have checked mController,
// and d must be the descriptor that id stands for.
void PresetParamWrapper::ApplyOne(PresetData& preset, uint32_t id, const ParamDescriptor& d, int32_t set)
{
    const int32_t slot = JuceKorvaneLib::PresetParamSlot(static_cast<int32_t>(id));
    const std::string key = KeyOf(d, slot);
    const SlotHandle context = mController->GetSlotHandleForSet(static_cast<uint32_t>(slot), static_cast<uint32_t>(set));
    BaseParameter* p = mController->FindParamInSlot(id, context);
    ParamValue value;
    if (!d.IsDataParameter())
    {
        // The order of precedence is the reset value for kNotInPreset, then the preset's entry,
        // then the default. HostValuesAfterLoad follows the same order and has to change along
        // with it.
        float v = d.mDefaultValue.GetFloat();
        if (d.HasFlag(kNotInPreset))
            v = d.mResetValueNorm;
        else if (auto it = preset.mParameters.find(key); it != preset.mParameters.end())
            v = it->second;
        // The shortcut is limited to set 0, and a parameter being reset does not take it.
        if (!d.HasFlag(kNotInPreset) && set == 0 && d.HasFlag(kSkipUnchanged) && p != nullptr &&
            !p->GetValue().IsData() && p->GetValue().GetFloat() == v)
            return;
        value = ParamValue(v);
    }
    else
    {
        auto it = preset.mDataParameters.find(key);
        if (d.HasFlag(kNotInPreset) || it == preset.mDataParameters.end())
            value = d.mDefaultValue;
        else
            value = FitDataValue(it->second, d, key, preset);
    }
    // Source 2 hands the value to the controller by id and returns, so the object checks and the
    // collecting of changed ids below do not apply to it.
    if (mSource == 2)
    {
        mController->SetParamValue(2, id, value);
        return;
    }
    if (value.IsData() != d.IsDataParameter())
        return;
    if (value.IsData() && value.GetSize() > d.mDefaultValue.GetSize() && !d.HasFlag(kAnySize))
        return;
    if (p == nullptr)
        return;
    if (mChangedIds != nullptr)
    {
        // A host parameter whose object already holds the value is still set when the host reads a
        // different one; skipping it would leave the two apart.
        const auto* vst = (id & JuceKorvaneLib::kPresetInternalBit) == 0 ? dynamic_cast<const VstParam*>(p) : nullptr;
        const bool hostReadsIt =
            vst == nullptr || !value.IsFloat() || static_cast<float>(vst->getNormalized()) == value.GetFloat();
        if (p->GetValue() == value && hostReadsIt)
            return;
        mChangedIds->push_back(id);
    }
    p->SetValue(value, mSource, kNotifyNever);
}

// The mask is not consulted here: the id given is applied whatever its category.
void PresetParamWrapper::ApplyParamValue(PresetData& preset, int32_t id, int32_t set)
{
    if (mController == nullptr)
        return;
    const auto uid = static_cast<uint32_t>(id);
    ApplyOne(preset, uid, mController->GetParamDescriptor(uid, set), set);
}

void PresetParamWrapper::ConvertVersionedParamById(PresetData& preset, int32_t id, int32_t set)
{
    if (mController == nullptr)
        return;
    const ParamDescriptor& d = mController->GetParamDescriptor(static_cast<uint32_t>(id), set);
    if (d.mVersionedInfos.empty())
        return;
    // The id supplies the slot for both the key and the saved version, so a part is converted from
    // the version it was saved with.
    const int32_t slot = JuceKorvaneLib::PresetParamSlot(id);
    ConvertVersionedParam(preset, d, KeyOf(d, slot), slot);
}

std::string PresetParamWrapper::GetParamDisplayName(int32_t id)
{
    return mController != nullptr ? mController->GetParamDescriptor(static_cast<uint32_t>(id)).mDisplayName : std::string();
}

std::string PresetParamWrapper::GetParamName(int32_t id)
{
    return mController != nullptr ? mController->GetParamDescriptor(static_cast<uint32_t>(id)).mName : std::string();
}

int32_t PresetParamWrapper::GetParamPart(int32_t id)
{
    // The part a parameter belongs to is the single id of its block; one
    // outside every part has none (-1) and is listed with no part.
    if (mController == nullptr)
        return 0;
    return mController->GetParamDescriptor(static_cast<uint32_t>(id)).mSingleId;
}

// Converts the preset in place and then, if a category is set, applies the selected parameters of
// each listed slot. False is returned only without a controller; slots that are empty or have no
// descriptors are passed over.
bool PresetParamWrapper::LoadPresetParams(PresetData& preset, int32_t slot, int32_t set)
{
    if (mController == nullptr)
        return false;
    // Slot 0 makes ListedSlots take in all slots in use, whichever slot the caller named.
    if (JuceKorvaneLib::IsHostProduct(preset.mId.mInstrumentId) && preset.mId.mMode == 0)
        slot = 0;
    const std::vector<int32_t> slots = ListedSlots(slot, set);
    bool convert = true;
    // Children count from 0 and parts from 1, so slot 1 looks at mChildren[0]. A child without a
    // name or pack is not converted, while a slot beyond the last child still is.
    if (slot > 0 && static_cast<size_t>(slot) <= preset.mChildren.size())
    {
        const auto& child = preset.mChildren[static_cast<size_t>(slot - 1)];
        convert = !child.mName.empty() && !child.mPack.empty();
    }
    if (convert)
    {
        for (const int32_t s : slots)
        {
            if (!SlotInUse(s, set))
                continue;
            const int32_t instrument = mController->GetSlot(static_cast<uint32_t>(s), static_cast<uint32_t>(set)).second->mInstrumentId;
            if (const InstrumentParamDesc* desc = InstrumentParamDescArray::Get().FindInstrumentParamDesc(instrument))
                for (const ParamDescriptor* d : desc->GetVersionedParams())
                    ConvertVersionedParam(preset, *d, KeyOf(*d, s), s);
        }
        // Runs after the descriptors' own conversion, so it sees values already in their current
        // form. The versions are stamped last, because ConvertVersionedParam reads the saved ones
        // from the preset.
        RunPresetConverter(preset, slot, set);
        StampInstrumentVersions(preset);
    }
    // Without a category the call ends with the converted preset, and no parameter object is set.
    if (mMask == 0)
        return true;
    for (const int32_t s : slots)
    {
        if (!SlotInUse(s, set))
            continue;
        const int32_t instrument = mController->GetSlot(static_cast<uint32_t>(s), static_cast<uint32_t>(set)).second->mInstrumentId;
        const InstrumentParamDesc* desc = InstrumentParamDescArray::Get().FindInstrumentParamDesc(instrument);
        if (desc == nullptr)
            continue;
        // Same numbering as in GetPresetParamIds, including the count of descriptors that are not
        // selected.
        const uint32_t base = static_cast<uint32_t>(s) * JuceKorvaneLib::kPresetSlotStride;
        uint32_t index = 0;
        for (const ParamDescriptor& d : desc->GetInternalDescriptors())
        {
            if (Selected(d))
                ApplyOne(preset, (base + index) | JuceKorvaneLib::kPresetInternalBit, d, set);
            ++index;
        }
        index = 0;
        for (const ParamDescriptor& d : desc->GetVstDescriptors())
        {
            if (Selected(d))
                ApplyOne(preset, base + index, d, set);
            ++index;
        }
    }
    return true;
}

std::vector<double> PresetParamWrapper::HostValuesAfterLoad(const PresetData& source, uint32_t mask) const
{
    std::vector<double> values;
    if (mController == nullptr || !SlotInUse(0, 0))
        return values;
    const int32_t instrument = mController->GetSlot(0, 0).second->mInstrumentId;
    const InstrumentParamDesc* desc = InstrumentParamDescArray::Get().FindInstrumentParamDesc(instrument);
    if (desc == nullptr)
        return values;
    // Converted as the load converts it.
    PresetData preset = source;
    for (const ParamDescriptor* d : desc->GetVersionedParams())
        ConvertVersionedParam(preset, *d, KeyOf(*d, 0), 0);
    SlotParamContext context(mController, instrument, 0u, preset);
    mController->GetVersionnedPresetConverter().Convert(context);
    const auto& vst = desc->GetVstDescriptors();
    // Ids from the stride upwards belong to the next slot, so the list ends there. NaN stays for
    // data parameters and for those outside the category.
    values.assign(std::min(vst.size(), static_cast<size_t>(JuceKorvaneLib::kPresetSlotStride)),
                  std::numeric_limits<double>::quiet_NaN());
    for (size_t k = 0; k < values.size(); ++k)
    {
        const ParamDescriptor& d = vst[k];
        // Repeats the rule of Selected with the mask passed in, since the object's own mMask may
        // name another category.
        if (d.IsDataParameter() || !(mask == 0 || (d.mFlags & mask) == mask || d.HasFlag(kNotInPreset)))
            continue;
        float v = d.mDefaultValue.GetFloat();
        if (d.HasFlag(kNotInPreset))
            v = d.mResetValueNorm;
        else if (auto it = preset.mParameters.find(KeyOf(d, 0)); it != preset.mParameters.end())
            v = it->second;
        values[k] = static_cast<double>(v);
    }
    return values;
}

// The own product id is answered from a constant before the descriptor lookup; an unknown product
// gives an empty string.
std::string PresetParamWrapper::GetInstrumentVersion(int32_t productId)
{
    if (productId == static_cast<int32_t>(JuceKorvaneLib::kOwnProductId))
        return kOwnInstrumentVersion;
    const InstrumentParamDesc* desc = InstrumentParamDescArray::Get().FindInstrumentParamDesc(productId);
    return desc != nullptr ? desc->GetInstrumentVersion() : std::string();
}

} // namespace Korvane::WrapperLib
