#include "cobwire/testsupport/MemoryComm.h"

#include <chrono>

#include "cobwire/Frame.h"

namespace Korvane::Cobwire::Testing {

namespace {
template <typename Predicate>
bool WaitFor(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, int64_t timeoutMs, Predicate pred)
{
    if (timeoutMs < 0)
    {
        cv.wait(lock, pred);
        return true;
    }
    return cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), pred);
}
} // namespace

MemoryComm::Pair MemoryComm::CreatePair(uint32_t maxPayload, size_t inboxCapacity)
{
    auto a = std::make_shared<MemoryComm>(maxPayload, inboxCapacity);
    auto b = std::make_shared<MemoryComm>(maxPayload, inboxCapacity);
    a->mPeer = b;
    b->mPeer = a;
    return {a, b};
}

MemoryComm::MemoryComm(uint32_t maxPayload, size_t inboxCapacity) : IComm(maxPayload), mCapacity(inboxCapacity)
{
    mName = "MEM";
}

MemoryComm::~MemoryComm() { Close(); }

Result MemoryComm::Open(int32_t role, bool resumeNow, uint32_t timeoutMs)
{
    if (role != kRoleServer && role != kRoleClient)
        return Result(Result::kInvalidState);
    if (resumeNow && role == kRoleClient)
        return Resume(static_cast<int32_t>(timeoutMs));
    return Result();
}

Result MemoryComm::Close()
{
    {
        std::lock_guard<std::mutex> lock(mInboxLock);
        mConnected = false;
        mClosed = true;
    }
    mInboxChanged.notify_all();
    return Result();
}

bool MemoryComm::IsConnected()
{
    std::lock_guard<std::mutex> lock(mInboxLock);
    return mConnected && !mPeer.expired();
}

bool MemoryComm::IsExpired() { return mPeer.expired(); }

bool MemoryComm::Deliver(Frame frame, int32_t timeoutMs)
{
    std::unique_lock<std::mutex> lock(mInboxLock);
    if (!WaitFor(mInboxChanged, lock, timeoutMs, [this] { return mInbox.size() < mCapacity || mClosed; }) ||
        mClosed)
        return false;
    mInbox.push_back(std::move(frame));
    lock.unlock();
    mInboxChanged.notify_all();
    return true;
}

Result MemoryComm::Send(Buffer& buffer, int32_t timeoutMs)
{
    const uint32_t trailer = buffer.HasTrailer() ? 1 : 0;
    if (buffer.GetSize() > mMaxPayloadSize || buffer.GetSize() + trailer > mMaxPayloadSize)
        return Result(Result::kInvalidParameter);
    std::shared_ptr<MemoryComm> peer = mPeer.lock();
    if (!peer || !IsConnected())
        return Result(Result::kCommunicationError, "not connected");

    const uint32_t frameSize = WriteFrame(buffer, 0);
    if (frameSize == 0)
        return Result(Result::kInvalidParameter);
    Frame frame(buffer.Data(), buffer.Data() + frameSize);
    {
        std::lock_guard<std::mutex> lock(mTapLock);
        if (mTap)
            mTap(frame);
    }
    if (!peer->Deliver(std::move(frame), timeoutMs))
        return Result(Result::kCommunicationTimeout);
    return Result();
}

Result MemoryComm::Receive(Buffer& buffer, uint32_t timeoutMs)
{
    Frame frame;
    {
        std::unique_lock<std::mutex> lock(mInboxLock);
        const int64_t wait = timeoutMs == 0xFFFFFFFFu ? -1 : int64_t{timeoutMs};
        if (!WaitFor(mInboxChanged, lock, wait, [this] { return !mInbox.empty() || mClosed; }) || mInbox.empty())
            return Result(Result::kCommunicationTimeout);
        frame = std::move(mInbox.front());
        mInbox.pop_front();
    }
    mInboxChanged.notify_all();

    FrameHeader header;
    Result result = ReadFrame(frame.data(), frame.size(), buffer, &header);
    if (result.Is(Result::kIncompatibleVersion))
    {
        Notify(EventComm(this, header.version));
        return result;
    }
    if (result.IsOk() && buffer.HasTrailer() && buffer.GetSignalFlag())
        Notify(EventComm(this, static_cast<int32_t>(EventComm::kSignalFlag)));
    return result;
}

Result MemoryComm::Pause(uint32_t)
{
    {
        std::lock_guard<std::mutex> lock(mInboxLock);
        mConnected = false;
    }
    Notify(EventComm(this, static_cast<int32_t>(EventComm::kDisconnected)));
    return Result();
}

Result MemoryComm::Resume(int32_t)
{
    {
        std::lock_guard<std::mutex> lock(mInboxLock);
        mConnected = true;
        mClosed = false;
    }
    Notify(EventComm(this, static_cast<int32_t>(EventComm::kConnected)));
    return Result();
}

Result MemoryComm::WaitTxEmpty(uint32_t) { return Result(); }

bool MemoryComm::InjectFrame(Frame bytes) { return Deliver(std::move(bytes), 0); }

void MemoryComm::SetFrameTap(std::function<void(const Frame&)> tap)
{
    std::lock_guard<std::mutex> lock(mTapLock);
    mTap = std::move(tap);
}

size_t MemoryComm::InboxCount() const
{
    std::lock_guard<std::mutex> lock(mInboxLock);
    return mInbox.size();
}

} // namespace Korvane::Cobwire::Testing
