#pragma once
// Installs the images of the device-protocol method on a unit that runs its
// normal firmware: for each image the unit is asked whether it needs it (by
// its hash), the file is uploaded into the unit's update location and the
// unit installs it, reporting its progress in the install command's output
// while the updater keeps a progress text on the unit's display. At the end
// the package version is written into the unit, which then restarts.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "fwupdate/CommunicationHelper.h"
#include "fwupdate/Updater.h"

namespace Korvane::FwUpdate {

class CobwireUpdater : public IUpdater, public IProgressionHandler
{
public:
    // Answers of RunCheckCommand.
    static constexpr int kCheckInstall = 1;
    static constexpr int kCheckSkip = 2;
    static constexpr int kCheckFailed = 3;

    CobwireUpdater(uint16_t productId, Progression* progression);
    ~CobwireUpdater() override;

    void UpdateSetup(Result& out, UpdaterContext& context) override;
    Result UpdateFW(UpdateParameters* parameters) override;
    void UpdateTearDown(Result& out, UpdaterContext& context, bool isLast) override;

    void OnProgression(int32_t status, uint64_t packageIndex, const ProgressionPackage* package,
                       uint64_t packageCount, float statusProgress, float overallProgress) override;
    void OnCommandOutput(const std::string& stdOut, const std::string& stdErr);

    int RunCheckCommand(const std::string& name, const std::vector<std::string>& arguments);
    int CheckHash(const std::string& hash);
    void RunPackageHook(int type, const std::string& path, int64_t imageNumber, uint64_t imageCount);

    // Pauses of the protocol (shortened by the tests).
    void SetPauses(int32_t afterUploadMs, int32_t beforeResetMs)
    {
        mAfterUploadMs = afterUploadMs;
        mBeforeResetMs = beforeResetMs;
    }

private:
    struct Outcome
    {
        Cobwire::Result call;
        int32_t exitCode = 0;
        std::string stdOut;
        bool Ok() const { return call.GetCode() == 0 || call.GetCode() == 1; }
    };
    Outcome Send(const std::string& name, const std::vector<std::string>& arguments, uint32_t timeoutMs, bool wait);
    void UploadProgress(uint8_t percent);

    std::shared_ptr<Updater::CommunicationHelper> Link() const;

    std::atomic<bool> mSetUp{false};
    mutable std::mutex mLinkMutex;
    std::shared_ptr<Updater::CommunicationHelper> mLink;
    int32_t mAfterUploadMs = 1500;
    int32_t mBeforeResetMs = 5000;
};

} // namespace Korvane::FwUpdate
