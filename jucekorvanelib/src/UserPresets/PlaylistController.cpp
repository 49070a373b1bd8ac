#include "jucekorvanelib/UserPresets/PlaylistController.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <future>
#include <sstream>
#include <stdexcept>

#include <juce_events/juce_events.h>

#include "basictools/Log.h"
#include "basictools/StringTools.h"
#include "jucekorvanelib/Preset/IPresetManager.h"
#include "jucekorvanelib/Preset/PresetData.h"
#include "jucekorvanelib/Preset/ProductTable.h"
#include "jucekorvanelib/PresetBrowser/IOutputHWManager.h"
#include "jucekorvanelib/PresetBrowser/IPresetBrowserController.h"
#include "jucekorvanelib/UserPresets/PlaylistArchive.h"

namespace Korvane::JuceKorvaneLib {

namespace fs = std::filesystem;
using UserPresets::LegacyPlaylistInfo;
using UserPresets::PlaylistLegacyImporter;

namespace {

constexpr const char* kControllerChannel = "playlists";

std::string QuotedPath(const fs::path& path)
{
    std::ostringstream out;
    out << path;
    return out.str();
}

// Removes a folder (and the work folder above it when that is left empty)
// at the end of a scope.
class FolderCleaner
{
public:
    explicit FolderCleaner(fs::path folder) : mFolder(std::move(folder)) {}
    ~FolderCleaner()
    {
        std::error_code ec;
        fs::remove_all(mFolder, ec);
        fs::remove(mFolder.parent_path(), ec);
    }
    FolderCleaner(const FolderCleaner&) = delete;
    FolderCleaner& operator=(const FolderCleaner&) = delete;

private:
    fs::path mFolder;
};

}  // namespace

namespace {

IPresetBrowserController& RequireBrowser(IPresetBrowserController* browser)
{
    if (browser == nullptr)
        throw std::runtime_error("Creating a PlaylistController without a PresetBrowserController is not allowed !");
    return *browser;
}

}  // namespace

PlaylistController::PlaylistController(PresetBrowserModel& model, IPresetManager* presetManager,
                                       IPresetBrowserController* browser, bool copyPresets)
    : IPlaylistController(model, presetManager, RequireBrowser(browser), copyPresets)
{
}

fs::path PlaylistController::GetPlaylistsFolder() const
{
    return fs::path(LibraryFolderText(mModel)) / mInstrumentName / PlaylistFile::kFolderName;
}

fs::path PlaylistController::GetWorkFolder() const { return fs::path(LibraryFolderText(mModel)) / TmpFolderName; }

bool PlaylistController::IsPresetRow(int32_t row) const
{
    return row >= 0 && static_cast<size_t>(row) < mItems.size() && !mItems[static_cast<size_t>(row)].isSong;
}

bool PlaylistController::RestoreCurrentItem(const std::string& uuid)
{
    if (uuid.empty())
        return false;
    const std::string playlist = GetModel().GetPlaylistNameOfUuid(uuid, GetInstrumentKey());
    if (playlist.empty())
        return false;
    SetCurrentPlaylist(playlist);
    return SelectItemByUuid(uuid);
}

fs::path PlaylistController::GetSelectedEntryPath() const
{
    return IsPresetRow(mSelectedItem) ? fs::path(mItems[static_cast<size_t>(mSelectedItem)].preset.filePath)
                                      : fs::path();
}

fs::path PlaylistController::GetCurrentEntryPath() const
{
    return IsPresetRow(mCurrentItem) ? fs::path(mItems[static_cast<size_t>(mCurrentItem)].preset.filePath)
                                     : fs::path();
}

void PlaylistController::RefreshPlaylists()
{
    IPlaylistController::RefreshPlaylists();
    mBrowserController.RebuildPlaylistEntries();
}

void PlaylistController::OnPlaylistsMenuClicked()
{
    mBrowserController.NotifyPlaylistClicked();
}

void PlaylistController::SetCurrentPlaylist(const std::string& name)
{
    if (mPresetManager != nullptr)
        mPresetManager->AddUsageEvent("Playlist", "Set", nlohmann::json(name), 0);
    IPlaylistController::SetCurrentPlaylist(name);
}

bool PlaylistController::LoadItem(int32_t row, bool selectOnly)
{
    if (row < -1 || row >= static_cast<int32_t>(mItems.size()) || mLoadingItem)
        return false;
    mLoadingItem = true;
    if (row == -1)
    {
        mCurrentItem = -1;
        mCurrentPresetUuid.clear();
    }
    else if (!mItems[static_cast<size_t>(row)].isSong)
    {
        const PlaylistPresetInfo& preset = mItems[static_cast<size_t>(row)].preset;
        if (selectOnly)
        {
            mCurrentItem = row;
            mCurrentPresetUuid = preset.uuid;
        }
        else
        {
            if (mPresetManager != nullptr && !mPresetManager->KeepsPlaylistItemOnLoad())
                mCurrentPresetUuid.clear();
            if (mPresetManager != nullptr)
                mPresetManager->SetUndoRecording(false);
            const int32_t previousItem = mCurrentItem;
            const std::string previousUuid = mCurrentPresetUuid;
            mCurrentItem = row;
            mCurrentPresetUuid = preset.uuid;
            if (!mBrowserController.LoadPresetFromPath(1, 0, preset.filePath, 2))
            {
                mCurrentItem = previousItem;
                mCurrentPresetUuid = previousUuid;
                mLoadingItem = false;
                return false;
            }
        }
    }
    if (mCurrentItem != -1)
    {
        ShowItem(mCurrentItem);
        SelectItem(mCurrentItem, false);
        if (mPresetManager != nullptr && mSelectedItem != -1 && mPresetManager->HasPlaylistDisplay())
            mPresetManager->ShowPlaylistInfo(GetSelectedPresetDisplayName(true), GetCurrentSongName());
        for (IView* view : mViews)
            view->CurrentItemChanged(mCurrentItem);
        if (mPresetManager != nullptr)
            mPresetManager->SetPlaylistPosition(static_cast<double>(mCurrentItem));
    }
    mLoadingItem = false;
    return true;
}

bool PlaylistController::PasteCopiedElements(int32_t targetRow, const std::string& playlist)
{
    if (mClipboard.empty())
        return false;
    std::vector<PlaylistSong> songs;
    std::vector<PlaylistItem> rows;
    std::string name = playlist;
    if (name.empty())
    {
        if (mCurrentPlaylist.empty())
            return false;
        songs = mSongs;
        rows = mItems;
        name = mCurrentPlaylist;
    }
    else if (IsLayoutFixed())
        BuildFixedItems(name, songs, rows);
    else
        BuildItems(name, songs, rows);
    std::vector<PlaylistItem> copies = mClipboard;
    // A fixed layout takes the copies into the slots from a preset row on,
    // all in that row's song; nothing is copied when they cannot go there.
    const bool fixed = IsLayoutFixed();
    int32_t firstSlot = 0;
    if (fixed)
    {
        if (targetRow < 0 || static_cast<size_t>(targetRow) >= rows.size() ||
            rows[static_cast<size_t>(targetRow)].isSong)
            return false;
        firstSlot = rows[static_cast<size_t>(targetRow)].preset.index;
        if (firstSlot < 0 || firstSlot + static_cast<int64_t>(copies.size()) > GetFixedSongSize().value_or(0))
            return false;
    }
    for (size_t k = 0; k < copies.size(); ++k)
    {
        PlaylistPresetInfo& preset = copies[k].preset;
        if (fixed)
            preset.index = firstSlot + static_cast<int32_t>(k);
        if (preset.isPlaceholder)
            continue;
        const std::string uuid = PlaylistFile::NewUuid();
        const fs::path folder = GetPlaylistsFolder() / name / preset.songName / uuid;
        const fs::path destination = folder / preset.name;
        std::error_code ec;
        fs::create_directories(folder, ec);
        if (!ec)
            fs::copy_file(fs::path(preset.filePath), destination, ec);
        if (ec)
        {
            KLOG(kControllerChannel, kLogError, "[PlaylistController::PasteCopiedElements] Failed to copy file : ",
                 preset.filePath, " to ", destination.generic_string(), " : ", ec.message());
            std::error_code ignored;
            fs::remove_all(folder, ignored);
            return false;
        }
        preset.uuid = uuid;
        preset.filePath = destination.generic_string();
        PresetDataId id;
        PresetData::ReadPresetId(destination, id, 3);
        mHost.AddPresetFile(id, preset.filePath, 0, true);
    }
    if (fixed)
    {
        // The copies take the place of the rows from the target row on.
        std::copy(copies.begin(), copies.end(), rows.begin() + targetRow);
    }
    else
    {
        const size_t at = targetRow == -2 ? rows.size() : static_cast<size_t>(std::max(targetRow, 0)) + 1;
        if (at > rows.size())
            return false;
        rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(at), copies.begin(), copies.end());
    }
    PlaylistFile file = OpenFile(name);
    try
    {
        file.SetContent(rows);
    }
    catch (const std::exception& e)
    {
        KLOG_LOC(kControllerChannel, kLogError, "could not paste into ", name, ": ", e.what());
        return false;
    }
    file.Save(true);
    return true;
}

void PlaylistController::AddPresetFilesToPlaylist(const std::vector<std::string>& paths, const std::string& playlist)
{
    PlaylistFile file = OpenFile(playlist);
    for (const std::string& path : paths)
    {
        if (file.GetRecord().songs.empty())
            file.AddSong(GetNextSongName(), -1);
        file.AddPresetToSong(path, file.GetRecord().songs.back(), -1);
    }
    file.Save(true);
    MarkPlaylistChanged(playlist);
}

void PlaylistController::AddPresetFileToSong(const fs::path& path, const std::string& playlist, const std::string& song)
{
    PlaylistFile file = OpenFile(playlist);
    file.AddPresetToSongNamed(path.string(), song, -1);
    file.Save(true);
    MarkPlaylistChanged(playlist);
}

void PlaylistController::AddPresetFilesToSong(const std::vector<std::pair<std::string, int32_t>>& entries,
                                              const std::string& playlist, const std::string& song)
{
    PlaylistFile file = OpenFile(playlist);
    for (const auto& [path, position] : entries)
        file.AddPresetToSongNamed(path, song, position);
    file.Save(true);
    MarkPlaylistChanged(playlist);
}

void PlaylistController::RemovePresetsFromPlaylist(const std::string& playlist,
                                                   const std::vector<PlaylistPresetInfo>& presets)
{
    PlaylistFile file = OpenFile(playlist);
    for (JsonData::Song& song : file.GetRecord().songs)
        file.RemovePresetsFromSong(presets, song.presets);
    for (const PlaylistPresetInfo& preset : presets)
        if (!preset.isPlaceholder)
            file.RemovePresetFile(preset.filePath);
    file.Save(true);
}

void PlaylistController::RemoveMissingPlaylists()
{
    struct Row
    {
        std::string instrument;
        std::string name;
        int64_t key = 0;
    };
    std::vector<Row> rows;
    GetModel().Run("SELECT key_id, name, instrument_key FROM Playlists_V2", {}, [&rows](const Database::Row& row) {
        const int64_t product = row.GetInt(2);
        rows.push_back({GetProductDisplayName(static_cast<uint32_t>(std::max<int64_t>(product, 0)), true),
                        row.GetText(1), row.GetInt(0)});
        return true;
    });
    const fs::path library(LibraryFolderText(GetModel()));
    for (const Row& row : rows)
    {
        std::error_code ec;
        if (!fs::exists(library / row.instrument / PlaylistFile::kFolderName / row.name, ec))
            GetModel().DeletePlaylist(row.key);
    }
}

bool PlaylistController::LoadPresetByNumber(int32_t number)
{
    if (number < 0 || mNumberingSong >= static_cast<int32_t>(mSongs.size()))
        return false;
    if (mNumberingSong == -1)
        mNumberingSong = 0;
    int32_t c = -1;
    std::vector<int32_t> songRows;
    for (size_t row = 0; row < mItems.size(); ++row)
        if (mItems[row].isSong)
        {
            songRows.push_back(static_cast<int32_t>(row));
            if (mItems[row].song.index == mNumberingSong && c == -1)
                c = static_cast<int32_t>(row);
        }
    int32_t target = c + number;
    for (const int32_t songRow : songRows)
        if (songRow >= c && songRow <= target)
            ++target;
    if (target >= static_cast<int32_t>(mItems.size()))
        return false;
    if (c != -1)
        LoadItem(target, false);
    return true;
}

bool PlaylistController::SelectPlaylistByIndex(int32_t index)
{
    if (index < 0 || index >= static_cast<int32_t>(mPlaylists.size()))
        return false;
    SetCurrentPlaylist(mPlaylists[static_cast<size_t>(index)].name);
    mNumberingSong = -1;
    return true;
}

bool PlaylistController::SetCurrentSong(int32_t index)
{
    if (index < 0 || index >= static_cast<int32_t>(mSongs.size()))
        return false;
    mNumberingSong = index;
    return true;
}

bool PlaylistController::SelectSongItem(int32_t number)
{
    return LoadPresetByNumber(number);
}

std::vector<std::string> PlaylistController::GetPlaylistNames() const
{
    std::vector<std::string> names;
    names.reserve(GetPlaylists().size());
    for (const PlaylistEntry& entry : GetPlaylists())
        names.push_back(entry.name);
    return names;
}

void PlaylistController::LoadSelectedItem()
{
    if (IsPresetRow(mSelectedItem))
        LoadItem(mSelectedItem, false);
}

void PlaylistController::SelectFirstIfNoCurrentPreset()
{
    if (IsPresetRow(mCurrentItem) && mItems[static_cast<size_t>(mCurrentItem)].preset.index != -1)
        return;
    SelectItem(0, true);
}

void PlaylistController::SelectNextPreset()
{
    for (int32_t row = mSelectedItem + 1; row < static_cast<int32_t>(mItems.size()); ++row)
        if (!mItems[static_cast<size_t>(row)].isSong)
        {
            mSelectedItem = row;
            NotifySelected();
            ShowItem(row);
            return;
        }
}

void PlaylistController::SelectPreviousPreset()
{
    if (mSelectedItem < 1)
        return;
    for (int32_t row = std::min<int32_t>(mSelectedItem, static_cast<int32_t>(mItems.size())) - 1; row >= 0; --row)
        if (!mItems[static_cast<size_t>(row)].isSong)
        {
            mSelectedItem = row;
            NotifySelected();
            ShowItem(row);
            return;
        }
}

void PlaylistController::SelectNextSong()
{
    if (mItems.empty())
        return;
    int32_t lastSongRow = -1;
    for (size_t row = 0; row < mItems.size(); ++row)
        if (mItems[row].isSong && mItems[row].song.index == static_cast<int32_t>(mSongs.size()) - 1)
            lastSongRow = static_cast<int32_t>(row);
    if (mSelectedItem >= lastSongRow)
        return;
    const std::string name = GetCurrentSongName();
    for (int32_t row = mSelectedItem + 1; row < static_cast<int32_t>(mItems.size()); ++row)
    {
        const PlaylistItem& item = mItems[static_cast<size_t>(row)];
        if (item.isSong && item.song.name != name && !item.song.presets.empty())
        {
            if (IsPresetRow(row + 1))
                SelectItem(row + 1, false);
            return;
        }
    }
}

void PlaylistController::SelectPreviousSong()
{
    if (mSelectedItem < 2)
        return;
    const std::string name = GetCurrentSongName();
    int32_t result = -1;
    for (int32_t row = std::min<int32_t>(mSelectedItem, static_cast<int32_t>(mItems.size())) - 1; row >= 0; --row)
    {
        const PlaylistItem& item = mItems[static_cast<size_t>(row)];
        if (item.isSong && item.song.name != name && !item.song.presets.empty())
        {
            result = IsPresetRow(row + 1) ? row + 1 : row;
            break;
        }
    }
    mSelectedItem = result;
    NotifySelected();
    if (result != -1)
        ShowItem(result);
}

std::pair<std::string, std::string> PlaylistController::GetCurrentSongAndPresetNames() const
{
    if (mCurrentItem == -1)
        return {};
    const PlaylistSong song = GetSongOfItem(mCurrentItem);
    if (song.index < 0 || static_cast<size_t>(song.index) >= mSongs.size())
        return {};
    const PlaylistSong& listed = mSongs[static_cast<size_t>(song.index)];
    if (!IsPresetRow(mCurrentItem) || mItems[static_cast<size_t>(mCurrentItem)].preset.index < 0)
        return {listed.name, "No preset"};
    const auto position = static_cast<size_t>(mItems[static_cast<size_t>(mCurrentItem)].preset.index);
    return {listed.name, position < listed.presets.size() ? listed.presets[position].name : std::string()};
}

std::string PlaylistController::GetPresetDisplayName(const PlaylistPresetInfo& preset, bool withNumber) const
{
    // Two keyboard models mark the loaded entry their own way: one puts the
    // mark first, the other shows none.
    const IOutputHWManager* keyboard = mPresetManager != nullptr ? mPresetManager->GetOutputHWManager() : nullptr;
    const auto* models = dynamic_cast<const IKeyboardModelTests*>(keyboard);
    const bool modelA = models != nullptr && models->IsModelA();
    const bool modelB = models != nullptr && models->IsModelB();
    const bool loaded = mCurrentItem == mSelectedItem;
    std::string text = loaded && modelB ? "*" : "";
    if (withNumber)
        text += std::to_string(preset.index + 1) + " " + (loaded && !modelA && !modelB ? "*" : "");
    return text + preset.name;
}

std::string PlaylistController::GetSelectedPresetDisplayName(bool withNumber) const
{
    return IsPresetRow(mSelectedItem)
               ? GetPresetDisplayName(mItems[static_cast<size_t>(mSelectedItem)].preset, withNumber)
               : std::string();
}

// ---------------------------------------------------------------- exchange files

bool PlaylistController::Export(const std::string& playlist, const std::string& destination,
                                const std::string& entryName)
{
    PlaylistFile file = OpenFile(playlist);
    const fs::path source = fs::path(file.GetPath()).parent_path();
    std::string error;
    if (!PlaylistArchive::WriteFolder(source, fs::path(destination), entryName, error))
    {
        KLOG_LOC(kControllerChannel, kLogError, "[PlaylistFile::Export] Couldn't zip : ", destination, " : ", error);
        return false;
    }
    if (!fs::exists(fs::path(destination)))
    {
        KLOG_LOC(kControllerChannel, kLogError, "[PlaylistFile::Export] Couldn't zip : ", destination);
        return false;
    }
    return true;
}

bool PlaylistController::Import(const fs::path& path)
{
    Database* database = GetModel().GetDatabase();
    std::future<bool> result = std::async(std::launch::async, [this, path, database] {
        bool imported = false;
        try
        {
            // The worker's statements run on a connection of its own, or
            // not at all.
            if (database != nullptr)
                database->OpenThreadConnection();
            imported = ImportInNewThread(path);
        }
        catch (const std::exception& e)
        {
            KLOG_LOC(kControllerChannel, kLogError, "[PlaylistController::Import] ", e.what());
        }
        if (database != nullptr)
            database->CloseThreadConnection();
        return imported;
    });
    auto* messages = juce::MessageManager::getInstanceWithoutCreating();
    while (result.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready)
        if (messages != nullptr && messages->isThisTheMessageThread())
            messages->runDispatchLoopUntil(100);
    if (!result.get())
        return false;
    RefreshPlaylists();
    return true;
}

bool PlaylistController::ImportInNewThread(const fs::path& path)
{
    std::error_code ec;
    fs::create_directories(GetPlaylistsFolder(), ec);
    const std::string source = path.generic_string();
    const std::string stem = path.stem().string();
    const fs::path work = GetWorkFolder() / ("import-" + FillRandomHex("%%%%%%%%"));
    FolderCleaner cleaner(work);

    std::string error;
    std::vector<PlaylistArchive::Entry> entries;
    if (!PlaylistArchive::UnpackChecked(path, work, error) || !PlaylistArchive::ReadEntries(path, entries, error))
    {
        KLOG_LOC(kControllerChannel, kLogError, "[PlaylistController::Import] Couldn't unzip : ", source, " to ",
                 work.generic_string(), " : ", error);
        return false;
    }
    std::string first;
    for (const PlaylistArchive::Entry& entry : entries)
        if (first.empty() || entry.name < first)
            first = entry.name;
    std::string top = first;
    while (!top.empty() && (top.back() == '/' || top.back() == '\\'))
        top.pop_back();
    // The archive's folder: the first part of its first entry.
    if (const size_t slash = top.find_first_of("/\\"); slash != std::string::npos)
        top = top.substr(0, slash);

    std::string name = stem;
    fs::path unpacked = work / name;
    if (!PlaylistLegacyImporter::IsPlainName(name) || !fs::is_directory(unpacked))
    {
        if (PlaylistLegacyImporter::IsPlainName(name) && fs::is_directory(work / (name + JsonData::kPlaylistFileExtension)))
            return ImportLegacy(name, work / (name + JsonData::kPlaylistFileExtension));
        unpacked = work / top;
        if (!PlaylistLegacyImporter::IsPlainName(top) || !fs::is_directory(unpacked))
        {
            KLOG_LOC(kControllerChannel, kLogError, "[PlaylistController::Import] Couldn't unzip to : ", QuotedPath(unpacked));
            return false;
        }
        KLOG_LOC(kControllerChannel, kLogWarning, "[PlaylistController::Import] Playlist filename has been changed from ", top,
                 " to ", name);
        name = top;
        if (GetExtension(top) == JsonData::kPlaylistFileExtension)
            return ImportLegacy(RemoveExtension(top), unpacked);
    }
    const fs::path json = unpacked / (name + PlaylistFile::kExtension);
    if (!fs::is_regular_file(json))
    {
        KLOG_LOC(kControllerChannel, kLogError, "[PlaylistController::Import] The playlist doesn't contain any JSON file : ",
                 QuotedPath(json));
        return false;
    }
    std::string unique = name;
    PlaylistLegacyImporter::MakeUniqueName(unique);
    if (!PrepareUnpacked(unpacked, name, unique))
        return false;
    return FinishImport(unpacked, unique);
}

bool PlaylistController::PrepareUnpacked(const fs::path& folder, const std::string& oldName,
                                         const std::string& newName)
{
    const fs::path json = folder / (oldName + PlaylistFile::kExtension);
    nlohmann::json document;
    try
    {
        std::ifstream in(json, std::ios::binary);
        document = nlohmann::json::parse(in);
    }
    catch (const std::exception& e)
    {
        KLOG_LOC(kControllerChannel, kLogError, "[PlaylistController::Import] Failed to load : ", json.generic_string(), " : ",
                 e.what());
        return false;
    }
    JsonData::Playlist record;
    try
    {
        if (!document.is_object() || !document.contains("instrument") || !document["instrument"].is_string())
            throw JsonData::JsonRecordError("no instrument");
        JsonData::FromJson(document, record);
    }
    catch (const std::exception&)
    {
        KLOG_LOC(kControllerChannel, kLogError, "[PlaylistController::Import] Invalid Json file : ", QuotedPath(json));
        return false;
    }
    if (!IsSameInstrument(record.instrument))
    {
        KLOG_LOC(kControllerChannel, kLogError, "[PlaylistController::Import] Wrong instrument : ", record.instrument, " | ",
                 mInstrumentName);
        return false;
    }
    const bool renamed = newName != oldName;
    std::vector<JsonData::Song> songs;
    for (JsonData::Song& song : record.songs)
    {
        // Names read from the file become folder and file names: only plain
        // names whose copy lies where the playlist says are taken.
        if (!PlaylistLegacyImporter::IsPlainName(song.name) || !fs::is_directory(folder / song.name))
        {
            KLOG_LOC(kControllerChannel, kLogError, "[PlaylistController::Import] Song left out : ", song.name);
            continue;
        }
        std::vector<JsonData::PlaylistPreset> items;
        for (JsonData::PlaylistPreset& item : song.presets)
        {
            const fs::path copy = folder / song.name / item.uuid / item.name;
            std::error_code ec;
            if (!PlaylistLegacyImporter::IsPlainName(item.uuid) || !PlaylistLegacyImporter::IsPlainName(item.name) ||
                !fs::is_regular_file(fs::symlink_status(copy, ec)))
            {
                KLOG_LOC(kControllerChannel, kLogError, "[PlaylistController::Import] Preset left out : ", item.path);
                continue;
            }
            if (renamed)
            {
                const std::string uuid = PlaylistFile::NewUuid();
                fs::rename(folder / song.name / item.uuid, folder / song.name / uuid, ec);
                if (ec)
                {
                    KLOG_LOC(kControllerChannel, kLogError, "[PlaylistFile::UpdateUUID] Failed to rename  : ",
                             (folder / song.name / item.uuid).generic_string(), " ", ec.message());
                    return false;
                }
                item.uuid = uuid;
            }
            item.path = "/" + mInstrumentName + "/" + PlaylistFile::kFolderName + "/" + newName + "/" + song.name +
                        "/" + item.uuid + "/" + item.name;
            items.push_back(std::move(item));
        }
        song.presets = std::move(items);
        songs.push_back(std::move(song));
    }
    record.songs = std::move(songs);
    record.name = newName;
    record.version = 2;
    if (!JsonFile<JsonData::Playlist>::SerializeJsonFile((folder / (newName + PlaylistFile::kExtension)).generic_string(),
                                                         record))
        return false;
    std::error_code ec;
    if (renamed)
        fs::remove(json, ec);
    return true;
}

bool PlaylistController::FinishImport(const fs::path& folder, const std::string& name)
{
    const fs::path target = GetPlaylistsFolder() / name;
    std::error_code ec;
    fs::rename(folder, target, ec);
    if (ec || !fs::exists(target))
    {
        KLOG_LOC(kControllerChannel, kLogError, "[PlaylistController::Import] Failed to rename  : ", folder.generic_string(),
                 " to ", target.generic_string(), ec ? " : " + ec.message() : std::string());
        return false;
    }
    if (!RegisterPlaylistFolder(name))
    {
        fs::remove_all(target, ec);
        return false;
    }
    OnPlaylistImported(name);
    if (!ProcessPresetsFromImport())
    {
        DropImportedPlaylist(name);
        return false;
    }
    return true;
}

void PlaylistController::DropImportedPlaylist(const std::string& name)
{
    std::error_code ec;
    fs::remove_all(GetPlaylistsFolder() / name, ec);
    const std::string key = GetModel().GetPlaylistKey(name, GetInstrumentKey());
    if (!key.empty())
        GetModel().DeletePlaylist(std::atoll(key.c_str()));
}

void PlaylistController::CollectKnownPresetFiles(PathsAndStamps& files)
{
    mBrowserController.GetKnownPresetFiles(files, GetInstrumentKey());
}

bool PlaylistController::ProcessPresetsFromImport()
{
    try
    {
        PathsAndStamps known;
        CollectKnownPresetFiles(known);
        const fs::path folder = fs::path(LibraryFolderText(GetModel())) / mInstrumentName;
        mBrowserController.ProcessPresetsFiles(fs::path(folder.generic_string()), known, std::string(), false);
    }
    catch (const std::exception& e)
    {
        KLOG_LOC(kControllerChannel, kLogError, "[PlaylistController::Import] Failed to processPresetsFiles : ", e.what());
        return false;
    }
    return true;
}

bool PlaylistController::RegisterPlaylistFolder(const std::string& name)
{
    Database* database = GetModel().GetDatabase();
    if (database == nullptr || !GetModel().IsOpen())
        return false;
    ScopedTransaction transaction(*database);
    const uint64_t failures = GetModel().GetFailureCount();
    try
    {
        PlaylistFile file = OpenFile(name);
        const std::string library = LibraryFolderText(GetModel());
        for (const JsonData::Song& song : file.GetRecord().songs)
            for (const JsonData::PlaylistPreset& item : song.presets)
            {
                const std::string full = library + item.path;
                PresetDataId id;
                if (!PresetData::ReadPresetId(fs::path(full), id, 3))
                {
                    KLOG_LOC(kControllerChannel, kLogError, "[PlaylistController::Import] Preset could not be read : ", full);
                    continue;
                }
                mHost.AddPresetFile(id, full, 0, false);
            }
        if (!file.Save(true))
            return false;
    }
    catch (const std::exception& e)
    {
        KLOG_LOC(kControllerChannel, kLogError, "[PlaylistController::Import] Failed to register ", name, " : ", e.what());
        return false;
    }
    if (GetModel().GetFailureCount() != failures)
        return false;
    return !transaction.IsActive() || transaction.Commit();
}

bool PlaylistController::ImportLegacy(const std::string& name, const fs::path& folder)
{
    const fs::path playlistFolder = folder / "Playlist";
    const fs::path description = playlistFolder / "plugin.concert.xml";
    std::vector<LegacyPlaylistInfo> playlists;
    if (!PlaylistLegacyImporter::IsPlainName(name) ||
        !PlaylistLegacyImporter::ParseFromFile(playlists, description.string()))
    {
        KLOG_LOC(kControllerChannel, kLogError, "[PlaylistController::ImportLegacy] Couldn't parse : ", description.string());
        PlaylistLegacyImporter::ClearPath(folder);
        return false;
    }
    UserPresets::LegacyPresetMoves moves{name, {}};
    PlaylistLegacyImporter::MakeUniqueName(moves.name);
    if (!PlaylistLegacyImporter::UpdatePathPresetToMove(playlistFolder, playlists, moves))
    {
        KLOG_LOC(kControllerChannel, kLogError, "[PlaylistController::ImportLegacy] Couldn't UpdatePathPresetToMove : ",
                 description.string());
        PlaylistLegacyImporter::ClearPath(folder);
        return false;
    }
    if (!PlaylistLegacyImporter::CopyPlaylists(moves))
    {
        KLOG_LOC(kControllerChannel, kLogError, "[PlaylistController::ImportLegacy] Couldn't CopyPlaylists : ",
                 description.string());
        PlaylistLegacyImporter::ClearPath(folder);
        return false;
    }
    Database* database = GetModel().GetDatabase();
    bool registered = false;
    if (database != nullptr)
    {
        ScopedTransaction transaction(*database);
        SaveLegacyPlaylists({{moves.name, playlists}});
        registered = RegisterPlaylistFolder(moves.name) && (!transaction.IsActive() || transaction.Commit());
    }
    if (!registered)
    {
        std::error_code ec;
        fs::remove_all(GetPlaylistsFolder() / moves.name, ec);
        PlaylistLegacyImporter::ClearPath(folder);
        return false;
    }
    if (!ProcessPresetsFromImport())
    {
        DropImportedPlaylist(moves.name);
        PlaylistLegacyImporter::ClearPath(folder);
        return false;
    }
    OnPlaylistImported(moves.name);
    RefreshPlaylistsOnMessageThread();
    return true;
}

void PlaylistController::RefreshPlaylistsOnMessageThread()
{
    juce::MessageManager* messages = juce::MessageManager::getInstanceWithoutCreating();
    if (messages == nullptr || messages->isThisTheMessageThread())
    {
        RefreshPlaylists();
        return;
    }
    messages->callFunctionOnMessageThread(
        [](void* controller) -> void* {
            static_cast<PlaylistController*>(controller)->RefreshPlaylists();
            return nullptr;
        },
        this);
}

void PlaylistController::SaveLegacyPlaylists(const std::map<std::string, std::vector<LegacyPlaylistInfo>>& playlists)
{
    for (const auto& [name, legacy] : playlists)
    {
        PlaylistFile file = OpenFile(name);
        for (const LegacyPlaylistInfo& playlist : legacy)
            for (const UserPresets::LegacyPresetInfo& preset : playlist.presets)
            {
                JsonData::Song* song = nullptr;
                for (JsonData::Song& s : file.GetRecord().songs)
                    if (s.name == playlist.name)
                    {
                        song = &s;
                        break;
                    }
                if (song == nullptr)
                    song = &file.AddSong(playlist.name, -1);
                file.AddExistingPresets(*song, {{preset.id, preset.path}});
            }
        KLOG(kControllerChannel, kLogInfo, "Saving playlist ", file.GetRecord().name);
        JsonFile<JsonData::Playlist>::SerializeJsonFile(file.GetPath(), file.GetRecord());
    }
}

bool PlaylistController::ImportLegacyProjects(const fs::path& resources)
{
    PlaylistLegacyImporter importer(resources);
    const bool imported = importer.ImportLegacyVTX();
    if (!imported)
    {
        KLOG_LOC("init", kLogError, "[PresetBrowserController::populateDatabase] Couldn't parse legacy playlists");
        // The projects stay for the next population, which imports them
        // again: the copies made this time belong to no playlist.
        for (const auto& entry : importer.GetResult())
            PlaylistLegacyImporter::ClearPath(PlaylistLegacyImporter::PlaylistsFolder() / entry.first);
        return false;
    }
    Database* database = GetModel().GetDatabase();
    if (!importer.GetResult().empty() && database != nullptr)
    {
        for (const auto& entry : importer.GetResult())
        {
            ScopedTransaction transaction(*database);
            SaveLegacyPlaylists({entry});
            if (!RegisterPlaylistFolder(entry.first) || (transaction.IsActive() && !transaction.Commit()))
            {
                std::error_code ec;
                fs::remove_all(GetPlaylistsFolder() / entry.first, ec);
            }
        }
        RefreshPlaylists();
    }
    return imported;
}

}  // namespace Korvane::JuceKorvaneLib
