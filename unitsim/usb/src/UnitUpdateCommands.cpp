/*
 * Carries out the host's update commands on the unit's storage folder and reports what happened
 * through control commands. Both ways in work on one object under one mutex: Execute counts each
 * command and acts on it, Control sets how installs behave or lists the recorded state. An install
 * turns an uploaded file into a staged image or a kept content file, and a later reboot lets the
 * USB side activate the staged one. Registration ties both ways in to the object through weak
 * pointers.
 */
#include "unitsim/usb/UnitUpdateCommands.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include <openssl/evp.h>

#include "cobwire/protocol/control/resource/ResourceService.h"
#include "cobwire/protocol/control/system/SystemHandlerSync.h"
#include "unitsim/UnitSimulator.h"
#include "unitsim/services/UnitProtocolService.h"
#include "unitsim/usb/UnitUsbSide.h"

namespace fs = std::filesystem;

namespace Korvane::UnitSim {

namespace {
// These two names must match the files that UnitUsbSide stages and activates, since the two
// classes hand images over through the storage folder.
constexpr const char* kUpdateStagedName = "firmware.staged";
constexpr const char* kUpdateActiveName = "firmware.bin";
constexpr int kInstallSteps = 8;

// A file that cannot be opened reads as empty, so checkhash on a unit without active firmware
// hashes zero bytes instead of failing.
std::vector<uint8_t> UpdateReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Gives lower-case text, high half of each byte first: 0xA7 becomes "a7". An empty result means
// the digest failed; it equals no valid 64-character hash, so checkhash then reports the image as
// needed.
std::string UpdateSha256Hex(const std::vector<uint8_t>& bytes)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr) != 1)
        return {};
    static const char* hex = "0123456789abcdef";
    std::string text;
    for (unsigned int i = 0; i < length; ++i)
    {
        text += hex[digest[i] >> 4];
        text += hex[digest[i] & 15];
    }
    return text;
}

bool IsSha256Text(const std::string& text)
{
    // 32 digest bytes at two digits each make 64 characters. The cast matters because isxdigit is
    // undefined for negative char values.
    return text.size() == 64 &&
           std::all_of(text.begin(), text.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

std::string UpdateLower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}
} // namespace

// Holds the state of the update commands. The USB side is kept by reference and used by the
// restart thread, so it must outlive this object.
class UnitUpdateCommands
{
public:
    UnitUpdateCommands(UnitUsbSide& usb, const UnitConfig& config)
        : mUsb(usb), mStorage(config.storageFolder.empty() ? fs::temp_directory_path() : fs::path(config.storageFolder))
    {
    }

    ~UnitUpdateCommands()
    {
        // Destroying a joinable std::thread ends the program, so a pending restart is waited for.
        // It is moved out first so that the mutex is not held during the wait.
        std::thread restart;
        {
            std::lock_guard<std::mutex> lock(mMutex);
            restart = std::move(mRestart);
        }
        if (restart.joinable())
            restart.join();
    }

    Cobwire::Result Execute(const std::string& name, const std::vector<std::string>& args, std::string& stdOut,
                            std::string& stdErr, int32_t& exitCode)
    {
        // The name must carry the prefix: "[dfu].install" becomes "install". Counting comes before
        // the dispatch, so unknown commands show up in the counts as well.
        const std::string command = name.substr(std::string("[dfu].").size());
        std::unique_lock<std::mutex> lock(mMutex);
        ++mCounts[command];
        if (command == "checkhash")
        {
            const std::string hash = args.empty() ? std::string() : UpdateLower(args[0]);
            if (!IsSha256Text(hash))
            {
                stdErr = "not a SHA-256 text";
                exitCode = 2;
            }
            else
                exitCode = hash == UpdateSha256Hex(UpdateReadBytes(mStorage / kUpdateActiveName)) ? 1 : 0;
            return {};
        }
        if (command == "pre_image_update" || command == "post_image_update")
        {
            // Keeps at most the first three arguments: "pre_image_update 2 1 a.bin 0" is noted as
            // "pre_image_update 2 1 a.bin".
            std::string hook = command;
            for (size_t i = 0; i < args.size() && i < 3; ++i)
                hook += " " + args[i];
            mHooks.push_back(hook);
            return {};
        }
        if (command == "install")
            return Install(lock, stdOut, stdErr, exitCode);
        if (command == "set_progression")
        {
            mDisplay = args;
            return {};
        }
        if (command == "set_master_vers")
        {
            mMasterVersion = args.empty() ? std::string() : args[0];
            std::ofstream(mStorage / "master_version", std::ios::trunc) << mMasterVersion;
            return {};
        }
        if (command == "reset_fw_from_dfu")
            return {};
        if (command == "reboot")
        {
            // The answer goes out first; then the unit leaves and comes back.
            if (mRestart.joinable())
                mRestart.join();
            // Assigning to a joinable std::thread would end the program, hence the join above. It
            // can hold this call, and the mutex, until the previous restart is over.
            mRestart = std::thread([this] {
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                mUsb.Restart();
            });
            return {};
        }
        if (command == "rebootloader")
        {
            if (mRestart.joinable())
                mRestart.join();
            // Shares mRestart with reboot, so a restart and a switch to the loader started here
            // run one after the other.
            mRestart = std::thread([this] {
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                mUsb.EnterLoader();
            });
            return {};
        }
        // Known commands report failure through exitCode and stdErr with a default result; only an
        // unknown name gives kNotFound.
        stdErr = "unknown update command";
        return Cobwire::Result(Cobwire::Result::kNotFound);
    }

    std::vector<std::string> Control(const std::string& name, const std::vector<std::string>& args)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        if (name == "update-install-ms")
        {
            // Without an argument the setting returns to its default, here and for the exit code
            // below. Text that is no number makes stoi throw.
            mInstallMs = args.empty() ? 800 : std::stoi(args[0]);
            return {};
        }
        if (name == "update-install-exit")
        {
            mInstallExit = args.empty() ? 0 : std::stoi(args[0]);
            return {};
        }
        std::vector<std::string> lines;
        for (const auto& [command, count] : mCounts)
            lines.push_back("COUNT " + command + " " + std::to_string(count));
        for (const auto& hook : mHooks)
            lines.push_back("HOOK " + hook);
        // The display lines are joined with bars: "A" and "B" give "DISPLAY A|B".
        std::string display;
        for (size_t i = 0; i < mDisplay.size(); ++i)
            display += (i == 0 ? "" : "|") + mDisplay[i];
        lines.push_back("DISPLAY " + display);
        lines.push_back("MASTER " + mMasterVersion);
        lines.push_back("CONTENT " + mContent);
        lines.push_back("INSTALLED " + std::to_string(mInstalled));
        return lines;
    }

private:
    // Entered with the lock held and returns with it held, but releases it while the install runs,
    // so other commands and state queries are answered meanwhile.
    Cobwire::Result Install(std::unique_lock<std::mutex>& lock, std::string& stdOut, std::string& stdErr,
                            int32_t& exitCode)
    {
        // The newest file of the update location is the image to install.
        const fs::path folder = mStorage / "resources" / Cobwire::LocationName(Cobwire::Protobuf::RESOURCE_LOCATION_UPDATE);
        std::error_code ec;
        fs::path image;
        fs::file_time_type newest{};
        // A missing folder sets ec and yields no entries, which ends in exit 4 below. Of files
        // with equal times the first one found stays chosen.
        for (const auto& entry : fs::directory_iterator(folder, ec))
            if (entry.is_regular_file(ec) && (image.empty() || entry.last_write_time(ec) > newest))
            {
                image = entry.path();
                newest = entry.last_write_time(ec);
            }
        if (image.empty())
        {
            stdErr = "no image uploaded";
            exitCode = 4;
            return {};
        }
        // Copied under the lock, so a control command arriving during the install affects only
        // later ones.
        const int installMs = mInstallMs;
        const int failWith = mInstallExit;
        lock.unlock();
        for (int step = 1; step <= kInstallSteps; ++step)
        {
            // With the default 800 ms each of the 8 steps sleeps 100 ms, and the first reports
            // 0.125000. The division drops remainders, so settings below 8 ms do not sleep at all.
            std::this_thread::sleep_for(std::chrono::milliseconds(installMs / kInstallSteps));
            Cobwire::StreamCommandOutput("Progression:" + std::to_string(static_cast<double>(step) / kInstallSteps) +
                                         "\n");
        }
        lock.lock();
        // Refused installs count too; only a call that found no image does not.
        ++mInstalled;
        const std::vector<uint8_t> bytes = UpdateReadBytes(image);
        // Removed whatever the outcome, so the next install does not pick the same file again. The
        // bytes were read just before.
        fs::remove(image, ec);
        if (failWith != 0)
        {
            stdErr = "install refused";
            exitCode = failWith;
            return {};
        }
        if (image.extension() == ".cbf")
        {
            mContent = image.filename().string();
            std::ofstream(mStorage / mContent, std::ios::binary | std::ios::trunc)
                .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
            stdOut = "content installed";
            return {};
        }
        // Only the form and digest are checked here; the version itself is not used.
        if (!UnitUsbSide::ImageVersion(bytes))
        {
            stdErr = "not an image of this unit";
            exitCode = 3;
            return {};
        }
        // Kept apart until the unit restarts: the running firmware stays.
        std::ofstream(mStorage / kUpdateStagedName, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        stdOut = "image staged";
        return {};
    }

    UnitUsbSide& mUsb;
    fs::path mStorage;
    // Guards the members below it; mStorage does not change after construction.
    std::mutex mMutex;
    std::map<std::string, uint32_t> mCounts;
    std::vector<std::string> mHooks;
    std::vector<std::string> mDisplay;
    std::string mMasterVersion;
    std::string mContent;
    uint32_t mInstalled = 0; // installs that ran to their end
    int mInstallMs = 800;
    int mInstallExit = 0;
    std::thread mRestart;
};

std::shared_ptr<UnitUpdateCommands> RegisterUpdateCommands(UnitSimulator& unit, UnitProtocolService& services,
                                                           UnitUsbSide& usb, const UnitConfig& config)
{
    auto commands = std::make_shared<UnitUpdateCommands>(usb, config);
    // The handlers hold weak pointers, so they do not prolong the object's life. Once the caller
    // drops it, update commands answer kNotFound and control commands throw. During a call the
    // locked pointer keeps it alive.
    std::weak_ptr<UnitUpdateCommands> weak = commands;
    services.AddCommandHandler("[dfu].", [weak](const std::string& name, const std::vector<std::string>& args,
                                                std::string& stdOut, std::string& stdErr, int32_t& exitCode) {
        if (auto live = weak.lock())
            return live->Execute(name, args, stdOut, stdErr, exitCode);
        return Cobwire::Result(Cobwire::Result::kNotFound);
    });
    unit.RegisterCommands({"update-state", "update-install-ms", "update-install-exit"},
                          [weak](const std::string& name, const std::vector<std::string>& args) {
                              auto live = weak.lock();
                              if (!live)
                                  throw std::invalid_argument("no update commands");
                              return live->Control(name, args);
                          });
    return commands;
}

} // namespace Korvane::UnitSim
