/*
 * Builds a zip archive in memory from a list of entries and can save it to disk. Entries are
 * collected first; Bytes then walks them once, writing headers and data to one buffer and the
 * matching directory records to another, and joins the two with the end record. Nothing checks
 * names, modes or duplicates, since odd archives are the purpose. The collected entries are left
 * unchanged, so the archive can be built again or extended.
 */
#pragma once
// Writes zip archives entry by entry (stored, no compression) with any entry
// name and file mode, so that tests can hand the import archives no export
// would make.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace PlaylistTest {

class ZipMaker
{
public:
    static constexpr uint32_t kFileMode = 0100644;
    static constexpr uint32_t kLinkMode = 0120777;

    void Add(const std::string& name, const std::string& data, uint32_t mode = kFileMode)
    {
        mEntries.push_back({name, data, mode, name});
    }
    // An entry whose central directory record gives another name than its
    // local header.
    void AddMisnamed(const std::string& localName, const std::string& directoryName, const std::string& data)
    {
        mEntries.push_back({localName, data, kFileMode, directoryName});
    }

    // One entry "a" holding "hi" gives 33 bytes of header, name and data, 47 bytes of directory
    // and 22 bytes of end record, 102 in all; the directory then starts at 33.
    std::string Bytes() const
    {
        std::string out;
        std::string directory;
        for (const Entry& e : mEntries)
        {
            const uint32_t crc = Crc(e.data);
            // Taken before the header is written, because the directory record must point to the
            // header's first byte.
            const auto offset = static_cast<uint32_t>(out.size());
            Put32(out, 0x04034b50);
            Put16(out, 20), Put16(out, 0), Put16(out, 0), Put16(out, 0), Put16(out, 0);
            Put32(out, crc), Put32(out, static_cast<uint32_t>(e.data.size())), Put32(out, static_cast<uint32_t>(e.data.size()));
            Put16(out, static_cast<uint16_t>(e.name.size())), Put16(out, 0);
            out += e.name + e.data;
            Put32(directory, 0x02014b50);
            Put16(directory, 0x0314), Put16(directory, 20), Put16(directory, 0), Put16(directory, 0);
            Put16(directory, 0), Put16(directory, 0);
            Put32(directory, crc), Put32(directory, static_cast<uint32_t>(e.data.size()));
            Put32(directory, static_cast<uint32_t>(e.data.size()));
            Put16(directory, static_cast<uint16_t>(e.directoryName.size())), Put16(directory, 0), Put16(directory, 0);
            // The mode goes into the upper half of the attribute field: 0100644 is 0x81a4, so
            // 0x81a40000 is written. The local header does not carry it.
            Put16(directory, 0), Put16(directory, 0), Put32(directory, e.mode << 16), Put32(directory, offset);
            directory += e.directoryName;
        }
        // Must be read before the directory is appended, as the end record gives the place where
        // the directory begins.
        const auto start = static_cast<uint32_t>(out.size());
        out += directory;
        Put32(out, 0x06054b50), Put16(out, 0), Put16(out, 0);
        Put16(out, static_cast<uint16_t>(mEntries.size())), Put16(out, static_cast<uint16_t>(mEntries.size()));
        Put32(out, static_cast<uint32_t>(directory.size())), Put32(out, start), Put16(out, 0);
        return out;
    }

    void Write(const std::filesystem::path& path) const
    {
        std::filesystem::create_directories(path.parent_path());
        // Binary mode keeps newline bytes as they are. The temporary stream closes at the end of
        // the statement, so the file can be read once Write returns.
        std::ofstream(path, std::ios::binary) << Bytes();
    }

private:
    struct Entry
    {
        std::string name;
        std::string data;
        uint32_t mode;
        std::string directoryName;
    };
    // Low byte first, whatever the byte order of the machine: 0x0314 becomes 14 03.
    static void Put16(std::string& out, uint16_t v)
    {
        out += static_cast<char>(v & 0xff);
        out += static_cast<char>(v >> 8);
    }
    static void Put32(std::string& out, uint32_t v)
    {
        Put16(out, static_cast<uint16_t>(v & 0xffff));
        Put16(out, static_cast<uint16_t>(v >> 16));
    }
    static uint32_t Crc(const std::string& data)
    {
        uint32_t crc = 0xffffffffu;
        for (const char c : data)
        {
            // Without the cast, a char above 0x7f could be sign-extended and change the upper bits
            // of the sum too.
            crc ^= static_cast<unsigned char>(c);
            // The subtraction gives a mask of all ones when the low bit is set and zero otherwise,
            // so the constant is mixed in without a branch. Empty data skips both loops and gives
            // 0.
            for (int k = 0; k < 8; ++k)
                crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
        }
        return ~crc;
    }
    std::vector<Entry> mEntries;
};

}  // namespace PlaylistTest
