/*
 * Checks a preset's metadata, macro data and spelling against fixed vocabularies, and collects
 * what it finds as numbered issues instead of stopping at the first. The metadata pass puts hard
 * violations in one list and softer ones in another, while the macro range and assignment passes
 * report warnings. The type and tag tables are picked by product and handed to the metadata pass
 * by its caller. Macro mappings and names are read from raw data parameters through two small
 * readers, which the metadata and assignment passes share. Spell checking stands apart: it splits
 * a text stream into words and asks an optional Hunspell dictionary about each piece.
 */
#include "jucekorvanelib/Preset/PresetValidator.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <regex>

#include <boost/algorithm/string/trim.hpp>
#include <hunspell/hunspell.hxx>

#include "jucekorvanelib/Preset/PresetFileChecks.h"
#include "jucekorvanelib/Preset/ProductTable.h"
#include "jucekorvanelib/Preset/SlotParamNames.h"
#include "basictools/StringTools.h"

namespace fs = std::filesystem;

namespace Korvane::JuceKorvaneLib {

// Must stay lower-case, because the preset name is lowered before this word is searched for in it.
const char* const kValidatorBrandWord = "zolt";
// Compared with the whole name, case included. It contains the brand word itself, so without this
// exemption it would be reported.
const char* const kValidatorBrandExemptName = "Zolter Signature";

// ------------------------------------------------------------ spell checker

SpellChecker::SpellChecker(const std::string& affPath, const std::string& dicPath)
{
    std::error_code ec;
    // Both files have to exist, otherwise the checker stays without a dictionary. The error_code
    // overload makes a failed file lookup count as missing instead of throwing.
    if (fs::is_regular_file(affPath, ec) && fs::is_regular_file(dicPath, ec))
        mHunspell = std::make_unique<Hunspell>(affPath.c_str(), dicPath.c_str());
}

// Deleting the Hunspell object needs its complete type, which is included here.
SpellChecker::~SpellChecker() = default;

// Returns null when the system dictionary can't be loaded, so callers must test the result before
// using it.
std::unique_ptr<SpellChecker> SpellChecker::LoadSystemEnglish()
{
    auto checker = std::make_unique<SpellChecker>("/usr/share/hunspell/en_US.aff", "/usr/share/hunspell/en_US.dic");
    if (!checker->IsLoaded())
        return nullptr;
    return checker;
}

// Adds the word to the dictionary in memory; the .dic file is not changed. Without a dictionary
// the call does nothing.
void SpellChecker::AddWord(const std::string& word)
{
    if (mHunspell)
        mHunspell->add(word);
}

// False means either that no main dictionary is loaded or that Hunspell refused the extra one.
bool SpellChecker::AddDictionary(const std::string& dicPath)
{
    return mHunspell && mHunspell->add_dic(dicPath.c_str()) == 0;
}

bool SpellChecker::Spell(const std::string& word)
{
    // Without a dictionary every word passes, so a missing dictionary produces no spelling
    // reports.
    return !mHunspell || mHunspell->spell(word);
}

std::vector<std::string> SpellChecker::Suggest(const std::string& word)
{
    if (!mHunspell)
        return {};
    return mHunspell->suggest(word);
}

// ------------------------------------------------------------ vocabularies

const std::vector<std::string>& TitleStopWords()
{
    // Matching is case-sensitive and on the whole word. These words may stay lower-case in bank
    // and preset names, so "Best of Pads" passes while "Best pads" does not.
    static const std::vector<std::string> words = {
        "and", "to", "in", "of", "is", "as", "at", "a", "an", "it", "of", "or", "on", "the", "&", "n",
        "for", "into", "w", "with", "m7", "m9", "bpm", "la", "du", "le", "un", "les", "des", "ne", "de", "it)"};
    return words;
}

// The artist field must match one of these exactly, including case and spaces.
const std::unordered_set<std::string>& TributeArtistNames()
{
    static const std::unordered_set<std::string> names = {
        "Harlan Vey", "Mira Solberg", "The Pale Circuits", "Otto Brann", "Lune Avenue",
    };
    return names;
}

// ------------------------------------------------------------ reading values

std::string GetDataParamText(const PresetData& preset, const std::string& name)
{
    const auto it = preset.mDataParameters.find(name);
    if (it == preset.mDataParameters.end())
        return {};
    // Cuts the stored bytes at the first NUL. With no NUL, find returns npos and substr keeps the
    // whole value. A missing parameter and one that starts with NUL both come back empty, so
    // callers that care about the difference must look the name up themselves.
    return it->second.substr(0, it->second.find('\0'));
}

// Reads the first four bytes as a little-endian signed integer, whatever the host's byte order.
// Bytes 05 01 give 5 + 1 * 256 = 261, since missing high bytes count as zero. An absent parameter
// gives -1, which is also what four FF bytes give; the macro checks treat both as unmapped.
int32_t PresetData::GetDataParamInt(const std::string& name) const
{
    const auto it = mDataParameters.find(name);
    if (it == mDataParameters.end())
        return -1;
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i)
    {
        // The cast to uint8_t stops a negative char from sign-extending and setting the higher
        // bytes.
        const uint8_t byte = i < it->second.size() ? static_cast<uint8_t>(it->second[i]) : 0;
        value |= static_cast<uint32_t>(byte) << (8 * i);
    }
    return static_cast<int32_t>(value);
}

namespace {

bool IsStopWord(std::string_view word)
{
    const auto& words = TitleStopWords();
    return std::find(words.begin(), words.end(), word) != words.end();
}

// Digits and quote marks have no capital form, so a name word or comment that begins with one is
// let off the capital rule.
bool StartsWithException(std::string_view word)
{
    if (word.empty())
        return false;
    const char c = word.front();
    return (c >= '0' && c <= '9') || c == '\'' || c == '"';
}

// Covers plain ASCII letters and ignores the locale. The bytes of an accented UTF-8 letter are
// neither lower nor upper here.
bool IsLower(char c)
{
    return c >= 'a' && c <= 'z';
}

bool IsUpper(char c)
{
    return c >= 'A' && c <= 'Z';
}

// The views point into the text passed in, so it must outlive the result and stay unchanged. Empty
// pieces from leading, trailing or doubled spaces are dropped, which lets callers use front() on
// each word.
std::vector<std::string_view> Words(const std::string& text)
{
    std::vector<std::string_view> pieces;
    SplitToViews(text, pieces, " ");
    std::vector<std::string_view> words;
    for (std::string_view p : pieces)
        if (!p.empty())
            words.push_back(p);
    return words;
}

// A word that the preset-name rule excuses from its capital.
bool IsExcusedNameWord(std::string_view w)
{
    // The tests below read w[1], so one-character words are turned away first.
    if (w.size() < 2)
        return false;
    // Lets through forms such as "wPad", "d'Amour", "dB", "'80s" and "(Soft".
    return (w[0] == 'w' && IsUpper(w[1])) || w.substr(0, 2) == "d'" || w.substr(0, 2) == "dB" ||
           (w[0] == '\'' && std::isdigit(static_cast<unsigned char>(w[1]))) ||
           (w[0] == '(' && (IsUpper(w[1]) || std::isdigit(static_cast<unsigned char>(w[1]))));
}

std::string PrintF(float value)
{
    // The longest float in %f form takes 47 characters plus the terminator, so it fits.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%f", static_cast<double>(value));
    return buffer;
}

bool Contains(const std::vector<std::string>& list, const std::string& value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

// Extra bank names, accepted for instrument 26 in single mode on top of the caller's list.
const std::vector<std::string>& LibraryDiskBanks()
{
    static const std::vector<std::string> banks = {
        "ANALOG",   "BELLS",    "CYMBALS1", "DRUMS2",   "EFFECTS3", "GUITARS2", "HUMANS2",   "LOSTRING",
        "MODE1",    "REZIR",    "STRINGS3", "ANIMALS",  "BRASS1",   "CYMBALS2", "EFFECTS1",  "EFFECTS4",
        "HISTRING", "KEYBOARD1", "MACHINES", "PERCUSN1", "REEDS1",  "WIND",     "BASS",      "BRASS2",
        "DRUMS1",   "EFFECTS2", "GUITARS1", "HUMANS1",  "KEYBOARD2", "MALLETS", "PERCUSN2",  "REEDS2"};
    return banks;
}

// Warning 12 for the macro ranges under a name prefix.
void CheckMacroRanges(PresetIssueList& warnings, const PresetData& preset, const std::string& prefix,
                      const std::string& path)
{
    for (int i = 1; i <= 4; ++i)
    {
        for (int j = 1; j <= 36; ++j)
        {
            const std::string macro = "Macro" + std::to_string(i);
            // The presence of the mapping parameter decides here, not its value. Bounds of macro
            // positions without one are not looked at.
            if (preset.mDataParameters.count(prefix + macro + "_Mapped" + std::to_string(j)) == 0)
                continue;
            for (const char* bound : {"_MinValue", "_MaxValue"})
            {
                const std::string name = prefix + macro + bound + std::to_string(j);
                const auto it = preset.mParameters.find(name);
                if (it == preset.mParameters.end())
                    continue;
                const float v = it->second;
                // The first two tests give a tolerance of 0.00001 around 0 and 1, so rounding
                // noise such as 1.000005 passes. A bound of 1.2 fails all three and is reported.
                if (std::fabs(v) >= 0.00001f && std::fabs(v - 1.f) >= 0.00001f && !(v >= 0.f && v <= 1.f))
                    warnings.AddIssue(kIssueMacroRange, name + " " + PrintF(v) + " in " + path, preset);
            }
        }
    }
}

// The name prefixes of the slots whose macros a preset of the instrument
// holds: the main slot's, and both parts' for the host product 60.
std::vector<const char*> MacroSlotPrefixes(int32_t instrument)
{
    if (instrument == 60)
        return {"", "_Slot1_", "_Slot2_"};
    return {""};
}

} // namespace

// Runs the same range check as the metadata pass into a throwaway list, so both agree on what
// counts as out of range. The path is empty because the messages are discarded.
bool AreMacroRangesValid(const PresetData& preset)
{
    PresetIssueList issues;
    for (const char* prefix : MacroSlotPrefixes(preset.mId.mInstrumentId))
        CheckMacroRanges(issues, preset, prefix, "");
    return issues.CountIssues() == 0;
}

// Use this with GetValidatorTagTable for the same instrument id: both choose between effect and
// instrument vocabulary by the same test, so types and tags stay in step.
const TaxonomyMap& GetValidatorTypeTable(int32_t instrumentId)
{
    return IsEffectProduct(ProductTableId(instrumentId)) ? GetEffectTypeTable() : GetInstrumentTypeTable();
}

const TaxonomyMap& GetValidatorTagTable(int32_t instrumentId)
{
    return IsEffectProduct(ProductTableId(instrumentId)) ? GetEffectCharacteristicsTable()
                                                    : GetInstrumentCharacteristicsTable();
}

// ------------------------------------------------------------ metadata

void CheckPresetMetadata(PresetIssueList& errors, PresetIssueList& warnings, PresetData& preset,
                         const TaxonomyMap& typeTable, const TaxonomyMap& tagTable,
                         const std::vector<std::string>& acceptedBanks, bool& modified)
{
    // A reference into the caller's preset, so trimming the comment further down changes that
    // preset.
    PresetDataId& id = preset.mId;
    const int32_t instrument = id.mInstrumentId;
    // Products that have a successor are skipped entirely, with no issue added. The sign test
    // comes first because a negative id would turn into a large unsigned key.
    if (instrument >= 0 && ProductSuccessorMap().count(static_cast<uint32_t>(instrument)) != 0)
        return;
    const std::string path = id.GetBrowserPath().generic_string();

    // Identity flags.
    if (!id.mIsFactory)
    {
        errors.AddIssue(kIssueFactory, path, preset);
        // The flag is raised for the factory, favorite and bank errors and is not reset here, so
        // the caller must initialise it.
        modified = true;
    }
    if (id.mIsFavorite)
    {
        errors.AddIssue(kIssueFavorite, path, preset);
        modified = true;
    }
    if (instrument == 60 && id.mMode == PresetDataId::eMode_Single)
        errors.AddIssue(kIssueVintrixMode, path, preset);
    // Slots 0 to 2 share one error: the first failing index ends the test, and the preset is
    // reported once.
    if (!preset.CheckSlotVariationIndex(0) || !preset.CheckSlotVariationIndex(1) ||
        !preset.CheckSlotVariationIndex(2))
        errors.AddIssue(kIssueVariation, path, preset);

    // Type and subtype.
    if (!typeTable.empty())
    {
        // An empty table turns off both the type and subtype checks. An unknown type gets just the
        // type error, since there is no subtype list to compare with.
        const auto type = typeTable.find(id.mType);
        if (type == typeTable.end())
            errors.AddIssue(kIssueType, "Invalid Type " + id.mType + " for file " + path, preset);
        else if (!(instrument == 26 && id.mMode == PresetDataId::eMode_Single))
        {
            // An empty subtype is valid for "Template" alone. A non-empty one must be listed under
            // the type, and that holds for "Template" too.
            const bool accepted = (id.mSubtype.empty() && id.mType == "Template") ||
                                  (!id.mSubtype.empty() && Contains(type->second, id.mSubtype));
            if (!accepted)
                errors.AddIssue(kIssueSubtype,
                                "Invalid SubType " + id.mSubtype + " [Type:" + id.mType + "] for file " + path, preset);
        }
    }

    if (SoundDesignerNames().count(id.mSoundDesigner) == 0)
        errors.AddIssue(kIssueSoundDesigner, "Invalid Sound Designer " + id.mSoundDesigner + " for file " + path,
                        preset);

    // A named artist must be in the list. An empty artist is an error when the bank name contains
    // " Tribute"; the leading space means a bank name that merely starts with that word doesn't
    // count.
    if (!id.mArtist.empty() && TributeArtistNames().count(id.mArtist) == 0)
        errors.AddIssue(kIssueTributeArtist, "Invalid Tribute Artist " + id.mArtist + " for file " + path, preset);
    else if (id.mArtist.empty() && id.mPack.find(" Tribute") != std::string::npos)
        errors.AddIssue(kIssueTributeArtist, "Tribute pack " + id.mPack + " have empty Tribute Artist for file" + path,
                        preset);

    // Tags.
    if (id.mName != "Default")
    {
        bool anyTag = false;
        for (const auto& [group, tags] : id.mCharacteristics)
        {
            const auto known = tagTable.find(group);
            for (const std::string& tag : tags)
            {
                anyTag = true;
                // Each unknown tag gets its own error. If the group itself is unknown, all its
                // tags are reported.
                if (known == tagTable.end() || !Contains(known->second, tag))
                    errors.AddIssue(kIssueStyles, group + "|" + tag + " for file " + path, preset);
            }
        }
        // Groups with empty tag lists don't count, so a preset holding nothing but such groups
        // still gets this warning.
        if (!anyTag)
            warnings.AddIssue(kIssueStyles, "No characteristic on file " + path, preset);
    }
    else
    {
        // A preset named "Default" follows the opposite rules: no subtype, no tags, and type
        // "Template" unless the running product is an effect.
        if (id.mType != "Template" && !IsEffectProduct(kOwnProductId))
            errors.AddIssue(kIssueType, "Expected Type:Template for file " + path, preset);
        if (!id.mSubtype.empty())
            errors.AddIssue(kIssueSubtype, "Expected empty Subtype for file " + path, preset);
        for (const auto& [group, tags] : id.mCharacteristics)
            if (!tags.empty())
                errors.AddIssue(kIssueStyles, "Expected empty characs for file " + path, preset);
    }

    // Bank membership.
    bool bankAccepted = Contains(acceptedBanks, id.mPack);
    // These product cases only widen the caller's list; a bank accepted by it stays accepted.
    if (instrument == 26 && id.mMode == PresetDataId::eMode_Single)
        bankAccepted = bankAccepted || Contains(LibraryDiskBanks(), id.mPack);
    else if (instrument == 22)
        bankAccepted = bankAccepted || Contains({"Chromel 2.0", "Chromel 3.0", "Chromel 3.5", "Chromel 4.0",
                                                 "Chromel 5.0"},
                                                id.mPack);
    else if (instrument == 66)
        bankAccepted = bankAccepted || id.mPack == "Quirvel 2.0";
    if (!bankAccepted)
    {
        errors.AddIssue(kIssuePack, id.mPack + " for file " + path, preset);
        modified = true;
    }

    for (const auto& [name, value] : preset.mDataParameters)
    {
        if (name.find("__STATE__RESERVED__") != std::string::npos)
        {
            warnings.AddIssue(kIssueReservedState, "Data param __STATE__RESERVED__ found for file " + path, preset);
            // One warning per preset is enough, however many parameters match.
            break;
        }
    }

    // Comment (stays trimmed in the working copy).
    boost::algorithm::trim(id.mComment);
    const std::string& comment = id.mComment;
    // Trimming has to come first so that a comment of blanks counts as missing, and so that
    // front() and back() below see real text. A missing comment gets this warning alone, while a
    // present one can collect the length, full stop and capital warnings together.
    if (comment.size() < 2)
        warnings.AddIssue(kIssueNoComment, path, preset);
    else
    {
        if (comment.size() < 20)
            warnings.AddIssue(kIssueCommentShort, path, preset);
        const char last = comment.back();
        if (last != '.' && last != '?' && last != '!')
            warnings.AddIssue(kIssueCommentFullStop, path, preset);
        // For instrument 26, a comment that starts with ".IN" needs no capital.
        const bool exempt = instrument == 26 && comment.rfind(".IN", 0) == 0;
        if (!IsUpper(comment.front()) && !StartsWithException(comment) && !exempt)
            warnings.AddIssue(kIssueCommentCapital, path, preset);
    }

    // Bank words.
    for (std::string_view word : Words(id.mPack))
    {
        if (!IsStopWord(word) && IsLower(word.front()))
        {
            errors.AddIssue(kIssuePackWordCapital, "Pack " + id.mPack + " for file " + path, preset);
            // Stops at the first offending word, so a bank name yields at most one capital error.
            break;
        }
    }
    if (id.mPack.find('_') != std::string::npos)
        errors.AddIssue(kIssuePackUnderscore, id.mPack, preset);

    if (id.mName != kValidatorBrandExemptName)
    {
        std::string lower = id.mName;
        // The lambda takes unsigned char because std::tolower is undefined for negative values
        // other than EOF, which bytes above 127 can be where char is signed.
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (lower.find(kValidatorBrandWord) != std::string::npos)
            errors.AddIssue(kIssueBrandWord, id.mName, preset);
    }

    // A length of 24 passes and 25 is reported.
    if (id.mPack.size() > 24)
        errors.AddIssue(kIssuePackLength, "24 characters max for instrument " + GetProductName(ProductTableId(instrument)),
                        preset);

    if (id.mName.find("( ") != std::string::npos)
        errors.AddIssue(kIssueNameOpenParenthesis, path, preset);
    if (id.mName.find(" )") != std::string::npos)
        errors.AddIssue(kIssueNameCloseParenthesis, path, preset);
    if (id.mName.find('_') != std::string::npos)
        errors.AddIssue(kIssueNameUnderscore, path, preset);

    for (std::string_view word : Words(id.mName))
    {
        // The exceptions go first; a word that matches none of them must not start with a
        // lower-case letter.
        if (IsStopWord(word) || StartsWithException(word) || IsExcusedNameWord(word))
            continue;
        if (IsLower(word.front()))
        {
            errors.AddIssue(kIssueNameWordCapital, path, preset);
            break;
        }
    }

    for (const char* prefix : MacroSlotPrefixes(instrument))
        CheckMacroRanges(warnings, preset, prefix, path);
    if (instrument == 60)
    {

        for (int n = 1; n <= 2; ++n)
        {
            const auto it = preset.mParameters.find("Part" + std::to_string(n) + "_OnOff");
            // A missing switch parameter is accepted. A stored value of exactly 0.5 counts as off.
            if (it != preset.mParameters.end() && it->second <= 0.5f)
                errors.AddIssue(kIssueVintrixParts, "Part " + std::to_string(n) + " should be ON in " + path, preset);
        }
        // Unless the preset is a dual-part multi, the unprefixed main-slot macros must be
        // unmapped. A parameter holding -1 counts as unmapped, so both its presence and its value
        // are tested.
        if (!id.IsDualPartMulti())
        {
            for (int i = 1; i <= 4; ++i)
            {
                for (int j = 1; j <= 36; ++j)
                {
                    const std::string name = "Macro" + std::to_string(i) + "_Mapped" + std::to_string(j);
                    if (preset.mDataParameters.count(name) != 0 && preset.GetDataParamInt(name) != -1)
                        errors.AddIssue(kIssueMacroMainSlot, name + " mapped in " + path, preset);
                }
            }
        }
    }

    for (int i = 1; i <= 4; ++i)
    {
        const std::string name = "Macro" + std::to_string(i) + "_Name";
        // A missing name is fine here; a name parameter that is present but empty is the error.
        if (preset.mDataParameters.count(name) != 0 && GetDataParamText(preset, name).empty())
            errors.AddIssue(kIssueMacroEmptyName, name + " in " + path, preset);
    }

    for (const char* name :
         {"HardwareMappingChanged", "_Slot1_HardwareMappingChanged", "_Slot2_HardwareMappingChanged"})
    {
        const auto it = preset.mParameters.find(name);
        // Exactly 1 means changed. A missing parameter or another value passes.
        if (it != preset.mParameters.end() && it->second == 1.f)
            errors.AddIssue(kIssueHardwareMappings, "VTX mappings changed in preset " + path, preset);
    }
}

// ------------------------------------------------------------ spelling

std::vector<std::string> SplitSpellWord(std::string_view word)
{
    static constexpr std::string_view kTrailing = "?,;:!+&-;.";
    if (!word.empty() && kTrailing.find(word.back()) != std::string_view::npos)
        word.remove_suffix(1);
    // A single character can't hold a pair; a lone quote mark would otherwise match as both its
    // own opening and closing.
    if (word.size() > 1)
    {
        static constexpr std::pair<char, char> kPairs[] = {{'(', ')'}, {'[', ']'}, {'"', '"'}, {'\'', '\''}};
        for (const auto& [open, close] : kPairs)
        {
            if (word.front() == open && word.back() == close)
            {
                word = word.substr(1, word.size() - 2);
                break;
            }
        }
    }
    if (word.size() > 1)
    {
        const size_t slash = word.find('/');
        // A slash at either end doesn't split, so neither half is empty. Later slashes stay in the
        // second piece: "a/b/c" gives "a" and "b/c".
        if (slash != std::string_view::npos && slash != 0 && slash != word.size() - 1)
            return {std::string(word.substr(0, slash)), std::string(word.substr(slash + 1))};
    }
    return {std::string(word)};
}

// Returns true when at least one piece was rejected, not when the text is correct. Entries are
// appended to the output without clearing it, in the form "pianno -> (piano, pianos)", or as the
// bare piece when there are no suggestions.
bool SpellCheckText(std::istream& is, SpellChecker& checker, std::vector<std::string>& out)
{
    bool rejected = false;
    std::string word;
    while (is >> word)
    {
        for (const std::string& piece : SplitSpellWord(word))
        {
            if (checker.Spell(piece))
                continue;
            rejected = true;
            std::string entry = piece;
            const std::vector<std::string> suggestions = checker.Suggest(piece);
            if (!suggestions.empty())
            {
                entry += " -> (";
                for (size_t i = 0; i < suggestions.size(); ++i)
                    entry += (i ? ", " : "") + suggestions[i];
                entry += ")";
            }
            out.push_back(std::move(entry));
        }
    }
    return rejected;
}

// ------------------------------------------------------------ assignments

void CheckMacroAssignment(PresetIssueList& warnings, const PresetData& preset, int macro)
{
    const std::string n = std::to_string(macro);
    // A dual-part multi keeps its macros under unprefixed names. Other presets use the prefix of
    // slot 1, as converted for their product.
    const std::string prefix = preset.mId.IsDualPartMulti()
                                   ? std::string()
                                   : ConvertSlotParamName(1, ProductTableId(preset.mId.mInstrumentId)).first;
    // The unprefixed name wins; the prefixed one is read when the first is missing or empty.
    std::string name = GetDataParamText(preset, "__Macro" + n + "_Name");
    if (name.empty())
        name = GetDataParamText(preset, prefix + "__Macro" + n + "_Name");
    bool mapped = false;
    // Stops at the first of the 36 positions whose value isn't -1.
    for (int j = 1; j <= 36 && !mapped; ++j)
        mapped = preset.GetDataParamInt(prefix + "Macro" + n + "_Mapped" + std::to_string(j)) != -1;
    if (!mapped)
    {
        // A macro can also be in use as a modulation target, so parameter names are searched
        // before it is called unmapped. The "_Amount" right after the number keeps macro 1 from
        // matching "Macro 12".
        const std::regex pattern("^Modulations_.*?_Macro " + n + "_Amount.*");
        for (const auto& [param, value] : preset.mParameters)
        {
            if (std::regex_match(param, pattern))
            {
                mapped = true;
                break;
            }
        }
    }
    const std::string who = "'" + preset.mId.mName + "': Macro " + n;
    // A name and a mapping must come together. Macros with both or with neither pass without a
    // warning.
    if (!name.empty() && !mapped)
        warnings.AddAssignmentIssue(preset, who + " has name but no mapping", kIssueMacroAssignment);
    else if (name.empty() && mapped)
        warnings.AddAssignmentIssue(preset, who + " has mapping but no name", kIssueMacroAssignment);
}

void RunAssignmentChecks(PresetIssueList& warnings, const PresetData& preset, const AssignmentCheckOptions& options)
{
    // Presets named "Default" get none of the assignment checks, whatever the options say.
    if (preset.mId.mName == "Default")
        return;
    if (options.mMacros)
    {
        static const std::vector<int32_t> eightMacroProducts = {71, 77, 78, 82, 84, 86, 96, 101, 110};
        const bool eight = std::find(eightMacroProducts.begin(), eightMacroProducts.end(), preset.mId.mInstrumentId) !=
                           eightMacroProducts.end();
        // For the listed products the count is 8 and replaces the configured one, even where that
        // is larger.
        const int count = eight ? 8 : options.mMacroCount;
        for (int m = 1; m <= count; ++m)
            CheckMacroAssignment(warnings, preset, m);
    }
    if (options.mModWheel)
        warnings.CheckModWheelAssignment(preset);
    if (options.mVelocity)
        warnings.CheckVelocityAssignment(preset);
    if (options.mAftertouch)
        warnings.CheckAftertouchAssignment(preset);
    if (options.mMpe)
        warnings.CheckMpeAssignment(preset);
    if (options.mMacro1Monophonic)
        warnings.CheckMacro1MonophonicTargets(preset);
}

} // namespace Korvane::JuceKorvaneLib
