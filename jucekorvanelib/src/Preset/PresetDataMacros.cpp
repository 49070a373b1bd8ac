// Macro and mapping entries stored in a preset: erasing, naming, and
// renumbering stored parameter indexes.
#include <cctype>
#include <cstring>

#include "jucekorvanelib/Preset/PresetData.h"
#include "jucekorvanelib/Preset/SlotParamNames.h"
#include "basictools/Log.h"

namespace Korvane::JuceKorvaneLib {

namespace {
constexpr const char* kPresetDataMacrosChannel = "preset";
constexpr int kMacroCount = 4;
constexpr int kTargetCount = 36;
constexpr int kPointCount = 32;
constexpr int kControlCount = 20;
// The top bit of a stored index marks it as internal; the lower 31 bits hold the number.
constexpr uint32_t kInternalBit = 0x80000000u;
// Marks an entry without a target. It also has the internal bit set, so it must be tested for
// before an index is interpreted or changed.
constexpr uint32_t kNoTarget = 0xFFFFFFFFu;

// Fewer than four bytes is no index: the result is false and value stays as the caller set it.
// Bytes after the fourth are ignored. The copy avoids an unaligned read and uses the byte order of
// the machine.
bool ReadIndex(const std::string& bytes, uint32_t& value)
{
    if (bytes.size() < 4)
        return false;
    std::memcpy(&value, bytes.data(), 4);
    return true;
}

// Inverse of ReadIndex, in the same byte order. The result has exactly four bytes, so an entry
// rewritten with it loses anything beyond them.
std::string IndexBytes(uint32_t value)
{
    std::string bytes(4, '\0');
    std::memcpy(bytes.data(), &value, 4);
    return bytes;
}

// For example "_Slot1_", "Macro3" and 12 give "_Slot1_Macro3_Mapped12"; j counts from 1.
std::string MappedName(const std::string& prefix, const std::string& macro, int j)
{
    return prefix + macro + "_Mapped" + std::to_string(j);
}

// A fixed ASCII set, independent of the locale and well defined for negative char values, unlike
// std::isspace.
bool IsCSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Trim, collapse runs of white space, capitalise each word, then "Fx" -> "FX".
std::string TidyName(const std::string& text)
{
    size_t b = 0, e = text.size();
    while (b < e && IsCSpace(text[b]))
        ++b;
    while (e > b && IsCSpace(text[e - 1]))
        --e;
    std::string out;
    bool wordStart = true;
    for (size_t i = b; i < e; ++i)
    {
        const char c = text[i];
        if (IsCSpace(c))
        {
            // Keeps the first character of a run and skips the rest; wordStart is still true from
            // that first one.
            if (!out.empty() && IsCSpace(out.back()))
                continue;
            out += c;
            wordStart = true;
            continue;
        }
        // Only ASCII letters change case, so bytes of UTF-8 sequences pass through untouched. The
        // first character ends the word start even if it is no letter: "3D" becomes "3d".
        const unsigned char u = static_cast<unsigned char>(c);
        if (wordStart)
            out += (u >= 'a' && u <= 'z') ? static_cast<char>(u - 'a' + 'A') : c;
        else
            out += (u >= 'A' && u <= 'Z') ? static_cast<char>(u - 'A' + 'a') : c;
        wordStart = false;
    }
    // The loop above has turned an existing "FX" into "Fx", and this restores it: "  my   FX send"
    // becomes "My FX Send". Only the first occurrence is changed.
    const size_t fx = out.find("Fx");
    if (fx != std::string::npos)
        out.replace(fx, 2, "FX");
    return out;
}
} // namespace

// Builds the full list of names a macro can have, whether stored or not, and hands it to
// RemoveParameters. One macro makes 1 + 36 * (5 + 1 + 64) = 2521 parameters and 37 data entries.
// Without macroIndex all four macros are removed.
bool PresetData::RemoveMacrosParameters(int slot, std::optional<int> macroIndex)
{
    const std::string prefix = slot == 0 ? std::string()
                                         : ConvertSlotParamName(slot, static_cast<uint32_t>(mId.mInstrumentId)).first;
    if (macroIndex && (*macroIndex > 3 || *macroIndex < 0))
    {
        KLOG_LOC(kPresetDataMacrosChannel, kLogError, "Cannot remove macro at index ", *macroIndex);
        return false;
    }
    std::vector<std::string> parameters;
    std::vector<std::string> data;
    for (int m = 1; m <= kMacroCount; ++m)
    {
        // macroIndex counts from 0 while the names count from 1, so index 2 selects "Macro3".
        if (macroIndex && *macroIndex + 1 != m)
            continue;
        const std::string macro = "Macro" + std::to_string(m);
        parameters.push_back(prefix + "__" + macro);
        data.push_back(prefix + "__" + macro + "_Name");
        for (int j = 1; j <= kTargetCount; ++j)
        {
            const std::string n = std::to_string(j);
            for (const char* field : {"_Amount", "_MinValue", "_MaxValue", "_BaseValue", "_TotalValue"})
                parameters.push_back(prefix + macro + field + n);
            const std::string env = prefix + macro + "_Env" + n;
            parameters.push_back(env + "_LastActivePointIndex");
            for (int k = 1; k <= kPointCount; ++k)
            {
                parameters.push_back(env + "_PointX" + std::to_string(k));
                parameters.push_back(env + "_PointY" + std::to_string(k));
            }
            data.push_back(MappedName(prefix, macro, j));
        }
    }
    // The control mappings are numbered per control, not per macro, so they go only when all
    // macros are removed.
    if (!macroIndex)
        for (int c = 0; c < kControlCount; ++c)
        {
            data.push_back(prefix + "__HW_Mapped__" + std::to_string(c));
            data.push_back(prefix + "__Mapped__" + std::to_string(c));
        }
    return RemoveParameters(parameters, data);
}

// Writes one name, or all four without macroIndex, for the part that GetEffectiveInstrument
// reports. An index outside 0 to 3 matches no macro, yet the result is true.
bool PresetData::SetMacroNames(std::optional<int> macroIndex, const std::string (&names)[4])
{
    const auto [instrument, part] = GetEffectiveInstrument();
    (void)instrument;
    const std::string prefix =
        part == 0 ? std::string() : ConvertSlotParamName(part, static_cast<uint32_t>(mId.mInstrumentId)).first;
    for (int i = 0; i < kMacroCount; ++i)
    {
        if (macroIndex && *macroIndex != i)
            continue;
        const std::string name = "Macro" + std::to_string(i + 1) + "_Name";
        // Host products use the "__" key in every case. Other products keep the plain key if the
        // preset already has it, so that the name is not stored twice under different keys.
        if (IsHostProduct(mId.mInstrumentId) || mDataParameters.find(name) == mDataParameters.end())
            mDataParameters[prefix + "__" + name] = names[i];
        else
            mDataParameters[name] = names[i];
    }
    return true;
}

// Changes only names that are stored; none are added. Running it again gives the same text.
bool PresetData::NormalizeMacroNames()
{
    const auto [instrument, part] = GetEffectiveInstrument();
    (void)instrument;
    const uint32_t own = static_cast<uint32_t>(mId.mInstrumentId);
    const std::string prefix = ConvertSlotParamName(part, own).first;
    auto tidy = [this](const std::string& q) {
        for (int m = 1; m <= kMacroCount; ++m)
        {
            auto it = mDataParameters.find(q + "Macro" + std::to_string(m) + "_Name");
            if (it != mDataParameters.end())
                it->second = TidyName(it->second);
        }
    };
    const uint32_t slots = GetSlotCount(own);
    // Without slots, or for a host product, the plain names and the "__" names of the effective
    // part are tidied. Other products have their names under one prefix per slot, counted from 0.
    if (slots == 0 || IsHostProduct(mId.mInstrumentId))
    {
        tidy("");
        tidy(prefix + "__");
    }
    else
        for (uint32_t s = 0; s < slots; ++s)
            tidy(ConvertSlotParamName(static_cast<int>(s), own).first);
    return true;
}

// Removes just the target entries without a slot prefix. Macro values, names, amounts and
// envelopes stay; RemoveMacrosParameters is the one that takes those too.
bool PresetData::RemoveMacroMappings()
{
    std::vector<std::string> data;
    for (int m = 1; m <= kMacroCount; ++m)
        for (int j = 1; j <= kTargetCount; ++j)
            data.push_back(MappedName("", "Macro" + std::to_string(m), j));
    return RemoveParameters({}, data);
}

// The marker may stand anywhere in the key. Returns whether something was erased, so false means
// there was nothing to do.
bool PresetData::RemoveReservedStateEntries()
{
    bool erased = false;
    for (auto it = mDataParameters.begin(); it != mDataParameters.end();)
    {
        if (it->first.find("__STATE__RESERVED__") != std::string::npos)
        {
            // erase returns the next element, which is why the loop header does not advance.
            it = mDataParameters.erase(it);
            erased = true;
        }
        else
            ++it;
    }
    return erased;
}

// Converts control mappings in the inclusive range first to last into internal indexes counted
// from 0: with 369 and 386, a stored 370 becomes 1 plus the internal bit.
void PresetData::MoveMappedParamsToInternal(uint32_t first, uint32_t last)
{
    for (auto& [name, bytes] : mDataParameters)
    {
        uint32_t v = 0;
        // Only keys starting with "__Mapped__" qualify; "__HW_Mapped__" keys do not. A key shorter
        // than ten characters simply compares unequal.
        if (name.compare(0, 10, "__Mapped__") != 0 || !ReadIndex(bytes, v))
            continue;
        if (v != kNoTarget && v >= first && v <= last)
            bytes = IndexBytes((v - first) | kInternalBit);
    }
}

// Gives listed internal targets of one macro new numbers, keeping their distance to the first list
// entry. With base 20 and a list starting at 11030, a stored 11032 becomes 22, still internal.
// Targets without the internal bit or not in the list stay as they are.
void PresetData::RenumberInternalMacroTargets(const std::string& prefix, const std::string& macro,
                                              const std::vector<uint32_t>& targets, int32_t base)
{
    if (targets.empty())
        return;
    for (int j = 1; j <= kTargetCount; ++j)
    {
        auto it = mDataParameters.find(MappedName(prefix, macro, j));
        uint32_t v = 0;
        if (it == mDataParameters.end() || !ReadIndex(it->second, v) || v == kNoTarget)
            continue;
        for (uint32_t t : targets)
            if (v == (t | kInternalBit))
            {
                const uint32_t renumbered = static_cast<uint32_t>(base) + t - targets.front();
                it->second = IndexBytes(renumbered | kInternalBit);
                break;
            }
    }
}

// Raises indexes to make room for parameters inserted in the numbering. The lists are read in
// pairs; if their lengths differ or they are empty, nothing changes.
void PresetData::ShiftMacroTargets(const std::string& prefix, const std::string& macro,
                                   const std::vector<uint32_t>& thresholds, const std::vector<uint32_t>& shifts)
{
    if (thresholds.size() != shifts.size() || thresholds.empty())
        return;
    for (int j = 1; j <= kTargetCount; ++j)
    {
        auto it = mDataParameters.find(MappedName(prefix, macro, j));
        uint32_t h = 0;
        if (it == mDataParameters.end() || !ReadIndex(it->second, h) || h == kNoTarget)
            continue;
        uint32_t l = h;
        // The comparison uses the running value, so each threshold is in the numbering left by the
        // earlier shifts. With {92, 136, 269, 402} and {2, 1, 1, 1}, 91 stays, 92 becomes 94, and
        // 134 becomes 136 and then 137.
        for (size_t i = 0; i < thresholds.size(); ++i)
            if (l >= thresholds[i])
                l += shifts[i];
        // Unchanged entries are not rewritten, and a result equal to the "no target" marker is not
        // stored.
        if (l != h && l != kNoTarget)
            it->second = IndexBytes(l);
    }
}

} // namespace Korvane::JuceKorvaneLib
