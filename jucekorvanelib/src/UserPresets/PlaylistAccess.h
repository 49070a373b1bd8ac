#pragma once
// What tools outside the browser's window use of the playlist controller:
// the extension of playlist files, the import of one playlist file, the
// current item that the host state keeps, and the stepping.
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace Korvane::JuceKorvaneLib {

class IPlaylistAccess
{
public:
    virtual ~IPlaylistAccess() = default;
    // The extension of playlist files, dot included (".kplst").
    virtual std::string GetPlaylistFileExtension() const = 0;
    // Imports a playlist file; runs the message loop while its worker task
    // runs. True on success.
    virtual bool ImportPlaylist(const std::filesystem::path& path) = 0;
    // The uuid of the current playlist item; empty when none.
    virtual std::string GetCurrentItemUuid() const { return {}; }
    // Makes the playlist that holds the item current and the item its
    // current item, without loading it; false when no playlist holds it.
    virtual bool RestoreCurrentItem(const std::string& uuid) { return (void)uuid, false; }
    // A playlist is open in a view the user sees (the browser's playlist
    // mode).
    virtual bool IsPlaylistOpen() const { return false; }
    // The preset file of the selected item; empty when none.
    virtual std::filesystem::path GetSelectedEntryPath() const { return {}; }
    // The preset file of the current item (the one loaded last); empty when
    // none.
    virtual std::filesystem::path GetCurrentEntryPath() const { return {}; }

    // ---- choosing by number (a MIDI bank select or program change) ----
    // The open playlist holds at least one item.
    virtual bool HasItems() const { return false; }
    // Opens the playlist at `index` of the list with no song current; false
    // when there is no such playlist.
    virtual bool SelectPlaylistByIndex(int32_t index) { return (void)index, false; }
    // Makes the song at `index` of the open playlist the one that numbered
    // loads count from; false when there is no such song.
    virtual bool SetCurrentSong(int32_t index) { return (void)index, false; }
    // Loads the item numbered `number` from the current song on; false when
    // the number leads past the end of the open playlist.
    virtual bool SelectSongItem(int32_t number) { return (void)number, false; }

    // ---- browsing from a controller keyboard ----
    // The names of the playlists, in the list's order.
    virtual std::vector<std::string> GetPlaylistNames() const { return {}; }
    // Opens the playlist of that name.
    virtual void OpenPlaylist(const std::string& name) { (void)name; }
    virtual int32_t GetSongCount() const { return 0; }
    // Steps the current item, or the current song, by one either way.
    virtual void StepItem(int32_t delta) { (void)delta; }
    virtual void StepSong(int32_t delta) { (void)delta; }
    // Makes the first item current when none is.
    virtual void EnsureCurrentItem() {}
    virtual void LoadCurrentItem() {}
    // Loads the preset item after, or before, the current one, over song
    // rows; false when there is none.
    virtual bool LoadNextPreset() { return false; }
    virtual bool LoadPreviousPreset() { return false; }
    // Loads the first item of the next (or the previous) song that holds
    // items, wrapping around.
    virtual void LoadAdjacentSong(bool forward) { (void)forward; }
    // The current song's name and the current item's name.
    virtual std::pair<std::string, std::string> GetCurrentSongAndItemNames() const { return {}; }
    // The selected item's name as lists show it; empty when none.
    virtual std::string GetSelectedItemName() const { return {}; }
    // The open playlist's name; empty when none is open.
    virtual std::string GetOpenPlaylistName() const { return {}; }

    // ---- leaving the browser's playlist mode ----
    // No item is current any more (a preset was loaded from elsewhere).
    virtual void ClearCurrentItem() {}
    // Closes the open playlist; its views are told later, on the message
    // thread.
    virtual void ClosePlaylist() {}
    // The list of playlists shows none highlighted, or the one of that name.
    virtual void ClearPlaylistHighlight() {}
    virtual void HighlightPlaylist(const std::string& name) { (void)name; }
};

} // namespace Korvane::JuceKorvaneLib
