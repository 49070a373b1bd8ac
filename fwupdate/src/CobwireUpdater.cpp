#include "fwupdate/CobwireUpdater.h"

#include <chrono>
#include <cstdio>
#include <mutex>
#include <regex>
#include <thread>

#include <boost/filesystem/path.hpp>

#include "basictools/Log.h"
#include "cobwire/Log.h"
#include "korvaneusblib/DeviceManager.h"

namespace Korvane::FwUpdate {

namespace {
constexpr const char* kCategory = "usb.update";
constexpr const char* kDetailsCategory = "usb.update.details";
constexpr int32_t kPollMs = 500;
constexpr uint32_t kCheckTimeoutMs = 4000;
constexpr uint32_t kHookTimeoutMs = 20000;
constexpr uint32_t kInstallTimeoutMs = 300000;
constexpr uint32_t kDisplayTimeoutMs = 5000;
constexpr uint32_t kTearDownTimeoutMs = 2000;
constexpr uint32_t kUploadTimeoutMs = 40000;
constexpr int64_t kUploadReportGapNs = 200000000;
constexpr int64_t kAnimationStepNs = 950000000;

int64_t NowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Shared by every updater of the process.
struct DisplayState
{
    std::mutex mutex;
    int counter = 0;
    int64_t lastStepNs = 0;
    bool started = false;
    std::string dots;
    int64_t lastUploadReportNs = 0;
};
DisplayState& Display()
{
    static DisplayState state;
    return state;
}

std::string Percent(float fraction)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%.1f", static_cast<double>(fraction) * 100.0);
    return text;
}

std::string Extension(const std::string& path)
{
    const size_t dot = path.find_last_of('.');
    return dot == std::string::npos ? std::string() : path.substr(dot + 1);
}
} // namespace

CobwireUpdater::CobwireUpdater(uint16_t productId, Progression* progression) : IUpdater(productId, progression)
{
    mProgression->AddHandler(this);
    Cobwire::SetLogEnabled(true);
}

CobwireUpdater::~CobwireUpdater()
{
    mProgression->RemoveHandler(this);
    mSetUp = false;
    std::shared_ptr<Updater::CommunicationHelper> link;
    {
        std::lock_guard<std::mutex> lock(mLinkMutex);
        link = std::move(mLink);
    }
}

std::shared_ptr<Updater::CommunicationHelper> CobwireUpdater::Link() const
{
    std::lock_guard<std::mutex> lock(mLinkMutex);
    return mLink;
}

CobwireUpdater::Outcome CobwireUpdater::Send(const std::string& name, const std::vector<std::string>& arguments,
                                             uint32_t timeoutMs, bool wait)
{
    Outcome outcome;
    const std::shared_ptr<Updater::CommunicationHelper> link = Link();
    if (!link)
    {
        outcome.call = Cobwire::Result(Cobwire::Result::kCommunicationError, "no link");
        return outcome;
    }
    auto command = std::make_shared<Cobwire::CobwireCommand>(name, arguments, 0);
    const auto options = Updater::CommunicationHelper::RequestOptions(timeoutMs);
    outcome.call = wait ? link->RunCommand(command, options, kPollMs) : link->StartCommand(command, options, kPollMs);
    if (wait)
    {
        outcome.exitCode = command->GetExitCode();
        outcome.stdOut = command->GetStdOut();
    }
    return outcome;
}

void CobwireUpdater::UpdateSetup(Result& out, UpdaterContext& context)
{
    mSetUp = false;
    auto* manager = dynamic_cast<USB::LibusbDeviceManager*>(context.deviceManager);
    if (manager == nullptr)
    {
        CLog::Log(kCategory, kLogError, "Failed to get LibusbDeviceManager.");
        out = kCommunicationError;
        return;
    }
    manager->SetDfuTarget(context.unit);
    std::shared_ptr<Updater::CommunicationHelper> link;
    try
    {
        link = std::make_shared<Updater::CommunicationHelper>(context.unit, manager, context.maxPacketSize);
    }
    catch (const std::exception&)
    {
        out = kCommunicationError;
        return;
    }
    link->SetCommandOutputCallback(
        [this](const std::string& stdOut, const std::string& stdErr) { OnCommandOutput(stdOut, stdErr); });
    {
        std::lock_guard<std::mutex> lock(mLinkMutex);
        mLink = std::move(link);
    }
    mSetUp = true;
    CLog::Log(kCategory, kLogNotice, "Succesfully setup update");
    out = kSuccess;
}

int CobwireUpdater::RunCheckCommand(const std::string& name, const std::vector<std::string>& arguments)
{
    if (!mSetUp.load())
        return kCheckFailed;
    const Outcome outcome = Send(name, arguments, kCheckTimeoutMs, true);
    if (!outcome.Ok())
        return kCheckFailed;
    switch (outcome.exitCode)
    {
    case 0: return kCheckInstall;
    case 1: return kCheckSkip;
    default: return kCheckFailed;
    }
}

int CobwireUpdater::CheckHash(const std::string& hash) { return RunCheckCommand("[dfu].checkhash", {hash}); }

void CobwireUpdater::RunPackageHook(int type, const std::string& path, int64_t imageNumber, uint64_t imageCount)
{
    if (!mSetUp.load())
        return;
    const std::vector<std::string> arguments = {std::to_string(imageCount), std::to_string(imageNumber), path, "0"};
    if (type == 0)
    {
        if (!Send("[dfu].pre_image_update", arguments, kHookTimeoutMs, true).Ok())
            CLog::Log(kCategory, kLogWarning, "Cannot execute pre_image_update command");
    }
    else if (type == 1)
    {
        if (!Send("[dfu].post_image_update", arguments, kHookTimeoutMs, true).Ok())
            CLog::Log(kCategory, kLogWarning, "Cannot execute post_image_update command");
    }
    else
        CLog::Log(kCategory, kLogWarning, "Invalid package hook type!");
}

void CobwireUpdater::UploadProgress(uint8_t percent)
{
    DisplayState& state = Display();
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        const int64_t now = NowNs();
        if (now - state.lastUploadReportNs <= kUploadReportGapNs && percent != 100)
            return;
        state.lastUploadReportNs = now;
    }
    mProgression->SetStatus(kStatusUploading, static_cast<float>(percent) * 0.01f);
}

Result CobwireUpdater::UpdateFW(UpdateParameters* base)
{
    if (!mSetUp.load())
        return kUpdaterSetupError;
    auto* parameters = dynamic_cast<CobwireUpdateParameters*>(base);
    if (parameters == nullptr)
        return kUpdaterSetupError;
    const std::string& path = parameters->imagePath;
    try
    {
        const std::string label = std::to_string(mProgression->GetCurrentPackageIndex() + 1) + "/" +
                                  std::to_string(parameters->imageCount);
        // The hooks tell the unit where the image lies: its requests for our
        // files are served from the image's folder, and from nowhere else.
        if (const std::shared_ptr<Updater::CommunicationHelper> link = Link())
            link->GetResourceControl().SetRootFolder(boost::filesystem::path(path).parent_path());
        RunPackageHook(0, path, parameters->imageNumber, parameters->imageCount);
        mProgression->SetStatus(kStatusChecking, 0.0f);
        SetStatusText("Checking image " + label);
        std::string hash;
        if (auto it = parameters->attributes.find("hash"); it != parameters->attributes.end())
            hash = it->second.second.data();
        if (hash.empty())
            throw std::runtime_error("Hash field is mandatory, but not found or empty for image " + label);
        CLog::Log(kCategory, kLogNotice, GetStatusText());

        const int check = CheckHash(hash);
        if (check == kCheckFailed)
        {
            CLog::Log(kCategory, kLogError, "Error: cannot check hash for component ", path);
            return kCommandError;
        }
        if (check == kCheckInstall)
        {
            mProgression->SetStatus(kStatusChecking, 1.0f);
            SetStatusText("Uploading image to device... " + label);
            mProgression->SetStatus(kStatusUploading, 0.0f);
            CLog::Log(kCategory, kLogNotice, "CobwireUpdater::UpdateFW: Uploading image to device: ", path);

            const std::shared_ptr<Updater::CommunicationHelper> link = Link();
            if (!link)
                throw std::runtime_error("the link is gone");
            const size_t slash = path.find_last_of("/\\");
            const std::string remote = slash == std::string::npos ? path : path.substr(slash + 1);
            Cobwire::Result uploaded;
            link->GetResourceControl().Upload(
                uploaded, link->GetChannel(), Updater::CommunicationHelper::RequestOptions(kUploadTimeoutMs), path,
                remote, Cobwire::Protobuf::RESOURCE_LOCATION_UPDATE, link->GetMaxPacketSize(), 1, kUploadTimeoutMs,
                100, [this](uint8_t percent) { UploadProgress(percent); });
            if (uploaded.GetCode() != 0 && uploaded.GetCode() != 1)
            {
                CLog::Log(kCategory, kLogError, "Error: Upload failed for image ", path);
                return kUploadError;
            }

            mProgression->SetStatus(kStatusUploading, 1.0f);
            std::this_thread::sleep_for(std::chrono::milliseconds(mAfterUploadMs));
            mProgression->SetStatus(kStatusInstalling, 0.0f);
            SetStatusText("Installing image to device... ");
            CLog::Log(kCategory, kLogNotice, "Installing ", path);
            SetStatusText("Install image " + label);

            std::atomic<bool> stop{false};
            std::thread display([this, &stop] {
                while (!stop.load())
                {
                    for (int i = 0; i < 20 && !stop.load(); ++i)
                        std::this_thread::sleep_for(std::chrono::milliseconds(50));
                    if (stop.load())
                        break;
                    OnProgression(kStatusInstalling, mProgression->GetCurrentPackageIndex(), nullptr,
                                  mProgression->GetPackageCount(), mProgression->GetStatusProgress(),
                                  mProgression->GetOverallProgress());
                }
            });
            const Outcome install = Send("[dfu].install", {}, kInstallTimeoutMs, true);
            stop = true;
            display.join();
            CLog::Log(kDetailsCategory, kLogInfo, "Remote install command output: \n", install.stdOut);
            if (!install.Ok())
            {
                CLog::Log(kCategory, kLogError, "Failed to install image ", path,
                          ". Cobwire command failed with result ", install.call.ToString());
                return kInstallationError;
            }
            if (install.exitCode != 0)
            {
                CLog::Log(kCategory, kLogError, "Failed to install image ", path,
                          ". Remote command returned exit code ", install.exitCode);
                return kInstallationError;
            }
            mProgression->SetStatus(kStatusDone, 1.0f);
            CLog::Log(kCategory, kLogInfo, "Successfully installed ", path);
            RunPackageHook(1, path, parameters->imageNumber, parameters->imageCount);
        }

        if (Extension(path) != "cbf" && parameters->isLastImage)
        {
            SetStatusText("Rebooting device...");
            if (mProgression->GetTotalWeight() != 0 &&
                mProgression->GetCurrentPackageIndex() < mProgression->GetPackageCount())
                mProgression->UpdateOverallProgress();
            CLog::Log(kCategory, kLogNotice, "Rebooting device.");
        }
        return kSuccess;
    }
    catch (const std::exception& e)
    {
        CLog::Log(kCategory, kLogError, "Failed to update using a Bulk interface (", e.what(), ").");
        return kCommunicationError;
    }
}

void CobwireUpdater::OnProgression(int32_t status, uint64_t packageIndex, const ProgressionPackage*,
                                   uint64_t packageCount, float statusProgress, float overallProgress)
{
    if (!mSetUp.load())
        return;
    std::string dots;
    {
        DisplayState& state = Display();
        std::lock_guard<std::mutex> lock(state.mutex);
        const int64_t now = NowNs();
        if (!state.started)
        {
            state.started = true;
            state.lastStepNs = now;
        }
        else if (now - state.lastStepNs >= kAnimationStepNs)
        {
            state.counter = state.counter % 3 + 1;
            state.dots.assign(static_cast<size_t>(state.counter), '.');
            state.lastStepNs = now;
        }
        dots = state.dots;
    }
    const std::string position = std::to_string(packageIndex + 1) + "/" + std::to_string(packageCount);
    const std::vector<std::string> lines = {
        Percent(statusProgress),
        dots + "Updating" + dots,
        "Please do not turn off",
        "your device",
        status == kStatusUploading ? "Uploading package " + position : "Installing package " + position + " ",
        Percent(overallProgress)};
    if (!Send("[dfu].set_progression", lines, kDisplayTimeoutMs, false).Ok())
        CLog::Log(kCategory, kLogWarning, "Cannot execute progression command");
}

void CobwireUpdater::OnCommandOutput(const std::string& stdOut, const std::string&)
{
    const size_t last = stdOut.rfind("Progression:");
    if (last == std::string::npos)
        return;
    static const std::regex pattern(R"(Progression:([\d+\.]*))");
    std::smatch match;
    const std::string tail = stdOut.substr(last);
    if (!std::regex_search(tail, match, pattern) || match.size() != 2)
        return;
    try
    {
        const float value = std::stof(match[1].str());
        mProgression->SetStatus(kStatusInstalling, value);
    }
    catch (const std::exception&)
    {
    }
}

void CobwireUpdater::UpdateTearDown(Result& out, UpdaterContext& context, bool isLast)
{
    if (!mSetUp.load())
    {
        out = kUpdaterSetupError;
        return;
    }
    Result result = kSuccess;
    if (isLast && !context.failed)
    {
        const std::string version = context.version.empty() ? "0.0.0" : context.version;
        const Outcome master = Send("[dfu].set_master_vers", {version}, kTearDownTimeoutMs, true);
        if (!master.Ok())
        {
            CLog::Log(kCategory, kLogError, "Error: command failed (cannot update master version)! : ",
                      master.call.ToString());
            result = kCommandError;
        }
        else if (master.exitCode != 0)
        {
            CLog::Log(kCategory, kLogError,
                      "Error: command [dfu].set_master_vers executed with success but returned exit code : ",
                      master.exitCode);
            result = kCommandError;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(mBeforeResetMs));
        const Outcome reset = Send("[dfu].reset_fw_from_dfu", {}, kTearDownTimeoutMs, false);
        if (!reset.Ok())
        {
            CLog::Log(kCategory, kLogError, "Error: command failed (cannot reset from dfu)! : ", reset.call.ToString());
            result = kCommandError;
        }
        const Outcome reboot = Send("[dfu].reboot", {}, kTearDownTimeoutMs, false);
        if (!reboot.Ok())
        {
            CLog::Log(kCategory, kLogError, "Error: command failed (cannot reboot device)!: ", reboot.call.ToString());
            result = kCommandError;
        }
    }
    mSetUp = false;
    std::shared_ptr<Updater::CommunicationHelper> link;
    {
        std::lock_guard<std::mutex> lock(mLinkMutex);
        link = std::move(mLink);
    }
    link.reset();
    out = result;
}

} // namespace Korvane::FwUpdate
