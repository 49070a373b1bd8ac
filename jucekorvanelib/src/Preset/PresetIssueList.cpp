/*
 * Collects the findings of a preset check and keeps them in step while they are fixed. Every add
 * goes through AddPlainIssue, which appends to the vector kept under the issue's code in mIssues.
 * AddIssue then fills in the paths and the preset copy, and the message helpers and spelling
 * checks build on AddIssue. A removal finds an issue by code and source path, and RemoveIssue also
 * passes the fixed preset on to the file's issues under other codes. Nothing here locks, so calls
 * on one list have to be serialised by the caller.
 */
#include "jucekorvanelib/Preset/PresetIssueList.h"

#include <sstream>

#include "jucekorvanelib/Preset/ProductTable.h"
#include "jucekorvanelib/Preset/PresetValidator.h"
#include "basictools/Log.h"

namespace fs = std::filesystem;

namespace Korvane::JuceKorvaneLib {

// Indexed directly by issue code, so the order must follow PresetIssueCode: entry 18, "Guideline",
// belongs to kIssueGuideline. A title inserted in the middle shifts every later one. With too few
// titles the code still compiles, but the last entries are null pointers.
const std::array<const char*, kPresetIssueCodeCount> PresetIssueTitles = {
    "Comment shoud start with a capital letter ",
    "Comment shoud finish with '.'",
    "[Preset] invalid [( ] instead of [(]",
    "[Preset] invalid [ )] instead of [)]",
    "[Preset] name should not contain _",
    "[Preset] All word should start with a capital letter",
    "Pack name should not contain _",
    "Invalid Instrument Variation",
    "Invalid Factory for file",
    "Invalid Favorite for file",
    "Invalid Styles",
    "Invalid Subtype",
    "Macro - invalid min or max value",
    "Macro - corrupted macro on main slot",
    "Macro - empty macro name",
    "Vintrix - All parts should be ON in the studio",
    "Invalid param __STATE__RESERVED__ on the preset",
    "Preset have custom VTX control panel assignments",
    "Guideline",
    "All pack word should start with a capital letter",
    "Comment must have at least 20 characters",
    "No comments",
    "Pack name length should be",
    "Invalid Type",
    "Invalid Sound Designer",
    "Invalid Tribute Artist",
    "Invalid Pack",
    "Invalid PackName for file",
    "Invalid PresetName for file (does not match the filesystem)",
    "The sample used by the preset cannot be found on the filesystem",
    "Preset name must not contain \"Zolt\"",
    "Invalid char in preset name",
    "Filename Check not passed",
    "Preset name is too long",
    "Invalid char in sample name",
    "Invalid file",
    "Invalid Mode for Vintrix preset file",
    "Invalid PresetData Version for file",
    "Invalid PresetDataVersion for file",
    "Invalid Header Boost for file",
    "Invalid Metadata PlaylistPreset for file",
    "Invalid Instrument ID",
    "Invalid value for slot",
    "Error in algorithm",
    "Invalid Preset Data for file",
    "Preset's comment may contain spell errors",
    "Preset's name may contain spell errors",
    "Missing or Invalid instrument version",
    "Preset contains negative parameter values",
    "Macro is unassigned or has missing name/mapping",
    "Mod wheel is not assigned",
    "Velocity is not assigned",
    "Aftertouch is not assigned",
    "MPE is not assigned",
    "Macro 1 (MPE) targets a monophonic destination",
};

const std::vector<std::pair<int32_t, std::string>>& PresetIssueFixTexts()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. Codes without an entry have no description to show.
    static const std::vector<std::pair<int32_t, std::string>> texts = {
        {kIssueStyles, "Remove characteristics not authorized."},
        {kIssueSubtype, "Force the type according to the subtype."},
        {kIssueMacroRange,
         "Reset Min-Max to 0-1 and change macro value while keeping the parameter value when it's possible"},
        {kIssueMacroMainSlot, "Reset invalid (invisible) macro on slot 0, keep existing macros on slot 1."},
        {kIssueMacroEmptyName, "Reset Macro names to default values (Brightness/Timbre/Time/Movement)."},
        {kIssueVintrixParts, "Set Parts to Active."},
    };
    return texts;
}

namespace {

// Builds the message around the preset's name. With middle " - " and text "Volume too high", a
// preset Pad of product X gives "[X] Pad - Volume too high."; the full stop is added here, so
// callers leave it out of the text.
std::string GuidelineText(const PresetData& preset, const std::string& middle, const std::string& text)
{
    return "[" + GetProductTableName(ProductTableId(preset.mId.mInstrumentId)) + "] " + preset.mId.mName + middle + text +
           ".";
}

} // namespace

// The returned reference points into the vector of this code. It is valid only until the next
// issue is added or removed under the same code, as either may move the elements.
PresetIssue& PresetIssueList::AddIssue(int32_t code, const std::string& message, const PresetData& preset)
{
    PresetIssue& issue = AddPlainIssue(code, message);
    const fs::path folder = fs::path(mRoot) / GetProductDisplayName(ProductTableId(preset.mId.mInstrumentId), true);
    issue.mFilePath = GetPresetFilePath(preset.mId, folder, preset.mId.mIsFactory).string();
    // Both paths start out equal. They differ once a fix changes mFilePath, while mSourceFilePath
    // goes on identifying the file the issue came from.
    issue.mSourceFilePath = issue.mFilePath;
    issue.mPreset = preset;
    return issue;
}

PresetIssue& PresetIssueList::AddPlainIssue(int32_t code, const std::string& message)
{
    // operator[] creates the vector on the first issue of a code. The entry stays in the map after
    // its last issue is erased, so a key being present does not mean that issues exist.
    std::vector<PresetIssue>& issues = mIssues[code];
    PresetIssue& issue = issues.emplace_back();
    issue.mCode = code;
    issue.mText = message;
    return issue;
}

// Removes at most one issue: the first under this code with the same source path. The message is
// not compared, and a code or path that is not found leaves the list as it was.
void PresetIssueList::RemoveIssueFromCode(const PresetIssue& issue)
{
    const auto it = mIssues.find(issue.mCode);
    if (it == mIssues.end())
        return;
    std::vector<PresetIssue>& issues = it->second;
    for (auto i = issues.begin(); i != issues.end(); ++i)
    {
        if (i->mSourceFilePath == issue.mSourceFilePath)
        {
            // erase invalidates the iterator and may destroy the issue the parameter refers to, so
            // the function returns at once.
            issues.erase(i);
            return;
        }
    }
}

void PresetIssueList::RemoveIssue(const PresetIssue& issue)
{
    // The caller's issue may live in this list: keep what is needed first.
    const PresetIssue given = issue;
    RemoveIssueFromCode(given);
    for (auto& [code, issues] : mIssues)
    {
        // The code of the removed issue was dealt with above; the loop refreshes the same file's
        // issues under the other codes.
        if (code == given.mCode)
            continue;
        for (PresetIssue& other : issues)
        {
            if (other.mSourceFilePath != given.mSourceFilePath)
                continue;
            // The remaining issues take over the fixed preset, so the next fix does not start from
            // the old state. Their source path moves to the new file path as well: if fixing code
            // 10 turns a.x into b.x, the issue under code 11 is found by b.x from then on.
            other.mPreset = given.mPreset;
            other.mFilePath = given.mFilePath;
            other.mSourceFilePath = given.mFilePath;
        }
    }
}

int PresetIssueList::CountIssues() const
{
    // Adds up the vector sizes, so codes whose issues have all been removed count as zero.
    size_t count = 0;
    for (const auto& [code, issues] : mIssues)
        count += issues.size();
    return static_cast<int>(count);
}

void PresetIssueList::AddGuidelineIssue(const PresetData& preset, const std::string& text)
{
    const std::string message = GuidelineText(preset, " - ", text);
    KLOG("common", kLogWarning, message);
    AddIssue(kIssueGuideline, message, preset);
}

void PresetIssueList::AddGuidelineFailure(const PresetData& preset, const std::string& text)
{
    const std::string message = GuidelineText(preset, " (failed). ", text);
    KLOG("common", kLogWarning, message);
    AddIssue(kIssueGuideline, message, preset);
}

// Same message form as AddGuidelineIssue, but filed under the caller's code, so each kind of
// assignment can be listed and removed separately.
void PresetIssueList::AddAssignmentIssue(const PresetData& preset, const std::string& text, int32_t code)
{
    const std::string message = GuidelineText(preset, " - ", text);
    KLOG("common", kLogWarning, message);
    AddIssue(code, message, preset);
}

namespace {
// Files one issue per rejected entry. Three rejected words in a comment give three issues with the
// same code and source path, and each RemoveIssueFromCode call takes away one of them.
void CheckSpelling(PresetIssueList& list, const PresetData& preset, const std::string& text, SpellChecker& checker,
                   int32_t code)
{
    // Presets of these two instruments get no spelling issues, for the name or the comment.
    if (preset.mId.mInstrumentId == 16 || preset.mId.mInstrumentId == 18)
        return;
    std::istringstream is(text);
    std::vector<std::string> rejected;
    SpellCheckText(is, checker, rejected);
    for (const std::string& entry : rejected)
        list.AddIssue(code, preset.mId.mName + ": " + entry, preset);
}
} // namespace

void PresetIssueList::CheckCommentSpelling(const PresetData& preset, SpellChecker& checker)
{
    CheckSpelling(*this, preset, preset.mId.mComment, checker, kIssueCommentSpelling);
}

void PresetIssueList::CheckNameSpelling(const PresetData& preset, SpellChecker& checker)
{
    CheckSpelling(*this, preset, preset.mId.mName, checker, kIssueNameSpelling);
}

} // namespace Korvane::JuceKorvaneLib
