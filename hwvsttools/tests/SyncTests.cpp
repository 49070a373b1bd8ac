// The hardware link against the simulated unit over TCP: the statuses of a
// synchronisation attempt, the requests the unit sees, and the unit asking
// the plug-in.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <thread>

#include "TestLink.h"
#include "networktools/comm/CommTcp.h"
#include "testsupport/WaitFor.h"
#include "unitsim/testsupport/UnitSimProcess.h"

using namespace Korvane;
using namespace Korvane::HwVstTools;
using namespace Korvane::HwVstTools::Testing;
using Korvane::UnitSim::Testing::UnitSimProcess;

namespace {

constexpr uint16_t kNetworkProduct = 0x0702;

class SyncTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        UnitSimProcess::Options options;
        options.productId = kNetworkProduct;
        options.serialNumber = "SIM/0702:A";
        unit = std::make_unique<UnitSimProcess>(options);
        ASSERT_TRUE(unit->Start());
        dataFolder = std::filesystem::temp_directory_path() /
                     ("hwlink-sync-" + std::to_string(::getpid()) + "-" +
                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dataFolder);
    }
    void TearDown() override
    {
        link.reset();
        unit->Stop();
        std::error_code ec;
        std::filesystem::remove_all(dataFolder, ec);
    }

    // A fresh link and a fresh connection to the unit, as the manager lends it.
    TestLink& NewLink(uint8_t keepalive = 0, uint8_t paramSync = 1)
    {
        link.reset();
        link = std::make_unique<TestLink>(std::vector<ModelRecord>{{kNetworkProduct, keepalive, paramSync, 1}});
        link->SetDataFolder(dataFolder.string());
        connection = std::make_shared<Pansync::Connection>();
        connection->transport = std::make_shared<Cobwire::CommTcp>("127.0.0.1", unit->LinkPort(), 4096);
        connection->name = "Zorvik61";
        connection->addressKey = "127.0.0.1";
        connection->serialNumber = unit->GetOptions().serialNumber;
        connection->type = Pansync::ConnectionType::Wifi;
        connection->maxFrameSize = 4096;
        link->SetCurrentConnection({kNetworkProduct, connection->serialNumber, Pansync::ConnectionType::Wifi});
        return *link;
    }

    std::unique_ptr<UnitSimProcess> unit;
    std::unique_ptr<TestLink> link;
    std::shared_ptr<Pansync::Connection> connection;
    std::filesystem::path dataFolder;
};

} // namespace

TEST_F(SyncTest, SuccessfulSyncRequestsInOrderAndLeavesTheLinkRunning)
{
    ASSERT_TRUE(unit->CommandOk("version-set 1.9.3"));
    auto& l = NewLink();
    EXPECT_TRUE(l.OnSync(connection));
    EXPECT_EQ(l.SyncAttemptValues(), (std::vector<int32_t>{1, 0}));
    EXPECT_TRUE(l.IsRemoteAppRunning());
    EXPECT_EQ(l.GetVersionStatus(), 1);
    EXPECT_EQ(LoadConnectionState(connection), 2);
    const auto log = unit->Command("sync-log");
    ASSERT_GE(log.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(log.begin(), log.begin() + 4),
              (std::vector<std::string>{"auth", "subscribe", "ping", "version 1.5.0"}));

    // An earlier link's threads still exist: nothing is started again.
    EXPECT_EQ(l.Synchronize(connection), kSyncPreviousConnectionNotClosed);

    // The host identity is a random id kept in the data folder, stable.
    const std::string id = l.GetHostIdentity();
    EXPECT_EQ(id, l.GetHostIdentity());
    EXPECT_EQ(id.size(), 9u + 32u);
    EXPECT_TRUE(std::filesystem::exists(dataFolder / "HardwareLinkHostId.txt"));
    // The unit's own file requests are confined to its folder.
    EXPECT_TRUE(std::filesystem::is_directory(dataFolder / "Units" / "SIM0702A"));
}

// A transferer replaced at a synchronisation with another unit must not
// leave its transport open.
TEST_F(SyncTest, ATransfererClosesItsTransportWhenItGoes)
{
    auto& l = NewLink();
    ASSERT_TRUE(connection->transport->Open(Cobwire::IComm::kRoleClient, false, 5000).IsOk());
    {
        ResourceTransferer transferer(&l, connection->transport, 4096, 3424, 128, 200);
        ASSERT_TRUE(transferer.HasChannel());
        EXPECT_TRUE(connection->transport->IsConnected());
    }
    EXPECT_FALSE(connection->transport->IsConnected());
}

TEST_F(SyncTest, StatusTable)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> unitSetup;
        std::function<void(TestLink&)> onPin;
        int32_t status;
        // The version status the attempt leaves (-1: not checked).
        int32_t versionStatus = -1;
    };
    const auto pin = [](const char* text) { return [text](TestLink& l) { l.SubmitPin(text); }; };
    const Case cases[] = {
        {"version 2.0.0", {"version-set 2.0.0"}, {}, kSyncVersionIncompatible, 2},
        {"no version", {"version-set"}, {}, kSyncVersionIncompatible, 0},
        {"unparsable version", {"version-set x.1.2"}, {}, kSyncVersionIncompatible, 0},
        // A version is three or four numbers: "1.9" is none, whatever its first number.
        {"two-number version", {"version-set 1.9"}, {}, kSyncVersionIncompatible, 0},
        {"version 1.9.3.7", {"version-set 1.9.3.7"}, {}, kSyncSuccess, 1},
        {"right PIN", {"version-set 1.0.0", "auth-mode code 4711"}, pin("4711"), kSyncSuccess},
        {"wrong PIN", {"version-set 1.0.0", "auth-mode code 4711"}, pin("1234"), kSyncPinFailed},
        {"cancelled PIN", {"version-set 1.0.0", "auth-mode code 4711"}, [](TestLink& l) { l.CancelPin(); },
         kSyncPinFailed},
        {"refused", {"auth-mode refuse"}, {}, kSyncAuthenticationFailed},
        {"silent after authentication request", {"auth-mode silent"}, {}, kSyncAuthenticationFailed},
        {"silent ping", {"auth-mode success", "ping-mode silent"}, {}, kSyncRemoteUnreachable},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        for (const auto& line : c.unitSetup)
            ASSERT_TRUE(unit->CommandOk(line)) << line;
        auto& l = NewLink();
        l.onRequestPin = c.onPin;
        EXPECT_EQ(l.OnSync(connection), c.status == kSyncSuccess);
        ASSERT_TRUE(TestSupport::WaitFor([&] { return !l.Statuses().empty(); }, std::chrono::seconds(5)));
        EXPECT_EQ(l.Statuses().front(), c.status);
        if (c.versionStatus >= 0)
        {
            EXPECT_EQ(l.GetVersionStatus(), c.versionStatus);
        }
        const std::vector<int32_t> expected =
            c.status == kSyncSuccess ? std::vector<int32_t>{1, 0} : std::vector<int32_t>{1, 2, 0};
        EXPECT_EQ(l.SyncAttemptValues(), expected);
        EXPECT_EQ(l.pinRequests.load() > 0, static_cast<bool>(c.onPin));
        if (c.status != kSyncSuccess)
        {
            // The partial link is torn down by the release that follows.
            ASSERT_TRUE(TestSupport::WaitFor([&] { return l.unsyncRuns.load() == 1; }, std::chrono::seconds(5)));
            l.JoinUnsync();
            EXPECT_FALSE(l.HasLinkThreads());
            EXPECT_EQ(l.HoldTransferer(), nullptr);
            EXPECT_EQ(LoadConnectionState(connection), 0);
        }
        ASSERT_TRUE(unit->CommandOk("ping-mode answer"));
        ASSERT_TRUE(unit->CommandOk("auth-mode success"));
        link.reset();
    }
}

TEST_F(SyncTest, UnitApplicationThatNeverAnswersEndsTheAttemptAfterTheWholePingLoop)
{
    // A ping that is sent but never heard of (the product's kind of ping).
    auto& l = NewLink();
    std::atomic<int> pings{0};
    l.pingOverride = [&] {
        ++pings;
        return true;
    };
    EXPECT_FALSE(l.OnSync(connection));
    EXPECT_EQ(pings.load(), HwLink::kPingAttempts); // 99 pings 100 ms apart
    EXPECT_FALSE(l.IsSyncAttemptBusy());
    ASSERT_TRUE(TestSupport::WaitFor([&] { return !l.Statuses().empty(); }, std::chrono::seconds(5)));
    EXPECT_EQ(l.Statuses().front(), kSyncRemoteUnreachable);
}

TEST_F(SyncTest, TearDownWhileThePinIsAwaitedEndsTheWait)
{
    ASSERT_TRUE(unit->CommandOk("auth-mode code 4711"));
    auto& l = NewLink();
    std::thread sync([&] { EXPECT_FALSE(l.OnSync(connection)); });
    ASSERT_TRUE(TestSupport::WaitFor([&] { return l.pinRequests.load() == 1; }, std::chrono::seconds(5)));
    link.reset(); // the controller goes away while the attempt waits for the PIN
    sync.join();
}

TEST_F(SyncTest, TheUnitIsHeardOnlyOnceItAcceptedThePlugin)
{
    // While the PIN is awaited the unit has not accepted the plug-in: its
    // commands and data requests go unanswered. Once it has, they are served.
    ASSERT_TRUE(unit->CommandOk("version-set 1.5.0"));
    ASSERT_TRUE(unit->CommandOk("auth-mode code 4711"));
    auto& l = NewLink();
    l.RegisterVersionCommand();
    std::atomic<bool> synced{false};
    std::thread sync([&] { synced = l.OnSync(connection); });
    ASSERT_TRUE(TestSupport::WaitFor([&] { return l.pinRequests.load() == 1; }, std::chrono::seconds(5)));
    ASSERT_TRUE(unit->CommandOk("unit-data-get 7"));
    const auto early = unit->Command("unit-exec --timeout 500 [sync].VersionRequest 2.1.0");
    ASSERT_GE(early.size(), 4u);
    EXPECT_NE(early[0], "result 0");
    EXPECT_NE(early[3], "stdout [sync].VersionResponse 1.5.0");
    EXPECT_EQ(unit->Command("data-seen").size(), 1u); // "OK" alone: the request was half a second ago

    l.SubmitPin("4711");
    sync.join();
    ASSERT_TRUE(synced.load());
    const auto served = unit->Command("unit-exec [sync].VersionRequest 2.1.0");
    ASSERT_GE(served.size(), 4u);
    EXPECT_EQ(served[0], "result 0");
    EXPECT_EQ(served[3], "stdout [sync].VersionResponse 1.5.0");
    ASSERT_TRUE(unit->CommandOk("unit-data-get 7"));
    EXPECT_TRUE(TestSupport::WaitFor([&] { return unit->Command("data-seen").size() > 1; }, std::chrono::seconds(5)));
}

namespace {

// A PIN prompt the test answers; what it was shown and how often it was
// opened and closed is kept after the link has dropped it.
class FakePinPrompt : public IPinPrompt
{
public:
    struct Record
    {
        std::mutex mutex;
        std::string unitName;
        PinHandler onPin;
        CancelHandler onCancel;
        int opens = 0;
        int closes = 0;
    };
    explicit FakePinPrompt(std::shared_ptr<Record> record) : mRecord(std::move(record)) {}
    void Open(const std::string& unitName, PinHandler onPin, CancelHandler onCancel) override
    {
        std::lock_guard<std::mutex> lock(mRecord->mutex);
        mRecord->unitName = unitName;
        mRecord->onPin = std::move(onPin);
        mRecord->onCancel = std::move(onCancel);
        ++mRecord->opens;
    }
    void Close() override
    {
        std::lock_guard<std::mutex> lock(mRecord->mutex);
        ++mRecord->closes;
    }

private:
    std::shared_ptr<Record> mRecord;
};

} // namespace

TEST_F(SyncTest, ThePinPromptsAnswerEndsTheWaitAndThePromptCloses)
{
    struct Case
    {
        const char* name;
        const char* pin; // null: Cancel
        int32_t status;
    };
    for (const Case& c : {Case{"right PIN", "4711", kSyncSuccess}, Case{"wrong PIN", "1234", kSyncPinFailed},
                          Case{"Cancel", nullptr, kSyncPinFailed}})
    {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(unit->CommandOk("version-set 1.0.0"));
        ASSERT_TRUE(unit->CommandOk("auth-mode code 4711"));
        auto& l = NewLink();
        auto record = std::make_shared<FakePinPrompt::Record>();
        l.SetPinPromptFactory([record] { return std::make_unique<FakePinPrompt>(record); });
        std::atomic<bool> synced{false};
        std::thread sync([&] { synced = l.OnSync(connection); });
        ASSERT_TRUE(TestSupport::WaitFor([&] {
            std::lock_guard<std::mutex> lock(record->mutex);
            return record->opens == 1;
        }));
        IPinPrompt::PinHandler onPin;
        IPinPrompt::CancelHandler onCancel;
        {
            std::lock_guard<std::mutex> lock(record->mutex);
            EXPECT_EQ(record->unitName, "Zorvik61");
            EXPECT_EQ(record->closes, 0);
            onPin = record->onPin;
            onCancel = record->onCancel;
        }
        if (c.pin != nullptr)
            onPin(c.pin);
        else
            onCancel();
        sync.join();
        EXPECT_EQ(synced.load(), c.status == kSyncSuccess);
        ASSERT_TRUE(TestSupport::WaitFor([&] { return !l.Statuses().empty(); }, std::chrono::seconds(5)));
        EXPECT_EQ(l.Statuses().front(), c.status);
        EXPECT_TRUE(TestSupport::WaitFor([&] {
            std::lock_guard<std::mutex> lock(record->mutex);
            return record->closes == 1;
        }));
        if (c.status != kSyncSuccess)
        {
            ASSERT_TRUE(TestSupport::WaitFor([&] { return l.unsyncRuns.load() == 1; }, std::chrono::seconds(5)));
            l.JoinUnsync();
        }
        ASSERT_TRUE(unit->CommandOk("auth-mode success"));
        link.reset();
    }
}

TEST_F(SyncTest, UnitAsksThePluginForItsVersionAndValues)
{
    ASSERT_TRUE(unit->CommandOk("version-set 1.5.0"));
    auto& l = NewLink();
    l.RegisterVersionCommand();
    ASSERT_TRUE(l.OnSync(connection));

    const auto reply = unit->Command("unit-exec [sync].VersionRequest 2.1.0");
    ASSERT_GE(reply.size(), 4u);
    EXPECT_EQ(reply[0], "result 0");
    EXPECT_EQ(reply[3], "stdout [sync].VersionResponse 1.5.0");
    const auto missing = unit->Command("unit-exec [sync].VersionRequest");
    ASSERT_GE(missing.size(), 2u);
    EXPECT_NE(missing[1], "status 4"); // fails as a command, the plug-in goes on
    const auto unknown = unit->Command("unit-exec [sync].NoSuchCommand");
    ASSERT_GE(unknown.size(), 2u);
    EXPECT_NE(unknown[1], "status 4");

    ASSERT_TRUE(unit->CommandOk("unit-data-get 7 9"));
    ASSERT_TRUE(TestSupport::WaitFor([&] { return unit->Command("data-seen").size() > 1; }, std::chrono::seconds(5)));
    const auto seen = unit->Command("data-seen");
    EXPECT_NE(seen[0].find("| 7 float 0.25"), std::string::npos) << seen[0];
    EXPECT_NE(seen[0].find("| 9 float -1"), std::string::npos) << seen[0];
}
