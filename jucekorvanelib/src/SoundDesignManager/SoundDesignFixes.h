#pragma once
// The automatic fixes of validation issues: each code changes the issue's
// preset (and the path it will be saved under) in place.
#include <string>
#include <vector>

#include "jucekorvanelib/Preset/PresetIssueList.h"

namespace Korvane::JuceKorvaneLib {
class IPresetManager;
}

namespace Korvane::JuceKorvaneLib::SoundDesignManager {

// The words that title case leaves as they are (compared case-sensitively).
const std::vector<std::string>& FixExceptionWords();
// Upper-cases the first letter of every word (after a leading '(' the
// second), leaving exception words and words led by a digit.
std::string CapitaliseWords(const std::string& text);
// Every word that is neither an exception word nor led by a digit begins
// with 'A'-'Z'.
bool AreWordsCapitalised(const std::string& text);
// The path up to the first occurrence of `oldText` (the whole path when it
// does not occur) followed by `replacement`.
std::string RewritePath(const std::string& path, const std::string& oldText, const std::string& replacement);

// Applies the fix of the issue's code; true when the issue counts as fixed.
// Nothing changes, false, when the preset's name or pack is empty.
bool ApplyIssueFix(PresetIssue& issue, IPresetManager* presetManager);

}  // namespace Korvane::JuceKorvaneLib::SoundDesignManager
