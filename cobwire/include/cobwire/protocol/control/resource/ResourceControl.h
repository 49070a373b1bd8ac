#pragma once
// This side's endpoint of the resource service towards one unit.
//  - As a client it uploads a local file or a memory block (chunks of store
//    requests, acknowledged on chunk 0, every 200th chunk and as the ack mode
//    asks) and downloads a resource into a local file or a memory block (one
//    fast retrieve request answered by a stream of responses).
//  - As the implementation behind a ResourceHandler it receives the unit's
//    answers and serves the unit's own list, store, retrieve and remove
//    requests on this computer's files.
//
// What the unit may reach: every location resolves under one root folder set
// by the owner (SetRootFolder): location 0 is the root itself, every other
// location a folder of its name below it ("preset", "update", ...). At
// location 0 a name may also be a full path, when it lies under the root.
// Names that hold "..", full paths elsewhere, and names that lead out of the
// root through a link are refused, and without a root nothing local is served.
//
// Files are never half-written under their final name: a file the unit
// stores and a file downloaded from the unit are written beside it and put in
// place once complete; a transfer that ends early removes the partial file
// and leaves the previous one.
//
// Threads: one collector "cbw.rc.ctx" (sweeps every 100 ms: silent downloads
// are reported with kCommunicationTimeout and dropped, finished fast-download
// threads joined) and one "cbw.rc.dl" per fast download the unit asks for.
// Handler callbacks may run on the collector with its context lock held: they
// must not call back into this object.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <fstream>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <boost/filesystem/path.hpp>

#include "cobwire/IoTable.h"
#include "cobwire/Semaphore.h"
#include "cobwire/protocol/control/resource/ResourceService.h"

namespace Korvane::Cobwire {

// Outcome of the transfers of a ResourceControl; the defaults do nothing.
class ResourceControlHandler
{
public:
    virtual ~ResourceControlHandler() = default;
    virtual void OnUploadDone(const Result& result, std::string remoteName, std::string localPath, int location,
                              uint32_t bytesSent);
    virtual void OnDownloadDone(uint32_t contextId, const Result& result, std::string remoteName,
                                std::string localPath, int location, uint32_t bytesReceived);
    virtual void OnRemoveDone(uint32_t messageId, const Result& result);
};

class ResourceControl : public IResourceHandlerImplementation, public ClientBase
{
public:
    using Progress = std::function<void(uint8_t)>;

    static constexpr uint32_t kAckInterval = 200;
    static constexpr int kSweepPeriodMs = 100;
    // Fixed bounds per link against a flooding peer.
    static constexpr size_t kMaxDownloadContexts = 4;
    static constexpr size_t kMaxFastDownloads = 4;
    static constexpr size_t kMaxOpenFiles = 16;
    // Bytes of an answer to a retrieve request beside the resource's own
    // bytes (message id, result, offset, sizes, field tags): a piece leaves
    // that much of a frame free.
    static constexpr uint32_t kRetrieveAnswerEnvelope = 40;

    // handler: not owned, must not be null and must outlive this object.
    ResourceControl(ResourceControlHandler* handler, int contextLifetimeMs, int responseTimeoutMs);
    // Stops the collector, stops and joins the fast downloads, drops
    // unfinished files. The owner stops its uploads first (Abort).
    ~ResourceControl() override;
    ResourceControl(const ResourceControl&) = delete;
    ResourceControl& operator=(const ResourceControl&) = delete;

    // Stops every upload before its next chunk (for good) and waits up to
    // timeoutMs for uploads and downloads to end; kError (no message) when
    // they are still running then.
    Result Abort(Result& result, uint32_t timeoutMs);

    // The folder under which every local file of the unit's requests lies;
    // created when missing. An empty path serves nothing.
    bool SetRootFolder(const boost::filesystem::path& root);
    // The local path of a resource, or none when the name is refused.
    std::optional<boost::filesystem::path> LocalPath(const std::string& name, int location) const;
    // Chunks between the acknowledgements an upload asks for (chunk 0 and
    // every multiple of it); 0 is taken as 1.
    void SetAckInterval(uint32_t chunks) { mAckInterval = std::max<uint32_t>(chunks, 1); }
    // Largest file the unit may store without announcing its total.
    void SetStoreSizeLimit(uint64_t bytes) { mStoreFiles.SetUnannouncedLimit(bytes); }

    // ackMode 0: ack on chunks 0, 200, 400...; 1: also on a short last chunk;
    // 2: on every chunk. progress receives 0, 1, 2... as each 100/steps
    // percent is passed.
    Result Upload(Result& result, const std::shared_ptr<Channel>& channel, const Channel::Options& options,
                  const std::string& localPath, const std::string& remoteName, int location, uint32_t chunkSize,
                  uint8_t ackMode, uint32_t ackTimeoutMs, uint8_t progressSteps, Progress progress);
    // Uploads to location PRESET whatever location is passed; ack mode 1.
    Result UploadMemory(Result& result, const std::shared_ptr<Channel>& channel, const Channel::Options& options,
                        const std::vector<uint8_t>& data, const std::string& remoteName, int location,
                        uint32_t chunkSize, uint8_t ackMode, uint32_t ackTimeoutMs, uint8_t progressSteps,
                        Progress progress);

    // Starts a download; the end comes through OnDownloadDone. The request
    // names location FILESYSTEM whatever location is passed.
    Result Download(Result& result, const std::shared_ptr<Channel>& channel, const Channel::Options& options,
                    const std::string& remoteName, const std::string& localPath, int location, uint32_t& contextId,
                    uint32_t chunkSize, int, int, Progress progress);
    // The destination's capacity must hold the whole resource; content is appended.
    Result DownloadMemory(Result& result, const std::shared_ptr<Channel>& channel, const Channel::Options& options,
                          const std::string& remoteName, std::shared_ptr<std::vector<uint8_t>>& destination,
                          int location, uint32_t& contextId, uint32_t chunkSize, int, int, Progress progress);

    // IResourceHandlerImplementation
    Protobuf::ResourceResult OnListRequest(const std::string& name, Protobuf::ResourceLocation location,
                                           Items& items) override;
    Protobuf::ResourceResult OnListResponse(uint32_t messageId, Protobuf::ResourceResult result,
                                            const Items& items) override;
    using IResourceHandlerImplementation::OnStoreRequest;
    Protobuf::ResourceResult OnStoreRequest(const std::string& name, Protobuf::ResourceLocation location,
                                            bool isStartOfResource, const std::string& content,
                                            uint32_t totalSize) override;
    Protobuf::ResourceResult OnStoreResponse(uint32_t messageId, Protobuf::ResourceResult result) override;
    Protobuf::ResourceResult OnRetrieveRequest(Channel& channel, const Channel::Options& options,
                                               const std::string& name, Protobuf::ResourceLocation location,
                                               uint32_t offset, uint32_t size, uint32_t messageId,
                                               std::string& content, uint32_t& offsetOut, uint32_t& totalSizeOut,
                                               RetrieveResponseSender sender) override;
    Protobuf::ResourceResult OnRetrieveResponse(uint32_t messageId, Protobuf::ResourceResult result,
                                                const std::string& content, uint32_t offset,
                                                uint32_t totalSize) override;
    Protobuf::ResourceResult OnRemoveRequest(const std::string& name, Protobuf::ResourceLocation location) override;
    Protobuf::ResourceResult OnRemoveResponse(uint32_t messageId, Protobuf::ResourceResult result) override;

    size_t ContextCount() const;
    size_t FastDownloadCount() const;

protected:
    // Listing, storing and removing serve the locations up to this one
    // (FILESYSTEM, TEMPORARY and UPDATE for the plug-in); reading serves all.
    void SetHighestWritableLocation(int location) { mHighestWritableLocation = location; }

private:
    struct DownloadContext
    {
        Channel* channel = nullptr;
        Channel::Options options;
        // Downloads report no progress: the callable is kept with a step
        // count of 0, so its next step is never reached.
        Progress progress;
        uint8_t progressSteps = 0;
        uint8_t progressStep = 0; // index of the next report
        float stepPercent = 0.0f;
        uint32_t messageId = 0;
        std::string localPath;
        std::shared_ptr<std::vector<uint8_t>> destination;
        std::string remoteName;
        std::atomic<uint64_t> bytesReceived{0};
        uint32_t chunkSize = 0;
        int location = 0;
        std::atomic<int64_t> lastActivityNs{0};
        std::mutex fileMutex; // guards output
        std::unique_ptr<std::ofstream> output;
        // Set by whoever ends the download, so that it is reported once.
        std::atomic<bool> finished{false};
    };
    struct AckEntry
    {
        Semaphore signal;
        uint32_t result = 0;
    };
    struct FastDownload
    {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };

    // Makes the context and sends the request (when result is still good);
    // a failure is reported to the handler with context id 0.
    Result StartDownload(Result& result, const std::shared_ptr<Channel>& channel, const Channel::Options& options,
                         const std::string& remoteName, const std::string& localPath,
                         std::shared_ptr<std::vector<uint8_t>> destination, int location, uint32_t chunkSize,
                         Progress progress, uint32_t& contextId);
    Result SendFirstRequest(Result& result, Channel& channel, std::shared_ptr<DownloadContext> context,
                            uint32_t& contextId);
    // Closes the context's file: put in place when commit, removed otherwise.
    static void CloseOutput(DownloadContext& context, bool commit);
    void RemoveContext(uint32_t contextId);

    // The chunk size lowered to the channel's largest payload.
    static Result EffectiveChunkSize(const std::shared_ptr<Channel>& channel, const Channel::Options& options,
                                     uint32_t chunkSize, uint32_t& effective);
    Result UploadChunks(Result& result, Channel& channel, const Channel::Options& options,
                        const std::string& remoteName, int location, uint32_t total, uint32_t chunkSize,
                        uint8_t ackMode, uint32_t ackTimeoutMs, uint8_t progressSteps, const Progress& progress,
                        const std::function<bool(uint32_t offset, uint32_t length, std::string& chunk)>& read,
                        bool carryCut, const std::string& localPath, uint32_t& done);
    // The percentage of the transfer between two progress reports; 0 without steps.
    static float StepPercent(uint8_t progressSteps);
    Result WaitAck(uint32_t messageId, uint32_t timeoutMs);
    Result CheckAcks(std::list<uint32_t>& pending, const std::string& transfer);
    void ForgetAcks(std::list<uint32_t>& pending);

    Protobuf::ResourceResult FillItemInfo(Protobuf::ResourceItemInfo& item, const boost::filesystem::path& base,
                                          const boost::filesystem::path& entry) const;
    void RunFastDownload(boost::filesystem::path path, uint32_t offset, uint32_t size, uint32_t messageId,
                         RetrieveResponseSender sender, Channel* channel, Channel::Options options,
                         std::shared_ptr<std::atomic<bool>> done);
    void JoinFinishedFastDownloads();
    void CollectContexts();

    mutable std::mutex mContextMutex;
    std::map<uint32_t, std::shared_ptr<DownloadContext>> mContexts;
    std::mutex mResourceMutex; // one request built at a time by mResource
    Resource mResource;
    ResourceControlHandler* mHandler;
    int mContextLifetimeMs;
    int mSweepPeriodMs = kSweepPeriodMs;
    std::atomic<uint32_t> mNextContextId{0};
    std::map<uint32_t, std::shared_ptr<AckEntry>> mAcks;
    mutable std::recursive_mutex mAckMutex;
    mutable std::mutex mRootMutex;
    boost::filesystem::path mRoot; // canonical; empty: nothing is served
    mutable std::mutex mFastMutex;
    std::vector<FastDownload> mFastDownloads;
    // Started last, in the constructor's body, once every member is built.
    std::thread mCollector;
    std::atomic<bool> mRunning{true};
    std::mutex mSleepMutex;
    std::condition_variable mSleep;
    IoTable mStoreFiles;
    IoTable mRetrieveFiles;
    uint32_t mAckInterval = kAckInterval;
    std::atomic<bool> mAbort{false};
    std::atomic<int> mActiveUploads{0};
    int mHighestWritableLocation = Protobuf::RESOURCE_LOCATION_UPDATE;
};

} // namespace Korvane::Cobwire
