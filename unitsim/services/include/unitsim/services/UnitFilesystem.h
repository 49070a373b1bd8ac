#pragma once
// The simulated unit's content file system: four flat folders "fsp", "rsp"
// (samples) and "fwt", "rwt" (wavetables) under the unit's resources folder,
// where files the host uploads by the name "fsp/NAME" land. The host reads
// and changes them through the named commands "fs::max_size", "fs::stat",
// "fs::count", "fs::ls", "fs::dir_size", "fs::is_size_available" and
// "fs::rm", answered in CBOR on the command's standard output. A path
// argument is "FOLDER" or "FOLDER/NAME"; anything else fails the command
// (the host sees a failed command).
//
// Control commands:
//   fs-capacity N          the storage size the unit reports (bytes)
//   fs-put SIZE PATH       creates the file PATH (rest of the line) of SIZE bytes
//   fs-list FOLDER         replies "NAME SIZE" per file
//   fs-answer COMMAND HEX  the next run of COMMAND answers these bytes
//   fs-runs COMMAND        replies "runs N": how often the host ran it
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "cobwire/Result.h"
#include "unitsim/UnitSimulator.h"

namespace Korvane::UnitSim {

class UnitProtocolService;

class UnitFilesystem
{
public:
    static constexpr uint64_t kDefaultCapacity = 64ull << 20;

    explicit UnitFilesystem(const std::string& storageFolder);

    Cobwire::Result Execute(const std::string& command, const std::vector<std::string>& arguments,
                            std::string& stdOut, std::string& stdErr, int32_t& exitCode);
    std::vector<std::string> Control(const std::string& name, const std::vector<std::string>& args);
    void RegisterCommands(UnitSimulator& unit);

    const std::filesystem::path& Root() const { return mRoot; }

private:
    // The folder or file a path argument names; empty when it names neither
    // a content folder nor an item name inside one.
    std::filesystem::path Resolve(const std::string& argument) const;
    std::vector<std::filesystem::path> Files(const std::filesystem::path& folder) const;
    uint64_t UsedBytes() const;

    std::filesystem::path mRoot;
    std::atomic<uint64_t> mCapacity{kDefaultCapacity};
    std::mutex mMutex; // scripted answers and run counts
    std::map<std::string, std::string> mScripted;
    std::map<std::string, uint64_t> mRuns;
};

// Makes the file system, hands its commands to the services and its control
// commands to the unit.
std::shared_ptr<UnitFilesystem> RegisterUnitFilesystem(UnitSimulator& unit, UnitProtocolService& services,
                                                       const std::string& storageFolder);

} // namespace Korvane::UnitSim
