/*
 * Turns the text columns of database rows into the records of the preset lookups. RunRows copies
 * each row into its own buffers and hands them to one reader, with the record as user data; the
 * reader fills the record through Text, or through ToInt inside Guarded where the number must be
 * whole. A row without the columns a reader needs is skipped and the statement goes on.
 */
#include "jucekorvanelib/PresetBrowser/PresetRowReaders.h"

#include <stdexcept>

#include "basictools/StandardNumbers.h"

namespace Korvane::JuceKorvaneLib::PresetRowReaders {

namespace {

const char* Text(char* value) { return value != nullptr ? value : ""; }

// Runs a conversion and keeps its failure in the record; non-zero on failure.
template <typename Step>
int Guarded(RowError& record, Step&& step)
{
    // Only the two exceptions that ToInt raises are kept; another one would pass through to the
    // caller.
    try {
        step();
        return 0;
    } catch (const std::out_of_range& error) {
        record.error = error.what();
        record.outOfRange = true;
    } catch (const std::invalid_argument& error) {
        record.error = error.what();
        record.outOfRange = false;
    }
    return 1;
}

}  // namespace

void RowError::Rethrow() const
{
    if (error.empty())
        return;
    if (outOfRange)
        throw std::out_of_range(error);
    throw std::invalid_argument(error);
}

int32_t ToInt(const char* text)
{
    return StandardStoi(Text(const_cast<char*>(text)));
}

int ReadPresetIdAndHidden(void* user, int columnCount, char** values, char**)
{
    auto* record = static_cast<PresetIdAndHidden*>(user);
    if (columnCount != 2)
        return 0;
    record->keyId = Text(values[0]);
    // Whatever is not exactly the text "0" counts as hidden, and so does NULL, which Text turns
    // into an empty string. With several rows the last one stays in the record.
    record->hidden = std::string(Text(values[1])) != "0";
    return 0;
}

int ReadVariationIdAndName(void* user, int columnCount, char** values, char**)
{
    auto* record = static_cast<VariationIdAndName*>(user);
    if (columnCount != 2)
        return 0;
    // atoi does not throw, so Guarded is not needed: "12ab" gives 12 and NULL gives 0.
    record->id = std::atoi(Text(values[0]));
    record->name = Text(values[1]);
    return 0;
}

int ReadTagMenuRows(void* user, int columnCount, char** values, char**)
{
    auto* record = static_cast<TagRows*>(user);
    if (columnCount < 3)
        return 0;
    record->rows.emplace_back(Text(values[0]), Text(values[1]), Text(values[2]));
    return 0;
}

int ReadNameSet(void* user, int columnCount, char** values, char**)
{
    auto* record = static_cast<NameSet*>(user);
    if (columnCount < 1)
        return 0;
    record->names.insert(Text(values[0]));
    return 0;
}

int ReadNameToKeyId(void* user, int columnCount, char** values, char**)
{
    auto* record = static_cast<NameToKeyId*>(user);
    if (columnCount < 2)
        return 0;
    // The right side of the assignment is evaluated first, so a key_id that cannot be converted
    // leaves no entry for its name.
    return Guarded(record->rowError, [&] { record->keys[Text(values[0])] = ToInt(values[1]); });
}

int ReadCharacteristicKeyIds(void* user, int columnCount, char** values, char**)
{
    auto* record = static_cast<CharacteristicKeyIds*>(user);
    if (columnCount < 3)
        return 0;
    return Guarded(record->rowError,
                   [&] { record->keys[{Text(values[0]), Text(values[1])}] = ToInt(values[2]); });
}

int RunRows(Database& db, const std::string& sql, const std::vector<Database::Value>& values,
            Database::RowCallback reader, void* user, const RowError* error)
{
    std::vector<std::string> texts;
    std::vector<char*> columns;
    std::vector<char*> names;
    return db.Execute(sql, values, [&](const Database::Row& row) {
        const int count = row.ColumnCount();
        // All strings exist before the first data() is taken. Resizing texts later in the row
        // would leave the pointers in columns dangling.
        texts.assign(static_cast<size_t>(count), std::string());
        columns.assign(static_cast<size_t>(count), nullptr);
        names.assign(static_cast<size_t>(count), nullptr);
        for (int i = 0; i < count; ++i) {
            if (row.IsNull(i))
                continue;
            texts[static_cast<size_t>(i)] = row.GetText(i);
            columns[static_cast<size_t>(i)] = texts[static_cast<size_t>(i)].data();
        }
        if (reader(user, count, columns.data(), names.data()) == 0)
            return true;
        // A reader that stops without a kept error ends the statement quietly, because Rethrow
        // returns on an empty text.
        if (error != nullptr)
            error->Rethrow();
        return false;
    });
}

}  // namespace Korvane::JuceKorvaneLib::PresetRowReaders
