#include "cobwire/IoTable.h"

#include <cerrno>
#include <cstring>

#include <boost/filesystem/operations.hpp>

namespace Korvane::Cobwire {

namespace fs = boost::filesystem;

namespace {
constexpr const char* kIoTableCategory = "cobwire";
}

IoTable::IoTable(size_t maxEntries, uint64_t unannouncedLimit)
    : mMaxEntries(maxEntries), mUnannouncedLimit(unannouncedLimit)
{
}

IoTable::~IoTable()
{
    std::lock_guard<std::mutex> lock(mLock);
    while (!mEntries.empty())
        Erase(mEntries.begin(), Complete(mEntries.begin()->second));
}

bool IoTable::Complete(const Entry& entry) { return entry.total == 0 || entry.size == entry.total; }

std::string IoTable::Key(const fs::path& path) { return path.lexically_normal().string(); }

fs::path IoTable::PartialPath(const fs::path& path)
{
    fs::path partial = path;
    partial += kPartialSuffix;
    return partial;
}

size_t IoTable::EntryCount() const
{
    std::lock_guard<std::mutex> lock(mLock);
    return mEntries.size();
}

bool IoTable::HasEntry(const fs::path& path) const
{
    std::lock_guard<std::mutex> lock(mLock);
    return mEntries.count(Key(path)) != 0;
}

Result IoTable::CheckGrowth(uint64_t written, uint64_t adding, uint64_t total) const
{
    const uint64_t limit = total != 0 ? total : mUnannouncedLimit.load();
    if (adding > limit || written > limit - adding)
        return COBWIRE_RESULT(kIoTableCategory, Result::kInvalidParameter,
                              total != 0 ? "chunk passes the announced total" : "file passes the size limit");
    return Result();
}

Result IoTable::Commit(Entry& entry)
{
    boost::system::error_code ec;
    fs::rename(PartialPath(entry.path), entry.path, ec);
    if (ec)
    {
        COBWIRE_LOG(kIoTableCategory, 3, "Could not put file in place ", entry.path.string(), ": ", ec.message());
        fs::remove(PartialPath(entry.path), ec);
        return COBWIRE_RESULT(kIoTableCategory, Result::kCommunicationError, "failed writing local file");
    }
    return Result();
}

Result IoTable::Erase(std::unordered_map<std::string, Entry>::iterator it, bool commit)
{
    Entry& entry = it->second;
    Result result;
    if (entry.input)
        entry.input->close();
    if (entry.output)
    {
        entry.output->flush();
        const bool good = entry.output->good();
        entry.output->close();
        if (commit && good)
        {
            result = Commit(entry);
            if (result.IsOk())
            {
                // The size the file system gives the file in place.
                boost::system::error_code ec;
                uintmax_t size = fs::file_size(entry.path, ec);
                if (ec)
                {
                    COBWIRE_LOG(kIoTableCategory, 3, "Could not get file size for ", entry.path.string(), ": ",
                                ec.message());
                    size = 0;
                }
                COBWIRE_LOG(kIoTableCategory, 1, "Closing file ", entry.path.string(), " with size ", size, " bytes");
            }
        }
        else
        {
            boost::system::error_code ec;
            fs::remove(PartialPath(entry.path), ec);
            COBWIRE_LOG(kIoTableCategory, 1, "Dropping unfinished file ", entry.path.string(), " after ", entry.size,
                        " bytes");
        }
    }
    mEntries.erase(it);
    return result;
}

Result IoTable::CloseFile(const fs::path& path)
{
    std::lock_guard<std::mutex> lock(mLock);
    auto it = mEntries.find(Key(path));
    if (it != mEntries.end())
        Erase(it, Complete(it->second));
    return Result();
}

Result IoTable::DropFile(const fs::path& path)
{
    std::lock_guard<std::mutex> lock(mLock);
    auto it = mEntries.find(Key(path));
    if (it != mEntries.end())
        Erase(it, false);
    return Result();
}

Result IoTable::CreateUploadedFile(const fs::path& path, const std::string& data, bool append, uint64_t total)
{
    COBWIRE_LOG(kIoTableCategory, 1, "Creating uploaded file ", path, ", adding ", data.size(), " bytes, total ", total,
                " bytes");
    DropFile(path);
    if (Result growth = CheckGrowth(0, data.size(), total); !growth.IsOk())
        return growth;
    {
        std::lock_guard<std::mutex> lock(mLock);
        if (mEntries.size() >= mMaxEntries)
            return COBWIRE_RESULT(kIoTableCategory, Result::kResourceError, "too many open files");
    }

    const fs::path partial = PartialPath(path);
    uint64_t existing = 0;
    boost::system::error_code ec;
    if (append)
    {
        // Continue the existing file: its content is copied beside it first so
        // that the file itself stays untouched until the transfer completes.
        if (!fs::is_regular_file(path, ec))
        {
            COBWIRE_LOG(kIoTableCategory, 0, "Errno: ", std::strerror(ENOENT));
            return COBWIRE_RESULT(kIoTableCategory, Result::kCommunicationError, "failed writing local file");
        }
        existing = fs::file_size(path, ec);
        if (ec || !CheckGrowth(existing, data.size(), total).IsOk())
            return COBWIRE_RESULT(kIoTableCategory, Result::kInvalidParameter, "file passes the size limit");
        fs::copy_file(path, partial, fs::copy_options::overwrite_existing, ec);
        if (ec)
            return COBWIRE_RESULT(kIoTableCategory, Result::kCommunicationError, "failed writing local file");
    }
    auto stream = std::make_unique<std::ofstream>(
        partial.string(), std::ios::binary | (append ? std::ios::app : std::ios::trunc));
    if (stream->is_open())
        stream->write(data.data(), static_cast<std::streamsize>(data.size()));
    if (!stream->is_open() || !stream->flush().good())
    {
        COBWIRE_LOG(kIoTableCategory, 0, "Errno: ", std::strerror(errno));
        stream.reset();
        fs::remove(partial, ec);
        return COBWIRE_RESULT(kIoTableCategory, Result::kCommunicationError, "failed writing local file");
    }

    std::lock_guard<std::mutex> lock(mLock);
    const std::string key = Key(path);
    if (mEntries.count(key) != 0 || mEntries.size() >= mMaxEntries)
    {
        // Another transfer of the same path got in first; it keeps the file.
        return COBWIRE_RESULT(kIoTableCategory, Result::kResourceError, "file is busy");
    }
    Entry& entry = mEntries[key];
    entry.path = path;
    // The entry counts what this transfer wrote, not what the file held before.
    entry.size = data.size();
    entry.total = total;
    entry.output = std::move(stream);
    COBWIRE_LOG(kIoTableCategory, 0, "Wrote ", data.size(), " bytes in file ", path.string(), ", total ", entry.size,
                " bytes");
    if (total != 0 && entry.size == total)
    {
        COBWIRE_LOG(kIoTableCategory, 0, "All data written, closing file '", path.string(), "'");
        Result committed = Erase(mEntries.find(key), true);
        if (!committed.IsOk())
            COBWIRE_LOG(kIoTableCategory, 3, "Failed to remove entry related to file '", path.string(), "'");
        return committed;
    }
    return Result();
}

Result IoTable::UpdateUploadedFile(const fs::path& path, const std::string& data, uint64_t total)
{
    COBWIRE_LOG(kIoTableCategory, 0, "Updating uploaded file ", path, ", adding ", data.size(), " bytes, total is ", total,
                " bytes");
    std::unique_lock<std::mutex> lock(mLock);
    auto it = mEntries.find(Key(path));
    if (it == mEntries.end())
    {
        lock.unlock();
        return CreateUploadedFile(path, data, true, total);
    }
    Entry& entry = it->second;
    if (!entry.output)
        return COBWIRE_RESULT(kIoTableCategory, Result::kInvalidState, "file is being read");
    // A later chunk may announce the total that the first one did not; one
    // that announces none keeps the total known so far as the bound the
    // file may not grow beyond, but only a chunk that announces the total
    // closes the file.
    if (total != 0)
        entry.total = total;
    if (Result growth = CheckGrowth(entry.size, data.size(), entry.total); !growth.IsOk())
    {
        Erase(it, false);
        return growth;
    }
    entry.output->write(data.data(), static_cast<std::streamsize>(data.size()));
    if (!entry.output->flush().good())
    {
        COBWIRE_LOG(kIoTableCategory, 0, "Errno: ", std::strerror(errno));
        return COBWIRE_RESULT(kIoTableCategory, Result::kCommunicationError, "failed writing local file");
    }
    entry.size += data.size();
    if (total != 0 && entry.size == total)
    {
        COBWIRE_LOG(kIoTableCategory, 0, "Wrote ", data.size(), " bytes in file, all data written, closing file '",
                    path.string(), "'");
        Result committed = Erase(it, true);
        if (!committed.IsOk())
            COBWIRE_LOG(kIoTableCategory, 3, "Failed to remove entry related to file '", path.string(), "'");
        COBWIRE_LOG(kIoTableCategory, 0, "File '", path.string(), "' closed");
        return committed;
    }
    COBWIRE_LOG(kIoTableCategory, 0, "Wrote ", data.size(), " bytes in file ", path.string(), ", total ", entry.size,
                " bytes");
    return Result();
}

Result IoTable::ReadFile(const fs::path& path, std::string& data, uint64_t& size)
{
    DropFile(path);
    boost::system::error_code ec;
    const auto status = fs::status(path, ec);
    if (ec || !fs::exists(status) || !fs::is_regular_file(status))
    {
        COBWIRE_LOG(kIoTableCategory, 3, "File: ", path);
        return COBWIRE_RESULT(kIoTableCategory, Result::kNotFound, "file does not exist");
    }
    auto stream = std::make_unique<std::ifstream>(path.string(), std::ios::binary);
    const uint64_t fileSize = fs::file_size(path, ec);
    if (!stream->is_open() || ec)
        return COBWIRE_RESULT(kIoTableCategory, Result::kCommunicationError, "failed reading local file");
    {
        std::lock_guard<std::mutex> lock(mLock);
        const std::string key = Key(path);
        if (mEntries.count(key) == 0)
        {
            if (mEntries.size() >= mMaxEntries)
                return COBWIRE_RESULT(kIoTableCategory, Result::kResourceError, "too many open files");
            Entry& entry = mEntries[key];
            entry.size = fileSize;
            entry.input = std::move(stream);
        }
    }
    return ReadFileAt(path, 0, data, size);
}

Result IoTable::ReadFileAt(const fs::path& path, uint64_t offset, std::string& data, uint64_t& size)
{
    std::lock_guard<std::mutex> lock(mLock);
    auto it = mEntries.find(Key(path));
    if (it == mEntries.end())
        return Result(Result::kNotFound);
    Entry& entry = it->second;
    if (!entry.input)
        return COBWIRE_RESULT(kIoTableCategory, Result::kResourceError, "failed to allocate memory");
    size = entry.size;
    if (offset >= entry.size)
    {
        COBWIRE_LOG(kIoTableCategory, 3, "Read request at offset ", offset, " beyond file size ", entry.size);
        data.clear();
        return COBWIRE_RESULT(kIoTableCategory, Result::kCommunicationError, "offset beyond file size");
    }
    const uint64_t count = std::min<uint64_t>(data.size(), entry.size - offset);
    data.resize(count);
    entry.input->clear();
    entry.input->seekg(static_cast<std::streamoff>(offset));
    entry.input->read(data.data(), static_cast<std::streamsize>(count));
    if (!*entry.input || static_cast<uint64_t>(entry.input->gcount()) != count)
    {
        COBWIRE_LOG(kIoTableCategory, 4, "File read errors: eof=", entry.input->eof() ? 1 : 0,
                    ", fail=", entry.input->fail() ? 1 : 0, ", bad=", entry.input->bad() ? 1 : 0);
        return COBWIRE_RESULT(kIoTableCategory, Result::kCommunicationError, "failed reading local file");
    }
    return Result();
}

} // namespace Korvane::Cobwire
