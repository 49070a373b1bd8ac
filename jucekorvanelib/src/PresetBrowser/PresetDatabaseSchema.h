#pragma once
// The preset database's file format: its tables, indexes and seed rows, the
// schema version, and the version check that creates or rebuilds the schema
// (never a column-by-column migration: the preset files are the lasting
// record and the next folder scan refills a rebuilt file). Also the opening
// of the file that moves a damaged one aside and starts afresh.
#include <memory>
#include <string>
#include <vector>

#include "jucekorvanelib/PresetBrowser/Database.h"

namespace Korvane::JuceKorvaneLib::PresetDatabaseSchema {

constexpr int kVersion = 51;
constexpr int kTableCount = 38;
constexpr int kIndexCount = 7;

// Tells whether the file holds any table: one count.
inline constexpr char kEmptyDatabaseQuery[] = "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table'";

// The kTableCount texts that create the tables, in the order they run.
const std::vector<std::string>& TableStatements();

// Creates every table and index that is missing, seeds the two Booleans
// rows, sets the version and commits, all in one transaction.
void CreateTables(Database& db);

// The version check: 0 creates, 1 to 50 drop everything and create, 51 and
// newer stay as found; a file without any table is created in any case.
void EnsureCurrent(Database& db);

// Opens the database file. A file that is no database or fails the quick
// check is logged, moved aside with its "-wal" and "-shm" companions under a
// time-stamped name, and a fresh file takes its place. Null, with the error
// logged, when no database can be opened or created at the path.
std::unique_ptr<Database> OpenOrRebuild(const std::string& path);

}  // namespace Korvane::JuceKorvaneLib::PresetDatabaseSchema
