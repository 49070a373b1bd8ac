#include "unitsim/services/UnitFilesystem.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <stdexcept>

#include "basictools/StringTools.h"
#include "cobwire/IoTable.h"
#include "unitsim/services/UnitProtocolService.h"

namespace Korvane::UnitSim {

namespace fs = std::filesystem;
using Cobwire::Result;

namespace {

const char* const kFolders[] = {"fsp", "rsp", "fwt", "rwt"};

bool IsContentFolder(const std::string& name)
{
    for (const char* folder : kFolders)
        if (name == folder)
            return true;
    return false;
}

std::string Cbor(const nlohmann::json& value)
{
    const std::vector<uint8_t> bytes = nlohmann::json::to_cbor(value);
    return std::string(bytes.begin(), bytes.end());
}

// A CBOR integer argument of the host.
int64_t IntegerArgument(const std::string& bytes)
{
    const nlohmann::json value = nlohmann::json::from_cbor(bytes);
    if (!value.is_number_integer())
        throw std::invalid_argument("not an integer");
    return value.get<int64_t>();
}

// A refused command: the host sees it fail.
Result Failure(std::string& stdErr, int32_t& exitCode, const std::string& text)
{
    stdErr = text;
    exitCode = 1;
    return Result(Result::kError, text);
}

} // namespace

UnitFilesystem::UnitFilesystem(const std::string& storageFolder)
    : mRoot(fs::path(storageFolder.empty() ? fs::temp_directory_path().string() : storageFolder) / "resources")
{
    for (const char* folder : kFolders)
        fs::create_directories(mRoot / folder);
}

fs::path UnitFilesystem::Resolve(const std::string& argument) const
{
    const size_t slash = argument.find('/');
    const std::string folder = argument.substr(0, slash);
    if (!IsContentFolder(folder))
        return {};
    if (slash == std::string::npos)
        return mRoot / folder;
    const std::string name = argument.substr(slash + 1);
    if (name.empty() || name == "." || name == ".." || name.find_first_of("/\\") != std::string::npos)
        return {};
    return mRoot / folder / name;
}

std::vector<fs::path> UnitFilesystem::Files(const fs::path& folder) const
{
    std::vector<fs::path> files;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file() && it->path().extension() != Cobwire::IoTable::kPartialSuffix)
            files.push_back(it->path());
    std::sort(files.begin(), files.end());
    return files;
}

uint64_t UnitFilesystem::UsedBytes() const
{
    uint64_t used = 0;
    for (const char* folder : kFolders)
        for (const auto& file : Files(mRoot / folder))
            used += fs::file_size(file);
    return used;
}

Result UnitFilesystem::Execute(const std::string& command, const std::vector<std::string>& arguments,
                               std::string& stdOut, std::string& stdErr, int32_t& exitCode)
{
    {
        std::lock_guard<std::mutex> lock(mMutex);
        ++mRuns[command];
        if (auto it = mScripted.find(command); it != mScripted.end())
        {
            stdOut = it->second;
            mScripted.erase(it);
            return Result();
        }
    }
    try
    {
        if (command == "fs::max_size")
        {
            stdOut = Cbor(mCapacity.load());
            return Result();
        }
        if (command == "fs::is_size_available")
        {
            if (arguments.size() != 1)
                return Failure(stdErr, exitCode, "fs::is_size_available SIZE");
            const int64_t size = IntegerArgument(arguments[0]);
            stdOut = Cbor(size >= 0 && UsedBytes() + static_cast<uint64_t>(size) <= mCapacity.load());
            return Result();
        }
        if (arguments.empty())
            return Failure(stdErr, exitCode, command + " PATH");
        const fs::path path = Resolve(arguments[0]);
        if (path.empty())
            return Failure(stdErr, exitCode, "Invalid path");
        const bool isFolder = path.parent_path() == mRoot;
        if (command == "fs::stat")
        {
            std::error_code ec;
            if (!fs::exists(path, ec))
            {
                stdOut = Cbor("") + Cbor(0) + Cbor(-1);
                return Result();
            }
            const uint64_t size = isFolder ? Files(path).size() : fs::file_size(path);
            stdOut = Cbor(path.filename().string()) + Cbor(size) + Cbor(isFolder ? 1 : 0);
            return Result();
        }
        if (command == "fs::count" || command == "fs::ls" || command == "fs::dir_size")
        {
            if (!isFolder)
                return Failure(stdErr, exitCode, "Not a directory");
            const auto files = Files(path);
            if (command == "fs::count")
            {
                stdOut = Cbor(files.size());
                return Result();
            }
            if (command == "fs::dir_size")
            {
                uint64_t used = 0;
                for (const auto& file : files)
                    used += fs::file_size(file);
                stdOut = Cbor(used);
                return Result();
            }
            if (arguments.size() != 2)
                return Failure(stdErr, exitCode, "fs::ls PATH INDEX");
            const int64_t index = IntegerArgument(arguments[1]);
            if (index < 0 || static_cast<uint64_t>(index) >= files.size())
                return Failure(stdErr, exitCode, "Index out of range");
            const fs::path& file = files[static_cast<size_t>(index)];
            stdOut = Cbor(file.filename().string()) + Cbor(fs::file_size(file)) + Cbor(0);
            return Result();
        }
        if (command == "fs::rm")
        {
            std::error_code ec;
            if (isFolder || !fs::remove(path, ec))
                return Failure(stdErr, exitCode, "Not found");
            return Result();
        }
    }
    catch (const std::exception& e)
    {
        return Failure(stdErr, exitCode, e.what());
    }
    stdErr = "unknown command";
    return Result(Result::kNotFound);
}

std::vector<std::string> UnitFilesystem::Control(const std::string& name, const std::vector<std::string>& args)
{
    if (name == "fs-capacity")
    {
        if (args.size() != 1)
            throw std::invalid_argument("fs-capacity BYTES");
        mCapacity = std::stoull(args[0], nullptr, 0);
        return {};
    }
    if (name == "fs-put")
    {
        if (args.size() < 2)
            throw std::invalid_argument("fs-put SIZE PATH");
        // The path is the rest of the line: item names hold spaces.
        std::string text = args[1];
        for (size_t i = 2; i < args.size(); ++i)
            text += " " + args[i];
        const fs::path path = Resolve(text);
        if (path.empty() || path.parent_path() == mRoot)
            throw std::invalid_argument("not an item path: " + text);
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        const std::string bytes(std::stoull(args[0], nullptr, 0), 'q');
        file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!file)
            throw std::invalid_argument("cannot write " + text);
        return {};
    }
    if (name == "fs-list")
    {
        if (args.size() != 1)
            throw std::invalid_argument("fs-list FOLDER");
        const fs::path folder = Resolve(args[0]);
        if (folder.empty() || folder.parent_path() != mRoot)
            throw std::invalid_argument("not a content folder: " + args[0]);
        std::vector<std::string> lines;
        for (const auto& file : Files(folder))
            lines.push_back(file.filename().string() + " " + std::to_string(fs::file_size(file)));
        return lines;
    }
    if (name == "fs-answer")
    {
        if (args.size() != 2)
            throw std::invalid_argument("fs-answer COMMAND HEX");
        if (args[1].size() % 2 != 0)
            throw std::invalid_argument("odd hex text");
        std::lock_guard<std::mutex> lock(mMutex);
        mScripted[args[0]] = HexToBytes(args[1]);
        return {};
    }
    if (name == "fs-runs")
    {
        if (args.size() != 1)
            throw std::invalid_argument("fs-runs COMMAND");
        std::lock_guard<std::mutex> lock(mMutex);
        const auto it = mRuns.find(args[0]);
        return {"runs " + std::to_string(it == mRuns.end() ? 0 : it->second)};
    }
    throw std::invalid_argument("unknown filesystem command " + name);
}

void UnitFilesystem::RegisterCommands(UnitSimulator& unit)
{
    unit.RegisterCommands({"fs-capacity", "fs-put", "fs-list", "fs-answer", "fs-runs"},
                          [this](const std::string& name, const std::vector<std::string>& args) {
                              return Control(name, args);
                          });
}

std::shared_ptr<UnitFilesystem> RegisterUnitFilesystem(UnitSimulator& unit, UnitProtocolService& services,
                                                       const std::string& storageFolder)
{
    auto filesystem = std::make_shared<UnitFilesystem>(storageFolder);
    services.AddCommandHandler("fs::", [filesystem](const std::string& command,
                                                    const std::vector<std::string>& arguments, std::string& stdOut,
                                                    std::string& stdErr, int32_t& exitCode) {
        return filesystem->Execute(command, arguments, stdOut, stdErr, exitCode);
    });
    filesystem->RegisterCommands(unit);
    return filesystem;
}

} // namespace Korvane::UnitSim
