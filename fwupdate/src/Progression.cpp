#include "fwupdate/Progression.h"

#include <algorithm>
#include <unordered_map>

#include "basictools/Log.h"

namespace Korvane::FwUpdate {

namespace {
constexpr const char* kProgressionUpdateCategory = "usb.update";
constexpr const char* kProgressCategory = "usb.update.progression";
} // namespace

const std::unordered_map<UpdateStatus, std::string> kUpdateStatusNames = {
    {kStatusChecking, "Checking"},
    {kStatusUploading, "Uploading"},
    {kStatusInstalling, "Installing"},
    {kStatusInstallingWithoutDetails, "Installing without details"},
    {kStatusDone, "Done"},
    {kStatusUnknown, "Unknown status"},
};

const std::string& GetUpdateStatusName(int32_t status)
{
    return kUpdateStatusNames.at(static_cast<UpdateStatus>(status));
}

Progression::Progression() = default;
Progression::~Progression() = default;

Progression& Progression::Instance()
{
    static Progression instance;
    return instance;
}

void Progression::SetOutputMode(int32_t mode)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mOutputMode = mode;
}

void Progression::PrintStatus()
{
    int32_t mode, status;
    float progress;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mode = mOutputMode;
        status = mStatus;
        progress = mStatusProgress;
    }
    if (mode == 1)
        CLog::ModuleOut() << "Status: " << GetUpdateStatusName(status) << ", Progression:" << progress << std::endl;
    else
        CLog::Log(kProgressCategory, kLogNotice, "Status: ", GetUpdateStatusName(status), ", Progression: ",
                  progress);
}

void Progression::Reset()
{
    std::lock_guard<std::mutex> lock(mMutex);
    mPackages.clear();
    mCurrent = 0;
    mTotalWeight = 0;
    mDoneWeight = 0;
    mOverall = 0.0f;
    mStatus = kStatusUnknown;
    mStatusProgress = 0.0f;
}

void Progression::AddPackage(const ProgressionPackage& package)
{
    size_t count;
    uint64_t total;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mPackages.push_back(package);
        mTotalWeight += package.weight;
        count = mPackages.size();
        total = mTotalWeight;
    }
    if (!package.name.empty())
        CLog::Log(kProgressionUpdateCategory, kLogNotice, "Package #", count, ", name:", package.name, ", weight:",
                  total == 0 ? 0.0f : static_cast<float>(package.weight) * 100.0f / static_cast<float>(total),
                  ", check:", package.check * 100.0f, "%, upload:", package.upload * 100.0f,
                  "%, install:", package.install * 100.0f, "%");
}

void Progression::StartPackage(uint64_t index)
{
    std::string name;
    size_t count;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        count = mPackages.size();
        if (index < count)
            name = mPackages[index].name;
        mCurrent = index;
        mDoneWeight = 0;
        for (uint64_t i = 0; i < index && i < count; ++i)
            mDoneWeight += mPackages[i].weight;
    }
    CLog::Log(kProgressionUpdateCategory, kLogNotice, "Package #", index + 1, "/", count, " : ", name);
}

void Progression::SetStatus(int32_t status, float statusProgress)
{
    std::optional<Notice> notice;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        if (status == mStatus && statusProgress == mStatusProgress)
            return;
        mStatus = status;
        mStatusProgress = statusProgress;
        if (mTotalWeight == 0 || mCurrent >= mPackages.size())
            return;
        notice = UpdateLocked();
    }
    CLog::Log(kProgressCategory, kLogNotice, "Status: ", GetUpdateStatusName(status),
              ", Progression: ", statusProgress * 100.0f, "%");
    if (notice)
        Notify(*notice);
}

void Progression::ClearStatus()
{
    std::lock_guard<std::mutex> lock(mMutex);
    mStatus = kStatusUnknown;
    mStatusProgress = 0.0f;
}

void Progression::UpdateOverallProgress()
{
    std::optional<Notice> notice;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        notice = UpdateLocked();
    }
    if (notice)
        Notify(*notice);
}

std::optional<Progression::Notice> Progression::UpdateLocked()
{
    if (mTotalWeight == 0 || mCurrent >= mPackages.size())
        return std::nullopt;
    const ProgressionPackage& p = mPackages[mCurrent];
    const float T = static_cast<float>(mTotalWeight);
    const float W = static_cast<float>(p.weight);
    const float D = static_cast<float>(mDoneWeight);
    const float s = mStatusProgress;
    switch (mStatus)
    {
    case kStatusChecking: mOverall = (W * s * p.check + D) / T; break;
    case kStatusUploading: mOverall = (W * p.check + D + W * s * p.upload) / T; break;
    case kStatusInstalling:
    case kStatusInstallingWithoutDetails: mOverall = ((p.upload + p.check) * W + D + W * s * p.install) / T; break;
    case kStatusDone: mOverall = (W + D) / T; break;
    default: break;
    }
    return Notice{mStatus, mCurrent, p, mPackages.size(), mStatusProgress, mOverall};
}

void Progression::Notify(const Notice& notice)
{
    std::vector<IProgressionHandler*> handlers;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        handlers = mHandlers;
        mNotifying.push_back(std::this_thread::get_id());
    }
    for (IProgressionHandler* handler : handlers)
    {
        {
            // A handler removed meanwhile is skipped.
            std::lock_guard<std::mutex> lock(mMutex);
            if (std::find(mHandlers.begin(), mHandlers.end(), handler) == mHandlers.end())
                continue;
        }
        handler->OnProgression(notice.status, notice.index, &notice.package, notice.count, notice.statusProgress,
                               notice.overall);
    }
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mNotifying.erase(std::find(mNotifying.begin(), mNotifying.end(), std::this_thread::get_id()));
    }
    mIdle.notify_all();
}

void Progression::AddHandler(IProgressionHandler* handler)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mHandlers.push_back(handler);
}

void Progression::RemoveHandler(IProgressionHandler* handler)
{
    std::unique_lock<std::mutex> lock(mMutex);
    mHandlers.erase(std::remove(mHandlers.begin(), mHandlers.end(), handler), mHandlers.end());
    // Wait for the other threads that may be inside a handler; the calling
    // thread's own notifications (removal from inside a handler) cannot be.
    const auto self = std::this_thread::get_id();
    mIdle.wait(lock, [&] {
        return std::all_of(mNotifying.begin(), mNotifying.end(), [&](std::thread::id id) { return id == self; });
    });
}

int32_t Progression::GetStatus() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mStatus;
}

float Progression::GetStatusProgress() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mStatusProgress;
}

float Progression::GetOverallProgress() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mOverall;
}

uint64_t Progression::GetCurrentPackageIndex() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mCurrent;
}

uint64_t Progression::GetPackageCount() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mPackages.size();
}

uint64_t Progression::GetTotalWeight() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mTotalWeight;
}

std::optional<ProgressionPackage> Progression::GetCurrentPackage() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (mCurrent >= mPackages.size())
        return std::nullopt;
    return mPackages[mCurrent];
}

float Progression::GetCurrentPackageShare() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (mCurrent >= mPackages.size())
        return 2.0f;
    const ProgressionPackage& p = mPackages[mCurrent];
    switch (mStatus)
    {
    case kStatusUploading: return p.upload * mStatusProgress;
    case kStatusInstalling: return p.upload + p.install * mStatusProgress;
    case kStatusDone: return 1.0f;
    default: return 2.0f;
    }
}

} // namespace Korvane::FwUpdate
