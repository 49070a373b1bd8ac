// Result codes and their text forms, the library's log switch and line
// format, buffers, the transmit priority queue, the semaphore and the
// transport base's keepalive settings and listeners.
#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <thread>

#include "TestHelpers.h"
#include "cobwire/Buffer.h"
#include "cobwire/BufferPriorityQueue.h"
#include "cobwire/Frame.h"
#include "cobwire/Result.h"
#include "cobwire/Semaphore.h"
#include "cobwire/testsupport/MemoryComm.h"

using namespace Korvane::Cobwire;
using CobwireTest::Hex;
using CobwireTest::LogCapture;

TEST(CobwireResult, TextFormsAndSuccessRule)
{
    struct Case
    {
        int32_t code;
        const char* message;
        const char* text;
        bool ok;
    };
    const Case cases[] = {
        {0, "", "ok", true},
        {1, "", "ignore", true},
        {-1, "", "error", false},
        {-21, "", "communication timeout", false},
        {-21, "no answer", "communication timeout (no answer)", false},
        {-22, "", "incompatible version", false},
        {-10, "failed to decode", "codec error (failed to decode)", false},
        {-2, "", "invalid parameter(s)", false},
        {-127, "", "API is deprecated", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.code);
        Result r(c.code, c.message);
        EXPECT_EQ(r.ToString(), c.text);
        EXPECT_EQ(r.IsOk(), c.ok);
    }
    EXPECT_EQ(kResultNames.size(), 21u);
    EXPECT_THROW(Result(-7).ToString(), std::out_of_range);

    std::ostringstream os;
    os << Result(-10, "x");
    EXPECT_EQ(os.str(), "Result is -10,  (codec error (x))");
}

TEST(CobwireResult, LogsOnceWhereMadeOnlyWhileSwitchIsOn)
{
    {
        LogCapture capture;
        Result(Result::kError, "plain failure");
        COBWIRE_RESULT("cobwire.channel", Result::kOk, "located note");
        // A lone Result(Result::kError); would declare a variable.
        static_cast<void>(Result(Result::kError));
        const auto lines = capture.Lines();
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_NE(lines[0].find("| cobwire "), std::string::npos);
        EXPECT_NE(lines[0].find("error"), std::string::npos);
        EXPECT_NE(lines[0].find("          Result.cpp:"), std::string::npos);
        EXPECT_NE(lines[0].find(" | plain failure"), std::string::npos);
        EXPECT_NE(lines[1].find("| cobwire.channel"), std::string::npos);
        EXPECT_NE(lines[1].find("info"), std::string::npos);
        EXPECT_NE(lines[1].find("ResultAndBufferTests.cpp:"), std::string::npos);

        SetLogEnabled(false);
        Result(Result::kError, "silent");
        EXPECT_EQ(capture.Count("silent"), 0u);
    }
    EXPECT_FALSE(IsLogEnabled());
}

TEST(CobwireResult, PlacePrefixUsesMinimumWidths)
{
    EXPECT_EQ(FormatPlace("Channel.cpp", 42), "         Channel.cpp:   42 | ");
    EXPECT_EQ(FormatPlace("AVeryLongSourceFileName.cpp", 123456), "AVeryLongSourceFileName.cpp:123456 | ");
}

TEST(CobwireBuffer, ConstructionAndSizeLimits)
{
    Buffer b(5, 1000);
    EXPECT_EQ(b.Capacity(), 1006u);
    for (uint32_t i = 0; i < b.Capacity(); ++i)
        ASSERT_EQ(b.Data()[i], 0);
    EXPECT_EQ(b.GetSize(), 0u);
    EXPECT_EQ(b.GetPriority(), 100);
    EXPECT_FALSE(b.HasTrailer());
    EXPECT_TRUE(b.SetSize(1001)); // a full payload plus its trailer byte
    EXPECT_FALSE(b.SetSize(1002));
    EXPECT_EQ(b.GetSize(), 1001u);

    try
    {
        Buffer bad(5, 0);
        FAIL() << "a maximum payload of 0 must throw";
    }
    catch (const std::domain_error& e)
    {
        EXPECT_STREQ(e.what(), "invalid max payload size");
    }
    EXPECT_THROW(Buffer(0xFFFFFFFFu, 1), std::domain_error);
}

TEST(CobwireBuffer, DumpShowsHeaderTrailerAndPayload)
{
    Buffer b(5, 100);
    b.Payload()[0] = 1;
    b.Payload()[1] = 2;
    b.Payload()[2] = 0xAB;
    b.SetSize(3);
    std::ostringstream plain;
    plain << b;
    // Bytes are two lower-case hexadecimal digits each.
    EXPECT_EQ(plain.str(), "P [5|     3|0] 00 00 00 00 00 |   |      | 01 02 ab ");

    b.SetPacketType(1);
    b.SetHasTrailer(true);
    b.SetSourceId(2);
    b.SetDestinationId(7);
    b.SetSignalFlag(true);
    b.SetSpareFlag(false);
    b.SetSize(20);
    std::ostringstream trailer;
    trailer << b;
    EXPECT_EQ(trailer.str(), "R [5|    20|1] 00 00 00 00 00 | X | 2->? | 01 02 ab 00 00 00 00 00 00 00 00 00 00 00 "
                             "00 00 ... [ea]");
}

TEST(CobwireBufferPriorityQueue, SmallestPriorityFirstThenPushOrder)
{
    BufferPriorityQueue<unsigned char> queue;
    const uint8_t priorities[] = {100, 0, 100, 5};
    for (uint8_t i = 0; i < 4; ++i)
    {
        Buffer b(5, 8);
        b.SetPriority(priorities[i]);
        b.Payload()[0] = i;
        queue.Push(b);
    }
    EXPECT_EQ(queue.Count(), 4u);
    std::vector<int> order;
    Buffer out(5, 8);
    while (queue.Pop(out))
        order.push_back(out.Payload()[0]);
    EXPECT_EQ(order, (std::vector<int>{1, 3, 0, 2}));
    EXPECT_TRUE(queue.Empty());
}

TEST(CobwireSemaphore, SignalIsSeenOnceAndCrossesThreads)
{
    Semaphore s;
    s.Signal();
    s.Signal();
    EXPECT_TRUE(s.Wait(0));
    EXPECT_FALSE(s.Wait(0));

    std::thread signaller([&] { s.Signal(); });
    EXPECT_TRUE(s.Wait(Semaphore::kInfinite));
    signaller.join();
}

TEST(CobwireIComm, KeepaliveNeedsBothValuesOrNone)
{
    Testing::MemoryComm comm(1000, 4);
    EXPECT_EQ(comm.GetKeepaliveCount(), 30u);
    EXPECT_EQ(comm.GetKeepalivePeriodMs(), 2000u);
    struct Case
    {
        uint32_t count, period;
        int32_t code;
        uint32_t countAfter, periodAfter;
    };
    const Case cases[] = {
        {0, 2000, -2, 30, 2000},
        {30, 0, -2, 30, 2000},
        {0, 0, 0, 0, 0},
        {5, 1000, 0, 5, 1000},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(comm.SetKeepalive(c.count, c.period).GetCode(), c.code);
        EXPECT_EQ(comm.GetKeepaliveCount(), c.countAfter);
        EXPECT_EQ(comm.GetKeepalivePeriodMs(), c.periodAfter);
    }
    EXPECT_THROW(Testing::MemoryComm(0, 4), std::domain_error);
}

namespace {
struct CountingListener : Korvane::IEventListener<EventComm>
{
    std::vector<EventComm> events;
    void OnEvent(const EventComm& e) override { events.push_back(e); }
};
} // namespace

TEST(CobwireIComm, ListenerAddedTwiceHearsEachEventOnce)
{
    auto [a, b] = Testing::MemoryComm::CreatePair(100);
    CountingListener listener;
    a->AddListener(&listener);
    a->AddListener(&listener);
    a->Pause(0);
    a->Resume(0);
    ASSERT_EQ(listener.events.size(), 2u);
    EXPECT_EQ(listener.events[0].mKind, EventComm::kDisconnected);
    EXPECT_EQ(listener.events[1].mKind, EventComm::kConnected);
    EXPECT_EQ(listener.events[1].mSource, a.get());
    a->RemoveListener(&listener);
    a->Pause(0);
    EXPECT_EQ(listener.events.size(), 2u);
    EXPECT_EQ(a->Open(3, false, 0).GetCode(), Result::kInvalidState);
}
