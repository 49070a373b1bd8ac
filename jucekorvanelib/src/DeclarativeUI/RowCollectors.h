#pragma once
// Row callbacks of the preset database's queries, given to the SQLite exec
// call with a user pointer to the caller's result. Each answers 0 to let the
// query go on.
#include <cstdint>
#include <string>
#include <vector>

namespace Korvane::JuceKorvaneLib::DeclarativeUI {

// User pointer: std::vector<std::string>. Appends the first column's text
// (SQL NULL adds nothing).
int CollectFirstColumn(void* user, int columnCount, char** values, char** names);
// User pointer: std::string. A row of exactly one non-NULL column replaces it.
int CollectSingleText(void* user, int columnCount, char** values, char** names);

// User pointer of CollectColumns: the list and the expected column count (-1:
// take the width of the first row).
struct ColumnsRecord
{
    std::vector<std::string>* texts = nullptr;
    int32_t expectedColumns = -1;
};
int CollectColumns(void* user, int columnCount, char** values, char** names);

// User pointer of CollectSingleUnsigned. A row of exactly one non-NULL column
// is read as a 32-bit unsigned decimal into value. A conversion error is kept
// in error (the query is stopped by a non-zero answer, since an exception
// must not unwind through SQLite); the caller raises it after the query with
// RethrowRowError.
struct UnsignedRecord
{
    uint64_t value = 0;
    std::string error;
    bool outOfRange = false;
};
int CollectSingleUnsigned(void* user, int columnCount, char** values, char** names);
// Raises the error that CollectSingleUnsigned kept: std::invalid_argument
// "invalid stoul argument" or std::out_of_range "stoul argument out of range".
void RethrowRowError(const UnsignedRecord& record);

}  // namespace Korvane::JuceKorvaneLib::DeclarativeUI
