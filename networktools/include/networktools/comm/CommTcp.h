#pragma once
// Transport of the device protocol over one TCP connection to a unit (client
// role). Frames travel back to back on the stream: 5-byte header, then
// exactly the number of bytes its length gives. A transmit thread
// "cbw.tcp.tx" and a receive thread "cbw.tcp.rx" move the frames through two
// bounded queues; the unit asks for keepalive answers with bit 7 of the
// header's flags byte and gets them in bit 6 of the next frame sent (an empty
// type-1 frame when nothing else is queued). Any data from the unit is a sign
// of life; when none has come for period x 30 ms the link is closed.
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "cobwire/IComm.h"
#include "cobwire/Semaphore.h"
#include "networktools/socket/SocketTcp.h"

namespace Korvane::Cobwire {

class CommTcp : public IComm
{
public:
    static constexpr uint32_t kQueueLimit = 32;
    static constexpr uint32_t kHeaderReadTimeoutMs = 100;
    static constexpr uint32_t kPayloadReadTimeoutMs = 10000;
    static constexpr uint32_t kFrameWriteTimeoutMs = 10000;
    static constexpr uint8_t kFlagKeepaliveRequest = 0x80;
    static constexpr uint8_t kFlagKeepaliveResponse = 0x40;

    // Throws std::invalid_argument ("inPacketMaxSize < kCobwireTcpHeaderSize",
    // "invalid IP address", "invalid TCP port"), std::domain_error ("invalid
    // max payload size") for a packet size of exactly 5, std::system_error
    // when a thread cannot start.
    CommTcp(const std::string& address, uint16_t port, uint32_t inPacketMaxSize);
    ~CommTcp() override;

    Result Open(int32_t role, bool resumeNow, uint32_t timeoutMs) override;
    Result Close() override;
    bool IsConnected() override;
    bool IsExpired() override;
    Result Send(Buffer& buffer, int32_t timeoutMs) override;
    Result Receive(Buffer& buffer, uint32_t timeoutMs) override;
    Result Pause(uint32_t timeoutMs) override;
    Result Resume(int32_t timeoutMs) override;
    Result WaitTxEmpty(uint32_t timeoutMs) override;

    // Longest time between two signs of life since the last connect, in ms.
    uint32_t GetWorstKeepaliveGapMs() const { return mWorstKeepaliveGapMs.load(); }

private:
    struct Worker
    {
        std::thread mThread;
        std::atomic<int32_t> mState{1}; // 0 run, 1 paused, 2 stop
        std::atomic<bool> mAlive{false};
        std::deque<Buffer> mQueue;
        std::recursive_mutex mMutex;
        Semaphore mData;
        Semaphore mSpace;
        Semaphore mWake;
    };

    void TxThread();
    void RxThread();
    void TxPass(Buffer& work);
    void RxPass(Buffer& work);
    bool ShouldRun(const Worker& worker, bool isRx) const;
    // The connection to use for this pass and its generation, or empty
    // after a 10 ms wait.
    std::shared_ptr<net::SocketTcpConnection> WaitForConnection(Worker& worker, uint64_t& generation);
    bool IsCurrent(uint64_t generation) const { return mConnectionGeneration.load() == generation; }
    Result Connect(uint32_t timeoutMs);
    // Closes the link; with a generation, only while that connection is
    // still the current one.
    Result CloseLink(std::optional<uint64_t> generation);
    // Ends the link after a failure a pass saw on the connection of the
    // given generation; a connection replaced meanwhile is left alone.
    void Disconnect(uint64_t generation);
    Result RecordKeepaliveSign();
    Result CheckKeepalive();
    uint32_t KeepaliveLimitMs() const;
    static int64_t NowNs();

    std::string mAddress;
    uint16_t mPort;
    net::SocketTcp mSocket;
    // Held while a connect hands out a new connection and while a close
    // tests the generation and shuts the socket, so that a pass closing an
    // outdated link can never shut the connection that replaced it.
    std::mutex mLinkMutex;
    std::mutex mConnectionMutex;
    std::shared_ptr<net::SocketTcpConnection> mConnection;
    std::atomic<uint32_t> mWorstKeepaliveGapMs{0};
    std::atomic<int32_t> mRole{0};
    std::atomic<bool> mOpened{false};
    std::atomic<bool> mConnected{false};
    std::atomic<bool> mConnecting{false};
    std::atomic<int64_t> mLastKeepaliveNs{0};
    // The keepalive limit is the keepalive period times this.
    const int32_t mKeepaliveMultiplier = 30;
    std::atomic<bool> mKeepalivePending{false};
    // Bytes of a header that arrived in pieces, kept across receive passes
    // (receive thread only).
    uint32_t mHeaderBytes = 0;
    uint64_t mHeaderGeneration = 0;
    // Raised by every successful connect, so that bytes of an old stream are
    // never taken for the start of a header on a new one.
    std::atomic<uint64_t> mConnectionGeneration{0};
    // Raised by Resume when it empties the transmit queue (under mTx.mMutex),
    // so that a frame taken before is not put back into the new session.
    uint64_t mTxQueueSession = 0;
    // Destroyed first, after the destructor joined their threads; the
    // connection goes after them, then the socket endpoint.
    Worker mRx;
    Worker mTx;
};

} // namespace Korvane::Cobwire
