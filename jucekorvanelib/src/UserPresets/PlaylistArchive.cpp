/*
 * Reads, checks, unpacks, writes and compares zip archives through free functions that share no
 * state, pass a reason back in an error string and take their paths from the caller. The central
 * directory is parsed here by hand, while Poco does the packing, the unpacking and the reading of
 * local headers. UnpackChecked fixes the order: read the directory, check its entries, compare
 * them with the local names, unpack, then walk the result for links. VerifyAgainstFolder runs that
 * same chain on a finished archive, so an archive that the import path would refuse fails there
 * too.
 */
#include "jucekorvanelib/UserPresets/PlaylistArchive.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>
#include <stdexcept>

#include <Poco/Delegate.h>
#include <Poco/Path.h>
#include <Poco/Zip/Compress.h>
#include <Poco/Zip/Decompress.h>
#include <Poco/Zip/ParseCallback.h>
#include <Poco/Zip/SkipCallback.h>
#include <Poco/Zip/ZipArchive.h>
#include <Poco/Zip/ZipException.h>

#include "basictools/StringTools.h"

namespace Korvane::JuceKorvaneLib::PlaylistArchive {

namespace fs = std::filesystem;

namespace {

// Little-endian, as zip stores its numbers: the bytes 50 4b 05 06 give 0x06054b50. There is no
// bounds check, so the caller makes sure that at + 4 lies within the data.
uint32_t Read32(const std::string& data, size_t at)
{
    // Going through unsigned char matters: where char is signed, a byte of 0x80 or more would
    // widen to a negative value and set all the higher bits.
    return static_cast<uint32_t>(static_cast<unsigned char>(data[at])) |
           static_cast<uint32_t>(static_cast<unsigned char>(data[at + 1])) << 8 |
           static_cast<uint32_t>(static_cast<unsigned char>(data[at + 2])) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(data[at + 3])) << 24;
}

// The same for two bytes, with the same precondition; the result is at most 65535.
uint16_t Read16(const std::string& data, size_t at)
{
    return static_cast<uint16_t>(static_cast<unsigned char>(data[at]) |
                                 static_cast<unsigned char>(data[at + 1]) << 8);
}

// Splits at both kinds of slash and keeps empty parts: "a//b" gives "a", "", "b", and "a/" gives
// "a", "". An empty name gives one empty part.
std::vector<std::string> Parts(const std::string& name)
{
    std::vector<std::string> parts;
    std::string part;
    for (const char c : name)
    {
        if (c == '/' || c == '\\')
        {
            parts.push_back(part);
            part.clear();
        }
        else
            part += c;
    }
    // The last part has no separator after it, so it is added here.
    parts.push_back(part);
    return parts;
}

// The path that the unpacker writes the entry to: its parts without the
// empty and "." ones (so "a//b", "a/./b" and "a/b/" are "a/b").
std::string Canonical(const std::string& name)
{
    std::string out;
    for (const std::string& part : Parts(name))
    {
        if (part.empty() || part == ".")
            continue;
        // The slash goes before every part but the first, so a trailing separator leaves no trace.
        // A ".." part is kept as it is; CheckEntries refuses it before it asks for this form.
        if (!out.empty())
            out += '/';
        out += part;
    }
    return out;
}

// Uncompressed bytes of an archive: the Poco reader reports a damaged entry
// through its error event rather than an exception.
struct ErrorSink
{
    std::string first;
    void OnError(const void*, std::pair<const Poco::Zip::ZipLocalFileHeader, const std::string>& info)
    {
        // Only the first report is kept, since later ones may just follow from it.
        if (first.empty())
            first = info.first.getFileName() + ": " + info.second;
    }
};

// The unpacker follows the local headers, one after the other, and not the
// central directory that the entries were checked in: an entry whose local
// name is not one of the checked names still to come stops it before it is
// written.
class CheckedDecompress : public Poco::Zip::Decompress
{
public:
    // The trailing slash makes Poco take the path as a directory. The two flags keep the
    // sub-folders and drop incomplete files.
    CheckedDecompress(std::istream& in, const fs::path& folder, const std::vector<Entry>& checked)
        : Poco::Zip::Decompress(in, Poco::Path(folder.string() + "/"), false, false)
    {
        for (const Entry& entry : checked)
            mToCome.insert(entry.name);
    }
    // The base class calls this for each local header it reaches. The exception leaves
    // decompressAllFiles and becomes the error text in Unpack.
    bool handleZipEntry(std::istream& zipStream, const Poco::Zip::ZipLocalFileHeader& header) override
    {
        const auto it = mToCome.find(header.getFileName());
        if (it == mToCome.end())
            throw std::runtime_error("a local entry name that the directory does not give: " + header.getFileName());
        // Erasing by iterator takes out one occurrence only, so a second local entry of the same
        // name finds nothing left and is refused.
        mToCome.erase(it);
        return Poco::Zip::Decompress::handleZipEntry(zipStream, header);
    }
    bool AllUnpacked() const { return mToCome.empty(); }

private:
    // Names from the directory whose local entry has not been reached yet; anything left at the
    // end means that entries were missing.
    std::multiset<std::string> mToCome;
};

// Only the names of the local headers, read as the unpacker reads them.
class LocalNames : public Poco::Zip::ParseCallback
{
public:
    bool handleZipEntry(std::istream& zipStream, const Poco::Zip::ZipLocalFileHeader& header) override
    {
        names.push_back(header.getFileName());
        // The entry's data has to be passed over, or the parser would not stand at the next local
        // header.
        return mSkip.handleZipEntry(zipStream, header);
    }
    std::vector<std::string> names;

private:
    Poco::Zip::SkipCallback mSkip;
};

// Expects entries that CheckEntries has accepted. On failure, files written before the error stay
// in the folder.
bool Unpack(const fs::path& archive, const fs::path& folder, const std::vector<Entry>& checked, std::string& error)
{
    std::error_code ec;
    fs::create_directories(folder, ec);
    std::ifstream in(archive, std::ios::binary);
    if (!in.is_open())
        return error = "cannot open " + archive.generic_string(), false;
    try
    {
        // Declared before the unpacker so that it outlives it, even when an exception skips the
        // removal of the delegate.
        ErrorSink sink;
        CheckedDecompress decompress(in, folder, checked);
        decompress.EError += Poco::delegate(&sink, &ErrorSink::OnError);
        decompress.decompressAllFiles();
        decompress.EError -= Poco::delegate(&sink, &ErrorSink::OnError);
        // A normal return from decompressAllFiles is not yet success: damaged entries show up only
        // in the sink.
        if (!sink.first.empty())
            return error = sink.first, false;
        if (!decompress.AllUnpacked())
            return error = "fewer local entries than the directory gives", false;
    }
    catch (const std::exception& e)
    {
        return error = e.what(), false;
    }
    return true;
}

}  // namespace

// Holds the whole file in memory and works on offsets into it. When it fails midway, the list
// keeps the entries read so far.
bool ReadEntries(const fs::path& archive, std::vector<Entry>& entries, std::string& error)
{
    entries.clear();
    std::ifstream in(archive, std::ios::binary);
    if (!in.is_open())
        return error = "cannot open " + archive.generic_string(), false;
    const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The end record lies in the last 22 + 65535 bytes.
    constexpr size_t kEndSize = 22;
    if (data.size() < kEndSize)
        return error = "not a zip archive", false;
    size_t end = std::string::npos;
    // A file of 100000 bytes is searched from 99978 down to 34443; one of 65557 bytes or less is
    // searched down to 0.
    const size_t lowest = data.size() > kEndSize + 65535 ? data.size() - kEndSize - 65535 : 0;
    // The test comes before the decrement, so the first offset looked at is size - 22 and the last
    // is the lowest one, without the unsigned counter wrapping inside the loop. Starting there
    // also leaves room for all 22 bytes of the record.
    for (size_t at = data.size() - kEndSize + 1; at-- > lowest;)
        if (Read32(data, at) == 0x06054b50u)
        {
            end = at;
            break;
        }
    if (end == std::string::npos)
        return error = "no end of central directory", false;
    const uint16_t count = Read16(data, end + 10);
    const uint32_t size = Read32(data, end + 12);
    const uint32_t offset = Read32(data, end + 16);
    // Added in 64 bits, because two 32-bit values could wrap around and pass the test.
    if (static_cast<uint64_t>(offset) + size > end)
        return error = "central directory out of the file", false;
    size_t at = offset;
    for (uint16_t i = 0; i < count; ++i)
    {
        // The step at the end of the loop may have led past the directory, so the 46 fixed bytes
        // are tested for room before any field is read.
        if (at + 46 > end || Read32(data, at) != 0x02014b50u)
            return error = "damaged central directory", false;
        const uint16_t nameLength = Read16(data, at + 28);
        const uint16_t extraLength = Read16(data, at + 30);
        const uint16_t commentLength = Read16(data, at + 32);
        const uint32_t external = Read32(data, at + 38);
        const uint32_t local = Read32(data, at + 42);
        // The name must end before the end record, and the local header must lie before the
        // directory.
        if (at + 46 + nameLength > end || local >= offset)
            return error = "damaged central directory", false;
        Entry entry;
        entry.name = data.substr(at + 46, nameLength);
        // The upper half of the external attributes holds the Unix mode when the writer stored
        // one. The mask keeps the file type: 0120777 becomes 0120000, a symbolic link.
        const uint32_t mode = external >> 16;
        entry.isLink = (mode & 0170000u) == 0120000u;
        entry.isDirectory = !entry.name.empty() && (entry.name.back() == '/' || entry.name.back() == '\\');
        entries.push_back(std::move(entry));
        // The next header follows the three variable fields: a 10-byte name with no extra field or
        // comment moves on by 56.
        at += 46u + nameLength + extraLength + commentLength;
    }
    return true;
}

namespace {

// The names of the local headers, in file order.
bool ReadLocalNames(const fs::path& archive, std::vector<std::string>& names, std::string& error)
{
    names.clear();
    std::ifstream in(archive, std::ios::binary);
    if (!in.is_open())
        return error = "cannot open " + archive.generic_string(), false;
    try
    {
        LocalNames reader;
        // The constructor does the parsing and calls the reader for each local header, so the
        // names are complete once it returns.
        Poco::Zip::ZipArchive parsed(in, reader);
        names = std::move(reader.names);
    }
    catch (const std::exception& e)
    {
        return error = e.what(), false;
    }
    return true;
}

}  // namespace

bool CheckEntries(const std::vector<Entry>& entries, std::string& error)
{
    std::set<std::string> seen;
    for (const Entry& entry : entries)
    {
        const std::string& name = entry.name;
        // This comes first because front() needs a non-empty name. A name with a zero byte could
        // be cut short where it is used as a C string, and would then differ from the one checked.
        if (name.empty() || name.find('\0') != std::string::npos)
            return error = "an entry without a name", false;
        if (name.front() == '/' || name.front() == '\\')
            return error = "an absolute entry name: " + name, false;
        // A backslash is no separator in a zip name and the exporter cannot
        // write a file name holding one: refused, not turned into a "/".
        if (name.find('\\') != std::string::npos)
            return error = "an entry name with a backslash: " + name, false;
        if (name.size() >= 2 && name[1] == ':')
            return error = "an entry name with a drive letter: " + name, false;
        // Whole parts are compared, so "a/../b" is refused while "a..b" passes.
        for (const std::string& part : Parts(name))
            if (part == "..")
                return error = "an entry name leading out of the folder: " + name, false;
        if (entry.isLink)
            return error = "a link entry: " + name, false;
        // "a/b" and "a//b" share the form "a/b", so the second is refused; so is a file "a" beside
        // a directory "a/".
        if (!seen.insert(Canonical(name)).second)
            return error = "two entries of one name: " + name, false;
    }
    return true;
}

bool UnpackChecked(const fs::path& archive, const fs::path& folder, std::string& error)
{
    std::vector<Entry> entries;
    std::vector<std::string> local;
    if (!ReadEntries(archive, entries, error) || !CheckEntries(entries, error) ||
        !ReadLocalNames(archive, local, error))
        return false;
    // The names checked are the names unpacked: the local headers must give
    // the directory's names (the writer orders the two differently).
    std::vector<std::string> listed;
    for (const Entry& entry : entries)
        listed.push_back(entry.name);
    // Sorting both lists makes the comparison independent of order while still counting repeated
    // names.
    std::sort(listed.begin(), listed.end());
    std::sort(local.begin(), local.end());
    if (local != listed)
    {
        // Either list may end first: with local names a, b and listed names a, b, c, the local
        // side is at its end and c is reported. The lists differ, so at least one side has a name
        // to show.
        const auto [l, d] = std::mismatch(local.begin(), local.end(), listed.begin(), listed.end());
        return error = "the local entry names differ from the directory's: " + (l != local.end() ? *l : *d), false;
    }
    if (!Unpack(archive, folder, entries, error))
        return false;
    // What was written holds no link, whatever the archive claimed.
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        if (it->is_symlink(ec))
            return error = "a link was unpacked: " + it->path().generic_string(), false;
    // A walk that broke off with an error counts as failure, since the rest was not looked at.
    return !ec || (error = ec.message(), false);
}

bool WriteFolder(const fs::path& folder, const fs::path& destination, const std::string& entryName,
                 std::string& error)
{
    // Staying in the destination's directory keeps the rename within one file system, where it can
    // replace the old file in a single step.
    const fs::path temporary =
        destination.parent_path() / ("." + destination.filename().string() + "." + FillRandomHex("%%%%%%%%") + ".tmp");
    bool written = false;
    try
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out.is_open())
            throw std::runtime_error("cannot open " + temporary.generic_string());
        Poco::Zip::Compress compress(out, true);
        // The folder's own name is left out, and the entry name takes its place as the root.
        compress.addRecursive(Poco::Path(folder.string() + "/"), Poco::Zip::ZipCommon::CL_MAXIMUM, true,
                              Poco::Path(entryName + "/"));
        // Closing the archive writes the central directory, so it must come before the stream is
        // closed.
        compress.close();
        out.close();
        // Tested after closing, because buffered bytes may fail to reach the disk only then.
        written = !out.fail();
        if (!written)
            throw std::runtime_error("cannot write " + temporary.generic_string());
    }
    catch (const std::exception& e)
    {
        error = e.what();
        written = false;
    }
    std::error_code ec;
    if (written)
    {
        fs::rename(temporary, destination, ec);
        if (ec)
        {
            error = ec.message();
            written = false;
        }
    }
    // The error text has already been set, so reusing ec here loses nothing.
    if (!written)
        fs::remove(temporary, ec);
    return written;
}

// The root name must be the entry name given to WriteFolder, or no file is found. The scratch
// folder is deleted before and after, so it must hold nothing of value.
bool VerifyAgainstFolder(const fs::path& archive, const fs::path& folder, const std::string& rootName,
                         const fs::path& scratch, std::string& error)
{
    std::error_code ec;
    // Files left from an earlier run could otherwise stand in for ones that the archive lacks.
    fs::remove_all(scratch, ec);
    const bool unpacked = UnpackChecked(archive, scratch, error);
    bool same = unpacked;
    if (unpacked)
    {
        const fs::path copy = scratch / rootName;
        for (auto it = fs::recursive_directory_iterator(folder, ec); same && !ec && it != fs::recursive_directory_iterator();
             it.increment(ec))
        {
            // A file "sub/x" below the folder is looked up as "sub/x" below the scratch folder's
            // root.
            const fs::path relative = it->path().lexically_relative(folder);
            const fs::path other = copy / relative;
            if (it->is_directory(ec))
                same = fs::is_directory(other, ec);
            else
            {
                std::ifstream a(it->path(), std::ios::binary);
                std::ifstream b(other, std::ios::binary);
                // With both end iterators given, a file that is merely the beginning of the other
                // counts as different.
                same = a.is_open() && b.is_open() &&
                       std::equal(std::istreambuf_iterator<char>(a), std::istreambuf_iterator<char>(),
                                  std::istreambuf_iterator<char>(b), std::istreambuf_iterator<char>());
            }
            if (!same)
                error = "the archive does not hold " + relative.generic_string();
        }
        if (ec)
            same = (error = ec.message(), false);
    }
    fs::remove_all(scratch, ec);
    return same;
}

}  // namespace Korvane::JuceKorvaneLib::PlaylistArchive
