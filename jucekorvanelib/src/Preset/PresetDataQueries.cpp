// Questions asked of a preset record and its identity; the updates of the
// part and variation members.
#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "jucekorvanelib/Preset/PresetData.h"
#include "jucekorvanelib/Preset/ProductTable.h"
#include "jucekorvanelib/Preset/SlotParamNames.h"
#include "basictools/Log.h"
#include "basictools/StringTools.h"

namespace fs = std::filesystem;

namespace Korvane::JuceKorvaneLib {

namespace {
constexpr const char* kPresetDataQueriesChannel = "preset";
// Parameter values closer than this count as equal in PresetData::operator!=.
constexpr float kParameterTolerance = 1e-5f;

// The variation a normalised value of the variation parameter selects.
int32_t VariationIndexOfValue(const ProductVariations& variations, double value)
{
    const int32_t count = static_cast<int32_t>(variations.variationNames.size());
    const double scaled = static_cast<double>(count) * value;
    // The value is checked and clamped before the cast, because casting NaN or a number too large
    // for int32_t is undefined. With three names, 0.5 scales to 1.5 and selects 1, and 1.0 scales
    // to 3 and is held to 2 below.
    const int32_t index = std::isfinite(scaled) ? static_cast<int32_t>(std::clamp(scaled, -1.0, 1.0e6)) : 0;
    // The outer max also covers an empty name list, where count - 1 is -1: the result is then 0.
    return std::max(std::min(index, count - 1), 0);
}

void LogMissingSlot(unsigned slot, size_t children)
{
    KLOG(kPresetDataQueriesChannel, kLogInfo, "Cannot get instrument on slot ", slot, " - only ", children, " slots availables");
}
} // namespace

// The variation index and the part members are left out, so two identities that differ only there
// compare equal. A new member has to be added here by hand to take part.
bool PresetDataId::operator==(const PresetDataId& o) const
{
    return mName == o.mName && mSoundDesigner == o.mSoundDesigner && mPack == o.mPack && mArtist == o.mArtist &&
           mType == o.mType && mSubtype == o.mSubtype && mInstrumentId == o.mInstrumentId &&
           mIsFavorite == o.mIsFavorite && mCharacteristics == o.mCharacteristics && mComment == o.mComment &&
           mIsFactory == o.mIsFactory && mLastSaveTime == o.mLastSaveTime &&
           mInstrumentVersion == o.mInstrumentVersion && mExtraByte1 == o.mExtraByte1 &&
           mExtraByte2 == o.mExtraByte2 && mExtraByte3 == o.mExtraByte3 && mMode == o.mMode;
}

std::string PresetDataId::ToString() const
{
    std::string text = "p : " + mName + " sd : " + mSoundDesigner + " pk : " + mPack + " i : ";
    // A negative id has no table row and would turn into a huge unsigned number, so the name is
    // left empty.
    if (mInstrumentId >= 0)
        text += GetProductTableName(static_cast<uint32_t>(mInstrumentId));
    text += " " + std::to_string(mVariationIndex) + " t : " + mType + " st : " + mSubtype + " m : " +
            (mMode != 0 ? "Multi" : "Single") + " c : [";
    for (const auto& [group, values] : mCharacteristics)
    {
        text += " [" + group + ", ";
        for (size_t i = 0; i < values.size(); ++i)
        {
            if (i)
                text += ", ";
            text += values[i];
        }
        text += "] ";
    }
    text += "] (";
    text += mIsFactory ? "Factory" : "User";
    text += ")";
    return text;
}

fs::path PresetDataId::GetBrowserPath() const
{
    // A negative id is replaced by kProductCount before the display name is asked for, as the cast
    // alone would give a huge number.
    const uint32_t id = mInstrumentId < 0 ? kProductCount : static_cast<uint32_t>(mInstrumentId);
    return GetPresetFilePath(*this, fs::path(GetProductDisplayName(id, true)), mIsFactory);
}

nlohmann::json PresetDataId::ToJson() const
{
    nlohmann::json j = nlohmann::json::object();
    std::string path = GetBrowserPath().string();
    // The path is given with forward slashes on every platform.
    std::replace(path.begin(), path.end(), '\\', '/');
    j["path"] = path;
    // Factory presets are described by the path alone; the name fields are added for user presets.
    if (!mIsFactory)
    {
        j["preset_name"] = mName;
        j["type_name"] = mType;
        j["instrument_name"] =
            mInstrumentId < 0 ? std::string() : GetProductTableName(static_cast<uint32_t>(mInstrumentId));
    }
    return j;
}

// Relies on the stored part members, not on mChildren, so after a change of children
// UpdatePartInfo has to run before the answer is right.
bool PresetDataId::IsDualPartMulti() const
{
    return mMode == 1 && (mInstrumentId == 1 || mInstrumentId == 60) && mInstrumentPart1 != 0 &&
           mInstrumentPart2 != 0;
}

// Goes from cheap to expensive: identity, sizes, values, then data and children. Parameter values
// are compared with a tolerance, all else exactly.
bool PresetData::operator!=(const PresetData& o) const
{
    if (mId != o.mId)
        return true;
    if (mParameters.size() != o.mParameters.size())
        return true;
    // Both maps are sorted by name and have equal size, so walking them in step pairs equal names
    // and b cannot run past its end.
    for (auto a = mParameters.begin(), b = o.mParameters.begin(); a != mParameters.end(); ++a, ++b)
    {
        // The negated "less than" makes NaN count as a difference, even against another NaN.
        if (a->first != b->first || !(std::fabs(a->second - b->second) < kParameterTolerance))
        {
            KLOG(kPresetDataQueriesChannel, kLogInfo, "Preset are different ", a->first, " : ", a->second, " =/= ", b->first, " : ",
                 b->second);
            return true;
        }
    }
    if (mDataParameters.size() != o.mDataParameters.size() || mDataParameters != o.mDataParameters)
        return true;
    if (mChildren != o.mChildren)
        return true;
    return mNestedChildren != o.mNestedChildren;
}

// Returns the instrument and the part it sits in, where part 0 means the preset as a whole. The
// stored part members are asked first, the children after them.
std::pair<int32_t, int32_t> PresetData::GetEffectiveInstrument() const
{
    if (!IsHostProduct(mId.mInstrumentId))
        return {mId.mInstrumentId, 0};
    if (mId.IsDualPartMulti())
        return {mId.mInstrumentId, 0};
    if (mId.mInstrumentPart1 != 0)
        return {mId.mInstrumentPart1, 1};
    if (mId.mInstrumentPart2 != 0)
        return {mId.mInstrumentPart2, 2};
    // Reached when both part members are 0, for instance before UpdatePartInfo has run. The
    // children are then used, but only if there are at least two.
    if (mChildren.size() >= 2)
    {
        if (mChildren[0].mInstrumentId != 0)
            return {mChildren[0].mInstrumentId, 1};
        if (mChildren[1].mInstrumentId != 0)
            return {mChildren[1].mInstrumentId, 2};
    }
    // A host product with no part in use.
    return {0, 0};
}

// Differs from GetEffectiveInstrument: outside mode 1 a host answers with its first child, even if
// that is 0 and the second is filled.
int32_t PresetData::GetMainInstrument() const
{
    if (!IsHostProduct(mId.mInstrumentId) || mId.mMode == 1)
        return mId.mInstrumentId;
    return mChildren.size() >= 2 ? mChildren[0].mInstrumentId : 0;
}

// Slot 0 is the preset and slot n is child n - 1. A missing slot is logged and gives 0, the same
// value an empty slot has.
int32_t PresetData::GetSlotInstrumentId(unsigned slot) const
{
    if (slot == 0)
        return mId.mInstrumentId;
    if (slot <= mChildren.size())
        return mChildren[slot - 1].mInstrumentId;
    LogMissingSlot(slot, mChildren.size());
    return 0;
}

// The position in the list equals the slot number: the preset first, then the children in order.
std::vector<int32_t> PresetData::GetInstrumentList() const
{
    std::vector<int32_t> list{mId.mInstrumentId};
    for (const PresetDataId& child : mChildren)
        list.push_back(child.mInstrumentId);
    return list;
}

int32_t PresetData::GetSlotVariationIndex(unsigned slot) const
{
    if (slot == 0)
        return mId.mVariationIndex;
    // A negative index stored in a child is raised to 0, so for slots above 0 a result of -1 means
    // that the slot is missing.
    if (slot <= mChildren.size())
        return std::max(0, mChildren[slot - 1].mVariationIndex);
    LogMissingSlot(slot, mChildren.size());
    return -1;
}

std::string PresetData::GetSlotVersion(unsigned slot) const
{
    if (slot == 0)
        return mId.mInstrumentVersion;
    if (slot <= mChildren.size())
        return mChildren[slot - 1].mInstrumentVersion;
    LogMissingSlot(slot, mChildren.size());
    return {};
}

std::tuple<int32_t, int32_t, int32_t> PresetData::GetSlotVersionNumbers(unsigned slot) const
{
    std::string text = GetSlotVersion(slot);
    if (text.empty())
        return {0, 0, 0};
    // Cuts components from the end until at most three are left, so "0.90.1.2234" is parsed as
    // "0.90.1".
    while (std::count(text.begin(), text.end(), '.') > 2)
        text.erase(text.rfind('.'));
    const Version v = ParseVersion(text);
    return {v.major, v.minor, v.patch};
}

// The index is reset first, so each early return leaves it at 0. A product without variations is a
// success; false means that the product has them but the preset lacks the selecting parameter.
bool PresetData::UpdateVariationIndex()
{
    mId.mVariationIndex = 0;
    if (mId.mInstrumentId < 0)
        return true;
    const auto& table = ProductVariationTable();
    auto entry = table.find(mId.mInstrumentId);
    if (entry != table.end())
    {
        auto parameter = mParameters.find(entry->second.parameterName);
        if (parameter == mParameters.end())
            return false;
        mId.mVariationIndex = VariationIndexOfValue(entry->second, static_cast<double>(parameter->second));
    }
    // For this product the mode follows from the variation: index 0 is mode 0, any other is mode
    // 1. When the parameter is missing, the return above leaves the mode unchanged.
    if (mId.mInstrumentId == 7)
        mId.mMode = mId.mVariationIndex != 0 ? 1 : 0;
    return true;
}

// Copies the identity of the first two children into the part members that IsDualPartMulti and
// GetEffectiveInstrument read. A missing child gives id 0, variation -1 and an empty version. For
// a product that is no host, nothing is written.
bool PresetData::UpdatePartInfo()
{
    if (!IsHostProduct(mId.mInstrumentId))
        return false;
    mId.mInstrumentPart1 = GetSlotInstrumentId(1);
    mId.mInstrumentPart1VariationIdx = GetSlotVariationIndex(1);
    mId.mInstVersionPart1 = GetSlotVersion(1);
    mId.mInstrumentPart2 = GetSlotInstrumentId(2);
    mId.mInstrumentPart2VariationIdx = GetSlotVariationIndex(2);
    mId.mInstVersionPart2 = GetSlotVersion(2);
    return true;
}

// slot is both input and output: it comes back as the slot really used. Products other than 60
// give 0, product 60 in mode 0 gives 1, and otherwise the request stands.
PresetDataId PresetData::GetSlotId(const PresetData& preset, unsigned& slot)
{
    unsigned effective = 0;
    if (preset.mId.mInstrumentId == 60)
        effective = preset.mId.mMode != 0 ? slot : 1;
    slot = effective;
    if (effective != 0 && effective <= preset.mChildren.size())
        return preset.mChildren[effective - 1];
    // Also reached when the wanted child does not exist; slot then keeps its number although the
    // identity is that of the preset.
    return preset.mId;
}

std::string InitialProductVariation(int32_t productId)
{
    const auto entry = ProductVariationTable().find(productId);
    // Both conditions are needed: the product has variations and is an effect. Otherwise the
    // result is empty.
    if (entry == ProductVariationTable().end() || GetProductRow(productId).kind != kEffectKind)
        return {};
    return "Stereo";
}

// Sets the variation index of the preset and returns its name through variation. The selecting
// parameter in mParameters is not written, and for an unknown product both outputs stay untouched.
bool ApplyProductVariationChange(int32_t productId, double value, PresetData& preset, std::string& variation)
{
    const auto entry = ProductVariationTable().find(productId);
    if (entry == ProductVariationTable().end())
        return false;
    const int32_t index = VariationIndexOfValue(entry->second, value);
    preset.mId.mVariationIndex = index;
    // Needs at least one name in the table entry, since the index is 0 even for an empty list.
    variation = entry->second.variationNames[static_cast<size_t>(index)];
    return true;
}

} // namespace Korvane::JuceKorvaneLib
