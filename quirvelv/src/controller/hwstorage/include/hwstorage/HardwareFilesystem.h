#pragma once
// The plug-in's access to the unit's file system: sizes, entries and folder
// listings through the unit's remote commands ("fs::max_size", "fs::stat",
// "fs::count", "fs::ls", "fs::dir_size", "fs::is_size_available", "fs::rm")
// whose answers come back in CBOR, and whole files in either direction
// through the link's transfers. Every call blocks until the unit answered
// (or its time-out passed): run them on the command queue's worker, never on
// the message thread.
//
// Answers are read by a bounded reader: lengths are checked against the
// bytes received before anything is allocated, nested items are refused, the
// announced entry count of a folder is capped (kMaxListingCount), and names
// of entries must be single safe file names. A size or count answer that
// cannot be read counts as 0; a count above the cap, or a listing entry that
// breaks any of this, raises FilesystemError "Read error".
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "cobwire/Result.h"
#include "hwstorage/StandardPaths.h"

namespace Korvane::HwVstTools {
class HwLink;
}

namespace Korvane::Quirvel::Hardware {

enum class EntryType : int32_t
{
    File = 0,
    Folder = 1,
    Invalid = 2, // an unusable answer; never returned in an entry
};

struct FilesystemEntry
{
    EntryType type = EntryType::Invalid;
    RemotePath path;
    uint64_t size = 0;
};

// The entries of a folder, fetched one per call of next (empty once all
// count entries were returned). Copies share their position.
struct DirectoryListing
{
    uint64_t count = 0;
    std::function<std::optional<FilesystemEntry>()> next;
};

enum class FilesystemErrorKind : int32_t
{
    NotFound = 0,
    NotADirectory = 1,
    NotAFile = 2,
    ReadError = 3,
    Unsupported = 4,
    Timeout = 5,
    AlreadyExists = 6,
    Unknown = 7,
};

const char* FilesystemErrorKindText(FilesystemErrorKind kind);

class FilesystemError : public std::runtime_error
{
public:
    FilesystemError(FilesystemErrorKind kind, const std::string& detail,
                    std::optional<std::wstring> path = std::nullopt);

    FilesystemErrorKind kind;
    std::optional<std::wstring> path;
};

class IFilesystemProvider
{
public:
    virtual ~IFilesystemProvider() = default;
    // The unit's total storage size in bytes.
    virtual uint64_t MaxSize() = 0;
    // The entry at path; nothing when absent or empty.
    virtual std::optional<FilesystemEntry> Stat(const RemotePath& path) = 0;
    virtual DirectoryListing ListDirectory(const RemotePath& path) = 0;
    // Size of a folder's content in bytes.
    virtual uint64_t DirSize(const RemotePath& path) = 0;
    virtual bool IsSizeAvailable(int32_t size) = 0;
    virtual void Download(const RemotePath& remote, const LocalPath& local) = 0;
    virtual void Upload(const RemotePath& remote, const LocalPath& local) = 0;
    virtual void Remove(const RemotePath& path) = 0;
    // Two further operations of the interface, which this filesystem leaves
    // empty.
    virtual void Reserved1() {}
    virtual void Reserved2() {}
};

// What the filesystem needs of the hardware link: remote commands of the
// unit's application and file transfers. Results count as success for codes
// 0 and 1; without a link they are code -1.
class ILinkRunner
{
public:
    virtual ~ILinkRunner() = default;
    virtual Cobwire::Result ExecuteRemoteCommand(const std::string& command, const std::vector<std::string>& arguments,
                                                 std::string& stdOut, std::string& stdErr, uint32_t timeoutMs) = 0;
    virtual Cobwire::Result DownloadFile(const std::string& remoteName, const std::string& localPath) = 0;
    virtual Cobwire::Result UploadFile(const std::string& localPath, const std::string& remoteName) = 0;
};

// The runner over a hardware link: commands go to the unit's application
// (destination 1) at priority 100 through the link's resource transferer.
class LinkRunner : public ILinkRunner
{
public:
    explicit LinkRunner(HwVstTools::HwLink& link) : mLink(link) {}
    Cobwire::Result ExecuteRemoteCommand(const std::string& command, const std::vector<std::string>& arguments,
                                         std::string& stdOut, std::string& stdErr, uint32_t timeoutMs) override;
    Cobwire::Result DownloadFile(const std::string& remoteName, const std::string& localPath) override;
    Cobwire::Result UploadFile(const std::string& localPath, const std::string& remoteName) override;

private:
    HwVstTools::HwLink& mLink;
};

class HardwareFilesystem : public IFilesystemProvider
{
public:
    static constexpr uint32_t kMaxSizeTimeoutMs = 5000;
    static constexpr uint32_t kStatTimeoutMs = 5000;
    static constexpr uint32_t kCountTimeoutMs = 30000;
    static constexpr uint32_t kListTimeoutMs = 10000;
    static constexpr uint32_t kDirSizeTimeoutMs = 30000;
    static constexpr uint32_t kSizeAvailableTimeoutMs = 1000;
    static constexpr uint32_t kRemoveTimeoutMs = 5000;
    // Most entries a folder listing accepts from the unit.
    static constexpr uint64_t kMaxListingCount = 65536;
    // Longest entry name accepted in an answer, in bytes.
    static constexpr uint64_t kMaxNameBytes = 255;

    // Over a hardware link (the product controller).
    explicit HardwareFilesystem(HwVstTools::HwLink& link);
    // Over any runner (kept by reference; it outlives the filesystem).
    explicit HardwareFilesystem(ILinkRunner& runner);
    ~HardwareFilesystem() override;

    uint64_t MaxSize() override;
    std::optional<FilesystemEntry> Stat(const RemotePath& path) override;
    DirectoryListing ListDirectory(const RemotePath& path) override;
    uint64_t DirSize(const RemotePath& path) override;
    bool IsSizeAvailable(int32_t size) override;
    void Download(const RemotePath& remote, const LocalPath& local) override;
    void Upload(const RemotePath& remote, const LocalPath& local) override;
    void Remove(const RemotePath& path) override;

    // CBOR form of an integer argument (shortest head, major type 0 or 1).
    static std::string EncodeInteger(int64_t value);

private:
    // Runs one remote command and returns its standard output; throws
    // CommandFailedError when the unit reports a failure.
    std::string Run(const std::string& command, std::vector<std::string> arguments, uint32_t timeoutMs);
    std::optional<FilesystemEntry> NextEntry(const RemotePath& folder, uint64_t index);

    std::unique_ptr<ILinkRunner> mOwnedRunner;
    ILinkRunner& mRunner;
};

} // namespace Korvane::Quirvel::Hardware
