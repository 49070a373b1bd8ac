// The USB layer, unchanged, reaching the simulated unit through the virtual
// USB library that this program finds in its own folder.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "korvaneusblib/CommUsb.h"
#include "korvaneusblib/DeviceManager.h"
#include "korvaneusblib/testsupport/LinkTestHelpers.h"
#include "unitsim/testsupport/UnitSimProcess.h"
#include "unitsim/usb/VirtualUsbWire.h"

using namespace Korvane;
using namespace Korvane::USB;
using Korvane::Cobwire::Buffer;
using Korvane::Cobwire::CommUsb;
using Korvane::Cobwire::EventComm;
using Korvane::Cobwire::Result;
using Korvane::UnitSim::Testing::UnitSimProcess;
using Korvane::USB::Testing::EventRecorder;
using Korvane::USB::Testing::WaitFor;

namespace {

// Collects the manager's hot-plug reports for a test to poll. The lock lets a report come in on
// another thread while the test counts.
struct Arrivals : IDeviceManager::ManagerListener
{
    std::mutex mutex;
    std::vector<std::pair<std::string, bool>> events;
    void OnUsbDeviceEvent(IDeviceManager*, const UniqueDeviceIdentifier& id, bool arrived) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        events.emplace_back(id.mSerialNumber, arrived);
    }
    // Counts every report since the listener was added; nothing clears the list within a test. A
    // stop followed by a restart gives Count(false) == 1 and Count(true) == 1.
    int Count(bool arrived)
    {
        std::lock_guard<std::mutex> lock(mutex);
        int n = 0;
        for (const auto& e : events)
            n += e.second == arrived;
        return n;
    }
};

// "KEY value" line of a control reply.
uint64_t Stat(const UnitSimProcess& unit, const std::string& command, const std::string& key)
{
    // The blank is part of the match, so the key POLL8 does not take the line "POLL80 5". Base 0
    // lets the value be decimal or 0x-prefixed.
    for (const auto& line : unit.Command(command))
        if (line.rfind(key + " ", 0) == 0)
            return std::stoull(line.substr(key.size() + 1), nullptr, 0);
    // A key without a line gives the largest value, which none of the equality checks below
    // expects.
    return ~uint64_t{0};
}

// One folder serves the whole suite, while each test gets its own unit process, manager and
// listeners. The variable that names the folder has to be set before the first unit starts and the
// first manager is made, because both sides meet there.
class UsbLink : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The process id keeps two runs of the program at the same time out of each other's
        // folder.
        folder = std::filesystem::temp_directory_path() / ("qv_vusb_" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        // The old value is copied into a string before setenv, which may invalidate the pointer
        // that getenv returned.
        const char* before = std::getenv(UnitSim::VirtualUsb::kFolderVariable);
        previousFolder = before != nullptr ? before : "";
        // Kept apart from the text, since a variable that was set but empty must be restored as
        // empty and not removed.
        hadFolder = before != nullptr;
        ::setenv(UnitSim::VirtualUsb::kFolderVariable, folder.c_str(), 1);
    }
    // The folder goes, and with it the variable: units that later suites of
    // the program start must not listen in a folder that no longer exists.
    static void TearDownTestSuite()
    {
        if (hadFolder)
            ::setenv(UnitSim::VirtualUsb::kFolderVariable, previousFolder.c_str(), 1);
        else
            ::unsetenv(UnitSim::VirtualUsb::kFolderVariable);
        std::filesystem::remove_all(folder);
    }

    void SetUp() override
    {
        UnitSimProcess::Options options;
        // The test's name makes the serial number differ from test to test, for example
        // VUSBUnplugAndReplug, so FindUnit cannot pick a unit that another test left in the
        // folder.
        options.serialNumber = std::string("VUSB") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        unit = std::make_unique<UnitSimProcess>(options);
        // The unit runs before the manager exists, so it counts as present from the start and not
        // as an arrival. KilledUnitIsReportedAsDeparted relies on that when it expects zero
        // arrivals.
        ASSERT_TRUE(unit->Start());
        DeviceManagerSettings settings;
        settings.kind = 0;
        settings.hotplug = 1;
        settings.makerDevicesOnly = 1;
        manager = CreateDeviceManager(settings);
        manager->AddListener(&arrivals);
        ASSERT_TRUE(WaitFor([&] { return FindUnit(); }));
    }

    // The order matters: the link goes before the manager that owns its bulk interface, and the
    // listener is taken off before the manager ends. Left to the destructors, arrivals and events
    // would be destroyed before the manager and the link that report to them, as members die in
    // reverse order of declaration. The null checks cover a SetUp that stopped at a failed
    // assertion.
    void TearDown() override
    {
        comm.reset();
        if (manager)
            manager->RemoveListener(&arrivals);
        manager.reset();
        if (unit)
            unit->Stop();
    }

    // Lists the devices afresh and keeps the identifier of this test's unit. When the unit is not
    // listed, the identifier of an earlier call stays as it was.
    bool FindUnit()
    {
        manager->Refresh();
        for (const auto& id : manager->GetDevices())
            if (id.mSerialNumber == unit->GetOptions().serialNumber)
            {
                identifier = id;
                return true;
            }
        return false;
    }

    void Connect()
    {
        bulk = manager->GetBulkInterface(identifier);
        ASSERT_FALSE(bulk.expired());
        // The sizes given to Buffer in the tests, 5 and 4091, add up to the 4096 given here.
        comm = std::make_unique<CommUsb>(identifier.mProductId, bulk, 4096, 8, 1000);
        // Added before Open, so that the connected event raised while opening is not missed.
        comm->AddListener(&events);
        ASSERT_TRUE(comm->Open(2, true, 5000).IsOk());
    }

    static std::filesystem::path folder;
    static std::string previousFolder;
    static bool hadFolder;
    std::unique_ptr<UnitSimProcess> unit;
    std::unique_ptr<IDeviceManager> manager;
    UniqueDeviceIdentifier identifier;
    // Weak, because the manager owns the interface; UnplugAndReplug checks that it expires when
    // the unit departs.
    std::weak_ptr<BulkInterface> bulk;
    std::unique_ptr<CommUsb> comm;
    EventRecorder events;
    Arrivals arrivals;
};
std::filesystem::path UsbLink::folder;
std::string UsbLink::previousFolder;
bool UsbLink::hadFolder = false;

} // namespace

TEST_F(UsbLink, ListedOpenedPolledAndFramesBothWays)
{
    EXPECT_EQ(identifier.mVendorId, kMakerVendorId);
    EXPECT_EQ(identifier.mProductId, 0x61);
    Connect();
    EXPECT_TRUE(WaitFor([&] { return events.Count(EventComm::kConnected) == 1; }));

    // Idle: poll frames; after a keepalive request they answer with C0.
    ASSERT_TRUE(WaitFor([&] { return Stat(*unit, "usb-stats", "POLL80") >= 20; }));
    // The unit asks once when it opens, then once per keepalive period.
    const uint64_t answered = Stat(*unit, "usb-stats", "POLLC0");
    EXPECT_GE(answered, 1u);
    // The count taken before is the base: with 1 answer so far, the wait ends at 4, which the
    // single request at opening cannot reach.
    ASSERT_TRUE(unit->CommandOk("usb-keepalive 50"));
    ASSERT_TRUE(WaitFor([&] { return Stat(*unit, "usb-stats", "POLLC0") >= answered + 3; }));

    // A 300-byte frame in 64-byte IN chunks.
    ASSERT_TRUE(unit->CommandOk("usb-send 300"));
    Buffer in(5, 4091);
    ASSERT_TRUE(comm->Receive(in, 3000).IsOk());
    ASSERT_EQ(in.GetSize(), 300u);
    // The pattern repeats every 256 bytes: byte 255 is 255, byte 256 is 0 and byte 299 is 43. A
    // lost or swapped 64-byte chunk would therefore show.
    for (uint32_t i = 0; i < 300; ++i)
        ASSERT_EQ(in.Payload()[i], static_cast<uint8_t>(i)) << i;

    // Another header version: the event, and the link stays.
    ASSERT_TRUE(unit->CommandOk("usb-send-version 2 4"));
    ASSERT_TRUE(WaitFor([&] { return events.Count(EventComm::kBadVersion) == 1; }));
    EXPECT_TRUE(comm->IsConnected());

    // The signal flag: the event, and the frame still arrives.
    ASSERT_TRUE(unit->CommandOk("usb-send 3 signal"));
    ASSERT_TRUE(comm->Receive(in, 3000).IsOk());
    EXPECT_EQ(in.GetSize(), 3u);
    EXPECT_TRUE(in.GetSignalFlag());
    // Read without waiting: the event has to be raised by the time Receive hands out the flagged
    // frame.
    EXPECT_EQ(events.Count(EventComm::kSignalFlag), 1);

    // Host to unit.
    Buffer out(5, 4091);
    out.SetSize(2);
    out.Payload()[0] = 0xAB;
    out.Payload()[1] = 0xCD;
    ASSERT_TRUE(comm->Send(out, 1000).IsOk());
    // Send returning does not mean that the unit has handled the frame, so its list is polled. It
    // shows payloads as lower-case hex, hence abcd for AB CD.
    ASSERT_TRUE(WaitFor([&] {
        for (const auto& line : unit->Command("usb-frames"))
            if (line.find("abcd") != std::string::npos)
                return true;
        return false;
    }));
}

TEST_F(UsbLink, StaleDataIsDrainedAtOpen)
{
    ASSERT_TRUE(unit->CommandOk("usb-stale 3000"));
    // INQUEUE counts queued pieces and not bytes: the 3000 bytes make three.
    EXPECT_EQ(Stat(*unit, "usb-stats", "INQUEUE"), 3u);
    Connect();
    // Sent only once Open has returned, so that draining the old data cannot take this frame too.
    ASSERT_TRUE(unit->CommandOk("usb-send 10"));
    Buffer in(5, 4091);
    ASSERT_TRUE(comm->Receive(in, 3000).IsOk());
    EXPECT_EQ(in.GetSize(), 10u) << "the first frame is the unit's, not stale bytes";
}

TEST_F(UsbLink, FloodingUnitWaitsForTheHost)
{
    Connect();
    ASSERT_TRUE(unit->CommandOk("usb-flood 100 1"));
    // Nothing calls Receive yet, so the receive queue fills up to its limit and has to stop there.
    ASSERT_TRUE(WaitFor([&] { return comm->GetRxQueueSize() == CommUsb::kRxQueueLimit; }));
    EXPECT_GT(Stat(*unit, "usb-stats", "INQUEUE"), 0u) << "the rest waits in the unit";
    EXPECT_EQ(comm->GetRxQueueSize(), CommUsb::kRxQueueLimit);
    Buffer in(5, 4091);
    // The first byte numbers the frames from 0 to 99, which proves that none was lost, doubled or
    // reordered while the queue was full.
    for (int i = 0; i < 100; ++i)
    {
        ASSERT_TRUE(comm->Receive(in, 3000).IsOk()) << i;
        ASSERT_EQ(in.Payload()[0], static_cast<uint8_t>(i));
    }
}

TEST_F(UsbLink, UnplugAndReplug)
{
    Connect();
    ASSERT_TRUE(unit->Stop());
    ASSERT_TRUE(WaitFor([&] { return !comm->AreThreadsAlive(); })) << "both threads end";
    EXPECT_FALSE(comm->IsConnected());
    Buffer b(5, 4091);
    b.SetSize(1);
    EXPECT_EQ(comm->Send(b, 0).GetCode(), Result::kInvalidState);
    ASSERT_TRUE(WaitFor([&] { return arrivals.Count(false) >= 1; })) << "departure reported";
    // Checked after the departure report, because the manager lets go of the interfaces when it
    // handles the departure.
    EXPECT_TRUE(bulk.expired()) << "the departed unit's interfaces are gone";

    ASSERT_TRUE(unit->Start());
    ASSERT_TRUE(WaitFor([&] { return arrivals.Count(true) >= 1; })) << "arrival reported";
    // The restarted unit is a new enumeration under the same serial number, so the identifier is
    // fetched again before connecting.
    ASSERT_TRUE(FindUnit());
    // Without this, Connect would build the new link while the old one still exists, since an
    // assignment to a unique_ptr destroys the old object last.
    comm.reset();
    Connect();
    EXPECT_TRUE(comm->IsConnected());
}

TEST_F(UsbLink, KilledUnitIsReportedAsDeparted)
{
    // A unit that crashes leaves its socket file behind, so the folder looks
    // unchanged; its departure must be reported all the same.
    const auto socket = folder / (unit->GetOptions().serialNumber + UnitSim::VirtualUsb::kSocketSuffix);
    unit->Kill();
    ASSERT_TRUE(std::filesystem::exists(socket));
    EXPECT_TRUE(WaitFor([&] { return arrivals.Count(false) >= 1; })) << "departure reported";
    EXPECT_EQ(arrivals.Count(true), 0);
    // The dead unit cannot remove its socket, and the later tests share the folder.
    std::filesystem::remove(socket);
}

TEST_F(UsbLink, DfuDownloadEndToEnd)
{
    const std::string image = (folder / "image.bin").string();
    {
        std::ofstream out(image, std::ios::binary);
        // Only the low byte is kept: i = 20 gives 260, stored as 4.
        for (int i = 0; i < 1000; ++i)
            out.put(static_cast<char>(i * 13));
    }
    // Each byte is XORed in first and the product then wraps at 32 bits; the unit must use the
    // same order for its hash to match. The cast to uint8_t stops a negative char from being
    // sign-extended into the upper bits.
    uint32_t hash = 2166136261u;
    {
        std::ifstream file(image, std::ios::binary);
        char c;
        while (file.get(c))
            hash = (hash ^ static_cast<uint8_t>(c)) * 16777619u;
    }
    ASSERT_EQ(manager->SelectDfuDevice(identifier), kUsbSuccess) << "the unit came back in DFU mode";
    EXPECT_EQ(Stat(*unit, "usb-stats", "MODE"), 1u);
    auto dfu = manager->GetDfuInterface(identifier).lock();
    ASSERT_NE(dfu, nullptr);
    ASSERT_EQ(dfu->SetFirmwareFile(image), kUsbSuccess);
    // Drops the test's share of the interface, so that it does not keep the object alive during
    // the download.
    dfu.reset();
    ASSERT_EQ(manager->StartDfuDownload(0, 1), kUsbSuccess);
    DfuTransferStatus status;
    // Failure ends the wait as well, so a broken download shows at once and not after 20 seconds.
    ASSERT_TRUE(WaitFor([&] {
        manager->GetDfuStatus(status);
        return status.state == kDfuFinished || status.state == kDfuFailed;
    }, std::chrono::milliseconds(20000)));
    EXPECT_EQ(status.state, kDfuFinished);
    EXPECT_EQ(status.transferred, 1000);
    EXPECT_EQ(manager->EndDfu(true), kUsbSuccess);
    EXPECT_FALSE(manager->HasDfuDevice());
    std::ostringstream expected;
    // std::hex changes only the numbers written after it, so the length stays decimal and the hash
    // alone is hexadecimal.
    expected << "IMAGE 1000 " << std::hex << hash;
    EXPECT_EQ(unit->Command("usb-dfu").front(), expected.str());
    EXPECT_EQ(Stat(*unit, "usb-dfu", "DOWNLOADS"), 1u);
    ASSERT_TRUE(WaitFor([&] { return Stat(*unit, "usb-stats", "MODE") == 0; })) << "back in run-time mode";
}
