#pragma once
// The playlist controller of the preset browser: loads playlist items as the
// current preset through the browser controller, pastes copied items, adds
// presets to playlists, moves the selection, removes the rows of playlists
// whose folder is gone, and exports and imports playlists as ".kplst"
// exchange files (the import on a worker thread with its own database
// connection, while the calling thread keeps its message loop running).
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "jucekorvanelib/PresetBrowser/PresetFileStamps.h"
#include "jucekorvanelib/UserPresets/PlaylistAccess.h"
#include "jucekorvanelib/UserPresets/PlaylistLegacyImporter.h"
#include "jucekorvanelib/UserPresets/IPlaylistController.h"

namespace Korvane::JuceKorvaneLib {

// The console's interface (IPlaylistAccess) is what the preset browser
// controller of the library below holds of the playlists; the model's own
// operations come first.
class PlaylistController : public IPlaylistController, public IPlaylistAccess
{
public:
    // Throws std::runtime_error without a browser controller.
    PlaylistController(PresetBrowserModel& model, IPresetManager* presetManager, IPresetBrowserController* browser,
                       bool copyPresets = true);

    // ---- the console's interface ----
    std::string GetPlaylistFileExtension() const override { return IPlaylistController::GetPlaylistFileExtension(); }
    std::string GetCurrentItemUuid() const override { return IPlaylistController::GetCurrentItemUuid(); }
    bool HasItems() const override { return IPlaylistController::HasItems(); }
    bool IsPlaylistOpen() const override { return IPlaylistController::IsPlaylistOpen(); }
    std::string GetOpenPlaylistName() const override { return IPlaylistController::GetOpenPlaylistName(); }
    void ClosePlaylist() override { IPlaylistController::ClosePlaylist(); }
    void ClearPlaylistHighlight() override { IPlaylistController::ClearPlaylistHighlight(); }
    void HighlightPlaylist(const std::string& name) override { IPlaylistController::HighlightPlaylist(name); }
    bool LoadNextPreset() override { return IPlaylistController::LoadNextPreset(); }
    bool LoadPreviousPreset() override { return IPlaylistController::LoadPreviousPreset(); }
    void LoadAdjacentSong(bool forward) override { IPlaylistController::LoadAdjacentSong(forward); }
    bool ImportPlaylist(const std::filesystem::path& path) override { return Import(path); }
    bool RestoreCurrentItem(const std::string& uuid) override;
    std::filesystem::path GetSelectedEntryPath() const override;
    std::filesystem::path GetCurrentEntryPath() const override;

    void RefreshPlaylists() override;
    void OnPlaylistsMenuClicked() override;
    void SetCurrentPlaylist(const std::string& name) override;
    bool LoadItem(int32_t row, bool selectOnly) override;
    bool SelectPlaylistByIndex(int32_t index) override;
    bool SetCurrentSong(int32_t index) override;
    bool SelectSongItem(int32_t number) override;
    bool PasteCopiedElements(int32_t targetRow, const std::string& playlist) override;

    std::vector<std::string> GetPlaylistNames() const override;
    void OpenPlaylist(const std::string& name) override { SetCurrentPlaylist(name); }
    int32_t GetSongCount() const override { return static_cast<int32_t>(GetSongList().size()); }
    void StepItem(int32_t delta) override { delta < 0 ? SelectPreviousPreset() : SelectNextPreset(); }
    void StepSong(int32_t delta) override { delta < 0 ? SelectPreviousSong() : SelectNextSong(); }
    void EnsureCurrentItem() override { SelectFirstIfNoCurrentPreset(); }
    void LoadCurrentItem() override { LoadSelectedItem(); }
    void ClearCurrentItem() override { LoadItem(-1, false); }
    std::string GetSelectedItemName() const override { return GetSelectedPresetDisplayName(false); }
    std::pair<std::string, std::string> GetCurrentSongAndItemNames() const override
    {
        return GetCurrentSongAndPresetNames();
    }

    virtual void AddPresetFilesToPlaylist(const std::vector<std::string>& paths, const std::string& playlist);
    virtual void AddPresetFileToSong(const std::filesystem::path& path, const std::string& playlist,
                                     const std::string& song);
    virtual void AddPresetFilesToSong(const std::vector<std::pair<std::string, int32_t>>& entries,
                                      const std::string& playlist, const std::string& song);
    virtual void RemovePresetsFromPlaylist(const std::string& playlist, const std::vector<PlaylistPresetInfo>& presets);
    virtual bool IsSameInstrument(const std::string& name) const { return name == mInstrumentName; }

    void RemoveMissingPlaylists();
    bool LoadPresetByNumber(int32_t number);
    void LoadSelectedItem();
    void SelectFirstIfNoCurrentPreset();
    void SelectNextPreset();
    void SelectPreviousPreset();
    void SelectNextSong();
    void SelectPreviousSong();
    std::pair<std::string, std::string> GetCurrentSongAndPresetNames() const;
    std::string GetPresetDisplayName(const PlaylistPresetInfo& preset, bool withNumber) const;
    std::string GetSelectedPresetDisplayName(bool withNumber) const;

    // ---- exchange files ----
    bool Export(const std::string& playlist, const std::string& destination, const std::string& entryName) override;
    // Runs ImportInNewThread on a worker; the calling thread dispatches its
    // messages in 100 ms slices meanwhile.
    bool Import(const std::filesystem::path& path);
    bool ImportInNewThread(const std::filesystem::path& path);
    bool ImportLegacy(const std::string& name, const std::filesystem::path& folder);
    void SaveLegacyPlaylists(const std::map<std::string, std::vector<UserPresets::LegacyPlaylistInfo>>& playlists);
    // Imports the older program's projects once: converted, filed as
    // playlists and registered; false when the projects could not be read.
    bool ImportLegacyProjects(const std::filesystem::path& resources);
    // The database in step with the instrument's folder after an import:
    // every new or changed preset file below it is written, the imported
    // playlist's presets among them. False (logged) when the scan failed.
    bool ProcessPresetsFromImport();

    std::filesystem::path GetPlaylistsFolder() const;
    std::filesystem::path GetWorkFolder() const;

protected:
    // The database rows of a playlist folder that lies in place: its preset
    // files, songs and items in one transaction on the calling thread's
    // connection. False (rows rolled back) on any failure.
    virtual bool RegisterPlaylistFolder(const std::string& name);
    // The preset files the database already knows of, for the scan after an
    // import.
    virtual void CollectKnownPresetFiles(PathsAndStamps& files);

private:
    // Checks and rewrites an unpacked playlist in the work folder for its
    // final name; false (logged) when it cannot be taken.
    bool PrepareUnpacked(const std::filesystem::path& folder, const std::string& oldName, const std::string& newName);
    bool FinishImport(const std::filesystem::path& folder, const std::string& name);
    // An import that failed after its playlist was filed: the folder and
    // the playlist's rows go.
    void DropImportedPlaylist(const std::string& name);
    // Refreshes the list of playlists on the message thread and waits until
    // that has run (at once on the message thread, or when there is none).
    void RefreshPlaylistsOnMessageThread();
    bool IsPresetRow(int32_t row) const;

    int32_t mNumberingSong = -1;
};

}  // namespace Korvane::JuceKorvaneLib
