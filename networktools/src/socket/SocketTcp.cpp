/*
 * Provides a blocking TCP client on top of Boost.Asio, with one service thread doing the socket
 * work. Connect, Tx and Rx post a job to the shared io_context and sleep on a semaphore; the
 * completion handler records the outcome in a state object held by shared_ptr and signals it. That
 * object's mutex decides whether a time-out or a completion wins, so caller and handler agree on
 * one result. Handlers also hold a reference to their connection, which keeps the socket alive
 * until they have run.
 */
#include "networktools/socket/SocketTcp.h"

#include <algorithm>
#include <boost/asio/connect.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>

#include <cstring>
#include <exception>
#include <thread>

#include "basictools/Log.h"

namespace Korvane::net {

namespace {
std::atomic<bool> gSocketLog{false};
constexpr const char* kCategory = "networktools.socket_tcp";

int64_t ToMs(std::chrono::nanoseconds ns) { return ns.count() / 1000000; }

// Semaphore waits take 32-bit milliseconds.
uint32_t WaitMs(std::chrono::nanoseconds timeout)
{
    const int64_t ms = ToMs(timeout);
    if (ms <= 0)
        return 0;
    // The cap keeps the cast from wrapping: 50 days are 4,320,000,000 ms, more than 0xFFFFFFF0
    // (4,294,967,280), and are cut to it.
    return ms > 0xFFFFFFF0LL ? 0xFFFFFFF0u : static_cast<uint32_t>(ms);
}

// Wait for a cancelled transfer to end. The service thread ends it promptly,
// but on a busy machine it may not run within the caller's (short) time-out;
// returning before it has run would report a state that is about to change.
uint32_t CancelWaitMs(std::chrono::nanoseconds timeout)
{
    // A 20 ms time-out allows 5000 ms here and a 30 s one 30000 ms; the handler's signal ends the
    // wait earlier.
    return std::max(WaitMs(timeout), uint32_t{5000});
}
} // namespace

// Arguments are evaluated only while logging is on, so they must not have needed side effects. The
// do/while shell lets the macro stand in an unbraced if/else, as in Rx.
#define SOCKET_LOG(level, ...)                                                  \
    do                                                                          \
    {                                                                           \
        if (gSocketLog.load())                                                  \
            KLOG_LOC(kCategory, (level), __VA_ARGS__);                          \
    } while (0)

void SetSocketLogEnabled(bool enabled) { gSocketLog.store(enabled); }
bool IsSocketLogEnabled() { return gSocketLog.load(); }

// State of one Tx or Rx, shared by the caller and the handlers, so it outlives a caller that gives
// up first. bytes must not be resized once a transfer has started, because Asio holds a raw
// pointer into it.
struct SocketTcpConnection::Transfer
{
    std::vector<uint8_t> bytes; // Tx: copy of the data; Rx: receive area
    uint32_t done = 0;
    uint32_t expected = 0;
    SocketStatus status = kSocketPending;
    std::mutex mutex; // guards done and status
    Pilozen::Utils::Semaphore finished;
};

// ---------------- SocketTcpConnection ----------------

SocketTcpConnection::SocketTcpConnection(boost::asio::io_context& context, std::function<void()> receptionCallback)
    : mContext(context), mSocket(context), mReceptionCallback(std::move(receptionCallback))
{
    SOCKET_LOG(kLogDebug, "SocketTcpConnection");
}

// Handlers hold a shared_ptr to the connection, so none of its reads or writes is outstanding
// here. The error_code overloads keep the destructor from throwing.
SocketTcpConnection::~SocketTcpConnection()
{
    boost::system::error_code ignored;
    mSocket.cancel(ignored);
    mSocket.shutdown(boost::asio::ip::tcp::socket::shutdown_both, ignored);
    mSocket.close(ignored);
}

// Ends the outstanding operations, whose handlers then run with an error. Asio sockets are not
// thread-safe, so this is posted to mContext instead of being called directly.
void SocketTcpConnection::CancelOnServiceThread()
{
    boost::system::error_code ignored;
    mSocket.cancel(ignored);
}

// Returns before the socket is shut down. The captured self keeps the connection alive until the
// job has run, and the descriptor is closed by the destructor.
void SocketTcpConnection::Shutdown()
{
    auto self = shared_from_this();
    boost::asio::post(mContext, [self] {
        boost::system::error_code ignored;
        self->mSocket.cancel(ignored);
        self->mSocket.shutdown(boost::asio::ip::tcp::socket::shutdown_both, ignored);
    });
}

namespace {
// The part of a transfer's bytes that is still to move.
template <typename T>
boost::asio::mutable_buffer Remaining(T& transfer)
{
    std::lock_guard<std::mutex> lock(transfer.mutex);
    // With done at 65,536 and expected at 100,000 this gives 34,464 bytes starting at offset
    // 65,536.
    return boost::asio::buffer(transfer.bytes.data() + transfer.done, transfer.expected - transfer.done);
}
} // namespace

void SocketTcpConnection::StartWrite(const std::shared_ptr<Transfer>& transfer)
{
    auto self = shared_from_this();
    // One step of at most 64 KiB at a time, continued by HandleWrite while
    // the transfer is pending: a time-out then stops the transfer at the
    // next step. The library's composed write would carry on with its next
    // step when the cancellation lands between two steps, and keep sending
    // after Tx has reported the time-out.
    boost::asio::mutable_buffer rest = Remaining(*transfer);
    // 150,000 bytes need at least three steps, of up to 65,536, 65,536 and 18,928 bytes;
    // async_write_some may move less than asked.
    constexpr std::size_t kStep = 64 * 1024;
    mSocket.async_write_some(boost::asio::buffer(rest.data(), std::min(rest.size(), kStep)),
                             [self, transfer](const boost::system::error_code& error, size_t bytes) {
                                 self->HandleWrite(transfer, error, bytes);
                             });
}

void SocketTcpConnection::StartRead(const std::shared_ptr<Transfer>& transfer)
{
    auto self = shared_from_this();
    boost::asio::async_read(mSocket, Remaining(*transfer),
                            [self, transfer](const boost::system::error_code& error, size_t bytes) {
                                self->HandleRead(transfer, error, bytes);
                            });
}

// Sends the first size bytes of data. On return size is the count handed to the socket, which does
// not mean the peer has them; invalid arguments leave it unchanged. Must not be called on the
// service thread, which has to be free to run the handlers.
SocketStatus SocketTcpConnection::Tx(const std::vector<uint8_t>& data, uint32_t& size,
                                     std::chrono::nanoseconds timeout)
{
    const auto start = std::chrono::steady_clock::now();
    if (data.empty() || size == 0 || size > data.size() || timeout.count() <= 0)
    {
        SOCKET_LOG(kLogError, "Invalid argument(s)");
        return kSocketInvalidArgument;
    }
    // Held for the whole call, so the steps of two senders cannot mix in the stream.
    std::lock_guard<std::mutex> sendLock(mSendMutex);
    SOCKET_LOG(kLogDebug, "Requesting emission of ", size, " bytes");

    auto transfer = std::make_shared<Transfer>();
    transfer->bytes.assign(data.begin(), data.begin() + size);
    transfer->expected = size;
    auto self = shared_from_this();
    boost::asio::post(mContext, [self, transfer] { self->StartWrite(transfer); });

    bool signalled = false;
    // Time spent waiting for mSendMutex counts: if it alone used up the time-out, the wait is
    // skipped and the transfer goes straight to the check below.
    if (std::chrono::steady_clock::now() - start < timeout)
        signalled = transfer->finished.Wait(WaitMs(timeout));
    bool cancelled = false;
    {
        std::lock_guard<std::mutex> lock(transfer->mutex);
        // a completion may have landed between the wait's end and this lock
        if (!signalled && transfer->status == kSocketPending)
        {
            transfer->status = kSocketTimeout;
            cancelled = true;
            SOCKET_LOG(kLogDebug, "Timeout: ", transfer->done, " bytes of data");
        }
    }
    if (cancelled)
    {
        boost::asio::post(mContext, [self] { self->CancelOnServiceThread(); });
        transfer->finished.Wait(CancelWaitMs(timeout));
    }
    std::lock_guard<std::mutex> lock(transfer->mutex);
    size = transfer->done;
    SOCKET_LOG(kLogDebug, "Tx end");
    return transfer->status;
}

// Adds the step's bytes, then starts the next step or fixes the status and wakes Tx. After a
// time-out at 65,536 of 150,000 bytes, a second step that still completes in full gives kSocketOk
// with 131,072, while a cancelled one arrives with an error and gives kSocketClosed.
void SocketTcpConnection::HandleWrite(const std::shared_ptr<Transfer>& transfer,
                                      const boost::system::error_code& error, size_t bytes)
{
    SOCKET_LOG(kLogDebug, "HandleWrite: ", bytes, " bytes");
    std::unique_lock<std::mutex> lock(transfer->mutex);
    transfer->done += static_cast<uint32_t>(bytes);
    if (error)
    {
        SOCKET_LOG(kLogDebug, "Socket error (", error.message(), ")");
        boost::system::error_code ignored;
        mSocket.cancel(ignored);
        mSocket.shutdown(boost::asio::ip::tcp::socket::shutdown_both, ignored);
        transfer->status = kSocketClosed;
    }
    else if (transfer->done > transfer->expected)
    {
        SOCKET_LOG(kLogError, "Error (too much data): ", transfer->done, " while expecting ", transfer->expected);
        transfer->status = kSocketTooMuchData;
    }
    else if (transfer->done == transfer->expected)
    {
        SOCKET_LOG(kLogDebug, "Done (", bytes, ")");
        transfer->status = kSocketOk;
    }
    else
    {
        if (transfer->status == kSocketTimeout)
            transfer->status = kSocketOk; // the caller gets the partial count
        else if (transfer->status != kSocketClosed)
        {
            SOCKET_LOG(kLogDebug, "Requesting emission of ", transfer->expected - transfer->done, " bytes");
            transfer->status = kSocketPending;
            // StartWrite locks the same non-recursive mutex through Remaining, so holding it here
            // would deadlock.
            lock.unlock();
            StartWrite(transfer);
            return;
        }
    }
    lock.unlock();
    transfer->finished.Signal();
}

// Reads size bytes, or fewer when a time-out or error ends the read; size returns the count and
// the rest of data stays as it was. Let one Rx finish before starting the next on a connection,
// since overlapping reads would split the stream between them.
SocketStatus SocketTcpConnection::Rx(std::vector<uint8_t>& data, uint32_t& size, std::chrono::nanoseconds timeout)
{
    const auto start = std::chrono::steady_clock::now();
    if (data.empty() || size == 0 || size > data.size() || timeout.count() <= 0)
    {
        SOCKET_LOG(kLogError, "Invalid argument(s)");
        size = 0;
        SOCKET_LOG(kLogDebug, "Rx end, result=", static_cast<int>(kSocketInvalidArgument));
        return kSocketInvalidArgument;
    }
    SOCKET_LOG(kLogDebug, "Requesting reception of ", size, " bytes");
    auto transfer = std::make_shared<Transfer>();
    transfer->bytes.resize(size);
    transfer->expected = size;
    auto self = shared_from_this();
    boost::asio::post(mContext, [self, transfer] { self->StartRead(transfer); });

    const auto delay = timeout - (std::chrono::steady_clock::now() - start);
    SOCKET_LOG(kLogDebug, "Rx: entering Wait (timeout=", ToMs(timeout), "ms, delay=",
               ToMs(std::chrono::duration_cast<std::chrono::nanoseconds>(delay)), "ms)");
    bool signalled = false;
    if (delay.count() > 0)
        signalled = transfer->finished.Wait(WaitMs(timeout));
    if (signalled)
        SOCKET_LOG(kLogDebug, "Rx: Wait returned true, result=", static_cast<int>(transfer->status));
    else
    {
        bool cancel = false;
        {
            std::lock_guard<std::mutex> lock(transfer->mutex);
            SOCKET_LOG(kLogDebug, "Rx: Wait returned false/expired, result=", static_cast<int>(transfer->status));
            if (transfer->status == kSocketPending && transfer->done < transfer->expected)
            {
                transfer->status = kSocketTimeout;
                cancel = true;
            }
        }
        if (cancel)
        {
            {
                // Cancelling hits writes as well as reads, so this waits until a running Tx has
                // ended. The job is posted before the mutex is released and so is queued ahead of
                // the next Tx's first step.
                std::lock_guard<std::mutex> sendLock(mSendMutex);
                SOCKET_LOG(kLogDebug, "Timeout: ", transfer->done, " bytes of data");
                boost::asio::post(mContext, [self] { self->CancelOnServiceThread(); });
            }
            SOCKET_LOG(kLogDebug, "Rx: entering second Wait");
            transfer->finished.Wait(CancelWaitMs(timeout));
            SOCKET_LOG(kLogDebug, "Rx: second Wait done");
        }
    }
    std::lock_guard<std::mutex> lock(transfer->mutex);
    size = transfer->done;
    if (size > 0)
        std::memcpy(data.data(), transfer->bytes.data(), size);
    SOCKET_LOG(kLogDebug, "Rx end, result=", static_cast<int>(transfer->status));
    return transfer->status;
}

void SocketTcpConnection::HandleRead(const std::shared_ptr<Transfer>& transfer, const boost::system::error_code& error,
                                     size_t bytes)
{
    std::unique_lock<std::mutex> lock(transfer->mutex);
    SOCKET_LOG(kLogDebug, "HandleRead: ", bytes, " bytes, error=", error.message(),
               ", result=", static_cast<int>(transfer->status));
    transfer->done += static_cast<uint32_t>(bytes);
    bool callback = false;
    // A read cancelled by the time-out also carries an error, but its status is already
    // kSocketTimeout, so the connection stays open. If 4 of 10 bytes had come, Rx returns
    // kSocketTimeout with size 4.
    if (error && transfer->status == kSocketPending)
    {
        SOCKET_LOG(kLogDebug, "Socket error (", error.message(), ")");
        boost::system::error_code ignored;
        mSocket.cancel(ignored);
        mSocket.shutdown(boost::asio::ip::tcp::socket::shutdown_both, ignored);
        transfer->status = kSocketClosed;
    }
    else if (transfer->expected < transfer->done)
    {
        SOCKET_LOG(kLogError, "Error (too much data): ", transfer->done, " while expecting ", transfer->expected);
        transfer->status = kSocketTooMuchData;
    }
    else if (transfer->done == transfer->expected)
    {
        // This also replaces kSocketTimeout: a read that filled its area before the cancel took
        // effect counts as complete.
        callback = true;
        SOCKET_LOG(kLogDebug, "Done (", bytes, ")");
        transfer->status = kSocketOk;
    }
    else if (transfer->status != kSocketTimeout && transfer->status != kSocketClosed)
    {
        SOCKET_LOG(kLogDebug, "Partial reception (", bytes, "), so requesting reception of ",
                   transfer->expected - transfer->done, " bytes");
        transfer->status = kSocketPending;
        lock.unlock();
        if (mReceptionCallback)
            mReceptionCallback();
        StartRead(transfer);
        return;
    }
    // The callback runs on the service thread. It must not call Tx, Rx or Connect, which would
    // wait for a handler that only this thread can run, and must not throw, as that would end
    // ServiceLoop.
    lock.unlock();
    // the callback runs before the caller wakes, as a completed read's data
    // is a sign of life the transport records first
    if (callback && mReceptionCallback)
        mReceptionCallback();
    transfer->finished.Signal();
}

// ---------------- SocketTcp ----------------

SocketTcp::SocketTcp(std::function<void()> receptionCallback)
    : mWork(boost::asio::make_work_guard(mContext)), mReceptionCallback(std::move(receptionCallback))
{
    // The new thread may enter ServiceLoop before this assignment is complete. It therefore waits
    // for mThreadStored, which is set only once mServiceThread can be read.
    mServiceThread = std::make_unique<Pilozen::Utils::PilozenThread>("tcp.service.run", "TCP service thread",
                                                                      nullptr, [this] { ServiceLoop(); });
    mThreadStored.store(true);
    mThreadReady.Signal();
}

// mRunning is cleared before the context is stopped, because ServiceLoop restarts a stopped
// context while it is set. A connection's socket refers to mContext, so callers must release their
// connections before this object goes.
SocketTcp::~SocketTcp()
{
    Close();
    mRunning.store(false);
    mWork.reset();
    mContext.stop();
    if (mServiceThread && mServiceThread->Joinable())
        mServiceThread->Join();
    mServiceThread.reset();
    // run what the shutdown left queued so that handlers release their
    // connections before the context goes
    mContext.restart();
    mContext.poll();
    std::lock_guard<std::mutex> lock(mConnectionsMutex);
    mConnections.clear();
}

void SocketTcp::ServiceLoop()
{
    while (!mThreadStored.load())
        mThreadReady.Wait(10);
    if (mServiceThread->GetMonitor() == nullptr)
        mServiceThread->StartResourceMonitoring(5000);
    while (mRunning.load())
    {
        // The work guard keeps run_for blocked while idle: completions run as
        // soon as they are ready and an idle endpoint costs no CPU.
        mContext.run_for(std::chrono::seconds(1));
        if (mRunning.load() && mContext.stopped())
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            mContext.restart();
        }
    }
    if (auto* monitor = mServiceThread->GetMonitor())
        monitor->Stop();
}

// Takes a dotted IPv4 address, without name lookup, and returns an empty pointer on failure or
// time-out. mConnectMutex lets one attempt run at a time.
std::shared_ptr<SocketTcpConnection> SocketTcp::Connect(const std::string& address, uint16_t port,
                                                         std::chrono::nanoseconds timeout)
{
    std::lock_guard<std::mutex> connectLock(mConnectMutex);
    std::shared_ptr<SocketTcpConnection> connection;
    try
    {
        connection = std::make_shared<SocketTcpConnection>(mContext, mReceptionCallback);
    }
    catch (const std::exception&)
    {
        SOCKET_LOG(kLogError, "Memory error");
        return {};
    }
    if (port == 0 || timeout.count() <= 0)
    {
        SOCKET_LOG(kLogError, "Invalid argument(s)");
        return {};
    }
    // A successful connect sets the role, so Connect is refused until Close puts it back to 0.
    if (mRole.load() != 0)
    {
        SOCKET_LOG(kLogError, "Invalid role");
        return {};
    }
    boost::asio::ip::address_v4 ip;
    try
    {
        boost::system::error_code error;
        ip = boost::asio::ip::make_address_v4(address, error);
        if (error)
        {
            SOCKET_LOG(kLogError, "Invalid argument(s) (", error.message(), ")");
            return {};
        }
    }
    catch (const std::exception& e)
    {
        SOCKET_LOG(kLogError, "Invalid argument(s) (", e.what(), ")");
        return {};
    }

    // Shared with the connect handler, which may run after Connect has returned. result starts as
    // kSocketTimeout, so an attempt that fails or never completes needs no extra marking.
    struct ConnectState
    {
        std::mutex mutex;
        SocketStatus result = kSocketTimeout;
        bool abandoned = false;
        Pilozen::Utils::Semaphore done;
    };
    auto state = std::make_shared<ConnectState>();
    const boost::asio::ip::tcp::endpoint endpoint(ip, port);
    boost::asio::post(mContext, [this, connection, state, endpoint] {
        boost::system::error_code ignored;
        if (!connection->mSocket.is_open())
            connection->mSocket.open(boost::asio::ip::tcp::v4(), ignored);
        connection->mSocket.async_connect(endpoint, [this, connection, state](const boost::system::error_code& error) {
            std::lock_guard<std::mutex> lock(state->mutex);
            if (!error && !state->abandoned)
            {
                state->result = kSocketOk;
                mState.store(1);
                mRole.store(2);
            }
            else if (error)
                SOCKET_LOG(kLogDebug, "Connection error (", error.message(), ")");
            state->done.Signal();
        });
    });
    // The return value is not needed: result alone decides, so a connect that succeeds after the
    // wait expired but before the lock is still used.
    state->done.Wait(WaitMs(timeout));
    {
        std::lock_guard<std::mutex> lock(state->mutex);
        if (state->result != kSocketOk)
        {
            // a connect that completes later must not take the role
            state->abandoned = true;
            boost::asio::post(mContext, [connection] { connection->CancelOnServiceThread(); });
            return {};
        }
    }
    std::lock_guard<std::mutex> lock(mConnectionsMutex);
    mConnections.push_back(connection);
    return connection;
}

// Frees the role for a new Connect; without a role it changes nothing. The sockets are shut down
// later on the service thread, and a caller still holding a connection then gets errors from it.
SocketStatus SocketTcp::Close()
{
    if (mRole.load() == 0)
        return kSocketInvalidRole;
    {
        std::lock_guard<std::mutex> lock(mConnectionsMutex);
        for (auto& connection : mConnections)
            connection->Shutdown();
        mConnections.clear();
    }
    mState.store(0);
    mRole.store(0);
    return kSocketOk;
}

} // namespace Korvane::net
