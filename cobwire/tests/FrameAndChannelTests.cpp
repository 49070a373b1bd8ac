// The frame format (header, length, flags, trailer) and the channel's send
// and receive path over the in-memory transport pair.
#include <gtest/gtest.h>

#include <mutex>

#include "TestHelpers.h"
#include "cobwire/Channel.h"
#include "cobwire/Frame.h"
#include "cobwire/testsupport/MemoryComm.h"

using namespace Korvane::Cobwire;
using CobwireTest::ByteVector;
using CobwireTest::Hex;
using Testing::MemoryComm;

namespace {
std::string FrameHex(Buffer& b, uint8_t flags)
{
    const uint32_t n = WriteFrame(b, flags);
    return Hex(b.Data(), n);
}

// Two channels over a connected pair; every frame sent by end A is kept.
struct ChannelPair
{
    explicit ChannelPair(uint32_t maxPayload = 1000)
    {
        auto pair = MemoryComm::CreatePair(maxPayload);
        a = pair.first;
        b = pair.second;
        a->SetFrameTap([this](const MemoryComm::Frame& f) {
            std::lock_guard<std::mutex> lock(mutex);
            frames.push_back(f);
        });
        channelA = std::make_unique<Channel>(a, &codec);
        channelB = std::make_unique<Channel>(b, &codec);
    }

    Buffer Message(const std::string& payloadHex) const
    {
        Buffer m(5, a->GetMaxPayloadSize());
        const auto bytes = ByteVector(payloadHex);
        std::copy(bytes.begin(), bytes.end(), m.Payload());
        m.SetSize(static_cast<uint32_t>(bytes.size()));
        return m;
    }

    std::string LastFrame()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return frames.empty() ? "" : Hex(frames.back());
    }

    std::shared_ptr<MemoryComm> a, b;
    CodecNull codec;
    std::unique_ptr<Channel> channelA, channelB;
    std::mutex mutex;
    std::vector<MemoryComm::Frame> frames;
};
} // namespace

TEST(CobwireFrame, WrittenHeaders)
{
    Buffer empty(5, 100);
    EXPECT_EQ(FrameHex(empty, 0), "10 00 00 00 00");

    Buffer poll(5, 100);
    poll.SetPacketType(kPacketTypeRaw);
    EXPECT_EQ(FrameHex(poll, 0x80), "12 00 00 00 80");
    EXPECT_EQ(FrameHex(poll, 0xC0), "12 00 00 00 C0");

    Buffer big(5, 0x123456);
    big.SetSize(0x123456);
    const uint32_t n = WriteFrame(big, 0);
    EXPECT_EQ(n, 5u + 0x123456u);
    EXPECT_EQ(Hex(big.Data(), 5), "10 56 34 12 00");
}

TEST(CobwireFrame, ReadChecksHeaderAgainstMaximumPayload)
{
    struct Case
    {
        const char* name;
        std::string frame;
        int32_t code;
        const char* message;
    };
    const std::string three = "AA BB CC";
    const Case cases[] = {
        {"short", "10 00 00", -20, "Invalid packet size (less than header size)"},
        {"version 2", "20 00 00 00 00", -22, ""},
        {"type 2", "14 01 00 00 00 00", -20, "Header strict checking failed"},
        {"length above max", "10 05 00 00 00 01 02 03 04 05", -20, "Header strict checking failed"},
        {"full payload plus trailer", "11 05 00 00 00 01 02 03 04 E8", -20, "Header strict checking failed"},
        {"trailer without room", "11 00 00 00 00", -20, "Header strict checking failed"},
        {"shorter than announced", "10 03 00 00 00 01 02", -20, "Incomplete frame"},
        {"longer than announced", "10 01 00 00 00 01 02", -20, "Incomplete frame"},
        {"largest with trailer", "11 04 00 00 00 01 02 03 E8", 0, ""},
        {"largest plain", "10 04 00 00 00 01 02 03 04", 0, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Buffer b(5, 4);
        const auto bytes = ByteVector(c.frame);
        Result r = ReadFrame(bytes.data(), bytes.size(), b);
        EXPECT_EQ(r.GetCode(), c.code);
        EXPECT_EQ(r.GetMessage(), c.message);
        if (c.code != 0)
        {
            EXPECT_EQ(b.GetSize(), 0u);
        }
    }
}

TEST(CobwireFrame, TrailerFieldsRoundTrip)
{
    Buffer out(5, 50);
    out.Payload()[0] = 0x42;
    out.SetSize(1);
    out.SetHasTrailer(true);
    out.SetSourceId(3);
    out.SetDestinationId(5);
    out.SetSignalFlag(true);
    out.SetSpareFlag(true);
    const uint32_t n = WriteFrame(out, 0);
    EXPECT_EQ(Hex(out.Data(), n), "11 02 00 00 00 42 AF");

    Buffer in(5, 50);
    ASSERT_TRUE(ReadFrame(out.Data(), n, in).IsOk());
    EXPECT_EQ(in.GetSize(), 1u);
    EXPECT_TRUE(in.HasTrailer());
    EXPECT_EQ(in.GetSourceId(), 3);
    EXPECT_EQ(in.GetDestinationId(), 5);
    EXPECT_TRUE(in.GetSignalFlag());
    EXPECT_TRUE(in.GetSpareFlag());
    EXPECT_EQ(in.GetPacketType(), kPacketTypeProtobuf);
}

TEST(CobwireChannel, HeaderValuesBecomeTheTrailer)
{
    struct Case
    {
        const char* name;
        std::optional<uint8_t> source, destination;
        const char* frame;
        std::optional<uint8_t> receivedSource, receivedDestination;
    };
    const Case cases[] = {
        {"none", std::nullopt, std::nullopt, "10 03 00 00 00 AA BB CC", std::nullopt, std::nullopt},
        {"source 2", 2, std::nullopt, "11 04 00 00 00 AA BB CC E8", 2, 7},
        {"source 3", 3, std::nullopt, "11 04 00 00 00 AA BB CC EC", 3, 7},
        {"destination 9", std::nullopt, 9, "11 04 00 00 00 AA BB CC FC", 7, 7},
        {"both", 1, 4, "11 04 00 00 00 AA BB CC 84", 1, 4},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ChannelPair pair;
        Buffer message = pair.Message("AA BB CC");
        Channel::Options send;
        send.sourceId = c.source;
        send.destinationId = c.destination;
        ASSERT_TRUE(pair.channelA->Send(message, send).IsOk());
        EXPECT_EQ(pair.LastFrame(), c.frame);

        Buffer received(5, 1000);
        Channel::Options options;
        options.timeoutMs = 1000;
        ASSERT_TRUE(pair.channelB->Receive(received, options).IsOk());
        EXPECT_EQ(Hex(received.Payload(), received.GetSize()), "AA BB CC");
        EXPECT_EQ(options.sourceId, c.receivedSource);
        EXPECT_EQ(options.destinationId, c.receivedDestination);
    }
}

TEST(CobwireChannel, ReceptionWithoutTrailerOrFrameKeepsCallerOptions)
{
    ChannelPair pair;
    Buffer received(5, 1000);
    Channel::Options options;
    options.sourceId = 4;
    options.timeoutMs = 0;
    Result timeout = pair.channelB->Receive(received, options);
    EXPECT_EQ(timeout.GetCode(), Result::kCommunicationTimeout);
    EXPECT_EQ(timeout.GetMessage(), "");
    EXPECT_EQ(options.sourceId, std::optional<uint8_t>(4));

    Buffer message = pair.Message("01");
    ASSERT_TRUE(pair.channelA->Send(message, Channel::Options{}).IsOk());
    options.timeoutMs = 1000;
    ASSERT_TRUE(pair.channelB->Receive(received, options).IsOk());
    EXPECT_EQ(options.sourceId, std::optional<uint8_t>(4));
    EXPECT_FALSE(options.destinationId.has_value());
}

TEST(CobwireChannel, MaxPayloadKeepsRoomForTheTrailer)
{
    ChannelPair pair(1000);
    uint32_t size = 0;
    Channel::Options options;
    ASSERT_TRUE(pair.channelA->GetMaxPayloadSize(size, options).IsOk());
    EXPECT_EQ(size, 1000u);
    options.sourceId = 2;
    ASSERT_TRUE(pair.channelA->GetMaxPayloadSize(size, options).IsOk());
    EXPECT_EQ(size, 999u);
    // A value above 7 still travels in a trailer (as 7), so it needs the same room.
    Channel::Options destinationOnly;
    destinationOnly.destinationId = 9;
    ASSERT_TRUE(pair.channelA->GetMaxPayloadSize(size, destinationOnly).IsOk());
    EXPECT_EQ(size, 999u);

    // A payload sized this way arrives whole.
    Buffer full(5, 1000);
    full.SetSize(999);
    ASSERT_TRUE(pair.channelA->Send(full, destinationOnly).IsOk());
    Buffer received(5, 1000);
    Channel::Options rx;
    rx.timeoutMs = 1000;
    ASSERT_TRUE(pair.channelB->Receive(received, rx).IsOk());
    EXPECT_EQ(received.GetSize(), 999u);

    uint32_t header = 0;
    ASSERT_TRUE(pair.channelA->GetHeaderSize(header).IsOk());
    EXPECT_EQ(header, 5u);
}

TEST(CobwireChannel, RefusesBuffersLargerThanTheTransport)
{
    ChannelPair pair(1000);
    Buffer tooBig(5, 1001);
    EXPECT_EQ(pair.channelA->Send(tooBig, Channel::Options{}).GetCode(), Result::kInvalidParameter);
    Channel::Options rx;
    rx.timeoutMs = 0;
    EXPECT_EQ(pair.channelB->Receive(tooBig, rx).GetCode(), Result::kInvalidParameter);
    EXPECT_EQ(pair.frames.size(), 0u);
}

TEST(CobwireChannel, OutlivesItsTransportHarmlessly)
{
    ChannelPair pair;
    Buffer message = pair.Message("01");
    pair.a.reset();
    Result sent = pair.channelA->Send(message, Channel::Options{});
    EXPECT_EQ(sent.GetCode(), Result::kError);
    EXPECT_EQ(sent.GetMessage(), "failed to lock comm");
    uint32_t size = 0;
    Result query = pair.channelA->GetMaxPayloadSize(size, Channel::Options{});
    EXPECT_EQ(query.GetCode(), Result::kCommunicationError);
    EXPECT_EQ(query.GetMessage(), "communication expired");
    // The other end's peer is gone: sending fails as a communication error.
    Result orphan = pair.channelB->Send(message, Channel::Options{});
    EXPECT_EQ(orphan.GetCode(), Result::kCommunicationError);
    EXPECT_EQ(orphan.GetMessage().rfind("failed to send (", 0), 0u);
}

namespace {
struct EventLog : Korvane::IEventListener<EventComm>
{
    std::vector<std::pair<int32_t, int>> events;
    void OnEvent(const EventComm& e) override { events.emplace_back(e.mKind, e.mHasVersion ? e.mVersion : -1); }
};
} // namespace

TEST(CobwireChannel, BadVersionAndSignalFlagReachListeners)
{
    ChannelPair pair;
    EventLog log;
    pair.b->AddListener(&log);
    ASSERT_TRUE(pair.b->InjectFrame(ByteVector("20 00 00 00 00")));
    ASSERT_TRUE(pair.b->InjectFrame(ByteVector("11 02 00 00 00 42 E2")));
    Buffer received(5, 1000);
    Channel::Options rx;
    rx.timeoutMs = 1000;
    Result bad = pair.channelB->Receive(received, rx);
    EXPECT_EQ(bad.GetCode(), Result::kIncompatibleVersion);
    EXPECT_EQ(bad.GetMessage(), "incompatible version");
    ASSERT_TRUE(pair.channelB->Receive(received, rx).IsOk());
    ASSERT_EQ(log.events.size(), 2u);
    EXPECT_EQ(log.events[0], std::make_pair(int32_t{EventComm::kBadVersion}, 2));
    EXPECT_EQ(log.events[1], std::make_pair(int32_t{EventComm::kSignalFlag}, -1));
}
