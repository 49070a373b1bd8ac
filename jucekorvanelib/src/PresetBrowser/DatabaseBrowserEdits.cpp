// The browser controller's changes to presets and banks: favourites, edits
// of a preset's information (rename, move to another pack, metadata), user
// packs, deletes, bank renames and pictures, and the checks that come before
// a save. Every change writes the file first and touches the rows only once
// the file is on disk, so a failed write leaves file, row and tags as they
// were.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <exception>
#include <memory>
#include <set>
#include <stdexcept>
#include <system_error>

#include <nlohmann/json.hpp>

#include <juce_gui_basics/juce_gui_basics.h>

#include "basictools/Log.h"
#include "basictools/Resources.h"
#include "basictools/Timing.h"
#include "jucekorvanelib/Preset/PresetFolders.h"
#include "jucekorvanelib/Preset/PresetNameValidity.h"
#include "jucekorvanelib/Preset/ProductTable.h"
#include "jucekorvanelib/PresetBrowser/DatabaseBrowserController.h"
#include "jucekorvanelib/graphics/KorvaneImageManager.h"
#include "jucekorvanelib/PresetBrowser/PresetDatabaseScanner.h"
#include "jucekorvanelib/PresetBrowser/PresetPaths.h"
#include "jucekorvanelib/PresetBrowser/PresetRowReaders.h"
#include "jucekorvanelib/UserPresets/PlaylistAccess.h"
#include "platform/PackContentService.h"

namespace Korvane::JuceKorvaneLib {

namespace {

namespace fs = std::filesystem;
using Value = Database::Value;

// The channel of the other failures and notices here.
constexpr const char* kEditLog = "preset";
// The channel of the information edits' refusals of a preset.
constexpr const char* kPresetInfoLog = "Preset";


// Whole seconds since the epoch, the unit of the last save time and of the stamp handed to the row
// writer.
uint64_t EditNowSeconds()
{
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count());
}

// Turns backslashes into forward slashes, so "a\b" becomes "a/b"; applied to the path of a newly
// saved preset's row and to the picture path given to the image manager.
std::string EditForwardSlashes(std::string text)
{
    std::replace(text.begin(), text.end(), '\\', '/');
    return text;
}

// Reads the leading decimal number: "12abc" gives 12 and true, "abc" gives 0 and false. An empty
// text leaves key untouched, so a caller that ignores the result must set it to 0 beforehand, as
// the callers here do.
bool ParseKeyText(const std::string& text, int64_t& key)
{
    if (text.empty())
        return false;
    // The end pointer tells "0" from a text without a number: both give 0, but only the second
    // leaves end at the start of the text.
    char* end = nullptr;
    key = std::strtoll(text.c_str(), &end, 10);
    return end != text.c_str();
}

// The write time of a file in epoch seconds, or the fallback when the file system cannot tell it.
uint64_t FileStampSeconds(const fs::path& path, uint64_t fallback)
{
    std::error_code error;
    const auto stamp = fs::last_write_time(path, error);
    if (error)
        return fallback;
    // The file clock may count from another epoch than the system clock, so only the distance to
    // its own now is carried over: a file written 10 seconds ago gives system now minus 10
    // seconds.
    const auto system = std::chrono::system_clock::now() +
                        std::chrono::duration_cast<std::chrono::system_clock::duration>(
                            stamp - fs::file_time_type::clock::now());
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::seconds>(system.time_since_epoch()).count());
}

// The log form of a path in a failure message.
std::string QuotedLogPath(const fs::path& path)
{
    // Quotes and ampersands inside the path get an ampersand in front, so the closing quote stays
    // recognisable: a&b is logged as "a&&b".
    std::string out = "\"";
    for (const char c : path.generic_string()) {
        if (c == '"' || c == '&')
            out += '&';
        out += c;
    }
    return out + "\"";
}

// Logs only; the caller goes on with its remaining removals.
void LogFailedRemoval(const fs::path& path, const std::error_code& error)
{
    KLOG(kEditLog, kLogError, "Failed to remove:`", QuotedLogPath(path), "` with error:`", error.message(), "`");
}

}  // namespace

// ---- PresetEntry ----

PresetEntry::PresetEntry(const std::string& keyId, const DatabaseBrowserController& controller)
{
    // A key text without a number leaves the entry as default constructed, with no keyIds and no
    // fields.
    int64_t key = 0;
    if (ParseKeyText(keyId, key))
        Load({static_cast<int32_t>(key)}, controller);
}

// Assigning a fresh entry resets the key list, the varying bits and the factory flag along with
// the texts, so a later merge starts from nothing.
void PresetEntry::Clear()
{
    *this = PresetEntry();
}

// Maps a field code to its member, so that MergeField can treat the text fields alike. An unknown
// code gives null, which MergeField ignores.
std::string* PresetEntry::FieldOf(int32_t code)
{
    switch (code) {
        case kName: return &name;
        case kTypeKey: return &typeKey;
        case kTypeName: return &typeName;
        case kSubtypeKey: return &subtypeKey;
        case kSubtypeName: return &subtypeName;
        case kBankKey: return &bankKey;
        case kBankName: return &bankName;
        case kSoundDesigner: return &soundDesigner;
        case kArtist: return &artist;
        case kInstrumentKey: return &instrumentKey;
        case kFavorite: return &favorite;
        case kFilePath: return &filePath;
        case kComment: return &comment;
        default: return nullptr;
    }
}

// Folds one value into the field shared by several presets. An empty field takes the value, an
// equal value changes nothing, a different one empties the field and marks it as varying. Banks
// "A", "A", "B" therefore end as an empty bankName with the kBankKey-style bit of that code set.
void PresetEntry::MergeField(int32_t code, const std::string& value)
{
    // The check for a varying field must come before the merge: the field is empty by then, and
    // the next row's value would otherwise be taken as the common one.
    std::string* field = FieldOf(code);
    if (field == nullptr || IsVarying(code) || *field == value)
        return;
    if (!field->empty()) {
        field->clear();
        // One bit per field code, so the codes must stay below 32, the width of the shifted value.
        varyingFields |= 1u << code;
        return;
    }
    *field = value;
}

// Reads the columns by position, so the numbers here must follow the column order of
// kPresetsByKeys. Reordering that query without this list would put values into the wrong fields.
void PresetEntry::MergeRow(const Database::Row& row)
{
    // A null column counts as an empty text, which lets presets without, say, an artist merge like
    // the others.
    const auto text = [&row](int column) { return row.IsNull(column) ? std::string() : row.GetText(column); };
    // The keys are collected, not merged: after a load of three presets keyIds holds three texts
    // in the order of the rows.
    keyIds.push_back(text(0));
    MergeField(kComment, text(1));
    MergeField(kName, text(2));
    MergeField(kBankKey, text(3));
    MergeField(kInstrumentKey, text(4));
    MergeField(kSoundDesigner, text(5));
    MergeField(kArtist, text(6));
    MergeField(kTypeKey, text(7));
    MergeField(kTypeName, text(8));
    MergeField(kBankName, text(9));
    MergeField(kFavorite, text(10));
    MergeField(kFilePath, text(11));
    MergeField(kSubtypeKey, text(12));
    MergeField(kSubtypeName, text(13));
    // One factory preset among the rows is enough, and no later row takes the flag back.
    if (text(14) == "1")
        hasFactoryPreset = true;
}

// Loads the presets of the given keys and merges them into this one entry, replacing what it held.
// With no ids it ends up cleared.
void PresetEntry::Load(const std::vector<int32_t>& ids, const DatabaseBrowserController& controller)
{
    Clear();
    if (ids.empty())
        return;
    // The query text ends inside an open list, which the loop fills with one placeholder per key
    // and the line after it closes: ids 4 and 7 add "?,?)" and bind 4 and 7.
    SqlPiece query(PresetListQuery::kPresetsByKeys);
    for (size_t i = 0; i < ids.size(); ++i) {
        query.text += i == 0 ? "?" : ",?";
        query.values.emplace_back(int64_t{ids[i]});
    }
    query.text += ")";
    // Returning true keeps the rows coming, so each preset takes part in the merge.
    controller.RunQuery(query, [this](const Database::Row& row) {
        MergeRow(row);
        return true;
    });
}

// ---- PresetInfoEditor ----

bool PresetInfoEditor::FindKeyId(const PresetEntry& entry)
{
    // Looks up the keys of the rows matching the entry and appends them to mKeyIds, from which
    // LoadCharacteristics and ApplyCharacteristics work. The entry is kept because the query binds
    // its fields.
    mEdited = entry;
    SqlPiece query("SELECT pi.key_id FROM Preset_Id pi ");
    // A known file path together with the name identifies the preset. Without a path the search
    // goes by bank, instrument, name, factory flag and hidden flag, and the instrument may match
    // the preset's own key or either of its two part keys.
    if (!mEdited.filePath.empty()) {
        query += SqlPiece("WHERE pi.file_path = ?   AND pi.name = ? ", {Value{mEdited.filePath}, Value{mEdited.name}});
    } else {
        // Stays 0 when the instrument key holds no number.
        int64_t instrument = 0;
        ParseKeyText(mEdited.instrumentKey, instrument);
        query += SqlPiece("INNER JOIN Packs p ON p.key_id = pi.pack INNER JOIN Instruments i ON i.key_id = "
                          "pi.instrument_key WHERE p.name=? AND (i.key_id=?  OR pi.instrument_key_part1=?  OR "
                          "pi.instrument_key_part2 = ?) AND pi.name = ? AND p.factory = ? AND pi.hide_in_browser = ?",
                          {Value{mEdited.bankName}, Value{instrument}, Value{instrument}, Value{instrument},
                           Value{mEdited.name}, Value{int64_t{mEdited.hasFactoryPreset ? 1 : 0}},
                           Value{int64_t{mEdited.hidden ? 1 : 0}}});
    }
    mController.RunQuery(query, [this](const Database::Row& row) {
        // Rows are appended, so several presets that fit the same description are all edited.
        if (!row.IsNull(0))
            mKeyIds.push_back(row.GetText(0));
        return true;
    });
    return true;
}

// Collects names by characteristic type into out, adding to what it already holds. An index within
// mKeyIds reads that one preset; an index outside it, such as -1, reads all of them.
void PresetInfoEditor::LoadCharacteristics(Characteristics& out, int32_t index) const
{
    SqlPiece query(std::string(PresetListQuery::kCharacteristicsOfPresets) + "(");
    // Adds the placeholder and its value together, so that their counts cannot drift apart. The
    // first one goes without a comma.
    const auto add = [&query](const std::string& key, bool first) {
        int64_t value = 0;
        ParseKeyText(key, value);
        query.text += first ? "?" : ", ?";
        query.values.emplace_back(value);
    };
    if (index >= 0 && index < static_cast<int32_t>(mKeyIds.size()))
        add(mKeyIds[static_cast<size_t>(index)], true);
    else
        for (size_t i = 0; i < mKeyIds.size(); ++i)
            add(mKeyIds[i], i == 0);
    query.text += ") ORDER BY c.name ASC";
    mController.RunQuery(query, [&out](const Database::Row& row) {
        // Column 0 is the name and column 1 its type; a row lacking either is skipped.
        if (!row.IsNull(0) && !row.IsNull(1))
            out[row.GetText(1)].push_back(row.GetText(0));
        return true;
    });
}

// Links one preset to the given characteristics. The names must already be in the database,
// because their keys are read here; ApplyCharacteristics inserts them first.
void PresetInfoEditor::Link(const Characteristics& characteristics, const std::string& key)
{
    PresetBrowserModel& model = mController.GetModel();
    int64_t preset = 0;
    if (!ParseKeyText(key, preset))
        return;
    auto keys = model.ReadCharacteristicKeys();
    // A transaction is opened here only while no population is running and a database is there.
    // The pointer stays empty otherwise, and the commit below is skipped with it.
    std::unique_ptr<ScopedTransaction> transaction;
    if (!mController.IsPopulating() && model.GetDatabase() != nullptr)
        transaction = std::make_unique<ScopedTransaction>(*model.GetDatabase());
    model.LinkPresetToCharacteristics(characteristics, preset, keys);
    if (transaction)
        transaction->Commit();
}

// For a single preset the ticked names are its complete new set. For several, each preset keeps
// its own names apart from those switched off in the panel, and gains those switched on.
bool PresetInfoEditor::ApplyCharacteristics(const Characteristics& ticked, const ShownCharacteristics& shown)
{
    // The sets drop repeated names within a type before they are inserted.
    std::map<std::string, std::set<std::string>> names;
    for (const auto& [type, list] : ticked)
        names[type].insert(list.begin(), list.end());
    // Must come before any Link, which reads the keys of the characteristics and would otherwise
    // not find a name that is new.
    mController.GetModel().InsertCharacteristics(names);
    if (mKeyIds.size() == 1) {
        Link(ticked, mKeyIds.front());
        return true;
    }
    // Worked per preset, because each may own names the others lack. With own names Bright and
    // Warm, and a panel showing Warm off and Dark on, the result is Bright and Dark.
    for (size_t i = 0; i < mKeyIds.size(); ++i) {
        Characteristics own;
        LoadCharacteristics(own, static_cast<int32_t>(i));
        Characteristics result;
        // A name is dropped only if the panel showed it under the same type and it is off. What
        // the panel did not show stays, since nobody decided about it.
        for (const auto& [type, list] : own) {
            const auto found = shown.find(type);
            for (const std::string& name : list) {
                bool removed = false;
                if (found != shown.end())
                    for (const auto& [shownName, on] : found->second)
                        removed = removed || (shownName == name && !on);
                if (!removed)
                    result[type].push_back(name);
            }
        }
        // Names switched on are added unless the preset already has them, so none is listed twice.
        for (const auto& [type, list] : shown)
            for (const auto& [name, on] : list) {
                auto& target = result[type];
                if (on && std::find(target.begin(), target.end(), name) == target.end())
                    target.push_back(name);
            }
        Link(result, mKeyIds[i]);
    }
    return true;
}

// ---- names ----

bool DatabaseBrowserController::IsNameUsableAsFileName(const std::string& name)
{
    // All three checks must pass: the general name rules, the characters, and being a single path
    // component. The changes below join names to folders, so they ask this first.
    return GetNameValidity(name) == NameValidity::Valid && CheckFileNameCharacters(name) == kFileNameCharactersValid &&
           IsSafePathComponent(name);
}

// Kind 0 gives factory packs, 1 user packs, and other values both.
std::vector<std::string> DatabaseBrowserController::GetPackNames(int32_t kind) const
{
    return GetPackNamesForList(kind);
}

// Lists the packs that have at least one visible preset fitting the filters, sorted without regard
// to case. The inner join leaves out packs without presets, unlike GetPackNamesForList.
std::vector<std::string> DatabaseBrowserController::GetPackNames(int32_t factoryMode, int32_t mode,
                                                                 int32_t instrumentKey) const
{
    std::vector<std::string> pieces;
    std::vector<Value> values;
    // Mode 2 sets no condition on the mode.
    if (mode != 2) {
        pieces.push_back(" pi.mode =?");
        // The values are pushed in the order of their placeholders: mode first, then instrument. A
        // new bound condition has to keep both lists in step.
        values.push_back(Value{int64_t{mode}});
    }
    pieces.push_back(" (pi.hide_in_browser = 0) ");
    if (instrumentKey != PresetDatabaseScanner::kAllInstruments) {
        pieces.push_back(" pi.instrument_key =?");
        values.push_back(Value{int64_t{instrumentKey}});
    }
    if (factoryMode == 0)
        pieces.push_back("t.factory = 1");
    else if (factoryMode == 1)
        pieces.push_back("t.factory = 0");
    std::string condition;
    // The first piece is joined with WHERE and the following ones with AND. The visibility
    // condition is there in each case, so the clause is not empty.
    for (const std::string& piece : pieces)
        condition += (condition.empty() ? " WHERE " : " AND ") + piece;
    std::vector<std::string> names;
    mModel.Run("SELECT DISTINCT(t.name) FROM Packs t  INNER JOIN Preset_Id pi ON pi.pack = t.key_id " + condition +
                   " ORDER BY LOWER(t.name) ASC",
               values, [&names](const Database::Row& row) {
                   for (int i = 0; i < row.ColumnCount(); ++i)
                       if (!row.IsNull(i))
                           names.push_back(row.GetText(i));
                   return true;
               });
    return names;
}

// Reads the packs with an outer join and no visibility condition, so a user bank that was just
// created appears before it holds a preset.
std::vector<std::string> DatabaseBrowserController::GetPackNamesForList(int32_t factoryMode) const
{
    // A pack is listed unless its only presets are single presets of
    // instrument 26; packs without presets come with the outer join.
    const std::string exclusion = " (pi.instrument_key IS NULL OR NOT(pi.instrument_key = 26 AND pi.mode = 0))";
    // User packs are not put through the exclusion: a bank holding nothing but single presets of
    // instrument 26 is still listed when user packs are asked for.
    std::string condition;
    if (factoryMode == 0)
        condition = " p.factory = 1 AND " + exclusion;
    else if (factoryMode == 1)
        condition = " p.factory = 0";
    else
        condition = exclusion;
    // An effect product narrows the list to the presets of its effect ids. The IN test is not true
    // for a null instrument key, so packs without presets drop out here in spite of the outer
    // join.
    if (mIsEffectProduct) {
        std::string effects;
        for (const std::string& id : GetEffectProductIds())
            effects += (effects.empty() ? "" : ",") + id;
        if (!condition.empty())
            condition += " AND ";
        condition += " pi.instrument_key IN (" + effects + ")";
        // The variation only narrows the effect list; outside an effect product it has no
        // influence.
        if (mVariationFilterActive)
            condition += " AND pi.instrument_variation_key_id = " + std::to_string(mVariationKeyId);
    }
    std::vector<std::string> names;
    mModel.Run("SELECT DISTINCT(p.name) FROM Packs p LEFT OUTER JOIN Preset_Id pi ON pi.pack = p.key_id " +
                   (condition.empty() ? std::string() : " WHERE " + condition) + " ORDER BY p.key_id",
               {}, [&names](const Database::Row& row) {
                   for (int i = 0; i < row.ColumnCount(); ++i)
                       if (!row.IsNull(i))
                           names.push_back(row.GetText(i));
                   return true;
               });
    return names;
}

std::string DatabaseBrowserController::GetPresetFilePath(const PresetDataId& id, bool checkFactory) const
{
    return mModel.FindPresetFilePath(id, checkFactory);
}

std::string DatabaseBrowserController::GetCharacteristicsOfPresetQuery() const
{
    return PresetListQuery::CharacteristicsOfOnePreset() + "?";
}

fs::path DatabaseBrowserController::GetPacksImagesFolder() const
{
    // A folder set on the controller takes precedence over the one from the resources.
    if (!mPacksImagesFolder.empty())
        return mPacksImagesFolder;
    return fs::path(Korvane::Resources::GetInstance().GetPacksImagesFolder());
}

// ---- favourites ----

bool DatabaseBrowserController::SetFavorite(const std::string& keyId, bool liked, bool notifyManager,
                                            int32_t entryIndex, bool updateDatabase)
{
    // Stores the flag in the preset's file or its edit file, then brings the row, the cached list
    // entry, the visible row and the loaded preset into line. False means that the preset could
    // not be found, read or written, and none of those were changed.
    Korvane::CTiming timing("SetFavorite", kLogInfo, "timing");
    if (keyId.empty())
        return false;
    // The key leads to the path, and the preset is read in full because writing it back replaces
    // the whole record, not just the flag.
    const std::string path = GetFilePathByKey(keyId);
    PresetData data;
    if (path.empty() || !PresetData::ReadPresetFile(path, data, 0)) {
        KLOG(kEditLog, kLogError, "[PresetBrowserController::SetFavorite] Cannot read preset ", path);
        return false;
    }
    data.mId.mIsFavorite = liked;
    if (mManager != nullptr)
        mManager->AddUsageEvent("Preset", liked ? "Liked" : "Unliked", data.mId.ToJson(), 0);
    // A factory preset stays as it was shipped: its flag goes to its edit file.
    const bool written = data.mId.mIsFactory ? WriteFactoryEditInfo(path, data.mId)
                                             : PresetData::WritePresetFile(path, data);
    if (!written) {
        KLOG(kEditLog, kLogError, "[PresetBrowserController::SetFavorite] Cannot write preset ", path);
        return false;
    }
    int64_t key = 0;
    ParseKeyText(keyId, key);
    if (updateDatabase)
        mModel.SetFavorite(key, liked);

    // An index within the list is used without comparing keys, so a caller must pass -1 unless it
    // knows that the entry is the right one. With -1 the entry is searched by key, and a preset
    // that is not in the current list is simply not found.
    auto& entries = mModel.GetEntries();
    if (entryIndex >= 0 && entryIndex < static_cast<int32_t>(entries.size())) {
        entries[static_cast<size_t>(entryIndex)].identity.mIsFavorite = liked;
    } else {
        const auto found = std::find_if(entries.begin(), entries.end(),
                                        [key](const PresetListEntry& entry) { return entry.key == key; });
        if (found != entries.end())
            found->identity.mIsFavorite = liked;
    }
    if (mBrowser != nullptr)
        mBrowser->SetRowFavorite(data.mId, liked);

    // Set by the caller when the changed preset is the loaded one; the manager's flag and the
    // favourite button describe that preset alone.
    if (notifyManager && mManager != nullptr) {
        mManager->SetCurrentPresetFavourite(liked);
        if (mFavoriteButton)
            mFavoriteButton(liked);
        NotifyBrowserObserver(false);
    }
    if (mAnnouncer)
        mAnnouncer(data.mId.mName + " : " + (liked ? "Liked" : "Unliked"));
    // The list is rebuilt only when the flag can change it: when favourites are sorted first, or
    // in list mode 1. Otherwise the updates of the entry and row above are enough.
    const auto& query = mModel.GetQueryState();
    if (updateDatabase && (query.favoritesFirst || query.listMode == 1))
        UpdatePresetList(true, true);
    return true;
}

// Sets the flag of the loaded preset, found through its identity rather than through the selection
// in the list.
void DatabaseBrowserController::SetFavoriteOfPreset(bool liked)
{
    if (mManager == nullptr)
        return;
    // A copy, because it may be replaced by the identity of a part below.
    PresetDataId id = mManager->GetCurrentPreset().mId;
    const auto& parts = mManager->GetCurrentPreset().mChildren;
    // For these three instruments a single-mode preset with parts stands for its first part, so
    // the flag goes to that part's file.
    if ((id.mInstrumentId == 1 || id.mInstrumentId == 50 || id.mInstrumentId == 60) &&
        id.mMode == PresetDataId::eMode_Single && !parts.empty())
        id = parts.front();
    const std::string path = GetPresetFilePath(id, true);
    if (path.empty())
        return;
    // No list index is known here, so -1 makes SetFavorite search the entry by key.
    SetFavorite(mModel.GetKeyIdFromFilePath(path), liked, true, -1, true);
}

bool DatabaseBrowserController::ToggleFavoriteOfSelectedPreset()
{
    // A selection still waiting is applied first, so that the path read next belongs to it.
    int32_t index = mModel.ApplyPendingSelection();
    // The selection is the preset the user chose, held by its path: the list
    // may have been refilled since, and another entry sit at its old index.
    const std::string path = mModel.GetCurrentPath();
    if (path.empty())
        return false;
    const PresetDataId selected = mModel.GetCurrentPreset();
    const auto& entries = mModel.GetEntries();
    // The index is kept only if the entry there still has the selected path. Otherwise -1 makes
    // SetFavorite search by key, and no other preset's entry gets the flag.
    if (index < 0 || index >= static_cast<int32_t>(entries.size()) || entries[static_cast<size_t>(index)].path != path)
        index = -1;
    // The present state comes from the identity found by path, and the new state is its opposite.
    const PresetDataId identity = GetPresetDataIdFromPath(path);
    const std::string keyId = mModel.GetKeyIdFromFilePath(path);
    bool isLoaded = false;
    if (mManager != nullptr) {
        const PresetDataId& current = mManager->GetCurrentPreset().mId;
        // The loaded and the selected preset are compared by the path each identity leads to, so
        // that a difference in other fields, such as the favourite flag, does not make them look
        // like two presets.
        isLoaded = JuceKorvaneLib::GetPresetFilePath(current, {}, current.mIsFactory) ==
                   JuceKorvaneLib::GetPresetFilePath(selected, {}, selected.mIsFactory);
    }
    const bool liked = !identity.mIsFavorite;
    SetFavorite(keyId, liked, isLoaded, index, true);
    return liked;
}

// ---- information edits ----

bool DatabaseBrowserController::ApplyPresetInfoChanges(const PresetEntry& edited, const std::string& keyId,
                                                       bool replaceCharacteristics)
{
    // Works in a fixed order: check the names, read row and file, build the new record, choose the
    // target, write it, move the row, remove the old file, then refresh the selection and the
    // remaining columns. Each step up to the row's move can still be given up with the old file in
    // place.
    int64_t key = 0;
    try {
        // A text that is no number, or one out of range, is reported through exceptions derived
        // from logic_error and ends the edit here.
        key = PresetRowReaders::ToInt(keyId.c_str());
    } catch (const std::logic_error& error) {
        KLOG(kPresetInfoLog, kLogError, "Failed to convert '", keyId, "' to an int. ", error.what());
        return false;
    }
    // A name becomes a file or a folder: refused before anything is touched.
    if ((!edited.name.empty() && !IsNameUsableAsFileName(edited.name)) ||
        (!edited.bankName.empty() && !IsNameUsableAsFileName(edited.bankName))) {
        KLOG(kEditLog, kLogError, "The name of preset ", keyId, " or its bank cannot name a file");
        return false;
    }
    // The row as it is now; the edited fields are compared with it to find what really changed.
    const PresetEntry current(keyId, *this);
    // Resolved to its canonical form because it is compared with other paths below. This form
    // needs an existing file and throws otherwise, before anything is written.
    const fs::path oldPath = fs::canonical(fs::path(current.filePath));

    // The characteristics as the database holds them, by type. They go into the row at the end,
    // and into the file as well when replaceCharacteristics is set.
    std::map<std::string, std::vector<std::string>> stored;
    mModel.Run(PresetListQuery::CharacteristicsOfOnePreset() + "?", {Value{key}}, [&stored](const Database::Row& row) {
        if (!row.IsNull(0) && !row.IsNull(1))
            stored[row.GetText(1)].push_back(row.GetText(0));
        return true;
    });

    PresetData data;
    if (!PresetData::ReadPresetFile(oldPath, data, 1)) {
        KLOG(kPresetInfoLog, kLogError, "Error Can't read preset File ", oldPath.string());
        return false;
    }
    // Which presets may be edited is decided by the information panel.
    const bool soundDesign = mManager != nullptr && mManager->IsSoundDesignMode();
    // In sound design mode the preset becomes a factory one, which also sends it to the factory
    // folder if its bank changes.
    if (soundDesign)
        data.mId.mIsFactory = true;

    PresetDataId& id = data.mId;
    // Determined before the write, while the old path still exists and can be resolved; after a
    // move the comparison would fail.
    bool isCurrent = false;
    if (id.mPlaylistPreset != 0 && mManager != nullptr && mManager->GetCurrentPreset().mId.mPlaylistPreset != 0) {
        // A preset played from a playlist is the current item of the open
        // playlist; the browser's own selection knows nothing of it.
        if (const IPlaylistAccess* playlists = FindPlaylists()) {
            std::error_code error;
            const fs::path entry = playlists->GetCurrentEntryPath();
            // An entry that cannot be resolved counts as not current, instead of ending the edit
            // with an exception.
            const fs::path entryPath = entry.empty() ? fs::path() : fs::canonical(entry, error);
            isCurrent = !entry.empty() && !error && entryPath == oldPath;
        }
    } else if (!mModel.GetCurrentPath().empty()) {
        std::error_code error;
        const fs::path currentPath = fs::canonical(mModel.GetCurrentPath(), error);
        isCurrent = !error && currentPath == oldPath;
    }

    // With two or more rows selected an empty field can mean that the presets differ, so an empty
    // comment or artist is not taken as a wish to clear it. Without a browser the edit counts as a
    // single one.
    const bool single = mBrowser == nullptr || mBrowser->GetSelectedRowCount() < 2;
    fs::path workingPath = oldPath;
    if (!edited.name.empty() && edited.name != current.name) {
        // A rename keeps the folder and uses the name as the file name, without adding an
        // extension.
        workingPath = oldPath.parent_path() / edited.name;
        id.mName = edited.name;
    }
    // An empty sound designer, type or subtype means unchanged, so these fields cannot be emptied
    // through this edit.
    if (!edited.soundDesigner.empty())
        id.mSoundDesigner = edited.soundDesigner;
    // An explicit clear wins. Otherwise a non-empty artist is taken over, and an empty one only
    // for a single preset that had an artist: "Ann" edited to "" clears it, while the same edit on
    // two selected presets leaves both artists alone.
    if (edited.artistCleared)
        id.mArtist.clear();
    else if (!(edited.artist.empty() && (!single || current.artist.empty())))
        id.mArtist = edited.artist;
    if (!edited.typeName.empty())
        id.mType = edited.typeName;
    if (!edited.subtypeName.empty())
        id.mSubtype = edited.subtypeName;
    if (replaceCharacteristics)
        id.mCharacteristics = stored;
    id.mLastSaveTime = EditNowSeconds();
    // A single preset may have its comment emptied; in a multiple selection an empty comment
    // leaves each preset its own.
    if (single || !edited.comment.empty())
        id.mComment = edited.comment;
    bool packChanged = false;
    if (!edited.bankName.empty()) {
        // Compared with the bank in the file's record, not with the row, as the file is what may
        // have to change folders.
        packChanged = edited.bankName != id.mPack;
        id.mPack = edited.bankName;
    }

    fs::path target;
    // A playlist preset stays in its folder even if its bank changes; only the bank name in its
    // record follows. The target may not exist yet, hence the weak form of canonical.
    if (!packChanged || id.mPlaylistPreset != 0) {
        target = fs::weakly_canonical(workingPath);
    } else {
        // A new bank means a new folder, root / product / factory or user folder / bank, under
        // which the file bears the possibly changed name.
        const fs::path folder = GetPresetsRoot() /
                                GetProductDisplayName(ProductTableId(id.mInstrumentId), true) /
                                (id.mIsFactory ? FactoryFolderName : UserFolderName) / id.mPack;
        std::error_code error;
        fs::create_directories(folder, error);
        // Only logged here; whether the preset can go there is decided by the write below.
        if (error)
            KLOG(kEditLog, kLogError, error.message());
        target = folder / id.mName;
    }

    // Another preset's file is never overwritten by a rename or a move.
    bool moved = false;
    {
        std::error_code error;
        // On a file system that ignores case, renaming "Pad" to "pad" gives a different path that
        // already exists but is the same file. The equivalence test lets it through.
        const bool exists = target != oldPath && fs::exists(target, error);
        if (exists && !fs::equivalent(target, oldPath, error)) {
            KLOG(kEditLog, kLogError, "The preset ", oldPath.string(), " keeps its file: ", target.string(),
                 " is another preset's");
            return false;
        }
        // False in that same-file case, so the removal of the old path further down does not
        // delete the record that was just written.
        moved = target != oldPath && !exists;
    }
    // The edited record is written to its target first and the row follows
    // it; the old file goes only once both are done.
    bool written = false;
    // An exception from the write is treated like a false result: written stays false and the old
    // file and row remain in use.
    try {
        written = PresetData::WritePresetFile(target, data);
    } catch (const std::exception& error) {
        KLOG(kEditLog, kLogError, "Cannot write preset ", target.string(), ": ", error.what());
    }
    if (!written) {
        KLOG(kEditLog, kLogError, "The preset ", oldPath.string(), " keeps its file: ", target.string(),
             " cannot be written");
        return false;
    }
    const std::string oldText = GetNormalizedPath(oldPath.string(), false);
    const std::string targetText = GetNormalizedPath(target.string(), true);
    // Read while the row still has its old path, which is the key of this lookup.
    const std::vector<std::string> tags = mModel.GetTagsOfPreset(current.filePath);
    // The row keeps its key (and with it its tags); its path follows the
    // file. A row that cannot follow keeps the old file and path.
    if (!mModel.ChangeFilePath(current.filePath, targetText) && moved) {
        // A row that refuses the path matters only when the file moved. The new copy is removed
        // again, which leaves the old file and its row as the one valid pair.
        std::error_code error;
        fs::remove(target, error);
        KLOG(kEditLog, kLogError, "The preset ", oldPath.string(), " keeps its file: its row cannot take ",
             target.string());
        return false;
    }
    // From here the row points to the new file, so a failure to remove the old one is logged and
    // the edit still succeeds.
    if (moved) {
        std::error_code error;
        fs::remove(oldPath, error);
        if (error)
            KLOG(kEditLog, kLogError, error.message());
    }
    // The selection and the manager still hold the old name and path. They get the new identity,
    // and the indexes are set to -1 because the preset's place in the list is no longer known.
    if (isCurrent) {
        if (id.mInstrumentId != 0) {
            mModel.SetCurrentPreset(id, targetText, -1);
            mModel.SetPendingIndex(-1);
        }
        if (mManager != nullptr && mBrowser != nullptr)
            mManager->SetCurrentPresetId(id, kOwnInstrument);
    }
    // Taken from the written file itself, so that the row carries the file's own time; the save
    // time set above stands in if it cannot be read.
    const uint64_t stamp = FileStampSeconds(target, id.mLastSaveTime);
    // A copy, so that the row gets the characteristics from the database even when the file's
    // record kept its own.
    PresetDataId row = id;
    row.mCharacteristics = stored;
    mModel.WritePreset(row, targetText, stamp);
    // Only the text "1" means favourite; an empty or varying field clears the flag.
    mModel.SetFavorite(key, edited.favorite == "1");
    // The row writer keeps an artist it is given no key for: a cleared
    // artist is written here.
    if (row.mArtist.empty())
        mModel.Run("UPDATE Preset_Id SET artist = 0 WHERE key_id = ?", {Value{key}});
    // Compares the paths rather than using moved, so that a rename that changes only the case also
    // updates the tags' paths.
    if (target != oldPath && mTagPathMover)
        for (const std::string& tag : tags)
            mTagPathMover(tag, oldText, targetText);
    return true;
}

// ---- user packs ----

bool DatabaseBrowserController::CreatePack(const std::string& name, fs::path& folder)
{
    // Returns true when the bank was created and false when its folder was already there; in both
    // cases folder is set. An unusable name, or a path taken by something other than a folder, is
    // reported by an exception.
    if (!IsNameUsableAsFileName(name))
        throw std::runtime_error("Cannot create pack: the name cannot name a folder");
    folder = GetPresetsRoot() / GetProductDisplayName(kOwnProductId, true) / UserFolderName / name;
    std::error_code error;
    const auto status = fs::status(folder, error);
    if (fs::exists(status) && !fs::is_directory(status))
        throw std::runtime_error("Cannot create pack: Path already exists and is not a directory");
    // Nothing is added to the database for a folder that already exists.
    if (fs::is_directory(status))
        return false;
    // The throwing form: if the folder cannot be made, the pack's row below is not written.
    fs::create_directories(folder);
    mModel.AddPack(name, false);
    UpdateSmartFilledControllers(true);
    RefreshActiveFilters();
    UpdatePresetList(true, true);
    return true;
}

// Takes the preset by value, as its bank and factory flag are rewritten for the copy. The source
// file is not touched.
bool DatabaseBrowserController::SavePresetIntoPack(PresetData data, const std::string& pack)
{
    if (!IsNameUsableAsFileName(pack) || !IsNameUsableAsFileName(data.mId.mName))
        return false;
    data.mId.mPack = pack;
    const std::vector<std::string> userPacks = GetPackNames(1);
    // A bank that is not among the user packs makes the copy a factory preset, so a new bank must
    // have its row before presets are saved into it.
    data.mId.mIsFactory = std::find(userPacks.begin(), userPacks.end(), pack) == userPacks.end();
    // A preset already in the bank is not overwritten; the copy is refused.
    if (PresetExistsInPack(data.mId, true))
        return false;
    const fs::path file = fs::weakly_canonical(GetPresetPathFor(data.mId));
    // The row is written only after the file, so it does not point to a preset that was not saved.
    if (!PresetData::WritePresetFile(file, data))
        return false;
    mModel.WritePreset(data.mId, EditForwardSlashes(GetNormalizedPath(file.string(), true)), EditNowSeconds());
    return true;
}

// Files that cannot be read, and presets that SavePresetIntoPack refuses, are passed over and the
// rest are still copied.
void DatabaseBrowserController::CopyPresetsIntoPack(const std::string& pack, const std::vector<std::string>& files)
{
    for (const std::string& file : files) {
        PresetData data;
        if (!PresetData::ReadPresetFile(file, data, kReadCheckFileSystem | kReadNormalize))
            continue;
        SavePresetIntoPack(data, pack);
    }
    // Refreshed once after the loop, not after each preset.
    UpdateSmartFilledControllers(true);
    RefreshActiveFilters();
    UpdatePresetList(true, true);
}

// ---- deletes and bank renames ----

bool DatabaseBrowserController::DeletePreset(const std::string& keyId, const std::string& path)
{
    // Removes the file and then its rows. Failures are logged and reported as false, so a caller
    // working through a list can go on with the next preset.
    try {
        int64_t key = 0;
        ParseKeyText(keyId, key);
        // The file goes first: a file that cannot be removed keeps its rows
        // (and with them its bank), so the browser still shows what is on disk.
        std::error_code error;
        // The status of the entry itself is asked, not that of a link's target, so a link whose
        // target is gone is still found and removed.
        if (fs::exists(fs::symlink_status(path, error)) && !fs::remove(path, error))
            throw std::runtime_error(error ? error.message() : "not removed");
        if (error)
            throw std::runtime_error(error.message());
        mModel.DeletePreset(key, !mPopulating);
        return true;
    } catch (const std::runtime_error& error) {
        KLOG_LOC(kEditLog, kLogError, "Failed to remove preset ", keyId, " with error : ", error.what());
        return false;
    }
}

void DatabaseBrowserController::DeleteSelectedPresets()
{
    if (mBrowser == nullptr)
        return;
    // The selected rows are turned into paths before anything is deleted, because the deletes
    // change what the rows stand for.
    DeletePresets(mModel.GetEntriesFromIndices(mBrowser->GetSelectedRows()));
}

// Deletes the presets one by one, then selects and loads the one that moved up into the current
// place.
void DatabaseBrowserController::DeletePresets(const std::vector<std::string>& paths)
{
    if (mBrowser == nullptr || paths.empty())
        return;
    const bool soundDesign = mManager != nullptr && mManager->IsSoundDesignMode();
    // Remembered before the deletes and the refill of the list, as it is the position to return
    // to.
    int32_t index = mModel.GetCurrentIndex();
    for (const std::string& path : paths) {
        const PresetDataId id = GetPresetDataIdFromPath(path);
        // Factory presets are kept, except in sound design mode or when they belong to a playlist.
        // The others in the list are still deleted.
        if (id.mIsFactory && !soundDesign && id.mPlaylistPreset == 0) {
            KLOG(kEditLog, kLogError, "The factory preset ", path, " is not deleted");
            continue;
        }
        DeletePreset(mModel.GetKeyIdFromFilePath(path), path);
    }
    UpdatePresetList(true, true);
    const int32_t count = static_cast<int32_t>(mModel.GetEntries().size());
    // Covers the deletion of the last entry: with index 4 of 5 and one preset gone, the count is
    // 4, so the index becomes 3. An emptied list turns 0 into -1, and nothing is selected.
    if (index == count)
        --index;
    if (index >= 0 && index < count) {
        mBrowser->SelectRow(index, true);
        LoadPreset(index);
    }
}

bool DatabaseBrowserController::DeletePack(const std::string& name)
{
    if (name == "Factory")
        return false;
    // Value 2 lists factory and user packs alike, so a name is only accepted if the browser can
    // show it.
    const std::vector<std::string> all = GetPackNames(2);
    if (std::find(all.begin(), all.end(), name) == all.end())
        return false;
    // An exception ends the removal but not the clean-up: presets deleted before it must still
    // vanish from filters and list.
    try {
        DeletePackPresetsAndFiles(name, kOwnInstrument);
    } catch (const std::exception& error) {
        KLOG(kEditLog, kLogError, "Failed to delete pack:`", name, "` with error:`", error.what(), "`");
    }
    mModel.DeleteUnreferencedRows(!mPopulating);
    UpdateSmartFilledControllers(true);
    RefreshActiveFilters();
    UpdatePresetList(true, true);
    return true;
}

// Deletes the presets of the named bank for one instrument, or for every instrument with
// kInstrumentSet, and then what is kept under the bank's name: marker, picture, shared folder and
// empty product folders.
void DatabaseBrowserController::DeletePackPresetsAndFiles(const std::string& name, int32_t instrumentKey)
{
    struct Row
    {
        std::string key;
        std::string path;
        int32_t instrument = 0;
        bool factory = false;
    };
    // Collected completely before the first delete, because DeletePreset changes the table this
    // query reads.
    std::vector<Row> presets;
    mModel.Run("SELECT pi.key_id, pi.file_path, pi.instrument_key, p.factory FROM Preset_Id pi INNER JOIN Packs p ON "
               "p.key_id = pi.pack WHERE p.name = ?",
               {Value{name}}, [&presets](const Database::Row& row) {
                   presets.push_back({row.GetText(0), row.GetText(1), static_cast<int32_t>(row.GetInt(2)),
                                      !row.IsNull(3) && row.GetInt(3) != 0});
                   return true;
               });
    // Whether a store pack bears the name (beside or instead of a user bank).
    const bool storePack = mModel.QueryInt("SELECT COUNT(*) FROM Packs WHERE name = ? AND factory != 0",
                                           {Value{name}}) > 0;
    // The products whose presets of the bank went, in first-seen order.
    std::vector<std::string> products;
    for (const Row& preset : presets) {
        if (preset.instrument != instrumentKey && instrumentKey != kInstrumentSet)
            continue;
        // Remembered even if the delete below fails; the folder removal for the product spares a
        // folder that still holds files.
        const std::string product =
            GetProductDisplayName(ProductTableId(preset.instrument), true);
        if (std::find(products.begin(), products.end(), product) == products.end())
            products.push_back(product);
        DeletePreset(preset.key, preset.path);
    }
    // Removes an entry that exists and only logs a failure. Without recursive a folder goes only
    // when it is empty, because a plain remove refuses one with content.
    const auto removeIfThere = [](const fs::path& path, bool recursive) {
        std::error_code error;
        if (!fs::exists(fs::symlink_status(path, error)))
            return;
        if (recursive)
            fs::remove_all(path, error);
        else
            fs::remove(path, error);
        if (error)
            LogFailedRemoval(path, error);
    };
    // What follows is found by the bank's name: a name that is no single
    // folder name ("..", "a/b", from an older or foreign database) would
    // lead out of the bank's folders, so such a bank leaves its rows only.
    if (IsSafePathComponent(name)) {
        const fs::path root = GetPresetsRoot();
        // A store pack's marker: the presets of every pack of that name are
        // gone by now, and a marker without presets is stale.
        removeIfThere(root / (name + ".json"), false);
        const fs::path picture = GetPacksImagesFolder() / (name + ".png");
        // The bank list asks the image manager for the picture: its copy goes
        // with the file, so a later request reads the folder again.
        KorvaneImageManager::GetInstance().RefreshImagesUnderPath(EditForwardSlashes(picture.string()));
        juce::ImageCache::releaseUnusedImages();
        removeIfThere(picture, false);
        // The shared folder of that name, removed with its content, belongs
        // to a store pack (or to the product and its tools), whatever name
        // the user gave a bank; and a store pack may only own one by a name a
        // pack may take, never one of the product's own ("x64", "images", ...).
        if (storePack && Platform::IsPackName(name))
            removeIfThere(root.parent_path() / SharedFolderName / name, true);
        // The bank's folders of each product go only when nothing is left in
        // them.
        for (const std::string& product : products) {
            // The non-recursive removal is what protects presets that could not be deleted, or
            // other files the user put there.
            removeIfThere(root / product / FactoryFolderName / name, false);
            removeIfThere(root / product / UserFolderName / name, false);
        }
    } else {
        KLOG(kEditLog, kLogError, "The folders of bank:`", name, "` are left: the name cannot name a folder");
    }
    // The pack's row goes only when no preset refers to it any more, so presets of other
    // instruments, or ones whose file could not be removed, keep their bank.
    mModel.Run("DELETE FROM Packs WHERE name = ? AND key_id NOT IN (SELECT pack FROM Preset_Id)", {Value{name}});
}

bool DatabaseBrowserController::RenamePack(const std::string& oldName, const std::string& newName)
{
    // These two banks cannot be renamed, whatever the lists say about them.
    if (oldName == "Factory" || oldName == "Vintrix Factory")
        return false;
    if (!IsNameUsableAsFileName(newName)) {
        KLOG(kEditLog, kLogError, "The bank ", oldName, " keeps its name: the new name cannot name a folder");
        return false;
    }
    const std::vector<std::string> user = GetPackNames(1);
    const bool oldIsUser = std::find(user.begin(), user.end(), oldName) != user.end();
    const bool newIsUser = std::find(user.begin(), user.end(), newName) != user.end();
    // Only a user bank can be renamed, and only to a name no user bank has. Renaming a bank to its
    // present name is refused by the same test.
    if (!oldIsUser || newIsUser)
        return false;
    MovePackFiles(oldName, newName);
    UpdateSmartFilledControllers(true);
    RefreshActiveFilters();
    UpdatePresetList(true, true);
    return true;
}

// Moves picture and folders, lets each row follow its file, and finally renames the bank itself.
// RenamePack has checked both names before.
void DatabaseBrowserController::MovePackFiles(const std::string& oldName, const std::string& newName)
{
    struct Row
    {
        std::string path;
        int32_t instrument = 0;
    };
    // Read in full first, as the loop changes the paths this query returns.
    std::vector<Row> presets;
    mModel.Run("SELECT pi.file_path, pi.instrument_key FROM Preset_Id pi INNER JOIN Packs p ON p.key_id = pi.pack "
               "WHERE p.name = ? AND p.factory = 0",
               {Value{oldName}}, [&presets](const Database::Row& row) {
                   presets.push_back({row.GetText(0), static_cast<int32_t>(row.GetInt(1))});
                   return true;
               });
    const fs::path root = GetPresetsRoot();
    // Without a root the paths below would be relative to the working folder, so nothing is moved
    // or renamed.
    if (root.empty())
        return;
    const fs::path images = GetPacksImagesFolder();
    for (const Row& preset : presets) {
        const std::string product =
            GetProductDisplayName(ProductTableId(preset.instrument), true);
        std::error_code error;
        const fs::path oldImage = images / (oldName + ".png");
        // The loop runs per preset, but picture and folder move only once: for the second preset
        // of a product the old paths are gone, and just its row is left to update.
        if (fs::exists(oldImage, error)) {
            fs::rename(oldImage, images / (newName + ".png"), error);
            if (error)
                KLOG(kEditLog, kLogDebug, "No image found for this preset bank. error : ", error.message());
        }
        const fs::path oldFolder = root / product / UserFolderName / oldName;
        const fs::path newFolder = root / product / UserFolderName / newName;
        if (fs::exists(oldFolder, error)) {
            fs::rename(oldFolder, newFolder, error);
            if (error)
                KLOG(kEditLog, kLogError, "The bank folder ", oldFolder.string(), " cannot be moved: ",
                     error.message());
        }
        // A row follows its file only when the file reached the new folder.
        const fs::path moved = newFolder / fs::path(preset.path).filename();
        if (fs::exists(moved, error))
            mModel.ChangeFilePath(preset.path, GetNormalizedPath(moved.string(), true));
    }
    // Comes after the loop, whose rows were selected by the old bank name.
    mModel.RenamePack(oldName, newName);
    // What is left of the old folder goes, unless it still holds files: a
    // folder that could not be moved keeps the user's presets.
    std::error_code error;
    const fs::path leftover = root / GetProductDisplayName(kOwnProductId, true) / UserFolderName / oldName;
    if (!fs::exists(leftover, error))
        return;
    bool holdsFiles = false;
    // The error code form keeps a folder that cannot be read from throwing. Only entries that are
    // not directories count, so a tree of empty folders is treated as empty.
    for (fs::recursive_directory_iterator it(leftover, error), end; !error && it != end; it.increment(error))
        holdsFiles = holdsFiles || !it->is_directory(error);
    // An error while looking counts like found files: the folder is removed only when it is known
    // to hold none.
    if (holdsFiles || error)
        KLOG(kEditLog, kLogError, "The bank folder ", leftover.string(), " keeps its files");
    else
        fs::remove_all(leftover, error);
}

bool DatabaseBrowserController::ReplaceBankPicture(const std::string& bank, const fs::path& source)
{
    if (!IsNameUsableAsFileName(bank))
        return false;
    const fs::path folder = GetPacksImagesFolder();
    const fs::path picture = folder / (bank + ".png");
    // The copy is made beside the picture and then renamed over it, so a copy that breaks off
    // halfway does not damage the present picture.
    const fs::path beside = folder / (bank + ".png.new");
    std::error_code error;
    fs::create_directories(folder, error);
    // Sets the error code anew, so a folder that could not be created shows up here as a failed
    // copy.
    fs::copy_file(source, beside, fs::copy_options::overwrite_existing, error);
    if (!error)
        fs::rename(beside, picture, error);
    if (error) {
        KLOG(kEditLog, kLogError, "The picture of the bank ", bank, " stays as it was: ", error.message());
        // A separate code, so that removing the partial copy does not disturb the error already
        // reported.
        std::error_code ignored;
        fs::remove(beside, ignored);
        return false;
    }
    // Drops cached images no longer in use, so that the replaced picture can be read from disk
    // again.
    juce::ImageCache::releaseUnusedImages();
    return true;
}

// ---- save checks ----

bool DatabaseBrowserController::CheckPresetSave(const PresetEntry& edited, const PresetEntry& selection,
                                                std::string& message) const
{
    // Decides whether the edit in the panel may be saved: true allows it, false leaves the reason
    // in message. Nothing is written here.
    const bool soundDesign = mManager != nullptr && mManager->IsSoundDesignMode();
    PresetDataId target;
    target.mName = edited.name;
    target.mPack = edited.bankName;
    // The instrument comes from the selection, as the edited entry supplies only name and bank;
    // without a key it is 0.
    target.mInstrumentId = selection.instrumentKey.empty() ? 0 : std::atoi(selection.instrumentKey.c_str());
    target.mIsFactory = soundDesign;
    const int32_t selected = mBrowser != nullptr ? mBrowser->GetSelectedRowCount() : 0;
    const NameValidity bankCode = GetNameValidity(target.mPack);
    const char* const existing = "You are trying to update to an existing preset.\nOperation not permitted.";

    if (selected < 2) {
        // Bank and name are checked only if they changed, so a preset whose stored name would not
        // pass today can still have its other fields edited.
        if (target.mPack != selection.bankName) {
            if (bankCode != NameValidity::Valid) {
                message = GetNameValidityMessage(bankCode, "bank");
                return false;
            }
            // Only sound design mode may put presets into the bank "Factory".
            if (!soundDesign && target.mPack == "Factory") {
                message = "This bank name is not allowed.";
                return false;
            }
            if (!IsNameUsableAsFileName(target.mPack)) {
                message = GetFileNameCharactersMessage(CheckFileNameCharacters(target.mPack), "bank");
                if (message.empty())
                    message = GetNameValidityMessage(bankCode, "bank");
                return false;
            }
        }
        if (target.mName != selection.name) {
            const NameValidity nameCode = GetNameValidity(target.mName);
            if (nameCode != NameValidity::Valid) {
                message = GetNameValidityMessage(nameCode, "preset");
                return false;
            }
            const int32_t characters = CheckFileNameCharacters(target.mName);
            if (characters != kFileNameCharactersValid || !IsSafePathComponent(target.mName)) {
                message = GetFileNameCharactersMessage(characters, "preset");
                return false;
            }
        }
        const bool inDatabase = PresetExistsInPack(target, true);
        const PresetDataId current = mManager != nullptr ? mManager->GetCurrentPreset().mId : PresetDataId();
        // Catches a file that is on disk but has no row, which the database test alone would miss.
        // It applies when the bank differs from that of the loaded preset.
        if (mManager != nullptr && mManager->PresetFileExists(target) && !inDatabase &&
            target.mPack != current.mPack) {
            message = existing;
            return false;
        }
        // In sound design mode the target is a factory preset, so a selection without factory
        // presets must not take the place of an existing one.
        if (soundDesign && !selection.hasFactoryPreset && inDatabase) {
            message = "You are trying to save a modified USER preset under a FACTORY preset with the SAME PRESET "
                      "and BANK name.\nOperation not permitted.";
            return false;
        }
        // An existing row is acceptable only when name and bank are those of the loaded preset,
        // which is then updating itself.
        if (inDatabase && !(target.mName == current.mName && target.mPack == current.mPack)) {
            message = existing;
            return false;
        }
        return true;
    }

    // The bank field shows "Multiple Selection" or the common bank when no move is wanted; no
    // preset changes its folder then, so there is nothing to collide with.
    if (target.mPack == "Multiple Selection" || target.mPack == selection.bankName)
        return true;
    // Each preset is tried in the new bank under its own name. The first one already there, in the
    // database or on disk, refuses the whole move, so a selection is not split between two banks
    // by this check.
    for (const std::string& key : selection.keyIds) {
        PresetDataId id = GetPresetDataIdFromPath(GetFilePathByKey(key));
        id.mPack = target.mPack;
        if (soundDesign)
            id.mIsFactory = true;
        if (PresetExistsInPack(id, true) || (mManager != nullptr && mManager->PresetFileExists(id))) {
            message = "You are trying to move a multiple selection, but one of the preset is already "
                      "existing.\nOperation not permitted.";
            return false;
        }
    }
    return true;
}

PresetMenuSection DatabaseBrowserController::BuildCopyToBankMenu(const std::vector<std::string>& files,
                                                                 NewBankAsker asker)
{
    // Read straight from the packs table, so banks without presets are offered as well.
    std::vector<std::string> banks;
    mModel.Run("SELECT name FROM Packs WHERE factory = 0", {}, [&banks](const Database::Row& row) {
        if (!row.IsNull(0))
            banks.push_back(row.GetText(0));
        return true;
    });
    juce::PopupMenu copyTo;
    // A menu item can be chosen after the controller is gone. The weak pointer tells the callbacks
    // so, and they touch the controller only after asking it.
    const std::weak_ptr<bool> alive = mAlive;
    // Bank and files are captured by value, because the callback runs after this function has
    // returned.
    for (const std::string& bank : banks)
        copyTo.addItem(juce::String::fromUTF8(bank.c_str()), true, false, [this, alive, bank, files] {
            if (!alive.expired())
                CopyPresetsIntoPack(bank, files);
        });
    copyTo.addItem("+ New Bank", true, false, [this, alive, files, asker] {
        if (alive.expired() || !asker)
            return;
        // Checks again, since the name may be given long after the menu item was chosen. False
        // tells the asker that the bank was not created.
        asker([this, alive, files](const std::string& name, std::string& message) {
            return !alive.expired() && CreateBankWithPresets(name, files, message);
        });
    });
    PresetMenuSection section;
    section.subMenus.emplace("Copy To Bank", std::move(copyTo));
    return section;
}

bool DatabaseBrowserController::CreateBankWithPresets(const std::string& name, const std::vector<std::string>& files,
                                                      std::string& message)
{
    // The validity is tested on its own first to get the specific message for it; the wider test
    // after it covers characters and path rules.
    const NameValidity validity = GetNameValidity(name);
    if (validity != NameValidity::Valid) {
        message = GetNameValidityMessage(validity, "bank");
        return false;
    }
    if (!IsNameUsableAsFileName(name)) {
        message = GetFileNameCharactersMessage(CheckFileNameCharacters(name), "bank");
        if (message.empty())
            message = GetNameValidityMessage(NameValidity::DotAtEnd, "bank");
        return false;
    }
    // CreatePack reports its refusals by exception, and the text becomes the message for the user.
    try {
        fs::path folder;
        CreatePack(name, folder);
    } catch (const std::exception& error) {
        message = error.what();
        return false;
    }
    // Must follow CreatePack: SavePresetIntoPack looks the bank up among the user packs and would
    // mark the copies as factory presets if it were not there yet.
    CopyPresetsIntoPack(name, files);
    return true;
}

// Fills in the identity to be saved and sets needsSaveAs when a plain save is not possible.
// Nothing is saved here, and without a manager both arguments stay as they are.
void DatabaseBrowserController::PrepareSaveOfCurrentPreset(PresetDataId& identity, SaveRequest& request) const
{
    if (mManager == nullptr)
        return;
    const PresetData& current = mManager->GetCurrentPreset();
    mManager->AddUsageEvent("Preset", request.partIndex != 0 ? "Save As Part" : "Save As", current.mId.ToJson(), 0);
    // The part that is saved: a single-mode host preset saves its first part.
    unsigned slot = static_cast<unsigned>(std::max(request.partIndex, 0));
    identity = PresetData::GetSlotId(current, slot);
    request.partIndex = static_cast<int32_t>(slot);
    // A factory preset can be saved in place only in sound design mode or when it comes from a
    // playlist; otherwise the user has to choose a new name.
    if (identity.mIsFactory && !mManager->IsSoundDesignMode() && identity.mPlaylistPreset == 0) {
        KLOG(kEditLog, kLogNotice, "can t save factory preset, use save as instead");
        request.needsSaveAs = true;
    }
    // Name and bank determine where the file goes, so a preset lacking either needs them from the
    // user first.
    if (identity.mName.empty() || identity.mPack.empty()) {
        KLOG(kEditLog, kLogNotice, "can t save preset with no name or bank or type, use save as instead p b t ",
             identity.ToString());
        request.needsSaveAs = true;
    }
}

bool DatabaseBrowserController::SaveAsPreset(const PresetDataId& identity, unsigned partIndex)
{
    if (mManager == nullptr)
        return false;
    // The checks that follow use the assembled preset, not the identity passed in, because its
    // name and bank are the ones that will be saved.
    const PresetData data =
        PresetData::MakePresetToSave(identity, mManager->GetCurrentPreset(), partIndex, kOwnInstrument);
    if (data.mId.mName.empty() || data.mId.mPack.empty())
        return false;
    if (!IsNameUsableAsFileName(data.mId.mName) || !IsNameUsableAsFileName(data.mId.mPack))
        return false;
    return mManager->SavePreset(data, static_cast<int32_t>(partIndex), true);
}

}  // namespace Korvane::JuceKorvaneLib
