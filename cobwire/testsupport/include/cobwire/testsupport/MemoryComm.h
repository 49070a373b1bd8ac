#pragma once
// In-memory transport for tests: two connected ends exchange complete frame
// bytes (header, payload, trailer) through bounded inboxes, so everything
// above the transport (channel, protocols, dispatcher, handlers) runs as it
// would over a real link. Raw bytes can be injected to play a broken or
// hostile peer, and a tap sees every frame an end sends.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "cobwire/IComm.h"

namespace Korvane::Cobwire::Testing {

class MemoryComm : public IComm
{
public:
    static constexpr uint32_t kDefaultMaxPayload = 4096 - 5;
    static constexpr size_t kDefaultInboxCapacity = 1024;

    using Frame = std::vector<uint8_t>;
    using Pair = std::pair<std::shared_ptr<MemoryComm>, std::shared_ptr<MemoryComm>>;

    // Two ends connected to each other, both up.
    static Pair CreatePair(uint32_t maxPayload = kDefaultMaxPayload, size_t inboxCapacity = kDefaultInboxCapacity);

    // One end without peer (use CreatePair to connect ends).
    MemoryComm(uint32_t maxPayload, size_t inboxCapacity);
    ~MemoryComm() override;

    Result Open(int32_t role, bool resumeNow, uint32_t timeoutMs) override;
    Result Close() override;
    bool IsConnected() override;
    bool IsExpired() override;
    // Writes the frame and puts its bytes into the peer's inbox, waiting at
    // most timeoutMs for room (a negative time-out waits without limit).
    Result Send(Buffer& buffer, int32_t timeoutMs) override;
    // Takes the next frame of this end's inbox and decodes it with the frame
    // checks of the library.
    Result Receive(Buffer& buffer, uint32_t timeoutMs) override;
    Result Pause(uint32_t timeoutMs) override;
    Result Resume(int32_t timeoutMs) override;
    Result WaitTxEmpty(uint32_t timeoutMs) override;

    // Queues bytes in this end's inbox as if the peer had sent them; false
    // when the inbox is full.
    bool InjectFrame(Frame bytes);
    // Called on the sending thread with the bytes of every frame sent.
    void SetFrameTap(std::function<void(const Frame&)> tap);
    size_t InboxCount() const;

private:
    bool Deliver(Frame frame, int32_t timeoutMs);

    std::weak_ptr<MemoryComm> mPeer;
    mutable std::mutex mInboxLock;
    std::condition_variable mInboxChanged;
    std::deque<Frame> mInbox;
    size_t mCapacity;
    bool mConnected = true;
    bool mClosed = false;
    std::mutex mTapLock;
    std::function<void(const Frame&)> mTap;
};

} // namespace Korvane::Cobwire::Testing
