#pragma once
// The local files that are open for resource transfers with a unit, keyed by
// path. A file being received is written beside its final name (the final
// name with ".part" appended) and renamed into place only when the announced
// total has arrived, so an interrupted transfer never leaves a half-written
// file under the final name and the previous file stays intact. A file being
// read stays open from its first read until it is closed.
//
// The peer's sizes are bounded: a chunk that would pass the announced total
// is refused, a file received without total may not grow beyond a cap, and
// the number of open entries is fixed.
#include <atomic>
#include <cstdint>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include <boost/filesystem/path.hpp>

#include "cobwire/Result.h"

namespace Korvane::Cobwire {

class IoTable
{
public:
    static constexpr size_t kDefaultMaxEntries = 16;
    static constexpr uint64_t kDefaultUnannouncedLimit = 64ull * 1024 * 1024;
    static constexpr const char* kPartialSuffix = ".part";

    explicit IoTable(size_t maxEntries = kDefaultMaxEntries, uint64_t unannouncedLimit = kDefaultUnannouncedLimit);
    // Closes every file as CloseFile does: a received file without announced
    // total is committed, one cut before its total is dropped (its partial
    // file is removed and the previous file stays).
    virtual ~IoTable();
    IoTable(const IoTable&) = delete;
    IoTable& operator=(const IoTable&) = delete;

    // First chunk of a received file. Without append the file starts empty;
    // with append it continues the existing file's content (the file must
    // exist). A total of 0 means "not announced". When the data reaches the
    // total, the file is committed at once.
    Result CreateUploadedFile(const boost::filesystem::path& path, const std::string& data, bool append,
                              uint64_t total);
    // Further chunk; a path without entry continues the existing file
    // (CreateUploadedFile with append).
    Result UpdateUploadedFile(const boost::filesystem::path& path, const std::string& data, uint64_t total);

    // Opens a file to be sent and reads its first chunk: data's size on entry
    // is the number of bytes wanted, on return the number read.
    Result ReadFile(const boost::filesystem::path& path, std::string& data, uint64_t& size);
    Result ReadFileAt(const boost::filesystem::path& path, uint64_t offset, std::string& data, uint64_t& size);

    // Closes the file of the path. A received file whose total was announced
    // and not reached is dropped; one without announced total is committed.
    Result CloseFile(const boost::filesystem::path& path);
    // Closes a received file without committing it, whatever its total.
    Result DropFile(const boost::filesystem::path& path);

    void SetUnannouncedLimit(uint64_t bytes) { mUnannouncedLimit.store(bytes); }

    size_t EntryCount() const;
    bool HasEntry(const boost::filesystem::path& path) const;

    static boost::filesystem::path PartialPath(const boost::filesystem::path& path);

private:
    struct Entry
    {
        boost::filesystem::path path;
        uint64_t size = 0;  // bytes written (received file) or file size (read file)
        uint64_t total = 0; // announced total of a received file; 0: none
        std::unique_ptr<std::ofstream> output;
        std::unique_ptr<std::ifstream> input;
    };

    static std::string Key(const boost::filesystem::path& path);
    // Whether closing a received entry commits it: no total was announced, or
    // the total has arrived.
    static bool Complete(const Entry& entry);
    Result CheckGrowth(uint64_t written, uint64_t adding, uint64_t total) const;
    // Under the lock. commit: rename the partial file into place.
    // Closes the entry's stream and forgets it; with commit a received file
    // is put in place (its result, or "failed writing local file"), else its
    // unfinished content is dropped.
    Result Erase(std::unordered_map<std::string, Entry>::iterator it, bool commit);
    Result Commit(Entry& entry);

    const size_t mMaxEntries;
    std::atomic<uint64_t> mUnannouncedLimit;
    std::unordered_map<std::string, Entry> mEntries;
    mutable std::mutex mLock;
};

} // namespace Korvane::Cobwire
