// The message dispatcher over the in-memory pair: priority order, the
// priority registry, the authentication gate, the handler walk, raw records,
// bounds against flooding peers and destruction with messages queued.
#include <dirent.h>
#include <dlfcn.h>
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <system_error>
#include <thread>
#include <tuple>

#include "CobwireDispatch.h"
#include "TestHelpers.h"
#include "cobwire/protocol/MessagePriorityRegistry.h"
#include "testsupport/WaitFor.h"

using namespace CobwireTest;

// Thread creation that fails on demand: this program's pthread_create stands
// in for the C library's (which std::thread calls) and passes every call on,
// except that a thread which armed it gets EAGAIN once it has created the
// given number of threads. The sanitizers put their own pthread_create in the
// program; there it is left to them and the test that needs it is skipped.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define COBWIRE_TEST_NO_FAILING_THREADS 1
#else
namespace {
thread_local int tThreadsBeforeFailure = -1; // -1: not armed
} // namespace

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*start)(void*),
                              void* argument)
{
    using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
    static const Create real = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
    if (tThreadsBeforeFailure == 0)
        return EAGAIN;
    if (tThreadsBeforeFailure > 0)
        --tThreadsBeforeFailure;
    return real(thread, attributes, start, argument);
}
#endif

namespace {
// Threads of this process, counted in /proc/self/task.
size_t ThreadCount()
{
    size_t count = 0;
    if (DIR* tasks = opendir("/proc/self/task"))
    {
        while (const dirent* entry = readdir(tasks))
            if (entry->d_name[0] != '.')
                ++count;
        closedir(tasks);
    }
    return count;
}
} // namespace

TEST(CobwireDispatcherThreads, AThreadThatCannotStartFailsTheConstructionAndLeavesNoThread)
{
#ifdef COBWIRE_TEST_NO_FAILING_THREADS
    GTEST_SKIP() << "thread creation belongs to the sanitizer here";
#else
    // The first thread (pruning) starts, the second (dispatch) cannot.
    for (int started : {0, 1})
    {
        const size_t before = ThreadCount();
        tThreadsBeforeFailure = started;
        try
        {
            Korvane::Cobwire::MessageHandler dispatcher;
            tThreadsBeforeFailure = -1;
            ADD_FAILURE() << "constructed with " << started << " thread(s) available";
        }
        catch (const std::system_error& error)
        {
            tThreadsBeforeFailure = -1;
            EXPECT_EQ(error.code(), std::errc::resource_unavailable_try_again) << started;
        }
        EXPECT_EQ(ThreadCount(), before) << started;
    }
    // Threads start again once it is disarmed.
    Korvane::Cobwire::MessageHandler dispatcher;
    EXPECT_EQ(dispatcher.PendingCount(), 0u);
#endif
}

// A handler runs with the queue lock held: what arrives meanwhile waits in
// Receive (and behind it in the transport) until the handler returns, then
// every message is dispatched, equal priority values in arrival order.
TEST_F(CobwireDispatch, EnvelopesArrivingWhileAHandlerRunsWaitForIt)
{
    Journal journal;
    Gate gate;
    RecordingDataHandler handler(journal);
    handler.gateForId = &gate;
    handler.gateId = 1;
    ASSERT_TRUE(dispatcher->AddDataHandler(&handler).IsOk());

    Protobuf::Top blocker = DataGet(1);
    blocker.set_priority(0);
    Send(blocker);
    ASSERT_TRUE(ReceiveOne().IsOk());
    ASSERT_TRUE(gate.WaitEntered());

    Send(DataGet(2));
    Send(DataGet(3));
    Protobuf::Top urgent = DataGet(4);
    urgent.set_priority(5);
    Send(urgent);
    std::atomic<int> received{0};
    std::thread reception([&] {
        for (int i = 0; i < 3; ++i)
            if (ReceiveOne().IsOk())
                ++received;
    });
    // The first of them has been read and waits for the handler; the others
    // are still in the transport.
    EXPECT_TRUE(Korvane::TestSupport::WaitFor([&] { return commB->InboxCount() == 2; }));
    EXPECT_EQ(received.load(), 0);
    EXPECT_EQ(journal.All().size(), 0u);

    gate.Open();
    reception.join();
    EXPECT_EQ(received.load(), 3);
    ASSERT_TRUE(journal.WaitFor(4));
    const auto ids = journal.Ids();
    EXPECT_EQ(ids[0], 1u);
    const auto at = [&](uint32_t id) { return std::find(ids.begin(), ids.end(), id) - ids.begin(); };
    EXPECT_LT(at(2), at(3));
    for (const Seen& seen : journal.All())
        EXPECT_EQ(seen.priority, seen.messageId == 1 ? 0 : seen.messageId == 4 ? 5 : 100) << seen.messageId;
    EXPECT_EQ(dispatcher->PendingCount(), 0u);
}

TEST_F(CobwireDispatch, PriorityIsTheLowByteAndIsRegistered)
{
    struct Case
    {
        uint32_t id;
        std::optional<uint32_t> priority;
        uint8_t dispatched;
        bool registered;
    };
    const Case cases[] = {
        {1001, std::nullopt, 100, false},
        {1002, 0u, 0, true},
        {1003, 300u, 44, true},
        {1004, 256u, 0, true},
    };
    Journal journal;
    RecordingDataHandler handler(journal);
    dispatcher->AddDataHandler(&handler);
    auto& registry = MessagePriorityRegistry::GetInstance();
    registry.Clear();
    for (const Case& c : cases)
    {
        Protobuf::Top top = DataGet(c.id);
        if (c.priority)
            top.set_priority(*c.priority);
        Send(top);
        ASSERT_TRUE(ReceiveOne().IsOk());
    }
    ASSERT_TRUE(journal.WaitFor(4));
    for (const Seen& seen : journal.All())
    {
        const Case* c = nullptr;
        for (const Case& candidate : cases)
            if (candidate.id == seen.messageId)
                c = &candidate;
        ASSERT_NE(c, nullptr);
        SCOPED_TRACE(c->id);
        EXPECT_EQ(seen.priority, c->dispatched);
        EXPECT_EQ(registry.Find(c->id).has_value(), c->registered);
        if (c->registered)
        {
            EXPECT_EQ(*registry.Find(c->id), c->dispatched);
        }
    }
    registry.Clear();
}

TEST_F(CobwireDispatch, AnswerOptionsPointBackToTheSender)
{
    Journal journal;
    RecordingDataHandler handler(journal);
    dispatcher->AddDataHandler(&handler);
    Channel::Options from;
    from.sourceId = 2;
    Send(DataGet(5), from);
    ASSERT_TRUE(ReceiveOne().IsOk());
    ASSERT_TRUE(journal.WaitFor(1));
    const Channel::Options options = journal.All()[0].options;
    EXPECT_EQ(options.destinationId, std::optional<uint8_t>(2));
    EXPECT_EQ(options.sourceId, std::optional<uint8_t>(7));
}

TEST_F(CobwireDispatch, GateDropsControlAndDataButPassesSecurity)
{
    LogCapture capture;
    Journal journal;
    RecordingDataHandler data(journal);
    RecordingSystemHandler system(journal);
    RecordingSecurityHandler security(journal);
    dispatcher->AddDataHandler(&data);
    dispatcher->AddSystemHandler(&system);
    dispatcher->AddSecurityHandler(&security);
    channelB->SetAuthenticationRequired(true);

    Protobuf::Top control;
    control.set_message_id(10);
    control.mutable_control()->mutable_system()->mutable_request()->mutable_version();
    Protobuf::Top securityRequest;
    securityRequest.set_message_id(12);
    securityRequest.mutable_security()->mutable_request()->mutable_authentication()->set_uid_string("me");
    Protobuf::Top setting;
    setting.set_message_id(13);
    setting.mutable_setting()->mutable_request()->mutable_discover();

    for (const Protobuf::Top& top : {control, DataGet(11), setting, securityRequest})
    {
        Send(top);
        ASSERT_TRUE(ReceiveOne().IsOk());
    }
    ASSERT_TRUE(journal.WaitFor(1));
    // Dispatch is in arrival order: once the last one is seen, all were handled.
    EXPECT_EQ(journal.Ids(), (std::vector<uint32_t>{12}));
    EXPECT_EQ(journal.All()[0].kind, "security request");
    EXPECT_EQ(capture.Count("Control message cannot be executed, because channel has not been authenticated"), 1u);
    EXPECT_EQ(capture.Count("Data message cannot be executed, because channel has not been authenticated"), 1u);
    EXPECT_EQ(capture.Count("Setting request message has no handler!"), 1u);

    channelB->SetAuthenticated(true);
    Send(control);
    ASSERT_TRUE(ReceiveOne().IsOk());
    ASSERT_TRUE(journal.WaitFor(2));
    EXPECT_EQ(journal.All()[1].kind, "system request");
}

TEST_F(CobwireDispatch, HandlerWalkStopsAtFirstSuccessfulTaker)
{
    LogCapture capture;
    Journal first, second, third;
    RecordingDataHandler declines(first, false, 0);
    RecordingDataHandler failsButTakes(second, true, -1);
    RecordingDataHandler takes(third, true, 0);
    RecordingDataHandler never(third, true, 0);
    for (DataHandler* h : {static_cast<DataHandler*>(&declines), static_cast<DataHandler*>(&failsButTakes),
                           static_cast<DataHandler*>(&takes), static_cast<DataHandler*>(&never)})
        dispatcher->AddDataHandler(h);
    Send(DataGet(20));
    ASSERT_TRUE(ReceiveOne().IsOk());
    ASSERT_TRUE(third.WaitFor(1));

    // A message nobody takes is reported once.
    Protobuf::Top response;
    response.set_message_id(21);
    response.mutable_data()->mutable_response();
    Send(response);
    ASSERT_TRUE(ReceiveOne().IsOk());
    Send(DataGet(22)); // a marker: once it is seen, the response was dispatched
    ASSERT_TRUE(ReceiveOne().IsOk());
    ASSERT_TRUE(third.WaitFor(2));
    EXPECT_EQ(first.Ids(), (std::vector<uint32_t>{20, 22}));
    EXPECT_EQ(second.Ids(), (std::vector<uint32_t>{20, 22}));
    EXPECT_EQ(third.Ids(), (std::vector<uint32_t>{20, 22}));
    EXPECT_EQ(capture.Count("Data request message has no handler!"), 0u);
    EXPECT_EQ(capture.Count("Data response message has no handler!"), 1u);
}

TEST_F(CobwireDispatch, UnknownContentIsLoggedAndDropped)
{
    LogCapture capture;
    Journal journal;
    RecordingDataHandler marker(journal);
    dispatcher->AddDataHandler(&marker);
    struct Case
    {
        std::function<void(Protobuf::Top&)> fill;
        const char* line;
    };
    const Case cases[] = {
        {[](Protobuf::Top& t) { t.set_message_id(1); }, "Unknown message"},
        {[](Protobuf::Top& t) { t.mutable_control(); }, "Unknown control message"},
        {[](Protobuf::Top& t) { t.mutable_control()->mutable_system(); }, "Unknown system message"},
        {[](Protobuf::Top& t) { t.mutable_control()->mutable_resource(); }, "Unknown resource message"},
        {[](Protobuf::Top& t) { t.mutable_data(); }, "Unknown data message"},
        {[](Protobuf::Top& t) { t.mutable_security(); }, "Unknown security message"},
        {[](Protobuf::Top& t) { t.mutable_setting(); }, "Unknown setting message"},
        {[](Protobuf::Top& t) { t.mutable_control()->mutable_system()->mutable_response(); },
         "Control system response message has no handler!"},
        {[](Protobuf::Top& t) { t.mutable_security()->mutable_response(); },
         "Security response message has no handler!"},
    };
    for (const Case& c : cases)
    {
        Protobuf::Top top;
        c.fill(top);
        Send(top);
        ASSERT_TRUE(ReceiveOne().IsOk());
    }
    Send(DataGet(99));
    ASSERT_TRUE(ReceiveOne().IsOk());
    ASSERT_TRUE(journal.WaitFor(1));
    for (const Case& c : cases)
        EXPECT_EQ(capture.Count(c.line), 1u) << c.line;
}

TEST_F(CobwireDispatch, ResourceHandlersSeeTheAcknowledgementType)
{
    Journal journal;
    RecordingResourceHandler first(journal);
    RecordingResourceHandler second(journal);
    EXPECT_EQ(dispatcher->AddResourceHandler(nullptr).GetCode(), Result::kInvalidParameter);
    EXPECT_EQ(dispatcher->AddResourceHandler(nullptr).GetMessage(), "invalid parameter");
    EXPECT_EQ(dispatcher->RemoveResourceHandler(nullptr).GetCode(), Result::kInvalidParameter);
    dispatcher->AddResourceHandler(&first);
    dispatcher->AddResourceHandler(&second);
    ASSERT_TRUE(dispatcher->RemoveResourceHandler(&first).IsOk());
    EXPECT_FALSE(dispatcher->RemoveResourceHandler(&first).IsOk());

    // The handler gets the acknowledgement type: a store without one is
    // served and not answered, the next one is answered under its id.
    for (const auto& [id, ack, name] : {std::tuple{30u, Protobuf::ACK_NONE, "s"},
                                        std::tuple{31u, Protobuf::ACK_REQUIRED, "t"}})
    {
        Protobuf::Top top;
        top.set_message_id(id);
        top.set_ack_type(ack);
        top.mutable_control()->mutable_resource()->mutable_request()->mutable_store()->set_name(name);
        Send(top);
        ASSERT_TRUE(ReceiveOne().IsOk());
    }
    ASSERT_TRUE(journal.WaitFor(2));
    EXPECT_EQ(journal.All()[0].kind, "resource store s");
    EXPECT_EQ(journal.All()[1].kind, "resource store t");
    Buffer buffer(5, commA->GetMaxPayloadSize());
    Channel::Options options;
    options.timeoutMs = 2000;
    ASSERT_TRUE(channelA->Receive(buffer, options).IsOk());
    Protobuf::Top answer;
    ASSERT_TRUE(answer.ParseFromArray(buffer.Payload(), static_cast<int>(buffer.GetSize())));
    EXPECT_EQ(answer.message_id(), 31u);
    EXPECT_TRUE(answer.control().resource().response().has_store());
}

TEST_F(CobwireDispatch, RawRecordsGoStraightToDataHandlers)
{
    Journal journal;
    RecordingDataHandler declines(journal, false);
    RecordingDataHandler takes(journal, true);
    dispatcher->AddDataHandler(&declines);
    dispatcher->AddDataHandler(&takes);
    SendRawFrame(ByteVector("12 04 00 00 00 00 00 03 00"));
    EXPECT_TRUE(ReceiveOne().IsOk());
    // Handled on the receiving thread: seen before Receive returns.
    EXPECT_EQ(journal.All().size(), 2u);
    SendRawFrame(ByteVector("12 09 00 00 00 07 00 05 01 00 02 01 FE FF"));
    EXPECT_TRUE(ReceiveOne().IsOk());
    const auto seen = journal.All();
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0].kind, "raw values");
    EXPECT_EQ(seen[0].messageId, 0u);
    EXPECT_EQ(seen[3].kind, "raw ids");
    EXPECT_EQ(seen[3].messageId, 701u); // argument 7, one entry
}

TEST_F(CobwireDispatch, TimeoutsAndEmptyFramesPassThrough)
{
    Result timeout = dispatcher->Receive(*channelB, 0);
    EXPECT_EQ(timeout.GetCode(), Result::kCommunicationTimeout);
    SendRawFrame(ByteVector("10 00 00 00 00"));
    EXPECT_EQ(ReceiveOne().GetCode(), Result::kIgnore);
    EXPECT_EQ(dispatcher->PendingCount(), 0u);

    commB.reset();
    Result gone = dispatcher->Receive(*channelB, 0);
    EXPECT_EQ(gone.GetCode(), Result::kCommunicationError);
    EXPECT_EQ(gone.GetMessage(), "cannot get header size");
}

// A running handler holds the reception back: a flood that arrives meanwhile
// waits in the transport, not in the pending queues, and nothing of it is
// lost once the handler returns.
TEST_F(CobwireDispatch, AFloodWhileAHandlerRunsWaitsInTheTransportAndIsAllDispatched)
{
    LogCapture capture;
    CLog::GetInstance().SetCategoryLevel("cobwire.protocol", kLogWarning); // no per-pass queue lines
    Journal journal;
    Gate gate;
    RecordingDataHandler handler(journal);
    handler.gateForId = &gate;
    handler.gateId = 0;
    dispatcher->AddDataHandler(&handler);
    Send(DataGet(0));
    ASSERT_TRUE(ReceiveOne().IsOk());
    ASSERT_TRUE(gate.WaitEntered());

    constexpr uint32_t kFlood = 1000; // within the transport's inbox
    for (uint32_t i = 1; i <= kFlood; ++i)
        Send(DataGet(i));
    std::atomic<uint32_t> received{0};
    std::atomic<uint32_t> refused{0};
    std::thread reception([&] {
        for (uint32_t i = 0; i < kFlood; ++i)
            ++(ReceiveOne().IsOk() ? received : refused);
    });
    EXPECT_TRUE(Korvane::TestSupport::WaitFor([&] { return commB->InboxCount() == kFlood - 1; }));
    EXPECT_EQ(received.load() + refused.load(), 0u);

    gate.Open();
    reception.join();
    EXPECT_EQ(received.load(), kFlood);
    ASSERT_TRUE(journal.WaitFor(kFlood + 1));
    EXPECT_EQ(capture.Count("Pending queue full"), 0u);
    EXPECT_EQ(dispatcher->PendingCount(), 0u);
}

// The owner stops its reception, then destroys the dispatcher: what was
// queued and not yet dispatched is released with it (checked under
// AddressSanitizer), and nothing is dispatched once it is gone.
TEST_F(CobwireDispatch, DestructionWithMessagesQueuedDropsThem)
{
    Journal journal;
    Gate gate;
    RecordingDataHandler handler(journal);
    handler.gateForId = &gate;
    handler.gateId = 1;
    dispatcher->AddDataHandler(&handler);
    for (uint32_t id = 1; id <= 6; ++id)
        Send(DataGet(id));
    ASSERT_TRUE(ReceiveOne().IsOk());
    ASSERT_TRUE(gate.WaitEntered());
    std::atomic<int> received{0};
    std::thread reception([&] {
        for (int i = 0; i < 5; ++i)
            if (ReceiveOne().IsOk())
                ++received;
    });
    // Message 2 waits in Receive for the held handler, 3 to 6 in the transport.
    EXPECT_TRUE(Korvane::TestSupport::WaitFor([&] { return commB->InboxCount() == 4; }));
    EXPECT_EQ(received.load(), 0);
    gate.Open();
    reception.join();
    EXPECT_EQ(received.load(), 5);
    dispatcher.reset();
    const size_t seen = journal.All().size();
    EXPECT_GE(seen, 1u);
    EXPECT_LE(seen, 6u);
}

TEST(CobwireMessagePriorityRegistry, EntriesLiveSixtySecondsAndAreBounded)
{
    auto& registry = MessagePriorityRegistry::GetInstance();
    registry.Clear();
    int64_t now = 0;
    registry.SetClock([&] { return now; });
    constexpr int64_t kSecond = 1'000'000'000;

    registry.Register(1, 5);
    now = 30 * kSecond;
    registry.Register(2, 7);
    now = 60 * kSecond;
    registry.Prune();
    EXPECT_EQ(registry.Size(), 2u);
    now = 60 * kSecond + 1;
    registry.Prune();
    EXPECT_FALSE(registry.Find(1).has_value());
    EXPECT_EQ(registry.Find(2), std::optional<uint8_t>(7));
    registry.Register(2, 9); // renewed at 60 s
    now = 100 * kSecond;
    registry.Prune();
    EXPECT_EQ(registry.Find(2), std::optional<uint8_t>(9));

    registry.Clear();
    for (uint32_t id = 0; id < MessagePriorityRegistry::kMaxEntries; ++id)
        ASSERT_TRUE(registry.Register(id, 1));
    EXPECT_FALSE(registry.Register(MessagePriorityRegistry::kMaxEntries, 1));
    EXPECT_TRUE(registry.Register(0, 2)); // an existing id is still renewed
    EXPECT_EQ(registry.Size(), MessagePriorityRegistry::kMaxEntries);

    registry.Clear();
    registry.SetClock({});
}

TEST(CobwireMessagePriorityRegistry, DispatcherPrunesInTheBackground)
{
    auto& registry = MessagePriorityRegistry::GetInstance();
    registry.Clear();
    std::atomic<int64_t> now{0};
    registry.SetClock([&] { return now.load(); });
    registry.Register(7, 3);
    {
        Korvane::Cobwire::MessageHandler dispatcher;
        now = 61'000'000'000;
        // The pruning pass runs about once a second; wait for it (bounded).
        for (int i = 0; i < 100 && registry.Size() != 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_EQ(registry.Size(), 0u);
    }
    registry.SetClock({});
}

TEST(CobwireMessageIdCounter, CountsUpByOne)
{
    const uint32_t first = Korvane::Cobwire::NextMessageId();
    EXPECT_EQ(Korvane::Cobwire::NextMessageId(), first + 1);
}
