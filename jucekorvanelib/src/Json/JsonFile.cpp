/*
 * Does the file work behind the JsonFile templates and the host's bookkeeping for preset files.
 * Parsing and saving turn exceptions into a log line and a false result, so the templates need
 * only test a bool. The host methods pair a file on disk with its entry in the model, and the
 * remaining helpers choose a free song name and test whether a path lies within a folder.
 */
#include "jucekorvanelib/Json/JsonFile.h"

#include <exception>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "basictools/Log.h"
#include "basictools/StringTools.h"

namespace Korvane::JuceKorvaneLib {

namespace fs = std::filesystem;

namespace JsonFileDetail {

// Both lines name the record file's reading and writing operations, which
// are templates of the header, as where they come from.
constexpr const char* kJsonFileSource = "jucekorvanelib/src/Json/JsonFile";

void LogInvalidFile(const std::string& path)
{
    ::CLog::LogWithLocation(kJsonFileSource, 108, "ParseJsonFile", "preset", kLogError,
                            "[INVALID JSON] The json file is not valid ", path);
}

void LogInvalidData(const std::string& path, const std::string& what)
{
    ::CLog::LogWithLocation(kJsonFileSource, 130, "SerializeJsonFile", "preset", kLogError,
                            "[INVALID JSON] The json data is not valid ", path, what);
}

bool ReadDocument(const std::string& path, nlohmann::json& document)
{
    try
    {
        std::ifstream in(fs::path(path), std::ios::binary);
        if (!in.is_open())
            throw std::runtime_error("cannot open");
        // The assignment happens only after a complete parse, so a syntax error leaves the
        // caller's document untouched.
        document = nlohmann::json::parse(in);
        return true;
    }
    catch (const std::exception&)
    {
        LogInvalidFile(path);
        return false;
    }
}

bool WriteFileAtomically(const std::string& path, const std::string& text)
{
    // The text goes to a temporary file beside the target first, which then
    // replaces it: a failure anywhere leaves the previous file as it was.
    const fs::path target(path);
    // Declared outside the try so that the handler can remove the file; it stays empty until a
    // name has been chosen.
    fs::path temporary;
    try
    {
        // A bare file name has an empty parent, and there is then no folder to create.
        if (!target.parent_path().empty())
            fs::create_directories(target.parent_path());
        temporary = target.parent_path() /
                    ("." + target.filename().string() + "." + FillRandomHex("%%%%%%%%") + ".tmp");
        std::ofstream out;
        // With exceptions on, a failed open, write or close jumps to the handler before the rename
        // is reached.
        out.exceptions(std::ios::failbit | std::ios::badbit);
        out.open(temporary, std::ios::binary | std::ios::trunc);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        // Closing flushes the buffered text, so a full disk shows up here, while the target is
        // still intact.
        out.close();
        fs::rename(temporary, target);
        return true;
    }
    catch (const std::exception& e)
    {
        std::error_code ignored;
        if (!temporary.empty())
            fs::remove(temporary, ignored);
        LogInvalidData(path, e.what());
        return false;
    }
}

}  // namespace JsonFileDetail

int64_t IRecordFileHost::AddPresetFile(const PresetDataId& id, const std::string& path, uint64_t date,
                                       bool ownTransaction)
{
    (void)ownTransaction;  // the model's write joins the thread's open transaction or opens its own
    // A date of 0 means "take it from the file": its last write time in seconds since the Unix
    // epoch, or the current time if that cannot be read.
    uint64_t time = date;
    if (time == 0)
    {
        std::error_code error;
        const auto written = fs::last_write_time(fs::path(path), error);
        time = error ? static_cast<uint64_t>(std::time(nullptr))
                     : static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(
                                                 std::chrono::file_clock::to_sys(written).time_since_epoch())
                                                 .count());
    }
    return GetModel().WritePreset(id, path, time, id.mPlaylistPreset > 0);
}

void IRecordFileHost::DeletePreset(const std::string& key, const std::string& fullPath)
{
    if (!key.empty())
    {
        // A key that is not a number makes stoll throw; that is swallowed so that the file below
        // is still removed.
        try
        {
            GetModel().DeletePreset(std::stoll(key), true);
        }
        catch (const std::exception&)
        {
        }
    }
    std::error_code error;
    fs::remove(fs::path(fullPath), error);
}

std::string IRecordFileHost::GetNextSongName(const JsonData::Playlist& playlist)
{
    // Takes the lowest free number: with "Song 1" and "Song 3" present the answer is "Song 2". The
    // list is finite, so the loop ends.
    for (int n = 1;; ++n)
    {
        const std::string name = "Song " + std::to_string(n);
        bool taken = false;
        for (const JsonData::Song& song : playlist.songs)
            taken = taken || song.name == name;
        if (!taken)
            return name;
    }
}

bool ResolvesInside(const fs::path& path, const fs::path& folder)
{
    std::error_code error;
    // Resolves symbolic links and ".." in the part that exists, so the path itself need not exist
    // yet.
    const fs::path base = fs::weakly_canonical(fs::absolute(folder, error), error);
    if (error)
        return false;
    const fs::path resolved = fs::weakly_canonical(fs::absolute(path, error), error);
    if (error)
        return false;
    const fs::path relative = resolved.lexically_relative(base);
    if (relative.empty() || relative == ".")
        return false;
    // Comparing whole path elements avoids the trap of a text prefix: for the folder /a/lib,
    // /a/library gives "../library" and is outside, while /a/lib/x gives "x" and is inside. The
    // folder itself gives "." and has already been refused.
    const std::string first = relative.begin()->string();
    return first != "..";
}

std::string LibraryFolderText(const PresetBrowserModel& model)
{
    // The generic form uses forward slashes on every platform.
    return model.GetPresetsFolder().generic_string();
}

}  // namespace Korvane::JuceKorvaneLib
