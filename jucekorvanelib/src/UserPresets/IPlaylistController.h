#pragma once
// The model of the playlists of one instrument: the instrument's playlists,
// the songs and flat rows of the current playlist, its current and selected
// item with the stepping from preset to preset and song to song, the views
// that show it, the clipboard of copied rows, and the editing operations,
// each carried out through a short-lived PlaylistFile after which the model
// reads the database again. Loading an item, pasting and exporting are the
// concrete controller's. Message thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "jucekorvanelib/Json/PlaylistFile.h"
#include "jucekorvanelib/PresetBrowser/IOutputHWManager.h"
#include "jucekorvanelib/UserPresets/PlaylistAccess.h"
#include "jucekorvanelib/Json/PlaylistRecords.h"

namespace juce {
class PopupMenu;
}

namespace Korvane::JuceKorvaneLib {

class PopupsHelper;

// What the playlists tell the preset manager of the instance.
class IPlaylistPresetManager
{
public:
    virtual ~IPlaylistPresetManager() = default;
    // A usage event (category "Playlist": "Add" or "Set" with the name).
    virtual void AddEvent(const std::string& category, const std::string& action, const nlohmann::json& value) = 0;
    // The current row, handed on to the instrument's playlist parameter.
    virtual void SetPlaylistPosition(double position) = 0;
    virtual void SetUndoRecording(bool on) = 0;
    // While false, a load empties the current item's uuid first.
    virtual bool KeepsCurrentItemOnLoad() { return true; }
    // A controller keyboard that shows the loaded playlist item is
    // connected; it shows the item's display name and its song's name.
    virtual bool HasPlaylistDisplay() { return false; }
    virtual void ShowPlaylistInfo(const std::string& item, const std::string& song) { (void)item, (void)song; }
    // The controller-keyboard manager, none while there is none.
    virtual IOutputHWManager* GetOutputHWManager() { return nullptr; }
};

// The playlists menu, told when the list or the current playlist changes.
class IPlaylistsMenu
{
public:
    virtual ~IPlaylistsMenu() = default;
    virtual void Refresh(bool rebuild) = 0;
    virtual void SetHighlightedItem(int32_t row) = 0;
    virtual void OpenPlaylistsView() = 0;
};

class IPlaylistController : public IPlaylistAccess
{
public:
    class IView
    {
    public:
        virtual ~IView() = default;
        virtual void PlaylistReloaded() = 0;
        virtual void CurrentItemChanged(int32_t row) = 0;
        virtual void ShowItem(int32_t row) = 0;
        virtual void SelectedItemChanged(int32_t row) = 0;
        // The view shows the open playlist to the user now.
        virtual bool IsOpen() const { return true; }
    };
    // Runs a call later on the message thread.
    using Poster = std::function<void(std::function<void()>)>;

    IPlaylistController(IRecordFileHost& files, IPlaylistPresetManager* presetManager, bool copyPresets);
    ~IPlaylistController() override = default;

    // ---- the console's interface ----
    std::string GetPlaylistFileExtension() const override { return GetPlaylistExtension(); }
    std::string GetCurrentItemUuid() const override { return mCurrentPresetUuid; }
    bool HasItems() const override { return !mItems.empty(); }
    // A playlist is open and one of the views shows it.
    bool IsPlaylistOpen() const override;
    std::string GetOpenPlaylistName() const override { return mCurrentPlaylist; }
    void ClosePlaylist() override;
    void ClearPlaylistHighlight() override;
    void HighlightPlaylist(const std::string& name) override;

    // ---- labels ----
    virtual std::string GetPlaylistLabel(bool plural) const { return plural ? "Playlists" : "Playlist"; }
    virtual std::string GetSongLabel(bool plural) const { return plural ? "Songs" : "Song"; }
    static std::string GetPresetLabel(bool plural) { return plural ? "Presets" : "Preset"; }
    virtual std::string GetPlaylistExtension() const { return JsonData::kPlaylistFileExtension; }
    virtual bool IsLayoutFixed() const { return false; }
    // A fixed layout gives both: the number of songs and of slots per song.
    virtual std::optional<int32_t> GetFixedSongCount() const { return {}; }
    virtual std::optional<int32_t> GetFixedSongSize() const { return {}; }

    // ---- reading ----
    void ReadPlaylists();
    const std::vector<PlaylistEntry>& GetPlaylists() const { return mPlaylists; }
    PlaylistEntry GetPlaylist(int32_t index) const;
    PlaylistEntry GetPlaylist(const std::string& name) const;
    virtual bool GetSongs(const std::string& playlist, std::vector<PlaylistSong>& songs);
    virtual void GetSongPresets(std::vector<PlaylistPresetInfo>& presets, const std::string& playlist, int32_t songKey);
    virtual std::vector<PlaylistPresetInfo> QueryPresets(const std::string& sql, const std::vector<Database::Value>& values);
    virtual std::string GetCurrentPlaylistInfo();
    virtual void RefreshPlaylists();
    virtual void SetCurrentPlaylist(const std::string& name);
    void ReloadCurrentPlaylist();
    const std::string& GetCurrentPlaylist() const { return mCurrentPlaylist; }
    const std::vector<PlaylistSong>& GetSongList() const { return mSongs; }
    const std::vector<PlaylistItem>& GetItems() const { return mItems; }
    std::vector<PlaylistItem>& GetItems() { return mItems; }
    std::vector<PlaylistPresetInfo> GetSelectedPresets(const std::set<int32_t>& rows) const;
    std::vector<PlaylistSong> GetSelectedSongs(const std::set<int32_t>& rows) const;

    // ---- views ----
    void AddView(IView* view);
    void RemoveView(IView* view);
    void SetPlaylistsMenu(IPlaylistsMenu* menu) { mPlaylistsMenu = menu; }
    IPlaylistsMenu* GetPlaylistsMenu() const { return mPlaylistsMenu; }
    void SetKeepCurrentPlaylist(bool keep) { mKeepCurrentPlaylist = keep; }
    bool GetKeepCurrentPlaylist() const { return mKeepCurrentPlaylist; }
    void SetPoster(Poster poster) { mPost = std::move(poster); }
    std::set<int32_t>& GetSelection() { return mSelection; }

    // ---- editing ----
    bool PlaylistExists(const std::string& name);
    bool ValidateNewPlaylistName(std::string& name, std::string& error, bool autoName);
    bool ValidateNewSongName(const std::string& playlist, std::string& name, std::string& error, bool autoName);
    std::string GetNextSongName();
    virtual void MarkPlaylistChanged(const std::string& playlist);
    void ReloadIfListed();
    virtual bool CreatePlaylist(std::string& name, std::string& error, bool autoName,
                                const std::vector<PlaylistPresetEntry>& presets);
    virtual bool DuplicatePlaylist(const std::string& source, const std::string& newName, std::string& error);
    virtual bool RenamePlaylist(const std::string& oldName, const std::string& newName, std::string& error);
    virtual void MovePlaylist(int32_t playlistIdx, int32_t target);
    virtual bool DeletePlaylist(const std::string& name);
    virtual bool AddSong(const std::string& playlist, std::string& song, std::string& error, bool autoName);
    virtual bool RenameSong(const std::string& playlist, const std::string& oldName, const std::string& newName,
                            std::string& error);
    virtual bool RenamePreset(const std::string& playlist, const std::string& currentName, const std::string& uuid,
                              const std::string& newName, std::string& error);
    virtual void DeleteSongs(const std::string& playlist, const std::vector<std::string>& songs);
    virtual void AddPresets(const std::vector<PlaylistPresetEntry>& presets, const std::string& playlist, int32_t row);
    // Pastes the copied items at the target row (-2: at the end) of the
    // playlist (empty: the current one).
    virtual bool PasteCopiedElements(int32_t targetRow, const std::string& playlist) = 0;
    virtual void DeletePresets(const std::set<int32_t>& rows);
    virtual void OrderPresets(const std::string& playlist, std::vector<PlaylistItem>& rows,
                              const std::vector<PlaylistPresetInfo>& moved, int32_t target);
    virtual void OrderSongs(const std::string& playlist, std::vector<PlaylistSong>& songs,
                            const std::vector<PlaylistSong>& moved, int32_t target);
    void CopyItems(const std::set<int32_t>& rows);
    const std::vector<PlaylistItem>& GetClipboard() const { return mClipboard; }
    void MoveLastItems(const std::string& playlist, int32_t count, int32_t target);
    virtual void OnPlaylistsMenuClicked() {}
    // Items of a derived model added to a playlist's menu (the playlists
    // menu's row menu, the playlist editor's menu) before it shows; the
    // view's popups serve their flows. None here.
    virtual void ExtendPlaylistMenu(juce::PopupMenu& menu, PopupsHelper& popups, const std::string& playlist)
    {
        (void)menu, (void)popups, (void)playlist;
    }
    virtual void OnPlaylistImported(const std::string& name) { (void)name; }

    // ---- current item and navigation ----
    virtual bool LoadItem(int32_t row, bool selectOnly) = 0;
    // Writes the playlist's exchange file; true when the destination exists
    // afterwards.
    virtual bool Export(const std::string& playlist, const std::string& destination, const std::string& entryName) = 0;
    void SelectItem(int32_t row, bool skipSongRow);
    void ShowItem(int32_t row);
    bool LoadNextPreset() override;
    bool LoadPreviousPreset() override;
    void LoadAdjacentSong(bool forward) override;
    bool SelectItemByUuid(const std::string& uuid);
    PlaylistSong GetSongOfItem(int32_t row) const;
    std::string GetCurrentSongName() const;
    virtual bool LoadSongPreset(int32_t song, int32_t position);
    int32_t GetCurrentItem() const { return mCurrentItem; }
    int32_t GetSelectedItem() const { return mSelectedItem; }

    const std::string& GetInstrumentName() const { return mInstrumentName; }
    int32_t GetInstrumentKey() const { return 66; }
    PresetBrowserModel& GetModel() { return mFiles.GetModel(); }
    IRecordFileHost& GetFileHost() { return mFiles; }

protected:
    PlaylistFile OpenFile(const std::string& name, std::optional<bool> fixedLayout = {});
    void BuildItems(const std::string& playlist, std::vector<PlaylistSong>& songs, std::vector<PlaylistItem>& items);
    // The rows of a fixed layout: every song present (missing ones are added
    // to the playlist file) and every slot filled, an empty one by a placeholder.
    void BuildFixedItems(const std::string& playlist, std::vector<PlaylistSong>& songs,
                         std::vector<PlaylistItem>& items);
    // A fixed layout's presets dropped at a row: they take the slots from
    // that row on when they fit in its song, replacing what was there.
    void AddPresetsToSlots(PlaylistFile& file, const std::vector<PlaylistPresetEntry>& presets, int32_t row,
                           int32_t slots);
    void Post(std::function<void()> call);
    void NotifySelected();

    // The files' host as the model's playlist files see it: new songs are
    // named after the current playlist's next free song name.
    class FileHost : public IRecordFileHost
    {
    public:
        explicit FileHost(IPlaylistController& owner) : mOwner(owner) {}
        PresetBrowserModel& GetModel() override { return mOwner.mFiles.GetModel(); }
        int64_t AddPresetFile(const PresetDataId& id, const std::string& path, uint64_t date, bool own) override
        {
            return mOwner.mFiles.AddPresetFile(id, path, date, own);
        }
        void DeletePreset(const std::string& key, const std::string& fullPath) override
        {
            mOwner.mFiles.DeletePreset(key, fullPath);
        }
        std::string GetNextSongName(const JsonData::Playlist&) override { return mOwner.GetNextSongName(); }

    private:
        IPlaylistController& mOwner;
    };

    IRecordFileHost& mFiles;
    FileHost mHost{*this};
    IPlaylistPresetManager* mPresetManager = nullptr;
    IPlaylistsMenu* mPlaylistsMenu = nullptr;
    std::vector<IView*> mViews;
    std::vector<PlaylistEntry> mPlaylists;
    std::vector<PlaylistSong> mSongs;
    std::vector<PlaylistItem> mItems;
    std::set<int32_t> mSelection;
    std::vector<PlaylistItem> mClipboard;
    std::string mClipboardSource;
    int32_t mCurrentItem = -1;
    int32_t mSelectedItem = -1;
    std::string mCurrentPresetUuid;
    std::string mInstrumentKey = "66";
    std::string mInstrumentName = "Quirvel V";
    bool mKeepCurrentPlaylist = false;
    std::string mCurrentPlaylist;
    bool mCopyPresets = true;
    bool mLoadingItem = false;
    Poster mPost;
    std::shared_ptr<bool> mAlive = std::make_shared<bool>(true);
};

}  // namespace Korvane::JuceKorvaneLib
