#pragma once
// The SQL blocks that every query of the preset browser shares: pieces of
// statement text that carry the values of their placeholders with them (a
// search text, a name or a pattern is never pasted into the text), the
// instrument condition, the search rank column, the select list and joins of
// the result list, and its ORDER BY.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "jucekorvanelib/PresetBrowser/Database.h"

namespace Korvane::JuceKorvaneLib {

// A piece of SQL text with the values of its "?" placeholders, in order.
// Joining pieces joins their values in the same order.
struct SqlPiece
{
    std::string text;
    std::vector<Database::Value> values;

    SqlPiece() = default;
    SqlPiece(std::string sql) : text(std::move(sql)) {}  // NOLINT: plain text converts
    SqlPiece(const char* sql) : text(sql) {}             // NOLINT
    SqlPiece(std::string sql, std::vector<Database::Value> bound) : text(std::move(sql)), values(std::move(bound)) {}

    bool empty() const { return text.empty(); }
    SqlPiece& operator+=(const SqlPiece& other);
};
SqlPiece operator+(SqlPiece left, const SqlPiece& right);

// The WHERE material of the user's choices that every preset query starts
// from (see DatabaseBrowserController::BuildWhereClauses).
struct FilterClauses
{
    SqlPiece packsCondition;
    SqlPiece typesCondition;
    SqlPiece characteristicsCondition;
    SqlPiece instrumentCondition;
    SqlPiece variationsCondition;
    SqlPiece artistsCondition;
    SqlPiece designersCondition;
    SqlPiece searchCondition;
    SqlPiece extraJoins;
    std::string withPrefix;
};

namespace PresetListQuery {

// The product id of the preset-library host and its display name.
constexpr int32_t kLibraryHostId = 60;
const std::string& LibraryHostName();

// Instrument keys that stand for another instrument.
const std::vector<int32_t>& AliasedInstrumentKeys();
bool IsAliasedInstrument(int32_t key);

// Adds a condition to a WHERE text under construction: nothing for an empty
// condition, " WHERE " before the first, " AND " before the others.
void AppendSqlCondition(SqlPiece& stream, const SqlPiece& condition);

// The instrument filter over decimal key texts: (WITH prefix, condition).
// Keys are written back as numbers, never as the given text.
std::pair<std::string, std::string> BuildInstrumentCondition(const std::vector<std::string>& keys,
                                                             bool skipAliased);

// The LIKE pattern of a text looked for anywhere: lower-cased ASCII letters
// between two "%"; a typed "%" or "_" keeps its LIKE meaning. Bound as a
// value, never pasted.
std::string MakeContainsPattern(const std::string& text);

// The search rank column: 1 for a name match, 2 for a comment-only match.
// Empty for an empty text.
SqlPiece BuildSearchFoundColumn(const std::string& searchText);
// The preset list head, the search rank column (with a search text) and
// " FROM Preset_Id pi ". The statement needs the availability join for its
// is_allowed.value column.
SqlPiece BuildPresetSelect(const std::string& searchText);
// The joins of the result list, completed by the instrument id of the
// featured ranks.
std::string BuildPresetJoins(int32_t instrumentId);

// Sort codes 1 to 6 (name, type, designer, instrument, pack, featured);
// any other code gives the empty text.
std::string GetSortExpression(int32_t code, bool descending);
std::string BuildOrderByClause(bool favoritesFirst, bool featuredFirst, int32_t code1, bool descending1,
                               int32_t code2, bool descending2, bool searchActive);

// Fixed join texts of the filter lists.
extern const char* const kTypesJoin;
extern const char* const kSubtypesJoin;
extern const char* const kInstrumentsJoin;
extern const char* const kPacksJoin;
extern const char* const kVariationsJoin;
extern const char* const kDesignersJoin;
extern const char* const kArtistsJoin;
extern const char* const kFeaturedJoin;
extern const char* const kMetadataJoin;
extern const char* const kTagsJoin;
// The join chain of the preset list: types, subtypes, instruments, packs,
// variations, artists, designers and featured, ending with
// "f.instrument_key = " (the caller appends the instrument's key id).
const std::string& PresetListJoins();

// The presets query: its columns, " FROM Preset_Id pi " and its joins.
extern const char* const kFromPresets;
extern const char* const kPresetsColumns;
extern const char* const kPresetsJoins;
const std::string& PresetsQuery();
extern const char* const kCharacteristicsJoin;
// The condition of the presets the browser shows.
extern const char* const kVisiblePresets;

// Characteristics: the head and joins of the filter list, the statement for
// one preset (ending with "pc.preset_key = "), the statement for several
// presets (ending with "IN "), and the presets of a key list (ending "IN (").
extern const char* const kCharacteristicsHead;
extern const char* const kCharacteristicsJoins;
const std::string& CharacteristicsOfOnePreset();
extern const char* const kCharacteristicsOfPresets;
extern const char* const kPresetsByKeys;

// The full preset list: its columns (two pairs of aliases name one column
// each; results are read by position), its head "SELECT DISTINCT(pi.key_id),"
// with those columns, the head of the instruments of the listed presets, and
// the availability join that gives every row is_allowed.value = 1.
extern const char* const kPresetListColumns;
const std::string& PresetListHead();
extern const char* const kInstrumentQueryHead;
extern const char* const kAvailabilityJoin;

// The store's pack counts; the new free packs append " AND pp.is_free=1".
extern const char* const kPackCount;
extern const char* const kNewPackCount;

}  // namespace PresetListQuery

}  // namespace Korvane::JuceKorvaneLib
