// Sharing units between plug-in instances: binding after a successful sync,
// taking a unit from another instance, concurrent requests, units that go
// away and come back, and the auto-sync rules.
#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <thread>

#include "MultiInstanceManagerImpl.h"
#include "ManagedLink.h"
#include "testsupport/WaitFor.h"
#include "unitsim/testsupport/UnitSimProcess.h"

using namespace Korvane;
using namespace Korvane::HwVstTools;
using namespace Korvane::HwVstTools::Testing;
using Korvane::TestSupport::WaitFor;
using Korvane::UnitSim::Testing::UnitSimProcess;

namespace {

class MultiInstanceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        UnitSimProcess::Options options;
        options.serialNumber = "MULTI01";
        options.productId = 0x0702;
        unit = StartUnit(options);
        ASSERT_NE(unit, nullptr);
        auto fake = std::make_unique<FakeConnectionManager>();
        fake->initial = {NetworkInfo(*unit)};
        connections = fake.get();
        MultiInstanceManagerImpl::GetInstance().InitWith(std::move(fake));
        first = std::make_unique<ManagedLink>();
        second = std::make_unique<ManagedLink>();
        Manager().Register(first->GetRegistration());
        Manager().Register(second->GetRegistration());
        unitId = NetworkInfo(*unit).GetId();
    }
    void TearDown() override
    {
        first.reset();
        second.reset();
        EXPECT_FALSE(MultiInstanceManagerImpl::Exists()); // the last instance took the manager with it
        unit->Stop();
    }
    static MultiInstanceManagerImpl& Manager() { return MultiInstanceManagerImpl::GetInstance(); }

    std::unique_ptr<UnitSimProcess> unit;
    FakeConnectionManager* connections = nullptr;
    std::unique_ptr<ManagedLink> first;
    std::unique_ptr<ManagedLink> second;
    Pansync::ConnectionId unitId;
};

} // namespace

TEST_F(MultiInstanceTest, SecondInstanceTakesTheUnitFromTheFirst)
{
    ASSERT_TRUE(WaitFor([&] { return first->GetInstanceState() == 0 && second->GetInstanceState() == 0; }));
    EXPECT_FALSE(Manager().RequestConnection(first.get(), unitId).expired());
    EXPECT_TRUE(Manager().IsBound(first.get()));
    EXPECT_EQ(first->GetInstanceState(), 1);

    EXPECT_FALSE(Manager().RequestConnection(second.get(), unitId).expired());
    EXPECT_TRUE(Manager().IsBound(second.get()));
    EXPECT_FALSE(Manager().IsBound(first.get()));
    EXPECT_EQ(second->GetInstanceState(), 1);
    ASSERT_TRUE(WaitFor([&] { return first->unsyncRuns.load() == 1; }));
    first->JoinUnsync();
    EXPECT_EQ(first->GetInstanceState(), 0);
    EXPECT_FALSE(first->IsRemoteAppRunning());
    EXPECT_EQ(LoadConnectionState(second->GetCurrentConnection()), 2);

    // Requesting the unit one holds releases it and synchronises again.
    EXPECT_FALSE(Manager().RequestConnection(second.get(), unitId).expired());
    EXPECT_TRUE(Manager().IsBound(second.get()));
}

TEST_F(MultiInstanceTest, AnInstanceAskingAgainForItsUnitEndsSynchronisedWhateverItsReleaseTakes)
{
    ASSERT_TRUE(WaitFor([&] { return first->GetInstanceState() == 0; }));
    ASSERT_FALSE(Manager().RequestConnection(first.get(), unitId).expired());
    // The release that the second request starts lingers on its way (a
    // loaded machine) until the unit is bound again, or for 800 ms: the new
    // synchronisation waits for the release, and nothing of the release
    // reaches the new link.
    first->onStateAsked = [this](int32_t state) {
        if (state == 0)
            WaitFor([&] { return Manager().IsBound(first.get()); }, std::chrono::milliseconds(800),
                    std::chrono::milliseconds(5));
    };
    EXPECT_FALSE(Manager().RequestConnection(first.get(), unitId).expired());
    ASSERT_TRUE(WaitFor([&] { return first->unsyncRuns.load() == 1; }));
    first->JoinUnsync();
    first->onStateAsked = nullptr;
    EXPECT_TRUE(Manager().IsBound(first.get()));
    EXPECT_EQ(first->GetInstanceState(), 1);
    EXPECT_TRUE(first->IsRemoteAppRunning());
    EXPECT_EQ(LoadConnectionState(first->GetCurrentConnection()), 2);
}

TEST_F(MultiInstanceTest, AReleaseEndingLateLeavesTheNewLinkItsMidiForwardingAndConnection)
{
    ASSERT_TRUE(WaitFor([&] { return first->GetInstanceState() == 0; }));
    ASSERT_FALSE(Manager().RequestConnection(first.get(), unitId).expired());
    ASSERT_EQ(first->midiForwarding.load(), 1);
    // The release's own last steps linger (a loaded machine) until the unit
    // is bound again, or for 800 ms: the new synchronisation may only start
    // once they are done, or they would switch off what it set up.
    first->onMidiForwarding = [this](bool on) {
        if (!on)
            WaitFor([&] { return Manager().IsBound(first.get()); }, std::chrono::milliseconds(800),
                    std::chrono::milliseconds(5));
    };
    EXPECT_FALSE(Manager().RequestConnection(first.get(), unitId).expired());
    ASSERT_TRUE(WaitFor([&] { return first->unsyncRuns.load() == 1; }));
    first->JoinUnsync();
    first->onMidiForwarding = nullptr;
    EXPECT_TRUE(Manager().IsBound(first.get()));
    EXPECT_EQ(first->midiForwarding.load(), 1);
    EXPECT_FALSE(first->GetCurrentConnection().expired());
    EXPECT_EQ(LoadConnectionState(first->GetCurrentConnection()), 2);
}

TEST_F(MultiInstanceTest, RequestWhileAnotherRunsFailsAtOnceAndUnbindsNobody)
{
    std::atomic<bool> inPing{false};
    std::atomic<bool> release{false};
    first->pingOverride = [&] {
        inPing = true;
        WaitFor([&] { return release.load(); }, std::chrono::seconds(10));
        first->SetRemoteAppRunning(true);
        return true;
    };
    std::thread request([&] { EXPECT_FALSE(Manager().RequestConnection(first.get(), unitId).expired()); });
    ASSERT_TRUE(WaitFor([&] { return inPing.load(); }));
    EXPECT_TRUE(Manager().RequestConnection(second.get(), unitId).expired());
    Pansync::ConnectionId missing = unitId;
    missing.serialNumber = "NOPE";
    EXPECT_TRUE(Manager().RequestConnection(second.get(), missing).expired());
    release = true;
    request.join();
    EXPECT_TRUE(Manager().IsBound(first.get()));
    EXPECT_TRUE(Manager().RequestConnection(second.get(), missing).expired());
    EXPECT_TRUE(Manager().IsBound(first.get())); // an unknown id unbinds nobody
}

TEST_F(MultiInstanceTest, UnitThatGoesAwayWhileBoundThenComesBack)
{
    ASSERT_FALSE(Manager().RequestConnection(first.get(), unitId).expired());
    connections->Report(NetworkInfo(*unit), false);
    EXPECT_FALSE(Manager().IsBound(first.get()));
    EXPECT_TRUE(Manager().GetConnections().empty());
    // Every instance is told: no unit left, state 2.
    ASSERT_TRUE(WaitFor([&] { return first->GetInstanceState() == 2 && second->GetInstanceState() == 2; }));
    ASSERT_TRUE(WaitFor([&] { return !first->HasLinkThreads() && first->HoldTransferer() == nullptr; }));

    ASSERT_TRUE(unit->Restart());
    ASSERT_TRUE(unit->CommandOk("version-set 1.5.0"));
    connections->Report(NetworkInfo(*unit), true);
    ASSERT_EQ(Manager().GetConnections().size(), 1u);
    ASSERT_TRUE(WaitFor([&] { return first->GetInstanceState() == 0; }));
    // A network unit is never bound by itself.
    EXPECT_FALSE(Manager().IsBound(first.get()));
    EXPECT_FALSE(Manager().RequestConnection(first.get(), NetworkInfo(*unit).GetId()).expired());
    EXPECT_EQ(first->GetInstanceState(), 1);
    if (!first->Statuses().empty())
    {
        EXPECT_EQ(first->Statuses().back(), kSyncSuccess);
    }
}

TEST_F(MultiInstanceTest, NetworkUnitIsNeverAutoSyncedEvenInTheStandaloneHost)
{
    auto standalone = std::make_unique<ManagedLink>(true);
    Manager().Register(standalone->GetRegistration());
    ASSERT_TRUE(WaitFor([&] { return !standalone->TableSizes().empty(); }));
    auto info = NetworkInfo(*unit);
    info.serialNumber = "OTHER";
    info.port = 65000; // never reached
    connections->Report(info, true);
    EXPECT_EQ(Manager().GetConnections().size(), 2u);
    EXPECT_FALSE(Manager().IsBound(standalone.get()));
    EXPECT_EQ(standalone->SyncAttemptValues().size(), 0u);
    standalone.reset();
}

// A unit reported gone leaves the table, whatever its kind of connection,
// and every instance is told; one of the same kind that is still there stays.
TEST_F(MultiInstanceTest, AUnitReportedGoneLeavesTheTableForEveryKindOfConnection)
{
    Pansync::ConnectionInfo network = NetworkInfo(*unit);
    network.serialNumber = "GONE-NET";
    network.address = "127.0.0.2";
    network.port = 65000; // never reached
    Pansync::ConnectionInfo local;
    local.name = "Quirvel";
    local.type = Pansync::ConnectionType::Local;
    local.localName = "quirvel";
    local.localSuffix = "2";
    for (const Pansync::ConnectionInfo& info : {network, local})
    {
        SCOPED_TRACE(MultiInstanceManagerImpl::ConnectionTypeText(info.type));
        ASSERT_TRUE(WaitFor([&] { return !first->TableSizes().empty() && !second->TableSizes().empty(); }));
        const std::size_t firstShown = first->TableSizes().size();
        const std::size_t secondShown = second->TableSizes().size();
        connections->Report(info, true);
        ASSERT_EQ(Manager().GetConnections().count(info.GetId()), 1u);

        connections->Report(info, false);
        EXPECT_EQ(Manager().GetConnections().count(info.GetId()), 0u);
        EXPECT_EQ(Manager().GetConnections().count(unitId), 1u);
        EXPECT_EQ(Manager().GetConnections().size(), 1u);
        // Each instance is shown the table with the unit, then without it.
        for (ManagedLink* link : {first.get(), second.get()})
        {
            const std::size_t shown = link == first.get() ? firstShown : secondShown;
            ASSERT_TRUE(WaitFor([&] { return link->TableSizes().size() >= shown + 2; }));
            const auto tables = link->TableSizes();
            EXPECT_EQ(tables[shown], 2u);
            EXPECT_EQ(tables[shown + 1], 1u);
        }
    }
}

// A unit that appears while an update runs in another instance is not
// offered to an idle standalone instance; with no update running it is.
TEST_F(MultiInstanceTest, AutoSyncLeavesAnInstanceLockedByAnUpdateAlone)
{
    auto standalone = std::make_unique<ManagedLink>(true);
    standalone->updateController = std::make_unique<Brindle::FirmwareUpdateController>(nullptr);
    Manager().Register(standalone->GetRegistration());
    ASSERT_TRUE(WaitFor([&] { return !standalone->TableSizes().empty(); }));
    Pansync::ConnectionInfo local;
    local.name = "Quirvel";
    local.type = Pansync::ConnectionType::Local;
    local.localName = "quirvel";
    local.localSuffix = "1";

    standalone->updateController->SetUpdateState(Brindle::Locked);
    connections->Report(local, true);
    EXPECT_TRUE(standalone->SyncAttemptValues().empty());
    connections->Report(local, false);
    standalone->updateController->SetUpdateState(Brindle::Idle);
    connections->Report(local, true);
    // Offered: the attempt starts (and fails, the local unit has no transport).
    EXPECT_FALSE(standalone->SyncAttemptValues().empty());
    standalone.reset();
}

// A notification an instance is still handling holds up neither the report
// of a new unit nor the other instances; its instance sees the tables in the
// order they changed.
TEST_F(MultiInstanceTest, ANotificationStillRunningHoldsUpNoReportAndTablesArriveInOrder)
{
    ASSERT_TRUE(WaitFor([&] { return !first->TableSizes().empty() && !second->TableSizes().empty(); }));
    const std::size_t firstShown = first->TableSizes().size();
    const std::size_t secondShown = second->TableSizes().size();
    Korvane::TestSupport::Gate gate;
    first->holdTables = &gate;
    auto other = NetworkInfo(*unit);
    other.serialNumber = "OTHER";
    other.port = 65000; // never reached
    connections->Report(other, true);
    ASSERT_TRUE(gate.WaitEntered());
    // The first instance is held in its notification; the unit leaves.
    auto removed = std::async(std::launch::async, [&] { connections->Report(other, false); });
    EXPECT_EQ(removed.wait_for(std::chrono::seconds(5)), std::future_status::ready)
        << "the report waited for the held notification";
    EXPECT_TRUE(WaitFor([&] { return second->TableSizes().size() >= secondShown + 2; }));
    gate.Open();
    removed.wait();
    ASSERT_TRUE(WaitFor([&] { return first->TableSizes().size() >= firstShown + 2; }));
    const auto shown = first->TableSizes();
    EXPECT_EQ(shown[firstShown], 2u);
    EXPECT_EQ(shown[firstShown + 1], 1u);
    first->holdTables = nullptr;
}

// The unit of an instance whose update starts is disabled in every
// instance's selector, and enabled again when the update ends, although the
// update released the instance's link meanwhile.
TEST_F(MultiInstanceTest, TheUnitOfAnUpdateIsMarkedInEverySelectorUntilTheUpdateEnds)
{
    ASSERT_TRUE(WaitFor([&] { return first->GetInstanceState() == 0; }));
    ASSERT_FALSE(Manager().RequestConnection(first.get(), unitId).expired());
    first->OnUpdateStateChanged(1);
    using Marks = std::vector<std::pair<Pansync::ConnectionId, bool>>;
    for (ManagedLink* link : {first.get(), second.get()})
        EXPECT_EQ(link->UpdatingMarks(), (Marks{{unitId, true}}));
    ASSERT_TRUE(WaitFor([&] { return first->unsyncRuns.load() == 1; }));
    first->JoinUnsync();
    EXPECT_FALSE(Manager().IsBound(first.get()));
    EXPECT_EQ(first->GetInstanceState(), 0);

    first->OnUpdateStateChanged(0);
    for (ManagedLink* link : {first.get(), second.get()})
        EXPECT_EQ(link->UpdatingMarks(), (Marks{{unitId, true}, {unitId, false}}));
    EXPECT_FALSE(Manager().IsBound(first.get())) << "an instance released by its update asks for nothing after it";
}

// The manager keeps the devices its first initialisation was given; a later
// one, as each instance makes, changes nothing.
TEST(MultiInstanceManager, InitKeepsTheSupportedDevicesOfTheFirstCall)
{
    const std::vector<ModelRecord> models = {{0x0602, 0, 1, 0}, {0x0605, 1, 0, 1}};
    constexpr int32_t kNoDiscovery = 99; // any type but 0, 1 and 2: a connection manager that finds nothing
    MultiInstanceManagerImpl::Destroy();
    auto& manager = MultiInstanceManagerImpl::GetInstance();
    manager.Init(models, kNoDiscovery);
    manager.Init({{0x0702, 1, 1, 1}}, kNoDiscovery);
    const std::vector<ModelRecord> kept = manager.GetSupportedDevices();
    ASSERT_EQ(kept.size(), models.size());
    for (std::size_t i = 0; i < models.size(); ++i)
    {
        EXPECT_EQ(kept[i].productId, models[i].productId) << i;
        EXPECT_EQ(kept[i].keepalive, models[i].keepalive) << i;
        EXPECT_EQ(kept[i].paramSync, models[i].paramSync) << i;
        EXPECT_EQ(kept[i].networkDiscovery, models[i].networkDiscovery) << i;
    }
    EXPECT_NE(manager.GetConnectionManager(), nullptr);
    MultiInstanceManagerImpl::Destroy();
}

TEST(MultiInstanceManager, ConnectionTypeFromText)
{
    const std::pair<const char*, Pansync::ConnectionType> cases[] = {
        {"USB", Pansync::ConnectionType::USB},   {"Wifi", Pansync::ConnectionType::Wifi},
        {"Local", Pansync::ConnectionType::Local}, {"usb", Pansync::ConnectionType::None},
        {"", Pansync::ConnectionType::None},
    };
    for (const auto& [text, type] : cases)
        EXPECT_EQ(MultiInstanceManagerImpl::ConnectionTypeFromText(text), type) << text;
}
