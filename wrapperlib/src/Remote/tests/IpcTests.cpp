// The local IPC layer: message format, server and client over local
// sockets, and the protection of the socket against other users.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "RuntimeFolder.h"
#include "testsupport/ScopedEnv.h"
#include "platform/LocalIpc.h"

using namespace Korvane::IPC;
namespace fs = std::filesystem;

namespace {

using remotetests::RuntimeFolder;

// A socket client that speaks bytes, for what the library's client never sends.
class RawClient
{
public:
    explicit RawClient(const std::string& socketPath)
    {
        // With this socket type one send is one message and one recv takes one message, so neither
        // side needs a length field or a loop to find the end.
        fd = ::socket(AF_UNIX, SOCK_SEQPACKET, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
        connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        int size = 4 << 20;
        ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
    }
    ~RawClient() { ::close(fd); }
    // MSG_NOSIGNAL turns a send to a closed peer into an error instead of a SIGPIPE that would end
    // the test program. An empty string can count as sent, since 0 of 0 bytes went out.
    bool Send(const std::string& data) { return ::send(fd, data.data(), data.size(), MSG_NOSIGNAL) == ssize_t(data.size()); }
    // The next message; nullopt on time-out, "" + closed on the end of the stream.
    std::optional<std::string> Receive(int timeoutMs = 2000)
    {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, timeoutMs) <= 0)
            return std::nullopt;
        std::string buffer(2 << 20, '\0');
        const ssize_t n = ::recv(fd, buffer.data(), buffer.size(), 0);
        // The end of the stream (0) and an error (-1) both set closed and return an empty string
        // that has a value. Tests for a closed session therefore check two things: that a value
        // came, and that closed is true.
        closed = n <= 0;
        buffer.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
        return buffer;
    }
    int fd = -1;
    bool connected = false;
    bool closed = false;
};

struct Received
{
    std::string payload;
    bool reply = false;
    uint64_t id = 0;
    bool pipeClient = false;
    std::string source;
};

// A started server that records what it receives and answers "re:" + payload.
class IpcTest : public ::testing::Test
{
protected:
    // The callback runs on the server's thread and holds the mutex throughout, also while it
    // replies. received grows before the reply leaves, replyResults and lastSession change after
    // it. Having the reply is therefore not enough to read those two; WaitForCount takes the same
    // mutex and so returns once they are written.
    void SetUp() override
    {
        ASSERT_TRUE(server.Start([this](const std::shared_ptr<IMessageServer::Session>& session,
                                        const std::string& text, bool reply) {
            std::lock_guard<std::mutex> lock(mutex);
            received.push_back({text, reply, session->GetId(), session->IsPipeClient(), session->GetSource()});
            // Reply is called for each message, whether or not the sender asked for one. Its
            // result is kept so that a test can see it return false when no reply was wanted.
            replyResults.push_back(session->Reply("re:" + text));
            lastSession = session;
            changed.notify_all();
        }));
    }
    // The server's thread stops before what its callback writes goes: a
    // message still on its way at a case's end (a send that waits for no
    // reply) would otherwise land in destroyed members.
    void TearDown() override { server.Stop(); }

    // Counts from the start of the test, not from the last call: after two messages, a wait for
    // the next one asks for 3. Returns false after five seconds.
    bool WaitForCount(std::size_t count)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(5), [&] { return received.size() >= count; });
    }

    RuntimeFolder folder;
    // Placed after folder because its socket lies in there. The members its callback writes come
    // later and so are destroyed first, which is why TearDown has to stop the server.
    LocalSocketServer server{"unit"};
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Received> received;
    std::vector<bool> replyResults;
    std::shared_ptr<IMessageServer::Session> lastSession;
};

TEST(IpcFormat, HeaderParserTable)
{
    struct Case
    {
        std::string message;
        bool valid;
        std::string source;
        bool reply;
        bool notification;
        std::string payload;
    };
    // The key "source" and one more character make 7. "source:" alone is just long enough and
    // gives an empty name, while "source" has 6 and is refused. The reply line takes 0 or 1; a 2
    // makes the whole header invalid.
    const std::vector<Case> cases = {
        {"source:tool\nmessage:help", true, "tool", false, false, "help"},
        {"source:tool\nreply:1\nmessage:a\nb", true, "tool", true, false, "a\nb"},
        {"source:tool\nreply:0\nmessage:x", true, "tool", false, false, "x"},
        {"source:srv\nnotif:hello", true, "srv", false, true, "hello"},
        {"source:\nmessage:x", true, "", false, false, "x"},
        {"source|odd\nmessage:x", true, "odd", false, false, "x"},   // the 7th character is skipped as it is
        // The payload runs to the end of the message, its line feeds included.
        {"source:tool\nmessage:\nfirst\nlast\n", true, "tool", false, false, "\nfirst\nlast\n"},
        {"source:tool\nmessage:a\n\n", true, "tool", false, false, "a\n\n"},
        {"source:tool\nreply:2\nmessage:x", false, "", false, false, ""},
        {"source\nmessage:x", false, "", false, false, ""},           // first line shorter than 7 characters
        {"Source:tool\nmessage:x", false, "", false, false, ""},      // the key's case matters
        {"source:tool\nmsg:x", false, "", false, false, ""},          // unknown key
        {"source:tool\nreply:1\nnotif:x", true, "tool", true, true, "x"},
        {"", false, "", false, false, ""},
    };
    for (const auto& c : cases) {
        std::istringstream in(c.message);
        // The start values are wrong on purpose: a parser that left reply or notification
        // untouched when the header has no such line would fail the cases that expect false.
        std::string source = "stale";
        bool reply = true;
        bool notification = true;
        const bool valid = ParseMessageHeader(in, source, reply, notification);
        EXPECT_EQ(valid, c.valid) << c.message;
        if (!valid || !c.valid)
            continue;
        EXPECT_EQ(source, c.source) << c.message;
        EXPECT_EQ(reply, c.reply) << c.message;
        EXPECT_EQ(notification, c.notification) << c.message;
        EXPECT_EQ(ReadPayload(in), c.payload) << c.message;
    }
}

TEST(IpcFormat, NamesAndSocketPaths)
{
    // Nine characters for the pipe path and eight for "Korvane." make 17.
    EXPECT_EQ(kIpcPipePrefix.size(), 17u);
    EXPECT_EQ(kIpcPipePrefix + "console", "\\\\.\\pipe\\Korvane.console");
    RuntimeFolder folder;
    EXPECT_EQ(SocketPathForServer("Quirvel V.control"), folder.path + "/Korvane.Quirvel V.control");
    // Each of these is refused with an empty path. The name with the zero byte needs its explicit
    // length of 3; built from the literal alone it would end at the zero and be just "a". The 200
    // letters are more than a Unix socket address can hold.
    for (const std::string& bad :
         std::vector<std::string>{"", ".", "..", "a/b", "../x", std::string("a\0b", 3), std::string(200, 'n')})
        EXPECT_EQ(SocketPathForServer(bad), "") << bad;
}

TEST_F(IpcTest, RequestWithoutReplyReachesTheCallbackAndNothingIsWritten)
{
    RawClient raw(server.GetSocketPath());
    ASSERT_TRUE(raw.connected);
    ASSERT_TRUE(raw.Send("source:tool\nmessage:help"));
    ASSERT_TRUE(WaitForCount(1));
    EXPECT_EQ(received[0].payload, "help");
    EXPECT_FALSE(received[0].reply);
    EXPECT_EQ(received[0].source, "tool");
    EXPECT_EQ(received[0].id, 1u);
    EXPECT_TRUE(received[0].pipeClient);
    // The fixture's callback did call Reply, which returned false because the request had no reply
    // line. The wait below therefore has to run out with nothing received.
    EXPECT_FALSE(replyResults[0]);
    EXPECT_FALSE(raw.Receive(200).has_value());
}

TEST_F(IpcTest, PayloadLineFeedsReachTheCallbackUnchanged)
{
    RawClient raw(server.GetSocketPath());
    ASSERT_TRUE(raw.connected);
    ASSERT_TRUE(raw.Send("source:tool\nmessage:\nline one\n\nline two\n"));
    ASSERT_TRUE(WaitForCount(1));
    EXPECT_EQ(received[0].payload, "\nline one\n\nline two\n");
}

TEST_F(IpcTest, ReplyIsWrittenInTheMessageFormat)
{
    RawClient raw(server.GetSocketPath());
    ASSERT_TRUE(raw.Send("source:tool\nreply:1\nmessage:a\nb"));
    const auto reply = raw.Receive();
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(*reply, "source:unit\nmessage:re:a\nb");
    ASSERT_TRUE(WaitForCount(1));
    EXPECT_TRUE(received[0].reply);
    EXPECT_TRUE(replyResults[0]);
}

TEST_F(IpcTest, BadHeadersCloseOnlyThatSession)
{
    RawClient good(server.GetSocketPath());
    // The second has a first line of five characters, and the last is a message of no bytes at
    // all. The good client connects before them and speaks after them, so its session has to
    // outlive all four closures.
    for (const std::string bad : {"source:tool\nreply:x\nmessage:a", "sourc\nmessage:a", "source:t\nnope:a", ""}) {
        RawClient raw(server.GetSocketPath());
        ASSERT_TRUE(raw.Send(bad)) << bad;
        const auto answer = raw.Receive();
        ASSERT_TRUE(answer.has_value()) << bad;
        EXPECT_TRUE(raw.closed) << bad;
    }
    ASSERT_TRUE(good.Send("source:tool\nreply:1\nmessage:still here"));
    const auto reply = good.Receive();
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(*reply, "source:unit\nmessage:re:still here");
    EXPECT_EQ(received.size(), 1u);
}

TEST_F(IpcTest, ClientExchangesLargeMessagesBothWays)
{
    LocalSocketClient client("tool", "unit", nullptr, 5000, true);
    for (std::size_t size : {std::size_t{10}, std::size_t{1025}, std::size_t{5000}, std::size_t{300000}}) {
        std::string text(size, 'x');
        // A line feed in the middle, at index 5 of 10 for the first size, shows that neither
        // request nor reply is cut at a line's end.
        text[size / 2] = '\n';
        ASSERT_EQ(client.SendRequest(text, true).code, IPCErrorCode::Ok);
        std::string reply;
        ASSERT_EQ(client.GetReply(reply).code, IPCErrorCode::Ok) << size;
        EXPECT_EQ(reply, "re:" + text) << size;
    }
}

TEST_F(IpcTest, OversizedMessageClosesTheSession)
{
    RawClient raw(server.GetSocketPath());
    // The three header parts take 12, 8 and 8 bytes, so the whole message is 28 bytes longer than
    // kMaxMessageSize.
    std::string big = "source:tool\nreply:1\nmessage:" + std::string(kMaxMessageSize, 'y');
    ASSERT_TRUE(raw.Send(big));
    const auto answer = raw.Receive();
    ASSERT_TRUE(answer.has_value());
    EXPECT_TRUE(raw.closed);
    EXPECT_TRUE(received.empty());
}

TEST_F(IpcTest, BusyAndNoPendingRequest)
{
    LocalSocketClient client("tool", "unit", nullptr, 0, true);
    std::string reply;
    EXPECT_EQ(client.GetReply(reply).code, IPCErrorCode::NoPendingRequest);
    // From here until GetReply the client has one request open, and both ways of sending are
    // refused with Busy. Collecting the reply frees the client, and a second GetReply then finds
    // nothing to collect.
    ASSERT_EQ(client.SendRequest("one", false).code, IPCErrorCode::Ok);
    EXPECT_EQ(client.SendRequest("two", false).code, IPCErrorCode::Busy);
    EXPECT_EQ(client.Send("three", false).code, IPCErrorCode::Busy);
    ASSERT_EQ(client.GetReply(reply).code, IPCErrorCode::Ok);
    EXPECT_EQ(reply, "re:one");
    EXPECT_EQ(client.GetReply(reply).code, IPCErrorCode::NoPendingRequest);
    ASSERT_TRUE(WaitForCount(1));
    EXPECT_EQ(received.size(), 1u);
}

TEST_F(IpcTest, SixtyFourSessionsAreServedAndASilentOneBlocksNobody)
{
    std::vector<std::unique_ptr<RawClient>> clients;
    for (int i = 0; i < static_cast<int>(kMaxSessions); ++i)
        clients.push_back(std::make_unique<RawClient>(server.GetSocketPath()));
    // The first one stays silent; all the others are answered.
    for (int i = 1; i < static_cast<int>(kMaxSessions); ++i)
        ASSERT_TRUE(clients[static_cast<std::size_t>(i)]->Send("source:c\nreply:1\nmessage:" + std::to_string(i)));
    for (int i = 1; i < static_cast<int>(kMaxSessions); ++i) {
        const auto reply = clients[static_cast<std::size_t>(i)]->Receive();
        ASSERT_TRUE(reply.has_value()) << i;
        // Each reply carries the number its own client sent, so a reply that went to the wrong
        // session would show.
        EXPECT_EQ(*reply, "source:unit\nmessage:re:" + std::to_string(i));
    }
    EXPECT_EQ(server.GetClientCount(), static_cast<int>(kMaxSessions));
    // A 65th is not served while all 64 are connected.
    RawClient extra(server.GetSocketPath());
    // connect() can succeed although the server takes no more sessions, since the kernel queues
    // connections. Silence and a closed connection thus both count as not served, and the result
    // of the send is left unchecked.
    extra.Send("source:c\nreply:1\nmessage:extra");
    const auto answer = extra.Receive(500);
    EXPECT_TRUE(!answer.has_value() || extra.closed);
    // Once one leaves, a new client is served in its place.
    clients[5].reset();
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    RawClient late(server.GetSocketPath());
    ASSERT_TRUE(late.Send("source:c\nreply:1\nmessage:late"));
    const auto reply = late.Receive();
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(*reply, "source:unit\nmessage:re:late");
}

TEST_F(IpcTest, NotificationWaitsForAFirstReplyThenArrives)
{
    std::mutex m;
    std::condition_variable cv;
    std::vector<std::string> notes;
    LocalSocketClient client("tool", "unit",
                             [&](const std::string& payload) {
                                 std::lock_guard<std::mutex> lock(m);
                                 notes.push_back(payload);
                                 cv.notify_all();
                             },
                             5000, true);
    // A message without a reply is enough to give the server a session to notify, but not to let
    // notifications through: the first one stays queued until a reply has gone out on that
    // session.
    ASSERT_EQ(client.Send("hello", true).code, IPCErrorCode::Ok);
    ASSERT_TRUE(WaitForCount(1));
    server.SendNotification(lastSession, "early");
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_TRUE(server.HasPendingNotifications());
    // After a reply has gone out the queued notification follows.
    ASSERT_EQ(client.SendRequest("ask", true).code, IPCErrorCode::Ok);
    std::string reply;
    ASSERT_EQ(client.GetReply(reply).code, IPCErrorCode::Ok);
    EXPECT_EQ(reply, "re:ask");
    std::unique_lock<std::mutex> lock(m);
    ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(3), [&] { return !notes.empty(); }));
    EXPECT_EQ(notes[0], "early");
    EXPECT_FALSE(server.HasPendingNotifications());
    lock.unlock();

    // A request answered without a reply does not hold back what follows.
    ASSERT_EQ(client.Send("quiet", true).code, IPCErrorCode::Ok);
    // This is the third message, after "hello" and "ask". A reply has gone out once by now, and
    // that is enough for later notifications.
    ASSERT_TRUE(WaitForCount(3));
    server.SendNotification(lastSession, "late");
    lock.lock();
    ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(3), [&] { return notes.size() == 2; }));
    EXPECT_EQ(notes[1], "late");
}

TEST_F(IpcTest, InjectedMessagesRunWithADummySession)
{
    server.InjectMessage("inside", "from within");
    ASSERT_TRUE(WaitForCount(1));
    EXPECT_EQ(received[0].payload, "from within");
    EXPECT_FALSE(received[0].reply);
    EXPECT_FALSE(received[0].pipeClient);
    EXPECT_EQ(received[0].source, "inside");
    // The dummy session has the largest 64-bit number as its id, far from the ids of real
    // connections, which count up from 1. Its Reply returns false, as there is no client to write
    // to.
    EXPECT_EQ(received[0].id, ~uint64_t{0});
    EXPECT_FALSE(replyResults[0]);
}

TEST_F(IpcTest, StartStopAndReconnection)
{
    // Start returns true but keeps the first callback; had the null one taken its place, the
    // request below would get no answer from the fixture.
    EXPECT_TRUE(server.Start(nullptr));   // already running: unchanged
    LocalSocketClient client("tool", "unit", nullptr, 2000, false);
    ASSERT_EQ(client.SendRequest("one", true).code, IPCErrorCode::Ok);
    std::string reply;
    ASSERT_EQ(client.GetReply(reply).code, IPCErrorCode::Ok);

    EXPECT_TRUE(server.Stop());
    // Only the first Stop has something to stop. The socket file is gone after it, so the client
    // fails to connect even though its call allows it to try.
    EXPECT_FALSE(server.Stop());
    EXPECT_FALSE(server.IsRunning());
    EXPECT_FALSE(fs::exists(folder.path + "/Korvane.unit"));
    EXPECT_EQ(client.Send("nobody", true).code, IPCErrorCode::PipeError);

    ASSERT_TRUE(server.Start([](const std::shared_ptr<IMessageServer::Session>& s, const std::string& t, bool) {
        s->Reply("again:" + t + ":" + std::to_string(s->GetId()));
    }));
    // The same client object connects again to the restarted server, and the "again:" in the reply
    // shows that the new callback has replaced the fixture's.
    ASSERT_EQ(client.SendRequest("two", true).code, IPCErrorCode::Ok);
    ASSERT_EQ(client.GetReply(reply).code, IPCErrorCode::Ok);
    EXPECT_EQ(reply, "again:two:1");   // ids start again at 1
}

// Runs body on a thread whose processors are the first `count` this process
// may use; threads it starts inherit them. False when there are fewer.
bool RunPinned(int count, const std::function<void()>& body)
{
    // The processors this process may use need not start at 0 or be adjacent. With {2, 5, 7}
    // allowed and a count of 2, the loop below picks {2, 5}.
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (::sched_getaffinity(0, sizeof allowed, &allowed) != 0 || CPU_COUNT(&allowed) < count)
        return false;
    cpu_set_t chosen;
    CPU_ZERO(&chosen);
    for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < count; ++cpu) {
        if (CPU_ISSET(cpu, &allowed)) {
            CPU_SET(cpu, &chosen);
            ++taken;
        }
    }
    // The affinity is set inside the new thread and before body runs, so that threads started by
    // body inherit it while the calling thread keeps its own processors.
    std::packaged_task<void()> task([&] {
        ::pthread_setaffinity_np(::pthread_self(), sizeof chosen, &chosen);
        body();
    });
    // The future has to be taken before the task is moved into the thread.
    auto done = task.get_future();
    std::thread worker(std::move(task));
    // Only a guard against a hang that would hold the whole program: a caller
    // locked out by the client's own thread never gets through.
    if (done.wait_for(std::chrono::minutes(2)) != std::future_status::ready) {
        std::fprintf(stderr, "the pinned caller did not get through: the client starves it\n");
        // The stuck thread can't be joined and still refers to locals of this function, so
        // returning is no option.
        std::abort();
    }
    worker.join();
    done.get();
    return true;
}

// A caller that checks the connection before every request gets the pipe
// between the I/O thread's waits, also when both share one processor.
TEST_F(IpcTest, CallersGetThePipeWhileTheIoThreadWaitsOnOneAndOnTwoProcessors)
{
    for (const int processors : {1, 2}) {
        int answered = 0;
        const bool ran = RunPinned(processors, [&] {
            LocalSocketClient client("tool", "unit", nullptr, 5000, true);
            for (int i = 0; i < 200; ++i) {
                bool reconnected = true;
                // A failed ASSERT leaves only this lambda, not the test. The number of completed
                // rounds is therefore compared with 200 after the run.
                ASSERT_EQ(client.EnsureConnected(reconnected).code, IPCErrorCode::Ok) << i;
                EXPECT_FALSE(reconnected) << i;
                const std::string text = "n" + std::to_string(i);
                ASSERT_EQ(client.SendRequest(text, true).code, IPCErrorCode::Ok) << i;
                std::string reply;
                ASSERT_EQ(client.GetReply(reply).code, IPCErrorCode::Ok) << i;
                ASSERT_EQ(reply, "re:" + text) << i;
                ASSERT_EQ(client.Send("s" + std::to_string(i), true).code, IPCErrorCode::Ok) << i;
                ++answered;
            }
        });
        if (!ran) {
            std::printf("only %d processor(s) here: the %d-processor case is left out\n", processors - 1, processors);
            continue;
        }
        EXPECT_EQ(answered, 200) << processors << " processor(s)";
    }
}

// A request queued while the pipe is closed is answered at once, not left
// waiting for a pipe that nobody opens.
TEST_F(IpcTest, ARequestOnAClosedPipeFailsInsteadOfWaiting)
{
    LocalSocketClient client("tool", "unit", nullptr, 0, false);
    EXPECT_EQ(client.Send("nobody listens", false).code, IPCErrorCode::PipeError);
    // Queuing the request succeeds even without a connection; the failure arrives with GetReply.
    // That also closes the request, or the next SendRequest would be answered with Busy.
    ASSERT_EQ(client.SendRequest("ask", false).code, IPCErrorCode::Ok);
    std::string reply;
    EXPECT_EQ(client.GetReply(reply).code, IPCErrorCode::PipeError);
    // The client still works once connected.
    ASSERT_EQ(client.SendRequest("ask", true).code, IPCErrorCode::Ok);
    ASSERT_EQ(client.GetReply(reply).code, IPCErrorCode::Ok);
    EXPECT_EQ(reply, "re:ask");
}

// A notification callback may use the client itself: it runs without the
// client's pipe lock.
TEST_F(IpcTest, ANotificationCallbackCanCheckTheConnection)
{
    std::mutex m;
    std::condition_variable cv;
    int checks = 0;
    // The callback needs the very client that is being constructed with it, so it goes through
    // this pointer, which is set before the first notification is sent.
    LocalSocketClient* self = nullptr;
    LocalSocketClient client("tool", "unit",
                             [&](const std::string&) {
                                 bool reconnected = false;
                                 const bool ok = self->EnsureConnected(reconnected).code == IPCErrorCode::Ok;
                                 std::lock_guard<std::mutex> lock(m);
                                 checks += ok ? 1 : 0;
                                 cv.notify_all();
                             },
                             5000, true);
    self = &client;
    ASSERT_EQ(client.SendRequest("ask", true).code, IPCErrorCode::Ok);
    std::string reply;
    ASSERT_EQ(client.GetReply(reply).code, IPCErrorCode::Ok);
    server.SendNotification(lastSession, "note");
    std::unique_lock<std::mutex> lock(m);
    // A connection check that fails leaves the count at 0, so it shows up as a time-out here.
    ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(10), [&] { return checks > 0; }));
}

TEST_F(IpcTest, SecondServerUnderTheSameNameIsRefused)
{
    LocalSocketServer other("unit");
    EXPECT_FALSE(other.Start(nullptr));
    EXPECT_TRUE(server.IsRunning());
}

TEST(IpcSecurity, SocketAndFolderModes)
{
    RuntimeFolder folder;
    LocalSocketServer server("modes");
    ASSERT_TRUE(server.Start(nullptr));
    struct stat st{};
    ASSERT_EQ(::lstat(server.GetSocketPath().c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    server.Stop();

    // Without a runtime folder: a folder of our own under the temporary folder.
    ::unsetenv("XDG_RUNTIME_DIR");
    // mkdtemp writes the final name into this array, so it can't be a string literal.
    char pattern[] = "/tmp/qv-ipc-tmp-XXXXXX";
    const std::string tmp = ::mkdtemp(pattern);
    const Korvane::TestSupport::ScopedEnv tmpdir("TMPDIR", tmp.c_str());
    // The effective user id in the name keeps the folders of different users apart, as in
    // "Korvane.1000".
    const std::string own = tmp + "/Korvane." + std::to_string(::geteuid());
    EXPECT_EQ(PrivateSocketFolder(), own);
    ASSERT_EQ(::lstat(own.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // A folder open to others, or a link in its place, is refused.
    ::chmod(own.c_str(), 0755);
    std::string error;
    // A folder that already exists is checked again and refused, not repaired. The empty path then
    // keeps a server from starting, as the next lines show.
    EXPECT_EQ(PrivateSocketFolder(&error), "");
    EXPECT_NE(error.find("open to other users"), std::string::npos) << error;
    LocalSocketServer refused("modes");
    EXPECT_FALSE(refused.Start(nullptr));
    fs::remove(own);
    fs::create_directory(tmp + "/elsewhere");
    // The link leads to a real folder, so only a look at the entry itself can tell the difference.
    fs::create_directory_symlink(tmp + "/elsewhere", own);
    EXPECT_EQ(PrivateSocketFolder(&error), "");
    EXPECT_NE(error.find("not a folder"), std::string::npos) << error;
    fs::remove_all(tmp);
}

TEST(IpcSecurity, ConnectionFromAnotherUserIsClosed)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run a child under another user id";
    RuntimeFolder folder;
    std::atomic<int> calls{0};
    LocalSocketServer server("peers");
    ASSERT_TRUE(server.Start([&](const std::shared_ptr<IMessageServer::Session>& s, const std::string&, bool) {
        ++calls;
        s->Reply("served");
    }));
    // Open the way on purpose so that only the peer check stands between.
    ::chmod(folder.path.c_str(), 0777);
    ::chmod(server.GetSocketPath().c_str(), 0666);
    const std::string path = server.GetSocketPath();
    const pid_t child = ::fork();
    // The child leaves only through _exit, so it never runs the destructors or the rest of the
    // test, which could remove the socket and the folder its parent still uses.
    if (child == 0) {
        // The group goes first: once the user id is given up, the right to change the group goes
        // with it.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(3);
        RawClient raw(path);
        if (!raw.connected)
            ::_exit(4);
        // The result is ignored, since the server may have closed the connection before the
        // message is sent.
        raw.Send("source:intruder\nreply:1\nmessage:help");
        const auto answer = raw.Receive(2000);
        ::_exit(answer.has_value() && raw.closed ? 0 : 5);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "3: no user change, 4: no connection, 5: not closed";
    EXPECT_EQ(calls.load(), 0);
    // The owner is still served.
    RawClient own(path);
    ASSERT_TRUE(own.Send("source:me\nreply:1\nmessage:help"));
    const auto reply = own.Receive();
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(*reply, "source:peers\nmessage:served");
}

} // namespace
