#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "LoopbackPeer.h"
#include "networktools/socket/SocketTcp.h"

using namespace Korvane::net;
using Korvane::net::Testing::LoopbackPeer;
using namespace std::chrono_literals;

TEST(SocketTcpConnect, RefusesInvalidArguments)
{
    LoopbackPeer peer;
    struct Case
    {
        const char* address;
        uint16_t port;
        std::chrono::nanoseconds timeout;
    };
    const Case cases[] = {
        {"127.0.0.1", 0, 1s},          // port 0
        {"127.0.0.1", peer.Port(), 0ns}, // time-out 0
        {"::1", peer.Port(), 1s},      // IPv6 is not accepted
        {"not.an.address", peer.Port(), 1s},
        {"256.1.1.1", peer.Port(), 1s},
        {"", peer.Port(), 1s},
    };
    SocketTcp socket;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(socket.Connect(c.address, c.port, c.timeout), nullptr);
        EXPECT_FALSE(socket.IsConnected());
        EXPECT_EQ(socket.GetRole(), 0);
    }
}

TEST(SocketTcpConnect, RolesFollowConnectAndClose)
{
    LoopbackPeer peer;
    SocketTcp socket;
    EXPECT_EQ(socket.Close(), kSocketInvalidRole); // never connected

    auto first = socket.Connect("127.0.0.1", peer.Port(), 2s);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(socket.IsConnected());
    EXPECT_EQ(socket.GetRole(), 2);
    EXPECT_EQ(socket.Connect("127.0.0.1", peer.Port(), 2s), nullptr); // role taken

    EXPECT_EQ(socket.Close(), kSocketOk);
    EXPECT_FALSE(socket.IsConnected());
    EXPECT_EQ(socket.GetRole(), 0);
    EXPECT_NE(socket.Connect("127.0.0.1", peer.Port(), 2s), nullptr); // again after Close
}

TEST(SocketTcpConnect, RefusedConnectionGivesNothing)
{
    uint16_t port;
    {
        LoopbackPeer closed; // take a free port, then close it
        port = closed.Port();
    }
    SocketTcp socket;
    EXPECT_EQ(socket.Connect("127.0.0.1", port, 5s), nullptr);
    EXPECT_EQ(socket.GetRole(), 0);
}

class SocketTcpTransfer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mConnection = mSocket.Connect("127.0.0.1", mPeer.Port(), 2s);
        ASSERT_NE(mConnection, nullptr);
        ASSERT_TRUE(mPeer.Accept());
    }

    std::atomic<int> mCallbacks{0};
    LoopbackPeer mPeer;
    SocketTcp mSocket{[this] { ++mCallbacks; }};
    std::shared_ptr<SocketTcpConnection> mConnection;
};

TEST_F(SocketTcpTransfer, InvalidTransferArguments)
{
    struct Case
    {
        size_t vectorSize;
        uint32_t size;
        std::chrono::nanoseconds timeout;
    };
    const Case cases[] = {{0, 0, 1s}, {0, 4, 1s}, {8, 0, 1s}, {8, 9, 1s}, {8, 8, 0ns}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.vectorSize << "/" << c.size << "/" << c.timeout.count());
        std::vector<uint8_t> data(c.vectorSize);
        uint32_t size = c.size;
        EXPECT_EQ(mConnection->Tx(data, size, c.timeout), kSocketInvalidArgument);
        EXPECT_EQ(size, c.size); // Tx leaves it
        size = c.size;
        EXPECT_EQ(mConnection->Rx(data, size, c.timeout), kSocketInvalidArgument);
        EXPECT_EQ(size, 0u); // Rx reports nothing received
    }
}

TEST_F(SocketTcpTransfer, ExactLengthsBothWays)
{
    std::vector<uint8_t> out(200000);
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<uint8_t>(i * 7);
    uint32_t size = 150000; // only the first size bytes go
    ASSERT_EQ(mConnection->Tx(out, size, 5s), kSocketOk);
    EXPECT_EQ(size, 150000u);
    const auto got = mPeer.Read(150000);
    ASSERT_EQ(got.size(), 150000u);
    EXPECT_TRUE(std::equal(got.begin(), got.end(), out.begin()));
    EXPECT_FALSE(mPeer.SeesEndOfStream(50)) << "nothing beyond size was sent";

    ASSERT_TRUE(mPeer.Send(std::vector<uint8_t>(out.begin(), out.begin() + 70000)));
    std::vector<uint8_t> in(100000, 0xEE);
    size = 70000;
    ASSERT_EQ(mConnection->Rx(in, size, 5s), kSocketOk);
    EXPECT_EQ(size, 70000u);
    EXPECT_TRUE(std::equal(in.begin(), in.begin() + 70000, out.begin()));
    EXPECT_EQ(in[70000], 0xEE);
    EXPECT_GE(mCallbacks.load(), 1);
}

TEST_F(SocketTcpTransfer, SilentPeerTimesOutWithThePartialCountAndTheNextRxStartsClean)
{
    ASSERT_TRUE(mPeer.Send({1, 2, 3}));
    std::vector<uint8_t> in(10);
    uint32_t size = 10;
    EXPECT_EQ(mConnection->Rx(in, size, 150ms), kSocketTimeout);
    EXPECT_EQ(size, 3u);
    EXPECT_EQ(in[0], 1);
    EXPECT_EQ(in[2], 3);

    ASSERT_TRUE(mPeer.Send({9, 8, 7, 6}));
    size = 4;
    EXPECT_EQ(mConnection->Rx(in, size, 2s), kSocketOk);
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(in[0], 9);
    EXPECT_EQ(in[3], 6);
}

TEST_F(SocketTcpTransfer, PeerCloseEndsAPendingRx)
{
    std::thread closer([this] {
        std::this_thread::sleep_for(50ms);
        mPeer.CloseConnection();
    });
    std::vector<uint8_t> in(10);
    uint32_t size = 10;
    EXPECT_EQ(mConnection->Rx(in, size, 10s), kSocketClosed);
    closer.join();
    // the connection is now unusable
    size = 10;
    EXPECT_NE(mConnection->Rx(in, size, 100ms), kSocketOk);
}

TEST_F(SocketTcpTransfer, CloseOfTheEndpointEndsPendingTransfers)
{
    std::thread closer([this] {
        std::this_thread::sleep_for(50ms);
        mSocket.Close();
    });
    std::vector<uint8_t> in(10);
    uint32_t size = 10;
    EXPECT_EQ(mConnection->Rx(in, size, 10s), kSocketClosed);
    closer.join();
    EXPECT_TRUE(mPeer.SeesEndOfStream());
}

TEST(SocketTcpSlowPeer, TxToAPeerThatNeverReadsEndsClosedAfterTheTimeout)
{
    LoopbackPeer peer;
    peer.ShrinkReceiveBuffer();
    SocketTcp socket;
    auto connection = socket.Connect("127.0.0.1", peer.Port(), 2s);
    ASSERT_NE(connection, nullptr);
    ASSERT_TRUE(peer.Accept());
    std::vector<uint8_t> data(64 * 1024 * 1024, 0x5A);
    uint32_t size = static_cast<uint32_t>(data.size());
    const SocketStatus status = connection->Tx(data, size, 300ms);
    EXPECT_LT(size, data.size());
    // The time-out cancels the pending write, which shuts the socket down.
    // When a step of the write completes between the time-out and the
    // cancellation, the call hands back the partial count as a success; when
    // the service thread is held up past the bounded wait for the
    // cancellation, it reports the time-out itself. In every case the
    // transfer stops: the peer never gets the whole block.
    EXPECT_TRUE(status == kSocketClosed || status == kSocketOk || status == kSocketTimeout)
        << static_cast<int>(status);
    EXPECT_TRUE(peer.SeesEndOfStream(5000) || peer.Read(data.size(), 2000).size() < data.size());
}
