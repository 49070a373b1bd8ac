/*
 * Verifies a preset against the disk and against its own variation data. The disk side compares
 * the archive header and reads the version digit, then tests preset, file and sample names and the
 * presence of samples, adding what it finds to the caller's issue list instead of stopping. The
 * variation side turns a normalized parameter into an index through the product variation table:
 * UpdateSlotVariationIndex stores that index in the preset id and the matching child, and
 * CheckSlotVariationIndex recomputes it and compares. Slot 0 is the preset itself, slots 1 and 2
 * are the parts of a host preset.
 */
#include "jucekorvanelib/Preset/PresetFileChecks.h"

#include <algorithm>
#include <fstream>
#include <string_view>

#include "jucekorvanelib/Preset/PresetNameValidity.h"
#include "jucekorvanelib/Preset/ProductTable.h"

namespace fs = std::filesystem;

namespace Korvane::JuceKorvaneLib {

const char* const kPresetNameCharacters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._- (){}[]&'";
const char* const kSampleNameCharacters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._- (){}[]&'+,;:!?=<>#/\\\"";

namespace {

// 32 characters long; the last one is the version digit, so only the 31 before it have to match.
constexpr std::string_view kExpectedHeader = "22 serialization::archive 10 0 5";

bool OnlyAllowed(const std::string& text, const char* allowed)
{
    return text.find_first_not_of(allowed) == std::string::npos;
}

// An unknown slot gives -1, which VariationsOf turns into null, so callers treat it like a product
// without variations.
int32_t SlotProduct(const PresetData& p, int slot)
{
    switch (slot)
    {
    case 0:
        return p.mId.mInstrumentId;
    case 1:
        return p.mId.mInstrumentPart1;
    case 2:
        return p.mId.mInstrumentPart2;
    default:
        return -1;
    }
}

const ProductVariations* VariationsOf(int32_t product)
{
    if (product < 0)
        return nullptr;
    const auto& table = ProductVariationTable();
    const auto it = table.find(product);
    return it == table.end() ? nullptr : &it->second;
}

// The result points into the preset's own parameter map, so it must not be kept after that entry
// is removed. Null means the preset does not hold the parameter.
const float* SlotVariationParameter(const PresetData& p, int slot, const ProductVariations& info)
{
    const std::string prefix = slot == 1 ? "_Slot1_" : slot == 2 ? "_Slot2_" : "";
    const auto it = p.mParameters.find(prefix + info.parameterName);
    return it == p.mParameters.end() ? nullptr : &it->second;
}

// Splits 0..1 into equal steps, one per variation. With 4 variations, 0.5 gives 2; 1.0 gives 4,
// which the clamp brings back to 3, the last valid index.
int32_t VariationIndexOf(const ProductVariations& info, float value)
{
    const auto n = static_cast<int32_t>(info.variationNames.size());
    if (n == 0)
        return 0;
    return std::clamp(static_cast<int32_t>(static_cast<float>(n) * value), 0, n - 1);
}

// Only a multi on instrument 1 or 60 with its first part set; CheckSlotVariationIndex asks for
// child entries in that case alone.
bool IsHostMulti(const PresetData& p)
{
    return p.mId.mMode == PresetDataId::eMode_Multi && (p.mId.mInstrumentId == 1 || p.mId.mInstrumentId == 60) &&
           p.mId.mInstrumentPart1 != 0;
}

} // namespace

int ReadPresetArchiveVersion(PresetIssueList& issues, const std::string& path)
{
    std::ifstream is(path, std::ios::binary);
    if (!is.is_open())
        issues.AddPlainIssue(kIssueInvalidFile, path);
    std::string line;
    char c = 0;
    // Reads no further than the header's length, so a large or binary file is not loaded for this
    // check.
    while (line.size() < kExpectedHeader.size() && is.get(c) && c != '\n')
        line += c;
    constexpr size_t kCompared = 31;
    if (line.substr(0, kCompared) != kExpectedHeader.substr(0, kCompared))
        issues.AddPlainIssue(kIssueArchiveHeader, path + " : " + line);
    // The digit sits at index 31. With fewer than 31 characters substr throws out_of_range; with
    // exactly 31 it yields an empty string and stoi throws invalid_argument. A file that did not
    // open ends here too, after both issues have been added.
    return std::stoi(line.substr(kCompared, 1));
}

namespace {

// A name that becomes a file name: the name rules first, then the
// characters a file name cannot hold; one issue at most.
void AddFileNameIssue(PresetIssueList& issues, const std::string& name)
{
    if (const NameValidity validity = GetNameValidity(name); validity != NameValidity::Valid)
        issues.AddPlainIssue(kIssueFileName, GetNameValidityMessage(validity, ""));
    else if (const int32_t characters = CheckFileNameCharacters(name); characters != kFileNameCharactersValid)
        issues.AddPlainIssue(kIssueFileName, GetFileNameCharactersMessage(characters, ""));
}

} // namespace

void PresetData::CheckPresetFileName(PresetIssueList& issues, const std::string& fileName) const
{
    const PresetData& preset = *this;
    const std::string& name = preset.mId.mName;
    const size_t limit = preset.mId.mInstrumentId == static_cast<int32_t>(kOwnProductId) ? 13 : 32;
    if (name.size() > limit)
    {
        // A negative id would become a huge unsigned value in the cast, so kProductCount is passed
        // in its place.
        const int32_t id = preset.mId.mInstrumentId;
        issues.AddPlainIssue(kIssueNameTooLong,
                             name + " (" + std::to_string(limit) + " characters max for instrument " +
                                 GetProductDisplayName(id < 0 ? kProductCount : static_cast<uint32_t>(id), true) +
                                 ")");
    }
    AddFileNameIssue(issues, name);
    if (!OnlyAllowed(name, kPresetNameCharacters))
        issues.AddPlainIssue(kIssueNameCharacter, name + " - [PDATA]");
    if (!OnlyAllowed(fileName, kPresetNameCharacters))
        issues.AddPlainIssue(kIssueNameCharacter, fileName + " - [DISK]");
}

void CheckSampleFile(PresetIssueList& issues, const PresetData& preset, const fs::path& samplePath,
                     const std::string& sampleName, const SamplePathCaseCheck& caseCheck)
{
    // An empty path skips the disk tests; the sample name is still checked below.
    if (!samplePath.empty())
    {
        // With an error code, exists reports a file system error through it instead of throwing.
        std::error_code ec;
        const std::string generic = samplePath.generic_string();
        if (!fs::exists(samplePath, ec))
            issues.AddIssue(kIssueSampleMissing, preset.mId.mName + " -> \"" + generic + "\" not found. ", preset);
        else if (caseCheck)
        {
            // The case check reports a mismatch by throwing, so whatever it throws becomes an
            // issue here and the remaining checks still run.
            try
            {
                caseCheck(generic);
            }
            catch (const std::exception& e)
            {
                issues.AddIssue(kIssueSampleCharacter, preset.mId.mName + " -> " + e.what(), preset);
            }
            catch (...)
            {
                issues.AddIssue(kIssueSampleCharacter, preset.mId.mName, preset);
            }
        }
    }
    AddFileNameIssue(issues, sampleName);
    if (!OnlyAllowed(sampleName, kSampleNameCharacters))
        issues.AddPlainIssue(kIssueSampleCharacter, sampleName);
}

// Returns false only when the product has variations but the preset lacks the parameter; nothing
// is written then.
bool PresetData::UpdateSlotVariationIndex(int slot)
{
    PresetData& preset = *this;
    const ProductVariations* info = VariationsOf(SlotProduct(preset, slot));
    if (info == nullptr)
        return true;
    const float* value = SlotVariationParameter(preset, slot, *info);
    if (value == nullptr)
        return false;
    const int32_t index = VariationIndexOf(*info, *value);
    if (slot == 0)
        preset.mId.mVariationIndex = index;
    else if (slot == 1 || slot == 2)
    {
        (slot == 1 ? preset.mId.mInstrumentPart1VariationIdx : preset.mId.mInstrumentPart2VariationIdx) = index;
        // Slot 1 maps to child 0 and slot 2 to child 1. A preset without that child keeps the
        // index in its id alone.
        const auto child = static_cast<size_t>(slot - 1);
        if (child < preset.mChildren.size())
            preset.mChildren[child].mVariationIndex = index;
    }
    return true;
}

bool PresetData::CheckSlotVariationIndex(int slot) const
{
    const PresetData& preset = *this;
    const int32_t product = SlotProduct(preset, slot);
    const ProductVariations* info = product == 0 ? nullptr : VariationsOf(product);
    if (info == nullptr)
        return true;
    const float* value = SlotVariationParameter(preset, slot, *info);
    if (value == nullptr)
    {
        // Product 26 may lack the parameter, except in a host multi that has both parts set.
        if (product != 26)
            return false;
        return !IsHostMulti(preset) || preset.mId.mInstrumentPart2 == 0;
    }
    const int32_t index = VariationIndexOf(*info, *value);
    const PresetDataId& id = preset.mId;
    if (slot == 0)
        return index == id.mVariationIndex && IsVariationIndexValid(id.mInstrumentId, id.mVariationIndex);
    const int32_t stored = slot == 1 ? id.mInstrumentPart1VariationIdx : id.mInstrumentPart2VariationIdx;
    const int32_t part = slot == 1 ? id.mInstrumentPart1 : id.mInstrumentPart2;
    // The stored index must equal the recomputed one and also lie within the part's list of
    // variations.
    if (index != stored || !IsVariationIndexValid(part, stored))
        return false;
    if (!IsHostMulti(preset) || id.mInstrumentPart2 == 0)
        return true;
    // A host multi with both parts set holds a child per part; without it the
    // stored index cannot be confirmed.
    const auto child = static_cast<size_t>(slot - 1);
    return child < preset.mChildren.size() && index == preset.mChildren[child].mVariationIndex;
}

// Product 0 and products without a variation table entry accept any index, negative ones included.
bool IsVariationIndexValid(int32_t productId, int32_t index)
{
    const ProductVariations* info = productId == 0 ? nullptr : VariationsOf(productId);
    if (info == nullptr)
        return true;
    return index >= 0 && static_cast<size_t>(index) < info->variationNames.size();
}

} // namespace Korvane::JuceKorvaneLib
