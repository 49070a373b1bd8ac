#pragma once
// Checks of a preset file as it lies on disk (archive header and version,
// file and preset names, the samples it uses) and of the variation index that
// a preset stores for itself and for the two parts of a host preset.
#include <cstdint>
#include <filesystem>
#include <string>

#include "jucekorvanelib/Preset/PresetData.h"
#include "jucekorvanelib/Preset/PresetIssueList.h"
#include "jucekorvanelib/Preset/PresetValidator.h"

namespace Korvane::JuceKorvaneLib {

// Allowed characters of preset names and preset file names, and of sample names.
extern const char* const kPresetNameCharacters;
extern const char* const kSampleNameCharacters;

// Class version of the record in a preset file (issues 35 and 39 on the
// way). Throws std::out_of_range / std::invalid_argument for a first line too
// short or without a version digit.
int ReadPresetArchiveVersion(PresetIssueList& issues, const std::string& path);
// Name length, name validity and characters of the preset name and of its
// file name as found on disk.
void CheckPresetFileName(PresetIssueList& issues, const PresetData& preset, const std::string& fileName);
// A sample of the preset: present on disk, of the right case (when a case
// check is given), and with a valid name.
void CheckSampleFile(PresetIssueList& issues, const PresetData& preset, const std::filesystem::path& samplePath,
                     const std::string& sampleName, const SamplePathCaseCheck& caseCheck = {});

// Recomputes the stored variation index of slot 0, 1 or 2 from its variation
// parameter; false when that parameter is missing.
bool UpdateSlotVariationIndex(PresetData& preset, int slot);
// True when the stored index of the slot agrees with its parameter.
bool CheckSlotVariationIndex(const PresetData& preset, int slot);
bool IsVariationIndexValid(int32_t productId, int32_t index);

} // namespace Korvane::JuceKorvaneLib
