#include "platform/LocalIpc.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <sstream>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/ThreadNames.h"

namespace Korvane::IPC {

namespace {

using Clock = std::chrono::steady_clock;

// Room for the largest message in the socket's send buffer (the kernel
// clamps it to its own limit; a message above that limit is refused by send).
constexpr int kSendBufferSize = static_cast<int>(2 * kMaxMessageSize);

void SetSendBuffer(int fd)
{
    int size = kSendBufferSize;
    ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
}

bool SameUser(int fd)
{
    struct ucred cred{};
    socklen_t length = sizeof cred;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &length) != 0 || length != sizeof cred)
        return false;
    return cred.uid == ::geteuid();
}

// Size of the next message without reading it; -1 on error (errno set), 0 at
// the end of the stream or for an empty message.
ssize_t PeekSize(int fd)
{
    for (;;) {
        const ssize_t n = ::recv(fd, nullptr, 0, MSG_PEEK | MSG_TRUNC | MSG_DONTWAIT);
        if (n < 0 && errno == EINTR)
            continue;
        return n;
    }
}

// Reads one whole message of at most kMaxMessageSize bytes. 1 read, 0 closed
// or refused (empty, too large, error), -1 nothing there yet.
int ReadOne(int fd, std::string& out)
{
    const ssize_t size = PeekSize(fd);
    if (size < 0)
        return (errno == EAGAIN || errno == EWOULDBLOCK) ? -1 : 0;
    if (size == 0 || static_cast<std::size_t>(size) > kMaxMessageSize)
        return 0;
    out.resize(static_cast<std::size_t>(size));
    ssize_t n;
    do {
        n = ::recv(fd, out.data(), out.size(), MSG_DONTWAIT);
    } while (n < 0 && errno == EINTR);
    if (n != size)
        return 0;
    return 1;
}

// 1 sent whole, -1 would block, 0 failed.
int SendOne(int fd, const std::string& data)
{
    ssize_t n;
    do {
        n = ::send(fd, data.data(), data.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    } while (n < 0 && errno == EINTR);
    if (n < 0)
        return (errno == EAGAIN || errno == EWOULDBLOCK) ? -1 : 0;
    return static_cast<std::size_t>(n) == data.size() ? 1 : 0;
}

// One whole message with its header parsed. 1 read (header valid), 2 read
// with a header that does not parse, 0 closed or refused, -1 nothing there yet.
struct Received
{
    std::string source;
    bool replyRequested = false;
    bool notification = false;
    std::string payload;
};

int ReceiveOne(int fd, Received& out)
{
    std::string data;
    const int got = ReadOne(fd, data);
    if (got <= 0)
        return got;
    std::istringstream in(data);
    if (!ParseMessageHeader(in, out.source, out.replyRequested, out.notification))
        return 2;
    out.payload = ReadPayload(in);
    return 1;
}

bool FillAddress(const std::string& path, sockaddr_un& address)
{
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.data(), path.size());
    return true;
}

// A folder that only this user can enter: a real folder (no link), owned by
// the user, without access for group and others.
bool IsPrivateFolder(const std::string& path, std::string* error)
{
    struct stat st{};
    if (::lstat(path.c_str(), &st) != 0) {
        if (error)
            *error = "cannot inspect " + path + ": " + std::strerror(errno);
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        if (error)
            *error = path + " is not a folder";
        return false;
    }
    if (st.st_uid != ::geteuid()) {
        if (error)
            *error = path + " belongs to another user";
        return false;
    }
    if ((st.st_mode & 077) != 0) {
        if (error)
            *error = path + " is open to other users";
        return false;
    }
    return true;
}

std::string Header(const std::string& source)
{
    return kIpcSourceKey + ":" + source + "\n";
}

} // namespace

bool ParseMessageHeader(std::istream& in, std::string& source, bool& replyRequested, bool& notification)
{
    source.clear();
    replyRequested = false;
    notification = false;
    std::string line;
    if (!std::getline(in, line))
        return false;
    if (line.size() < kIpcSourceKey.size() + 1 || line.compare(0, kIpcSourceKey.size(), kIpcSourceKey) != 0)
        return false;
    source = line.substr(kIpcSourceKey.size() + 1);
    std::string key;
    if (!std::getline(in, key, ':'))
        return false;
    if (key == "reply") {
        std::string flag;
        if (!std::getline(in, flag))
            return false;
        if (flag == "1")
            replyRequested = true;
        else if (flag == "0")
            replyRequested = false;
        else
            return false;
        if (!std::getline(in, key, ':'))
            return false;
    }
    if (key == "notif") {
        notification = true;
        return true;
    }
    return key == kIpcMessageKey;
}

std::string ReadPayload(std::istream& in)
{
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string PrivateSocketFolder(std::string* error)
{
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && runtime[0] == '/') {
        std::string folder(runtime);
        while (folder.size() > 1 && folder.back() == '/')
            folder.pop_back();
        return IsPrivateFolder(folder, error) ? folder : std::string();
    }
    std::string base = "/tmp";
    if (const char* tmp = std::getenv("TMPDIR"); tmp != nullptr && tmp[0] == '/')
        base = tmp;
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    const std::string folder = base + "/" + kIpcSocketFilePrefix + std::to_string(::geteuid());
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        if (error)
            *error = "cannot create " + folder + ": " + std::strerror(errno);
        return {};
    }
    return IsPrivateFolder(folder, error) ? folder : std::string();
}

std::string SocketPathForServer(const std::string& serverName, std::string* error)
{
    if (serverName.empty() || serverName == "." || serverName == ".." ||
        serverName.find('/') != std::string::npos || serverName.find('\0') != std::string::npos) {
        if (error)
            *error = "bad server name";
        return {};
    }
    const std::string folder = PrivateSocketFolder(error);
    if (folder.empty())
        return {};
    std::string path = folder + "/" + kIpcSocketFilePrefix + serverName;
    sockaddr_un address{};
    if (!FillAddress(path, address)) {
        if (error)
            *error = "socket path too long: " + path;
        return {};
    }
    return path;
}

// ---------------------------------------------------------------------------
// Server side

class LocalSocketSession : public IMessageServer::Session, public std::enable_shared_from_this<LocalSocketSession>
{
public:
    enum class State
    {
        Connecting = 0,
        Reading = 1,
        Writing = 2,
        Ready = 3,
        Closed = 4,
    };

    LocalSocketSession(uint64_t id, std::string serverName, IMessageServer::MessageCallback callback, int fd)
        : mId(id), mServerName(std::move(serverName)), mCallback(std::move(callback)), mFd(fd)
    {
        mState = mFd >= 0 ? State::Reading : State::Closed;
    }
    ~LocalSocketSession() override { Close(); }

    bool Reply(const std::string& text) override
    {
        if (!mReplyRequested)
            return false;
        mReplyRequested = false;
        mOutgoing = Header(mServerName) + kIpcMessageKey + ":" + text;
        mState = State::Writing;
        return true;
    }
    bool IsPipeClient() const override { return true; }
    std::string GetSource() const override { return mSource; }
    uint64_t GetId() const override { return mId; }

    State GetState() const { return mState; }
    int GetFd() const { return mFd; }

    void Close()
    {
        if (mFd >= 0)
            ::close(mFd);
        mFd = -1;
        mState = State::Closed;
    }

    // The socket is readable: one message.
    void OnReadable()
    {
        Received message;
        const int got = ReceiveOne(mFd, message);
        if (got < 0)
            return;
        if (got != 1) {
            Close();
            return;
        }
        mSource = message.source;
        mReplyRequested = message.replyRequested;
        // A session that is Ready stays so: a request answered without a
        // reply must not hold back its notifications.
        if (mCallback)
            mCallback(shared_from_this(), message.payload, message.replyRequested);
        if (mState == State::Writing)
            FlushOutgoing();
    }

    // Sends what waits; the state becomes Ready once it went out.
    void FlushOutgoing()
    {
        if (mState != State::Writing)
            return;
        const int sent = SendOne(mFd, mOutgoing);
        if (sent < 0)
            return;
        if (sent == 0) {
            Close();
            return;
        }
        mOutgoing.clear();
        mState = State::Ready;
    }

    bool Notify(const std::string& text)
    {
        if (mState != State::Ready)
            return false;
        mOutgoing = Header(mServerName) + "notif:" + text;
        mState = State::Writing;
        FlushOutgoing();
        return true;
    }

private:
    uint64_t mId;
    std::string mServerName;
    std::string mSource;
    IMessageServer::MessageCallback mCallback;
    int mFd;
    State mState;
    bool mReplyRequested = false;
    std::string mOutgoing;
};

LocalSocketServer::LocalSocketServer(const std::string& name) : IMessageServer(name)
{
    mSessions.reserve(5);
}

LocalSocketServer::~LocalSocketServer() { Stop(); }

void LocalSocketServer::SetThreadName(const std::string& name)
{
    if (!IsRunning())
        mThreadName = name;
}

bool LocalSocketServer::IsRunning() const { return mTask.joinable() && !mTaskDone.load(); }

std::string LocalSocketServer::GetSocketPath() const
{
    std::lock_guard<std::mutex> lock(mPathLock);
    return mSocketPath;
}

bool LocalSocketServer::Start(MessageCallback callback)
{
    if (IsRunning())
        return true;
    if (mTask.joinable())
        mTask.join();
    {
        std::lock_guard<std::mutex> lock(mSessionLock);
        mSessions.clear();
    }
    mStarted = 0;
    mStop = false;
    mCallback = std::move(callback);
    mSessionIds = 0;
    if (!OpenListener())
        return false;
    mTaskDone = false;
    mTask = std::thread([this] { Run(); });
    while (mStarted.load() == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return mStarted.load() > 0;
}

bool LocalSocketServer::OpenListener()
{
    const std::string path = SocketPathForServer(GetName());
    sockaddr_un address{};
    if (path.empty() || !FillAddress(path, address))
        return false;
    const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return false;
    struct stat st{};
    if (::lstat(path.c_str(), &st) == 0) {
        // Only a socket of ours that nobody serves any more may be replaced.
        if (!S_ISSOCK(st.st_mode) || st.st_uid != ::geteuid()) {
            ::close(fd);
            return false;
        }
        const int probe = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
        const bool live =
            probe >= 0 && ::connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
        if (probe >= 0)
            ::close(probe);
        if (live) {
            ::close(fd);
            return false;
        }
        ::unlink(path.c_str());
    }
    const mode_t oldMask = ::umask(0177);
    const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::umask(oldMask);
    if (!bound || ::chmod(path.c_str(), 0600) != 0 || ::listen(fd, static_cast<int>(kMaxSessions)) != 0) {
        if (bound)
            ::unlink(path.c_str());
        ::close(fd);
        return false;
    }
    if (::pipe2(mWakeFd, O_CLOEXEC | O_NONBLOCK) != 0) {
        ::unlink(path.c_str());
        ::close(fd);
        return false;
    }
    mListenFd = fd;
    std::lock_guard<std::mutex> lock(mPathLock);
    mSocketPath = path;
    return true;
}

bool LocalSocketServer::Stop()
{
    mStop = true;
    if (mWakeFd[1] >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t n = ::write(mWakeFd[1], &byte, 1);
    }
    if (mTask.joinable() && mTask.get_id() != std::this_thread::get_id()) {
        try {
            mTask.join();
        } catch (...) {
        }
        for (int& fd : mWakeFd) {
            if (fd >= 0)
                ::close(fd);
            fd = -1;
        }
    }
    return mStarted.exchange(0) > 0;
}

void LocalSocketServer::SendNotification(const std::shared_ptr<Session>& session, const std::string& text)
{
    if (!IsRunning() || !session)
        return;
    std::lock_guard<std::mutex> lock(mNotificationLock);
    mNotifications.emplace_back(session, text);
}

bool LocalSocketServer::HasPendingNotifications() const
{
    std::lock_guard<std::mutex> lock(mNotificationLock);
    return !mNotifications.empty();
}

bool LocalSocketServer::IsAcceptingClients() const { return IsRunning(); }

int LocalSocketServer::GetClientCount() const
{
    std::lock_guard<std::mutex> lock(mSessionLock);
    int count = 0;
    for (const auto& session : mSessions) {
        const auto state = session->GetState();
        if (state == LocalSocketSession::State::Reading || state == LocalSocketSession::State::Writing ||
            state == LocalSocketSession::State::Ready)
            ++count;
    }
    return count;
}

void LocalSocketServer::InjectMessage(const std::string& source, const std::string& text)
{
    if (!IsRunning())
        return;
    std::lock_guard<std::mutex> lock(mInjectionLock);
    mInjected.emplace_back(source, text);
}

void LocalSocketServer::AcceptClients()
{
    for (;;) {
        const int fd = ::accept4(mListenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0)
            return;
        // Only processes of the user who runs the server may talk to it.
        if (!SameUser(fd)) {
            ::close(fd);
            continue;
        }
        SetSendBuffer(fd);
        std::lock_guard<std::mutex> lock(mSessionLock);
        std::size_t slot = mSessions.size();
        for (std::size_t i = 0; i < mSessions.size(); ++i) {
            if (mSessions[i]->GetState() == LocalSocketSession::State::Closed) {
                slot = i;
                break;
            }
        }
        if (slot == mSessions.size() && mSessions.size() >= kMaxSessions) {
            ::close(fd);
            return;
        }
        auto session = std::make_shared<LocalSocketSession>(++mSessionIds, GetName(), mCallback, fd);
        if (slot == mSessions.size())
            mSessions.push_back(std::move(session));
        else
            mSessions[slot] = std::move(session);
    }
}

bool LocalSocketServer::DeliverNotification(const std::weak_ptr<Session>& weak, const std::string& text)
{
    std::lock_guard<std::mutex> lock(mSessionLock);
    const auto session = std::dynamic_pointer_cast<LocalSocketSession>(weak.lock());
    if (!session || !session->IsPipeClient())
        return true;
    bool found = false;
    for (const auto& s : mSessions)
        found = found || s == session;
    if (!found || session->GetState() == LocalSocketSession::State::Closed)
        return true;
    if (session->GetState() == LocalSocketSession::State::Ready)
        return session->Notify(text);
    return false;
}

void LocalSocketServer::FlushNotifications()
{
    std::lock_guard<std::mutex> lock(mNotificationLock);
    for (auto it = mNotifications.begin(); it != mNotifications.end();) {
        if (DeliverNotification(it->first, it->second))
            it = mNotifications.erase(it);
        else
            ++it;
    }
}

void LocalSocketServer::RunInjected()
{
    std::lock_guard<std::mutex> lock(mInjectionLock);
    for (const auto& [source, text] : mInjected) {
        if (mCallback)
            mCallback(std::make_shared<DummySession>(source), text, false);
    }
    mInjected.clear();
}

void LocalSocketServer::Run()
{
    if (!mThreadName.empty())
        Platform::SetCurrentThreadName(mThreadName);
    mStarted = 1;
    std::vector<pollfd> fds;
    std::vector<std::shared_ptr<LocalSocketSession>> polled;
    while (!mStop.load()) {
        FlushNotifications();
        RunInjected();
        fds.clear();
        polled.clear();
        fds.push_back({mWakeFd[0], POLLIN, 0});
        fds.push_back({mListenFd, POLLIN, 0});
        {
            std::lock_guard<std::mutex> lock(mSessionLock);
            for (const auto& session : mSessions) {
                if (session->GetState() == LocalSocketSession::State::Closed)
                    continue;
                const short events = session->GetState() == LocalSocketSession::State::Writing ? POLLOUT : POLLIN;
                fds.push_back({session->GetFd(), events, 0});
                polled.push_back(session);
            }
        }
        const int ready = ::poll(fds.data(), fds.size(), 50);
        if (ready <= 0 || mStop.load())
            continue;
        if (fds[0].revents != 0) {
            char drain[16];
            while (::read(mWakeFd[0], drain, sizeof drain) > 0) {
            }
        }
        if ((fds[1].revents & POLLIN) != 0)
            AcceptClients();
        std::lock_guard<std::mutex> lock(mSessionLock);
        for (std::size_t i = 0; i < polled.size(); ++i) {
            const short revents = fds[i + 2].revents;
            auto& session = polled[i];
            if (revents == 0 || session->GetState() == LocalSocketSession::State::Closed)
                continue;
            if ((revents & POLLIN) != 0)
                session->OnReadable();
            else if ((revents & POLLOUT) != 0)
                session->FlushOutgoing();
            else if ((revents & (POLLHUP | POLLERR | POLLNVAL)) != 0)
                session->Close();
        }
    }
    FlushNotifications();
    CloseAll();
    mTaskDone = true;
}

void LocalSocketServer::CloseAll()
{
    {
        std::lock_guard<std::mutex> lock(mSessionLock);
        for (auto& session : mSessions)
            session->Close();
        mSessions.clear();
    }
    std::string path;
    {
        std::lock_guard<std::mutex> lock(mPathLock);
        path.swap(mSocketPath);
    }
    if (mListenFd >= 0) {
        ::close(mListenFd);
        mListenFd = -1;
        if (!path.empty())
            ::unlink(path.c_str());
    }
}

IPCServer::IPCServer(const std::string& name) : IMessageServer(name), mImpl(std::make_unique<LocalSocketServer>(name))
{
}

IPCServer::~IPCServer()
{
    mImpl->Stop();
    mImpl.reset();
}

// ---------------------------------------------------------------------------
// Client side

namespace {

// Runs EnsureConnected first when asked; Ok when not asked.
IPCErrorCode EnsureIfAsked(IMessageClient& client, bool ensureConnected)
{
    if (!ensureConnected)
        return IPCErrorCode::Ok;
    bool reconnected = false;
    return client.EnsureConnected(reconnected);
}

} // namespace

LocalSocketClient::LocalSocketClient(const std::string& ownName, const std::string& serverName,
                                     NotificationCallback callback, uint32_t timeoutMs, bool connectNow)
    : IMessageClient(ownName, serverName), mTimeoutMs(timeoutMs), mCallback(std::move(callback))
{
    mPromise.set_value(IPCErrorCode(IPCErrorCode::Ok));
    mPromise.get_future().get();
    if (::pipe2(mWakeFd, O_CLOEXEC | O_NONBLOCK) != 0)
        mWakeFd[0] = mWakeFd[1] = -1;  // the I/O thread then looks every 10 ms
    mIoThread = std::thread([this] { IoLoop(); });
    if (connectNow) {
        std::lock_guard<std::mutex> lock(mPipeLock);
        if (!PipeAlive())
            OpenPipe();
    }
}

LocalSocketClient::~LocalSocketClient()
{
    // The I/O thread ends the exchange in progress (a request that never went
    // out is answered Busy); its result is then discarded.
    mStop = true;
    Wake();
    mRequestCondition.notify_all();
    if (mIoThread.joinable())
        mIoThread.join();
    {
        std::lock_guard<std::mutex> lock(mRequestLock);
        if (mExchange.valid())
            mExchange.get();
        mOutstanding = false;
    }
    mRequestCondition.notify_all();
    std::lock_guard<std::mutex> lock(mPipeLock);
    ClosePipe();
    for (int& fd : mWakeFd) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

void LocalSocketClient::Wake()
{
    if (mWakeFd[1] >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t n = ::write(mWakeFd[1], &byte, 1);
    }
}

void LocalSocketClient::SetName(const std::string& name)
{
    std::lock_guard<std::mutex> lock(mRequestLock);
    mOwnName = name;
}

void LocalSocketClient::ClosePipe()
{
    if (mFd >= 0) {
        ::close(mFd);
        ++mPipeGeneration;
    }
    mFd = -1;
}

bool LocalSocketClient::PipeAlive() const
{
    if (mFd < 0)
        return false;
    pollfd p{mFd, POLLIN, 0};
    if (::poll(&p, 1, 0) < 0)
        return false;
    return (p.revents & (POLLHUP | POLLERR | POLLNVAL | POLLRDHUP)) == 0;
}

IPCErrorCode LocalSocketClient::OpenPipe()
{
    ClosePipe();
    const std::string path = SocketPathForServer(mServerName);
    sockaddr_un address{};
    if (path.empty() || !FillAddress(path, address))
        return IPCErrorCode::PipeError;
    const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return IPCErrorCode::PipeError;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return IPCErrorCode::PipeError;
    }
    SetSendBuffer(fd);
    const int flags = ::fcntl(fd, F_GETFL);
    ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    mFd = fd;
    ++mPipeGeneration;
    return IPCErrorCode::Ok;
}

IPCErrorCode LocalSocketClient::Connect()
{
    std::lock_guard<std::mutex> lock(mPipeLock);
    return OpenPipe();
}

IPCErrorCode LocalSocketClient::EnsureConnected(bool& reconnected)
{
    std::lock_guard<std::mutex> lock(mPipeLock);
    if (PipeAlive()) {
        reconnected = false;
        return IPCErrorCode::Ok;
    }
    reconnected = true;
    return OpenPipe();
}

IPCErrorCode LocalSocketClient::Prepare(bool ensureConnected)
{
    {
        std::lock_guard<std::mutex> lock(mRequestLock);
        if (Outstanding())
            return IPCErrorCode::Busy;
    }
    return EnsureIfAsked(*this, ensureConnected);
}

bool LocalSocketClient::QueueRequest(const std::string& message, bool replyRequested)
{
    std::unique_lock<std::mutex> lock(mRequestLock);
    if (mTimeoutMs > 0)
        mRequestCondition.wait_for(lock, std::chrono::milliseconds(mTimeoutMs), [this] { return !Outstanding(); });
    if (Outstanding())
        return false;
    mPromise = std::promise<IPCErrorCode>();
    mExchange = mPromise.get_future();
    mOutstanding = true;
    mPendingName = mOwnName;
    mPendingMessage = message;
    mPendingReply = replyRequested;
    mRequestReady = true;
    Wake();
    return true;
}

IPCErrorCode LocalSocketClient::Send(const std::string& message, bool ensureConnected)
{
    if (const IPCErrorCode ready = Prepare(ensureConnected); ready.code != IPCErrorCode::Ok)
        return ready;
    if (!QueueRequest(message, false))
        return IPCErrorCode::Busy;
    const IPCErrorCode result = FetchResult(nullptr);
    mRequestCondition.notify_all();
    return result;
}

IPCErrorCode LocalSocketClient::SendRequest(const std::string& message, bool ensureConnected)
{
    if (const IPCErrorCode ready = Prepare(ensureConnected); ready.code != IPCErrorCode::Ok)
        return ready;
    return QueueRequest(message, true) ? IPCErrorCode::Ok : IPCErrorCode::Busy;
}

IPCErrorCode LocalSocketClient::GetReply(std::string& reply)
{
    {
        std::lock_guard<std::mutex> lock(mRequestLock);
        if (!Outstanding())
            return IPCErrorCode::NoPendingRequest;
    }
    const IPCErrorCode result = FetchResult(&reply);
    mRequestCondition.notify_all();
    return result;
}

IPCErrorCode LocalSocketClient::FetchResult(std::string* reply)
{
    std::unique_lock<std::mutex> lock(mRequestLock);
    if (!mExchange.valid())
        return IPCErrorCode::NoPendingRequest;
    std::future<IPCErrorCode> exchange = std::move(mExchange);
    lock.unlock();
    IPCErrorCode result = exchange.get();
    lock.lock();
    if (reply != nullptr)
        *reply = mReply;
    mOutstanding = false;
    return result;
}

bool LocalSocketClient::WaitOnPipe(PipeLock& lock, short events, int timeoutMs, short& revents)
{
    const int fd = mFd;
    const uint64_t generation = mPipeGeneration;
    revents = 0;
    lock.unlock();
    pollfd fds[2] = {{fd, events, 0}, {mWakeFd[0], POLLIN, 0}};
    const nfds_t count = mWakeFd[0] >= 0 ? 2 : 1;
    if (fd >= 0 && ::poll(fds, count, timeoutMs) > 0) {
        revents = fds[0].revents;
        if (count == 2 && fds[1].revents != 0) {
            char drain[16];
            while (::read(mWakeFd[0], drain, sizeof drain) > 0) {
            }
        }
    }
    lock.lock();
    return mFd >= 0 && mPipeGeneration == generation;
}

void LocalSocketClient::Deliver(PipeLock& lock, const std::string& payload)
{
    if (!mCallback)
        return;
    lock.unlock();
    mCallback(payload);
    lock.lock();
}

IPCErrorCode LocalSocketClient::WriteMessage(PipeLock& lock, const std::string& ownName, const std::string& message,
                                             int replyFlag)
{
    const std::string data = Header(ownName) + "reply:" + (replyFlag != 0 ? "1" : "0") + "\n" + kIpcMessageKey + ":" +
                             message;
    const auto start = Clock::now();
    for (;;) {
        if (mFd < 0)
            return IPCErrorCode::PipeError;
        const int sent = SendOne(mFd, data);
        if (sent > 0)
            return IPCErrorCode::Ok;
        if (sent == 0) {
            ClosePipe();
            return IPCErrorCode::PipeError;
        }
        if (mTimeoutMs > 0 && Clock::now() - start >= std::chrono::milliseconds(mTimeoutMs)) {
            ClosePipe();
            return IPCErrorCode::Timeout;
        }
        short revents = 0;
        if (!WaitOnPipe(lock, POLLOUT, 10, revents))
            return IPCErrorCode::PipeError;
    }
}

IPCErrorCode LocalSocketClient::ReadMessage(PipeLock& lock, std::string& payload, bool& notification)
{
    const auto start = Clock::now();
    Received message;
    int got = -1;
    for (;;) {
        if (mStop.load()) {
            ClosePipe();
            return IPCErrorCode::PipeError;
        }
        if (mFd < 0)
            return IPCErrorCode::PipeError;
        got = ReceiveOne(mFd, message);
        if (got == 0) {
            ClosePipe();
            return IPCErrorCode::PipeError;
        }
        if (got > 0)
            break;
        if (mTimeoutMs > 0 && Clock::now() - start >= std::chrono::milliseconds(mTimeoutMs)) {
            ClosePipe();
            return IPCErrorCode::Timeout;
        }
        short revents = 0;
        if (!WaitOnPipe(lock, POLLIN, 10, revents))
            return IPCErrorCode::PipeError;
    }
    if (got != 1)
        return IPCErrorCode::BadMessage;
    notification = message.notification;
    payload = std::move(message.payload);
    return IPCErrorCode::Ok;
}

IPCErrorCode LocalSocketClient::WriteAndAwaitReply(PipeLock& lock, const std::string& ownName,
                                                   const std::string& message)
{
    mLastReply.clear();
    IPCErrorCode result = WriteMessage(lock, ownName, message, 1);
    if (result.code != IPCErrorCode::Ok)
        return result;
    const uint64_t generation = mPipeGeneration;
    for (;;) {
        std::string payload;
        bool notification = false;
        result = ReadMessage(lock, payload, notification);
        if (result.code != IPCErrorCode::Ok)
            return result;
        if (notification) {
            Deliver(lock, payload);
            // A pipe closed or opened anew while the callback ran never brings
            // this request's reply.
            if (mPipeGeneration != generation)
                return IPCErrorCode::PipeError;
            continue;
        }
        mLastReply = std::move(payload);
        return IPCErrorCode::Ok;
    }
}

void LocalSocketClient::IdleRead(PipeLock& lock)
{
    Received message;
    const int got = ReceiveOne(mFd, message);
    if (got == 0)
        ClosePipe();
    else if (got == 1)
        Deliver(lock, message.payload);
}

void LocalSocketClient::IoLoop()
{
    PipeLock lock(mPipeLock);
    while (!mStop.load()) {
        if (mRequestReady.exchange(false)) {
            std::promise<IPCErrorCode> promise;
            std::string name;
            std::string message;
            bool replyRequested = false;
            {
                std::lock_guard<std::mutex> request(mRequestLock);
                promise = std::move(mPromise);
                name = mPendingName;
                message = mPendingMessage;
                replyRequested = mPendingReply;
            }
            // Messages that came before the request are handed on first.
            pollfd p{mFd, POLLIN, 0};
            while (mFd >= 0 && ::poll(&p, 1, 0) > 0 && (p.revents & POLLIN) != 0) {
                IdleRead(lock);
                p.fd = mFd;
            }
            IPCErrorCode result = IPCErrorCode::PipeError;
            if (mFd >= 0) {
                result = replyRequested ? WriteAndAwaitReply(lock, name, message)
                                        : WriteMessage(lock, name, message, 0);
                std::lock_guard<std::mutex> request(mRequestLock);
                mReply = mLastReply;
            }
            promise.set_value(result);
            continue;
        }
        if (mFd < 0) {
            // Nothing to read: wait for a request or the stop, the lock free.
            lock.unlock();
            if (mWakeFd[0] >= 0) {
                pollfd p{mWakeFd[0], POLLIN, 0};
                if (::poll(&p, 1, 10) > 0) {
                    char drain[16];
                    while (::read(mWakeFd[0], drain, sizeof drain) > 0) {
                    }
                }
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            lock.lock();
            continue;
        }
        short revents = 0;
        if (!WaitOnPipe(lock, POLLIN, 10, revents))
            continue;
        if ((revents & POLLIN) != 0)
            IdleRead(lock);
        else if ((revents & (POLLHUP | POLLERR | POLLNVAL)) != 0)
            ClosePipe();
    }
    if (mRequestReady.exchange(false)) {
        std::lock_guard<std::mutex> request(mRequestLock);
        mPromise.set_value(IPCErrorCode(IPCErrorCode::Busy));
    }
}

IPCClient::IPCClient(const std::string& ownName, NotificationCallback callback)
    : IMessageClient(ownName, kServerName),
      mImpl(std::make_unique<LocalSocketClient>(ownName, kServerName, std::move(callback), kTimeoutMs, false))
{
}

IPCClient::~IPCClient() { mImpl.reset(); }

IPCErrorCode IPCClient::Send(const std::string& message, bool ensureConnected)
{
    if (const IPCErrorCode ready = EnsureIfAsked(*mImpl, ensureConnected); ready.code != IPCErrorCode::Ok)
        return ready;
    return mImpl->Send(message, false);
}

IPCErrorCode IPCClient::SendRequest(const std::string& message, bool ensureConnected)
{
    if (const IPCErrorCode ready = EnsureIfAsked(*mImpl, ensureConnected); ready.code != IPCErrorCode::Ok)
        return ready;
    return mImpl->SendRequest(message, false);
}

} // namespace Korvane::IPC
