// Parameter values both ways: queues, overflow, anti-loopback, batching,
// conversion on the way in, text values, and the keepalive.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <sstream>

#include "TestLink.h"
#include "basictools/Log.h"
#include "networktools/comm/CommTcp.h"
#include "testsupport/WaitFor.h"
#include "unitsim/testsupport/UnitSimProcess.h"

using namespace Korvane;
using namespace Korvane::HwVstTools;
using namespace Korvane::HwVstTools::Testing;
using Korvane::TestSupport::WaitFor;
using Korvane::UnitSim::Testing::UnitSimProcess;

namespace {

// Records the batches the output thread sends and the input thread's pass
// of each value it applies; the first batch can be held back so that the
// test fills the queue meanwhile.
class BatchLink : public TestLink
{
public:
    using TestLink::TestLink;
    std::vector<size_t> Batches()
    {
        std::lock_guard<std::mutex> lock(batchMutex);
        return batches;
    }
    // The input thread's pass in which each value from the unit was applied.
    std::vector<uint64_t> AppliedPasses()
    {
        std::lock_guard<std::mutex> lock(batchMutex);
        return appliedPasses;
    }
    std::atomic<bool> holdFirst{false};
    std::atomic<bool> release{false};

protected:
    void ApplyParamFromHardware(int32_t source, uint32_t localId, const HwParamValue& value) override
    {
        {
            std::lock_guard<std::mutex> lock(batchMutex);
            appliedPasses.push_back(GetInputPasses());
        }
        TestLink::ApplyParamFromHardware(source, localId, value);
    }
    Cobwire::Result SendParameterBatch(const std::vector<ParamEntry>& batch) override
    {
        {
            std::lock_guard<std::mutex> lock(batchMutex);
            batches.push_back(batch.size());
        }
        if (holdFirst.exchange(false))
            WaitFor([&] { return release.load(); });
        return TestLink::SendParameterBatch(batch);
    }

private:
    std::mutex batchMutex;
    std::vector<size_t> batches;
    std::vector<uint64_t> appliedPasses;
};

// The lines of one log category written while it exists, from any thread.
class ParamInLogLines : public CLog::Output
{
public:
    ParamInLogLines()
    {
        CLog& log = CLog::GetInstance();
        mWasOn = log.GetLogInRelease();
        log.SetLogInRelease(true);
        log.SetLogOutputColors(false);
        log.SetCategoryLevel("hwvst.comm.param.in", kLogDebug);
        log.SetOutput(this);
    }
    ~ParamInLogLines() override
    {
        CLog::GetInstance().SetOutput(nullptr);
        CLog::GetInstance().SetLogInRelease(mWasOn);
    }
    void OnNewLine(const std::string& line) override
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mLines.push_back(line);
    }
    bool Has(const std::string& text)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return std::any_of(mLines.begin(), mLines.end(),
                           [&](const std::string& line) { return line.find(text) != std::string::npos; });
    }

private:
    std::mutex mMutex;
    std::vector<std::string> mLines;
    bool mWasOn = false;
};

class ParamIOTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        UnitSimProcess::Options options;
        options.productId = 0x0702;
        unit = StartUnit(options);
        ASSERT_NE(unit, nullptr);
        link = std::make_unique<BatchLink>(std::vector<ModelRecord>{{0x0702, 0, 1, 1}});
        link->SetDataFolder((std::filesystem::temp_directory_path() / "hwlink-paramio").string());
        // Local 7 <-> hardware 0x1003, local 8 <-> 0x10CE.
        link->fwToSwParamIds = {{0x1003, 7}, {0x10CE, 8}};
        link->swToFwParamIds = {{7, 0x1003}, {8, 0x10CE}};
        connection = NetworkUnitConnection(*link, unit->LinkPort(), "SIM0001");
        ASSERT_TRUE(link->OnSync(connection));
    }
    void TearDown() override
    {
        link.reset();
        unit->Stop();
    }

    std::unique_ptr<UnitSimProcess> unit;
    std::unique_ptr<BatchLink> link;
    std::shared_ptr<Pansync::Connection> connection;
};

} // namespace

TEST_F(ParamIOTest, KnobChangeOnTheUnitReachesTheParameterConverted)
{
    link->normalization = kBipolar;
    ASSERT_TRUE(unit->CommandOk("param-push -32768 0x1003 0x1003"));
    ASSERT_TRUE(WaitFor([&] { return link->AppliedCount() == 1; }));
    auto applied = link->AppliedValues();
    EXPECT_EQ(applied[0].source, kSourceHardwareNotification);
    EXPECT_EQ(applied[0].localId, 7u);
    EXPECT_FALSE(applied[0].value.isData);
    EXPECT_FLOAT_EQ(applied[0].value.number, 0.f);
    EXPECT_TRUE(link->specificAction.load());

    // A text value reaches the parameter as bytes, without the product's
    // float hook, and is logged as it is taken from the queue like any
    // other; an integer of another width gives 0.
    link->specificAction = false;
    ParamInLogLines log;
    ASSERT_TRUE(unit->CommandOk("param-set 0x10CE sample.wav"));
    ASSERT_TRUE(unit->CommandOk("param-set 0x1003 70000"));
    ASSERT_TRUE(WaitFor([&] { return link->AppliedCount() == 3; }));
    applied = link->AppliedValues();
    EXPECT_EQ(applied[1].localId, 8u);
    EXPECT_TRUE(applied[1].value.isData);
    EXPECT_EQ(applied[1].value.data, "sample.wav");
    EXPECT_FALSE(link->specificAction.load());
    EXPECT_TRUE(log.Has("[Pop] [Remote->Local] "));
    EXPECT_TRUE(log.Has("(local_id=8;remote_id=4302) --> sample.wav"));
    EXPECT_FLOAT_EQ(applied[2].value.number, 0.f);

    // A value the unit sets on its own is one of its 16-bit values and is
    // converted like a knob move.
    const struct
    {
        const char* value;
        float expected;
    } sets[] = {{"12", 12.f / 65534.f + 0.5f}, {"-32768", 0.f}, {"32767", 1.f}};
    for (const auto& set : sets)
    {
        SCOPED_TRACE(set.value);
        const size_t before = link->AppliedCount();
        ASSERT_TRUE(unit->CommandOk(std::string("param-set 0x1003 ") + set.value));
        ASSERT_TRUE(WaitFor([&] { return link->AppliedCount() == before + 1; }));
        EXPECT_NEAR(link->AppliedValues().back().value.number, set.expected, 1e-6);
    }
}

TEST_F(ParamIOTest, BurstFromTheUnitIsAppliedInOrderOneValueAPass)
{
    // The unit pushes 200 values in a row while the input thread is held;
    // once let go, the thread takes one value a pass, in the order they came.
    constexpr uint32_t kCount = 200;
    constexpr uint32_t kFirstHw = 0x1100;
    for (uint32_t i = 0; i < kCount; ++i)
    {
        link->fwToSwParamIds[kFirstHw + i] = 1000 + i;
        link->swToFwParamIds[1000 + i] = kFirstHw + i;
    }
    link->HoldParamInput(true);
    const uint64_t queuedBefore = link->GetInputValuesQueued();
    std::ostringstream command;
    command << "param-push 32767 " << kFirstHw << " " << (kFirstHw + kCount - 1);
    ASSERT_TRUE(unit->CommandOk(command.str()));
    ASSERT_TRUE(WaitFor([&] { return link->GetInputValuesQueued() - queuedBefore == kCount; }))
        << link->GetInputValuesQueued() - queuedBefore;
    EXPECT_EQ(link->AppliedCount(), 0u);
    link->HoldParamInput(false);
    ASSERT_TRUE(WaitFor([&] { return link->AppliedCount() == kCount; }, std::chrono::milliseconds(30000)))
        << link->AppliedCount() << " of " << kCount;
    const auto applied = link->AppliedValues();
    for (uint32_t i = 0; i < kCount; ++i)
    {
        ASSERT_EQ(applied[i].localId, 1000 + i) << i;
        EXPECT_FLOAT_EQ(applied[i].value.number, 1.f) << i;
    }
    // Each value was applied in a pass of its own.
    const auto passes = link->AppliedPasses();
    ASSERT_EQ(passes.size(), kCount);
    for (uint32_t i = 1; i < kCount; ++i)
        ASSERT_LT(passes[i - 1], passes[i]) << "values " << i - 1 << " and " << i << " in one pass";
}

TEST_F(ParamIOTest, StopEndsBothThreadsAndDiscardsTheQueuedValues)
{
    // Values wait both ways while the threads are held.
    constexpr uint32_t kCount = 100;
    constexpr uint32_t kFirstHw = 0x1100;
    for (uint32_t i = 0; i < kCount; ++i)
    {
        link->fwToSwParamIds[kFirstHw + i] = 1000 + i;
        link->swToFwParamIds[1000 + i] = kFirstHw + i;
    }
    link->HoldParamInput(true);
    const uint64_t queuedBefore = link->GetInputValuesQueued();
    std::ostringstream command;
    command << "param-push 100 " << kFirstHw << " " << (kFirstHw + kCount - 1);
    ASSERT_TRUE(unit->CommandOk(command.str()));
    ASSERT_TRUE(WaitFor([&] { return link->GetInputValuesQueued() - queuedBefore == kCount; }));
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(link->SendParam(8, {false, i / 5.f, {}}).GetCode(), 0);
    EXPECT_EQ(link->GetInputValuesWaiting(), kCount);
    EXPECT_EQ(link->GetOutputValuesQueued(), 5u);

    // The stop returns once both threads have ended; what they had not
    // taken is gone, none of it applied or sent.
    link->StopParamIO();
    EXPECT_FALSE(link->HasLinkThreads());
    EXPECT_EQ(link->GetInputValuesWaiting(), 0u);
    EXPECT_EQ(link->GetOutputValuesQueued(), 0u);
    EXPECT_EQ(link->AppliedCount(), 0u);
    EXPECT_TRUE(link->Batches().empty());
}

TEST_F(ParamIOTest, ValueFromTheUnitIsNotSentBackWithinFiftyMilliseconds)
{
    ASSERT_TRUE(unit->CommandOk("param-push 100 0x1003 0x1003"));
    ASSERT_TRUE(WaitFor([&] { return link->AppliedCount() == 1; }));
    const auto received = std::chrono::steady_clock::now();
    std::this_thread::sleep_until(received + std::chrono::milliseconds(30));
    EXPECT_EQ(link->SendParam(7, {false, 0.3f, {}}).GetCode(), -1);
    std::this_thread::sleep_until(received + std::chrono::milliseconds(60));
    EXPECT_EQ(link->SendParam(7, {false, 0.3f, {}}).GetCode(), 0);
    // A parameter without hardware id is refused with the base answer only
    // when the product says so; the base maps it to itself.
    uint32_t remote = 0;
    EXPECT_EQ(link->ConvertLocalToRemoteId(99, remote), 1);
    EXPECT_EQ(remote, 99u);
}

TEST_F(ParamIOTest, ThirteenChangesLeaveAsTwelveAndOne)
{
    link->holdFirst = true;
    ASSERT_EQ(link->SendParam(8, {true, 0.f, "warm-up"}).GetCode(), 0);
    ASSERT_TRUE(WaitFor([&] { return link->Batches().size() == 1; }));
    for (int i = 0; i < 13; ++i)
        ASSERT_EQ(link->SendParam(7, {false, i / 13.f, {}}).GetCode(), 0);
    link->release = true;
    ASSERT_TRUE(WaitFor([&] { return link->Batches().size() == 3; }));
    EXPECT_EQ(link->Batches(), (std::vector<size_t>{1, 12, 1}));
}

TEST_F(ParamIOTest, ValuesRefusedWhileTheTransmitQueueIsFullReachTheUnitOnceItReadsAgain)
{
    // The unit's parameters 1 to 32 as local 2001 to 2032.
    constexpr uint32_t kCount = 32;
    for (uint32_t id = 1; id <= kCount; ++id)
    {
        link->fwToSwParamIds[id] = 2000 + id;
        link->swToFwParamIds[2000 + id] = id;
    }
    link->normalization = kPositive;

    // The unit stops reading while other traffic keeps the link's transmit
    // queue full, so parameter requests find no room within their time-out.
    ASSERT_TRUE(unit->CommandOk("stall 60000"));
    auto transport = connection->transport;
    std::atomic<bool> full{false};
    std::atomic<bool> stopFilling{false};
    std::thread filler([&] {
        Cobwire::Buffer frame(transport->GetHeaderSize(), transport->GetMaxPayloadSize());
        frame.SetSize(transport->GetMaxPayloadSize());
        while (!stopFilling.load())
            if (!transport->Send(frame, 0).IsOk())
            {
                full = true;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
    });
    struct JoinFiller
    {
        std::atomic<bool>& stop;
        std::thread& thread;
        ~JoinFiller()
        {
            stop = true;
            thread.join();
        }
    } joinFiller{stopFilling, filler};
    ASSERT_TRUE(WaitFor([&] { return full.load(); }, std::chrono::milliseconds(20000)));
    // Changes go on until the first request is refused: from then on the
    // queue stays full.
    float earlier = 0.f;
    ASSERT_TRUE(WaitFor(
        [&] {
            const uint64_t refused = link->GetRefusedParamRequests();
            earlier = earlier == 0.25f ? 0.5f : 0.25f;
            for (uint32_t id = 1; id <= kCount; ++id)
                link->SendParam(2000 + id, {false, earlier, {}});
            return WaitFor([&] { return link->GetRefusedParamRequests() > refused; }, std::chrono::milliseconds(50));
        },
        std::chrono::milliseconds(20000)));

    // The last change of each parameter, taken and refused.
    ASSERT_TRUE(WaitFor([&] { return link->GetOutputValuesQueued() == 0; }));
    const uint64_t refusedBefore = link->GetRefusedParamRequests();
    for (uint32_t id = 1; id <= kCount; ++id)
        ASSERT_TRUE(WaitFor([&] { return link->SendParam(2000 + id, {false, 0.75f, {}}).GetCode() == 0; })) << id;
    ASSERT_TRUE(WaitFor([&] {
        return link->GetOutputValuesQueued() == 0 && link->GetRefusedParamRequests() >= refusedBefore + 3;
    })) << link->GetOutputValuesQueued() << " queued, " << link->GetRefusedParamRequests() - refusedBefore
        << " refused";

    stopFilling = true;
    ASSERT_TRUE(unit->CommandOk("stall 0"));
    const std::string expected =
        "int " + std::to_string(ParamConverter::NormalizedToHardware(0.75f, kPositive, ParamRange{}));
    auto valueOf = [&](uint32_t id) {
        const auto reply = unit->Command("param-get " + std::to_string(id));
        return reply.empty() ? std::string() : reply[0];
    };
    WaitFor(
        [&] {
            for (uint32_t id = 1; id <= kCount; ++id)
                if (valueOf(id) != expected)
                    return false;
            return true;
        },
        std::chrono::milliseconds(20000));
    for (uint32_t id = 1; id <= kCount; ++id)
        EXPECT_EQ(valueOf(id), expected) << "parameter " << id;
}

TEST_F(ParamIOTest, ABatchTheEncoderRefusesIsDroppedAndLaterChangesStillGoOut)
{
    // A text above the 32 bytes a raw record carries fails the request.
    const uint64_t failedBefore = link->GetRefusedParamRequests();
    ASSERT_EQ(link->SendParam(8, {true, 0.f, std::string(40, 'x')}).GetCode(), 0);
    ASSERT_TRUE(WaitFor([&] { return link->GetRefusedParamRequests() == failedBefore + 1; }));
    // It does not ride along with the next change and fail that one too.
    link->fwToSwParamIds[1] = 2001;
    link->swToFwParamIds[2001] = 1;
    link->normalization = kPositive;
    ASSERT_EQ(link->SendParam(2001, {false, 1.f, {}}).GetCode(), 0);
    EXPECT_TRUE(WaitFor([&] {
        const auto reply = unit->Command("param-get 1");
        return !reply.empty() && reply[0] == "int 32767";
    })) << unit->Command("param-get 1").at(0);
    EXPECT_EQ(link->GetRefusedParamRequests(), failedBefore + 1);
}

TEST(ParamQueues, OverflowRefusesUntilTheConsumerTakesOne)
{
    TestLink link({{0x0702, 0, 1, 0}});
    link.swToFwParamIds = {{7, 0x1003}};
    link.fwToSwParamIds = {{0x1003, 7}};
    // No link threads: nothing consumes.
    link.SetRemoteAppRunning(true);
    for (size_t i = 0; i < kParamQueueCapacity; ++i)
        ASSERT_EQ(link.SendParam(7, {false, 0.5f, {}}).GetCode(), 0) << i;
    EXPECT_EQ(link.SendParam(7, {false, 0.5f, {}}).GetCode(), -1);
    EXPECT_TRUE(link.IsOutputOverflowed());
    EXPECT_EQ(link.SendParam(7, {false, 0.5f, {}}).GetCode(), -1);

    for (size_t i = 0; i < kParamQueueCapacity; ++i)
        link.ParamReceived(0x1003, int16_t{1});
    EXPECT_FALSE(link.IsInputOverflowed());
    link.ParamReceived(0x1003, int16_t{1});
    EXPECT_TRUE(link.IsInputOverflowed());
    link.SetRemoteAppRunning(false);
    EXPECT_EQ(link.SendParam(7, {false, 0.5f, {}}).GetCode(), -1);
}

TEST(KeepAlive, FourMissesThenAnAnswerResetTheFifthConsecutiveMissReleases)
{
    TestLink link({});
    // Misses 1-4, an answer, then misses 1-5.
    const std::vector<bool> script = {false, false, false, false, true, false, false, false, false, false};
    std::atomic<size_t> calls{0};
    std::vector<int32_t> countersSeen;
    std::mutex seenLock;
    link.pingOverride = [&] {
        {
            std::lock_guard<std::mutex> lock(seenLock);
            countersSeen.push_back(link.GetKeepAliveMissingCount());
        }
        const size_t n = calls++;
        return n < script.size() ? static_cast<bool>(script[n]) : true;
    };
    link.SetKeepAlivePeriodForTest(5);
    link.StartKeepAlive();
    ASSERT_TRUE(WaitFor([&] { return link.releases.load() == 1; }));
    EXPECT_GE(calls.load(), script.size());
    {
        std::lock_guard<std::mutex> lock(seenLock);
        // Counter before each ping: 0..3, then 4 before the answer, reset to
        // 0, 1..4 before the fifth miss.
        ASSERT_GE(countersSeen.size(), 10u);
        EXPECT_EQ(std::vector<int32_t>(countersSeen.begin(), countersSeen.begin() + 10),
                  (std::vector<int32_t>{0, 1, 2, 3, 4, 0, 1, 2, 3, 4}));
    }
    ASSERT_TRUE(WaitFor([&] { return link.unsyncRuns.load() == 1; }));
    link.JoinUnsync();
    EXPECT_FALSE(link.HasLinkThreads()); // the release stopped the keepalive
    EXPECT_EQ(link.releases.load(), 1);
    EXPECT_EQ(link.GetKeepAliveMissingCount(), 0);
}
