#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "LoopbackPeer.h"
#include "TestWait.h"
#include "networktools/comm/CommTcp.h"

using namespace Korvane::Cobwire;
using Korvane::net::Testing::LoopbackPeer;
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
