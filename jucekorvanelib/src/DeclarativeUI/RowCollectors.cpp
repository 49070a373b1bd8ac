/*
 * Row callbacks that copy column texts into a caller's record, in the shape SQLite's sqlite3_exec
 * takes, where a non-zero return stops the query. Only CollectSingleUnsigned returns one: it keeps
 * the conversion error in its record, for RethrowRowError to raise once the callback has returned.
 */
#include "jucekorvanelib/DeclarativeUI/RowCollectors.h"

#include <limits>
#include <stdexcept>

namespace Korvane::JuceKorvaneLib::DeclarativeUI {

int CollectFirstColumn(void* user, int columnCount, char** values, char**)
{
    auto* list = static_cast<std::vector<std::string>*>(user);
    // A null first column adds nothing, so the list can be shorter than the number of rows.
    if (columnCount > 0 && values[0] != nullptr)
        list->emplace_back(values[0]);
    return 0;
}

int CollectSingleText(void* user, int columnCount, char** values, char**)
{
    // Each row overwrites the text, so the last non-null one stays.
    if (columnCount == 1 && values[0] != nullptr)
        *static_cast<std::string*>(user) = values[0];
    return 0;
}

int CollectColumns(void* user, int columnCount, char** values, char**)
{
    auto* record = static_cast<ColumnsRecord*>(user);
    if (columnCount <= 0)
        return 0;
    // A negative count is fixed by the first row; later rows add at most that many texts.
    if (record->expectedColumns < 0)
        record->expectedColumns = columnCount;
    for (int i = 0; i < record->expectedColumns && i < columnCount; ++i)
        if (values[i] != nullptr)
            record->texts->emplace_back(values[i]);
    return 0;
}

int CollectSingleUnsigned(void* user, int columnCount, char** values, char**)
{
    auto* record = static_cast<UnsignedRecord*>(user);
    if (columnCount != 1 || values[0] == nullptr)
        return 0;
    try {
        // The standard conversion, narrowed to 32 bits: a value std::stoul
        // reads but that needs more than 32 bits is out of range too.
        const unsigned long v = std::stoul(values[0]);
        // Caught by the handler below, so this error does not leave the callback.
        if (v > std::numeric_limits<uint32_t>::max())
            throw std::out_of_range("stoul argument out of range");
        record->value = static_cast<uint32_t>(v);
        return 0;
    } catch (const std::out_of_range&) {
        record->error = "stoul argument out of range";
        record->outOfRange = true;
    } catch (const std::invalid_argument&) {
        record->error = "invalid stoul argument";
        record->outOfRange = false;
    }
    return 1;
}

void RethrowRowError(const UnsignedRecord& record)
{
    if (record.error.empty())
        return;
    // The flag restores the exception type of the failed conversion.
    if (record.outOfRange)
        throw std::out_of_range(record.error);
    throw std::invalid_argument(record.error);
}

}  // namespace Korvane::JuceKorvaneLib::DeclarativeUI
