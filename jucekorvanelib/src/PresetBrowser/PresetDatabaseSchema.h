#pragma once
// The preset database's file format: its tables, indexes and seed rows and
// the schema version (the model creates or rebuilds the schema from them,
// never column by column: the preset files are the lasting record and the
// next folder scan refills a rebuilt file). Also the opening of the file
// that moves a damaged one aside and starts afresh.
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

// The kTableCount texts that create the tables, in the order they run, and
// the name each one's creation is logged under.
const std::vector<std::string>& TableStatements();
const std::vector<std::string>& TableLogNames();
// The kIndexCount texts that create the indexes, in the order they run.
const std::vector<std::string>& IndexStatements();

// Opens the database file. A file that is no database or fails the quick
// check is logged, moved aside with its "-wal" and "-shm" companions under a
// time-stamped name, and a fresh file takes its place. Null, with the error
// logged, when no database can be opened or created at the path.
std::unique_ptr<Database> OpenOrRebuild(const std::string& path);

}  // namespace Korvane::JuceKorvaneLib::PresetDatabaseSchema
