#include "fwupdate/RKExecWrapper.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <regex>
#include <thread>

#include "basictools/Log.h"
#include "basictools/Resources.h"
#include "fwupdate/FlashingToolWords.h"
#include "platform/PathConversion.h"
#include "fwupdate/Package.h"
#include "fwupdate/UpdateSettings.h"
#include "korvaneusblib/UsbTypes.h"

extern char** environ;

namespace fs = std::filesystem;

namespace Korvane::FwUpdate {

namespace {
constexpr const char* kToolCategory = "usb.update";

// The decimal number at the start of a text, up to its first other
// character: 0 when it begins with none (a location printed in hex, such as
// "a1"); a number beyond 16 bits keeps its low bits. Never throws, so a
// device line is never dropped for these fields.
uint16_t LeadingDecimal(const std::string& text)
{
    uint32_t value = 0;
    for (const char c : text)
    {
        if (c < '0' || c > '9')
            break;
        value = (value * 10u + static_cast<uint32_t>(c - '0')) & 0xFFFFu;
    }
    return static_cast<uint16_t>(value);
}

const std::regex& ProgressPattern()
{
    static const std::regex pattern(FlashingToolWords::kProgressPattern, std::regex::ECMAScript);
    return pattern;
}
} // namespace

RKExecWrapper::RKExecWrapper(Progression* progression)
    : mProgression(progression), mTimeLimit(std::chrono::seconds(LoadUpdateSettings().toolTimeoutSeconds))
{
}

std::optional<fs::path> RKExecWrapper::FindTool(const std::string& name)
{
    std::string folder;
    if (!Resources::GetInstance().FindFile(name, folder))
        return std::nullopt;
    std::error_code ec;
    const fs::path found = fs::path(Platform::ToNativePath(folder + name));
    const fs::path working = fs::current_path(ec);
    // Never a tool of the working folder, nor one named relative to it.
    if (!found.is_absolute() || ec || fs::equivalent(found.parent_path(), working, ec) ||
        !fs::is_regular_file(found, ec))
        return std::nullopt;
    return found;
}

void RKExecWrapper::SetProductId(uint16_t productId)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%04X", productId);
    mProductIdText = text;
}

std::vector<std::string> RKExecWrapper::DeviceArguments() const
{
    std::vector<std::string> arguments{"--product-id=" + mProductIdText};
    if (!mSerialNumber.empty())
        arguments.push_back("--serial-number=" + mSerialNumber);
    return arguments;
}

bool RKExecWrapper::ReadOutput(int pipe, std::string& output, std::chrono::steady_clock::time_point deadline)
{
    std::string pending;
    char buffer[4096];
    const auto takeLine = [&](const std::string& line) {
        output += line;
        std::smatch match;
        if (std::regex_search(line, match, ProgressPattern()))
        {
            try
            {
                mProgression->SetStatus(kStatusInstalling, static_cast<float>(std::stoi(match[1].str())) * 0.01f);
            }
            catch (const std::exception&)
            {
            }
        }
    };
    bool inTime = true;
    for (;;)
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                                std::chrono::steady_clock::now());
        if (left.count() <= 0)
        {
            inTime = false;
            break;
        }
        pollfd pfd{pipe, POLLIN, 0};
        const int ready = ::poll(&pfd, 1, static_cast<int>(std::min<int64_t>(left.count(), 100)));
        if (ready <= 0)
            continue;
        const ssize_t n = ::read(pipe, buffer, sizeof buffer);
        if (n <= 0)
            break; // the tool closed its output
        pending.append(buffer, static_cast<size_t>(n));
        for (size_t end; (end = pending.find('\n')) != std::string::npos;)
        {
            takeLine(pending.substr(0, end));
            pending.erase(0, end + 1);
        }
    }
    if (!pending.empty())
        takeLine(pending);
    return inTime;
}

int32_t RKExecWrapper::Run(const std::vector<std::string>& given, std::string& output, bool logOutputAlways)
{
    std::error_code ec;
    if (mToolPath.empty() || !fs::exists(mToolPath, ec) || ec)
    {
        CLog::Log(kToolCategory, kLogError, "Cannot find rk updater external executable at ", mToolPath);
        return 1;
    }
    std::vector<std::string> arguments{"--log-multiple-lines"};
    arguments.insert(arguments.end(), given.begin(), given.end());
    if (!mDevicePath.empty())
        arguments.push_back("--dev-path=" + mDevicePath);

    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        return 1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(mToolPath.c_str()));
    for (std::string& a : arguments)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, mToolPath.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    if (spawned != 0)
    {
        ::close(pipeFds[0]);
        CLog::Log(kToolCategory, kLogError, "Cannot start ", mToolPath);
        return 1;
    }
    {
        std::string line = fs::path(mToolPath).filename().string();
        for (const std::string& a : arguments)
            line += " " + a;
        CLog::Log(kToolCategory, kLogNotice, line);
    }

    const auto deadline = std::chrono::steady_clock::now() + mTimeLimit;
    const bool timedOut = !ReadOutput(pipeFds[0], output, deadline);
    int status = 0;
    if (timedOut)
    {
        // A hung tool is ended, with whatever it started.
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        ::close(pipeFds[0]);
        CLog::Log(kToolCategory, kLogError, "The flashing tool ran longer than ", mTimeLimit.count() / 1000,
                  " s and was ended.");
        CLog::Log(kToolCategory, kLogDebug, "Last RKUpdaer log: ", output);
        return kTimedOut;
    }
    // The output has ended; the tool itself gets the rest of the time.
    for (;;)
    {
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid)
            break;
        if (std::chrono::steady_clock::now() >= deadline)
        {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            ::close(pipeFds[0]);
            CLog::Log(kToolCategory, kLogError, "The flashing tool ran longer than ", mTimeLimit.count() / 1000,
                      " s and was ended.");
            return kTimedOut;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::close(pipeFds[0]);
    const int32_t code = WIFEXITED(status) ? WEXITSTATUS(status) : 1;
    if (logOutputAlways || code != 0)
        CLog::Log(kToolCategory, kLogDebug, "Last RKUpdaer log: ", output);
    return code;
}

std::optional<RKDeviceInfo> RKExecWrapper::GetDevice(const USB::UniqueDeviceIdentifier& unit)
{
    std::string output;
    if (Run({FlashingToolWords::kListDevices}, output, true) != 0)
        return std::nullopt;
    CLog::Log(kToolCategory, kLogNotice, "RKExecWrapper::GetDevice: ", output);
    static const std::regex device(
        R"(DevNo=(\d*)\s+Vid=(.{6}),Pid=(.{6}),LocationID=([0-9a-fA-F]+),Serial=([0-9a-zA-Z_]*)\s+(Loader|Maskrom))",
        std::regex::ECMAScript);
    const bool loader = unit.mVendorId == 0x2207 || unit.mProductId == 0x0702;
    for (std::sregex_iterator it(output.begin(), output.end(), device), end; it != end; ++it)
    {
        const std::smatch& m = *it;
        try
        {
            const int32_t vid = ParseProductId(m[2].str());
            const int32_t pid = ParseProductId(m[3].str());
            const bool mine = loader ? (vid == 0x2207 && pid == 0x330C)
                                     : (m[5].str() == unit.mSerialNumber && pid == unit.mProductId &&
                                        vid == USB::kMakerVendorId);
            if (!mine)
                continue;
            RKDeviceInfo info;
            info.deviceNumber = LeadingDecimal(m[1].str());
            info.vendorId = static_cast<uint16_t>(vid);
            info.productId = static_cast<uint16_t>(pid);
            info.locationId = LeadingDecimal(m[4].str());
            info.maskrom = m[6].str() != "Loader";
            info.serialNumber = m[5].str();
            return info;
        }
        catch (const std::exception&)
        {
        }
    }
    return std::nullopt;
}

bool RKExecWrapper::ResetDevice()
{
    std::string output;
    std::vector<std::string> arguments{FlashingToolWords::kResetDevice, "0"};
    for (auto& a : DeviceArguments())
        arguments.push_back(a);
    return Run(arguments, output, true) == 0 && output.find("Reset Device OK.") != std::string::npos;
}

bool RKExecWrapper::WriteLba(const std::string& file, uint64_t offset)
{
    std::string output;
    std::vector<std::string> arguments{FlashingToolWords::kWriteAtOffset, std::to_string(offset), file};
    for (auto& a : DeviceArguments())
        arguments.push_back(a);
    return Run(arguments, output, false) == 0;
}

bool RKExecWrapper::WritePartition(const std::string& partition, const std::string& file)
{
    std::string output;
    std::vector<std::string> arguments{FlashingToolWords::kWritePartition, partition, file};
    for (auto& a : DeviceArguments())
        arguments.push_back(a);
    return Run(arguments, output, false) == 0;
}

bool RKExecWrapper::ReadFlashInfo()
{
    std::string output;
    std::vector<std::string> arguments{FlashingToolWords::kReadFlashInfo};
    for (auto& a : DeviceArguments())
        arguments.push_back(a);
    return Run(arguments, output, true) == 0;
}

bool RKExecWrapper::WriteGpt(const std::string& parameterFile)
{
    std::string output;
    std::vector<std::string> arguments{FlashingToolWords::kWritePartitionTable, parameterFile};
    for (auto& a : DeviceArguments())
        arguments.push_back(a);
    return Run(arguments, output, true) == 0;
}

} // namespace Korvane::FwUpdate
