/*
 * Assembles the SQL text with which the preset browser lists, filters, ranks and sorts presets;
 * nothing is executed here. Fixed fragments share one set of table aliases (pi for the preset, t,
 * st, i, p, sd and so on), so a column, condition or sort key works only in a statement whose
 * joins introduce its alias. A list statement grows from left to right: an optional WITH prefix,
 * the select head with its search column, the joins, the WHERE conditions and last the ORDER BY. A
 * search text travels as bound values beside the SQL text, while numeric keys are written into it.
 */
#include "jucekorvanelib/PresetBrowser/PresetListQuery.h"

#include <algorithm>
#include <charconv>

#include "jucekorvanelib/Preset/ProductTable.h"

namespace Korvane::JuceKorvaneLib {

// Text and values grow together, so the n-th "?" still meets the n-th value after any number of
// joins. No space is put between the texts: each piece has to bring its own.
SqlPiece& SqlPiece::operator+=(const SqlPiece& other)
{
    text += other.text;
    values.insert(values.end(), other.values.begin(), other.values.end());
    return *this;
}

SqlPiece operator+(SqlPiece left, const SqlPiece& right)
{
    left += right;
    return left;
}

namespace PresetListQuery {

const char* const kTypesJoin = "INNER JOIN Types_V2 t ON t.key_id = pi.type_v2 ";
// An outer join, unlike the one for types: a preset whose subtype has no row stays in the list
// with a null subtype name.
const char* const kSubtypesJoin = "LEFT OUTER JOIN Subtypes_V2 st ON st.key_id = pi.subtype_v2 ";
const char* const kInstrumentsJoin = "INNER JOIN Instruments i ON i.key_id = pi.instrument_key ";
const char* const kPacksJoin = "INNER JOIN Packs p ON p.key_id = pi.pack ";
// The preset's own variation must exist, but the two part variations may be missing; v1 and v2
// then read as null instead of dropping the preset.
const char* const kVariationsJoin =
    "INNER JOIN Variations v ON v.key_id = pi.instrument_variation_key_id LEFT OUTER JOIN Variations v1 ON "
    "v1.key_id = pi.instrument_variation_part1_key_id LEFT OUTER JOIN Variations v2 ON v2.key_id = "
    "pi.instrument_variation_part2_key_id ";
const char* const kDesignersJoin = "INNER JOIN Sound_Designers sd ON sd.key_id = pi.sound_designer ";
const char* const kArtistsJoin = "LEFT JOIN Artists a ON a.key_id = pi.artist ";
// The instrument test belongs to the ON clause. In a WHERE it would remove the presets that have
// no featured rank for that instrument; here they stay, with a null featured_idx.
const char* const kFeaturedJoin = "LEFT OUTER JOIN Featured f ON f.preset_key = pi.key_id AND f.instrument_key = ";
const char* const kMetadataJoin = " LEFT OUTER JOIN Preset_Metadata metadata ON metadata.preset_key = pi.key_id ";
const char* const kTagsJoin =
    " LEFT JOIN Preset_Tags_V2 pt ON pt.preset_key = pi.key_id LEFT JOIN Tags_V2 tags ON tags.key_id = pt.tag_key ";

const char* const kFromPresets = " FROM Preset_Id pi ";
const char* const kPresetsColumns =
    "SELECT pi.key_id, pi.name AS presetName, i.key_id AS instruID, pi.instrument_version AS instruVers, sd.name "
    "AS sdName, t.name AS typeName, p.name AS pkName, pi.favorite AS pFav, p.factory as pkFactory, pi.comment, "
    "pi.mode, pi.time_last_save, pi.instrument_variation_key_id,pi.hide_in_browser, st.name AS subtypeName, "
    "COALESCE(a.name, '') AS artistName,pi.instrument_key_part1, pi.instrument_key_part2";
// Stricter than the joins of the preset list: the subtype is an inner join here, so a preset
// without a matching subtype row is left out.
const char* const kPresetsJoins =
    "INNER JOIN Instruments i ON i.key_id = pi.instrument_key INNER JOIN Types_V2 t ON t.key_id = pi.type_v2 INNER "
    "JOIN Subtypes_V2 st ON st.key_id = pi.subtype_v2 INNER JOIN Sound_Designers sd ON sd.key_id = "
    "pi.sound_designer INNER JOIN Packs p ON p.key_id = pi.pack LEFT JOIN Artists a ON a.key_id = pi.artist ";
const char* const kCharacteristicsJoin =
    " JOIN Preset_Characteristics pc ON pi.key_id = pc.preset_key JOIN Characteristics c ON pc.characteristic_key = "
    "c.key_id ";
const char* const kVisiblePresets = "(pi.hide_in_browser = 0)";
const char* const kCharacteristicsHead =
    "SELECT DISTINCT c.name, ct.name FROM Characteristics c INNER JOIN Characteristics_Types ct ON ct.key_id = "
    "c.type_key ";
// Added to the head above, these restrict the result to characteristics that at least one preset
// carries, and bring in pi and i for conditions on the preset or its instrument.
const char* const kCharacteristicsJoins =
    "INNER JOIN Preset_Characteristics pc ON pc.characteristic_key = c.key_id INNER JOIN Preset_Id pi ON pi.key_id = "
    "pc.preset_key INNER JOIN Instruments i ON i.key_id = pi.instrument_key ";
const char* const kCharacteristicsOfPresets =
    "SELECT DISTINCT c.name, ct.name FROM Characteristics c INNER JOIN Characteristics_Types ct ON ct.key_id = "
    "c.type_key INNER JOIN Preset_Characteristics pc ON pc.characteristic_key = c.key_id WHERE pc.preset_key IN ";
const char* const kPresetsByKeys =
    "SELECT pi.key_id AS pID, pi.comment, pi.name AS pName, pack AS pack_id, i.key_id AS iName, sd.name AS sdName, "
    "COALESCE(a.name, '') AS artist, pi.type_v2 AS type_id, t.name AS typeName, p.name AS pkName, pi.favorite AS "
    "pFav, pi.file_path AS pPath, pi.subtype_v2 AS subtype_id, st.name AS subtype_name, p.factory FROM Preset_Id pi "
    "INNER JOIN Types_V2 t ON t.key_id = pi.type_v2 INNER JOIN Subtypes_V2 st ON st.key_id = pi.subtype_v2 INNER "
    "JOIN Instruments i ON i.key_id = pi.instrument_key INNER JOIN Sound_Designers sd ON sd.key_id = "
    "pi.sound_designer LEFT JOIN Artists a ON a.key_id = pi.artist INNER JOIN Packs p ON p.key_id = pi.pack WHERE "
    "pi.key_id IN (";

const char* const kPresetListColumns =
    " pi.name AS pName, t.name AS typeName, p.name AS pkName, pi.key_id AS pKey, pi.file_path AS pPath, sd.name AS "
    "sdName, p.name AS packName, st.name AS subtypeName, i.name AS iName, pi.key_id AS pID, pi.instrument_key, "
    "pi.favorite, p.factory, pi.mode, f.featured_idx, is_allowed.value, v.variation_idx, pi.instrument_key_part1, "
    "pi.instrument_key_part2, v1.variation_idx, v2.variation_idx, pi.instrument_version, pi.instrument_version_part1, "
    "pi.instrument_version_part2, pi.vintrix_factory, a.name AS artistName";
const char* const kInstrumentQueryHead = "SELECT v.instrument_id, pi.instrument_key_part1, pi.instrument_key_part2";
// The ON clause does not mention the preset, so this join filters no rows out.
const char* const kAvailabilityJoin = " LEFT OUTER JOIN Booleans is_allowed ON is_allowed.value = 1 ";
const char* const kPackCount = "SELECT COUNT(DISTINCT pp.product_id) FROM Purchasable_Packs pp";
const char* const kNewPackCount = "SELECT COUNT(DISTINCT pp.product_id) FROM Purchasable_Packs pp WHERE pp.is_new=1";

// The joined pieces are function-local statics: complete whenever they are
// first read, whatever the order in which units start.
const std::string& PresetListJoins()
{
    // kFeaturedJoin has to stay last, because BuildPresetJoins writes the instrument number
    // directly after its closing "= ".
    static const std::string text = std::string(kTypesJoin) + kSubtypesJoin + kInstrumentsJoin + kPacksJoin +
                                    kVariationsJoin + kArtistsJoin + kDesignersJoin + kFeaturedJoin;
    return text;
}

const std::string& PresetListHead()
{
    // DISTINCT applies to the whole row in spite of the parentheses: two rows for one preset merge
    // only when every selected column is equal. The key is therefore both the first column and,
    // again, a later one.
    static const std::string text = std::string("SELECT DISTINCT(pi.key_id),") + kPresetListColumns;
    return text;
}

const std::string& PresetsQuery()
{
    static const std::string text = std::string(kPresetsColumns) + kFromPresets + kPresetsJoins;
    return text;
}

const std::string& CharacteristicsOfOnePreset()
{
    static const std::string text = std::string(kCharacteristicsHead) + kCharacteristicsJoins + " WHERE pc.preset_key = ";
    return text;
}

namespace {

// Builds the four texts while this unit initialises, so a later query finds them ready. The
// fragments they read are pointers to literals, set before any such initialisation runs.
[[maybe_unused]] const bool kJoinedPiecesBuilt =
    (PresetListHead(), PresetListJoins(), PresetsQuery(), CharacteristicsOfOnePreset(), true);

// Instruments whose presets are only taken in multi mode.
bool IsMultiOnly(int32_t key)
{
    return key == 26 || key == 105;
}

bool ParseKey(const std::string& text, int32_t& key)
{
    const char* end = text.data() + text.size();
    // The whole text must be a decimal number that fits 32 bits: "12" passes; "", " 12", "12a" and
    // an overflowing number fail. On failure the caller must not use key, which may already hold
    // the leading digits.
    const auto [ptr, error] = std::from_chars(text.data(), end, key);
    return error == std::errc() && ptr == end;
}

// The separator goes between the numbers only: 3 and 7 with "),(" give "3),(7", and the caller
// supplies the outermost parentheses.
std::string Join(const std::vector<int32_t>& keys, const char* separator)
{
    std::string joined;
    for (size_t i = 0; i < keys.size(); ++i)
        joined += (i == 0 ? "" : separator) + std::to_string(keys[i]);
    return joined;
}

}  // namespace

const std::string& LibraryHostName()
{
    static const std::string name = GetProductDisplayName(static_cast<uint32_t>(kLibraryHostId), false).empty()
                                        ? std::string("Vintrix")
                                        : GetProductDisplayName(static_cast<uint32_t>(kLibraryHostId), false);
    return name;
}

const std::vector<int32_t>& AliasedInstrumentKeys()
{
    // The superseded products of the product table, ascending: a newer
    // product stands for each of them.
    static const std::vector<int32_t> keys = [] {
        std::vector<int32_t> superseded;
        for (const auto& entry : ProductSuccessorMap())
            superseded.push_back(static_cast<int32_t>(entry.first));
        return superseded;
    }();
    return keys;
}

bool IsAliasedInstrument(int32_t key)
{
    const auto& keys = AliasedInstrumentKeys();
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

// The stream may hold nothing but conditions, since its being empty is what selects WHERE over
// AND. A condition containing OR needs its own parentheses, or the next AND would bind to its last
// part only.
void AppendSqlCondition(SqlPiece& stream, const SqlPiece& condition)
{
    if (condition.empty())
        return;
    stream.text += stream.text.empty() ? " WHERE " : " AND ";
    stream += condition;
}

std::pair<std::string, std::string> BuildInstrumentCondition(const std::vector<std::string>& keys, bool skipAliased)
{
    // "(0=0)" is true for every row, so this result means no instrument filter, not an empty list.
    // It is also the answer when skipping aliased keys leaves nothing.
    const std::pair<std::string, std::string> none{std::string(), "(0=0)"};
    std::vector<int32_t> numbers;
    for (const std::string& text : keys) {
        int32_t key = 0;
        // A text that is no number names no instrument.
        if (ParseKey(text, key))
            numbers.push_back(key);
    }
    if (numbers.empty())
        return none;
    if (numbers.size() == 1) {
        const int32_t key = numbers.front();
        if (skipAliased && IsAliasedInstrument(key))
            return none;
        if (IsMultiOnly(key))
            return {std::string(), "(pi.mode=1 AND pi.instrument_key=" + std::to_string(key) + ")"};
        return {std::string(), "(pi.instrument_key=" + std::to_string(key) + ")"};
    }
    // Several keys are split in two, since the multi-only ones also need the mode test. With no
    // key skipped, "3", "26" and "7" give any = 3, 7 and multi = 26. The prefix becomes "WITH
    // insts_any AS (VALUES (3),(7)) , insts_multi AS (VALUES (26)) ", and it must open the same
    // statement that uses the condition.
    std::vector<int32_t> any;
    std::vector<int32_t> multi;
    for (const int32_t key : numbers) {
        if (skipAliased && IsAliasedInstrument(key))
            continue;
        (IsMultiOnly(key) ? multi : any).push_back(key);
    }
    if (any.empty() && multi.empty())
        return none;
    std::string prefix;
    if (!any.empty())
        prefix = "WITH insts_any AS (VALUES (" + Join(any, "),(") + ")) ";
    if (!multi.empty())
        prefix += std::string(prefix.empty() ? "WITH " : ", ") + "insts_multi AS (VALUES (" + Join(multi, "),(") +
                  ")) ";
    // The outer parentheses hold the OR together once further conditions are added with AND.
    std::string condition = "((";
    if (!any.empty())
        condition += " (pi.instrument_key IN insts_any) ";
    if (!multi.empty())
        condition += std::string(any.empty() ? "" : "OR") + " (pi.mode=1 AND pi.instrument_key IN insts_multi) ";
    condition += "))";
    return {prefix, condition};
}

// Folds the same letters as SQLite's built-in LOWER, which the columns are compared through; bytes
// outside ASCII pass unchanged. "Pad" becomes "%pad%".
std::string MakeContainsPattern(const std::string& text)
{
    std::string lower = text;
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return "%" + lower + "%";
}

SqlPiece BuildSearchFoundColumn(const std::string& searchText)
{
    if (searchText.empty())
        return {};
    const std::string pattern = MakeContainsPattern(searchText);
    // CASE stops at its first match, so a preset matching in both name and comment ranks 1. The
    // pattern is bound twice, once per "?". The leading comma requires a column list before this
    // piece.
    return SqlPiece(
        ", CASE WHEN LOWER(pi.name) LIKE ? THEN 1 WHEN LOWER(pi.comment) LIKE ? THEN 2 END search_found ",
        {Database::Value{pattern}, Database::Value{pattern}});
}

SqlPiece BuildPresetSelect(const std::string& searchText)
{
    SqlPiece select(PresetListHead());
    // The search column must come before FROM, which also puts its two values ahead of those of
    // any condition added later.
    select += BuildSearchFoundColumn(searchText);
    select.text += kFromPresets;
    return select;
}

std::string BuildPresetJoins(int32_t instrumentId)
{
    return PresetListJoins() + std::to_string(instrumentId) + " ";
}

std::string GetSortExpression(int32_t code, bool descending)
{
    const std::string dir = descending ? " DESC " : " ASC ";
    switch (code) {
    case 1:
        return "LOWER(pi.name)" + dir;
    case 2:
        return "LOWER(t.name)" + dir + ", LOWER(st.name)" + dir;
    case 3:
        return "LOWER(sd.name)" + dir;
    case 4:
        // Sorts by the name of the first part's variation if there is a first part, else by the
        // second part's, else by the instrument's own name. Needs the v1, v2 and i joins.
        return "(CASE WHEN pi.instrument_key_part1 != 0 THEN LOWER(v1.name) ELSE (CASE WHEN "
               "pi.instrument_key_part2 != 0 THEN LOWER(v2.name) ELSE LOWER(i.name) END) END)" +
               dir;
    case 5:
        // The host's own name is a table constant, never a user's text.
        return "(CASE WHEN pi.vintrix_factory > 0 THEN LOWER('" + Database::EscapeString(LibraryHostName()) +
               " Factory') ELSE LOWER(p.name) END)" + dir;
    case 6:
        // The direction affects only the name: higher featured ranks come first either way, and
        // SQLite puts the null ranks of other presets last under DESC.
        return "f.featured_idx DESC, LOWER(pi.name)" + dir;
    default:
        return {};
    }
}

std::string BuildOrderByClause(bool favoritesFirst, bool featuredFirst, int32_t code1, bool descending1,
                               int32_t code2, bool descending2, bool searchActive)
{
    // Featured order replaces only a sort by name; a sort by type, designer, instrument or pack
    // keeps its meaning.
    if (featuredFirst) {
        if (code1 == 1)
            code1 = 6;
        if (code2 == 1)
            code2 = 6;
    }
    const std::string first = GetSortExpression(code1, descending1);
    // Without a valid first code there is no ORDER BY at all, even if the second code is valid.
    if (first.empty())
        return {};
    const std::string second = GetSortExpression(code2, descending2);
    if (second.empty())
        return " ORDER BY " + first;
    // The search rank outweighs favorites, and both outweigh the chosen codes. Pass searchActive
    // only for a select built with a non-empty search text, as search_found does not exist
    // otherwise.
    return std::string(" ORDER BY ") + (searchActive ? " cast(search_found as text) ASC, " : "") +
           (favoritesFirst ? " favorite DESC, " : "") + first + ", " + second;
}

}  // namespace PresetListQuery

}  // namespace Korvane::JuceKorvaneLib
