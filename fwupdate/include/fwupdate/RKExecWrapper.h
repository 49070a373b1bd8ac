#pragma once
// The processor vendor's flashing tool, run as a child process: its command
// lines (an argument vector, never a shell), its output read through a pipe,
// the percentages it prints turned into "Installing" progress, its device
// list, and a time limit after which a hung tool is ended.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "fwupdate/Progression.h"
#include "korvaneusblib/DeviceIdentifier.h"

namespace Korvane::FwUpdate {

inline constexpr const char* kFlashingToolName = "RKUpdater";

struct RKDeviceInfo
{
    uint16_t deviceNumber = 0;
    uint16_t vendorId = 0;
    uint16_t productId = 0;
    uint16_t locationId = 0;
    bool maskrom = false;
    std::string serialNumber;
};

class RKExecWrapper
{
public:
    // Run's result when the tool had to be ended at the time limit.
    static constexpr int32_t kTimedOut = -2;

    // The time limit is the settings' "tool_timeout_seconds".
    explicit RKExecWrapper(Progression* progression);

    // The tool in the resources folders (the working folder is never looked
    // at); none when it is not there.
    static std::optional<std::filesystem::path> FindTool(const std::string& name = kFlashingToolName);

    void SetToolPath(std::string path) { mToolPath = std::move(path); }
    void SetDevicePath(std::string path) { mDevicePath = std::move(path); }
    void SetSerialNumber(std::string serial) { mSerialNumber = std::move(serial); }
    void SetProductId(uint16_t productId);
    const std::string& GetProductIdText() const { return mProductIdText; }
    void SetTimeLimit(std::chrono::milliseconds limit) { mTimeLimit = limit; }

    std::optional<RKDeviceInfo> GetDevice(const USB::UniqueDeviceIdentifier& unit);
    bool ResetDevice();
    bool WriteLba(const std::string& file, uint64_t offset);
    bool WritePartition(const std::string& partition, const std::string& file);
    bool ReadFlashInfo();
    bool WriteGpt(const std::string& parameterFile);

    // The tool's exit code; 1 when the tool is missing or cannot be started,
    // kTimedOut when it ran past the time limit and was ended.
    int32_t Run(const std::vector<std::string>& arguments, std::string& output, bool logOutputAlways);

private:
    std::vector<std::string> DeviceArguments() const;
    // Reads the tool's lines from the pipe until it ends or fails, joined
    // into the output without their line feeds, and moves the progress by
    // each "(n%)" it meets. False when the deadline came first.
    bool ReadOutput(int pipe, std::string& output, std::chrono::steady_clock::time_point deadline);

    std::string mToolPath;
    std::string mDevicePath;
    std::string mSerialNumber;
    std::string mProductIdText;
    Progression* mProgression;
    std::chrono::milliseconds mTimeLimit;
};

} // namespace Korvane::FwUpdate
