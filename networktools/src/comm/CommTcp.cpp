#include "networktools/comm/CommTcp.h"

#include <boost/asio/ip/address.hpp>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "basictools/SystemTools.h"
#include "cobwire/Frame.h"
#include "cobwire/Log.h"

namespace Korvane::Cobwire {

namespace {
constexpr const char* kCategory = "cobwire.comm.tcp";
constexpr const char* kCategoryNoPayload = "cobwire.comm.tcp.nopayload";

uint32_t PacketSizeChecked(uint32_t inPacketMaxSize)
{
    if (inPacketMaxSize < kCobwireTcpHeaderSize)
        throw std::invalid_argument("inPacketMaxSize < kCobwireTcpHeaderSize");
    return inPacketMaxSize - kCobwireTcpHeaderSize;
}

std::chrono::nanoseconds Ms(uint32_t ms) { return std::chrono::milliseconds(ms); }

void NameThread(const char* name)
{
    try
    {
        Korvane::SetCurrentThreadName(name);
    }
    catch (...)
    {
    }
}
} // namespace

int64_t CommTcp::NowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

CommTcp::CommTcp(const std::string& address, uint16_t port, uint32_t inPacketMaxSize)
    : IComm(PacketSizeChecked(inPacketMaxSize)),
      mAddress(address),
      mPort(port),
      mSocket([this] { RecordKeepaliveSign(); })
{
    boost::system::error_code error;
    boost::asio::ip::make_address_v6(address, error);
    if (error)
    {
        error.clear();
        boost::asio::ip::make_address_v4(address, error);
        if (error)
            throw std::invalid_argument("invalid IP address");
    }
    if (port < 1024)
        throw std::invalid_argument("invalid TCP port");
    mName = "TCP";
    mRx.mState.store(1);
    mTx.mState.store(1);
    mRx.mThread = std::thread([this] { RxThread(); });
    try
    {
        mTx.mThread = std::thread([this] { TxThread(); });
    }
    catch (...)
    {
        mRx.mState.store(2);
        mRx.mThread.join();
        throw;
    }
    while (!mRx.mAlive.load() || !mTx.mAlive.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    COBWIRE_LOG(kCategory, 0, "Creating TCP connection to ", mAddress, ":", mPort);
}

CommTcp::~CommTcp()
{
    Close();
    mRx.mState.store(2);
    mTx.mState.store(2);
    mRx.mWake.Signal();
    mTx.mWake.Signal();
    if (mRx.mThread.joinable())
        mRx.mThread.join();
    if (mTx.mThread.joinable())
        mTx.mThread.join();
}

// ---------------- operations of the transport ----------------

Result CommTcp::Open(int32_t role, bool resumeNow, uint32_t timeoutMs)
{
    Result result(Result::kInvalidParameter);
    if (mOpened.load())
        return result;
    mRole.store(role);
    mWorstKeepaliveGapMs.store(0);
    mLastKeepaliveNs.store(NowNs());
    if (resumeNow)
        Resume(static_cast<int32_t>(timeoutMs));
    if (role == kRoleClient)
        result = Connect(timeoutMs);
    else if (role == kRoleServer)
        result = Result();
    else
        result = COBWIRE_RESULT(kCategory, Result::kInvalidState, "unsupported role");
    if (result.IsOk())
        mOpened.store(true);
    return result;
}

Result CommTcp::Connect(uint32_t timeoutMs)
{
    COBWIRE_LOG(kCategory, 0, "Connecting to ", mAddress, ":", mPort);
    const auto start = std::chrono::steady_clock::now();
    std::shared_ptr<net::SocketTcpConnection> connection;
    {
        std::lock_guard<std::mutex> link(mLinkMutex);
        connection = mSocket.Connect(mAddress, mPort, std::chrono::nanoseconds(int64_t{timeoutMs} * 1000000));
        if (connection)
        {
            mWorstKeepaliveGapMs.store(0);
            mLastKeepaliveNs.store(NowNs());
        }
        std::lock_guard<std::mutex> lock(mConnectionMutex);
        if (connection)
        {
            mConnection = connection;
            mConnectionGeneration.fetch_add(1);
            // The link is up with the unit's first data. A receive thread
            // that runs already (a reconnect) may read that data as soon as
            // the connection is handed out: the link counts as being opened
            // from the same moment, or that data would not bring it up and
            // the connect would wait for more that a unit need not send. A
            // paused receive thread still reads for the connect, so that a
            // successful Open always leaves the link up; what it queues
            // meanwhile is emptied by Resume.
            mConnecting.store(true);
        }
    }
    if (!connection)
        return COBWIRE_RESULT(kCategory, Result::kCommunicationError, "cannot connect");
    mRx.mWake.Signal();
    mTx.mWake.Signal();
    while (!mConnected.load())
    {
        const auto elapsed =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
        if (elapsed >= timeoutMs)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    mConnecting.store(false);
    if (!mConnected.load())
        return COBWIRE_RESULT(kCategory, Result::kCommunicationError, "cannot connect");
    return Result();
}

Result CommTcp::Close() { return CloseLink(std::nullopt); }

Result CommTcp::CloseLink(std::optional<uint64_t> generation)
{
    COBWIRE_LOG(kCategory, 3, "Voluntary close");
    const int32_t role = mRole.load();
    if (role == 0)
        return Result(Result::kInvalidState);
    if (role == kRoleServer)
        return Result(Result::kNotImplemented);
    // Taken together under the connection lock, so that a receive pass still
    // holding the old connection cannot mark the closed link up again.
    bool wasConnected = false;
    {
        std::lock_guard<std::mutex> link(mLinkMutex);
        std::shared_ptr<net::SocketTcpConnection> connection;
        {
            std::lock_guard<std::mutex> lock(mConnectionMutex);
            if (generation && !IsCurrent(*generation))
            {
                COBWIRE_LOG(kCategory, 0, "The failing connection has been replaced, the link stays up");
                return Result();
            }
            wasConnected = mConnected.exchange(false);
            mOpened.store(false);
            connection = mConnection;
        }
        if (connection)
            connection->Shutdown();
        mSocket.Close();
    }
    if (wasConnected)
    {
        COBWIRE_LOG(kCategory, 0, "Notifying disconnection to listeners");
        Notify(EventComm(this, static_cast<int32_t>(EventComm::kDisconnected)));
    }
    mRx.mData.Signal();
    mTx.mData.Signal();
    mRx.mSpace.Signal();
    mTx.mSpace.Signal();
    return Result();
}

bool CommTcp::IsConnected() { return mConnected.load(); }
bool CommTcp::IsExpired() { return !mConnected.load(); }

Result CommTcp::Send(Buffer& buffer, int32_t timeoutMs)
{
    if (mRole.load() == kRoleServer)
        return Result(Result::kCommunicationError);
    if (buffer.GetSize() > mMaxPayloadSize)
        return Result(Result::kInvalidParameter);
    if (!mTx.mAlive.load() || !mConnected.load())
        return Result(Result::kInvalidState);
    Result result;
    size_t count;
    {
        std::lock_guard<std::recursive_mutex> lock(mTx.mMutex);
        count = mTx.mQueue.size();
    }
    if (count >= kQueueLimit)
    {
        const uint32_t wait = timeoutMs < 0 ? Semaphore::kInfinite : static_cast<uint32_t>(timeoutMs);
        if (!mTx.mSpace.Wait(wait))
            result = Result(Result::kCommunicationTimeout);
    }
    if (result.IsOk())
    {
        {
            Buffer copy(mHeaderSize, mMaxPayloadSize);
            CopyFrame(buffer, copy);
            std::lock_guard<std::recursive_mutex> lock(mTx.mMutex);
            mTx.mQueue.push_back(std::move(copy));
        }
        mTx.mData.Signal();
    }
    return result;
}

Result CommTcp::Receive(Buffer& buffer, uint32_t timeoutMs)
{
    if (mRole.load() == kRoleServer)
        return Result(Result::kCommunicationError);
    buffer.SetSize(0);
    if (timeoutMs == 0)
        return Result();
    const auto start = std::chrono::steady_clock::now();
    for (;;)
    {
        const auto elapsed = static_cast<uint64_t>(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
        {
            std::lock_guard<std::recursive_mutex> lock(mRx.mMutex);
            if (!mRx.mQueue.empty())
            {
                const Buffer& frame = mRx.mQueue.front();
                if (frame.GetSize() > buffer.GetMaxPayloadSize())
                {
                    // the caller's buffer cannot hold the frame: leave it queued
                    return Result(Result::kInvalidParameter);
                }
                CopyFrame(frame, buffer);
                mRx.mQueue.pop_front();
                mRx.mSpace.Signal();
                return Result();
            }
        }
        if (elapsed >= timeoutMs)
            return Result(Result::kCommunicationTimeout);
        mRx.mData.Wait(static_cast<uint32_t>(timeoutMs - elapsed));
        if (!mConnected.load())
            return Result(Result::kCommunicationError);
    }
}

Result CommTcp::Pause(uint32_t timeoutMs)
{
    COBWIRE_LOG(kCategory, 0, "About to pause the ", mName, " communication");
    if (mRole.load() == 0)
        return Result(Result::kInvalidState);
    mRx.mState.store(1);
    mTx.mState.store(1);
    const auto start = std::chrono::steady_clock::now();
    while ((mRx.mAlive.load() || mTx.mAlive.load()) &&
           std::chrono::steady_clock::now() - start < std::chrono::milliseconds(timeoutMs))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    COBWIRE_LOG(kCategory, 0, "The ", mName, " communication is now paused");
    COBWIRE_LOG(kCategory, 0, "Notifying disconnection to listeners");
    Notify(EventComm(this, static_cast<int32_t>(EventComm::kDisconnected)));
    return Result();
}

Result CommTcp::Resume(int32_t)
{
    COBWIRE_LOG(kCategory, 0, "About to resume the ", mName, " communication");
    if (mRole.load() == 0)
        return Result(Result::kInvalidState);
    {
        std::scoped_lock lock(mRx.mMutex, mTx.mMutex);
        mRx.mQueue.clear();
        mTx.mQueue.clear();
        ++mTxQueueSession;
        mRx.mSpace.Wait(0);
        mRx.mData.Wait(0);
        mTx.mSpace.Wait(0);
        mTx.mData.Wait(0);
    }
    mRx.mState.store(0);
    mTx.mState.store(0);
    COBWIRE_LOG(kCategory, 0, "The ", mName, " communication is now resumed");
    return Result();
}

Result CommTcp::WaitTxEmpty(uint32_t timeoutMs)
{
    if (timeoutMs == 0)
        return Result(Result::kCommunicationTimeout);
    const auto start = std::chrono::steady_clock::now();
    for (;;)
    {
        const auto elapsed = static_cast<uint64_t>(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
        {
            std::lock_guard<std::recursive_mutex> lock(mTx.mMutex);
            if (mTx.mQueue.empty())
                return Result();
        }
        if (elapsed >= timeoutMs)
            return Result(Result::kCommunicationTimeout);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

// ---------------- keepalive ----------------

uint32_t CommTcp::KeepaliveLimitMs() const
{
    return mKeepalivePeriodMs.load() * static_cast<uint32_t>(mKeepaliveMultiplier);
}

Result CommTcp::RecordKeepaliveSign()
{
    if (mRole.load() == 0)
        return COBWIRE_RESULT(kCategory, Result::kInvalidState, "keepalive, invalid role");
    const int64_t now = NowNs();
    const auto gap = static_cast<uint32_t>(std::max<int64_t>(0, (now - mLastKeepaliveNs.load()) / 1000000));
    if (gap > mWorstKeepaliveGapMs.load())
    {
        mWorstKeepaliveGapMs.store(gap);
        COBWIRE_LOG(kCategory, 3, "The worst delay between a keepalive request and its response reached ", gap, "ms");
    }
    mLastKeepaliveNs.store(now);
    // Data only brings up a link that is being opened or is open: bytes that
    // a receive pass read just before a close do not count.
    bool becameConnected = false;
    {
        std::lock_guard<std::mutex> lock(mConnectionMutex);
        if (mConnecting.load() || mOpened.load())
            becameConnected = !mConnected.exchange(true);
    }
    if (becameConnected)
    {
        COBWIRE_LOG(kCategory, 2, "Connected to ", mAddress, ":", mPort);
        COBWIRE_LOG(kCategory, 0, "Notifying connection to listeners");
        Notify(EventComm(this, static_cast<int32_t>(EventComm::kConnected)));
    }
    return Result();
}

Result CommTcp::CheckKeepalive()
{
    const uint32_t limit = KeepaliveLimitMs();
    if (mRole.load() == 0 || limit == 0)
        return COBWIRE_RESULT(kCategory, Result::kInvalidState, "keepalive, invalid role");
    const int64_t now = NowNs();
    const int64_t gap = (now - mLastKeepaliveNs.load()) / 1000000;
    if (gap >= limit)
    {
        COBWIRE_LOG(kCategory, 3, "TCP communication received its last keepalive ", gap, "ms ago, this is more than ",
                    limit, "ms!");
        mLastKeepaliveNs.store(now);
        return Result(Result::kCommunicationError);
    }
    return Result();
}

void CommTcp::Disconnect(uint64_t generation)
{
    const int32_t role = mRole.load();
    if (role == kRoleClient)
        CloseLink(generation);
}

// ---------------- threads ----------------

bool CommTcp::ShouldRun(const Worker& worker, bool isRx) const
{
    const int32_t state = worker.mState.load();
    return state == 0 || (isRx && state == 1 && mConnecting.load());
}

std::shared_ptr<net::SocketTcpConnection> CommTcp::WaitForConnection(Worker& worker, uint64_t& generation)
{
    std::shared_ptr<net::SocketTcpConnection> connection;
    if (mRole.load() == kRoleClient && mSocket.IsConnected())
    {
        std::lock_guard<std::mutex> lock(mConnectionMutex);
        connection = mConnection;
        generation = mConnectionGeneration.load();
    }
    if (!connection)
        worker.mWake.Wait(10);
    return connection;
}

void CommTcp::TxThread()
{
    NameThread("cbw.tcp.tx");
    COBWIRE_LOG(kCategory, 0, "Starting TX thread");
    Buffer work(mHeaderSize, mMaxPayloadSize);
    mTx.mAlive.store(true);
    while (mTx.mState.load() != 2)
    {
        if (ShouldRun(mTx, false))
            TxPass(work);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    mTx.mAlive.store(false);
    COBWIRE_LOG(kCategory, 0, "Exiting from TX thread");
}

void CommTcp::RxThread()
{
    NameThread("cbw.tcp.rx");
    COBWIRE_LOG(kCategory, 0, "Starting RX thread");
    Buffer work(mHeaderSize, mMaxPayloadSize);
    mRx.mAlive.store(true);
    while (mRx.mState.load() != 2)
    {
        if (ShouldRun(mRx, true))
            RxPass(work);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    mRx.mAlive.store(false);
    COBWIRE_LOG(kCategory, 0, "Exiting from RX thread");
}

void CommTcp::TxPass(Buffer& work)
{
    uint64_t generation = 0;
    auto connection = WaitForConnection(mTx, generation);
    if (!connection)
        return;
    if (!CheckKeepalive().IsOk())
    {
        COBWIRE_LOG(kCategory, 3, "Disconnecting because of keepalive failures");
        Disconnect(generation);
        return;
    }
    uint64_t session = 0;
    uint32_t payload = 0;
    auto takeFrame = [&] {
        std::lock_guard<std::recursive_mutex> lock(mTx.mMutex);
        if (mTx.mQueue.empty())
            return false;
        work = std::move(mTx.mQueue.front());
        mTx.mQueue.pop_front();
        mTx.mSpace.Signal();
        session = mTxQueueSession;
        payload = work.GetSize();
        return true;
    };
    // A reconnect while this pass held the old connection: the frame goes
    // back to the front of the queue as it was taken (without the trailer
    // byte that writing the header appends, and taking back the room its
    // removal signalled), and the next pass sends it on the new connection.
    // One that Resume has cleared away since stays dropped.
    auto putBack = [&] {
        bool kept = false;
        {
            std::lock_guard<std::recursive_mutex> lock(mTx.mMutex);
            kept = session == mTxQueueSession;
            if (kept)
            {
                work.SetSize(payload);
                mTx.mQueue.push_front(work);
                mTx.mSpace.Wait(0);
            }
        }
        COBWIRE_LOG(kCategory, 0, "The connection has been replaced, the frame ",
                    kept ? "waits for the next pass" : "of the closed session is dropped");
    };
    bool taken = takeFrame();
    if (!taken && !(mKeepalivePending.load() && mSocket.IsConnected()))
    {
        if (mTx.mData.Wait(100))
            taken = takeFrame();
    }
    if (taken && !IsCurrent(generation))
    {
        putBack();
        return;
    }
    bool respond = false;
    if (mSocket.IsConnected() && mKeepalivePending.exchange(false))
        respond = true;
    if (!taken && !respond)
        return;
    if (!taken)
    {
        work.SetSize(0);
        work.SetHasTrailer(false);
        work.SetPacketType(kPacketTypeRaw);
    }
    const uint32_t frameBytes = WriteFrame(work, respond ? kFlagKeepaliveResponse : 0);
    if (frameBytes == 0)
        return;
    std::vector<uint8_t> bytes(work.Data(), work.Data() + frameBytes);
    uint32_t size = frameBytes;
    const net::SocketStatus status = connection->Tx(bytes, size, Ms(kFrameWriteTimeoutMs));
    if (status == net::kSocketOk && size == frameBytes)
    {
        COBWIRE_LOG(work.GetSize() > 0 ? kCategory : kCategoryNoPayload, 0, "TCP (", mName, ") | Tx >>> ", work);
        return;
    }
    if (!IsCurrent(generation))
    {
        if (taken)
            putBack();
        return;
    }
    if (status == net::kSocketClosed)
        return;
    COBWIRE_RESULT(kCategory, Result::kCommunicationError, "failed sending packet");
    Disconnect(generation);
}

void CommTcp::RxPass(Buffer& work)
{
    uint64_t generation = 0;
    auto connection = WaitForConnection(mRx, generation);
    if (!connection)
        return;
    // A full queue stops reading until Receive takes a frame. The wait for
    // room happens outside the queue lock: Receive needs that lock to make
    // the room, and a receive thread that went back to its wait right after
    // letting go of the lock could keep a starved receiver out for good.
    bool full = false;
    {
        std::lock_guard<std::recursive_mutex> lock(mRx.mMutex);
        full = mRx.mQueue.size() >= kQueueLimit;
    }
    if (full)
    {
        mRx.mSpace.Wait(100);
        return;
    }
    if (!CheckKeepalive().IsOk())
    {
        COBWIRE_LOG(kCategory, 3, "Disconnecting because of keepalive failures");
        Disconnect(generation);
        return;
    }

    // Header: a header that arrives in pieces is completed over several
    // passes instead of being dropped, so the stream stays in step.
    if (mHeaderGeneration != generation)
    {
        mHeaderGeneration = generation;
        mHeaderBytes = 0;
    }
    {
        const uint32_t missing = kCobwireTcpHeaderSize - mHeaderBytes;
        std::vector<uint8_t> piece(missing);
        uint32_t size = missing;
        const net::SocketStatus status = connection->Rx(piece, size, Ms(kHeaderReadTimeoutMs));
        if (status == net::kSocketOk || status == net::kSocketTimeout)
        {
            std::memcpy(work.Data() + mHeaderBytes, piece.data(), size);
            mHeaderBytes += size;
        }
        else if (status == net::kSocketClosed)
        {
            mHeaderBytes = 0;
            return;
        }
        else
        {
            mHeaderBytes = 0;
            Disconnect(generation);
            return;
        }
        if (mHeaderBytes < kCobwireTcpHeaderSize)
            return;
    }
    mHeaderBytes = 0;
    // What a connection replaced by a reconnect still delivers belongs to
    // the closed session: it is dropped here and when it would be queued.
    if (!IsCurrent(generation))
    {
        COBWIRE_LOG(kCategory, 3, "Got data from a replaced connection, dropped");
        return;
    }

    RecordKeepaliveSign();
    const FrameHeader header = ReadFrameHeader(work.Data());
    if (header.version != kFrameVersion)
    {
        work.SetSize(0);
        work.SetHasTrailer(false);
        COBWIRE_LOG(kCategory, 3, "Notifying bad version to listeners");
        COBWIRE_LOG(kCategory, 0, "Faulty buffer is: ", work);
        Notify(EventComm(this, static_cast<uint8_t>(header.version)));
        Disconnect(generation);
        return;
    }
    if (header.length > mMaxPayloadSize)
    {
        COBWIRE_LOG(kCategory, 3, "Header indicates ", header.length, ", while maximum is ", mMaxPayloadSize);
        COBWIRE_RESULT(kCategory, Result::kCommunicationError, "cannot receive so much data");
        Disconnect(generation);
        return;
    }

    if (header.length > 0)
    {
        // A peer that stops in the middle of a frame must not hold this
        // thread: after each piece that timed out, the keepalive limit
        // applies as between frames (bytes that did arrive count as life).
        const uint32_t limit = KeepaliveLimitMs();
        const uint32_t pieceTimeout = std::max<uint32_t>(kHeaderReadTimeoutMs,
                                                          limit > 0 ? std::min(kPayloadReadTimeoutMs, limit)
                                                                    : kHeaderReadTimeoutMs);
        uint32_t received = 0;
        while (received < header.length)
        {
            const uint32_t missing = header.length - received;
            std::vector<uint8_t> piece(missing);
            uint32_t size = missing;
            const net::SocketStatus status = connection->Rx(piece, size, Ms(pieceTimeout));
            if (status != net::kSocketOk && status != net::kSocketTimeout)
            {
                Disconnect(generation);
                return;
            }
            std::memcpy(work.Payload() + received, piece.data(), size);
            received += size;
            if (status == net::kSocketTimeout && received < header.length)
            {
                if (size > 0)
                    RecordKeepaliveSign();
                if (mRx.mState.load() == 2 || !CheckKeepalive().IsOk())
                {
                    COBWIRE_LOG(kCategory, 3, "Disconnecting because of keepalive failures");
                    Disconnect(generation);
                    return;
                }
            }
        }
        uint32_t payload = header.length;
        work.SetHasTrailer(header.hasTrailer);
        if (header.hasTrailer)
        {
            --payload;
            const uint8_t trailer = work.Payload()[payload];
            work.SetDestinationId(static_cast<uint8_t>(trailer >> 5));
            work.SetSourceId(static_cast<uint8_t>((trailer >> 2) & 7u));
            work.SetSignalFlag((trailer & 2u) != 0);
            work.SetSpareFlag((trailer & 1u) != 0);
        }
        work.SetSize(payload);
        work.SetPacketType(header.packetType);
        COBWIRE_LOG(kCategory, 0, "TCP (", mName, ") | Rx <<< ", work);
        if (header.hasTrailer && work.GetSignalFlag())
        {
            Notify(EventComm(this, static_cast<int32_t>(EventComm::kSignalFlag)));
            Disconnect(generation);
            return;
        }
        mTx.mData.Signal();
    }
    else
    {
        work.SetSize(0);
        work.SetHasTrailer(false);
        work.SetPacketType(header.packetType);
        COBWIRE_LOG(kCategory, 0, "TCP (", mName, ") | Rx <<< ", work);
    }

    if (mRole.load() == kRoleClient && (header.flags & kFlagKeepaliveRequest) != 0)
        mKeepalivePending.store(true);
    if (header.length > 0)
    {
        // Tested under the queue lock, so that a reconnect's Resume cannot
        // empty the queue between the test and the push.
        const char* dropped = nullptr;
        {
            std::lock_guard<std::recursive_mutex> lock(mRx.mMutex);
            if (!IsConnected())
                dropped = "Got data, but not connected!";
            else if (!IsCurrent(generation))
                dropped = "Got data from a replaced connection, dropped";
            else
                mRx.mQueue.push_back(work);
        }
        if (dropped != nullptr)
            COBWIRE_LOG(kCategory, 3, dropped);
        else
            mRx.mData.Signal();
    }
}

} // namespace Korvane::Cobwire
