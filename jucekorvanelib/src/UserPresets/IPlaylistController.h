#pragma once
// The playlist controller as tools outside the browser's window use it: the
// extension of playlist files and the import of one playlist file.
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
};

} // namespace Korvane::JuceKorvaneLib
