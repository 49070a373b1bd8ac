#pragma once
// Takes over playlists of the older XML form: a legacy playlist folder holds
// "Playlist/plugin.concert.xml" (playlists of presets by relative path) and
// the preset files; the presets are copied below the instrument's playlists
// folder of the presets root and the result filed as new playlists. The older
// preset-library program's projects (".kplst" archives in the resources
// folder's "projects") are imported once, then archived and removed.
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace Korvane::JuceKorvaneLib::UserPresets {

struct LegacyPresetInfo
{
    int32_t index = 0;
    std::string path;
    std::string name;
    std::string id;
};

struct LegacyPlaylistInfo
{
    int32_t index = 0;
    std::string name;
    std::string notes;
    std::vector<LegacyPresetInfo> presets;
};

struct LegacyPresetMove
{
    std::string source;
    std::string folder;
    std::string destination;
};

struct LegacyPresetMoves
{
    std::string name;
    std::vector<LegacyPresetMove> presets;
};

class PlaylistLegacyImporter
{
public:
    static constexpr const char* kInstrument = "Quirvel V";

    // resources: the folder whose "projects" the older program left (the
    // process's resources folder when empty).
    explicit PlaylistLegacyImporter(std::filesystem::path resources = {});

    static bool ParseFromFile(std::vector<LegacyPlaylistInfo>& outInfo, const std::string& filePath);
    // The operations below work in the presets root (GetPresetsRootFolder):
    // the copies go to its instrument's playlists folder.
    static bool ExistsUnderPresetsRoot(const std::filesystem::path& relative);
    static void MakeUniqueName(std::string& name);
    // Plans a copy of every readable preset whose names and path are plain
    // and stay inside the legacy folder; the others are left out and logged.
    static bool UpdatePathPresetToMove(const std::filesystem::path& playlistFolder,
                                       std::vector<LegacyPlaylistInfo>& playlists, LegacyPresetMoves& presetsToMove);
    // Copies into a staging folder beside the playlists, moved into place
    // once every copy is there; nothing is left behind on failure.
    static bool CopyPlaylists(const LegacyPresetMoves& moves);
    static bool ClearPath(const std::filesystem::path& path);
    // <presets root>/<instrument>/Playlists.
    static std::filesystem::path PlaylistsFolder();

    // ---- the older program's projects ----
    static bool GetAvailableProjectsVTX(const std::filesystem::path& folder, std::vector<std::string>& names);
    static bool UnzipAndRenameProject(const std::string& name, const std::filesystem::path& archive,
                                      const std::filesystem::path& folder);
    // The backup archive, written whole (temporary file then rename) and
    // read back against the folder before the caller may remove it.
    static bool BackupFolder(const std::filesystem::path& archive, const std::filesystem::path& folder,
                             const std::string& rootName);
    // Fills the result: one entry per imported project, under its unique
    // playlist name.
    bool ImportLegacyVTX();
    const std::map<std::string, std::vector<LegacyPlaylistInfo>>& GetResult() const { return mResult; }

    // A name used as a single file or folder name: passes the name rules and
    // holds no separator, forbidden or control character.
    static bool IsPlainName(const std::string& name);

private:
    static std::filesystem::path PlaylistsFolderOf(const std::filesystem::path& root);

    std::filesystem::path mResources;
    std::map<std::string, std::vector<LegacyPlaylistInfo>> mResult;
};

}  // namespace Korvane::JuceKorvaneLib::UserPresets
