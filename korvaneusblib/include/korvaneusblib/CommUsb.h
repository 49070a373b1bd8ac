#pragma once
// Transport of the device protocol over one USB bulk interface. Client role
// (host): a transmit thread sends queued frames, or a poll frame when nothing
// is queued, at least 2000 us apart; a receive thread reads bulk IN chunks,
// reassembles frames and queues them for Receive. The receive queue is
// bounded: while it is full the receive thread stops reading, so a unit that
// floods frames cannot exhaust memory. Server role (device side): header
// writing and parsing around three callbacks the embedding supplies.
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "cobwire/IComm.h"
#include "cobwire/Semaphore.h"
#include "korvaneusblib/DeviceManager.h"

namespace Korvane::Cobwire {

class CommUsb : public IComm, public USB::IDeviceManager::ManagerListener
{
public:
    using FrameFunction = std::function<Result(Buffer&)>;
    using ServerOpen = std::function<Result(const uint8_t* parameters, uint32_t maxPacketSize, FrameFunction emptyFrame,
                                            FrameFunction keepaliveInsert)>;
    using ServerTransfer = std::function<Result(Buffer&, int32_t timeoutMs)>;

    static constexpr size_t kRxQueueLimit = 32;
    // Longest single sleep of Receive while it waits for a frame.
    static constexpr uint32_t kReceiveBackstopMs = 100;
    static constexpr uint8_t kFlagPoll = 0x80;
    static constexpr uint8_t kFlagKeepalive = 0x40;

    CommUsb(int32_t productId, std::weak_ptr<USB::BulkInterface> bulkInterface, uint32_t inPacketMaxSize,
            uint64_t txFifoSize, int32_t rxTimeoutMs);
    ~CommUsb() override;

    Result Open(int32_t role, bool resumeNow, uint32_t timeoutMs) override;
    Result Close() override;
    bool IsConnected() override { return mConnected.load(); }
    bool IsExpired() override;
    Result Send(Buffer& buffer, int32_t timeoutMs) override;
    Result Receive(Buffer& buffer, uint32_t timeoutMs) override;
    Result Pause(uint32_t timeoutMs) override;
    Result Resume(int32_t timeoutMs) override;
    Result WaitTxEmpty(uint32_t timeoutMs) override;

    void OnUsbDeviceEvent(USB::IDeviceManager* manager, const USB::UniqueDeviceIdentifier& identifier,
                          bool arrived) override;

    // Server role: the device-side USB function.
    void SetServerCallbacks(ServerOpen open, ServerTransfer receive, ServerTransfer send);
    void SetServerParameters(const uint8_t (&parameters)[16]);

    size_t GetRxQueueSize();
    int32_t GetProductId() const { return mProductId; }
    bool AreThreadsAlive() const { return mRxThreadAlive.load() || mTxThreadAlive.load(); }

    std::atomic<int32_t> mRxTimeoutMs;
    std::atomic<uint32_t> mTxWaitMaxMs{16};

private:
    void TxThread();
    void RxThread();
    Result ReadChunk(USB::BulkInterface& bulk, Buffer& chunk, bool first, int32_t timeoutMs);
    // Whether anyone but this transport's own threads still holds the
    // interface that `bulk` (one of those threads' references) points to.
    bool IsBulkOwnedElsewhere(const std::shared_ptr<USB::BulkInterface>& bulk) const;
    Result KeepaliveSign();
    Result KeepaliveCheck(uint32_t limitMs);
    void StopThreads();
    static int64_t NowNs();

    std::atomic<bool> mConnected{false};
    std::atomic<bool> mRxThreadAlive{false};
    std::atomic<bool> mTxThreadAlive{false};
    int32_t mProductId;
    std::atomic<int32_t> mRole{2};
    std::weak_ptr<USB::BulkInterface> mBulkInterface;
    // The strong references to the interface that the transmit and receive
    // threads hold while they run.
    std::atomic<long> mThreadBulkRefs{0};
    uint8_t mServerParameters[16] = {};
    ServerOpen mServerOpen;
    ServerTransfer mServerReceive;
    ServerTransfer mServerSend;
    std::atomic<int64_t> mLastKeepaliveNs{0};
    std::atomic<int64_t> mLastKeepaliveRequestNs{0};
    std::atomic<bool> mKeepalivePending{false};
    std::thread mRxThread;
    std::atomic<bool> mRxRunning{true};
    std::deque<Buffer> mRxFifo;
    std::mutex mRxMutex;
    Semaphore mRxSemaphore;
    Semaphore mRxSpace;
    std::thread mTxThread;
    std::atomic<bool> mTxRunning{true};
    uint64_t mTxFifoSize;
    std::mutex mTxMutex;
    Semaphore mTxWake;
    Semaphore mTxSpace;
    uint32_t mMinOutGapUs = 2000;
    uint32_t mTxWaitMinMs = 2;
    int64_t mNextOutNs;
    // Serialises Close, Pause and Resume from different threads.
    std::recursive_mutex mControlMutex;
};

} // namespace Korvane::Cobwire
