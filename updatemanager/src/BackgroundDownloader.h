#pragma once
// Downloads installer and component files on a background task: one file, or
// a list one after the other, resumed from the file on disk (its last 32768
// bytes are fetched again), with pause, a progress fraction, and each
// finished file verified against the announced length and, when one is
// expected, its MD5. A file without an expected checksum is taken on its
// length (with a warning) and the verified TLS connection it came over.
//
// A transfer is bounded by the size the product description announces (with
// a margin; a fixed bound when none is announced): a larger answer is
// refused, or stopped once past the bound. Its kind is the extension the
// server names: the file name of a Content-Disposition answer, else the
// address's own. A refused or failed download leaves no file behind; an
// interrupted or paused one keeps its part for the next start.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <future>
#include <string>
#include <vector>

#include "updatemanager/HttpClient.h"

namespace Korvane::UpdateManager {

struct DownloadRequest
{
    std::string mUrl;
    std::string mDestination;
    std::string mExpectedChecksum; // 32 lower-case hex digits
    int64_t mExpectedSize = 0;     // progress weight and size bound (0: not announced)
    int64_t mStartingPosition = 0;
    std::string mHash;
};

enum DownloadStatus : int32_t
{
    kDownloadIdle = 0,
    kDownloadDownloading = 1,
    kDownloadInterrupted = 2,
    kDownloadPaused = 3,
    kDownloadDone = 4,
    kDownloadFailed = 5,
};

class BackgroundDownloader
{
public:
    static constexpr int64_t kResumeOverlap = 32768;
    // Bytes a file may hold beyond its announced size: the larger of this and
    // one hundredth of the size.
    static constexpr int64_t kSizeMargin = 65536;
    // The bound of a file whose size is not announced. The service announces
    // the size of every release it lists; a file without one is judged only
    // by its checksum (when it has one), once it is all on disk, so what it may write is kept
    // to the scale of what is fetched here: a few times the largest
    // installer (the plug-in's, some tens of MB), far above a firmware
    // package or a driver.
    static constexpr int64_t kUnannouncedSizeLimit = int64_t{256} << 20;
    // The largest size taken for a file announced with expectedSize bytes.
    static int64_t SizeLimit(int64_t expectedSize)
    {
        return expectedSize > 0 ? expectedSize + std::max(kSizeMargin, expectedSize / 100) : kUnannouncedSizeLimit;
    }

    BackgroundDownloader() = default;
    ~BackgroundDownloader();
    BackgroundDownloader(const BackgroundDownloader&) = delete;
    BackgroundDownloader& operator=(const BackgroundDownloader&) = delete;

    void StartDownload(const DownloadRequest& request, bool single);
    void StartDownloads(const std::vector<DownloadRequest>& requests);
    // Pauses the running download and waits for its task to end.
    void Stop();
    double GetProgress() const;

    std::future<void> mTask;
    std::atomic<int32_t> mKeepRunning{0};
    std::atomic<double> mProgress{0.0};
    std::atomic<int32_t> mStatus{kDownloadIdle};
    HttpClient mHttpClient;
    std::atomic<int64_t> mSize{0};
    int64_t mTotalLenght = 0;
    std::string mChecksum;
    std::vector<std::string> mChecksums;
    std::string mFileExtension;
    std::vector<std::string> mFileExtensions;
    std::vector<DownloadRequest> mDownloads;
    std::atomic<int32_t> mCurrentIndex{-1};
    uint64_t mTotalExpectedSize = 0;
    std::vector<std::string> mExcludedHashes;

private:
    void WaitForTask();
    void DownloadFile(const DownloadRequest& request);
    DownloadStatus VerifyDownload(const DownloadRequest& request, const std::string& path, int32_t index);
};

} // namespace Korvane::UpdateManager
