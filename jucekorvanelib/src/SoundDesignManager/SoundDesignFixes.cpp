/*
 * Repairs one reported preset issue at a time, working on the preset copy that the issue carries.
 * ApplyIssueFix picks the repair by issue code; name and pack repairs go through RenamePreset and
 * MovePreset, which also bring the issue's file path into line. No file is written or moved here,
 * so saving the result is up to the caller. Several repairs edit first and test afterwards, so a
 * false result can come with an issue that has already changed.
 */
#include "jucekorvanelib/SoundDesignManager/SoundDesignFixes.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "jucekorvanelib/Preset/IPresetManager.h"
#include "jucekorvanelib/Preset/PresetFileChecks.h"
#include "jucekorvanelib/Preset/PresetValidator.h"

namespace Korvane::JuceKorvaneLib::SoundDesignManager {

namespace {

// Two spaces in a row give an empty word between them: "a  b" splits into "a", "" and "b". Joining
// with single spaces therefore restores the original spacing. An empty text gives one empty word.
std::vector<std::string> SplitAtSpaces(const std::string& text)
{
    std::vector<std::string> words;
    std::string::size_type start = 0;
    while (true)
    {
        const auto end = text.find(' ', start);
        words.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            return words;
        start = end + 1;
    }
}

bool IsException(const std::string& word)
{
    const auto& words = FixExceptionWords();
    return std::find(words.begin(), words.end(), word) != words.end();
}

char Upper(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The search resumes behind the inserted text, so a replacement that contains the searched text
// does not loop. The searched text must not be empty, since an empty one is found at every
// position.
void ReplaceAll(std::string& text, const std::string& from, const std::string& to)
{
    for (auto pos = text.find(from); pos != std::string::npos; pos = text.find(from, pos + to.size()))
        text.replace(pos, from.size(), to);
}

std::string Trim(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// A name change: the path ends with the new name.
void RenamePreset(PresetIssue& issue, const std::string& newName)
{
    // Kept before it is overwritten, because RewritePath has to find the old name in the path.
    const std::string oldName = issue.mPreset.mId.mName;
    issue.mPreset.mId.mName = newName;
    issue.mFilePath = RewritePath(issue.mFilePath, oldName, newName);
}

// A pack change: the path ends with the new pack and the name.
void MovePreset(PresetIssue& issue, const std::string& newPack)
{
    const std::string oldPack = issue.mPreset.mId.mPack;
    issue.mPreset.mId.mPack = newPack;
    issue.mFilePath = RewritePath(issue.mFilePath, oldPack, newPack + "/" + issue.mPreset.mId.mName);
}

// Values the tag table does not list are dropped; a group it does not know
// stays as it is.
bool FixStyles(PresetData& preset)
{
    return preset.mId.FilterCharacteristics();
}

// The type becomes the one that lists the subtype.
bool FixSubtype(PresetData& preset)
{
    preset.mId.FixTypeFromSubtype();
    return true;
}

}  // namespace

// Matched exactly, in the spelling given here. The entry "it)" covers the word when it closes a
// parenthesis.
const std::vector<std::string>& FixExceptionWords()
{
    static const std::vector<std::string> words = {"and", "to",  "in", "of",   "is", "as", "at",  "a",   "an",
                                                   "it",  "or",  "on", "the",  "&",  "n",  "for", "into", "w",
                                                   "with", "m7", "m9", "bpm",  "la", "du", "le",  "un",  "les",
                                                   "des", "ne",  "de", "it)"};
    return words;
}

// Exception words and words that begin with a digit stay as they are: "warm pad of 2nd age"
// becomes "Warm Pad of 2nd Age". Other letters of a word are not lowered.
std::string CapitaliseWords(const std::string& text)
{
    std::vector<std::string> words = SplitAtSpaces(text);
    std::string out;
    for (size_t i = 0; i < words.size(); ++i)
    {
        std::string& word = words[i];
        if (!word.empty() && !IsException(word) && !IsDigit(word[0]))
        {
            // The capital goes to the character after the parenthesis, if there is one: "(dark"
            // becomes "(Dark".
            if (word[0] == '(')
            {
                if (word.size() > 1)
                    word[1] = Upper(word[1]);
            }
            else
                word[0] = Upper(word[0]);
        }
        if (i > 0)
            out += ' ';
        out += word;
    }
    return out;
}

bool AreWordsCapitalised(const std::string& text)
{
    for (const std::string& word : SplitAtSpaces(text))
    {
        if (word.empty() || IsException(word) || IsDigit(word[0]))
            continue;
        if (word[0] < 'A' || word[0] > 'Z')
            return false;
    }
    return true;
}

// Keeps what stands before the first match and drops the rest, so the replacement must bring the
// whole tail. "P/User/Old_Pack/Lead" with "Old_Pack" and "Old Pack/Lead" gives "P/User/Old
// Pack/Lead". Without a match the replacement is added to the full path.
std::string RewritePath(const std::string& path, const std::string& oldText, const std::string& replacement)
{
    const auto pos = oldText.empty() ? std::string::npos : path.find(oldText);
    return (pos == std::string::npos ? path : path.substr(0, pos)) + replacement;
}

bool ApplyIssueFix(PresetIssue& issue, IPresetManager* presetManager)
{
    PresetData& preset = issue.mPreset;
    PresetDataId& id = preset.mId;
    // Name and pack are both needed to rebuild the path, so a preset lacking either is left
    // untouched.
    if (id.mName.empty() || id.mPack.empty())
        return false;
    switch (issue.mCode)
    {
    case kIssueCommentCapital:
    {
        if (id.mComment.empty())
            return false;
        id.mComment[0] = Upper(id.mComment[0]);
        const char first = id.mComment[0];
        if ((first >= 'A' && first <= 'Z') || IsDigit(first))
            return true;
        // A first character with no capital form, such as a dash, leaves the issue unsolved. The
        // exception is a comment of instrument 26 that begins with ".IN"; rfind from position 0
        // tests just the beginning.
        return id.mInstrumentId == 26 && id.mComment.rfind(".IN", 0) == 0;
    }
    case kIssueCommentFullStop:
    {
        // Trailing blanks go first, so "Warm pad  " ends as "Warm pad." and a blank comment
        // becomes a lone full stop.
        const auto last = id.mComment.find_last_not_of(" \t\r\n");
        id.mComment = (last == std::string::npos ? std::string() : id.mComment.substr(0, last + 1)) + ".";
        return true;
    }
    case kIssueNameOpenParenthesis:
    case kIssueNameCloseParenthesis:
    case kIssueNameUnderscore:
    {
        static const std::array<std::pair<const char*, const char*>, 3> replacements = {
            {{"( ", "("}, {" )", ")"}, {"_", " "}}};
        // The code's distance from the first of the three is the table index, so these codes must
        // stay consecutive and in the table's order.
        const auto& [from, to] = replacements[static_cast<size_t>(issue.mCode - kIssueNameOpenParenthesis)];
        std::string name = id.mName;
        ReplaceAll(name, from, to);
        RenamePreset(issue, name);
        // ReplaceAll makes one pass, so "(  x" with two spaces becomes "( x". The pattern is still
        // there and the result is false.
        return id.mName.find(from) == std::string::npos;
    }
    case kIssueNameWordCapital:
        RenamePreset(issue, CapitaliseWords(id.mName));
        return AreWordsCapitalised(id.mName);
    case kIssuePackUnderscore:
    {
        std::string pack = id.mPack;
        ReplaceAll(pack, "_", " ");
        MovePreset(issue, Trim(pack));
        return id.mPack.find('_') == std::string::npos;
    }
    case kIssueVariation:
        for (int slot = 0; slot < 3; ++slot)
            if (!preset.CheckSlotVariationIndex(slot))
            {
                preset.UpdateSlotVariationIndex(slot);
                break;
            }
        return true;
    case kIssueFactory:
        if (!id.mIsFactory)
        {
            id.mIsFactory = true;
            // Pack and name are part of the searched text, so a folder called "User" higher up in
            // the path is not taken for the preset's own.
            const std::string tail = id.mPack + "/" + id.mName;
            issue.mFilePath = RewritePath(issue.mFilePath, "User/" + tail, "Factory/" + tail);
        }
        return true;
    case kIssueFavorite:
        id.mIsFavorite = false;
        return true;
    case kIssueStyles:
        return FixStyles(preset);
    case kIssueSubtype:
        return FixSubtype(preset);
    case kIssueMacroRange:
    {
        // Applied, the instrument brings the ranges back into 0..1; the
        // preset takes its values only when that worked.
        if (presetManager == nullptr || !presetManager->ApplyPresetToController(preset, 0, 0))
            return false;
        if (!presetManager->AreMacrosUsable())
            return false;
        const PresetData current = presetManager->GetCurrentPresetData();
        // Only the two parameter maps are taken over. The id stays the issue's own, with its name,
        // pack and comment.
        preset.mParameters = current.mParameters;
        preset.mDataParameters = current.mDataParameters;
        return true;
    }
    case kIssueMacroMainSlot:
        preset.RemoveMacrosParameters(0);
        return true;
    case kIssueMacroEmptyName:
    {
        const std::string defaults[4] = {kDefaultMacroNames[0], kDefaultMacroNames[1], kDefaultMacroNames[2],
                                         kDefaultMacroNames[3]};
        for (int n = 1; n <= 4; ++n)
        {
            const std::string key = "Macro" + std::to_string(n) + "_Name";
            // Only a name that is present but empty is replaced; an absent one is not added. Keys
            // count from 1 and SetMacroNames from 0, so "Macro1_Name" goes with index 0.
            if (preset.mDataParameters.count(key) != 0 && GetDataParamText(preset, key).empty())
                preset.SetMacroNames(n - 1, defaults);
        }
        return true;
    }
    case kIssueVintrixParts:
        if (id.mInstrumentId == 60)
            for (int n = 1; n <= 2; ++n)
            {
                const auto it = preset.mParameters.find("Part" + std::to_string(n) + "_OnOff");
                // The switch is stored as a float, and up to 0.5 counts as off: 0.5 becomes 1.0
                // while 0.6 stays. A part without the parameter does not gain one.
                if (it != preset.mParameters.end() && it->second <= 0.5f)
                    it->second = 1.0f;
            }
        return true;
    case kIssueReservedState:
        preset.RemoveReservedStateEntries();
        return true;
    case kIssueHardwareMappings:
        preset.RemoveParameters(
            {"HardwareMappingChanged", "_Slot1_HardwareMappingChanged", "_Slot2_HardwareMappingChanged"}, {});
        return true;
    case kIssuePackWordCapital:
        MovePreset(issue, CapitaliseWords(id.mPack));
        return AreWordsCapitalised(id.mPack);
    default:
        return true;
    }
}

}  // namespace Korvane::JuceKorvaneLib::SoundDesignManager
