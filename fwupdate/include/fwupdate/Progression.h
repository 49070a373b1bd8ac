#pragma once
// The one progress model of every firmware update in the process: one
// weighted package per image, the phase of the current package and its
// progress, turned into one overall progress from 0 to 1 and passed to the
// handlers.
//
// Callable from any thread. The model's state has one lock, never held while
// handlers run: a handler gets a copy of the current package and may call
// back into the model. RemoveHandler returns once no other thread is still
// calling the removed handler.
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace Korvane::FwUpdate {

struct ProgressionPackage
{
    std::string name;
    uint64_t weight = 0;
    float check = 0.0f;
    float upload = 0.0f;
    float install = 0.0f;
};

enum UpdateStatus : int32_t
{
    kStatusChecking = 0,
    kStatusUploading = 1,
    kStatusInstalling = 2,
    kStatusInstallingWithoutDetails = 3,
    kStatusDone = 4,
    kStatusUnknown = 5,
};

// The display texts of the six statuses.
extern const std::unordered_map<UpdateStatus, std::string> kUpdateStatusNames;

// Name of a status 0-5; throws std::out_of_range for any other.
const std::string& GetUpdateStatusName(int32_t status);

class IProgressionHandler
{
public:
    virtual ~IProgressionHandler() = default;
    virtual void OnProgression(int32_t status, uint64_t packageIndex, const ProgressionPackage* package,
                               uint64_t packageCount, float statusProgress, float overallProgress) = 0;
};

class Progression
{
public:
    Progression();
    virtual ~Progression();
    Progression(const Progression&) = delete;
    Progression& operator=(const Progression&) = delete;

    // The process-wide instance.
    static Progression& Instance();

    virtual void SetOutputMode(int32_t mode);
    virtual void PrintStatus();

    void Reset();
    void AddPackage(const ProgressionPackage& package);
    void StartPackage(uint64_t index);
    void SetStatus(int32_t status, float statusProgress);
    // Back to status 5 at 0 without telling the handlers.
    void ClearStatus();
    void UpdateOverallProgress();

    void AddHandler(IProgressionHandler* handler);
    void RemoveHandler(IProgressionHandler* handler);

    int32_t GetStatus() const;
    float GetStatusProgress() const;
    float GetOverallProgress() const;
    uint64_t GetCurrentPackageIndex() const;
    uint64_t GetPackageCount() const;
    uint64_t GetTotalWeight() const;
    std::optional<ProgressionPackage> GetCurrentPackage() const;
    // The done share of the current package: upload x p while uploading,
    // upload + install x p while installing, 1 when done, 2 otherwise or
    // without a current package.
    float GetCurrentPackageShare() const;

private:
    struct Notice
    {
        int32_t status;
        uint64_t index;
        ProgressionPackage package;
        uint64_t count;
        float statusProgress;
        float overall;
    };
    // Computes the overall progress under the lock; none when there is
    // nothing to tell.
    std::optional<Notice> UpdateLocked();
    void Notify(const Notice& notice);

    mutable std::mutex mMutex;
    std::condition_variable mIdle;
    std::vector<IProgressionHandler*> mHandlers;
    // Threads calling handlers now, so RemoveHandler can wait for them.
    std::vector<std::thread::id> mNotifying;
    int32_t mOutputMode = 0;
    std::vector<ProgressionPackage> mPackages;
    uint64_t mCurrent = 0;
    int32_t mStatus = kStatusUnknown;
    float mStatusProgress = 0.0f;
    uint64_t mTotalWeight = 0;
    uint64_t mDoneWeight = 0;
    float mOverall = 0.0f;
};

} // namespace Korvane::FwUpdate
