#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <mutex>
#include <thread>

#include "FakeLibusb.h"
#include "basictools/Log.h"
#include "cobwire/Log.h"
#include "korvaneusblib/CommUsb.h"
#include "korvaneusblib/testsupport/LinkTestHelpers.h"

using namespace Korvane;
using namespace Korvane::USB;
using namespace Korvane::USB::Testing;
using Korvane::Cobwire::Buffer;
using Korvane::Cobwire::CommUsb;
using Korvane::Cobwire::EventComm;
using Korvane::Cobwire::Result;

namespace {

std::vector<uint8_t> Header(uint8_t control, uint32_t length, uint8_t flags)
{
    return {control, static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8),
            static_cast<uint8_t>(length >> 16), flags};
}

// One unit of the scripted library, its bulk interface opened by a manager,
// and a client transport on it.
class CommUsbFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fake = InstallFake();
        fake->Add(kMakerVendorId, 0x61, "SN-U", MakeConfig({{0xFF, 0, 0}}));
        DeviceManagerSettings settings;
        settings.kind = 2;
        settings.hotplug = 0;
        manager = CreateDeviceManager(settings);
        bulk = manager->GetBulkInterface(*manager->GetDevices().begin());
        ASSERT_FALSE(bulk.expired());
        comm = std::make_unique<CommUsb>(0x61, bulk, 4096, 8, 1000);
        comm->AddListener(&events);
    }
    void TearDown() override
    {
        comm.reset();
        manager.reset();
    }
    void Connect()
    {
        fake->PushIn(Header(0x10, 0, 0));
        ASSERT_TRUE(comm->Open(2, true, 3000).IsOk());
    }
    // Connects, holds every bus transfer and fills the transmit queue with
    // one-byte frames, each sent with the given time-out; returns the frame.
    Buffer ConnectWithAFullQueue(int32_t sendTimeoutMs)
    {
        // The transmit thread is stuck in a transfer on the held bus (an idle
        // poll at the latest) before the queue is filled: no frame it takes
        // later can make room behind the test's back.
        Buffer out = ConnectAndHoldTheBus();
        int queued = 0;
        while (queued < 100 && comm->Send(out, sendTimeoutMs).IsOk())
            ++queued;
        EXPECT_LT(queued, 100) << "the queue never filled";
        return out;
    }
    // Connects, holds every bus transfer and waits until one is held; returns
    // a one-byte frame to send.
    Buffer ConnectAndHoldTheBus()
    {
        Connect();
        fake->HoldOut(true);
        EXPECT_TRUE(fake->WaitForHeldOut());
        Buffer out(5, 4091);
        out.SetPacketType(0);
        out.SetSize(1);
        return out;
    }
    std::vector<std::vector<uint8_t>> OutFrames()
    {
        std::lock_guard<std::mutex> lock(fake->mutex);
        return fake->outFrames;
    }

    FakeLibusb* fake = nullptr;
    std::unique_ptr<IDeviceManager> manager;
    std::weak_ptr<BulkInterface> bulk;
    std::unique_ptr<CommUsb> comm;
    EventRecorder events;
};

// Keeps the transport's log lines while it lives.
class UsbLogLines : public CLog::Output
{
public:
    UsbLogLines()
    {
        CLog& log = CLog::GetInstance();
        log.SetLogOutputColors(false);
        log.SetLogInRelease(true);
        for (const char* category : {"cobwire.comm.usb", "cobwire.comm.usb.nopayload"})
            log.SetCategoryLevel(category, 0);
        log.SetOutput(this);
        Cobwire::SetLogEnabled(true);
    }
    ~UsbLogLines() override
    {
        Cobwire::SetLogEnabled(false);
        CLog::GetInstance().SetOutput(nullptr);
        CLog::GetInstance().SetLogInRelease(false);
    }
    void OnNewLine(const std::string& line) override
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mLines.push_back(line);
    }
    bool Has(const std::string& a, const std::string& b)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return std::any_of(mLines.begin(), mLines.end(), [&](const std::string& line) {
            return line.find(a) != std::string::npos && line.find(b) != std::string::npos;
        });
    }

private:
    std::mutex mMutex;
    std::vector<std::string> mLines;
};

} // namespace

TEST_F(CommUsbFixture, StateErrorsBeforeTheLinkIsUp)
{
    Buffer b(5, 4091);
    EXPECT_TRUE(comm->Open(2, false, 0).IsOk());
    EXPECT_EQ(comm->Send(b, 0).GetCode(), Result::kInvalidState);
    EXPECT_EQ(comm->Receive(b, 0).GetCode(), Result::kCommunicationTimeout);
    EXPECT_EQ(comm->WaitTxEmpty(0).GetCode(), Result::kCommunicationTimeout);
    EXPECT_EQ(comm->Open(7, false, 0).GetCode(), Result::kInvalidState);
    EXPECT_EQ(comm->Resume(10).GetCode(), Result::kNotImplemented);
    EXPECT_TRUE(comm->Pause(0).IsOk());
    EXPECT_EQ(comm->Open(1, false, 0).GetCode(), Result::kCommunicationError) << "server role without callbacks";
    EXPECT_THROW(CommUsb(1, bulk, 4, 8, 1000), std::invalid_argument);
    EXPECT_THROW(CommUsb(1, bulk, 5, 8, 1000), std::domain_error);
}

// The device side asks for a keepalive again once a period has passed since
// its last request, after any frame it receives, a refused one included.
TEST(CommUsbServer, EveryReceivedFrameCanScheduleTheNextKeepaliveRequest)
{
    const struct
    {
        const char* name;
        uint8_t control;
        int32_t code;
    } cases[] = {
        {"a frame of version 1", 0x10, Result::kOk},
        {"a frame of version 2", 0x20, Result::kIncompatibleVersion},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CommUsb comm(1, {}, 64, 8, 1000);
        std::vector<std::vector<uint8_t>> sent;
        comm.SetServerCallbacks(
            [](const uint8_t*, uint32_t, CommUsb::FrameFunction, CommUsb::FrameFunction) { return Result(); },
            [&](Buffer& b, int32_t) {
                const std::vector<uint8_t> header = Header(c.control, 0, 0);
                std::copy(header.begin(), header.end(), b.Data());
                return Result();
            },
            [&](Buffer& b, int32_t) {
                sent.emplace_back(b.Data(), b.Data() + 5 + b.GetSize());
                return Result();
            });
        ASSERT_TRUE(comm.Open(1, false, 0).IsOk());
        ASSERT_TRUE(comm.SetKeepalive(1, 1).IsOk());
        Buffer empty(5, 59);
        ASSERT_TRUE(comm.Send(empty, 0).IsOk());
        ASSERT_EQ(sent.size(), 1u) << "the open arms the first request";
        EXPECT_EQ(sent[0][4], 0x40);
        ASSERT_TRUE(comm.Send(empty, 0).IsOk());
        ASSERT_EQ(sent.size(), 1u) << "an empty frame with nothing to ask is not sent";
        // A keepalive period (1 ms) passes.
        const auto due = std::chrono::steady_clock::now() + std::chrono::milliseconds(2);
        while (std::chrono::steady_clock::now() < due)
            std::this_thread::yield();
        Buffer in(5, 59);
        EXPECT_EQ(comm.Receive(in, 10).GetCode(), c.code);
        ASSERT_TRUE(comm.Send(empty, 0).IsOk());
        ASSERT_EQ(sent.size(), 2u) << "no keepalive request after the received frame";
        EXPECT_EQ(sent[1][4], 0x40);
    }
}

// The device side takes every packet type and a full payload with its
// trailer: only the version and the keepalive bit are its to check.
TEST(CommUsbServer, TheDeviceSideTakesEveryPacketTypeAndAFullPayloadWithItsTrailer)
{
    const uint32_t maxPayload = 59;
    const struct
    {
        const char* name;
        uint8_t control;
        uint32_t length;
        uint8_t packetType;
        uint32_t payload;
    } cases[] = {
        {"packet type 5", static_cast<uint8_t>(0x10 | (5 << 1)), 3, 5, 3},
        {"packet type 7", static_cast<uint8_t>(0x10 | (7 << 1)), 1, 7, 1},
        {"a full payload and its trailer", static_cast<uint8_t>(0x10 | 1), maxPayload + 1, 0, maxPayload},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CommUsb comm(1, {}, 64, 8, 1000);
        comm.SetServerCallbacks(
            [](const uint8_t*, uint32_t, CommUsb::FrameFunction, CommUsb::FrameFunction) { return Result(); },
            [&](Buffer& b, int32_t) {
                const std::vector<uint8_t> header = Header(c.control, c.length, 0);
                std::copy(header.begin(), header.end(), b.Data());
                for (uint32_t i = 0; i < c.length; ++i)
                    b.Data()[5 + i] = static_cast<uint8_t>(i + 1);
                return Result();
            },
            [](Buffer&, int32_t) { return Result(); });
        ASSERT_TRUE(comm.Open(1, false, 0).IsOk());
        Buffer in(5, maxPayload);
        ASSERT_TRUE(comm.Receive(in, 10).IsOk());
        EXPECT_EQ(in.GetSize(), c.payload) << "the frame was lost";
        EXPECT_EQ(in.GetPacketType(), c.packetType);
        if (c.payload > 0) {
            EXPECT_EQ(in.Payload()[0], 1);
        }
    }
}

TEST_F(CommUsbFixture, PollsAndAnswersKeepaliveRequests)
{
    Connect();
    EXPECT_TRUE(WaitFor([&] { return events.Count(EventComm::kConnected) == 1; }));
    ASSERT_TRUE(WaitFor([&] { return OutFrames().size() >= 10; }));
    const std::vector<uint8_t> poll = {0x12, 0, 0, 0, 0x80};
    for (const auto& frame : OutFrames())
        EXPECT_EQ(frame, poll);

    const size_t before = OutFrames().size();
    fake->PushIn(Header(0x10, 0, 0x40));
    const std::vector<uint8_t> answer = {0x12, 0, 0, 0, 0xC0};
    ASSERT_TRUE(WaitFor([&] {
        auto frames = OutFrames();
        return std::find(frames.begin() + static_cast<long>(before), frames.end(), answer) != frames.end();
    }));

    Buffer out(5, 4091);
    out.SetPacketType(0);
    out.SetSize(3);
    out.Payload()[0] = 0xAA;
    ASSERT_TRUE(comm->Send(out, 100).IsOk());
    const std::vector<uint8_t> data = {0x10, 3, 0, 0, 0, 0xAA, 0, 0};
    ASSERT_TRUE(WaitFor([&] {
        auto frames = OutFrames();
        return std::find(frames.begin(), frames.end(), data) != frames.end();
    }));
}

TEST_F(CommUsbFixture, ASentFrameIsDumpedWithItsTrailerApartFromThePayload)
{
    UsbLogLines lines;
    Connect();
    // No payload, only the trailer of a message sent with source id 2.
    Buffer out(5, 4091);
    out.SetPacketType(0);
    out.SetSize(0);
    out.SetSourceId(2);
    out.SetDestinationId(7);
    out.SetSignalFlag(false);
    out.SetSpareFlag(false);
    out.SetHasTrailer(true);
    ASSERT_TRUE(comm->Send(out, 100).IsOk());
    const std::vector<uint8_t> wire = {0x11, 1, 0, 0, 0, 0xE8};
    ASSERT_TRUE(WaitFor([&] {
        auto frames = OutFrames();
        return std::find(frames.begin(), frames.end(), wire) != frames.end();
    }));
    EXPECT_TRUE(WaitFor([&] { return lines.Has("cobwire.comm.usb.nopayload", "| Client | Tx >>> P [5|     0|1] "); }));
    EXPECT_FALSE(lines.Has("| Client | Tx >>> P [5|     1|1] ", ""));
}

TEST_F(CommUsbFixture, AFullQueueRefusesAtOnceWithoutTimeOutAndWaitsForRoomWithMinusOne)
{
    Buffer out = ConnectWithAFullQueue(0);
    EXPECT_EQ(comm->Send(out, 0).GetCode(), Result::kCommunicationTimeout);
    // -1 is no time-out: the send waits for room instead of failing.
    Result waited(Result::kError);
    std::thread sender([&] { waited = comm->Send(out, -1); });
    fake->HoldOut(false);
    sender.join();
    EXPECT_TRUE(waited.IsOk()) << waited.ToString();
}

// Room that the transmit thread made while the queue still had room is not
// room in a queue that filled up afterwards: a send meeting the full queue
// waits for the next frame taken.
TEST_F(CommUsbFixture, AFullQueueWaitsForRoomMadeAfterItFilled)
{
    Buffer out = ConnectAndHoldTheBus();
    ASSERT_TRUE(comm->Send(out, 0).IsOk());
    // The held transfer ends; the transmit thread takes the queued frame (room
    // for one more) and is held sending it.
    ASSERT_TRUE(fake->WaitForHeldOutAfter(fake->ReleaseOneOut()));
    int queued = 0;
    while (queued < 100 && comm->Send(out, 0).IsOk())
        ++queued;
    EXPECT_EQ(queued, 8);
    EXPECT_EQ(comm->Send(out, 50).GetCode(), Result::kCommunicationTimeout)
        << "a room signal from before the queue filled let a ninth frame in";
    fake->HoldOut(false);
}

// A unit that vanishes while the queue is full ends a send that waits for
// room: nothing will empty the queue any more.
TEST_F(CommUsbFixture, ASendWaitingForRoomEndsWhenTheUnitGoes)
{
    // A short time-out also takes up the room signal of the frame the bus
    // holds, so that the next send really waits.
    Buffer out = ConnectWithAFullQueue(1);
    std::promise<Result> sent;
    auto result = sent.get_future();
    std::thread sender([&] { sent.set_value(comm->Send(out, -1)); });
    {
        std::lock_guard<std::mutex> lock(fake->mutex);
        fake->inStatus = LIBUSB_ERROR_NOT_FOUND;
    }
    ASSERT_TRUE(WaitFor([&] { return !comm->IsConnected(); }));
    fake->HoldOut(false);
    const bool ended = result.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    if (!ended)
        comm->Pause(0); // lets the stuck sender go so that the test can end
    sender.join();
    ASSERT_TRUE(ended) << "the send waited for room on a link whose unit is gone";
    EXPECT_EQ(result.get().GetCode(), Result::kInvalidState);
}

TEST_F(CommUsbFixture, ReassemblesChunksAndReportsFrameEvents)
{
    Connect();
    // 300 payload bytes: header and 59 bytes, then payload-only chunks.
    std::vector<uint8_t> payload(300);
    for (size_t i = 0; i < payload.size(); ++i)
        payload[i] = static_cast<uint8_t>(i);
    auto first = Header(0x10, 300, 0);
    first.insert(first.end(), payload.begin(), payload.begin() + 59);
    fake->PushIn(first);
    for (size_t pos = 59; pos < payload.size(); pos += 64)
        fake->PushIn(std::vector<uint8_t>(payload.begin() + static_cast<long>(pos),
                                          payload.begin() + static_cast<long>(std::min<size_t>(pos + 64, 300))));
    Buffer in(5, 4091);
    ASSERT_TRUE(comm->Receive(in, 2000).IsOk());
    ASSERT_EQ(in.GetSize(), 300u);
    EXPECT_TRUE(std::equal(payload.begin(), payload.end(), in.Payload()));

    // A frame of another header version: event, nothing queued, link stays.
    auto bad = Header(0x20, 1, 0);
    bad.push_back(1);
    fake->PushIn(bad);
    ASSERT_TRUE(WaitFor([&] { return events.Count(EventComm::kBadVersion) == 1; }));
    EXPECT_EQ(events.LastVersion(), 2);
    EXPECT_TRUE(comm->IsConnected());

    // A trailer with the signal flag: event and the frame is still delivered.
    auto signal = Header(0x11, 3, 0);
    signal.insert(signal.end(), {7, 8, 0xE2});
    fake->PushIn(signal);
    ASSERT_TRUE(comm->Receive(in, 2000).IsOk());
    EXPECT_EQ(in.GetSize(), 2u);
    EXPECT_TRUE(in.GetSignalFlag());
    EXPECT_EQ(events.Count(EventComm::kSignalFlag), 1);

    // Fewer bytes than announced, then an empty chunk: delivered at full length.
    auto shortFrame = Header(0x10, 10, 0);
    shortFrame.insert(shortFrame.end(), {1, 2, 3, 4, 5, 6});
    fake->PushIn(shortFrame);
    fake->PushIn({});
    ASSERT_TRUE(comm->Receive(in, 2000).IsOk());
    EXPECT_EQ(in.GetSize(), 10u);

    // A header whose payload never comes is dropped, not delivered as zeros;
    // bytes beyond the announced length are not stored.
    fake->PushIn(Header(0x10, 4, 0));
    fake->PushIn({});
    auto surplus = Header(0x10, 2, 0);
    surplus.insert(surplus.end(), {9, 8, 7, 6});
    fake->PushIn(surplus);
    ASSERT_TRUE(comm->Receive(in, 2000).IsOk());
    ASSERT_EQ(in.GetSize(), 2u);
    EXPECT_EQ(in.Payload()[0], 9);
    EXPECT_EQ(in.Payload()[1], 8);
    EXPECT_EQ(comm->GetRxQueueSize(), 0u);
}

TEST_F(CommUsbFixture, RefusedFirstChunksAreWarningsOfTheTransport)
{
    UsbLogLines lines;
    Connect();
    struct Case
    {
        std::vector<uint8_t> chunk;
        const char* warning;
    };
    auto wrongType = Header(0x14, 1, 0); // packet type 2
    wrongType.push_back(1);
    const std::vector<Case> cases = {
        {{0x10, 0, 0}, "Invalid packet size (less than header size)"},
        {wrongType, "Header strict checking failed"},
        {Header(0x10, 5000, 0), "Header strict checking failed"}, // above the maximum payload
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.warning);
        fake->PushIn(c.chunk);
        EXPECT_TRUE(WaitFor([&] { return lines.Has("cobwire.comm.usb", c.warning); }));
        EXPECT_TRUE(lines.Has("| warning |", c.warning));
        EXPECT_FALSE(lines.Has("| error", c.warning));
    }
    EXPECT_EQ(comm->GetRxQueueSize(), 0u);
    EXPECT_TRUE(comm->IsConnected());
}

TEST_F(CommUsbFixture, BadVersionIsToldToTheListenersWithoutAnErrorLine)
{
    UsbLogLines lines;
    CLog::GetInstance().SetCategoryLevel("cobwire", 0);
    Connect();
    auto bad = Header(0x20, 1, 0);
    bad.push_back(1);
    fake->PushIn(bad);
    ASSERT_TRUE(WaitFor([&] { return events.Count(EventComm::kBadVersion) == 1; }));
    EXPECT_TRUE(WaitFor([&] { return lines.Has("cobwire.comm.usb", "Notifying bad version to listeners"); }));
    EXPECT_FALSE(lines.Has("| error", "")) << "the refusal is the listeners' to report";
    EXPECT_FALSE(lines.Has("incompatible version", ""));
    EXPECT_EQ(comm->GetRxQueueSize(), 0u);
}

TEST_F(CommUsbFixture, FatalStatusEndsBothThreadsAndResumeStartsAgain)
{
    Connect();
    {
        std::lock_guard<std::mutex> lock(fake->mutex);
        fake->inStatus = LIBUSB_ERROR_NOT_FOUND;
        fake->outStatus = LIBUSB_ERROR_NOT_FOUND;
    }
    ASSERT_TRUE(WaitFor([&] { return !comm->IsConnected(); }));
    Buffer b(5, 4091);
    b.SetSize(1);
    ASSERT_TRUE(WaitFor([&] { return comm->Send(b, 0).GetCode() == Result::kInvalidState; }));
    EXPECT_EQ(events.Count(EventComm::kDisconnected), 0) << "a fatal status fires no event";
    ASSERT_TRUE(WaitFor([&] { return !comm->AreThreadsAlive(); })) << "both threads end";

    {
        std::lock_guard<std::mutex> lock(fake->mutex);
        fake->inStatus = LIBUSB_ERROR_TIMEOUT;
        fake->outStatus = 0;
    }
    fake->PushIn(Header(0x10, 0, 0));
    EXPECT_TRUE(comm->Resume(3000).IsOk());
    EXPECT_TRUE(comm->IsConnected());
    EXPECT_TRUE(comm->Send(b, 100).IsOk());
}

// A Resume waiting for a unit that stays silent holds no lock that a Pause
// from another thread (the unit leaving) needs.
TEST_F(CommUsbFixture, APauseFromAnotherThreadEndsWhileResumeWaitsForTheUnit)
{
    Connect();
    ASSERT_TRUE(comm->Pause(0).IsOk());
    ASSERT_TRUE(WaitFor([&] { return !comm->AreThreadsAlive(); }));
    // Nothing answers this time: Resume waits its whole time-out.
    auto resumed = std::async(std::launch::async, [&] { return comm->Resume(30000).GetCode(); });
    ASSERT_TRUE(WaitFor([&] { return comm->AreThreadsAlive(); }));
    auto paused = std::async(std::launch::async, [&] { return comm->Pause(0).IsOk(); });
    ASSERT_EQ(paused.wait_for(std::chrono::seconds(20)), std::future_status::ready)
        << "the pause waited for the resume";
    EXPECT_TRUE(paused.get());
    EXPECT_EQ(resumed.get(), Result::kCommunicationError);
    EXPECT_FALSE(comm->IsConnected());
}

TEST_F(CommUsbFixture, FloodingUnitIsNotReadPastTheQueueBound)
{
    Connect();
    constexpr int kFrames = 100;
    for (int i = 0; i < kFrames; ++i)
    {
        auto frame = Header(0x10, 1, 0);
        frame.push_back(static_cast<uint8_t>(i));
        fake->PushIn(frame);
    }
    ASSERT_TRUE(WaitFor([&] { return comm->GetRxQueueSize() == CommUsb::kRxQueueLimit; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(comm->GetRxQueueSize(), CommUsb::kRxQueueLimit);
    {
        std::lock_guard<std::mutex> lock(fake->mutex);
        EXPECT_GE(fake->inChunks.size(), static_cast<size_t>(kFrames) - CommUsb::kRxQueueLimit - 1)
            << "the rest stays with the unit";
    }
    Buffer in(5, 4091);
    for (int i = 0; i < kFrames; ++i)
    {
        ASSERT_TRUE(comm->Receive(in, 2000).IsOk()) << i;
        ASSERT_EQ(in.Payload()[0], static_cast<uint8_t>(i)) << "no frame lost or reordered";
    }
}

TEST_F(CommUsbFixture, RemovalNoticeClosesTheLink)
{
    Connect();
    comm->OnUsbDeviceEvent(manager.get(), UniqueDeviceIdentifier(), false);
    EXPECT_FALSE(comm->IsConnected());
    EXPECT_EQ(events.Count(EventComm::kDisconnected), 1);
}

// The receive thread reads only while someone besides the transport's own
// threads owns the bulk interface: once its owner lets it go (the device
// manager dropping the unit), what the unit still sends stays unread.
TEST_F(CommUsbFixture, NothingIsReadOnceTheBulkInterfaceHasNoOwnerLeft)
{
    // An owner of the manager's open interface that the test lets go of while
    // the interface itself stays open.
    auto owner = std::shared_ptr<BulkInterface>(bulk.lock().get(), [](BulkInterface*) {});
    comm = std::make_unique<CommUsb>(0x61, owner, 4096, 8, 1000);
    Connect();
    auto frame = Header(0x10, 1, 0);
    frame.push_back(7);
    fake->PushIn(frame);
    Buffer in(5, 4091);
    ASSERT_TRUE(comm->Receive(in, 2000).IsOk()) << "read while owned";

    owner.reset();
    // A read under way when the owner went may still end with a chunk: the
    // unit sends its frame once the transmit thread polled a while longer.
    const auto sent = [&] { return OutFrames().size(); };
    std::size_t before = sent();
    ASSERT_TRUE(WaitFor([&] { return sent() >= before + 20; }));
    fake->PushIn(frame);
    before = sent();
    ASSERT_TRUE(WaitFor([&] { return sent() >= before + 40; }));
    {
        std::lock_guard<std::mutex> lock(fake->mutex);
        EXPECT_EQ(fake->inChunks.size(), 1u) << "read after the interface's owner let it go";
    }
    EXPECT_EQ(comm->GetRxQueueSize(), 0u);
    EXPECT_TRUE(comm->Pause(0).IsOk());
    EXPECT_FALSE(comm->AreThreadsAlive());
}
