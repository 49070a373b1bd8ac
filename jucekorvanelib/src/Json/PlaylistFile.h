#pragma once
// One playlist of an instrument, kept as <library>/<instrument>/Playlists/
// <playlist>/<playlist>.json beside its song folders, which hold the
// playlist's own copies of its presets (<song>/<uuid>/<file>). The file is
// the lasting record; the playlist, song and item rows of the preset
// database are derived from it. A PlaylistFile lives for one operation: it
// is constructed (file read, rows ensured), changed, saved and dropped.
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "jucekorvanelib/Json/JsonFile.h"
#include "jucekorvanelib/Json/PlaylistRecords.h"
#include "jucekorvanelib/Preset/PresetData.h"

namespace Korvane::JuceKorvaneLib {

class PlaylistFile : public JsonFile<JsonData::Playlist>
{
public:
    static constexpr const char* kFolderName = PlaylistsFolderName;
    static constexpr const char* kExtension = ".json";
    static constexpr const char* kUuidPattern = "%%%%-%%%%-%%%%-%%%%";

    // copyPresets: a local playlist that keeps converted copies of its
    // presets; fixedLayout: item positions are fixed slots, never renumbered.
    PlaylistFile(const std::string& name, const std::string& instrument, IRecordFileHost& host, bool copyPresets,
                 bool fixedLayout);

    // Rewrites the item rows first when asked (nothing is written when that
    // fails), then the file. False when nothing was written.
    bool Save(bool updateDatabase) override;
    // The item rows of the playlist from the record, in one transaction;
    // items whose preset is unknown or whose copy is gone are dropped.
    bool UpdateDatabase() override;
    // Drops the unknown or missing items and answers item path -> preset key.
    std::map<std::string, std::string> CheckPresets();
    // Turns a preset file into the user preset a playlist holds and writes
    // it to the destination.
    bool ConvertPresetToPlaylistPreset(PresetData& preset, const std::string& source,
                                       const std::string& destination);
    // Removes the items' copies and rows, the playlist's rows and its folder.
    void Delete();

    // ---- editing ----
    JsonData::Song& AddSong(const std::string& name, int32_t index);
    // Throws the file-system error (nothing changed) when the folder cannot
    // be renamed.
    void RenameSong(const std::string& oldName, const std::string& newName);
    void RemoveSong(const std::string& name);
    void AddPresetToSong(const std::string& source, JsonData::Song& song, int32_t position);
    void AddPresetToSongNamed(const std::string& source, const std::string& songName, int32_t position);
    void AddPresets(const std::vector<std::pair<PresetData, std::string>>& presets);
    // Takes in preset files lying in uuid folders of a song folder: (uuid
    // folder name, full path) each.
    void AddExistingPresets(JsonData::Song& song, const std::vector<std::pair<std::string, std::string>>& entries);
    // Removes the items of these presets (by uuid) from the list (their
    // copies are the caller's to remove).
    void RemovePresetsFromSong(const std::vector<PlaylistPresetInfo>& presets,
                               std::vector<JsonData::PlaylistPreset>& items);
    void RemovePresetFile(const std::string& fullPath);
    bool RenamePreset(const std::string& uuid, const std::string& newName);
    bool UpdateUUID(const std::string& songName, const std::string& oldUuid, const std::string& newUuid);
    void RelocatePreset(JsonData::PlaylistPreset& item, const JsonData::Song& song);
    // A new name: the folder is renamed at once (a failure throws and leaves
    // the playlist as it was, readable under its old name); the file of the
    // old name is removed once the next Save wrote the new one.
    void Rename(const std::string& newName);
    void SetIndex(int32_t index);
    PlaylistFile Duplicate(const std::string& newName);
    // The songs rebuilt from the model's flat list of rows (a song row, then
    // the items of that song) after a move in a view; items that now belong
    // to another song move into its folder.
    void SetContent(const std::vector<PlaylistItem>& rows);
    JsonData::PlaylistPreset* FindPresetByUuid(const std::string& uuid);

    const std::string& GetKeyId() const { return mKeyId; }
    const std::string& GetLibraryText() const { return mLibraryText; }
    std::string GetPlaylistFolder() const;
    bool CopiesPresets() const { return mCopyPresets; }
    bool IsLayoutFixed() const { return mFixedLayout; }
    static std::string NewUuid();

private:
    void InitDatabaseEntry(const std::string& instrument);
    std::string PathOf(const std::string& name) const;
    std::string FullPath(const JsonData::PlaylistPreset& item) const { return mLibraryText + item.path; }
    int64_t Key() const;

    std::string mKeyId;
    std::string mLibraryText;
    std::string mInstrument;
    bool mCopyPresets = true;
    bool mFixedLayout = false;
    std::string mReplacedFile;
};

}  // namespace Korvane::JuceKorvaneLib
