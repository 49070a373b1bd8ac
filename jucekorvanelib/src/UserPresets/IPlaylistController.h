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
#include "jucekorvanelib/Json/PlaylistRecords.h"
#include "jucekorvanelib/Json/RecordFileHost.h"
#include "jucekorvanelib/PresetBrowser/IPresetBrowserController.h"
#include "jucekorvanelib/PresetBrowser/PresetBrowserModel.h"

namespace juce {
class PopupMenu;
}

namespace Korvane::JuceKorvaneLib {

class IPresetManager;
class PopupsHelper;

// The playlists menu, told when the list or the current playlist changes.
class IPlaylistsMenu
{
public:
    virtual ~IPlaylistsMenu() = default;
    virtual void Refresh(bool rebuild) = 0;
    virtual void SetHighlightedItem(int32_t row) = 0;
    virtual void OpenPlaylistsView() = 0;
};

class IPlaylistController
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

    // The model runs the statements over the preset database's model; the
    // preset manager (may be null) hears the usage events and the keyboard
    // shows the current item; the browser controller checks, loads and
    // rescans presets.
    IPlaylistController(PresetBrowserModel& model, IPresetManager* presetManager,
                        IPresetBrowserController& browserController, bool copyPresets);
    virtual ~IPlaylistController() = default;

    // ---- the operations a derived controller may replace, in slot order ----
    virtual std::string GetPlaylistLabel(bool plural) const { return plural ? "Playlists" : "Playlist"; }
    virtual std::string GetSongLabel(bool plural) const { return plural ? "Songs" : "Song"; }
    virtual std::string GetPlaylistExtension() const { return JsonData::kPlaylistFileExtension; }
    virtual bool GetSongs(const std::string& playlist, std::vector<PlaylistSong>& songs);
    virtual bool IsLayoutFixed() const { return false; }
    // A fixed layout gives both: the number of songs and of slots per song.
    virtual std::optional<int32_t> GetFixedSongCount() const { return {}; }
    virtual std::optional<int32_t> GetFixedSongSize() const { return {}; }
    virtual std::string GetCurrentPlaylistInfo();
    virtual void MarkPlaylistChanged(const std::string& playlist);
    virtual void RefreshPlaylists();
    virtual bool CreatePlaylist(std::string& name, std::string& error, bool autoName,
                                const std::vector<PlaylistPresetEntry>& presets);
    virtual bool DuplicatePlaylist(const std::string& source, const std::string& newName, std::string& error);
    virtual void SetCurrentPlaylist(const std::string& name);
    virtual void MovePlaylist(int32_t playlistIdx, int32_t target);
    virtual void OrderPresets(const std::string& playlist, std::vector<PlaylistItem>& rows,
                              const std::vector<PlaylistPresetInfo>& moved, int32_t target);
    virtual void OrderSongs(const std::string& playlist, std::vector<PlaylistSong>& songs,
                            const std::vector<PlaylistSong>& moved, int32_t target);
    virtual void OnPlaylistsMenuClicked() {}
    virtual void OnPlaylistImported(const std::string& name) { (void)name; }
    virtual bool AddSong(const std::string& playlist, std::string& song, std::string& error, bool autoName);
    virtual bool RenameSong(const std::string& playlist, const std::string& oldName, const std::string& newName,
                            std::string& error);
    virtual bool RenamePreset(const std::string& playlist, const std::string& currentName, const std::string& uuid,
                              const std::string& newName, std::string& error);
    virtual bool RenamePlaylist(const std::string& oldName, const std::string& newName, std::string& error);
    virtual bool DeletePlaylist(const std::string& name);
    virtual void DeleteSongs(const std::string& playlist, const std::vector<std::string>& songs);
    virtual void AddPresets(const std::vector<PlaylistPresetEntry>& presets, const std::string& playlist, int32_t row);
    // Pastes the copied items at the target row (-2: at the end) of the
    // playlist (empty: the current one).
    virtual bool PasteCopiedElements(int32_t targetRow, const std::string& playlist) = 0;
    virtual void DeletePresets(const std::set<int32_t>& rows);
    virtual bool LoadItem(int32_t row, bool selectOnly) = 0;
    // Writes the playlist's exchange file; true when the destination exists
    // afterwards.
    virtual bool Export(const std::string& playlist, const std::string& destination, const std::string& entryName) = 0;
    // Items of a derived model added to a playlist's menu (the playlists
    // menu's row menu, the playlist editor's menu) before it shows; the
    // view's popups serve their flows. None here.
    virtual void ExtendPlaylistMenu(juce::PopupMenu& menu, PopupsHelper& popups, const std::string& playlist)
    {
        (void)menu, (void)popups, (void)playlist;
    }
    virtual void GetSongPresets(std::vector<PlaylistPresetInfo>& presets, const std::string& playlist, int32_t songKey);
    virtual std::vector<PlaylistPresetInfo> QueryPresets(const std::string& sql, const std::vector<Database::Value>& values);

    // ---- what the console's interface asks of the model ----
    std::string GetPlaylistFileExtension() const { return GetPlaylistExtension(); }
    std::string GetCurrentItemUuid() const { return mCurrentPresetUuid; }
    bool HasItems() const { return !mItems.empty(); }
    // A playlist is open and one of the views shows it.
    bool IsPlaylistOpen() const;
    std::string GetOpenPlaylistName() const { return mCurrentPlaylist; }
    void ClosePlaylist();
    void ClearPlaylistHighlight();
    void HighlightPlaylist(const std::string& name);

    // ---- labels ----
    static std::string GetPresetLabel(bool plural) { return plural ? "Presets" : "Preset"; }

    // ---- reading ----
    void ReadPlaylists();
    const std::vector<PlaylistEntry>& GetPlaylists() const { return mPlaylists; }
    PlaylistEntry GetPlaylist(int32_t index) const;
    PlaylistEntry GetPlaylist(const std::string& name) const;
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
    void ReloadIfListed();
    void CopyItems(const std::set<int32_t>& rows);
    const std::vector<PlaylistItem>& GetClipboard() const { return mClipboard; }
    void MoveLastItems(const std::string& playlist, int32_t count, int32_t target);

    // ---- current item and navigation ----
    void SelectItem(int32_t row, bool skipSongRow);
    void ShowItem(int32_t row);
    bool LoadNextPreset();
    bool LoadPreviousPreset();
    void LoadAdjacentSong(bool forward);
    bool SelectItemByUuid(const std::string& uuid);
    PlaylistSong GetSongOfItem(int32_t row) const;
    std::string GetCurrentSongName() const;
    bool LoadSongPreset(int32_t song, int32_t position);
    int32_t GetCurrentItem() const { return mCurrentItem; }
    int32_t GetSelectedItem() const { return mSelectedItem; }

    const std::string& GetInstrumentName() const { return mInstrumentName; }
    int32_t GetInstrumentKey() const { return 66; }
    PresetBrowserModel& GetModel() const { return mModel; }
    IRecordFileHost& GetFileHost() { return mHost; }
    // The browser controller that items load through.
    IPresetBrowserController& GetBrowserController() const { return mBrowserController; }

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

    // The model as the playlist files see it: preset files are registered
    // and removed in its rows, new songs are named after the current
    // playlist's next free song name.
    class FileHost : public IRecordFileHost
    {
    public:
        explicit FileHost(IPlaylistController& owner) : mOwner(owner) {}
        PresetBrowserModel& GetModel() override { return mOwner.mModel; }
        std::string GetNextSongName(const JsonData::Playlist&) override { return mOwner.GetNextSongName(); }

    private:
        IPlaylistController& mOwner;
    };

    PresetBrowserModel& mModel;
    IPresetManager* mPresetManager = nullptr;
    IPresetBrowserController& mBrowserController;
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
    FileHost mHost{*this};
    Poster mPost;
    std::shared_ptr<bool> mAlive = std::make_shared<bool>(true);
};

}  // namespace Korvane::JuceKorvaneLib
