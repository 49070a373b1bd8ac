// The TCP transport against the simulated unit on loopback.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "UnitTestSupport.h"
#include "networktools/comm/CommTcp.h"
#include "unitsim/testsupport/UnitSimProcess.h"

using namespace Korvane::Cobwire;
using namespace Korvane::UnitSim::Testing;
using namespace std::chrono_literals;

namespace {
constexpr uint32_t kPacketSize = 4096; // maximum payload 4091

class UnitLink : public ::testing::Test
{
protected:
    void SetUp() override
    {
        UnitSimProcess::Options options;
        options.serialNumber = "LINK-01";
        options.keepaliveMs = 100;
        mUnit = std::make_unique<UnitSimProcess>(options);
        ASSERT_TRUE(mUnit->Start()) << UnitSimProcess::ExecutablePath();
        mComm = std::make_shared<CommTcp>("127.0.0.1", mUnit->LinkPort(), kPacketSize);
        mComm->AddListener(&mEvents);
    }
    void TearDown() override
    {
        if (mComm)
            mComm->RemoveListener(&mEvents);
        mComm.reset();
        mUnit.reset();
    }

    void OpenLink()
    {
        ASSERT_TRUE(mComm->Open(2, true, 5000).IsOk());
        ASSERT_TRUE(mComm->IsConnected());
    }

    // Opens the link with the unit's periodic keepalive off and waits until
    // the answer to its greeting request has arrived, then forgets it.
    void OpenQuietLink()
    {
        ASSERT_TRUE(mUnit->CommandOk("keepalive off"));
        OpenLink();
        ASSERT_TRUE(WaitFor([&] { return !mUnit->ReceivedFrames().empty(); }));
        ASSERT_TRUE(mUnit->CommandOk("clear-frames"));
    }

    // The frame the unit produces for "send-frame n": payload 0, 1, 2, ...
    static void ExpectCountingPayload(const Buffer& buffer, uint32_t length)
    {
        ASSERT_EQ(buffer.GetSize(), length);
        for (uint32_t i = 0; i < length; ++i)
            ASSERT_EQ(buffer.Payload()[i], static_cast<uint8_t>(i & 0xFF)) << "byte " << i;
    }

    std::unique_ptr<UnitSimProcess> mUnit;
    std::shared_ptr<CommTcp> mComm;
    TransportEvents mEvents;
};
} // namespace

TEST_F(UnitLink, ConnectsWithAndWithoutResumeNow)
{
    OpenLink();
    EXPECT_FALSE(mComm->IsExpired());
    // Events reach the listener from the transport's own threads.
    EXPECT_TRUE(WaitFor([&] { return mEvents.Count(EventComm::kConnected) == 1; }));
    EXPECT_EQ(mComm->Open(2, true, 5000).GetCode(), Result::kInvalidParameter); // second Open
    ASSERT_TRUE(mComm->Close().IsOk());
    EXPECT_TRUE(WaitFor([&] { return mEvents.Count(EventComm::kDisconnected) == 1; }));

    // the hardware link's own call: threads paused, still a link that is up
    CommTcp fresh("127.0.0.1", mUnit->LinkPort(), kPacketSize);
    ASSERT_TRUE(fresh.Open(2, false, 5000).IsOk());
    EXPECT_FALSE(fresh.IsExpired());
}

TEST_F(UnitLink, KeepaliveRequestIsAnsweredWithAnEmptyFrame)
{
    OpenQuietLink();
    ASSERT_TRUE(mUnit->CommandOk("keepalive now"));
    std::vector<UnitSimProcess::Frame> frames;
    ASSERT_TRUE(WaitFor([&] {
        frames = mUnit->ReceivedFrames();
        return !frames.empty();
    }));
    EXPECT_EQ(frames.front().bytes, (std::vector<uint8_t>{0x12, 0x00, 0x00, 0x00, 0x40}));
    // answered by the transmit thread's next pass, not after a keepalive period
    EXPECT_LT(frames.front().msSinceKeepaliveRequest, 1000);
}

TEST_F(UnitLink, KeepaliveAnswerRidesOnAQueuedFrame)
{
    OpenQuietLink();
    // A sender faster than the socket keeps the transmit queue filled, so a
    // frame is nearly always waiting when the request is noted. On a loaded
    // machine the sender can fall behind and the queue run dry for a moment:
    // the answer then goes out alone, as it should. Each round answers the
    // request exactly once; the answer must ride on a frame in some round.
    constexpr int kFrames = 400;
    constexpr int kRounds = 10;
    int riding = 0;
    for (int round = 0; round < kRounds && riding == 0; ++round)
    {
        SCOPED_TRACE(round);
        ASSERT_TRUE(mUnit->CommandOk("clear-frames"));
        std::atomic<bool> sent{true};
        std::thread sender([&] {
            Buffer frame(5, mComm->GetMaxPayloadSize());
            frame.Payload()[0] = 0x42;
            frame.SetSize(1);
            for (int i = 0; i < kFrames; ++i)
                if (!mComm->Send(frame, 2000).IsOk())
                    sent.store(false);
        });
        std::this_thread::sleep_for(5ms);
        ASSERT_TRUE(mUnit->CommandOk("keepalive now"));
        sender.join();
        ASSERT_TRUE(sent.load());
        ASSERT_TRUE(mComm->WaitTxEmpty(5000).IsOk());
        std::vector<UnitSimProcess::Frame> frames;
        int answers = 0;
        ASSERT_TRUE(WaitFor([&] {
            frames = mUnit->ReceivedFrames();
            answers = 0;
            for (const auto& f : frames)
                answers += f.bytes.size() >= 5 && f.bytes[4] == 0x40 ? 1 : 0;
            return frames.size() >= static_cast<size_t>(kFrames) && answers > 0;
        }));
        for (const auto& f : frames)
        {
            ASSERT_GE(f.bytes.size(), 5u);
            if (f.bytes[4] != 0x40)
                continue;
            if (f.bytes.size() == 6u)
            {
                EXPECT_EQ(f.bytes[0], 0x10) << "the answer rides on a frame with payload";
                EXPECT_EQ(f.bytes[5], 0x42);
                ++riding;
            }
            else
            {
                EXPECT_EQ(f.bytes, (std::vector<uint8_t>{0x12, 0x00, 0x00, 0x00, 0x40})) << "an answer alone";
            }
        }
        EXPECT_EQ(answers, 1) << "one answer for one request";
    }
    EXPECT_EQ(riding, 1) << "no answer rode on a queued frame in " << kRounds << " rounds";
}

TEST_F(UnitLink, FrameInTwoPiecesArrivesWhole)
{
    struct Case
    {
        const char* what;
        const char* command; // send-frame <length> <flags> <split> <gap ms>
        uint32_t length;
    };
    const Case cases[] = {
        {"payload split half a second apart", "send-frame 1000 0 505 500", 1000},
        {"header split across receive passes", "send-frame 10 0 2 300", 10},
        {"header split after four bytes", "send-frame 7 0 4 250", 7},
    };
    OpenLink();
    Buffer in(5, mComm->GetMaxPayloadSize());
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(mUnit->CommandOk(c.command));
        ASSERT_TRUE(mComm->Receive(in, 5000).IsOk());
        ExpectCountingPayload(in, c.length);
        // the stream is still in step: the next frame reads right
        ASSERT_TRUE(mUnit->CommandOk("send-frame 3"));
        ASSERT_TRUE(mComm->Receive(in, 5000).IsOk());
        ExpectCountingPayload(in, 3);
    }
    EXPECT_TRUE(mComm->IsConnected());
    EXPECT_EQ(mEvents.Count(EventComm::kBadVersion), 0);
}

TEST_F(UnitLink, BrokenOrHostileUnitClosesTheLink)
{
    struct Case
    {
        const char* what;
        std::vector<std::string> commands;
        int event; // the event besides "disconnected", or -1
    };
    const Case cases[] = {
        {"silence", {"keepalive off"}, -1},
        {"stalled unit", {"stall 3000"}, -1},
        {"version 2", {"bad-version 2"}, EventComm::kBadVersion},
        {"length above maximum", {"oversize 4092"}, -1},
        {"length far above maximum", {"oversize 16777215"}, -1},
        {"signal flag", {"signal-flag"}, EventComm::kSignalFlag},
        {"garbage", {"garbage 64 7"}, EventComm::kBadVersion},
        {"endless partial frame", {"keepalive off", "partial-frame 1000 10"}, -1},
        {"dropped connection", {"drop"}, -1},
    };
    Buffer in(5, mComm->GetMaxPayloadSize());
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(mUnit->CommandOk("keepalive on"));
        mEvents.Reset();
        ASSERT_TRUE(mComm->Open(2, true, 5000).IsOk());
        ASSERT_TRUE(mComm->SetKeepalive(1, 20).IsOk()); // limit 600 ms instead of 60 s
        for (const auto& command : c.commands)
            ASSERT_TRUE(mUnit->CommandOk(command)) << command;
        ASSERT_TRUE(WaitFor([&] { return mEvents.Count(EventComm::kDisconnected) > 0; }, 10000ms));
        EXPECT_FALSE(mComm->IsConnected());
        EXPECT_EQ(mEvents.Count(EventComm::kDisconnected), 1);
        if (c.event >= 0)
        {
            EXPECT_EQ(mEvents.Count(c.event), 1);
        }
        if (c.event == EventComm::kBadVersion)
        {
            EXPECT_NE(mEvents.version, 1);
        }
        if (std::string(c.what) == "version 2")
        {
            EXPECT_EQ(mEvents.version, 2);
        }
        // nothing of a refused frame reaches the receiver
        EXPECT_FALSE(mComm->Receive(in, 1).IsOk() && in.GetSize() > 0);
        mComm->Close();
        mComm->SetKeepalive(30, 2000);
        ASSERT_TRUE(mUnit->CommandOk("stall 0"));
    }
    // after all of this the transport still opens and works
    ASSERT_TRUE(mUnit->CommandOk("keepalive on"));
    ASSERT_TRUE(mComm->Open(2, true, 5000).IsOk());
    ASSERT_TRUE(mUnit->CommandOk("send-frame 5"));
    ASSERT_TRUE(mComm->Receive(in, 5000).IsOk());
    ExpectCountingPayload(in, 5);
}

TEST_F(UnitLink, UnitRestartOnTheSameStorageAndReconnect)
{
    OpenLink();
    ASSERT_TRUE(mComm->SetKeepalive(1, 20).IsOk());
    const uint16_t port = mUnit->LinkPort();
    EXPECT_EQ(mUnit->BootCount(), 1u);
    ASSERT_TRUE(mUnit->Restart());
    EXPECT_EQ(mUnit->LinkPort(), port);
    EXPECT_EQ(mUnit->BootCount(), 2u); // same storage
    ASSERT_TRUE(WaitFor([&] { return mEvents.Count(EventComm::kDisconnected) > 0; }, 10000ms));
    EXPECT_FALSE(mComm->IsConnected());
    EXPECT_EQ(mEvents.Count(EventComm::kDisconnected), 1);
    ASSERT_TRUE(mComm->Open(2, true, 5000).IsOk());
    EXPECT_TRUE(WaitFor([&] { return mEvents.Count(EventComm::kConnected) == 2; }));
    ASSERT_TRUE(mUnit->CommandOk("send-frame 8"));
    Buffer in(5, mComm->GetMaxPayloadSize());
    ASSERT_TRUE(mComm->Receive(in, 5000).IsOk());
    ExpectCountingPayload(in, 8);
}

TEST_F(UnitLink, ControlCommandErrors)
{
    const struct
    {
        const char* line;
    } cases[] = {{"no-such-command"}, {""}, {"stall many"}, {"keepalive sideways"}, {"announce maybe"},
                 {"txt a=b c"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.line);
        const auto reply = mUnit->Command(c.line);
        ASSERT_FALSE(reply.empty());
        EXPECT_EQ(reply.back().rfind("ERR", 0), 0u);
    }
    // frame commands need a host
    EXPECT_FALSE(mUnit->CommandOk("send-frame 4"));
    const auto status = mUnit->Command("status");
    ASSERT_FALSE(status.empty());
    EXPECT_EQ(status.back(), "OK");
    EXPECT_NE(std::find(status.begin(), status.end(), "serial LINK-01"), status.end());
}
