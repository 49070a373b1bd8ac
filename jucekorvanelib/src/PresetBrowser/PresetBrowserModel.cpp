/*
 * Keeps a SQLite library of presets and, beside it, the list a browser shows with its current and
 * pending selection. Apart from start-up work, SQL goes through Run or Rows, which return kNotOpen
 * without a database and count failed statements per thread; QueryText and QueryInt build on Run
 * and give an empty text or 0 when no row is found. WritePreset is the main write path: it makes
 * the vocabulary rows, collects their keys, inserts or updates the preset row, links its
 * characteristics, then uses the failure counter to decide whether to commit. The constructor must
 * settle the schema before it registers products.
 */
#include "jucekorvanelib/PresetBrowser/PresetBrowserModel.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <system_error>

#include "basictools/CException.h"
#include "basictools/Log.h"
#include "basictools/XmlTools.h"
#include "jucekorvanelib/Preset/PresetTaxonomy.h"
#include "jucekorvanelib/Preset/ProductTable.h"
#include "jucekorvanelib/PresetBrowser/DefaultTagPalette.h"
#include "jucekorvanelib/PresetBrowser/PresetDatabaseSchema.h"
#include "jucekorvanelib/PresetBrowser/PresetPaths.h"
#include "jucekorvanelib/PresetBrowser/PresetRowReaders.h"

namespace Korvane::JuceKorvaneLib {

namespace {

constexpr const char* kModelLog = "database";
using Value = Database::Value;
namespace Readers = PresetRowReaders;

// Rows per multi-row statement: well inside SQLite's limit of bound values.
constexpr size_t kRowsPerStatement = 200;

// Failed statements of the thread (every model of the thread counts here).
thread_local uint64_t tFailedStatements = 0;

// Whole seconds since the epoch of the system clock, which follows the wall clock and can
// therefore step backwards when the clock is set.
uint64_t NowSeconds()
{
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count());
}

// Int, Text and Flag wrap a C++ value for binding to a placeholder. Flag stores 1 or 0 as an
// integer, and ReadKeyMaps relies on that when it compares the factory column with the text "1".
Value Int(int64_t v) { return Value{v}; }
Value Text(const std::string& v) { return Value{v}; }
Value Flag(bool v) { return Value{int64_t{v ? 1 : 0}}; }

// Returns null for 0, for a negative id and for an id the product table does not know, so callers
// can pass ids straight from a preset or a database row. The sign is tested first, which keeps
// negative numbers out of the table lookup.
const ProductInfo* ProductOf(int32_t id)
{
    if (id <= 0 || !IsProductId(id))
        return nullptr;
    return &GetProductRow(id);
}

// An unknown product gives an empty name instead of an error; AddInstrument then still writes a
// row for it, with empty names.
std::string ProductName(int32_t id)
{
    const ProductInfo* info = ProductOf(id);
    return info != nullptr ? info->name : std::string();
}

// The name under which the database lists a product: its shortened name
// where it has one, else the table's name.
std::string ProductDisplayName(int32_t id)
{
    return ProductOf(id) != nullptr ? GetProductName(static_cast<uint32_t>(id)) : std::string();
}

// Runs `INSERT ... VALUES (row), (row), ...` over the rows, a bounded number
// of rows per statement; every row binds `width` values.
void InsertRows(PresetBrowserModel& model, const std::string& head, const std::string& rowShape, size_t width,
                const std::vector<Value>& values)
{
    // The division drops an incomplete last row, and a width of 0 yields no rows instead of a
    // division by zero. With no rows the loop does not run, so callers can pass an empty list
    // without sending a statement.
    const size_t rows = width == 0 ? 0 : values.size() / width;
    for (size_t first = 0; first < rows; first += kRowsPerStatement) {
        // For 450 rows of width 2 the passes take 200, 200 and 50 rows; the second pass starts at
        // row 200 and so copies the values from position 400 up to 800.
        const size_t count = std::min(kRowsPerStatement, rows - first);
        std::string sql = head;
        // The row shape is repeated once per row of this pass. Its number of question marks has to
        // equal width, since placeholders are bound by position.
        for (size_t i = 0; i < count; ++i)
            sql += (i == 0 ? "" : ", ") + rowShape;
        std::vector<Value> slice(values.begin() + static_cast<std::ptrdiff_t>(first * width),
                                 values.begin() + static_cast<std::ptrdiff_t>((first + count) * width));
        // The result is not looked at here: a failed pass raises the failure counter and the next
        // pass still runs. A caller that needs all rows or none compares GetFailureCount before
        // and after, inside a transaction.
        model.Run(sql, slice);
    }
}

}  // namespace

PresetBrowserModel::PresetBrowserModel(const std::string& databasePath, const std::vector<std::string>& productNames)
    : mDatabasePath(databasePath)
{
    mEntries.reserve(10000);
    mDatabase = PresetDatabaseSchema::OpenOrRebuild(databasePath);
    std::error_code error;
    // The overloads that take an error code keep a path that cannot be resolved from throwing out
    // of the constructor; in that case the path is used as it was given.
    const std::filesystem::path canonical = std::filesystem::weakly_canonical(std::filesystem::absolute(databasePath, error), error);
    // The presets folder is the folder that holds the database file: for "/data/lib/presets.db" it
    // is "/data/lib". Featured preset files and relative paths are worked out from it.
    mPresetsFolder = (error ? std::filesystem::path(databasePath) : canonical).parent_path();
    std::random_device device;
    mRandom.seed(device());
    // The order matters. The schema check makes the tables that the next two calls read and write.
    // With no open database the three are skipped and the model stays usable, its queries
    // returning kNotOpen or empty results.
    if (IsOpen()) {
        CheckSchemaVersion();
        RefreshListedProductNames();
        RegisterInstruments(productNames);
    }
    mShortRecords.reserve(3);
}

// Creates the tables, then the indexes, then stamps the version, all in one transaction. Since
// SQLite keeps user_version in the database and rolls it back with the rest, a failure part way
// cannot leave a version number on a half-made schema.
void PresetBrowserModel::CreateTables()
{
    if (mDatabase == nullptr)
        return;
    Database& db = *mDatabase;
    try {
        ScopedTransaction transaction(db);
        const std::vector<std::string>& texts = PresetDatabaseSchema::TableStatements();
        const std::vector<std::string>& names = PresetDatabaseSchema::TableLogNames();
        // The two lists run in parallel: names[n] is the log name of the statement texts[n]. A
        // statement added to one needs its name at the same position in the other.
        for (size_t n = 0; n < texts.size(); ++n) {
            KLOG(kModelLog, kLogNotice, "Creating table ", names[n], " : ");
            db.Execute(texts[n]);
            KLOG(kModelLog, kLogNotice, "-> success");
        }
        for (const std::string& index : PresetDatabaseSchema::IndexStatements())
            db.Execute(index);
        db.Execute("PRAGMA user_version = " + std::to_string(PresetDatabaseSchema::kVersion));
        if (!transaction.Commit())
            KLOG(kModelLog, kLogError, "Tables not created correctly :(");
    } catch (const std::runtime_error&) {
        // The exception is logged and passed on, so it also leaves the constructor when the tables
        // were being made from there. The transaction object has already been destroyed at this
        // point, before the handler runs.
        KLOG(kModelLog, kLogNotice, "-> fail");
        throw;
    }
}

// Dereferences mDatabase without a test, so it may be called only with an open database, as the
// constructor does.
void PresetBrowserModel::CheckSchemaVersion()
{
    Database& db = *mDatabase;
    // SQLite reports 0 for a database whose version was never set, which is why 0 means new here.
    // An older version is emptied first and gets its tables only if that succeeded. A version
    // equal to or above the current one is left alone.
    const int version = db.ExecuteInt("PRAGMA user_version");
    if (version == 0)
        CreateTables();
    else if (version < PresetDatabaseSchema::kVersion && db.EmptyDatabase())
        CreateTables();
    // A second test that does not depend on the version number: when the query reports a count of
    // 0, the tables are made after all. No row leaves the text empty, and it is replaced by "0"
    // because stoul throws on an empty text.
    std::string count;
    db.Execute(PresetDatabaseSchema::kEmptyDatabaseQuery, {}, [&count](const Database::Row& row) {
        count = row.GetText(0);
        return true;
    });
    if (std::stoul(count.empty() ? std::string("0") : count) == 0)
        CreateTables();
}

// Brings the stored display names in line with the product table, for example after a product's
// listed name changed. Rows of unknown products are passed over and keep their name.
void PresetBrowserModel::RefreshListedProductNames()
{
    // One row to correct. The table member points at a string literal, so it stays valid for as
    // long as the list is in use.
    struct Stale
    {
        const char* table;
        int64_t key;
        std::string listed;
    };
    // The corrections are collected first and written after both reads. Changing a table while a
    // SELECT still steps through it leaves open in SQLite whether a changed row is met again.
    std::vector<Stale> stale;
    mDatabase->Execute("SELECT key_id, display_name FROM Instruments", {}, [&stale](const Database::Row& row) {
        const int64_t id = row.GetInt(0);
        // The id is checked as a 64-bit number before it is narrowed, so a large value in the
        // table cannot be cut down to the number of another product.
        if (!IsProductId(id) || ProductOf(static_cast<int32_t>(id)) == nullptr)
            return true;
        const std::string listed = ProductDisplayName(static_cast<int32_t>(id));
        if (row.GetTextView(1) != listed)
            stale.push_back({"Instruments", id, listed});
        return true;
    });
    // A product with variation names lists each under the variation's own
    // name; the others have one variation, listed as the product is.
    const auto& variations = ProductVariationTable();
    mDatabase->Execute("SELECT key_id, instrument_id, display_name FROM Variations WHERE variation_idx = 0", {},
                       [&stale, &variations](const Database::Row& row) {
                           const int64_t id = row.GetInt(1);
                           if (!IsProductId(id) || ProductOf(static_cast<int32_t>(id)) == nullptr ||
                               variations.count(static_cast<int32_t>(id)) != 0)
                               return true;
                           const std::string listed = ProductDisplayName(static_cast<int32_t>(id));
                           if (row.GetTextView(2) != listed)
                               stale.push_back({"Variations", row.GetInt(0), listed});
                           return true;
                       });
    // When the names already agree, the usual case of a repeated start, no transaction is opened
    // and nothing is written.
    if (stale.empty())
        return;
    ScopedTransaction transaction(*mDatabase);
    // A table name cannot be bound in SQL, so it is joined into the text. It comes from the two
    // literals above, never from stored data; the name and key are bound.
    for (const Stale& row : stale)
        Run(std::string("UPDATE ") + row.table + " SET display_name=? WHERE key_id=?", {Text(row.listed), Int(row.key)});
    if (!transaction.Commit())
        KLOG(kModelLog, kLogError, "Product names not updated");
}

PresetBrowserModel::~PresetBrowserModel() = default;

// Executes one statement with its values bound in order and hands result rows to the reader. A
// closed model returns kNotOpen without counting a failure, so the counter tells of statements
// that were tried and failed, not of a missing database.
int PresetBrowserModel::Run(const std::string& sql, const std::vector<Value>& values,
                            const Database::RowReader& reader)
{
    if (!IsOpen())
        return Database::kNotOpen;
    const int rc = mDatabase->Execute(sql, values, reader);
    if (rc != Database::kOk)
        ++tFailedStatements;
    return rc;
}

// Like Run, but for the reader functions of PresetRowReaders: they fill the record behind the user
// pointer, which has to outlive the call. Callers pass the record's own rowError along with it.
int PresetBrowserModel::Rows(const std::string& sql, const std::vector<Value>& values, Database::RowCallback reader,
                             void* user, const PresetRowReaders::RowError* error)
{
    if (!IsOpen())
        return Database::kNotOpen;
    const int rc = Readers::RunRows(*mDatabase, sql, values, reader, user, error);
    if (rc != Database::kOk)
        ++tFailedStatements;
    return rc;
}

// The counter only grows and is not reset, so its absolute value says little. Take it before a
// group of statements and compare afterwards; a difference means that something failed on this
// thread in between, through this model or another one.
uint64_t PresetBrowserModel::GetFailureCount() const
{
    return tFailedStatements;
}

std::string PresetBrowserModel::QueryText(const std::string& sql, const std::vector<Value>& values)
{
    // Each row overwrites the text, so with several matches the last one wins. No row, a failed
    // statement and a closed database all give an empty text; a caller that must tell them apart
    // has to use Run.
    std::string last;
    Run(sql, values, [&last](const Database::Row& row) {
        if (row.ColumnCount() > 0)
            last = row.GetText(0);
        return true;
    });
    return last;
}

int64_t PresetBrowserModel::QueryInt(const std::string& sql, const std::vector<Value>& values)
{
    // An empty text converts to 0, which makes 0 the answer for "no such row" in the methods that
    // return keys.
    return std::atoll(QueryText(sql, values).c_str());
}

// ---- current preset and entries ----

void PresetListEntry::Assign(std::string packName, std::string name, std::string type,
                             std::string soundDesigner, std::string artist, int32_t mode,
                             int32_t productId, int32_t part1ProductId, int32_t part2ProductId,
                             int32_t part1Variation, int32_t part2Variation, std::string version,
                             std::string part1Version, std::string part2Version, bool favorite,
                             bool factory, int32_t variation, int64_t keyId, std::string filePath,
                             bool isFeatured, bool isLibraryFactory, std::string subtype)
{
    // The texts are taken by value and moved into place, so a caller that hands over temporaries
    // pays for no second copy. Several neighbouring parameters share a type, and a swapped pair
    // would compile without complaint; check the order at the call.
    identity.mPack = std::move(packName);
    identity.mName = std::move(name);
    identity.mType = std::move(type);
    identity.mSoundDesigner = std::move(soundDesigner);
    identity.mArtist = std::move(artist);
    identity.mMode = mode;
    identity.mInstrumentId = productId;
    identity.mInstrumentPart1 = part1ProductId;
    identity.mInstrumentPart2 = part2ProductId;
    identity.mInstrumentPart1VariationIdx = part1Variation;
    identity.mInstrumentPart2VariationIdx = part2Variation;
    identity.mInstrumentVersion = std::move(version);
    identity.mInstVersionPart1 = std::move(part1Version);
    identity.mInstVersionPart2 = std::move(part2Version);
    identity.mIsFavorite = favorite;
    identity.mIsFactory = factory;
    identity.mVariationIndex = variation;
    identity.mSubtype = std::move(subtype);
    key = keyId;
    path = std::move(filePath);
    featured = isFeatured;
    libraryFactory = isLibraryFactory;
}

void PresetBrowserModel::SetCurrentPreset(const PresetDataId& identity, const std::string& path, int32_t index)
{
    // An empty path clears the selection, while an identity without a product changes nothing: the
    // preset that was current stays so.
    if (path.empty()) {
        ResetCurrentPreset();
        return;
    }
    if (identity.mInstrumentId == 0)
        return;
    mCurrent = identity;
    mCurrentPath = path;
    mCurrentIndex = index;
    // An explicit choice replaces a selection that was still waiting, so a later
    // ApplyPendingSelection does not override it.
    mPendingIndex = -1;
}

void PresetBrowserModel::ResetCurrentPreset()
{
    mCurrent = PresetDataId();
    mCurrentPath.clear();
    mCurrentIndex = -1;
}

// The pending index points into the list and would name a different preset after a refill, so it
// goes with the entries. The current preset keeps its identity, path and index.
void PresetBrowserModel::ClearEntries()
{
    mEntries.clear();
    mPendingIndex = -1;
}

int32_t PresetBrowserModel::ApplyPendingSelection()
{
    const int32_t pending = mPendingIndex;
    // Cleared before it is used, so one request is applied at most once; a second call finds -1
    // and reports the current index.
    mPendingIndex = -1;
    if (pending == -1)
        return mCurrentIndex;
    // The list may have changed since the index was noted. With 3 entries a pending index of 3
    // gives -1 and leaves the current preset as it is.
    if (pending < -1 || pending >= static_cast<int32_t>(mEntries.size()))
        return -1;
    const PresetListEntry& entry = mEntries[static_cast<size_t>(pending)];
    SetCurrentPreset(entry.identity, entry.path, pending);
    return pending;
}

// Indices outside the list are dropped without notice, so the result can be shorter than the input
// and its positions need not match those of the indices. Order and duplicates are kept.
std::vector<std::string> PresetBrowserModel::GetEntriesFromIndices(const std::vector<int32_t>& indices) const
{
    std::vector<std::string> paths;
    for (const int32_t index : indices)
        if (index >= 0 && index < static_cast<int32_t>(mEntries.size()))
            paths.push_back(mEntries[static_cast<size_t>(index)].path);
    return paths;
}

int32_t PresetBrowserModel::FindEntryIndex(const PresetDataId& identity, int32_t hint) const
{
    // Two entries count as the same preset when pack and name agree; product, type and path are
    // not compared.
    const auto matches = [&](const PresetListEntry& entry) {
        return entry.identity.mPack == identity.mPack && entry.identity.mName == identity.mName;
    };
    // The hint is tried first. That saves the walk through a long list, and among entries of the
    // same pack and name it keeps the one the caller meant, where the search below would return
    // the first.
    if (hint >= 0 && hint < static_cast<int32_t>(mEntries.size()) && matches(mEntries[static_cast<size_t>(hint)]))
        return hint;
    for (size_t i = 0; i < mEntries.size(); ++i)
        if (matches(mEntries[i]))
            return static_cast<int32_t>(i);
    return -1;
}

// The entry at index itself is the first candidate, so a caller that wants to move on passes the
// current index plus one. There is no wrap: at the end of the list the current preset stays.
void PresetBrowserModel::SelectNextEntry(int32_t index)
{
    if (index < 0)
        return;
    for (size_t i = static_cast<size_t>(index); i < mEntries.size(); ++i) {
        // Entries without a path are stepped over. The first one with a path ends the search even
        // when it has no product, and then the selection does not change.
        if (mEntries[i].path.empty())
            continue;
        if (mEntries[i].identity.mInstrumentId != 0)
            SetCurrentPreset(mEntries[i].identity, mEntries[i].path, static_cast<int32_t>(i));
        return;
    }
}

void PresetBrowserModel::SelectPreviousEntry(int32_t index)
{
    // The upper bound is checked here, unlike in SelectNextEntry, because the walk starts by
    // reading the entry at index; the forward loop tests its bound before each read.
    if (index < 0 || index >= static_cast<int32_t>(mEntries.size()))
        return;
    // A signed counter lets the loop end after entry 0; an unsigned one would wrap round and never
    // fall below zero.
    for (int32_t i = index; i >= 0; --i) {
        const PresetListEntry& entry = mEntries[static_cast<size_t>(i)];
        if (entry.path.empty())
            continue;
        if (entry.identity.mInstrumentId != 0)
            SetCurrentPreset(entry.identity, entry.path, i);
        return;
    }
}

// ---- products and variations ----

void PresetBrowserModel::RegisterInstruments(const std::vector<std::string>& productNames)
{
    // The list of keys is rebuilt on each call, so an empty list of names leaves the model with no
    // registered products.
    mProductKeys.clear();
    if (productNames.empty())
        return;
    KLOG(kModelLog, kLogNotice, "Adding Instruments : ");
    for (const std::string& name : productNames) {
        // A name is tried as a display name first and as an internal name second. One that matches
        // neither is logged and skipped, and the others are still registered.
        uint32_t id = GetProductIdFromDisplayName(name);
        if (id == 0)
            id = GetProductIdFromName(name);
        if (id == 0 || !IsProductId(id)) {
            KLOG(kModelLog, kLogNotice, "No valid instrument id found for instrument: ", name);
            continue;
        }
        const ProductInfo& info = GetProductRow(id);
        // A product table row without a major version is treated as a programming error. The
        // exception ends the registration, and when thrown during construction no model comes into
        // being.
        if (info.version == 0)
            throw CException("ERROR: Instrument major version will never be 0", __FILE__, __LINE__);
        // The name column receives the name the caller used, whereas AddInstrument and
        // AddInstruments write the table's name. The row is replaced, so version and category
        // follow the product table at each start.
        Run("INSERT OR REPLACE INTO Instruments (key_id, name, display_name, version, category_id) VALUES (?, ?, ?, ?, ?)",
            {Int(id), Text(name), Text(ProductDisplayName(static_cast<int32_t>(id))), Text(std::to_string(info.version)),
             Int(info.kind)});
        mProductKeys.push_back(std::to_string(id));
    }
    KLOG(kModelLog, kLogNotice, "-> success");
}

void PresetBrowserModel::AddInstrument(int32_t productId)
{
    // Presets give 0 for a part they do not have, so 0 is no product and gets no row. Other
    // unknown ids do get one, with empty names and zeros for version and category.
    if (productId == 0)
        return;
    const ProductInfo* info = ProductOf(productId);
    Run("INSERT OR REPLACE INTO Instruments (key_id, name, display_name, version, category_id) VALUES (?, ?, ?, ?, ?)",
        {Int(productId), Text(ProductName(productId)), Text(ProductDisplayName(productId)),
         Text(std::to_string(info != nullptr ? info->version : 0)), Int(info != nullptr ? info->kind : 0)});
}

void PresetBrowserModel::AddInstruments(const std::set<int32_t>& productIds)
{
    if (productIds.empty())
        return;
    std::vector<Value> values;
    // Five values per product, in the order of the columns named below. The width of 5 and the row
    // shape have to change together with this list.
    for (const int32_t id : productIds) {
        const ProductInfo* info = ProductOf(id);
        values.insert(values.end(), {Int(id), Text(ProductName(id)), Text(ProductDisplayName(id)),
                                     Int(info != nullptr ? info->version : 0), Int(info != nullptr ? info->kind : 0)});
    }
    // Rows already there are kept as they are, unlike in AddInstrument, which replaces them.
    InsertRows(*this, "INSERT OR IGNORE INTO Instruments (key_id, name, display_name, version, category_id) VALUES ",
               "(?,?,?,?,?)", 5, values);
    const auto& variations = ProductVariationTable();
    for (const int32_t id : productIds) {
        // A product without variation names gets the single variation 0. One with names gets a row
        // for each: three names lead to the indices 0, 1 and 2.
        const auto found = id < 0 ? variations.end() : variations.find(id);
        if (found == variations.end()) {
            GetOrAddVariation(0, id, true);
            continue;
        }
        for (size_t i = 0; i < found->second.variationNames.size(); ++i)
            GetOrAddVariation(static_cast<int32_t>(i), id, true);
    }
    // Runs last, when the Instruments rows are in place; variations of the products added above
    // would otherwise count as orphans if their product had been missing.
    DeleteRowsNotIn("Variations", "key_id", "Instruments", "", "instrument_id");
}

// Looks up the key of a product's variation and, if write is set, makes its row or corrects its
// name. The returned key is the one found before writing, so a row just inserted is reported as 0;
// WritePreset asks a second time for that reason.
int64_t PresetBrowserModel::GetOrAddVariation(int32_t variationIndex, int32_t productId, bool write)
{
    std::string name = ProductName(productId);
    std::string displayName = ProductDisplayName(productId);
    const auto& variations = ProductVariationTable();
    const auto found = productId < 0 ? variations.end() : variations.find(productId);
    if (found != variations.end()) {
        // For a product with named variations, an index outside its names returns 1 at once, with
        // nothing read or written.
        if (variationIndex < 0 || variationIndex >= static_cast<int32_t>(found->second.variationNames.size()))
            return 1;
        name = displayName = found->second.variationNames[static_cast<size_t>(variationIndex)];
    } else {
        // Other products have one variation, so whatever index the preset carries is brought to 0
        // before the lookup.
        variationIndex = 0;
    }
    Readers::VariationIdAndName row;
    if (IsOpen())
        Rows("SELECT key_id,name FROM Variations WHERE variation_idx = ? AND instrument_id = ?",
                         {Int(variationIndex), Int(productId)}, &Readers::ReadVariationIdAndName, &row, &row.rowError);
    const int64_t key = row.id;
    if (!write)
        return key;
    // An existing row with the right name costs no write. One with another name is updated in
    // place, which keeps its key and with it the presets that point at it.
    if (key != 0 && row.name == name)
        return key;
    if (key != 0)
        Run("UPDATE Variations SET name=?, display_name=? WHERE key_id=?", {Text(name), Text(displayName), Int(key)});
    else
        Run("INSERT OR IGNORE INTO Variations (name, display_name, variation_idx, instrument_id) VALUES  (?, ?, ?, ?)",
            {Text(name), Text(displayName), Int(variationIndex), Int(productId)});
    return key;
}

// ---- featured presets ----

bool PresetBrowserModel::UpdateFeaturedPresets(int32_t productId)
{
    if (!IsOpen())
        return false;
    // A negative id is raised to 0 before the cast, as it would otherwise become a very large
    // unsigned number.
    const std::filesystem::path file =
        mPresetsFolder / GetProductDisplayName(static_cast<uint32_t>(std::max(productId, 0)), true) /
        "presets.featured.xml";
    struct Item
    {
        std::string path;
        bool ignoreMissing = false;
    };
    std::vector<Item> items;
    try {
        std::unique_ptr<XmlDoc> document;
        std::string text;
        // A file that cannot be loaded or has no root element returns false before the database is
        // touched, so the ranks already stored survive.
        if (!LoadXmlDocument(file.string(), document, text) || document == nullptr ||
            document->first_node() == nullptr)
            return false;
        const std::string folder = mPresetsFolder.generic_string();
        for (const XmlNode* item = document->first_node()->first_node("item"); item != nullptr;
             item = item->next_sibling("item")) {
            Item read;
            // The items name their files from the presets folder, "/" or "\"
            // between the parts, with or without a leading separator.
            std::string relative = GetRequiredXmlAttribute(item, "path");
            // Separators are made uniform because the path is later compared as plain text with
            // file_path. With the folder "/data/lib", the item "Pack\Lead" becomes
            // "/data/lib/Pack/Lead".
            std::replace(relative.begin(), relative.end(), '\\', '/');
            const bool joined = relative.starts_with('/') || folder.ends_with('/');
            read.path = folder + (joined ? "" : "/") + relative;
            if (const XmlAttribute* ignore = FindXmlAttribute(item, "ignore-not-existing"))
                read.ignoreMissing = ParseXmlBool(std::string_view(ignore->value(), ignore->value_size()), "item",
                                                  "ignore-not-existing");
            // Each item goes to the front, which reverses the file's order: items A, B, C end up
            // as C, B, A and receive the ranks 1, 2 and 3. The last item of the file thus has the
            // lowest rank number.
            items.insert(items.begin(), std::move(read));
        }
    } catch (const std::exception& error) {
        KLOG(kModelLog, kLogError, "The featured presets of ", file.string(), " cannot be read: ", error.what());
        return false;
    }
    // The old ranks go and the new ones come in one transaction. A statement
    // that fails is logged and the others go on: the ranks come from the
    // file again at every population.
    ScopedTransaction transaction(*mDatabase);
    Run("DELETE FROM Featured WHERE instrument_key = ?", {Int(productId)});
    int64_t rank = 0;
    for (const Item& item : items) {
        // The rank advances for an item that is not in the database too. If the second of three is
        // missing, the stored ranks are 1 and 3, so readers should rely on their order and not on
        // a gapless count.
        ++rank;
        const std::string key = QueryText("SELECT key_id FROM Preset_Id WHERE file_path = ?", {Text(item.path)});
        if (!key.empty())
            Run("INSERT INTO Featured (instrument_key, preset_key, featured_idx) VALUES (?, ?, ?)",
                {Int(productId), Int(std::atoll(key.c_str())), Int(rank)});
        else if (!item.ignoreMissing)
            KLOG(kModelLog, kLogError, "Preset ", item.path, " from presets.featured.xml not found in db.");
    }
    transaction.Commit();
    return true;
}

// ---- status ----

int PresetBrowserModel::SetStatus(const std::string& name, const std::string& value)
{
    return SetStatus(name, value, NowSeconds());
}

int PresetBrowserModel::SetStatus(const std::string& name, const std::string& value, uint64_t seconds)
{
    // The name identifies the row: setting a status again replaces both its value and its time
    // stamp. The stamp is stored as text and parsed again by GetStatus.
    return Run("INSERT OR REPLACE INTO Status (name, value, timestamp) VALUES (?, ?, ?)",
               {Text(name), Text(value), Text(std::to_string(seconds))});
}

int PresetBrowserModel::GetStatus(const std::string& name, std::string& value, uint64_t& timestamp)
{
    // Both outputs are cleared first, so a name that is not stored returns kOk with an empty value
    // and time 0. A caller cannot tell that from a stored empty value by the return code.
    value.clear();
    timestamp = 0;
    std::string stamp;
    bool found = false;
    const int rc = Run("SELECT value,timestamp FROM Status WHERE name = ?", {Text(name)},
                       [&](const Database::Row& row) {
                           if (row.ColumnCount() == 2) {
                               value = row.GetText(0);
                               stamp = row.GetText(1);
                               found = true;
                           }
                           return true;
                       });
    if (rc != Database::kOk || !found)
        return rc;
    // stoull throws on a text that does not start with a number or is too large. Then the value
    // read stays in place, the time is 0 and the result is kError.
    try {
        timestamp = std::stoull(stamp);
    } catch (const std::exception&) {
        KLOG(kModelLog, kLogError, "The time stamp of the status ", name, " is no number");
        timestamp = 0;
        return Database::kError;
    }
    return rc;
}

int PresetBrowserModel::ExchangeUpdateStatus(std::string& value, uint64_t& timestamp)
{
    return ExchangeUpdateStatus(value, timestamp, NowSeconds());
}

// Stores the value passed in and gives back the one it replaced, with the old time stamp. Reading
// and writing share a transaction, so the returned status belongs to the row that was replaced.
int PresetBrowserModel::ExchangeUpdateStatus(std::string& value, uint64_t& timestamp, uint64_t now)
{
    if (!IsOpen())
        return Database::kNotOpen;
    // The checkpoints stand before and after the inner block because SQLite refuses to checkpoint
    // on a connection that is inside a write transaction. The braces end the transaction before
    // the second one.
    mDatabase->WalCheckpoint(mDatabase->GetConnection());
    int rc = Database::kOk;
    {
        ScopedTransaction transaction(*mDatabase);
        std::string previous;
        rc = GetStatus(kDatabaseUpdateStatusKey, previous, timestamp);
        // If the old status cannot be read, nothing is written and value keeps what the caller put
        // in it.
        if (rc != Database::kOk) {
            transaction.Commit();
            return rc;
        }
        rc = SetStatus(kDatabaseUpdateStatusKey, value, now);
        // From here value holds the old status even when the write or the commit failed, so the
        // return code has to be checked first. A failed commit turns an otherwise good result into
        // kBusy.
        value = previous;
        if (!transaction.Commit() && rc == Database::kOk)
            rc = Database::kBusy;
    }
    mDatabase->WalCheckpoint(mDatabase->GetConnection());
    return rc;
}

// ---- key maps ----

PresetKeyMaps PresetBrowserModel::ReadKeyMaps()
{
    // Loads the vocabulary tables into maps from name to key, so that many presets can be resolved
    // without a query for each name. The maps are a snapshot: rows added later are not in them.
    PresetKeyMaps maps;
    if (!IsOpen())
        return maps;
    // Name and factory flag form the key together, so a factory pack and a user pack of the same
    // name keep separate entries.
    Run("SELECT name, factory, key_id FROM Packs", {}, [&maps](const Database::Row& row) {
        maps.packs[{row.GetText(0), row.GetText(1) == "1"}] = Readers::ToInt(row.GetText(2).c_str());
        return true;
    });
    const auto names = [this](const char* sql, std::map<std::string, int32_t>& target) {
        Readers::NameToKeyId record;
        Rows(sql, {}, &Readers::ReadNameToKeyId, &record, &record.rowError);
        target = std::move(record.keys);
    };
    names("SELECT name, key_id FROM Sound_Designers", maps.soundDesigners);
    names("SELECT name, key_id FROM Artists", maps.artists);
    names("SELECT name, key_id FROM Types_V2", maps.types);
    names("SELECT name, key_id FROM Types", maps.olderTypes);
    // A subtype is identified by its name and the key of its type, since the same subtype name can
    // occur under several types.
    Run("SELECT name, type_key, key_id FROM Subtypes_V2", {}, [&maps](const Database::Row& row) {
        maps.subtypes[{row.GetText(0), Readers::ToInt(row.GetText(1).c_str())}] =
            Readers::ToInt(row.GetText(2).c_str());
        return true;
    });
    maps.characteristics = ReadCharacteristicKeys();
    return maps;
}

std::map<std::pair<std::string, std::string>, int32_t> PresetBrowserModel::ReadCharacteristicKeys()
{
    Readers::CharacteristicKeyIds record;
    if (IsOpen())
        Rows(
                         "SELECT c.name, ct.name, c.key_id FROM Characteristics c INNER JOIN Characteristics_Types ct "
                         "ON ct.key_id = c.type_key",
                         {}, &Readers::ReadCharacteristicKeyIds, &record, &record.rowError);
    // The explicit move is needed because keys is a member of a local object; a plain return would
    // copy the whole map.
    return std::move(record.keys);
}

// ---- vocabulary ----

int64_t PresetBrowserModel::AddPack(const std::string& name, bool factory)
{
    // The Add methods for single names share one pattern: an insert that does nothing when the row
    // exists, then a query for the key. Asking by name gives the right key in both cases, which
    // the id of the last insert would not.
    if (name.empty())
        return 0;
    Run("INSERT OR IGNORE INTO Packs (name, factory) VALUES (?, ?)", {Text(name), Flag(factory)});
    return QueryInt("SELECT key_id FROM Packs WHERE name = ? AND factory = ?", {Text(name), Flag(factory)});
}

int64_t PresetBrowserModel::AddSoundDesigner(const std::string& name)
{
    if (name.empty())
        return 0;
    Run("INSERT OR IGNORE INTO Sound_Designers (name) VALUES (?)", {Text(name)});
    return QueryInt("SELECT key_id FROM Sound_Designers WHERE name = ?", {Text(name)});
}

int64_t PresetBrowserModel::AddArtist(const std::string& name)
{
    if (name.empty())
        return 0;
    Run("INSERT OR IGNORE INTO Artists (name) VALUES (?)", {Text(name)});
    return QueryInt("SELECT key_id FROM Artists WHERE name = ?", {Text(name)});
}

int64_t PresetBrowserModel::AddTypeV2(const std::string& name)
{
    if (name.empty())
        return 0;
    Run("INSERT OR IGNORE INTO Types_V2 (name) VALUES (?)", {Text(name)});
    return QueryInt("SELECT key_id FROM Types_V2 WHERE name = ?", {Text(name)});
}

int64_t PresetBrowserModel::AddSubtypeV2(const std::string& subtype, const std::string& type)
{
    // Only the type has to be given. An empty subtype is stored as a row of its own, and
    // GetSubtypesOfType leaves it out of its list.
    if (type.empty())
        return 0;
    const std::string typeKey = GetTypeV2Key(type);
    // An unknown type is bound as NULL. In SQL a comparison with NULL is never true, so the query
    // below then finds nothing and the result is 0. WritePreset avoids this by adding the type
    // first.
    const Value typeValue = typeKey.empty() ? Value{nullptr} : Int(std::atoll(typeKey.c_str()));
    Run("INSERT OR IGNORE INTO Subtypes_V2 (name, type_key) VALUES (?, ?)", {Text(subtype), typeValue});
    return QueryInt("SELECT key_id FROM Subtypes_V2 WHERE name = ? AND type_key = ?", {Text(subtype), typeValue});
}

void PresetBrowserModel::AddPacks(const std::set<std::pair<std::string, bool>>& packs)
{
    std::vector<Value> values;
    for (const auto& [name, factory] : packs)
        values.insert(values.end(), {Text(name), Flag(factory)});
    InsertRows(*this, "INSERT OR IGNORE INTO Packs (name,factory) VALUES ", "(?,?)", 2, values);
}

void PresetBrowserModel::AddSoundDesigners(const std::set<std::string>& names)
{
    // An empty name is passed on here, unlike in AddArtists: presets without a designer are joined
    // to the row with the empty name.
    std::vector<Value> values(names.begin(), names.end());
    InsertRows(*this, "INSERT OR IGNORE INTO Sound_Designers (name) VALUES ", "(?)", 1, values);
}

void PresetBrowserModel::AddArtists(std::set<std::string> names)
{
    // The set is taken by value so that the empty name can be removed without changing the
    // caller's set. Presets without an artist carry the key 0 instead.
    names.erase(std::string());
    std::vector<Value> values(names.begin(), names.end());
    InsertRows(*this, "INSERT OR IGNORE INTO Artists (name) VALUES ", "(?)", 1, values);
}

void PresetBrowserModel::AddTypesV2(const std::set<std::string>& names)
{
    std::vector<Value> values(names.begin(), names.end());
    InsertRows(*this, "INSERT OR IGNORE INTO Types_V2 (name) VALUES ", "(?)", 1, values);
}

void PresetBrowserModel::AddTypes(const std::set<std::string>& names)
{
    std::vector<Value> values(names.begin(), names.end());
    InsertRows(*this, "INSERT OR IGNORE INTO Types (name) VALUES ", "(?)", 1, values);
}

void PresetBrowserModel::AddSubtypesV2(const std::set<std::pair<std::string, std::string>>& subtypes)
{
    std::vector<Value> values;
    for (const auto& [subtype, type] : subtypes) {
        // The types must already have been written, by AddTypesV2 for instance, as their keys are
        // read from the table here.
        const std::string typeKey = GetTypeV2Key(type);
        // A type without its row leaves the subtype out (its key would be
        // missing and the row useless).
        if (typeKey.empty())
            continue;
        values.insert(values.end(), {Text(subtype), Int(std::atoll(typeKey.c_str()))});
    }
    InsertRows(*this, "INSERT OR IGNORE INTO Subtypes_V2 (name,type_key) VALUES ", "(?,?)", 2, values);
}

void PresetBrowserModel::InsertCharacteristics(const std::map<std::string, std::set<std::string>>& characteristics)
{
    std::vector<Value> values;
    for (const auto& [type, names] : characteristics) {
        if (names.empty())
            continue;
        // The type's key is part of each characteristic's row, so a missing type is inserted and
        // read back at once, while the characteristics wait for the joint insert at the end. A
        // type without names gets no row.
        std::string typeKey = GetCharacteristicTypeKey(type);
        if (typeKey.empty()) {
            Run("INSERT OR IGNORE INTO Characteristics_Types (name) VALUES (?)", {Text(type)});
            typeKey = GetCharacteristicTypeKey(type);
        }
        for (const std::string& name : names)
            values.insert(values.end(), {Text(name), Int(std::atoll(typeKey.c_str()))});
    }
    InsertRows(*this, "INSERT OR IGNORE INTO Characteristics (name, type_key) VALUES ", "(?,?)", 2, values);
}

void PresetBrowserModel::AddCharacteristics(const std::map<std::string, std::vector<std::string>>& characteristics)
{
    std::map<std::string, std::set<std::string>> sets;
    // The sets remove names that occur twice within a type, and entries under an empty type name
    // are dropped.
    for (const auto& [type, names] : characteristics)
        if (!type.empty())
            sets[type].insert(names.begin(), names.end());
    InsertCharacteristics(sets);
}

// ---- lookups ----

std::string PresetBrowserModel::GetTypeV2Key(const std::string& name)
{
    // Keys come back as text in these lookups, and an empty text means that there is no such row.
    // An empty name is answered without a query.
    return name.empty() ? std::string() : QueryText("SELECT key_id FROM Types_V2 WHERE name = ?", {Text(name)});
}

std::string PresetBrowserModel::GetSubtypeV2Key(const std::string& subtype, const std::string& type)
{
    // The type is resolved first because a subtype's name alone is not unique; without a known
    // type the result is empty.
    const std::string typeKey = GetTypeV2Key(type);
    if (subtype.empty() || typeKey.empty())
        return {};
    return QueryText("SELECT key_id FROM Subtypes_V2 WHERE name = ? AND type_key = ?",
                     {Text(subtype), Int(std::atoll(typeKey.c_str()))});
}

std::string PresetBrowserModel::GetCharacteristicTypeKey(const std::string& name)
{
    return name.empty() ? std::string()
                        : QueryText("SELECT key_id FROM Characteristics_Types WHERE name = ?", {Text(name)});
}

std::string PresetBrowserModel::GetPackKey(const std::string& name, bool factory)
{
    return name.empty() ? std::string()
                        : QueryText("SELECT key_id FROM Packs WHERE name = ? AND factory = ?", {Text(name), Flag(factory)});
}

std::string PresetBrowserModel::GetKeyIdFromFilePath(const std::string& path)
{
    return QueryText("SELECT key_id FROM Preset_Id WHERE file_path = ?", {Text(path)});
}

std::string PresetBrowserModel::FindPresetFilePath(const PresetDataId& identity, bool checkFactory)
{
    // A playlist's copy is listed hidden: no visible row is its file.
    if (identity.mPlaylistPreset != 0)
        return {};
    std::string sql =
        "SELECT file_path FROM Preset_Id pi INNER JOIN Packs p ON p.key_id = pi.pack  WHERE pi.name = ?  AND "
        "pi.instrument_key = ? AND p.name = ?  AND pi.hide_in_browser = 0";
    // The values follow the order of the question marks in the text. The factory condition is
    // appended at the end of both, so its flag stays matched with the last placeholder.
    std::vector<Value> values{Text(identity.mName), Int(identity.mInstrumentId), Text(identity.mPack)};
    if (checkFactory) {
        sql += " AND p.factory = ?";
        values.push_back(Flag(identity.mIsFactory));
    }
    return QueryText(sql, values);
}

bool PresetBrowserModel::PresetNameExists(const PresetDataId& identity, bool checkFactory)
{
    std::string sql =
        "SELECT count(*) FROM Preset_Id pi INNER JOIN Packs p ON p.key_id = pi.pack WHERE pi.name = ?  AND "
        "pi.instrument_key = ?  AND pi.hide_in_browser = 0  AND p.name = ?";
    std::vector<Value> values{Text(identity.mName), Int(identity.mInstrumentId), Text(identity.mPack)};
    if (checkFactory) {
        sql += " AND p.factory = ?";
        values.push_back(Flag(identity.mIsFactory));
    }
    // The count covers visible presets only: a hidden copy of the same name, product and pack does
    // not make the name taken.
    return QueryInt(sql, values) != 0;
}

// ---- preset rows ----

int64_t PresetBrowserModel::WritePreset(const PresetDataId& identity, const std::string& path, uint64_t time,
                                        bool hidden, bool useTransaction)
{
    // The result is the key of the preset's row, or 0 when nothing was written. With
    // useTransaction false the caller has to hold a transaction itself if it wants the rows kept
    // or dropped together.
    if (!IsOpen())
        return 0;
    // The optional lets the transaction live until the end of the method when one is wanted. An
    // early return destroys it without a commit, and the two failure exits below rest on that.
    std::optional<ScopedTransaction> transaction;
    if (useTransaction)
        transaction.emplace(*mDatabase);
    // Taken before the first write, so that a failure in one of the many helpers below is noticed
    // although they do not report it themselves.
    const uint64_t failuresBefore = GetFailureCount();
    // The row a scan of the written file would give: a preset saved with no
    // type takes the one its file is read with, and one with no designer
    // the empty designer's row, else the lists (which join on both) would
    // never show it.
    PresetDataId row = identity;
    if (row.mType.empty())
        row.MigrateTaxonomy();
    AddInstrument(row.mInstrumentId);
    AddInstrument(row.mInstrumentPart1);
    AddInstrument(row.mInstrumentPart2);
    PresetRowKeys keys;
    keys.pack = AddPack(row.mPack, row.mIsFactory);
    keys.soundDesigner = AddSoundDesigner(row.mSoundDesigner);
    if (keys.soundDesigner == 0) {
        Run("INSERT OR IGNORE INTO Sound_Designers (name) VALUES ('')", {});
        keys.soundDesigner = QueryInt("SELECT key_id FROM Sound_Designers WHERE name = ''", {});
    }
    keys.artist = AddArtist(row.mArtist);
    // The type goes in before the subtype, since AddSubtypeV2 looks up the type's key in the
    // table.
    keys.type = AddTypeV2(row.mType);
    keys.subtype = AddSubtypeV2(row.mSubtype, row.mType);
    // A variation row the population has not made yet (the first saves of
    // a fresh database race the start's scan) is made here: a row pointing
    // at no variation would stay out of every list.
    const auto variationKey = [this](int32_t index, int32_t productId) {
        const int64_t found = GetOrAddVariation(index, productId, false);
        if (found != 0)
            return found;
        GetOrAddVariation(index, productId, true);
        return GetOrAddVariation(index, productId, false);
    };
    keys.variation = variationKey(row.mVariationIndex, row.mInstrumentId);
    keys.variationPart1 = variationKey(row.mInstrumentPart1VariationIdx, row.mInstrumentPart1);
    keys.variationPart2 = variationKey(row.mInstrumentPart2VariationIdx, row.mInstrumentPart2);

    Readers::PresetIdAndHidden stored;
    Rows("SELECT key_id, hide_in_browser FROM Preset_Id WHERE file_path=?", {Text(path)},
                     &Readers::ReadPresetIdAndHidden, &stored, &stored.rowError);
    int64_t key = 0;
    // A known file is updated in place, so its key and the tags linked to it stay. The stored
    // hidden flag is kept as well: the hidden argument counts for new rows alone.
    if (!stored.keyId.empty()) {
        key = std::atoll(stored.keyId.c_str());
        UpdatePreset(key, row, keys, path, time, stored.hidden, true, true, true);
        // UpdatePreset does not touch the product ids, whereas InsertPreset writes them itself, so
        // this branch needs the extra call.
        SetPresetProductIds(key, row.mProductIds);
    } else {
        // A playlist's copy is written hidden, like the scan lists it.
        key = InsertPreset(row, keys, path, time, hidden || row.mPlaylistPreset != 0);
    }
    // Three steps that depend on each other: the names get their rows, the keys are read again so
    // that the new ones are included, and then the links are written from those keys.
    AddCharacteristics(row.mCharacteristics);
    auto characteristicKeys = ReadCharacteristicKeys();
    LinkPresetToCharacteristics(row.mCharacteristics, key, characteristicKeys);
    // The rows of one preset are all written or none: a failed statement
    // rolls back what this call wrote (inside a caller's transaction the
    // caller sees the failure count and rolls back its batch).
    if (GetFailureCount() != failuresBefore) {
        KLOG(kModelLog, kLogError, "The preset rows of ", path, " could not be written; nothing of them is kept");
        return 0;
    }
    if (transaction && transaction->IsActive() && !transaction->Commit()) {
        KLOG(kModelLog, kLogError, "The preset rows of ", path, " could not be committed");
        return 0;
    }
    return key;
}

int64_t PresetBrowserModel::InsertPreset(const PresetDataId& identity, const PresetRowKeys& keys,
                                         const std::string& path, uint64_t time, bool hidden)
{
    // The normalized path is what is stored, and the same text is used below to find the key.
    // Searching with the path as passed in could miss the row.
    const std::string stored = GetNormalizedPath(path, true);
    // Columns, question marks and values are matched by position, 22 of each, so a new column has
    // to be added at the same place in all three. On a clash SQLite's REPLACE deletes the old row
    // and inserts a new one, which can change the key; known presets therefore go through
    // UpdatePreset.
    Run("INSERT OR REPLACE INTO Preset_Id (name, type, type_v2, subtype_v2, instrument_key, sound_designer, artist, "
        "pack, instrument_variation_key_id, file_path, time_last_save, comment, mode, instrument_key_part1, "
        "instrument_key_part2, instrument_variation_part1_key_id, instrument_variation_part2_key_id, "
        "instrument_version, instrument_version_part1, instrument_version_part2, favorite, hide_in_browser) VALUES "
        "(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
        {Text(identity.mName), Int(keys.olderType), Int(keys.type), Int(keys.subtype), Int(identity.mInstrumentId),
         Int(keys.soundDesigner), Int(keys.artist), Int(keys.pack), Int(keys.variation), Text(stored),
         Text(std::to_string(time)), Text(identity.mComment), Int(identity.mMode), Int(identity.mInstrumentPart1),
         Int(identity.mInstrumentPart2), Int(keys.variationPart1), Int(keys.variationPart2),
         Text(identity.mInstrumentVersion), Text(identity.mInstVersionPart1), Text(identity.mInstVersionPart2),
         Flag(identity.mIsFavorite), Flag(hidden)});
    const int64_t key = QueryInt("SELECT key_id FROM Preset_Id WHERE file_path = ?", {Text(stored)});
    // These rows refer to the preset by its key, so they can be written only after the key has
    // been read back.
    SetPresetProductIds(key, identity.mProductIds);
    SetPresetMetadata(key, identity.mMetadata);
    return key;
}

void PresetBrowserModel::UpdatePreset(int64_t key, const PresetDataId& identity, const PresetRowKeys& keys,
                                      const std::string& path, uint64_t time, bool hidden, bool writeComment,
                                      bool writeFavorite, bool writeMetadata)
{
    // The save time is written in any case, so the list is never empty and the later columns can
    // all start with a comma. With a pack key of 3 and no artist, the text gains ", pack=?" but no
    // artist part.
    std::string sql = "UPDATE Preset_Id SET time_last_save=?";
    std::vector<Value> values{Text(std::to_string(time))};
    // Adds the column and its value in one step, which keeps placeholders and values in the same
    // order whichever conditions apply.
    const auto set = [&](const char* column, Value value) {
        sql += std::string(", ") + column + "=?";
        values.push_back(std::move(value));
    };
    // A key of 0 means unknown here and leaves the stored value alone, so this method cannot clear
    // a designer, artist, type, subtype, pack or main variation. The columns for the mode and the
    // parts are written without a test, and there a 0 does replace the old value.
    if (keys.soundDesigner != 0)
        set("sound_designer", Int(keys.soundDesigner));
    if (keys.artist != 0)
        set("artist", Int(keys.artist));
    if (writeFavorite)
        set("favorite", Flag(identity.mIsFavorite));
    if (writeComment)
        set("comment", Text(identity.mComment));
    if (keys.type != 0)
        set("type_v2", Int(keys.type));
    if (keys.subtype != 0)
        set("subtype_v2", Int(keys.subtype));
    if (keys.pack != 0)
        set("pack", Int(keys.pack));
    if (keys.variation != 0)
        set("instrument_variation_key_id", Int(keys.variation));
    if (!identity.mName.empty())
        set("name", Text(identity.mName));
    if (!path.empty())
        set("file_path", Text(path));
    set("mode", Int(identity.mMode));
    set("instrument_key", Int(identity.mInstrumentId));
    set("instrument_key_part1", Int(identity.mInstrumentPart1));
    set("instrument_key_part2", Int(identity.mInstrumentPart2));
    set("instrument_variation_part1_key_id", Int(keys.variationPart1));
    set("instrument_variation_part2_key_id", Int(keys.variationPart2));
    set("hide_in_browser", Flag(hidden));
    if (!identity.mInstrumentVersion.empty())
        set("instrument_version", Text(identity.mInstrumentVersion));
    if (!identity.mInstVersionPart1.empty())
        set("instrument_version_part1", Text(identity.mInstVersionPart1));
    if (!identity.mInstVersionPart2.empty())
        set("instrument_version_part2", Text(identity.mInstVersionPart2));
    sql += " WHERE key_id = ?";
    // The WHERE clause ends the statement, so its key has to be the last value.
    values.push_back(Int(key));
    Run(sql, values);
    if (writeMetadata)
        SetPresetMetadata(key, identity.mMetadata);
}

void PresetBrowserModel::SetPresetProductIds(int64_t key, const std::vector<int32_t>& productIds)
{
    // The old list is removed first, so the given one replaces it and an empty list just clears
    // it. Repeated ids are ignored by the insert.
    Run("DELETE FROM Preset_ProductIds WHERE preset_key = ?", {Int(key)});
    std::vector<Value> values;
    for (const int32_t id : productIds)
        values.insert(values.end(), {Int(key), Int(id)});
    InsertRows(*this, "INSERT OR IGNORE INTO Preset_ProductIds (preset_key, product_id) VALUES ", "(?,?)", 2, values);
}

void PresetBrowserModel::SetPresetMetadata(int64_t key, const std::map<std::string, std::string>& metadata)
{
    // Replaces the whole set of entries: a name that is missing from the map is gone afterwards.
    Run("DELETE FROM Preset_Metadata WHERE preset_key = ?", {Int(key)});
    std::vector<Value> values;
    for (const auto& [name, value] : metadata)
        values.insert(values.end(), {Int(key), Text(name), Text(value)});
    InsertRows(*this, "INSERT OR REPLACE INTO Preset_Metadata (preset_key, name, value) VALUES ", "(?,?,?)", 3,
               values);
}

void PresetBrowserModel::LinkPresetToCharacteristics(
    const std::map<std::string, std::vector<std::string>>& characteristics, int64_t key,
    std::map<std::pair<std::string, std::string>, int32_t>& keyMap)
{
    // The old links go first, so a characteristic taken out of the preset does not linger.
    // Characteristics without links remain in their own table until DeleteUnreferencedRows.
    Run("DELETE FROM Preset_Characteristics WHERE preset_key = ?", {Int(key)});
    for (const auto& [group, names] : characteristics) {
        if (names.empty())
            continue;
        std::vector<Value> values;
        for (const std::string& name : names) {
            // The map is keyed by characteristic name and then group, the column order of
            // ReadCharacteristicKeys. The subscript adds a 0 entry for a pair it does not hold,
            // which is why the map is not const and why 0 is tested as missing.
            const int32_t characteristic = keyMap[{name, group}];
            if (characteristic == 0) {
                KLOG(kModelLog, kLogError, "Some characteristics are missing in the database");
                return;
            }
            values.insert(values.end(), {Int(key), Int(characteristic)});
        }
        InsertRows(*this, "INSERT OR IGNORE INTO Preset_Characteristics (preset_key, characteristic_key) VALUES ",
                   "(?,?)", 2, values);
    }
}

void PresetBrowserModel::DeletePreset(int64_t key, bool useTransaction)
{
    if (!IsOpen())
        return;
    std::unique_ptr<ScopedTransaction> transaction;
    if (useTransaction)
        transaction = std::make_unique<ScopedTransaction>(*mDatabase);
    // The rows that refer to the preset go before the preset itself, so at no point does a link
    // remain to a deleted row.
    Run("DELETE FROM Preset_Characteristics WHERE preset_key =?", {Int(key)});
    Run("DELETE FROM Preset_Metadata WHERE preset_key =?", {Int(key)});
    Run("DELETE FROM Preset_ProductIds WHERE preset_key =?", {Int(key)});
    Run("DELETE FROM Preset_Tags_V2 WHERE preset_key = ?", {Int(key)});
    Run("DELETE FROM Preset_Id WHERE key_id =?", {Int(key)});
    if (transaction)
        transaction->Commit();
}

void PresetBrowserModel::SetFavorite(int64_t key, bool favorite)
{
    Run("UPDATE Preset_Id SET favorite = ? WHERE key_id = ?", {Flag(favorite), Int(key)});
}

void PresetBrowserModel::SetFavorites(const std::vector<int64_t>& keys, bool favorite)
{
    if (keys.empty())
        return;
    std::string sql = "UPDATE Preset_Id SET favorite = ? WHERE key_id IN ( ";
    std::vector<Value> values{Flag(favorite)};
    // One placeholder per key: three keys give "( ?,?,? )" and four bound values, the flag being
    // the first.
    for (size_t i = 0; i < keys.size(); ++i) {
        sql += i == 0 ? "?" : ",?";
        values.push_back(Int(keys[i]));
    }
    Run(sql + " )", values);
}

bool PresetBrowserModel::ChangeFilePath(const std::string& oldPath, const std::string& newPath)
{
    // True means that the statement ran, not that a row changed; an old path that is not stored
    // also returns true. Paths are compared as text, so it must be spelled as in the table.
    return Run("UPDATE Preset_Id SET file_path = ? WHERE file_path = ?", {Text(newPath), Text(oldPath)}) ==
           Database::kOk;
}

void PresetBrowserModel::RenamePreset(const std::string& oldPath, const std::string& newName,
                                      const std::string& newPath)
{
    Run("UPDATE Preset_Id SET name = ?, file_path = ? WHERE file_path = ?", {Text(newName), Text(newPath), Text(oldPath)});
}

void PresetBrowserModel::RenamePack(const std::string& oldName, const std::string& newName)
{
    // Packs are matched by name alone, so a factory pack and a user pack that share the name are
    // both renamed.
    Run("UPDATE Packs SET name=? WHERE name=?", {Text(newName), Text(oldName)});
}

std::string PresetBrowserModel::MakeRelativePath(const std::string& path) const
{
    const std::string weak = GetNormalizedPath(path, false);
    const std::string folder = GetNormalizedPath(mPresetsFolder.string(), true);
    // The folder's length is cut off the front without comparing the two texts, so the path has to
    // lie inside the presets folder. A path shorter than the folder gives an empty text.
    if (weak.size() < folder.size())
        return {};
    return weak.substr(folder.size());
}

std::vector<std::string> PresetBrowserModel::GetSubtypesOfType(const std::string& type, int32_t productId)
{
    // The product decides only whether the effect or the instrument vocabulary is used; the
    // database query below does not filter by it.
    const TaxonomyMap& table = IsEffectProduct(ProductTableId(productId)) ? GetEffectTypeTable()
                                                                          : GetInstrumentTypeTable();
    std::vector<std::string> names;
    // The subtypes that presets of any product use, then those the
    // vocabulary adds.
    const std::string typeKey = GetTypeV2Key(type);
    if (!typeKey.empty())
        Run("SELECT DISTINCT(st.name) FROM Subtypes_V2 st  INNER JOIN Preset_Id pi ON pi.subtype_v2 = st.key_id  "
            "INNER JOIN Types_V2 t ON t.key_id = st.type_key  WHERE t.key_id = ?  AND st.name != ''",
            {Int(std::atoll(typeKey.c_str()))}, [&names](const Database::Row& row) {
                for (int i = 0; i < row.ColumnCount(); ++i)
                    if (!row.IsNull(i))
                        names.push_back(row.GetText(i));
                return true;
            });
    // If the presets use "Pluck" and "Bass" and the vocabulary lists "Pluck" and "Arp", only "Arp"
    // is added, and the sorted result is "Arp", "Bass", "Pluck".
    const auto found = table.find(type);
    if (found != table.end())
        for (const std::string& subtype : found->second)
            if (std::find(names.begin(), names.end(), subtype) == names.end())
                names.push_back(subtype);
    std::stable_sort(names.begin(), names.end());
    return names;
}

void PresetBrowserModel::DeleteRowsNotIn(const std::string& table, const std::string& referenceColumn,
                                         const std::string& referenceTable, const std::string& extraCondition,
                                         const std::string& column)
{
    // Table and column names cannot be bound, so they are joined into the text and must come from
    // the code, not from user input. An empty column stands for key_id. If the reference table has
    // no rows, NOT IN holds for each row, and the whole table is cleared as far as the extra
    // condition allows.
    std::string sql = "DELETE FROM " + table + " WHERE " + (column.empty() ? std::string("key_id") : column) +
                      " NOT IN (SELECT DISTINCT " + referenceColumn + " FROM " + referenceTable + ")";
    if (!extraCondition.empty())
        sql += " AND " + extraCondition;
    Run(sql);
}

void PresetBrowserModel::DeleteUnreferencedRows(bool useTransaction)
{
    if (!IsOpen())
        return;
    std::unique_ptr<ScopedTransaction> transaction;
    if (useTransaction)
        transaction = std::make_unique<ScopedTransaction>(*mDatabase);
    // Unused packs are removed only if they are not factory packs, which stay listed even without
    // a preset.
    DeleteRowsNotIn("Packs", "pack", "Preset_Id", "factory = 0", "");
    DeleteRowsNotIn("Types", "type", "Preset_Id", "", "");
    DeleteRowsNotIn("Types_V2", "type_v2", "Preset_Id", "", "");
    DeleteRowsNotIn("Subtypes_V2", "subtype_v2", "Preset_Id", "", "");
    DeleteRowsNotIn("Sound_designers", "sound_designer", "Preset_Id", "", "");
    DeleteRowsNotIn("Artists", "artist", "Preset_Id", "", "");
    DeleteRowsNotIn("Characteristics", "characteristic_key", "Preset_Characteristics", "", "");
    // Has to follow the line above: a group whose last characteristic was just deleted is then
    // found unused in the same pass.
    DeleteRowsNotIn("Characteristics_Types", "type_key", "Characteristics", "", "");
    // Tag links are checked against the tags here, which clears what DeleteNonDefaultTags leaves
    // behind. Links of a deleted preset are removed by DeletePreset.
    DeleteRowsNotIn("Preset_Tags_V2", "key_id", "Tags_V2", "", "tag_key");
    DeleteRowsNotIn("Preset_Metadata", "key_id", "Preset_Id", "", "preset_key");
    DeleteRowsNotIn("Preset_Characteristics", "key_id", "Preset_Id", "", "preset_key");
    DeleteRowsNotIn("Preset_ProductIds", "key_id", "Preset_Id", "", "preset_key");
    DeleteRowsNotIn("Variations", "key_id", "Instruments", "", "instrument_id");
    if (transaction)
        transaction->Commit();
}

// ---- tags ----

std::vector<PresetTag> PresetBrowserModel::GetTags(bool menuOnly)
{
    Readers::TagRows record;
    if (IsOpen())
        Rows(
                         std::string("SELECT name, display_name, color FROM Tags_V2 ") +
                             (menuOnly ? "WHERE show_in_menu = 1 " : "") + "ORDER BY idx",
                         {}, &Readers::ReadTagMenuRows, &record, &record.rowError);
    std::vector<PresetTag> tags;
    tags.reserve(7);
    for (auto& [name, display, colour] : record.rows)
        tags.push_back({name, display, colour});
    return tags;
}

void PresetBrowserModel::DeleteNonDefaultTags()
{
    std::string names;
    // The separator carries the inner quotes and the statement the outer ones: two palette names a
    // and b become 'a', 'b'. The names are part of the SQL text instead of being bound, hence the
    // escaping.
    for (const DefaultTagColour& tag : kDefaultTagPalette)
        names += (names.empty() ? "" : "', '") + Database::EscapeString(tag.name);
    Run("DELETE FROM Tags_V2 WHERE name NOT IN ('" + names + "')");
}

std::vector<std::string> PresetBrowserModel::GetTagsOfPreset(const std::string& path)
{
    std::vector<std::string> names;
    Run("SELECT t.name FROM Tags_V2 t INNER JOIN Preset_Tags_V2 pt ON pt.tag_key = t.key_id INNER JOIN Preset_Id pi "
        "ON pi.key_id = pt.preset_key WHERE pi.file_path = ?",
        {Text(path)}, [&names](const Database::Row& row) {
            for (int i = 0; i < row.ColumnCount(); ++i)
                if (!row.IsNull(i))
                    names.push_back(row.GetText(i));
            return true;
        });
    return names;
}

std::set<std::string> PresetBrowserModel::GetTagsOfPresets(const std::vector<std::string>& paths)
{
    std::string sql =
        "SELECT DISTINCT t.name FROM Tags_V2 t INNER JOIN Preset_Tags_V2 pt ON pt.tag_key = t.key_id INNER JOIN "
        "Preset_Id pi ON pi.key_id = pt.preset_key WHERE pi.file_path IN (";
    std::vector<Value> values;
    // At least one placeholder is written, so an empty list of paths searches for a single empty
    // path instead of producing an empty pair of brackets. DISTINCT and the set give a tag shared
    // by several presets once.
    for (size_t i = 0; i < std::max<size_t>(paths.size(), 1); ++i) {
        sql += i == 0 ? "?" : ", ?";
        values.push_back(Text(paths.empty() ? std::string() : paths[i]));
    }
    Readers::NameSet record;
    if (IsOpen())
        Rows(sql + ")", values, &Readers::ReadNameSet, &record, &record.rowError);
    return std::move(record.names);
}

std::string PresetBrowserModel::GetTagKey(const std::string& name)
{
    return name.empty() ? std::string() : QueryText("SELECT key_id FROM Tags_V2 WHERE name = ?", {Text(name)});
}

std::string PresetBrowserModel::GetTagNameFromDisplayName(const std::string& displayName)
{
    return displayName.empty() ? std::string()
                               : QueryText("SELECT name FROM Tags_V2 WHERE display_name = ?", {Text(displayName)});
}

void PresetBrowserModel::InsertTag(const std::string& name, const std::string& displayName, int32_t index,
                                   bool shownInMenu, const std::string& colour)
{
    // A plain insert without OR IGNORE: if the table refuses the row, the statement counts as
    // failed instead of passing silently.
    Run("INSERT INTO Tags_V2 (name, display_name, idx, show_in_menu, color) VALUES (?, ?, ?, ?, ?)",
        {Text(name), Text(displayName), Int(index), Flag(shownInMenu), Text(colour)});
}

void PresetBrowserModel::UpdateTag(int64_t key, const std::string& name, const std::string& displayName,
                                   int32_t index, bool shownInMenu, const std::string& colour)
{
    // The row is addressed by its key, so a tag can be renamed without losing the presets linked
    // to it.
    Run("UPDATE Tags_V2 SET name = ?, display_name = ?, idx = ?, show_in_menu = ?, color = ? WHERE key_id = ?",
        {Text(name), Text(displayName), Int(index), Flag(shownInMenu), Text(colour), Int(key)});
}

void PresetBrowserModel::SetTagShownInMenu(int64_t key, bool shown)
{
    Run("UPDATE Tags_V2 SET show_in_menu = ? WHERE key_id = ?", {Flag(shown), Int(key)});
}

// ---- playlists and songs ----

std::vector<std::string> PresetBrowserModel::GetPlaylistNames(int32_t instrumentKey)
{
    std::vector<std::string> names;
    Run("SELECT name FROM Playlists_V2 WHERE instrument_key = ? ORDER BY idx", {Int(instrumentKey)},
        [&names](const Database::Row& row) {
            names.push_back(row.GetText(0));
            return true;
        });
    return names;
}

void PresetBrowserModel::AddPlaylist(const std::string& name, int32_t instrumentKey, int32_t index)
{
    // When the insert is ignored because the playlist exists, its index and time of last change
    // stay as they were; TouchPlaylist is the method that moves the time on.
    Run("INSERT OR IGNORE INTO Playlists_V2 (name, instrument_key, idx, last_change) VALUES (?, ?, ?, ?)",
        {Text(name), Int(instrumentKey), Int(index), Int(static_cast<int64_t>(NowSeconds()))});
}

void PresetBrowserModel::TouchPlaylist(const std::string& name)
{
    // Matches by name only, so playlists of that name under different instrument keys are all
    // marked as changed.
    Run("UPDATE Playlists_V2 SET last_change = ? WHERE name = ?", {Text(std::to_string(NowSeconds())), Text(name)});
}

std::string PresetBrowserModel::GetPlaylistKey(const std::string& name, int32_t instrumentKey)
{
    return QueryText("SELECT key_id FROM Playlists_V2 WHERE name = ? AND instrument_key = ?",
                     {Text(name), Int(instrumentKey)});
}

void PresetBrowserModel::DeletePlaylist(int64_t playlistKey)
{
    // The songs and preset entries refer to the playlist by its key and are deleted with it. The
    // three statements open no transaction of their own; a caller that needs them to succeed
    // together wraps the call in one.
    Run("DELETE FROM Playlists_V2 WHERE key_id = ?", {Int(playlistKey)});
    Run("DELETE FROM Playlist_Songs WHERE playlist_key = ?", {Int(playlistKey)});
    ClearPlaylistItems(playlistKey);
}

void PresetBrowserModel::ClearPlaylistItems(int64_t playlistKey)
{
    Run("DELETE FROM Playlist_Presets WHERE playlist_key = ?", {Int(playlistKey)});
}

void PresetBrowserModel::AddSong(int64_t playlistKey, const std::string& name, int32_t index)
{
    Run("INSERT OR IGNORE INTO Playlist_Songs (playlist_key, name, idx) VALUES (?, ?, ?)",
        {Int(playlistKey), Text(name), Int(index)});
}

void PresetBrowserModel::SetSongIndex(int64_t playlistKey, const std::string& name, int32_t index)
{
    Run("UPDATE Playlist_Songs SET idx = ? WHERE playlist_key = ? AND name = ?",
        {Int(index), Int(playlistKey), Text(name)});
}

std::string PresetBrowserModel::GetSongKey(int64_t playlistKey, const std::string& name)
{
    // Song names are looked up within one playlist, so the same name in another playlist does not
    // match.
    return name.empty() ? std::string()
                        : QueryText("SELECT key_id FROM Playlist_Songs WHERE playlist_key = ? AND name = ?",
                                    {Int(playlistKey), Text(name)});
}

bool PresetBrowserModel::SongExists(const std::string& playlistName, int32_t instrumentKey,
                                    const std::string& songName)
{
    // Finds the playlist by name and instrument key in the same query, so the caller needs no
    // playlist key; an unknown playlist gives false just as an unknown song does.
    return !QueryText("SELECT ps.key_id FROM Playlist_Songs ps INNER JOIN Playlists_V2 p ON p.key_id = "
                      "ps.playlist_key WHERE p.name = ?  AND p.instrument_key = ?  AND ps.name = ?",
                      {Text(playlistName), Int(instrumentKey), Text(songName)})
                .empty();
}

void PresetBrowserModel::RenameSong(int64_t playlistKey, const std::string& oldName, const std::string& newName)
{
    Run("UPDATE Playlist_Songs SET name = ? WHERE name = ?   AND playlist_key = ?",
        {Text(newName), Text(oldName), Int(playlistKey)});
}

std::string PresetBrowserModel::GetPlaylistNameOfUuid(const std::string& uuid, int32_t instrumentKey)
{
    // The uuid belongs to an entry of a playlist, and the join leads from there to the playlist's
    // name. The result is empty if the entry exists only under another instrument key.
    return QueryText("SELECT p.name  FROM Playlists_V2 p  INNER JOIN Playlist_Presets pp ON pp.playlist_key = "
                     "p.key_id  WHERE pp.uuid  = ?    AND p.instrument_key = ?",
                     {Text(uuid), Int(instrumentKey)});
}

}  // namespace Korvane::JuceKorvaneLib
