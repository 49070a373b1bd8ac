#pragma once
// The preset validator of the sound-design tools: metadata, naming, comment,
// tag, bank and mapping checks of one preset, the spell check of its comment,
// the per-instrument guideline checks and the assignment checks. Checks add
// issues to an error and a warning list and never refuse a preset; they work
// on a working copy that they may correct (reading an absent parameter adds
// it with the value 0).
#include <cstdint>
#include <functional>
#include <istream>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "jucekorvanelib/Preset/PresetData.h"
#include "jucekorvanelib/Preset/PresetIssueList.h"
#include "jucekorvanelib/Preset/PresetTaxonomy.h"

class Hunspell;

namespace Korvane::JuceKorvaneLib {

// Hunspell with an English dictionary: known words and suggestions.
class SpellChecker
{
public:
    // Loads <aff> and <dic>; IsLoaded() tells whether both were found.
    SpellChecker(const std::string& affPath, const std::string& dicPath);
    ~SpellChecker();
    SpellChecker(const SpellChecker&) = delete;
    SpellChecker& operator=(const SpellChecker&) = delete;

    // The Debian en_US dictionary, or null when it is not installed.
    static std::unique_ptr<SpellChecker> LoadSystemEnglish();

    bool IsLoaded() const { return mHunspell != nullptr; }
    // Adds a word of the tools' own word list.
    void AddWord(const std::string& word);
    // Adds an extra dictionary file (the product's own words); false when
    // there is no checker or the file cannot be read.
    bool AddDictionary(const std::string& dicPath);
    bool Spell(const std::string& word);
    std::vector<std::string> Suggest(const std::string& word);

private:
    std::unique_ptr<Hunspell> mHunspell;
};

// Fixed vocabularies.
const std::vector<std::string>& TitleStopWords();
const std::unordered_set<std::string>& SoundDesignerNames();
const std::unordered_set<std::string>& TributeArtistNames();
// The four-letter brand word that preset names must not hold (lower case),
// and the one preset name exempt from that rule.
extern const char* const kValidatorBrandWord;
extern const char* const kValidatorBrandExemptName;

// Data parameter as text (bytes up to the first zero; empty when absent).
std::string GetDataParamText(const PresetData& preset, const std::string& name);

// The metadata, naming, comment, tag, bank and mapping checks of one preset.
void CheckPresetMetadata(PresetIssueList& errors, PresetIssueList& warnings, PresetData& preset,
                         const TaxonomyMap& typeTable, const TaxonomyMap& tagTable,
                         const std::vector<std::string>& acceptedBanks, bool& modified);
// The type and tag tables of the instrument's kind.
const TaxonomyMap& GetValidatorTypeTable(int32_t instrumentId);
const TaxonomyMap& GetValidatorTagTable(int32_t instrumentId);

// Reads words from the stream, asks the checker about each piece, and lists
// the rejected ones (with " -> (suggestions)" when there are any). True when
// some word was rejected.
bool SpellCheckText(std::istream& is, SpellChecker& checker, std::vector<std::string>& out);
// One or two pieces of a word to look up: a trailing punctuation mark and an
// enclosing pair dropped, split at an inner "/".
std::vector<std::string> SplitSpellWord(std::string_view word);

// Code 49 when macro n has a name but no mapping, or a mapping but no name.
void CheckMacroAssignment(PresetIssueList& warnings, const PresetData& preset, int macro);
// Whether every macro range of the preset's slots lies in 0..1 (macros 1-4
// of the main slot, and of both parts for the host product 60).
bool AreMacroRangesValid(const PresetData& preset);

// Options of the assignment checks (all off by default).
struct AssignmentCheckOptions
{
    bool mMacros = false;
    int mMacroCount = 4;
    bool mModWheel = false;
    bool mVelocity = false;
    bool mAftertouch = false;
    bool mMpe = false;
    bool mMacro1Monophonic = false;
};
// The assignment checks that the options switch on, in their order (nothing
// for a preset named "Default").
void RunAssignmentChecks(PresetIssueList& warnings, const PresetData& preset, const AssignmentCheckOptions& options);

// Optional case check of sample paths (throws with the checker's message on
// a mismatch); empty when the case checker is disabled.
using SamplePathCaseCheck = std::function<void(const std::string& genericPath)>;

} // namespace Korvane::JuceKorvaneLib
