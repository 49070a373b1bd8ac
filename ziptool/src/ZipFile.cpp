/*
 * Reads, extends and writes zip archives held in memory, over seekable streams. Reading first
 * walks the local headers and directory records by their stored lengths to find where the
 * directory starts, then goes back, reads the directory and fetches the bytes of the members
 * through it. The parsing goes through a bounded Reader, and a format error is logged and thrown.
 * The member map and the entry list have to stay in step by name, because writing looks up the
 * bytes of each entry in the map. Writing works out the local header offsets afresh.
 */
#include "ziptool/ZipFile.h"

#include "basictools/CException.h"
#include "basictools/Log.h"

#include <boost/crc.hpp>

#include <ctime>
#include <sstream>

namespace Korvane::zip {

namespace {

// The signatures are compared as little-endian numbers: 0x04034b50 stands in the file as the bytes
// 50 4b 03 04.
constexpr uint32_t kLocalHeaderSignature = 0x04034b50;
constexpr uint32_t kCentralDirectorySignature = 0x02014b50;
constexpr uint32_t kEndOfCentralDirectorySignature = 0x06054b50;
// Sizes of the fixed part of each record, signature included; names, extra fields, comments and
// data come on top.
constexpr uint64_t kLocalHeaderSize = 30;
constexpr uint64_t kCentralRecordSize = 46;
constexpr uint64_t kEndRecordSize = 22;

[[noreturn]] void Fail(const std::string& message)
{
    LogError("common", message);
    // File and line are those of this helper for every failure, so the message alone tells which
    // check failed.
    throw CException(message, __FILE__, __LINE__);
}

[[noreturn]] void FailTruncated()
{
    Fail("the zip file is truncated or a size in it is out of range");
}

// Bounded little-endian reading of an input stream: every read is checked
// against the stream's length, so sizes taken from the file can never make us
// read or allocate past its end.
class Reader {
public:
    // Measures the length once and puts the position back, so a Reader can be made in the middle
    // of a stream, as ReadDirectoryEntry does for each record.
    explicit Reader(std::istream& in) : in_(in)
    {
        const std::streampos here = in_.tellg();
        in_.seekg(0, std::ios::end);
        const std::streamoff end = in_.tellg();
        // A stream that cannot tell its end counts as empty, so any read of one byte or more is
        // refused.
        length_ = end < 0 ? 0 : static_cast<uint64_t>(end);
        in_.seekg(here);
    }

    uint64_t Length() const { return length_; }

    uint64_t Position()
    {
        const std::streamoff p = in_.tellg();
        if (p < 0)
            FailTruncated();
        return static_cast<uint64_t>(p);
    }

    void Seek(uint64_t position)
    {
        // The end itself is a valid target; it is the next read that fails there.
        if (position > length_)
            FailTruncated();
        // An earlier read may have left the stream in a failed state, in which seekg would do
        // nothing.
        in_.clear();
        in_.seekg(static_cast<std::streamoff>(position));
        if (!in_)
            FailTruncated();
    }

    // The counts come from fields of 32 bits at most, so the 64-bit sum does not wrap.
    bool Has(uint64_t count) { return Position() + count <= length_; }

    std::string Bytes(uint64_t count)
    {
        // Has to come before the string is made: a size field claiming 4 GB in a short file ends
        // here and allocates nothing.
        if (!Has(count))
            FailTruncated();
        std::string data(static_cast<std::size_t>(count), '\0');
        if (count != 0) {
            in_.read(data.data(), static_cast<std::streamsize>(count));
            if (static_cast<uint64_t>(in_.gcount()) != count)
                FailTruncated();
        }
        return data;
    }

    uint16_t U16()
    {
        const std::string b = Bytes(2);
        // The detour over unsigned char matters where char is signed: a low byte of 0xff would
        // otherwise become -1 and overwrite the high byte. The bytes 34 12 give 0x1234.
        return static_cast<uint16_t>(static_cast<unsigned char>(b[0]) | (static_cast<unsigned char>(b[1]) << 8));
    }

    uint32_t U32()
    {
        const std::string b = Bytes(4);
        uint32_t v = 0;
        // Starts at the last byte, the most significant one: 50 4b 03 04 grows as 0x04, 0x0403,
        // 0x04034b, 0x04034b50.
        for (int i = 3; i >= 0; --i)
            v = (v << 8) | static_cast<unsigned char>(b[static_cast<std::size_t>(i)]);
        return v;
    }

private:
    std::istream& in_;
    uint64_t length_ = 0;
};

void Put16(std::ostream& out, uint16_t v)
{
    // Splitting by shifts gives the same file order whatever the byte order of the machine.
    const char b[2] = {static_cast<char>(v & 0xff), static_cast<char>(v >> 8)};
    out.write(b, 2);
}

void Put32(std::ostream& out, uint32_t v)
{
    const char b[4] = {static_cast<char>(v & 0xff), static_cast<char>((v >> 8) & 0xff),
                       static_cast<char>((v >> 16) & 0xff), static_cast<char>((v >> 24) & 0xff)};
    out.write(b, 4);
}

// The fields the local header and the central directory entry share, from
// the version needed to extract through the name length.
void PutSharedHeaderFields(std::ostream& out, const DirectoryEntry& e)
{
    Put16(out, e.versionNeeded);
    Put16(out, e.flags);
    Put16(out, e.compressionMethod);
    Put16(out, e.modificationTime);
    Put16(out, e.modificationDate);
    Put32(out, e.crc32);
    Put32(out, e.compressedSize);
    Put32(out, e.uncompressedSize);
    // The extra length follows in both records but is left to the caller: operator<< writes 0 for
    // the local header, WriteDirectoryEntry the real size.
    Put16(out, static_cast<uint16_t>(e.name.size()));
}

uint32_t Crc32(const std::string& bytes)
{
    // The CRC-32 that the zip format uses; for an empty member it is 0.
    boost::crc_32_type crc;
    crc.process_bytes(bytes.data(), bytes.size());
    return crc.checksum();
}

}  // namespace

bool IsSafeMemberName(const std::string& name)
{
    if (!name.empty() && (name[0] == '/' || name[0] == '\\'))
        return false;
    // A letter and a colon are enough, with or without a separator after them: "C:x" is refused,
    // "1:x" is not.
    if (name.size() >= 2 && name[1] == ':' &&
        ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z')))
        return false;
    std::size_t start = 0;
    // Goes through the components between separators of either kind. Only a whole component
    // counts, so "a/../b" is refused while "a..b" and "..." pass. The last component sets start to
    // size + 1, which ends the loop; an empty name is one empty component and passes.
    while (start <= name.size()) {
        std::size_t end = name.find_first_of("/\\", start);
        if (end == std::string::npos)
            end = name.size();
        if (name.compare(start, end - start, "..") == 0)
            return false;
        start = end + 1;
    }
    return true;
}

// ---- reading ---------------------------------------------------------------
DirectoryEntry ReadDirectoryEntry(std::istream& in)
{
    // Reads at the current position and leaves the stream right behind the record, so consecutive
    // calls read consecutive entries.
    Reader r(in);
    const uint32_t signature = r.U32();
    if (signature != kCentralDirectorySignature)
        Fail("incorrect file format, signature of dir central in zip file is " + std::to_string(signature));
    DirectoryEntry e;
    e.versionMadeBy = r.U16();
    e.versionNeeded = r.U16();
    e.flags = r.U16();
    e.compressionMethod = r.U16();
    e.modificationTime = r.U16();
    e.modificationDate = r.U16();
    e.crc32 = r.U32();
    e.compressedSize = r.U32();
    e.uncompressedSize = r.U32();
    // The three lengths come before the remaining fixed fields, but their strings only after them,
    // so they are kept until then.
    const uint16_t nameLength = r.U16();
    const uint16_t extraLength = r.U16();
    const uint16_t commentLength = r.U16();
    e.diskNumberStart = r.U16();
    e.internalAttributes = r.U16();
    e.externalAttributes = r.U32();
    e.localHeaderOffset = r.U32();
    e.name = r.Bytes(nameLength);
    e.extra = r.Bytes(extraLength);
    e.comment = r.Bytes(commentLength);
    return e;
}

std::string ReadMemberData(const DirectoryEntry& entry, std::istream& in)
{
    Reader r(in);
    r.Seek(entry.localHeaderOffset);
    const uint32_t signature = r.U32();
    if (signature != kLocalHeaderSignature)
        Fail("incorrect file format, signature of local header in zip file is " + std::to_string(signature));
    // The unused fields are read all the same, to move the position on to the next one.
    r.U16();  // version needed
    r.U16();  // flags
    const uint16_t method = r.U16();
    r.U16();  // time
    r.U16();  // date
    const uint32_t crc = r.U32();
    const uint32_t compressedSize = r.U32();
    const uint32_t uncompressedSize = r.U32();
    const uint16_t nameLength = r.U16();
    const uint16_t extraLength = r.U16();
    const std::string name = r.Bytes(nameLength);
    // Read only to get past it. It takes no part in the comparison below, since the local and the
    // directory extra field of a member may differ.
    r.Bytes(extraLength);

    // Both records have to agree. An archive that leaves the local CRC and sizes at zero and puts
    // them in a data descriptor behind the data is therefore refused here.
    if (crc != entry.crc32 || compressedSize != entry.compressedSize || uncompressedSize != entry.uncompressedSize ||
        method != entry.compressionMethod || name != entry.name) {
        std::ostringstream msg;
        msg << "incorrect local header always <local value>[<directory value>]\n"
            << std::string(284, ' ') << "crc32, compressedsize, uncompressed, compressmethod, filename \n"
            << crc << "[" << entry.crc32 << "]\n"
            << compressedSize << "[" << entry.compressedSize << "]\n"
            << uncompressedSize << "[" << entry.uncompressedSize << "]\n"
            << method << "[" << entry.compressionMethod << "]\n"
            << name << "[" << entry.name << "]\n";
        Fail(msg.str());
    }
    std::string data = r.Bytes(compressedSize);
    // Stored members carry the CRC of exactly these bytes; members compressed
    // by other tools are handed back as they are and cannot be checked here.
    if (method == 0 && Crc32(data) != entry.crc32)
        Fail("CRC-32 mismatch for the zip member " + entry.name);
    return data;
}

ZipFile::ZipFile(std::istream& in)
{
    // The archive is read from position 0, wherever the caller left the stream.
    in.clear();
    in.seekg(0);
    Reader r(in);
    // The length test comes first because U32 would throw on fewer than four bytes. An archive
    // without members starts with its end record, so it also takes this way out and stays empty.
    if (r.Length() < 4 || r.U32() != kLocalHeaderSignature) {
        LogWarning("common", "there is no data in this zip, or it is corrupted");
        return;
    }

    // Skip the local headers and their data.
    uint64_t header = 0;
    uint32_t signature = kLocalHeaderSignature;
    while (signature == kLocalHeaderSignature) {
        // In a local header the compressed size is at offset 18 and the name and extra lengths at
        // 26; the second Seek jumps over the uncompressed size.
        r.Seek(header + 18);
        const uint32_t compressedSize = r.U32();
        r.Seek(header + 26);
        const uint16_t nameLength = r.U16();
        const uint16_t extraLength = r.U16();
        // A 5-byte name, no extra field and 100 bytes of data put the next signature 30 + 5 + 0 +
        // 100 = 135 bytes further on.
        header += kLocalHeaderSize + nameLength + extraLength + compressedSize;
        r.Seek(header);
        // This signature decides how to go on: another local header repeats the loop, anything
        // else leaves it with header at that record.
        signature = r.U32();
    }

    // Skip the central directory.
    const uint64_t centralStart = header;
    uint64_t record = header;
    while (signature == kCentralDirectorySignature) {
        // In a directory record the name, extra and comment lengths stand together from offset 28.
        r.Seek(record + 28);
        const uint16_t nameLength = r.U16();
        const uint16_t extraLength = r.U16();
        const uint16_t commentLength = r.U16();
        record += kCentralRecordSize + nameLength + extraLength + commentLength;
        r.Seek(record);
        signature = r.U32();
    }

    // The end record has to follow the last directory record directly; any other record in between
    // ends here.
    if (signature != kEndOfCentralDirectorySignature)
        Fail("incorrect file format, signature of end dir central in zip file is " + std::to_string(signature));
    // The four signature bytes are already read, so 22 - 4 = 18 must remain.
    if (!r.Has(kEndRecordSize - 4))
        FailTruncated();
    const uint16_t disk = r.U16();
    const uint16_t centralDisk = r.U16();
    if (disk != 0 || centralDisk != 0) {
        Fail("We dont support more than one disk, this disk id is " + std::to_string(disk) +
             "the central dir records start on disk " + std::to_string(centralDisk));
    }
    const uint16_t entriesOnDisk = r.U16();
    const uint16_t totalEntries = r.U16();
    if (entriesOnDisk != totalEntries)
        Fail("We dont support more than one disk, this disk id is ");
    r.U32();  // central-directory size
    const uint32_t centralOffset = r.U32();
    // A difference is logged but not fatal, because reading goes on from the position found by
    // walking.
    if (centralOffset != centralStart) {
        LogError("common",
                 "the position of the central directory computed by parsing the file and the one using the end "
                 "central dir are different");
    }

    r.Seek(centralStart);
    mEntries.reserve(totalEntries);
    // The count comes from the end record. If it is higher than the number of records,
    // ReadDirectoryEntry meets another signature and throws.
    for (uint32_t i = 0; i < totalEntries; ++i)
        mEntries.push_back(ReadDirectoryEntry(in));

    // All names are checked before the data of any member is read, and one refused name refuses
    // the whole archive.
    for (const DirectoryEntry& entry : mEntries)
        if (!IsSafeMemberName(entry.name))
            Fail("unsafe member name in zip file: " + entry.name);
    // Members are kept by name: of two members of one name the first is
    // kept, and the second's directory entry goes with its bytes, so that
    // the entries describe exactly the members kept.
    std::vector<DirectoryEntry> kept;
    kept.reserve(mEntries.size());
    for (DirectoryEntry& entry : mEntries) {
        if (mFiles.count(entry.name) != 0)
            continue;
        mFiles.emplace(entry.name, ReadMemberData(entry, in));
        // Moved last, because the lines above still need the entry's name.
        kept.push_back(std::move(entry));
    }
    mEntries = std::move(kept);
}

// ---- adding ----------------------------------------------------------------
bool ZipFile::AddFile(const std::string& name, std::istream& in)
{
    // Tested before the stream is touched, so a duplicate changes neither the archive nor the
    // stream.
    if (mFiles.count(name) != 0) {
        LogWarning("common", "This file " + name + " is already in the ZipFile");
        return false;
    }
    // The whole stream is taken, whatever its position or state was on entry.
    in.clear();
    in.seekg(0, std::ios::end);
    const std::streamoff end = in.tellg();
    in.seekg(0, std::ios::beg);
    std::string data(end > 0 ? static_cast<std::size_t>(end) : 0u, '\0');
    if (!data.empty())
        in.read(data.data(), static_cast<std::streamsize>(data.size()));
    // If fewer bytes arrive than were measured, the buffer shrinks to those, so the CRC and sizes
    // below match what is stored.
    data.resize(static_cast<std::size_t>(in.gcount() > 0 ? in.gcount() : 0));

    // Both are taken before data is moved into the map, which gives its content away.
    const uint32_t crc = Crc32(data);
    const uint32_t size = static_cast<uint32_t>(data.size());
    mFiles.emplace(name, std::move(data));

    DirectoryEntry entry;
    // The entry keeps compression method 0, stored, so both sizes are the same.
    entry.compressedSize = size;
    entry.uncompressedSize = size;
    entry.name = name;

    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (now == static_cast<std::time_t>(-1) || localtime_r(&now, &local) == nullptr) {
        LogError("internal", std::string("error retrieving localtime ") + CLog::ShortName(__FILE__, "/\\") + ":" +
                                 std::to_string(__LINE__) + " [" + __func__ + "]");
        return false;
    }
    // Hours start at bit 11, minutes at bit 5, and seconds are kept in steps of two: 13:45:30
    // gives 13 * 2048 + 45 * 32 + 15 = 28079.
    entry.modificationTime = static_cast<uint16_t>(local.tm_hour * 2048 + local.tm_min * 32 + local.tm_sec / 2);
    // Years count from 1980, and tm_mon from 0, hence the + 1. The 15th of March 44 years after
    // 1980 gives 44 * 512 + 3 * 32 + 15 = 22639.
    entry.modificationDate =
        static_cast<uint16_t>((local.tm_year + 1900 - 1980) * 512 + (local.tm_mon + 1) * 32 + local.tm_mday);
    entry.crc32 = crc;

    uint64_t offset = 0;
    // Adds up what operator<< puts before the new member: header, name and bytes, with no local
    // extra field. The new entry is not in the list yet, so it does not count itself.
    for (const DirectoryEntry& e : mEntries) {
        const auto it = mFiles.find(e.name);
        if (it == mFiles.end()) {
            LogWarning("common", "This file " + e.name + " is in the directories entry but not in the data map");
            return false;
        }
        offset += kLocalHeaderSize + e.name.size() + it->second.size();
    }
    entry.localHeaderOffset = static_cast<uint32_t>(offset);
    mEntries.push_back(std::move(entry));
    return true;
}

// ---- writing ---------------------------------------------------------------
std::ostream& WriteDirectoryEntry(std::ostream& out, const DirectoryEntry& e)
{
    // The field order has to stay that of ReadDirectoryEntry, which reads these records back.
    Put32(out, kCentralDirectorySignature);
    Put16(out, e.versionMadeBy);
    PutSharedHeaderFields(out, e);
    Put16(out, static_cast<uint16_t>(e.extra.size()));
    Put16(out, static_cast<uint16_t>(e.comment.size()));
    Put16(out, e.diskNumberStart);
    Put16(out, e.internalAttributes);
    Put32(out, e.externalAttributes);
    Put32(out, e.localHeaderOffset);
    out << e.name << e.extra << e.comment;
    return out;
}

std::ostream& operator<<(std::ostream& out, const ZipFile& zip)
{
    out.seekp(0);
    // Local headers are written without extra fields, so a member read from
    // an archive whose local headers had them starts elsewhere now: the
    // directory gets the offsets as written.
    std::vector<uint32_t> offsets;
    offsets.reserve(zip.mEntries.size());
    for (const DirectoryEntry& e : zip.mEntries) {
        const auto it = zip.mFiles.find(e.name);
        // By the time this throws, the members before this one are already in the stream.
        if (it == zip.mFiles.end()) {
            const std::string message = "ZipFile is corrupted, a directory entry does not exist in datas";
            LogError("common", message);
            throw CException(message, __FILE__, __LINE__);
        }
        // Taken before the signature is written, since the offset points at the header and not at
        // the data.
        offsets.push_back(static_cast<uint32_t>(out.tellp()));
        Put32(out, kLocalHeaderSignature);
        PutSharedHeaderFields(out, e);
        Put16(out, 0);
        out << e.name;
        out.write(it->second.data(), static_cast<std::streamsize>(it->second.size()));
    }
    const std::streamoff start = out.tellp();
    for (std::size_t i = 0; i < zip.mEntries.size(); ++i) {
        // Works on a copy because the archive is const; its own entries keep their old offsets.
        DirectoryEntry e = zip.mEntries[i];
        e.localHeaderOffset = offsets[i];
        WriteDirectoryEntry(out, e);
    }
    const std::streamoff end = out.tellp();
    Put32(out, kEndOfCentralDirectorySignature);
    Put16(out, 0);
    Put16(out, 0);
    // On a single disk both counts are the same, and the reading constructor insists on that.
    Put16(out, static_cast<uint16_t>(zip.mEntries.size()));
    Put16(out, static_cast<uint16_t>(zip.mEntries.size()));
    Put32(out, static_cast<uint32_t>(end - start));
    Put32(out, static_cast<uint32_t>(start));
    // No archive comment. With it, 18 bytes follow the signature, the amount the constructor asks
    // for.
    Put16(out, 0);
    return out;
}

}  // namespace Korvane::zip
