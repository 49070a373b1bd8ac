#pragma once
// The abstract transport of the device protocol: moves whole frames between
// this side and the peer, and tells listeners when the link comes up, goes
// down, meets a frame of another header version or a trailer with its signal
// flag set. Transports are held by shared ownership; channels keep only a
// weak reference.
#include <atomic>
#include <cstdint>
#include <string>

#include "cobwire/Buffer.h"
#include "cobwire/BufferPriorityQueue.h"
#include "cobwire/EventSource.h"
#include "cobwire/Result.h"

namespace Korvane::Cobwire {

class IComm;

struct EventComm
{
    enum Kind : int32_t
    {
        kConnected = 0,
        kDisconnected = 1,
        kBadVersion = 2,
        kSignalFlag = 3,
    };

    EventComm(IComm* source, int32_t kind) : mSource(source), mKind(kind) {}
    EventComm(IComm* source, uint8_t version) : mSource(source), mKind(kBadVersion), mHasVersion(true), mVersion(version) {}
    virtual ~EventComm() = default;

    IComm* mSource = nullptr;
    int32_t mKind = kConnected;
    bool mHasVersion = false;
    uint8_t mVersion = 0;
};

class IComm : public EventSource<EventComm>
{
public:
    static constexpr uint32_t kHeaderSize = 5;
    static constexpr int32_t kRoleServer = 1;
    static constexpr int32_t kRoleClient = 2;

    // maxPayloadSize: largest frame minus the 5-byte header. Throws
    // std::domain_error for 0, as Buffer does.
    explicit IComm(uint32_t maxPayloadSize);
    ~IComm() override = default;
    IComm(const IComm&) = delete;
    IComm& operator=(const IComm&) = delete;

    // role 1 server (device side) or 2 client (host side); another role gives
    // kInvalidState. With resumeNow the client role resumes at once.
    virtual Result Open(int32_t role, bool resumeNow, uint32_t timeoutMs) = 0;
    virtual Result Close() = 0;
    virtual bool IsConnected() = 0;
    virtual bool IsExpired() = 0;
    // kInvalidParameter when the payload exceeds the maximum payload,
    // kCommunicationTimeout when there was no room within the time-out.
    virtual Result Send(Buffer& buffer, int32_t timeoutMs) = 0;
    // Fills buffer with the next frame; kCommunicationTimeout when none came.
    virtual Result Receive(Buffer& buffer, uint32_t timeoutMs) = 0;
    virtual Result Pause(uint32_t timeoutMs) = 0;
    virtual Result Resume(int32_t timeoutMs) = 0;
    // Both 0 (keepalive off) or both non-zero; otherwise kInvalidParameter and
    // nothing changes.
    virtual Result SetKeepalive(uint32_t count, uint32_t periodMs);
    virtual Result WaitTxEmpty(uint32_t timeoutMs) = 0;

    uint32_t GetHeaderSize() const { return mHeaderSize; }
    uint32_t GetMaxPayloadSize() const { return mMaxPayloadSize; }
    const Buffer& GetTemplateBuffer() const { return mTemplateBuffer; }
    const std::string& GetName() const { return mName; }
    uint32_t GetKeepaliveCount() const { return mKeepaliveCount.load(); }
    uint32_t GetKeepalivePeriodMs() const { return mKeepalivePeriodMs.load(); }

protected:
    Buffer mTemplateBuffer;
    BufferPriorityQueue<unsigned char> mTxQueue;
    uint32_t mHeaderSize = kHeaderSize;
    uint32_t mMaxPayloadSize;
    std::string mName;
    // Read by the transports' threads while SetKeepalive may change them.
    std::atomic<uint32_t> mKeepaliveCount{30};
    std::atomic<uint32_t> mKeepalivePeriodMs{2000};
};

} // namespace Korvane::Cobwire
