#pragma once
// The playlist controller of a plug-in instance's preset browser: made over
// the preset database of the browser's preset index, it loads items through
// the browser controller and reports to the preset manager.
#include <filesystem>
#include <memory>

#include "jucekorvanelib/Preset/PresetBrowserController.h"

namespace Korvane::JuceKorvaneLib {

class IPresetManager;
class PlaylistController;
class PresetBrowserController;

// Null when the browser has no preset database. The controller has read the
// list of playlists; it lives as long as the pointer does. Once the
// database's population has ended, it takes over the older program's
// projects left in `resources` (the resources folder when empty). Every
// population of the database also brings the built-in tags in step with
// their tag files.
std::shared_ptr<PlaylistController> MakeBrowserPlaylistController(PresetBrowserController& browser,
                                                                  IPresetManager* manager,
                                                                  std::filesystem::path resources = {});

// What the plug-in's browser controller builds over its database file: the
// preset database index, then (when the controller starts) the playlist
// controller over it and the browser's preset manager.
PresetDatabaseMakers BrowserDatabaseMakers(std::filesystem::path resources = {});

}  // namespace Korvane::JuceKorvaneLib
