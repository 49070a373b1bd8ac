#pragma once
// The local text-message layer between processes of the same user: a server
// listens under a name, clients connect to that name and exchange short text
// messages ("source:" line, optional "reply:" line, "message:" or "notif:"
// and the payload). The remote console is served this way.
//
// Linux: each server is a local socket that keeps message boundaries
// (SOCK_SEQPACKET), one socket message per exchange step. The socket file
// "Korvane." + server name lives in $XDG_RUNTIME_DIR, or without it in a
// folder of our own under the temporary folder (mode 0700, owned by the
// user, not a link); the socket has mode 0600 and the server closes every
// connection whose peer runs under another user id. Messages above
// kMaxMessageSize close the connection that carries them.
//
// Nothing here raises or logs: results are return values and IPCErrorCode.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <istream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace Korvane::IPC {

// Inter-process names.
inline const std::string kIpcDomainPrefix = "com.Korvane.";
inline const std::string kIpcPipePrefix = "\\\\.\\pipe\\Korvane.";
inline const std::string kIpcSocketPrefix = "/tmp/Korvane.";
inline const std::string kIpcSourceKey = "source";
inline const std::string kIpcMessageKey = "message";

// The file name of a server's socket inside the private folder: this prefix
// followed directly by the server name.
inline const std::string kIpcSocketFilePrefix = "Korvane.";
// Largest message accepted from a peer (header included).
inline constexpr std::size_t kMaxMessageSize = 1u << 20;
// Most simultaneous clients of one server.
inline constexpr std::size_t kMaxSessions = 64;

// Parses the header of one message. Outputs are cleared first. The stream is
// left at the start of the payload.
bool ParseMessageHeader(std::istream& in, std::string& source, bool& replyRequested, bool& notification);
// The payload after the header: everything up to the end of the message,
// line feeds included, as it was sent.
std::string ReadPayload(std::istream& in);

// The private folder of the user's sockets; created when needed. Empty when
// no safe folder can be had (the reason in `error`).
std::string PrivateSocketFolder(std::string* error = nullptr);
// The socket path of a server name; empty for a name that is empty, holds a
// '/' or a NUL, is "." or "..", or makes the path too long for a socket.
std::string SocketPathForServer(const std::string& serverName, std::string* error = nullptr);

class IMessageServer
{
public:
    class Session
    {
    public:
        virtual ~Session() = default;
        virtual bool Reply(const std::string& text) = 0;
        virtual bool IsPipeClient() const = 0;
        virtual std::string GetSource() const = 0;
        virtual uint64_t GetId() const = 0;
    };
    // The session of a message injected from inside the process.
    class DummySession : public Session
    {
    public:
        explicit DummySession(std::string source) : mSource(std::move(source)) {}
        bool Reply(const std::string&) override { return false; }
        bool IsPipeClient() const override { return false; }
        std::string GetSource() const override { return mSource; }
        uint64_t GetId() const override { return ~uint64_t{0}; }

    private:
        std::string mSource;
    };
    using MessageCallback =
        std::function<void(const std::shared_ptr<Session>& session, const std::string& text, bool replyRequested)>;

    explicit IMessageServer(std::string name) : mName(std::move(name)) {}
    virtual ~IMessageServer() = default;
    IMessageServer(const IMessageServer&) = delete;
    IMessageServer& operator=(const IMessageServer&) = delete;

    virtual void SetThreadName(const std::string& name) = 0;
    virtual bool Start(MessageCallback callback) = 0;
    virtual bool IsRunning() const = 0;
    virtual bool Stop() = 0;
    virtual void SendNotification(const std::shared_ptr<Session>& session, const std::string& text) = 0;
    virtual bool HasPendingNotifications() const = 0;
    virtual bool IsAcceptingClients() const = 0;
    virtual int GetClientCount() const = 0;
    virtual void InjectMessage(const std::string& source, const std::string& text) = 0;

    const std::string& GetName() const { return mName; }

private:
    std::string mName;
};

class LocalSocketSession;

// The socket implementation of the server.
class LocalSocketServer : public IMessageServer
{
public:
    explicit LocalSocketServer(const std::string& name);
    ~LocalSocketServer() override;

    void SetThreadName(const std::string& name) override;
    // False when the socket cannot be made (no private folder, a bad name, or
    // a live server already listening under the name).
    bool Start(MessageCallback callback) override;
    bool IsRunning() const override;
    bool Stop() override;
    void SendNotification(const std::shared_ptr<Session>& session, const std::string& text) override;
    bool HasPendingNotifications() const override;
    bool IsAcceptingClients() const override;
    int GetClientCount() const override;
    void InjectMessage(const std::string& source, const std::string& text) override;

    // The socket path while running (empty otherwise).
    std::string GetSocketPath() const;

private:
    void Run();
    bool OpenListener();
    void AcceptClients();
    void FlushNotifications();
    bool DeliverNotification(const std::weak_ptr<Session>& weak, const std::string& text);
    void RunInjected();
    void CloseAll();

    std::string mThreadName;
    MessageCallback mCallback;
    mutable std::mutex mSessionLock;
    std::vector<std::shared_ptr<LocalSocketSession>> mSessions;
    mutable std::mutex mNotificationLock;
    std::deque<std::pair<std::weak_ptr<Session>, std::string>> mNotifications;
    std::mutex mInjectionLock;
    std::deque<std::pair<std::string, std::string>> mInjected;
    std::atomic<bool> mStop{false};
    std::atomic<int> mStarted{0};   // 0 not yet, 1 running, -1 failed to start
    std::atomic<bool> mTaskDone{true};
    std::thread mTask;
    uint64_t mSessionIds = 0;
    int mListenFd = -1;
    int mWakeFd[2] = {-1, -1};
    std::string mSocketPath;
    mutable std::mutex mPathLock;
};

// The front of the server that its users hold.
class IPCServer : public IMessageServer
{
public:
    explicit IPCServer(const std::string& name);
    ~IPCServer() override;

    void SetThreadName(const std::string& name) override { mImpl->SetThreadName(name); }
    bool Start(MessageCallback callback) override { return mImpl->Start(std::move(callback)); }
    bool IsRunning() const override { return mImpl->IsRunning(); }
    bool Stop() override { return mImpl->Stop(); }
    void SendNotification(const std::shared_ptr<Session>& session, const std::string& text) override
    {
        mImpl->SendNotification(session, text);
    }
    bool HasPendingNotifications() const override { return mImpl->HasPendingNotifications(); }
    bool IsAcceptingClients() const override { return mImpl->IsAcceptingClients(); }
    int GetClientCount() const override { return mImpl->GetClientCount(); }
    void InjectMessage(const std::string& source, const std::string& text) override
    {
        mImpl->InjectMessage(source, text);
    }
    std::string GetSocketPath() const { return mImpl->GetSocketPath(); }

private:
    std::unique_ptr<LocalSocketServer> mImpl;
};

class IPCErrorCode
{
public:
    enum : int
    {
        Ok = 0,
        Failed = 1,
        PipeError = 2,
        Timeout = 3,
        Busy = 4,
        NoPendingRequest = 5,
        BadMessage = 6,
    };
    IPCErrorCode() = default;
    IPCErrorCode(int c) : code(c) {}
    virtual ~IPCErrorCode() = default;
    IPCErrorCode(const IPCErrorCode&) = default;
    IPCErrorCode& operator=(const IPCErrorCode&) = default;
    bool operator==(int c) const { return code == c; }

    int code = Failed;
    std::string message;
};

class IMessageClient
{
public:
    using NotificationCallback = std::function<void(const std::string& payload)>;

    IMessageClient(std::string ownName, std::string serverName)
        : mOwnName(std::move(ownName)), mServerName(std::move(serverName))
    {
    }
    virtual ~IMessageClient() = default;
    IMessageClient(const IMessageClient&) = delete;
    IMessageClient& operator=(const IMessageClient&) = delete;

    virtual void SetName(const std::string& name) = 0;
    virtual IPCErrorCode Send(const std::string& message, bool ensureConnected) = 0;
    virtual IPCErrorCode SendRequest(const std::string& message, bool ensureConnected) = 0;
    virtual IPCErrorCode GetReply(std::string& reply) = 0;
    virtual IPCErrorCode EnsureConnected(bool& reconnected) = 0;
    virtual IPCErrorCode Connect() = 0;

    const std::string& GetServerName() const { return mServerName; }

protected:
    std::string mOwnName;
    std::string mServerName;
};

// The socket implementation of the client: one I/O thread does all socket
// I/O; callers hand it requests and wait for results.
class LocalSocketClient : public IMessageClient
{
public:
    LocalSocketClient(const std::string& ownName, const std::string& serverName, NotificationCallback callback,
                      uint32_t timeoutMs, bool connectNow);
    ~LocalSocketClient() override;

    void SetName(const std::string& name) override;
    IPCErrorCode Send(const std::string& message, bool ensureConnected) override;
    IPCErrorCode SendRequest(const std::string& message, bool ensureConnected) override;
    IPCErrorCode GetReply(std::string& reply) override;
    IPCErrorCode EnsureConnected(bool& reconnected) override;
    IPCErrorCode Connect() override;

private:
    IPCErrorCode OpenPipe();
    void ClosePipe();
    bool PipeAlive() const;
    // Busy while an exchange is outstanding, else the connection check when asked.
    IPCErrorCode Prepare(bool ensureConnected);
    bool QueueRequest(const std::string& message, bool replyRequested);
    bool Outstanding() const { return mOutstanding; }
    IPCErrorCode FetchResult(std::string* reply);
    void IoLoop();
    // The I/O thread's steps take the pipe lock as their argument: they hold it
    // only while they touch the socket, never while they wait.
    using PipeLock = std::unique_lock<std::mutex>;
    IPCErrorCode WriteMessage(PipeLock& lock, const std::string& ownName, const std::string& message,
                              int replyFlag);
    IPCErrorCode ReadMessage(PipeLock& lock, std::string& payload, bool& notification);
    IPCErrorCode WriteAndAwaitReply(PipeLock& lock, const std::string& ownName, const std::string& message);
    void IdleRead(PipeLock& lock);
    // Waits up to timeoutMs for the events on the pipe, or for a wake, with the
    // lock released; false when the pipe was closed or replaced meanwhile.
    bool WaitOnPipe(PipeLock& lock, short events, int timeoutMs, short& revents);
    // Hands a notification to the callback with the lock released.
    void Deliver(PipeLock& lock, const std::string& payload);
    void Wake();

    int mFd = -1;
    uint64_t mPipeGeneration = 0;  // under the pipe lock: counts opens and closes
    int mWakeFd[2] = {-1, -1};     // wakes the I/O thread for a request or the stop
    std::mutex mPipeLock;
    std::string mReply;      // under the request lock
    std::string mLastReply;  // under the pipe lock
    bool mOutstanding = false;
    uint32_t mTimeoutMs;
    NotificationCallback mCallback;
    std::string mPendingName;
    std::string mPendingMessage;
    bool mPendingReply = false;
    std::atomic<bool> mRequestReady{false};
    std::atomic<bool> mStop{false};
    std::promise<IPCErrorCode> mPromise;
    std::future<IPCErrorCode> mExchange;
    std::mutex mRequestLock;
    std::condition_variable mRequestCondition;
    std::thread mIoThread;
};

// The front of the client: the console's server name, a 15 s time-out, no
// connection at construction.
class IPCClient : public IMessageClient
{
public:
    static constexpr const char* kServerName = "Quirvel V.control";
    static constexpr uint32_t kTimeoutMs = 15000;

    IPCClient(const std::string& ownName, NotificationCallback callback);
    ~IPCClient() override;

    void SetName(const std::string& name) override { mImpl->SetName(name); }
    IPCErrorCode Send(const std::string& message, bool ensureConnected) override;
    IPCErrorCode SendRequest(const std::string& message, bool ensureConnected) override;
    IPCErrorCode GetReply(std::string& reply) override { return mImpl->GetReply(reply); }
    IPCErrorCode EnsureConnected(bool& reconnected) override { return mImpl->EnsureConnected(reconnected); }
    IPCErrorCode Connect() override { return mImpl->Connect(); }

private:
    std::unique_ptr<LocalSocketClient> mImpl;
};

} // namespace Korvane::IPC
