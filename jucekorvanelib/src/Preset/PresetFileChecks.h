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
// A sample of the preset: present on disk, of the right case (when a case
// check is given), and with a valid name.
void CheckSampleFile(PresetIssueList& issues, const PresetData& preset, const std::filesystem::path& samplePath,
                     const std::string& sampleName, const SamplePathCaseCheck& caseCheck = {});

bool IsVariationIndexValid(int32_t productId, int32_t index);

} // namespace Korvane::JuceKorvaneLib
