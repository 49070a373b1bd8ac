#include "korvaneusblib/CommUsb.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <stdexcept>
#include <vector>

#include "basictools/SystemTools.h"
#include "cobwire/Frame.h"
#include "cobwire/Log.h"

namespace Korvane::Cobwire {

namespace {
constexpr const char* kCategory = "cobwire.comm.usb";
constexpr const char* kCategoryNoPayload = "cobwire.comm.usb.nopayload";
constexpr const char* kCategoryKeepalive = "cobwire.comm.usb.ll.keepalive";

uint32_t MaxPayloadChecked(uint32_t inPacketMaxSize)
{
    if (inPacketMaxSize < kCobwireUsbInHeaderSize)
        throw std::invalid_argument("inPacketMaxSize < kCobwireUsbInHeaderSize");
    return inPacketMaxSize - kCobwireUsbInHeaderSize;
}

bool IsFatal(USB::UsbStatus s)
{
    return s == USB::kUsbInvalidDevice || s == USB::kUsbNotFound || s == USB::kUsbResourceInUse ||
           s == USB::kUsbDeviceBusy || s == USB::kUsbDeviceInUse;
}

// The bulk interfaces in use and, per interface, its transports with their
// "threads running" flag.
struct Registry
{
    std::mutex mutex;
    std::map<std::weak_ptr<USB::BulkInterface>, std::vector<std::pair<CommUsb*, bool>>,
             std::owner_less<std::weak_ptr<USB::BulkInterface>>>
        entries;
};
Registry& GetRegistry()
{
    static Registry registry;
    return registry;
}

void SetRegistryFlag(const std::weak_ptr<USB::BulkInterface>& bulk, CommUsb* comm, bool running)
{
    Registry& r = GetRegistry();
    std::lock_guard<std::mutex> lock(r.mutex);
    for (auto& entry : r.entries[bulk])
        if (entry.first == comm)
            entry.second = running;
}
} // namespace

int64_t CommUsb::NowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

CommUsb::CommUsb(int32_t productId, std::weak_ptr<USB::BulkInterface> bulkInterface, uint32_t inPacketMaxSize,
                 uint64_t txFifoSize, int32_t rxTimeoutMs)
    : IComm(MaxPayloadChecked(inPacketMaxSize)), mRxTimeoutMs(rxTimeoutMs), mProductId(productId),
      mBulkInterface(std::move(bulkInterface)), mTxFifoSize(txFifoSize), mNextOutNs(NowNs())
{
    mName = "USB";
    COBWIRE_LOG(kCategory, 0, "Max packet size is ", inPacketMaxSize);
    COBWIRE_LOG(kCategory, 0, "TX FIFO size is ", txFifoSize);
    COBWIRE_LOG(kCategory, 0, "Creating USB connection (client = host) to 0x", std::hex, productId);
    Registry& r = GetRegistry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.entries[mBulkInterface].emplace_back(this, false);
}

CommUsb::~CommUsb()
{
    COBWIRE_LOG(kCategory, 0, "About to destroy the USB communication");
    Close();
    {
        Registry& r = GetRegistry();
        std::lock_guard<std::mutex> lock(r.mutex);
        auto it = r.entries.find(mBulkInterface);
        if (it == r.entries.end())
            COBWIRE_LOG(kCategory, 4, "Threads consistency: not able to find bulk interface in internal monitoring data!");
        else
            std::erase_if(it->second, [this](const auto& entry) { return entry.first == this; });
        std::erase_if(r.entries, [](const auto& entry) { return entry.second.empty(); });
    }
    COBWIRE_LOG(kCategory, 0, "The USB connection has been destroyed");
}

void CommUsb::SetServerCallbacks(ServerOpen open, ServerTransfer receive, ServerTransfer send)
{
    mServerOpen = std::move(open);
    mServerReceive = std::move(receive);
    mServerSend = std::move(send);
}

void CommUsb::SetServerParameters(const uint8_t (&parameters)[16]) { std::memcpy(mServerParameters, parameters, 16); }

Result CommUsb::Open(int32_t role, bool resumeNow, uint32_t timeoutMs)
{
    mRole = role;
    if (role == kRoleClient)
    {
        COBWIRE_LOG(kCategory, 0, "About to open the USB communication");
        if (resumeNow)
            return Resume(static_cast<int32_t>(timeoutMs));
        COBWIRE_LOG(kCategory, 0, "The USB communication is now opened");
        return Result();
    }
    if (role != kRoleServer)
        return Result(Result::kInvalidState, "open, invalid role");
    COBWIRE_LOG(kCategory, 0, "About to open the USB communication");
    mKeepalivePending = true;
    mLastKeepaliveRequestNs = NowNs();
    if (!mServerOpen)
    {
        COBWIRE_LOG(kCategory, 4, "Failed to open USB server (no low level callback)!");
        return Result(Result::kCommunicationError);
    }
    FrameFunction emptyFrame = [](Buffer& b) {
        uint8_t* h = b.Data();
        h[0] = 0x10;
        h[1] = h[2] = h[3] = h[4] = 0;
        b.SetSize(0);
        return Result();
    };
    FrameFunction keepaliveInsert = [this](Buffer& b) {
        if (mKeepalivePending.exchange(false))
            b.Data()[4] = (b.Data()[4] & 0x20) != 0 ? 0x60 : 0x40;
        return Result();
    };
    Result r = mServerOpen(mServerParameters, mMaxPayloadSize + kCobwireUsbInHeaderSize, emptyFrame, keepaliveInsert);
    if (r.IsOk())
        COBWIRE_LOG(kCategory, 0, "The USB communication is now opened");
    else
        COBWIRE_LOG(kCategory, 4, "Failed to open USB server!");
    return r;
}

Result CommUsb::Close()
{
    COBWIRE_LOG(kCategory, 0, "About to close the USB connection");
    Pause(0);
    mKeepalivePending = true;
    COBWIRE_LOG(kCategory, 0, "The USB connection has been closed");
    return Result();
}

bool CommUsb::IsExpired()
{
    return mBulkInterface.expired();
}

Result CommUsb::Send(Buffer& buffer, int32_t timeoutMs)
{
    const int32_t role = mRole.load();
    if (role == kRoleServer)
    {
        if (!mServerSend)
            return Result();
        uint8_t flags = 0;
        if (mKeepalivePending.exchange(false))
            flags = kFlagKeepalive;
        else if (buffer.GetSize() == 0 && !(buffer.HasTrailer() && buffer.GetSignalFlag()))
            return Result();
        if (WriteFrame(buffer, flags) == 0)
            return Result(Result::kInvalidParameter);
        Result r = mServerSend(buffer, timeoutMs);
        COBWIRE_LOG(buffer.GetSize() != 0 ? kCategory : kCategoryNoPayload, 0, "USB (", mName, ") | Server | Tx >>> ",
                    buffer);
        return r;
    }
    if (role != kRoleClient)
        return Result(Result::kInvalidState, "send, invalid role");
    if (buffer.GetSize() > mMaxPayloadSize)
        return Result(Result::kInvalidParameter);
    if (!mTxThreadAlive.load() || !mConnected.load())
        return Result(Result::kInvalidState);
    size_t count = 0;
    {
        std::lock_guard<std::mutex> lock(mTxMutex);
        count = mTxQueue.Count();
    }
    if (count >= mTxFifoSize)
    {
        // 0 does not wait; any other time-out is taken unsigned, so -1 waits
        // for room as long as the link lives (a pause wakes the wait).
        if (timeoutMs == 0 || !mTxSpace.Wait(static_cast<uint32_t>(timeoutMs)))
            return Result(Result::kCommunicationTimeout);
    }
    else
    {
        // The room signals of frames taken while the queue had room are
        // spent: a sender that meets a full queue later waits for room made
        // after it.
        mTxSpace.Wait(0);
    }
    if (!mConnected.load() || !mTxRunning.load())
    {
        // The link is going: hand the wake-up (the transmit thread's last
        // one, say) on to the next sender waiting for room.
        mTxSpace.Signal();
        return Result(Result::kInvalidState);
    }
    {
        std::lock_guard<std::mutex> lock(mTxMutex);
        mTxQueue.Push(buffer);
    }
    mTxWake.Signal();
    return Result();
}

Result CommUsb::Receive(Buffer& buffer, uint32_t timeoutMs)
{
    const int32_t role = mRole.load();
    if (role == kRoleServer)
    {
        if (!mServerReceive)
            return Result();
        buffer.SetSize(0);
        Result r = mServerReceive(buffer, static_cast<int32_t>(timeoutMs));
        if (!r.IsOk())
            return r;
        const FrameHeader header = ReadFrameHeader(buffer.Data());
        if (header.length > mMaxPayloadSize + 1)
            return Result(Result::kCommunicationError);
        // The device side checks only the version (below) and the keepalive
        // bit: every packet type and a full payload with its trailer are taken.
        ReadFrame(buffer.Data(), kCobwireUsbInHeaderSize + header.length, buffer, nullptr, false);
        COBWIRE_LOG(header.length != 0 ? kCategory : kCategoryNoPayload, 0, "USB (", mName, ") | Server | Rx <<< ",
                    buffer);
        // Whatever the frame is, a keepalive period after the last request
        // the next frame sent asks for one again.
        const int64_t now = NowNs();
        if (now - mLastKeepaliveRequestNs.load() >= int64_t{GetKeepalivePeriodMs()} * 1000000)
        {
            mLastKeepaliveRequestNs = now;
            mKeepalivePending = true;
        }
        if (header.version != kFrameVersion)
        {
            COBWIRE_LOG(kCategory, 0, "Notifying bad version to listeners");
            Notify(EventComm(this, header.version));
            return Result(Result::kIncompatibleVersion);
        }
        if ((header.flags & kFlagKeepalive) != 0)
            KeepaliveSign();
        return r;
    }
    if (role != kRoleClient)
        return Result(Result::kInvalidState, "receive, invalid role");
    buffer.SetSize(0);
    if (timeoutMs == 0)
        return Result(Result::kCommunicationTimeout);
    const auto start = std::chrono::steady_clock::now();
    for (;;)
    {
        const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        {
            std::lock_guard<std::mutex> lock(mRxMutex);
            if (!mRxFifo.empty())
            {
                CopyFrame(mRxFifo.front(), buffer);
                mRxFifo.pop_front();
                mRxSpace.Signal();
                if (buffer.GetSize() != 0)
                    COBWIRE_LOG(kCategory, 0, "Received a buffer (", buffer.GetSize(), " bytes), popped from RX FIFO");
                return Result();
            }
        }
        if (static_cast<uint64_t>(elapsed.count()) >= timeoutMs)
            return Result(Result::kCommunicationTimeout);
        // Every frame put into the queue signals the semaphore, and so does
        // Pause: the wait ends on arrival. The backstop only bounds the wait
        // of a receiver whose signal another receiver took.
        const uint64_t left = timeoutMs - static_cast<uint64_t>(elapsed.count());
        mRxSemaphore.Wait(static_cast<uint32_t>(std::min<uint64_t>(left, kReceiveBackstopMs)));
    }
}

size_t CommUsb::GetRxQueueSize()
{
    std::lock_guard<std::mutex> lock(mRxMutex);
    return mRxFifo.size();
}

void CommUsb::StopThreads()
{
    const auto self = std::this_thread::get_id();
    for (std::thread* t : {&mRxThread, &mTxThread})
        if (t->joinable() && t->get_id() != self)
        {
            (t == &mRxThread ? mRxRunning : mTxRunning) = false;
            t->join();
            *t = std::thread();
        }
}

Result CommUsb::Pause(uint32_t)
{
    const auto self = std::this_thread::get_id();
    const bool ownThread = self == mRxThread.get_id() || self == mTxThread.get_id();
    std::unique_lock<std::recursive_mutex> lock(mControlMutex, std::defer_lock);
    if (!ownThread)
        lock.lock();
    COBWIRE_LOG(kCategory, 0, "About to pause the USB communication");
    if (mRole.load() == 0)
        return Result(Result::kNotImplemented);
    mRxRunning = false;
    mTxRunning = false;
    mConnected = false;
    mTxWake.Signal();
    mTxSpace.Signal();
    mRxSemaphore.Signal();
    mRxSpace.Signal();
    StopThreads();
    SetRegistryFlag(mBulkInterface, this, false);
    COBWIRE_LOG(kCategory, 0, "The USB communication is now paused");
    COBWIRE_LOG(kCategory, 0, "Notifying disconnection to listeners");
    Notify(EventComm(this, static_cast<int32_t>(EventComm::kDisconnected)));
    return Result();
}

Result CommUsb::Resume(int32_t timeoutMs)
{
    std::unique_lock<std::recursive_mutex> lock(mControlMutex);
    COBWIRE_LOG(kCategory, 0, "About to resume the USB communication");
    if (mRole.load() != kRoleClient)
        return Result(Result::kNotImplemented);
    if (mRxThreadAlive.load() || mTxThreadAlive.load())
        return Result(Result::kInvalidState);
    const auto start = std::chrono::steady_clock::now();
    StopThreads();
    mRxRunning = true;
    mTxRunning = true;
    Result result;
    {
        Registry& r = GetRegistry();
        std::lock_guard<std::mutex> registryLock(r.mutex);
        for (auto& entry : r.entries[mBulkInterface])
        {
            if (entry.first == this)
            {
                entry.second = true;
                break;
            }
            if (entry.second)
            {
                COBWIRE_LOG(kCategory, 4,
                            "### Threads inconsistency: resume requested, but this bulk interface already has at least "
                            "one couple of Rx/Tx threads running!");
                result = Result(Result::kInvalidState);
            }
        }
    }
    // Flags are raised before the threads start so that a fast thread is not
    // mistaken for a missing one.
    mRxThreadAlive = true;
    mTxThreadAlive = true;
    try
    {
        mRxThread = std::thread([this] { RxThread(); });
        mTxThread = std::thread([this] { TxThread(); });
    }
    catch (...)
    {
        // A pair that could not start must not block the next Resume.
        mRxRunning = false;
        mTxRunning = false;
        if (!mRxThread.joinable())
            mRxThreadAlive = false;
        mTxThreadAlive = false;
        StopThreads();
        throw;
    }
    {
        std::scoped_lock both(mTxMutex, mRxMutex);
        mTxQueue.Clear();
        mRxFifo.clear();
    }
    // The threads run: the wait for the link only reads, and a Pause from
    // another thread (the device leaving) must not wait for it.
    lock.unlock();
    const auto limit = std::chrono::milliseconds(static_cast<uint32_t>(timeoutMs));
    auto passed = [&] { return std::chrono::steady_clock::now() - start >= limit; };
    // A Pause meanwhile ends the wait.
    while (!mConnected.load() && mRxRunning.load() && !passed())
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!mConnected.load())
        return Result(Result::kCommunicationError);
    COBWIRE_LOG(kCategory, 0, "The USB communication is now resumed");
    return result;
}

Result CommUsb::WaitTxEmpty(uint32_t timeoutMs)
{
    if (timeoutMs == 0)
        return Result(Result::kCommunicationTimeout);
    const auto start = std::chrono::steady_clock::now();
    for (;;)
    {
        const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        {
            std::lock_guard<std::mutex> lock(mTxMutex);
            if (mTxQueue.Empty())
                return Result();
        }
        if (static_cast<uint64_t>(elapsed.count()) >= timeoutMs)
            return Result(Result::kCommunicationTimeout);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void CommUsb::OnUsbDeviceEvent(USB::IDeviceManager*, const USB::UniqueDeviceIdentifier&, bool arrived)
{
    if (arrived)
        COBWIRE_LOG(kCategory, 2, "Device is now connected");
    else
    {
        COBWIRE_LOG(kCategory, 2, "Device is now disconnected");
        Close();
    }
    mConnected = arrived;
}

Result CommUsb::KeepaliveSign()
{
    if (mRole.load() == 0)
        return Result(Result::kInvalidState, "keepalive, invalid role");
    mLastKeepaliveNs = NowNs();
    COBWIRE_LOG(kCategoryKeepalive, 0, "KA: received");
    if (!mConnected.exchange(true))
    {
        COBWIRE_LOG(kCategory, 0, "Notifying connection to listeners");
        Notify(EventComm(this, static_cast<int32_t>(EventComm::kConnected)));
    }
    return Result();
}

Result CommUsb::KeepaliveCheck(uint32_t limitMs)
{
    if (mRole.load() == 0)
        return Result(Result::kInvalidState, "keepalive, invalid role");
    if (!mConnected.load())
        return Result();
    const int64_t elapsed = (NowNs() - mLastKeepaliveNs.load()) / 1000000;
    if (elapsed >= limitMs)
    {
        COBWIRE_LOG(kCategory, 3, "USB communication received its last keepalive ", elapsed,
                    "ms ago, this is more than ", limitMs, "ms!");
        Close();
        mLastKeepaliveNs = NowNs();
    }
    else
        COBWIRE_LOG(kCategoryKeepalive, 0, "KA: last received ", elapsed, " ms ago");
    return Result();
}

void CommUsb::TxThread()
{
    try
    {
        SetCurrentThreadName("cbw.usb.tx");
    }
    catch (...)
    {
    }
    mTxThreadAlive = true;
    std::shared_ptr<USB::BulkInterface> bulk = mBulkInterface.lock();
    if (!bulk)
    {
        COBWIRE_RESULT(kCategory, Result::kError, mBulkInterface.expired() ? "interface expired" : "no bulk interface");
        mTxThreadAlive = false;
        return;
    }
    ++mThreadBulkRefs;
    Buffer work(kCobwireUsbInHeaderSize, mMaxPayloadSize);
    uint32_t wait = mTxWaitMaxMs.load();
    while (mTxRunning.load())
    {
        mTxThreadAlive = true;
        if (mTxWake.Wait(wait))
            wait = std::min(2 * wait, mTxWaitMaxMs.load());
        else
            wait = mTxWaitMinMs;
        if (!mTxRunning.load())
            break;
        uint8_t flags = 0;
        {
            std::lock_guard<std::mutex> lock(mTxMutex);
            if (mTxQueue.Pop(work))
                mTxSpace.Signal();
            else
            {
                work.SetPacketType(kPacketTypeRaw);
                work.SetSize(0);
                work.SetHasTrailer(false);
                flags = kFlagPoll;
            }
        }
        if (mKeepalivePending.exchange(false))
        {
            COBWIRE_LOG(kCategoryKeepalive, 0, ">>> KA response in transmitted buffer");
            flags |= kFlagKeepalive;
        }
        const uint32_t size = WriteFrame(work, flags);
        if (mMinOutGapUs != 0)
        {
            const int64_t delay = mNextOutNs - NowNs();
            if (delay > 0)
                std::this_thread::sleep_for(std::chrono::nanoseconds(delay));
        }
        int transferred = 0;
        const USB::UsbStatus s = bulk->TransferOut(work.Data(), static_cast<int>(size), transferred);
        if (mMinOutGapUs != 0)
            mNextOutNs = NowNs() + int64_t{mMinOutGapUs} * 1000;
        if (IsFatal(s))
        {
            COBWIRE_LOG(kCategory, 3, "DeviceStatus=", USB::UsbStatusText(s), ": close connection");
            mRxRunning = false;
            mTxRunning = false;
            mConnected = false;
        }
        else if (s != USB::kUsbSuccess)
            COBWIRE_LOG(kCategory, 3, "Transfer out failed");
        else if (static_cast<uint32_t>(transferred) != size)
            COBWIRE_LOG(kCategory, 3, "Transfer out invalid");
        else
        {
            // Writing the header appended the trailer to the payload; the
            // dump shows the frame as it was queued, trailer apart.
            if (work.HasTrailer())
                work.SetSize(work.GetSize() - 1);
            COBWIRE_LOG(work.GetSize() != 0 ? kCategory : kCategoryNoPayload, 0, "USB (", mName,
                        ") | Client | Tx >>> ", work);
        }
    }
    --mThreadBulkRefs;
    mTxThreadAlive = false;
    // Nothing empties the queue any more: a Send waiting for room must not
    // wait for a transmit thread that is gone (a unit that vanished while a
    // burst of requests filled the queue).
    mTxSpace.Signal();
}

Result CommUsb::ReadChunk(USB::BulkInterface& bulk, Buffer& chunk, bool first, int32_t timeoutMs)
{
    if (!bulk.IsOpen())
        return Result(Result::kCommunicationError);
    int length = static_cast<int>(mMaxPayloadSize + kCobwireUsbInHeaderSize);
    bulk.mTimeoutMs = static_cast<uint32_t>(timeoutMs);
    const USB::UsbStatus s = bulk.TransferIn(first ? chunk.Data() : chunk.Payload(), length);
    if (IsFatal(s))
    {
        COBWIRE_LOG(kCategory, 3, "DeviceStatus=", USB::UsbStatusText(s), ": close connection");
        mRxRunning = false;
        mTxRunning = false;
        mConnected = false;
        return Result(Result::kCommunicationError);
    }
    if (s != USB::kUsbSuccess)
        return Result(Result::kCommunicationError);
    KeepaliveSign();
    if (!first)
    {
        chunk.SetSize(static_cast<uint32_t>(length));
        return Result();
    }
    const FrameHeader header =
        length >= static_cast<int>(kCobwireUsbInHeaderSize) ? ReadFrameHeader(chunk.Data()) : FrameHeader{};
    Result checked = CheckFrameHeader(static_cast<size_t>(length), header, mMaxPayloadSize, kCategory);
    if (checked.Is(Result::kIncompatibleVersion))
    {
        COBWIRE_LOG(kCategory, 0, "Notifying bad version to listeners");
        Notify(EventComm(this, header.version));
        return checked;
    }
    if (!checked.IsOk())
        return checked;
    chunk.SetSize(static_cast<uint32_t>(length) - kCobwireUsbInHeaderSize);
    if ((header.flags & kFlagKeepalive) != 0)
    {
        COBWIRE_LOG(kCategoryKeepalive, 0, "<<< KA request in received chunk");
        KeepaliveSign();
        mKeepalivePending = true;
    }
    return Result();
}

void CommUsb::RxThread()
{
    try
    {
        SetCurrentThreadName("cbw.usb.rx");
    }
    catch (...)
    {
    }
    mRxThreadAlive = true;
    std::shared_ptr<USB::BulkInterface> bulk = mBulkInterface.lock();
    if (!bulk)
    {
        COBWIRE_RESULT(kCategory, Result::kError, mBulkInterface.expired() ? "interface expired" : "no bulk interface");
        mRxThreadAlive = false;
        return;
    }
    ++mThreadBulkRefs;
    // The chunk buffer holds a full read request at the payload offset, where
    // continuation chunks land.
    Buffer chunk(kCobwireUsbInHeaderSize, mMaxPayloadSize + kCobwireUsbInHeaderSize);
    // The frame buffer collects the header and the whole payload of the
    // frame being reassembled, and is decoded where it lies.
    Buffer frame(kCobwireUsbInHeaderSize, mMaxPayloadSize);
    while (mRxRunning.load())
    {
        mRxThreadAlive = true;
        // A full receive queue stops reading until Receive takes a frame.
        if (GetRxQueueSize() >= kRxQueueLimit)
        {
            mRxSpace.Wait(10);
            continue;
        }
        // The threads' own references only keep the interface from going
        // while they use it: once nobody else owns it (its unit was dropped
        // by the device manager) nothing more is read from it. The read
        // counts as failed and takes the time of one that timed out.
        if (!IsBulkOwnedElsewhere(bulk))
        {
            mRxSpace.Wait(static_cast<uint32_t>(std::max(1, mRxTimeoutMs.load())));
            continue;
        }
        if (!ReadChunk(*bulk, chunk, true, mRxTimeoutMs.load()).IsOk())
            continue;
        if (chunk.GetSize() == 0)
            COBWIRE_LOG(kCategoryNoPayload, 0, "USB (", mName, ") | Client | Rx <<< ", chunk);
        KeepaliveCheck(GetKeepalivePeriodMs() * GetKeepaliveCount());
        const FrameHeader header = ReadFrameHeader(chunk.Data());
        const uint32_t total = header.length;
        // received counts every payload byte the unit sent for this frame;
        // bytes beyond the announced length are not stored.
        uint32_t received = chunk.GetSize();
        frame.SetPacketType(header.packetType);
        if (received != 0)
            std::memcpy(frame.Data(), chunk.Data(), kCobwireUsbInHeaderSize + std::min(received, total));
        bool failed = false;
        while (received < total)
        {
            COBWIRE_LOG(kCategory, 0, "Waiting for other chunk(s): ", received, "/", total, "...");
            mTxWake.Signal();
            if (!ReadChunk(*bulk, chunk, false, mRxTimeoutMs.load()).IsOk())
            {
                failed = true;
                break;
            }
            if (chunk.GetSize() == 0)
                break;
            const uint32_t take = std::min(chunk.GetSize(), total - received);
            std::memcpy(frame.Payload() + received, chunk.Payload(), take);
            received += chunk.GetSize();
        }
        if (failed)
            continue;
        // No payload at all (a poll answer, or a header whose bytes never
        // came): nothing to deliver.
        if (received == 0)
        {
            if (mKeepalivePending.load())
                mTxWake.Signal();
            continue;
        }
        if (received != total)
        {
            COBWIRE_LOG(kCategory, 0, "De/re-assembling packet (got ", received, " bytes, expected ", total, " bytes)!");
            if (received < total)
                std::memset(frame.Payload() + received, 0, total - received);
        }
        if (!ReadFrame(frame.Data(), kCobwireUsbInHeaderSize + total, frame).IsOk())
            continue;
        if (frame.HasTrailer() && frame.GetSignalFlag())
            Notify(EventComm(this, static_cast<int32_t>(EventComm::kSignalFlag)));
        else
            COBWIRE_LOG(kCategory, 0, "Complete Rx packet (", total, " bytes)");
        if (mConnected.load())
        {
            {
                std::lock_guard<std::mutex> lock(mRxMutex);
                mRxFifo.push_back(frame);
            }
            COBWIRE_LOG(frame.GetSize() != 0 ? kCategory : kCategoryNoPayload, 0, "USB (", mName,
                        ") | Client | Rx <<< ", frame);
            mRxSemaphore.Signal();
        }
        else
            COBWIRE_LOG(kCategory, 3, "Got data, but not connected!");
        mTxWake.Signal();
    }
    --mThreadBulkRefs;
    mRxThreadAlive = false;
}

bool CommUsb::IsBulkOwnedElsewhere(const std::shared_ptr<USB::BulkInterface>& bulk) const
{
    // A thread counts its reference just after taking it and uncounts it just
    // before letting it go, so a count read meanwhile errs towards "owned".
    return bulk.use_count() > mThreadBulkRefs.load();
}

} // namespace Korvane::Cobwire
