#pragma once
// The zip archives of playlists: a playlist folder written as an exchange
// file, the entries of an archive read from its central directory (every
// entry, duplicates and links included), the check of those entries before
// anything is unpacked, and the unpacking itself.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace Korvane::JuceKorvaneLib::PlaylistArchive {

struct Entry
{
    std::string name;
    bool isDirectory = false;
    bool isLink = false;
};

// Every entry of the central directory in archive order; false (with the
// reason) when the file cannot be read or is no complete zip archive.
bool ReadEntries(const std::filesystem::path& archive, std::vector<Entry>& entries, std::string& error);
// False with the reason for the first entry that could leave the folder it
// is unpacked into or hide another: an empty or absolute name, a drive
// letter, a backslash, a ".." part, a link, two entries of one path (two
// names that differ only by empty or "." parts are one path).
bool CheckEntries(const std::vector<Entry>& entries, std::string& error);
// Reads and checks the entries, then unpacks them into the folder; nothing
// is written when the check fails, nor when the local headers, which the
// unpacking follows, do not give the directory's names. False with the
// reason.
bool UnpackChecked(const std::filesystem::path& archive, const std::filesystem::path& folder, std::string& error);
// Writes the folder's content under "<entryName>/" (directory entries for
// the sub-folders, deflate at the highest level) to a temporary file beside
// the destination, renamed over it once complete: a failed export keeps the
// previous file. False with the reason.
bool WriteFolder(const std::filesystem::path& folder, const std::filesystem::path& destination,
                 const std::string& entryName, std::string& error);
// Unpacks the archive into a scratch folder and compares it with the folder
// it was made from (every file, same sizes and bytes); false with the reason.
bool VerifyAgainstFolder(const std::filesystem::path& archive, const std::filesystem::path& folder,
                         const std::string& rootName, const std::filesystem::path& scratch, std::string& error);

}  // namespace Korvane::JuceKorvaneLib::PlaylistArchive
