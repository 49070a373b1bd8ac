#pragma once
// Findings of the preset validator: each issue has a code (0 to 54), a
// message and a copy of the preset concerned; a list keeps them by code, in
// the order they were added. The sound-design tools keep two lists (errors
// and warnings); a pack is valid when both are empty after a pass.
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "jucekorvanelib/Preset/PresetData.h"

namespace Korvane::JuceKorvaneLib {

class SpellChecker;

enum PresetIssueCode : int32_t
{
    kIssueCommentCapital = 0,
    kIssueCommentFullStop = 1,
    kIssueNameOpenParenthesis = 2,
    kIssueNameCloseParenthesis = 3,
    kIssueNameUnderscore = 4,
    kIssueNameWordCapital = 5,
    kIssuePackUnderscore = 6,
    kIssueVariation = 7,
    kIssueFactory = 8,
    kIssueFavorite = 9,
    kIssueStyles = 10,
    kIssueSubtype = 11,
    kIssueMacroRange = 12,
    kIssueMacroMainSlot = 13,
    kIssueMacroEmptyName = 14,
    kIssueVintrixParts = 15,
    kIssueReservedState = 16,
    kIssueHardwareMappings = 17,
    kIssueGuideline = 18,
    kIssuePackWordCapital = 19,
    kIssueCommentShort = 20,
    kIssueNoComment = 21,
    kIssuePackLength = 22,
    kIssueType = 23,
    kIssueSoundDesigner = 24,
    kIssueTributeArtist = 25,
    kIssuePack = 26,
    kIssuePackNameForFile = 27,
    kIssuePresetNameForFile = 28,
    kIssueSampleMissing = 29,
    kIssueBrandWord = 30,
    kIssueNameCharacter = 31,
    kIssueFileName = 32,
    kIssueNameTooLong = 33,
    kIssueSampleCharacter = 34,
    kIssueInvalidFile = 35,
    kIssueVintrixMode = 36,
    kIssuePresetDataVersion = 37,
    kIssueArchiveVersion = 38,
    kIssueArchiveHeader = 39,
    kIssuePlaylistPreset = 40,
    kIssueInstrumentId = 41,
    kIssueSlotValue = 42,
    kIssueAlgorithm = 43,
    kIssueUnreadable = 44,
    kIssueCommentSpelling = 45,
    kIssueNameSpelling = 46,
    kIssueInstrumentVersion = 47,
    kIssueNegativeValues = 48,
    kIssueMacroAssignment = 49,
    kIssueModWheel = 50,
    kIssueVelocity = 51,
    kIssueAftertouch = 52,
    kIssueMpe = 53,
    kIssueMacro1Monophonic = 54,
};

constexpr int32_t kPresetIssueCodeCount = 55;
// Title of each code, as the tools show and export it.
extern const std::array<const char*, kPresetIssueCodeCount> PresetIssueTitles;
// The codes whose automatic fix the tools describe, with the description.
const std::vector<std::pair<int32_t, std::string>>& PresetIssueFixTexts();

struct PresetIssue
{
    std::string mFilePath;       // file path of the preset (UTF-8), as the fixes change it
    std::string mSourceFilePath; // the file the preset was read from; finds its other issues
    std::string mText;
    PresetData mPreset;
    int32_t mCode = 0;
};

class PresetIssueList
{
public:
    explicit PresetIssueList(std::string root = {}) : mRoot(std::move(root)) {}

    // Adds an issue with the preset's copy and its file path under the root.
    PresetIssue& AddIssue(int32_t code, const std::string& message, const PresetData& preset);
    // Adds an issue with only its code and message (no preset, empty paths).
    PresetIssue& AddPlainIssue(int32_t code, const std::string& message);
    void RemoveIssue(const PresetIssue& issue);
    void RemoveIssueFromCode(const PresetIssue& issue);
    int CountIssues() const;
    void Clear() { mIssues.clear(); }

    // ---- validator messages ----
    // "[<product>] <name> - <text>." (code 18), logged on "common".
    void AddGuidelineIssue(const PresetData& preset, const std::string& text);
    // "[<product>] <name> (failed). <text>." (code 18).
    void AddGuidelineFailure(const PresetData& preset, const std::string& text);
    // The guideline form under the given code.
    void AddAssignmentIssue(const PresetData& preset, const std::string& text, int32_t code);

    // Code 45 for each word of the comment that the checker rejects.
    void CheckCommentSpelling(const PresetData& preset, SpellChecker& checker);
    // The same check of the preset's name (code 46), for the pack validation
    // of the sound-design tools.
    void CheckNameSpelling(const PresetData& preset, SpellChecker& checker);

    // ---- per-instrument guidelines (called on the error list) ----
    void CheckGuidelines(PresetIssueList& warnings, PresetData& preset, bool& modified);
    void CheckVoicesAndEffects(PresetIssueList& warnings, PresetData& preset);

    // ---- assignment checks (called on the warning list) ----
    void CheckModWheelAssignment(const PresetData& preset);
    void CheckVelocityAssignment(const PresetData& preset);
    void CheckAftertouchAssignment(const PresetData& preset);
    void CheckMpeAssignment(const PresetData& preset);
    void CheckMacro1MonophonicTargets(const PresetData& preset);

    std::map<int32_t, std::vector<PresetIssue>> mIssues;
    std::string mRoot;
};

} // namespace Korvane::JuceKorvaneLib
