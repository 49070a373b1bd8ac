// Moving a preset between single form and a slot of the host product's multi
// presets, emptying and replacing slots, copying inner parts, and building the
// record that a save writes.
#include <cstring>

#include "jucekorvanelib/Preset/PresetData.h"
#include "jucekorvanelib/Preset/ProductTable.h"
#include "jucekorvanelib/Preset/SlotParamNames.h"
#include "basictools/Log.h"

namespace Korvane::JuceKorvaneLib {

namespace {
constexpr const char* kPresetDataConversionChannel = "preset";
// The product id that the checks below compare against and that a preset gets when it is turned
// into a host preset. SlotPrefix also looks up slot names under it.
constexpr int32_t kHostId = 60;
constexpr const char* kHwMapped = "__HW_Mapped__";
// Added to the integer of slot 2's entries beginning with kHwMapped when a single goes into the
// slot, and subtracted when it is taken out again. Both conversions must use the same value or a
// round trip shifts the entries.
constexpr int32_t kSlot2HwOffset = 20;

std::string SlotPrefix(unsigned slot)
{
    return ConvertSlotParamName(static_cast<int>(slot), kHostId).first;
}

// An empty prefix matches any text. A text shorter than the prefix compares unequal, so no length
// check is needed first.
bool StartsWith(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

// Reads the first four bytes in the machine's byte order and ignores the rest. With fewer than
// four it returns false and leaves value as it was, so callers set it beforehand.
bool ReadInt(const std::string& bytes, int32_t& value)
{
    if (bytes.size() < 4)
        return false;
    std::memcpy(&value, bytes.data(), 4);
    return true;
}

// Counterpart of ReadInt, with the same byte order; the result is exactly four bytes, zero bytes
// included.
std::string IntBytes(int32_t value)
{
    std::string bytes(4, '\0');
    std::memcpy(bytes.data(), &value, 4);
    return bytes;
}

// Version text of the host product, written into presets that become host presets.
std::string HostVersion(const char* file, int line, const char* function)
{
    ::CLog::LogWithLocation(file, line, function, kPresetDataConversionChannel, kLogError, "VERSION_STRING not defined !");
    return std::to_string(GetProductRow(kHostId).version);
}

// Slot 1 or 2 of a host preset; logs the refusal of any other.
bool IsHostSlot(unsigned slot, const PresetDataId& id)
{
    if (slot == 0)
    {
        KLOG(kPresetDataConversionChannel, kLogInfo, "Cannot load a preset on slot 0 ", id.ToString());
        return false;
    }
    if (slot > 2)
    {
        KLOG_LOC(kPresetDataConversionChannel, kLogError, "Cannot convert on slot bigger than 2 (vintrix slots nb)", id.ToString());
        return false;
    }
    return true;
}

// Copies instrument, variation index and version of a slot's preset into the host identity's own
// part fields, which repeat what the child record says. Passing a default identity clears the part
// to 0, -1 and empty text. A slot other than 1 or 2 changes nothing.
void SetPart(PresetDataId& host, unsigned slot, const PresetDataId& part)
{
    if (slot == 1)
    {
        host.mInstrumentPart1 = part.mInstrumentId;
        host.mInstrumentPart1VariationIdx = part.mVariationIndex;
        host.mInstVersionPart1 = part.mInstrumentVersion;
    }
    else if (slot == 2)
    {
        host.mInstrumentPart2 = part.mInstrumentId;
        host.mInstrumentPart2VariationIdx = part.mVariationIndex;
        host.mInstVersionPart2 = part.mInstrumentVersion;
    }
}

// Keeps the entries whose name begins with from, renamed to to + the rest.
template <typename Map>
Map MoveByPrefix(const Map& map, const std::string& from, const std::string& to)
{
    // Entries without the prefix are dropped, not carried over. Names that differ still differ
    // after the swap because they shared the same beginning, so no two entries collide.
    Map out;
    for (const auto& [name, value] : map)
        if (StartsWith(name, from))
            out.emplace(to + name.substr(from.size()), value);
    return out;
}

template <typename Map>
bool EraseByPrefix(Map& map, const std::string& prefix)
{
    bool erased = false;
    for (auto it = map.begin(); it != map.end();)
    {
        if (StartsWith(it->first, prefix))
        {
            // Erasing invalidates the iterator to the removed entry, so the loop goes on from the
            // one that erase returns.
            it = map.erase(it);
            erased = true;
        }
        else
            ++it;
    }
    return erased;
}
} // namespace

bool PresetData::ConvertPresetToVintrixSlot(unsigned slot, int mode)
{
    if (!IsHostSlot(slot, mId))
        return false;
    // Copied before mId is turned into the host's identity below, since the child record and the
    // part fields need the values from before that.
    const PresetDataId single = mId;
    std::vector<PresetDataId> singleChildren = std::move(mChildren);
    // Two children are made whichever slot is asked for. For slot 2 the single goes to index 1,
    // and index 0 keeps a default identity with instrument 0.
    mChildren.assign(2, PresetDataId());
    mNestedChildren.assign(2, {});
    mChildren[slot - 1] = single;
    mNestedChildren[slot - 1] = std::move(singleChildren);
    SetPart(mId, slot, single);
    mId.mInstrumentId = kHostId;
    mId.mMode = mode;
    mId.mInstrumentVersion = HostVersion(__FILE__, __LINE__, __func__);

    const std::string prefix = SlotPrefix(slot);
    std::map<std::string, float> parameters;
    for (const auto& [name, value] : mParameters)
        parameters.emplace(prefix + name, value);
    std::map<std::string, std::string> data;
    for (const auto& [name, bytes] : mDataParameters)
    {
        // The test uses the bare name, before the slot prefix is put in front. A value of 5 is
        // stored as 25 for slot 2, while slot 1 keeps its bytes unchanged.
        if (slot == 2 && StartsWith(name, kHwMapped))
        {
            int32_t value = 0;
            if (!ReadInt(bytes, value))
                continue; // too short to hold a control: dropped
            data.emplace(prefix + name, IntBytes(value + kSlot2HwOffset));
        }
        else
            data.emplace(prefix + name, bytes);
    }
    mParameters = std::move(parameters);
    mDataParameters = std::move(data);
    return true;
}

// Needs a preset that already has the host id and children, so it belongs after
// ConvertPresetToVintrixSlot. Only the first child's instrument decides the two values; slot 2 has
// no influence.
bool PresetData::SetHostEffectSelectors()
{
    if (mChildren.empty() || mId.mInstrumentId != kHostId)
        return false;
    // The selector values are twelfths: 0.4166667 is 5/12, 0.33333334 is 4/12 and 0.5 is 6/12.
    // Instrument 17, for example, gives 5/12 and 6/12, and an unlisted one keeps the defaults 5/12
    // and 7/12.
    constexpr float kTwelfth = 1.0f / 12.0f;
    float fx1 = 0.4166667f;
    float fx2 = 7 * kTwelfth;
    switch (mChildren[0].mInstrumentId)
    {
    // Instrument 0 is what a default child holds, so an empty slot 1 sets both selectors to 0.
    case 0: fx1 = 0.f; fx2 = 0.f; break;
    case 9: case 12: case 23: case 88: fx1 = 0.5f; fx2 = 4 * kTwelfth; break;
    case 11: case 14: case 18: case 38: case 57: case 87: case 98: case 103: fx1 = 0.33333334f; fx2 = 7 * kTwelfth; break;
    case 13: case 27: case 36: fx1 = 0.4166667f; fx2 = 4 * kTwelfth; break;
    case 17: case 59: fx1 = 0.4166667f; fx2 = 6 * kTwelfth; break;
    default: break;
    }
    mParameters["FX1_SELECTOR"] = fx1;
    mParameters["FX2_SELECTOR"] = fx2;
    return true;
}

// Makes the slot's child the whole preset: its identity moves to the top, its nested children
// become the children, and the slot's parameters lose their prefix. The checks come before the
// first change, so a false return leaves the preset as it was.
bool PresetData::ConvertVintrixSlotToPluginSingle(unsigned slot, bool keepNameAndPack)
{
    if (slot == 0)
    {
        KLOG(kPresetDataConversionChannel, kLogInfo, "Cannot convert slot 0 (Not supported) - ", mId.ToString());
        return false;
    }
    if (!IsHostProduct(mId.mInstrumentId))
    {
        KLOG_LOC(kPresetDataConversionChannel, kLogError, "Can convert ONLY vintrix - ", mId.ToString());
        return false;
    }
    if (mId.mMode == 0 && slot > 1)
    {
        KLOG_LOC(kPresetDataConversionChannel, kLogError, "Cannot convert slot ", slot, " as the current slot is a Single - ", mId.ToString());
        return false;
    }
    if (mChildren.size() < slot)
    {
        KLOG_LOC(kPresetDataConversionChannel, kLogError, "Trying to extract slot ", slot, " to single when preset only has ",
                 mChildren.size(), " children - ", mId.ToString());
        return false;
    }
    std::string keptName, keptPack;
    // A dual-part multi takes the child's name and pack even when keeping them was asked for.
    if (keepNameAndPack && !mId.IsDualPartMulti())
    {
        keptName = mId.mName;
        keptPack = mId.mPack;
    }
    // Child and nested children are copied out first, because the assignments below replace the
    // vectors they live in.
    PresetDataId single = mChildren[slot - 1];
    std::vector<PresetDataId> children =
        slot <= mNestedChildren.size() ? mNestedChildren[slot - 1] : std::vector<PresetDataId>();
    mId = std::move(single);
    mChildren = std::move(children);
    mNestedChildren.resize(mChildren.size());
    // An empty text means that nothing was kept or that the host had none; the child's own value
    // then stays.
    if (!keptName.empty())
        mId.mName = keptName;
    if (!keptPack.empty())
        mId.mPack = keptPack;

    const std::string prefix = SlotPrefix(slot);
    // Parameters of the other slot and of the host itself lack this prefix and are dropped here.
    mParameters = MoveByPrefix(mParameters, prefix, "");
    mDataParameters = MoveByPrefix(mDataParameters, prefix, "");
    if (slot == 2)
    {
        // Runs after the prefix is gone, as the name test expects bare names. A stored 25 becomes
        // 5; -1 and entries under four bytes stay as they are.
        for (auto& [name, bytes] : mDataParameters)
        {
            int32_t value = 0;
            if (StartsWith(name, kHwMapped) && ReadInt(bytes, value) && value != -1)
                bytes = IntBytes(value - kSlot2HwOffset);
        }
    }
    return true;
}

bool PresetData::ReplaceVintrixSlotWithPluginSingle(const PresetData& single, unsigned slot)
{
    if (!IsHostSlot(slot, mId))
        return false;
    if (mId.mInstrumentId != kHostId)
    {
        KLOG_LOC(kPresetDataConversionChannel, kLogError, "Cannot replace a slot in a preset that is not an vintrix preset.",
                 mId.ToString());
        return false;
    }
    if (single.mId.mInstrumentId == kHostId)
    {
        KLOG_LOC(kPresetDataConversionChannel, kLogError, "Must replace an vintrix slot with a single instrument preset data source.",
                 mId.ToString());
        return false;
    }
    if (mId.mMode != 1)
    {
        KLOG_LOC(kPresetDataConversionChannel, kLogError, "Vintrix presets must have eMode_Multi.", mId.ToString());
        return false;
    }
    // Grows short lists only, so the other slot's records are kept.
    if (mChildren.size() < 2)
        mChildren.resize(2);
    if (mNestedChildren.size() < 2)
        mNestedChildren.resize(2);
    const PresetDataId singleId = single.mId;
    const std::vector<PresetDataId> singleChildren = single.mChildren;
    mChildren[slot - 1] = singleId;
    mNestedChildren[slot - 1] = singleChildren;
    SetPart(mId, slot, singleId);
    mId.mInstrumentVersion = HostVersion(__FILE__, __LINE__, __func__);

    const std::string prefix = SlotPrefix(slot);
    // The old slot is emptied first; otherwise parameters that the new single lacks would survive
    // from the previous one. Host parameters and the other slot's are untouched.
    EraseByPrefix(mParameters, prefix);
    EraseByPrefix(mDataParameters, prefix);
    for (const auto& [name, value] : single.mParameters)
        mParameters[prefix + name] = value;
    for (const auto& [name, bytes] : single.mDataParameters)
        mDataParameters[prefix + name] = bytes;
    return true;
}

bool PresetData::RemoveSlot(unsigned slot)
{
    if (slot == 0)
    {
        KLOG_LOC(kPresetDataConversionChannel, kLogError, "This preset is a Single - cannot remove slot - ", mId.ToString());
        return false;
    }
    if (!IsHostProduct(mId.mInstrumentId))
    {
        KLOG_LOC(kPresetDataConversionChannel, kLogError, "Can remove slot ONLY on vintrix - ", mId.ToString());
        return false;
    }
    if (mChildren.size() < slot)
    {
        KLOG_LOC(kPresetDataConversionChannel, kLogError, "Trying to remove slot ", slot, " when preset only has ", mChildren.size(),
                 " children - ", mId.ToString());
        return false;
    }
    SetPart(mId, slot, PresetDataId());
    // The child is reset rather than erased from the list, so the other slot keeps its index.
    mChildren[slot - 1] = PresetDataId();
    // The nested list may be shorter than the list of children.
    if (slot <= mNestedChildren.size())
        mNestedChildren[slot - 1].clear();
    const std::string prefix = SlotPrefix(slot);
    EraseByPrefix(mParameters, prefix);
    EraseByPrefix(mDataParameters, prefix);
    return true;
}

bool PresetData::RemoveParameters(const std::vector<std::string>& parameterNames,
                                  const std::vector<std::string>& dataNames)
{
    bool erased = false;
    // Names must match exactly, and absent ones are skipped. The |= evaluates the erase even when
    // an earlier one has already succeeded.
    for (const std::string& name : parameterNames)
        erased |= mParameters.erase(name) != 0;
    for (const std::string& name : dataNames)
        erased |= mDataParameters.erase(name) != 0;
    return erased;
}

// Works on parameter names only; identities and children stay unchanged. Entries outside child x,
// including the previous ones of child y, are dropped.
bool PresetData::ConvertPresetChildXToChildY(int x, int y)
{
    if (x == y)
    {
        KLOG(kPresetDataConversionChannel, kLogInfo, "Do not convert when src and dest are identical");
        return false;
    }
    const uint32_t instrument = static_cast<uint32_t>(mId.mInstrumentId);
    if (ConvertSlotParamName(0, instrument).first.empty())
    {
        KLOG_LOC(kPresetDataConversionChannel, kLogError, "Cannot convert slot when no instrument specified - ", mId.ToString());
        return false;
    }
    // Children count from 0 and slots from 1: x = 0, y = 1 renames slot 1's entries to slot 2's
    // prefix.
    const std::string source = ConvertSlotParamName(x + 1, instrument).first;
    const std::string destination = ConvertSlotParamName(y + 1, instrument).first;
    mParameters = MoveByPrefix(mParameters, source, destination);
    mDataParameters = MoveByPrefix(mDataParameters, source, destination);
    return true;
}

// Builds identities only: the parameter maps of the result are empty. With slot above 0 the new
// identity goes into that slot's child, with slot 0 it becomes the preset's own.
PresetData PresetData::MakePresetToSave(const PresetDataId& newId, const PresetData& current, unsigned slot,
                                        int32_t instrument)
{
    PresetData out;
    out.mId = current.mId;
    out.mChildren = current.mChildren;
    out.mNestedChildren = current.mNestedChildren;
    if (slot > 0)
    {
        // A host preset in single mode takes its top identity from the new one, whose instrument
        // and version move to part 1. In multi mode the current top identity stays and only the
        // child changes.
        if (current.mId.mMode == 0)
        {
            out.mId = newId;
            out.mId.mInstrumentPart1 = newId.mInstrumentId;
            out.mId.mInstVersionPart1 = newId.mInstrumentVersion;
            out.mId.mInstrumentId = kHostId;
            out.mId.mInstrumentVersion = newId.mVintrixVersionLast;
            out.mId.mMode = 0;
        }
        if (out.mChildren.size() < slot)
            throw std::out_of_range("MakePresetToSave: slot " + std::to_string(slot) + " has no child");
        out.mChildren[slot - 1] = newId;
    }
    else
    {
        out.mId = newId;
        out.mId.mInstrumentId = instrument;
        // These two instruments are saved as multi whatever mode the new identity carries.
        if (instrument == 26 || instrument == 105)
            out.mId.mMode = 1;
        // A negative id counts as having no slots instead of being cast to a huge unsigned number.
        const uint32_t slots = instrument < 0 ? 0 : GetSlotCount(static_cast<uint32_t>(instrument));
        if (slots != 0 && out.mId.mMode == 1)
        {
            // Brings the list to the product's slot count: surplus children are cut, missing ones
            // are added with default values, and the rest are kept.
            out.mChildren.resize(slots);
            // Children of the host keep their own instruments; in other products they carry the
            // product's id.
            if (instrument != kHostId)
                for (PresetDataId& child : out.mChildren)
                {
                    child.mMode = 0;
                    child.mInstrumentId = instrument;
                }
        }
    }
    // The edit lock exists at run time only, and either source identity may bring it along.
    out.mId.mTransientFlag1 = false;
    return out;
}

} // namespace Korvane::JuceKorvaneLib
