#pragma once
// The names under which the plug-in keeps its preferences from one run of
// the host to the next, and the name of the playlist of liked presets.
namespace Korvane::JuceKorvaneLib {

namespace PreferenceKeys {
// Tutorials: start on launch when above 0; the news tutorial last shown.
inline constexpr char kStartTutoOnLaunch[] = "StartTutoOnLaunch";
inline constexpr char kStartNewsTuto[] = "StartNewsTuto";
// The folder the sound-design tools export into.
inline constexpr char kSoundDesignExportFolderPath[] = "SoundDesign_export_folder_path";
// Purchasable packs counted when the store was last opened.
inline constexpr char kSoundStorePacksViewedCount[] = "Pref_SoundStore_PacksViewedCount";
// The preset browser's result list: second column, favourites, featured.
inline constexpr char kResultListColumn2Type[] = "Pref_presetbrowserresultlist_column2_type";
inline constexpr char kResultListFavorites[] = "Pref_presetbrowserresultlist_favorites";
inline constexpr char kResultListFeatured[] = "Pref_presetbrowserresultlist_featured";
// The MIDI controller configuration in use.
inline constexpr char kMidiController[] = "MidiController";
} // namespace PreferenceKeys

// The playlist of the presets the user has liked, shown under this name.
inline constexpr char kLikedPlaylistName[] = "Liked";

} // namespace Korvane::JuceKorvaneLib
