/*
 * Loads one playlist's record, edits it and keeps three things in step: the JSON file, the folders
 * of preset copies and the database rows. Constructing the object reads the file and makes sure
 * the playlist has a row, whose key the later database calls use. The editing methods change the
 * record, and where needed folders and stored paths, at once, but the JSON file follows only with
 * Save. Save can first run UpdateDatabase, which prunes the record through CheckPresets and
 * rewrites the item rows. An item's path is relative to the library, so every move of a folder
 * must also update item paths and the paths in the database.
 */
#include "jucekorvanelib/Json/PlaylistFile.h"

#include <algorithm>

#include "basictools/Log.h"
#include "basictools/StringTools.h"
#include "jucekorvanelib/Preset/ProductTable.h"
#include "jucekorvanelib/PresetBrowser/PresetPaths.h"

namespace Korvane::JuceKorvaneLib {

namespace fs = std::filesystem;
using JsonData::PlaylistPreset;
using JsonData::Song;

namespace {

// Conversion compares both the preset's instrument and the playlist's instrument with this id to
// choose its direction.
constexpr int32_t kHostProductId = 60;

// Paths are compared and stored as text, so they are kept with forward slashes on every platform.
std::string Generic(const fs::path& path) { return path.generic_string(); }

// When no absolute path can be formed, the given path is used. The normal form is worked out on
// the text alone, without looking at the disk: "/lib/x/../y" becomes "/lib/y".
std::string AbsoluteGeneric(const fs::path& path)
{
    std::error_code error;
    const fs::path absolute = fs::absolute(path, error);
    return Generic((error ? path : absolute).lexically_normal());
}

std::string FileNameOf(const std::string& path) { return fs::path(path).filename().generic_string(); }

// A key read from the database as text; NULL for a text that is none.
Database::Value ToKey(const std::string& text)
{
    try
    {
        // stoll stops at the first character that is no digit, so "12ab" gives 12 with used at 2
        // of 4 characters and is turned down. An empty or too large text throws and ends as NULL
        // too.
        size_t used = 0;
        const int64_t key = std::stoll(text, &used);
        if (used == text.size())
            return key;
    }
    catch (const std::exception&)
    {
    }
    return nullptr;
}

}  // namespace

std::string PlaylistFile::NewUuid() { return FillRandomHex(kUuidPattern); }

PlaylistFile::PlaylistFile(const std::string& name, const std::string& instrument, IRecordFileHost& host,
                           bool copyPresets, bool fixedLayout)
    : JsonFile(host)
{
    // The library text and the instrument must be set before PathOf, which builds on both. The
    // name is then taken back from the finished path, and InitDatabaseEntry comes last because it
    // needs the parsed document and record.
    mLibraryText = LibraryFolderText(*mModel);
    mInstrument = instrument;
    mPath = PathOf(name);
    mName = fs::path(mPath).stem().generic_string();
    mDocument = nullptr;
    mRecord = JsonData::Playlist{};
    ParseJsonFile(mPath, mDocument, mRecord);
    mCopyPresets = copyPresets;
    mFixedLayout = fixedLayout;
    InitDatabaseEntry(instrument);
}

std::string PlaylistFile::PathOf(const std::string& name) const
{
    // The name serves twice, as folder and as file: "Live" ends in "Live/Live.json" below the
    // instrument's playlist folder.
    return AbsoluteGeneric(fs::path(mLibraryText) / mInstrument / kFolderName / name / (name + kExtension));
}

std::string PlaylistFile::GetPlaylistFolder() const
{
    // This follows the record's current name, so a caller that renames the playlist has to fetch
    // the old folder before it changes that name.
    return Generic(fs::path(mLibraryText) / mInstrument / kFolderName / mRecord.name);
}

int64_t PlaylistFile::Key() const
{
    const Database::Value key = ToKey(mKeyId);
    // 0 stands for a key text that is empty or not a whole number.
    return std::holds_alternative<int64_t>(key) ? std::get<int64_t>(key) : 0;
}

void PlaylistFile::InitDatabaseEntry(const std::string& instrument)
{
    // A null document means that no file content was read, so the record starts out empty at
    // position 0.
    if (mDocument.is_null())
        mRecord = JsonData::Playlist{2, mName, instrument, 0, {}};
    // The version read is kept aside before it is overwritten, because it tells below whether the
    // file brought a position of its own.
    const int32_t readVersion = mRecord.version;
    mRecord.version = 2;
    // The name and instrument asked for win over those in the file, so a file copied into another
    // folder takes that folder's name.
    mRecord.name = mName;
    mRecord.instrument = instrument;
    const int32_t instrumentKey = static_cast<int32_t>(GetProductIdFromDisplayName(instrument));
    mKeyId = mModel->GetPlaylistKey(mName, instrumentKey);
    if (mKeyId.empty())
    {
        // A new playlist comes last.
        if (mDocument.is_null() || readVersion < 2)
            mRecord.idx = static_cast<int32_t>(
                mModel->QueryInt("SELECT count(*) FROM Playlists_V2 WHERE instrument_key = ?", {int64_t{instrumentKey}}));
        mModel->AddPlaylist(mName, instrumentKey, mRecord.idx);
        // The key is asked for again because AddSong below, and every later call through Key(),
        // needs the key of the row just added.
        mKeyId = mModel->GetPlaylistKey(mName, instrumentKey);
    }
    // The song rows are put in place here because UpdateDatabase looks up each song's key by name.
    for (const Song& song : mRecord.songs)
        mModel->AddSong(Key(), song.name, song.idx);
}

bool PlaylistFile::Save(bool updateDatabase)
{
    // The database goes first because its update may drop items from the record, and the file
    // should hold the pruned record.
    if (updateDatabase && !UpdateDatabase())
        return false;
    KLOG("playlists", kLogInfo, "Saving playlist ", mRecord.name);
    if (!SerializeJsonFile(mPath, mRecord))
        return false;
    // Rename leaves the file of the old name in place until the new one is written. The comparison
    // keeps a rename to the same name from deleting the file just saved. A failed removal is
    // ignored.
    if (!mReplacedFile.empty() && mReplacedFile != mPath)
    {
        std::error_code error;
        fs::remove(fs::path(mReplacedFile), error);
    }
    mReplacedFile.clear();
    return true;
}

// Works on the record itself, so dropped items are gone even if the caller fails afterwards. Each
// item kept has an entry in the map, which lets UpdateDatabase use at() without a further test.
std::map<std::string, std::string> PlaylistFile::CheckPresets()
{
    std::map<std::string, std::string> keys;
    for (Song& song : mRecord.songs)
    {
        const size_t before = song.presets.size();
        std::vector<PlaylistPreset> kept;
        kept.reserve(before);
        for (PlaylistPreset& item : song.presets)
        {
            const std::string full = FullPath(item);
            // An item path that leads out of the library names no item.
            if (!ResolvesInside(fs::path(full), fs::path(mLibraryText)))
            {
                KLOG_LOC("playlists", kLogError, "[PlaylistFile::CheckPresets] Item outside the library left out : ",
                         item.path);
                continue;
            }
            const std::string key = mModel->GetKeyIdFromFilePath(full);
            std::error_code error;
            // A playlist without copies needs only a database key; one with copies also needs the
            // file on disk. An error while looking counts as a missing file.
            const bool missing = key.empty() || (mCopyPresets && !fs::exists(fs::path(full), error));
            if (missing)
            {
                KLOG_LOC("playlists", kLogError, "[PlaylistFile::CheckPresets] Couldn't find preset key or file : ",
                         full);
                // The preset is known to the database but its file is gone, so the host is told to
                // delete it. Without a key there is nothing to delete.
                if (!key.empty())
                    mHost->DeletePreset(key, full);
                continue;
            }
            // The key is stored before the item is moved from, since the move may empty item.path.
            keys[item.path] = key;
            kept.push_back(std::move(item));
        }
        song.presets = std::move(kept);
        // Positions close up only after a loss: dropping the middle of 0, 1, 2 leaves 0, 1. In a
        // fixed layout the same loss leaves 0, 2, because a position there is a slot.
        if (song.presets.size() != before && !mFixedLayout)
            for (size_t i = 0; i < song.presets.size(); ++i)
                song.presets[i].idx = static_cast<int32_t>(i);
    }
    return keys;
}

bool PlaylistFile::UpdateDatabase()
{
    const std::map<std::string, std::string> keys = CheckPresets();
    Database* database = mModel->GetDatabase();
    if (database == nullptr || !mModel->IsOpen())
        return false;
    ScopedTransaction transaction(*database);
    // Some calls below give no result that is checked, so the failure count is compared before and
    // after to notice a statement that went wrong in between.
    const uint64_t failures = mModel->GetFailureCount();
    mModel->ClearPlaylistItems(Key());
    std::string sql = "INSERT INTO Playlist_Presets (preset_key, playlist_key, song_key, idx, uuid) VALUES ";
    std::vector<Database::Value> values;
    for (const Song& song : mRecord.songs)
    {
        const std::string songKey = mModel->GetSongKey(Key(), song.name);
        for (const PlaylistPreset& item : song.presets)
        {
            // All items go into one statement with one group of five placeholders each, so two
            // items give two groups and ten values. The empty value list doubles as the test for
            // the first group, which takes no comma.
            sql += values.empty() ? "(?, ?, ?, ?, ?)" : ", (?, ?, ?, ?, ?)";
            values.insert(values.end(), {Database::Value(ToKey(keys.at(item.path))), Database::Value(Key()),
                                         Database::Value(ToKey(songKey)), Database::Value(int64_t{item.idx}),
                                         Database::Value(item.uuid)});
        }
    }
    // Without items the statement would end after VALUES and be invalid SQL, so it is not run. The
    // clearing above is still committed, which is how an emptied playlist loses its rows.
    if (!values.empty() && mModel->Run(sql, values) != Database::kOk)
        return false;
    if (mModel->GetFailureCount() != failures)
        return false;
    // A transaction that is not active counts as success, with nothing committed here.
    return !transaction.IsActive() || transaction.Commit();
}

bool PlaylistFile::ConvertPresetToPlaylistPreset(PresetData& preset, const std::string& source,
                                                 const std::string& destination)
{
    // The source is read in full before the destination is written, so both may name the same
    // file, as they do in AddExistingPresets.
    if (!PresetData::ReadPresetFile(fs::path(source), preset, 3))
    {
        KLOG("internal", kLogError, "Preset ", Generic(fs::path(source)), " could not be read");
        return false;
    }
    const int32_t instrumentId = static_cast<int32_t>(GetProductIdFromDisplayName(mRecord.instrument));
    PresetDataId& id = preset.mId;
    SetVintrixVersions(instrumentId, id, true);
    // The origin must be saved before the lines below overwrite the factory mark and the pack. A
    // copy converted a second time is no longer a factory preset, so it skips this step and keeps
    // the origin stored the first time.
    if (id.mIsFactory)
    {
        id.mOriginalFactory = id.mIsFactory;
        id.mOriginalPackName = id.mPack;
        id.mOriginalPresetName = id.mName;
    }
    id.mPlaylistPreset = 1;
    id.mIsFactory = false;
    id.mIsFavorite = false;
    id.mPack = "User";
    // There are four cases. A host preset has its parts marked like itself, and in a playlist of
    // another instrument it is also reduced to a single preset. A preset of another instrument
    // becomes a slot in a host playlist, and otherwise only its id changes.
    if (id.mInstrumentId == kHostProductId)
    {
        for (PresetDataId& part : preset.mChildren)
        {
            part.mIsFactory = false;
            part.mPack = "User";
            part.mPlaylistPreset = 1;
        }
        if (instrumentId != kHostProductId)
        {
            KLOG_LOC("playlists", kLogWarning, "[Playlist] Convert preset ", id.mName,
                     " from a (by mistake) Vintrix preset to a ", mRecord.instrument, " preset.");
            preset.ConvertVintrixSlotToPluginSingle(1, false);
        }
    }
    else if (instrumentId == kHostProductId)
    {
        preset.ConvertPresetToVintrixSlot(1, 1);
        preset.SetHostEffectSelectors();
    }
    if (!PresetData::WritePresetFile(fs::path(destination), preset))
    {
        KLOG("internal", kLogError, "Preset ", Generic(fs::path(destination)), " could not be written");
        return false;
    }
    return true;
}

void PlaylistFile::Delete()
{
    // The items are removed one by one first, so that their preset entries go as well; removing
    // the folder alone would leave those behind. The folder goes last and takes the JSON file with
    // it.
    for (const Song& song : mRecord.songs)
        for (const PlaylistPreset& item : song.presets)
            RemovePresetFile(FullPath(item));
    mModel->DeletePlaylist(Key());
    std::error_code error;
    fs::remove_all(fs::path(GetPlaylistFolder()), error);
}

// ---------------------------------------------------------------- editing

Song& PlaylistFile::AddSong(const std::string& name, int32_t index)
{
    // A negative index means the end: with three songs the new one gets 3. A given index is stored
    // as it is, and the song still goes to the end of the list.
    const int32_t idx = index < 0 ? static_cast<int32_t>(mRecord.songs.size()) : index;
    mRecord.songs.push_back({name, idx, {}});
    std::error_code error;
    fs::create_directories(fs::path(GetPlaylistFolder()) / name, error);
    mModel->AddSong(Key(), name, idx);
    // The reference points into mRecord.songs, so adding or removing a song may leave it dangling.
    return mRecord.songs.back();
}

void PlaylistFile::RenameSong(const std::string& oldName, const std::string& newName)
{
    const fs::path folder(GetPlaylistFolder());
    // These file-system calls throw on failure, and they run before the record or the database is
    // touched.
    if (fs::exists(folder / oldName))
        fs::rename(folder / oldName, folder / newName);
    const auto song = std::find_if(mRecord.songs.begin(), mRecord.songs.end(),
                                   [&](const Song& s) { return s.name == oldName; });
    if (song != mRecord.songs.end())
    {
        song->name = newName;
        for (PlaylistPreset& item : song->presets)
        {
            // Item paths contain the song's folder, so each item's stored path and database path
            // must follow the rename.
            const std::string oldFile = Generic(folder / oldName / item.uuid / item.name);
            const std::string newFile = Generic(folder / newName / item.uuid / item.name);
            mModel->ChangeFilePath(oldFile, newFile);
            item.path = mModel->MakeRelativePath(newFile);
        }
    }
    mModel->RenameSong(Key(), oldName, newName);
}

void PlaylistFile::RemoveSong(const std::string& name)
{
    const auto song =
        std::find_if(mRecord.songs.begin(), mRecord.songs.end(), [&](const Song& s) { return s.name == name; });
    if (song == mRecord.songs.end())
        return;
    // The copies are removed while the song is still in the record, since their paths come from
    // its items.
    for (const PlaylistPreset& item : song->presets)
        RemovePresetFile(FullPath(item));
    mModel->Run("DELETE FROM Playlist_Songs WHERE name = ? AND playlist_key = ?", {name, Key()});
    std::error_code error;
    fs::remove_all(fs::path(GetPlaylistFolder()) / name, error);
    // The position is copied out first because erase invalidates the iterator. Songs are then
    // closed up by idx and not by place in the list: removing 1 from 0, 1, 2, 3 leaves 0, 1, 2.
    const int32_t removedIdx = song->idx;
    mRecord.songs.erase(song);
    for (Song& s : mRecord.songs)
        if (s.idx > removedIdx)
            --s.idx;
}

void PlaylistFile::AddPresetToSong(const std::string& source, Song& song, int32_t position)
{
    const std::string fileName = FileNameOf(source);
    const std::string uuid = NewUuid();
    const std::string destination = Generic(fs::path(GetPlaylistFolder()) / song.name / uuid / fileName);
    PresetData converted;
    // When the conversion fails, the song and the database stay as they were.
    if (mCopyPresets && !ConvertPresetToPlaylistPreset(converted, source, destination))
        return;
    mHost->AddPresetFile(converted.mId, destination, 0, true);
    const int32_t n = static_cast<int32_t>(song.presets.size());
    // A negative position means the end. With two items, position 5 is cut to 2, but in a fixed
    // layout it stays 5, because empty slots are allowed there.
    const int32_t pos = position < 0 ? n : (mFixedLayout ? position : std::min(position, n));
    PlaylistPreset item{fileName, uuid, mModel->MakeRelativePath(destination), pos};
    if (pos >= n)
        song.presets.push_back(std::move(item));
    else
    {
        // The items behind the new one move up by one: inserting at 1 among 0, 1, 2 turns the old
        // 1 and 2 into 2 and 3. In a fixed layout the others keep their idx.
        song.presets.insert(song.presets.begin() + pos, std::move(item));
        if (!mFixedLayout)
            for (size_t i = static_cast<size_t>(pos) + 1; i < song.presets.size(); ++i)
                song.presets[i].idx = static_cast<int32_t>(i);
    }
}

void PlaylistFile::AddPresetToSongNamed(const std::string& source, const std::string& songName, int32_t position)
{
    // The first song of that name takes the preset. If none matches, the preset goes to the end of
    // the last song and the position asked for is not used.
    for (Song& song : mRecord.songs)
        if (song.name == songName)
            return AddPresetToSong(source, song, position);
    if (mRecord.songs.empty())
        AddSong(mHost->GetNextSongName(mRecord), -1);
    AddPresetToSong(source, mRecord.songs.back(), -1);
}

void PlaylistFile::AddPresets(const std::vector<std::pair<PresetData, std::string>>& presets)
{
    for (const auto& [preset, path] : presets)
    {
        (void)preset;
        // Only the first pass can find the list empty, so at most one song is created, and an
        // empty preset list creates none. The preset data passed in is not used; the file at the
        // path is read again.
        if (mRecord.songs.empty())
            AddSong(mHost->GetNextSongName(mRecord), -1);
        AddPresetToSong(path, mRecord.songs.back(), -1);
    }
}

void PlaylistFile::AddExistingPresets(Song& song, const std::vector<std::pair<std::string, std::string>>& entries)
{
    for (const auto& [uuid, full] : entries)
    {
        // A file counts as present if any song of the playlist lists its path, not just the song
        // passed in, so it is never listed twice by this method.
        const std::string relative = mModel->MakeRelativePath(full);
        bool present = false;
        for (const Song& s : mRecord.songs)
            for (const PlaylistPreset& item : s.presets)
                present = present || item.path == relative;
        bool added = false;
        if (!present)
        {
            PresetData converted;
            // The file already lies in its place, so it is converted onto itself.
            if (!mCopyPresets || ConvertPresetToPlaylistPreset(converted, full, full))
            {
                song.presets.push_back(
                    {FileNameOf(full), uuid, relative, static_cast<int32_t>(song.presets.size())});
                added = true;
            }
        }
        if (!added && mCopyPresets)
        {
            // A file that was not added, mostly because it is listed already, is still looked at:
            // if it holds a host preset in a playlist of another instrument, it is converted in
            // place. Reading the id alone is enough to decide that.
            PresetDataId id;
            if (PresetData::ReadPresetId(fs::path(full), id, 3) && id.mInstrumentId == kHostProductId &&
                GetProductDisplayName(kHostProductId, true) != mRecord.instrument)
            {
                PresetData again;
                ConvertPresetToPlaylistPreset(again, full, full);
            }
        }
    }
}

void PlaylistFile::RemovePresetsFromSong(const std::vector<PlaylistPresetInfo>& presets,
                                         std::vector<PlaylistPreset>& items)
{
    std::erase_if(items, [&](const PlaylistPreset& item) {
        return std::any_of(presets.begin(), presets.end(),
                           [&](const PlaylistPresetInfo& preset) { return preset.uuid == item.uuid; });
    });
    // Only the list passed in is renumbered, from 0 without gaps; fixed slots keep their numbers.
    if (!mFixedLayout)
        for (size_t i = 0; i < items.size(); ++i)
            items[i].idx = static_cast<int32_t>(i);
}

void PlaylistFile::RemovePresetFile(const std::string& fullPath)
{
    // Only a copy inside this playlist's folder is removed with its folder.
    if (!ResolvesInside(fs::path(fullPath), fs::path(GetPlaylistFolder())))
        return;
    // The key is fetched by path before anything is deleted, and both branches work from it.
    const std::string key = mModel->GetKeyIdFromFilePath(fullPath);
    if (mCopyPresets)
    {
        mHost->DeletePreset(key, fullPath);
        std::error_code error;
        fs::remove_all(fs::path(fullPath).parent_path(), error);
    }
    else if (const Database::Value k = ToKey(key); std::holds_alternative<int64_t>(k))
    {
        mModel->DeletePreset(std::get<int64_t>(k), true);
    }
}

bool PlaylistFile::RenamePreset(const std::string& uuid, const std::string& newName)
{
    PlaylistPreset* item = FindPresetByUuid(uuid);
    if (item == nullptr)
        return false;
    // Both paths are built before the item changes, because the old name is needed for the file
    // and for the database row.
    const fs::path folder = fs::path(FullPath(*item)).parent_path();
    const std::string oldFile = Generic(folder / item->name);
    const std::string newFile = Generic(folder / newName);
    // This rename throws on failure, before the item or the database has been changed.
    if (mCopyPresets)
        fs::rename(fs::path(oldFile), fs::path(newFile));
    item->path = mModel->MakeRelativePath(newFile);
    item->name = newName;
    mModel->RenamePreset(oldFile, newName, newFile);
    return true;
}

bool PlaylistFile::UpdateUUID(const std::string& songName, const std::string& oldUuid, const std::string& newUuid)
{
    PlaylistPreset* item = FindPresetByUuid(oldUuid);
    if (item == nullptr)
    {
        KLOG_LOC("playlists", kLogError, "[PlaylistFile::UpdateUUID] Preset not found : ", oldUuid);
        return false;
    }
    // The item is searched in all songs, but the folders are built from songName, so it must name
    // the song that holds the item.
    const fs::path oldFolder = fs::path(GetPlaylistFolder()) / songName / oldUuid;
    const fs::path newFolder = fs::path(GetPlaylistFolder()) / songName / newUuid;
    std::error_code error;
    // This form reports failure through the error code, and the return below then leaves record
    // and database unchanged.
    fs::rename(oldFolder, newFolder, error);
    if (error)
    {
        KLOG_LOC("playlists", kLogError, "[PlaylistFile::UpdateUUID] Failed to rename  : ", Generic(oldFolder), " to ",
                 Generic(newFolder), " ", error.message());
        return false;
    }
    item->path = mModel->MakeRelativePath(Generic(newFolder / item->name));
    item->uuid = newUuid;
    mModel->ChangeFilePath(Generic(oldFolder / item->name), Generic(newFolder / item->name));
    return true;
}

void PlaylistFile::RelocatePreset(PlaylistPreset& item, const Song& song)
{
    const std::string current = FullPath(item);
    // The comparison is one of plain text, so the expected path is normalised first. The current
    // path is kept because it names both the file to move and the database entry to change.
    const std::string expected =
        GetNormalizedPath(Generic(fs::path(GetPlaylistFolder()) / song.name / item.uuid / item.name), false);
    if (current == expected)
        return;
    if (mCopyPresets)
    {
        // The target song may have no folder for this uuid yet, and a rename does not create one.
        fs::create_directories(fs::path(expected).parent_path());
        fs::rename(fs::path(current), fs::path(expected));
        std::error_code error;
        fs::remove_all(fs::path(current).parent_path(), error);
    }
    item.path = mModel->MakeRelativePath(expected);
    mModel->ChangeFilePath(current, expected);
}

void PlaylistFile::Rename(const std::string& newName)
{
    // The old folder is fetched now because it depends on the record's name, which changes below.
    const fs::path oldFolder(GetPlaylistFolder());
    const fs::path newFolder = fs::path(mLibraryText) / mInstrument / kFolderName / newName;
    // The folder first: when it cannot be renamed nothing else changes.
    if (fs::exists(oldFolder))
        fs::rename(oldFolder, newFolder);
    // The old JSON file has moved along with the folder but kept its name. Renaming "Live" to
    // "Tour" leaves Tour/Live.json, which Save removes once Tour/Tour.json is written.
    mReplacedFile = Generic(newFolder / (mRecord.name + kExtension));
    mPath = PathOf(newName);
    mModel->Run("UPDATE Playlists_V2 SET name = ? WHERE key_id = ?", {newName, Key()});
    mRecord.name = newName;
    mName = newName;
    for (Song& song : mRecord.songs)
        for (PlaylistPreset& item : song.presets)
        {
            // Each item path contains the playlist's folder, so all of them change, in the record
            // and in the database.
            const std::string oldFile = Generic(oldFolder / song.name / item.uuid / item.name);
            const std::string newFile = Generic(newFolder / song.name / item.uuid / item.name);
            mModel->ChangeFilePath(oldFile, newFile);
            item.path = mModel->MakeRelativePath(newFile);
        }
}

void PlaylistFile::SetIndex(int32_t index)
{
    // The row changes at once and the file with the next Save; the positions of other playlists
    // are not touched.
    mRecord.idx = index;
    mModel->Run("UPDATE Playlists_V2 SET idx = ? WHERE key_id = ?", {int64_t{index}, Key()});
}

PlaylistFile PlaylistFile::Duplicate(const std::string& newName)
{
    if (!mCopyPresets)
    {
        KLOG("playlists", kLogError, "Cannot duplicate a non local playlist");
        // The caller gets a copy of this object under its present name, so the result has to be
        // told apart by its name.
        return *this;
    }
    PlaylistFile copy(newName, "Quirvel V", *mHost, true, false);
    ScopedTransaction transaction(*mModel->GetDatabase());
    for (const Song& song : mRecord.songs)
    {
        Song& target = copy.AddSong(song.name, song.idx);
        for (const PlaylistPreset& item : song.presets)
        {
            // Each copy gets a uuid of its own, so it has its own folder and can be found apart
            // from the original.
            const std::string uuid = NewUuid();
            const std::string destination =
                Generic(fs::path(mLibraryText) / mRecord.instrument / kFolderName / newName / song.name / uuid / item.name);
            PresetData converted;
            // A preset that cannot be converted is left out. As idx is copied over, this leaves a
            // gap in the numbers.
            if (!copy.ConvertPresetToPlaylistPreset(converted, FullPath(item), destination))
                continue;
            mHost->AddPresetFile(converted.mId, destination, 0, false);
            target.presets.push_back({item.name, uuid, mModel->MakeRelativePath(destination), item.idx});
        }
    }
    transaction.Commit();
    // The copy's JSON file is not written here; that takes a Save on the returned object.
    return copy;
}

void PlaylistFile::SetContent(const std::vector<PlaylistItem>& rows)
{
    std::vector<Song> songs;
    // Counts the items within the current song and restarts at each song row: the rows A, p, q, B,
    // r give p 0, q 1 and r 0.
    int32_t running = 0;
    for (const PlaylistItem& row : rows)
    {
        if (row.isSong)
        {
            songs.push_back({row.song.name, static_cast<int32_t>(songs.size()), {}});
            running = 0;
            continue;
        }
        const PlaylistPresetInfo& preset = row.preset;
        // A placeholder is no item, so it is skipped before the count moves on.
        if (preset.isPlaceholder)
            continue;
        PlaylistPreset item{preset.name, preset.uuid, mModel->MakeRelativePath(preset.filePath),
                            mFixedLayout ? preset.index : running};
        ++running;
        // An item ahead of the first song row belongs to no song and is left out.
        if (songs.empty())
            continue;
        // The song row has already been added, so its name gives the folder the item should lie
        // in. The item's path is brought up to date before it is stored.
        RelocatePreset(item, songs.back());
        songs.back().presets.push_back(std::move(item));
    }
    // The record keeps its old songs until all rows have been worked through.
    mRecord.songs = std::move(songs);
}

// Returns the first match in song order, or null. The pointer leads into a song's item list, so
// adding or removing items there may invalidate it.
PlaylistPreset* PlaylistFile::FindPresetByUuid(const std::string& uuid)
{
    for (Song& song : mRecord.songs)
        for (PlaylistPreset& item : song.presets)
            if (item.uuid == uuid)
                return &item;
    return nullptr;
}

}  // namespace Korvane::JuceKorvaneLib
