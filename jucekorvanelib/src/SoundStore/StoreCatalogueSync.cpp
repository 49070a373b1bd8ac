// The store tables of the preset database, written from the pack records and
// read back as the short records of the lists and the record of the shown pack.
#include <algorithm>
#include <charconv>
#include <map>
#include <optional>
#include <set>
#include <sstream>

#include <boost/date_time/gregorian/gregorian.hpp>

#include "basictools/Log.h"
#include "basictools/Timing.h"
#include "jucekorvanelib/Preset/ProductTable.h"
#include "jucekorvanelib/PresetBrowser/Database.h"
#include "jucekorvanelib/PresetBrowser/PresetBrowserModel.h"
#include "jucekorvanelib/PresetBrowser/PresetDatabaseIndex.h"
#include "jucekorvanelib/PresetBrowser/PresetDatabaseScanner.h"
#include "jucekorvanelib/PresetBrowser/PresetListQuery.h"
#include "jucekorvanelib/SoundStore/SoundStoreController.h"
#include "jucekorvanelib/SoundStore/StoreCatalogueText.h"

namespace Korvane::JuceKorvaneLib {

namespace {

using Value = Database::Value;

// Tag that the log lines of the synchronisation share; the genre and demo-song warnings and the
// lookups further down log under "database" instead.
constexpr const char* kSyncLog = "soundstore";

// Widens its argument to int64_t before wrapping it, so a 32-bit product id and a 0/1 flag are
// bound as the same kind of value.
Value Int(int64_t value)
{
    return Value{value};
}

// Used for the log lines of a run: the ids 3 and 7 become "3 7", and an empty list gives an empty
// text.
std::string JoinIds(const std::vector<int32_t>& ids)
{
    std::string text;
    for (int32_t id : ids)
        text += (text.empty() ? "" : " ") + std::to_string(id);
    return text;
}

// The columns of one pack row, in the order of kPackColumns.
std::vector<Value> PackValues(const PurchasablePackInfo& pack)
{
    // A hash that was not computed is replaced by 0, the same number as kNoStoredHash, so whatever
    // the field holds in that case never reaches the table.
    const int64_t hash = pack.hashComputed ? pack.hash : 0;
    // The hash must stay the last value: SyncPurchasablePacks overwrites values.back() to hold it
    // back, and later takes it from the same place to store it. A column added in the middle has
    // to go to the same position in kPackColumns, because the values are bound by position and a
    // swap would put one field into another's column without an error.
    return {Int(pack.productId),
            Int(SoundStoreController::kInstrumentId),
            Value{pack.name},
            Value{pack.baseline},
            Value{pack.description},
            Value{boost::gregorian::to_iso_extended_string(pack.issuedOn)},
            Value{pack.price},
            Value{pack.basePrice},
            Int(pack.isFree ? 1 : 0),
            Int(pack.isCurrentlyFree ? 1 : 0),
            Int(pack.presetCount),
            Value{pack.iconsFolder},
            Value{StoreCatalogueText::FormatParents(pack.parents)},
            Value{pack.discount},
            Int(pack.owned ? 1 : 0),
            Value{pack.soundDesigner},
            Int(hash)};
}

// The UPDATE and the INSERT are both built from this list. The columns is_new and in_cart are read
// elsewhere but left out here, so updating a pack keeps its new mark and its place in the cart.
constexpr const char* kPackColumns[] = {"product_id", "instrument_id", "name",          "baseline",
                                        "description", "issued_on",    "price",         "base_price",
                                        "is_free",     "is_currently_free", "preset_count", "icons_folder",
                                        "parents",     "discount",     "owned",         "sound_designer",
                                        "hash"};

// Runs the statements of one synchronisation: a failed statement is logged
// and counted, and the run goes on with the next one.
class Writer
{
public:
    // Keeps a reference, so the database must outlive the writer.
    explicit Writer(Database& db) : mDb(db) {}
    // The result tells about this one statement, while the failure count lets a caller judge a
    // whole group: it notes Failures() before the group and compares afterwards. Rows of a SELECT
    // go to the reader; for other statements it can be left out.
    bool Run(const std::string& sql, const std::vector<Value>& values, const Database::RowReader& reader = {})
    {
        if (mDb.Execute(sql, values, reader) == Database::kOk)
            return true;
        CLog::Log(kSyncLog, kLogError, "Store statement failed: ", mDb.GetLastErrorMessage());
        ++mFailures;
        return false;
    }
    int Failures() const { return mFailures; }

    // The key of the row whose column holds value, inserted with the given
    // columns when there is none; an existing row is never updated. Empty
    // when there is still none.
    std::string GetOrInsertKeyId(const std::string& table, const std::string& column, const std::string& value,
                                 const std::vector<std::pair<std::string, std::string>>& columns)
    {
        // The key stays text, as it may be bound again as a text column value, such as the
        // genre_id of a new sub-genre. Callers turn it into a number only for the link tables.
        std::string key;
        // Table and column names cannot be bound as parameters, so they are joined into the
        // statement and have to be names fixed in the code; the value itself is bound.
        const std::string select = "SELECT key_id FROM " + table + " WHERE " + column + " = ?";
        const auto read = [&key](const Database::Row& row) {
            key = row.GetText(0);
            return true;
        };
        Run(select, {Value{value}}, read);
        // With an empty column list the method is a plain lookup and inserts nothing.
        if (key.empty() && !columns.empty())
        {
            std::string names;
            std::string marks;
            std::vector<Value> values;
            // Builds names and marks side by side with the values. For a sub-genre the statement
            // ends up as "(name, genre_id) VALUES (?, ?)" with two bound texts.
            for (const auto& [name, text] : columns)
            {
                names += (names.empty() ? "" : ", ") + name;
                marks += marks.empty() ? "?" : ", ?";
                values.emplace_back(text);
            }
            Run("INSERT OR IGNORE INTO " + table + " (" + names + ") VALUES (" + marks + ")", values);
            // The row is selected again rather than its key being taken from the insert, because
            // an ignored insert creates no row and so has no new key to give.
            Run(select, {Value{value}}, read);
        }
        return key;
    }

private:
    Database& mDb;
    int mFailures = 0;
};

// The pack's preview names and preset names.
void AddPackPresetNames(Writer& writer, const PurchasablePackInfo& pack)
{
    const Value id = Int(pack.productId);
    const Value iid = Int(SoundStoreController::kInstrumentId);
    for (const std::string& name : pack.previewPresetNames)
        writer.Run("INSERT OR IGNORE INTO Purchasable_Packs_Preview (product_id, instrument_id, name) VALUES (?, ?, ?)",
                   {id, iid, Value{name}});
    for (const std::string& name : pack.presetNames)
        writer.Run("INSERT OR IGNORE INTO Purchasable_Packs_Presets (product_id, name) VALUES (?, ?)", {id, Value{name}});
}

// The pack's sub-genre links (genres and sub-genres made when new); true
// when one was written.
bool AddPackGenres(Writer& writer, const PurchasablePackInfo& pack)
{
    // A pack without genres is logged but is not a failed statement, so it does not raise the
    // failure count and the pack's hash is still stored afterwards.
    if (pack.genres.empty())
    {
        CLog::Log("database", kLogWarning, "No genre found for the preset pack ", pack.name, " (product ID: ",
                  pack.productId, ")");
        return false;
    }
    const Value id = Int(pack.productId);
    bool added = false;
    for (const auto& [genre, subGenres] : pack.genres)
    {
        // A pack is linked to sub-genres and reaches its genre through them. A genre without
        // sub-genres therefore gives nothing to link, and it is skipped before a Genres row would
        // be made for it.
        if (subGenres.empty())
        {
            CLog::Log("database", kLogWarning, "No subgenre found for the genre ", genre, " from the preset pack ",
                      pack.name, " (product ID : ", pack.productId, ")");
            continue;
        }
        // The genre comes first because its key is written into the genre_id of a new sub-genre.
        const std::string genreId = writer.GetOrInsertKeyId("Genres", "name", genre, {{"name", genre}});
        if (genreId.empty())
            continue;
        for (const std::string& sub : subGenres)
        {
            // The lookup goes by the sub-genre's name alone. A name already stored keeps the genre
            // it was first stored with, even when this pack lists it under another one.
            const std::string subId =
                writer.GetOrInsertKeyId("SubGenres", "name", sub, {{"name", sub}, {"genre_id", genreId}});
            // An empty key would make std::stoll throw, which would leave the whole
            // synchronisation; skipping the link lets the other ones be written.
            if (subId.empty())
                continue;
            writer.Run(std::string(StoreCatalogueText::kInsertPackSubgenres) + " (?, ?)",
                       {id, Int(std::stoll(subId))});
            added = true;
        }
    }
    return added;
}

// The pack's demo-song links (songs made when new); true when one was
// written.
bool AddPackDemoSongs(Writer& writer, const PurchasablePackInfo& pack)
{
    // Like missing genres, missing songs give a warning and leave the failure count as it is.
    if (pack.demoSongs.empty())
    {
        CLog::Log("database", kLogWarning, "No demo song found for the preset pack ", pack.name, " (product ID: ",
                  pack.productId, ")");
        return false;
    }
    const Value id = Int(pack.productId);
    bool added = false;
    for (const DemoSong& song : pack.demoSongs)
    {
        // The texts of a song: its address, title, file and description.
        const std::string& url = song.mTexts[0];
        // A song is recognised by its address, so packs that share a song share one row. The
        // title, file and description are written when the row is made and stay as they are when a
        // later pack brings other texts for the same address.
        const std::string songId = writer.GetOrInsertKeyId(
            "Demo_Songs", "url", url,
            {{"title", song.mTexts[1]}, {"file", song.mTexts[2]}, {"description", song.mTexts[3]}, {"url", url}});
        // Guards std::stoll below, which throws on an empty text.
        if (songId.empty())
            continue;
        writer.Run(std::string(StoreCatalogueText::kInsertPackDemoSongs) + " (?, ?)",
                   {id, Int(std::stoll(songId))});
        added = true;
    }
    return added;
}

// A written pack's companion rows, made again: its preview and preset
// names, and (for an updated pack, whose old links go first) its genre and
// demo-song links.
void WriteCompanions(Writer& writer, const PurchasablePackInfo& pack, bool updated)
{
    const Value id = Int(pack.productId);
    const Value iid = Int(SoundStoreController::kInstrumentId);
    // Preview and preset names are cleared for new packs too, so rows left under the same product
    // id do not mix with the names inserted next.
    writer.Run("DELETE FROM Purchasable_Packs_Preview WHERE product_id=? AND instrument_id=?", {id, iid});
    writer.Run("DELETE FROM Purchasable_Packs_Presets WHERE product_id=?", {id});
    AddPackPresetNames(writer, pack);
    if (updated)
        writer.Run("DELETE FROM Purchasable_Packs_SubGenres WHERE product_id=?", {id});
    AddPackGenres(writer, pack);
    AddPackDemoSongs(writer, pack);
}

// The stored hash of a pack whose row must be written again at the next run:
// its hash was not computed, or its companion rows are not all written.
constexpr int64_t kNoStoredHash = 0;

// A row of (product_id, hash): the stored hash of that pack, none for
// kNoStoredHash.
bool ReadPackHashes(const Database::Row& row, std::map<int32_t, std::optional<int64_t>>& hashes)
{
    if (row.ColumnCount() >= 2)
    {
        // NULL is treated like 0, so a row that never received a hash is also written again.
        const int64_t hash = row.IsNull(1) ? kNoStoredHash : row.GetInt(1);
        hashes[static_cast<int32_t>(row.GetInt(0))] =
            hash == kNoStoredHash ? std::nullopt : std::optional<int64_t>(hash);
    }
    return true;
}

// A row of (count, pack name): the count of that pack's presets the library
// holds, for a pack the store knows; other names are left alone.
bool ReadLibraryPresetCounts(const Database::Row& row,
                             std::unordered_map<std::string, PurchasablePackShortInfo>& packs)
{
    if (row.ColumnCount() < 2 || row.IsNull(1))
        return true;
    if (const auto it = packs.find(row.GetText(1)); it != packs.end())
        it->second.installedPresetCount = static_cast<int32_t>(row.GetInt(0));
    return true;
}

} // namespace

// Compares the list with the stored hashes and splits it into packs to delete, update and add; a
// pack whose stored hash equals its new one costs no write. Pack rows are committed first,
// companion rows and hashes after them. Callers pass the full catalogue, since a stored pack of
// this instrument that is not in the list is deleted: an empty list removes them all. A false
// result does not mean that nothing was written.
bool SoundStoreController::SyncPurchasablePacks(const std::vector<PurchasablePackInfo>& packs)
{
    Database* db = GetDatabase();
    if (db == nullptr)
        return false;
    // Writing into a transaction that another caller holds open would leave
    // the rows to that caller's commit or rollback: the run waits for a
    // transaction of its own instead.
    ScopedTransaction transaction(*db);
    if (!transaction.IsActive())
    {
        CLog::Log(kSyncLog, kLogError, "Store tables not synchronised: no transaction could begin");
        return false;
    }
    Writer writer(*db);
    const Value iid = Int(kInstrumentId);

    // Read before anything is changed, since both the deletions and the choice between update and
    // insert depend on what the table held at the start.
    std::map<int32_t, std::optional<int64_t>> stored;
    writer.Run("SELECT product_id, hash FROM Purchasable_Packs WHERE instrument_id=?", {iid},
               [&stored](const Database::Row& row) { return ReadPackHashes(row, stored); });

    // These are pointers into packs, which stays unchanged for the whole call; copying the records
    // is not needed.
    std::vector<const PurchasablePackInfo*> updates;
    std::vector<const PurchasablePackInfo*> additions;
    std::set<int32_t> listed;
    for (const PurchasablePackInfo& pack : packs)
    {
        // For a pack listed twice the first entry counts and later ones are dropped, even if their
        // data differ.
        if (!listed.insert(pack.productId).second)
            continue; // a pack listed twice is written once
        if (!pack.hashComputed)
            CLog::Log(kSyncLog, kLogWarning, "Hash not computed for Preset Pack ", pack.name);
        // Worked cases: stored hash 42 and new hash 42 is left alone; 42 against 43 is an update;
        // a stored 0 has become an empty optional and is an update whatever the new hash is; an id
        // that is not stored is an addition. A pack without a computed hash is updated on every
        // run, as there is nothing to compare.
        const auto found = stored.find(pack.productId);
        if (found == stored.end())
            additions.push_back(&pack);
        else if (!pack.hashComputed || !found->second || pack.hash != *found->second)
            updates.push_back(&pack);
    }

    std::vector<int32_t> deleted;
    // The ids come out in ascending order, as the map is sorted by id.
    for (const auto& [id, hash] : stored)
        if (listed.count(id) == 0)
            deleted.push_back(id);
    if (!deleted.empty())
    {
        CLog::Log(kSyncLog, kLogNotice, "Delete packs ", JoinIds(deleted));
        for (int32_t id : deleted)
        {
            // The preview rows carry the instrument id as well, so both statements touch this
            // instrument's rows only.
            writer.Run("DELETE FROM Purchasable_Packs_Preview WHERE instrument_id=? AND product_id=?", {iid, Int(id)});
            writer.Run("DELETE FROM Purchasable_Packs WHERE instrument_id=? AND product_id=?", {iid, Int(id)});
        }
    }

    std::string assignments;
    std::string marks;
    // Gives "product_id=?,instrument_id=?,..." for the UPDATE and "?,?,..." for the INSERT, with
    // as many marks as kPackColumns has entries.
    for (const char* column : kPackColumns)
    {
        assignments += std::string(assignments.empty() ? "" : ",") + column + "=?";
        marks += marks.empty() ? "?" : ",?";
    }
    // A written pack row carries no hash (kNoStoredHash) until all its
    // companion rows are written: a pack whose companions fail (or are cut off) is written
    // again at the next run instead of staying without them.
    std::vector<const PurchasablePackInfo*> written;
    std::vector<int32_t> ids;
    for (const PurchasablePackInfo* pack : updates)
        ids.push_back(pack->productId);
    if (!ids.empty())
        CLog::Log(kSyncLog, kLogNotice, "Update packs ", JoinIds(ids));
    for (const PurchasablePackInfo* pack : updates)
    {
        // The bound values follow the order of the marks: the columns of the SET part, then the
        // product id and the instrument id once more for the WHERE part.
        std::vector<Value> values = PackValues(*pack);
        // Overwrites the hash, the last value, so that the row counts as unfinished until the
        // companion loop below has run for it.
        values.back() = Int(kNoStoredHash);
        values.push_back(Int(pack->productId));
        values.push_back(iid);
        // Only a pack whose row was written goes on to the companion step; a failed one keeps its
        // old row and old hash and is tried again at the next run.
        if (writer.Run("UPDATE Purchasable_Packs SET " + assignments + " WHERE product_id=? AND instrument_id=?",
                       values))
            written.push_back(pack);
    }
    // Marks the border in written: entries before it are updated packs, entries from it on are
    // added ones. It has to be taken here, before the additions are appended.
    const size_t updated = written.size();
    ids.clear();
    for (const PurchasablePackInfo* pack : additions)
        ids.push_back(pack->productId);
    if (!ids.empty())
        CLog::Log(kSyncLog, kLogNotice, "Add packs ", JoinIds(ids));
    std::string columns;
    for (const char* column : kPackColumns)
        columns += std::string(columns.empty() ? "" : ",") + column;
    for (const PurchasablePackInfo* pack : additions)
    {
        std::vector<Value> values = PackValues(*pack);
        // As for the updates, the row starts without a hash.
        values.back() = Int(kNoStoredHash);
        if (writer.Run("INSERT OR IGNORE INTO Purchasable_Packs (" + columns + ",buy_url) VALUES (" + marks + ",'')",
                       values))
            written.push_back(pack);
    }
    // The pack rows are kept whatever happens to their companion rows.
    transaction.CommitAndBegin();

    // With two updated and three added packs, updated is 2: the entries 0 and 1 have their old
    // genre links removed first, the entries 2 to 4 do not.
    for (size_t i = 0; i < written.size(); ++i)
    {
        // The count covers the whole run, so earlier failures must be set aside: just an increase
        // during this pack's companions keeps its hash back.
        const int before = writer.Failures();
        WriteCompanions(writer, *written[i], i < updated);
        // This update ends the work on a pack. A hash that was not computed is written as 0 again,
        // so the pack stays due for the next run.
        if (writer.Failures() == before)
            writer.Run("UPDATE Purchasable_Packs SET hash=? WHERE product_id=? AND instrument_id=?",
                       {PackValues(*written[i]).back(), Int(written[i]->productId), iid});
    }
    // The commit comes before the failure count is looked at, so a run with some failed statements
    // still keeps the rows that succeeded.
    const bool committed = transaction.Commit();
    return committed && writer.Failures() == 0;
}

// Rebuilds the records in two steps: the store table fills the map, then the library's counts are
// added to the entries found there. The order matters, as the second query looks packs up by name
// and creates none. Without a database the map is left empty.
void SoundStoreController::LoadPresetPackShortInfos()
{
    // While this is set, GetPresetPackShortInfo answers with an empty record instead of reading a
    // half-filled map.
    mUpdatingShortInfos = true;
    mShortInfos.clear();
    if (Database* db = GetDatabase())
    {
        const Value iid = Int(kInstrumentId);
        // The count is raised to at least 0 because a negative one would turn into a huge size_t
        // and make reserve throw.
        mShortInfos.reserve(static_cast<size_t>(
            std::max(0, db->ExecuteInt("SELECT COUNT(*) FROM Purchasable_Packs WHERE instrument_id = ?", {iid}))));
        db->Execute("SELECT name, price, base_price, is_free, is_currently_free, preset_count, icons_folder, "
                    "product_id, baseline, discount, is_new, in_cart FROM Purchasable_Packs WHERE instrument_id = ?",
                    {iid}, [this](const Database::Row& row) {
                        PurchasablePackShortInfo info;
                        info.name = row.GetText(0);
                        info.price = row.GetText(1);
                        info.basePrice = row.GetText(2);
                        info.isFree = row.GetText(3) == "1";
                        info.isCurrentlyFree = row.GetText(4) == "1";
                        info.presetCount = static_cast<int32_t>(row.GetInt(5));
                        info.iconsFolder = row.GetText(6);
                        info.productId = static_cast<int32_t>(row.GetInt(7));
                        info.baseline = row.GetText(8);
                        info.discount = row.GetText(9);
                        info.isNew = row.GetText(10) == "1";
                        info.inCart = row.GetText(11) == "1";
                        // The key is copied from the name before the record is moved, since the
                        // map's pair builds its key first. When two rows share a name, emplace
                        // keeps the first record.
                        mShortInfos.emplace(info.name, std::move(info));
                        return true;
                    });
        // Counts the presets per library pack, restricted to factory packs whose name also occurs
        // in the store table; pack names are the link between the two sides.
        db->Execute("SELECT COUNT(preset.key_id), pack.name FROM Preset_Id preset INNER JOIN Packs pack ON "
                    "pack.key_id = preset.pack INNER JOIN Purchasable_Packs pp ON pp.name = pack.name WHERE "
                    "pack.factory = 1 GROUP BY preset.pack",
                    {}, [this](const Database::Row& row) { return ReadLibraryPresetCounts(row, mShortInfos); });
    }
    mUpdatingShortInfos = false;
}

// Returns a copy, so the caller's record stays valid when the map is rebuilt. A default record
// with an empty name stands for both "loading" and "unknown"; just the log line tells them apart.
PurchasablePackShortInfo SoundStoreController::GetPresetPackShortInfo(const std::string& name) const
{
    if (mUpdatingShortInfos)
    {
        CLog::Log("database", kLogWarning, "GetPresetPackShortInfo during update for pack ", name);
        return {};
    }
    if (const auto it = mShortInfos.find(name); it != mShortInfos.end())
        return it->second;
    CLog::Log("database", kLogWarning, "No short info found for the preset pack ", name);
    return {};
}

// Fills mCurrentPack for mCurrentPackName. The pack query runs first because the preview names and
// the state are both looked up by the product id it delivers.
void SoundStoreController::InitCurrentPresetPackInfo()
{
    CTiming timing("[SoundStore] InitCurrentPresetPackInfo", kLogInfo, "timing");
    // Reset first, so a name the table does not hold leaves an empty record and not the data of
    // the pack shown before.
    mCurrentPack = PurchasablePackInfo();
    Database* db = GetDatabase();
    // This path fills in id, name and price alone; the other fields, the state included, keep
    // their defaults.
    if (db == nullptr || mCurrentPackName.empty())
    {
        // Without the store tables the pack table stands in.
        for (const PurchasablePackInfo& pack : mPacks)
            if (pack.name == mCurrentPackName)
            {
                mCurrentPack.productId = pack.productId;
                mCurrentPack.name = pack.name;
                mCurrentPack.price = pack.price;
            }
        return;
    }
    db->Execute("SELECT name, description, price, base_price, is_free, preset_count, icons_folder, product_id, "
                "parents, baseline, is_currently_free, discount, owned, sound_designer, issued_on FROM "
                "Purchasable_Packs WHERE name=? AND instrument_id = ?",
                {Value{mCurrentPackName}, Int(kInstrumentId)}, [this](const Database::Row& row) {
                    PurchasablePackInfo& pack = mCurrentPack;
                    pack.name = row.GetText(0);
                    pack.description = row.GetText(1);
                    pack.price = row.GetText(2);
                    pack.basePrice = row.GetText(3);
                    pack.isFree = row.GetText(4) == "1";
                    pack.presetCount = static_cast<int32_t>(row.GetInt(5));
                    pack.iconsFolder = row.GetText(6);
                    pack.productId = static_cast<int32_t>(row.GetInt(7));
                    pack.baseline = row.GetText(9);
                    pack.isCurrentlyFree = row.GetText(10) == "1";
                    pack.discount = row.GetText(11);
                    // Column 12 (owned) is the catalogue's own mark: the library
                    // list reads it from the table, the record leaves it unset.
                    pack.soundDesigner = row.GetText(13);
                    // Dates are stored as ISO text such as "2021-03-09", which from_simple_string
                    // accepts. An unset date was stored as "not-a-date-time", which it rejects by
                    // throwing, so the handler turns that text back into an unset date and logs
                    // any other one.
                    const std::string date = row.GetText(14);
                    try
                    {
                        pack.issuedOn = boost::gregorian::from_simple_string(date);
                    }
                    catch (const std::exception&)
                    {
                        if (date == "not-a-date-time")
                            pack.issuedOn = boost::gregorian::date(boost::date_time::not_a_date_time);
                        else
                            CLog::Log("database", kLogError, "Invalid value for the field 'issued_on' of the pack ",
                                      pack.productId, ": ", date, " is not a date.");
                    }
                    // The text has the form "12,Bass;15,Keys": split at the semicolons, then at
                    // the commas. Empty pieces, as from a doubled semicolon, are passed over.
                    pack.parents.clear();
                    std::stringstream parts(row.GetText(8));
                    for (std::string part; std::getline(parts, part, ';');)
                    {
                        if (part.empty())
                            continue;
                        // "<id>,<name>[,...]": the name is the second piece
                        // alone; a part without an id is dropped.
                        const size_t comma = part.find(',');
                        std::string name;
                        // For "12,Bass,x" the commas are at 2 and 7, so 4 characters from position
                        // 3 give "Bass". Without a second comma find returns npos, the length
                        // becomes very large and substr stops at the end of the text.
                        if (comma != std::string::npos)
                            name = part.substr(comma + 1, part.find(',', comma + 1) - (comma + 1));
                        try
                        {
                            // Without a comma substr(0, npos) is the whole part, so "12" gives the
                            // id 12 with an empty name. std::stoi throws when no number can be
                            // read or it does not fit an int, and that part alone is left out.
                            pack.parents.emplace_back(std::stoi(part.substr(0, comma)), std::move(name));
                        }
                        catch (const std::exception&)
                        {
                        }
                    }
                    // Sorting makes the order of the parents independent of the order in the
                    // stored text.
                    std::sort(pack.parents.begin(), pack.parents.end());
                    return true;
                });
    // Runs after the pack query, whose row supplies the product id. DISTINCT is needed because the
    // filter has no instrument, so a name stored for two instruments would come back twice.
    db->Execute("SELECT DISTINCT name FROM Purchasable_Packs_Preview WHERE product_id=?", {Int(mCurrentPack.productId)},
                [this](const Database::Row& row) {
                    if (!row.IsNull(0))
                        mCurrentPack.previewPresetNames.push_back(row.GetText(0));
                    return true;
                });
    mCurrentPack.state = mPackStates[mCurrentPack.productId];
}

namespace {

// "?,?,..." for the names, bound in order.
std::string Placeholders(const std::vector<std::string>& names, std::vector<Value>& values)
{
    std::string text;
    for (const std::string& name : names)
    {
        text += text.empty() ? "?" : ",?";
        values.emplace_back(name);
    }
    return text;
}

} // namespace

// Produces an extra result column and a WHERE text that must be used together, as the condition
// refers to the column by its name search_found. Five patterns are appended to values, and the
// marks sit in the column list; values for later parts of the statement therefore have to be added
// after this call.
void SoundStoreController::BuildPackSearchRanking(const std::string& search, const std::string& alias,
                                                 std::string& column, std::string& condition,
                                                 std::vector<Database::Value>& values)
{
    // The text is matched as it was typed: the wildcards of LIKE are
    // escaped; it is lowered as LOWER lowers the columns (ASCII letters).
    std::string pattern = "%";
    // The search "50%_A" becomes "%50\%\_a%", which finds the text "50%_a" anywhere in a column.
    // Bytes outside A to Z pass unchanged, so accented letters are matched in the case they were
    // typed.
    for (char c : search)
    {
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        if (c == '%' || c == '_' || c == '\\')
            pattern += '\\';
        pattern += c;
    }
    pattern += "%";
    // A pack that matches no field gets NULL from the CASE, which has no ELSE, and a NULL
    // condition drops the row. The ranks start at 1 because 0 would count as false and drop the
    // best matches.
    condition = " WHERE search_found ";
    column = ", CASE";
    int rank = 1;
    // The order of the fields is the ranking: CASE stops at the first match, so a pack found by
    // both name and description gets rank 1, not 4.
    for (const char* field : {"name", "baseline", "sound_designer", "description", "parents"})
    {
        column += " WHEN LOWER(" + alias + "." + field + ") LIKE ? ESCAPE '\\' THEN " + std::to_string(rank++);
        values.emplace_back(pattern);
    }
    column += " END search_found ";
}

// The rank may be named only when the query has the search_found column, that is while searching;
// otherwise the statement would fail. Promotions and regular-price packs get no extra order and
// fall back to the newest first.
std::string SoundStoreController::DefaultExtraOrder(int32_t kind, bool searching)
{
    if (kind == kListCart)
        return "pp.name";
    return searching && (kind == kListAll || kind == kListOwned || kind == kListFree) ? " search_found" : "";
}

// Builds one statement from the search, the kind of list, the genre selection and the order. Each
// step appends its SQL and its values together, since the marks are bound in the order in which
// they appear. An extraOrder that is given but empty still replaces the default and leaves the
// plain date order.
std::vector<std::string> SoundStoreController::GetPackNames(int32_t kind, const std::string& search,
                                                            const std::optional<std::string>& extraOrder) const
{
    std::vector<std::string> names;
    Database* db = GetDatabase();
    if (db == nullptr)
        return names;
    // The cart is never searched; the other lists keep the packs the text
    // finds, best match first (the promotions newest first).
    const bool searching = !search.empty() && kind != kListCart;
    std::vector<Value> values;
    std::string rankColumn;
    std::string where;
    if (searching)
        BuildPackSearchRanking(search, "pp", rankColumn, where, values);
    std::string sql = "SELECT DISTINCT pp.name" + rankColumn + " FROM Purchasable_Packs pp" + where;
    // The search condition already brings its own WHERE, so the instrument filter joins it with
    // AND; without a search it opens the WHERE itself.
    sql += searching ? " AND " : " WHERE ";
    sql += "pp.instrument_id = ?";
    values.push_back(Int(kInstrumentId));
    switch (kind)
    {
    case kListOwned: sql += " AND pp.owned=1"; break;
    // The conditions for promotions and for regular prices are opposites of each other, so a
    // change to one needs the matching change in the other to keep a pack from showing in both
    // lists or in neither.
    case kListPromotions:
        sql += " AND (pp.is_currently_free=1 OR NOT pp.discount='' OR pp.price != pp.base_price)";
        break;
    case kListRegularPrice:
        sql += " AND (pp.is_currently_free=0 AND pp.discount='' AND pp.price = pp.base_price)";
        break;
    case kListCart: sql += " AND pp.in_cart=1"; break;
    case kListFree: sql += " AND pp.is_free=1"; break;
    default: break;
    }
    // The genre selection narrows these two lists; owned, free, regular-price and cart lists show
    // their packs whatever genres are selected.
    if (kind == kListAll || kind == kListPromotions)
    {
        std::vector<std::string> genres;
        std::vector<std::string> subgenres;
        mGenresController.GetEffectiveSelection(genres, subgenres);
        if (!genres.empty() || !subgenres.empty())
        {
            // A pack stays when it has a selected genre or a selected sub-genre. The OR needs no
            // brackets of its own, as it is all the subquery's WHERE holds, and the subquery keeps
            // a pack with several matching links from being repeated.
            sql += " AND pp.product_id IN (SELECT ppg.product_id FROM Purchasable_Packs_SubGenres ppg JOIN SubGenres "
                   "sg ON sg.key_id = ppg.subgenre_id JOIN Genres g ON g.key_id = sg.genre_id WHERE ";
            if (!genres.empty())
                sql += "g.name IN (" + Placeholders(genres, values) + ")";
            if (!genres.empty() && !subgenres.empty())
                sql += " OR ";
            if (!subgenres.empty())
                sql += "sg.name IN (" + Placeholders(subgenres, values) + ")";
            sql += ")";
        }
    }
    const std::string order = extraOrder ? *extraOrder : DefaultExtraOrder(kind, searching);
    // The date and then the name settle ties, which gives packs of equal rank a fixed order. A
    // stored text that is no date makes date() return NULL, which sorts last in descending order.
    sql += " ORDER BY " + (order.empty() ? std::string() : order + ", ") + "date(pp.issued_on) DESC, pp.name";
    db->Execute(sql, values, [&names](const Database::Row& row) {
        names.push_back(row.GetText(0));
        return true;
    });
    return names;
}

int32_t SoundStoreController::CountNewPacks(bool freeOnly) const
{
    Database* db = GetDatabase();
    if (db == nullptr)
        return 0;
    // The extra condition is appended to the constant, so that text must end inside its WHERE part
    // and name the pack table pp.
    const std::string sql = std::string(PresetListQuery::kNewPackCount) + (freeOnly ? " AND pp.is_free=1" : "");
    // A negative result is reported as no new packs.
    return std::max(0, db->ExecuteInt(sql, {}));
}

// Without a database the packs held in memory decide. With one, an updating preset browser counts
// as waiting before the table is asked, as the number of rows says little until the update is
// done.
bool SoundStoreController::IsWaitingForPacks() const
{
    Database* db = GetDatabase();
    if (db == nullptr)
        return mPacks.empty();
    if (IsPresetBrowserUpdating())
        return true;
    return db->ExecuteInt(PresetListQuery::kPackCount, {}) <= 0;
}

// Clears the mark for the rows of every instrument. The counts are refreshed after the update, so
// that they can take the cleared marks into account.
void SoundStoreController::MarkAllPacksAsSeen()
{
    if (Database* db = GetDatabase())
        db->Execute("UPDATE Purchasable_Packs SET is_new=0", {});
    if (mSoundStore != nullptr)
        mSoundStore->UpdateNewPackCounts();
}

// Offers the genres that still have packs under the current search and trims the sub-genre
// selection to match. Without a database the genre list becomes empty and the selected sub-genres
// are dropped.
void SoundStoreController::RefreshGenreFilters(const std::string& search)
{
    std::vector<std::string> genres;
    if (Database* db = GetDatabase())
    {
        // The genres of the packs the search finds (of every instrument).
        std::vector<Value> values;
        std::string rankColumn;
        std::string where;
        if (!search.empty())
            BuildPackSearchRanking(search, "pp", rankColumn, where, values);
        // The ranking's column and condition stay together inside the subquery, where search_found
        // is known; the outer query needs just the product ids. The only values bound are the
        // search patterns, and none are bound for an empty search.
        const std::string sql = "SELECT DISTINCT g.name FROM (SELECT pp.product_id" + rankColumn +
                                " FROM Purchasable_Packs pp" + where +
                                ") AS res JOIN Purchasable_Packs_SubGenres ppg ON res.product_id = ppg.product_id JOIN "
                                "SubGenres sg ON sg.key_id = ppg.subgenre_id JOIN Genres g ON sg.genre_id = g.key_id "
                                "ORDER BY g.name";
        db->Execute(sql, values, [&genres](const Database::Row& row) {
            genres.push_back(row.GetText(0));
            return true;
        });
    }
    // Sub-genres of genres no longer offered go with them.
    std::vector<std::string> kept;
    // A sub-genre whose genre cannot be found is dropped as well.
    for (const std::string& subgenre : mSubgenresController.GetSelectedItems())
        if (const auto genre = GetGenreOfSubgenre(subgenre);
            genre && std::find(genres.begin(), genres.end(), *genre) != genres.end())
            kept.push_back(subgenre);
    // kept is filtered from the selection, so an equal count means nothing was removed and the
    // selection need not be set again.
    if (kept.size() != mSubgenresController.GetSelectedCount())
        mSubgenresController.SetSelectedItems(kept, false);
    // Must come last: the list is moved away here, and the loop above still searches it.
    mGenresController.SetItems(std::move(genres), true);
}

std::optional<std::string> SoundStoreController::GetGenreOfSubgenre(const std::string& subgenre) const
{
    std::string genre;
    if (Database* db = GetDatabase())
        db->Execute("SELECT Genres.name FROM Genres JOIN SubGenres ON Genres.key_id = SubGenres.genre_id WHERE "
                    "SubGenres.name = ?",
                    {Value{subgenre}}, [&genre](const Database::Row& row) {
                        // When the name occurs under several genres, the first one read is kept.
                        if (genre.empty())
                            genre = row.GetText(0);
                        return true;
                    });
    if (genre.empty())
        return std::nullopt;
    return genre;
}

// The reverse of GetGenreOfSubgenre. The names come in no fixed order, and an unknown genre gives
// an empty list.
std::vector<std::string> SoundStoreController::GetSubgenresOfGenre(const std::string& genre) const
{
    std::vector<std::string> names;
    if (Database* db = GetDatabase())
        db->Execute("SELECT SubGenres.name FROM SubGenres JOIN Genres ON Genres.key_id = SubGenres.genre_id WHERE "
                    "Genres.name = ?",
                    {Value{genre}}, [&names](const Database::Row& row) {
                        names.push_back(row.GetText(0));
                        return true;
                    });
    return names;
}

// The ids come in the table's order, and names it does not hold are missing, so the result cannot
// be matched to names by position.
std::vector<std::string> SoundStoreController::ReadPackProductIds(const std::vector<std::string>& names) const
{
    std::vector<std::string> ids;
    Database* db = GetDatabase();
    if (db == nullptr || names.empty())
        return ids;
    std::vector<Value> values;
    const std::string sql = "SELECT product_id FROM Purchasable_Packs WHERE name IN (" + Placeholders(names, values) +
                            ") AND instrument_id = ?";
    // Added after Placeholders has appended the names, because the instrument's mark stands behind
    // the IN list.
    values.push_back(Int(kInstrumentId));
    db->Execute(sql, values, [&ids](const Database::Row& row) {
        ids.push_back(row.GetText(0));
        return true;
    });
    return ids;
}

// Makes a text that can stand in an SQL list: without any usable key it is NULL, since "IN (NULL)"
// matches no row.
std::string SoundStoreController::GetInstrumentKeysText() const
{
    std::vector<int32_t> keyNumbers;
    if (mModel != nullptr)
        for (const std::string& key : mModel->GetProductKeys())
        {
            int32_t number = 0;
            const auto [end, error] = std::from_chars(key.data(), key.data() + key.size(), number);
            // The whole key has to be a number: "12" is taken, while "12a" stops early and an
            // empty key reports an error, so both are left out.
            if (error == std::errc() && end == key.data() + key.size())
                keyNumbers.push_back(number);
        }
    const std::string keys = StoreCatalogueText::JoinNumbers(keyNumbers);
    return keys.empty() ? "NULL" : keys;
}

// Gives the rows for the packs selected in the current list, or none when there is no database, no
// selection or no matching condition. The list supplies the condition and the joins it needs, and
// the sort state supplies the order.
std::vector<StorePresetRow> SoundStoreController::GetCurrentPackPresetRows() const
{
    std::vector<StorePresetRow> rows;
    Database* db = GetDatabase();
    if (db == nullptr || mCurrentList->GetSelectedCount() == 0)
        return rows;
    // The presets of the current list's pack by its product ids; those of
    // this product's instruments may be loaded.
    SqlPiece condition;
    SqlPiece joins;
    mCurrentList->BuildFilterCondition(" OR ", condition, joins);
    // A name the tables do not hold has no presets (the query would lack
    // the allowed mark it sorts on).
    if (condition.empty())
        return rows;
    // A pack's presets are those whose files name one of its product ids.
    std::string where = " WHERE " + condition.text;
    if (const std::string hidden = GetHiddenPresetsCondition(false); !hidden.empty())
        where += " AND " + hidden;
    const std::vector<Value> values;
    std::string sql = PresetListQuery::PresetListHead() + PresetListQuery::kFromPresets +
                      PresetListQuery::BuildPresetJoins(kInstrumentId) + joins.text + where;
    static const char* const kSortColumns[] = {"pi.name", "sd.name", "i.name", "t.name"};
    // The column name is joined into the statement, so it is taken from the fixed table; an index
    // outside 0 to 3 falls back to the preset name.
    const std::string column = mSortColumn >= 0 && mSortColumn < 4 ? kSortColumns[mSortColumn] : "pi.name";
    const std::string direction = mSortAscending ? "ASC" : "DESC";
    // Sorted by name (index 0), the allowed presets form a block at the top in either direction.
    // For the other columns the chosen column leads and the mark only breaks ties: index 2
    // descending gives "i.name DESC, is_allowed.value DESC".
    sql += mSortColumn != 0 ? " ORDER BY " + column + " " + direction + ", is_allowed.value DESC"
                            : " ORDER BY is_allowed.value DESC, " + column + " " + direction;
    db->Execute(sql, values, [&rows](const Database::Row& row) {
        // Column 16 is the highest one read below, so a shorter row is passed over.
        if (row.ColumnCount() < 17)
            return true;
        StorePresetRow r;
        r.presetName = row.GetText(1);
        r.packName = row.GetText(3);
        r.typeName = row.GetText(2);
        r.soundDesigner = row.GetText(6);
        // The instrument is named by the row's instrument key (the name the
        // instruments table holds depends on which writer put it there); an
        // instrument the product table does not know keeps the table's name.
        const int64_t instrument = row.GetInt(11);
        r.instrumentName = instrument > 0 ? GetProductDisplayName(static_cast<uint32_t>(instrument), true) : "";
        if (r.instrumentName.empty())
            r.instrumentName = row.GetText(9);
        // Last choice when neither the product table nor the row has a name: the product's own
        // display name.
        if (r.instrumentName.empty())
            r.instrumentName = GetOwnProductDisplayName();
        r.filePath = row.GetText(5);
        r.presetKey = static_cast<int32_t>(row.GetInt(4));
        // A missing mark counts as allowed, but a preset without a file path never does.
        r.allowed = (row.IsNull(16) || row.GetText(16) == "1") && !r.filePath.empty();
        rows.push_back(std::move(r));
        return true;
    });
    return rows;
}

// During an update of the preset browser the rows already shown stay as they are, so this has to
// be called again once the update is done.
void SoundStoreController::UpdateStorePresetList()
{
    if (mSoundStore != nullptr && !IsPresetBrowserUpdating())
        mSoundStore->ShowStorePresetRows(GetCurrentPackPresetRows());
}

} // namespace Korvane::JuceKorvaneLib
