/*
 * Turns playlist, tag and preset-pack records into JSON values and back. The ToJson overloads
 * build the value directly, while each FromJson fills a local record through the Read helpers and
 * moves it into the caller's record as its last step. The helpers fetch their value through
 * Require, check its kind and throw JsonRecordError when it does not fit. A throw halfway through
 * a file therefore leaves the caller's record as it was.
 */
#include "jucekorvanelib/Json/JsonRecords.h"

#include <cmath>
#include <limits>

namespace Korvane::JuceKorvaneLib::JsonData {

namespace {

using nlohmann::json;

// The reference returned points into the object, so it holds only while that value lives
// unchanged. The key is looked up with find because operator[] on a const object requires the key
// to exist.
const json& Require(const json& object, const char* key)
{
    if (!object.is_object())
        throw JsonRecordError(std::string("not an object where \"") + key + "\" is read");
    const auto it = object.find(key);
    if (it == object.end())
        throw JsonRecordError(std::string("missing key \"") + key + "\"");
    return *it;
}

// A number field also takes a boolean (0 or 1) and a floating-point number
// (truncated toward zero).
int32_t ReadInt(const json& object, const char* key)
{
    const json& value = Require(object, key);
    if (value.is_boolean())
        return value.get<bool>() ? 1 : 0;
    if (value.is_number_integer())
    {
        // Reading 64 bits first lets a number such as 3000000000 be refused here instead of being
        // cut down to a different 32-bit value.
        const int64_t v = value.get<int64_t>();
        if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
            throw JsonRecordError(std::string("\"") + key + "\" out of range");
        return static_cast<int32_t>(v);
    }
    if (value.is_number_unsigned())
    {
        const uint64_t v = value.get<uint64_t>();
        if (v > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()))
            throw JsonRecordError(std::string("\"") + key + "\" out of range");
        return static_cast<int32_t>(v);
    }
    if (value.is_number_float())
    {
        // Truncation comes before the range check, so 2147483647.5 becomes 2147483647 and is
        // accepted, and -2.9 becomes -2. The finite test catches NaN, for which both comparisons
        // would be false.
        const double v = std::trunc(value.get<double>());
        if (!std::isfinite(v) || v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
            throw JsonRecordError(std::string("\"") + key + "\" out of range");
        return static_cast<int32_t>(v);
    }
    throw JsonRecordError(std::string("type must be number, but is ") + value.type_name());
}

uint64_t ReadUnsigned(const json& object, const char* key)
{
    const json& value = Require(object, key);
    // nlohmann's is_number_integer is also true for unsigned numbers, so this test has to come
    // first to keep values above the int64_t range whole.
    if (value.is_number_unsigned())
        return value.get<uint64_t>();
    if (value.is_number_integer())
        return static_cast<uint64_t>(value.get<int64_t>());
    if (value.is_number_float())
    {
        const double v = value.get<double>();
        // The bound is 2 to the power 64 and itself excluded: the largest uint64_t has no exact
        // double and would round up to this very value.
        if (!std::isfinite(v) || v < 0 || v >= 18446744073709551616.0)
            throw JsonRecordError(std::string("\"") + key + "\" out of range");
        return static_cast<uint64_t>(v);
    }
    throw JsonRecordError(std::string("type must be number, but is ") + value.type_name());
}

std::string ReadText(const json& object, const char* key)
{
    const json& value = Require(object, key);
    if (!value.is_string())
        throw JsonRecordError(std::string("\"") + key + "\" is not a text");
    return value.get<std::string>();
}

bool ReadBool(const json& object, const char* key)
{
    const json& value = Require(object, key);
    if (!value.is_boolean())
        throw JsonRecordError(std::string("\"") + key + "\" is not a boolean");
    return value.get<bool>();
}

const json& ReadArray(const json& object, const char* key)
{
    const json& value = Require(object, key);
    if (!value.is_array())
        throw JsonRecordError(std::string("\"") + key + "\" is not an array");
    return value;
}

}  // namespace

// nlohmann's object is a std::map: its keys come out in ascending byte order
// whatever the order they were set in.
nlohmann::json ToJson(const Playlist& playlist)
{
    // Starting from json::array() makes a playlist without songs write [] and not null, which
    // ReadArray would refuse at the next read.
    json songs = json::array();
    for (const Song& song : playlist.songs)
    {
        json presets = json::array();
        for (const PlaylistPreset& p : song.presets)
            presets.push_back({{Keys::kName, p.name}, {Keys::kUuid, p.uuid}, {Keys::kPath, p.path}, {Keys::kIdx, p.idx}});
        songs.push_back({{Keys::kName, song.name}, {Keys::kIdx, song.idx}, {Keys::kPresets, std::move(presets)}});
    }
    return {{Keys::kVersion, playlist.version},
            {Keys::kName, playlist.name},
            {Keys::kInstrument, playlist.instrument},
            {Keys::kIdx, playlist.idx},
            {Keys::kSongs, std::move(songs)}};
}

void FromJson(const nlohmann::json& value, Playlist& playlist)
{
    Playlist out;
    // The version is read first because it decides below whether idx is required; a version 1 file
    // keeps the default idx 0.
    out.version = ReadInt(value, Keys::kVersion);
    out.name = ReadText(value, Keys::kName);
    out.instrument = ReadText(value, Keys::kInstrument);
    // Files of version 1 have no position of their own.
    if (out.version > 1)
        out.idx = ReadInt(value, Keys::kIdx);
    // Songs and items keep the order of the file's arrays. Their idx is taken as it stands and not
    // compared with that order.
    for (const json& s : ReadArray(value, Keys::kSongs))
    {
        Song song;
        song.name = ReadText(s, Keys::kName);
        song.idx = ReadInt(s, Keys::kIdx);
        for (const json& p : ReadArray(s, Keys::kPresets))
            song.presets.push_back(
                {ReadText(p, Keys::kName), ReadText(p, Keys::kUuid), ReadText(p, Keys::kPath), ReadInt(p, Keys::kIdx)});
        out.songs.push_back(std::move(song));
    }
    playlist = std::move(out);
}

nlohmann::json ToJson(const Tag& tag)
{
    json presets = json::array();
    for (const TagPreset& p : tag.presets)
        presets.push_back({{Keys::kName, p.name}, {Keys::kPath, p.path}, {Keys::kDateAdded, p.date_added}});
    // The version written is the constant 1, whatever tag.version holds.
    return {{Keys::kVersion, 1},
            {Keys::kIdx, tag.idx},
            {Keys::kName, tag.name},
            {Keys::kDisplayName, tag.display_name},
            {Keys::kColor, tag.color},
            {Keys::kShowInMenu, tag.show_in_menu},
            {Keys::kPresets, std::move(presets)}};
}

void FromJson(const nlohmann::json& value, Tag& tag)
{
    Tag out;
    out.version = ReadInt(value, Keys::kVersion);
    out.idx = ReadInt(value, Keys::kIdx);
    out.name = ReadText(value, Keys::kName);
    out.display_name = ReadText(value, Keys::kDisplayName);
    out.color = ReadText(value, Keys::kColor);
    out.show_in_menu = ReadBool(value, Keys::kShowInMenu);
    for (const json& p : ReadArray(value, Keys::kPresets))
        out.presets.push_back({ReadText(p, Keys::kName), ReadText(p, Keys::kPath), ReadUnsigned(p, Keys::kDateAdded)});
    tag = std::move(out);
}

json ToJson(const PresetPack& pack)
{
    return json{{Keys::kVersion, pack.version}, {Keys::kIsPreview, pack.is_preview}};
}

void FromJson(const json& value, PresetPack& pack)
{
    PresetPack out;
    // The version is a text here, so a number is refused, whereas the other two overloads read
    // theirs with ReadInt.
    out.version = ReadText(value, Keys::kVersion);
    // Only an absent key falls back to false; a key that is present with null or a number makes
    // ReadBool throw.
    if (value.contains(Keys::kIsPreview))
        out.is_preview = ReadBool(value, Keys::kIsPreview);
    pack = std::move(out);
}

}  // namespace Korvane::JuceKorvaneLib::JsonData
