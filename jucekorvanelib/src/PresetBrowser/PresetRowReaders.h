#pragma once
// Row callbacks of the preset model's lookups, in the row-callback form of
// the text statements (user data, column count, column texts, column names).
// A reader that cannot convert a column keeps the error in its record and
// answers non-zero, so that the statement stops without an exception
// crossing SQLite's C code; RunRows raises it after the row and the
// database logs it once the statement has returned.
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "jucekorvanelib/PresetBrowser/Database.h"

namespace Korvane::JuceKorvaneLib::PresetRowReaders {

// The conversion error a reader kept; empty when none.
struct RowError
{
    std::string error;
    bool outOfRange = false;
    // Raises the kept error as std::invalid_argument or std::out_of_range.
    void Rethrow() const;
};

// ReadPresetIdAndHidden: key_id, hide_in_browser.
struct PresetIdAndHidden
{
    RowError rowError;
    std::string keyId;
    bool hidden = false;
};
int ReadPresetIdAndHidden(void* user, int columnCount, char** values, char** names);

// ReadVariationIdAndName: key_id (as atoi reads it), name.
struct VariationIdAndName
{
    RowError rowError;
    int32_t id = 0;
    std::string name;
};
int ReadVariationIdAndName(void* user, int columnCount, char** values, char** names);

// ReadTagMenuRows: name, display_name, color.
struct TagRows
{
    RowError rowError;
    std::vector<std::tuple<std::string, std::string, std::string>> rows;
};
int ReadTagMenuRows(void* user, int columnCount, char** values, char** names);

// ReadNameSet: the first column of every row.
struct NameSet
{
    RowError rowError;
    std::set<std::string> names;
};
int ReadNameSet(void* user, int columnCount, char** values, char** names);

// ReadNameToKeyId: name, key_id (a whole decimal int; a later row of the same
// name overwrites).
struct NameToKeyId
{
    RowError rowError;
    std::map<std::string, int32_t> keys;
};
int ReadNameToKeyId(void* user, int columnCount, char** values, char** names);

// ReadCharacteristicKeyIds: characteristic name, type name, key_id.
struct CharacteristicKeyIds
{
    RowError rowError;
    std::map<std::pair<std::string, std::string>, int32_t> keys;
};
int ReadCharacteristicKeyIds(void* user, int columnCount, char** values, char** names);

// Runs a prepared statement with its bound values and hands every row to a
// reader of the form above (NULL columns as null texts). When the reader
// stops with an error kept in `error`, the error is raised inside the
// database's row loop, which ends the statement and logs it. Answers the
// database's result code.
int RunRows(Database& db, const std::string& sql, const std::vector<Database::Value>& values,
            Database::RowCallback reader, void* user, const RowError* error);

// A whole decimal int in the manner of std::stoi; throws
// std::invalid_argument "invalid stoi argument" or std::out_of_range
// "stoi argument out of range".
int32_t ToInt(const char* text);

}  // namespace Korvane::JuceKorvaneLib::PresetRowReaders
