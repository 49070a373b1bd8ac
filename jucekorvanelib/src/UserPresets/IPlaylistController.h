#pragma once
// The playlist controller as tools outside the browser's window use it: the
// extension of playlist files, the import of one playlist file, and the
// current item that the host state keeps.
#include <filesystem>
#include <string>

namespace Korvane::JuceKorvaneLib {

class IPlaylistController
{
public:
    virtual ~IPlaylistController() = default;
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
    // The preset file of the selected item; empty when none.
    virtual std::filesystem::path GetSelectedEntryPath() const { return {}; }
};

} // namespace Korvane::JuceKorvaneLib
