#include "cobwire/protocol/control/resource/ResourceControl.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <boost/filesystem/operations.hpp>

#include "basictools/SystemTools.h"

namespace Korvane::Cobwire {

namespace fs = boost::filesystem;

namespace {
constexpr const char* kResourceControlCategory = "cobwire.protocol.resource";
constexpr uint32_t kLargestSize = 0xFFFFFFFFu;
// Size of a retrieve answer when the channel cannot tell its largest payload.
constexpr uint32_t kFallbackChunk = 64 * 1024;

int64_t NowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
} // namespace

void ResourceControlHandler::OnUploadDone(const Result&, std::string, std::string, int, uint32_t) {}
void ResourceControlHandler::OnDownloadDone(uint32_t, const Result&, std::string, std::string, int, uint32_t) {}
void ResourceControlHandler::OnRemoveDone(uint32_t, const Result&) {}

// ---------------- frame ----------------

ResourceControl::ResourceControl(ResourceControlHandler* handler, int contextLifetimeMs, int responseTimeoutMs)
    : ClientBase(static_cast<uint32_t>(responseTimeoutMs)),
      mResource(static_cast<uint32_t>(responseTimeoutMs)),
      mHandler(handler),
      mContextLifetimeMs(contextLifetimeMs),
      mStoreFiles(kMaxOpenFiles),
      mRetrieveFiles(kMaxOpenFiles)
{
    mCollector = std::thread([this] { CollectContexts(); });
}

ResourceControl::~ResourceControl()
{
    {
        std::lock_guard<std::mutex> lock(mSleepMutex);
        mRunning = false;
    }
    mSleep.notify_all();
    if (mCollector.joinable())
        mCollector.join();
    std::vector<FastDownload> fast;
    {
        std::lock_guard<std::mutex> lock(mFastMutex);
        fast.swap(mFastDownloads);
    }
    for (auto& download : fast)
        if (download.thread.joinable())
            download.thread.join();
    std::lock_guard<std::mutex> lock(mContextMutex);
    for (auto& [id, context] : mContexts)
        CloseOutput(*context, false);
    mContexts.clear();
}

Result ResourceControl::Abort(Result& result, uint32_t timeoutMs)
{
    result = Result();
    mAbort = true;
    const auto start = std::chrono::steady_clock::now();
    std::unique_lock<std::mutex> lock(mContextMutex);
    while (mActiveUploads.load() != 0 || !mContexts.empty())
    {
        lock.unlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        lock.lock();
        if (std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(timeoutMs))
        {
            result = Result(Result::kError);
            break;
        }
    }
    return result;
}

bool ResourceControl::SetRootFolder(const fs::path& root)
{
    std::lock_guard<std::mutex> lock(mRootMutex);
    mRoot.clear();
    if (root.empty())
        return true;
    boost::system::error_code ec;
    fs::create_directories(root, ec);
    const fs::path canonical = fs::canonical(root, ec);
    if (ec || !fs::is_directory(canonical, ec))
        return false;
    mRoot = canonical;
    return true;
}

std::optional<fs::path> ResourceControl::LocalPath(const std::string& name, int location) const
{
    fs::path root;
    {
        std::lock_guard<std::mutex> lock(mRootMutex);
        root = mRoot;
    }
    if (root.empty() || location < Protobuf::RESOURCE_LOCATION_FILESYSTEM ||
        location > Protobuf::RESOURCE_LOCATION_LOG || name.find('\0') != std::string::npos)
        return std::nullopt;
    const fs::path named(name);
    for (const auto& element : named)
        if (element == "..")
            return std::nullopt;
    // Location 0 also takes a full path on this computer, as long as it lies
    // under the root (a unit told where a file of ours is asks for it so).
    fs::path path;
    if (named.has_root_path())
    {
        if (location != 0 || !named.is_absolute())
            return std::nullopt;
        path = named.lexically_normal();
    }
    else
    {
        const fs::path base = location == 0 ? root : root / LocationName(location);
        path = (base / named).lexically_normal();
    }

    // A link on the way may lead anywhere: the deepest part of the path that
    // exists must resolve inside the root.
    boost::system::error_code ec;
    fs::path existing = path;
    while (!existing.empty() && !fs::exists(fs::symlink_status(existing, ec)))
        existing = existing.parent_path();
    const fs::path resolved = fs::canonical(existing, ec);
    if (ec)
        return std::nullopt;
    const auto [rootEnd, ignored] = std::mismatch(root.begin(), root.end(), resolved.begin(), resolved.end());
    (void)ignored;
    if (rootEnd != root.end())
        return std::nullopt;
    return path;
}

size_t ResourceControl::ContextCount() const
{
    std::lock_guard<std::mutex> lock(mContextMutex);
    return mContexts.size();
}

size_t ResourceControl::FastDownloadCount() const
{
    std::lock_guard<std::mutex> lock(mFastMutex);
    return mFastDownloads.size();
}

void ResourceControl::CollectContexts()
{
    SetCurrentThreadName("cbw.rc.ctx");
    while (mRunning.load())
    {
        {
            std::lock_guard<std::mutex> lock(mContextMutex);
            const int64_t now = NowNs();
            for (auto it = mContexts.begin(); it != mContexts.end();)
            {
                DownloadContext& context = *it->second;
                const int64_t idleMs = (now - context.lastActivityNs.load()) / 1000000;
                // A context past its lifetime goes without a report: whoever
                // started the download waits for it with a time-out of its own.
                // One silent for longer than the response time-out only is
                // reported as timed out.
                if (idleMs > mContextLifetimeMs)
                {
                    COBWIRE_LOG(kResourceControlCategory, 1, "Garbage collect");
                    if (!context.finished.exchange(true))
                        CloseOutput(context, false);
                    it = mContexts.erase(it);
                }
                else if (idleMs > static_cast<int64_t>(mTimeout))
                {
                    COBWIRE_LOG(kResourceControlCategory, 3, "No response to last request: report to application and abort");
                    if (!context.finished.exchange(true))
                    {
                        CloseOutput(context, false);
                        mHandler->OnDownloadDone(it->first, Result(Result::kCommunicationTimeout),
                                                 context.remoteName, context.localPath, context.location,
                                                 static_cast<uint32_t>(context.bytesReceived.load()));
                    }
                    it = mContexts.erase(it);
                }
                else
                {
                    ++it;
                }
            }
        }
        JoinFinishedFastDownloads();
        std::unique_lock<std::mutex> lock(mSleepMutex);
        mSleep.wait_for(lock, std::chrono::milliseconds(mSweepPeriodMs), [this] { return !mRunning.load(); });
    }
}

// ---------------- uploads ----------------

Protobuf::ResourceResult ResourceControl::OnStoreResponse(uint32_t messageId, Protobuf::ResourceResult result)
{
    std::lock_guard<std::recursive_mutex> lock(mAckMutex);
    auto it = mAcks.find(messageId);
    if (it != mAcks.end())
    {
        it->second->result = static_cast<uint32_t>(result);
        it->second->signal.Signal();
    }
    return Protobuf::RESOURCE_RESULT_SUCCESS;
}

Result ResourceControl::WaitAck(uint32_t messageId, uint32_t timeoutMs)
{
    std::shared_ptr<AckEntry> entry;
    {
        std::lock_guard<std::recursive_mutex> lock(mAckMutex);
        auto& slot = mAcks[messageId];
        if (!slot)
            slot = std::make_shared<AckEntry>();
        entry = slot;
    }
    Result result;
    if (!entry->signal.Wait(timeoutMs))
        result = Result(Result::kCommunicationTimeout);
    else if (entry->result != 0)
        result = Result(Result::kError);
    std::lock_guard<std::recursive_mutex> lock(mAckMutex);
    mAcks.erase(messageId);
    return result;
}

Result ResourceControl::CheckAcks(std::list<uint32_t>& pending, const std::string& transfer)
{
    std::lock_guard<std::recursive_mutex> lock(mAckMutex);
    for (auto it = pending.begin(); it != pending.end();)
    {
        auto entry = mAcks.find(*it);
        if (entry == mAcks.end() || !entry->second->signal.Wait(0))
        {
            ++it;
            continue;
        }
        const uint32_t answer = entry->second->result;
        const uint32_t id = *it;
        mAcks.erase(entry);
        it = pending.erase(it);
        if (answer != 0)
        {
            COBWIRE_LOG(kResourceControlCategory, 3, "Error response received for message #", id, " during ", transfer);
            return Result(Result::kError);
        }
    }
    return Result();
}

void ResourceControl::ForgetAcks(std::list<uint32_t>& pending)
{
    std::lock_guard<std::recursive_mutex> lock(mAckMutex);
    for (uint32_t id : pending)
        mAcks.erase(id);
    pending.clear();
}

float ResourceControl::StepPercent(uint8_t progressSteps)
{
    return progressSteps == 0 ? 0.0f : 100.0f / static_cast<float>(progressSteps);
}

Result ResourceControl::UploadChunks(Result& result, Channel& channel, const Channel::Options& options,
                                     const std::string& remoteName, int location, uint32_t total,
                                     uint32_t chunkSize, uint8_t ackMode, uint32_t ackTimeoutMs,
                                     uint8_t progressSteps, const Progress& progress,
                                     const std::function<bool(uint32_t, uint32_t, std::string&)>& read,
                                     bool memory, const std::string& localPath, uint32_t& done)
{
    const float stepPercent = StepPercent(progressSteps);
    const std::string transfer = memory ? "upload to '" + remoteName + "'" : "upload of file " + localPath;
    std::list<uint32_t> pending;
    uint32_t counter = 0;
    uint8_t step = 0;
    std::string chunk;
    do
    {
        if (Result acks = CheckAcks(pending, transfer); !acks.IsOk())
        {
            result = acks;
            break;
        }
        if (mAbort.load())
            break;
        const uint32_t length = std::min(chunkSize, total - done);
        if (!read(done, length, chunk))
        {
            result = Result(Result::kError, memory ? "failed reading content" : "failed reading local file");
            break;
        }
        if (mAbort.load())
            break;

        const bool shortChunk = length < chunkSize;
        Protobuf::AckType ack = Protobuf::ACK_NONE;
        bool canDefer = false;
        if (memory)
        {
            ack = (counter % mAckInterval == 0 || shortChunk) ? Protobuf::ACK_REQUIRED : Protobuf::ACK_NONE;
            canDefer = shortChunk;
            ++counter;
        }
        else if (ackMode == 1 && shortChunk)
        {
            ack = Protobuf::ACK_REQUIRED;
            canDefer = true;
        }
        else if (ackMode == 2)
        {
            ack = Protobuf::ACK_REQUIRED;
        }
        else
        {
            ack = counter % mAckInterval == 0 ? Protobuf::ACK_REQUIRED : Protobuf::ACK_NONE;
            ++counter;
        }
        if (ack == Protobuf::ACK_REQUIRED && !memory)
            COBWIRE_LOG(kResourceControlCategory, 0, "Requiring ack for this chunk for file ", localPath);

        uint32_t messageId = 0;
        int32_t overflow = 0;
        Result stored;
        {
            std::lock_guard<std::mutex> lock(mResourceMutex);
            // The entry exists before the request leaves, so that an early
            // answer is not lost.
            stored = mResource.Store(channel, options, remoteName, location, done == 0, total, chunk, messageId,
                                     overflow, ack, canDefer, [&](uint32_t id) {
                                         std::lock_guard<std::recursive_mutex> acks(mAckMutex);
                                         mAcks[id] = std::make_shared<AckEntry>();
                                     });
        }
        if (!stored.IsOk())
        {
            COBWIRE_LOG(kResourceControlCategory, 3, "Failed to send upload request!");
            std::lock_guard<std::recursive_mutex> acks(mAckMutex);
            mAcks.erase(messageId);
            result = stored;
            break;
        }
        if (memory)
            COBWIRE_LOG(kResourceControlCategory, 0, "Sent upload request #", messageId, ", memory -> '", remoteName, "'",
                        " (type ", LocationName(location), ")", ", at ", done, " for ", total, " bytes");
        else
            COBWIRE_LOG(kResourceControlCategory, 0, "Sent upload request #", messageId, ", '", localPath, "' -> '", remoteName,
                        "'", " (type ", LocationName(location), ")", ", at ", done, " for ", chunk.size(),
                        " bytes");
        pending.push_back(messageId);

        if (ack == Protobuf::ACK_REQUIRED)
        {
            if (!memory)
                COBWIRE_LOG(kResourceControlCategory, 0, "Ack'ed chunk for file ", localPath);
            if (Result waited = WaitAck(messageId, ackTimeoutMs); !waited.IsOk())
            {
                if (!memory)
                    COBWIRE_LOG(kResourceControlCategory, 3, "Error waiting ack for this chunk of file ", localPath);
                result = waited;
                break;
            }
            if (!memory)
                COBWIRE_LOG(kResourceControlCategory, 0, "Done waiting ack for this chunk of file ", localPath);
            ForgetAcks(pending);
        }

        const uint32_t sent = overflow > 0 ? length - static_cast<uint32_t>(overflow) : length;
        if (length > 0 && sent == 0)
        {
            // Nothing of the chunk fits beside the request: going on would
            // send empty requests for ever.
            result = Result(Result::kResourceError, "chunk does not fit the channel");
            break;
        }
        done += sent;
        if (!memory && step < progressSteps && progress && total != 0 && stepPercent > 0.0f &&
            static_cast<float>(done) * 100.0f / static_cast<float>(total) >=
                static_cast<float>(step) * stepPercent)
            progress(step++);
    } while (done != total && result.IsOk() && !mAbort.load());
    ForgetAcks(pending);
    return result;
}

Result ResourceControl::EffectiveChunkSize(const std::shared_ptr<Channel>& channel, const Channel::Options& options,
                                           uint32_t chunkSize, uint32_t& effective)
{
    uint32_t maxPayload = 0;
    if (!channel)
        return Result(Result::kInvalidParameter, "invalid parameter");
    Result result = channel->GetMaxPayloadSize(maxPayload, options);
    effective = maxPayload != 0 && maxPayload < chunkSize ? maxPayload : chunkSize;
    return result;
}

Result ResourceControl::Upload(Result& result, const std::shared_ptr<Channel>& channel,
                               const Channel::Options& options, const std::string& localPath,
                               const std::string& remoteName, int location, uint32_t chunkSize, uint8_t ackMode,
                               uint32_t ackTimeoutMs, uint8_t progressSteps, Progress progress)
{
    uint32_t effective = 0;
    result = EffectiveChunkSize(channel, options, chunkSize, effective);
    if (!result.IsOk())
        return result;
    ++mActiveUploads;

    uint32_t done = 0;
    boost::system::error_code ec;
    if (effective == 0)
        result = Result(Result::kInvalidParameter, "invalid chunk size");
    else if (!fs::is_regular_file(localPath, ec))
        result = Result(Result::kError, "local file does not exist or is not a regular file");
    else if (fs::file_size(localPath, ec) > kLargestSize || ec)
        result = Result(Result::kError, "cannot upload a file larger than 4GiB");
    if (result.IsOk())
    {
        const auto total = static_cast<uint32_t>(fs::file_size(localPath, ec));
        std::ifstream file(localPath, std::ios::binary);
        auto read = [&](uint32_t offset, uint32_t length, std::string& chunk) {
            chunk.resize(length);
            file.clear();
            file.seekg(offset);
            file.read(chunk.data(), length);
            return file.good() || static_cast<uint32_t>(file.gcount()) == length;
        };
        if (!file.is_open())
            result = Result(Result::kError, "failed reading local file");
        else
            UploadChunks(result, *channel, options, remoteName, location, total, effective, ackMode, ackTimeoutMs,
                         progressSteps, progress, read, false, localPath, done);
    }
    mHandler->OnUploadDone(result, remoteName, localPath, location, done);
    --mActiveUploads;
    return result;
}

Result ResourceControl::UploadMemory(Result& result, const std::shared_ptr<Channel>& channel,
                                     const Channel::Options& options, const std::vector<uint8_t>& data,
                                     const std::string& remoteName, int, uint32_t chunkSize, uint8_t,
                                     uint32_t ackTimeoutMs, uint8_t, Progress)
{
    constexpr int kLocation = Protobuf::RESOURCE_LOCATION_PRESET;
    uint32_t effective = 0;
    result = EffectiveChunkSize(channel, options, chunkSize, effective);
    if (!result.IsOk())
        return result;
    ++mActiveUploads;
    uint32_t done = 0;
    if (data.empty())
        result = Result(Result::kInvalidParameter, "invalid content");
    else if (data.size() > kLargestSize)
        result = Result(Result::kError, "cannot upload a content larger than 4GiB");
    else if (effective == 0)
        result = Result(Result::kInvalidParameter, "invalid chunk size");
    if (result.IsOk())
    {
        auto read = [&](uint32_t offset, uint32_t length, std::string& chunk) {
            chunk.assign(reinterpret_cast<const char*>(data.data()) + offset, length);
            return true;
        };
        UploadChunks(result, *channel, options, remoteName, kLocation, static_cast<uint32_t>(data.size()),
                     effective, 1, ackTimeoutMs, 0, {}, read, true, {}, done);
    }
    mHandler->OnUploadDone(result, remoteName, {}, kLocation, done);
    --mActiveUploads;
    return result;
}

// ---------------- downloads ----------------

void ResourceControl::CloseOutput(DownloadContext& context, bool commit)
{
    std::lock_guard<std::mutex> lock(context.fileMutex);
    if (!context.output)
        return;
    context.output->close();
    context.output.reset();
    const fs::path partial = IoTable::PartialPath(context.localPath);
    boost::system::error_code ec;
    if (commit)
        fs::rename(partial, context.localPath, ec);
    if (!commit || ec)
        fs::remove(partial, ec);
}

void ResourceControl::RemoveContext(uint32_t contextId)
{
    std::lock_guard<std::mutex> lock(mContextMutex);
    auto it = mContexts.find(contextId);
    if (it != mContexts.end())
    {
        CloseOutput(*it->second, false);
        mContexts.erase(it);
    }
}

Result ResourceControl::StartDownload(Result& result, const std::shared_ptr<Channel>& channel,
                                      const Channel::Options& options, const std::string& remoteName,
                                      const std::string& localPath, std::shared_ptr<std::vector<uint8_t>> destination,
                                      int location, uint32_t chunkSize, Progress progress, uint32_t& contextId)
{
    if (result.IsOk())
    {
        auto context = std::make_shared<DownloadContext>();
        context->channel = channel.get();
        context->options = options;
        context->progress = std::move(progress);
        context->progressSteps = 0;
        context->progressStep = 0;
        context->stepPercent = StepPercent(context->progressSteps);
        context->localPath = localPath;
        context->destination = std::move(destination);
        context->remoteName = remoteName;
        context->chunkSize = chunkSize;
        context->location = location;
        SendFirstRequest(result, *channel, std::move(context), contextId);
    }
    // A start that failed is reported under id 0; the caller keeps the id
    // taken for it, if one was (that context never went into the table).
    if (!result.IsOk())
    {
        mHandler->OnDownloadDone(0, result, remoteName, localPath, 0, 0);
    }
    return result;
}

Result ResourceControl::SendFirstRequest(Result& result, Channel& channel, std::shared_ptr<DownloadContext> context,
                                         uint32_t& contextId)
{
    std::lock_guard<std::mutex> lock(mContextMutex);
    if (mContexts.size() >= kMaxDownloadContexts)
    {
        result = Result(Result::kResourceError, "too many downloads");
        return result;
    }
    contextId = mNextContextId.fetch_add(1);
    context->lastActivityNs = NowNs();
    uint32_t size = context->chunkSize;
    uint32_t messageId = context->messageId;
    {
        std::lock_guard<std::mutex> resource(mResourceMutex);
        result = mResource.Retrieve(channel, context->options, context->remoteName, context->location, 0, size,
                                    Protobuf::RESOURCE_OPTION_FAST, messageId);
    }
    if (result.IsOk())
    {
        if (context->localPath.empty())
            COBWIRE_LOG(kResourceControlCategory, 0, "Sent download request #", messageId, ", memory <- '", context->remoteName,
                        "'", " (type ", LocationName(context->location), ")", ", at 0", " for ", size, " bytes");
        else
            COBWIRE_LOG(kResourceControlCategory, 0, "Sent download request #", messageId, ", '", context->localPath, "' <- '",
                        context->remoteName, "'", " (type ", LocationName(context->location), ")", ", at 0",
                        " for ", size, " bytes");
        mContexts.emplace(contextId, std::move(context));
    }
    return result;
}

Result ResourceControl::Download(Result& result, const std::shared_ptr<Channel>& channel,
                                 const Channel::Options& options, const std::string& remoteName,
                                 const std::string& localPath, int, uint32_t& contextId, uint32_t chunkSize, int,
                                 int, Progress progress)
{
    result = Result();
    contextId = 0;
    const fs::path parent = fs::path(localPath).parent_path();
    boost::system::error_code ec;
    if (!channel)
        result = Result(Result::kInvalidParameter, "invalid parameter");
    else if (localPath.empty())
        result = Result(Result::kInvalidParameter, "invalid local path");
    else if (!parent.empty() && !fs::exists(parent, ec) && (fs::create_directories(parent, ec), ec))
        result = Result(Result::kError, "failed to create directory");
    return StartDownload(result, channel, options, remoteName, localPath, nullptr,
                         Protobuf::RESOURCE_LOCATION_FILESYSTEM, chunkSize, std::move(progress), contextId);
}

Result ResourceControl::DownloadMemory(Result& result, const std::shared_ptr<Channel>& channel,
                                       const Channel::Options& options, const std::string& remoteName,
                                       std::shared_ptr<std::vector<uint8_t>>& destination, int location,
                                       uint32_t& contextId, uint32_t chunkSize, int, int, Progress progress)
{
    result = Result();
    contextId = 0;
    if (!channel || !destination)
        result = Result(Result::kInvalidParameter, "invalid parameter");
    else if (destination->capacity() < chunkSize)
        result = Result(Result::kResourceError, "content size is less than first chunk size");
    return StartDownload(result, channel, options, remoteName, {}, destination, location, chunkSize,
                         std::move(progress), contextId);
}

Protobuf::ResourceResult ResourceControl::OnRetrieveResponse(uint32_t messageId, Protobuf::ResourceResult answer,
                                                             const std::string& content, uint32_t offset,
                                                             uint32_t totalSize)
{
    if (totalSize < offset)
        COBWIRE_LOG(kResourceControlCategory, 3, "Inconsistent offset (", offset, ") and size (", totalSize, ")");
    uint32_t contextId = 0;
    std::shared_ptr<DownloadContext> context;
    {
        std::lock_guard<std::mutex> lock(mContextMutex);
        for (auto& [id, candidate] : mContexts)
            if (candidate->messageId == messageId)
            {
                contextId = id;
                context = candidate;
                break;
            }
    }
    if (!context || context->finished.load())
    {
        mHandler->OnDownloadDone(0, Result(Result::kNotFound, "message is not in table"), {}, {}, 0, 0);
        return Protobuf::RESOURCE_RESULT_SUCCESS;
    }

    const uint64_t before = context->bytesReceived.load();
    const uint64_t received = before + content.size();
    const bool last = static_cast<uint64_t>(offset) + content.size() >= totalSize;
    Result outcome;
    if (answer != Protobuf::RESOURCE_RESULT_SUCCESS)
        outcome = Result(Result::kError, "remote request failed");
    else if (received > totalSize)
        outcome = Result(Result::kInvalidParameter, "chunk passes the announced total");
    else if (!context->localPath.empty())
    {
        std::lock_guard<std::mutex> lock(context->fileMutex);
        if (!context->output)
            context->output = std::make_unique<std::ofstream>(IoTable::PartialPath(context->localPath).string(),
                                                              std::ios::binary | std::ios::trunc);
        context->output->write(content.data(), static_cast<std::streamsize>(content.size()));
        if (!context->output->is_open() || !context->output->flush().good())
        {
            COBWIRE_LOG(kResourceControlCategory, 4, "Errno: ", std::strerror(errno));
            outcome = Result(Result::kError, "failed writing local file");
        }
    }
    else
    {
        auto& vector = *context->destination;
        if (vector.size() + content.size() > vector.capacity())
            outcome = Result(Result::kResourceError, "data vector size is less than total resource size");
        else
            vector.insert(vector.end(), content.begin(), content.end());
        if (outcome.IsOk() && !last && vector.capacity() < totalSize)
        {
            COBWIRE_LOG(kResourceControlCategory, 3, "data vector size is less than total resource size (", vector.capacity(),
                        " < ", totalSize, ")");
            outcome = Result(Result::kResourceError, "data vector size is less than total resource size");
        }
    }

    if (outcome.IsOk() && !last)
    {
        context->bytesReceived = received;
        context->lastActivityNs = NowNs();
        return Protobuf::RESOURCE_RESULT_SUCCESS;
    }
    // The last response must complete the resource: a stream with a gap is
    // not a download.
    if (outcome.IsOk() && received != totalSize)
        outcome = Result(Result::kError, "download incomplete");
    if (context->finished.exchange(true))
        return Protobuf::RESOURCE_RESULT_SUCCESS; // already reported by the collector
    if (outcome.IsOk())
    {
        if (!context->localPath.empty())
        {
            CloseOutput(*context, true);
            boost::system::error_code ec;
            if (!fs::exists(context->localPath, ec))
                outcome = Result(Result::kError, "failed writing local file");
        }
        else
        {
            COBWIRE_LOG(kResourceControlCategory, 0, "Sent download request #", messageId, ", '", context->localPath, "' <- '",
                        context->remoteName, "'", " (type ", LocationName(context->location), ")", ", at ", before,
                        " for ", received, " bytes");
        }
    }
    if (outcome.IsOk())
        mHandler->OnDownloadDone(contextId, outcome, context->remoteName, context->localPath, context->location,
                                 static_cast<uint32_t>(received));
    else
    {
        CloseOutput(*context, false);
        mHandler->OnDownloadDone(contextId, outcome, context->remoteName, context->localPath, 0, 0);
    }
    RemoveContext(contextId);
    return Protobuf::RESOURCE_RESULT_SUCCESS;
}

// ---------------- serving the unit's requests ----------------

Protobuf::ResourceResult ResourceControl::OnListResponse(uint32_t, Protobuf::ResourceResult, const Items&)
{
    return Protobuf::RESOURCE_RESULT_SUCCESS;
}

Protobuf::ResourceResult ResourceControl::OnRemoveResponse(uint32_t messageId, Protobuf::ResourceResult answer)
{
    int32_t code = Result::kError;
    switch (answer)
    {
    case Protobuf::RESOURCE_RESULT_SUCCESS: code = Result::kOk; break;
    case Protobuf::RESOURCE_RESULT_INVALID: code = Result::kInvalidState; break;
    case Protobuf::RESOURCE_RESULT_IO_ERROR: code = Result::kResourceError; break;
    case Protobuf::RESOURCE_RESULT_NOT_FOUND: code = Result::kNotFound; break;
    case Protobuf::RESOURCE_RESULT_NOT_IMPLEMENTED: code = Result::kNotImplemented; break;
    default: break;
    }
    mHandler->OnRemoveDone(messageId, Result(code));
    return Protobuf::RESOURCE_RESULT_SUCCESS;
}

Protobuf::ResourceResult ResourceControl::FillItemInfo(Protobuf::ResourceItemInfo& item, const fs::path& base,
                                                       const fs::path& entry) const
{
    boost::system::error_code ec;
    const fs::file_status status = fs::status(entry, ec);
    uintmax_t size = 0;
    if (!ec && !fs::is_directory(status))
        size = fs::file_size(entry, ec);
    if (ec || !fs::exists(status))
    {
        COBWIRE_LOG(kResourceControlCategory, 3, "Failed to get information on ", entry.string(), ", considering as 'not found'");
        return Protobuf::RESOURCE_RESULT_NOT_FOUND;
    }
    item.set_name(base == entry ? entry.string() : entry.lexically_relative(base).string());
    const fs::perms perms = status.permissions();
    if ((perms & fs::owner_read) != 0)
        item.set_is_readable(true);
    if ((perms & fs::owner_write) != 0)
        item.set_is_writable(true);
    if ((perms & fs::owner_exe) != 0)
        item.set_is_executable(true);
    if (fs::is_directory(status))
    {
        item.set_type(Protobuf::RESOURCE_ITEM_TYPE_DIRECTORY);
        item.set_size(0);
    }
    else
    {
        item.set_type(Protobuf::RESOURCE_ITEM_TYPE_FILE);
        item.set_size(static_cast<int64_t>(size));
    }
    return Protobuf::RESOURCE_RESULT_SUCCESS;
}

Protobuf::ResourceResult ResourceControl::OnListRequest(const std::string& name, Protobuf::ResourceLocation location,
                                                        Items& items)
{
    COBWIRE_LOG(kResourceControlCategory, 0, "List: '", name, "'");
    if (location > mHighestWritableLocation)
        return Protobuf::RESOURCE_RESULT_NOT_IMPLEMENTED;
    const auto path = LocalPath(name, location);
    if (!path)
        return Protobuf::RESOURCE_RESULT_INVALID;
    try
    {
        // A path whose status cannot be read counts as missing.
        boost::system::error_code statusError;
        if (!fs::exists(*path, statusError) || statusError)
        {
            COBWIRE_LOG(kResourceControlCategory, 4, "File does not exist (", path->string(), ")");
            return Protobuf::RESOURCE_RESULT_NOT_FOUND;
        }
        if (fs::is_directory(*path))
        {
            std::vector<fs::path> entries;
            for (const auto& entry : fs::directory_iterator(*path))
                entries.push_back(entry.path());
            std::sort(entries.begin(), entries.end());
            for (const auto& entry : entries)
            {
                Protobuf::ResourceItemInfo item;
                if (FillItemInfo(item, *path, entry) == Protobuf::RESOURCE_RESULT_SUCCESS)
                    items.push_back(std::move(item));
            }
        }
        else
        {
            Protobuf::ResourceItemInfo item;
            if (FillItemInfo(item, *path, *path) == Protobuf::RESOURCE_RESULT_SUCCESS)
                items.push_back(std::move(item));
        }
    }
    catch (const fs::filesystem_error& e)
    {
        COBWIRE_LOG(kResourceControlCategory, 4, "Resource error (", e.code().message(), ")");
        return Protobuf::RESOURCE_RESULT_IO_ERROR;
    }
    return Protobuf::RESOURCE_RESULT_SUCCESS;
}

Protobuf::ResourceResult ResourceControl::OnStoreRequest(const std::string& name,
                                                         Protobuf::ResourceLocation location,
                                                         bool isStartOfResource, const std::string& content,
                                                         uint32_t totalSize)
{
    if (location > mHighestWritableLocation)
        return Protobuf::RESOURCE_RESULT_NOT_IMPLEMENTED;
    const auto path = LocalPath(name, location);
    boost::system::error_code ec;
    if (!path || fs::path(name).lexically_normal() == "." || name.empty() ||
        fs::is_symlink(IoTable::PartialPath(*path), ec) || fs::is_directory(*path, ec))
        return Protobuf::RESOURCE_RESULT_INVALID;
    Protobuf::ResourceResult result = Protobuf::RESOURCE_RESULT_SUCCESS;
    if (isStartOfResource)
    {
        COBWIRE_LOG(kResourceControlCategory, 0, "Storing (uploading): '", name, "'");
        const fs::path parent = path->parent_path();
        if (!parent.empty() && !fs::exists(parent, ec))
        {
            fs::create_directories(parent, ec);
            if (ec)
            {
                COBWIRE_LOG(kResourceControlCategory, 4, "Failed to create directory");
                result = Protobuf::RESOURCE_RESULT_IO_ERROR;
            }
        }
        if (!mStoreFiles.CreateUploadedFile(*path, content, false, totalSize).IsOk())
        {
            COBWIRE_LOG(kResourceControlCategory, 4, "Failed to create file");
            result = Protobuf::RESOURCE_RESULT_IO_ERROR;
        }
    }
    else if (!mStoreFiles.UpdateUploadedFile(*path, content, totalSize).IsOk())
    {
        COBWIRE_LOG(kResourceControlCategory, 4, "Failed to update file");
        result = Protobuf::RESOURCE_RESULT_IO_ERROR;
    }
    return result;
}

Protobuf::ResourceResult ResourceControl::OnRetrieveRequest(Channel& channel, const Channel::Options& options,
                                                            const std::string& name,
                                                            Protobuf::ResourceLocation location, uint32_t offset,
                                                            uint32_t size, uint32_t messageId,
                                                            std::string& content, uint32_t& offsetOut,
                                                            uint32_t& totalSizeOut, RetrieveResponseSender sender)
{
    // The answer cannot carry more than one payload: the peer's size is
    // bounded by it before anything is allocated.
    uint32_t maxPayload = 0;
    if (!channel.GetMaxPayloadSize(maxPayload, options).IsOk() || maxPayload == 0)
        maxPayload = kFallbackChunk;
    content.assign(std::min(size, maxPayload), '\0');
    offsetOut = offset;
    // The handler never answers a fast request: a refused one is answered
    // here, so that the unit does not wait for a stream that never comes.
    auto refuse = [&](Protobuf::ResourceResult result) {
        content.clear();
        if (sender)
        {
            std::string empty;
            sender(channel, options, messageId, result, empty, offset, 0, size);
        }
        return result;
    };
    const auto path = LocalPath(name, location);
    if (!path)
        return refuse(Protobuf::RESOURCE_RESULT_INVALID);
    boost::system::error_code ec;
    const uintmax_t fileSize = fs::file_size(*path, ec);
    if (ec)
    {
        // A missing file among them: nothing can be read.
        COBWIRE_LOG(kResourceControlCategory, 4, "Resource error (", ec.message(), ")");
        return refuse(Protobuf::RESOURCE_RESULT_IO_ERROR);
    }
    if (fileSize > kLargestSize)
    {
        COBWIRE_LOG(kResourceControlCategory, 4, "About to download a file which is larger than 4GiB");
        return refuse(Protobuf::RESOURCE_RESULT_INVALID);
    }
    if (sender)
    {
        COBWIRE_LOG(kResourceControlCategory, 0, "Retrieving (downloading): '", name, "', fast (no acks)");
        content.clear();
        JoinFinishedFastDownloads();
        std::unique_lock<std::mutex> lock(mFastMutex);
        if (mFastDownloads.size() >= kMaxFastDownloads || !mRunning.load())
        {
            lock.unlock();
            return refuse(Protobuf::RESOURCE_RESULT_IO_ERROR);
        }
        auto done = std::make_shared<std::atomic<bool>>(false);
        FastDownload download;
        download.done = done;
        download.thread = std::thread(&ResourceControl::RunFastDownload, this, *path, offset, size, messageId,
                                      std::move(sender), &channel, options, done);
        mFastDownloads.push_back(std::move(download));
        return Protobuf::RESOURCE_RESULT_SUCCESS;
    }
    uint64_t total = 0;
    Protobuf::ResourceResult result = Protobuf::RESOURCE_RESULT_SUCCESS;
    if (offset == 0)
    {
        COBWIRE_LOG(kResourceControlCategory, 0, "Retrieving (downloading): '", name, "', slow (acks)");
        if (!mRetrieveFiles.ReadFile(*path, content, total).IsOk())
        {
            COBWIRE_LOG(kResourceControlCategory, 4, "Failed to create file");
            result = Protobuf::RESOURCE_RESULT_IO_ERROR;
        }
    }
    else if (!mRetrieveFiles.ReadFileAt(*path, offset, content, total).IsOk())
    {
        COBWIRE_LOG(kResourceControlCategory, 4, "Failed to update file");
        result = Protobuf::RESOURCE_RESULT_IO_ERROR;
    }
    if (result != Protobuf::RESOURCE_RESULT_SUCCESS)
        content.clear();
    totalSizeOut = static_cast<uint32_t>(total);
    return result;
}

void ResourceControl::RunFastDownload(fs::path path, uint32_t offset, uint32_t size, uint32_t messageId,
                                      RetrieveResponseSender sender, Channel* channel, Channel::Options options,
                                      std::shared_ptr<std::atomic<bool>> done)
{
    SetCurrentThreadName("cbw.rc.dl");
    COBWIRE_LOG(kResourceControlCategory, 0, "Starting fast download thread (MID ", messageId, ")");
    uint32_t maxPayload = 0;
    if (path.empty() || channel == nullptr || !sender)
        COBWIRE_LOG(kResourceControlCategory, 4, "Invalid parameter(s) when creating thread");
    else if (!channel->GetMaxPayloadSize(maxPayload, options).IsOk() || maxPayload == 0)
        COBWIRE_LOG(kResourceControlCategory, 4, "Failed to get payload max size");
    else
    {
        // Each stream reads through a table of its own: fast reads of the same
        // file at the same time must not close each other's file.
        IoTable files(1);
        uint64_t current = offset;
        std::string buffer;
        // Each answer must fit one frame of the peer as well as ours: a piece
        // leaves room for the answer's own fields and is no larger than the
        // piece the peer asked for (it knows its frames; 0 leaves it open).
        uint32_t piece = maxPayload > kRetrieveAnswerEnvelope ? maxPayload - kRetrieveAnswerEnvelope : 1;
        if (size != 0)
            piece = std::min(piece, size);
        // Not stopped by the destructor: it waits until the file is sent or
        // the stream fails, so that the unit never gets half a file.
        for (;;)
        {
            buffer.assign(piece, '\0');
            uint64_t total = 0;
            const Result read = current == 0 ? files.ReadFile(path, buffer, total)
                                             : files.ReadFileAt(path, current, buffer, total);
            if (!read.IsOk())
            {
                COBWIRE_LOG(kResourceControlCategory, 4, current == 0 ? "Failed to create file" : "Failed to update file");
                COBWIRE_LOG(kResourceControlCategory, 0, "Stopping fast download, I/O error");
                buffer.clear();
                sender(*channel, options, messageId, Protobuf::RESOURCE_RESULT_IO_ERROR, buffer,
                       static_cast<uint32_t>(current), static_cast<uint32_t>(total), size);
                break;
            }
            const Result sent = sender(*channel, options, messageId, Protobuf::RESOURCE_RESULT_SUCCESS, buffer,
                                       static_cast<uint32_t>(current), static_cast<uint32_t>(total), size);
            COBWIRE_LOG(kResourceControlCategory, 0, "Sent fast download chunk (", current, " -(+", buffer.size(), ")-> ",
                        current + buffer.size(), " / ", total, ")");
            current += buffer.size();
            if (!sent.IsOk() || current >= total || buffer.empty())
                break;
        }
    }
    COBWIRE_LOG(kResourceControlCategory, 0, "Done with fast download thread (MID ", messageId, ")");
    done->store(true);
}

void ResourceControl::JoinFinishedFastDownloads()
{
    std::vector<std::thread> finished;
    {
        std::lock_guard<std::mutex> lock(mFastMutex);
        for (auto it = mFastDownloads.begin(); it != mFastDownloads.end();)
        {
            if (it->done->load())
            {
                finished.push_back(std::move(it->thread));
                it = mFastDownloads.erase(it);
            }
            else
            {
                ++it;
            }
        }
    }
    for (auto& thread : finished)
        if (thread.joinable())
            thread.join();
}

Protobuf::ResourceResult ResourceControl::OnRemoveRequest(const std::string& name,
                                                          Protobuf::ResourceLocation location)
{
    COBWIRE_LOG(kResourceControlCategory, 0, "Removing: '", name, "'");
    if (location > mHighestWritableLocation)
        return Protobuf::RESOURCE_RESULT_NOT_IMPLEMENTED;
    const auto path = LocalPath(name, location);
    if (!path || name.empty() || fs::path(name).lexically_normal() == ".")
        return Protobuf::RESOURCE_RESULT_INVALID;
    boost::system::error_code ec;
    if (!fs::exists(fs::symlink_status(*path, ec)))
    {
        COBWIRE_LOG(kResourceControlCategory, 4, "File does not exist (", path->string(), ")");
        return Protobuf::RESOURCE_RESULT_IO_ERROR;
    }
    mStoreFiles.DropFile(*path);
    mRetrieveFiles.CloseFile(*path);
    if (!fs::remove(*path, ec) || ec)
    {
        if (ec)
            COBWIRE_LOG(kResourceControlCategory, 4, "Resource error (", ec.message(), ")");
        COBWIRE_LOG(kResourceControlCategory, 4, "Failed removing file (", path->string(), ")");
        return Protobuf::RESOURCE_RESULT_IO_ERROR;
    }
    return Protobuf::RESOURCE_RESULT_SUCCESS;
}

} // namespace Korvane::Cobwire
