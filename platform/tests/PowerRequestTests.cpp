// The power request against a login manager of the test's own on a private
// message bus that stands for the system bus.
#include <dbus/dbus.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/PowerRequest.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/WaitFor.h"

namespace {

using Korvane::TestSupport::WaitFor;

// A message bus daemon of its own, ended with the test.
class PrivateBus
{
public:
    // Starts the daemon as a child process and learns its address from what it prints. If the pipe
    // or the start fails, the address stays empty, and the tests check for that before they go on.
    PrivateBus()
    {
        int out[2];
        if (::pipe(out) != 0)
            return;
        mPid = ::fork();
        if (mPid == 0)
        {
            ::dup2(out[1], 1);
            ::close(out[0]);
            ::close(out[1]);
            ::execlp("dbus-daemon", "dbus-daemon", "--session", "--nofork", "--print-address", nullptr);
            ::_exit(127);
        }
        ::close(out[1]);
        // Reads byte by byte up to the newline. If the daemon can't be started the child exits,
        // the last write end of the pipe closes and the read returns 0; this needs the parent's
        // own write end to be closed first.
        std::string line;
        char c = 0;
        while (::read(out[0], &c, 1) == 1 && c != '\n')
            line += c;
        ::close(out[0]);
        mAddress = line;
    }
    ~PrivateBus()
    {
        // The check matters because kill with -1 would signal every process the user may signal.
        // Waiting afterwards leaves no zombie behind.
        if (mPid > 0)
        {
            ::kill(mPid, SIGTERM);
            ::waitpid(mPid, nullptr, 0);
        }
    }
    const std::string& Address() const { return mAddress; }

private:
    pid_t mPid = -1;
    std::string mAddress;
};

// Answers Inhibit as logind does: a file descriptor whose other end it keeps,
// so it sees when the lock is given back. Or refuses, when told to.
class FakeLoginManager
{
public:
    // Connects, takes the login manager's name and only then starts the serving thread. On a
    // failure mReady stays false and no thread runs, so a test must check Ready first.
    FakeLoginManager(const std::string& address, bool refuse) : mRefuse(refuse)
    {
        DBusError error;
        dbus_error_init(&error);
        // A private connection is not shared with other users of libdbus in this process, among
        // them the code under test, so the destructor may close it.
        mBus = dbus_connection_open_private(address.c_str(), &error);
        if (mBus == nullptr || !dbus_bus_register(mBus, &error) ||
            dbus_bus_request_name(mBus, "org.freedesktop.login1", DBUS_NAME_FLAG_DO_NOT_QUEUE, &error) !=
                DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER)
        {
            dbus_error_free(&error);
            return;
        }
        mReady = true;
        mThread = std::thread([this] { Serve(); });
    }
    ~FakeLoginManager()
    {
        // The thread uses mBus, so it is stopped and joined before the connection is closed. Serve
        // waits at most 20 ms per round and then sees the flag.
        mStop = true;
        if (mThread.joinable())
            mThread.join();
        for (int fd : mHeldEnds)
            ::close(fd);
        if (mBus != nullptr)
        {
            dbus_connection_close(mBus);
            dbus_connection_unref(mBus);
        }
    }
    bool Ready() const { return mReady; }
    std::vector<std::vector<std::string>> Calls()
    {
        // The serving thread appends to the list, so the caller gets a copy made under the lock.
        std::lock_guard<std::mutex> lock(mLock);
        return mCalls;
    }
    // True while the caller still holds the last lock handed out.
    bool LastLockHeld()
    {
        std::lock_guard<std::mutex> lock(mLock);
        if (mHeldEnds.empty())
            return false;
        // The kept end is the write end of a pipe. Once no read end is open any more, poll reports
        // POLLERR, even though it was not asked for. The zero timeout makes this a plain look
        // without waiting.
        pollfd p{mHeldEnds.back(), POLLOUT, 0};
        return ::poll(&p, 1, 0) >= 0 && (p.revents & POLLERR) == 0;
    }

private:
    void Serve()
    {
        // The loop ends on the stop flag or when the bus goes away. One read can bring in several
        // messages, so the inner loop empties the queue before the next wait.
        while (!mStop && dbus_connection_read_write(mBus, 20))
        {
            while (DBusMessage* message = dbus_connection_pop_message(mBus))
            {
                if (dbus_message_is_method_call(message, "org.freedesktop.login1.Manager", "Inhibit"))
                    Answer(message);
                dbus_message_unref(message);
            }
        }
    }
    void Answer(DBusMessage* call)
    {
        const char* what = "";
        const char* who = "";
        const char* why = "";
        const char* mode = "";
        DBusError error;
        dbus_error_init(&error);
        dbus_message_get_args(call, &error, DBUS_TYPE_STRING, &what, DBUS_TYPE_STRING, &who, DBUS_TYPE_STRING, &why,
                              DBUS_TYPE_STRING, &mode, DBUS_TYPE_INVALID);
        dbus_error_free(&error);
        {
            // The call is noted before the reply goes out, so a test whose request has returned
            // finds it in Calls.
            std::lock_guard<std::mutex> lock(mLock);
            mCalls.push_back({what, who, why, mode});
        }
        DBusMessage* reply = nullptr;
        if (mRefuse)
            reply = dbus_message_new_error(call, DBUS_ERROR_ACCESS_DENIED, "Permission denied");
        else
        {
            int ends[2];
            if (::pipe(ends) != 0)
                return;
            reply = dbus_message_new_method_return(call);
            // The message takes its own duplicate of the descriptor, so the end held here is
            // closed right after. If it stayed open, the pipe would keep a reader and the lock
            // would look held for ever.
            dbus_message_append_args(reply, DBUS_TYPE_UNIX_FD, &ends[0], DBUS_TYPE_INVALID);
            ::close(ends[0]);
            // A write end whose reader is gone reports an error, not a full pipe.
            ::fcntl(ends[1], F_SETFL, O_NONBLOCK);
            std::lock_guard<std::mutex> lock(mLock);
            mHeldEnds.push_back(ends[1]);
        }
        dbus_connection_send(mBus, reply, nullptr);
        // Pushes the reply out now, as the caller is waiting for it.
        dbus_connection_flush(mBus);
        dbus_message_unref(reply);
    }

    bool mRefuse;
    bool mReady = false;
    std::atomic<bool> mStop{false};
    DBusConnection* mBus = nullptr;
    std::thread mThread;
    // Guards mCalls and mHeldEnds, which the serving thread fills while the test thread reads
    // them.
    std::mutex mLock;
    std::vector<std::vector<std::string>> mCalls;
    // Write ends of the locks handed out, newest last; they stay open until the destructor.
    std::vector<int> mHeldEnds;
};

TEST(PowerRequestTest, TheLoginManagersSleepLockIsTakenOnceHeldAndGivenBack)
{
    PrivateBus bus;
    ASSERT_FALSE(bus.Address().empty()) << "dbus-daemon did not start";
    // The request finds its bus through this variable, so it is set before the first call. Locals
    // are destroyed in reverse order: the manager leaves first, then the variable is restored, and
    // the daemon ends last.
    Korvane::TestSupport::ScopedEnv system("DBUS_SYSTEM_BUS_ADDRESS", bus.Address().c_str());
    FakeLoginManager manager(bus.Address(), false);
    ASSERT_TRUE(manager.Ready());

    ASSERT_TRUE(Korvane::Platform::RequestSystemAwake());
    EXPECT_TRUE(Korvane::Platform::IsSystemAwakeHeld());
    ASSERT_EQ(manager.Calls().size(), 1u);
    const std::vector<std::string> call = manager.Calls().front();
    // The four strings arrive in the order what, who, why, mode. The reason may be any text as
    // long as there is one.
    EXPECT_EQ(call[0], "sleep:idle");
    EXPECT_EQ(call[1], "Quirvel V");
    EXPECT_FALSE(call[2].empty());
    EXPECT_EQ(call[3], "block");
    EXPECT_TRUE(manager.LastLockHeld());
    // Renewals keep the lock they have.
    EXPECT_TRUE(Korvane::Platform::RequestSystemAwake());
    EXPECT_EQ(manager.Calls().size(), 1u);

    Korvane::Platform::ReleaseSystemAwake();
    EXPECT_FALSE(Korvane::Platform::IsSystemAwakeHeld());
    // Giving the lock back shows up as a closed pipe end, which is polled for instead of being
    // expected at once.
    EXPECT_TRUE(WaitFor([&] { return !manager.LastLockHeld(); })) << "the lock was not given back";
    // A new request after the release takes a new lock.
    EXPECT_TRUE(Korvane::Platform::RequestSystemAwake());
    EXPECT_EQ(manager.Calls().size(), 2u);
    Korvane::Platform::ReleaseSystemAwake();
}

TEST(PowerRequestTest, ARefusalFailsTheRequestAndNoManagerMeetsIt)
{
    PrivateBus bus;
    ASSERT_FALSE(bus.Address().empty()) << "dbus-daemon did not start";
    Korvane::TestSupport::ScopedEnv system("DBUS_SYSTEM_BUS_ADDRESS", bus.Address().c_str());
    {
        // The inner block ends the manager and with it the owner of the bus name, while the bus
        // itself goes on for the next part.
        FakeLoginManager manager(bus.Address(), true);
        ASSERT_TRUE(manager.Ready());
        EXPECT_FALSE(Korvane::Platform::RequestSystemAwake());
        EXPECT_FALSE(Korvane::Platform::IsSystemAwakeHeld());
        EXPECT_EQ(manager.Calls().size(), 1u);
    }
    // A bus without a login manager (once the bus saw the manager go), and
    // no bus at all: nothing to keep awake.
    EXPECT_TRUE(WaitFor([] { return Korvane::Platform::RequestSystemAwake(); }));
    // Success and holding a lock are two things: without a manager the request succeeds although
    // no lock is held.
    EXPECT_FALSE(Korvane::Platform::IsSystemAwakeHeld());
    // Hides the first address with a socket path that leads nowhere, so the next request can't
    // reach a bus.
    Korvane::TestSupport::ScopedEnv gone("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/bus");
    EXPECT_TRUE(Korvane::Platform::RequestSystemAwake());
    EXPECT_FALSE(Korvane::Platform::IsSystemAwakeHeld());
}

} // namespace
