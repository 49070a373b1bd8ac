#include "jucekorvanelib/Json/JsonRecords.h"

#include <cmath>
#include <limits>

namespace Korvane::JuceKorvaneLib::JsonData {

namespace {

using nlohmann::json;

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
        const double v = std::trunc(value.get<double>());
        if (!std::isfinite(v) || v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
            throw JsonRecordError(std::string("\"") + key + "\" out of range");
        return static_cast<int32_t>(v);
    }
    throw JsonRecordError(std::string("\"") + key + "\" is not a number");
}

uint64_t ReadUnsigned(const json& object, const char* key)
{
    const json& value = Require(object, key);
    if (value.is_number_unsigned())
        return value.get<uint64_t>();
    if (value.is_number_integer())
        return static_cast<uint64_t>(value.get<int64_t>());
    if (value.is_number_float())
    {
        const double v = value.get<double>();
        if (!std::isfinite(v) || v < 0 || v >= 18446744073709551616.0)
            throw JsonRecordError(std::string("\"") + key + "\" out of range");
        return static_cast<uint64_t>(v);
    }
    throw JsonRecordError(std::string("\"") + key + "\" is not a number");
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
    json songs = json::array();
    for (const Song& song : playlist.songs)
    {
        json presets = json::array();
        for (const PlaylistPreset& p : song.presets)
            presets.push_back({{"name", p.name}, {"uuid", p.uuid}, {"path", p.path}, {"idx", p.idx}});
        songs.push_back({{"name", song.name}, {"idx", song.idx}, {"presets", std::move(presets)}});
    }
    return {{"version", playlist.version},
            {"name", playlist.name},
            {"instrument", playlist.instrument},
            {"idx", playlist.idx},
            {"songs", std::move(songs)}};
}

void FromJson(const nlohmann::json& value, Playlist& playlist)
{
    Playlist out;
    out.version = ReadInt(value, "version");
    out.name = ReadText(value, "name");
    out.instrument = ReadText(value, "instrument");
    // Files of version 1 have no position of their own.
    if (out.version > 1)
        out.idx = ReadInt(value, "idx");
    for (const json& s : ReadArray(value, "songs"))
    {
        Song song;
        song.name = ReadText(s, "name");
        song.idx = ReadInt(s, "idx");
        for (const json& p : ReadArray(s, "presets"))
            song.presets.push_back({ReadText(p, "name"), ReadText(p, "uuid"), ReadText(p, "path"), ReadInt(p, "idx")});
        out.songs.push_back(std::move(song));
    }
    playlist = std::move(out);
}

nlohmann::json ToJson(const Tag& tag)
{
    json presets = json::array();
    for (const TagPreset& p : tag.presets)
        presets.push_back({{"name", p.name}, {"path", p.path}, {"date_added", p.date_added}});
    return {{"version", 1},
            {"idx", tag.idx},
            {"name", tag.name},
            {"display_name", tag.display_name},
            {"color", tag.color},
            {"show_in_menu", tag.show_in_menu},
            {"presets", std::move(presets)}};
}

void FromJson(const nlohmann::json& value, Tag& tag)
{
    Tag out;
    out.version = ReadInt(value, "version");
    out.idx = ReadInt(value, "idx");
    out.name = ReadText(value, "name");
    out.display_name = ReadText(value, "display_name");
    out.color = ReadText(value, "color");
    out.show_in_menu = ReadBool(value, "show_in_menu");
    for (const json& p : ReadArray(value, "presets"))
        out.presets.push_back({ReadText(p, "name"), ReadText(p, "path"), ReadUnsigned(p, "date_added")});
    tag = std::move(out);
}

}  // namespace Korvane::JuceKorvaneLib::JsonData
