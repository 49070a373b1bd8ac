/*
 * Fetches one file or a list of files on a background task, resumes partial files and checks the
 * size and MD5 of what arrived. StartDownloads filters the list and hands over to StartDownload,
 * which ends the previous task and launches the new one; that task runs DownloadFile for each
 * entry, and VerifyDownload decides whether a complete file is accepted. Callers follow the work
 * through atomics: the status, the progress, the size and the current index, which is -1 for a
 * single file and after a finished list. The lists themselves have no lock, so a running task must
 * be waited for before they are changed.
 */
#include "updatemanager/BackgroundDownloader.h"

#include <chrono>
#include <fstream>

#include <boost/filesystem.hpp>
#include <Poco/URI.h>

#include "basictools/Log.h"
#include "updatemanager/Constants.h"
#include "updatemanager/Installer.h"

namespace Korvane::UpdateManager {

namespace fs = boost::filesystem;

namespace {

// A missing file, an empty one and one that cannot be read all give 0, without an exception, so
// DownloadFile treats them alike as nothing to resume.
int64_t SizeOnDisk(const std::string& path)
{
    boost::system::error_code ec;
    if (!fs::exists(path, ec) || ec)
        return 0;
    const auto s = fs::file_size(path, ec);
    return ec ? 0 : static_cast<int64_t>(s);
}

// A file that is already gone or cannot be removed is passed over silently, so this can also be
// called from the exception handler.
void RemoveFile(const std::string& path)
{
    boost::system::error_code ec;
    fs::remove(path, ec);
}

} // namespace

// The task works on this object's members, so it has to end before they are destroyed.
BackgroundDownloader::~BackgroundDownloader() { Stop(); }

// Asks for a pause and blocks until the task has ended. The task looks at the flag after each
// block it has read, so the wait lasts at least until the current network call returns. get()
// empties the future, which makes a second call harmless.
void BackgroundDownloader::WaitForTask()
{
    mKeepRunning.store(0);
    if (mTask.valid())
        mTask.get();
}

void BackgroundDownloader::Stop()
{
    WaitForTask();
    // Exclusions hold for one list only: StartDownloads applies them before StartDownload gets
    // here.
    mExcludedHashes.clear();
}

void BackgroundDownloader::StartDownload(const DownloadRequest& request, bool single)
{
    Stop();
    if (single)
        mCurrentIndex.store(-1);
    // The caller's request is left alone; the copy gets the size found on disk. DownloadFile then
    // sees both sizes agree and resumes a single file in place of starting over.
    DownloadRequest copy = request;
    try
    {
        if (fs::exists(copy.mDestination))
            copy.mStartingPosition = static_cast<int64_t>(fs::file_size(copy.mDestination));
    }
    catch (const fs::filesystem_error& e)
    {
        CLog::Log(kCatDownload, kLogError, "Error while reading file size for", copy.mDestination, " : ", e.what());
    }
    mStatus.store(kDownloadIdle);
    // Shows a resumed file at its true position from the start: 250 of 1000 bytes give 0.25. A
    // file larger than announced is held at 1, and an unknown size gives 0.
    mProgress.store(copy.mExpectedSize > 0
                        ? std::min(static_cast<double>(copy.mStartingPosition) / static_cast<double>(copy.mExpectedSize),
                                   1.0)
                        : 0.0);
    // Has to follow Stop, which cleared the flag, and come before the launch; otherwise the new
    // task would pause after its first block.
    mKeepRunning.store(1);
    if (single)
    {
        // The request is captured by value, as the caller's object may be gone while the task
        // runs.
        mTask = std::async(std::launch::async, [this, copy] { DownloadFile(copy); });
    }
    else
    {
        mTask = std::async(std::launch::async, [this] {
            if (mDownloads.empty())
            {
                // Every request was left out: the list is done at once.
                mCurrentIndex.store(-1);
                mStatus.store(kDownloadDone);
                return;
            }
            // DownloadFile moves the index on after each accepted file and sets it to -1 after the
            // last. A pause, an interruption or a failure changes the status and ends the loop
            // with the index still on that entry.
            while (mCurrentIndex.load() != -1 &&
                   (mStatus.load() == kDownloadIdle || mStatus.load() == kDownloadDownloading))
            {
                // The entry as the manager made it: a file on disk that holds
                // another number of bytes than the entry counts is fetched
                // again from its start.
                DownloadFile(mDownloads[static_cast<std::size_t>(mCurrentIndex.load())]);
            }
        });
    }
}

void BackgroundDownloader::StartDownloads(const std::vector<DownloadRequest>& requests)
{
    // An empty list changes nothing: a download that is running goes on.
    if (requests.empty())
        return;
    // Not Stop, which would clear the exclusions needed just below. The wait comes first because
    // the old task still reads these lists.
    WaitForTask();
    mDownloads.clear();
    mChecksums.clear();
    mFileExtensions.clear();
    // Sized for all requests, though some may be left out; the index of a kept entry is therefore
    // within range.
    mChecksums.resize(requests.size());
    mFileExtensions.resize(requests.size());
    mTotalExpectedSize = 0;
    for (const auto& r : requests)
    {
        bool excluded = false;
        for (const auto& h : mExcludedHashes)
            excluded = excluded || h == r.mHash;
        if (excluded)
            continue;
        mDownloads.push_back(r);
        // A negative size, meaning unknown, counts as 0; cast to unsigned it would make the total
        // huge.
        mTotalExpectedSize += static_cast<uint64_t>(std::max<int64_t>(r.mExpectedSize, 0));
    }
    // Set here because StartDownload touches the index only for a single file, and the task starts
    // from it.
    mCurrentIndex.store(0);
    StartDownload(requests.front(), false);
}

// Weighs each file by its announced size. With files of 100 and 300 bytes, the second one half
// done gives (100 + 150) / 400 = 0.625.
double BackgroundDownloader::GetProgress() const
{
    // Read once, because the task may move it on while the sum is being made.
    const int32_t i = mCurrentIndex.load();
    if (i == -1)
        return mProgress.load();
    // Covers a list without known sizes, which would divide by zero, and a list from which every
    // entry was left out.
    if (mTotalExpectedSize == 0 || static_cast<std::size_t>(i) >= mDownloads.size())
        return 0.0;
    double done = 0.0;
    for (int32_t k = 0; k < i; ++k)
        done += static_cast<double>(mDownloads[static_cast<std::size_t>(k)].mExpectedSize);
    done += static_cast<double>(mDownloads[static_cast<std::size_t>(i)].mExpectedSize) * mProgress.load();
    return done / static_cast<double>(mTotalExpectedSize);
}

// Fetches one file from start to end on the task's thread. It returns nothing and lets no standard
// exception out: the result is in mStatus. A failed file is removed, while a paused or interrupted
// one stays on disk to be resumed.
void BackgroundDownloader::DownloadFile(const DownloadRequest& request)
{
    const std::string& path = request.mDestination;
    std::fstream file;
    try
    {
        CLog::Log(kCatDownload, kLogNotice, "Download start ", request.mUrl);
        const int64_t b = SizeOnDisk(path);
        CLog::Log(kCatDownload, kLogInfo, "Download -> ", path, "\n[LOG] ## inMsg.mExpectedSize = ",
                  request.mExpectedSize, "\n[LOG] ## inMsg.mExpectedChecksum = ", request.mExpectedChecksum,
                  "\n[LOG] ## inMsg.mStartingPosition = ", request.mStartingPosition, "\n[LOG] ## file_size = ", b);
        // An address without a scheme gets the default one, since the URI could not be read as
        // intended without it.
        Poco::URI uri(request.mUrl.find("://") == std::string::npos ? std::string(kDefaultUrlScheme) + "://" +
                                                                          request.mUrl
                                                                    : request.mUrl);
        const std::string url = uri.toString();
        mStatus.store(kDownloadDownloading);
        const auto start = std::chrono::steady_clock::now();

        int64_t c = request.mStartingPosition;
        // The partial file is used only if its size is the one the request counts on. With 500
        // bytes on disk and 400 in the request, the file is deleted and fetched from 0.
        if (b != c)
        {
            CLog::Log(kCatDownload, kLogInfo, "Download (restart): the file is already existing but has the wrong size");
            RemoveFile(path);
            c = 0;
        }
        else if (c > 0)
        {
            CLog::Log(kCatDownload, kLogInfo, "Download (resume)");
            // Steps back a little, so that the last bytes written before an interruption are
            // fetched again and overwritten. A file no longer than the overlap starts from 0.
            c = b > kResumeOverlap ? b - kResumeOverlap : 0;
        }
        mProgress.store((request.mExpectedSize > 0 && request.mStartingPosition >= 0)
                            ? std::min(static_cast<double>(request.mStartingPosition) /
                                           static_cast<double>(request.mExpectedSize),
                                       1.0)
                            : 0.0);
        mSize.store(c);
        const int64_t limit = SizeLimit(request.mExpectedSize);

        // The file is opened only for an answer that is taken: a refused
        // request leaves nothing on disk.
        mHttpClient.mStartPosition = c;
        mHttpClient.Get(url, {});
        // Get changes the start position when the server ignores the range; the difference is the
        // only sign of it here.
        const bool wholeFile = mHttpClient.mStartPosition != c;
        if (wholeFile)
        {
            // The server sent the whole file in place of the range asked for.
            CLog::Log(kCatDownload, kLogInfo, "Download (restart): the server sent the whole file");
            c = 0;
            mSize.store(0);
        }
        const int64_t length = mHttpClient.mContentLength.load();
        // The server announces only what it is about to send, so the part already on disk is
        // added: a start at 900 and a length of 100 give 1000. An unknown length stays -1.
        mTotalLenght = length == -1 ? -1 : c + length;
        CLog::Log(kCatDownload, kLogInfo, "Download: setup http client", "\n[LOG] ## mTotalLenght = ", mTotalLenght,
                  "\n[LOG] ## starting_position = ", c);

        // An unknown length of -1 passes this test; the limit is then enforced in the read loop.
        if (mHttpClient.mResponseOk && mTotalLenght > limit)
        {
            CLog::Log(kCatDownload, kLogError, "Refused download of ", request.mUrl, ": ", mTotalLenght,
                      " bytes are served where ", request.mExpectedSize, " are announced");
            mStatus.store(kDownloadFailed);
        }
        else if (mHttpClient.mResponseOk)
        {
            // Opening for both reading and writing does not create a file, so an empty one is made
            // first. That mode is needed because it keeps the bytes in front of the resume
            // position.
            if (!fs::exists(path))
                std::ofstream(path, std::ios::binary | std::ios::trunc).close();
            // Truncated only when the whole file comes anew, so that no old bytes remain behind a
            // shorter one.
            file.open(path, std::ios::in | std::ios::out | std::ios::binary | (wholeFile ? std::ios::trunc
                                                                                          : std::ios::openmode()));
            if (!file)
                throw std::runtime_error("cannot open the file for writing");
            file.seekp(c);
            const int32_t index = mCurrentIndex.load();
            // The kind of file is the one the server names: the address's own
            // extension, or the file name of a Content-Disposition answer.
            if (index == -1)
                mFileExtension = mHttpClient.mFileExtension;
            else if (static_cast<std::size_t>(index) < mFileExtensions.size())
                mFileExtensions[static_cast<std::size_t>(index)] = mHttpClient.mFileExtension;
            mProgress.store(mHttpClient.mProgress.load());
            while (mHttpClient.HasBytesToRead())
            {
                const int64_t n = mHttpClient.ReadBytes(file);
                // Bytes were still due but none came, so what has been written is kept for a later
                // resume.
                if (n == 0)
                {
                    CLog::Log(kCatDownload, kLogWarning, "Download probably interrupted");
                    mStatus.store(kDownloadInterrupted);
                    break;
                }
                mProgress.store(mHttpClient.mProgress.load());
                mSize.store(mHttpClient.mPosition.load());
                // Also stops a server that sends more than it announced, or announced nothing.
                if (mSize.load() > limit)
                {
                    CLog::Log(kCatDownload, kLogError, "Download of ", request.mUrl, " stopped at ", mSize.load(),
                              " bytes where ", request.mExpectedSize, " are announced");
                    mStatus.store(kDownloadFailed);
                    break;
                }
                // Reads the request to pause and resets it in one step, so that one request pauses
                // once. The block just read is already in the file and counted in mSize.
                if (mKeepRunning.exchange(1) == 0)
                {
                    CLog::Log(kCatDownload, kLogWarning, "Download paused (progress: ", mProgress.load(),
                              ", size: ", mSize.load(), ")");
                    mStatus.store(kDownloadPaused);
                    break;
                }
            }
            // Still downloading means that the loop ended by itself and not by a break, so the
            // client's own result has to tell whether the transfer was complete.
            if (mStatus.load() == kDownloadDownloading)
            {
                const int32_t r = mHttpClient.mResult.load();
                if (r == kHttpInterrupted)
                {
                    CLog::Log(kCatDownload, kLogWarning, "Download in progress, connection interrupted");
                    mStatus.store(kDownloadInterrupted);
                }
                else if (r != kHttpComplete && r != 2)
                {
                    CLog::Log(kCatDownload, kLogWarning, "Download in progress, error (size: ", mSize.load(), ")");
                    // With no more than the overlap on disk, a resume would begin at 0 anyway, so
                    // the file is given up as failed. A longer one is worth keeping.
                    mStatus.store(mSize.load() <= kResumeOverlap ? kDownloadFailed : kDownloadInterrupted);
                }
            }
            CLog::Log(kCatDownload, kLogInfo, "Download done", "\n[LOG] ## mStatus = ", mStatus.load(),
                      "\n[LOG] ## mProgress = ", mProgress.load(), "\n[LOG] ## mSize = ", mSize.load());
        }
        else if (mHttpClient.mResult.load() == kHttpConnectionFailed)
        {
            CLog::Log(kCatDownload, kLogWarning, "Download connection failed");
            // Counts as interrupted whatever the size, so a partial file survives the time without
            // a connection.
            mStatus.store(kDownloadInterrupted);
        }
        else
        {
            CLog::Log(kCatDownload, kLogWarning, "Download unknown error (size: ", mSize.load(), ")");
            mStatus.store(mSize.load() <= kResumeOverlap ? kDownloadFailed : kDownloadInterrupted);
        }
        // Closed before the checks, so that buffered bytes are on disk when the size and checksum
        // are taken.
        file.close();
        if (mStatus.load() == kDownloadFailed)
        {
            RemoveFile(path);
            return;
        }

        // Paused and interrupted files skip the checks, as they are known to be incomplete.
        if (mStatus.load() == kDownloadDownloading)
        {
            const auto ms =
                std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
            CLog::Log(kCatDownload, kLogNotice, "Download complete (", path, ") ", ms, " ms");
            const int32_t index = mCurrentIndex.load();
            const DownloadStatus r = VerifyDownload(request, path, index);
            if (index != -1 && r == kDownloadDone)
            {
                if (static_cast<std::size_t>(index) + 1 < mDownloads.size())
                {
                    // The status is put back to downloading so that the task's loop goes on with
                    // the next entry; a list reports done only after its last file.
                    mStatus.store(kDownloadDownloading);
                    mCurrentIndex.store(index + 1);
                }
                else
                {
                    // The index goes first: whoever sees the status done then also finds -1 there.
                    mCurrentIndex.store(-1);
                    mStatus.store(kDownloadDone);
                }
                return;
            }
            // Reached by a single file, and by a list entry that failed its check, which ends the
            // list there.
            mStatus.store(r);
            if (r == kDownloadFailed && fs::exists(path))
            {
                CLog::Log(kCatDownload, kLogNotice, "Download failed, remove file ", path);
                RemoveFile(path);
            }
        }
    }
    catch (const std::exception& e)
    {
        CLog::Log(kCatDownload, kLogError, "Error while downloading ", request.mUrl, " to ", path, " : ", e.what());
        // The same rule as for a broken transfer: give up a short file and keep a longer one. The
        // file is closed before it may be removed.
        mStatus.store(mSize.load() <= kResumeOverlap ? kDownloadFailed : kDownloadInterrupted);
        if (file.is_open())
            file.close();
        if (mStatus.load() == kDownloadFailed)
            RemoveFile(path);
    }
}

// Compares size and checksum as far as each is known. A wrong size does not end the check, so the
// checksum is still computed and stored for the caller, and the result stays failed even if it
// matches.
DownloadStatus BackgroundDownloader::VerifyDownload(const DownloadRequest& request, const std::string& path,
                                                    int32_t index)
{
    DownloadStatus r = kDownloadDone;
    if (mTotalLenght == -1)
    {
        // No length was announced: the checksum alone decides.
        CLog::Log(kCatDownload, kLogInfo, "No announced length for ", path, ": the size is not compared");
    }
    else if (mTotalLenght <= 0)
    {
        CLog::Log(kCatDownload, kLogError, "Invalid expected size for ", request.mDestination, " (", mTotalLenght,
                  ")");
    }
    else
    {
        // Measured on disk and not taken from the client's count, so that a write that did not get
        // through is noticed.
        const int64_t size = static_cast<int64_t>(FileSizeOrZero(path));
        mSize.store(size);
        if (size != mTotalLenght)
        {
            CLog::Log(kCatDownload, kLogError, "The size of ", path, " is ", size, " while ", mTotalLenght,
                      " is expected");
            r = kDownloadFailed;
        }
    }
    // Clears what an earlier attempt left, so that a file without an expected checksum does not
    // show an old one.
    mChecksum.clear();
    if (index != -1 && static_cast<std::size_t>(index) < mChecksums.size())
        mChecksums[static_cast<std::size_t>(index)].clear();
    if (request.mExpectedChecksum.empty())
    {
        // A release published without a checksum is taken on its size and the
        // verified TLS connection it came over.
        CLog::Log(kCatDownload, kLogWarning, "No expected checksum for ", path, ". Can't verify download.");
        return r;
    }
    const std::string md5 = FileMd5(path);
    // A list keeps one checksum per entry, while a single file has its own member.
    if (index != -1 && static_cast<std::size_t>(index) < mChecksums.size())
        mChecksums[static_cast<std::size_t>(index)] = md5;
    else if (index == -1)
        mChecksum = md5;
    // Compared as text, so the expected value must be written in the form that FileMd5 returns,
    // upper or lower case included.
    if (md5 != request.mExpectedChecksum)
    {
        CLog::Log(kCatDownload, kLogError, "Bad checksum for ", path, "\n[LOG] ## checksum = ", md5,
                  "\n[LOG] ## inMsg.mExpectedChecksum = ", request.mExpectedChecksum);
        r = kDownloadFailed;
    }
    return r;
}

} // namespace Korvane::UpdateManager
