#pragma once
// The records of the user's own collections as their JSON files hold them:
// playlists with their songs and preset items, and colour tags with their
// tagged presets; with the converters between a record and its JSON value.
// A converter from JSON throws JsonRecordError for a missing key or a value
// of the wrong kind, so that a file is taken whole or not at all.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace Korvane::JuceKorvaneLib::JsonData {

// The keys of tag, playlist and preset-pack files (case and underscores as
// written), and the extension of exported playlist files.
namespace Keys {
inline constexpr char kVersion[] = "version";
inline constexpr char kName[] = "name";
inline constexpr char kDisplayName[] = "display_name";
inline constexpr char kPath[] = "path";
inline constexpr char kIdx[] = "idx";
inline constexpr char kUuid[] = "uuid";
inline constexpr char kColor[] = "color";
inline constexpr char kShowInMenu[] = "show_in_menu";
inline constexpr char kDateAdded[] = "date_added";
inline constexpr char kInstrument[] = "instrument";
inline constexpr char kPresets[] = "presets";
inline constexpr char kSongs[] = "songs";
inline constexpr char kIsPreview[] = "is_preview";
} // namespace Keys
inline constexpr char kPlaylistFileExtension[] = ".kplst";

class JsonRecordError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// One preset item of a song: a copy of a preset kept in the folder named by
// its uuid.
struct PlaylistPreset
{
    std::string name;  // file name of the copy, extension included
    std::string uuid;  // "xxxx-xxxx-xxxx-xxxx", also the copy's folder name
    std::string path;  // relative to the library folder, beginning with "/"
    int32_t idx = 0;
    bool operator==(const PlaylistPreset&) const = default;
};

struct Song
{
    std::string name;
    int32_t idx = 0;
    std::vector<PlaylistPreset> presets;
    bool operator==(const Song&) const = default;
};

struct Playlist
{
    int32_t version = 2;
    std::string name;
    std::string instrument;
    int32_t idx = 0;
    std::vector<Song> songs;
    bool operator==(const Playlist&) const = default;
};

struct TagPreset
{
    std::string name;
    std::string path;
    uint64_t date_added = 0;
    bool operator==(const TagPreset&) const = default;
};

struct Tag
{
    int32_t version = 1;
    int32_t idx = 0;
    std::string name;
    std::string display_name;
    std::string color;
    bool show_in_menu = false;
    std::vector<TagPreset> presets;
    bool operator==(const Tag&) const = default;
};

// The file "<pack>.json" of a store pack: its content's version, and whether
// its presets are preview copies ("is_preview", false when absent).
struct PresetPack
{
    std::string version;
    bool is_preview = false;
    bool operator==(const PresetPack&) const = default;
};

nlohmann::json ToJson(const Playlist& playlist);
nlohmann::json ToJson(const Tag& tag);
nlohmann::json ToJson(const PresetPack& pack);
// Fills the record from the value; throws JsonRecordError.
void FromJson(const nlohmann::json& value, Playlist& playlist);
void FromJson(const nlohmann::json& value, Tag& tag);
void FromJson(const nlohmann::json& value, PresetPack& pack);

}  // namespace Korvane::JuceKorvaneLib::JsonData
