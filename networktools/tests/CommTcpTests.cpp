#include <gtest/gtest.h>
#include <sched.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <thread>

#include "LoopbackPeer.h"
#include "TestWait.h"
#include "ThreadHolder.h"
#include "networktools/comm/CommTcp.h"

using namespace Korvane::Cobwire;
using Korvane::net::Testing::LoopbackPeer;
using Korvane::net::Testing::ThreadHolder;
using Korvane::net::Testing::ThreadNamed;
using namespace std::chrono_literals;

namespace {
struct EventRecorder : Korvane::IEventListener<EventComm>
{
    void OnEvent(const EventComm& event) override
    {
        if (event.mKind >= 0 && event.mKind < 4)
            ++counts[event.mKind];
    }
    std::atomic<int> counts[4] = {0, 0, 0, 0};
};

using Korvane::net::Testing::WaitFor;

// Opens the transport against the peer, which accepts and sends its first
// bytes (any data brings the link up).
bool OpenAgainst(CommTcp& comm, LoopbackPeer& peer, const std::vector<uint8_t>& first, bool resumeNow = true)
{
    std::thread unit([&] {
        if (peer.Accept())
            peer.Send(first);
    });
    const bool opened = comm.Open(2, resumeNow, 5000).IsOk();
    unit.join();
    return opened;
}

// Frames this large cannot all go into the socket buffers when the peer
// does not read: the transmit thread stays in the write until the link is
// closed, as long as the system caps a socket's send buffer well below.
constexpr uint32_t kHugePacketSize = 1u << 24;

const std::vector<uint8_t> kEmptyFrame{0x12, 0x00, 0x00, 0x00, 0x00};

// Sends a header whose payload never comes and returns once it has been
// read: only its arrival can raise the worst gap between signs of life
// above the pause before it. The receive thread then waits in the payload
// read (10 s) until the link is closed.
bool StallReceiveInPayload(CommTcp& comm, LoopbackPeer& peer)
{
    const uint32_t before = comm.GetWorstKeepaliveGapMs();
    std::this_thread::sleep_for(std::chrono::milliseconds(before + 300));
    return peer.Send({0x10, 0x03, 0x00, 0x00, 0x00}) &&
           WaitFor([&] { return comm.GetWorstKeepaliveGapMs() > before + 250; });
}

bool SendBuffersAreSmallerThanAHugeFrame()
{
    std::ifstream limits("/proc/sys/net/ipv4/tcp_wmem");
    uint64_t low = 0, initial = 0, high = 0;
    return static_cast<bool>(limits >> low >> initial >> high) && high <= kHugePacketSize / 2;
}
} // namespace

TEST(CommTcpConstruction, RefusesBadArguments)
{
    struct Case
    {
        const char* address;
        uint16_t port;
        uint32_t packetSize;
        const char* message;
        bool domainError;
    };
    const Case cases[] = {
        {"127.0.0.1", 4000, 4, "inPacketMaxSize < kCobwireTcpHeaderSize", false},
        {"127.0.0.1", 4000, 5, "invalid max payload size", true},
        {"127.0.0.1", 1023, 1024, "invalid TCP port", false},
        {"127.0.0.1", 0, 1024, "invalid TCP port", false},
        {"unit.local", 4000, 1024, "invalid IP address", false},
        {"127.0.0.256", 4000, 1024, "invalid IP address", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.message);
        try
        {
            CommTcp comm(c.address, c.port, c.packetSize);
            ADD_FAILURE() << "no exception";
        }
        catch (const std::domain_error& e)
        {
            EXPECT_TRUE(c.domainError);
            EXPECT_STREQ(e.what(), c.message);
        }
        catch (const std::invalid_argument& e)
        {
            EXPECT_FALSE(c.domainError);
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

TEST(CommTcpOperations, BeforeOpenAndWithoutPeer)
{
    CommTcp comm("127.0.0.1", 4000, 1024);
    EXPECT_EQ(comm.GetName(), "TCP");
    EXPECT_EQ(comm.GetMaxPayloadSize(), 1019u);
    EXPECT_EQ(comm.Pause(10).GetCode(), Result::kInvalidState);
    EXPECT_EQ(comm.Resume(10).GetCode(), Result::kInvalidState);
    EXPECT_EQ(comm.Close().GetCode(), Result::kInvalidState);
    EXPECT_FALSE(comm.IsConnected());
    EXPECT_TRUE(comm.IsExpired());

    Buffer buffer(5, 1019);
    buffer.SetSize(3);
    EXPECT_EQ(comm.Send(buffer, 10).GetCode(), Result::kInvalidState); // not connected
    Buffer tooLong(5, 2000);
    tooLong.SetSize(1020);
    EXPECT_EQ(comm.Send(tooLong, 10).GetCode(), Result::kInvalidParameter);

    EXPECT_TRUE(comm.Receive(buffer, 0).IsOk());
    EXPECT_EQ(buffer.GetSize(), 0u);
    EXPECT_EQ(comm.WaitTxEmpty(0).GetCode(), Result::kCommunicationTimeout);
    EXPECT_TRUE(comm.WaitTxEmpty(100).IsOk());
}

TEST(CommTcpOperations, RolesOfOpen)
{
    {
        CommTcp comm("127.0.0.1", 4000, 1024);
        const Result r = comm.Open(3, false, 10);
        EXPECT_EQ(r.GetCode(), Result::kInvalidState);
        EXPECT_EQ(r.GetMessage(), "unsupported role");
    }
    {
        // role 1 opens but has no peer on TCP
        CommTcp comm("127.0.0.1", 4000, 1024);
        EXPECT_TRUE(comm.Open(1, false, 10).IsOk());
        EXPECT_EQ(comm.Open(1, false, 10).GetCode(), Result::kInvalidParameter); // already opened
        Buffer buffer(5, 1019);
        EXPECT_EQ(comm.Send(buffer, 10).GetCode(), Result::kCommunicationError);
        EXPECT_EQ(comm.Receive(buffer, 10).GetCode(), Result::kCommunicationError);
        EXPECT_EQ(comm.Close().GetCode(), Result::kNotImplemented);
    }
    {
        // IPv6 text passes construction but cannot connect
        CommTcp comm("::1", 4000, 1024);
        const Result r = comm.Open(2, true, 200);
        EXPECT_EQ(r.GetCode(), Result::kCommunicationError);
        EXPECT_EQ(r.GetMessage(), "cannot connect");
    }
}

TEST(CommTcpOperations, PauseReportsDisconnectionEvenWhenNeverUp)
{
    CommTcp comm("127.0.0.1", 4000, 1024);
    EventRecorder events;
    comm.AddListener(&events);
    EXPECT_TRUE(comm.Open(1, false, 10).IsOk());
    EXPECT_TRUE(comm.Pause(30).IsOk());
    EXPECT_EQ(events.counts[EventComm::kDisconnected].load(), 1);
    comm.RemoveListener(&events);
}

TEST(CommTcpLink, SilentPeerFailsTheConnectAndKeepsTheSocketUntilClose)
{
    LoopbackPeer peer;
    CommTcp comm("127.0.0.1", peer.Port(), 1024);
    Result r = comm.Open(2, true, 300);
    EXPECT_EQ(r.GetCode(), Result::kCommunicationError);
    EXPECT_EQ(r.GetMessage(), "cannot connect");
    EXPECT_TRUE(comm.IsExpired());
    ASSERT_TRUE(peer.Accept());
    // the socket stayed connected: a second Open cannot connect either
    EXPECT_EQ(comm.Open(2, true, 100).GetCode(), Result::kCommunicationError);
    EXPECT_TRUE(comm.Close().IsOk());
}

TEST(CommTcpLink, FramesBothWaysAndQueueRules)
{
    LoopbackPeer peer;
    CommTcp comm("127.0.0.1", peer.Port(), 1024);
    EventRecorder events;
    comm.AddListener(&events);
    ASSERT_TRUE(OpenAgainst(comm, peer, {0x12, 0x00, 0x00, 0x00, 0x00}, false)); // also with paused threads
    EXPECT_TRUE(comm.IsConnected());
    EXPECT_EQ(events.counts[EventComm::kConnected].load(), 1);
    ASSERT_TRUE(comm.Resume(0).IsOk());

    // host to unit: header, payload, trailer
    Buffer out(5, 1019);
    out.Payload()[0] = 0xA1;
    out.Payload()[1] = 0xB2;
    out.Payload()[2] = 0xC3;
    out.SetSize(3);
    out.SetHasTrailer(true);
    out.SetSourceId(2);
    out.SetDestinationId(7);
    ASSERT_TRUE(comm.Send(out, 100).IsOk());
    EXPECT_EQ(peer.Read(9), (std::vector<uint8_t>{0x11, 0x04, 0x00, 0x00, 0x00, 0xA1, 0xB2, 0xC3, 0xE8}));

    // unit to host: two frames in one write, the second raw with a trailer
    ASSERT_TRUE(peer.Send({0x10, 0x02, 0x00, 0x00, 0x00, 0x01, 0x02, 0x13, 0x02, 0x00, 0x00, 0x00, 0x33, 0x0C}));
    Buffer in(5, 1019);
    ASSERT_TRUE(comm.Receive(in, 2000).IsOk());
    EXPECT_EQ(in.GetSize(), 2u);
    EXPECT_EQ(in.GetPacketType(), 0);
    EXPECT_FALSE(in.HasTrailer());
    ASSERT_TRUE(comm.Receive(in, 2000).IsOk());
    EXPECT_EQ(in.GetSize(), 1u);
    EXPECT_EQ(in.Payload()[0], 0x33);
    EXPECT_EQ(in.GetPacketType(), 1);
    ASSERT_TRUE(in.HasTrailer());
    EXPECT_EQ(in.GetSourceId(), 3);
    EXPECT_EQ(in.GetDestinationId(), 0);
    EXPECT_EQ(comm.Receive(in, 50).GetCode(), Result::kCommunicationTimeout);

    // a receiver waiting on an empty queue is woken by Close
    std::thread closer([&] {
        std::this_thread::sleep_for(100ms);
        comm.Close();
    });
    EXPECT_EQ(comm.Receive(in, 10000).GetCode(), Result::kCommunicationError);
    closer.join();
    EXPECT_EQ(events.counts[EventComm::kDisconnected].load(), 1);
    EXPECT_EQ(comm.Send(out, 10).GetCode(), Result::kInvalidState);
    EXPECT_TRUE(peer.SeesEndOfStream());
    comm.RemoveListener(&events);
}

TEST(CommTcpLink, SetKeepaliveZeroClosesARunningLink)
{
    LoopbackPeer peer;
    CommTcp comm("127.0.0.1", peer.Port(), 1024);
    EventRecorder events;
    comm.AddListener(&events);
    ASSERT_TRUE(OpenAgainst(comm, peer, {0x12, 0x00, 0x00, 0x00, 0x80}));
    // the keepalive request is answered by an empty raw frame with bit 6
    EXPECT_EQ(peer.Read(5), (std::vector<uint8_t>{0x12, 0x00, 0x00, 0x00, 0x40}));
    ASSERT_TRUE(comm.SetKeepalive(0, 0).IsOk());
    EXPECT_TRUE(WaitFor([&] { return events.counts[EventComm::kDisconnected].load() > 0; }));
    EXPECT_FALSE(comm.IsConnected());
    EXPECT_EQ(events.counts[EventComm::kDisconnected].load(), 1);
    EXPECT_TRUE(peer.SeesEndOfStream());
    comm.RemoveListener(&events);
}

TEST(CommTcpLink, FullReceiveQueueStopsReadingUntilTheKeepaliveLimit)
{
    LoopbackPeer peer;
    CommTcp comm("127.0.0.1", peer.Port(), 1024);
    ASSERT_TRUE(OpenAgainst(comm, peer, {0x12, 0x00, 0x00, 0x00, 0x00}));
    ASSERT_TRUE(comm.SetKeepalive(1, 20).IsOk()); // limit 600 ms
    std::vector<uint8_t> frames;
    for (int i = 0; i < 40; ++i)
        frames.insert(frames.end(), {0x10, 0x01, 0x00, 0x00, 0x00, static_cast<uint8_t>(i)});
    ASSERT_TRUE(peer.Send(frames));
    // nobody takes frames: the queue holds 32, then the link ends
    EXPECT_TRUE(WaitFor([&] { return !comm.IsConnected(); }));
    Buffer in(5, 1019);
    int delivered = 0;
    while (comm.Receive(in, 1).IsOk() && in.GetSize() > 0)
    {
        EXPECT_EQ(in.Payload()[0], delivered);
        ++delivered;
    }
    EXPECT_EQ(delivered, static_cast<int>(CommTcp::kQueueLimit));
}

// Keeps the calling thread, and the threads it starts meanwhile, on the
// processor it runs on; the thread's former processors come back at Release
// or at the end of the scope.
class OneProcessor
{
public:
    OneProcessor()
    {
        const int cpu = ::sched_getcpu();
        if (cpu < 0 || ::sched_getaffinity(0, sizeof mBefore, &mBefore) != 0)
            return;
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(cpu, &one);
        mPinned = ::sched_setaffinity(0, sizeof one, &one) == 0;
    }
    ~OneProcessor() { Release(); }
    OneProcessor(const OneProcessor&) = delete;
    OneProcessor& operator=(const OneProcessor&) = delete;
    bool Pinned() const { return mPinned; }
    void Release()
    {
        if (mPinned)
            ::sched_setaffinity(0, sizeof mBefore, &mBefore);
        mPinned = false;
    }

private:
    cpu_set_t mBefore{};
    bool mPinned = false;
};

// The receive thread waits for room while its queue is full; a receiver
// must be able to take frames during that wait. All threads of the link
// share one processor here and the receiver runs only when nothing else
// wants to, that is while the receive thread waits: a receive thread that
// kept the queue locked through its wait shut the receiver out for good,
// until the keepalive limit ended the link with frames still unread.
TEST(CommTcpLink, AReceiverTakesFramesWhileTheReceiveThreadWaitsForRoom)
{
    constexpr int kFrames = 3 * static_cast<int>(CommTcp::kQueueLimit);
    std::vector<uint8_t> frames;
    for (int i = 0; i < kFrames; ++i)
        frames.insert(frames.end(), {0x10, 0x01, 0x00, 0x00, 0x00, static_cast<uint8_t>(i)});
    LoopbackPeer peer;
    OneProcessor pinned;
    ASSERT_TRUE(pinned.Pinned());
    CommTcp comm("127.0.0.1", peer.Port(), 1024);
    ASSERT_TRUE(OpenAgainst(comm, peer, {0x12, 0x00, 0x00, 0x00, 0x00}));
    ASSERT_TRUE(comm.SetKeepalive(1, 500).IsOk()); // limit 15 s
    ASSERT_TRUE(peer.Send(frames));

    std::atomic<bool> idle{false};
    std::atomic<int> taken{0};
    std::atomic<int> wrong{0};
    std::thread receiver([&] {
        const sched_param none{};
        idle = ::sched_setscheduler(0, SCHED_IDLE, &none) == 0;
        Buffer in(5, 1019);
        for (int i = 0; i < kFrames && comm.Receive(in, 30000).IsOk(); ++i, ++taken)
        {
            if (in.GetSize() != 1 || in.Payload()[0] != i)
                ++wrong;
        }
    });
    pinned.Release();
    receiver.join();
    EXPECT_TRUE(idle.load());
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(taken.load(), kFrames);
    EXPECT_TRUE(comm.IsConnected());
}

// The link is closed and at once opened again on the same transport while
// the transmit thread is held in a pass that took the old connection (it is
// then waiting for a frame, as most of the time): the frame sent first in
// the new session reaches the unit on the new connection.
TEST(CommTcpReconnect, FirstFrameAfterAReconnectTravelsOnTheNewConnection)
{
    LoopbackPeer peer;
    CommTcp comm("127.0.0.1", peer.Port(), 1024);
    ASSERT_TRUE(OpenAgainst(comm, peer, kEmptyFrame));
    ThreadHolder tx(ThreadNamed("cbw.tcp.tx"));
    ASSERT_TRUE(tx.IsValid());
    Buffer out(5, 1019);
    out.SetSize(1);
    for (uint8_t cycle = 0; cycle < 8; ++cycle)
    {
        SCOPED_TRACE(static_cast<int>(cycle));
        ASSERT_TRUE(tx.Hold());
        ASSERT_TRUE(comm.Close().IsOk());
        peer.CloseConnection();
        ASSERT_TRUE(OpenAgainst(comm, peer, kEmptyFrame, false));
        ASSERT_TRUE(comm.Resume(500).IsOk());
        out.Payload()[0] = cycle;
        ASSERT_TRUE(comm.Send(out, 100).IsOk());
        tx.Release();
        ASSERT_EQ(peer.Read(6, 10000), (std::vector<uint8_t>{0x10, 0x01, 0x00, 0x00, 0x00, cycle}));
    }
}

// A receive pass that fails on a connection which a reconnect has replaced
// meanwhile (its payload read ends with the close) leaves the new
// connection alone: the open succeeds and the new session carries frames.
TEST(CommTcpReconnect, ReadFailureOnTheReplacedConnectionKeepsTheNewOneUp)
{
    LoopbackPeer peer;
    CommTcp comm("127.0.0.1", peer.Port(), 1024);
    ASSERT_TRUE(OpenAgainst(comm, peer, kEmptyFrame));
    ThreadHolder rx(ThreadNamed("cbw.tcp.rx"));
    ASSERT_TRUE(rx.IsValid());
    ASSERT_TRUE(StallReceiveInPayload(comm, peer));
    ASSERT_TRUE(rx.Hold());
    ASSERT_TRUE(comm.Close().IsOk());
    peer.CloseConnection();
    // released once the new connection has been handed out, before the
    // unit's first bytes that bring the link up
    std::thread unit([&] {
        if (peer.Accept())
        {
            std::this_thread::sleep_for(20ms);
            rx.Release();
            peer.Send(kEmptyFrame);
        }
        rx.Release();
    });
    const Result opened = comm.Open(2, false, 5000);
    unit.join();
    ASSERT_TRUE(opened.IsOk()) << opened.GetMessage();
    ASSERT_TRUE(comm.Resume(500).IsOk());
    ASSERT_TRUE(peer.Send({0x10, 0x01, 0x00, 0x00, 0x00, 0x5A}));
    Buffer in(5, 1019);
    ASSERT_TRUE(comm.Receive(in, 10000).IsOk());
    EXPECT_EQ(in.GetSize(), 1u);
    EXPECT_EQ(in.Payload()[0], 0x5A);
    EXPECT_TRUE(comm.IsConnected());
}

// The transmit thread is held in the write of a frame too large for the
// socket buffers to a unit that does not read, and the link is closed and
// opened again meanwhile; the write fails with the close.
class CommTcpReconnectInWrite : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!SendBuffersAreSmallerThanAHugeFrame())
            GTEST_SKIP() << "socket send buffers may hold a whole frame";
        peer.ShrinkReceiveBuffer();
        ASSERT_TRUE(OpenAgainst(comm, peer, kEmptyFrame));
        ASSERT_TRUE(tx.IsValid());
        // the receive thread waits in a payload read, not in a header read
        // whose time-out would wait for the write to end
        ASSERT_TRUE(StallReceiveInPayload(comm, peer));
    }

    // Sends the frame, holds the thread in its write (its first bytes have
    // come), closes and opens again; the header sent is returned.
    std::vector<uint8_t> ReopenWhileWriting(Buffer& frame)
    {
        EXPECT_TRUE(comm.Send(frame, 100).IsOk());
        std::vector<uint8_t> header = peer.Read(5);
        EXPECT_TRUE(tx.Hold());
        EXPECT_TRUE(comm.Close().IsOk());
        peer.CloseConnection();
        EXPECT_TRUE(OpenAgainst(comm, peer, kEmptyFrame, false));
        return header;
    }

    LoopbackPeer peer;
    CommTcp comm{"127.0.0.1", peer.Port(), kHugePacketSize};
    ThreadHolder tx{ThreadNamed("cbw.tcp.tx")};
};

// A frame of the closed session is not carried over: Resume emptied the
// queue for the new session, whose first frame is the first the unit gets.
TEST_F(CommTcpReconnectInWrite, FrameOfTheClosedSessionIsNotSentInTheNewOne)
{
    Buffer stale(5, comm.GetMaxPayloadSize());
    stale.SetSize(comm.GetMaxPayloadSize());
    ASSERT_EQ(ReopenWhileWriting(stale).size(), 5u);
    ASSERT_TRUE(comm.Resume(500).IsOk());
    Buffer out(5, 1019);
    out.Payload()[0] = 0x77;
    out.SetSize(1);
    ASSERT_TRUE(comm.Send(out, 100).IsOk());
    tx.Release();
    EXPECT_EQ(peer.Read(6, 10000), (std::vector<uint8_t>{0x10, 0x01, 0x00, 0x00, 0x00, 0x77}));
}

// Reopened without Resume, the queue carries on into the new session: the
// frame whose write failed because the connection was replaced meanwhile
// goes out again, whole and unchanged, on the new connection.
TEST_F(CommTcpReconnectInWrite, FrameWhoseSendFailsOnTheReplacedConnectionGoesOutOnTheNewOne)
{
    Buffer big(5, comm.GetMaxPayloadSize());
    big.SetSize(comm.GetMaxPayloadSize() - 1);
    big.SetHasTrailer(true);
    // trailer bit, length = payload + trailer byte (0xFFFFFB)
    const std::vector<uint8_t> header{0x11, 0xFB, 0xFF, 0xFF, 0x00};
    ASSERT_EQ(ReopenWhileWriting(big), header);
    // a thread that ran before the new connection was handed out saw its
    // write fail on the current connection and rightly dropped the frame
    if (!tx.Release())
        GTEST_SKIP() << "the transmit thread was not held";
    EXPECT_EQ(peer.Read(5, 10000), header);
}
