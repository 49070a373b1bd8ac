#pragma once
// Client TCP connections with blocking, time-limited transfers of an exact
// number of bytes, over Boost.Asio. One endpoint (SocketTcp) owns an
// io_context and the service thread "tcp.service.run" that runs every
// completion; Connect hands out a SocketTcpConnection whose Tx and Rx start
// an asynchronous composed write or read on that thread and wait for it.
//
// Time-outs are in nanoseconds. Only the client role exists.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include "networktools/thread/PilozenThread.h"
#include "networktools/thread/Semaphore.h"

namespace Korvane::net {

enum SocketStatus : int8_t
{
    kSocketOk = 0,
    kSocketTooMuchData = -1,
    kSocketTimeout = -2,
    kSocketInvalidRole = -4,
    kSocketInvalidArgument = -5,
    kSocketPending = -6,
    kSocketClosed = -7,
};

// Process-wide switch of this layer's log lines (category
// "networktools.socket_tcp"); off at start.
void SetSocketLogEnabled(bool enabled);
bool IsSocketLogEnabled();

class SocketTcpConnection : public std::enable_shared_from_this<SocketTcpConnection>
{
public:
    SocketTcpConnection(boost::asio::io_context& context, std::function<void()> receptionCallback);
    virtual ~SocketTcpConnection();
    SocketTcpConnection(const SocketTcpConnection&) = delete;
    SocketTcpConnection& operator=(const SocketTcpConnection&) = delete;

    // Sends the first size bytes of data; on return size holds the bytes
    // actually written. kSocketInvalidArgument (size unchanged) for empty
    // data, size 0, size above data.size() or a time-out of 0.
    SocketStatus Tx(const std::vector<uint8_t>& data, uint32_t& size, std::chrono::nanoseconds timeout);
    // Receives size bytes into the start of data; on return size holds the
    // bytes actually received (0 on an argument error).
    SocketStatus Rx(std::vector<uint8_t>& data, uint32_t& size, std::chrono::nanoseconds timeout);

    // Cancels pending operations and shuts the socket down in both
    // directions, on the service thread; errors are ignored.
    void Shutdown();

    boost::asio::ip::tcp::socket& GetSocket() { return mSocket; }

private:
    friend class SocketTcp;
    // State of one transfer, shared with its completion handler so that a
    // completion arriving after the caller gave up touches nothing of the
    // caller's.
    struct Transfer;

    void HandleWrite(const std::shared_ptr<Transfer>& transfer, const boost::system::error_code& error,
                     size_t bytes);
    void HandleRead(const std::shared_ptr<Transfer>& transfer, const boost::system::error_code& error, size_t bytes);
    void StartWrite(const std::shared_ptr<Transfer>& transfer);
    void StartRead(const std::shared_ptr<Transfer>& transfer);
    void CancelOnServiceThread();

    boost::asio::io_context& mContext;
    boost::asio::ip::tcp::socket mSocket;
    std::mutex mSendMutex;
    std::function<void()> mReceptionCallback;
};

class SocketTcp
{
public:
    explicit SocketTcp(std::function<void()> receptionCallback = {});
    virtual ~SocketTcp();
    SocketTcp(const SocketTcp&) = delete;
    SocketTcp& operator=(const SocketTcp&) = delete;

    // Connects to a dotted IPv4 address; an empty pointer on any failure
    // (invalid argument, role already taken, refused, time-out).
    std::shared_ptr<SocketTcpConnection> Connect(const std::string& address, uint16_t port,
                                                 std::chrono::nanoseconds timeout);
    // kSocketInvalidRole when never connected; otherwise shuts every handed
    // out connection down and returns to the closed state.
    SocketStatus Close();

    bool IsConnected() const { return mState.load() == 1; }
    int32_t GetRole() const { return mRole.load(); }
    // The service thread (for its resource monitor).
    Pilozen::Utils::PilozenThread* GetServiceThread() const { return mServiceThread.get(); }

private:
    void ServiceLoop();

    std::atomic<int32_t> mState{0};
    std::atomic<int32_t> mRole{0};
    boost::asio::io_context mContext;
    boost::asio::executor_work_guard<boost::asio::io_context::executor_type> mWork;
    std::mutex mConnectionsMutex;
    std::list<std::shared_ptr<SocketTcpConnection>> mConnections;
    std::mutex mConnectMutex;
    std::unique_ptr<Pilozen::Utils::PilozenThread> mServiceThread;
    Pilozen::Utils::Semaphore mThreadReady;
    std::atomic<bool> mThreadStored{false};
    std::atomic<bool> mRunning{true};
    std::function<void()> mReceptionCallback;
};

} // namespace Korvane::net
