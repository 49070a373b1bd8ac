#pragma once
// The records of the playlist model: playlists of the instrument, the songs
// of the current playlist, their preset items as the database describes
// them, and the rows the playlist views show (a song row, then one row per
// item of that song, then the next song row...).
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "jucekorvanelib/Preset/PresetData.h"

namespace Korvane::JuceKorvaneLib {

struct PlaylistEntry
{
    std::string name;
    int32_t idx = -1;
    bool operator==(const PlaylistEntry&) const = default;
};

struct PlaylistPresetInfo
{
    int32_t index = -1;      // position in its song
    int32_t songIndex = -1;  // position of its song
    std::string songName;
    std::string name;
    std::string filePath;
    std::string uuid;
    std::string type;
    std::string subtype;
    int32_t instrumentKey = 0;
    int32_t instrumentKeyPart1 = 0;
    int32_t instrumentKeyPart2 = 0;
    std::string instrumentVersion;
    std::string instrumentVersionPart1;
    std::string instrumentVersionPart2;
    bool isCompatible = true;
    // An empty slot of a fixed layout, not a preset.
    bool isPlaceholder = false;
    bool operator==(const PlaylistPresetInfo&) const = default;
};

struct PlaylistSong
{
    int32_t index = -1;
    int32_t keyId = -1;
    std::string name;
    std::vector<PlaylistPresetInfo> presets;
    bool operator==(const PlaylistSong&) const = default;
};

struct PlaylistItem
{
    bool isSong = false;
    PlaylistSong song;            // song rows only
    PlaylistPresetInfo preset;    // preset rows only
};

// A preset handed to the playlist operations: its record and its file (the
// operations use the file).
using PlaylistPresetEntry = std::pair<PresetData, std::string>;

}  // namespace Korvane::JuceKorvaneLib
