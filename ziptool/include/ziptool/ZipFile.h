#pragma once
// Zip archives of stored members (no compression), held wholly in memory:
// member name -> bytes. One disk, 32-bit sizes, no data descriptors.
#include <cstdint>
#include <istream>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace Korvane::zip {

// One central-directory entry, fields in file order.
struct DirectoryEntry {
    uint16_t versionMadeBy = 0;
    uint16_t versionNeeded = 0;
    uint16_t flags = 0;
    uint16_t compressionMethod = 0;
    uint16_t modificationTime = 0;   // DOS time
    uint16_t modificationDate = 0;   // DOS date
    uint32_t crc32 = 0;
    uint32_t compressedSize = 0;
    uint32_t uncompressedSize = 0;
    uint16_t diskNumberStart = 0;
    uint16_t internalAttributes = 0;
    uint32_t externalAttributes = 0;
    uint32_t localHeaderOffset = 0;
    std::string name;
    std::string extra;
    std::string comment;
};

class ZipFile {
public:
    ZipFile() = default;
    // Reads an archive. A stream that does not start with a local header
    // gives an empty archive (logged); any other format error, a truncated
    // stream, a CRC mismatch of a stored member or an unsafe member name
    // (absolute, or with a ".." component) throws CException.
    explicit ZipFile(std::istream& in);

    // Adds a stored member with the whole content of the stream; false (and
    // a log line) for a duplicate name or when the local time is unavailable.
    bool AddFile(const std::string& name, std::istream& in);

    std::map<std::string, std::string> mFiles;
    std::vector<DirectoryEntry> mEntries;
};

// Writes the whole archive from position 0 of the stream.
std::ostream& operator<<(std::ostream& out, const ZipFile& zip);

DirectoryEntry ReadDirectoryEntry(std::istream& in);
std::string ReadMemberData(const DirectoryEntry& entry, std::istream& in);
std::ostream& WriteDirectoryEntry(std::ostream& out, const DirectoryEntry& entry);

// True when a member name may be extracted below a destination folder: not
// absolute (no leading separator, no drive letter) and no ".." component.
bool IsSafeMemberName(const std::string& name);

}  // namespace Korvane::zip
