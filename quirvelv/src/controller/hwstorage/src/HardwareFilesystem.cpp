#include "hwstorage/HardwareFilesystem.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <iomanip>
#include <sstream>

#include "HwLink.h"
#include "basictools/Log.h"
#include "hwstorage/CommandQueue.h"

namespace Korvane::Quirvel::Hardware {

namespace {

constexpr uint8_t kApplicationEndpoint = 1;
constexpr uint8_t kCommandPriority = 100;
constexpr const char* kMalformedListing = "Failed to get item: ls returned malformed data";

// Reads the few CBOR items the unit's answers hold, one after the other,
// never past the answer's end: a length is checked against the bytes left
// before anything is taken. Only definite-length unsigned and negative
// integers, text strings and the two booleans are read; any other item
// (arrays, maps, tags, floats) fails, so nothing nests. After a failure every
// further read fails.
class AnswerReader
{
public:
    explicit AnswerReader(std::string_view bytes) : mBytes(bytes) {}

    std::optional<uint64_t> ReadUnsigned()
    {
        auto head = ReadHead();
        if (!head || head->major != 0)
            return Fail<uint64_t>();
        return head->argument;
    }

    // Major type 0 or 1; a negative n reads as -1 - n.
    std::optional<int64_t> ReadInteger()
    {
        auto head = ReadHead();
        if (!head || head->major > 1 || head->argument > static_cast<uint64_t>(INT64_MAX))
            return Fail<int64_t>();
        const auto value = static_cast<int64_t>(head->argument);
        return head->major == 0 ? value : -1 - value;
    }

    std::optional<std::string> ReadText(uint64_t maxBytes)
    {
        auto head = ReadHead();
        if (!head || head->major != 3 || head->argument > maxBytes || head->argument > Left())
            return Fail<std::string>();
        std::string text(mBytes.substr(mPosition, static_cast<size_t>(head->argument)));
        mPosition += static_cast<size_t>(head->argument);
        return text;
    }

    std::optional<bool> ReadBool()
    {
        if (mFailed || Left() < 1)
            return Fail<bool>();
        const auto byte = static_cast<uint8_t>(mBytes[mPosition]);
        if (byte != 0xF4 && byte != 0xF5)
            return Fail<bool>();
        ++mPosition;
        return byte == 0xF5;
    }

    bool AtEnd() const { return !mFailed && mPosition == mBytes.size(); }

private:
    struct Head
    {
        uint8_t major = 0;
        uint64_t argument = 0;
    };

    size_t Left() const { return mBytes.size() - mPosition; }

    template <typename T>
    std::optional<T> Fail()
    {
        mFailed = true;
        return std::nullopt;
    }

    std::optional<Head> ReadHead()
    {
        if (mFailed || Left() < 1)
            return std::nullopt;
        const auto first = static_cast<uint8_t>(mBytes[mPosition]);
        Head head;
        head.major = static_cast<uint8_t>(first >> 5);
        const uint8_t additional = first & 0x1F;
        if (additional < 24)
        {
            head.argument = additional;
            ++mPosition;
            return head;
        }
        if (additional > 27)
            return std::nullopt; // reserved, or indefinite length
        const size_t length = size_t{1} << (additional - 24);
        if (Left() < 1 + length)
            return std::nullopt;
        for (size_t i = 0; i < length; ++i)
            head.argument = (head.argument << 8) | static_cast<uint8_t>(mBytes[mPosition + 1 + i]);
        mPosition += 1 + length;
        return head;
    }

    std::string_view mBytes;
    size_t mPosition = 0;
    bool mFailed = false;
};

EntryType ToEntryType(const std::optional<int64_t>& value)
{
    if (!value || *value >= (int64_t{1} << 31))
        return EntryType::Invalid;
    if (*value == 0)
        return EntryType::File;
    if (*value == 1)
        return EntryType::Folder;
    return EntryType::Invalid;
}

// Bytes as signed 8-bit values in hexadecimal, each followed by a space.
std::string HexBytes(std::string_view bytes)
{
    std::ostringstream os;
    os << std::hex << std::setfill('0');
    for (const char c : bytes)
        os << std::setw(2) << static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(c))) << ' ';
    return os.str();
}

FilesystemErrorKind KindOfTransferResult(int32_t code)
{
    switch (code)
    {
    case Cobwire::Result::kNotFound: return FilesystemErrorKind::NotFound;
    case Cobwire::Result::kInvalidParameter:
    case Cobwire::Result::kInvalidState:
    case Cobwire::Result::kIncompatibleVersion: return FilesystemErrorKind::Unsupported;
    case -7: return FilesystemErrorKind::AlreadyExists;
    case Cobwire::Result::kCommunicationTimeout:
    case Cobwire::Result::kProcessExecutionTimeout: return FilesystemErrorKind::Timeout;
    default: return FilesystemErrorKind::Unknown;
    }
}

std::string FilesystemErrorMessage(FilesystemErrorKind kind, const std::string& detail,
                                   const std::optional<std::wstring>& path)
{
    std::string message = "Filesystem error: ";
    if (path)
        message += QuotedText(std::filesystem::path(*path).string()) + ": ";
    return message + FilesystemErrorKindText(kind) + ": " + detail;
}

} // namespace

const char* FilesystemErrorKindText(FilesystemErrorKind kind)
{
    switch (kind)
    {
    case FilesystemErrorKind::NotFound: return "Not found";
    case FilesystemErrorKind::NotADirectory: return "Not a directory";
    case FilesystemErrorKind::NotAFile: return "Not a file";
    case FilesystemErrorKind::ReadError: return "Read error";
    case FilesystemErrorKind::Unsupported: return "Unsupported";
    case FilesystemErrorKind::Timeout: return "Timeout";
    case FilesystemErrorKind::AlreadyExists: return "Already exists";
    case FilesystemErrorKind::Unknown: break;
    }
    return "Unknown";
}

FilesystemError::FilesystemError(FilesystemErrorKind kind_, const std::string& detail,
                                 std::optional<std::wstring> path_)
    : std::runtime_error(FilesystemErrorMessage(kind_, detail, path_)), kind(kind_), path(std::move(path_))
{
}

// --- LinkRunner ---

Cobwire::Result LinkRunner::ExecuteRemoteCommand(const std::string& command, const std::vector<std::string>& arguments,
                                                 std::string& stdOut, std::string& stdErr, uint32_t timeoutMs)
{
    // Held: a link released meanwhile stops it, and it stays alive until this returns.
    const auto transferer = mLink.HoldTransferer();
    if (transferer == nullptr)
        return Cobwire::Result(Cobwire::Result::kError);
    return transferer->ExecuteRemoteCommand(command, arguments, stdOut, stdErr, kApplicationEndpoint,
                                            kCommandPriority, timeoutMs);
}

Cobwire::Result LinkRunner::DownloadFile(const std::string& remoteName, const std::string& localPath)
{
    return mLink.DownloadFile(remoteName, localPath);
}

Cobwire::Result LinkRunner::UploadFile(const std::string& localPath, const std::string& remoteName)
{
    return mLink.UploadFile(localPath, remoteName);
}

// --- HardwareFilesystem ---

HardwareFilesystem::HardwareFilesystem(HwVstTools::HwLink& link)
    : mOwnedRunner(std::make_unique<LinkRunner>(link)), mRunner(*mOwnedRunner)
{
}

HardwareFilesystem::HardwareFilesystem(ILinkRunner& runner) : mRunner(runner) {}

HardwareFilesystem::~HardwareFilesystem() = default;

std::string HardwareFilesystem::EncodeInteger(int64_t value)
{
    const std::vector<uint8_t> bytes = nlohmann::json::to_cbor(nlohmann::json(value));
    return std::string(bytes.begin(), bytes.end());
}

std::string HardwareFilesystem::Run(const std::string& command, std::vector<std::string> arguments,
                                    uint32_t timeoutMs)
{
    CLog& log = CLog::GetInstance();
    const bool trace = log.IsEnabled("hwvst.cmd", kLogDebug);
    if (trace)
    {
        std::string line = "Executing command:" + command;
        for (const auto& argument : arguments)
            line += " [" + HexBytes(argument) + "]";
        log.Write("hwvst.cmd", kLogDebug, line);
    }
    std::string stdOut;
    std::string stdErr;
    const Cobwire::Result result = mRunner.ExecuteRemoteCommand(command, arguments, stdOut, stdErr, timeoutMs);
    if (!result.IsOk())
        throw CommandFailedError(stdErr, result);
    if (trace)
        log.Write("hwvst.cmd", kLogDebug, "   -> [" + HexBytes(stdOut) + "]");
    return stdOut;
}

uint64_t HardwareFilesystem::MaxSize()
{
    const std::string answer = Run("fs::max_size", {}, kMaxSizeTimeoutMs);
    return AnswerReader(answer).ReadUnsigned().value_or(0);
}

std::optional<FilesystemEntry> HardwareFilesystem::Stat(const RemotePath& path)
{
    const std::string answer = Run("fs::stat", {path.ToString()}, kStatTimeoutMs);
    AnswerReader reader(answer);
    reader.ReadText(kMaxNameBytes); // the name is not used
    const uint64_t size = reader.ReadUnsigned().value_or(0);
    const EntryType type = ToEntryType(reader.ReadInteger());
    if (type == EntryType::Invalid || size == 0)
        return std::nullopt;
    return FilesystemEntry{type, path, size};
}

DirectoryListing HardwareFilesystem::ListDirectory(const RemotePath& path)
{
    const std::string answer = Run("fs::count", {path.ToString()}, kCountTimeoutMs);
    // An answer that is no count reads as an empty folder, as the sizes do.
    const uint64_t count = AnswerReader(answer).ReadUnsigned().value_or(0);
    if (count > kMaxListingCount)
        throw FilesystemError(FilesystemErrorKind::ReadError,
                              "Failed to count items: " + std::to_string(count) + " is more than " +
                                  std::to_string(kMaxListingCount),
                              path.GetPath().wstring());
    KLOG_LOC("comm", kLogDebug, "inPath: ", path.ToString(), ", count: ", count);

    struct Position
    {
        HardwareFilesystem* filesystem;
        RemotePath folder;
        uint64_t count;
        uint64_t index = 0;
    };
    auto position = std::make_shared<Position>(Position{this, path, count});
    DirectoryListing listing;
    listing.count = count;
    listing.next = [position]() -> std::optional<FilesystemEntry> {
        if (position->index >= position->count)
            return std::nullopt;
        auto entry = position->filesystem->NextEntry(position->folder, position->index);
        ++position->index;
        return entry;
    };
    return listing;
}

std::optional<FilesystemEntry> HardwareFilesystem::NextEntry(const RemotePath& folder, uint64_t index)
{
    const std::string answer =
        Run("fs::ls", {folder.ToString(), EncodeInteger(static_cast<int64_t>(index))}, kListTimeoutMs);
    AnswerReader reader(answer);
    const std::optional<std::string> name = reader.ReadText(kMaxNameBytes);
    const std::optional<uint64_t> size = reader.ReadUnsigned();
    const EntryType type = ToEntryType(reader.ReadInteger());
    const bool complete = name && size && reader.AtEnd();
    if (complete && type != EntryType::Invalid && !IsSafeItemName(*name))
        KLOG("comm", kLogError, "Malformed item name from the unit refused: ", QuotedText(*name));
    if (!complete || type == EntryType::Invalid || !IsSafeItemName(*name))
        throw FilesystemError(FilesystemErrorKind::ReadError, kMalformedListing, folder.GetPath().wstring());
    if (CLog::GetInstance().IsEnabled("comm", kLogDebug))
    {
        std::ostringstream kb;
        kb << std::setprecision(3) << static_cast<double>(*size) / 1000.0;
        KLOG_LOC("comm", kLogDebug, "name: ", *name, ", type: ", type == EntryType::File ? "File" : "Folder",
                 ", size: ", kb.str(), " kB");
    }
    return FilesystemEntry{type, RemotePath(folder, *name), *size};
}

uint64_t HardwareFilesystem::DirSize(const RemotePath& path)
{
    const std::string answer = Run("fs::dir_size", {path.ToString()}, kDirSizeTimeoutMs);
    return AnswerReader(answer).ReadUnsigned().value_or(0);
}

bool HardwareFilesystem::IsSizeAvailable(int32_t size)
{
    const std::string answer = Run("fs::is_size_available", {EncodeInteger(size)}, kSizeAvailableTimeoutMs);
    // Anything but a boolean counts as no room.
    return AnswerReader(answer).ReadBool().value_or(false);
}

void HardwareFilesystem::Download(const RemotePath& remote, const LocalPath& local)
{
    const std::filesystem::path target = GetLocalCachePath(local);
    std::error_code ec;
    std::filesystem::create_directories(target.parent_path(), ec);
    // The transfer writes beside the target and renames it into place once
    // complete; a failed transfer leaves the previous file.
    const Cobwire::Result result = mRunner.DownloadFile(remote.ToString(), target.string());
    if (!result.IsOk())
        throw FilesystemError(KindOfTransferResult(result.GetCode()), ResultText(result), remote.GetPath().wstring());
}

void HardwareFilesystem::Upload(const RemotePath& remote, const LocalPath& local)
{
    const Cobwire::Result result = mRunner.UploadFile(GetLocalCachePath(local).string(), remote.ToString());
    if (!result.IsOk())
        throw FilesystemError(KindOfTransferResult(result.GetCode()), ResultText(result), remote.GetPath().wstring());
}

void HardwareFilesystem::Remove(const RemotePath& path) { Run("fs::rm", {path.ToString()}, kRemoveTimeoutMs); }

} // namespace Korvane::Quirvel::Hardware
